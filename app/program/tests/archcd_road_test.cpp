// Kithseek > Archive CD (219) on the user's road: the command sent to the frame with a name-index
// CD made by adbmake in the CD drive opens the archive-CD viewer (view kind 22) on it, with its
// About box and, the first time, its terms; the main menu's popups then follow the viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/exchange/merge/file_merge.h"
#include "app/exchange/merge/tests/support/include_everyone.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseekcd/panes/tests/support/image_cd.h"
#include "app/kithseekcd/panes/tests/support/tree_cd.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_about.h"
#include "app/records/ind_record.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/store/family_file.h"
#include "tools/famtool/dump.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/textviewer/text_viewer.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/drives.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

std::vector<std::string> shown;

class ArchiveCdRoadTest : public FrameFixture {
 protected:
  bool RealViews() const override { return true; }
  void SetUp() override {
    FrameFixture::SetUp();
    Ini_PutSection("KithseekCD", "");
    std::string message;
    ASSERT_TRUE(TestCd_MakeNameCd(Path("disc"), {}, &message)) << message;
    drive_ = std::make_unique<TestCdDrive>(Path("disc") + "/cd", "NAMECD");
    // The program counts its drives as it starts; this one came after.
    drives_count();
    shown.clear();
    KsAbout_SetShownHook([](HWND box) {
      char caption[256] = {};
      GetWindowText(box, caption, sizeof caption);
      shown.emplace_back(caption);
      PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    TextViewer_SetOpenedHook([](const TextViewerRecord& viewer) {
      shown.emplace_back(viewer.caption);
      PostMessage(viewer.dialog, WM_COMMAND, IDOK, 0);
    });
    const std::string path = Path("People.gvx");
    MakeFile(path, 4, 1);
    OpenFile(path);
  }
  void TearDown() override {
    KsAbout_SetShownHook(nullptr);
    TextViewer_SetOpenedHook(nullptr);
    FrameFixture::TearDown();
    drive_.reset();
    drives_count();
    Ini_PutSection("KithseekCD", "");
  }
  KsViewRecord* Viewer() { return KsView_FromState(View_GetState(State().view_window)); }

  std::unique_ptr<TestCdDrive> drive_;
};

TEST_F(ArchiveCdRoadTest, ArchiveCdOpensTheViewerOnTheCdInTheDrive) {
  ASSERT_TRUE(Choose(219)) << "Kithseek > Archive CD is offered";
  Pump();
  ASSERT_EQ(State().view, kViewKindArchiveCdViewer);
  KsViewRecord* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowMode, kKsModeNameIndex);
  EXPECT_STREQ(viewer->cdPath, "D:\\");
  EXPECT_EQ(viewer->dbOpen, 1u);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"About this Telvarin Data CD", "Terms of Use: LICENSE.DOC"}));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // The menus follow the viewer: nothing is marked on its index, so Print is grey and named for
  // the CD; Clear Search waits for a search; the People popup does not apply.
  HMENU file = OpenPopup(kPopupFile);
  EXPECT_EQ(ItemState(file, 106), "G");
  EXPECT_EQ(ItemText(file, 106), String_Load(374));
  EXPECT_EQ(ItemState(file, 107), "G");
  HMENU edit = OpenPopup(kPopupEdit);
  EXPECT_EQ(ItemState(edit, 131), "G");
  EXPECT_EQ(ItemState(edit, 130), viewer->goToEnabled != 0 ? "E" : "G");
  EXPECT_EQ(ItemState(edit, 121), "G");
  HMENU view = OpenPopup(kPopupView);
  EXPECT_EQ(ItemState(view, 201), "E");
  HMENU books = OpenPopup(kPopupBooks);
  for (int id : {233, 425, 234, 235}) EXPECT_EQ(ItemState(books, id), "G") << id;
  HMENU people = OpenPopup(kPopupPeople);
  for (int id : ItemIds(people)) {
    if (id > 0) {
      EXPECT_EQ(ItemState(people, id).substr(0, 1), "G") << id;
    }
  }

  // Back on the Family Page the CD is closed with its position; the viewer again shows no terms.
  Command(201);
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_EQ(viewer->dbOpen, 0u);
  shown.clear();
  Command(219);
  Pump();
  EXPECT_EQ(State().view, kViewKindArchiveCdViewer);
  EXPECT_EQ(shown, std::vector<std::string>{"About this Telvarin Data CD"});
}

// A data CD of trees: choosing its record tab shows the tree behind the entry read-only in place
// of the user's file; Merge then brings the tree's people into the user's file.
class ArchiveCdTreeRoadTest : public ArchiveCdRoadTest {
 protected:
  void SetUp() override {
    ArchiveCdRoadTest::SetUp();
    FileMergeUi ui;
    ui.include = IncludeEveryone;
    ui.decide = [](MergeContext*, MatchContext*, int) { return 1; };
    ui.sources = [](MergeContext*, int) { return 1; };
    ui.likely = [](MergeContext*, MatchContext*) { return 1; };
    ui.unmatched = [](MergeContext*) { return 1; };
    ui.complete = [](HWND, MergeContext*, MatchContext*) {};
    ui.pick = [](HWND, MergeContext*, std::uint32_t) { return 0u; };
    FileMerge_SetUi(&ui);
    std::vector<std::string> packed;
    for (int people : {7, 3}) {
      const std::string tree = Path("tree" + std::to_string(people) + ".gvx");
      MakeFile(tree, people, 1);
      packed.push_back(TreeCd_Pack(tree, tree));
      ASSERT_FALSE(packed.back().empty());
    }
    std::string error;
    ASSERT_TRUE(TreeCd_Write(Path("treecd"), packed, &error)) << error;
    drive_->Insert(Path("treecd"), "TREECD");
  }
  void TearDown() override {
    FileMerge_SetUi(nullptr);
    ArchiveCdRoadTest::TearDown();
  }
  static std::string Dump(FamilyFile* file) {
    std::ostringstream out;
    Famtool_Dump(file, false, out);
    return out.str();
  }
  // A click on the tab, as the user makes it.
  void ClickTab(KsViewRecord* viewer, int tab) {
    const int x = viewer->tabs[tab].x + viewer->tabWidth / 3;
    const int y = viewer->tabs[tab].y + viewer->tabHeight / 2;
    SendMessage(viewer->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(viewer->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
  }
};

TEST_F(ArchiveCdTreeRoadTest, ATreeShowsReadOnlyInPlaceOfTheFileAndMergesIntoIt) {
  const std::string user = State().current.file_path.data();
  const std::string before = Dump(State().current.file);
  ASSERT_TRUE(Choose(219));
  Pump();
  KsViewRecord* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(viewer->windowMode, kKsModeArchive);
  ASSERT_EQ(viewer->recordStyle, 4);
  const std::int16_t entry_tab = viewer->tabOfIndirect;
  ASSERT_EQ(viewer->curTab, entry_tab);

  ClickTab(viewer, viewer->tabOfRecord);
  FrameDoc& doc = State().current;
  ASSERT_TRUE(doc.cd_tree_mode);
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_TRUE(DB_IsReadOnly(doc.file));
  EXPECT_EQ(Ind_InUseCount(doc.file), 7u);
  const std::string first = doc.file_path.data();
  EXPECT_NE(first, user);
  EXPECT_STREQ(State().saved.file_path.data(), user.c_str());
  EXPECT_EQ(Dump(State().saved.file), before) << "the user's file is left as it was";

  // Kithseek > Archive CD shows the viewer again on the CD it kept open, at the tab before.
  shown.clear();
  ASSERT_TRUE(Choose(219));
  Pump();
  ASSERT_EQ(State().view, kViewKindArchiveCdViewer);
  EXPECT_TRUE(shown.empty()) << "no About box: the CD was not opened again";
  EXPECT_EQ(viewer->curTab, entry_tab);

  // The second tree, while the first is shown, gets a file of its own.
  HWND list = GetDlgItem(viewer->hwnd, 1018);
  ASSERT_NE(list, nullptr);
  SendMessage(list, 2065, 1, 1);
  ClickTab(viewer, viewer->tabOfRecord);
  ASSERT_TRUE(State().current.cd_tree_mode);
  EXPECT_EQ(Ind_InUseCount(State().current.file), 3u);
  const std::string second = State().current.file_path.data();
  EXPECT_NE(second, first);
  EXPECT_NE(::access(first.c_str(), F_OK), 0) << "the first tree's file went with it";

  // Merge (258): the tree's people come into the user's file, and the viewer shows its CD.
  answers_ = {IDNO, IDYES};
  Command(258);
  Pump();
  EXPECT_FALSE(State().current.cd_tree_mode);
  EXPECT_STREQ(State().current.file_path.data(), user.c_str());
  EXPECT_EQ(Ind_InUseCount(State().current.file), 4u + 3u);
  EXPECT_NE(::access(second.c_str(), F_OK), 0) << "the tree's file is deleted";
  EXPECT_EQ(State().view, kViewKindArchiveCdViewer);
}

}  // namespace

// An archive CD of page images: the record tab shows the record's page; pages marked with Edit >
// Select Page print one to a PDF page with their captions through File > Print (609 to the
// frame, kind 23 off screen, the print dialog answered as a user does).
class ArchiveCdImageRoadTest : public ArchiveCdRoadTest {
 protected:
  void SetUp() override {
    ArchiveCdRoadTest::SetUp();
    // gvx's start-up registers the image viewer with the picture controls, and the views'
    // scrolling pane (winmain.cpp).
    ImgVwr_RegisterClass();
    ScrollPane_Register();
    std::string error;
    ASSERT_TRUE(ImageCd_Write(Path("imagecd"), 4, "Parish registers", false, {}, &error)) << error;
    drive_->Insert(Path("imagecd"), "IMAGECD");
  }
  void TearDown() override {
    ArchiveCdRoadTest::TearDown();
    // The printed pages' drawing objects go, as the other printing road tests let them go.
    Draw_Term();
  }
  KsViewRecord* ShowImagePage() {
    if (!Choose(219)) return nullptr;
    Pump();
    KsViewRecord* viewer = Viewer();
    if (viewer == nullptr || viewer->recordStyle != 2) return nullptr;
    SendMessage(viewer->hwnd, kKsMsgSelectTab, 7, 0);
    Pump();
    return viewer;
  }
  void NextPage(KsViewRecord* viewer) {
    SendMessage(viewer->hwnd, WM_KEYDOWN, VK_NEXT, 0);
    Pump();
  }
  // File > Print as the menu sends it, the print dialog's OK and the file's name.
  void PrintTo(KsViewRecord* viewer, const std::string& pdf) {
    // The scripted user answers when the program waits for nothing but input; the viewer's CD
    // watch would keep it waiting on its timer instead.
    KillTimer(viewer->hwnd, kKsTimerCd);
    DialogScript user(
        {DialogScript::PressOk, [&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    ASSERT_TRUE(Choose(106));
    Pump();
  }
  // The colour (0xRRGGBB) at the middle of the picture area of page n, 50 dots a inch.
  static std::uint32_t PagePixel(const std::string& pdf, int page, double x, double y) {
    const std::string ppm = pdf + "-" + std::to_string(page);
    std::system(("pdftoppm -r 50 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                 " -singlefile '" + pdf + "' '" + ppm + "'")
                    .c_str());
    FILE* f = std::fopen((ppm + ".ppm").c_str(), "rb");
    if (f == nullptr) return 0xFFFFFFFF;
    int w = 0, h = 0, max = 0;
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) != 3) {
      std::fclose(f);
      return 0xFFFFFFFF;
    }
    std::fgetc(f);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    const std::size_t got = std::fread(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
    const int px = static_cast<int>(x * w), py = static_cast<int>(y * h);
    const std::size_t at = (static_cast<std::size_t>(py) * w + px) * 3;
    if (at + 2 >= got) return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2]);
  }
};

TEST_F(ArchiveCdImageRoadTest, MarkedPagesPrintOneToAPageWithTheirCaptions) {
  KsViewRecord* viewer = ShowImagePage();
  ASSERT_NE(viewer, nullptr);
  ASSERT_NE(GetDlgItem(viewer->hwnd, 1018), nullptr) << "the page image is shown " << viewer->curTab << " " << viewer->tabOfRecord << " " << (viewer->picture != nullptr) << " " << boxes_.size() << (boxes_.empty() ? "" : boxes_.front()) << " pos " << viewer->recordPos2 << " " << (viewer->picture->memory != nullptr) << " " << viewer->flags;
  // Select Page on pages 1, 2 and 4 through the Edit menu, as the user chooses it.
  for (int page = 0; page < 4; ++page) {
    if (page != 2) {
      HMENU edit = OpenPopup(kPopupEdit);
      EXPECT_EQ(ItemText(edit, 127), String_Load(1725)) << page;
      ASSERT_TRUE(Choose(127));
      Pump();
      EXPECT_EQ(ItemText(OpenPopup(kPopupEdit), 127), String_Load(1726)) << page;
    }
    if (page < 3) NextPage(viewer);
  }
  ASSERT_EQ(KsIdSet_Count(&viewer->markSets[3]), 3u);
  HMENU file = OpenPopup(kPopupFile);
  EXPECT_EQ(ItemState(file, 106), "E");
  EXPECT_EQ(ItemText(file, 106), String_Load(1784));

  const std::string pdf = Path("pages.pdf");
  PrintTo(viewer, pdf);
  ASSERT_EQ(PdfPageCount(pdf), 3) << "one page per marked image";
  EXPECT_EQ(State().view, kViewKindArchiveCdViewer);
  const std::string images = CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3");
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << images;
  const int pages_of_marks[] = {0, 1, 3};
  for (int p = 1; p <= 3; ++p) {
    const std::string text = WordsOf(PdfPageText(pdf, p));
    EXPECT_NE(text.find("Data CD 5678: "), std::string::npos) << text;
    EXPECT_NE(text.find("Parish registers, Book 1. Film 1234"), std::string::npos) << text;
    EXPECT_NE(text.find("Printed"), std::string::npos) << text;
    // The picture fills the page's width: its middle has the page's blue.
    const std::uint32_t colour = PagePixel(pdf, p, 0.5, 0.3);
    EXPECT_NEAR(static_cast<int>(colour & 0xFF), ImageCd_Blue(pages_of_marks[p - 1]), 6)
        << std::hex << colour;
  }
  // The print never touched the family file's undo step.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(ArchiveCdImageRoadTest, WithNoMarksTheShownPagePrintsAlone) {
  KsViewRecord* viewer = ShowImagePage();
  ASSERT_NE(viewer, nullptr);
  NextPage(viewer);
  const std::string pdf = Path("shown.pdf");
  PrintTo(viewer, pdf);
  ASSERT_EQ(PdfPageCount(pdf), 1);
  EXPECT_NEAR(static_cast<int>(PagePixel(pdf, 1, 0.5, 0.3) & 0xFF), ImageCd_Blue(1), 6);
}
