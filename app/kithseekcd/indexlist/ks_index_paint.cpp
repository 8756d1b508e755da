// Painting of the index list: the walk over the visible entries from the top entry, each entry's
// box filled by its highlight, a mode-0 entry's text line, and the sunken border.
#include <algorithm>
#include <cstring>

#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_index_walk.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"

namespace {

constexpr int kEntryTextSize = 256;
constexpr int kTextInset = 2;

// The printable characters of a CD's text: the code page's control bytes are left out.
int printable_only(char* text) {
  int n = 0;
  for (const char* p = text; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool keep =
        (c >= 32 && c <= 126) || (c >= 130 && c <= 140) || (c >= 145 && c <= 156) || c >= 159;
    if (keep) text[n++] = *p;
  }
  text[n] = 0;
  return n;
}

struct Colours {
  int brush;
  int back;
  int text;
};

void select_colours(HDC dc, const Colours& colours) {
  SelectObject(dc, Brush(colours.brush));
  SetBkColor(dc, Color(colours.back));
  SetTextColor(dc, Color(colours.text));
}

bool highlighted(const KsIndexList* list, std::int32_t entry) {
  if (list->mode == 2) return entry == list->currentEntry;
  return KsIdSet_Contains(list->marks, static_cast<std::uint32_t>(entry)) != 0;
}

}  // namespace

void KsIndex_DrawEntry(KsIndexList* list, HDC dc, std::int32_t entry, int left, int top, int right,
                       int bottom, int current) {
  PatBlt(dc, left, top, right - left, bottom - top, PATCOPY);
  if (list->mode == 2) left += list->checkWidth;
  if (list->mode != 0) left += list->hitWidth;
  // join (index list painting): the check and hit marks, and modes 1 and 2's template lines.
  if (list->mode == 0) {
    char text[kEntryTextSize] = {};
    KsDb_EntryText(list->view->hwnd, list->view->db, list->field, entry, 0, text, sizeof text);
    const int length = printable_only(text);
    HFONT old = list->plainFont != nullptr ? static_cast<HFONT>(SelectObject(dc, list->plainFont))
                                           : nullptr;
    const RECT box{left, top, right, bottom};
    ExtTextOut(dc, left + kTextInset, top, ETO_CLIPPED | ETO_OPAQUE, &box, text,
               static_cast<UINT>(length), nullptr);
    if (old != nullptr) SelectObject(dc, old);
  }
  if (list->mode == 2 && current && GetFocus() == list->listWindow) {
    RECT focus{left, top, right, bottom};
    KsIndex_FocusRect(list, &focus);
    DrawFocusRect(dc, &focus);
  }
}

void KsIndex_OnPaint(KsIndexList* list) {
  HWND window = list->listWindow;
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  // While a CD is opened or changed nothing is drawn, not even the border.
  if (!Paint_Allowed() || (list->view->flags & kKsFlagBusy)) {
    EndPaint(window, &ps);
    return;
  }
  const HGDIOBJ old_brush = GetCurrentObject(dc, OBJ_BRUSH);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    RECT inner{};
    KsIndex_InnerRect(list, &inner);
    const Colours normal{list->normalBrush, list->normalBack, list->normalText};
    const Colours selected{list->selBrush, list->selBack, list->selText};
    select_colours(dc, normal);
    const bool everything = IsRectEmpty(&ps.rcPaint);
    int y = list->topOffset + inner.top;
    for (std::int32_t e = list->topEntry; e != -1; e = KsIndex_Step(list, e, true)) {
      if (y >= inner.bottom) break;
      int left = 0;
      const int height = KsIndex_EntryHeight(list, e, &left);
      RECT box{inner.left + left, y, inner.right, y + height};
      RECT shown{};
      if (everything || IntersectRect(&shown, &box, &ps.rcPaint)) {
        const bool lit = highlighted(list, e);
        if (lit) {
          if (e == list->currentEntry) list->titleCellCount = 0;
          select_colours(dc, selected);
        }
        // The rows are clipped to the inner rectangle, inside the border.
        const int top = std::max<int>(box.top, inner.top);
        const int bottom = std::min<int>(box.bottom, inner.bottom);
        if (bottom > top) {
          const int saved = SaveDC(dc);
          IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
          KsIndex_DrawEntry(list, dc, e, box.left, box.top, box.right, box.bottom,
                            e == list->currentEntry);
          RestoreDC(dc, saved);
        }
        if (lit) select_colours(dc, normal);
      }
      y = box.bottom;
    }
    // Below the last entry the list shows its background.
    if (y < inner.bottom) {
      select_colours(dc, normal);
      PatBlt(dc, inner.left, std::max<int>(y, inner.top), inner.right - inner.left,
             inner.bottom - std::max<int>(y, inner.top), PATCOPY);
    }
    // join (index list painting): the header lines of a current entry that was not drawn.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    RECT client{};
    GetClientRect(window, &client);
    GvxDlg_DrawControl3D(dc, client.left, client.top, client.right, client.bottom);
  });
  SelectObject(dc, old_brush);
  EndPaint(window, &ps);
  if (code != 0) ErrorLongJmp(code);
}
