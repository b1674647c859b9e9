/*
 * log.cpp - the run log: LogPrint and LogFinish.
 *
 * Rests on wvsprintf for the text, MemAlloc/MemFree for the held lines, the
 * platform's file calls (_lcreat, _lopen, _llseek, _lwrite, _lclose),
 * _dos_getfileattr to see whether DestDir exists and DestPath for the join.
 *
 * One call is one line: the formatted text with every control byte and every
 * byte from 0x7F up escaped (\n, \r, else \ddd in decimal), then CR LF. In
 * memory mode the lines are held in one growing large block (so that logging
 * still works after MemReleaseAll has dropped the pools) and written once by
 * LogFinish; in crash mode each line goes to C:\update.log at once and the
 * file is closed after it, so that a crash loses nothing already logged.
 *
 * Long texts: the formatter writes at most 1024 characters, so the text is
 * formatted into a scratch of that size; the line buffer holds 511
 * characters, and a line that would grow past that (CR LF included) through
 * its text or its escapes is cut after the last whole character that fits,
 * and ends in LOG_CUT_MARK before its CR LF.
 */
#include "log/log.h"

#include <string.h>

#include "app/globals.h"
#include "mem/mem.h"
#include "package/package.h"

#define LOG_LINE_SIZE 512      /* line buffer: 511 characters and a zero */
#define LOG_FORMAT_SIZE 1025   /* the formatter's bound: 1024 characters and a zero */
#define LOG_START_SIZE 4000    /* first held buffer, bytes */
#define LOG_GROW_SIZE 4000     /* growth step, bytes */
#define LOG_LIMIT 64000        /* most bytes of held text */
#define LOG_FATAL_FILE "C:\\update.log"
#define LOG_FILE_NAME "update.log"

/* Module state. */
static char FormatBuffer[LOG_FORMAT_SIZE]; /* the formatted text of one call */
static char LineBuffer[LOG_LINE_SIZE];     /* the escaped line with CR LF */
static LPSTR LogBuffer;         /* held text, zero-terminated; null until the first held line */
static DWORD LogCapacity;       /* bytes of LogBuffer; LogLength + 1 <= LogCapacity */
static DWORD LogLength;         /* bytes of held text without the zero; <= LOG_LIMIT */
static BOOL LogFull;            /* a line met the limit: every later line is dropped */
static HFILE CrashLogFile = HFILE_ERROR; /* C:\update.log while open in crash mode */
static BOOL CrashLogCreated;    /* a create of the crash file succeeded this run */

/* The escaped form of byte C into OUT; gives its length (1, 2 or 4). */
static int EscapeByte(BYTE c, LPSTR out) {
  if (c == '\n' || c == '\r') {
    out[0] = '\\';
    out[1] = c == '\n' ? 'n' : 'r';
    return 2;
  }
  if (c < 0x20 || c >= 0x7F) {
    out[0] = '\\';
    out[1] = (char)('0' + c / 100);
    out[2] = (char)('0' + c / 10 % 10);
    out[3] = (char)('0' + c % 10);
    return 4;
  }
  out[0] = (char)c;
  return 1;
}

/* Escapes TEXT into LineBuffer with its CR LF; gives the line's length. */
static WORD BuildLine(LPCSTR text) {
  /* Room for the text: everything but CR LF and the zero. */
  const int room = LOG_LINE_SIZE - 3;
  const int markLength = (int)(sizeof(LOG_CUT_MARK) - 1);
  char escaped[4];
  int length = 0;
  int cutAt = -1; /* the length to cut back to if the line overflows */
  int i;

  for (i = 0; text[i] != 0; i++) {
    int n = EscapeByte((BYTE)text[i], escaped);
    if (length + n > room) {
      length = cutAt;
      memcpy(LineBuffer + length, LOG_CUT_MARK, markLength);
      length += markLength;
      break;
    }
    memcpy(LineBuffer + length, escaped, n);
    length += n;
    if (length + markLength <= room) cutAt = length;
  }
  LineBuffer[length++] = '\r';
  LineBuffer[length++] = '\n';
  LineBuffer[length] = 0;
  return (WORD)length;
}

/* Crash mode: the line goes to C:\update.log now, and the file is closed and
   opened again for the next one. Failures lose the line silently. Until a
   create has succeeded, each line tries the create again and never the
   reopen: a file left by an older run must not take this run's lines. */
static void CrashWrite(WORD length) {
  if (!CrashLogCreated) {
    CrashLogFile = _lcreat(LOG_FATAL_FILE, 0);
    if (CrashLogFile == HFILE_ERROR) return;
    CrashLogCreated = 1;
  }
  if (CrashLogFile != HFILE_ERROR) {
    _lwrite(CrashLogFile, LineBuffer, length);
    _lclose(CrashLogFile);
    CrashLogFile = HFILE_ERROR;
  }
  CrashLogFile = _lopen(LOG_FATAL_FILE, WRITE);
  if (CrashLogFile != HFILE_ERROR && _llseek(CrashLogFile, 0, 2) < 0) {
    _lclose(CrashLogFile);
    CrashLogFile = HFILE_ERROR;
  }
}

/* Memory mode: the line joins the held text unless the limit was met. */
static void HoldLine(WORD length) {
  if (LogBuffer == NULL) {
    LogBuffer = (LPSTR)MemAlloc(LOG_START_SIZE);
    LogCapacity = LOG_START_SIZE;
    LogLength = 0;
  }
  if (LogFull || LogLength + length > LOG_LIMIT) {
    LogFull = 1;
    return;
  }
  if (LogLength + length + 1 > LogCapacity) {
    LPSTR larger = (LPSTR)MemAlloc(LogCapacity + LOG_GROW_SIZE);
    memcpy(larger, LogBuffer, LogLength + 1);
    MemFree(LogBuffer);
    LogBuffer = larger;
    LogCapacity += LOG_GROW_SIZE;
  }
  memcpy(LogBuffer + LogLength, LineBuffer, length + 1);
  LogLength += length;
}

void LogPrint(LPCSTR format, ...) {
  va_list args;
  int count;
  WORD length;

  va_start(args, format);
  count = wvsprintf(FormatBuffer, format, args);
  va_end(args);
  if (count < 0) return;
  length = BuildLine(FormatBuffer);
  if (CrashMode)
    CrashWrite(length);
  else
    HoldLine(length);
}

/* The file that the held log goes to: C:\update.log after a fatal error,
   else update.log in DestDir when that exists; 0 for none. */
static BOOL ChooseLogFile(LPSTR path) {
  unsigned attributes;

  if (FatalError != 0) {
    lstrcpy(path, LOG_FATAL_FILE);
    return 1;
  }
  if (DestDir[0] == 0 || _dos_getfileattr(DestDir, &attributes) != 0) return 0;
  /* A join too long for a path would make DestPath record a fatal error
     after the run has been reported: such a DestDir gets no log. */
  if (lstrlen(DestDir) + 1 + lstrlen(LOG_FILE_NAME) > PATH_SIZE - 1) return 0;
  DestPath(path, LOG_FILE_NAME);
  return 1;
}

void LogFinish(void) {
  char path[PATH_SIZE];
  HFILE file;

  if (CrashLogFile != HFILE_ERROR) {
    _lclose(CrashLogFile);
    CrashLogFile = HFILE_ERROR;
  }
  if (LogBuffer == NULL) return;
  if (ChooseLogFile(path)) {
    file = _lcreat(path, 0);
    if (file != HFILE_ERROR) {
      _lwrite(file, LogBuffer, (UINT)LogLength);
      _lclose(file);
    }
  }
  MemFree(LogBuffer);
  LogBuffer = NULL;
  LogCapacity = 0;
  LogLength = 0;
}

/* The blocks and files themselves go back with the layer's reset. */
void LogReset(void) {
  LogBuffer = NULL;
  LogCapacity = 0;
  LogLength = 0;
  LogFull = 0;
  CrashLogFile = HFILE_ERROR;
  CrashLogCreated = 0;
}
