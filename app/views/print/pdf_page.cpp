/*
 * Sizes the export printer's paper to a whole drawing. ChartLayout_PageExtent adds title, footnote
 * and margins to the drawing, and PdfPage_SetSize asks PdfPage_FitScale for a percentage and
 * passes the reduced lengths to the driver shared with pdf_export.cpp. The caller has to make its
 * device context afterwards and draw at the returned scale.
 */
#include "app/views/print/pdf_page.h"

#include <algorithm>
#include <cstdint>

#include "app/views/print/pdf_export.h"
#include "platform/win/message_box.h"
#include "platform/win/pdf_driver.h"
#include "wrapper/message_boxes.h"

namespace {

// A length in 1/2400 inch at scale s as whole tenths of a millimetre.
int Tenths(std::int32_t length, float s) {
  // The result is truncated, unlike that of Pdf_TenthsMm: 2400 units at scale 0.5 give 1 x 0.5 x
  // 254 = 127.
  return static_cast<int>(static_cast<float>(length) / 2400.0f * s * 254.0f);
}

}  // namespace

std::uint16_t PdfPage_FitScale(std::int32_t width, std::int32_t height, int resolution) {
  // An empty side limits nothing.
  const float w = static_cast<float>(std::max(width, 1));
  const float h = static_cast<float>(std::max(height, 1));
  const float dpi = static_cast<float>(std::max(resolution, 1));
  const float s1 = std::min(kPdfPageMost / w, kPdfPageMost / h);
  // A side of 240000 units is 100 inches, or 60000 dots at 600 dpi: the side limit allows 1.28,
  // the dot limit 32767 / 60000 = 0.546, and 54 per cent comes out.
  const float s2 = std::min(kPdfDotsMost / (w / 2400.0f * dpi), kPdfDotsMost / (h / 2400.0f * dpi));
  const float s = std::min({s1, s2, 1.0f});
  // However large the chart, the page keeps something to print on: never below 1 %.
  return static_cast<std::uint16_t>(std::max(1, static_cast<int>(s * 100.0f)));
}

int PdfPage_SetSize(HWND window, std::int32_t width, std::int32_t height,
                    std::int32_t horizontal_margin, std::int32_t vertical_margin,
                    std::uint16_t* scale) {
  *scale = PdfPage_FitScale(width, height, Pdf_GetResolution());
  const float s = static_cast<float>(*scale) / 100.0f;
  if (*scale < 100) MsgBox_StringId(window, kStrPdfChartReduced, MB_OK | MB_ICONEXCLAMATION);
  HPDFDRIVER driver = Pdf_GetPrinter();
  SetPaperSize(driver, kPdfPaperUser);
  SetPaperWidth(driver, Tenths(width, s));
  SetPaperLength(driver, Tenths(height, s));
  SetHorizontalMargin(driver, Tenths(horizontal_margin, s));
  SetVerticalMargin(driver, Tenths(vertical_margin, s));
  SetDefaultConfigEx(driver);
  return 1;
}

std::uint32_t PdfPage_DrawingWidth(const ViewState* view) {
  return std::max(view->extentWidth, view->docWidth);
}

std::uint32_t PdfPage_DrawingHeight(const ViewState* view) {
  return std::max(view->extentHeight, view->docHeight);
}

int ChartLayout_PageExtent(ViewState* view, std::uint16_t* scale) {
  const std::int64_t width =
      std::int64_t{PdfPage_DrawingWidth(view)} + view->margins.left + view->margins.right;
  const std::int64_t height = std::int64_t{PdfPage_DrawingHeight(view)} + view->titleHeight +
                              view->footnoteHeight + view->margins.top + view->margins.bottom;
  // The sums are 64-bit, so an enormous drawing is capped here and cannot wrap to a negative
  // length.
  constexpr std::int64_t kMost = INT32_MAX;
  return PdfPage_SetSize(view->hwnd, static_cast<std::int32_t>(std::min(width, kMost)),
                         static_cast<std::int32_t>(std::min(height, kMost)),
                         (view->margins.left + view->margins.right) / 2,
                         (view->margins.top + view->margins.bottom) / 2, scale);
}
