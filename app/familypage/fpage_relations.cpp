// Other Spouses and Other Parents from the Family Page: going to another marriage of the
// husband or wife, or starting one with a new spouse; going to another parent family of a child,
// or giving it new parents (with its brothers and sisters when the user wants).
#include <string>

#include "app/familypage/fpage_edit.h"
#include "app/familypage/relation_dialogs.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/store/field_table.h"
#include "platform/win/message_box.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr unsigned kStringSiblingsToo = 6035;
constexpr unsigned kStringChildrenToNewSpouse = 6061;
constexpr int kNameFormatPlain = 30;
constexpr int kStepRelation = 4;
constexpr std::uint32_t kMostParentFamilies = 99;

// No child of the marriage may take one more parent family.
bool children_have_room(FamilyFile* file, std::uint32_t m) {
  const std::uint32_t n = Mrg_GetChildCount(file, m);
  for (std::uint32_t i = 1; i <= n; ++i) {
    if (Ind_GetParentsCount(file, Mrg_GetChild(file, m, i)) >= kMostParentFamilies) return false;
  }
  return true;
}

bool ask(FamPageState* r, unsigned id, std::uint32_t person) {
  const std::string name = Ind_FormatName(FamPage_File(r), person, 0, kNameFormatPlain, 1, 0);
  return MsgBox_StringId(r->hwndPage, id, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                         name.c_str()) == IDYES;
}

std::uint8_t link_of(FamilyFile* file, std::uint32_t child, std::uint32_t m) {
  const std::uint32_t at = Ind_FindParents(file, m, child);
  return at != 0 ? Ind_GetParentLink(file, child, at).relation : kParentLinkNatural;
}

// The relation to a parent of the new family: a natural relation stays natural only for the
// natural parent, and the natural parent is always natural.
int relation_to(int chosen, std::uint32_t parent, std::uint32_t natural, bool has_parents) {
  if (!has_parents || parent == 0) return chosen;
  if (chosen == 1 && parent != natural) return kStepRelation;
  if (chosen != 1 && parent == natural) return 1;
  return chosen;
}

}  // namespace

void FamPage_OtherSpouses(FamPageState* r, std::uint32_t p) {
  FamilyFile* file = FamPage_File(r);
  if (file == nullptr || p == 0 || (p != r->husband && p != r->wife)) return;
  if (Ind_GetMarriageCount(file, p) == 0) return;
  const bool husband = p == r->husband;
  FamPage_EndEdit(r, kFpOpSettle, false, true);
  // The dialog marks the preferred marriage by its number: one out of range (0, or past a
  // marriage since removed) becomes the last marriage first.
  const std::uint32_t count = Ind_GetMarriageCount(file, p);
  const std::uint32_t preferred = Ind_GetNumber(file, p, IND_PREF_MRG);
  if (preferred == 0 || preferred > count) Ind_SetNumber(file, p, IND_PREF_MRG, count);
  std::uint32_t chosen = r->marriage;
  const std::int32_t result = OtherSpouse_Dialog(file, p, &chosen, 1, r->hwndPage, r->readOnly, 0);
  if (result == 1) {
    if (chosen == r->marriage) return;
    FamPage_PushHistory(r, p, chosen);
    FamPage_SetCurrent(r, chosen, p, 0, false, true, 0);
    return;
  }
  if (result != 2) return;
  FamPage_EndEdit(r, kFpOpNewSpouse, false, false);
  std::uint32_t made = 0;
  const std::uint32_t m = r->marriage;
  if (m != 0 && Mrg_GetChildCount(file, m) != 0 && children_have_room(file, m) &&
      ask(r, kStringChildrenToNewSpouse, p)) {
    made = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, p, made, husband ? 1 : 0, 0);
    const std::uint32_t n = Mrg_GetChildCount(file, m);
    for (std::uint32_t i = 1; i <= n; ++i) {
      const std::uint32_t child = Mrg_GetChild(file, m, i);
      const std::uint8_t b = link_of(file, child, m);
      // The missing partner is a step-parent to the children brought along.
      const std::uint8_t moved = husband
                                     ? ParentLink_Make(ParentLink_FatherRelation(b), kStepRelation,
                                                       ParentLink_FatherFlag(b), 0)
                                     : ParentLink_Make(kStepRelation, ParentLink_MotherRelation(b),
                                                       0, ParentLink_MotherFlag(b));
      Mrg_InsertChild(file, made, moved, child, 0, 0);
    }
  }
  FamPage_SetCurrent(r, made, p, 0, true, true, 0);
}

void FamPage_OtherParents(FamPageState* r, std::uint32_t c) {
  FamilyFile* file = FamPage_File(r);
  if (file == nullptr || c == 0 || c == r->husband || c == r->wife) return;
  FamPage_EndEdit(r, kFpOpOtherParents, false, true);
  std::uint32_t position = r->marriage != 0 ? Ind_FindParents(file, r->marriage, c) : 0;
  if (position == 0) position = 1;
  ParentLink link{};
  std::uint32_t kept = 0;
  std::int32_t keep_father = 0;
  std::int32_t keep_mother = 0;
  const std::int32_t result =
      OtherParents_Dialog(file, c, static_cast<std::uint16_t>(position), &link, &kept, &keep_father,
                          &keep_mother, 1, r->hwndPage, r->readOnly);
  if (result == 1) {
    if (link.mrg != 0 && link.mrg != r->marriage) {
      FamPage_SetCurrent(r, link.mrg, 0, c, false, true, 0);
    }
    return;
  }
  if (result != 2) return;
  FamPage_EndEdit(r, kFpOpOtherParents, false, false);
  const std::uint32_t m = r->marriage;
  const bool siblings = m != 0 && Mrg_GetChildCount(file, m) > 1 && children_have_room(file, m) &&
                        ask(r, kStringSiblingsToo, c);
  const bool kept_parent = kept != 0 && (keep_father != 0 || keep_mother != 0);
  const int father_rel = ParentLink_FatherRelation(link.relation);
  const int mother_rel = ParentLink_MotherRelation(link.relation);
  std::uint32_t made = 0;
  if (!kept_parent && !siblings) {
    // The new parents are typed later; the relations wait for them.
    r->nextFatherRel = father_rel;
    r->nextMotherRel = mother_rel;
    r->keepRelations = 1;
  } else {
    made = Fam_NewMarriage(file);
    if (kept_parent) {
      const std::uint32_t parent =
          keep_father != 0 ? Mrg_GetHusband(file, kept) : Mrg_GetWife(file, kept);
      if (parent != 0) Fam_AttachSpouse(file, parent, made, keep_father != 0 ? 1 : 0, 0);
    }
    if (!siblings) {
      Mrg_InsertChild(file, made, ParentLink_Make(father_rel, mother_rel, 0, 0), c, 0, 0);
    } else {
      const std::uint32_t father = Mrg_GetHusband(file, made);
      const std::uint32_t mother = Mrg_GetWife(file, made);
      const std::uint32_t n = Mrg_GetChildCount(file, m);
      for (std::uint32_t i = 1; i <= n; ++i) {
        const std::uint32_t child = Mrg_GetChild(file, m, i);
        const bool has_parents = Ind_GetParentsCount(file, child) != 0;
        const int f = relation_to(father_rel, father, Ind_GetFather(file, child, 1), has_parents);
        const int w = relation_to(mother_rel, mother, Ind_GetMother(file, child, 1), has_parents);
        Mrg_InsertChild(file, made, ParentLink_Make(f, w, 0, 0), child, 0, 0);
      }
    }
  }
  FamPage_SetCurrent(r, made, 0, c, true, true, 0);
}
