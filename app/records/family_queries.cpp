// Family queries and bulk edits.
#include "app/records/family_queries.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_order.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/store/progress.h"
#include "app/store/text_chain.h"
#include "app/store/undo_steps.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

// The order here is only the order of testing. Telephone and e-mail are left out on purpose of the
// loops: Ind_HasAddress tests them separately, and Ind_SameAddress does not compare them at all.
constexpr unsigned kAddressFields[] = {IND_STREET_1, IND_STREET_2, IND_CITY,
                                       IND_STATE,    IND_ZIP,      IND_COUNTRY};

// One line of the address: the part of the address chain the field's code names.
std::u16string line(FamilyFile* file, std::uint32_t individual, unsigned code) {
  const std::uint32_t chain = Ind_GetFactLineEx(file, individual, code, 0);
  if (chain == 0) return {};
  // A code without a table row reads part 0 of the chain.
  const FieldCodeInfo* row = FieldTable_Row(code);
  int index = row != nullptr ? row->part : 0;
  const char16_t* text = Line_Locate(file, chain, &index);
  // Text counts only when Line_Locate leaves index at 0. Otherwise the line reads as empty, so
  // callers cannot tell a missing line from a blank one.
  return text != nullptr && index == 0 ? std::u16string(text) : std::u16string();
}

// Screens out id 0, so an absent spouse or parent can be passed in directly.
bool has_address(FamilyFile* file, std::uint32_t individual, int with_email) {
  return individual != 0 && Ind_HasAddress(file, individual, with_email);
}

// Ancestors (up) or descendants (down) of a reach b; every person is looked at once.
bool walk_reaches(FamilyFile* file, std::uint32_t a, std::uint32_t b, bool up) {
  std::vector<std::uint32_t> todo{a};
  // Entering a itself at the start means the walk never reports a as its own relative, and a loop
  // in the links cannot keep it running.
  std::unordered_set<std::uint32_t> seen{a};
  while (!todo.empty()) {
    const std::uint32_t p = todo.back();
    todo.pop_back();
    std::vector<std::uint32_t> next;
    if (up) {
      for (std::uint32_t i = 1, n = Ind_GetParentsCount(file, p); i <= n; ++i) {
        const std::uint32_t family = Ind_GetParents(file, p, i);
        if (family == 0) continue;
        next.push_back(Mrg_GetHusband(file, family));
        next.push_back(Mrg_GetWife(file, family));
      }
    } else {
      for (std::uint32_t i = 1, n = Ind_GetMarriageCount(file, p); i <= n; ++i) {
        const std::uint32_t family = Ind_GetMarriage(file, p, i);
        for (std::uint32_t c = 1, m = family ? Mrg_GetChildCount(file, family) : 0; c <= m; ++c)
          next.push_back(Mrg_GetChild(file, family, c));
      }
    }
    for (std::uint32_t q : next) {
      // Absent parents come in as 0 and are dropped here. The insert fails for a person already
      // met through another family, for example when two lines share an ancestor.
      if (q == 0 || !seen.insert(q).second) continue;
      if (q == b) return true;
      todo.push_back(q);
    }
  }
  return false;
}

bool reaches(FamilyFile* file, SearchContext* context, std::uint32_t a, std::uint32_t b) {
  if (const auto walk = Data_Hooks().PedWalk_Reaches; walk != nullptr)
    return walk(file, context, a, b);
  // The two directions are walked separately, so only people in direct line count. A sibling, who
  // needs one step up and one down, is not reached.
  return walk_reaches(file, a, b, true) || walk_reaches(file, a, b, false);
}

// Looks only in a's list. With b equal to 0, a marriage that lacks the other spouse would match.
bool spouse_of(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  for (std::uint32_t i = 1, n = Ind_GetMarriageCount(file, a); i <= n; ++i) {
    const std::uint32_t m = Ind_GetMarriage(file, a, i);
    if (m != 0 && Mrg_GetSpouseOf(file, a, m) == b) return true;
  }
  return false;
}

StoredName name_of(FamilyFile* file, std::uint32_t individual) {
  StoredName name{};
  Ind_GetNameEx(file, individual, IND_NAME, name.bytes, 0);
  return name;
}

// Acts only when mrg is the current marriage: the preference drops to 0 and the dialog hook, if
// set, gets the current individual with no marriage. Otherwise nothing changes.
void set_current_marriage(FamilyFile* file, SearchContext* context, std::uint32_t mrg) {
  if (Prefs_GetCurrentMrg(file) != mrg) return;
  Prefs_SetCurrentMrg(file, 0);
  const std::uint32_t ind = Prefs_GetCurrentInd(file);
  if (const auto tell = Data_Hooks().FindDlg_SetCurrent; tell != nullptr) tell(context, ind, 0);
}

// Takes the individual out of a family; a family left with fewer than two members loses the last
// one too and is deleted.
void leave_family(FamilyFile* file, SearchContext* context, std::uint32_t individual,
                  std::uint32_t family, bool as_spouse, EmptiedFamily emptied, void* arg) {
  // k becomes the number of members left besides the individual. A couple without children gives 1
  // when one spouse leaves, so the family goes; with one child it gives 2 and the family stays.
  std::uint32_t k = 0;
  if (as_spouse) {
    // Must be read before the removal. Once a husband's role is cleared, Mrg_GetSpouseOf would no
    // longer recognise him as husband and would return the emptied husband role instead of the
    // wife.
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, individual, family);
    k = (spouse != 0 ? 1 : 0) + Mrg_GetChildCount(file, family);
    Ind_RemoveMarriage(file, individual, family);
  } else {
    k = (Mrg_GetHusband(file, family) != 0 ? 1 : 0) + (Mrg_GetWife(file, family) != 0 ? 1 : 0);
    Mrg_RemoveChild(file, family, individual);
    // Counted after the removal, so the departing child is not included.
    k += Mrg_GetChildCount(file, family);
  }
  if (k >= 2) return;
  const std::uint32_t husband = Mrg_GetHusband(file, family);
  const std::uint32_t wife = Mrg_GetWife(file, family);
  // At most one member remains here, so a single branch is enough to empty the family: the
  // remaining spouse, or else the only child.
  if (husband != 0 || wife != 0) {
    Ind_RemoveMarriage(file, husband != 0 ? husband : wife, family);
  } else if (Mrg_GetChildCount(file, family) != 0) {
    Mrg_RemoveChild(file, family, Mrg_GetChild(file, family, 1));
  }
  // A callback takes the place of Mrg_Delete, so the record's fate is then the callback's job.
  // Either way the family has already lost its last member.
  if (emptied != nullptr) {
    emptied(file, family, arg);
  } else {
    Mrg_Delete(file, family);
  }
  set_current_marriage(file, context, family);
}

// Both loops fetch a family afresh each time instead of counting positions, because leave_family
// shortens the list they read. They end only because each pass removes one link. Links go first,
// so that no family still names the individual when the record is deleted.
void delete_one(FamilyFile* file, SearchContext* context, std::uint32_t i,
                EmptiedFamily emptied = nullptr, void* arg = nullptr) {
  while (Ind_GetMarriageCount(file, i) != 0) {
    std::uint32_t family = Ind_GetPreferredMarriage(file, i);
    if (family == 0) family = Ind_GetMarriage(file, i, 1);
    leave_family(file, context, i, family, true, emptied, arg);
  }
  while (Ind_GetParentsCount(file, i) != 0) {
    std::uint32_t family = Ind_GetPreferredParents(file, i);
    if (family == 0) family = Ind_GetParents(file, i, 1);
    leave_family(file, context, i, family, false, emptied, arg);
  }
  const DataHooks& seams = Data_Hooks();
  // The hook hears of the deletion while the record still exists.
  if (seams.FindDlg_OnRecordDeleted != nullptr) seams.FindDlg_OnRecordDeleted(context, i);
  Ind_Delete(file, i);
  if (Prefs_GetCurrentInd(file) == i) {
    // A deleted current individual is replaced by the first entry of name index 0, or by 0 when
    // that index is empty.
    const std::uint32_t first =
        NameIndex_GetCount(file, 0) != 0 ? NameIndex_GetAt(file, 0, 0, nullptr) : 0;
    Prefs_SetCurrentInd(file, first);
    const std::uint32_t mrg = Prefs_GetCurrentMrg(file);
    if (seams.FindDlg_SetCurrent != nullptr) seams.FindDlg_SetCurrent(context, first, mrg);
  }
}

}  // namespace

// A telephone number alone is enough for true; an e-mail address alone is enough only with
// with_email.
bool Ind_HasAddress(FamilyFile* file, std::uint32_t individual, int with_email) {
  // The address lines, the telephone and the e-mail are parts of one chain in the record: a
  // person without it has none of them, which one read says.
  if (Ind_GetFactLineEx(file, individual, IND_STREET_1, 0) == 0) return false;
  for (unsigned code : kAddressFields)
    if (!line(file, individual, code).empty()) return true;
  if (!line(file, individual, IND_PHONE).empty()) return true;
  return with_email && !line(file, individual, IND_EMAIL).empty();
}

// All conditions must hold: the preference is on, IND_DATE_1 is empty, and a birth date exists
// that DateIsPrivate accepts. A person without a birth date is therefore not private.
bool Ind_IsPrivateBirth(FamilyFile* file, std::uint32_t individual) {
  if (!Prefs_GetFlag4000(file)) return false;
  if (Ind_GetFactDateEx(file, individual, IND_DATE_1, 0) != DateEmpty()) return false;
  const PackedDate birth = Ind_GetFactDateEx(file, individual, IND_DATE_0, 0);
  return birth != DateEmpty() && DateIsPrivate(birth);
}

// Tries the individual, then the spouse of the last marriage, then the mother and the father of
// parent family 1. When nobody has an address it returns the individual with *none_found set to 1,
// so the returned id alone does not prove an address. Id 0 gives 0 and leaves *none_found at 0.
std::uint32_t Ind_FindAddressOwner(FamilyFile* file, std::uint32_t individual, int* none_found,
                                   int with_email) {
  if (none_found != nullptr) *none_found = 0;
  if (individual == 0) return 0;
  if (Ind_HasAddress(file, individual, with_email)) return individual;
  // For a private birth, the relatives' addresses are not consulted.
  if (!Ind_IsPrivateBirth(file, individual)) {
    const std::uint32_t count = Ind_GetMarriageCount(file, individual);
    const std::uint32_t last = count != 0 ? Ind_GetMarriage(file, individual, count) : 0;
    // The spouse is considered only when the marriage's status is 3 or 4.
    if (last != 0 && !Mrg_StatusNotNorO(file, last)) {
      const std::uint32_t spouse = Mrg_GetSpouseOf(file, individual, last);
      if (has_address(file, spouse, with_email)) return spouse;
    }
    const std::uint32_t family =
        Ind_GetParentsCount(file, individual) != 0 ? Ind_GetParents(file, individual, 1) : 0;
    if (family != 0) {
      for (std::uint32_t parent : {Mrg_GetWife(file, family), Mrg_GetHusband(file, family)})
        if (has_address(file, parent, with_email)) return parent;
    }
  }
  if (none_found != nullptr) *none_found = 1;
  return individual;
}

// Compares the owners found by Ind_FindAddressOwner, not just the two records. Two children
// without addresses of their own who both resolve to their mother match by owner id, with no line
// compared.
bool Ind_SameAddress(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  if (a == b) return true;
  int none_a = 0, none_b = 0;
  const std::uint32_t owner_a = Ind_FindAddressOwner(file, a, &none_a, 0);
  if (owner_a == b) return true;
  const std::uint32_t owner_b = Ind_FindAddressOwner(file, b, &none_b, 0);
  // Needed before the line comparison: two people without any address would have equal empty lines
  // throughout and would otherwise count as sharing one.
  if (none_a && none_b) return false;
  if (owner_a == owner_b) return true;
  for (unsigned code : kAddressFields)
    if (line(file, owner_a, code) != line(file, owner_b, code)) return false;
  return true;
}

bool Mrg_StatusNotNorO(FamilyFile* file, std::uint32_t marriage) {
  const int status = Mrg_GetStatus(file, marriage, MRG_STATUS);
  return status != 3 && status != 4;
}

char* Ind_TitleText(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                    int second_form) {
  char* out = FactText_Buffer();
  if (individual == 0) return out;
  char16_t title[kTitleCells] = {};
  Ind_GetTitle(file, individual, IND_TITLE, title);
  // A stored title takes precedence over any salutation, whatever the sex or marriage.
  if (title[0] != u'\0') return Ind_GetFactText(file, individual, IND_TITLE, 0);
  const unsigned sex = Ind_GetSex(file, individual, IND_SEX);
  if (sex != 1 && sex != 2) return out;
  unsigned salutation = 0;
  if (marriage != 0 && Mrg_GetKind(file, marriage, MRG_KIND) == 2) {
    // In a marriage of kind 2 age plays no part: a man gets number 0, and second_form matters only
    // for a woman.
    salutation =
        sex == 2 && !second_form ? kSalutationWoman : (sex == 2 ? kSalutationMarriedWoman : 0);
  } else {
    std::uint16_t status = 0;
    const PackedDate today = DateSystem();
    const int age = Fact_AgeAtDate(file, individual, date_low(today), date_high(today), &status);
    const int limit = Prefs_GetChildAgeLimit(file);
    // An age that is unknown or cannot be computed counts as having reached the limit. With a
    // limit of 18, a man of 30 gets 1 and a girl of 12 gets base 2, then 2 + 3 = 5.
    const unsigned base =
        (status == kAgeNotComputable || status == kAgeNoDate || age >= limit) ? 1 : 2;
    salutation = sex == 1 ? base : base + 3;
  }
  Prefs_GetSalutation(file, int(salutation), out, kFactTextBufferSize);
  return out;
}

// n is an ancestor number in binary: the highest set bit stands for the individual, and each lower
// bit is a step up, 0 to the father and 1 to the mother. For n = 6 (110) the steps are mother,
// then father, giving the mother's father; n = 1 gives the individual. A missing parent ends the
// walk with 0.
std::uint32_t Ind_WalkAncestorPath(FamilyFile* file, std::uint32_t individual, std::uint32_t n,
                                   int natural_only) {
  // Without a set bit the search for the top bit below would run past bit 0.
  if (n == 0) return 0;
  int top = 31;
  while (!(n & (1u << top))) --top;
  std::uint32_t person = individual;
  for (int bit = top - 1; bit >= 0 && person != 0; --bit)
    person = (n & (1u << bit)) ? Ind_GetMother(file, person, natural_only)
                               : Ind_GetFather(file, person, natural_only);
  return person;
}

bool Ind_HasSiblings(FamilyFile* file, std::uint32_t individual) {
  const std::uint32_t family = Ind_GetPreferredParents(file, individual);
  // The count includes the individual, hence more than 1. Children of other parent families are
  // not considered.
  return family != 0 && Mrg_GetChildCount(file, family) > 1;
}

bool Ind_CanBeDuplicates(FamilyFile* file, SearchContext* context, std::uint32_t a,
                         std::uint32_t b) {
  if (a == b) return false;
  // The flag blocks the pair only when both carry it; one flagged person can still match an
  // unflagged one.
  if (Ind_GetFlag(file, a, IND_DONT_MAKE_SAME) && Ind_GetFlag(file, b, IND_DONT_MAKE_SAME))
    return false;
  bool result = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // An early return leaves result at false, so people in direct line or with too many marriages
    // between them are rejected.
    if (reaches(file, context, a, b) || reaches(file, context, b, a)) return;
    if (Ind_GetMarriageCount(file, a) + Ind_GetMarriageCount(file, b) >= kMaxSharedMarriages)
      return;
    // Asked from both sides, since spouse_of reads only the first person's marriages.
    result = !spouse_of(file, a, b) && !spouse_of(file, b, a);
  });
  if (code == 0) return result;
  // kErrNoSearch is absorbed and answered with false; every other error is raised again for the
  // caller.
  if (code != kErrNoSearch) ErrorLongJmp(code);
  ErrorClear();
  return false;
}

// Searches outward from the individual's place in name index 0, first forward, then backward, and
// returns the first match. From position 5 it looks at 6, 7 and so on, then at 4, 3 and down.
// Without a birth date there is no search.
std::uint32_t Ind_FindDuplicate(FamilyFile* file, SearchContext* context,
                                std::uint32_t individual) {
  const std::uint32_t p = NameIndex_FindPosition(file, individual, 0, 0);
  const std::uint32_t count = NameIndex_GetCount(file, 0);
  if (p >= count) return 0;
  const StoredName name = name_of(file, individual);
  const PackedDate birth = Ind_GetFactDateEx(file, individual, IND_DATE_0, 0);
  if (birth == DateEmpty()) return 0;
  auto look = [&](std::uint32_t q, std::uint32_t* found) {
    int kind = 0;
    const std::uint32_t other = NameIndex_GetAt(file, q, 0, &kind);
    const PackedDate other_birth = Ind_GetFactDateEx(file, other, IND_DATE_0, 0);
    // Returning false ends the scan in this direction, so only an unbroken run of neighbours with
    // the same birth date is examined. A neighbour with that date but another name is passed over
    // and the scan goes on.
    if (other_birth == DateEmpty() || DateCompare(birth, other_birth) != 0) return false;
    const StoredName other_name = name_of(file, other);
    if (*found == 0 && Name_Compare(&name, &other_name) == 0 &&
        Ind_CanBeDuplicates(file, context, individual, other))
      *found = other;
    return true;
  };
  std::uint32_t found = 0;
  for (std::uint32_t q = p + 1; q < count && found == 0 && look(q, &found); ++q) {
  }
  // q stays one above the position examined, so the unsigned counter stops at 0 instead of
  // wrapping.
  for (std::uint32_t q = p; q > 0 && found == 0 && look(q - 1, &found); --q) {
  }
  return found;
}

void Ind_DetachAndDelete(FamilyFile* file, SearchContext* context, std::uint32_t individual,
                         EmptiedFamily emptied, void* arg) {
  // Repeating the call for a deleted individual does nothing.
  if (individual == 0 || Ind_GetFlag(file, individual, IND_DELETED)) return;
  delete_one(file, context, individual, emptied, arg);
}

void Ind_DeleteFlagged(FamilyFile* file, SearchContext* context, unsigned field) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const std::uint32_t count = Ind_Limit(file);
    ProgressLevel progress(0, 100, kStringDeletingMarked);
    // Ids start at 1 and Ind_Limit is exclusive. The limit is read once, before any deletion.
    for (std::uint32_t i = 1; i < count; ++i) {
      WaitBox(i, count, 0);
      if (Ind_GetFlag(file, i, IND_DELETED) || !Ind_GetFlag(file, i, field)) continue;
      delete_one(file, context, i);
    }
  });
  if (code == 0) return;
  // After a failure the undo step is toggled and a new one begun before the same error goes on to
  // the caller, who must therefore expect a fresh step to be open.
  Undo_Toggle(file);
  Undo_Begin(file, 0);
  ErrorLongJmp(code);
}
