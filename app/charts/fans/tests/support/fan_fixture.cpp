/*
 * Builds small families in the open family file, runs one of three fan charts over them and writes
 * the resulting node table as text that a test can compare. Named records each person in two maps,
 * and Name later turns record numbers back into those names. Run also remembers the chart it
 * built, because Name asks that chart for duplicate numbers.
 */
#include "app/charts/fans/tests/support/fan_fixture.h"

#include <gtest/gtest.h>

#include "app/names/style_access.h"
#include "platform/win/message_box.h"

// Sizes depend only on the record number, so layouts are repeatable: with the defaults, id 4 gives
// 1200 by 2700 and id 6 gives 1800 by 2700.
FanBoxSize FixedFanBoxes::Measure(const FanLayout& layout, int node, int) {
  const std::uint32_t id = layout.Record(node);
  return FanBoxSize{depth + (id % 3 == 0 ? 600 : 0), breadth + (id % 2 == 0 ? 900 : 0)};
}

void FanTest::SetUp() {
  PedigreeTest::SetUp();
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDCANCEL; });
}

void FanTest::TearDown() {
  set_message_box_answerer(nullptr);
  PedigreeTest::TearDown();
}

// Reusing a name points Id at the newer person, while both records still print under that name.
std::uint32_t FanTest::Named(const std::string& name, int sex) {
  const std::uint32_t id = Person(sex);
  ids_[name] = id;
  names_[id] = name;
  return id;
}

StyleSet FanTest::Settings(const FanSettings& values) {
  const StyleSet set = Style_NewSet(file_, 0);
  for (const auto& [key, value] : values) Style_SetValue(file_, set, 0, 0, key, value, 0);
  return set;
}

FanChartPtr FanTest::Run(int kind, std::uint32_t root, StyleSet set, int* result) {
  FanChartBase* chart = nullptr;
  if (kind == 47) chart = new AncFanChart(file_);
  if (kind == 48) chart = new DescFanChart(file_);
  if (kind == 49) chart = new HrgFanChart(file_);
  const int answer = FanChart_Build(chart, nullptr, root, set);
  if (result != nullptr) *result = answer;
  // A borrowed pointer: the returned FanChartPtr owns the chart and must outlive every call to
  // Name, Ancestors or Descendants. After a second Run, duplicate numbers come from the newer
  // chart.
  current_ = chart;
  return FanChartPtr(chart);
}

std::string FanTest::Name(const FanLayout& layout, int n) const {
  const std::uint32_t id = layout.Record(n);
  if (id == 0) return "?";
  auto it = names_.find(id);
  std::string name = it != names_.end() ? it->second : std::to_string(id);
  if (current_ != nullptr) {
    if (const std::uint32_t dup = current_->DuplicateNumber(id); dup != 0) {
      name += "#" + std::to_string(dup);
    }
  }
  return name;
}

std::string FanTest::Ancestors(const FanLayout& layout, int n) const {
  std::string text = Name(layout, n);
  const int p = layout.Parents(n);
  if (p == 0) return text;
  text += "(" + Ancestors(layout, p);
  if (const int q = layout.Spouse(p); q != 0) text += " " + Ancestors(layout, q);
  return text + ")";
}

std::string FanTest::Descendants(const FanLayout& layout, int n) const {
  auto children = [&](int holder) {
    std::string text;
    for (int c = layout.FirstChild(holder); c != 0; c = layout.NextSibling(c)) {
      text += (text.empty() ? "" : " ") + Descendants(layout, c);
    }
    return text.empty() ? text : "{" + text + "}";
  };
  std::string text = Name(layout, n) + children(n);
  // Spouses are written with Name, not Descendants, since this loop already walks the whole spouse
  // chain.
  for (int s = layout.Spouse(n); s != 0; s = layout.NextSpouse(s)) {
    text += " +" + Name(layout, s) + children(s);
  }
  return text;
}

StyleSet FanTest::SmallHourglass() {
  Child(Couple(Named("F"), Named("M", kSexFemale)), Named("R"));
  // Id throws for an unknown name, so R must have been named by the statement above.
  Child(Couple(Id("R"), Named("S", kSexFemale)), Named("C"));
  return Settings({{kStyleKeyAncestors, 2},
                   {kStyleKeyDescendants, 2},
                   {kStyleKeyFanDensityAncestors, kFanCondensed},
                   {kStyleKeyFanDensityDescendants, kFanCondensed},
                   {kStyleKeyDirectLine, 1},
                   {kStyleKeyIndA, Id("R")}});
}

void FanTest::RandomFamilies(std::mt19937& random, int people) {
  std::vector<std::uint32_t> everyone;
  // n must not be 0, or n - 1 wraps; the four founders ensure that.
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  auto chance = [&](int percent) { return int(pick(100)) < percent; };
  for (int i = 0; i < 4; ++i) everyone.push_back(Person(i % 2 == 0 ? kSexMale : kSexFemale));
  // One pass adds up to four people (a spouse and three children), so the total can end three
  // above the target.
  while (int(everyone.size()) < people) {
    const std::uint32_t a = everyone[pick(everyone.size())];
    std::uint32_t b = chance(80) ? Person(kSexFemale) : 0;
    if (b != 0) everyone.push_back(b);
    // Now and then a couple from within the family: lines meet again.
    if (b != 0 && chance(10)) b = everyone[pick(everyone.size())];
    // The draw from the family can return a itself; the family then has one known parent.
    if (b == a) b = 0;
    const std::uint32_t family = Couple(a, b);
    const int children = int(pick(4));
    for (int c = 0; c < children; ++c) {
      everyone.push_back(NewChild(family, chance(50) ? kSexMale : kSexFemale));
    }
  }
}
