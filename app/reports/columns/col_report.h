// The column reports: twelve reports shown as tables of rows and columns in one kind of view.
// They share one record (tag "CR"), one window procedure and six operation slots; what differs
// per report is which rows are walked, which columns are shown and how a cell's text is made.
// The view never lays out or draws the table itself: it makes a report table in column mode,
// installs its row and cell callbacks in it, and forwards building, painting, printing and
// copying to it. Rows are never held: the table asks for the next row and for each cell's text.
//
// Kinds (view kind, settings set): 6 kinship with canon and civil degrees (5), 24 kinship with
// the birth date (18), 9 custom report (8), 25 data errors (19), 26 medical (20), 27 address (21),
// 28 birthdays of the living (22), 29 marriage (23), 30 parentage (24), 31 LDS ordinances (25),
// 32 LDS sealings (26), 35 alternate facts (49).
//
// Row cursor (ReportRow): value 0 the row's individual (for marriage rows the husband, or the
// wife when there is no husband), value 1 the second individual (spouse or wife), value 2 the
// position in the row source, value 3 the kind's own word (the marriage, the custom report's
// value cycle, the kinship row's path number, the alternate facts' fact position), value 4 the
// kind's second word.
#pragma once

#include <cstdint>

#include "app/reports/table/report_table.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"
#include "wrapper/date_packed.h"

struct FamilyFile;
struct FrameDoc;

inline constexpr std::uint16_t kColReportSize = 1009;
// The row text a cell is written into holds this many characters and its terminator.
inline constexpr std::int32_t kColRowText = 40000;
// Paginate's answers: done, and the cancel code (high word -1, low word 3).
inline constexpr std::int32_t kColPaginated = 2;
inline constexpr std::int32_t kColCancelled = static_cast<std::int32_t>(0xFFFF0003u);

// What the last kinship walk was made with.
struct KinWalkOptions {
  std::uint32_t limit;
  std::uint16_t ancestors;
  std::uint16_t descendants;
  std::uint16_t cousins;
  std::uint32_t naturalOnly;
  std::uint32_t closestOnly;
};

// One column of a list report: the view item's field and options, and the custom report's value
// state (the value count and index of the member last computed, and the ring of columns that hold
// parts of the same user-defined fact).
struct ColColumn {
  std::uint32_t code;
  std::uint32_t flags;
  std::uint16_t format;
  std::uint16_t format2;
  std::uint32_t single;
  std::uint16_t count;
  std::uint16_t index;
  std::uint16_t link;
  std::uint16_t valueType;
  // 1: a field of the individual's own record class, whose text never reads a marriage.
  std::uint16_t individualField;
};

// One problem the data errors report found (16 bytes): the individual; a related individual or
// field (the parent, the spouse, the husband, the field in capitals) or 0; the check code in the
// low 16 bits and, for a name check, the names layer's result in the high 16; a marriage (the
// individual's, or the parents') or 0.
struct DataErrorEntry {
  std::uint32_t individual;
  std::uint32_t related;
  std::uint32_t code;
  std::uint32_t marriage;
};

struct NameKeyContext;
struct ColReportState;
using ColOp = void (*)(ColReportState* record);
using ColPaginateOp = std::int32_t (*)(ColReportState* record);
using ColLocateOp = void (*)(ColReportState* record, std::uint32_t position);

struct ColReportState {
  ViewState head;
  std::uint16_t size;  // kColReportSize
  char tag[2];         // "CR"
  FrameDoc* owner;
  std::uint16_t reportKind;
  ReportTable* table;
  PackedDate today;
  std::uint32_t kinshipRoot;
  std::uint32_t locateTarget;
  std::uint32_t walkCount;
  std::uint32_t markedCount;
  std::uint32_t building;
  KinWalkOptions kinOptions;
  // The family file's change count and mode when the walk was made: an edit since then (a
  // relative added or unlinked) makes the next build walk again.
  std::uint32_t kinChangeCount;
  std::uint32_t kinMode;
  // The marriages of kinds 29 and 32, in report order.
  std::uint32_t marriageCapacity;
  std::uint32_t marriageCount;
  std::uint32_t* marriages;
  // The alternate facts' fact types: the individual's, then the marriage's.
  std::uint32_t indTypeCount;
  std::uint32_t* indTypes;
  std::uint32_t mrgTypeCount;
  std::uint32_t* mrgTypes;
  ColOp createTable;
  ColOp freeTable;
  ColOp build;
  ColPaginateOp paginate;
  ColOp close;
  ColLocateOp locate;
  // The list reports' columns (one per view item) and the custom report's cycle cache.
  std::uint16_t columnCount;
  ColColumn* columns;
  std::uint32_t cycleOwner;
  std::uint32_t cycle;
  // The user-defined facts of the LDS reports, looked up by name at set-up (0 when not defined).
  std::uint32_t factTypes[3];
  // The group the rows come from, and whether the custom report walks the sorted array.
  std::uint32_t group;
  std::uint32_t customOrder;
  std::uint32_t customCount;
  // The error a sort stopped with, reported once the view is shown (0: none).
  std::int32_t sortError;
  HWND window;
  // The data errors report's problems, collected once per table; its six check switches (field,
  // date, duplicate, no-relatives, sibling-order and capital-letter checks) and its two options
  // (name capitalization, empty dates); the individual current at collection, and the titles
  // key set the name checks use while collecting.
  std::uint32_t errorCapacity;
  std::uint32_t errorCount;
  DataErrorEntry* errors;
  std::uint32_t errorsCollected;
  std::uint32_t errorsCurrent;
  std::uint8_t errorChecks[6];
  std::uint32_t errorOptions[2];
  NameKeyContext* errorTitles;
  // Each row's measured size, by running row number, for the reports of several lines a row.
  std::uint32_t rowSizeCapacity;
  std::uint32_t rowSizeCount;
  ReportSize* rowSizes;
};

// Fills a record for the first time (kind 9), as the frame does once for all column reports.
void ColReportView_Init(ColReportState* record, FrameDoc* owner);
// Installs the slots and settings of the record's report kind and creates the window.
HWND ColReportView_Setup(ColReportState* record);
// Registers every column report kind built here with the view switch; called once at start-up.
bool ColReportView_Register();
void ColReportView_Unregister();
// The record of a column report window; null for any other window.
ColReportState* ColReportView_Record(HWND window);
// The settings set of a report kind (0 for a kind that is not a column report).
std::uint16_t ColReport_StyleSet(int kind);
bool ColReport_IsKind(int kind);

// The file of the record's owner; null when none is open.
FamilyFile* ColReport_File(const ColReportState* record);
// The table's title takes the font and colour of the view's title item, centred: what every
// column report's table shares.
void ColReport_SetTitleFormat(ColReportState* record);
// The table of a report of several lines a row keeps each row's measured size, so that every row
// takes its own height.
void ColReport_KeepRowSizes(ColReportState* record);
// The text of a row's cell (column from 1) as the table would draw it.
void ColReport_CellText(ColReportState* record, const ReportRow& row, std::uint16_t column,
                        int shrink, char* out);

// ---- The kinds' builds (list_report.cpp, kinship_report.cpp) ----

void ListReport_Create(ColReportState* record);
void ListReport_Free(ColReportState* record);
void ListReport_Build(ColReportState* record);
void MarriageReport_Create(ColReportState* record);
void MarriageReport_Free(ColReportState* record);
void MarriageReport_Build(ColReportState* record);
void FactReport_Build(ColReportState* record);
void AltFacts_Create(ColReportState* record);
void AltFacts_Free(ColReportState* record);
void AltFacts_Build(ColReportState* record);
void Kinship_Build(ColReportState* record);
void Kinship_Close(ColReportState* record);
// The data errors report (data_errors_report.cpp).
void DataErrors_Create(ColReportState* record);
void DataErrors_Free(ColReportState* record);
void DataErrors_Build(ColReportState* record);
// The group of the record's settings, sorted by its sort setting (by name, by birth or stored).
void ListReport_SortGroup(ColReportState* record);
// Before pages are built: the custom report's column states from its items.
void ListReport_PrepareColumns(ColReportState* record);
