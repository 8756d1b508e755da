// The fan's box looks composed from the view's chart boxes, on an ancestor fan shown in the real
// main frame: colours by sex, by generation, no fill, the shadowed styles' background fill, plain
// styles when hollow, a frame where the style draws none, and the dotted outline of a person whose
// parents are not the natural ones.
#include "app/charts/view/tree_boxes.h"

#include "app/charts/view/tests/tree_view_fixture.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/draw/draw_ctx.h"

namespace {

constexpr StyleKey kKeyBackground = 35 * 2048;
constexpr StyleKey kKeyPlainWhenHollow = 248 * 2048;
constexpr StyleKey kKeyDottedNonNatural = 256 * 2048;

class TreeBoxesTest : public TreeViewTest {
 protected:
  // The ring of the fan that shows the node.
  static int RingOf(ChartShape& shape, int node) {
    for (int ring = 1; ring < shape.RingCount(); ++ring) {
      for (int s = 1; s <= shape.SectorCount(ring); ++s) {
        if (shape.Sector(ring, s).node == node) return ring;
      }
    }
    return 0;
  }
};

TEST_F(TreeBoxesTest, AFanBoxTakesItsLooksFromTheSettingsAndTheSex) {
  const std::uint32_t root = SmallFamily();
  Set(kSetFanAncestor, kStyleKeyTreeType, 1);
  Set(kSetFanAncestor, kKeyBackground, RGB(9, 9, 9));
  TreeViewState* tv = Show(kCmdAncestorFan, root);
  ASSERT_NE(tv, nullptr);
  auto* shape = dynamic_cast<ChartShape*>(tv->shape);
  ASSERT_NE(shape, nullptr);
  const auto node_of = [&](const char* name) {
    for (int n = 1; n <= tv->fanLayout->NodeCount(); ++n) {
      if (tv->fanLayout->Record(n) == ids_[name]) return n;
    }
    return 0;
  };
  // The father and the mother one ring out from the root, the father's father one further.
  const int father = node_of("Francis Root"), mother = node_of("Mary Beck");
  const int grandfather = node_of("George Root");
  const int ring = RingOf(*shape, father);
  ASSERT_EQ(RingOf(*shape, node_of("Walter Root")), ring - 1);
  ASSERT_EQ(RingOf(*shape, grandfather), ring + 1);
  const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200), grey = RGB(90, 90, 90);
  const COLORREF white = RGB(255, 255, 255);
  const struct {
    const char* what;
    int node;
    COLORREF fill;
    std::uint32_t style;
    bool by_generation, plain_when_hollow;
    COLORREF want_outline, want_fill, want_shadow;
    bool want_hollow;
    int want_style;
  } cases[] = {
      {"a man's colours", father, red, 1, false, false, blue, red, grey, false, 1},
      {"a woman's colours", mother, red, 1, false, false, grey, white, blue, false, 1},
      {"by generation, the parents", father, red, 1, true, false, Color_ByIndex(ring), white,
       Color_ByIndex(ring), false, 1},
      {"by generation, the grandparents", grandfather, red, 1, true, false, Color_ByIndex(ring + 1),
       white, Color_ByIndex(ring + 1), false, 1},
      {"no fill: hollow", father, kNoBrushColor, 2, false, false, blue, kNoBrushColor, grey, true,
       2},
      {"no fill, shadowed: the background", father, kNoBrushColor, 4, false, false, blue,
       RGB(9, 9, 9), grey, false, 4},
      {"no fill, rounded: the background", father, kNoBrushColor, 5, false, false, blue,
       RGB(9, 9, 9), grey, false, 5},
      {"no fill, shadowed, plain when hollow", father, kNoBrushColor, 4, false, true, blue,
       kNoBrushColor, grey, true, 1},
      {"a style without a frame gets one", father, red, 0, false, false, blue, red, grey, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Set(kSetFanAncestor, kStyleKeyColorByGeneration, c.by_generation ? 1 : 0);
    Set(kSetFanAncestor, kKeyPlainWhenHollow, c.plain_when_hollow ? 1 : 0);
    // Men: the case's fill and style, blue lines, grey shadows; women: white, grey and blue.
    tv->head.items.bySex[0] = ViewBoxStyle{c.fill, grey, blue, c.style};
    tv->head.items.bySex[1] = ViewBoxStyle{white, blue, grey, c.style};
    FanBoxLook look;
    tv->fanBoxes->Compose(*tv->fanLayout, c.node, &look);
    EXPECT_EQ(look.outline, c.want_outline);
    EXPECT_EQ(look.fill, c.want_fill);
    EXPECT_EQ(look.shadow, c.want_shadow);
    EXPECT_EQ(look.hollow, c.want_hollow);
    EXPECT_EQ(look.style, c.want_style);
    EXPECT_FALSE(look.dotted);
    EXPECT_FALSE(look.lines.empty()) << "the box's lines are composed";
  }
}

// With item 256 set, exactly the boxes of people whose parents are not the natural ones are
// outlined dotted; without it none is.
TEST_F(TreeBoxesTest, ADottedOutlineMarksParentsThatAreNotTheNaturalOnes) {
  const std::uint32_t root = Person("Oliver Taken");
  const std::uint32_t family = Couple(Person("Peter Keep"), Person("Paula Keep", 2), {});
  Ind_AddToParents(file_, root, family, ParentLink_Make(2, 2, 0, 0), 0, 0);
  Couple(Person("Carl Keep"), Person("Cora Lind", 2), {ids_["Peter Keep"]});
  Set(kSetFanAncestor, kStyleKeyTreeType, 1);
  for (const int dotted : {1, 0}) {
    SCOPED_TRACE(dotted);
    Set(kSetFanAncestor, kKeyDottedNonNatural, std::uint32_t(dotted));
    TreeViewState* tv = Show(kCmdAncestorFan, root);
    ASSERT_NE(tv, nullptr);
    int marked = 0;
    for (int n = 1; n <= tv->fanLayout->NodeCount(); ++n) {
      FanBoxLook look;
      tv->fanBoxes->Compose(*tv->fanLayout, n, &look);
      const bool natural = tv->fanLayout->UnambiguousParents(n) != 0;
      EXPECT_EQ(look.dotted, dotted != 0 && !natural) << n;
      marked += look.dotted ? 1 : 0;
    }
    EXPECT_EQ(marked > 0, dotted != 0);
  }
}

}  // namespace
