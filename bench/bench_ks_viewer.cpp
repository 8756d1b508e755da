// The archive-CD viewer's look on the headless display, in a 1280 x 1024 viewer with the
// program's bitmap and string packs:
//   TabStrip: four tabs laid out and painted (pictures, masks and vertical texts).
//   PaneTitleLabelsAndHitBar: a pane's title, its two tool-button labels and its hit bar (frame
//     lines, the caption before the buttons and the four captions) painted in hit mode.
//   TabHitTest: one point tested against the strip, front to back.
// GVX_KS_VIEWER_PNG=<path> saves the painted viewer as a picture to look at.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/viewer/archcd_design.h"
#include "app/kithseekcd/viewer/ks_frame.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

// Times the painting and hit-testing of an archive-CD viewer that is assembled by hand rather than
// opened from a disc. The Viewer constructor starts the wrapper services, makes the window and
// fills one view record field by field; the benchmarks then share that record through TheViewer.
// Laying out the tabs prepares the record for painting and hit-testing, so layout has to run
// first. PaintPane draws the parts of the pane beside the tabs.
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// The viewer on an archive CD's entry pane, four tabs, in hit mode.
struct Viewer {
  // The steps build on each other: the display variable is set before the first window call, the
  // services and window classes come before the window, and the window comes before its fonts and
  // child controls.
  Viewer() {
    ::setenv("GENVORA_DISPLAY", "headless", 1);
    SetInstance(GetModuleHandle(nullptr));
    Error_Initialize();
    Ini_Initialize(nullptr);
    String_Initialize();
    Locale_Initialize();
    Brush_Initialize();
    Bitmap_Initialize();
    Wnd_RegisterClass();
    BmButton_RegisterClass();
    // The entry field's class is the Family Page's fast-fill field; an edit stands in.
    WNDCLASS edit{};
    // Copies the system's edit class under the name in Label(9), so the field behaves as a plain
    // edit. CS_GLOBALCLASS lets the class be found whichever module instance the creating call
    // passes.
    GetClassInfo(nullptr, "EDIT", &edit);
    edit.lpszClassName = Label(9);
    edit.style |= CS_GLOBALCLASS;
    RegisterClass(&edit);
    ArchCD_Init(&record, nullptr);
    window = Wnd_Create(0, "viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth, kHeight,
                        nullptr, nullptr, nullptr, nullptr);
    // The window is handed the address of the record's head, so the record must stay where it is
    // for as long as the window lives.
    Wnd_SetState(window, &record.head);
    record.hwnd = window;
    record.lookNumber = -1;
    ArchCDDesign_Apply(&record, 0);
    GetClientRect(window, &record.paneRect);
    // Four index fields are numbered 0 to 3 and the volume field is marked absent with -1, which
    // gives the strip its four tabs.
    record.idxName = 0;
    record.idxSearch = 1;
    record.idxIndirect = 2;
    record.idxRecord = 3;
    record.idxVolume = -1;
    record.windowMode = kKsModeArchive;
    // The tabs are built before tabOfRecord and tabOfIndirect are read, because this constructor
    // does not set those numbers itself.
    KsTabs_Build(&record);
    KsTabs_SetText(&record, record.tabOfRecord, "Records");
    record.curTab = record.tabOfIndirect;
    // The angles are in tenths of a degree, so 2700 turns the text by 270 degrees and it runs down
    // the tab; the negative height asks for a character height of 12.
    record.tabFont = Font_Create(-12, 0, 2700, 2700, 700, 0, 0, 0, 0, 5, 1, 0, 2, "Arial");
    HDC dc = GetDC(window);
    const KsLookSection entry = KsLook_Current(&record);
    record.labelFont = KsFontSpec_Create(dc, entry.labelFont);
    record.hitCaptionFont = KsFontSpec_Create(dc, entry.captionFont);
    ReleaseDC(window, dc);
    record.framePen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    std::snprintf(record.listCaption, sizeof record.listCaption, "%s", "Name:");
    std::snprintf(record.listCaption2, sizeof record.listCaption2, "%s", "Search results:");
    const char* captions[] = {"Next", "Previous", "First", "Last"};
    // The captions array needs one text for each of the kKsHitButtons buttons. A text longer than
    // its field is cut, not overrun.
    for (int k = 0; k < kKsHitButtons; ++k) {
      std::snprintf(record.hitCaptions[k], kKsEntryTextSize, "%s", captions[k]);
    }
    std::snprintf(record.entryLabel, sizeof record.entryLabel, "%s", "Open the census book");
    const KsLookSection s = KsLook_Current(&record);
    const RECT& p = record.paneRect;
    // The list is the pane less the look's margins, with the hit bar's height also taken off the
    // bottom. For example, a pane bottom of 900, a margin of 10 and a bar of 40 would end the list
    // at 850.
    list = RECT{p.left + s.listLeft, p.top + s.listTop, p.right - s.listRight,
                p.bottom - s.listBottom - s.barHeightHits};
    // A plain static control takes the list's place and id; for a child window the menu argument
    // carries the id. Without WS_VISIBLE it stays hidden.
    CreateWindow("STATIC", "", WS_CHILD, list.left, list.top, list.right - list.left,
                 list.bottom - list.top, window,
                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsListOrImage)), nullptr,
                 nullptr);
    KsLayout_CreateSearchButton(&record, p.left, p.top, p.right, p.bottom, kKsSearchButton);
    KsLayout_CreateToolButton(&record, kKsBmpFindOut, p.left, p.top, p.right, p.bottom,
                              kKsFindOutButton);
    KsLayout_CreateToolButton2(&record, kKsBmpOpenBook, p.left, p.top, p.right, p.bottom,
                               kKsOpenBookButton);
    // The entry field and the hit bar are placed from the list's rectangle, so that must be
    // computed first.
    KsLayout_CreateEntryField(&record, list.left, list.top, list.right, list.bottom, kKsEntryField);
    KsHitBar_Layout(&record, p.left, p.top, p.right, p.bottom, list.left, list.top, list.right,
                    list.bottom);
    record.flags |= kKsFlagHitMode;
    KsHitBar_Show(&record);
    record.titleFont = KsFontSpec_Create(GetDC(window), KsLook::Of(&record).windowTitleFont());
    // The title's rectangle is worked out with the title font, so the font has to exist by now.
    KsLayout_TitleRect(&record, &record.titleRect, record.titleFont);
  }
  // Uses the fonts, pen, rectangles and texts the constructor prepared and changes no text between
  // calls, so each round draws the same content.
  void PaintPane(HDC dc) {
    KsText_DrawWindowTitle(KsLook::Of(&record), dc, "Census of 1850, Albany County (1850-1851)",
                           record.titleFont, record.paneRect.left, record.paneRect.top);
    KsText_DrawFindOutLabel(&record, dc, "Find out more about John Smith", record.labelFont);
    KsText_DrawEntryLabel(&record, dc, record.entryLabel, record.labelFont);
    KsPane_PaintFrame(&record, dc);
  }
  KsViewRecord record{};
  HWND window = nullptr;
  RECT list{};
};

// Built on the first call, which the benchmarks make before their timed loops. It is never
// deleted, so the record keeps its address and no teardown runs at exit.
Viewer& TheViewer() {
  static Viewer* viewer = new Viewer;
  return *viewer;
}

void BM_TabStrip(benchmark::State& state) {
  Viewer& v = TheViewer();
  HDC dc = GetDC(v.window);
  for (auto _ : state) {
    KsTabs_Layout(&v.record);
    KsTabs_Paint(dc, &v.record);
  }
  ReleaseDC(v.window, dc);
}
BENCHMARK(BM_TabStrip)->Unit(benchmark::kMicrosecond);

void BM_PaneTitleLabelsAndHitBar(benchmark::State& state) {
  Viewer& v = TheViewer();
  HDC dc = GetDC(v.window);
  for (auto _ : state) v.PaintPane(dc);
  ReleaseDC(v.window, dc);
  // Runs after the timed loop, so the picture costs no measured time. The library may call the
  // function more than once, and each call then saves to the same path again.
  if (const char* path = std::getenv("GVX_KS_VIEWER_PNG")) {
    dc = GetDC(v.window);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, Brush(29999));
    KsTabs_Layout(&v.record);
    KsTabs_Paint(dc, &v.record);
    v.PaintPane(dc);
    ReleaseDC(v.window, dc);
    // The buttons and fields are not drawn by PaintPane, so each direct child is invalidated and
    // updated; UpdateWindow paints at once, with no message loop needed.
    for (HWND child = GetWindow(v.window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      InvalidateRect(child, nullptr, TRUE);
      UpdateWindow(child);
    }
    window_save_png(v.window, path);
  }
}
BENCHMARK(BM_PaneTitleLabelsAndHitBar)->Unit(benchmark::kMicrosecond);

void BM_TabHitTest(benchmark::State& state) {
  Viewer& v = TheViewer();
  // One layout is enough here, since the tabs do not move while points are tested.
  KsTabs_Layout(&v.record);
  const int left = v.record.paneRect.right - 49;
  int k = 0;
  for (auto _ : state) {
    // x runs over 64 columns and y over 20 to 619 in steps of 37, wrapping at 600. So k = 1 tests
    // left + 1, 57 and k = 17 tests left + 17, 49; the points repeat only after 4,800 rounds.
    benchmark::DoNotOptimize(KsTabs_HitTest(left + k % 64, 20 + (k * 37) % 600, &v.record));
    ++k;
  }
}
BENCHMARK(BM_TabHitTest)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
