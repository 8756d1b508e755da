/*
 * Takes a command number for a view window and carries it out: View_OnCommand finds the view's
 * state, settles help mode and calls run inside an error frame. run records the command and picks
 * a case; commands without one go through a chain of helpers that stops at the first answering
 * true. The helpers share the ViewState, above all currentItem, an index into the placed items
 * that a removal or reload can make stale. Dialogs and picture services are reached through
 * installed function pointers, which are tested for null before they are called.
 */
#include "app/views/window/view_cmd.h"

#include <iterator>

#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/shell/controls/zoom_dialog.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/print/print_job.h"
#include "app/views/textfmt/text_format.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_copy.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/usage/usage.h"
#include "platform/win/dc.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/help.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

// Raised by dialogs the user left: the command ends quietly.
constexpr ErrorCode kErrorQuietEnd = 135;
// The views' usage names: this string plus the view kind.
constexpr unsigned kViewUsageNames = 700000;

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }
HWND frame_of(const ViewState* v) {
  // The frame window serves as parent for message boxes. A hosted view, or one without a document
  // or frame, uses its own window's parent instead.
  return v->owner != nullptr && v->owner->owner != nullptr && v->hosted == 0 ? v->owner->owner
                                                                             : GetParent(v->hwnd);
}

constexpr int kZoomEntries = static_cast<int>(std::size(kViewZoomList));

int zoom_index(std::uint16_t zoom) {
  for (int i = 0; i < kZoomEntries; ++i)
    if (kViewZoomList[i] == zoom) return i;
  // A zoom that is not in the list is shown as entry 0, fit to window.
  return 0;
}

void zoom_dialog(ViewState* v) {
  const int choice = Zoom_Box(frame_of(v), zoom_index(v->zoom));
  if (choice < 0 || choice >= kZoomEntries) return;
  View_ApplyZoom(v, kViewZoomList[choice]);
}

void toggle_page_lines(HWND window, ViewState* v) {
  FamilyFile* file = file_of(v);
  v->showPageLines = v->showPageLines != 0 ? 0 : 1;
  if (file != nullptr) {
    // The undo step is opened before the setting is stored, so that the change belongs to it.
    // Without a file the lines still toggle, but only in the view's state.
    Undo_Begin(file, kUndoOpViewPageLines);
    Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyPageLines, v->showPageLines, 0);
  }
  InvalidateRect(window, nullptr, TRUE);
}

void reset_positions(ViewState* v) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return;
  if (MsgBox_StringId(frame_of(v), kViewAskResetPositions, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  Undo_Begin(file, kUndoOpViewResetPositions);
  // The list kind is read from the view's copy of the positions, so this must come before
  // BoxPos_FreeCopy releases that copy.
  BoxPos_Reset(file, v->styleSet, BoxPos_ReadHeader(v->positions).listKind);
  BoxPos_FreeCopy(&v->positions);
  View_UpdateHasStoredPositions(v);
  v->currentItem = -1;
  View_Rebuild(v);
}

void delete_placed(HWND window, ViewState* v) {
  FamilyFile* file = file_of(v);
  if (file == nullptr || DB_IsReadOnly(file)) return;
  if (!View_IsBoxTreeKind(v->kind)) return;
  const std::uint16_t count = BoxPos_ReadHeader(v->placedItems).count;
  // currentItem is -1 when nothing is selected, and it may lie past the end after the list has
  // shrunk; both cases must stop before the entry is indexed below.
  if (v->currentItem < 0 || v->currentItem >= count) return;
  if (Window_SendMessage(window, kMsgViewHasObject, 0, 0) == 0) return;
  if (MsgBox_StringId(frame_of(v), kViewAskDeletePlaced,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  Undo_Begin(file, kUndoOpViewDeletePlaced);
  // The entry is copied by value because its key is still needed after BoxPos_Remove has changed
  // the stored items.
  const BoxPosEntry item = BoxPos_Entries(v->placedItems)[v->currentItem];
  BoxPos_Remove(v, v->styleSet, item.key, item.sub, kBoxPosPlacedKind);
  View_UpdateHasStoredPositions(v);
  // The item's own attachment goes with it; a picture of somebody's scrapbook placed as it is
  // stays in that scrapbook.
  if (Attch_IsAttch(file, item.key) && Attch_GetIndOwner(file, item.key, ATTCH_IND_OWNER) == 0 &&
      Attch_GetIndOwner(file, item.key, ATTCH_MRG_OWNER) == 0) {
    Attach_RemoveFromOwner(file, item.key);
  }
  // The index referred to the item just removed. It is cleared before the view is told and the
  // placed items are loaded again, so that it cannot point at a neighbour.
  v->currentItem = -1;
  Window_SendMessage(window, kMsgViewItemDeleted, 0, 0);
  BoxPos_LoadForView(v, v->styleSet, kBoxPosPlacedKind);
  View_RebuildKeepPositions(v);
}

BoxPictureHooks picture_hooks() {
  // The setter answers the hooks it replaces, so putting in an empty set and then putting the old
  // one back reads the current set. The second call is essential: without it every later picture
  // command would find no hooks.
  const BoxPictureHooks hooks = BoxText_SetPictureHooks({});
  BoxText_SetPictureHooks(hooks);
  return hooks;
}

bool copy_selected_object(ViewState* v) {
  const std::uint32_t attachment = PlacedObj_CurrentAttachment(v);
  const auto copy = picture_hooks().copy;
  // False tells the caller to copy the view itself, so a missing hook or selection still leaves
  // Copy working.
  if (attachment == 0 || copy == nullptr || file_of(v) == nullptr) return false;
  copy(file_of(v), attachment);
  return true;
}

// The selected object's commands: 140-145 and its own verbs 160-199.
bool object_command(HWND window, ViewState* v, int command) {
  int verb = 0;
  const std::uint32_t attachment = PlacedObj_CurrentAttachment(v);
  const BoxPictureHooks hooks = picture_hooks();
  // The hook decides whether the number is one of its commands and fills in the verb. False here
  // means unclaimed, so run offers the command to the next helper.
  if (attachment == 0 || hooks.open == nullptr || hooks.verb_of_command == nullptr ||
      !hooks.verb_of_command(static_cast<unsigned>(command), &verb)) {
    return false;
  }
  // A refused or cancelled action still counts as handled; only the refresh is skipped.
  if (!hooks.open(file_of(v), attachment, window, verb)) return true;
  // An edited or replaced picture is laid out again; a new contrast only repaints.
  if (command == kViewCmdEditPicture || command == kViewCmdReplaceFromSource) {
    // Loading and rebuilding may disturb the selection, so the index is kept aside and put back;
    // the same object then stays current for the next command.
    const std::int16_t current = v->currentItem;
    BoxPos_LoadForView(v, v->styleSet, kBoxPosPlacedKind);
    View_RebuildKeepPositions(v);
    v->currentItem = current;
    InvalidateRect(window, nullptr, TRUE);
  } else if (command == kViewCmdContrast) {
    InvalidateRect(window, nullptr, TRUE);
  }
  return true;
}

// The current placed item's caption (277) and properties (278); OK reloads the placed items and
// rebuilds keeping the positions.
bool placed_item_command(HWND window, ViewState* v, int command) {
  if (command != kViewCmdPlacedCaption && command != kViewCmdPlacedProperties) return false;
  const std::uint32_t attachment = PlacedObj_CurrentAttachment(v);
  FamilyFile* file = file_of(v);
  const BoxPictureHooks hooks = picture_hooks();
  const auto dialog = command == kViewCmdPlacedCaption ? hooks.caption : hooks.properties;
  // From here on the answer is true even when nothing can be done, because the command number has
  // already been recognised as one of these two.
  if (attachment == 0 || file == nullptr || dialog == nullptr || DB_IsReadOnly(file)) return true;
  if (!dialog(window, v, file, attachment)) return true;
  View_UpdateHasStoredPositions(v);
  BoxPos_LoadForView(v, v->styleSet, kBoxPosPlacedKind);
  View_RebuildKeepPositions(v);
  return true;
}

// Pictures (270 from a file, 271 Photo CD, 272 a scanner, 274 another scrapbook's picture) and
// free captions (275) put on a box tree.
bool placed_insert_command(HWND window, ViewState* v, int command) {
  if (command != kViewCmdInsertPicture && command != kViewCmdInsertPhotoCd &&
      command != kViewCmdInsertScanned && command != kViewCmdInsertScrapbookPicture &&
      command != kViewCmdInsertCaption) {
    return false;
  }
  FamilyFile* file = file_of(v);
  // These commands are claimed but do nothing on other view kinds, on a file that may not be
  // changed, or while the view is busy.
  if (!View_IsBoxTreeKind(v->kind) || file == nullptr || DB_IsReadOnly(file) || v->busy != 0)
    return true;
  const BoxPictureHooks hooks = picture_hooks();
  if (command == kViewCmdInsertCaption) {
    // The caption dialog places the new caption where the view was last pressed.
    if (hooks.caption != nullptr) hooks.caption(frame_of(v), v, file, 0);
    return true;
  }
  if (hooks.insert == nullptr) return true;
  const std::uint32_t attachment = hooks.insert(frame_of(v), v, file, command);
  // An attachment of 0 means that there is nothing to place. The null point asks for the picture
  // to be centred in the window.
  if (attachment != 0) View_InsertPlacedItem(window, v, attachment, nullptr);
  return true;
}

// Edit > Paste and Paste Special put the clipboard's picture or object into the current
// individual's scrapbook.
bool paste_command(HWND window, ViewState* v, int command) {
  if (command != kViewCmdPaste && command != kViewCmdPasteSpecial) return false;
  const auto paste = picture_hooks().paste;
  FamilyFile* file = file_of(v);
  if (paste == nullptr || file == nullptr || v->owner == nullptr || v->owner->current_ind == 0)
    return true;
  paste(file, v->owner->current_ind, command == kViewCmdPasteSpecial, window);
  return true;
}

// One set shared by all view windows. Its entries start as null, and settings_dialog ignores a
// command whose entry is still null.
ViewSettingsDialogs settings_dialogs;

// A settings dialog that changed something makes the view take the settings up again.
void settings_dialog(HWND window, ViewState* v, ViewSettingsDialog dialog) {
  if (dialog == nullptr) return;
  // An answer of 0 means nothing changed, which spares the rebuild.
  if (dialog(window, v->styleSet, v->styleSetIndex, v->owner, v->kind) == 0) return;
  View_UpdateHasStoredPositions(v);
  View_Rebuild(v);
}

// The text font, style and size of the view's items, listed from the view's own screen.
void text_font(HWND window, ViewState* v) {
  if (v->owner == nullptr || v->owner->file == nullptr) return;
  Aq_record_group_start("Menu->Format");
  Aq_record_group_add("Text Styles", String_Load(kViewUsageNames + unsigned(v->kind)));
  HDC dc = GetDC(window);
  const int changed = TextFormat_Dialog(window, v->styleSet, v->styleSetIndex, &v->owner->file, dc,
                                        TextFormatScope{}, v->items.fontSizeOverride, 0);
  ReleaseDC(window, dc);
  if (changed != 0) View_Rebuild(v);
}

void zoom_step(ViewState* v, bool in) {
  const std::uint16_t zoom = View_ZoomStep(v, in);
  if (zoom == 0xFFFF) {
    MessageBeep(0);
    return;
  }
  View_ApplyZoom(v, zoom);
}

void run(HWND window, ViewState* v, int command) {
  // Recorded before dispatch, so code called by the command already sees its number in the view.
  v->lastCommand = command;
  switch (command) {
    case kCmdViewPrint:
    case kCmdViewBatchPrint:
    case kCmdViewPrintNow:
    case kCmdViewPageSetup:
      Print_ViewCommand(v, command);
      return;
    case kViewCmdUndo:
      View_UndoAndRefresh(window);
      return;
    case kViewCmdCopy:
      // A selected object goes on the clipboard by itself instead.
      if (copy_selected_object(v)) return;
      View_CopyToClipboard(window);
      return;
    case kViewCmdPublish:
      View_PublishOnline(window);
      return;
    case kViewCmdPageLines:
      toggle_page_lines(window, v);
      return;
    case kViewCmdZoom:
      zoom_dialog(v);
      return;
    case kViewCmdResetBoxPositions:
      reset_positions(v);
      return;
    case kViewCmdZoomOut:
    case kViewCmdZoomIn:
      zoom_step(v, command == kViewCmdZoomIn);
      return;
    case kViewCmdDelete:
      delete_placed(window, v);
      return;
    case kViewCmdGenerations:
      settings_dialog(window, v, settings_dialogs.generations);
      return;
    case kViewCmdOptions:
      settings_dialog(window, v, settings_dialogs.options);
      return;
    case kViewCmdFormat:
      settings_dialog(window, v, settings_dialogs.format);
      return;
    case kViewCmdStyles:
      settings_dialog(window, v, settings_dialogs.styles);
      return;
    case kViewCmdTitle:
      settings_dialog(window, v, settings_dialogs.title);
      return;
    case kViewCmdBackground:
      settings_dialog(window, v, settings_dialogs.background);
      return;
    case kViewCmdTemplates:
      settings_dialog(window, v, settings_dialogs.templates);
      return;
    case kViewCmdItemsToInclude:
      settings_dialog(window, v, settings_dialogs.contents);
      return;
    case kViewCmdMaxWidth:
      settings_dialog(window, v, settings_dialogs.maxWidth);
      return;
    case kViewCmdSort:
      settings_dialog(window, v, settings_dialogs.sort);
      return;
    case kViewCmdTextFont:
      text_font(window, v);
      return;
    default:
      // The settings dialogs have their cases above; what is left are the placed items'
      // insertions, the embedded objects' commands, the placed items' own commands and pasting.
      if (placed_insert_command(window, v, command)) return;
      // True from a helper means that the command was claimed, not that it succeeded. The order
      // matters only for numbers more than one helper could accept, which the verb hook might do.
      if (object_command(window, v, command)) return;
      if (placed_item_command(window, v, command)) return;
      paste_command(window, v, command);
      return;
  }
}

}  // namespace

void View_SetSettingsDialogs(const ViewSettingsDialogs& dialogs) { settings_dialogs = dialogs; }

void View_InsertPlacedItem(HWND window, ViewState* v, std::uint32_t attachment, const POINT* at) {
  FamilyFile* file = file_of(v);
  if (file == nullptr || attachment == 0) return;
  // The old selection is cleared first; the new item is made current only at the end, once its
  // index is known.
  View_ClearCurrentBox(v);
  POINT corner{};
  if (at != nullptr) {
    corner = *at;
  } else {
    // The middle of the window, less half the picture.
    RECT client{};
    GetClientRect(window, &client);
    ViewPoint centre{};
    View_DPtoLP(window, &centre, (client.left + client.right) / 2,
                (client.top + client.bottom) / 2);
    corner = POINT{centre.x, centre.y};
    SIZE natural{};
    const auto extent = picture_hooks().get_extent;
    if (extent != nullptr && extent(file, attachment, &natural)) {
      // Half the natural size is taken off the centre: a picture of 1200 by 800 around (3000,
      // 2000) gets its corner at (2400, 1600). If the size is not available, the corner stays at
      // the centre.
      corner.x -= natural.cx / 2;
      corner.y -= natural.cy / 2;
    }
  }
  const POINT scrolled = View_GetScrollPos(v);
  // The scroll position and the centring offsets are noted before the rebuild changes them. If the
  // offset across grows from 0 to 600, a scroll position of 1000 becomes 1600, which keeps the
  // same part of the chart in view.
  const std::int32_t across = v->centerOffsetX, down = v->centerOffsetY;
  if (!BoxPos_SetOffset(v, v->styleSet, -1, corner.x, corner.y, attachment, 100)) return;
  View_UpdateHasStoredPositions(v);
  View_RebuildKeepPositions(v);
  // The chart may have grown around the new item: the same part of it stays in the window.
  View_SetScrollPos(window, v, scrolled.x + (v->centerOffsetX - across),
                    scrolled.y + (v->centerOffsetY - down));
  // The new item becomes the current one.
  const std::uint16_t count = BoxPos_ReadHeader(v->placedItems).count;
  // Searched from the end, so when several items share the attachment the last one listed becomes
  // current.
  for (std::uint16_t i = count; i-- > 0;) {
    if (BoxPos_Entries(v->placedItems)[i].key != attachment) continue;
    v->currentItem = static_cast<std::int16_t>(i);
    v->currentItemRect = PlacedObj_Rect(v, i);
    break;
  }
  InvalidateRect(window, nullptr, TRUE);
}
// The reference is to the live set. To fill one more entry, copy it, change the copy and pass the
// whole set to View_SetSettingsDialogs, which replaces all entries.
const ViewSettingsDialogs& View_SettingsDialogs() { return settings_dialogs; }

std::uint16_t View_ZoomStep(const ViewState* v, bool in) {
  // While the view fits the window, the step starts from the scale in use: 6000 counts as 60
  // percent.
  const std::uint32_t current = v->zoom != 0 ? v->zoom : v->scale / 100u;
  // Starting at 1 leaves out the fit entry. The loop finds the first entry not below the current
  // zoom: for 75 that is entry 3, and for a fitted 60 it is entry 3 as well.
  int found = 1;
  while (found < kZoomEntries && kViewZoomList[found] < current) ++found;
  int next = found;
  if (in) {
    // Only an exact match with a fixed zoom moves on by one: 75 goes to 100, while a fitted 60
    // goes to 75. A view fitted at exactly 50 percent has zoom 0, so it first becomes the fixed
    // 50.
    if (found < kZoomEntries && kViewZoomList[found] == v->zoom) next = found + 1;
  } else {
    next = found - 1;
  }
  // Stepping out from 25 gives entry 0 and stepping in from 200 gives entry 6; both are refused,
  // so steps never lead back to fit.
  if (next < 1 || next >= kZoomEntries) return 0xFFFF;
  return kViewZoomList[next];
}

void View_UpdateHasStoredPositions(ViewState* v) {
  FamilyFile* file = file_of(v);
  // Either setting is enough. Without a file or a style set there is nowhere to hold positions,
  // and the flag becomes 0.
  v->hasStoredPositions =
      file != nullptr && v->styleSet != 0 &&
              (Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyStoredPositions) != 0 ||
               Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyPlacedItems) != 0)
          ? 1
          : 0;
}

void View_UndoAndRefresh(HWND window) {
  ViewState* v = View_GetState(window);
  FamilyFile* file = v != nullptr ? file_of(v) : nullptr;
  if (file == nullptr) return;
  // The operation is read before the toggle, which may change what the undo record reports; it
  // decides below how much of the view must be refreshed.
  const int op = Undo_GetOp(file);
  Undo_Toggle(file);
  View_UpdateHasStoredPositions(v);
  if (op == kUndoOpChangeIndividuals && v->owner != nullptr) {
    // The individuals the step took away are back: so is the one that was current (a saved
    // individual the file does not hold is no current one).
    if (v->owner->saved_ind != 0 && Ind_IsLive(file, v->owner->saved_ind)) {
      v->owner->current_ind = v->owner->saved_ind;
      v->owner->current_mrg = v->owner->saved_mrg;
    }
    Undo_Begin(file, 0);
  }
  switch (op) {
    case kUndoOpViewZoom:
      // v->zoom still holds the value from before the undo, so View_ApplyZoom sees the difference
      // and lays the view out. If both are equal it returns at once.
      View_ApplyZoom(
          v, static_cast<std::uint16_t>(Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyZoom)));
      return;
    case kUndoOpViewPageLines:
      v->showPageLines = Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyPageLines) != 0 ? 1 : 0;
      InvalidateRect(window, nullptr, TRUE);
      return;
    default:
      View_Rebuild(v);
      return;
  }
}

void View_OnCommand(HWND window, int command, LPARAM lparam, int notification) {
  (void)notification;
  if (lparam != 0) return;
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  // A main window in help mode leaves it; Undo and Copy show their help instead of acting.
  if (FrameDoc* doc = v->owner; doc != nullptr && doc->help_mode != 0) {
    doc->help_mode = 0;
    doc->help_mode2 = 0;
    if (doc->owner != nullptr && HelpMessage() != 0) {
      PostMessage(doc->owner, HelpMessage(), kHelpEscape, 0);
      if (command == kViewCmdUndo || command == kViewCmdCopy) {
        PostMessage(doc->owner, HelpMessage(), 0, static_cast<LPARAM>(command));
        return;
      }
    }
  }
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { run(window, v, command); });
  if (code == 0) return;
  // The user left a dialog, so the error is cleared without rolling back or rebuilding.
  if (code == kErrorQuietEnd) {
    ErrorClear();
    return;
  }
  // Errors of level 5 or more are raised again with their code; the rollback and rebuild below are
  // meant for the lower levels.
  if (ErrorLevel(code) >= 5) ErrorLongJmp(code);
  if (file_of(v) != nullptr) Undo_RollBack(file_of(v), 5);
  ErrorClear();
  // The rollback may have taken back settings that the view had already used, so its contents are
  // built from the file again.
  View_Rebuild(v);
}
