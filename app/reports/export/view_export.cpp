// The current view written to a file by its kind.
#include "app/reports/export/view_export.h"

#include <cstdint>

#include "app/books/book_text_view.h"
#include "app/familypage/more_about.h"
#include "app/familypage/notes_window.h"
#include "app/reports/columns/col_report.h"
#include "app/reports/labels/labels_view.h"
#include "app/reports/narrative/gen_report.h"
#include "app/reports/table/table_output.h"
#include "app/reports/views/report_view.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/window/view_messages.h"
#include "platform/win/files.h"
#include "wrapper/files.h"
#include "wrapper/message_boxes.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr unsigned kWarnTargetReadOnly = 204;

// The target may be written: not held by another program, and not write-protected when it
// exists. A refused target is left as it is.
bool target_refused(HWND view, const char* path) {
  if (File_WarnIfReadOnly(view, path) != 0) return true;
  if (File_Exists(path) == 0) return false;
  FileOpenInfo info{};
  const int file = File_Open(path, &info, kFileWrite);
  if (file >= 0) {
    _lclose(file);
    return false;
  }
  MsgBox_Warning(view, kWarnTargetReadOnly);
  return true;
}

ReportTable* column_table(HWND view, int kind) {
  // The labels write their lines as the rows of their report table.
  if (kind == kViewKindLabelsAndCards) {
    LabelsView* l = LabelsView_Record(view);
    return l != nullptr ? l->table : nullptr;
  }
  // The Kithseek report and the journal name their table themselves.
  if (kind == kViewKindKithseekReport || kind == kViewKindResearchJournal) {
    return reinterpret_cast<ReportTable*>(Window_SendMessage(view, kMsgViewReportTable, 0, 0));
  }
  if (!ViewKind_IsColumnReport(kind)) return nullptr;
  ColReportState* r = ColReportView_Record(view);
  return r != nullptr ? r->table : nullptr;
}

// The report a document view shows; an empty view (a build that failed) writes nothing.
GenRpt* report_of(HWND view, int kind) {
  return ReportView_IsKind(kind) ? ReportView_Document(view) : nullptr;
}

bool is_notes_page(int kind) {
  return kind == kViewKindIndividualNotes || kind == kViewKindMarriageNotes;
}

}  // namespace

int ViewExport_Text(HWND view, int view_kind, const char* path) {
  const int kind = static_cast<std::int16_t>(view_kind);
  if (target_refused(view, path)) return 0;
  if (ReportTable* table = column_table(view, kind)) {
    return ReportTable_ExportDelimited(table, path, true, 0, false) ? 1 : 0;
  }
  if (is_notes_page(kind)) {
    MoreAboutState* notes = MoreAbout_Record(view);
    return notes != nullptr && NotesWnd_SaveTextFile(notes, path) ? 1 : 0;
  }
  if (GenRpt* report = report_of(view, kind)) {
    GenRpt_SaveAs(report, path, kGenRptSaveText);
    return 1;
  }
  if (BookTextView_IsKind(kind)) return BookTextView_SaveAs(view, path, kGenRptSaveText) ? 1 : 0;
  return 0;
}

namespace {

// A report table's or a report's document in one of the engine's forms (the table's and the
// report's numbers are the same: 1 rich text, 3 HTML); the contents and index windows write
// rich text only.
int save_document(HWND view, int view_kind, const char* path, int format) {
  const int kind = static_cast<std::int16_t>(view_kind);
  if (target_refused(view, path)) return 0;
  if (ReportTable* table = column_table(view, kind)) {
    return ReportTable_SaveAs(table, path, format) ? 1 : 0;
  }
  if (GenRpt* report = report_of(view, kind)) {
    GenRpt_SaveAs(report, path, format);
    return 1;
  }
  if (format == kGenRptSaveRtf && BookTextView_IsKind(kind))
    return BookTextView_SaveAs(view, path, kGenRptSaveRtf) ? 1 : 0;
  return 0;
}

static_assert(kReportSaveRtf == kGenRptSaveRtf && kReportSaveHtml == kGenRptSaveHtml);

}  // namespace

int ViewExport_RichText(HWND view, int view_kind, const char* path) {
  return save_document(view, view_kind, path, kGenRptSaveRtf);
}

int ViewExport_Html(HWND view, int view_kind, const char* path) {
  return save_document(view, view_kind, path, kGenRptSaveHtml);
}

int ViewExport_Delimited(HWND view, int view_kind, const char* path) {
  const int kind = static_cast<std::int16_t>(view_kind);
  if (target_refused(view, path)) return 0;
  if (ReportTable* table = column_table(view, kind)) {
    return ReportTable_ExportDelimited(table, path, true, 0, true) ? 1 : 0;
  }
  // The medical facts page (kind 16) is offered this export too, but the page is a form of
  // fields with no report table behind it, so there are no rows to write; the medical report
  // (kind 26) is a column report and is written above.
  return 0;
}
