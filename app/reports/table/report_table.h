// The report table: the layout object behind every report that shows records as rows (column
// reports, label and card sheets, the outline tree, the Kithseek report, the archive-CD result
// list, the file-merge report). One table belongs to one view. It walks its rows through
// callbacks, measures them into pages, and draws any page on the screen, a printer, a recording
// or a PDF page.
//
// Its behaviour is a table of 31 callbacks in a fixed slot order. ReportTable_New installs the
// defaults and those of one of four modes; the owner then replaces any slot it needs and sets the
// fields only it knows (heading, fonts, spacing, flags). Owners call the slots directly as well,
// so the slots' arguments and results are the contract between the table and every report.
// Mode 3 leaves its nine slots to the Kithseek report, which installs them after construction.
//
// Units are 1/2400 inch at 100 % zoom; y grows downwards from the top of a page. Measuring and
// building return a flags word (kReportRowWide ...). Failures are numbered errors: allocations
// raise 406 and 407, a row source raises its own, a cancelled progress box 101.
//
// Invariants after a build that finished (pagesBuilt set):
//   (1) 1 <= pageCount < pageCapacity; pages[1..pageCount] are the built pages.
//   (2) Every row lies on exactly one page, in order: page p holds the rows from its first row
//       up to the row before page p + 1's first row (the last page up to the last row).
//   (3) A page's rows end at or above pageHeight - bottomReserve, unless the page holds one row.
#pragma once

#include <cstdint>

#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/types.h"

struct FamilyFile;
struct ReportColumn;
struct ReportTable;
struct ViewState;

// Flags of the measuring and building operations.
constexpr std::uint16_t kReportRowWide = 0x04;       // a row is wider than the device (mode 2)
constexpr std::uint16_t kReportTextCut = 0x08;       // a text did not fit its box and was cut
constexpr std::uint16_t kReportTableWide = 0x10;     // the table is wider than the device
constexpr std::uint16_t kReportWidthRefused = 0x40;  // the view's limits refused the width
constexpr std::uint16_t kReportPagesReduced = 0x80;  // pages dropped to fit the view's limits
// What an empty MeasureRow slot counts as.
constexpr std::uint16_t kReportAllFlags = 0xFF;

// PlaceRow's answers.
constexpr int kReportPageFull = 1;
constexpr int kReportRowFits = 2;

// Modes, fixed at creation.
constexpr std::uint32_t kReportColumns = 0;
constexpr std::uint32_t kReportLabels = 1;
constexpr std::uint32_t kReportOutline = 2;
constexpr std::uint32_t kReportKithseek = 3;

// Outline flags of a column (mode 2).
constexpr std::uint32_t kOutlineLeading = 0x08;   // laid out by itself before the joined text
constexpr std::uint32_t kOutlineHasText = 0x20;   // a leading column with text (else CellWidth)
constexpr std::uint32_t kOutlineMeasured = 0x40;  // measured over all rows by Prepare

// The progress texts of a build.
constexpr std::uint16_t kReportWaitLabel = 6145;
constexpr std::uint16_t kReportSecondWaitLabel = 6147;
// Heading and head texts hold at most this many characters.
constexpr int kReportTextMax = 256;

// The row cursor: value 0 the row's first record (0: the empty row, no row), value 1 its second
// record, value 2 the position in the row source, values 3 and 4 the source's own. Rows are
// copied whole.
struct ReportRow {
  std::uint32_t value[5];
};

struct ReportPage {
  ReportRow firstRow;
  std::int32_t top;            // where the page's rows start, below the page head band
  std::int32_t bottomReserve;  // kept free at the bottom by the band rules
  std::uint32_t headingShown;
};

struct ReportSize {
  std::int32_t width;
  std::int32_t height;
};

// A position: the top-left corner of a row or a cell (the third value is 0).
struct ReportPos {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
};

// The narrative document every table carries for its rich-text output (table_output.h).
class ReportDocument;

// The callbacks, in slot order (1 to 31).
struct ReportTableCallbacks {
  std::uint16_t (*FitCount)(ViewState* view, const TextRun* run, const char* text,
                            std::int32_t width);
  int (*RepeatText)(char* output, const char* pattern, int length);
  void (*Prepare)(ReportTable* table, DrawCtx* dc);
  std::uint16_t (*BuildPages)(ReportTable* table);
  void (*FinishWidths)(ReportTable* table, DrawCtx* dc);
  void (*MeasurePageHead)(ReportTable* table, std::uint16_t page, DrawCtx* dc, POINT* head,
                          std::int32_t* remaining);
  std::uint16_t (*MeasureRow)(ReportTable* table, ReportRow* row, ReportSize* size, DrawCtx* dc);
  std::uint16_t (*FillPage)(ReportTable* table, std::uint16_t page, DrawCtx* dc, ReportRow* row);
  std::uint16_t (*Paginate)(ReportTable* table, ViewState* view, DrawCtx* dc);
  void (*AfterMeasureRow)(ReportTable* table, ReportRow* row, ReportSize* size);
  void (*RowSize)(ReportTable* table, ReportRow* row, ReportSize* size);
  void (*Paint)(ReportTable* table);
  void (*DrawPage)(ReportTable* table, std::uint16_t page, DrawCtx* dc);
  void (*DrawPageHead)(ReportTable* table, std::uint16_t page, DrawCtx* dc);
  void (*DrawColumnHeads)(ReportTable* table, ReportRow* row, std::uint16_t page, DrawCtx* dc);
  void (*DrawRow)(ReportTable* table, ReportRow* row, ReportPos* position, DrawCtx* dc);
  void (*NextRow)(ReportTable* table, ReportRow* row);
  void (*PrevRow)(ReportTable* table, ReportRow* row);
  void (*ResetRow)(ReportTable* table, ReportRow* row);
  bool (*IsRow)(ReportTable* table, const ReportRow* row);
  int (*PlaceRow)(ReportTable* table, std::uint16_t page, ReportRow* previous, ReportRow* row,
                  ReportPos* previous_position, ReportPos* position);
  std::int32_t (*RowHeight)(ReportTable* table, ReportRow* row);
  std::int32_t (*RowGap)(ReportTable* table, ReportRow* row);
  int (*MeasureChartTitle)(ViewState* view, DrawCtx* dc, SIZE* size);
  void (*PlaceChartTitle)(ReportTable* table, std::uint16_t page, DrawCtx* dc, ReportRow* last,
                          ReportPos* last_position);
  void (*CopyText)(ReportTable* table, HGLOBAL* text);
  void (*PublishUpload)(ReportTable* table, HGLOBAL* text);
  void (*PrepareHitTest)(ReportTable* table, ReportRow* row, DrawCtx* dc, BoxFormat* box,
                         ReportPos* position);
  bool (*CanSelect)(ReportTable* table, ReportRow* row);
  void (*FirstPageHook)(ReportTable* table, ReportRow* row, DrawCtx* dc);
  void (*ContinuationRow)(ReportTable* table, ReportRow* row);
};

struct ReportColumn {
  char headText[kReportTextMax + 1];
  // Writes the cell's text for a row into output (at most the table's rowTextSize characters and
  // a terminating zero); answers 1.
  int (*CellText)(ReportTable* table, ReportRow* row, std::uint16_t column_id, int zero,
                  char* output);
  std::int32_t (*CellWidth)(ReportTable* table, ReportRow* row, std::uint16_t column_number);
  std::int32_t (*CellStyleA)(ReportColumn* column, ReportRow* row);
  std::int32_t (*CellStyleB)(ReportColumn* column, ReportRow* row);
  std::uint16_t (*CellFont)(ReportColumn* column, ReportRow* row);
  std::uint16_t columnId;
  std::int32_t cellHeight;
  std::int32_t width;
  std::int32_t spaceBefore;
  std::int32_t spaceAfter;
  std::int32_t x;
  std::int32_t headHeight;
  BoxFormat cellBox;
  TextRun cellRun;
  std::int32_t defaultStyleA;  // the run's colour
  std::int32_t defaultStyleB;  // the run's alignment
  std::uint16_t defaultFont;
  std::uint32_t outlineFlags;
};

struct ReportTable {
  void* owner;
  // The owner's report kind: a column report's view kind, set by the column reports; 0 for the
  // other owners (the merge report shares kind 9 with the custom report, and is not it).
  std::uint16_t reportKind;
  const void* modeParameters;  // mode 1: the sheet's LabelStock, in drawing units
  ViewState* view;
  ReportTableCallbacks cb;
  char headingText[kReportTextMax + 1];
  std::int32_t headingStyleA;
  std::int32_t headingStyleB;
  std::uint16_t headingFont;
  std::int32_t headingGap;
  BoxFormat headingBox;
  TextRun headingRun;
  std::uint32_t columnHeadsShown;
  std::uint32_t firstPageHook;
  std::int32_t headsGap;
  std::uint32_t chartTitleShown;
  BoxFormat chartTitleBox;
  std::int32_t chartTitleX, chartTitleY;
  std::int32_t chartTitleWidth, chartTitleHeight;
  std::int32_t chartTitleGap;
  std::int32_t bandRuleStyle;
  std::int32_t bandPen[3];  // thickness, style, colour
  std::uint16_t columnCount;
  ReportColumn* columns;
  FamilyFile* file;
  std::int32_t indexList;
  std::int32_t rowGap;
  std::int32_t rowHeight;
  std::int32_t deviceHeight, deviceWidth;
  std::int32_t widestOutlineLine;
  std::int32_t pageHeight, pageWidth;
  std::int32_t tableWidth;
  std::int32_t widestWidth;
  std::int32_t pageWidthLimit;
  std::int32_t continuationOffset;
  std::int32_t widestLineExtent;
  char* rowText;
  BoxLineSet textLines;
  const char* breakCharacters[3];
  std::uint16_t maximumLines;
  std::uint32_t rowCount;
  std::uint16_t pageCount;
  std::uint16_t pageCapacity;
  ReportPage* pages;
  std::uint32_t mode;
  std::uint32_t headingEveryPage;
  std::uint32_t pagesBuilt;
  std::uint32_t fieldHitTest;
  std::uint32_t fixedWidths;
  std::uint32_t wrapCells;
  std::uint32_t companionFromRow;
  std::uint32_t extraFromRow;
  std::uint16_t waitLabel;
  std::uint16_t secondWaitLabel;
  ReportRow selectedRow;
  std::uint32_t selectedId;
  std::uint32_t selectedCompanion;
  std::uint32_t selectedExtra;
  void* selectedField;
  std::uint16_t selectedFieldNumber;
  std::uint16_t selectedPage;
  RECT selectionRect;
  std::int32_t clickOffsetX, clickOffsetY;
  RECT clickPoint;
  std::uint32_t selectionShown;
  std::int32_t rowTextSize;
  std::int32_t rowTextCapacity;
  std::int32_t rowTextUsed;
  std::int32_t lastDrawnPage;
  std::uint32_t rowCut;
  ReportDocument* document;
};

// ---- Record, columns and rows ----

// A table of a view in a mode (0 to 3; another mode counts as 0) with column_count columns (one
// entry even for none) and a row text of row_text_size characters.
ReportTable* ReportTable_New(ViewState* view, std::uint32_t mode, std::uint16_t column_count,
                             std::int32_t row_text_size);
// Releases everything the table holds, and the table; a null table is accepted.
void ReportTable_Free(ReportTable* table);
// The default CellText: the field `column_id` of the row's individual.
int ReportColumn_DefaultText(ReportTable* table, ReportRow* row, std::uint16_t column_id, int zero,
                             char* output);
bool ReportTable_IsEmpty(ReportTable* table);
// Heading and head texts, cut to 256 characters.
void ReportTable_SetHeading(ReportTable* table, const char* text);
void ReportColumn_SetHead(ReportColumn* column, const char* text);

// The default row source: the table's family file's name index, list indexList.
void ReportTable_NextRow(ReportTable* table, ReportRow* row);
void ReportTable_PrevRow(ReportTable* table, ReportRow* row);
void ReportTable_ResetRow(ReportTable* table, ReportRow* row);
bool ReportTable_IsRow(ReportTable* table, const ReportRow* row);

// A cell's run styled as the column says for the row (callbacks, else the defaults).
void ReportColumn_ApplyStyle(ReportColumn* column, ReportRow* row, TextRun* run);

// ---- Page building ----

std::uint16_t ReportTable_BuildPages(ReportTable* table);
std::uint16_t ReportTable_Paginate(ReportTable* table, ViewState* view, DrawCtx* dc);
std::uint16_t ReportTable_FillPage(ReportTable* table, std::uint16_t page, DrawCtx* dc,
                                   ReportRow* row);
void ReportTable_MeasurePageHead(ReportTable* table, std::uint16_t page, DrawCtx* dc, POINT* head,
                                 std::int32_t* remaining);
void ReportTable_PlaceChartTitle(ReportTable* table, std::uint16_t page, DrawCtx* dc,
                                 ReportRow* last, ReportPos* last_position);
// The natural size of a text on one line, or on its own lines (those its CR LF pairs end, never
// wrapped) up to maximum_lines (an empty text: a box of 0 by 0).
void ReportTable_LayoutText(DrawCtx* dc, BoxFormat* box, BoxLineSet* lines, TextRun* run,
                            const char* text, std::uint16_t maximum_lines = 1);
// A text wrapped at width on at most maximum_lines lines; 0 when it fitted, non-zero when cut.
int ReportTable_LayoutFitted(DrawCtx* dc, BoxFormat* box, BoxLineSet* lines, const BreakSet* breaks,
                             TextRun* run, const char* text, std::int32_t width,
                             std::uint16_t maximum_lines);
// A row's height and gap through the slots, or the table's fields when the slots are empty.
std::int32_t ReportTable_HeightOf(ReportTable* table, ReportRow* row);
std::int32_t ReportTable_GapOf(ReportTable* table, ReportRow* row);

// ---- Drawing ----

void ReportTable_Paint(ReportTable* table);
void ReportTable_DrawPage(ReportTable* table, std::uint16_t page, DrawCtx* dc);
void ReportTable_DrawPageHead(ReportTable* table, std::uint16_t page, DrawCtx* dc);
void ReportTable_DrawColumnHeads(ReportTable* table, ReportRow* row, std::uint16_t page,
                                 DrawCtx* dc);
void ReportTable_DrawCell(DrawCtx* dc, ReportPos* position, BoxFormat* box, BoxLineSet* lines,
                          TextRun* run, const char* text, int last);
void ReportTable_DrawWrappedCell(DrawCtx* dc, ReportPos* position, BoxFormat* box,
                                 BoxLineSet* lines, const BreakSet* breaks, TextRun* run,
                                 const char* text, int last, std::uint16_t maximum_lines);
// Cells laid out and drawn side by side; an error restores every cell's height and is passed on.
void ReportTable_DrawCellGroup(DrawCtx* dc, ReportPos* position, BoxTextCell* cells, int count,
                               std::int32_t width, int last);

// ---- Modes ----

void ColumnReport_MeasureHeads(ReportTable* table, DrawCtx* dc);
void ColumnReport_FinishWidths(ReportTable* table, DrawCtx* dc);
std::uint16_t ColumnReport_MeasureRow(ReportTable* table, ReportRow* row, ReportSize* size,
                                      DrawCtx* dc);
void ColumnReport_DrawRow(ReportTable* table, ReportRow* row, ReportPos* position, DrawCtx* dc);
int ColumnReport_PlaceRow(ReportTable* table, std::uint16_t page, ReportRow* previous,
                          ReportRow* row, ReportPos* previous_position, ReportPos* position);
std::int32_t ColumnReport_RowHeight(ReportTable* table, ReportRow* row);

std::uint16_t LabelSheet_MeasureRow(ReportTable* table, ReportRow* row, ReportSize* size,
                                    DrawCtx* dc);
void LabelSheet_RowSize(ReportTable* table, ReportRow* row, ReportSize* size);
void LabelSheet_DrawRow(ReportTable* table, ReportRow* row, ReportPos* position, DrawCtx* dc);
int LabelSheet_PlaceRow(ReportTable* table, std::uint16_t page, ReportRow* previous, ReportRow* row,
                        ReportPos* previous_position, ReportPos* position);
void LabelSheet_ComposeLabel(ReportTable* table, ReportRow* row, DrawCtx* dc, BoxFormat* box);
void LabelSheet_PrepareHitTest(ReportTable* table, ReportRow* row, DrawCtx* dc, BoxFormat* box,
                               ReportPos* position);

std::uint16_t Outline_FitCount(ViewState* view, const TextRun* run, const char* text,
                               std::int32_t width);
int Outline_RepeatText(char* output, const char* pattern, int length);
void Outline_JoinText(ReportTable* table, ReportRow* row, char* output);
void Outline_Prepare(ReportTable* table, DrawCtx* dc);
std::uint16_t Outline_MeasureRow(ReportTable* table, ReportRow* row, ReportSize* size, DrawCtx* dc);
void Outline_DrawRow(ReportTable* table, ReportRow* row, ReportPos* position, DrawCtx* dc);
std::int32_t Outline_RowHeight(ReportTable* table, ReportRow* row);
