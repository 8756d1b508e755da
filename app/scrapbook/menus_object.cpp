/*
 * Builds and refreshes the menu items that act on an attachment, in the main menu's popups and in
 * right-click menus, and keeps the path of the individuals clipboard file. Popups are recognised
 * by the first anchor command found in them, so Ole_PopupNumber and find_popup decide which rules
 * a menu gets. The append functions add items by attachment type, and Ole_RemoveObjectItems takes
 * them out again before a rebuild. A context menu borrows popups from the main menu, so what
 * Ole_BuildContextMenu returns must go back through Ole_FreeContextMenu. Texts are set before
 * items are greyed, because setting a text also enables the item.
 */
#include "app/scrapbook/menus_object.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/obj_site.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/window/view_state.h"
#include "platform/storage/file_system.h"
#include "platform/win/clipboard.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/folders.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "wrapper/drives.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrCopyWhat = 1703;
constexpr unsigned kStrPasteWhat = 1704;
constexpr unsigned kStrCutWhat = 1705;
constexpr unsigned kStrNoun = 1708;
constexpr unsigned kStrPasteSpecial = 1709;
constexpr unsigned kStrPasteText = 1713;
constexpr unsigned kStrCopyText = 1714;
constexpr unsigned kStrCutText = 1715;
constexpr unsigned kStrDeleteWhat = 1829;
constexpr unsigned kStrDeleteText = 1847;
constexpr unsigned kStrCopyReport = 1950;
constexpr unsigned kStrViewNames = 1248;
constexpr unsigned kStrPrintView = 352;
constexpr unsigned kStrExportView = 416;
constexpr unsigned kStrPasteIndividuals = 1198;
constexpr unsigned kStrLastScrapItem = 1193;
constexpr unsigned kStrPropertiesUnmoved = 1190;
constexpr unsigned kStrClipboardFile = 6745;

constexpr UINT kCmdCut = 121, kCmdCopy = 122, kCmdPaste = 123, kCmdPasteSpecial = 124;
constexpr UINT kCmdDelete = 650, kCmdPasteIndividuals = 675, kCmdPrintView = 106;
constexpr UINT kCmdFirstItem = 140, kCmdContrast = 141, kCmdEditPicture = 142;
constexpr UINT kCmdViewObject = 143, kCmdReplaceFromSource = 144, kCmdLastScrapItem = 146;
constexpr UINT kCmdScrapbookOnly = 215, kCmdPhotoCd = 271, kCmdInsertFile = 270;
constexpr UINT kCmdInsertScanner = 272, kCmdInsertObject = 273, kCmdBackground = 276;
constexpr UINT kCmdCaption = 277, kCmdProperties = 278, kCmdExportFirst = 658;
constexpr int kKindScrapbook = 11;

// The text of each item the builders add.
struct ItemText {
  UINT id;
  unsigned text;
};
// An id handed to append needs a row here: text_of gives an empty string for an id it does not
// find, and the item would then show no text.
constexpr ItemText kItemTexts[] = {
    {kCmdFirstItem, 1697},
    {kCmdEditPicture, 1698},
    {kCmdViewObject, 1699},
    {kCmdReplaceFromSource, 1700},
    {kCmdScrapbookOnly, 1717},
    {kCmdInsertFile, 1711},
    {kCmdPhotoCd, 1710},
    {kCmdInsertScanner, 1838},
    {kCmdInsertObject, 1712},
    {kCmdBackground, 1841},
    {kCmdCaption, 1842},
    {kCmdProperties, 1189},
    {kCmdPasteSpecial, kStrPasteSpecial},
    {kCmdLastScrapItem, kStrLastScrapItem},
    {kCmdPasteIndividuals, kStrPasteIndividuals},
};

std::string menu_text(unsigned id) { return String_Load(id); }

std::string text_of(UINT id) {
  for (const ItemText& item : kItemTexts) {
    if (item.id == id) return menu_text(item.text);
  }
  return std::string();
}

// What follows a tab in a menu text is drawn in a column of its own, as shortcut keys are. With
// keep false "Cut\tCtrl+X" becomes "Cut"; a text without a tab comes back whole.
std::string cut_at_tab(std::string text, bool keep) {
  if (!keep) {
    const std::size_t tab = text.find('\t');
    if (tab != std::string::npos) text.resize(tab);
  }
  return text;
}

void append(HMENU menu, UINT id, bool keep) {
  AppendMenu(menu, MF_STRING, id, cut_at_tab(text_of(id), keep).c_str());
}
void append_text(HMENU menu, UINT id, const std::string& text) {
  AppendMenu(menu, MF_STRING, id, text.c_str());
}
void separator(HMENU menu) { AppendMenu(menu, MF_SEPARATOR, 0, nullptr); }

void set_text(HMENU menu, UINT id, const std::string& text) {
  // An id the menu does not have is passed over, so callers may name items that only some popups
  // hold.
  if (GetMenuState(menu, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
  // ModifyMenu replaces the item's flags along with its text. MF_GRAYED is not among them, so a
  // greyed item comes out enabled: callers that want it grey must call gray afterwards, and some
  // callers use this to enable it.
  ModifyMenu(menu, id, MF_BYCOMMAND | MF_STRING, id, text.c_str());
}
void gray(HMENU menu, std::initializer_list<UINT> ids) {
  for (UINT id : ids) EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
}
void remove(HMENU menu, UINT id) {
  // The same id can be in the menu more than once, and DeleteMenu takes out one item at a time, so
  // the search is repeated until none is left.
  while (GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
    DeleteMenu(menu, id, MF_BYCOMMAND);
  }
}

// Every item with the id but the first.
void remove_after_first(HMENU menu, UINT id) {
  bool seen = false;
  for (int i = 0; i < GetMenuItemCount(menu);) {
    if (GetSubMenu(menu, i) == nullptr && GetMenuItemID(menu, i) == id) {
      if (seen) {
        // The next item moves into the freed position, so i stays where it is. With ids 215, 9,
        // 215, 215 the item at position 2 is deleted twice, and 215, 9 remain.
        DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
        continue;
      }
      seen = true;
    }
    ++i;
  }
}

bool is_separator(HMENU menu, int position) {
  return (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR) != 0;
}

// A separator that ends a popup shows nothing but a line under its last item.
void drop_trailing_separators(HMENU menu) {
  for (int left = GetMenuItemCount(menu); left > 0 && is_separator(menu, left - 1); --left) {
    DeleteMenu(menu, static_cast<UINT>(left - 1), MF_BYPOSITION);
  }
}

std::string with(unsigned format, const std::string& name) {
  return osprintf_string(String_Load(format), name);
}

// Cut, Delete and Paste put the name straight after their verb ("&Delete%s1"): it comes with
// its own leading space, as the paste table's names do.
std::string spaced(const std::string& name) {
  // An empty name stays empty, so that the bare verb gets no space after it, and a name that
  // brings its own space gets no second one.
  return name.empty() || name.front() == ' ' ? name : " " + name;
}

// Both the result and the path must say that there is a Photo CD; the buffer starts empty, so a
// call that leaves it alone counts as none.
bool photo_cd_set() {
  char path[512] = "";
  return Path_PhotoCD(path) != 0 && path[0] != '\0';
}

// The popup, in a menu or one of its submenus, whose first anchor gives this number.
HMENU find_popup(HMENU menu, int number) {
  // The search goes into each submenu before it moves on to the next one, and the first match
  // wins. The menu passed in is not tested itself. The handle returned still belongs to the menu
  // that holds it.
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (sub == nullptr) continue;
    if (Ole_PopupNumber(sub) == number) return sub;
    if (HMENU inner = find_popup(sub, number)) return inner;
  }
  return nullptr;
}

// The position of a submenu within its menu, or -1.
int position_of(HMENU menu, HMENU sub) {
  // Looks only at the menu's own items: a submenu that find_popup found deeper down gives -1 here.
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (GetSubMenu(menu, i) == sub) return i;
  }
  return -1;
}

// Without a file or an attachment the type is 0, which append_by_type treats like an unlisted
// type: the common items.
std::uint16_t type_of(FamilyFile* file, std::uint32_t attachment) {
  return file != nullptr && attachment != 0 ? Attch_GetType(file, attachment, ATTCH_TYPE) : 0;
}

void append_by_type(int kind, FamilyFile* file, std::uint32_t attachment, HMENU menu, bool keep) {
  switch (type_of(file, attachment)) {
    case 1:
      Ole_AppendObjectVerbs(kind, file, attachment, menu, keep);
      return;
    case 3:
    case 4:
    case 6:
    case 7:
      Ole_AppendPictureItems(kind, file, attachment, menu, keep);
      return;
    default:
      Ole_AppendCommonItems(kind, menu, keep);
      return;
  }
}

// The word put after a verb's name in the menu: the verb "Play" on a media clip reads "Play Media
// Clip".
const char* short_type_name(const ObjSite* site) {
  switch (site->kind) {
    case ObjClassKind::kMediaClip:
      return "Media Clip";
    case ObjClassKind::kPackage:
      return "Package";
    default:
      return "Object";
  }
}

// Takes the names of an earlier attachment or view out of the items. It also enables them, since
// set_text does, so it has to run before anything is greyed. Without a separate Copy popup the
// Copy item is looked for in the popup itself.
void edit_texts_without_names(HMENU popup, HMENU copy_popup) {
  set_text(popup, kCmdPaste, with(kStrPasteWhat, ""));
  set_text(copy_popup != nullptr ? copy_popup : popup, kCmdCopy, with(kStrCopyWhat, ""));
  set_text(popup, kCmdCut, with(kStrCutWhat, ""));
  set_text(popup, kCmdDelete, with(kStrDeleteWhat, ""));
}

}  // namespace

// The first plain item with an anchor id decides, and submenus and other ids are passed over. A
// popup with the ids 9, 270, 140 is the Picture popup, because 270 comes before 140. A null popup,
// or one without an anchor, gives 0. Moving or removing an anchor item therefore changes how the
// popup is treated.
int Ole_PopupNumber(HMENU popup) {
  const int count = popup != nullptr ? GetMenuItemCount(popup) : 0;
  for (int i = 0; i < count; ++i) {
    if (GetSubMenu(popup, i) != nullptr) continue;
    switch (GetMenuItemID(popup, i)) {
      case 120:
        return kObjPopupEdit;
      case kCmdInsertFile:
        return kObjPopupPicture;
      case kCmdFirstItem:
        return kObjPopupObject;
      case kCmdCopy:
        return kObjPopupCopy;
      case kCmdExportFirst:
        return kObjPopupExportView;
      default:
        break;
    }
  }
  return 0;
}

// The scrapbook gets no caption or properties items; it gets Play Scrapbook after a separator
// instead.
void Ole_AppendCommonItems(int view_kind, HMENU menu, bool keep) {
  append(menu, kCmdFirstItem, keep);
  if (view_kind != kKindScrapbook) {
    append(menu, kCmdCaption, keep);
    append(menu, kCmdProperties, keep);
  } else {
    separator(menu);
    append(menu, kCmdScrapbookOnly, keep);
  }
}

void Ole_AppendPictureItems(int view_kind, FamilyFile* file, std::uint32_t attachment, HMENU menu,
                            bool keep) {
  append(menu, kCmdFirstItem, keep);
  if (view_kind != kKindScrapbook) {
    append(menu, kCmdCaption, keep);
    append(menu, kCmdProperties, keep);
  }
  append(menu, kCmdEditPicture, keep);
  const std::uint16_t type = type_of(file, attachment);
  // Of the picture types that append_by_type sends here, 3 and 6 get the item for replacing from
  // the source, while 4 and 7 go without it.
  if (type == 3 || type == 6) append(menu, kCmdReplaceFromSource, keep);
  separator(menu);
  append(menu, kCmdViewObject, keep);
  if (view_kind == kKindScrapbook) append(menu, kCmdScrapbookOnly, keep);
}

void Ole_AppendObjectVerbs(int view_kind, FamilyFile* file, std::uint32_t attachment, HMENU menu,
                           bool keep) {
  if (file == nullptr || attachment == 0) return;
  const FileId id = Attch_GetObj(file, attachment, ATTCH_OBJ);
  // The site is held from here until ObjSite_ReleaseUse at the end. A return added in between
  // would have to release it too.
  ObjSite* site = ObjSite_Acquire(file, id, attachment);
  if (site == nullptr) return;
  append(menu, kCmdFirstItem, keep);
  if (view_kind != kKindScrapbook) {
    append(menu, kCmdCaption, keep);
    append(menu, kCmdProperties, keep);
  }
  int listed = 0;
  for (const ObjVerb& verb : ObjSite_Verbs(site)) {
    // A verb's command id is kObjFirstVerbCommand plus its number. A number below zero or past the
    // end of the range would give an id outside it, which Ole_RemoveObjectItems would not clear
    // and which could be another command's.
    if (verb.number < 0 || verb.number > kObjLastVerbCommand - kObjFirstVerbCommand) continue;
    char text[256];
    std::snprintf(text, sizeof text, "%s %s", verb.name.c_str(), short_type_name(site));
    append_text(menu, static_cast<UINT>(kObjFirstVerbCommand + verb.number),
                cut_at_tab(text, keep));
    ++listed;
  }
  // An object with no usable verb still gets the view item, set off by a separator. Outside the
  // scrapbook, listed verbs have nothing after them, so no separator is added then.
  if (view_kind == kKindScrapbook || listed == 0) separator(menu);
  if (listed == 0) append(menu, kCmdViewObject, keep);
  if (view_kind == kKindScrapbook) append(menu, kCmdScrapbookOnly, keep);
  ObjSite_ReleaseUse(file, id, site);
}

// Undoes what the append functions added, whichever attachment they were called for, so it needs
// neither the file nor the type. Separators have no id to go by: once the items between them are
// gone, the ones left at the end are dropped together.
void Ole_RemoveObjectItems(HMENU popup) {
  if (popup == nullptr) return;
  for (UINT id : {kCmdCaption, kCmdProperties, kCmdFirstItem, kCmdEditPicture, kCmdViewObject,
                  kCmdReplaceFromSource, kCmdContrast}) {
    remove(popup, id);
  }
  // The main menu's Picture/Object popup holds Play Scrapbook of its own: taken out, it would be
  // gone from every view until the program starts again. Only the builder's copy goes.
  if (Ole_PopupNumber(popup) == kObjPopupPicture) {
    remove_after_first(popup, kCmdScrapbookOnly);
  } else {
    remove(popup, kCmdScrapbookOnly);
  }
  // Goes through the whole range of verb ids, because the verbs of the attachment shown before are
  // not remembered.
  for (int id = kObjFirstVerbCommand; id <= kObjLastVerbCommand; ++id) {
    remove(popup, static_cast<UINT>(id));
  }
  drop_trailing_separators(popup);
}

void Ole_BuildObjectMenu(int view_kind, FamilyFile* file, std::uint32_t attachment, bool enabled,
                         HMENU popup) {
  if (popup == nullptr) return;
  const int count = GetMenuItemCount(popup);
  // 1. A context menu built by Ole_TrackObjectMenu is left as it is.
  if (count > 0 && GetMenuItemID(popup, count - 1) == kObjMenuMarker) {
    // The marker stops one rebuild only. It has an empty text and is deleted here, so a second
    // call for the same menu would go through the full build.
    DeleteMenu(popup, static_cast<UINT>(count - 1), MF_BYPOSITION);
    return;
  }
  // The number is read before items are removed: an object popup is known by kCmdFirstItem, which
  // Ole_RemoveObjectItems deletes.
  const int number = Ole_PopupNumber(popup);
  if (number != kObjPopupEdit) {
    // 3 and 4: the Picture/Object popup and the object popup take the attachment's items.
    // Looking for a Photo CD drive reads the mounts: only a popup that offers the item asks.
    if (GetMenuState(popup, kCmdPhotoCd, MF_BYCOMMAND) != static_cast<UINT>(-1) &&
        !photo_cd_set()) {
      gray(popup, {kCmdPhotoCd});
    }
    Ole_RemoveObjectItems(popup);
    // The attachment's items follow the popup's own after one separator, however often the
    // popup is built again.
    if (GetMenuItemCount(popup) > 0) separator(popup);
    append_by_type(view_kind, file, attachment, popup, true);
    // The scrapbook's items end with Play Scrapbook, which this popup already has: the
    // separator before it goes with it.
    if (number == kObjPopupPicture) {
      remove_after_first(popup, kCmdScrapbookOnly);
      drop_trailing_separators(popup);
    }
    if (!enabled) {
      for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        // Greys by position, which also reaches submenus, as they have no command id to go by.
        EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
      }
    }
    return;
  }
  // 2. The Edit popup.
  HMENU copy_popup = find_popup(popup, kObjPopupCopy);
  // If no popup with the Copy anchor is found, the submenu at the fourth position is taken.
  // GetSubMenu gives null when that item opens none, and Copy is then looked for in the Edit popup
  // itself.
  if (copy_popup == nullptr) copy_popup = GetSubMenu(popup, 3);
  edit_texts_without_names(popup, copy_popup);
  if (HMENU object_popup = find_popup(popup, kObjPopupObject)) {
    const int at = position_of(popup, object_popup);
    // DeleteMenu also destroys the submenu, so object_popup must not be used after this, and later
    // builds find no object popup to take out.
    if (at >= 0) DeleteMenu(popup, static_cast<UINT>(at), MF_BYPOSITION);
  }
  Ole_UpdatePasteItems(popup, enabled);
  HMENU copy_menu = copy_popup != nullptr ? copy_popup : popup;
  if (attachment != 0) {
    // 5. Cut, Copy and Delete name the attachment.
    const std::string noun = menu_text(kStrNoun);
    set_text(copy_menu, kCmdCopy, with(kStrCopyWhat, noun));
    set_text(popup, kCmdCut, with(kStrCutWhat, spaced(noun)));
    set_text(popup, kCmdDelete, with(kStrDeleteWhat, spaced(noun)));
    if ((view_kind == 3 || view_kind == 4 || view_kind == 61) && file != nullptr &&
        DB_IsReadOnly(file)) {
      gray(popup, {kCmdCut, kCmdDelete});
      gray(copy_menu, {kCmdCopy});
    }
  } else {
    // 6. Without an attachment the items name the view, greyed.
    if (view_kind == 49 || view_kind == 51 || view_kind == 54) {
      set_text(copy_menu, kCmdCopy, menu_text(kStrCopyReport));
    } else if (!(view_kind == 1 || view_kind == 40 || view_kind == 57 || view_kind == 59)) {
      set_text(copy_menu, kCmdCopy,
               with(kStrCopyWhat, menu_text(kStrViewNames + static_cast<unsigned>(view_kind))));
    }
    gray(popup, {kCmdCut, kCmdDelete});
    gray(copy_menu, {kCmdCopy});
  }
  // 7.
  if (!enabled) gray(popup, {kCmdCut, kCmdDelete});
}

// Gives null when there is no view, for kinds 57 and 59, for an attachment of kind 3 or 4 in a
// read-only file, and when no item is left at the end. Otherwise the caller owns the menu, but not
// the main menu popups hung into it: DestroyMenu alone would destroy those as well, so it must be
// freed with Ole_FreeContextMenu and the same main menu.
HMENU Ole_BuildContextMenu(const ViewState* view, FamilyFile* file, std::uint32_t attachment,
                           HMENU main_menu, bool main_menu_item_selected) {
  if (view == nullptr) return nullptr;
  const int kind = view->kind;
  // 1.
  if (kind == 57 || kind == 59) return nullptr;
  if ((kind == 3 || kind == 4) && attachment != 0 && file != nullptr && DB_IsReadOnly(file))
    return nullptr;
  HMENU menu = CreatePopupMenu();
  HMENU copy_popup = main_menu != nullptr ? find_popup(main_menu, kObjPopupCopy) : nullptr;
  const bool scrapbook = kind == kKindScrapbook;
  const std::uint16_t type = type_of(file, attachment);
  // Keeps a separator from becoming the first line of a menu that is still empty.
  auto separator_when_needed = [&] {
    if (GetMenuItemCount(menu) > 0) separator(menu);
  };
  // 3. Outside the scrapbook without attachment: printing, exporting and copying the view.
  if (!scrapbook && attachment == 0) {
    // The view kind is added to a base id to pick the text: kind 3 reads string 355 here.
    append_text(menu, kCmdPrintView, menu_text(kStrPrintView + static_cast<unsigned>(kind)));
    HMENU export_popup =
        main_menu != nullptr ? find_popup(main_menu, kObjPopupExportView) : nullptr;
    if (kind != 10 && !main_menu_item_selected && export_popup != nullptr) {
      AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(export_popup),
                 menu_text(kStrExportView + static_cast<unsigned>(kind)).c_str());
    }
    separator(menu);
    if (copy_popup != nullptr) {
      // MF_POPUP hangs in the handle itself, not a copy. Until Ole_FreeContextMenu detaches it,
      // this popup is in two menus at once.
      AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(copy_popup), "Copy");
    }
    append(menu, kCmdPasteIndividuals, true);
  }
  if (scrapbook || attachment != 0) {
    // 4.
    if (attachment != 0) {
      separator_when_needed();
      const std::string noun = menu_text(kStrNoun);
      if (scrapbook) append_text(menu, kCmdCut, cut_at_tab(with(kStrCutWhat, spaced(noun)), false));
      if (View_HasCurrentBox(view)) {
        append_text(menu, kCmdDelete, cut_at_tab(with(kStrDeleteWhat, spaced(noun)), false));
      }
      if (copy_popup != nullptr) {
        // This changes the main menu's own Copy popup, so the new text stays there after the
        // context menu has closed, until something sets it again.
        set_text(copy_popup, kCmdCopy, with(kStrCopyWhat, noun));
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(copy_popup), "Copy");
      }
    }
    std::string paste_name;
    // With nothing to paste the items are left out here, while the Edit popup keeps them and greys
    // them.
    if (scrapbook && Ole_GetPasteName(&paste_name) != 0) {
      append_text(menu, kCmdPaste, cut_at_tab(with(kStrPasteWhat, spaced(paste_name)), false));
      append(menu, kCmdPasteSpecial, false);
    }
    if (scrapbook && (attachment == 0 || type == 0)) {
      separator_when_needed();
      if (photo_cd_set()) append(menu, kCmdPhotoCd, false);
      append(menu, kCmdInsertFile, false);
      append(menu, kCmdInsertScanner, false);
      append(menu, kCmdInsertObject, false);
      // An attachment of type 0 gets its common items from append_by_type further down; adding
      // them here as well would list them twice.
      if (attachment == 0) {
        separator(menu);
        Ole_AppendCommonItems(kind, menu, false);
      }
    }
    if (attachment != 0) {
      separator_when_needed();
      // append_by_type would give the common items to any type it does not know. This test keeps
      // types such as 2 and 5 from getting them in a context menu.
      if (type == 0 || type == 1 || type == 3 || type == 4 || type == 6 || type == 7) {
        append_by_type(kind, file, attachment, menu, false);
      }
      if (scrapbook) {
        separator(menu);
        append(menu, kCmdLastScrapItem, false);
      }
    }
  } else {
    // 5. The view's own commands by its menu flag words.
    separator_when_needed();
    // Each bit set in this word adds one command, in the order of the table. For kind 3 the word
    // 0x0C000000 adds command 290 with string 803 and command 295 with string 739. Commands 292
    // and 294 have fixed texts, so the 0 in their rows is not read.
    const std::uint32_t w = view->cmdFlags[2];
    const struct {
      std::uint32_t bit;
      UINT id;
      unsigned text;
    } contents[] = {{0x04000000, 290, 800},
                    {0x08000000, 295, 736},
                    {0x10000000, 292, 0},
                    {0x20000000, 293, 1120},
                    {0x40000000, 294, 0}};
    for (const auto& c : contents) {
      if ((w & c.bit) == 0) continue;
      const std::string text = c.id == 292   ? menu_text(1186)
                               : c.id == 294 ? menu_text(1187)
                                             : menu_text(c.text + static_cast<unsigned>(kind));
      append_text(menu, c.id, text);
    }
    separator(menu);
    const std::uint32_t f = view->cmdFlags[3];
    const bool book_item = view->bookItem != 0;
    if ((f & 0x01) != 0 && !book_item && file != nullptr && !DB_IsReadOnly(file) &&
        Prefs_GetFlag4000(file) == 0) {
      // Its text (string 93200 elsewhere, beyond a string table's 16-bit ids) is the main
      // menu's own.
      char text[128] = "";
      if (main_menu != nullptr) GetMenuString(main_menu, 308, text, sizeof text, MF_BYCOMMAND);
      append_text(menu, 308, cut_at_tab(text, false));
    }
    // For a book item these kinds do not get command 309, even with its flag set: kind 30 is
    // refused, kind 36 is not.
    const bool layout_refused =
        book_item &&
        (kind == 6 || kind == 9 || (kind >= 24 && kind <= 35) || (kind >= 41 && kind <= 45));
    if ((f & 0x02) != 0 && !layout_refused) append_text(menu, 309, menu_text(928 + unsigned(kind)));
    if ((f & 0x04) != 0) append_text(menu, 312, menu_text(864 + unsigned(kind)));
    if ((f & 0x08) != 0) append_text(menu, 313, menu_text(992 + unsigned(kind)));
    if ((f & 0x10) != 0) append_text(menu, 310, menu_text(672 + unsigned(kind)));
    if ((f & 0x20) != 0) append_text(menu, 311, menu_text(1188));
    if ((f & 0x40) != 0 && kind != 56) {
      separator(menu);
      append(menu, kCmdBackground, false);
    }
  }
  // 6. A placed picture: its caption and properties; the view's own items go.
  if (View_HasCurrentBox(view)) {
    // The append functions do not ask whether a box is current, so the choice is made here: with
    // one, caption and properties stay and the first item goes; without one, it is the other way
    // round.
    remove(menu, kCmdFirstItem);
    remove(menu, kCmdContrast);
    set_text(menu, kCmdProperties, menu_text(1189));
  } else {
    remove(menu, kCmdCaption);
    remove(menu, kCmdProperties);
  }
  // 7.
  if (scrapbook && (attachment == 0 || type == 0)) {
    // A menu built under this condition holds kCmdInsertFile, so Ole_PopupNumber would take it for
    // the Picture/Object popup and Ole_BuildObjectMenu would fill it anew. The marker prevents
    // that, and it must be the last item, the only place where it is looked for.
    AppendMenu(menu, MF_STRING, kObjMenuMarker, "");
  }
  drop_trailing_separators(menu);
  if (GetMenuItemCount(menu) == 0) {
    // An empty menu holds no borrowed popup, so it can be destroyed directly.
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

void Ole_FreeContextMenu(HMENU menu, HMENU main_menu) {
  if (menu == nullptr) return;
  // 9. The borrowed popups stay the main menu's.
  for (int number : {kObjPopupExportView, kObjPopupCopy}) {
    // The borrowed popups are found again by number, not remembered. main_menu must be the one the
    // menu was built with: a popup not found here stays in the menu and is destroyed with it.
    HMENU borrowed = main_menu != nullptr ? find_popup(main_menu, number) : nullptr;
    if (borrowed == nullptr) continue;
    for (int at = position_of(menu, borrowed); at >= 0; at = position_of(menu, borrowed)) {
      // RemoveMenu detaches the popup and leaves it alive, where DeleteMenu would destroy it.
      // Later items move up, so the position is looked up again each time.
      RemoveMenu(menu, static_cast<UINT>(at), MF_BYPOSITION);
    }
  }
  DestroyMenu(menu);
}

void Ole_TrackObjectMenu(const ViewState* view, FamilyFile* file, std::uint32_t attachment,
                         HWND window, int x, int y) {
  HWND frame = GetParent(window);
  // Without a parent window there is no main menu to borrow from, and the window itself receives
  // the menu's commands.
  HMENU main_menu = frame != nullptr ? GetMenu(frame) : nullptr;
  HMENU menu = Ole_BuildContextMenu(view, file, attachment, main_menu, false);
  if (menu == nullptr) return;
  POINT point{x, y};
  // x and y are relative to the window, while TrackPopupMenu takes screen coordinates.
  ClientToScreen(window, &point);
  // The right button that opened the menu must not count as held inside it.
  BYTE keys[256];
  if (GetKeyboardState(keys)) {
    keys[VK_RBUTTON] = 0;
    SetKeyboardState(keys);
  }
  // Returns only once the menu has closed. The chosen command goes to the owner window as a
  // message, so the menu can be freed right after.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, frame != nullptr ? frame : window,
                 nullptr);
  Ole_FreeContextMenu(menu, main_menu);
}

void Ole_UpdatePasteItems(HMENU popup, bool enabled) {
  std::string paste_name;
  if (enabled && Ole_GetPasteName(&paste_name) != 0) {
    // Setting the text also enables Paste. Paste Special keeps its text, so it needs the explicit
    // call below.
    set_text(popup, kCmdPaste, with(kStrPasteWhat, spaced(paste_name)));
    EnableMenuItem(popup, kCmdPasteSpecial, MF_BYCOMMAND | MF_ENABLED);
  } else {
    set_text(popup, kCmdPaste, with(kStrPasteWhat, ""));
    gray(popup, {kCmdPaste, kCmdPasteSpecial});
  }
}

void Ole_UpdateEditMenu(HMENU menu, HWND edit) {
  // With no attachment and enabled false this clears names left by a view and greys the items.
  // Kind 1 is one of the kinds whose Copy text names no view.
  Ole_BuildObjectMenu(1, nullptr, 0, false, menu);
  HMENU copy_popup = find_popup(menu, kObjPopupCopy);
  HMENU copy_menu = copy_popup != nullptr ? copy_popup : menu;
  set_text(menu, kCmdPaste, with(kStrPasteWhat, ""));
  set_text(copy_menu, kCmdCopy, with(kStrCopyWhat, ""));
  set_text(menu, kCmdCut, with(kStrCutWhat, ""));
  set_text(menu, kCmdDelete, with(kStrDeleteWhat, ""));
  // Has to follow the texts above, which enabled the items again. From here on, an item that gets
  // a new text is thereby enabled, and the others stay grey.
  gray(menu, {kCmdCut, kCmdPaste, kCmdDelete});
  gray(copy_menu, {kCmdCopy});
  if (edit == nullptr || GetFocus() != edit) return;
  if (IsClipboardFormatAvailable(CF_TEXT)) set_text(menu, kCmdPaste, menu_text(kStrPasteText));
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Equal ends are a caret with nothing selected: 4 and 4 leave Cut, Copy and Delete grey, while 4
  // and 9 select five characters and enable them.
  if (start != end) {
    set_text(copy_menu, kCmdCopy, menu_text(kStrCopyText));
    set_text(menu, kCmdCut, menu_text(kStrCutText));
    set_text(menu, kCmdDelete, menu_text(kStrDeleteText));
  }
}

// Changes only which items are grey and leaves their texts alone, so it enables them with
// EnableMenuItem where Ole_UpdateEditMenu relies on set_text. Everything starts grey and stays so
// unless the edit field has the focus.
void Ole_UpdateEditMenuForEdit(HMENU menu, HWND edit) {
  HMENU copy_popup = find_popup(menu, kObjPopupCopy);
  HMENU copy_menu = copy_popup != nullptr ? copy_popup : menu;
  gray(menu, {kCmdCut, kCmdPaste, kCmdDelete});
  gray(copy_menu, {kCmdCopy});
  if (edit == nullptr || GetFocus() != edit) return;
  if (IsClipboardFormatAvailable(CF_TEXT)) {
    EnableMenuItem(menu, kCmdPaste, MF_BYCOMMAND | MF_ENABLED);
  }
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start != end) {
    EnableMenuItem(menu, kCmdCut, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(copy_menu, kCmdCopy, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, kCmdDelete, MF_BYCOMMAND | MF_ENABLED);
  }
}

namespace {
std::string g_transfer_override;
}  // namespace

// The path holds for every later ProgFile call in the process; an empty one brings back the file
// in the user's folder.
void progfile_set_path(const std::string& path) { g_transfer_override = path; }

// The individuals clipboard family file in the user's own folder: never a file of the program
// folder (the help file lives there).
std::string ProgFile_Path() {
  if (!g_transfer_override.empty()) return g_transfer_override;
  return config_folder() + "/" + menu_text(kStrClipboardFile);
}

bool ProgFile_IsUnlocked() {
  const std::string path = ProgFile_Path();
  bool exists = false;
  // A failed check counts like a missing file, so true means that the file was found and is not in
  // use. False alone does not tell a missing file from one in use.
  if (DB_FileSystem()->Exists(path, &exists) != gvx::storage::FsStatus::kOk || !exists) {
    return false;
  }
  return !File_IsInUse(path.c_str());
}

// True means that this call removed the file. A missing file, one in use and a failed unlink all
// give false.
bool ProgFile_DeleteIfUnlocked() {
  if (!ProgFile_IsUnlocked()) return false;
  return ::unlink(ProgFile_Path().c_str()) == 0;
}
