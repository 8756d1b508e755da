// Copy in the book text editor's window, read by another X client: a virtual X server (Xvfb)
// runs, the X11 display takes the headless one's place, the editing window copies a selection
// with a bold word, and xclip, a second client, reads it as text and as rich text. Without Xvfb
// and xclip the test is skipped; every wait is bounded.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/richtext/booktext/book_edit.h"
#include "platform/richtext/text_editor.h"
#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/tests/support/virtual_x_server.h"

namespace {

using namespace std::chrono_literals;

// What xclip prints for the clipboard's target, read while this program serves the clipboard
// (the display's requests come through the message queue).
std::string other_reads(const std::string& xclip, const char* target) {
  const std::string out = std::string(GVX_BINARY_DIR) + "/booktext_x11_copy_output";
  const pid_t pid = virtual_x::spawn(
      {"/bin/sh", "-c", "\"$0\" -o -selection clipboard -t \"$1\" > \"$2\"", xclip, target, out});
  if (pid <= 0) return "(xclip did not start)";
  const auto until = virtual_x::Clock::now() + 10s;
  int status = -1;
  while (virtual_x::Clock::now() < until) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(10ms);
  }
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return "(xclip did not end)";
  }
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BookEditX11, CopyInTheEditingWindowReachesAnotherProgramAsTextAndRichText) {
  const std::string xclip = virtual_x::on_path("xclip");
  if (xclip.empty() || virtual_x::on_path("Xvfb").empty()) {
    GTEST_SKIP() << "Xvfb or xclip is not installed";
  }
  virtual_x::Server server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start";
  setenv("DISPLAY", server.name.c_str(), 1);
  auto x11 = make_x11_display(server.name.c_str());
  ASSERT_TRUE(x11);
  display_set(std::move(x11));
  clipboard_reset();
  std::vector<unsigned char> globals(BookEdit_PaigeGlobalSize());
  BookEdit_StartupPaige(globals.data());
  BookEditor* editor = BookEdit_New(globals.data(), nullptr, nullptr, 96, 96);
  const RECT placement{10, 10, 500, 400};
  HWND window = reinterpret_cast<HWND>(
      BookEdit_DoModalWindow(editor, nullptr, "Chapter One", &placement, nullptr, nullptr, 0));
  ASSERT_NE(window, nullptr);
  TextEditor& core = *BookEdit_Core(editor);
  core.TypeUtf8("Gail Moss kept the parish book.");
  core.SetSelection(0, 4);
  SendMessage(window, WM_COMMAND, kBookEditBold, 0);
  core.SelectAll();
  SendMessage(window, WM_COMMAND, kBookEditCopy, 0);

  EXPECT_EQ(other_reads(xclip, "UTF8_STRING"), "Gail Moss kept the parish book.");
  const std::string targets = other_reads(xclip, "TARGETS");
  EXPECT_NE(targets.find("text/rtf"), std::string::npos) << targets;
  const std::string rtf = other_reads(xclip, "text/rtf");
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("\\b Gail"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("Moss kept the parish book."), std::string::npos) << rtf;

  SendMessage(window, WM_CLOSE, 0, 0);
  BookEdit_Delete(editor);
  BookEdit_ShutdownPaige(globals.data());
  clipboard_reset();
  display_set(make_headless_display());
}

}  // namespace
