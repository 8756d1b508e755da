// The timeline view in the real main frame: View > Timeline (246) opens it over a small dated
// family, the bars stand at their years, a press selects the row under it, the undated
// individuals are told about once a build, moving through individuals leaves the user's last
// edit on top of the undo list, and File > Export View writes every name into a PDF read back
// with poppler's pdftotext. The scale's arithmetic and the bars' edge marks as tables.
#include "app/charts/timeline/timeline_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_format.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_messages.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

TEST(TimelineScale, LabelsEveryKthTickAndTheLastTickYear) {
  const struct {
    std::int32_t label_width, step, every;
  } labels[] = {
      {960, 960, 1}, {961, 960, 2}, {500, 480, 2}, {500, -480, 2}, {0, 240, 1}, {3000, 240, 13},
  };
  for (const auto& c : labels) {
    SCOPED_TRACE(std::to_string(c.label_width) + "/" + std::to_string(c.step));
    EXPECT_EQ(Timeline_LabelEvery(c.label_width, c.step), c.every);
  }
  const struct {
    std::int32_t first, tick, year, last;
  } ticks[] = {{1840, 20, 2026, 2040},
               {1850, 20, 2026, 2040},
               {1800, 100, 2026, 2100},
               {1840, 10, 2030, 2030},
               {1845, 20, 2026, 2040}};
  for (const auto& c : ticks) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(Timeline_LastTick(c.first, c.tick, c.year), c.last);
  }
  // Two decades at 50 years an inch: ticks 960 units apart.
  EXPECT_EQ(48 * 20, 960);
}

TEST(TimelineScale, EdgeMarksFollowTheFlow) {
  TimelineView view{};
  const struct {
    std::uint32_t flow, first_est, last_est, open;
    std::uint16_t marks;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0, 1, 0, 0, kLeftContinued},
      {0, 0, 1, 0, kRightContinued},
      {0, 1, 1, 1, kLeftContinued | kRightOpen},
      {1, 1, 0, 0, kRightContinued},
      {1, 0, 1, 0, kLeftContinued},
      {1, 1, 1, 1, kRightContinued | kLeftOpen},
  };
  for (const auto& c : cases) {
    view.flow = c.flow;
    TimelineRow row{};
    row.first_estimated = c.first_est;
    row.last_estimated = c.last_est;
    row.open_end = c.open;
    EXPECT_EQ(Timeline_EdgeMarks(&view, row), c.marks);
  }
}

class TimelineViewTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    PrinterList list{{"Office", "PDF file"}, "PDF file"};
    printer_list_set_for_tests(&list);
    Timeline_Register();
  }
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Times.gvx"), 0);
    OpenFile(Path("Times.gvx"));
    FamilyFile* file = State().current.file;
    const struct {
      const char* name;
      int sex;
      std::uint16_t born, died;
    } people[] = {{"Walter Hale", 1, 1848, 1903},
                  {"Edith Hale", 2, 1852, 1931},
                  {"Thomas Hale", 1, 1880, 1950},
                  {"Nobody Dated", 1, 0, 0}};
    for (const auto& p : people) {
      const std::uint32_t id = Fam_NewIndividual(file, p.sex);
      StoredName name;
      Name_Parse(&name, p.name);
      Ind_SetName(file, id, IND_NAME, name.bytes);
      if (p.born != 0) {
        Ind_SetFactDate(file, id, IND_DATE_0, date_low(DateSet(p.born, 1, 1, kDateExact)), 0);
        Ind_SetFactDate(file, id, IND_DATE_1, date_low(DateSet(p.died, 1, 1, kDateExact)), 0);
      }
      ids_.push_back(id);
    }
    const StyleSet set = Style_GetSet(file, kTimelineStyleSet);
    Style_SetValue(file, set, 0, 0, kStyleKeyShowEvents, 0, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyTimelineScale, 1, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyTickEvery, 2, 0);
    Ini_PutString("Options", "Warnings", "False");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      told_.push_back(text != nullptr ? text : "");
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    FrameFixture::TearDown();
    Timeline_Unregister();
    printer_list_set_for_tests(nullptr);
    Draw_Term();
    ErrorClear();
  }
  HWND Show() {
    State().current.current_ind = 1;
    EXPECT_TRUE(Choose(246));
    Pump();
    return State().view_window;
  }
  std::vector<std::uint32_t> ids_;
  std::vector<std::string> told_;
};

TEST_F(TimelineViewTest, ViewTimelineShowsEachDatedLifeAtItsYears) {
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  TimelineView* tl = Timeline_Record(view);
  ASSERT_NE(tl, nullptr);
  ASSERT_EQ(tl->row_count, 3u);
  const TimelineEntry& e = tl->entries[1];
  EXPECT_EQ(e.first_year, 1840);
  for (std::uint32_t r = 1; r <= tl->row_count; ++r) {
    const TimelineRow& row = tl->rows[r];
    SCOPED_TRACE(row.record);
    EXPECT_EQ(row.bar_x, e.origin_x + (row.first_year - e.first_year) * 48);
    EXPECT_GE(row.bar_width, (row.last_year - row.first_year) * 48);
  }
  // The one individual without a year is told about by name, once.
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("Nobody Dated"), std::string::npos) << told_[0];
  SendMessage(view, kMsgViewRebuild, 0, 0);
  EXPECT_EQ(told_.size(), 1u);
  // A press on Edith's bar selects her; on the gap left of every bar nothing.
  const TimelineRow* edith = nullptr;
  for (std::uint32_t r = 1; r <= tl->row_count; ++r) {
    if (tl->rows[r].record == ids_[1]) edith = &tl->rows[r];
  }
  ASSERT_NE(edith, nullptr);
  ViewPoint p{edith->bar_x + 10, edith->bar_y + 10, 0, 1};
  SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&p));
  EXPECT_EQ(SendMessage(view, kMsgViewSelectedInd, 0, 0), static_cast<LRESULT>(ids_[1]));
  ViewPoint right{edith->bar_x + 10, edith->bar_y + 10, 0, 1};
  SendMessage(view, kMsgViewMouseDown, WM_RBUTTONDOWN, reinterpret_cast<LPARAM>(&right));
  EXPECT_EQ(SendMessage(view, kMsgViewSelectedInd, 0, 0), 0);
}

TEST_F(TimelineViewTest, MovingThroughIndividualsLeavesTheUsersLastEditToUndo) {
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  FamilyFile* file = State().current.file;
  // The user's edit, in its own step.
  Undo_Begin(file, 7);
  StoredName name;
  Name_Parse(&name, "Walter Changed");
  Ind_SetName(file, ids_[0], IND_NAME, name.bytes);
  for (std::uint32_t id : ids_) {
    State().current.current_ind = id;
    SendMessage(view, kMsgViewIndChanged, 0, 0);
  }
  EXPECT_EQ(Undo_GetOp(file), 7);
  Undo_Toggle(file);
  StoredName back;
  Ind_GetName(file, ids_[0], IND_NAME, back.bytes);
  char text[64];
  Name_Format(&back, nullptr, text, sizeof text, 1, 0);
  EXPECT_EQ(std::string(text).find("Changed"), std::string::npos) << text;
}

TEST_F(TimelineViewTest, SeveralUndatedAndNoneDatedAreToldOnceABuild) {
  FamilyFile* file = State().current.file;
  const std::uint32_t other = Fam_NewIndividual(file, 2);
  StoredName name;
  Name_Parse(&name, "Also Undated");
  Ind_SetName(file, other, IND_NAME, name.bytes);
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_TRUE(Says(told_[0], kTimelineMsgSomeUndated)) << told_[0];
  SendMessage(view, kMsgViewRebuild, 0, 0);
  EXPECT_EQ(told_.size(), 1u);
  // A group of the two undated alone: nobody of it has a year.
  const std::uint32_t group = Group_New(file);
  Group_Add(file, group, ids_[3]);
  Group_Add(file, group, other);
  Group_Save(file, group);
  Style_SetValue(file, Style_GetSet(file, kTimelineStyleSet), 0, 0, kStyleKeyGroup, group, 0);
  SendMessage(view, kMsgViewRebuild, 0, 0);
  ASSERT_EQ(told_.size(), 2u);
  EXPECT_TRUE(Says(told_[1], kTimelineMsgNoneDated)) << told_[1];
  EXPECT_EQ(Timeline_Record(view)->row_count, 0u);
}

TEST_F(TimelineViewTest, ExportViewWritesEveryNameIntoAPdf) {
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  const std::string pdf = Path("timeline.pdf");
  ASSERT_NE(SendMessage(view, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 0);
  std::string text = PdfText(pdf);
  for (char& c : text) c = c == '\n' ? ' ' : c;
  for (const char* who : {"Walter", "Edith", "Thomas"}) {
    EXPECT_NE(text.find(who), std::string::npos) << who << " in:\n" << text;
  }
  // The scale's year labels are on the page too.
  EXPECT_NE(text.find("1860"), std::string::npos) << text;
}

}  // namespace
