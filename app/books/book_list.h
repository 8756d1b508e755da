// The model behind the Books window's two lists: the available items (the kinds of item that
// can go into a book for the current individual, then the views the user saved) and the outline
// of the current book. It maps list positions to table rows or book items, composes the texts
// shown, and adds, copies, moves and deletes items between the lists. It also keeps the file's
// current book (key 0x58000 of style set 35), makes the saved-view book and makes a new book with
// its title page.
//
// The available-kind table is rebuilt for an individual from a template of 23 rows: the
// individual's note row when the individual has an attachment, one marriage-note row for every
// marriage with an attachment, then the other rows. A row is visible unless it is a separator
// that stands first or follows another visible separator, or a once-row (contents, index) whose
// kind the partner outline already holds. Positions past the visible rows address the items of
// the saved-view book.
//
// The used marks cover every row of the table, however many marriage-note rows it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"

struct FamilyFile;

struct AvailableRow {
  std::uint32_t once = 0;
  std::uint16_t type = 0;
  std::uint32_t names_individual = 0;
  std::uint32_t shown = 1;
  std::uint32_t label = 0;
  std::uint32_t individual = 0;
  std::uint32_t marriage = 0;
};

struct BookListModel {
  bool available = false;
  // An outline's book; the available list's saved-view book.
  std::uint32_t book = 0;
  // The available list's used marks, one for each table row.
  std::vector<std::uint8_t> used;
  BookListModel* partner = nullptr;
};

// The rows of the template: 21 without note rows.
constexpr std::uint32_t kAvailableTemplateRows = 23;
// Strings of the lists.
constexpr unsigned kStrAvailableTitle = 4722;
constexpr unsigned kStrTitlePageName = 4723;
constexpr unsigned kStrIndNoteRow = 4774;
constexpr unsigned kStrMrgNoteRow = 4775;
constexpr unsigned kStrMrgNoteRowOne = 4780;  // a couple named by one partner
constexpr unsigned kStrNamedRow = 4827;
constexpr unsigned kStrTitlePageHead = 4822;
constexpr unsigned kStrTitlePageBody = 4816;
constexpr unsigned kStrTitlePageTail = 4823;

// RTF text of an 8-bit text: "\", "{" and "}" escaped with a backslash, bytes of 128 and up
// as \'hh.
std::string Rtf_EscapeText(const char* text);

// The table, program-wide, for an individual.
void ItemList_Build(FamilyFile* file, std::uint32_t individual);
const std::vector<AvailableRow>& ItemList_Rows();

BookListModel* ItemList_NewAvailable(FamilyFile* file, BookListModel* outline);
// The outline model of the book at a position of the books list.
BookListModel* ItemList_NewOutline(FamilyFile* file, std::uint32_t position);
// Null when there is no current book.
BookListModel* ItemList_NewCurrentOutline(FamilyFile* file);
// Frees a model; an outline model with commit set commits the file first.
void ItemList_Free(FamilyFile* file, BookListModel* model, int commit);

// Visible table rows of the available model (indexes into ItemList_Rows()).
std::vector<std::uint32_t> ItemList_VisibleRows(FamilyFile* file, const BookListModel* model);
std::uint32_t ItemList_Count(FamilyFile* file, const BookListModel* model);
// Outline: the item's slot; available: the position itself.
std::uint16_t ItemList_Slot(FamilyFile* file, const BookListModel* model, std::uint32_t position);
std::uint16_t ItemList_Type(FamilyFile* file, const BookListModel* model, std::uint32_t position);
bool ItemList_IsOnce(FamilyFile* file, const BookListModel* model, std::uint32_t position);
std::uint16_t ItemList_Depth(FamilyFile* file, const BookListModel* model, std::uint32_t position);
// The text shown at a position, at most size - 1 bytes.
char* ItemList_Text(FamilyFile* file, const BookListModel* model, std::uint32_t position, char* out,
                    std::size_t size, std::uint32_t individual);
char* ItemList_Title(FamilyFile* file, const BookListModel* model, char* out, std::size_t size);
bool ItemList_IsNameFree(FamilyFile* file, const BookListModel* model, const char* name);
std::uint32_t ItemList_RowIndividual(FamilyFile* file, const BookListModel* model,
                                     std::uint32_t position);
std::uint32_t ItemList_RowMarriage(FamilyFile* file, const BookListModel* model,
                                   std::uint32_t position);

// Drops the item at from_position of `from` before before_slot of `to`; the new slot, or 0xFFFF
// when nothing was made.
std::uint16_t ItemList_Drop(HWND view, FamilyFile* file, BookListModel* from,
                            std::uint32_t from_position, BookListModel* to,
                            std::uint16_t before_slot, std::uint32_t individual);
void ItemList_Move(FamilyFile* file, BookListModel* outline, std::uint16_t slot,
                   std::uint32_t new_position);
bool ItemList_CanDelete(FamilyFile* file, const BookListModel* model, std::uint32_t position);
void ItemList_Delete(FamilyFile* file, BookListModel* model, std::uint32_t position);
void ItemList_SetTitle(FamilyFile* file, BookListModel* model, const char* title);
bool ItemList_GetRoman(FamilyFile* file, const BookListModel* model);
void ItemList_SetRoman(FamilyFile* file, BookListModel* model, bool on);
std::uint32_t ItemList_GetStartPage(FamilyFile* file, const BookListModel* model);
void ItemList_SetStartPage(FamilyFile* file, BookListModel* model, std::uint32_t page);
char* ItemList_GetAuthor(FamilyFile* file, const BookListModel* model, char* out, std::size_t size);
void ItemList_SetAuthor(FamilyFile* file, BookListModel* model, const char* author);

// A new item of a kind appended to a book: a copy of the file's current settings of the type's
// style set, the flags of the type, the name, and the individual and marriage for types with a
// view. The new slot, or 0xFFFF when the outline is full.
std::uint16_t Book_AddItemOfKind(FamilyFile* file, std::uint32_t book, std::uint16_t type,
                                 const char* name, std::uint32_t individual,
                                 std::uint32_t marriage);

// ---- Books.
// Makes the saved-view book when the file has none (not in a read-only file).
void Books_EnsureFirst(FamilyFile* file);
// The current book, 0 when there is none; the stored key follows the book found.
std::uint32_t Books_GetCurrentBook(FamilyFile* file);
void Books_SetCurrentBook(FamilyFile* file, std::uint32_t position);
std::uint32_t Book_LastIndex(FamilyFile* file);
// Position (1 and up) of the book titled title, 0 when none.
std::uint32_t Book_FindByTitle(FamilyFile* file, const char* title);
// A new book with its title page; its outline model.
BookListModel* Book_CreateDefault(FamilyFile* file, const char* title, const char* author);
