#include "app/trees/pages/desc_book.h"

#include <algorithm>
#include <tuple>

#include "app/trees/pages/book_dialogs.h"
#include "app/trees/descendant/desc_geometry.h"
#include "app/trees/descendant/desc_relpath.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kTooBigKind = 4;

DescBookTrialObserver g_observer = nullptr;

// One step a chart may take next: the next child of a marriage, or the next marriage of an
// individual; found where the last layout cut the family off.
struct Step {
  bool child = false;
  std::uint32_t key = 0;  // the marriage (child) or the individual (marriage)
  std::uint16_t position = 0;
  std::uint16_t depth = 0;
  bool operator<(const Step& o) const {
    return std::tie(child, key, position) < std::tie(o.child, o.key, o.position);
  }
};

const DescChartMember* RootMember(const DescView* view, std::uint16_t row,
                                  std::uint32_t individual) {
  if (row >= view->slots.size()) return nullptr;
  const DescChartSlot& slot = view->slots[row];
  if (slot.parentRow == 0 || slot.root != individual) return nullptr;
  const auto it = slot.members.find(individual);
  return it == slot.members.end() ? nullptr : &it->second;
}

// The cuts of the row's layout: each continuation row it made, as the step that would take
// the cut family one further, in the order the layout met them.
std::vector<Step> Cuts(const DescView* view, std::uint16_t number) {
  std::vector<Step> out;
  const DescLayoutRow& row = view->rows[number];
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
    const DescNode& n = row.nodes[i];
    if (n.kind != 0 || (n.word4 & kDescContOn) == 0) continue;
    const std::uint16_t target = static_cast<std::uint16_t>(n.word3 & 0xFFFF);
    if (target == 0 || target >= view->slots.size()) continue;
    const DescChartSlot& slot = view->slots[target];
    const auto it = slot.members.find(slot.root);
    if (it == slot.members.end()) continue;
    const DescChartMember& m = it->second;
    Step s;
    s.depth = n.generation;
    if (m.first_marriage == 0) {
      s.child = true;
      s.key = m.marriage;
      s.position = m.first_child;
    } else {
      s.key = slot.root;
      s.position = m.first_marriage;
    }
    out.push_back(s);
  }
  return out;
}

bool OnePage(const DescView* view, const DescLayoutRow& row) {
  const bool across = view->page_width <= 0 || row.totalWidth <= view->page_width;
  return across && DescLayout_PagesDown(row, view->page_height) <= 1;
}

// One trial: the row reset and laid out with what the book admits now.
bool Trial(DescView* view, std::uint16_t number, DescBuildOptions options) {
  DescChart_ResetRow(view, number);
  if (g_observer != nullptr) g_observer(view, number);
  const std::uint16_t result = DescLayout_Build(view, number, view->slots[number].root, options);
  return result == kDescLaidOut && OnePage(view, view->rows[number]);
}

void Admit(DescBook::Chart& chart, const Step& s, bool on) {
  auto& map = s.child ? chart.children : chart.marriages;
  if (on) {
    map[s.key] = s.position;
  } else {
    map[s.key] = static_cast<std::uint16_t>(s.position - 1);
  }
}

}  // namespace

DescBook::Chart& DescBook::At(std::uint16_t row) {
  if (charts.size() <= row) charts.resize(row + 1u);
  return charts[row];
}

bool DescBook::SpouseStartsElsewhere(const DescLayoutRow& row, std::uint32_t individual,
                                     std::uint16_t k) {
  if (!row.view->book_layout) return false;
  const Chart& chart = At(row.number);
  const auto it = chart.marriages.find(individual);
  std::uint16_t shown = 1;
  if (it != chart.marriages.end()) {
    shown = it->second;
  } else if (const DescChartMember* m = RootMember(row.view, row.number, individual)) {
    shown = std::max<std::uint16_t>(1, m->first_marriage);
  }
  return k > shown;
}

bool DescBook::ChildStartsElsewhere(const DescLayoutRow& row, std::uint32_t marriage,
                                    std::uint16_t k) {
  if (!row.view->book_layout) return false;
  const Chart& chart = At(row.number);
  const auto it = chart.children.find(marriage);
  std::uint16_t shown = 0;
  if (it != chart.children.end()) {
    shown = it->second;
  } else if (row.number < row.view->slots.size()) {
    const DescChartSlot& slot = row.view->slots[row.number];
    const auto m = slot.members.find(slot.root);
    if (slot.parentRow != 0 && m != slot.members.end() && m->second.marriage == marriage) {
      shown = static_cast<std::uint16_t>(m->second.first_child - 1);
    }
  }
  return k > shown;
}

void DescBook_SetTrialObserver(DescBookTrialObserver observer) { g_observer = observer; }

void DescChart_ResetRow(DescView* view, std::uint16_t number) {
  if (number == 0 || number > view->row_count) return;
  DescLayoutRow& row = view->rows[number];
  std::uint32_t lowest = view->duplicate_counter + 1;
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
    const DescNode& n = row.nodes[i];
    if (n.kind != 1) continue;
    if ((n.nodeFlags & kDescNodeFirstSeen) != 0) view->shown.erase(n.word1);
    if (n.duplicateNumber != 0) {
      // A number this row handed out first goes back; one an earlier chart gave stays.
      const auto it = view->duplicate_numbers.find(n.word1);
      if (it != view->duplicate_numbers.end() && it->second == n.duplicateNumber &&
          (n.nodeFlags & kDescNodeFirstSeen) != 0) {
        lowest = std::min(lowest, it->second);
      }
    }
  }
  if (lowest <= view->duplicate_counter) {
    for (auto it = view->duplicate_numbers.begin(); it != view->duplicate_numbers.end();) {
      it = it->second >= lowest ? view->duplicate_numbers.erase(it) : std::next(it);
    }
    view->duplicate_counter = lowest - 1;
  }
  // The continuation rows it made go with it.
  std::uint16_t first = 0;
  for (std::uint16_t r = number + 1; r <= view->row_count && first == 0; ++r) {
    if (view->slots[r].parentRow == number) first = r;
  }
  if (first != 0) DescChart_RemoveRowsFrom(view, first);
  row.nodes.assign(1, DescNode{});
  row.nodeCount = 0;
  row.nodeCapacity = 0;
  row.rootNode = 0;
  row.nodeLimit = 1000000;
  row.maxGenerations = number == 1 ? row.maxGenerations : view->slots[number].maxGenerations;
}

bool DescChart_RemoveRowsFrom(DescView* view, std::uint16_t n) {
  if (n == 0 || n > view->row_count || (view->rows[n].state & kDescInUse) == 0) return false;
  while (view->row_count >= n) DscTree_RemoveRow(view, view->row_count);
  return true;
}

bool DescChart_FitRow(DescView* view, DescBook* book, std::uint16_t number,
                      const DescBuildOptions& options) {
  DescBook::Chart& chart = book->At(number);
  chart = DescBook::Chart{};
  // The chart's own start: its root's family as the continuation begins it.
  if (!Trial(view, number, options)) return false;
  DescBuildOptions later = options;
  later.count = false;
  std::set<Step> refused;
  bool last_fitted = true;
  // A chart that continues a marriage's children exists for its first child: when even that
  // child does not fit, the chart would only pass it on to another like itself.
  Step own;
  const DescChartSlot& slot = view->slots[number];
  const auto member = slot.members.find(slot.root);
  const bool has_own =
      slot.parentRow != 0 && member != slot.members.end() && member->second.first_marriage == 0;
  if (has_own) {
    own.child = true;
    own.key = member->second.marriage;
    own.position = member->second.first_child;
  }
  // The cuts of the last layout that fitted: a refused trial's layout says nothing of them.
  std::vector<Step> cuts = Cuts(view, number);
  for (;;) {
    // The nearest generation first, and among equals the one met first.
    const Step* next = nullptr;
    for (const Step& s : cuts) {
      if (refused.count(s) != 0) continue;
      if (next == nullptr || s.depth < next->depth) next = &s;
    }
    if (next == nullptr) break;
    const Step step = *next;
    WaitBox_CheckAbort();
    Admit(book->At(number), step, true);
    last_fitted = Trial(view, number, later);
    if (last_fitted) {
      cuts = Cuts(view, number);
      continue;
    }
    Admit(book->At(number), step, false);
    refused.insert(step);
    if (has_own && !(step < own) && !(own < step)) return false;
  }
  if (!last_fitted && !Trial(view, number, later)) return false;
  // The view's centring setting puts the chart in the middle of its page.
  if (view->center) {
    DescLayout_CenterOnPage(view->rows[number], view->page_width, view->page_height);
  }
  return true;
}

std::uint16_t DescChart_TooBigChoice(DescView* view, bool can_undo, bool custom_tree) {
  // The dialogs open over the view's window and work on its settings.
  BookDialogView dialog{view->window, view->settings, kTooBigKind, view->file};
  switch (Book_TooBigChoice(dialog, can_undo, custom_tree)) {
    case BookChoice::kBuildAgain:
      return kDescBuildAgain;
    case BookChoice::kUndo:
      return kDescUndoChosen;
    case BookChoice::kCustomTree:
      // One fresh main chart, laid out as a custom tree from now on.
      DescChart_RemoveRowsFrom(view, 1);
      DescLayoutRow_Add(view);
      view->current_row = 1;
      view->book_layout = false;
      view->shown.clear();
      return kDescBuildAgain;
    case BookChoice::kStop:
      break;
  }
  return kDescCannotFit;
}

std::uint16_t DescChart_BuildBook(DescView* view, DescBook* book, std::uint16_t chart,
                                  std::uint32_t root, const DescBuildOptions& options) {
  const DescBuildDepth depth;
  view->book = book;
  view->book_layout = true;
  book->charts.clear();
  DescChartSlot& slot = view->slots[chart];
  slot.root = root;
  slot.parentRow = 0;
  slot.members.clear();
  slot.queue.clear();
  view->shown.clear();
  view->expanded.clear();
  DescBuildOptions trial = options;
  trial.automatic = false;
  trial.ask_first = false;
  // The main chart's first trial counts the tree (and asks about a large one); the rest reuse it.
  view->rows[chart].maxGenerations = options.generations;
  bool progress = true;
  WaitBox_Begin();
  WaitBox_SetLabel(kDescBookProgressLabel);
  WaitBox_SetRange(0, 100);
  const auto close_progress = [&] {
    if (progress) WaitBox_End();
    progress = false;
  };
  std::uint16_t result = kDescLaidOut;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    std::uint32_t done = 0;
    for (std::uint16_t c = chart; c <= view->row_count; ++c) {
      if (c == chart) view->rows[c].flags |= kDescMainRow;
      if (!DescChart_FitRow(view, book, c, trial)) {
        close_progress();
        // Custom tree is offered to a view in page mode; a book item keeps its book layout.
        result = DescChart_TooBigChoice(view, options.can_undo, view->paged && !view->book_item);
        return;
      }
      if (c == chart) trial.count = false;
      done += view->rows[c].nodeCount;
      const std::uint32_t total =
          std::max<std::uint32_t>(1, view->box_count + view->box_count / 20);
      WaitBox(std::min(done, total), total, 1);
    }
    close_progress();
  });
  if (code != 0) {
    close_progress();
    ErrorLongJmp(code);
  }
  if (depth.Outermost() && result == kDescLaidOut) RelPath_MarkDescTree(view);
  return result;
}

std::uint16_t DescBook_BuildView(DescView* view, std::uint32_t root,
                                 const DescBuildOptions& options) {
  auto book = std::make_shared<DescBook>();
  view->book_owned = book;
  return DescChart_BuildBook(view, book.get(), 1, root, options);
}
