// The renderer double of the hourglass benchmarks: boxes of a few widths, as names differ in
// length, a page of the size given, and nothing drawn.
#pragma once

#include <cstdint>

#include "app/charts/hourglass/tree_renderer.h"

namespace bench_hourglass {

// Its answers depend only on the arguments and the page size given at construction, so the same
// tree gets the same measurements in every run.
class SetSizes final : public iRenderer {
 public:
  // Deletes nothing: the object belongs to whoever made it and may live on the stack.
  void Release() override {}
  // The default page of 10 x 10 is smaller in number than any box measured below.
  SetSizes(std::int32_t pageWidth = 10, std::int32_t pageHeight = 10)
      : pageWidth_(pageWidth), pageHeight_(pageHeight) {}
  void GetPageSize(std::int32_t* w, std::int32_t* h) override {
    *w = pageWidth_;
    *h = pageHeight_;
  }
  void SetTarget(DrawCtx*, std::int32_t, std::int32_t, const RECT*) override {}
  // A nonzero cont gives the fixed width 1800. Otherwise who picks one of four widths for numbers
  // from 0 up: 4 gives 2400, 5 gives 2700 and 7 gives 2400 + 3 * 300 = 3300. The height is 1200
  // either way.
  void MeasureBox(int cont, std::int32_t who, std::uint32_t, std::uint32_t, std::int32_t* w,
                  std::int32_t* h, int, int) override {
    *w = cont ? 1800 : 2400 + (who % 4) * 300;
    *h = 1200;
  }
  void MeasureContinuation(int c, std::int32_t p, std::uint32_t d, std::uint32_t m, std::int32_t* w,
                           std::int32_t* h) override {
    // c is passed on as cont, so a c of 0 gets the width that p picks.
    MeasureBox(c, p, d, m, w, h, 0, 0);
  }
  // Reports no hit for any point: item becomes 0 and the rectangle is left as it was.
  void* HitTestBox(int* item, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, RECT*,
                   int, int) override {
    *item = 0;
    return nullptr;
  }
  void DrawBox(int, int, std::int32_t, std::uint32_t, std::uint32_t, int, int, int, int, int, int,
               std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void DrawPlainBox(int, int, std::int32_t, std::uint32_t, std::uint32_t, int, int, int, int,
                    std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void MeasureRowLabel(int, std::int32_t* w, std::int32_t* h) override {
    *w = 1800;
    *h = 300;
  }
  void DrawRowLabel(int, std::int32_t, std::int32_t, std::int32_t) override {}
  void AfterDraw() override {}
  void AfterHitTest() override {}
  void Hook(int) override {}
  void MoveTo(std::int32_t, std::int32_t) override {}
  void LineTo(std::int32_t, std::int32_t, int) override {}
  void DrawHLine(std::int32_t, std::int32_t, std::int32_t, int) override {}
  void DrawVLine(std::int32_t, std::int32_t, std::int32_t, int) override {}
  void BeginIndex() override {}
  // This, EndIndex and Progress answer 1 whatever they are given.
  int AddIndexEntry(int, std::uint32_t, int) override { return 1; }
  int EndIndex() override { return 1; }
  void BeginProgress() override {}
  void BeginProgressVertical() override {}
  void SetProgressRange(int, int) override {}
  int Progress(int, int) override { return 1; }
  void EndProgress() override {}
  void WarnTooLarge(int) override {}
  void SetViewBusy() override {}

 private:
  std::int32_t pageWidth_;
  std::int32_t pageHeight_;
};

}  // namespace bench_hourglass
