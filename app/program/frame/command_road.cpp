/*
 * Decides which code carries out a command that reaches the main frame. Frame_OnCommand walks a
 * chain of numbered tests whose order settles who gets an id: the view is asked at two points and
 * the frame's own tables come late, so a view can take a command before the frame does. View
 * commands pass through Frame_CommandViewKind, a lookup, and Frame_ViewForCommand, which adds the
 * checks that may talk to the user. The help flags in the frame's state join the two entry points:
 * Frame_OnHelpMessage sets them, and the road clears them once it has turned a command into a help
 * request.
 */
#include "app/program/frame/command_road.h"

#include <cstdlib>
#include <cstring>

#include "app/charts/allinone/allinone_chart.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/names/prefs.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/frame_commands.h"
#include "app/program/frame/view_switch.h"
#include "app/program/internet/inet_menu.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/help/about_box.h"
#include "app/shell/help/file_status.h"
#include "app/shell/help/user_info.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/family_file.h"
#include "app/views/window/view_kinds.h"
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/drives.h"
#include "wrapper/help.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kCmdPrint = 106;
constexpr int kCmdBatchPrint = 107;
constexpr int kCmdNewBook = 399;

constexpr unsigned kMsgGuideMissing = 214;
constexpr unsigned kOnlineHelpAddress = 2016;
constexpr unsigned kCdHelpFile = 93470;
// Start of a run of name strings indexed by view kind: kind 52 reads string 1300.
constexpr unsigned kViewNames = 1248;
constexpr unsigned kMsgReadOnlyView = 5187;
constexpr unsigned kMsgCdTreeView = 5186;
constexpr unsigned kMsgBooksReadOnly = 4768;
constexpr unsigned kMsgBooksCdTree = 4769;
// Equal to kViewNames + 56, and 56 is the kind that command 420 maps to, so its refusal names the
// same string refuse_view would load.
constexpr unsigned kMapName = 1304;

// Posted rather than sent, so the help opens only after the current command has returned; when
// HelpMessage() gives 0 the request is dropped.
void post_help(HWND frame, WPARAM wparam, LPARAM lparam) {
  if (HelpMessage() != 0) PostMessage(frame, HelpMessage(), wparam, lparam);
}

// Rebuilds the original message with the id in the low word and the code in the high word. Without
// a view window the command is dropped.
void hand_to_view(FrameState& state, int id, HWND control, int code) {
  if (state.view_window == nullptr) return;
  Window_SendMessage(state.view_window, WM_COMMAND, MAKEWPARAM(id, code),
                     reinterpret_cast<LPARAM>(control));
}

// Undo first closes the find window of the frame's search and drops its results.
void reset_search_for_undo(FrameState& state, int id) {
  if (id != kCmdEditUndo) return;
  FindDlg_Open(&state.search, state.view_window, state.current.file, kFindFree, kFindKindNone);
}

// With no file open the answer is false, so callers that need a file must test for one themselves.
bool read_only_file(FrameState& state) {
  return state.current.file != nullptr && DB_IsReadOnly(state.current.file);
}

void refuse_view(HWND frame, unsigned message, int kind) {
  MsgBox_StringId(frame, message, MB_OK | MB_ICONEXCLAMATION,
                  String_Load(kViewNames + static_cast<unsigned>(kind)));
}

// The statistics of the current family file, named as the title bar names it.
void file_status(HWND frame, FrameDoc& doc) {
  const char* path = doc.file != nullptr ? doc.file_path.data() : "";
  // A path without a slash is used whole; "/data/smith.x" is shown as "smith.x".
  const char* slash = std::strrchr(path, '/');
  FileStatus_Box(frame, doc.file, doc.data_folder.data(), path, slash != nullptr ? slash + 1 : path,
                 AllInOne_CountGenerations);
}

// Runs a command of the Help group; false for ids of the range without a row.
bool run_help_command(HWND frame, FrameState& state, int id, int code) {
  auto usage = [](const char* name) { Aq_record_event("Menu->Help", name); };
  FrameDoc& doc = state.current;
  switch (id) {
    case 348:
      usage("");
      // For this id the code carries a help context instead of a notification, and the topic
      // depends on the view shown.
      Help_ShowTopic(TranslateHelpMessage(static_cast<std::uint32_t>(code), state.view));
      return true;
    case 350:
      usage("Contents");
      Help_ShowTopic(kHelpTopicContents);
      return true;
    case 351:
      usage("Search");
      Help_ShowTopic(kHelpTopicSearch);
      return true;
    case 352:
      usage("How to Use Help");
      Help_ShowTopic(kHelpTopicHelpOnHelp);
      return true;
    case 353:
      usage("Fam. File Status");
      file_status(frame, doc);
      return true;
    case 354:
      usage("System Info");
      SysInfo_Box(frame, doc.file, state.view, doc.data_folder.data());
      return true;
    case 355:
      usage("About GVQ");
      About_Box(frame);
      return true;
    case 356:
      usage("Help via Shift F1");
      post_help(frame, kHelpFromMenu, 0);
      return true;
    case 357: {
      usage("Guide");
      char path[kFramePathSize];
      // Asks again until the CD is found or the user cancels; a cancel still counts as a performed
      // command.
      while (!App_FindKithseekCd(path)) {
        if (MsgBox_StringId(frame, kMsgGuideMissing, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
          return true;
        }
      }
      Help_ShowTopic(kHelpTopicGuide);
      return true;
    }
    case 360:
      usage("User Info");
      UserInfoStatic_Box(frame, state);
      return true;
    case 363:
      usage("Getting Started");
      Help_ShowTopic(kHelpTopicTutorial);
      return true;
    case 364:
      Online_Execute(String_Load(kOnlineHelpAddress), 1);
      return true;
    case 495:
      Help_ShowTopic(kHelpTopicOnline);
      return true;
    case 1026: {
      char path[kFramePathSize];
      const std::string name = String_Load(kCdHelpFile);
      // The browser starts only if the file was found, but the command counts as performed either
      // way.
      if (GetCDRomFilePath(frame, name.c_str(), path)) Online_ExecuteURL(path);
      return true;
    }
    // Frame_IsHelpCommand accepts the whole range 348 to 364, so ids such as 349 or 358 arrive
    // here. False matters while the view refuses: Frame_OnCommand then posts the view a closing
    // message.
    default:
      (void)doc;
      return false;
  }
}

// The frame's own commands (after the Help and Internet groups); false for ids it leaves to the
// view.
bool run_frame_command(HWND frame, FrameState& state, int id, HWND control, int code) {
  // Three outcomes: a positive kind is switched to, 0 means the command was dealt with here and
  // must not travel on to the view, and -1 lets the next tests look at the id.
  const int view = Frame_ViewForCommand(frame, state, id);
  if (view > 0) {
    // Command 244 is the one id whose switch passes false for history.
    const bool history = id != 244;
    Frame_SwitchView(frame, view, true, true, true, true, history);
    return true;
  }
  if (view == 0) return true;
  if (Frame_IsFileCommand(id)) {
    Frame_FileCommand(frame, id);
    return true;
  }
  return Frame_RunOwnCommand(frame, state, id, control, code);
}

}  // namespace

bool Frame_IsHelpCommand(int id) { return (id >= 348 && id <= 364) || id == 495 || id == 1026; }

// Shares no id with the Help group: 495 lies in a gap here because Frame_IsHelpCommand claims it.
bool Frame_IsInternetCommand(int id) {
  return id == 229 || (id >= 438 && id <= 441) || (id >= 449 && id <= 491) || id == 493 ||
         id == 494 || id == 496;
}

// Mostly a fixed table, but 205, 208 and 211 read the open file's preferences and fall back to 6,
// 9 and 41 without a file, while 397 and 398 return the page last recorded in the state. Several
// ids can share a kind: 241 yields 41, as 211 does by default.
int Frame_CommandViewKind(const FrameState& state, int id) {
  FamilyFile* file = state.current.file;
  switch (id) {
    case 201:
      return 2;
    case 202:
      return 3;
    case 203:
      return 4;
    case 204:
      return 5;
    case 206:
      return 7;
    case 207:
      return 8;
    case 209:
      return 10;
    case 205:
      return file != nullptr ? Prefs_GetWord120(file) : 6;
    case 208:
      return file != nullptr ? Prefs_GetWord122(file) : 9;
    case 211: {
      const int format = file != nullptr ? Prefs_GetGenRptFormat(file) : 41;
      // Only 42 and 43 are taken over from the preference; a stored 44, for example, gives 41.
      return format == 42 || format == 43 ? format : 41;
    }
    case 210:
      return kViewKindBooksWindow;
    case 218:
      return kViewKindScrapbook;
    case 219:
      return 22;
    case 236:
      return 33;
    case 237:
      return 34;
    case 238:
      return 52;
    case 239:
      return 44;
    case 240:
      return 45;
    case 241:
      return 41;
    case 242:
      return 42;
    case 243:
      return 43;
    case 244:
      return 46;
    case 246:
      return 53;
    case 247:
      return 51;
    case 248:
      return 9;
    case 249:
      return 35;
    case 397:
      return state.last_ind_page;
    case 398:
      return state.last_mrg_page;
    case 412:
      return 47;
    case 413:
      return 48;
    case 414:
      return 49;
    case 418:
      return 54;
    case 419:
      return 55;
    case 420:
      return 56;
    case 421:
      return 57;
    case 422:
      return 58;
    case 423:
      return 59;
    case 428:
      return 61;
    case 433:
      return 12;
    default:
      // Two runs of ids map onto consecutive kinds: 220 to 228 give 24 to 32, and 390 to 396 give
      // 13 to 19, so 392 becomes 15.
      if (id >= 220 && id <= 228) return id - 220 + 24;
      if (id >= 390 && id <= 396) return id - 390 + 13;
      return -1;
  }
}

// Can show message boxes and even send another command, so call it only when a command is really
// being carried out; Frame_CommandViewKind answers without side effects.
int Frame_ViewForCommand(HWND frame, FrameState& state, int id) {
  // The scrapbook's command runs its own road (it may go to the scrapbook shown).
  if (id == 218) return -1;
  const int kind = Frame_CommandViewKind(state, id);
  if (kind < 0) return -1;
  // A view not built yet is greyed in the menu; its key or button does nothing either.
  if (!Frame_ViewKindBuilt(kind)) return 0;
  FamilyFile* file = state.current.file;
  switch (id) {
    case 420:
      if (read_only_file(state)) {
        MsgBox_StringId(frame, kMsgReadOnlyView, MB_OK | MB_ICONEXCLAMATION, String_Load(kMapName));
        return 0;
      }
      return kind;
    case 238:
    case 421:
    case 422:
      if (read_only_file(state) || state.current.cd_tree_mode) {
        // When the file is read-only and a CD tree is shown as well, the read-only message wins.
        refuse_view(frame, read_only_file(state) ? kMsgReadOnlyView : kMsgCdTreeView, kind);
        return 0;
      }
      return kind;
    case 210: {
      // The hook may be unset; that is treated like a file without books.
      const auto books = Shell_Hooks().commands.Book_Count;
      if (file != nullptr && books != nullptr && books(file) != 0) return kind;
      if (!read_only_file(state) && !state.current.cd_tree_mode) {
        // With no book to show, the command for a new book is sent instead. It runs down the whole
        // road, nested inside this call, before the 0 below ends the outer command.
        SendMessage(frame, WM_COMMAND, kCmdNewBook, 0);
      } else if (file != nullptr) {
        MsgBox_StringId(frame, read_only_file(state) ? kMsgBooksReadOnly : kMsgBooksCdTree,
                        MB_OK | MB_ICONEXCLAMATION);
      }
      return 0;
    }
    default:
      return kind;
  }
}

// Clears the flags only. The pointer goes back to the arrow through the kHelpEscape message.
void Frame_LeaveHelpMode(FrameState& state) {
  state.current.help_mode = 0;
  state.current.help_mode2 = 0;
}

void Frame_OnCommand(HWND frame, int id, HWND control, int code) {
  FrameState* found = Frame_GetState(frame);
  if (found == nullptr) return;
  FrameState& state = *found;
  FrameDoc& doc = state.current;

  // 1. Nothing runs while the progress box runs.
  if (WaitBox_ActiveRanges() > 0) {
    MessageBeep(0);
    return;
  }
  // 2. A tool-bar button names its command.
  if (control != nullptr && (control == doc.tool_bar || control == doc.vtool_bar)) {
    // Only code 0 is a button press; other notifications of the bars end here.
    if (code != 0) return;
    if (doc.help_mode != 0) {
      post_help(frame, 0, static_cast<LPARAM>(kHelpTopicToolBar));
      Frame_LeaveHelpMode(state);
      return;
    }
    const LRESULT button = Window_SendMessage(control, kTbarMsgPressedCommand, 0, 0);
    // The button's command starts again at the top of the road with no control and code 0, so it
    // gets the same checks as a menu command.
    SendMessage(frame, WM_COMMAND, LOWORD(static_cast<std::uintptr_t>(button)), 0);
    return;
  }
  // 3. Edit commands go to the tool bar's name field while it holds the focus.
  if (doc.tool_bar != nullptr && IsWindow(doc.tool_bar) && state.focus_window == doc.tool_bar &&
      (id == kCmdEditUndo || id == kCmdEditCut || id == kCmdEditCopy || id == kCmdEditPaste ||
       id == kCmdEditDelete)) {
    Window_SendMessage(doc.tool_bar, WM_COMMAND, MAKEWPARAM(id, code),
                       reinterpret_cast<LPARAM>(control));
    return;
  }
  // 4. The view's first claim.
  HWND view = state.view_window;
  // The last argument tells the view which claim this is, 0 here and 1 in step 7. In help mode the
  // first claim is skipped.
  if (view != nullptr && doc.help_mode == 0 &&
      Window_SendMessage(view, kMsgViewTakesCommand, static_cast<WPARAM>(id), 0) != 0) {
    // Comes before the hand-over because hand_to_view sends the command and the view acts on it at
    // once.
    reset_search_for_undo(state, id);
    hand_to_view(state, id, control, code);
    return;
  }
  // 5. A view that refuses (an entry it cannot accept) lets only the Help group run.
  const bool refused = view != nullptr && Window_SendMessage(view, kMsgViewMayAct, 0, 0) == 0;
  // The wParam of kMsgViewMayAct forms a small protocol: 0 asks, 3 opens the refused stretch and 2
  // closes it. Each exit below that a refused command can take must send the 2.
  if (refused) Window_SendMessage(view, kMsgViewMayAct, 3, 0);
  // 6. The Help group.
  bool performed = false;
  if (Frame_IsHelpCommand(id)) {
    // In help mode these ids explain themselves instead of running; the rest of the group, such as
    // 356 or 1026, still runs.
    const bool help_topic_of_item = (id >= 350 && id <= 355) || id == 360;
    if (doc.help_mode != 0 && help_topic_of_item) {
      // A menu command has code 0, so Frame_OnHelpMessage reaches its default case and takes the
      // id in lParam as the help context.
      post_help(frame, static_cast<WPARAM>(code), id);
      Frame_LeaveHelpMode(state);
      if (refused) Window_SendMessage(view, kMsgViewMayAct, 2, 0);
      return;
    }
    performed = run_help_command(frame, state, id, code);
  }
  if (refused) {
    Window_SendMessage(view, kMsgViewMayAct, 2, 0);
    // Posted so that the view gets it after this command has returned, and only if the Help group
    // did nothing.
    if (!performed) PostMessage(view, kMsgViewMayAct, 1, 0);
    return;
  }
  // 7. The view's second claim.
  if (view != nullptr && IsWindow(view) &&
      Window_SendMessage(view, kMsgViewTakesCommand, static_cast<WPARAM>(id), 1) != 0) {
    reset_search_for_undo(state, id);
    hand_to_view(state, id, control, code);
    return;
  }
  // 8. In help mode a command shows its help instead.
  if (doc.help_mode != 0) {
    post_help(frame, static_cast<WPARAM>(code), id);
    Frame_LeaveHelpMode(state);
    return;
  }
  // 9. The Internet menu.
  if (Frame_IsInternetCommand(id)) {
    InetMenu_Command(frame, state.view_window, id);
    return;
  }
  // 10. The frame's own commands.
  if (run_frame_command(frame, state, id, control, code)) return;
  // 11. Everything else belongs to the view.
  if (state.view_window != nullptr && (id == kCmdPrint || id == kCmdBatchPrint)) {
    Aq_record_event(id == kCmdPrint ? "Print" : "Batch Print",
                    Frame_ViewUsageName(state.view).c_str());
  }
  hand_to_view(state, id, control, code);
}

// Both flags are cleared before the message is looked at, so at most one of them is set
// afterwards, whichever mode was on before.
void Frame_OnHelpMessage(HWND frame, WPARAM wparam, LPARAM lparam) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr) return;
  Frame_LeaveHelpMode(*state);
  switch (wparam) {
    case kHelpFromMenu:
      state->current.help_mode = 1;
      if (state->current.help_cursor != nullptr) SetCursor(state->current.help_cursor);
      return;
    case 8001:
      state->current.help_mode2 = 1;
      return;
    case kHelpEscape:
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return;
    case 2:
      Help_ShowTopic(TranslateHelpMessage(state->current.last_menu_item, state->view));
      return;
    default: {
      const auto context = static_cast<std::uint32_t>(lparam);
      if (state->view == kViewKindArchiveCdViewer) {
        // The viewer's record tells which of its pages is shown; without a viewer window the
        // help is that of its first page.
        const KsViewRecord* record = KsView_FromState(View_GetState(state->view_window));
        const KsViewPages pages = record != nullptr ? KsView_Pages(record) : KsViewPages{};
        Help_ShowTopic(TranslateKSHelpMessage(context, pages, state->view));
      } else {
        Help_ShowTopic(TranslateHelpMessage(context, state->view));
      }
      return;
    }
  }
}
