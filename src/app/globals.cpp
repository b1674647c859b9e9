/*
 * globals.cpp - the shared state that the run sequence and the update flow
 * own (see globals.h); every value starts zero or empty.
 */
#include "app/globals.h"

HINSTANCE AppInstance;
WORD CrashMode;
WORD SkipModem;
char PackagePath[PATH_SIZE];
WORD FatalError;
char DestDir[PATH_SIZE];
