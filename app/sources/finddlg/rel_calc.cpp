#include "app/sources/finddlg/rel_calc.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/familypage/ind_ndx.h"
#include "app/names/prefs_locale.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/relationship/number_text.h"
#include "app/relationship/relationship_code.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/family_file.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/trees/pedigree/relatives.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::int32_t kRelCalcNameFormat = 1;
constexpr DWORD kLowerCase = 0x100;
// The shortened formats a birth date is tried in before its text is cut: each format once, as
// the date layer shortens a format only so far.
constexpr std::uint16_t kRelCalcFormatSteps = 16;

bool is_person(FamilyFile* file, std::uint32_t id) {
  return file != nullptr && id != 0 && id < Ind_Limit(file) &&
         Ind_GetFlag(file, id, IND_DELETED) == 0;
}

std::uint32_t person_or_none(FamilyFile* file, std::uint32_t id) {
  return is_person(file, id) ? id : 0;
}

// The child of the marriage born first, other than `skip` (children in their order; an earlier
// birth date replaces the candidate).
std::uint32_t eldest_child(FamilyFile* file, std::uint32_t marriage, std::uint32_t skip) {
  std::uint32_t best = 0;
  PackedDate best_date = DateEmpty();
  const std::uint32_t n = Mrg_GetChildCount(file, marriage);
  for (std::uint32_t k = 1; k <= n; ++k) {
    const std::uint32_t child = Mrg_GetLink(file, marriage, MRG_CHILDREN, k);
    if (child == 0 || child == skip || !is_person(file, child)) continue;
    const PackedDate date = Ind_GetFactDate(file, child, IND_DATE_0);
    if (best == 0 || DateCompare(date, best_date) < 0) {
      best = child;
      best_date = date;
    }
  }
  return best;
}

// The common relative of a blood path recorded from the walk's root to `described`: the root when
// the path only goes down, `described` when it only goes up, else the ancestor `down` generations
// above `described` that the walk reached `up` generations above the root.
struct CommonSearch {
  const PedVisit* path;
  std::uint32_t found;
};

int common_visit(FamilyFile* file, std::uint32_t node, std::uint16_t depth, std::uint32_t, int,
                 void* data) {
  auto* s = static_cast<CommonSearch*>(data);
  if (depth < s->path->down) return kWalkContinue;
  if (!PedWalk_IsMarriageNode(file, node)) {
    for (const PedVisit* v = PedWalk_FindVisit(file, node, nullptr); v != nullptr;
         v = PedWalk_FindVisit(file, node, v)) {
      if (Visit_Class(*v) == kVisitClassBlood && v->down == 0 && v->up == s->path->up) {
        s->found = node;
        return kWalkStop;
      }
    }
  }
  return kWalkPrune;
}

std::uint32_t common_relative(FamilyFile* file, std::uint32_t root, std::uint32_t described,
                              const PedVisit* path) {
  if (path == nullptr || Visit_Class(*path) != kVisitClassBlood) return 0;
  if (path->up == 0) return root;
  if (path->down == 0) return described;
  CommonSearch search{path, 0};
  PedWalk_Run(file, described, kWalkAllLinks, common_visit, &search);
  return search.found;
}

std::string lower(std::string text) {
  for (char& c : text) c = Char_To(c, kLowerCase);
  return text;
}

std::string relationship_line(FamilyFile* file, std::uint32_t first, std::uint32_t second,
                              const RelationPath& path) {
  std::string words = Rel_DescribePath(file, second, path);
  if (DB_GetStringsMatch(file) != 0) words = lower(words);
  return osprintf_string(String_Load(kStrRelCalcIs), RelCalc_NameText(file, first).c_str(),
                         words.c_str(), RelCalc_NameText(file, second).c_str());
}

std::string strangers_line(FamilyFile* file, std::uint32_t first, std::uint32_t second) {
  return osprintf_string(String_Load(kStrRelCalcNone), RelCalc_NameText(file, first).c_str(),
                         RelCalc_NameText(file, second).c_str());
}

// The civil degree (both distances, in roman numerals) and the canon degree (the larger).
std::string degrees_line(int up, int down) {
  char civil[kRomanTextSize] = "";
  Number_ToRoman(civil, std::uint32_t(up + down));
  char canon[16] = "";
  std::snprintf(canon, sizeof canon, "%d", std::max(up, down));
  return osprintf_string(String_Load(kStrRelCalcDegrees), civil, canon);
}

// The nearest common relative's lines, unless it is neither (0) or one of the two.
void show_common(RelCalcResult& out, FamilyFile* file, std::uint32_t common, std::uint32_t first,
                 std::uint32_t second) {
  if (common == 0 || common == first || common == second) return;
  out.commonLabel = String_Load(kStrRelCalcCommon);
  out.commonName = RelCalc_NameText(file, common);
  out.commonBirth = RelCalc_BirthText(file, common);
}

// A pair that needs no walk: none (either one unknown or deleted, counted as none) or the same
// person. Otherwise both ids are the individuals' and false.
bool answered_alone(FamilyFile* file, std::uint32_t& first, std::uint32_t& second,
                    RelCalcResult& out) {
  first = person_or_none(file, first);
  second = person_or_none(file, second);
  if (first == 0 || second == 0) return true;
  if (first != second) return false;
  const std::string name = RelCalc_NameText(file, first);
  out.relationship = osprintf_string(String_Load(kStrRelCalcSame), name.c_str(), name.c_str());
  return true;
}

// Frees the visit hash on every way out of the calculation.
struct HashGuard {
  FamilyFile* file;
  ~HashGuard() { PedWalk_FreeHash(file); }
};

}  // namespace

std::uint32_t RelCalc_PickSecond(FamilyFile* file, std::uint32_t first, std::uint32_t current_mrg) {
  if (!is_person(file, first)) return 0;
  const std::uint32_t mrg = current_mrg;
  if (mrg != 0 && Mrg_GetKind(file, mrg, MRG_KIND) == 2) {
    if (const std::uint32_t spouse = person_or_none(file, Ind_GetSpouse(file, first, IND_SPOUSE))) {
      return spouse;
    }
  }
  if (const std::uint32_t father = person_or_none(file, Ind_GetFather(file, first, 1)))
    return father;
  if (const std::uint32_t mother = person_or_none(file, Ind_GetMother(file, first, 1)))
    return mother;
  if (mrg != 0) {
    const bool partner = Mrg_GetLink(file, mrg, MRG_HUSBAND, 1) == first ||
                         Mrg_GetLink(file, mrg, MRG_WIFE, 1) == first;
    if (partner) {
      if (const std::uint32_t child = eldest_child(file, mrg, 0)) return child;
    } else {
      const std::uint32_t n = Ind_CountMarriages(file, first);
      for (std::uint32_t k = 1; k <= n; ++k) {
        const std::uint32_t m = Ind_GetLink(file, first, IND_MARRIAGES, k);
        if (m != 0 && Mrg_GetChildCount(file, m) > 0) {
          if (const std::uint32_t child = eldest_child(file, m, 0)) return child;
          break;
        }
      }
    }
  }
  if (Ind_HasSiblings(file, first)) {
    if (const std::uint32_t parents = Ind_GetPreferredParents(file, first)) {
      if (const std::uint32_t sibling = eldest_child(file, parents, first)) return sibling;
    }
  }
  return first;
}

std::string RelCalc_NameText(FamilyFile* file, std::uint32_t individual) {
  if (!is_person(file, individual)) return {};
  const char* name = Ind_FormatName(file, individual, 0, kRelCalcNameFormat, 0, 0);
  std::string text = name != nullptr ? name : "";
  if (text.size() > static_cast<std::size_t>(kRelCalcNameChars)) text.resize(kRelCalcNameChars);
  return text;
}

std::string RelCalc_BirthText(FamilyFile* file, std::uint32_t individual) {
  if (!is_person(file, individual)) return {};
  const PackedDate birth = Ind_GetFactDate(file, individual, IND_DATE_0);
  if (birth == DateEmpty()) return {};
  const DateFormatWord base = Prefs_GetDateFormat(file);
  char text[kRelCalcBirthChars + 1] = "";
  DateFormatWord tried = base;
  for (std::uint16_t steps = 0; steps <= kRelCalcFormatSteps && text[0] == 0; ++steps) {
    const DateFormatWord format = steps == 0 ? base : DateNewFormat(base, steps, 0, nullptr);
    if (steps > 0 && format == tried) break;
    tried = format;
    DateToStringFormat(file, date_low(birth), date_high(birth), text, sizeof text, format);
  }
  if (text[0] == 0) {
    // No format fits: the full text, cut.
    char full[256] = "";
    DateToStringFormat(file, date_low(birth), date_high(birth), full, sizeof full, base);
    std::snprintf(text, sizeof text, "%s", full);
  }
  if (text[0] == 0) return {};
  return osprintf_string(String_Load(kStrRelCalcBorn), text);
}

namespace {

std::uint16_t reversed_link(std::uint16_t flags) {
  const int link = flags & kPathLinkMask;
  const int other = link == kLinkDescribedMarriage   ? kLinkReferenceMarriage
                    : link == kLinkReferenceMarriage ? kLinkDescribedMarriage
                                                     : link;
  return std::uint16_t((flags & ~kPathLinkMask) | other);
}

}  // namespace

RelCalcResult RelCalc_CalculateByMarking(FamilyFile* file, std::uint32_t first,
                                         std::uint32_t second) {
  RelCalcResult out;
  if (answered_alone(file, first, second, out)) return out;
  HashGuard guard{file};
  PedWalk_Mark(file, second, 0, 0, 0, false, true);
  const PedVisit* found = PedWalk_FindVisit(file, first, nullptr);
  bool have_path = found != nullptr;
  RelationPath path{};
  std::uint32_t common = 0;
  if (found != nullptr) {
    path = {first, found->up, found->down, found->flags};
    common = common_relative(file, second, first, found);
    out.relationship = relationship_line(file, first, second, path);
  }
  if (common == 0) {
    // The other way round: the walk from the first individual may name the relative.
    PedWalk_FreeHash(file);
    PedWalk_Mark(file, first, 0, 0, 0, false, true);
    if (const PedVisit* back = PedWalk_FindVisit(file, second, nullptr); back != nullptr) {
      common = common_relative(file, first, second, back);
      if (!have_path) {
        // The walk from the first individual describes the second: seen from the second, a
        // partner of the first's blood relative is a blood relative of the second's partner,
        // and the other way round.
        path = {first, back->down, back->up, reversed_link(back->flags)};
        out.relationship = relationship_line(file, first, second, path);
        have_path = true;
      } else {
        path.up = back->down;
        path.down = back->up;
      }
    }
  }
  if (!have_path) {
    out.relationship = strangers_line(file, first, second);
    return out;
  }
  if ((path.flags & kPathLinkMask) == kLinkBlood) out.degrees = degrees_line(path.up, path.down);
  show_common(out, file, common, first, second);
  return out;
}

namespace {

// The meeting search. The marking from the second individual records, for every relative, the
// closest path: blood before an in-law before the side of a partner, then the fewest
// generations. A blood path goes up from the second individual to a common ancestor and down to
// the first, so the closest one is where the two individuals' ancestors meet: the search walks
// up from both and never down through everybody the marking would reach. An in-law is a partner
// of a blood relative, the partner's side the blood relatives of the second's partners, found
// the same way. Where the marking's choice depends on the order it happens to spread in (equally
// close paths that split differently, come through different marriages or differ in being half;
// a node of the partner's side that is also an in-law; a common relative that is a family of
// unknown parents), or where the data is too deep for the search to be sure, it leaves the
// answer to the marking itself.

// One node's record from the first phase of the marking (its walk up from the root and from
// each of the root's partners): class, generations up, the node below it on the walk, the
// marriage of the root a partner's side came through, and whether a link on the way is not
// natural.
struct UpRecord {
  std::uint32_t via = 0;
  std::uint8_t up = 0;
  std::uint8_t cls = 0;
  std::uint8_t index = 0;
  bool step = false;
};

struct Ancestry {
  std::unordered_map<std::uint32_t, UpRecord> records;
  std::unordered_set<std::uint64_t> expanded;  // node, depth and path flag walked on from

  const UpRecord* Find(std::uint32_t id) const {
    const auto it = records.find(id);
    return it != records.end() ? &it->second : nullptr;
  }
};

// Generations up from one individual to each of its ancestors along the links the marking
// follows, nearest first.
struct Heights {
  std::unordered_map<std::uint32_t, std::uint16_t> depth;
  std::vector<std::uint32_t> order;

  int Of(std::uint32_t id) const {
    const auto it = depth.find(id);
    return it != depth.end() ? it->second : -1;
  }
};

// Beyond this many generations the search leaves the pair to the marking, which raises the
// walk's own errors for lines that deep.
constexpr int kMeetDeepest = 250;

// The buffers of the search, kept from one calculation to the next.
struct MeetBuffers {
  Ancestry second;
  Heights first;
  Heights other;
  std::vector<std::uint32_t> parents;
};

MeetBuffers& meet_buffers() {
  static MeetBuffers buffers;
  return buffers;
}

struct UpWalk {
  Ancestry* ancestry;
  std::uint32_t root;
  std::uint8_t cls;
  std::uint8_t index;
};

// A node the walk up reaches, entered as the marking enters it in its first phase (one record
// a node: the smaller class, then fewer generations, then a path without step).
int enter_up(FamilyFile* file, std::uint32_t node, std::uint16_t depth, std::uint32_t below,
             int path_flag, void* data) {
  auto* w = static_cast<UpWalk*>(data);
  const UpRecord n{below, std::uint8_t(depth), w->cls, std::uint8_t(w->index & kVisitMarriageMask),
                   path_flag != 0};
  const auto [it, fresh] = w->ancestry->records.try_emplace(node, n);
  if (!fresh) {
    UpRecord& e = it->second;
    bool replace = false;
    if (e.up == n.up && e.cls == n.cls && e.via == n.via &&
        (e.cls == kVisitClassBlood || PedWalk_SameMarriageSide(file, w->root, e.index, n.index))) {
      replace = false;
    } else if (e.cls != n.cls) {
      replace = e.cls > n.cls;
    } else if (e.up != n.up) {
      replace = e.up > n.up;
    } else {
      replace = e.step && !n.step;
    }
    if (replace) {
      e = n;
    } else if (e.cls == n.cls && e.up == n.up && !n.step) {
      e.step = false;
    }
  }
  const std::uint64_t key =
      std::uint64_t(node) << 9 | std::uint64_t(depth) << 1 | std::uint64_t(path_flag != 0 ? 1 : 0);
  return w->ancestry->expanded.insert(key).second ? kWalkContinue : kWalkPrune;
}

void walk_ancestry(FamilyFile* file, std::uint32_t root, Ancestry& ancestry) {
  ancestry.records.clear();
  UpWalk w{&ancestry, root, kVisitClassBlood, 0};
  ancestry.expanded.clear();
  PedWalk_Run(file, root, kWalkIncludedLinks, enter_up, &w);
  for (std::uint32_t m = Ind_CountMarriages(file, root); m >= 1; --m) {
    const std::uint32_t marriage = Ind_GetLink(file, root, IND_MARRIAGES, m);
    if (marriage == 0) continue;
    std::uint32_t spouse = Mrg_GetLink(file, marriage, MRG_HUSBAND, 1);
    if (spouse == root) spouse = Mrg_GetLink(file, marriage, MRG_WIFE, 1);
    if (spouse == 0) continue;
    w.cls = kVisitClassSpouse;
    w.index = std::uint8_t(m & kVisitMarriageMask);
    ancestry.expanded.clear();
    PedWalk_Run(file, spouse, kWalkIncludedLinks, enter_up, &w);
  }
}

int collect_parent(FamilyFile*, std::uint32_t node, std::uint16_t depth, std::uint32_t, int,
                   void* data) {
  if (depth == 0) return kWalkContinue;
  static_cast<std::vector<std::uint32_t>*>(data)->push_back(node);
  return kWalkPrune;
}

// False when a line runs deeper than the search goes.
bool walk_heights(FamilyFile* file, std::uint32_t start, Heights& heights,
                  std::vector<std::uint32_t>& parents) {
  heights.depth.clear();
  heights.order.clear();
  heights.depth.emplace(start, 0);
  heights.order.push_back(start);
  const std::uint32_t limit = Ind_Limit(file);
  for (std::size_t i = 0; i < heights.order.size(); ++i) {
    const std::uint32_t node = heights.order[i];
    if (node >= limit) continue;
    const std::uint16_t depth = heights.depth.find(node)->second;
    parents.clear();
    PedWalk_Run(file, node, kWalkIncludedLinks, collect_parent, &parents);
    if (!parents.empty() && depth + 1 > kMeetDeepest) return false;
    for (const std::uint32_t parent : parents) {
      if (heights.depth.emplace(parent, std::uint16_t(depth + 1)).second) {
        heights.order.push_back(parent);
      }
    }
  }
  return true;
}

// The position of family among the individual's parent families, looked for from the last.
std::uint32_t parent_position(FamilyFile* file, std::uint32_t individual, std::uint32_t family) {
  for (std::uint32_t q = Ind_CountParents(file, individual); q >= 1; --q) {
    if (Ind_GetLink(file, individual, IND_PARENTS_MARRIAGES, q) == family) return q;
  }
  return 0;
}

// Each child the marking spreads to from node (an individual through its marriages, or a
// marriage node through its family): listed by the family, naming the family among its parents,
// and by a link to the node's side that trees and reports use.
template <typename Visit>
void for_each_child(FamilyFile* file, std::uint32_t node, Visit&& visit) {
  const std::uint32_t limit = Ind_Limit(file);
  const auto family_children = [&](std::uint32_t family, bool marriage_node) {
    const bool father = !marriage_node && Mrg_GetLink(file, family, MRG_HUSBAND, 1) == node;
    const std::uint32_t children = Mrg_CountChildren(file, family);
    for (std::uint32_t k = 1; k <= children; ++k) {
      const std::uint32_t child = Mrg_GetLink(file, family, MRG_CHILDREN, k);
      if (child == 0) continue;
      const std::uint32_t position = parent_position(file, child, family);
      if (position == 0) continue;
      if (!marriage_node && !PedWalk_ParentLinkUsable(file, child, std::uint16_t(position),
                                                      father ? MRG_HUSBAND : MRG_WIFE)) {
        continue;
      }
      visit(child);
    }
  };
  if (node >= limit) {
    family_children(node - limit, true);
    return;
  }
  for (std::uint32_t m = Ind_CountMarriages(file, node); m >= 1; --m) {
    if (const std::uint32_t family = Ind_GetLink(file, node, IND_MARRIAGES, m)) {
      family_children(family, false);
    }
  }
}

enum class Meet { kDecided, kUndecided };

// Whether the marking from the second individual keeps node's record from its first phase, at
// `up` generations: no path down from a nearer common ancestor reaches the node as closely.
// Undecided when one as close does and the order of the spread would choose.
Meet kept_from_first_phase(FamilyFile* file, std::uint32_t node, const UpRecord& record,
                           bool* kept) {
  MeetBuffers& b = meet_buffers();
  *kept = false;
  if (!walk_heights(file, node, b.other, b.parents)) return Meet::kUndecided;
  for (const std::uint32_t above : b.other.order) {
    if (above == node) continue;
    const UpRecord* r = b.second.Find(above);
    if (r == nullptr || r->cls != kVisitClassBlood) continue;
    const int length = r->up + b.other.Of(above);
    if (length < record.up) return Meet::kDecided;
    if (length == record.up && record.step) return Meet::kUndecided;
  }
  *kept = true;
  return Meet::kDecided;
}

// The nearest common relative as the marking's lookup finds it: walking up from the first
// individual along every link, the first individual (not a marriage node) `down` generations up
// whose record is the second individual's ancestor `up` generations above it.
struct CommonWalk {
  std::uint8_t up;
  std::uint8_t down;
  std::uint32_t found = 0;
  bool undecided = false;
};

int common_meet_visit(FamilyFile* file, std::uint32_t node, std::uint16_t depth, std::uint32_t, int,
                      void* data) {
  auto* s = static_cast<CommonWalk*>(data);
  if (depth < s->down) return kWalkContinue;
  if (PedWalk_IsMarriageNode(file, node)) return kWalkPrune;
  const UpRecord* r = meet_buffers().second.Find(node);
  if (r == nullptr || r->cls != kVisitClassBlood || r->up != s->up) return kWalkPrune;
  bool kept = false;
  if (kept_from_first_phase(file, node, *r, &kept) == Meet::kUndecided) {
    s->undecided = true;
    return kWalkStop;
  }
  if (!kept) return kWalkPrune;
  s->found = node;
  return kWalkStop;
}

// The closest path of one class (blood, or the side of a partner of the second individual) from
// the second individual to the one whose ancestors `heights` holds, as the marking records it:
// up to a common ancestor (a node with a record of that class from the first phase) and down.
struct ClosestPath {
  bool found = false;
  int up = 0;
  int down = 0;
  bool half = false;
  int index = 0;                    // the partner's marriage, for the partner's side
  std::vector<std::uint32_t> tops;  // the common ancestors it starts down from
};

// Undecided when the closest common ancestors split the path differently, come through
// different marriages, or their first steps down differ in being half.
Meet closest_path(FamilyFile* file, const Heights& heights, int cls, ClosestPath& out) {
  const Ancestry& second = meet_buffers().second;
  out.found = false;
  out.tops.clear();
  int closest = INT_MAX;
  for (const std::uint32_t id : heights.order) {
    const UpRecord* r = second.Find(id);
    if (r != nullptr && r->cls == cls) closest = std::min(closest, r->up + heights.Of(id));
  }
  if (closest == INT_MAX) return Meet::kDecided;
  bool seen_half = false;
  for (const std::uint32_t id : heights.order) {
    const UpRecord* r = second.Find(id);
    if (r == nullptr || r->cls != cls) continue;
    const int height = heights.Of(id);
    if (r->up + height != closest) continue;
    if (!out.found) {
      out.found = true;
      out.up = r->up;
      out.down = height;
      out.index = r->index;
    } else if (out.up != r->up || out.index != r->index) {
      return Meet::kUndecided;
    }
    out.tops.push_back(id);
    if (r->up == 0 || height == 0) continue;
    bool mixed = false;
    bool stepped = false;
    const std::uint32_t via = r->via;
    for_each_child(file, id, [&](std::uint32_t child) {
      if (child == via || heights.Of(child) != height - 1) return;
      stepped = true;
      const bool h = PedWalk_IsHalfSibling(file, child, via);
      if (!seen_half) {
        out.half = h;
        seen_half = true;
      } else if (h != out.half) {
        mixed = true;
      }
    });
    // No child on the way down: links that do not agree both ways.
    if (mixed || !stepped) return Meet::kUndecided;
  }
  return Meet::kDecided;
}

// Each partner of `individual` other than the second individual, with the partner's ancestors in
// the `other` heights: visit(marriage, partner) answers false to stop. Undecided when a line
// runs too deep.
template <typename Visit>
Meet for_each_partner(FamilyFile* file, std::uint32_t individual, std::uint32_t second,
                      Visit&& visit) {
  MeetBuffers& b = meet_buffers();
  for (std::uint32_t m = Ind_CountMarriages(file, individual); m >= 1; --m) {
    const std::uint32_t marriage = Ind_GetLink(file, individual, IND_MARRIAGES, m);
    if (marriage == 0) continue;
    const std::uint32_t partner = Mrg_GetSpouseOf(file, individual, marriage);
    if (partner == 0 || partner == second) continue;
    if (!walk_heights(file, partner, b.other, b.parents)) return Meet::kUndecided;
    if (!visit(marriage, partner)) break;
  }
  return Meet::kDecided;
}

// Whether some partner of `individual` other than the second individual is the second's blood
// relative: the marking then makes the individual an in-law, whose record it does not spread.
Meet married_into_blood(FamilyFile* file, std::uint32_t individual, std::uint32_t second,
                        bool* married) {
  MeetBuffers& b = meet_buffers();
  *married = false;
  return for_each_partner(file, individual, second, [&](std::uint32_t, std::uint32_t) {
    for (const std::uint32_t id : b.other.order) {
      const UpRecord* r = b.second.Find(id);
      if (r != nullptr && r->cls == kVisitClassBlood) {
        *married = true;
        return false;
      }
    }
    return true;
  });
}

// The first individual as an in-law: the partner through whom the path is closest, with that
// partner's blood path. Undecided when two partners or marriages are as close.
Meet in_law_path(FamilyFile* file, std::uint32_t first, std::uint32_t second, ClosestPath& out,
                 RelationPath* path) {
  MeetBuffers& b = meet_buffers();
  out.found = false;
  int closest = INT_MAX;
  bool tied = false;
  bool undecided = false;
  const Meet walked =
      for_each_partner(file, first, second, [&](std::uint32_t marriage, std::uint32_t) {
        ClosestPath blood;
        if (closest_path(file, b.other, kVisitClassBlood, blood) == Meet::kUndecided) {
          undecided = true;
          return false;
        }
        if (!blood.found) return true;
        const int length = blood.up + blood.down;
        if (length > closest) return true;
        tied = length == closest;
        closest = length;
        out = blood;
        const std::uint32_t index = Ind_FindMarriage(file, marriage, first) & kVisitMarriageMask;
        *path = {first, std::uint8_t(blood.up), std::uint8_t(blood.down),
                 std::uint16_t(kVisitClassInLaw | (blood.half ? kVisitHalf : 0) |
                               index << kVisitMarriageShift)};
        return true;
      });
  if (walked == Meet::kUndecided || undecided || tied) return Meet::kUndecided;
  return Meet::kDecided;
}

// Every node on a closest path down from the tops to the first individual (the first
// individual left out) that an in-law's record could take before the marking spreads it.
Meet spread_unhindered(FamilyFile* file, std::uint32_t second, const Heights& heights,
                       const ClosestPath& path) {
  const Ancestry& ancestry = meet_buffers().second;
  std::vector<std::uint32_t> level = path.tops;
  std::unordered_set<std::uint32_t> seen;
  for (int height = path.down; height > 0; --height) {
    std::vector<std::uint32_t> next;
    for (const std::uint32_t node : level) {
      if (!seen.insert(node).second) continue;
      if (!PedWalk_IsMarriageNode(file, node)) {
        bool married = false;
        if (married_into_blood(file, node, second, &married) == Meet::kUndecided || married) {
          return Meet::kUndecided;
        }
      }
      const UpRecord* r = ancestry.Find(node);
      const std::uint32_t via = r != nullptr && height == path.down ? r->via : 0;
      for_each_child(file, node, [&](std::uint32_t child) {
        if (child != via && heights.Of(child) == height - 1) next.push_back(child);
      });
    }
    level.swap(next);
  }
  return Meet::kDecided;
}

// The calculator's answer from the meeting search; kUndecided leaves it to the marking.
Meet meet(FamilyFile* file, std::uint32_t first, std::uint32_t second, RelCalcResult& out) {
  MeetBuffers& b = meet_buffers();
  walk_ancestry(file, second, b.second);
  if (!walk_heights(file, first, b.first, b.parents)) return Meet::kUndecided;
  ClosestPath blood;
  if (closest_path(file, b.first, kVisitClassBlood, blood) == Meet::kUndecided) {
    return Meet::kUndecided;
  }
  if (!blood.found) {
    // An in-law before the side of a partner of the second individual, then strangers.
    ClosestPath other;
    RelationPath path{};
    if (in_law_path(file, first, second, other, &path) == Meet::kUndecided) {
      return Meet::kUndecided;
    }
    if (!other.found) {
      if (closest_path(file, b.first, kVisitClassSpouse, other) == Meet::kUndecided ||
          (other.found && spread_unhindered(file, second, b.first, other) == Meet::kUndecided)) {
        return Meet::kUndecided;
      }
      if (other.found) {
        path = {first, std::uint8_t(other.up), std::uint8_t(other.down),
                std::uint16_t(kVisitClassSpouse | (other.half ? kVisitHalf : 0) |
                              other.index << kVisitMarriageShift)};
      }
    }
    out.relationship = other.found ? relationship_line(file, first, second, path)
                                   : strangers_line(file, first, second);
    return Meet::kDecided;
  }
  const int up = blood.up;
  const int down = blood.down;
  std::uint32_t common = 0;
  if (up == 0) {
    common = second;
  } else if (down == 0) {
    common = first;
  } else {
    CommonWalk walk{std::uint8_t(up), std::uint8_t(down)};
    PedWalk_Run(file, first, kWalkAllLinks, common_meet_visit, &walk);
    if (walk.undecided || walk.found == 0) return Meet::kUndecided;
    common = walk.found;
  }
  const RelationPath path{first, std::uint8_t(up), std::uint8_t(down),
                          std::uint16_t(blood.half ? kVisitHalf : 0)};
  out.relationship = relationship_line(file, first, second, path);
  out.degrees = degrees_line(up, down);
  show_common(out, file, common, first, second);
  return Meet::kDecided;
}

}  // namespace

bool RelCalc_Meet(FamilyFile* file, std::uint32_t first, std::uint32_t second, RelCalcResult* out) {
  *out = RelCalcResult{};
  if (answered_alone(file, first, second, *out)) return true;
  const bool decided = meet(file, first, second, *out) == Meet::kDecided;
  if (!decided) *out = RelCalcResult{};
  return decided;
}

RelCalcResult RelCalc_Calculate(FamilyFile* file, std::uint32_t first, std::uint32_t second) {
  RelCalcResult out;
  if (RelCalc_Meet(file, first, second, &out)) return out;
  return RelCalc_CalculateByMarking(file, first, second);
}

namespace {

// The request of the dialog that is open (the calculator is modal: one at a time).
RelCalcRequest* g_relcalc = nullptr;

FamilyFile* file_of(const RelCalcRequest* r) {
  return r != nullptr && r->document != nullptr ? r->document->file : nullptr;
}

void show_person(HWND dialog, FamilyFile* file, std::uint32_t individual, int name, int birth) {
  SetDlgItemText(dialog, name, RelCalc_NameText(file, individual).c_str());
  SetDlgItemText(dialog, birth, RelCalc_BirthText(file, individual).c_str());
}

void calculate(HWND dialog, RelCalcRequest* r) {
  for (int id : {kRelCalcRelationship, kRelCalcDegrees, kRelCalcCommonLabel, kRelCalcCommonName,
                 kRelCalcCommonBirth}) {
    SetDlgItemText(dialog, id, "");
  }
  RelCalcResult result;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { result = RelCalc_Calculate(file_of(r), r->first, r->second); });
  if (code != 0) {
    if (ErrorLevel(code) >= 5) ErrorLongJmp(code);
    ErrorClear();
    EndDialog(dialog, 0);
    return;
  }
  SetDlgItemText(dialog, kRelCalcRelationship, result.relationship.c_str());
  SetDlgItemText(dialog, kRelCalcDegrees, result.degrees.c_str());
  SetDlgItemText(dialog, kRelCalcCommonLabel, result.commonLabel.c_str());
  SetDlgItemText(dialog, kRelCalcCommonName, result.commonName.c_str());
  SetDlgItemText(dialog, kRelCalcCommonBirth, result.commonBirth.c_str());
}

void change(HWND dialog, RelCalcRequest* r, bool first) {
  if (r->document == nullptr || file_of(r) == nullptr) return;
  IndNdxRequest index;
  IndNdx_InitRequest(&index, r->document);
  index.hwndParent = dialog;
  // The index opens on the individual being changed, and a choice changes only the calculator's
  // pair, not the main window's current individual; so it offers no way to the Family Page.
  index.trackCurrent = 0;
  index.allowFamilyPage = 0;
  std::uint32_t& who = first ? r->first : r->second;
  index.individual = who;
  if (IndNdx_Box(&index) == kIndNdxChosen) {
    who = index.individual;
    show_person(dialog, file_of(r), who, first ? kRelCalcName1 : kRelCalcName2,
                first ? kRelCalcBirth1 : kRelCalcBirth2);
    calculate(dialog, r);
  }
}

INT_PTR relcalc_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  RelCalcRequest* r = g_relcalc;
  if (r == nullptr) return FALSE;
  if (message == WM_INITDIALOG) {
    r->dialog = dialog;
    show_person(dialog, file_of(r), r->first, kRelCalcName1, kRelCalcBirth1);
    show_person(dialog, file_of(r), r->second, kRelCalcName2, kRelCalcBirth2);
    calculate(dialog, r);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case kRelCalcChange1:
      change(dialog, r, true);
      return TRUE;
    case kRelCalcChange2:
      change(dialog, r, false);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int RelCalc_Command(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || state->current.file == nullptr) return 0;
  RelCalcRequest request;
  request.document = &state->current;
  FamilyFile* file = state->current.file;
  request.first = person_or_none(file, state->current.current_ind);
  request.second = RelCalc_PickSecond(file, request.first, state->current.current_mrg);
  // The walk marks relatives with the search's own mark: the search ends first.
  FindDlg_Open(&state->search, state->view_window, file, kFindClose, kFindKindNone);
  struct Open {
    RelCalcRequest* outer = g_relcalc;
    ~Open() { g_relcalc = outer; }
  } open;
  g_relcalc = &request;
  return static_cast<int>(
      GvxDlg_Box("GVXDlgRelationshipCalculator", frame, nullptr, relcalc_proc, 0));
}
