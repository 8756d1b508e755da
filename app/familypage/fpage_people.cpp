// The People menu's structure edits on the Family Page and the routines they share. Each command
// begins its own undo step through FamPage_EndEdit, which copies the page's record first: Undo
// of the step brings back the family and the couple the page showed.
#include "app/familypage/fpage_people.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/familypage/fpage_edit.h"
#include "app/familypage/random_edit.h"
#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/help/user_info.h"
#include "app/store/field_table.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Changes the links between the people of the family shown. A command finds its person through the
// focused field, asks its questions, begins the undo step, edits the file's links, and then brings
// marriage, childCount, loneChild and firstChild back in line before redrawing. Questions come
// before the step, so a No leaves neither a step nor a change. If the family survives, its parts
// are refilled; if it is dissolved, FamPage_SetCurrent shows what remains. During the self-test,
// messages are silent and questions answer themselves.
constexpr int kNameFormatPlain = 30;
constexpr unsigned kStringNoPersonToDelete = 6006;
constexpr unsigned kStringDeleteIndividual = 6007;
constexpr unsigned kStringDeleteWithSpouses = 6029;
constexpr unsigned kStringDeleteWithParents = 6030;
constexpr unsigned kStringDeleteReally = 6031;
constexpr unsigned kStringDeleteMarriageData = 6186;
constexpr unsigned kStringNoSpouseField = 6008;
constexpr unsigned kStringNothingToDetach = 6009;
constexpr unsigned kStringDetachSpouseWithChildren = 6010;
constexpr unsigned kStringDetachSpouse = 6011;
constexpr unsigned kStringNoChildRow = 6012;
constexpr unsigned kStringSiblingsLeaveToo = 6013;
constexpr unsigned kStringDetachChild = 6014;
constexpr unsigned kStringDetachChildren = 6015;
constexpr unsigned kStringChildLimit = 6019;
constexpr unsigned kStringSortChildren = 6020;
constexpr unsigned kStringDetached = 6022;
constexpr unsigned kStringMoveOtherFamily = 6038;
constexpr unsigned kStringMovePendingNoRow = 6039;
constexpr unsigned kStringMoveNoRow = 6040;
constexpr unsigned kStringMoving = 6041;
constexpr unsigned kStringMoveHow = 6042;
constexpr unsigned kStringInsertNoRow = 6049;
constexpr unsigned kStringMarriageDataLost = 6185;

// The undo step a command begins, with the page's copy for Undo.
void begin_step(FamPageState* r, int op) { FamPage_EndEdit(r, op, false, true); }

bool self_test(const FamPageState* r) { return r->randomEditRunning != 0; }

// A message of the command; nothing while the self-test runs.
void tell(FamPageState* r, unsigned id) {
  if (!self_test(r)) MsgBox_StringId(r->hwndPage, id, MB_OK | MB_ICONINFORMATION);
}

// A question formatted with the arguments, with an optional second text appended; the self-test
// answers Yes (or OK).
template <typename... Args>
int ask(FamPageState* r, unsigned id, unsigned more, UINT style, const Args&... args) {
  // The low four bits of the style hold the button set, so the automatic answer matches the
  // buttons the user would have seen.
  if (self_test(r)) return (style & 0xF) == MB_OKCANCEL ? IDOK : IDYES;
  std::string text = String_Load(id);
  // Joined before formatting, so placeholders in both texts draw on the same argument list in
  // order.
  if (more != 0) text += String_Load(more);
  const std::string shown = osprintf_string(text.c_str(), args...);
  // Titled with the program's name, as its other questions are.
  return MsgBox_StringExt(r->hwndPage, shown.c_str(), 0, style);
}

std::string name_of(FamilyFile* file, std::uint32_t person) {
  return person != 0 ? Ind_FormatName(file, person, 0, kNameFormatPlain, 1, 0) : "";
}

// The child row (0-3) of the current field, -1 outside the children.
int current_row(const FamPageState* r) {
  const int who = FamPage_WhoOf(r->focusId);
  return who >= kWhoChildRow1 && who <= kWhoChildRow4 ? who - kWhoChildRow1 : -1;
}

// The chosen relations serve one child: they are packed into the link byte, three bits each, and
// reset to 1 (natural) for the child after it.
std::uint8_t next_link_byte(FamPageState* r) {
  const std::uint8_t b = ParentLink_Make(r->nextFatherRel & 7, r->nextMotherRel & 7, 0, 0);
  r->nextFatherRel = r->nextMotherRel = 1;
  return b;
}

// The four fields are cleared together, because FamPage_MoveChild reads a pending move without a
// child or marriage as one to be dropped.
void clear_move(FamPageState* r) {
  r->moveChildPending = 0;
  r->moveChild = 0;
  r->moveFromMarriage = 0;
  r->moveFromPosition = 0;
}

void status_text(FamPageState* r, const std::string& text) {
  if (r->owner != nullptr && r->owner->status_bar != nullptr) {
    StatusBar_SetText(r->owner->status_bar, 0, text.c_str(), 1);
  }
}

// Shows the page's marriage again after its children changed: the rows kept near where they
// were, the lone child the marriage's first.
void refresh_children(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  const std::uint32_t n = r->marriage != 0 ? Mrg_GetChildCount(file, r->marriage) : 0;
  r->childCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(n, kFamLinkLimit));
  // One row further up than before, so a first row of 3 becomes 2. With three children the list
  // starts at 1, since they and the blank row just fit; it also does when the old place lies past
  // the end.
  int first = std::max(1, r->firstChild - 1);
  if (r->childCount == 3 || first > r->childCount) first = 1;
  r->firstChild = static_cast<std::uint16_t>(first);
  r->loneChild = n != 0 ? Mrg_GetChild(file, r->marriage, 1) : 0;
  // firstChild already equals the position, so the step is 0. At first row 1 the scroll returns
  // without drawing, which is why the fill below is needed.
  FamPage_ScrollChildren(r, 0, true, first, false);
  FamPage_Fill(r, kFillChildren);
  FamPage_RefocusAfterRemoval(r);
}

// The relation of the departed parent's side becomes "step" (4) for a child whose natural
// parent of that side it was not (it has other parent families).
void step_relation_after_leaving(FamilyFile* file, std::uint32_t m, bool father_side) {
  // Counts down with an unsigned index and stops at 0, so an empty list does no pass.
  for (std::uint32_t i = Mrg_GetChildCount(file, m); i >= 1; --i) {
    const std::uint32_t child = Mrg_GetChild(file, m, i);
    // A child whose only parents are this family keeps its relation as it is.
    if (Ind_GetParentsCount(file, child) <= 1) continue;
    const std::uint32_t k = Ind_FindParents(file, m, child);
    if (k == 0) continue;
    const std::uint8_t b = Ind_GetParentLink(file, child, k).relation;
    int father = ParentLink_FatherRelation(b);
    int mother = ParentLink_MotherRelation(b);
    // If the husband leaves, a link of father 1 and mother 1 becomes father 4 and mother 1. Other
    // relations and both flags are carried over unchanged.
    if (father_side && father == 1) father = 4;
    if (!father_side && mother == 1) mother = 4;
    Ind_SetParentLink(
        file, child, k, m,
        ParentLink_Make(father, mother, ParentLink_FatherFlag(b), ParentLink_MotherFlag(b)));
  }
}

// A family the removal left with at most one member: deleted, and no longer the page's.
void drop_emptied(FamilyFile* file, std::uint32_t m, void* arg) {
  // The removal calls this back with the page it was given, so the page stops pointing at a
  // marriage that has just been deleted.
  auto* r = static_cast<FamPageState*>(arg);
  FamPage_DropMarriage(file, r, m);
  if (r->marriage == m) r->marriage = 0;
}

// Deletes individual x with its links; the families it leaves empty go too.
void remove_individual(FamilyFile* file, FamPageState* r, std::uint32_t x) {
  // Read before the removal, so that FamPage_AfterRemoval can tell whether x was the file's
  // current individual.
  const std::uint32_t previous = Prefs_GetCurrentInd(file);
  // The data layer's removal, which the merge's detach also goes through.
  void* context = r->owner != nullptr ? r->owner->search_context : nullptr;
  Ind_DetachAndDelete(file, static_cast<SearchContext*>(context), x, drop_emptied, r);
  UserInfo_ClearIfIndividual(file, x);
  FamPage_AfterRemoval(file, r, x, previous);
}

}  // namespace

// ---- Shared routines.

std::uint16_t FamPage_PersonCount(const FamPageState* r) {
  if (r == nullptr) return 0;
  std::uint32_t n = (r->husband != 0 ? 1 : 0) + (r->wife != 0 ? 1 : 0);
  if (r->marriage != 0) {
    n += Mrg_GetChildCount(FamPage_File(r), r->marriage);
  } else if (r->loneChild != 0) {
    n += 1;
  }
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF));
}

bool FamPage_HasSeveralPersons(const FamPageState* r) { return FamPage_PersonCount(r) > 1; }

// The husband comes before the wife and the wife before the lone child; 0 means an empty page.
// Callers that want a partner must check that the result is not the lone child.
std::uint32_t FamPage_FirstPerson(const FamPageState* r) {
  if (r->husband != 0) return r->husband;
  if (r->wife != 0) return r->wife;
  return r->loneChild;
}

std::uint32_t FamPage_FocusedPerson(const FamPageState* r) {
  const int who = FamPage_WhoOf(r->focusId);
  if (who == kWhoHusband) return r->husband;
  if (who == kWhoWife) return r->wife;
  return FamPage_ChildAt(r, who);
}

// Deletes m and moves the file's current marriage elsewhere if it was m. The detach commands
// unlink the remaining partner or child first, so that person's preferred marriage can serve as
// the replacement.
void FamPage_DropMarriage(FamilyFile* file, FamPageState* r, std::uint32_t m) {
  if (file == nullptr || m == 0) return;
  Mrg_Delete(file, m);
  if (Prefs_GetCurrentMrg(file) == m) {
    // The page's own marriage is preferred if it is another one, then the preferred marriage of
    // the husband, the wife and the lone child. With none of them the current marriage becomes 0.
    std::uint32_t next = r->marriage != 0 && r->marriage != m ? r->marriage : 0;
    for (const std::uint32_t person : {r->husband, r->wife, r->loneChild}) {
      if (next == 0 && person != 0) next = Ind_GetPreferredMarriage(file, person);
    }
    Prefs_SetCurrentMrg(file, next);
  }
  // The frame keeps its own copy of the current marriage, which must follow or it would name a
  // deleted record.
  if (r->owner != nullptr && r->owner->current_mrg == m) {
    r->owner->current_mrg = Prefs_GetCurrentMrg(file);
  }
}

void FamPage_AfterRemoval(FamilyFile* file, FamPageState* r, std::uint32_t x,
                          std::uint32_t previous_current) {
  if (r->lastSaved == x) r->lastSaved = 0;
  if (x != previous_current) return;
  std::uint32_t next = 0;
  // The page's fields may still hold x here, since FamPage_DeleteIndividual clears them after this
  // call; hence the test against x.
  for (const std::uint32_t person : {r->husband, r->wife, r->loneChild}) {
    if (next == 0 && person != 0 && person != x) next = person;
  }
  // With nobody else on the page the first person in the name index takes over, or 0 when the file
  // has become empty.
  if (next == 0 && NameIndex_GetCount(file, 0) != 0) next = NameIndex_GetAt(file, 0, 0, nullptr);
  Prefs_SetCurrentInd(file, next);
}

void FamPage_RefocusAfterRemoval(FamPageState* r) {
  HWND page = r->hwndPage;
  HWND current = GetDlgItem(page, r->focusId);
  // A field that can still take the focus keeps it.
  if (current != nullptr && IsWindowEnabled(current)) return;
  // The number of rows below row 1 that hold a child: 5 children from first row 3 give 2, so rows
  // 1 to 3 are filled. A focus in row 4 needs 3 and falls back to row 1.
  const int shown = r->childCount - r->firstChild;
  int target = kFpHusbandName;
  switch (FamPage_WhoOf(r->focusId)) {
    case kWhoWife:
      target = kFpWifeName;
      break;
    case kWhoChildRow1:
      target = kFpChildName;
      break;
    case kWhoChildRow1 + 1:
      target = shown >= 1 ? kFpChildName + 10 : kFpChildName;
      break;
    case kWhoChildRow1 + 2:
      target = shown >= 2 ? kFpChildName + 20 : kFpChildName;
      break;
    case kWhoChildRow4:
      target = shown >= 3 ? kFpChildName + 30 : kFpChildName;
      break;
    default:
      break;
  }
  if (HWND field = GetDlgItem(page, target)) {
    // Posted, so the focus moves after the present message has been handled.
    PostMessage(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  }
}

// Tells whether taking one member away would lose marriage data. It is true when at most two
// members are counted, so that the marriage would not survive, and the record holds something
// worth a warning.
bool Mrg_HoldsData(FamilyFile* file, std::uint32_t m, bool count_children) {
  if (file == nullptr || m == 0) return false;
  const std::uint32_t members = (Mrg_GetHusband(file, m) != 0 ? 1 : 0) +
                                (Mrg_GetWife(file, m) != 0 ? 1 : 0) +
                                (count_children ? Mrg_GetChildCount(file, m) : 1);
  if (members > 2) return false;
  return Mrg_IsNotBlank(file, m) || Mrg_GetAttachCount(file, m) > 9 ||
         Mrg_GetFactText(file, m, MRG_DATE_0, 0)[0] != '\0' ||
         Mrg_GetFactText(file, m, MRG_LINE_0, 0)[0] != '\0' ||
         Mrg_FieldCitationCount(file, m, MRG_SOURCE_0, 0) != 0 ||
         Mrg_GetKind(file, m, MRG_KIND) != 2;
}

// ---- The commands.

void FamPage_AddUnrelated(FamPageState* r) { FamPage_SetCurrent(r, 0, 0, 0, false, true, 0); }

void FamPage_InsertChild(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  // With no child on the page there is nothing to insert in front of.
  if (file == nullptr || (r->childCount == 0 && r->loneChild == 0)) return;
  if (r->marriage != 0 && Mrg_GetChildCount(file, r->marriage) >= kFamLinkLimit) {
    tell(r, kStringChildLimit);
    return;
  }
  // The focused row decides where the new child goes, so the focus must be in the children.
  const int row = current_row(r);
  if (row < 0) {
    tell(r, kStringInsertNoRow);
    return;
  }
  ErrorFrame frame;
  // An error raised inside returns here as a code, after the undo step has begun and perhaps after
  // part of the change has been made.
  const ErrorCode failed = frame.Run([&] {
    begin_step(r, kFpOpInsertChild);
    // Its sex is unknown until the user types it, as for a child typed into the empty row.
    const std::uint32_t made = Fam_NewIndividual(file, kSexUnknown);
    // A lone child has no marriage yet. One is made with that child in it, so the new child has a
    // list to join.
    if (r->marriage == 0) {
      r->marriage = Fam_NewMarriage(file);
      Mrg_InsertChild(file, r->marriage, next_link_byte(r), r->loneChild, 0, 0);
    }
    // List positions count from 1 and rows from 0: first row 3 and row index 1 give position 4,
    // and the child that was there moves down.
    const std::uint32_t position = r->firstChild + static_cast<std::uint32_t>(row);
    Mrg_InsertChild(file, r->marriage, kParentLinkNatural, made, position, 0);
    r->childCount = static_cast<std::uint16_t>(
        std::min<std::uint32_t>(Mrg_GetChildCount(file, r->marriage), kFamLinkLimit));
    // Read again, because an insertion at position 1 changes who comes first.
    r->loneChild = Mrg_GetChild(file, r->marriage, 1);
    r->lastSaved = made;
  });
  if (failed == kErrIndFull) {
    // No room for another individual: the step already begun is undone, which takes back a
    // marriage made above too. Other errors are passed on.
    ErrorClear();
    FamPage_Undo(r);
    return;
  }
  if (failed != 0) ErrorLongJmp(failed);
  FamPage_Fill(r, kFillAll);
  // The focused row now shows the new, nameless child, so the remembered text must be empty as
  // well.
  r->focusTextLen = 0;
  r->textAtFocus[0] = '\0';
}

void FamPage_DeleteIndividual(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  if (file == nullptr) return;
  const int who = FamPage_WhoOf(r->focusId);
  std::uint32_t x = 0;
  std::uint32_t back = 0;  // where the page goes when nobody else is left on it
  if (who == kWhoHusband || who == kWhoWife) {
    x = who == kWhoHusband ? r->husband : r->wife;
    // Looked up before the removal, while x still has its links: a partner leads back to the
    // parents' family, a child to its own marriage.
    back = x != 0 ? Ind_GetPreferredParents(file, x) : 0;
  } else if (who >= kWhoChildRow1 && who <= kWhoChildRow4) {
    x = FamPage_ChildAt(r, who);
    back = x != 0 ? Ind_GetPreferredMarriage(file, x) : 0;
  }
  if (x == 0) {
    tell(r, kStringNoPersonToDelete);
    return;
  }
  const bool spouse = who == kWhoHusband || who == kWhoWife;
  // No is the default button, so a stray Enter deletes nothing.
  const UINT style = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
  int answer = IDNO;
  // Someone who also belongs to other families gets a stronger question in place of the one with
  // the name: more than one marriage for a partner, more than one set of parents for a child.
  if (spouse && Ind_GetMarriageCount(file, x) > 1) {
    answer = ask(r, kStringDeleteWithSpouses, kStringDeleteReally, style);
  } else if (!spouse && Ind_GetParentsCount(file, x) > 1) {
    answer = ask(r, kStringDeleteWithParents, kStringDeleteReally, style);
  } else {
    // The warning about marriage data is added if the marriage shown or any marriage of x would
    // lose some; the loop stops at the first one found.
    bool data = Mrg_HoldsData(file, r->marriage, true);
    const std::uint32_t marriages = Ind_GetMarriageCount(file, x);
    for (std::uint32_t i = 1; i <= marriages && !data; ++i) {
      data = Mrg_HoldsData(file, Ind_GetMarriage(file, x, i), true);
    }
    answer = ask(r, kStringDeleteIndividual, data ? kStringDeleteMarriageData : 0, style,
                 name_of(file, x));
  }
  if (answer != IDYES) return;
  begin_step(r, kFpOpDeleteIndividual);
  HCURSOR was = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  remove_individual(file, r, x);
  SetCursor(was);
  if (r->husband == x) r->husband = 0;
  if (r->wife == x) r->wife = 0;
  // The removal may have deleted this marriage as emptied, so the number is checked before it is
  // used again.
  const bool marriage_left = r->marriage != 0 && Rec_IsMarriage(file, r->marriage);
  if (!marriage_left) r->marriage = 0;
  // The family stays on the page while a partner is left or the surviving marriage still has
  // children.
  const bool someone = r->husband != 0 || r->wife != 0 ||
                       (marriage_left && Mrg_GetChildCount(file, r->marriage) != 0);
  if (someone) {
    if (spouse) {
      // Removing a partner leaves the rows in place, so that side is refilled; removing a child
      // shifts the list and needs the full refresh.
      FamPage_Fill(r, who == kWhoHusband ? kFillHusband : kFillWife);
    } else {
      refresh_children(r);
    }
    FamPage_Fill(r, kFillMarriage);
    FamPage_RefocusAfterRemoval(r);
  } else if (back != 0 && Rec_IsMarriage(file, back)) {
    FamPage_SetCurrent(r, back, 0, 0, false, false, 0);
  } else {
    // FamPage_AfterRemoval has already moved the current individual to someone else if it was x.
    FamPage_SetCurrent(r, 0, Prefs_GetCurrentInd(file), 0, false, false, 0);
  }
}

// Works in two uses. The first remembers the child in the focused row with its marriage and
// position; the second puts it at the row focused then. The undo step begins in the second use,
// since the first changes nothing in the file.
void FamPage_MoveChild(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  if (file == nullptr) return;
  if (r->moveChildPending != 0 && (r->moveChild == 0 || r->moveFromMarriage == 0)) {
    clear_move(r);
    return;
  }
  const int row = current_row(r);
  if (row < 0) {
    if (r->moveChildPending == 0) {
      tell(r, kStringMoveNoRow);
      return;
    }
    const std::string name = name_of(file, r->moveChild);
    if (ask(r, kStringMovePendingNoRow, 0, MB_OKCANCEL | MB_ICONINFORMATION, name) != IDOK) {
      // The next use of the command drops the move.
      r->moveChild = 0;
      r->moveFromMarriage = 0;
    }
    return;
  }
  // The position in the whole list, from 1; on the blank row it is one past the last child.
  std::uint32_t p = r->firstChild + static_cast<std::uint32_t>(row);
  if (r->moveChildPending == 0) {
    const std::uint32_t child = Mrg_GetChild(file, r->marriage, p);
    if (r->marriage == 0 || child == 0) {
      tell(r, kStringMoveNoRow);
      return;
    }
    r->moveChildPending = 1;
    r->moveFromMarriage = r->marriage;
    r->moveChild = child;
    r->moveFromPosition = static_cast<std::uint16_t>(p);
    const std::string name = name_of(file, child);
    status_text(r, osprintf_string(String_Load(kStringMoving), name));
    // Cancel forgets the child just picked and clears the status bar; OK leaves the move pending
    // for the next use.
    if (ask(r, kStringMoveHow, 0, MB_OKCANCEL | MB_ICONEXCLAMATION, name, name) != IDOK) {
      clear_move(r);
      status_text(r, "");
    }
    return;
  }
  // A move works within one marriage; if another is shown by now, the move is dropped.
  if (r->marriage != r->moveFromMarriage) {
    tell(r, kStringMoveOtherFamily);
    clear_move(r);
    status_text(r, "");
    return;
  }
  const std::uint32_t m = r->marriage;
  const std::uint32_t child = r->moveChild;
  const std::uint32_t count = Mrg_GetChildCount(file, m);
  // The row after the last child takes it to the end: that row is position count + 1 before the
  // child leaves its place, the last position once the list has closed up.
  p = std::min(p, count + 1);
  begin_step(r, kFpOpMoveChild);
  // The relation is read before the child is taken out, so it can go back in with the same one.
  // Without a link it counts as natural.
  const std::uint32_t k = Ind_FindParents(file, m, child);
  const std::uint8_t relation =
      k != 0 ? Ind_GetParentLink(file, child, k).relation : kParentLinkNatural;
  Mrg_RemoveChild(file, m, child);
  // Taking the child out shifts later positions down by one. In A B C D E, moving B (2) to the row
  // of D (4) gives p = 3 and A C B D E; moving D (4) to the row of B (2) keeps p = 2 and gives A D
  // B C E.
  if (r->moveFromPosition < p) --p;
  Mrg_InsertChild(file, m, relation, child, p, k);
  r->childCount = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(Mrg_GetChildCount(file, m), kFamLinkLimit));
  r->loneChild = Mrg_GetChild(file, m, 1);
  FamPage_Fill(r, kFillChildren);
  status_text(r, "");
  clear_move(r);
}

void FamPage_SortChildren(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  if (file == nullptr) return;
  if (ask(r, kStringSortChildren, 0, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  const std::uint32_t m = r->marriage;
  if (m == 0) return;
  // Every child of the marriage, however many an imported file gave it: the page shows 99 at
  // most, but the list written back must be the whole list.
  const std::uint32_t n = Mrg_GetChildCount(file, m);
  if (n < 2) return;
  begin_step(r, kFpOpSortChildren);
  struct Child {
    std::uint32_t id;
    PackedDate birth;
    StoredName name;
  };
  // Every child is read before a link is written, since the loop below overwrites the list it
  // would otherwise be reading from.
  std::vector<Child> children(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    Child& c = children[i];
    c.id = Mrg_GetChild(file, m, i + 1);
    c.birth = Ind_GetFactDate(file, c.id, IND_DATE_0);
    Ind_GetName(file, c.id, IND_NAME, c.name.bytes);
  }
  // Stable: children with equal dates and names keep their order.
  std::stable_sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
    const int by_date = DateCompare(a.birth, b.birth);
    if (by_date != 0) return by_date < 0;
    return Name_Compare(&a.name, &b.name) < 0;
  });
  for (std::uint32_t i = 0; i < n; ++i) {
    // Only changed positions are written: 7, 5, 9 sorted to 5, 7, 9 writes positions 1 and 2. The
    // same children stay in the marriage, so their own parent links need no change.
    if (Mrg_GetChild(file, m, i + 1) != children[i].id) {
      Mrg_SetLink(file, m, MRG_CHILDREN, i + 1, children[i].id);
    }
  }
  FamPage_SetCurrent(r, m, 0, 0, false, false, 0);
}

// Takes the focused child out of the family, alone or together with its brothers and sisters. What
// is left decides whether the old marriage remains or is dropped.
void FamPage_DetachChild(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  if (file == nullptr) return;
  const int row = current_row(r);
  const std::uint32_t x = row >= 0 ? FamPage_ChildAt(r, kWhoChildRow1 + row) : 0;
  if (x == 0) {
    tell(r, kStringNoChildRow);
    return;
  }
  // A person alone on the page, or a page without a marriage, has no link to cut.
  if (!FamPage_HasSeveralPersons(r) || r->marriage == 0) {
    tell(r, kStringNothingToDetach);
    return;
  }
  const std::uint32_t m = r->marriage;
  const std::uint32_t n = Mrg_GetChildCount(file, m);
  bool siblings = false;
  if (n > 1) {
    bool only_family = true;
    for (std::uint32_t i = 1; i <= n && only_family; ++i) {
      // The siblings may come along only if no child of the marriage has another set of parents.
      only_family = Ind_GetParentsCount(file, Mrg_GetChild(file, m, i)) <= 1;
    }
    if (only_family && self_test(r)) {
      siblings = RandomEdit_Coin() != 0;
      if (siblings) RandomEdit_Append(r, " (detaching siblings)");
    } else if (only_family) {
      siblings =
          MsgBox_StringId(r->hwndPage, kStringSiblingsLeaveToo,
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, name_of(file, x)) == IDYES;
    }
  }
  // If the siblings leave too, the children count as one departing member, so the data warning
  // depends on whether both partners remain.
  const unsigned more = Mrg_HoldsData(file, m, !siblings) ? kStringMarriageDataLost : 0;
  if (ask(r, siblings ? kStringDetachChildren : kStringDetachChild, more,
          MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, name_of(file, x)) != IDYES) {
    return;
  }
  begin_step(r, kFpOpDetachChild);
  bool stays = true;
  if (siblings) {
    // The children move together into a new marriage without partners, which keeps them linked as
    // siblings.
    const std::uint32_t orphans = Fam_NewMarriage(file);
    Mrg_MoveChildrenTo(file, m, orphans);
    // With both partners present the old marriage stays, now childless. With one or none it has no
    // purpose and is dropped, and the page follows the children.
    if (r->husband == 0 || r->wife == 0) {
      const std::uint32_t spouse = FamPage_FirstPerson(r);
      // Without partners FamPage_FirstPerson returns the lone child, who is not a spouse of m; the
      // second test keeps it from being treated as one.
      if (spouse != 0 && spouse != r->loneChild) Ind_RemoveMarriage(file, spouse, m);
      r->marriage = 0;
      FamPage_DropMarriage(file, r, m);
      FamPage_SetCurrent(r, orphans, 0, 0, false, false, 0);
      stays = false;
    }
  } else {
    Mrg_RemoveChild(file, m, x);
    // Counted after the child has left. A husband with one child drops from 2 to 1, so the
    // marriage goes and he is shown alone.
    if (FamPage_PersonCount(r) <= 1) {
      const std::uint32_t spouse = r->husband != 0 ? r->husband : r->wife;
      if (spouse != 0) Ind_RemoveMarriage(file, spouse, m);
      // At most one person is left, so a child is found here only when there is no partner. It is
      // unlinked before the marriage is deleted.
      const std::uint32_t left = Mrg_GetChildCount(file, m) != 0 ? Mrg_GetChild(file, m, 1) : 0;
      if (left != 0) Mrg_RemoveChild(file, m, left);
      r->marriage = 0;
      FamPage_DropMarriage(file, r, m);
      if (spouse != 0) {
        FamPage_SetCurrent(r, 0, spouse, 0, false, false, 0);
      } else {
        // The remaining child is passed as the lone child, so it stays in a child row and is not
        // shown as a partner.
        FamPage_SetCurrent(r, 0, 0, left, false, false, 0);
      }
      stays = false;
    }
  }
  if (stays) refresh_children(r);
  tell(r, kStringDetached);
  RandomEdit_Append(r, "\r\n");
}

void FamPage_DetachSpouse(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  if (file == nullptr) return;
  const int who = FamPage_WhoOf(r->focusId);
  const std::uint32_t x = who == kWhoHusband ? r->husband : who == kWhoWife ? r->wife : 0;
  if (x == 0) {
    tell(r, kStringNoSpouseField);
    return;
  }
  const std::uint32_t m = r->marriage;
  if (m == 0) {
    tell(r, kStringNothingToDetach);
    return;
  }
  // The other side may be empty; its name is then an empty text in the question.
  const std::uint32_t partner = who == kWhoHusband ? r->wife : r->husband;
  const unsigned more = Mrg_HoldsData(file, m, true) ? kStringMarriageDataLost : 0;
  const std::string name = name_of(file, x);
  const UINT style = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
  // With children the question also names the first of them, and the spouse's name is passed twice
  // for the two places it appears in.
  const int answer = Mrg_GetChildCount(file, m) != 0
                         ? ask(r, kStringDetachSpouseWithChildren, more, style, name,
                               name_of(file, Mrg_GetChild(file, m, 1)), name)
                         : ask(r, kStringDetachSpouse, more, style, name, name_of(file, partner));
  if (answer != IDYES) return;
  begin_step(r, kFpOpDetachSpouse);
  Ind_RemoveMarriage(file, x, m);
  (who == kWhoHusband ? r->husband : r->wife) = 0;
  // Counted with the spouse's slot already cleared. Two or more people left keep the marriage; a
  // partner or a child on its own does not.
  if (FamPage_HasSeveralPersons(r)) {
    // Must follow the detachment and applies to the side that left: the father's relation for a
    // husband, the mother's for a wife.
    step_relation_after_leaving(file, m, who == kWhoHusband);
    FamPage_Fill(r, kFillHusband | kFillWife);
    FamPage_RefocusAfterRemoval(r);
  } else {
    const std::uint32_t p = FamPage_FirstPerson(r);
    // The last person is unlinked according to the role held: a child leaves the marriage's list
    // of children, while a partner loses the marriage from its own.
    if (p != 0 && p == r->loneChild && r->husband == 0 && r->wife == 0) {
      Mrg_RemoveChild(file, m, p);
    } else if (p != 0) {
      Ind_RemoveMarriage(file, p, m);
    }
    // Cleared before the delete, so the page does not hold a marriage that is gone while a
    // replacement is sought.
    r->marriage = 0;
    FamPage_DropMarriage(file, r, m);
    FamPage_SetCurrent(r, 0, p, 0, false, false, 0);
  }
  tell(r, kStringDetached);
  RandomEdit_Append(r, "\r\n");
}
