// The main menu while the archive-CD viewer is the view: the frame's menus stay, but most of
// their commands do not apply to a CD. As a popup opens, the viewer enables, greys and relabels
// its commands by the viewer's state: the current pane, the record style, the marked entries,
// hit mode and whether the CD offers Go To. Commands are the main menu's ids; texts are ids of
// the string library.
#pragma once

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/types.h"

// Texts of Print, Select Entry, Select Matching Entries and Copy.
constexpr unsigned kKsTextPrint = 374;
constexpr unsigned kKsTextPrintEntries = 1783;
constexpr unsigned kKsTextPrintIndex = 1785;
constexpr unsigned kKsTextPrintPages = 1784;
constexpr unsigned kKsTextSelectPage = 1725;
constexpr unsigned kKsTextDeselectPage = 1726;
constexpr unsigned kKsTextSelectEntry = 1727;
constexpr unsigned kKsTextDeselectEntry = 1728;
constexpr unsigned kKsTextMatchingEntries = 1729;
constexpr unsigned kKsTextMatchingPages = 1730;
constexpr unsigned kKsTextCopyEntries = 1781;
constexpr unsigned kKsTextCopyIndex = 1782;

// The mark set of each pane: 0 index, 1 volume (and record style 3), 2 entry (and record style
// 1), 3 page images.
constexpr int kKsMarksIndex = 0;
constexpr int kKsMarksVolume = 1;
constexpr int kKsMarksEntry = 2;
constexpr int kKsMarksPages = 3;

void KsMenu_File(KsViewRecord* record, HMENU menu);
void KsMenu_Edit(KsViewRecord* record, HMENU menu);
void KsMenu_View(KsViewRecord* record, HMENU menu);
void KsMenu_Books(KsViewRecord* record, HMENU menu);
// Greys every item of the People, Picture/Object, Format and Contents popups.
void KsMenu_GrayAll(KsViewRecord* record, HMENU menu);
// The viewer's own Edit items (Select Entry to Clear Search), which its Edit popup adds to the
// main menu, taken out again as the viewer goes: no other view has them.
void KsMenu_RemoveViewerItems(HMENU menu_bar);
// WM_INITMENUPOPUP of the viewer: the rules of the popup's number (0-6 and 15).
void KsMenu_OnInitPopup(KsViewRecord* record, HMENU popup);
