// The book store: the item type table, the limits of books and outlines, texts refused with a
// real error instead of a silent success, item texts as notes, and the ChainList under every
// outline checked against a plain list through random inserts, moves and removals.
#include "app/books/book_store.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_types.h"
#include "app/books/chain_list.h"
#include "app/books/tests/support/books_fixture.h"
#include "app/names/style_access.h"
#include "app/richtext/notes.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

// The numbered error a call raises, 0 when it raises none.
template <typename Call>
ErrorCode Raised(Call call) {
  // The code is copied out before ErrorClear, so the error a test provoked on purpose is not left
  // standing for the calls that follow.
  ErrorFrame frame;
  const ErrorCode code = frame.Run(call);
  ErrorClear();
  return code;
}

TEST(BookTypes, TheTableAndItsInverse) {
  struct Case {
    std::uint16_t type;
    int kind, set;
    bool has_view, header, footer;
    int icon;
  };
  const Case cases[] = {
      {1, 46, 40, false, true, true, 10},
      {4, 3, 1, true, true, true, 3},
      {5, 4, 2, true, false, true, 4},
      {19, 1, 0, true, true, true, 8},
      {26, 45, 37, false, false, true, 7},
      {27, 44, 36, false, false, true, 7},
      {40, 1, 48, true, false, false, 21},
      {44, 46, 40, false, true, true, 23},
      // Above the table: view kind 1, style set 0, a view, no header or footer, picture 2.
      {45, 1, 0, true, false, false, 2},
      {0xFFFF, 1, 0, true, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(BookItem_ViewKind(c.type), c.kind);
    EXPECT_EQ(BookItem_StyleSet(c.type), c.set);
    EXPECT_EQ(BookItem_HasView(c.type), c.has_view);
    EXPECT_EQ(BookItem_HeaderDefault(c.type), c.header);
    EXPECT_EQ(BookItem_FooterDefault(c.type), c.footer);
    EXPECT_EQ(BookItem_IconIndex(c.type), c.icon);
  }
  // Exactly the text-like types have no view of their own.
  std::vector<int> without_view;
  // Type 0 is walked too, and its absence from the expected list means that it has a view.
  for (std::uint16_t t = 0; t <= kBookItemLastType; ++t) {
    if (!BookItem_HasView(t)) without_view.push_back(t);
  }
  EXPECT_EQ(without_view, (std::vector<int>{1, 2, 3, 18, 26, 27, 43, 44}));
  // The first matching row wins; kind 46 with set 40 is row 0.
  EXPECT_EQ(BookItem_TypeFromView(46, 40), 0);
  EXPECT_EQ(BookItem_TypeFromView(3, 1), 4);
  EXPECT_EQ(BookItem_TypeFromView(61, 54), 42);
  EXPECT_EQ(BookItem_TypeFromView(1, 0), 18);
  // No row pairs kind 3 with set 2, so the answer is 0, the same as for a real match on row 0. A
  // caller cannot tell the two apart from the result alone.
  EXPECT_EQ(BookItem_TypeFromView(3, 2), 0);
  // The round trip is exact only for the first type of each shared row. Type 19 has kind 1 and set
  // 0, which type 18 already holds, so it comes back as 18; types 1 and 44 share 46 and 40 with
  // row 0 and come back as 0.
  for (std::uint16_t t = 1; t <= kBookItemLastType; ++t) {
    const std::uint16_t back = BookItem_TypeFromView(BookItem_ViewKind(t), BookItem_StyleSet(t));
    // Only the types that share a row with an earlier one come back as that one.
    if (back != t) {
      EXPECT_LT(back, t) << t;
    }
  }
}

using BookStoreTest = BooksTest;

TEST_F(BookStoreTest, ANewFileHasItsSavedViewBookAndAtMost32Books) {
  ASSERT_EQ(Book_Count(file_), 1u);
  EXPECT_EQ(Titles(file_), std::vector<std::string>{""});
  // The new file already counts one untitled book, so 31 more reach the limit and book "b" + i
  // lands at index i.
  for (int i = 1; i < 32; ++i) Book_New(file_, kBooksRootRecord, ("b" + std::to_string(i)).c_str());
  EXPECT_EQ(Book_Count(file_), 32u);
  // The used block count is the witness that a refused book leaves nothing allocated behind, which
  // the book count alone would not show.
  const std::uint32_t blocks = Block_GetUsed(file_);
  EXPECT_EQ(Raised([&] { Book_New(file_, kBooksRootRecord, "one too many"); }), kErrTooManyBooks);
  EXPECT_EQ(Book_Count(file_), 32u);
  EXPECT_EQ(Block_GetUsed(file_), blocks);
  Reopen();
  EXPECT_EQ(Book_Count(file_), 32u);
  EXPECT_EQ(Titles(file_)[31], "b31");
  // The title search ignores case: "B7" finds "b7". A title that is not there gives the book
  // count, here 32, so a result must be compared with the count before it is used as an index.
  EXPECT_EQ(Book_IndexOfTitle(file_, "B7"), 7u);
  EXPECT_EQ(Book_IndexOfTitle(file_, "none"), 32u);
}

TEST_F(BookStoreTest, TextsPastTheirLimitsRaiseARealErrorAndChangeNothing) {
  const std::uint32_t book = Book_New(file_, kBooksRootRecord, "Kept");
  // 257 characters is the longest text accepted, one less than the 258 refused below. Reading it
  // back takes 258 bytes with the closing zero.
  const std::string longest(257, 'x');
  Book_SetText2(file_, book, longest.c_str());
  char author[300];
  EXPECT_EQ(std::string(Book_GetText2(file_, book, author, sizeof author)), longest);

  // Too long to write: a numbered error that is not 0 (0 reads as "no error"), nothing changed.
  EXPECT_EQ(Raised([&] { Book_SetTitle(file_, book, std::string(258, 'y').c_str()); }), 310);
  char title[kBookTextSize];
  EXPECT_STREQ(Book_GetTitle(file_, book, title, sizeof title), "Kept");
  // Too long for the reader's buffer: the same, never a silent cut or an overrun.
  EXPECT_EQ(Raised([&] { Book_GetText2(file_, book, author, 129); }), 310);
  const std::uint16_t slot = Book_AddItemOfKind(file_, book, kBookItemText, "n", 0, 0);
  // An item name may also be 257 characters long, which is more than a buffer of kBookTextSize
  // holds. The write therefore succeeds and only the read into that buffer raises 310.
  EXPECT_EQ(Raised([&] { Book_SetItemName(file_, book, slot, longest.c_str()); }), 0);
  EXPECT_EQ(Raised([&] { Book_GetItemName(file_, book, slot, title, sizeof title); }), 310);
}

TEST_F(BookStoreTest, AnOutlineHoldsAtMost512ItemsAndPositionsAreBounded) {
  const std::uint32_t book = Book_New(file_, kBooksRootRecord, "Full");
  for (std::uint32_t i = 0; i < kMaxBookItems; ++i) {
    ASSERT_NE(Book_InsertItem(file_, book, kNoSlot, kBookItemBlankPage), kNoSlot) << i;
  }
  const std::uint32_t blocks = Block_GetUsed(file_);
  // Unlike the book limit, a full outline raises no numbered error: the insert returns kNoSlot,
  // and callers have to test for it.
  EXPECT_EQ(Book_InsertItem(file_, book, kNoSlot, kBookItemBlankPage), kNoSlot);
  EXPECT_EQ(Block_GetUsed(file_), blocks);
  EXPECT_EQ(Book_GetOutlineCount(file_, book), kMaxBookItems);
  // The position just past the last item is allowed and reads as kNoSlot; only the one after it is
  // an error. With 512 items, 512 gives kNoSlot and 513 raises.
  EXPECT_EQ(Book_GetItemPos(file_, book, kMaxBookItems), kNoSlot);
  EXPECT_EQ(Raised([&] { Book_GetItemPos(file_, book, kMaxBookItems + 1); }), kErrListPosition);
  const std::uint16_t slot = Book_GetItemPos(file_, book, 7);
  // Nothing has laid this book out, and an item still reads as one page long and starting on page
  // 1, not as zero.
  EXPECT_EQ(Book_GetItemPageCount(file_, book, slot), 1u);
  EXPECT_EQ(Book_GetItemFirstPage(file_, book, slot), 1u);
}

TEST_F(BookStoreTest, ItemFlagsFollowTheTypeDefaults) {
  const std::uint32_t book =
      MakeBook(file_, "Flags",
               {kBookItemContents, kBookItemPlaceHolder, kBookItemStdDesTree, kBookItemKinReport});
  // One row for each item in book order, holding flags 1 to 3; flag n is column n - 1. The last
  // row says that the kin report starts with flags 2 and 3 on and flag 1 off.
  const std::vector<std::vector<bool>> expected = {
      {false, false, true}, {false, false, false}, {false, false, true}, {false, true, true}};
  for (std::uint32_t p = 0; p < expected.size(); ++p) {
    const std::uint16_t slot = Book_GetItemPos(file_, book, p);
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(Book_TestItemFlag(file_, book, slot, n), expected[p][n - 1]) << p << " " << n;
    }
  }
  const std::uint16_t slot = Book_GetItemPos(file_, book, 3);
  // Flag 4 is outside the three flags, and setting it leaves nothing to read back. Flag 2, on by
  // default for this type, shows that setting flag 1 does not disturb its neighbour.
  Book_SetItemFlag(file_, book, slot, 4, true);
  Book_SetItemFlag(file_, book, slot, 1, true);
  EXPECT_FALSE(Book_TestItemFlag(file_, book, slot, 4));
  EXPECT_TRUE(Book_TestItemFlag(file_, book, slot, 1));
  EXPECT_TRUE(Book_TestItemFlag(file_, book, slot, 2));
}

TEST_F(BookStoreTest, ItemTextsAreNotesAndGoWithTheirBook) {
  const std::uint32_t person = AddPerson(file_);
  const std::uint32_t kept = MakeBook(file_, "Kept", {kBookItemText});
  const std::uint32_t gone = Book_New(file_, kBooksRootRecord, "Gone");
  const std::uint16_t slot = Book_AddItemOfKind(file_, gone, kBookItemIndNote, "Note", person, 0);
  BookItem_SetText(file_, gone, slot, "caf\xe9 line");
  BookItem_SetText(file_, kept, Book_GetItemPos(file_, kept, 0), "kept text");
  Reopen();
  char text[64];
  EXPECT_STREQ(BookItem_GetText(file_, gone, slot, text, sizeof text), "caf\xe9 line");
  // The length counts bytes without the closing zero: four for "caf\xe9" and five for " line".
  EXPECT_EQ(BookItem_GetTextLength(file_, gone, slot), 9u);
  // The text is a type-2 attachment held by the item's settings.
  const std::uint32_t a =
      Style_GetValue(file_, Book_GetItemRecord(file_, gone, slot), 0, 0, kStyleKeyItemText);
  ASSERT_TRUE(Attch_IsAttch(file_, a));
  EXPECT_EQ(Attch_GetType(file_, a, ATTCH_TYPE), kAttchTypeNote);
  EXPECT_EQ(Attch_TestFlag(file_, a, ATTCH_STYLE_OWNER), 1);
  // A reader's buffer cuts the text rather than overrunning.
  char small[5];
  // Five bytes hold four characters and the closing zero. Unlike titles and item names, a long
  // item text is cut without an error.
  EXPECT_STREQ(BookItem_GetText(file_, gone, slot, small, sizeof small), "caf\xe9");

  Book_Delete(file_, kBooksRootRecord, gone);
  EXPECT_FALSE(Attch_IsAttch(file_, a));
  EXPECT_EQ(Titles(file_), (std::vector<std::string>{"", "Kept"}));
  EXPECT_STREQ(BookItem_GetText(file_, kept, Book_GetItemPos(file_, kept, 0), text, sizeof text),
               "kept text");
}

// Random inserts, moves and removals on a ChainList and on a std::vector side by side; the list
// read back must equal the vector after every step and after a reopen.
TEST_F(BookStoreTest, AChainListFollowsAPlainListThroughRandomChanges) {
  const std::uint32_t book = Book_New(file_, kBooksRootRecord, "Model");
  const std::uint32_t list = Book_GetOutline(file_, book);
  // The slot identifies an entry and stays with it through moves, while its index in the model is
  // its current position in the list.
  std::vector<std::pair<std::uint16_t, std::uint32_t>> model;  // slot, value
  // The fixed seed gives the same sequence on every run, so a failing step number can be
  // reproduced.
  std::mt19937 random(7);
  std::uint32_t next_value = 1;
  // An ASSERT inside the lambda leaves only the lambda, not the test, so after a mismatch later
  // steps may report too; the lowest step number is the one to look at.
  const auto check = [&](int step) {
    const ChainListImage image = ChainList_Load(file_, list);
    ASSERT_EQ(image.Count(), model.size()) << "step " << step;
    for (std::size_t p = 0; p < model.size(); ++p) {
      ASSERT_EQ(image.order[p], model[p].first) << "step " << step << " position " << p;
      ASSERT_EQ(image.Value(image.order[p]), model[p].second) << "step " << step;
    }
  };
  for (int step = 0; step < 1500; ++step) {
    // Half the steps insert, three in ten move and two in ten remove, so the list tends to grow.
    // An empty model always inserts, since the other branches would take a remainder by zero.
    const unsigned op = random() % 10;
    if (op < 5 || model.empty()) {
      const std::size_t at = random() % (model.size() + 1);
      const std::uint16_t before = at == model.size() ? kChainListNone : model[at].first;
      const std::uint16_t slot = ChainList_Insert(file_, list, next_value, 2, nullptr, before);
      // The model still has its size from before the call, so this asks whether the list was
      // already full. In that case the insert must be refused and the model stays as it is.
      if (model.size() == kChainListMaxEntries) {
        ASSERT_EQ(slot, kChainListNone);
        continue;
      }
      ASSERT_NE(slot, kChainListNone);
      model.insert(model.begin() + at, {slot, next_value++});
    } else if (op < 8) {
      const std::size_t from = random() % model.size();
      const std::size_t to = random() % (model.size() + 1);
      const auto entry = model[from];
      const std::uint16_t before = to == model.size() ? kChainListNone : model[to].first;
      ChainList_Move(file_, list, entry.first, before);
      // Moving an entry before itself must change nothing, so the model is left alone. Erasing
      // first would also remove the very entry that marks the target.
      if (before != entry.first) {
        model.erase(model.begin() + from);
        // The erase may have shifted the target, so it is looked up again by slot. Moving A before
        // C in A, B, C leaves B, C with C now at index 1, and inserting there gives B, A, C; the
        // old index 2 would give B, C, A.
        auto it = before == kChainListNone
                      ? model.end()
                      : std::find_if(model.begin(), model.end(),
                                     [&](const auto& e) { return e.first == before; });
        model.insert(it, entry);
      }
    } else {
      const std::size_t at = random() % model.size();
      ChainList_Remove(file_, list, model[at].first);
      model.erase(model.begin() + at);
    }
    check(step);
    // Steps 499, 999 and 1499 reopen the file, so the last step of the run is also checked from a
    // reopened file.
    if (step % 500 == 499) {
      Reopen();
      check(step);
    }
  }
}

TEST_F(BookStoreTest, ADamagedListRaisesItsErrorInsteadOfWalkingOff) {
  const std::uint32_t book = MakeBook(file_, "Damaged", {2, 2, 2});
  const std::uint32_t list = Book_GetOutline(file_, book);
  ASSERT_TRUE(ChainList_IsSound(file_, list));
  struct Damage {
    const char* what;
    std::uint32_t offset;
    std::uint16_t value;
  };
  // Each case overwrites one 16-bit field of the list. For the cycle, the offset skips the header
  // and two entries of 14 + kItemDataSize bytes to reach the third entry's next field, and 0 sends
  // it back to the first slot.
  const Damage cases[] = {
      {"count above the slots", kChainListCount, 600},
      {"first slot out of range", kChainListFirst, 99},
      {"a cycle", kChainListHeaderSize + 2 * (14 + kItemDataSize) + kChainListNext, 0},
      {"data size too large", kChainListDataSize, 4000},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    // Chain_Write takes the chain's number by pointer, so it gets a copy and list keeps the number
    // used by the reads.
    std::uint32_t chain = list;
    unsigned char before[2];
    Chain_Read(file_, list, before, d.offset, 2);
    unsigned char bytes[2];
    Le_Put16(bytes, 0, d.value);
    Chain_Write(file_, &chain, bytes, d.offset, 2, Chain_GetLength(file_, list), 0, 0);
    EXPECT_FALSE(ChainList_IsSound(file_, list));
    EXPECT_EQ(Raised([&] { Book_GetOutlineCount(file_, book); }), 523);
    // The two saved bytes go back after each case, so that the next one damages a sound list and
    // its error comes from its own field alone.
    Chain_Write(file_, &chain, before, d.offset, 2, Chain_GetLength(file_, list), 0, 0);
    EXPECT_TRUE(ChainList_IsSound(file_, list));
  }
}

// A read scope keeps a list's image for the reads that follow, and sees every change made
// meanwhile: through the list's own functions, and by a raw write to its chain.
TEST_F(BookStoreTest, AReadScopeSeesEveryChangeOfTheListItKeeps) {
  const std::uint32_t book = MakeBook(file_, "Kept", {2, 2, 2});
  const std::uint32_t list = Book_GetOutline(file_, book);
  const std::uint32_t count = ChainList_Count(file_, list);
  // The scope has to be a named object: it lasts until the end of the test, whereas an unnamed
  // temporary would end on this very line and the reads below would run without it.
  const ChainListReadScope reuse(file_);
  EXPECT_EQ(ChainList_Count(file_, list), count);
  EXPECT_EQ(ChainList_Count(file_, list), count);
  ASSERT_NE(ChainList_Insert(file_, list, 77, 2, nullptr, kChainListNone), kChainListNone);
  EXPECT_EQ(ChainList_Count(file_, list), count + 1);
  // Positions count from 0, so the old count is the position of the entry just added at the end.
  EXPECT_EQ(ChainList_GetValue(file_, list, ChainList_At(file_, list, count)), 77u);
  std::uint32_t chain = list;
  unsigned char before[2];
  // These bytes are saved after the insert, so putting them back later restores count + 1 and not
  // the count the test began with.
  Chain_Read(file_, list, before, kChainListCount, 2);
  unsigned char bytes[2];
  Le_Put16(bytes, 0, 600);
  Chain_Write(file_, &chain, bytes, kChainListCount, 2, Chain_GetLength(file_, list), 0, 0);
  EXPECT_EQ(Raised([&] { ChainList_Count(file_, list); }), 523) << "the raw write is seen";
  Chain_Write(file_, &chain, before, kChainListCount, 2, Chain_GetLength(file_, list), 0, 0);
  EXPECT_EQ(ChainList_Count(file_, list), count + 1);
}

}  // namespace
