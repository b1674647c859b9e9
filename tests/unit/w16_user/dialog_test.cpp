// dialog_test.cpp - dialogs from templates driven by the scripted user:
// dialog units, mouse and keyboard activation of buttons, Escape, Alt+F4
// and the system menu's Close, the upper-case edit field, modeless dialogs
// under IsDialogMessage, templates that cannot be made, and script stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <png.h>

#include "template_builder.h"
#include "user/describe.h"
#include "temp_machine.h"
#include "user/wnd.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace {

std::vector<int> gCommands;     // WM_COMMAND ids the dialog procedure saw
std::vector<WPARAM> gSysCommands;

// Like the program's modal runner: commands 400-499 end the dialog, the
// system menu's Close gives 406, everything else is left to the default.
BOOL CALLBACK RunnerProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND) {
    gCommands.push_back(wParam);
    if (wParam >= 400 && wParam <= 499) EndDialog(dlg, wParam);
    return TRUE;
  }
  if (msg == WM_SYSCOMMAND) {
    gSysCommands.push_back(wParam);
    if (wParam == SC_CLOSE) {
      EndDialog(dlg, 406);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CALLBACK ModelessProcForDefaults(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCommands.clear();
    gSysCommands.clear();
    resources.Add(201, usertest::WelcomeLike());
    resources.Register();
    frame = CreateWindow("static", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                         nullptr, nullptr);
    ShowWindow(frame, SW_SHOWMAXIMIZED);
  }
  void Script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(w16::LoadScript(text, &error)) << error;
  }
  int Run() { return DialogBox(nullptr, MAKEINTRESOURCE(201), frame, RunnerProc); }

  zubtest::TempMachine machine;
  usertest::Resources resources;
  HWND frame = nullptr;
};

TEST_F(DialogTest, ButtonsAndKeysGiveTheirCommands) {
  struct Case {
    const char* script;
    int result;
  } cases[] = {
      {"click 401", 401},
      {"click \"&Review\"", 402},
      {"click \"exit\"", 403},
      {"key Enter", 401},                 // the default button
      {"key Tab\nkey Enter", 402},        // the focused push button is the default
      {"key Shift+Tab\nkey Enter", 401},  // on the edit: the template's default again
      {"key Tab\nkey Tab\nkey Tab\nkey Enter", 401},  // 402, 403, then the edit
      {"key Shift+Tab\nkey Shift+Tab\nkey Enter", 403},  // back from 401 round to 501, then 403
      {"key Alt+R", 402},                 // mnemonic
      {"key Tab\nkey Space", 402},        // space bar on the focused button
      {"key Alt+F4", 406},                // SC_CLOSE to the dialog
      {"close", 406},                     // the system menu's Close
      {"key Escape\nclick 403", 403},     // IDCANCEL reaches the procedure, which ignores it
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    gCommands.clear();
    Script(cases[i].script);
    EXPECT_EQ(cases[i].result, Run()) << "case " << i << ": " << cases[i].script;
    EXPECT_TRUE(IsWindowEnabled(frame)) << "case " << i;
  }
}

// The thick outline follows the focus among the push buttons and goes back
// to the dialog's default on any other control; DM_GETDEFID keeps naming the
// dialog's default all the while, and DM_SETDEFID moves it.
TEST_F(DialogTest, DefaultButtonFollowsTheFocus) {
  HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(201), frame, ModelessProcForDefaults);
  ASSERT_NE(nullptr, dlg);
  ShowWindow(dlg, SW_SHOW);
  auto drawnDefaults = [&] {
    std::string ids;
    for (int id : {401, 402, 403})
      if ((GetWindowLong(GetDlgItem(dlg, id), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON)
        ids += (ids.empty() ? "" : " ") + std::to_string(id);
    return ids;
  };
  struct Step {
    const char* what;
    int focus;       // control to focus (0: leave), by WM_NEXTDLGCTL as the program would
    int setDefId;    // DM_SETDEFID first (0: none)
    const char* drawn;
    int defId;       // DM_GETDEFID's id
  } steps[] = {
      {"at start", 0, 0, "401", 401},
      {"Review focused", 402, 0, "402", 401},
      {"Exit focused", 403, 0, "403", 401},
      {"the edit focused", 501, 0, "401", 401},
      {"DM_SETDEFID 403 on the edit", 0, 403, "403", 403},
      {"Review focused after it", 402, 0, "402", 403},
      {"DM_SETDEFID 401 on Review", 0, 401, "402", 401},
      {"the edit again", 501, 0, "401", 401},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const Step& s = steps[i];
    if (s.setDefId != 0) SendMessage(dlg, DM_SETDEFID, static_cast<WPARAM>(s.setDefId), 0);
    if (s.focus != 0)
      SendMessage(dlg, WM_NEXTDLGCTL,
                  static_cast<WPARAM>(reinterpret_cast<uintptr_t>(GetDlgItem(dlg, s.focus))), TRUE);
    EXPECT_EQ(s.drawn, drawnDefaults()) << "step " << i << ": " << s.what;
    LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
    EXPECT_EQ(DC_HASDEFID, HIWORD(def)) << "step " << i << ": " << s.what;
    EXPECT_EQ(s.defId, LOWORD(def)) << "step " << i << ": " << s.what;
  }
  DestroyWindow(dlg);
}

// The system menu, as the platform's: a click on its box opens it and leaves
// it open; Escape closes the menu alone; C or Enter chooses Close; a second
// press on the box within the double-click time closes the window.
TEST_F(DialogTest, TheSystemMenuStaysOpenAfterAClickOnItsBox) {
  struct Case {
    const char* script;
    int result;
    std::vector<int> commands;  // WM_COMMAND ids the dialog saw, in order
  } cases[] = {
      {"menu\nkey C", 406, {}},
      {"menu\nkey Enter", 406, {}},
      {"menu\nmenu", 406, {}},
      {"menu\nkey Escape\nclick 401", 401, {401}},
      {"menu\nkey Escape\nkey Escape\nclick 403", 403, {IDCANCEL, 403}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    gCommands.clear();
    gSysCommands.clear();
    Script(cases[i].script);
    EXPECT_EQ(cases[i].result, Run()) << "case " << i << ": " << cases[i].script;
    EXPECT_EQ(cases[i].commands, gCommands) << "case " << i << ": " << cases[i].script;
  }
}

// A second press on the box closes the menu, and the window too when it
// comes within the double-click time of the first (the press times are the
// display's, so the test gives them). RunnerProc answers SC_CLOSE with
// EndDialog, which leaves a modeless dialog in place.
TEST_F(DialogTest, ASecondPressOnTheBoxClosesTheMenuOrTheWindow) {
  struct Case {
    DWORD secondPressAfter;  // ms after the first press
    bool windowClosed;
  } cases[] = {{1000, false}, {200, true}};
  for (const Case& c : cases) {
    gSysCommands.clear();
    HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(201), frame, RunnerProc);
    ASSERT_NE(nullptr, dlg);
    ShowWindow(dlg, SW_SHOW);
    w16::WindowView view;
    ASSERT_TRUE(w16::DescribeWindow(dlg, &view));
    w16::InputEvent e;
    e.button = 1;
    e.x = (view.systemBox.left + view.systemBox.right) / 2;
    e.y = (view.systemBox.top + view.systemBox.bottom) / 2;
    DWORD start = 100000;
    for (DWORD at : {start, start + c.secondPressAfter}) {
      e.kind = w16::InputEvent::ButtonDown;
      e.time = at;
      w16::user::PostInput(e);
      e.kind = w16::InputEvent::ButtonUp;
      e.time = at + 10;
      w16::user::PostInput(e);
    }
    // Had the menu stayed open, its loop would wait for input that no one
    // gives, and the run would stop here.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dlg, &m)) DispatchMessage(&m);
    std::vector<WPARAM> closes;
    if (c.windowClosed) closes.push_back(SC_CLOSE);
    EXPECT_EQ(closes, gSysCommands) << "second press after " << c.secondPressAfter << " ms";
    DestroyWindow(dlg);
  }
}

// The menu is as wide as its item: the highlight runs past the last letter
// of "Alt+F4" on the right as it does past "Close" on the left.
TEST_F(DialogTest, TheSystemMenuShowsItsWholeItem) {
  HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(201), frame, RunnerProc);
  ASSERT_NE(nullptr, dlg);
  ShowWindow(dlg, SW_SHOW);
  w16::WindowView view;
  ASSERT_TRUE(w16::DescribeWindow(dlg, &view));
  std::string png = machine.folder() + "/menu.png";
  Script("snap " + png + "\nkey Escape");
  w16::InputEvent e;
  e.button = 1;
  e.x = (view.systemBox.left + view.systemBox.right) / 2;
  e.y = (view.systemBox.top + view.systemBox.bottom) / 2;
  for (auto kind : {w16::InputEvent::ButtonDown, w16::InputEvent::ButtonUp}) {
    e.kind = kind;
    w16::user::PostInput(e);
  }
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dlg, &m)) DispatchMessage(&m);
  EXPECT_TRUE(gSysCommands.empty());
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  auto pixel = [&](int x, int y) {
    const unsigned char* p = &rgb[3 * (static_cast<size_t>(y) * image.width + x)];
    return RGB(p[0], p[1], p[2]);
  };
  // The item's row: highlight from the menu's left edge; text pixels in it.
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), text = GetSysColor(14);
  int firstInk = -1, lastInk = -1, left = -1, right = -1;
  for (int y = view.systemBox.bottom + 2; y < view.systemBox.bottom + 30; ++y)
    for (int x = view.systemBox.left; x < static_cast<int>(image.width); ++x) {
      COLORREF c = pixel(x, y);
      if (c == highlight || c == text) {
        if (left < 0 || x < left) left = x;
        if (x > right) right = x;
      }
      if (c == text) {
        if (firstInk < 0 || x < firstInk) firstInk = x;
        if (x > lastInk) lastInk = x;
      }
      if (c != highlight && c != text && x > view.systemBox.right + 10) break;
    }
  ASSERT_GE(firstInk, 0) << "no menu in the snapshot";
  EXPECT_GE(right - lastInk, (firstInk - left) / 2) << "the item is cut on the right";
  DestroyWindow(dlg);
}

TEST_F(DialogTest, EscapeSendsIdCancelAndAltF4SendsScClose) {
  Script("key Escape\nkey Alt+F4");
  EXPECT_EQ(406, Run());
  ASSERT_FALSE(gCommands.empty());
  EXPECT_EQ(IDCANCEL, gCommands[0]);
  ASSERT_EQ(1u, gSysCommands.size());
  EXPECT_EQ(static_cast<WPARAM>(SC_CLOSE), gSysCommands[0]);
}

TEST_F(DialogTest, PressInsideReleaseOutsideDoesNotClick) {
  // The press arms the button; moving off and releasing cancels the click.
  HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(201), frame, RunnerProc);
  ASSERT_NE(nullptr, dlg);
  ShowWindow(dlg, SW_SHOW);
  RECT rc;
  GetWindowRect(GetDlgItem(dlg, 401), &rc);
  w16::InputEvent e;
  e.button = 1;
  e.kind = w16::InputEvent::ButtonDown;
  e.x = (rc.left + rc.right) / 2;
  e.y = (rc.top + rc.bottom) / 2;
  w16::user::PostInput(e);
  e.kind = w16::InputEvent::MouseMove;
  e.x = rc.right + 30;
  w16::user::PostInput(e);
  e.kind = w16::InputEvent::ButtonUp;
  w16::user::PostInput(e);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dlg, &m)) DispatchMessage(&m);
  EXPECT_TRUE(gCommands.empty());
  DestroyWindow(dlg);
}

TEST_F(DialogTest, DialogUnitsComeFromTheTemplateFont) {
  Script("click 401");
  HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(201), frame, RunnerProc);
  ASSERT_NE(nullptr, dlg);
  // The base units as the platform computes them from the dialog's font.
  HDC dc = GetDC(dlg);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dlg, WM_GETFONT, 0, 0)));
  DWORD extent = GetTextExtent(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(dlg, dc);
  int cx = (LOWORD(extent) / 26 + 1) / 2, cy = tm.tmHeight;
  RECT units = {4, 8, 223, 159};
  MapDialogRect(dlg, &units);
  EXPECT_EQ(cx, units.left);
  EXPECT_EQ(cy, units.top);
  EXPECT_EQ(MulDiv(223, cx, 4), units.right);
  EXPECT_EQ(MulDiv(159, cy, 8), units.bottom);
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(MulDiv(223, cx, 4), client.right);
  EXPECT_EQ(MulDiv(159, cy, 8), client.bottom);
  // A control sits at its dialog-unit place in the client area.
  RECT button;
  GetWindowRect(GetDlgItem(dlg, 402), &button);
  POINT origin = {0, 0};
  ClientToScreen(dlg, &origin);
  EXPECT_EQ(origin.x + MulDiv(8, cx, 4), button.left);
  EXPECT_EQ(origin.y + MulDiv(103, cy, 8), button.top);
  // Positions are relative to the owner's client area.
  POINT ownerOrigin = {0, 0};
  ClientToScreen(frame, &ownerOrigin);
  RECT outer;
  GetWindowRect(dlg, &outer);
  EXPECT_EQ(ownerOrigin.x + MulDiv(10, cx, 4), origin.x);
  EXPECT_GT(origin.x, outer.left);  // the modal frame lies outside the client area
  DestroyWindow(dlg);
}

TEST_F(DialogTest, UpperCaseEditConvertsAsTyped) {
  Script("click 501\ntype c:\\zub25 dir\nclick 401");
  std::string typed;
  struct Reader {
    static BOOL CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_COMMAND && wParam == 401) {
        char text[64];
        GetDlgItemText(dlg, 501, text, sizeof text);
        Last() = text;
        EndDialog(dlg, 401);
        return TRUE;
      }
      return msg == WM_INITDIALOG;
    }
    static std::string& Last() {
      static std::string last;
      return last;
    }
  };
  EXPECT_EQ(401, DialogBox(nullptr, MAKEINTRESOURCE(201), frame, Reader::Proc));
  EXPECT_EQ("C:\\ZUB25 DIR", Reader::Last());
}

TEST_F(DialogTest, EditKeepsItsTextLimit) {
  Script("click 501\ntype abcdefgh\nkey Backspace\nkey Home\nkey Delete\nclick 401");
  struct Limited {
    static BOOL CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_INITDIALOG) {
        SendDlgItemMessage(dlg, 501, EM_LIMITTEXT, 5, 0);
        return TRUE;
      }
      if (msg == WM_COMMAND && wParam == 401) {
        char text[64];
        GetDlgItemText(dlg, 501, text, sizeof text);
        Last() = text;
        EndDialog(dlg, 401);
        return TRUE;
      }
      return FALSE;
    }
    static std::string& Last() {
      static std::string last;
      return last;
    }
  };
  EXPECT_EQ(401, DialogBox(nullptr, MAKEINTRESOURCE(201), frame, Limited::Proc));
  EXPECT_EQ("BCD", Limited::Last());  // ABCDE kept, E rubbed out, A deleted
}

TEST_F(DialogTest, MissingOrDamagedTemplateGivesMinusOne) {
  EXPECT_EQ(-1, DialogBox(nullptr, MAKEINTRESOURCE(299), frame, RunnerProc));
  EXPECT_EQ(nullptr, CreateDialog(nullptr, MAKEINTRESOURCE(299), frame, RunnerProc));
  // Every cut of a good template fails cleanly (never reads past the end).
  std::vector<BYTE> whole = usertest::WelcomeLike();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    usertest::Resources cutRes;
    cutRes.Add(201, std::vector<BYTE>(whole.begin(), whole.begin() + cut));
    cutRes.Register();
    EXPECT_EQ(-1, Run()) << "cut at " << cut;
  }
  // A control of a class nobody registered cannot be made.
  usertest::Resources bad;
  bad.Add(201, usertest::DialogBytes(WS_POPUP | WS_CAPTION, 0, 0, 50, 50, "x", 0, "",
                                     {{1, 1, 10, 10, 1, 0, 0, "NoSuchClass", "x"}}));
  bad.Register();
  EXPECT_EQ(-1, Run());
  EXPECT_TRUE(IsWindowEnabled(frame));
}

BOOL CALLBACK ModelessProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    gCommands.push_back(wParam);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

TEST_F(DialogTest, ModelessDialogTakesItsInputThroughIsDialogMessage) {
  Script("when 201 503 \"ready\"\nclick 403");
  HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(201), frame, ModelessProc);
  ASSERT_NE(nullptr, dlg);
  ShowWindow(dlg, SW_SHOW);
  MSG m;
  for (int step = 0; step < 50 && gCommands.empty(); ++step) {
    if (step == 10) SetDlgItemText(dlg, 503, "ready now");
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
  }
  ASSERT_EQ(1u, gCommands.size());
  EXPECT_EQ(403, gCommands[0]);
  // The transcript shows the dialog, the text change and the click, in order.
  std::vector<std::string> lines = w16::TranscriptLines();
  auto at = [&](const std::string& start) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  EXPECT_LE(0, at("dialog 201 \"Welcome\" shown"));
  EXPECT_LT(at("dialog 201 \"Welcome\" shown"), at("text 201 503 \"ready now\""));
  EXPECT_LT(at("text 201 503 \"ready now\""), at("click 403 \"&Exit\""));
  DestroyWindow(dlg);
  lines = w16::TranscriptLines();
  EXPECT_LT(at("click 403 \"&Exit\""), at("dialog 201 closed"));
}

TEST_F(DialogTest, PeekMessageOnAnEmptyQueueReturnsAtOnce) {
  // No script and no person: a wait would stop the run, so returning shows it did not wait.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(DialogTest, ScriptStopsTheRun) {
  struct Case {
    const char* script;
    int status;
    const char* message;
  } cases[] = {
      {"", 90, "dialog 201 \"Welcome\""},
      {"expect dialog 205", 91, "expected dialog 205"},
      {"expect box \"full\"", 91, "expected a box"},
      {"click 999", 92, "no control 999"},
      {"key Hyper+Q", 92, "unknown key"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Script(cases[i].script);
    EXPECT_EXIT(Run(), ::testing::ExitedWithCode(cases[i].status), cases[i].message) << "case " << i;
  }
}

TEST_F(DialogTest, BadScriptLinesAreRefused) {
  const char* bad[] = {"jump 3", "click", "click \"open", "expect window 3", "when 200 503",
                       "snap", "key", "click 401 extra"};
  for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
    std::string error;
    EXPECT_FALSE(w16::LoadScript(std::string("# comment\n\n") + bad[i], &error)) << bad[i];
    EXPECT_NE(std::string::npos, error.find("line 3")) << "case " << i << ": " << error;
  }
}

TEST_F(DialogTest, StaticTextWrapsAtWordsUnlessToldNot) {
  usertest::Resources res;
  const char* words = "one two three four five six seven eight nine ten";
  res.Add(300, usertest::DialogBytes(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, "", 8, "Helv",
                                     {{4, 4, 60, 60, 1, SS_LEFT, 0x82, "", words},
                                      {100, 4, 60, 60, 2, SS_LEFTNOWORDWRAP, 0x82, "", words}}));
  res.Register();
  HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(300), nullptr, ModelessProc);
  ASSERT_NE(nullptr, dlg);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  auto inkRows = [&](int id) {
    RECT rc;
    GetWindowRect(GetDlgItem(dlg, id), &rc);
    int rows = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x)
        if (w16::ScreenPixel(x, y) == RGB(0, 0, 0)) {
          rows++;
          break;
        }
    return rows;
  };
  HDC dc = GetDC(dlg);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dlg, WM_GETFONT, 0, 0)));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(dlg, dc);
  EXPECT_GT(inkRows(1), 2 * tm.tmHeight);  // wrapped onto three lines or more
  EXPECT_LE(inkRows(2), tm.tmHeight);      // one line, cut at the control's edge
  DestroyWindow(dlg);
}

}  // namespace
