// The GEDCOM import's mapping dialog on a real X display: a virtual X server (Xvfb) is started,
// the program's X11 display is put in place of the headless one, the tags of royal92.ged are
// counted and the dialog shows them. The screen is dumped with xwd (the dump stays in the build
// folder as ged_mapping_x11.xwd for a person to look at) and probed: the list's rows in their
// colour roles as the X server shows them. Without Xvfb and xwd the test is skipped; every wait
// is bounded.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/exchange/gedcom/ged_mapping.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/tests/support/ged_dialog_fixture.h"
#include "app/exchange/tests/support/ged_oracles.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "platform/win/display.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/flex_text.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string on_path(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return std::string();
}

pid_t spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

bool wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

// The pixels of an X window dump of 32 bits a pixel, as 0x00RRGGBB.
struct Dump {
  int width = 0, height = 0, stride = 0;
  bool lsb = true;
  std::vector<unsigned char> data;
  std::size_t start = 0;
  bool Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto be = [&](std::size_t at) {
      return std::uint32_t(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
    };
    if (data.size() < 100 || be(44) != 32) return false;
    width = int(be(16));
    height = int(be(20));
    lsb = be(28) == 0;
    stride = int(be(48));
    start = be(0) + std::size_t(be(76)) * 12;
    return start + std::size_t(stride) * height <= data.size();
  }
  COLORREF At(int x, int y) const {
    const unsigned char* p = data.data() + start + std::size_t(y) * stride + std::size_t(x) * 4;
    return lsb ? RGB(p[2], p[1], p[0]) : RGB(p[1], p[2], p[3]);
  }
};

TEST(GedMappingOnX11, ShowsTheTagsOfAFileInTheirRowsAndColours) {
  const std::string xvfb = on_path("Xvfb");
  const std::string xwd = on_path("xwd");
  if (xvfb.empty() || xwd.empty()) GTEST_SKIP() << "Xvfb or xwd is not installed";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t server = spawn({xvfb, "-displayfd", std::to_string(ready[1]), "-screen", "0",
                              "1024x768x24", "-nolisten", "tcp"});
  close(ready[1]);
  ASSERT_GT(server, 0);
  std::string number;
  const auto started_by = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < started_by && number.find('\n') == std::string::npos) {
    pollfd fd{ready[0], POLLIN, 0};
    char buffer[16];
    if (::poll(&fd, 1, 100) <= 0) continue;
    const ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, std::size_t(n));
  }
  close(ready[0]);
  ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
  const std::string display_name = ":" + number.substr(0, number.find('\n'));
  auto x11 = make_x11_display(display_name.c_str());
  ASSERT_TRUE(x11);
  display_set(std::move(x11));

  // The program as after its start-up, on that display.
  SetInstance(GetModuleHandle(nullptr));
  StartDataLayer();
  Brush_Initialize();
  FlexText_Initialize();
  GvxDlg_Initialize();
  MsgBox_Initialize();
  const std::string path = std::string(GVX_BINARY_DIR) + "/ged_mapping_x11.gvx";
  std::remove(path.c_str());
  FamilyFile* file = DB_CreateDefault(path.c_str());
  ASSERT_NE(file, nullptr);
  GedContext context;
  context.file = file;
  GedTag_LoadTexts(&context);
  GedTest_CountTags(&context, ReadBytes(TestdataPath("gedcom/royal92.ged")));

  std::unique_ptr<MapDlgState> state = MapDlg_NewState(kMapGedImport, file, &context, 0, nullptr);
  HWND dialog = GvxDlg_Create("GVXDlgImport", nullptr, MapDlg_DialogProc, nullptr,
                              reinterpret_cast<LPARAM>(state.get()));
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  HWND list = GetDlgItem(dialog, kMapList);
  // The fifth row selected (a plain one: the five record tags come first when met).
  int plain = -1;
  for (std::size_t i = 0; i < state->items.size() && plain < 0; ++i) {
    if (!state->items[i]->locked) plain = int(i);
  }
  ASSERT_GE(plain, 0);
  SendMessage(list, LB_SETCURSEL, plain, 0);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kMapList, LBN_SELCHANGE),
              reinterpret_cast<LPARAM>(list));
  const auto shown_by = Clock::now() + std::chrono::milliseconds(1500);
  MSG msg;
  while (Clock::now() < shown_by) {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  const std::string shot = std::string(GVX_BINARY_DIR) + "/ged_mapping_x11.xwd";
  setenv("DISPLAY", display_name.c_str(), 1);
  ASSERT_TRUE(wait_exit(spawn({xwd, "-root", "-silent", "-out", shot}), std::chrono::seconds(10)));
  Dump screen;
  ASSERT_TRUE(screen.Load(shot));

  // Each row as the server shows it: the locked NAME row has text in the locked role (blue),
  // the selected row the highlight background, the others window text on the window colour.
  auto row_rect = [&](int row) {
    RECT rect{};
    SendMessage(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  auto count = [&](int row, auto test) {
    const RECT r = row_rect(row);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += test(screen.At(x, y));
    }
    return n;
  };
  auto blue = [](COLORREF c) {
    return GetBValue(c) > GetRValue(c) + 60 && GetBValue(c) > GetGValue(c) + 60;
  };
  ASSERT_TRUE(state->items[0]->locked);
  EXPECT_GT(count(0, blue), 0) << "the locked row's text";
  EXPECT_GT(count(0, [](COLORREF c) { return c == Color(5); }), 0);
  const RECT selected = row_rect(plain);
  EXPECT_EQ(screen.At(selected.right - 3, (selected.top + selected.bottom) / 2), Color(13));
  const int after = plain + 1 < int(state->items.size()) ? plain + 1 : plain - 1;
  EXPECT_EQ(count(after, blue), 0);
  EXPECT_GT(count(after, [](COLORREF c) { return GetRValue(c) < 90 && GetGValue(c) < 90; }), 0);
  EXPECT_GE(state->items.size(), 10u);

  DestroyWindow(dialog);
  state.reset();
  GedTag_FreeTexts(&context);
  GedTag_ClearCounts();
  DB_Close(file);
  std::remove(path.c_str());
  display_set(make_headless_display());
  kill(server, SIGTERM);
  wait_exit(server, std::chrono::seconds(5));
}

}  // namespace
