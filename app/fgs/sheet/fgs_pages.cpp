// The second half of a build and the drawing of a page: the items are laid out at their final
// widths and cut into pages, carrying what did not fit; a page is drawn from the page list.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/fgs/sheet/fgs_blocks.h"
#include "app/fgs/sheet/fgs_sheet.h"
#include "app/fgs/sheet/fgs_split.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/family_links.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

std::uint32_t oversize_warning(const FgsView* view, int kind) {
  if (view->ldsLayout) return kFgsWarnLds;
  return FGSheet_IsStandardKind(kind) ? kFgsWarnStandard : kFgsWarnDetail;
}

// The item before a fill item whose rows it repeats: the preceding child row, or the one before
// a child's notes.
std::int32_t fill_source(const FgsView* view, std::uint32_t index) {
  // A result of -1 means there is no row to repeat, and draw_fill then does nothing.
  if (index == 0) return -1;
  std::uint32_t k = index - 1;
  if (FGSheet_IsNotesKind(view->items[k].kind)) {
    if (k == 0) return -1;
    --k;
  }
  const int kind = view->items[k].kind;
  return kind == kFgsChild || kind == kFgsBlankChild ? static_cast<std::int32_t>(k) : -1;
}

// Measures the ten digits one at a time, because their widths may differ in the font. The run
// points at a single character with no terminator, so length must be 1. The fallback is used when
// nothing measures wider than 0.
std::int32_t widest_digit(DrawCtx* ctx, const TextRun& format, std::int32_t fallback) {
  std::int32_t widest = 0;
  for (char d = '0'; d <= '9'; ++d) {
    TextRun run = format;
    run.text = &d;
    run.length = 1;
    std::int32_t height = 0, width = 0;
    BoxText_LineExtent(ctx, &run, &height, &width);
    widest = std::max(widest, width);
  }
  return widest > 0 ? widest : fallback;
}

// Kind 6: as many copies of the row before it as fit down to the limit, numbered on.
void draw_fill(FgsView* view, DrawCtx* ctx, std::uint32_t index, std::int32_t* y, int first,
               int pass, const TextRun& format) {
  const std::int32_t source = fill_source(view, index);
  if (source < 0) return;
  FgsItem& row = view->items[static_cast<std::uint32_t>(source)];
  if (pass == kFgsMeasure) {
    const std::int32_t digit = widest_digit(ctx, format, FGSheet_PageHeight(view) / 12);
    // Written to the repeated row, not to the fill item: column 0 must hold any two-digit number,
    // since the copies count on from the row's own. A digit width of 110 gives 222.
    row.columns[0].width = 2 * digit + 2;
    return;
  }
  // At the top of a page the row to repeat is not on this page, so nothing is filled in.
  if (first) return;
  const std::int32_t start = *y;
  std::int32_t probe = start;
  // A trial layout of one copy gives the row height. If the copy would be cut, no rows are drawn;
  // otherwise, with a limit of 15000, a start of 12100 and a height of 700, 2900 / 700 gives 4
  // rows.
  const int carry = FGSheet_DrawItem(view, ctx, static_cast<std::uint32_t>(source), &probe, 0, 1, 0,
                                     kFgsPaginate, nullptr);
  const std::int32_t h = probe - start;
  const FgsItem& fill = view->items[index];
  const std::int32_t rows = (carry != 0 || h <= 0) ? 0 : (fill.limit - start) / h;
  const std::uint16_t saved = row.subIndex;
  const std::int32_t saved_limit = row.limit;
  // The source row is borrowed for the copies: it takes the fill's limit and a rising sub index.
  // Both are put back afterwards, or the next drawing of the page would number the rows wrongly.
  row.limit = fill.limit;
  std::int32_t at = start;
  for (std::int32_t k = 0; k < rows; ++k) {
    ++row.subIndex;
    FGSheet_DrawItem(view, ctx, static_cast<std::uint32_t>(source), &at, 0, 1, 0, pass, nullptr);
  }
  // y also goes back to where the fill started, so filling a page never causes a page break.
  row.subIndex = saved;
  row.limit = saved_limit;
  *y = start;
}

}  // namespace

// Items of these kinds may continue on the next page. FGSheet_SplitRange moves an item of another
// kind to the next page whole, unless it already stands at the top of one.
bool FGSheet_KindIsCuttable(int kind) {
  return kind == kFgsSpouse || kind == kFgsChild || kind == kFgsLineage ||
         FGSheet_IsNotesKind(kind);
}

std::uint32_t FGSheet_ItemMarriage(FgsView* view, std::uint32_t record, std::uint32_t index) {
  const int kind = view->items[index].kind;
  // Depends on the order of the kind values: those below kFgsPersonHeader belong to standard pages
  // and always use the view's marriage. In the detail sections only the spouses do, and others use
  // their preferred marriage, as in FGSheet_AddPersonDetails.
  if (kind < kFgsPersonHeader) return view->marriage;
  const bool spouse =
      view->personCount > 0 &&
      ((record == view->persons[0] && view->roles[0] != 2) ||
       (view->personCount > 1 && record == view->persons[1] && view->roles[1] != 2));
  if (spouse) return view->marriage;
  FamilyFile* file = FGSheet_File(view);
  return record != 0 && file != nullptr ? Ind_GetPreferredMarriage(file, record) : 0;
}

void FGSheet_ItemTextFormat(FgsView* view, BoxFormat* box, TextRun* text, int position) {
  std::memset(box, 0, sizeof *box);
  box->fill = kNoBrushColor;
  std::memset(text, 0, sizeof *text);
  text->text = "";
  if (view->mode == kFgsIndNotes || view->mode == kFgsMrgNotes) {
    text->font = view->givenFont;
    text->color = 0;
    return;
  }
  const auto id = static_cast<std::uint32_t>(position);
  // Only the font has two sources; the text colour comes from the view item either way.
  if (id >= kViewBuiltinFirst && id <= kViewBuiltinLast) {
    text->font = View_GetItem(&view->head, id)->Font;
  } else {
    text->font = static_cast<std::uint16_t>(FGSheet_ItemFont(view, position, false));
  }
  text->color = View_GetItem(&view->head, id)->TextColor;
}

// Called with draw 0 while the pages are cut and with draw 1 when one is drawn. Both must move y
// by the same amount, or the items would not land where the page cut expected them. Modes other
// than kFgsSheet have no header and leave y alone.
void FGSheet_DrawPageHeader(FgsView* view, DrawCtx* ctx, std::uint32_t, std::int32_t* y, int draw) {
  if (view->mode != kFgsSheet) return;
  BoxFormat box;
  TextRun text;
  FGSheet_ItemTextFormat(view, &box, &text, static_cast<int>(kItemTitleCount));
  const std::int32_t W = FGSheet_PageWidth(view);
  const std::int32_t H = FGSheet_PageHeight(view);
  char date[kFgsSettingText] = "";
  FamilyFile* file = FGSheet_File(view);
  if (file != nullptr) {
    Style_GetString(file, view->head.styleSet, 0, 0, StyleKey_Make(kFgsKeyPreparerDate, 0), date,
                    sizeof date);
  }
  FGSheet_TextLine(ctx, &box, &text, date, 0, W - 1, kAlignRight, 0, *y, H, 0, 0, draw);
  // The title is composed in the view's text buffer, which the notes also use.
  const char* composed = ChartBox_CountText(&view->head);
  const std::string title = composed != nullptr ? composed : "";
  // Clears the height the date line left, so that y moves down by the title's line only; the two
  // share one line, the date at the right and the title at the left.
  box.height = 0;
  FGSheet_TextLine(ctx, &box, &text, title.c_str(), 0, W, kAlignLeft, 0, *y, H, 0, 0, draw);
  *y += box.height;
  box.height = 0;
  // Kept for the blocks, which start here when the y they are given is 0 or less.
  view->headerHeight = *y;
}

// Runs one item through a pass. Returns 0 when the item was placed to its end, otherwise the carry
// with which the next page has to continue it. A break request means nothing of it was placed and
// it should begin the next page.
int FGSheet_DrawItem(FgsView* view, DrawCtx* ctx, std::uint32_t index, std::int32_t* y, int first,
                     int close, std::int32_t carry, int pass, int* break_request) {
  if (break_request != nullptr) *break_request = 0;
  if (index >= view->itemCount) return 0;
  FamilyFile* file = FGSheet_File(view);
  const FgsItem item = view->items[index];
  const std::uint32_t m = FGSheet_ItemMarriage(view, item.record, index);
  BoxFormat box;
  TextRun text;
  FGSheet_ItemTextFormat(view, &box, &text, item.fieldPosition);
  const bool notes = FGSheet_IsNotesKind(item.kind);
  // A continued item is laid out from above the page's top, so the part already printed falls
  // outside: with a carry of 5000 it starts at -5000. Notes are excluded because their carry is a
  // position in the text, not a height.
  if (first && carry != 0 && !notes) *y = -carry;
  const std::int32_t y0 = *y;
  int stop = 0;
  switch (item.kind) {
    case kFgsSpouse: {
      std::uint32_t record = 0;
      if (m != 0 && file != nullptr) {
        // The person comes from the marriage by sub index, not from the item's record; without a
        // marriage it is the owner's current individual.
        record = item.subIndex == 1 ? Mrg_GetWife(file, m) : Mrg_GetHusband(file, m);
      } else if (view->owner != nullptr) {
        record = view->owner->current_ind;
      }
      stop =
          FgsBlock_Spouse(view, ctx, &box, &text, index, record, m, y, first, pass, break_request);
      break;
    }
    case kFgsChild: {
      // Children of a marriage are numbered from 1 and sub indexes from 0. The blank rows never
      // come this way, as they have a kind of their own.
      const std::uint32_t child = file != nullptr && view->marriage != 0
                                      ? Mrg_GetChild(file, view->marriage, item.subIndex + 1u)
                                      : item.record;
      const std::uint32_t child_marriage =
          child != 0 && file != nullptr ? Ind_GetPreferredMarriage(file, child) : 0;
      stop = FgsBlock_Child(view, ctx, &box, &text, index, child, child_marriage, y, first, pass,
                            break_request);
      break;
    }
    case kFgsMarriagePicture:
      FgsBlock_MarriagePicture(view, ctx, &box, index, m, y, pass);
      return 0;
    case kFgsPreparer:
      FgsBlock_Preparer(view, ctx, &box, &text, index, y, pass);
      return 0;
    case kFgsEmptySpouse:
      stop = FgsBlock_Spouse(view, ctx, &box, &text, index, 0, m, y, first, pass, nullptr);
      break;
    case kFgsBlankChild:
      stop = FgsBlock_BlankChild(view, ctx, &box, &text, index, 0, 0, y, first, pass);
      break;
    case kFgsBlankFill:
      draw_fill(view, ctx, index, y, first, pass, text);
      return 0;
    case kFgsPersonHeader:
      FgsBlock_PersonHeader(view, ctx, &box, &text, index, item.record, m, y, close, pass,
                            break_request);
      return 0;
    case kFgsLineage:
      stop = FgsBlock_Lineage(view, ctx, &box, &text, index, item.record, m, y, pass);
      break;
    case kFgsAddress:
      stop = FgsBlock_Address(view, ctx, &box, &text, index, item.record, m, y, pass);
      break;
    case kFgsMedical:
      stop = FgsBlock_Medical(view, ctx, &box, &text, index, item.record, m, y, pass);
      break;
    case kFgsMrgFactsHeader:
      stop = FgsBlock_MarriageHeader(view, ctx, &box, &text, index, item.record, m, y, pass);
      break;
    case kFgsIndFact:
      FgsBlock_IndFactLine(view, ctx, &box, &text, index, item.record, m, y, first, close, pass);
      return 0;
    case kFgsMrgFact:
      FgsBlock_MrgFactLine(view, ctx, &box, &text, index, item.record, m, y, first, close, pass);
      return 0;
    default:
      // The block's result is already the next carry in its own terms, so it is returned without
      // the height arithmetic below.
      return static_cast<int>(FgsBlock_Notes(view, ctx, &box, &text, index, item.record, m, y,
                                             static_cast<std::uint32_t>(std::max(carry, 0)), pass,
                                             break_request));
  }
  if (stop == 0) return 0;
  if (!first && stop == y0) {
    // Nothing of the item fits below the items above it: it begins the next page, as a
    // block's own fit test asks; a carry of 0 would count it as placed.
    if (break_request != nullptr) *break_request = 1;
    return 0;
  }
  // The carry is the total height already placed. An item begun at 9000 and cut at 14000 returns
  // 5000; continued from -5000 and cut again at 13000, it returns 18000.
  return first ? stop + (carry > 0 ? carry : 0) : stop - y0;
}

// ---- Splitting ----

void FGSheet_SplitRange(FgsView* view, std::uint32_t first, std::uint32_t last,
                        std::int32_t page_limit, std::int32_t reserve, bool has_preparer,
                        const FgsLayoutFn& layout, const FgsHeaderFn& header) {
  const std::int32_t H = FGSheet_PageHeight(view);
  const std::uint32_t count = view->itemCount;
  auto kind_at = [&](std::uint32_t k) { return k < count ? view->items[k].kind : -1; };
  // pf is the first item of the open page, c the carry that item came in with, and r the carry the
  // current item leaves. An item that does not fit closes the page and is laid out again as the
  // first of the next one.
  std::uint32_t pf = first;
  std::int32_t y = 0;
  std::int32_t c = 0;
  std::int32_t r = 0;
  std::uint32_t i = first;
  while (i <= last) {
    if (i == pf) header(&y);
    FgsItem& item = view->items[i];
    // The item just above the preparer block must stop where that block begins. With a blank row
    // and its fill in between, both need the lower limit, as the fill copies the row down to it.
    const bool before_preparer = kind_at(i + 1) == kFgsPreparer ||
                                 (item.kind == kFgsBlankChild && kind_at(i + 1) == kFgsBlankFill &&
                                  kind_at(i + 2) == kFgsPreparer);
    item.limit = has_preparer && before_preparer ? reserve : page_limit;
    const std::int32_t y0 = y;
    int break_request = 0;
    const bool at_top = i == pf;
    // Each item is tried as if it were the last of its page, with its frame closed, so whatever
    // line ends a page has room for its closing rule.
    r = layout(i, &y, at_top ? 1 : 0, 1, at_top ? c : 0, &break_request);
    // A page that cannot begin the item, or places nothing more of it, would come back
    // forever: the item holds a line taller than any page.
    if (at_top && (break_request != 0 || (r != 0 && c != 0 && r <= c))) view->items[0].fits = 0;
    // The flag sits on item 0, whichever item failed, and FGSheet_Paginate reads it there to drop
    // the whole build.
    if (view->items[0].fits == 0) {
      FGSheet_SetWarning(view, kFgsWarnLineTooTall);
      return;
    }
    WaitBox(i, count, 1);
    const int kind = view->items[i].kind;
    // Forgets the partial placing and pushes y past the page end, so the code below moves the item
    // to the next page whole. At the top of a page the cut stands, since another page would offer
    // no more room.
    if (r != 0 && !at_top && !FGSheet_KindIsCuttable(kind)) {
      r = 0;
      y = H + 1;
    }
    if (break_request != 0) {
      // i - 1 cannot fall below pf: a break request at the top of a page has already ended the
      // function above.
      FGSheet_AddPage(view, pf, i - 1, c);
      pf = i;
      c = r = y = 0;
      continue;
    }
    if (y > page_limit || r != 0) {
      std::uint32_t next = i;
      // Three outcomes: a cut item ends this page and opens the next with its carry; an item too
      // tall but not cut stays alone on its page with a warning, and the next one follows; any
      // other item waits for the next page.
      if (r != 0) {
        FGSheet_AddPage(view, pf, i, c);
      } else if (at_top) {
        FGSheet_SetWarning(view, oversize_warning(view, kind));
        FGSheet_AddPage(view, pf, i, c);
        next = i + 1;
      } else {
        FGSheet_AddPage(view, pf, i - 1, c);
      }
      pf = next;
      y = 0;
      c = r;
      i = next;
      continue;
    }
    // The line fits and the page goes on, so it is laid out again from the same y without closing
    // the frame. Otherwise y would include a closing rule after every line.
    if (kind == kFgsIndFact || kind == kFgsMrgFact) {
      y = y0;
      r = layout(i, &y, at_top ? 1 : 0, 0, at_top ? c : 0, &break_request);
    }
    ++i;
  }
  // If the last item was too tall and took a page of its own, pf is already past last and no empty
  // page is added.
  if (y != 0 && pf <= last) FGSheet_AddPage(view, pf, last, c);
  // The preparer block is fixed to the foot of the page, starting at the height kept free for it.
  // reserve equal to H means no room was kept, and it stays where it fell.
  if (reserve != H && view->items[last].kind == kFgsPreparer) {
    view->items[last].top = reserve;
    view->items[last].limit = H + kFgsTextMargin;
  }
}

void FGSheet_PaginateRange(FgsView* view, DrawCtx* ctx, std::uint32_t first, std::uint32_t last,
                           std::int32_t page_limit, std::int32_t reserve) {
  FGSheet_SplitRange(
      view, first, last, page_limit, reserve, FGSheet_HasPreparer(view),
      [&](std::uint32_t index, std::int32_t* y, int is_first, int close, std::int32_t carry,
          int* break_request) {
        return FGSheet_DrawItem(view, ctx, index, y, is_first, close, carry, kFgsPaginate,
                                break_request);
      },
      [&](std::int32_t* y) { FGSheet_DrawPageHeader(view, ctx, 0, y, 0); });
}

void FGSheet_PaginateStandard(FgsView* view, DrawCtx* ctx, std::uint32_t* index) {
  const std::uint32_t first = *index;
  // Takes in the following items of the same field position and the same class of kind, so two
  // standard pages in the field list are cut separately. On return the index is just past the
  // range.
  const std::uint16_t position = view->items[first].fieldPosition;
  std::uint32_t last = first;
  while (last + 1 < view->itemCount && view->items[last + 1].fieldPosition == position &&
         FGSheet_IsStandardKind(view->items[last + 1].kind) ==
             FGSheet_IsStandardKind(view->items[first].kind)) {
    ++last;
  }
  const std::int32_t H = FGSheet_PageHeight(view);
  const std::int32_t limit = H;
  std::int32_t reserve = H;
  if (view->items[last].kind == kFgsPreparer || view->mode == kFgsStandardPage) {
    // A trial layout from 0 gives the height of the foot block: 1200 on a page of 15000 makes
    // reserve 13800.
    std::int32_t y = 0;
    FGSheet_DrawItem(view, ctx, last, &y, 1, 1, 0, kFgsPaginate, nullptr);
    // A foot block as tall as the page or taller is not anchored: the items before it use
    // whole pages and the block, which is never cut, moves to a page of its own.
    if (y < H) reserve = H - y;
  }
  FGSheet_PaginateRange(view, ctx, first, last, limit, reserve);
  *index = last + 1;
}

std::uint32_t FGSheet_PersonRunEnd(FgsView* view, std::uint32_t index) {
  // Starts one past index, so the header the run begins with does not end it and the caller always
  // advances.
  std::uint32_t k = index + 1;
  while (k < view->itemCount && view->items[k].kind != kFgsPersonHeader &&
         !FGSheet_IsStandardKind(view->items[k].kind)) {
    ++k;
  }
  return k;
}

void FGSheet_PaginateDetails(FgsView* view, DrawCtx* ctx, std::uint32_t* index) {
  const std::uint32_t first = *index;
  std::uint32_t end = first;
  while (end < view->itemCount && !FGSheet_IsStandardKind(view->items[end].kind)) ++end;
  const std::int32_t H = FGSheet_PageHeight(view);
  // Each person's range is split on its own and so starts on a new page; otherwise the whole run
  // is split as one and persons follow each other on a page.
  if (!view->runPersonsTogether) {
    std::uint32_t k = first;
    while (k < end) {
      const std::uint32_t run_end = std::min(FGSheet_PersonRunEnd(view, k), end);
      FGSheet_PaginateRange(view, ctx, k, run_end - 1, H, H);
      if (view->itemCount > 0 && view->items[0].fits == 0) break;
      k = run_end;
    }
  } else {
    FGSheet_PaginateRange(view, ctx, first, end - 1, H, H);
  }
  *index = end;
}

void FGSheet_Paginate(FgsView* view, DrawCtx* ctx) {
  // Both helpers move i past at least one item, so the loop ends.
  view->pageCount = 0;
  std::uint32_t i = 0;
  while (i < view->itemCount) {
    if (FGSheet_IsStandardKind(view->items[i].kind)) {
      FGSheet_PaginateStandard(view, ctx, &i);
    } else {
      FGSheet_PaginateDetails(view, ctx, &i);
    }
    if (view->items[0].fits == 0) break;
  }
  // One line taller than a page spoils the whole build: no items or pages are kept, and
  // FGSheet_DrawPage then draws nothing.
  if (view->itemCount > 0 && view->items[0].fits == 0) {
    view->itemCount = 0;
    view->pageCount = 0;
  }
}

void FGSheet_Build(FgsView* view, DrawCtx* ctx) {
  FGSheet_ResetWarnings(view);
  view->itemCount = view->pageCount = 0;
  view->headerHeight = 0;
  view->nothingToPrint = 0;
  FamilyFile* file = FGSheet_File(view);
  view->ldsLayout = file != nullptr && view->mode == kFgsSheet && Prefs_GetLdsFormats(file) != 0;
  view->runPersonsTogether = FGSheet_Setting(view, kFgsKeyNewPagePerPerson, 0) == 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The order matters: the items are made from the persons and fact types and measured in the
    // loaded fonts. The fact types are loaded only when there are none yet, so they outlast a
    // rebuild.
    FGSheet_CollectPersons(view);
    FGSheet_LoadFonts(view);
    if (view->indFactTypes == nullptr) FGSheet_LoadFactTypes(view);
    // The items take the first half of the caller's progress range, the pages the second.
    WaitBox_Begin();
    WaitBox_SetRange(0, 50);
    FGSheet_BuildItems(view, ctx);
    WaitBox_SetRange(50, 100);
    FGSheet_Paginate(view, ctx);
    WaitBox_End();
  });
  if (code != 0) {
    // A cancelled or failed build keeps nothing half-made.
    view->itemCount = view->pageCount = 0;
    // The error caught by the frame is raised again for the caller once the counts are cleared.
    ErrorLongJmp(code);
  }
}

void FGSheet_DrawPage(FgsView* view, DrawCtx* ctx) {
  const std::uint32_t n = view->head.page;
  // Page numbers start at 1; a number outside the list draws nothing.
  if (n < 1 || n > view->pageCount) return;
  const FgsPage& page = view->pages[n - 1];
  std::int32_t y = 0;
  FGSheet_DrawPageHeader(view, ctx, page.first, &y, 1);
  if (page.first == page.last) {
    FGSheet_DrawItem(view, ctx, page.first, &y, 1, 1, page.carry, kFgsDraw, nullptr);
    return;
  }
  // Repeats the flags used when the pages were cut: only the first item takes the page's carry,
  // and only the last closes its frame. A page with a single item, handled above, needs both at
  // once.
  for (std::uint32_t i = page.first; i < page.last; ++i) {
    FGSheet_DrawItem(view, ctx, i, &y, i == page.first ? 1 : 0, 0, i == page.first ? page.carry : 0,
                     kFgsDraw, nullptr);
  }
  FGSheet_DrawItem(view, ctx, page.last, &y, 0, 1, 0, kFgsDraw, nullptr);
}
