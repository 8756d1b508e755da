// The paper of the export printer sized to a whole chart, for a chart view exported as one PDF
// page: the scale that keeps the page within what the PDF printer takes (128 inches a side, and
// 32767 device dots a side at the PDF resolution), the paper and margins at that scale in tenths
// of a millimetre, and the warning when the chart has to be reduced.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

// The chart is reduced to fit one PDF page.
constexpr unsigned kStrPdfChartReduced = 3223;
// The largest page side, in 1/2400 inch (128 inches), and the most device dots a side.
constexpr float kPdfPageMost = 307200.0f;
constexpr float kPdfDotsMost = 32767.0f;

// The scale in per cent (1 to 100) for a chart of width by height (1/2400 inch) at the PDF
// resolution in dots per inch.
std::uint16_t PdfPage_FitScale(std::int32_t width, std::int32_t height, int resolution);
// Sets the export printer's paper to the chart at its scale (stored in *scale); warns below
// 100 %. Lengths in 1/2400 inch. Returns 1.
int PdfPage_SetSize(HWND window, std::int32_t width, std::int32_t height,
                    std::int32_t horizontal_margin, std::int32_t vertical_margin,
                    std::uint16_t* scale);
// The area the one page holds, in 1/2400 inch: the view's page grid, or the document where it
// reaches beyond the grid (a grid laid out for a sheet narrower than its page overlap counts one
// page however wide the drawing is).
std::uint32_t PdfPage_DrawingWidth(const ViewState* view);
std::uint32_t PdfPage_DrawingHeight(const ViewState* view);
// The paper of the view's whole drawing: the document (the drawing with its title, footnote and
// margins) and the mean of the margins each way.
int ChartLayout_PageExtent(ViewState* view, std::uint16_t* scale);
