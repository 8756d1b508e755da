// The hourglass chart and the vertical ancestor tree on the user's road: View > Hourglass Tree >
// Standard (247) and View > Ancestor Tree > Vertical (418) sent to the real main frame open the
// charts of the current individual; clicks from a table of points select the box under them; a
// double click on a continuation box goes to the page it names; the automatic descendant
// arrangement keeps the one that prints on fewer pages; the question before a very large perfect
// layout is answered OK and Cancel, and a read-only file keeps its settings; stored options out of
// range are read as the chart's own; a view whose engine cannot be made is not made; File >
// Export View writes every name shown into a PDF that pdftotext reads back; and a chart in book
// layout exports one chart page a printed page, each name on the page of its box and each
// continuation box with the page it names, as famtool renders it too.
#include "app/charts/hourglass/hourglass_view.h"

#include <set>
#include <tuple>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/tests/hourglass_fixture.h"
#include "app/charts/hourglass/tree.h"
#include "app/charts/view/tests/tree_view_fixture.h"
#include "app/records/ind_flags.h"
#include "app/store/change_count.h"
#include "app/store/transaction.h"
#include "app/trees/settings/settings_internal.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/menu.h"
#include "platform/win/paint.h"
#include "platform/win/messages.h"
#include "platform/win/property_sheet.h"
#include "wrapper/error.h"
#include "wrapper/tests/support/progress_cancel.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kCmdHourglass = 247;
constexpr int kCmdVertical = 418;
constexpr int kCmdExportPdf = 658;
constexpr int kCmdFamilyPage = 201;
constexpr int kCmdCloseFile = 670;
constexpr int kCmdFormat = 309;
// The layout page of the format sheet: an ancestor layout's picture, and a descendant one's.
constexpr int kPictureAncestorPerfect = 1052;
constexpr int kPictureDescendantHorizontal = 1055;

class HrgViewTest : public TreeViewTest {
 protected:
  // Three generations each way in both charts' settings.
  void ThreeEachWay() {
    for (int set : {kSetHourglass, kSetVerticalAncestor}) {
      Set(set, kStyleKeyAncestors, 3);
      Set(set, kStyleKeyDescendants, 3);
    }
  }
  HrgViewState* ShowChart(int command, std::uint32_t root) {
    Frame_SetSelection(frame_, root, 0);
    EXPECT_TRUE(Choose(command)) << command;
    Pump();
    return HrgView_Record(State().view_window);
  }
  // Every individual the chart shows, from its boxes.
  std::set<std::uint32_t> Shown(HrgViewState* hv) {
    std::set<std::uint32_t> out;
    Each(hv, [&](TreeNode* node) {
      if (!node->IsContinuationBox() && node->GetIndividual() > 0) {
        out.insert(std::uint32_t(node->GetIndividual()));
      }
    });
    return out;
  }
  void Each(HrgViewState* hv, std::function<void(TreeNode*)> fn) {
    TreeNode* root = hv->tree->GetAbsoluteRoot();
    if (root == nullptr) return;
    ListStage list(fn);
    root->Walk(hv->tree, &list, iNode::dirAncestors);
    root->Walk(hv->tree, &list, iNode::dirDescendants);
  }
  TreeNode* NodeOf(HrgViewState* hv, const std::string& name) {
    TreeNode* found = nullptr;
    Each(hv, [&](TreeNode* node) {
      if (!node->IsContinuationBox() && std::uint32_t(node->GetIndividual()) == ids_.at(name)) {
        found = node;
      }
    });
    return found;
  }
  void DoubleClick() { SendMessage(State().view_window, WM_LBUTTONDBLCLK, 0, 0); }
  static std::string Squeezed(const std::string& text) {
    std::string out;
    for (char ch : text) {
      if (ch != ' ' && ch != '\n' && ch != '\f') out += ch;
    }
    return out;
  }
};

TEST_F(HrgViewTest, EachCommandOpensItsChartOfTheCurrentIndividual) {
  const std::uint32_t root = SmallFamily();
  ThreeEachWay();
  // The root's row holds his wife in both charts; only the hourglass goes on below it.
  const std::set<std::string> up = {"Walter Root", "Francis Root", "Mary Beck",  "George Root",
                                    "Grace Hall",  "Henry Beck",   "Helen Lowe", "Wilma Dale"};
  const std::set<std::string> down = {"Samuel Root", "Sara Moss", "Tobias Root"};
  const struct {
    int command, kind, toolbar;
    bool descendants;
  } cases[] = {
      {kCmdHourglass, kViewKindHourglassTree, kHrgViewToolbar, true},
      {kCmdVertical, kViewKindVerticalAncestorTree, kHrgViewToolbarVertical, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    HrgViewState* hv = ShowChart(c.command, root);
    ASSERT_NE(hv, nullptr);
    EXPECT_EQ(hv->head.kind, c.kind);
    EXPECT_EQ(hv->tag, kHrgViewTag);
    EXPECT_EQ(hv->vertical != 0, !c.descendants);
    EXPECT_EQ(hv->root, root);
    ASSERT_NE(hv->tree, nullptr);
    EXPECT_FALSE(hv->tree->fCanceled);
    EXPECT_EQ(hv->tree->dscGenLimit, c.descendants ? 2 : 0);
    const std::set<std::uint32_t> shown = Shown(hv);
    for (const auto& [name, id] : ids_) {
      const bool expected = up.count(name) != 0 || (c.descendants && down.count(name) != 0);
      EXPECT_EQ(shown.count(id) != 0, expected) << name;
    }
  }
}

TEST_F(HrgViewTest, ClicksSelectTheBoxUnderThePointAndItsIndividualBecomesCurrent) {
  const std::uint32_t root = SmallFamily();
  ThreeEachWay();
  HrgViewState* hv = ShowChart(kCmdHourglass, root);
  ASSERT_NE(hv, nullptr);
  TreeNode* father = NodeOf(hv, "Francis Root");
  TreeNode* son = NodeOf(hv, "Samuel Root");
  ASSERT_TRUE(father && son);
  const auto inside = [](TreeNode* n) {
    return std::pair{n->GetX() + n->GetWidth() / 2, n->GetY() + n->GetHeight() / 2};
  };
  const struct {
    const char* name;
    std::pair<std::int32_t, std::int32_t> at;
    std::uint32_t selected;
  } cases[] = {
      {"the father's middle", inside(father), ids_.at("Francis Root")},
      {"the son's middle", inside(son), ids_.at("Samuel Root")},
      {"the son's top-left corner", {son->GetX(), son->GetY()}, ids_.at("Samuel Root")},
      {"just past the son's right edge", {son->GetX() + son->GetWidth(), son->GetY() + 1}, 0},
      {"just below the son", {son->GetX() + 1, son->GetY() + son->GetHeight()}, 0},
      {"the margin", {10, 10}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Click(c.at.first, c.at.second);
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(hv->tree->pselected != nullptr, c.selected != 0);
  }
  // The first box asked for is the framework's fixed rectangle.
  ViewLocation where{};
  EXPECT_EQ(SendMessage(State().view_window, kMsgViewCurrentBox, 0, LPARAM(&where)), 1);
  EXPECT_EQ(where.rect.left, 1200);
  EXPECT_EQ(where.rect.bottom, 9600);
  // Leaving the view makes the selected individual the current one.
  Click(inside(son).first, inside(son).second);
  SendMessage(State().view_window, kMsgViewSuspend, 0, 0);
  EXPECT_EQ(State().current.current_ind, ids_.at("Samuel Root"));
}

// Mark the individuals shown (2056): a mark left from before goes, and everybody the chart
// shows is marked, nobody else.
TEST_F(HrgViewTest, MarkingTheIndividualsShownMarksEveryBoxAndNoOneElse) {
  const std::uint32_t root = SmallFamily();
  for (int set : {kSetHourglass, kSetVerticalAncestor}) {
    Set(set, kStyleKeyAncestors, 2);
    Set(set, kStyleKeyDescendants, 2);
  }
  for (int command : {kCmdHourglass, kCmdVertical}) {
    SCOPED_TRACE(command);
    HrgViewState* hv = ShowChart(command, root);
    ASSERT_NE(hv, nullptr);
    Ind_SetFlag(file_, ids_.at("Tobias Root"), IND_TEMP_1, 1);
    SendMessage(State().view_window, kMsgViewMarkShown, IND_TEMP_1, 0);
    const std::set<std::uint32_t> shown = Shown(hv);
    EXPECT_LT(shown.size(), ids_.size());
    for (const auto& [name, id] : ids_) {
      EXPECT_EQ(Ind_GetFlag(file_, id, IND_TEMP_1) != 0, shown.count(id) != 0) << name;
    }
  }
}

// A continuation box on page 1 leads to page 2, whose root comes back: a double click on the one
// selects the other and scrolls to it. After the chart was laid out again, or when the page it
// names is gone, a double click selects nothing.
TEST_F(HrgViewTest, ADoubleClickOnAContinuationBoxGoesToItsPage) {
  const std::uint32_t root = SmallFamily();
  ThreeEachWay();
  HrgViewState* hv = ShowChart(kCmdHourglass, root);
  ASSERT_NE(hv, nullptr);
  Tree* t = hv->tree;
  TreeNode* to = TreeNode::NewContinuation(1, 1, 0);
  TreeNode* back = TreeNode::NewContinuation(0, 0, 0);
  ASSERT_TRUE(to && back);
  TreeNode* spouse_holder = t->GetAbsoluteRoot();
  ASSERT_EQ(spouse_holder->GetNumSpouses(), 1);
  TreeNode* wife = spouse_holder->GetSpouse(0);
  spouse_holder->SetSpouse(to, 0);
  to->SetPosition(wife->GetX(), wife->GetY());
  to->SetSize(wife->GetWidth(), wife->GetHeight());
  back->SetPosition(3000, 3000);
  back->SetSize(2000, 600);
  ASSERT_EQ(t->NewPage(), 1);
  ASSERT_TRUE(t->SetPageRoot(back));
  hv->head.pageMode = 1;

  ViewPoint p{to->GetX() + 5, to->GetY() + 5, 0, 1};
  SendMessage(State().view_window, kMsgViewMouseDown, WM_LBUTTONDOWN, LPARAM(&p));
  EXPECT_EQ(Selected(), 0u) << "a continuation box has no individual";
  EXPECT_TRUE(t->IsSelectionContinuation());
  DoubleClick();
  EXPECT_EQ(t->pselected, back);
  EXPECT_EQ(t->GetClickedPage(), 1);

  // The page it names is gone: nothing is selected.
  SendMessage(State().view_window, kMsgViewMouseDown, WM_LBUTTONDOWN, LPARAM(&p));
  ASSERT_TRUE(t->IsSelectionContinuation());
  t->SetPageRoot(nullptr);
  DoubleClick();
  EXPECT_EQ(t->pselected, nullptr);
  spouse_holder->SetSpouse(wife, 0);
  to->Release();
  back->Release();

  // A relayout clears the selection a double click would follow.
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  DoubleClick();
  EXPECT_EQ(t->pselected, nullptr);
}

// Cancel in the progress box stops the layout: the user is asked, no progress range stays open
// and no error is left pending, and the next rebuild lays the chart out whole and closes its
// range too.
TEST_F(HrgViewTest, ACancelledLayoutClosesItsProgressRange) {
  const std::uint32_t root = SmallFamily();
  ThreeEachWay();
  HrgViewState* hv = ShowChart(kCmdHourglass, root);
  ASSERT_NE(hv, nullptr);
  const std::size_t shown = Shown(hv).size();
  ASSERT_GT(shown, 1u);
  ASSERT_EQ(WaitBox_ActiveRanges(), 0);

  // The box shows at once and hears its Cancel while the layout reports progress; the user
  // answers Yes to stopping.
  told_.clear();
  replies_ = {IDYES};
  {
    PendingProgressCancel cancel;
    ASSERT_TRUE(cancel.Armed());
    SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  }
  EXPECT_EQ(told_.size(), 1u) << "the user was not asked whether to stop";
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_EQ(ErrorGet(), 0);
  ASSERT_EQ(HrgView_Record(State().view_window), hv);

  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_EQ(hv->tree->fCanceled, 0);
  EXPECT_EQ(Shown(hv).size(), shown);
}

// Twelve childless children print on fewer pages one a row than side by side; two print on one
// page either way, and the horizontal arrangement stays.
TEST_F(HrgViewTest, TheAutomaticArrangementKeepsTheOneWithFewerPages) {
  const std::uint32_t root = Person("Adam Many");
  const std::uint32_t wife = Person("Eve Many", 2);
  std::vector<std::uint32_t> children;
  for (int i = 0; i < 12; ++i) children.push_back(Person("Child" + std::to_string(i) + " Many"));
  const std::uint32_t family = Couple(root, wife, {});
  for (std::uint32_t child : children) {
    Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
  }
  const std::uint32_t small = Person("Abel Few");
  Couple(small, Person("Ada Few", 2), {Person("Cain Few"), Person("Seth Few")});
  Set(kSetHourglass, kStyleKeyDescArrangement, 0);
  ThreeEachWay();
  const struct {
    std::uint32_t root;
    const char* first;
    const char* second;
    bool stacked;
  } cases[] = {
      {root, "Child0 Many", "Child1 Many", true},
      {small, "Cain Few", "Seth Few", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    HrgViewState* hv = ShowChart(kCmdHourglass, c.root);
    ASSERT_NE(hv, nullptr);
    EXPECT_EQ(hv->tree->dscStyle, 0) << "automatic again after the passes";
    TreeNode* a = NodeOf(hv, c.first);
    TreeNode* b = NodeOf(hv, c.second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetY() != b->GetY(), c.stacked);
    EXPECT_EQ(a->GetX() == b->GetX(), c.stacked);
  }
}

// Perfect ancestors past 11 generations: OK keeps the perfect layout with 11 and stores 12;
// Cancel keeps the generations and stores the condensed layout. A read-only file is asked too,
// and keeps every setting as it was.
TEST_F(HrgViewTest, TheQuestionBeforeAVeryLargePerfectLayout) {
  const std::uint32_t root = SmallFamily();
  const struct {
    const char* name;
    int answer;
    std::uint32_t ancestors, style;
    int limit, tree_style;
  } cases[] = {
      {"OK", IDOK, 12, 0, -11, 0},
      {"Cancel", IDCANCEL, 15, 1, -14, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Set(kSetHourglass, kStyleKeyLayout, 0);
    Set(kSetHourglass, kStyleKeyAncestors, 15);
    Set(kSetHourglass, kStyleKeyDescendants, 2);
    told_.clear();
    replies_ = {c.answer};
    HrgViewState* hv = ShowChart(kCmdHourglass, root);
    ASSERT_NE(hv, nullptr);
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_NE(told_[0].find("11 generations"), std::string::npos) << told_[0];
    EXPECT_EQ(Get(kSetHourglass, kStyleKeyAncestors), c.ancestors);
    EXPECT_EQ(Get(kSetHourglass, kStyleKeyLayout), c.style);
    EXPECT_EQ(hv->tree->ancGenLimit, c.limit);
    EXPECT_EQ(hv->tree->ancStyle, c.tree_style);
    SendMessage(frame_, WM_COMMAND, kCmdFamilyPage, 0);
    Pump();
  }
}

TEST_F(HrgViewTest, AReadOnlyFileIsAskedButKeepsItsSettings) {
  const std::string path = Path("ReadOnly.gvx");
  FamilyFile* made = DB_CreateDefault(path.c_str());
  ASSERT_NE(made, nullptr);
  file_ = made;
  const std::uint32_t root = SmallFamily();
  Set(kSetHourglass, kStyleKeyLayout, 0);
  Set(kSetHourglass, kStyleKeyAncestors, 15);
  Set(kSetHourglass, kStyleKeyIndA, 0);
  DB_Commit(made);
  DB_Close(made);
  OpenFile(path, true);
  file_ = State().current.file;
  const std::uint32_t changes = DB_ChangeCount(file_);
  for (int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    replies_ = {answer};
    told_.clear();
    HrgViewState* hv = ShowChart(kCmdHourglass, root);
    ASSERT_NE(hv, nullptr);
    EXPECT_EQ(told_.size(), 1u);
    EXPECT_EQ(Get(kSetHourglass, kStyleKeyAncestors), 15u);
    EXPECT_EQ(Get(kSetHourglass, kStyleKeyLayout), 0u);
    EXPECT_EQ(Get(kSetHourglass, kStyleKeyIndA), 0u) << "the direct line's reset is not stored";
    EXPECT_EQ(DB_ChangeCount(file_), changes);
    SendMessage(frame_, WM_COMMAND, kCmdFamilyPage, 0);
    Pump();
  }
}

// Format... of the view: the sheet's layout page offers the descendant layouts in the hourglass
// chart only; its choice is stored and the chart laid out again with it.
TEST_F(HrgViewTest, TheFormatSheetOffersTheDescendantLayoutsOnlyWhereTheChartHasThem) {
  const std::uint32_t root = SmallFamily();
  ThreeEachWay();
  for (const auto& [command, set, descendants] :
       {std::tuple{kCmdHourglass, kSetHourglass, true},
        std::tuple{kCmdVertical, kSetVerticalAncestor, false}}) {
    SCOPED_TRACE(command);
    HrgViewState* hv = ShowChart(command, root);
    ASSERT_NE(hv, nullptr);
    const auto page_item = [](int id) {
      HWND sheet = GetActiveWindow();
      HWND page = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      return GetDlgItem(page != nullptr ? page : sheet, id);
    };
    bool ancestors_shown = false, descendants_shown = false;
    DialogScript user({
        [] {
          SendMessage(GetActiveWindow(), PSM_SETCURSEL, 1, 0);
          PostMessage(GetActiveWindow(), WM_NULL, 0, 0);
        },
        [&] {
          ancestors_shown = IsWindowVisible(page_item(kPictureAncestorPerfect)) != FALSE;
          descendants_shown = IsWindowVisible(page_item(kPictureDescendantHorizontal)) != FALSE;
          DialogScript::PressOk();
        },
        DialogScript::Nothing,
    });
    SendMessage(State().view_window, WM_COMMAND, kCmdFormat, 0);
    Pump();
    EXPECT_TRUE(ancestors_shown);
    EXPECT_EQ(descendants_shown, descendants);
    SendMessage(frame_, WM_COMMAND, kCmdFamilyPage, 0);
    Pump();
  }
}

// Stored styles out of range leave the chart's own; generation counts past the level lists are
// taken at the most the chart can show.
TEST_F(HrgViewTest, OptionsOutOfRangeAreReadAsTheChartCanShowThem) {
  const std::uint32_t root = SmallFamily();
  HrgViewState* hv = ShowChart(kCmdHourglass, root);
  ASSERT_NE(hv, nullptr);
  Tree* t = hv->tree;
  const struct {
    const char* name;
    std::uint32_t layout, arrangement, ancestors, descendants;
    int anc_style, dsc_style, anc_limit, dsc_limit;
  } cases[] = {
      {"in range", 0, 3, 4, 1, 0, 2, -3, 0},
      {"styles past the last", 3, 4, 0, 0, 0, 2, 0, 0},
      {"huge counts", 1, 1, 0xFFFFFFFFu, 500, 1, 1, -99, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Set(kSetHourglass, kStyleKeyLayout, c.layout);
    Set(kSetHourglass, kStyleKeyDescArrangement, c.arrangement);
    Set(kSetHourglass, kStyleKeyAncestors, c.ancestors);
    Set(kSetHourglass, kStyleKeyDescendants, c.descendants);
    HrgView_ReadOptions(hv, root);
    EXPECT_EQ(t->ancStyle, c.anc_style);
    EXPECT_EQ(t->dscStyle, c.dsc_style);
    EXPECT_EQ(t->ancGenLimit, c.anc_limit);
    EXPECT_EQ(t->dscGenLimit, c.dsc_limit);
  }
  // A changed root switches the direct line off.
  Set(kSetHourglass, kStyleKeyDirectLine, 0);
  Set(kSetHourglass, kStyleKeyIndA, ids_.at("Samuel Root"));
  HrgView_ReadOptions(hv, root);
  EXPECT_EQ(Get(kSetHourglass, kStyleKeyDirectLine), 1u);
  EXPECT_EQ(Get(kSetHourglass, kStyleKeyIndA), root);
  EXPECT_EQ(t->fLineOnly, 0);
}

// Without its renderer or its tree the view is not made: the frame shows no chart.
TEST_F(HrgViewTest, AViewWhoseEngineCannotBeMadeIsNotMade) {
  const std::uint32_t root = SmallFamily();
  for (int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    SendMessage(frame_, WM_COMMAND, kCmdFamilyPage, 0);
    Pump();
    Frame_SetSelection(frame_, root, 0);
    Hrg_FailAllocation(failing);
    Command(kCmdHourglass);
    Pump();
    Hrg_FailAllocation(0);
    EXPECT_EQ(HrgView_Record(State().view_window), nullptr);
  }
  EXPECT_NE(ShowChart(kCmdHourglass, root), nullptr) << "and made once memory is there";
}

TEST_F(HrgViewTest, ExportViewWritesEveryNameShownIntoAPdf) {
  const std::uint32_t root = SmallFamily();
  ThreeEachWay();
  for (int command : {kCmdHourglass, kCmdVertical}) {
    SCOPED_TRACE(command);
    HrgViewState* hv = ShowChart(command, root);
    ASSERT_NE(hv, nullptr);
    const std::set<std::uint32_t> shown = Shown(hv);
    ASSERT_GE(shown.size(), 3u);
    const std::string pdf = Path("hourglass" + std::to_string(command) + ".pdf");
    DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    Command(kCmdExportPdf);
    Pump();
    EXPECT_GE(PdfPageCount(pdf), 1);
    const std::string text = Squeezed(PdfText(pdf));
    for (const auto& [name, id] : ids_) {
      EXPECT_EQ(text.find(Squeezed(name)) != std::string::npos, shown.count(id) != 0)
          << name << " in:\n"
          << text;
    }
  }
}

// A wide family in book layout on Letter pages: eight grandchildren of Walter and Wilma's son and
// eight great-grandparents do not fit across one page.
TEST_F(HrgViewTest, ABookLayoutExportsOneChartPageAPrintedPage) {
  const std::uint32_t root = SmallFamily();
  const std::uint32_t son = ids_.at("Samuel Root");
  std::vector<std::uint32_t> children;
  for (int i = 1; i <= 8; ++i) children.push_back(Person("Child" + std::to_string(i) + " Root"));
  const std::uint32_t family = Couple(son, Person("Ruth Penn", 2), {});
  for (std::uint32_t child : children) {
    Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
  }
  for (const char* who : {"George Root", "Grace Hall", "Henry Beck", "Helen Lowe"}) {
    const std::string n = who;
    Couple(Person(n + " Senior"), Person(n + " Mother", 2), {ids_.at(n)});
  }
  Set(kSetHourglass, kStyleKeyAncestors, 4);
  Set(kSetHourglass, kStyleKeyDescendants, 3);
  Set(kSetHourglass, kStyleKeyTreeType, 1);
  HrgViewState* hv = ShowChart(kCmdHourglass, root);
  ASSERT_NE(hv, nullptr);
  Tree* t = hv->tree;
  ASSERT_FALSE(t->fCanceled);
  const int pages = t->GetNumPages();
  ASSERT_GE(pages, 2);
  EXPECT_EQ(hv->head.pageMode, 1u);
  // What each page shows: its people's names and the pages its continuation boxes name.
  std::vector<std::vector<std::string>> expected(static_cast<std::size_t>(pages));
  std::vector<std::pair<int, TreeNode*>> forward;
  for (int p = 0; p < pages; ++p) {
    std::set<TreeNode*> seen;
    ListStage list([&](TreeNode* node) {
      if (!seen.insert(node).second) return;
      if (node->IsContinuationBox()) {
        expected[std::size_t(p)].push_back("Continuedonchart" +
                                           std::to_string(node->GetContinuationPage() + 1));
        if (node->GetIndividual() > 0) forward.emplace_back(p, node);
        return;
      }
      // A page copy's frame leaves less room: its given names may be cut to initials.
      for (const auto& [name, id] : ids_) {
        if (id != std::uint32_t(node->GetIndividual())) continue;
        expected[std::size_t(p)].push_back(
            Squeezed(node->IsPageCopy() ? name.substr(name.rfind(' ') + 1) : name));
      }
    });
    t->GetPageRootAt(p)->Walk(t, &list, iNode::dirAncestors);
    t->GetPageRootAt(p)->Walk(t, &list, iNode::dirDescendants);
  }
  // A double click on a box forward opens the page it names, at the box that leads back.
  ASSERT_FALSE(forward.empty());
  const auto [from_page, to_box] = forward.front();
  ViewPoint p{to_box->GetX() + 5, to_box->GetY() + 5, 0, std::uint32_t(from_page + 1)};
  SendMessage(State().view_window, kMsgViewMouseDown, WM_LBUTTONDOWN, LPARAM(&p));
  ASSERT_EQ(t->pselected, to_box);
  DoubleClick();
  ASSERT_NE(t->pselected, nullptr);
  EXPECT_EQ(t->GetClickedPage(), to_box->GetContinuationPage());
  EXPECT_TRUE(t->pselected->IsContinuationBox());
  EXPECT_EQ(-t->pselected->GetIndividual(), from_page);

  const std::string pdf = Path("hourglass_book.pdf");
  DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
  Command(kCmdExportPdf);
  Pump();
  ASSERT_EQ(PdfPageCount(pdf), pages);
  EXPECT_EQ(std::max<std::uint32_t>(1, hv->head.pagesAcross) *
                std::max<std::uint32_t>(1, hv->head.pagesDown),
            std::uint32_t(pages))
      << "the pages the view reports";
  for (int p = 0; p < pages; ++p) {
    const std::string text = Squeezed(PdfPageText(pdf, p + 1));
    for (const std::string& want : expected[std::size_t(p)]) {
      EXPECT_NE(text.find(want), std::string::npos) << "page " << p + 1 << " " << want << ":\n"
                                                    << text;
    }
  }

  // famtool, another program, renders the book layout the file keeps: the same pages and text.
  const std::string whole = PdfText(pdf);
  Command(kCmdCloseFile);
  const std::string rendered = Path("hourglass_famtool.pdf");
  const std::string command = std::string(FAMTOOL_PROGRAM) + " render '" + Path("Fans.gvx") +
                              "' '" + rendered + "' --view 51 --ind " + std::to_string(root) +
                              " 2>&1; echo \"exit $?\"";
  const std::string said = CommandOutput(command);
  ASSERT_NE(said.find("exit 0"), std::string::npos) << command << "\n" << said;
  EXPECT_EQ(PdfPageCount(rendered), pages);
  EXPECT_EQ(Squeezed(PdfText(rendered)), Squeezed(whole));
}

// A book that cannot be split (here the page table takes one page only) shows the view busy with
// its kind's message and draws nothing; the same chart once the table has room is a book again.
TEST_F(HrgViewTest, ABookThatCannotBeSplitLeavesTheViewBusyWithItsMessage) {
  const std::uint32_t root = SmallFamily();
  for (int i = 1; i <= 8; ++i) {
    Couple(root, Person("Wife" + std::to_string(i) + " Dale", 2), {});
  }
  Set(kSetHourglass, kStyleKeyAncestors, 3);
  Set(kSetHourglass, kStyleKeyDescendants, 3);
  Set(kSetHourglass, kStyleKeyTreeType, 1);
  Tree_LimitPages(1);
  HrgViewState* hv = ShowChart(kCmdHourglass, root);
  Tree_LimitPages(0);
  ASSERT_NE(hv, nullptr);
  EXPECT_TRUE(hv->tree->fSplitFailed);
  EXPECT_TRUE(hv->tree->fCanceled);
  EXPECT_EQ(hv->tree->GetAbsoluteRoot(), nullptr) << "no half-made pages are kept";
  EXPECT_EQ(hv->head.busy, 1u);
  ASSERT_FALSE(told_.empty());
  EXPECT_EQ(told_.back(), "The hourglass tree could not be built.");
  UpdateWindow(State().view_window);

  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  EXPECT_FALSE(hv->tree->fCanceled);
  EXPECT_GE(hv->tree->GetNumPages(), 2);
}

}  // namespace
