// A page drawn on a canvas through a device mapped as a view maps its own: once with small
// origins, drawn straight, and once scrolled a thousand inches down with the viewport following,
// where the page's origin in dots leaves the 16-bit range and the page goes through an off-screen
// bitmap. Both must show the same page in the same place; a report not laid out prints nothing.
#include <gtest/gtest.h>

#include "app/reports/narrative/gen_report.h"
#include "app/reports/narrative/tests/support/sample_report.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/tests/support/canvas.h"
#include "wrapper/g32.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

constexpr int kWidth = 170, kHeight = 230;  // a 6.5 by 9 inch page at 24 pixels an inch

class ReportPrintTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Draw_Init();
    GenRpt_InitMemory();
  }
  void TearDown() override {
    GenRpt_FreeMemory();
    Draw_Term();
    ProgramTest::TearDown();
  }
  // Page `index` of the report on a canvas whose device's window origin is `down` logical units
  // below the page, the viewport origin moved back to match.
  static void Draw(GenRpt* report, Canvas* canvas, std::int32_t down, std::uint32_t index = 0) {
    G32Device* device = G32_AllocateDC(canvas->dc());
    G32_SetMapMode(device, MM_ANISOTROPIC);
    G32_SetWindowExtEx(device, 2400, 2400, nullptr);
    G32_SetViewportExtEx(device, 24, 24, nullptr);
    G32_SetWindowOrgEx(device, 0, down, nullptr);
    G32_SetViewportOrgEx(device, 0, std::int32_t(std::int64_t(down) * 24 / 2400), nullptr);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
    GenRpt_Print(report, &ctx, index);
    DrawCtx_End(&ctx);
    G32_FreeDC(device);
  }
};

TEST_F(ReportPrintTest, AFarScrolledPageLooksTheSameThroughTheBitmap) {
  SampleReport report(nullptr, 30);
  Canvas before(kWidth, kHeight);
  Draw(&report, &before, 0);
  EXPECT_EQ(before.Count(0xFFFFFF), kWidth * kHeight) << "not laid out: nothing drawn";

  GenRpt_Layout(&report, nullptr);
  ASSERT_GE(GenRpt_PageCount(&report), 1u);
  Canvas near(kWidth, kHeight), far(kWidth, kHeight);
  Draw(&report, &near, 0);
  Draw(&report, &far, -2400000);  // 1,000 inches: far beyond 32,767 dots
  const int ink = kWidth * kHeight - near.Count(0xFFFFFF);
  EXPECT_GT(ink, 500) << "the page has text";
  int differ = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) differ += near.At(x, y) != far.At(x, y);
  }
  EXPECT_LE(differ, ink / 50) << near.SavePng("near") << " " << far.SavePng("far");

  // The page after the last one prints nothing.
  Canvas after(kWidth, kHeight);
  Draw(&report, &after, 0, GenRpt_PageCount(&report));
  EXPECT_EQ(after.Count(0xFFFFFF), kWidth * kHeight);
}

}  // namespace
