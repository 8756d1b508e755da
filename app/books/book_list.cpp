/*
 * Backs the two lists of the Books window: the available list, made of rows for the kinds of item
 * followed by the saved views, and the outline of one book. ItemList_Build fills a shared table of
 * kind rows for a person, and it must run before ItemList_NewAvailable, which marks the rows
 * already used by the partner outline. Positions are resolved through the visible rows first and
 * then through the saved-view book, which is the file's first book. ItemList_Drop moves items
 * between the lists, and freeing an available model clears the table. The Books functions choose
 * and repair the current book.
 */
#include "app/books/book_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/books/book_copy.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/names/style_access.h"
#include "app/names/style_copy.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// The fixed part of a kind row; ItemList_Build adds the person and, for marriage notes, the
// marriage.
struct TemplateRow {
  // Nonzero for a kind whose row is hidden while the partner outline holds an item of it.
  std::uint32_t once;
  std::uint16_t type;
  // Nonzero when ItemList_Text puts the person's name into the row's text along with the label.
  std::uint32_t names_individual;
  // String resource of the label; 0 gives an empty text, as the separators have.
  std::uint32_t label;
};

// The order here is the order on screen. The two note rows are conditional: ItemList_Build may
// drop them, or repeat the marriage one. A new row needs kAvailableTemplateRows raised as well,
// since it fixes the array size and the loop in ItemList_Build.
constexpr TemplateRow kTemplate[kAvailableTemplateRows] = {
    {0, kBookItemIndNote, 1, 4772},
    {0, kBookItemMrgNote, 1, 4773},
    {0, kBookItemStdAncTree, 1, 4706},
    {0, kBookItemFanAncTree, 1, 4746},
    {0, kBookItemVertAncTree, 1, 4751},
    {0, kBookItemStdDesTree, 1, 4707},
    {0, kBookItemFanDesTree, 1, 4747},
    {0, kBookItemStdHourglassTree, 1, 4750},
    {0, kBookItemFanHourglassTree, 1, 4748},
    {0, kBookItemKinReport, 1, 4708},
    {0, kBookItemOutDecTree, 1, 4709},
    {0, kBookItemFamGrpSheet, 0, 4710},
    {0, kBookItemGeneralReport, 0, 4719},
    {0, kBookItemMap, 0, 4770},
    {0, kBookItemTimeline, 0, 4749},
    {0, kBookItemSeparator, 0, 0},
    {0, kBookItemNewText, 0, 4704},
    {0, kBookItemCalendar, 0, 4714},
    {0, kBookItemCustomReport, 0, 4715},
    {1, kBookItemContents, 0, 4720},
    {1, kBookItemIndex, 0, 4721},
    {0, kBookItemPlaceHolder, 0, 4734},
    {0, kBookItemSeparator, 0, 0},
};

// The available-kind table of the program (one Books window).
std::vector<AvailableRow>& Table() {
  // Pointers to rows, such as those RowAt returns, hold until the next ItemList_Build or until an
  // available model is freed.
  static std::vector<AvailableRow> rows;
  return rows;
}

// Cuts the text to fit and always terminates it when size is not 0: Contents into 5 bytes gives
// Cont. With size 0 nothing is written.
char* CopyOut(const std::string& text, char* out, std::size_t size) {
  if (size == 0) return out;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return out;
}

// A null name becomes an empty string, which ItemList_Text takes as a sign that the partner is
// missing or nameless.
std::string IndName(FamilyFile* file, std::uint32_t individual) {
  const char* name = Ind_FormatName(file, individual, 0, 0, 0, 0);
  return name != nullptr ? name : "";
}

// Marks in the available model the once-rows whose kinds the outline holds.
void MarkUsed(FamilyFile* file, BookListModel* available, std::uint32_t book) {
  const auto& rows = Table();
  // One mark for each table row, at the same index. With no outline book all marks stay 0, so the
  // once-rows remain on offer.
  available->used.assign(rows.size(), 0);
  if (book == 0) return;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].once != 0 && Book_FindItemOfType(file, book, rows[r].type) != kNoSlot) {
      available->used[r] = 1;
    }
  }
}

void SetUsed(BookListModel* available, std::uint16_t type, std::uint8_t value) {
  // A null or outline model is ignored, so ItemList_Delete can pass an outline's partner without
  // checking that there is one.
  if (available == nullptr || !available->available) return;
  const auto& rows = Table();
  // Every row has its mark, so a table with many marriage-note rows marks its once-rows too.
  available->used.resize(rows.size(), 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].once != 0 && rows[r].type == type) available->used[r] = value;
  }
}

// Positions count visible rows, not table rows: with rows 0, 2 and 5 visible, position 1 is table
// row 2 and position 3 gives null. Null also covers the outline model, so callers then go on to
// ItemAt.
const AvailableRow* RowAt(FamilyFile* file, const BookListModel* model, std::uint32_t position) {
  if (!model->available) return nullptr;
  const std::vector<std::uint32_t> visible = ItemList_VisibleRows(file, model);
  return position < visible.size() ? &Table()[visible[position]] : nullptr;
}

// The saved-view book's slot at an available position past the visible rows; 0xFFFF for none.
std::uint16_t SavedViewSlot(FamilyFile* file, const BookListModel* model, std::uint32_t position) {
  const std::uint32_t visible =
      static_cast<std::uint32_t>(ItemList_VisibleRows(file, model).size());
  // Saved views are numbered after the kind rows: with 20 visible rows, position 22 is the saved
  // view at index 2. Hiding or showing a row therefore shifts the positions of all saved views.
  if (position < visible || model->book == 0) return kNoSlot;
  return Book_GetItemPos(file, model->book, position - visible);
}

// The book and slot an outline position or a saved-view position names.
bool ItemAt(FamilyFile* file, const BookListModel* model, std::uint32_t position,
            std::uint16_t* slot) {
  *slot = model->available ? SavedViewSlot(file, model, position)
                           : Book_GetItemPos(file, model->book, position);
  return *slot != kNoSlot;
}

}  // namespace

// Puts a backslash before the backslash and braces, which have meaning in RTF, and writes bytes
// from 128 up as hex escapes, so byte 0xE9 becomes \'e9. Other characters, line breaks included,
// pass unchanged. The text must not be null.
std::string Rtf_EscapeText(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 128) {
      char hex[8];
      // The byte is at least 128 here, so it gives exactly two hex digits: four characters and the
      // terminator fit in the buffer.
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Replaces the shared table. Existing available models keep marks sized for the old rows, so build
// first and create the model afterwards. An individual of 0 gives the kinds without note rows.
void ItemList_Build(FamilyFile* file, std::uint32_t individual) {
  auto& rows = Table();
  rows.clear();
  const bool has_note = individual != 0 && Ind_GetAttach(file, individual, IND_ATTCHS, 1) != 0;
  std::vector<std::uint32_t> marriages;
  if (individual != 0) {
    const std::uint32_t count = Ind_GetMarriageCount(file, individual);
    // Marriages are numbered from 1, so the loop includes count itself. Those without an
    // attachment are skipped, as they have no notes to offer.
    for (std::uint32_t i = 1; i <= count; ++i) {
      const std::uint32_t m = Ind_GetMarriage(file, individual, i);
      if (m != 0 && Mrg_GetAttach(file, m, MRG_ATTCHS, 1) != 0) marriages.push_back(m);
    }
  }
  for (std::uint32_t r = 0; r < kAvailableTemplateRows; ++r) {
    const TemplateRow& t = kTemplate[r];
    AvailableRow row{t.once, t.type, t.names_individual, 1, t.label, individual, 0};
    if (t.type == kBookItemIndNote) {
      if (has_note) rows.push_back(row);
    } else if (t.type == kBookItemMrgNote) {
      // One row for each marriage collected above: two marriages with notes give two rows that
      // differ in their marriage number. With none, the kind does not appear.
      for (std::uint32_t m : marriages) {
        row.marriage = m;
        rows.push_back(row);
      }
    } else {
      rows.push_back(row);
    }
  }
}

const std::vector<AvailableRow>& ItemList_Rows() { return Table(); }

// Links the two models both ways, so changes in the outline can update the marks here. The caller
// owns the model and must release it with ItemList_Free.
BookListModel* ItemList_NewAvailable(FamilyFile* file, BookListModel* outline) {
  auto* model = new BookListModel;
  model->available = true;
  const std::vector<std::uint32_t> books = Book_All(file);
  // The first book holds the saved views. 0 means the file has no books, and the list then shows
  // kind rows alone.
  model->book = books.empty() ? 0 : books.front();
  model->partner = outline;
  if (outline != nullptr) outline->partner = model;
  MarkUsed(file, model, outline != nullptr ? outline->book : 0);
  return model;
}

// position is an index into the file's books, where 0 is the saved-view book. ItemList_Free
// releases the model.
BookListModel* ItemList_NewOutline(FamilyFile* file, std::uint32_t position) {
  auto* model = new BookListModel;
  model->book = Book_GetEntry(file, kBooksRootRecord, position);
  return model;
}

BookListModel* ItemList_NewCurrentOutline(FamilyFile* file) {
  const std::uint32_t book = Books_GetCurrentBook(file);
  // Null tells the caller that there is no book to show, which happens when the file has the
  // saved-view book alone or none at all.
  if (book == 0) return nullptr;
  auto* model = new BookListModel;
  model->book = book;
  return model;
}

// A commit is made for an outline model alone, and not in a read-only file. The partner may
// outlive this model, so its link back is cleared before the delete.
void ItemList_Free(FamilyFile* file, BookListModel* model, int commit) {
  if (model == nullptr) return;
  if (!model->available && commit != 0 && !DB_IsReadOnly(file)) DB_Commit(file);
  if (model->partner != nullptr) model->partner->partner = nullptr;
  // The table belongs to the available list; after this, ItemList_Rows is empty until the next
  // build.
  if (model->available) Table().clear();
  delete model;
}

// Returns table indexes, not copies of rows. It is worked out anew at each call, so a change of
// marks shows at once.
std::vector<std::uint32_t> ItemList_VisibleRows(FamilyFile* /*file*/, const BookListModel* model) {
  std::vector<std::uint32_t> visible;
  const auto& rows = Table();
  const BookListModel* outline = model->partner;
  for (std::uint32_t r = 0; r < rows.size(); ++r) {
    const AvailableRow& row = rows[r];
    if (row.shown == 0) continue;
    // A separator is skipped at the top or right after another one, as can happen when the rows
    // between them are hidden. One at the end stays, dividing the kinds from the saved views.
    if (row.type == kBookItemSeparator &&
        (visible.empty() || rows[visible.back()].type == kBookItemSeparator)) {
      continue;
    }
    // Without a partner outline there is nothing the kind could already be used in, so the row
    // stays. The size test covers marks shorter than the table.
    if (row.once != 0 && outline != nullptr && r < model->used.size() && model->used[r] != 0) {
      continue;
    }
    visible.push_back(r);
  }
  return visible;
}

// The available count is visible kind rows plus saved views, the same numbering that RowAt and
// SavedViewSlot use.
std::uint32_t ItemList_Count(FamilyFile* file, const BookListModel* model) {
  if (!model->available) return Book_GetOutlineCount(file, model->book);
  return static_cast<std::uint32_t>(ItemList_VisibleRows(file, model).size()) +
         Book_GetOutlineCount(file, model->book);
}

std::uint16_t ItemList_Slot(FamilyFile* file, const BookListModel* model, std::uint32_t position) {
  // The available list returns the position itself in place of a slot. ItemList_Drop relies on
  // this: when that list is the target, it reads before_slot as a position.
  if (model->available) return static_cast<std::uint16_t>(position);
  return Book_GetItemPos(file, model->book, position);
}

// Kind rows answer from the table, saved views and outline items from their book. A position past
// the end gives 0.
std::uint16_t ItemList_Type(FamilyFile* file, const BookListModel* model, std::uint32_t position) {
  if (const AvailableRow* row = RowAt(file, model, position)) return row->type;
  std::uint16_t slot;
  return ItemAt(file, model, position, &slot) ? Book_GetItemType(file, model->book, slot) : 0;
}

// False for saved views and for outline items, whatever their kind, because it looks at kind rows
// alone.
bool ItemList_IsOnce(FamilyFile* file, const BookListModel* model, std::uint32_t position) {
  const AvailableRow* row = RowAt(file, model, position);
  return row != nullptr && row->once != 0;
}

std::uint16_t ItemList_Depth(FamilyFile* file, const BookListModel* model, std::uint32_t position) {
  // The available list is shown flat, saved views included.
  if (model->available) return 0;
  return Book_GetItemDepth(file, model->book, Book_GetItemPos(file, model->book, position));
}

// A nonzero individual takes the place of the person the row was built for. Saved views and
// outline items show their stored name, and a position with no item gives an empty text.
char* ItemList_Text(FamilyFile* file, const BookListModel* model, std::uint32_t position, char* out,
                    std::size_t size, std::uint32_t individual) {
  const AvailableRow* row = RowAt(file, model, position);
  if (row == nullptr) {
    std::uint16_t slot;
    if (!ItemAt(file, model, position, &slot)) return CopyOut("", out, size);
    char name[kBookTextSize];
    return CopyOut(Book_GetItemName(file, model->book, slot, name, sizeof name), out, size);
  }
  if (row->label == 0) return CopyOut("", out, size);
  const std::string label = String_Load(row->label);
  if (row->names_individual == 0) return CopyOut(label, out, size);
  const std::uint32_t person = individual != 0 ? individual : row->individual;
  if (row->type == kBookItemMrgNote) {
    // The spouse is found from the person actually used, so the names follow when individual
    // overrides the row's own.
    const std::string spouse = IndName(file, Mrg_GetSpouseOf(file, person, row->marriage));
    const std::string own = IndName(file, person);
    // A couple with one partner missing or nameless is named by the other alone, as couples
    // are everywhere else.
    if (spouse.empty() || own.empty()) {
      return CopyOut(osprintf_string(String_Load(kStrMrgNoteRowOne), label,
                                     spouse.empty() ? own : spouse),
                     out, size);
    }
    return CopyOut(osprintf_string(String_Load(kStrMrgNoteRow), label, spouse, own), out, size);
  }
  // The note row and the other person rows take the same two arguments, label and name, and differ
  // in the format string.
  const unsigned format = row->type == kBookItemIndNote ? kStrIndNoteRow : kStrNamedRow;
  return CopyOut(osprintf_string(String_Load(format), label, IndName(file, person)), out, size);
}

char* ItemList_Title(FamilyFile* file, const BookListModel* model, char* out, std::size_t size) {
  if (model->available) return CopyOut(String_Load(kStrAvailableTitle), out, size);
  return Book_GetTitle(file, model->book, out, size);
}

bool ItemList_IsNameFree(FamilyFile* file, const BookListModel* model, const char* name) {
  // Without a book there is no item that could hold the name, so it is free.
  return model->book == 0 || Book_IsItemNameFree(file, model->book, name);
}

std::uint32_t ItemList_RowIndividual(FamilyFile* file, const BookListModel* model,
                                     std::uint32_t position) {
  const AvailableRow* row = RowAt(file, model, position);
  return row != nullptr ? row->individual : 0;
}

std::uint32_t ItemList_RowMarriage(FamilyFile* file, const BookListModel* model,
                                   std::uint32_t position) {
  const AvailableRow* row = RowAt(file, model, position);
  return row != nullptr ? row->marriage : 0;
}

// Appends the item, gives it settings of its own, and then fills in its name and reference.
// Returns kNoSlot when the insert fails; nothing else has been done at that point.
std::uint16_t Book_AddItemOfKind(FamilyFile* file, std::uint32_t book, std::uint16_t type,
                                 const char* name, std::uint32_t individual,
                                 std::uint32_t marriage) {
  const std::uint16_t slot = Book_InsertItem(file, book, kNoSlot, type);
  if (slot == kNoSlot) return kNoSlot;
  const StyleSet current = Style_GetSet(file, BookItem_StyleSet(type));
  // The item gets a copy of the kind's current settings, so later changes to the item do not alter
  // them. With no such set the field becomes 0.
  Book_SetItemField(file, book, slot, current != 0 ? Style_CopySet(file, current, file) : 0);
  BookItem_InitOptions(file, book, slot);
  Book_SetItemName(file, book, slot, name);
  // Notes are about their owner even though they have no view of their own.
  const bool about_someone =
      BookItem_HasView(type) || type == kBookItemIndNote || type == kBookItemMrgNote;
  if (about_someone) Book_SetItemRef(file, book, slot, individual, marriage);
  BookItem_DeleteText(file, book, slot);
  const StyleSet settings = Book_GetItemRecord(file, book, slot);
  // The copied settings may carry a picture list that belongs elsewhere; a new item starts without
  // one.
  if (Style_GetValue(file, settings, 0, 0, kStyleKeyPictureRefs) != 0) {
    Style_SetValue(file, settings, 0, 0, kStyleKeyPictureRefs, 0, 1);
  }
  return slot;
}

// Handles two directions: outline to available saves a view, available to outline adds an item. A
// drop within one list, a null model or a separator row gives kNoSlot.
std::uint16_t ItemList_Drop(HWND /*view*/, FamilyFile* file, BookListModel* from,
                            std::uint32_t from_position, BookListModel* to,
                            std::uint16_t before_slot, std::uint32_t individual) {
  if (from == nullptr || to == nullptr) return kNoSlot;
  if (!from->available && to->available) {
    // Into the saved views: before the saved view at the drop position, the first one when the
    // drop lands among the kind rows.
    std::uint16_t slot;
    if (!ItemAt(file, from, from_position, &slot) || to->book == 0) return kNoSlot;
    const std::uint16_t before = SavedViewSlot(file, to, before_slot);
    // When the saved-view book is empty this is kNoSlot too, and the copy is appended.
    const std::uint16_t target = before != kNoSlot ? before : Book_GetItemPos(file, to->book, 0);
    return Book_CopyItem(file, from->book, slot, to->book, target, file, kCurrentBookVersion);
  }
  if (!from->available || to->available) return kNoSlot;
  std::uint16_t slot = kNoSlot;
  if (const AvailableRow* row = RowAt(file, from, from_position)) {
    if (row->type == kBookItemSeparator) return kNoSlot;
    char name[kBookTextSize];
    ItemList_Text(file, from, from_position, name, sizeof name, individual);
    const std::uint32_t person = individual != 0 ? individual : row->individual;
    // The item is made at the end of the outline and then moved to the drop place, since
    // Book_AddItemOfKind takes no position.
    slot = Book_AddItemOfKind(file, to->book, row->type, name, person, row->marriage);
    if (slot == kNoSlot) return kNoSlot;
    Book_MoveItem(file, to->book, slot, to->book, before_slot);
    // Hides the row in the available list from now on. Positions found before this call may no
    // longer fit.
    if (row->once != 0) SetUsed(from, row->type, 1);
  } else {
    std::uint16_t saved;
    if (!ItemAt(file, from, from_position, &saved)) return kNoSlot;
    slot = Book_CopyItem(file, from->book, saved, to->book, before_slot, file, kCurrentBookVersion);
  }
  return slot;
}

// new_position is where the item should stand after the move, not the place it is inserted at.
void ItemList_Move(FamilyFile* file, BookListModel* outline, std::uint16_t slot,
                   std::uint32_t new_position) {
  const std::uint32_t count = Book_GetOutlineCount(file, outline->book);
  // Moving down has to count the item itself, which still holds its place: from index 1 to 3 in a
  // list of 5, the item goes before the one now at 4 and ends at 3.
  if (Book_GetItemIndex(file, outline->book, slot) < new_position) ++new_position;
  const std::uint16_t before =
      new_position >= count ? kNoSlot : Book_GetItemPos(file, outline->book, new_position);
  Book_MoveItem(file, outline->book, slot, outline->book, before);
}

bool ItemList_CanDelete(FamilyFile* file, const BookListModel* model, std::uint32_t position) {
  if (DB_IsReadOnly(file)) return false;
  // Kind rows cannot be deleted, because they have no slot; saved views can.
  if (model->available) return SavedViewSlot(file, model, position) != kNoSlot;
  // The first item of an outline stays.
  return position != 0 && position < Book_GetOutlineCount(file, model->book);
}

void ItemList_Delete(FamilyFile* file, BookListModel* model, std::uint32_t position) {
  if (!ItemList_CanDelete(file, model, position)) return;
  std::uint16_t slot;
  if (!ItemAt(file, model, position, &slot)) return;
  // The type is read before the item is released, while the slot still names it. The kind's row
  // then returns to the available list.
  if (!model->available) SetUsed(model->partner, Book_GetItemType(file, model->book, slot), 0);
  Book_ReleaseItem(file, model->book, slot);
}

void ItemList_SetTitle(FamilyFile* file, BookListModel* model, const char* title) {
  // The available list's title is a fixed string, so a new title for it is ignored.
  if (!model->available) Book_SetTitle(file, model->book, title);
}

bool ItemList_GetRoman(FamilyFile* file, const BookListModel* model) {
  return (Book_GetFlags(file, model->book, nullptr) & kBookFlagRoman) != 0;
}

void ItemList_SetRoman(FamilyFile* file, BookListModel* model, bool on) {
  // flags2 is fetched so that it can be passed back unchanged, since Book_SetFlags takes both
  // values. The other bits of flags are kept as well.
  std::uint32_t flags2 = 0;
  const std::uint32_t flags = Book_GetFlags(file, model->book, &flags2);
  Book_SetFlags(file, model->book, on ? flags | kBookFlagRoman : flags & ~kBookFlagRoman, flags2);
}

std::uint32_t ItemList_GetStartPage(FamilyFile* file, const BookListModel* model) {
  return Book_GetStartPage(file, model->book);
}

void ItemList_SetStartPage(FamilyFile* file, BookListModel* model, std::uint32_t page) {
  Book_SetStartPage(file, model->book, page);
}

char* ItemList_GetAuthor(FamilyFile* file, const BookListModel* model, char* out,
                         std::size_t size) {
  return Book_GetText2(file, model->book, out, size);
}

void ItemList_SetAuthor(FamilyFile* file, BookListModel* model, const char* author) {
  Book_SetText2(file, model->book, author);
}

// ---- Books.

void Books_EnsureFirst(FamilyFile* file) {
  if (file == nullptr || DB_IsReadOnly(file)) return;
  // The first book made in a file takes the place of the saved-view book, which other functions
  // here expect at position 0.
  if (Book_Count(file) == 0) Book_New(file, kBooksRootRecord, "");
}

// Returns the stored book while it still exists. Without a stored choice it takes the first book
// after the saved-view one, and when the stored book is gone it takes the last book. 0 means there
// is none.
std::uint32_t Books_GetCurrentBook(FamilyFile* file) {
  if (file == nullptr) return 0;
  const std::vector<std::uint32_t> books = Book_All(file);
  const StyleSet set = Style_GetSet(file, kStyleSetBooksWindow);
  const std::uint32_t key = Style_GetValue(file, set, 0, 0, kStyleKeyCurrentBook);
  std::uint32_t book = 0;
  if (key == 0) {
    // With only the saved-view book there is no current book.
    if (books.size() > 1) book = books[1];
  } else if (std::find(books.begin(), books.end(), key) != books.end()) {
    book = key;
  } else if (books.size() > 1) {
    book = books.back();
  }
  // A corrected choice is stored at once, so this getter can write to the file; a read-only file
  // just gets the answer.
  if (book != key && !DB_IsReadOnly(file)) {
    Style_SetValue(file, set, 0, 0, kStyleKeyCurrentBook, book, 0);
  }
  return book;
}

void Books_SetCurrentBook(FamilyFile* file, std::uint32_t position) {
  const std::uint32_t book = Book_GetEntry(file, kBooksRootRecord, position);
  // The book's record number is stored, not its position, so the choice still names the same book
  // when others are added or removed before it.
  Style_SetValue(file, Style_GetSet(file, kStyleSetBooksWindow), 0, 0, kStyleKeyCurrentBook, book,
                 0);
}

// Gives 0 both for a file without books and for one with a single book; callers that must tell
// them apart need Book_Count.
std::uint32_t Book_LastIndex(FamilyFile* file) {
  const std::uint32_t n = Book_Count(file);
  return n > 0 ? n - 1 : 0;
}

std::uint32_t Book_FindByTitle(FamilyFile* file, const char* title) {
  // The saved-view book (position 0) is never matched.
  const std::vector<std::uint32_t> books = Book_All(file);
  char text[kBookTextSize];
  for (std::uint32_t j = 1; j < books.size(); ++j) {
    // The result is a position, not a record number. 0 can mean not found because the search
    // starts at 1.
    if (Book_TitlesEqual(Book_GetTitle(file, books[j], text, sizeof text), title, false)) return j;
  }
  return 0;
}

// Makes a book with a title page holding title and author. The book is created even if the title
// page could not be added; the settings of the page are then skipped. The caller releases the
// returned outline model with ItemList_Free.
BookListModel* Book_CreateDefault(FamilyFile* file, const char* title, const char* author) {
  const std::uint32_t book = Book_New(file, kBooksRootRecord, title);
  const std::uint16_t slot =
      Book_AddItemOfKind(file, book, kBookItemTitlePage, String_Load(kStrTitlePageName), 0, 0);
  if (slot != kNoSlot) {
    Book_SetItemFlag(file, book, slot, 2, false);
    Book_SetItemFlag(file, book, slot, 3, false);
  }
  Book_SetText2(file, book, author);
  // The title and author go into rich text: what they hold must not be read as its syntax.
  std::string text = String_Load(kStrTitlePageHead);
  // Null title or author is taken as empty for the page. Head, body and tail together form one
  // text, so it is stored after all three are joined.
  text +=
      osprintf_string(String_Load(kStrTitlePageBody), Rtf_EscapeText(title != nullptr ? title : ""),
                      Rtf_EscapeText(author != nullptr ? author : ""));
  text += String_Load(kStrTitlePageTail);
  if (slot != kNoSlot) BookItem_SetText(file, book, slot, text.c_str());
  auto* model = new BookListModel;
  model->book = book;
  return model;
}
