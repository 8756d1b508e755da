// The message queue: send against post, what GetMessage and PeekMessage give in which order,
// filters, translation, modal loops, timers on the manual clock, and exceptions passing through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/win/async_select.h"
#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "support/window_fixture.h"

namespace {

using ::testing::ElementsAre;

// Checks in which order, and under which conditions, a thread's messages reach its windows. A
// typical test fills the queue from posts, scripted input, invalid regions, timers or watched
// descriptors, takes messages out through PeekMessage, GetMessage or a modal loop, and compares
// them with the expected order. The message log records what windows were given, and the message
// handler sees a message first, returning nullopt to let it go on. Time moves by
// tick_count_advance or a waiting GetMessage. Creation and first paints leave traces, so tests
// clear the log or drain the queue before they measure.
class WindowQueueTest : public WindowTest {};

// Private numbers above WM_USER, so no system message is mistaken for them. They are neighbours,
// which lets a range that starts at kSecond leave out kFirst.
constexpr UINT kFirst = WM_USER + 1;
constexpr UINT kSecond = WM_USER + 2;

// Drains what matches the filter and returns the message numbers in the order taken. Nothing is
// dispatched, so window procedures do not see the posted messages taken here. With first and last
// both 0 there is no range filter. The limit of 50 ends the loop if messages keep coming.
std::vector<UINT> take_all(HWND filter = nullptr, UINT first = 0, UINT last = 0) {
  std::vector<UINT> taken;
  MSG msg;
  while (taken.size() < 50 && PeekMessage(&msg, filter, first, last, PM_REMOVE)) {
    taken.push_back(msg.message);
    // WM_PAINT is made from the invalid region, not stored, so without this it would come back on
    // each turn and fill the list up to the limit.
    if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);
  }
  return taken;
}

TEST_F(WindowQueueTest, SendRunsAtOncePostWaitsForTheLoop) {
  HWND w = Make("w", WS_POPUP, 0, 0, 10, 10);
  // Creation has logged messages of its own; without clearing, entries()[0] below would be one of
  // those.
  message_log().Clear();
  EXPECT_TRUE(PostMessage(w, kFirst, 1, 2));
  EXPECT_EQ(SendMessage(w, kSecond, 3, 4), 0);
  // A single entry proves that kFirst, though posted earlier, has not reached the window yet. The
  // log's name does not tell the two private messages apart, so the number is compared as well.
  EXPECT_THAT(message_log().Of(w), ElementsAre("WM_OTHER"));
  EXPECT_EQ(message_log().entries()[0].message, kSecond);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.hwnd, w);
  EXPECT_EQ(msg.message, kFirst);
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_EQ(msg.lParam, 2);
  DispatchMessage(&msg);
  EXPECT_EQ(message_log().entries().back().message, kFirst);

  // Posting to a window that is gone fails; a message posted before the window went is dropped.
  PostMessage(w, kFirst, 0, 0);
  // The kFirst posted just above is still waiting here; the last peek finds nothing because it
  // went with the window.
  DestroyWindow(w);
  EXPECT_FALSE(PostMessage(w, kFirst, 0, 0));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowQueueTest, PeekWithoutRemovalAndFilters) {
  HWND main = Make("main", WS_POPUP, 0, 0, 10, 10);
  HWND child = Make("child", WS_CHILD, 0, 0, 5, 5, main, 1);
  HWND other = Make("other", WS_POPUP, 0, 0, 10, 10);
  PostMessage(other, kFirst, 0, 0);
  PostMessage(child, kSecond, 0, 0);
  // A null window makes this a message of the thread itself. The filter on main passes it by, so
  // it is still there for the filter of -1.
  PostMessage(nullptr, kFirst + 10, 0, 0);
  MSG msg;
  // Looking does not take.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.hwnd, other);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.hwnd, other);
  // A window filter takes the window's and its children's messages.
  ASSERT_TRUE(PeekMessage(&msg, main, 0, 0, PM_REMOVE));
  // The message for other was posted earlier, but the filter steps over it and takes the child's
  // out of turn.
  EXPECT_EQ(msg.hwnd, child);
  EXPECT_FALSE(PeekMessage(&msg, main, 0, 0, PM_REMOVE));
  // A range filter.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, kSecond, kSecond + 5, PM_REMOVE));
  // Thread messages only.
  ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.message, kFirst + 10);
  // Only the message for other is left: neither the looks without removal nor the filters that
  // missed have taken it.
  EXPECT_THAT(take_all(), ElementsAre(kFirst));
  // GetMessage has three kinds of result. An invalid window gives -1, which a loop testing for
  // non-zero alone would take for a message.
  EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(0x7777), 0, 0), -1);
}

TEST_F(WindowQueueTest, PostedThenInputThenQuitThenPaintThenTimers) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  take_all();  // the first paint
  // The five sources are set up in exactly the reverse of the expected order, so the result can
  // only come from their ranking, not from their time of arrival.
  SetTimer(w, 1, 100, nullptr);
  tick_count_advance(100);
  InvalidateRect(w, nullptr, TRUE);
  PostQuitMessage(3);
  input_key('A', true);
  PostMessage(w, kFirst, 0, 0);
  MSG msg;
  std::vector<UINT> order;
  while (order.size() < 10 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    // PeekMessage returns TRUE for WM_QUIT, unlike GetMessage, so this loop runs on past it and
    // still sees the paint and the timer.
    if (msg.message == WM_QUIT) {
      EXPECT_EQ(msg.wParam, 3u);
    }
    // Paint ranks above timers: left invalid, the window would yield WM_PAINT until the limit of
    // 10 and WM_TIMER would not be reached.
    if (msg.message == WM_PAINT) ValidateRect(w, nullptr);
  }
  EXPECT_THAT(order, ElementsAre(kFirst, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER));
}

TEST_F(WindowQueueTest, PaintComesUntilValidatedAndParentsFirst) {
  HWND main = Make("main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, main, 1);
  take_all();
  // The child is invalidated first, so main coming out first shows that the tree decides and not
  // the order of the calls.
  InvalidateRect(child, nullptr, FALSE);
  InvalidateRect(main, nullptr, FALSE);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, main);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, main) << "taking WM_PAINT does not validate";
  DispatchMessage(&msg);  // DefWindowProc paints, which validates
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  // Painting main validated main alone; the child's own region was still waiting.
  EXPECT_EQ(msg.hwnd, child);
  DispatchMessage(&msg);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowQueueTest, TranslateMakesCharactersFromKeys) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  take_all();
  // Keys go to the window with the focus, so without it the table below would test nothing.
  ASSERT_EQ(GetFocus(), w);
  // The held keys go down before the key and up after it. Where character is 0, message is not
  // looked at.
  const struct {
    std::vector<UINT> held;
    UINT key;
    int character;  // 0: none
    UINT message;
  } cases[] = {
      {{}, 'A', 'a', WM_CHAR},           {{VK_SHIFT}, 'A', 'A', WM_CHAR},
      {{VK_SHIFT}, '2', '@', WM_CHAR},   {{VK_CONTROL}, 'C', 3, WM_CHAR},
      {{}, VK_RETURN, 13, WM_CHAR},      {{}, VK_F1, 0, 0},
      {{VK_MENU}, 'F', 'f', WM_SYSCHAR},
  };
  // Control with 'C' gives 3 because 'C' is 67 and control characters lie 64 below their letters.
  // With VK_MENU held the character comes as WM_SYSCHAR instead of WM_CHAR.
  for (const auto& c : cases) {
    for (UINT k : c.held) input_key(k, true);
    input_key(c.key, true);
    input_key(c.key, false);
    // All keys are up again before the first message is taken, so the shifted cases pass only if
    // translation goes by the key state belonging to the message, not by the state at the end of
    // the input.
    for (UINT k : c.held) input_key(k, false);
    std::vector<std::pair<UINT, WPARAM>> chars;
    MSG msg;
    // TranslateMessage puts the character message into the queue, and a later turn of this same
    // loop takes it.
    for (int n = 0; n < 20 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      TranslateMessage(&msg);
      if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
        chars.emplace_back(msg.message, msg.wParam);
      }
    }
    if (c.character == 0) {
      EXPECT_TRUE(chars.empty()) << c.key;
    } else {
      ASSERT_EQ(chars.size(), 1u) << c.key;
      EXPECT_EQ(chars[0].first, c.message) << c.key;
      EXPECT_EQ(chars[0].second, static_cast<WPARAM>(c.character)) << c.key;
    }
  }
  // A typed text, with a character outside the US layout given by the display.
  input_type_text("Hé!");
  std::string typed;
  MSG msg;
  for (int n = 0; n < 50 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    TranslateMessage(&msg);
    // One byte is kept for each WM_CHAR, so a character that takes several bytes in the literal
    // has to arrive as that many messages.
    if (msg.message == WM_CHAR) typed.push_back(static_cast<char>(msg.wParam));
  }
  EXPECT_EQ(typed, "Hé!");
}

TEST_F(WindowQueueTest, ExceptionsPassThroughSendDispatchAndModalLoops) {
  HWND w = Make("w", WS_POPUP, 0, 0, 10, 10);
  set_message_handler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == kFirst) throw std::runtime_error("in the window procedure");
    return std::nullopt;
  });
  EXPECT_THROW(SendMessage(w, kFirst, 0, 0), std::runtime_error);
  PostMessage(w, kFirst, 0, 0);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_THROW(DispatchMessage(&msg), std::runtime_error);
  // GetMessage had already removed the earlier message before its dispatch threw, so the modal
  // loop needs a new one.
  PostMessage(w, kFirst, 0, 0);
  ModalLoopOptions loop;
  // The loop can never finish by itself; the exception is its only way out.
  loop.done = [] { return false; };
  EXPECT_THROW(run_modal_loop(loop), std::runtime_error);
  // The depth has to be taken back while the exception unwinds, or later loops would count from
  // one too high.
  EXPECT_EQ(modal_loop_depth(), 0);
  // An exception while input is turned into a message (here from the hit test) takes that input
  // away with it.
  ShowWindow(w, SW_SHOWNA);
  set_message_handler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST) throw std::runtime_error("in the hit test");
    return std::nullopt;
  });
  // This only queues the move. The hit test runs when the queue turns input into a message, so the
  // exception leaves GetMessage and not this call.
  input_mouse_move(POINT{2, 2});
  EXPECT_THROW(GetMessage(&msg, nullptr, 0, 0), std::runtime_error);
  set_message_handler(nullptr);
  take_all();
  // The queue goes on as before.
  PostMessage(w, kSecond, 0, 0);
  EXPECT_EQ(SendMessage(w, kSecond + 1, 0, 0), 0);
  EXPECT_THAT(take_all(), ElementsAre(kSecond));
}

TEST_F(WindowQueueTest, ModalLoopsNestAndPassQuitOutward) {
  HWND owner = Make("owner", WS_POPUP, 0, 0, 10, 10);
  int depth_seen = 0;
  bool inner_done = false;
  bool outer_done = false;
  // The outer loop dispatches kFirst, and the inner loop runs inside that dispatch. The inner loop
  // dispatches kSecond at depth 2, which sets inner_done; only when it has returned is outer_done
  // set.
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == kFirst) {
      // The outer loop's message opens an inner loop, as a dialog opened from a dialog does.
      ModalLoopOptions inner;
      inner.done = [&] { return inner_done; };
      // Posted before the inner loop starts, since that loop blocks this handler and would
      // otherwise have no message to end it.
      PostMessage(owner, kSecond, 0, 0);
      run_modal_loop(inner);
      outer_done = true;
      return 0;
    }
    if (m == kSecond) {
      depth_seen = modal_loop_depth();
      inner_done = true;
      return 0;
    }
    return std::nullopt;
  });
  PostMessage(owner, kFirst, 0, 0);
  ModalLoopOptions outer;
  outer.done = [&] { return outer_done; };
  EXPECT_TRUE(run_modal_loop(outer));
  EXPECT_EQ(depth_seen, 2);
  EXPECT_EQ(modal_loop_depth(), 0);

  // WM_QUIT ends every loop and stays for the outermost one.
  PostQuitMessage(7);
  ModalLoopOptions forever;
  forever.done = [] { return false; };
  // False tells an end by WM_QUIT from an end by done, which gave true above.
  EXPECT_FALSE(run_modal_loop(forever));
  MSG msg;
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(WindowQueueTest, ModalLoopTellsItsOwnerWhenIdle) {
  HWND owner = Make("owner", WS_POPUP, 0, 0, 10, 10);
  int idles = 0;
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_ENTERIDLE) {
      EXPECT_EQ(w, 5u);
      // The first idle raises the count to 1 and posts kFirst, which wakes the loop without ending
      // it. The second raises it to 2 and posts kSecond, on which pre_dispatch sets done.
      if (++idles == 2) PostMessage(owner, kSecond, 0, 0);
      if (idles == 1) PostMessage(owner, kFirst, 0, 0);
    }
    return std::nullopt;
  });
  bool done = false;
  ModalLoopOptions loop;
  loop.idle_owner = owner;
  loop.idle_reason = 5;
  loop.pre_dispatch = [&](MSG& m) {
    if (m.message == kSecond) done = true;
    return false;
  };
  loop.done = [&] { return done; };
  EXPECT_TRUE(run_modal_loop(loop));
  EXPECT_EQ(idles, 2);
}

// A timer procedure is a plain function pointer and cannot capture, so its count lives outside the
// test.
int timer_calls = 0;
void count_timer(HWND, UINT, std::uintptr_t, DWORD) { ++timer_calls; }

TEST_F(WindowQueueTest, TimersOnTheManualClock) {
  HWND w = Make("w", WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
  MSG msg;
  tick_count_advance(99);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  tick_count_advance(1);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "the next interval began";
  // Missed intervals are not made up.
  tick_count_advance(1000);
  // Ten intervals of 100 have passed, but only one message comes. Taking it starts a fresh
  // interval, which is why the wait below lasts exactly 100.
  EXPECT_THAT(take_all(), ElementsAre(WM_TIMER));
  // GetMessage waiting for a timer moves the manual clock on to it.
  const DWORD before = GetTickCount();
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(GetTickCount() - before, 100u);
  // Setting it again restarts it; killing it ends it; a window's timers go with it.
  SetTimer(w, 7, 500, nullptr);
  // The old interval of 100 would be due now; silence shows that 500 has replaced it.
  tick_count_advance(100);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(KillTimer(w, 7));
  EXPECT_FALSE(KillTimer(w, 7));
  SetTimer(w, 8, 10, nullptr);
  DestroyWindow(w);
  tick_count_advance(100);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

  // A thread timer with a procedure: DispatchMessage calls it.
  const std::uintptr_t id = SetTimer(nullptr, 0, 50, count_timer);
  // Without a window the id passed in is not used; the returned one is needed to kill the timer.
  EXPECT_NE(id, 0u);
  tick_count_advance(50);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  DispatchMessage(&msg);
  EXPECT_EQ(timer_calls, 1);
  // A forged WM_TIMER naming a procedure that no timer has is not called.
  MSG forged{nullptr, WM_TIMER, 12345, reinterpret_cast<LPARAM>(count_timer), 0, {0, 0}};
  DispatchMessage(&forged);
  EXPECT_EQ(timer_calls, 1);
  // No window's end will remove a thread timer, so it is killed by hand.
  KillTimer(nullptr, id);
}

TEST_F(WindowQueueTest, RegisteredNamesShareOneTable) {
  const UINT help = RegisterWindowMessage("HelpHookMessage");
  // Registered messages begin at 0xC000, clear of the WM_USER and WM_APP ranges.
  EXPECT_GE(help, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("helphookmessage"), help);
  EXPECT_NE(RegisterWindowMessage("Other"), help);
  EXPECT_EQ(RegisterClipboardFormat("HelpHookMessage"), help);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(WindowQueueTest, MessageTimeAndPosition) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  take_all();
  tick_count_advance(5);
  input_mouse_move(POINT{3, 4});
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, w);
  EXPECT_EQ(GetMessageTime(), GetTickCount());
  // x is in the low word and y in the high one: 3 + 4 * 65536 = 262147.
  EXPECT_EQ(GetMessagePos(), MAKELONG(3, 4));
}

TEST_F(WindowQueueTest, WatchedDescriptorPostsOneMessageUntilItIsTaken) {
  HWND w = Make("w", WS_POPUP, 0, 0, 10, 10);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(WSAAsyncSelect(-1, w, kFirst, FD_READ), SOCKET_ERROR);
  ASSERT_EQ(WSAAsyncSelect(ends[0], w, kFirst, FD_READ), 0);
  EXPECT_TRUE(take_all().empty());  // nothing to read yet

  ASSERT_EQ(write(ends[1], "x", 1), 1);
  MSG msg;
  // Peeking without removal leaves the one message in place and posts no second one.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, kFirst);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(ends[0]));
  EXPECT_EQ(msg.lParam, FD_READ);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  // The byte is still unread, but a range holding only kSecond must not bring out kFirst.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, kSecond, kSecond, PM_REMOVE));
  // Still unread once the message was taken: the descriptor asks again.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kFirst);
  char byte;
  // Reading comes before the next look at the queue; a look with the byte unread would bring
  // kFirst again.
  ASSERT_EQ(read(ends[0], &byte, 1), 1);
  EXPECT_TRUE(take_all().empty());

  // Events 0 stops watching; so does the window's end.
  ASSERT_EQ(write(ends[1], "y", 1), 1);
  // The byte stays unread, so the silence that follows comes from the end of watching and not from
  // an empty pipe.
  WSAAsyncSelect(ends[0], w, kFirst, 0);
  EXPECT_TRUE(take_all().empty());
  WSAAsyncSelect(ends[0], w, kFirst, FD_READ);
  DestroyWindow(w);
  EXPECT_TRUE(take_all().empty());
  close(ends[0]);
  close(ends[1]);
}

TEST_F(WindowQueueTest, GetMessageWakesForAWatchedDescriptor) {
  HWND w = Make("w", WS_POPUP, 0, 0, 10, 10);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // FD_ACCEPT also answers to a descriptor that becomes readable, so a pipe is enough here and no
  // listening socket is needed.
  WSAAsyncSelect(ends[0], w, kSecond, FD_ACCEPT);
  // The scripted user writes once the loop would otherwise wait for ever.
  int idles = 0;
  headless_set_idle_handler([&] {
    // Only the first idle writes; a second one would show in the count that the written byte had
    // not woken GetMessage.
    if (idles++ == 0) {
      ASSERT_EQ(write(ends[1], "z", 1), 1);
    }
  });
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  // The handler refers to locals of this test, so it must be gone before they are.
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(msg.message, kSecond);
  EXPECT_EQ(idles, 1);
  WSAAsyncSelect(ends[0], w, kSecond, 0);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
