// The start-tree wizard of a family file without individuals: the dialog library's wizard asks
// for the user, the parents and the four grandparents, then their births and deaths, and offers
// a Kithseek search at the end. The library keeps no family data: every name, date and place
// goes into the family file as it is typed, through the callbacks this module puts into the
// wizard's record, which create the individuals and link them into families as they come.
//
// The seven persons of the record: 0 the user, 1 and 2 the user's father and mother, 3 and 4
// the father's parents, 5 and 6 the mother's. A father is person n odd, his child (n - 1) / 2
// and his wife n + 1; a mother is n even, her child (n - 2) / 2 and her husband n - 1.
//
// Settings the callbacks write: the search method and the search request in the Kithseek
// report's style set (41), and the user's own individual in the user set (15).
//
// Every callback starts an undo step before it writes, so that what was typed is kept whether
// the wizard ends with Finish or Cancel.
#pragma once

#include <cstdint>

#include "gvxmfc/gvxmfc.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

// What SetSearchRequest stores: no search, or a search to run when the wizard ends.
constexpr int kKsWizardNoSearch = 0;
constexpr int kKsWizardSearch = 2;
// The relation of the user (or a parent) to the parents' family made for it.
constexpr std::uint8_t kKsWizardChildRelation = 0x22;

// Runs the wizard for the file shown in the frame's document: fills the record, runs the
// dialog library's wizard and takes its outcome. Afterwards the user's individual, when one was
// entered, is the document's current individual. Finished without a search: both tool bars are
// enabled and the notice that a search can be run later is shown. Answers 1 when the wizard was
// finished with a search asked for (the caller shows the report view, where the search runs),
// else 0 (also after Cancel, with the tool bars as they were and everything typed kept). The
// record's name-key context is freed on every way out, an error of the dialog library included.
int KsWizard_Run(HWND main_window, FamilyFile* file, FrameDoc* doc);

// Fills the record for the wizard: the window, the address of the family-file variable (the
// first or second argument of every callback), the document, a name-key context from the titles
// list, no persons yet, the user female, and the eight callbacks.
void KsWizard_FillRecord(StartTreeWizardRec* record, HWND main_window, FamilyFile** file,
                         FrameDoc* doc);
// Frees the record's name-key context (a record freed twice frees nothing the second time).
void KsWizard_FreeRecord(StartTreeWizardRec* record);

// The callbacks. `file` is the address of the family-file variable.
// The display text of the field (value 0), valid until the next call; empty for individual 0
// and for one that no longer exists.
const char* KsWizard_FieldText(void* file, std::uint32_t individual, int field);
std::uint32_t KsWizard_IndCount(void* file);
// Person n gets the typed name: created with the sex and linked into the family of its child
// when absent, removed with its emptied families when the name is empty, its sex alone updated
// (the user only) when the name is the stored one, else renamed; the name is then checked.
// Always 1.
int KsWizard_SetPerson(HWND window, void* file, void* doc, const char* name, std::uint32_t* persons,
                       int n, int sex, void* name_keys);
// The typed text, trimmed, stored in the field; a birth or death date is then checked. Text the
// field refuses is reported by the entry itself and leaves the field as it was. Always 1.
int KsWizard_SetField(HWND window, void* file, char* text, std::uint32_t individual, int field,
                      void* name_keys);
// 1 online, 0 the name-index CDs.
void KsWizard_SetSearchOption(void* file, int online);
void KsWizard_SetSearchRequest(void* file, int value);
// A boolean of the INI section Options.
int KsWizard_IniBool(const char* key, int fallback);
