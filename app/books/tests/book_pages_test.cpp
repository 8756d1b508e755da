// Book pagination as tables: front matter on and off, odd-page starts, starting pages, books
// without a title page and empty books; pages found both ways, print ranges resolved, and the
// roman numerals read back by an independent reader (python3-roman).
#include "app/books/book_pages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/tests/support/books_fixture.h"
#include "app/names/style_access.h"
#include "app/relationship/number_text.h"
#include "platform/win/tests/support/removed_after.h"
#include "wrapper/ini.h"

namespace {

constexpr std::uint16_t T = kBookItemTitlePage;
constexpr std::uint16_t C = kBookItemContents;
constexpr std::uint16_t A = kBookItemStdAncTree;
constexpr std::uint16_t P = kBookItemPlaceHolder;

struct Item {
  std::uint16_t type;
  std::uint32_t pages;
  bool odd = false;
};

class BookPagesTest : public BooksTest {
 protected:
  // A user book of the items, its starting page and roman flag set, paginated whole.
  std::uint32_t Make(const std::vector<Item>& items, std::uint32_t start, bool roman) {
    std::vector<std::uint16_t> types;
    for (const Item& i : items) types.push_back(i.type);
    const std::uint32_t book = MakeBook(file_, "Paged", types);
    for (std::uint32_t p = 0; p < items.size(); ++p) {
      const std::uint16_t slot = Book_GetItemPos(file_, book, p);
      Book_SetItemPageCount(file_, book, slot, items[p].pages);
      Book_SetItemFlag(file_, book, slot, 1, items[p].odd);
    }
    Book_SetStartPage(file_, book, start);
    Book_SetFlags(file_, book, roman ? kBookFlagRoman : 0, 0);
    Book_PaginateAll(file_, book);
    return book;
  }
  std::vector<std::uint32_t> Firsts(std::uint32_t book) {
    std::vector<std::uint32_t> firsts;
    for (std::uint32_t p = 0, n = Book_GetOutlineCount(file_, book); p < n; ++p) {
      firsts.push_back(Book_GetItemFirstPage(file_, book, Book_GetItemPos(file_, book, p)));
    }
    return firsts;
  }
};

TEST_F(BookPagesTest, FirstPagesFollowFrontMatterOddStartsAndTheStartingPage) {
  struct Case {
    const char* what;
    std::vector<Item> items;
    std::uint32_t start;
    bool roman;
    std::vector<std::uint32_t> firsts;
    std::uint32_t front_pages;  // roman front-matter pages
    std::uint32_t count;        // Book_CountPages
  };
  const Case cases[] = {
      {"roman front matter", {{T, 1}, {C, 1}, {A, 3}, {A, 2}}, 1, true, {0, 1, 1, 4}, 1, 6},
      {"front matter off", {{T, 1}, {C, 1}, {A, 3}, {A, 2}}, 1, false, {0, 1, 2, 5}, 0, 6},
      {"starting page 5", {{T, 1}, {C, 1}, {A, 3}, {A, 2}}, 5, true, {0, 1, 5, 8}, 1, 6},
      {"two roman pages", {{T, 1}, {A, 1}, {C, 1}, {A, 2}}, 10, true, {0, 1, 2, 10}, 2, 4},
      // An item ending on page 4 is followed on page 5; one ending on 5 on page 7.
      {"odd after even", {{T, 1}, {A, 4}, {A, 2, true}}, 1, false, {0, 1, 5}, 0, 6},
      {"odd after odd", {{T, 1}, {A, 5}, {A, 2, true}}, 1, false, {0, 1, 7}, 0, 8},
      // A place holder takes its pages without a view.
      {"place holder", {{T, 1}, {P, 3}, {A, 1}}, 1, false, {0, 1, 4}, 0, 4},
      // The contents first is no front matter: R is not in force.
      {"contents first", {{C, 1}, {A, 2}}, 3, true, {3, 4}, 0, 3},
      // No title page (as the saved-view book): the first item starts the sequence.
      {"no title page", {{A, 2}, {A, 1}}, 7, false, {7, 9}, 0, 3},
      {"no title, roman", {{A, 2}, {C, 1}, {A, 1}}, 7, true, {1, 3, 7}, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t book = Make(c.items, c.start, c.roman);
    EXPECT_EQ(Firsts(book), c.firsts);
    EXPECT_EQ(Book_FrontMatterPages(file_, book), c.front_pages);
    EXPECT_EQ(Book_CountPages(file_, book), c.count);
    Book_Delete(file_, kBooksRootRecord, book);
  }
}

TEST_F(BookPagesTest, RepaginatingFromAnItemKeepsTheFrontMatterAndTheViewsFirstPage) {
  const std::uint32_t book = Make({{T, 1}, {C, 1}, {A, 3}, {A, 2}}, 1, true);
  std::uint32_t counter = 0;
  EXPECT_EQ(Book_GetFrontMatter(file_, book, &counter), 2);
  EXPECT_EQ(counter, 2u);
  // The starting page changes and pagination runs again from the first body item.
  Book_SetStartPage(file_, book, 20);
  Book_Paginate(file_, book, 2, 3);
  EXPECT_EQ(Firsts(book), (std::vector<std::uint32_t>{0, 1, 20, 23}));
  Book_GetFrontMatter(file_, book, &counter);
  EXPECT_EQ(counter, 2u);
  // The view of an item numbers its pages from the first page pagination gave it.
  const StyleSet settings = Book_GetItemRecord(file_, book, Book_GetItemPos(file_, book, 3));
  EXPECT_EQ(Style_GetValue(file_, settings, 0, 0, kStyleKeyFirstPage), 23u);
  // A range past the end and an empty book change nothing.
  Book_Paginate(file_, book, 9, 12);
  const std::uint32_t empty = MakeBook(file_, "Empty", {});
  Book_PaginateAll(file_, empty);
  EXPECT_EQ(Book_CountPages(file_, empty), 0u);
  EXPECT_EQ(Book_LastPage(file_, empty), 0u);
}

TEST_F(BookPagesTest, PagesAreFoundInBothDirectionsAcrossBlankPages) {
  // Title (0), contents i, items 1-3, 4-5, then an odd start on 7 after the blank page 6.
  const std::uint32_t book = Make({{T, 1}, {C, 1}, {A, 3}, {A, 2}, {A, 2, true}}, 1, true);
  ASSERT_EQ(Firsts(book), (std::vector<std::uint32_t>{0, 1, 1, 4, 7}));
  struct Case {
    std::uint32_t q;
    bool roman, start;
    std::uint32_t position, page;
  };
  const Case cases[] = {
      {1, true, true, 1, 1},    // the roman page i is the contents
      {1, false, true, 2, 1},   // arabic 1 is the first body item
      {5, false, true, 3, 2},   //
      {6, false, true, 4, 1},   // the blank page starts with the next item
      {6, false, false, 3, 2},  // and ends the item before
      {8, false, false, 4, 2},  //
      {9, false, true, 5, 1},   // past the end
      {2, true, true, 2, 1},    // past the front matter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.q) + (c.roman ? " roman" : "") + (c.start ? " start" : " end"));
    std::uint32_t position = 99, page = 99;
    Book_FindPage(file_, book, c.q, c.roman, &position, &page, c.start);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(page, c.page);
  }
  EXPECT_EQ(Book_CountBlankPages(file_, book, 0, 4), 1u);
  EXPECT_EQ(Book_CountBlankPages(file_, book, 0, 3), 0u);
}

TEST_F(BookPagesTest, PrintRangesResolveFromTheRequest) {
  const std::uint32_t book = Make({{T, 1}, {C, 1}, {A, 3}, {A, 2}}, 1, true);
  BookPrintRequest r = BookPrint_MakeRequest(file_, book, nullptr);
  EXPECT_EQ(r.first_page, 1);
  EXPECT_EQ(r.last_page, 5);
  EXPECT_EQ(r.roman_front, 1);
  EXPECT_EQ(r.roman_pages, 1);
  struct Case {
    const char* what;
    int all, selected, pages;
    std::uint16_t first_item, last_item;
    std::int32_t from, to, from_roman, to_roman;
    bool ok;
    BookPrintRange range;
  };
  const Case cases[] = {
      {"all", 1, 0, 0, 0, 0, 0, 0, 0, 0, true, {0, 1, 3, 2, 7}},
      {"selected", 0, 1, 0, 2, 2, 0, 0, 0, 0, true, {2, 1, 2, 3, 3}},
      {"pages 2 to 4", 0, 0, 1, 0, 0, 2, 4, 0, 0, true, {2, 2, 3, 1, 3}},
      {"pages 3 to the end", 0, 0, 1, 0, 0, 3, 0, 0, 0, true, {2, 3, 3, 2, 3}},
      {"roman i to 1", 0, 0, 1, 0, 0, 0, 1, 1, 0, true, {1, 1, 2, 1, 2}},
      {"past the end", 0, 0, 1, 0, 0, 9, 12, 0, 0, false, {}},
      {"backwards", 0, 0, 1, 0, 0, 5, 2, 0, 0, false, {}},
      {"selected past the end", 0, 1, 0, 7, 7, 0, 0, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r.range_all = c.all;
    r.range_selected = c.selected;
    r.range_pages = c.pages;
    r.first_item = c.first_item;
    r.last_item = c.last_item;
    r.from_page = c.from;
    r.to_page = c.to;
    r.from_roman = c.from_roman;
    r.to_roman = c.to_roman;
    BookPrintRange range;
    ASSERT_EQ(Book_ResolveRange(r, &range), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(range.first_pos, c.range.first_pos);
    EXPECT_EQ(range.first_page, c.range.first_page);
    EXPECT_EQ(range.last_pos, c.range.last_pos);
    EXPECT_EQ(range.last_page, c.range.last_page);
    EXPECT_EQ(range.total, c.range.total);
  }
  const std::uint32_t empty = MakeBook(file_, "Empty", {});
  BookPrintRequest none = BookPrint_MakeRequest(file_, empty, nullptr);
  BookPrintRange range;
  EXPECT_FALSE(Book_ResolveRange(none, &range));
}

TEST_F(BookPagesTest, PageNumbersOfItemsAreRomanUpToTheContents) {
  // With the contents at position 2, positions 0-2 are roman and position 3 decimal.
  const std::uint32_t book = Make({{T, 1}, {A, 1}, {C, 1}, {A, 4}}, 7, true);
  const auto page = [&](std::uint32_t position, std::uint32_t within) {
    bool roman = false;
    const std::uint32_t n =
        Book_GetItemPageRange(file_, book, Book_GetItemPos(file_, book, position), within, &roman);
    return Book_FormatPageNumber(n, roman);
  };
  EXPECT_EQ(page(1, 1), "i");
  EXPECT_EQ(page(2, 1), "ii");
  EXPECT_EQ(page(3, 2), "8");
}

TEST(BookNumbers, RomanTextsParseAndFormat) {
  struct Parse {
    const char* text;
    bool ok;
    std::uint32_t value;
  };
  const Parse parses[] = {{"xiv", true, 14},       {"XIV", true, 14}, {"IXX", true, 19},
                          {"mcmxcix", true, 1999}, {"IVA", false, 0}, {"", false, 0},
                          {"12", false, 0},        {"i v", false, 0}};
  for (const Parse& p : parses) {
    SCOPED_TRACE(p.text);
    std::uint32_t value = 77;
    EXPECT_EQ(Roman_Parse(p.text, &value), p.ok);
    EXPECT_EQ(value, p.value);
  }
  EXPECT_EQ(Book_FormatPageNumber(0, true), "");
  EXPECT_EQ(Book_FormatPageNumber(3001, true), "");
  EXPECT_EQ(Book_FormatPageNumber(3000, true), "mmm");
  EXPECT_EQ(Book_FormatPageNumber(3001, false), "3001");
}

TEST(BookNumbers, RomanNumeralsReadBackByAnIndependentReader) {
  // Every numeral up to the limit, read back by python3-roman, and parsed back by ours.
  std::ostringstream numerals;
  for (std::uint32_t n = 1; n <= kRomanLargest; ++n) {
    char text[kRomanTextSize];
    numerals << Number_ToRoman(text, n) << '\n';
    std::uint32_t back = 0;
    ASSERT_TRUE(Roman_Parse(Book_FormatPageNumber(n, true).c_str(), &back)) << n;
    ASSERT_EQ(back, n);
  }
  const RemovedAfter written(testing::TempDir() + "numerals.txt");
  const std::string& path = written.path();
  {
    FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(numerals.str().c_str(), out);
    std::fclose(out);
  }
  const std::string script =
      "/usr/bin/python3 -c \"import roman,sys\n"
      "bad=[l for i,l in enumerate(open(sys.argv[1]).read().split(),1) if roman.fromRoman(l)!=i]\n"
      "print(len(bad))\" '" +
      path + "' 2>&1";
  FILE* pipe = popen(script.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  ASSERT_TRUE(read);
  EXPECT_STREQ(line, "0\n");
}

TEST(BookNumbers, LimitsComeFromTheIni) {
  const BookLimits defaults = BookLimits_Read();
  EXPECT_EQ(defaults.max_pages_per_book, 10000u);
  Ini_PutString("Options", "MaxPagesPerBook", "12");
  Ini_PutString("Options", "MaxIndsPerTree", "0");
  const BookLimits read = BookLimits_Read();
  EXPECT_EQ(read.max_pages_per_book, 12u);
  EXPECT_EQ(read.max_inds_per_tree, 2000u);
  Ini_PutString("Options", "MaxPagesPerBook", nullptr);
  Ini_PutString("Options", "MaxIndsPerTree", nullptr);
}

}  // namespace
