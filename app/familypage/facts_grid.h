// The facts pages of More About: every fact value of one individual (page kind 0, 13 lines) or
// one marriage (kind 5, 10 lines) as a grid of dialog controls, five a line (name, date,
// comment, source mark, preferred box), with an entry row below that takes a new fact.
//
// Line L, column K is control first + 5L + K (first 1001 or 2001); line L shows row topRow + L.
// The grid's files go by topic: facts_grid.cpp its control tables and the row lookups,
// facts_grid_fill.cpp filling, facts_grid_scroll.cpp scrolling, facts_grid_keys.cpp keys and the
// context menu, facts_grid_notify.cpp the cells' and the entry row's notifications,
// facts_grid_values.cpp the preferred value and deleting, facts_grid_sources.cpp sources,
// facts_grid_goto.cpp going to a fact, facts_grid_date_calc.cpp the date calculator and
// facts_grid_release.cpp release and undo (facts_grid_internal.h is what they share);
// facts_save.cpp stores typed cells and adds the entry row's fact, each change one undo step.
#pragma once

#include <cstdint>

#include "app/familypage/more_about.h"

struct FactRow;

// Undo operations of the facts pages.
constexpr int kFactOpChangeMarriage = 2;
constexpr int kFactOpSource = 17;
constexpr int kFactOpPrimaryName = 53;
constexpr int kFactOpRename = 75;
constexpr int kFactOpChange = 76;
constexpr int kFactOpDelete = 77;
constexpr int kFactOpAdd = 78;

// At 1500 fact types on a page, or values of one fact, nothing more is added.
constexpr int kFactLimit = 1500;

// Controls of the individual page.
constexpr int kIndGridFirst = 1001;
constexpr int kIndGridLast = 1065;
constexpr int kIndGridBackground = 1070;
constexpr int kIndScroll = 1071;
constexpr int kIndEntryCombo = 1072;
constexpr int kIndEntryDate = 1073;
constexpr int kIndEntryComment = 1074;
constexpr int kIndEntryBox = 1075;
constexpr int kIndLines = 13;
// Controls of the marriage page.
constexpr int kMrgGridFirst = 2001;
constexpr int kMrgGridLast = 2050;
constexpr int kMrgRefNum = 2051;
constexpr int kMrgStatus = 2053;
constexpr int kMrgGridBackground = 2059;
constexpr int kMrgScroll = 2060;
constexpr int kMrgEntryCombo = 2061;
constexpr int kMrgEntryDate = 2062;
constexpr int kMrgEntryComment = 2063;
constexpr int kMrgEntryBox = 2064;
constexpr int kMrgLines = 10;
// Columns of a grid line.
constexpr int kColName = 0;
constexpr int kColDate = 1;
constexpr int kColComment = 2;
constexpr int kColMark = 3;
constexpr int kColBox = 4;

// The control tables of the two pages (75 and 64 entries).
const MoreControlDef* FactsGrid_IndControls();
const MoreControlDef* FactsGrid_MrgControls();
constexpr int kIndFactControls = 75;
constexpr int kMrgFactControls = 64;

// ---- The grid ----

bool FactsGrid_IsMarriage(const MoreAboutState* state);
FactRow* FactsGrid_Row(MoreAboutState* state, int row);
int FactsGrid_EntryCombo(const MoreAboutState* state);
int FactsGrid_EntryDate(const MoreAboutState* state);
int FactsGrid_EntryComment(const MoreAboutState* state);
int FactsGrid_EntryBox(const MoreAboutState* state);
int FactsGrid_Lines(const MoreAboutState* state);
int FactsGrid_First(const MoreAboutState* state);
// A grid cell (name, date or comment column, or the whole line with any column).
bool FactsGrid_IsCell(const MoreAboutState* state, int id);
bool FactsGrid_IsEntry(const MoreAboutState* state, int id);

void MoreAbout_FillFactRows(MoreAboutState* state);
void MoreAbout_FillFactRowsMarriage(MoreAboutState* state);
// Rebuilds the rows from the file (the fact types as they are).
void MoreAbout_RebuildRows(MoreAboutState* state);
// Frees the rows and the fact types.
void MoreAbout_FreeRows(MoreAboutState* state);
int MoreAbout_ScrollRows(MoreAboutState* state, int key, int perform, int position,
                         int allowCommit);
void MoreAbout_VScroll(MoreAboutState* state, HWND bar, int code, int position);
// Sets topRow so that row is in view and answers the control of its column.
int MoreAbout_ShowRow(MoreAboutState* state, int row, int column);
int MoreAbout_RowOfControl(const MoreAboutState* state, int id);
int MoreAbout_ControlOfRow(const MoreAboutState* state, int row);
int MoreAbout_ColumnOf(const MoreAboutState* state, int id);
int MoreAbout_FindRow(MoreAboutState* state, int factType, int valueIndex);
void MoreAbout_SetCurrent(MoreAboutState* state, int id);
int MoreAbout_FactValueCount(MoreAboutState* state, int factType);
void MoreAbout_MakePreferred(MoreAboutState* state, int row);
void MoreAbout_DeleteRow(MoreAboutState* state, int row);
// Delete fact (command 652).
void MoreAbout_DeleteFactCommand(MoreAboutState* state);
// The Source command (216): the citation dialog of the current fact value, or on the medical
// page of the field that has the focus.
void MoreAbout_SourceCommand(MoreAboutState* state);
void MoreAbout_GoToFact(MoreAboutState* state, unsigned fieldCode);
void MoreAbout_OpenDateCalc(MoreAboutState* state, int id);
void MoreAbout_Release(MoreAboutState* state);
void MoreAbout_UndoFacts(MoreAboutState* state);
void MoreAbout_ClearEntryRow(MoreAboutState* state);
// WM_KEYDOWN on a facts page: 1 when the page used the key.
int MoreAbout_KeyDown(MoreAboutState* state, int key);
// WM_COMMAND notifications of the facts pages' controls.
void MoreAbout_FactsNotify(MoreAboutState* state, int id, HWND control, int code);
// The Enter command (1) on the entry combo.
void MoreAbout_EnterCommand(MoreAboutState* state);
// The right-click menu at a screen point.
void MoreAbout_ContextMenu(MoreAboutState* state, POINT screen);
int MoreAbout_CommitFactsField(MoreAboutState* state, HWND control, int id, int mayPrompt);
int MoreAbout_CommitMarriageField(MoreAboutState* state, HWND control, int id, int mayPrompt);
// Focuses a control of the page and remembers it.
void FactsGrid_Focus(MoreAboutState* state, int id);

// ---- Saving and adding (facts_save.cpp) ----

void MoreAbout_SaveFact(MoreAboutState* state, int controlId);
void MoreAbout_SaveAndCalc(HWND page, MoreAboutState* state, int controlId);
// Adds the entry row's fact: 1 when a value was added.
int MoreAbout_AddFact(MoreAboutState* state);
int MoreAbout_AddFactMarriage(MoreAboutState* state);
int FactName_CheckKind(HWND parent, FamilyFile* file, std::uint32_t individual,
                       std::uint32_t marriage, const char* name, int isIndividualPage,
                       std::uint32_t typeCount);
int MoreAbout_LookupEntryName(MoreAboutState* state);
int MoreAbout_EntryFactHasValues(MoreAboutState* state, int isMarriage, int useCompanion);
int MoreAbout_RowIsEmpty(MoreAboutState* state, int currentRow);
int MoreAbout_CellIsBlank(MoreAboutState* state, int controlId);
void MoreAbout_AppendEntryRow(MoreAboutState* state);
// Before the individual's primary name changes to text: 0 refused, 1 nothing to ask (the same
// name), kNameChangeConfirmed when the user agreed (the step of the change has begun).
constexpr int kNameChangeConfirmed = 2;
int MoreAbout_CheckNameFact(MoreAboutState* state, const char* text);
// The code of the fact of a row's part (value type 10 line, 22 citations).
unsigned FactsGrid_Part(MoreAboutState* state, int factType, int valueType);
// The number of citations of a fact value on the page's record.
std::uint32_t FactsGrid_Citations(MoreAboutState* state, int factType, int valueIndex);
