/*
 * Runs the horizontal and vertical tool bars: dialogs whose buttons are found by position, the
 * control id being the record's first_id plus the index. Tbar_Create allocates the record,
 * WM_INITDIALOG binds it to the window and WM_DESTROY frees it; in between, the public calls reach
 * it through Tbar_Record and do nothing when that gives null. A press runs from WM_COMMAND through
 * on_command, which either opens a drop-down menu or stores the command and posts the bar's handle
 * to the frame, which can then ask for the command with kTbarMsgPressedCommand. With the name row
 * shown, the bar also routes keys, edit commands and focus between the name field and the active
 * view.
 */
#include "app/shell/bars/tool_bar.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/records/name_index.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/nmhdr.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/tooltip.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"
#include "wrapper/superclass.h"
#include "wrapper/window_wrappers.h"

namespace {

// Stamped into each record by Tbar_Create and checked by Tbar_Record before a window's user data
// is used as a ToolbarRec.
constexpr std::uint16_t kToolbarMagic = 0x4254;
constexpr ErrorCode kErrToolbarMemory = 406;
constexpr int kLabelEdit4 = 12;
constexpr int kLabelEdit = 41;
constexpr int kLabelBalloonLibrary = 359;
constexpr int kTooltipMax = 50;  // characters of a tooltip named in a usage event

// State shared by all bars. The balloon library is tried once, so a failed load is not repeated
// until Tbar_Shutdown clears balloons_tried. The tip buffer holds one text at a time: each call of
// Tbar_BalloonText overwrites it.
struct Module {
  bool on = true;
  HINSTANCE balloons = nullptr;
  bool balloons_tried = false;
  int edit4_index = 0;
  char tip[kStringBufferSize] = {};
};

Module& module() {
  static Module m;
  return m;
}

// Each entry holds a command and the string id of its menu text; command 0 ends the table.
// open_drop_down adds 1 to the string id in cd_tree_mode, so 1815 becomes 1816 and both strings
// must exist.
constexpr ToolbarDropEntry kDropAncestors[] = {
    {412, 1815, 0}, {202, 1817, 0}, {418, 1825, 0}, {428, 93204, 0}, {0, 0, 0}};
constexpr ToolbarDropEntry kDropDescendants[] = {{413, 1815, 0}, {203, 1817, 0}, {0, 0, 0}};
constexpr ToolbarDropEntry kDropHourglass[] = {{414, 1815, 0}, {247, 1817, 0}, {0, 0, 0}};
constexpr ToolbarDropEntry kDropAncestorsShort[] = {{202, 1817, 0}, {418, 1825, 0}, {0, 0, 0}};

// The event is added only when the group could be started, so callers need not test whether usage
// is being recorded.
void usage_event(const char* group, const char* event) {
  if (Aq_record_group_start(group)) Aq_record_group_add("Event", event);
}

// Null when the dialog has no control with that id. The loops over the buttons take the first null
// as the end, so the ids must run without a hole.
HWND button_of(const ToolbarRec* rec, int index) {
  return GetDlgItem(rec->window, rec->first_id + index);
}

// Asks the frame each time instead of keeping a handle, since the active view changes. Null
// without a document or an owner window, so callers test the result before sending to it.
HWND active_view(const ToolbarRec* rec) {
  if (!rec->doc || !rec->doc->owner) return nullptr;
  return reinterpret_cast<HWND>(SendMessage(rec->doc->owner, kMsgFrameWindowOf, 0, 0));
}

HWND name_field(const ToolbarRec* rec) { return GetDlgItem(rec->window, kTbarNameFieldId); }

bool name_row_shown(const ToolbarRec* rec) { return (rec->flags & kTbarFlagNameRow) != 0; }

void repaint(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

// GetKeyState returns a negative number while a key is held, so 0 or more for Ctrl, Alt and Shift
// means that none of them is down.
bool no_modifier() {
  return GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0;
}

RECT rect_in_bar(HWND bar, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(bar, &corners[0]);
  ScreenToClient(bar, &corners[1]);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// The name field's class: the fast-fill edit of the Family Page registers it; until that exists
// a plain edit serves, which hands the keys that leave the field to the bar.
LRESULT edit4_proc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  // Both the press and the release go to the bar, and the edit sees neither. Home and End are not
  // in the list, so they keep moving the caret in the field.
  if ((message == WM_KEYDOWN || message == WM_KEYUP) &&
      (wparam == VK_RETURN || wparam == VK_TAB || wparam == VK_ESCAPE || wparam == VK_UP ||
       wparam == VK_DOWN || wparam == VK_PRIOR || wparam == VK_NEXT)) {
    return SendMessage(GetParent(edit), message, wparam, lparam);
  }
  return SuperClass_WndProc(module().edit4_index, edit, message, wparam, lparam);
}

// Must run before the dialog is created, because Windows fails to create a dialog with a control
// of an unregistered class. If the class already exists, from an earlier bar or another
// registrant, nothing is registered and edit4_index stays as it is.
void ensure_name_field_class() {
  WNDCLASS wc{};
  if (GetClassInfo(Instance(), Label(kLabelEdit4), &wc)) return;
  module().edit4_index =
      SuperClass_Register(Label(kLabelEdit4), Label(kLabelEdit), 0, 0, 0, edit4_proc);
}

// Buttons sit side by side (or one under another) with no gap; a separator is a hidden button,
// so it leaves a gap one button wide. Done once, at creation.
void pack_buttons(ToolbarRec* rec) {
  // All rectangles are read before anything moves, up to the first missing control.
  RECT rects[kTbarMaxButtons];
  int n = 0;
  for (; n < kTbarMaxButtons; ++n) {
    HWND b = button_of(rec, n);
    if (!b) break;
    rects[n] = rect_in_bar(rec->window, b);
  }
  for (int i = 0; i + 1 < n; ++i) {
    // A reference, so that the shifted rectangle is the base for the next button. With buttons 24
    // wide at 0, 30 and 60, the second shifts by 24 - 30 = -6 to 24..48, and the third by 48 - 60
    // = -12 to 48..72.
    RECT& next = rects[i + 1];
    const int shift = rec->vertical ? rects[i].bottom - next.top : rects[i].right - next.left;
    if (shift == 0) continue;
    if (rec->vertical) {
      next.top += shift;
      next.bottom += shift;
    } else {
      next.left += shift;
      next.right += shift;
    }
    MoveWindow(button_of(rec, i + 1), next.left, next.top, next.right - next.left,
               next.bottom - next.top, FALSE);
  }
}

// The set must end with an entry of command 0, which is not copied. Entries beyond kTbarMaxButtons
// are dropped, a null set leaves the bar with count 0, and the unused slots stay zeroed.
void copy_set(ToolbarRec* rec, const ToolbarButton* set) {
  std::memset(rec->buttons, 0, sizeof rec->buttons);
  rec->count = 0;
  for (; set && set->command != 0 && rec->count < kTbarMaxButtons; ++set) {
    rec->buttons[rec->count++] = *set;
  }
}

void on_init_dialog(HWND bar, ToolbarRec* rec) {
  // The record is bound first, so that the bar frees it on every road out.
  SetWindowLongPtr(bar, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(rec));
  rec->window = bar;
  rec->background256 = {nullptr, nullptr};
  rec->background16 = nullptr;
  rec->palette = nullptr;
  {
    // The screen's colour depth picks the background: 8 bits on 1 plane gives 8, more than 7, and
    // loads the 256-colour picture with its palette; 1 bit on 4 planes gives 4 and loads the
    // 16-colour one. Release gives the DC back on every way out of the block.
    HDC screen = DC_Get(nullptr);
    struct Release {
      HDC* dc;
      ~Release() { DC_Release(dc, nullptr); }
    } release{&screen};
    if (GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) > 7) {
      DIB_Load(Instance(), "GVXBmpOMSToolbar256", &rec->background256);
      rec->palette = DIB_CreatePalette(&rec->background256);
    } else {
      rec->background16 = Bitmap_Load(Instance(), "GVXBmpOMSToolbar16");
    }
  }
  const std::vector<ToolbarButton> first =
      rec->vertical ? Tbar_VerticalSet(kTbarToolSetKind) : Tbar_DefaultSet(0);
  HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, bar, nullptr,
                            Instance(), nullptr);
  rec->tool_tip = tip;
  // With two bars on one document, the tooltip made last is the one kept here; on_destroy clears
  // the field only if it still names its own tooltip.
  if (rec->doc) rec->doc->tooltip = tip;
  copy_set(rec, first.data());
  // Runs over the controls of the dialog rather than rec->count, so that buttons beyond the first
  // set have a tooltip as well.
  for (int i = 0; i < kTbarMaxButtons && tip; ++i) {
    HWND b = button_of(rec, i);
    if (!b) break;
    TOOLINFO tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the button's window handle, which the WM_NOTIFY branch turns back
    // into an index. The callback text makes the tooltip ask each time, so it follows the button
    // table instead of a text fixed here.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = bar;
    tool.uId = reinterpret_cast<std::uintptr_t>(b);
    tool.lpszText = LPSTR_TEXTCALLBACK;
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
  }
  // Packing comes before placing, because Tbar_PlaceVertical takes the bar's height from the
  // bottom of its last button.
  pack_buttons(rec);
  if (rec->vertical) Tbar_PlaceVertical(bar);
  // Read after the vertical bar has been placed. Tbar_Move uses height_at_creation as the full
  // height of a horizontal bar with its name row.
  RECT client{};
  GetClientRect(bar, &client);
  rec->width_at_creation = client.right;
  rec->height_at_creation = client.bottom;
  if (tip) {
    // Times are in milliseconds: a tip stays for 10 seconds, first appears after half a second,
    // and appears at once when the pointer moves on to another button.
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(10000, 0));
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(500, 0));
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(0, 0));
  }
}

// The record is null if the window was never bound to one. The document's fields are cleared only
// where they still name this bar or its tooltip, so another bar's handles survive.
void on_destroy(HWND bar, ToolbarRec* rec) {
  if (!rec) return;
  if (rec->palette) DeleteObject(rec->palette);
  DIB_Delete(&rec->background256);
  Bitmap_Delete(&rec->background16);
  // The tooltip is owned by the bar and may already have been destroyed along with it, hence the
  // IsWindow test.
  if (rec->tool_tip && IsWindow(rec->tool_tip)) DestroyWindow(rec->tool_tip);
  if (FrameDoc* doc = rec->doc) {
    if (doc->tooltip == rec->tool_tip) doc->tooltip = nullptr;
    if (doc->tool_bar == bar) doc->tool_bar = nullptr;
    if (doc->vtool_bar == bar) doc->vtool_bar = nullptr;
  }
  // Cleared before the block is freed, so that messages arriving after WM_DESTROY find no record
  // through Tbar_Record instead of reading freed memory.
  SetWindowLongPtr(bar, kGvxDlgUserOffset, 0);
  void* block = rec;
  Far_Free(&block);
}

// Fills with the 16-colour bitmap if there is one, else the 256-colour one; without a record, a
// picture or background_on the dialog's own erasing serves. The last two rows are then drawn as an
// edge: in a client area 40 high, row 38 is grey and row 39 white.
void on_erase(HWND bar, ToolbarRec* rec, HDC dc) {
  RECT client{};
  GetClientRect(bar, &client);
  if (rec && rec->background_on && (rec->background16 || rec->background256.dib)) {
    DC_FillArea(dc, rec->background16 ? nullptr : &rec->background256, rec->background16, nullptr,
                rec->palette, &client);
  } else {
    GvxDlg_DefWndProc(bar, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  }
  RECT dark{0, client.bottom - 2, client.right, client.bottom - 1};
  RECT light{0, client.bottom - 1, client.right, client.bottom};
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &dark, grey);
  DeleteObject(grey);
  FillRect(dc, &light, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// Names for the usage event added when the frame asks for the pressed command; a command without a
// name still gives an event, under the default text.
const char* pressed_name(int command) {
  switch (command) {
    case 200:
      return "Index";
    case 201:
      return "Fam Pg";
    case 204:
      return "Outline";
    case 206:
      return "Calendar";
    case 207:
      return "FamGrp";
    case 208:
      return "Report";
    case 210:
      return "Books";
    case 211:
      return "GenRpt";
    case 218:
      return "Scrapbk";
    case 219:
      return "Search";
    case 229:
      return "Online";
    case 238:
      return "Kithseek Report";
    case 246:
      return "Timeline";
    case 421:
      return "Kithseek Center";
    case 422:
      return "Research Journal";
    case 423:
      return "Publishing Center";
    case 436:
      return "Forward Button";
    case 437:
      return "Backward Button";
    default:
      return "unregistered button";
  }
}

// Names for the usage event of Tbar_FindCommand. Unlike pressed_name, a command not listed gives
// null, and then no event is added.
const char* found_name(int command) {
  switch (command) {
    case 202:
      return "Std Anc Tree";
    case 203:
      return "Std Dsc Tree";
    case 247:
      return "Std Hrglass";
    case 390:
      return "Ind Facts";
    case 391:
      return "Ind Notes";
    case 395:
      return "Mrg Facts";
    case 396:
      return "Mrg Notes";
    case 412:
      return "Fan Anc Tree";
    case 413:
      return "Fan Dsc Tree";
    case 414:
      return "Fan Hrglass";
    default:
      return nullptr;
  }
}

void open_drop_down(ToolbarRec* rec, int index) {
  const ToolbarDropEntry* table = Tbar_DropTable(rec->buttons[index].dropdown);
  if (!table) return;
  HMENU menu = CreatePopupMenu();
  // The entry for the view now shown gets the check mark, through the view kind last set by
  // Tbar_SetViewChecked.
  const int checked = Tbar_ViewCommand(rec->window);
  const int text_shift = rec->doc && rec->doc->cd_tree_mode ? 1 : 0;
  for (; table->command != 0; ++table) {
    const UINT flags = MF_STRING | (table->command == checked ? MF_CHECKED : 0);
    AppendMenu(menu, flags, static_cast<UINT_PTR>(table->command),
               String_Load(static_cast<unsigned>(table->text + text_shift)));
  }
  // The menu opens at the button's lower left corner, which TrackPopupMenu wants in screen
  // coordinates.
  const RECT r = rect_in_bar(rec->window, button_of(rec, index));
  POINT corner{r.left, r.bottom};
  ClientToScreen(rec->window, &corner);
  HWND owner = rec->doc && rec->doc->owner ? rec->doc->owner : GetParent(rec->window);
  // TPM_RETURNCMD is not given, so the choice reaches the owner as an ordinary WM_COMMAND and does
  // not pass through last_command. The call returns when the menu closes, after which the menu can
  // be destroyed.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, corner.x, corner.y, 0, owner, nullptr);
  DestroyMenu(menu);
}

// Looks the typed text up as a prefix in the document's name index and sends the view to the name
// found. An empty field or a document without a file searches nothing, but the text is still
// remembered.
void on_name_change(ToolbarRec* rec) {
  char text[kTbarNameMax + 1] = {};
  GetWindowText(name_field(rec), text, sizeof text);
  if (text[0] && rec->doc && rec->doc->file) {
    usage_event("Toolbar->Find", "Name Fast Search");
    FamilyFile* file = rec->doc->file;
    const std::uint32_t position = NameIndex_FindPrefix(file, text, rec->last_name, 1);
    // A position at or past the count means that no name was found, and the view stays where it
    // is.
    if (position < NameIndex_GetCount(file, 1)) {
      if (HWND view = active_view(rec)) {
        // Posted rather than sent, so that the edit's change notice returns before the view moves.
        PostMessage(view, kMsgViewGoToName, 0, static_cast<LPARAM>(position));
      }
    }
  }
  // Kept as the previous text for the next NameIndex_FindPrefix call, so it must be updated after
  // the search. strncpy adds no terminator to a text of full length, hence the line below.
  std::strncpy(rec->last_name, text, kTbarNameMax);
  rec->last_name[kTbarNameMax] = '\0';
}

// The frame is told that the bar has the focus before the view gets its notice.
void tell_focus(ToolbarRec* rec) {
  if (rec->doc && rec->doc->owner) {
    SendMessage(rec->doc->owner, kMsgFrameFocusReport, 2, reinterpret_cast<LPARAM>(rec->window));
  }
  if (HWND view = active_view(rec)) SendMessage(view, kMsgViewFocusNotice, 1, 1);
}

// The tests run in order: edit commands for the name field, the minimise button, the name field's
// own notices, and last the buttons by index. Each of the first three returns, so its ids never
// reach the button table.
void on_command(ToolbarRec* rec, int id, int code, HWND control) {
  HWND field = name_field(rec);
  // A null control means that the command came from a menu or an accelerator. While the name row
  // shows, these edit commands then act on the name field whether or not it has the focus.
  if (name_row_shown(rec) && !control && field) {
    struct EditCommand {
      int command;
      UINT message;
      const char* name;
    };
    static constexpr EditCommand kEdit[] = {{kCmdEditUndo, EM_UNDO, "Undo"},
                                            {kCmdEditCut, WM_CUT, "Cut"},
                                            {kCmdEditCopy, WM_COPY, "Copy"},
                                            {kCmdEditPaste, WM_PASTE, "Paste"},
                                            {kCmdEditDelete, WM_CLEAR, "Delete"}};
    for (const EditCommand& e : kEdit) {
      if (e.command != id) continue;
      SendMessage(field, e.message, 0, 0);
      usage_event("Toolbar->Edit", e.name);
      return;
    }
  }
  if (id == kTbarMinMaxId && rec->vertical) {
    rec->minimised = !rec->minimised;
    usage_event("VerticalToolbar->MinMax", rec->minimised ? "Minimize" : "Maximize");
    // The picture shows what the next press will do: a minimised bar carries the Max bitmap.
    BmButton_SetText(GetDlgItem(rec->window, kTbarMinMaxId),
                     rec->minimised ? "GVXBmpLtbMax" : "GVXBmpLtbMin");
    Tbar_PlaceVertical(rec->window);
    return;
  }
  if (id == kTbarNameFieldId) {
    if (code == EN_SETFOCUS) tell_focus(rec);
    if (code == EN_CHANGE) on_name_change(rec);
    return;
  }
  const int index = id - rec->first_id;
  // The notification code must be 0, which is BN_CLICKED; other notices from a button are ignored,
  // as are ids outside the current set.
  if (index < 0 || index >= rec->count || code != 0) return;
  const ToolbarButton& entry = rec->buttons[index];
  if (entry.command == kTbarSeparator || entry.command == 0) return;
  if (entry.dropdown) {
    open_drop_down(rec, index);
    return;
  }
  // Stored before the post below, because that message carries only the bar's handle with id 0;
  // the frame gets the command by sending kTbarMsgPressedCommand back.
  rec->last_command = entry.command;
  // Copied into a string, since the returned text lies in the shared tip buffer and is shortened
  // here.
  std::string tip = Tbar_BalloonText(entry.tooltip);
  if (tip.size() > kTooltipMax) tip.resize(kTooltipMax);
  usage_event(rec->vertical ? "VerticalToolbar->Tool" : "Toolbar->View", tip.c_str());
  if (rec->doc && rec->doc->owner) {
    PostMessage(rec->doc->owner, WM_COMMAND, 0, reinterpret_cast<LPARAM>(rec->window));
  }
}

// Keys while the name row shows: Home and End move in the field; Escape empties a field with
// text; Enter, Tab and Escape give the focus back to the view; every other key goes on to the
// view, so that the list moves while the user types.
bool on_key(ToolbarRec* rec, UINT message, WPARAM key, LPARAM data) {
  if (!name_row_shown(rec)) return false;
  const bool down = message == WM_KEYDOWN;
  const bool plain = no_modifier();
  // Not handled here, so the dialog's default processing gets the key and the view does not.
  if ((key == VK_HOME || key == VK_END) && plain) return false;
  HWND field = name_field(rec);
  if (key == VK_ESCAPE && down && plain && field && GetWindowTextLength(field) > 0) {
    SetWindowText(field, "");
    SendMessage(field, EM_SETSEL, 0, -1);
    return true;
  }
  HWND view = active_view(rec);
  if ((key == VK_RETURN || key == VK_TAB || key == VK_ESCAPE) && plain) {
    // The release is swallowed, since the press has already been dealt with. On the press the
    // frame is told to take the view as focused, and the key then goes on to the view below.
    if (!down) return true;
    if (rec->doc && rec->doc->owner && view) {
      SendMessage(rec->doc->owner, kMsgFrameFocusReport, 2, reinterpret_cast<LPARAM>(view));
    }
  }
  if (view) SendMessage(view, message, key, data);
  return true;
}

// popup is the menu's zero-based position, so only the second popup of the menu bar is handled.
// Cut, Copy and Delete need a selection in the name field, Paste needs text on the clipboard and
// Undo something to undo.
void on_init_menu_popup(ToolbarRec* rec, HMENU menu, int popup) {
  HWND field = name_field(rec);
  if (popup != 1 || !name_row_shown(rec) || !field) return;
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const UINT selection = start != end ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(menu, kCmdEditCut, MF_BYCOMMAND | selection);
  EnableMenuItem(menu, kCmdEditCopy, MF_BYCOMMAND | selection);
  EnableMenuItem(menu, kCmdEditDelete, MF_BYCOMMAND | selection);
  EnableMenuItem(menu, kCmdEditPaste,
                 MF_BYCOMMAND | (IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, kCmdEditUndo,
                 MF_BYCOMMAND | (SendMessage(field, EM_CANUNDO, 0, 0) ? MF_ENABLED : MF_GRAYED));
}

// Returns 1 only when realising changed some colours, and then repaints the bar and its buttons;
// returns 0 when there is no palette in use or nothing changed.
LRESULT realise_palette(HWND bar, ToolbarRec* rec) {
  if (!rec || !rec->background_on || !rec->palette) return 0;
  if (Window_RealizePalette(bar, rec->palette, FALSE) == 0) return 0;
  RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return 1;
}

}  // namespace

bool Tbar_IsOn() { return module().on; }
void Tbar_SetOn(bool on) { module().on = on; }

// The way from a window to its record. Gives null for a null or destroyed window, for a bar whose
// record is not yet bound or already freed, and for a dialog whose user data lacks the magic.
ToolbarRec* Tbar_Record(HWND bar) {
  if (!bar || !IsWindow(bar)) return nullptr;
  auto* rec = reinterpret_cast<ToolbarRec*>(GetWindowLongPtr(bar, kGvxDlgUserOffset));
  return rec && rec->magic == kToolbarMagic ? rec : nullptr;
}

HWND Tbar_Create(HWND frame, LPCSTR template_name, FrameDoc* doc, int vertical) {
  if (!module().on) return nullptr;
  ensure_name_field_class();
  auto* rec = static_cast<ToolbarRec*>(Far_Alloc(sizeof(ToolbarRec), kErrToolbarMemory));
  std::memset(rec, 0, sizeof *rec);
  rec->size = static_cast<std::uint16_t>(sizeof(ToolbarRec));
  rec->magic = kToolbarMagic;
  rec->doc = doc;
  // A new bar starts without its name row, so Tbar_Move gives it the reduced height until
  // Tbar_SetFlags shows the row.
  rec->flags = kTbarFlagButtons;
  rec->vertical = vertical ? 1 : 0;
  rec->first_id =
      static_cast<std::uint16_t>(vertical ? kTbarFirstIdVertical : kTbarFirstIdHorizontal);
  // The record travels as the creation parameter and comes back as the lparam of WM_INITDIALOG,
  // which binds it. From then on the window owns it and on_destroy frees it.
  HWND bar =
      GvxDlg_Create(template_name, frame, Tbar_DialogProc, nullptr, reinterpret_cast<LPARAM>(rec));
  if (!bar) {
    // The dialog was never made, so its record was never bound to it.
    void* block = rec;
    Far_Free(&block);
    return nullptr;
  }
  if (doc) (vertical ? doc->vtool_bar : doc->tool_bar) = bar;
  return bar;
}

void Tbar_Move(HWND bar, int left, int top, int right) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec) return;
  // The vertical bar works out its own place from the frame, so the coordinates passed in are
  // ignored.
  if (rec->vertical) {
    Tbar_PlaceVertical(bar);
    return;
  }
  rec->width = right - left;
  // Without the name row the bar keeps 23/40 of its height: 80 becomes 46. The product is taken
  // before the division, as 23 / 40 alone would be 0 in integers.
  const int height =
      name_row_shown(rec) ? rec->height_at_creation : rec->height_at_creation * 23 / 40;
  MoveWindow(bar, left, top, rec->width, height, TRUE);
}

// The command may also be an entry of a button's drop-down table; the whole button is then enabled
// or disabled.
void Tbar_EnableButton(HWND bar, int command, int enable) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec) return;
  const int index = Tbar_FindCommand(rec, command);
  if (index >= 0) EnableWindow(button_of(rec, index), enable ? TRUE : FALSE);
}

void Tbar_EnableAll(HWND bar, int enable) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec) return;
  for (int i = 0; i < rec->count; ++i) EnableWindow(button_of(rec, i), enable ? TRUE : FALSE);
}

void Tbar_UpdateFromState(HWND bar, const ViewCommandState* state) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec || !state) return;
  struct Rule {
    int word;
    int bit;
    int command;
  };
  // Each rule names a state word, a bit in it and the command it enables: {2, 26, 290} enables 290
  // when bit 26 of words[2] is set. Commands that are not on the bar are skipped.
  static constexpr Rule kRules[] = {{0, 12, 233}, {2, 26, 290}, {2, 29, 293},
                                    {2, 30, 294}, {2, 27, 295}, {3, 0, 308},
                                    {3, 1, 309},  {3, 4, 310},  {3, 5, 311}};
  for (const Rule& r : kRules) {
    const int index = Tbar_FindCommand(rec, r.command);
    if (index < 0) continue;
    HWND b = button_of(rec, index);
    const bool enable = ((state->words[r.word] >> r.bit) & 1u) != 0;
    // Buttons already in the wanted state are left alone, so frequent updates do not make the bar
    // flicker.
    if ((IsWindowEnabled(b) != 0) == enable) continue;
    EnableWindow(b, enable ? TRUE : FALSE);
    repaint(b);
  }
}

// The index may lie past rec->count, up to kTbarMaxButtons, so that controls the current set does
// not use can be hidden too.
void Tbar_ShowIndex(HWND bar, int index, int show) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec || index < 0 || index >= kTbarMaxButtons) return;
  HWND b = button_of(rec, index);
  if (!b) return;
  ShowWindow(b, show ? SW_SHOW : SW_HIDE);
  if (show) repaint(b);
}

void Tbar_ShowButton(HWND bar, int command, int show) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec) return;
  const int index = Tbar_FindCommand(rec, command);
  if (index >= 0) Tbar_ShowIndex(bar, index, show);
}

// Unchecks the button in any case; a null bitmap keeps the picture it has.
void Tbar_SetButton(HWND bar, int index, LPCSTR bitmap) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec || index < 0 || index >= rec->count) return;
  HWND b = button_of(rec, index);
  if (!b) return;
  SendMessage(b, BM_SETCHECK, 0, 0);
  if (bitmap) BmButton_SetText(b, bitmap);
}

void Tbar_SetChecked(HWND bar, int command, int checked) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec) return;
  const int index = Tbar_FindCommand(rec, command);
  if (index < 0) return;
  HWND b = button_of(rec, index);
  const bool want = checked != 0;
  // The button repaints itself when its state changes, and only then.
  if ((SendMessage(b, BM_GETCHECK, 0, 0) != 0) != want) SendMessage(b, BM_SETCHECK, want, 0);
}

void Tbar_SetViewChecked(HWND bar, int view_kind, int checked) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec) return;
  // Must be stored before the next line, because Tbar_ViewCommand works from the record's view
  // kind. It is stored when unchecking as well.
  rec->view_kind = static_cast<std::uint16_t>(view_kind);
  Tbar_SetChecked(bar, Tbar_ViewCommand(bar), checked);
}

// Maps a view kind to the command of the button that stands for it. The ranges are tested first,
// then single kinds; several kinds may share a command, as the Family Page and the picture view
// share 201.
int Tbar_ViewCommandOfKind(int kind) {
  if (kind == kViewKindKinshipReport || kind == kViewKindCustomListReport ||
      (kind >= kViewKindKinshipRelationshipsOnly && kind <= kViewKindAlternateFactsReport))
    return 208;
  // Kinds in this range map one to one onto consecutive commands, so kind 15 gives 390 + 2 = 392.
  // Their order must match that of the commands.
  if (kind >= kViewKindIndividualFacts && kind <= kViewKindLineage) return 390 + (kind - 13);
  if (kind >= kViewKindRegisterReport && kind <= kViewKindAhnentafelReport) return 211;
  switch (kind) {
    case kViewKindFamilyPage:
    case kViewKindPictureView:
      return 201;
    case kViewKindAncestorTree:
      return 202;
    case kViewKindDescendantTree:
      return 203;
    case kViewKindOutlineDescendantTree:
      return 204;
    case kViewKindCalendar:
      return 206;
    case kViewKindFamilyGroupSheet:
      return 207;
    case kViewKindLabelsAndCards:
      return 209;
    case kViewKindScrapbook:
    case kViewKindPicturePage:
      return 218;
    case kViewKindMarriageFacts:
      return 395;
    case kViewKindMarriageNotes:
      return 396;
    case kViewKindSlideShow:
      return 215;
    case kViewKindArchiveCdViewer:
    case kViewKindArchiveRecordView:
      return 219;
    case kViewKindBooksWindow:
    case kViewKindBookIndex:
    case kViewKindBookContents:
    case kViewKindTextEditor:
      return 210;
    case kViewKindFanAncestorChart:
      return 412;
    case kViewKindFanDescendantChart:
      return 413;
    case kViewKindFanHourglassChart:
      return 414;
    case kViewKindHourglassTree:
      return 247;
    case kViewKindKithseekReport:
      return 238;
    case kViewKindTimeline:
      return 246;
    case kViewKindVerticalAncestorTree:
      return 418;
    case kViewKindAllInOneTree:
      return 419;
    case kViewKindMap:
      return 420;
    case kViewKindKithseekCenter:
      return 421;
    case kViewKindResearchJournal:
      return 422;
    case kViewKindPublishingCenter:
      return 423;
    case kViewKindStandardPedigree:
      return 428;
    default:
      // Other kinds are not rejected but follow a fixed offset: a kind of 1 that reaches this line
      // gives 200.
      return kind + 199;
  }
}

int Tbar_ViewCommand(HWND bar) {
  ToolbarRec* rec = Tbar_Record(bar);
  return rec ? Tbar_ViewCommandOfKind(rec->view_kind) : 0;
}

// Does nothing when the background is already in the wanted state. The palette is realised before
// the redraw so that the picture is painted in its own colours.
void Tbar_SetBackground(HWND bar, int on, int repaint_now) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec || (rec->background_on != 0) == (on != 0)) return;
  rec->background_on = on ? 1 : 0;
  if (!repaint_now) return;
  if (on && rec->palette) Window_RealizePalette(bar, rec->palette, FALSE);
  RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Returns the first button that has the command itself or has it in its drop-down table, else -1.
// Thus 412 finds a button with drop-down 1. The usage event is added before the search, so it does
// not depend on a button being found.
int Tbar_FindCommand(ToolbarRec* rec, int command) {
  if (!rec) return -1;
  if (const char* name = found_name(command)) usage_event("Toolbar", name);
  for (int i = 0; i < rec->count; ++i) {
    const ToolbarButton& b = rec->buttons[i];
    if (b.command == command) return i;
    for (const ToolbarDropEntry* e = Tbar_DropTable(b.dropdown); e && e->command; ++e) {
      if (e->command == command) return i;
    }
  }
  return -1;
}

// Puts the bar at the frame's right edge, between the visible horizontal bar and the visible
// status bar, one button wide. Its height runs from the title to the last button, or covers the
// title alone when minimised, cut to the room there is.
void Tbar_PlaceVertical(HWND bar) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec || !rec->vertical) return;
  HWND frame = rec->doc && rec->doc->owner ? rec->doc->owner : GetParent(bar);
  RECT window{};
  RECT client{};
  GetWindowRect(bar, &window);
  GetClientRect(bar, &client);
  // The client rectangle starts at 0, so its right and bottom are its width and height; the
  // differences are what the window's borders add.
  const int nc_width = (window.right - window.left) - client.right;
  const int nc_height = (window.bottom - window.top) - client.bottom;
  HWND first = button_of(rec, 0);
  RECT first_rect{};
  if (first) GetWindowRect(first, &first_rect);
  const int width = (first_rect.right - first_rect.left) + nc_width;
  RECT frame_client{};
  GetClientRect(frame, &frame_client);
  // The active view's scrolling pane keeps its scroll bars inside the view: none shows here yet.
  const int x = std::max(0, static_cast<int>(frame_client.right) - width);
  HWND horizontal = rec->doc ? rec->doc->tool_bar : nullptr;
  HWND status = rec->doc ? rec->doc->status_bar : nullptr;
  // A hidden bar takes no room, so only visible ones count.
  const int above = horizontal && IsWindowVisible(horizontal) ? Window_Height(horizontal) : 0;
  const int below = status && IsWindowVisible(status) ? Window_Height(status) : 0;
  const int y = frame_client.top + above;
  const RECT title = rect_in_bar(bar, GetDlgItem(bar, kTbarTitleId));
  int bottom = title.bottom;
  if (!rec->minimised && rec->count > 0) {
    if (HWND last = button_of(rec, rec->count - 1)) bottom = rect_in_bar(bar, last).bottom;
  }
  int content = bottom - title.top;
  // In a frame 600 high, with 40 above, 20 below and borders of 10, room is 530. Content of 700 is
  // cut to 530, and the window is 540 high from y 40 to 580, where the status bar starts. A frame
  // too small for the bars gives content 0, not a negative height.
  const int room = frame_client.bottom - frame_client.top - above - below - nc_height;
  content = std::max(0, std::min(content, room));
  SetWindowPos(bar, nullptr, x, y, width, content + nc_height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Tbar_SetFlags(HWND bar, int flags) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec || rec->flags == flags) return;
  // Set before the frame is told, so that a call of Tbar_Move during its layout picks the height
  // for the new flags.
  rec->flags = flags;
  HWND frame = rec->doc && rec->doc->owner ? rec->doc->owner : GetParent(bar);
  RECT client{};
  GetClientRect(frame, &client);
  // Sends the frame its present size, with nothing really resized, to make it lay out its children
  // again around the bar's new height.
  SendMessage(frame, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  if (name_row_shown(rec)) {
    if (HWND field = name_field(rec)) {
      SetWindowText(field, "");
      // The limit matches the buffer in on_name_change, so the whole text of the field always fits
      // there.
      SendMessage(field, EM_LIMITTEXT, kTbarNameMax, 0);
    }
    rec->last_name[0] = '\0';
  }
}

void Tbar_Shutdown() {
  Module& m = module();
  if (m.balloons) FreeLibrary(m.balloons);
  m.balloons = nullptr;
  m.balloons_tried = false;
}

// Returns the shared tip buffer, never null: the text holds until the next call, so callers that
// keep it must copy it. An id of 0 or less, or a library that did not load, gives an empty text.
const char* Tbar_BalloonText(int id) {
  Module& m = module();
  if (!m.balloons_tried) {
    m.balloons_tried = true;
    m.balloons = LoadLibrary(Label(kLabelBalloonLibrary));
  }
  m.tip[0] = '\0';
  if (m.balloons && id > 0) {
    // At most size - 1 characters are copied, and the last byte stays the zero it was initialised
    // to, so the text is always terminated.
    std::strncpy(m.tip, String_InstLoad(m.balloons, static_cast<unsigned>(id)), sizeof m.tip - 1);
  }
  return m.tip;
}

// Tables count from 1, so a button whose dropdown is 0 gets null here and acts as a plain button.
const ToolbarDropEntry* Tbar_DropTable(int table) {
  switch (table) {
    case 1:
      return kDropAncestors;
    case 2:
      return kDropDescendants;
    case 3:
      return kDropHourglass;
    case 4:
      return kDropAncestorsShort;
    default:
      return nullptr;
  }
}

// Branches that return have dealt with the message; those that break go on to GvxDlg_DefWndProc.
// During WM_INITDIALOG no record is bound yet, so rec is null and the record comes from lparam.
LRESULT Tbar_DialogProc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  ToolbarRec* rec = message == WM_INITDIALOG ? nullptr : Tbar_Record(bar);
  switch (message) {
    case WM_INITDIALOG:
      on_init_dialog(bar, reinterpret_cast<ToolbarRec*>(lparam));
      return FALSE;  // the bar never takes the focus as it opens
    case WM_DESTROY:
      // Frees the record, so rec must not be used after this; the break still lets the default
      // processing see the message.
      on_destroy(bar, rec);
      break;
    case WM_SETFOCUS:
      if (!rec) break;
      if (name_row_shown(rec)) {
        if (rec->doc && rec->doc->owner) {
          SendMessage(rec->doc->owner, kMsgFrameFocusReport, 2, reinterpret_cast<LPARAM>(bar));
        }
        // SetFocus takes the focus from the bar at once, and the bar's WM_KILLFOCUS sends the view
        // a notice of 0. The notice of 1 below must therefore come after it.
        if (HWND field = name_field(rec)) SetFocus(field);
      }
      if (HWND view = active_view(rec)) SendMessage(view, kMsgViewFocusNotice, 1, 1);
      return 0;
    case WM_KILLFOCUS:
      if (!rec) break;
      if (HWND view = active_view(rec)) SendMessage(view, kMsgViewFocusNotice, 0, 0);
      return 0;
    case WM_ERASEBKGND:
      on_erase(bar, rec, reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (!rec || !header || header->code != TTN_GETDISPINFO) break;
      auto* info = reinterpret_cast<NMTTDISPINFO*>(lparam);
      // idFrom is the button's window handle, not its id, because the tools were added with
      // TTF_IDISHWND.
      const int index = GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)) - rec->first_id;
      info->szText[0] = '\0';
      info->lpszText = info->szText;
      if (index >= 0 && index < rec->count && rec->buttons[index].command != 0) {
        // Points at the shared tip buffer, which outlives the message and is not bound by the
        // short szText array.
        info->lpszText = const_cast<char*>(Tbar_BalloonText(rec->buttons[index].tooltip));
      }
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      if (rec && rec->tool_tip) {
        // Hands the tooltip the mouse messages that reach the bar itself; the break then leaves
        // them to the default processing too.
        MSG relay{bar, message, wparam, lparam, 0, {}};
        SendMessage(rec->tool_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
      }
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (rec && on_key(rec, message, wparam, lparam)) return 0;
      break;
    case WM_CHAR:
      // Printable characters typed on the bar go into the name field. Control characters such as
      // Tab (9), Enter (13) and Escape (27) do not; their keys are handled by on_key.
      if (rec && name_row_shown(rec) && wparam > 31) {
        if (HWND field = name_field(rec)) SendMessage(field, WM_CHAR, wparam, lparam);
        return 0;
      }
      break;
    case WM_COMMAND:
      if (!rec) break;
      on_command(rec, LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 0;
    case WM_INITMENUPOPUP:
      if (rec) on_init_menu_popup(rec, reinterpret_cast<HMENU>(wparam), LOWORD(lparam));
      return 0;
    case WM_QUERYNEWPALETTE:
      return realise_palette(bar, rec);
    case WM_PALETTECHANGED:
      // The bar's own palette change is ignored, since answering it would realise the palette
      // again and could go on without end.
      if (reinterpret_cast<HWND>(wparam) != bar) realise_palette(bar, rec);
      return 0;
    case kTbarMsgPressedCommand:
      if (!rec) return 0;
      usage_event("Toolbar", pressed_name(rec->last_command));
      // The command stays stored after the answer, so asking again gives the same command until
      // another button is pressed.
      return rec->last_command;
    case kTbarMsgGetFlags:
      return rec ? rec->flags : 0;
    case kTbarMsgSetFlags:
      Tbar_SetFlags(bar, static_cast<int>(wparam));
      return 0;
    case kMsgViewFocusNotice:
      if (rec) {
        // A focus notice sent to the bar is passed on to the active view, and the view's answer is
        // returned as the bar's own.
        if (HWND view = active_view(rec)) return SendMessage(view, message, wparam, lparam);
      }
      return 0;
    case kMsgBubbleRequest:
      return 0;  // tool bars answer with their tooltips instead
    case kMsgFocusTakenOver:
      if (rec && name_row_shown(rec)) {
        if (HWND field = name_field(rec)) {
          SetWindowText(field, "");
          SendMessage(field, EM_SETSEL, 0, -1);
          // Clears the undo buffer as well, so that Undo cannot bring back the text typed before
          // the focus was taken over.
          SendMessage(field, EM_EMPTYUNDOBUFFER, 0, 0);
        }
      }
      return 0;
    default:
      break;
  }
  return GvxDlg_DefWndProc(bar, message, wparam, lparam);
}
