// layer.h - the w16 layer's own C++ interface, for its tools, its tests and
// its display backends (the program itself uses only windows.h).
//
// It covers what the platform leaves to the machine: which machine folder is
// in use, how DOS paths map onto host paths, the fault plan that makes chosen
// calls fail on purpose, the trace channels, and a reset that puts every
// module of the layer back to its starting state so that tests start clean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "w16/windows.h"

namespace w16 {

// ---- The machine (w16/machine) ---------------------------------------------

// Opens the machine in FOLDER (reads FOLDER/machine.ini). Closes any machine
// that was open. On failure gives false and one line in *error.
bool OpenMachine(const std::string& folder, std::string* error);

// Opens the machine named by W16_MACHINE, else the one in the current
// directory. Without either, *error tells how to make one (`w16 init`).
bool OpenMachineFromEnvironment(std::string* error);

// Closes every file, forgets every cache and the machine itself.
void CloseMachine();

bool MachineIsOpen();
const std::string& MachineFolder();

// A raw value of machine.ini (sections and keys without regard to case),
// or FALLBACK when it is not there.
std::string MachineSetting(const std::string& section, const std::string& key,
                           const std::string& fallback);

// ---- Making a machine (w16/machine/make) ------------------------------------

// One drive of a machine to make.
struct MachineDriveSpec {
  char letter = 'C';           // 'A'..'Z'
  std::string kind = "fixed";  // fixed, removable, remote or cdrom
  std::string folder;          // host folder: empty for MACHINE/drive_x, else relative to MACHINE
  std::string free;            // [drive X] free= ("20M"); empty for the host's own free space
  std::string cluster;         // [drive X] cluster= in bytes; empty for the default
};

// A machine to make: by default C: fixed, A: removable, Z: remote onto the
// host's root, C:\WINDOWS with SYSTEM and an empty WIN.INI, a 24-bit screen
// of 800x600, and programs running from any of its drives (on Z:, any host
// program) seen as loaded modules.
struct MachineSpec {
  std::vector<MachineDriveSpec> drives = {
      {'A', "removable", "", "", ""}, {'C', "fixed", "", "", ""}, {'Z', "remote", "/", "", ""}};
  std::string windowsDir = "C:\\WINDOWS";  // [windows] dir=, also the DOS search path
  bool makeWindows = true;       // make the Windows directory, its SYSTEM and an empty WIN.INI
  std::string running = "yes";   // [modules] running=: yes, no, or drive letters; tests say no
  int depth = 24;                // [display] depth
  std::string size = "800x600";  // [display] size
  std::string extraIni;          // appended to machine.ini as written
};

// Writes the machine SPEC describes into FOLDER (made when missing; its
// machine.ini is replaced) and opens it. False and one line in *error when a
// folder or file cannot be made or the layer refuses the machine.
bool MakeMachine(const std::string& folder, const MachineSpec& spec, std::string* error);

// MakeMachine in a new folder PREFIX-XXXXXX of the host's temporary
// directory, named in *folder.
bool MakeTemporaryMachine(const std::string& prefix, const MachineSpec& spec, std::string* folder,
                          std::string* error);

// Closes the machine of FOLDER if it is the open one (the rest of the layer
// stays as it is: ResetLayer first for that), and removes FOLDER with
// everything in it (also what was made read-only).
void RemoveMachine(const std::string& folder);

// ---- Paths (w16/dos) ---------------------------------------------------------

// Maps a DOS path (drive optional, `\` or `/`) to the host path it names,
// matching each existing component without regard to case. A final component
// that does not exist is mapped as written. Gives the DOS error code (0 when
// mapped): ERROR_INVALID_DRIVE, ERROR_PATH_NOT_FOUND for a missing directory
// on the way, ERROR_ACCESS_DENIED for a link that leaves its drive.
unsigned DosToHost(const std::string& dosPath, std::string* hostPath);

// The DOS path of a host path that lies inside one of the machine's drives,
// in upper case; false when no drive holds it.
bool HostToDos(const std::string& hostPath, std::string* dosPath);

// The Windows directory in DOS form ("C:\WINDOWS").
std::string WindowsDirectoryDos();

// The directory of the program's own file in DOS form ("C:\ZUB25"); the
// entry sets it. OpenFile searches it after the Windows system directory.
void SetProgramDirectoryDos(const std::string& dosDirectory);

// ---- Instances and running modules (w16/machine) -----------------------------

// Takes the previous-instance lock of MODULENAME: a lock file in the machine
// folder, held by this process until it ends (also when it crashes) or the
// layer is reset. False when another running program holds it.
bool TakeInstanceLock(const std::string& moduleName);

// True when MODULENAME (without regard to case, with or without its
// extension) is in [modules] loaded=, or is the file name of a program that
// another process runs from inside one of the machine's drives: any drive
// with [modules] running=yes (the default), none with running=no, those
// named with running=CD (drive letters).
bool MachineModuleLoaded(const std::string& moduleName);

// ---- Faults on purpose (w16/base/faults) --------------------------------------

// Each kind counts its calls from 1 since the plan was set.
enum class Fault {
  Alloc,   // GlobalAlloc gives no block
  Open,    // opening or creating a file fails (access denied)
  Read,    // a read gives an error
  Write,   // a write is short: nothing written, as on a full disk
  Seek,    // positioning fails
  Close,   // closing reports an error (the file is closed all the same)
  Meta,    // attributes, stamps, mkdir, rename, delete, find fail
  Load,    // LoadLibrary fails with error 2
  Window,  // CreateWindowEx gives NULL, as when USER's heap is full
  Count_
};

// Plan syntax: comma-separated KIND:N (the Nth call fails once) or KIND:N+
// (the Nth and every later call fail). KIND is alloc, open, read, write,
// seek, close, meta, load or window. An empty plan clears every fault. Gives false
// for a plan it cannot read. The plan in W16_FAULTS is set at start-up;
// W16_FAULT_COUNTS and W16_KILL (faults.cpp) count and end a whole run.
bool SetFaultPlan(const std::string& plan, std::string* error);

// Counts one call of KIND and tells whether it is to fail.
bool FaultHits(Fault kind);

// Calls of KIND counted since the plan was set (for sweeps).
uint64_t FaultCalls(Fault kind);

// ---- Tracing (w16/base/trace) ------------------------------------------------

// W16_TRACE=file,profile,... or all. Areas: file, dos, profile, string,
// memory, module, resource, user, dialog, gdi, display, script.
bool TraceEnabled(const char* area);
void TraceLine(const char* area, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// ---- Modules (w16/kernel/module) ---------------------------------------------

// The program's own instance handle (also its module handle), the one that
// WinMain receives; a constant of the process.
HINSTANCE ProgramInstance();

// ---- Resources (w16/kernel/resource) -----------------------------------------

// One resource of the program's module: numeric type (RT_DIALOG, ...) and id.
//
// Data formats, as the platform's 16-bit resource compiler lays them out
// (little-endian, strings zero-terminated, no alignment):
//  RT_DIALOG: DWORD style; BYTE item count; WORD x, y, cx, cy; menu (a
//    string, empty for none); class (a string, empty for the dialog class);
//    caption (a string); when style has DS_SETFONT: WORD point size and a face
//    name string. Then each item: WORD x, y, cx, cy; WORD id; DWORD style;
//    class: one byte 0x80 button, 0x81 edit, 0x82 static, 0x83 list box,
//    0x84 scroll bar, 0x85 combo box, or else a class-name string; text: a
//    string, or the byte 0xFF then a WORD ordinal (an icon's resource id);
//    BYTE count of extra bytes, then those bytes.
//  RT_BITMAP: a packed DIB (BITMAPINFOHEADER, colour table, bits).
//  RT_ICON: one icon image: a BITMAPINFOHEADER whose height is twice the
//    icon's, its colour table, the XOR bits, then the 1-bit AND mask.
//  RT_RCDATA: the bytes as written.
struct ResourceEntry {
  WORD type;
  WORD id;
  const void* data;
  size_t size;
};

// The program's resource table; the resource compiler's output registers it
// at start-up. Tests may register a table of their own (it replaces the one
// before; the entries must outlive their use).
void RegisterResourceTable(const ResourceEntry* entries, size_t count);

// The image of an icon that LoadIcon gave from the resources; null for the
// platform's own icons (LoadIcon(NULL, IDI_...) gives the IDI number itself as
// the handle, and DrawIcon draws those itself).
const BITMAPINFOHEADER* IconImage(HICON icon);

// ---- Answers for tests (w16/user) --------------------------------------------

// When set, MessageBox hands the box to the hook instead of waiting for the
// person or the script (the transcript still records it); the hook's result
// is the box's result. An empty function clears it.
using MessageBoxHook = std::function<int(HWND owner, const char* text, const char* caption,
                                         UINT style)>;
void SetMessageBoxHook(MessageBoxHook hook);

// ---- Texts in their controls (w16/user) -------------------------------------

// How a static text control would show TEXT: laid out as it draws it (its
// font, its style's wrapping and prefix rules, its client width).
struct TextFit {
  int linesNeeded;  // lines the text takes at the control's width
  int linesShown;   // whole lines the control's height shows
  int widest;       // pixels of the widest word (of the line, without word wrap)
  int width;        // the control's client width in pixels
};
// False (FIT untouched) for a window that is not a static text control.
bool MeasureControlText(HWND control, const char* text, TextFit* fit);

// ---- The scripted user (w16/display) and the transcript (w16/user) -----------

// Replaces the script with the actions in TEXT, one a line as in a W16_SCRIPT
// file. Gives false and one line in *error for a line it cannot read.
bool LoadScript(const std::string& text, std::string* error);

// The transcript's lines since the last reset, without newlines (the format
// is documented in w16/user/transcript.h).
std::vector<std::string> TranscriptLines();

// ---- The screen (w16/gdi/screen) ---------------------------------------------

// The machine's screen, made at first use from [display] size (WxH, default
// 800x600) and depth (4, 8 or 24, default 24). Pixels are read through the
// current system palette, so they are what the person sees.
int ScreenWidth();
int ScreenHeight();
int ScreenDepth();
// The colour of screen pixel (x, y) as RGB (the RGB() layout); 0 outside.
COLORREF ScreenPixel(int x, int y);
// The whole screen, row by row from the top, 3 bytes (R, G, B) a pixel.
std::string ScreenRgb();
// Saves the screen as an 8-bit RGB PNG; false and one line in *error (when
// given) when the file cannot be written.
bool SaveScreenPng(const std::string& path, std::string* error = nullptr);
// Counts every change of the screen's content (drawing, a palette change):
// equal counts mean an unchanged screen, so a snapshot can be skipped.
uint64_t ScreenGeneration();

// ---- Reset -------------------------------------------------------------------

// Puts every module of the layer back as a new process has it: closes files,
// frees global memory, unloads libraries, destroys windows, clears the fault
// plan. The machine stays open.
void ResetLayer();

// A module of the layer registers how it resets, once, at static
// initialisation; ResetLayer runs the hooks in the reverse order.
struct ResetHook {
  explicit ResetHook(void (*reset)());
};

}  // namespace w16

#define W16_TRACE(area, ...)                                   \
  do {                                                         \
    if (::w16::TraceEnabled(area)) ::w16::TraceLine(area, __VA_ARGS__); \
  } while (0)
