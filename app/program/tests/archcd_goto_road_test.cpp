// Go To on the user's road: Kithseek > Archive CD (219) sent to the frame with an archive CD of
// volumes in the drive, Edit > Go To (130) chosen from the frame's menu, the dialog driven, and
// the viewer read back on the chosen page.
#include <gtest/gtest.h>

#include <string>

#include "app/kithseekcd/dialogs/ks_goto.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/panes/tests/support/goto_cd.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/program/frame/frame_window.h"
#include "app/program/tests/support/archive_cd_road.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/list_box.h"
#include "platform/win/timer.h"

namespace {

constexpr int kGoToCommand = 130;

class ArchiveCdGoToRoadTest : public ArchiveCdRoadFixture {
 protected:
  void SetUp() override {
    ArchiveCdRoadFixture::SetUp();
    std::string error;
    ASSERT_TRUE(GoToCd_Write(Path("gotocd"), {"Section A", "Section B"},
                             {{"Chapter A1", 2, 0}, {"Chapter A2", 3, 0}, {"Chapter B1", 2, 1}}, 1,
                             {{1, "{key}"}}, "", &cd_, &error))
        << error;
    InsertCd("gotocd", "GOTOCD");
  }

  GoToCd cd_;
};

TEST_F(ArchiveCdGoToRoadTest, EditGoToLandsOnTheChosenChaptersPage) {
  ASSERT_TRUE(Choose(219));
  Pump();
  ASSERT_EQ(State().view, kViewKindArchiveCdViewer);
  KsViewRecord* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(viewer->windowMode, kKsModeArchive);
  // The scripted user answers when the program waits for nothing but input; the viewer's CD
  // watch would keep it waiting on its timer instead.
  KillTimer(viewer->hwnd, kKsTimerCd);
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kGoToCommand), "E");
  {
    DialogScript user({[] {
                         HWND dialog = GetActiveWindow();
                         SendDlgItemMessage(dialog, kKsGoToList1, LB_SETCURSEL, 0, 0);
                         SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kKsGoToList1, LBN_SELCHANGE),
                                     0);
                         SendDlgItemMessage(dialog, kKsGoToList2, LB_SETCURSEL, 1, 0);
                         SetDlgItemText(dialog, kKsGoToPage, "3");
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    ASSERT_TRUE(Choose(kGoToCommand));
    Pump();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(viewer->curTab, viewer->tabOfRecord);
  EXPECT_EQ(SendMessage(GetDlgItem(viewer->hwnd, kKsIndexId), kKsMsgListCurrent, 0, 0),
            cd_.PageEntry(1, 2));
}

}  // namespace
