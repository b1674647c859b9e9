/*
 * prompt.cpp - AskRetry and ShowError, the program's two message boxes.
 *
 * Rests on wvsprintf, MessageBeep and MessageBox. Both boxes are task-modal,
 * captioned "Setup", owned by FrameWindow (none while it is 0), show the stop
 * icon and sound the exclamation beep. Callers pass only numbers to the
 * formats, so a text stays well inside its 512-byte buffer.
 */
#include "ui/prompt.h"

#include "app/globals.h"

#define PROMPT_TEXT_SIZE 512
#define PROMPT_CAPTION "Setup"
#define PROMPT_RETRY_STYLE (MB_TASKMODAL | MB_ICONSTOP | MB_RETRYCANCEL) /* 0x2015 */
#define PROMPT_ERROR_STYLE (MB_TASKMODAL | MB_ICONSTOP | MB_OK)          /* 0x2010 */

/* AskRetry's text; the box is never up twice at once. */
static char RetryText[PROMPT_TEXT_SIZE];

/* Formats into TEXT, beeps and shows the box; 0 (no beep, no box) when the
   formatter rejects the format, else the box's answer. */
static int Prompt(LPSTR text, UINT style, LPCSTR format, va_list args) {
  if (wvsprintf(text, format, args) < 0) return 0;
  MessageBeep(MB_ICONEXCLAMATION);
  return MessageBox(FrameWindow, text, PROMPT_CAPTION, style);
}

BOOL AskRetry(LPCSTR format, ...) {
  va_list args;
  int answer;

  va_start(args, format);
  answer = Prompt(RetryText, PROMPT_RETRY_STYLE, format, args);
  va_end(args);
  return answer == IDRETRY;
}

int ShowError(LPCSTR format, ...) {
  char text[PROMPT_TEXT_SIZE];
  va_list args;
  int answer;

  va_start(args, format);
  answer = Prompt(text, PROMPT_ERROR_STYLE, format, args);
  va_end(args);
  return answer;
}
