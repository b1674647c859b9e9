/*
 * reset.cpp - SetupReset: every module of the program back to the state it
 * has when the program starts, for the tests and tools that run the
 * program's code in their own process, one run after another.
 *
 * Rests on each module's own reset; the order frees nothing twice (the
 * pools go first, and no later reset touches a block).
 */
#include "app/app.h"

#include "idb/idb.h"
#include "idb/idbmerge.h"
#include "install/install.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "search/search.h"
#include "ui/dialogs.h"
#include "ui/frame.h"

void SetupReset(void) {
  MemReset();
  LogReset();
  PkgReset();
  DialogsReset();
  FrameReset();
  AppReset();
  InstallReset();
  SearchReset();
  IdbReset();
  IdbMergeReset();
}
