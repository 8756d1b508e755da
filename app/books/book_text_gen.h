// The generated texts of a book: its table of contents and its index. Both are narrative report
// documents (GenRpt): the base asks for a number of rows (its steps) and writes each row's rich
// text into the report's buffer, then lays the document out, draws, copies and saves it.
//
// - The contents lists the items that follow the contents item, each with its name and the book
//   page it starts on (roman or decimal as pagination numbers it), behind a dotted tab leader.
// - The index lists every individual the book's items referenced while they were laid out, in
//   name order, under the name and under the also-known-as name, with the book pages that name
//   them: runs of following pages are joined ("3-5"), pages of two kinds (roman front matter and
//   decimal) never. Settings of the view's set: the number of columns (0 reads as 2, more than
//   the page has room for is capped), grouping under the surname, letter headings.
//
// The index reads the committed reference index (book_refs.h): its rows exist only between
// BookRef_Commit and BookRef_End of the generator's book; an index built for another book has no
// rows and shows its heading alone. Every name and title is data and is escaped into the RTF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/books/book_store.h"
#include "app/reports/narrative/gen_report.h"

struct FamilyFile;
struct ViewState;

// Texts of the rows.
constexpr unsigned kStrBookPageSeparator = 4807;  // between pages, and before a run's last of two
constexpr unsigned kStrBookPageRun = 4808;        // before the last page of a longer run
constexpr unsigned kStrBookPagesBegin = 4809;     // before the first page of a row
constexpr unsigned kStrBookAkaOpen = 4837;        // on an also-known-as row, before the name
constexpr unsigned kStrBookNameAkaOpen = 4838;    // on a main-name row, before the other name
constexpr unsigned kStrBookAkaClose = 4839;
constexpr unsigned kStrBookIndent = 4840;  // the paragraph's left and first-line indents
constexpr unsigned kStrBookTabLeader = 4841;
constexpr unsigned kStrBookNoGivenName = 4847;
constexpr unsigned kStrBookUnnamedItem = 4860;

// One book page as the index lists it.
struct BookIndexPage {
  std::uint32_t number = 0;
  bool roman = false;
};
// The page list of an index row: the pages in the order the references give them (an entry on
// the page before repeats nothing), following pages of one kind joined into runs.
std::string BookIndex_PageList(const std::vector<BookIndexPage>& pages);

// The index's column count from its stored setting: 0 reads as 2, and at most one column an
// inch of the page's printable width (at least one).
std::int32_t BookIndex_Columns(std::uint32_t stored, std::uint32_t page_width);

// The generators' common base: one row a step, row 0 the title block. The book is the one whose
// contents or index the view shows.
class BookTextGen : public GenRpt {
 public:
  BookTextGen(ViewState* view, FamilyFile* file, std::uint32_t book, int columns);

  void Prepare() override {}
  void ResetAfterOverflow() override {}
  std::uint32_t ClosingSize() override { return 0; }
  std::uint32_t WriteClosing(char*) override { return 0; }

  FamilyFile* file() const { return file_; }
  std::uint32_t book() const { return book_; }

 protected:
  // The view's title as the row's title paragraph, with its closing line.
  std::uint32_t WriteTitleBlock(char* out);
  std::uint32_t PutIndent(char* out, std::int32_t left, std::int32_t first);

  FamilyFile* file_;
  std::uint32_t book_;
};

class BookToc : public BookTextGen {
 public:
  BookToc(ViewState* view, FamilyFile* file, std::uint32_t book);
  std::uint32_t WriteStep(std::uint32_t step, char* out) override;
  std::uint32_t StepCount() override;

 private:
  // The outline as the build found it: the rows are the items after the contents item.
  std::vector<BookOutlineRow> outline_;
  std::uint32_t contents_;  // the contents item's position; the outline's count when none
};

class BookIndex : public BookTextGen {
 public:
  BookIndex(ViewState* view, FamilyFile* file, std::uint32_t book);
  std::uint32_t WriteStep(std::uint32_t step, char* out) override;
  std::uint32_t StepCount() override;
  // A step written again after an overflow starts from the key name before it.
  std::uint32_t Checkpoint() override;
  void Restore(std::uint32_t token) override;

 private:
  std::uint32_t WriteHeading(char* out);
  std::uint32_t WriteRow(std::uint32_t position, char* out);

  // The book page of a reference: its item's first page and numerals, looked up once an item.
  BookIndexPage PageOf(std::uint32_t entry);

  struct ItemPages {
    bool known = false;
    std::uint32_t first = 0;
    bool roman = false;
  };
  std::vector<ItemPages> items_;  // by slot
  std::string key_;               // the previous row's key name
  std::string group_key_;         // the previous row's surname
  std::string saved_key_;
  std::string saved_group_key_;
  bool group_ = false;
  bool letters_ = false;
};

// New generators for a view of the book; none when there is no memory (the view shows nothing).
BookToc* BookToc_New(ViewState* view, FamilyFile* file, std::uint32_t book);
BookIndex* BookIndex_New(ViewState* view, FamilyFile* file, std::uint32_t book);
void BookToc_Delete(BookToc* generator);
void BookIndex_Delete(BookIndex* generator);
