// The viewer's text drawing: titles, labels and captions placed by the look and drawn with a
// transparent background and without prefix processing, so that an "&" in a CD's data shows as it
// stands. Texts from a CD may hold anything: control characters are left out before a text is
// drawn, and every text is drawn clipped to its rectangle. Operations that select a font put the
// previous one back, also when an error passes through.
//
// Also the CD's title line with its year range, and the viewer's status-bar texts.
#pragma once

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/gdi_types.h"

class KsLook;

// DrawText's flags the viewer uses.
constexpr unsigned kKsTextWrapped = 16;  // DT_WORDBREAK
constexpr unsigned kKsTextCentred = 33;  // DT_CENTER | DT_SINGLELINE
constexpr unsigned kKsTextLine = 36;     // DT_SINGLELINE | DT_VCENTER
constexpr unsigned kKsStringYearRange = 8065;
constexpr int kKsTitleItemSize = 512;  // item 149 as the title line reads it
constexpr int kKsYearItemSize = 50;    // items 151 and 152
constexpr int kKsYearRangeSize = 2 * kKsYearItemSize + 2;

// The text in the rectangle by the DrawText flags, with DT_NOPREFIX added, on a transparent
// background (the previous background mode is put back).
void KsText_Draw(HDC dc, const char* text, int left, int top, int right, int bottom,
                 unsigned flags);
// The text wrapped at word boundaries in the rectangle, in the font.
void KsText_DrawWrapped(KsViewRecord* record, HDC dc, const char* text, HFONT font, int left,
                        int top, int right, int bottom);
// The window title at (left + windowTitleX, top + windowTitleY), exactly its size.
void KsText_DrawWindowTitle(const KsLook& look, HDC dc, const char* text, HFONT font, int left,
                            int top);
// A caption under the page image: centred between the image's left and right insets, its bottom
// captionBottom above bottom, as high as the text.
void KsText_DrawImageCaption(KsViewRecord* record, HDC dc, const char* text, HFONT font, int left,
                             int top, int right, int bottom);
// On the index pane: the text exactly its size with its left bottomTextX in from left and its
// bottom bottomTextY above bottom.
void KsText_DrawBottomLeft(const KsLook& look, HDC dc, const char* text, HFONT font, int left,
                           int top, int right, int bottom);
// The labels beside the Find-out, Copy and Open-book (or record Copy) buttons, in the rectangles
// of ks_layout.h.
void KsText_DrawFindOutLabel(KsViewRecord* record, HDC dc, const char* text, HFONT font);
void KsText_DrawCopyLabel(KsViewRecord* record, HDC dc, const char* text, HFONT font);
void KsText_DrawEntryLabel(KsViewRecord* record, HDC dc, const char* text, HFONT font);

// The year range of two year texts into out (size characters): empty when from is empty, from
// alone when the two are equal, else "from-to". Returns out.
char* KsText_YearRange(char* out, int size, const char* from, const char* to);
// The open CD's title line into out (size characters, cut there): with item_only (name-index
// CDs) item 149 alone; else item 149 with the year range of items 151 and 152 through string
// 8065 when there is one.
void KsView_RecordTitle(KsViewRecord* record, int item_only, char* out, int size);
// show: the text into pane `pane` of the owner's status bar, painted at once when data is
// nonzero; else the whole bar is repainted.
void KsView_SetStatusText(KsViewRecord* record, int show, int data, const char* text, int pane);

// The text's size in the dc's font; control characters do not count.
SIZE KsText_Measure(HDC dc, const char* text);
// Runs work with the font selected (none when null) and puts the previous font back, also when
// an error passes through.
template <typename Work>
void KsText_WithFont(HDC dc, HFONT font, Work&& work);

#include "app/kithseekcd/viewer/ks_text_inl.h"
