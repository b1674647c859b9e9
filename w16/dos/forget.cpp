// forget.cpp - ForgetMachineState: what the modules built on the machine
// hold, dropped when a machine is opened or closed.
#include "dos/attrib.h"
#include "dos/dircache.h"
#include "dos/diskfree.h"
#include "dos/find.h"
#include "dos/handles.h"
#include "dos/path.h"
#include "machine/machine.h"

namespace w16 {

void ForgetMachineState() {
  CloseAllHandles();
  ResetFindTable();
  DirCacheClear();
  ResetDiskSpace();
  ResetAttributeState();
  ResetPathState();
  ReleaseInstanceLocks();
}

}  // namespace w16
