// Chart box styles, the chart's own text blocks and the page background: the palette, styles
// by sex and the block texts as tables, footnote and page blocks measured, and the background
// painted on canvases under the box-grid test kind's boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/records/field_codes.h"
#include "app/store/family_file.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/text_block.h"
#include "app/views/draw/connectors.h"
#include "app/views/draw/page_background.h"
#include "app/views/draw/titled_border.h"
#include "app/views/window/view_coords.h"
#include "platform/win/module.h"
#include "support/chart_box_fixture.h"
#include "wrapper/bitmaps.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"

namespace {

// Checks how a chart's boxes, captions, title, footnote and page blocks get their style, text and
// size, and how the page background is painted. Plain lookups, such as the palette and the tile
// grid, run from tables without a view. The other tests store numbered settings for the fixture's
// view, load them with View_LoadItems and call a style, text or measure function. Order matters
// there: settings are put after UseBareSettings, and loaded items that a test overrides by hand
// are written after the load. Drawing is judged by counting pixels of a colour on a canvas, and
// the last test joins measuring, connectors and painting into one page.
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Adds string settings to the numeric ones the tests store with Put.
class ChartBlocksTest : public ChartItemsTest {
 protected:
  // Writes to the style set in the file, not to view_.items. Whether a reload is needed depends on
  // the reader: the title test measures a text stored this way without loading again.
  void Text(std::uint32_t item, const std::string& text) {
    Style_SetString(file_, view_.styleSet, 0, 0, StyleKey_Make(item, 0), text.c_str());
  }
};

// Index 0 stands apart; from 1 on, index i gives the colour of ((i - 1) % 40) + 1. So 80 gives 79
// % 40 + 1 = 40, and 81 gives 80 % 40 + 1 = 1, black. The largest index lands on 15 and is
// compared with the palette's own answer for 15.
TEST(BoxStyles, PaletteIndexesWrapAroundFortyColours) {
  const struct {
    std::uint32_t index;
    COLORREF color;
  } cases[] = {
      {0, RGB(0, 0, 0)},
      {1, RGB(0, 0, 0)},
      {2, RGB(0, 0, 255)},
      {14, RGB(255, 0, 0)},
      {39, RGB(47, 151, 96)},
      {40, RGB(0, 200, 255)},
      {41, RGB(0, 0, 0)},
      {42, RGB(0, 0, 255)},
      {80, RGB(0, 200, 255)},
      {81, RGB(0, 0, 0)},
      {0xFFFFFFFF, Color_ByIndex(((0xFFFFFFFFu - 1) % 40) + 1)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(Color_ByIndex(k.index), k.color);
  }
}

// The two lookups are independent: style 2 is notched without a shadow, 5 has a shadow on a plain
// border, and 4 has both.
TEST(BoxStyles, EachBoxStyleGivesItsBorderAndShadowKinds) {
  const struct {
    std::uint32_t style, border, shadow;
  } cases[] = {{0, kBorderPlain, kShadowNone},     {1, kBorderPlain, kShadowNone},
               {2, kBorderNotched, kShadowNone},   {3, kBorderPlain, kShadowNone},
               {4, kBorderNotched, kShadowBottom}, {5, kBorderPlain, kShadowRightBottom},
               {6, kBorderPlain, kShadowNone}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.style);
    EXPECT_EQ(BoxStyle_BorderKind(k.style), k.border);
    EXPECT_EQ(BoxStyle_ShadowKind(k.style), k.shadow);
  }
}

// The view kind decides which group of settings a box reads: kind 3 goes by the individual's sex,
// kind 9 gives the same woman the common group. Individual 0 has no sex to go by and gets what the
// man gets for border and rings.
TEST_F(ChartBlocksTest, BoxesTakeTheirSexsStyleInTreesAndTheCommonOneInReports) {
  const COLORREF fill_f = RGB(255, 200, 200), shadow_f = RGB(90, 0, 0), line_f = RGB(200, 0, 0);
  const COLORREF fill_m = RGB(200, 200, 255), line_m = RGB(0, 0, 200);
  const COLORREF fill_c = RGB(230, 230, 230), shadow_c = RGB(40, 40, 40), line_c = RGB(0, 90, 0);
  // Starts from bare settings on each call, so a case sees these values and nothing left by the
  // one before. The load comes last because it carries the stored values into view_.items.
  const auto store = [&] {
    UseBareSettings();
    Put(12, 0, 1);  // lines 48 thick
    Put(225, 0, fill_f), Put(226, 0, shadow_f), Put(227, 0, line_f), Put(239, 0, 3);
    // No shadow colour is stored for men, which is why the man's case expects 0 there.
    Put(222, 0, fill_m), Put(224, 0, line_m), Put(238, 0, 0);
    Put(10, 0, fill_c), Put(22, 0, shadow_c), Put(33, 0, line_c), Put(32, 0, 5);
    View_LoadItems(&view_, 0);
  };
  struct Case {
    const char* name;
    std::uint16_t kind;
    std::uint32_t individual;
    COLORREF fill, shadow;
    std::uint32_t border, shadow_kind;
    BoxRing ring0, ring1;
  };
  // The gap after the innermost line is 144 units, the padding the footnote test also counts on;
  // two lines stand 96 apart. With no line, ring 0 still keeps the 144 gap, so the text does not
  // touch the box's edge.
  const Case cases[] = {
      {"a woman in an ancestor tree: two lines (style 3)",
       3,
       mary_,
       fill_f,
       shadow_f,
       kBorderPlain,
       kShadowNone,
       {48, 96, line_f},
       {48, 144, line_f}},
      {"a man in an ancestor tree: no frame line (style 0)",
       3,
       john_,
       fill_m,
       0,
       kBorderPlain,
       kShadowNone,
       {0, 144, 0},
       {0, 0, 0}},
      {"the same woman in a report: the common style 5",
       9,
       mary_,
       fill_c,
       shadow_c,
       kBorderPlain,
       kShadowRightBottom,
       {48, 144, line_c},
       {0, 0, 0}},
      {"no one in a timeline: the other sex's settings",
       53,
       0,
       0,
       0,
       kBorderPlain,
       kShadowNone,
       {0, 144, 0},
       {0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseView(k.kind, 1);
    store();
    BoxFormat f{};
    f.width = 99999;  // cleared first
    ChartBox_InitStyle(&view_, &f, k.individual);
    EXPECT_EQ(f.fill, k.fill);
    EXPECT_EQ(f.shadow_color, k.shadow);
    EXPECT_EQ(f.border_kind, k.border);
    EXPECT_EQ(f.shadow_kind, k.shadow_kind);
    EXPECT_EQ(f.ring[0].width, k.ring0.width);
    EXPECT_EQ(f.ring[0].gap, k.ring0.gap);
    EXPECT_EQ(f.ring[0].color, k.ring0.color);
    EXPECT_EQ(f.ring[1].width, k.ring1.width);
    EXPECT_EQ(f.ring[1].gap, k.ring1.gap);
    // A width still at 99999 would mean that fields of an earlier box leak through
    // ChartBox_InitStyle.
    EXPECT_LT(f.width, 99999);
  }
  // The blocks of the chart: the title outlined only when asked, footnotes always; page blocks
  // hollow.
  UseView(3, 1);
  store();
  // One format is passed through all the block styles in turn, so each must overwrite what the
  // last one left: the footnote sets a line of 48, and the page block has to bring it back to 0.
  BoxFormat f{};
  ChartTitle_InitStyle(&view_, &f);
  EXPECT_EQ(f.ring[0].width, 0);
  Put(28, 0, 1);
  View_LoadItems(&view_, 0);
  ChartTitle_InitStyle(&view_, &f);
  EXPECT_EQ(f.ring[0].width, 48);
  EXPECT_EQ(f.ring[0].color, line_c);
  ChartFootnote_InitStyle(&view_, &f);
  EXPECT_EQ(f.ring[0].width, 48);
  ChartPage_InitBlockStyle(&view_, &f);
  EXPECT_EQ(f.fill, kNoBrushColor);
  EXPECT_EQ(f.ring[0].width, 0);
  ChartBox_InitLineStyle(&view_, &f);
  EXPECT_EQ(f.border_kind, kBorderPlainAtOrigin);
  EXPECT_EQ(f.ring[0].gap, 42);
  // Objects on trees: their own style items in chart kinds.
  Put(299, 0, 1), Put(300, 0, RGB(1, 2, 3)), Put(302, 0, RGB(4, 5, 6));
  // The three object settings were put without a View_LoadItems after them, so this passes only if
  // they are read from the stored settings and not from the loaded items.
  ChartObject_InitStyle(&view_, &f, true);
  EXPECT_EQ(f.fill, RGB(1, 2, 3));
  EXPECT_EQ(f.ring[0].color, RGB(4, 5, 6));
  EXPECT_EQ(f.ring[0].width, 48);
}

// With coding off the relation has no effect and the stored colours are used. With it on, line and
// shadow take the colour that Color_ByIndex gives for the relation and the fill turns white: 14 is
// red, and 41 wraps to 1, black.
TEST_F(ChartBlocksTest, CaptionsAreColourCodedByRelationWhenAsked) {
  UseBareSettings();
  Put(228, 0, RGB(250, 240, 200)), Put(229, 0, RGB(20, 20, 20)), Put(230, 0, RGB(0, 0, 90));
  View_LoadItems(&view_, 0);
  const struct {
    std::uint32_t coded, relation;
    COLORREF line, fill, shadow;
  } cases[] = {
      {0, 14, RGB(0, 0, 90), RGB(250, 240, 200), RGB(20, 20, 20)},  // the other boxes' colours
      {1, 14, RGB(255, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0)},  // palette entry 13
      {1, 41, RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)},      // wrapped to entry 0
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.relation);
    // Set on the loaded items directly, so the cases can switch coding on and off without storing
    // and loading again.
    view_.items.colorCodedCaptions = k.coded;
    BoxFormat f{};
    ChartCaption_InitStyle(&view_, &f);
    // Comes after ChartCaption_InitStyle because it replaces colours in a format that is already
    // set up; both rings must follow, or a two-line frame would show two colours.
    ChartCaption_SetColors(&view_, &f, k.relation);
    EXPECT_EQ(f.ring[0].color, k.line);
    EXPECT_EQ(f.ring[1].color, k.line);
    EXPECT_EQ(f.fill, k.fill);
    EXPECT_EQ(f.shadow_color, k.shadow);
  }
}

// The ordinal is the generation less 3: 5 gives "2nd", 6 gives "3rd", and 4 has no number.
// Generations are capped at 65535 first, so 70000 gives 65535 - 3 = 65532. A higher level shortens
// the ancestor wording; the descendant text stays the same at level 2.
TEST_F(ChartBlocksTest, CaptionsNameTheGenerationByTheTreeKind) {
  const std::uint16_t kind = view_.kind;
  const struct {
    std::uint16_t kind;
    std::uint32_t generation, level;
    const char* text;
  } cases[] = {
      {3, 3, 0, "Grandparents"},  // the ancestor tree kinds
      {61, 5, 0, "2nd Great-Grandparents"},
      {3, 4, 1, "Gr-Grandparents"},
      {3, 6, 9, "3rd Gr-Grndprnts"},
      {1, 4, 0, "Great-Grandchildren"},  // every other kind counts down
      {1, 4, 2, "Great-Grandchildren"},
      {2, 70000, 0, "65532nd Great-Grandchildren"},
  };
  for (const auto& c : cases) {
    view_.kind = c.kind;
    EXPECT_EQ(ChartCaption_Text(&view_, c.generation, c.level), c.text) << c.kind;
  }
  // The loop wrote the kind straight into the view, so it is put back before settings are stored
  // and loaded for the fixture's own kind.
  view_.kind = kind;
  // The caption is measured from that text: a longer heading is wider.
  UseBareSettings();
  View_LoadItems(&view_, 0);
  UseCanvas();
  UseFont(20);
  view_.kind = 3;
  SIZE two{}, seven{};
  // Generation 7 reads as a numbered great-grandparent heading (7 - 3 = 4), much longer than that
  // of generation 2, so the widths must differ if the measure really uses the text.
  ChartCaption_Measure(&view_, ctx(), 2, &two, 0);
  ChartCaption_Measure(&view_, ctx(), 7, &seven, 0);
  EXPECT_GT(two.cx, 0);
  EXPECT_GT(seven.cx, two.cx);
  view_.kind = kind;
}

// The inner box is measured from the text and the outer one keeps the width passed in, taking over
// the inner height. A caller can thus line up several outer boxes at one width.
TEST_F(ChartBlocksTest, ATextPairTakesTheGivenWidthAndTheTextsHeight) {
  UseBareSettings();
  View_LoadItems(&view_, 0);
  UseCanvas();
  const int font = RegisterArial(20);
  // ChartText_MeasurePair takes no font argument; it finds the font through this item. The width
  // check below uses the same font, so the two must agree.
  View_GetItem(&view_, kItemMapHeading)->Font = static_cast<std::uint16_t>(font);
  BoxFormat outer{}, inner{};
  BoxFmt_InitHollow(&view_, &outer);
  BoxFmt_InitHollow(&view_, &inner);
  ASSERT_EQ(ChartText_MeasurePair(&view_, ctx(), "Leeds, Yorkshire", 700, &outer, &inner,
                                  BoxText_GetWork()),
            1);
  EXPECT_EQ(outer.width, 700);
  EXPECT_EQ(outer.height, inner.height);
  EXPECT_GE(inner.width, TextWidth(ctx(), font, "Leeds, Yorkshire"));
  // One line in the work set shows that the text was not wrapped within the 700 units.
  EXPECT_EQ(BoxText_GetWork()->count, 1);
}

// A CR ends a line, and further CR or LF characters right after it are swallowed, so empty lines
// vanish: "A\r\r\nB" gives two lines, not three. A break at the end adds no empty last line, and
// an LF with no CR before it stays inside the text.
TEST(TextBlocks, TitlesSplitAtEachLineBreak) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"One line", {"One line"}},
      {"A\rB\rC", {"A", "B", "C"}},
      {"A\r\nB\r\nC", {"A", "B", "C"}},
      {"A\r\r\nB", {"A", "B"}},
      {"A\r\rB", {"A", "B"}},
      {"A\r\n", {"A"}},
      {"A\n\nB", {"A\n\nB"}},  // only CR breaks a title
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    std::vector<std::string> got;
    for (std::string_view v : ChartTitle_SplitLines(k.text)) got.emplace_back(v);
    EXPECT_EQ(got, k.lines);
  }
}

// The factor is the box height divided by the picture height in whole numbers, and it scales the
// width; the height becomes the box's own. For a box of 40 and a picture of 16, 40 / 16 = 2, so
// the arrow is 32 wide and 40 tall. Counting an empty picture as 1 x 1 avoids a division by zero.
TEST(TextBlocks, FootnoteArrowsGrowWithWholePictureHeights) {
  const struct {
    SIZE picture;
    std::int32_t box_height;
    SIZE arrow;
  } cases[] = {
      {{16, 16}, 32, {32, 32}},                       // twice as tall: twice as wide
      {{16, 16}, 40, {32, 40}},                       // the whole number of heights only
      {{16, 16}, 16, {16, 16}},                       // not taller: the picture's size
      {{16, 16}, 10, {16, 16}}, {{0, 0}, 5, {5, 5}},  // no picture: 1 x 1
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.box_height);
    const SIZE s = ChartFootnote_ArrowSize(k.picture, k.box_height);
    EXPECT_EQ(s.cx, k.arrow.cx);
    EXPECT_EQ(s.cy, k.arrow.cy);
  }
}

TEST_F(ChartBlocksTest, TitleAndFootnoteBlocksMeasureTheirLinesAndArrow) {
  SetInstance(GetModuleHandle(nullptr));
  Bitmap_Initialize();
  UseBareSettings();
  View_LoadItems(&view_, 0);
  UseCanvas();
  const int font = RegisterArial(20);
  // The title and the footnote are set to the same font that the hand-built runs below carry;
  // otherwise their extents could not be compared with the measured blocks.
  View_GetItem(&view_, kItemTitle)->Font = static_cast<std::uint16_t>(font);
  View_GetItem(&view_, kItemMapHeading)->Font = static_cast<std::uint16_t>(font);
  SIZE size{};
  // With no title text stored the measure returns 0; once the text is there it returns 1 and fills
  // the size.
  EXPECT_EQ(ChartTitle_Measure(&view_, ctx(), &size), 0);
  Text(21, "Smith family\r\nDescendants\r\nof John");
  ASSERT_EQ(ChartTitle_Measure(&view_, ctx(), &size), 1);
  std::int32_t one = 0, width = 0;
  // The second field is the text's length in characters and must match the literal: 12 for "Smith
  // family", 11 for "Selected: 2" further down.
  const TextRun run{"Smith family", 12, 0, 0, static_cast<std::uint16_t>(font), 0};
  BoxText_LineExtent(ctx(), &run, &one, &width);
  EXPECT_GE(size.cy, 3 * one);
  // Four lines plus 144 of padding above and below is the ceiling, so a break counted twice (CR
  // and LF as two lines) would push the title past it.
  EXPECT_LT(size.cy, 4 * one + 2 * 144);
  // The footnote: the arrow picture (16 x 16 in the pack) beside a box taller than it.
  const SIZE arrow = ChartBox_BitmapSize(kLeftBoxArrow);
  EXPECT_EQ(arrow.cx, 16);
  EXPECT_EQ(arrow.cy, 16);
  ChartFootnote_Measure(&view_, ctx(), &size, 1632, 2, 0, 1);  // "Selected: %s"
  // The box (a line and its frame) is taller than the picture: the arrow is as tall as the box
  // and as many pictures wide as the box holds picture heights, beside the text.
  EXPECT_GT(size.cy, 16);
  // Whole-number division, as in ChartFootnote_ArrowSize: a box of 340 units would hold 340 / 16 =
  // 21 pictures and give an arrow 336 wide.
  const std::int32_t arrow_width = 16 * (size.cy / 16);
  std::int32_t text_height = 0, text_width = 0;
  const TextRun footnote{"Selected: 2", 11, 0, 0, static_cast<std::uint16_t>(font), 0};
  BoxText_LineExtent(ctx(), &footnote, &text_height, &text_width);
  // An exact sum: the text, with a frame line and 144 of padding on both sides, and no extra space
  // between the arrow and the box.
  EXPECT_EQ(size.cx - arrow_width, text_width + 2 * (view_.items.lineThickness + 144));
  Bitmap_Uninitialize();
}

TEST_F(ChartBlocksTest, TheNameLineCountsPagesDownInPageMode) {
  UseView(3, 1);
  UseBareSettings();
  Text(8, "The Smiths");
  // Setting 69 names the individual the stored name line belongs to. The line is used while it
  // equals current_ind, set just below.
  Put(69, 0, john_);
  doc_.current_ind = john_;
  View_LoadItems(&view_, 0);
  struct Case {
    const char* name;
    std::uint32_t page_mode, pages_down, page, book_item;
    std::string line;
  };
  // The count is added when three things hold: page mode is on, more than one page runs down, and
  // the page is not a book item. The last three rows each break one of them.
  const Case cases[] = {
      {"three pages down, the second", 1, 3, 2, 0, "The Smiths (2 of 3)"},
      {"three pages down, the third", 1, 3, 3, 0, "The Smiths (3 of 3)"},
      {"one page", 1, 1, 1, 0, "The Smiths"},
      {"continuous", 0, 3, 2, 0, "The Smiths"},
      {"a book page", 1, 3, 2, 7, "The Smiths"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    view_.pageMode = k.page_mode;
    view_.pagesDown = k.pages_down;
    view_.page = k.page;
    view_.bookItem = k.book_item;
    EXPECT_EQ(std::string(ChartBox_CountText(&view_)), k.line);
  }
  // The stored name belongs to another individual: the default name names the current one.
  view_.pageMode = 0;
  doc_.current_ind = mary_;
  EXPECT_EQ(std::string(ChartBox_CountText(&view_)), "Ancestor Tree of Mary Jones");
  // The current individual owns the stored name again, so it is setting 27 that makes the default
  // name win here.
  Put(27, 0, 1);
  doc_.current_ind = john_;
  EXPECT_EQ(std::string(ChartBox_CountText(&view_)), "Ancestor Tree of John Paul Smith");
  // The name is shown, not given as typed: the backslashes that fence a surname stay out.
  for (const auto& [typed, shown] :
       {std::pair{"Ada \\\\", "Ancestor Tree of Ada"},
        std::pair{"Ann \\Van Dyke\\ Jr.", "Ancestor Tree of Ann Van Dyke Jr."}}) {
    // In the file the first name is Ada followed by an empty fenced surname. Both fences go, and
    // so does the space before them, or the line would end in a blank.
    doc_.current_ind = Person(typed, kSexFemale, DateSet(1950, 0, 0, kDateExact), nullptr);
    EXPECT_EQ(std::string(ChartBox_CountText(&view_)), shown) << typed;
  }
  // A user's name line with a percent sign shows as it stands in the map view's status text.
  UseView(56, 1);
  UseBareSettings();
  Text(8, "Places 100% %s");
  // The text must not serve as a printf format on its way to the status line: there "%s" would be
  // taken as a request for an argument.
  EXPECT_EQ(View_StatusText(&view_), "Places 100% %s");
}

TEST_F(ChartBlocksTest, ThePageBottomBlockHoldsThePageNumberAndThePrintedDate) {
  UseBareSettings();
  Put(19, 0, 1);
  Put(72, 0, 5);  // the first page is numbered 5
  View_LoadItems(&view_, 0);
  view_.page = 3;
  // Page 3 counted from a first number of 5 is 5 + 3 - 1 = 7.
  EXPECT_EQ(ChartPage_NumberText(&view_), "7");
  EXPECT_EQ(ChartPage_DateText(&view_), "");
  // Setting 84 picks the date block's form: 0 leaves it empty, 2 prints the date, 3 the date and
  // the time after two spaces.
  Put(84, 0, 2);
  View_LoadItems(&view_, 0);
  char today[64] = {};
  DateToString(file_, DateSystem(), today, sizeof today);
  EXPECT_EQ(ChartPage_DateText(&view_), today);
  Put(84, 0, 3);
  View_LoadItems(&view_, 0);
  const std::string both = ChartPage_DateText(&view_);
  EXPECT_EQ(both.rfind(std::string(today) + "  ", 0), 0u) << both;
  // The clock's digits are not compared, just the length: the date, two spaces and five characters
  // of time.
  EXPECT_EQ(both.size(), std::string(today).size() + 2 + 5);  // "HH:MM"
}

// Setting 248 is on while 247 holds 0, so there is no picture to draw. In that state the draw call
// itself writes 248 back to 0 in the file; in CD tree mode the file must stay untouched and the
// switch remains 1.
TEST_F(ChartBlocksTest, TheBackgroundPictureSwitchGoesOffOnlyWhereTheFileMayBeWritten) {
  UseCanvas(50, 50);
  const struct {
    const char* name;
    bool cd_tree;
    std::uint32_t after;
  } cases[] = {{"the user's file", false, 0}, {"a tree from a data CD", true, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    UseView(3, 1);
    UseBareSettings();
    Put(248, 0, 1);
    Put(247, 0, 0);
    doc_.cd_tree_mode = k.cd_tree;
    // An odd value set beforehand, so a brightness changed for the picture and not restored would
    // show.
    ctx()->brightness = 37;
    View_DrawBackgroundPicture(&view_, ctx(), 0, 0, 50, 50);
    EXPECT_EQ(Get(248, 0), k.after);
    EXPECT_EQ(ctx()->brightness, 37);  // nothing drawn, nothing changed
  }
  doc_.cd_tree_mode = false;
}

// Brightness falls in a straight line from 180 to 0 as the fade goes from 0 to 100: 180 - 180 * 50
// / 100 = 90. Larger fades stop at 0. The low 16 bits alone count, so 0x10032 acts as 0x32, which
// is 50.
TEST(PageBackground, FadesAreClampedAndTilesCountedAndClipped) {
  const struct {
    std::uint32_t fade;
    std::int32_t brightness;
  } fades[] = {{0, 180}, {50, 90}, {100, 0}, {101, 0}, {65535, 0}, {0x10032, 90}};
  for (const auto& k : fades) {
    SCOPED_TRACE(k.fade);
    EXPECT_EQ(View_FadeBrightness(k.fade), k.brightness);
  }
  struct Case {
    const char* name;
    RECT area;
    SIZE tile;
    RECT clip;
    std::vector<RECT> tiles;
  };
  // Wide enough to take no tile away, so the cases using it test the grid alone.
  const RECT all{-100000, -100000, 100000, 100000};
  const Case cases[] = {
      {"5000 wide by 2400 tiles: three columns, the third past the edge",
       {0, 0, 5000, 2000},
       {2400, 2400},
       all,
       {{0, 0, 2400, 2400}, {2400, 0, 4800, 2400}, {4800, 0, 7200, 2400}}},
      {"rows then columns",
       {100, 100, 2100, 2100},
       {1000, 1000},
       all,
       {{100, 100, 1100, 1100},
        {1100, 100, 2100, 1100},
        {100, 1100, 1100, 2100},
        {1100, 1100, 2100, 2100}}},
      {"tiles outside the earlier clip box are skipped",
       {0, 0, 5000, 5000},
       {2400, 2400},
       {2500, 2500, 4000, 3000},
       {{2400, 2400, 4800, 4800}}},
      {"a picture without a size tiles by the inch",
       {0, 0, 3000, 1000},
       {0, 0},
       all,
       {{0, 0, 2400, 2400}, {2400, 0, 4800, 2400}}},
      {"an empty area has none", {0, 0, 0, 0}, {10, 10}, all, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Tiles start at the area's top left corner and run row by row. They are kept whole: those
    // outside the clip box are left out, but one that overlaps it or the area's edge is not
    // trimmed, as with the third column ending at 7200 for an area 5000 wide.
    const std::vector<RECT> got = View_BackgroundTiles(k.area, k.tile, k.clip);
    // Stops the test on a wrong count, since the loop indexes both lists by the same number.
    ASSERT_EQ(got.size(), k.tiles.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, k.tiles[i].left);
      EXPECT_EQ(got[i].top, k.tiles[i].top);
      EXPECT_EQ(got[i].right, k.tiles[i].right);
      EXPECT_EQ(got[i].bottom, k.tiles[i].bottom);
    }
  }
}

TEST_F(ChartBlocksTest, TheBackgroundColourFillsTheDocumentOrThePrintableGrid) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    std::uint32_t paint, border_style;
    RECT filled;  // pixels
  };
  const Case cases[] = {
      {"a bordered chart: the document rectangle", 3, 1, 1, {10, 20, 110, 100}},
      {"a report kind gets the colour too", 9, 1, 1, {10, 20, 110, 100}},
      {"no border, continuous: the printable area, shifted by the centring",
       3,
       1,
       0,
       {6, 9, 6 + 140, 9 + 110}},
      {"painting switched off", 3, 0, 1, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseView(k.kind, 1);
    UseBareSettings();
    Put(35, 0, kGreen);
    Put(11, 0, k.border_style);
    View_LoadItems(&view_, 0);
    // The counts below cover the whole canvas, so each case needs a blank one; green left from the
    // row before would be added to them.
    UseCanvas(200, 160);
    view_.paintBackground = k.paint;
    view_.docOriginX = 10, view_.docOriginY = 20, view_.docWidth = 100, view_.docHeight = 80;
    view_.extentWidth = 150, view_.extentHeight = 120;
    view_.unprintable = RECT{5, 5, 5, 5};
    view_.margins = RECT{3, 2, 0, 0};
    // For the borderless case these give the left edge 5 - 3 + 4 = 6 and the top 5 - 2 + 6 = 9.
    // The size is the extent less the unprintable strips: 150 - 10 = 140 by 120 - 10 = 110.
    view_.centerOffsetX = -4, view_.centerOffsetY = -6;
    View_PaintPageBackground(&view_, ctx());
    const Canvas& cv = canvas_->canvas();
    const RECT& r = k.filled;
    const int area = (r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(cv.Count(kGreen), area);
    // Equal counts on the whole canvas and inside the rectangle prove both halves: the rectangle
    // is filled without holes, and no green lies outside it.
    EXPECT_EQ(cv.Count(kGreen, r.left, r.top, r.right, r.bottom), area);
  }
}

// Dark pixels (text and lines, smoothed edges included) in [x0, x1) x [y0, y1).
int Dark(const Canvas& canvas, int x0, int y0, int x1, int y1) {
  int n = 0;
  // The bounds are cut to the canvas, so a probe reaching past an edge reads no pixel there.
  for (int y = std::max(0, y0); y < std::min(canvas.height(), y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(canvas.width(), x1); ++x) {
      const COLORREF c = canvas.At(x, y);
      // White (765) and the composed page's paper (730) are far above the limit, but its brown
      // frame (180) and green lines (110) fall under it and count as dark too.
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) ++n;
    }
  }
  return n;
}

TEST_F(ChartBlocksTest, APageComposedWithItsBorderConnectorsBoxesAndPageBottom) {
  const COLORREF border = RGB(120, 60, 0), paper = RGB(255, 250, 225), lines = RGB(0, 110, 0);
  UseView(3, 1);
  UseBareSettings();
  StoreItems({IND_NAME, IND_DATE_0, IND_DATE_1});
  // The second argument is the item's position in the stored list, from 1, so these are the two
  // dates. 0x02 asks for date and place, 0x01 for the date alone, and 0x80 adds the label.
  Put(3, 2, 0x02 | 0x80);
  Put(3, 3, 0x01 | 0x80);
  Put(23, 1, 2);  // names centred
  Put(11, 0, 5);  // the first ornament
  Put(34, 0, border);
  Put(35, 0, paper);
  Put(222, 0, RGB(215, 230, 255)), Put(224, 0, RGB(0, 0, 140)), Put(238, 0, 1);
  Put(225, 0, RGB(255, 225, 235)), Put(227, 0, RGB(140, 0, 60)), Put(239, 0, 3);
  Put(33, 0, lines);
  Put(19, 0, 1);  // the page number
  Put(84, 0, 2);  // the printed date
  Text(8, "The Smith Family");
  Put(69, 0, john_);
  doc_.current_ind = john_;
  View_LoadItems(&view_, 0);
  view_.items.maxBoxWidth = 5000;
  view_.pageMode = 1, view_.pagesDown = 3, view_.page = 2;
  view_.paintBackground = 1;
  view_.docOriginX = 240, view_.docOriginY = 240;
  // 240 + 13520 + 240 = 14000 units, the full width of the canvas below. Downwards the body ends
  // at 240 + 8400 = 8640, which leaves 1360 units for the page bottom.
  view_.setupWidth = view_.bodyWidth = view_.docWidth = 13520;
  view_.setupHeight = view_.bodyHeight = view_.docHeight = 8400;
  View_LoadItems(&view_, 0);  // the page blocks measured for this page
  // The load fills view_.items, so the limit is set again after it; the boxes below are measured
  // against this value.
  view_.items.maxBoxWidth = 5000;
  ASSERT_EQ(view_.items.backgroundColor, paper);
  EXPECT_STREQ(ChartBox_CountText(&view_), "The Smith Family (2 of 3)");

  // A page of 14000 x 10000 units at 100 %: 25 units a pixel.
  Canvas canvas(560, 400);
  G32Device* device = G32_AllocateDC(canvas.dc());
  View_SetMapMode(device, 10000);
  Font_ResetObjects();
  DrawCtx c{};
  DrawCtx_Begin(&c, device, device, 1, nullptr, 0);
  // Goes first because the paper fill would cover anything already drawn.
  View_PaintBackgroundAndBorder(&view_, &c);

  // The couple side by side, their daughter below; each box measured, then drawn at its size.
  struct Placed {
    std::uint32_t ind;
    POINT at;
    BoxFormat f;
  };
  Placed boxes[] = {{john_, {1600, 2400}, {}}, {mary_, {8200, 2400}, {}}, {ann_, {4900, 5600}, {}}};
  for (Placed& b : boxes) {
    ChartBox_InitStyle(&view_, &b.f, b.ind);
    // No position is passed: this call works out the box's size into b.f. The connector points are
    // computed from those sizes, so all three boxes go through here before any line is drawn.
    ChartBox_Draw(&view_, &c, &b.f, b.ind, 0, mrg_, ChartBoxLook{});
  }
  Margins m{};
  ChartBox_DefaultMargins(&view_, &m);
  const LinePen pen{m.width, PS_SOLID, static_cast<COLORREF>(m.color)};
  // The two numbers after the position choose the side a line leaves from: 1, 0 is the right edge,
  // -1, 0 the left, and 0, -1 for the daughter the top. Anchors hold pointers to the formats,
  // which must therefore outlive the drawing calls.
  const ConnectorAnchor couple[2] = {
      {&boxes[0].f, boxes[0].at.x, boxes[0].at.y, 1, 0, 0, 0, 0, 0},
      {&boxes[1].f, boxes[1].at.x, boxes[1].at.y, -1, 0, 0, 0, 0, 0}};
  Chart_DrawBracket(&c, &pen, 48, couple);
  POINT left{}, right{}, child{};
  Chart_ConnectorPoint(&couple[0], &left);
  Chart_ConnectorPoint(&couple[1], &right);
  const ConnectorAnchor daughter{&boxes[2].f, boxes[2].at.x, boxes[2].at.y, 0, -1, 0, 0, 0, 0};
  Chart_ConnectorPoint(&daughter, &child);
  const std::int32_t mid = (left.x + right.x) / 2, bend = (right.y + child.y) / 2;
  // An anchor without a format is a plain point. The path drops from the middle of the couple to
  // the bend, runs sideways to the daughter's centre and ends at her box's top.
  const ConnectorAnchor down[4] = {{nullptr, mid, left.y + 60, 0, 0, 0, 0, 0, 0},
                                   {nullptr, mid, bend, 0, 0, 0, 0, 0, 0},
                                   {nullptr, child.x, bend, 0, 0, 0, 0, 0, 0},
                                   daughter};
  Chart_DrawConnector(&c, &pen, down, 4);
  // Boxes come after the lines, so their fills and frames lie on top where a line reaches them.
  for (Placed& b : boxes) {
    ChartBox_DrawFramed(&view_, &c, &b.f, b.at, b.ind, 0, mrg_, ChartBoxLook{});
  }
  // The page bottom, below the body.
  G32_OffsetWindowOrgEx(device, -view_.docOriginX, -(view_.docOriginY + 8400), nullptr);
  ChartPage_DrawSecondBlock(&c, &view_);
  G32_OffsetWindowOrgEx(device, view_.docOriginX, view_.docOriginY + 8400, nullptr);
  // The context draws through the device, so it is ended before the device is freed.
  DrawCtx_End(&c);
  G32_FreeDC(device);
  const std::string png = canvas.SavePng("composed_chart_page");
  // A failed check below then names the saved picture to look at.
  SCOPED_TRACE(png);

  // The paper inside the frame only; the frame's outer line at 240 units (pixel 9-10).
  EXPECT_EQ(canvas.At(3, 3), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(40, 200), paper);
  EXPECT_GT(canvas.Count(border, 8, 100, 12, 300), 150);
  // The right-hand line mirrors the left: 240 + 13520 = 13760 units, and 13760 / 25 is pixel 550.
  EXPECT_GT(canvas.Count(border, 548, 100, 552, 300), 150);
  // The name line in the cartouche at the top centre.
  EXPECT_GT(Dark(canvas, 200, 10, 360, 40), 40);
  // The couple's bracket: two green lines between the boxes at the boxes' middle height.
  const int bracket_x = (left.x + right.x) / 2 / 25 - 20;
  EXPECT_GE(canvas.Count(lines, bracket_x, left.y / 25 - 4, bracket_x + 1, left.y / 25 + 5), 2);
  // The line down to the daughter, at the middle and at her box's top centre.
  EXPECT_GT(canvas.Count(lines, mid / 25 - 1, (left.y + 600) / 25, mid / 25 + 2, bend / 25), 10);
  EXPECT_GT(
      canvas.Count(lines, child.x / 25 - 1, bend / 25 + 2, child.x / 25 + 2, child.y / 25 - 1), 3);
  // The boxes: the man's fill, the woman's fill.
  EXPECT_GT(canvas.Count(RGB(215, 230, 255)), 500);
  // Both the wife and the daughter have this fill, hence a higher threshold than for the one man.
  EXPECT_GT(canvas.Count(RGB(255, 225, 235)), 1000);
  // The page number "2" at the left of the bottom block, the date at its right.
  const int bottom = (240 + 8400 + 240) / 25;
  EXPECT_GT(Dark(canvas, 10, bottom, 40, bottom + 20), 5);
  EXPECT_GT(Dark(canvas, 400, bottom, 550, bottom + 20), 20);
}

}  // namespace
