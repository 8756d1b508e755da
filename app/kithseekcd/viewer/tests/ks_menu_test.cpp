// The main menu's File, Edit and View popups as the viewer sets them for each pane, record style,
// marked entries, hit mode and Go To item, over the program's own menu.
#include "app/kithseekcd/viewer/ks_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "app/kithseekcd/engine/ks_id_set.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/shell/bars/menu_ops.h"
#include "platform/win/menu.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

class MenuStateTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    menu_ = Menu_Load(Instance(), "GVXMenuMain");
    ArchCD_Init(&record_, nullptr);
    KsView_InitMarkSets(&record_);
    record_.tabCount = 1;
    record_.curTab = 0;
  }
  void TearDown() override {
    for (KsIdSet& set : record_.markSets) KsIdSet_Release(&set);
    DestroyMenu(menu_);
    ProgramTest::TearDown();
  }
  void On(std::int32_t pane, std::int32_t style = 0) {
    record_.tabs[0].kind = pane;
    record_.recordStyle = style;
  }
  void Mark(int set, std::uint32_t entry) { KsIdSet_Toggle(&record_.markSets[set], entry); }
  HMENU Popup(int number) { return Menu_FindPopup(menu_, Menu_GetAnchorId(number)); }
  bool Grey(HMENU popup, int id) {
    return (GetMenuState(popup, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0;
  }
  std::string Text(HMENU popup, int id) {
    char text[256] = {};
    GetMenuString(popup, static_cast<UINT>(id), text, sizeof text, MF_BYCOMMAND);
    return text;
  }

  HMENU menu_ = nullptr;
  KsViewRecord record_{};
};

TEST_F(MenuStateTest, PrintIsRelabelledByThePaneAndItsMarks) {
  struct Case {
    const char* what;
    std::int32_t pane;
    std::int32_t style;
    int marked_set;  // -1: nothing marked
    bool prints;
    unsigned text;
  } cases[] = {
      {"index, nothing marked", kKsPaneIndex, 0, -1, false, kKsTextPrint},
      {"index, marked", kKsPaneIndex, 0, kKsMarksIndex, true, kKsTextPrintIndex},
      {"entry, marked", kKsPaneEntry, 0, kKsMarksEntry, true, kKsTextPrintEntries},
      {"entry, only index marks", kKsPaneEntry, 0, kKsMarksIndex, false, kKsTextPrint},
      {"record list, marked", kKsPaneRecord, 1, kKsMarksEntry, true, kKsTextPrintEntries},
      {"record plain, marked", kKsPaneRecord, 3, kKsMarksVolume, true, kKsTextPrintIndex},
      {"page images, none marked", kKsPaneRecord, 2, -1, true, kKsTextPrint},
      {"page images, marked", kKsPaneRecord, 2, kKsMarksPages, true, kKsTextPrintPages},
      {"volumes, marked", kKsPaneVolume, 0, kKsMarksVolume, false, kKsTextPrint},
  };
  for (const Case& c : cases) {
    for (KsIdSet& set : record_.markSets) KsIdSet_Clear(&set);
    On(c.pane, c.style);
    if (c.marked_set >= 0) Mark(c.marked_set, 7);
    HMENU file = Popup(kPopupFile);
    KsMenu_File(&record_, file);
    EXPECT_EQ(!Grey(file, 106), c.prints) << c.what;
    EXPECT_EQ(!Grey(file, 108), c.prints) << c.what;
    EXPECT_EQ(Text(file, 106), String_Load(c.text)) << c.what;
    for (int id : {105, 107, 233, 425}) EXPECT_TRUE(Grey(file, id)) << c.what << " " << id;
  }
}

TEST_F(MenuStateTest, EditFollowsTheSelectionHitModeAndGoTo) {
  HMENU edit = Popup(kPopupEdit);
  // The page-image pane: the shown page is marked, hit mode on, Go To offered.
  On(kKsPaneRecord, 2);
  record_.recordPos2 = 4;
  Mark(kKsMarksPages, 4);
  record_.flags |= kKsFlagHitMode;
  record_.goToEnabled = 1;
  // A CD of three levels has no Go To dialog; one or two levels have.
  record_.goToLevels = 3;
  KsMenu_Edit(&record_, edit);
  EXPECT_TRUE(Grey(edit, 130));
  record_.goToLevels = 2;
  KsMenu_Edit(&record_, edit);
  EXPECT_EQ(Text(edit, 127), String_Load(kKsTextDeselectPage));
  EXPECT_EQ(Text(edit, 128), String_Load(kKsTextMatchingPages));
  EXPECT_FALSE(Grey(edit, 127));
  EXPECT_FALSE(Grey(edit, 128)) << "hit mode on a record pane";
  EXPECT_FALSE(Grey(edit, 122));
  EXPECT_FALSE(Grey(edit, 129));
  EXPECT_FALSE(Grey(edit, 130));
  EXPECT_FALSE(Grey(edit, 131));
  for (int id : {120, 121, 123, 124, 650, 125, 126, 135}) EXPECT_TRUE(Grey(edit, id)) << id;
  // Select Matching stands just before Deselect All, once.
  int matching = -1;
  int deselect = -1;
  int count = 0;
  for (int i = 0; i < GetMenuItemCount(edit); ++i) {
    const int id = static_cast<int>(GetMenuItemID(edit, i));
    if (id == 128) {
      matching = i;
      ++count;
    }
    if (id == 129) deselect = i;
  }
  EXPECT_EQ(count, 1);
  EXPECT_EQ(matching + 1, deselect);

  // The volume pane: nothing to select, the unselected text; Go To grey on item 164 = 0; Clear
  // Search grey out of hit mode. Opening the popup again adds nothing twice.
  On(kKsPaneVolume);
  Mark(kKsMarksVolume, 0);
  record_.flags &= ~kKsFlagHitMode;
  record_.goToEnabled = 0;
  const int items = GetMenuItemCount(edit);
  KsMenu_Edit(&record_, edit);
  EXPECT_EQ(GetMenuItemCount(edit), items);
  EXPECT_EQ(Text(edit, 127), String_Load(kKsTextSelectEntry));
  EXPECT_EQ(Text(edit, 128), String_Load(kKsTextMatchingEntries));
  for (int id : {127, 128, 129, 122, 130, 131}) EXPECT_TRUE(Grey(edit, id)) << id;

  // The entry pane with marks: Copy and Deselect All, Copy named for entries.
  On(kKsPaneEntry);
  Mark(kKsMarksEntry, 3);
  KsMenu_Edit(&record_, edit);
  EXPECT_FALSE(Grey(edit, 122));
  EXPECT_FALSE(Grey(edit, 129));
  EXPECT_EQ(Text(edit, 122), String_Load(kKsTextCopyEntries));
  EXPECT_FALSE(Grey(edit, 127));
  EXPECT_TRUE(Grey(edit, 128)) << "no hit mode";
  // The index pane with marks: Copy named for the index, no Deselect All, no Select Entry.
  On(kKsPaneIndex);
  Mark(kKsMarksIndex, 3);
  KsMenu_Edit(&record_, edit);
  EXPECT_FALSE(Grey(edit, 122));
  EXPECT_TRUE(Grey(edit, 129));
  EXPECT_TRUE(Grey(edit, 127));
  EXPECT_EQ(Text(edit, 122), String_Load(kKsTextCopyIndex));
}

TEST_F(MenuStateTest, AnEmptyFamilyFileLeavesTheFamilyPageAndTheArchiveCd) {
  HMENU view = Popup(kPopupView);
  KsMenu_View(&record_, view);
  EXPECT_FALSE(Grey(view, 201));
  EXPECT_FALSE(Grey(view, 219));
  for (int id : {200, 217, 233, 234, 235, 425}) EXPECT_TRUE(Grey(view, id)) << id;
  // The popups that do not apply to a CD at all.
  for (int popup : {kPopupPeople, kPopupPicture, kPopupFormat}) {
    HMENU m = Popup(popup);
    KsMenu_OnInitPopup(&record_, m);
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      const UINT state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
      if (GetMenuItemID(m, i) == static_cast<UINT>(-1) || (state & MF_SEPARATOR)) continue;
      EXPECT_TRUE(state & MF_GRAYED) << popup << ":" << i;
    }
  }
}

}  // namespace
