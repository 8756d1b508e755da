// Relative marking in two phases. The first walks up from the root and from each of the root's
// spouses and enters a record for every node it reaches; the nodes without a parent link to
// follow (the tops of the known lines of ancestors) are entered pending. The second spreads down
// from the pending records through marriages and children, entering a record for each
// descendant, and a spouse record for each partner of a blood relative.
//
// Entering a record (Enter) folds it into the records of the same id: it is kept out when an
// equal or better one is there, replaces a worse one, or is added, hidden when it is a second
// path up through another child. Everything a record carries that an entry can change only
// grows (step and pending bits are or-ed in; under the best-path option a record is only ever
// replaced by a strictly better path, and its step bit only ever cleared by an equal path
// without step), so entering the same record a second time, later, changes nothing. That is
// what lets the first phase skip a node it has already expanded at the same depth with the same
// path flag: the walk above the node depends on nothing else, so every record it would enter
// again is one entered before. Without that, a pedigree that meets itself in every generation
// (cousins marrying over many generations) would be walked once per path, a number that doubles
// with every generation.
#include "app/trees/pedigree/relatives.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/progress.h"
#include "app/trees/pedigree/relatives_internal.h"
#include "wrapper/memory.h"
#include "wrapper/wait_box.h"

namespace {

constexpr std::uint16_t kNotPushed = 0xFFFE;
constexpr std::uint16_t kStackEnd = 0xFFFF;
constexpr int kMaxDown = 254;

// The marking under way, for PedWalk_ParentLinkUsable; null outside PedWalk_Mark.
pedigree::MarkRun* running = nullptr;

bool Has(const PedVisit& v, std::uint16_t bit) { return (v.flags & bit) != 0; }
int Length(const PedVisit& v) { return int(v.up) + int(v.down); }

// Whether a and b (children reached from one ancestor) share one parent only. `links` gives the
// parent families of an individual by position (Count, Family) and whether the walk may use the
// father or mother link at a position (Usable).
template <typename Links>
bool HalfSiblings(FamilyFile* file, Links& links, std::uint32_t a, std::uint32_t b) {
  if (a == 0 || b == 0) return false;
  std::uint32_t shared = 0;
  for (std::uint32_t i = links.Count(a); i >= 1; --i) {
    const std::uint32_t fa = links.Family(a, i);
    if (fa == 0) continue;
    const std::uint32_t f = Mrg_GetLink(file, fa, MRG_HUSBAND, 1);
    const std::uint32_t g = Mrg_GetLink(file, fa, MRG_WIFE, 1);
    const bool a_father = links.Usable(a, i, MRG_HUSBAND);
    const bool a_mother = links.Usable(a, i, MRG_WIFE);
    for (std::uint32_t j = links.Count(b); j >= 1; --j) {
      const std::uint32_t fb = links.Family(b, j);
      if (fb == 0) continue;
      const bool b_father = links.Usable(b, j, MRG_HUSBAND);
      const bool b_mother = links.Usable(b, j, MRG_WIFE);
      const std::uint32_t r = b_father ? Mrg_GetLink(file, fb, MRG_HUSBAND, 1) : 0;
      const std::uint32_t t = b_mother ? Mrg_GetLink(file, fb, MRG_WIFE, 1) : 0;
      if (fa == fb) {
        // Children of one family whose missing parent is the same unknown person.
        if (f == 0 && g == 0) return false;
        if ((f == 0 && a_mother && b_mother) || (g == 0 && a_father && b_father)) return false;
      }
      for (const auto& [parent, usable] : {std::pair{f, a_father}, std::pair{g, a_mother}}) {
        if (parent == 0 || !usable || (parent != r && parent != t)) continue;
        if (shared == 0) {
          shared = parent;
        } else if (shared != parent) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

PedVisitHash::~PedVisitHash() {
  GVX_FreeVar(buckets);
  GVX_FreeVar(visits);
  GVX_FreeVar(links);
  GVX_FreeVar(individual_ends);
}

PedVisitHash::Ends& PedVisitHash::EndsOf(std::uint32_t id) {
  if (id >= individuals) return node_ends[id];
  if (id >= individual_slots) {
    const std::uint32_t grown =
        std::uint32_t(std::min<std::uint64_t>(individuals, std::uint64_t(id) + id / 2 + 1024));
    individual_ends = static_cast<Ends*>(
        Huge_ReAlloc(individual_ends, std::size_t(grown) * sizeof(Ends), kErrPedWalkGrow));
    individual_slots = grown;
  }
  return individual_ends[id];
}

std::uint32_t PedVisitHash::FirstOf(std::uint32_t id) {
  if (id < individuals) return id < individual_slots ? individual_ends[id].first : 0;
  const auto found = node_ends.find(id);
  return found != node_ends.end() ? found->second.first : 0;
}

PedVisitHash* PedWalk_Hash(FamilyFile* file) { return Runtime(file)->pedwalk_hash; }

namespace pedigree {

MarkRun::MarkRun(FamilyFile* file, std::uint32_t root, std::uint8_t ancestor_limit,
                 std::uint8_t descendant_limit, std::uint8_t cousin_limit, bool natural_only,
                 bool best_path)
    : file_(file),
      root_(root),
      limit_(Ind_Limit(file)),
      hash_(std::make_unique<PedVisitHash>()),
      pending_links_(kVisitBuckets, kNotPushed),
      pending_head_(kStackEnd),
      marks_(file),
      links_(file, limit_),
      outer_(running) {
  // The caller frees the previous hash first; one left over is freed here rather than lost.
  PedWalk_FreeHash(file);
  PedVisitHash& h = *hash_;
  h.ancestor_limit = ancestor_limit;
  h.descendant_limit = descendant_limit;
  h.cousin_limit = cousin_limit;
  h.options =
      std::uint8_t((natural_only ? kVisitNaturalOnly : 0) | (best_path ? kVisitBestPath : 0));
  h.buckets = static_cast<std::uint32_t*>(
      Huge_Alloc(kVisitBuckets * sizeof(std::uint32_t), kErrHeapExhausted));
  h.visits =
      static_cast<PedVisit*>(Huge_Alloc(kVisitFirstCapacity * sizeof(PedVisit), kErrHeapExhausted));
  h.links = static_cast<PedVisitHash::Links*>(
      Huge_Alloc(kVisitFirstCapacity * sizeof(PedVisitHash::Links), kErrHeapExhausted));
  h.capacity = kVisitFirstCapacity;
  h.count = 1;
  h.individuals = limit_;
  const std::uint32_t people = Ind_InUseCount(file);
  while ((people >> progress_shift_) >= 256) ++progress_shift_;
  progress_total_ = people >> progress_shift_;
  running = this;
}

MarkRun::~MarkRun() { running = outer_; }

int MarkRun::Mode() const { return NaturalOnly() ? kWalkNaturalLinks : kWalkIncludedLinks; }

void MarkRun::BeginWalk(int visit_class, int marriage_index) {
  visit_class_ = visit_class;
  marriage_index_ = marriage_index;
}

void MarkRun::MarkUpward() {
  marks_.Clear();
  std::unordered_set<std::uint64_t> expanded;
  const auto walk = [&](std::uint32_t start) {
    expanded.clear();
    WalkUp(file_, start, Mode(),
           [&](std::uint32_t node, std::uint16_t depth, std::uint32_t below, int flag) {
             EnterNode(node, depth, below, flag);
             const std::uint64_t key =
                 std::uint64_t(node) << 9 | std::uint64_t(depth) << 1 | std::uint64_t(flag);
             return expanded.insert(key).second ? kWalkContinue : kWalkPrune;
           });
  };
  BeginWalk(kVisitClassBlood, 0);
  walk(root_);
  if (root_ == 0) return;
  for (std::uint32_t m = Ind_CountMarriages(file_, root_); m >= 1; --m) {
    const std::uint32_t marriage = Ind_GetLink(file_, root_, IND_MARRIAGES, m);
    if (marriage == 0) continue;
    std::uint32_t spouse = Mrg_GetLink(file_, marriage, MRG_HUSBAND, 1);
    if (spouse == root_) spouse = Mrg_GetLink(file_, marriage, MRG_WIFE, 1);
    if (spouse == 0) continue;
    BeginWalk(kVisitClassSpouse, int(m));
    walk(spouse);
  }
}

bool MarkRun::HasUsableParent(std::uint32_t node) {
  bool found = false;
  WalkUp(file_, node, Mode(), [&](std::uint32_t, std::uint16_t depth, std::uint32_t, int) {
    if (depth == 0) return kWalkContinue;
    found = true;
    return kWalkStop;
  });
  return found;
}

void MarkRun::EnterNode(std::uint32_t node, std::uint16_t depth, std::uint32_t below,
                        int path_flag) {
  PedVisit n{};
  n.id = node;
  n.via = below;
  n.up = std::uint8_t(depth);
  n.flags =
      std::uint16_t(visit_class_ | (marriage_index_ & kVisitMarriageMask) << kVisitMarriageShift);
  if (path_flag != 0) n.flags |= kVisitStep;
  if (node >= limit_ || !HasUsableParent(node)) n.flags |= kVisitPending;
  Enter(n, false);
  ProgressStep();
}

MarkRun::Verdict MarkRun::Compare(const PedVisit& e, PedVisit& n, bool second_phase) {
  const bool best = (hash_->options & kVisitBestPath) != 0;
  const int ec = Visit_Class(e);
  const int nc = Visit_Class(n);
  const bool same_half = Has(e, kVisitHalf) == Has(n, kVisitHalf);
  if (e.up == n.up && e.down == n.down) {
    if (second_phase) {
      // The same person at the same place twice: blood beats in-law beside an ancestor, blood
      // beats the spouse's side among the root's children, the root's spouse beats an in-law.
      const auto rule = [&](int winner, int loser) {
        if (ec == winner && nc == loser) return Verdict::kKeep;
        if (ec == loser && nc == winner) return Verdict::kReplace;
        return Verdict::kGoOn;
      };
      Verdict v = Verdict::kGoOn;
      if (e.down == 0 && e.via == n.via) v = rule(kVisitClassBlood, kVisitClassInLaw);
      if (v == Verdict::kGoOn && e.up == 0 && e.down == 1) {
        v = rule(kVisitClassBlood, kVisitClassSpouse);
      }
      if (v == Verdict::kGoOn && e.up == 0 && e.down == 0) {
        v = rule(kVisitClassSpouse, kVisitClassInLaw);
      }
      if (v != Verdict::kGoOn) return v;
    }
    if (ec == nc && same_half && SameBranch(e, n)) {
      if (second_phase || e.via == n.via) return Verdict::kKeep;
      // A second path up through another child. Under the best-path option the comparison below
      // either keeps the first path or replaces it, so the new one is never a second path.
      if (!best) n.flags |= kVisitHidden;
    }
  } else if (second_phase && e.up == n.down && e.down == n.up && std::min(e.up, e.down) >= 2 &&
             ec == nc && same_half && SameBranch(e, n)) {
    return Verdict::kKeep;
  }
  if (!best) return Verdict::kGoOn;
  if (ec != nc) return ec > nc ? Verdict::kReplace : Verdict::kKeep;
  if (Length(e) != Length(n)) return Length(e) > Length(n) ? Verdict::kReplace : Verdict::kKeep;
  if ((Has(e, kVisitStep) && !Has(n, kVisitStep)) || (Has(e, kVisitHalf) && !Has(n, kVisitHalf))) {
    return Verdict::kReplace;
  }
  return Verdict::kKeep;
}

void MarkRun::Keep(std::uint32_t slot, const PedVisit& n) {
  PedVisit& e = hash_->visits[slot];
  if ((hash_->options & kVisitBestPath) == 0) {
    e.flags |= n.flags & kVisitStep;
  } else if (Visit_Class(e) == Visit_Class(n) && Length(e) == Length(n) && !Has(n, kVisitStep)) {
    // The record stands for the best path: an equal one without step takes the step away.
    e.flags &= std::uint16_t(~kVisitStep);
  }
  if (Has(n, kVisitPending)) {
    e.flags |= kVisitPending;
    PushBucket(e.id & kVisitBucketMask);
  }
}

void MarkRun::Enter(PedVisit n, bool second_phase) {
  PedVisitHash& h = *hash_;
  const int up = n.up;
  const int down = n.down;
  if ((h.ancestor_limit != 0 && up - down > h.ancestor_limit - 1) ||
      (h.descendant_limit != 0 && up - down < 1 - h.descendant_limit) ||
      (h.cousin_limit != 0 && std::min(up, down) > h.cousin_limit - 1)) {
    n.flags |= kVisitHidden;
  }
  const bool best = (h.options & kVisitBestPath) != 0;
  std::uint32_t reuse = 0;
  for (std::uint32_t e = h.FirstOf(n.id); e != 0;) {
    const std::uint32_t next = h.links[e].same_next;
    switch (Compare(h.visits[e], n, second_phase)) {
      case Verdict::kKeep:
        Keep(e, n);
        return;
      case Verdict::kReplace: {
        const PedVisit& old = h.visits[e];
        // A better path replaces a record under the best-path option, which keeps its own step.
        if (!best) n.flags |= old.flags & kVisitStep;
        n.flags |= old.flags & kVisitPending;
        Unlink(e);
        if (reuse == 0) reuse = e;
        break;
      }
      case Verdict::kGoOn:
        break;
    }
    e = next;
  }
  const std::uint32_t slot = reuse != 0 ? reuse : NewVisit();
  h.visits[slot] = n;
  InsertSorted(slot);
  if (Has(n, kVisitPending)) PushBucket(n.id & kVisitBucketMask);
  marks_.Set(n.id);
}

std::uint32_t MarkRun::NewVisit() {
  PedVisitHash& h = *hash_;
  if (h.count == h.capacity) {
    if (h.capacity >= kVisitMaxRecords) Error(kErrNoMemory, 0);
    const std::uint32_t grown =
        std::uint32_t(std::min<std::uint64_t>(kVisitMaxRecords, h.capacity + h.capacity / 8));
    h.visits = static_cast<PedVisit*>(
        Huge_ReAlloc(h.visits, std::size_t(grown) * sizeof(PedVisit), kErrPedWalkGrow));
    h.links = static_cast<PedVisitHash::Links*>(
        Huge_ReAlloc(h.links, std::size_t(grown) * sizeof(PedVisitHash::Links), kErrPedWalkGrow));
    h.capacity = grown;
  }
  return h.count++;
}

void MarkRun::InsertSorted(std::uint32_t slot) {
  PedVisitHash& h = *hash_;
  PedVisit& n = h.visits[slot];
  PedVisitHash::Links& link = h.links[slot];
  const int nc = Visit_Class(n);
  std::uint32_t before = 0;
  for (std::uint32_t r = h.FirstOf(n.id); r != 0; r = h.links[r].same_next) {
    const PedVisit& other = h.visits[r];
    const int rc = Visit_Class(other);
    if (nc < rc || (nc == rc && (Length(n) < Length(other) ||
                                 (Length(n) == Length(other) && Has(other, kVisitStep))))) {
      before = r;
      break;
    }
  }
  const std::uint32_t bucket = n.id & kVisitBucketMask;
  PedVisitHash::Ends& ends = h.EndsOf(n.id);
  if (before != 0) {
    const std::uint32_t previous = h.links[before].previous;
    n.next = before;
    link.previous = previous;
    h.links[before].previous = slot;
    if (previous != 0) {
      h.visits[previous].next = slot;
    } else {
      h.buckets[bucket] = slot;
    }
    const std::uint32_t same_previous = h.links[before].same_previous;
    link.same_previous = same_previous;
    link.same_next = before;
    h.links[before].same_previous = slot;
    if (same_previous != 0) {
      h.links[same_previous].same_next = slot;
    } else {
      ends.first = slot;
    }
    return;
  }
  const std::uint32_t tail = h.tails[bucket];
  n.next = 0;
  link.previous = tail;
  if (tail != 0) {
    h.visits[tail].next = slot;
  } else {
    h.buckets[bucket] = slot;
  }
  h.tails[bucket] = slot;
  link.same_previous = ends.last;
  link.same_next = 0;
  if (ends.last != 0) {
    h.links[ends.last].same_next = slot;
  } else {
    ends.first = slot;
  }
  ends.last = slot;
}

void MarkRun::Unlink(std::uint32_t slot) {
  PedVisitHash& h = *hash_;
  const PedVisit& v = h.visits[slot];
  const PedVisitHash::Links& link = h.links[slot];
  const std::uint32_t bucket = v.id & kVisitBucketMask;
  if (link.previous != 0) {
    h.visits[link.previous].next = v.next;
  } else {
    h.buckets[bucket] = v.next;
  }
  if (v.next != 0) {
    h.links[v.next].previous = link.previous;
  } else {
    h.tails[bucket] = link.previous;
  }
  PedVisitHash::Ends& ends = h.EndsOf(v.id);
  if (link.same_previous != 0) {
    h.links[link.same_previous].same_next = link.same_next;
  } else {
    ends.first = link.same_next;
  }
  if (link.same_next != 0) {
    h.links[link.same_next].same_previous = link.same_previous;
  } else {
    ends.last = link.same_previous;
  }
}

void MarkRun::PushBucket(std::uint32_t bucket) {
  if (pending_links_[bucket] != kNotPushed) return;
  pending_links_[bucket] = pending_head_;
  pending_head_ = std::uint16_t(bucket);
}

std::uint32_t MarkRun::PopBucket() {
  const std::uint32_t bucket = pending_head_;
  pending_head_ = pending_links_[bucket];
  pending_links_[bucket] = kNotPushed;
  return bucket;
}

void MarkRun::Spread() {
  PedVisitHash& h = *hash_;
  while (pending_head_ != kStackEnd) {
    const std::uint32_t bucket = PopBucket();
    std::uint32_t r = h.buckets[bucket];
    while (r != 0 && !Has(h.visits[r], kVisitPending)) r = h.visits[r].next;
    if (r == 0) continue;
    const std::uint32_t id = h.visits[r].id;
    for (r = h.buckets[bucket]; r != 0; r = h.visits[r].next) {
      if (h.visits[r].id == id) {
        Expand(r);
      } else if (Has(h.visits[r], kVisitPending)) {
        PushBucket(bucket);
      }
    }
    ProgressStep();
  }
}

void MarkRun::Expand(std::uint32_t record) {
  {
    PedVisit& p = hash_->visits[record];
    p.flags &= std::uint16_t(~kVisitPending);
    if (Has(p, kVisitExpanded) || Visit_Class(p) == kVisitClassInLaw) return;
    p.flags |= kVisitExpanded;
  }
  // A copy: entering records may move the array.
  const PedVisit p = hash_->visits[record];
  const bool node = p.id >= limit_;
  const int p_class = Visit_Class(p);
  const std::uint16_t kept_flags =
      std::uint16_t(p.flags & (kVisitClassMask | kVisitMarriageMask << kVisitMarriageShift));

  const auto spread_family = [&](std::uint32_t family) {
    if (family == 0) return;
    const std::uint32_t husband = Mrg_GetLink(file_, family, MRG_HUSBAND, 1);
    const std::uint32_t wife = Mrg_GetLink(file_, family, MRG_WIFE, 1);
    const bool father = !node && husband == p.id;
    const std::uint32_t partner = father ? wife : husband;
    const std::uint32_t children = Mrg_CountChildren(file_, family);
    for (std::uint32_t k = 1; k <= children; ++k) {
      const std::uint32_t child = Mrg_GetLink(file_, family, MRG_CHILDREN, k);
      if (child == 0) continue;
      // A child the family lists but that does not name the family among its parents (damaged
      // links) is no relative through it: the walk up never crosses that link either.
      const std::uint32_t pf = links_.ParentPosition(child, family);
      if (pf == 0) continue;
      const std::uint8_t link = links_.Parent(child, pf).relation;
      const unsigned relation =
          unsigned(father ? ParentLink_FatherRelation(link) : ParentLink_MotherRelation(link));
      if (!node) {
        if ((father ? ParentLink_FatherFlag(link) : ParentLink_MotherFlag(link)) != 0) continue;
        if (NaturalOnly() && relation != kRelationNatural) continue;
      }
      // The root's own children belong to the root's side, not to its spouse's.
      if (p_class == kVisitClassSpouse && p.up == 0 && p.down == 0 && partner == root_ &&
          LinkUsable(child, pf, father ? MRG_WIFE : MRG_HUSBAND)) {
        continue;
      }
      if (child == p.via) {
        // Back down the line the walk came up: that child's records spread in their turn.
        if (const std::uint32_t first = hash_->FirstOf(child); first != 0) {
          hash_->visits[first].flags |= kVisitPending;
          PushBucket(child & kVisitBucketMask);
        }
        continue;
      }
      if (p.down >= kMaxDown) Error(kErrPedWalkTooManyDescendants, 0);
      PedVisit n{};
      n.id = child;
      n.up = p.up;
      n.down = std::uint8_t(p.down + 1);
      n.flags = std::uint16_t(kept_flags | kVisitPending);
      const bool half = p.up != 0 && p.down == 0 ? IsHalfSibling(child, p.via) : Has(p, kVisitHalf);
      if (half) n.flags |= kVisitHalf;
      if (Has(p, kVisitStep) || (!node && relation != kRelationNatural)) n.flags |= kVisitStep;
      Enter(n, true);
    }
  };
  if (node) {
    spread_family(p.id - limit_);
  } else {
    for (std::uint32_t m = links_.CountMarriages(p.id); m >= 1; --m) {
      spread_family(links_.Marriage(p.id, m));
    }
  }

  // The spouses of the root's blood relatives, as in-laws.
  if (p_class != kVisitClassBlood || node || p.id == root_) return;
  for (std::uint32_t m = links_.CountMarriages(p.id); m >= 1; --m) {
    const std::uint32_t marriage = links_.Marriage(p.id, m);
    if (marriage == 0) continue;
    const std::uint32_t wife = Mrg_GetLink(file_, marriage, MRG_WIFE, 1);
    const std::uint32_t partner =
        wife == p.id ? Mrg_GetLink(file_, marriage, MRG_HUSBAND, 1) : wife;
    if (partner == 0) continue;
    PedVisit n{};
    n.id = partner;
    n.via = p.via;
    n.up = p.up;
    n.down = p.down;
    const std::uint32_t index = links_.FindMarriage(marriage, partner) & kVisitMarriageMask;
    n.flags = std::uint16_t(kVisitClassInLaw | kVisitExpanded | index << kVisitMarriageShift |
                            (p.flags & (kVisitHalf | kVisitStep)));
    Enter(n, true);
  }
}

bool MarkRun::SameBranch(const PedVisit& e, const PedVisit& n) {
  const int c = Visit_Class(e);
  if (c == kVisitClassBlood) return true;
  const std::uint32_t person = c == kVisitClassInLaw ? e.id : root_;
  return PedWalk_SameMarriageSide(file_, person, std::uint32_t(Visit_MarriageIndex(e)),
                                  std::uint32_t(Visit_MarriageIndex(n)));
}

bool MarkRun::LinkUsable(std::uint32_t individual, std::uint32_t position, unsigned side) {
  const std::uint8_t link = links_.Parent(individual, position).relation;
  const bool father = side == MRG_HUSBAND;
  if ((father ? ParentLink_FatherFlag(link) : ParentLink_MotherFlag(link)) != 0) return false;
  return !NaturalOnly() || (father ? ParentLink_FatherRelation(link)
                                   : ParentLink_MotherRelation(link)) == kRelationNatural;
}

bool MarkRun::IsHalfSibling(std::uint32_t a, std::uint32_t b) {
  struct Links {
    MarkRun& run;
    std::uint32_t Count(std::uint32_t ind) { return run.links_.CountParents(ind); }
    std::uint32_t Family(std::uint32_t ind, std::uint32_t i) {
      return run.links_.Parent(ind, i).mrg;
    }
    bool Usable(std::uint32_t ind, std::uint32_t i, unsigned side) {
      return run.LinkUsable(ind, i, side);
    }
  } links{*this};
  return HalfSiblings(file_, links, a, b);
}

void MarkRun::ProgressStep() {
  // The box hears Cancel and repaints at each call: it is called when the bar moves, and now and
  // then while it does not, rather than at every step of a walk over a large file.
  const std::uint32_t marked = std::min(DB_GetSlotValue(file_) >> progress_shift_, progress_total_);
  if (marked == progress_shown_ && ++progress_quiet_ < kQuietSteps) return;
  progress_shown_ = marked;
  progress_quiet_ = 0;
  WaitBox(marked, progress_total_, 1);
}

std::uint32_t MarkRun::Finish() {
  const std::uint32_t made = hash_->count - 1;
  PedWalk_FreeHash(file_);
  Runtime(file_)->pedwalk_hash = hash_.release();
  return made;
}

}  // namespace pedigree

bool PedWalk_SameMarriageSide(FamilyFile* file, std::uint32_t person, std::uint32_t a_index,
                              std::uint32_t b_index) {
  if (a_index == b_index) return true;
  const std::uint32_t a = Ind_GetLink(file, person, IND_MARRIAGES, a_index);
  const std::uint32_t b = Ind_GetLink(file, person, IND_MARRIAGES, b_index);
  if (a == 0 || b == 0) return a == b;
  const auto kind_group = [&](std::uint32_t marriage) {
    const int kind = Mrg_GetKind(file, marriage, MRG_KIND);
    return kind == kViewKindAncestorTree || kind == kViewKindDescendantTree ? kind : 0;
  };
  if (kind_group(a) != kind_group(b)) return false;
  if (PedWalk_HasParentsField(file, a) != PedWalk_HasParentsField(file, b)) return false;
  const std::uint32_t pa = Mrg_GetSpouseOf(file, person, a);
  const std::uint32_t pb = Mrg_GetSpouseOf(file, person, b);
  const auto sex = [&](std::uint32_t ind) {
    return ind != 0 ? Ind_GetSex(file, ind, IND_SEX) : 0u;
  };
  return sex(pa) == sex(pb);
}

bool PedWalk_IsHalfSibling(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  struct Links {
    FamilyFile* file;
    std::uint32_t Count(std::uint32_t ind) { return Ind_CountParents(file, ind); }
    std::uint32_t Family(std::uint32_t ind, std::uint32_t i) {
      return Ind_GetLink(file, ind, IND_PARENTS_MARRIAGES, i);
    }
    bool Usable(std::uint32_t ind, std::uint32_t i, unsigned side) {
      return PedWalk_ParentLinkUsable(file, ind, std::uint16_t(i), side);
    }
  } links{file};
  return HalfSiblings(file, links, a, b);
}

bool PedWalk_ParentLinkUsable(FamilyFile* file, std::uint32_t individual, std::uint16_t position,
                              unsigned side) {
  const bool father = side == MRG_HUSBAND;
  if (Ind_GetParentUseFlag(file, individual,
                           father ? IND_IN_TREES_REPORTS_1 : IND_IN_TREES_REPORTS_2,
                           position) != 0) {
    return false;
  }
  return running == nullptr || !running->NaturalOnly() ||
         Ind_GetParentage(file, individual, father ? IND_PARENTAGES_1 : IND_PARENTAGES_2,
                          position) == kRelationNatural;
}

std::uint32_t PedWalk_Mark(FamilyFile* file, std::uint32_t root, std::uint8_t ancestor_limit,
                           std::uint8_t descendant_limit, std::uint8_t cousin_limit,
                           bool natural_only, bool best_path) {
  pedigree::MarkRun run(file, root, ancestor_limit, descendant_limit, cousin_limit, natural_only,
                        best_path);
  if (Ind_InUseCount(file) > 0) {
    ProgressLevel progress(0, 100, kStringFindingRelatives);
    run.MarkUpward();
    run.Spread();
  }
  return run.Finish();
}

const PedVisit* PedWalk_FindVisit(FamilyFile* file, std::uint32_t id, const PedVisit* previous) {
  PedVisitHash* h = PedWalk_Hash(file);
  if (h == nullptr) return nullptr;
  std::uint32_t r;
  if (previous == nullptr) {
    r = h->FirstOf(id);
  } else {
    if (previous <= h->visits || previous >= h->visits + h->count) return nullptr;
    r = h->links[previous - h->visits].same_next;
  }
  for (; r != 0; r = h->links[r].same_next) {
    if (!Has(h->visits[r], kVisitHidden)) return &h->visits[r];
  }
  return nullptr;
}

std::uint32_t PedWalk_LinkTarget(FamilyFile* file, std::uint32_t root, const PedVisit* record) {
  if (record == nullptr) return 0;
  const std::uint32_t index = std::uint32_t(Visit_MarriageIndex(*record));
  if (index == 0) return 0;
  switch (Visit_Class(*record)) {
    case kVisitClassInLaw:
      return Ind_GetLink(file, record->id, IND_MARRIAGES, index);
    case kVisitClassSpouse:
      return Ind_GetLink(file, root, IND_MARRIAGES, index);
    default:
      return 0;
  }
}

void PedWalk_FreeHash(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  delete rt->pedwalk_hash;
  rt->pedwalk_hash = nullptr;
}
