// gvx on a real X display: makes a family file, starts a virtual X server (Xvfb), runs gvx on
// it with the file on its command line, finds the main window by its caption (the file's name),
// takes a screenshot (xwd) and checks the window's pixels (caption, menu bar, tool bar with its
// button pictures, the frame's Family Page background and the status bar with its panes), then
// asks the window to close as a window manager would and expects a clean exit. Every wait is
// bounded; without Xvfb and xwd the test is skipped.

// The test framework comes before Xlib, whose macros (None, Bool, Status) would break it.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program/winmain.h"
#include "app/records/data_start.h"
#include "app/records/family_links.h"
#include "app/store/family_file.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

// A child process started without a shell; it is killed if the test leaves while it runs.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // True when the process ended within the time; its wait status goes to *status.
  bool WaitExit(std::chrono::milliseconds limit, int* status) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      const pid_t r = waitpid(pid_, status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void Stop() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      int status = 0;
      if (!WaitExit(std::chrono::milliseconds(3000), &status)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        exited_ = true;
      }
    }
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

std::vector<std::string> environment_without(const std::vector<std::string>& names) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const auto& n : names) dropped = dropped || entry.rfind(n + "=", 0) == 0;
    if (!dropped) env.push_back(entry);
  }
  return env;
}

::Window find_named(::Display* dpy, ::Window window, const char* name) {
  char* title = nullptr;
  if (XFetchName(dpy, window, &title) && title) {
    const bool match = std::strcmp(title, name) == 0;
    XFree(title);
    if (match) return window;
  }
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (XQueryTree(dpy, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && found == 0; ++i)
      found = find_named(dpy, children[i], name);
    if (children) XFree(children);
  }
  return found;
}

// A screenshot in the X window dump format: a big-endian header, then the pixels.
struct Screenshot {
  int width = 0;
  int height = 0;
  int bytes_per_line = 0;
  int bits_per_pixel = 0;
  bool lsb_first = true;
  std::vector<unsigned char> pixels;

  bool Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (data.size() < 100) return false;
    auto be32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(data[at] << 24 | data[at + 1] << 16 | data[at + 2] << 8 |
                                        data[at + 3]);
    };
    const std::uint32_t header_size = be32(0);
    width = static_cast<int>(be32(16));
    height = static_cast<int>(be32(20));
    lsb_first = be32(28) == 0;
    bits_per_pixel = static_cast<int>(be32(44));
    bytes_per_line = static_cast<int>(be32(48));
    const std::uint32_t colours = be32(76);
    const std::size_t start = header_size + std::size_t{colours} * 12;
    if (bits_per_pixel != 32 || width <= 0 || height <= 0 ||
        start + std::size_t(bytes_per_line) * height > data.size()) {
      return false;
    }
    pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(start), data.end());
    return true;
  }

  // 0x00RRGGBB; a point off the screen answers a value no pixel has.
  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000u;
    const unsigned char* p = pixels.data() + std::size_t(y) * bytes_per_line + std::size_t(x) * 4;
    return lsb_first ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
  }
};

std::uint32_t rgb_of(COLORREF c) {
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

std::uint32_t sys_rgb(int index) { return rgb_of(GetSysColor(index)); }

// The main window's parts on the screenshot, top to bottom; empty when they all look right, else
// what does not. The window (left, top, width, height) shows a family file without individuals
// on the Family Page, which is transparent: the client area between the bars is the Family Page
// colour around the page's fields, under the line the page draws across its top.
std::string what_looks_wrong(const Screenshot& screen, int left, int top, int width, int height) {
  const std::uint32_t fampage = rgb_of(RGB(250, 246, 199));
  const std::uint32_t face = sys_rgb(COLOR_BTNFACE);
  const int right_side = left + width * 7 / 8;  // right of the tool bar's last button
  if (screen.At(left + width / 2, top + 8) != sys_rgb(COLOR_ACTIVECAPTION)) return "the caption";
  const int menu_y = top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                     GetSystemMetrics(SM_CYMENU) / 2;
  if (screen.At(left + width * 3 / 4, menu_y) != sys_rgb(COLOR_MENU)) return "the menu bar";
  // The item texts, smoothed: dark pixels in the rows around the bar's middle.
  int menu_ink = 0;
  for (int row = menu_y - 3; row <= menu_y + 3; ++row) {
    for (int x = left; x < left + 150; ++x) {
      const std::uint32_t c = screen.At(x, row);
      menu_ink += ((c >> 16) & 0xFF) < 96 && ((c >> 8) & 0xFF) < 96 && (c & 0xFF) < 96;
    }
  }
  if (menu_ink == 0) return "the menu bar's item texts";

  // The view area: the Family Page colour between the tool bar and the status bar.
  int view_top = -1;
  int view_bottom = -1;
  for (int y = menu_y; y < top + height && y < screen.height; ++y) {
    if (screen.At(right_side, y) != fampage) continue;
    if (view_top < 0) view_top = y;
    view_bottom = y;
  }
  if (view_top < 0 || screen.At(left + width / 2, (view_top + view_bottom) / 2) != fampage) {
    return "the Family Page background";
  }

  // The tool bar: its face ending in a dark grey line over a white one (above the page's own
  // line), and button pictures at its left: many colours along the middle of its buttons.
  const int bar_bottom = view_top - 2;
  if (screen.At(right_side, bar_bottom) != 0xFFFFFF ||
      screen.At(right_side, bar_bottom - 1) != 0x808080 ||
      screen.At(right_side, bar_bottom - 5) != face) {
    return "the tool bar's face and bottom line";
  }
  // A file without individuals leaves most buttons disabled, so their pictures are drawn in
  // greys: look for drawing off the face rather than for many colours.
  const int buttons_y = bar_bottom + 1 - 18;
  std::vector<std::uint32_t> colours;
  int drawn = 0;
  for (int x = left; x < left + 200; ++x) {
    const std::uint32_t c = screen.At(x, buttons_y);
    drawn += c != face;
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  if (colours.size() < 3 || drawn < 40) return "the tool bar's button pictures";

  // The status bar: its top edge, a window-frame line over a highlight line, then the face with
  // the sunken frames of its panes.
  if (screen.At(right_side, view_bottom + 1) != sys_rgb(COLOR_WINDOWFRAME) ||
      screen.At(right_side, view_bottom + 2) != sys_rgb(COLOR_BTNHIGHLIGHT)) {
    return "the status bar's top edge";
  }
  const int frames_y = view_bottom + 4;  // the top edges of the panes' frames
  int panes = 0;
  bool in_pane = false;
  for (int x = left; x < left + width && x < screen.width; ++x) {
    const bool edge = screen.At(x, frames_y) == sys_rgb(COLOR_BTNSHADOW);
    if (edge && !in_pane) ++panes;
    in_pane = edge;
  }
  // The Family Page's three panes and the three key panes.
  if (panes != 6) return "the status bar's panes (" + std::to_string(panes) + " found)";
  if (screen.At(left + width / 2, frames_y + 4) != face) return "the status bar's face";
  return std::string();
}

TEST(GvxOnX11, ShowsItsMainWindowAndClosesCleanly) {
  const std::string xvfb = find_program("Xvfb");
  const std::string xwd = find_program("xwd");
  if (xvfb.empty() || xwd.empty()) {
    GTEST_SKIP() << "Xvfb or xwd is not installed (Debian packages xvfb and x11-apps); the X11 "
                    "smoke test does not run";
  }
  const std::string gvx = std::string(GVX_BINARY_DIR) + "/app/program/gvx";
  ASSERT_EQ(access(gvx.c_str(), X_OK), 0) << gvx;

  // Xvfb chooses a free display number and writes it to the pipe once it accepts clients.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  Child server({xvfb, "-displayfd", std::to_string(ready[1]), "-screen", "0", "1024x768x24",
                "-nolisten", "tcp"},
               environment_without({}));
  close(ready[1]);
  ASSERT_TRUE(server.started());
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd fd{ready[0], POLLIN, 0};
    if (::poll(&fd, 1, 100) > 0) {
      char buffer[16];
      const ssize_t n = read(ready[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(ready[0]);
  ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
  const std::string display = ":" + number.substr(0, number.find('\n'));

  // The family file the program opens from its command line.
  const std::string family = std::string(GVX_BINARY_DIR) + "/x11 smoke family.gvx";
  std::remove(family.c_str());
  Error_Initialize();
  Ini_Initialize(nullptr);
  // The splash has tests of its own: this start goes straight to the main window.
  Ini_PutString("Options", "Splash", "False");
  // Nor do the cue cards the views name as they open (every card turned off).
  Ini_PutString("Preferences", "CueCards", "4294967295");
  String_Initialize();
  Data_Start();
  // With somebody in it: a file without individuals opens on the start-tree wizard.
  FamilyFile* file = DB_CreateDefault(family.c_str());
  ASSERT_NE(file, nullptr);
  Fam_NewIndividual(file, kSexFemale);
  DB_Close(file);

  std::vector<std::string> env = environment_without({"DISPLAY", "GENVORA_DISPLAY"});
  env.push_back("DISPLAY=" + display);
  Child program({gvx, family}, env);
  ASSERT_TRUE(program.started());

  ::Display* dpy = XOpenDisplay(display.c_str());
  ASSERT_NE(dpy, nullptr);
  ::Window window = 0;
  XWindowAttributes attributes{};
  const auto shown_by = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < shown_by) {
    window = find_named(dpy, DefaultRootWindow(dpy), "x11 smoke family.gvx - Genvora");
    if (window && XGetWindowAttributes(dpy, window, &attributes) &&
        attributes.map_state == IsViewable) {
      break;
    }
    window = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(window, 0u) << "no window with the family file in its caption appeared";
  int x = 0;
  int y = 0;
  ::Window child;
  XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);

  // The screenshot, once the window has painted all its parts.
  const std::string shot = std::string(GVX_BINARY_DIR) + "/x11_smoke_test.xwd";
  Screenshot screen;
  std::string wrong = "no screenshot";
  const auto painted_by = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < painted_by && !wrong.empty()) {
    Child dump({xwd, "-root", "-silent", "-out", shot}, env);
    int status = 0;
    ASSERT_TRUE(dump.WaitExit(std::chrono::seconds(10), &status));
    if (screen.Load(shot)) {
      wrong = what_looks_wrong(screen, x, y, attributes.width, attributes.height);
    }
    if (!wrong.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(wrong, "") << "not on the screen as it should be";

  // Close it as a window manager would, and the program ends by itself with status 0.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, window, False, NoEventMask, &close);
  XFlush(dpy);
  int status = -1;
  EXPECT_TRUE(program.WaitExit(std::chrono::seconds(20), &status)) << "gvx did not end";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  XCloseDisplay(dpy);
  server.Stop();
}

}  // namespace
