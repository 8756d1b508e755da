// Printing one picture (the picture view, kind 60) on the user's road: a scrapbook cell
// double-clicked opens the picture viewer, its Print opens "Print Picture", the size chosen
// there, then the print dialog and the PDF printer's file name. The picture's printed size,
// measured on pdftoppm's pixels, is the fit times the percentage; the texts read inches, or
// centimetres on a metric file; 5 % is refused with its message and the dialog stays open; a
// caption prints below the picture, and one taller than the page prints alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/scrapbook/view/scrap_cell.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/scrapbook/view/tests/album_fixture.h"
#include "app/scrapbook/viewer/pic_print.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace {

constexpr int kPrintCmdPersonScrapbook = 618;
constexpr int kPrintViewerPrint = 1005;
constexpr int kPrintProbeDpi = 50;

// The viewer, back after printing, closed (the main window is the active one by then).
void CloseViewer() {
  HWND viewer = FindWindow(nullptr, "View Picture");
  ASSERT_NE(viewer, nullptr);
  PostMessage(viewer, WM_COMMAND, IDCANCEL, 0);
}

class PrintPictureTest : public AlbumFixture {
 protected:
  // The album's one picture printed through the viewer at `percent`; the dialog's two texts.
  std::vector<std::string> Print(const char* percent, const std::string& pdf) {
    ShowView(kViewKindFamilyPage);
    Command(kPrintCmdPersonScrapbook);
    Pump();
    ScrapbookView* v = Scrapbook_ViewOf(State().view_window);
    EXPECT_NE(v, nullptr);
    std::vector<std::string> texts;
    const auto read = [&texts](HWND d) {
      texts.clear();
      for (int id : {kPrintPictureHeight, kPrintPictureWidth}) {
        char text[64] = {};
        GetDlgItemText(d, id, text, sizeof text);
        texts.emplace_back(text);
      }
    };
    DialogScript user({[] { PostMessage(GetActiveWindow(), WM_COMMAND, kPrintViewerPrint, 0); },
                       [&] {
                         HWND d = GetActiveWindow();
                         SetDlgItemText(d, kPrintPicturePercent, percent);
                         SendMessage(d, WM_COMMAND, MAKEWPARAM(kPrintPicturePercent, EN_UPDATE),
                                     reinterpret_cast<LPARAM>(GetDlgItem(d, kPrintPicturePercent)));
                         read(d);
                         DialogScript::PressOk();
                       },
                       DialogScript::PressOk, [&] { DialogScript::EnterName(pdf); }, CloseViewer});
    if (v != nullptr) SendMessage(v->cells[0], WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    Pump();
    return texts;
  }

  static double Inches(const std::string& text) { return std::atof(text.c_str()); }
};

TEST_F(PrintPictureTest, TheFittedSizeAndItsTexts) {
  struct Case {
    std::int32_t wp, hp, pw, ph;
    std::int32_t want_w, want_h;
  };
  // 1000 x 500 on 8 x 10 inches at 96 dpi: width-bound (r1 = 1.92 > r2 = 0.768).
  for (const Case& c : std::vector<Case>{{768, 960, 1000, 500, 768, 384},
                                         {768, 960, 300, 600, 480, 960},
                                         {768, 960, 768, 960, 768, 960}}) {
    std::int32_t w = 0, h = 0;
    PrintPicture_Fit(c.wp, c.hp, c.pw, c.ph, &w, &h);
    EXPECT_EQ(w, c.want_w) << c.pw << " x " << c.ph;
    EXPECT_EQ(h, c.want_h) << c.pw << " x " << c.ph;
  }
  // At 50 % of that fit: 2.00 inches high, 4.00 wide; 5.08 and 10.16 cm.
  EXPECT_EQ(PrintPicture_SizeText(0.5 * 384 / 96, false, true), "2.00\" high");
  EXPECT_EQ(PrintPicture_SizeText(0.5 * 768 / 96, false, false), "4.00\" wide");
  EXPECT_EQ(PrintPicture_SizeText(0.5 * 384 / 96, true, true), "5.08 cm. high");
  EXPECT_EQ(PrintPicture_SizeText(0.5 * 768 / 96, true, false), "10.16 cm. wide");
}

TEST_F(PrintPictureTest, ThePrintedSizeIsTheFitTimesThePercentage) {
  Album({{"", 0xC03010, ""}});
  // The album's picture is 60 x 40: replaced by a 1000 x 500 one, width-bound on the page.
  const std::string path = Path("wide.png");
  std::ofstream(path, std::ios::binary) << SolidPng(1000, 500, 0xC03010);
  FamilyFile* file = File();
  Undo_Begin(file, 0);
  const std::uint32_t wide = Pic_InsertFromFile(file, path.c_str(), 0);
  Attch_SetFlag(file, wide, ATTCH_IN_SCRAPBOOK, 1);
  Ind_SetAttach(file, 1, IND_ATTCHS, kAttachFirstScrapbook, wide);
  Attch_SetIndOwner(file, wide, ATTCH_IND_OWNER, 1);
  Undo_Begin(file, 0);
  double full_width = 0;
  for (const char* percent : {"100", "50", "10"}) {
    SCOPED_TRACE(percent);
    const std::string pdf = Path(std::string("at") + percent + ".pdf");
    const std::vector<std::string> texts = Print(percent, pdf);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("\" high"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("\" wide"), std::string::npos) << texts[1];
    const double high = Inches(texts[0]), width = Inches(texts[1]);
    EXPECT_NEAR(width, 2 * high, 0.011);
    if (full_width == 0) full_width = width;
    EXPECT_NEAR(width, full_width * std::atoi(percent) / 100.0, 0.011);
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const RECT box = ColourBoxes(pdf, 1, kPrintProbeDpi, {0xC03010})[0];
    ASSERT_GE(box.left, 0);
    EXPECT_NEAR(box.right - box.left + 1, width * kPrintProbeDpi, 2.0);
    EXPECT_NEAR(box.bottom - box.top + 1, high * kPrintProbeDpi, 2.0);
  }
}

TEST_F(PrintPictureTest, MetricTextsAFivePercentRefusalAndTheCaptionBelow) {
  Album({{"Harbour", 0x1060C0, ""}});
  Prefs_SetMeasureSystem(File(), 0);
  Undo_Begin(File(), 0);
  ShowView(kViewKindFamilyPage);
  Command(kPrintCmdPersonScrapbook);
  Pump();
  ScrapbookView* v = Scrapbook_ViewOf(State().view_window);
  ASSERT_NE(v, nullptr);
  std::string metric;
  const std::string pdf = Path("caption.pdf");
  boxes_.clear();
  DialogScript user({[] { PostMessage(GetActiveWindow(), WM_COMMAND, kPrintViewerPrint, 0); },
                     [] {
                       HWND d = GetActiveWindow();
                       SetDlgItemText(d, kPrintPicturePercent, "5");
                       DialogScript::PressOk();
                     },
                     [&] {
                       // Still open after the refusal: 50 is taken.
                       HWND d = GetActiveWindow();
                       SetDlgItemText(d, kPrintPicturePercent, "50");
                       SendMessage(d, WM_COMMAND, MAKEWPARAM(kPrintPicturePercent, EN_UPDATE), 0);
                       char text[64] = {};
                       GetDlgItemText(d, kPrintPictureWidth, text, sizeof text);
                       metric = text;
                       DialogScript::PressOk();
                     },
                     DialogScript::PressOk, [&] { DialogScript::EnterName(pdf); }, CloseViewer});
  SendMessage(v->cells[0], WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  Pump();
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.front().find("from 10 to 100"), std::string::npos) << boxes_.front();
  EXPECT_NE(metric.find(" cm. wide"), std::string::npos) << metric;
  // The caption lies below the picture.
  const RECT box = ColourBoxes(pdf, 1, kPrintProbeDpi, {0x1060C0})[0];
  ASSERT_GE(box.left, 0) << CommandOutput("pdfimages -list '" + pdf + "'") << PdfText(pdf);
  const std::string bbox = CommandOutput("pdftotext -bbox '" + pdf + "' -");
  const std::size_t at = bbox.find(">Harbour<");
  ASSERT_NE(at, std::string::npos) << bbox;
  const std::size_t y = bbox.rfind("yMin=\"", at);
  EXPECT_GT(std::atof(bbox.c_str() + y + 6) * kPrintProbeDpi / 72.0, box.bottom);
}

// A caption taller than the page leaves no room for the picture: the caption prints alone.
TEST_F(PrintPictureTest, ACaptionTallerThanThePagePrintsWithoutThePicture) {
  std::string caption = "Top";
  for (int k = 0; k < 150; ++k) caption += "\r\nx";
  Album({{caption, 0x2080C0, ""}});
  const std::string pdf = Path("tall.pdf");
  Print("100", pdf);
  ASSERT_EQ(PdfPageCount(pdf), 1);
  EXPECT_EQ(CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3"), "");
  EXPECT_EQ(ColourBoxes(pdf, 1, kPrintProbeDpi, {0x2080C0})[0].left, -1);
  const std::string text = WordsOf(PdfText(pdf));
  EXPECT_EQ(text.rfind("Top x x x", 0), 0u) << text;
}

}  // namespace
