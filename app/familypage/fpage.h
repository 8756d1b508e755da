// The Family Page, view kind 2: the window where the user sees and types one couple, their
// marriage and their children. The page is a modeless dialog (template GVXDlgFamPag) laid over
// the main window's view area; its state is its own record, FamPageState, which the main window
// keeps for as long as it lives so that the couple shown survives view switches.
//
// What the page does per control is driven by one table of 117 rows (FamPageControl, ids 100 to
// 216) rather than by code per control: the row says whose field a control shows (husband, wife,
// marriage, a child row), what kind of control it is and which field code it edits. Code that
// works on fields (filling here, storing what was typed) looks the row up by id
// (FamPage_Control) and the field code by FamPage_FieldCode, which also finds the burial fields'
// codes of the open file.
//
// Filling (FamPage_Fill) writes the current couple into the controls; it sets `busy` while it
// writes, so that the fields' change notifications are not taken for typing.
#pragma once

#include <array>
#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

struct DlgItem;
struct FamilyFile;
struct FrameDoc;
struct FrameState;
struct NameKeyContext;
struct ViewCreateContext;

constexpr std::uint16_t kFamPageMagic = 0x5046;
constexpr int kFamPageFirstId = 100;
constexpr int kFamPageLastId = 216;
constexpr int kFamPageRows = kFamPageLastId - kFamPageFirstId + 1;  // 117

// Control ids the code names.
constexpr int kFpHusbandCaption = 100;
constexpr int kFpHusbandName = 101;
constexpr int kFpHusbandStar = 104;
constexpr int kFpHusbandMore = 106;
constexpr int kFpHusbandSpouses = 108;
constexpr int kFpHusbandScrapbook = 110;
constexpr int kFpWifeCaption = 129;
constexpr int kFpWifeName = 130;
constexpr int kFpWifeMore = 135;
constexpr int kFpWifeSpouses = 137;
constexpr int kFpWifeScrapbook = 139;
constexpr int kFpMarriageCaption = 158;
constexpr int kFpMarriageDate = 159;
constexpr int kFpMarriagePlaceCaption = 164;
constexpr int kFpMarriagePlace = 165;
constexpr int kFpMarriageMore = 161;
constexpr int kFpMarriageScrapbook = 163;
constexpr int kFpMarriageMultiple = 167;
constexpr int kFpStatusBox = 169;
constexpr int kFpChildName = 170;  // row r (0-3): + 10 r
constexpr int kFpChildSex = 171;
constexpr int kFpChildBirth = 172;
constexpr int kFpChildMore = 176;
constexpr int kFpChildScrapbook = 177;
constexpr int kFpChildNumber = 179;
constexpr int kFpChildrenScroll = 215;
constexpr int kFpTabCommand = 216;
constexpr int kFpChildrenFrame = 217;
constexpr int kFpTopLine = 222;
// The page's own commands: the tab strip's (notification code the tab's `who`).
constexpr UINT kFamPageCommandTab = kFpTabCommand;

// `who` of a control row.
enum FamPageWho : int {
  kWhoNone = 0,
  kWhoHusband = 1,
  kWhoWife = 2,
  kWhoMarriage = 4,
  kWhoChildrenHeader = 8,
  kWhoChildRow1 = 9,  // rows 1-4: 9-12
  kWhoChildRow4 = 12,
  kWhoTabs = 15,
};

// `kind` of a control row.
enum FamPageKind : std::uint32_t {
  kFpEdit = 0,
  kFpLabel = 1,
  kFpButton = 2,
  kFpCitation = 3,
  kFpMultiple = 4,
  kFpScroll = 5,
  kFpCombo = 6,
  kFpTabs = 7,
  kFpStar = 8,
  kFpNoControl = 9,
};

// Fill masks: which parts of the page a fill refreshes. The child rows' `who` values 9-12 are
// also masks (after a child row was edited): they refresh the children and, by their low bits,
// the husband (9, 11), the wife (10, 11) or the marriage (12).
constexpr int kFillHusband = 1;
constexpr int kFillWife = 2;
constexpr int kFillMarriage = 4;
constexpr int kFillChildren = 8;
constexpr int kFillAll = 15;

struct FamPageControl {
  std::uint32_t id;
  // The field shown or edited; 0 for the burial fields, which FamPage_FieldCode looks up.
  std::uint32_t fieldCode;
  std::int32_t who;
  std::uint32_t kind;
  std::uint32_t textLimit;
  std::int16_t markId;  // citation mark of an edit field, -1 none
  // Balloon help number; a star's is written when the page fills (123 shown, 0 hidden).
  std::uint16_t helpId;
};

struct FamPageState {
  std::uint16_t size;
  std::uint16_t magic;
  FrameDoc* owner;
  HWND hwndPage;
  std::uint32_t marriage;
  std::uint32_t husband;
  std::uint32_t wife;
  // The marriage's first child; without a marriage, the one child shown under an empty couple.
  std::uint32_t loneChild;
  std::uint16_t firstChild;  // child number (from 1) in the first row, at most 96
  std::uint16_t childCount;
  std::int32_t focusId;
  std::int32_t saving;
  std::int32_t interactive;
  HBITMAP tabBitmap;
  HWND hwndTabs;
  std::int32_t showTabs;
  std::int32_t tabBitmapWidth;  // half the tab picture's width
  std::int32_t tabBitmapHeight;
  std::int32_t tabWidth;  // the strip window's size
  std::int32_t tabHeight;
  HFONT tabFont;
  std::int32_t tabCapture;
  std::int32_t tabHot;  // tab under the pressed mouse, -1 none
  std::int16_t moveChildPending;
  std::uint32_t moveChild;
  std::uint32_t moveFromMarriage;
  std::uint16_t moveFromPosition;
  std::int32_t focusTextLen;
  // The surname offered to a new child after its first letter: where it begins in the field, how
  // much of it the typing has stepped over, and its text with the blank before it (empty: none).
  std::int32_t offerAt;
  std::int32_t offerMatched;
  char offer[50];
  std::int32_t randomEditRunning;
  void* randomEditLog;
  DlgItem* dlgItems;
  LOGFONT pageLogFont;
  HFONT pageFont;
  std::int32_t readOnly;
  std::int32_t fieldUndoToggle;
  std::int32_t busy;  // the page writes into its own fields
  std::int32_t editedId;
  std::int32_t prevEditedId;
  char textBeforeEdit[257];
  char textAtFocus[257];
  std::uint16_t undoOp;
  // The titles list that the checks after a typed name recognise titles by; made with the page.
  NameKeyContext* titleKeys;
  std::uint32_t lastSaved;
  std::int32_t keepRelations;
  std::int32_t nextFatherRel;
  std::int32_t nextMotherRel;
  FamPageState* snapBefore;
  FamPageState* snapUndo;
  std::int32_t contextMenuUp;
};

// ---- The record and the window.

// Clears the record and sets its head, owner and copy areas; the first call in the process
// registers the tab strip's class.
void FamPage_InitRecord(FamPageState* record, FamPageState* snap_before, FamPageState* snap_undo,
                        FrameDoc* owner);
// Creates the page for view 2 over the main window's view area; null when the window could not
// be made (no tool bar is announced then).
HWND FamPage_Create(FamPageState* record);
LRESULT FamPage_DlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The record of a page window; null for another window.
FamPageState* FamPage_Record(HWND page);
// The individual in child row `row` (9-12).
std::uint32_t FamPage_ChildAt(const FamPageState* record, int row);
// The person of the current field (the husband for the marriage's), else the husband, the wife
// or the child of row 1, the first that exists.
std::uint32_t FamPage_CurrentPerson(HWND page);
// The individual a row's `who` names (husband, wife or a child row's child); 0 for the marriage,
// the header and an empty place.
std::uint32_t FamPage_PersonOf(const FamPageState* record, int who);

// ---- The control table.

// The row of a control id 100-216; null for any other id.
const FamPageControl* FamPage_Control(int id);
// The row's field code in the open file: the burial rows' codes are the date and place parts of
// the individual fact labelled by string 18506, looked up on first use and kept (0 while the
// file has no such fact, retried on the next use).
std::uint32_t FamPage_FieldCode(FamilyFile* file, int id);
// Rewrites a row's balloon help number (the stars', as they show and hide).
void FamPage_SetHelpId(int id, std::uint16_t help);
// Forgets the looked-up burial codes (another file may number its facts differently).
void FamPage_ResetFieldCodes();

// ---- Display.

void FamPage_Fill(FamPageState* record, int mask);
void FamPage_UpdateEnabling(FamPageState* record);
void FamPage_EnableRange(HWND page, bool enable, int first_id, int last_id, FamPageState* record);
void FamPage_UpdateChildRows(FamPageState* record, int child_count);
void FamPage_UpdateToolbar(FamPageState* record, bool force);
void FamPage_UpdateStatusBar(FamPageState* record, bool update, bool now);
void FamPage_UpdateLabels(FamPageState* record);
// Marks an area of the main window (client coordinates) for repainting with every window over
// it: the page's controls and the tab strip draw transparent, so what lay under their old text
// must be painted again; the page paints the main window's background there, since the main
// window clips its children.
void FamPage_InvalidateUnder(const FamPageState* record, const RECT& area);
// Shows the match star of a person (1) or hides it (0).
int FamPage_SetStar(FamPageState* record, std::uint32_t person, HWND star);

// ---- Moving the page.

// Shows a couple: marriage m, else individual i (with its preferred marriage unless new_partner),
// else an empty couple over the lone child k. focus_id 0 chooses the field.
void FamPage_SetCurrent(FamPageState* record, std::uint32_t m, std::uint32_t i, std::uint32_t k,
                        bool new_partner, bool settle, int focus_id);
// Shows the person's first parent family (an empty couple over the person when there is none).
void FamPage_GoToParents(FamPageState* record, std::uint32_t person);
// Shows the child's own family (its preferred marriage).
void FamPage_GoToFamily(FamPageState* record, std::uint32_t child);

// ---- The tab strip (fpage_tabs.cpp).

// One tab of a layout, in pixels of the tab picture.
struct FamTab {
  std::int32_t who;
  std::int32_t textLeft, textTop, textRight, textBottom;
  std::int32_t outlineLeft, outlineRight;
  std::int32_t topAtLeft, topAtRight;
  std::int32_t bottomAtRight, bottomAtLeft;
};
using FamTabLayout = std::array<FamTab, 6>;

// The layout chosen by a height (INI FamPagHeight, else the view area's height): its picture's
// label number and the tab font's size.
struct FamTabChoice {
  int label;
  int fontSize;
  const FamTabLayout* layout;
};
FamTabChoice FamPage_ChooseTabs(int height);
// The layout chosen last in the process (the 640L one before any choice).
const FamTabLayout& FamPage_TabLayout();

void FamPage_RegisterTabsClass();
void FamPage_CreateTabs(HWND page);
LRESULT Tabs_WndProc(HWND tabs, UINT message, WPARAM wparam, LPARAM lparam);
// The first tab (0-5) whose outline holds the point of the strip's client area, or -1.
int Tabs_HitTest(HWND tabs, POINT point);
// The same on the picture's own pixels.
int Tabs_HitTestPicture(const FamTabLayout& layout, int x, int y);
// selector: a child row 9-12, or a mask (1 husband, 2 wife, 8 all children).
void FamPage_RedrawTabs(FamPageState* record, int selector, bool pressed);
// A tab's bounding box in the strip's client pixels.
RECT Tabs_TabBounds(const FamPageState* record, int tab);

// ---- The main window's record of the page.

// The frame's page record (with its two copy areas), made with the frame's view records (or on
// first use), and freed with them (a page still open goes first).
FamPageState* FamPage_FrameRecord(FrameState& state);
void FamPage_FreeFrameRecord(FrameState& state);
// The view switch's creator of view 2, on the frame's page record.
HWND FamPage_CreateForSwitch(const ViewCreateContext& context);
