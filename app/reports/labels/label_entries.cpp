#include "app/reports/labels/label_entries.h"

#include <algorithm>
#include <new>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/format_record.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/view_items.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

constexpr ErrorCode kErrGrow = 407;
constexpr std::size_t kEntryStep = 256;

// Who already has a label. Kept here rather than in the file's mark bitmap, which is the user's
// own selection for copying and exporting and must survive a rebuild of the labels.
class Marks {
 public:
  bool has(std::uint32_t id) const { return id < bits_.size() && bits_[id]; }
  void set(std::uint32_t id) {
    if (id >= bits_.size()) bits_.resize(id + 1024);
    bits_[id] = true;
  }

 private:
  std::vector<bool> bits_;
};

struct EntryBuild {
  FamilyFile* file;
  std::uint32_t group;
  bool addresses;
  std::vector<LabelEntry>* out;
  Marks marked;
  // The live members of the group: a relative deleted since the group was made (a link left
  // behind, a stored group's entry) is nobody's household.
  std::vector<bool> members;

  bool in_group(std::uint32_t id) const { return id != 0 && id < members.size() && members[id]; }
  // The other partner of a marriage, or 0 when there is none or the record was deleted.
  std::uint32_t spouse_of(std::uint32_t person, std::uint32_t marriage) const {
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, person, marriage);
    return spouse != 0 && spouse != person && Ind_IsLive(file, spouse) ? spouse : 0;
  }
  // Each person's address owner is looked up once a build: the heads rule asks for the same
  // people many times. Only two different owners with addresses need the address compared.
  struct Owner {
    std::uint32_t id = 0;
    bool none = false;
    bool known = false;
  };
  mutable std::vector<Owner> owners;
  const Owner& owner_of(std::uint32_t person) const {
    if (person >= owners.size()) owners.resize(person + 1024);
    Owner& o = owners[person];
    if (!o.known) {
      int none = 0;
      o.id = Ind_FindAddressOwner(file, person, &none, 0);
      o.none = none != 0;
      o.known = true;
    }
    return o;
  }
  bool same_address(std::uint32_t a, std::uint32_t b) const {
    if (a == 0 || b == 0) return false;
    if (a == b) return true;
    const Owner oa = owner_of(a);
    if (oa.id == b) return true;
    const Owner ob = owner_of(b);
    if (oa.none && ob.none) return false;
    if (oa.id == ob.id) return true;
    return Ind_SameAddress(file, a, b);
  }
  bool borrowed(std::uint32_t person, std::uint32_t spouse) const {
    if (!addresses) return false;
    const std::uint32_t owner = owner_of(person).id;
    if (owner == person) return false;
    return !(spouse != 0 && owner == spouse && in_group(spouse));
  }

  void add(std::uint32_t individual, std::uint32_t marriage, std::uint16_t kind, bool borrowed) {
    if (out->size() == out->capacity()) {
      try {
        // Grown by half again at least: a step of a fixed size copies the whole list each time,
        // which over a large file is most of the build.
        out->reserve(out->size() + std::max(kEntryStep, out->size() / 2));
      } catch (const std::bad_alloc&) {
        Error(kErrGrow, 0);
      }
    }
    out->push_back(LabelEntry{file, individual, marriage, kind,
                              static_cast<std::uint8_t>(borrowed ? 1 : 0), 0});
  }

  // Each person's father and mother, looked up once a build: the heads rule climbs from
  // everybody to the grandparents, and each parent is somebody's parent or grandparent many
  // times over.
  struct Parents {
    std::uint32_t father = 0;
    std::uint32_t mother = 0;
    bool known = false;
  };
  mutable std::vector<Parents> parents;
  Parents parents_of(std::uint32_t person) const {
    if (person >= parents.size()) parents.resize(person + 1024);
    Parents& p = parents[person];
    if (!p.known) {
      p.father = Ind_GetFather(file, person, 0);
      p.mother = Ind_GetMother(file, person, 0);
      p.known = true;
    }
    return p;
  }
  // Ancestor n (2-7) of the ancestor numbering, as Ind_WalkAncestorPath finds it: the father,
  // the mother, then the father's parents and the mother's.
  std::uint32_t ancestor_of(std::uint32_t person, std::uint32_t n) const {
    const Parents p = parents_of(person);
    if (n < 4) return n == 2 ? p.father : p.mother;
    const std::uint32_t parent = n < 6 ? p.father : p.mother;
    if (parent == 0) return 0;
    const Parents g = parents_of(parent);
    return n % 2 == 0 ? g.father : g.mother;
  }

  // None of the parents and grandparents lives in the group at the person's address (the
  // answer does not change during a build, so it is kept).
  mutable std::vector<std::uint8_t> alone;  // 0 not known, 1 heads alone, 2 does not
  bool heads_alone(std::uint32_t person) const {
    if (person >= alone.size()) alone.resize(person + 1024, 0);
    if (alone[person] == 0) {
      bool heads = true;
      for (std::uint32_t n = 2; n <= 7 && heads; ++n) {
        const std::uint32_t ancestor = ancestor_of(person, n);
        if (ancestor != 0 && ancestor != person && in_group(ancestor) &&
            same_address(person, ancestor)) {
          heads = false;
        }
      }
      alone[person] = heads ? 1 : 2;
    }
    return alone[person] == 1;
  }

  bool child_at_home(std::uint32_t marriage, std::uint32_t person) const {
    const std::uint32_t count = Mrg_GetChildCount(file, marriage);
    for (std::uint32_t i = 1; i <= count; ++i) {
      const std::uint32_t child = Mrg_GetChild(file, marriage, i);
      if (child != person && in_group(child) && same_address(person, child)) return true;
    }
    return false;
  }

  bool heads(std::uint32_t person, std::uint32_t marriage) const {
    const std::uint32_t spouse = spouse_of(person, marriage);
    if (spouse != 0 && !marked.has(spouse) && in_group(spouse)) {
      return heads_alone(person) && heads_alone(spouse) && same_address(person, spouse);
    }
    return heads_alone(person) && child_at_home(marriage, person);
  }

  void add_household(std::uint32_t person, std::uint32_t marriage) {
    const std::uint32_t spouse = marriage != 0 ? spouse_of(person, marriage) : 0;
    std::uint32_t kept = marriage;
    if (spouse != 0 && spouse != person && same_address(person, spouse)) {
      marked.set(spouse);
    } else if (marriage != 0 && !child_at_home(marriage, person)) {
      kept = 0;
    }
    marked.set(person);
    add(person, kept, kLabelHousehold, borrowed(person, spouse));
  }

  void household(std::uint32_t member) {
    bool covered = false;
    for (std::uint32_t k = Ind_GetMarriageCount(file, member); k >= 1; --k) {
      const std::uint32_t marriage = Ind_GetMarriage(file, member, k);
      if (marriage == 0) continue;
      // A partner deleted since is no partner.
      const auto live = [this](std::uint32_t id) {
        return id != 0 && Ind_IsLive(file, id) ? id : 0;
      };
      const std::uint32_t husband = live(Mrg_GetHusband(file, marriage));
      const std::uint32_t wife = live(Mrg_GetWife(file, marriage));
      if (husband != 0 && husband != member && in_group(husband) && same_address(husband, member)) {
        covered = true;  // the husband's turn makes the label
        continue;
      }
      if (heads(member, marriage)) {
        add_household(member, marriage);
        covered = true;
      } else {
        const std::uint32_t spouse = spouse_of(member, marriage);
        if (spouse != 0 && in_group(spouse) && same_address(member, spouse)) covered = true;
      }
      if (husband != 0 && wife != 0 && !marked.has(wife) && in_group(wife) &&
          same_address(wife, husband) && heads(wife, marriage)) {
        add_household(wife, marriage);
        covered = true;
      }
    }
    if (!covered && !marked.has(member) && heads_alone(member)) add_household(member, 0);
  }

  void couples(std::uint32_t member) {
    const std::uint32_t count = Ind_GetMarriageCount(file, member);
    for (std::uint32_t step = 0; step < count; ++step) {
      // The last marriage first, then the others from the first on.
      const std::uint32_t k = step == 0 ? count : step;
      const std::uint32_t marriage = Ind_GetMarriage(file, member, k);
      if (marriage == 0) continue;
      const std::uint32_t spouse = spouse_of(member, marriage);
      if (spouse == 0 || Mrg_StatusNotNorO(file, marriage)) continue;
      const std::uint32_t owner = addresses ? owner_of(member).id : member;
      const bool elsewhere = owner != member && owner != spouse;
      add(member, marriage, kLabelCouple, elsewhere);
      marked.set(member);
      if (same_address(member, spouse)) marked.set(spouse);
    }
  }

  void individual(std::uint32_t member) {
    add(member, 0, kLabelIndividual, borrowed(member, 0));
    marked.set(member);
  }
};

// The format record of the view's name item: whether a person is listed by the alternate name.
FmtRecord name_record(ViewState* view) {
  if (view != nullptr) {
    for (std::uint32_t n = 1; n <= view->items.count; ++n) {
      const ViewItem* item = View_GetItem(view, n);
      if (item != nullptr && item->FieldCode == IND_NAME && (item->Flags & kItemFormatRecord))
        return item->Record;
    }
  }
  return FmtRec_Defaults();
}

class ProgressScope {
 public:
  ProgressScope() {
    WaitBox_Begin();
    WaitBox_SetRange(0, 100);
    WaitBox_SetLabel(static_cast<int>(kStrLabelEntriesProgress));
  }
  ~ProgressScope() { WaitBox_End(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
};

}  // namespace

std::uint32_t LabelEntries_Build(FamilyFile* file, ViewState* view,
                                 std::vector<LabelEntry>* entries, std::uint32_t group) {
  entries->clear();
  if (file == nullptr) return 0;
  const std::uint32_t mode =
      view != nullptr ? Style_GetValue(file, view->styleSet, 0, 0, kStyleKeyLabelOption) : 1;
  const FmtRecord record = name_record(view);
  const bool by_alternate = FmtRec_GetBit0(&record) != 0 && FmtRec_GetNumber(&record) == 0;

  EntryBuild b{file, group, view != nullptr && View_HasSpecialItem(view) != 0, entries, {}, {}, {},
               {},   {}};
  const std::uint32_t size = Group_GetCount(file, group);
  b.members.assign(Ind_Limit(file), false);
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint32_t id = Group_GetAt(file, group, i, nullptr);
    if (id != 0 && id < b.members.size() && Ind_IsLive(file, id)) b.members[id] = true;
  }

  ProgressScope progress;
  unsigned char alternate[kStoredNameSize];
  // The bar moves (and Cancel is heard) a few hundred times, not once a member: each step
  // repaints the box.
  const std::uint32_t stride = std::max<std::uint32_t>(1, size / 256);
  for (std::uint32_t i = 0; i < size; ++i) {
    if (i % stride == 0) WaitBox(i, size, 1);
    int alias = 0;
    const std::uint32_t member = Group_GetAt(file, group, i, &alias);
    if (!b.in_group(member)) continue;
    if (!by_alternate) {
      if (alias != 0) continue;
    } else if (alias == 0) {
      // Listed under the alternate name: the primary entry of someone who has one is skipped.
      const StoredName aka = Name_OfBytes(Ind_GetName(file, member, IND_AKA, alternate));
      if (Name_IsEmpty(&aka) == 0) continue;
    }
    if (b.marked.has(member)) continue;
    switch (mode) {
      case kLabelIndividual:
        b.individual(member);
        break;
      case kLabelCouple:
        b.couples(member);
        break;
      default:
        b.household(member);
        break;
    }
  }
  WaitBox(size, size == 0 ? 1 : size, 1);
  return static_cast<std::uint32_t>(entries->size());
}
