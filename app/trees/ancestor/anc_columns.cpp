// Measuring the boxes, and the horizontal placement: columns, the Fit to page width and the
// column captions.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/records/family_links.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

bool Flag(const AncLayoutRow* row, std::uint16_t flag) { return (row->flags & flag) != 0; }

// The root box: node 1, or node 2 on a continuation chart.
std::uint32_t RootNode(const AncLayoutRow* row) { return Flag(row, kAncRowPrimary) ? 1 : 2; }

struct Measured {
  AncBoxSize size;
  // Lets AncLayout_Measure keep this box's height out of the common height of the others.
  bool family_root = false;  // the root measured with the primary individual's siblings
};

// One measuring pass over every box; sizes go to `out` (index by node).
void MeasurePass(AncLayoutRow* row, int pass, bool last, std::vector<Measured>& out) {
  // Link boxes share one size, measured at the first link met in a pass and kept in the row. The
  // other boxes are measured one by one through the services.
  AncView* view = row->view;
  AncChartServices* services = view->services;
  bool link_measured = false;
  const bool show = view->show_progress;
  const std::uint32_t root = RootNode(row);
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    if (show && (n & 63) == 0) WaitBox(n, row->nodeCount, 1);
    Measured& m = out[n];
    m = Measured{};
    if (row->boxes[n].link != 0) {
      if (!link_measured) {
        const AncBoxSize size =
            services->MeasureLink(row->nodes[n].text_id, row->nodes[n].chart_page);
        row->linkBoxWidth = size.width;
        row->linkBoxHeight = size.height;
        link_measured = true;
      }
      m.size.width = row->linkBoxWidth;
      m.size.height = row->linkBoxHeight;
      continue;
    }
    AncBoxRequest request;
    request.individual = row->nodes[n].individual;
    AncLayout_BoxFamily(row, n, &request.family, &request.omit_family);
    request.duplicate = row->boxes[n].duplicate;
    request.variable_size = Flag(row, kAncRowVarWidth) || Flag(row, kAncRowVarHeight);
    request.pass = pass;
    request.last_pass = last;
    // The root follows the primary siblings flag, the other boxes their own flag. Without
    // preferred parents the request keeps its default variant, even with the flag set.
    const bool siblings =
        n == root ? Flag(row, kAncRowPrimarySiblings) : Flag(row, kAncRowOtherSiblings);
    const bool has_parents = siblings && request.individual != 0 &&
                             Ind_GetPreferredParents(view->file, request.individual) != 0;
    if (n == root && Flag(row, kAncRowPrimarySiblings) && has_parents) {
      request.variant = AncBoxVariant::kPrimarySiblings;
      m.family_root = true;
    } else if (n != root && Flag(row, kAncRowOtherSiblings) && has_parents) {
      request.variant = AncBoxVariant::kOtherSiblings;
    }
    m.size = services->MeasureBox(request);
  }
}

}  // namespace

// Reads the column's present width, so the result changes while FitWidth or the captions try other
// widths. Node 0 stands for no box and gives 0.
std::int32_t AncLayout_BoxWidth(const AncLayoutRow* row, std::uint32_t n) {
  if (n == 0) return 0;
  if (row->boxes[n].link != 0) return row->linkBoxWidth;
  return row->generations[row->boxes[n].generation].width;
}

// Measures in one or more passes, then turns the sizes of the last complete pass into column
// widths, box heights and the title size. It sets no positions; those come from
// AncLayout_PlaceColumns.
void AncLayout_Measure(AncLayoutRow* row) {
  AncView* view = row->view;
  AncChartServices* services = view->services;
  const bool var_width = Flag(row, kAncRowVarWidth);
  const bool var_height = Flag(row, kAncRowVarHeight);
  // Variable height takes one pass and a common height two; a common width with item options adds
  // one. A chart with both common and item options is thus measured three times.
  int passes = var_height ? 1 : 2;
  const bool item_pass = !var_width && services->HasItemOptions();
  if (item_pass) ++passes;

  std::vector<Measured> sizes(std::size_t(row->nodeCount) + 1);
  std::vector<Measured> complete;
  if (view->show_progress) {
    WaitBox_Begin();
    WaitBox_SetLabel(kAncProgressLabel);
  }
  ErrorFrame frame(AncLayout_QuietNoReduction);
  const ErrorCode code = frame.Run([&] {
    for (int pass = 0; pass < passes; ++pass) {
      MeasurePass(row, pass, pass == passes - 1, sizes);
      // Only a finished pass is swapped in. If 162 stops the next one halfway, its partial sizes
      // stay in the other vector and the earlier complete set is used.
      complete.swap(sizes);
      sizes.assign(std::size_t(row->nodeCount) + 1, Measured{});
      // The limits are set from the first pass, so the passes after it measure with them in force.
      if (item_pass && pass == 0) services->LimitItemWidths();
    }
  });
  if (view->show_progress) WaitBox_End();
  if (code != 0) {
    // 162 ends a measure with the sizes of its last complete pass.
    if (code != kErrAncNoReduction) ErrorLongJmp(code);
    ErrorClear();
  }
  // Reached when 162 ended the very first pass: the sizes become zeros, so the indexing below
  // stays within bounds.
  if (complete.empty()) complete.assign(std::size_t(row->nodeCount) + 1, Measured{});

  const bool primary = Flag(row, kAncRowPrimary);
  const std::uint16_t g_count = row->generationCount;
  // Widths.
  std::int32_t widest = 0;
  std::uint32_t widest_node = 0;
  for (std::uint16_t g = 1; g <= g_count; ++g) {
    AncGeneration& gen = row->generations[g];
    // A column ends where the next one begins, so the generations need a valid first_node one
    // entry past the last column.
    const std::uint32_t end = row->generations[g + 1].first_node;
    std::int32_t column_widest = 0;
    for (std::uint32_t n = gen.first_node; n < end; ++n) {
      if (row->boxes[n].link != 0) continue;
      const std::int32_t w = complete[n].size.width;
      column_widest = std::max(column_widest, w);
      // The first column of a continuation chart has no say in the common width. Testing
      // widest_node for 0 makes sure a box is picked even when its width is 0.
      if ((primary || g > 1) && (widest_node == 0 || w > widest)) {
        widest = w;
        widest_node = n;
      }
    }
    if (!primary && g == 1) column_widest = std::max(column_widest, row->linkBoxWidth);
    gen.width = column_widest;
    for (std::int32_t& w : gen.line_widths) w = 0;
  }
  // With a common width the line widths are taken from the same widest box, so they match the
  // column width. A continuation chart's first column keeps its own width.
  if (!var_width) {
    for (std::uint16_t g = primary ? 1 : 2; g <= g_count; ++g) {
      AncGeneration& gen = row->generations[g];
      gen.width = widest;
      for (int i = 0; i < 3; ++i) {
        gen.line_widths[i] = widest_node != 0 ? complete[widest_node].size.line_widths[i] : 0;
      }
    }
  }
  // Heights. A root shown with the primary individual's siblings keeps its own height and sets
  // none for the others.
  const std::uint32_t root = RootNode(row);
  // If the other boxes show siblings too, the root is treated like them and joins the common
  // height.
  const bool root_keeps = Flag(row, kAncRowPrimarySiblings) && !Flag(row, kAncRowOtherSiblings);
  auto keeps = [&](std::uint32_t n) {
    return var_height || row->boxes[n].link != 0 ||
           (n == root && root_keeps && complete[n].family_root);
  };
  // Boxes that keep their height are left out of the maximum. With a family root of 200 and others
  // of 40 and 60, the root stays 200 and the others become 60.
  std::int32_t tallest = 0;
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    if (row->boxes[n].link == 0 && !keeps(n)) tallest = std::max(tallest, complete[n].size.height);
  }
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const bool keep = keeps(n);
    row->boxes[n].height = keep ? complete[n].size.height : tallest;
  }
  // The title, on chart 1 only.
  row->titleWidth = row->titleHeight = 0;
  // Cleared first, so a title from an earlier round does not linger when there is none to measure
  // now.
  row->flags &= std::uint16_t(~kAncRowTitle);
  if (row->index == 1) {
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (services->MeasureTitle(&w, &h)) {
      row->flags |= kAncRowTitle;
      row->titleWidth = w;
      row->titleHeight = h + kAncLabelSpacing;
    }
  }
}

// Columns must be set from left to right, because a link box takes its position from its child's
// box in an earlier column. Node 1 goes to x even when it is a link, having no child to lie
// beside.
void AncLayout_SetColumnX(AncLayoutRow* row, std::uint16_t column, std::int32_t x) {
  row->generations[column].x = x;
  const std::uint32_t end = row->generations[column + 1].first_node;
  for (std::uint32_t n = row->generations[column].first_node; n < end; ++n) {
    AncBox& box = row->boxes[n];
    if (box.link == 0 || n < 2) {
      box.x = x;
    } else {
      // A link box lies beside its child, whose column comes before the link's.
      const std::uint32_t k = AncNode_Child(row, n);
      box.x = row->boxes[k].x + AncLayout_BoxWidth(row, k) + kAncLinkGap;
    }
  }
}

void AncLayout_PlaceColumns(AncLayoutRow* row, bool* overflow) {
  const bool primary = Flag(row, kAncRowPrimary);
  const std::uint16_t g_count = row->generationCount;
  std::int64_t x = 0;
  bool negative = false;
  for (std::uint16_t i = 1; i <= g_count; ++i) {
    AncGeneration& gen = row->generations[i];
    gen.x = std::int32_t(x);
    if (x < 0) negative = true;
    if (i == 1 && !primary) {
      // On a continuation chart the second column starts at half the width of box 1, whatever the
      // fractions say.
      x = AncLayout_BoxWidth(row, 1) / 2;
      continue;
    }
    const std::int64_t w = gen.width;
    const std::int64_t den = gen.denominator != 0 ? gen.denominator : 1;
    // The fraction is the part of the column that the next one overlaps. A width of 160 with 7/16
    // moves x by 160 * 9 / 16 = 90, so the next column starts 70 before this one ends.
    x = x + (w * (den - gen.numerator)) / den - gen.subtrahend;
    if (i < g_count) {
      const std::int64_t next = row->generations[i + 1].width;
      // Keeps the next column's right edge from falling short of this one's. In the example above
      // a next column 50 wide would end at 140, so it is moved from 90 to 110 and ends at 160.
      if (x + next < std::int64_t(gen.x) + w) x = std::int64_t(gen.x) + w - next;
    }
  }
  for (std::uint16_t i = 1; i <= g_count; ++i) AncLayout_SetColumnX(row, i, row->generations[i].x);
  // The view's flag is only raised here, not lowered, so it gathers the result of several calls;
  // the overflow argument tells about this call alone.
  if (negative) row->view->column_overflow = true;
  if (overflow != nullptr) *overflow = negative;
}

namespace {

void SetFractions(AncLayoutRow* row) {
  const std::uint16_t g_count = row->generationCount;
  for (std::uint16_t i = 1; i <= g_count; ++i) {
    AncGeneration& gen = row->generations[i];
    gen.numerator = 7;
    gen.denominator = 16;
    gen.subtrahend = 0;
  }
  // In fishtail mode the last column does not overlap the one before it: with 0/1 it starts at
  // that column's right edge.
  if (row->connectionMode == kAncFishtail && g_count >= 2) {
    AncGeneration& gen = row->generations[g_count - 1];
    gen.numerator = 0;
    gen.denominator = 1;
  }
}

std::int32_t TotalWidth(const AncLayoutRow* row) {
  const AncGeneration& last = row->generations[row->generationCount];
  return last.x + last.width;
}

// All columns get one width, the widest for which the tree is no wider than the page.
void FitWidth(AncLayoutRow* row) {
  AncView* view = row->view;
  const std::int32_t page = view->page_width;
  const std::uint16_t g_count = row->generationCount;
  if (page <= 0 || g_count == 0) return;
  // Each try writes its widths and positions into the row itself, so whatever was placed last is
  // what the chart keeps.
  auto place = [&](std::int32_t w) {
    for (std::uint16_t i = 1; i <= g_count; ++i) row->generations[i].width = w;
    AncLayout_PlaceColumns(row, nullptr);
    return TotalWidth(row);
  };
  // Halves the range between an even share of the page and the whole page. On a primary chart with
  // a page of 1000 and three columns at 7/16, width 471 gives 264 + 264 + 471 = 999 and 472 gives
  // 1002, so 471 is kept.
  std::int32_t lo = page / g_count;
  std::int32_t hi = page;
  std::int32_t w = lo;
  std::int32_t total = 0;
  while (lo <= hi) {
    w = lo + (hi - lo) / 2;
    total = place(w);
    if (total == page) break;
    if (total > page) {
      hi = w - 1;
    } else {
      lo = w + 1;
    }
  }
  // The search may end on a width that is one too large. The row still holds that try, so the next
  // smaller width has to be placed again.
  if (total > page) place(std::max(w - 1, 0));
}

}  // namespace

// Fits the captions above columns 2 and up, in up to three passes. A pass that finds a caption too
// wide may widen the columns, and the next pass measures and places the captions anew. It needs
// the columns placed already, since the room is worked out from their x.
void AncLayout_LabelColumns(AncLayoutRow* row) {
  AncView* view = row->view;
  AncChartServices* services = view->services;
  const std::uint16_t g_count = row->generationCount;
  const bool primary = Flag(row, kAncRowPrimary);
  const std::int32_t p = row->coupleGap;
  row->labelHeight = 0;
  row->captionPass = 0;
  if (g_count < 2) return;
  for (int pass = 0; pass <= 2; ++pass) {
    row->captionPass = std::uint16_t(pass);
    std::int32_t tallest = 0;
    for (std::uint16_t i = 2; i <= g_count; ++i) {
      // On a continuation chart the number is two lower for the same column: with an offset of 4,
      // column 3 asks for generation 7 on the primary chart and 5 on a continuation.
      const int generation = i + row->generationOffset - (primary ? 0 : 2);
      const AncBoxSize size = services->MeasureCaption(generation, pass);
      row->generations[i].caption_width = size.width;
      tallest = std::max(tallest, size.height);
    }
    row->labelHeight = tallest + kAncLabelSpacing;

    std::int32_t excess = 0;
    std::int32_t start = row->generations[2].x + p / 2;
    for (std::uint16_t i = 2; i <= g_count; ++i) {
      AncGeneration& gen = row->generations[i];
      // A caption may reach the middle between its column's right edge and the next column's left
      // edge, plus half the gap. A column from 90 to 250, a next one at 180 and a gap of 20 give
      // (180 + 250) / 2 + 10 = 225.
      const std::int32_t limit = i < g_count
                                     ? (row->generations[i + 1].x + gen.x + gen.width) / 2 + p / 2
                                     : gen.x + gen.width - p / 2;
      const std::int32_t room = std::max(limit - start - p, 0);
      std::int32_t next = limit;
      // Continuing with a start of 100, the room is 225 - 100 - 20 = 105. A caption of 125 is cut
      // to 105 and reports an excess of 20; one of 85 is centred at 110.
      if (gen.caption_width > room) {
        excess = std::max(excess, gen.caption_width - room);
        gen.caption_width = room;
        gen.caption_x = start;
      } else {
        const std::int32_t spare = room - gen.caption_width;
        gen.caption_x = start + spare / 2;
        // Half of the unused room passes to the next caption: with 20 to spare, that one may start
        // at 215 instead of 225.
        next = limit - spare / 2;
      }
      if (i < g_count) start = std::max(next, row->generations[i + 1].x);
    }
    if (excess == 0) break;
    const std::int32_t max_width = view->max_box_width;
    // Fit to page has already settled the widths, so there the captions stay cut. Otherwise the
    // first column's width decides whether there is still space to grow.
    if (!Flag(row, kAncRowFitToPage) && row->generations[1].width < max_width) {
      if (Flag(row, kAncRowVarWidth)) {
        for (std::uint16_t i = 1; i <= g_count; ++i) {
          AncGeneration& gen = row->generations[i];
          // The inner maximum keeps a column already beyond the limit from shrinking. With a limit
          // of 200 and an excess of 30, a width of 190 becomes 200 and one of 220 stays.
          gen.width = std::min(gen.width + excess, std::max(max_width, gen.width));
        }
      } else {
        const std::int32_t w = std::min(row->generations[1].width + excess, max_width);
        for (std::uint16_t i = 1; i <= g_count; ++i) row->generations[i].width = w;
      }
      // The x values still belong to the old widths, and the next pass computes the caption room
      // from them.
      AncLayout_PlaceColumns(row, nullptr);
    }
  }
}

// The order matters: placing reads the fractions, and the captions read the placed columns.
void AncLayout_FitColumns(AncLayoutRow* row) {
  SetFractions(row);
  if (Flag(row, kAncRowFitToPage)) FitWidth(row);
  AncLayout_PlaceColumns(row, nullptr);
  if (Flag(row, kAncRowLabels)) {
    AncLayout_LabelColumns(row);
  } else {
    row->labelHeight = 0;
  }
}

// The Fit to page widths alone, before the boxes are measured at them.
void AncLayout_FitWidthOnly(AncLayoutRow* row) {
  // The fractions must be set before the search, because each trial width is placed with them. The
  // Fit to page flag is not tested here, so that decision is the caller's.
  SetFractions(row);
  FitWidth(row);
}
