// The exchange mapping dialog ("GVXDlgImport") and its three companions. One owner-drawn list
// shows every item an exchange can carry (the tags a GEDCOM file used, the fields of a family
// file, the fields of an older database) with "=>" and the field, fact or tag that receives it;
// the user changes, creates or drops each pairing, and OK stores the choice as the mapping
// entries of the exchange's property set: entry n (key n) the target and key 0x30000 + n the
// row's own key, numbered from 1 and ended by an entry whose two keys hold 0.
//
// Modes (the number of the property set, which also picks the behaviour):
//   10 GEDCOM import        rows: the tags the file used (GedTag_NextFound); targets: fields
//   11 GEDCOM export        rows: the 30 export fields; targets: tag ids
//   28 copy of found data   as 10, without the automatic pairing by the file's own fact names
//   29 older DOS-format file, 30 PAF database: rows come from those importers
//   31 family-file import   rows: the export fields less the submitter; targets: fields
//   48 family-file export   rows: the file's fact kinds; targets: the 15 fixed fact slots,
//                           stored as entry j = the fact for slot j (1-15)
// Locked rows keep a fixed pairing: the five record tags (10, 28), the record fields IND_NAME,
// IND_SEX, IND_DATE_0, IND_DATE_1, MRG_DATE_0 (11, 31, 48), and the importers' fixed fields
// (29, 30).
//
// Nothing reaches the property set before OK; the companions (Change Fields, New Fact Name,
// Submitter Information) read the dialog's state from their parent window. New Fact Name
// defines a fact in the family file at once: the caller's undoable step covers it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_context.h"
#include "app/names/style_set.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr StyleKey kGedMapFieldKey = 0x30000;  // entry n's second key is 0x30000 + n

enum GedMapMode : int {
  kMapGedImport = 10,
  kMapGedExport = 11,
  kMapCopyFound = 28,
  kMapDosImport = 29,
  kMapPafImport = 30,
  kMapFileImport = 31,
  kMapFileExport = 48,
};

// Controls of the mapping dialog.
constexpr int kMapChange = 1001;      // "Change..."
constexpr int kMapDontImport = 1002;  // "&Don't import" / "&Don't export"
constexpr int kMapCreateFact = 1003;  // "&Create a New Fact..."
constexpr int kMapList = 1010;
constexpr int kMapHeaderFirst = 1011;  // 1011-1014: the headers of columns 0-3
// Change Fields.
constexpr int kMapChangePrompt = 1025;
constexpr int kMapChangeItem = 1026;
constexpr int kMapChangeList = 1027;
// New Fact Name.
constexpr int kMapFactName = 1035;
constexpr int kMapFactNameChars = 25;
// Submitter Information: the ten edits and the keys of set 11 their texts are stored under.
constexpr int kMapSubmitterFields = 10;
constexpr int kMapSubmitterChars = 100;
constexpr int kMapSubmitterEdits[kMapSubmitterFields] = {1012, 1014, 1015, 1016, 1018,
                                                         1020, 1042, 1044, 1046, 1047};
constexpr StyleKey kMapSubmitterKeys[kMapSubmitterFields] = {
    0x24800, 0x25000, 0x25800, 0x26000, 0x26800, 0x27000, 0x27800, 0x28000, 0x28800, 0x29000};

// Warnings that refuse a change (string ids).
constexpr unsigned kMapWarnLocked = 201;
constexpr unsigned kMapWarnNoOther = 202;
constexpr unsigned kMapWarnOneTag = 203;

constexpr std::uint16_t kMapDlgMagic = 0x5049;
constexpr int kMapColumns = 4;

// One row of the list.
struct MapItem {
  std::uint32_t target = 0;       // the receiving field, or tag (11), or fixed slot field (48)
  std::uint32_t source = 0;       // the row's own key: tag id, field code, fact code
  std::uint32_t recordClass = 0;  // mode 48: the fact's record class (0 individual)
  bool locked = false;
  std::string texts[kMapColumns];
};

// The dialog's record, made by Ged_MappingBox and freed when it returns.
struct MapDlgState {
  std::uint16_t magic = kMapDlgMagic;
  HWND window = nullptr;
  FamilyFile* file = nullptr;
  StyleSet styleSet = 0;
  std::uint16_t mode = 0;
  GedContext* context = nullptr;  // the run's context; ownContext when the caller gave none
  std::int32_t olderForm = 0;
  FamilyFile* sourceFile = nullptr;  // mode 31: the file imported from; else the open file
  std::uint16_t itemCount = 0;
  RECT columns[kMapColumns] = {};  // left and right of each column inside a row
  std::int16_t weights[kMapColumns] = {};
  std::int16_t columnCount = 0;
  std::int16_t unmappedColumns = 0;
  MapItem* current = nullptr;
  std::int32_t dynamicValues = 0;
  std::vector<std::uint32_t> indFacts;
  std::vector<std::uint32_t> mrgFacts;
  std::vector<std::uint32_t> values;  // what a row can be given
  std::vector<std::int32_t> free;     // per value: 1 while no row has it
  std::uint32_t createdFact = 0;
  std::string itemText;

  std::vector<std::unique_ptr<MapItem>> items;
  int lastPressed = 0;  // "Change..." or "Don't import", the button pressed last
  int itemHeight = 0;
  GedContext ownContext;
};

// Runs the dialog (template GVXDlgImport) in the mode; true on OK, false on Cancel. The context
// is the run's (modes 10, 11, 28; may be null otherwise); older_form is set by the export
// options when the older GEDCOM form is chosen.
bool Ged_MappingBox(HWND parent, int mode, FamilyFile* file, GedContext* context, int older_form);
// Mode 31: the import from another family file, whose field labels the rows show.
bool Ged_MappingBoxFrom(HWND parent, FamilyFile* file, FamilyFile* source);
// The 30 export fields in order: the first with previous 0, 0 after the last or for a field not
// among them. Leaves out IND_MEDICAL unless own_destination, and GEDCOM_SUBMITTER when
// own_destination is set and keep_submitter clear.
unsigned GedMap_NextExportField(unsigned previous, int own_destination, int keep_submitter);

// The record a mapping dialog runs on (what Ged_MappingBox makes), for a dialog made with
// GvxDlg_Create and MapDlg_DialogProc. source may be null (the open file).
std::unique_ptr<MapDlgState> MapDlg_NewState(int mode, FamilyFile* file, GedContext* context,
                                             int older_form, FamilyFile* source);
MapDlgState* MapDlg_State(HWND dialog);
LRESULT MapDlg_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The free candidates of the row (mode 11: every candidate tag), in the order offered.
std::vector<std::uint32_t> MapDlg_Candidates(const MapDlgState& state, const MapItem& item,
                                             bool free_only = true);

// Modes 10 and 28 map the tags a GEDCOM file used onto fields.
inline bool MapDlg_ImportsTags(int mode) { return mode == kMapGedImport || mode == kMapCopyFound; }
// A built-in field's name form 2 with its placeholders left empty (mode 48's slots).
std::string MapDlg_SlotName(std::uint32_t code);
// A tag's name as a fact kind; for a tag that has none (most tags that are no facts), its long
// form.
std::string MapDlg_TagName(std::uint32_t tag);

// Modes 10 and 28: the fact lists and the value table made again from the file; values known
// before keep their free flags, new ones are free.
void MapDlg_RebuildValues(MapDlgState& state);

// The companions; each reads the mapping dialog's state from parent.
// Change Fields: true when a target was chosen (it is then the current row's target).
bool MapDlg_ChangeFieldsBox(HWND parent);
// New Fact Name: true when a fact was found or made; it becomes the created fact and "Change..."
// is posted to the mapping dialog.
bool MapDlg_CreateFactBox(HWND parent);
// Submitter Information: the ten submitter texts of the mapping dialog's set; true on OK.
bool MapDlg_SubmitterBox(HWND parent);
