// The index list put into the viewer's index, indirect and record panes: the record filled for
// the current tab (mode, field, mark set), fonts, line height, colours and the list rectangle
// from the look's section of the pane, the mark pictures, the title control that goes with the
// list, the entry field, and the list window. Also the list laid out again as the hit bar below
// it comes and goes, and the pane's list controls torn down.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/archivedb/adb_template.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_index_walk.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "app/kithseekcd/viewer/archcd_design.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kOpenRecordButton = 1002;
constexpr int kFirstRowButton = 1003;
constexpr int kSecondRowButton = 1004;
constexpr int kEntryCopyButton = 1023;
constexpr int kNarrowPane = 640;
constexpr int kArialPitchFamily = 32;
constexpr int kTitleGap = 2;  // between the list and the single-cell title control below it

// Where a spec's face name and pitch-and-family lie in its 46 bytes.
constexpr std::size_t kSpecFaceSize = 40;
constexpr std::size_t kSpecPitchFamily = 44;

const char kNamePromptArgument[] = "<Individual name here>";

bool on_record_tab(const KsViewRecord* view) {
  return view->curTab == view->tabOfRecord && view->tabOfRecord >= 0;
}

// The look section that lays out the list of the tab.
KsLookSection section_of(const KsViewRecord* view) {
  const KsLook look = KsLook::Of(view);
  if (!on_record_tab(view)) {
    return look.section(view->curTab == view->tabOfIndex ? KsSectionKind::kIndex
                                                         : KsSectionKind::kEntry);
  }
  return look.section(view->recordStyle == 3 ? KsSectionKind::kRecordPlain
                                             : KsSectionKind::kRecordList);
}

int metric(int value) { return value == kKsLookAbsent ? 0 : value; }

int line_height_of(HDC dc, HFONT font) {
  TEXTMETRIC tm{};
  const HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  return std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
}

// A list rectangle's height cut to whole rows, plus the border of 2 a side.
void cut_to_rows(RECT* r, int row) {
  row = std::max(row, 1);
  const int rows = std::max(0, static_cast<int>(r->bottom - r->top - 4) / row);
  r->bottom = r->top + row * rows + 4;
}

bool has_child(const KsViewRecord* view, int id) { return GetDlgItem(view->hwnd, id) != nullptr; }

// What the pane keeps below a mode-2 list: the first button row's when the open button exists,
// else the other rows' by which buttons exist.
int rows_reserve(const KsViewRecord* view, const KsLookSection& s) {
  if (view->recordStyle == 3 && on_record_tab(view)) return metric(s.listBottom);
  if (has_child(view, kOpenRecordButton)) return metric(s.listBottom);
  if (has_child(view, kFirstRowButton) || has_child(view, kSecondRowButton)) {
    return metric(s.buttonBottom);
  }
  return metric(s.button2Bottom);
}

// The entry page's Copy row (its import button) stands above the other rows: the list and the
// bar below it end above that button rather than cover it and its label.
int reserve_below(const KsViewRecord* view, const KsLookSection& s) {
  const int rows = rows_reserve(view, s);
  RECT copy{};
  if (!KsLayout_ChildRect(view->hwnd, kEntryCopyButton, &copy)) return rows;
  return std::max<int>(rows, view->paneRect.bottom - copy.top + metric(s.barMargin));
}

void take_colours(KsIndexList* list, KsTitleCtl* title, const KsLookSection& s) {
  std::int32_t* list_colours[] = {&list->normalBrush, &list->normalBack, &list->normalText,
                                  &list->selBrush,    &list->selBack,    &list->selText};
  for (int k = 0; k < 6; ++k) {
    *list_colours[k] = static_cast<std::int32_t>(k < s.listColourCount ? s.listColours[k] : 0);
  }
  for (int k = 0; k < 3; ++k) {
    title->colours[k] = static_cast<std::int32_t>(k < s.stripColourCount ? s.stripColours[k] : 0);
  }
}

HFONT make_font(HDC dc, const unsigned char* spec) {
  return spec != nullptr ? KsFontSpec_Create(dc, spec) : nullptr;
}

void replace_view_font(HFONT* slot, HFONT font) {
  if (*slot != nullptr) DeleteObject(*slot);
  *slot = font;
}

// Modes 0 and 1: one line an entry, the title control a single cell just below the list.
void setup_simple(KsIndexList* list, KsTitleCtl* title, HDC dc) {
  KsViewRecord* view = list->view;
  const KsLook look = KsLook::Of(view);
  const KsLookSection s =
      look.section(list->mode == 0 ? KsSectionKind::kIndex : KsSectionKind::kRecordPlain);
  replace_view_font(&view->hitCaptionFont,
                    make_font(dc, look.section(KsSectionKind::kRecordPlain).captionFont));
  list->topEntry = list->mode == 0 ? view->indexPos : view->recordPos;
  if (list->topEntry == -1) {
    list->topEntry =
        KsDb_Seek(view->hwnd, view->db, list->field, 0, kAdbSeekAtOrAfter, kAdbAnyGroup);
  }
  if (s.listFont != nullptr) {
    unsigned char spec[kArchCDFontRowSize];
    std::memcpy(spec, s.listFont, sizeof spec);
    // A narrow pane has no room for the look's face: the list falls back to a narrow one.
    if (view->paneRect.right - view->paneRect.left < kNarrowPane) {
      std::memset(spec, 0, kSpecFaceSize);
      std::memcpy(spec, "Arial", 5);
      spec[kSpecPitchFamily] = kArialPitchFamily;
      spec[kSpecPitchFamily + 1] = 0;
    }
    list->plainFont = KsFontSpec_Create(dc, spec);
  }
  list->lineHeight = static_cast<std::int16_t>(line_height_of(dc, list->plainFont));
  const RECT& pane = view->paneRect;
  RECT r{pane.left + metric(s.listLeft), pane.top + metric(s.listTop),
         pane.right - metric(s.listRight), pane.bottom - metric(s.listBottom)};
  cut_to_rows(&r, list->lineHeight);
  view->listRect = r;
  take_colours(list, title, s);
  list->pageTitleFont = make_font(dc, s.boldFont);
  list->titleHwnd = KsTitle_Create(title, r.left, r.bottom + kTitleGap, r.right,
                                   r.bottom + kTitleGap + list->lineHeight, 0);
  view->belowListHwnd = list->titleHwnd;
}

// Mode 2 on the indirect tab (entry section) or the record tab (record section of style 1).
void setup_section(KsIndexList* list, KsTitleCtl* title, HDC dc) {
  KsViewRecord* view = list->view;
  const KsLookSection s = section_of(view);
  replace_view_font(&view->hitCaptionFont, make_font(dc, s.captionFont));
  list->plainFont = make_font(dc, s.listFont);
  const RECT& pane = view->paneRect;
  RECT r{pane.left + metric(s.listLeft), pane.top + metric(s.listTop),
         pane.right - metric(s.listRight), pane.bottom - reserve_below(view, s)};
  // Without an entry field the list takes the bar's place.
  if (!list->hasLink) r.bottom += metric(s.barMargin) - metric(s.barHeight) + 2;
  cut_to_rows(&r, list->lineHeight);
  view->listRect = r;
  take_colours(list, title, s);
  list->pageTitleFont = make_font(dc, s.boldFont);
}

// The template's value and label fonts, from the first text line of the field's first entry;
// false when that entry has no display template.
bool template_fonts(KsIndexList* list, int* value_font, int* label_font) {
  KsViewRecord* view = list->view;
  const std::int32_t first =
      KsDb_Seek(view->hwnd, view->db, list->field, 0, kAdbSeekAtOrAfter, kAdbAnyGroup);
  const int count = first == -1 ? kKsNoTemplate
                                : KsDb_TemplateLineCount(view->hwnd, view->db, list->field, first);
  if (count == kKsNoTemplate) return false;
  for (int line = 0; line < count; ++line) {
    RECT rect{};
    int font = 0;
    int tag = 0;
    if (!KsDb_TemplateLine(view->hwnd, view->db, list->field, first, line, 1000, 10, &rect, &font,
                           &tag)) {
      break;
    }
    if (tag != kAdbTagText) continue;
    KsDb_FormatTemplateLine(view->hwnd, view->db, list->field, first, line, 1000, 10,
                            &list->itemValue, value_font, &list->itemLabel, label_font);
    break;
  }
  return true;
}

HFONT view_font(const KsViewRecord* view, HFONT fallback, int number) {
  if (number >= 1 && number <= kKsFontCount && view->fonts[number - 1] != nullptr) {
    return view->fonts[number - 1];
  }
  return fallback;
}

// Mode 2's set-up; false when the tab's field cannot be shown (no display template).
bool setup_mode2(KsIndexList* list, KsTitleCtl* title, HDC dc) {
  KsViewRecord* view = list->view;
  int link = 0;
  KsDb_Retry(view->hwnd, [&] { return AdbIndex_FieldHasLink(view->db, list->field, &link); });
  list->hasLink = link != 0;
  if (list->hasLink) {
    std::snprintf(view->listCaption, sizeof view->listCaption, "%s",
                  String_Load(kKsStringEntryFieldCaption));
  }
  osprintf(view->namePrompt, sizeof view->namePrompt, String_Load(kKsStringNamePrompt),
           kNamePromptArgument);
  int value_font = 0;
  int label_font = 0;
  bool shown = false;
  for (AdbText* text : {&list->itemValue, &list->itemLabel}) {
    while (AdbText_Init(text, kKsIndexBufferSize) != 0) Error(kErrHeapExhausted, 1);
  }
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { shown = template_fonts(list, &value_font, &label_font); });
  for (AdbText* text : {&list->itemValue, &list->itemLabel}) AdbText_Free(text);
  if (code != 0) ErrorLongJmp(code);
  if (!shown) return false;
  const KsLookSection s = section_of(view);
  HFONT list_font = make_font(dc, s.listFont);
  list->lineHeight =
      static_cast<std::int16_t>(line_height_of(dc, view_font(view, list_font, value_font)));
  const int label_height = line_height_of(dc, view_font(view, list_font, label_font));
  if (list_font != nullptr) DeleteObject(list_font);
  setup_section(list, title, dc);
  std::snprintf(
      view->positionPrompt, sizeof view->positionPrompt, "%s",
      String_Load(view->idxVolume == -1 ? kKsStringPositionNoVolumes : kKsStringPositionVolumes));
  list->checkBitmap = Bitmap_Load(nullptr, kKsBmpCheck);
  list->checkSelBitmap = Bitmap_Load(nullptr, kKsBmpCheckSel);
  BITMAP info{};
  if (list->checkBitmap != nullptr && Bitmap_Object(list->checkBitmap, &info)) {
    list->checkWidth = static_cast<std::int16_t>(info.bmWidth / 2);
    list->checkHeight = static_cast<std::int16_t>(info.bmHeight);
  }
  const RECT& r = view->listRect;
  if (list->hasLink) {
    HWND field = KsLayout_CreateEntryField(view, r.left, r.top, r.right, r.bottom, kKsEntryFieldId);
    if (field != nullptr && view->hitCaptionFont != nullptr) {
      SendMessage(field, WM_SETFONT, reinterpret_cast<WPARAM>(view->hitCaptionFont), 0);
    }
  }
  const int gap = metric(KsLook::Of(view).section(KsSectionKind::kEntry).listGap);
  const int bottom = r.top - gap;
  list->titleHwnd = KsTitle_Create(title, r.left, bottom - label_height, r.right, bottom, 1);
  view->listTitleHwnd = list->titleHwnd;
  const RECT& pane = view->paneRect;
  KsHitBar_Layout(view, pane.left, pane.top, pane.right, pane.bottom, r.left, r.top, r.right,
                  r.bottom);
  if (view->framePen != nullptr) DeleteObject(view->framePen);
  view->framePen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
  return true;
}

void free_records(KsIndexList** list, KsTitleCtl** title) {
  if (*list != nullptr) {
    if ((*list)->plainFont != nullptr) DeleteObject((*list)->plainFont);
    if ((*list)->pageTitleFont != nullptr) DeleteObject((*list)->pageTitleFont);
    Bitmap_Delete(&(*list)->checkBitmap);
    Bitmap_Delete(&(*list)->checkSelBitmap);
    void* block = *list;
    Far_Free(&block);
    *list = nullptr;
  }
  if (*title != nullptr) {
    void* block = *title;
    Far_Free(&block);
    *title = nullptr;
  }
}

}  // namespace

const char kKsBmpCheck[] = "GVXBmpKSCheck";
const char kKsBmpCheckSel[] = "GVXBmpKSCheckSel";

HWND KsIndex_Create(KsViewRecord* view) {
  KsIndexList* list = nullptr;
  KsTitleCtl* title = nullptr;
  HWND window = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    list = KsIndex_NewRecord(view);
    title = KsTitle_NewRecord(view->hwnd);
    if (view->curTab == view->tabOfIndex) {
      list->mode = 0;
      list->field = view->idxName;
    } else if (view->curTab == view->tabOfIndirect) {
      list->mode = 2;
      list->field = view->idxIndirect;
    } else {
      list->mode = view->recordStyle == 3 ? 1 : 2;
      list->field = view->idxRecord;
    }
    list->marks = &view->markSets[list->mode];
    if (list->mode != 0) {
      std::snprintf(view->listCaption2, sizeof view->listCaption2, "%s",
                    String_Load(kKsStringHitBarCaption));
      for (int k = 0; k < kKsHitButtons; ++k) {
        std::snprintf(view->hitCaptions[k], sizeof view->hitCaptions[k], "%s",
                      String_Load(kKsStringHitNext + static_cast<unsigned>(k)));
      }
    }
    list->hitBitmap = view->hitIcon;
    BITMAP info{};
    if (list->hitBitmap != nullptr && Bitmap_Object(list->hitBitmap, &info)) {
      list->hitWidth = static_cast<std::int16_t>(info.bmWidth / 2);
      list->hitHeight = static_cast<std::int16_t>(info.bmHeight);
    }
    HDC dc = DC_Get(view->hwnd);
    bool shown = true;
    ErrorFrame inner;
    const ErrorCode failed = inner.Run([&] {
      if (list->mode == 2) {
        shown = setup_mode2(list, title, dc);
      } else {
        setup_simple(list, title, dc);
        if (list->mode == 1) {
          const RECT& pane = view->paneRect;
          const RECT& r = view->listRect;
          KsHitBar_Layout(view, pane.left, pane.top, pane.right, pane.bottom, r.left, r.top,
                          r.right, r.bottom);
        }
      }
    });
    DC_Release(&dc, view->hwnd);
    if (failed != 0) ErrorLongJmp(failed);
    // The title control, once made, frees its own record.
    if (list->titleHwnd != nullptr) title = nullptr;
    if (!shown) {
      free_records(&list, &title);
      return;
    }
    KsIndexList* made = list;
    list = nullptr;  // the window frees the record from here on, also when its creation fails
    const RECT r = view->listRect;
    window = KsIndex_CreateWindow(made, r.left, r.top, r.right, r.bottom);
    if (window != nullptr && made->mode != 0) KsIndex_Relayout(window, 0);
  });
  if (code != 0) {
    free_records(&list, &title);
    ErrorLongJmp(code);
  }
  return window;
}

void KsIndex_Relayout(HWND window, int repaint) {
  KsIndexList* list = KsIndex_Record(window);
  if (list == nullptr || list->mode == 0) return;
  KsViewRecord* view = list->view;
  const KsLookSection s = section_of(view);
  const bool hits = (view->flags & kKsFlagHitMode) != 0;
  RECT before{};
  KsLayout_ChildRect(view->hwnd, kKsIndexId, &before);
  RECT after = before;
  RECT changed = before;
  const RECT& pane = view->paneRect;
  if (list->hasLink) {
    const int bar = metric(hits ? s.barHeightHits : s.barHeight);
    RECT r{before.left, before.top, before.right,
           pane.bottom - reserve_below(view, s) - bar - metric(s.barMargin)};
    cut_to_rows(&r, list->lineHeight);
    after = r;
    const int dy = static_cast<int>(after.bottom - before.bottom);
    MoveWindow(window, after.left, after.top, after.right - after.left, after.bottom - after.top,
               FALSE);
    for (int id : {kKsEntryFieldId, kKsNextHit, kKsPreviousHit, kKsFirstHit, kKsFinalHit}) {
      RECT c{};
      if (dy == 0 || !KsLayout_ChildRect(view->hwnd, id, &c)) continue;
      MoveWindow(GetDlgItem(view->hwnd, id), c.left, c.top + dy, c.right - c.left, c.bottom - c.top,
                 FALSE);
      UnionRect(&changed, &changed, &c);
      OffsetRect(&c, 0, dy);
      UnionRect(&changed, &changed, &c);
    }
    KsHitBar_Layout(view, pane.left, pane.top, pane.right, pane.bottom, after.left, after.top,
                    after.right, after.bottom);
    list->topLimit = KsIndex_ComputeTopLimit(list);
    if (list->topLimit != -1 &&
        (list->topLimit < list->currentEntry || list->topEntry > list->topLimit)) {
      list->topEntry = list->topLimit;
      list->topOffset = 0;
    }
    KsIndex_UpdateThumb(list);
  } else {
    // The control below the list sits just below it, or below the hit bar in hit mode.
    const int extra =
        metric(s.barHeightHits) + metric(s.barMargin) + metric(s.barGap) - metric(s.barHeight);
    HWND below = view->belowListHwnd;
    RECT c{};
    if (below != nullptr && GetParent(below) == view->hwnd &&
        KsLayout_ChildRect(view->hwnd, GetDlgCtrlID(below), &c)) {
      const int top = static_cast<int>(before.bottom) + kTitleGap + (hits ? extra : 0);
      UnionRect(&changed, &changed, &c);
      MoveWindow(below, c.left, top, c.right - c.left, c.bottom - c.top, FALSE);
      OffsetRect(&c, 0, top - c.top);
      UnionRect(&changed, &changed, &c);
    }
    KsHitBar_Layout(view, pane.left, pane.top, pane.right, pane.bottom, before.left, before.top,
                    before.right, before.bottom);
  }
  // The hit buttons show exactly in hit mode.
  KsHitBar_Show(view);
  UnionRect(&changed, &changed, &after);
  if (repaint) {
    InvalidateRect(view->hwnd, &changed, TRUE);
    UpdateWindow(view->hwnd);
  }
  // Where the list now is, in the pane host's coordinates: a later creation puts it there.
  view->listRect = after;
}

void KsIndex_DestroyControls(KsViewRecord* view) {
  if (view->hwnd == nullptr) return;
  for (int id : {kKsNextHit, kKsFinalHit, kKsPreviousHit, kKsFirstHit, kKsEntryFieldId}) {
    if (HWND child = GetDlgItem(view->hwnd, id)) DestroyWindow(child);
  }
  // The title controls go before the list, whose fonts their cells were measured in.
  for (HWND* title : {&view->listTitleHwnd, &view->belowListHwnd}) {
    if (*title != nullptr && IsWindow(*title)) DestroyWindow(*title);
    *title = nullptr;
  }
  if (view->framePen != nullptr) DeleteObject(view->framePen);
  view->framePen = nullptr;
  if (view->hitCaptionFont != nullptr) DeleteObject(view->hitCaptionFont);
  view->hitCaptionFont = nullptr;
  if (HWND list = GetDlgItem(view->hwnd, kKsIndexId)) DestroyWindow(list);
}
