// The descendant tree's box text is laid out once, on the screen at 100 %, and every road out of
// the view shows the same lines: File > Export View to PDF and File > Print to a file, on a
// family with long names and places, read back with pdftotext against the text Edit > Copy
// gives (the boxes' lines as the screen composes them).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_frame.h"
#include "platform/win/clipboard.h"
#include "platform/win/common_dialog.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/tests/support/clipboard_text.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

constexpr int kCmdExportPdf = 658;

constexpr int kDescendantSet = 2;
// A fact item's date with its place, labelled.
constexpr std::uint32_t kDateAndPlace = 770;

const char16_t* const kPlaces[] = {u"Saint Mary-le-Bow, Cheapside, London, England",
                                   u"Kingston upon Hull, East Riding of Yorkshire, England",
                                   u"Newcastle upon Tyne, Northumberland, England"};

class DescTreeTextTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override { DescTreeView_Register(); }

  void SetUp() override {
    ViewFrameFixture::SetUp();
    list_ = PrinterList{{kPdfPrinter}, kPdfPrinter};
    printer_list_set_for_tests(&list_);
    // A couple, their three children, a son's wife and their daughter.
    MakeFile(Path("Desc.gvx"), 0);
    OpenFile(Path("Desc.gvx"));
    FamilyFile* file = State().current.file;
    const char* const names[] = {
        "Bartholomew Fitzwilliam Montgomery", "Constance Evangeline Featherstonehaugh",
        "Desmond Aurelius Montgomery",        "Euphemia Wilhelmina Montgomery",
        "Ferdinand Maximilian Montgomery",    "Georgiana Philippa Marjoribanks",
        "Alexandrina Victoria Montgomery"};
    const int sexes[] = {1, 2, 1, 2, 1, 2, 2};
    for (int i = 0; i < 7; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file, sexes[i]);
      StoredName name;
      Name_Parse(&name, names[i]);
      Ind_SetName(file, id, IND_NAME, name.bytes);
      Ind_SetFactDate(file, id, IND_DATE_0,
                      date_low(DateSet(1800 + 25 * (i / 2), 9, 12, kDateExact)), 0);
      Ind_SetFactLine(file, id, IND_LINE_0, kPlaces[i % 3]);
      Ind_SetFactDate(file, id, IND_DATE_1, date_low(DateSet(1880 + 3 * i, 11, 22, kDateExact)), 0);
      Ind_SetFactLine(file, id, IND_LINE_1, kPlaces[(i + 1) % 3]);
    }
    const std::uint32_t first = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, 1, first, 1, 0);
    Fam_AttachSpouse(file, 2, first, 0, 0);
    for (std::uint32_t child : {3u, 4u, 5u}) {
      Ind_AddToParents(file, child, first, kParentLinkNatural, 0, 0);
    }
    const std::uint32_t second = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, 3, second, 1, 0);
    Fam_AttachSpouse(file, 6, second, 0, 0);
    Ind_AddToParents(file, 7, second, kParentLinkNatural, 0, 0);
    // Boxes of a name, then the birth and the death with their places.
    const StyleSet set = Style_GetSet(file, kDescendantSet);
    const std::uint32_t items[] = {IND_NAME, IND_DATE_0, IND_DATE_1};
    for (std::uint32_t n = 1; n <= 3; ++n) {
      Style_SetValue(file, set, 0, 0, StyleKey_Make(0, n), items[n - 1], 0);
    }
    Style_SetValue(file, set, 0, 0, StyleKey_Make(3, 2), kDateAndPlace, 0);
    Style_SetValue(file, set, 0, 0, StyleKey_Make(3, 3), kDateAndPlace, 0);
    Ini_PutString("Options", "Warnings", "False");
  }
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    Ini_PutString("Options", "Warnings", nullptr);
    Print_Reset();
    FrameFixture::TearDown();
    DescTreeView_Unregister();
    printer_list_set_for_tests(nullptr);
    Draw_Term();
    ErrorClear();
  }

  // The boxes' lines as Edit > Copy gives them: composed on the screen at 100 %.
  std::vector<std::string> ScreenLines() {
    SendMessage(State().view_window, WM_COMMAND, kViewCmdCopy, 0);
    std::vector<std::string> lines;
    std::istringstream in(ClipboardText());
    for (std::string line; std::getline(in, line);) {
      if (!WordsOf(line).empty()) lines.push_back(line);
    }
    return lines;
  }

  PrinterList list_;
};

TEST_F(DescTreeTextTest, ExportedAndPrintedChartsHoldEveryLineTheScreenShows) {
  ShowView(kViewKindDescendantTree);
  ASSERT_NE(DescTreeView_Record(State().view_window), nullptr);
  const std::vector<std::string> screen = ScreenLines();
  // A name, a birth and a death line in each of the 7 boxes at least.
  ASSERT_GE(screen.size(), 21u);
  const auto same = [](const std::string& line) { return line; };

  // The long names make a tree wider than a page: the export asks how to lay it out (one
  // large page, as it stands, is taken) before or after the file's name.
  const auto answer = [](const std::string& name) {
    return [name] {
      if (GetDlgItem(GetActiveWindow(), edt1) != nullptr) {
        DialogScript::EnterName(name);
      } else {
        DialogScript::PressOk();
      }
    };
  };
  const std::string exported_pdf = Path("exported.pdf"), printed_pdf = Path("printed.pdf");
  {
    DialogScript user({answer(exported_pdf), answer(exported_pdf), DialogScript::Nothing});
    Command(kCmdExportPdf);
  }
  {
    DialogScript user({DialogScript::PressOk, answer(printed_pdf), DialogScript::Nothing});
    Command(kCmdViewPrint);
  }
  const std::string exported = PdfText(exported_pdf), printed = PdfText(printed_pdf);
  ASSERT_FALSE(exported.empty()) << "File > Export View > To Acrobat wrote no text";
  ExpectEveryLineIn(screen, same, exported);
  ASSERT_FALSE(printed.empty()) << "File > Print wrote no text";
  ExpectEveryLineIn(screen, same, printed);
}

}  // namespace
