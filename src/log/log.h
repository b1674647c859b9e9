/*
 * log.h - the run log, for support; never shown to the user.
 *
 * One LogPrint call is one line. Lines are held in memory and written by
 * LogFinish, or written through to C:\update.log at once in crash mode.
 */
#ifndef SETUP_LOG_H
#define SETUP_LOG_H

#include <w16/windows.h>

/* Ends a text that was cut to fit: a line too long for the log, or a name
   too long for its buffer. */
#define LOG_CUT_MARK "..."

void LogPrint(LPCSTR format, ...);
void LogFinish(void);

void LogReset(void);            /* tests: back to the starting state */

#endif
