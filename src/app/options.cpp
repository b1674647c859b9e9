/*
 * options.cpp - ParseCommandLine: -C, -M and -X from the command line.
 *
 * Rests on nothing but the globals it sets (CrashMode, SkipModem,
 * PackagePath). Only the space separates words; a tab is an ordinary
 * character. An option is '-' or '/' and a letter in either case; the rest
 * of its word is skipped. The first word that is not an option ends the
 * scan: after an -X the whole remainder, spaces and all, is the package
 * file's name; without one it is ignored.
 */
#include "app/app.h"

#include <string.h>

#include "app/globals.h"

WORD PackagePathCut; /* 1: the -X name did not fit PackagePath */

static char UpperLetter(char c) {
  return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

void ParseCommandLine(LPCSTR commandLine) {
  LPCSTR p = commandLine;
  BOOL fileFollows = 0;
  int length;

  if (p == NULL) return;
  for (;;) {
    while (*p == ' ') p++;
    if (*p == 0) return;
    if (*p != '-' && *p != '/') break;
    p++;
    switch (UpperLetter(*p)) {
      case 'C': CrashMode = 1; break;
      case 'M': SkipModem = 1; break;
      case 'X': fileFollows = 1; break;
      default: break; /* unknown letters are ignored without a word */
    }
    while (*p != 0 && *p != ' ') p++;
  }
  if (!fileFollows) return;
  length = lstrlen(p);
  if (length > PATH_SIZE - 1) {
    length = PATH_SIZE - 1;
    PackagePathCut = 1;
  }
  memcpy(PackagePath, p, length);
  PackagePath[length] = 0;
}
