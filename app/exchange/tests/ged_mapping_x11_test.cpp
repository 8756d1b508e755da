// The GEDCOM import's mapping dialog on a real X display: a virtual X server (Xvfb) is started,
// the program's X11 display is put in place of the headless one, the tags of royal92.ged are
// counted and the dialog shows them. The screen is dumped with xwd (the dump stays in the build
// folder as ged_mapping_x11.xwd for a person to look at) and probed: the list's rows in their
// colour roles as the X server shows them. Without Xvfb and xwd the test is skipped; every wait
// is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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
#include "platform/win/tests/support/virtual_x_server.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/flex_text.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"

namespace {

using virtual_x::Clock;
using virtual_x::on_path;
using virtual_x::spawn;
using virtual_x::wait_exit;
using Dump = virtual_x::XwdDump;

TEST(GedMappingOnX11, ShowsTheTagsOfAFileInTheirRowsAndColours) {
  const std::string xvfb = on_path("Xvfb");
  const std::string xwd = on_path("xwd");
  if (xvfb.empty() || xwd.empty()) GTEST_SKIP() << "Xvfb or xwd is not installed";
  virtual_x::Server server;
  ASSERT_TRUE(server.Start("1024x768x24")) << "Xvfb did not start";
  const std::string display_name = server.name;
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
}

}  // namespace
