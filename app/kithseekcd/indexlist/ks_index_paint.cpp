// Painting of the index list: the walk over the visible entries from the top entry, each entry's
// box filled by its highlight with its check and hit marks, a mode-0 entry's text line or the
// text lines of its display template with the overflow buttons of values that do not fit, the
// current entry's header lines copied into the viewer, and the sunken border.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/archivedb/adb_template.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_dialog_calls.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_index_walk.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/kithseekcd/viewer/ks_text.h"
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
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"

namespace {

constexpr int kEntryTextSize = 256;
constexpr int kTextInset = 2;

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

// Header line tags besides the ones the engine's lookups name.
constexpr int kKsTagProduct = 7;
constexpr int kKsTagPaneTitle = 12;
constexpr int kKsTagTabText = 13;
constexpr int kKsTagCdTitle = 14;
constexpr int kKsTagEntryNote = 15;

constexpr int kValueRightInset = 4;  // a value line ends this far inside its rectangle
constexpr int kButtonWidth = 13;     // the overflow button is 13 by 11
constexpr int kButtonRoom = 15;      // a value that does not fit leaves room for it
constexpr int kColourWhite = 29999;
constexpr int kColourBlack = 29998;
constexpr int kColourGrey = 29996;

bool is_text_tag(int tag) { return tag == kAdbTagText || tag == kAdbTagText2; }

// Line `line` of the entry's template: its rectangle inside the entry's box and its tag.
bool template_line(KsIndexList* list, std::int32_t entry, int line, RECT* rect, int* tag) {
  int font = 0;
  return KsDb_TemplateLine(list->view->hwnd, list->view->db, list->field, entry, line,
                           KsIndex_ItemWidth(list), list->lineHeight, rect, &font, tag) != 0;
}

// The line's value and label texts into the list's buffers, with their font numbers.
bool line_texts(KsIndexList* list, std::int32_t entry, int line, int* value_font, int* label_font) {
  return KsDb_FormatTemplateLine(list->view->hwnd, list->view->db, list->field, entry, line,
                                 KsIndex_ItemWidth(list), list->lineHeight, &list->itemValue,
                                 value_font, &list->itemLabel, label_font) != 0;
}

// A template's font number counts the viewer's fonts from 1; a number the viewer has no font
// for takes the list's own.
HFONT font_of(const KsIndexList* list, int number) {
  if (number >= 1 && number <= kKsFontCount && list->view->fonts[number - 1] != nullptr) {
    return list->view->fonts[number - 1];
  }
  return list->plainFont != nullptr ? list->plainFont
                                    : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void set_title_cell(KsIndexList* list, int cell, const char* text, int x, HFONT font) {
  HDC dc = GetDC(list->titleHwnd);
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { KsTitle_SetCell(dc, list->titleHwnd, cell, text, x, font, 1); });
  ReleaseDC(list->titleHwnd, dc);
  if (code != 0) ErrorLongJmp(code);
}

// How far right of the entry's box its text begins: past the check column (mode 2) and the hit
// column (modes 1 and 2).
int text_left_offset(const KsIndexList* list) {
  return (list->mode == 2 ? list->checkWidth : 0) + (list->mode != 0 ? list->hitWidth : 0);
}

// The comparison answers -1, 0 or 1: an unchanged label must not repaint, or the list's paint,
// which applies the current entry's labels, would invalidate the viewer without end.
bool differs(const char* shown, const char* text) {
  return Locale_StringCompare(LOCALE_USER_DEFAULT, 0, shown, -1, text, -1) != 0;
}

// A label beside a tool button: stored and its old and new areas repainted when it changed.
void replace_label(KsViewRecord* view, char* field, const char* text,
                   void (*area)(KsViewRecord*, HDC, const char*, RECT*)) {
  if (!differs(field, text)) return;
  RECT r{};
  area(view, nullptr, field, &r);
  if (r.right > r.left) InvalidateRect(view->hwnd, &r, TRUE);
  std::snprintf(field, kKsEntryTextSize, "%s", text);
  area(view, nullptr, field, &r);
  if (r.right > r.left) InvalidateRect(view->hwnd, &r, TRUE);
}

bool highlighted(const KsIndexList* list, std::int32_t entry) {
  if (list->mode == 2) return entry == list->currentEntry;
  return KsIdSet_Contains(list->marks, static_cast<std::uint32_t>(entry)) != 0;
}

}  // namespace

void KsIndex_DrawEntry(KsIndexList* list, HDC dc, std::int32_t entry, int left, int top, int right,
                       int bottom, int current) {
  PatBlt(dc, left, top, right - left, bottom - top, PATCOPY);
  const int box_left = left;
  KsViewRecord* view = list->view;
  if (list->mode == 2) {
    if (KsIdSet_Contains(list->marks, static_cast<std::uint32_t>(entry)) != 0) {
      const RECT mark{left, top, left + list->checkWidth, top + list->checkHeight};
      Bitmap_PaintWithMask(dc, current ? list->checkSelBitmap : list->checkBitmap, 1, 0, &mark);
    }
    left += list->checkWidth;
  }
  if (list->mode != 0) {
    if ((view->flags & kKsFlagHitMode) && KsDb_IsHit(view->hwnd, view->db, list->field, entry)) {
      const RECT mark{left, top, left + list->hitWidth, top + list->hitHeight};
      Bitmap_PaintWithMask(dc, list->hitBitmap, 1, 0, &mark);
    }
    left += list->hitWidth;
  }
  if (list->mode == 0) {
    char text[kEntryTextSize] = {};
    KsDb_EntryText(view->hwnd, view->db, list->field, entry, 0, text, sizeof text);
    const int length = Text_StripControlChars(text);
    HFONT old = list->plainFont != nullptr ? static_cast<HFONT>(SelectObject(dc, list->plainFont))
                                           : nullptr;
    const RECT box{left, top, right, bottom};
    ExtTextOut(dc, left + kTextInset, top, ETO_CLIPPED | ETO_OPAQUE, &box, text,
               static_cast<UINT>(length), nullptr);
    if (old != nullptr) SelectObject(dc, old);
    return;
  }
  const int count = KsDb_TemplateLineCount(view->hwnd, view->db, list->field, entry);
  const RECT box{left, top, right, bottom};
  for (int line = 0; count != kKsNoTemplate && line < count; ++line) {
    int tag = 0;
    RECT rect{};
    if (!template_line(list, entry, line, &rect, &tag)) break;
    if (is_text_tag(tag)) {
      if (KsIndex_DrawItem(list, box, &rect, entry, line, dc, 1, current)) {
        KsIndex_DrawEllipsisButton(dc, rect.top + list->lineHeight, rect.right);
      }
    } else if (current && !KsIndex_ApplyHeaderItem(list, entry, line, tag)) {
      break;
    }
  }
  if (list->mode == 2 && current && GetFocus() == list->listWindow) {
    RECT focus{box_left, top, right, bottom};
    KsIndex_FocusRect(list, &focus);
    DrawFocusRect(dc, &focus);
  }
}

int KsIndex_DrawItem(KsIndexList* list, const RECT& box, RECT* rect, std::int32_t entry, int line,
                     HDC dc, int draw, int current) {
  KsViewRecord* view = list->view;
  int value_font = 0;
  int label_font = 0;
  if (!line_texts(list, entry, line, &value_font, &label_font)) return 0;
  const char* value = AdbText_CStr(&list->itemValue);
  std::string label = AdbText_CStr(&list->itemLabel);
  const int row = list->lineHeight;
  const int box_height = box.bottom - box.top;
  // The line's rectangle is the engine's, inside the entry's box; one that reaches outside the
  // box, or has no size, is cut to the box.
  OffsetRect(rect, box.left, box.top);
  if (value[0] != 0) {
    rect->right = rect->right - kValueRightInset;
    rect->bottom = rect->top + row;
  }
  rect->left = std::max<LONG>(rect->left, box.left);
  rect->top = std::max<LONG>(rect->top, box.top);
  rect->right = std::min<LONG>(std::max(rect->right, rect->left), box.right);
  rect->bottom = std::min<LONG>(std::max(rect->bottom, rect->top), box.bottom);
  const int line_left = rect->left;
  HFONT value_hfont = font_of(list, value_font);
  HFONT label_hfont = font_of(list, label_font);
  int overflow = 0;
  ErrorFrame frame;
  const HGDIOBJ old_font = GetCurrentObject(dc, OBJ_FONT);
  const ErrorCode code = frame.Run([&] {
    if (box_height > row && view->windowMode != kKsModeNameIndex && !label.empty()) {
      const std::string shown = label + ": ";
      SelectObject(dc, label_hfont);
      const int width = KsText_Measure(dc, shown.c_str()).cx;
      if (draw) {
        RECT clip{rect->left, rect->top, std::min<LONG>(rect->left + width, rect->right),
                  rect->bottom};
        ExtTextOut(dc, rect->left, rect->top, ETO_CLIPPED | ETO_OPAQUE, &clip, shown.c_str(),
                   static_cast<UINT>(shown.size()), nullptr);
      }
      rect->left = std::min<LONG>(rect->left + width + 1, rect->right);
    }
    SelectObject(dc, value_hfont);
    const int width = KsText_Measure(dc, value).cx;
    overflow = width > rect->right - rect->left ? 1 : 0;
    if (draw && value[0] != 0) {
      RECT clip = *rect;
      if (overflow) clip.right = std::max<LONG>(clip.left, clip.right - kButtonRoom);
      int x = rect->left;
      if (value[0] == 'W') {
        ++x;
        ++clip.right;
      }
      ExtTextOut(dc, x, rect->top, ETO_CLIPPED | ETO_OPAQUE, &clip, value,
                 static_cast<UINT>(std::strlen(value)), nullptr);
    }
  });
  SelectObject(dc, old_font);
  if (code != 0) ErrorLongJmp(code);
  if (draw && current && list->titleHwnd != nullptr) {
    if (!label.empty() && (box_height <= row || view->windowMode == kKsModeNameIndex)) {
      set_title_cell(list, list->titleCellCount++, label.c_str(), line_left, label_hfont);
    }
    if (list->field == view->idxRecord && view->recordStyle == 3) {
      char caption[kKsEntryTextSize] = {};
      KsIndex_EntryCaption(view, list->field, entry, caption);
      set_title_cell(list, 0, caption, 0, list->pageTitleFont);
    }
  }
  return overflow;
}

void KsIndex_DrawEllipsisButton(HDC dc, int bottom, int right) {
  const RECT r = KsIndex_EllipsisRect(bottom, right);
  const HGDIOBJ old = GetCurrentObject(dc, OBJ_BRUSH);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const COLORREF grey = Color(kColourGrey);
  const COLORREF white = Color(kColourWhite);
  for (const POINT p : {POINT{r.left, r.top}, POINT{r.right - 1, r.top},
                        POINT{r.left, r.bottom - 1}, POINT{r.right - 1, r.bottom - 1}}) {
    SetPixel(dc, p.x, p.y, grey);
  }
  for (int x = r.left + 1; x < r.right - 1; ++x) {
    SetPixel(dc, x, r.top + 1, white);
    SetPixel(dc, x, r.bottom - 2, grey);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    SetPixel(dc, r.left + 1, y, white);
    SetPixel(dc, r.right - 2, y, grey);
  }
  const COLORREF black = Color(kColourBlack);
  for (const int dx : {3, 6, 9}) SetPixel(dc, r.left + dx, r.top + 5, black);
  SelectObject(dc, old);
}

RECT KsIndex_EllipsisRect(int bottom, int right) {
  return RECT{right - kButtonWidth, bottom - kButtonWidth, right, bottom - 2};
}

int KsIndex_EllipsisHit(KsIndexList* list, std::int32_t entry, int x, int y, int click, int force) {
  if (list->mode == 0 || entry == -1) return 0;
  int answer = 0;
  bool open_dialog = false;
  HDC dc = GetDC(list->listWindow);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    RECT box{};
    KsIndex_EntryRect(list, entry, &box);
    box.left += text_left_offset(list);
    list->ellipsisItem = 0;
    KsViewRecord* view = list->view;
    const int count = KsDb_TemplateLineCount(view->hwnd, view->db, list->field, entry);
    const POINT at{x, y};
    for (int line = 0; count != kKsNoTemplate && line < count; ++line) {
      int tag = 0;
      RECT rect{};
      if (!template_line(list, entry, line, &rect, &tag)) break;
      if (!is_text_tag(tag) || !KsIndex_DrawItem(list, box, &rect, entry, line, dc, 0, 0)) {
        continue;
      }
      // The area the button is drawn in.
      const RECT button = KsIndex_EllipsisRect(rect.top + list->lineHeight, rect.right);
      if (!force && !PtInRect(&button, at)) continue;
      if (!click) {
        answer = 1;
        return;
      }
      list->ellipsisItem = line;
      open_dialog = true;
      return;
    }
  });
  ReleaseDC(list->listWindow, dc);
  // A failure while testing is no hit.
  if (code != 0) ErrorSet(0);
  // The record-text dialog runs once the list's drawing context is given back.
  if (code == 0 && open_dialog && KsView_DialogCalls().ellipses != nullptr) {
    KsView_DialogCalls().ellipses(list->listWindow, list->view, list, &list->itemLabel,
                                  &list->itemValue);
  }
  return answer;
}

int KsIndex_ApplyHeaderItem(KsIndexList* list, std::int32_t entry, int line, int tag) {
  KsViewRecord* view = list->view;
  int value_font = 0;
  int label_font = 0;
  if (!line_texts(list, entry, line, &value_font, &label_font)) return 0;
  // The viewer's fields hold 255 characters: a longer line from the CD is cut there.
  char text[kKsEntryTextSize] = {};
  std::snprintf(text, sizeof text, "%s", AdbText_CStr(&list->itemValue));
  if (text[0] == 0) return 1;
  switch (tag) {
    case kKsTagFirstName:
    case kKsTagSecondName:
      KsView_SetStatusText(view, 1, 1, text, tag == kKsTagFirstName ? 0 : 1);
      break;
    case kKsTagOpenBook:
    case kKsTagCopy:
      if (differs(view->entryLabel, text)) {
        KsLayout_InvalidateEntryLabel(view);
        std::memcpy(view->entryLabel, text, sizeof text);
        KsLayout_InvalidateEntryLabel(view);
      }
      break;
    case kKsTagFindOut:
      replace_label(view, view->findOutLabel, text, KsLayout_FindOutLabelRect);
      break;
    case kKsTagEntryCopy:
      replace_label(view, view->copyLabel, text, KsLayout_CopyLabelRect);
      break;
    case kKsTagProduct:
      std::snprintf(view->cdProduct, sizeof view->cdProduct, "%ld", std::strtol(text, nullptr, 10));
      break;
    case kKsTagPaneTitle:
      if (differs(view->titleText, text)) {
        std::memcpy(view->titleText, text, sizeof text);
        InvalidateRect(view->hwnd, &view->titleRect, TRUE);
        UpdateWindow(view->hwnd);
      }
      break;
    case kKsTagTabText:
      if (KsTabs_SetText(view, view->tabOfRecord, text)) KsTabs_RepaintTab(view, view->tabOfRecord);
      break;
    case kKsTagCdTitle:
      std::memcpy(view->cdTitle, text, sizeof text);
      break;
    case kKsTagEntryNote:
      std::memcpy(view->entryNote, text, sizeof text);
      break;
    default:
      break;
  }
  return 1;
}

void KsIndex_ApplyHeaderItems(KsIndexList* list, std::int32_t entry) {
  if (list->mode == 0 || entry == -1) return;
  KsViewRecord* view = list->view;
  const int count = KsDb_TemplateLineCount(view->hwnd, view->db, list->field, entry);
  for (int line = 0; count != kKsNoTemplate && line < count; ++line) {
    int tag = 0;
    RECT rect{};
    if (!template_line(list, entry, line, &rect, &tag)) return;
    if (!is_text_tag(tag) && !KsIndex_ApplyHeaderItem(list, entry, line, tag)) return;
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
    bool current_drawn = false;
    int y = list->topOffset + inner.top;
    for (std::int32_t e = list->topEntry; e != -1; e = KsIndex_Step(list, e, true)) {
      if (y >= inner.bottom) break;
      int left = 0;
      const int height = KsIndex_EntryHeight(list, e, &left);
      RECT box{inner.left + left, y, inner.right, y + height};
      RECT shown{};
      if (everything || IntersectRect(&shown, &box, &ps.rcPaint)) {
        const bool lit = highlighted(list, e);
        // The current entry's labels fill the title cells from the first again each time it is
        // drawn, highlighted or not (in mode 1 it need not be selected).
        if (e == list->currentEntry) list->titleCellCount = 0;
        if (lit) select_colours(dc, selected);
        // The rows are clipped to the inner rectangle, inside the border.
        const int top = std::max<int>(box.top, inner.top);
        const int bottom = std::min<int>(box.bottom, inner.bottom);
        if (bottom > top) {
          const int saved = SaveDC(dc);
          IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
          KsIndex_DrawEntry(list, dc, e, box.left, box.top, box.right, box.bottom,
                            e == list->currentEntry);
          RestoreDC(dc, saved);
          if (e == list->currentEntry) current_drawn = true;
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
    if (!current_drawn) KsIndex_ApplyHeaderItems(list, list->currentEntry);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    RECT client{};
    GetClientRect(window, &client);
    GvxDlg_DrawControl3D(dc, client.left, client.top, client.right, client.bottom);
  });
  SelectObject(dc, old_brush);
  EndPaint(window, &ps);
  if (code != 0) ErrorLongJmp(code);
}
