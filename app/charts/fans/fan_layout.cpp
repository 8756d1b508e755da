// The fan layouts' node table, the ancestor and descendant builders and the three runs.
#include "app/charts/fans/fan_layout.h"

#include <algorithm>
#include <cstring>

#include "app/charts/fans/fan_relpath.h"
#include "app/names/style_access.h"
#include "app/names/style_defaults.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"

namespace {

// The view's command-state bit that says the descendant fan shows all descendants.
constexpr std::uint32_t kFanAllDescendantsBit = 1u << 29;

// The relation byte's "left out of trees and reports" bits, father side and mother side.
constexpr std::uint8_t kFanFatherLeftOut = 0x01;
constexpr std::uint8_t kFanMotherLeftOut = 0x10;

std::uint32_t fan_value(FamilyFile* file, StyleSet set, StyleKey key) {
  return Style_GetValue(file, set, 0, 0, key);
}

}  // namespace

// Only the low 16 bits count, taken within the limits: 0 gives 1, 250 gives 99 and 0x10005 gives
// 5.
int FanLayout_ClampGenerations(std::uint32_t stored) {
  return std::clamp<std::int32_t>(std::int32_t(stored & 0xFFFF), 1, kFanMaxGenerations);
}

int FanLayout_ParentsOf(FamilyFile* file, std::uint32_t individual, std::uint32_t* father,
                        std::uint32_t* mother, std::uint32_t* family) {
  *father = *mother = *family = 0;
  if (individual == 0 || Ind_GetParentsCount(file, individual) == 0) return 0;
  const ParentLink link = Ind_GetFirstParentLink(file, individual);
  *family = link.mrg;
  if ((link.relation & kFanFatherLeftOut) == 0) *father = Mrg_GetHusband(file, link.mrg);
  // Returns before the mother is read, so her output stays 0. The 1 is not a person; AddAncestors
  // ignores the answer and goes by the outputs.
  if ((link.relation & kFanMotherLeftOut) != 0) return 1;
  *mother = Mrg_GetWife(file, link.mrg);
  return int(*mother);
}

bool FanLayout_HasDistinctParents(FamilyFile* file, std::uint32_t individual) {
  if (individual == 0) return false;
  const std::uint32_t husband = Ind_GetFather(file, individual, 0);
  if (husband != 0 && husband != Ind_GetFather(file, individual, 1)) return true;
  const std::uint32_t wife = Ind_GetMother(file, individual, 0);
  return wife != 0 && wife != Ind_GetMother(file, individual, 1);
}

FanLayout::FanLayout(FamilyFile* file, FanChartBase* chart) : file_(file), chart_(chart) {
  PagedArray_Init(&nodes_, sizeof(FanNode));
}

FanLayout::~FanLayout() { PagedArray_Free(&nodes_); }

FanNode& FanLayout::At(int n) const {
  return *static_cast<FanNode*>(PagedArray_Slot(&nodes_, std::uint32_t(n)));
}

const FanNode& FanLayout::Node(int n) const { return At(n); }

void FanLayout::InitNode(int n, std::uint32_t record) {
  FanNode& node = At(n);
  std::memset(&node, 0, sizeof node);
  node.record = std::int32_t(record);
  node.unambiguousParents = FanLayout_HasDistinctParents(file_, record) ? 0 : 1;
}

int FanLayout::NewNode(std::uint32_t record) {
  InitNode(++count_, record);
  return count_;
}

void FanLayout::Begin(StyleSet set) {
  // Slot 0 is blank because 0 stands for "no node" in the links; the first NewNode then takes slot
  // 1.
  InitNode(0, 0);
  count_ = 0;
  pathDepth_ = 0;
  duplicates = fan_value(file_, set, kStyleKeyDuplicates) != 0 ? 1 : 0;
}

bool FanLayout::OnPath(std::uint32_t person) const {
  return std::find(path_, path_ + pathDepth_, person) != path_ + pathDepth_;
}

int FanLayout::MakeNode(std::uint32_t person, bool* seen_before) {
  if (!chart_->CheckSize(std::uint32_t(count_) + 1, kGateBoxes)) return 0;
  const int n = NewNode(person);
  *seen_before = person != 0 && chart_->IsPlaced(person);
  // The placed state was read before this point; marking first would turn every first appearance
  // into a duplicate.
  if (*seen_before) {
    chart_->MarkDuplicate(person);
  } else if (person != 0) {
    chart_->MarkPlaced(person);
  }
  return n;
}

int FanLayout::AddAncestors(std::uint32_t person, int left) {
  if (left <= 0 || person == 0) return 0;
  // Tracks how deep the run gets: the fewer generations left, the deeper. The Build methods turn
  // it into a count.
  smallestAncestorLeft_ = std::min<std::uint16_t>(smallestAncestorLeft_, std::uint16_t(left));
  bool seen = false;
  const int n = MakeNode(person, &seen);
  if (n == 0) return 0;
  // A person met again on its own line (a loop in the parent links) shows once more but ends
  // the branch, whatever item 70 says.
  if ((seen && duplicates == 0) || OnPath(person)) return n;
  std::uint32_t father = 0;
  std::uint32_t mother = 0;
  std::uint32_t family = 0;
  FanLayout_ParentsOf(file_, person, &father, &mother, &family);
  // The push and the pop enclose both parent branches, so path_ holds just the line leading to
  // this person and one branch never sees another's people. The runs start with 99 generations or
  // fewer, which bounds the depth.
  path_[pathDepth_++] = person;
  const int f = AddAncestors(father, left - 1);
  const int m = AddAncestors(mother, left - 1);
  --pathDepth_;
  // The father's node carries the couple: the family and, in both spouse fields, the mother's
  // node. With no father the mother is linked directly and her node's family stays 0.
  if (f != 0) {
    FanNode& fn = At(f);
    fn.family = std::int32_t(family);
    fn.spouse = fn.spouseFlag = m;
    At(n).parents = f;
  } else {
    At(n).parents = m;
  }
  return n;
}

int FanLayout::AddDescendants(std::uint32_t person, int left, bool root_exists, bool keep_missing) {
  if (left <= 0 || person == 0) return 0;
  // With root_exists the person keeps node 1, already made by AddAncestors, and is neither counted
  // against the size gate nor marked as placed again.
  int n = 1;
  if (!root_exists) {
    if (!chart_->CheckSize(std::uint32_t(count_) + 1, kGateBoxes)) return 0;
  }
  smallestDescendantLeft_ = std::min<std::uint16_t>(smallestDescendantLeft_, std::uint16_t(left));
  if (!root_exists) {
    bool seen = false;
    n = MakeNode(person, &seen);
    if (n == 0) return 0;
  }
  // On the direct line a person outside the marked ancestors, and the line end itself, gets a box
  // but no families below it.
  if (directLine != 0 && (Ind_GetFlag(file_, person, IND_TEMP_1) == 0 || person == lineEnd)) {
    return n;
  }
  if (OnPath(person)) return n;
  path_[pathDepth_++] = person;
  const std::uint32_t marriages = Ind_GetMarriageCount(file_, person);
  for (std::uint32_t i = 1; i <= marriages && !chart_->Refused(); ++i) {
    const std::uint32_t mrg = Ind_GetMarriage(file_, person, i);
    const std::uint32_t spouse = Mrg_GetSpouseOf(file_, person, mrg);
    if (directLine != 0 && spouse != 0 && Ind_GetFlag(file_, spouse, IND_TEMP_1) == 0) continue;
    int holder = n;
    // Children hang from the spouse's node. Without a spouse they hang from the person, unless
    // keep_missing asks for a blank node to hold them.
    if (spouse != 0 || keep_missing) {
      bool seen = false;
      const int s = MakeNode(spouse, &seen);
      if (s == 0) break;
      At(s).family = std::int32_t(mrg);
      FanNode& pn = At(n);
      // Appends to the spouse chain through its tail in spouseFlag. For spouse nodes 4, 7 and 9
      // the person ends with spouse 4 and spouseFlag 9, while 4 points to 7 and 7 to 9.
      if (pn.spouseFlag == 0) {
        pn.spouse = s;
      } else {
        At(pn.spouseFlag).spouse = s;
      }
      At(n).spouseFlag = s;
      holder = s;
    }
    // A family met again still shows its spouse box, but its children are not laid out a second
    // time unless duplicates are on.
    if (chart_->IsFamilyVisited(mrg) && duplicates == 0) continue;
    chart_->MarkFamilyVisited(mrg);
    const std::uint32_t children = Mrg_GetChildCount(file_, mrg);
    for (std::uint32_t k = 1; k <= children; ++k) {
      const std::uint32_t child = Mrg_GetChild(file_, mrg, k);
      if (child == 0) continue;
      // optionA holds the line-others setting here: when set, children off the line are added too,
      // and the direct-line check at the top of the call ends their branch at the box.
      if (directLine != 0 && optionA == 0 && Ind_GetFlag(file_, child, IND_TEMP_1) == 0) {
        continue;
      }
      if (spouse != 0) {
        // When the person has a spouse, a bit on either side leaves the child out; a link that is
        // not found counts as having no bits.
        const std::uint32_t at = Ind_FindParents(file_, mrg, child);
        const std::uint8_t relation = at != 0 ? Ind_GetParentLink(file_, child, at).relation : 0;
        if ((relation & (kFanFatherLeftOut | kFanMotherLeftOut)) != 0) continue;
      }
      const int c = AddDescendants(child, left - 1, false, false);
      if (c == 0) continue;
      // Fetched after the recursion, which adds nodes to the same table; the child then goes to
      // the tail of the holder's list.
      FanNode& h = At(holder);
      if (h.firstChild == 0) {
        h.firstChild = c;
      } else {
        At(h.lastChild).nextSibling = c;
      }
      At(holder).lastChild = c;
    }
  }
  --pathDepth_;
  return n;
}

int FanLayout::ReadDirectLine(HWND window, std::uint32_t individual, StyleSet set, int requested) {
  FamilyFile* file = file_;
  std::uint32_t start = fan_value(file, set, kStyleKeyIndA);
  std::uint32_t end = fan_value(file, set, kStyleKeyIndB);
  std::uint32_t all = fan_value(file, set, kStyleKeyDirectLine);
  std::uint32_t others = fan_value(file, set, kStyleKeyLineOthers);
  // A line end that is gone (deleted, or never a record here) leads nowhere.
  if (end != 0 && !Ind_IsLive(file, end)) end = 0;
  const std::uint32_t mode = DB_GetMode(file);
  // While an undo or redo replays, the settings are not checked against the starting person and
  // none is written.
  if (mode != kModeUndone && mode != kModeRedone) {
    const bool stale = start != individual;
    // The line is lost when its end is gone or the walk from it does not find the starting person;
    // with all descendants asked for, the end does not matter.
    const bool lost = all == 0 && (end == 0 || !PedWalk_Count(file, end, individual));
    if (stale || lost) {
      // The locals change even for a read-only file, so this run shows all descendants whatever
      // the stored values say.
      start = end = individual;
      all = 1;
      others = 0;
      // Only what differs is written, and nothing in a file opened read-only: laying out a
      // fan must not mark a clean file changed.
      if (!DB_IsReadOnly(file)) {
        const std::pair<StyleKey, std::uint32_t> values[] = {{kStyleKeyIndA, individual},
                                                             {kStyleKeyIndB, individual},
                                                             {kStyleKeyDirectLine, 1},
                                                             {kStyleKeyLineOthers, 0}};
        for (const auto& [key, value] : values) {
          if (fan_value(file, set, key) != value) Style_SetValue(file, set, 0, 0, key, value, 0);
        }
      }
    }
  }
  directLine = all == 0 ? 1 : 0;
  if (window != nullptr) {
    if (ViewState* v = View_GetState(window)) {
      v->cmdFlags[0] = all != 0 ? v->cmdFlags[0] | kFanAllDescendantsBit
                                : v->cmdFlags[0] & ~kFanAllDescendantsBit;
      if (v->offscreen == 0 && v->owner != nullptr) {
        ViewCommandState state{};
        std::memcpy(state.words, v->cmdFlags, sizeof state.words);
        Tbar_UpdateFromState(v->owner->vtool_bar, &state);
      }
    }
  }
  if (directLine == 0) return requested;
  lineEnd = end;
  optionA = others != 0 ? 1 : 0;
  // The marks must be in place before AddDescendants runs, since it tests IND_TEMP_1 on persons,
  // spouses and children. The line may be longer than the requested count, so the answer is the
  // maximum.
  PedWalk_MarkAncestors(file, lineEnd);
  return kFanMaxGenerations;
}

int FanLayout::Mark(StyleSet set) { return RelPath_MarkFan(this, file_, set) ? 1 : 0; }

int AncFanLayout::Build(HWND, std::uint32_t individual, StyleSet set) {
  FamilyFile* file = File();
  const int requested = FanLayout_ClampGenerations(fan_value(file, set, kStyleKeyGenerations));
  Begin(set);
  optionA = fan_value(file, set, kStyleKeySiblings) != 0 ? 1 : 0;
  optionB = fan_value(file, set, kStyleKeyOtherSiblings) != 0 ? 1 : 0;
  smallestAncestorLeft_ = std::uint16_t(requested + 1);
  if (AddAncestors(individual, requested) != 0) {
    SetFamily(1, Ind_GetPreferredMarriage(file, individual));
  }
  // With 5 requested and 3 the smallest left, the run reached the levels 5, 4 and 3: 5 - 3 + 1 =
  // 3. If nothing was added, the start value 6 gives 0.
  ancestorGenerations = std::uint16_t(requested - smallestAncestorLeft_ + 1);
  return Mark(set);
}

int DescFanLayout::Build(HWND window, std::uint32_t individual, StyleSet set) {
  FamilyFile* file = File();
  int requested = FanLayout_ClampGenerations(fan_value(file, set, kStyleKeyGenerations));
  Begin(set);
  // May replace the count with 99, so the counter below has to start from its answer.
  requested = ReadDirectLine(window, individual, set, requested);
  smallestDescendantLeft_ = std::uint16_t(requested + 1);
  AddDescendants(individual, requested, false, false);
  descendantGenerations = std::uint16_t(requested - smallestDescendantLeft_ + 1);
  return Mark(set);
}

int HrgFanLayout::Build(HWND window, std::uint32_t individual, StyleSet set) {
  FamilyFile* file = File();
  const int up = FanLayout_ClampGenerations(
      Style_FanHourglassGenerations(fan_value(file, set, kStyleKeyAncestors)));
  int down = FanLayout_ClampGenerations(
      Style_FanHourglassGenerations(fan_value(file, set, kStyleKeyDescendants)));
  Begin(set);
  down = ReadDirectLine(window, individual, set, down);
  smallestAncestorLeft_ = std::uint16_t(up + 1);
  // The ancestors come first because this makes node 1, which the descendant part then extends.
  // The path is empty again by then, so the starting person is not taken for a loop.
  if (AddAncestors(individual, up) != 0) {
    ancestorGenerations = std::uint16_t(up - smallestAncestorLeft_ + 1);
    smallestDescendantLeft_ = std::uint16_t(down + 1);
    AddDescendants(individual, down, true, true);
    descendantGenerations = std::uint16_t(down - smallestDescendantLeft_ + 1);
  } else {
    ancestorGenerations = descendantGenerations = 0;
  }
  return Mark(set);
}
