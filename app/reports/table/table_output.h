// A report table's rows written out: as tab-separated text for the clipboard (with the same rows
// as rich text beside it), as a tab- or comma-separated file, as a rich-text document through the
// narrative document every table carries, and as a temporary file handed to the uploader. All of
// them walk the rows with the table's row slots and take every cell from the column's CellText,
// so they write exactly what the report shows, whatever its mode.
//
// Texts are 8-bit, in the program's code page. Clipboard and upload lines end in CR LF and carry
// cells as they are; a comma-separated file flattens, trims and quotes its cells (see
// ReportTable_FormatDelimitedCell). Every text is built in a growing string: a cell may be as
// long as the row text holds, whatever the row buffer's margin.
//
// Errors: a cancelled progress box (101) ends an operation silently, anything else has shown its
// numbered message by the time the operation answers false; in neither case is half a result
// left behind (no partial clipboard block, no temporary file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/reports/narrative/gen_report.h"
#include "app/reports/table/report_table.h"
#include "platform/win/types.h"

// The progress label of every output.
constexpr int kReportOutputLabel = 6072;
// The upload file's write failed.
constexpr unsigned kReportUploadWriteFailed = 6574;
// The frame command a finished upload sends.
constexpr int kReportCmdUploaded = 115;
// SaveAs formats (the export kinds): rich text, the laid-out text, HTML.
constexpr int kReportSaveRtf = 1;
constexpr int kReportSaveText = 2;
constexpr int kReportSaveHtml = 3;
// HTML waits for the rich-text engine's HTML filter.
constexpr ErrorCode kErrReportNoHtml = 165;

// The rich-text form of a table: one step for the title and the column heads, one per row.
class ReportDocument : public GenRpt {
 public:
  ReportDocument(ViewState* view, ReportTable* table);

  std::uint32_t WriteStep(std::uint32_t step, char* out) override;  // NextParagraph
  void Prepare() override;
  void ResetAfterOverflow() override { counters[1] = 0; }
  std::uint32_t ClosingSize() override { return counters[2]; }
  std::uint32_t WriteClosing(char*) override { return 0; }
  std::uint32_t StepCount() override { return rowCount + 1; }
  void WriteTitle(char* out, std::uint32_t* length) override;  // PutTitle

  std::uint32_t finished = 0;
  std::uint32_t rowCount = 0;
  ReportTable* table;
  ReportRow row{};
  std::uint32_t counters[4] = {};

 private:
  std::uint32_t write_cells(char* out, bool heads);
};

// The table's document, made when first needed.
ReportDocument* ReportTable_Document(ReportTable* table);
ReportDocument* ReportTable_NewDocument(ViewState* view, ReportTable* table);
void ReportTable_FreeDocument(ReportDocument* document);
// Stores the row count and copies the rich text to the clipboard the caller holds open.
bool ReportTable_CopyDocument(ReportDocument* document, std::uint32_t rows);
// Stores the row count and writes the document file (GenRpt_WriteFile's kinds).
void ReportTable_WriteDocument(ReportDocument* document, std::uint32_t rows, const char* path,
                               int format);

// Slot CopyText: the text block in *text (null on failure or cancel; the caller owns it), and the
// rich text on the clipboard the caller holds open.
void ReportTable_CopyText(ReportTable* table, HGLOBAL* text);
// The clipboard text itself (heading, heads, rows); what CopyText and the upload write.
std::string ReportTable_PlainText(ReportTable* table, std::uint32_t* rows);
// Writes the document file: format 1 rich text, 2 the laid-out text, 3 HTML.
bool ReportTable_SaveAs(ReportTable* table, const char* path, int format);
// Writes a delimited file; false (its error shown) when the file cannot be made or written.
bool ReportTable_ExportDelimited(ReportTable* table, const char* path, bool with_heading, int zero,
                                 bool comma_mode);
// Slot PublishUpload: writes the rows to a temporary file, hands it to the uploader and deletes
// it; *text keeps the last part of the text.
void ReportTable_PublishUpload(ReportTable* table, HGLOBAL* text);
// The uploader's kind for the table's view kind.
int ReportTable_UploadKind(int view_kind);

// Comma mode: how column `column` (from 0) of the table writes `cell`, its separator not
// included. Name columns of reports that split names give two fields.
std::string ReportTable_FormatDelimitedCell(ReportTable* table, std::uint16_t column,
                                            std::string_view cell);
// Encloses a text in double quotes, doubling the quotes in it.
std::string ReportTable_QuoteField(std::string_view text);
// The column's cells are names, and the report writes a name as two fields.
bool ReportTable_IsNameColumn(ReportTable* table, std::uint16_t column);
bool ReportTable_SplitsNames(ReportTable* table, std::uint16_t column);

// Installs CopyText and PublishUpload; ReportTable_New calls it.
void ReportTable_InstallOutput(ReportTable* table);
