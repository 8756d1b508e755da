// The dialog library's grid control on the headless display, at the size of the largest fact
// list a record holds: 1,500 rows by 5 columns, a check box in column 3 and an indicator button in
// column 4 of every row, in a window of about 9 rows.
//   Fill: the grid made, counted, sized, stretched, every cell's text, format and colour set, and
//     both hosted controls added to every row (a page's fill of its fact grid).
//   LineScroll: one line down (or back to the top at the end) with its repaint.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "platform/mfc/app.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace {

constexpr int kRows = 1500;

class Indicator : public CInPlaceBitmapButton {
 public:
  Indicator() { m_shown = TRUE; }
  void OnClicked() override {}
};

class Host {
 public:
  Host() {
    ::setenv("GENVORA_DISPLAY", "headless", 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "BenchGridHost";
    RegisterClass(&wc);
    window_ = CreateWindowEx(0, "BenchGridHost", "grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             600, 400, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    host_.Attach(window_);
  }
  ~Host() {
    host_.Detach();
    DestroyWindow(window_);
  }
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  CWnd& host() { return host_; }

 private:
  HWND window_ = nullptr;
  CWnd host_;
};

std::unique_ptr<CGridCtrl> FillGrid(CWnd& host) {
  auto grid = std::make_unique<CGridCtrl>();
  grid->Create(RECT{10, 10, 410, 250}, &host, 1294, WS_CHILD | WS_VISIBLE | WS_BORDER);
  grid->SetRowCount(kRows);
  grid->SetColumnCount(5);
  const int widths[] = {90, 110, 125, 35, 40};
  for (int c = 0; c < 5; ++c) grid->SetColumnWidth(c, widths[c]);
  grid->StretchColumnsToWidth();
  grid->SetColumnTextLimit(0, 25);
  grid->SetColumnTextLimit(1, 49);
  grid->SetColumnTextLimit(2, 256);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  for (int r = 0; r < kRows; ++r) {
    grid->SetCellText(r, 0, "Residence");
    grid->SetCellText(r, 1, "12 Mar 1901");
    grid->SetCellText(r, 2, "Springfield, Illinois");
    for (int c = 0; c < 3; ++c) grid->SetCellFormat(r, c, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    grid->SetCellBkColour(r, 3, window);
    grid->AddCellCheckBox(r, 3, FALSE, TRUE);
    grid->AddCellBitmapButton(r, 4, new Indicator);
  }
  return grid;
}

void Fill(benchmark::State& state) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  Host host;
  for (auto _ : state) {
    auto grid = FillGrid(host.host());
    benchmark::DoNotOptimize(grid.get());
    state.PauseTiming();
    grid.reset();
    host.Pump();
    state.ResumeTiming();
  }
  state.SetLabel("1,500 rows x 5 columns, a check box and a button per row");
}
BENCHMARK(Fill)->Unit(benchmark::kMillisecond);

void LineScroll(benchmark::State& state) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  Host host;
  auto grid = FillGrid(host.host());
  host.Pump();
  for (auto _ : state) {
    if (grid->IsCellVisible(kRows - 1, 0)) grid->SendMessage(WM_VSCROLL, SB_TOP);
    grid->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    grid->UpdateWindow();
  }
  grid.reset();
}
BENCHMARK(LineScroll)->Unit(benchmark::kMicrosecond);

}  // namespace
