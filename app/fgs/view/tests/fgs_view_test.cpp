// The family group sheet's view in the real main frame as gvx starts it: View > Family Group
// Sheet (207) on a three-generation family, the rebuild on a new current individual and on a
// deleted one, File > Export View to PDF and the off-screen runs of the Family Page and the facts
// pages read back with pdfinfo and pdftotext, the format dialog through the Format command with
// its undo step, an off-screen run that fails after an edit, and the batch's one question.
#include "app/fgs/view/fgs_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/fgs/view/fgs_format_dialog.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/frame/frame_commands.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_messages.h"
#include "platform/win/button.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdShowSheet = 207;
constexpr int kCmdFormat = 309;
constexpr int kCmdUndo = 120;
constexpr int kCmdExportPdf = 658;

const char* const kNames[7] = {"Carl Berg", "Adam Berg", "Beth Lund", "Gus Berg",
                               "Hilda Moe", "Olaf Lund", "Petra Sand"};

class FgsViewTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    printers_ = PrinterList{{"PDF file"}, "PDF file"};
    printer_list_set_for_tests(&printers_);
  }
  void SetUp() override {
    ViewFrameFixture::SetUp();
    const std::string path = Path("Family.gvx");
    MakeFile(path, 0);
    OpenFile(path);
    AddThreeGenerations(kNames);
    Ind_SetFactLine(File(), kChild, IND_MEDICAL, u"Broke an arm\r\nFever\r\rMeasles");
    Ind_SetFactLine(File(), kFather, IND_CITY, u"Uppsala");
    // The sheet shows the standard page, then the parents' address and medical sections.
    const StyleSet set = Style_GetSet(File(), 4);
    const std::uint32_t fields[] = {FGS_FGS_PAGE, FGS_ADDRESS, FGS_MEDICAL, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
      Style_SetValue(File(), set, 0, 0, StyleKey_Make(0, i + 1), fields[i], 0);
    }
    Undo_Begin(File(), 0);
    // The settings file outlives a run: each test starts with the warnings on.
    Ini_PutString("Options", "Warnings", "True");
    MsgBox_Initialize();
  }
  void TearDown() override {
    Print_Reset();
    ViewFrameFixture::TearDown();
    printer_list_set_for_tests(nullptr);
    Draw_Term();
  }
  // A frame command that prints: OK in the print dialog, then the PDF file's name; the print
  // dialog's caption.
  std::string PrintTo(int command, const std::string& pdf,
                      std::deque<std::function<void()>> before = {}) {
    std::string caption;
    before.push_back([&] {
      char text[128] = "";
      GetWindowText(GetActiveWindow(), text, sizeof text);
      caption = text;
      DialogScript::PressOk();
    });
    before.push_back([&] { DialogScript::EnterName(pdf); });
    before.push_back(DialogScript::Nothing);
    DialogScript user(std::move(before));
    Command(command);
    Pump();
    return caption;
  }
  PrinterList printers_;
  FamilyFile* File() { return State().current.file; }
  std::uint32_t Family() { return Ind_GetMarriage(File(), kFather, 1); }
  FgsView* Show(std::uint32_t ind, std::uint32_t mrg) {
    Frame_SetSelection(frame_, ind, mrg);
    Command(kCmdShowSheet);
    Pump();
    return FGSheet_Record(State().view_window);
  }
  std::string Name(std::uint32_t ind) {
    const char* t =
        Fact_Text(File(), ind, 0, 0, 0, 0, IND_NAME, 1, 0, IND_NAME, 0, 0, 0, 0, 0, 0, 0);
    return t != nullptr ? t : "";
  }
  static constexpr std::uint32_t kChild = 1;
  static constexpr std::uint32_t kFather = 2;
  static constexpr std::uint32_t kMother = 3;
};

std::size_t Find(const std::string& text, const std::string& what, std::size_t from = 0) {
  return WordsOf(text).find(WordsOf(what), from);
}

TEST_F(FgsViewTest, TheCommandShowsTheFamilyAndExportViewWritesEveryPage) {
  FgsView* sheet = Show(kFather, Family());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(State().view, kViewKindFamilyGroupSheet);
  ASSERT_GE(sheet->pageCount, 1u);
  EXPECT_EQ(sheet->head.pagesDown, sheet->pageCount);
  const std::string pdf = Path("sheet.pdf");
  {
    DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    Command(kCmdExportPdf);
  }
  ASSERT_TRUE(std::filesystem::exists(pdf)) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(PdfPageCount(pdf), static_cast<int>(sheet->pageCount));
  const std::string text = WordsOf(PdfText(pdf));
  // The couple, their child, then the detail sections of the parents in their order.
  const std::size_t husband = Find(text, "Adam Berg");
  const std::size_t wife = Find(text, "Beth Lund");
  const std::size_t child = Find(text, "Carl Berg", wife);
  const std::size_t address = Find(text, String_Load(16040), child);
  const std::size_t city = Find(text, "Uppsala", address);
  ASSERT_NE(husband, std::string::npos) << text;
  EXPECT_LT(husband, wife);
  EXPECT_NE(child, std::string::npos) << text;
  EXPECT_NE(address, std::string::npos) << text;
  EXPECT_NE(city, std::string::npos) << text;
  EXPECT_NE(Find(text, String_Load(16041)), std::string::npos) << text;
}

TEST_F(FgsViewTest, ANewCurrentIndividualRebuildsAndADeletedOneLeavesAnEmptyForm) {
  FgsView* sheet = Show(kFather, Family());
  ASSERT_NE(sheet, nullptr);
  ASSERT_GE(sheet->personCount, 2u);
  EXPECT_EQ(sheet->persons[0], kFather);
  // The grandparents' family: Adam is now the child of the sheet.
  const std::uint32_t grandfather = 4;
  Frame_SetSelection(frame_, grandfather, Ind_GetMarriage(File(), grandfather, 1));
  SendMessage(State().view_window, kMsgViewIndChanged, 0, 0);
  ASSERT_GE(sheet->personCount, 3u);
  EXPECT_EQ(sheet->persons[0], grandfather);
  EXPECT_EQ(sheet->persons[2], kFather);
  // The current individual and family deleted under the view: an empty form, nothing read from
  // the records that went.
  State().current.current_ind = 999;
  State().current.current_mrg = 999;
  SendMessage(State().view_window, kMsgViewIndChanged, 0, 0);
  EXPECT_EQ(sheet->personCount, 0u);
  EXPECT_NE(sheet->head.blankChart, 0u);
  EXPECT_GE(sheet->pageCount, 1u);
  // A family current again shows its sheet, not the form.
  Frame_SetSelection(frame_, kFather, Family());
  SendMessage(State().view_window, kMsgViewIndChanged, 0, 0);
  EXPECT_EQ(sheet->head.blankChart, 0u);
  EXPECT_GE(sheet->personCount, 3u);
}

TEST_F(FgsViewTest, TheFormatDialogStoresItsSettingInOneUndoStepAndAnswersOnlyAChange) {
  ASSERT_NE(Show(kFather, Family()), nullptr);
  const StyleSet set = Style_GetSet(File(), 4);
  const StyleKey key = StyleKey_Make(kFgsKeyNewPagePerPerson, 0);
  auto dialog_says = [&](bool expect_on, bool toggle, int button) {
    return [=] {
      HWND d = GetActiveWindow();
      char caption[64] = "";
      GetWindowText(d, caption, sizeof caption);
      EXPECT_STREQ(caption, "Family Group Sheet Format");
      EXPECT_EQ(IsDlgButtonChecked(d, kIdcFgsNewPagePerPerson) == BST_CHECKED, expect_on);
      if (toggle) SendMessage(GetDlgItem(d, kIdcFgsNewPagePerPerson), BM_CLICK, 0, 0);
      PostMessage(d, WM_COMMAND, button, 0);
    };
  };
  // A file without the setting opens with the box clear; OK without a change stores 0.
  {
    DialogScript user({dialog_says(false, false, IDOK), DialogScript::Nothing});
    EXPECT_EQ(FgsFmtDlg_Box(frame_, set, 4, &State().current), 0);
  }
  // Through the view's Format command: toggled and confirmed, stored as step 57.
  {
    DialogScript user({dialog_says(false, true, IDOK), DialogScript::Nothing});
    Command(kCmdFormat);
    Pump();
  }
  EXPECT_EQ(Style_GetValue(File(), set, 0, 0, key), 1u);
  EXPECT_EQ(Undo_GetOp(File()), kUndoOpFgsFormat);
  FgsView* sheet = FGSheet_Record(State().view_window);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->runPersonsTogether, 0u) << "the view was built again with the new setting";
  // Toggled and cancelled: nothing stored.
  {
    DialogScript user({dialog_says(true, true, IDCANCEL), DialogScript::Nothing});
    EXPECT_EQ(FgsFmtDlg_Box(frame_, set, 4, &State().current), 0);
  }
  EXPECT_EQ(Style_GetValue(File(), set, 0, 0, key), 1u);
  // Undo takes the step back.
  Command(kCmdUndo);
  Pump();
  EXPECT_EQ(Style_GetValue(File(), Style_GetSet(File(), 4), 0, 0, key), 0u);
}

TEST_F(FgsViewTest, TheMarriageFactsPageExportsHusbandAndWifeOnly) {
  Frame_SetSelection(frame_, kFather, Family());
  const std::string pdf = Path("marriage.pdf");
  EXPECT_NE(Frame_GroupSheet(State(), 3, false, pdf.c_str()), 0);
  const std::string text = WordsOf(PdfText(pdf));
  EXPECT_NE(Find(text, "Adam Berg"), std::string::npos) << text;
  EXPECT_NE(Find(text, "Beth Lund"), std::string::npos) << text;
  EXPECT_EQ(Find(text, "Carl Berg"), std::string::npos) << text;
  // An individual's details: the medical text split at each of its line ends.
  Frame_SetSelection(frame_, kChild, 0);
  const std::string details = Path("details.pdf");
  EXPECT_NE(Frame_GroupSheet(State(), 2, false, details.c_str()), 0);
  const std::string lines = PdfText(details);
  EXPECT_NE(lines.find("Broke an arm\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Fever\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Measles"), std::string::npos) << lines;
}

TEST_F(FgsViewTest, AFailedRunWritesNothingAndKeepsTheUsersEdit) {
  Frame_SetSelection(frame_, kFather, Family());
  // A folder nothing can be written into, whoever runs the test: its name is a plain file's.
  const std::filesystem::path folder = Path("locked");
  std::ofstream(folder) << "not a folder";
  const std::string blocked = (folder / "sheet.pdf").string();
  const std::string open = Path("open.pdf");
  // The failures: the export's file cannot be made (told, and cleared by the export itself),
  // or memory runs short as the sheet's window is made (error 406, which the run absorbs). With
  // commits held (a view switch in progress) the run's own step cannot commit the edit first.
  const struct {
    bool held;
    bool memory;
    const char* typed;
  } cases[] = {
      {false, false, "Adam Bergman"},
      {true, false, "Adam Bergstrom"},
      {false, true, "Adam Bergqvist"},
      {true, true, "Adam Bergholm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The user's edit, still in the file's current step.
    Undo_Begin(File(), 53);
    StoredName name;
    Name_Parse(&name, c.typed);
    Ind_SetName(File(), kFather, IND_NAME, name.bytes);
    DB_SetNoUndo(File(), c.held ? 1 : 0);
    boxes_.clear();
    const std::string& pdf = c.memory ? open : blocked;
    if (c.memory) memory_fail_next(1);
    EXPECT_EQ(Frame_GroupSheet(State(), 1, false, pdf.c_str()), 0);
    memory_fail_next(0);
    DB_SetNoUndo(File(), 0);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    if (!c.memory) {
      EXPECT_FALSE(boxes_.empty()) << "the failure is told";
    }
    EXPECT_EQ(Name(kFather), c.typed) << "the run rolled back only its own step";
  }
}

TEST_F(FgsViewTest, TheFamilyPagesPrintCommandPrintsTheStandardPageOffScreen) {
  Frame_SetSelection(frame_, kFather, Family());
  const std::string pdf = Path("standard.pdf");
  boxes_.clear();
  const std::string caption = PrintTo(600, pdf);
  EXPECT_EQ(caption, String_Load(1578));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_[0], String_Load(kFgsStrOffscreenPrint));
  ASSERT_EQ(PdfPageCount(pdf), 1) << "the standard page alone";
  const std::string text = WordsOf(PdfText(pdf));
  const std::size_t husband = Find(text, "Adam Berg");
  EXPECT_NE(husband, std::string::npos) << text;
  EXPECT_LT(husband, Find(text, "Carl Berg"));
  EXPECT_EQ(Find(text, String_Load(16040)), std::string::npos) << "no detail section";
  // A probe of the printed page: its ink lies within the page and fills part of it.
  ASSERT_EQ(std::system(
                ("pdftoppm -gray -r 24 -singlefile '" + pdf + "' '" + Path("probe") + "'").c_str()),
            0);
  std::ifstream pgm(Path("probe.pgm"), std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  pgm >> magic >> width >> height >> depth;
  pgm.get();
  std::string pixels(static_cast<std::size_t>(width) * height, '\0');
  pgm.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  ASSERT_EQ(magic, "P5");
  int dark_rows = 0;
  for (int y = 0; y < height; ++y) {
    bool dark = false;
    for (int x = 0; x < width && !dark; ++x) {
      dark = static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]) < 128;
    }
    dark_rows += dark ? 1 : 0;
  }
  EXPECT_GT(dark_rows, height / 10);
  EXPECT_LT(dark_rows, height);
}

TEST_F(FgsViewTest, ABatchWithAMemberWithoutAMarriageAsksOnceAndFollowsTheAnswer) {
  const std::uint32_t aunt = Fam_NewIndividual(File(), 2);
  StoredName name;
  Name_Parse(&name, "Ida Berg");
  Ind_SetName(File(), aunt, IND_NAME, name.bytes);
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer);
    Group_Clear(File(), kGroupCommon);
    for (const std::uint32_t id : {kFather, kChild, aunt}) Group_Add(File(), kGroupCommon, id);
    ASSERT_NE(Show(kFather, Family()), nullptr);
    boxes_.clear();
    answers_ = {answer};
    const std::string pdf = Path(answer == IDYES ? "yes.pdf" : "no.pdf");
    PrintTo(kCmdViewBatchPrint, pdf, {DialogScript::PressOk});
    const int asked =
        static_cast<int>(std::count_if(boxes_.begin(), boxes_.end(), [](const std::string& b) {
          return b == String_Load(kFgsStrBatchNoMarriage);
        }));
    EXPECT_EQ(asked, 1) << "one question for the two members without a marriage";
    const std::string text = WordsOf(PdfText(pdf));
    EXPECT_NE(Find(text, "Adam Berg"), std::string::npos) << text;
    EXPECT_EQ(Find(text, "Ida Berg") != std::string::npos, answer == IDYES) << text;
  }
}

}  // namespace
