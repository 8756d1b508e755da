// The books' integrity check inside the file checker: a sound file finds nothing; each kind of
// crafted damage is reported with its message, the repair clears or clamps only what is
// damaged, and the next check finds nothing.
#include "app/books/book_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/books/book_copy.h"
#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/chain_list.h"
#include "app/books/tests/support/books_fixture.h"
#include "app/names/style_access.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/map_cache.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"

namespace {

// A committed file with one person and one book of three items: a title page at position 0, an
// ancestor tree about that person at 1 and a text at 2. The saved-view book is entry 0 of the book
// list, so this book is entry 1, the number the expected messages carry. Adding a book or item
// here would shift those messages.
class BookCheckTest : public BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    person_ = AddPerson(file_);
    book_ = MakeBook(file_, "Checked", {kBookItemTitlePage, kBookItemStdAncTree, kBookItemText});
    Book_SetItemRef(file_, book_, Item(1), person_, 0);
    BookItem_SetText(file_, book_, Item(2), "text");
    DB_Commit(file_);
  }
  // Turns a position in the outline into the slot number that the item functions take. It reads
  // the outline, so it needs one that is still sound.
  std::uint16_t Item(std::uint32_t position) { return Book_GetItemPos(file_, book_, position); }
  // The checker's findings, one "code text" a line; empty when the file checks clean.
  std::string Check(bool repair) {
    const std::string log = Path(repair ? "repair.log" : "check.log");
    // The repair writes to a log that exists.
    if (repair) std::ofstream{log};
    // The check and the repair write to separate logs, so the text returned belongs to the run
    // just made. The repair's return value is not tested; callers run a check afterwards instead.
    const int clean =
        repair ? Check_FixWithLog(file_, log.c_str()) : Check_OpenLog(file_, log.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // A non-zero return from the check means clean and must go with an empty log. The opposite
    // case is left to the callers, who compare the returned text.
    if (!repair && clean != 0) {
      EXPECT_EQ(text.str(), "");
    }
    return text.str();
  }
  // Overwrites two bytes inside a stored list, going past the list functions so that a count they
  // would not write can be planted. The present length is passed as the total, which keeps the
  // chain's size, and a local copy of the chain number is handed over because the call takes its
  // address.
  void PutListWord(std::uint32_t list, std::uint32_t at, std::uint16_t value) {
    unsigned char bytes[2];
    Le_Put16(bytes, 0, value);
    std::uint32_t chain = list;
    Chain_Write(file_, &chain, bytes, at, 2, Chain_GetLength(file_, list), 0, 0);
  }

  std::uint32_t person_ = 0;
  std::uint32_t book_ = 0;
};

TEST_F(BookCheckTest, EachDamageIsReportedRepairedAndGone) {
  EXPECT_EQ(Check(false), "");
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string message;
    std::function<void()> after_repair;
  };
  // The cases share one file and run in this order, so each must leave it sound for the next. The
  // type case puts the text type back by hand, while the reference case leaves item 1 without an
  // individual from then on.
  const Case cases[] = {
      {"a starting page of 0", [&] { Book_SetStartPage(file_, book_, 0); },
       "20511\tBook 1 has Book 1 with llegal starting page: 0",
       [&] { EXPECT_EQ(Book_GetStartPage(file_, book_), 1u); }},
      {"an item type above 44", [&] { Book_SetItemType(file_, book_, Item(2), 99); },
       "20541\tBook 1 has Illegal BOOKITEMTYPE Book: 1, Item: 2, type: 99",
       [&] { Book_SetItemType(file_, book_, Item(2), kBookItemText); }},
      {"a depth of 3", [&] { Book_SetItemDepth(file_, book_, Item(1), 3); },
       "20551\tBook 1 has Illegal depth Book: 1, Item: 1, Depth: 3",
       [&] { EXPECT_EQ(Book_GetItemDepth(file_, book_, Item(1)), 1u); }},
      {"an individual past the file's", [&] { Book_SetItemRef(file_, book_, Item(1), 5000, 0); },
       "20551\tBook 1 has Illegal Book IND: 1, Item: 1, IND: 5000",
       [&] { EXPECT_EQ(Book_GetItemRef(file_, book_, Item(1), nullptr), 0u); }},
      {"a picture count its length cannot hold",
       [&] {
         // The count claims 7 entries but 32 bytes follow it, under 5 bytes an entry, less than
         // the owner and attachment numbers of one entry take.
         unsigned char bytes[4 + 32] = {};
         Le_Put32(bytes, 0, 7);
         std::uint32_t chain = 0;
         Chain_Write(file_, &chain, bytes, 0, sizeof bytes, sizeof bytes, kStyleChainCode, 0);
         Style_SetValue(file_, Book_GetItemRecord(file_, book_, Item(2)), 0, 0,
                        kStyleKeyPictureRefs, chain, 1);
       },
       "20545\tBook 1 has Corrupt picture list in Book: 1, Item: 2, count: 7",
       [&] { EXPECT_EQ(BookItem_PictureRefsSize(file_, book_, Item(2)), 0u); }},
      {"an outline count beyond its slots",
       [&] { PutListWord(Book_GetOutline(file_, book_), kChainListCount, 600); },
       "20525\tBook 1 has Corrupt outline in Book: 1",
       [&] {
         // Every item the order still reaches is kept.
         EXPECT_EQ(Outline(file_, book_).size(), 3u);
       }},
      {"a book record in a freed block",
       [&] {
         // Allocating and then freeing gives a block number that was once in use but no longer
         // holds a record. Inserted at the end of the list it becomes entry 2, after the
         // saved-view book and the fixture's book, hence "Book 2" in the message and a count of 2
         // once it is dropped.
         const std::uint32_t list = Books_GetList(file_, false);
         const std::uint32_t freed = Block_Alloc(file_, 0, 0, 0);
         Block_Free(file_, freed);
         ChainList_Insert(file_, list, freed, kBookListWord, nullptr, kChainListNone);
       },
       "20503\tBook 2 has Book 2 record is not a book (block",
       [&] { EXPECT_EQ(Book_Count(file_), 2u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    DB_Commit(file_);
    // The message is searched for, not compared whole: the freed-block text, for one, stops at
    // "(block", before the part that depends on the block number.
    const std::string found = Check(false);
    EXPECT_NE(found.find(c.message), std::string::npos) << found;
    Check(true);
    c.after_repair();
    DB_Commit(file_);
    EXPECT_EQ(Check(false), "");
  }
}

// A merge's renumbering passes over a damaged book, leaving it to the checker, and still brings
// the sound books' items along.
TEST_F(BookCheckTest, TheRenumberingPassesOverADamagedBook) {
  const std::uint32_t other = AddPerson(file_);
  const std::uint32_t sound = MakeBook(file_, "Sound", {kBookItemKinReport});
  Book_SetItemRef(file_, sound, Book_GetItemPos(file_, sound, 0), person_, 0);
  // A count of 600 makes this outline unsound, while the other book's outline stays readable.
  PutListWord(Book_GetOutline(file_, book_), kChainListCount, 600);
  MapCache_Begin();
  MapCache_PutInd(person_, other);
  Book_RemapAllItems(file_);
  MapCache_End();
  EXPECT_EQ(Book_GetItemRef(file_, sound, Book_GetItemPos(file_, sound, 0), nullptr), other);
  // Still unsound afterwards: the renumbering must not repair or rewrite the outline it skipped.
  EXPECT_FALSE(ChainList_IsSound(file_, Book_GetOutline(file_, book_)));
}

// The saved-view book is never asked for a starting page; a file without any book is told.
TEST_F(BookCheckTest, TheSavedViewBookAndAFileWithoutBooks) {
  // Entry 0 is the saved-view book. The same starting page of 0 is reported for an ordinary book
  // in the first test.
  Book_SetStartPage(file_, Book_GetEntry(file_, kBooksRootRecord, 0), 0);
  DB_Commit(file_);
  EXPECT_EQ(Check(false), "");
  // Clears the root directly in the file's image. No store function sees this write, so the file
  // has to be marked changed by hand before the commit.
  Le_Put32(DB_Image(file_), kGdStoreRoot.offset, 0);
  DB_SetChanged(file_);
  DB_Commit(file_);
  const std::string found = Check(false);
  EXPECT_NE(found.find("20501\tBooks not initialized, no Saved View Book"), std::string::npos)
      << found;
}

}  // namespace
