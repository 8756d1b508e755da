// A report table's rows as clipboard text, delimited files, rich text and an upload file.
#include "app/reports/table/table_output.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "app/online/upload_request.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_state.h"
#include "platform/win/files.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

constexpr ErrorCode kErrOutputAlloc = 406;
constexpr std::uint32_t kOutputProgressEvery = 1024;
// Files and the upload are written whenever this much text is waiting.
constexpr std::size_t kOutputPiece = 30000;
constexpr int kLabelComma = 515;
constexpr int kLabelTab = 521;
constexpr int kLabelOptions = 401;
constexpr unsigned kPhrasePar = 16322;
constexpr unsigned kPhraseTab = 16352;
constexpr int kTextCells = 11;
constexpr std::uint16_t kNameFormatSplit = 15;

// The progress box's range for one operation, with its label.
struct OutputProgress {
  OutputProgress(int from, int to) {
    WaitBox_Begin();
    WaitBox_SetLabel(kReportOutputLabel);
    WaitBox_SetRange(from, to);
  }
  ~OutputProgress() { WaitBox_End(); }
  OutputProgress(const OutputProgress&) = delete;
  OutputProgress& operator=(const OutputProgress&) = delete;
};

void output_progress(ReportTable* t, std::uint32_t n) {
  if (t->rowCount != 0 && t->rowCount >= n) WaitBox(n, t->rowCount, 1);
}

// A cell's text as the column writes it, bounded by the row text.
std::string_view cell_of(ReportTable* t, ReportRow* row, std::uint16_t c) {
  char* out = t->rowText;
  out[0] = 0;
  ReportColumn& column = t->columns[c];
  if (column.CellText != nullptr) column.CellText(t, row, column.columnId, 0, out);
  const std::size_t size = static_cast<std::size_t>(std::max(0, t->rowTextSize));
  out[size] = 0;
  return std::string_view(out, strnlen(out, size));
}

// Every row, in the table's order; f(row, n) with n from 1. Answers the rows walked.
template <typename F>
std::uint32_t each_output_row(ReportTable* t, F&& f) {
  ReportRow row{};
  t->cb.ResetRow(t, &row);
  std::uint32_t n = 0;
  for (t->cb.NextRow(t, &row); t->cb.IsRow(t, &row); t->cb.NextRow(t, &row)) {
    ++n;
    f(&row, n);
    if (n % kOutputProgressEvery == 0) output_progress(t, n);
  }
  return n;
}

void append_heads(ReportTable* t, std::string* text) {
  *text += t->headingText;
  *text += "\r\n";
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    *text += t->columns[c].headText;
    *text += c + 1 < t->columnCount ? "\t" : "\r\n";
  }
  if (t->columnCount == 0) *text += "\r\n";
}

void append_row(ReportTable* t, ReportRow* row, std::string* text) {
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    *text += cell_of(t, row, c);
    *text += c + 1 < t->columnCount ? "\t" : "\r\n";
  }
}

HGLOBAL block_of(const std::string& text) {
  HGLOBAL block = Global_Alloc(text.size() + 1, kErrOutputAlloc);
  auto* at = static_cast<char*>(Global_Lock(block));
  std::memcpy(at, text.c_str(), text.size() + 1);
  Global_Unlock(block);
  return block;
}

// A file written in pieces; the first failure raises its numbered error.
class OutputFile {
 public:
  explicit OutputFile(const char* path) : path_(path) {}
  ~OutputFile() { Close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void Create() {
    FileOpenInfo info{};
    file_ = File_Open(path_, &info, kFileCreate);
    if (file_ < 0) DBErrorDos(info.error, 0);
  }
  bool Write(const std::string& text) {
    return text.empty() || _lwrite(file_, text.data(), UINT(text.size())) == UINT(text.size());
  }
  void WriteOrRaise(std::string* text) {
    if (!Write(*text)) Error(kErrFileOther, 0);
    text->clear();
  }
  bool Close() {
    if (file_ < 0) return true;
    const bool ok = _lclose(file_) == 0;
    file_ = -1;
    return ok;
  }
  void Remove() {
    Close();
    DeleteFile(path_);
  }

 private:
  const char* path_;
  int file_ = -1;
};

// Letters, digits and white space only (an empty text counts as plain). The code page's classes
// are asked only for the bytes above ASCII: a file of every individual asks this of every cell.
bool plain_text(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      if (std::isalnum(u) == 0 && std::isspace(u) == 0) return false;
      continue;
    }
    const WORD type = Char_Type(c);
    if ((type & (C1_ALPHA | C1_DIGIT | C1_SPACE)) == 0) return false;
  }
  return true;
}

// Blanks trimmed at both ends (as String_Trim does), each line break a blank: a cell on one line
// of the file.
std::string flattened(std::string_view cell) {
  const std::size_t first = cell.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  std::string text(cell.substr(first, cell.find_last_not_of(' ') - first + 1));
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // A line break at an end leaves a blank there: trimmed again.
  const std::size_t lead = text.find_first_not_of(' ');
  if (lead == std::string::npos) return std::string();
  return text.substr(lead, text.find_last_not_of(' ') - lead + 1);
}

// A spreadsheet runs a cell that begins so as a formula.
bool formula_start(std::string_view text) {
  return !text.empty() && std::strchr("=+-@\t\r", text.front()) != nullptr;
}

// Quoted when it must be: a separator, a quote or a line break in it, or a formula start, which
// keeps a leading apostrophe so that a spreadsheet shows it as text.
std::string safe_field(std::string_view text, bool always_quote) {
  if (formula_start(text)) {
    std::string guarded(1, '\'');
    guarded += text;
    return ReportTable_QuoteField(guarded);
  }
  if (always_quote || text.find_first_of(",\"\r\n") != std::string_view::npos) {
    return ReportTable_QuoteField(text);
  }
  return std::string(text);
}

std::string tab_field(std::string_view text) { return std::string(text); }

// How an operation that ended with an error leaves it: a cancel says nothing, an error already
// shown (raised through Error) is not shown again, one passed on without its message is shown
// now, so that no failure ends quietly.
void end_with(ErrorCode code) {
  const bool shown = ErrorGet() == code;
  ErrorClear();
  if (code == kErrCancelled || code == kErrSilent || shown) return;
  ErrorFrame frame;
  frame.Run([&] { Error(code, 0); });
  ErrorClear();
}

}  // namespace

// ---- The document ----

ReportDocument::ReportDocument(ViewState* view, ReportTable* t) : GenRpt(view), table(t) {}

void ReportDocument::Prepare() {
  std::memset(counters, 0, sizeof counters);
  // Every production writes the rows again: the flag of the last one must not empty this one.
  finished = 0;
}

std::uint32_t ReportDocument::write_cells(char* out, bool heads) {
  ReportTable* t = table;
  std::uint32_t n = 0;
  std::int64_t stop = 0;
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    const ReportColumn& column = t->columns[c];
    n += GenRpt_PutText(this, out + n,
                        heads ? std::string_view(column.headText) : cell_of(t, &row, c));
    if (c + 1 < t->columnCount) {
      stop += std::int64_t(column.width) * 1440 / 2400;
      n += GenRpt_PutTabStop(this, out + n, static_cast<std::int16_t>(stop));
      n += GenRpt_PutPhrase(this, out + n, kPhraseTab);
    }
  }
  return n;
}

std::uint32_t ReportDocument::WriteStep(std::uint32_t step, char* out) {
  if (step == 0) finished = 0;
  if (finished != 0) return 0;
  std::uint32_t n = 0;
  if (step == 0) {
    table->cb.ResetRow(table, &row);
    WriteTitle(out, &n);
    n += GenRpt_PutPhrase(this, out + n, kPhrasePar);
    n += ParaStyle(kTextCells, out + n);
    n += write_cells(out + n, true);
    n += GenRpt_PutPhraseLine(this, out + n);
    n += CloseGroup(out + n);
    n += GenRpt_PutNewline(this, out + n);
    return n;
  }
  table->cb.NextRow(table, &row);
  if (!table->cb.IsRow(table, &row)) {
    finished = 1;
    return 0;
  }
  n += GenRpt_PutPhrase(this, out + n, kPhrasePar);
  n += ParaStyle(kTextCells, out + n);
  if (row.value[0] != 0) n += write_cells(out + n, false);
  if (step == rowCount) n += GenRpt_PutPhraseLine(this, out + n);
  n += CloseGroup(out + n);
  n += GenRpt_PutNewline(this, out + n);
  return n;
}

void ReportDocument::WriteTitle(char* out, std::uint32_t* length) {
  char* at = out + *length;
  std::uint32_t n = ParaStyle(kTextTitle, at);
  n += GenRpt_PutText(this, at + n, table->headingText);
  n += GenRpt_PutPhraseLine(this, at + n);
  n += CloseGroup(at + n);
  n += GenRpt_PutNewline(this, at + n);
  *length += n;
}

ReportDocument* ReportTable_NewDocument(ViewState* view, ReportTable* table) {
  return new ReportDocument(view, table);
}

ReportDocument* ReportTable_Document(ReportTable* table) {
  if (table->document == nullptr) table->document = ReportTable_NewDocument(table->view, table);
  return table->document;
}

void ReportTable_FreeDocument(ReportDocument* document) { delete document; }

bool ReportTable_CopyDocument(ReportDocument* document, std::uint32_t rows) {
  document->rowCount = rows;
  return GenRpt_CopyRtf(document, false);
}

void ReportTable_WriteDocument(ReportDocument* document, std::uint32_t rows, const char* path,
                               int format) {
  document->rowCount = rows;
  if (format == kReportSaveText || format == kReportSaveHtml) {
    // The laid-out text is the document's own: it is built before it is written.
    GenRpt_BuildDocument(document);
  }
  GenRpt_WriteFile(document, path, format);
}

// ---- Clipboard text, document file ----

std::string ReportTable_PlainText(ReportTable* t, std::uint32_t* rows) {
  std::string text;
  append_heads(t, &text);
  output_progress(t, 1);
  *rows = each_output_row(t, [&](ReportRow* row, std::uint32_t) { append_row(t, row, &text); });
  return text;
}

void ReportTable_CopyText(ReportTable* t, HGLOBAL* text) {
  if (text == nullptr) return;
  *text = nullptr;
  HGLOBAL block = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    OutputProgress progress(0, 50);
    output_progress(t, 0);
    std::uint32_t rows = 0;
    block = block_of(ReportTable_PlainText(t, &rows));
    WaitBox_SetRange(50, 100);
    ReportTable_CopyDocument(ReportTable_Document(t), rows);
  });
  if (code != 0) {
    // Nothing of it reaches the clipboard.
    if (block != nullptr) Global_Free(&block);
    end_with(code);
    return;
  }
  *text = block;
}

bool ReportTable_SaveAs(ReportTable* t, const char* path, int format) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    OutputProgress progress(0, 50);
    output_progress(t, 0);
    const std::uint32_t rows = each_output_row(t, [](ReportRow*, std::uint32_t) {});
    WaitBox_SetRange(50, 100);
    ReportDocument* document = ReportTable_Document(t);
    ReportTable_WriteDocument(document, rows, path, format);
    GenRpt_WarnIfCut(document, t->view != nullptr ? t->view->hwnd : nullptr);
  });
  if (code == 0) return true;
  end_with(code);
  return false;
}

// ---- Delimited files ----

std::string ReportTable_QuoteField(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool ReportTable_IsNameColumn(ReportTable* t, std::uint16_t column) {
  const int kind = t->reportKind;
  if (kind == kViewKindKinshipReport || kind == kViewKindKinshipRelationshipsOnly ||
      kind == kViewKindDataErrorsReport) {
    return column == 0;
  }
  if (t->view == nullptr || column >= t->columnCount) return false;
  const std::uint32_t code = View_GetItem(t->view, t->columns[column].columnId)->FieldCode;
  if (code == IND_NAME) return true;
  return code == MRG_HUSBAND &&
         (kind == kViewKindMarriageReport || kind == kViewKindMarriageSealingsReport);
}

bool ReportTable_SplitsNames(ReportTable* t, std::uint16_t column) {
  switch (t->reportKind) {
    case kViewKindKinshipReport:
    case kViewKindKinshipRelationshipsOnly:
    case kViewKindDataErrorsReport:
    case kViewKindIndividualOrdinancesReport:
    case kViewKindAlternateFactsReport:
      return true;
    case kViewKindCustomListReport:
      return t->view != nullptr && column < t->columnCount &&
             View_GetItem(t->view, t->columns[column].columnId)->Format == kNameFormatSplit;
    default:
      return false;
  }
}

namespace {

// What comma mode does with a column's cells, decided once a file.
struct DelimitedColumn {
  bool name;
  bool split;
};

DelimitedColumn delimited_column(ReportTable* t, std::uint16_t column) {
  const bool name = ReportTable_IsNameColumn(t, column);
  return {name, name && ReportTable_SplitsNames(t, column)};
}

std::string delimited_cell(DelimitedColumn kind, std::string_view cell, const std::string& comma) {
  const std::string text = flattened(cell);
  if (!kind.name) return safe_field(text, !plain_text(text));
  if (!kind.split) return safe_field(text, true);
  // Surname, given names[, suffix]: the surname a field of its own, the rest the second.
  const std::size_t at = text.find(',');
  if (at == std::string::npos) return safe_field(text, false) + comma;
  const std::string surname = flattened(std::string_view(text).substr(0, at));
  const std::string rest = flattened(std::string_view(text).substr(at + 1));
  const bool more = std::count(text.begin(), text.end(), ',') >= 2;
  return safe_field(surname, false) + comma + safe_field(rest, more);
}

}  // namespace

std::string ReportTable_FormatDelimitedCell(ReportTable* t, std::uint16_t column,
                                            std::string_view cell) {
  return delimited_cell(delimited_column(t, column), cell, Label(kLabelComma));
}

bool ReportTable_ExportDelimited(ReportTable* t, const char* path, bool with_heading, int,
                                 bool comma_mode) {
  if (t == nullptr || path == nullptr) return false;
  OutputFile file(path);
  bool created = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const std::string separator = Label(comma_mode ? kLabelComma : kLabelTab);
    file.Create();
    created = true;
    OutputProgress progress(0, 100);
    output_progress(t, 0);
    t->rowText[0] = 0;
    std::string text;
    if (with_heading) {
      text += comma_mode ? safe_field(flattened(t->headingText), !plain_text(t->headingText))
                         : tab_field(t->headingText);
      text += "\r\n";
    }
    std::vector<DelimitedColumn> kinds(t->columnCount);
    for (std::uint16_t c = 0; c < t->columnCount; ++c) {
      if (comma_mode) kinds[c] = delimited_column(t, c);
      const char* head = t->columns[c].headText;
      text += comma_mode ? safe_field(flattened(head), false) : tab_field(head);
      if (comma_mode && kinds[c].split) text += separator;
      text += c + 1 < t->columnCount ? separator : "\r\n";
    }
    output_progress(t, 1);
    each_output_row(t, [&](ReportRow* row, std::uint32_t) {
      for (std::uint16_t c = 0; c < t->columnCount; ++c) {
        const std::string_view cell = cell_of(t, row, c);
        if (comma_mode) {
          text += delimited_cell(kinds[c], cell, separator);
        } else {
          text += cell;
        }
        text += c + 1 < t->columnCount ? separator : "\r\n";
      }
      // Written as it grows, so that memory stays flat however many rows there are.
      if (text.size() > kOutputPiece) file.WriteOrRaise(&text);
    });
    file.WriteOrRaise(&text);
    if (!file.Close()) Error(kErrFileOther, 0);
  });
  if (code == 0) return true;
  // A file left half written is no export: it goes.
  if (created) file.Remove();
  end_with(code);
  return false;
}

// ---- Upload ----

int ReportTable_UploadKind(int view_kind) {
  switch (view_kind) {
    case kViewKindOutlineDescendantTree:
      return 4;
    case kViewKindKinshipReport:
      return 16;
    case kViewKindKinshipRelationshipsOnly:
      return 17;
    case kViewKindDataErrorsReport:
      return 18;
    case kViewKindMedicalReport:
      return 14;
    case kViewKindAddressReport:
      return 13;
    case kViewKindBirthdaysReport:
      return 19;
    case kViewKindMarriageReport:
      return 20;
    case kViewKindParentageReport:
      return 12;
    case kViewKindIndividualOrdinancesReport:
      return 21;
    case kViewKindMarriageSealingsReport:
      return 22;
    case kViewKindAlternateFactsReport:
      return 15;
    default:
      return 3;
  }
}

void ReportTable_PublishUpload(ReportTable* t, HGLOBAL* out) {
  if (out == nullptr) return;
  *out = nullptr;
  char path[kFramePathSize] = {};
  std::string text;
  bool made = false;
  bool written = false;
  {
    OutputFile file(path);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      char folder[kFramePathSize] = {};
      GetTempPath(sizeof folder, folder);
      if (GetTempFileName(folder, "GVX", 0, path) == 0) Error(kErrFileOther, 0);
      made = true;
      file.Create();
      OutputProgress progress(0, 100);
      output_progress(t, 0);
      append_heads(t, &text);
      output_progress(t, 1);
      bool failed = false;
      each_output_row(t, [&](ReportRow* row, std::uint32_t) {
        if (failed) return;
        append_row(t, row, &text);
        if (text.size() <= kOutputPiece) return;
        failed = !file.Write(text);
        text.clear();
      });
      if (failed || !file.Write(text) || !file.Close()) {
        Upload_ShowResult(static_cast<int>(kReportUploadWriteFailed));
        return;
      }
      written = true;
    });
    if (code != 0) end_with(code);
  }
  if (written) {
    const int kind = ReportTable_UploadKind(
        t->reportKind != 0 ? t->reportKind : (t->view != nullptr ? t->view->kind : 0));
    // The request holds a copy of the file's bytes once this returns.
    Upload_SendFile(nullptr, nullptr, path, kind);
    if (Ini_GetBool(Label(kLabelOptions), "OnlineUploadVerifyFile", 0) != 0) {
      MsgBox_String(nullptr, "Debug with INI switch message.  Created file: %s", MB_OK, path);
    }
  }
  // The file holds family data: it never stays behind, whatever happened.
  if (made) DeleteFile(path);
  if (!written) return;
  ErrorFrame frame;
  if (frame.Run([&] { *out = block_of(text); }) != 0) ErrorClear();
  if (t->view != nullptr && t->view->owner != nullptr && t->view->owner->owner != nullptr) {
    SendMessage(t->view->owner->owner, WM_COMMAND, kReportCmdUploaded, 0);
  }
}

void ReportTable_InstallOutput(ReportTable* table) {
  table->cb.CopyText = ReportTable_CopyText;
  table->cb.PublishUpload = ReportTable_PublishUpload;
}
