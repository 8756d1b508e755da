// What the tree-chart view's tests share: the real main frame with the program's views (the fans
// and the all-in-one tree registered at start-up, as gvx registers them), a family file opened in
// it with a small family of three generations up and down from one man, and the view shown by
// its View menu command.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "app/charts/allinone/allinone_layout.h"
#include "app/charts/fans/fan_hourglass.h"
#include "app/charts/fans/fan_layout.h"
#include "app/charts/fans/fan_shape.h"
#include "app/charts/view/tree_view.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/view_settings.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_messages.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

// The View menu's commands of the four kinds.
constexpr int kCmdAncestorFan = 412;
constexpr int kCmdDescendantFan = 413;
constexpr int kCmdHourglassFan = 414;
constexpr int kCmdAllInOne = 419;

class TreeViewTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Fans.gvx"), 0);
    OpenFile(Path("Fans.gvx"));
    file_ = State().current.file;
    Ini_PutString("Options", "Warnings", "False");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      told_.push_back(text != nullptr ? text : "");
      if (replies_.empty()) return IDOK;
      const int answer = replies_.front();
      replies_.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    Draw_Term();
    ErrorClear();
  }

  std::uint32_t Person(const std::string& name, int sex = 1) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    StoredName stored;
    Name_Parse(&stored, name.c_str());
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    ids_[name] = id;
    return id;
  }
  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife,
                       std::initializer_list<std::uint32_t> children) {
    const std::uint32_t family = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, family, 1, 0);
    if (wife != 0) Fam_AttachSpouse(file_, wife, family, 0, 0);
    for (std::uint32_t child : children) {
      Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
    }
    return family;
  }
  // Walter Root, his parents and grandparents, his wife and their son with a grandson.
  std::uint32_t SmallFamily() {
    const std::uint32_t root = Person("Walter Root");
    const std::uint32_t father = Person("Francis Root");
    const std::uint32_t mother = Person("Mary Beck", 2);
    Couple(Person("George Root"), Person("Grace Hall", 2), {father});
    Couple(Person("Henry Beck"), Person("Helen Lowe", 2), {mother});
    Couple(father, mother, {root});
    const std::uint32_t son = Person("Samuel Root");
    Couple(root, Person("Wilma Dale", 2), {son});
    Couple(son, Person("Sara Moss", 2), {Person("Tobias Root")});
    return root;
  }

  // A full pedigree of the given generations above a man of the surname (he is the first).
  std::uint32_t Pedigree(const std::string& surname, int generations) {
    const std::uint32_t root = Person("Adam " + surname);
    std::vector<std::uint32_t> row = {root};
    for (int g = 1; g < generations; ++g) {
      std::vector<std::uint32_t> next;
      for (std::uint32_t child : row) {
        const std::uint32_t f = Person("Father" + std::to_string(child) + " " + surname);
        const std::uint32_t m = Person("Mother" + std::to_string(child) + " " + surname, 2);
        Couple(f, m, {child});
        next.push_back(f);
        next.push_back(m);
      }
      row = next;
    }
    return root;
  }

  StyleSet Settings(int set) { return Style_GetSet(file_, set); }
  void Set(int set, StyleKey key, std::uint32_t value) {
    Style_SetValue(file_, Settings(set), 0, 0, key, value, 0);
  }
  std::uint32_t Get(int set, StyleKey key) {
    return Style_GetValue(file_, Settings(set), 0, 0, key);
  }

  // The view of the command with the individual current.
  TreeViewState* Show(int command, std::uint32_t root) {
    Frame_SetSelection(frame_, root, 0);
    EXPECT_TRUE(Choose(command)) << command;
    Pump();
    return TreeView_Record(State().view_window);
  }
  std::uint32_t Selected() {
    return std::uint32_t(SendMessage(State().view_window, kMsgViewSelectedInd, 0, 0));
  }
  void Click(std::int32_t x, std::int32_t y) {
    ViewPoint p{x, y, 0, 1};
    SendMessage(State().view_window, kMsgViewMouseDown, WM_LBUTTONDOWN,
                reinterpret_cast<LPARAM>(&p));
  }
  // The document point in the middle of a sector of a fan whose centre is the view's.
  static POINT Middle(const TreeViewState* tv, ChartShape& shape, int ring, int index) {
    const FanSector& s = shape.Sector(ring, index);
    const FanRing& r = shape.Ring(ring);
    const double radius = r.innerRadius + (r.width - shape.ringGap) / 2;
    const double a = s.Centre();
    return POINT{std::int32_t(tv->centreX + radius * std::cos(a)),
                 std::int32_t(tv->centreY - radius * std::sin(a))};
  }

  FamilyFile* file_ = nullptr;
  std::map<std::string, std::uint32_t> ids_;
  std::vector<std::string> told_;
  std::deque<int> replies_;
};
