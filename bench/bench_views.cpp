// The views' drawing speed: chart boxes laid out and drawn through the drawing context, its
// caches and the box-text engine into the 4000 x 3000 image of bench_drawing (compare with its
// BM_DrawChartBoxes, the same boxes drawn straight through the 32-bit layer), and the layout of
// one 60-character text into a 1.5-inch column.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/font_table.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "wrapper/g32.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kBoxes = 10000;

// bench_drawing's names.
const char* const kGiven[] = {"Jean-Baptiste", "Marie",    "Johann", "Elisabeth",
                              "William",       "Margaret", "Pieter", "Anna"};
const char* const kSurnames[] = {"Dubois",  "Smith",    "Van der Berg", "Mueller",
                                 "O'Brien", "Kowalski", "Lindqvist",    "Rossi"};

// Texts of three lines in a box of bench_drawing's width. chart: its chart boxes' own name and
// dates, with a town as the third line, each line its own paragraph (the glyphs of its raw boxes
// and a few more); otherwise a name, the dates and a place broken where they fill the line,
// about twice the glyphs of its raw boxes.
std::vector<std::string> make_texts(bool chart) {
  static const char* kTowns[] = {"Lyon", "York", "Utrecht", "Bremen"};
  static const char* kPlaces[] = {"Lyon, Rhone, France", "York, Yorkshire, England",
                                  "Utrecht, Utrecht, Netherlands", "Bremen, Bremen, Germany"};
  const char* const* third = chart ? kTowns : kPlaces;
  std::vector<std::string> texts;
  for (int i = 0; i < kBoxes; ++i) {
    char dates[64];
    std::snprintf(dates, sizeof dates, chart ? "\r\n%d - %d\r\n" : " born %d, died %d at ",
                  1700 + i % 150, 1760 + i % 150);
    std::string text = kGiven[i % 8];
    text += ' ';
    text += kSurnames[(i / 8) % 8];
    text += dates;
    text += third[i % 4];
    texts.push_back(std::move(text));
  }
  return texts;
}

int arial(int height) {
  LOGFONT lf{};
  lf.lfHeight = -height;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
  return Font_Register(&lf);
}

void BM_DrawWrappedBoxes(benchmark::State& state) {
  Draw_Init();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);  // the screen's format
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  G32Device* device = G32_AllocateDC(dc);
  const int font = arial(13);
  const std::vector<std::string> texts = make_texts(state.range(0) == 0);
  BoxFormat format{};
  format.border_kind = kBorderPlain;
  format.width = 190;
  format.height = 54;
  format.fill = RGB(255, 255, 225);
  format.ring[0] = {1, 2, RGB(0, 0, 128)};
  BoxFmt_Init(&format);
  int three_lines = 0;
  for (auto _ : state) {
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
    BoxLineSet* set = BoxText_GetWork();
    three_lines = 0;
    for (int i = 0; i < kBoxes; ++i) {
      const std::string& t = texts[static_cast<std::size_t>(i)];
      const int column = i % 20, row = (i / 20) % 60;
      const POINT at{column * 200 + 5, row * 50 + 1};
      BoxFormat f = format;
      BoxText_Reset(&ctx, set);
      TextRun run{t.data(),     static_cast<std::uint16_t>(t.size()), RGB(0, 0, 0),
                  kAlignCentre, static_cast<std::uint16_t>(font),     0};
      BoxText_Layout(&ctx, &f, set, &run, &kBoxTextBreaks, 0, 3, kBoxOneLine | kBoxCut, 0);
      three_lines += set->count == 3;
      Box_Draw(&ctx, &f, at);
      BoxText_Draw(&ctx, set, &f, at, 0, 0);
    }
    DrawCtx_End(&ctx);
    benchmark::ClobberMemory();
  }
  state.counters["three_line_boxes"] = three_lines;
  state.SetItemsProcessed(state.iterations() * kBoxes);
  G32_FreeDC(device);
  SelectObject(dc, old_bitmap);
  DeleteDC(dc);
  DeleteObject(bitmap);
  Draw_Term();
}
// 0: the chart boxes' own texts; 1: the longer texts wrapped where they fill the line.
BENCHMARK(BM_DrawWrappedBoxes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The views' units: 1/2400 inch on the screen at 100 %.
void map_view_units(G32Device* device) {
  G32_SetMapMode(device, MM_ANISOTROPIC);
  G32_SetWindowExtEx(device, 2400, 2400, nullptr);
  G32_SetViewportExtEx(device, GetDeviceCaps(G32_HDC(device), LOGPIXELSX),
                       GetDeviceCaps(G32_HDC(device), LOGPIXELSY), nullptr);
}

void BM_LayoutSixtyCharacters(benchmark::State& state) {
  Draw_Init();
  HDC screen = GetDC(nullptr);
  G32Device* device = G32_AllocateDC(screen);
  map_view_units(device);
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
  const int font = arial(333);  // 10 points
  const std::string text = "Johann Sebastian Mueller, born 21 March 1685 at Eisenach, Th";
  BoxFormat format{};
  format.border_kind = kBorderPlain;
  format.fill = kNoBrushColor;
  format.width = 3600;  // 1.5 inches
  format.height = 24000;
  BoxFmt_Init(&format);
  BoxLineSet* set = BoxText_GetWork();
  int lines = 0;
  for (auto _ : state) {
    BoxFormat f = format;
    BoxText_Reset(&ctx, set);
    TextRun run{text.data(), static_cast<std::uint16_t>(text.size()), 0,
                kAlignLeft,  static_cast<std::uint16_t>(font),        0};
    benchmark::DoNotOptimize(
        BoxText_Layout(&ctx, &f, set, &run, &kBoxTextBreaks, 0, 200, kBoxOneLine, 0));
    lines = set->count;
  }
  state.counters["lines"] = lines;
  state.counters["characters"] = static_cast<double>(text.size());
  DrawCtx_End(&ctx);
  G32_FreeDC(device);
  ReleaseDC(nullptr, screen);
  Draw_Term();
}
BENCHMARK(BM_LayoutSixtyCharacters)->Unit(benchmark::kMicrosecond);

}  // namespace
