/*
 * pkgnames.cpp - PkgNameProblem: what a name of the package may be. The
 * reader applies it to every entry, directory, pattern and replacement; the
 * package tool applies the same procedure to a manifest, so that what it
 * builds is exactly what the program reads.
 *
 * Rests on nothing but the name's bytes.
 *
 * Every such name ends up joined onto DestDir (DestPath, BuildPath) and
 * written to, made or moved to, so it must name a place inside DestDir
 * that the platform can create: relative, without a drive, an empty or a
 * ".." component (either separator counts, as the file calls take both),
 * and without a byte that no file name holds.
 */
#include "package/package.h"

/* Control bytes, the wildcards, and the characters that the platform keeps
   for quoting and redirection: no file name holds one. A zero byte would
   cut the name short where the program reads it. */
static BOOL NameByteIsBad(char c) {
  if ((BYTE)c < 0x20) return 1;
  return c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|';
}

static BOOL IsSeparator(char c) { return c == '\\' || c == '/'; }

/* The start of the last component: its file name. */
static WORD FileNameStart(LPCSTR name, WORD length) {
  WORD start = 0;
  WORD i;
  for (i = 0; i < length; i++)
    if (IsSeparator(name[i])) start = (WORD)(i + 1);
  return start;
}

/* A relative path: ENTRY, DIR or PATTERN (wildcards only in its file name). */
static WORD PathProblem(LPCSTR name, WORD length, BOOL pattern) {
  WORD start = 0;
  WORD fileName = FileNameStart(name, length);
  WORD i;

  if (IsSeparator(name[0])) return NAME_ROOTED;
  for (i = 0; i <= length; i++) {
    char c = i < length ? name[i] : '\\';
    if (c == ':') return NAME_DRIVE;
    if (IsSeparator(c)) {
      WORD size = (WORD)(i - start);
      if (size == 0) return NAME_EMPTY_PART;
      if (size == 2 && name[start] == '.' && name[start + 1] == '.') return NAME_PARENT;
      start = (WORD)(i + 1);
      continue;
    }
    if ((c == '*' || c == '?') && pattern && i >= fileName) continue;
    if (c == '*' || c == '?') return NAME_WILDCARD;
    if (NameByteIsBad(c)) return NAME_BAD_BYTE;
  }
  return NAME_OK;
}

/* A plain file name, or "*." and a new extension. */
static WORD ReplacementProblem(LPCSTR name, WORD length) {
  WORD i = 0;

  if (name[0] == '*') {
    if (length < 2 || name[1] != '.') return NAME_WILDCARD;
    i = 2;
  } else if (length == 2 && name[0] == '.' && name[1] == '.') {
    return NAME_PARENT;
  }
  for (; i < length; i++) {
    if (IsSeparator(name[i])) return NAME_NOT_PLAIN;
    if (name[i] == ':') return NAME_DRIVE;
    if (name[i] == '*' || name[i] == '?') return NAME_WILDCARD;
    if (NameByteIsBad(name[i])) return NAME_BAD_BYTE;
  }
  return NAME_OK;
}

WORD PkgNameProblem(LPCSTR name, WORD length, WORD kind) {
  WORD most = kind == PKG_NAME_ENTRY ? ENTRY_NAME_MAX : LIST_STRING_FIELD - 1;

  if (length == 0) return NAME_EMPTY;
  if (length > most) return NAME_TOO_LONG;
  if (kind == PKG_NAME_REPLACEMENT) return ReplacementProblem(name, length);
  return PathProblem(name, length, kind == PKG_NAME_PATTERN);
}
