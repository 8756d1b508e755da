// A search of a data CD on the user's road: Kithseek > Archive CD (219) sent to the frame with an
// archive CD in the drive, the entry tab, the viewer's Search button, the Search Expert answered
// (someone not in the family file, then the advanced search typed and started; or someone of the
// family file picked by typing the name), the hits stepped with the hit bar's buttons, and
// Edit > Clear Search (131) chosen from the frame's menu.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kithseekcd/dialogs/adv_search.h"
#include "app/kithseekcd/dialogs/search_expert.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/program/frame/frame_window.h"
#include "app/program/tests/support/archcd_frame_fixture.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/input.h"
#include "wrapper/ini.h"

namespace {

class ArchiveCdSearchRoadTest : public ArchiveCdFrameFixture {
 protected:
  void SetUp() override {
    ArchiveCdFrameFixture::SetUp();
    SearchCdInDrive();
    MakeFile(Path("People.gvx"), 4, 1);
    OpenFile(Path("People.gvx"));
  }
  std::int32_t Current(KsViewRecord* viewer) {
    return static_cast<std::int32_t>(
        SendMessage(GetDlgItem(viewer->hwnd, kKsIndexId), kKsMsgListCurrent, 0, 0));
  }
  static std::function<void()> Pressing(int id) {
    return [id] { PostMessage(GetActiveWindow(), WM_COMMAND, static_cast<WPARAM>(id), 0); };
  }
  static bool BarShown(KsViewRecord* viewer) {
    return IsWindowVisible(GetDlgItem(viewer->hwnd, kKsNextHit)) != 0;
  }

  static std::string DialogText(int id) {
    char text[512] = {};
    GetDlgItemText(GetActiveWindow(), id, text, sizeof text);
    return text;
  }
};

TEST_F(ArchiveCdSearchRoadTest, TheSearchButtonFindsTheHitsAndClearSearchLeavesThem) {
  KsViewRecord* viewer = OpenViewer(kEntryTabCode);
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(State().view, kViewKindArchiveCdViewer);
  HWND search = GetDlgItem(viewer->hwnd, kKsSearchButton);
  ASSERT_NE(search, nullptr);
  {
    DialogScript user({Pressing(kKsExpertSecondChoice), [] {
                         HWND dialog = GetActiveWindow();
                         SetDlgItemText(dialog, kAdvSrchFirstEdit, "Smith");
                         SetDlgItemText(dialog, kAdvSrchFirstEdit + 2, "ny");
                         DialogScript::PressOk();
                       }});
    SendMessage(viewer->hwnd, WM_COMMAND, kKsSearchButton, reinterpret_cast<LPARAM>(search));
    Pump();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  ASSERT_TRUE(viewer->flags & kKsFlagHitMode);
  EXPECT_TRUE(BarShown(viewer));
  const auto& entries = numbers_[kSearchCdEntryField];
  // Smith and New York: John (1) and Mary (3).
  EXPECT_EQ(Current(viewer), entries[1]);
  SendMessage(viewer->hwnd, WM_COMMAND, kKsNextHit, 0);
  EXPECT_EQ(Current(viewer), entries[3]);
  SendMessage(viewer->hwnd, WM_COMMAND, kKsFirstHit, 0);
  EXPECT_EQ(Current(viewer), entries[1]);

  // Edit > Clear Search from the frame's menu.
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kKsCommandClearSearch), "E");
  ASSERT_TRUE(Choose(kKsCommandClearSearch));
  Pump();
  EXPECT_FALSE(viewer->flags & kKsFlagHitMode);
  EXPECT_FALSE(BarShown(viewer));
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kKsCommandClearSearch), "G");
}

TEST_F(ArchiveCdSearchRoadTest, TheSearchExpertSearchesForSomeoneOfTheFamilyFile) {
  const char* const names[7] = {"John Smith", "Hans Berg", "Anna Lind", "Otto Berg",
                                "Eva Holm",   "Nils Lund", "Ida Falk"};
  AddThreeGenerations(names);
  KsViewRecord* viewer = OpenViewer(kEntryTabCode);
  ASSERT_NE(viewer, nullptr);
  HWND search = GetDlgItem(viewer->hwnd, kKsSearchButton);
  ASSERT_NE(search, nullptr);
  std::string start;
  {
    DialogScript user({Pressing(kKsExpertFirstChoice),
                       [] {
                         SetFocus(GetDlgItem(GetActiveWindow(), kKsExpertNameField));
                         input_type_text("Sm");
                       },
                       [&] {
                         start = DialogText(kKsExpertStartText);
                         input_key(VK_RETURN, true);
                         input_key(VK_RETURN, false);
                       }});
    SendMessage(viewer->hwnd, WM_COMMAND, kKsSearchButton, reinterpret_cast<LPARAM>(search));
    Pump();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_NE(start.find("Smith"), std::string::npos) << start;
  ASSERT_TRUE(viewer->flags & kKsFlagHitMode);
  EXPECT_TRUE(BarShown(viewer));
  // John Smith of the CD, whose given name matches; neither Jon nor Mary Smith.
  const auto& entries = numbers_[kSearchCdEntryField];
  EXPECT_EQ(Current(viewer), entries[1]);
  SendMessage(viewer->hwnd, WM_COMMAND, kKsNextHit, 0);
  EXPECT_EQ(Current(viewer), entries[1]) << "the only hit";
  EXPECT_NE(std::string(viewer->queryTitle).find("Smith"), std::string::npos);
  EXPECT_EQ(viewer->advSearchKind, kKsExpertFromFile);
}

}  // namespace
