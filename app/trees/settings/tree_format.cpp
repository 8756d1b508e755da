// The tree format dialogs of the ancestor tree and standard pedigree (GVXDlgAncTreeStyle) and of
// the descendant tree (GVXDlgDscTreeStyle): the kind of tree, its connections and layout, and
// three page options. Changing away from a layout that keeps the boxes the user dragged asks
// first, and drops those positions with the change in the same undoable step.
#include "app/store/style_keys.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/trees/settings/settings_internal.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "platform/usage/usage.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"

namespace {

// ---- Shared ----

bool stored_positions(const ViewDlgRec* r) {
  // Reads the stored style, and either list alone is enough. The OK handlers use this to decide
  // whether to ask before dropping positions.
  return Settings_Get(r, kStyleKeyStoredPositions) != 0 ||
         Settings_Get(r, kStyleKeyPlacedItems) != 0;
}

// Unlike stored_positions, this reads the flag on the open view and not the style store, so a
// record without a view counts as having no moved boxes.
bool moved_boxes(const ViewDlgRec* r) { return r->view != nullptr && r->view->hasStoredPositions; }

// The view forgets its current box, whose place the dropped positions decided.
void clear_current_box(ViewDlgRec* r) {
  if (r->view == nullptr || r->view->hwnd == nullptr) return;
  // Only a window with ancestor tree state has these two fields to clear; for another view only
  // currentItem is reset.
  if (AncTreeState* anc = AncTree_State(r->view->hwnd)) {
    anc->selected_node = 0;
    anc->selected = 0;
  }
  r->view->currentItem = -1;
}

// The view takes its positions up again from what is stored now.
void reload_positions(ViewDlgRec* r) {
  // Call this after BoxPos_Reset, since it loads from the store: run earlier, it would pick up the
  // old places again. Both lists are loaded, kind 0 and the placed items.
  if (r->view == nullptr) return;
  BoxPos_LoadForView(r->view, r->props, 0);
  BoxPos_LoadForView(r->view, r->props, kBoxPosPlacedKind);
}

// Callers go on only with IDOK, so any other answer counts as a refusal.
int ask(HWND dialog, unsigned id) {
  return MsgBox_StringId(dialog, id, MB_OKCANCEL | MB_ICONEXCLAMATION);
}

// ---- Ancestor tree ----

constexpr int kAncFit = 1000;
constexpr int kAncCustom = 1001;
constexpr int kAncBook = 1002;
// The stored connection is the offset from this id, so the ids must stay consecutive and in this
// order: Fishtail is 1007 - 1005 = 2.
constexpr int kAncConnFirst = 1005;  // Detached, Overlap, Fishtail
constexpr int kAncConnLast = 1007;
// Stored by offset like the connection: Collapsed is 1011 - 1010 = 1.
constexpr int kAncLayoutFirst = 1010;  // Perfect, Collapsed, Squished
constexpr int kAncLayoutLast = 1012;
constexpr int kAncCenter = 1015;
constexpr int kAncSameSize = 1016;
constexpr int kAncOverlap = 1017;

// The reverse of anc_type. A stored type that is neither fit to page nor book shows as custom.
int anc_type_id(std::uint32_t type) {
  return type == kTreeFitToPage ? kAncFit : type == kTreeBook ? kAncBook : kAncCustom;
}

// Custom is the fallback, so the result is a valid type even when no radio is on.
std::uint32_t anc_type(HWND dialog) {
  if (Settings_IsOn(dialog, kAncFit)) return kTreeFitToPage;
  if (Settings_IsOn(dialog, kAncBook)) return kTreeBook;
  return kTreeCustom;
}

// One rule for opening and for every click: the layout and the box size belong to a custom tree;
// page breaks matter to a custom tree with detached connections, and centring to a book, or to a
// custom tree whose boxes either connect or may cross the page breaks. Boxes dragged by hand keep
// their places, so they are never centred.
void anc_enable(HWND dialog, const ViewDlgRec* r) {
  const std::uint32_t type = anc_type(dialog);
  const bool custom = type == kTreeCustom;
  // Settings_WhichOn gives an offset within the group, so 0 means Detached. With no picture on it
  // is negative, which counts as not detached here.
  const bool detached = Settings_WhichOn(dialog, kAncConnFirst, kAncConnLast) == 0;
  for (int id = kAncLayoutFirst; id <= kAncLayoutLast; ++id) Settings_Enable(dialog, id, custom);
  Settings_Enable(dialog, kAncSameSize, custom);
  Settings_Enable(dialog, kAncOverlap, custom && detached);
  const bool center =
      type == kTreeBook || (custom && (!detached || Settings_IsOn(dialog, kAncOverlap)));
  // Example: a custom tree with Detached on and page overlap off cannot be centred. Turning
  // overlap on, or picking Fishtail, enables the box, unless the view has moved boxes.
  Settings_Enable(dialog, kAncCenter, center && !moved_boxes(r));
}

void anc_init(HWND dialog, ViewDlgRec* r) {
  static const char* const kConnections[] = {"Detached", "Overlap", "Fishtail"};
  static const char* const kLayouts[] = {"Perfect", "Collapsed", "Squished"};
  Settings_CaptionPictures(dialog, kAncConnFirst, kConnections, 3);
  Settings_CaptionPictures(dialog, kAncLayoutFirst, kLayouts, 3);
  // For a book item the tree is shown as a book whatever type is stored, and all three radios are
  // locked. OK then stores the book type.
  if (Settings_Get(r, kStyleKeyBookItem) != 0) {
    Settings_SetOn(dialog, kAncBook, true);
    for (int id : {kAncFit, kAncCustom, kAncBook}) Settings_Enable(dialog, id, false);
  } else {
    Settings_SetOn(dialog, anc_type_id(Settings_Get(r, kStyleKeyTreeType)), true);
  }
  const std::uint32_t connection = Settings_Get(r, kStyleKeyConnection);
  // anc_ok stores 3 when no connection is on. That value fails this test, so the three pictures
  // stay off when the dialog opens again.
  if (connection <= 2) {
    Settings_PickOne(dialog, kAncConnFirst, kAncConnLast, kAncConnFirst + int(connection));
  }
  const std::uint32_t layout = Settings_Get(r, kStyleKeyLayout);
  if (layout <= 2) {
    Settings_PickOne(dialog, kAncLayoutFirst, kAncLayoutLast, kAncLayoutFirst + int(layout));
  }
  Settings_SetOn(dialog, kAncCenter, Settings_Get(r, kStyleKeyCenter) != 0);
  // The key holds the opposite of the check box: 0 means boxes of the same size, so the box is
  // checked for 0. anc_ok turns it round again when storing.
  Settings_SetOn(dialog, kAncSameSize, Settings_Get(r, kStyleKeyVariableSize) == 0);
  Settings_SetOn(dialog, kAncOverlap, Settings_Get(r, kStyleKeyOverlapPages) != 0);
  // Must come last, because it works from the states of the controls set above.
  anc_enable(dialog, r);
}

// The usage words of the radios and picture buttons, by control id (1008 and 1013: none on).
const char* choice_name(int id) {
  switch (id) {
    case kAncFit:
      return "Fit to page";
    case kAncCustom:
      return "Custom";
    case kAncBook:
      return "Book layout";
    case kAncConnFirst:
      return "Detached";
    case kAncConnFirst + 1:
      return "Overlap";
    case kAncConnLast:
      return "Fishtail";
    case kAncLayoutFirst:
      return "Perfect";
    case kAncLayoutFirst + 1:
      return "Collapsed";
    case kAncLayoutLast:
      return "Squished";
    default:
      return "None";
  }
}

void usage_choice(const char* item, int id) { Aq_record_group_add(item, choice_name(id)); }

// Returns false when the user declines the question, and anc_proc then leaves the dialog open. The
// question comes before the undo step begins, so declining changes nothing in the style.
bool anc_ok(HWND dialog, ViewDlgRec* r) {
  const std::uint32_t type = anc_type(dialog);
  // Fit to page leads here as well as book: only a custom tree keeps dragged boxes.
  if (type != kTreeCustom && stored_positions(r) && ask(dialog, kMsgAskDropPositionsBook) != IDOK) {
    return false;
  }
  // Every store below, the dropped positions included, must follow this call to belong to the one
  // undoable step.
  Settings_BeginUndo(r, kUndoOpTreeFormat);
  Settings_Set(r, kStyleKeyTreeType, type);
  if (type != kTreeCustom) {
    // The question promised that the dragged boxes go: both lists, not only the placed items,
    // or the boxes would jump back to their old places when custom layout comes back.
    BoxPos_Reset(Settings_File(r), r->props, 0);
    BoxPos_Reset(Settings_File(r), r->props, kBoxPosPlacedKind);
    reload_positions(r);
    clear_current_box(r);
  }
  const int connection = Settings_WhichOn(dialog, kAncConnFirst, kAncConnLast);
  // No connection is a choice of its own and is stored as 3, whereas a missing layout below leaves
  // the stored layout as it was.
  Settings_Set(r, kStyleKeyConnection, connection < 0 ? 3u : std::uint32_t(connection));
  const int layout = Settings_WhichOn(dialog, kAncLayoutFirst, kAncLayoutLast);
  if (layout >= 0) Settings_Set(r, kStyleKeyLayout, std::uint32_t(layout));
  Settings_Set(r, kStyleKeyCenter, Settings_IsOn(dialog, kAncCenter) ? 1 : 0);
  Settings_Set(r, kStyleKeyVariableSize, Settings_IsOn(dialog, kAncSameSize) ? 0 : 1);
  Settings_Set(r, kStyleKeyOverlapPages, Settings_IsOn(dialog, kAncOverlap) ? 1 : 0);
  Aq_record_group_start("Anc Tree(TFormat)");
  usage_choice("Treestyle", anc_type_id(type));
  usage_choice("Connection", connection < 0 ? 1008 : kAncConnFirst + connection);
  usage_choice("Layout", layout < 0 ? 1013 : kAncLayoutFirst + layout);
  Settings_UsageOnOff("Center Tree", Settings_IsOn(dialog, kAncCenter));
  Settings_UsageOnOff("Same Box Size", Settings_IsOn(dialog, kAncSameSize));
  Settings_UsageOnOff("Boxes Overlap Pages", Settings_IsOn(dialog, kAncOverlap));
  return true;
}

LRESULT anc_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag)) anc_init(dialog, r);
    return TRUE;
  }
  ViewDlgRec* r = Settings_Record(dialog);
  // Windows sends some messages before WM_INITDIALOG, when no record is attached yet, so these go
  // to the default handler.
  if (message != WM_COMMAND || r == nullptr) {
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
  const int id = LOWORD(wparam);
  if (id >= kAncConnFirst && id <= kAncConnLast) {
    Settings_PickOne(dialog, kAncConnFirst, kAncConnLast, id);
  } else if (id >= kAncLayoutFirst && id <= kAncLayoutLast) {
    Settings_PickOne(dialog, kAncLayoutFirst, kAncLayoutLast, id);
  } else if (id == IDOK) {
    // The dialog ends only if anc_ok stored the settings; after a declined question it stays open
    // with the user's choices.
    if (anc_ok(dialog, r)) Dialog_End(dialog, 1);
    return 0;
  } else if (id == IDCANCEL) {
    Dialog_End(dialog, 0);
    return 0;
  } else if (id != kAncFit && id != kAncCustom && id != kAncBook && id != kAncOverlap) {
    // Centring and same size end up here too, since no other control's enabling depends on them.
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
  // Reached after a click on a tree type, a picture or the overlap box. The picture is already
  // switched by then, so the enabling follows the new choice.
  anc_enable(dialog, r);
  return 0;
}

// ---- Descendant tree ----

constexpr int kDscCustom = 1002;
constexpr int kDscBook = 1003;
// These ids must stay consecutive, because their offset is both the stored arrangement and the
// index into kArrangements.
constexpr int kDscArrangeFirst = 1005;  // Automatic, Horizontal, OneColumn
constexpr int kDscArrangeLast = 1007;
constexpr int kDscCenter = 1009;
constexpr int kDscSameSize = 1010;
constexpr int kDscOverlap = 1011;

// Serves as picture captions and as usage words, so the order must match the ids from
// kDscArrangeFirst on.
constexpr const char* kArrangements[] = {"Automatic", "Horizontal", "OneColumn"};

// Run on opening and after each click that matters. A book turns off the arrangement, box size and
// page overlap choices. Centring needs a book or boxes that may cross page breaks, and in both
// cases no moved boxes.
void dsc_enable(HWND dialog, const ViewDlgRec* r) {
  const bool book = Settings_IsOn(dialog, kDscBook);
  for (int id = kDscArrangeFirst; id <= kDscArrangeLast; ++id) Settings_Enable(dialog, id, !book);
  Settings_Enable(dialog, kDscSameSize, !book);
  Settings_Enable(dialog, kDscOverlap, !book);
  Settings_Enable(dialog, kDscCenter,
                  (book || Settings_IsOn(dialog, kDscOverlap)) && !moved_boxes(r));
}

void dsc_init(HWND dialog, ViewDlgRec* r) {
  Settings_CaptionPictures(dialog, kDscArrangeFirst, kArrangements, 3);
  // A book item forces the book layout even when the stored layout is custom, and locks both
  // radios.
  const bool locked = Settings_Get(r, kStyleKeyBookItem) != 0;
  const bool book = locked || Settings_Get(r, kStyleKeyDescBookLayout) != 0;
  Settings_SetOn(dialog, book ? kDscBook : kDscCustom, true);
  if (locked) {
    Settings_Enable(dialog, kDscBook, false);
    Settings_Enable(dialog, kDscCustom, false);
  }
  const std::uint32_t arrangement = Settings_Get(r, kStyleKeyDescArrangement);
  // A stored value above 2 leaves all three pictures off, and dsc_ok then keeps that value.
  if (arrangement <= 2) {
    Settings_PickOne(dialog, kDscArrangeFirst, kDscArrangeLast,
                     kDscArrangeFirst + int(arrangement));
  }
  Settings_SetOn(dialog, kDscCenter, Settings_Get(r, kStyleKeyCenter) != 0);
  Settings_SetOn(dialog, kDscSameSize, Settings_Get(r, kStyleKeyVariableSize) == 0);
  Settings_SetOn(dialog, kDscOverlap, Settings_Get(r, kStyleKeyOverlapPages) != 0);
  dsc_enable(dialog, r);
}

bool dsc_ok(HWND dialog, ViewDlgRec* r) {
  const bool book = Settings_IsOn(dialog, kDscBook);
  const int arrangement = Settings_WhichOn(dialog, kDscArrangeFirst, kDscArrangeLast);
  bool drop = false;
  // A custom tree asks too if its arrangement changes: with 0 (Automatic) stored and OneColumn
  // picked, 2 differs from 0. This compares with the stored value, so it must run before the new
  // arrangement is written below.
  if (stored_positions(r) &&
      (book || std::uint32_t(arrangement) != Settings_Get(r, kStyleKeyDescArrangement))) {
    if (ask(dialog, book ? kMsgAskDropPositionsBook : kMsgAskDropPositionsCustom) != IDOK) {
      return false;
    }
    // Only remembered here, because the positions must be dropped inside the undo step that begins
    // next.
    drop = true;
  }
  Settings_BeginUndo(r, kUndoOpTreeFormat);
  Settings_Set(r, kStyleKeyDescBookLayout, book ? 1 : 0);
  // A book leaves the stored arrangement alone, so it is there again when the tree goes back to
  // custom.
  if (!book && arrangement >= 0)
    Settings_Set(r, kStyleKeyDescArrangement, std::uint32_t(arrangement));
  Settings_Set(r, kStyleKeyCenter, Settings_IsOn(dialog, kDscCenter) ? 1 : 0);
  Settings_Set(r, kStyleKeyVariableSize, Settings_IsOn(dialog, kDscSameSize) ? 0 : 1);
  Settings_Set(r, kStyleKeyOverlapPages, Settings_IsOn(dialog, kDscOverlap) ? 1 : 0);
  if (drop) {
    BoxPos_Reset(Settings_File(r), r->props, 0);
    if (book) {
      BoxPos_Reset(Settings_File(r), r->props, kBoxPosPlacedKind);
      clear_current_box(r);
    }
    reload_positions(r);
  }
  Aq_record_group_start("Dsc Tree(TFormat)");
  Aq_record_group_add("Treestyle", book ? "Book layout" : "Custom layout");
  // The test for a negative arrangement also guards the array index.
  Aq_record_group_add("Layout", book || arrangement < 0 ? "(N/A)" : kArrangements[arrangement]);
  Settings_UsageOnOff("Center Tree", Settings_IsOn(dialog, kDscCenter));
  Settings_UsageOnOff("Same Box Size", Settings_IsOn(dialog, kDscSameSize));
  Settings_UsageOnOff("Boxes Overlap Pages", Settings_IsOn(dialog, kDscOverlap));
  return true;
}

// Works like anc_proc: a click that affects other controls ends in dsc_enable, OK closes only if
// dsc_ok agrees, and Cancel stores nothing.
LRESULT dsc_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag)) dsc_init(dialog, r);
    return TRUE;
  }
  ViewDlgRec* r = Settings_Record(dialog);
  if (message != WM_COMMAND || r == nullptr) {
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
  const int id = LOWORD(wparam);
  if (id >= kDscArrangeFirst && id <= kDscArrangeLast) {
    Settings_PickOne(dialog, kDscArrangeFirst, kDscArrangeLast, id);
  } else if (id == IDOK) {
    if (dsc_ok(dialog, r)) Dialog_End(dialog, 1);
    return 0;
  } else if (id == IDCANCEL) {
    Dialog_End(dialog, 0);
    return 0;
  } else if (id != kDscBook && id != kDscCustom && id != kDscOverlap) {
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
  dsc_enable(dialog, r);
  return 0;
}

}  // namespace

// anc_proc ends the dialog with 1 once the settings are stored and with 0 on Cancel.
int AncFormat_Run(HWND parent, ViewDlgRec* record) {
  return Settings_Box("GVXDlgAncTreeStyle", parent, anc_proc, record);
}

int DescFormat_Run(HWND parent, ViewDlgRec* record) {
  return Settings_Box("GVXDlgDscTreeStyle", parent, dsc_proc, record);
}
