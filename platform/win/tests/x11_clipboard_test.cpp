// Pasting what another X client put on the clipboard: a virtual X server (Xvfb) runs, the X11
// display takes the headless one's place, and xclip, a second client, copies text and other data
// while an edit control pastes. Each paste must see what the other program holds at that moment,
// and what is not text must paste nothing. Without Xvfb and xclip the test is skipped; every wait
// is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "support/virtual_x_server.h"

namespace {

using namespace std::chrono_literals;
using virtual_x::Clock;

class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xclip_ = virtual_x::on_path("xclip");
    if (xclip_.empty() || virtual_x::on_path("Xvfb").empty()) {
      GTEST_SKIP() << "Xvfb or xclip is not installed";
    }
    ASSERT_TRUE(server_.Start()) << "Xvfb did not start";
    setenv("DISPLAY", server_.name.c_str(), 1);
    auto x11 = make_x11_display(server_.name.c_str());
    ASSERT_TRUE(x11);
    display_set(std::move(x11));
    clipboard_reset();
    edit_ = CreateWindowEx(0, "EDIT", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 20, 20, 300, 24,
                           nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit_, nullptr);
  }
  void TearDown() override {
    if (edit_ != nullptr) DestroyWindow(edit_);
    clipboard_reset();
    if (!server_.name.empty()) display_set(make_headless_display());
  }

  // The other program copies bytes of the given type; it stays to serve them until another
  // client takes the clipboard.
  void OtherCopies(const std::string& bytes, const char* type = "UTF8_STRING") {
    const std::string input = std::string(GVX_BINARY_DIR) + "/x11_clipboard_input";
    std::ofstream(input, std::ios::binary) << bytes;
    ASSERT_TRUE(virtual_x::wait_exit(
        virtual_x::spawn({xclip_, "-selection", "clipboard", "-t", type, "-i"}, input), 10s));
  }
  // The edit's whole text replaced by a paste (Ctrl+V comes to the edit as WM_PASTE).
  std::string Paste() {
    SetWindowText(edit_, "");
    SendMessage(edit_, WM_PASTE, 0, 0);
    char text[256] = {};
    GetWindowText(edit_, text, sizeof text);
    return text;
  }
  // Pastes until the paste gives the wanted text or five seconds pass (the other program
  // takes the clipboard in its own time); the last paste's text.
  std::string PasteUntil(const std::string& wanted) {
    std::string text;
    const auto until = Clock::now() + 5s;
    do {
      // The display's news (another client took the clipboard from us) comes through the queue.
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      text = Paste();
      if (text == wanted) break;
      std::this_thread::sleep_for(50ms);
    } while (Clock::now() < until);
    return text;
  }

  virtual_x::Server server_;
  std::string xclip_;
  HWND edit_ = nullptr;
};

TEST_F(X11ClipboardTest, EachPasteTakesWhatTheOtherProgramHoldsNowAndOnlyText) {
  // Text copied before this program ever touched the clipboard, then text copied over it.
  OtherCopies("Harrogate");
  EXPECT_EQ(PasteUntil("Harrogate"), "Harrogate");
  OtherCopies("Whitby");
  EXPECT_EQ(PasteUntil("Whitby"), "Whitby");
  // UTF-8 comes in the program's code page.
  OtherCopies("Z\xC3\xBCrich");
  EXPECT_EQ(PasteUntil("Z\xFCrich"), "Z\xFCrich");
  // A picture, and bytes that claim to be text but are not UTF-8: nothing to paste, and no
  // text offered either.
  struct Case {
    std::string bytes;
    const char* type;
  } const not_text[] = {
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
      {"Whit\xFF\xFE" "by", "UTF8_STRING"},
  };
  for (const Case& c : not_text) {
    OtherCopies("Scarborough");
    ASSERT_EQ(PasteUntil("Scarborough"), "Scarborough");
    OtherCopies(c.bytes, c.type);
    EXPECT_EQ(PasteUntil(""), "") << c.type;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << c.type;
  }
  // Text of our own goes out to the other program, which then copies over it again.
  ASSERT_TRUE(OpenClipboard(edit_));
  EmptyClipboard();
  HGLOBAL ours = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(ours), "Leeds", 6);
  GlobalUnlock(ours);
  SetClipboardData(CF_TEXT, ours);
  CloseClipboard();
  EXPECT_EQ(PasteUntil("Leeds"), "Leeds");
  OtherCopies("York");
  EXPECT_EQ(PasteUntil("York"), "York");
}

}  // namespace
