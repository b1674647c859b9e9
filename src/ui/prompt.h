/*
 * prompt.h - the two message boxes of the program, captioned "Setup" and
 * owned by FrameWindow: AskRetry (Retry/Cancel) and ShowError (OK).
 */
#ifndef SETUP_PROMPT_H
#define SETUP_PROMPT_H

#include <w16/windows.h>

BOOL AskRetry(LPCSTR format, ...);   /* 1 when the answer is Retry */
int ShowError(LPCSTR format, ...);   /* the box's own result */

#endif
