// The Index of Individuals: the modal picker through which the program lets the user choose one
// individual of the open family file. A caller fills an IndNdxRequest (IndNdx_InitRequest), runs
// the dialog on it (IndNdx_Box) and reads the choice back from the same record.
//
// The dialog GVXDlgIndNdx (resources/gvx/index_individuals.rc) shows every individual, or only
// the ones the caller marked, as one row of the list control GVXClassIndNdx with three columns
// (name, birth date, death date), in name or birth-date order, either way up. The control draws
// only the rows in view out of a row list of any length; its scroll bar runs over 10,000 units
// whatever the length. The name box finds a name as it is typed (name order, A first), Find looks
// for a text anywhere in the names with Next and Previous, Options chooses the order and the name
// forms (stored in the family file's preferences), and the status bar describes the selected row.
//
// Rows are numbered two ways: stored rows in the order of the index (the row list), display rows
// as shown; a descending order shows stored row count - r - 1 as display row r. topRow,
// cursorRow, findFirst and findLast are display rows.
#pragma once

#include <cstdint>

#include "app/names/index_lists.h"
#include "app/names/prefs.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

constexpr std::uint16_t kIndNdxMagic = 0x4949;
// The record is checked by its size: the size of this build's record.
constexpr int kIndNdxNameChars = 49;  // the name box, Find's text and typedName, with the end
constexpr int kIndNdxMaxColumns = 5;
constexpr std::uint32_t kIndNdxHelpContext = 9000000;
// The scroll bar's range.
constexpr int kIndNdxScrollUnits = 10000;

// Controls of GVXDlgIndNdx.
constexpr int kIndNdxNameLabel = 100;
constexpr int kIndNdxNameBox = 101;
constexpr int kIndNdxList = 102;
constexpr int kIndNdxHeader = 103;
constexpr int kIndNdxFamilyPage = 104;
constexpr int kIndNdxOptions = 105;
constexpr int kIndNdxFind = 106;
constexpr int kIndNdxNext = 107;
constexpr int kIndNdxPrevious = 108;
constexpr int kIndNdxScroll = 109;
constexpr int kIndNdxFrame = 110;
constexpr int kIndNdxHelpText = 7501;
// GVXDlgIndNdxFind: the text to find.
constexpr int kIndNdxFindText = 300;
// GVXDlgIndNdxOp: the orders and the name forms.
constexpr int kIndNdxOpNameAZ = 200;
constexpr int kIndNdxOpNameZA = 201;
constexpr int kIndNdxOpBirthOld = 202;
constexpr int kIndNdxOpBirthYoung = 203;
constexpr int kIndNdxOpUseAka = 205;
constexpr int kIndNdxOpAkaExtra = 206;
constexpr int kIndNdxOpAkaAfterMiddle = 207;
constexpr int kIndNdxOpMarriedNames = 208;

// Moves of the selection (IndNdx_MoveCursor): the key codes they come from, and two of their own.
constexpr int kIndNdxScrollTo = 0;  // scroll so that the target is the first row shown
constexpr int kIndNdxPageUp = 33;
constexpr int kIndNdxPageDown = 34;
constexpr int kIndNdxEnd = 35;
constexpr int kIndNdxHome = 36;
constexpr int kIndNdxUp = 38;
constexpr int kIndNdxDown = 40;
constexpr int kIndNdxGoTo = 41;  // select the target row

// Messages the dialog answers: take the selection as OK would, repaint the list.
constexpr UINT kMsgIndNdxTakeSelection = 2026;
constexpr UINT kMsgIndNdxRepaint = 2025;

// Results of IndNdx_Box.
constexpr int kIndNdxCancelled = 0;
constexpr int kIndNdxFamilyPageChosen = 1;
constexpr int kIndNdxChosen = 2;

// Outside strings and messages.
constexpr unsigned kStringIndNdxFinding = 4226;  // progress label of Find
constexpr unsigned kMsgIndNdxNoMarriage = 185;   // warning: no marriage chosen
constexpr int kErrIndNdxNoMatch = 117;

struct IndNdxColumn {
  std::int32_t field = 0;  // IND_NAME stands for the name of the row's entry
  std::uint16_t widthPercent = 0;
  RECT bounds{};             // computed when the dialog opens
  std::uint32_t format = 0;  // name format or date format word
};

struct IndNdxRequest {
  std::uint16_t size = 0;
  std::uint16_t magic = 0;
  FrameDoc* owner = nullptr;
  std::uint16_t titleId = 0;
  const char* titleText = nullptr;
  HWND hwndParent = nullptr;
  std::int32_t allowFamilyPage = 1;
  std::int32_t trackCurrent = 1;
  std::uint32_t individual = 0;
  std::int32_t chosenIsAka = 0;
  std::int32_t listView = 0;  // 0 every individual, 1 the marked ones
  std::int32_t allowOptions = 1;
  IndexOptions options;
  HWND hwndOptions = nullptr;  // the open options dialog
  std::uint16_t columnCount = 3;
  IndNdxColumn columns[kIndNdxMaxColumns];
  char findText[kIndNdxNameChars] = {};
  std::uint32_t helpContext = 0;
  std::int32_t pickMarriage = 0;
  std::int32_t allowNoMarriage = 0;
  HWND hwndDialog = nullptr;
  HWND hwndList = nullptr;
  HWND hwndScroll = nullptr;
  HWND hwndStatus = nullptr;
  std::uint16_t charWidth = 0;
  std::uint16_t wideCharWidth = 0;
  std::uint16_t rowHeight = 0;
  std::uint32_t topRow = 0;
  std::uint32_t findFirst = 0;
  std::uint32_t findLast = 0;
  std::uint32_t cursorRow = 0;
  std::int32_t findActive = 0;
  char typedName[kIndNdxNameChars] = {};
  std::uint32_t visibleRows = 0;
  NameItemList* rows = nullptr;
};

constexpr std::uint16_t kIndNdxRequestSize = sizeof(IndNdxRequest);

// Fills the record for the document: zero, then the defaults, the file's options and the three
// columns (name surname first, birth date, death date).
void IndNdx_InitRequest(IndNdxRequest* req, FrameDoc* doc);
// Runs the dialog: 2 chosen (OK), 1 Go to Family Page, 0 cancelled or closed. Answers 0 without
// a dialog for a null or wrongly sized request, no file, or a file without individuals.
int IndNdx_Box(IndNdxRequest* req);
// Frees and rebuilds the rows by the options; with the dialog open, also the rows in view.
void IndNdx_BuildList(IndNdxRequest* req);
// Start-up: registers GVXClassIndNdx (the row list and the column header).
void IndNdx_Register();
INT_PTR IndNdx_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void IndNdx_OnCommand(HWND dialog, int id, int code);
LRESULT IndNdx_ListWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The frame's Index command: runs the main window's own request for its document, with the
// spouse choice (pick_marriage, and whether no spouse may be chosen). 0, 1 or 2 as IndNdx_Box.
int IndNdx_FrameBox(FrameDoc* doc, bool pick_marriage, bool allow_no_marriage);

// ---- The parts of the dialog's behaviour, for the tests and the benchmarks.

std::uint32_t IndNdx_RowCount(const IndNdxRequest* req);
// The stored row shown as display row r.
std::uint32_t IndNdx_StoredRow(const IndNdxRequest* req, std::uint32_t r);
// The selected display row (topRow + cursorRow).
std::uint32_t IndNdx_SelectedRow(const IndNdxRequest* req);
const NameListItem* IndNdx_Row(const IndNdxRequest* req, std::uint32_t display_row);
// The text a row is searched by: own and married-name entries the couple name of the preferred
// marriage, AKA entries the AKA, both surname first.
void IndNdx_RowText(FamilyFile* file, const NameListItem& row, char* out, std::size_t size);
// The first stored row whose text begins with text (locale order, case ignored), or -1.
std::int64_t IndNdx_TypeAhead(FamilyFile* file, const NameItemList* rows, const char* text);
// The first display row from `from` on (forward) or back (not forward) whose text holds the
// upper-cased text, or -1.
std::int64_t IndNdx_FindRow(FamilyFile* file, const IndNdxRequest* req, const char* upper_text,
                            std::int64_t from, bool forward);
// The first and last display rows whose text holds the upper-cased text; false when none does.
bool IndNdx_FindAll(FamilyFile* file, const IndNdxRequest* req, const char* upper_text,
                    std::uint32_t* first, std::uint32_t* last);
// Moves the selection (codes above); pressed false does nothing but the closing updates.
void IndNdx_MoveCursor(IndNdxRequest* req, int code, bool pressed, std::uint32_t target,
                       bool empty_name);
// The scroll bar's page and position for the rows; 0 when there is nothing to scroll.
int IndNdx_ScrollPage(std::uint32_t rows, std::uint32_t visible);
int IndNdx_ScrollPosition(std::uint32_t top, std::uint32_t rows, std::uint32_t visible);
// The top row a thumb position (0..10000, already mapped back) asks for.
std::uint32_t IndNdx_ScrollTarget(int position, std::uint32_t rows, std::uint32_t visible);
