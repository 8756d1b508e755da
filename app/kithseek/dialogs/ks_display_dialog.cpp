// The items-to-display dialogs of the report and the journal.
//
// What the choosers choose stays in the dialog record until OK, which writes it with the
// settings in one undo step; Cancel writes nothing, however many choosers ran. The individual
// chooser is the individuals-to-include dialog, which edits a group of the file: it runs inside
// a step of its own that is taken back whole when it ends, after its members were read.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/kithseek/dialogs/ks_choosers.h"
#include "app/kithseek/dialogs/ks_dialog_record.h"
#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/kithseek/model/ks_model.h"
#include "app/records/ind_group.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/usage/usage.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr std::uint16_t kChainCode = 8;
constexpr const char* kUsageReport = "Kithseek Report";
constexpr const char* kUsageJournal = "Research Journal";
constexpr const char* kUsageEvent = "Items to Display is being accessed";

// One record serves a single run of the dialog. The have flags keep "nothing was chosen in this
// run" apart from "an empty list was chosen": while a flag is false, the list beside it means
// nothing and the stored setting counts.
struct DisplayRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  FamilyFile* file = nullptr;
  StyleSet set = 0;
  std::uint16_t setNumber = 0;
  // What Cancel returns as the dialog's result. The category and data-collection choosers set it;
  // the individual chooser leaves it alone, so Cancel after that one alone still gives 0.
  std::uint32_t chooserUsed = 0;
  KsVolumeTable* volumes = nullptr;
  KsModel* model = nullptr;
  FrameDoc* frame = nullptr;
  // The choosers' results, written by OK.
  bool haveCategories = false;
  std::vector<std::string> categories;
  bool haveVolumes = false;
  std::vector<std::uint32_t> volumeNumbers;
  bool havePeople = false;
  std::vector<std::uint32_t> people;
};

bool is_report(const DisplayRecord* r) { return r->setNumber == kKsSetReport; }

std::uint32_t get(const DisplayRecord* r, StyleKey key) { return KsDlg_Get(r->file, r->set, key); }

std::vector<std::uint8_t> stored_chain(const DisplayRecord* r, StyleKey key) {
  return KsDlg_ReadChain(r->file, get(r, key));
}

// A choice made earlier in this run wins over the stored chain, so a chooser opened a second time
// starts from the first result, and the emptiness check on OK judges the pending list.
std::vector<std::string> current_categories(const DisplayRecord* r) {
  return r->haveCategories ? r->categories
                           : KsDlg_ParseCategories(stored_chain(r, kKsKeyCategories));
}
std::vector<std::uint32_t> current_volumes(const DisplayRecord* r) {
  return r->haveVolumes ? r->volumeNumbers : KsDlg_ParseVolumes(stored_chain(r, kKsKeyVolumes));
}

// A stored number may belong to a group that no longer exists, so it counts only when the walk
// over the file's multi groups meets it. A stored 0 never matches, because the walk stops at 0.
bool group_in_use(FamilyFile* file, std::uint32_t group) {
  if (!Group_IsMulti(group)) return false;
  for (std::uint32_t g = Group_NextMulti(file, 0); g != 0; g = Group_NextMulti(file, g)) {
    if (g == group) return true;
  }
  return false;
}

// Copies the members out by position, leaving out ids of 0. The copy does not depend on the group
// afterwards, which lets choose_individuals keep it past the roll back.
std::vector<std::uint32_t> members_of(FamilyFile* file, std::uint32_t group) {
  std::vector<std::uint32_t> ids;
  const std::uint32_t n = Group_GetCount(file, group);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (const std::uint32_t id = Group_GetAt(file, group, i, nullptr); id != 0) ids.push_back(id);
  }
  return ids;
}

// The group is emptied first, so it ends up with these ids alone; an empty list leaves an empty
// group.
void set_members(FamilyFile* file, std::uint32_t group, const std::vector<std::uint32_t>& ids) {
  Group_Clear(file, group);
  for (std::uint32_t id : ids) Group_Add(file, group, id);
}

// How many individuals the chosen-individuals radio stands for.
std::uint32_t people_count(const DisplayRecord* r) {
  if (r->havePeople) return static_cast<std::uint32_t>(r->people.size());
  const std::uint32_t stored = get(r, kKsKeyChosenGroup);
  // Without a usable stored group the common group is counted, since that is what
  // KsDlg_ChosenGroup would copy. Calling that function here instead could create a group before
  // OK has opened its undo step.
  return Group_GetCount(r->file, group_in_use(r->file, stored) ? stored : kGroupCommon);
}

// Writes the chain under the key as the bytes, whole.
void write_chain(const DisplayRecord* r, StyleKey key, const std::vector<std::uint8_t>& bytes) {
  std::uint32_t reference = get(r, key);
  const auto n = static_cast<std::uint32_t>(bytes.size());
  // With no chain stored and nothing to store, no chain is made. An existing chain is still
  // written with length 0, which is how a choice is emptied.
  if (reference == 0 && n == 0) return;
  // The reference goes in by address and is put back into the settings afterwards, so the setting
  // follows whatever chain the write leaves.
  Chain_Write(r->file, &reference, bytes.empty() ? nullptr : bytes.data(), 0, n, n, kChainCode, 0);
  KsDlg_Put(r->file, r->set, key, reference);
}

// The chosen texts or numbers when a chooser ran; a stored chain that was damaged is written
// again as far as it was sound.
template <typename Parse, typename Bytes, typename Choice>
void store_choice(const DisplayRecord* r, StyleKey key, bool chosen, const Choice& choice,
                  Parse parse, Bytes bytes) {
  if (chosen) {
    write_chain(r, key, bytes(choice));
    return;
  }
  const std::vector<std::uint8_t> stored = stored_chain(r, key);
  // Parsing the stored bytes and packing them again gives the same bytes only when the parser
  // dropped nothing, so the comparison finds damage, and an undamaged chain causes no write.
  const std::vector<std::uint8_t> sound = bytes(parse(stored));
  if (sound != stored) write_chain(r, key, sound);
}

void nothing_chosen(HWND dialog) {
  MsgBox_StringId(dialog, kStrKsNothingChosen, MB_OK | MB_ICONEXCLAMATION);
}

void init(HWND dialog, DisplayRecord* r) {
  // The two settings map to three radio buttons: done 1 and not done 1 check Both, 1 and 0 check
  // Done, and done 0 checks Not Done whatever the other says. Even with both at 0 one button is
  // therefore checked.
  if (get(r, kKsKeyShowDone) == 0) {
    KsDlg_Check(dialog, kKsShowNotDone, true);
  } else {
    KsDlg_Check(dialog, get(r, kKsKeyShowNotDone) != 0 ? kKsShowBoth : kKsShowDone, true);
  }
  if (!is_report(r)) {
    KsDlg_Check(dialog, get(r, kKsKeyOnlyCategories) != 0 ? kKsChosenCategories : kKsAllCategories,
                true);
    return;
  }
  int matches = kKsAllMatches;
  // The individuals setting is tested first, so it wins if both it and the data-collection setting
  // are on; OK later writes the two from the buttons.
  if (get(r, kKsKeyOnlyIndividuals) != 0) {
    matches = kKsChosenIndividuals;
  } else if (get(r, kKsKeyOnlyVolumes) != 0) {
    matches = kKsChosenVolumes;
  }
  KsDlg_Check(dialog, matches, true);
  // The sense is inverted: setting 0 means only the top matches, so 0 checks the box. report_ok
  // turns it back the same way.
  KsDlg_Check(dialog, kKsTopStarsOnly, get(r, kKsKeyStarLevels) == 0);
}

// Sets one of the three buttons and clears the other two itself, because the choosers change the
// selection without a click on a button.
void check_matches(HWND dialog, int chosen) {
  for (int id : {kKsAllMatches, kKsChosenIndividuals, kKsChosenVolumes}) {
    KsDlg_Check(dialog, id, id == chosen);
  }
}

void choose_individuals(HWND dialog, DisplayRecord* r) {
  FamilyFile* file = r->file;
  // Everything the include dialog changes is taken back when it ends; only its members stay,
  // in the record. The step before is committed first, so that nothing of it is taken back.
  const bool scratch = !DB_IsReadOnly(file) && DB_GetNoUndo(file) == 0;
  // The step is opened only when the file is writable and its commits are not held. The same flag
  // guards the roll back below, so a step is taken back here only if it was opened here.
  if (scratch) Undo_Begin(file, 0);
  bool chosen = false;
  std::vector<std::uint32_t> members;
  ErrorFrame frame;
  // Errors are caught here so that the roll back runs on failure too; the code is raised again
  // once the file is restored.
  const ErrorCode code = frame.Run([&] {
    const std::uint32_t group = KsDlg_ChosenGroup(file, r->set);
    // An earlier choice of this run exists only in the record, since its group changes were rolled
    // back. It is loaded into the group so that the include dialog opens with it.
    if (r->havePeople) set_members(file, group, r->people);
    FrameState* state = r->frame != nullptr ? Frame_GetState(r->frame->owner) : nullptr;
    SearchContext* search = state != nullptr ? &state->search : nullptr;
    if (IndIncDlg_RunForSettings(dialog, r->frame, r->set, r->setNumber, search, group, 0, 0) !=
        0) {
      // The members must be read here, while the step is still open; the roll back below discards
      // them from the group.
      members = members_of(file, group);
      chosen = true;
    }
  });
  if (scratch) {
    Group_Reload(file);
    Txn_RollBack(file);
    Group_Select(file, kGroupNone, 0);
  }
  if (code != 0) ErrorLongJmp(code);
  // After Cancel an earlier choice in the record and the checked button stay as they were.
  if (!chosen) return;
  r->people = std::move(members);
  r->havePeople = true;
  check_matches(dialog, kKsChosenIndividuals);
}

void choose_volumes(HWND dialog, DisplayRecord* r) {
  KsVolumeChooser chooser(r->volumes, current_volumes(r));
  // With nothing to offer, the user gets a message and the record and buttons keep their state.
  if (chooser.AvailableCount() == 0) {
    MsgBox_StringId(dialog, kStrKsNoVolumes, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // A result of 1 is the chooser's OK; with any other result the pending list stays as it was.
  if (chooser.RunModal(dialog) != 1) return;
  r->volumeNumbers = chooser.result;
  r->haveVolumes = true;
  r->chooserUsed = 1;
  check_matches(dialog, kKsChosenVolumes);
}

void choose_categories(HWND dialog, DisplayRecord* r) {
  KsCategoryChooser chooser(r->model, current_categories(r));
  if (chooser.AvailableCount() == 0) {
    MsgBox_StringId(dialog, kStrKsNoCategories, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (chooser.RunModal(dialog) != 1) return;
  r->categories = chooser.result;
  r->haveCategories = true;
  r->chooserUsed = 1;
  KsDlg_Check(dialog, kKsChosenCategories, true);
  KsDlg_Check(dialog, kKsAllCategories, false);
}

// Both gives 1 and 1, Done gives 1 and 0, Not Done gives 0 and 1. It writes settings directly, so
// the caller must have opened the undo step.
void store_done_state(HWND dialog, const DisplayRecord* r) {
  const bool both = KsDlg_IsChecked(dialog, kKsShowBoth);
  KsDlg_Put(r->file, r->set, kKsKeyShowDone, both || KsDlg_IsChecked(dialog, kKsShowDone) ? 1 : 0);
  KsDlg_Put(r->file, r->set, kKsKeyShowNotDone,
            both || KsDlg_IsChecked(dialog, kKsShowNotDone) ? 1 : 0);
}

void report_ok(HWND dialog, DisplayRecord* r) {
  Aq_record_event(kUsageReport, kUsageEvent);
  const bool individuals = KsDlg_IsChecked(dialog, kKsChosenIndividuals);
  const bool volumes = KsDlg_IsChecked(dialog, kKsChosenVolumes);
  // The checks come before Undo_Begin, so a refused OK writes nothing and leaves the dialog open
  // for another choice. Only the list behind the checked button has to be non-empty.
  if ((individuals && people_count(r) == 0) || (volumes && current_volumes(r).empty())) {
    nothing_chosen(dialog);
    return;
  }
  FamilyFile* file = r->file;
  Undo_Begin(file, 0);
  std::uint32_t group = kGroupEverybody;
  // A new choice of individuals is stored even when another button is checked, so it is there when
  // the user returns to that button. The shown group becomes the chosen one only while the
  // individuals button is checked; otherwise it stays everybody.
  if (individuals || r->havePeople) {
    const std::uint32_t chosen = KsDlg_ChosenGroup(file, r->set);
    if (r->havePeople) set_members(file, chosen, r->people);
    if (individuals) group = chosen;
  }
  // The data collections are written whichever button is checked; kKsKeyOnlyVolumes alone decides
  // whether they restrict the report.
  store_choice(r, kKsKeyVolumes, r->haveVolumes, r->volumeNumbers, KsDlg_ParseVolumes,
               KsDlg_VolumeBytes);
  store_done_state(dialog, r);
  KsDlg_Put(file, r->set, kKsKeyOnlyIndividuals, individuals ? 1 : 0);
  KsDlg_Put(file, r->set, kKsKeyShownGroup, group);
  KsDlg_Put(file, r->set, kKsKeyOnlyVolumes, volumes ? 1 : 0);
  KsDlg_Put(file, r->set, kKsKeyStarLevels, KsDlg_IsChecked(dialog, kKsTopStarsOnly) ? 0 : 1);
  Dialog_End(dialog, 1);
}

void journal_ok(HWND dialog, DisplayRecord* r) {
  Aq_record_event(kUsageJournal, kUsageEvent);
  const bool categories = KsDlg_IsChecked(dialog, kKsChosenCategories);
  if (categories && current_categories(r).empty()) {
    nothing_chosen(dialog);
    return;
  }
  Undo_Begin(r->file, 0);
  // As with the report's lists, the chosen categories are kept even when All Categories is
  // checked.
  store_choice(r, kKsKeyCategories, r->haveCategories, r->categories, KsDlg_ParseCategories,
               KsDlg_CategoryBytes);
  store_done_state(dialog, r);
  KsDlg_Put(r->file, r->set, kKsKeyOnlyCategories, categories ? 1 : 0);
  Dialog_End(dialog, 1);
}

LRESULT display_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init(dialog, GvxDlg_BindRecord<DisplayRecord>(dialog, lparam, kKsDisplayTag));
    return 0;
  }
  DisplayRecord* r = KsDlg_RecordOf<DisplayRecord>(dialog, kKsDisplayTag);
  // Only commands with a notification code of 0, such as button clicks, are handled here. Other
  // messages, and those for which no record is found, go to the default procedure.
  if (message != WM_COMMAND || r == nullptr || HIWORD(wparam) != 0) {
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
  switch (LOWORD(wparam)) {
    case IDOK:
      is_report(r) ? report_ok(dialog, r) : journal_ok(dialog, r);
      break;
    case IDCANCEL:
      Dialog_End(dialog, r->chooserUsed);
      break;
    case kKsChooseIndividuals:
      // Both views share this procedure, so each chooser command is tied to its view: individuals
      // and data collections to the report, categories to the journal.
      if (is_report(r)) choose_individuals(dialog, r);
      break;
    case kKsChooseVolumes:
      if (is_report(r)) choose_volumes(dialog, r);
      break;
    case kKsChooseCategories:
      if (!is_report(r)) choose_categories(dialog, r);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

// A call can write to the file, because it creates and stores a group when the stored one is
// unusable. Callers that want this undone or taken back must have their step open first.
std::uint32_t KsDlg_ChosenGroup(FamilyFile* file, StyleSet set) {
  const std::uint32_t stored = KsDlg_Get(file, set, kKsKeyChosenGroup);
  if (group_in_use(file, stored)) return stored;
  // The choice starts as a copy, so editing it leaves the common group unchanged.
  const std::uint32_t made = Group_CopyTo(file, kGroupCommon, Group_New(file), 0, file);
  KsDlg_Put(file, set, kKsKeyChosenGroup, made);
  return made;
}

int KsDlg_DisplayOptions(HWND parent, StyleSet set, std::uint16_t set_number, FamilyFile* file,
                         KsVolumeTable* volumes, KsModel* model, FrameDoc* frame) {
  DisplayRecord record;
  record.file = file;
  record.set = set;
  record.setNumber = set_number;
  record.volumes = volumes;
  record.model = model;
  record.frame = frame;
  // The same set number picks the template here and the branch in is_report, so template and
  // handlers agree. Any number other than the report's is treated as the journal's.
  const int label = set_number == kKsSetReport ? kLabelKsItemsToDisplay : kLabelRjItemsToDisplay;
  return KsDlg_RunBox(label, parent, display_proc, &record);
}
