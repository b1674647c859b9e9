/*
 * run.cpp - SetupRun: the one sequence of every run, from the refusals to
 * the teardown and the fatal-error report.
 *
 * Rests on GetModuleHandle for the running client, on the package reader,
 * the frame window, the pools, the log and the prompts. Each step of the
 * chain runs only when the one before it succeeded; the teardown always runs,
 * in a fixed order: the peak handle count is taken after the pools are
 * released, and the fatal-error lines follow it, before the log is written.
 */
#include "app/app.h"

#include "app/fatal.h"
#include "app/flow.h"
#include "app/globals.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "ui/frame.h"
#include "ui/prompt.h"

#define CLIENT_MODULE "VORA.EXE"

static const char FatalErrorText[] =
    "An error (#%u) has occurred, and Setup is unable to continue.\n\n"
    "This problem could be caused by a corrupted copy of the Setup program or by a bad disk.  "
    "It might be helpful to reset your system and try again.  "
    "If the problem persists, please contact Zubanet Customer Relations at 1-800-555-0100 "
    "for assistance.";

/* A name cut to fit PackagePath ends in the log's cut mark, so that the log
   never names a shorter file than the one given. */
static void LogOptions(void) {
  if (CrashMode) LogPrint("Opt: Crash mode");
  if (SkipModem) LogPrint("Opt: Skip modem");
  if (PackagePathCut)
    LogPrint("Opt: Install file = %s" LOG_CUT_MARK, (LPCSTR)PackagePath);
  else if (PackagePath[0] != 0)
    LogPrint("Opt: Install file = %s", (LPCSTR)PackagePath);
}

/* The chain of the run; stops at the first step that fails. */
static void RunChain(void) {
  if (PackagePathCut) {
    /* A name longer than any path cannot name the package file. */
    FatalError = FATAL_PACKAGE_OPEN;
    return;
  }
  if (!PkgOpen()) return;
  if (!PkgReadHeader()) return;
  if (!CreateFrameWindow(PackageTitle)) return;
  UpdateFlow();
}

static void Teardown(void) {
  WORD peak;

  PkgClose();
  DestroyFrameWindow();
  peak = MemReleaseAll();
  LogPrint("Peak handles = %u", peak);
  if (FatalError != 0) {
    LogPrint("Fatal error #%u", FatalError);
    ShowError(FatalErrorText, FatalError);
  }
}

int SetupRun(HINSTANCE instance, HINSTANCE previous, LPCSTR commandLine) {
  int exitCode;

  if (previous != NULL) {
    ShowError("The Setup program is already running.");
    return EXIT_OK;
  }
  if (GetModuleHandle(CLIENT_MODULE) != NULL) {
    ShowError("Please exit Zubanet before running the Setup program.");
    return EXIT_OK;
  }
  AppInstance = instance;
  ParseCommandLine(commandLine);
  LogOptions();
  RunChain();
  Teardown();
  exitCode = FatalError != 0 ? EXIT_FATAL : EXIT_OK;
  LogFinish();
  return exitCode;
}

void AppReset(void) {
  AppInstance = NULL;
  CrashMode = 0;
  SkipModem = 0;
  PackagePath[0] = 0;
  PackagePathCut = 0;
  FatalError = 0;
  DestDir[0] = 0;
  UserExit = 0;
}
