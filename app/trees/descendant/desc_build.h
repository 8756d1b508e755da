// The build driver of one descendant-tree row: nodes, measuring, bands, placement and totals,
// lowering the generation count while the chart is too big.
#pragma once

#include <cstdint>

#include "app/trees/descendant/desc_view.h"

inline constexpr std::uint16_t kDescLaidOut = 8;
// The user chose Undo in the too-big dialog: the view undoes its last step.
inline constexpr std::uint16_t kDescUndoChosen = 7;
// The chart does not fit even with one generation. Kept apart from the user's Undo so that the
// view never undoes a change the user did not ask to undo.
inline constexpr std::uint16_t kDescCannotFit = 11;
inline constexpr std::uint16_t kDescBuildAgain = 10;

struct DescBuildOptions {
  std::uint16_t generations = 99;  // generations wanted
  bool variable = true;            // each box its own size
  bool compact = true;
  bool one_column = false;         // leaf families stacked
  bool automatic = false;          // try both arrangements and keep the better
  bool ask_first = true;           // ask the user before the first reduction
  bool can_undo = false;           // the file can undo, so the too-big dialog offers Undo
  bool avoid_page_breaks = false;  // boxes may not overlap page breaks
  bool count = true;               // run the count pass with its size questions (main chart)
  bool no_repeat = false;          // a family already shown is not expanded again
  bool captions = false;           // label the generation bands
  // Direct-line mode: the line from the root down to line_end (the marked ancestors of
  // line_end), with or without the line's other children.
  bool direct_line = false;
  bool direct_others = false;
  std::uint32_t line_end = 0;
};

// Lays out row `number` of the view from root (for a continuation row, root 0 takes the root its
// chart slot records, and the slot gives its generations). Records in *reductions (when given) how
// many times the generation count was lowered.
std::uint16_t DescLayout_Build(DescView* view, std::uint16_t number, std::uint32_t root,
                               const DescBuildOptions& options, int* reductions = nullptr);

// The builds under way. The layout marks the relationship chain (desc_relpath.h) only at the end
// of the outermost one, so a book that lays out chart after chart marks once, when all are laid.
class DescBuildDepth {
 public:
  DescBuildDepth();
  ~DescBuildDepth();
  DescBuildDepth(const DescBuildDepth&) = delete;
  DescBuildDepth& operator=(const DescBuildDepth&) = delete;
  bool Outermost() const;
};
