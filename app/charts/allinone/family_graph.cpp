// The family graph of an all-in-one tree, run from an explicit stack of frames.
//
// Each frame is one of the four steps (a person, its parents, its spouses, a family's children)
// with its loop state; a step runs until it needs a nested addition, hands that back as a new
// frame and is resumed where it stopped once the nested frame is done. So the order of additions
// is exactly that of nested calls, without a call per relative on the machine's stack.
#include <memory>

#include "app/charts/allinone/allinone_chart.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"
#include "wrapper/memory.h"
#include "wrapper/wait_box.h"

namespace {

enum class Step : std::uint8_t { kPerson, kParents, kSpouses, kChildren };

struct Frame {
  Step step;
  std::uint8_t at = 0;  // where the step resumes
  bool create = false;
  bool passed = false;
  std::int32_t individual = 0;
  std::int32_t family = 0;
  std::int32_t generation = 0;
  std::int32_t direction = 0;
  std::int32_t data = 0;
  ChartElem* node = nullptr;
  ChartElem* base = nullptr;   // parents: the individual's first box
  ChartElem* found = nullptr;  // a box waiting for its addition
  std::uint32_t i = 0;
  std::uint32_t n = 0;
  std::uint32_t reached = 0;  // spouses: the marriage through which the individual was reached
  std::uint32_t pending = 0;  // spouses: the marriage of the waiting box
  std::uint32_t foundChild = 0;
};

// The frames on the far heap (407 when they cannot grow).
class FrameStack {
 public:
  ~FrameStack() { Chart_Free(reinterpret_cast<void**>(&frames_)); }
  void Push(const Frame& frame) {
    if (count_ == capacity_) {
      const std::uint32_t grown = capacity_ == 0 ? 64 : capacity_ * 2;
      frames_ = static_cast<Frame*>(capacity_ == 0 ? Chart_Alloc(sizeof(Frame) * grown)
                                                   : Chart_ReAlloc(frames_, sizeof(Frame) * grown));
      capacity_ = grown;
    }
    frames_[count_++] = frame;
  }
  void Pop() { --count_; }
  bool Empty() const { return count_ == 0; }
  Frame& Top() { return frames_[count_ - 1]; }
  std::uint32_t Count() const { return count_; }
  const Frame& At(std::uint32_t i) const { return frames_[i]; }

 private:
  Frame* frames_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
};

enum class Next { kDone, kCall };

struct Builder {
  ChartTree* tree;
  AllInOneChart* chart;
  FamilyFile* file;
  FrameStack stack;

  // ---- Records, read defensively ----

  bool LiveFamily(std::uint32_t mrg) {
    return mrg != 0 && mrg < Block_GetCount(file) && Rec_IsMarriage(file, mrg);
  }
  std::uint32_t LivePerson(std::uint32_t ind) { return Ind_IsLive(file, ind) ? ind : 0; }
  // A child counts only when it lists the family among its parent families.
  std::uint32_t ChildOf(std::uint32_t mrg, std::uint32_t i) {
    const std::uint32_t child = LivePerson(Mrg_GetChild(file, mrg, i));
    return child != 0 && Ind_FindParents(file, mrg, child) != 0 ? child : 0;
  }
  // True when the parent is the individual or one of the individuals whose parents are being
  // added below it on the stack, up to the last step that went sideways or down: the person would
  // be his own ancestor.
  bool OwnAncestor(std::uint32_t parent, std::uint32_t individual) {
    if (parent == individual) return true;
    for (std::uint32_t i = stack.Count(); i-- > 0;) {
      const Frame& f = stack.At(i);
      if (f.step == Step::kSpouses || f.step == Step::kChildren) break;
      if (f.step == Step::kParents && std::uint32_t(f.individual) == parent) return true;
    }
    return false;
  }
  std::uint32_t Parent(std::uint32_t found, std::uint32_t individual) {
    const std::uint32_t parent = LivePerson(found);
    return parent != 0 && !OwnAncestor(parent, individual) ? parent : 0;
  }

  // ---- Nodes ----

  // Where a new node goes: placed by its direction, or after (before) a given node of a row.
  struct Place {
    enum Kind { kNone, kByDirection, kAfter, kBefore } kind;
    ChartElem* at = nullptr;
  };

  ChartElem* NewNode(std::uint32_t individual, std::uint32_t family, std::int32_t generation,
                     int direction, std::int32_t data, ChartElem* anchor, bool link, Place place) {
    auto owned =
        std::make_unique<ChartElem>(tree, std::int32_t(individual), std::int32_t(family), kNodeBox);
    ChartElem* node = owned.get();
    node->generation = generation;
    if (individual != 0 && !chart->CountingOnly()) {
      // Boxes of an individual whose first parents are not the natural ones are drawn apart.
      // Each parent is looked up once: every look-up reads the individual's links again.
      const std::uint32_t first_father = Ind_GetFather(file, individual, 0);
      const std::uint32_t first_mother = Ind_GetMother(file, individual, 0);
      const bool father = first_father != 0 && first_father != Ind_GetFather(file, individual, 1);
      const bool mother = first_mother != 0 && first_mother != Ind_GetMother(file, individual, 1);
      node->natural = father || mother ? 0 : 1;
    }
    if (chart->ShowsProgress() && individual != 0 && !chart->IsPlaced(individual) &&
        chart->TotalDistinct() % 100 == 0) {
      WaitBox(chart->TotalDistinct(), Ind_Limit(file), 1);
    }
    ChartElem* first_box = nullptr;
    // Counting follows no same-person link: it keeps none.
    if (individual != 0 && !chart->CountingOnly()) {
      ChartElem*& first = chart->FirstBox(individual);
      // A box of an earlier tree is not this tree's: links stay within a tree.
      if (first != nullptr && first->row != nullptr && first->row->tree == tree) {
        first_box = first;
      } else {
        first = node;
      }
    }
    if (individual != 0 && chart->IsPlaced(individual)) chart->MarkDuplicate(individual);
    switch (place.kind) {
      case Place::kByDirection:
        PlaceByDirection(node, direction, anchor);
        break;
      case Place::kAfter:
        Row_InsertAfter(place.at->row, node, place.at);
        break;
      case Place::kBefore:
        Row_InsertBefore(place.at->row, node, place.at);
        break;
      case Place::kNone:
        break;
    }
    // In a row the node is deleted with the chart; outside one it must not be lost.
    if (node->row != nullptr) owned.release();
    if (link) Node_Link(anchor, direction, data, node);
    owned.release();
    // A further appearance is joined to the first, unless the caller joined it already.
    if (first_box != nullptr && !(link && direction == kLinkSame)) {
      Node_Link(first_box, kLinkSame, kLinkDataSame, node);
    }
    if (individual != 0 && !chart->IsPlaced(individual)) chart->MarkPlaced(individual);
    return node;
  }

  void PlaceByDirection(ChartElem* node, int direction, ChartElem* anchor) {
    ChartRow* row = anchor->row;
    if (chart->CountingOnly()) {
      // Counting lays nothing out: the rows only have to hold the nodes, and searching them for
      // the place a layout would want costs a walk along a whole generation for every child.
      if (direction == kLinkDown) {
        Row_Append(row->below != nullptr ? row->below : Row_InsertNeighbour(row, tree, kLinkDown),
                   node);
      } else if (direction == kLinkUp) {
        Row_Append(row, node);
      } else {
        Row_InsertAfter(row, node, anchor);
      }
      return;
    }
    if (direction == kLinkUp) {
      ChartRow* above = Row_MakeRoomAbove(row, anchor, tree);
      if (ChartElem* next = Row_NextWithLink(row, anchor, kLinkUp)) {
        Row_InsertBefore(next->row, node, next);
      } else {
        Row_Append(above, node);
      }
    } else if (direction == kLinkDown) {
      if (row->below == nullptr) {
        Row_Append(Row_InsertNeighbour(row, tree, kLinkDown), node);
        return;
      }
      ChartRow* below = row->below;
      ChartElem* child = Row_NextWithLink(row, anchor, kLinkDown);
      if (child == nullptr) {
        if (chart->siblingOrder == 0 && below->last != nullptr &&
            below->last->kind == kNodeConnector && below->last->DownCount() > 0) {
          below = Row_MakeRoomAbove(below, below->last, tree);
        }
        Row_Append(below, node);
      } else if (child->kind != kNodeConnector) {
        Row_MakeRoomAbove(below, below->last, tree);
        ChartElem* up = child->Up() != nullptr ? child->Up() : child;
        Row_InsertBefore(up->row, node, up);
      } else {
        Row_InsertBefore(child->row, node, child);
      }
    } else {
      Row_InsertAfter(row, node, anchor);
    }
  }

  // The node after which a new box goes: the run of from's direction-3 spouses of `of` that
  // directly follows `from`.
  static ChartElem* AfterSpouseRun(ChartElem* from, ChartElem* of) {
    ChartElem* p = from;
    while (p->next != nullptr && Node_HasLinkTo(of, kLinkRightSpouse, p->next)) p = p->next;
    return p;
  }
  // The first box below one of the node's down links that shows the individual.
  static ChartElem* BoxBelow(ChartElem* node, std::uint32_t individual) {
    for (std::uint32_t j = 0; j < node->DownCount(); ++j) {
      ChartElem* box = Node_FirstBox(node->DownAt(j), kLinkDown);
      if (box != nullptr && std::uint32_t(box->individual) == individual) return box;
    }
    return nullptr;
  }
  // The node's spouse box placed through the marriage.
  static ChartElem* SpouseBox(ChartElem* node, std::uint32_t mrg) {
    for (std::uint32_t j = 0; j < node->RightSpouseCount(); ++j) {
      ChartElem* box = Node_FirstBox(node->LinkAt(j, kLinkRightSpouse), kLinkRightSpouse);
      if (box != nullptr && std::uint32_t(box->family) == mrg) return box;
    }
    return nullptr;
  }

  static Frame Person(std::uint32_t individual, std::uint32_t family, std::int32_t generation,
                      int direction, std::int32_t data, ChartElem* node, bool create) {
    Frame f{Step::kPerson};
    f.individual = std::int32_t(individual);
    f.family = std::int32_t(family);
    f.generation = generation;
    f.direction = direction;
    f.data = data;
    f.node = node;
    f.create = create;
    return f;
  }
  static Frame Expand(Step step, std::uint32_t who, std::int32_t generation, ChartElem* node) {
    Frame f{step};
    f.individual = std::int32_t(who);  // the family, for the children
    f.family = std::int32_t(who);
    f.generation = generation;
    f.node = node;
    return f;
  }

  // ---- The four steps ----

  Next RunPerson(Frame& f, Frame* call) {
    const std::uint32_t a = std::uint32_t(f.individual);
    const std::uint32_t family = std::uint32_t(f.family);
    switch (f.at) {
      case 0: {
        if (a != 0 && chart->OutsideWindow(f.generation)) return Next::kDone;
        if (!chart->CheckSize(chart->TotalNodes(), kGateNodes)) return Next::kDone;
        if (!chart->CheckSize(chart->TotalBoxes(), kGateBoxes)) return Next::kDone;
        if (a != 0) ChartTree_NoteGeneration(tree, f.generation);
        if (f.create) {
          f.node = NewNode(a, family, f.generation, f.direction, f.data, f.node, true,
                           {Place::kByDirection});
        }
        // An empty parent node has no parents or spouses to look for, only the family's children.
        const bool expand = a != 0 && !chart->IsExpanded(a);
        if (!expand && (family == 0 || chart->ChildrenTaken(family))) return Next::kDone;
        if (!expand) {
          f.at = 2;
          return RunPerson(f, call);
        }
        f.at = 1;
        *call = Expand(Step::kParents, a, f.generation, f.node);
        return Next::kCall;
      }
      case 1:
        f.at = 2;
        *call = Expand(Step::kSpouses, a, f.generation, f.node);
        return Next::kCall;
      case 2:
        f.at = 3;
        if (family != 0) {
          *call = Expand(Step::kChildren, family, f.generation, f.node);
          return Next::kCall;
        }
        [[fallthrough]];
      default:
        if (a != 0) chart->MarkExpanded(a);
        return Next::kDone;
    }
  }

  Next RunParents(Frame& f, Frame* call) {
    const std::uint32_t a = std::uint32_t(f.individual);
    const std::int32_t g = f.generation;
    if (f.at == 0) {
      f.n = Ind_GetParentsCount(file, a);
      if (f.n == 0) return Next::kDone;
      if (chart->showSteps == 0) f.n = 1;
      f.i = 1;
      f.base = f.node;
      f.at = 1;
    }
    while (f.i <= f.n) {
      const std::uint32_t family = Ind_GetParentLink(file, a, f.i++).mrg;
      if (!LiveFamily(family) || chart->IsFamilyVisited(family)) continue;
      chart->MarkFamilyVisited(family);
      const std::uint32_t father = Parent(Mrg_GetHusband(file, family), a);
      const std::uint32_t mother = Parent(Mrg_GetWife(file, family), a);
      ChartElem* node = f.base;
      if (f.base->UpCount() > 0) {
        // A second parent family: the individual gets a further box beside the first.
        if (chart->OutsideWindow(g + 1) && Mrg_GetChildCount(file, family) == 1) continue;
        ChartElem* left =
            f.base->LeftPartnerCount() > 0 ? f.base->FirstLink(kLinkLeftPartner) : f.base;
        node = NewNode(a, 0, g, kLinkSame, kLinkDataSame, f.base, true,
                       {Place::kAfter, AfterSpouseRun(left, left)});
      }
      const bool inside = !chart->OutsideWindow(g + 1);
      if ((father != 0 || mother != 0) && inside) {
        ChartElem* fb = father != 0 ? NewNode(father, family, g + 1, kLinkUp, kLinkDataFamily, node,
                                              false, {Place::kByDirection})
                                    : nullptr;
        ChartElem* mb = nullptr;
        if (mother != 0) {
          mb = fb != nullptr ? NewNode(mother, family, g + 1, kLinkRightSpouse, kLinkDataSpouse, fb,
                                       true, {Place::kByDirection})
                             : NewNode(mother, family, g + 1, kLinkUp, kLinkDataFamily, node, true,
                                       {Place::kByDirection});
        }
        if (fb != nullptr && mb != nullptr) {
          Node_Link(mb, kLinkDown, kLinkDataFamily, node);
          *call = Person(father, 0, g + 1, 0, 0, fb, false);
        } else if (fb != nullptr) {
          Node_Link(fb, kLinkDown, kLinkDataFamily, node);
          *call = Person(father, family, g + 1, 0, 0, fb, false);
        } else {
          *call = Person(mother, family, g + 1, 0, 0, mb, false);
        }
        return Next::kCall;
      }
      if (Mrg_GetChildCount(file, family) > 1) {
        // Parents not shown: an empty parent node brings in the siblings.
        *call = Person(0, family, g + 1, kLinkUp, kLinkDataFamily, node, true);
        return Next::kCall;
      }
    }
    return Next::kDone;
  }

  Next RunSpouses(Frame& f, Frame* call) {
    const std::uint32_t a = std::uint32_t(f.individual);
    const std::int32_t g = f.generation;
    switch (f.at) {
      case 0: {
        f.n = Ind_GetMarriageCount(file, a);
        if (f.n == 0) return Next::kDone;
        if (chart->showSteps == 0 && f.node->LeftPartnerCount() > 0) return Next::kDone;
        for (std::uint32_t k = 1; k <= f.n; ++k) {
          const std::uint32_t mrg = Ind_GetMarriage(file, a, k);
          if (!LiveFamily(mrg)) continue;
          if (chart->IsFamilyVisited(mrg)) {
            f.reached = mrg;
            continue;
          }
          chart->MarkFamilyVisited(mrg);
          if (f.node->LeftPartnerCount() > 0) {
            // The individual is someone's partner already: its own spouses go beside a
            // further box of it.
            ChartElem* left = f.node->FirstLink(kLinkLeftPartner);
            f.node = NewNode(a, 0, g, kLinkSame, kLinkDataSame, f.node, true,
                             {Place::kAfter, AfterSpouseRun(f.node, left)});
          }
          if (const std::uint32_t spouse = LivePerson(Mrg_GetSpouseOf(file, a, mrg))) {
            NewNode(spouse, mrg, g, kLinkRightSpouse, kLinkDataSpouse, f.node, true,
                    {Place::kAfter, AfterSpouseRun(f.node, f.node)});
          }
        }
        f.at = 1;
        if (f.reached != 0) {
          if (ChartElem* box = SpouseBox(f.node, f.reached)) {
            const std::uint32_t spouse = std::uint32_t(box->individual);
            if (spouse != 0 && Ind_GetMarriageCount(file, spouse) > 1) {
              f.found = box;
              f.pending = f.reached;
              f.at = 10;
              *call = Expand(Step::kChildren, f.reached, g, box);
              return Next::kCall;
            }
            *call = Person(spouse, f.reached, g, kLinkRightSpouse, kLinkDataSpouse, box, false);
            return Next::kCall;
          }
        }
        return RunSpouses(f, call);
      }
      case 10:
      case 11:
        // The waiting box's children are in: now the spouse itself.
        f.at = f.at == 10 ? 1 : 2;
        *call = Person(std::uint32_t(f.found->individual), f.pending, g, kLinkRightSpouse,
                       kLinkDataSpouse, f.found, false);
        return Next::kCall;
      case 1:
        if (f.node->RightSpouseCount() > 0) f.node->family = 0;
        f.i = 1;
        f.at = 2;
        [[fallthrough]];
      default:
        while (f.i <= f.n) {
          const std::uint32_t mrg = Ind_GetMarriage(file, a, f.i++);
          if (!LiveFamily(mrg) || mrg == f.reached) continue;
          chart->MarkFamilyVisited(mrg);
          const std::uint32_t spouse = LivePerson(Mrg_GetSpouseOf(file, a, mrg));
          if (spouse == 0) {
            *call = Expand(Step::kChildren, mrg, g, f.node);
            return Next::kCall;
          }
          ChartElem* box = SpouseBox(f.node, mrg);
          if (box == nullptr || std::uint32_t(box->individual) != spouse) continue;
          if (Ind_GetMarriageCount(file, spouse) > 1) {
            f.found = box;
            f.pending = mrg;
            f.at = 11;
            *call = Expand(Step::kChildren, mrg, g, box);
            return Next::kCall;
          }
          *call = Person(spouse, mrg, g, kLinkRightSpouse, kLinkDataSpouse, box, false);
          return Next::kCall;
        }
        return Next::kDone;
    }
  }

  Next RunChildren(Frame& f, Frame* call) {
    const std::uint32_t family = std::uint32_t(f.family);
    const std::int32_t g = f.generation;
    ChartElem* parent = f.node;
    switch (f.at) {
      case 0: {
        if (family == 0 || chart->ChildrenTaken(family)) return Next::kDone;
        chart->MarkChildrenTaken(family);
        f.n = Mrg_GetChildCount(file, family);
        if (f.n == 0 || chart->OutsideWindow(g - 1)) return Next::kDone;
        std::uint32_t position = 0;
        for (std::uint32_t i = 1; i <= f.n && f.found == nullptr; ++i) {
          const std::uint32_t child = ChildOf(family, i);
          if (child == 0) continue;
          f.found = BoxBelow(parent, child);
          if (f.found != nullptr) {
            position = i;
            f.foundChild = child;
          }
        }
        f.at = 2;
        if (chart->siblingOrder == 0) {
          if (f.found != nullptr) {
            f.at = 1;
            *call = Person(f.foundChild, 0, g - 1, kLinkDown, kLinkDataFamily, f.found, false);
            return Next::kCall;
          }
        } else if (f.found != nullptr && position > 1) {
          // The earlier children stand to the left of the one already shown, in family order.
          Row_MakeRoomAbove(f.found->row, f.found, tree);
          ChartElem* connector = f.found->Up();
          if (connector != nullptr && connector->kind == kNodeConnector) {
            for (std::uint32_t i = 1; i < position; ++i) {
              const std::uint32_t child = ChildOf(family, i);
              if (child == 0) continue;
              ChartElem* box = NewNode(child, 0, g - 1, kLinkDown, kLinkDataFamily, parent, true,
                                       {Place::kBefore, connector});
              Node_SwapLinkSlots(parent, kLinkDown, box, connector);
            }
          }
        }
        return RunChildren(f, call);
      }
      case 1:
        if (!chart->CountingOnly()) {
          ChartRow* below = parent->row->below;
          if (below != nullptr && below->last != nullptr) {
            Row_MakeRoomAbove(below, below->last, tree);
          }
        }
        f.at = 2;
        [[fallthrough]];
      case 2:
        f.i = 1;
        f.passed = f.found == nullptr;
        f.at = 3;
        [[fallthrough]];
      default:
        while (f.i <= f.n) {
          const std::uint32_t child = ChildOf(family, f.i++);
          if (child == 0) continue;
          if (!f.passed) {
            if (ChartElem* box = BoxBelow(parent, child)) {
              if (child == f.foundChild) f.passed = true;
              *call = Person(child, 0, g - 1, kLinkDown, kLinkDataFamily, box, false);
              return Next::kCall;
            }
          }
          *call = Person(child, 0, g - 1, kLinkDown, kLinkDataFamily, parent, true);
          return Next::kCall;
        }
        return Next::kDone;
    }
  }

  Next Run(Frame& f, Frame* call) {
    switch (f.step) {
      case Step::kPerson:
        return RunPerson(f, call);
      case Step::kParents:
        return RunParents(f, call);
      case Step::kSpouses:
        return RunSpouses(f, call);
      case Step::kChildren:
        return RunChildren(f, call);
    }
    return Next::kDone;
  }

  void RunStack(const Frame& root) {
    stack.Push(root);
    Frame call{Step::kPerson};
    while (!stack.Empty()) {
      if (Run(stack.Top(), &call) == Next::kDone) {
        stack.Pop();
      } else {
        stack.Push(call);
      }
    }
  }

  // The same order as nested calls; the stack still holds each frame for the ancestor check.
  void RunNested(const Frame& frame) {
    stack.Push(frame);
    Frame call{Step::kPerson};
    while (Run(stack.Top(), &call) == Next::kCall) RunNested(call);
    stack.Pop();
  }
};

}  // namespace

void ChartTree_AddPerson(ChartTree* tree, std::uint32_t individual, std::uint32_t family,
                         std::int32_t generation, int direction, std::int32_t data, ChartElem* node,
                         bool create) {
  auto* chart = static_cast<AllInOneChart*>(tree->owner);
  Builder builder{tree, chart, chart->File(), {}};
  const Frame root = Builder::Person(individual, family, generation, direction, data, node, create);
  if (chart->nestedAdditions) {
    builder.RunNested(root);
  } else {
    builder.RunStack(root);
  }
}

ChartRow* Row_MakeRoomAbove(ChartRow* row, ChartElem* node, ChartTree* tree) {
  auto* chart = static_cast<AllInOneChart*>(tree->owner);
  if (chart->CountingOnly()) return row;
  for (;;) {
    ChartRow* above = Row_InsertNeighbour(row, tree, kLinkUp);
    Row_AppendUpConnectors(above, row->first, node, tree);
    bool moved = false;
    ChartElem* n = node->next;
    while (n != nullptr) {
      ChartElem* next = n->next;
      const bool waiting = n->kind == kNodeBox && n->individual != 0 &&
                           !chart->IsExpanded(std::uint32_t(n->individual)) &&
                           !Row_IsRightSpouse(row, n);
      if (waiting) {
        // A box not yet expanded has no relatives below it yet: it goes up with the new row.
        Row_Move(n, above, nullptr);
        moved = true;
      } else if (!Node_HasLinkTo(node, kLinkRightSpouse, n)) {
        Row_AppendUpConnector(above, n, tree);
      }
      n = next;
    }
    if (!moved) return above;
  }
}
