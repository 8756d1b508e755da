/*
 * Checks the Clipboard_ wrappers: the text size they report, the error codes they raise and the
 * message boxes shown on the way. Tests place data with Put or hold the clipboard open from a
 * second window, then call a wrapper directly or through Raised, which turns a raised error into a
 * return value. The clipboard and the pending error are shared state, so a test must close what it
 * opened and clear what it set.
 */
#include "wrapper/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"
#include "wrapper/error.h"

namespace {

class ClipboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ErrorClear();
    // Answers Retry as long as retries_ lasts, then cancels, so a wrapper that asks again cannot
    // loop forever.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      boxes_.emplace_back(text);
      if (retries_ > 0) {
        --retries_;
        return IDRETRY;
      }
      return message_box_cancel_answer(type);
    });
    window_ = Make("w", WS_POPUP, 0, 0, 10, 10);
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    ErrorClear();
    WindowTest::TearDown();
  }
  // The size is explicit so that a block can lack a terminator or hold bytes after one. The memory
  // is moveable because SetClipboardData requires that.
  static HGLOBAL Bytes(const void* bytes, std::size_t size) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(g), bytes, size);
    GlobalUnlock(g);
    return g;
  }
  // The clipboard owns the block after SetClipboardData, so callers must not free it. A failed
  // ASSERT leaves only this helper, not the calling test.
  void Put(UINT format, HGLOBAL data) {
    ASSERT_TRUE(OpenClipboard(window_));
    EmptyClipboard();
    SetClipboardData(format, data);
    CloseClipboard();
  }
  // Clears the error after taking its code, so the next check does not start with one pending.
  template <typename Work>
  ErrorCode Raised(Work work) {
    ErrorFrame frame;
    const ErrorCode code = frame.Run(work);
    ErrorClear();
    return code;
  }
  HWND window_ = nullptr;
  std::vector<std::string> boxes_;
  int retries_ = 0;
};

TEST_F(ClipboardTest, TextSizeCountsUpToTheTerminator) {
  Put(CF_TEXT, Bytes("abc", 4));
  EXPECT_EQ(Clipboard_TextSize(window_), 3);
  // The block is a, b, 0, c, d, 0: counting stops at the first zero and gives 2.
  Put(CF_TEXT, Bytes("ab\0cd", 6));
  EXPECT_EQ(Clipboard_TextSize(window_), 2);
  // Text without a terminator stops at the end of its block.
  Put(CF_TEXT, Bytes("abcd", 4));
  EXPECT_EQ(Clipboard_TextSize(window_), 4);
  // The clipboard is closed again after each answer.
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ClipboardTest, NoTextIsAnAnswerNotAnError) {
  EXPECT_EQ(Clipboard_TextSize(window_), -1);  // empty
  const unsigned char dib[4] = {1, 2, 3, 4};
  Put(CF_DIB, Bytes(dib, sizeof dib));  // something, but no text
  EXPECT_EQ(Clipboard_TextSize(window_), -1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

TEST_F(ClipboardTest, AClipboardHeldOpenElsewhereIsReportedThenAnsweredMinusOne) {
  HWND other = Make("other", WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(OpenClipboard(other));
  retries_ = 1;
  // The failure to open is shown to the user but not passed on: the caller gets -1 and no error
  // stays pending.
  EXPECT_EQ(Clipboard_TextSize(window_), -1);
  EXPECT_EQ(boxes_.size(), 2u);  // 119 asked twice: Retry, then Cancel
  EXPECT_EQ(ErrorGet(), 0);
  // Not ours to close.
  EXPECT_EQ(GetOpenClipboardWindow(), other);
  CloseClipboard();
}

TEST_F(ClipboardTest, FailuresRaiseTheirCodes) {
  HWND other = Make("other", WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(OpenClipboard(other));
  // retries_ is 0 here, so the first box is cancelled and the code is raised.
  EXPECT_EQ(Raised([&] { Clipboard_Open(window_); }), kErrClipboardOpen);
  CloseClipboard();

  EXPECT_EQ(Raised([] { Clipboard_Empty(); }), kErrClipboardEmpty);  // not open
  EXPECT_EQ(Raised([] { Clipboard_Close(); }), kErrClipboardClose);
  HGLOBAL text = Bytes("x", 2);
  EXPECT_EQ(Raised([&] { Clipboard_SetData(CF_TEXT, text); }), kErrClipboardSetData);
  // The clipboard refused the block, so it still belongs to the test.
  GlobalFree(text);

  // Closing while a worse error is pending reports nothing new.
  ErrorSet(707);
  // The clipboard is as closed as in the kErrClipboardClose check above, but the pending 707 keeps
  // that error from being raised.
  EXPECT_EQ(Clipboard_Close(), 7);
  ErrorClear();

  // Drops the boxes of the failures above, so the last check covers only the successful sequence.
  boxes_.clear();
  Clipboard_Open(window_);
  Clipboard_Empty();
  HGLOBAL data = Bytes("hello", 6);
  EXPECT_EQ(Clipboard_SetData(CF_TEXT, data), data);
  EXPECT_EQ(Clipboard_Close(), 1);
  EXPECT_EQ(Clipboard_TextSize(window_), 5);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
