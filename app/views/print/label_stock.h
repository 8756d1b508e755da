// The label stock table: the geometry of every sheet, form and card stock the labels and cards
// view prints on, one constant row a stock. A view's settings name the chosen stock by its stock
// number (style key 0x39000, item 114 of the labels set); the page setup lists the rows, the
// print settings take the row's paper, and the labels view lays its labels out from the row
// converted to drawing units.
//
// Stock numbers are kept in family files: a row's number never changes meaning, numbers grow with
// the row, and a number no row carries selects row 0. Lengths in the table are thousandths of an
// inch; LabelStock_ToUnits turns a copied record into 1/2400 inch.
//
// LabelStock, one row and the record copied from it (kept in memory only, never stored):
//   offset  size  field
//        0    16  name: the stock's product code, NUL-terminated; empty for rows known only by
//                 their description
//       16     4  description: string id of the stock's description text (2517 to 2583)
//       20     4  page width            24  4  page height (12000 for continuous forms)
//       28     4  label height          32  4  label width
//       36     2  across: labels a row   38  2  down: rows a page
//       40     4  top: page top to the first row's top
//       44     4  left: page left to the first column's left
//       48     4  horizontal pitch      52  4  vertical pitch
//       56    16  insets of the text: left, top, right, bottom
//       72     4  corner width          76  4  corner height (of the ellipse rounding the outline;
//                 the label width for circular labels, 0 for square corners)
//       80     2  stock number
#pragma once

#include <cstddef>
#include <cstdint>

struct LabelStock {
  char name[16];
  std::uint32_t description;
  std::int32_t pageWidth;
  std::int32_t pageHeight;
  std::int32_t labelHeight;
  std::int32_t labelWidth;
  std::uint16_t across;
  std::uint16_t down;
  std::int32_t top;
  std::int32_t left;
  std::int32_t pitchX;
  std::int32_t pitchY;
  std::int32_t insetLeft;
  std::int32_t insetTop;
  std::int32_t insetRight;
  std::int32_t insetBottom;
  std::int32_t cornerWidth;
  std::int32_t cornerHeight;
  std::uint16_t stockNumber;
};
static_assert(offsetof(LabelStock, description) == 16 && offsetof(LabelStock, across) == 36 &&
              offsetof(LabelStock, top) == 40 && offsetof(LabelStock, cornerHeight) == 76 &&
              offsetof(LabelStock, stockNumber) == 80);

// The stock of a new family file ("5260").
constexpr std::uint16_t kLabelStockDefault = 470;
// The description texts' string ids.
constexpr unsigned kLabelStockFirstText = 2517;
constexpr unsigned kLabelStockLastText = 2583;

// The number of rows (138).
std::uint16_t LabelStock_Count();
// Row n from 0. A row number the table does not have gives row 0.
const LabelStock& LabelStock_Entry(std::uint16_t n);
// The index of the row whose stock number is the low 16 bits of `stock`; 0 when none is.
std::uint16_t LabelStock_Find(std::uint32_t stock);
// Copies row n into the record, stock number included (row 0 for a row the table lacks).
void LabelStock_Get(std::uint16_t n, LabelStock* record);
// The record's fourteen lengths from thousandths of an inch to 1/2400 inch, each truncated
// toward zero (value x 2400 / 1000); counts, description and stock number stay.
void LabelStock_ToUnits(LabelStock* record);

// The paper a row (in thousandths of an inch) is printed on, as the print settings name papers:
// stock's own size (continuous forms and other custom sizes).
int LabelStock_Paper(const LabelStock& stock);
