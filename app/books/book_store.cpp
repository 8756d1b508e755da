/*
 * Stores books in a family file and reads them back. A list under the store's root names the
 * books; each book is one block holding its outline list, settings, text chains, dates and page
 * words, and each outline entry holds an item's type, settings and a small data area. Entries are
 * addressed by slot, while positions are looked up when order matters. Most setters compare before
 * writing. An item needs its settings before its flags or text can be stored, since both live
 * there, and deletion works from the contents inward to the block that leads to them.
 */
#include "app/books/book_store.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/books/book_refs.h"
#include "app/books/book_types.h"
#include "app/books/chain_list.h"
#include "app/names/style_access.h"
#include "app/names/style_copy.h"
#include "app/richtext/notes.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/general_db.h"
#include "app/store/style_keys.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "platform/win/nls.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"

namespace {

// Books and their lists are typed FIELDCODE_NONE and owned by no record.
constexpr std::uint16_t kBookCode = 0;

// Fetched for reading; the writers in this code ask Block_Get again with 1 before they change the
// block.
const unsigned char* Record(FamilyFile* file, std::uint32_t book) {
  return Block_Get(file, book, 0);
}

std::uint32_t RecordWord(FamilyFile* file, std::uint32_t book, std::uint32_t at) {
  return Le_Get32(Record(file, book), at);
}

// An unchanged value returns before the block is asked for writing, so storing the same value
// again touches nothing.
void PutRecordWord(FamilyFile* file, std::uint32_t book, std::uint32_t at, std::uint32_t value) {
  if (RecordWord(file, book, at) == value) return;
  Le_Put32(Block_Get(file, book, 1), at, value);
}

// Reads four bytes at an offset in the entry's data area. The entry is named by slot; a position
// has to go through Book_GetItemPos first.
std::uint32_t EntryWord(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                        std::uint32_t at) {
  unsigned char bytes[4];
  ChainList_ReadData(file, Book_GetOutline(file, book), slot, bytes, at, 4);
  return Le_Get32(bytes, 0);
}

void PutEntryWord(FamilyFile* file, std::uint32_t book, std::uint16_t slot, std::uint32_t at,
                  std::uint32_t value) {
  unsigned char bytes[4];
  Le_Put32(bytes, 0, value);
  ChainList_WriteData(file, Book_GetOutline(file, book), slot, bytes, at, 4);
}

// A one-line text chain of the record at `at`: written through the text layer, which refuses
// texts over 257 characters (310) before anything changes.
void SetRecordText(FamilyFile* file, std::uint32_t book, std::uint32_t at, const char* text) {
  // The text layer gets the chain by address and may replace it, so the word is written back
  // afterwards. A null text is stored as an empty one.
  std::uint32_t chain = RecordWord(file, book, at);
  Text_SetNarrow(file, book, &chain, kBookCode, text != nullptr ? text : "");
  PutRecordWord(file, book, at, chain);
}

// Chain 0 means no text was stored and reads as an empty string. With size 0 the buffer is not
// touched, not even to terminate it.
char* GetChainText(FamilyFile* file, std::uint32_t chain, char* out, std::size_t size) {
  if (size == 0) return out;
  if (chain == 0) {
    out[0] = '\0';
    return out;
  }
  return Text_GetBounded(file, chain, kBookCode, out, size);
}

// Book titles and item names are both compared without regard to case, so "Smith" and "SMITH" are
// the same name to the lookups below.
bool TitlesEqual(const char* a, const char* b) { return Book_TitlesEqual(a, b, true); }

}  // namespace

bool Book_TitlesEqual(const char* a, const char* b, bool ignore_case) {
  // A locale id of 0 counts as unset, and the user's default locale takes its place.
  const LCID locale = Locale_Id() != 0 ? Locale_Id() : LOCALE_USER_DEFAULT;
  return Locale_StringCompare(locale, ignore_case ? NORM_IGNORECASE : 0, a, -1, b, -1) == 0;
}

std::uint32_t Books_GetRoot(FamilyFile* file) { return Store_RootBlock(file); }

// Without create, 0 means that there is no root or no list yet, and nothing is written. With
// create, whichever of the two is missing is made.
std::uint32_t Books_GetList(FamilyFile* file, bool create) {
  if (file == nullptr) return 0;
  // Reading never makes the root: a file without books (a read-only one too) stays as it is.
  std::uint32_t root = Le_Get32(DB_Image(file), kGdStoreRoot.offset);
  if (root == 0 && !create) return 0;
  if (root == 0) root = Books_GetRoot(file);
  std::uint32_t list = Le_Get32(Block_Get(file, root, 0), kBooksRootList);
  if (list == 0 && create) {
    list = ChainList_Create(file, kBookCode, 0, 0);
    // The root block is fetched again for writing after the list has been created, so no pointer
    // is held across that call.
    Le_Put32(Block_Get(file, root, 1), kBooksRootList, list);
  }
  return list;
}

std::uint32_t Book_GetOutline(FamilyFile* file, std::uint32_t book) {
  return RecordWord(file, book, kBookOutline);
}

// One routine serves both levels: the root record number counts the books, and a book's number
// counts its items. No file or record 0 counts as empty.
std::uint32_t Book_CountEntries(FamilyFile* file, std::uint32_t record) {
  if (file == nullptr || record == 0) return 0;
  if (record == kBooksRootRecord) return ChainList_Count(file, Books_GetList(file, false));
  return ChainList_Count(file, Book_GetOutline(file, record));
}

std::uint32_t Book_Count(FamilyFile* file) { return Book_CountEntries(file, kBooksRootRecord); }

// What comes back depends on the level: a book's block under the root record, an item's settings
// under a book. A position without an entry gives 0.
std::uint32_t Book_GetEntry(FamilyFile* file, std::uint32_t record, std::uint32_t j) {
  const std::uint32_t list =
      record == kBooksRootRecord ? Books_GetList(file, false) : Book_GetOutline(file, record);
  const std::uint16_t slot = ChainList_At(file, list, j);
  return slot == kChainListNone ? 0 : ChainList_GetValue(file, list, slot);
}

// Loads the list once and takes the values from that image, in list order, rather than looking up
// each entry in the file.
std::vector<std::uint32_t> Book_All(FamilyFile* file) {
  std::vector<std::uint32_t> books;
  if (file == nullptr) return books;
  const ChainListImage image = ChainList_Load(file, Books_GetList(file, false));
  for (std::uint16_t slot : image.order) books.push_back(image.Value(slot));
  return books;
}

// Each check guards the step after it: the list must be sound before it is loaded, and a book
// number must be in range and in use before its record is read for the outline. Books that fail
// are left out while the rest are still returned.
std::vector<std::uint32_t> Book_AllSound(FamilyFile* file) {
  std::vector<std::uint32_t> books;
  if (file == nullptr) return books;
  const std::uint32_t list = Books_GetList(file, false);
  if (list == 0 || !ChainList_IsSound(file, list)) return books;
  for (std::uint32_t book : Book_All(file)) {
    if (book == 0 || book >= Block_GetCount(file) || Block_IsFree(file, book)) continue;
    if (ChainList_IsSound(file, Book_GetOutline(file, book))) books.push_back(book);
  }
  return books;
}

// A block counts as a book by being in the list of books; its contents are not looked at.
bool Book_IsBook(FamilyFile* file, std::uint32_t block) {
  if (file == nullptr || block == 0) return false;
  const std::vector<std::uint32_t> books = Book_All(file);
  return std::find(books.begin(), books.end(), block) != books.end();
}

// A book that is not listed gives the number of books, one past the last position.
std::uint32_t Book_PositionOf(FamilyFile* file, std::uint32_t book) {
  const std::vector<std::uint32_t> books = Book_All(file);
  return static_cast<std::uint32_t>(std::find(books.begin(), books.end(), book) - books.begin());
}

char* Book_GetTitleAt(FamilyFile* file, std::uint32_t j, char* out) {
  return Book_GetTitle(file, Book_GetEntry(file, kBooksRootRecord, j), out, kBookTextSize);
}

// The first match in list order wins. No match gives the number of books, so with three books an
// answer of 3 means not found; compare with the count, not with 0.
std::uint32_t Book_IndexOfTitle(FamilyFile* file, const char* text) {
  const std::vector<std::uint32_t> books = Book_All(file);
  char title[kBookTextSize];
  for (std::uint32_t j = 0; j < books.size(); ++j) {
    if (TitlesEqual(Book_GetTitle(file, books[j], title, sizeof title), text)) return j;
  }
  return static_cast<std::uint32_t>(books.size());
}

std::uint32_t Book_New(FamilyFile* file, std::uint32_t /*parent*/, const char* title) {
  const std::uint32_t list = Books_GetList(file, true);
  // Checked before anything is allocated, so a refused book leaves no block behind.
  if (ChainList_Count(file, list) >= kMaxBooks) Error(kErrTooManyBooks, 0);
  const std::uint32_t book = Block_Alloc(file, kBookCode, 0, 0);
  ChainList_Insert(file, list, book, kBookListWord, nullptr, kChainListNone);
  const std::uint32_t outline = ChainList_Create(file, kBookCode, 0, kItemDataSize);
  // The book gets its own copy of the default set, so the header and footer kinds stored next
  // change this book and not the defaults.
  const StyleSet settings = Style_CopySet(file, Style_GetSet(file, kStyleSetBookDefaults), file);
  // A new book heads its pages with its title and foots them with their numbers. The set it
  // copies is the vertical ancestor tree's as well, whose defaults leave both empty.
  Style_SetValue(file, settings, 0, 0, kStyleKeyHeaderKind, kBookFieldTitle, 0);
  Style_SetValue(file, settings, 0, 0, kStyleKeyFooterKind, kBookFieldPage, 0);
  // Fetched after the outline and the settings exist, so the pointer is not held across the calls
  // that create them.
  unsigned char* record = Block_Get(file, book, 1);
  // Clearing the whole payload makes the words not set below read as 0: no title or author chain,
  // no flags and no front matter.
  std::memset(record, 0, kBlockPayloadSize);
  Le_Put32(record, kBookOutline, outline);
  Le_Put32(record, kBookSettings, settings);
  Le_Put32(record, kBookOwner, Books_GetRoot(file));
  Le_Put32(record, kBookCreated, Date1stHalfEmpty());
  Le_Put32(record, kBookEdited, Date1stHalfEmpty());
  Le_Put32(record, kBookStartPage, 1);
  // Comes after the record is filled, because setting the title reads the title word first and
  // would take leftover bytes for a chain.
  if (title != nullptr && title[0] != '\0') Book_SetTitle(file, book, title);
  return book;
}

// The book leaves the list first, so the list no longer names a book that is being taken apart.
// The block goes last, because the outline, the settings and the text chains are all found through
// it.
void Book_Delete(FamilyFile* file, std::uint32_t /*parent*/, std::uint32_t book) {
  const std::uint32_t list = Books_GetList(file, false);
  const ChainListImage books = ChainList_Load(file, list);
  for (std::uint16_t slot : books.order) {
    if (books.Value(slot) == book) {
      ChainList_Remove(file, list, slot);
      break;
    }
  }
  // The entry at position 0 is released until none is left, the next one moving up each time. The
  // loop ends because Book_ReleaseItem removes the entry it is given.
  while (Book_GetOutlineCount(file, book) > 0) {
    Book_ReleaseItem(file, book, Book_GetItemPos(file, book, 0));
  }
  std::uint32_t outline = Book_GetOutline(file, book);
  ChainList_Free(file, &outline);
  StyleSet settings = RecordWord(file, book, kBookSettings);
  Style_FreeSet(file, &settings);
  // Title and author are separate chains that freeing the block would not reach, so they are freed
  // while the record can still be read.
  for (std::uint32_t at : {kBookTitle, kBookAuthor}) {
    std::uint32_t chain = RecordWord(file, book, at);
    Chain_FreeIfAny(file, &chain);
  }
  Block_Free(file, book);
}

void Book_SetTitle(FamilyFile* file, std::uint32_t book, const char* text) {
  SetRecordText(file, book, kBookTitle, text);
}

char* Book_GetTitle(FamilyFile* file, std::uint32_t book, char* out, std::size_t size) {
  return GetChainText(file, RecordWord(file, book, kBookTitle), out, size);
}

void Book_SetText2(FamilyFile* file, std::uint32_t book, const char* text) {
  SetRecordText(file, book, kBookAuthor, text);
}

char* Book_GetText2(FamilyFile* file, std::uint32_t book, char* out, std::size_t size) {
  return GetChainText(file, RecordWord(file, book, kBookAuthor), out, size);
}

// Dates pass through DateOld on the way in and DateNew on the way out, so the stored word must not
// be compared with a PackedDate directly. The edited date works the same way.
void Book_SetCreated(FamilyFile* file, std::uint32_t book, PackedDate date) {
  PutRecordWord(file, book, kBookCreated, DateOld(date));
}

PackedDate Book_GetCreated(FamilyFile* file, std::uint32_t book) {
  return DateNew(RecordWord(file, book, kBookCreated));
}

void Book_SetEdited(FamilyFile* file, std::uint32_t book, PackedDate date) {
  PutRecordWord(file, book, kBookEdited, DateOld(date));
}

PackedDate Book_GetEdited(FamilyFile* file, std::uint32_t book) {
  return DateNew(RecordWord(file, book, kBookEdited));
}

void Book_SetStartPage(FamilyFile* file, std::uint32_t book, std::uint32_t page) {
  PutRecordWord(file, book, kBookStartPage, page);
}

std::uint32_t Book_GetStartPage(FamilyFile* file, std::uint32_t book) {
  return RecordWord(file, book, kBookStartPage);
}

void Book_SetFlags(FamilyFile* file, std::uint32_t book, std::uint32_t flags,
                   std::uint32_t flags2) {
  PutRecordWord(file, book, kBookFlags, flags);
  PutRecordWord(file, book, kBookFlags2, flags2);
}

std::uint32_t Book_GetFlags(FamilyFile* file, std::uint32_t book, std::uint32_t* flags2) {
  if (flags2 != nullptr) *flags2 = RecordWord(file, book, kBookFlags2);
  return RecordWord(file, book, kBookFlags);
}

// The position is a 16-bit field and is compared and written by itself; a four-byte write there
// would also change the two bytes behind it.
void Book_SetFrontMatter(FamilyFile* file, std::uint32_t book, std::uint16_t position,
                         std::uint32_t counter) {
  PutRecordWord(file, book, kBookFrontCounter, counter);
  if (Le_Get16(Record(file, book), kBookFrontPosition) != position) {
    Le_Put16(Block_Get(file, book, 1), kBookFrontPosition, position);
  }
}

std::uint16_t Book_GetFrontMatter(FamilyFile* file, std::uint32_t book, std::uint32_t* counter) {
  if (counter != nullptr) *counter = RecordWord(file, book, kBookFrontCounter);
  return Le_Get16(Record(file, book), kBookFrontPosition);
}

StyleSet Book_GetSettings(FamilyFile* file, std::uint32_t book) {
  return RecordWord(file, book, kBookSettings);
}

// ---- Items.

std::uint32_t Book_GetOutlineCount(FamilyFile* file, std::uint32_t book) {
  return Book_CountEntries(file, book);
}

// Turns a position into a slot, and Book_GetItemIndex goes the other way. Keep slots rather than
// positions across changes: a moved item keeps its slot while positions shift.
std::uint16_t Book_GetItemPos(FamilyFile* file, std::uint32_t book, std::uint32_t position) {
  return ChainList_At(file, Book_GetOutline(file, book), position);
}

std::uint32_t Book_GetItemIndex(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  return ChainList_PosOf(file, Book_GetOutline(file, book), slot);
}

// The entry starts with value 0, meaning no settings; the caller attaches a set with
// Book_SetItemField. Page and count start at 1, and the item refers to nobody.
std::uint16_t Book_InsertItem(FamilyFile* file, std::uint32_t book, std::uint16_t before,
                              std::uint16_t type) {
  const std::uint16_t slot =
      ChainList_Insert(file, Book_GetOutline(file, book), 0, type, nullptr, before);
  if (slot == kChainListNone) return kNoSlot;
  Book_SetItemFirstPage(file, book, slot, 1);
  Book_SetItemPageCount(file, book, slot, 1);
  Book_SetItemRef(file, book, slot, 0, 0);
  return slot;
}

// The order matters: the text attachment is found through the settings, and the name and settings
// through the entry. So the attachment goes before the settings, and the entry goes last.
void Book_ReleaseItem(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  const std::uint32_t outline = Book_GetOutline(file, book);
  std::uint32_t name = EntryWord(file, book, slot, kItemName);
  Chain_FreeIfAny(file, &name);
  StyleSet settings = ChainList_GetValue(file, outline, slot);
  const std::uint32_t text = Style_GetValue(file, settings, 0, 0, kStyleKeyItemText);
  if (text != 0 && Attch_IsAttch(file, text)) Attch_Delete(file, text);
  Style_FreeSet(file, &settings);
  ChainList_Remove(file, outline, slot);
}

std::uint16_t Book_MoveItem(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                            std::uint32_t to_book, std::uint16_t before) {
  // Items move within their own book only; another target book is refused with kNoSlot and nothing
  // changes.
  if (to_book != book) return kNoSlot;
  ChainList_Move(file, Book_GetOutline(file, book), slot, before);
  return slot;
}

// Answers an outline position, not a slot, although kNoSlot stands for not found. With several
// items of the type, the first in outline order is given.
std::uint32_t Book_FindItemOfType(FamilyFile* file, std::uint32_t book, std::uint16_t type) {
  const ChainListImage image = ChainList_Load(file, Book_GetOutline(file, book));
  for (std::uint32_t p = 0; p < image.Count(); ++p) {
    if (image.Word(image.order[p]) == type) return p;
  }
  return kNoSlot;
}

// The outline is loaded once, and type, depth and first page come straight from that image; the
// names need one chain read per item.
std::vector<BookOutlineRow> Book_ReadOutline(FamilyFile* file, std::uint32_t book) {
  const ChainListImage image = ChainList_Load(file, Book_GetOutline(file, book));
  std::vector<BookOutlineRow> rows;
  rows.reserve(image.Count());
  char name[kBookTextSize];
  for (std::uint16_t slot : image.order) {
    const unsigned char* data = image.Data(slot);
    BookOutlineRow row;
    row.slot = slot;
    row.type = image.Word(slot);
    row.depth = Le_Get16(data, kItemDepth);
    row.first_page = Le_Get32(data, kItemFirstPage);
    row.name = GetChainText(file, Le_Get32(data, kItemName), name, sizeof name);
    rows.push_back(std::move(row));
  }
  return rows;
}

// No item is left out of the comparison, so an item's own present name counts as taken. Items
// without a name read as empty, so an empty name is taken as soon as one of them exists.
bool Book_IsItemNameFree(FamilyFile* file, std::uint32_t book, const char* name) {
  const ChainListImage image = ChainList_Load(file, Book_GetOutline(file, book));
  char existing[kBookTextSize];
  for (std::uint16_t slot : image.order) {
    const std::uint32_t chain = Le_Get32(image.Data(slot), kItemName);
    if (TitlesEqual(GetChainText(file, chain, existing, sizeof existing), name)) return false;
  }
  return true;
}

StyleSet Book_GetItemRecord(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  return ChainList_GetValue(file, Book_GetOutline(file, book), slot);
}

// Replaces the reference to the settings and nothing more. The set held before is not freed here,
// so the caller has to keep track of it.
void Book_SetItemField(FamilyFile* file, std::uint32_t book, std::uint16_t slot, StyleSet set) {
  ChainList_SetValue(file, Book_GetOutline(file, book), slot, set);
}

std::uint16_t Book_GetItemType(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  return ChainList_GetWord(file, Book_GetOutline(file, book), slot);
}

void Book_SetItemType(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                      std::uint16_t type) {
  ChainList_SetWord(file, Book_GetOutline(file, book), slot, type);
}

char* Book_GetItemName(FamilyFile* file, std::uint32_t book, std::uint16_t slot, char* out,
                       std::size_t size) {
  return GetChainText(file, EntryWord(file, book, slot, kItemName), out, size);
}

// The entry is written only when the text layer gave back a different chain; a text changed within
// the same chain leaves the entry alone.
void Book_SetItemName(FamilyFile* file, std::uint32_t book, std::uint16_t slot, const char* name) {
  const std::uint32_t before = EntryWord(file, book, slot, kItemName);
  std::uint32_t chain = before;
  Text_SetNarrow(file, book, &chain, kBookCode, name != nullptr ? name : "");
  if (chain != before) PutEntryWord(file, book, slot, kItemName, chain);
}

std::uint16_t Book_GetItemDepth(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  unsigned char bytes[2];
  ChainList_ReadData(file, Book_GetOutline(file, book), slot, bytes, kItemDepth, 2);
  return Le_Get16(bytes, 0);
}

// Depth is two bytes wide, so it does not go through PutEntryWord, which would overwrite the two
// bytes after it. Depth 0 marks the start of a chapter for Book_FindChapterStart.
void Book_SetItemDepth(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                       std::uint16_t depth) {
  unsigned char bytes[2];
  Le_Put16(bytes, 0, depth);
  ChainList_WriteData(file, Book_GetOutline(file, book), slot, bytes, kItemDepth, 2);
}

std::uint32_t Book_GetItemPageCount(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  return EntryWord(file, book, slot, kItemPageCount);
}

void Book_SetItemPageCount(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                           std::uint32_t count) {
  PutEntryWord(file, book, slot, kItemPageCount, count);
}

std::uint32_t Book_GetItemFirstPage(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  return EntryWord(file, book, slot, kItemFirstPage);
}

void Book_SetItemFirstPage(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                           std::uint32_t page) {
  if (EntryWord(file, book, slot, kItemFirstPage) == page) return;
  PutEntryWord(file, book, slot, kItemFirstPage, page);
  // The item's view numbers its pages from here: the page the book gives it, as pagination
  // stores it when it prepares the item.
  const StyleSet settings = Book_GetItemRecord(file, book, slot);
  if (settings != 0) Style_SetValue(file, settings, 0, 0, kStyleKeyFirstPage, page, 0);
}

// Both numbers are read in one go: the individual from the first four bytes and the companion from
// the next four. Book_SetItemRef writes them in the same layout, so the pair changes together.
std::uint32_t Book_GetItemRef(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                              std::uint32_t* companion) {
  unsigned char bytes[8];
  ChainList_ReadData(file, Book_GetOutline(file, book), slot, bytes, kItemIndividual, 8);
  if (companion != nullptr) *companion = Le_Get32(bytes, 4);
  return Le_Get32(bytes, 0);
}

void Book_SetItemRef(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                     std::uint32_t individual, std::uint32_t companion) {
  unsigned char bytes[8];
  Le_Put32(bytes, 0, individual);
  Le_Put32(bytes, 4, companion);
  ChainList_WriteData(file, Book_GetOutline(file, book), slot, bytes, kItemIndividual, 8);
}

// Flags are numbered from 1 to 3 and kept as bits 1, 2 and 4 of one word in the item's settings.
// Other numbers answer false.
bool Book_TestItemFlag(FamilyFile* file, std::uint32_t book, std::uint16_t slot, int n) {
  if (n < 1 || n > 3) return false;
  const StyleSet settings = Book_GetItemRecord(file, book, slot);
  return (Style_GetValue(file, settings, 0, 0, kStyleKeyItemFlags) & (1u << (n - 1))) != 0;
}

// The other flags are kept: with a stored 5, switching flag 2 on gives 7, and switching flag 1 off
// gives 4. Numbers outside 1 to 3 are ignored, and an unchanged word is not written.
void Book_SetItemFlag(FamilyFile* file, std::uint32_t book, std::uint16_t slot, int n, bool on) {
  if (n < 1 || n > 3) return;
  const StyleSet settings = Book_GetItemRecord(file, book, slot);
  const std::uint32_t before = Style_GetValue(file, settings, 0, 0, kStyleKeyItemFlags);
  const std::uint32_t bit = 1u << (n - 1);
  const std::uint32_t after = on ? before | bit : before & ~bit;
  if (after != before) Style_SetValue(file, settings, 0, 0, kStyleKeyItemFlags, after, 0);
}

// Sets the header and footer flags to the defaults of the item's type and leaves flag 1 as it is.
// Call it once the item has its settings, which hold the flags.
void BookItem_InitOptions(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  const std::uint16_t type = Book_GetItemType(file, book, slot);
  Book_SetItemFlag(file, book, slot, 2, BookItem_HeaderDefault(type));
  Book_SetItemFlag(file, book, slot, 3, BookItem_FooterDefault(type));
}

// Walks back from the item to the nearest one at depth 0, the item itself included. With depths 0,
// 1, 1, 0, 1 the third item belongs to the first and the fifth to the fourth.
std::uint16_t Book_FindChapterStart(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  const ChainListImage image = ChainList_Load(file, Book_GetOutline(file, book));
  const auto at = std::find(image.order.begin(), image.order.end(), slot);
  // Must come before the loop: with an empty outline there is no last item to step back to.
  if (image.order.empty()) return kNoSlot;
  // A slot that is not in the outline is treated as if it were the last item.
  for (auto it = at == image.order.end() ? at - 1 : at;; --it) {
    if (Le_Get16(image.Data(*it), kItemDepth) == 0) return *it;
    if (it == image.order.begin()) break;
  }
  // Reached when nothing up to the start has depth 0; the first item then stands for the chapter.
  return image.order.front();
}

// ---- Item text.

namespace {

// The number in the settings is believed only if it lies within the file and names an attachment,
// with the range tested first. Otherwise the set counts as having no text.
std::uint32_t SetTextAttachment(FamilyFile* file, StyleSet set) {
  const std::uint32_t a = Style_GetValue(file, set, 0, 0, kStyleKeyItemText);
  return a != 0 && a < Block_GetCount(file) && Attch_IsAttch(file, a) ? a : 0;
}

std::uint32_t TextAttachment(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  return SetTextAttachment(file, Book_GetItemRecord(file, book, slot));
}

}  // namespace

// Makes the attachment and then the note object on first use; later calls save into the same
// object. The text must not be null, unlike in the title and name setters, because its length is
// taken directly.
void BookSet_SetText(FamilyFile* file, StyleSet set, std::uint32_t near, const char* text) {
  if (set == 0) return;
  std::uint32_t a = SetTextAttachment(file, set);
  if (a == 0) {
    // Placed near the item's individual or marriage, but held by the item's settings: no one's
    // list of attachments names it, so it is the settings' own, not the person's.
    a = Attch_New(file, near);
    Attch_SetType(file, a, ATTCH_TYPE, kAttchTypeNote);
    Attch_SetFlag(file, a, ATTCH_STYLE_OWNER, 1);
    Style_SetValue(file, set, 0, 0, kStyleKeyItemText, a, 0);
  }
  FileId id = Attch_GetObj(file, a, ATTCH_OBJ);
  if (id == 0) {
    id = ObjStore_NextFileId(file, kFileIdForNote);
    Attch_SetObj(file, a, ATTCH_OBJ, id);
  }
  // Longer text is cut to the note limit without an error.
  const std::size_t length = std::min<std::size_t>(std::strlen(text), kNoteMaxChars);
  // One unit for each narrow character kept, plus one for the terminating zero.
  std::u16string wide(length + 1, u'\0');
  const std::string cut(text, length);
  Text_NarrowToWide(cut.c_str(), wide.data());
  Notes_Save(file, id, wide.c_str());
}

// False means that the set has no text attachment, and the buffer is then empty. An empty note
// answers true, so the result tells the two cases apart.
bool BookSet_GetText(FamilyFile* file, StyleSet set, char* buffer, std::size_t size) {
  if (size == 0) return false;
  buffer[0] = '\0';
  const std::uint32_t a = set != 0 ? SetTextAttachment(file, set) : 0;
  if (a == 0) return false;
  std::u16string wide(std::min<std::size_t>(size, kNoteBufferUnits), u'\0');
  Notes_Load(file, Attch_GetObj(file, a, ATTCH_OBJ), wide.data(), wide.size());
  Text_WideToNarrow(wide.c_str(), buffer);
  return true;
}

void BookItem_SetText(FamilyFile* file, std::uint32_t book, std::uint16_t slot, const char* text) {
  std::uint32_t companion = 0;
  const std::uint32_t individual = Book_GetItemRef(file, book, slot, &companion);
  // The attachment is placed near the individual, or near the companion when the item has no
  // individual.
  BookSet_SetText(file, Book_GetItemRecord(file, book, slot),
                  individual != 0 ? individual : companion, text);
}

std::uint32_t BookItem_GetTextLength(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  const std::uint32_t a = TextAttachment(file, book, slot);
  if (a == 0) return 0;
  // The note's size is in bytes and a UTF-16 unit takes two, so 10 bytes give 5.
  return static_cast<std::uint32_t>(Notes_GetSize(file, Attch_GetObj(file, a, ATTCH_OBJ)) / 2);
}

std::uint64_t BookItem_GetTextObject(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  const std::uint32_t a = TextAttachment(file, book, slot);
  return a != 0 ? Attch_GetObj(file, a, ATTCH_OBJ) : 0;
}

char* BookItem_GetText(FamilyFile* file, std::uint32_t book, std::uint16_t slot, char* buffer,
                       std::size_t size) {
  if (size == 0) return buffer;
  if (!BookSet_GetText(file, Book_GetItemRecord(file, book, slot), buffer, size)) {
    // An item without a text gets an empty note here, so this read can write to the file. Use
    // BookSet_GetText where the file must stay unchanged.
    BookItem_SetText(file, book, slot, "");
  }
  return buffer;
}

void BookItem_DeleteText(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  const std::uint32_t a = TextAttachment(file, book, slot);
  if (a != 0) Attch_Delete(file, a);
  const StyleSet settings = Book_GetItemRecord(file, book, slot);
  // The key is cleared even when its number was not a valid attachment and nothing was deleted, so
  // no stale number stays in the settings.
  if (Style_GetValue(file, settings, 0, 0, kStyleKeyItemText) != 0) {
    Style_SetValue(file, settings, 0, 0, kStyleKeyItemText, 0, 0);
  }
}

// Returns the stored bytes as they are; whether they form a complete list is for
// BookItem_PictureRefsUsable to tell.
std::vector<unsigned char> BookSet_PictureRefs(FamilyFile* file, StyleSet set) {
  const std::uint32_t chain = set != 0 ? Style_GetValue(file, set, 0, 0, kStyleKeyPictureRefs) : 0;
  std::vector<unsigned char> bytes(chain != 0 ? Chain_GetLength(file, chain) : 0);
  if (!bytes.empty()) {
    Chain_Read(file, chain, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()));
  }
  return bytes;
}

void BookSet_SetPictureRefs(FamilyFile* file, StyleSet set,
                            const std::vector<unsigned char>& list) {
  if (set == 0) return;
  std::uint32_t chain = 0;
  const auto length = static_cast<std::uint32_t>(list.size());
  // An empty list writes no chain, so the value stored below is 0 and the set reads as having no
  // pictures.
  if (length > 0) Chain_Write(file, &chain, list.data(), 0, length, length, kStyleChainCode, 0);
  // Skipped when there was no list before and there is none now, so the settings are not written
  // for nothing.
  if (chain != 0 || Style_GetValue(file, set, 0, 0, kStyleKeyPictureRefs) != 0) {
    Style_SetValue(file, set, 0, 0, kStyleKeyPictureRefs, chain, 1);
  }
}

// ---- Picture references.

std::uint32_t BookItem_PictureRefsSize(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  const std::uint32_t chain =
      Style_GetValue(file, Book_GetItemRecord(file, book, slot), 0, 0, kStyleKeyPictureRefs);
  return chain != 0 ? Chain_GetLength(file, chain) : 0;
}

// Reads at most size bytes and answers how many were read. A buffer smaller than
// BookItem_PictureRefsSize gets the beginning of the list, which the check below then turns down
// if entries are missing.
std::uint32_t BookItem_ReadPictureRefs(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                                       unsigned char* buffer, std::uint32_t size) {
  const std::uint32_t chain =
      Style_GetValue(file, Book_GetItemRecord(file, book, slot), 0, 0, kStyleKeyPictureRefs);
  if (chain == 0) return 0;
  const std::uint32_t length = std::min(Chain_GetLength(file, chain), size);
  return Chain_Read(file, chain, buffer, 0, length);
}

// Answers the number of entries that can be read, or 0 when the bytes are too short for the header
// or for the entries the count promises. Extra bytes at the end are accepted.
std::uint32_t BookItem_PictureRefsUsable(const unsigned char* bytes, std::uint32_t length) {
  if (length < kPicRefEntries) return 0;
  const std::uint32_t count = Le_Get32(bytes, kPicRefCount);
  // Tested before the multiplication below, where a huge count could wrap the 32-bit product and
  // pass the length test.
  if (count > kMaxPicRefs) return 0;
  return length >= kPicRefEntries + count * kPicRefEntrySize ? count : 0;
}
