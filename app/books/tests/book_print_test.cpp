// A book printed into one PDF in the real main frame with the real trees: a title page, an
// ancestor tree and a descendant tree that starts on a right-hand page. pdfinfo and pdftotext read
// the file back: a page for each page pagination counted, on each page the header's chapter name,
// the footer's page number in the book's numerals and the individuals the references put there,
// and the blank page the odd start asks for. Cancel in the progress dialog leaves no file.
#include "app/books/book_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_pages.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/pdf_page.h"
#include "app/views/print/print_settings.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/drawing_support.h"
#include "wrapper/wait_box.h"

namespace {

// "Continued on chart %d", the hourglass chart's footnote.
constexpr unsigned kContinuedOnChart = 6608;

// The images pdfimages lists in the file, page by page.
std::vector<int> ImagePages(const std::string& pdf) {
  std::istringstream rows(CommandOutput("pdfimages -list '" + pdf + "' 2>&1"));
  std::string row;
  std::vector<int> pages;
  while (std::getline(rows, row)) {
    std::istringstream cells(row);
    int page = 0, num = 0;
    std::string type;
    if (cells >> page >> num >> type && type == "image") pages.push_back(page);
  }
  return pages;
}

// A word pdftotext -bbox placed on a page, and the page's height, in points.
struct PlacedWord {
  std::string text;
  double top = 0, bottom = 0;
  double left = 0, right = 0;
};
struct PlacedPage {
  double height = 0;
  double width = 0;
  std::vector<PlacedWord> words;
};

std::vector<PlacedPage> WordsByPage(const std::string& pdf) {
  std::istringstream lines(CommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null"));
  std::vector<PlacedPage> pages;
  std::string line;
  const auto number = [&](const char* name) {
    const std::size_t at = line.find(name);
    return at == std::string::npos ? 0.0 : std::atof(&line[at + std::strlen(name)]);
  };
  while (std::getline(lines, line)) {
    if (line.find("<page ") != std::string::npos)
      pages.push_back({number("height=\""), number("width=\""), {}});
    const std::size_t word = line.find("<word ");
    const std::size_t open = line.find('>', word);
    const std::size_t close = line.find("</word>");
    if (word == std::string::npos || close == std::string::npos || pages.empty()) continue;
    pages.back().words.push_back({line.substr(open + 1, close - open - 1), number("yMin=\""),
                                  number("yMax=\""), number("xMin=\""), number("xMax=\"")});
  }
  return pages;
}

class BookPrintTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    const std::string path = Path("family.gvx");
    MakeFile(path, 0);
    OpenFile(path);
    file_ = State().current.file;
    const char* const names[7] = {"Ann /Low/",  "Bert /Low/",  "Cara /Hill/", "Dan /Low/",
                                  "Eve /Park/", "Fred /Hill/", "Gail /Moss/"};
    AddThreeGenerations(names);
    ItemList_Free(file_, Book_CreateDefault(file_, "Low Family", "Kept by Ann"), 0);
    book_ = Book_All(file_).back();
    ancestors_ = Book_AddItemOfKind(file_, book_, kBookItemStdAncTree, "Ancestors of Ann", 1, 0);
    descendants_ =
        Book_AddItemOfKind(file_, book_, kBookItemStdDesTree, "Descendants of Dan", 4, 0);
    for (std::uint16_t slot : {ancestors_, descendants_}) {
      Book_SetItemFlag(file_, book_, slot, 2, true);
      Book_SetItemFlag(file_, book_, slot, 3, true);
    }
    // The descendants begin on a right-hand page.
    Book_SetItemFlag(file_, book_, descendants_, 1, true);
    const StyleSet own = Book_GetSettings(file_, book_);
    Style_SetValue(file_, own, 0, 0, kStyleKeyHeaderKind, kBookFieldChapter, 0);
    Style_SetValue(file_, own, 0, 0, kStyleKeyFooterKind, kBookFieldPage, 0);
    DB_Commit(file_);
  }
  void TearDown() override {
    ViewFrameFixture::TearDown();
    Draw_Term();
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t book_ = 0;
  std::uint16_t ancestors_ = kNoSlot;
  std::uint16_t descendants_ = kNoSlot;
};

TEST_F(BookPrintTest, ABookPrintsIntoOnePdfWithItsPagesHeadersFootersAndReferences) {
  const std::string pdf = Path("book.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, pdf.c_str()))
      << (boxes_.empty() ? "" : boxes_.back());
  // Pagination: the title page, the ancestors from page 1, and the descendants on page 3 after
  // the blank page 2.
  ASSERT_EQ(Book_GetItemFirstPage(file_, book_, ancestors_), 1u);
  const std::uint32_t anc_pages = Book_GetItemPageCount(file_, book_, ancestors_);
  const std::uint32_t des_first = Book_GetItemFirstPage(file_, book_, descendants_);
  const std::uint32_t des_pages = Book_GetItemPageCount(file_, book_, descendants_);
  ASSERT_EQ(anc_pages, 1u);
  ASSERT_EQ(des_first, 3u);
  ASSERT_EQ(PdfPageCount(pdf), static_cast<int>(1 + anc_pages + 1 + des_pages));

  EXPECT_NE(PdfPageWords(pdf, 1).find(" Low Family "), std::string::npos) << PdfPageWords(pdf, 1);
  const std::string ancestors = PdfPageWords(pdf, 2);
  EXPECT_NE(ancestors.find(" Ancestors of Ann "), std::string::npos) << ancestors;
  EXPECT_NE(ancestors.find(" 1 "), std::string::npos) << ancestors;
  const std::string blank = PdfPageWords(pdf, 3);
  EXPECT_EQ(blank.find("Ann"), std::string::npos) << blank;
  const std::string descendants = PdfPageWords(pdf, 4);
  EXPECT_NE(descendants.find(" Descendants of Dan "), std::string::npos) << descendants;
  EXPECT_NE(descendants.find(" 3 "), std::string::npos) << descendants;

  // The references the ancestor tree reported for its page name the people printed there.
  const std::uint32_t* refs = nullptr;
  const std::uint32_t count = BookRef_PageRefs(1, 1, &refs);
  ASSERT_EQ(count, 7u);
  const char* const given[8] = {"", "Ann", "Bert", "Cara", "Dan", "Eve", "Fred", "Gail"};
  for (std::uint32_t i = 0; i < count; ++i) {
    ASSERT_LT(refs[i], 8u);
    EXPECT_NE(ancestors.find(std::string(" ") + given[refs[i]] + " "), std::string::npos)
        << given[refs[i]];
  }
  // And the descendant tree's: Dan, Eve, Bert, Cara and Ann on its first page.
  const std::uint32_t des_count = BookRef_PageRefs(2, 1, &refs);
  ASSERT_EQ(des_count, 5u);
  for (std::uint32_t i = 0; i < des_count; ++i) {
    ASSERT_LT(refs[i], 8u);
    EXPECT_NE(descendants.find(std::string(" ") + given[refs[i]] + " "), std::string::npos)
        << given[refs[i]];
  }
}

TEST_F(BookPrintTest, RomanFrontMatterNumbersTheContentsPagesAndTheBodyFromTheStartingPage) {
  // The ancestors become the front matter, before a contents item; the descendants start at 5.
  const std::uint16_t contents = Book_InsertItem(file_, book_, descendants_, kBookItemContents);
  Book_SetItemPageCount(file_, book_, contents, 1);
  Book_SetItemName(file_, book_, contents, "Contents");
  Book_SetFlags(file_, book_, kBookFlagRoman, 0);
  Book_SetStartPage(file_, book_, 5);
  Book_SetItemFlag(file_, book_, descendants_, 1, true);
  const std::string pdf = Path("roman.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, pdf.c_str()))
      << (boxes_.empty() ? "" : boxes_.back());
  ASSERT_EQ(Book_FrontMatterPages(file_, book_), 2u);
  EXPECT_EQ(Book_GetItemFirstPage(file_, book_, descendants_), 5u);
  // Title, ancestors (i), contents (ii), descendants (5).
  ASSERT_EQ(PdfPageCount(pdf),
            static_cast<int>(3 + Book_GetItemPageCount(file_, book_, descendants_)));
  EXPECT_NE(PdfPageWords(pdf, 2).find(" i "), std::string::npos) << PdfPageWords(pdf, 2);
  EXPECT_NE(PdfPageWords(pdf, 4).find(" 5 "), std::string::npos) << PdfPageWords(pdf, 4);
}

// Generated text items (a contents and an index) lay out their documents as the book is
// measured and printed. The walk's progress is the print's own dialog: no item's wait box comes
// on screen, so no time is spent keeping one up for its minimum time. On the test clock, which
// moves only when something waits, the export takes no time at all (each generated item waited
// out the box's minimum time twice, once measured and once printed).
TEST_F(BookPrintTest, GeneratedTextItemsPrintWithoutWaitingOnTheWaitBox) {
  ASSERT_NE(Book_AddItemOfKind(file_, book_, kBookItemContents, "Contents", 0, 0), kNoSlot);
  ASSERT_NE(Book_AddItemOfKind(file_, book_, kBookItemIndex, "Names", 0, 0), kNoSlot);
  DB_Commit(file_);
  tick_count_use_manual(5000);
  const std::string pdf = Path("generated.pdf");
  const bool ok = Book_ExportFile(frame_, file_, book_, pdf.c_str());
  const DWORD after = GetTickCount();
  tick_count_use_system();
  ASSERT_TRUE(ok) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(after, 5000u);
  EXPECT_TRUE(WaitBox_IsHidden());
}

TEST_F(BookPrintTest, TheLimitsStopTheWalkWithTheirMessage) {
  struct Case {
    const char* key;
    const char* value;
    const char* said;  // part of the message
  };
  const Case cases[] = {
      {"MaxPagesPerBook", "1", "more than 1 pages"},
      {"MaxIndsPerTree", "3", "The tree \"Ancestors of Ann\" shows more than 3 individuals"},
      {"MaxIndsInAllTrees", "9", "more than 9 individuals together (the tree \"Descendants"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Ini_PutString("Options", c.key, c.value);
    boxes_.clear();
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { Book_CheckLimits(frame_, file_, book_); });
    ErrorClear();
    Ini_PutString("Options", c.key, nullptr);
    EXPECT_EQ(code, kErrCancelled);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(c.said), std::string::npos) << boxes_[0];
  }
  // Within the limits the walk goes through.
  boxes_.clear();
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([&] { Book_CheckLimits(frame_, file_, book_); }), 0);
  EXPECT_TRUE(boxes_.empty());
}

// The timer goes on firing after the press (the dialog is gone by then): only the press is kept.
HWND g_cancel_target = nullptr;
void PressCancel(HWND, UINT, std::uintptr_t, DWORD) {
  HWND dialog = BookPrint_GetProgressDlg();
  if (dialog == nullptr) return;
  SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  g_cancel_target = dialog;
}

TEST_F(BookPrintTest, CancelInTheProgressDialogLeavesNoFile) {
  const std::string pdf = Path("cancelled.pdf");
  g_cancel_target = nullptr;
  const std::uintptr_t timer = SetTimer(nullptr, 0, 1, PressCancel);
  const bool written = Book_ExportFile(frame_, file_, book_, pdf.c_str());
  KillTimer(nullptr, timer);
  EXPECT_FALSE(written);
  EXPECT_NE(g_cancel_target, nullptr) << "the progress dialog was never up";
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(BookPrint_GetProgressDlg(), nullptr);
  // The book printed again is whole.
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, pdf.c_str()));
  EXPECT_GT(PdfPageCount(pdf), 3);
}

TEST_F(BookPrintTest, ARangePastTheEndAndAnEmptyBookPrintNothing) {
  BookPrintRequest request = BookPrint_MakeRequest(file_, book_, Path("range.pdf").c_str());
  const std::string path = Path("range.pdf");
  request.path = path.c_str();
  request.range_all = 0;
  request.range_pages = 1;
  request.from_page = 40;
  request.to_page = 50;
  boxes_.clear();
  EXPECT_FALSE(Book_PrintOneJob(frame_, request));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(path));
  // The saved-view book with nothing in it has no pages and is not walked.
  const std::uint32_t saved = Book_SavedViewBook(file_);
  ASSERT_EQ(Book_GetOutlineCount(file_, saved), 0u);
  EXPECT_EQ(Book_CountPages(file_, saved), 0u);
  EXPECT_FALSE(Book_ExportFile(frame_, file_, saved, path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

namespace {

// The bytes of the placed-items list a tree item's settings hold; empty without one.
std::vector<unsigned char> PlacedList(FamilyFile* file, StyleSet set) {
  const std::uint32_t blob = Style_GetValue(file, set, 0, 0, kStyleKeyPlacedItems);
  if (blob == 0) return {};
  std::vector<unsigned char> bytes(Style_BlobLength(file, blob));
  if (!Style_BlobRead(file, blob, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())))
    bytes.clear();
  return bytes;
}

TEST_F(BookPrintTest, PicturesPlacedOnTreeItemsPrintEveryTimeTheBookPrints) {
  // A picture of Ann's scrapbook placed on each tree item, as a tree stores a placed picture.
  const std::string png = Path("mill.png");
  ASSERT_EQ(std::system(("convert -size 64x40 gradient:navy-gold '" + png + "'").c_str()), 0);
  const std::uint32_t picture = Picture_InsertFileByName(file_, png.c_str(), frame_, 2);
  ASSERT_NE(picture, 0u);
  Ind_SetAttach(file_, 1, IND_ATTCHS, 10, picture);
  Attch_SetIndOwner(file_, picture, ATTCH_IND_OWNER, 1);
  std::vector<std::vector<unsigned char>> placed;
  for (std::uint16_t slot : {ancestors_, descendants_}) {
    const BoxPosHeader header{kBoxPosMagic, kBoxPosPlacedKind, kBoxPosVersion, 1};
    const BoxPosEntry entry{picture, 1, 100, 600, 600, 0, 0};
    std::vector<unsigned char> bytes(kBoxPosHeaderBytes + kBoxPosEntryBytes);
    BoxPos_Encode(header, &entry, bytes.data());
    const StyleSet set = Book_GetItemRecord(file_, book_, slot);
    Style_SetValue(file_, set, 0, 0, kStyleKeyPlacedItems,
                   Style_BlobNew(file_, bytes.data(), static_cast<std::uint32_t>(bytes.size())),
                   1);
    placed.push_back(bytes);
  }
  DB_Commit(file_);

  // Printed twice: each time the picture is on both trees' pages, and the lists stay as placed.
  for (int run = 1; run <= 2; ++run) {
    const std::string pdf = Path("book" + std::to_string(run) + ".pdf");
    ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, pdf.c_str()))
        << (boxes_.empty() ? "" : boxes_.back());
    // The title page, the ancestors, the blank page and the descendants.
    EXPECT_EQ(ImagePages(pdf), (std::vector<int>{2, 4})) << "print " << run;
    EXPECT_EQ(PlacedList(file_, Book_GetItemRecord(file_, book_, ancestors_)), placed[0]);
    EXPECT_EQ(PlacedList(file_, Book_GetItemRecord(file_, book_, descendants_)), placed[1]);
  }
}

}  // namespace

namespace {

// A tree item laid out to the paper's edge (no margin above or below) prints the book's footer,
// its page number, inside the page near its foot, as one with margins does.
TEST_F(BookPrintTest, TheFooterPageNumberOfATreeWithoutMarginsStandsAtThePagesFoot) {
  for (std::uint16_t slot : {ancestors_, descendants_}) {
    const StyleSet set = Book_GetItemRecord(file_, book_, slot);
    for (StyleKey margin : {0x18800u, 0x19800u}) Style_StoreValue(file_, set, 0, 0, margin, 0, 0);
  }
  DB_Commit(file_);
  const std::string pdf = Path("edges.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, pdf.c_str()))
      << (boxes_.empty() ? "" : boxes_.back());
  const std::vector<PlacedPage> pages = WordsByPage(pdf);
  ASSERT_GE(pages.size(), 4u);
  // The ancestors on the book's page 1 (the PDF's second), the descendants on page 3 (fourth).
  const struct {
    std::size_t pdf_page;
    const char* number;
  } cases[] = {{2, "1"}, {4, "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const PlacedPage& page = pages[c.pdf_page - 1];
    ASSERT_GT(page.height, 0.0);
    const PlacedWord* footer = nullptr;
    for (const PlacedWord& w : page.words) {
      if (w.text == c.number) footer = &w;
    }
    ASSERT_NE(footer, nullptr) << "no page number on the page";
    EXPECT_GE(footer->top, 0.0);
    EXPECT_LE(footer->bottom, page.height);
    EXPECT_GT(footer->top, page.height * 0.8) << "the footer stands at the page's foot";
  }
}

// The blank page put in before an item that must start on a right-hand page carries no body
// and no header, but the book's footer still numbers it, in the numerals of the item before it:
// decimal in the body, roman in the front matter.
TEST_F(BookPrintTest, TheBlankPageBeforeARightHandStartShowsItsPageNumberInItsFooter) {
  struct Case {
    bool front_matter;   // a contents item at the end makes the trees roman front matter
    const char* number;  // the blank page's number, the PDF's third page
  };
  const Case cases[] = {{false, "2"}, {true, "ii"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    if (c.front_matter) {
      // The descendants still begin on a right-hand page after the ancestors' page i.
      ASSERT_NE(Book_AddItemOfKind(file_, book_, kBookItemContents, "Contents", 0, 0), kNoSlot);
      Book_SetFlags(file_, book_, kBookFlagRoman, 0);
      DB_Commit(file_);
    }
    const std::string pdf = Path(std::string("blank-") + c.number + ".pdf");
    ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, pdf.c_str()))
        << (boxes_.empty() ? "" : boxes_.back());
    const std::vector<PlacedPage> pages = WordsByPage(pdf);
    ASSERT_GE(pages.size(), 4u);
    const PlacedPage& blank = pages[2];
    // Only the footer: its page number, at the page's foot.
    ASSERT_EQ(blank.words.size(), 1u) << PdfPageWords(pdf, 3);
    EXPECT_EQ(blank.words[0].text, c.number);
    EXPECT_GT(blank.words[0].top, blank.height * 0.8);
    EXPECT_LE(blank.words[0].bottom, blank.height);
  }
}

// The pages of a PDF as pdfinfo reads them: width and height in points.
std::vector<std::pair<double, double>> PageSizes(const std::string& pdf) {
  std::istringstream lines(CommandOutput("pdfinfo -f 1 -l 99 '" + pdf + "' 2>/dev/null"));
  std::vector<std::pair<double, double>> sizes;
  std::string line;
  while (std::getline(lines, line)) {
    double w = 0, h = 0;
    int page = 0;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &w, &h) == 3)
      sizes.emplace_back(w, h);
  }
  return sizes;
}

// A book printed on a printer is one document, which each item's pages join on the item's own
// paper: a descendant tree set to landscape prints turned pages after the upright ones of the
// items before it.
TEST_F(BookPrintTest, ALaterItemPrintsOnItsOwnPaperInTheBooksPrinterDocument) {
  const StyleSet des = Book_GetItemRecord(file_, book_, descendants_);
  Style_SetValue(file_, des, 0, 0, Print_Key(kPrintItemOrientation), DMORIENT_LANDSCAPE, 0);
  DB_Commit(file_);
  const std::string pdf = Path("printed.pdf");
  const BookPrintRequest request = BookPrint_MakeRequest(file_, book_, nullptr);
  {
    DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    ASSERT_TRUE(Book_PrintOneJob(frame_, request)) << (boxes_.empty() ? "" : boxes_.back());
  }
  const std::vector<std::pair<double, double>> sizes = PageSizes(pdf);
  // The title page, the ancestors, the blank page before the right-hand start, the descendants.
  const std::uint32_t des_pages = Book_GetItemPageCount(file_, book_, descendants_);
  ASSERT_EQ(sizes.size(), 3 + des_pages);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const bool turned = i >= 3;
    EXPECT_EQ(sizes[i].first > sizes[i].second, turned)
        << sizes[i].first << " x " << sizes[i].second;
  }
  EXPECT_NE(PdfPageWords(pdf, 4).find(" Descendants of Dan "), std::string::npos)
      << PdfPageWords(pdf, 4);
}

// A view exported as one large page leaves the export printer set to that page's size; a book
// exported after it still prints every item on the item's own paper, as it does before it.
TEST_F(BookPrintTest, ABookExportedAfterAOneLargePageExportKeepsItsItemsPaper) {
  const std::string before = Path("before.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, before.c_str()));
  const std::vector<std::pair<double, double>> own = PageSizes(before);
  ASSERT_FALSE(own.empty());
  // The one large page of a chart 30 by 40 inches, as that export sets it.
  std::uint16_t scale = 0;
  PdfPage_SetSize(frame_, 30 * 2400, 40 * 2400, 2400, 2400, &scale);
  ASSERT_EQ(scale, 100);
  const std::string after = Path("after.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, after.c_str()))
      << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(PageSizes(after), own);
  EXPECT_NE(PdfPageWords(after, 2).find(" Ancestors of Ann "), std::string::npos)
      << PdfPageWords(after, 2);
}

// A descendant tree item stands in the middle of its page, as its settings' centring asks (the
// default), and at the top left when the user turns the centring off.
TEST_F(BookPrintTest, TheDescendantChartIsCentredOnItsPageAsItsSettingsAsk) {
  // The middle of the chart's boxes on the descendants' page (the PDF's fourth), as fractions of
  // the page's width and height.
  const auto middle = [&](const std::string& pdf) {
    const std::vector<PlacedPage> pages = WordsByPage(pdf);
    EXPECT_GE(pages.size(), 4u);
    if (pages.size() < 4) return std::pair<double, double>{};
    const PlacedPage& page = pages[3];
    double left = page.width, right = 0, top = page.height, bottom = 0;
    for (const PlacedWord& w : page.words) {
      // The surnames: the boxes' second lines (the header names Dan too).
      for (const char* surname : {"/Low/", "/Park/", "/Hill/"}) {
        if (w.text != surname) continue;
        left = std::min(left, w.left), right = std::max(right, w.right);
        top = std::min(top, w.top), bottom = std::max(bottom, w.bottom);
      }
    }
    EXPECT_LT(left, right);
    return std::pair<double, double>{(left + right) / 2 / page.width,
                                     (top + bottom) / 2 / page.height};
  };
  const std::string centred = Path("centred.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, centred.c_str()));
  const auto [x, y] = middle(centred);
  EXPECT_NEAR(x, 0.5, 0.05);
  EXPECT_NEAR(y, 0.5, 0.1);

  Style_SetValue(file_, Book_GetItemRecord(file_, book_, descendants_), 0, 0, kStyleKeyCenter, 0,
                 0);
  DB_Commit(file_);
  const std::string corner = Path("corner.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, corner.c_str()));
  const auto [cx, cy] = middle(corner);
  EXPECT_LT(cx, 0.4);
  EXPECT_LT(cy, 0.4);
}

// A continuation footnote on a book page names the book's page: the second chart of an item
// that begins on page 3 is page 4, and in the book's roman front matter page iv.
TEST_F(BookPrintTest, AContinuationFootnoteOnABookPageNamesTheBooksPage) {
  Book_SetItemFirstPage(file_, book_, descendants_, 3);
  DB_Commit(file_);
  ViewState v{};
  View_InitState(&v, kViewKindDescendantTree, &State().current);
  v.styleSet = Book_GetItemRecord(file_, book_, descendants_);
  v.itemStyleSet = Book_GetSettings(file_, book_);
  v.bookItem = 1;
  v.book = book_;
  v.bookItemIndex = descendants_;
  v.offscreen = 1;
  View_LoadItems(&v, 0);
  const auto footnote = [&](std::uint32_t page) {
    G32Device* meta = MetaFile32_Create(nullptr);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, meta, meta, 1, nullptr, 0);
    BoxFormat f{};
    ChartFootnote_InitStyle(&v, &f);
    f.width = 7200;
    f.height = 900;
    BoxFmt_Init(&f);
    ChartFootnote_Draw(&v, &ctx, &f, POINT{0, 0}, kContinuedOnChart, page, 0, 0, nullptr);
    DrawCtx_End(&ctx);
    HMETAFILE recorded = MetaFile32_Close(meta);
    std::string texts;
    for (const Recorded& call : recorded_calls(recorded, kRecExtTextOut)) {
      texts += recorded_text(call) + "|";
    }
    MetaFile_Delete(&recorded);
    return texts;
  };
  EXPECT_NE(footnote(2).find("Continued on chart 4"), std::string::npos) << footnote(2);
  // A contents item after the descendants puts them in the front matter.
  const std::uint16_t contents = Book_InsertItem(file_, book_, kNoSlot, kBookItemContents);
  ASSERT_NE(contents, kNoSlot);
  Book_SetFlags(file_, book_, kBookFlagRoman, 0);
  DB_Commit(file_);
  EXPECT_NE(footnote(2).find("Continued on chart iv"), std::string::npos) << footnote(2);
}

// The book's header and footer lines are the book's own: the font, colour and alignment the
// book's settings give them (the Header/Footer dialog's Set Font) are what every item's pages
// print them in, whatever the item's own settings say.
TEST_F(BookPrintTest, TheHeaderAndFooterPrintInTheFontAndAlignmentOfTheBooksSettings) {
  // The ancestors' page: its header (the chapter name's first word) and its footer (page 1).
  const auto lines = [&](const std::string& pdf) {
    const std::vector<PlacedPage> pages = WordsByPage(pdf);
    EXPECT_GE(pages.size(), 2u);
    std::pair<PlacedWord, PlacedWord> found;
    if (pages.size() < 2) return found;
    found.first.top = pages[1].height;
    for (const PlacedWord& w : pages[1].words) {
      if (w.text == "Ancestors" && w.top < found.first.top) found.first = w;
      if (w.text == "1" && w.top > found.second.top) found.second = w;
    }
    return found;
  };
  const std::string before = Path("before.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, before.c_str()));
  const auto [header, footer] = lines(before);
  ASSERT_FALSE(header.text.empty());
  ASSERT_FALSE(footer.text.empty());

  // The book's settings: a 24-point header; a right-aligned footer (stored alignment 1). The
  // items' own settings get other values, which the book's lines do not take.
  const StyleSet own = Book_GetSettings(file_, book_);
  LOGFONT font{};
  Style_GetFont(file_, own, 0, 0, StyleKey_Make(5, kItemBookHeader), &font);
  font.lfHeight = 24;
  Style_SetFont(file_, own, 0, 0, StyleKey_Make(5, kItemBookHeader), &font);
  Style_SetValue(file_, own, 0, 0, StyleKey_Make(23, kItemBookFooter), 1, 0);
  const StyleSet item = Book_GetItemRecord(file_, book_, ancestors_);
  Style_SetValue(file_, item, 0, 0, StyleKey_Make(23, kItemBookFooter), 0, 0);
  DB_Commit(file_);
  const std::string after = Path("after.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, after.c_str()));
  const auto [big_header, right_footer] = lines(after);
  ASSERT_FALSE(big_header.text.empty());
  ASSERT_FALSE(right_footer.text.empty());
  EXPECT_GT(big_header.bottom - big_header.top, 1.8 * (header.bottom - header.top));
  EXPECT_GT(right_footer.left, footer.right + 72) << "the footer moved to the right";
}

}  // namespace

namespace {

// A timeline item whose row no page can hold (a life of 110 years at the smallest scale, on a
// page an inch wide) gives up: the scale and fonts its pagination shrank in its own step are
// taken back, and the user's edit made before the print (which the walk commits as it opens
// each item) is not undone with them.
TEST_F(BookPrintTest, ATimelineThatCannotBeFittedLeavesItsSettingsAndTheUsersLastEdit) {
  Ind_SetFactDate(file_, 1, IND_DATE_0, date_low(DateSet(1860, 1, 1, kDateExact)), 0);
  Ind_SetFactDate(file_, 1, IND_DATE_1, date_low(DateSet(1970, 1, 1, kDateExact)), 0);
  const std::uint16_t timeline =
      Book_AddItemOfKind(file_, book_, kBookItemTimeline, "Lives", 1, 0);
  ASSERT_NE(timeline, kNoSlot);
  const StyleSet set = Book_GetItemRecord(file_, book_, timeline);
  const float wide = 3.75f;  // inches at each side of a letter page
  std::uint32_t bits = 0;
  std::memcpy(&bits, &wide, sizeof bits);
  for (StyleKey margin : {0x19000u, 0x1a000u}) Style_StoreValue(file_, set, 0, 0, margin, bits, 0);
  Style_SetValue(file_, set, 0, 0, kStyleKeyTimelineScale, 0, 0);  // 20 years an inch
  DB_Commit(file_);
  // The user's edit, in a step of its own.
  Undo_Begin(file_, 7);
  StoredName name;
  Name_Parse(&name, "Annie /Low/");
  Ind_SetName(file_, 1, IND_NAME, name.bytes);
  const std::string pdf = Path("unfitted.pdf");
  Book_ExportFile(frame_, file_, book_, pdf.c_str());
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyTimelineScale), 0u);
  EXPECT_NE(Undo_GetOp(file_), 7) << "the walk committed the user's step";
  StoredName back;
  Ind_GetName(file_, 1, IND_NAME, back.bytes);
  char text[64] = {};
  Name_Format(&back, nullptr, text, sizeof text, 1, 0);
  EXPECT_NE(std::string(text).find("Annie"), std::string::npos) << text;
}

}  // namespace
