// Fitting a fan to one page: the order of the changes as a table of starting settings, the
// questions and warnings, and a sequence that gives up taking back only its own changes.
#include "app/charts/fans/fan_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/charts/fans/fan_hourglass.h"
#include "app/charts/fans/tests/support/fan_fixture.h"
#include "app/names/style_access.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/win/message_box.h"
#include "wrapper/string_res.h"

namespace {

class FanFitTest : public FanTest {
 protected:
  void SetUp() override {
    FanTest::SetUp();
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      for (unsigned id : {kStringFanFitQuestion, kStringFanCannotFit, kStringFanMustFit}) {
        if (std::string(text) == String_Load(id)) shown_.push_back(id);
      }
      return answer_;
    });
  }

  // The watched settings as "key=value" words, for the differences a step makes.
  std::vector<std::string> Watched(const FanFitView& v, const std::vector<StyleKey>& keys) {
    std::vector<std::string> words;
    for (StyleKey key : keys) {
      words.push_back(std::to_string(key) + "=" +
                      std::to_string(Style_GetValue(file_, v.set, 0, 0, key)));
    }
    return words;
  }

  // Runs the steps until one answers other than "lay out again"; each step's changes as a list
  // of names joined by ",", steps by " / ".
  template <typename Step>
  std::string Sequence(FanFitView* v, const std::vector<std::pair<StyleKey, const char*>>& names,
                       Step step, int* result) {
    std::vector<StyleKey> keys;
    for (const auto& [key, name] : names) keys.push_back(key);
    FitAttempt attempt;
    std::string text;
    for (int i = 0; i < 60; ++i) {
      const std::vector<std::string> before = Watched(*v, keys);
      const int items = v->itemCount;
      *result = step(v, &attempt);
      const std::vector<std::string> after = Watched(*v, keys);
      std::string changes;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        if (before[k] != after[k]) {
          changes += (changes.empty() ? "" : ",") + std::string(names[k].second) + "=" +
                     std::to_string(Style_GetValue(file_, v->set, 0, 0, keys[k]));
        }
      }
      if (v->itemCount != items) changes += (changes.empty() ? "" : ",") + std::string("-item");
      text += (text.empty() ? "" : " / ") + (changes.empty() ? std::string("-") : changes);
      if (*result != kFitLayOutAgain) break;
    }
    return text;
  }

  std::vector<unsigned> shown_;
  int answer_ = IDYES;
};

const std::vector<std::pair<StyleKey, const char*>> kSingleNames = {
    {kStyleKeyTreeType, "custom"},
    {kStyleKeyFanRotate, "rotate"},
    {kStyleKeyItemValue + 1, "v0"},
    {kStyleKeyItemValue + 2, "v1"},
    {kStyleKeyFanDensityAncestors, "density"},
    {kStyleKeyVariableSize, "variable"},
    {kStyleKeyFanAngle, "angle"},
    {kStyleKeyGenerations, "generations"},
};

TEST_F(FanFitTest, SingleFanStepsInOrder) {
  struct Case {
    const char* name;
    std::uint32_t density;
    int pages_across;
    std::uint32_t custom;
    std::uint32_t must_fit;
    int answer;
    const char* sequence;
    int result;
    std::vector<unsigned> shown;
  };
  const Case cases[] = {
      {"fits already", 1, 1, 0, 0, IDYES, "-", kFitAccept, {}},
      {"custom", 1, 3, 1, 0, IDYES, "-", kFitAccept, {}},
      {"declined", 1, 3, 0, 0, IDNO, "custom=1", kFitStop, {kStringFanFitQuestion}},
      // "Generous" goes through "Condensed" and "Squished" first; two items are removed (the
      // last one stays), then the generations go down to one, and the sequence gives up.
      {"generous to the end",
       1,
       3,
       0,
       0,
       IDYES,
       "rotate=0,v0=0,v1=0 / density=2 / density=3 / - / variable=1 / angle=180 / - / - / -item / "
       "- / generations=2 / generations=1 / rotate=1,v0=7,v1=8,density=1,variable=0,"
       "angle=360,generations=3",
       kFitStop,
       {kStringFanFitQuestion, kStringFanCannotFit}},
      // A chart that must fit is only told; an unknown density goes straight to "Squished".
      {"must fit",
       9,
       3,
       0,
       1,
       IDNO,
       "rotate=0,v0=0,v1=0 / density=3 / variable=1 / angle=180 / - / - / -item / - / "
       "generations=2 / generations=1 / rotate=1,v0=7,v1=8,density=9,variable=0,"
       "angle=360,generations=3",
       kFitStop,
       {kStringFanMustFit, kStringFanCannotFit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    answer_ = c.answer;
    FanFitView v;
    v.file = file_;
    v.set = Settings({{kStyleKeyTreeType, c.custom},
                      {kStyleKeyBookItem, c.must_fit},
                      {kStyleKeyFanRotate, 1},
                      {kStyleKeyItemValue + 1, 7},
                      {kStyleKeyItemValue + 2, 8},
                      {kStyleKeyItemField + 1, 1},
                      {kStyleKeyItemField + 2, 1},
                      {kStyleKeyFanDensityAncestors, c.density},
                      {kStyleKeyVariableSize, 0},
                      {kStyleKeyFanAngle, 360},
                      {kStyleKeyGenerations, 3}});
    v.pagesAcross = c.pages_across;
    v.itemCount = 2;
    AncFanShape shape(0, Fan_Pi, 1, kFanRingGap, kFanItemGap);
    int result = -1;
    const std::string sequence = Sequence(
        &v, kSingleNames,
        [&](FanFitView* view, FitAttempt* a) { return Fan_FitStep(&shape, view, a); }, &result);
    EXPECT_EQ(sequence, c.sequence);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(shown_, c.shown);
    const bool gave_up = !c.shown.empty() && c.shown.back() == kStringFanCannotFit;
    EXPECT_EQ(shape.fits, gave_up ? 0 : 1);
    EXPECT_EQ(v.fitToPage, c.answer == IDNO && c.must_fit == 0 ? 0 : 1);
  }
}

TEST_F(FanFitTest, GivingUpKeepsTheUsersEarlierEdit) {
  // The user's own edit, made in a step of its own before the chart is laid out.
  const StyleSet set = Settings({{kStyleKeyGenerations, 1}, {kStyleKeyFanDensityAncestors, 3}});
  Reopen();
  Undo_Begin(file_, 28);
  Style_SetValue(file_, set, 0, 0, kStyleKeyZoom, 150, 0);
  ASSERT_TRUE(DB_IsChanged(file_));
  FanFitView v;
  v.file = file_;
  v.set = set;
  v.pagesAcross = 2;
  AncFanShape shape(0, Fan_Pi, 1, kFanRingGap, kFanItemGap);
  FitAttempt attempt;
  int result = kFitLayOutAgain;
  for (int i = 0; i < 20 && result == kFitLayOutAgain; ++i)
    result = Fan_FitStep(&shape, &v, &attempt);
  EXPECT_EQ(result, kFitStop);
  EXPECT_EQ(shown_.back(), kStringFanCannotFit);
  EXPECT_EQ(shape.fits, 0);
  // The chart's changes are gone, the user's edit is there.
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyZoom), 150u);
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyVariableSize), 0u);
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyFanAngle), 0u);
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyFanDensityAncestors), 3u);
  Reopen();
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyZoom), 150u);
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyFanAngle), 0u);
}

// A sequence that gives up leaves every entry of the set as it found it, the removed box items
// with their texts included, whether the user's edit was still undoable (the changes joined it
// and are put back one by one; the user's step stays, under its own name) or not (the sequence's
// own step is taken back).
TEST_F(FanFitTest, GivingUpPutsEveryEntryBackAndLeavesTheUsersStepUndoable) {
  constexpr int kUserOp = 28;
  // Item 1 holds texts (blobs) by item; the items start at sub-index 1.
  const StyleKey text_of_second_item = StyleKey_Make(1, 2);
  for (const bool user_step : {true, false}) {
    SCOPED_TRACE(user_step ? "the user's edit pending" : "a clean file");
    const StyleSet set = Settings({{kStyleKeyGenerations, 1},
                                   {kStyleKeyFanDensityAncestors, 1},
                                   {kStyleKeyItemField + 1, 1},
                                   {kStyleKeyItemField + 2, 3},
                                   {kStyleKeyItemField + 3, 4},
                                   {kStyleKeyItemValue + 2, 7}});
    Style_SetString(file_, set, 0, 0, text_of_second_item, "born in");
    Reopen();
    if (user_step) {
      Undo_Begin(file_, kUserOp);
      Style_SetValue(file_, set, 0, 0, kStyleKeyZoom, 150, 0);
    }
    std::vector<FitAttempt::KeptEntry> before;
    Fan_KeepSettings(file_, set, &before);
    FanFitView v;
    v.file = file_;
    v.set = set;
    v.pagesAcross = 2;
    v.itemCount = 3;
    AncFanShape shape(0, Fan_Pi, 1, kFanRingGap, kFanItemGap);
    FitAttempt attempt;
    int result = kFitLayOutAgain;
    bool removed = false;
    for (int i = 0; i < 30 && result == kFitLayOutAgain; ++i) {
      result = Fan_FitStep(&shape, &v, &attempt);
      removed = removed || v.itemCount < 3;
    }
    ASSERT_EQ(result, kFitStop);
    ASSERT_TRUE(removed) << "the sequence never reached the box items";
    std::vector<FitAttempt::KeptEntry> after;
    Fan_KeepSettings(file_, set, &after);
    const auto words = [](const std::vector<FitAttempt::KeptEntry>& entries) {
      std::vector<std::string> out;
      for (const auto& e : entries) {
        out.push_back(
            std::to_string(e.kind) + "/" + std::to_string(e.id) + "/" + std::to_string(e.key) +
            "=" + (e.blob ? std::string(e.bytes.begin(), e.bytes.end()) : std::to_string(e.value)));
      }
      std::sort(out.begin(), out.end());
      return out;
    };
    EXPECT_EQ(words(after), words(before));
    char text[32] = {};
    EXPECT_STREQ(Style_GetString(file_, set, 0, 0, text_of_second_item, text, sizeof text),
                 "born in");
    if (user_step) {
      // Edit > Undo takes back the user's edit, named as the user made it.
      EXPECT_EQ(Undo_GetOp(file_), kUserOp);
      ASSERT_TRUE(Undo_CanUndo(file_));
      Undo_Toggle(file_);
      EXPECT_NE(Style_GetValue(file_, set, 0, 0, kStyleKeyZoom), 150u);
      EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyItemField + 3), 4u);
      Undo_Begin(file_, 0);
    }
  }
}

// The view's items are stored from sub-index 1: a removal takes the item's own settings and moves
// the later items down, and never touches the chart's settings at sub-index 0.
TEST_F(FanFitTest, RemovingABoxItemTakesOnlyThatItemsSettings) {
  // Name, name, birth date; the second name has a value of its own.
  const StyleSet set = Settings({{kStyleKeyItemField + 1, 1},
                                 {kStyleKeyItemField + 2, 1},
                                 {kStyleKeyItemField + 3, 3},
                                 {kStyleKeyItemValue + 2, 5},
                                 {kStyleKeyFanFlipText, 1},
                                 {kStyleKeyZoom, 150}});
  FanFitView v;
  v.file = file_;
  v.set = set;
  v.pagesAcross = 3;
  v.itemCount = 3;
  AncFanShape shape(0, Fan_Pi, 1, kFanRingGap, kFanItemGap);
  FitAttempt attempt;
  attempt.SetStep(7);
  ASSERT_EQ(Fan_FitStep(&shape, &v, &attempt), kFitLayOutAgain);
  EXPECT_EQ(v.itemCount, 2);
  // The birth date, the last item whose field is not the name, went; the names stay.
  const auto get = [&](StyleKey key) { return Style_GetValue(file_, set, 0, 0, key); };
  EXPECT_EQ(get(kStyleKeyItemField + 1), 1u);
  EXPECT_EQ(get(kStyleKeyItemField + 2), 1u);
  EXPECT_EQ(get(kStyleKeyItemValue + 2), 5u);
  EXPECT_EQ(get(kStyleKeyItemField + 3), 0u);
  EXPECT_EQ(get(kStyleKeyFanFlipText), 1u);
  EXPECT_EQ(get(kStyleKeyZoom), 150u);
}

TEST_F(FanFitTest, HourglassStepsInOrder) {
  const std::vector<std::pair<StyleKey, const char*>> names = {
      {kStyleKeyFanDensityDescendants, "down density"},
      {kStyleKeyFanDensityAncestors, "up density"},
      {kStyleKeyVariableSize, "variable"},
      {kStyleKeyFanShape, "orientation"},
      {kStyleKeyAncestors, "a"},
      {kStyleKeyDescendants, "d"},
  };
  FanFitView v;
  v.file = file_;
  v.set = Settings({{kStyleKeyFanDensityDescendants, 1},
                    {kStyleKeyFanDensityAncestors, 2},
                    {kStyleKeyFanShape, 0},
                    {kStyleKeyItemField + 1, 1},
                    {kStyleKeyItemField + 2, 4},
                    {kStyleKeyAncestors, 3},
                    {kStyleKeyDescendants, 2}});
  v.pagesDown = 2;
  v.itemCount = 2;
  HrgFanShape shape(0, Fan_Pi, 1, 0, Fan_Pi, 1, kFanRingGap, kFanItemGap);
  int result = -1;
  const std::string sequence = Sequence(
      &v, names, [&](FanFitView* view, FitAttempt* a) { return Fan_HrgFitStep(&shape, view, a); },
      &result);
  // Descendant density first, then the ancestors'; orientation 0, 1, 2; one item removed (item 1,
  // whose field value is not 1); descendants down while they are not fewer than the ancestors
  // less two, then the ancestors.
  EXPECT_EQ(sequence,
            "- / down density=2 / down density=3 / up density=3 / - / variable=1 / orientation=1 / "
            "orientation=2 / - / -item / - / d=1 / a=2 / a=1 / down density=1,up density=2,"
            "variable=0,orientation=0,a=3,d=2");
  EXPECT_EQ(result, kFitStop);
  EXPECT_EQ(shape.fits, 0);
}

TEST(FitAttemptTest, StepsOutOfRangeAreIgnored) {
  FitAttempt attempt;
  attempt.SetStep(5);
  attempt.SetStep(9);
  attempt.SetStep(-1);
  EXPECT_EQ(attempt.Step(), 5);
  attempt.across = 3;
  attempt.down = 2;
  EXPECT_EQ(attempt.RecordedPages(), 6u);
}

}  // namespace
