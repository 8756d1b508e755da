// The page range of Print Book as the user types it: From and To read as decimal or roman page
// numbers, and the range checked against the book's pages, its roman front matter included.
#include <gtest/gtest.h>

#include <string>

#include "app/books/dialogs/book_print_dialog.h"

namespace {

// A book numbered from page 3 to page 40, with or without six roman front-matter pages.
BookPrintRequest Book(bool roman) {
  BookPrintRequest q;
  q.first_page = 3;
  q.last_page = 40;
  q.roman_front = roman ? 1 : 0;
  q.roman_pages = roman ? 6 : 0;
  q.range_pages = 1;
  return q;
}

TEST(BookPrintRange, PageNumbersReadAsDecimalOrRoman) {
  struct Case {
    const char* text;
    std::int32_t arabic;
    std::int32_t roman;
  };
  const Case cases[] = {
      {"12", 12, 0}, {"iv", 0, 4},  {"XIV", 0, 14}, {"mcmxc", 0, 1990},
      {"IVA", 0, 4}, {"12a", 0, 0}, {"abc", 0, 0},  {"", 0, 0},
      {" 5", 0, 0},  {"-3", 0, 0},  {"007", 7, 0},  {"99999999999", 2147483647, 0},
  };
  for (const Case& c : cases) {
    std::int32_t arabic = -1, roman = -1;
    BookPage_ReadNumber(c.text, &arabic, &roman);
    EXPECT_EQ(arabic, c.arabic) << c.text;
    EXPECT_EQ(roman, c.roman) << c.text;
  }
}

TEST(BookPrintRange, TheRangeIsCheckedAgainstTheBooksPages) {
  struct Case {
    bool roman_book;
    const char* from;
    const char* to;
    bool accepted;
  };
  const Case cases[] = {
      // Decimal pages of the book.
      {false, "3", "40", true},
      {false, "10", "", true},  // to the end
      {false, "10", "10", true},
      {false, "2", "10", false},   // before the first page
      {false, "10", "41", false},  // past the book
      {false, "20", "10", false},  // reversed
      {false, "", "10", false},    // no From
      {false, "x", "10", false},   // letters give no number
      {false, "10", "1o", false},  // To with text but no number
      {false, "ii", "", false},    // roman pages in a book without front matter
      // Roman front matter of six pages.
      {true, "ii", "iii", true},
      {true, "i", "vi", true},
      {true, "ii", "vii", false},  // past the front matter
      {true, "iii", "ii", false},  // reversed
      {true, "ii", "12", true},    // from the front matter into the decimal pages
      {true, "5", "ii", false},    // an arabic From with a roman To
      {true, "5", "12", true},
  };
  for (const Case& c : cases) {
    BookPrintRequest q = Book(c.roman_book);
    EXPECT_EQ(BookPrint_ReadRange(c.from, c.to, &q), c.accepted)
        << (c.roman_book ? "roman " : "") << c.from << "-" << c.to;
  }
}

TEST(BookPrintRange, NegativeNumbersAreRefusedWhereverTheyComeFrom) {
  BookPrintRequest q = Book(false);
  q.from_page = -4;
  q.to_page = 10;
  EXPECT_FALSE(BookPrint_RangeValid(q));
  q.from_page = 4;
  q.to_page = -1;
  EXPECT_FALSE(BookPrint_RangeValid(q));
}

}  // namespace
