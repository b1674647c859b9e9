// x11_test.cpp - the x11 display on a private Xvfb server: the window's
// content read back with XGetImage equals the framebuffer, and pointer, key
// and close events reach the layer as input events.
#include "display/x11.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child.h"
#include "display/display.h"
#include "display/x11.h"
#include "gdi/windowdc.h"
#include "temp_machine.h"
#include "w16/layer.h"
#include "w16/windows.h"

// Last: Xlib's macros (None, Bool, Status) would spoil the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// How long the server and the events may take on a loaded machine; a limit,
// never a measurement.
constexpr int kPatienceSeconds = 30;

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// A private Xvfb that picks its own display number (-displayfd) and is
// stopped when the test ends. It is ready once it has written that number;
// a server that writes nothing within the limit counts as not started.
class Xvfb {
 public:
  explicit Xvfb(const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
            "1024x768x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      pollfd ready{fds[0], POLLIN, 0};
      char c;
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0 || read(fds[0], &c, 1) != 1 ||
          c == '\n')
        break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

int Shift(unsigned long mask) {
  int s = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Collects input events until PRED holds for one of them or the limit has
// passed; gives whether it held.
template <typename Pred>
bool AwaitEvent(Pred pred, std::vector<w16::InputEvent>* seen) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
  w16::InputEvent e;
  while (std::chrono::steady_clock::now() < deadline)
    if (w16::DisplayWaitInput(&e, 500)) {
      seen->push_back(e);
      if (pred(e)) return true;
    }
  return false;
}

class X11Display : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = FindProgram("Xvfb");
    if (xvfb_.empty()) GTEST_SKIP() << "Xvfb is not installed";
  }
  std::string xvfb_;
};

TEST_F(X11Display, WindowShowsTheFramebufferAndReportsInput) {
  Xvfb server(xvfb_);
  ASSERT_FALSE(server.display().empty())
      << "Xvfb did not report a display within " << kPatienceSeconds << " s";
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("W16_DISPLAY", "x11", 1);

  zubtest::MachineOptions options;
  options.depth = 8;
  options.size = "200x120";
  zubtest::TempMachine machine(options);
  ASSERT_EQ(w16::ActiveDisplay(), w16::DisplayKind::X11);
  unsigned long window = w16::X11WindowId();
  ASSERT_NE(window, 0u);

  // Draw through a realized palette, so the window shows the system
  // palette's colours, not the framebuffer's indexes.
  RECT all{0, 0, 200, 120};
  HDC dc = w16::OpenWindowDC(nullptr, POINT{0, 0}, &all, 1);
  std::vector<unsigned char> block(sizeof(LOGPALETTE) + 32 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 32;
  for (int i = 0; i < 32; ++i) lp->palPalEntry[i] = PALETTEENTRY{0, 0, static_cast<BYTE>(8 * i), 0};
  HPALETTE pal = CreatePalette(lp);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  for (int y = 0; y < 120; ++y) {
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(31 - y * 32 / 120));
    RECT row{0, y, 200, y + 1};
    FillRect(dc, &row, b);
    DeleteObject((HGDIOBJ)b);
  }
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 10, 10, "Zubanet Setup", 13);
  DrawIcon(dc, 150, 60, LoadIcon(nullptr, IDI_HAND));
  w16::DisplayPresent();

  Display* probe = XOpenDisplay(server.display().c_str());
  ASSERT_NE(probe, nullptr);
  XSync(probe, False);
  XImage* image = XGetImage(probe, window, 0, 0, 200, 120, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  std::string rgb = w16::ScreenRgb();
  int mismatches = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      unsigned r = (p & image->red_mask) >> Shift(image->red_mask);
      unsigned g = (p & image->green_mask) >> Shift(image->green_mask);
      unsigned b = (p & image->blue_mask) >> Shift(image->blue_mask);
      const unsigned char* want = reinterpret_cast<const unsigned char*>(&rgb[(y * 200 + x) * 3]);
      if (r != want[0] || g != want[1] || b != want[2]) {
        if (mismatches++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " shows " << r << "," << g << "," << b
                        << " for " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
      }
    }
  EXPECT_EQ(mismatches, 0);
  XDestroyImage(image);

  // Input through the X server, as a person's mouse and keyboard give it.
  std::string xdotool = FindProgram("xdotool");
  std::vector<w16::InputEvent> seen;
  if (!xdotool.empty()) {
    std::string command = xdotool + " mousemove --window " + std::to_string(window) +
                          " 30 40 click 1 key shift+a Return";
    ASSERT_EQ(zubtest::RunShell(command), 0);
    EXPECT_TRUE(AwaitEvent(
        [](const w16::InputEvent& e) {
          return e.kind == w16::InputEvent::ButtonUp && e.button == 1 && e.x == 30 && e.y == 40;
        },
        &seen))
        << "no release of the click within " << kPatienceSeconds << " s";
    EXPECT_TRUE(AwaitEvent(
        [](const w16::InputEvent& e) {
          return e.kind == w16::InputEvent::KeyDown && e.vk == 'A' && e.ch == 'A' && e.shift;
        },
        &seen))
        << "no Shift+A within " << kPatienceSeconds << " s";
    EXPECT_TRUE(AwaitEvent(
        [](const w16::InputEvent& e) {
          return e.kind == w16::InputEvent::KeyDown && e.vk == VK_RETURN && e.ch == '\r';
        },
        &seen))
        << "no Enter within " << kPatienceSeconds << " s";
  }

  // The window manager's close button.
  XEvent close = {};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(probe, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(probe, "WM_DELETE_WINDOW", False));
  XSendEvent(probe, window, False, NoEventMask, &close);
  XFlush(probe);
  EXPECT_TRUE(
      AwaitEvent([](const w16::InputEvent& e) { return e.kind == w16::InputEvent::Close; }, &seen))
      << "no Close event within " << kPatienceSeconds << " s of WM_DELETE_WINDOW";
  XCloseDisplay(probe);

  w16::CloseWindowDC(dc);
  w16::ResetLayer();
  EXPECT_EQ(w16::X11WindowId(), 0u) << "a reset closes the window";
  setenv("W16_DISPLAY", "headless", 1);
}

// The X window is titled as the program's frame window, and follows its
// caption when that changes; a dialog over the frame does not take it.
TEST_F(X11Display, TheWindowTitleIsTheFramesCaption) {
  Xvfb server(xvfb_);
  ASSERT_FALSE(server.display().empty())
      << "Xvfb did not report a display within " << kPatienceSeconds << " s";
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("W16_DISPLAY", "x11", 1);
  zubtest::TempMachine machine;
  ASSERT_EQ(w16::ActiveDisplay(), w16::DisplayKind::X11);
  Display* probe = XOpenDisplay(server.display().c_str());
  ASSERT_NE(probe, nullptr);
  auto title = [&] {
    XSync(probe, False);
    char* name = nullptr;
    std::string text;
    if (XFetchName(probe, w16::X11WindowId(), &name) && name != nullptr) text = name;
    if (name != nullptr) XFree(name);
    return text;
  };
  HWND frame = CreateWindow("static", "Zubanet 2.6 Update", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND owned = CreateWindow("static", "Setup", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 100, 80,
                            frame, nullptr, nullptr, nullptr);
  struct Step {
    const char* caption;  // set on the frame first; null: leave it
    const char* title;
  } steps[] = {{nullptr, "Zubanet 2.6 Update"}, {"Another Update", "Another Update"}};
  for (const Step& s : steps) {
    if (s.caption != nullptr) SetWindowText(frame, s.caption);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    w16::DisplayPresent();
    EXPECT_EQ(s.title, title());
  }
  DestroyWindow(owned);
  DestroyWindow(frame);
  XCloseDisplay(probe);
  w16::ResetLayer();
  setenv("W16_DISPLAY", "headless", 1);
}

TEST_F(X11Display, AnUnreachableServerFallsBackToHeadless) {
  setenv("DISPLAY", ":987", 1);
  setenv("W16_DISPLAY", "x11", 1);
  zubtest::TempMachine machine;
  EXPECT_EQ(w16::ActiveDisplay(), w16::DisplayKind::Headless);
  w16::InputEvent e;
  EXPECT_FALSE(w16::DisplayPollInput(&e));
  EXPECT_FALSE(w16::DisplayWaitInput(&e, 10)) << "headless never waits for a person";
  setenv("W16_DISPLAY", "headless", 1);
}

}  // namespace
