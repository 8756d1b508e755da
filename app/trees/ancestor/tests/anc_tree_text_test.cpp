// The ancestor tree's box text is laid out once, on the screen at 100 %, and every road out of
// the view shows the same lines: File > Export View to PDF, File > Print to a file and the
// toolbar's zoom steps, on a family with long names and places. The PDF files are read back with
// pdftotext and the zoomed window with pixel probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/ancestor/tests/support/anc_screen_lines.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_window.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/dc.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"

namespace {

// Three generations with long names, births and deaths in long places: 1 the child, 2 and 3 the
// parents, 4 to 7 the grandparents.
const char* const kNames[] = {
    "Alexandrina Victoria Wettin-Saxe-Coburg", "Bartholomew Fitzwilliam Montgomery",
    "Constance Evangeline Featherstonehaugh",  "Desmond Aurelius Montgomery",
    "Euphemia Wilhelmina Cholmondeley",        "Ferdinand Maximilian Featherstonehaugh",
    "Georgiana Philippa Marjoribanks"};
const char16_t* const kPlaces[] = {u"Saint Mary-le-Bow, Cheapside, London, England",
                                   u"Kingston upon Hull, East Riding of Yorkshire, England",
                                   u"Newcastle upon Tyne, Northumberland, England"};

class AncTreeTextTest : public ViewFrameFixture, public testing::WithParamInterface<int> {
 protected:
  void RegisterKinds() override { ASSERT_TRUE(AncTree_Register()); }

  void SetUp() override {
    ViewFrameFixture::SetUp();
    list_ = PrinterList{{kPdfPrinter}, kPdfPrinter};
    printer_list_set_for_tests(&list_);
    MakeFile(Path("Tree.gvx"), 0);
    OpenFile(Path("Tree.gvx"));
    FamilyFile* file = State().current.file;
    for (int i = 0; i < 7; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file, i == 0 || i % 2 == 1 ? 1 : 2);
      StoredName name;
      Name_Parse(&name, kNames[i]);
      Ind_SetName(file, id, IND_NAME, name.bytes);
      Ind_SetFactDate(file, id, IND_DATE_0,
                      date_low(DateSet(1850 - 25 * (i / 2), 9, 12, kDateExact)), 0);
      Ind_SetFactLine(file, id, IND_LINE_0, kPlaces[i % 3]);
      Ind_SetFactDate(file, id, IND_DATE_1, date_low(DateSet(1920 - 3 * i, 11, 22, kDateExact)), 0);
      Ind_SetFactLine(file, id, IND_LINE_1, kPlaces[(i + 1) % 3]);
    }
    const auto couple = [&](std::uint32_t husband, std::uint32_t wife, std::uint32_t child) {
      const std::uint32_t family = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, husband, family, 1, 1);
      Fam_AttachSpouse(file, wife, family, 0, 1);
      Ind_AddToParents(file, child, family, kParentLinkNatural, 0, 0);
    };
    couple(2, 3, 1);
    couple(4, 5, 2);
    couple(6, 7, 3);
    Ini_PutString("Options", "Warnings", "False");
  }

  void TearDown() override {
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    AncTree_Unregister();
    printer_list_set_for_tests(nullptr);
    Draw_Term();
  }

  AncTreeState* Show() {
    ShowView(GetParam());
    return AncTree_State(State().view_window);
  }

  static void ExpectEveryLine(const std::vector<AncScreenLine>& screen, const std::string& text) {
    ExpectEveryLineIn(
        screen, [](const AncScreenLine& l) { return l.text; }, text);
  }

  // The bounds of the ink within a line's band, in window pixels, the view scrolled to the line
  // when it is out of sight; false when it cannot be brought into sight.
  bool Ink(AncTreeState* record, const AncScreenLine& line, RECT* ink) {
    HWND view = State().view_window;
    RECT client{};
    GetClientRect(view, &client);
    POINT from{}, to{};
    const auto place = [&] {
      View_LPtoDP(view, ViewPoint{line.band.left, line.band.top, 0, 1}, &from);
      View_LPtoDP(view, ViewPoint{line.band.right, line.band.bottom, 0, 1}, &to);
      return from.x >= 0 && from.y >= 0 && to.x <= client.right && to.y <= client.bottom;
    };
    if (!place()) {
      const ViewState& v = record->head;
      View_SetScrollPos(view, &record->head, line.band.left + v.margins.left - 60,
                        line.band.top + v.margins.top - 60);
      UpdateWindow(view);
      if (!place()) return false;
    }
    *ink = RECT{to.x, to.y, from.x, from.y};
    HDC dc = GetDC(view);
    for (int y = from.y; y < to.y; ++y) {
      for (int x = from.x; x < to.x; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if ((c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80) {
          *ink = RECT{std::min<LONG>(ink->left, x), std::min<LONG>(ink->top, y),
                      std::max<LONG>(ink->right, x + 1), std::max<LONG>(ink->bottom, y + 1)};
        }
      }
    }
    ReleaseDC(view, dc);
    if (ink->right < ink->left) *ink = RECT{};
    return true;
  }

  PrinterList list_;
};

TEST_P(AncTreeTextTest, ExportedAndPrintedChartsHoldEveryLineTheScreenShows) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  const std::vector<AncScreenLine> screen = AncScreenLines(record);
  // A name, a birth and a death line in each of the 7 boxes at least.
  ASSERT_GE(screen.size(), 21u);

  const auto [exported, printed] = ExportedAndPrintedText(
      [this](int id) { Command(id); }, Path("exported.pdf"), Path("printed.pdf"));
  ASSERT_FALSE(exported.empty()) << "File > Export View > To Acrobat wrote no text";
  ExpectEveryLine(screen, exported);
  ASSERT_FALSE(printed.empty()) << "File > Print wrote no text";
  ExpectEveryLine(screen, printed);
}

TEST_P(AncTreeTextTest, EveryZoomStepShowsEveryLineOfEveryBoxAtItsLaidWidth) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  const std::vector<AncScreenLine> screen = AncScreenLines(record);
  ASSERT_GE(screen.size(), 21u);
  // A step in (200 %), back, and a step out (75 %).
  for (const int step : {kViewCmdZoomIn, kViewCmdZoomOut, kViewCmdZoomOut}) {
    Command(step);
    UpdateWindow(State().view_window);
    SCOPED_TRACE(testing::Message() << "at " << record->head.scale / 100 << " %");
    for (const AncScreenLine& line : screen) {
      RECT ink{};
      ASSERT_TRUE(Ink(record, line, &ink)) << "\"" << line.text << "\" is out of sight";
      // The whole text, not a shorter form of it: its ink is nearly as wide as it was laid.
      POINT from{}, end{};
      View_LPtoDP(State().view_window, ViewPoint{line.band.left, line.band.top, 0, 1}, &from);
      View_LPtoDP(State().view_window, ViewPoint{line.band.left + line.width, line.band.top, 0, 1},
                  &end);
      EXPECT_GE(ink.right - ink.left, (end.x - from.x) * 0.85) << "\"" << line.text << "\"";
    }
  }
}

TEST_P(AncTreeTextTest, BirthAndDeathLinesAreSetInOneSize) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  const std::vector<AncScreenLine> screen = AncScreenLines(record);
  const auto starts = [](const AncScreenLine& l, const char* head) {
    return l.text.rfind(head, 0) == 0;
  };
  int pairs = 0;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (!starts(screen[i], "b.:")) continue;
    for (std::size_t j = i + 1; j < screen.size() && !starts(screen[j], "b.:"); ++j) {
      if (!starts(screen[j], "d.:")) continue;
      SCOPED_TRACE(screen[i].text);
      ++pairs;
      EXPECT_EQ(screen[i].band.bottom - screen[i].band.top,
                screen[j].band.bottom - screen[j].band.top);
      // Capitals and descenders alike on the screen: the inks are as tall.
      RECT birth{}, death{};
      ASSERT_TRUE(Ink(record, screen[i], &birth));
      ASSERT_TRUE(Ink(record, screen[j], &death));
      EXPECT_NEAR(birth.bottom - birth.top, death.bottom - death.top, 1);
      break;
    }
  }
  EXPECT_EQ(pairs, 7) << "a birth and a death line in every box";
}

// The ancestor tree and the standard pedigree.
INSTANTIATE_TEST_SUITE_P(Kinds, AncTreeTextTest,
                         testing::Values(kViewKindAncestorTree, kViewKindStandardPedigree));

}  // namespace
