// The Index of Individuals' row list: the rows in view out of a list of any length, the moves of
// the selection, the scroll bar over 10,000 units, the texts rows are searched by, and the list
// control class GVXClassIndNdx that draws the rows (id 102) and the column header (id 103).
//
// Invariants while the dialog is open and the list has rows:
//   (1) 1 <= visibleRows <= row count;
//   (2) topRow <= row count - visibleRows, so the rows in view all exist;
//   (3) cursorRow < visibleRows, so the selected row topRow + cursorRow exists.
// With no rows (an empty marked list) all three are 0 and nothing moves.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/familypage/ind_ndx.h"
#include "app/familypage/ind_ndx_internal.h"
#include "app/names/name_format.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/progress.h"
#include "app/views/draw/draw_text.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/color_table.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/wait_box.h"
#include "wrapper/window_wrappers.h"

namespace {

// Room in each window's extra bytes for one pointer, the request, which request_of_control reads
// back at offset 0. The two must change together.
constexpr int kControlExtraBytes = sizeof(LONG_PTR);
constexpr std::uint32_t kFindProgressEvery = 128;
// Program colours: window, window text, highlight, highlight text, button face and text.
constexpr int kColorWindow = 5;
constexpr int kColorWindowText = 8;
constexpr int kColorHighlight = 13;
constexpr int kColorHighlightText = 14;
constexpr int kColorButtonFace = 15;
constexpr int kColorButtonText = 18;

// Windows zeroes a window's extra bytes, so this gives null until a request has been stored.
// Messages that arrive while the control is being created meet that null, which is why the window
// procedure checks for it.
IndNdxRequest* request_of_control(HWND control) {
  return reinterpret_cast<IndNdxRequest*>(GetWindowLongPtr(control, 0));
}

// Takes a row counted from the top of the window, not a display row. With a rowHeight of 16,
// cursor_row 3 covers y 48 to 64 whatever topRow is.
RECT row_rect(const IndNdxRequest* req, std::uint32_t cursor_row) {
  RECT client{};
  GetClientRect(req->hwndList, &client);
  const LONG top = static_cast<LONG>(cursor_row) * req->rowHeight;
  return RECT{0, top, client.right, top + req->rowHeight};
}

// Without a list window this does nothing, so the selection can be moved on a request that has no
// dialog.
void invalidate_row(const IndNdxRequest* req, std::uint32_t cursor_row) {
  if (req->hwndList == nullptr) return;
  const RECT r = row_rect(req, cursor_row);
  InvalidateRect(req->hwndList, &r, FALSE);
}

// Adds topRow to reach the display row, then fills the whole row before the texts, because they
// are drawn with a transparent background and would otherwise mix with what was there.
void draw_row(HDC dc, const IndNdxRequest* req, std::uint32_t cursor_row, bool selected,
              bool focused) {
  const NameListItem* item = IndNdx_Row(req, req->topRow + cursor_row);
  if (item == nullptr) return;
  FamilyFile* file = IndNdx_File(req);
  const RECT row = row_rect(req, cursor_row);
  FillRect(dc, &row, Brush(selected ? kColorHighlight : kColorWindow));
  SetTextColor(dc, Color(selected ? kColorHighlightText : kColorWindowText));
  // Names show the AKA as a nickname when the options place it after the middle name.
  const std::int32_t name_arg =
      req->options.use_aka != 0 && req->options.aka_after_middle != 0 ? 1 : 0;
  // Bounded by the array as well as by columnCount, which the caller can set.
  for (int c = 0; c < req->columnCount && c < kIndNdxMaxColumns; ++c) {
    const IndNdxColumn& column = req->columns[c];
    RECT cell{column.bounds.left, row.top, column.bounds.right, row.bottom};
    // The kind of an entry serves as a field code here: in the name column it replaces IND_NAME,
    // so a person listed under several names shows on each row the name that row stands for. Other
    // columns use their own field.
    const unsigned field =
        column.field == IND_NAME ? item->kind : static_cast<unsigned>(column.field);
    Draw_FieldText(file, item->id, field, column.format, name_arg, dc, dc, &cell, 1);
  }
  if (selected && focused) DrawFocusRect(dc, &row);
}

// Fills the whole client area itself, since WM_ERASEBKGND is answered without erasing. With no
// request or no rows that leaves an empty list. Rows are drawn only up to visibleRows, so
// invariant (2) keeps each of them inside the row list.
void paint_list(HWND list, IndNdxRequest* req) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  RECT client{};
  GetClientRect(list, &client);
  // The control keeps no font of its own and borrows the dialog's. The old font must go back into
  // the DC before EndPaint.
  HGDIOBJ old_font =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(GetParent(list), WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  FillRect(dc, &client, Brush(kColorWindow));
  if (req != nullptr && req->rows != nullptr && req->rowHeight > 0) {
    for (std::uint32_t r = 0; r < req->visibleRows; ++r) {
      if (r != req->cursorRow) draw_row(dc, req, r, false, false);
    }
    // The selected row last, so that its highlight is never drawn over.
    if (req->visibleRows > 0) draw_row(dc, req, req->cursorRow, true, GetFocus() == list);
  }
  SelectObject(dc, old_font);
  EndPaint(list, &ps);
}

// Uses the same column bounds as draw_row, so labels and texts line up. The label comes from the
// column's own field, since no row is involved.
void paint_header(HWND header, IndNdxRequest* req) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(header, &ps);
  RECT client{};
  GetClientRect(header, &client);
  FillRect(dc, &client, Brush(kColorButtonFace));
  if (req != nullptr) {
    HGDIOBJ old_font = SelectObject(
        dc, reinterpret_cast<HGDIOBJ>(SendMessage(GetParent(header), WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Color(kColorButtonText));
    FamilyFile* file = IndNdx_File(req);
    for (int c = 0; c < req->columnCount && c < kIndNdxMaxColumns; ++c) {
      const IndNdxColumn& column = req->columns[c];
      RECT cell{column.bounds.left, 0, column.bounds.right, client.bottom};
      const char* label =
          Fact_LabelText(file, 0, 0, static_cast<unsigned>(column.field), 1, 0, 0, 0, 0);
      DrawText(dc, label, -1, &cell, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old_font);
  }
  EndPaint(header, &ps);
}

// Turns the height of the click into a row of the window: with a rowHeight of 16, y 50 gives row
// 3. The blank space below the last row is ignored.
void list_click(HWND list, IndNdxRequest* req, LPARAM lparam, bool twice) {
  if (req->rowHeight == 0) return;
  const int y = static_cast<short>(HIWORD(lparam));
  // Must come before the cast below, which would turn a negative height into a huge row number.
  if (y < 0) return;
  const std::uint32_t row = static_cast<std::uint32_t>(y) / req->rowHeight;
  if (row >= req->visibleRows) return;
  if (twice) {
    // Windows sends WM_LBUTTONDOWN for the first click of the pair, and that has already moved the
    // selection, so the second click only has to press OK.
    SendMessage(req->hwndDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(req->hwndDialog, IDOK)));
    return;
  }
  // MoveCursor wants a display row, hence topRow is added. The last argument empties the name box,
  // as the selection no longer comes from typing.
  IndNdx_MoveCursor(req, kIndNdxGoTo, true, req->topRow + row, true);
  SetFocus(list);
}

}  // namespace

FamilyFile* IndNdx_File(const IndNdxRequest* req) {
  return req != nullptr && req->owner != nullptr ? req->owner->file : nullptr;
}

std::uint32_t IndNdx_RowCount(const IndNdxRequest* req) {
  return req != nullptr && req->rows != nullptr ? req->rows->count : 0;
}

// The mapping is its own inverse, so it also turns stored rows into display rows: among 10
// descending rows, 3 gives 6 and 6 gives 3. A row past the end comes back unchanged, which keeps
// the unsigned subtraction from wrapping and lets the caller's range check still catch it.
std::uint32_t IndNdx_StoredRow(const IndNdxRequest* req, std::uint32_t r) {
  const std::uint32_t count = IndNdx_RowCount(req);
  return req->options.ascending != 0 || r >= count ? r : count - r - 1;
}

std::uint32_t IndNdx_SelectedRow(const IndNdxRequest* req) { return req->topRow + req->cursorRow; }

// The pointer leads into the row list itself, so it must not be kept across IndNdx_BuildList,
// which frees the rows. Null means the display row does not exist, as with an empty list.
const NameListItem* IndNdx_Row(const IndNdxRequest* req, std::uint32_t display_row) {
  if (display_row >= IndNdx_RowCount(req)) return nullptr;
  return &req->rows->items()[IndNdx_StoredRow(req, display_row)];
}

// Find and the search by typing both compare this text, so a change here affects both. A text that
// is too long is cut to size - 1 characters, a null one becomes an empty string, and a size of 0
// writes nothing.
void IndNdx_RowText(FamilyFile* file, const NameListItem& row, char* out, std::size_t size) {
  const char* text = nullptr;
  if (row.kind == kNameItemSecondName) {
    text = Ind_FormatName(file, row.id, 1, kNameFormatSurnameFirst, 0, 0);
  } else {
    const std::uint32_t marriage = Ind_GetPreferredMarriage(file, row.id);
    text = Mrg_FormatCoupleName(file, marriage, row.id, 0, 0, kNameFormatSurnameFirst,
                                row.kind == kNameItemMarriedName, 0);
  }
  if (size == 0) return;
  const std::size_t length = text != nullptr ? strnlen(text, size - 1) : 0;
  if (length > 0) std::memcpy(out, text, length);
  out[length] = '\0';
}

// A lower-bound search: the first row whose first n characters are not below the text. On rows
// in the index's order that is the first match, when there is one.
std::int64_t IndNdx_TypeAhead(FamilyFile* file, const NameItemList* rows, const char* text) {
  // The result is a stored row, and the halving is sound only if the rows are stored in ascending
  // name order. For Adams, Baker, Brown, Clark and "br", the first probe is row 2, which matches
  // and becomes high; row 1 is below, so low becomes 2 and row 2 is returned.
  if (rows == nullptr || rows->count == 0 || text == nullptr || text[0] == '\0') return -1;
  const int n = static_cast<int>(std::strlen(text));
  char row_text[kFieldTextSize];
  // Compares only the first n characters, so a longer name that begins with the typed text counts
  // as equal. The one buffer is overwritten by each call.
  const auto compare = [&](std::uint32_t i) {
    IndNdx_RowText(file, rows->items()[i], row_text, sizeof row_text);
    return Locale_StringCompareN(Locale_Id(), NORM_IGNORECASE, row_text, text, n);
  };
  std::uint32_t low = 0;
  std::uint32_t high = rows->count;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    if (compare(middle) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // The search ends on the first row not below the text, which may simply be above it: "bz" among
  // the four names above ends on Clark. Hence one more comparison, and the check of low against
  // count for a text that sorts after every row.
  return low < rows->count && compare(low) == 0 ? static_cast<std::int64_t>(low) : -1;
}

namespace {

// Upper-cases a row's text into text: the program's code page has one byte a character, so the
// locale's upper case of each byte, asked once, serves every row.
class RowMatcher {
 public:
  // Keeps the pointer to the text, which must outlive the matcher and must already be in upper
  // case, since only the row's text is converted.
  RowMatcher(FamilyFile* file, const char* upper_text) : file_(file), find_(upper_text) {
    for (int c = 0; c < 256; ++c) upper_[c] = Char_To(static_cast<char>(c), LCMAP_UPPERCASE);
  }
  bool Matches(const NameListItem& row) {
    IndNdx_RowText(file_, row, text_, sizeof text_);
    // The cast matters for accented letters: where char is signed, bytes above 127 would give a
    // negative index.
    for (char* p = text_; *p != '\0'; ++p) *p = upper_[static_cast<unsigned char>(*p)];
    return std::strstr(text_, find_) != nullptr;
  }

 private:
  FamilyFile* file_;
  const char* find_;
  char upper_[256];
  char text_[kFieldTextSize];
};

}  // namespace

// The row `from` is itself tested, so a search for the next match has to start one row past the
// selected one. A start outside the rows, such as -1 when going back from the first row, ends at
// once with -1.
std::int64_t IndNdx_FindRow(FamilyFile* file, const IndNdxRequest* req, const char* upper_text,
                            std::int64_t from, bool forward) {
  const std::int64_t count = IndNdx_RowCount(req);
  if (upper_text == nullptr || upper_text[0] == '\0') return -1;
  RowMatcher matcher(file, upper_text);
  const std::int64_t step = forward ? 1 : -1;
  std::uint32_t seen = 0;
  for (std::int64_t r = from; r >= 0 && r < count; r += step) {
    if (matcher.Matches(*IndNdx_Row(req, static_cast<std::uint32_t>(r)))) return r;
    if (++seen % kFindProgressEvery == 0) {
      // Progress is the distance walked from the start, positive in both directions, measured
      // against the whole list.
      WaitBox(static_cast<std::uint32_t>(forward ? r - from : from - r),
              static_cast<std::uint32_t>(count), 0);
    }
  }
  return -1;
}

// Every row is looked at in the order of the records rather than of the rows: records that
// stand together in the file are read together, where the order of names would send the store
// all over the file.
bool IndNdx_FindAll(FamilyFile* file, const IndNdxRequest* req, const char* upper_text,
                    std::uint32_t* first, std::uint32_t* last) {
  const std::uint32_t count = IndNdx_RowCount(req);
  if (count == 0 || upper_text == nullptr || upper_text[0] == '\0') return false;
  const NameListItem* rows = req->rows->items();
  // Holds stored row numbers to be sorted by record. Rows of one person under several names share
  // an id and may come out in either order, which does no harm because the results are filed by
  // row number.
  std::vector<std::uint32_t> by_record(count);
  for (std::uint32_t i = 0; i < count; ++i) by_record[i] = i;
  std::sort(by_record.begin(), by_record.end(),
            [rows](std::uint32_t a, std::uint32_t b) { return rows[a].id < rows[b].id; });
  RowMatcher matcher(file, upper_text);
  std::vector<bool> matched(count, false);
  for (std::uint32_t n = 0; n < count; ++n) {
    matched[by_record[n]] = matcher.Matches(rows[by_record[n]]);
    if ((n + 1) % kFindProgressEvery == 0) WaitBox(n, count, 0);
  }
  std::int64_t found_first = -1;
  std::int64_t found_last = -1;
  // The matches are flagged by stored row but wanted as display rows, so this pass goes in display
  // order. With 5 descending rows and matches in stored rows 0 and 3, first is 1 and last is 4.
  for (std::uint32_t r = 0; r < count; ++r) {
    if (!matched[IndNdx_StoredRow(req, r)]) continue;
    if (found_first < 0) found_first = r;
    found_last = r;
  }
  // Without a match the caller's first and last are left as they were.
  if (found_first < 0) return false;
  *first = static_cast<std::uint32_t>(found_first);
  *last = static_cast<std::uint32_t>(found_last);
  return true;
}

// The share of the rows in view, in scroll units: 20 of 200 rows give 1000. The product is taken
// in 64 bits because a row count times 10,000 can exceed 32.
int IndNdx_ScrollPage(std::uint32_t rows, std::uint32_t visible) {
  if (rows == 0) return 0;
  return static_cast<int>(std::uint64_t{std::min(visible, rows)} * kIndNdxScrollUnits / rows);
}

// Measured over the possible top rows, not over all rows, so the last window stands at exactly
// 10,000. With 200 rows and 20 visible there are 180 steps, and top 45 gives 2500. The early
// return also prevents a division by zero.
int IndNdx_ScrollPosition(std::uint32_t top, std::uint32_t rows, std::uint32_t visible) {
  if (rows <= visible) return 0;
  const std::uint64_t range = rows - visible;
  return static_cast<int>(std::min<std::uint64_t>(top, range) * kIndNdxScrollUnits / range);
}

// The reverse of IndNdx_ScrollPosition: with the same 200 and 20 rows, 2500 gives top 45. The
// result never exceeds rows - visible, so it can serve as topRow without breaking invariant (2).
std::uint32_t IndNdx_ScrollTarget(int position, std::uint32_t rows, std::uint32_t visible) {
  if (rows <= visible || position <= 0) return 0;
  const std::uint64_t range = rows - visible;
  const std::uint64_t p = std::min(position, kIndNdxScrollUnits);
  return static_cast<std::uint32_t>(p * range / kIndNdxScrollUnits);
}

void IndNdx_UpdateScroll(IndNdxRequest* req) {
  if (req->hwndScroll == nullptr) return;
  const std::uint32_t count = IndNdx_RowCount(req);
  const int page = IndNdx_ScrollPage(count, req->visibleRows);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = kIndNdxScrollUnits;
  info.nPage = static_cast<UINT>(page);
  // Windows stops a thumb at nMax - nPage + 1, short of the full range, so the 0 to 10,000
  // position has to be converted with the page before it is set.
  info.nPos = GVX_ConvertScrollPosToProportional(
      IndNdx_ScrollPosition(req->topRow, count, req->visibleRows), kIndNdxScrollUnits, page);
  SetScrollInfo(req->hwndScroll, SB_CTL, &info, TRUE);
  EnableWindow(req->hwndScroll, count > req->visibleRows);
}

// Restores the three invariants after the rows or the list's height change. The order matters,
// since both later limits depend on visibleRows. With 100 rows, a client height of 200 and a
// rowHeight of 16, 12 rows fit and a topRow of 95 is drawn back to 88.
void IndNdx_ComputeVisible(IndNdxRequest* req) {
  const std::uint32_t count = IndNdx_RowCount(req);
  std::uint32_t fit = 0;
  if (req->hwndList != nullptr && req->rowHeight > 0) {
    RECT client{};
    GetClientRect(req->hwndList, &client);
    fit = static_cast<std::uint32_t>(std::max<LONG>(client.bottom, 0)) / req->rowHeight;
  }
  // A list lower than one row still shows the selected row.
  req->visibleRows = std::min(count, std::max<std::uint32_t>(fit, 1));
  // An empty list must leave here, because visibleRows - 1 below would wrap round to a huge
  // number.
  if (req->visibleRows == 0) {
    req->topRow = 0;
    req->cursorRow = 0;
    return;
  }
  req->topRow = std::min(req->topRow, count - req->visibleRows);
  req->cursorRow = std::min(req->cursorRow, req->visibleRows - 1);
}

void IndNdx_UpdateStatus(IndNdxRequest* req) {
  if (req->hwndStatus == nullptr) return;
  const NameListItem* row = IndNdx_Row(req, IndNdx_SelectedRow(req));
  if (row == nullptr) {
    StatusBar_ClearAll(req->hwndStatus, 0);
    return;
  }
  FamilyFile* file = IndNdx_File(req);
  // The list already shows the name of the entry, so the first pane gives the other one: the
  // person's own name for a row of kind kNameItemSecondName, the AKA for the rest.
  const unsigned other_name = row->kind == kNameItemSecondName ? IND_NAME : IND_AKA;
  const unsigned codes[3] = {other_name, IND_SPOUSE, IND_REF_NUM};
  for (int pane = 0; pane < 3; ++pane) {
    const char* text =
        Fact_Text(file, row->id, 0, 0, 0, 0, codes[pane], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // A null text is set as an empty one, so that the pane does not keep the text of the row
    // selected before.
    StatusBar_SetText(req->hwndStatus, pane, text != nullptr ? text : "", 0);
  }
}

// Both comparisons are strict, so a button is enabled only if a match lies beyond the selected row
// on its side. With matches from 4 to 20, row 4 allows only Next, row 12 both and row 20 only
// Previous. The limits are display rows and hold only for the order they were found in.
void IndNdx_UpdateFindButtons(IndNdxRequest* req) {
  if (req->hwndDialog == nullptr) return;
  const std::uint32_t selected = IndNdx_SelectedRow(req);
  const bool active = req->findActive != 0;
  EnableWindow(GetDlgItem(req->hwndDialog, kIndNdxPrevious), active && req->findFirst < selected);
  EnableWindow(GetDlgItem(req->hwndDialog, kIndNdxNext), active && selected < req->findLast);
}

// Works out a signed step d from the code, applies it to copies of topRow and cursorRow, then
// stores both and repaints. The cursor moves inside the window where it can; otherwise the window
// scrolls and the cursor keeps its height. It relies on the invariants holding on entry.
void IndNdx_MoveCursor(IndNdxRequest* req, int code, bool pressed, std::uint32_t target,
                       bool empty_name) {
  // Signed 64-bit copies, since steps go below zero and overshoot the end before they are limited.
  const std::int64_t count = IndNdx_RowCount(req);
  const std::int64_t visible = req->visibleRows;
  const std::int64_t old_top = req->topRow;
  const std::int64_t old_cursor = req->cursorRow;
  std::int64_t top = old_top;
  std::int64_t cursor = old_cursor;
  const std::int64_t a = target;
  // 1. The step.
  std::int64_t d = 0;
  switch (code) {
    case kIndNdxGoTo:
      // Measured from the selected row, so a far target tends to land at the same height. With 100
      // rows, 10 visible, top 10 and cursor 2, target 50 gives d = 38, top 48 and cursor 2. Target
      // 95 gives d = 83, but top stops at 90 and step 5 sets the cursor to 5.
      d = a - top - cursor;
      break;
    case kIndNdxScrollTo:
      d = a - top;
      break;
    case kIndNdxUp:
      d = -1;
      break;
    case kIndNdxDown:
      d = 1;
      break;
    // A window of one row still pages by one row.
    case kIndNdxPageDown:
      // One row less than the window, so a row stays in view as a link: with 10 visible rows, top
      // 10 becomes 19.
      d = std::max<std::int64_t>(visible - 1, 1);
      break;
    case kIndNdxPageUp:
      d = -std::max<std::int64_t>(visible - 1, 1);
      break;
    case kIndNdxHome:
      d = -top;
      cursor = 0;
      break;
    case kIndNdxEnd:
      // Deliberately too far: the limit in step 4 brings top back to count - visible.
      d = count;
      cursor = visible - 1;
      break;
    default:
      // Any other code leaves here, before the closing updates, so the name box and the status bar
      // are not touched.
      return;
  }
  // 2. Key releases and empty lists move nothing.
  if (!pressed || count == 0 || visible == 0) return;
  // 3. A target in view: only the cursor moves.
  if (code == kIndNdxGoTo && a >= top && a < top + visible) d = 0;
  // 4. Move the cursor within the window, or scroll.
  if (d <= 0) {
    // Up scrolls only from the first row of the window. At the very top the step is limited to 0
    // and nothing moves.
    if (code == kIndNdxUp && cursor > 0) {
      --cursor;
    } else if (top == 0 && (code == kIndNdxPageUp || code == kIndNdxHome) && cursor > 0) {
      // With no rows left above, Page Up and Home go to the first row instead of scrolling.
      cursor = 0;
    } else {
      top = std::max<std::int64_t>(top + d, 0);
    }
  } else {
    if (code == kIndNdxDown && cursor < visible - 1) {
      ++cursor;
    } else if (top + visible >= count && code != kIndNdxDown) {
      // The last window is already showing, so Page Down and End can only take the cursor to the
      // last row.
      cursor = visible - 1;
    } else {
      top = std::min(top + d, count - visible);
    }
  }
  // 5. A target row lands under the cursor.
  if (code == kIndNdxGoTo) cursor = std::clamp<std::int64_t>(a - top, 0, visible - 1);
  cursor = std::clamp<std::int64_t>(cursor, 0, visible - 1);
  req->topRow = static_cast<std::uint32_t>(top);
  req->cursorRow = static_cast<std::uint32_t>(cursor);
  // 6. Repaint what changed.
  if (top != old_top) {
    // After a scroll every row in view stands for another entry, so the whole list is repainted. A
    // move of the cursor alone needs just the two rows below.
    if (req->hwndList != nullptr) InvalidateRect(req->hwndList, nullptr, FALSE);
    IndNdx_UpdateScroll(req);
  } else if (cursor != old_cursor) {
    invalidate_row(req, static_cast<std::uint32_t>(old_cursor));
    invalidate_row(req, static_cast<std::uint32_t>(cursor));
  }
  // 7. The name box, Next and Previous, the status bar.
  if (empty_name && req->hwndDialog != nullptr) IndNdx_SetNameBox(req, "");
  if (req->findActive != 0) IndNdx_UpdateFindButtons(req);
  IndNdx_UpdateStatus(req);
}

// One class serves both the list and the header; the window procedure tells them apart by control
// id. It must be registered before a dialog that uses the class is created.
void IndNdx_Register() {
  WNDCLASS wc{};
  // Without this style Windows sends no WM_LBUTTONDBLCLK, and a double click could not choose a
  // row.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = IndNdx_ListWndProc;
  wc.cbWndExtra = kControlExtraBytes;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = Label(14);
  Class_Register(&wc);
}

// Both controls take their state from the request in the window's extra bytes. The header only
// paints; keys and clicks on it are swallowed.
LRESULT IndNdx_ListWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  IndNdxRequest* req = request_of_control(window);
  const bool header = GetDlgCtrlID(window) == kIndNdxHeader;
  switch (message) {
    case WM_PAINT:
      if (header) {
        paint_header(window, req);
      } else {
        paint_list(window, req);
      }
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased. The paint functions fill it themselves, which avoids a
      // flash of blank between erasing and drawing.
      return 1;
    case WM_GETDLGCODE:
      // The list asks for every key, or the dialog manager would keep the arrows, Tab, Enter and
      // Esc for itself and IndNdx_OnKey would not see them from the list.
      return header ? DLGC_STATIC : DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (!header && req != nullptr && req->hwndDialog != nullptr) {
        IndNdx_OnKey(req, static_cast<UINT>(wparam), message == WM_KEYDOWN);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!header && req != nullptr && req->hwndDialog != nullptr) {
        list_click(window, req, lparam, message == WM_LBUTTONDBLCLK);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus rectangle is drawn only while the list has the focus, so the selected row is
      // repainted on gain and on loss. The painting asks GetFocus afresh.
      if (!header && req != nullptr) invalidate_row(req, req->cursorRow);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}
