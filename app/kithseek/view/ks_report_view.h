// The Kithseek report view (kind 52, style set 41) and the research journal view (kind 58, style
// set 52). Each holds one report model over the family file's report stream and research
// journal, and shows its lines through a report table in its Kithseek mode: the table walks the
// model's rows in display order, and the callbacks here measure and draw each row by its line
// kind (to-dos with their check box, stars, date and category; result headers, groups and
// matches with their score stars, data collection and record; detail, legend, "more" and
// summary rows). Printing, PDF and the text, rich-text and delimited exports come from the
// table.
//
// The two kinds share one record in the main window. The model lives while the window does;
// its lines are saved when the window goes and restored at the next switch to the same kind,
// after they are checked against the journal and the report (lines that fail are dropped for a
// rebuild). A report the stream cannot use (state 3) shows its state text and no rows.
//
// Rows: ReportRow value 0 is the model line + 1 (0: no row), value 1 the detail row, value 2 the
// row's place in display order; value 4 is always set, so that a selection is never taken as an
// individual by the table (the view answers the selected individual itself).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/model/ks_model.h"
#include "app/names/style_set.h"
#include "app/reports/table/report_table.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

inline constexpr std::uint16_t kKsReportRecordSize = 0x4B52;

// Commands of the view's context menu (sent to the view window as WM_COMMAND).
inline constexpr int kKsCmdOpen = 0x7C01;
inline constexpr int kKsCmdCheck = 0x7C02;
inline constexpr int kKsCmdMark = 0x7C03;
inline constexpr int kKsCmdEdit = 0x7C04;
inline constexpr int kKsCmdDelete = 0x7C05;
inline constexpr int kKsCmdFamilyPage = 0x7C06;

// Strings of the view (resources/gvxstr32/kithseek_view.rc).
inline constexpr unsigned kStrKsStateAbsent = 5200;   // no report yet
inline constexpr unsigned kStrKsStateRenew = 5201;    // the report needs a new search
inline constexpr unsigned kStrKsStatePending = 5202;  // a CD search is waiting
inline constexpr unsigned kStrKsStateShown = 5203;    // matches shown
inline constexpr unsigned kStrKsStateJournal = 5204;  // the journal's tasks
inline constexpr unsigned kStrKsHeaderName = 5210;
inline constexpr unsigned kStrKsHeaderVolume = 5211;
inline constexpr unsigned kStrKsHeaderRecord = 5212;
inline constexpr unsigned kStrKsMore = 5213;        // "%u more results"
inline constexpr unsigned kStrKsSummary = 5214;     // "%u matches shown, %u of them new"
inline constexpr unsigned kStrKsMoreOne = 5217;     // "%u more result"
inline constexpr unsigned kStrKsSummaryOne = 5218;  // "%u match shown, %u new"
inline constexpr unsigned kStrKsEntries = 5215;     // a group's sub-header
inline constexpr unsigned kStrKsRecord = 5216;      // "Record %u"
// The title row of result category n (2 to 7) has the text kStrKsCategoryTitles + n.
inline constexpr unsigned kStrKsCategoryTitles = 5330;
inline constexpr unsigned kStrKsMenuFirst = 5220;  // the context menu's items, in command order

// The model and table of a shown view.
struct KsViewSession {
  KsFile stream{};
  KsVolumeTable volumes{};
  KsModel model{};
  ReportTable* table = nullptr;
  KsCursor cursor{};
  int headerState = 2;
  bool restored = false;      // the lines came from the saved state
  std::uint32_t subject = 0;  // the individual the report was opened on (a match star's click)
  // The texts of the row last asked for: a row's columns ask one after the other. Dropped when
  // pages are built or drawn (every change of the lines is followed by one or the other).
  ReportRow textRow{};
  std::string texts[3];
  // The tasks whose texts wrap onto more than one line at their columns' widths, as (line, row
  // height) in line order; every other row is one line high. Measured when the pages are built.
  std::vector<std::pair<std::int32_t, std::int32_t>> tallTasks;
};

struct KsReportViewState {
  ViewState head;
  std::uint16_t size;  // kKsReportRecordSize
  char tag[2];         // "KS"
  FrameDoc* owner;
  HWND window;
  KsViewSession* session;
};

// Registration of kinds 52 and 58 (start-up).
bool KsReportView_Register();
void KsReportView_Unregister();

// The record's initialiser and the window of a filled record.
void KsReportView_Init(KsReportViewState* record, FrameDoc* owner, int kind);
HWND KsReportView_Create(ViewState* record, int kind);
// The record of a view window of kind 52 or 58; null otherwise.
KsReportViewState* KsReportView_Record(HWND window);

// The string id of the status bar's first pane: the report absent, needing a new search, a
// search pending, or matches shown (the journal: its tasks).
unsigned KsReportView_State(HWND window);
// The report's state text by its header state (KsFile_HeaderState, 3 for a refused report).
unsigned KsReportView_StateText(int header_state);
// The state of a report as opened: 2 when the stream was absent, 3 when the open refused it,
// else its header's state.
int KsReportView_StoredState(KsFile* stream, bool absent);
// The view's context menu at a screen point; answers the command chosen (0: none), which it
// has run.
int KsReportView_ContextMenu(HWND window, int kind, int x, int y);
// The items of the context menu for the row under the cursor: (command, enabled).
std::vector<std::pair<int, bool>> KsReportView_MenuItems(HWND window);
// The research journal's new to-do (Edit > Create New To Do Item): the Edit To-Do Item dialog
// on a new task; the journal view shown is rebuilt with the cursor on it. 1 when one was added.
int KsReportView_Command(HWND view, FamilyFile* file, int view_kind, StyleSet journal_set);

// The saved lines of a kind in the frame's document (for the tests: a damaged state).
std::vector<std::uint8_t>* KsReportView_SavedLines(FrameDoc* owner, int kind);

// The Kithseek mode's table callbacks.
void KithseekReport_Prepare(ReportTable* table, DrawCtx* dc);
std::uint16_t KithseekReport_MeasureRow(ReportTable* table, ReportRow* row, ReportSize* size,
                                        DrawCtx* dc);
void KithseekReport_DrawRow(ReportTable* table, ReportRow* row, ReportPos* position, DrawCtx* dc);
std::int32_t KithseekReport_RowHeight(ReportTable* table, ReportRow* row);
int KithseekReport_PlaceRow(ReportTable* table, std::uint16_t page, ReportRow* previous,
                            ReportRow* row, ReportPos* previous_position, ReportPos* position);
void KithseekReport_DrawColumnHeads(ReportTable* table, ReportRow* row, std::uint16_t page,
                                    DrawCtx* dc);
void KithseekReport_DrawPage(ReportTable* table, std::uint16_t page, DrawCtx* dc);
void KithseekReport_FirstPageHook(ReportTable* table, ReportRow* row, DrawCtx* dc);
void KithseekReport_ContinuationRow(ReportTable* table, ReportRow* row);

// The table of a session: columns, row source and the callbacks above (ks_report_rows.cpp).
ReportTable* KsReportView_NewTable(ViewState* view, KsViewSession* session);
// The cursor as a table row, and back.
ReportRow KsReportView_RowOf(const KsViewSession* session, const KsCursor& cursor);
KsCursor KsReportView_CursorOf(const ReportRow& row);
// The texts of a row's three columns.
void KsReportView_RowTexts(KsViewSession* session, const KsCursor& cursor, std::string* first,
                           std::string* second, std::string* third);
// Whether a row is one the view selects.
bool KsReportView_Selectable(const KsViewSession* session, const KsCursor& cursor);
