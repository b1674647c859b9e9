#!/bin/sh
# Writes DIR/dialog-ID.png for every dialog of setup.rc, shown over a plain
# window by PROGRAM under a temporary machine. Usage: snap_dialogs.sh PROGRAM DIR
set -e
program=$1
dir=$2
machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
mkdir -p "$machine/drive_c/WINDOWS/SYSTEM"
: > "$machine/drive_c/WINDOWS/WIN.INI"
printf '[drives]\nC=fixed\n[windows]\ndir=C:\\WINDOWS\n[display]\ndepth=24\nsize=800x600\n' > "$machine/machine.ini"
for id in 200 201 202 205 208 210 212 213 215; do
  printf 'snap %s/dialog-%s.png\nclose\n' "$dir" "$id" > "$machine/script"
  W16_MACHINE="$machine" W16_SCRIPT="$machine/script" "$program" $id >/dev/null 2>&1 || true
  echo "$dir/dialog-$id.png"
done
