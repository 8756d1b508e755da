// The archive-CD viewer's pane sets and their pages. A pane set is installed each time a CD is
// opened, chosen by the window mode: set A for name-index CDs (mode 1), set B for archive CDs
// (mode 2). Inside the set one page at a time is built for the current tab and left again before
// the next one is built. Set and page reach the viewer through the six hooks of its record
// (`setHandler`, `setTeardown`, `setRefresh`, `pageLeave`, `pageHandler`, `pagePainter`); an
// empty hook is not called.
//
// Pages by tab:
//   tab      set A          set B
//   index    index page     index page
//   volume   owner page     volume page (two lists)
//   entry    entry page     entry page
//   record   nothing        style 2: image page; style 4: the tree document opened in the frame;
//                           other styles: the entry page
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "wrapper/error.h"
#include "platform/win/gdi_types.h"
#include "platform/win/owner_draw.h"
#include "platform/win/types.h"

// Strings of the panes.
constexpr unsigned kKsStringIndexStatus = 1536;  // set A's index page, first status field
constexpr unsigned kKsStringStatusFirst = 1537;  // set B's status texts 1537-1545
constexpr unsigned kKsStringVolumeItem = 5009;   // an archive volume or item: number and title
constexpr unsigned kKsStringRecordTab2 = 5010;   // the record tab of a volume and an item
constexpr unsigned kKsStringRecordTab1 = 5011;   // the record tab of a volume alone
constexpr unsigned kKsStringEntryLabel = 5012;   // the volume page's label of a volume and item
constexpr unsigned kKsStringCaption1 = 5019;     // the caption over the volume list
constexpr unsigned kKsStringCaption2 = 5020;     // the caption over the item list
constexpr unsigned kKsStringRecordTabName = 5045;
constexpr unsigned kKsStringEntryLabelNone = 5047;

// Template line tags the panes read, and the product that also counts as owned with the two that
// follow it.
constexpr int kKsTagCaption = 13;
constexpr std::uint32_t kKsOwnedPair = 110;

// Message the frame opens an unpacked tree document on (lParam the individual to show).
constexpr UINT kKsMsgOpenTree = 2081;
// Errors of the packed-file extraction.
constexpr ErrorCode kKsErrUnpack = 204;
constexpr ErrorCode kKsErrNotPacked = 205;

// The Open-book button of the volume page, its lists and the registered-CD mark.
constexpr int kKsVolumeList2 = 1021;
extern const char kKsBmpCdOwner[];

// The start-up of the panes: fills the viewer's pane-set table.
void ArchPanes_Start();

// ---- The sets (archcd_pane_sets.cpp) ----
int ArchCD_InstallPanesA(KsViewRecord* record);
int ArchCD_InstallPanesB(KsViewRecord* record);
// Leave the current page and build the current tab's: 1, or 0 when the CD is marked missing.
int ArchCD_RefreshPanesA(KsViewRecord* record);
int ArchCD_RefreshPanesB(KsViewRecord* record);
std::intptr_t ArchCD_PanesProcA(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam);
std::intptr_t ArchCD_PanesProcB(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam);
void ArchCD_PanesDoneA(KsViewRecord* record);
void ArchCD_PanesDoneB(KsViewRecord* record);
// Set B's answer to message 2036: the first status field by tab and style, the second emptied.
void ArchCD_StatusTextsB(KsViewRecord* record, int show, int redraw);
// The string id of set B's first status field (0 for an empty text, -1 for no change of the
// second field along with 1540/1545 on list styles): what ArchCD_StatusTextsB shows.
unsigned ArchCD_StatusStringB(KsViewRecord* record, bool* keep_second);
// The record tab's caption from the first tag-13 line of the entry that has text.
void ArchCD_SetRecordTabCaption(KsViewRecord* record, int index, std::int32_t position);

// ---- Copying a record into the family file (archcd_copy.cpp) ----
// The engine's GEDCOM text of a record is cut within this size; error 406 when it cannot be had.
constexpr std::size_t kKsCopyTextMost = 8192;
constexpr ErrorCode kKsErrCopyMemory = 406;
// The copy command of the entry and record pages (record style 1, or 2 on the entry tab): the
// entry's individual or marriage line, the copy dialog (mode 2 or 4) and what its answer asks.
void ArchCD_CopyRecord(KsViewRecord* record, int field, std::int32_t entry);
// The same for the index list's current entry (message 2068) of its field (2083).
void ArchCD_CopyListEntry(KsViewRecord* record);
// The last template line of the entry that marks an individual (tags 21 and 4) or a marriage
// (22 and 9, *marriage 1); -1 when it has none, and nothing can be copied.
int ArchCD_CopyLine(KsViewRecord* record, int field, std::int32_t entry, int* marriage);
// What follows the copy dialog's answer (kept in `copyMode`): 1 onto the chosen individual or
// marriage, 2 as someone new, anything else nothing. 1 when the record was copied.
int ArchCD_CopyAnswered(KsViewRecord* record, int field, std::int32_t entry, int line,
                        int marriage, int answer);
// The import and merge in one undo step (operation 58), which stays open for Edit > Undo; any
// cancel (the import's mapping, a comparison) or failure leaves the family file as it was
// before, with flags bit 9 set. 1 when copied.
int ArchCD_CopyToFamilyFile(KsViewRecord* record, int field, std::int32_t entry, int line,
                            int marriage, int onto_existing);

// ---- Tree documents (archcd_tree.cpp) ----
// A fresh file name for an unpacked tree in the private temporary folder, appended to path
// (kKsPathSize bytes): no file of that name exists, and it is never the path of an open file.
// False when the folder cannot be had.
bool ArchCD_TreeTempPath(KsViewRecord* record, char* path);
// Step 7 of set B's refresh on the record tab of a tree CD: unpack the tree behind the current
// entry of the entry tab (once per tree), post 2081 to the frame and go back to the previous tab.
void ArchCD_OpenTreeDocument(KsViewRecord* record);
// Unpacks the packed file at offset of container into destination (created exclusively, no
// link followed, never longer than the source size its header records): 1, or 0 with nothing
// left behind. Errors 204 and 205 are shown and cleared inside.
int PackedFile_Extract(const char* destination, const char* container, std::uint64_t offset);

// ---- Index and entry pages (archcd_index_pages.cpp) ----
int ArchPage_BuildIndexA(KsViewRecord* record);
int ArchPage_BuildIndexB(KsViewRecord* record);
int ArchPage_BuildEntryA(KsViewRecord* record);
int ArchPage_BuildEntryB(KsViewRecord* record);
// A CD the user owns: its product is registered; 110 also with 111 or 112.
bool ArchCD_IsOwnedCd(const KsViewRecord* record, std::uint32_t product);
// Set A's page title, find-out label and entry label (for a CD the user does not own, the
// entry's note in its place), as the entry and owner pages paint them.
void ArchPage_DrawOwnerLabels(KsViewRecord* record, HDC dc);

// ---- Volume and owner pages (archcd_volume_pages.cpp) ----
int ArchPage_BuildVolume(KsViewRecord* record);
int ArchPage_BuildOwner(KsViewRecord* record);
// The index and position a tab shows (-1 answered as 0); false when the tab shows none.
bool ArchPage_TabPosition(const KsViewRecord* record, int tab, int* index, std::int32_t* position);

// ---- Volume page lists (archcd_volume_lists.cpp) ----
void KsVolume_Fill(KsViewRecord* record, std::int32_t entry, int list_id);
void KsVolume_Refill(KsViewRecord* record, int list_id, int selection);
int KsVolume_DrawItem(KsViewRecord* record, const DRAWITEMSTRUCT* item);
int KsVolume_MeasureItem(KsViewRecord* record, MEASUREITEMSTRUCT* item);
// The text of an archive volume or item into out (kKsEntryTextSize bytes).
void KsVolume_ItemText(KsViewRecord* record, std::int32_t entry, char* out);
// The text of a name-index volume; with header, its header lines go into the viewer.
void KsVolume_SearchItemText(KsViewRecord* record, std::int32_t entry, char* out, int header);
int KsVolume_SetCaptions(KsViewRecord* record);
void KsVolume_EntryLabelFromSelection(KsViewRecord* record, std::int32_t volume,
                                      std::int32_t item);
void KsVolume_SetRecordTabText(KsViewRecord* record, int repaint);
int KsVolume_FindItem(KsViewRecord* record, int list_id, std::int32_t entry);
