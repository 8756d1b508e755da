// The More About pages, views 13 to 19: what the More About buttons of the Family Page open for
// the current individual (facts, notes, address, medical, lineage) or the current marriage
// (facts, notes).
//
// One container window (more_about_container.cpp) fills the view area: a 20-pixel title strip
// naming the individual or the couple, the page below it, and a column of bitmap page buttons at
// the right edge. The buttons are made as the container's children and then re-parented to the
// main window, so that moving among the pages of one group (the individual pages, or the two
// marriage pages) keeps them; leaving the group puts back the parent family that was current
// when the group was entered.
//
// Five pages are dialog forms (more_about_page.cpp) driven by static tables, one MorePageDef per
// page kind and one MoreControlDef per control, and share one dialog procedure: filling, storing
// a field when it loses the focus inside an undo step of the file, and undoing a field's edit
// without touching the file while nothing else happened since. The address, medical and lineage
// pages are in more_about_fields.cpp.
//
// The record, MoreAboutState, lives with the main window's record for as long as the main
// window exists, so that the page kind, the focus per page and the page font survive view
// switches; it reaches the document's file, current individual and current marriage through
// pointers into the document, so a page always sees the main window's own values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/win/dialog.h"
#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

struct DlgItem;
struct NameKeyContext;
struct FamilyFile;
struct FrameDoc;
struct FrameState;
struct FactRowList;
struct ViewCreateContext;

constexpr std::uint16_t kMoreAboutMagic = 0x494D;

// Page kinds: the view kind less 13.
enum MorePageKind : int {
  kPageIndFacts = 0,
  kPageIndNotes = 1,
  kPageAddress = 2,
  kPageMedical = 3,
  kPageLineage = 4,
  kPageMrgFacts = 5,
  kPageMrgNotes = 6,
};
constexpr int kMorePageKinds = 7;
constexpr int kMoreFirstView = 13;

// Page buttons (their ids in the container and the main window).
constexpr int kBtnEvents = 1001;
constexpr int kBtnNotes = 1002;
constexpr int kBtnAddress = 1003;
constexpr int kBtnMedical = 1004;
constexpr int kBtnSpecial = 1005;

// Control roles of MoreControlDef.
enum MoreRole : std::int32_t {
  kRoleEdit = 0,
  kRoleStatic = 1,
  kRoleLabel = 2,
  kRoleMark = 3,
  kRoleCheck = 4,
  kRoleScroll = 5,
  kRoleCombo = 6,
};

// Control ids the code names.
constexpr int kAddrNameLabel = 1077;
constexpr int kAddrName = 1086;
constexpr int kAddrFirst = 1087;  // street 1 ... e-mail: 1087-1094
constexpr int kAddrLastLine = 1092;
constexpr int kAddrEmail = 1094;
constexpr int kAddrOwnerLabel = 1095;
constexpr int kAddrOwnerLine = 1096;
constexpr int kLinTitle = 1100;
constexpr int kLinAka = 1101;
constexpr int kLinRefNum = 1102;
constexpr int kLinCalendar = 1103;
constexpr int kLinFatherText = 1105;
constexpr int kLinFatherRel = 1106;
constexpr int kLinFatherExclude = 1107;
constexpr int kLinMotherText = 1108;
constexpr int kLinMotherRel = 1109;
constexpr int kLinMotherExclude = 1110;
constexpr int kLinNameFmtLabel = 1111;
constexpr int kLinNameFmt = 1112;
constexpr int kMedFeetLabel = 1116;
constexpr int kMedInchesLabel = 1118;
constexpr int kMedHeightDiv = 1121;
constexpr int kMedHeightMod = 1122;
constexpr int kMedWeightDiv = 1123;
constexpr int kMedWeightMod = 1124;
constexpr int kMedCause = 1125;
constexpr int kMedCauseMark = 1126;
constexpr int kMedMedical = 1127;
constexpr int kMedMedicalMark = 1128;
constexpr int kDateCalcButton = 1076;

// Undo operation labels of a field's own undo: an edit field, any other control.
constexpr int kUndoOpFieldEdit = 2;
constexpr int kUndoOpFieldOther = 74;
// A value the data layer refused after telling the user.
constexpr std::int32_t kErrValueRefused = 301;

struct MoreControlDef {
  std::int32_t id;
  std::int32_t fieldCode;  // 0 for none
  std::int32_t markId;     // -1 for none
  std::int32_t role;
  std::uint16_t textLimit;
  std::int32_t partnerId;  // the other half of feet and inches, pounds and ounces; 0 none
};

struct MorePageDef {
  std::uint32_t kind;
  const MoreControlDef* controls;
  std::uint16_t controlCount;
  std::uint16_t defaultFocus;
  std::uint32_t zero;
  char templateName[25];
  std::uint32_t visibleRows;
  std::uint32_t rowTotal;  // written by each fill of a grid page
  std::uint32_t firstGridId;
  std::uint32_t lastGridId;
  const std::int32_t* rowFirstIds;
};

struct MoreAboutState {
  std::uint16_t size;
  std::uint16_t magic;
  FrameDoc* owner;
  HWND hwndContainer;
  FamilyFile** pFile;
  std::uint32_t* pCurInd;
  std::uint32_t* pCurMrg;
  std::uint32_t indShown;
  // Position (from 1) of the current marriage among indShown's parent families; 1 when none is
  // current or it is not one of them; 0 without parents.
  std::uint16_t parentPos;
  std::int32_t mrgIsParents;
  std::int32_t readOnly;
  std::int32_t pageKind;
  HWND hwndPage;
  std::array<std::int32_t, kMorePageKinds> focusId;
  std::int32_t saving;
  std::int32_t pageReady;
  void* notesRec;
  HWND hwndBtnEvents;
  HWND hwndBtnNotes;
  HWND hwndBtnAddress;
  HWND hwndBtnMedical;
  HWND hwndBtnSpecial;
  // A field's own undo (more_about_page.cpp).
  std::int32_t fieldUndoMode;  // 1: Undo undoes the field edit; 0: it redoes it
  std::int32_t refilling;
  std::int32_t fieldUndoCtl;
  std::int32_t undoFocusId;
  char fieldUndoText[257];
  char focusText[257];
  std::uint16_t lastUndoOp;
  std::int32_t keepButtons;
  DlgItem* dlgItems;
  LOGFONT pageLogFont;
  HFONT pageFont;
  std::int32_t refNumMissing;
  std::int32_t notesSendNow;
  // The titles list that the checks after a typed name recognise titles by; made with the page.
  NameKeyContext* titleKeys;
  // The facts pages' state (facts_grid.cpp, facts_save.cpp, facts_list.cpp).
  FactRowList* factRows;
  std::int32_t factRowCount;
  std::uint32_t factTypeCount;
  std::int32_t topRow;
  std::int32_t curFactType;  // the current row's fact and value; 0 and 0 for the entry row
  std::int16_t curValue;
  std::int32_t editCtlId;
  std::int32_t entryPending;  // the entry row names a fact not yet added
  std::int32_t editPending;   // a grid cell was changed and must be saved
  std::int32_t addingFact;
  std::int32_t promptUp;  // a message box of the page is up
  std::int32_t reloadRows;
  std::int32_t addCancelled;
  std::int32_t nameDialogUp;
  std::int32_t deletingRow;
  std::int32_t changeAllAnswer;
  std::int32_t releaseRows;
  std::int32_t addedRow;
  char entryName[26];
  char prevName[26];
  std::int32_t entryNameNew;
  std::int32_t entryFactType;
  std::uint32_t* factTypes;
  std::int32_t menuUp;
  std::int32_t entryFromList;
  std::int32_t commentLen;
  // The focused field's first change since it took the focus was recorded for its undo.
  std::int32_t changeNoted;
};

// ---- The container (more_about_container.cpp) ----

// Clears the record and points it into the document. Called once when the main window is made.
void MoreAbout_InitState(MoreAboutState* state, FrameDoc* doc);
// The main window replaces one page by another of the same group: keep the page buttons.
void MoreAbout_SetFlag(MoreAboutState* state);
// The container of page kind pageKind as a child of the main window (raises 426 when it cannot
// be made).
HWND MoreAbout_Create(MoreAboutState* state, int pageKind);
LRESULT MoreAbout_ContainerWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Sizes the container, the buttons and the page to the main window's view area.
void MoreAbout_LayoutPage(HWND container);
// The record of a container window (null for another window).
MoreAboutState* MoreAbout_Record(HWND container);
// The record the main window keeps (made on first use).
MoreAboutState* MoreAbout_FrameRecord(FrameState& state);
// Frees the main window's record (a container still open goes first).
void MoreAbout_FreeFrameRecord(FrameState& state);
// The facts pages rebuild and re-sort their list of facts when next filled: the Facts Card may
// have changed the facts, Preferences their order.
void MoreAbout_MarkResort(FrameState& state);
// The view switch's creator of the form pages (views 13, 15-18) on the main window's record.
HWND MoreAbout_CreateForSwitch(const ViewCreateContext& context);
// The view of old_kind is about to be replaced by one of new_kind (page_made: a page of this
// module will be made for it): within a group of pages the buttons stay.
void MoreAbout_ViewReplacing(FrameState& state, int old_kind, int new_kind, bool page_made);
// The title strip's text: the individual's name, or the role label and the couple's names, in
// the page kind's pattern.
std::string MoreAbout_TitleText(const MoreAboutState* state);
// The button scale of a view area of w x h pixels (at most 1).
float MoreAbout_ButtonScale(int w, int h);

// ---- The form pages (more_about_page.cpp) ----

// The page table entry of a page kind (0-6).
MorePageDef& MoreAbout_PageDef(int kind);
int MoreAbout_CreatePage(MoreAboutState* state);
INT_PTR MoreAbout_PageDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
const MoreControlDef* MoreAbout_ControlEntry(const MoreAboutState* state, int id);
void MoreAbout_BeginStep(MoreAboutState* state, int op, bool keepEdit);
void MoreAbout_BeginPageStep(MoreAboutState* state, int op, bool afterUndoOnly);
int MoreAbout_CommitField(MoreAboutState* state, HWND control, int id, int mayPrompt);
void MoreAbout_FillPage(MoreAboutState* state);
void MoreAbout_AttachFastFill(FamilyFile* file, HWND page, int kind);
void MoreAbout_NoteFieldEdit(MoreAboutState* state, int id);
void MoreAbout_NoteFlagEdit(MoreAboutState* state, int id);
void MoreAbout_UndoField(MoreAboutState* state);
// The Edit menu's Undo item for the page.
void MoreAbout_UpdateUndoItem(MoreAboutState* state, HMENU menu);
// The balloon text id of the control under a screen point, and its screen rectangle; 0 none.
unsigned MoreAbout_BalloonHit(MoreAboutState* state, POINT screen, RECT* rect);
// Registers GVXClassMeasure (once).
void Measure_RegisterClass();
// The owner line cut with the ellipsis text at a blank so that it fits `lines` lines of
// `width` pixels in the context's font (exposed for its tests).
std::string Measure_FitText(HDC dc, const std::string& text, int width, int lines);

// ---- The address, medical and lineage pages (more_about_fields.cpp) ----

void MoreAbout_FillAddress(MoreAboutState* state);
void MoreAbout_FillAddressOwner(MoreAboutState* state);
void MoreAbout_FillMedical(MoreAboutState* state);
void MoreAbout_FillLineage(MoreAboutState* state);
int MoreAbout_CommitAddressField(MoreAboutState* state, HWND control, int id, int mayPrompt);
int MoreAbout_CommitMedicalField(MoreAboutState* state, HWND control, int id, int mayPrompt);
int MoreAbout_CommitLineageField(MoreAboutState* state, HWND control, int id, int mayPrompt);
void MoreAbout_FieldNotify(MoreAboutState* state, HWND page, int id, HWND control, int code);
void MoreAbout_OtherParents(MoreAboutState* state);
// The lineage page's check boxes: the stored flag inverted back by a field undo.
void MoreAbout_FlipLineageFlag(MoreAboutState* state, int id);
// Shows or hides the English-unit controls of the medical page by the measurement system.
void MoreAbout_ShowUnits(MoreAboutState* state);
