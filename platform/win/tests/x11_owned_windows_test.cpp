// Owned windows on a real X server (Xvfb): a dialog owned by the main window tells the window
// manager whose it is (WM_TRANSIENT_FOR), and stays above its owner when the owner is brought to
// the front, as the program does with its main window when a modal loop ends or another copy asks
// for it. A second X client reads the properties and the stacking order. Without Xvfb the test is
// skipped; every wait is bounded.

// The test framework comes before Xlib, whose macros (None, Bool, Status) would break it.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "support/virtual_x_server.h"

namespace {

using namespace std::chrono_literals;
using virtual_x::Clock;

class X11OwnedWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (virtual_x::on_path("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_.Start()) << "Xvfb did not start";
    auto x11 = make_x11_display(server_.name.c_str());
    ASSERT_TRUE(x11);
    display_set(std::move(x11));
    other_ = XOpenDisplay(server_.name.c_str());
    ASSERT_NE(other_, nullptr);
  }
  void TearDown() override {
    for (HWND w : made_) {
      if (IsWindow(w)) DestroyWindow(w);
    }
    if (other_ != nullptr) XCloseDisplay(other_);
    if (!server_.name.empty()) display_set(make_headless_display());
  }

  HWND Make(const char* title, DWORD style, HWND owner) {
    HWND w = CreateWindowEx(0, "STATIC", title, style | WS_VISIBLE, 40, 40, 300, 200, owner,
                            nullptr, nullptr, nullptr);
    made_.push_back(w);
    return w;
  }
  // The display's news is taken, and the other client sees what the server has now.
  void Settle() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    XSync(other_, False);
  }
  // The root's children from the bottom up, as the other client sees them, with their names.
  std::vector<std::string> Stacking() {
    Settle();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<std::string> names;
    if (!XQueryTree(other_, DefaultRootWindow(other_), &root, &parent, &children, &count)) {
      return names;
    }
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(other_, children[i], &attributes) &&
          attributes.map_state == IsViewable && XFetchName(other_, children[i], &name) && name) {
        names.push_back(name);
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
    return names;
  }
  ::Window Named(const std::string& wanted) {
    Settle();
    ::Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(other_, DefaultRootWindow(other_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      if (XFetchName(other_, children[i], &name) && name) {
        if (wanted == name) found = children[i];
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }
  static std::ptrdiff_t At(const std::vector<std::string>& list, const std::string& name) {
    const auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : it - list.begin();
  }

  virtual_x::Server server_;
  ::Display* other_ = nullptr;
  std::vector<HWND> made_;
};

TEST_F(X11OwnedWindowsTest, OwnedWindowsNameTheirOwnerAndStayAboveIt) {
  HWND main = Make("Main", WS_OVERLAPPEDWINDOW, nullptr);
  HWND dialog = Make("Dialog", WS_POPUP | WS_CAPTION, main);
  HWND nested = Make("Nested", WS_POPUP | WS_CAPTION, dialog);
  HWND other = Make("Other", WS_OVERLAPPEDWINDOW, nullptr);
  ASSERT_NE(other, nullptr);

  // Each owned window names its owner to the window manager; one owned by nobody names none.
  const struct {
    const char* window;
    const char* owner;
  } hints[] = {{"Dialog", "Main"}, {"Nested", "Dialog"}, {"Main", nullptr}, {"Other", nullptr}};
  for (const auto& h : hints) {
    const ::Window xwin = Named(h.window);
    ASSERT_NE(xwin, 0u) << h.window;
    ::Window owner = 0;
    const bool has = XGetTransientForHint(other_, xwin, &owner) != 0;
    EXPECT_EQ(has, h.owner != nullptr) << h.window;
    if (h.owner != nullptr) {
      EXPECT_EQ(owner, Named(h.owner)) << h.window;
    }
  }

  // The main window brought to the front (a modal loop ended, another copy asked for it): its
  // dialogs come with it, each above its own owner, and above the unrelated window.
  SetForegroundWindow(other);
  SetForegroundWindow(main);
  std::vector<std::string> order = Stacking();
  EXPECT_LT(At(order, "Other"), At(order, "Main"));
  EXPECT_LT(At(order, "Main"), At(order, "Dialog"));
  EXPECT_LT(At(order, "Dialog"), At(order, "Nested"));
  // Activated on its own, the owner still stays below what it owns.
  SetActiveWindow(main);
  order = Stacking();
  EXPECT_LT(At(order, "Main"), At(order, "Dialog"));
  EXPECT_LT(At(order, "Dialog"), At(order, "Nested"));
  (void)nested;
}

// A box without an owner (an error raised where no window of the program is active) opens above
// the main window and takes the keys at once; the main window brought forward while it is up
// does not bury it.
TEST_F(X11OwnedWindowsTest, ABoxWithoutOwnerOpensAboveTheMainWindowAndStaysThere) {
  HWND main = Make("Main", WS_OVERLAPPEDWINDOW, nullptr);
  SetForegroundWindow(main);
  Settle();
  static decltype(this) test = nullptr;
  static HWND frame = nullptr;
  static std::vector<std::string> seen[2];
  static HWND active[2] = {};
  static HWND boxes[2] = {};
  static int step = 0;
  test = this;
  frame = main;
  step = 0;
  const std::uintptr_t timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, std::uintptr_t, DWORD) {
    // Settling dispatches this timer's next ticks: they wait for this one.
    static bool busy = false;
    if (step >= 2 || busy) return;
    busy = true;
    HWND box = FindWindow(nullptr, "Box");
    if (step == 1) SetForegroundWindow(frame);
    seen[step] = test->Stacking();
    active[step] = GetActiveWindow();
    boxes[step] = box;
    if (++step == 2) EndDialog(box, IDOK);
    busy = false;
  });
  for (UINT type : {MB_TASKMODAL, MB_SYSTEMMODAL}) {
    SCOPED_TRACE(type);
    step = 0;
    EXPECT_EQ(MessageBox(nullptr, "Something failed.", "Box", MB_OK | type), IDOK);
    // The box took the keys as it opened.
    EXPECT_EQ(active[0], boxes[0]);
    EXPECT_NE(active[0], nullptr);
    // Above the main window as it opened, and still above it once the program brought the
    // main window forward.
    for (const auto& order : seen) EXPECT_LT(At(order, "Main"), At(order, "Box"));
  }
  KillTimer(nullptr, timer);
}

}  // namespace
