// The find dialogs over one SearchContext (app/shell/frame/search_context.h): Find Individual
// (kind 0, modeless), Find Picture/Object in the current scrapbook (kind 1, modeless) and Add
// Individuals (kinds 2 and 3, modal; 3 removes the found individuals and says so in its caption).
//
// The user opens and closes a search (`active`); the views allow or forbid it (`shown`); the
// modeless dialog exists only while both hold. The criteria block outlives the dialog window, so
// reopening shows the last field, value and position. A match is shown by switching the frame to
// the view that shows its field and telling the owner view through messages 2033 (an
// individual), 2034 and 2035 (a marriage from the wife's or the husband's side) or 2043 (a
// scrapbook position); a scrapbook view answers its position through 2044.
#pragma once

#include <cstdint>

#include "app/shell/frame/search_context.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// The codes of FindDlg_Command.
constexpr int kFindOpen = 0;         // the user opens the search
constexpr int kFindViewAllows = 1;   // a view that shows the dialog was made
constexpr int kFindClose = 2;        // the search ends, its marks cleared
constexpr int kFindViewForbids = 3;  // a view without the dialog was made
constexpr int kFindFree = 4;         // the file closes or the frame ends

// Controls of the templates.
constexpr int kFindFieldCombo = 1003;
constexpr int kFindForLabel = 1004;
constexpr int kFindYesNoCombo = 1007;
constexpr int kFindPrefCombo = 1008;
constexpr int kFindParentageCombo = 1010;
constexpr int kFindKindCombo = 1011;
constexpr int kFindStatusCombo = 1012;
constexpr int kFindObjectTypeCombo = 1013;
constexpr int kFindSexCombo = 1014;
constexpr int kFindScopeText = 1015;
constexpr int kFindStatus = 1016;
constexpr int kFindRestart = 1017;
constexpr int kFindPrevious = 1019;
constexpr int kFindNext = 1020;
constexpr int kFindImportCombo = 1022;

// Messages to the owner view.
constexpr UINT kMsgFindShowIndividual = 2033;
constexpr UINT kMsgFindShowMarriageWife = 2034;
constexpr UINT kMsgFindShowMarriageHusband = 2035;
constexpr UINT kMsgFindShowObject = 2043;
constexpr UINT kMsgFindObjectPosition = 2044;

// Strings.
constexpr unsigned kStrFindRemoveCaption = 4288;
constexpr unsigned kStrFindRestartAtEnd = 4268;
constexpr unsigned kStrFindRestartAtStart = 4269;
constexpr unsigned kStrFindNotNegated = 4277;
constexpr unsigned kStrFindScope = 4282;
constexpr unsigned kStrFindSearching = 4283;

// The first scrapbook position of an object (1 holds the notes, 2-9 the preferred pictures).
constexpr std::uint32_t kFindFirstObject = 10;

void FindDlg_InitContext(SearchContext* context);
int FindDlg_Open(SearchContext* context, HWND owner, FamilyFile* file, int code,
                 std::uint32_t kind);
int FindDlg_Command(SearchContext* context, HWND owner, int code, std::uint32_t kind, int hide);
void FindDlg_SetScope(SearchContext* context, std::uint32_t individual, std::uint32_t marriage);
// A modal kind (2 or 3) run once on behalf of owner: 1 OK, 0 Cancel; the field chosen in *field.
int FindDlg_RunOnce(SearchContext* context, HWND owner, FamilyFile* file, std::uint32_t individual,
                    std::uint32_t kind, std::uint32_t* field);
bool FindDlg_IsPending(const SearchContext* context);
// A view that shows the dialog places it in area, off the window it must not cover.
void FindDlg_Reposition(SearchContext* context, HWND window, const RECT* area);
// Called before an individual is deleted.
void FindDlg_OnRecordDeleted(SearchContext* context, FamilyFile* file, std::uint32_t id);
void FindDlg_RequestNext(SearchContext* context);
void FindDlg_SetState(SearchContext* context, std::uint32_t state);
void FindDlg_ShowMatch(SearchContext* context);

// Where the dialog goes: its rectangle moved into area off window (unchanged when they do not
// meet).
RECT FindDlg_Placement(const RECT& dialog, const RECT& window, const RECT& area);

// Gives the data layer the find dialogs' notice of a deleted individual (its seam).
void FindDlg_Start();
