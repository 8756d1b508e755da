// The individual list control on a family file made for the test: rows in name order with the
// alternate-name rows, the alternate name after the name, birth dates with and without columns;
// a group edited by toggling, committing marks (and the warning when some could not be added)
// and by removing its last member; the sort order read from a property set; and the control
// inside a dialog, rendered, with pixel probes of its selected row and its sunken frame.
#include "app/shell/vlist/ind_ctrl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/names/prefs_locale.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/data_start.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/index_tree.h"
#include "app/shell/vlist/list_dialog.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/dc.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/look_3d.h"
#include "wrapper/tests/support/program_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kControlId = 500;

// Gives each test a fresh family file with four people and one alias, so the name index holds five
// entries for four individuals. Tests create the control themselves through Control(), because its
// parent is the popup window in some and a dialog in another.
class IndCtrlTest : public ProgramTest {
 protected:
  // The base class comes first, and the window class must be registered before Control() can
  // create a window of it. The process id in the directory name keeps test processes running side
  // by side out of each other's files, and a people.gvx left by an earlier run is removed before a
  // new one is created.
  void SetUp() override {
    ProgramTest::SetUp();
    Data_Start();
    Locale_Initialize();
    IndCtrl_RegisterClass();
    dir_ = fs::path(::testing::TempDir()) / ("indctrl_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const std::string path = (dir_ / "people.gvx").string();
    fs::remove(path);
    file_ = DB_CreateDefault(path.c_str());
    ASSERT_NE(file_, nullptr);
    // The four are created in an order that differs from their name order, so a list in name order
    // cannot come from creation order. A birth year of 0 leaves the person without a date.
    carl_ = Person("Carl Baker", 0);
    anna_ = Person("Anna Adams", 1900);
    bob_ = Person("Bob Adams", 0);
    dora_ = Person("Dora Cole", 1850);
    // The alias gives Anna a second entry in the name index, under Zed. It sorts after Cole, so it
    // turns up as the fifth row while still standing for anna_.
    StoredName alias;
    Name_Parse(&alias, "Ann Zed");
    Ind_SetName(file_, anna_, IND_AKA, alias.bytes);
    parent_ = Make("parent", WS_POPUP | WS_VISIBLE, 20, 20, 400, 300);
  }
  void TearDown() override {
    // Windows go before the file they show is closed, the file is closed before its directory is
    // deleted, and the class is unregistered once its windows are gone. IsWindow skips a handle
    // whose window has already been destroyed.
    if (control_ != nullptr && IsWindow(control_)) DestroyWindow(control_);
    if (dialog_ != nullptr && IsWindow(dialog_)) DestroyWindow(dialog_);
    Pump();
    DB_Close(file_);
    fs::remove_all(dir_);
    IndCtrl_UnregisterClass();
    // The next program to start in this process loads the locale afresh.
    Locale_Uninitialize();
    locale_reset();
    ProgramTest::TearDown();
  }

  // Names are given as "Carl Baker" and parsed into the stored form, which the list shows as
  // "Baker, Carl". The date uses the same 5 and 6 as Date(), so Date(1900) yields the text
  // expected for someone born in 1900; the two must change together.
  std::uint32_t Person(const char* name, int born) {
    const std::uint32_t id = Fam_NewIndividual(file_, kSexMale);
    StoredName stored;
    Name_Parse(&stored, name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    if (born != 0) Ind_SetFactDate(file_, id, IND_DATE_0, date_low(DateSet(born, 5, 6, 0)), 0);
    return id;
  }
  // Formats the expected date with the file's own date format, taken from the low 16 bits of the
  // preference, so the expectations don't fix one way of writing dates.
  std::string Date(int year) {
    char text[64];
    const PackedDate d = DateSet(static_cast<std::uint16_t>(year), 5, 6, 0);
    return DateToStringFormat(file_, date_low(d), date_high(d), text, sizeof text,
                              Prefs_GetDateFormat(file_) & 0xFFFF);
  }

  // For a child window the menu argument of CreateWindowEx carries the control id. The check is an
  // EXPECT because a gtest ASSERT can't be used in a function that returns a value.
  HWND Control(HWND parent, int height = 200) {
    control_ = CreateWindowEx(
        0, "GVXIndCtrl", "", WS_CHILD | WS_VISIBLE | kIndCtrlListStyle, 10, 10, 300, height, parent,
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kControlId)), Instance(), nullptr);
    EXPECT_NE(control_, nullptr);
    return control_;
  }
  // Goes down two levels: the control's record holds the list window, and that window has the real
  // list box as its child.
  HWND Inner() const { return GetDlgItem(IndCtrl_Record(control_)->list, kVListInnerId); }
  // Reads the rows from the inner list box, so it tests what is displayed and not what the control
  // reports about itself. LB_GETTEXT takes no buffer size, hence the full kVListTextMax. An error
  // count of -1 skips the loop and gives an empty result.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    HWND inner = Inner();
    const auto n = static_cast<int>(SendMessage(inner, LB_GETCOUNT, 0, 0));
    for (int r = 0; r < n; ++r) {
      char text[kVListTextMax] = {};
      SendMessage(inner, LB_GETTEXT, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(text));
      rows.emplace_back(text);
    }
    return rows;
  }
  // The 0 given to the refresh selects the main sort keys; the sort order test passes 1 there for
  // the alternate ones. A set of 0 means no property set, and kGroupNone lists the whole name
  // index instead of a group.
  void Show(std::uint32_t group, std::int32_t option, int dates, int tabbed, StyleSet set = 0) {
    IndCtrl_Setup(control_, IND_NAME, kIndexViewAll, option, file_, 0, group, set, dates, tabbed);
    IndCtrl_Refresh(control_, 0);
  }

  fs::path dir_;
  FamilyFile* file_ = nullptr;
  std::uint32_t carl_ = 0, anna_ = 0, bob_ = 0, dora_ = 0;
  // Null until a test creates the window, which is how TearDown knows whether there is a control
  // or dialog to destroy.
  HWND parent_ = nullptr;
  HWND control_ = nullptr;
  HWND dialog_ = nullptr;
};

TEST_F(IndCtrlTest, RowsFollowTheNameIndexWithAlternateNamesAndDates) {
  Control(parent_);
  struct Case {
    const char* what;
    std::int32_t option;
    int dates;
    int tabbed;
    std::vector<std::string> rows;
  } cases[] = {
      {"names in index order, the alias entry as its own row",
       0,
       0,
       0,
       {"Adams, Anna", "Adams, Bob", "Baker, Carl", "Cole, Dora", "Zed, Ann"}},
      {"the alternate name after the name; none for those without one",
       kIndCtrlShowAlternate,
       0,
       0,
       {"Adams, Anna (Ann Zed)", "Adams, Bob", "Baker, Carl", "Cole, Dora", "Zed, Ann (Ann Zed)"}},
      {"birth dates in columns: name, tab, date, tab",
       0,
       1,
       1,
       {"Adams, Anna\t" + Date(1900) + "\t", "Adams, Bob\t\t", "Baker, Carl\t\t",
        "Cole, Dora\t" + Date(1850) + "\t", "Zed, Ann\t" + Date(1900) + "\t"}},
      {"birth dates without columns",
       0,
       1,
       0,
       {"Adams, Anna   " + Date(1900), "Adams, Bob   ", "Baker, Carl   ",
        "Cole, Dora   " + Date(1850), "Zed, Ann   " + Date(1900)}},
  };
  // The cases share one control, so each setup must fully replace the options of the one before.
  // The checks after the loop rely on the last case, dates without columns; a case added behind it
  // would change the text they expect.
  for (const Case& c : cases) {
    Show(kGroupNone, c.option, c.dates, c.tabbed);
    EXPECT_EQ(IndCtrl_GetCount(control_), 5) << c.what;
    EXPECT_EQ(Rows(), c.rows) << c.what;
  }
  EXPECT_EQ(IndCtrl_GetSelected(control_), 0u) << "no row is current after a refresh";
  // Rows count from 0, so 4 is the fifth row, "Zed, Ann".
  SendMessage(control_, VLM_GOTO, 0, 4);
  EXPECT_EQ(IndCtrl_GetSelected(control_), anna_) << "the alias row stands for its individual";
  // A caller's buffer gets the row text, cut to the row's room.
  char buffer[kVListTextMax];
  VListRequest r{};
  r.index = 3;
  r.text = buffer;
  const std::string want = "Cole, Dora   " + Date(1850);
  // The result is the length of the text without its terminating zero, as std::string::size counts
  // it.
  EXPECT_EQ(SendMessage(control_, VLM_GETTEXT, 0, reinterpret_cast<LPARAM>(&r)),
            static_cast<LRESULT>(want.size()));
  EXPECT_EQ(std::string(buffer), want);
}

TEST_F(IndCtrlTest, AGroupIsEditedByToggleCommitAndRemovalOfItsLastMember) {
  Control(parent_);
  const std::uint32_t group = Group_New(file_);
  Show(group, 0, 0, 0);
  EXPECT_EQ(IndCtrl_GetCount(control_), 0);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(IndCtrl_GetSelected(control_), 0u);
  EXPECT_EQ(IndCtrl_GetSortKind(control_), kIndSortNone) << "no sort field in the set";

  // Starts at a value that is no row number, so a position left unwritten would show up in the
  // check below.
  std::int32_t position = -2;
  // The third argument is 1 to add and 0 to remove. Adding returns 0 when the person joins and 1
  // when they were in the group already; that second case leaves the rows as they were. Carl takes
  // position 0 and Anna position 1.
  EXPECT_EQ(IndCtrl_ToggleMember(control_, carl_, 1, &position, 0), 0);
  EXPECT_EQ(IndCtrl_ToggleMember(control_, anna_, 1, &position, 0), 0);
  EXPECT_EQ(position, 1) << "stored order: appended";
  EXPECT_EQ(IndCtrl_ToggleMember(control_, carl_, 1, &position, 0), 1) << "already a member";
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Baker, Carl", "Adams, Anna"}));

  // Removing the last member while it is current: the new last row becomes current.
  SendMessage(control_, VLM_GOTO, 0, 1);
  EXPECT_EQ(IndCtrl_GetSelected(control_), anna_);
  IndCtrl_ToggleMember(control_, anna_, 0, &position, 0);
  EXPECT_EQ(IndCtrl_GetCount(control_), 1);
  EXPECT_EQ(IndCtrl_GetSelected(control_), carl_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Baker, Carl"}));
  IndCtrl_ToggleMember(control_, carl_, 0, &position, 0);
  EXPECT_EQ(IndCtrl_GetCount(control_), 0);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(IndCtrl_GetSelected(control_), 0u) << "never an individual outside the list";
  EXPECT_EQ(SendMessage(control_, VLM_GETCURRENT, 0, 0), -1);

  // The marked individuals join in name order; the last row is selected.
  Ind_ClearAllMarks(file_);
  // Dora is marked before Bob, yet Bob comes first in the rows, so the order of marking plays no
  // part.
  Ind_SetFlag(file_, dora_, IND_TEMP_1, 1);
  Ind_SetFlag(file_, bob_, IND_TEMP_1, 1);
  std::int32_t result = -2;
  EXPECT_EQ(IndCtrl_CommitMarks(control_, 1, 0, &result), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Adams, Bob", "Cole, Dora"}));
  EXPECT_EQ(IndCtrl_GetSelected(control_), dora_);
  EXPECT_TRUE(boxes_.empty());

  // One of two marked is a member already: the warning, and the list shows the group as it is.
  Ind_ClearAllMarks(file_);
  Ind_SetFlag(file_, bob_, IND_TEMP_1, 1);
  Ind_SetFlag(file_, carl_, IND_TEMP_1, 1);
  // The call returns 0 because Bob was a member already, but Carl still joins: the group grows
  // from two to three. He goes behind Dora, since new members are appended to the stored order and
  // the whole group is not sorted again.
  EXPECT_EQ(IndCtrl_CommitMarks(control_, 1, 0, &result), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Some of the marked individuals could not be added to the group.");
  EXPECT_EQ(IndCtrl_GetCount(control_), 3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Adams, Bob", "Cole, Dora", "Baker, Carl"}));

  // Removing the marked ones.
  IndCtrl_MarkMembers(control_);
  // With the three members marked and Carl's mark taken off, the removal takes Bob and Dora and
  // leaves Carl as the one row, which becomes current.
  Ind_SetFlag(file_, carl_, IND_TEMP_1, 0);
  EXPECT_EQ(IndCtrl_CommitMarks(control_, 0, 0, &result), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Baker, Carl"}));
  EXPECT_EQ(IndCtrl_GetSelected(control_), carl_);
}

TEST_F(IndCtrlTest, TheSortOrderComesFromThePropertySet) {
  Control(parent_);
  const std::uint32_t group = Group_New(file_);
  // Carl, Anna, Dora, Bob is neither ascending nor descending by name, so the unsorted case can't
  // be mistaken for a sorted one.
  for (std::uint32_t id : {carl_, anna_, dora_, bob_}) Group_Add(file_, group, id);
  const StyleSet set = Style_NewSet(file_, 0);
  ASSERT_NE(set, 0u);
  struct Case {
    // Field 1 sorts by name, 8 by birth and 0 not at all; direction 1 is ascending and 0
    // descending. Empty rows mean that just the sort kind is checked.
    std::uint32_t field;
    std::uint32_t direction;
    int alternate;
    std::int32_t kind;
    std::vector<std::string> rows;
  } cases[] = {
      {1, 1, 0, kIndSortNameUp, {"Adams, Anna", "Adams, Bob", "Baker, Carl", "Cole, Dora"}},
      {1, 0, 0, kIndSortNameDown, {"Cole, Dora", "Baker, Carl", "Adams, Bob", "Adams, Anna"}},
      {8, 0, 1, kIndSortBirthDown, {}},
      {0, 0, 0, kIndSortNone, {"Baker, Carl", "Adams, Anna", "Cole, Dora", "Adams, Bob"}},
  };
  for (const Case& c : cases) {
    // The values stay in the set from case to case. In the birth case the main keys still say name
    // descending, so getting kIndSortBirthDown proves that the alternate keys were read. In the
    // last case the alternate keys still say birth, and getting kIndSortNone proves the reverse.
    const StyleKey field_key = c.alternate ? kStyleKeySortFieldAlt : kStyleKeySortField;
    const StyleKey direction_key = c.alternate ? kStyleKeySortDirectionAlt : kStyleKeySortDirection;
    Style_SetValue(file_, set, 0, 0, field_key, c.field, 0);
    Style_SetValue(file_, set, 0, 0, direction_key, c.direction, 0);
    IndCtrl_Setup(control_, IND_NAME, kIndexViewAll, 0, file_, 0, group, set, 0, 0);
    IndCtrl_Refresh(control_, c.alternate);
    EXPECT_EQ(IndCtrl_GetSortKind(control_), c.kind) << c.field << "/" << c.direction;
    if (!c.rows.empty()) {
      EXPECT_EQ(Rows(), c.rows) << c.field << "/" << c.direction;
    }
  }
}

TEST_F(IndCtrlTest, InADialogTheSelectedRowAndTheSunkenFrameArePainted) {
  dialog_ = GvxDlg_Create(Label(kLabelPickerTemplate), main_, nullptr, nullptr, 0);
  ASSERT_NE(dialog_, nullptr);
  ShowWindow(dialog_, SW_SHOW);
  Control(dialog_, 120);
  Show(kGroupNone, 0, 0, 0);
  SendMessage(control_, VLM_GOTO, 0, 0);
  // Painting has to be finished before any pixel is read, so the pending messages are handled
  // first.
  Pump();
  HWND vlist = IndCtrl_Record(control_)->list;
  RECT frame{};
  GetWindowRect(vlist, &frame);
  // The right and bottom of a window rectangle lie one past its last pixel. So the frame's inner
  // line is at left - 1 on the left but at bottom itself below, and the outer line is one pixel
  // further out each time. With left at 50, the probes are at 49 and 48.
  POINT corners[2] = {{frame.left, frame.top}, {frame.right, frame.bottom}};
  MapWindowPoints(nullptr, dialog_, corners, 2);
  HDC dc = GetDC(dialog_);
  // Probing at the middle of each side stays clear of the corners, where lines of different
  // colours meet.
  const int mid_y = (corners[0].y + corners[1].y) / 2;
  const int mid_x = (corners[0].x + corners[1].x) / 2;
  EXPECT_EQ(GetPixel(dc, corners[0].x - 1, mid_y), Draw_Look3DColor(kLook3DFrame)) << "inner left";
  EXPECT_EQ(GetPixel(dc, corners[0].x - 2, mid_y), Draw_Look3DColor(kLook3DShadow)) << "outer left";
  EXPECT_EQ(GetPixel(dc, mid_x, corners[1].y), Draw_Look3DColor(kLook3DFace)) << "inner bottom";
  EXPECT_EQ(GetPixel(dc, mid_x, corners[1].y + 1), Draw_Look3DColor(kLook3DHighlight))
      << "outer bottom";
  // Row 0 is selected: its far right end, past the text, in the highlight colour; row 1 not.
  HWND inner = Inner();
  RECT row0{};
  RECT row1{};
  SendMessage(inner, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row0));
  SendMessage(inner, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row1));
  // Item rectangles are in the inner list box's own coordinates, so the probes must be mapped to
  // the dialog, whose device context is read.
  POINT probe[2] = {{row0.right - 3, (row0.top + row0.bottom) / 2},
                    {row1.right - 3, (row1.top + row1.bottom) / 2}};
  MapWindowPoints(inner, dialog_, probe, 2);
  EXPECT_EQ(GetPixel(dc, probe[0].x, probe[0].y), GetSysColor(COLOR_HIGHLIGHT)) << "selected row";
  EXPECT_EQ(GetPixel(dc, probe[1].x, probe[1].y), GetSysColor(COLOR_WINDOW)) << "plain row";
  ReleaseDC(dialog_, dc);
}

}  // namespace
