// The mini view hosting a view window: nothing reaches the view before it is attached, scroll
// requests reach it afterwards, and taking the mini view down takes the view with it and clears
// the view's hosted flag.
#include "app/exchange/merge/mini_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/program/tests/support/frame_fixture.h"
#include "app/views/window/view_state.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/instance.h"

namespace {

std::vector<WPARAM> scrolls;
HWND view_window = nullptr;
bool view_destroyed = false;

LRESULT FakeView(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_VSCROLL || message == WM_HSCROLL) scrolls.push_back(wparam);
  if (message == WM_CREATE) view_window = window;
  if (message == WM_DESTROY) view_destroyed = true;
  return DefWindowProc(window, message, wparam, lparam);
}

class MiniViewTest : public FrameFixture {};

TEST_F(MiniViewTest, HostsTheViewFromAttachToDestroy) {
  scrolls.clear();
  view_window = nullptr;
  view_destroyed = false;
  MiniView_Register();
  HWND mini = CreateWindowEx(0, "GVXClassMiniView", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150,
                             frame_, nullptr, Instance(), nullptr);
  ASSERT_NE(mini, nullptr);
  ViewState view{};
  MiniViewAttach record;
  MiniView_Attach(mini, &record, FakeView, &view);
  // The attach message waits in the queue: this request has no view to go to.
  SendMessage(mini, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_TRUE(scrolls.empty());
  EXPECT_EQ(view_window, nullptr);

  Pump();
  ASSERT_NE(view_window, nullptr);
  EXPECT_EQ(record.child, view_window);
  EXPECT_EQ(GetParent(view_window), mini);
  EXPECT_EQ(view.hosted, 1u);
  RECT rect{};
  GetClientRect(view_window, &rect);
  EXPECT_EQ(rect.right - rect.left, 200);
  EXPECT_EQ(rect.bottom - rect.top, 150);

  SendMessage(mini, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 12345);
  SendMessage(mini, WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(LOWORD(scrolls[0]), SB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(scrolls[0]), 7);
  EXPECT_EQ(LOWORD(scrolls[1]), SB_PAGEDOWN);

  DestroyWindow(mini);
  EXPECT_TRUE(view_destroyed);
  EXPECT_EQ(view.hosted, 0u);
  EXPECT_EQ(record.child, nullptr);
}

}  // namespace
