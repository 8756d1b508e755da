// The Kithseek report and research journal views in the real main frame, on a family file of
// seven individuals whose report is written through the report stream as a search writes it:
// the rows by line kind (texts and pixel probes of stars and check boxes), keys and clicks
// against the model, the Format commands' dialogs, the new to-do of Edit > Create New To Do
// Item, the saved lines of a switch and a damaged state, and the table's PDF and delimited
// exports read back with poppler and python3's csv module.
#include "app/kithseek/view/ks_report_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/familypage/fpage.h"
#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_stars.h"
#include "app/kithseek/tests/support/report_stream.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/names/style_access.h"
#include "app/reports/table/table_output.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/stg_ref.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/print/pdf_export.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdKithseekReport = 238;
constexpr int kCmdResearchJournal = 422;
constexpr int kCmdNewTodo = 138;
constexpr COLORREF kStar = RGB(255, 200, 0);

const char* const kNames[7] = {"Carl Berg", "Hans Berg", "Anna Lind", "Otto Berg",
                               "Rosa Kern", "Emil Lind", "Ida Holm"};

class KsReportViewTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    Open("ks.gvx", 0, 0);
    ASSERT_NE(file_, nullptr);
    Undo_Begin(file_, 0);
    AddThreeGenerations(kNames);
    DB_Commit(file_);
  }
  // The frame started, the message boxes answered and their texts kept, and a new family file
  // of `people` individuals and `couples` marriages opened as the program opens it.
  void Open(const char* name, int people, int couples) {
    ViewFrameFixture::SetUp();
    Ini_PutString("Options", "Warnings", "False");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
    MakeFile(Path(name), people, couples);
    OpenFile(Path(name));
    file_ = State().current.file;
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    Draw_Term();
    ErrorClear();
  }

  // A report as a search leaves it: every individual's hits in three data collections, all of
  // score 1 (five stars), the search recorded. The collections' numbers are not their places in
  // the volume table, as the numbers of a CD's or the server's volumes never are.
  void WriteReport() {
    TestTable volumes;
    std::vector<TestVolume> v = TestVolumes(3, 101);
    v[0].titles = "Kent Parish Registers|<1>|<2>";
    v[1].titles = "Census of Ohio|<1>|<2>";
    v[1].flags = "32";  // record ids
    v[2].titles = "Land Grants of Maine|<1>|<2>";
    TestVolumeTable(&volumes.t, v);
    KsFile ks;
    KsFile_Construct(&ks);
    ASSERT_EQ(KsFile_Open(&ks, file_, &volumes.t, 1, kKsOpenAll), 0);
    KsFile_AddMatch(&ks, 1, 1, 0, 0, 0, "Carl", "Berg");
    KsFile_AddMatch(&ks, 2, 2, 0, 0, 300, "Hans", "Berg");
    KsFile_AddMatch(&ks, 3, 3, 0, 0, 0, "Anna", "Lind");
    for (std::uint32_t n = KsFile_NextMatch(&ks, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&ks, n)) {
      *KsFile_MatchWord(&ks, n) |= 14u << kKsWordScoreShift;
    }
    KsFile_SetHeader32(&ks, kKsHdrMethodSearchSize, 7);
    Undo_Begin(file_, 0);
    KsFile_Rewrite(&ks);
    KsFile_Close(&ks);
    DB_Commit(file_);
  }

  std::vector<std::uint8_t> StreamBytes() { return KsTest_StreamBytes(file_); }

  HWND View() { return State().view_window; }
  KsReportViewState* Record() { return KsReportView_Record(View()); }
  KsViewSession* Session() { return Record() != nullptr ? Record()->session : nullptr; }
  ReportTable* Table() { return Session() != nullptr ? Session()->table : nullptr; }

  // The texts of every row in display order, the columns joined with "|".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    ReportTable* t = Table();
    if (t == nullptr) return rows;
    ReportRow row{};
    t->cb.ResetRow(t, &row);
    for (t->cb.NextRow(t, &row); t->cb.IsRow(t, &row); t->cb.NextRow(t, &row)) {
      std::string a, b, c;
      KsReportView_RowTexts(Session(), KsReportView_CursorOf(row), &a, &b, &c);
      rows.push_back(a + "|" + b + "|" + c);
    }
    return rows;
  }
  std::string CursorText() {
    std::string a, b, c;
    KsReportView_RowTexts(Session(), Session()->cursor, &a, &b, &c);
    return a + "|" + b + "|" + c;
  }
  static bool Has(const std::vector<std::string>& rows, const std::string& text) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& r) { return r.find(text) != std::string::npos; });
  }
  void Key(UINT key) {
    SendMessage(View(), WM_KEYDOWN, key, 0);
    Pump();
  }
  // Moves the cursor down to the first row whose text holds `text`.
  bool MoveTo(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (CursorText().find(text) != std::string::npos) return true;
      const KsCursor before = Session()->cursor;
      Key(VK_DOWN);
      if (Session()->cursor.line == before.line && Session()->cursor.detail == before.detail) {
        break;
      }
    }
    return false;
  }

  // Where a row lies on page 1 (page coordinates), walked as the table draws it.
  bool RowBox(const std::string& text, RECT* box) {
    ReportTable* t = Table();
    ReportRow row = t->pages[1].firstRow, previous{};
    ReportPos position{0, t->pages[1].top, 0};
    for (bool first = true; t->cb.IsRow(t, &row); first = false) {
      ReportPos next{};
      if (t->cb.PlaceRow(t, 1, &previous, &row, &position, &next) == kReportPageFull && !first) {
        break;
      }
      std::string a, b, c;
      KsReportView_RowTexts(Session(), KsReportView_CursorOf(row), &a, &b, &c);
      if ((a + "|" + b + "|" + c).find(text) != std::string::npos) {
        *box = RECT{next.x, next.y, t->pageWidth, next.y + t->cb.RowHeight(t, &row)};
        return true;
      }
      previous = row;
      position = next;
      t->cb.NextRow(t, &row);
    }
    return false;
  }
  // Pixels of a colour (or, for 0, dark pixels) in the gutter of a row's box on the screen.
  int Count(const RECT& box, COLORREF colour, std::int32_t right) {
    HWND view = View();
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    POINT a{}, b{};
    View_LPtoDP(view, ViewPoint{box.left, box.top, 0, 1}, &a);
    View_LPtoDP(view, ViewPoint{right, box.bottom, 0, 1}, &b);
    HDC dc = GetDC(view);
    int n = 0;
    for (int y = a.y; y < b.y; ++y) {
      for (int x = a.x; x < b.x; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (colour != 0 ? c == colour : GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) {
          ++n;
        }
      }
    }
    ReleaseDC(view, dc);
    return n;
  }

  FamilyFile* file_ = nullptr;
  std::vector<std::string> boxes_;
};

TEST_F(KsReportViewTest, TheReportShowsItsMatchesByKindWithStarsAndTheStateInTheStatusBar) {
  WriteReport();
  Command(kCmdKithseekReport);
  Pump();
  ASSERT_EQ(State().view, kViewKindKithseekReport) << (boxes_.empty() ? "" : boxes_.back());
  ASSERT_NE(Table(), nullptr);
  ASSERT_EQ(Table()->pagesBuilt, 1u);
  const std::vector<std::string> rows = Rows();
  std::string all;
  for (const std::string& r : rows) all += r + "\n";
  EXPECT_TRUE(Has(rows, "Carl Berg|Kent Parish Registers")) << all;
  EXPECT_TRUE(Has(rows, "Hans Berg|Census of Ohio|Record 300")) << all;
  EXPECT_TRUE(Has(rows, "Anna Lind|Land Grants of Maine")) << all;
  // The category's title row names it; its legend says what it holds, once.
  EXPECT_TRUE(Has(rows, String_Load(kStrKsCategoryTitles + 2))) << all;
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const std::string& r) {
                            return r.find(String_Load(5420)) != std::string::npos;
                          }),
            1)
      << all;
  EXPECT_TRUE(Has(rows, String_Load(kStrKsCategoryTitles + 6))) << all;
  EXPECT_FALSE(Has(rows, "1 more results")) << all;
  // The summary counts the three matches, not itself.
  EXPECT_TRUE(Has(rows, "3 matches shown, 3 of them new")) << all;
  EXPECT_EQ(KsReportView_State(View()), kStrKsStateShown);
  // The cursor stands on a result, never on a task of the journal.
  EXPECT_TRUE(KsReportView_Selectable(Session(), Session()->cursor));

  // Five stars on a match's row; none on the header row.
  RECT match{}, header{};
  ASSERT_TRUE(RowBox("Carl Berg", &match));
  ASSERT_TRUE(RowBox(String_Load(kStrKsHeaderName), &header));
  EXPECT_GT(Count(match, kStar, 2400), 20);
  EXPECT_EQ(Count(header, kStar, 2400), 0);

  // The keys reach the matches: M marks one, Enter opens it into its entries.
  ASSERT_TRUE(MoveTo("Hans Berg"));
  Key('M');
  EXPECT_TRUE(KsModel_IsMarked(&Session()->model, &Session()->cursor));
  const std::size_t before = Rows().size();
  Key(VK_RETURN);
  EXPECT_GT(Rows().size(), before) << "the match opened";
  Key(VK_RETURN);
  EXPECT_EQ(Rows().size(), before) << "and closed again";

  // Space checks it; the mark and the check are in the stored report once the view has gone.
  Key(VK_SPACE);
  EXPECT_TRUE(KsModel_IsChecked(&Session()->model, &Session()->cursor));
  Command(kCmdResearchJournal);
  Pump();
  DB_Commit(file_);
  TestTable volumes;
  KsFile ks;
  KsFile_Construct(&ks);
  KsFile_Open(&ks, file_, &volumes.t, 0, kKsOpenAll);
  const std::uint32_t hans = KsFile_FindMatch(&ks, 2, 2, 300);
  ASSERT_NE(hans, kKsNoMatch);
  EXPECT_TRUE(KsFile_MatchMarked(&ks, hans));
  EXPECT_TRUE(KsFile_MatchChecked(&ks, hans));
  const std::uint32_t carl = KsFile_FindMatch(&ks, 1, 1, 0);
  ASSERT_NE(carl, kKsNoMatch);
  EXPECT_FALSE(KsFile_MatchMarked(&ks, carl));
  KsFile_Close(&ks);
}

TEST_F(KsReportViewTest, ARefusedReportShowsItsStateAndNoRowsAndIsNeverWritten) {
  WriteReport();
  // The report cut short: its sections run past the end of the stream, so the open refuses it.
  std::vector<std::uint8_t> bytes = StreamBytes();
  ASSERT_GT(bytes.size(), 160u);
  bytes.resize(140);
  KsTest_ReplaceStream(file_, bytes);

  Command(kCmdKithseekReport);
  Pump();
  ASSERT_EQ(State().view, kViewKindKithseekReport);
  ASSERT_NE(Session(), nullptr);
  EXPECT_EQ(KsReportView_State(View()), kStrKsStateRenew);
  EXPECT_TRUE(Rows().empty());
  InvalidateRect(View(), nullptr, TRUE);
  UpdateWindow(View());
  Key(VK_DOWN);
  Key(VK_RETURN);
  Key(VK_SPACE);
  // Leaving the view writes nothing back.
  Command(kCmdResearchJournal);
  Pump();
  DB_Commit(file_);
  EXPECT_EQ(StreamBytes(), bytes);
}

// The text of a command anywhere in a menu and its submenus, empty when it has none.
std::string TextOfCommand(HMENU menu, int id) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i); sub != nullptr) {
      const std::string text = TextOfCommand(sub, id);
      if (!text.empty()) return text;
    } else if (static_cast<int>(GetMenuItemID(menu, i)) == id) {
      char text[256] = {};
      GetMenuString(menu, static_cast<UINT>(id), text, sizeof text, MF_BYCOMMAND);
      return text;
    }
  }
  return {};
}

// The menus that name the view shown name the journal as the journal: Print, Batch Print, Save
// as Book Item, Save as Saved View and the Copy submenu's Copy All.
TEST_F(KsReportViewTest, TheMenusNameTheJournalWhenItIsShown) {
  Command(kCmdResearchJournal);
  Pump();
  ASSERT_EQ(State().view, kViewKindResearchJournal);
  HMENU bar = GetMenu(frame_);
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> texts;
  for (int id : {106, 107, 233, 425}) texts.push_back(TextOfCommand(bar, id));
  texts.push_back(ItemText(OpenPopup(kPopupCopy), 672));
  for (const std::string& text : texts) {
    EXPECT_NE(text.find("Research Journal"), std::string::npos) << text;
  }
}

TEST_F(KsReportViewTest, KeysOpenCheckAndMarkTheJournalsTasks) {
  Command(kCmdResearchJournal);
  Pump();
  ASSERT_EQ(State().view, kViewKindResearchJournal);
  ASSERT_NE(Session(), nullptr);
  EXPECT_EQ(KsReportView_State(View()), kStrKsStateJournal);
  const std::vector<std::string> rows = Rows();
  ASSERT_FALSE(rows.empty());
  // The cursor stands on a task the journal selects, and the keys step over such rows only.
  ASSERT_TRUE(Session()->cursor.valid);
  const KsCursor first = Session()->cursor;
  Key(VK_DOWN);
  EXPECT_TRUE(KsReportView_Selectable(Session(), Session()->cursor));
  Key(VK_UP);
  EXPECT_EQ(Session()->cursor.line, first.line);

  // Space checks the task (its box shows the mark), Space again clears it.
  RECT box{};
  const std::string text = CursorText().substr(0, CursorText().find('|'));
  ASSERT_TRUE(RowBox(text, &box)) << text;
  const int before = Count(box, 0, 700);
  Key(VK_SPACE);
  EXPECT_TRUE(KsModel_IsChecked(&Session()->model, &Session()->cursor));
  const int after = Count(box, 0, 700);
  EXPECT_GT(after, before + 5) << "the check mark is drawn";
  Key(VK_SPACE);
  EXPECT_FALSE(KsModel_IsChecked(&Session()->model, &Session()->cursor));
}

TEST_F(KsReportViewTest, ATaskTooLongForItsColumnWrapsAtItsBlanksOnRowsOfTheirOwn) {
  Command(kCmdResearchJournal);
  Pump();
  ASSERT_NE(Table(), nullptr);
  // A task of the user's, far wider than its column, and a default task that is wider too.
  const std::string added =
      "Look for the will of Otto Berg among the probate records of every county he lived in, "
      "and in the church books of the parishes around them";
  const std::string fixed =
      "Enter yourself, your parents and your grandparents, with the dates and places you know";
  DialogScript user({[&] {
    HWND d = GetActiveWindow();
    SetDlgItemText(d, kKsTodoText, added.c_str());
    PostMessage(d, WM_COMMAND, IDOK, 0);
  }});
  Command(kCmdNewTodo);
  Pump();
  for (const std::string& title : {added, fixed}) {
    RECT box{};
    ASSERT_TRUE(RowBox(title, &box)) << title;
    EXPECT_GE(box.bottom - box.top, 2 * Table()->rowHeight) << "the row takes every line";
  }
  // A click on the added task's last line selects it.
  for (UINT key : {VK_DOWN, VK_UP}) {
    if (CursorText().find(added) != std::string::npos) Key(key);
  }
  ASSERT_EQ(CursorText().find(added), std::string::npos);
  RECT box{};
  ASSERT_TRUE(RowBox(added, &box));
  POINT at{};
  View_LPtoDP(View(), ViewPoint{box.left + 3000, box.bottom - Table()->rowHeight / 2, 0, 1}, &at);
  SendMessage(View(), WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
  SendMessage(View(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  Pump();
  EXPECT_EQ(CursorText().substr(0, CursorText().find('|')), added);
  // On paper every word stands whole, each task's lines one after the other: pdftotext's words
  // hold each text as it is.
  const std::string pdf = Path("journal.pdf");
  ASSERT_NE(Pdf_ExportFile(&Record()->head, pdf.c_str()), 0);
  const std::string text = WordsOf(PdfText(pdf));
  for (const std::string& title : {added, fixed}) {
    EXPECT_NE(text.find(title), std::string::npos) << title << "\n" << text;
  }
}

TEST_F(KsReportViewTest, NewToDoAddsATaskThroughTheDialogAndTheJournalShowsIt) {
  Command(kCmdResearchJournal);
  Pump();
  ASSERT_NE(Session(), nullptr);
  const std::size_t before = Rows().size();
  std::string caption;
  DialogScript user({[&] {
    HWND d = GetActiveWindow();
    char title[128] = {};
    GetWindowText(d, title, sizeof title);
    caption = title;
    SetDlgItemText(d, kKsTodoText, "Look for the will of Otto");
    SetDlgItemText(d, kKsTodoPriority, "3");
    SetDlgItemText(d, kKsTodoDate, "12 Mar 1850");
    PostMessage(d, WM_COMMAND, IDOK, 0);
  }});
  Command(kCmdNewTodo);
  Pump();
  EXPECT_EQ(caption, String_Load(kStrKsTodoAdd));
  const std::vector<std::string> rows = Rows();
  EXPECT_EQ(rows.size(), before + 1);
  EXPECT_TRUE(Has(rows, "Look for the will of Otto")) << "the new task is shown";
  EXPECT_NE(CursorText().find("Look for the will of Otto"), std::string::npos);
  // It is in the family file's journal, as another program reads it: famtool's dump of the
  // committed file (a copy, since the frame holds the file open) lists the task.
  DB_Commit(file_);
  const std::string copy = Path("journal_copy.gvx");
  std::filesystem::remove(copy);
  std::filesystem::copy_file(DB_GetPath(file_), copy);
  const std::string dumped = CommandOutput(std::string("ASAN_OPTIONS=detect_leaks=0 '") + FAMTOOL +
                                           "' dump '" + copy + "' --journal 2>&1");
  bool found = false;
  std::istringstream lines(dumped);
  for (std::string line; std::getline(lines, line);) {
    const std::string tail = "\tLook for the will of Otto";
    found = found || (line.rfind("TD\t", 0) == 0 && line.size() > tail.size() &&
                      line.compare(line.size() - tail.size(), tail.size(), tail) == 0);
  }
  EXPECT_TRUE(found) << dumped;

  // Enter on it edits it; an emptied text deletes it.
  DialogScript again({[&] {
    HWND d = GetActiveWindow();
    SetDlgItemText(d, kKsTodoText, "");
    PostMessage(d, WM_COMMAND, IDOK, 0);
  }});
  Key(VK_RETURN);
  EXPECT_FALSE(Has(Rows(), "Look for the will of Otto"));
}

TEST_F(KsReportViewTest, SortAndItemsToIncludeRunTheirDialogsAndKeepTheCursorsTask) {
  Command(kCmdResearchJournal);
  Pump();
  ASSERT_NE(Session(), nullptr);
  Key(VK_DOWN);
  const std::string task = CursorText();
  const StyleSet journal = Style_GetSet(file_, kKsSetJournal);
  // The Format command sent to the view as the frame passes it on, its dialog filled and OK'd.
  const auto run = [&](int command, const std::function<void(HWND)>& fill) {
    DialogScript user({[&] {
      HWND d = GetActiveWindow();
      fill(d);
      PostMessage(d, WM_COMMAND, IDOK, 0);
    }});
    SendMessage(View(), WM_COMMAND, static_cast<WPARAM>(command), 0);
    Pump();
  };
  // Sort: the journal's second key is fixed; choose another first key.
  run(313, [](HWND d) { SendDlgItemMessage(d, kKsSortJournalFirst, CB_SETCURSEL, 1, 0); });
  EXPECT_NE(Style_GetValue(file_, journal, 0, 0, kKsKeySortJournal), kKsSortDefaultJournal);
  EXPECT_EQ(CursorText(), task) << "the cursor stays on its task";

  // Items to Include: done tasks only hides every task not done.
  run(290, [](HWND d) { SendDlgItemMessage(d, kKsShowDone, BM_CLICK, 0, 0); });
  EXPECT_EQ(Style_GetValue(file_, journal, 0, 0, kKsKeyShowNotDone), 0u);
  const std::string title = task.substr(0, task.find('|'));
  for (const std::string& r : Rows()) EXPECT_EQ(r.find(title), std::string::npos) << r;
}

TEST_F(KsReportViewTest, TheLinesComeBackAtTheNextSwitchAndDamagedOnesAreRebuilt) {
  WriteReport();
  Command(kCmdKithseekReport);
  Pump();
  ASSERT_NE(Session(), nullptr);
  // What the user left shows again after a switch.
  ASSERT_TRUE(MoveTo("Hans Berg"));
  Key(VK_RETURN);  // opened: the open line comes back too
  const std::vector<std::string> shown = Rows();
  Command(kCmdResearchJournal);
  Pump();
  std::vector<std::uint8_t>* saved =
      KsReportView_SavedLines(&State().current, kViewKindKithseekReport);
  ASSERT_NE(saved, nullptr);
  ASSERT_FALSE(saved->empty());
  Command(kCmdKithseekReport);
  Pump();
  ASSERT_NE(Session(), nullptr);
  EXPECT_TRUE(Session()->restored);
  EXPECT_EQ(Rows(), shown);

  // A damaged state is refused whole and the lines are made anew.
  Command(kCmdResearchJournal);
  Pump();
  saved = KsReportView_SavedLines(&State().current, kViewKindKithseekReport);
  ASSERT_NE(saved, nullptr);
  ASSERT_GT(saved->size(), 8u);
  for (std::size_t i = 4; i < saved->size(); i += 3) (*saved)[i] ^= 0x5A;
  Command(kCmdKithseekReport);
  Pump();
  ASSERT_NE(Session(), nullptr);
  EXPECT_FALSE(Session()->restored);
  EXPECT_TRUE(Has(Rows(), "Carl Berg"));
  EXPECT_TRUE(KsModel_CheckLines(&Session()->model));
}

// A file that has no report yet: the results task shows the summary of no matches (the summary
// line is not one of them), and the status bar says there is no report.
TEST_F(KsReportViewTest, AFileWithoutAReportShowsASummaryOfNoMatches) {
  Command(kCmdKithseekReport);
  Pump();
  ASSERT_EQ(State().view, kViewKindKithseekReport);
  ASSERT_NE(Table(), nullptr);
  const std::vector<std::string> rows = Rows();
  std::string all;
  for (const std::string& r : rows) all += r + "\n";
  EXPECT_TRUE(Has(rows, "0 matches shown, 0 of them new")) << all;
  EXPECT_FALSE(Has(rows, "1 matches shown")) << all;
  EXPECT_EQ(KsReportView_State(View()), kStrKsStateAbsent);
}

TEST_F(KsReportViewTest, TheReportPrintsToPdfAndExportsDelimitedRows) {
  WriteReport();
  Command(kCmdKithseekReport);
  Pump();
  ASSERT_NE(Table(), nullptr);
  ViewState* v = &Record()->head;
  const std::string pdf = Path("report.pdf");
  ASSERT_NE(Pdf_ExportFile(v, pdf.c_str()), 0) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(PdfPageCount(pdf), Table()->pageCount);
  const std::string text = PdfText(pdf);
  for (const char* expected : {"Carl Berg", "Hans Berg", "Anna Lind", "Kent Parish Registers",
                               "Census of Ohio", "Land Grants of Maine", "Record 300"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  const std::string csv = Path("report.csv");
  ASSERT_TRUE(ReportTable_ExportDelimited(Table(), csv.c_str(), false, 0, true));
  const std::string read = CommandOutput(
      "python3 -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='')): "
      "print('|'.join(c.strip() for c in r[1:4]))\" '" +
      csv + "'");
  EXPECT_NE(read.find("Hans Berg|Census of Ohio|Record 300"), std::string::npos) << read;

  // File > Export View as text (659) and as rich text (660), as the menu sends them.
  for (const auto& [command, name] : {std::pair{659, "report.txt"}, std::pair{660, "report.rtf"}}) {
    const std::string out = Path(name);
    {
      DialogScript user({[&] { DialogScript::EnterName(out); }, DialogScript::Nothing});
      Command(command);
      Pump();
    }
    std::ifstream in(out, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(written.find("Census of Ohio"), std::string::npos) << name << "\n" << written;
  }
}

TEST_F(KsReportViewTest, FamtoolRendersTheReportAndTheJournalToPdf) {
  WriteReport();
  // The journal's default tasks are written the first time the file is shown writable.
  Command(kCmdResearchJournal);
  Pump();
  DB_Commit(file_);
  const std::string copy = Path("copy.gvx");
  std::filesystem::copy_file(Path("ks.gvx"), copy);
  struct Case {
    const char* kind;
    std::vector<std::string> texts;
  } const cases[] = {
      {"52", {"Carl Berg", "Kent Parish Registers", "Census of Ohio", "Record 300"}},
      // The journal: its default tasks, the results task among them.
      {"58", {"Find a birth or christening record", "Run a Kithseek search"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string pdf = Path(std::string("render") + c.kind + ".pdf");
    const std::string said =
        CommandOutput(std::string("ASAN_OPTIONS=detect_leaks=0 '") + FAMTOOL + "' render '" + copy +
                      "' '" + pdf + "' --view " + c.kind + " 2>&1");
    ASSERT_NE(said.find("wrote"), std::string::npos) << said;
    const std::string text = PdfText(pdf);
    for (const std::string& expected : c.texts) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_GE(PdfPageCount(pdf), 1);
  }
}

TEST_F(KsReportViewTest, ClicksSelectAndOpenRowsAndTheContextMenuGoesToTheFamilyPage) {
  WriteReport();
  Command(kCmdKithseekReport);
  Pump();
  ASSERT_NE(Table(), nullptr);
  // A click on a match's row puts the cursor there; a click on a task of the journal does not
  // move it (the report selects its results only).
  const auto click = [&](const std::string& text, UINT message) {
    RECT box{};
    if (!RowBox(text, &box)) return false;
    POINT at{};
    View_LPtoDP(View(), ViewPoint{box.left + 3000, (box.top + box.bottom) / 2, 0, 1}, &at);
    SendMessage(View(), message, 0, MAKELPARAM(at.x, at.y));
    SendMessage(View(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    Pump();
    return true;
  };
  ASSERT_TRUE(click("Anna Lind", WM_LBUTTONDOWN));
  EXPECT_NE(CursorText().find("Anna Lind"), std::string::npos) << CursorText();
  ASSERT_TRUE(click("Find a birth or christening record", WM_LBUTTONDOWN));
  EXPECT_NE(CursorText().find("Anna Lind"), std::string::npos) << "a task is not selected";
  // A double click opens the match into its entries.
  const std::size_t before = Rows().size();
  ASSERT_TRUE(click("Anna Lind", WM_LBUTTONDBLCLK));
  EXPECT_GT(Rows().size(), before);

  // The menu of a match: no to-do items; its person's Family Page.
  const auto items = KsReportView_MenuItems(View());
  const auto enabled = [&](int id) {
    for (const auto& [item, on] : items) {
      if (item == id) return on;
    }
    return false;
  };
  EXPECT_TRUE(enabled(kKsCmdMark));
  EXPECT_FALSE(enabled(kKsCmdEdit));
  EXPECT_FALSE(enabled(kKsCmdDelete));
  ASSERT_TRUE(enabled(kKsCmdFamilyPage));
  EXPECT_EQ(SendMessage(View(), kMsgViewSelectedInd, 0, 0), 3) << "Anna Lind is individual 3";
  SendMessage(View(), WM_COMMAND, kKsCmdFamilyPage, 0);
  Pump();
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_EQ(State().current.current_ind, 3u);
}

// The Family Page's match star as gvx has it: a real Family Page, on a file whose couple was
// there when it opened (husband 1, wife 2).
class KsReportStarTest : public KsReportViewTest {
 protected:
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }
  void SetUp() override { Open("star.gvx", 4, 1); }
};

TEST_F(KsReportStarTest, AClickOnAMatchStarShowsTheReportOfThatIndividualAlone) {
  WriteReport();
  // The stars are counted again from the report written since the file opened.
  KsFile_FreeCache(file_);
  // The report shown once, so that its lines are kept for the next switch.
  Command(kCmdKithseekReport);
  Pump();
  ASSERT_TRUE(Has(Rows(), "|Land Grants of Maine"));
  State().current.current_ind = 1;
  Command(201);
  Pump();
  ASSERT_EQ(State().view, kViewKindFamilyPage);
  HWND page = State().view_window;
  ASSERT_EQ(FamPage_PersonOf(FamPage_Record(page), kWhoHusband), 1u);
  HWND star = GetDlgItem(page, kFpHusbandStar);
  ASSERT_NE(star, nullptr);
  EXPECT_TRUE(IsWindowVisible(star)) << "his matches show the star";
  // The star reports its click to the page as the bitmap control does.
  SendMessage(star, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  SendMessage(star, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  Pump();
  ASSERT_EQ(State().view, kViewKindKithseekReport);
  ASSERT_NE(Session(), nullptr);
  EXPECT_FALSE(Session()->restored) << "a new subject builds the lines anew";
  const std::vector<std::string> rows = Rows();
  std::string all;
  for (const std::string& r : rows) all += r + "\n";
  // The husband's match alone: his collection, not those of individuals 2 and 3.
  EXPECT_TRUE(Has(rows, "|Kent Parish Registers")) << all;
  EXPECT_FALSE(Has(rows, "|Census of Ohio")) << all;
  EXPECT_FALSE(Has(rows, "|Land Grants of Maine")) << all;
  // One match is counted in the singular.
  EXPECT_TRUE(Has(rows, "1 match shown, 1 new")) << all;
  // A later build of the view keeps its subject.
  SendMessage(View(), kMsgViewRebuild, 0, 0);
  Pump();
  EXPECT_FALSE(Has(Rows(), "|Land Grants of Maine"));
  // The next switch shows the whole report again.
  Command(kCmdResearchJournal);
  Pump();
  Command(kCmdKithseekReport);
  Pump();
  EXPECT_TRUE(Has(Rows(), "|Land Grants of Maine"));
  // The subject is taken once: the setting is cleared.
  EXPECT_EQ(Style_GetValue(file_, Style_GetSet(file_, kKsSetReport), 0, 0, kKsReportSubjectKey),
            0u);
}

}  // namespace
