// The descendant tree as a book: one chart per page. Each chart starts with its root's family
// and admits one family step at a time (the next child of a shown marriage, or the next
// marriage of a shown individual), nearest generations first, laying the chart out after each;
// a step that would push the chart past its page is taken back and continues on a chart of its
// own. The node building asks this book (through DescBookQueries) which steps a chart shows.
//
// Between trials a chart is reset: the shown bits and duplicate numbers its boxes took are
// given back and the continuation charts it made are removed (the node building drops them), so
// a trial that is taken back leaves nothing behind.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/desc_view.h"

constexpr int kDescBookProgressLabel = 6048;

// What the book shows on each chart: per marriage the last child position admitted, per
// individual the last marriage position admitted; and the steps refused (they continue).
class DescBook : public DescBookQueries {
 public:
  bool SpouseStartsElsewhere(const DescLayoutRow& row, std::uint32_t individual,
                             std::uint16_t k) override;
  bool ChildStartsElsewhere(const DescLayoutRow& row, std::uint32_t marriage,
                            std::uint16_t k) override;

  struct Chart {
    std::map<std::uint32_t, std::uint16_t> children;   // marriage -> last child shown
    std::map<std::uint32_t, std::uint16_t> marriages;  // individual -> last marriage shown
  };
  std::vector<Chart> charts;  // by row number
  Chart& At(std::uint16_t row);
};

// Called after every reset of a chart between trials (tests check there that the trial left the
// shown bits, duplicate numbers and charts as they were); null for none.
using DescBookTrialObserver = void (*)(DescView* view, std::uint16_t row);
void DescBook_SetTrialObserver(DescBookTrialObserver observer);

// Lays the book out from row `chart` (the main chart) for root: kDescLaidOut, kDescBuildAgain
// (a setting changed), kDescUndoChosen (the user chose Undo) or kDescCannotFit (stop). The view
// takes `book` as its queries and goes into book layout; its extent (one page a chart) is the
// caller's to set.
std::uint16_t DescChart_BuildBook(DescView* view, DescBook* book, std::uint16_t chart,
                                  std::uint32_t root, const DescBuildOptions& options);
// The view window's book builder (DescTreeView_SetBookBuilder): a book of its own for the view.
std::uint16_t DescBook_BuildView(DescView* view, std::uint32_t root,
                                 const DescBuildOptions& options);
// Fits one chart to one page; false when even its first step does not fit.
bool DescChart_FitRow(DescView* view, DescBook* book, std::uint16_t row,
                      const DescBuildOptions& options);
// Undoes a trial of the row: the shown bits of its first appearances, the duplicate numbers it
// handed out and its nodes.
void DescChart_ResetRow(DescView* view, std::uint16_t row);
// Removes the rows from the last down to n when row n is in use; whether it did.
bool DescChart_RemoveRowsFrom(DescView* view, std::uint16_t n);
// The choice offered when a chart does not fit, as a DescChart_BuildBook result. Custom tree
// leaves one fresh main row and the view out of book layout.
std::uint16_t DescChart_TooBigChoice(DescView* view, bool can_undo, bool custom_tree);
