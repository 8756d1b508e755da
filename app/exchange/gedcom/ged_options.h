// The GEDCOM option dialogs: the export options ("GVXDlgGEDExpOptions": destination, GEDCOM
// form, character set, indenting, abbreviated tags) and the import options
// ("GVXDlgGEDImpOptions": underscores in names, spacing after commas in places, which end of a
// long place to keep). Both keep their choices in the family file's property sets (export set
// 11, import set 10) so that they travel with the file, and both can open the mapping dialog
// (ged_mapping.h). The export also writes the default tag mapping of the destination chosen.
//
// Undo: what a dialog stores is one undoable step. The mapping dialog writes to the set before
// the options dialog closes, so the step is begun before the mapping dialog first opens; Cancel
// on the options then takes back exactly what the mapping dialog stored and nothing the user did
// before.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FamilyFile;
struct GedContext;
struct GedMapping;

// The property sets of the two dialogs and the keys they store.
constexpr int kGedImportSet = 10;
constexpr int kGedExportSet = 11;
constexpr StyleKey kGedKeyDestination = 0x30800;   // set 11: destination 0-4
constexpr StyleKey kGedKeyCharSet = 0x31000;       // set 11: character-set code (ged_charset.h)
constexpr StyleKey kGedKeyIndent = 0x31800;        // set 11: lines indented by level
constexpr StyleKey kGedKeyAbbreviate = 0x32000;    // set 11: tags in their abbreviated form
constexpr StyleKey kGedKeyForm = 0x32800;          // set 11: 0 the older form, 1 GEDCOM 5.5
constexpr StyleKey kGedKeyNoUnderscore = 0x33000;  // set 10: delete underscores from names
constexpr StyleKey kGedKeyPlaceSpacing = 0x33800;  // set 10: add a blank after place commas
constexpr StyleKey kGedKeyKeepFirst = 0x34000;     // set 10: 1 keep a long place's first part

// Destinations of an export (texts 11750 + n). Destination 1 is this program itself.
constexpr int kGedDestinations = 5;
constexpr int kGedOwnDestination = 1;
constexpr unsigned kGedDestinationTextBase = 11750;
constexpr unsigned kGedFormTextBase = 11770;  // 11770 the older form, 11771 GEDCOM 5.5
// Export purposes that preset a choice: 8 destination 0, 9 the GEDCOM 5.5 form.
constexpr int kGedPurposeOtherProgram = 8;
constexpr int kGedPurposeForm55 = 9;

// Controls of the export dialog.
constexpr int kGedExpDestination = 1001;
constexpr int kGedExpCharSet = 1002;
constexpr int kGedExpIndent = 1003;
constexpr int kGedExpAbbreviate = 1004;
constexpr int kGedExpFields = 1005;  // "&Fields to export...", hidden
constexpr int kGedExpForm = 1006;
// Controls of the import dialog.
constexpr int kGedImpNoUnderscore = 1001;
constexpr int kGedImpPlaceSpacing = 1002;
constexpr int kGedImpKeepFirst = 1003;
constexpr int kGedImpKeepLast = 1004;
constexpr int kGedImpFacts = 1005;  // "&Facts to import..."

constexpr std::uint16_t kGedOptRecordSize = 28;
constexpr std::uint16_t kGedOptMagic = 0x4547;

// The record both dialogs run on (the dialog's user slot while it runs); the caller owns it.
struct GedOptRecord {
  std::uint16_t size = kGedOptRecordSize;
  std::uint16_t magic = kGedOptMagic;
  HWND window = nullptr;        // set when the dialog opens
  FamilyFile** file = nullptr;  // the caller's family-file pointer
  StyleSet styleSet = 0;        // set 11 (export) or 10 (import)
  GedContext* context = nullptr;
  std::int32_t mappingOpened = 0;  // 1 once the mapping dialog was opened from here
};

// Runs the export options for the record's file (record->file must be set; the set and the
// context are filled here); true on OK, with the options and the destination's default mapping
// stored in set 11.
bool GedExpOpt_Box(GedOptRecord* record, HWND parent, GedContext* context);
// Runs the import options; true on OK, with the three options stored in set 10. Opening "Facts
// to import..." and cancelling it there sets the context's import-everything flag.
bool GedImpOpt_Box(FamilyFile** file, HWND parent, GedContext* context);
// Writes the default mapping of the destination selected in the export dialog into set 11.
void GedExpOpt_StoreMapping(HWND dialog);
// The same for a destination (0-4; others are taken as 0); entries 1, 2, ... hold the tag ids
// and 0x30000 + n the fields, ended by an entry whose two keys hold 0. Answers the number of
// entries written before the ending one.
int GedExpOpt_StoreDefaultMapping(FamilyFile* file, int destination);
// The same mapping into a run's GedMapping (tag ids in `first`, fields in `second`, as
// GedMap_Load reads the stored one), nothing stored: the fixed-option export's.
void GedExpOpt_DefaultMapping(int destination, GedMapping* mapping);

LRESULT GedExpOpt_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT GedImpOpt_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
