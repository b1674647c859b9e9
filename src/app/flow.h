/*
 * flow.h - the dialog flow of one update: search, ask for a directory when
 * none was found, Welcome with Update, Review and Exit, the space gate, then
 * the install, the merge and the report.
 */
#ifndef SETUP_FLOW_H
#define SETUP_FLOW_H

#include <w16/windows.h>

/* Called once by the run sequence; ends quietly when the user leaves. */
void UpdateFlow(void);
/* Dialog ID (215 or 208) with TEXT (or none) in 503: 1 with DestDir set to
   a directory that passed every check, 0 when the user cancelled. */
BOOL AskDirectory(WORD id, LPCSTR text);
/* 1 when the update fits on DestDir's drive, 0 when the user gave up. */
BOOL SpaceGate(void);
/* 1 when the files are installed, the database merged and dialog 213 shown. */
BOOL InstallAndMerge(void);

#endif
