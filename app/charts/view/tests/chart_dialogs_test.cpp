// The fans' format dialog and the all-in-one tree's options, opened by the view's Format and
// Options commands and driven as a user would: every control shows its key and stores it back,
// Cancel stores nothing, one Undo takes an OK back, "Use defaults" stores at once (in a book item
// only the flip text), and the options answer 1 only after a change, keeping the solitary-boxes
// choice while unrelated trees are off.
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "app/charts/allinone/allinone_chart.h"
#include "app/charts/view/tests/tree_view_fixture.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"

namespace {

constexpr int kCmdFormat = 309;
constexpr int kCmdOptions = 294;

class ChartDialogsTest : public TreeViewTest {
 protected:
  void SetUp() override {
    TreeViewTest::SetUp();
    root_ = SmallFamily();
    for (int set : {kSetFanAncestor, kSetFanDescendant}) Set(set, kStyleKeyTreeType, 1);
  }
  // The command sent to the view, as the Format and Contents menus send it; each step acts on
  // the dialog that waits.
  void Run(int command, std::deque<std::function<void(HWND)>> steps) {
    std::deque<std::function<void()>> script;
    for (auto& step : steps) script.push_back([step] { step(GetActiveWindow()); });
    DialogScript user(std::move(script));
    SendMessage(State().view_window, WM_COMMAND, static_cast<WPARAM>(command), 0);
    Pump();
  }
  static std::string Caption(HWND dialog) {
    char text[128] = {};
    GetWindowText(dialog, text, sizeof text);
    return text;
  }
  static bool On(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
  static void Press(HWND dialog, int id) { SendMessage(dialog, WM_COMMAND, WPARAM(id), 0); }
  static void Tick(HWND dialog, int id, bool on) {
    if (On(dialog, id) != on) {
      CheckDlgButton(dialog, id, on ? 1 : 0);
      Press(dialog, id);
    }
  }

  std::uint32_t root_ = 0;
};

// The fan format's values of one row, as stored.
struct FanValues {
  std::uint32_t type, shape, density, variable, rotate, flip;
};

// The usage log's group of one OK of the fan format: its items in order, as the row chose them.
std::string UsageGroup(const char* group, const FanValues& v) {
  const auto on = [](bool yes) { return std::string(yes ? "On" : ""); };
  return std::string("\t") + group + "\n\tShape\t" + std::to_string(v.shape) + "\n\tDensity\t" +
         (v.density == 1   ? "Generous"
          : v.density == 2 ? "Condensed"
                           : "Squished") +
         "\n\t" + (v.type == 0 ? "Fit to Page" : "Custom") +
         "\tOn\n\tMake all boxes the same width\t" + on(v.variable == 0) +
         "\n\tRotate tree to center\t" + on(v.rotate != 0) + "\n\tFlip text\t" + on(v.flip != 0) +
         "\n";
}

TEST_F(ChartDialogsTest, EveryFanFormatControlShowsItsKeyAndStoresItBack) {
  usage_record_to(Path("usage.log").c_str());
  const struct {
    int command, set;
    const char* caption;
  } fans[] = {{kCmdAncestorFan, kSetFanAncestor, "Format for Ancestor Tree"},
              {kCmdDescendantFan, kSetFanDescendant, "Format for Descendant Tree"}};
  // Each row stored, shown, then the next row chosen and stored over it.
  const FanValues rows[] = {
      {1, 90, 1, 0, 1, 0},
      {1, 360, 3, 1, 0, 1},
      {0, 180, 2, 1, 1, 1},
  };
  for (const auto& fan : fans) {
    SCOPED_TRACE(fan.caption);
    ASSERT_NE(Show(fan.command, root_), nullptr);
    for (std::size_t i = 0; i + 1 < std::size(rows); ++i) {
      const FanValues& was = rows[i];
      const FanValues& next = rows[i + 1];
      for (auto [key, value] : {std::pair{kStyleKeyTreeType, was.type},
                                {kStyleKeyFanAngle, was.shape},
                                {kStyleKeyFanDensityAncestors, was.density},
                                {kStyleKeyVariableSize, was.variable},
                                {kStyleKeyFanRotate, was.rotate},
                                {kStyleKeyFanFlipText, was.flip}}) {
        Set(fan.set, key, value);
      }
      Run(kCmdFormat, {[&](HWND d) {
                         EXPECT_EQ(Caption(d), fan.caption);
                         EXPECT_EQ(On(d, 1001), was.type == 1);
                         EXPECT_EQ(On(d, 1000), was.type == 0);
                         EXPECT_EQ(On(d, 1010), was.shape == 90);
                         EXPECT_EQ(On(d, 1011), was.shape == 180);
                         EXPECT_EQ(On(d, 1012), was.shape == 360);
                         EXPECT_EQ(On(d, 1020 + int(was.density) - 1), true);
                         EXPECT_EQ(On(d, 1032), was.variable == 0);
                         EXPECT_EQ(On(d, 1033), was.rotate != 0);
                         EXPECT_EQ(On(d, 1031), was.flip != 0);
                         // The options follow the type: fixed while the fan fits its page.
                         EXPECT_EQ(Enabled(d, 1010), was.type == 1);
                         Press(d, next.type == 0 ? 1000 : 1001);
                         EXPECT_EQ(Enabled(d, 1021), next.type == 1);
                         Press(d, next.shape == 90 ? 1010 : next.shape == 360 ? 1012 : 1011);
                         Press(d, 1020 + int(next.density) - 1);
                         Tick(d, 1032, next.variable == 0);
                         Tick(d, 1033, next.rotate != 0);
                         Tick(d, 1031, next.flip != 0);
                         // A radio group keeps one choice.
                         EXPECT_EQ(int(On(d, 1010)) + On(d, 1011) + On(d, 1012), 1);
                         EXPECT_EQ(int(On(d, 1020)) + On(d, 1021) + On(d, 1022), 1);
                         Press(d, IDOK);
                       },
                       [](HWND) {}});
      EXPECT_EQ(Get(fan.set, kStyleKeyTreeType), next.type);
      EXPECT_EQ(Get(fan.set, kStyleKeyFanAngle), next.shape);
      EXPECT_EQ(Get(fan.set, kStyleKeyFanDensityAncestors), next.density);
      EXPECT_EQ(Get(fan.set, kStyleKeyVariableSize), next.variable);
      EXPECT_EQ(Get(fan.set, kStyleKeyFanRotate), next.rotate);
      EXPECT_EQ(Get(fan.set, kStyleKeyFanFlipText), next.flip);
      EXPECT_EQ(Undo_GetOp(file_), 71);
    }
  }
  usage_record_to(nullptr);
  // Each OK recorded its choices under its fan's group.
  std::ifstream in(Path("usage.log"));
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  for (const char* group : {"Anc Fan Tree (TFormat)", "Dsc Fan Tree (TFormat)"}) {
    for (std::size_t i = 1; i < std::size(rows); ++i) {
      const std::string want = UsageGroup(group, rows[i]);
      const std::size_t found = log.find(want, at);
      ASSERT_NE(found, std::string::npos) << want << "in:\n" << log;
      at = found + want.size();
    }
  }
}

TEST_F(ChartDialogsTest, CancelStoresNothingAndOneUndoTakesAnOkBack) {
  ASSERT_NE(Show(kCmdAncestorFan, root_), nullptr);
  Set(kSetFanAncestor, kStyleKeyFanAngle, 180);
  Set(kSetFanAncestor, kStyleKeyFanFlipText, 0);
  Undo_Begin(file_, 7);  // the settings above are the user's earlier, committed step
  Run(kCmdFormat, {[&](HWND d) {
                     Press(d, 1012);
                     Tick(d, 1031, true);
                     Press(d, IDCANCEL);
                   },
                   [](HWND) {}});
  EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanAngle), 180u);
  EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanFlipText), 0u);
  Run(kCmdFormat, {[&](HWND d) {
                     Press(d, 1012);
                     Tick(d, 1031, true);
                     Press(d, IDOK);
                   },
                   [](HWND) {}});
  EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanAngle), 360u);
  EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanFlipText), 1u);
  ASSERT_EQ(Undo_GetOp(file_), 71);
  Undo_Toggle(file_);
  EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanAngle), 180u);
  EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanFlipText), 0u);
}

// The user turns a fan too big for its page to "Fit to page" (and flip text on) in the format
// dialog; the rebuild's fit question is answered Yes (the fan gives way until it fits) or No (it
// turns custom again). The fit's changes join the dialog's step, so Edit > Undo, on the menu,
// still takes back the user's OK, and the fit's changes with it.
TEST_F(ChartDialogsTest, AFitAfterTheFormatDialogLeavesItsOkUndoable) {
  constexpr int kCmdUndo = 120;
  const std::uint32_t deep = Pedigree("Deep", 7);
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    Set(kSetFanAncestor, kStyleKeyGenerations, 7);
    Set(kSetFanAncestor, kStyleKeyTreeType, 1);
    Set(kSetFanAncestor, kStyleKeyFanAngle, 360);
    Set(kSetFanAncestor, kStyleKeyFanDensityAncestors, 1);
    Set(kSetFanAncestor, kStyleKeyFanFlipText, 0);
    Undo_Begin(file_, 0);
    ASSERT_NE(Show(kCmdAncestorFan, deep), nullptr);
    told_.clear();
    replies_ = {answer};
    Run(kCmdFormat, {[&](HWND d) {
                       Press(d, 1000);
                       Tick(d, 1031, true);
                       Press(d, IDOK);
                     },
                     [](HWND) {}});
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_TRUE(Says(told_[0], 16513)) << told_[0];
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanFlipText), 1u);
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyGenerations) < 7, answer == IDYES);
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyTreeType), answer == IDYES ? 0u : 1u);
    told_.clear();
    ASSERT_TRUE(Choose(kCmdUndo)) << "Edit > Undo is greyed";
    Pump();
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanFlipText), 0u) << "the user's OK stayed";
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyTreeType), 1u);
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyGenerations), 7u);
    EXPECT_TRUE(told_.empty()) << "a custom fan asks nothing";
  }
}

TEST_F(ChartDialogsTest, UseDefaultsStoresAtOnceAndABookItemKeepsItsType) {
  ASSERT_NE(Show(kCmdAncestorFan, root_), nullptr);
  const struct {
    std::uint32_t book;
    FanValues after;
  } cases[] = {
      {0, {1, 180, 3, 1, 0, 0}},
      // A book item stays fit to page and keeps everything but the flip text.
      {1, {0, 90, 1, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.book);
    for (auto [key, value] : {std::pair{kStyleKeyTreeType, 0u},
                              {kStyleKeyFanAngle, 90u},
                              {kStyleKeyFanDensityAncestors, 1u},
                              {kStyleKeyVariableSize, 0u},
                              {kStyleKeyFanRotate, 1u},
                              {kStyleKeyFanFlipText, 1u},
                              {kStyleKeyBookItem, c.book}}) {
      Set(kSetFanAncestor, key, value);
    }
    Run(kCmdFormat, {[&](HWND d) {
                       EXPECT_EQ(Enabled(d, 1000), c.book == 0);
                       EXPECT_TRUE(On(d, 1000));
                       Press(d, 1040);
                       EXPECT_FALSE(On(d, 1031));
                       EXPECT_EQ(On(d, 1001), c.book == 0);
                       // Stored before the dialog ends: Cancel keeps them.
                       Press(d, IDCANCEL);
                     },
                     [](HWND) {}});
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyTreeType), c.after.type);
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanAngle), c.after.shape);
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanDensityAncestors), c.after.density);
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyVariableSize), c.after.variable);
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanRotate), c.after.rotate);
    EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyFanFlipText), c.after.flip);
  }
  Set(kSetFanAncestor, kStyleKeyBookItem, 0);
  // A shape key of 0 opens on the half circle.
  Set(kSetFanAncestor, kStyleKeyFanAngle, 0);
  Run(kCmdFormat, {[&](HWND d) {
                     EXPECT_TRUE(On(d, 1011));
                     Press(d, IDCANCEL);
                   },
                   [](HWND) {}});
}

TEST_F(ChartDialogsTest, AllInOneOptionsAnswerOnlyAChangeAndKeepTheSolitaryChoice) {
  ASSERT_NE(Show(kCmdAllInOne, root_), nullptr);
  constexpr int kAio = kSetAllInOne;
  Set(kAio, kAioKeySolitary, 1);
  Set(kAio, kAioKeyUnrelated, 1);
  Set(kAio, kAioKeyStepFamilies, 1);
  Set(kAio, kAioKeySiblingOrder, 0);
  Set(kAio, kAioKeyThickCurrent, 1);
  Set(kAio, kAioKeyAllGenerations, 0);
  Undo_Begin(file_, 7);
  // The boxes shown as stored; OK stores only what unrelated trees need, all generations.
  Run(kCmdOptions, {[&](HWND d) {
                      EXPECT_EQ(Caption(d), "Options for All-in-One Tree");
                      EXPECT_TRUE(On(d, 1000));
                      EXPECT_TRUE(On(d, 1001));
                      EXPECT_TRUE(On(d, 1002));
                      EXPECT_TRUE(Enabled(d, 1002));
                      EXPECT_FALSE(On(d, 1003));
                      EXPECT_TRUE(On(d, 1004));
                      // Unrelated trees off: the solitary boxes go with them, and come back.
                      Tick(d, 1001, false);
                      EXPECT_FALSE(On(d, 1002));
                      EXPECT_FALSE(Enabled(d, 1002));
                      Tick(d, 1001, true);
                      EXPECT_TRUE(On(d, 1002));
                      Press(d, IDOK);
                    },
                    [](HWND) {}});
  EXPECT_EQ(Get(kAio, kAioKeyAllGenerations), 1u) << "unrelated trees show every generation";
  EXPECT_EQ(Undo_GetOp(file_), 28);
  Set(kAio, kAioKeyAllGenerations, 1);
  Undo_Begin(file_, 7);
  Run(kCmdOptions, {[&](HWND d) { Press(d, IDOK); }, [](HWND) {}});
  EXPECT_EQ(Undo_GetOp(file_), 7) << "an OK that changed nothing began no step";
  // Every check box to its other state, unrelated trees off: the solitary choice stays stored.
  Run(kCmdOptions, {[&](HWND d) {
                      Tick(d, 1000, false);
                      Tick(d, 1003, true);
                      Tick(d, 1004, false);
                      Tick(d, 1001, false);
                      Press(d, IDOK);
                    },
                    [](HWND) {}});
  EXPECT_EQ(Get(kAio, kAioKeyStepFamilies), 0u);
  EXPECT_EQ(Get(kAio, kAioKeySiblingOrder), 1u);
  EXPECT_EQ(Get(kAio, kAioKeyThickCurrent), 0u);
  EXPECT_EQ(Get(kAio, kAioKeyUnrelated), 0u);
  EXPECT_EQ(Get(kAio, kAioKeySolitary), 1u);
  EXPECT_EQ(Undo_GetOp(file_), 28);
  Undo_Toggle(file_);
  EXPECT_EQ(Get(kAio, kAioKeyStepFamilies), 1u);
  EXPECT_EQ(Get(kAio, kAioKeyUnrelated), 1u);
  // Cancel stores nothing.
  Run(kCmdOptions, {[&](HWND d) {
                      Tick(d, 1003, true);
                      Press(d, IDCANCEL);
                    },
                    [](HWND) {}});
  EXPECT_EQ(Get(kAio, kAioKeySiblingOrder), 0u);
}

}  // namespace
