// The Kithseek Center in the real main frame, on a family file of seven individuals: without a
// report, with a report written through the report stream as a search leaves it, and with a
// report the stream refuses. View > Kithseek Center is chosen from the menu; the page's texts are
// read back from File > Print's PDF file and from famtool's render with poppler's pdftotext; the
// buttons are clicked as the mouse clicks them (the searches on a name-index CD made by adbmake
// and against the local search server serving it), and the one under the mouse is probed on the
// screen.
#include "app/kithseek/center/ks_center.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_todo.h"
#include "app/kithseek/search/ks_search.h"
#include "app/kithseek/search/tests/support/search_cd.h"
#include "app/kithseek/search/tests/support/search_report.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/kithseek/tests/support/report_stream.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/kithseek/view/ks_report_view.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/center_look.h"
#include "app/views/print/print_job.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/dc.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/drives.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdKithseekCenter = 421;
constexpr int kCmdKithseekReport = 238;
constexpr int kCmdPrint = 106;
// A search on 6 December 2025.
constexpr std::int32_t kSearchTime = 1765000000;

const char* const kNames[7] = {"Carl Berg", "Hans Berg", "Anna Lind", "Otto Berg",
                               "Rosa Kern", "Emil Lind", "Ida Holm"};
constexpr int kBorn[7] = {1900, 1870, 1872, 1840, 1842, 1845, 1846};

// Two submitted trees on one CD: the child and his parents in the first (volume 1, record 101),
// the father's parents and the mother's father in the second (volume 2, record 102).
std::vector<SearchCdPerson> Trees() {
  return {{"Berg", "Carl", 1, 101, 1900}, {"Berg", "Hans", 1, 101, 1870},
          {"Lind", "Anna", 1, 101, 1872}, {"Berg", "Otto", 2, 102, 1840},
          {"Kern", "Rosa", 2, 102, 1842}, {"Lind", "Emil", 2, 102, 1845}};
}
// The matches the search finds.
const std::set<SearchFound> kFound = {{1, 3001, 101}, {2, 3001, 101}, {3, 3001, 101},
                                {4, 3002, 102}, {5, 3002, 102}, {6, 3002, 102}};

class KsCenterTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    printers_ = PrinterList{{"PDF file"}, "PDF file"};
    printer_list_set_for_tests(&printers_);
  }
  void SetUp() override {
    ViewFrameFixture::SetUp();
    Ini_PutString("Options", "Warnings", "False");
    MakeFile(Path("ks.gvx"), 0);
    OpenFile(Path("ks.gvx"));
    file_ = State().current.file;
    ASSERT_NE(file_, nullptr);
    Undo_Begin(file_, 0);
    AddThreeGenerations(kNames);
    SearchReport_SetBirthYears(file_, kBorn);
    DB_Commit(file_);
  }
  void TearDown() override {
    server_.reset();
    drive_.reset();
    Kithseek_StopEngine();
    Print_Reset();
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    printer_list_set_for_tests(nullptr);
    Draw_Term();
    ErrorClear();
  }

  // A report as a CD search of seven individuals leaves it: three matches, the search's time,
  // method, size and duration in the header.
  void WriteReport() {
    TestTable volumes;
    std::vector<TestVolume> v = TestVolumes(2);
    v[0].titles = "Kent Parish Registers|<1>|<2>";
    v[1].titles = "Census of Ohio|<1>|<2>";
    TestVolumeTable(&volumes.t, v);
    KsFile ks;
    KsFile_Construct(&ks);
    ASSERT_EQ(KsFile_Open(&ks, file_, &volumes.t, 1, kKsOpenAll), 0);
    KsFile_AddMatch(&ks, 1, 1, 0, 0, 0, "Carl", "Berg");
    KsFile_AddMatch(&ks, 2, 2, 0, 0, 0, "Hans", "Berg");
    KsFile_AddMatch(&ks, 3, 1, 0, 0, 0, "Anna", "Lind");
    KsFile_SetHeader32(&ks, kKsHdrSearchTime, static_cast<std::uint32_t>(kSearchTime));
    ks.header[kKsHdrLastMethod] = 0;
    KsFile_SetHeader32(&ks, kKsHdrMethodSearchSize, 7);
    KsFile_SetHeader32(&ks, kKsHdrMethodDuration, 150);
    Undo_Begin(file_, 0);
    KsFile_Rewrite(&ks);
    KsFile_Close(&ks);
    KsFile_Destruct(&ks);
    DB_Commit(file_);
  }
  // The report cut short: its sections run past the stream's end, so that an open refuses it.
  void DamageReport() {
    std::vector<std::uint8_t> bytes = StreamBytes();
    ASSERT_GT(bytes.size(), 160u);
    bytes.resize(140);
    KsTest_ReplaceStream(file_, bytes);
  }
  // The report's sections garbled after the header: what they expand to, if they expand at
  // all, is no report.
  void GarbleReport() {
    std::vector<std::uint8_t> bytes = StreamBytes();
    ASSERT_GT(bytes.size(), kKsHdrSize + 16u);
    for (std::size_t i = kKsHdrSize; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    KsTest_ReplaceStream(file_, bytes);
  }
  std::vector<std::uint8_t> StreamBytes() { return KsTest_StreamBytes(file_); }
  std::vector<std::uint8_t> FileBytes() {
    DB_Commit(file_);
    std::ifstream in(Path("ks.gvx"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The rows the report view shows, the columns joined with "|", in one text.
  std::string ReportRows() {
    KsReportViewState* r = KsReportView_Record(State().view_window);
    KsViewSession* s = r != nullptr ? r->session : nullptr;
    ReportTable* t = s != nullptr ? s->table : nullptr;
    std::string rows;
    if (t == nullptr) return rows;
    ReportRow row{};
    t->cb.ResetRow(t, &row);
    for (t->cb.NextRow(t, &row); t->cb.IsRow(t, &row); t->cb.NextRow(t, &row)) {
      std::string a, b, c;
      KsReportView_RowTexts(s, KsReportView_CursorOf(row), &a, &b, &c);
      rows += a + "|" + b + "|" + c + "\n";
    }
    return rows;
  }

  // Everything famtool reads of the committed file (records, settings, the journal).
  std::string Dump() {
    DB_Commit(file_);
    const std::string copy = (dir_ / "dumped.gvx").string();
    std::filesystem::copy_file(Path("ks.gvx"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    return CommandOutput(std::string("ASAN_OPTIONS=detect_leaks=0 '") + FAMTOOL + "' dump '" +
                         copy + "' --all --journal 2>&1");
  }

  // The trees' CD, made once by adbmake; in the drive and served by the local search server
  // over loopback, the program's settings pointing at it.
  void MakeCd() {
    std::string message;
    ASSERT_TRUE(SearchCd_Make(scratch_ / "trees", SearchCdDisc{}, Trees(), &message)) << message;
    const std::string cd = scratch_ / "trees/cd";
    drive_ = std::make_unique<TestCdDrive>(cd, "KSCD");
    server_ = std::make_unique<SearchServer>(cd);
    ASSERT_GT(server_->port(), 0);
  }

  HWND View() { return State().view_window; }
  KsCenterView* Center() { return KsCenterView_Record(View()); }

  // View > Kithseek Center as the menu sends it.
  void ShowCenter() {
    ASSERT_TRUE(Choose(kCmdKithseekCenter));
    Pump();
    ASSERT_EQ(State().view, kViewKindKithseekCenter) << (boxes_.empty() ? "" : boxes_.back());
    ASSERT_NE(Center(), nullptr);
  }

  // File > Print: OK in the print dialog (its printer the PDF file), then the file's name.
  std::string PrintToPdf(const std::string& name) {
    const std::string pdf = Path(name);
    {
      DialogScript user(
          {DialogScript::PressOk, [&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
      Command(kCmdPrint);
      Pump();
    }
    return WordsOf(PdfText(pdf));
  }

  // A button's middle on the screen.
  POINT ButtonPoint(int button) {
    const RECT& box = Center()->buttons[button];
    POINT at{};
    View_LPtoDP(View(), ViewPoint{(box.left + box.right) / 2, (box.top + box.bottom) / 2, 0, 1},
                &at);
    return at;
  }
  void MoveTo(int button) {
    const POINT at = ButtonPoint(button);
    SendMessage(View(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  }
  void Click(int button) {
    const POINT at = ButtonPoint(button);
    SendMessage(View(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    SendMessage(View(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessage(View(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    Pump();
  }
  // Pixels of the colour inside a button's box on the screen.
  int Count(int button, COLORREF colour) {
    InvalidateRect(View(), nullptr, TRUE);
    UpdateWindow(View());
    const RECT& box = Center()->buttons[button];
    POINT a{}, b{};
    View_LPtoDP(View(), ViewPoint{box.left, box.top, 0, 1}, &a);
    View_LPtoDP(View(), ViewPoint{box.right, box.bottom, 0, 1}, &b);
    HDC dc = GetDC(View());
    int n = 0;
    for (int y = a.y; y < b.y; ++y) {
      for (int x = a.x; x < b.x; ++x) n += GetPixel(dc, x, y) == colour ? 1 : 0;
    }
    ReleaseDC(View(), dc);
    return n;
  }

  static std::string Words(unsigned id) { return WordsOf(String_Load(id)); }

  FamilyFile* file_ = nullptr;
  PrinterList printers_;
  ScratchFolder scratch_;
  std::unique_ptr<TestCdDrive> drive_;
  std::unique_ptr<SearchServer> server_;
};

TEST_F(KsCenterTest, ThePrintedPageSaysWhereTheReportStandsAndWhatEachSearchWouldTake) {
  struct Case {
    const char* name;
    int report;  // 0 none, 1 written, 2 written and cut short, 3 written and garbled
    unsigned state;
    std::vector<std::string> texts;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"no report", 0, kStrKsStateAbsent, {Words(kStrKsCenterNoSearch)}, {"Last search"}},
      {"searched",
       1,
       kStrKsStateShown,
       {"Last search:", "on CD", "3 matches in the report",
        "7 individuals searched on CD in about 2 minutes"},
       {Words(kStrKsCenterNoSearch)}},
      {"refused",
       2,
       kStrKsStateRenew,
       {},
       {Words(kStrKsCenterNoSearch), "Last search", "matches in the report"}},
      {"garbled",
       3,
       kStrKsStateRenew,
       {},
       {Words(kStrKsCenterNoSearch), "Last search", "matches in the report"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.report >= 1) WriteReport();
    if (c.report == 2) DamageReport();
    if (c.report == 3) GarbleReport();
    const std::vector<std::uint8_t> before = StreamBytes();
    ASSERT_NO_FATAL_FAILURE(ShowCenter());
    EXPECT_EQ(Center()->facts.stateText, c.state);
    // The status bar's first pane asks for the state's text, as it asks the report view.
    EXPECT_EQ(static_cast<unsigned>(SendMessage(View(), kMsgViewStateText, 0, 0)), c.state);
    const std::string text = PrintToPdf(std::string(c.name) + ".pdf");
    for (const std::string& expected :
         {Words(kStrKsCenterTitle), Words(c.state), Words(kStrKsCenterButtonFirst),
          Words(kStrKsCenterButtonFirst + 1), Words(kStrKsCenterButtonFirst + 2),
          Words(kStrKsCenterButtonFirst + 3)}) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    for (const std::string& expected : c.texts) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    for (const std::string& unexpected : c.absent) {
      EXPECT_EQ(text.find(unexpected), std::string::npos) << unexpected << "\n" << text;
    }
    // Each search button carries its method's estimate, in the words of a duration.
    for (const int button : {kKsCenterSearchCd, kKsCenterSearchOnline}) {
      const std::string note = WordsOf(KsCenter_ButtonNote(Center()->facts, button));
      EXPECT_NE(note.find(Words(kStrKsCenterEstimate).substr(0, 8)), std::string::npos) << note;
      // The estimate is the search's own, over the individuals it would take.
      char duration[128] = {};
      KsFile_FormatDuration(
          KsSearch_EstimateSeconds(
              &State().current, button == kKsCenterSearchCd ? kKsMethodCd : kKsMethodOnline),
          duration, sizeof duration);
      EXPECT_NE(note.find(WordsOf(duration)), std::string::npos) << note << " / " << duration;
      EXPECT_NE(text.find(note), std::string::npos) << note << "\n" << text;
    }
    // Paper shows no hint of the mouse; the CD index is offered only with a CD-ROM drive.
    EXPECT_EQ(text.find(Words(kStrKsCenterHint)), std::string::npos);
    EXPECT_EQ(text.find(Words(kStrKsCenterButtonFirst + 4)) != std::string::npos,
              Drive_SystemHasCDROM() != 0);
    // Showing and printing the center wrote nothing to the report.
    DB_Commit(file_);
    EXPECT_EQ(StreamBytes(), before);
    Command(201);
    Pump();
  }
}

TEST_F(KsCenterTest, ButtonsReachTheSearchAndTheReportAndTheJournal) {
  WriteReport();
  const std::vector<std::uint8_t> before = StreamBytes();
  ASSERT_NO_FATAL_FAILURE(ShowCenter());
  // The mouse over a button highlights its label; the button it leaves is drawn plain again.
  EXPECT_EQ(Count(kKsCenterReport, kCenterHighlight), 0);
  MoveTo(kKsCenterReport);
  EXPECT_EQ(Center()->hot, kKsCenterReport);
  EXPECT_GT(Count(kKsCenterReport, kCenterHighlight), 20);
  MoveTo(kKsCenterJournal);
  EXPECT_EQ(Count(kKsCenterReport, kCenterHighlight), 0);
  EXPECT_GT(Count(kKsCenterJournal, kCenterHighlight), 20);

  // Search on CD, the trees' CD in the drive: everybody chosen in the include dialog, then
  // Cancel at the estimate. Nothing is searched, the center stays and the file's bytes are as
  // they were, also the first time (when the choice makes the report's own working group of
  // individuals).
  ASSERT_NO_FATAL_FAILURE(MakeCd());
  std::vector<std::uint8_t> file_before;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    file_before = FileBytes();
    {
      DialogScript user({[] { PostMessage(GetActiveWindow(), WM_COMMAND, kIndIncAddAll, 0); },
                         DialogScript::PressOk});
      boxes_.clear();
      answers_ = {IDCANCEL};
      Click(kKsCenterSearchCd);
    }
    ASSERT_EQ(boxes_.size(), 1u);
    // The estimate in words once: the text's own and the duration's.
    char duration[128] = {};
    KsFile_FormatDuration(KsSearch_EstimateSeconds(&State().current, kKsMethodCd), duration,
                          sizeof duration);
    EXPECT_NE(boxes_[0].find("Searching 7 individuals will take " + std::string(duration) + "."),
              std::string::npos)
        << boxes_[0];
    EXPECT_EQ(State().view, kViewKindKithseekCenter);
    ASSERT_NE(Center(), nullptr);
    EXPECT_EQ(StreamBytes(), before);
    EXPECT_EQ(FileBytes(), file_before);
  }

  // Search Online against the local server: everybody chosen again (the cancelled choice was
  // taken back) and the estimate's OK, then the report shown with the relatives the server found.
  {
    DialogScript user({[] { PostMessage(GetActiveWindow(), WM_COMMAND, kIndIncAddAll, 0); },
                       DialogScript::PressOk});
    boxes_.clear();
    Click(kKsCenterSearchOnline);
  }
  ASSERT_EQ(boxes_.size(), 1u) << "only the estimate";
  EXPECT_EQ(State().view, kViewKindKithseekReport);
  const std::set<SearchFound> found = SearchReport_Matches(file_);
  for (const SearchFound& f : kFound) EXPECT_EQ(found.count(f), 1u) << std::get<0>(f);
  // The report as another program draws it: famtool's render of a copy, read by poppler.
  DB_Commit(file_);
  const std::string text = SearchReport_RenderedText(Path("ks.gvx"), dir_.string());
  for (const char* expected : {"Carl Berg", "Otto Berg", "Record 101", "Record 102"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  struct Case {
    int button;
    int kind;
  } const cases[] = {{kKsCenterReport, kViewKindKithseekReport},
                     {kKsCenterJournal, kViewKindResearchJournal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_NO_FATAL_FAILURE(ShowCenter());
    Click(c.button);
    EXPECT_EQ(State().view, c.kind);
  }
  // The keys: Tab steps to the first button and on, round past the last the page offers; Enter
  // starts the highlighted one.
  ASSERT_NO_FATAL_FAILURE(ShowCenter());
  const int offered = Drive_SystemHasCDROM() != 0 ? kKsCenterButtons : kKsCenterCdIndex;
  for (int i = 0; i <= offered; ++i) {
    SendMessage(View(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(Center()->hot, i % offered) << i;
  }
  SendMessage(View(), WM_KEYDOWN, VK_TAB, 0);
  SendMessage(View(), WM_KEYDOWN, VK_TAB, 0);
  ASSERT_EQ(Center()->hot, kKsCenterReport);
  SendMessage(View(), WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(State().view, kViewKindKithseekReport);

  // A click beside the buttons does nothing.
  ASSERT_NO_FATAL_FAILURE(ShowCenter());
  SendMessage(View(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  Pump();
  EXPECT_EQ(State().view, kViewKindKithseekCenter);
}

// A search is one step of the family file: Edit > Undo of the real frame takes a finished one back
// whole (the report, its matches and details, the to-do items, the match list, the header) and
// Redo puts it again.
TEST_F(KsCenterTest, EditUndoTakesAFinishedSearchBackWholeAndRedoPutsItAgain) {
  constexpr int kPopupEdit = 1, kCmdEditUndo = 120;
  ASSERT_NO_FATAL_FAILURE(MakeCd());
  const auto todos = [&] {
    TodoList todo;
    TodoList_Construct(&todo);
    TodoList_Load(&todo, file_);
    const std::uint32_t n = TodoList_CountAutomatic(&todo);
    TodoList_Destroy(&todo);
    return n;
  };
  // The journal looked at once (its first look writes its default tasks, which would end the
  // undone step when the report view reads the journal again after the Undo).
  Undo_Begin(file_, 0);
  ASSERT_EQ(todos(), 0u);
  const std::string before = Dump();
  // The report seen once before the search: the lines it keeps at the switch are not what the
  // search leaves.
  Command(kCmdKithseekReport);
  Pump();
  ASSERT_EQ(State().view, kViewKindKithseekReport);
  EXPECT_EQ(ReportRows().find("Carl Berg"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ShowCenter());
  {
    DialogScript user({[] { PostMessage(GetActiveWindow(), WM_COMMAND, kIndIncAddAll, 0); },
                       DialogScript::PressOk});
    boxes_.clear();
    Click(kKsCenterSearchCd);
  }
  ASSERT_EQ(boxes_.size(), 1u) << "only the estimate";
  ASSERT_EQ(State().view, kViewKindKithseekReport);
  ASSERT_EQ(SearchReport_Matches(file_), kFound);
  ASSERT_EQ(todos(), 6u);
  ASSERT_EQ(KsList_OfFile(file_)->items.size(), 6u);
  EXPECT_NE(ReportRows().find("Carl Berg"), std::string::npos) << ReportRows();
  EXPECT_NE(ItemText(OpenPopup(kPopupEdit), kCmdEditUndo).find("Kithseek Search"),
            std::string::npos)
      << ItemText(OpenPopup(kPopupEdit), kCmdEditUndo);

  Command(kCmdEditUndo);
  Pump();
  EXPECT_FALSE(KsFile_Exists(file_));
  EXPECT_TRUE(SearchReport_Matches(file_).empty());
  EXPECT_EQ(todos(), 0u);
  EXPECT_TRUE(KsList_OfFile(file_)->items.empty());
  EXPECT_EQ(State().view, kViewKindKithseekReport);
  EXPECT_EQ(ReportRows().find("Carl Berg"), std::string::npos) << ReportRows();
  EXPECT_NE(ItemText(OpenPopup(kPopupEdit), kCmdEditUndo).find("Redo Kithseek Search"),
            std::string::npos)
      << ItemText(OpenPopup(kPopupEdit), kCmdEditUndo);

  Command(kCmdEditUndo);  // now Redo
  Pump();
  EXPECT_EQ(SearchReport_Matches(file_), kFound);
  EXPECT_NE(ReportRows().find("Carl Berg"), std::string::npos) << ReportRows();
  EXPECT_EQ(todos(), 6u);
  EXPECT_EQ(KsList_OfFile(file_)->items.size(), 6u);

  // Undone once more and kept: the file holds what it held before the search.
  Command(kCmdEditUndo);
  Pump();
  EXPECT_FALSE(KsFile_Exists(file_));
  EXPECT_EQ(Dump(), before);
}

TEST_F(KsCenterTest, AReadOnlyFileOffersNoCenter) {
  WriteReport();
  MakeFile(Path("other.gvx"), 1);
  OpenFile(Path("other.gvx"));
  OpenFile(Path("ks.gvx"), true);
  EXPECT_EQ(ItemState(OpenPopup(kPopupView), kCmdKithseekCenter).substr(0, 1), "G");
  const std::size_t said = boxes_.size();
  Command(kCmdKithseekCenter);
  Pump();
  EXPECT_NE(State().view, kViewKindKithseekCenter);
  EXPECT_GT(boxes_.size(), said);
}

TEST_F(KsCenterTest, FamtoolRendersTheCenterToPdf) {
  WriteReport();
  const std::string copy = Path("copy.gvx");
  std::filesystem::copy_file(Path("ks.gvx"), copy);
  const std::string pdf = Path("render.pdf");
  const std::string said = CommandOutput(std::string("ASAN_OPTIONS=detect_leaks=0 '") + FAMTOOL +
                                         "' render '" + copy + "' '" + pdf + "' --view 57 2>&1");
  ASSERT_NE(said.find("wrote"), std::string::npos) << said;
  EXPECT_EQ(PdfPageCount(pdf), 1);
  const std::string text = WordsOf(PdfText(pdf));
  for (const std::string& expected :
       {Words(kStrKsCenterTitle), Words(kStrKsStateShown), std::string("3 matches in the report"),
        Words(kStrKsCenterButtonFirst)}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

}  // namespace
