// The table of what cannot be a direct call. Two kinds of entries are left:
// - the calls that go up from this folder, which sits below the views, the trees and the Family
//   Page: the frame record's per-view blocks (init_view_blocks), a view kind's settings for the
//   history and the file statistics (View_KindToStyleSet), the pedigree walk for the
//   related-couples count (PedWalk_HaveCommonAncestor) and the books' places for the history
//   (Book_IsBook, Book_GetEntry, Book_GetOutlineCount, Book_GetItemPos, Book_GetItemRecord);
// - the subsystems not built yet that the program's commands reach (the books, the find and
//   sources tools, the reports' view exports, the family group sheet, the scrapbook, two
//   calculators, Kithseek, the embedded objects): each becomes a direct call of the program
//   when it lands.
// The program fills it at start-up (Program_Hooks); tests stand in only for a subsystem not built
// yet or to inject a fault. An empty entry answers neutrally: an absent book layer has no current
// book item and never refuses a switch, and an absent object layer always agrees.
#pragma once

#include <cstdint>
#include <string>

#include "app/shell/view_kind_ids.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;
struct FrameState;

// Raised for a service whose module is not in this program (the online services).
constexpr std::int32_t kErrExchangeMissing = 165;

// What a view's creator is given.
struct ViewCreateContext {
  HWND frame;
  FrameState* state;
  int kind;
  // The family file may be edited in the view (not read-only, not a privatized copy).
  bool editing_allowed;
  // The view is not the family file's current book item view.
  bool not_book_item;
};

// What the Save View and Edit Saved View dialogs work on and answer.
struct SaveViewRequest {
  FamilyFile* file = nullptr;
  std::uint32_t individual = 0;
  // Stays 1 when nothing was saved.
  int result = 1;
  bool cancelled = false;
  // In: the current book item (kind -1: none); out: the new item.
  std::uint32_t book = 0;
  std::uint16_t item = 0xFFFF;
  int item_kind = -1;
  bool custom = false;
  bool book_item_view = false;
  // The dialog changed the item's content.
  bool changed = false;
};

// The subsystems that the frame's own commands and its menu rules reach: the books, the find
// and sources tools, the reports' exports, the family group sheet, the scrapbook, the calculators,
// the preferences dialog and Kithseek. An empty entry leaves its command silent (nothing happens,
// nothing is shown) and answers its menu question neutrally, as its comment says.
struct ShellCommandHooks {
  // Books. The number of books of the file (empty: 0).
  int (*Book_Count)(FamilyFile* file) = nullptr;
  // The master-source editor.
  void (*MasterSources_Edit)(HWND frame, HWND view, FamilyFile* file, bool read_only) = nullptr;
  // The research journal's new to-do item for the view (its kind).
  void (*Todo_New)(HWND view, FamilyFile* file, int view_kind) = nullptr;
  // The notes window's search and replace in its own text (search and replace sits above the
  // Family Page): false when the user closed the dialog or stopped; *changed when the text was
  // replaced in place.
  bool (*Replace_InNotes)(HWND frame, FamilyFile* file, std::uint32_t individual,
                          std::uint32_t marriage, char* text, bool* changed) = nullptr;
  // The embedded objects: update the sites marked as changed (message 2041); build the Edit
  // menu's object items for no object.
  void (*Objects_UpdateChanged)(FrameState& state) = nullptr;
  void (*Objects_EditMenu)(HMENU popup) = nullptr;
  // The Edit menu's Cut, Copy, Paste and Delete named and enabled for a text field by its
  // selection and the clipboard (null: no field, all plain and grey); callers may grey more.
  void (*Objects_EditFieldMenu)(HMENU popup, HWND edit) = nullptr;
  // Kithseek: delete the file's report, empty its match list.
  void (*KsReport_Delete)(FamilyFile* file) = nullptr;
  void (*KsList_ResetFile)(FamilyFile* file) = nullptr;
  // The box trees' pedigree walk: whether two individuals share an ancestor (empty: the shell
  // walks the parent families itself).
  bool (*PedWalk_HaveCommonAncestor)(FamilyFile* file, std::uint32_t a, std::uint32_t b) = nullptr;
  // The property set number of a view kind's settings (empty: none, 0), for the history and the
  // file statistics, which sit below the views.
  int (*View_KindToStyleSet)(int view_kind) = nullptr;
  // Toggles the marked individuals out of the common group (view 9 showing that group).
  void (*Group_RemoveMarkedFromCommon)(FamilyFile* file) = nullptr;

  // Books: the places the history and the saved views name. A book is known by its record and
  // an item by its position in the book's item list. Empty: the file has no books, so no book
  // item can be found.
  bool (*Book_IsBook)(FamilyFile* file, std::uint32_t book) = nullptr;
  // The record of book j of the file's list (0 when none).
  std::uint32_t (*Book_GetEntry)(FamilyFile* file, int j) = nullptr;
  // The number of entries of the book's outline (book 0: the current book).
  std::uint32_t (*Book_GetOutlineCount)(FamilyFile* file, std::uint32_t book) = nullptr;
  // The position of outline entry k in the book's item list.
  std::uint16_t (*Book_GetItemPos)(FamilyFile* file, std::uint32_t book, std::uint32_t k) = nullptr;
  // The property set holding the view settings of the item at that position.
  std::uint32_t (*Book_GetItemRecord)(FamilyFile* file, std::uint32_t book,
                                      std::uint16_t position) = nullptr;
  // The book item shown in the view of this kind when it is the file's current book item view,
  // or (kind 40) the Books window's current book with no item; false for none.
  bool (*BookView_CurrentItem)(FrameState& state, int kind, std::uint32_t* book,
                               std::uint16_t* item) = nullptr;
  // A book's title and the name of one of its items, which the caption of a book item view
  // shows. Empty: the caption names no book item.
  std::string (*Book_GetTitle)(FamilyFile* file, std::uint32_t book) = nullptr;
  std::string (*BookView_GetItemName)(FamilyFile* file, std::uint32_t book,
                                      std::uint16_t item) = nullptr;
  // The view kind a book item is shown in (46: the text editor).
  int (*BookItem_ViewKind)(FamilyFile* file, std::uint32_t book, std::uint16_t item) = nullptr;
  // Makes the book current, opens the item as the current book item and applies it to the frame
  // (its individual, companion and saved settings). Raises 101 when the user cancelled.
  void (*BookView_Open)(HWND frame, FamilyFile* file, std::uint32_t book,
                        std::uint16_t item) = nullptr;
  // The modal text editor on a text item.
  void (*TextView_Open)(HWND frame, FamilyFile* file, std::uint32_t book,
                        std::uint16_t item) = nullptr;
  // Books' writing of the frame's current individual and marriage into the current book item.
  void (*BookView_SaveSelection)(FrameState& state) = nullptr;
  // The saved-view offer for a box tree with an unsaved layout (forced: the tree of a CD): 0
  // when the user refused.
  int (*BookView_OfferSave)(FrameState& state, int view_kind, bool forced) = nullptr;
  // The dialogs Save View (custom: as a saved view of its own) and Edit Saved View on a request.
  void (*Book_SaveViewDialog)(HWND frame, SaveViewRequest& request) = nullptr;
  void (*Book_EditSavedViewDialog)(HWND frame, SaveViewRequest& request) = nullptr;
  // Updates the current item after Edit Saved View changed its content.
  void (*BookView_UpdateItem)(FrameState& state) = nullptr;
  // The individual and marriage of a book item, checked (a deleted individual may make the user
  // pick another); false refuses.
  bool (*BookView_ValidateIndividual)(HWND frame, FamilyFile* file, std::uint32_t book,
                                      std::uint16_t item, std::uint32_t* ind,
                                      std::uint32_t* mrg) = nullptr;
  // Closes the current book item, answering its individual and marriage.
  void (*BookView_CloseItem)(FrameState& state, std::uint32_t* ind, std::uint32_t* mrg) = nullptr;
};

struct ShellHooks {
  // The per-view blocks of the frame record, made with the record (the program frees them with
  // the frame).
  void (*init_view_blocks)(FrameState& state) = nullptr;
  // The book layer: whether the view kind's settings are the file's current book item view, and
  // whether a switch may go ahead (0 abandons it).
  bool (*book_view_is_current)(FrameState& state, int kind) = nullptr;
  int (*book_view_prepare_switch)(FrameState& state, int new_kind, bool has_selection,
                                  std::uint32_t selected) = nullptr;
  // The book layer's leave check before a file command: a current book-item view may save its
  // state or refuse (false ends the command).
  bool (*book_leave_check)(FrameState& state) = nullptr;
  // The embedded-object layer agrees to let the file be replaced or closed (ask: it may ask the
  // user first); false ends the command.
  bool (*objects_prepare_file)(FrameState& state, bool ask) = nullptr;
  // The frame's view switch (the program's), for the find dialogs, which show a match in the
  // view of its field.
  void (*switch_view)(HWND frame, int kind) = nullptr;
  // The Index of Individuals (the Family Page's picker) over the frame's document: the individual
  // the user chose, 0 when none was (empty: none).
  std::uint32_t (*pick_individual)(FrameState& state) = nullptr;
  ShellCommandHooks commands;
};

// Replaces the table (a copy is kept).
void Shell_SetHooks(const ShellHooks& hooks);
const ShellHooks& Shell_Hooks();
// Edit Saved View (234) has something to show: the saved-view book has items or more than one
// book exists (the menus of the views, the Family Page and More About ask it).
bool Shell_CanEditSavedViews(FamilyFile* file);
// Raises error 165: the service asked for is not in this program.
[[noreturn]] void Shell_ExchangeMissing();
