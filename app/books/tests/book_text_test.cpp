// A book's table of contents and index, in the real main frame with the real trees: a title page,
// the contents, an ancestor tree, a descendant tree on a right-hand page and the index, printed
// into one PDF. pdftotext reads the contents' lines with the pages their items start on (and the
// item's first words on that page), and for every index row the pages it names hold that
// person's name. The index view on screen copies and saves its rich text (unrtf reads it back),
// switches to the contents in the same window (239, 240) and relabels the File menu while it is
// up; an index without references shows its heading alone; a person deleted since the book was
// laid out has no row. The page lists and the column count are tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_pages.h"
#include "app/books/book_print.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_text_gen.h"
#include "app/books/book_text_view.h"
#include "app/books/book_types.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/program/frame/individual_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_messages.h"
#include "platform/win/clipboard.h"
#include "platform/win/global_memory.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdFamilyPage = 201;
constexpr int kCmdExportPdf = 658;

// The page list of the pages given, with "<" for string 4809, "," for 4807 and "-" for 4808.
std::string Marked(const std::vector<BookIndexPage>& pages) {
  std::string text = BookIndex_PageList(pages);
  const auto swap = [&](unsigned id, const std::string& mark) {
    const std::string from = String_Load(id);
    if (from.empty()) return;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += mark.size())
      text.replace(at, from.size(), mark);
  };
  swap(kStrBookPagesBegin, "<");
  swap(kStrBookPageSeparator, ",");
  swap(kStrBookPageRun, "-");
  return text;
}

BookIndexPage P(std::uint32_t n, bool roman = false) { return {n, roman}; }

// The words of page p, joined by single spaces, with a space at each end.
std::string PageWords(const std::string& pdf, int p) {
  return " " + WordsOf(PdfPageText(pdf, p)) + " ";
}

// A page read by pdftotext keeping its layout: a contents line is one line, its page at the end.
std::string LayoutText(const std::string& pdf, int p) {
  const std::string n = std::to_string(p);
  return CommandOutput("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null");
}

// The number that ends the line holding `words`; 0 when there is none.
std::uint32_t PageAtLineEnd(const std::string& text, const std::string& words) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(words);
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at + words.size());
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
    const std::size_t digits = rest.find_last_not_of("0123456789");
    const std::string number = digits == std::string::npos ? rest : rest.substr(digits + 1);
    return number.empty() ? 0 : std::uint32_t(std::stoul(number));
  }
  return 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BookTextTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    // The narrative reports' pool, which gvx makes at start-up.
    GenRpt_InitMemory();
    const std::string path = Path("family.gvx");
    MakeFile(path, 0);
    OpenFile(path);
    file_ = State().current.file;
    const char* const names[7] = {"Ann Low",  "Bert Low",  "Cara Hill", "Dan Low",
                                  "Eve Park", "Fred Hill", "Gail Moss"};
    AddThreeGenerations(names);
    StoredName alias{};
    Name_Parse(&alias, "Annie Lowe");
    Ind_SetName(file_, 1, IND_AKA, alias.bytes);
    ItemList_Free(file_, Book_CreateDefault(file_, "Low Family", "Kept by Ann"), 0);
    book_ = Book_All(file_).back();
    contents_ = Book_AddItemOfKind(file_, book_, kBookItemContents, "Contents", 0, 0);
    ancestors_ = Book_AddItemOfKind(file_, book_, kBookItemStdAncTree, "Ancestors of Ann", 1, 0);
    // A name the RTF must carry as text.
    descendants_ =
        Book_AddItemOfKind(file_, book_, kBookItemStdDesTree, "Descendants {of} Dan\\par", 4, 0);
    index_ = Book_AddItemOfKind(file_, book_, kBookItemIndex, "Index", 0, 0);
    Book_SetItemFlag(file_, book_, descendants_, 1, true);
    // One row a name, without letter headings (the grouped form has a test of its own).
    SetIndexOptions(false, false);
    DB_Commit(file_);
  }
  void TearDown() override {
    ViewFrameFixture::TearDown();
    // The references belong to this test's file, whose address the next one may reuse.
    BookRef_Free();
    GenRpt_FreeMemory();
    Draw_Term();
  }

  void SetIndexOptions(bool group, bool letters) {
    const StyleSet settings = Book_GetItemRecord(file_, book_, index_);
    Style_SetValue(file_, settings, 0, 0, kStyleKeyIndexGroup, group ? 1 : 0, 0);
    Style_SetValue(file_, settings, 0, 0, kStyleKeyIndexLetters, letters ? 1 : 0, 0);
  }

  std::uint32_t FirstPage(std::uint16_t slot) { return Book_GetItemFirstPage(file_, book_, slot); }
  std::uint32_t LastPage(std::uint16_t slot) { return Book_GetItemLastPage(file_, book_, slot); }

  // The index item opened in its view, as a book item opens (Open Saved View, Back).
  BookTextViewRecord* OpenItem(std::uint16_t slot) {
    Frame_GoToRecord(frame_, file_, book_, slot, false, false);
    Pump();
    return BookTextView_Record(State().view_window);
  }

  std::string ClipboardRtf() {
    if (!OpenClipboard(nullptr)) return "";
    HANDLE data = GetClipboardData(RegisterClipboardFormat("Rich Text Format"));
    std::string rtf;
    if (data != nullptr) {
      rtf = static_cast<const char*>(GlobalLock(HGLOBAL(data)));
      GlobalUnlock(HGLOBAL(data));
    }
    EmptyClipboard();
    CloseClipboard();
    return rtf;
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t book_ = 0;
  std::uint16_t contents_ = kNoSlot, ancestors_ = kNoSlot, descendants_ = kNoSlot, index_ = kNoSlot;
};

TEST_F(BookTextTest, RunsJoinFollowingPagesOfOneKind) {
  const struct {
    std::vector<BookIndexPage> pages;
    const char* list;
  } cases[] = {
      {{P(3), P(4), P(5), P(9)}, "<3-5,9"},
      {{P(3), P(4)}, "<3,4"},
      {{P(7)}, "<7"},
      {{}, ""},
      // Roman iv and decimal 5 are pages of two kinds.
      {{P(4, true), P(5)}, "<iv,5"},
      {{P(1, true), P(2, true), P(3, true), P(1)}, "<i-iii,1"},
      // A page named twice is listed once, and a run goes on over it.
      {{P(2), P(2), P(3), P(4), P(4), P(8), P(9)}, "<2-4,8,9"},
      {{P(1), P(3), P(5)}, "<1,3,5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Marked(c.pages), c.list);
  }
}

TEST_F(BookTextTest, ColumnsReadZeroAsTwoAndFitThePage) {
  const struct {
    std::uint32_t stored, width;
    std::int32_t columns;
  } cases[] = {
      {0, 15600, 2},          {1, 15600, 1}, {3, 15600, 3}, {40, 15600, 6},
      {0xFFFFFFFF, 15600, 6}, {4, 2400, 1},  {0, 100, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BookIndex_Columns(c.stored, c.width), c.columns) << c.stored << " " << c.width;
  }
}

TEST_F(BookTextTest, ThePrintedContentsAndIndexPointWhereTheItemsAndPeopleAre) {
  const std::string pdf = Path("book.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, pdf.c_str()))
      << (boxes_.empty() ? "" : boxes_.back());
  const int pages = PdfPageCount(pdf);
  // The title page is the book's page 0: book page p is the PDF's page p + 1.
  ASSERT_EQ(pages, int(LastPage(index_)) + 1);
  const std::string menu_text = ItemText(GetMenu(frame_), kCmdBookTextExport);
  EXPECT_EQ(menu_text, String_Load(kStrCopyExportMenu)) << "off screen, the menu stays";

  // Every item after the contents is a line of it with its first page, and its first words are
  // on that page.
  const std::string contents = LayoutText(pdf, int(FirstPage(contents_)) + 1);
  const struct {
    std::uint16_t slot;
    const char* line;   // the line's words before the page number
    const char* words;  // what its first page shows
  } items[] = {{ancestors_, "Ancestors of Ann", " Gail Moss "},
               {descendants_, "Descendants {of} Dan\\par", " Dan Low "},
               {index_, "Index", " Low, Ann "}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.line);
    EXPECT_EQ(PageAtLineEnd(contents, item.line), FirstPage(item.slot)) << contents;
    // A leader of dots leads from the item's name to its page.
    const std::size_t at = contents.find(item.line);
    ASSERT_NE(at, std::string::npos);
    const std::string line = contents.substr(at, contents.find('\n', at) - at);
    EXPECT_NE(line.find(" .........."), std::string::npos) << line;
    EXPECT_NE(PageWords(pdf, int(FirstPage(item.slot)) + 1).find(item.words), std::string::npos)
        << PageWords(pdf, int(FirstPage(item.slot)) + 1);
  }

  // The index's rows, read from the references: each person's name is on every page listed.
  BookRef_Commit(file_, book_);
  const std::uint32_t rows = BookRef_NameCount(file_, book_);
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> listed;
  for (std::uint32_t row = 0; row < rows; ++row) {
    std::uint32_t entry = 0;
    bool aka = false;
    const std::uint32_t ind = BookRef_FirstOf(file_, book_, row, &entry, &aka);
    std::vector<std::uint32_t> on;
    for (std::uint32_t e = entry; e != 0; e = BookRef_NextOf(file_, book_, e, false)) {
      bool roman = false;
      on.push_back(BookRef_PageOf(file_, book_, e, &roman));
    }
    listed.push_back({ind, on});
  }
  BookRef_End(file_);
  // Seven people, and Ann once more under her other name.
  ASSERT_EQ(rows, 8u);
  const char* const given[8] = {"", "Ann", "Bert", "Cara", "Dan", "Eve", "Fred", "Gail"};
  for (const auto& [ind, on] : listed) {
    ASSERT_LT(ind, 8u);
    ASSERT_FALSE(on.empty()) << given[ind];
    for (std::uint32_t page : on) {
      EXPECT_NE(PageWords(pdf, int(page) + 1).find(std::string(" ") + given[ind] + " "),
                std::string::npos)
          << given[ind] << " on page " << page;
    }
  }
  // The index page names them with their pages, and Ann under both names.
  const std::string index = PageWords(pdf, int(FirstPage(index_)) + 1);
  const std::string anc = std::to_string(FirstPage(ancestors_));
  const std::string des = std::to_string(FirstPage(descendants_));
  for (const std::string& row : {"Low, Ann (also known as Annie Lowe) " + anc + ", " + des,
                                 "Lowe, Annie (also known as Ann Low) " + anc + ", " + des,
                                 "Moss, Gail " + anc + " ", "Park, Eve " + anc + ", " + des}) {
    EXPECT_NE(index.find(row), std::string::npos) << row << "\n" << index;
  }
}

TEST_F(BookTextTest, TheIndexOnScreenCopiesSavesSwitchesAndNamesItsMenu) {
  BookTextViewRecord* r = OpenItem(index_);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(State().view, kViewKindBookIndex);
  EXPECT_EQ(r->head.styleSetIndex, 36);
  ASSERT_NE(r->generator, nullptr);
  // The book was laid out for it: its pages are numbered and its references collected.
  EXPECT_TRUE(BookRef_IsFor(file_, book_));
  EXPECT_GE(FirstPage(index_), 3u) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(ItemText(GetMenu(frame_), kCmdBookTextExport), String_Load(kStrExportIndexMenu));

  HWND view = State().view_window;
  EXPECT_EQ(SendMessage(view, kMsgViewTakesCommand, kCmdBookTextCopy, 0), 1);
  EXPECT_EQ(SendMessage(view, kMsgViewTakesCommand, kCmdBookTextExport, 1), 0);
  Command(kCmdBookTextCopy);
  Pump();
  const std::string copied = ClipboardRtf();
  ASSERT_EQ(copied.rfind("{\\rtf1", 0), 0u) << copied;
  const std::string rtf = Path("index.rtf");
  {
    std::ofstream out(rtf, std::ios::binary);
    out << copied;
  }
  const std::string read = WordsOf(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null"));
  EXPECT_NE(read.find("Hill, Cara"), std::string::npos) << read;
  EXPECT_NE(read.find("Lowe, Annie (also known as Ann Low)"), std::string::npos) << read;

  // File > Export View to PDF prints the index's pages.
  const std::string pdf = Path("index.pdf");
  {
    DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    Command(kCmdExportPdf);
    Pump();
  }
  EXPECT_NE(WordsOf(PdfText(pdf)).find("Hill, Cara"), std::string::npos) << PdfText(pdf);

  // File > Export to RTF and to text write the same rows.
  const std::string saved = Path("saved.rtf");
  ASSERT_TRUE(BookTextView_SaveAs(view, saved.c_str(), kGenRptSaveRtf));
  EXPECT_EQ(WordsOf(CommandOutput("unrtf --text '" + saved + "' 2>/dev/null")), read);
  const std::string txt = Path("saved.txt");
  ASSERT_TRUE(BookTextView_SaveAs(view, txt.c_str(), kGenRptSaveText));
  EXPECT_NE(WordsOf(ReadFile(txt)).find("Park, Eve"), std::string::npos) << ReadFile(txt);

  // 240 shows the contents in the same window, from set 37; 239 brings the index back.
  SendMessage(view, WM_COMMAND, kCmdShowBookContents, 0);
  Pump();
  ASSERT_EQ(BookTextView_Record(view), r);
  EXPECT_EQ(r->head.kind, kViewKindBookContents);
  EXPECT_EQ(r->head.styleSetIndex, 37);
  EXPECT_EQ(r->head.styleSet, Style_GetSet(file_, 37));
  ASSERT_NE(r->generator, nullptr);
  EXPECT_EQ(ItemText(GetMenu(frame_), kCmdBookTextExport), String_Load(kStrExportContentsMenu));
  const std::string toc = Path("toc.rtf");
  ASSERT_TRUE(BookTextView_SaveAs(view, toc.c_str(), kGenRptSaveRtf));
  // The item's name is text of the document, braces and backslash included.
  const std::string toc_text = WordsOf(CommandOutput("unrtf --text '" + toc + "' 2>/dev/null"));
  EXPECT_NE(toc_text.find("Descendants {of} Dan\\par"), std::string::npos) << toc_text;
  SendMessage(view, WM_COMMAND, kCmdShowBookIndex, 0);
  Pump();
  EXPECT_EQ(r->head.kind, kViewKindBookIndex);
  EXPECT_EQ(r->head.styleSet, Style_GetSet(file_, 36));

  // Leaving the view gives the menu its own text back.
  Command(kCmdFamilyPage);
  Pump();
  EXPECT_EQ(ItemText(GetMenu(frame_), kCmdBookTextExport), String_Load(kStrCopyExportMenu));
}

TEST_F(BookTextTest, AnIndexWithoutReferencesHasItsHeadingAloneAndADeletedPersonNoRow) {
  // A book of a title page and an index: nothing refers to anybody.
  ItemList_Free(file_, Book_CreateDefault(file_, "Empty", ""), 0);
  const std::uint32_t empty = Book_All(file_).back();
  Book_AddItemOfKind(file_, empty, kBookItemIndex, "Index", 0, 0);
  const std::string pdf = Path("empty.pdf");
  ASSERT_TRUE(Book_ExportFile(frame_, file_, empty, pdf.c_str()))
      << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(PdfPageCount(pdf), 2);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // Gail is deleted after the book was laid out: the references keep her page, the index has
  // no row of her.
  ASSERT_TRUE(Book_ExportFile(frame_, file_, book_, Path("full.pdf").c_str()));
  Ind_Delete(file_, 7);
  BookTextViewRecord* r = OpenItem(index_);
  ASSERT_NE(r, nullptr);
  const std::string txt = Path("after.rtf");
  ASSERT_TRUE(BookTextView_SaveAs(State().view_window, txt.c_str(), kGenRptSaveRtf));
  const std::string text = WordsOf(CommandOutput("unrtf --text '" + txt + "' 2>/dev/null"));
  EXPECT_EQ(text.find("Gail"), std::string::npos) << text;
  EXPECT_NE(text.find("Park, Eve"), std::string::npos) << text;
}

// Grouped under surnames with letter headings: a letter before each new initial, a surname line
// before each new surname, the people of the surname beneath it.
TEST_F(BookTextTest, GroupingWritesSurnameLinesAndLetterHeadings) {
  SetIndexOptions(true, true);
  BookTextViewRecord* r = OpenItem(index_);
  ASSERT_NE(r, nullptr);
  const std::string txt = Path("grouped.txt");
  ASSERT_TRUE(BookTextView_SaveAs(State().view_window, txt.c_str(), kGenRptSaveText));
  const std::string anc = std::to_string(FirstPage(ancestors_));
  const std::string des = std::to_string(FirstPage(descendants_));
  const std::string text = WordsOf(ReadFile(txt));
  const std::string both = anc + ", " + des;
  for (const std::string& part :
       {"H Hill - Cara " + both + " Fred " + anc + " L Low - Ann (also known as Annie Lowe) " +
        both + " Bert " + both + " Dan " + both + " Lowe - Annie (also known as Ann Low) " + both +
        " M Moss - Gail " + anc + " P Park - Eve " + both}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  // The letter headings and surname lines are kept in one column with the name after them; the
  // names themselves are not.
  const std::string rtf_path = Path("grouped.rtf");
  ASSERT_TRUE(BookTextView_SaveAs(State().view_window, rtf_path.c_str(), kGenRptSaveRtf));
  const std::string rtf = ReadFile(rtf_path);
  const auto paragraph_of = [&](const std::string& words) {
    const std::size_t at = rtf.find(words);
    if (at == std::string::npos) return std::string();
    const std::size_t start = rtf.rfind("\\par", at);
    return rtf.substr(start == std::string::npos ? 0 : start, at - start);
  };
  for (const char* heading : {" H", "Hill -", " L", "Low -", "Lowe -", "Park -"}) {
    EXPECT_NE(paragraph_of(heading).find("\\keepn"), std::string::npos) << heading << "\n" << rtf;
  }
  for (const char* name : {"Cara", "Fred", "Gail"}) {
    EXPECT_EQ(paragraph_of(name).find("\\keepn"), std::string::npos) << name << "\n" << rtf;
  }
}

// People with no surname head no group of their own, and a surname that equals the previous
// row's given name still opens its group.
TEST_F(BookTextTest, GroupingGivesNoSurnameLineToNamesWithoutASurname) {
  for (const auto& [ind, name] : {std::pair{5u, "Ida \\\\"}, std::pair{6u, "Moss \\\\"}}) {
    StoredName stored{};
    Name_Parse(&stored, name);
    Ind_SetName(file_, ind, IND_NAME, stored.bytes);
  }
  DB_Commit(file_);
  SetIndexOptions(true, false);
  BookTextViewRecord* r = OpenItem(index_);
  ASSERT_NE(r, nullptr);
  const std::string txt = Path("grouped.txt");
  ASSERT_TRUE(BookTextView_SaveAs(State().view_window, txt.c_str(), kGenRptSaveText));
  const std::string text = WordsOf(ReadFile(txt));
  EXPECT_EQ(text.find(" - Ida"), std::string::npos) << text;
  EXPECT_EQ(text.find(" - Moss"), std::string::npos) << text;
  EXPECT_EQ(text.find("- -"), std::string::npos) << text;
  EXPECT_NE(text.find("Moss - Gail"), std::string::npos) << text;
}

}  // namespace
