/*
 * Draws and measures text on a device context, and builds the viewer's title and status texts. The
 * drawing routines select their font through KsText_WithFont, take positions from the look or the
 * layout, and end in KsText_Draw. Sizes depend on the selected font, so measuring has to happen
 * inside the same KsText_WithFont call as the drawing. Measuring and drawing share one filter for
 * control characters, which keeps a measured box in step with what is painted in it.
 */
#include "app/kithseekcd/viewer/ks_text.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/paint.h"
#include "platform/win/text.h"
#include "wrapper/locale.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kItemTitle = 149;
constexpr int kItemFirstYear = 151;
constexpr int kItemLastYear = 152;

// Takes an unsigned byte because a signed char from 0x80 up would be negative, fall below 0x20 and
// be dropped as a control character.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The text without its control characters; wrapped text keeps its line breaks. Most texts have
// none, and are handed on as they are.
const char* drawable(const char* text, bool keep_breaks, std::string* scratch) {
  const char* p = text;
  while (*p != 0 && !is_control(static_cast<unsigned char>(*p))) ++p;
  // The result is either the caller's own pointer or scratch's buffer, so both must outlive its
  // use.
  if (*p == 0) return text;
  // Copies the clean start, then filters from the first control character on: "a\tb" puts "a" in
  // scratch, skips the tab and adds "b".
  scratch->assign(text, p);
  for (; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!is_control(c) || (keep_breaks && (c == '\r' || c == '\n'))) scratch->push_back(*p);
  }
  return scratch->c_str();
}

// The text drawn exactly its size with its top left at (x, y).
void draw_sized(HDC dc, const char* text, int x, int y, unsigned flags) {
  // Measuring leaves line breaks out, so the box fits only when flags lack DT_WORDBREAK, as both
  // callers' flags do.
  const SIZE size = KsText_Measure(dc, text);
  KsText_Draw(dc, text, x, y, x + size.cx, y + size.cy, flags);
}

bool same_text(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), 0, a, -1, b, -1) == 0;
}

}  // namespace

SIZE KsText_Measure(HDC dc, const char* text) {
  std::string scratch;
  // Breaks are dropped, so "one\r\ntwo" is measured as the single line "onetwo".
  const char* shown = drawable(text, false, &scratch);
  SIZE size{};
  GetTextExtentPoint32(dc, shown, static_cast<int>(std::strlen(shown)), &size);
  return size;
}

void KsText_Draw(HDC dc, const char* text, int left, int top, int right, int bottom,
                 unsigned flags) {
  std::string scratch;
  const char* shown = drawable(text, (flags & DT_WORDBREAK) != 0, &scratch);
  RECT rect{left, top, right, bottom};
  const int mode = SetBkMode(dc, TRANSPARENT);
  // Without DT_NOCLIP the text stays inside its rectangle, however long the CD's text is.
  DrawText(dc, shown, -1, &rect, (flags & ~DT_NOCLIP) | DT_NOPREFIX);
  SetBkMode(dc, mode);
}

void KsText_DrawWrapped(KsViewRecord*, HDC dc, const char* text, HFONT font, int left, int top,
                        int right, int bottom) {
  KsText_WithFont(dc, font,
                  [&] { KsText_Draw(dc, text, left, top, right, bottom, kKsTextWrapped); });
}

void KsText_DrawWindowTitle(const KsLook& look, HDC dc, const char* text, HFONT font, int left,
                            int top) {
  KsText_WithFont(dc, font, [&] {
    draw_sized(dc, text, left + look.windowTitleX(), top + look.windowTitleY(), kKsTextLine);
  });
}

void KsText_DrawImageCaption(KsViewRecord* record, HDC dc, const char* text, HFONT font, int left,
                             int, int right, int bottom) {
  const KsLookSection images = KsLook::Of(record).section(KsSectionKind::kRecordImages);
  KsText_WithFont(dc, font, [&] {
    const SIZE size = KsText_Measure(dc, text);
    // Placed upwards from the bottom edge: with bottom 400, captionBottom 10 and text 16 high, the
    // caption runs from 374 to 390.
    const int caption_bottom = bottom - images.captionBottom;
    KsText_Draw(dc, text, left + images.viewerLeft, caption_bottom - size.cy,
                right - images.viewerRight, caption_bottom, kKsTextCentred);
  });
}

void KsText_DrawBottomLeft(const KsLook& look, HDC dc, const char* text, HFONT font, int left, int,
                           int, int bottom) {
  const KsLookSection index = look.section(KsSectionKind::kIndex);
  KsText_WithFont(dc, font, [&] {
    const SIZE size = KsText_Measure(dc, text);
    draw_sized(dc, text, left + index.bottomTextX, bottom - index.bottomTextY - size.cy,
               kKsTextCentred);
  });
}

namespace {

// rect_of runs with the font already selected, so it can measure the text on dc. The rectangle
// starts empty, and one left empty or turned inside out draws nothing.
template <typename RectOf>
void draw_label(KsViewRecord* record, HDC dc, const char* text, HFONT font, RectOf rect_of) {
  KsText_WithFont(dc, font, [&] {
    RECT r{};
    rect_of(record, dc, text, &r);
    if (r.right > r.left && r.bottom > r.top) {
      KsText_Draw(dc, text, r.left, r.top, r.right, r.bottom, kKsTextLine);
    }
  });
}

}  // namespace

void KsText_DrawFindOutLabel(KsViewRecord* record, HDC dc, const char* text, HFONT font) {
  draw_label(record, dc, text, font, KsLayout_FindOutLabelRect);
}
void KsText_DrawCopyLabel(KsViewRecord* record, HDC dc, const char* text, HFONT font) {
  draw_label(record, dc, text, font, KsLayout_CopyLabelRect);
}
void KsText_DrawEntryLabel(KsViewRecord* record, HDC dc, const char* text, HFONT font) {
  draw_label(record, dc, text, font, KsLayout_EntryLabelRect);
}

char* KsText_YearRange(char* out, int size, const char* from, const char* to) {
  // With no room even for the terminator, out is left untouched.
  if (size <= 0) return out;
  out[0] = 0;
  if (from[0] == 0) return out;
  // "1990" and "1990" give "1990"; "1990" and "1995" give "1990-1995". An empty from has already
  // returned an empty range, whatever to holds.
  if (same_text(from, to)) {
    std::snprintf(out, static_cast<std::size_t>(size), "%s", from);
  } else {
    osprintf(out, static_cast<std::size_t>(size), "%s1-%s2", from, to);
  }
  return out;
}

void KsView_RecordTitle(KsViewRecord* record, int item_only, char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  // Without an open index the caller still gets a valid empty string, because out was ended first.
  if (record->db == nullptr) return;
  // An item cut at its field is what the viewer shows: the engine hands back what fits.
  char title[kKsTitleItemSize + 1] = {};
  Adb_GetFieldString(record->db, kItemTitle, title, sizeof title);
  if (item_only) {
    std::snprintf(out, static_cast<std::size_t>(size), "%s", title);
    return;
  }
  char first[kKsYearItemSize + 1] = {};
  char last[kKsYearItemSize + 1] = {};
  Adb_GetFieldString(record->db, kItemFirstYear, first, sizeof first);
  Adb_GetFieldString(record->db, kItemLastYear, last, sizeof last);
  // Two years of 50 characters, the dash and the terminator make 102, so the longest range fits
  // uncut.
  char range[kKsYearRangeSize] = {};
  KsText_YearRange(range, sizeof range, first, last);
  if (range[0] == 0) {
    std::snprintf(out, static_cast<std::size_t>(size), "%s", title);
    return;
  }
  // The loaded string is the format: it decides how title and range are put together, and must
  // take them in this order.
  osprintf(out, static_cast<std::size_t>(size), String_Load(kKsStringYearRange), title, range);
}

// Does nothing without an owner or a status bar. When show is 0, text, data and pane are ignored,
// and UpdateWindow has the invalidated bar painted before returning.
void KsView_SetStatusText(KsViewRecord* record, int show, int data, const char* text, int pane) {
  HWND bar = record->owner != nullptr ? record->owner->status_bar : nullptr;
  if (bar == nullptr) return;
  if (show) {
    StatusBar_SetText(bar, pane, text, data);
  } else {
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
  }
}
