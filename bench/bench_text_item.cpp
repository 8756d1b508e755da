// The book text editor on a long text item: a 100-page text with 50 pictures opened (its rich
// text and picture list read and its pages counted), a keystroke in its middle with the page it
// lands on laid out and drawn again, and every page printed into a PDF file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/richtext/text_editor.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/printer.h"

namespace {

constexpr int32_t kDpi = 96;
constexpr int kPictures = 50;

// Paragraphs of family history with a picture every few of them, about 100 pages at 6.5 by 9
// inches; and its picture list.
struct Sample {
  std::string rtf;
  std::vector<uint8_t> list;
};

const Sample& sample() {
  static const Sample s = [] {
    Sample out;
    out.rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
        "\\f0\\fs24 ";
    int picture = 0;
    for (int p = 0; p < 800; ++p) {
      out.rtf += "{\\b Chapter " + std::to_string(p) + ".} The family of {\\i Quorvel} lived ";
      for (int k = 0; k < 6; ++k)
        out.rtf += "in the parish of Ebersbach, where the church kept every baptism. ";
      if (p % 16 == 5 && picture < kPictures)
        out.rtf += "{\\gvxpic" + std::to_string(picture++) + "}";
      out.rtf += "\\par\n";
    }
    out.rtf += "}";
    out.list.assign(4 + std::size_t(kPictures) * kPicEntryBytes, 0);
    Le_Put32(out.list.data(), 0, kPictures);
    for (int i = 0; i < kPictures; ++i) {
      PicEntry e{};
      Le_Put32(e.data(), 12, uint32_t(100 + i));
      PicEntry_SetFrame(&e, PgRect{0, 0, 2 * kDpi, 3 * kDpi / 2});
      std::copy(e.begin(), e.end(), out.list.begin() + 4 + i * kPicEntryBytes);
    }
    return out;
  }();
  return s;
}

void open(TextEditor& ed) {
  ed.SetRtf(sample().rtf);
  ed.SetPictureList(sample().list.data(), sample().list.size());
  ed.SetPageSize(kDpi * 65 / 10, kDpi * 9);
}

void BM_OpenLongTextItem(benchmark::State& state) {
  int32_t pages = 0;
  for (auto _ : state) {
    TextEditor ed(kDpi);
    open(ed);
    pages = ed.PageCount();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_OpenLongTextItem)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInTheMiddle(benchmark::State& state) {
  TextEditor ed(kDpi);
  open(ed);
  const int32_t middle = ed.size() / 2;
  ed.SetSelection(middle, middle);
  ed.PageCount();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, ed.page_width(), ed.page_height());
  SelectObject(dc, bitmap);
  for (auto _ : state) {
    ed.Char(u'x');
    int32_t page = 0;
    PgRect caret{};
    ed.CaretBox(&page, &caret);
    ed.DrawPage(dc, page, 1.0, nullptr, nullptr);
  }
  state.counters["pages"] = ed.PageCount();
  DeleteDC(dc);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_KeystrokeInTheMiddle)->Unit(benchmark::kMillisecond);

void BM_PrintLongTextItemToPdf(benchmark::State& state) {
  TextEditor ed(kDpi);
  open(ed);
  const std::string path = "/tmp/bench_text_item_" + std::to_string(getpid()) + ".pdf";
  for (auto _ : state) {
    HDC dc = CreateDC("WINSPOOL", "PDF", path.c_str(), nullptr);
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Text item", nullptr, nullptr, 0};
    StartDoc(dc, &doc);
    const double scale = double(GetDeviceCaps(dc, LOGPIXELSY)) / kDpi;
    for (int32_t p = 0; p < ed.PageCount(); ++p) {
      StartPage(dc);
      ed.DrawPage(dc, p, scale, nullptr, nullptr);
      EndPage(dc);
    }
    EndDoc(dc);
    DeleteDC(dc);
  }
  state.counters["pages"] = ed.PageCount();
  std::remove(path.c_str());
}
BENCHMARK(BM_PrintLongTextItemToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
