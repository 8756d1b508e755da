// The Books window's list model: an outline driven through drops, moves, deletions and depth
// changes against a plain list, with commits, undos and reopens between batches; the available
// rows for people with and without notes; the current book; the title page's rich text.
#include "app/books/book_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/books/book_copy.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/tests/support/books_fixture.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"

namespace {

class BookListTest : public BooksTest {
 protected:
  void TearDown() override {
    FreeModels();
    BooksTest::TearDown();
  }
  void OpenModels(std::uint32_t person) {
    FreeModels();
    ItemList_Build(file_, person);
    outline_ = ItemList_NewCurrentOutline(file_);
    ASSERT_NE(outline_, nullptr);
    available_ = ItemList_NewAvailable(file_, outline_);
  }
  void FreeModels() {
    ItemList_Free(file_, available_, 0);
    ItemList_Free(file_, outline_, 0);
    available_ = outline_ = nullptr;
  }
  // Types of the visible kind rows.
  std::vector<int> VisibleTypes() {
    std::vector<int> types;
    for (std::uint32_t r : ItemList_VisibleRows(file_, available_)) {
      types.push_back(ItemList_Rows()[r].type);
    }
    return types;
  }
  // The available position of the first visible row of a type, -1 when none.
  int RowOf(std::uint16_t type) {
    const auto rows = ItemList_VisibleRows(file_, available_);
    for (std::size_t p = 0; p < rows.size(); ++p) {
      if (ItemList_Rows()[rows[p]].type == type) return static_cast<int>(p);
    }
    return -1;
  }
  std::string Text(BookListModel* model, std::uint32_t position) {
    char text[kBookTextSize];
    return ItemList_Text(file_, model, position, text, sizeof text, 0);
  }

  // A new book with its title page, made current.
  std::uint32_t MakeDefault(const char* title, const char* author) {
    BookListModel* made = Book_CreateDefault(file_, title, author);
    const std::uint32_t book = made->book;
    ItemList_Free(file_, made, 0);
    Books_SetCurrentBook(file_, Book_PositionOf(file_, book));
    return book;
  }

  BookListModel* outline_ = nullptr;
  BookListModel* available_ = nullptr;
};

// The 21 template rows without note rows, in order, separators included.
const std::vector<int> kPlainRows = {4,  31, 39, 5,  32, 37, 33, 6,  16, 17, 19,
                                     41, 36, 28, 18, 21, 22, 26, 27, 40, 28};

TEST_F(BookListTest, AnOutlineFollowsAPlainListThroughCommitsUndosAndReopens) {
  const std::uint32_t person = AddPerson(file_);
  const std::uint32_t book = MakeDefault("Model", "Me");
  OpenModels(person);
  std::vector<PlainItem> model = Outline(file_, book);
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].type, kBookItemTitlePage);

  std::mt19937 random(11);
  const std::vector<std::uint16_t> kinds = {kBookItemStdAncTree, kBookItemNewText,
                                            kBookItemContents,   kBookItemIndex,
                                            kBookItemCalendar,   kBookItemPlaceHolder};
  std::vector<PlainItem> at_batch_start = model;
  for (int batch = 0; batch < 24; ++batch) {
    Undo_Begin(file_, 1);
    at_batch_start = model;
    for (int step = 0; step < 8; ++step) {
      SCOPED_TRACE(testing::Message() << "batch " << batch << " step " << step);
      const unsigned op = random() % 4;
      const auto count = static_cast<std::uint32_t>(model.size());
      if (op == 0 || count < 3) {
        const std::uint16_t kind = kinds[random() % kinds.size()];
        const int row = RowOf(kind);
        const bool once = kind == kBookItemContents || kind == kBookItemIndex;
        const bool present = std::any_of(model.begin(), model.end(),
                                         [&](const PlainItem& i) { return i.type == kind; });
        // A once-row is offered exactly while its kind is not in the book.
        ASSERT_EQ(row < 0, once && present);
        if (row < 0) continue;
        const std::uint32_t at = 1 + random() % count;  // never before the title page
        const std::uint16_t before = at == count ? kNoSlot : Book_GetItemPos(file_, book, at);
        PlainItem item{Text(available_, row), kind, 0, BookItem_HasView(kind) ? person : 0};
        ASSERT_NE(ItemList_Drop(nullptr, file_, available_, row, outline_, before, 0), kNoSlot);
        model.insert(model.begin() + at, item);
      } else if (op == 1) {
        const std::uint32_t from = 1 + random() % (count - 1);
        const std::uint32_t to = 1 + random() % (count - 1);
        ItemList_Move(file_, outline_, Book_GetItemPos(file_, book, from), to);
        const PlainItem item = model[from];
        model.erase(model.begin() + from);
        model.insert(model.begin() + to, item);
      } else if (op == 2) {
        EXPECT_FALSE(ItemList_CanDelete(file_, outline_, 0));
        const std::uint32_t at = 1 + random() % (count - 1);
        ASSERT_TRUE(ItemList_CanDelete(file_, outline_, at));
        ItemList_Delete(file_, outline_, at);
        model.erase(model.begin() + at);
      } else {
        const std::uint32_t at = random() % count;
        const std::uint16_t depth = static_cast<std::uint16_t>(random() % 2);
        Book_SetItemDepth(file_, book, Book_GetItemPos(file_, book, at), depth);
        model[at].depth = depth;
      }
      ASSERT_EQ(Outline(file_, book), model);
    }
    switch (batch % 3) {
      case 0:
        DB_Commit(file_);
        break;
      case 1:
        // The whole batch goes; the marks of the once-rows follow the book again.
        Undo_Toggle(file_);
        model = at_batch_start;
        OpenModels(person);
        break;
      default:
        FreeModels();
        Reopen();
        OpenModels(person);
        break;
    }
    ASSERT_EQ(Outline(file_, book), model) << "after batch " << batch;
    ASSERT_EQ(model[0].type, kBookItemTitlePage);
  }
}

TEST_F(BookListTest, AvailableRowsForPeopleWithAndWithoutNotes) {
  const std::uint32_t alone = AddPerson(file_);
  MakeDefault("Rows", "");
  OpenModels(alone);
  EXPECT_EQ(ItemList_Rows().size(), 21u);
  // Both separators are visible: one after the timeline row, one at the end.
  EXPECT_EQ(VisibleTypes(), kPlainRows);
  EXPECT_EQ(Text(available_, 0), "Ancestor Tree for ");

  // A person with a note and three marriages, two of them with notes.
  const std::uint32_t person = AddPerson(file_);
  std::vector<std::uint32_t> spouses, marriages;
  for (int i = 0; i < 3; ++i) {
    spouses.push_back(AddPerson(file_));
    marriages.push_back(Marry(file_, person, spouses.back()));
  }
  Notes_SetIndText(file_, person, u"about");
  Notes_SetMrgText(file_, marriages[0], u"first");
  Notes_SetMrgText(file_, marriages[2], u"third");
  OpenModels(person);
  ASSERT_EQ(ItemList_Rows().size(), 24u);
  std::vector<int> expected = {43, 44, 44};
  expected.insert(expected.end(), kPlainRows.begin(), kPlainRows.end());
  EXPECT_EQ(VisibleTypes(), expected);
  EXPECT_EQ(ItemList_RowMarriage(file_, available_, 1), marriages[0]);
  EXPECT_EQ(ItemList_RowMarriage(file_, available_, 2), marriages[2]);
  EXPECT_EQ(ItemList_RowIndividual(file_, available_, 2), person);
  EXPECT_EQ(Text(available_, 0), "Individual Note for ");
  // Nameless partners leave no dangling "and".
  EXPECT_EQ(Text(available_, 1), "Marriage Note: ");
}

// A couple with one partner missing or nameless is named by the other alone.
TEST_F(BookListTest, AMarriageNoteRowNamesACoupleWithOnePartnerByThatPartner) {
  const auto named = [&](const char* text) {
    const std::uint32_t id = AddPerson(file_);
    StoredName name{};
    Name_Parse(&name, text);
    Ind_SetName(file_, id, IND_NAME, name.bytes);
    return id;
  };
  const std::uint32_t wife = named("Mary Smith");
  const std::uint32_t husband = named("John Brown");
  const std::uint32_t nameless = AddPerson(file_);
  // Her marriages: without a husband, with a nameless one, with a named one.
  std::vector<std::uint32_t> marriages;
  for (std::uint32_t partner : {0u, nameless, husband}) {
    const std::uint32_t m = Mrg_Create(file_, wife);
    Mrg_SetLink(file_, m, MRG_WIFE, 1, wife);
    Ind_SetLink(file_, wife, IND_MARRIAGES, 0, m);
    if (partner != 0) {
      Mrg_SetLink(file_, m, MRG_HUSBAND, 1, partner);
      Ind_SetLink(file_, partner, IND_MARRIAGES, 0, m);
    }
    Notes_SetMrgText(file_, m, u"note");
    marriages.push_back(m);
  }
  MakeDefault("Couples", "");
  OpenModels(wife);
  // She has no note of her own: her marriages' rows come first.
  EXPECT_EQ(Text(available_, 0), "Marriage Note: Mary Smith");
  EXPECT_EQ(Text(available_, 1), "Marriage Note: Mary Smith");
  EXPECT_EQ(Text(available_, 2), "Marriage Note: John Brown and Mary Smith");
  // From the husband's side the row names his wife first.
  OpenModels(husband);
  EXPECT_EQ(Text(available_, 0), "Marriage Note: Mary Smith and John Brown");
}

// More marriages with notes than a fixed table of marks would hold: the contents row still
// disappears once the book has a contents item, and comes back when it goes.
TEST_F(BookListTest, OnceRowsKeepTheirMarksPastAHundredMarriageNotes) {
  const std::uint32_t person = AddPerson(file_);
  for (int i = 0; i < 110; ++i) {
    const std::uint32_t m = Marry(file_, person, AddPerson(file_));
    Notes_SetMrgText(file_, m, u"n");
  }
  MakeDefault("Many", "");
  OpenModels(person);
  ASSERT_EQ(ItemList_Rows().size(), 21u + 110u);
  const int contents = RowOf(kBookItemContents);
  ASSERT_GE(contents, 0);
  const std::uint16_t slot =
      ItemList_Drop(nullptr, file_, available_, contents, outline_, kNoSlot, person);
  ASSERT_NE(slot, kNoSlot);
  EXPECT_EQ(RowOf(kBookItemContents), -1);
  ItemList_Delete(file_, outline_, Book_GetItemIndex(file_, outline_->book, slot));
  EXPECT_EQ(RowOf(kBookItemContents), contents);
}

TEST_F(BookListTest, SavedViewsTakeUniqueNamesAndLandBeforeTheFirstSavedView) {
  const std::uint32_t person = AddPerson(file_);
  MakeDefault("Source", "");
  OpenModels(person);
  ItemList_Drop(nullptr, file_, available_, RowOf(kBookItemKinReport), outline_, kNoSlot, 0);
  const std::uint32_t visible =
      static_cast<std::uint32_t>(ItemList_VisibleRows(file_, available_).size());
  // Dragged into the available list three times, each time onto a kind row.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(ItemList_Drop(nullptr, file_, outline_, 1, available_, 2, 0), kNoSlot);
  }
  const std::uint32_t saved_book = Book_GetEntry(file_, kBooksRootRecord, 0);
  std::vector<std::string> names;
  for (const PlainItem& item : Outline(file_, saved_book)) names.push_back(item.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Kinship Report for  (3)", "Kinship Report for  (2)",
                                             "Kinship Report for "}));
  EXPECT_EQ(ItemList_Count(file_, available_), visible + 3);
  EXPECT_EQ(Text(available_, visible), "Kinship Report for  (3)");
  // Saved views can be deleted; a kind row cannot.
  EXPECT_FALSE(ItemList_CanDelete(file_, available_, 0));
  EXPECT_TRUE(ItemList_CanDelete(file_, available_, visible));
  ItemList_Delete(file_, available_, visible);
  EXPECT_EQ(Book_GetOutlineCount(file_, saved_book), 2u);

  // A name as long as names go still gets its number within 128 characters.
  const std::uint16_t slot = Book_GetItemPos(file_, saved_book, 0);
  const std::string longest(128, 'n');
  Book_SetItemName(file_, saved_book, slot, longest.c_str());
  Book_CopyItem(file_, saved_book, slot, saved_book, kNoSlot, file_, kCurrentBookVersion);
  char name[kBookTextSize];
  EXPECT_EQ(std::string(Book_GetItemName(file_, saved_book, Book_GetItemPos(file_, saved_book, 2),
                                         name, sizeof name)),
            std::string(124, 'n') + " (2)");
}

TEST_F(BookListTest, TheCurrentBookFollowsItsKey) {
  const StyleSet set = Style_GetSet(file_, kStyleSetBooksWindow);
  // Only the saved-view book: no current book.
  EXPECT_EQ(Books_GetCurrentBook(file_), 0u);
  const std::uint32_t first = MakeBook(file_, "First", {});
  const std::uint32_t second = MakeBook(file_, "Second", {});
  const std::uint32_t third = MakeBook(file_, "Third", {});
  EXPECT_EQ(Books_GetCurrentBook(file_), first);
  Books_SetCurrentBook(file_, 2);
  EXPECT_EQ(Books_GetCurrentBook(file_), second);
  Book_Delete(file_, kBooksRootRecord, second);
  // A key naming a deleted book: the last book, and the key rewritten.
  EXPECT_EQ(Books_GetCurrentBook(file_), third);
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyCurrentBook), third);
  EXPECT_EQ(Book_FindByTitle(file_, "Third"), 2u);
  EXPECT_EQ(Book_FindByTitle(file_, ""), 0u);
  EXPECT_EQ(Book_LastIndex(file_), 2u);
}

TEST_F(BookListTest, TheTitlePageHoldsTheTitleAndAuthorAsText) {
  const std::uint32_t book = MakeDefault("A {b} \\c \xe9", "Ann}");
  ASSERT_EQ(Book_GetOutlineCount(file_, book), 1u);
  const std::uint16_t slot = Book_GetItemPos(file_, book, 0);
  EXPECT_EQ(Book_GetItemType(file_, book, slot), kBookItemTitlePage);
  EXPECT_FALSE(Book_TestItemFlag(file_, book, slot, 2));
  EXPECT_FALSE(Book_TestItemFlag(file_, book, slot, 3));
  char author[kBookTextSize];
  EXPECT_STREQ(Book_GetText2(file_, book, author, sizeof author), "Ann}");
  char text[512];
  const std::string rtf = BookItem_GetText(file_, book, slot, text, sizeof text);
  EXPECT_NE(rtf.find("A \\{b\\} \\\\c \\'e9\\par"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("Ann\\}\\par"), std::string::npos) << rtf;
  // Every brace the text holds is balanced: the user's texts added none.
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}') {
      ASSERT_GT(depth, 0) << rtf;
      --depth;
    }
  }
  EXPECT_EQ(depth, 0) << rtf;
}

}  // namespace
