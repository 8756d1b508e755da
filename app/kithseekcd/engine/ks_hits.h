// The search of the open data CD and its hits. A search runs in the CD database engine under a
// progress display the user can stop; when it finds something the viewer enters hit mode (flags
// 0x2000): the hit entries are marked in the lists, the hit bar shows below the list or page, and
// the user steps from hit to hit. Clear Search (command 131) leaves hit mode.
//
// The field searched is the current pane's: the index and volume panes search the entry index
// (the record index when the CD has none), the entry pane its entry index, the record pane its
// record index. A search run at CD opening searches the entry index whenever one exists.
#pragma once

#include <cstdint>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// Texts of the search: nothing found (5046 on a record pane of style 3 of an archive CD, 5002
// elsewhere) and the progress display's.
constexpr unsigned kKsStringNoHits = 5002;
constexpr unsigned kKsStringNoHitsRecords = 5046;
constexpr unsigned kKsStringSearching = 7014;
constexpr int kKsCmdClearSearch = 131;

// What the search needs of the layers above the engine: the index list, the hit bar and the
// image page. The panes' start-up (`ArchPanes_Start`) fills every entry; an empty entry is not
// called.
struct KsHitCalls {
  // The index list (app/kithseekcd/indexlist): laid out again for the hit bar, and its mark
  // column.
  void (*relayoutList)(HWND list, int repaint) = nullptr;
  void (*markColumnRect)(HWND list, RECT* rect) = nullptr;
  // The hit bar (app/kithseekcd/viewer): its buttons enabled for an entry of a field.
  void (*enableHitBar)(HWND window, int field, std::int32_t entry) = nullptr;
  // The record image page (app/kithseekcd/panes): laid out again for hit mode, the hit on its
  // page found again.
  void (*relayoutImagePage)(KsViewRecord* record) = nullptr;
};
void KsHits_SetCalls(const KsHitCalls& calls);

// The field the current pane searches (above); -1 when the pane has none.
std::int32_t KsHits_Field(const KsViewRecord* record);

// Runs the record's pending search request at CD opening: `advSearchKind` 1 the individual
// `advSearchPerson` of the family file, 2 the text `advSearchText`. The answer of KsHits_Execute,
// or 0 when the engine rejected the request (KsHits_NoResult).
int KsHits_RunSearch(KsViewRecord* record);
// The current query run again for the current pane (after the advanced search, message 2072).
int KsHits_Rerun(KsViewRecord* record);
// The search proper: 1, or 0 when nothing was found and the user chose Retry.
int KsHits_Execute(KsViewRecord* record, int from_open);
// Ends a search the engine rejected: message 5002, hit mode off, a fresh query.
void KsHits_NoResult(KsViewRecord* record);
// Moves to a hit: 1 next, -1 previous, -2 first, 2 final. A stop sends Clear Search.
void KsHits_Step(KsViewRecord* record, int direction);
// Type-ahead: the entry of the field whose key begins with the text, shortening the text (in
// place) until one is found; -1 when none, or when the viewer's poll interrupted the lookup.
std::int32_t KsHits_FindKey(KsViewRecord* record, char* text, int field);
// Advances the progress display: 1 when the user stopped it.
int KsHits_CheckStop(KsViewRecord* record);
// From the index or volume pane: the entry pane (or the record pane) made current at the entry.
int KsHits_SwitchToHitPane(KsViewRecord* record, std::int32_t entry);
// Repaints the list's mark column (repaint_marks) and refreshes the list or the image page
// (refresh, the list laid out with relayout_arg). Nothing on the index and volume panes.
void KsHits_RepaintList(KsViewRecord* record, int refresh, int repaint_marks, int relayout_arg);
// Clear Search (command 131): a fresh query, hit mode off, the list or image page laid out
// without the hit bar, the list repainted.
void KsHits_ClearSearch(KsViewRecord* record);
