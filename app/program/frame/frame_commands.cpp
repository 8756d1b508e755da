/*
 * Carries out the commands that the frame handles itself, whichever view is shown.
 * Frame_RunOwnCommand is the way in: it tries three id ranges (maintenance, rebuild, export), then
 * the book table, then the individual commands, and last its own switch, and the first that holds
 * the id ends the search. The work is done by other modules; the code here checks that a file,
 * view or hook is there, asks the user where needed, and opens undo steps. FrameState is the state
 * they share: its current document, the shown view and the settings. Handlers reach the view by a
 * sent message when it must act before they go on, and by a posted one when it can wait.
 */
#include "app/program/frame/frame_commands.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "app/books/dialogs/book_dialogs.h"
#include "app/exchange/merge/companion_copy.h"
#include "app/familypage/date_calc.h"
#include "app/familypage/mfc_prefs_services.h"
#include "app/familypage/more_about.h"
#include "app/familypage/notes_window.h"
#include "app/familypage/random_edit.h"
#include "app/fgs/view/fgs_view.h"
#include "app/names/prefs_locale.h"
#include "app/program/frame/copy_paste.h"
#include "app/program/frame/frame_window.h"
#include "app/program/frame/individual_commands.h"
#include "app/program/frame/object_commands.h"
#include "app/program/frame/privatize.h"
#include "app/program/frame/spell_command.h"
#include "app/program/frame/view_switch.h"
#include "app/program/internet/contribute.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/records/record_check_dialog.h"
#include "app/kithseekcd/print/archpage_print.h"
#include "app/reports/export/view_export.h"
#include "app/reports/find_error.h"
#include "app/scrapbook/view/pic_page.h"
#include "app/scrapbook/view/scrap_random_edit.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/scrapbook/view/slide_show.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/services/shell_services.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/sources/finddlg/rel_calc.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/sources/tools/soundex_calc.h"
#include "app/store/family_file.h"
#include "app/store/file_counters.h"
#include "app/store/page_pool.h"
#include "app/store/undo_steps.h"
#include "app/views/print/export_name.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/child_process.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/program_start.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kCmdPublishOnline = 112;
// Also sent by command 654 once its dialog is confirmed, so the replace run has one entry for both
// ways of starting it.
constexpr int kCmdFindAndReplaceRun = 655;

// String id of view kind 0's name; the names follow in the order of the kinds.
constexpr unsigned kViewNames = 1248;
constexpr unsigned kMsgExported = 3235;
constexpr unsigned kMsgKsReportShown = 5078;
constexpr unsigned kMsgCheckWhileKsShown = 5079;
constexpr unsigned kMsgKsDelete = 5091;
// Indexed by command id minus 658, so the order must follow the ids: 658 takes 3231 and 661 takes
// 3239.
constexpr unsigned kExportFilters[5] = {3231, 3237, 3238, 3239, 3240};

// Empty means that start_cd_writer looks for gvxr each time it runs.
std::string cd_writer_program;

template <typename T>
bool one_of(T value, std::initializer_list<T> list) {
  for (T item : list) {
    if (item == value) return true;
  }
  return false;
}

// Entries may be null while their subsystem is absent, so each use in these handlers tests the
// entry before calling it.
const ShellCommandHooks& hooks() { return Shell_Hooks().commands; }

// With no file open the answer is false, so a caller that is about to write has to test the file
// as well.
bool read_only(const FrameState& state) {
  return state.current.file != nullptr && DB_IsReadOnly(state.current.file);
}

void switch_to(HWND frame, int kind, bool history) {
  Frame_SwitchView(frame, kind, true, true, true, true, history);
}

// Leaves a Books window that is already up alone, so a new or opened book causes no needless
// switch.
void switch_to_books(HWND frame, const FrameState& state) {
  if (state.view != kViewKindBooksWindow) switch_to(frame, kViewKindBooksWindow, true);
}

// Posted, so the caller finishes its own work before the view rebuilds.
void post_rebuild(const FrameState& state) {
  if (state.view_window != nullptr) PostMessage(state.view_window, kMsgViewRebuild, 0, 0);
}

// Sent, not posted: the view has dealt with the message by the time this returns, which the group
// sheet commands count on before they start their run.
void suspend_view(const FrameState& state) {
  if (state.view_window != nullptr) Window_SendMessage(state.view_window, kMsgViewSuspend, 0, 0);
}

bool kithseek_report_shown(const FrameState& state) {
  return state.view == kViewKindKithseekReport || state.view == kViewKindResearchJournal;
}

// Kind 5, for example, gives string 1253.
std::string view_name(int kind) { return String_Load(kViewNames + static_cast<unsigned>(kind)); }

// Command 218, 618 or 619: the scrapbook takes the command when it is shown; otherwise the mode
// it starts in is set and it is shown.
void scrapbook_command(HWND frame, FrameState& state, int id, HWND control, int code) {
  if (state.view == kViewKindScrapbook && state.view_window != nullptr) {
    // The id, notification code and control are packed again as they came, so the view sees the
    // same command the frame received.
    Window_SendMessage(state.view_window, WM_COMMAND, MAKEWPARAM(id, code),
                       reinterpret_cast<LPARAM>(control));
    return;
  }
  // A reference into the kept view settings: the mode has to be stored before the switch below,
  // because that is where the scrapbook starts.
  bool& mode = state.view_settings.scrapbook_mode;
  if (id == 618) {
    mode = true;
  } else if (id == 619) {
    mode = false;
  } else {
    // Command 218 names no mode, so the view being left decides: a nonzero answer to
    // kMsgViewOnMarriage gives false, while a zero answer or no view at all gives true.
    mode = state.view_window == nullptr ||
           Window_SendMessage(state.view_window, kMsgViewOnMarriage, 0, 0) == 0;
  }
  switch_to(frame, kViewKindScrapbook, true);
}

void preferences(HWND frame, FrameState& state) {
  // Read before the dialog runs, since the dialog may change it; the second read below then shows
  // whether the facts need sorting again. A missing key reads as 0 both times and counts as
  // unchanged.
  const int sort_before = Ini_GetInt("Preferences", "FactsPageSort", 0);
  // Any result but 1 leaves the view, the start options and the sort marks as they were.
  if (Preferences_Run(state.current.file, frame) != 1) return;
  post_rebuild(state);
  Frame_ReadStartOptions(state);
  if (Ini_GetInt("Preferences", "FactsPageSort", 0) != sort_before) MoreAbout_MarkResort(state);
}

// The view rebuild commands that views send to have a dependent window rebuilt.
void rebuild_command(FrameState& state, int id) {
  // Most ids come in pairs that differ in the batch flag: 600 and 605 both run mode 1, with batch
  // false for 600 and true for 605. 603 and 609 stand alone.
  switch (id) {
    case 600:
    case 605:
      suspend_view(state);
      Frame_GroupSheet(state, 1, id == 605, nullptr);
      return;
    case 601:
    case 606:
      Frame_GroupSheet(state, 2, id == 606, nullptr);
      return;
    case 602:
    case 607:
      Frame_GroupSheet(state, 3, id == 607, nullptr);
      return;
    case 603: {
      // The two facts views are left running; any other view is suspended before page setup.
      if (state.view != kViewKindIndividualFacts && state.view != kViewKindMarriageFacts)
        suspend_view(state);
      // This record is freed when the case ends, so nothing may keep a pointer to it after
      // FGSheet_PageSetup returns.
      auto sheet = std::make_unique<FgsView>();
      FGSheet_InitState(sheet.get(), &state.current);
      FGSheet_PageSetup(sheet.get());
      return;
    }
    case 604:
    case 608:
      PicturePage_Fill(state, id == 608);
      return;
    case 609:
      ArchPage_PrintFromFrame(state);
      return;
    default:
      return;
  }
}

// The Books menu. A Books window already up hears 399-401 from the dialogs; another view is
// switched to the Books window after a new or opened book.
bool book_command(HWND frame, FrameState& state, int id, HWND control) {
  FamilyFile* file = state.current.file;
  const LPARAM argument = reinterpret_cast<LPARAM>(control);
  switch (id) {
    case 399:
      // The undo step is opened before the dialog, so that what the dialog changes falls into a
      // step of its own.
      Undo_Begin(file, kUndoOpBookNew);
      if (BookDlg_New(file, frame, state.view_window, argument) == 1) switch_to_books(frame, state);
      return true;
    case 400:
      if (BookDlg_Open(file, frame, state.view_window, argument) == 1)
        switch_to_books(frame, state);
      return true;
    case 401:
      Undo_Begin(file, kUndoOpBookDelete);
      BookDlg_Delete(file, frame, state.view_window, argument);
      return true;
    case 427:
      if (BookDlg_Publish(file, frame, state.view_window, argument) == 1) {
        // Unlike 399 and 400 this switches even when the Books window is already up. The publish
        // command is sent after the switch and has run by the time this case returns.
        switch_to(frame, kViewKindBooksWindow, true);
        SendMessage(frame, WM_COMMAND, kCmdPublishOnline, 0);
      }
      return true;
    default:
      // False lets Frame_RunOwnCommand go on to the next table.
      return false;
  }
}

// The Kithseek data of the file (711: the report, 716: the match list), never while a view shows
// it.
void kithseek_delete(HWND frame, FrameState& state, int id) {
  if (kithseek_report_shown(state)) {
    MsgBox_StringId(frame, kMsgKsReportShown, MB_OK | MB_ICONSTOP, view_name(state.view));
    return;
  }
  if (MsgBox_StringId(frame, kMsgKsDelete, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  // The caller passes 711 or 716 and nothing else, so every id but 711 means the match list.
  const auto remove = id == 711 ? hooks().KsReport_Delete : hooks().KsList_ResetFile;
  if (remove == nullptr) return;
  // The file is not null here, because Frame_Maintenance returns before this call when none is
  // open.
  remove(state.current.file);
  // Of the views that may be up at this point, the Family Page alone is rebuilt after the removal.
  if (state.view == kViewKindFamilyPage) post_rebuild(state);
}

void start_cd_writer() {
  const std::string program = cd_writer_program.empty() ? find_program("gvxr") : cd_writer_program;
  // With no path set and no gvxr found the command ends silently.
  if (program.empty()) return;
  // The writer is a program of its own that outlives this one; it is only watched for a moment.
  start_program(program, {program, "/ENUM"}, 0);
}

}  // namespace

// Null and an empty string both bring back the search for gvxr. The path is copied, so the caller
// may free its own.
void frame_set_cd_writer_program(const char* path) { cd_writer_program = path ? path : ""; }

int Frame_GroupSheet(FrameState& state, int mode, bool batch, const char* path) {
  // A record of the run's own: the frame's kept sheet record may be shown in a window.
  auto sheet = std::make_unique<FgsView>();
  // The sheet is filled from the current document on each call, so a run takes nothing over from
  // an earlier one; the record is freed when the function returns.
  FGSheet_InitState(sheet.get(), &state.current);
  return FGSheet_RunOffscreen(sheet.get(), mode, batch, path);
}

// The id must lie between 658 and 662, because it indexes the filter table unchecked;
// Frame_RunOwnCommand tests that range before calling.
void Frame_ExportView(HWND frame, FrameState& state, int id) {
  char path[kFramePathSize] = {};
  const std::string filter = String_Load(kExportFilters[id - 658]);
  // A result of 0 means there is no file name to write to, so nothing is exported and no message
  // appears.
  if (ExportView_GetFileName(frame, state.view, path, sizeof path, filter.c_str()) == 0) return;
  HWND view = state.view_window;
  bool written = false;
  switch (id) {
    case 658:
      // While this is set, the frame's WM_WININICHANGE handling stores settings_pending as false,
      // so such a change arriving during the export starts no locale reset. Parameters 42 and 44
      // are still noted as metrics changes. The flag must be cleared again right after the send,
      // or later changes would be lost too.
      state.exporting = true;
      written = view != nullptr && Window_SendMessage(view, kMsgViewExportFile, 0,
                                                      reinterpret_cast<LPARAM>(path)) != 0;
      state.exporting = false;
      break;
    case 659:
      written = ViewExport_Text(view, state.view, path) != 0;
      break;
    case 660:
      written = ViewExport_RichText(view, state.view, path) != 0;
      break;
    case 662:
      written = ViewExport_Html(view, state.view, path) != 0;
      break;
    case 661:
      written = ViewExport_Delimited(view, state.view, path) != 0;
      break;
  }
  if (written) {
    // The message belongs to the view when there is one and to the frame otherwise.
    MsgBox_StringId(view != nullptr ? view : frame, kMsgExported, MB_OK | MB_ICONINFORMATION);
  }
}

// Works in two passes: the first switch handles the ids that need no file, and the rest go on only
// with a file open. A new command that uses the file belongs in the second switch.
void Frame_Maintenance(HWND frame, FrameState& state, int id) {
  // Commands that need no family file.
  switch (id) {
    case 702:
      Cache_Check(1);
      return;
    case 712:
      return;
    case 715:
      MessageBox(frame, "Hello from the Genvora team.", Gvx_GetAppName(), MB_OK);
      return;
    case 717:
      start_cd_writer();
      return;
    default:
      break;
  }
  FamilyFile* file = state.current.file;
  // Every case below relies on this test and uses the file without checking it again.
  if (file == nullptr) return;
  HWND view = state.view_window;
  switch (id) {
    case 700:
      Prefs_EnableLocaleSort(file);
      return;
    case 708:
      Prefs_DisableLocaleSort(file);
      return;
    case 701:
      Index_CheckAll(file, 1);
      return;
    case 703:
      // Views 5, 6, 9 and 10 and the inclusive range from kViewKindKinshipRelationshipsOnly to
      // kViewKindAlternateFactsReport get the message; for other views the command does nothing.
      if (view != nullptr && (one_of(static_cast<int>(state.view), {5, 6, 9, 10}) ||
                              (state.view >= kViewKindKinshipRelationshipsOnly &&
                               state.view <= kViewKindAlternateFactsReport))) {
        PostMessage(view, kMsgViewMaintenance, 0, 0);
      }
      return;
    case 704:
      DB_ShowCounters(file);
      return;
    case 705:
    case 713:
      // The question comes up only while one of the two Kithseek views is shown; then any answer
      // but Yes stops the check. Otherwise the dialog opens at once.
      if (kithseek_report_shown(state) &&
          MsgBox_StringId(frame, kMsgCheckWhileKsShown, MB_YESNO | MB_ICONSTOP,
                          view_name(state.view)) != IDYES) {
        return;
      }
      if (id == 705) {
        Check_RunDialog(frame, file);
      } else {
        Check_RunFixerDialog(frame, file);
      }
      return;
    case 706:
      // Nothing happens unless [RandomEdit] Seed names a seed: a user's file is never edited.
      if (state.view == kViewKindScrapbook) {
        // Scrapbook_ViewOf can give null, in which case no edit is made.
        if (ScrapbookView* scrapbook = Scrapbook_ViewOf(state.view_window))
          RandomEdit_Scrapbook(scrapbook);
      } else if (state.view == kViewKindFamilyPage) {
        RandomEdit_Run(state, state.view);
      }
      return;
    case 707:
      // Opens a new undo step, so that clearing the flags is not joined to the step before it.
      Undo_Begin(file, 0);
      Group_ClearFlags(file, kGroupCommon);
      return;
    case 709: {
      const std::uint32_t couples = Mrg_CountRelatedCouples(file);
      const std::string text = osprintf_string("RNQ: %lu / %lu", couples, Ind_InUseCount(file));
      MessageBox(frame, text.c_str(), Gvx_GetAppName(), MB_OK);
      return;
    }
    case 711:
    case 716:
      kithseek_delete(frame, state, id);
      return;
    case 714:
      Frame_CompactCommand(frame, state);
      return;
    default:
      return;
  }
}

// True means that the id belongs to this table, not that something was done: a missing file, a
// missing hook or a refusal by the user also returns true. Id 710, for instance, has no case in
// Frame_Maintenance and still counts as handled.
bool Frame_RunOwnCommand(HWND frame, FrameState& state, int id, HWND control, int code) {
  const ShellCommandHooks& h = hooks();
  FrameDoc& doc = state.current;
  FamilyFile* file = doc.file;
  HWND view = state.view_window;
  if (id >= 700 && id <= 717) {
    Frame_Maintenance(frame, state, id);
    return true;
  }
  if (id >= 600 && id <= 609) {
    rebuild_command(state, id);
    return true;
  }
  if (id >= 658 && id <= 662) {
    Frame_ExportView(frame, state, id);
    return true;
  }
  if (book_command(frame, state, id, control)) return true;
  if (Frame_RunIndividualCommand(frame, state, id)) return true;
  switch (id) {
    case 125:
      if (file != nullptr) {
        // The dialog looks for objects when opened over the scrapbook and for individuals over any
        // other view.
        FindDlg_Open(&state.search, view, file, kFindOpen,
                     state.view == kViewKindScrapbook ? kFindKindObject : kFindKindIndividual);
      }
      return true;
    case 126:
      if (file != nullptr) DataErrDlg_Run(frame, file, view);
      return true;
    case 132:
    case 677:
      // Offered by the Edit menu only while the copy is there; asked first.
      if (const int which = id == 132 ? kFamCopyMerge : kFamCopyPaste;
          file != nullptr && FamCopy_Exists(doc.file_path.data(), which)) {
        // Takes the address of doc.file and so can put another file there; the local file pointer
        // must not be used after this call.
        FamCopy_Restore(&doc, &doc.file, 1, which);
      }
      return true;
    case 133:
      if (h.MasterSources_Edit != nullptr && file != nullptr) {
        // Editing is barred by either condition: a read-only file, or a document in CD tree mode.
        h.MasterSources_Edit(frame, view, file, read_only(state) || doc.cd_tree_mode);
      }
      return true;
    case 135:
      Frame_SpellCheckAll(frame, state);
      return true;
    case 138:
      if (h.Todo_New != nullptr && file != nullptr) h.Todo_New(view, file, state.view);
      return true;
    case 215: {
      const auto agree = Shell_Hooks().objects_prepare_file;
      // A missing hook counts as consent. A refusal ends the command before the slide show is
      // prepared.
      if (agree != nullptr && !agree(state, true)) return true;
      if (file != nullptr && Scrapbook_Play(frame, file)) {
        // The switch waits for Scrapbook_Play to succeed, so a failure leaves the present view up.
        // This is the one switch here that passes false for history.
        switch_to(frame, kViewKindSlideShow, false);
      }
      return true;
    }
    case 218:
    case 618:
    case 619:
      scrapbook_command(frame, state, id, control, code);
      return true;
    case kCmdInsertObject:
    case kCmdInsertPicture:
      // The scrapbook inserts at its selected cell and a box tree places the picture on the
      // chart; elsewhere the item goes to the end of the current individual's scrapbook.
      if (view != nullptr && (state.view == kViewKindScrapbook ||
                              (id == kCmdInsertPicture && View_IsBoxTreeKind(state.view)))) {
        Window_SendMessage(view, WM_COMMAND, MAKEWPARAM(id, code),
                           reinterpret_cast<LPARAM>(control));
      } else if (id == kCmdInsertObject) {
        Frame_InsertObject(frame, state);
      } else {
        Frame_InsertPicture(frame, state);
      }
      return true;
    case kCmdInsertPhotoCd:
      // Like a picture from a file: into the scrapbook's selected cell, or onto the chart.
      if (view != nullptr && (state.view == kViewKindScrapbook || View_IsBoxTreeKind(state.view))) {
        Window_SendMessage(view, WM_COMMAND, MAKEWPARAM(id, code),
                           reinterpret_cast<LPARAM>(control));
      } else {
        Frame_InsertPhotoCd(frame, state);
      }
      return true;
    case 265:
      if (file != nullptr) RelCalc_Command(frame);
      return true;
    case 266:
      Soundex_Command(frame);
      return true;
    case 267:
      DateCalc_Run(frame, 0, false, 0, 0, 0, 0);
      return true;
    case 330:
      preferences(frame, state);
      return true;
    case 331:
      Frame_PrivatizeCommand(frame, state);
      return true;
    case 111:
    case 114:
    case 115:
    case 116:
      Frame_ContributeCommand(frame, state, id);
      return true;
    case kCmdCustomizeToolbar:
      // The dialog's parent is the main window, as the tool bar's customisation has it.
      Tbar_Customize(frame, doc.tool_bar, state.view);
      return true;
    case 654:
      if (file == nullptr) return true;
      // The present view has to agree to be left before the dialog opens; a 0 stops the command
      // while nothing has changed.
      if (Frame_LeaveView(state, frame, kViewKindFamilyPage) == 0) return true;
      if (SrchRpl_FrameDialog(frame, &state.replace, file)) {
        // Goes back through the frame's WM_COMMAND handling, so the run takes the file from the
        // state afresh instead of using the pointer held here.
        SendMessage(frame, WM_COMMAND, kCmdFindAndReplaceRun, 0);
      }
      return true;
    case kCmdFindAndReplaceRun:
      if (file == nullptr) return true;
      SrchRpl_FrameRun(frame, &state.replace, file);
      // Follows the replace run, so the Family Page is shown after the replacements have been
      // made.
      switch_to(frame, kViewKindFamilyPage, true);
      return true;
    case 671:
    case 672:
    case 673:
    case 674:
      // The four ids become the numbers 0 to 3; 673, for example, passes 2.
      Frame_CopyIndividuals(frame, view, file, id - 671);
      return true;
    case 675:
      Frame_PasteIndividuals(frame, view, file);
      return true;
    case 12001:
    case 12002:
    case 12003:
    case 12004:
      // These arm the record store's fault injection. Only the program's own tests may reach
      // the occurrence counter (HitCount_Command); a command never does.
      return true;
    default:
      return false;
  }
}
