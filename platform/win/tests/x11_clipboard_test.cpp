// Pasting what another X client put on the clipboard: a virtual X server (Xvfb) runs, the X11
// display takes the headless one's place, and xclip, a second client, copies text and other data
// while an edit control pastes. Each paste must see what the other program holds at that moment,
// and what is not text must paste nothing. Without Xvfb and xclip the test is skipped; every wait
// is bounded.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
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
      {"Whit\xFF\xFE"
       "by",
       "UTF8_STRING"},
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

// Runs another client with its standard output in a file while this program serves the
// clipboard (the display's requests come through the message queue); true when it ended well.
bool RunServing(const std::vector<std::string>& argv, const std::string& out_path) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  const auto until = Clock::now() + 10s;
  int status = 0;
  while (Clock::now() < until) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(X11ClipboardTest, PicturesGoToOtherProgramsAndComeFromThem) {
  // A 24-bit packed DIB of 6 x 4 pixels, bottom-up: each pixel's colour from its place.
  constexpr int kW = 6, kH = 4, kStride = (kW * 3 + 3) & ~3;
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, 40 + kStride * kH);
  auto* p = static_cast<unsigned char*>(GlobalLock(dib));
  std::memset(p, 0, 40 + kStride * kH);
  p[0] = 40;
  p[4] = kW;
  p[8] = kH;
  p[12] = 1;
  p[14] = 24;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      unsigned char* px = p + 40 + (kH - 1 - y) * kStride + 3 * x;
      px[0] = static_cast<unsigned char>(40 * x);  // blue
      px[1] = static_cast<unsigned char>(60 * y);  // green
      px[2] = static_cast<unsigned char>(200);     // red
    }
  }
  GlobalUnlock(dib);
  ASSERT_TRUE(OpenClipboard(edit_));
  EmptyClipboard();
  SetClipboardData(CF_DIB, dib);
  CloseClipboard();

  const std::string out = std::string(GVX_BINARY_DIR) + "/x11_clipboard_output";
  ASSERT_TRUE(RunServing({xclip_, "-o", "-selection", "clipboard", "-t", "TARGETS"}, out));
  const std::string targets = ReadAll(out);
  EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
  EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
  // Both forms as Pillow reads them: every pixel where it was put.
  const std::string check =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
      "print(im.size, all(im.getpixel((x, y)) == (200, 60 * y, 40 * x) for x in range(6) "
      "for y in range(4)))";
  for (const char* type : {"image/bmp", "image/png"}) {
    ASSERT_TRUE(RunServing({xclip_, "-o", "-selection", "clipboard", "-t", type}, out)) << type;
    const std::string report = std::string(GVX_BINARY_DIR) + "/x11_clipboard_report";
    ASSERT_TRUE(virtual_x::wait_exit(
        virtual_x::spawn(
            {"/bin/sh", "-c", "/usr/bin/python3 -c \"$0\" \"$1\" > \"$2\"", check, out, report}),
        20s))
        << type;
    EXPECT_EQ(ReadAll(report), "(6, 4) True\n") << type;
  }

  // A large PNG from the other program comes in pieces (an incremental transfer) and whole.
  const std::string png = std::string(GVX_BINARY_DIR) + "/x11_clipboard_large.png";
  ASSERT_TRUE(virtual_x::wait_exit(
      virtual_x::spawn({"/usr/bin/python3", "-c",
                        "import sys, random\nfrom PIL import Image\nr = random.Random(7)\n"
                        "Image.frombytes('RGB', (700, 700), bytes(r.getrandbits(8) for _ in "
                        "range(700 * 700 * 3))).save(sys.argv[1])",
                        png}),
      60s));
  const std::string bytes = ReadAll(png);
  ASSERT_GT(bytes.size(), std::size_t{1} << 20);
  OtherCopies(bytes, "image/png");
  const UINT format = RegisterClipboardFormat("image/png");
  std::string pasted;
  const auto until = Clock::now() + 10s;
  while (pasted.empty() && Clock::now() < until) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (IsClipboardFormatAvailable(format) && OpenClipboard(edit_)) {
      if (auto g = static_cast<HGLOBAL>(GetClipboardData(format))) {
        pasted.assign(static_cast<const char*>(GlobalLock(g)), GlobalSize(g));
        GlobalUnlock(g);
      }
      CloseClipboard();
    }
    if (pasted.empty()) std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(pasted.size(), bytes.size());
  EXPECT_TRUE(pasted == bytes);
}

// A desktop clipboard manager on its own connection: asked to save the targets, it converts
// each one from the clipboard's owner and keeps the bytes.
void RunManager(const std::string& display, std::atomic<bool>* ready, std::atomic<bool>* stop,
                std::string* png) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr) return;
  const Window me = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  auto atom = [&](const char* name) { return XInternAtom(dpy, name, False); };
  XSetSelectionOwner(dpy, atom("CLIPBOARD_MANAGER"), me, CurrentTime);
  XFlush(dpy);
  *ready = true;
  while (!*stop) {
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type != SelectionRequest || event.xselectionrequest.target != atom("SAVE_TARGETS"))
        continue;
      const XSelectionRequestEvent request = event.xselectionrequest;
      // The picture, read from the clipboard's owner (small enough for one piece).
      XConvertSelection(dpy, atom("CLIPBOARD"), atom("image/png"), atom("KEPT"), me, CurrentTime);
      XFlush(dpy);
      for (;;) {
        XEvent answer;
        XNextEvent(dpy, &answer);
        if (answer.type != SelectionNotify) continue;
        if (answer.xselection.property != None) {
          Atom type;
          int format;
          unsigned long count, after;
          unsigned char* data = nullptr;
          XGetWindowProperty(dpy, me, atom("KEPT"), 0, 1 << 20, True, AnyPropertyType, &type,
                             &format, &count, &after, &data);
          if (data != nullptr) {
            png->assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
          }
        }
        break;
      }
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = request.requestor;
      reply.selection = request.selection;
      reply.target = request.target;
      reply.property = png->empty() ? None : request.property;
      reply.time = request.time;
      XSendEvent(dpy, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
      XFlush(dpy);
    }
    std::this_thread::sleep_for(5ms);
  }
  XCloseDisplay(dpy);
}

// A picture copied and never pasted must outlive the program: at exit the delayed picture is
// rendered and handed to the clipboard manager, which then holds it as PNG.
TEST_F(X11ClipboardTest, AtExitThePictureGoesToTheClipboardManager) {
  // No manager yet: nothing is handed over.
  ASSERT_TRUE(OpenClipboard(edit_));
  EmptyClipboard();
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, 40 + 4);
  auto* p = static_cast<unsigned char*>(GlobalLock(dib));
  std::memset(p, 0, 44);
  p[0] = 40;
  p[4] = 1;
  p[8] = 1;
  p[12] = 1;
  p[14] = 24;
  p[40] = 10;  // blue
  p[41] = 20;  // green
  p[42] = 30;  // red
  GlobalUnlock(dib);
  SetClipboardData(CF_DIB, dib);
  CloseClipboard();
  EXPECT_FALSE(clipboard_hand_to_manager());

  std::atomic<bool> ready{false}, stop{false};
  std::string kept;
  std::thread manager(RunManager, server_.name, &ready, &stop, &kept);
  const auto until = Clock::now() + 5s;
  while (!ready && Clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(clipboard_hand_to_manager());
  stop = true;
  manager.join();
  ASSERT_GT(kept.size(), 8u);
  EXPECT_EQ(kept.substr(1, 3), "PNG");
}

}  // namespace
