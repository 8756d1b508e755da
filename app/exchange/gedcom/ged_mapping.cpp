/*
 * Runs the dialog that pairs what an import or export finds (GEDCOM tags, an importer's fact
 * kinds, or fields of a family file) with the fields or tags it should become. A MapDlgState
 * carries the whole session: opening the dialog builds the target values, the rows, their first
 * targets and then their texts, in that order, because each step reads the one before. Except in
 * GEDCOM export, a target can serve one row at a time, which the free flags beside the value list
 * record. The buttons change or drop the selected row's target in memory, and OK writes the pairs
 * to the style set of the mode, where the next opening reads them back.
 */
#include "app/exchange/gedcom/ged_mapping.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/paf/paf_import.h"
#include "app/names/style_access.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/help.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// The older formats' importers own their fact kinds (modes 29 and 30): the next kind (0: from
// the first; 0 after the last), a kind's fixed field and its name.
std::uint32_t importer_next(int mode, int restart) {
  // Any other mode yields 0, which ends the row loop in fill_rows before it adds anything.
  if (mode == kMapDosImport) return DosKind_Next(restart);
  if (mode == kMapPafImport) return static_cast<std::uint32_t>(PafKind_Next(restart));
  return 0;
}
std::uint32_t importer_field(int mode, std::uint32_t kind) {
  if (mode == kMapDosImport) return DosKind_FieldCode(kind);
  if (mode == kMapPafImport) return PafKind_FieldCode(static_cast<int>(kind));
  return 0;
}
const char* importer_label(int mode, std::uint32_t kind) {
  if (mode == kMapDosImport) return DosKind_Label(kind);
  if (mode == kMapPafImport) return PafKind_Label(static_cast<int>(kind));
  return nullptr;
}

// Strings of the dialog.
constexpr unsigned kTextDontExport = 2779;
constexpr unsigned kTextDontImport = 2780;
constexpr unsigned kTextChange = 2781;
constexpr unsigned kTextImportAs = 2782;
constexpr unsigned kTextExportAs = 2783;
constexpr const char* kArrow = "=>";

// Colour roles of the rows.
constexpr int kRoleWindow = 5;
constexpr int kRoleWindowText = 8;
constexpr int kRoleHighlight = 13;
constexpr int kRoleHighlightText = 14;
constexpr int kRoleLocked = 29995;
constexpr int kRoleBlack = 29998;
constexpr int kRoleWhite = 29999;

// What each mode shows: header strings by column (0 none), caption, help id, column widths and
// the columns a row without target draws.
struct ModeLook {
  int mode;
  unsigned headers[kMapColumns];
  unsigned caption;
  unsigned help;
  std::int16_t weights[kMapColumns];
  std::int16_t columnCount;
  std::int16_t unmappedColumns;
};
// A positive weight is a fixed width in average characters, a negative one a share of what is
// left. {4, -1, 2, -1} gives the tag four characters, the arrow two, and each of the two labels
// half of the rest. The unmapped count stops before the arrow, so a row without target shows just
// its source.
constexpr ModeLook kLooks[] = {
    {kMapGedImport, {2757, 0, 0, 2758}, 2771, 17290000, {4, -1, 2, -1}, 4, 2},
    {kMapGedExport, {2769, 0, 2770, 0}, 2777, 17300000, {-1, 2, 4, -1}, 4, 1},
    {kMapCopyFound, {2767, 0, 2768, 0}, 2776, 17320000, {-1, 2, -1, 0}, 3, 1},
    {kMapDosImport, {2761, 0, 2762, 0}, 2773, 17290000, {-1, 2, -1, 0}, 3, 1},
    {kMapPafImport, {2759, 0, 2760, 0}, 2772, 17290000, {-1, 2, -1, 0}, 3, 1},
    {kMapFileImport, {2763, 0, 2764, 0}, 2774, 17290000, {-1, 2, -1, 0}, 3, 1},
    {kMapFileExport, {2765, 0, 0, 2766}, 2775, 17321000, {-1, 2, 4, -1}, 4, 1},
};

const ModeLook* look_of(int mode) {
  // The mode decides the whole look; for a mode without an entry init_dialog gets null and leaves
  // the list empty.
  for (const ModeLook& look : kLooks) {
    if (look.mode == mode) return &look;
  }
  return nullptr;
}

// The 30 export fields in their order.
constexpr unsigned kExportFields[] = {
    IND_NAME,    IND_DATE_0,  IND_DATE_1,  MRG_DATE_0,    IND_SEX,       IND_DATE_2,
    IND_DATE_3,  IND_DATE_4,  IND_DATE_5,  IND_DATE_6,    IND_DATE_7,    IND_DATE_8,
    IND_DATE_9,  IND_DATE_10, IND_DATE_11, IND_DATE_12,   IND_DATE_13,   IND_DATE_14,
    MRG_DATE_1,  MRG_DATE_2,  IND_AKA,     IND_TITLE,     FGS_ADDRESS,   IND_PHONE,
    IND_MEDICAL, IND_REF_NUM, MRG_REF_NUM, FGS_NOTES_IND, FGS_NOTES_MRG, GEDCOM_SUBMITTER};
static_assert(std::size(kExportFields) == 30);

// Rows with these fields as key have a fixed pairing in the modes whose keys are fields;
// row_is_locked tests against this list.
constexpr unsigned kRecordFields[] = {IND_NAME, IND_SEX, IND_DATE_0, IND_DATE_1, MRG_DATE_0};

// The fields every mode but 10 and 28 chooses from.
constexpr std::uint32_t kFixedValues[] = {
    IND_DATE_2,    IND_DATE_3,       IND_DATE_4,  IND_DATE_5,  IND_DATE_6,
    IND_DATE_7,    IND_DATE_8,       IND_DATE_9,  IND_DATE_10, IND_DATE_11,
    IND_DATE_12,   IND_DATE_13,      IND_DATE_14, IND_REF_NUM, FGS_NOTES_IND,
    IND_AKA,       FGS_ADDRESS,      MRG_DATE_1,  MRG_DATE_2,  MRG_REF_NUM,
    FGS_NOTES_MRG, GEDCOM_SUBMITTER, IND_MEDICAL, IND_TITLE,   IND_PHONE};
static_assert(std::size(kFixedValues) == 25);

// The ten fields a direct-value tag feeds, after the fact kinds of modes 10 and 28.
constexpr std::uint32_t kDirectFields[] = {
    IND_REF_NUM,   FGS_NOTES_IND,    IND_AKA,     FGS_ADDRESS, MRG_REF_NUM,
    FGS_NOTES_MRG, GEDCOM_SUBMITTER, IND_MEDICAL, IND_TITLE,   IND_PHONE};

// The 15 fact slots of mode 48, entry j the j-th.
constexpr std::uint32_t kFactSlots[] = {IND_DATE_2,  IND_DATE_3,  IND_DATE_4,  IND_DATE_5,
                                        IND_DATE_6,  IND_DATE_7,  IND_DATE_8,  IND_DATE_9,
                                        IND_DATE_10, IND_DATE_11, IND_DATE_12, IND_DATE_13,
                                        IND_DATE_14, MRG_DATE_1,  MRG_DATE_2};

// Several rows may be exported under the same tag, so in this mode take and MapDlg_Candidates pass
// over the free flags.
bool targets_are_tags(int mode) { return mode == kMapGedExport; }

// Built-in individual facts IND_DATE_2 to IND_DATE_14 as candidates.
std::vector<std::uint32_t> individual_slots() {
  return std::vector<std::uint32_t>(std::begin(kFactSlots), std::begin(kFactSlots) + 13);
}

// The single field a tag of classes 2-8 and 10-12 stands for; 0 for other tags.
std::uint32_t field_of_tag_class(GedTagId tag) {
  // The first class that matches wins. Classes 1 and 9 are left out because they stand for whole
  // fact lists; MapDlg_Candidates tests class 1 before this call and class 9 after it gave 0.
  if (GedTag_InClass2(tag)) return IND_REF_NUM;
  if (GedTag_InClass3(tag)) return FGS_NOTES_IND;
  if (GedTag_InClass4(tag)) return IND_AKA;
  if (GedTag_InClass5(tag)) return IND_TITLE;
  if (GedTag_InClass6(tag)) return FGS_ADDRESS;
  if (GedTag_InClass7(tag)) return IND_PHONE;
  if (GedTag_InClass8(tag)) return IND_MEDICAL;
  if (GedTag_InClass10(tag)) return MRG_REF_NUM;
  if (GedTag_InClass11(tag)) return FGS_NOTES_MRG;
  if (GedTag_InClass12(tag)) return GEDCOM_SUBMITTER;
  return 0;
}

// The candidates of modes 29, 30 and 31 by the row's key.
std::vector<std::uint32_t> candidates_by_key(int mode, std::uint32_t key) {
  struct Range {
    std::uint32_t first, last;
  };
  // Both ranges start as zeros, so a mode that sets none offers nothing. The tests on last below
  // are needed because a key of 0 would otherwise fall inside the range 0 to 0.
  Range facts{};
  Range marriage{};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> singles;
  // For example, key 10 here offers the 13 individual slots, key 87 the two marriage facts, key 97
  // just MRG_REF_NUM, and key 100 nothing.
  if (mode == kMapFileImport) {
    facts = {8, 22};
    marriage = {86, 88};
    singles = {{2, IND_AKA},         {55, IND_MEDICAL},    {65, IND_PHONE},
               {68, IND_REF_NUM},    {97, MRG_REF_NUM},    {154, FGS_ADDRESS},
               {157, FGS_NOTES_IND}, {159, FGS_NOTES_MRG}, {280, IND_TITLE}};
  } else if (mode == kMapDosImport) {
    facts = {5, 19};
    marriage = {20, 21};
    singles = {{3, IND_REF_NUM}, {4, MRG_REF_NUM}, {22, FGS_NOTES_IND}, {23, IND_MEDICAL}};
  } else if (mode == kMapPafImport) {
    facts = {4, 10};
    marriage = {13, 14};
    singles = {{3, IND_TITLE}, {11, IND_REF_NUM}, {12, FGS_NOTES_IND}};
  }
  if (key >= facts.first && key <= facts.last && facts.last != 0) return individual_slots();
  if (key >= marriage.first && key <= marriage.last && marriage.last != 0) {
    return {MRG_DATE_1, MRG_DATE_2};
  }
  for (const auto& [k, field] : singles) {
    if (k == key) return {field};
  }
  return {};
}

bool row_is_locked(int mode, std::uint32_t key) {
  // The key means a different thing by mode: a tag in the first group, a field in the second, an
  // importer's own kind number in the last two. A locked row takes its target from locked_target
  // and refuses both change and drop.
  switch (mode) {
    case kMapGedImport:
    case kMapCopyFound:
      return GedTag_IsRecordTag(key) != 0;
    case kMapGedExport:
    case kMapFileImport:
    case kMapFileExport:
      return std::find(std::begin(kRecordFields), std::end(kRecordFields), key) !=
             std::end(kRecordFields);
    case kMapDosImport:
      return key == 1 || key == 2 || key == 5 || key == 6 || key == 20;
    case kMapPafImport:
      return key == 1 || key == 2 || key == 4 || key == 5 || key == 13;
    default:
      return false;
  }
}

// The fixed pairing of a locked row.
std::uint32_t locked_target(int mode, std::uint32_t key) {
  switch (mode) {
    case kMapGedImport:
    case kMapCopyFound:
      return GedTag_ToField(key);
    case kMapGedExport:
      return GedTag_FromField(key);
    case kMapFileImport:
    case kMapFileExport:
      // Both sides use the same field codes, so a record field is paired with itself.
      return key;
    default:
      return importer_field(mode, key);
  }
}

std::string label_of(FamilyFile* file, std::uint32_t code) {
  // Code 0 means no target and gives an empty label. The file matters because it can define facts
  // of its own: file import names its sources from the source file and its targets from the
  // receiving one.
  if (code == 0) return std::string();
  const char* text = Fact_LabelText(file, 0, 0, code, kNameFormTyped, 0, 0, 0, 0);
  return text != nullptr ? text : "";
}

// A tag as written in files: the run's text when loaded, else the string library's.
std::string abbreviated(GedTagId tag) {
  const char* text = GedTag_AbbrText(tag);
  return text != nullptr ? text : String_Load(kGedAbbrTextBase + tag);
}

std::string display_name(GedTagId tag) { return MapDlg_TagName(tag); }

// The label the GEDCOM file's own fact definitions give the tag, else its display name.
std::string tag_label(const MapDlgState& state, GedTagId tag) {
  if (state.context != nullptr) {
    for (const GedSchemaEntry& entry : state.context->schema) {
      // An entry with an empty label does not end the search, so a later entry for the same tag
      // can still supply the name.
      if (entry.tag == tag && !entry.label.empty()) return entry.label;
    }
  }
  return display_name(tag);
}

void set_texts(const MapDlgState& state, MapItem& item) {
  // Clearing first removes the target's name after a drop, since some branches below write the
  // target columns only when there is a target. The columns filled here must agree with the mode's
  // entry in kLooks.
  for (std::string& text : item.texts) text.clear();
  FamilyFile* file = state.file;
  switch (state.mode) {
    case kMapGedImport:
      item.texts[0] = abbreviated(item.source);
      item.texts[1] = tag_label(state, item.source);
      item.texts[2] = kArrow;
      item.texts[3] = label_of(file, item.target);
      break;
    case kMapGedExport:
      item.texts[0] = label_of(file, item.source);
      item.texts[1] = kArrow;
      if (item.target != 0) {
        item.texts[2] = abbreviated(item.target);
        item.texts[3] = display_name(item.target);
      }
      break;
    case kMapCopyFound:
      item.texts[0] = tag_label(state, item.source);
      item.texts[1] = kArrow;
      item.texts[2] = label_of(file, item.target);
      break;
    case kMapFileImport:
      item.texts[0] = label_of(state.sourceFile, item.source);
      item.texts[1] = kArrow;
      item.texts[2] = label_of(file, item.target);
      break;
    case kMapFileExport:
      item.texts[0] = label_of(file, item.source);
      item.texts[1] = kArrow;
      // Column 2 stays empty in this mode; the slot name goes under the header of column 3.
      if (item.target != 0) item.texts[3] = MapDlg_SlotName(item.target);
      break;
    default: {
      const char* name = importer_label(state.mode, item.source);
      item.texts[0] = name != nullptr ? name : "";
      item.texts[1] = kArrow;
      item.texts[2] = label_of(file, item.target);
      break;
    }
  }
}

int value_index(const MapDlgState& state, std::uint32_t value) {
  // Values and free flags are parallel lists, so the index found here serves for both; -1 means
  // the value is not one this mode hands out.
  const auto at = std::find(state.values.begin(), state.values.end(), value);
  return at == state.values.end() ? -1 : static_cast<int>(at - state.values.begin());
}

void set_free(MapDlgState& state, std::uint32_t value, int free) {
  const int at = value_index(state, value);
  // Unknown values are ignored. Callers rely on this: row_changed passes 0 for a row that had or
  // has no target, and locked rows pass record fields that are not in the list.
  if (at >= 0) state.free[static_cast<std::size_t>(at)] = free;
}

bool is_free(const MapDlgState& state, std::uint32_t value) {
  const int at = value_index(state, value);
  // A value outside the list counts as taken, not as free.
  return at >= 0 && state.free[static_cast<std::size_t>(at)] != 0;
}

// The fact kinds of modes 10 and 28: the built-in facts of the middle run with the file's own.
std::vector<std::uint32_t> fact_kinds(FamilyFile* file, bool individual) {
  // The list consists of three runs, each closed by FIELDCODE_LAST. The first and last are empty
  // and the middle one holds the built-in facts, so the number of closing marks matters even where
  // nothing stands between them.
  std::vector<std::uint32_t> runs{FIELDCODE_LAST};
  if (individual) {
    for (unsigned code = IND_DATE_2; code <= IND_DATE_14; ++code) runs.push_back(code);
  } else {
    runs.push_back(MRG_DATE_1);
    runs.push_back(MRG_DATE_2);
  }
  runs.push_back(FIELDCODE_LAST);
  runs.push_back(FIELDCODE_LAST);
  std::uint32_t count = 0;
  std::uint32_t* list = Fact_BuildTypeList(file, individual ? 1 : 0, individual ? 0 : 1, 0,
                                           kNameFormTyped, runs.data(), &count);
  // The kinds are copied out before the list is freed. Huge_Free wants the address of a void
  // pointer, hence the second variable; the list pointer must not be used after that.
  std::vector<std::uint32_t> kinds(list, list + count);
  void* owned = list;
  Huge_Free(&owned);
  return kinds;
}

// The values of modes 10 and 28 from the file's fact lists. Values already known keep their
// free flags; a new one (a fact just made) is free.
void build_dynamic_values(MapDlgState& state) {
  state.indFacts = fact_kinds(state.file, true);
  state.mrgFacts = fact_kinds(state.file, false);
  std::vector<std::uint32_t> values = state.indFacts;
  values.insert(values.end(), state.mrgFacts.begin(), state.mrgFacts.end());
  values.insert(values.end(), std::begin(kDirectFields), std::end(kDirectFields));
  std::vector<std::int32_t> free(values.size(), 1);
  // The old flags are looked up by value, not by position, because a new fact shifts those behind
  // it. If a fact is inserted at index 5, the one that was there is now at 6 and still finds its
  // own flag. The state's lists may be replaced only after this loop, which reads them.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int old = value_index(state, values[i]);
    if (old >= 0) free[i] = state.free[static_cast<std::size_t>(old)];
  }
  state.values = std::move(values);
  state.free = std::move(free);
}

void build_values(MapDlgState& state) {
  if (state.dynamicValues) {
    build_dynamic_values(state);
  } else {
    // These modes offer the same fields whatever the file holds, so one fill with everything free
    // is enough.
    state.values.assign(std::begin(kFixedValues), std::end(kFixedValues));
    state.free.assign(state.values.size(), 1);
  }
}

void add_row(MapDlgState& state, std::uint32_t key, std::uint32_t record_class) {
  // Each row is its own heap object, so its address does not move when the vector grows. The list
  // box receives that address and state.current keeps it.
  auto item = std::make_unique<MapItem>();
  item->source = key;
  item->recordClass = record_class;
  item->locked = row_is_locked(state.mode, key);
  state.items.push_back(std::move(item));
}

void fill_rows(MapDlgState& state) {
  state.items.clear();
  switch (state.mode) {
    case kMapGedImport:
    case kMapCopyFound:
      // In this walk 1 starts over and 0 goes on, the reverse of importer_next in the last branch.
      for (GedTagId tag = GedTag_NextFound(state.context, 1); tag != 0;
           tag = GedTag_NextFound(state.context, 0)) {
        add_row(state, tag, 0);
      }
      break;
    case kMapGedExport: {
      // With the program's own destination the walk gives all 30 fields; otherwise IND_MEDICAL is
      // left out and 29 rows remain. The submitter is kept in both cases.
      const int own = state.context != nullptr && state.context->destination == 1;
      for (unsigned field = GedMap_NextExportField(0, own, 1); field != 0;
           field = GedMap_NextExportField(field, own, 1)) {
        add_row(state, field, 0);
      }
      break;
    }
    case kMapFileImport:
      // Here the flags keep IND_MEDICAL and leave out GEDCOM_SUBMITTER, which gives 29 rows.
      for (unsigned field = GedMap_NextExportField(0, 1, 0); field != 0;
           field = GedMap_NextExportField(field, 1, 0)) {
        add_row(state, field, 0);
      }
      break;
    case kMapFileExport: {
      // The same three runs as in fact_kinds, but one call asks for individual and marriage facts
      // together, and of the marriage facts only MRG_DATE_2 is named as built-in.
      std::vector<std::uint32_t> runs{FIELDCODE_LAST};
      for (unsigned code = IND_DATE_2; code <= IND_DATE_14; ++code) runs.push_back(code);
      runs.push_back(MRG_DATE_2);
      runs.push_back(FIELDCODE_LAST);
      runs.push_back(FIELDCODE_LAST);
      std::uint32_t count = 0;
      std::uint32_t* list =
          Fact_BuildTypeList(state.file, 1, 1, 0, kNameFormTyped, runs.data(), &count);
      // The variants of the first two marriage facts travel with them and are no rows.
      for (std::uint32_t i = 0; i < count; ++i) {
        const FIELDCODE code = FIELDCODE(list[i]);
        const FIELDCODE pair = Fact_CustomPairType(state.file, code);
        if (Field_IsCustom(state.file, code) && (pair == MRG_DATE_0 || pair == MRG_DATE_1)) {
          continue;
        }
        // The class is stored with the row because MapDlg_Candidates later chooses the slots by
        // it.
        const bool marriage = Field_GetRecordClass(state.file, code) == kRecordClassMarriage;
        add_row(state, code, marriage ? kRecordClassMarriage : kRecordClassIndividual);
      }
      void* owned = list;
      Huge_Free(&owned);
      break;
    }
    default: {
      for (std::uint32_t kind = importer_next(state.mode, 0); kind != 0;
           kind = importer_next(state.mode, 1)) {
        add_row(state, kind, 0);
      }
      break;
    }
  }
  state.itemCount = static_cast<std::uint16_t>(state.items.size());
}

// The stored entry whose second key holds the row's key; 0 when none.
std::uint32_t stored_target(const MapDlgState& state, std::uint32_t key) {
  // Entry n is a pair: the target under key n, the source under kGedMapFieldKey + n, counted from
  // 1. Only a pair of two zeros ends the list, because file import also stores rows whose target
  // is 0. A result of 0 therefore means either no entry or an entry without target, and the caller
  // treats both alike.
  for (StyleKey n = 1; n <= kGedMappingMax; ++n) {
    const std::uint32_t target = Style_GetValue(state.file, state.styleSet, 0, 0, n);
    const std::uint32_t source =
        Style_GetValue(state.file, state.styleSet, 0, 0, kGedMapFieldKey + n);
    if (target == 0 && source == 0) break;
    if (source == key) return target;
  }
  return 0;
}

bool take(MapDlgState& state, MapItem& item, std::uint32_t target) {
  if (target == 0) return false;
  // The first row to ask gets the field. A later row with the same stored target is refused and
  // keeps what it had.
  if (!targets_are_tags(state.mode) && !is_free(state, target)) return false;
  item.target = target;
  set_free(state, target, 0);
  return true;
}

void first_targets(MapDlgState& state) {
  // This mode is stored the other way round: the key is the slot and the value is the fact, so the
  // loop goes over slots and looks for the row of each fact.
  if (state.mode == kMapFileExport) {
    for (std::size_t j = 0; j < std::size(kFactSlots); ++j) {
      const std::uint32_t fact =
          Style_GetValue(state.file, state.styleSet, 0, 0, static_cast<StyleKey>(j + 1));
      if (fact == 0) continue;
      for (auto& item : state.items) {
        // A fact stored in two slots keeps the lower one, since its row already has a target when
        // the second comes up.
        if (item->source == fact && item->target == 0) {
          take(state, *item, kFactSlots[j]);
          break;
        }
      }
    }
  }
  for (auto& holder : state.items) {
    MapItem& item = *holder;
    if (item.locked) {
      item.target = locked_target(state.mode, item.source);
      // Taking the field out of the free ones keeps it from being offered to the rows that can be
      // changed.
      set_free(state, item.target, 0);
      continue;
    }
    if (state.mode == kMapFileExport) continue;
    // A tag that is not a direct value gets no stored pairing here. In GEDCOM import it can still
    // find a fact by its label below; in the copy mode it starts without target.
    if (MapDlg_ImportsTags(state.mode) && !GedTag_IsDirectValue(item.source)) continue;
    take(state, item, stored_target(state, item.source));
  }
  if (state.mode != kMapGedImport) return;
  // The guesses run in a second pass, after the stored pairings of all rows. In a single pass an
  // early row could guess a field that a later row has stored.
  for (auto& holder : state.items) {
    MapItem& item = *holder;
    if (item.target != 0 || item.locked) continue;
    const std::string label = tag_label(state, item.source);
    FIELDCODE fact = 0;
    if (GedTag_InClass1(item.source)) {
      fact = Fact_FindCustomInd(state.file, label.c_str(), kValueDate);
    } else if (GedTag_InClass9(item.source)) {
      fact = Fact_FindCustomMrg(state.file, label.c_str(), kValueDate);
    }
    // The search can report failure in two ways, 0 and kNoSuchFact, and both must be ruled out
    // before the code is used.
    if (fact != 0 && fact != kNoSuchFact) {
      take(state, item, fact);
    } else if (GedTag_IsDirectValue(item.source)) {
      // A direct tag takes its field unasked only if exactly one is free. The first tag of class 2
      // gets IND_REF_NUM; a second one finds an empty list and stays without target until the user
      // decides.
      const std::vector<std::uint32_t> offered = MapDlg_Candidates(state, item);
      if (offered.size() == 1) take(state, item, offered[0]);
    }
  }
}

MapItem* selected_item(MapDlgState& state) {
  // The list box index is used directly as index into the rows, so the list must keep the order in
  // which init_dialog added them. Without a selection the result is null.
  const LRESULT at = SendDlgItemMessage(state.window, kMapList, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR || at < 0 || static_cast<std::size_t>(at) >= state.items.size()) {
    return nullptr;
  }
  return state.items[static_cast<std::size_t>(at)].get();
}

void redraw_row(MapDlgState& state, const MapItem* item) {
  for (std::size_t i = 0; i < state.items.size(); ++i) {
    if (state.items[i].get() != item) continue;
    RECT rect{};
    HWND list = GetDlgItem(state.window, kMapList);
    // The list box does not know the texts, as draw_item paints them from the row. It has to be
    // told to repaint, or the old target would stay on screen.
    if (SendMessage(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect)) != LB_ERR) {
      InvalidateRect(list, &rect, TRUE);
    }
  }
}

// The buttons as the selected row allows.
void update_buttons(MapDlgState& state) {
  HWND dialog = state.window;
  // The current row is read afresh each time, so the buttons follow the selection and not an
  // earlier press.
  MapItem* item = state.current = selected_item(state);
  bool change = false;
  bool drop = false;
  if (item != nullptr && !item->locked) {
    if (targets_are_tags(state.mode)) {
      // With one possible tag already in use there is nothing to choose, so the button goes off; a
      // row without target keeps it on.
      change = MapDlg_Candidates(state, *item).size() > 1 || item->target == 0;
    } else {
      // The row's own target is not free and so does not count here. A row standing on its only
      // possible field has no candidates and its change button is off.
      change = !MapDlg_Candidates(state, *item).empty();
    }
    drop = item->target != 0;
  }
  EnableWindow(GetDlgItem(dialog, kMapChange), change);
  EnableWindow(GetDlgItem(dialog, kMapDontImport), drop);
  EnableWindow(GetDlgItem(dialog, kMapCreateFact), change && MapDlg_ImportsTags(state.mode));
  unsigned text = kTextImportAs;
  if (item != nullptr && item->target != 0) {
    text = kTextChange;
  } else if (state.mode == kMapGedExport || state.mode == kMapFileExport) {
    text = kTextExportAs;
  }
  SetDlgItemText(dialog, kMapChange, String_Load(text));
  // Disabling a button that holds the focus would leave the dialog without keyboard input, so
  // focus and default button move to OK when the button just pressed goes off.
  const bool pressed_gone = (state.lastPressed == kMapChange && !change) ||
                            (state.lastPressed == kMapDontImport && !drop);
  if (pressed_gone) {
    SendMessage(dialog, DM_SETDEFID, IDOK, 0);
    SetFocus(GetDlgItem(dialog, IDOK));
    state.lastPressed = 0;
  }
}

void row_changed(MapDlgState& state, MapItem& item, std::uint32_t old_target) {
  // The old field becomes available to other rows and the new one is withdrawn. If the target is
  // the same nothing may be touched, as the row still holds it.
  if (old_target != item.target) {
    set_free(state, old_target, 1);
    set_free(state, item.target, 0);
  }
  set_texts(state, item);
  redraw_row(state, &item);
}

void change(MapDlgState& state) {
  HWND dialog = state.window;
  state.lastPressed = kMapChange;
  MapItem* item = state.current = selected_item(state);
  if (item == nullptr) return;
  state.itemText = item->texts[0];
  // Kept for row_changed, which needs it to give the field back; by then the item may hold a new
  // target.
  const std::uint32_t old_target = item->target;
  // A double click on the list comes here whatever the state of the change button, so the cases in
  // which the button is off have to be handled as well.
  if (item->locked) {
    MsgBox_Warning(dialog, kMapWarnLocked);
  } else if (targets_are_tags(state.mode)) {
    const std::size_t count = MapDlg_Candidates(state, *item).size();
    // Several tags open the choice box, a single one is assigned at once to a row without target,
    // and a single one already in use only brings the warning.
    if (count > 1) {
      MapDlg_ChangeFieldsBox(dialog);
    } else if (count == 1 && item->target != 0) {
      MsgBox_Warning(dialog, kMapWarnOneTag);
    } else if (count == 1) {
      item->target = MapDlg_Candidates(state, *item)[0];
    }
  } else {
    const std::vector<std::uint32_t> offered = MapDlg_Candidates(state, *item);
    if (offered.size() > 1) {
      MapDlg_ChangeFieldsBox(dialog);
    } else if (item->target != 0 && MapDlg_Candidates(state, *item, false).size() < 2) {
      // The offered list leaves out taken fields, so the full list decides whether there is
      // another field at all. A row on IND_REF_NUM has a full list of one and gets the warning. A
      // row on MRG_DATE_1 with MRG_DATE_2 free has two in full and one offered, and moves to it
      // without a box.
      MsgBox_Warning(dialog, kMapWarnNoOther);
    } else if (offered.size() == 1) {
      item->target = offered[0];
    }
  }
  row_changed(state, *item, old_target);
  state.createdFact = 0;
  // The test looks at the resulting target, not at whether it changed, so a change on a row
  // already set to this tag opens the submitter box again.
  if (state.mode == kMapGedExport && item->target == kGedSubm) MapDlg_SubmitterBox(dialog);
  update_buttons(state);
}

void drop(MapDlgState& state) {
  state.lastPressed = kMapDontImport;
  MapItem* item = state.current = selected_item(state);
  if (item == nullptr || item->locked) return;
  const std::uint32_t old_target = item->target;
  // A row without target is skipped by store in most modes, so its source has no entry at the next
  // opening.
  item->target = 0;
  row_changed(state, *item, old_target);
  update_buttons(state);
}

void store(MapDlgState& state) {
  FamilyFile* file = state.file;
  const StyleSet set = state.styleSet;
  if (state.mode == kMapFileExport) {
    // The slots are emptied first; otherwise a fact dropped in the dialog would still stand in its
    // old slot.
    for (StyleKey j = 1; j <= std::size(kFactSlots); ++j) Style_SetValue(file, set, 0, 0, j, 0, 0);
    for (const auto& item : state.items) {
      const auto* slot = std::find(std::begin(kFactSlots), std::end(kFactSlots), item->target);
      if (item->target == 0 || slot == std::end(kFactSlots)) continue;
      // The inverse of the reading in first_targets: MRG_DATE_1 has index 13 and goes to key 14.
      const StyleKey j = static_cast<StyleKey>(slot - std::begin(kFactSlots)) + 1;
      Style_SetValue(file, set, 0, 0, j, item->source, 0);
    }
    return;
  }
  StyleKey n = 0;
  for (const auto& item : state.items) {
    // File import also writes rows without target, as a pair of 0 and the source. The other modes
    // leave them out.
    if (item->target == 0 && state.mode != kMapFileImport) continue;
    if (n + 1 >= kGedMappingMax) break;  // the loaders read no more
    ++n;
    Style_SetValue(file, set, 0, 0, n, item->target, 0);
    Style_SetValue(file, set, 0, 0, kGedMapFieldKey + n, item->source, 0);
  }
  // A pair of zeros closes the list. Entries of an earlier, longer list can remain behind it, but
  // stored_target stops here. The limit above ends the loop with n at most kGedMappingMax - 1, so
  // this pair still fits within the range that is read.
  Style_SetValue(file, set, 0, 0, n + 1, 0, 0);
  Style_SetValue(file, set, 0, 0, kGedMapFieldKey + n + 1, 0, 0);
}

// Columns: the list's client width less one average character per gap is shared out; fixed
// columns take their character widths, the others share the rest by their weights. A fixed
// column is never narrower than its widest text: tags and the arrow are mostly capitals and
// signs, wider than the average character, and a cut tag would say nothing.
void lay_out_columns(MapDlgState& state, HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  HDC dc = GetDC(list);
  // The texts must be measured in the list's own font; a fresh device context has the system font.
  // The previous font is put back before the context is released.
  HFONT old = static_cast<HFONT>(
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0))));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  const int average = std::max<int>(1, tm.tmAveCharWidth);
  const int count = state.columnCount;
  int fixed[kMapColumns] = {};
  for (int c = 0; c < count; ++c) {
    if (state.weights[c] <= 0) continue;
    fixed[c] = state.weights[c] * average;
    for (const auto& item : state.items) {
      SIZE size{};
      const std::string& text = item->texts[c];
      GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
      fixed[c] = std::max<int>(fixed[c], size.cx + 2);  // room for the last pixel's ink
    }
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  int room = client.right - client.left - average * (count - 1);
  int shares = 0;
  for (int c = 0; c < count; ++c) {
    room -= fixed[c];
    if (state.weights[c] < 0) shares -= state.weights[c];
  }
  // If the fixed columns need more than the client width, the sharing columns shrink to zero
  // instead of getting negative widths.
  room = std::max(room, 0);
  int left = 0;
  int given = 0;
  for (int c = 0; c < count; ++c) {
    int width = fixed[c];
    if (state.weights[c] < 0 && shares > 0) {
      // Each width is the difference of two running totals, so rounding does not add up. With a
      // room of 101 and two shares the first column gets 101 * 1 / 2 - 0 = 50 and the second 101 *
      // 2 / 2 - 50 = 51.
      given -= state.weights[c];
      // The last share takes what rounding left over.
      width = room * given / shares - room * (given + state.weights[c]) / shares;
    }
    // Only left and right carry meaning, relative to the row; draw_item adds the row's position
    // and takes top and bottom from it.
    state.columns[c] = RECT{left, 0, left + width, 0};
    left += width + average;
  }
  for (int c = count; c < kMapColumns; ++c) state.columns[c] = RECT{left, 0, left, 0};
}

// The headers above their columns: a header spans the columns after it that have none; one
// without text takes no room.
void place_headers(MapDlgState& state, const ModeLook& look, HWND list) {
  HWND dialog = state.window;
  RECT list_rect{};
  GetWindowRect(list, &list_rect);
  POINT origin{list_rect.left, list_rect.top};
  ScreenToClient(dialog, &origin);
  RECT client{};
  GetClientRect(list, &client);
  // Columns are measured from the list's client area, which begins inside its border, so that
  // corner is converted to dialog coordinates and not the window's.
  POINT inner{0, 0};
  ClientToScreen(list, &inner);
  ScreenToClient(dialog, &inner);
  for (int c = 0; c < kMapColumns; ++c) {
    HWND header = GetDlgItem(dialog, kMapHeaderFirst + c);
    if (header == nullptr) continue;
    RECT rect{};
    GetWindowRect(header, &rect);
    POINT top{rect.left, rect.top};
    ScreenToClient(dialog, &top);
    const unsigned text = c < state.columnCount ? look.headers[c] : 0;
    SetWindowText(header, text != 0 ? String_Load(text) : "");
    // With the strings {2757, 0, 0, 2758} header 0 reaches over columns 0 to 2 and header 3 stands
    // over column 3 alone.
    int last = c;
    while (last + 1 < state.columnCount && look.headers[last + 1] == 0) ++last;
    const int left = inner.x + state.columns[c].left;
    const int right = inner.x + state.columns[last].right;
    const int width = text != 0 ? std::max(0, right - left) : 0;
    // Only the horizontal place and width are set here; height and vertical position stay as the
    // dialog template has them.
    MoveWindow(header, left, top.y, width, rect.bottom - rect.top, TRUE);
  }
}

void init_dialog(HWND dialog, MapDlgState& state) {
  state.window = dialog;
  HWND list = GetDlgItem(dialog, kMapList);
  state.itemHeight = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  state.current = nullptr;
  const ModeLook* look = look_of(state.mode);
  if (look == nullptr) return;
  // The order from here on is fixed: targets are checked against the free flags, texts need the
  // targets, the column widths need the texts, and the rows go into the list box only when both
  // are ready to be drawn.
  build_values(state);
  std::copy(std::begin(look->weights), std::end(look->weights), state.weights);
  state.columnCount = look->columnCount;
  state.unmappedColumns = look->unmappedColumns;
  fill_rows(state);
  first_targets(state);
  for (auto& item : state.items) set_texts(state, *item);
  lay_out_columns(state, list);
  for (auto& item : state.items) {
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.get()));
  }
  update_buttons(state);
  // No row is chosen yet, so these three start disabled whatever update_buttons found; that call
  // is still needed for the button's text. A selection in the list turns them on.
  EnableWindow(GetDlgItem(dialog, kMapChange), FALSE);
  EnableWindow(GetDlgItem(dialog, kMapDontImport), FALSE);
  EnableWindow(GetDlgItem(dialog, kMapCreateFact), FALSE);
  if (!MapDlg_ImportsTags(state.mode)) ShowWindow(GetDlgItem(dialog, kMapCreateFact), SW_HIDE);
  const bool exporting = state.mode == kMapGedExport || state.mode == kMapFileExport;
  SetDlgItemText(dialog, kMapDontImport,
                 String_Load(exporting ? kTextDontExport : kTextDontImport));
  SetWindowText(dialog, String_Load(look->caption));
  place_headers(state, *look, list);
  // A 32-bit number has at most ten digits, so it fits with its closing null.
  char help[16];
  std::snprintf(help, sizeof help, "%u", look->help);
  SetDlgItemText(dialog, kHelpIdControl, help);
}

// The text colour of a row: plain rows in the window's roles, locked rows in the locked role
// unless the background already has its colour.
COLORREF text_colour(const MapItem& item, bool selected) {
  if (!item.locked) return Color(selected ? kRoleHighlightText : kRoleWindowText);
  if (selected) {
    // On a black highlight a selected locked row keeps the locked colour; on any other it looks
    // like a plain selected row.
    return Color(kRoleHighlight) == Color(kRoleBlack) ? Color(kRoleLocked)
                                                      : Color(kRoleHighlightText);
  }
  return Color(kRoleWindow) == Color(kRoleLocked) ? Color(kRoleWhite) : Color(kRoleLocked);
}

void draw_item(MapDlgState& state, const DRAWITEMSTRUCT& draw) {
  HDC dc = draw.hDC;
  RECT row = draw.rcItem;
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  // Windows sends item -1 when an empty list gets or loses the focus. There is no row to draw
  // then, just the focus rectangle.
  if (draw.itemID == static_cast<UINT>(-1) || draw.itemID >= state.items.size()) {
    if (draw.itemAction & ODA_FOCUS) DrawFocusRect(dc, &row);
    return;
  }
  if (draw.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const MapItem& item = *state.items[draw.itemID];
    const COLORREF background = Color(selected ? kRoleHighlight : kRoleWindow);
    SetBkColor(dc, background);
    // An empty text with ETO_OPAQUE fills the whole row with the background colour. This wipes the
    // earlier content, including columns that a row without target no longer draws.
    ExtTextOut(dc, row.left, row.top, ETO_OPAQUE, &row, "", 0, nullptr);
    SetTextColor(dc, text_colour(item, selected));
    const int shown = item.target != 0 ? state.columnCount : state.unmappedColumns;
    for (int c = 0; c < shown && c < kMapColumns; ++c) {
      RECT cell{row.left + state.columns[c].left, row.top, row.left + state.columns[c].right,
                row.bottom};
      // DT_NOPREFIX shows an ampersand in a label as it is instead of underlining the next letter.
      // The widths are set once at the start, so a label chosen later may be too long and then
      // ends in an ellipsis.
      DrawText(dc, item.texts[c].c_str(), -1, &cell,
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  // DrawFocusRect inverts pixels, so a second call at the same place removes the rectangle. That
  // is why gaining and losing the focus lead to the same call.
  if ((draw.itemState & ODS_FOCUS) && (draw.itemAction & (ODA_FOCUS | ODA_DRAWENTIRE))) {
    DrawFocusRect(dc, &row);
  } else if ((draw.itemAction & ODA_FOCUS) && !(draw.itemState & ODS_FOCUS)) {
    DrawFocusRect(dc, &row);  // the focus left: the rectangle drawn before is taken off
  }
}

// The row height: the dialog font's height and external leading.
void measure_item(HWND dialog, MEASUREITEMSTRUCT* measure) {
  // Windows asks for the height of a fixed-height owner-drawn list before WM_INITDIALOG, when no
  // state is attached yet, so this works from the dialog handle alone.
  HDC dc = GetDC(dialog);
  HFONT old = static_cast<HFONT>(
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0))));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  measure->itemHeight = static_cast<UINT>(std::max<int>(1, tm.tmHeight + tm.tmExternalLeading));
}

}  // namespace

std::string MapDlg_SlotName(std::uint32_t code) {
  std::string text = Fact_NameForm(code, kNameFormTyped);
  // The name form has places for a person's name, which a slot title does not need. The search
  // goes on from the same position because erasing moves the following text there; spaces around
  // the mark are kept.
  for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at)) {
    text.erase(at, 2);
  }
  return text;
}

std::string MapDlg_TagName(GedTagId tag) {
  // Three sources are tried in turn: the display name from the strings, the full text loaded for
  // the tag, and last the full text from the strings.
  std::string name = String_Load(kGedNameTextBase + tag);
  if (!name.empty()) return name;
  const char* full = GedTag_FullText(tag);
  return full != nullptr ? full : String_Load(kGedFullTextBase + tag);
}

// Meant for the modes whose values come from the file, after a fact has been added. It does not
// check the mode, and in the others it would replace the fixed list.
void MapDlg_RebuildValues(MapDlgState& state) { build_dynamic_values(state); }

unsigned GedMap_NextExportField(unsigned previous, int own_destination, int keep_submitter) {
  std::size_t next = 0;
  // The walk keeps no state of its own: 0 starts it, and the caller hands back the field it got
  // last. A field that is not in the table ends the walk with 0.
  if (previous != 0) {
    const auto* at = std::find(std::begin(kExportFields), std::end(kExportFields), previous);
    if (at == std::end(kExportFields)) return 0;
    next = static_cast<std::size_t>(at - std::begin(kExportFields)) + 1;
  }
  for (; next < std::size(kExportFields); ++next) {
    const unsigned field = kExportFields[next];
    if (field == IND_MEDICAL && !own_destination) continue;
    if (field == GEDCOM_SUBMITTER && own_destination && !keep_submitter) continue;
    return field;
  }
  return 0;
}

std::vector<std::uint32_t> MapDlg_Candidates(const MapDlgState& state, const MapItem& item,
                                             bool free_only) {
  std::vector<std::uint32_t> all;
  switch (state.mode) {
    case kMapGedImport:
    case kMapCopyFound:
      if (GedTag_InClass1(item.source)) {
        // Facts offer the file's whole list of their kind, while the tags of the single classes
        // have just one possible field.
        all = state.indFacts;
      } else if (const std::uint32_t field = field_of_tag_class(item.source)) {
        all = {field};
      } else if (GedTag_InClass9(item.source)) {
        all = state.mrgFacts;
      }
      break;
    case kMapGedExport: {
      GedContext* context = state.context;
      for (GedTagId tag = GedTag_NextCandidate(context, item.source, 0); tag != 0;
           tag = GedTag_NextCandidate(context, item.source, tag)) {
        all.push_back(tag);
      }
      // Tags are returned without the filter below, so free_only has no effect in this mode.
      return all;
    }
    case kMapFileExport:
      // Class 0 gives the 13 individual slots; every other class has MRG_DATE_2 as its one choice.
      all = item.recordClass == 0 ? individual_slots() : std::vector<std::uint32_t>{MRG_DATE_2};
      break;
    default:
      all = candidates_by_key(state.mode, item.source);
      break;
  }
  // By default the row's own target is missing from the result, since it is marked as taken. A
  // caller that wants to count every possibility passes false.
  if (!free_only) return all;
  std::vector<std::uint32_t> offered;
  for (std::uint32_t value : all) {
    if (is_free(state, value)) offered.push_back(value);
  }
  return offered;
}

std::unique_ptr<MapDlgState> MapDlg_NewState(int mode, FamilyFile* file, GedContext* context,
                                             int older_form, FamilyFile* source) {
  auto state = std::make_unique<MapDlgState>();
  state->mode = static_cast<std::uint16_t>(mode);
  state->file = file;
  // The style set is chosen by mode, so the pairings of one mode do not mix with those of another.
  state->styleSet = Style_GetSet(file, mode);
  state->olderForm = older_form;
  state->sourceFile = source != nullptr ? source : file;
  state->dynamicValues = MapDlg_ImportsTags(mode) ? 1 : 0;
  if (context == nullptr) {
    // The candidate lists of the export ask the file for a field's record class.
    state->ownContext.file = file;
    state->ownContext.exporting = mode == kMapGedExport ? 1 : 0;
    // The pointer leads into the state itself, so the state must stay where it was allocated and
    // must not be copied or moved. A context passed in by the caller has to outlive the dialog
    // instead.
    context = &state->ownContext;
  }
  state->context = context;
  return state;
}

MapDlgState* MapDlg_State(HWND dialog) {
  auto* state = reinterpret_cast<MapDlgState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  // Messages that arrive before WM_INITDIALOG has stored the pointer find null here, and the magic
  // number rejects a pointer to something else. Callers must check the result.
  return state != nullptr && state->magic == kMapDlgMagic ? state : nullptr;
}

LRESULT MapDlg_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Stored before the setup runs, because filling the list can already bring messages that
      // look up the state.
      SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
      init_dialog(dialog, *reinterpret_cast<MapDlgState*>(lparam));
      break;
    }
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (measure->CtlID == static_cast<UINT>(kMapList)) {
        measure_item(dialog, measure);
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      MapDlgState* state = MapDlg_State(dialog);
      if (state != nullptr && draw->CtlID == static_cast<UINT>(kMapList)) {
        draw_item(*state, *draw);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORLISTBOX:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, kMapList)) {
        // This brush fills the part of the list below the last row; the rows paint their own
        // background.
        return reinterpret_cast<LRESULT>(Brush(kRoleWhite));
      }
      break;
    case WM_CHARTOITEM:
      return -2;  // typed characters do not move the selection
    case WM_VKEYTOITEM:
      // -1 leaves the key to the list box, so the arrow keys still move the selection.
      return -1;
    case WM_COMMAND: {
      MapDlgState* state = MapDlg_State(dialog);
      if (state == nullptr) break;
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (id == kMapList && code == LBN_SELCHANGE) {
        update_buttons(*state);
      } else if (id == kMapList && code == LBN_DBLCLK) {
        change(*state);
      } else if (code != 0) {
        // A button press comes with code 0. Other notifications, such as a change of focus, go to
        // the default procedure and must not count as a press.
        break;
      } else if (id == kMapChange) {
        change(*state);
      } else if (id == kMapDontImport) {
        drop(*state);
      } else if (id == kMapCreateFact) {
        // The box gets only the dialog handle and finds its row through the state, so the current
        // row is refreshed first.
        state->current = selected_item(*state);
        if (state->current != nullptr) MapDlg_CreateFactBox(dialog);
      } else if (id == IDOK) {
        // Storing must come before the dialog ends. Cancel skips it, and the pairings chosen in
        // the dialog are dropped with the state.
        store(*state);
        Dialog_End(dialog, 1);
      } else if (id == IDCANCEL) {
        Dialog_End(dialog, 0);
      } else {
        break;
      }
      return 0;
    }
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

bool Ged_MappingBox(HWND parent, int mode, FamilyFile* file, GedContext* context, int older_form) {
  // The state is owned here and freed on return, so the dialog must be gone by the time the box
  // call returns. True means OK, whose handler ends the dialog with 1.
  std::unique_ptr<MapDlgState> state = MapDlg_NewState(mode, file, context, older_form, nullptr);
  return GvxDlg_Box("GVXDlgImport", parent, MapDlg_DialogProc, nullptr,
                    reinterpret_cast<LPARAM>(state.get())) == 1;
}

bool Ged_MappingBoxFrom(HWND parent, FamilyFile* file, FamilyFile* source) {
  // The receiving file holds the stored pairings, while the source file supplies the names of the
  // rows.
  std::unique_ptr<MapDlgState> state = MapDlg_NewState(kMapFileImport, file, nullptr, 0, source);
  return GvxDlg_Box("GVXDlgImport", parent, MapDlg_DialogProc, nullptr,
                    reinterpret_cast<LPARAM>(state.get())) == 1;
}
