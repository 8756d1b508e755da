/*
 * Sets the state of the frame's menu items while the CD viewer is the view. KsMenu_OnInitPopup
 * maps an opening popup to its rule function, which works out the pane from the record, greys what
 * does not apply and then enables or relabels what does. The menu is shared and keeps its state
 * between openings, so a rule has to set an item both ways. The Edit popup also gains items of the
 * viewer's own, which stay in the menu until KsMenu_RemoveViewerItems takes them out.
 */
#include "app/kithseekcd/viewer/ks_menu.h"

#include <initializer_list>

#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_id_set.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/undo_steps.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

// Commands of the popups.
constexpr int kCmdPrintPreview = 105;
constexpr int kCmdPrint = 106;
constexpr int kCmdBatchPrint = 107;
constexpr int kCmdPrintSetup = 108;
constexpr int kCmdFileOther = 112;
constexpr int kCmdSaveBookItem = 233;
constexpr int kCmdSaveView = 425;
constexpr int kCmdUndo = 120;
constexpr int kCmdCut = 121;
constexpr int kCmdCopy = 122;
constexpr int kCmdPaste = 123;
constexpr int kCmdPasteSpecial = 124;
constexpr int kCmdFind = 125;
constexpr int kCmdFindError = 126;
constexpr int kCmdSelectEntry = 127;
constexpr int kCmdSelectMatching = 128;
constexpr int kCmdDeselectAll = 129;
constexpr int kCmdGoTo = 130;
constexpr int kCmdClearSearch = 131;
constexpr int kCmdSpelling = 135;
constexpr int kCmdFindSource = 216;
constexpr int kCmdZoom = 217;
constexpr int kCmdFamilyPage = 201;
constexpr int kCmdArchiveCd = 219;
constexpr int kCmdEditSavedView = 234;
constexpr int kCmdCloseBookItem = 235;
constexpr int kCmdDelete = 650;
constexpr int kAnchorObjects = 140;

// What the rules read of the viewer.
struct Pane {
  std::int32_t kind = 0;  // kKsPane*
  std::int32_t style = 0;
  bool images() const { return kind == kKsPaneRecord && style == 2; }
  // The mark set of the pane, -1 for none.
  int marks() const {
    // The order of these tests does not matter, as no pane meets two of them. A record pane of
    // style 4 meets none and gives -1, and so does a viewer without a pane.
    if (images()) return kKsMarksPages;
    if (kind == kKsPaneIndex) return kKsMarksIndex;
    if (kind == kKsPaneEntry || (kind == kKsPaneRecord && style == 1)) return kKsMarksEntry;
    if (kind == kKsPaneVolume || (kind == kKsPaneRecord && style == 3)) return kKsMarksVolume;
    return -1;
  }
};

Pane pane_of(const KsViewRecord* record) {
  Pane pane;
  pane.kind = KsLook_CurrentPane(record);
  // The style is copied whatever the pane is, which is why images() and marks() test the kind
  // along with it.
  pane.style = record->recordStyle;
  return pane;
}

std::uint32_t marked(const KsViewRecord* record, int set) {
  // The -1 of a pane without a mark set counts as nothing marked, so callers can pass marks() on
  // unchecked.
  return set >= 0 ? KsIdSet_Count(&record->markSets[set]) : 0;
}

void gray(HMENU menu, std::initializer_list<int> ids) {
  for (int id : ids) Menu_GrayItem(menu, id);
}

bool has_individuals(const KsViewRecord* record) {
  // A viewer without an owner or without an open family file counts the same as one whose file
  // holds no individuals.
  return record->owner != nullptr && record->owner->file != nullptr &&
         Ind_InUseCount(record->owner->file) != 0;
}

bool has_item(HMENU menu, int id) {
  // GetMenuState answers -1 for an id the menu does not have. A test for zero would not do, since
  // a plain enabled item has state 0.
  return GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) != static_cast<UINT>(-1);
}

// The Edit popup's own items of the viewer; the main menu carries them only while a viewer's
// Edit popup has opened, after the popup's other items.
void add_viewer_items(HMENU menu) {
  // Select Entry stands for the whole group: if it is there, an earlier opening added them all,
  // and adding again would double them.
  if (has_item(menu, kCmdSelectEntry)) return;
  // The separator goes in first and has no id, so removal later finds it by its position at the
  // end of the popup.
  Menu_AppendItem(menu, MF_SEPARATOR, 0, nullptr);
  // Select Matching Entries is not added with this group; KsMenu_Edit inserts it in front of
  // Deselect All, which therefore has to exist by then.
  Menu_AppendItem(menu, MF_STRING, kCmdSelectEntry, String_Load(kKsTextSelectEntry));
  // Letters that none of the Edit popup's own items holds.
  Menu_AppendItem(menu, MF_STRING, kCmdDeselectAll, "Deselect &All");
  Menu_AppendItem(menu, MF_STRING, kCmdGoTo, "&Go To...");
  Menu_AppendItem(menu, MF_STRING, kCmdClearSearch, "Clear Searc&h");
}

// 235 and 234 by the frame's book state, as the Books popup sets them.
void book_items(const KsViewRecord* record, HMENU menu) {
  // Both answers start as no, so a missing frame, frame state, hook or family file leaves the two
  // items grey.
  bool close_item = false;
  bool edit_view = false;
  HWND frame = record->owner != nullptr ? record->owner->owner : nullptr;
  FrameState* state = frame != nullptr ? Frame_GetState(frame) : nullptr;
  const ShellHooks& hooks = Shell_Hooks();
  if (state != nullptr && has_individuals(record)) {
    close_item = hooks.book_view_is_current != nullptr &&
                 hooks.book_view_is_current(*state, kViewKindArchiveCdViewer);
    std::uint32_t book = 0;
    std::uint16_t item = 0;
    // The book number is used only after this call reports success; the saved view can then be
    // edited if that book's outline count is not 0.
    if (hooks.commands.BookView_CurrentItem != nullptr &&
        hooks.commands.BookView_CurrentItem(*state, kViewKindArchiveCdViewer, &book, &item)) {
      const auto outline = hooks.commands.Book_GetOutlineCount;
      edit_view = outline != nullptr && outline(record->owner->file, book) != 0;
    }
  }
  close_item ? Menu_EnableItem(menu, kCmdCloseBookItem) : Menu_GrayItem(menu, kCmdCloseBookItem);
  edit_view ? Menu_EnableItem(menu, kCmdEditSavedView) : Menu_GrayItem(menu, kCmdEditSavedView);
}

}  // namespace

void KsMenu_File(KsViewRecord* record, HMENU menu) {
  gray(menu, {kCmdPrintPreview, kCmdBatchPrint, kCmdFileOther});
  Menu_GrayPopup(menu, kPopupExportView);
  // Puts the plain text back first, since an earlier opening on another pane may have left Print
  // Entries or one of the other texts.
  Menu_SetItemTextId(menu, kCmdPrint, kKsTextPrint);
  const Pane pane = pane_of(record);
  // Page images can be printed with nothing marked; the other panes need at least one mark. The
  // volume pane is ruled out even with marks, but a record pane of style 3, which shares its mark
  // set, is not.
  const bool prints = pane.images() || (pane.kind != kKsPaneVolume && pane.marks() >= 0 &&
                                        marked(record, pane.marks()) != 0);
  if (!prints) {
    gray(menu, {kCmdPrint, kCmdPrintSetup, kCmdSaveBookItem, kCmdSaveView});
    return;
  }
  Menu_EnableItem(menu, kCmdPrint);
  Menu_EnableItem(menu, kCmdPrintSetup);
  if (pane.kind == kKsPaneEntry || (pane.kind == kKsPaneRecord && pane.style == 1)) {
    Menu_SetItemTextId(menu, kCmdPrint, kKsTextPrintEntries);
  } else if (pane.kind == kKsPaneIndex || (pane.kind == kKsPaneRecord && pane.style == 3)) {
    Menu_SetItemTextId(menu, kCmdPrint, kKsTextPrintIndex);
  } else if (pane.images() && marked(record, kKsMarksPages) != 0) {
    // With no page marked, a page image pane keeps the plain Print text set above.
    Menu_SetItemTextId(menu, kCmdPrint, kKsTextPrintPages);
  }
  gray(menu, {kCmdSaveBookItem, kCmdSaveView});
}

void KsMenu_Edit(KsViewRecord* record, HMENU menu) {
  // Has to run before the rules below, which relabel, enable and insert next to the items it
  // appends.
  add_viewer_items(menu);
  gray(menu,
       {kCmdCut, kCmdPaste, kCmdPasteSpecial, kCmdDelete, kCmdFind, kCmdFindError, kCmdSpelling});
  Menu_GrayPopup(menu, kAnchorObjects);
  // Find Source, which the viewer's View rules grey, is an Edit item in this program's menu.
  Menu_GrayItem(menu, kCmdFindSource);
  const Pane pane = pane_of(record);
  const int set = pane.marks();
  // -1 means no current entry, and stays so when the pane has no index list to ask.
  std::int32_t entry = -1;
  if (pane.images()) {
    entry = record->recordPos2;
  } else if (HWND list = GetDlgItem(record->hwnd, kKsIndexList)) {
    entry = static_cast<std::int32_t>(SendMessage(list, kKsMsgCurrentEntry, 0, 0));
  }
  // The test set >= 0 must come before the lookup, because -1 would index in front of markSets.
  const bool selected = entry != -1 && pane.kind != kKsPaneVolume && set >= 0 &&
                        KsIdSet_Contains(&record->markSets[set], static_cast<std::uint32_t>(entry));
  if (pane.images()) {
    Menu_SetItemTextId(menu, kCmdSelectEntry, selected ? kKsTextDeselectPage : kKsTextSelectPage);
  } else {
    Menu_SetItemTextId(menu, kCmdSelectEntry, selected ? kKsTextDeselectEntry : kKsTextSelectEntry);
  }
  KsView_GoToOffered(record) ? Menu_EnableItem(menu, kCmdGoTo) : Menu_GrayItem(menu, kCmdGoTo);

  // Both start grey, and the branches below enable them only for panes that have something to copy
  // or deselect.
  gray(menu, {kCmdDeselectAll, kCmdCopy});
  const bool index_like = pane.kind == kKsPaneIndex || pane.style == 3;
  // Copy needs no mark on a page image pane, while Deselect All does. In the other branch both
  // depend on marks, and a pane whose set is -1 counts 0 and leaves them grey.
  if (pane.images()) {
    Menu_EnableItem(menu, kCmdCopy);
    if (marked(record, kKsMarksPages) != 0) Menu_EnableItem(menu, kCmdDeselectAll);
  } else if ((pane.kind == kKsPaneEntry || pane.kind == kKsPaneRecord ||
              pane.kind == kKsPaneIndex) &&
             marked(record, set) != 0) {
    Menu_EnableItem(menu, kCmdCopy);
    if (pane.style != 3 && pane.kind != kKsPaneIndex) Menu_EnableItem(menu, kCmdDeselectAll);
    Menu_SetItemTextId(menu, kCmdCopy, index_like ? kKsTextCopyIndex : kKsTextCopyEntries);
  }

  // Select Matching Entries stands just before Deselect All, named for the pane.
  DeleteMenu(menu, kCmdSelectMatching, MF_BYCOMMAND);
  // The item is deleted and inserted afresh at each opening, so it appears once and its text fits
  // the pane. On the first opening there is nothing to delete and that call simply fails.
  InsertMenu(menu, kCmdDeselectAll, MF_BYCOMMAND | MF_STRING, kCmdSelectMatching,
             String_Load(pane.images() ? kKsTextMatchingPages : kKsTextMatchingEntries));
  // The inserted item comes in enabled, so it is greyed here until the hit mode rule below
  // decides.
  gray(menu, {kCmdSelectMatching, kCmdUndo});
  // A record just copied into the family file can be taken back here.
  if (ArchCD_CopyUndoable(record)) Undo_UpdateMenu(record->owner->file, menu, kCmdUndo);

  const bool no_select = pane.kind == kKsPaneVolume || pane.style == 3 || pane.kind == kKsPaneIndex;
  no_select ? Menu_GrayItem(menu, kCmdSelectEntry) : Menu_EnableItem(menu, kCmdSelectEntry);
  const bool hit_mode = (record->flags & kKsFlagHitMode) != 0;
  // Matching entries exist only as search hits, hence hit mode, and only panes whose entries can
  // be selected qualify.
  if ((pane.kind == kKsPaneRecord || pane.kind == kKsPaneEntry) && pane.style != 3 && hit_mode) {
    Menu_EnableItem(menu, kCmdSelectMatching);
  }
  hit_mode ? Menu_EnableItem(menu, kCmdClearSearch) : Menu_GrayItem(menu, kCmdClearSearch);
}

void KsMenu_View(KsViewRecord* record, HMENU menu) {
  if (has_individuals(record)) {
    gray(menu, {kCmdZoom, kCmdFindSource});
    book_items(record, menu);
  } else {
    // Everything is greyed first and the two commands that still work without individuals are
    // enabled after it; the other order would grey them again.
    Menu_GrayAll(menu);
    Menu_EnableItem(menu, kCmdFamilyPage);
    Menu_EnableItem(menu, kCmdArchiveCd);
    gray(menu, {kCmdEditSavedView, kCmdCloseBookItem});
  }
  gray(menu, {kCmdSaveBookItem, kCmdSaveView});
}

// The main menu keeps Save View as Book Item and Save View as Saved View here: a CD's page is
// neither.
void KsMenu_Books(KsViewRecord* record, HMENU menu) {
  book_items(record, menu);
  gray(menu, {kCmdSaveBookItem, kCmdSaveView});
}

void KsMenu_GrayAll(KsViewRecord*, HMENU menu) { Menu_GrayAll(menu); }

void KsMenu_RemoveViewerItems(HMENU menu_bar) {
  // A null menu bar ends the loop before it starts. Only the contents of popups are deleted, so
  // the positions on the bar hold still while it runs.
  for (int i = 0; menu_bar != nullptr && i < GetMenuItemCount(menu_bar); ++i) {
    HMENU popup = GetSubMenu(menu_bar, i);
    // Looks for the same item add_viewer_items tests, so popups that never got the group are left
    // alone.
    if (popup == nullptr || !has_item(popup, kCmdSelectEntry)) continue;
    for (int id :
         {kCmdSelectEntry, kCmdSelectMatching, kCmdDeselectAll, kCmdGoTo, kCmdClearSearch}) {
      DeleteMenu(popup, static_cast<UINT>(id), MF_BYCOMMAND);
    }
    // The separator that led them.
    const int last = GetMenuItemCount(popup) - 1;
    // The count is taken after the deletions, so the separator that stood in front of the group is
    // now the last item. A popup left empty gives -1 and is skipped.
    if (last >= 0 && (GetMenuState(popup, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR))
      DeleteMenu(popup, static_cast<UINT>(last), MF_BYPOSITION);
  }
}

void KsMenu_OnInitPopup(KsViewRecord* record, HMENU popup) {
  switch (Menu_GetPopupNumber(popup)) {
    case kPopupFile:
      KsMenu_File(record, popup);
      break;
    case kPopupEdit:
      KsMenu_Edit(record, popup);
      break;
    case kPopupView:
      KsMenu_View(record, popup);
      break;
    case kPopupBooks:
      KsMenu_Books(record, popup);
      break;
    case kPopupPeople:
    case kPopupPicture:
    case kPopupFormat:
    case kPopupContents:
      KsMenu_GrayAll(record, popup);
      break;
    // Popups with other numbers keep the state they have.
    default:
      break;
  }
}
