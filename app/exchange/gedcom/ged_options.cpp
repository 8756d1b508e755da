/*
 * Runs the GEDCOM export and import option dialogs and supplies the default pairings of tags and
 * fields for each export destination. Both dialogs share one window procedure template, which
 * keeps the caller's record in the user slot, handles Cancel and passes other commands to a
 * handler for each dialog. Options are read from a property set of the family file when a dialog
 * opens and written back at OK. The mapping dialog can be opened from either one and may write to
 * the file earlier, so the record's mappingOpened flag decides when the undoable step begins and
 * whether Cancel has anything to take back.
 */
#include "app/exchange/gedcom/ged_options.h"

#include <iterator>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_context.h"
#include "app/exchange/gedcom/ged_mapping.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/string_res.h"

namespace {

// One pairing of an export mapping. A tag may serve several fields, as kGedNote does for
// FGS_NOTES_IND and FGS_NOTES_MRG, but within one destination's list, common entries included, a
// field occurs only once.
struct MapEntry {
  GedTagId tag;
  unsigned field;
};

// Every destination begins with the five record tags.
constexpr MapEntry kCommonMapping[] = {{kGedName, IND_NAME},
                                       {kGedBirt, IND_DATE_0},
                                       {kGedDeat, IND_DATE_1},
                                       {kGedMarr, MRG_DATE_0},
                                       {kGedSex, IND_SEX}};

// Destination 1, this program: its own fact tags carry every fact.
constexpr MapEntry kOwnMapping[] = {
    {kGedOwnFa1, IND_DATE_2},       {kGedOwnFa1 + 1, IND_DATE_3},   {kGedOwnFa1 + 2, IND_DATE_4},
    {kGedOwnFa1 + 3, IND_DATE_5},   {kGedOwnFa1 + 4, IND_DATE_6},   {kGedOwnFa1 + 5, IND_DATE_7},
    {kGedOwnFa1 + 6, IND_DATE_8},   {kGedOwnFa1 + 7, IND_DATE_9},   {kGedOwnFa1 + 8, IND_DATE_10},
    {kGedOwnFa1 + 9, IND_DATE_11},  {kGedOwnFa1 + 10, IND_DATE_12}, {kGedOwnFa1 + 11, IND_DATE_13},
    {kGedOwnFa1 + 12, IND_DATE_14}, {kGedOwnFa1, MRG_DATE_1},       {kGedOwnFa2, MRG_DATE_2},
    {kGedRefn, MRG_REF_NUM},        {kGedNote, FGS_NOTES_IND},      {kGedNote, FGS_NOTES_MRG},
    {kGedRefn, IND_REF_NUM},        {kGedAddr, FGS_ADDRESS},        {kGedPhon, IND_PHONE},
    {kGedOwnMdcl, IND_MEDICAL},     {kGedTitl, IND_TITLE},          {kGedAlia, IND_AKA},
    {kGedSubm, GEDCOM_SUBMITTER}};

// Destination 3, ordinance submission: the ordinances in the fact slots.
constexpr MapEntry kOrdinanceMapping[] = {{kGedChr, IND_DATE_2},
                                          {kGedBuri, IND_DATE_3},
                                          {kGedBapl, IND_DATE_4},
                                          {kGedEndl, IND_DATE_5},
                                          {kGedSlgc, IND_DATE_6},
                                          {kGedSlgs, MRG_DATE_2},
                                          {kGedFamRefnAlias, MRG_REF_NUM},
                                          {kGedIndNoteAlias, FGS_NOTES_IND},
                                          {kGedFamNoteAlias, FGS_NOTES_MRG},
                                          {kGedIndRefnAlias, IND_REF_NUM},
                                          {kGedSubm, GEDCOM_SUBMITTER}};

// Destinations 0, 2 and 4: the standard events and attributes.
constexpr MapEntry kStandardMapping[] = {{kGedChr, IND_DATE_2},
                                         {kGedBuri, IND_DATE_3},
                                         {kGedBapm, IND_DATE_4},
                                         {kGedConf, IND_DATE_5},
                                         {kGedFcom, IND_DATE_6},
                                         {kGedOccu, IND_DATE_7},
                                         {kGedOwnInte, IND_DATE_8},
                                         {kGedResi, IND_DATE_9},
                                         {kGedReli, IND_DATE_10},
                                         {kGedLang, IND_DATE_11},
                                         {kGedEduc, IND_DATE_12},
                                         {kGedOwnMili, IND_DATE_13},
                                         {kGedText, IND_DATE_14},
                                         {kGedDiv, MRG_DATE_1},
                                         {kGedEnga, MRG_DATE_2},
                                         {kGedFamRefnAlias, MRG_REF_NUM},
                                         {kGedIndRefnAlias, IND_REF_NUM},
                                         {kGedIndNoteAlias, FGS_NOTES_IND},
                                         {kGedFamNoteAlias, FGS_NOTES_MRG},
                                         {kGedSubm, GEDCOM_SUBMITTER}};

GedOptRecord* record_of(HWND dialog) {
  return reinterpret_cast<GedOptRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

// The record holds a pointer to the caller's file pointer, so the file is looked up afresh on each
// call. A missing record or a missing outer pointer gives null.
FamilyFile* file_of(const GedOptRecord* record) {
  return record != nullptr && record->file != nullptr ? *record->file : nullptr;
}

// Turns CB_ERR into -1, so callers can test for a negative index.
int selection(HWND dialog, int id) {
  const LRESULT index = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

// The item data of the selected entry; `none` when nothing is selected.
int selected_value(HWND dialog, int id, int none) {
  // The value is the item data and not the position. The two agree for destinations and forms, but
  // the character set list carries codes that come from a table.
  const int index = selection(dialog, id);
  if (index < 0) return none;
  return static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETITEMDATA, index, 0));
}

void select_entry(HWND dialog, int id, int index) {
  SendDlgItemMessage(dialog, id, CB_SETCURSEL, index, 0);
}

// Fills a list with texts and their values, disabled while it changes, and selects `chosen`.
void fill_list(HWND dialog, int id, const unsigned* texts, const int* values, int count,
               int chosen) {
  HWND list = GetDlgItem(dialog, id);
  // Expects the texts and values arrays to run in parallel. The chosen argument is a position in
  // them, so it names the right entry only while the list keeps the order of insertion. A position
  // outside 0 to count - 1 selects the first entry, which also covers a stored option that is out
  // of range.
  EnableWindow(list, FALSE);
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) {
    // The value is attached at the index the list reports for the new entry, so text and value
    // stay together wherever the entry lands.
    const LRESULT at =
        SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(String_Load(texts[i])));
    SendMessage(list, CB_SETITEMDATA, at, values[i]);
  }
  EnableWindow(list, TRUE);
  select_entry(dialog, id, chosen >= 0 && chosen < count ? chosen : 0);
}

// The check boxes apply to destinations 0 and 1 only; for the others the export fixes them.
void enable_check_boxes(HWND dialog, int destination) {
  const BOOL enable = destination == 0 || destination == kGedOwnDestination;
  EnableWindow(GetDlgItem(dialog, kGedExpIndent), enable);
  EnableWindow(GetDlgItem(dialog, kGedExpAbbreviate), enable);
}

// Fills the three lists and the check boxes from the export property set, letting the purpose of
// the run override what was stored. The boxes are enabled last, from the destination finally
// chosen.
void export_init(HWND dialog, GedOptRecord* record) {
  FamilyFile* file = file_of(record);
  const StyleSet set = record->styleSet;
  const int purpose = record->context != nullptr ? record->context->purpose : 0;

  unsigned texts[kGedDestinations];
  int values[kGedDestinations];
  for (int i = 0; i < kGedDestinations; ++i) {
    texts[i] = kGedDestinationTextBase + i;
    values[i] = i;
  }
  int destination = static_cast<int>(Style_GetValue(file, set, 0, 0, kGedKeyDestination));
  // An export meant for another program opens on destination 0 whatever was stored, and so does a
  // stored number past the end of the list.
  if (purpose == kGedPurposeOtherProgram || destination >= kGedDestinations) destination = 0;
  fill_list(dialog, kGedExpDestination, texts, values, kGedDestinations, destination);

  const unsigned form_texts[] = {kGedFormTextBase, kGedFormTextBase + 1};
  const int forms[] = {0, 1};
  int form = static_cast<int>(Style_GetValue(file, set, 0, 0, kGedKeyForm));
  // This purpose selects form 1 in place of the stored form; the user can still change it in the
  // list.
  if (purpose == kGedPurposeForm55) form = 1;
  fill_list(dialog, kGedExpForm, form_texts, forms, 2, form);

  // The character set always opens on ANSI: a set chosen for one export (Macintosh, say) is
  // rarely what the next one wants.
  constexpr int kSets = static_cast<int>(std::size(kGedExportCharSets));
  unsigned set_texts[kSets];
  int codes[kSets];
  int ansi = 0;
  for (int i = 0; i < kSets; ++i) {
    // The list shows the sets in table order, while each text is found by code: the string id is
    // the base plus the code, not plus the position. The position of ANSI is noted on the way
    // because fill_list selects by position.
    codes[i] = kGedExportCharSets[i];
    set_texts[i] = kGedCharSetTextBase + static_cast<unsigned>(codes[i]);
    if (codes[i] == kGedAnsi) ansi = i;
  }
  fill_list(dialog, kGedExpCharSet, set_texts, codes, kSets, ansi);

  CheckDlgButton(dialog, kGedExpIndent,
                 Style_GetValue(file, set, 0, 0, kGedKeyIndent) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kGedExpAbbreviate,
                 Style_GetValue(file, set, 0, 0, kGedKeyAbbreviate) ? BST_CHECKED : BST_UNCHECKED);
  // Setting a list's selection from code sends no CBN_SELCHANGE, so destination_changed does not
  // run for the initial choice and the boxes must be set here.
  enable_check_boxes(dialog, destination);
}

// Runs when the user picks a destination. Destinations 0 and 1 move the form and character set
// lists to their second entries; the others leave both lists as they stand. The 1 given for the
// character set is a position in kGedExportCharSets, not a code.
void destination_changed(HWND dialog) {
  const int destination = selected_value(dialog, kGedExpDestination, 0);
  if (destination == 0 || destination == kGedOwnDestination) {
    select_entry(dialog, kGedExpForm, 1);
    select_entry(dialog, kGedExpCharSet, 1);
  }
  enable_check_boxes(dialog, destination);
}

// The options store into the family file inside one undoable step, begun once: before the
// mapping dialog first writes, or at OK when it never opened.
void begin_step(GedOptRecord* record) {
  // The flag must still be clear when this runs, so callers set mappingOpened only afterwards.
  // Opening the mapping dialog twice and then pressing OK thus begins one step, not three, and a
  // single undo covers all of it.
  if (!record->mappingOpened) Undo_Begin(file_of(record), 0);
}

// Stores the options and closes with 1. The step has to begin before the first write, or that
// write would fall into whatever step came before.
void export_ok(HWND dialog, GedOptRecord* record) {
  FamilyFile* file = file_of(record);
  const StyleSet set = record->styleSet;
  begin_step(record);
  GedExpOpt_StoreMapping(dialog);
  const int destination = selected_value(dialog, kGedExpDestination, 0);
  Style_SetValue(file, set, 0, 0, kGedKeyForm, selected_value(dialog, kGedExpForm, 0), 0);
  Style_SetValue(file, set, 0, 0, kGedKeyDestination, destination, 0);
  Style_SetValue(file, set, 0, 0, kGedKeyCharSet, selected_value(dialog, kGedExpCharSet, 0), 0);
  // For destinations 2, 3 and 4 the disabled boxes are ignored, and indent 0 and abbreviate 1 are
  // stored even if the boxes show something else.
  const bool own_choice = destination == 0 || destination == kGedOwnDestination;
  const std::uint32_t indent =
      own_choice ? IsDlgButtonChecked(dialog, kGedExpIndent) == BST_CHECKED : 0;
  const std::uint32_t abbreviate =
      own_choice ? IsDlgButtonChecked(dialog, kGedExpAbbreviate) == BST_CHECKED : 1;
  Style_SetValue(file, set, 0, 0, kGedKeyIndent, indent, 0);
  Style_SetValue(file, set, 0, 0, kGedKeyAbbreviate, abbreviate, 0);
  Dialog_End(dialog, 1);
}

// Cancel: what the mapping dialog stored is taken back, and a fresh step starts so that the
// next change does not land in the step just undone.
void cancel(HWND dialog, GedOptRecord* record) {
  // Without an opened mapping dialog nothing has been written and no step begun. An undo at that
  // point would take back the user's previous change instead, so the flag guards it.
  if (record != nullptr && record->mappingOpened) {
    FamilyFile* file = file_of(record);
    Undo_Toggle(file);
    Undo_Begin(file, 0);
  }
  Dialog_End(dialog, 0);
}

// Stores the default mapping of the selected destination first, so the mapping dialog opens on
// entries that suit it. The destination also goes into the run's context before the dialog starts,
// since the dialog works from that context.
void export_fields(HWND dialog, GedOptRecord* record) {
  begin_step(record);
  record->mappingOpened = 1;
  GedExpOpt_StoreMapping(dialog);
  if (record->context != nullptr) {
    record->context->destination = selected_value(dialog, kGedExpDestination, 0);
  }
  // The last argument is the older form flag: it is 1 when the form list stands on value 0. With
  // nothing selected the fallback value 1 makes it 0.
  Ged_MappingBox(dialog, kGedExportSet, file_of(record), record->context,
                 selected_value(dialog, kGedExpForm, 1) == 0);
}

void import_init(HWND dialog, GedOptRecord* record) {
  FamilyFile* file = file_of(record);
  const StyleSet set = record->styleSet;
  auto check = [&](int id, StyleKey key) {
    CheckDlgButton(dialog, id, Style_GetValue(file, set, 0, 0, key) ? BST_CHECKED : BST_UNCHECKED);
  };
  check(kGedImpNoUnderscore, kGedKeyNoUnderscore);
  check(kGedImpPlaceSpacing, kGedKeyPlaceSpacing);
  // One stored value drives the pair of opposite buttons: exactly one of keep first and keep last
  // is checked, and a stored 0 checks keep last.
  const bool first = Style_GetValue(file, set, 0, 0, kGedKeyKeepFirst) != 0;
  CheckDlgButton(dialog, kGedImpKeepFirst, first ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kGedImpKeepLast, first ? BST_UNCHECKED : BST_CHECKED);
}

void import_ok(HWND dialog, GedOptRecord* record) {
  FamilyFile* file = file_of(record);
  const StyleSet set = record->styleSet;
  begin_step(record);
  auto store = [&](int id, StyleKey key) {
    Style_SetValue(file, set, 0, 0, key, IsDlgButtonChecked(dialog, id) == BST_CHECKED, 0);
  };
  store(kGedImpNoUnderscore, kGedKeyNoUnderscore);
  store(kGedImpPlaceSpacing, kGedKeyPlaceSpacing);
  // Only the keep first button is stored. Keep last is its opposite and is worked out from the
  // same value when the dialog opens again.
  store(kGedImpKeepFirst, kGedKeyKeepFirst);
  Dialog_End(dialog, 1);
}

// Opens the mapping dialog for the tags the file used. importAll is cleared before the dialog runs
// and set again only on Cancel, so a confirmed mapping after an earlier Cancel takes effect.
void import_facts(HWND dialog, GedOptRecord* record) {
  begin_step(record);
  record->mappingOpened = 1;
  if (record->context != nullptr) record->context->importAll = 0;
  const bool chosen = Ged_MappingBox(dialog, kGedImportSet, file_of(record), record->context, 0);
  // Cancelled: the import takes every fact rather than a mapping nobody confirmed.
  if (!chosen && record->context != nullptr) record->context->importAll = 1;
}

// The part both dialogs share: the record in the user slot, OK, Cancel and closing.
template <typename Init, typename Command>
LRESULT options_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, Init init,
                     Command command) {
  // The record pointer arrives only with this message, so it must be in the user slot before init
  // runs. After init the message still goes on to the default procedure.
  if (message == WM_INITDIALOG) {
    auto* record = reinterpret_cast<GedOptRecord*>(lparam);
    record->window = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    init(dialog, record);
  } else if (message == WM_COMMAND) {
    GedOptRecord* record = record_of(dialog);
    // Only a zero notification code counts as Cancel. It is handled here for both dialogs, ahead
    // of their own handlers, so neither can close without the undo in cancel.
    if (record != nullptr && LOWORD(wparam) == IDCANCEL && HIWORD(wparam) == 0) {
      cancel(dialog, record);
      return 0;
    }
    // A handler returns true for a command it has dealt with; false lets the command go on to the
    // default procedure.
    if (record != nullptr && command(dialog, record, LOWORD(wparam), HIWORD(wparam))) return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Writes entries from *n + 1 onwards and leaves *n at the last number used, so a second table
// continues where the first stopped. The five common entries take keys 1 to 5, and the next table
// begins with key 6 and its partner 0x30006.
void store_mapping(FamilyFile* file, StyleSet set, const MapEntry* entries, int count, int* n) {
  for (int i = 0; i < count; ++i) {
    ++*n;
    Style_SetValue(file, set, 0, 0, static_cast<StyleKey>(*n), entries[i].tag, 0);
    Style_SetValue(file, set, 0, 0, kGedMapFieldKey + static_cast<StyleKey>(*n), entries[i].field,
                   0);
  }
}

}  // namespace

LRESULT GedExpOpt_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return options_proc(dialog, message, wparam, lparam, export_init,
                      [](HWND d, GedOptRecord* record, int id, int code) {
                        // The list is matched by its selection change and the two buttons by code
                        // 0, so other notifications from the same controls fall through to the
                        // default procedure.
                        if (id == kGedExpDestination && code == CBN_SELCHANGE) {
                          destination_changed(d);
                        } else if (id == IDOK && code == 0) {
                          export_ok(d, record);
                        } else if (id == kGedExpFields && code == 0) {
                          export_fields(d, record);
                        } else {
                          return false;
                        }
                        return true;
                      });
}

LRESULT GedImpOpt_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return options_proc(dialog, message, wparam, lparam, import_init,
                      [](HWND d, GedOptRecord* record, int id, int code) {
                        if (code != 0) return false;
                        if (id == IDOK) {
                          import_ok(d, record);
                        } else if (id == kGedImpFacts) {
                          import_facts(d, record);
                        } else {
                          return false;
                        }
                        return true;
                      });
}

// Replaces the export mapping in the file with the defaults for the destination and returns the
// number of entries, the end entry not counted. It begins no undoable step itself; the dialog's
// handlers do that before they call it.
int GedExpOpt_StoreDefaultMapping(FamilyFile* file, int destination) {
  const StyleSet set = Style_GetSet(file, kGedExportSet);
  int n = 0;
  store_mapping(file, set, kCommonMapping, static_cast<int>(std::size(kCommonMapping)), &n);
  if (destination == kGedOwnDestination) {
    store_mapping(file, set, kOwnMapping, static_cast<int>(std::size(kOwnMapping)), &n);
  } else if (destination == 3) {
    store_mapping(file, set, kOrdinanceMapping, static_cast<int>(std::size(kOrdinanceMapping)), &n);
  } else {
    store_mapping(file, set, kStandardMapping, static_cast<int>(std::size(kStandardMapping)), &n);
  }
  // The end entry also cuts off what a longer mapping left behind. Destination 1 stores 30 entries
  // and destination 3 only 16, so after a change from 1 to 3 the zeros at keys 17 and 0x30011 hide
  // the old entries 18 to 30.
  const StyleKey end = static_cast<StyleKey>(n + 1);
  Style_SetValue(file, set, 0, 0, end, 0, 0);
  Style_SetValue(file, set, 0, 0, kGedMapFieldKey + end, 0, 0);
  return n;
}

// Gives the same pairings as GedExpOpt_StoreDefaultMapping, in the same order, but in memory and
// without touching a file. The end is given by count instead of a zero entry. The choice of table
// is repeated here, so a new destination must be added in both functions.
void GedExpOpt_DefaultMapping(int destination, GedMapping* mapping) {
  mapping->count = 0;
  auto add = [&](const MapEntry* entries, std::size_t count) {
    // Entries beyond kGedMappingMax are dropped without notice, which keeps the writes inside the
    // two arrays.
    for (std::size_t i = 0; i < count && mapping->count < kGedMappingMax; ++i) {
      mapping->first[mapping->count] = entries[i].tag;
      mapping->second[mapping->count] = entries[i].field;
      ++mapping->count;
    }
  };
  add(kCommonMapping, std::size(kCommonMapping));
  if (destination == kGedOwnDestination) {
    add(kOwnMapping, std::size(kOwnMapping));
  } else if (destination == 3) {
    add(kOrdinanceMapping, std::size(kOrdinanceMapping));
  } else {
    add(kStandardMapping, std::size(kStandardMapping));
  }
}

// Uses the destination selected in the list at this moment, which need not be the one stored in
// the file. It does nothing when the dialog has no record yet.
void GedExpOpt_StoreMapping(HWND dialog) {
  GedOptRecord* record = record_of(dialog);
  if (record == nullptr) return;
  GedExpOpt_StoreDefaultMapping(file_of(record), selected_value(dialog, kGedExpDestination, 0));
}

// The caller owns the record and must have set its file member before the call, because the
// property set is looked up through it. The record has to last until the dialog has closed. The
// result is true only for OK.
bool GedExpOpt_Box(GedOptRecord* record, HWND parent, GedContext* context) {
  record->size = kGedOptRecordSize;
  record->magic = kGedOptMagic;
  record->context = context;
  // This lookup comes before the dialog opens because export_init reads its options from the set
  // in the record.
  record->styleSet = Style_GetSet(file_of(record), kGedExportSet);
  record->mappingOpened = 0;
  return GvxDlg_Box("GVXDlgGEDExpOptions", parent, GedExpOpt_DialogProc, nullptr,
                    reinterpret_cast<LPARAM>(record)) == 1;
}

bool GedImpOpt_Box(FamilyFile** file, HWND parent, GedContext* context) {
  // A local record is enough because the box returns only after the dialog has ended, and the
  // window procedure uses the record no longer than that.
  GedOptRecord record;
  record.file = file;
  record.context = context;
  record.styleSet = Style_GetSet(file != nullptr ? *file : nullptr, kGedImportSet);
  return GvxDlg_Box("GVXDlgGEDImpOptions", parent, GedImpOpt_DialogProc, nullptr,
                    reinterpret_cast<LPARAM>(&record)) == 1;
}
