// The book store: every book of a family file, kept in AUX.DB blocks, ChainLists (chain_list.h),
// text chains and property sets. Every other part of the program reaches book data through
// these operations.
//
// Books root (one block, field code 0, owner 0; its number in GENERAL.DB's store-root word,
// Store_RootBlock): u32 at 0 a further root (always 0), u32 at 4 the books list, a ChainList with
// no data whose entries hold a book record's block as value and 2 as word. Position 0 of the
// books list is the saved-view book (the views saved from the view windows); positions 1 and up
// are the user's books; at most 32 books in all.
//
// BookRecord (one block, field code 0, owner 0), kBook* offsets:
//    0 u32 outline: a ChainList of 26-byte entries
//    4 u32 settings: a property set, a copy of the file's style set 42 (book defaults)
//    8 u32 owner: the books root
//   12 u32 title: one-line text chain     16 u32 author: one-line text chain
//   20 u32 date created (32-bit form)     24 u32 date of last edit
//   28 u32 reserved                       32 u32 starting page number of the body (1)
//   36 u32 flags: bit 1 copied along, bit 2 roman numbering of the front matter
//   40 u32 second flags word              44 u32 front-matter counter
//   48 u16 position after the table of contents (0 or 0xFFFF: none)       50-58 zero
//
// Outline entry (BookItemEntry): value = the item's settings set, word = its BOOKITEMTYPE, 26
// data bytes (kItem* offsets): 0 u32 name chain, 4 u16 depth (0 starts a chapter, 1 continues
// it), 6 u32 page count, 10 u32 first page, 14 u32 individual, 18 u32 companion marriage block,
// 22 u32 reserved. At most 512 items a book.
//
// Texts: titles, authors and item names are 8-bit at this interface and stored widened; at most
// 257 characters are written (310 beyond, nothing changed) and a reader's buffer too short for
// the text raises 310 too. Callers keep these texts to 128 characters in 129-byte buffers.
//
// Item text: the text of a title page, text item or note item is a note (app/richtext/notes.h) of
// a type-2 attachment named by key 0x60800 of the item's settings. The attachment is placed near
// the item's individual (else its companion marriage) but held by the settings (owner kind
// style): no person's list of attachments names it, so the checker's owner checks hold.
//
// Numbered errors: 496 for a 33rd book; 521 for a position past the end of a list; 523 for a
// damaged list; 310 for a text that does not fit. Every change is an ordinary family-file change,
// undone with the current undo step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/names/style_set.h"
#include "app/store/style_keys.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

// Root layout.
constexpr std::uint32_t kBooksRootNext = 0;
constexpr std::uint32_t kBooksRootList = 4;
// BookRecord layout.
constexpr std::uint32_t kBookOutline = 0;
constexpr std::uint32_t kBookSettings = 4;
constexpr std::uint32_t kBookOwner = 8;
constexpr std::uint32_t kBookTitle = 12;
constexpr std::uint32_t kBookAuthor = 16;
constexpr std::uint32_t kBookCreated = 20;
constexpr std::uint32_t kBookEdited = 24;
constexpr std::uint32_t kBookReserved = 28;
constexpr std::uint32_t kBookStartPage = 32;
constexpr std::uint32_t kBookFlags = 36;
constexpr std::uint32_t kBookFlags2 = 40;
constexpr std::uint32_t kBookFrontCounter = 44;
constexpr std::uint32_t kBookFrontPosition = 48;  // u16
// Outline entry data.
constexpr std::uint32_t kItemName = 0;
constexpr std::uint32_t kItemDepth = 4;  // u16
constexpr std::uint32_t kItemPageCount = 6;
constexpr std::uint32_t kItemFirstPage = 10;
constexpr std::uint32_t kItemIndividual = 14;
constexpr std::uint32_t kItemCompanion = 18;
constexpr std::uint32_t kItemReserved = 22;
constexpr std::uint16_t kItemDataSize = 26;

constexpr std::uint16_t kBookListWord = 2;
constexpr std::uint32_t kMaxBooks = 32;
constexpr std::uint32_t kMaxBookItems = 512;
constexpr std::uint32_t kBookFlagCopied = 2;
constexpr std::uint32_t kBookFlagRoman = 4;
// The record argument that names the books root.
constexpr std::uint32_t kBooksRootRecord = 0xFFFFFFFF;
constexpr std::uint16_t kNoSlot = 0xFFFF;
// The style set that holds the book defaults, and the Books window's.
constexpr int kStyleSetBookDefaults = 42;
constexpr int kStyleSetBooksWindow = 35;
constexpr int kStyleSetTextItem = 40;
// Buffers of titles, authors and item names.
constexpr std::size_t kBookTextSize = 129;
constexpr std::size_t kBookTextMax = 128;

constexpr std::int32_t kErrTooManyBooks = 496;
constexpr std::int32_t kErrOutlineFull = 500;

// Picture reference list (chain under kStyleKeyPictureRefs): u32 count, then 32-byte entries.
constexpr std::uint32_t kPicRefCount = 0;
constexpr std::uint32_t kPicRefEntries = 4;
constexpr std::uint32_t kPicRefEntrySize = 32;
constexpr std::uint32_t kPicRefFileIdHigh = 0;  // u16
constexpr std::uint32_t kPicRefFileIdLow = 2;   // u32
constexpr std::uint32_t kPicRefFlags = 6;       // u16
constexpr std::uint32_t kPicRefOwner = 8;
constexpr std::uint32_t kPicRefAttachment = 12;
constexpr std::uint32_t kPicRefFrame = 16;  // 4 x i32
constexpr std::uint32_t kMaxPicRefs = 100;

// ---- Books and the root.
// The books root, made on first use; 0 without a file.
std::uint32_t Books_GetRoot(FamilyFile* file);
// The books list hung at the root; made when create is set, else 0 when absent.
std::uint32_t Books_GetList(FamilyFile* file, bool create);
// Books for kBooksRootRecord, a book's item count for a book, 0 for 0.
std::uint32_t Book_CountEntries(FamilyFile* file, std::uint32_t record);
std::uint32_t Book_Count(FamilyFile* file);
// With kBooksRootRecord the book at position j, with a book the settings of its item at j.
std::uint32_t Book_GetEntry(FamilyFile* file, std::uint32_t record, std::uint32_t j);
// The books in order.
std::vector<std::uint32_t> Book_All(FamilyFile* file);
// The books whose records and outlines are sound, in order; none when the books list is damaged.
// Walks that run beside other work (a merge, an open) take these and leave the damage to the
// checker.
std::vector<std::uint32_t> Book_AllSound(FamilyFile* file);
bool Book_IsBook(FamilyFile* file, std::uint32_t block);
// Position of a book, the number of books when it is none.
std::uint32_t Book_PositionOf(FamilyFile* file, std::uint32_t book);
// Titles and names compared in the program locale.
bool Book_TitlesEqual(const char* a, const char* b, bool ignore_case);
char* Book_GetTitleAt(FamilyFile* file, std::uint32_t j, char* out);
// Position of the first book titled text (case ignored), else the number of books.
std::uint32_t Book_IndexOfTitle(FamilyFile* file, const char* text);
// A new book at the end of the list (parent kBooksRootRecord); 496 when 32 exist.
std::uint32_t Book_New(FamilyFile* file, std::uint32_t parent, const char* title);
// Removes the book and everything it owns.
void Book_Delete(FamilyFile* file, std::uint32_t parent, std::uint32_t book);

void Book_SetTitle(FamilyFile* file, std::uint32_t book, const char* text);
char* Book_GetTitle(FamilyFile* file, std::uint32_t book, char* out, std::size_t size);
void Book_SetText2(FamilyFile* file, std::uint32_t book, const char* text);
char* Book_GetText2(FamilyFile* file, std::uint32_t book, char* out, std::size_t size);
void Book_SetCreated(FamilyFile* file, std::uint32_t book, PackedDate date);
PackedDate Book_GetCreated(FamilyFile* file, std::uint32_t book);
void Book_SetEdited(FamilyFile* file, std::uint32_t book, PackedDate date);
PackedDate Book_GetEdited(FamilyFile* file, std::uint32_t book);
void Book_SetStartPage(FamilyFile* file, std::uint32_t book, std::uint32_t page);
std::uint32_t Book_GetStartPage(FamilyFile* file, std::uint32_t book);
void Book_SetFlags(FamilyFile* file, std::uint32_t book, std::uint32_t flags, std::uint32_t flags2);
std::uint32_t Book_GetFlags(FamilyFile* file, std::uint32_t book, std::uint32_t* flags2);
void Book_SetFrontMatter(FamilyFile* file, std::uint32_t book, std::uint16_t position,
                         std::uint32_t counter);
std::uint16_t Book_GetFrontMatter(FamilyFile* file, std::uint32_t book, std::uint32_t* counter);
StyleSet Book_GetSettings(FamilyFile* file, std::uint32_t book);
std::uint32_t Book_GetOutline(FamilyFile* file, std::uint32_t book);

// ---- Items.
std::uint32_t Book_GetOutlineCount(FamilyFile* file, std::uint32_t book);
// Position to slot: 0xFFFF at the end, 521 beyond it.
std::uint16_t Book_GetItemPos(FamilyFile* file, std::uint32_t book, std::uint32_t position);
// Slot to position.
std::uint32_t Book_GetItemIndex(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
// A new entry before before (0xFFFF appends); 0xFFFF and nothing changed when the outline is
// full.
std::uint16_t Book_InsertItem(FamilyFile* file, std::uint32_t book, std::uint16_t before,
                              std::uint16_t type);
void Book_ReleaseItem(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
// Within one book only; 0xFFFF (nothing moved) when to_book differs.
std::uint16_t Book_MoveItem(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                            std::uint32_t to_book, std::uint16_t before);
std::uint32_t Book_FindItemOfType(FamilyFile* file, std::uint32_t book, std::uint16_t type);
// The outline in order, read in one pass: each item's slot, type, depth, first page and name
// (what the contents lists, without a walk of the outline for every row).
struct BookOutlineRow {
  std::uint16_t slot = 0;
  std::uint16_t type = 0;
  std::uint16_t depth = 0;
  std::uint32_t first_page = 0;
  std::string name;
};
std::vector<BookOutlineRow> Book_ReadOutline(FamilyFile* file, std::uint32_t book);
bool Book_IsItemNameFree(FamilyFile* file, std::uint32_t book, const char* name);

StyleSet Book_GetItemRecord(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
void Book_SetItemField(FamilyFile* file, std::uint32_t book, std::uint16_t slot, StyleSet set);
std::uint16_t Book_GetItemType(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
void Book_SetItemType(FamilyFile* file, std::uint32_t book, std::uint16_t slot, std::uint16_t type);
char* Book_GetItemName(FamilyFile* file, std::uint32_t book, std::uint16_t slot, char* out,
                       std::size_t size);
void Book_SetItemName(FamilyFile* file, std::uint32_t book, std::uint16_t slot, const char* name);
std::uint16_t Book_GetItemDepth(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
void Book_SetItemDepth(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                       std::uint16_t depth);
std::uint32_t Book_GetItemPageCount(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
void Book_SetItemPageCount(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                           std::uint32_t count);
std::uint32_t Book_GetItemFirstPage(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
// Also stores the page under key 0x24000 of the item's settings.
void Book_SetItemFirstPage(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                           std::uint32_t page);
std::uint32_t Book_GetItemRef(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                              std::uint32_t* companion);
void Book_SetItemRef(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                     std::uint32_t individual, std::uint32_t companion);
// n = 1 odd page, 2 header, 3 footer; other n read false and change nothing.
bool Book_TestItemFlag(FamilyFile* file, std::uint32_t book, std::uint16_t slot, int n);
void Book_SetItemFlag(FamilyFile* file, std::uint32_t book, std::uint16_t slot, int n, bool on);
void BookItem_InitOptions(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
std::uint16_t Book_FindChapterStart(FamilyFile* file, std::uint32_t book, std::uint16_t slot);

// Item text.
void BookItem_SetText(FamilyFile* file, std::uint32_t book, std::uint16_t slot, const char* text);
std::uint32_t BookItem_GetTextLength(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
// The object (FILEID) that holds the item's text, 0 when it has none.
std::uint64_t BookItem_GetTextObject(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
// Narrowed into buffer (size bytes with the terminator, cut to fit); an item without a text gets
// an empty one stored.
char* BookItem_GetText(FamilyFile* file, std::uint32_t book, std::uint16_t slot, char* buffer,
                       std::size_t size);
void BookItem_DeleteText(FamilyFile* file, std::uint32_t book, std::uint16_t slot);

// The same by the item's settings set, for walks that hold an outline read whole. near places a
// new attachment beside the item's individual or marriage.
void BookSet_SetText(FamilyFile* file, StyleSet set, std::uint32_t near, const char* text);
// The text narrowed into buffer (cut to fit); false, with an empty buffer, when there is none.
bool BookSet_GetText(FamilyFile* file, StyleSet set, char* buffer, std::size_t size);
std::vector<unsigned char> BookSet_PictureRefs(FamilyFile* file, StyleSet set);
// Stores a list (a new chain owned by the set); an empty list stores none.
void BookSet_SetPictureRefs(FamilyFile* file, StyleSet set, const std::vector<unsigned char>& list);

// Picture references: the stored bytes (at most size of them) and their length.
std::uint32_t BookItem_PictureRefsSize(FamilyFile* file, std::uint32_t book, std::uint16_t slot);
std::uint32_t BookItem_ReadPictureRefs(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                                       unsigned char* buffer, std::uint32_t size);
// The number of entries a list of length bytes may be read for: its count when the length holds
// that many entries and the count is at most 100, else 0.
std::uint32_t BookItem_PictureRefsUsable(const unsigned char* bytes, std::uint32_t length);
