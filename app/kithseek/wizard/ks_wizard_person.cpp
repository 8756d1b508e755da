// The wizard's persons as the user types them: each created with its sex and linked into the
// family of the person one generation below as soon as its name is left, renamed, or removed
// with the families it leaves empty; names and dates checked as the Family Page checks them.
#include <cstring>

#include "app/exchange/merge/merge_detach.h"
#include "app/familypage/fpage_edit.h"
#include "app/kithseek/wizard/ks_wizard.h"
#include "app/names/name_key.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/reports/find_error.h"
#include "app/shell/help/user_info.h"
#include "app/store/undo_steps.h"
#include "wrapper/locale.h"

namespace {

constexpr int kPersons = 7;

FamilyFile* person_file(void* file) {
  return file != nullptr ? *static_cast<FamilyFile**>(file) : nullptr;
}

// The individual of slot n, or 0 when the slot is empty or names one removed meanwhile.
std::uint32_t live(FamilyFile* file, const std::uint32_t* persons, int n) {
  if (n < 0 || n >= kPersons) return 0;
  const std::uint32_t id = persons[n];
  return id != 0 && Ind_IsLive(file, id) ? id : 0;
}

// The data-error check of one individual right after an entry, with the wizard's titles.
void check_entry(HWND window, FamilyFile* file, std::uint32_t individual, bool names,
                 void* name_keys) {
  FindErrorState state{};
  state.single = 1;
  state.individual = individual;
  FindError_Init(file, &state);
  state.checkNames = names ? 1 : 0;
  state.checkDates = names ? 0 : 1;
  state.context = static_cast<const NameKeyContext*>(name_keys);
  FindError_Next(window, file, &state, false);
  FindError_Reset(&state);
}

// A father (odd n) or mother (even n) newly made: into the marriage of the other parent when
// that one is entered, else into a new marriage that gets the child too.
void link_parent(FamilyFile* file, std::uint32_t* persons, int n, std::uint32_t id) {
  const bool father = n % 2 == 1;
  const std::uint32_t child = live(file, persons, father ? (n - 1) / 2 : (n - 2) / 2);
  const std::uint32_t spouse = live(file, persons, father ? n + 1 : n - 1);
  const std::uint32_t marriage = spouse != 0 ? Ind_GetPreferredMarriage(file, spouse) : 0;
  if (marriage != 0) {
    Fam_AttachSpouse(file, id, marriage, father ? 1 : 0, 1);
    return;
  }
  const std::uint32_t made = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, id, made, father ? 1 : 0, 1);
  if (child != 0) Mrg_InsertChild(file, made, kKsWizardChildRelation, child, 0, 0);
}

// Stores the typed name, then checks it: the data-error check, and the Family Page's warnings
// against the name it had before (a spouse's surname taken, given names that begin with a
// title word).
void store_name(HWND window, FamilyFile* file, std::uint32_t id, const char* typed,
                void* name_keys) {
  StoredName old{};
  Ind_GetName(file, id, IND_NAME, old.bytes);
  char given[kNamePartSize] = {};
  char surname[kNamePartSize] = {};
  Name_GetParts(&old, given, nullptr, surname, nullptr);
  char text[kFactEntryTextSize] = {};
  std::strncpy(text, typed, kNameMaxLength);
  Name_SqueezeBlanks(text);
  char squeezed[kNamePartSize] = {};
  std::strncpy(squeezed, text, kNameMaxLength);
  if (Ind_SetFieldFromText(file, id, IND_NAME, 0, text, window, 1) == 0) return;
  check_entry(window, file, id, true, name_keys);
  NameEdit_WarnSpouseSurname(window, file, id, IND_NAME, squeezed, surname, 0);
  NameEdit_WarnGivenNames(window, file, id, IND_NAME, given, 0);
}

}  // namespace

int KsWizard_SetPerson(HWND window, void* context, void* doc, const char* name,
                       std::uint32_t* persons, int n, int sex, void* name_keys) {
  FamilyFile* file = person_file(context);
  if (file == nullptr || persons == nullptr || n < 0 || n >= kPersons) return 1;
  const char* typed = name != nullptr ? name : "";
  std::uint32_t id = live(file, persons, n);
  if (id == 0) persons[n] = 0;
  if (id != 0 && typed[0] == '\0') {
    Undo_Begin(file, 0);
    Merge_DetachIndividual(static_cast<FrameDoc*>(doc), file, id, nullptr, nullptr);
    persons[n] = 0;
    if (n == 0) UserInfo_SetIndividual(file, 0);
    return 1;
  }
  if (id != 0) {
    // The same name again (a change of letter case is a change): only the user's sex follows
    // the radio buttons.
    const char* stored = Ind_GetFactText(file, id, IND_NAME, 0);
    if (Locale_StringCompare(Locale_Id(), 0, typed, -1, stored != nullptr ? stored : "", -1) == 0) {
      if (n == 0 && static_cast<int>(Ind_GetSex(file, id, IND_SEX)) != sex) {
        Undo_Begin(file, 0);
        Ind_SetSex(file, id, IND_SEX, static_cast<unsigned>(sex));
      }
      return 1;
    }
    Undo_Begin(file, 0);
  } else {
    if (typed[0] == '\0') return 1;
    Undo_Begin(file, 0);
    id = Fam_NewIndividual(file, sex);
    persons[n] = id;
    if (n == 0) {
      UserInfo_SetIndividual(file, id);
    } else {
      link_parent(file, persons, n, id);
    }
  }
  store_name(window, file, id, typed, name_keys);
  return 1;
}

int KsWizard_SetField(HWND window, void* context, char* text, std::uint32_t individual, int field,
                      void* name_keys) {
  FamilyFile* file = person_file(context);
  if (file == nullptr || text == nullptr || individual == 0 || !Ind_IsLive(file, individual)) {
    return 1;
  }
  String_Trim(text);
  // The entry rewrites the text with what it stored; the caller's buffer may be as short as
  // what was typed.
  char entry[kFactEntryTextSize] = {};
  std::strncpy(entry, text, sizeof entry - 1);
  const unsigned code = static_cast<unsigned>(field);
  char before[kFactEntryTextSize] = {};
  const char* held = Ind_GetFactText(file, individual, code, 0);
  std::strncpy(before, held != nullptr ? held : "", sizeof before - 1);
  Undo_Begin(file, 0);
  const int stored = Ind_SetFieldFromText(file, individual, code, 0, entry, window, 1);
  // A text typed and then not corrected comes back empty from the date check: the field keeps
  // what it held rather than losing it.
  if (stored != 0 && text[0] != '\0' && entry[0] == '\0' && before[0] != '\0') {
    Ind_SetFieldFromText(file, individual, code, 0, before, window, 0);
    return 1;
  }
  if (stored != 0 && (field == IND_DATE_0 || field == IND_DATE_1)) {
    check_entry(window, file, individual, false, name_keys);
  }
  return 1;
}
