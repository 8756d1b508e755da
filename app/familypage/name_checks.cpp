// The checks around storing a typed name: confirming that an existing person is really being
// renamed (the question names a relative, so that the user sees who the field belongs to), and
// two warnings after a name was stored: a surname now equal to a spouse's, and given names that
// begin with a title word.
#include <cstring>
#include <string>

#include "app/familypage/fpage_edit.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/win/message_box.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// Strings 6001, 6003, 6004 and 6028 are the questions that FamPage_ConfirmNameChange chooses from,
// by which relative it found.
constexpr unsigned kStringNoErase = 6000;
constexpr unsigned kStringRenameSelf = 6001;
constexpr unsigned kStringNotRenamed = 6002;
constexpr unsigned kStringRenameParentOf = 6003;
constexpr unsigned kStringRenameSpouseOf = 6004;
constexpr unsigned kStringRenameChildOf = 6028;
constexpr unsigned kStringSpouseSurname = 2415;
constexpr unsigned kStringSpouseSurnameOther = 2478;
constexpr unsigned kStringPossessive = 2421;  // + sex code
constexpr unsigned kStringGivenTitle = 2416;
constexpr unsigned kStringGivenTitleOther = 2479;
constexpr int kUndoOpRename = 53;
constexpr int kNameFormatPlain = 30;

// Compares without regard to case, so "Smith" and "SMITH" count as equal; the -1 lengths mean that
// both strings end at their terminators.
bool same_text(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1) == 0;
}

std::string name_of(FamilyFile* file, std::uint32_t person) {
  return Ind_FormatName(file, person, 0, kNameFormatPlain, 1, 0);
}

}  // namespace

// Returns true when the change may go on: the field is no name, the typed name parses to the
// stored one, the person had no name yet, or the user agreed. False stops it.
bool FamPage_ConfirmNameChange(FamPageState* r, int id, std::uint32_t x, HWND edit,
                               bool interactive) {
  FamilyFile* file = r->owner != nullptr ? r->owner->file : nullptr;
  if (x == 0 || file == nullptr) return false;
  if (FamPage_FieldCode(file, id) != IND_NAME) return true;
  HWND page = r->hwndPage;
  if (FamPage_FieldIsBlank(page, id) != 0) {
    if (interactive) MsgBox_StringId(page, kStringNoErase, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  char typed[257] = {};
  GetWindowText(edit, typed, static_cast<int>(sizeof typed));
  String_Trim(typed);
  StoredName now{};
  Name_Parse(&now, typed);
  StoredName stored{};
  Ind_GetName(file, x, IND_NAME, stored.bytes);
  // Both sides are compared in parsed form, so typing that parses to the stored name raises no
  // question.
  if (Name_Compare(&now, &stored) == 0) return true;
  // A person whose formatted name is empty is being named for the first time, which needs no
  // question.
  if (Ind_FormatName(file, x, 0, kNameFormatPlain, 0, 0)[0] == '\0') return true;

  // One relative the user will recognise: a spouse of another marriage, else a child of one.
  std::uint32_t spouse = 0;
  std::uint32_t child = 0;
  const std::uint32_t marriages = Ind_GetMarriageCount(file, x);
  // The loop ends at the first spouse found. A child seen in an earlier marriage may still be set
  // by then, but the choice below prefers the spouse.
  for (std::uint32_t i = 1; i <= marriages && spouse == 0; ++i) {
    const std::uint32_t m = Ind_GetMarriage(file, x, i);
    if (m == r->marriage) continue;
    spouse = Mrg_GetSpouseOf(file, x, m);
    if (spouse == 0 && Mrg_GetChildCount(file, m) != 0) child = Mrg_GetChild(file, m, 1);
  }
  const int who = FamPage_Control(id) != nullptr ? FamPage_Control(id)->who : 0;
  // The husband's and wife's fields look up the father and other fields the mother; with 0 here
  // and no other relative, the question names the person alone.
  const std::uint32_t parent =
      who == kWhoHusband || who == kWhoWife ? Ind_GetFather(file, x, 0) : Ind_GetMother(file, x, 0);
  // A caller that may not ask gets false here, after the unchanged and unnamed cases above have
  // already returned true.
  if (!interactive) return false;
  unsigned question = kStringRenameSelf;
  std::uint32_t named = x;
  if (spouse != 0) {
    question = kStringRenameSpouseOf;
    named = spouse;
  } else if (child != 0) {
    question = kStringRenameChildOf;
    named = child;
  } else if (parent != 0) {
    question = kStringRenameParentOf;
    named = parent;
  }
  const std::string relative = name_of(file, named);
  // MB_DEFBUTTON2 makes No the default, so pressing Enter at once keeps the old name.
  const int answer = MsgBox_StringId(page, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                                     typed, relative.c_str());
  if (answer == IDYES) {
    // The undo step is opened before returning, so that it is in place when the new name is
    // written.
    Undo_Begin(file, kUndoOpRename);
    // The name order of the current group changes.
    Group_FreeSorted(file);
    return true;
  }
  MsgBox_StringId(page, kStringNotRenamed, MB_OK | MB_ICONINFORMATION);
  return false;
}

// Returns 0 when there is no person, file or marriage or the surname is unchanged, the message
// box's answer after a warning, and otherwise the number of marriages.
int NameEdit_WarnSpouseSurname(HWND window, FamilyFile* file, std::uint32_t x, std::uint32_t code,
                               const char* new_text, const char* old_surname, int name_number) {
  if (x == 0 || file == nullptr) return 0;
  const std::uint32_t marriages = Ind_GetMarriageCount(file, x);
  if (marriages == 0) return 0;
  if (code != IND_NAME) return static_cast<int>(marriages);
  char text[kNamePartSize] = {};
  // The buffer starts zeroed because strncpy adds no terminator when new_text fills kNameMaxLength
  // characters.
  std::strncpy(text, new_text, kNameMaxLength);
  String_Trim(text);
  StoredName parsed{};
  Name_Parse(&parsed, text);
  char surname[kNamePartSize] = {};
  Name_GetPart(&parsed, kNameSurname, surname);
  if (same_text(surname, old_surname)) return 0;
  for (std::uint32_t i = 1; i <= marriages; ++i) {
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, x, Ind_GetMarriage(file, x, i));
    if (spouse == 0) continue;
    StoredName theirs{};
    Ind_GetName(file, spouse, IND_NAME, theirs.bytes);
    char their_surname[kNamePartSize] = {};
    Name_GetPart(&theirs, kNameSurname, their_surname);
    // Spouses without a surname are passed over, so two blank surnames raise no warning.
    if (their_surname[0] == '\0' || !same_text(surname, their_surname)) continue;
    const unsigned sex = Ind_GetSex(file, x, IND_SEX);
    const std::string own = name_of(file, x);
    const std::string other = name_of(file, spouse);
    // The possessive's string follows the sex code: code 2 loads 2423, and a code above 2 falls
    // back to 2421. Returning here ends the loop, so several matching spouses bring one warning.
    return MsgBox_StringId(window,
                           name_number != 0 ? kStringSpouseSurnameOther : kStringSpouseSurname,
                           MB_OK | MB_ICONEXCLAMATION, own.c_str(),
                           String_Load(kStringPossessive + (sex <= 2 ? sex : 0)), other.c_str());
  }
  return static_cast<int>(marriages);
}

// The given names are read back from the record under name_number, so this must run after the new
// name was stored, while old_given has to be taken before that.
void NameEdit_WarnGivenNames(HWND window, FamilyFile* file, std::uint32_t x, std::uint32_t code,
                             const char* old_given, int name_number) {
  if (x == 0 || file == nullptr || code != IND_NAME) return;
  StoredName name{};
  Ind_GetNameEx(file, x, IND_NAME, name.bytes, static_cast<std::uint32_t>(name_number));
  char given[kNamePartSize] = {};
  Name_GetPart(&name, kNameFirst, given);
  if (same_text(given, old_given)) return;
  if (Name_IsNoiseWord(given) == 0) {
    MsgBox_Warning(window, name_number != 0 ? kStringGivenTitleOther : kStringGivenTitle);
  }
}
