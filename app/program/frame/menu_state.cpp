/*
 * Sets the state of the frame's menus just before they are shown. Frame_OnInitMenuPopup reads the
 * facts the rules need into a MenuTerms, enables the popup's items, and runs the rules for that
 * popup number, which grey, check, rename, insert or remove items. Later rules override earlier
 * ones, so their order matters. Commands for views that are not built are greyed after that, and
 * the view window gets the message last. Frame_MenuCommandState finds a command's state by sending
 * the same message for the submenus and then reading their items.
 */
#include "app/program/frame/menu_state.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "app/exchange/merge/companion_copy.h"
#include "app/names/prefs.h"
#include "app/program/frame/command_road.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/program/internet/inet_menu.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/scrapbook/menus_object.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/feature_switches.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/family_file.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/drives.h"
#include "wrapper/ini.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

// Command ids the rules name.
constexpr int kCmdNew = 100, kCmdOpen = 101, kCmdBackup = 102, kCmdCopyExport = 103,
              kCmdExportTree = 104, kCmdPrint = 106, kCmdPrintSetup = 108, kCmdExit = 109,
              kCmdContribute = 111, kCmdPublishContribute = 114, kCmdAppend = 117,
              kCmdRestore = 118, kCmdOfferContribute = 119, kCmdUndo = 120, kCmdCopy = 122,
              kCmdFind = 125, kCmdFindError = 126, kCmdRestoreMerge = 132, kCmdMasterSources = 133,
              kCmdCheckSpelling = 135, kCmdTodo = 138, kCmdLocationCheck = 139,
              kCmdRecentSeparator = 150, kCmdPreferences = 330, kCmdPrivatize = 331,
              kCmdContributionHelp = 349, kCmdGuide = 357, kCmdUserInfo = 360,
              kCmdKithseekTips = 361, kCmdNewBook = 399, kCmdOpenBook = 400, kCmdDeleteBook = 401,
              kCmdMap = 420, kCmdPublishing = 423, kCmdReplace = 654, kCmdFacts = 656,
              kCmdCopySelected = 671, kCmdCopyAll = 672, kCmdCopyDescendants = 674,
              kCmdPasteIndividuals = 675, kCmdRestorePaste = 677;

constexpr unsigned kStrCopyAll = 1195;
constexpr unsigned kStrPrivatize = 1199;
constexpr unsigned kStrUnprivatize = 1200;
// Base of the view names: the name of view kind k is string 1248 + k, used in copy_rules.
constexpr unsigned kStrViewNames = 1248;
constexpr unsigned kStrCopyWhat = 1703;
constexpr unsigned kStrCopyObject = 1708;
constexpr unsigned kStrRestoreMerge = 1768;
constexpr unsigned kStrRestorePaste = 93211;

template <typename T>
bool one_of(T value, std::initializer_list<T> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void gray(HMENU menu, std::initializer_list<int> ids) {
  for (int id : ids) Menu_GrayItem(menu, id);
}
void enable(HMENU menu, std::initializer_list<int> ids) {
  for (int id : ids) Menu_EnableItem(menu, id);
}
// Sets the state both ways, so a call with false enables an item that an earlier rule had greyed.
// Place a call after the rules it should override.
void gray_if(HMENU menu, int id, bool grey) {
  if (grey) {
    Menu_GrayItem(menu, id);
  } else {
    Menu_EnableItem(menu, id);
  }
}
void check_if(HMENU menu, int id, bool on) {
  if (on) {
    Menu_CheckItem(menu, id);
  } else {
    Menu_UncheckItem(menu, id);
  }
}
// Repeats until GetMenuState returns -1, its answer for an id that is not in the menu, so
// duplicates go as well. A failed delete returns at once; otherwise the loop would not end.
void remove_item(HMENU menu, int id) {
  while (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) != static_cast<UINT>(-1)) {
    if (!DeleteMenu(menu, static_cast<UINT>(id), MF_BYCOMMAND)) return;
  }
}
// The separator keeps the command's id, so the rules can find it again by that id the next time
// the popup opens.
void to_separator(HMENU menu, int id) {
  ModifyMenu(menu, static_cast<UINT>(id), MF_BYCOMMAND | MF_SEPARATOR, static_cast<UINT_PTR>(id),
             nullptr);
}
std::string load(unsigned id) { return String_Load(id); }

// What every rule reads, taken once as the popup opens.
struct MenuTerms {
  FrameState* state = nullptr;
  int v = 0;            // the frame's view kind
  HWND view = nullptr;  // the active view window
  FamilyFile* file = nullptr;
  bool cd = false;          // a tree from a data CD is shown
  bool ro = false;          // the file is read-only
  bool prv = false;         // the file is a privatized copy
  bool has_people = false;  // the file has individuals in use
  bool empty = false;       // a file is open without individuals
  bool book_item = false;   // the view is the current item of a book being worked on
  // True for a book item and for a box tree whose boxes were moved. The File menu then greys
  // opening, restoring, backup and the recent files.
  bool busy = false;
  bool sel = false;  // a tree view with a selected individual
};

MenuTerms read_terms(HWND frame, FrameState& state) {
  MenuTerms t;
  t.state = &state;
  t.v = state.view;
  t.view = state.view_window;
  t.file = state.current.file;
  t.cd = state.current.cd_tree_mode;
  t.ro = t.file != nullptr && DB_IsReadOnly(t.file);
  t.prv = t.file != nullptr && Prefs_GetFlag4000(t.file) != 0;
  t.has_people = t.file != nullptr && Ind_InUseCount(t.file) != 0;
  // False without a file, so rules that need people test for a missing file as well as for this.
  t.empty = t.file != nullptr && !t.has_people;
  const ShellHooks& hooks = Shell_Hooks();
  t.book_item = hooks.book_view_is_current != nullptr && hooks.book_view_is_current(state, t.v);
  const bool tree_kind = one_of(t.v, {3, 4, 61});
  // The moved boxes and the tree selection are asked for only in kinds 3, 4 and 61; in other views
  // both stay false.
  const bool moved = tree_kind && Tree_HasMovedBoxes(state, t.v);
  t.busy = t.book_item || moved;
  if (tree_kind) {
    bool has = false;
    std::uint32_t ind = 0;
    Frame_GetTreeSelection(&state, &has, &ind);
    t.sel = has;
  }
  (void)frame;
  return t;
}

// Gives 0 without a view window, the same as a view that answers no.
LRESULT ask_view(const MenuTerms& t, UINT message) {
  return t.view != nullptr ? Window_SendMessage(t.view, message, 0, 0) : 0;
}

// The recent files: the items of the last rebuild go, then File1 to File4 that are set are
// inserted before Exit with their numbers, and a separator after them when there is one.
void rebuild_recent_files(HMENU popup, bool grey) {
  for (int id = kCmdRecentSeparator; id <= kCmdRecentSeparator + 4; ++id) remove_item(popup, id);
  bool any = false;
  for (int n = 1; n <= 4; ++n) {
    const std::string key = "File" + std::to_string(n);
    const std::string path = Ini_GetString("Files", key.c_str(), "");
    // A gap keeps the numbers of the others: with only File1 and File3 set, the menu shows 1 and 3
    // under the ids 151 and 153.
    if (path.empty()) continue;
    const std::string text = "&" + std::to_string(n) + " " + path;
    const int id = kCmdRecentSeparator + n;
    // Each item goes directly before Exit and so after the ones inserted earlier, which keeps them
    // in rising order. The separator, inserted last, ends up between the files and Exit.
    InsertMenu(popup, kCmdExit, MF_BYCOMMAND | MF_STRING | (grey ? MF_GRAYED : 0),
               static_cast<UINT_PTR>(id), text.c_str());
    any = true;
  }
  if (any) {
    InsertMenu(popup, kCmdExit, MF_BYCOMMAND | MF_SEPARATOR, kCmdRecentSeparator, nullptr);
  }
}

// The caller has already enabled the popup's items, so most rules only take items away. The first
// block depends on the state of the file and view; the blocks below it run in any case and may
// grey what that block enabled.
void file_rules(const MenuTerms& t, HMENU m) {
  if (t.cd) {
    // For a CD tree the list is turned round: everything is greyed and the few commands that work
    // on such a tree are enabled again.
    Menu_GrayAll(m);
    enable(m, {kCmdExit, kCmdPrint, kCmdPrintSetup, kCmdCopyExport, kCmdExportTree});
    Menu_GrayItem(m, kCmdPublishContribute);
  } else if (!t.busy) {
    if (t.ro) Menu_GrayItem(m, kCmdAppend);
    if (t.empty || t.ro) {
      Menu_GrayItem(m, kCmdBackup);
      // Open only for a privatized copy that has individuals, even if the file is read-only.
      gray_if(m, kCmdContribute, !(t.has_people && t.prv));
      Menu_GrayItem(m, kCmdPublishContribute);
      // Here the file is writable but empty, so there is nothing to export. A read-only file with
      // people keeps both commands.
      if (!t.ro) gray(m, {kCmdCopyExport, kCmdExportTree});
    }
  } else {
    gray(m, {kCmdNew, kCmdOpen, kCmdAppend, kCmdBackup, kCmdCopyExport, kCmdExportTree, kCmdRestore,
             kCmdPublishContribute, kCmdContribute});
  }
  if (t.v != kViewKindFamilyPage) gray(m, {kCmdPublishContribute, kCmdAppend});
  if (one_of(t.v, {11, 22, 57, 59})) Menu_GrayPopup(m, kPopupExportView);
  // The export of a tree needs one of these view kinds. The rule also applies to a CD tree, where
  // the command was enabled above.
  if (!one_of(t.v, {3, 4, 5, 6, 9, 24, 47, 48, 49, 51, 53, 54, 55, 61})) {
    Menu_GrayItem(m, kCmdExportTree);
  }
  // With the switch off both commands leave the menu. With it on, 119 becomes a separator and 111
  // stays with the state set above.
  if (Feature_IsOff(kSwitchContribution)) {
    remove_item(m, kCmdContribute);
    remove_item(m, kCmdOfferContribute);
  } else {
    to_separator(m, kCmdOfferContribute);
  }
  gray_if(m, kCmdPreferences, t.cd || t.ro || t.v == 12);
  Menu_SetItemText(m, kCmdPrivatize, load(t.prv ? kStrUnprivatize : kStrPrivatize).c_str());
  // The reasons against privatizing do not count for a file that already is a privatized copy. For
  // example, a privatized file that is read-only keeps the item enabled, with the text for undoing
  // it.
  const bool no_privatize =
      t.cd || t.ro || t.v == 12 || t.file == nullptr || !t.has_people || t.book_item || t.sel;
  gray_if(m, kCmdPrivatize, no_privatize && !t.prv);
  rebuild_recent_files(m, t.cd || t.busy);
}

// Kind 0 stands behind the restore after a merge, kind 1 behind the restore after a paste. Without
// an open file there is no path to look beside, so the answer is false.
bool companion_copy_exists(FrameState& state, int which) {
  return state.current.file != nullptr && FamCopy_Exists(state.current.file_path.data(), which);
}

void edit_rules(const MenuTerms& t, HMENU m) {
  FrameState& state = *t.state;
  // Find works in kinds 14 and 19, and in another view only while a search is pending.
  gray_if(m, kCmdFind, !(one_of(t.v, {14, 19}) || FindDlg_IsPending(&state.search)));
  gray_if(m, kCmdFindError, !one_of(t.v, {2, 52}));
  if (t.cd || t.ro) gray(m, {kCmdCheckSpelling, kCmdTodo});
  gray_if(m, kCmdLocationCheck, !(t.v == 56 && !t.cd && !t.ro));
  // The restores of the companion copies stand before Undo while their copies exist.
  remove_item(m, kCmdRestorePaste);
  // Both restores are inserted directly before Undo. When both copies exist the paste item goes in
  // first, so the order is paste, merge, Undo. Each is removed beforehand, so opening the menu
  // again does not add a second one.
  if (companion_copy_exists(state, 1)) {
    InsertMenu(m, kCmdUndo, MF_BYCOMMAND | MF_STRING, kCmdRestorePaste,
               load(kStrRestorePaste).c_str());
  }
  remove_item(m, kCmdRestoreMerge);
  if (companion_copy_exists(state, 0)) {
    InsertMenu(m, kCmdUndo, MF_BYCOMMAND | MF_STRING, kCmdRestoreMerge,
               load(kStrRestoreMerge).c_str());
  }
  // Stands after the rules above because it has to win over them: a pending search, for example,
  // does not open Find without individuals.
  if (t.empty || t.file == nullptr) {
    gray(m, {kCmdTodo, kCmdMasterSources, kCmdFind, kCmdCheckSpelling, kCmdReplace});
  }
  // Greys Find in kind 57 even while a search is pending.
  if (t.v == 57) Menu_GrayItem(m, kCmdFind);
}

void people_rules(const MenuTerms& t, HMENU m) {
  if (t.cd || t.ro || t.v == 56) {
    Menu_GrayAll(m);
    if (t.v == kViewKindFamilyPage && t.cd) {
      // A merge from a CD tree goes into the user's own file, which is kept in saved while the
      // tree is shown. So that file decides about 258, not the open one.
      FamilyFile* own = t.state->saved.file;
      gray_if(m, 258, own == nullptr || DB_IsReadOnly(own));
      enable(m, {267, 266});
    }
  } else {
    // Deleting the selected individuals (254) needs a view of one of these kinds; merging (258)
    // needs the Family Page.
    gray_if(m, 254, !one_of(t.v, {3, 4, 5, 9, 22, 47, 48, 49, 51, 53, 54, 55, 61}));
    gray_if(m, 258, t.v != kViewKindFamilyPage);
  }
  // Applies after both branches, so it also greys the 266 that the CD case has just enabled.
  if (t.empty || t.file == nullptr) gray(m, {258, 265, 266});
}

void help_rules(const MenuTerms& t, HMENU m) {
  gray_if(m, kCmdKithseekTips, !(t.v == kViewKindFamilyPage && !t.cd));
  if (t.v == kViewKindKithseekReport) Menu_GrayItem(m, kCmdUserInfo);
  // Without a CD-ROM drive the guide stays in the menu but grey; with the contribution switch off
  // it is taken out below.
  if (!Drive_SystemHasCDROM()) Menu_GrayItem(m, kCmdGuide);
  if (Feature_IsOff(kSwitchContribution)) {
    remove_item(m, kCmdGuide);
    remove_item(m, kCmdContributionHelp);
  } else {
    to_separator(m, kCmdContributionHelp);
  }
}

void books_rules(const MenuTerms& t, HMENU m) {
  const auto count = Shell_Hooks().commands.Book_Count;
  // Without a file or without the hook the count is 0, and Open stays grey.
  const int books = t.file != nullptr && count != nullptr ? count(t.file) : 0;
  if (t.has_people) {
    if (t.cd || t.ro) {
      gray(m, {kCmdNewBook, kCmdDeleteBook});
    } else {
      Menu_EnableItem(m, kCmdNewBook);
      gray_if(m, kCmdDeleteBook, books - 1 == 0);
    }
    gray_if(m, kCmdOpenBook, books == 0);
  } else {
    gray(m, {kCmdNewBook, kCmdOpenBook, kCmdDeleteBook});
  }
  // The Books window enables its own items when it hears the message.
  for (int id = 402; id <= 409; ++id) Menu_GrayItem(m, id);
}

void internet_rules(const MenuTerms& t, HMENU m) {
  // A file whose name index is empty is treated here like no file at all.
  const bool grey = t.cd || t.file == nullptr || NameIndex_GetCount(t.file, 0) == 0;
  InetMenu_Update(m, grey);
}

// The pairs are view kind and command id. The rules run when such a submenu opens and also from
// Frame_InitViewMenu, right after it has refilled the submenus.
void kind_submenu_rules(const MenuTerms& t, HMENU m, int number) {
  switch (number) {
    case kPopupKithseek:
      // The marks are cleared first and set again only for a file that may be changed; for a CD
      // tree or a read-only file the three commands are greyed and none is marked.
      for (int id : {219, 421, 238, 422}) Menu_UncheckItem(m, id);
      if (t.cd || t.ro) {
        gray(m, {421, 238, 422});
      } else {
        for (auto [kind, id] : {std::pair{22, 219}, {52, 238}, {57, 421}, {58, 422}}) {
          if (t.v == kind) Menu_CheckItem(m, id);
        }
      }
      return;
    case kPopupAncestorKinds:
      for (auto [kind, id] : {std::pair{47, 412}, {3, 202}, {54, 418}, {61, 428}}) {
        check_if(m, id, t.v == kind);
      }
      return;
    case kPopupDescendantKinds:
      check_if(m, 413, t.v == 48);
      check_if(m, 203, t.v == 4);
      return;
    case kPopupHourglassKinds:
      check_if(m, 414, t.v == 49);
      check_if(m, 247, t.v == 51);
      return;
    default:
      return;
  }
}

void export_view_rules(const MenuTerms& t, HMENU m) {
  // All four formats start grey, and the view kind then opens some: kind 30 gets 661 alone, kind
  // 33 gets the other three, and a kind in none of the lists leaves them grey.
  gray(m, {659, 660, 661, 662});
  const int v = t.v;
  if (one_of(v, {6, 9, 10, 24, 25, 26, 27, 28, 29, 31, 32, 35})) {
    enable(m, {659, 660, 661, 662});
  } else if (v == 30) {
    Menu_EnableItem(m, 661);
  } else if (v == 14 || v == 19) {
    Menu_EnableItem(m, 659);
  } else if (one_of(v, {33, 34, 41, 42, 43, 44, 45})) {
    enable(m, {659, 660, 662});
  }
}

// Names what Copy would take and opens the commands for copying individuals, 671 to 674, only when
// the view has an individual selected. Those four are greyed at the start because the caller does
// not reset this popup.
void copy_rules(const MenuTerms& t, HMENU m) {
  const std::string view_name = load(kStrViewNames + static_cast<unsigned>(t.v));
  Menu_SetItemText(m, kCmdCopyAll, osprintf_string(String_Load(kStrCopyAll), view_name).c_str());
  for (int id = kCmdCopySelected; id <= kCmdCopyDescendants; ++id) Menu_GrayItem(m, id);
  // A selected object takes precedence: Copy then names the object, and the commands for
  // individuals stay grey.
  if (ask_view(t, kMsgViewHasObject) != 0) {
    const std::string object = load(kStrCopyObject);
    Menu_SetItemText(m, kCmdCopy, osprintf_string(String_Load(kStrCopyWhat), object).c_str());
    return;
  }
  if (t.v != kViewKindFamilyPage) {
    // In the scrapbook without a selected object the text of Copy is left as it stands.
    if (t.v == kViewKindScrapbook) return;
    Menu_SetItemText(m, kCmdCopy, osprintf_string(String_Load(kStrCopyWhat), view_name).c_str());
    // The remaining kinds offer nothing to select as an individual here, so the view is not asked.
    if (!one_of(t.v, {3, 4, 5, 9, 47, 48, 49, 50, 51, 54, 55, 61})) return;
  }
  if (ask_view(t, kMsgViewSelectedInd) != 0) {
    for (int id = kCmdCopySelected; id <= kCmdCopyDescendants; ++id) Menu_EnableItem(m, id);
  }
}

// Without a view (no family file shown) everything is greyed but the File menu's ways to a file
// and Help.
void no_view_rules(const MenuTerms& t, HMENU m, int number) {
  // Everything is greyed first, so a popup without a case below stays grey as a whole.
  Menu_GrayAll(m);
  switch (number) {
    case kPopupFile:
      enable(m, {kCmdNew, kCmdOpen, kCmdRestore, kCmdExit});
      rebuild_recent_files(m, t.cd);
      return;
    case kPopupEdit:
    case kPopupPicture:
      // The hook may set up the items of this popup and change their state, so they are greyed
      // once more after it.
      if (const auto edit_menu = Shell_Hooks().commands.Objects_EditMenu) {
        edit_menu(m);
        Menu_GrayAll(m);
      }
      return;
    case kPopupHelp:
      // Help is the exception: its items work without a view, apart from the user information,
      // which needs a file.
      Menu_EnableAll(m);
      if (t.file == nullptr) Menu_GrayItem(m, kCmdUserInfo);
      if (!Drive_SystemHasCDROM()) remove_item(m, kCmdGuide);
      return;
    default:
      return;
  }
}

// Empties a submenu and fills it with (command, string) items, each with the round dot.
struct FillItem {
  // The command that the item sends; not used for a separator.
  int id;
  unsigned text;  // 0: a separator
};
// Items are deleted from position 0 until none is left, as the others move up each time. The new
// items start enabled and unchecked, so greying and checking have to follow the refill. A position
// without a submenu passes null and is skipped.
void refill(HMENU sub, std::initializer_list<FillItem> items) {
  if (sub == nullptr) return;
  while (GetMenuItemCount(sub) > 0) DeleteMenu(sub, 0, MF_BYPOSITION);
  for (const FillItem& item : items) {
    if (item.text == 0) {
      AppendMenu(sub, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    AppendMenu(sub, MF_STRING, static_cast<UINT_PTR>(item.id), load(item.text).c_str());
    Menu_SetDotMark(sub, item.id);
  }
}
// Entries that open a submenu have no command id, so this helper and the two below address them by
// position. The bitmap is set for the checked state only, and the dot appears once check_entry
// checks the entry.
void dot_entry(HMENU parent, int position) {
  SetMenuItemBitmaps(parent, static_cast<UINT>(position), MF_BYPOSITION, nullptr, Menu_DotBitmap());
}
void check_entry(HMENU parent, int position, bool on) {
  CheckMenuItem(parent, static_cast<UINT>(position),
                MF_BYPOSITION | (on ? MF_CHECKED : MF_UNCHECKED));
}
void text_entry(HMENU parent, int position, unsigned id) {
  const std::string text = load(id);
  // A string that cannot be found keeps the entry's present text instead of blanking it.
  if (text.empty()) return;
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  // Only the text is named in the mask, so the entry keeps its submenu, its check mark and its
  // state. The text is merely read by the call, which is why the const cast is harmless.
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<char*>(text.c_str());
  SetMenuItemInfo(parent, static_cast<UINT>(position), TRUE, &info);
}

// The view items whose view is not built yet are greyed, in the popup and every submenu in it:
// choosing one would show nothing.
void gray_unbuilt_views(const FrameState& state, HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    if (HMENU sub = GetSubMenu(menu, position)) {
      gray_unbuilt_views(state, sub);
      continue;
    }
    const int kind = Frame_CommandViewKind(state, static_cast<int>(GetMenuItemID(menu, position)));
    if (kind >= 0 && !Frame_ViewKindBuilt(kind)) {
      EnableMenuItem(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_GRAYED);
    }
  }
}

}  // namespace

// Tells whether the view can take pasted individuals: no object selected in it, the program file
// unlocked, and an individual selected. Whether the file is read-only is not tested here;
// Frame_OnInitMenuPopup adds that.
bool Frame_CanPasteIndividuals(HWND view) {
  if (view == nullptr) return false;
  if (Window_SendMessage(view, kMsgViewHasObject, 0, 0) != 0) return false;
  if (!ProgFile_IsUnlocked()) return false;
  // Only the view window is passed in, so its kind is asked through its parent, the frame.
  const int v = Frame_GetViewId(GetParent(view));
  if (one_of(v, {2, 3, 4, 5, 9, 47, 48, 49, 50, 51, 54, 55, 61}) &&
      Window_SendMessage(view, kMsgViewSelectedInd, 0, 0) != 0) {
    return true;
  }
  // The Family Page has its own message for the place of the paste, so it is not in the list
  // above.
  return v == kViewKindFamilyPage && Window_SendMessage(view, kMsgViewFamPageInd, 0, 0) != 0;
}

// Brings the View menu in line with the shown view. Entries with submenus are addressed by fixed
// positions, so adding or removing an entry of this menu means changing the numbers here. Each
// submenu is refilled before it is checked or greyed, since a refill drops the earlier state.
void Frame_InitViewMenu(HWND frame, HMENU m) {
  FrameState* found = Frame_GetState(frame);
  if (found == nullptr) return;
  FrameState& state = *found;
  const MenuTerms t = read_terms(frame, state);
  const int v = t.v;
  const bool cd = t.cd;
  const bool no_report = Feature_IsOff(kSwitchGenealogyReport);
  const bool no_map = Feature_IsOff(kSwitchMap);

  gray_if(m, kCmdFacts, one_of(v, {7, 8, 41, 42, 43, 52, 56, 57, 58, 59}));

  // Commands 201 to 209 belong to view kinds 2 to 10 in the same order: kind 3 gives 3 + 199 = 202
  // and kind 6 gives 205. Kinds above 10 give a number past the range.
  Menu_CheckRange(m, 201, 209, v + 199);
  check_if(m, 218, v == kViewKindScrapbook);
  check_if(m, 219, v == 22);
  check_if(m, 238, v == 52);
  check_if(m, 210, v == kViewKindBooksWindow);
  // With the report switched off its item is not touched, as for the map below.
  if (!no_report) check_if(m, 211, one_of(v, {41, 42, 43}));
  for (auto [kind, id] : {std::pair{53, 246},
                          {51, 247},
                          {54, 418},
                          {61, 428},
                          {49, 414},
                          {55, 419},
                          {57, 421},
                          {58, 422},
                          {59, 423}}) {
    check_if(m, id, v == kind);
  }
  if (!no_map) check_if(m, kCmdMap, v == 56);

  // The pages: a marriage's two, or an individual's five.
  if (ask_view(t, kMsgViewOnMarriage) != 0) {
    // The u suffixes are needed: the choice depends on cd, and a braced list does not accept a
    // run-time int for the unsigned text field.
    refill(GetSubMenu(m, 4), {{395, cd ? 1761u : 1718u}, {396, cd ? 1765u : 1722u}});
  } else {
    refill(GetSubMenu(m, 4), {{390, cd ? 1761u : 1718u},
                              {392, cd ? 1762u : 1719u},
                              {393, cd ? 1763u : 1720u},
                              {394, cd ? 1764u : 1721u},
                              {391, cd ? 1765u : 1722u}});
  }
  dot_entry(m, 4);
  // Kinds 13 to 17 are the individual's pages, 18 and 19 the marriage's; any of them marks the
  // parent entry.
  check_entry(m, 4, (v >= 13 && v <= 17) || v == 18 || v == 19);

  refill(GetSubMenu(m, 9), {{412, cd ? 1816u : 1815u},
                            {202, cd ? 1818u : 1817u},
                            {418, cd ? 1826u : 1825u},
                            {428, 93204}});
  refill(GetSubMenu(m, 10), {{413, cd ? 1816u : 1815u}, {203, cd ? 1818u : 1817u}});
  refill(GetSubMenu(m, 11), {{414, cd ? 1816u : 1815u}, {247, cd ? 1818u : 1817u}});
  for (int position : {9, 10, 11}) dot_entry(m, position);
  // The submenus are checked here as well as when they open, because the refill above has just
  // dropped their marks.
  kind_submenu_rules(t, GetSubMenu(m, 9), kPopupAncestorKinds);
  kind_submenu_rules(t, GetSubMenu(m, 10), kPopupDescendantKinds);
  kind_submenu_rules(t, GetSubMenu(m, 11), kPopupHourglassKinds);

  // The entry stands one place higher when the genealogy report above it is switched off.
  const int report_at = no_report ? 16 : 17;
  if (HMENU report = GetSubMenu(m, report_at)) {
    // These items are not refilled like the other submenus, so marks from the last opening have to
    // be cleared before the present kind is checked.
    for (int id : {248, 223, 249, 222, 224, 225, 226, 237, 221, 236, 205}) {
      Menu_SetDotMark(report, id);
      Menu_UncheckItem(report, id);
    }
    dot_entry(m, report_at);
    // Kinds 6 and 24 share command 205; the other kinds have one each.
    for (auto [kind, id] : {std::pair{6, 205},
                            {24, 205},
                            {9, 248},
                            {25, 221},
                            {26, 222},
                            {27, 223},
                            {28, 224},
                            {29, 225},
                            {30, 226},
                            {33, 236},
                            {34, 237},
                            {35, 249}}) {
      if (v == kind) Menu_CheckItem(report, id);
    }
  }

  // Each of the two switched-off views above it moves the entry up by one: 26 with both present,
  // 25 with one of them off and 24 with both off.
  const int kithseek_at = 26 - (no_report ? 1 : 0) - (no_map ? 1 : 0);
  // Command 219 and the separator after it are offered only on a system with a CD-ROM drive.
  if (Drive_SystemHasCDROM()) {
    refill(GetSubMenu(m, kithseek_at),
           {{219, 1742}, {0, 0}, {421, 1850}, {238, 1775}, {422, 1852}});
  } else {
    refill(GetSubMenu(m, kithseek_at), {{421, 1850}, {238, 1775}, {422, 1852}});
  }
  if (cd || t.ro) gray(m, {421, 238, 422});
  dot_entry(m, kithseek_at);
  kind_submenu_rules(t, GetSubMenu(m, kithseek_at), kPopupKithseek);

  if (t.ro) Menu_GrayItem(m, kCmdMap);
  if (cd) gray(m, {210, kCmdPublishing});

  check_entry(m, 9, one_of(v, {3, 47, 61}));
  check_entry(m, 10, one_of(v, {4, 48}));
  check_entry(m, 11, one_of(v, {49, 51}));
  check_entry(m, kithseek_at, one_of(v, {22, 52, 57, 58}));

  // The parent entries get their texts here, with another string for a CD tree where there is one.
  // The last one has the same text in both cases.
  text_entry(m, 4, cd ? 1760 : 1745);
  text_entry(m, 9, cd ? 1748 : 1733);
  text_entry(m, 10, cd ? 1749 : 1734);
  text_entry(m, 11, cd ? 1822 : 1821);
  text_entry(m, report_at, cd ? 1754 : 1739);
  text_entry(m, kithseek_at, 1856);

  // Without a current individual or marriage these submenus have nothing to show, so the parent
  // entries are greyed as a whole and not item by item.
  if (state.current.current_ind == 0 && state.current.current_mrg == 0) {
    for (int position : {4, 9, 10, 11, report_at, kithseek_at}) {
      EnableMenuItem(m, static_cast<UINT>(position), MF_BYPOSITION | MF_GRAYED);
    }
  }
}

// The window menu belongs to the system and is left alone. For the rest the order is fixed:
// enable, apply the rules, grey the views not built, then tell the view.
void Frame_OnInitMenuPopup(HWND frame, HMENU popup, int position, bool window_menu) {
  if (window_menu || popup == nullptr) return;
  FrameState* found = Frame_GetState(frame);
  if (found == nullptr) return;
  FrameState& state = *found;
  const MenuTerms t = read_terms(frame, state);
  const int number = Menu_GetPopupNumber(popup);

  // Removes the greying of the last opening, so the rules start from a known state. The copy popup
  // is left out because copy_rules greys and enables its own items.
  if (number != kPopupCopy) Menu_EnableAll(popup);
  gray_if(popup, kCmdPasteIndividuals, !(Frame_CanPasteIndividuals(t.view) && !t.ro));

  if (t.view == nullptr) {
    no_view_rules(t, popup, number);
    return;
  }
  if (t.v != kViewKindFamilyPage) Menu_GrayItem(popup, kCmdPublishContribute);
  switch (number) {
    case kPopupFile:
      file_rules(t, popup);
      break;
    case kPopupEdit:
      edit_rules(t, popup);
      break;
    case kPopupView:
      Frame_InitViewMenu(frame, popup);
      break;
    case kPopupPeople:
      people_rules(t, popup);
      break;
    case kPopupHelp:
      help_rules(t, popup);
      break;
    case kPopupIndividualPages:
      // Kind 13 gives 390 and kind 17 gives 394. For another view the 0 lies outside the range and
      // names none of its items.
      Menu_CheckRange(popup, 390, 394, t.v >= 13 && t.v <= 17 ? 390 + (t.v - 13) : 0);
      break;
    case kPopupMarriagePages:
      Menu_CheckRange(popup, 395, 396, t.v == 18 ? 395 : t.v == 19 ? 396 : 0);
      break;
    case kPopupBooks:
      books_rules(t, popup);
      break;
    case kPopupInternet:
      internet_rules(t, popup);
      break;
    case kPopupKithseek:
    case kPopupAncestorKinds:
    case kPopupDescendantKinds:
    case kPopupHourglassKinds:
      kind_submenu_rules(t, popup, number);
      break;
    case kPopupExportView:
      export_view_rules(t, popup);
      break;
    case kPopupCopy:
      copy_rules(t, popup);
      break;
    default:
      break;
  }
  // After the rules, so that an item they enabled is still greyed when its view does not exist.
  gray_unbuilt_views(state, popup);
  (void)position;
  // The view hears of the popup last and can change its own items on top of the frame's rules; the
  // Books window enables 402 to 409 in this way.
  if (IsWindow(t.view)) {
    Window_SendMessage(t.view, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                       MAKELPARAM(position, window_menu ? 1 : 0));
  }
}

namespace {

// Searches depth first and sends each submenu the message it would get on opening, so that the
// rules have set the items before a state is read. Entries directly in the starting menu are not
// compared, only those in its submenus. The counts are read anew in each round because the
// handling may refill a menu.
int command_state_below(HWND frame, HMENU menu, int id) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (sub == nullptr) continue;
    SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, 0));
    for (int j = 0; j < GetMenuItemCount(sub); ++j) {
      // An entry with a submenu has no command id to compare; it is searched by the recursive call
      // below.
      if (GetSubMenu(sub, j) == nullptr && GetMenuItemID(sub, j) == static_cast<UINT>(id)) {
        return static_cast<int>(GetMenuState(sub, static_cast<UINT>(j), MF_BYPOSITION));
      }
    }
    const int found = command_state_below(frame, sub, id);
    if (found != -1) return found;
  }
  return -1;
}

}  // namespace

// Returns the MF_ flags of the command's item, or -1 when no submenu holds it. Asking has the side
// effects of opening the menus: their items are refilled, greyed and checked on the way.
int Frame_MenuCommandState(HWND frame, int id) {
  return command_state_below(frame, GetMenu(frame), id);
}
