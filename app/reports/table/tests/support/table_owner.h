// A test owner of the report table, registered as a view kind the way the box-grid kind is: its
// rows are synthetic (row n from 1 has the height the options give and the cell texts "R<n>C<c>"),
// so that paging, drawing and printing can be checked row by row. Used without a window too:
// TableOwner_Source installs the same row source in a table the test made itself. Options can
// make the row source fail at a row.
#pragma once

#include <cstdint>
#include <string>

#include "app/reports/table/report_table.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct TableOwnerOptions {
  std::uint32_t mode = kReportColumns;
  std::uint16_t columns = 4;
  std::int32_t columnWidth = 2400;  // fixed widths when non-zero, else grown to the texts
  std::int32_t columnSpace = 240;   // space before every column but the first
  bool heads = true;                // columns headed "Head <c>"
  // Row n's height is heights[(n - 1) % heightCount] (the test keeps the array); with none
  // every row has the measured height.
  std::uint32_t rows = 0;
  const std::int32_t* heights = nullptr;
  std::uint32_t heightCount = 0;
  std::int32_t rowGap = 0;
  const char* heading = "";
  bool headingEveryPage = false;
  std::int32_t bandRuleStyle = 1;
  const void* modeParameters = nullptr;  // mode 1: the LabelStock in drawing units
  // The row source raises this error when it reaches row failAt (0: never).
  ErrorCode failError = 0;
  std::uint32_t failAt = 0;
};

// What the owner keeps in the table's owner field.
struct TableOwnerSource {
  TableOwnerOptions options;
  std::uint32_t nextCalls = 0;
};

struct TableOwnerRecord {
  ViewState head;
  char tag[2];  // "RT"
  ReportTable* table;
  TableOwnerSource source;
  std::uint32_t builds;
  std::uint16_t lastFlags;
};

// The options every record filled from now on takes.
TableOwnerOptions& TableOwner_Defaults();
bool TableOwner_Register(int kind);
void TableOwner_Unregister(int kind);
TableOwnerRecord* TableOwner_Record(HWND window);

// Installs the synthetic rows, columns and heading of the options in a table; the source must
// outlive the table.
void TableOwner_Source(ReportTable* table, TableOwnerSource* source);
// The cell text of row n, column c (from 0).
std::string TableOwner_CellText(std::uint32_t row, std::uint16_t column);
// The synthetic row number of a row (0 for the empty row).
inline std::uint32_t TableOwner_RowNumber(const ReportRow& row) { return row.value[0]; }
