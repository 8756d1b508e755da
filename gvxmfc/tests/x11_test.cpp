// The library's combo boxes, its clipboard export and a grid on a real X display: a virtual X
// server (Xvfb) is started and the program's X11 display put in place of the headless one. The
// colour combos (one dropped down) and a completing combo are shown and the screen dumped with xwd
// (the dump stays in the build folder as gvxmfc_x11.xwd for a person to look at) and probed; then
// the clipboard is rendered again through the library and read back by another X client, as plain
// text and as rich text. Without Xvfb and xwd the test is skipped; every wait is bounded.

// The test framework comes before Xlib, whose macros (None, Bool, Status) would break it.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gvxmfc/combos/auto_complete_combo.h"
#include "gvxmfc/combos/color_combo.h"
#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/win/bitmap.h"
#include "platform/win/clipboard.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/image_list.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/tests/support/virtual_x_server.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

extern char** environ;

namespace {

using virtual_x::Clock;
using virtual_x::on_path;
using virtual_x::spawn;
using virtual_x::wait_exit;

// Dispatches what comes for a while, so that the X server has every window drawn.
void pump_for(std::chrono::milliseconds time) {
  const auto until = Clock::now() + time;
  MSG msg;
  while (Clock::now() < until) {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

using Dump = virtual_x::XwdDump;

// Asks for the clipboard in `target` as another X client does, while the program's queue is
// taken so that it can answer; the bytes, or nothing when no answer came.
std::string ask_clipboard(::Display* dpy, ::Window window, const char* target) {
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  const Atom wanted = XInternAtom(dpy, target, False);
  const Atom property = XInternAtom(dpy, "GVX_TEST_SELECTION", False);
  XConvertSelection(dpy, clipboard, wanted, property, window, CurrentTime);
  XFlush(dpy);
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until) {
    pump_for(std::chrono::milliseconds(20));
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type != SelectionNotify) continue;
      if (event.xselection.property == 0) return std::string();
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long left = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(dpy, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                         &items, &left, &data);
      std::string bytes(reinterpret_cast<char*>(data), items);
      if (data != nullptr) XFree(data);
      return bytes;
    }
  }
  return std::string();
}

LRESULT host_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProc(window, message, wparam, lparam);
}

TEST(GvxmfcOnX11, CombosShowTheirColoursAndTheClipboardGoesOutAsRichText) {
  const std::string xvfb = on_path("Xvfb");
  const std::string xwd = on_path("xwd");
  if (xvfb.empty() || xwd.empty()) GTEST_SKIP() << "Xvfb or xwd is not installed";
  virtual_x::Server screen_server;
  ASSERT_TRUE(screen_server.Start()) << "Xvfb did not start";
  const std::string display_name = screen_server.name;
  auto x11 = make_x11_display(display_name.c_str());
  ASSERT_TRUE(x11);
  display_set(std::move(x11));

  {
    AFX_MANAGE_STATE(Gvxmfc_ModuleState());
    WNDCLASS wc{};
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = "GvxmfcX11Host";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClass(&wc);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, "GvxmfcX11Host", "Colours",
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                              RECT{40, 40, 520, 420}, nullptr, 0));
    constexpr DWORD kStyle =
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT;
    CColorCombo fill;
    CColorCombo line;
    CColorCombo background;
    ASSERT_TRUE(fill.Create(kStyle, RECT{20, 20, 220, 300}, &host, 101));
    ASSERT_TRUE(line.Create(kStyle, RECT{20, 60, 220, 300}, &host, 102));
    ASSERT_TRUE(background.Create(kStyle, RECT{250, 20, 450, 330}, &host, 103));
    fill.Fill(0, kColorComboUnset);
    fill.SelectColor(kColorComboNone);
    line.Fill(1, kColorComboUnset);
    line.SelectColor(0x0000FF);
    background.Fill(2, 0x123456);
    background.SelectColor(0x123456);
    CAutoCompleteCombo names;
    ASSERT_TRUE(names.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT,
                             RECT{20, 100, 220, 250}, &host, 104));
    names.AddString("Smith");
    names.AddString("Jones");
    names.SetWindowText("Smith");
    pump_for(std::chrono::milliseconds(800));
    background.ShowDropDown(TRUE);
    pump_for(std::chrono::milliseconds(1200));

    const std::string shot = std::string(GVX_BINARY_DIR) + "/gvxmfc_x11.xwd";
    setenv("DISPLAY", display_name.c_str(), 1);
    ASSERT_TRUE(
        wait_exit(spawn({xwd, "-root", "-silent", "-out", shot}), std::chrono::seconds(10)));
    Dump screen;
    ASSERT_TRUE(screen.Load(shot));
    RECT field{};
    line.GetWindowRect(&field);
    EXPECT_GT(screen.Count(field, RGB(255, 0, 0)), 20) << "the red swatch of the line colour";
    fill.GetWindowRect(&field);
    EXPECT_EQ(screen.Count(field, RGB(255, 0, 0)), 0);
    RECT dropped{};
    SendMessage(background.m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_GT(screen.Count(dropped, RGB(0x56, 0x34, 0x12)), 10)
        << "the dropped list shows the user's own colour as \"User Defined\"";
    EXPECT_GT(screen.Count(dropped, RGB(0xFA, 0xF6, 0xC7)), 10) << "and Manila";
    background.ShowDropDown(FALSE);

    // The clipboard's text rendered again through the library: other programs get it plain and
    // as rich text.
    const std::string text = "Ann Smith {1850}";
    ASSERT_TRUE(OpenClipboard(host.m_hWnd));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
    EXPECT_EQ(RtfClipboardKludge(host.m_hWnd, 0), 1);
    pump_for(std::chrono::milliseconds(100));

    ::Display* other = XOpenDisplay(display_name.c_str());
    ASSERT_NE(other, nullptr);
    const ::Window window =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    EXPECT_EQ(ask_clipboard(other, window, "UTF8_STRING"), text);
    const std::string rich = ask_clipboard(other, window, "text/rtf");
    EXPECT_EQ(rich.rfind("{\\rtf", 0), 0u) << rich;
    EXPECT_NE(rich.find("Ann Smith \\{1850\\}"), std::string::npos) << rich;
    XDestroyWindow(other, window);
    XCloseDisplay(other);
    host.DestroyWindow();
    clipboard_reset();
  }
  display_set(make_headless_display());
}

// A grid on a real X display with a cell picture and a drop-down list dropped over a cell; the
// dump stays in the build folder as gvxmfc_grid_x11.xwd.
TEST(GvxmfcOnX11, AGridShowsACellPictureAndADroppedList) {
  const std::string xvfb = on_path("Xvfb");
  const std::string xwd = on_path("xwd");
  if (xvfb.empty() || xwd.empty()) GTEST_SKIP() << "Xvfb or xwd is not installed";
  virtual_x::Server screen_server;
  ASSERT_TRUE(screen_server.Start()) << "Xvfb did not start";
  auto x11 = make_x11_display(screen_server.name.c_str());
  ASSERT_TRUE(x11);
  display_set(std::move(x11));
  {
    AFX_MANAGE_STATE(Gvxmfc_ModuleState());
    WNDCLASS wc{};
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = "GvxmfcX11GridHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClass(&wc);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, "GvxmfcX11GridHost", "Facts",
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                              RECT{40, 40, 560, 400}, nullptr, 0));
    CImageList pictures;
    ASSERT_TRUE(pictures.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1));
    {
      HDC screen_dc = GetDC(nullptr);
      HDC mem = CreateCompatibleDC(screen_dc);
      HBITMAP bitmap = CreateCompatibleBitmap(screen_dc, 16, 16);
      HGDIOBJ old = SelectObject(mem, bitmap);
      const RECT all{0, 0, 16, 16};
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(mem, &all, red);
      DeleteObject(red);
      SelectObject(mem, old);
      DeleteDC(mem);
      ReleaseDC(nullptr, screen_dc);
      ASSERT_EQ(pictures.Add(bitmap, RGB(0, 255, 0)), 0);
      DeleteObject(bitmap);
    }
    auto grid = std::make_unique<CGridCtrl>(6, 3, 1, 0);
    ASSERT_TRUE(grid->Create(RECT{10, 10, 490, 300}, &host, 1294, WS_CHILD | WS_VISIBLE));
    const char* rows[][3] = {{"Fact", "Date", "Sex"},
                             {"Birth", "12 Mar 1850", "male"},
                             {"Baptism", "20 Mar 1850", "male"},
                             {"Residence", "1880", "unknown"},
                             {"Death", "3 Jan 1921", "female"},
                             {"Burial", "7 Jan 1921", "female"}};
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 3; ++c) {
        grid->SetCellText(r, c, rows[r][c]);
        grid->SetCellFormat(r, c, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      }
    }
    grid->SetImageList(&pictures);
    grid->SetCellImage(1, 0, 0);
    grid->SetColumnOptions(2, {"unknown", "male", "female"});
    grid->AutoSizeColumn(0);
    grid->SetColumnWidth(1, 140);
    grid->SetColumnWidth(2, 120);
    ::SetFocus(grid->m_hWnd);
    grid->SetCurrentCell(2, 2);
    grid->SelectRange(2, 2, 2, 2);
    grid->SendMessage(WM_CHAR, VK_RETURN);
    auto* list = dynamic_cast<CInPlaceList*>(grid->GetCellControl(2, 2));
    ASSERT_NE(list, nullptr);
    pump_for(std::chrono::milliseconds(600));
    list->ShowDropDown(TRUE);
    pump_for(std::chrono::milliseconds(1000));

    const std::string shot = std::string(GVX_BINARY_DIR) + "/gvxmfc_grid_x11.xwd";
    setenv("DISPLAY", screen_server.name.c_str(), 1);
    ASSERT_TRUE(
        wait_exit(spawn({xwd, "-root", "-silent", "-out", shot}), std::chrono::seconds(10)));
    Dump screen;
    ASSERT_TRUE(screen.Load(shot));
    RECT cell{};
    grid->GetCellRect(1, 0, &cell);
    MapWindowPoints(grid->m_hWnd, nullptr, reinterpret_cast<POINT*>(&cell), 2);
    EXPECT_GT(screen.Count(cell, RGB(255, 0, 0)), 200) << "the cell's red picture";
    RECT dropped{};
    list->SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    RECT field{};
    list->GetWindowRect(&field);
    dropped.top = field.bottom;
    EXPECT_GT(screen.Count(dropped, GetSysColor(COLOR_HIGHLIGHT)), 50)
        << "the dropped list shows its selected item";
    list->ShowDropDown(FALSE);
    grid.reset();
    host.DestroyWindow();
  }
  display_set(make_headless_display());
}

}  // namespace
