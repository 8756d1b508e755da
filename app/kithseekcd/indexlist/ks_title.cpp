/*
 * Keeps up to ten short texts in a record tied to a child window and draws them with no background
 * of their own. KsTitle_NewRecord allocates the record, KsTitle_Create passes it to WM_CREATE,
 * which stores its pointer in the window's extra bytes, and WM_DESTROY frees it; the class must be
 * registered before that. KsTitle_SetCell and KsTitle_Clear change the record and invalidate both
 * the control and its owner, and WM_PAINT later draws from the record alone. The caption builder
 * at the end only formats text and does not touch the control.
 */
#include "app/kithseekcd/indexlist/ks_title.h"

#include <algorithm>
#include <cstring>

#include "app/kithseekcd/engine/ks_db.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kTitleClassLabel = 32;
// A cell that starts this close to the x asked for is the same column.
constexpr int kTitleSameColumn = 5;
// A text beginning with W overhangs its cell's left edge in the list's fonts.
constexpr int kTitleWNudge = 2;

bool begins_with_w(const char* text) { return text[0] == 'W'; }

// out must hold kKsTitleTextSize bytes; the loop stops one short of that, so the terminator fits
// even when the text is cut.
void copy_cut(char* out, const char* text) {
  std::size_t n = 0;
  while (n < kKsTitleTextSize - 1 && text[n] != 0) {
    out[n] = text[n];
    ++n;
  }
  out[n] = 0;
}

bool same_text(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), 0, a, -1, b, -1) == 0;
}

// The control's area of a cell, and the same columns over the control's full height in the owner,
// which paints what shows through the control.
void invalidate_span(KsTitleCtl* title, const RECT& area, BOOL erase) {
  InvalidateRect(title->ctlWindow, &area, erase);
  if (title->ownerWindow == nullptr) return;
  RECT client{};
  GetClientRect(title->ctlWindow, &client);
  RECT span{area.left, client.top, area.right, client.bottom};
  // A RECT is two POINTs in a row, hence the count of 2. With the control at (10, 5) in the owner
  // and 16 high, columns 40 to 90 become 50 to 100 and rows 5 to 21.
  MapWindowPoints(title->ctlWindow, title->ownerWindow, reinterpret_cast<POINT*>(&span), 2);
  InvalidateRect(title->ownerWindow, &span, TRUE);
}

// The owner goes first, so that the control's text is drawn over the fresh background.
void update_both(KsTitleCtl* title) {
  if (title->ownerWindow != nullptr) UpdateWindow(title->ownerWindow);
  UpdateWindow(title->ctlWindow);
}

void paint(HWND window, KsTitleCtl* title) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  // An error raised while drawing comes back as a code, so EndPaint still pairs with BeginPaint.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // This leaves only the lambda: BeginPaint and EndPaint still validate the window, which would
    // otherwise be sent WM_PAINT again and again.
    if (title == nullptr) return;
    SetTextColor(dc, Color(title->colours[2]));
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    // A single-cell control draws cell 0 without looking at cellCount, which KsTitle_SetCell
    // raises only for several cells.
    const int cells = title->multiCell ? std::min<int>(title->cellCount, kKsTitleCells) : 1;
    for (int i = 0; i < cells; ++i) {
      const char* text = title->cellText[i];
      if (text[0] == 0) continue;
      const RECT& r = title->cellRect[i];
      HFONT old = title->cellFont[i] != nullptr
                      ? static_cast<HFONT>(SelectObject(dc, title->cellFont[i]))
                      : nullptr;
      const int length = static_cast<int>(std::strlen(text));
      if (title->multiCell) {
        TextOut(dc, r.left + (begins_with_w(text) ? kTitleWNudge : 0), r.top, text, length);
      } else {
        // With TA_CENTER the x given is the middle of the text: a cell from 0 to 300 is drawn
        // around 150.
        const UINT align = SetTextAlign(dc, TA_CENTER);
        TextOut(dc, (r.left + r.right) / 2, r.top, text, length);
        SetTextAlign(dc, align);
      }
      if (old != nullptr) SelectObject(dc, old);
    }
    SetBkMode(dc, old_mode);
  });
  EndPaint(window, &ps);
  // The error ends here, unlike in KsTitle_SetCell, which raises it again for its caller.
  if (code != 0) ErrorClear();
}

LRESULT title_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
      auto* title = static_cast<KsTitleCtl*>(create->lpCreateParams);
      if (title != nullptr) {
        title->ctlWindow = window;
        title->cellCount = 0;
        for (auto& text : title->cellText) text[0] = 0;
      }
      // The extra bytes start as zero, so KsTitle_Record gives null for messages that come before
      // this one.
      SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(title));
      return 0;
    }
    case WM_DESTROY: {
      void* block = KsTitle_Record(window);
      // Cleared before the block is freed, so messages that still follow WM_DESTROY find no
      // record.
      SetWindowLongPtr(window, 0, 0);
      Far_Free(&block);
      return 0;
    }
    case WM_PAINT:
      paint(window, KsTitle_Record(window));
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

void KsView_RegisterTitleClass() {
  WNDCLASS existing{};
  if (GetClassInfo(Instance(), Label(kTitleClassLabel), &existing)) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = title_proc;
  wc.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kTitleClassLabel);
  RegisterClass(&wc);
}

void KsView_NoOp1() {}

KsTitleCtl* KsTitle_NewRecord(HWND owner) {
  auto* title = static_cast<KsTitleCtl*>(Far_Alloc(sizeof(KsTitleCtl), kErrHeapExhausted));
  std::memset(title, 0, sizeof *title);
  title->size = static_cast<std::uint16_t>(sizeof *title);
  title->tag = kKsTitleTag;
  title->ownerWindow = owner;
  return title;
}

KsTitleCtl* KsTitle_Record(HWND control) {
  if (control == nullptr) return nullptr;
  auto* title = reinterpret_cast<KsTitleCtl*>(GetWindowLongPtr(control, 0));
  return title != nullptr && title->tag == kKsTitleTag ? title : nullptr;
}

HWND KsTitle_Create(KsTitleCtl* record, int left, int top, int right, int bottom, int multi_cell) {
  // Both fields are set before CreateWindow because WM_CREATE runs inside that call and fills in
  // ctlWindow; clearing it afterwards would lose the handle.
  record->multiCell = multi_cell;
  record->ctlWindow = nullptr;
  return CreateWindow(Label(kTitleClassLabel), "", WS_CHILD | WS_VISIBLE, left, top, right - left,
                      bottom - top, record->ownerWindow,
                      reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsTitleId)), Instance(),
                      record);
}

void KsTitle_SetCell(HDC dc, HWND control, int cell, const char* text, int x, HFONT font,
                     int update) {
  KsTitleCtl* title = KsTitle_Record(control);
  if (title == nullptr || text == nullptr) return;
  if (!title->multiCell) cell = 0;
  // An unchanged label stops here, before anything is measured or invalidated.
  if (cell >= 0 && cell < kKsTitleCells && same_text(title->cellText[cell], text)) return;
  if (title->multiCell && cell >= title->cellCount) {
    const int in_use = std::min<int>(title->cellCount, kKsTitleCells);
    for (int i = 0; i < in_use; ++i) {
      // For x = 100, a cell starting at 104 is reused (gap 4), while one at 106 is not (gap 6).
      // The first match wins.
      const int gap = title->cellRect[i].left - x;
      if (gap >= -kTitleSameColumn && gap <= kTitleSameColumn) {
        cell = i;
        break;
      }
    }
  }
  // The list numbers cells by the current entry's label lines, which a CD may have more of than
  // the control has cells: those labels are not shown.
  if (cell < 0 || cell >= kKsTitleCells) return;
  // Compared again because the column search may have picked another cell.
  if (same_text(title->cellText[cell], text)) return;
  const RECT old = title->cellRect[cell];
  HFONT previous = font != nullptr ? static_cast<HFONT>(SelectObject(dc, font)) : nullptr;
  SIZE size{};
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    copy_cut(title->cellText[cell], text);
    const char* kept = title->cellText[cell];
    GetTextExtentPoint32(dc, kept, static_cast<int>(std::strlen(kept)), &size);
  });
  // The caller's font goes back onto dc before an error is passed on.
  if (previous != nullptr) SelectObject(dc, previous);
  if (code != 0) ErrorLongJmp(code);
  // Only the handle is kept and WM_DESTROY does not delete it: the font must stay valid as long as
  // the cell can be painted.
  title->cellFont[cell] = font;
  const char* kept = title->cellText[cell];
  if (title->multiCell) {
    // Widened by the shift that paint gives such a text: 50 wide at x = 100 is drawn from 102, and
    // the cell spans 100 to 152.
    const int width = size.cx + (begins_with_w(kept) ? kTitleWNudge : 0);
    title->cellRect[cell] = RECT{x, 0, x + width, size.cy};
    // Cells may be skipped: writing cell 3 when one is in use makes the count 4, and paint passes
    // over the empty cells 1 and 2.
    if (cell >= title->cellCount) title->cellCount = static_cast<std::int16_t>(cell + 1);
  } else {
    GetClientRect(control, &title->cellRect[0]);
  }
  RECT both{};
  // Covers the old text too, so a shorter one leaves no remains: 100 to 180 replaced by 100 to 140
  // repaints 100 to 180.
  UnionRect(&both, &old, &title->cellRect[cell]);
  invalidate_span(title, both, FALSE);
  if (update) update_both(title);
}

void KsTitle_Clear(HWND control) {
  KsTitleCtl* title = KsTitle_Record(control);
  if (title == nullptr) return;
  if (title->multiCell) {
    const int in_use = std::min<int>(title->cellCount, kKsTitleCells);
    for (int i = 0; i < in_use; ++i) {
      title->cellText[i][0] = 0;
      invalidate_span(title, title->cellRect[i], TRUE);
    }
  } else {
    title->cellText[0][0] = 0;
    RECT client{};
    GetClientRect(control, &client);
    invalidate_span(title, client, TRUE);
  }
  update_both(title);
  // Reset last, as the loop above needs the old count. From here the old column positions are no
  // longer matched by KsTitle_SetCell.
  title->cellCount = 0;
}

void KsIndex_EntryCaption(KsViewRecord* view, int field, std::int32_t entry, char* out) {
  int present = 0;
  std::uint32_t value = 0;
  // Only the item's presence decides the caption; its value is not used.
  KsDb_HasDateItem(view->hwnd, view->db, &present, &value);
  if (present) {
    char ordinal[kKsEntryTextSize] = {};
    KsDb_EntryNumberText(view->hwnd, view->db, field, entry, ordinal, sizeof ordinal);
    osprintf(out, kKsEntryTextSize, String_Load(kKsStringDatedCaption), ordinal);
  } else {
    osprintf(out, kKsEntryTextSize, String_Load(kKsStringEntryCaption));
  }
}
