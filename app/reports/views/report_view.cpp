/*
 * Hosts generated reports as paged child windows: a settings set picks the report class, the
 * report is laid out into pages, and one window procedure paints, copies, uploads and frees it.
 * The view framework reaches this code through the routines registered per kind: a record is
 * filled or adopted, then a window is created over it. WM_CREATE settles the settings set and
 * kind, a rebuild message replaces the report, and draw messages print one page of it. The record
 * is the shared state, and its tag letters and settings set must be right before a report is
 * built.
 */
#include "app/reports/views/report_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/names/prefs.h"
#include "app/online/upload_request.h"
#include "app/reports/bibliography/bibliography.h"
#include "app/reports/narrative/ahnentafel_report.h"
#include "app/reports/narrative/doc_events.h"
#include "app/reports/narrative/gen_report.h"
#include "app/reports/narrative/ngs_report.h"
#include "app/reports/narrative/register_report.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/files.h"

namespace {

// Values of styleSetIndex. new_document picks the report class from them, not from the view kind.
constexpr std::uint16_t kSetRegisterReport = 32;
constexpr std::uint16_t kSetNgsReport = 33;
constexpr std::uint16_t kSetAhnentafelReport = 34;
constexpr std::uint16_t kSetDocEventsReport = 38;
constexpr std::uint16_t kSetBibliographyReport = 39;
constexpr int kToolbarNarrative = 14;
constexpr int kToolbarDocument = 8;
constexpr int kUploadNarrative = 6;
constexpr int kUploadDocument = 7;
// The main window's command that follows an upload, and the Print menu text put back.
constexpr int kCmdAfterUpload = 115;
constexpr int kCmdPrintMenu = 103;
constexpr unsigned kStrPrintMenu = 2112;
bool is_narrative(const ReportViewRecord* r) { return r->tag[1] == 'T'; }

// The cast relies on head being the first member of the record. It checks nothing, so on_create
// and ReportView_Record compare size and tag before they rely on the result.
ReportViewRecord* record_of(ViewState* v) { return reinterpret_cast<ReportViewRecord*>(v); }

// Null when the view has no owner. upload then falls back to the view's own window, and the other
// callers skip their message or menu change.
HWND main_window(const ReportViewRecord* r) {
  return r->owner != nullptr ? r->owner->owner : nullptr;
}

// The settings set of a narrative report kind; any kind but 42 and 43 is the Register.
std::uint16_t narrative_set(int kind) {
  if (kind == kViewKindNgsReport) return kSetNgsReport;
  if (kind == kViewKindAhnentafelReport) return kSetAhnentafelReport;
  return kSetRegisterReport;
}

// Depends on tag[1] and styleSetIndex being settled first. With 'T', set 33 gives the NGS report,
// 34 the Ahnentafel and anything else the Register; with 'F', 38 gives the documented events and
// anything else the bibliography.
GenRpt* new_document(ReportViewRecord* r) {
  ViewState* v = &r->head;
  if (is_narrative(r)) {
    switch (v->styleSetIndex) {
      case kSetNgsReport:
        return NgsReport_New(v);
      case kSetAhnentafelReport:
        return AhnentafelReport_New(v);
      default:
        return RegisterReport_New(v);
    }
  }
  if (v->styleSetIndex == kSetDocEventsReport) return DocEventsReport_New(v);
  return BibliographyReport_New(v);
}

void release_document(ReportViewRecord* r) {
  GenRpt* document = r->document;
  // Cleared before the delete, so the record never points at a report that is being destroyed.
  r->document = nullptr;
  delete document;
}

void fill_common(ReportViewRecord* r, FrameDoc* owner, std::uint16_t kind, char second) {
  // Wipes the whole record, head included, so View_InitState has to come after it. A report still
  // held here would be lost without being deleted, so the record must not own one.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  View_InitState(&r->head, kind, owner);
  r->size = kReportViewSize;
  r->tag[0] = 'R';
  r->tag[1] = second;
  r->owner = owner;
  r->document = nullptr;
  // A paged text document: its height counts in printed pages and it prints a footer.
  r->head.pageMode = 1;
}

// The view's page count, at least 1, as its extent.
void set_extent(HWND window, ReportViewRecord* r) {
  ViewState* v = &r->head;
  const std::uint32_t pages = r->document != nullptr ? GenRpt_PageCount(r->document) : 0;
  View_SetExtentPagesOf(v, v->bodyWidth, std::max<std::uint32_t>(1, pages));
  View_Layout(window, false, v->zoom);
}

void rebuild(HWND window, ReportViewRecord* r) {
  ViewState* v = &r->head;
  View_SetRedrawPending(window, true);
  // The old report goes first: a build that fails leaves the view empty, never half of the old.
  release_document(r);
  ErrorFrame frame;
  // Errors raised while loading or laying out come back as a code, so the window can be put in
  // order before they are passed on.
  const ErrorCode code = frame.Run([&] {
    if (v->owner != nullptr) View_LoadItems(v, 0);
    GenRpt* document = new_document(r);
    if (document == nullptr) Error(406, 0);  // no memory for the report
    // The report stays in a local until its layout succeeds. On failure it is deleted here and the
    // error goes on to the frame, which leaves r->document null.
    try {
      GenRpt_Layout(document, nullptr);
    } catch (...) {
      delete document;
      throw;
    }
    r->document = document;
  });
  // Runs after a failed build too: with no report the extent becomes one page, and pending redraw
  // is switched off before any error is raised again.
  set_extent(window, r);
  View_SetRedrawPending(window, false);
  SendMessage(window, kMsgViewResized, 0, 0);
  if (code == kErrCancelled) {
    ErrorClear();
  } else if (code != 0) {
    ErrorLongJmp(code);
  } else if (r->document != nullptr && v->offscreen == 0) {
    // The warning is kept to reports built without error for a view on screen; off-screen views
    // skip it.
    GenRpt_WarnIfCut(r->document, window);
  }
}

void draw(ReportViewRecord* r) {
  ViewState* v = &r->head;
  if (r->document == nullptr || v->dc == nullptr || GenRpt_PageCount(r->document) == 0) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  // v->page counts from 1 and GenRpt_Print from 0, so page 3 prints index 2. A page of 0 is
  // treated as page 1 and gives index 0.
  const std::uint32_t page = std::max<std::uint32_t>(1, v->page) - 1;
  // A page past the end, as when the report has become shorter, prints nothing, but the drawing
  // context is still ended.
  if (page < GenRpt_PageCount(r->document)) GenRpt_Print(r->document, &ctx, page);
  DrawCtx_End(&ctx);
}

// A book item renders off screen: its report is made at once and hands the book the page of
// every individual it mentions.
void collect_book_refs(HWND window, ReportViewRecord* r) {
  const BookRefHooks& refs = Print_BookRefHooks();
  ViewState* v = &r->head;
  // is_active and add are both required; begin_item and end_item are optional and tested where
  // they are used.
  if (refs.is_active == nullptr || refs.add == nullptr || !refs.is_active(v)) return;
  rebuild(window, r);
  if (refs.begin_item != nullptr) refs.begin_item(v);
  if (r->document != nullptr) {
    // The lambda captures nothing, so it can serve as a plain callback, and the hooks travel
    // through the void pointer. Const is cast away just for that passage and restored inside.
    GenRpt_CollectBookRefs(
        r->document,
        [](void* data, ViewState* view, std::uint32_t page, std::uint32_t individual) {
          // Passes the address of a parameter as a list of one, which is valid only during the
          // call.
          static_cast<const BookRefHooks*>(data)->add(view, page, &individual, 1);
        },
        const_cast<BookRefHooks*>(&refs));
  }
  if (refs.end_item != nullptr) refs.end_item(v);
}

// Sends the report to the online service as rich text through a temporary file, which is
// removed on every road; an error other than a cancel is the user's to see.
void upload(HWND window, ReportViewRecord* r) {
  if (r->document == nullptr) return;
  char path[kMaxPath] = {};
  if (File_GetTempFileName(0, "GVX", 0, path) == 0) return;
  FamilyFile* file = r->owner != nullptr ? r->owner->file : nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    GenRpt_SaveAs(r->document, path, kGenRptSaveRtf);
    Upload_SendFile(file, main_window(r) != nullptr ? main_window(r) : window, path,
                    is_narrative(r) ? kUploadNarrative : kUploadDocument);
  });
  // Comes before the code is examined, so the file is removed whether the save or the upload
  // succeeded, failed or was cancelled.
  std::remove(path);
  if (code == kErrCancelled) {
    ErrorClear();
  } else if (code != 0) {
    ErrorLongJmp(code);
  }
  // A cancelled upload reaches this line as well, since its error is cleared above.
  if (HWND main = main_window(r)) SendMessage(main, WM_COMMAND, kCmdAfterUpload, 0);
}

void reset_print_menu(ReportViewRecord* r) {
  // A narrative view rendered off screen leaves the main window's menu alone.
  if (is_narrative(r) && r->head.offscreen != 0) return;
  HWND main = main_window(r);
  if (main == nullptr) return;
  if (HMENU menu = GetMenu(main)) Menu_SetItemTextId(menu, kCmdPrintMenu, kStrPrintMenu);
}

LRESULT on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  ReportViewRecord* r = nullptr;
  if (v != nullptr && View_IsState(v)) {
    ReportViewRecord* candidate = record_of(v);
    // Any other state leaves r null; the message is then still dispatched, but without the report
    // set-up.
    if (candidate->size == kReportViewSize && candidate->tag[0] == 'R') r = candidate;
  }
  if (r != nullptr) {
    r->window = window;
    if (is_narrative(r)) {
      // Replaces the Register set that GenRptView_Init put there: kind 43, for example, becomes
      // set 34.
      v->styleSetIndex = narrative_set(v->kind);
    } else {
      FamilyFile* file = r->owner != nullptr ? r->owner->file : nullptr;
      // Reads back the preference that DocRptView_Create stored just before creating the window.
      // Without a file the bibliography is taken.
      const std::uint16_t word =
          file != nullptr ? Prefs_GetWord122(file) : kViewKindBibliographyReport;
      if (word == kViewKindDocumentedEventsReport) {
        v->styleSetIndex = kSetDocEventsReport;
        v->kind = kViewKindDocumentedEventsReport;
      } else {
        v->styleSetIndex = kSetBibliographyReport;
        // A preference that names neither document report gets the bibliography set but leaves the
        // kind as it was.
        if (word == kViewKindBibliographyReport) v->kind = kViewKindBibliographyReport;
      }
    }
  }
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  // A result of -1 from WM_CREATE makes Windows destroy the window, so no report is built for it.
  if (r != nullptr && result != -1) collect_book_refs(window, r);
  return result;
}

LRESULT report_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Handled apart because on_create takes the record from the creation parameters, not from the
  // window.
  if (message == WM_CREATE) return on_create(window, wparam, lparam);
  ReportViewRecord* r = ReportView_Record(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case kMsgViewRebuild:
      rebuild(window, r);
      View_UpdateStatusBar(&r->head, true, true);
      return 0;
    case kMsgViewDrawBody:
      draw(r);
      return 0;
    case kMsgViewTakesCommand:
      if (wparam == kCmdCopy && lparam == 0) return 1;
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == kCmdCopy) {
        if (r->document != nullptr) GenRpt_Copy(r->document);
        return 0;
      }
      if (is_narrative(r) && id >= kCmdGenRptRegisterChoice && id <= kCmdGenRptAhnenChoice) {
        if (HWND main = main_window(r)) {
          // Relies on both command runs being consecutive and in the same order: 231 becomes 241 +
          // (231 - 230) = 242.
          SendMessage(main, WM_COMMAND, kCmdShowRegister + (id - kCmdGenRptRegisterChoice), 0);
        }
        return 0;
      }
      break;
    }
    case kMsgViewPublish:
      upload(window, r);
      return 0;
    case WM_DESTROY: {
      // The shared handling runs first, while the report and window handle are still in the
      // record. The record itself must outlive this call, since the lines below use it.
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      reset_print_menu(r);
      r->window = nullptr;
      release_document(r);
      return result;
    }
    default:
      break;
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

void fill(ViewState* view, FrameDoc* owner, int kind) {
  // Constructs the record in memory supplied by the framework, which learns the size needed from
  // recordSize.
  auto* r = new (view) ReportViewRecord;
  if (ReportView_IsKind(kind) && kind < kViewKindRegisterReport) {
    DocRptView_Init(r, owner);
  } else {
    GenRptView_Init(r, owner, kind);
  }
}

void adopt(ViewState* view, int kind) {
  ReportViewRecord* r = record_of(view);
  // is_narrative depends on this letter, so it is set again from the kind; the other fields stay
  // as they are.
  r->tag[1] = kind < kViewKindRegisterReport ? 'F' : 'T';
}

HWND create(ViewState* view, int kind, int) {
  ReportViewRecord* r = record_of(view);
  if (!is_narrative(r)) {
    // Must precede DocRptView_Create, which derives the stored preference from this set; on_create
    // then derives the final set and kind from that preference.
    view->styleSetIndex =
        kind == kViewKindDocumentedEventsReport ? kSetDocEventsReport : kSetBibliographyReport;
    return DocRptView_Create(r);
  }
  return GenRptView_Create(r);
}

// Registration and removal both walk this list. ReportView_IsKind spells out the same kinds
// separately, so a new kind has to be added in both places.
constexpr int kKinds[] = {kViewKindDocumentedEventsReport, kViewKindBibliographyReport,
                          kViewKindRegisterReport, kViewKindNgsReport, kViewKindAhnentafelReport};

}  // namespace

void GenRptView_Init(ReportViewRecord* record, FrameDoc* owner, int kind) {
  fill_common(record, owner, static_cast<std::uint16_t>(kind), 'T');
  record->head.styleSetIndex = kSetRegisterReport;
}

void DocRptView_Init(ReportViewRecord* record, FrameDoc* owner) {
  fill_common(record, owner, kViewKindDocumentedEventsReport, 'F');
  // A starting value that create may replace. If DocRptView_Create is called straight after this,
  // set 39 stores the bibliography preference, and on_create changes the kind to match.
  record->head.styleSetIndex = kSetBibliographyReport;
}

HWND GenRptView_Create(ReportViewRecord* record) {
  // Stays null until on_create stores the handle, and WM_DESTROY clears it again.
  record->window = nullptr;
  HWND window = View_CreateWindow(&record->head, report_proc);
  if (window != nullptr) View_PostToolbarId(&record->head, kToolbarNarrative);
  return window;
}

HWND DocRptView_Create(ReportViewRecord* record) {
  record->window = nullptr;
  // The kind shown is the preference the Report menu's document reports come back to.
  FamilyFile* file = record->owner != nullptr ? record->owner->file : nullptr;
  if (file != nullptr) {
    // Has to happen before the window is created, because on_create reads this word during
    // View_CreateWindow.
    Prefs_SetWord122(file, record->head.styleSetIndex == kSetDocEventsReport
                               ? kViewKindDocumentedEventsReport
                               : kViewKindBibliographyReport);
  }
  HWND window = View_CreateWindow(&record->head, report_proc);
  if (window != nullptr) View_PostToolbarId(&record->head, kToolbarDocument);
  return window;
}

bool ReportViews_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(ReportViewRecord);
  routines.fill = fill;
  routines.create = create;
  routines.adopt = adopt;
  bool ok = true;
  // The call stands before "&& ok" so that one failed registration doesn't stop the remaining
  // kinds from being tried.
  for (int kind : kKinds) ok = View_RegisterKind(kind, routines) && ok;
  return ok;
}

void ReportViews_Unregister() {
  for (int kind : kKinds) View_UnregisterKind(kind);
}

ReportViewRecord* ReportView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr) return nullptr;
  ReportViewRecord* r = record_of(view);
  return r->size == kReportViewSize && r->tag[0] == 'R' && (r->tag[1] == 'T' || r->tag[1] == 'F')
             ? r
             : nullptr;
}

// The view keeps ownership: the next rebuild or WM_DESTROY deletes the report, so callers must not
// hold the pointer beyond that.
GenRpt* ReportView_Document(HWND window) {
  ReportViewRecord* r = ReportView_Record(window);
  return r != nullptr ? r->document : nullptr;
}
