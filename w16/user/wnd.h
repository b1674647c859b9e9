// wnd.h - the window system's records, shared by the files of w16/user:
// classes, windows, the z-order, and the helpers that each area offers the
// others (geometry, visible regions, focus, the queue's input path).
//
// Coordinates: a child's rectangles are relative to its parent's client
// area, a top-level window's to the screen, as the platform keeps them.
// Everything is single-threaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "user/driver.h"
#include "w16/windows.h"

namespace w16 {
namespace user {

// ---- Classes (class.cpp) ----------------------------------------------------

struct WindowClass {
  std::string name;          // as registered; looked up without regard to case
  WNDCLASS info = {};        // lpszClassName points into name; lpszMenuName is not kept
  int windows = 0;           // live windows of the class; UnregisterClass refuses while > 0
  bool system = false;       // "button", "edit", "static", the dialog class, the box's
};

// The class of NAME (or of an atom given as MAKEINTRESOURCE); null if none.
WindowClass* FindClass(LPCSTR name);
// Registers the built-in classes once after start or reset.
void EnsureSystemClasses();

// The resets of the parts, run in order by the window system's one reset
// hook (window.cpp), since each part rests on the ones after it.
void ResetQueue();       // queue.cpp: posted messages, input state, the script's waits
void ResetFocus();       // focus.cpp
void ResetClassTable();  // class.cpp
void ResetPainting();    // paint.cpp: cached brushes, the desktop

// The dialog class's name, as a template with an empty class names it.
constexpr const char* kDialogClass = "#32770";

// ---- Windows (window.cpp) -----------------------------------------------------

// Per-window state of a control or dialog kept by its own module; freed with
// the window.
struct WindowData {
  virtual ~WindowData() = default;
};

struct Window {
  HWND handle = nullptr;
  WindowClass* cls = nullptr;      // outlives the window (see WindowClass::windows)
  WNDPROC proc = nullptr;          // the window procedure (GWL_WNDPROC)
  HINSTANCE instance = nullptr;
  DWORD style = 0;                 // WS_ and class styles (GWL_STYLE)
  DWORD exStyle = 0;
  std::string text;                // window text / caption
  HWND parent = nullptr;           // WS_CHILD windows: the parent; else null
  HWND owner = nullptr;            // top-level windows: the owner; else null
  WORD id = 0;                     // child windows: the control id
  RECT rect = {};                  // window rectangle (parent client / screen coordinates)
  RECT client = {};                // client rectangle, same coordinates
  std::vector<BYTE> extra;         // cbWndExtra bytes, zeroed at creation
  std::vector<HWND> children;      // front of the z-order first
  bool maximized = false;          // shown with SW_SHOWMAXIMIZED
  // Painting: the update rectangle in client coordinates, valid when hasUpdate.
  bool hasUpdate = false;
  RECT update = {};
  bool erase = false;              // the next BeginPaint erases first
  bool frameDirty = false;         // the non-client area needs drawing
  bool painting = false;           // between BeginPaint and EndPaint
  unsigned paintCount = 0;         // BeginPaint calls so far
  bool destroying = false;         // DestroyWindow has begun
  bool created = false;            // WM_CREATE has been answered
  HFONT font = nullptr;            // WM_SETFONT
  HWND lastFocus = nullptr;        // top-level: the child that had the focus when deactivated
  int templateId = 0;              // dialogs: the template's resource id (0 for none)
  std::unique_ptr<WindowData> data;  // control or dialog state
};

// The live window HWND names (also during its destruction); null otherwise.
Window* Find(HWND hwnd);
// Every top-level window, front of the z-order first.
std::vector<HWND>& TopLevels();
// Whether the window and all its ancestors are visible.
bool ReallyVisible(const Window* w);
// The top-level window that holds W (W itself for a top-level).
Window* TopOf(Window* w);
// Screen position of the window's rectangle and client rectangle.
RECT ScreenRect(const Window* w);
RECT ScreenClient(const Window* w);
// Non-client metrics of a style: the frame thickness and whether a caption.
int FrameThickness(DWORD style, DWORD exStyle);
bool HasCaption(DWORD style);
// Recomputes the client rectangle from the window rectangle.
void ComputeClient(Window* w);
// Puts a top-level window and the windows it owns at the front.
void BringToFront(Window* w);
// The window under screen point PT: deepest visible child; null for none.
Window* WindowFromScreenPoint(POINT pt);
// Every live window, top-levels and their descendants, back to front.
std::vector<HWND> AllWindowsBackToFront();

// ---- Painting (paint.cpp) -----------------------------------------------------

// The screen rectangles the window (client area or whole window) may draw
// in: inside its ancestors' client areas, minus the windows above it.
std::vector<RECT> VisibleRects(const Window* w, bool wholeWindow);
// Adds a client-coordinates rectangle (null: all) to the update region;
// children under it too unless the window clips them.
void Invalidate(Window* w, const RECT* rc, bool erase);
// What was under screen rectangle AREA shows again: windows there repaint,
// the bare desktop is filled at once.
void Expose(const RECT& area);
// The next window that needs painting, its frame or its client area (back
// to front, parents first); null when the screen is up to date.
Window* NextWindowToPaint();
// DefWindowProc's WM_ERASEBKGND: fills the client area with the class brush.
LRESULT EraseWithClassBrush(Window* w, HDC hdc);
// Draws the whole screen's bare desktop (first use of the screen).
void PaintDesktop(const RECT& area);

// ---- Non-client area (nonclient.cpp) ---------------------------------------------

// Hit-test codes, the platform's values.
enum HitCode {
  kHitNowhere = 0,
  kHitClient = 1,
  kHitCaption = 2,
  kHitSysMenu = 3,
  kHitMinButton = 8,
  kHitMaxButton = 9,
  kHitBorder = 18,
};

void DrawFrame(Window* w);
// Hit-test codes of the platform (HTCLIENT and the rest) for a screen point.
int HitTest(Window* w, POINT pt);
// The system-menu box of a captioned window, screen coordinates; empty if none.
RECT SystemBoxRect(const Window* w);
// The small system menu with Close, opened from the box (BY_MOUSE, the
// press LastPressTime gives) or Alt+Space.
void RunSystemMenu(Window* w, bool byMouse);

// ---- Focus and activation (focus.cpp) ----------------------------------------------

HWND Focus();
HWND Active();
HWND Capture();
void SetCaptureWindow(HWND hwnd);
// Activates the top-level window (null: none), with the messages of the platform.
void Activate(Window* w, int how);
// Picks another window to activate after W is hidden or destroyed.
void ActivateNextAfter(Window* w);
// Forgets a window being destroyed (focus, capture, active).
void ForgetWindow(HWND hwnd);

// ---- The queue (queue.cpp) --------------------------------------------------------

// Whether Shift was down when the last key was taken from the input.
bool ShiftDown();
// The platform's default double-click time: two presses this close make one
// double click.
constexpr DWORD kDoubleClickMs = 500;
// The display's time (ms) of the last left-button press taken from the
// input; the clock of the input events, not GetTickCount's.
DWORD LastPressTime();
// Whether a posted message or input waits (paints do not count).
bool QueueHasInput();
// Runs one message through the modal loop's steps for dialog DLG (null:
// none): offers it to IsDialogMessage, else translates and dispatches.
// Waits for input when nothing is pending. False at WM_QUIT (re-posted).
bool ModalStep(HWND dlg);
// Drops the window's posted messages (destruction).
void DropMessagesFor(HWND hwnd);
// Modal loops in progress (message boxes, dialog boxes, menus).
int& ModalDepth();

// ---- Dialogs (dialog.cpp) ------------------------------------------------------

// Whether the window is a dialog made by CreateDialog or DialogBox.
bool IsDialog(const Window* w);
// The dialog's base units: pixels for 4 horizontal and 8 vertical units.
SIZE DialogUnits(const Window* w);
// The focus moved to FOCUS (dlgmgr.cpp): inside a dialog, the thick outline
// of the default button follows it.
void FocusMoved(HWND focus);

// ---- Drawing helpers (controls and frames) -----------------------------------

// The font a dialog control draws with: its WM_SETFONT, else the system font.
HFONT ControlFont(const Window* w);
// A solid brush of a colour, cached for the run (never deleted by callers).
HBRUSH SolidBrush(COLORREF color);

// Snapshots and the screen's changes (snapshot.cpp): called when the queue
// has drained; saves a PNG when W16_SNAPSHOTS is set and the screen changed.
void ScreenSettled();

}  // namespace user
}  // namespace w16
