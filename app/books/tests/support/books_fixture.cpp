/*
 * Gives each books test a fresh family file and closes it again afterwards. Setup brings up the
 * data layer, the GEDCOM facts and the books before creating the file, and teardown closes the
 * file before stopping the books. The helpers build people, marriages and books through the record
 * calls, then read outlines and titles back as plain values that tests can compare.
 */
#include "app/books/tests/support/books_fixture.h"

#include <gtest/gtest.h>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/books_start.h"
#include "app/books/chain_list.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"

void BooksTest::SetUp() {
  FamilyFileTest::SetUp();
  StartDataLayer();
  // New files get their fact labels from the GEDCOM fact table, as the program's do.
  Ged_InitModule();
  Books_Start();
  file_ = Create("books.gvx");
  ASSERT_NE(file_, nullptr);
  path_ = Path("books.gvx");
}

void BooksTest::TearDown() {
  // Null when setup or a reopen failed before a file was there to close.
  if (file_ != nullptr) DB_Close(file_);
  file_ = nullptr;
  Books_Stop();
  FamilyFileTest::TearDown();
}

FamilyFile* BooksTest::Create(const std::string& name) {
  return DB_CreateDefault(Path(name).c_str());
}

void BooksTest::Reopen() {
  // Commits first so that pending changes are in the file when it is read back. Pointers to the
  // old file are dead after the close; use file_ again.
  DB_Commit(file_);
  DB_Close(file_);
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
}

std::uint32_t BooksTest::AddPerson(FamilyFile* file) { return Ind_Create(file); }

std::uint32_t BooksTest::Marry(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  const std::uint32_t m = Mrg_Create(file, a);
  // The link is stored from both sides: the marriage names its partners, and each partner lists
  // the marriage.
  Mrg_SetLink(file, m, MRG_HUSBAND, 1, a);
  Mrg_SetLink(file, m, MRG_WIFE, 1, b);
  Ind_SetLink(file, a, IND_MARRIAGES, 0, m);
  Ind_SetLink(file, b, IND_MARRIAGES, 0, m);
  return m;
}

std::vector<PlainItem> BooksTest::Outline(FamilyFile* file, std::uint32_t book) {
  std::vector<PlainItem> items;
  const ChainListImage image = ChainList_Load(file, Book_GetOutline(file, book));
  // Follows the outline's order, which need not be ascending slot numbers.
  for (std::uint16_t slot : image.order) {
    PlainItem item;
    char name[kBookTextSize];
    item.name = Book_GetItemName(file, book, slot, name, sizeof name);
    item.type = image.Word(slot);
    item.depth = Le_Get16(image.Data(slot), kItemDepth);
    item.individual = Le_Get32(image.Data(slot), kItemIndividual);
    items.push_back(item);
  }
  return items;
}

std::vector<std::string> BooksTest::Titles(FamilyFile* file) {
  std::vector<std::string> titles;
  char title[kBookTextSize];
  for (std::uint32_t book : Book_All(file)) {
    // The string made here copies the title before the next pass reuses the buffer.
    titles.push_back(Book_GetTitle(file, book, title, sizeof title));
  }
  return titles;
}

std::uint32_t BooksTest::MakeBook(FamilyFile* file, const char* title,
                                  const std::vector<std::uint16_t>& types,
                                  const std::string& prefix) {
  const std::uint32_t book = Book_New(file, kBooksRootRecord, title);
  for (std::size_t i = 0; i < types.size(); ++i) {
    // Three types with the prefix "item" give item0, item1 and item2, in that order.
    Book_AddItemOfKind(file, book, types[i], (prefix + std::to_string(i)).c_str(), 0, 0);
  }
  return book;
}
