#!/bin/sh
# Writes DIR/dialog-ID.png for every dialog of setup.rc, shown over a plain
# window by PROGRAM under a temporary machine that the machine tool W16 makes.
# Usage: snap_dialogs.sh PROGRAM DIR W16
#
# Each run's script is one snap: when it has been taken and the dialog waits
# for input again, the script has ended and the run stops with status 90.
# That is the expected end, also for the progress dialogs, which have no
# system menu to close them by. Any other status, or a missing picture, fails.
set -u
program=$1
dir=$2
w16=$3
script_ended=90
machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
mkdir -p "$dir"
if ! "$w16" init "$machine" --running no >"$machine.init" 2>&1; then
  echo "snap_dialogs: no machine: $(tail -n 1 "$machine.init")" >&2
  rm -f "$machine.init"
  exit 1
fi
rm -f "$machine.init"
failed=0
for id in 200 201 202 205 208 210 212 213 215; do
  png="$dir/dialog-$id.png"
  rm -f "$png"
  printf 'snap %s\n' "$png" > "$machine/script"
  status=0
  W16_MACHINE="$machine" W16_SCRIPT="$machine/script" "$program" $id >"$machine/out" 2>&1 || status=$?
  if [ "$status" -ne "$script_ended" ] || [ ! -s "$png" ]; then
    last=$(tail -n 1 "$machine/out")
    echo "snap_dialogs: dialog $id gave no picture (status $status): ${last:-no output}" >&2
    failed=1
    continue
  fi
  echo "$png"
done
exit $failed
