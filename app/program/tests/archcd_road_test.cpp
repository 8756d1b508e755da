// Kithseek > Archive CD (219) on the user's road: the command sent to the frame with a name-index
// CD made by adbmake in the CD drive opens the archive-CD viewer (view kind 22) on it, with its
// About box and, the first time, its terms; the main menu's popups then follow the viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "app/exchange/merge/file_merge.h"
#include "app/exchange/merge/tests/support/include_everyone.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseekcd/panes/tests/support/tree_cd.h"
#include "app/kithseekcd/viewer/ks_about.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "tools/famtool/dump.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/textviewer/text_viewer.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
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
