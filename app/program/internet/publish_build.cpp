// Building and uploading what a view shows: the view kind chooses the content of the temporary
// file (GEDCOM of a tree's individuals, a report table as delimited text, a narrative report as
// rich text) and the two upload kinds (the content, then the view printed to PDF); trees and the
// family group sheet add the name list. An item chosen in the wizard is built in a view of its
// own made off screen.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_view.h"
#include "app/exchange/gedcom/ged_export.h"
#include "app/online/submit/oms_submit.h"
#include "app/online/upload_request.h"
#include "app/program/internet/publish.h"
#include "app/reports/columns/col_report.h"
#include "app/reports/narrative/doc_events.h"
#include "app/reports/narrative/gen_report.h"
#include "app/reports/table/report_table.h"
#include "app/reports/table/table_output.h"
#include "app/reports/views/report_view.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/store/undo_steps.h"
#include "app/trees/outline/outline_view.h"
#include "app/views/boxes/text_block.h"
#include "app/views/print/pdf_export.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/files.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"
#include "wrapper/upload_kinds.h"

namespace {

constexpr int kPublishPassOnLevel = 6;
constexpr int kPublishRollBackLevel = 5;

struct KindRow {
  int kind;
  int first;
  int second;
};

// The report kinds and their two upload kinds (the content, then its PDF).
constexpr KindRow kReportKinds[] = {
    {5, 4, 25},   {9, 3, 24},   {6, 16, 31},  {24, 17, 32}, {25, 18, 33}, {26, 14, 30},
    {27, 13, 29}, {28, 19, 34}, {29, 20, 35}, {30, 12, 28}, {31, 21, 36}, {32, 22, 37},
    {33, 7, 27},  {34, 7, 27},  {41, 6, 26},  {42, 6, 26},  {43, 6, 26},
};
constexpr int kTreeKinds[] = {3, 4, 47, 48, 49, 51, 54, 55, 61};
constexpr int kUploadKindTreePdf = 23;

bool is_narrative(int kind) { return kind == 33 || kind == 34 || (kind >= 41 && kind <= 43); }

bool built_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void remove_built(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove(path, ec);
}

// The files of one build, deleted whatever way the build ends.
struct BuildFiles {
  std::string temp, pdf, names;
  ~BuildFiles() {
    remove_built(temp);
    remove_built(pdf);
    remove_built(names);
  }
};

ReportTable* table_of(ViewState* view, int kind) {
  if (view->hwnd == nullptr) return nullptr;
  if (kind == kViewKindOutlineDescendantTree) {
    OutlineViewState* outline = Outline_Record(view->hwnd);
    return outline != nullptr ? outline->table : nullptr;
  }
  ColReportState* report = ColReportView_Record(view->hwnd);
  return report != nullptr ? report->table : nullptr;
}

// The view marks what it shows with the file's temporary mark.
void mark_shown(FamilyFile* file, ViewState* view) {
  Cache_ResetKind9(file, 0);
  if (view->hwnd != nullptr) SendMessage(view->hwnd, kMsgViewMarkShown, IND_TEMP_1, 0);
}

std::string pdf_path_of(const std::string& temp) {
  std::filesystem::path path(temp);
  path.replace_extension(String_Load(kStrPublishPdfExtension));
  return path.string();
}

// The empty report's message, without an icon.
void say_empty(HWND window) {
  MessageBox(window, String_Load(kStrPublishEmptyReport), Gvx_GetAppName(), MB_OK);
}

// Fills the temporary file for the kind; false (nothing is uploaded) for a kind that publishes
// nothing or an empty report.
bool fill_content(HWND window, FamilyFile* file, ViewState* view, int kind, BuildFiles& files,
                  std::string* title) {
  if (Publish_IsTreeKind(kind)) {
    const std::uint32_t individual = view->owner != nullptr ? view->owner->current_ind : 0;
    *title = Publish_ItemTitle(file, individual, kind);
    mark_shown(file, view);
    Ged_ExportToFile(window, file, files.temp.c_str(), IND_TEMP_1, kGedModeUpload);
    return true;
  }
  if (kind == kViewKindFamilyGroupSheet) {
    mark_shown(file, view);
    *title = ChartBox_CountText(view);
    return true;
  }
  if (is_narrative(kind)) {
    GenRpt* report = view->hwnd != nullptr ? ReportView_Document(view->hwnd) : nullptr;
    if (report == nullptr) return false;
    if ((kind == 33 || kind == 34) && GenRpt_IsEmpty(report)) {
      say_empty(window);
      return false;
    }
    *title = ChartBox_CountText(view);
    GenRpt_SaveAs(report, files.temp.c_str(), kGenRptSaveRtf);
    return true;
  }
  ReportTable* table = table_of(view, kind);
  if (table == nullptr) return false;
  if (ReportTable_IsEmpty(table)) {
    say_empty(window);
    return false;
  }
  *title = ChartBox_CountText(view);
  return ReportTable_ExportDelimited(table, files.temp.c_str(), true, 0, false);
}

int send(const std::string& path, int kind, const std::string& title, bool show_pdf, bool no_tree) {
  return Upload_Send(nullptr, nullptr, path.c_str(), kind, title.c_str(), nullptr, show_pdf, true,
                     no_tree);
}

bool build_and_upload(HWND window, FamilyFile* file, ViewState* view, int kind, int tree_mode) {
  const PublishKinds kinds = Publish_KindsOf(kind);
  if (kinds.first == 0 && kinds.second == 0) return false;
  const bool tree = Publish_IsTreeKind(kind);
  BuildFiles files;
  char temp[kMaxPath] = {};
  File_GetTempFileName(0, String_Load(kStrPublishTempPrefix), 0, temp);
  files.temp = temp;
  std::string title;
  if (!fill_content(window, file, view, kind, files, &title)) return false;
  const bool show_pdf = tree && tree_mode != kPublishTreeGedcomOnly;
  const bool sheet = kind == kViewKindFamilyGroupSheet;
  // 1. The content.
  const bool content = kinds.first != 0 && (!tree || tree_mode != kPublishTreePdfOnly);
  bool uploaded = false;
  if (content && built_exists(files.temp)) {
    const bool no_tree = tree && tree_mode == kPublishTreeBoth;
    const int result = send(files.temp, kinds.first, title, show_pdf, no_tree);
    remove_built(files.temp);
    if (result == kUploadTermsDeclined) return false;
    uploaded = result == kUploadDone;
  }
  remove_built(files.temp);
  if (tree && tree_mode == kPublishTreeGedcomOnly) return uploaded;
  // 2. The view printed to PDF.
  if (kinds.second != 0) {
    files.pdf = pdf_path_of(files.temp);
    const std::filesystem::path pdf(files.pdf);
    Frame_SetPendingFlag(window, true);
    Pdf_ConfigureExport(view, pdf.parent_path().c_str(), pdf.filename().c_str(), true);
    Frame_SetPendingFlag(window, false);
    if (built_exists(files.pdf)) {
      const int result = send(files.pdf, kinds.second, title, show_pdf || sheet, false);
      remove_built(files.pdf);
      if (result == kUploadTermsDeclined) return false;
      uploaded = uploaded || result == kUploadDone;
    }
  }
  // 3. The name list of the individuals shown.
  if (tree || sheet) {
    files.names = Publish_NameListPath(files.temp);
    // Printing lays the view out again, and a layout may use the same marks for its own walk:
    // the view marks what it shows once more.
    mark_shown(file, view);
    const std::uint32_t primary = sheet && view->owner != nullptr ? view->owner->current_ind : 0;
    if (Publish_WriteNameContext(files.names.c_str(), file, title.c_str(), primary) &&
        built_exists(files.names)) {
      const int result = send(files.names, kUploadKindNameList, title, true, false);
      uploaded = uploaded || result == kUploadDone;
    }
  }
  return uploaded;
}

}  // namespace

bool Publish_IsTreeKind(int view_kind) {
  return std::find(std::begin(kTreeKinds), std::end(kTreeKinds), view_kind) != std::end(kTreeKinds);
}

PublishKinds Publish_KindsOf(int view_kind) {
  if (Publish_IsTreeKind(view_kind)) return {kUploadKindGedcom, kUploadKindTreePdf};
  if (view_kind == kViewKindFamilyGroupSheet) return {0, kUploadKindSheetPdf};
  for (const KindRow& row : kReportKinds) {
    if (row.kind == view_kind) return {row.first, row.second};
  }
  return {};
}

std::string Publish_NameListPath(const std::string& temp_path) {
  // Only the file's own name is upper-cased: the folders are the system's, whose names keep
  // their case.
  const std::filesystem::path path(temp_path);
  std::string name = path.filename().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const std::string cut = String_Load(kStrPublishNameListCut);
  const std::size_t at = cut.empty() ? std::string::npos : name.find(cut);
  if (at != std::string::npos) name.resize(at);
  name += String_Load(kStrPublishNameListEnd);
  return (path.parent_path() / name).string();
}

int Publish_BuildAndUpload(HWND window, FamilyFile* file, ViewState* view, int view_kind,
                           int tree_mode) {
  if (file == nullptr) return 0;
  // The Family Page's own road publishes its family's group sheet, which is a view of its own.
  if (view == nullptr || view->kind != view_kind) {
    return Publish_ItemAndUpload(window, file, 0, view_kind, 0, tree_mode);
  }
  bool uploaded = false;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { uploaded = build_and_upload(window, file, view, view_kind, tree_mode); });
  if (code != 0) {
    Frame_SetPendingFlag(window, false);
    if (ErrorLevel(code) >= kPublishPassOnLevel) ErrorLongJmp(code);
    ErrorClear();
    return 0;
  }
  return uploaded ? 1 : 0;
}

int Publish_ItemAndUpload(HWND window, FamilyFile* file, int item, int view_kind, int from_book,
                          int tree_mode) {
  if (file == nullptr) return 0;
  const auto kind = static_cast<std::uint16_t>(view_kind);
  std::uint32_t book = 0;
  std::uint16_t slot = 0;
  if (from_book != 0) {
    book = Books_GetCurrentBook(file);
    if (book == 0) return 0;
    slot = Book_GetItemPos(file, book, static_cast<std::uint32_t>(item));
    if (!BookView_Begin(file, book, slot)) return 0;
    BookView_ApplyToFrame(window, file, book, slot);
  }
  // A kind with no view of its own in this program publishes nothing.
  ViewRecordBuffer buffer;
  if (!View_InitByKind(window, kind, &buffer, true)) return 0;
  auto* record = reinterpret_cast<ViewState*>(buffer.bytes);
  // The view's build runs as a step of its own, so that a failure rolls back only what the
  // build did and never the user's last edit.
  Undo_Begin(file, 0);
  HWND view = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { view = View_CreateByKind(kind, record, 0); });
  if (code != 0) {
    if (view != nullptr && IsWindow(view)) DestroyWindow(view);
    if (ErrorLevel(code) > 4 || code == kErrSubmissionStopped) ErrorLongJmp(code);
    Undo_RollBack(file, kPublishRollBackLevel);
    ErrorClear();
    return 0;
  }
  ViewState* state = view != nullptr ? View_GetState(view) : nullptr;
  if (state == nullptr) {
    if (view != nullptr && IsWindow(view)) DestroyWindow(view);
    return 0;
  }
  const int uploaded = Publish_BuildAndUpload(window, file, state, view_kind, tree_mode);
  DestroyWindow(view);
  if (from_book != 0) {
    BookView_GetSavedState(file, window, View_KindToStyleSet(kind), kBookLeaveKeep, nullptr);
  }
  return uploaded;
}
