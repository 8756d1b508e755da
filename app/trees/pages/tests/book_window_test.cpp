// Both trees as books in the real main frame: the view switch opens them over a generated
// family, each page of the view shows one chart, the book printed to PDF has a page per chart
// with the names of the chart's individuals and its continuation texts on it, and a double
// click on a continuation box selects the box that answers it on the other chart's page.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/style_keys.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_layout.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/trees/pages/desc_book.h"
#include "app/trees/pages/pages_start.h"
#include "app/trees/pages/tests/support/tree_window_fixture.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"

namespace {

class BookWindowTest : public TreeWindowFixture {
 protected:
  // Opens the view of the kind with the setting that makes it a book, laid out again.
  ViewState* ShowBook(int kind, std::uint32_t key, std::uint32_t value) {
    ShowView(kind);
    ViewState* v = View_GetState(State().view_window);
    Style_SetValue(File(), v->styleSet, 0, 0, key, value, 0);
    View_Rebuild(v);
    return v;
  }
  // The window point of a logical point on a page.
  static LPARAM PointOn(HWND window, std::uint32_t page, std::int32_t x, std::int32_t y) {
    POINT out{};
    View_LPtoDP(window, ViewPoint{x, y, 0, page}, &out);
    return MAKELPARAM(out.x, out.y);
  }
};

TEST_F(BookWindowTest, TheAncestorBookPrintsAChartAPageWithItsNamesAndLinks) {
  // Seven full generations: 127 ancestors, far more than a letter page holds.
  const std::uint32_t root = Person(1);
  std::vector<std::uint32_t> level{root};
  for (int g = 2; g <= 7; ++g) {
    std::vector<std::uint32_t> next;
    for (std::uint32_t child : level) {
      const std::uint32_t father = Person(1);
      const std::uint32_t mother = Person(2);
      Child(Couple(father, mother), child);
      next.push_back(father);
      next.push_back(mother);
    }
    level = next;
  }
  State().current.current_ind = root;
  ViewState* v = ShowBook(kViewKindAncestorTree, 0xF000, kAncBookLayout);
  HWND window = State().view_window;
  AncTreeState* record = AncTree_State(window);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->anc, nullptr);
  Style_SetValue(File(), v->styleSet, 0, 0, kStyleKeyGenerations, 7, 0);
  View_Rebuild(v);
  record = AncTree_State(window);
  AncView* anc = record->anc;
  ASSERT_GT(anc->row_count, 1);
  EXPECT_EQ(v->pageMode, 1u);
  EXPECT_EQ(v->pagesDown, anc->row_count);

  const std::string pdf = Path("ancestors.pdf");
  ASSERT_NE(SendMessage(window, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 0)
      << (boxes_.empty() ? "" : boxes_.back());
  // The export lays the book out again for the export printer.
  anc = AncTree_State(window)->anc;
  ASSERT_EQ(PdfPageCount(pdf), anc->row_count);
  std::set<std::uint32_t> everyone;
  for (std::uint16_t c = 1; c <= anc->row_count; ++c) {
    const AncLayoutRow* row = AncView_Row(anc, c);
    const std::string text = PdfPageWords(pdf, c);
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      const std::uint32_t ind = AncNode_Individual(row, n);
      if (row->boxes[n].link != 0) {
        EXPECT_NE(text.find("Continued on chart"), std::string::npos) << "page " << c;
      } else if (ind != 0) {
        everyone.insert(ind);
        EXPECT_NE(text.find(" " + Given(ind) + " "), std::string::npos)
            << Given(ind) << " on page " << c << ": " << text;
      }
    }
  }
  EXPECT_EQ(everyone.size(), 127u);

  // A double click on chart 1's first continuation box selects the continued box at the head
  // of the chart it names.
  const AncLayoutRow* first = AncView_Row(anc, 1);
  std::uint32_t link = 0;
  for (std::uint32_t n = 1; n <= first->nodeCount && link == 0; ++n) {
    if (first->boxes[n].link != 0 && first->nodes[n].target_chart != 0) link = n;
  }
  ASSERT_NE(link, 0u);
  const std::uint16_t target = first->nodes[link].target_chart;
  const AncBox& box = first->boxes[link];
  SendMessage(window, WM_LBUTTONDBLCLK, MK_LBUTTON,
              PointOn(window, 1, box.x + first->linkBoxWidth / 2, box.y + box.height / 2));
  EXPECT_EQ(record->selected_chart, target);
  EXPECT_EQ(record->selected_node, 2u);
  EXPECT_EQ(record->selected, AncNode_Individual(first, first->nodes[link].reference));
}

// The individuals of each chart of every descendant book the view laid out, in order: the
// export lays the book out with the export printer's fonts, which may make other charts than
// the screen's.
std::vector<std::vector<std::set<std::uint32_t>>> g_books;

std::uint16_t RecordingBuilder(DescView* view, std::uint32_t root,
                               const DescBuildOptions& options) {
  const std::uint16_t result = DescBook_BuildView(view, root, options);
  std::vector<std::set<std::uint32_t>> charts;
  for (std::uint16_t r = 1; r <= view->row_count; ++r) {
    std::set<std::uint32_t> people;
    const DescLayoutRow& row = view->rows[r];
    for (std::uint32_t n = 1; n < row.nodes.size(); ++n) {
      if (row.nodes[n].kind == 1) people.insert(DscTree_GetNodeIndividual(row, n));
    }
    charts.push_back(people);
  }
  g_books.push_back(charts);
  return result;
}

TEST_F(BookWindowTest, TheDescendantBookPrintsAChartAPageWithItsNamesAndLinks) {
  g_books.clear();
  DescTreeView_SetBookBuilder(RecordingBuilder);
  // Four generations of three children each, every descendant married.
  const std::uint32_t root = Person(1);
  std::vector<std::uint32_t> level{root};
  std::set<std::uint32_t> everyone{root};
  for (int g = 2; g <= 4; ++g) {
    std::vector<std::uint32_t> next;
    for (std::uint32_t parent : level) {
      const std::uint32_t spouse = Person(2);
      everyone.insert(spouse);
      const std::uint32_t family = Couple(parent, spouse);
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t child = Person(1);
        Child(family, child);
        next.push_back(child);
        everyone.insert(child);
      }
    }
    level = next;
  }
  State().current.current_ind = root;
  ViewState* v = ShowBook(kViewKindDescendantTree, kStyleKeyDescBookLayout, 1);
  HWND window = State().view_window;
  DescTreeRecord* record = DescTreeView_Record(window);
  ASSERT_NE(record, nullptr);
  const DescLayoutRow* main = DescTreeView_Chart(window);
  ASSERT_NE(main, nullptr);
  std::uint32_t charts = v->pagesDown;
  ASSERT_GT(charts, 1u);
  EXPECT_EQ(v->pageMode, 1u);

  const std::string pdf = Path("descendants.pdf");
  ASSERT_NE(SendMessage(window, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 0)
      << (boxes_.empty() ? "" : boxes_.back());
  main = DescTreeView_Chart(window);
  // Some book the view laid out during the export is the one printed: a page per chart, each
  // chart's individuals named on its page, the continuation boxes' texts on the pages.
  const int pages = PdfPageCount(pdf);
  ASSERT_GT(pages, 1);
  std::vector<std::string> texts;
  for (int p = 1; p <= pages; ++p) texts.push_back(PdfPageWords(pdf, p));
  bool printed = false;
  for (const auto& book : g_books) {
    if (static_cast<int>(book.size()) != pages) continue;
    bool all = true;
    std::set<std::uint32_t> shown;
    for (int p = 0; p < pages && all; ++p) {
      for (std::uint32_t ind : book[p]) {
        shown.insert(ind);
        all = all && texts[p].find(" " + Given(ind) + " ") != std::string::npos;
      }
    }
    printed = printed || (all && shown == everyone);
  }
  EXPECT_TRUE(printed) << texts.front();
  int continued = 0;
  for (const std::string& text : texts) continued += text.find("chart") != std::string::npos;
  EXPECT_EQ(continued, pages);

  // A double click on a continued-on box of the main chart selects the continued-from box of
  // the chart it names.
  std::uint32_t on = 0;
  for (std::uint32_t n = 1; n < main->nodes.size() && on == 0; ++n) {
    if (main->nodes[n].kind == 0 && DscTree_IsContOn(*main, n)) on = n;
  }
  ASSERT_NE(on, 0u);
  const std::uint16_t target = DscTree_GetContTarget(*main, on);
  const DescNode& box = main->nodes[on];
  SendMessage(window, WM_LBUTTONDBLCLK, MK_LBUTTON,
              PointOn(window, 1, box.x + box.width / 2, DscTree_GetStackedY(*main, on) + 10));
  EXPECT_EQ(DescTreeView_SelectedChart(window), target);
  const DescLayoutRow* other = DescTreeView_ChartOfPage(window, target);
  const std::uint32_t selected = [&] {
    ViewLocation where{};
    SendMessage(window, kMsgViewCurrentBox, 0, reinterpret_cast<LPARAM>(&where));
    return where.page;
  }();
  EXPECT_EQ(selected, target);
  (void)other;
}

}  // namespace
