#include "app/program/frame/frame_window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/names/name_key.h"
#include "app/names/prefs.h"
#include "app/program/frame/cd_tree_mode.h"
#include "app/program/frame/command_road.h"
#include "app/program/frame/document.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/frame_commands.h"
#include "app/program/frame/menu_state.h"
#include "app/program/frame/object_commands.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/program/internet/contribute.h"
#include "app/records/ind_links.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/menus_object.h"
#include "app/scrapbook/obj_site.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/bars/cue_card.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/feature_switches.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/shell/services/shell_services.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/store/attachment.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/async_select.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/end_signals.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/process.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/running_copies.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr COLORREF kPaletteRelative = 0x02000000;
constexpr unsigned kMsgLocaleChanged = 189;
constexpr unsigned kMsgEndSessionRefused = 6121;
constexpr unsigned kOptionsSectionString = 6112;
constexpr unsigned kBackupOnCloseString = 6124;
constexpr unsigned kOverwriteConfirmString = 6125;
constexpr std::uint32_t kHelpTopicFrameClick = 10000;
constexpr unsigned kMenuPromptBase = 3420;
// The Internet menu's prompts, kept by the online layer in the INI file.
constexpr unsigned kFirstInternetPrompt = 3886;
constexpr unsigned kLastInternetPrompt = 3911;
constexpr int kLabelToolBarTemplate = 254;
constexpr int kLabelVToolBarTemplate = 255;

struct CachedColor {
  const char* key;
  const char* palette_key;
  COLORREF fallback;
  bool read = false;
  COLORREF value = 0;
};
CachedColor fampage_color{"FamPagColor", "FamPagPalette", RGB(250, 246, 199)};
CachedColor readonly_color{"FamPagColorRO", "FamPagPaletteRO", RGB(207, 232, 255)};
CachedColor private_color{"FamPagColorPRV", "FamPagPalettePRV", RGB(144, 200, 144)};

COLORREF load_color(CachedColor& c) {
  if (!c.read) {
    c.value = Ini_GetColor(Label(401), c.key, c.fallback);
    if (Ini_GetBool(Label(401), c.palette_key, 0)) c.value |= kPaletteRelative;
    c.read = true;
  }
  return c.value;
}

bool locale_message_shown = false;

// Takes every waiting message that no modeless dialog claims, so that work deferred with a
// posted 3029 runs once the frame is idle.
void pump_queue() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!Message_IsDialog(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

void defer_settings(HWND frame) {
  pump_queue();
  PostMessage(frame, kMsgFramePendingSettings, 0, 0);
}

// The radio-style dot on the View menu's choices.
void mark_view_choices(HWND frame) {
  HMENU menu = GetMenu(frame);
  if (menu == nullptr) return;
  for (int id : {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 218, 219, 238, 246,
                 247, 390, 391, 392, 393, 394, 395, 396, 418, 419, 421, 422, 423, 428}) {
    Menu_SetDotMark(menu, id);
  }
  Menu_SetPopupDotMark(menu, kPopupIndividualPages);
  Menu_SetPopupDotMark(menu, kPopupMarriagePages);
  if (!Feature_IsOff(kSwitchGenealogyReport)) Menu_SetDotMark(menu, 211);
  if (!Feature_IsOff(kSwitchMap)) Menu_SetDotMark(menu, 420);
}

// A frame that changes its width class gains or loses the buttons of the wider classes (a
// maximized start grows after the bars were first loaded): the bar takes its set again, and the
// buttons keep whether they were pressed or disabled; new ones are disabled when all were.
void refit_tool_bar(HWND bar, int old_width) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (rec == nullptr || Tbar_WidthClass(old_width) == Tbar_WidthClass(rec->width)) return;
  std::vector<int> disabled;
  std::vector<int> pressed;
  for (int i = 0; i < rec->count; ++i) {
    HWND button = GetDlgItem(bar, rec->first_id + i);
    if (button == nullptr) continue;
    if (!IsWindowEnabled(button)) disabled.push_back(rec->buttons[i].command);
    if (SendMessage(button, BM_GETCHECK, 0, 0) != 0) pressed.push_back(rec->buttons[i].command);
  }
  const bool all_disabled = rec->count > 0 && static_cast<int>(disabled.size()) == rec->count;
  auto holds = [](const std::vector<int>& list, int command) {
    return std::find(list.begin(), list.end(), command) != list.end();
  };
  Tbar_SetView(bar, kViewKindNone);
  for (int i = 0; i < rec->count; ++i) {
    HWND button = GetDlgItem(bar, rec->first_id + i);
    if (button == nullptr) continue;
    const int command = rec->buttons[i].command;
    EnableWindow(button, all_disabled || holds(disabled, command) ? FALSE : TRUE);
    if (holds(pressed, command)) SendMessage(button, BM_SETCHECK, 1, 0);
  }
}

// The status bar along the bottom, the tool bar across the top at the frame's width, and the
// vertical bar at the right edge between them.
void lay_out_bars(HWND frame, FrameState& state) {
  FrameDoc& doc = state.current;
  StatusBar_Layout(doc.status_bar);
  RECT client{};
  GetClientRect(frame, &client);
  const ToolbarRec* tools = Tbar_Record(doc.tool_bar);
  const int old_width = tools != nullptr ? tools->width : 0;
  Tbar_Move(doc.tool_bar, 0, 0, client.right);
  refit_tool_bar(doc.tool_bar, old_width);
  Tbar_Move(doc.vtool_bar, 0, 0, client.right);
}

// The status bar with one full-width pane and the three key panes, then the tool bar and the
// vertical tool bar, bound to the current document (which stays at its place in the record while
// they live), laid out for the frame's size so that the first set fits its width class, and
// loaded with the set of the remembered view. Either may be switched off and stay null.
void create_bars(HWND frame, FrameState& state) {
  FrameDoc& doc = state.current;
  doc.status_bar = StatusBar_Create(frame, kStatusKeyAll, {100});
  Tbar_Create(frame, Label(kLabelToolBarTemplate), &doc, 0);
  Tbar_Create(frame, Label(kLabelVToolBarTemplate), &doc, 1);
  lay_out_bars(frame, state);
  Tbar_SetView(doc.tool_bar, kViewKindNone);
  Tbar_SetView(doc.vtool_bar, kViewKindNone);
  // Picture buttons with a see-through face show the CD tree's background behind them.
  BmButton_SetBackgroundPainter(Frame_PaintBackground);
}

LRESULT on_create(HWND frame) {
  auto state = std::make_unique<FrameState>();
  FrameState_Init(state.get(), frame, true);
  SrchRpl_InitStateFor(&state->replace, state->search_text.data(), state->replace_text.data());
  // The program palette: one entry, the Family Page colour when it is palette-relative.
  LOGPALETTE palette{};
  palette.palVersion = 0x300;
  palette.palNumEntries = 1;
  if (Ini_GetBool(Label(401), "FamPagPalette", 0)) {
    const COLORREF c = Frame_LoadColors();
    palette.palPalEntry[0] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
  }
  state->palette = Palette_Create(&palette);
  state->fampage_brush = CreateSolidBrush(Frame_LoadColors());
  state->readonly_brush = CreateSolidBrush(Frame_LoadColorsRO());
  state->private_brush = CreateSolidBrush(Frame_LoadColorsPRV());
  Frame_ReadStartOptions(*state);
  state->removable_media = Ini_GetBool(Label(401), "RemovableMedia", 0) != 0;
  state->prev_view = 0;
  FrameState* record = state.release();
  Wnd_SetState(frame, record);
  mark_view_choices(frame);
  WaitBox_Create(&record->wait_box, frame);
  create_bars(frame, *record);
  Frame_RegisterDrops(frame);
  return 0;
}

void on_destroy(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  // The decorative animation draws on this window: it stops before the window goes.
  Anim_Stop();
  Frame_RevokeDrops(frame);
  // The running-copy socket no longer has a window to wake.
  WSAAsyncSelect(RunningCopies_ListenHandle(), frame, kMsgRunningCopyRequest, 0);
  if (state != nullptr) {
    if (File_CheckExt(state->current.file_path.data(), Label(337))) {
      Frame_UpdateRecentFiles(state);
    }
    History_Destroy(&state->current);
    // The find dialog points into the record: it goes first.
    FindDlg_Command(&state->search, nullptr, kFindFree, kFindKindNone, 0);
    // The individuals transfer file goes when this is the only running copy.
    if (wCheckNumGvxRunning() <= 1) ProgFile_DeleteIfUnlocked();
    Frame_FreeViewBlocks(*state);
    for (HBRUSH* brush : {&state->fampage_brush, &state->readonly_brush, &state->private_brush}) {
      if (*brush != nullptr) DeleteObject(*brush);
      *brush = nullptr;
    }
    if (state->palette != nullptr) DeleteObject(state->palette);
    Frame_FreeCdTreePictures(*state);
    // The bars point into the record: they go before it does.
    BmButton_SetBackgroundPainter(nullptr);
    for (HWND* bar :
         {&state->current.vtool_bar, &state->current.tool_bar, &state->current.status_bar}) {
      if (*bar != nullptr && IsWindow(*bar)) DestroyWindow(*bar);
      *bar = nullptr;
    }
    // A titles list held for the frame goes with it.
    NameKey_Free(static_cast<NameKeyContext*>(state->name_key_context));
    state->name_key_context = nullptr;
    Wnd_SetState(frame, nullptr);
    WaitBox_Forget(&state->wait_box);
    delete state;
  }
  // The menu goes with the window.
  PostQuitMessage(0);
}

// How many times an end request has cancelled the dialog in its way and come back.
int end_request_rounds = 0;
constexpr int kEndRequestRounds = 20;

// A signal asked the program to end (a logout, its terminal gone, Ctrl+C): the family file closes
// as File > Exit closes it, and with the main window the program ends. While a modal dialog or
// message box holds the frame disabled, it is cancelled first and the request comes back once its
// loop has returned; one that will not go is left after a bounded number of rounds.
void on_end_signal(HWND frame) {
  if (EndSignals_Take() != 0) end_request_rounds = 0;
  if (!IsWindowEnabled(frame) && end_request_rounds < kEndRequestRounds) {
    ++end_request_rounds;
    HWND active = GetActiveWindow();
    if (active != nullptr && active != frame) EndDialog(active, IDCANCEL);
    PostMessage(frame, kMsgFrameEndSignal, 0, 0);
    return;
  }
  SendMessage(frame, WM_CLOSE, 0, 0);
}

void on_size(HWND frame, FrameState& state) {
  lay_out_bars(frame, state);
  if (state.view_window != nullptr) Window_SendMessage(state.view_window, kMsgViewResized, 0, 0);
}

// True when the palette changed entries.
bool realize_palette(HWND frame, FrameState& state, bool background, bool repaint) {
  HPALETTE palette = Frame_ShownPalette(state);
  if (palette == nullptr) return false;
  if (Window_RealizePalette(frame, palette, background) < 1) return false;
  if (!repaint) return true;
  InvalidateRect(frame, nullptr, TRUE);
  for (HWND w : {state.view_window, state.current.tool_bar, state.current.vtool_bar}) {
    if (w != nullptr) InvalidateRect(w, nullptr, TRUE);
  }
  return true;
}

// The tool bar (for its collection background) and the view realize their own palettes.
void pass_palette_change(FrameState& state, WPARAM changed_by) {
  if (state.current.tool_bar != nullptr) {
    SendMessage(state.current.tool_bar, WM_PALETTECHANGED, changed_by, 0);
  }
  if (state.view_window != nullptr) {
    Window_SendMessage(state.view_window, WM_PALETTECHANGED, changed_by, 0);
  }
}

LRESULT on_sys_command(HWND frame, FrameState& state, WPARAM wparam, LPARAM lparam) {
  const WPARAM command = wparam;
  if (WaitBox_ActiveRanges() > 0 && (command & 0xFFF0) == SC_CLOSE) {
    MessageBeep(0);
    return 0;
  }
  if (state.current.help_mode != 0) {
    switch (command) {
      case SC_SIZE:
      case SC_MOVE:
      case SC_MINIMIZE:
      case SC_MAXIMIZE:
      case SC_NEXTWINDOW:
      case SC_PREVWINDOW:
      case SC_CLOSE:
      case SC_VSCROLL:
      case SC_HSCROLL:
      case SC_MOUSEMENU:
      case SC_KEYMENU:
      case SC_RESTORE:
      case SC_TASKLIST:
      case 0xF150:  // SC_HOTKEY
        MessageBeep(MB_ICONEXCLAMATION);
        Frame_LeaveHelpMode(state);
        if (HelpMessage() != 0) PostMessage(frame, HelpMessage(), kHelpEscape, 0);
        return 0;
      default:
        break;
    }
  }
  if ((command & 0xFFF0) == SC_CLOSE) {
    HWND view = state.view_window;
    if (view == nullptr || Window_SendMessage(view, kMsgViewMayAct, 0, 0) != 0) {
      SendMessage(frame, WM_CLOSE, 0, 0);
    } else {
      PostMessage(view, kMsgViewMayAct, 1, 0);
    }
    return 0;
  }
  return DefWindowProc(frame, WM_SYSCOMMAND, wparam, lparam);
}

LRESULT on_query_end_session(HWND frame, FrameState& state) {
  HWND popup = GetLastActivePopup(frame);
  const bool view_refuses = state.view_window != nullptr &&
                            Window_SendMessage(state.view_window, kMsgViewMayAct, 0, 0) == 0;
  if (ErrorGet() != 0 || popup != frame || view_refuses) {
    MessageBeep(0);
    ShowWindow(frame, IsIconic(frame) ? SW_RESTORE : SW_SHOW);
    BringWindowToTop(popup != nullptr ? popup : frame);
    MsgBox_StringId(nullptr, kMsgEndSessionRefused, MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
    if (view_refuses) PostMessage(state.view_window, kMsgViewMayAct, 1, 0);
    return 0;
  }
  // The session may end when the embedded objects can be let go without asking: objects still
  // open in their programs are closed, and the clipboard's object gives up its source.
  return Obj_PrepareFileClose(state.current.file, false, false) != 0 ? 1 : 0;
}

void on_pending_settings(HWND frame, FrameState& state) {
  HWND focus = GetFocus();
  const bool idle = ErrorGet() == 0 && !IsIconic(frame) && focus != nullptr &&
                    GetWindowThreadProcessId(focus, nullptr) == GetCurrentThreadId();
  if (!idle) {
    defer_settings(frame);
    return;
  }
  if (state.metrics_pending) {
    state.metrics_pending = false;
    const int view = state.view;
    Frame_SwitchView(frame, kViewKindNone, true, false, false, true, false);
    Frame_SwitchView(frame, view, true, false, false, false, false);
  }
  if (state.settings_pending) {
    state.settings_pending = false;
    Locale_ResetDecimal();
    Locale_ReadDecimal();
    PostMessage(frame, kMsgFrameLocaleChanged, 0, 0);
    if (state.view_window != nullptr) {
      Window_SendMessage(state.view_window, WM_WININICHANGE, 0, 0);
    }
  }
}

void on_menu_select(HWND frame, FrameState& state, WPARAM wparam, LPARAM lparam) {
  const UINT flags = HIWORD(wparam);
  auto menu = reinterpret_cast<HMENU>(lparam);
  int item = LOWORD(wparam);
  if (menu == nullptr && item == 0 && flags == 0) return;
  if (menu == nullptr && flags == 0xFFFF) {
    // The menu closed: the panes show their own texts again.
    StatusBar_EndPrompt(state.current.status_bar);
    if (state.focus_window != nullptr) PostMessage(state.focus_window, kMsgFocusRefresh, 1, 0);
    return;
  }
  bool is_popup = (flags & MF_POPUP) != 0;
  int popup_number = -1;
  if (is_popup && menu != nullptr) {
    if (HMENU sub = GetSubMenu(menu, item)) popup_number = Menu_GetPopupNumber(sub);
    item = 0;
  } else if (item == 0 && menu != nullptr) {
    // An item without a command prompts with the text of the menu it belongs to.
    popup_number = Menu_GetPopupNumber(menu);
    is_popup = true;
  }
  state.current.last_menu_item = static_cast<std::uint16_t>(item);
  const unsigned prompt = Frame_MenuPromptId(state.view, item, is_popup, popup_number, flags);
  (void)frame;
  if (prompt != 0) {
    StatusBar_ShowPrompt(state.current.status_bar, Frame_MenuPromptText(prompt).c_str());
  }
}

// The bubble-help question: the tool bar and the status bar answer for their own parts, the
// view for the rest; nothing while the frame is disabled or over the find window, except that
// the archive-CD viewer's Search Expert and copy dialogs, which keep the frame disabled while
// they are up, answer for themselves through the viewer.
LRESULT on_bubble_request(HWND frame, FrameState& state, WPARAM wparam, LPARAM lparam) {
  auto* request = reinterpret_cast<BubbleRequest*>(lparam);
  if (request == nullptr) return 0;
  if (!IsWindowEnabled(frame)) {
    const KsViewRecord* viewer =
        state.view_window != nullptr ? KsView_FromState(View_GetState(state.view_window)) : nullptr;
    if (viewer == nullptr || viewer->expertWindow == nullptr) return 0;
    return Window_SendMessage(state.view_window, kMsgBubbleRequest, wparam, lparam);
  }
  if (HWND find = state.search.dialog; find != nullptr && IsWindow(find)) {
    RECT r{};
    GetWindowRect(find, &r);
    if (request->x >= r.left && request->x < r.right && request->y >= r.top &&
        request->y < r.bottom) {
      return 0;
    }
  }
  FrameDoc& doc = state.current;
  if (doc.tool_bar != nullptr && SendMessage(doc.tool_bar, kMsgBubbleRequest, 0, lparam) != 0) {
    return 1;
  }
  if (StatusBar_BubbleQuery(doc.status_bar, state.view, request)) return 1;
  if (state.view_window == nullptr) return 0;
  return Window_SendMessage(state.view_window, kMsgBubbleRequest, wparam, lparam);
}

LRESULT on_outside_query(FrameState& state, UINT message, WPARAM query, LPARAM value) {
  if (message == kMsgFrameOutsideQuery) {
    switch (query) {
      case 0:
        return 1;
      case 1:
        return state.view;
      case 7:
        return ErrorGet();
      default:
        break;
    }
  } else if (query == 2 && state.current.file != nullptr) {
    return Check_OpenLog(state.current.file, nullptr);
  }
  return state.view_window != nullptr ? Window_SendMessage(state.view_window, message, query, value)
                                      : 0;
}

// A block the sender allocated with the wrapper's allocator: the view sees it, then it is freed,
// also when there is no view.
void forward_block(FrameState& state, UINT message, LPARAM lparam) {
  void* block = reinterpret_cast<void*>(lparam);
  if (state.view_window != nullptr) Window_SendMessage(state.view_window, message, 0, lparam);
  if (block != nullptr) Far_Free(&block);
}

// The attachments of a ring handed over one by one to the view, each removed from its owner
// afterwards, inside one undo step. The block {family file, attachment} is freed in every case.
struct AttachmentBlock {
  FamilyFile* file;
  std::uint32_t attachment;
};
void on_attachment_ring(FrameState& state, LPARAM lparam) {
  auto* block = reinterpret_cast<AttachmentBlock*>(lparam);
  struct Free {
    void* block;
    ~Free() {
      if (block != nullptr) Far_Free(&block);
    }
  } free_block{block};
  if (block == nullptr || ErrorGet() != 0 || block->file == nullptr) return;
  FamilyFile* file = block->file;
  Undo_Begin(file, 0);
  std::uint32_t current = block->attachment;
  while (current != 0) {
    const std::uint32_t next = Attch_GetRingNext(file, current, ATTCH_OBJ_OTHER);
    block->attachment = current;
    if (state.view_window != nullptr) {
      Window_SendMessage(state.view_window, kMsgViewAttachment, 0, lparam);
    }
    if (const std::uint32_t ind = Attch_GetIndOwner(file, current, ATTCH_IND_OWNER)) {
      Ind_RemoveAttachRef(file, ind, current);
    } else if (const std::uint32_t mrg = Attch_GetMrgOwner(file, current, ATTCH_MRG_OWNER)) {
      Mrg_RemoveAttachRef(file, mrg, current);
    }
    if (next == current) break;
    current = next;
  }
  Undo_Begin(file, 0);
  if (state.view_window != nullptr) Window_SendMessage(state.view_window, kMsgViewRebuild, 0, 0);
}

// While a rebuild (2025) still waits in the queue, the lift waits behind it.
void on_lift_undo_suspension(HWND frame, FrameState& state) {
  MSG waiting;
  if (state.view_window != nullptr &&
      PeekMessage(&waiting, state.view_window, kMsgViewRebuild, kMsgViewRebuild, PM_NOREMOVE)) {
    PostMessage(frame, kMsgFrameLiftUndoSuspension, 0, 0);
    return;
  }
  if (state.current.file != nullptr) DB_SetNoUndo(state.current.file, 0);
}

// The family group sheet to a file, for the views that show one.
LRESULT on_group_sheet_to_file(FrameState& state, LPARAM lparam) {
  const auto* path = reinterpret_cast<const char*>(lparam);
  int mode = 0;
  if (state.view == kViewKindFamilyPage) {
    if (state.view_window != nullptr) Window_SendMessage(state.view_window, kMsgViewSuspend, 0, 0);
    mode = 1;
  } else if (state.view == kViewKindIndividualFacts || state.view == kViewKindAddress ||
             state.view == kViewKindMedical || state.view == kViewKindLineage) {
    mode = 2;
  } else if (state.view == kViewKindMarriageFacts) {
    mode = 3;
  }
  if (mode == 0) return 0;
  return Frame_GroupSheet(state, mode, false, path);
}

LRESULT on_focus_report(HWND frame, FrameState& state, WPARAM wparam, LPARAM lparam) {
  (void)frame;
  if (wparam != 2) return 0;
  auto window = reinterpret_cast<HWND>(lparam);
  if (state.focus_window != nullptr && state.focus_window != window &&
      IsWindow(state.focus_window)) {
    Window_SendMessage(state.focus_window, kMsgFocusTakenOver, 0, 0);
  }
  state.focus_window = window;
  HWND focus = GetFocus();
  if (window != nullptr && focus != window && !IsChild(window, focus)) SetFocus(window);
  return 0;
}

LRESULT frame_message(HWND frame, FrameState& state, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND view = state.view_window;
  switch (message) {
    case WM_SIZE:
      on_size(frame, state);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE && !IsIconic(frame)) SetFocus(frame);
      return DefWindowProc(frame, message, wparam, lparam);
    case WM_SETFOCUS:
      // A lock key may have changed while another program had the keyboard.
      StatusBar_RefreshAllKeys();
      if (view != nullptr) SetFocus(view);
      if (state.settings_pending || state.metrics_pending) defer_settings(frame);
      return 0;
    case WM_CLOSE:
      Frame_CloseFile(frame, false);
      return 0;
    case WM_QUERYENDSESSION:
      return on_query_end_session(frame, state);
    case WM_ENDSESSION:
      // Systems of the NT family restart nothing by themselves: no RunOnce value is written.
      if (wparam != 0) SendMessage(frame, WM_CLOSE, 0, 0);
      return 0;
    case WM_ERASEBKGND:
      return Frame_EraseBackground(frame, reinterpret_cast<HDC>(wparam));
    case WM_SYSCOLORCHANGE:
      if (Paint_Allowed()) {
        Brush_SysColorChange();
        if (view != nullptr) Window_SendMessage(view, message, wparam, lparam);
      }
      return 0;
    case WM_WININICHANGE:
      if (wparam == 42 || wparam == 44) {
        state.metrics_pending = true;
      } else {
        state.settings_pending = !state.exporting;
      }
      return 0;
    case WM_SETCURSOR:
      if (state.current.help_mode != 0) {
        SetCursor(state.current.help_cursor);
        return 1;
      }
      return DefWindowProc(frame, message, wparam, lparam);
    case WM_INITMENU:
      if (state.current.help_mode != 0) SetCursor(state.current.help_cursor);
      return 1;
    case WM_MOUSEACTIVATE:
      if (GetActiveWindow() == frame) return DefWindowProc(frame, message, wparam, lparam);
      return LOWORD(lparam) == HTCLIENT ? MA_ACTIVATEANDEAT : MA_ACTIVATE;
    case WM_DISPLAYCHANGE:
      defer_settings(frame);
      return 0;
    case WM_COMMAND:
      Frame_OnCommand(frame, LOWORD(wparam), reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      return 0;
    case WM_RENDERFORMAT:
      // Another program reads the picture copied from a scrapbook or a chart.
      Ole_RenderClipboard(static_cast<UINT>(wparam));
      return 0;
    case WM_DESTROYCLIPBOARD:
      Obj_ResetGlobals();
      return 0;
    case WM_SYSCOMMAND:
      return on_sys_command(frame, state, wparam, lparam);
    case WM_INITMENUPOPUP:
      Frame_OnInitMenuPopup(frame, reinterpret_cast<HMENU>(wparam), LOWORD(lparam),
                            HIWORD(lparam) != 0);
      return 0;
    case WM_MENUSELECT:
      on_menu_select(frame, state, wparam, lparam);
      return 0;
    case WM_LBUTTONDOWN:
      if (state.current.help_mode != 0) {
        Frame_LeaveHelpMode(state);
        Help_ShowTopic(kHelpTopicFrameClick);
        return 0;
      }
      return DefWindowProc(frame, message, wparam, lparam);
    case WM_QUERYNEWPALETTE:
      if (!realize_palette(frame, state, false, true)) {
        pass_palette_change(state, reinterpret_cast<WPARAM>(frame));
      }
      return 1;
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wparam) != frame) {
        realize_palette(frame, state, true, true);
        pass_palette_change(state, wparam);
      }
      return 0;
    case kMsgBubbleRequest:
      return on_bubble_request(frame, state, wparam, lparam);
    case kMsgFrameViewArea: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      GetClientRect(frame, rect);
      if (state.current.tool_bar != nullptr) {
        rect->top = Window_Bottom(state.current.tool_bar, frame);
      }
      if (state.current.status_bar != nullptr) {
        rect->bottom = Window_Top(state.current.status_bar, frame);
      }
      return 0;
    }
    case kMsgFrameCloseFile:
      Frame_CloseFile(frame, wparam != 0);
      return 0;
    case kMsgFrameDropView:
      Frame_RefreshAll(frame);
      return 0;
    case kMsgViewBlock:
    case kMsgViewBlock2:
      forward_block(state, message, lparam);
      return 0;
    case kMsgFrameObjectsChanged:
      if (const auto update = Shell_Hooks().commands.Objects_UpdateChanged) update(state);
      return 0;
    case kMsgViewNotice:
      if (view != nullptr) Window_SendMessage(view, message, 0, 0);
      return 0;
    case kMsgViewAttachment:
      on_attachment_ring(state, lparam);
      return 0;
    case kMsgFrameCueCard:
      // A view that opens names its cue card: the open card goes, the view's card shows.
      if (wparam != 0) {
        CueCard_Close();
        CueCard_Show(frame, static_cast<int>(wparam));
      }
      return 0;
    case kMsgFrameCollectionTree:
      Frame_OpenCdTree(frame, static_cast<std::uint32_t>(lparam));
      return 0;
    case kMsgFrameLiftUndoSuspension:
      on_lift_undo_suspension(frame, state);
      return 0;
    case kMsgViewExportFile:
      return on_group_sheet_to_file(state, lparam);
    case kMsgFrameErrorQuery:
      return Frame_ErrorQuery(frame);
    case kMsgFrameWindowOf:
      switch (wparam) {
        case 0:
          return reinterpret_cast<LRESULT>(view);
        case 1:
          return reinterpret_cast<LRESULT>(state.current.tool_bar);
        case 2:
          return reinterpret_cast<LRESULT>(state.focus_window);
        default:
          return 0;
      }
    case kMsgFrameFocusReport:
      return on_focus_report(frame, state, wparam, lparam);
    case kMsgFrameLocaleChanged:
      if (Locale_Initialize() != 0 && ErrorGet() == 0 && !locale_message_shown) {
        locale_message_shown = true;
        MsgBox_StringId(frame, kMsgLocaleChanged, MB_OK | MB_ICONEXCLAMATION);
      }
      return 0;
    case kMsgFramePendingSettings:
      on_pending_settings(frame, state);
      return 0;
    case kMsgFrameOutsideQuery:
    case kMsgFrameOutsideCheck:
      return on_outside_query(state, message, wparam, lparam);
    case kMsgRunningCopyRequest:
      RunningCopies_ServeRequests();
      return 0;
    case kMsgFrameEndSignal:
      on_end_signal(frame);
      return 0;
    case kMsgUploaderChannel:
      Uploader_OnChannel(frame);
      return 0;
    default:
      if (HelpMessage() != 0 && message == HelpMessage()) {
        Frame_OnHelpMessage(frame, wparam, lparam);
        return 0;
      }
      return DefWindowProc(frame, message, wparam, lparam);
  }
}

}  // namespace

COLORREF Frame_LoadColors() { return load_color(fampage_color); }
COLORREF Frame_LoadColorsRO() { return load_color(readonly_color); }
COLORREF Frame_LoadColorsPRV() { return load_color(private_color); }

void Frame_ReadStartOptions(FrameState& state) {
  char section[64];
  String_LoadBuffer(kOptionsSectionString, section, sizeof section);
  state.backup_on_close = Ini_GetBool(section, String_Load(kBackupOnCloseString), 1) != 0;
  state.overwrite_confirm = Ini_GetBool(section, String_Load(kOverwriteConfirmString), 0) != 0;
}

namespace {

void fill_through_program_palette(const FrameState& state, HDC dc, const RECT& rect, HBRUSH brush) {
  HPALETTE old = state.palette != nullptr ? SelectPalette(dc, state.palette, TRUE) : nullptr;
  if (old != nullptr) RealizePalette(dc);
  if (brush != nullptr) FillRect(dc, &rect, brush);
  if (old != nullptr) SelectPalette(dc, old, TRUE);
}

}  // namespace

void frame_forget_colors() {
  fampage_color.read = readonly_color.read = private_color.read = false;
}

bool Frame_RealizePalette(HWND frame, bool background, bool repaint) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr && realize_palette(frame, *state, background, repaint);
}

BOOL Frame_EraseBackground(HWND frame, HDC dc) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr) return 1;
  RECT client{};
  GetClientRect(frame, &client);
  if (Frame_TileCdTreeBackground(*state, dc, client)) return 1;
  FamilyFile* file = state->current.file;
  HBRUSH brush = state->fampage_brush;
  if (file != nullptr && Prefs_GetFlag4000(file) != 0) {
    brush = state->private_brush;
  } else if (file != nullptr && DB_IsReadOnly(file)) {
    brush = state->readonly_brush;
  }
  fill_through_program_palette(*state, dc, client, brush);
  return 1;
}

std::string Frame_MenuPromptText(unsigned prompt) {
  if (prompt >= kFirstInternetPrompt && prompt <= kLastInternetPrompt) {
    const std::string key = std::to_string(prompt - (kFirstInternetPrompt - 1));
    return Ini_GetString("InternetStatusBar", key.c_str(), "");
  }
  return String_Load(prompt);
}

int Frame_PaintBackground(HWND window, HDC dc) {
  FrameState* state = Frame_GetState(GlobalWnd());
  if (state == nullptr || !state->current.cd_tree_mode) return 0;
  RECT client{};
  GetClientRect(window, &client);
  // Without its picture a tree shows the colour of what cannot be changed.
  if (!Frame_TileCdTreeBackground(*state, dc, client)) {
    fill_through_program_palette(*state, dc, client, state->readonly_brush);
  }
  return 1;
}

unsigned Frame_MenuPromptId(int view, int item, bool is_popup, int popup_number, UINT flags) {
  if ((flags & MF_SYSMENU) != 0) return 0;
  if (is_popup) return popup_number >= 0 ? kMenuPromptBase + popup_number : 0;
  // Prompts are kept for the main menu's commands, all below 1000; the ids of larger commands
  // hold other texts of the string library (Help on CD's would ask to rebuild the file).
  if (item >= 1000) return 0;
  if (view == kViewKindIndividualNotes || view == kViewKindMarriageNotes) {
    if (item == 103) return 1724;
    if (item == 101) return 1723;
  }
  if (view == kViewKindKithseekReport) {
    if (item == 126) return 1779;
    if (item == 293) return 1780;
  }
  if (item >= 160 && item <= 199) item = 160;
  return kMenuPromptBase + static_cast<unsigned>(item);
}

void Frame_PumpQueue() { pump_queue(); }

LRESULT Frame_ErrorQuery(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  const ErrorCode code = ErrorGet();
  if (state == nullptr) return 1;
  FamilyFile* file = state->current.file;
  if (code == kErrSilent) {
    ErrorClear();
    if (state->view_window != nullptr) PostMessage(state->view_window, kMsgViewErrorShown, 0, 0);
    return 0;
  }
  const int level = ErrorLevel(code);
  if (level == 5) {
    Frame_LeaveCdTree(frame);
    // The family file goes (rolled back to its last committed step) and the frame starts afresh.
    const bool had_file = state->current.file != nullptr;
    Frame_CloseDocument(frame);
    ErrorClear();
    Frame_SwitchView(frame, kViewKindNone, true, false, false, false, false);
    if (had_file) {
      FrameState_Init(state, frame, false);
      Frame_UpdateCaption(frame, "");
    }
    return 0;
  }
  if (file != nullptr) Undo_RollBack(file, 5);
  if (level > 5 || state->view == kViewKindFamilyPage || state->view == kViewKindNone) return 1;
  ErrorClear();
  Frame_SwitchView(frame, kViewKindFamilyPage, true, false, false, false, true);
  return ErrorGet() != 0 ? 1 : 0;
}

LRESULT Frame_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return on_create(window);
  if (message == WM_DESTROY) {
    on_destroy(window);
    return 0;
  }
  FrameState* state = Frame_GetState(window);
  if (state == nullptr) return DefWindowProc(window, message, wparam, lparam);
  return frame_message(window, *state, message, wparam, lparam);
}

void Frame_ShowWithTools(HWND frame, int show) {
  ShowWindow(frame, show);
  UpdateWindow(frame);
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr) return;
  for (HWND bar : {state->current.status_bar, state->current.tool_bar}) {
    if (bar == nullptr) continue;
    ShowWindow(bar, SW_SHOW);
    UpdateWindow(bar);
  }
}
