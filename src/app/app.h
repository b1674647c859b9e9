/*
 * app.h - the entry's own procedures: the command line and the run.
 *
 * SetupRun is everything WinMain does: the two refusals, the options, the
 * chain PkgOpen, PkgReadHeader, CreateFrameWindow and UpdateFlow, and the
 * teardown that always follows. It gives the exit code:
 * 0 for a refused run or one that ended without a fatal error, 1 with one.
 */
#ifndef SETUP_APP_H
#define SETUP_APP_H

#include <w16/windows.h>

#define EXIT_OK 0          /* refused, or ended without a fatal error */
#define EXIT_FATAL 1       /* ended with FatalError set */

/* Set by ParseCommandLine when the -X name was longer than PackagePath
   holds: PackagePath has its first 143 characters, the option's log line
   ends in the log's cut mark, and the run treats the name as one that
   cannot be opened. */
extern WORD PackagePathCut;

void ParseCommandLine(LPCSTR commandLine);
int SetupRun(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine);

void AppReset(void); /* tests: the options and the run's globals back to zero */
/* Tests and tools: every module of the program back to its starting state. */
void SetupReset(void);

#endif
