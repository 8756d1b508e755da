// Chart boxes: what a box of a tree, chart, report or label shows of one record (an individual,
// with the marriage the chart follows), composed from the view's items (view_items.h) into a
// line set of the box-text engine (box_text.h) and drawn from it.
//
// The composer walks the items in order, asks for each item's text (ChartBox_ItemText,
// ChartBox_PictureItem), and lays texts, rules and pictures out in the box. A box either keeps
// its format's size and cuts (fixed), or grows to its texts and raises each item's line counts,
// so that a first pass over every box of a chart (the measuring pass) followed by drawing in the
// line-count pass gives every box the same number of lines per item. A text that does not fit
// is composed again in shorter forms (dates, places, names, keywords) before the box fails.
//
// Composition state is program-wide and one box is composed at a time: the running line number
// and the write position in the view's text buffer live from the first box of a sequence (the
// `first` option) to the next first box. Every item text stays in the text buffer until the box
// is drawn, since the line set points into it.
//
// Invariants:
//   (1) Text lines of the line set point into the view's text buffer below the write position;
//       when the buffer grows, the set's text lines are moved with it.
//   (2) Before each item is composed the buffer holds at least kChartBoxItemRoom bytes beyond
//       the write position; item texts are written within that room and end with a zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/views/boxes/box_text.h"
#include "app/views/window/view_state.h"

// The room reserved for each item text beyond the write position.
constexpr std::size_t kChartBoxItemRoom = 40000;
// ChartBox_Compose's text options: an empty individual's name reads as the empty-name text.
constexpr std::uint32_t kChartBoxEmptyName = 0x8000;
// Separators of family boxes.
constexpr std::int32_t kFamilyRuleSpace = 144;
constexpr std::int32_t kFamilyRuleFirst = 45;
constexpr std::int32_t kFamilyRuleNext = 25;
constexpr std::int32_t kItemRuleSpace = 144;

// The seventeen options of one composition, in the order of the composer's arguments.
struct ChartBoxArgs {
  ViewState* view = nullptr;
  DrawCtx* ctx = nullptr;
  std::uint32_t individual = 0;  // 0 for an empty box
  std::uint32_t chartNumber = 0;
  std::uint32_t marriage = 0;
  BoxFormat* format = nullptr;
  BoxLineSet* lines = nullptr;
  bool fixed = false;                    // keep the format's size, cut what does not fit
  bool hideMarriageFacts = false;        // marriage fields and the parents' names stay empty
  std::uint32_t boxNumber = 0;           // non-zero: "[n] " before the first item's text
  bool first = true;                     // start a new line set
  bool lineCountPass = false;            // items take their reserved line counts, padded to them
  int markedLine = -1;                   // the line whose picture is drawn highlighted
  std::uint32_t textOptions = 0;         // kChartBoxEmptyName
  bool sideColumnsPass = false;          // only side-column items; the columns may widen
  std::int32_t* columnWidths = nullptr;  // three widths in; a side-columns pass's out
  bool recordGiven = false;              // compose the record even in a blank chart
};

// The options the measure and draw entry points share.
struct ChartBoxLook {
  bool hideMarriageFacts = false;
  std::uint32_t boxNumber = 0;
  int markedLine = -1;
  bool lineCount = false;  // the line-count pass (unless fitting the width)
  std::uint32_t textOptions = 0;
  bool sideColumns = false;  // family boxes: fit with side columns
  std::int32_t* columnWidths = nullptr;
  bool fitWidth = false;  // two-pass width fitting
  bool thinSeparatorsOff = false;
  // Drawing: the box's own lines, as it was measured alone (empty items dropped when the view
  // drops them), not padded to the lines the chart reserves for each item.
  bool ownLines = false;
};

// ---- Composition ----

// 0, or 1 when a text with no shorter form left did not fit.
int ChartBox_Compose(const ChartBoxArgs& args);
// The individual with its preferred marriage and chart number, then the marriage's other
// children under separators, in one line set. 1 when every part composed.
int ChartBox_ComposeSiblings(const ChartBoxArgs& args, std::uint32_t family_marriage,
                             bool thin_separators_off);

// ---- Measuring ----

// 1 on success, 0 on failure; with fit_width the two-pass width fitting.
int ChartBox_Measure(const ChartBoxArgs& args, bool fit_width);
// Measures a box (not fixed) into the shared line set. Drawing is the caller's.
int ChartBox_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, std::uint32_t individual,
                  std::uint32_t chart_number, std::uint32_t marriage, const ChartBoxLook& look);
int ChartBox_MeasureFamily(ViewState* view, DrawCtx* ctx, BoxFormat* format,
                           std::uint32_t family_marriage, std::uint32_t individual,
                           std::uint32_t chart_number, const ChartBoxLook& look);

// ---- Drawing ----

// The frame, the box composed fixed in the line-count pass, and its lines (clipped).
void ChartBox_DrawFramed(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                         std::uint32_t individual, std::uint32_t chart_number,
                         std::uint32_t marriage, const ChartBoxLook& look);
// The frame when asked, the text when asked; 1 when the text is not asked.
int ChartBox_DrawParts(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                       std::uint32_t individual, std::uint32_t chart_number, std::uint32_t marriage,
                       const ChartBoxLook& look, bool frame, bool text);
// A family box (with family, an individual and a family marriage) or a single box composed into
// text_format, drawn in format's frame.
void ChartBox_DrawFamilyFramed(ViewState* view, DrawCtx* ctx, BoxFormat* format,
                               BoxFormat* text_format, POINT origin, std::uint32_t individual,
                               std::uint32_t chart_number, std::uint32_t marriage,
                               const ChartBoxLook& look, std::uint32_t family_marriage,
                               bool family);
void ChartBox_DrawFramedBox(ViewState* view, DrawCtx* ctx, BoxFormat* format,
                            BoxFormat* text_format, POINT origin, std::uint32_t individual,
                            std::uint32_t chart_number, std::uint32_t marriage,
                            const ChartBoxLook& look);
void ChartBox_DrawFamily(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                         std::uint32_t family_marriage, std::uint32_t individual,
                         std::uint32_t chart_number, const ChartBoxLook& look);

// ---- Widths of text blocks ----

// Column 0: the largest box width less the format's minimum width (0 with no_limit); 1, 2: 0.
void TextBlock_Prepare(ViewState* view, const BoxFormat* format, std::int32_t widths[3],
                       bool no_limit);
// Narrows the format to the limit (the given one for border kinds 3 and 4, else the largest box
// width) and fits the widths into it.
void TextBlock_LimitWidth(ViewState* view, BoxFormat* format, std::int32_t widths[3],
                          std::int32_t limit);

// ---- Item texts ----

// What ChartBox_ItemText and ChartBox_PictureItem hand back besides the text.
struct ChartItemOut {
  bool final = false;            // no shorter form is left
  int valueType = 0;             // the field's value type
  std::uint32_t attachment = 0;  // picture items: the chosen attachment
};

// Composes output line `line` of item `item` in attempt `attempt` into buffer (size bytes,
// always terminated). 1 when the item has a further output line.
int ChartBox_ItemText(ViewState* view, std::uint32_t individual, std::uint32_t chart_number,
                      std::uint32_t marriage, std::uint32_t item, int line, char* buffer,
                      std::size_t size, int attempt, bool hide_marriage_facts,
                      std::uint32_t box_number, std::uint32_t text_options, bool join,
                      std::uint32_t value_index, ChartItemOut* out);
int ChartBox_PictureItem(ViewState* view, std::uint32_t individual, std::uint32_t marriage,
                         std::uint32_t item, int line, char* buffer, std::size_t size,
                         bool hide_marriage_facts, ChartItemOut* out);

// The two formats of a name format code (line 0, line 1) and whether the style mark goes on
// line 1.
void ChartBox_NameFormats(std::uint32_t code, std::int32_t* line0, std::int32_t* line1,
                          bool* mark_on_line1);
