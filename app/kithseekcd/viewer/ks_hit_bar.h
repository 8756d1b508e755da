// The bar below the list of the entry pane and of the list-style record panes, and below the image
// of the page-image pane: it holds the entry field (list panes) and, while search results are
// shown (hit mode, `flags` 0x2000), four hit buttons that go to the next, previous, first and
// final hit, each with its caption to its right. Also the frame lines of the list or image area
// and the bar's captions, which the pane painters draw.
#pragma once

#include "app/kithseekcd/engine/ks_hits.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr int kKsNextHit = 1006;
constexpr int kKsPreviousHit = 1007;
constexpr int kKsFirstHit = 1008;
constexpr int kKsFinalHit = 1009;
constexpr int kKsListOrImage = 1018;
// Clear Search and the searching label are the search run's own.
constexpr int kKsCommandClearSearch = kKsCmdClearSearch;
constexpr unsigned kKsStringHitSearching = kKsStringSearching;
constexpr unsigned kKsStringHitBarCaption = 8028;
constexpr unsigned kKsStringHitNext = 8029;  // 8029-8032: next, previous, first, final

extern const char kKsBmpSearchNext[];
extern const char kKsBmpSearchPrev[];
extern const char kKsBmpSearchFirst[];
extern const char kKsBmpSearchFinal[];

// Creates the four hit buttons, hidden, where they are missing (existing ones stay where they
// are), spaced along the bar below the list or image area.
void KsHitBar_Layout(KsViewRecord* record, int pane_left, int pane_top, int pane_right,
                     int pane_bottom, int list_left, int list_top, int list_right, int list_bottom);
// Shows the four buttons in hit mode, hides them otherwise.
void KsHitBar_Show(KsViewRecord* record);
// In hit mode: enables each hit button by whether a hit lies its way from the entry of the index
// field, asking under a progress display the user can stop; a stop clears the search instead
// (command 131 to the window). Outside hit mode nothing happens.
void KsHitBar_Enable(HWND window, int index_field, std::int32_t entry);
// The frame lines around the list or image area and the bar's captions.
void KsPane_PaintFrame(KsViewRecord* record, HDC dc);
// A caption just right of a control, as high as the control.
void KsPane_PaintCaptionRight(HDC dc, KsViewRecord* record, const char* text, int control_id);
