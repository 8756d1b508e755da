// Attach Child and Attach Spouse: an individual already in the file, picked in the Index of
// Individuals, is linked to the couple the page shows. Every check runs before the undo step
// begins, so a refusal or a No changes nothing; the links are made in one step.
#include <cstdint>
#include <string>

#include "app/familypage/fpage_edit.h"
#include "app/familypage/fpage_people.h"
#include "app/familypage/ind_ndx.h"
#include "app/familypage/random_edit.h"
#include "app/familypage/relation_dialogs.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "platform/win/message_box.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Links a picked individual to the couple shown, as a missing spouse or as a child. Both commands
// run under run_attach, which turns away an empty page and catches a failed ancestor walk. Each
// then tests the link limit, picks until FamPage_SpouseRefused or FamPage_ChildRefused lets
// someone through, asks its questions, ends the current edit, gets a marriage from
// marriage_for_page, links into it and refreshes the page. The page record carries the couple
// between these steps, and its randomEditRunning switches picks and questions to the self-test's
// own answers.
constexpr int kNameFormatPlain = 30;
constexpr ErrorCode kErrWalkTooDeep = 427;

constexpr unsigned kStringBothSpousesShown = 6016;
constexpr unsigned kStringTooManySpouses = 6017;
constexpr unsigned kStringPickSpouse = 6018;
constexpr unsigned kStringChildLimit = 6019;
constexpr unsigned kStringIllegalSpouse = 6021;
constexpr unsigned kStringEmptyPage = 6023;
constexpr unsigned kStringSpouseDatesConflict = 6024;
constexpr unsigned kStringAttachSpouse = 6025;
constexpr unsigned kStringAttached = 6026;
constexpr unsigned kStringPickSpouseOf = 6027;
constexpr unsigned kStringIllegalChild = 6032;
constexpr unsigned kStringChildBornBefore = 6033;
constexpr unsigned kStringSiblingsTooMany = 6034;
constexpr unsigned kStringSiblingsToo = 6035;
constexpr unsigned kStringAttachChild = 6036;
constexpr unsigned kStringAttachChildren = 6037;
constexpr unsigned kStringPickChild = 6045;
constexpr unsigned kStringPickChildOf = 6046;
constexpr unsigned kStringPickChildOfBoth = 6047;
constexpr unsigned kStringSiblingsBarred = 6060;
constexpr std::uint32_t kHelpAttachSpouse = 16020000;
constexpr std::uint32_t kHelpAttachChild = 16010000;
constexpr int kFpOpAttachChild = 5;
constexpr int kFpOpAttachSpouse = 7;

// Person 0 gives an empty text, so messages naming both partners can still be formatted when the
// page shows only a lone child.
std::string name_of(FamilyFile* file, std::uint32_t person) {
  return person != 0 ? Ind_FormatName(file, person, 0, kNameFormatPlain, 1, 0) : "";
}

// Because a question counts as Yes in the self-test, a choice that must be able to go either way
// there needs its own branch, as the siblings question in attach_child has.
template <typename... Args>
int box(FamPageState* r, unsigned id, UINT style, const Args&... args) {
  // The self-test asks nothing: a question counts as Yes, a message is not shown.
  if (r->randomEditRunning != 0) return IDYES;
  return MsgBox_StringId(r->hwndPage, id, style, args...);
}

// The individual picked in the Index of Individuals, 0 when the user cancelled.
std::uint32_t pick(FamPageState* r, const std::string& title, std::uint32_t help) {
  // The self-test picks for itself.
  if (r->randomEditRunning != 0) return RandomEdit_Chosen(r);
  IndNdxRequest req;
  IndNdx_InitRequest(&req, r->owner);
  req.allowFamilyPage = 0;
  req.trackCurrent = 0;
  req.allowOptions = 0;
  req.helpContext = help;
  // The request holds a pointer into title, so the string must live until IndNdx_Box returns; both
  // callers keep it in a local.
  req.titleText = title.c_str();
  return IndNdx_Box(&req) == kIndNdxChosen ? req.individual : 0;
}

// An empty date and one marked unknown both fail, so a person without a usable date never causes a
// date warning.
bool known(PackedDate date) { return date != DateEmpty() && DateIsUnknown(date) == 0; }

// True when a died before b was born, both dates known.
bool died_before_born(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  // The test is one-way and strict: a death in 1850 against a birth in 1860 gives true, equal
  // dates give false. attach_spouse calls it twice with the persons swapped to cover both orders.
  const PackedDate death = Ind_GetFactDate(file, a, IND_DATE_1);
  const PackedDate birth = Ind_GetFactDate(file, b, IND_DATE_0);
  return known(death) && known(birth) && DateCompare(death, birth) < 0;
}

// The page's marriage, or a new one holding whoever the page shows.
std::uint32_t marriage_for_page(FamPageState* r, bool lone_child_first) {
  // Creates a marriage when the page has none, so it may be called only after FamPage_EndEdit has
  // begun the undo step. The new number goes into the record at once.
  FamilyFile* file = FamPage_File(r);
  if (r->marriage != 0) return r->marriage;
  const std::uint32_t m = Fam_NewMarriage(file);
  r->marriage = m;
  if (r->husband != 0) {
    Fam_AttachSpouse(file, r->husband, m, 1, 0);
  } else if (r->wife != 0) {
    Fam_AttachSpouse(file, r->wife, m, 0, 0);
  } else if (r->loneChild != 0) {
    // The masks keep each relation within 0-7. The two pending relations are used up here and go
    // back to 1 (natural), so that they do not carry over to a later child.
    const std::uint8_t link = ParentLink_Make(r->nextFatherRel & 7, r->nextMotherRel & 7, 0, 0);
    r->nextFatherRel = r->nextMotherRel = 1;
    Mrg_InsertChild(file, m, link, r->loneChild, 0, lone_child_first ? 1 : 0);
  }
  return m;
}

// k must be a real individual: on a page with neither marriage nor lone child, loneChild is 0 and
// a k of 0 would count as a child.
bool is_child_of_page(const FamPageState* r, std::uint32_t k) {
  FamilyFile* file = FamPage_File(r);
  if (r->marriage != 0) return Mrg_FindChild(file, r->marriage, k) != 0;
  return k == r->loneChild;
}

// True when k is found among the ancestors of the husband or wife; making k their child would
// close a circle of descent. A line too deep for the walk leaves through kErrWalkTooDeep, which
// run_attach catches.
bool ancestor_of_a_parent(const FamPageState* r, std::uint32_t k) {
  FamilyFile* file = FamPage_File(r);
  return (r->husband != 0 && PedWalk_Count(file, r->husband, k)) ||
         (r->wife != 0 && PedWalk_Count(file, r->wife, k));
}

// The relation of a sibling to the parents of M: a natural relation to someone else becomes
// step (4), a relation to its own natural parent becomes natural.
int adjust(int relation, std::uint32_t parent, std::uint32_t natural) {
  // With parent 12 and natural parent 30, relation 1 becomes 4; with both 30, relation 4 becomes
  // 1. When either is 0 there is nothing to compare and the relation stays as chosen.
  if (relation == 1 && parent != 0 && natural != 0 && parent != natural) return 4;
  if (relation != 1 && parent != 0 && natural != 0 && parent == natural) return 1;
  return relation;
}

void attach_spouse(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  // The partner already shown, or 0 when the page has only a lone child; FamPage_AttachSpouse has
  // ruled out a page with both.
  const std::uint32_t p = r->husband != 0 ? r->husband : r->wife;
  if (p != 0 && Ind_GetMarriageCount(file, p) >= kFamLinkLimit) {
    box(r, kStringTooManySpouses, MB_OK | MB_ICONINFORMATION, name_of(file, p));
    RandomEdit_Append(r, " (too many spouses)\r\n");
    return;
  }
  const std::string title =
      p != 0 ? osprintf_string(String_Load(kStringPickSpouseOf), name_of(file, p))
             : std::string(String_Load(kStringPickSpouse));
  std::uint32_t s = 0;
  // Only a refused pick goes round again; cancelling the index ends the command with nothing
  // changed.
  for (;;) {
    s = pick(r, title, kHelpAttachSpouse);
    if (s == 0) return;
    if (!FamPage_SpouseRefused(r, s)) break;
    // The self-test would pick the same one again: a refusal ends its step.
    if (r->randomEditRunning != 0) {
      RandomEdit_Append(r, " (illegal spouse)\r\n");
      return;
    }
    box(r, kStringIllegalSpouse, MB_OK | MB_ICONEXCLAMATION);
  }
  const bool conflict = p != 0 && (died_before_born(file, p, s) || died_before_born(file, s, p));
  const UINT style = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
  const int answer =
      conflict ? box(r, kStringSpouseDatesConflict, style, name_of(file, s), name_of(file, p))
               : box(r, kStringAttachSpouse, style, name_of(file, s), name_of(file, p));
  if (answer != IDYES) return;
  FamPage_EndEdit(r, kFpOpAttachSpouse, false, true);
  const std::uint32_t m = marriage_for_page(r, false);
  // A woman takes the wife's place if it is free; anyone else takes the husband's place first.
  // When the preferred place is taken, the other is used: a woman attached to a page showing only
  // a wife goes in as husband.
  if (Ind_GetSex(file, s, IND_SEX) == kSexFemale && Mrg_GetWife(file, m) == 0) {
    Mrg_SetLink(file, m, MRG_WIFE, 0, s);
  } else if (Mrg_GetHusband(file, m) == 0) {
    Mrg_SetLink(file, m, MRG_HUSBAND, 0, s);
  } else {
    Mrg_SetLink(file, m, MRG_WIFE, 0, s);
  }
  Mrg_FixSpouseOrder(file, m);
  // The side is read back from the marriage, not remembered from the branch above, because
  // Mrg_FixSpouseOrder comes in between.
  Fam_AttachSpouse(file, s, m, Mrg_GetHusband(file, m) == s ? 1 : 0, 1);
  FamPage_SetCurrent(r, m, 0, 0, false, false, 0);
  box(r, kStringAttached, MB_OK | MB_ICONINFORMATION);
  RandomEdit_Append(r, "\r\n");
}

// Links k to the couple and, if wanted, the other children of sf, the parent family k already has.
// Trouble with the siblings never stops k from being attached alone.
void attach_child(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  if (r->marriage != 0 && Mrg_GetChildCount(file, r->marriage) >= kFamLinkLimit) {
    box(r, kStringChildLimit, MB_OK | MB_ICONINFORMATION);
    RandomEdit_Append(r, " (too many children already)\r\n");
    return;
  }
  std::string title;
  if (r->husband != 0 && r->wife != 0) {
    title = osprintf_string(String_Load(kStringPickChildOfBoth), name_of(file, r->husband),
                            name_of(file, r->wife));
  } else if (r->husband != 0 || r->wife != 0) {
    title = osprintf_string(String_Load(kStringPickChildOf),
                            name_of(file, r->husband != 0 ? r->husband : r->wife));
  } else {
    title = String_Load(kStringPickChild);
  }
  std::uint32_t k = 0;
  std::uint32_t sf = 0;
  bool barred = false;
  for (;;) {
    k = pick(r, title, kHelpAttachChild);
    if (k == 0) return;
    // Both are reset for each pick, or the family and verdict of a refused individual would be
    // applied to the next one.
    barred = false;
    sf = 0;
    const std::uint32_t families = Ind_GetParentsCount(file, k);
    bool refused = false;
    if (families > 1) {
      // Searches from the last family back for one with a parent and more than one child. If
      // family 3 holds only k, and family 2 has a father and two children, sf becomes family 2.
      for (std::uint32_t i = families; i >= 1 && sf == 0; --i) {
        const std::uint32_t f = Ind_GetParents(file, k, i);
        if ((Mrg_GetHusband(file, f) != 0 || Mrg_GetWife(file, f) != 0) &&
            Mrg_GetChildCount(file, f) > 1) {
          sf = f;
        }
      }
      if (sf == 0) {
        // No family qualified, so the preferred one is kept only for the message, and barred stops
        // its children from being brought along.
        sf = Ind_GetPreferredParents(file, k);
        barred = true;
      }
    } else if (families == 1) {
      sf = Ind_GetParents(file, k, 1);
    }
    refused = refused || FamPage_ChildRefused(r, k);
    if (!refused && sf != 0 && Mrg_GetChildCount(file, sf) > 1 && !barred) {
      const std::uint32_t n = Mrg_GetChildCount(file, sf);
      // Siblings come all together or not at all, so one who is a parent shown, an ancestor of
      // one, already a child here or at the family limit bars the whole group. k is in sf too, but
      // has passed the same tests.
      for (std::uint32_t i = 1; i <= n && !barred; ++i) {
        const std::uint32_t s = Mrg_GetChild(file, sf, i);
        barred = s == r->husband || s == r->wife || ancestor_of_a_parent(r, s) ||
                 Ind_GetParentsCount(file, s) >= kFamLinkLimit || is_child_of_page(r, s);
      }
    }
    if (!refused) break;
    if (r->randomEditRunning != 0) {
      RandomEdit_Append(r, " (illegal child)\r\n");
      return;
    }
    box(r, kStringIllegalChild, MB_OK | MB_ICONEXCLAMATION);
  }
  // Only one parent's birth is compared, the husband's when there is one. A No ends the command.
  const std::uint32_t parent = r->husband != 0 ? r->husband : r->wife;
  if (parent != 0) {
    const PackedDate born = Ind_GetFactDate(file, k, IND_DATE_0);
    const PackedDate parent_born = Ind_GetFactDate(file, parent, IND_DATE_0);
    if (known(born) && known(parent_born) && DateCompare(born, parent_born) < 0 &&
        box(r, kStringChildBornBefore, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
            name_of(file, k), name_of(file, parent)) != IDYES) {
      return;
    }
  }
  const std::string name = name_of(file, k);
  bool siblings = false;
  if (sf != 0 && Mrg_GetChildCount(file, sf) > 1) {
    // The couple's children and the whole sibling family must fit in one marriage together. If
    // they don't, siblings stays false and k goes in alone, for which the test at the start left
    // room.
    const std::uint32_t total =
        Mrg_GetChildCount(file, sf) + (r->marriage != 0 ? Mrg_GetChildCount(file, r->marriage) : 0);
    if (total > kFamLinkLimit) {
      box(r, kStringSiblingsTooMany, MB_OK | MB_ICONINFORMATION);
    } else if (barred) {
      box(r, kStringSiblingsBarred, MB_OK | MB_ICONINFORMATION, name, name, name);
    } else if (r->randomEditRunning != 0) {
      // A coin, since box would answer Yes each time and the self-test would never attach a child
      // without its siblings.
      siblings = RandomEdit_Coin() != 0;
      if (siblings) RandomEdit_Append(r, " (attaching siblings too)");
    } else {
      siblings = MsgBox_StringId(r->hwndPage, kStringSiblingsToo,
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, name) == IDYES;
    }
  }
  if (box(r, siblings ? kStringAttachChildren : kStringAttachChild,
          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, name) != IDYES) {
    return;
  }
  FamPage_EndEdit(r, kFpOpAttachChild, false, true);
  const std::uint32_t m = marriage_for_page(r, true);
  const std::uint32_t husband = Mrg_GetHusband(file, m);
  const std::uint32_t wife = Mrg_GetWife(file, m);
  ParentLink link;
  link.mrg = m;
  link.relation = kParentLinkNatural;
  if (r->randomEditRunning != 0) {
    link.relation = ParentLink_Make(4, 4, 0, 0);
  } else if (Ind_GetParentsCount(file, k) != 0) {
    // A child who already has parents starts as a step child (4) on both sides, except where the
    // husband or wife is already its parent through another family. A natural child of the husband
    // alone gives father 1, mother 4, which the dialog then shows for changing.
    int father = 4;
    int mother = 4;
    if (husband != 0 && Ind_IsChildOf(file, k, husband)) {
      father = Ind_RelationToParent(file, k, husband);
    }
    if (wife != 0 && Ind_IsChildOf(file, k, wife)) mother = Ind_RelationToParent(file, k, wife);
    link.relation = ParentLink_Make(father, mother, 0, 0);
    SetRelParents_Dialog(r->owner->owner, file, k, &link, siblings ? 1 : 0);
    link.mrg = m;
  }
  if (!siblings) {
    Mrg_InsertChild(file, m, link.relation, k, 0, 0);
  } else {
    // k is one of the children of sf, so this loop inserts it as well and no separate insertion is
    // needed. Each child gets the relations chosen for k, adjusted to its own first father and
    // mother.
    const std::uint32_t n = Mrg_GetChildCount(file, sf);
    for (std::uint32_t i = 1; i <= n; ++i) {
      const std::uint32_t s = Mrg_GetChild(file, sf, i);
      int father = ParentLink_FatherRelation(link.relation);
      int mother = ParentLink_MotherRelation(link.relation);
      if (r->randomEditRunning == 0) {
        father = adjust(father, husband, Ind_GetFather(file, s, 1));
        mother = adjust(mother, wife, Ind_GetMother(file, s, 1));
      }
      Mrg_InsertChild(file, m, ParentLink_Make(father, mother, 0, 0), s, 0, 0);
    }
    if (Mrg_GetHusband(file, sf) == 0 && Mrg_GetWife(file, sf) == 0) {
      // A family without parents only held the siblings together, so it is emptied and dropped
      // once they are in m. Going from the last child down keeps the numbers of those left: 3, 2,
      // 1.
      for (std::uint32_t i = Mrg_GetChildCount(file, sf); i >= 1; --i) {
        Mrg_RemoveChild(file, sf, Mrg_GetChild(file, sf, i));
      }
      FamPage_DropMarriage(file, r, sf);
    }
  }
  const std::uint32_t count = Mrg_GetChildCount(file, m);
  // The count is limited before it is narrowed to 16 bits.
  r->childCount = static_cast<std::uint16_t>(count < kFamLinkLimit ? count : kFamLinkLimit);
  if (r->childCount == 3 || r->firstChild == 0) r->firstChild = 1;
  r->loneChild = Mrg_GetChild(file, m, 1);
  FamPage_ScrollChildren(r, 0, true, r->firstChild, false);
  FamPage_Fill(r, kFillAll);
  box(r, kStringAttached, MB_OK | MB_ICONINFORMATION);
  RandomEdit_Append(r, "\r\n");
}

// Both commands: nothing on an empty page; a line of ancestors too deep for the walk ends the
// command quietly, before anything changed.
void run_attach(FamPageState* r, void (*command)(FamPageState*)) {
  if (FamPage_File(r) == nullptr) return;
  if (FamPage_PersonCount(r) == 0) {
    box(r, kStringEmptyPage, MB_OK | MB_ICONINFORMATION);
    return;
  }
  ErrorFrame frame;
  // An error raised in the command comes back here as a code. The too-deep walk is cleared and
  // forgotten; any other is raised again for the caller's frame.
  const ErrorCode failed = frame.Run([&] { command(r); });
  if (failed == kErrWalkTooDeep) {
    ErrorClear();
    if (command == attach_child) RandomEdit_Append(r, " (too many ancestors)\r\n");
    return;
  }
  if (failed != 0) ErrorLongJmp(failed);
}

}  // namespace

// True when s can't join the couple. The last test applies to s the marriage limit that
// attach_spouse applies to the partner shown.
bool FamPage_SpouseRefused(const FamPageState* r, std::uint32_t s) {
  FamilyFile* file = FamPage_File(r);
  const std::uint32_t p = r->husband != 0 ? r->husband : r->wife;
  if (s == p || (r->marriage == 0 && s == r->loneChild)) return true;
  // A spouse must not descend from a child shown: the couple would be among its own ancestors.
  if (r->marriage != 0) {
    const std::uint32_t n = Mrg_GetChildCount(file, r->marriage);
    for (std::uint32_t i = 1; i <= n; ++i) {
      if (PedWalk_Count(file, s, Mrg_GetChild(file, r->marriage, i))) return true;
    }
  } else if (r->loneChild != 0 && PedWalk_Count(file, s, r->loneChild)) {
    return true;
  }
  return Ind_GetMarriageCount(file, s) >= kFamLinkLimit;
}

bool FamPage_ChildRefused(const FamPageState* r, std::uint32_t k) {
  // The ancestor walks come last, so they run only when the cheaper tests have found nothing.
  return Ind_GetParentsCount(FamPage_File(r), k) >= kFamLinkLimit || is_child_of_page(r, k) ||
         k == r->husband || k == r->wife || ancestor_of_a_parent(r, k);
}

void FamPage_AttachSpouse(FamPageState* r) {
  // attach_spouse relies on this test: with both places taken, its last branch would write over
  // the wife.
  if (r != nullptr && r->husband != 0 && r->wife != 0) {
    box(r, kStringBothSpousesShown, MB_OK | MB_ICONINFORMATION);
    return;
  }
  run_attach(r, attach_spouse);
}

void FamPage_AttachChild(FamPageState* r) { run_attach(r, attach_child); }
