// Kithseek > Archive CD (219) on the user's road: the command sent to the frame with a name-index
// CD made by adbmake in the CD drive opens the archive-CD viewer (view kind 22) on it, with its
// About box and, the first time, its terms; the main menu's popups then follow the viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseekcd/viewer/ks_about.h"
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

}  // namespace
