// The rows of the ancestor layout, their settings, and the relations of their nodes.
#include <algorithm>
#include <cstring>

#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/style_keys.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_view.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"

namespace {

AncLayoutHooks g_hooks;

constexpr ErrorCode kErrAllocate = 406;
constexpr ErrorCode kErrGrow = 407;

// Settings keys of the ancestor tree.

void SetFlag(AncLayoutRow* row, std::uint16_t flag, bool on) {
  if (on) {
    row->flags |= flag;
  } else {
    row->flags &= std::uint16_t(~flag);
  }
}

// The label table supplies the key's name when key_label is given; the literal key serves when it
// is 0 or the label is null.
bool IniBool(int key_label, const char* key, bool default_value) {
  const char* section = Label(401);
  const char* name = key_label != 0 ? Label(key_label) : key;
  return Ini_GetBool(section, name != nullptr ? name : key, default_value ? 1 : 0) != 0;
}

// Whether the individual's preferred parents are its natural parents.
bool NaturalParents(FamilyFile* file, std::uint32_t ind) {
  if (ind == 0) return true;
  return Ind_GetFather(file, ind, 0) == Ind_GetFather(file, ind, 1) &&
         Ind_GetMother(file, ind, 0) == Ind_GetMother(file, ind, 1);
}

// Clearing countedNodes forgets which boxes were counted, so their occurrences must be taken back
// before this runs, as AncLayout_FreeRow does.
void FreeArrays(AncLayoutRow* row) {
  Huge_Free(reinterpret_cast<void**>(&row->nodes));
  Huge_Free(reinterpret_cast<void**>(&row->boxes));
  Huge_Free(reinterpret_cast<void**>(&row->generations));
  row->nodeCapacity = 0;
  row->nodeCount = 0;
  row->generationCount = 0;
  row->generationCapacity = 0;
  row->countedNodes = 0;
}

}  // namespace

AncView::AncView() { IdSet_Init(&duplicates); }

// Rows go from the highest index down, because row_count is also the largest index AncView_Row
// accepts. AncLayout_FreeRow initialises a slot's set again after freeing it, so the sets are
// freed once more here.
AncView::~AncView() {
  while (row_count > 0) AncLayout_FreeRow(this, row_count);
  for (AncLayoutRow& row : rows) FreeArrays(&row);
  for (AncChartSlot& slot : slots) IdSet_Free(&slot.continued);
  IdSet_Free(&duplicates);
}

void AncLayout_SetHooks(const AncLayoutHooks& hooks) { g_hooks = hooks; }
const AncLayoutHooks& AncLayout_Hooks() { return g_hooks; }

// Without a file or settings record each key reads as 0, which makes the tree type Fit to page and
// leaves AncLayout_LoadSettings to raise the generation count to 1.
std::uint32_t AncView_Setting(const AncView* view, std::uint32_t key) {
  if (view->file == nullptr || view->settings == 0) return 0;
  return Style_GetValue(view->file, view->settings, 0, 0, key);
}

// The pointer leads into view->rows and must be fetched again after AncLayout_AddRow, which may
// grow that array.
AncLayoutRow* AncView_Row(AncView* view, std::uint16_t index) {
  if (index == 0 || index > view->row_count) return nullptr;
  return &view->rows[index];
}

AncChartSlot* AncView_Slot(AncView* view, std::uint16_t index) {
  if (index == 0 || index > view->row_count) return nullptr;
  return &view->slots[index];
}

std::uint16_t AncLayout_AddRow(AncView* view) {
  const std::uint16_t index = ++view->row_count;
  // Element 0 is never used; both arrays grow 16 entries at a time.
  while (view->rows.size() <= index) {
    const std::size_t target = view->rows.size() + 16;
    while (view->rows.size() < target) view->rows.emplace_back();
    while (view->slots.size() < target) {
      view->slots.emplace_back();
      IdSet_Init(&view->slots.back().continued);
    }
  }
  AncLayoutRow& row = view->rows[index];
  FreeArrays(&row);
  row = AncLayoutRow{};
  row.index = index;
  row.view = view;
  // A new chart starts as primary; AncLayout_BuildNodes clears the flag on the continuation charts
  // it adds.
  row.flags = kAncRowInUse | kAncRowPrimary;
  AncChartSlot& slot = view->slots[index];
  IdSet_Clear(&slot.continued);
  slot.root = 0;
  slot.generations = slot.generations2 = slot.firstGeneration = slot.parentChart = 0;
  return index;
}

void AncLayout_FreeRow(AncView* view, std::uint16_t index) {
  if (index == 0 || index >= view->rows.size()) return;
  AncLayoutRow& row = view->rows[index];
  // The occurrences its boxes counted are no longer shown.
  for (std::uint32_t n = 1; n <= row.countedNodes && row.nodes != nullptr; ++n) {
    AncChart_UncountOccurrence(&row, n);
  }
  FreeArrays(&row);
  IdSet_Free(&view->slots[index].continued);
  IdSet_Init(&view->slots[index].continued);
  // The in-use flag lets a row lower the count once: a second call for the same index finds it
  // clear.
  if ((row.flags & kAncRowInUse) != 0 && view->row_count > 0) --view->row_count;
  row.flags &= std::uint16_t(~kAncRowInUse);
  if (view->current_chart == index && index != 1) {
    view->current_chart = 1;
    if (view->window != nullptr && !view->paged && view->row_count >= 1) {
      AncView_SetExtent(view, view->rows[1].documentWidth, view->rows[1].documentHeight);
    }
    // The rows changed: no object of them is current any more.
    view->current_object = -1;
  }
}

bool AncLayout_IsCustom(AncView* view) {
  return AncView_Setting(view, kStyleKeyTreeType) == kAncCustom;
}

// Capacity leaves out element 0, so the first paged call gives capacity 32 with 33 entries. Both
// arrays may move, which makes references taken into them before the call stale.
void AncLayout_GrowNodes(AncLayoutRow* row) {
  const std::uint32_t step = row->view != nullptr && row->view->paged ? 32 : 256;
  const std::uint32_t capacity = row->nodeCapacity + step;
  const std::size_t count = std::size_t(capacity) + 1;  // element 0 is the sentinel
  if (row->nodes == nullptr) {
    row->nodes = static_cast<AncNode*>(Huge_Alloc(count * sizeof(AncNode), kErrAllocate));
    row->boxes = static_cast<AncBox*>(Huge_Alloc(count * sizeof(AncBox), kErrAllocate));
  } else {
    row->nodes = static_cast<AncNode*>(Huge_ReAlloc(row->nodes, count * sizeof(AncNode), kErrGrow));
    row->boxes = static_cast<AncBox*>(Huge_ReAlloc(row->boxes, count * sizeof(AncBox), kErrGrow));
  }
  row->nodeCapacity = capacity;
}

// A link box has one reference, and its flags decide which of the three relation accessors returns
// it; the other two give 0. A chart-top link with kAncLinkRefIsUpper answers here, one without it
// in AncNode_LowerParent, and a continuation link, which has kAncLinkRefIsChild, in AncNode_Child.
std::uint32_t AncNode_UpperParent(const AncLayoutRow* row, std::uint32_t n) {
  if (row->boxes[n].link == 0) return row->nodes[n].upper;
  const std::uint16_t f = row->nodes[n].link_flags;
  return (f & kAncLinkRefIsUpper) != 0 && (f & kAncLinkRefIsChild) == 0 ? row->nodes[n].reference
                                                                        : 0;
}

std::uint32_t AncNode_LowerParent(const AncLayoutRow* row, std::uint32_t n) {
  if (row->boxes[n].link == 0) return row->nodes[n].lower;
  const std::uint16_t f = row->nodes[n].link_flags;
  return (f & (kAncLinkRefIsUpper | kAncLinkRefIsChild)) == 0 ? row->nodes[n].reference : 0;
}

std::uint32_t AncNode_Child(const AncLayoutRow* row, std::uint32_t n) {
  if (row->boxes[n].link == 0) return row->nodes[n].child;
  return (row->nodes[n].link_flags & kAncLinkRefIsChild) != 0 ? row->nodes[n].reference : 0;
}

std::uint32_t AncNode_Individual(const AncLayoutRow* row, std::uint32_t n) {
  return row->boxes[n].link != 0 ? 0 : row->nodes[n].individual;
}

std::uint32_t AncLayout_ParentOf(AncLayoutRow* row, std::uint32_t n, int upper) {
  // The upper position holds the husband exactly when the father is on top.
  const bool husband = (upper != 0) == ((row->flags & kAncRowFatherOnTop) != 0);
  if (row->boxes[n].link != 0) {
    if ((row->nodes[n].link_flags & kAncLinkNoParents) != 0) return 0;
    // On a chart-top link kAncLinkRefIsUpper means that the repeated root is not female, so the
    // husband's side tests the upper relation. A match gives the root individual, not a node
    // index.
    const std::uint32_t relation =
        husband ? AncNode_UpperParent(row, n) : AncNode_LowerParent(row, n);
    return relation != 0 ? AncView_Slot(row->view, row->index)->root : 0;
  }
  const std::uint32_t ind = row->nodes[n].individual;
  if (ind == 0) return 0;
  // With duplicates off, a repeated individual gets no parents. A continuation root is exempt,
  // since it already stands on the parent chart and its own chart exists to carry its line on.
  if ((row->flags & kAncRowDuplicates) == 0 &&
      (row->boxes[n].flags & kAncBoxContinuationRoot) == 0 && AncChart_IsRepeat(row, n)) {
    return 0;
  }
  FamilyFile* file = row->view->file;
  const ParentLink link = Ind_GetFirstParentLink(file, ind);
  if (link.mrg == 0) return 0;
  if (husband) {
    return ParentLink_FatherFlag(link.relation) != 0 ? 0 : Mrg_GetHusband(file, link.mrg);
  }
  return ParentLink_MotherFlag(link.relation) != 0 ? 0 : Mrg_GetWife(file, link.mrg);
}

// A box whose child is known shows the marriage of that child's parents; a box without one, such
// as the primary root, falls back on its own preferred marriage. No family and omit are the
// defaults until a case sets them.
void AncLayout_BoxFamily(AncLayoutRow* row, std::uint32_t n, std::uint32_t* family, bool* omit) {
  FamilyFile* file = row->view->file;
  *family = 0;
  *omit = true;
  const std::uint32_t k = AncNode_Child(row, n);
  if (n != 1 && k != 0 && row->boxes[k].link != 0 &&
      (row->nodes[k].link_flags & kAncLinkChartTop) != 0) {
    // The root of a continuation chart shows the marriage of the continued child's parents.
    const bool upper = AncNode_UpperParent(row, k) == n;
    if (AncLayout_ParentOf(row, k, upper ? 1 : 0) != 0) {
      *family = Ind_GetPreferredParents(file, row->continuedChild);
    }
    *omit = *family == 0;
    return;
  }
  // A couple's marriage is shown once, at the upper box: when node 1 has parents 2 and 3, box 2
  // shows it and box 3 omits it. A lower parent standing alone shows it itself.
  if (n != 1 && k != 0 && AncNode_Individual(row, k) != 0) {
    *family = Ind_GetPreferredParents(file, row->nodes[k].individual);
    *omit = AncNode_LowerParent(row, k) == n && AncNode_UpperParent(row, k) != 0;
    return;
  }
  if (row->boxes[n].link != 0) return;
  // An empty box has no family, and its index decides the omission: on a primary chart with empty
  // boxes on, parents come in pairs 2 and 3, 4 and 5, so the odd one is the lower.
  const std::uint32_t ind = row->nodes[n].individual;
  if (ind != 0) {
    const std::uint32_t position = Ind_GetPreferredMarriage(file, ind);
    *family = position != 0 ? Ind_GetMarriage(file, ind, position) : 0;
    *omit = *family == 0;
    return;
  }
  *omit = (n & 1) != 0;
}

void AncLayout_ApplyTreeType(AncLayoutRow* row, std::uint32_t type, std::uint32_t layout) {
  AncView* view = row->view;
  if (type == kAncFitToPage) {
    row->flags |= kAncRowFitToPage | kAncRowEmptyBoxes | kAncRowBalanced;
    row->flags &= std::uint16_t(~kAncRowSquished);
    view->book_print = false;
    if (view->services != nullptr) view->services->PrintSetup();
  } else if (type == kAncBookLayout) {
    view->book_print = true;
    row->flags &= std::uint16_t(
        ~(kAncRowFitToPage | kAncRowEmptyBoxes | kAncRowBalanced | kAncRowEmptyBranches));
    row->flags |= kAncRowSquished;
    // Book layout forces paging. This has to happen before AncLayout_LoadSettings reads
    // view->paged for the vertical centring.
    if (!view->paged) {
      view->paged = true;
      if (view->services != nullptr) view->services->PrintSetup();
      view->page_overlap_x = 0;
      view->page_word = 0;
      view->progress = false;
    }
  } else {
    row->flags &= std::uint16_t(~kAncRowFitToPage);
    if (view->services != nullptr) view->services->PrintSetup();
    SetFlag(row, kAncRowEmptyBoxes, layout == kAncPerfect);
    SetFlag(row, kAncRowBalanced, layout != kAncSquishedLayout);
    SetFlag(row, kAncRowSquished, layout == kAncSquishedLayout);
    view->book_print = true;
  }
  // Takes effect for Custom with the Squished layout, as Book has cleared the first flag and Fit
  // to page the second. Such a row ends up neither balanced nor squished. The caller must have
  // loaded kAncRowEmptyBranches beforehand.
  if ((row->flags & kAncRowEmptyBranches) != 0) row->flags &= std::uint16_t(~kAncRowSquished);
}

void AncLayout_LoadSettings(AncView* view, AncLayoutRow* row, bool* use_book_builder) {
  *use_book_builder = false;
  row->view = view;
  SetFlag(row, kAncRowDuplicates, AncView_Setting(view, kStyleKeyDuplicates) != 0);
  SetFlag(row, kAncRowPrimarySiblings, AncView_Setting(view, kStyleKeySiblings) != 0);
  SetFlag(row, kAncRowOtherSiblings, AncView_Setting(view, kStyleKeyOtherSiblings) != 0);
  SetFlag(row, kAncRowLabels, AncView_Setting(view, kStyleKeyLabelRows) != 0);
  SetFlag(row, kAncRowEmptyBranches, AncView_Setting(view, kStyleKeyEmptyBranches) != 0);
  row->flags2 = AncView_Setting(view, kStyleKeyNonNatural) != 0 ? kAncRowNonNatural : 0;
  SetFlag(row, kAncRowFatherOnTop, !IniBool(420, "ATTopMother", false));

  const std::uint32_t connections = AncView_Setting(view, kStyleKeyConnection);
  row->connectionMode = connections == 1 ? kAncOverlap : connections == 2 ? kAncFishtail : 0;

  const std::uint32_t type = AncView_Setting(view, kStyleKeyTreeType);
  AncLayout_ApplyTreeType(row, type, AncView_Setting(view, kStyleKeyLayout));
  // Comes after the tree type because a Custom layout other than Perfect has just cleared
  // kAncRowEmptyBoxes, without which AncLayout_BuildNodes adds no box for a missing parent.
  if ((row->flags & kAncRowEmptyBranches) != 0) row->flags |= kAncRowEmptyBoxes;

  if (type == kAncBookLayout) {
    row->flags |= kAncRowVarWidth | kAncRowVarHeight;
    *use_book_builder = true;
  } else {
    const bool variable = AncView_Setting(view, kStyleKeyVariableSize) != 0;
    SetFlag(row, kAncRowVarWidth, IniBool(0, "ATVarBoxWidth", variable));
    SetFlag(row, kAncRowVarHeight, IniBool(0, "ATVarBoxHeight", variable));
  }
  view->skip_empty_items =
      (row->flags & kAncRowVarHeight) != 0 ? true : IniBool(428, "IgnoreEmpty", false);

  const bool center = AncView_Setting(view, kStyleKeyCenter) != 0;
  view->center[0] = center;
  view->center[1] = view->paged ? false : center;
  if (type == kAncCustom && AncView_Setting(view, kStyleKeyOverlapPages) == 0 &&
      row->connectionMode == kAncDetached) {
    view->center[0] = view->center[1] = false;
  }

  const bool fit = (row->flags & kAncRowFitToPage) != 0;
  if (fit) row->flags &= std::uint16_t(~(kAncRowVarHeight | kAncRowVarWidth));
  if ((row->flags & kAncRowPrimary) == 0 && type != kAncBookLayout) {
    row->flags &= std::uint16_t(~kAncRowVarWidth);
    row->flags |= kAncRowVarHeight;
  }

  // A stored count outside 1 ... 99 (from another source) is taken as the nearest bound.
  std::uint32_t generations = AncView_Setting(view, kStyleKeyGenerations);
  generations = std::clamp<std::uint32_t>(generations, 1, kAncMaxGenerations);
  if (fit) generations = std::min<std::uint32_t>(generations, kAncFitMaxGenerations);
  row->generationLimit = std::uint16_t(generations);
  if (row->nodes == nullptr) AncLayout_GrowNodes(row);
  // A continuation chart with limit 3 uses column 1 for the link, 2 for the repeated root, 3 to 5
  // for its generations and entry 6 to close the last range. With entry 0 that makes 7, the limit
  // plus 4.
  const std::uint16_t columns = std::uint16_t(row->generationLimit + 4);
  if (row->generations == nullptr || row->generationCapacity < columns) {
    Huge_Free(reinterpret_cast<void**>(&row->generations));
    row->generations =
        static_cast<AncGeneration*>(Huge_Alloc(columns * sizeof(AncGeneration), kErrAllocate));
    row->generationCapacity = columns;
  }
  if (view->services != nullptr) view->services->LayoutBoxes(type != kAncFitToPage);

  const std::int32_t gap = Ini_GetLong(Label(401), "ATBoxMinGap", fit ? 65 : 240);
  // One ini value sets both gaps. The default of 240 units is a tenth of an inch at 100 % zoom;
  // Fit to page takes 65.
  row->spreadGap = row->coupleGap = gap;
  row->flags |= kAncRowLoaded;
}

// The node array serves as its own breadth-first queue: i is the node being expanded, j the last
// one appended, and the build ends when i passes j. k is the current column, while c counts
// generations against the limit. They differ on a continuation chart, where the link and the
// repeated root take columns 1 and 2 but leave c at 0.
void AncLayout_BuildNodes(AncLayoutRow* row, std::uint32_t root) {
  AncView* view = row->view;
  FamilyFile* file = view->file;
  // The occurrences the last build counted are taken back first, so that every build counts
  // each box once whatever ran before it.
  for (std::uint32_t n = 1; n <= row->countedNodes; ++n) AncChart_UncountOccurrence(row, n);
  row->countedNodes = 0;
  if (row->nodes == nullptr) AncLayout_GrowNodes(row);

  const bool primary = (row->flags & kAncRowPrimary) != 0;
  std::uint32_t j = 1;
  std::uint16_t k = 1;
  std::uint16_t c = 0;
  if (!primary) {
    AncChartSlot* slot = AncView_Slot(view, row->index);
    if (row->nodeCapacity < 2) AncLayout_GrowNodes(row);
    // The slot holds 0 when the parent chart had no generations left; one is still allowed here.
    const std::uint16_t limit = std::max<std::uint16_t>(slot->generations2, 1);
    if (limit + 4 > row->generationCapacity) {
      const std::uint16_t columns = std::uint16_t(limit + 4);
      row->generations = static_cast<AncGeneration*>(
          Huge_ReAlloc(row->generations, columns * sizeof(AncGeneration), kErrGrow));
      row->generationCapacity = columns;
    }
    row->generationLimit = limit;
    row->generationOffset = slot->firstGeneration;
    AncNode& link = row->nodes[1];
    link = AncNode{};
    link.reference = 2;
    link.target_chart = slot->parentChart;
    link.chart_page = std::uint16_t(slot->parentChart + view->page_base);
    link.text_id = kAncLinkTextId;
    const bool upper = Ind_GetSex(file, root, IND_SEX) != kSexFemale;
    link.link_flags = std::uint16_t(kAncLinkChartTop | (upper ? kAncLinkRefIsUpper : 0));
    row->boxes[1] = AncBox{};
    row->boxes[1].generation = 1;
    row->boxes[1].link = 1;
    row->nodes[2] = AncNode{};
    row->nodes[2].individual = root;
    row->nodes[2].child = 1;
    row->nodes[2].flags = NaturalParents(file, root) ? kAncNodeFlagNatural : 0;
    row->boxes[2] = AncBox{};
    row->boxes[2].generation = 2;
    // Spares the root the repeat test in AncLayout_ParentOf and keeps its column out of c.
    row->boxes[2].flags = kAncBoxContinuationRoot;
    j = 2;
  } else {
    row->nodes[1] = AncNode{};
    row->nodes[1].individual = root;
    row->nodes[1].flags = NaturalParents(file, root) ? kAncNodeFlagNatural : 0;
    row->boxes[1] = AncBox{};
    row->boxes[1].generation = 1;
    c = 1;
  }
  row->nodes[0] = AncNode{};
  row->boxes[0] = AncBox{};
  row->generations[1].first_node = 1;

  for (std::uint32_t i = 1; i <= j; ++i) {
    // Generations never skip a number, so one step of k is enough, and i is the first node of the
    // new column. On a continuation chart node 2 brings k to 2 with c still 0, and node 3 brings k
    // to 3 and c to 1.
    if (row->boxes[i].generation != k) {
      ++k;
      row->generations[k].first_node = i;
      if ((row->boxes[i].flags & kAncBoxContinuationRoot) == 0) ++c;
    }
    if (row->boxes[i].link != 0) continue;  // a link box gets no parents here
    const std::uint32_t ind = row->nodes[i].individual;
    if (ind != 0 && Ind_GetFlag(file, ind, IND_TEMP_1) != 0) {
      AncChart_CountOccurrence(row, i);
      const std::uint32_t number = IdSet_GetValue(&view->duplicates, ind);
      if (number != 0) row->boxes[i].duplicate = number;
    }
    row->countedNodes = i;
    // A pair of link boxes takes the place of the parents. Just the row and slot of the new chart
    // are prepared here; its nodes need a build of their own.
    if (view->paged && AncChart_NeedsContinuation(row, i)) {
      const std::uint16_t index = row->index;
      const std::uint16_t added = AncLayout_AddRow(view);
      row = AncView_Row(view, index);  // the row array may have grown
      while (j + 2 > row->nodeCapacity) AncLayout_GrowNodes(row);
      for (int side = 0; side < 2; ++side) {
        AncNode& link = row->nodes[j + 1 + side];
        link = AncNode{};
        link.reference = i;
        // Both links show the page, but the upper one alone names the chart, so the relationship
        // path's search by target_chart meets one link for each continued box.
        link.target_chart = side == 0 ? added : 0;
        link.chart_page = std::uint16_t(added + view->page_base);
        link.text_id = kAncLinkTextId;
        link.link_flags = kAncLinkContinuation | kAncLinkRefIsChild | kAncLinkNoParents;
        AncBox& box = row->boxes[j + 1 + side];
        box = AncBox{};
        box.generation = std::uint16_t(k + 1);
        box.link = 1;
      }
      row->nodes[i].upper = j + 1;
      row->nodes[i].lower = j + 2;
      row->continuationGeneration = k;
      AncLayoutRow* next = AncView_Row(view, added);
      // With a limit of 8 and c at 5, the new chart gets 3 generations beyond the repeated root,
      // and firstGeneration is 5 plus this chart's own offset, so the count runs on across charts.
      const std::uint16_t left = std::uint16_t(std::max(row->generationLimit - c, 0));
      next->generationLimit = left;
      next->flags &= std::uint16_t(~kAncRowPrimary);
      // A primary root has child 0, so this reads the zeroed node 0; that is why node 0 is cleared
      // before the loop.
      next->continuedChild = row->nodes[row->nodes[i].child].individual;
      AncChartSlot* slot = AncView_Slot(view, added);
      slot->root = ind;
      slot->generations = slot->generations2 = left;
      slot->firstGeneration = std::uint16_t(c + row->generationOffset);
      slot->parentChart = row->index;
      j += 2;
      continue;
    }
    if (c >= row->generationLimit) continue;
    for (int side = 0; side < 2; ++side) {
      // Taking the upper side first gives that parent the smaller index, which is invariant (3).
      const std::uint32_t parent = AncLayout_ParentOf(row, i, side == 0 ? 1 : 0);
      // With empty boxes on, a missing parent becomes a node with individual 0 that gets empty
      // parents in turn: an unpaged primary chart with limit 4 has 1 + 2 + 4 + 8 = 15 nodes.
      if (parent == 0 && (row->flags & kAncRowEmptyBoxes) == 0) continue;
      if (j + 1 > row->nodeCapacity) AncLayout_GrowNodes(row);
      ++j;
      AncNode& node = row->nodes[j];
      node = AncNode{};
      node.individual = parent;
      node.child = i;
      node.flags = NaturalParents(file, parent) ? kAncNodeFlagNatural : 0;
      AncBox& box = row->boxes[j];
      box = AncBox{};
      box.generation = std::uint16_t(k + 1);
      if (side == 0) {
        row->nodes[i].upper = j;
      } else {
        row->nodes[i].lower = j;
      }
    }
  }
  row->generationCount = k;
  // The entry past the last column closes its range, so generations[g + 1].first_node is a valid
  // end for that column too.
  row->generations[k + 1].first_node = j + 1;
  row->nodeCount = j;
}

AncLayoutRow* AncLayout_TrimEmpty(AncView* view, std::uint32_t root, std::uint16_t chart) {
  AncLayoutRow* row = AncView_Row(view, chart);
  if ((row->flags & kAncRowEmptyBoxes) == 0 || (row->flags & kAncRowEmptyBranches) != 0) {
    return row;
  }
  const bool primary = (row->flags & kAncRowPrimary) != 0;
  // Column 1 of a primary chart, and the link and root columns of a continuation chart, stay
  // whatever they hold. The scan runs from the right and stops at the first column with an
  // individual; link boxes read as 0 there.
  std::uint16_t last = primary ? 1 : 2;
  for (std::uint16_t g = row->generationCount; g >= 2 && last < g; --g) {
    const std::uint32_t end = row->generations[g + 1].first_node;
    for (std::uint32_t n = row->generations[g].first_node; n < end; ++n) {
      if (AncNode_Individual(row, n) != 0) {
        last = g;
        break;
      }
    }
  }
  if (last != row->generationCount) {
    // A column's generation counter runs one behind the column on the primary chart and two
    // behind on a continuation chart (the link column and the repeated root).
    row->generationLimit = std::uint16_t(primary ? last : last - 2);
    // On a continuation chart AncLayout_BuildNodes takes its limit from generations2, so changing
    // the row's limit alone would be undone by the rebuild.
    if (!primary) AncView_Slot(view, chart)->generations2 = row->generationLimit;
    AncLayout_BuildNodes(row, root);
  }
  return row;
}

// The order of the tests matters: a generation is checked against the column count before it
// indexes generations, and a parent against nodeCount before it indexes boxes.
const char* AncLayout_CheckRow(const AncLayoutRow* row) {
  const std::uint32_t n_count = row->nodeCount;
  for (std::uint32_t n = 1; n <= n_count; ++n) {
    const AncBox& box = row->boxes[n];
    if (n > 1 && box.generation != row->boxes[n - 1].generation &&
        box.generation != row->boxes[n - 1].generation + 1) {
      return "(1) generations out of breadth-first order";
    }
    if (box.generation < 1 || box.generation > row->generationCount) return "(1) generation";
    if (n < row->generations[box.generation].first_node ||
        n >= row->generations[box.generation + 1].first_node) {
      return "(1) node outside its column";
    }
    const std::uint32_t u = AncNode_UpperParent(row, n);
    const std::uint32_t l = AncNode_LowerParent(row, n);
    for (std::uint32_t p : {u, l}) {
      if (p == 0) continue;
      if (p <= n || p > n_count) return "(2) parent before its child";
      if (row->boxes[p].generation != box.generation + 1) return "(2) parent not in next column";
      if (AncNode_Child(row, p) != n) return "(2) parent names another child";
    }
    if (u != 0 && l != 0 && u >= l) return "(3) upper parent after lower";
  }
  return "";
}
