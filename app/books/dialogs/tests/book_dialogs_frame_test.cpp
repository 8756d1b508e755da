// The book dialogs and the book's PDF driven in the real main frame as the user drives them: the
// Books menu's New, Open, Delete and Publish sent to the frame, Properties, Header/Footer and
// Print Book sent to the Books window, the book warning and the index options; the book written
// through message 2093 and read back with pdfinfo, pdftotext and qpdf, and compared with what
// famtool writes; the preview handed to a stand-in opener; publishing handed to a stand-in
// uploader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_pages.h"
#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/dialogs/book_dialogs.h"
#include "app/books/dialogs/book_print_dialog.h"
#include "app/books/window/books_commands.h"
#include "app/books/window/books_pdf.h"
#include "app/books/window/books_window.h"
#include "app/names/style_access.h"
#include "app/online/upload_request.h"
#include "app/program/internet/book_publish.h"
#include "app/program/internet/contribute.h"
#include "app/reports/narrative/gen_report.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/trees/settings/view_settings.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "tools/famtool/tests/support/run_famtool.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

// Sent to the frame at the end of SetUp, so that each test starts in the Books window.
constexpr int kCmdViewBooks = 210;
constexpr const char* kTitle = "Low Family";

// A file that isn't there reads as an empty string, which lets HoldsALineSoon poll before the file
// exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final line break adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits for a program started in the background to leave its file (a loaded machine may take
// seconds to start it; the wait ends as soon as the file is there).
bool AppearsSoon(const std::string& path) {
  // 1500 waits of 20 ms put the limit at about 30 seconds; the return value comes from a last look
  // at the disk.
  for (int i = 0; i < 1500 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return fs::exists(path);
}

// Waits until the file holds a whole line: a shell's echo makes the file before it writes.
bool HoldsALineSoon(const std::string& path) {
  // The same limit of about 30 seconds, but the whole file is read again at each turn, so this
  // suits short logs.
  for (int i = 0; i < 1500 && ReadAll(path).find('\n') == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return ReadAll(path).find('\n') != std::string::npos;
}

std::string Caption(HWND window) {
  char text[128] = {};
  GetWindowText(window, text, sizeof text);
  return text;
}

// Drives the dialogs in a real frame on a file of seven people and one book. That book has three
// outline rows (title page, ancestors, descendants), and the counts and page labels expected in
// the tests rest on them. The Books window is the current view when a test begins.
class BookDialogsTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    // The narrative reports' pool, which gvx makes at start-up: the contents are written in it.
    GenRpt_InitMemory();
    const std::string path = Path("family.gvx");
    MakeFile(path, 0);
    OpenFile(path);
    file_ = State().current.file;
    const char* const names[7] = {"Ann /Low/",  "Bert /Low/",  "Cara /Hill/", "Dan /Low/",
                                  "Eve /Park/", "Fred /Hill/", "Gail /Moss/"};
    AddThreeGenerations(names);
    // The call hands back an item list that the caller must free. The new book's number is read
    // afterwards, as the last entry of Book_All.
    ItemList_Free(file_, Book_CreateDefault(file_, kTitle, "Kept by Ann"), 0);
    book_ = Book_All(file_).back();
    Book_AddItemOfKind(file_, book_, kBookItemStdAncTree, "Ancestors of Ann", 1, 0);
    const std::uint16_t des =
        Book_AddItemOfKind(file_, book_, kBookItemStdDesTree, "Descendants of Dan", 4, 0);
    Book_SetItemFlag(file_, book_, des, 1, true);  // a right-hand start
    // The book has to be stored before the frame is told to show it.
    DB_Commit(file_);
    Books_SetCurrentBook(file_, Book_FindByTitle(file_, kTitle));
    Frame_SetSelection(frame_, 1, 0);
    Command(kCmdViewBooks);
    Pump();
    // The setting may outlive a test, and the warning test needs warning 2 to be unsilenced at its
    // start.
    Ini_PutString("BOOKS", "SuppressBookWarning2", nullptr);
  }
  void TearDown() override {
    upload_use_program_folder("");
    ViewFrameFixture::TearDown();
    Draw_Term();
  }
  // Asked for anew at each use, because commands in the tests can replace the view window and its
  // record.
  HWND Window() { return State().view_window; }
  BooksWindowRecord* R() { return Books_Record(Window()); }
  // Goes to the Books window and not to the frame. SendMessage returns after the command is
  // handled, modal dialogs included, so a DialogScript has to exist before the call.
  void Press(int id) { SendMessage(Window(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  // Looks through all boxes recorded since boxes_ was last cleared, so tests clear it before the
  // step they want to judge.
  bool Said(unsigned id) {
    for (const std::string& box : boxes_)
      if (Says(box, id)) return true;
    return false;
  }
  std::string CurrentTitle() {
    char title[kBookTextSize] = {};
    return Book_GetTitle(file_, Books_GetCurrentBook(file_), title, sizeof title);
  }
  // LB_SELECTSTRING takes the first row that begins with the text, searching from the top at -1.
  // Titles used together in a test must therefore not begin alike.
  static void PickTitle(const char* title) {
    HWND list = GetDlgItem(GetActiveWindow(), kIdcBookList);
    SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(title));
  }
  // Sends the notification of a click without touching the check mark. Where a dialog reads the
  // mark itself, the test has to set it too.
  static void Click(int id) { SendMessage(GetActiveWindow(), WM_COMMAND, id, 0); }

  FamilyFile* file_ = nullptr;
  std::uint32_t book_ = 0;
};

// Runs the four menu commands in a row on one file, so each block depends on the state the one
// before it left: Hill Book is made and current, then Low Family is opened again, then Hill Book
// is deleted.
TEST_F(BookDialogsTest, TheBooksMenuMakesOpensDeletesAndPublishesThroughTheFrame) {
  // New Book (399): the new book is current and shown.
  {
    // The step runs inside the modal loop that Command starts, when the dialog is the active
    // window. The inner braces end the script before the checks.
    DialogScript user({[] {
      SetDlgItemText(GetActiveWindow(), kIdcBookNewTitle, "Hill Book");
      DialogScript::PressOk();
    }});
    Command(kCmdBookMade);
    Pump();
  }
  ASSERT_EQ(State().view, kViewKindBooksWindow);
  EXPECT_EQ(CurrentTitle(), "Hill Book");
  // A fresh book has a single outline row, against the three of the fixture's book, so the count
  // also shows which book the window displays.
  EXPECT_EQ(SendMessage(Books_Control(R(), kBooksOutline), LB_GETCOUNT, 0, 0), 1);

  // Open Book (400) lists the books with the current one selected; the other is opened.
  std::string selected_at_opening;
  {
    // The selection is read before PickTitle changes it, and compared after the dialog is gone.
    DialogScript user({[&] {
      HWND list = GetDlgItem(GetActiveWindow(), kIdcBookList);
      char text[kBookTextSize] = {};
      SendMessage(list, LB_GETTEXT, SendMessage(list, LB_GETCURSEL, 0, 0),
                  reinterpret_cast<LPARAM>(text));
      selected_at_opening = text;
      PickTitle(kTitle);
      DialogScript::PressOk();
    }});
    Command(kCmdBookOpened);
    Pump();
  }
  EXPECT_EQ(selected_at_opening, "Hill Book");
  EXPECT_EQ(CurrentTitle(), kTitle);
  EXPECT_EQ(SendMessage(Books_Control(R(), kBooksOutline), LB_GETCOUNT, 0, 0), 3);

  // Delete Book (401): No to the question keeps the dialog and the book; Yes deletes it. The
  // current book stays, so the window is not told.
  const std::uint32_t books = Book_Count(file_);
  boxes_.clear();
  // Taken in order, one for each question. After No the dialog is still open with Hill Book
  // selected, so the second step merely presses OK again and meets Yes.
  answers_ = {IDNO, IDYES};
  {
    DialogScript user({[] {
                         PickTitle("Hill Book");
                         DialogScript::PressOk();
                       },
                       [] { DialogScript::PressOk(); }});
    Command(kCmdBookDeleted);
    Pump();
  }
  EXPECT_EQ(Book_Count(file_), books - 1);
  EXPECT_EQ(Book_FindByTitle(file_, "Hill Book"), 0u);
  EXPECT_EQ(CurrentTitle(), kTitle);
  EXPECT_TRUE(Said(kMsgBookReallyDelete));
  // 4727 is the question the window asks on hearing 401; the next test deletes the current book
  // and expects it.
  EXPECT_FALSE(Said(4727)) << "the window heard 401 for a book that was not current";

  // Publish (427): the chosen book, then the Books window's publishing, whose first question
  // (the upload format) the user cancels: nothing more is asked.
  std::vector<std::string> captions;
  boxes_.clear();
  {
    // The first step accepts the book already selected, the second cancels the format. The
    // captions are kept in the order the dialogs came up.
    DialogScript user({[&] {
                         captions.push_back(Caption(GetActiveWindow()));
                         DialogScript::PressOk();
                       },
                       [&] {
                         captions.push_back(Caption(GetActiveWindow()));
                         DialogScript::PressCancel();
                       }});
    Command(427);
    Pump();
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Select Book to Upload", "Select Book Format"}));
  // The text after << is evaluated on failure alone, when there is a box for front() to return.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(State().view, kViewKindBooksWindow);
}

// With Zeta added the file holds two books and Low Family is still the current one. Deleting it
// must move the current book to Zeta and send 401 to the window, which shows in its question 4727.
TEST_F(BookDialogsTest, DeletingTheCurrentBookMakesTheLastOneCurrentAndTellsTheWindow) {
  ItemList_Free(file_, Book_CreateDefault(file_, "Zeta", ""), 0);
  DB_Commit(file_);
  answers_ = {IDYES, IDNO};  // delete it; then no other book is opened
  {
    DialogScript user({[] {
      PickTitle(kTitle);
      DialogScript::PressOk();
    }});
    Command(kCmdBookDeleted);
    Pump();
  }
  EXPECT_EQ(Book_FindByTitle(file_, kTitle), 0u);
  EXPECT_EQ(CurrentTitle(), "Zeta");
  EXPECT_TRUE(Said(4727)) << "the window asks whether to open another book";
}

// The fixture's single book is deleted to get a file without books. Yes to the offer leads to New
// Book within the same command, so one script step is enough.
TEST_F(BookDialogsTest, OpenBookOnAFileWithoutBooksOffersANewOne) {
  Book_Delete(file_, kBooksRootRecord, book_);
  DB_Commit(file_);
  // Leaves the Books window first; otherwise the last check would hold without the command having
  // switched the view.
  ShowView(kViewKindFamilyPage);
  boxes_.clear();
  answers_ = {IDYES};
  {
    DialogScript user({[] {
      SetDlgItemText(GetActiveWindow(), kIdcBookNewTitle, "First Book");
      DialogScript::PressOk();
    }});
    Command(kCmdBookOpened);
    Pump();
  }
  EXPECT_TRUE(Said(kMsgBookNoneMakeOne));
  EXPECT_EQ(CurrentTitle(), "First Book");
  EXPECT_EQ(State().view, kViewKindBooksWindow);
}

// Two steps for one dialog: start page 0 is refused and the dialog stays, then 5 is accepted along
// with the title and the roman box. The stored values are read back from the file and not from the
// controls.
TEST_F(BookDialogsTest, PropertiesRefuseABadStartAndStoreTitleStartAndRoman) {
  std::string pages_shown;
  std::string start_shown;
  // The count must come from a fresh pagination to be comparable with the number the dialog shows.
  Book_PaginateAll(file_, book_);
  const std::string pages = std::to_string(Book_CountPages(file_, book_));
  boxes_.clear();
  {
    DialogScript user({[&] {
                         HWND d = GetActiveWindow();
                         char text[64] = {};
                         GetDlgItemText(d, kIdcBookPropPages, text, sizeof text);
                         pages_shown = text;
                         GetDlgItemText(d, kIdcBookPropStart, text, sizeof text);
                         start_shown = text;
                         // Lies just below the lowest page allowed, 1.
                         SetDlgItemText(d, kIdcBookPropStart, "0");
                         DialogScript::PressOk();
                       },
                       [] {
                         HWND d = GetActiveWindow();
                         SetDlgItemText(d, kIdcBookPropStart, "5");
                         SetDlgItemText(d, kIdcBookPropTitle, "Low Family Book");
                         CheckDlgButton(d, kIdcBookPropRoman, 1);
                         DialogScript::PressOk();
                       }});
    Press(kCmdBooksProperties);
    Pump();
  }
  // The whole text is compared, with 1 and 9999 filled in, so a message with other limits fails
  // the test.
  EXPECT_NE(std::find(boxes_.begin(), boxes_.end(),
                      osprintf_string(String_Load(kMsgBookStartRange), 1, 9999)),
            boxes_.end())
      << ::testing::PrintToString(boxes_);
  EXPECT_EQ(pages_shown, pages);
  EXPECT_EQ(start_shown, "1");
  char title[kBookTextSize] = {};
  EXPECT_STREQ(Book_GetTitle(file_, book_, title, sizeof title), "Low Family Book");
  EXPECT_EQ(Book_GetStartPage(file_, book_), 5u);
  // Bit 4 of the flags is the roman front matter setting, which the PDF test below sets directly.
  EXPECT_NE(Book_GetFlags(file_, book_, nullptr) & 4u, 0u);
}

TEST_F(BookDialogsTest, HeaderAndFooterStoreTheKindsChosenAndShowTheFonts) {
  std::string header_font;
  std::vector<std::string> kinds;
  {
    DialogScript user({[&] {
      HWND d = GetActiveWindow();
      char text[128] = {};
      GetDlgItemText(d, kIdcBookHeaderFont, text, sizeof text);
      header_font = text;
      HWND header = GetDlgItem(d, kIdcBookHeader);
      // Copies the list's texts while the dialog exists; its controls are gone when the checks
      // run.
      for (LRESULT k = 0; k < SendMessage(header, CB_GETCOUNT, 0, 0); ++k) {
        char kind[64] = {};
        SendMessage(header, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(kind));
        kinds.push_back(kind);
      }
      // List positions count from 0 and are not the stored kinds: position 2 stores 3, and
      // position 4 stores 5.
      SendMessage(header, CB_SETCURSEL, 2, 0);                    // chapter (3)
      SendDlgItemMessage(d, kIdcBookFooter, CB_SETCURSEL, 4, 0);  // page number (5)
      DialogScript::PressOk();
    }});
    Press(kCmdBooksHeaderFooter);
    Pump();
  }
  // Has to stop the test on failure, because the next line reads kinds[5].
  ASSERT_EQ(kinds.size(), 6u);
  EXPECT_EQ(kinds[5], String_Load(4789));
  // rfind with position 0 tests for a prefix: the label begins with the resource text, and the
  // font's description may follow it.
  EXPECT_EQ(header_font.rfind(String_Load(kStrBookHeaderFont), 0), 0u) << header_font;
  const StyleSet own = Book_GetSettings(file_, book_);
  EXPECT_EQ(Style_GetValue(file_, own, 0, 0, kStyleKeyHeaderKind), 3u);
  EXPECT_EQ(Style_GetValue(file_, own, 0, 0, kStyleKeyFooterKind), 5u);
}

// Both tries keep From at 2. To 99 lies past the last page, and To "ii" pairs an arabic start with
// a roman end, which BookPrint_RangeValid refuses for any book. The third step cancels, so nothing
// is printed.
TEST_F(BookDialogsTest, PrintBookRefusesARangeOutsideTheBookAndKeepsTheDialog) {
  // These start as the opposite of what is expected, so a script that never ran can't pass.
  bool selected_enabled = true;
  bool from_enabled_at_opening = true;
  bool copies_enabled_with_file = true;
  boxes_.clear();
  {
    DialogScript user({[&] {
                         HWND d = GetActiveWindow();
                         selected_enabled = IsWindowEnabled(GetDlgItem(d, kIdcBookPrintSelected));
                         from_enabled_at_opening =
                             IsWindowEnabled(GetDlgItem(d, kIdcBookPrintFrom));
                         // The mark comes first: print_proc reads it when the click arrives, to
                         // decide whether Copies is enabled.
                         CheckDlgButton(d, kIdcBookPrintToFile, 1);
                         Click(kIdcBookPrintToFile);
                         copies_enabled_with_file =
                             IsWindowEnabled(GetDlgItem(d, kIdcBookPrintCopies));
                         // Here the click is enough, since print_proc sets the radio button itself
                         // and enables the two page fields.
                         Click(kIdcBookPrintRangePages);
                         SetDlgItemText(d, kIdcBookPrintFrom, "2");
                         SetDlgItemText(d, kIdcBookPrintTo, "99");
                         DialogScript::PressOk();
                       },
                       [] {
                         HWND d = GetActiveWindow();
                         SetDlgItemText(d, kIdcBookPrintTo, "ii");
                         DialogScript::PressOk();
                       },
                       DialogScript::PressCancel});
    Press(kCmdBooksPrint);
    Pump();
  }
  EXPECT_FALSE(selected_enabled) << "no outline row is selected";
  EXPECT_FALSE(from_enabled_at_opening);
  EXPECT_FALSE(copies_enabled_with_file);
  // Counted rather than looked up with Said, because one refusal would satisfy Said although two
  // are required.
  int refusals = 0;
  for (const std::string& box : boxes_) refusals += Says(box, kMsgBookBadPageRange) ? 1 : 0;
  EXPECT_EQ(refusals, 2);
}

// Three calls meet two script steps. The first OK leaves the box unchecked, so the warning
// returns; the second checks it, and the third call has to come back without a dialog.
TEST_F(BookDialogsTest, TheWarningShowsUntilTheUserSaysNeverAgain) {
  int shown = 0;
  {
    DialogScript user({[&] {
                         ++shown;
                         DialogScript::PressOk();
                       },
                       [&] {
                         ++shown;
                         CheckDlgButton(GetActiveWindow(), kIdcBookWarnNever, 1);
                         DialogScript::PressOk();
                       }});
    BookDlg_Warning(frame_, 2, 4779, -1);
    BookDlg_Warning(frame_, 2, 4779, -1);
    BookDlg_Warning(frame_, 2, 4779, -1);  // not shown again
  }
  EXPECT_EQ(shown, 2);
  EXPECT_NE(Ini_GetBool("BOOKS", "SuppressBookWarning2", 0), 0);
}

// Calls the options dialog directly with the book's own style set. The columns and letters are
// changed and must be stored; the grouping is left alone and must be stored as it was shown.
TEST_F(BookDialogsTest, TheIndexOptionsOpenForTheIndexSettingsAndStoreThem) {
  const StyleSet own = Book_GetSettings(file_, book_);
  // Stays -1 when no column button is checked, which keeps that case apart from the real control
  // numbers.
  int opened_on = -1;
  bool grouped = false;
  {
    DialogScript user({[&] {
      HWND d = GetActiveWindow();
      for (int id : {kIdcBookIndexOne, kIdcBookIndexTwo, kIdcBookIndexThree})
        if (IsDlgButtonChecked(d, id)) opened_on = id;
      grouped = IsDlgButtonChecked(d, kIdcBookIndexGroup) != 0;
      // The click tells the dialog, and CheckRadioButton then moves the mark, which the message
      // alone is not sure to do.
      Click(kIdcBookIndexThree);
      CheckRadioButton(d, kIdcBookIndexOne, kIdcBookIndexThree, kIdcBookIndexThree);
      CheckDlgButton(d, kIdcBookIndexLetters, 1);
      DialogScript::PressOk();
    }});
    EXPECT_EQ(ViewOptions_Dialog(frame_, own, kSetBookIndex, &State().current), 1);
  }
  EXPECT_EQ(opened_on, kIdcBookIndexTwo) << "an unset count reads as two columns";
  EXPECT_EQ(Style_GetValue(file_, own, 0, 0, kStyleKeyIndexColumns), 3u);
  EXPECT_EQ(Style_GetValue(file_, own, 0, 0, kStyleKeyIndexLetters), 1u);
  EXPECT_EQ(Style_GetValue(file_, own, 0, 0, kStyleKeyIndexGroup), grouped ? 1u : 0u);
}

// The page labels of every page (the label ranges qpdf reads, spelt out page by page) or the
// bookmarks of a PDF, one a line.
std::string QpdfJson(const std::string& pdf, const char* what, const std::string& program) {
  // For each page the last range starting at or before it applies, and the number is /St (1 when
  // absent) plus the distance from that range's start. With ranges at 0, 1 and 2, the page at
  // index 3 belongs to the last one and gets 1 + 3 - 2 = 2. A range without a style prints its
  // prefix alone.
  const std::string labels =
      "def text(v):\n"
      "  return v[2:] if isinstance(v, str) and v.startswith('u:') else v\n"
      "def roman(n):\n"
      "  out=''\n"
      "  for v,r in ((1000,'m'),(900,'cm'),(500,'d'),(400,'cd'),(100,'c'),(90,'xc'),(50,'l'),"
      "(40,'xl'),(10,'x'),(9,'ix'),(5,'v'),(4,'iv'),(1,'i')):\n"
      "    while n>=v: out+=r; n-=v\n"
      "  return out\n"
      "ranges=d.get('pagelabels',[])\n"
      "for i in range(len(d['pages'])):\n"
      "  r=[x for x in ranges if x['index']<=i][-1]['label']\n"
      "  n=r.get('/St',1)+i-[x for x in ranges if x['index']<=i][-1]['index']\n"
      "  s=r.get('/S','')\n"
      "  print(text(r.get('/P',''))+(str(n) if s=='/D' else roman(n) if s=='/r' else ''))\n";
  // Prints the top level alone; nested bookmarks would not show up. The "u:" is qpdf's mark for a
  // text string in its JSON.
  const std::string outlines =
      "for o in d.get('outlines',[]):\n"
      "  t=o['title']\n"
      "  print(t[2:] if t.startswith('u:') else t)\n";
  const std::string script = std::string("import json,sys\nd=json.load(sys.stdin)\n") +
                             (std::string(what) == "labels" ? labels : outlines);
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(program) << script;
  // The paths stand in single quotes, so they must not contain one. Errors of qpdf are dropped and
  // show up as missing lines in the comparison.
  return CommandOutput("qpdf --json '" + pdf + "' 2>/dev/null | /usr/bin/python3 '" + program +
                       "'");
}

// Writes the book through the window's export message and checks it three ways: page count,
// bookmarks and labels against the book's own data, and the text against famtool's output for the
// same file.
TEST_F(BookDialogsTest, TheBookPdfHasEveryPageItsLabelsAndABookmarkPerItem) {
  // Roman front matter: a contents item after the title page numbers it in roman numerals.
  const std::uint16_t contents =
      Book_AddItemOfKind(file_, book_, kBookItemContents, "Contents", 1, 0);
  // Rebuilds the window's outline model, which does not yet hold the item just added; the move
  // below works on that model.
  Books_Refresh(R(), false);
  ItemList_Move(file_, R()->outline_model, contents, 1);
  // Adds the roman bit and keeps the other flags of the book.
  Book_SetFlags(file_, book_, Book_GetFlags(file_, book_, nullptr) | 4u, 0);
  DB_Commit(file_);
  Books_Refresh(R(), false);
  const std::string pdf = Path("book.pdf");
  // The message answers 1 when the file was written. On failure the last message box, if there was
  // one, tells why.
  ASSERT_EQ(SendMessage(Window(), kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 1)
      << (boxes_.empty() ? "" : boxes_.back());
  const int pages = PdfPageCount(pdf);
  // Book_CountPages leaves the title page out: the five labels expected below stand for four
  // counted pages and the title.
  EXPECT_EQ(pages, static_cast<int>(Book_CountPages(file_, book_) + 1)) << "and the title page";

  std::vector<std::string> names;
  // Goes by outline row and translates each to an item position, so the names come in the order
  // shown in the window, with Contents second.
  for (std::uint32_t k = 0; k < Book_GetOutlineCount(file_, book_); ++k) {
    char name[kBookTextSize] = {};
    names.push_back(
        Book_GetItemName(file_, book_, Book_GetItemPos(file_, book_, k), name, sizeof name));
  }
  EXPECT_EQ(Lines(QpdfJson(pdf, "bookmarks", Path("qpdf.py"))), names);
  const std::vector<std::string> labels = Lines(QpdfJson(pdf, "labels", Path("qpdf.py")));
  // The title page by its name, the contents in roman numerals, then the body from page 1 with
  // the blank page 2 before the right-hand start.
  EXPECT_EQ(labels, (std::vector<std::string>{"Title Page", "i", "1", "2", "3"}));

  // famtool writes the same book from the file, which the frame lets go of first.
  DB_Commit(file_);
  // The frame moves on to another file here, so file_ must not be used in the rest of this test.
  MakeFile(Path("other.gvx"), 1);
  OpenFile(Path("other.gvx"));
  const std::string rendered = Path("rendered.pdf");
  const FamtoolOutcome run = RunFamtool({"render", Path("family.gvx"), rendered, "--book", kTitle},
                                        Path("render.out"), Path("render.err"));
  ASSERT_EQ(run.status, 0) << run.err;
  // Compares the words of the two texts, so differences in spacing or in the PDF's inner structure
  // don't count.
  EXPECT_EQ(WordsOf(PdfText(pdf)), WordsOf(PdfText(rendered)))
      << PdfPageCount(pdf) << " " << PdfPageCount(rendered) << "\n"
      << run.out;
}

// The target's folder doesn't exist, so the file can't be created. The message must answer 0, and
// the outline must keep its number of items.
TEST_F(BookDialogsTest, APdfTargetThatCannotBeWrittenLeavesNothingAndTheBookAsItWas) {
  const std::uint32_t items = Book_GetOutlineCount(file_, book_);
  const std::string target = Path("no such folder/book.pdf");
  EXPECT_EQ(SendMessage(Window(), kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(target.c_str())),
            0);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(Book_GetOutlineCount(file_, book_), items);
}

// A stand-in program that appends its arguments, one a line, to a log.
void StandIn(const std::string& path, const std::string& body) {
  std::ofstream out(path);
  out << "#!/bin/sh\n" << body << "\n";
  // Closed before anything runs it: Linux refuses to execute a file that is still open for
  // writing.
  out.close();
  ::chmod(path.c_str(), 0755);
}

TEST_F(BookDialogsTest, ThePreviewGoesToTheOpenerAsItsOneArgumentAndOnlyOneAtATime) {
  const std::string bin = Path("bin");
  fs::create_directories(bin);
  const std::string log = Path("opener.log");
  // With "$@" in quotes an argument keeps its spaces, so one log line is exactly one argument.
  StandIn(bin + "/xdg-open", "for a in \"$@\"; do echo \"$a\" >> '" + log + "'; done");
  const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
  Press(kBooksPdfPreview);
  Pump();
  const bool opened = HoldsALineSoon(log);
  // Time for a second opener, which would add its own line.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::vector<std::string> args = Lines(ReadAll(log));
  const std::string preview = Books_PreviewPath();
  EXPECT_TRUE(opened);
  // One line equal to the preview's path covers both claims: a second argument or a second opener
  // would have added another.
  EXPECT_EQ(args, std::vector<std::string>{preview});
  EXPECT_GT(PdfPageCount(preview), 1);
  struct stat info {};
  ASSERT_EQ(::stat(fs::path(preview).parent_path().c_str(), &info), 0);
  // The mask removes the file type bits; 0700 leaves access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "the preview is in the user's private folder";
  EXPECT_FALSE(fs::exists(Books_PreviewLockPath()));

  // While another copy holds the lock, no preview is made.
  fs::remove(log);
  // Creating the lock file is how a copy takes the lock, so the test plays the other copy.
  ASSERT_TRUE(Books_CreateNewFile(Books_PreviewLockPath()));
  boxes_.clear();
  Press(kBooksPdfPreview);
  Pump();
  // The opener runs in the background, so a wrongly started one gets time to write before its log
  // is found absent.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(Said(kMsgPreviewBusy));
  EXPECT_FALSE(fs::exists(log));
  // The window didn't take this lock, so the test has to remove it, or later previews would be
  // refused.
  fs::remove(Books_PreviewLockPath());
  ::setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(BookDialogsTest, PublishingAddsTheIndexAndHandsThePdfAndNamesToTheUploader) {
  const std::string folder = Path("programs");
  fs::create_directories(folder);
  const std::string log = Path("uploader.log");
  // The uploader keeps a copy of each request it is given: its fourth argument, by its kind. The
  // copy is renamed into place whole, so that the test never reads half of it.
  StandIn(folder + "/zklsub", "echo \"$@\" >> '" + log + "'; cp \"$4\" '" + Path("") +
                                  "part-'\"$3\" && mv '" + Path("") + "part-'\"$3\" '" + Path("") +
                                  "request-'\"$3\"");
  upload_use_program_folder(folder);
  // This setting doesn't cover the contribution terms: the HTML test below stores it too and still
  // has them shown.
  Ini_PutString("Online", "TermsOfService", "TRUE");
  // OK to publish, Yes to the index, Yes to the contents, No to contributing the tree.
  answers_ = {IDOK, IDYES, IDYES, IDNO};
  boxes_.clear();
  {
    // The first step accepts the format as the dialog opens, and request 40 below shows that this
    // includes the PDF. The remaining steps leave later windows alone.
    DialogScript user({DialogScript::PressOk, DialogScript::Nothing, DialogScript::Nothing,
                       DialogScript::Nothing, DialogScript::Nothing, DialogScript::Nothing});
    Press(kCmdBooksPublish);
    Pump();
  }
  EXPECT_TRUE(Said(kMsgPublishAddIndex));
  EXPECT_TRUE(Said(kMsgPublishAddContents));
  EXPECT_NE(Book_FindItemOfType(file_, book_, kBookItemIndex), kNoSlot);
  // Contents must land at position 1, right after the title page, while the index may be anywhere.
  EXPECT_EQ(Book_FindItemOfType(file_, book_, kBookItemContents), 1u);
  ASSERT_TRUE(AppearsSoon(Path("request-39"))) << ReadAll(log) << ::testing::PrintToString(boxes_);
  ASSERT_TRUE(AppearsSoon(Path("request-40")));
  // Gives an unwanted third request time to arrive, and the two temporary files time to be
  // removed, before both are checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string pdf_request = ReadAll(Path("request-40"));
  EXPECT_NE(pdf_request.find("filename=\"BKUP.PDF\""), std::string::npos);
  EXPECT_NE(pdf_request.find("%PDF-"), std::string::npos);
  const std::string names_request = ReadAll(Path("request-39"));
  EXPECT_NE(names_request.find("filename=\"BKUP.PDF.NAME\""), std::string::npos);
  // Tabs separate the fields, two of them empty here. The last is the key, made of the book's
  // title, a colon and the name, and the line ends with CR LF.
  EXPECT_NE(names_request.find("Ann\t\t/Low/\t\tLow Family: Ann /Low/\r\n"), std::string::npos)
      << names_request;
  // No tree was contributed, and the two files are gone from the private folder.
  EXPECT_FALSE(fs::exists(Path("request-41")));
  char path[kMaxPath] = {};
  // Each call fills the same buffer again, so its result has to be used before the next call.
  EXPECT_FALSE(fs::exists(File_TempFile(path, kBookPublishPdf)));
  EXPECT_FALSE(fs::exists(File_TempFile(path, kBookPublishNames)));
}

TEST_F(BookDialogsTest, DecliningTheIndexStopsPublishingBeforeAnythingIsWritten) {
  const std::string folder = Path("programs");
  fs::create_directories(folder);
  const std::string log = Path("uploader.log");
  StandIn(folder + "/zklsub", "echo \"$@\" >> '" + log + "'");
  upload_use_program_folder(folder);
  answers_ = {IDOK, IDNO};
  {
    DialogScript user({DialogScript::PressOk, DialogScript::Nothing});
    Press(kCmdBooksPublish);
    Pump();
  }
  EXPECT_EQ(Book_FindItemOfType(file_, book_, kBookItemIndex), kNoSlot);
  // The uploader would start in the background; checking at once could miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(log));
}

// Contents and index are added beforehand, so publishing has no reason to ask about them and two
// answers are enough: OK to publish and Yes to contributing.
TEST_F(BookDialogsTest, HtmlPublishingWithTheTermsDeclinedSendsTheTreeAloneAsABook) {
  Book_AddItemOfKind(file_, book_, kBookItemContents, "Contents", 0, 0);
  Book_AddItemOfKind(file_, book_, kBookItemIndex, "Index", 0, 0);
  DB_Commit(file_);
  Books_Refresh(R(), false);
  const std::string folder = Path("programs");
  fs::create_directories(folder);
  // Copies straight to the final name, without the rename used above, because this test looks at
  // whether the requests exist and never reads them.
  StandIn(folder + "/zklsub", "cp \"$4\" '" + Path("") + "request-'\"$3\"");
  upload_use_program_folder(folder);
  Ini_PutString("Online", "TermsOfService", "TRUE");
  // OK to publish; Yes to contributing, then the terms are shown and the user cancels them.
  answers_ = {IDOK, IDYES};
  std::string terms_caption;
  bool agree_asked = false;
  {
    DialogScript user({[] {
                         Click(kIdcBookFormatHtml);
                         DialogScript::PressOk();
                       },
                       [&] {
                         HWND viewer = GetActiveWindow();
                         terms_caption = Caption(viewer);
                         // Reads the control's own style bit; IsWindowVisible would also depend on
                         // the windows around it.
                         agree_asked =
                             (GetWindowLongPtr(GetDlgItem(viewer, 6), GWL_STYLE) & WS_VISIBLE) != 0;
                         // Posted and not sent, so this step returns before the viewer acts on its
                         // Cancel command.
                         PostMessage(viewer, WM_COMMAND, 7, 0);
                       },
                       DialogScript::Nothing, DialogScript::Nothing, DialogScript::Nothing});
    Press(kCmdBooksPublish);
    Pump();
  }
  EXPECT_EQ(terms_caption, String_Load(kStrContributionTerms));
  EXPECT_TRUE(agree_asked);
  // Waiting for request 8 first gives the absence checks below their meaning: the uploader has run
  // by then.
  ASSERT_TRUE(AppearsSoon(Path("request-8"))) << ::testing::PrintToString(boxes_);
  EXPECT_FALSE(fs::exists(Path("request-40"))) << "HTML writes no PDF";
  EXPECT_FALSE(fs::exists(Path("request-39")));
  EXPECT_FALSE(fs::exists(Frame_SubmissionPath(frame_))) << "the submission is deleted";
}

// The given name and the title are far longer than their limits, while "M" and "Low" are short and
// must come through whole.
TEST_F(BookDialogsTest, ANameContextLineCutsItsPartsAndItsKeyAtTheirLimits) {
  const std::string long_part(200, 'g');
  const std::string long_title(3000, 't');
  const std::string line =
      Books_NameContextLine(long_title.c_str(), long_part.c_str(), "M", "Low", nullptr);
  ASSERT_GE(line.size(), 2u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  std::vector<std::string> fields;
  // The line end is cut off before splitting, or it would become part of the last field. getline
  // gives no field for an empty end, so a count of five also shows that the key isn't empty.
  std::istringstream in(line.substr(0, line.size() - 2));
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  ASSERT_EQ(fields.size(), 5u) << line;
  // The limit counts the closing zero, so kNameContextPart - 1 characters remain; the key below
  // follows the same rule.
  EXPECT_EQ(fields[0], std::string(kNameContextPart - 1, 'g'));
  EXPECT_EQ(fields[1], "M");
  EXPECT_EQ(fields[2], "Low");
  EXPECT_EQ(fields[4].size(), kNameContextKey - 1);
  // The key keeps its beginning, which is the title, and loses its end.
  EXPECT_EQ(fields[4].rfind(std::string(100, 't'), 0), 0u);
  // Strictly less, which leaves room for the closing zero in a buffer of kNameContextLine
  // characters even with the cut parts at full length.
  EXPECT_LT(line.size(), kNameContextLine);
}

}  // namespace
