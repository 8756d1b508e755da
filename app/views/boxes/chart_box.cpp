/*
 * Composes the contents of chart boxes from a view's items and either sizes a box format to them
 * or draws them. A compose asks for the texts of each item in turn, offers them to the box-text
 * engine and, when one is refused, asks for a shorter form until the engine takes it or a final
 * form fails. Growing passes leave the line counts and picture sizes they needed in the items, and
 * the fixed passes that draw read them back. The line set, the write position and the running line
 * number are shared by all boxes, so a box, or a family stacked in one box, must be composed and
 * drawn before the next is begun. Fitting a width takes two composes, the side columns first and
 * then the text in the width that is left.
 */
#include "app/views/boxes/chart_box.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_messages.h"
#include "platform/win/message_queue.h"

namespace {

constexpr std::uint16_t kHourglassFanKind = 49;
constexpr std::uint16_t kPicturePageKind = 12;
// The same number as the line set can hold (kBoxLinesMax), so the item itself sets no tighter
// limit.
constexpr int kLinesUnlimited = 200;
// A composer that keeps finding shorter forms is stopped here and its text cut.
constexpr int kMostAttempts = 24;
constexpr std::uint16_t kPictureMarked = 0x80;

// The composition state of the box sequence under way.
struct ComposeState {
  int line = 0;         // running line number of the box
  std::size_t pos = 0;  // write position in the view's text buffer
};
// Lives on between composes, because the people of a family box are composed one after another
// into the same set. Only a compose marked first sets it back, and a compose begun inside another
// would overwrite its position.
ComposeState g_state;

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

// Makes the text buffer hold `room` bytes beyond the write position. When it has to move, the
// text lines already laid out move with it, so that they keep pointing at their texts.
char* reserve(ViewState* v, BoxLineSet* set, std::size_t room) {
  const std::size_t need = g_state.pos + room;
  // The usual case: the buffer is there and large enough, so nothing moves and no line needs
  // mending.
  if (v->textBuffer != nullptr && ViewText_Capacity(v) >= need) return v->textBuffer + g_state.pos;
  const auto old_base = reinterpret_cast<std::uintptr_t>(v->textBuffer);
  std::size_t offsets[kBoxLinesMax];
  bool inside[kBoxLinesMax] = {};
  for (int i = 0; set != nullptr && i < set->count && old_base != 0; ++i) {
    const BoxLine& l = set->lines[i];
    if (l.kind != kBoxLineText || l.text == nullptr) continue;
    const auto at = reinterpret_cast<std::uintptr_t>(l.text);
    // A line whose text lies elsewhere keeps its pointer; the empty literal that compose_item lays
    // as padding is such a text.
    if (at < old_base || at > old_base + g_state.pos) continue;
    inside[i] = true;
    offsets[i] = at - old_base;
  }
  char* base = ViewText_Reserve(v, need);
  for (int i = 0; set != nullptr && i < set->count; ++i) {
    if (inside[i]) set->lines[i].text = base + offsets[i];
  }
  return base + g_state.pos;
}

// The flags differ by pass. A box that is not fixed grows, and the side-column pass widens its
// columns instead of wrapping. Empty texts are dropped only outside the line-count pass, because
// that pass has to keep the lines reserved for them.
unsigned layout_flags(const ChartBoxArgs& a, bool final) {
  unsigned flags = 0;
  if (!a.fixed) flags |= kBoxGrow;
  // A fixed box tries the shorter forms too before it cuts: only a final form is cut to fit.
  if (final) flags |= kBoxCut;
  if (!a.lineCountPass && a.view->ignoreEmpty != 0) flags |= kBoxOneLine;
  if (a.sideColumnsPass) flags |= kBoxWiden;
  return flags;
}

std::uint16_t& line_count(ViewItem* it, int line) { return it->LineCounts[std::min(line, 3)]; }

// One picture line of a picture item. 0 laid, else the engine's refusal.
int add_picture(const ChartBoxArgs& a, ViewItem* it, std::uint32_t attachment, unsigned flags) {
  ViewState* v = a.view;
  ViewItemPicture& p = it->Picture;
  // Enlarging a small picture is allowed only when the view stretches objects; the alignment flags
  // then place its box within the column.
  std::uint16_t draw = v->stretchObjects != 0 ? 0 : kPictureNoEnlarge;
  if (it->Align == kAlignLeft) draw |= kPictureLeft;
  if (it->Align == kAlignRight) draw |= kPictureRight;
  // The running line number must match the one the caller marked, which is why every path through
  // a compose has to keep that number in step with the lines it lays.
  if (g_state.line == a.markedLine) draw |= kPictureMarked;
  // The engine's placeholder numbers are one above the item's fallback: a fallback of 1 becomes 2,
  // which the drawing shows as a frame.
  const auto placeholder = static_cast<std::uint16_t>(p.PictureFallback + 1);
  std::int32_t fitted_w = 0;
  std::int32_t fitted_h = 0;
  // The picture page gives its picture item the room its slots leave; nothing grows it.
  if (a.fixed || v->kind == kPicturePageKind) {
    // The stored largest sizes are used as they stand and are not raised here, so a fixed pass
    // leaves the measurement untouched.
    return BoxText_AddPictureLine(a.ctx, a.format, a.lines, file_of(v), attachment,
                                  p.PictureMaxWidth, p.PictureMaxHeight, draw, flags, &fitted_w,
                                  &fitted_h, placeholder, it->Column);
  }
  // The line-count pass gives every record the largest size found so far, so that boxes agree.
  // Other growing passes offer the item's own size as a square. The width is then held to the
  // column, except in the side-column pass, where the column is still to widen.
  std::int32_t box_w = a.lineCountPass ? p.PictureMaxWidth : p.PictureSize;
  const std::int32_t box_h = a.lineCountPass ? p.PictureMaxHeight : p.PictureSize;
  if (!a.sideColumnsPass) box_w = std::min(box_w, a.format->column[std::min<int>(it->Column, 2)]);
  const int r =
      BoxText_AddPictureLine(a.ctx, a.format, a.lines, file_of(v), attachment, box_w, box_h, draw,
                             flags, &fitted_w, &fitted_h, placeholder, it->Column);
  if (r == kBoxTextOk) {
    // The sizes only go up here: after a picture fitted 80 wide, one of 60 leaves 80 in place.
    p.PictureMaxWidth = std::max(p.PictureMaxWidth, fitted_w);
    p.PictureMaxHeight = std::max(p.PictureMaxHeight, fitted_h);
  }
  return r;
}

// Lays one output line's text out. 0 when laid; the engine's refusal otherwise.
int add_text(const ChartBoxArgs& a, ViewItem* it, std::uint32_t item, int line, const char* text,
             unsigned flags) {
  ViewState* v = a.view;
  const std::size_t length = std::strlen(text);
  // A run's length has 16 bits, so a longer text is held at 65535 characters instead of wrapping
  // round to a small number.
  TextRun run{text,          static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF)),
              it->TextColor, it->Align,
              it->Font,      static_cast<std::uint16_t>(item)};
  const bool unlimited = !a.lineCountPass && (it->Flags & kItemWraps) != 0;
  // In the line-count pass even a wrapping item is held to the count in its slot, so that records
  // come out with equal heights.
  const int limit = unlimited ? kLinesUnlimited : line_count(it, line);
  // A wrapping item takes the lines its text needs: the engine would pad it to all 200.
  if (unlimited) flags |= kBoxOneLine;
  const std::uint16_t before = a.lines->count;
  if (a.fixed) {
    const int r =
        BoxText_Layout(a.ctx, a.format, a.lines, &run, &kBoxTextBreaks, 0, limit, flags, 0);
    // Only the lines beyond the first are added, because compose_item adds one for every output
    // line. A text wrapped to three lines moves the number by 2 here and 1 there. A fixed pass
    // leaves the item's counts alone.
    if (r == kBoxTextOk) g_state.line += std::max(1, a.lines->count - before) - 1;
    return r;
  }
  BoxTextMeasure m{};
  int r = BoxText_LayoutMeasure(a.ctx, a.format, a.lines, &run, &kBoxTextBreaks, 0, limit, flags, 0,
                                &m);
  if (r != kBoxTextOk) return r;
  // The measure counts only new lines that hold text, so an empty text gives 0 even when the
  // engine has laid a line for it.
  int count = m.lines;
  if (count == 0 && !a.lineCountPass && v->ignoreEmpty == 0) {
    // An empty text keeps one empty line. The engine has laid it already unless it was asked
    // for one line only; a second would make the box taller than its drawing pass.
    if (a.lines->count == before) {
      r = BoxText_Layout(a.ctx, a.format, a.lines, &run, &kBoxTextBreaks, 0, 1, kBoxGrow, 0);
      if (r != kBoxTextOk) return r;
    }
    count = 1;
  }
  std::uint16_t& reserved = line_count(it, line);
  // The slot keeps the most any text has needed: from 2, a text of 3 lines raises it to 3, and a
  // later one of 1 line leaves it there.
  reserved = static_cast<std::uint16_t>(std::max<int>(reserved, count));
  g_state.line += std::max(count, 1) - 1;
  return kBoxTextOk;
}

// One item of the box: every value, every output line, retried in shorter forms. 0, or 1 when
// the box fails.
int compose_item(const ChartBoxArgs& a, std::uint32_t item, std::uint32_t ind, std::uint32_t chart,
                 std::uint32_t mrg) {
  ViewState* v = a.view;
  FamilyFile* file = file_of(v);
  ViewItem* it = View_GetItem(v, item);
  const std::uint32_t code = it->FieldCode;
  const bool picture = code == IND_PHOTO_OBJ || code == MRG_PHOTO_OBJ;
  const bool picture_page = v->kind == kPicturePageKind;
  // An item flagged for each value is run once per value of the fact. The loop below raises a
  // count of 0 to 1, so a record without values still yields its empty or reserved lines.
  const std::uint16_t values = (it->Flags & kItemEachValue) != 0 && file != nullptr
                                   ? Fact_ValueCount(file, ind, mrg, static_cast<FIELDCODE>(code))
                                   : 1;
  for (std::uint16_t value = 0; value < std::max<std::uint16_t>(values, 1); ++value) {
    ChartItemOut out{};
    bool more = true;
    int line = 0;
    for (; more; ++line) {
      for (int attempt = 0;; ++attempt) {
        char* text = reserve(v, a.lines, kChartBoxItemRoom);
        // The result is cleared for each attempt except for the attachment, which stays available
        // to the later lines and attempts of the same value.
        const std::uint32_t kept_attachment = out.attachment;
        out = ChartItemOut{};
        out.attachment = kept_attachment;
        if (picture_page) {
          // The picture page's boxes show its pictures' own texts, which the page's window
          // answers; the record is the picture's number on the page.
          text[0] = 0;
          // The request starts with an empty text and attachment 0, and that is what remains if
          // the view has no window to answer.
          ViewItemTextRequest request{ind, code, text, kChartBoxItemRoom, 0};
          if (v->hwnd != nullptr) {
            SendMessage(v->hwnd, kMsgViewItemText, 0, reinterpret_cast<LPARAM>(&request));
          }
          // The window writes into the buffer itself, so the last byte is closed here before
          // strlen and the layout read the text.
          text[kChartBoxItemRoom - 1] = 0;
          out.attachment = request.attachment;
          more = false;
          // The page has no shorter form to offer, so the first refusal already fails the box.
          out.final = true;
        } else if (picture) {
          more = ChartBox_PictureItem(v, ind, mrg, item, line, text, kChartBoxItemRoom,
                                      a.hideMarriageFacts, &out) != 0;
        } else {
          // The attempt number selects the form: 0 asks for the first one, and each refusal asks
          // again with the next number.
          more = ChartBox_ItemText(v, ind, chart, mrg, item, line, text, kChartBoxItemRoom, attempt,
                                   a.hideMarriageFacts, a.boxNumber, a.textOptions, false, value,
                                   &out) != 0;
        }
        // Attempts count from 0, so the 25th try is forced to be final. It gets the cut flag, and
        // if even that is refused the box fails, which guarantees that the loop ends.
        if (attempt >= kMostAttempts) out.final = true;
        const unsigned flags = layout_flags(a, out.final);
        // The first output line of a picture item is the picture itself; the lines after it are
        // texts and go through add_text.
        const bool picture_line = picture && (line == 0 || picture_page);
        // An empty text lays nothing under the one-line flag, so one is taken off ahead of the
        // increment below and the number stays where it was.
        if ((flags & kBoxOneLine) && text[0] == 0 && !picture_line && !picture_page) --g_state.line;
        int r = kBoxTextOk;
        if (picture_line) {
          r = add_picture(a, it, out.attachment, flags);
        } else {
          r = add_text(a, it, item, line, text, flags);
        }
        if (r != kBoxTextOk) {
          if (out.final) return 1;
          continue;  // the same output line in a shorter form
        }
        // The terminating zero is kept too, so the next text starts behind it. A picture line
        // refers to its attachment, not to this text, so its room is used again.
        if (!picture_line) g_state.pos += std::strlen(text) + 1;
        ++g_state.line;
        break;
      }
    }
    if (!a.lineCountPass && !a.sideColumnsPass) {
      // Keeps the most output lines any record or value has produced, for the padding in a later
      // line-count pass.
      it->OutputLines = static_cast<std::uint16_t>(std::max<int>(it->OutputLines, line));
    } else if (a.lineCountPass && !picture && !picture_page) {
      // A record with fewer output lines than the chart's most (an empty date whose place
      // line is left out) still takes the lines reserved for them, so that boxes line up.
      for (; line < it->OutputLines; ++line) {
        if (add_text(a, it, item, line, "", layout_flags(a, true)) != kBoxTextOk) return 1;
        ++g_state.line;
      }
    }
  }
  return 0;
}

// The format before composing: the largest box width, a fresh height for a first box.
void prepare_format(const ChartBoxArgs& a) {
  BoxFormat* fmt = a.format;
  // Composing starts at the largest width the view allows, and ChartBox_Compose shrinks the format
  // to its lines at the end. Only a first box starts again from height 0; a further person of a
  // family must keep the height already grown.
  fmt->width = a.view->items.maxBoxWidth;
  if (a.first) fmt->height = 0;
  BoxFmt_Init(fmt);
  if (a.first && a.view->kind == kHourglassFanKind) {
    // Takes three quarters of the frame's height off the inner height, rounded up by the integer
    // division: a height of 42 gives 42 - 10 = 32. The inner height stops at 0.
    const std::int32_t cut = fmt->height - fmt->height / 4;
    BoxFmt_SetInnerHeight(fmt, std::max(0, fmt->inner_height - cut));
  }
  if (a.columnWidths != nullptr) BoxFmt_SetColumnWidths(fmt, a.columnWidths);
}

}  // namespace

// Returns 0 on success and 1 on failure, the reverse of the measuring and sibling functions below.
// On a failure the lines laid so far stay in the set, which is what lets a cut box still be drawn
// in part.
int ChartBox_Compose(const ChartBoxArgs& args) {
  ChartBoxArgs a = args;
  ViewState* v = a.view;
  std::uint32_t ind = a.individual;
  std::uint32_t chart = a.chartNumber;
  std::uint32_t mrg = a.marriage;
  // On a blank chart the record numbers become 0, so the items are composed without a person,
  // unless the caller says the record is to be used all the same.
  if (!a.recordGiven && v->blankChart != 0) ind = chart = mrg = 0;
  if (a.first) {
    g_state.line = 1;
    BoxText_Reset(a.ctx, a.lines);
    g_state.pos = 0;
  } else {
    // A further box in the same set keeps the texts and the number of the one before; the extra
    // one moves the number past the end of that box.
    ++g_state.line;
  }
  reserve(v, a.lines, kChartBoxItemRoom);
  if (!a.fixed) prepare_format(a);
  // Items are numbered from 1. They are composed in their stored order, and that order is the
  // order of the lines within a column.
  for (std::uint32_t n = 1; n <= v->items.count; ++n) {
    ViewItem* it = View_GetItem(v, n);
    const std::uint32_t code = it->FieldCode;
    if (a.sideColumnsPass && it->Column == kItemInText) continue;
    if (View_IsPictureItem(code) && a.format->border_kind == kBorderNotched5) continue;
    if (code == RPT_STANDARDNUM && chart == 0) continue;
    if (code == RPT_LINE) {
      // A rule is laid directly, with no shorter form to try, so a fixed box without room for it
      // fails at once.
      if (BoxText_AddRule(a.ctx, a.format, a.lines, a.fixed ? 0u : unsigned{kBoxGrow},
                          kItemRuleSpace, 1, kItemRuleSpace, it->TextColor,
                          it->Column) != kBoxTextOk) {
        return 1;
      }
      ++g_state.line;
      continue;
    }
    if (compose_item(a, n, ind, chart, mrg) != 0) return 1;
  }
  if (a.sideColumnsPass) {
    if (a.columnWidths != nullptr) {
      // The widest need is kept over several calls, since a family composes each of its people
      // with the same width array.
      a.columnWidths[1] = std::max(a.columnWidths[1], a.format->column[1]);
      a.columnWidths[2] = std::max(a.columnWidths[2], a.format->column[2]);
    }
    return 0;
  }
  // A fixed format belongs to a box already sized, and the picture page gives its box a size of
  // its own; only the others are drawn in around their lines.
  if (!a.fixed && v->kind != kPicturePageKind) BoxFmt_ShrinkToLines(a.format, a.lines);
  return 0;
}

// Stacks the individual and then the children of the family marriage in one box, with a spanning
// rule between people. Returns 1 when everything was laid and 0 otherwise. A failure is
// remembered, but the remaining people are still tried.
int ChartBox_ComposeSiblings(const ChartBoxArgs& args, std::uint32_t family_marriage,
                             bool thin_separators_off) {
  FamilyFile* file = file_of(args.view);
  bool all = true;
  bool started = false;
  if (args.individual != 0) {
    ChartBoxArgs a = args;
    a.marriage = file != nullptr ? Ind_GetPreferredMarriage(file, args.individual) : 0;
    a.first = true;
    all = ChartBox_Compose(a) == 0;
    started = true;
  }
  const std::uint32_t children = file != nullptr ? Mrg_GetChildCount(file, family_marriage) : 0;
  int separators = 0;
  for (std::uint32_t i = 1; i <= children; ++i) {
    const std::uint32_t child = Mrg_GetChild(file, family_marriage, i);
    // The individual already stands first, so their own place among the children is skipped, as is
    // an empty place.
    if (child == 0 || child == args.individual) continue;
    // The rule goes ahead of each person except the first one composed. The first rule takes one
    // thickness and later ones the other, unless thin separators are off, when all take the first.
    if (started) {
      const std::int32_t thickness =
          separators == 0 || thin_separators_off ? kFamilyRuleFirst : kFamilyRuleNext;
      if (BoxText_AddRule(args.ctx, args.format, args.lines, args.fixed ? 0u : unsigned{kBoxGrow},
                          kFamilyRuleSpace, thickness, kFamilyRuleSpace,
                          args.view->items.common.line, kBoxRuleSpanning) != kBoxTextOk) {
        all = false;
      }
      ++separators;
    }
    ChartBoxArgs a = args;
    a.individual = child;
    // With chart number 0, the standard-number item is left out for the children.
    a.chartNumber = 0;
    a.marriage = Ind_GetPreferredMarriage(file, child);
    // Only the first person composed resets the set and the buffer. A child marked first after
    // someone else would wipe out the lines above it.
    a.first = !started;
    a.boxNumber = 0;
    if (ChartBox_Compose(a) != 0) all = false;
    started = true;
  }
  return all ? 1 : 0;
}

// ---- Measuring ----

namespace {

using ComposeFn = int (*)(const ChartBoxArgs& args, const void* extra);

// Carries the family's arguments through the untyped pointer of fit_width; it has to be passed
// together with compose_family, which casts it back.
struct FamilyExtra {
  std::uint32_t marriage;
  bool thin_off;
};
// Turns the 0 for success into the 1 that fit_width and its callers expect.
int compose_single(const ChartBoxArgs& a, const void*) { return ChartBox_Compose(a) == 0 ? 1 : 0; }
int compose_family(const ChartBoxArgs& a, const void* extra) {
  const auto* f = static_cast<const FamilyExtra*>(extra);
  return ChartBox_ComposeSiblings(a, f->marriage, f->thin_off);
}

// The two-pass width fitting: the side columns first, widening as they need, then the text
// beside them in the width that is left. 1 on success.
int fit_width(const ChartBoxArgs& args, ComposeFn compose, const void* extra, bool first_fixed) {
  ViewState* v = args.view;
  std::int32_t widths[3] = {};
  TextBlock_Prepare(v, args.format, widths, false);
  View_ResetItemLayout(v);
  ChartBoxArgs side = args;
  side.sideColumnsPass = true;
  side.columnWidths = widths;
  side.fixed = first_fixed;
  // The result is not looked at: this pass is run for the side widths it leaves in the array, and
  // the second pass decides success.
  compose(side, extra);
  TextBlock_LimitWidth(v, args.format, widths, 0);
  // The side pass has stored line counts and picture sizes in the items, so they are reset again
  // before the text is composed.
  View_ResetItemLayout(v);
  ChartBoxArgs text = args;
  text.fixed = false;
  text.sideColumnsPass = false;
  text.columnWidths = widths;
  const int r = compose(text, extra);
  if (args.columnWidths != nullptr) std::copy(widths, widths + 3, args.columnWidths);
  return r;
}

// Every box starts as a first one on the shared work set, so the lines of the box before are gone
// as soon as the new one is composed.
ChartBoxArgs measure_args(ViewState* view, DrawCtx* ctx, BoxFormat* format,
                          std::uint32_t individual, std::uint32_t chart, std::uint32_t marriage,
                          const ChartBoxLook& look) {
  ChartBoxArgs a;
  a.view = view;
  a.ctx = ctx;
  a.individual = individual;
  a.chartNumber = chart;
  a.marriage = marriage;
  a.format = format;
  a.lines = BoxText_GetWork();
  a.hideMarriageFacts = look.hideMarriageFacts;
  a.boxNumber = look.boxNumber;
  a.first = true;
  a.markedLine = look.markedLine;
  a.textOptions = look.textOptions;
  a.columnWidths = look.columnWidths;
  return a;
}

}  // namespace

// Returns 1 on success. With fit, the two passes set the side-column flag themselves, while the
// line-count flag is carried over as given.
int ChartBox_Measure(const ChartBoxArgs& args, bool fit) {
  if (fit) return fit_width(args, compose_single, nullptr, false);
  return ChartBox_Compose(args) == 0 ? 1 : 0;
}

// Paints nothing: it composes to size the format and leaves the laid lines in the shared set.
int ChartBox_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, std::uint32_t individual,
                  std::uint32_t chart_number, std::uint32_t marriage, const ChartBoxLook& look) {
  ChartBoxArgs a = measure_args(view, ctx, format, individual, chart_number, marriage, look);
  a.markedLine = -1;
  a.recordGiven = true;  // measured with the record, so that a blank chart is drawn this size
  // Fitting excludes both special passes here, because fit_width copies these arguments and runs
  // its own sequence of passes.
  a.lineCountPass = look.lineCount && !look.fitWidth;
  a.sideColumnsPass = look.sideColumns && !look.fitWidth;
  return ChartBox_Measure(a, look.fitWidth);
}

int ChartBox_MeasureFamily(ViewState* view, DrawCtx* ctx, BoxFormat* format,
                           std::uint32_t family_marriage, std::uint32_t individual,
                           std::uint32_t chart_number, const ChartBoxLook& look) {
  ChartBoxArgs a = measure_args(view, ctx, format, individual, chart_number, 0, look);
  a.markedLine = -1;
  a.recordGiven = true;
  const FamilyExtra extra{family_marriage, look.thinSeparatorsOff};
  // Fitting a family needs both switches. With fitWidth alone the family is composed once in an
  // ordinary pass, without the line counts.
  if (look.fitWidth && look.sideColumns) return fit_width(a, compose_family, &extra, false);
  a.lineCountPass = look.lineCount && !look.fitWidth;
  return compose_family(a, &extra);
}

// ---- Drawing ----

namespace {
// Asks for vertical centring only when the view also drops empty texts.
bool centre_of(const ViewState* v) { return v->ignoreEmpty != 0 && v->centerIfEmpty != 0; }
}  // namespace

void ChartBox_DrawFramed(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                         std::uint32_t individual, std::uint32_t chart_number,
                         std::uint32_t marriage, const ChartBoxLook& look) {
  ChartBox_DrawParts(view, ctx, format, origin, individual, chart_number, marriage, look, true,
                     true);
}

// The frame goes first so that the text lies on top of it. Returns 1 for a box drawn whole, and
// also when only the frame was asked for.
int ChartBox_DrawParts(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                       std::uint32_t individual, std::uint32_t chart_number, std::uint32_t marriage,
                       const ChartBoxLook& look, bool frame, bool text) {
  if (frame) Box_Draw(ctx, format, origin);
  if (!text) return 1;
  ChartBoxArgs a = measure_args(view, ctx, format, individual, chart_number, marriage, look);
  a.fixed = true;
  // Unless the box is to use its own lines, each item takes the counts reserved during measuring,
  // so that the same item falls at the same height in every box.
  a.lineCountPass = !look.ownLines;
  // 0 tells the caller the text was cut: a box too short for its lines lays out only what fits,
  // down to nothing at all.
  const std::uint16_t wanted = view->items.count;
  const bool cut = ChartBox_Compose(a) != 0 || (wanted != 0 && a.lines->count == 0);
  // Drawn even after a failed compose, with clipping on: the lines that did fit are shown.
  BoxText_Draw(ctx, a.lines, format, origin, centre_of(view) ? 1 : 0, 1);
  return cut ? 0 : 1;
}

// The text is composed in one format but drawn at the place of another, the frame's. The family
// form needs both an individual and a family marriage; without either, a single box is composed.
void ChartBox_DrawFamilyFramed(ViewState* view, DrawCtx* ctx, BoxFormat* format,
                               BoxFormat* text_format, POINT origin, std::uint32_t individual,
                               std::uint32_t chart_number, std::uint32_t marriage,
                               const ChartBoxLook& look, std::uint32_t family_marriage,
                               bool family) {
  Box_Draw(ctx, format, origin);
  ChartBoxArgs a = measure_args(view, ctx, text_format, individual, chart_number, marriage, look);
  a.fixed = true;
  a.lineCountPass = true;
  if (family && individual != 0 && family_marriage != 0) {
    ChartBox_ComposeSiblings(a, family_marriage, look.thinSeparatorsOff);
  } else {
    ChartBox_Compose(a);
  }
  std::int32_t widths[3];
  BoxFmt_GetColumnWidths(text_format, widths);
  // The lines were wrapped and aligned for the text format's columns, so the frame's format takes
  // over those widths before it places them.
  std::copy(widths, widths + 3, format->column);
  BoxText_Draw(ctx, a.lines, format, origin, centre_of(view) ? 1 : 0, 1);
}

// The single-person form: marriage 0 and false keep the siblings out.
void ChartBox_DrawFramedBox(ViewState* view, DrawCtx* ctx, BoxFormat* format,
                            BoxFormat* text_format, POINT origin, std::uint32_t individual,
                            std::uint32_t chart_number, std::uint32_t marriage,
                            const ChartBoxLook& look) {
  ChartBox_DrawFamilyFramed(view, ctx, format, text_format, origin, individual, chart_number,
                            marriage, look, 0, false);
}

void ChartBox_DrawFamily(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                         std::uint32_t family_marriage, std::uint32_t individual,
                         std::uint32_t chart_number, const ChartBoxLook& look) {
  Box_Draw(ctx, format, origin);
  ChartBoxArgs a = measure_args(view, ctx, format, individual, chart_number, 0, look);
  const FamilyExtra extra{family_marriage, look.thinSeparatorsOff};
  if (look.fitWidth) {
    // Fits the widths again while drawing, so the items' stored counts are replaced by those of
    // this family. On a blank chart the side pass keeps the format fixed instead of growing it.
    fit_width(a, compose_family, &extra, view->blankChart != 0);
  } else {
    a.fixed = true;
    a.lineCountPass = true;
    compose_family(a, &extra);
  }
  BoxText_Draw(ctx, a.lines, format, origin, 0, 1);
}

// ---- Widths of text blocks ----

void TextBlock_Prepare(ViewState* view, const BoxFormat* format, std::int32_t widths[3],
                       bool no_limit) {
  // A copy set up from size zero shows how much width the frame takes by itself. With a largest
  // box width of 300 and a frame that needs 20, column 0 is offered 280; the caller's format stays
  // as it is.
  BoxFormat least = *format;
  least.width = 0;
  least.height = 0;
  BoxFmt_Init(&least);
  widths[0] = no_limit ? 0 : std::max(0, view->items.maxBoxWidth - least.width);
  widths[1] = 0;
  widths[2] = 0;
}

void TextBlock_LimitWidth(ViewState* view, BoxFormat* format, std::int32_t widths[3],
                          std::int32_t limit) {
  // A limit of 0 means none was given: the view's largest box width holds then too.
  const bool own_limit =
      format->border_kind == kBorderPlainAtOrigin || format->border_kind == kBorderPlain4;
  // Only the two plain borders obey the caller's limit: 250 against a view maximum of 300 gives
  // 250 for them and 300 for the rest.
  const std::int32_t most = own_limit && limit > 0 ? limit : view->items.maxBoxWidth;
  if (format->width > most) {
    format->width = most;
    // The format's inner measures follow from its width, so they must be worked out again before
    // the columns are fitted.
    BoxFmt_Init(format);
  }
  // Column 0 is offered the full width and the side columns bring the widths they were found to
  // need. The fitting settles the three in the format, and the last call reads them back for the
  // caller.
  widths[0] = most;
  BoxFmt_FitColumns(format, widths);
  BoxFmt_GetColumnWidths(format, widths);
}
