// Chart boxes composed from a view's items on a canvas (logical units are pixels): the item texts
// in every form and the shorter forms tried as attempts fail, marriage facts hidden, the
// line-count pass lining up the boxes of a chart, side columns, family boxes with their
// separators, texts of 40,000 characters kept whole while the text buffer grows under them, and
// pixel probes of boxes drawn where their measured size says.
#include "app/views/boxes/chart_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/records/data_hooks.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/tests/support/scoped_hook.h"
#include "app/views/boxes/box_format.h"
#include "app/store/attachment.h"
#include "app/views/boxes/loc_approx.h"
#include "app/views/tests/support/chart_box_fixture.h"
#include "app/views/window/view_coords.h"

namespace {

using Codes = std::vector<std::uint32_t>;

class ChartBoxTest : public ChartItemsTest {
 protected:
  void SetUp() override {
    ChartItemsTest::SetUp();
    UseCanvas();
    doc_.current_ind = john_;
  }
  // The view's items: the codes, with the settings each Put gives, on a bare set.
  void Items(const Codes& codes) {
    UseBareSettings();
    StoreItems(codes);
  }
  void Load(int font_height = 16) {
    View_LoadItems(&view_, 0);
    UseFont(font_height);
    view_.items.maxBoxWidth = 400;
  }
  // Every form of an item's output line, one attempt after another, up to the final one.
  std::vector<std::string> Forms(std::uint32_t item, std::uint32_t ind, std::uint32_t mrg,
                                 int line = 0, bool hide = false) {
    std::vector<std::string> forms;
    for (int attempt = 0; attempt < 12; ++attempt) {
      char text[kChartBoxItemRoom];
      ChartItemOut out;
      ChartBox_ItemText(&view_, ind, 7, mrg, item, line, text, sizeof text, attempt, hide, 0, 0,
                        false, 0, &out);
      forms.push_back(text);
      if (out.final) break;
    }
    return forms;
  }
  ChartBoxArgs Args(BoxFormat* format, std::uint32_t ind, std::uint32_t mrg = 0) {
    ChartBoxArgs a;
    a.view = &view_;
    a.ctx = ctx();
    a.individual = ind;
    a.marriage = mrg;
    a.format = format;
    a.lines = BoxText_GetWork();
    a.recordGiven = true;
    return a;
  }
};

std::string Show(const std::vector<std::string>& texts) {
  std::string s;
  for (const std::string& t : texts) s += "[" + t + "]";
  return s;
}

// Consecutive repeats left out: the forms a reader sees as attempts fail.
std::vector<std::string> Steps(const std::vector<std::string>& forms) {
  std::vector<std::string> steps;
  for (const std::string& f : forms) {
    if (steps.empty() || steps.back() != f) steps.push_back(f);
  }
  return steps;
}

// The thicknesses of the spanning rules of a set, in order.
std::vector<std::int32_t> Separators(const BoxLineSet* set) {
  std::vector<std::int32_t> rules;
  for (int i = 0; i < set->count; ++i) {
    if (set->lines[i].kind == kBoxLineRule && set->lines[i].spanning) {
      rules.push_back(set->lines[i].thickness);
    }
  }
  return rules;
}

TEST_F(ChartBoxTest, ItemTextsInEveryFormWithTheirShorterForms) {
  Ind_SetFactLine(file_, john_, IND_LINE_0, u"Leeds, Yorkshire, England");
  Items({IND_NAME, IND_DATE_0, IND_DATE_0, IND_DATE_0, MRG_DATE_0, IND_DATE_1, IND_DATE_0,
         IND_SPOUSE, IND_PARENTAGES_1, IND_STATE, RPT_BLANKROW, RPT_STANDARDNUM, IND_NAME,
         MRG_DATE_0, IND_CITYSTZIP, IND_DATE_0});
  Put(2, 1, 0x22);          // two-line name: given names, then surname
  Put(3, 2, 0x01);          // date
  Put(3, 3, 0x02 | 0x200);  // date and place, with the place label
  Put(3, 4, 0x10 | 0x80);   // place, labelled
  Put(3, 5, 0x20 | 0x80);   // the marriage's span, labelled
  Put(3, 6, 0x01 | 0x80);   // date, labelled
  Put(3, 7, 0x04 | 0x02);   // date, and the place on a line of its own
  Put(63, 13, 1);           // chart number and reference number before the name
  Put(62, 13, 1);
  Put(3, 14, 0x01);
  Put(3, 16, 0x20);  // the life span
  Load();
  using S = std::vector<std::string>;
  const struct {
    const char* name;
    std::uint32_t item;
    std::uint32_t ind;
    int line;
    bool hide;
    S steps;
  } cases[] = {
      {"two-line name, line 0", 1, 0, 0, false, {"John Paul", "John P.", "John", "J. P.", "J."}},
      {"two-line name, line 1", 1, 0, 1, false, {"Smith"}},
      {"name with both numbers", 13, 0, 0, false, {"7 A12 John Paul Smith"}},
      {"date", 2, 0, 0, false, {"March 5, 1920", "Mar 5, 1920", "Mar 1920", "1920"}},
      {"date and place: the place steps first",
       3,
       0,
       0,
       false,
       {"March 5, 1920 Place Leeds, Yorkshire, England", "March 5, 1920 Place Yorkshire, England",
        "Mar 5, 1920 Place Yorkshire, England", "Mar 5, 1920 Place England",
        "Mar 1920 Place England", "1920 Place England"}},
      {"place alone",
       4,
       0,
       0,
       false,
       {"Birth date: Leeds, Yorkshire, England", "Birth date: Yorkshire, England",
        "Birth date: England"}},
      {"marriage span", 5, 0, 0, false, {"Married: 1945 -"}},
      {"labelled date",
       6,
       0,
       0,
       false,
       {"Death date: March 4, 1990", "Death date: Mar 4, 1990", "Death date: Mar 1990",
        "Death date: 1990"}},
      {"two-line date, line 0",
       7,
       0,
       0,
       false,
       {"March 5, 1920", "Mar 5, 1920", "Mar 1920", "1920"}},
      {"two-line date, line 1",
       7,
       0,
       1,
       false,
       {"Leeds, Yorkshire, England", "Yorkshire, England", "England"}},
      {"life span", 16, 0, 0, false, {"1920 - 1990"}},
      {"spouse in the current individual's box", 8, 0, 0, false, {"Spouse: Mary Jones"}},
      {"spouse in another's box", 8, 2, 0, false, {""}},
      {"parents", 9, 2, 0, false, {"Natural child Father, Natural child Mother"}},
      {"no parents", 9, 0, 0, false, {""}},
      {"state", 10, 0, 0, false, {"WY"}},
      {"address line in shorter forms", 15, 0, 0, false, {"Leeds, WY  LS1", "WY  LS1"}},
      {"blank row", 11, 0, 0, false, {" "}},
      {"standard number", 12, 0, 0, false, {"Number: 7"}},
      {"marriage date", 14, 0, 0, false, {"1945"}},
      {"marriage date, marriage facts hidden", 14, 0, 0, true, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t ind = c.ind == 2 ? ann_ : john_;
    EXPECT_EQ(Show(Steps(Forms(c.item, ind, ind == john_ ? mrg_ : 0, c.line, c.hide))),
              Show(c.steps));
  }
  // A box number goes before the first item's first line only.
  char text[256];
  ChartItemOut out;
  ChartBox_ItemText(&view_, john_, 0, mrg_, 13, 0, text, sizeof text, 0, false, 3, 0, false, 0,
                    &out);
  EXPECT_STREQ(text, "[3] A12 John Paul Smith");
  ChartBox_ItemText(&view_, john_, 0, mrg_, 2, 0, text, sizeof text, 0, false, 3, 0, false, 0,
                    &out);
  EXPECT_STREQ(text, "March 5, 1920");
  // A text never runs past the buffer it is given.
  ChartBox_ItemText(&view_, john_, 0, mrg_, 6, 0, text, 8, 0, false, 0, 0, false, 0, &out);
  EXPECT_STREQ(text, "Death d");
}

TEST_F(ChartBoxTest, PlaceFormsStepDownToTheLastPart) {
  const struct {
    const char* place;
    int form;
    const char* text;
    int last;
  } cases[] = {{"Leeds, Yorkshire, England", 0, "Leeds, Yorkshire, England", 0},
               {"Leeds, Yorkshire, England", 1, "Yorkshire, England", 0},
               {"Leeds, Yorkshire, England", 2, "England", 1},
               {"Leeds, Yorkshire, England", 3, "England", 1},
               {"A, B, C, D, E", 3, "D, E", 1},
               {"York", 0, "York", 1},
               {"", 0, "", 1}};
  for (const auto& c : cases) {
    char out[64];
    EXPECT_EQ(LocApprox_PlaceForm(c.place, c.form, out, sizeof out), c.last) << c.place;
    EXPECT_STREQ(out, c.text) << c.place << " " << c.form;
  }
  int at_end = 0;
  EXPECT_EQ(LocApprox_CombineState(0, 2, 1, &at_end), 2);
  EXPECT_EQ(at_end, 0);
  EXPECT_EQ(LocApprox_CombineState(2, 5, 1, &at_end), kPlaceFormLast);
  EXPECT_EQ(at_end, 1);
  EXPECT_EQ(LocApprox_CombineState(3, 1, 0, &at_end), 2);
  EXPECT_EQ(LocApprox_CombineState(1, 4, 0, &at_end), 0);
  EXPECT_EQ(at_end, 1);
}

TEST_F(ChartBoxTest, ANarrowFixedBoxTriesShorterNamesThenCuts) {
  Items({IND_NAME, IND_NAME});
  Put(2, 1, 0x22);
  Put(2, 2, 0x22);
  Load(16);
  const std::int32_t wide = TextWidth(ctx(), font_, "John Paul") + 4;
  const std::int32_t narrow =
      std::max(TextWidth(ctx(), font_, "John"), TextWidth(ctx(), font_, "Smith")) + 4;
  const struct {
    std::int32_t width;
    std::vector<std::string> texts;
    bool cut;
  } cases[] = {
      {wide, {"John Paul", "Smith", "John Paul", "Smith"}, false},
      {narrow, {"John", "Smith", "John", "Smith"}, false},
      {TextWidth(ctx(), font_, "J.") - 1, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    BoxFormat f = PlainFormat(c.width, 400);
    ChartBoxArgs a = Args(&f, john_);
    a.fixed = true;
    EXPECT_EQ(ChartBox_Compose(a), 0);
    std::vector<std::string> texts = Texts(a.lines);
    if (c.cut) {
      // Cut to what fits: a prefix of the surname.
      ASSERT_EQ(texts.size(), 4u);
      EXPECT_EQ(texts[0], "J");
      EXPECT_EQ(std::string("Smith").rfind(texts[1], 0), 0u);
      EXPECT_NE(a.lines->cut, 0);
    } else {
      EXPECT_EQ(texts, c.texts);
    }
  }
}

TEST_F(ChartBoxTest, HiddenMarriageFactsAreEmptyAndMayTakeBackTheirLine) {
  Items({IND_NAME, MRG_DATE_0, IND_DATE_0});
  Put(3, 2, 0x01);
  Put(3, 3, 0x01);
  Load();
  const struct {
    bool hide;
    std::uint32_t ignore_empty;
    std::vector<std::string> texts;
  } cases[] = {
      {false, 0, {"John Paul Smith", "1945", "March 5, 1920"}},
      {true, 0, {"John Paul Smith", "", "March 5, 1920"}},
      {true, 1, {"John Paul Smith", "March 5, 1920"}},
  };
  std::int32_t heights[3] = {};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i);
    view_.ignoreEmpty = c.ignore_empty;
    BoxFormat f = PlainFormat(0, 0);
    ChartBoxArgs a = Args(&f, john_, mrg_);
    a.hideMarriageFacts = c.hide;
    EXPECT_EQ(ChartBox_Compose(a), 0);
    EXPECT_EQ(Texts(a.lines), c.texts);
    heights[i++] = a.lines->total_height;
  }
  EXPECT_EQ(heights[0], heights[1]);
  EXPECT_LT(heights[2], heights[1]);  // no empty line shows
}

TEST_F(ChartBoxTest, TheLineCountPassGivesEveryBoxTheSameLinesPerItem) {
  // Boxes of a chart: a long name that wraps, a missing death date, two-line names.
  const std::uint32_t long_name = Person("Bartholomew Maximilian Fitzgerald-Worthington", kSexMale,
                                         DateSet(1890, 1, 2, kDateExact), nullptr);
  const std::uint32_t no_dates = Person("Jo Lee", kSexFemale, DateEmpty(), nullptr);
  Items({IND_NAME, IND_DATE_0, IND_DATE_1, RPT_LINE, IND_DATE_0});
  Put(9, 1, 1);  // the name may wrap while measuring
  Put(3, 2, 0x01 | 0x80);
  Put(3, 3, 0x01 | 0x80);
  Put(24, 3, 1);  // an empty death date keeps its label
  Put(3, 5, 0x04 | 0x02);
  Put(9, 5, 1);
  View_LoadItems(&view_, 1);
  UseFont(16);
  view_.items.maxBoxWidth = 200;
  const std::uint32_t boxes[] = {john_, mary_, ann_, long_name, no_dates};
  // The measuring pass raises the items' line counts.
  for (std::uint32_t ind : boxes) {
    BoxFormat f = PlainFormat(0, 0);
    ChartBoxArgs a = Args(&f, ind);
    ASSERT_EQ(ChartBox_Measure(a, false), 1) << ind << Show(Texts(a.lines));
  }
  EXPECT_GE(View_GetItem(&view_, 1)->LineCounts[0], 2);  // the long name needs two lines
  // The drawing pass: every box gives each item its reserved lines, and all boxes are as tall.
  std::vector<std::int32_t> heights;
  for (std::uint32_t ind : boxes) {
    SCOPED_TRACE(ind);
    BoxFormat f = PlainFormat(0, 0);
    ChartBoxArgs a = Args(&f, ind);
    a.lineCountPass = true;
    ASSERT_EQ(ChartBox_Compose(a), 0);
    int per_item[6] = {};
    for (int i = 0; i < a.lines->count; ++i) {
      if (a.lines->lines[i].kind == kBoxLineText) ++per_item[a.lines->lines[i].item];
    }
    for (std::uint32_t n : {1u, 2u, 3u}) {
      EXPECT_EQ(per_item[n], View_GetItem(&view_, n)->LineCounts[0]) << "item " << n;
    }
    EXPECT_EQ(per_item[5],
              View_GetItem(&view_, 5)->LineCounts[0] + View_GetItem(&view_, 5)->LineCounts[1]);
    heights.push_back(a.lines->total_height);
  }
  EXPECT_EQ(std::count(heights.begin(), heights.end(), heights[0]),
            static_cast<long>(heights.size()));
}

TEST_F(ChartBoxTest, ASideColumnPictureWidensItsColumnAndTheTextGoesBesideIt) {
  Items({IND_PHOTO_OBJ, IND_NAME, IND_DATE_0});
  Put(152, 1, 1);  // the picture in the left column
  Put(3, 3, 0x01);
  Load();
  view_.stretchObjects = 1;
  View_GetItem(&view_, 1)->Picture.PictureSize = 60;
  BoxFormat f = PlainFormat(0, 0);
  std::int32_t widths[3] = {};
  ChartBoxArgs a = Args(&f, john_);
  a.columnWidths = widths;
  ASSERT_EQ(ChartBox_Measure(a, true), 1);
  EXPECT_EQ(widths[1], 60);
  EXPECT_EQ(f.column[1], 60);
  EXPECT_EQ(View_GetItem(&view_, 1)->Picture.PictureMaxWidth, 60);
  bool picture_left = false;
  for (int i = 0; i < a.lines->count; ++i) {
    const BoxLine& l = a.lines->lines[i];
    if (l.kind == kBoxLinePlaceholder) picture_left = l.column == kBoxColumnLeft;
    if (l.kind == kBoxLineText) {
      EXPECT_EQ(l.column, kBoxColumnCentre);
    }
  }
  EXPECT_TRUE(picture_left);
  EXPECT_EQ(Texts(a.lines), (std::vector<std::string>{"John Paul Smith", "March 5, 1920"}));
  // The text column and the picture column with the gap between them make the inner width.
  EXPECT_EQ(f.inner_width, f.column[0] + f.column[1] + kColumnGap);
  EXPECT_LE(f.width, 400 + 60 + kColumnGap);
  // Without the picture item nothing sits beside the text.
  Items({IND_NAME});
  Load();
  std::int32_t none[3] = {};
  BoxFormat g = PlainFormat(0, 0);
  ChartBoxArgs b = Args(&g, john_);
  b.columnWidths = none;
  ASSERT_EQ(ChartBox_Measure(b, true), 1);
  EXPECT_EQ(none[1], 0);
  EXPECT_EQ(g.column[1], 0);
}

TEST_F(ChartBoxTest, FamilyBoxesSeparateTheChildrenWithRules) {
  Items({IND_NAME});
  Load();
  std::vector<std::uint32_t> children = {ann_};
  for (const char* name : {"Tom Smith", "Kate Smith", "Bob Smith"}) {
    children.push_back(Person(name, kSexMale, DateEmpty(), nullptr));
  }
  const struct {
    std::size_t children;
    bool thin_off;
    std::vector<std::int32_t> rules;
  } cases[] = {
      {1, false, {}},           {2, false, {45}},    {3, false, {45, 25}},
      {4, false, {45, 25, 25}}, {3, true, {45, 45}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children);
    const std::uint32_t family = Fam_NewMarriage(file_);
    for (std::size_t i = 0; i < c.children; ++i) {
      Mrg_InsertChild(file_, family, kParentLinkNatural, children[i], 0, 0);
    }
    BoxFormat f = PlainFormat(0, 0);
    ChartBoxArgs a = Args(&f, children[0]);
    EXPECT_EQ(ChartBox_ComposeSiblings(a, family, c.thin_off), 1);
    EXPECT_EQ(Separators(a.lines), c.rules);
    const std::vector<std::string> all = {"Ann Smith", "Tom Smith", "Kate Smith", "Bob Smith"};
    EXPECT_EQ(Texts(a.lines),
              std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.children)));
    // The rules sit between the children: each one's top is below the text before it.
    for (int i = 0, rules = 0; i < a.lines->count; ++i) {
      const BoxLine& l = a.lines->lines[i];
      if (l.kind == kBoxLineRule) {
        EXPECT_GT(l.top, 0) << "rule " << rules++;
      }
    }
    Mrg_Delete(file_, family);
  }
}

TEST_F(ChartBoxTest, AFamilyBoxIsMeasuredThenDrawnAtItsMeasuredSize) {
  Items({IND_NAME, IND_DATE_0});
  Put(3, 2, 0x01);
  Load();
  const std::uint32_t tom = Person("Tom Smith", kSexMale, DateSet(1952, 2, 3, kDateExact), nullptr);
  Mrg_InsertChild(file_, mrg_, kParentLinkNatural, tom, 0, 0);
  view_.items.common.line = 0x000000FF;
  BoxFormat measured = PlainFormat(0, 0);
  ChartBoxLook look;
  look.lineCount = false;
  ASSERT_EQ(ChartBox_MeasureFamily(&view_, ctx(), &measured, mrg_, ann_, 0, look), 1);
  const BoxLineSet* set = BoxText_GetWork();
  EXPECT_EQ(Texts(set), (std::vector<std::string>{"Ann Smith", "June 1, 1950", "Tom Smith",
                                                  "February 3, 1952"}));
  EXPECT_EQ(Separators(set), (std::vector<std::int32_t>{45}));
  const std::int32_t height = set->total_height;
  // Drawn fixed in the line-count pass at the measured size: the same lines, the separator in
  // the view's line colour across the box between the two children.
  BoxFormat drawn = measured;
  ChartBox_DrawFamily(&view_, ctx(), &drawn, POINT{10, 10}, mrg_, ann_, 0, look);
  EXPECT_EQ(Texts(set), (std::vector<std::string>{"Ann Smith", "June 1, 1950", "Tom Smith",
                                                  "February 3, 1952"}));
  EXPECT_EQ(set->total_height, height);
  EXPECT_EQ(set->cut, 0);
  const int rule_y = 10 + drawn.text_y + height / 2;
  EXPECT_GT(canvas_->canvas().Count(0x000000FF, 10, rule_y - 20, 10 + drawn.width, rule_y + 20),
            drawn.inner_width / 2);
}

// Citation n of any value as a footnote of 3,199 characters: thirteen of them make a field text
// of 40,000.
void long_citation(FamilyFile*, std::uint32_t, int, unsigned, std::uint32_t n, std::uint32_t,
                   std::uint32_t, char* out, std::size_t size) {
  std::string text = "c" + std::to_string(n) + ":";
  while (text.size() < 3199) text += " w" + std::to_string(text.size());
  text.resize(std::min<std::size_t>(3199, size - 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
}

TEST_F(ChartBoxTest, ItemTextsOf40000CharactersStayWholeWhileTheBufferGrowsUnderThem) {
  ScopedHook<decltype(Data_Hooks().Citation_Text)> hook(Data_Hooks().Citation_Text, long_citation);
  const char16_t* fields[kMasterSourceTexts] = {u"Register"};
  const std::uint32_t source = MasterSource_CreateWithFields(file_, 0, fields, 0);
  for (int i = 0; i < 13; ++i) {
    ASSERT_TRUE(Citation_SetInd(file_, john_, IND_DATE_0, source, u"", u"", u"n", u"", 0, 0, 0));
  }
  // The birth's citations as four items: each text is the thirteen footnotes, one a line.
  Items(Codes(4, IND_SOURCE_0));
  Load(12);
  // The field's whole text as the data layer writes it: thirteen numbered footnotes, cut to
  // the 40,000 characters a field text holds.
  const std::string expected =
      Fact_Text(file_, john_, 0, 0, 0, 0, IND_SOURCE_0, 0, 1, IND_SOURCE_0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(expected.rfind("(1) c1:", 0), 0u);
  EXPECT_NE(expected.find("\r\n(13) c13:"), std::string::npos);
  ASSERT_GE(expected.size(), 39999u);
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed" : "grown");
    ViewText_Free(&view_);
    BoxFormat f = PlainFormat(300, 300);
    ChartBoxArgs a = Args(&f, john_);
    a.fixed = fixed;
    ASSERT_EQ(ChartBox_Compose(a), 0);
    // The write position passed 65,535 and the buffer moved under the lines laid before.
    EXPECT_GT(ViewText_Capacity(&view_), std::size_t{3 * 40000});
    std::vector<const char*> starts;
    for (int i = 0; i < a.lines->count; ++i) {
      const BoxLine& l = a.lines->lines[i];
      if (l.kind != kBoxLineText || l.length == 0) continue;
      EXPECT_GE(l.text, view_.textBuffer);
      EXPECT_LT(l.text + l.length, view_.textBuffer + ViewText_Capacity(&view_));
      EXPECT_TRUE(std::string(l.text, l.length) == expected.substr(0, l.length)) << i;
      // The whole text the line begins is still there.
      EXPECT_TRUE(std::string(l.text) == expected) << i;
      starts.push_back(l.text);
    }
    EXPECT_EQ(starts.size(), 4u);
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(std::unique(starts.begin(), starts.end()), starts.end());
    BoxText_Draw(ctx(), a.lines, &f, POINT{0, 0}, 0, 1);
  }
}

// The bounding box of the pixels that are not white.
RECT Ink(const Canvas& canvas) {
  RECT r{canvas.width(), canvas.height(), -1, -1};
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.At(x, y) == 0xFFFFFF) continue;
      r.left = std::min<LONG>(r.left, x);
      r.top = std::min<LONG>(r.top, y);
      r.right = std::max<LONG>(r.right, x + 1);
      r.bottom = std::max<LONG>(r.bottom, y + 1);
    }
  }
  return r;
}

TEST_F(ChartBoxTest, ABoxIsDrawnAt100PercentWhereItsMeasuredSizeSays) {
  Items({IND_NAME, IND_DATE_0, IND_DATE_1});
  Put(3, 2, 0x02 | 0x80);
  Put(3, 3, 0x01 | 0x80);
  Put(23, 1, 2);  // the name centred
  Put(6, 1, 0x00800000);
  View_LoadItems(&view_, 0);  // fonts of the settings: 10-point Arial in 1/2400 inch
  view_.items.maxBoxWidth = 6000;
  // A canvas mapped as the screen at 100 %: 2400 units an inch.
  Canvas canvas(420, 200);
  G32Device* device = G32_AllocateDC(canvas.dc());
  View_SetMapMode(device, 10000);
  Font_ResetObjects();
  DrawCtx context{};
  DrawCtx_Begin(&context, device, device, 1, nullptr, 0);
  BoxFormat f{};
  f.border_kind = kBorderPlain;
  f.fill = 0x00E0FFFF;
  f.ring[0] = {24, 48, 0x00000000};
  ChartBox_Draw(&view_, &context, &f, john_, 0, mrg_, ChartBoxLook{});
  const POINT origin{480, 480};
  Box_Draw(&context, &f, origin);
  BoxText_Draw(&context, BoxText_GetWork(), &f, origin, 0, 1);
  DrawCtx_End(&context);
  G32_FreeDC(device);
  const std::string png = canvas.SavePng("chart_box_100");
  SCOPED_TRACE(png);
  // 2400 units an inch on a 96-dot screen: 25 units a pixel.
  const RECT ink = Ink(canvas);
  EXPECT_NEAR(ink.left, origin.x / 25, 1);
  EXPECT_NEAR(ink.top, origin.y / 25, 1);
  EXPECT_NEAR(ink.right, (origin.x + f.width) / 25, 1);
  EXPECT_NEAR(ink.bottom, (origin.y + f.height) / 25, 1);
  // The texts are inside: dark pixels in the upper and lower halves of the text area, the
  // centred name in the box's middle.
  const int mid_x = (origin.x + f.width / 2) / 25;
  const int top = (origin.y + f.text_y) / 25;
  const int line = 333 / 25 + 2;
  EXPECT_GT(canvas.Count(0x00800000, mid_x - 20, top, mid_x + 20, top + line), 5);
  EXPECT_GT(canvas.Count(0x000000, ink.left + 3, top + line, ink.right - 3, ink.bottom - 3), 20);
}

// A box's picture chosen by category is the first scrapbook entry of that category, compared
// without regard to case; no entry of it leaves the box without a picture.
TEST_F(ChartBoxTest, APictureChosenByCategoryIsTheFirstScrapbookEntryOfThatCategory) {
  const auto picture = [&](const char16_t* category) {
    const std::uint32_t a = Attch_New(file_, john_);
    Attch_SetIndOwner(file_, a, ATTCH_IND_OWNER, john_);
    Attch_SetType(file_, a, ATTCH_TYPE, 3);
    Attch_SetObjType(file_, a, ATTCH_OBJ_TYPE, 3);
    Attch_SetText(file_, a, ATTCH_CATEGORY, category);
    const std::uint32_t at =
        std::max<std::uint32_t>(Ind_GetAttachCount(file_, john_) + 1, kAttachFirstScrapbook);
    Ind_SetAttach(file_, john_, IND_ATTCHS, at, a);
    return a;
  };
  picture(u"Portraits");
  const std::uint32_t house = picture(u"Houses");
  picture(u"Houses");
  struct Case {
    const char* category;
    std::uint32_t expect;
  } cases[] = {{"Houses", house}, {"HOUSES", house}, {"Ships", 0}};
  for (const Case& c : cases) {
    Items({IND_PHOTO_OBJ});
    Put(118, 1, 3);  // chosen by category
    Put(122, 1, 1);  // of any object type
    Style_SetString(file_, view_.styleSet, 0, 0, StyleKey_Make(121, 1), c.category);
    Load();
    char text[kChartBoxItemRoom];
    ChartItemOut out;
    ChartBox_PictureItem(&view_, john_, 0, 1, 0, text, sizeof text, false, &out);
    EXPECT_EQ(out.attachment, c.expect) << c.category;
  }
}

}  // namespace
