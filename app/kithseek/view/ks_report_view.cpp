// The Kithseek report and research journal views: the record, the model's lifetime and its
// saved lines, the window procedure with its keys, clicks, context menu and Format commands, and
// the journal's new to-do.
#include "app/kithseek/view/ks_report_view.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/kithseek/ks_list.h"
#include "app/names/style_access.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/reports/table/table_view_msg.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

// Command ids as they arrive in WM_COMMAND. run_command answers 313 and 290 itself, while 201 is
// posted to the frame by go_to_family_page.
constexpr int kCmdSort = 313;
constexpr int kCmdItemsToInclude = 290;
constexpr int kCmdFamilyPageView = 201;

// The lines each kind left when its window went, by the frame's document; the family file they
// were made on goes with them (another file's lines are never offered).
// The result build's counters, which the summary row shows, are not part of the lines: they are
// kept beside them.
struct SavedLines {
  // Compared with the frame's present file before lines are restored or stored, so lines made on
  // another file are dropped.
  FamilyFile* file = nullptr;
  // Indexed by slot_of, 0 for the report and 1 for the journal. An empty vector means there is
  // nothing to restore and the model is built anew.
  std::vector<std::uint8_t> bytes[2];
  std::uint32_t shown[2] = {};
  std::uint32_t fresh[2] = {};
  std::uint16_t top[2] = {};
};
// Keyed by the frame's address, so an entry has to be erased when a frame record is made afresh.
// The map is created on first use and emptied by KsReportView_Unregister.
std::map<const FrameDoc*, SavedLines>& saved_lines() {
  static std::map<const FrameDoc*, SavedLines> saved;
  return saved;
}
int slot_of(int kind) { return kind == kViewKindResearchJournal ? 1 : 0; }

// The cast works because the view state handed to the framework is the record's own head; head
// must stay the first member.
KsReportViewState* record_of(ViewState* v) { return reinterpret_cast<KsReportViewState*>(v); }

// Tells a record prepared by KsReportView_Init from one that was not, by its size and two tag
// letters. KsReportView_Record relies on it before a window message touches the session.
bool is_record(const KsReportViewState* r) {
  return r->size == kKsReportRecordSize && r->tag[0] == 'K' && r->tag[1] == 'S';
}

FamilyFile* file_of(const KsReportViewState* r) {
  return r->owner != nullptr ? r->owner->file : nullptr;
}

std::uint16_t set_number_of(int kind) {
  return kind == kViewKindResearchJournal ? kKsSetJournal : kKsSetReport;
}

// Returns 0 when the frame has no file open; callers that read or write style values test for that
// first.
StyleSet style_set_of(const KsReportViewState* r) {
  FamilyFile* file = file_of(r);
  return file != nullptr ? Style_GetSet(file, set_number_of(r->head.kind)) : 0;
}

bool is_report(const KsReportViewState* r) { return r->head.kind == kViewKindKithseekReport; }

// The report view opens the journal's results task, so that the matches show at once.
void open_results(KsReportViewState* r) {
  KsViewSession* s = r->session;
  // State 3 leaves the report without lines, so there is no results task to look for.
  if (!is_report(r) || s->headerState == 3) return;
  KsCursor c;
  KsModel_FindResultsTodo(&s->model, &c);
  if (c.valid && !KsModel_IsExpanded(&s->model, &c)) {
    // Expanding adds lines to the model, which is why rebuild_model calls this after the rebuild
    // and before it settles the cursor.
    KsModel_Expand(&s->model, &c, style_set_of(r), set_number_of(r->head.kind));
  }
}

// The cursor on a row the view selects: where it stands when it may, else the first such row.
void settle_cursor(KsViewSession* s) {
  if (s->cursor.valid && KsReportView_Selectable(s, s->cursor)) return;
  if (s->cursor.valid) {
    KsCursor c = s->cursor;
    KsModel_StepSelectable(&s->model, &c, 1);
    if (c.valid) {
      s->cursor = c;
      return;
    }
  }
  // A fresh cursor is not valid, and stepping forward from it begins at the top of the report.
  KsCursor c;
  KsModel_StepSelectable(&s->model, &c, 1);
  s->cursor = c;
}

// The lines made anew from the journal and the report, open lines opened again and the cursor
// kept where it stood.
void rebuild_model(KsReportViewState* r, int keep_open) {
  KsViewSession* s = r->session;
  // The journal does not depend on the stored report, so state 3 empties the report view alone.
  if (s->headerState == 3 && is_report(r)) {
    // A report that needs a new search shows its state and nothing else.
    HugeBuf_Free(&s->model.lines);
    s->model.rowTotal = 0;
    s->cursor = KsCursor{};
    return;
  }
  KsModel_ReloadTodo(&s->model);
  // The subject stays while the view does: each build reads it (and clears it) again.
  const StyleSet set = style_set_of(r);
  FamilyFile* file = file_of(r);
  if (is_report(r) && set != 0 && file != nullptr) {
    // A nonzero stored value is a newly chosen subject and replaces the session's. With 0 stored
    // and 57 in the session, 57 is written back so that the coming build finds it; with both 0 the
    // whole report is built.
    const std::uint32_t stored = Style_GetValue(file, set, 0, 0, kKsReportSubjectKey);
    if (stored != 0) s->subject = stored;
    if (s->subject != 0 && stored == 0) {
      Style_SetValue(file, set, 0, 0, kKsReportSubjectKey, s->subject, 0);
    }
  }
  KsModel_Rebuild(&s->model, keep_open, set, set_number_of(r->head.kind), &s->cursor);
  open_results(r);
  // Comes last because the rebuild and the opened results task can both change which line the
  // cursor stands on.
  settle_cursor(s);
}

// Reads the stored report and journal into a new session, then either takes back the lines kept
// from the last switch or builds them. It leaves the table null; the first paginate makes it.
void open_session(KsReportViewState* r) {
  FamilyFile* file = file_of(r);
  auto* s = new KsViewSession;
  // Stored in the record before anything is read, so that if an error jumps out of here,
  // close_session can still find the session and free it.
  r->session = s;
  KsVol_Construct(&s->volumes);
  KsFile_Construct(&s->stream);
  KsModel_Construct(&s->model);
  // Without a file the three parts stay constructed but empty, which is enough for close_session
  // to take them down in the usual way.
  if (file == nullptr) return;
  // Asked before the open, because both the open call and the stored state depend on whether the
  // report was there beforehand.
  const bool absent = !KsFile_Exists(file);
  KsFile_Open(&s->stream, file, &s->volumes, absent ? 1 : 0, kKsOpenAll);
  s->headerState = KsReportView_StoredState(&s->stream, absent);
  KsModel_Attach(&s->model, &s->stream, &s->volumes, file);
  s->model.styleSet = style_set_of(r);
  s->model.setNumber = set_number_of(r->head.kind);
  // The lines the kind left at its last switch, when they still hold and no individual was made
  // the report's subject since (a click on a match star of the Family Page).
  const StyleSet set = style_set_of(r);
  const bool new_subject =
      is_report(r) && set != 0 && Style_GetValue(file, set, 0, 0, kKsReportSubjectKey) != 0;
  auto found = saved_lines().find(r->owner);
  // Three things must hold before the kept lines are used: same file, no new subject waiting, and,
  // for the report, a state other than 3. Otherwise the model is built from the journal and
  // report.
  if (found != saved_lines().end() && found->second.file == file && !new_subject) {
    std::vector<std::uint8_t>& bytes = found->second.bytes[slot_of(r->head.kind)];
    if (!bytes.empty() && !(s->headerState == 3 && is_report(r))) {
      HugeBuf buffer{};
      HugeBuf_Append(&buffer, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      s->restored =
          KsModel_LoadLines(&s->model, &buffer, style_set_of(r), set_number_of(r->head.kind)) == 1;
      HugeBuf_Free(&buffer);
      if (s->restored) {
        const int slot = slot_of(r->head.kind);
        // Restored lines skip the build that would have counted these, so the summary row would
        // show wrong numbers without them.
        s->model.shownCount = found->second.shown[slot];
        s->model.newCount = found->second.fresh[slot];
        s->model.topClass = found->second.top[slot];
      }
    }
    // Kept lines are offered once. Whether or not they loaded, they are dropped here, and
    // close_session writes new ones when the view goes.
    bytes.clear();
  }
  if (s->restored) {
    // A rebuild is skipped on this path, so the options are read separately.
    KsModel_ReadOptions(&s->model);
    settle_cursor(s);
  } else {
    rebuild_model(r, 0);
  }
}

// Saves what should outlive the window, then frees the session. Calling it twice is harmless: the
// second call finds no session and returns, which KsReportView_Create and WM_DESTROY both rely on.
void close_session(KsReportViewState* r) {
  KsViewSession* s = r->session;
  if (s == nullptr) return;
  // Cleared before the work below, so a message that reaches the window meanwhile finds no session
  // instead of one half taken down.
  r->session = nullptr;
  FamilyFile* file = file_of(r);
  // A report shown for one individual (a match star's click) is not kept: the next switch shows
  // the whole report again.
  if (file != nullptr && s->subject != 0) {
    if (std::vector<std::uint8_t>* bytes = KsReportView_SavedLines(r->owner, r->head.kind)) {
      bytes->clear();
    }
  } else if (file != nullptr && KsModel_HasLines(&s->model)) {
    HugeBuf buffer{};
    ErrorFrame frame;
    // An error while saving costs the kept lines and nothing more: the code is nonzero, the vector
    // stays empty, and the next open builds the lines again.
    const ErrorCode code = frame.Run([&] { KsModel_SaveLines(&s->model, &buffer); });
    SavedLines& saved = saved_lines()[r->owner];
    // Resets both slots at once, so the other kind's lines from an earlier file cannot be taken
    // for this file's.
    if (saved.file != file) saved = SavedLines{};
    saved.file = file;
    const int slot = slot_of(r->head.kind);
    std::vector<std::uint8_t>& bytes = saved.bytes[slot];
    bytes.clear();
    saved.shown[slot] = s->model.shownCount;
    saved.fresh[slot] = s->model.newCount;
    saved.top[slot] = s->model.topClass;
    const std::uint32_t n = HugeBuf_Length(&buffer);
    if (code == 0 && n != 0) bytes.assign(HugeBuf_Ptr(&buffer, 0), HugeBuf_Ptr(&buffer, 0) + n);
    HugeBuf_Free(&buffer);
  }
  // Checks and marks of matches go back into the stored report.
  if (file != nullptr && s->stream.exists && !s->stream.damaged && s->stream.changed != 0) {
    // The error frame keeps a failed write from jumping past the frees below.
    ErrorFrame frame;
    frame.Run([&] { KsFile_SaveFlags(&s->stream); });
  }
  // The table goes first because its rows are read through the session and model; the model goes
  // before the stream and volumes it was attached to.
  ReportTable_Free(s->table);
  KsModel_Destruct(&s->model);
  KsFile_Close(&s->stream);
  KsVol_Destruct(&s->volumes);
  delete s;
}

// After Edit > Undo or Redo the stored report may no longer be the one the session read (a
// search taken back or put again): the session is read anew, and nothing it held in memory (its
// lines, checks and marks) is written back over a report it no longer matches.
void follow_undo(KsReportViewState* r) {
  KsViewSession* s = r->session;
  FamilyFile* file = file_of(r);
  if (s == nullptr || file == nullptr) return;
  const std::uint32_t mode = DB_GetMode(file);
  // In other modes a difference between file and session does not come from Undo or Redo, and the
  // session is kept.
  if (mode != kModeUndone && mode != kModeRedone) return;
  std::uint8_t head[kKsHdrSize] = {};
  const std::uint32_t got = Stream_ReadStart(file, kKsStreamName, head, kKsHdrSize, nullptr);
  // Compares the header bytes now in the file with those the session read. No bytes now and no
  // report then counts as the same; a short read, or a report that has appeared or vanished,
  // counts as different.
  const bool same = got == 0 ? !s->stream.exists
                             : s->stream.exists && got == kKsHdrSize &&
                                   std::memcmp(head, s->stream.header, kKsHdrSize) == 0;
  if (same) return;
  // Must precede close_session, which would otherwise write the old session's checks and marks
  // over the report that Undo or Redo put back.
  s->stream.changed = 0;
  close_session(r);
  // close_session has just kept the old session's lines; they are cleared so that open_session
  // builds from the report as it now is.
  if (std::vector<std::uint8_t>* bytes = KsReportView_SavedLines(r->owner, r->head.kind))
    bytes->clear();
  open_session(r);
}

// The table laid out again over the model's rows.
void paginate(HWND window, KsReportViewState* r) {
  KsViewSession* s = r->session;
  if (s == nullptr) return;
  ViewState* v = &r->head;
  // Comes before the new table is made, because KsReportView_NewTable takes its fonts and styles
  // from the view's items.
  View_LoadItems(v, 1);
  View_SetRedrawPending(window, true);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    ReportTable_Free(s->table);
    // Set to null between the free and the new table, so that if making the table fails, the
    // cleanup below does not free the old one a second time.
    s->table = nullptr;
    s->table = KsReportView_NewTable(v, s);
    s->table->pageHeight = static_cast<std::int32_t>(v->bodyHeight);
    s->table->pageWidth = static_cast<std::int32_t>(v->bodyWidth);
    s->table->pageWidthLimit = s->table->pageWidth;
    s->table->cb.BuildPages(s->table);
  });
  // Outside the error frame, so it runs after a failure too and redrawing is not left held back.
  View_SetRedrawPending(window, false);
  if (code != 0) {
    ReportTable_Free(s->table);
    s->table = nullptr;
    // With no table there is nothing to page, so the window gets an extent of one page. The width
    // is at least 1 even when bodyWidth is 0.
    View_SetExtentPages(window, std::max<std::uint32_t>(v->bodyWidth, 1), 1);
  }
  View_Layout(window, false, v->zoom);
  PostMessage(window, kMsgViewResized, 0, 0);
  if (code != 0) ErrorLongJmp(code);
}

void repaint(HWND window) { InvalidateRect(window, nullptr, TRUE); }

// For changes that add, remove or resize rows. Moving the cursor or setting a mark leaves the rows
// as they are, and repaint is enough. If paginate raises an error, the two later steps are not
// reached.
void relayout(HWND window, KsReportViewState* r) {
  paginate(window, r);
  repaint(window);
  View_UpdateStatusBar(&r->head, true, false);
}

// The individual a row stands for: a match's individual, else the line's person.
std::uint32_t person_of(KsViewSession* s) {
  if (s == nullptr || !s->cursor.valid) return 0;
  const std::uint32_t individual = KsModel_LineIndividual(&s->model, &s->cursor);
  if (individual != 0) return individual;
  const std::uint32_t k = KsModel_LineKind(&s->model, &s->cursor);
  return k >= kKsLineGroup && k <= kKsLineSingle ? KsModel_LinePerson(&s->model, &s->cursor) : 0;
}

// Of kinds 1 to 8, the legend and results tasks are left out, so they cannot be edited or deleted.
// The CD task counts here and also in can_open; activate decides between the two.
bool is_todo(KsViewSession* s) {
  const std::uint32_t k = KsModel_LineKind(&s->model, &s->cursor);
  return s->cursor.valid && k >= 1 && k <= 8 && k != kKsLineTodoLegend && k != kKsLineTodoResults;
}

// Marks belong to the report's matches.
bool can_mark(KsViewSession* s) {
  const std::uint32_t k = KsModel_LineKind(&s->model, &s->cursor);
  return s->cursor.valid && k >= kKsLineGroup && k <= kKsLineSingle;
}

bool can_open(KsViewSession* s) {
  const std::uint32_t k = KsModel_LineKind(&s->model, &s->cursor);
  switch (k) {
    case kKsLineTodoLegend:
    case kKsLineTodoCd:
    case kKsLineTodoResults:
    case kKsLineGroup:
    case kKsLineFamilyGroup:
    case kKsLineMember:
    case kKsLineSingle:
    case kKsLineCategory:
      return true;
    default:
      return false;
  }
}

// The Edit To-Do Item dialog on the cursor's task; an emptied text deletes the task.
void edit_todo(HWND window, KsReportViewState* r) {
  KsViewSession* s = r->session;
  if (!is_todo(s)) return;
  const KsCursor before = s->cursor;
  // The dialog works on a copy of the cursor. It returns 0 when nothing was changed, and it leaves
  // the copy invalid when the text was emptied.
  KsCursor c = s->cursor;
  if (KsDlg_EditTodo(window, file_of(r), &s->model, &c) == 0) return;
  if (!c.valid) {
    // The deletion needs a cursor that still points at the task, so the position from before the
    // dialog is put back, and an undo step is begun for the removal.
    s->cursor = before;
    Undo_Begin(file_of(r), 0);
    KsModel_DeleteTodo(&s->model, &s->cursor);
  }
  rebuild_model(r, 1);
  relayout(window, r);
}

// Enter or a double click: a to-do is edited, a line that opens opens or closes.
void activate(HWND window, KsReportViewState* r) {
  KsViewSession* s = r->session;
  if (s == nullptr || !s->cursor.valid) return;
  // A CD task is both a to-do and a line that opens. Enter or a double click opens it, and its
  // text is edited through the menu's Edit command.
  if (is_todo(s) && !can_open(s)) {
    edit_todo(window, r);
    return;
  }
  if (!can_open(s)) return;
  if (KsModel_IsExpanded(&s->model, &s->cursor)) {
    KsModel_Collapse(&s->model, &s->cursor);
  } else {
    KsModel_Expand(&s->model, &s->cursor, style_set_of(r), set_number_of(r->head.kind));
  }
  // Opening or closing a block changes the lines around the cursor, so it is checked again before
  // the layout.
  settle_cursor(s);
  relayout(window, r);
}

void toggle_check(HWND window, KsReportViewState* r) {
  KsViewSession* s = r->session;
  if (s == nullptr || !s->cursor.valid) return;
  // Begun before the change, so that the tick can be taken back as a step of its own.
  Undo_Begin(file_of(r), 0);
  const int state = KsModel_IsChecked(&s->model, &s->cursor) ? 0 : 1;
  KsModel_SetChecked(&s->model, &s->cursor, state, 0);
  settle_cursor(s);
  relayout(window, r);
}

void toggle_mark(HWND window, KsReportViewState* r) {
  KsViewSession* s = r->session;
  if (s == nullptr || !can_mark(s)) return;
  const int state = KsModel_IsMarked(&s->model, &s->cursor) ? 0 : 1;
  // A mark changes no rows, so there is no new layout. It is held in the session until
  // close_session writes the flags to the stored report.
  KsModel_SetMarked(&s->model, &s->cursor, state);
  repaint(window);
}

void delete_todo(HWND window, KsReportViewState* r) {
  KsViewSession* s = r->session;
  if (s == nullptr || !is_todo(s)) return;
  Undo_Begin(file_of(r), 0);
  KsModel_DeleteTodo(&s->model, &s->cursor);
  // The cursor's task is gone, so the cursor may stand on a row that cannot be selected, or on
  // none.
  settle_cursor(s);
  relayout(window, r);
}

void go_to_family_page(KsReportViewState* r) {
  const std::uint32_t person = person_of(r->session);
  FamilyFile* file = file_of(r);
  // A report can name someone deleted since the search; the frame is not sent to such an
  // individual.
  if (person == 0 || file == nullptr || Ind_GetFlag(file, person, IND_DELETED) != 0) return;
  r->owner->current_ind = person;
  r->owner->changed = true;
  // Posted, not sent, so this handler returns before the frame acts on the command and switches
  // away from this view.
  if (HWND frame = r->owner->owner) PostMessage(frame, WM_COMMAND, kCmdFamilyPageView, 0);
}

// Takes up to the given number of selectable rows and stops at the last one it can reach. With 7
// such rows left, Page Down's 20 steps end on the seventh, and Home and End pass a huge count to
// run to the edge.
void move(HWND window, KsReportViewState* r, int direction, int steps) {
  KsViewSession* s = r->session;
  if (s == nullptr) return;
  KsCursor c = s->cursor;
  for (int i = 0; i < steps; ++i) {
    KsCursor next = c;
    KsModel_StepSelectable(&s->model, &next, direction);
    if (!next.valid) break;
    c = next;
  }
  if (!c.valid) return;
  s->cursor = c;
  repaint(window);
  View_UpdateStatusBar(&r->head, true, false);
}

// A click selects the row under it when the view selects that kind of row.
void click(HWND window, KsReportViewState* r, const ViewPoint* point) {
  KsViewSession* s = r->session;
  // Without built pages no point can be matched to a row.
  if (s == nullptr || s->table == nullptr || s->table->pagesBuilt == 0 || point == nullptr) return;
  ReportRow row{};
  ReportTable_RowAtPoint(&row, s->table, point, nullptr, nullptr);
  const KsCursor c = KsReportView_CursorOf(row);
  // A click that hits no row gives an empty row and so an invalid cursor, which is refused here;
  // the old selection then stays.
  if (!KsReportView_Selectable(s, c)) return;
  s->cursor = c;
  repaint(window);
}

// Returns true for each command it knows, even when a dialog was cancelled or the row did not
// allow it, so that the command is not passed on. False lets the table's handler have it.
bool run_command(HWND window, KsReportViewState* r, int id) {
  FamilyFile* file = file_of(r);
  KsViewSession* s = r->session;
  if (s == nullptr) return false;
  switch (id) {
    case kCmdSort:
      if (file != nullptr &&
          KsDlg_SortList(window, style_set_of(r), set_number_of(r->head.kind), file) != 0) {
        // A nonzero result means the settings changed. Order and choice of lines are fixed when
        // the model is built, so it is rebuilt, with open lines kept open.
        rebuild_model(r, 1);
        relayout(window, r);
      }
      return true;
    case kCmdItemsToInclude:
      if (file != nullptr &&
          KsDlg_DisplayOptions(window, style_set_of(r), set_number_of(r->head.kind), file,
                               &s->volumes, &s->model, r->owner) != 0) {
        rebuild_model(r, 1);
        relayout(window, r);
      }
      return true;
    case kKsCmdOpen:
      activate(window, r);
      return true;
    case kKsCmdCheck:
      toggle_check(window, r);
      return true;
    case kKsCmdMark:
      toggle_mark(window, r);
      return true;
    case kKsCmdEdit:
      edit_todo(window, r);
      return true;
    case kKsCmdDelete:
      delete_todo(window, r);
      return true;
    case kKsCmdFamilyPage:
      go_to_family_page(r);
      return true;
    default:
      return false;
  }
}

bool on_key(HWND window, KsReportViewState* r, UINT key) {
  switch (key) {
    case VK_UP:
      move(window, r, -1, 1);
      return true;
    case VK_DOWN:
      move(window, r, 1, 1);
      return true;
    case VK_PRIOR:
      move(window, r, -1, 20);
      return true;
    case VK_NEXT:
      move(window, r, 1, 20);
      return true;
    case VK_HOME:
      move(window, r, -1, 0x7FFFFFFF);
      return true;
    case VK_END:
      move(window, r, 1, 0x7FFFFFFF);
      return true;
    case VK_RETURN:
      activate(window, r);
      return true;
    case VK_SPACE:
      toggle_check(window, r);
      return true;
    // Virtual key codes for letters are the capitals, so this matches the M key with or without
    // Shift.
    case 'M':
      toggle_mark(window, r);
      return true;
    case VK_DELETE:
      delete_todo(window, r);
      return true;
    default:
      return false;
  }
}

// Messages that leave the switch by break go on to the table's own handler; those that return end
// here. The session and table are looked up once at the top, so a case that may replace them must
// read them again.
LRESULT view_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  KsReportViewState* r = KsReportView_Record(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  KsViewSession* s = r->session;
  ReportTable* table = s != nullptr ? s->table : nullptr;
  switch (message) {
    case WM_CREATE:
      // Set here as well as in KsReportView_Create, because WM_CREATE arrives before the call that
      // creates the window has returned.
      r->window = window;
      break;
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      follow_undo(r);
      // follow_undo may have freed the session that s pointed to and opened another.
      s = r->session;
      // The first build after the window came shows the lines it opened with.
      if (s != nullptr && s->table != nullptr) rebuild_model(r, 1);
      paginate(window, r);
      return 0;
    case kMsgViewDrawBody:
      if (table != nullptr && table->pagesBuilt != 0) table->cb.Paint(table);
      return 0;
    case kMsgViewContentsText:
      if (table != nullptr && table->cb.CopyText != nullptr && lparam != 0) {
        table->cb.CopyText(table, reinterpret_cast<HGLOBAL*>(lparam));
      }
      return 0;
    case kMsgViewPublish:
      if (table != nullptr && table->cb.PublishUpload != nullptr && lparam != 0) {
        table->cb.PublishUpload(table, reinterpret_cast<HGLOBAL*>(lparam));
      }
      return 0;
    case kMsgViewMouseDown:
      click(window, r, reinterpret_cast<const ViewPoint*>(lparam));
      return 0;
    case kMsgViewSelectedRect:
      // The framework's notice after a click: 1 for a double click.
      if (lparam == 1) activate(window, r);
      // The values 0 and 1 are dealt with here; larger ones are left to the table's handler.
      if (static_cast<std::uintptr_t>(lparam) > 1) break;
      return 0;
    case kMsgViewSelectedInd:
      return static_cast<LRESULT>(person_of(s));
    case kMsgViewSelectionToFrame:
      if (const std::uint32_t person = person_of(s); person != 0 && r->owner != nullptr) {
        r->owner->current_ind = person;
        r->owner->changed = true;
      }
      return 0;
    case kMsgViewReportTable:
      return reinterpret_cast<LRESULT>(table);
    case kMsgViewStateText:
      return static_cast<LRESULT>(KsReportView_State(window));
    case WM_KEYDOWN:
      if (s != nullptr && on_key(window, r, static_cast<UINT>(wparam))) return 0;
      break;
    case WM_RBUTTONDOWN: {
      // The framework handles the press first, so whatever it does to the selection is done before
      // the menu reads the cursor to enable its items.
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // The press comes in window coordinates, while the popup menu is placed in screen
      // coordinates.
      ClientToScreen(window, &at);
      KsReportView_ContextMenu(window, r->head.kind, at.x, at.y);
      return result;
    }
    case WM_COMMAND:
      // Menu and accelerator commands carry 0 in lparam; a notification from a control carries its
      // window handle and is passed on.
      if (lparam == 0 && run_command(window, r, LOWORD(wparam))) return 0;
      break;
    case kMsgViewReleaseContents:
      if (s != nullptr) {
        ReportTable_Free(s->table);
        // The session stays and only the table goes. Drawing and copying test for a null table,
        // and the next rebuild message lays out a new one.
        s->table = nullptr;
      }
      return 0;
    case WM_DESTROY: {
      // The framework tears down its side while the record still has its session; the session is
      // closed after that.
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      close_session(r);
      r->window = nullptr;
      return result;
    }
    default:
      break;
  }
  return ReportTable_ViewMessage(table, window, message, wparam, lparam);
}

void fill(ViewState* view, FrameDoc* owner, int kind) {
  KsReportView_Init(record_of(view), owner, kind);
  // A frame record made afresh (another file) leaves no lines of the last one.
  saved_lines().erase(owner);
}

void adopt(ViewState*, int) {}

HWND create(ViewState* view, int kind, int) { return KsReportView_Create(view, kind); }

}  // namespace

void KsReportView_Init(KsReportViewState* r, FrameDoc* owner, int kind) {
  // Clears the session pointer without freeing anything, so a record with an open session must go
  // through close_session first.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->size = kKsReportRecordSize;
  r->tag[0] = 'K';
  r->tag[1] = 'S';
  r->owner = owner;
  View_InitState(&r->head, static_cast<std::uint16_t>(kind), owner);
  r->head.pageMode = 1;
}

HWND KsReportView_Create(ViewState* view, int kind) {
  KsReportViewState* r = record_of(view);
  // A record that was not prepared by KsReportView_Init is refused before its session pointer is
  // used.
  if (!is_record(r)) return nullptr;
  r->head.kind = static_cast<std::uint16_t>(kind);
  r->head.styleSetIndex = View_KindToStyleSet(r->head.kind);
  r->head.pageMode = 1;
  // Format > Family Tree Templates (308), Maximum Width (312) and Background (276) have nothing
  // to change in these views.
  constexpr std::uint32_t kTemplates = 0x1, kMaxWidth = 0x4, kBackground = 0x40;
  r->head.cmdFlags[3] &= ~(kTemplates | kMaxWidth | kBackground);
  r->window = nullptr;
  close_session(r);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { open_session(r); });
  // The session may be partly built when the error comes. It is closed first and the error is then
  // raised again for the caller.
  if (code != 0) {
    close_session(r);
    ErrorLongJmp(code);
  }
  HWND window = View_CreateWindow(&r->head, view_proc);
  r->window = window;
  if (window == nullptr) {
    close_session(r);
    return nullptr;
  }
  const int toolbar = View_KindToolbarId(&r->head);
  // A negative id means that the view has no toolbar to announce.
  if (toolbar >= 0) View_PostToolbarId(&r->head, toolbar);
  return window;
}

KsReportViewState* KsReportView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr ||
      (view->kind != kViewKindKithseekReport && view->kind != kViewKindResearchJournal)) {
    return nullptr;
  }
  KsReportViewState* r = record_of(view);
  return is_record(r) ? r : nullptr;
}

bool KsReportView_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(KsReportViewState);
  routines.fill = fill;
  routines.create = create;
  routines.adopt = adopt;
  const bool report = View_RegisterKind(kViewKindKithseekReport, routines);
  const bool journal = View_RegisterKind(kViewKindResearchJournal, routines);
  return report && journal;
}

void KsReportView_Unregister() {
  View_UnregisterKind(kViewKindKithseekReport);
  View_UnregisterKind(kViewKindResearchJournal);
  saved_lines().clear();
}

unsigned KsReportView_State(HWND window) {
  KsReportViewState* r = KsReportView_Record(window);
  if (r == nullptr || r->session == nullptr) return 0;
  if (!is_report(r)) return kStrKsStateJournal;
  return KsReportView_StateText(r->session->headerState);
}

unsigned KsReportView_StateText(int header_state) {
  // States 0, 1 and 3 have texts of their own; the rest, among them the 2 that stands for no
  // stored report, give the absent text.
  switch (header_state) {
    case 3:
      return kStrKsStateRenew;
    case 1:
      return kStrKsStatePending;
    case 0:
      return kStrKsStateShown;
    default:
      return kStrKsStateAbsent;
  }
}

int KsReportView_StoredState(KsFile* stream, bool absent) {
  // Absence is tested first, then damage. A damaged report gets 3, the same as one whose header
  // calls for a new search, and the header is consulted for the remaining cases.
  return absent ? 2 : stream->damaged ? 3 : KsFile_HeaderState(stream);
}

std::vector<std::pair<int, bool>> KsReportView_MenuItems(HWND window) {
  std::vector<std::pair<int, bool>> items;
  KsReportViewState* r = KsReportView_Record(window);
  KsViewSession* s = r != nullptr ? r->session : nullptr;
  // Each entry below tests on_row first, so the row functions are not called without a session or
  // a valid cursor.
  const bool on_row = s != nullptr && s->cursor.valid;
  const bool todo = on_row && is_todo(s);
  items.emplace_back(kKsCmdOpen, on_row && can_open(s));
  items.emplace_back(kKsCmdCheck, on_row);
  items.emplace_back(kKsCmdMark, on_row && can_mark(s));
  items.emplace_back(kKsCmdEdit, todo);
  items.emplace_back(kKsCmdDelete, todo);
  items.emplace_back(kKsCmdFamilyPage, on_row && person_of(s) != 0);
  return items;
}

int KsReportView_ContextMenu(HWND window, int, int x, int y) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return 0;
  // The label is found by the command's distance from kKsCmdOpen, so the menu strings must stand
  // in the same order as the command ids.
  for (const auto& [id, enabled] : KsReportView_MenuItems(window)) {
    AppendMenu(menu, MF_STRING | (enabled ? 0u : MF_GRAYED), static_cast<UINT_PTR>(id),
               String_Load(kStrKsMenuFirst + static_cast<unsigned>(id - kKsCmdOpen)));
  }
  // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND; 0 means the
  // menu was dismissed.
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window, nullptr));
  DestroyMenu(menu);
  // Looked up again after the menu closes, because messages are handled while it is open and the
  // view may have gone.
  KsReportViewState* r = KsReportView_Record(window);
  if (chosen != 0 && r != nullptr) run_command(window, r, chosen);
  return chosen;
}

int KsReportView_Command(HWND view, FamilyFile* file, int view_kind, StyleSet journal_set) {
  if (file == nullptr) return 0;
  KsReportViewState* r =
      view_kind == kViewKindResearchJournal ? KsReportView_Record(view) : nullptr;
  HWND owner = view != nullptr ? view : GetActiveWindow();
  if (r != nullptr && r->session != nullptr) {
    KsViewSession* s = r->session;
    // An invalid cursor tells the dialog that no existing task is meant, in contrast to edit_todo,
    // which passes the selected one.
    KsCursor c;
    if (KsDlg_EditTodo(owner, file, &s->model, &c) == 0 || !c.valid) return 0;
    s->cursor = c;
    rebuild_model(r, 1);
    relayout(view, r);
    return 1;
  }
  // Elsewhere the task goes into the journal through a model of its own.
  KsModel model;
  KsModel_Construct(&model);
  // A journal needs neither the stored report nor its volume table, so none are attached.
  KsModel_Attach(&model, nullptr, nullptr, file);
  KsCursor none;
  KsModel_Rebuild(&model, 0, journal_set, kKsSetJournal, &none);
  KsCursor c;
  int added = 0;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { added = KsDlg_EditTodo(owner, file, &model, &c) != 0 && c.valid ? 1 : 0; });
  // The temporary model is freed before an error is raised again, since the jump would pass over
  // it.
  KsModel_Destruct(&model);
  if (code != 0) ErrorLongJmp(code);
  return added;
}

// Returns null when the frame has kept nothing. The pointer leads into the map's entry and holds
// until that entry is erased, so callers use it at once.
std::vector<std::uint8_t>* KsReportView_SavedLines(FrameDoc* owner, int kind) {
  auto found = saved_lines().find(owner);
  return found == saved_lines().end() ? nullptr : &found->second.bytes[slot_of(kind)];
}
