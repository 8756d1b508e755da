// Windows as a tree: creation and its messages, refusals, destruction order, owners, z-order,
// show states, text, rectangles and finding windows by point, class or title.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "platform/win/window_errors.h"
#include "support/window_fixture.h"

namespace {

using ::testing::ElementsAre;

// Builds small window trees and checks the state and the messages that creating, moving, showing,
// searching and destroying them leave behind. Handles come from the fixture's Make or straight
// from CreateWindowEx; the message log then gives the order of messages for one window or for the
// whole tree, while handlers refuse, throw or change answers in the middle of an operation. A
// handler set in a test stays until it is replaced or cleared, so its place before or after a Make
// decides whether creation runs through it. Where log entries are counted without clearing, those
// from creation count too.
class WindowTreeTest : public WindowTest {};

// The filter for the creation tests. Messages outside this list are left out of the comparison, so
// the expected lists hold only the steps whose order matters here.
const std::vector<UINT> kCreation = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE,  WM_CREATE,
                                     WM_SIZE,          WM_MOVE,     WM_PARENTNOTIFY};

TEST_F(WindowTreeTest, CreationSendsItsMessagesInOrder) {
  HWND main = Make("main", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200);
  ASSERT_NE(main, nullptr);
  // WM_PARENTNOTIFY is in the filter but not in the result: a top-level window has no parent to
  // tell.
  EXPECT_THAT(message_log().Of(main, kCreation),
              ElementsAre("WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE",
                          "WM_SIZE", "WM_MOVE"));
  // A plain child gets no WM_GETMINMAXINFO; its parent hears of it.
  message_log().Clear();
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, main, 7);
  EXPECT_THAT(message_log().Trace(kCreation),
              ElementsAre("child:WM_NCCREATE", "child:WM_NCCALCSIZE", "child:WM_CREATE",
                          "child:WM_SIZE", "child:WM_MOVE", "main:WM_PARENTNOTIFY"));
  LoggedMessage notify{};
  // The log was cleared before the child was made, so the one notice found is the child's.
  for (const LoggedMessage& m : message_log().entries()) {
    if (m.message == WM_PARENTNOTIFY) notify = m;
  }
  // The low word names the event and the high word the child's id; the handle travels in lparam.
  EXPECT_EQ(LOWORD(notify.wparam), WM_CREATE);
  EXPECT_EQ(HIWORD(notify.wparam), 7);
  EXPECT_EQ(reinterpret_cast<HWND>(notify.lparam), child);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetDlgItem(main, 7), child);
  EXPECT_EQ(GetParent(child), main);
}

TEST_F(WindowTreeTest, CreationStructCarriesTheArgumentsAndTheTitle) {
  int param = 42;
  CREATESTRUCT seen{};
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // Copied while the message is being handled, since the structure need not outlive it. The copy
    // is shallow: its string pointers should not be followed later, and the checks below read only
    // numbers and the caller's own pointer.
    if (m == WM_CREATE) seen = *reinterpret_cast<CREATESTRUCT*>(l);
    return std::nullopt;
  });
  HWND w = CreateWindowEx(WS_EX_TOOLWINDOW, kClass, "Title", WS_POPUP | WS_BORDER, 1, 2, 30, 40,
                          nullptr, nullptr, nullptr, &param);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(seen.lpCreateParams, &param);
  EXPECT_EQ(seen.x, 1);
  EXPECT_EQ(seen.cy, 40);
  EXPECT_EQ(seen.dwExStyle, static_cast<DWORD>(WS_EX_TOOLWINDOW));
  char text[16];
  // The result counts characters without the terminator.
  EXPECT_EQ(GetWindowText(w, text, sizeof text), 5);
  EXPECT_STREQ(text, "Title");
  // The title was set by DefWindowProc's WM_NCCREATE: a window that answers WM_NCCREATE itself
  // has none.
  set_message_handler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // TRUE lets creation go on, but answering here keeps the message from DefWindowProc, and so
    // the title is never stored.
    if (m == WM_NCCREATE) return TRUE;
    return std::nullopt;
  });
  HWND bare =
      CreateWindowEx(0, kClass, "Lost", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindowTextLength(bare), 0);
}

TEST_F(WindowTreeTest, RefusedCreationFailsAndCleansUp) {
  // The two messages refuse in different ways: WM_NCCREATE by FALSE, WM_CREATE by -1. A window
  // refused at WM_NCCREATE hears no WM_DESTROY, only WM_NCDESTROY.
  struct Case {
    UINT refused;
    LRESULT answer;
    std::vector<std::string> after;  // what the window hears after refusing
  } cases[] = {
      {WM_NCCREATE, FALSE, {"WM_NCDESTROY"}},
      {WM_CREATE, -1, {"WM_DESTROY", "WM_NCDESTROY"}},
  };
  for (const Case& c : cases) {
    message_log().Clear();
    HWND seen = nullptr;
    set_message_handler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // Creation returns null when refused, so the handler is the only place where the handle can
      // be caught.
      seen = w;
      if (m == c.refused) return c.answer;
      return std::nullopt;
    });
    HWND parent = nullptr;
    EXPECT_EQ(Make("refused", WS_OVERLAPPED, 0, 0, 100, 100, parent), nullptr) << c.refused;
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    // WM_SIZE is in the filter though no case expects it: a refused window must not get as far as
    // being sized.
    const auto all = message_log().Of(seen, {WM_DESTROY, WM_NCDESTROY, WM_SIZE});
    EXPECT_EQ(all, c.after) << c.refused;
  }
  // The handler refers to variables of the loop, which are gone by now, so it must not run again.
  set_message_handler(nullptr);
  // The class has no windows left, so it can go.
  EXPECT_TRUE(UnregisterClass(kClass, nullptr));
}

TEST_F(WindowTreeTest, CreationFailuresOfTheArguments) {
  // Cleared first, so that the code read below cannot be left over from an earlier call.
  SetLastError(0);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                           nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  // WS_CHILD without a parent is refused, with its own error code.
  EXPECT_EQ(Make("orphan", WS_CHILD, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

TEST_F(WindowTreeTest, DestroySendsDestroyParentsFirstAndNcDestroyChildrenFirst) {
  HWND a = Make("a", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300);
  HWND b = Make("b", WS_CHILD, 0, 0, 100, 100, a, 1);
  HWND c = Make("c", WS_CHILD, 0, 0, 50, 50, b, 2);
  HWND d = Make("d", WS_CHILD, 100, 0, 50, 50, a, 3);
  // A child cannot own a window, so the owner becomes the top-level window above the one passed
  // in.
  HWND owned = Make("owned", WS_POPUP, 0, 0, 50, 50, b);  // owner is b's top-level: a
  EXPECT_EQ(GetWindow(owned, GW_OWNER), a);
  message_log().Clear();
  EXPECT_TRUE(DestroyWindow(a));
  // The owned window goes completely before its owner starts. Then WM_DESTROY runs down the tree
  // as a, b, c, d, and WM_NCDESTROY comes back up as c, b, d, a, so a parent is still there while
  // its children finish.
  EXPECT_THAT(message_log().Trace({WM_DESTROY, WM_NCDESTROY}),
              ElementsAre("owned:WM_DESTROY", "owned:WM_NCDESTROY", "a:WM_DESTROY", "b:WM_DESTROY",
                          "c:WM_DESTROY", "d:WM_DESTROY", "c:WM_NCDESTROY", "b:WM_NCDESTROY",
                          "d:WM_NCDESTROY", "a:WM_NCDESTROY"));
  for (HWND h : {a, b, c, d, owned}) EXPECT_FALSE(IsWindow(h));
  // A stale handle is refused, never followed.
  SetLastError(0);
  // b went with a, so its handle is stale, and the error code tells this from other failures.
  EXPECT_FALSE(DestroyWindow(b));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetWindowLong(c, GWL_STYLE), 0);
}

TEST_F(WindowTreeTest, DestroyingFromInsideDestroyIsHarmless) {
  HWND a = Make("a", WS_OVERLAPPED, 0, 0, 100, 100);
  HWND b = Make("b", WS_CHILD, 0, 0, 10, 10, a, 1);
  // This runs for the WM_DESTROY of a and again for that of b, and both times asks for both
  // windows to go. Without a check for windows already being destroyed, the calls would nest
  // without end.
  set_message_handler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY) {
      DestroyWindow(a);  // again, from inside
      DestroyWindow(b);
    }
    (void)w;
    return std::nullopt;
  });
  EXPECT_TRUE(DestroyWindow(a));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  // However often destruction was asked for, the final message comes once.
  EXPECT_EQ(message_log().Count(b, WM_NCDESTROY), 1);
}

TEST_F(WindowTreeTest, ExceptionsDuringCreateAndDestroyPassThroughCleanly) {
  HWND parent = Make("parent", WS_OVERLAPPED, 0, 0, 100, 100);
  HWND failed = nullptr;
  set_message_handler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CREATE && w != parent) {
      // Make throws and returns nothing, so the handle has to be noted here.
      failed = w;
      throw std::runtime_error("create");
    }
    return std::nullopt;
  });
  EXPECT_THROW(Make("child", WS_CHILD, 0, 0, 10, 10, parent, 1), std::runtime_error);
  EXPECT_FALSE(IsWindow(failed));
  // The failed child must be unlinked as well; otherwise the parent would keep a handle to a dead
  // window.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
  EXPECT_EQ(message_log().Count(failed, WM_NCDESTROY), 1);

  // A procedure that throws in WM_DESTROY: the whole tree still goes, then the exception comes.
  set_message_handler(nullptr);
  // Made while no handler is set, because the one above throws on WM_CREATE.
  HWND child = Make("child2", WS_CHILD, 0, 0, 10, 10, parent, 2);
  set_message_handler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY && w == parent) throw std::runtime_error("destroy");
    return std::nullopt;
  });
  // The parent hears WM_DESTROY before its child, so it throws early. The exception has to be held
  // until the child has had its messages and both windows are gone.
  EXPECT_THROW(DestroyWindow(parent), std::runtime_error);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(message_log().Count(child, WM_NCDESTROY), 1);
}

TEST_F(WindowTreeTest, ZOrderOfChildrenAndTopLevelWindows) {
  HWND main = Make("main", WS_OVERLAPPED, 0, 0, 300, 300);
  HWND one = Make("one", WS_CHILD, 0, 0, 10, 10, main, 1);
  HWND two = Make("two", WS_CHILD, 0, 0, 10, 10, main, 2);
  HWND three = Make("three", WS_CHILD, 0, 0, 10, 10, main, 3);
  // Children keep their creation order, as dialog controls need.
  EXPECT_EQ(GetWindow(main, GW_CHILD), one);
  EXPECT_EQ(GetWindow(one, GW_HWNDNEXT), two);
  EXPECT_EQ(GetWindow(three, GW_HWNDPREV), two);
  EXPECT_EQ(GetWindow(two, GW_HWNDLAST), three);
  EXPECT_EQ(GetWindow(three, GW_HWNDNEXT), nullptr);
  // From one, two, three the order becomes three, one, two.
  SetWindowPos(three, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(main, GW_CHILD), three);
  // The second argument is the window to be placed behind, so this gives one, three, two.
  SetWindowPos(three, one, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(one, GW_HWNDNEXT), three);
  // The order is now three, two, one.
  SetWindowPos(one, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(two, GW_HWNDLAST), one);

  // Top-level: newest in front, topmost ones always in front of the rest, owned ones in front
  // of their owner.
  HWND other = Make("other", WS_OVERLAPPED, 0, 0, 50, 50);
  EXPECT_EQ(GetTopWindow(nullptr), other);
  HWND pinned = Make("pinned", WS_POPUP, 0, 0, 50, 50, nullptr, 0, WS_EX_TOPMOST);
  // Even the top is only the top of its group: main lands directly behind the topmost window.
  BringWindowToTop(main);
  EXPECT_EQ(GetTopWindow(nullptr), pinned);
  EXPECT_EQ(GetWindow(pinned, GW_HWNDNEXT), main);
  HWND popup = Make("popup", WS_POPUP, 0, 0, 20, 20, main);
  BringWindowToTop(other);
  // Raising main brings its owned popup along and keeps it in front, so the order is pinned,
  // popup, main, other.
  BringWindowToTop(main);
  EXPECT_EQ(GetWindow(pinned, GW_HWNDNEXT), popup);
  EXPECT_EQ(GetWindow(popup, GW_HWNDNEXT), main);
}

TEST_F(WindowTreeTest, ParentsOwnersAndRelations) {
  HWND main = Make("main", WS_OVERLAPPED, 0, 0, 300, 300);
  HWND child = Make("child", WS_CHILD, 0, 0, 100, 100, main, 1);
  HWND grandchild = Make("grand", WS_CHILD, 0, 0, 10, 10, child, 1);
  // Passing grandchild makes main the owner, as the GetParent check below shows.
  HWND popup = Make("popup", WS_POPUP, 0, 0, 10, 10, grandchild);
  HWND other = Make("other", WS_OVERLAPPED, 0, 0, 300, 300, main);
  EXPECT_TRUE(IsChild(main, grandchild));
  EXPECT_FALSE(IsChild(grandchild, main));
  // Owning is not parenthood: popup belongs to main but is not in its tree of children.
  EXPECT_FALSE(IsChild(main, popup));
  EXPECT_EQ(GetParent(popup), main);     // a pop-up's parent is its owner
  EXPECT_EQ(GetParent(other), nullptr);  // an overlapped window has none
  EXPECT_EQ(GetWindow(other, GW_OWNER), main);
  EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), main);
  // GA_PARENT names the desktop for a top-level window, where GetParent gives null.
  EXPECT_EQ(GetAncestor(main, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetParent(main), nullptr);

  // Moving a child keeps its place on the screen.
  RECT before;
  GetWindowRect(grandchild, &before);
  // On success SetParent returns the former parent, so the expected value is child and not other.
  EXPECT_EQ(SetParent(grandchild, other), child);
  EXPECT_EQ(GetParent(grandchild), other);
  EXPECT_EQ(GetWindow(child, GW_CHILD), nullptr);
  RECT after;
  GetWindowRect(grandchild, &after);
  EXPECT_EQ(before.left, after.left);
  EXPECT_EQ(before.top, after.top);
  EXPECT_EQ(SetParent(main, grandchild), nullptr) << "a window cannot go inside its own tree";

  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(child, &process), GetCurrentThreadId());
  EXPECT_EQ(process, GetCurrentProcessId());
}

TEST_F(WindowTreeTest, EnumeratesAndFindsWindows) {
  HWND main = Make("Genealogy", WS_OVERLAPPED, 0, 0, 300, 300);
  HWND a = Make("a", WS_CHILD, 0, 0, 10, 10, main, 1);
  HWND a1 = Make("a1", WS_CHILD, 0, 0, 10, 10, a, 1);
  HWND b = Make("b", WS_CHILD, 0, 0, 10, 10, main, 2);
  std::vector<HWND> seen;
  EnumChildWindows(
      main,
      [](HWND w, LPARAM l) {
        // The callback is a plain function and cannot capture, so the vector travels through the
        // LPARAM.
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  // The walk goes down before it goes on: a, then its child a1, then a's sibling b.
  EXPECT_THAT(seen, ElementsAre(a, a1, b));
  // Stopping early, and destroying windows from the callback, are both safe.
  seen.clear();
  EnumChildWindows(
      main,
      [](HWND w, LPARAM l) {
        auto* v = reinterpret_cast<std::vector<HWND>*>(l);
        v->push_back(w);
        // Destroying a takes a1 with it, so the walk must pass over a handle that died since it
        // began. b is the second window seen, and FALSE stops there.
        DestroyWindow(w);
        return v->size() < 2 ? TRUE : FALSE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_THAT(seen, ElementsAre(a, b));

  EXPECT_EQ(FindWindow(kClass, "Genealogy"), main);
  EXPECT_EQ(FindWindow("testlogged", nullptr), main) << "class names ignore case";
  EXPECT_EQ(FindWindow(nullptr, "genealogy"), nullptr) << "titles do not";
  EXPECT_EQ(FindWindow(kClass, "Nobody"), nullptr);
}

TEST_F(WindowTreeTest, RectanglesAndCoordinateMapping) {
  HWND main = Make("main", WS_OVERLAPPEDWINDOW, 100, 50, 400, 300);
  RECT wr;
  GetWindowRect(main, &wr);
  EXPECT_EQ(wr.left, 100);
  // The size is added to the position: 50 + 300 = 350.
  EXPECT_EQ(wr.bottom, 350);
  RECT cr;
  GetClientRect(main, &cr);
  const int frame = GetSystemMetrics(SM_CXFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(cr.right, 400 - 2 * frame);
  // The frame is taken off at top and bottom, the caption once.
  EXPECT_EQ(cr.bottom, 300 - 2 * frame - caption);
  RECT adjusted = cr;
  AdjustWindowRect(&adjusted, WS_OVERLAPPEDWINDOW, FALSE);
  // AdjustWindowRect grows the rectangle outward from the client area, so left and top turn
  // negative and only the differences give the window's size.
  EXPECT_EQ(adjusted.right - adjusted.left, 400);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 300);

  HWND child = Make("child", WS_CHILD | WS_BORDER | WS_VSCROLL, 10, 20, 100, 80, main, 1);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The sum runs from the outside in: the parent's left edge 100, its frame, the child's offset
  // 10, and 1 for the child's own border.
  EXPECT_EQ(p.x, 100 + frame + 10 + 1);
  EXPECT_EQ(p.y, 50 + frame + caption + 20 + 1);
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 0);
  GetClientRect(child, &cr);
  // The 2 is the one-pixel border on both sides; the vertical bar takes its width as well, even
  // with the child not shown.
  EXPECT_EQ(cr.right, 100 - 2 - GetSystemMetrics(SM_CXVSCROLL));
  POINT pts[2] = {{0, 0}, {5, 5}};
  const int offset = MapWindowPoints(child, main, pts, 2);
  EXPECT_EQ(pts[0].x, 11);
  // Child y 5 becomes 5 + 20 + 1 = 26 in the parent, with 20 for the offset and 1 for the border.
  EXPECT_EQ(pts[1].y, 26);
  // The result packs the shift, x in the low word. The cast to SHORT keeps the sign, which a shift
  // to the left would need.
  EXPECT_EQ(static_cast<SHORT>(LOWORD(offset)), 11);
  EXPECT_TRUE(MoveWindow(child, 30, 40, 60, 50, TRUE));
  GetWindowRect(child, &wr);
  EXPECT_EQ(wr.right - wr.left, 60);
  // One WM_SIZE is from creation and one from MoveWindow.
  EXPECT_EQ(message_log().Of(child, {WM_SIZE}).size(), 2u);
}

TEST_F(WindowTreeTest, ShowStatesMinimiseMaximiseRestore) {
  HWND main = Make("main", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300);
  EXPECT_FALSE(IsWindowVisible(main));
  // ShowWindow tells whether the window was visible before, not whether the call worked, so the
  // first showing gives FALSE.
  EXPECT_FALSE(ShowWindow(main, SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), main);

  std::vector<WPARAM> sizes;
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_SIZE) sizes.push_back(w);
    return std::nullopt;
  });
  EXPECT_TRUE(ShowWindow(main, SW_SHOWMAXIMIZED));
  EXPECT_TRUE(IsZoomed(main));
  RECT r;
  GetWindowRect(main, &r);
  const int frame = GetSystemMetrics(SM_CXFRAME);
  // A maximised window pushes its frame off the screen, so it starts at minus one frame and is two
  // frames wider than the screen.
  EXPECT_EQ(r.left, -frame);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN) + 2 * frame);
  ShowWindow(main, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(main));
  EXPECT_FALSE(IsZoomed(main));
  // Restoring a window minimised from maximised maximises it again; restoring again gives the
  // normal place back.
  ShowWindow(main, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(main));
  // This second restore can go back to the normal place only if that place was kept through both
  // maximising and minimising.
  ShowWindow(main, SW_RESTORE);
  GetWindowRect(main, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 400);
  // One entry for each of the four changes: maximise, minimise, the restore that maximises again,
  // and the restore to normal size.
  EXPECT_THAT(sizes, ElementsAre(SIZE_MAXIMIZED, SIZE_MINIMIZED, SIZE_MAXIMIZED, SIZE_RESTORED));

  WINDOWPLACEMENT placement{};
  GetWindowPlacement(main, &placement);
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(placement.rcNormalPosition.left, 100);

  EXPECT_TRUE(ShowWindow(main, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_FALSE(ShowWindow(main, SW_HIDE));
  // FALSE here means failure and not a hidden window; only the error code tells the two apart.
  EXPECT_FALSE(ShowWindow(main, 99));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SHOWWIN_COMMAND);

  // A child is visible only when its parent is.
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, main, 1);
  // The child has WS_VISIBLE itself, but main is hidden, and the answer takes the parents into
  // account.
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(main, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowTreeTest, SizeLimitsFromMinMaxInfo) {
  // Set before the window is made, because creation already asks for the limits. Returning 0 keeps
  // these values from being handled further.
  set_message_handler([](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_GETMINMAXINFO) {
      auto* info = reinterpret_cast<MINMAXINFO*>(l);
      info->ptMinTrackSize = POINT{200, 150};
      info->ptMaxTrackSize = POINT{500, 400};
      return 0;
    }
    return std::nullopt;
  });
  HWND w = Make("w", WS_OVERLAPPEDWINDOW, 0, 0, 100, 900);
  RECT r;
  GetWindowRect(w, &r);
  // The limits work separately on width and height: 100 is raised to 200, while 900 is cut to 400.
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 400);
  MoveWindow(w, 0, 0, 1000, 10, FALSE);
  GetWindowRect(w, &r);
  // Moving asks again, this time with the bounds the other way round: 1000 is cut to 500 and 10 is
  // raised to 150.
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 150);
}

TEST_F(WindowTreeTest, WindowTextThroughMessages) {
  HWND w = Make("w", WS_POPUP, 0, 0, 10, 10);
  EXPECT_TRUE(SetWindowText(w, "Smith family"));
  EXPECT_EQ(GetWindowTextLength(w), 12);
  char small[6];
  // Six bytes hold five characters and the terminator, so the text is cut and the result is the
  // number copied.
  EXPECT_EQ(GetWindowText(w, small, sizeof small), 5);
  EXPECT_STREQ(small, "Smith");
  // The log still holds creation, so a count of one shows that the first title did not come by
  // WM_SETTEXT.
  EXPECT_EQ(message_log().Count(w, WM_SETTEXT), 1);
  // Asking for the length above did not use WM_GETTEXT, or there would be two.
  EXPECT_EQ(message_log().Count(w, WM_GETTEXT), 1);
  SetWindowText(w, nullptr);
  EXPECT_EQ(GetWindowTextLength(w), 0);
  // Filled beforehand, so that the empty string found afterwards proves the call writes a
  // terminator even for an invalid window.
  char buffer[4] = "xyz";
  EXPECT_EQ(GetWindowText(reinterpret_cast<HWND>(0x12345), buffer, 4), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(WindowTreeTest, ChildFromPointAndWindowFromPoint) {
  HWND main = Make("main", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND a = Make("a", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, main, 1);
  HWND hidden = Make("hidden", WS_CHILD, 150, 10, 100, 100, main, 2);
  HWND disabled = Make("disabled", WS_CHILD | WS_VISIBLE | WS_DISABLED, 10, 150, 100, 100, main, 3);
  // Placed at 5,5 inside a, it covers 15 to 35 in main's coordinates, so 20,20 lies in it and
  // 60,60 lies in a alone.
  HWND inner = Make("inner", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, a, 1);
  EXPECT_EQ(ChildWindowFromPoint(main, POINT{20, 20}), a);  // one level only
  EXPECT_EQ(ChildWindowFromPoint(main, POINT{160, 20}), hidden);
  // With the hidden child skipped, the point still lies inside main, so main itself is the answer;
  // null is kept for points outside it.
  EXPECT_EQ(ChildWindowFromPointEx(main, POINT{160, 20}, CWP_SKIPINVISIBLE), main);
  EXPECT_EQ(ChildWindowFromPointEx(main, POINT{20, 160}, CWP_SKIPDISABLED), main);
  EXPECT_EQ(ChildWindowFromPoint(main, POINT{500, 20}), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{20, 20}), inner);
  EXPECT_EQ(WindowFromPoint(POINT{60, 60}), a);
  EXPECT_EQ(WindowFromPoint(POINT{160, 20}), main) << "hidden windows are passed over";
  EXPECT_EQ(WindowFromPoint(POINT{20, 160}), main) << "a disabled child gives way to its parent";
  (void)disabled;
  // A window may declare itself transparent to the mouse.
  set_message_handler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // HTTRANSPARENT hands the point on to what lies beneath, here the parent a.
    if (m == WM_NCHITTEST && w == inner) return HTTRANSPARENT;
    return std::nullopt;
  });
  EXPECT_EQ(WindowFromPoint(POINT{20, 20}), a);
}

TEST_F(WindowTreeTest, DefaultCloseDestroysAndDesktopStays) {
  HWND w = Make("w", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  // The handler is not set here, so WM_CLOSE reaches DefWindowProc, which destroys the window
  // before SendMessage returns.
  SendMessage(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  EXPECT_EQ(desk.right, GetSystemMetrics(SM_CXSCREEN));
}

}  // namespace
