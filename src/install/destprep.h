/*
 * destprep.h - preparing the destination before the first file is
 * extracted: the package's directories under DestDir, then its deferred
 * renames. Both only log their failures; neither can stop the install.
 */
#ifndef SETUP_DESTPREP_H
#define SETUP_DESTPREP_H

#include <w16/windows.h>

/* Logs "Preparing dest dir", creates every PackageDirs directory under
   DestDir, then runs DeferredRenames. */
void DestPrepare(void);
/* Each rename pair of RenameRules (a non-empty replacement), in list order:
   every ordinary file matching the pattern, relative to MergeDir (or to the
   current directory while MergeDir is empty), is moved into the same
   directory under DestDir under the name that the replacement makes. */
void DeferredRenames(void);

#endif
