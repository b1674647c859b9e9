/*
 * prompt.cpp - AskRetry and ShowError, the program's two message boxes.
 *
 * Rests on wvsprintf, MessageBeep and MessageBox. Both boxes are task-modal,
 * captioned "Setup", owned by FrameWindow (none while it is 0), show the stop
 * icon and sound the exclamation beep.
 *
 * Long texts: the formatter writes up to 1024 characters, so the text is
 * formatted into a scratch of that size and then copied into the box's
 * 512-byte buffer; a text longer than 511 characters is cut and ends in
 * PROMPT_CUT_MARK, as a long log line does.
 */
#include "ui/prompt.h"

#include <string.h>

#include "app/globals.h"

#define PROMPT_TEXT_SIZE 512     /* a box's text: 511 characters and a zero */
#define PROMPT_FORMAT_SIZE 1025  /* the formatter's bound: 1024 characters and a zero */
#define PROMPT_CUT_MARK "..."    /* ends a text that was cut to fit */
#define PROMPT_CAPTION "Setup"
#define PROMPT_RETRY_STYLE (MB_TASKMODAL | MB_ICONSTOP | MB_RETRYCANCEL) /* 0x2015 */
#define PROMPT_ERROR_STYLE (MB_TASKMODAL | MB_ICONSTOP | MB_OK)          /* 0x2010 */

/* AskRetry's text; the box is never up twice at once. */
static char RetryText[PROMPT_TEXT_SIZE];

/* The formatted text of one call. It is copied out before the box opens, so
   a box shown from inside another box's loop never finds it in use. */
static char FormatScratch[PROMPT_FORMAT_SIZE];

/* Formats into TEXT (PROMPT_TEXT_SIZE bytes); 0 when the formatter rejects
   the format. */
static BOOL FormatText(LPSTR text, LPCSTR format, va_list args) {
  const int markLength = (int)(sizeof(PROMPT_CUT_MARK) - 1);
  int count = wvsprintf(FormatScratch, format, args);

  if (count < 0) return 0;
  if (count <= PROMPT_TEXT_SIZE - 1) {
    memcpy(text, FormatScratch, count + 1);
    return 1;
  }
  count = PROMPT_TEXT_SIZE - 1 - markLength;
  memcpy(text, FormatScratch, count);
  memcpy(text + count, PROMPT_CUT_MARK, markLength + 1);
  return 1;
}

/* Formats into TEXT, beeps and shows the box; 0 (no beep, no box) when the
   formatter rejects the format, else the box's answer. */
static int Prompt(LPSTR text, UINT style, LPCSTR format, va_list args) {
  if (!FormatText(text, format, args)) return 0;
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
