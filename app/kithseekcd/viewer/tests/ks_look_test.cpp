// The look table read by name: every value the viewer's layout, tabs, text and hit bar read, for
// each of the four looks, against the values the viewer's design sets out (the sections' insets,
// fonts, colours and bar metrics, the tab and header metrics, the picture names), and the
// section a pane is laid out by.
#include "app/kithseekcd/viewer/ks_look.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kithseekcd/viewer/archcd_design.h"

namespace {

// Flattens a font spec to face, size, weight and pitch family, so one string comparison covers all
// four. A null spec becomes "-", which lets a section without a given font be listed in the tables
// like any other value.
std::string Font(const unsigned char* spec) {
  if (spec == nullptr) return "-";
  const KsFontSpec f = KsFontSpec_Read(spec);
  return std::string(f.face) + " " + std::to_string(f.size) + " " + std::to_string(f.weight) + " " +
         std::to_string(f.pitchFamily);
}

// The braces pick the vector's iterator-range constructor, since pointers cannot convert to uint32
// elements. A count of 0 gives an empty vector.
std::vector<std::uint32_t> Colours(const std::uint32_t* c, int n) { return {c, c + n}; }

// These strings must keep the exact field order and spacing that Font() produces.
constexpr const char* kTimes14 = "Times New Roman 14 700 16";
constexpr const char* kTimes10 = "Times New Roman 10 700 16";
constexpr const char* kArial = "Arial 8 400 32";
constexpr const char* kArialBold = "Arial 8 700 32";
constexpr const char* kCourier = "Courier New 8 400 49";
const std::vector<std::uint32_t> kSix{29999, 29999, 29998, 29998, 29998, 29999};
const std::vector<std::uint32_t> kStrip{5, 5, 29998};

TEST(KsLookTest, TheHeadNamesItsPicturesAndTabMetricsInEveryLook) {
  for (std::uint16_t row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    const KsLook look(ArchCDDesign_Get(row));
    // Looks 0 and 2 take the KSQ pictures and looks 1 and 3 the VU ones, but only for the 256
    // names; the 16 names, the mask and the hit icon are the same in all four.
    const bool name_index = row % 2 == 0;
    for (int k = 0; k < 9; ++k) {
      // The index counts from 0 and the picture names from 1, so k = 0 must give a name ending in
      // 1 and k = 8 one ending in 9.
      EXPECT_EQ(std::string(look.frameBitmap16(k)), "GVXBmpVU16" + std::to_string(k + 1));
      EXPECT_EQ(std::string(look.frameBitmap256(k)),
                (name_index ? "GVXBmpKSQ256" : "GVXBmpVU256") + std::to_string(k + 1));
    }
    EXPECT_STREQ(look.topTabBitmap16(), "GVXBmpKSTopTab");
    EXPECT_STREQ(look.tabBitmap16(), "GVXBmpKSTab");
    EXPECT_STREQ(look.topTabBitmap256(), name_index ? "GVXBmpKSQTopTab" : "GVXBmpVUTopTab");
    EXPECT_STREQ(look.tabBitmap256(), name_index ? "GVXBmpKSQTab" : "GVXBmpVUTab");
    EXPECT_STREQ(look.tabMaskBitmap(), "GVXBmpKSQMask");
    EXPECT_STREQ(look.hitIconBitmap(), "GVXBmpKSHitIcon");
    const std::vector<int> metrics{
        look.tabColumnInset(),  look.tabTopFirst(),      look.tabCascadeStep(),
        look.tabMinOverlap(),   look.tabRightMargin(),   look.tabBevelTop(),
        look.tabBevelBottom(),  look.tabUnusedMetric(),  look.tabBottomReserve(),
        look.tabTopOther(),     look.windowTitleY(),     look.windowTitleX(),
        look.searchButtonTop(), look.searchButtonRight()};
    // Matched by position with the list above. The first value, 49, is the tab column's inset: in
    // a pane 600 wide the current tab stands at x 551.
    EXPECT_EQ(metrics, (std::vector<int>{49, 6, 6, 17, 2, 10, 10, 20, 30, 18, 10, 34, 10, 62}));
    EXPECT_EQ(Font(look.windowTitleFont()), kTimes14);
  }
}

// The metrics of a section in a fixed order, absent fields as kKsLookAbsent.
std::vector<int> Metrics(const KsLookSection& s) {
  // The expected lists below are matched to these 32 values purely by position, so a field added,
  // dropped or moved here needs the same change in every section's list.
  return {s.titleY,         s.titleX,           s.buttonX,      s.labelX,          s.buttonBottom,
          s.button2Bottom,  s.copyButtonBottom, s.listTop,      s.listLeft,        s.listRight,
          s.listBottom,     s.listGap,          s.barHeight,    s.barHeightHits,   s.entryX,
          s.barMargin,      s.captionGap,       s.barRight,     s.captionRightGap, s.barGap,
          s.viewerTop,      s.viewerLeft,       s.viewerBottom, s.viewerRight,     s.captionBottom,
          s.buttonRowRight, s.bottomTextX,      s.bottomTextY,  s.unused[0],       s.unused[1],
          s.unused[2],      s.unused[3]};
}

TEST(KsLookTest, EverySectionHoldsTheValuesOfItsLook) {
  constexpr int A = kKsLookAbsent;
  struct Case {
    KsSectionKind kind;
    int row;
    std::vector<int> metrics;
    // title, label, caption, text, list, bold fonts
    std::vector<std::string> fonts;
    std::vector<std::uint32_t> colours;
    std::vector<std::uint32_t> strip;
  };
  std::vector<Case> cases;
  for (int row = 0; row < 4; ++row) {
    const bool even = row % 2 == 0;
    // Picks between the values of looks 0 and 2 and those of looks 1 and 3. A value that differs
    // in look 3 alone is written with row == 3 instead.
    const auto p = [even](int even_value, int odd_value) { return even ? even_value : odd_value; };
    const char* heading = even ? kTimes14 : kTimes10;
    cases.push_back({KsSectionKind::kIndex,
                     row,
                     {32, 34, A, A, A, A, A, 77, 34, p(68, 62), 72, A,         A,  A, A, A, A, A,
                      A,  A,  A, A, A, A, A, A,  34, p(52, 41), 34, p(72, 58), 13, 54},
                     {kTimes14, "-", kArial, kArial, kCourier, kArialBold},
                     kSix,
                     kStrip});
    // The list's left inset is 108 in even looks and 34 in odd ones. A gap of 0 in the even looks
    // is a real value, distinct from an absent one. This section has nine list colours where the
    // others with a list have six, and no strip colours.
    cases.push_back(
        {KsSectionKind::kVolume,
         row,
         {32,       34, 34, 65, 68, 41, A, p(95, 93), p(108, 34), p(143, 62), p(124, 78),
          p(0, 28), A,  A,  A,  A,  A,  A, A,         A,          A,          A,
          A,        A,  A,  A,  A,  A,  4, A,         A,          A},
         {kTimes14, kArial, "-", "-", kArial, "-"},
         {29999, 29999, 29998, 29998, 29998, 29999, 29998, 29998, 29999},
         {}});
    // The one section with a bottom offset for the copy button, 95. Its list ends 86 above the
    // pane's bottom, except in look 3, where it ends 113 above.
    cases.push_back({KsSectionKind::kEntry,
                     row,
                     {32, 34, 34, 65,  68, 41, 95,  82, 34, 62, row == 3 ? 113 : 86,
                      0,  25, 44, 169, 2,  10, 142, 5,  5,  A,  A,
                      A,  A,  A,  A,   A,  A,  A,   A,  A,  A},
                     {kTimes14, kArial, kArial, "-", kArial, kArialBold},
                     kSix,
                     kStrip});
    cases.push_back({KsSectionKind::kRecordList,
                     row,
                     {32, 34,  34, 65, 68, 41, A, 82, 34, 62, p(106, 86), 0, 25, 44, 169, 2,
                      10, 142, 5,  5,  A,  A,  A, A,  A,  A,  A,          A, A,  A,  A,   A},
                     {heading, kArial, kArial, "-", kArial, kArialBold},
                     kSix,
                     kStrip});
    // The first button row is absent here while the second, at 41, is present; the list gap is
    // absent too, not 0 as in the record list.
    cases.push_back({KsSectionKind::kRecordPlain,
                     row,
                     {32, 34,  34, 65, A, 41, A, 77, 34, 62, 92, A, 25, 44, 169, 2,
                      10, 142, 5,  5,  A, A,  A, A,  A,  A,  A,  A, A,  A,  A,   A},
                     {heading, kArial, kArial, "-", kCourier, kArialBold},
                     kSix,
                     kStrip});
    // Has viewer insets in place of list ones: 68, 34, 92 and 62 for top, left, bottom and right
    // turn a 600 x 400 pane into 34,68,538,308. The title shrinks to 10 in look 3 only, so the
    // shared heading does not fit.
    cases.push_back({KsSectionKind::kRecordImages,
                     row,
                     {32, 34, 34, A, 68, 41, A,  A,  A,  A,  A, A, A,  A, A, A,
                      A,  A,  A,  A, 68, 34, 92, 62, 76, 62, A, A, 79, A, A, A},
                     {row == 3 ? kTimes10 : kTimes14, kArial, "-", "-", "-", kArialBold},
                     {},
                     {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("look " + std::to_string(c.row) + " section " +
                 std::to_string(static_cast<int>(c.kind)));
    // The KsLook is a temporary that ends with this statement, so the section's font and colour
    // pointers must not point into it.
    const KsLookSection s =
        KsLook(ArchCDDesign_Get(static_cast<std::uint16_t>(c.row))).section(c.kind);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(Metrics(s), c.metrics);
    EXPECT_EQ((std::vector<std::string>{Font(s.titleFont), Font(s.labelFont), Font(s.captionFont),
                                        Font(s.textFont), Font(s.listFont), Font(s.boldFont)}),
              c.fonts);
    // The length comes from the section's own count, so a wrong count fails just as a wrong colour
    // does.
    EXPECT_EQ(Colours(s.listColours, s.listColourCount), c.colours);
    EXPECT_EQ(Colours(s.stripColours, s.stripColourCount), c.strip);
  }
}

// The record style counts for the record pane alone: the volume and entry panes are given style 2
// and still keep their own sections.
TEST(KsLookTest, ThePaneOfTheCurrentTabChoosesTheSection) {
  struct Case {
    std::int32_t pane;  // 0: no tab
    int style;
    KsSectionKind kind;
  } cases[] = {
      {0, 0, KsSectionKind::kNone},
      {kKsPaneIndex, 0, KsSectionKind::kIndex},
      {kKsPaneVolume, 2, KsSectionKind::kVolume},
      {kKsPaneEntry, 2, KsSectionKind::kEntry},
      {kKsPaneRecord, 1, KsSectionKind::kRecordList},
      {kKsPaneRecord, 2, KsSectionKind::kRecordImages},
      {kKsPaneRecord, 3, KsSectionKind::kRecordPlain},
      // Tree documents have no section of their own.
      {kKsPaneRecord, 4, KsSectionKind::kEntry},
  };
  for (const Case& c : cases) {
    KsViewRecord record{};
    record.look = ArchCDDesign_Get(1);
    record.recordStyle = c.style;
    record.tabCount = c.pane == 0 ? 0 : 2;
    // The current tab is the second one and the first keeps kind 0, so a lookup that ignored
    // curTab would miss the pane. With pane 0 the tab count is 0 and curTab must not be followed.
    record.curTab = 1;
    record.tabs[1].kind = c.pane;
    EXPECT_EQ(KsLook_CurrentKind(&record), c.kind) << c.pane << "/" << c.style;
  }
  // Before a CD chose a look, the first one is read.
  KsViewRecord none{};
  EXPECT_EQ(KsLook::Of(&none).bytes(), ArchCDDesign_Get(0));
}

}  // namespace
