// The Ahnentafel report on the user's road, in the real main frame: command 243 and the format
// dialog's "Ahnentafel (Ancestor Ordered)" show it for the current individual; on a line of 80
// generations the numbers past 64 bits come out of File > Export View to PDF as Python's
// integers make them (read back with pdftotext), and File > Export RTF reads back with unrtf; the
// rich-text save dialog writes the report where the user names it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/reports/narrative/ahnentafel_report.h"
#include "app/reports/views/report_view.h"
#include "app/reports/views/tests/support/report_frame_fixture.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/richtext/xlat_context.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

constexpr int kAhnCmdGenealogyReport = 211;
constexpr int kAhnCmdFormat = 309;
constexpr int kAhnCmdExportPdf = 658;
constexpr int kAhnCmdExportRtf = 660;
constexpr int kRadioAhnentafel = 1005;
// A title and a filter of rich text from the string library, and the Help button of the save
// dialog's child template.
constexpr unsigned kAhnStrSaveTitle = 3221;
constexpr unsigned kAhnStrRichTextFilter = 3238;
constexpr int kAhnSaveHelp = 7500;

// The window of the id anywhere below a window.
HWND AhnDescendant(HWND window, int id) {
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND found = AhnDescendant(child, id)) return found;
  }
  return nullptr;
}

class AhnentafelViewTest : public ReportFrameTest {
 protected:
  static std::string Shown(const ReportViewRecord* r) {
    if (r == nullptr || r->document == nullptr) return "";
    return WordsOf(pgTextUtf8(PgXlat_Document(r->document->document)));
  }
  void Export(int command, const std::string& path) {
    DialogScript user({[&] { DialogScript::EnterName(path); }, DialogScript::Nothing});
    Command(command);
    Pump();
  }
  // A line of ancestors above individual `from`, each the father or the mother of the one below
  // as the steps say ('0' father, '1' mother); the other parent is missing.
  void AddLine(std::uint32_t from, const std::string& steps) {
    std::uint32_t child = from;
    for (std::size_t g = 0; g < steps.size(); ++g) {
      const bool mother = steps[g] == '1';
      const std::uint32_t parent = Fam_NewIndividual(file_, mother ? 2 : 1);
      StoredName name;
      Name_Parse(&name, ("Line " + std::to_string(g + 1)).c_str());
      Ind_SetName(file_, parent, IND_NAME, name.bytes);
      const std::uint32_t family = Fam_NewMarriage(file_);
      Fam_AttachSpouse(file_, parent, family, mother ? 0 : 1, 1);
      Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
      child = parent;
    }
  }
};

// 243 shows the Ahnentafel of the current individual; Format's Ahnentafel radio switches the
// Register to it and stores the kind.
TEST_F(AhnentafelViewTest, CommandAndFormatDialogShowTheAhnentafel) {
  Show(kCmdShowAhnentafel, 1);
  ReportViewRecord* r = ReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(State().view, 43);
  EXPECT_EQ(r->head.styleSetIndex, 34);
  const std::string text = Shown(r);
  for (const char* piece :
       {"1. Carl Child. He was the son of 2. Frank Father and 3. Mary Mother.",
        "2. Frank Father. He was the son of 4. Gary Grandpa and 5. Gina Grandma. He married 3. "
        "Mary Mother.",
        "Child of Frank Father and Mary Mother: 1 i. Carl Child.", "7. Olga Oldman."}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  }

  Show(kAhnCmdGenealogyReport, 1);
  ASSERT_EQ(State().view, 41);
  DialogScript user({[] {
                       HWND d = GetActiveWindow();
                       SendMessage(GetDlgItem(d, kRadioAhnentafel), BM_CLICK, 0, 0);
                       SendMessage(d, WM_COMMAND, IDOK, 0);
                     },
                     DialogScript::Nothing});
  SendMessage(State().view_window, WM_COMMAND, kAhnCmdFormat, 0);
  Pump();
  EXPECT_EQ(State().view, 43);
  EXPECT_EQ(Prefs_GetGenRptFormat(file_), 43);
  EXPECT_NE(Shown(ReportView_Record(State().view_window)).find("1. Carl Child."),
            std::string::npos);
}

// The view's report and another made over the same file (as a book item or a publishing run
// makes one) are built at the same time; each keeps its own text, and freeing the other leaves
// the view's to paint and copy.
TEST_F(AhnentafelViewTest, TheViewsReportSurvivesAnotherBeingBuilt) {
  Show(kCmdShowAhnentafel, 1);
  ReportViewRecord* r = ReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  GenRpt* shown = r->document;
  const std::string before = Shown(r);
  {
    AhnentafelReport book(file_, Style_GetSet(file_, 34), 3, 2);
    GenRpt_Layout(&book, nullptr);
    const std::string other = WordsOf(pgTextUtf8(PgXlat_Document(book.document)));
    EXPECT_NE(other.find("1. Mary Mother"), std::string::npos) << other;
    EXPECT_EQ(Shown(r), before);
  }
  EXPECT_EQ(r->document, shown);
  EXPECT_EQ(Shown(r), before);
  InvalidateRect(State().view_window, nullptr, TRUE);
  UpdateWindow(State().view_window);
  Command(kCmdCopy);
  Pump();
}

// Eighty generations above Gary: exported to PDF, every number of the line is the one Python's
// integers give, the last ones far past 2^64; the RTF export reads back with unrtf.
TEST_F(AhnentafelViewTest, NumbersPastSixtyFourBitsReachThePdf) {
  std::string steps;
  for (int g = 0; g < 80; ++g) steps += (g * 7 + g / 3) % 2 == 1 ? '1' : '0';
  AddLine(4, steps);
  Style_SetValue(file_, Style_GetSet(file_, 34), 0, 0, kStyleKeyGenerations, 0, 0);
  Show(kCmdShowAhnentafel, 1);
  ASSERT_NE(ReportView_Record(State().view_window), nullptr);

  const std::string pdf = Path("ahnentafel.pdf");
  Export(kAhnCmdExportPdf, pdf);
  ASSERT_GE(PdfPageCount(pdf), 1);
  const std::string printed = WordsOf(PdfText(pdf));
  // Gary is 4: the line's numbers continue from there.
  const std::string numbers = CommandOutput(
      "/usr/bin/python3 -c \"import sys\nn=4\nfor c in sys.argv[1]:\n n=2*n+int(c)\n "
      "print(n)\" " +
      steps);
  std::istringstream lines(numbers);
  std::string number, last;
  int g = 0;
  while (std::getline(lines, number)) {
    ++g;
    EXPECT_NE(printed.find(number + ". Line " + std::to_string(g)), std::string::npos)
        << number << " Line " << g;
    last = number;
  }
  EXPECT_EQ(g, 80);
  EXPECT_GT(last.size(), 20u) << "past 2^64";
  EXPECT_EQ(printed.find("gvx"), std::string::npos) << "the private words never show";

  const std::string rtf = Path("ahnentafel.rtf");
  Export(kAhnCmdExportRtf, rtf);
  const std::string read = WordsOf(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null"));
  EXPECT_NE(read.find(last + ". Line 80"), std::string::npos) << read.substr(0, 400);
  EXPECT_NE(read.find("2. Frank Father"), std::string::npos);
}

// The rich-text save dialog: its child template's Help button inside the system's dialog, the
// report saved as RTF where the user names it (read back with unrtf), and Cancel saving nothing.
TEST_F(AhnentafelViewTest, TheRichTextSaveDialogWritesTheReport) {
  Show(kCmdShowAhnentafel, 1);
  GenRpt* report = ReportView_Document(State().view_window);
  ASSERT_NE(report, nullptr);
  const std::string rtf = Path("saved.rtf");
  bool help = false;
  {
    DialogScript user({[&] {
                         help = AhnDescendant(GetActiveWindow(), kAhnSaveHelp) != nullptr;
                         DialogScript::EnterName(rtf);
                       },
                       DialogScript::Nothing});
    EXPECT_TRUE(SaveRtfDlg_Run(frame_, report, kAhnStrSaveTitle, kAhnStrRichTextFilter));
  }
  EXPECT_TRUE(help) << "the child template's Help button";
  const std::string read = WordsOf(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null"));
  EXPECT_NE(read.find("2. Frank Father. He was the son of 4. Gary Grandpa"), std::string::npos)
      << read;

  const std::string cancelled = Path("cancelled.rtf");
  DialogScript user({DialogScript::PressCancel, DialogScript::Nothing});
  EXPECT_FALSE(SaveRtfDlg_Run(frame_, report, kAhnStrSaveTitle, kAhnStrRichTextFilter));
  EXPECT_FALSE(std::ifstream(cancelled).good());
}

}  // namespace
