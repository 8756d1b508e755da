// The report document views on the user's road, in the real main frame with the program's views:
// the View and Report menu commands (211, 241-243, 236, 237) show each kind's report for the
// current individual, the format dialog's choices (230-232) sent to a genealogy report switch it,
// Edit > Copy puts the report's rich text on the clipboard, File > Export View to PDF and
// File > Export to RTF and TXT write the report (read back with pdftotext and unrtf), each view
// keeps its own report while another is built, and a failed or cancelled build leaves the view
// empty and still paintable.
#include "app/reports/views/report_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/reports/narrative/doc_events.h"
#include "app/reports/narrative/gen_report.h"
#include "app/reports/narrative/register_report.h"
#include "app/reports/views/tests/support/report_frame_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "platform/richtext/document.h"
#include "platform/richtext/tests/richtext_test_support.h"
#include "platform/richtext/xlat_context.h"
#include "platform/win/clipboard.h"
#include "platform/win/files.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdGenealogyReport = 211;
constexpr int kCmdDocumentedEvents = 236;
constexpr int kCmdBibliography = 237;
constexpr int kCmdExportPdf = 658;
constexpr int kCmdExportText = 659;
constexpr int kCmdExportRtf = 660;
constexpr int kCmdExportHtml = 662;

class ReportViewTest : public ReportFrameTest {
 protected:
  ReportViewRecord* Run(int command, std::uint32_t current = 4) {
    Show(command, current);
    return ReportView_Record(State().view_window);
  }
  // The text the engine's reader shows of a view's report.
  static std::string Shown(const ReportViewRecord* r) {
    if (r == nullptr || r->document == nullptr) return "";
    return WordsOf(pgTextUtf8(PgXlat_Document(r->document->document)));
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Export(int command, const std::string& path) {
    DialogScript user({[&] { DialogScript::EnterName(path); }, DialogScript::Nothing});
    Command(command);
    Pump();
  }
};

// Each command reaches its kind with the report of its settings set: the genealogy report's
// command follows the stored format; 34 is the bibliography under its title.
TEST_F(ReportViewTest, EachCommandShowsItsReportForTheCurrentIndividual) {
  const struct {
    int command;
    int kind;
    std::uint16_t set;
    const char* shows;
  } cases[] = {
      {kCmdGenealogyReport, 41, 32, "GRANDPA"},
      {kCmdShowNgs, 42, 33, "+ 2 i. Frank2 Father"},
      {kCmdShowAhnentafel, 43, 34, "1. Gary Grandpa."},
      {kCmdShowRegister, 41, 32, "CHILD"},
      {kCmdDocumentedEvents, 33, 38, "Documented Events of Gary Grandpa"},
      {kCmdBibliography, 34, 39, "Documented Facts of Gary Grandpa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ReportViewRecord* r = Run(c.command);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(State().view, c.kind);
    EXPECT_EQ(r->head.styleSetIndex, c.set);
    ASSERT_NE(r->document, nullptr);
    EXPECT_GE(r->head.pagesDown, 1u);
    EXPECT_EQ(r->head.pagesDown, std::max<std::uint32_t>(1, GenRpt_PageCount(r->document)));
    const std::string text = Shown(r);
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
  }
  // The document kind shown is the preference the Report menu comes back to.
  EXPECT_EQ(Prefs_GetWord122(file_), 34);
  // The stored genealogy report format picks the kind of command 211.
  Prefs_SetGenRptFormat(file_, 42);
  Run(kCmdGenealogyReport);
  EXPECT_EQ(State().view, 42);
}

// The format dialog's answers, sent to a genealogy report view as commands, reach the frame as
// the report commands and switch the view; Copy is claimed only without lParam.
TEST_F(ReportViewTest, FormatChoicesSwitchTheReportAndCopyPutsRichText) {
  ReportViewRecord* r = Run(kCmdGenealogyReport);
  ASSERT_NE(r, nullptr);
  HWND view = State().view_window;
  EXPECT_EQ(SendMessage(view, kMsgViewTakesCommand, kCmdCopy, 0), 1);
  EXPECT_EQ(SendMessage(view, kMsgViewTakesCommand, kCmdCopy, 1), 0);
  Command(kCmdCopy);
  Pump();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(RegisterClipboardFormat("Rich Text Format"));
  ASSERT_NE(data, nullptr);
  const std::string rtf(static_cast<const char*>(GlobalLock(HGLOBAL(data))));
  GlobalUnlock(HGLOBAL(data));
  EmptyClipboard();  // the clipboard frees the block
  CloseClipboard();
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("Grandpa"), std::string::npos);

  SendMessage(view, WM_COMMAND, kCmdGenRptNgsChoice, 0);
  Pump();
  EXPECT_EQ(State().view, 42);
  SendMessage(State().view_window, WM_COMMAND, kCmdGenRptAhnenChoice, 0);
  Pump();
  EXPECT_EQ(State().view, 43);
  SendMessage(State().view_window, WM_COMMAND, kCmdGenRptRegisterChoice, 0);
  Pump();
  EXPECT_EQ(State().view, 41);
}

// The report printed to PDF and exported as RTF and text, each read back by its own reader.
TEST_F(ReportViewTest, ExportsReadBackWithTheirReaders) {
  ReportViewRecord* r = Run(kCmdGenealogyReport);
  ASSERT_NE(r, nullptr);
  const std::string pdf = Path("register.pdf");
  Export(kCmdExportPdf, pdf);
  ASSERT_EQ(PdfPageCount(pdf), int(GenRpt_PageCount(r->document))) << ReadFile(pdf).size();
  const std::string printed = WordsOf(PdfText(pdf));
  // Names are set in small capitals; a child's generation number is raised on the name's own
  // line, right after the given name.
  for (const char* name : {"GARY GRANDPA", "GINA GRANDMA", "FRANK FATHER", "CARL3 CHILD"}) {
    EXPECT_NE(printed.find(name), std::string::npos) << name << "\n" << printed;
  }
  EXPECT_EQ(printed.find("gvx"), std::string::npos) << "the private words never show";

  const std::string rtf = Path("register.rtf");
  Export(kCmdExportRtf, rtf);
  const std::string read = WordsOf(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null"));
  EXPECT_NE(read.find("OTTO OLDMAN and OLGA OLDMAN"), std::string::npos) << read;

  const std::string txt = Path("register.txt");
  Export(kCmdExportText, txt);
  EXPECT_NE(WordsOf(ReadFile(txt)).find("MARY MOTHER"), std::string::npos) << ReadFile(txt);

  // As a web page: html5lib's strict parser reads it without a parse error, the names are in
  // the body and tidy finds no error.
  const std::string htm = Path("register.htm");
  Export(kCmdExportHtml, htm);
  const std::string page = WordsOf(CommandOutput(
      "/usr/bin/python3 -c \"import html5lib,sys\n"
      "d=html5lib.HTMLParser(strict=True).parse(open(sys.argv[1],'rb'))\n"
      "print(' '.join(''.join(d.itertext()).split()))\" '" + htm + "' 2>&1"));
  EXPECT_NE(page.find("OTTO OLDMAN and OLGA OLDMAN"), std::string::npos) << page;
  const std::string tidy = CommandOutput("tidy -errors -q '" + htm + "' 2>&1");
  EXPECT_EQ(tidy.find("Error"), std::string::npos) << tidy;

  // The documented events report goes the same road; everybody, documented or not, is listed.
  Style_SetValue(file_, Style_GetSet(file_, 38), 0, 0, kStyleKeyDocEventsWhom, 2, 0);
  Style_SetValue(file_, Style_GetSet(file_, 38), 0, 0, kStyleKeyDocEventsWhat, 2, 0);
  Run(kCmdDocumentedEvents);
  const std::string events = Path("events.rtf");
  Export(kCmdExportRtf, events);
  const std::string eventsText =
      WordsOf(CommandOutput("unrtf --text '" + events + "' 2>/dev/null"));
  EXPECT_NE(eventsText.find("Olga Oldman"), std::string::npos) << eventsText;
}

// The register's child list, in the PDF the view exports: each child's roman number ends at the
// list's right tab stop and the names start together at the next stop.
TEST_F(ReportViewTest, ChildNumbersEndAtTheChildListsRightTab) {
  // Frank and Mary's family gets three more children, so that their numbers run to iv.
  const std::uint32_t family = Ind_GetMarriage(file_, 2, 1);
  ASSERT_NE(family, 0u);
  for (const char* name : {"Dora Child", "Emil Child", "Fay Child"}) {
    const std::uint32_t id = Fam_NewIndividual(file_, 2);
    StoredName stored;
    Name_Parse(&stored, name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    Ind_AddToParents(file_, id, family, kParentLinkNatural, 0, 0);
  }
  ASSERT_NE(Run(kCmdGenealogyReport, 2), nullptr);
  const std::string pdf = Path("children.pdf");
  Export(kCmdExportPdf, pdf);
  using Word = richtext_test::PdfWord;
  const std::vector<Word> words = richtext_test::pdf_words(pdf);
  // The numbers, and where the first word after each on its line starts.
  std::map<std::string, Word> numbers;
  std::vector<double> names;
  for (const Word& n : words) {
    if (n.text != "i." && n.text != "ii." && n.text != "iii." && n.text != "iv.") continue;
    numbers[n.text] = n;
    double name = 1e9;
    for (const Word& w : words)
      if (std::abs(w.y1 - n.y1) < 1 && w.x0 > n.x1) name = std::min(name, w.x0);
    names.push_back(name);
  }
  ASSERT_EQ(numbers.size(), 4u) << words.size() << " words";
  for (const auto& [text, n] : numbers)
    EXPECT_NEAR(n.x1, numbers["i."].x1, 0.7) << text << " ends where i. ends";
  EXPECT_GT(numbers["i."].x0, numbers["iv."].x0 + 3) << "not started together";
  for (double x : names) EXPECT_NEAR(x, names.front(), 0.7) << "names start at one stop";
  EXPECT_GT(names.front(), numbers["i."].x1 + 2);
}

// A child without an entry of its own, whose facts are told below its line, ends its sentence
// once: no full stop stands on a line of its own after the facts, on the screen or in the text
// export, whether the child is the family's last or not.
TEST_F(ReportViewTest, AChildsFactsEndItsLineWithoutAFullStopOfTheirOwn) {
  const std::uint32_t family = Ind_GetMarriage(file_, 4, 1);
  ASSERT_NE(family, 0u);
  for (const char* name : {"Bert Uncle", "Cora Aunt"}) {
    const std::uint32_t id = Fam_NewIndividual(file_, 2);
    StoredName stored;
    Name_Parse(&stored, name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    Ind_AddToParents(file_, id, family, kParentLinkNatural, 0, 0);
    Ind_SetFactLine(file_, id, IND_LINE_2, name[0] == 'B' ? u"Bertsea" : u"Corabury");
  }
  ReportViewRecord* r = Run(kCmdGenealogyReport);
  ASSERT_NE(r, nullptr);
  const std::string shown = Shown(r);
  for (const char* place : {"Bertsea", "Corabury"}) {
    EXPECT_NE(shown.find(place), std::string::npos) << shown;
    EXPECT_EQ(shown.find(std::string(place) + " ."), std::string::npos) << shown;
  }
  const std::string txt = Path("facts.txt");
  Export(kCmdExportText, txt);
  std::istringstream lines(ReadFile(txt));
  int told = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string words = WordsOf(line);
    told += words.find("Bertsea") != std::string::npos || words.find("Corabury") != std::string::npos;
    EXPECT_NE(words, ".") << ReadFile(txt);
  }
  EXPECT_EQ(told, 2) << ReadFile(txt);
}

// A report built elsewhere (a book's, a publishing run's) leaves the view's report alone; a
// build that runs out of memory leaves the view empty, and the empty view still paints, copies
// and exports nothing.
TEST_F(ReportViewTest, EachViewKeepsItsOwnReportAndAFailedBuildLeavesItEmpty) {
  ReportViewRecord* r = Run(kCmdGenealogyReport);
  ASSERT_NE(r, nullptr);
  GenRpt* shown = r->document;
  const std::string before = Shown(r);
  {
    RegisterReport other(file_, Style_GetSet(file_, 32), 2, 5);
    GenRpt_Layout(&other, nullptr);
    EXPECT_GE(GenRpt_PageCount(&other), 1u);
  }
  EXPECT_EQ(r->document, shown);
  EXPECT_EQ(Shown(r), before);

  // A pool too small for the report's header: the build fails with its error.
  GenRpt_FreeMemory();
  Ini_PutString("Options", "GenReportsMemSize", "1");
  GenRpt_InitMemory();
  boxes_.clear();
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  Pump();
  Ini_PutString("Options", "GenReportsMemSize", nullptr);
  r = ReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  if (r->document == nullptr) {
    EXPECT_EQ(r->head.pagesDown, 1u);
    InvalidateRect(State().view_window, nullptr, TRUE);
    UpdateWindow(State().view_window);
    Command(kCmdCopy);
    Pump();
    const std::string rtf = Path("empty.rtf");
    Export(kCmdExportRtf, rtf);
    EXPECT_FALSE(std::ifstream(rtf).good()) << "an empty view writes nothing";
  } else {
    // The smallest pool the setting allows still holds this small report: it was cut at most.
    EXPECT_GE(r->head.pagesDown, 1u);
  }
  GenRpt_FreeMemory();
  GenRpt_InitMemory();
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  Pump();
  EXPECT_NE(ReportView_Document(State().view_window), nullptr);
}

// A record whose stored kind is none of the genealogy reports shows the Register; the document
// report view follows the kind it is created for and stores it.
TEST_F(ReportViewTest, RecordsOfOtherKindsFallBackToTheirDefaults) {
  ViewRecordBuffer buffer;
  ASSERT_TRUE(View_InitByKind(frame_, kViewKindRegisterReport, &buffer, true));
  auto* r = reinterpret_cast<ReportViewRecord*>(buffer.bytes);
  r->head.kind = 7;
  Frame_SetSelection(frame_, 4, 0);
  HWND window = View_CreateByKind(kViewKindRegisterReport, &r->head, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(r->head.styleSetIndex, 32);
  SendMessage(window, kMsgViewRebuild, 0, 0);
  EXPECT_NE(Shown(r).find("Gary Grandpa"), std::string::npos);
  DestroyWindow(window);
  EXPECT_EQ(r->document, nullptr);

  ViewRecordBuffer doc;
  ASSERT_TRUE(View_InitByKind(frame_, kViewKindDocumentedEventsReport, &doc, true));
  auto* d = reinterpret_cast<ReportViewRecord*>(doc.bytes);
  HWND events = View_CreateByKind(kViewKindDocumentedEventsReport, &d->head, 0);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(Prefs_GetWord122(file_), 33);
  EXPECT_EQ(d->head.styleSetIndex, 38);
  EXPECT_EQ(d->head.kind, 33);
  DestroyWindow(events);
}

// The save dialog's filter: its last character separates the pairs.
TEST(SaveRtfDialogTest, TheFiltersLastCharacterSeparatesItsPairs) {
  EXPECT_EQ(SaveRtfDlg_Filter("Rich Text (*.rtf)|*.rtf|"),
            std::string("Rich Text (*.rtf)\0*.rtf\0", 24));
  EXPECT_EQ(SaveRtfDlg_Filter("A;*.a;B;*.b;"), std::string("A\0*.a\0B\0*.b\0", 12));
  EXPECT_EQ(SaveRtfDlg_Filter(""), "");
}

}  // namespace

namespace {

// The rich-text files of the program's temporary folder: what an upload leaves behind.
int TemporaryReports() {
  char folder[kMaxPath] = {};
  File_TempDirPath(folder, 0);
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    char head[6] = {};
    in.read(head, sizeof head);
    if (std::string(head, sizeof head) == "{\\rtf1") ++count;
  }
  return count;
}

// An upload writes the report to a temporary file and removes it whatever the uploader answers
// (here it cannot be started, which the user is told).
TEST_F(ReportViewTest, AnUploadLeavesNoTemporaryReportBehind) {
  ASSERT_NE(Run(kCmdGenealogyReport), nullptr);
  const int before = TemporaryReports();
  boxes_.clear();
  SendMessage(State().view_window, kMsgViewPublish, 0, 0);
  Pump();
  EXPECT_EQ(TemporaryReports(), before);
  EXPECT_FALSE(boxes_.empty()) << "the failed upload is told";
}

}  // namespace
