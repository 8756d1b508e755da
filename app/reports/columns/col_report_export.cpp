// The column reports written out as text or as comma-separated values: the column heads, then
// every row the table walks, each cell as it is drawn. Texts go out in UTF-8.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/reports/columns/col_report.h"
#include "app/views/window/view_copy_text.h"
#include "platform/win/code_page.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A field quoted when it holds a separator, a quote or a line break, its quotes doubled.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A cell on one line of the text file: its line breaks become blanks.
std::string text_field(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

std::string line_of(const std::vector<std::string>& cells, bool delimited) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i != 0) line += delimited ? "," : "\t";
    line += delimited ? csv_field(cells[i]) : text_field(cells[i]);
  }
  return line + (delimited ? "\r\n" : "\n");
}

}  // namespace

namespace {

// Every line of the report, heads first; false when the sink refused one.
template <typename Sink>
bool each_line(ColReportState* r, bool delimited, Sink&& sink) {
  ReportTable* t = r->table;
  std::vector<std::string> cells(t->columnCount);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    cells[c] = ansi_to_utf8(t->columns[c].headText);
  }
  if (!sink(line_of(cells, delimited))) return false;
  std::vector<char> cell(kColRowText + 1);
  ReportRow row{};
  t->cb.ResetRow(t, &row);
  for (t->cb.NextRow(t, &row); t->cb.IsRow(t, &row); t->cb.NextRow(t, &row)) {
    for (std::uint16_t c = 0; c < t->columnCount; ++c) {
      cell[0] = 0;
      t->columns[c].CellText(t, &row, t->columns[c].columnId, 0, cell.data());
      cells[c] = ansi_to_utf8(cell.data());
    }
    if (!sink(line_of(cells, delimited))) return false;
  }
  return true;
}

}  // namespace

bool ColReport_Export(HWND window, const char* path, bool delimited) {
  ColReportState* r = ColReportView_Record(window);
  if (r == nullptr || r->table == nullptr || path == nullptr) return false;
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path, "wb"));
  if (!out) return false;
  std::string text;
  const bool ok = each_line(r, delimited, [&](const std::string& line) {
    text += line;
    // Written as it grows: a report of every individual of a large file is long.
    if (text.size() < 65536) return true;
    const bool written = std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
    text.clear();
    return written;
  });
  if (!ok || std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) return false;
  return std::fclose(out.release()) == 0;
}

HGLOBAL ColReport_CopyText(HWND window) {
  ColReportState* r = ColReportView_Record(window);
  if (r == nullptr || r->table == nullptr) return nullptr;
  ViewCopyText text(&r->head);
  each_line(r, false, [&](std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    text.AddLine(utf8_to_ansi(line), 0);
    return true;
  });
  return text.Release();
}
