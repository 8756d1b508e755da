// Book items in their views. Every chart and report view reads its settings from the file's
// current set of its style set (Style_GetSet). A book item is shown, edited and printed through
// the ordinary view of its kind by letting the item's own settings set stand in for that current
// set while the item is open: the item occupies the style set.
//
// The occupation lives in the family file's stored context (GENERAL.DB), so that an undo and the
// file checker see it as the store does:
//   4950 u32 the current set the occupying item displaced (0: no item occupies a set)
//   4954 u16 the occupied style set (0: none)
//   4958 u32 the snapshot: a copy of the item's settings taken when the item was applied to the
//            main window, against which leaving notices changes (0: none)
// While an item occupies set s, the style-set table's entry s is the item's settings set, which
// carries the individual and companion it shows (0x59000, 0x59800, items with a view only), its
// book (0x5B000) and its slot (0x5A000).
//
// A clean file stays clean and a read-only file is never written: the keys are written only where
// they differ, and a read-only file takes no snapshot (it cannot keep a change, so leaving it
// never asks).
//
// The "frame" arguments are the main window: its current view names the style set, and its
// selection (the current individual and marriage) is what an item keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FamilyFile;
struct SaveViewRequest;

// Leaving modes of BookView_GetSavedState.
constexpr int kBookLeaveAsk = 0;
constexpr int kBookLeaveKeep = 1;
constexpr int kBookLeaveKeepAndStay = 2;
constexpr int kBookLeaveDiscard = 3;

// Messages and strings of the occupation.
constexpr unsigned kMsgBookKeepChanges = 4501;
constexpr unsigned kMsgBookCannotKeep = 4508;
constexpr unsigned kMsgBookOfferSave = 4507;
constexpr unsigned kMsgBookIndDeleted = 4846;
constexpr unsigned kStringBookPickInd = 6080;
constexpr std::uint32_t kBookPickHelpContext = 16020000;
// A book item's settings set that is gone, damaged or of another kind than its type.
constexpr unsigned kMsgBookItemSetBad = 4509;

// ---- Occupation ----

// Makes the item occupy its type's style set (book 0: the saved-view book). An item whose
// settings set is gone or unreadable is refused with message 4509 and the view keeps the file's
// own settings; false then.
bool BookView_Begin(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
// When the item occupies its set: selects its individual and companion in the main window (not
// for the contents and index, nor for items without a view) and takes the snapshot.
void BookView_ApplyToFrame(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t slot);
// Ends the occupation of set (0: of whatever set is occupied).
void BookView_SetCurrent(FamilyFile* file, int set);
// The same for the style set of the window's current view (nothing without a window).
void BookView_EndForWnd(FamilyFile* file, HWND frame);
// True when set is the occupied set and a displaced set is recorded; *occupied gets the occupied
// set when not null.
bool BookView_IsCurrent(FamilyFile* file, int set, int* occupied = nullptr);
bool BookView_IsCurrentWnd(FamilyFile* file, HWND frame);
int BookView_CurrentKind(FamilyFile* file);
// Book and slot of the occupying item; false with 0 and 0xFFFF when set is not occupied.
bool BookView_GetItemRef(FamilyFile* file, int set, std::uint32_t* book, std::uint16_t* slot);
std::uint16_t BookView_CurrentItemSlot(FamilyFile* file, HWND frame);
std::uint32_t BookView_CurrentItemBook(FamilyFile* file, HWND frame);

// Leaves an occupied set, handling its changes by mode (kBookLeave*); 0 when the user cancelled,
// else 1. A discarded set is handed back in *displaced (the caller frees it) when displaced is not
// null, else freed here.
int BookView_GetSavedState(FamilyFile* file, HWND frame, int set, int mode, StyleSet* displaced);
int BookView_LoadState(FamilyFile* file, HWND frame, int set, StyleSet* displaced);
// The same for the window's current view; 1 without a file.
int BookView_StateForWnd(FamilyFile* file, HWND frame, StyleSet* displaced);
// The occupied set's settings differ from the snapshot, or its individual from the window's.
bool BookView_HasChanged(FamilyFile* file, HWND frame, int set);
// Stores the window's selection into the occupying item and renews the snapshot.
void BookView_SaveChanges(FamilyFile* file, HWND frame);

// The book side of a switch of the main window to new_view: 0 when the user cancelled.
int BookView_SwitchFromItem(FamilyFile* file, HWND frame, int new_view, bool offer_save,
                            SaveViewRequest* request, bool force_warning);
// Asks whether to keep the current ordinary view as a saved view: 0 when the user cancelled.
int BookView_OfferSaveView(FamilyFile* file, HWND frame, SaveViewRequest* request,
                           StyleSet settings, bool force_warning);

// ---- Items made from a window ----

// An item of type made from the current settings of the type's style set and the window's
// selection (Book_AddItemOfKind, book_list.h).
std::uint16_t BookView_SaveWndAsItem(HWND frame, FamilyFile* file, std::uint32_t book,
                                     std::uint16_t type, const char* name);
// Starts an undo step and adds the window's current view to the saved-view book.
std::uint16_t BookView_SaveWndToSavedViews(FamilyFile* file, HWND frame, const char* name);

// Before an item is shown: an individual that was deleted makes the user pick another (message
// 4846, then the Index of Individuals; Cancel unwinds with 101); a companion that is not one of
// the individual's marriages becomes the preferred one. True when *individual or *companion
// changed.
bool BookView_ValidateIndividual(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                                 HWND frame, std::uint32_t* individual, std::uint32_t* companion);
// Validates the individual of an item with a view and stores the result when it changed.
void BookItem_Open(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t slot);

// ---- Names and tests ----

// Default name of a saved view, by the style set the view's settings belong to; "name" strings
// are filled with the individual's formatted name.
char* BookItem_DefaultTitle(FamilyFile* file, std::uint32_t individual, StyleSet settings,
                            int style_set, char* out, std::size_t size);
bool Book_IsSavedViewBook(FamilyFile* file, std::uint32_t book);
// The saved-view book's record (book 0 names it).
std::uint32_t Book_SavedViewBook(FamilyFile* file);
std::uint32_t BookView_OutlineCount(FamilyFile* file, std::uint32_t book);
bool BookView_HasOutline(FamilyFile* file, std::uint32_t book);
// Sets whose views can be saved as book items, and the plain sets that never hold one.
bool BookView_CanSaveSet(int set);
bool BookView_IsPlainSet(int set);
bool BookView_CanSaveWnd(HWND frame);
bool BookView_IsPlainKindWnd(FamilyFile* file, HWND frame);
// Command 234 (Edit Saved View): the saved-view book has items, or more than one book exists.
bool BookView_CanEditSavedViews(FamilyFile* file);
// Greys 233, 425 and 235 by the window's view and enables 234 by BookView_CanEditSavedViews.
void BookView_UpdateFileMenu(FamilyFile* file, HWND frame, HMENU menu);
