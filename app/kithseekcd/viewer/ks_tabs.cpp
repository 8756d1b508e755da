/*
 * Builds, places, draws and hit-tests the column of tabs at the right of the viewer's pane.
 * KsTabs_Build fills the slots and KsTabs_Layout then gives them positions, which painting and hit
 * testing read from the record; a change of current tab, tab size or pane rectangle therefore
 * needs a new layout. The current tab lies in front and the following ones behind it in turn, the
 * numbers wrapping round, and layout, painting and hit testing must agree on that order.
 */
#include "app/kithseekcd/viewer/ks_tabs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/paint.h"
#include "platform/win/text.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

// A text for a tab slot: control characters left out, cut to the slot.
void tab_text(const char* text, char* out) {
  int n = 0;
  // Only kept characters count towards the limit, and one place is held back for the terminator. A
  // tab character between A and B gives "AB".
  for (const char* p = text; *p != 0 && n < kKsTabTextSize - 1; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != 0x7F) out[n++] = *p;
  }
  out[n] = 0;
}

void add_tab(KsViewRecord* record, std::int32_t kind, const char* text, std::int16_t* number) {
  // The slot is not checked against kKsMaxTabs; KsTabs_Build adds four tabs at most, starting from
  // a count of 0.
  KsTab& tab = record->tabs[record->tabCount];
  tab = KsTab{};
  tab.kind = kind;
  tab_text(text, tab.text);
  *number = record->tabCount++;
}

int current_of(const KsViewRecord* record) {
  // With no valid current tab the first one is treated as current, so there is a front tab
  // whenever there are tabs.
  return record->curTab >= 0 && record->curTab < record->tabCount ? record->curTab : 0;
}

int tab_count(const KsViewRecord* record) {
  return std::clamp<int>(record->tabCount, 0, kKsMaxTabs);
}

}  // namespace

void KsTabs_Build(KsViewRecord* record) {
  record->tabCount = 0;
  // -1 marks a pane without a tab; add_tab replaces it with the tab's number. The order of the
  // calls below fixes those numbers.
  record->tabOfIndex = record->tabOfSearch = record->tabOfIndirect = record->tabOfRecord = -1;
  if (record->idxName != -1) {
    add_tab(record, kKsPaneIndex, String_Load(kKsStringTabIndex), &record->tabOfIndex);
  }
  // Either index is enough, and both together still give a single tab.
  if (record->idxSearch != -1 || record->idxVolume != -1) {
    // An archive CD of tree documents has no volume pane: its trees are opened whole.
    const bool trees =
        record->windowMode == kKsModeArchive &&
        AdbIndex_FieldPerRecord(record->db, record->idxRecord) == kAdbStyleTreeDocuments;
    if (!trees) {
      add_tab(record, kKsPaneVolume, String_Load(kKsStringTabVolume), &record->tabOfSearch);
    }
  }
  if (record->idxIndirect != -1) {
    add_tab(record, kKsPaneEntry, String_Load(kKsStringTabEntry), &record->tabOfIndirect);
  }
  // The record tab starts without a text; KsTabs_SetText can fill it later.
  if (record->idxRecord != -1) add_tab(record, kKsPaneRecord, "", &record->tabOfRecord);
}

void KsTabs_Layout(KsViewRecord* record) {
  const int n = tab_count(record);
  if (n == 0) return;
  const KsLook look = KsLook::Of(record);
  const int current = current_of(record);
  const int h = record->tabHeight;
  const int t = current == 0 ? look.tabTopFirst() : look.tabTopOther();
  const int available =
      (record->paneRect.bottom - record->paneRect.top) - t - look.tabBottomReserve();
  int overlap = 0;
  // Spreads the excess height over the n - 1 gaps. With h = 100, n = 4 and 340 available the
  // overlap is (400 - 340) / 3 = 20, so the tabs step by 80 and the last ends at 3 * 80 + 100 =
  // 340. If they fit easily the minimum overlap wins. The test on n avoids dividing by zero.
  if (n > 1) overlap = std::max((h * n - available) / (n - 1), look.tabMinOverlap());
  for (int k = 0; k < n; ++k) {
    KsTab& tab = record->tabs[(current + k) % n];
    // The column follows the distance from the current tab, while y below follows the tab number.
    // With 4 tabs and tab 2 current, tabs 2, 3, 0, 1 get 0, 1, 2, 3 cascade steps.
    tab.x = record->paneRect.right - look.tabColumnInset() + k * look.tabCascadeStep();
  }
  for (int i = 0; i < n; ++i) record->tabs[i].y = t + i * (h - overlap);
}

void KsTabs_Paint(HDC dc, KsViewRecord* record) {
  const int n = tab_count(record);
  if (n == 0) return;
  const KsLook look = KsLook::Of(record);
  const int current = current_of(record);
  const int mode = SetBkMode(dc, TRANSPARENT);
  KsText_WithFont(dc, record->tabFont, [&] {
    for (int i = 0; i < n; ++i) {
      // Runs from the rearmost tab to the current one, so nearer tabs cover those behind: with n =
      // 4 and current 2 the order is 1, 0, 3, 2. Adding n keeps the remainder from going negative.
      const int number = (n + current - i - 1) % n;
      const KsTab& tab = record->tabs[number];
      const bool front = number == current;
      const RECT r{tab.x, tab.y, tab.x + record->tabWidth, tab.y + record->tabHeight};
      // A palette selects the DIB pictures, otherwise the bitmaps are used. A missing picture is
      // skipped and the text still drawn.
      if (record->palette != nullptr) {
        const DibRecord& picture = record->tabDibs[front ? 0 : 1];
        if (picture.dib != nullptr && record->tabMask != nullptr) {
          DIB_PaintWithMask(dc, record->palette, &picture, record->tabMask, POINT{r.left, r.top});
        }
      } else if (HBITMAP picture = record->tabImages[front ? 0 : 1]) {
        Bitmap_PaintWithMask(dc, picture, 1, 0, &r);
      }
      KsTabs_DrawCenteredText(dc, tab.text, tab.x + (record->tabWidth - look.tabRightMargin()) / 2,
                              tab.y, record->tabHeight);
    }
  });
  SetBkMode(dc, mode);
}

bool KsTabs_HitTestOne(const KsLook& look, const KsTab& tab, int x, int y, int width, int height) {
  const int right = tab.x + width - look.tabRightMargin();
  const int span = right - tab.x;
  // A span of zero or less is refused here, before it is used as a divisor.
  if (span <= 0 || x < tab.x || x > right) return false;
  // The edges slope inwards to the right. With x, y = 0, span 24, height 100 and both bevels 12,
  // the tab covers 0 to 100 at its left edge, 6 to 94 at x = 12 and 12 to 88 at its right.
  const int top = tab.y + look.tabBevelTop() * (x - tab.x) / span;
  const int bottom =
      tab.y + height + look.tabBevelBottom() * (right - x) / span - look.tabBevelBottom();
  return top <= y && y <= bottom;
}

int KsTabs_HitTest(int x, int y, const KsViewRecord* record) {
  const int n = tab_count(record);
  const KsLook look = KsLook::Of(record);
  const int current = current_of(record);
  for (int k = 0; k < n; ++k) {
    // Goes from front to back, the reverse of painting, so where tabs overlap the visible one is
    // found.
    const int number = (current + k) % n;
    if (KsTabs_HitTestOne(look, record->tabs[number], x, y, record->tabWidth, record->tabHeight)) {
      return number;
    }
  }
  return -1;
}

int KsTabs_SetText(KsViewRecord* record, int tab, const char* text) {
  if (tab < 0 || tab >= tab_count(record)) return 0;
  char cut[kKsTabTextSize];
  tab_text(text, cut);
  char* slot = record->tabs[tab].text;
  // Compares the text as it would be stored, cleaned and cut. The 1 returned below tells the
  // caller that the slot was written; repainting is left to KsTabs_RepaintTab.
  if (Locale_StringCompare(Locale_Id(), 0, cut, -1, slot, -1) == 0) return 0;
  std::memcpy(slot, cut, sizeof cut);
  return 1;
}

void KsTabs_TextRect(KsViewRecord* record, HDC dc, const char* text, RECT* out, int tab) {
  *out = RECT{};
  if (tab < 0 || tab >= tab_count(record)) return;
  const KsTab& t = record->tabs[tab];
  const int centre = t.x + (record->tabWidth - KsLook::Of(record).tabRightMargin()) / 2;
  SIZE size{};
  KsText_WithFont(dc, record->tabFont, [&] { size = KsText_Measure(dc, text); });
  out->top = t.y;
  // The text runs down the tab, so its line height cy is the width here: centre 50 and cy 14 give
  // 43 to 57.
  out->left = centre - size.cy / 2;
  out->right = out->left + size.cy;
  out->bottom = t.y + record->tabHeight;
}

void KsTabs_RepaintTab(KsViewRecord* record, int tab) {
  if (tab < 0 || tab >= tab_count(record)) return;
  HDC dc = DC_Get(record->hwnd);
  RECT r{};
  // The frame catches an error from measuring, so the DC is released before the error is passed
  // on.
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { KsTabs_TextRect(record, dc, record->tabs[tab].text, &r, tab); });
  DC_Release(&dc, record->hwnd);
  if (code != 0) ErrorLongJmp(code);
  InvalidateRect(record->hwnd, &r, FALSE);
  UpdateWindow(record->hwnd);
}

void KsTabs_DrawCenteredText(HDC dc, const char* text, int x, int y, int height) {
  const SIZE size = KsText_Measure(dc, text);
  const RECT band{x - size.cy / 2 - 1, y, x + size.cy / 2 + 1, y + height};
  int top = y;
  // Shorter texts are centred: length 60 in height 100 starts 20 lower. Longer ones start at the
  // top and are clipped by the band.
  if (size.cx < height) top += (height - size.cx) / 2;
  // Texts from the tab slots hold no control characters; others are cleaned as they are drawn.
  std::string clean;
  for (const char* p = text; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != 0x7F) clean.push_back(*p);
  }
  const UINT align = SetTextAlign(dc, TA_TOP);
  ExtTextOut(dc, x + size.cy / 2, top, ETO_CLIPPED, &band, clean.c_str(),
             static_cast<UINT>(clean.size()), nullptr);
  // Puts the caller's alignment back, as the DC is used on after this.
  SetTextAlign(dc, align);
}
