/*
 * Connects the books to the tables through which the store, the data layer and the shell call
 * them. Books_Start fills the store's and the data layer's entries and Books_Stop empties them,
 * while Books_FillShellHooks fills a table its caller supplies. Small adapters stand between where
 * a table's signature differs from that of the book function. Work the store runs while opening a
 * file goes through AtOpen, which absorbs list damage and passes other errors on.
 */
#include "app/books/books_start.h"

#include <cstdint>
#include <string>

#include "app/books/book_check.h"
#include "app/books/book_copy.h"
#include "app/books/book_list.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view_frame.h"
#include "app/books/chain_list.h"
#include "app/names/prefs.h"
#include "app/names/style_copy.h"
#include "app/records/data_hooks.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/module_hooks.h"
#include "wrapper/error.h"

namespace {

// Work done while a file opens must not keep the file from opening: damaged books are the
// checker's to report and repair.
template <typename Work>
void AtOpen(Work work) {
  ErrorFrame frame(ChainList_QuietDamage);
  const ErrorCode code = frame.Run(work);
  if (code == 0) return;
  // Other errors are raised again for the frame outside. Damage is cleared instead, and whatever
  // the work had not yet done at that point stays undone.
  if (code != kErrListDamaged) ErrorLongJmp(code);
  ErrorClear();
}

void EnsureFirstAtOpen(FamilyFile* file) {
  AtOpen([&] { Books_EnsureFirst(file); });
}

void CheckIntegrityHook(StyleCheck* check) { Book_CheckIntegrity(check); }

void CheckBoxPositionsHook(FamilyFile* file, int all, int flag) {
  Book_CheckBoxPositions(file, all, flag);
}

int CountHook(FamilyFile* file) { return static_cast<int>(Book_Count(file)); }

std::uint32_t EntryHook(FamilyFile* file, int j) {
  return Book_GetEntry(file, kBooksRootRecord, static_cast<std::uint32_t>(j));
}

// Book 0 is the saved-view book, where Save View puts a view.
std::uint32_t OutlineCountHook(FamilyFile* file, std::uint32_t book) {
  if (book == 0) book = Book_GetEntry(file, kBooksRootRecord, 0);
  return book != 0 ? Book_GetOutlineCount(file, book) : 0;
}

std::uint32_t RecordHook(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  return Book_GetItemRecord(file, book, slot);
}

// Goes in two steps, from the slot to its item type and from there to the view kind, so the shell
// need not know item types.
int ViewKindHook(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  return BookItem_ViewKind(Book_GetItemType(file, book, slot));
}

// The result is a string with its own copy of the text, so it outlives the local buffer.
std::string TitleHook(FamilyFile* file, std::uint32_t book) {
  char title[kBookTextSize] = {};
  return Book_GetTitle(file, book, title, sizeof title);
}

std::string ItemNameHook(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  char name[kBookTextSize] = {};
  return Book_GetItemName(file, book, slot, name, sizeof name);
}

}  // namespace

void Book_CheckTreeItems(FamilyFile* file) {
  AtOpen([&] { Book_UpgradeTreeItems(file); });
}

// The order matters: the box positions are checked last, on the target as it stands after the
// books and any style sets have come in. A source of version 31 gets the check, one of version 32
// does not.
void Books_CopyFileData(FamilyFile* source, FamilyFile* target, int /*target_exists*/,
                        int prefs_styles, int version) {
  Book_MergeFromFile(source, target, version);
  if (prefs_styles != 0) {
    Prefs_CopyToFile(source, target, 0);
    Style_CopyAllSets(source, target);
  }
  if (version < 32) Book_CheckBoxPositions(target, 1, 0);
}

void Books_Start() {
  StoreModuleHooks& store = Store_Hooks();
  store.Books_EnsureFirst = EnsureFirstAtOpen;
  store.Book_CheckTreeItems = Book_CheckTreeItems;
  store.Books_CloseFile = BookRef_ForgetFile;
  BookView_FillStoreHooks(store);
  DataHooks& data = Data_Hooks();
  data.Book_CheckIntegrity = CheckIntegrityHook;
  data.Book_FindItemSet = Book_FindItemSet;
  data.Book_SetItemSet = Book_SetItemSet;
  data.Book_CheckBoxPositions = CheckBoxPositionsHook;
  data.CopyFileData = Books_CopyFileData;
}

// Undoes Books_Start entry by entry, and also clears BookView_SetCurrent, which Books_Start leaves
// to BookView_FillStoreHooks. An entry added to the start needs its line here, or the table keeps
// pointing at it after the stop.
void Books_Stop() {
  StoreModuleHooks& store = Store_Hooks();
  store.Books_EnsureFirst = nullptr;
  store.Book_CheckTreeItems = nullptr;
  store.Books_CloseFile = nullptr;
  store.BookView_SetCurrent = nullptr;
  DataHooks& data = Data_Hooks();
  data.Book_CheckIntegrity = nullptr;
  data.Book_FindItemSet = nullptr;
  data.Book_SetItemSet = nullptr;
  data.Book_CheckBoxPositions = nullptr;
  data.CopyFileData = nullptr;
}

// Book_IsBook and Book_GetItemPos fit the table directly; the others need the adapters above for
// their types, default buffers or the root record.
void Books_FillShellHooks(ShellCommandHooks& commands) {
  commands.Book_Count = CountHook;
  commands.Book_IsBook = Book_IsBook;
  commands.Book_GetEntry = EntryHook;
  commands.Book_GetOutlineCount = OutlineCountHook;
  commands.Book_GetItemPos = Book_GetItemPos;
  commands.Book_GetItemRecord = RecordHook;
  commands.BookItem_ViewKind = ViewKindHook;
  commands.Book_GetTitle = TitleHook;
  commands.BookView_GetItemName = ItemNameHook;
}
