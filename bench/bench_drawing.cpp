// Drawing speed: chart boxes (a filled rectangle with its border and two lines of text) through
// the 32-bit layer into a 4000 x 3000 image, and measuring short texts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/text.h"
#include "wrapper/g32.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kBoxes = 10000;

struct Box {
  std::string name;
  std::string dates;
  RECT rect;
};

// Boxes in columns and rows, wrapping round the image (later boxes draw over earlier ones).
std::vector<Box> make_boxes() {
  static const char* kGiven[] = {"Jean-Baptiste", "Marie",    "Johann", "Elisabeth",
                                 "William",       "Margaret", "Pieter", "Anna"};
  static const char* kSurnames[] = {"Dubois",  "Smith",    "Van der Berg", "Mueller",
                                    "O'Brien", "Kowalski", "Lindqvist",    "Rossi"};
  std::vector<Box> boxes;
  for (int i = 0; i < kBoxes; ++i) {
    // The grid holds 20 x 60 = 1,200 boxes, so box 1200 lands exactly on box 0. The last column
    // ends at x 3995 and the last row at y 2997, both inside the image.
    const int column = i % 20, row = (i / 20) % 60;
    const LONG x = column * 200 + 5, y = row * 50 + 5;
    char dates[32];
    std::snprintf(dates, sizeof dates, "%d - %d", 1700 + i % 150, 1760 + i % 150);
    // The given name changes with each box and the surname after eight, which makes 64 different
    // names: box 9 is Marie Smith.
    boxes.push_back({std::string(kGiven[i % 8]) + " " + kSurnames[(i / 8) % 8],
                     dates,
                     {x, y, x + 190, y + 42}});
  }
  return boxes;
}

void BM_DrawChartBoxes(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);  // the screen's format
  // The previous bitmap is kept so that it can be put back at the end, since a bitmap should not
  // be deleted while it is selected into a DC.
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  G32Device* device = G32_AllocateDC(dc);
  HBRUSH fill = CreateSolidBrush(RGB(255, 255, 225));
  // The brush is selected on the DC itself, while the pen and font go through the G32 device made
  // from it.
  SelectObject(dc, fill);
  G32Pen* border = G32_CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
  LOGFONT lf{};
  // A negative height asks for a character height of 13 units; a positive one would mean the cell
  // height.
  lf.lfHeight = -13;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
  G32Font* font = G32_CreateFontIndirect(&lf);
  G32Pen* old_pen = G32_SelectPen(device, border);
  G32Font* old_font = G32_SelectFont(device, font);
  // Keeps the text calls from painting a background over the box's fill.
  SetBkMode(dc, TRANSPARENT);
  const std::vector<Box> boxes = make_boxes();
  for (auto _ : state) {
    for (const Box& b : boxes) {
      G32_Rectangle(device, b.rect.left, b.rect.top, b.rect.right, b.rect.bottom);
      // The box is const and the call takes a plain RECT pointer, hence a copy. It is set again
      // before the second text, so both lines are clipped to the full box.
      RECT clip = b.rect;
      G32_ExtTextOut(device, b.rect.left + 4, b.rect.top + 4, ETO_CLIPPED, &clip, b.name.c_str(),
                     static_cast<int>(b.name.size()), nullptr);
      clip = b.rect;
      G32_ExtTextOut(device, b.rect.left + 4, b.rect.top + 22, ETO_CLIPPED, &clip, b.dates.c_str(),
                     static_cast<int>(b.dates.size()), nullptr);
    }
    benchmark::ClobberMemory();
  }
  // One item is a whole box: the rectangle and both texts.
  state.SetItemsProcessed(state.iterations() * kBoxes);
  // Order matters here: the old font and pen go back before theirs are deleted, and the brush,
  // which is never deselected, is deleted only after its DC is gone.
  G32_SelectFont(device, old_font);
  G32_SelectPen(device, old_pen);
  G32_DeleteFont(font);
  G32_DeletePen(border);
  G32_FreeDC(device);
  SelectObject(dc, old_bitmap);
  DeleteDC(dc);
  DeleteObject(bitmap);
  DeleteObject(fill);
}
BENCHMARK(BM_DrawChartBoxes)->Unit(benchmark::kMillisecond);

void BM_MeasureShortTexts(benchmark::State& state) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  std::vector<std::string> texts;
  // The boxes give 20,000 texts, a name and a date line each. The loop after this repeats them
  // from index 0 (20,000 % 20,000) until there are 100,000, five copies in all.
  for (const Box& b : make_boxes()) {
    texts.push_back(b.name);
    if (texts.size() == 100000) break;
    texts.push_back(b.dates);
  }
  while (texts.size() < 100000) texts.push_back(texts[texts.size() % 20000]);
  for (auto _ : state) {
    long total = 0;
    for (const std::string& t : texts) {
      // Zeroed for each text, so a failed measurement adds nothing left over from the one before.
      SIZE size{};
      GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
      total += size.cx;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
  // The font must leave the DC before it is deleted, and a DC from GetDC is released rather than
  // deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
}
BENCHMARK(BM_MeasureShortTexts)->Unit(benchmark::kMillisecond);

}  // namespace
