// The menu and accelerator commands the frame hands to the Family Page, the edit commands on its
// fields, and the states of the People menu while the page is the active view.
#include <cstdint>
#include <string>

#include "app/familypage/fpage_edit.h"
#include "app/familypage/fpage_people.h"
#include "app/familypage/merge_two.h"
#include "app/familypage/source_calls.h"
#include "app/maps/hist_help.h"
#include "app/records/family_links.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/menus_object.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/win/clipboard.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdUndo = 120;
constexpr int kCmdCut = 121;
constexpr int kCmdCopy = 122;
constexpr int kCmdPaste = 123;
constexpr int kCmdClear = 650;
constexpr int kCmdSelectField = 651;
constexpr int kCmdSource = 216;
constexpr int kCmdAddUnrelated = 250;
constexpr int kCmdInsertChild = 251;
constexpr int kCmdMoveChild = 252;
constexpr int kCmdDeleteIndividual = 253;
constexpr int kCmdSortChildren = 255;
constexpr int kCmdOtherSpouses = 256;
constexpr int kCmdOtherParents = 257;
constexpr int kCmdDetachChild = 260;
constexpr int kCmdDetachSpouse = 261;
constexpr int kCmdAttachChild = 262;
constexpr int kCmdAttachSpouse = 263;
constexpr int kCmdMergeTwo = 264;
constexpr int kCmdSoundex = 266;
constexpr int kCmdDateCalculator = 267;
constexpr int kCmdHistoryHelp = 361;
constexpr int kCmdKeyOtherSpouses = 802;    // F3
constexpr int kCmdKeyWifeParents = 803;     // F4
constexpr int kCmdKeyHusbandParents = 804;  // F5
constexpr int kCmdKeyChildFamily = 805;     // F6
constexpr int kCmdNextSibling = 807;        // F8
constexpr int kCmdPreviousSibling = 817;    // Alt+F8

// The Picture/Object popup's commands.
constexpr int kCmdObjectCaption = 140;
constexpr int kCmdContrast = 141;
constexpr int kCmdEditPicture = 142;
constexpr int kCmdReplaceFromSource = 144;
constexpr int kCmdInsertPicture = 270;
constexpr int kCmdInsertPhotoCd = 271;
constexpr int kCmdInsertScanned = 272;
constexpr int kCmdInsertObject = 273;
constexpr int kCmdInsertCaption = 275;
constexpr int kCmdTreeBackground = 276;
constexpr int kCmdPlacedCaption = 277;
constexpr int kCmdPlacedProperties = 278;

constexpr int kCmdPasteIndividuals = 675;
constexpr int kCmdPrint = 106;
constexpr int kCmdBatchPrint = 107;
constexpr int kCmdPrintSetup = 108;
// The page prints through the family group sheet: Print, Batch Print and Print Setup become the
// frame's sheet commands 600, 605 and 603, which print the couple shown as a standard page.
constexpr int kCmdSheetPrint = 600;
constexpr int kCmdSheetPageSetup = 603;
constexpr int kCmdSheetBatchPrint = 605;

// Popups the page sets besides the People menu, by their numbers in the frame's anchor table.
constexpr int kPopupEditSpecial = 12;
constexpr int kPopupAllPeople = 17;  // the popup anchored at command 60
constexpr unsigned kStringPasteIndividuals = 1198;
constexpr unsigned kStringPaste = 1704;
constexpr unsigned kStringCut = 1705;
constexpr unsigned kStringDelete = 1829;
constexpr unsigned kStringSelectAll = 1830;
constexpr unsigned kStringHistoricalContext = 1845;
constexpr unsigned kStringMoveChild = 6043;
constexpr unsigned kStringFinishMoveChild = 6044;

// Commands that change nothing stored and work on what is typed: they do not store the field
// first.
bool on_the_typing(int command) {
  return command == kCmdUndo || command == kCmdCut || command == kCmdCopy || command == kCmdPaste ||
         command == kCmdClear || command == kCmdSelectField || command == kCmdHistoryHelp;
}

void set_item(HMENU menu, int id, bool enabled) {
  if (enabled) {
    Menu_EnableItem(menu, id);
  } else {
    Menu_GrayItem(menu, id);
  }
}

// The family to go to by F6: the current row's child's, else the marriage's first child's, else
// the lone child's.
std::uint32_t child_for_family(const FamPageState* r) {
  const int who = FamPage_WhoOf(r->focusId);
  if (const std::uint32_t child = FamPage_ChildAt(r, who); child != 0) return child;
  FamilyFile* file = FamPage_File(r);
  if (r->marriage != 0 && Mrg_GetChildCount(file, r->marriage) != 0) {
    return Mrg_GetChild(file, r->marriage, 1);
  }
  return r->loneChild;
}

void people_states(FamPageState* r, HMENU popup) {
  FamilyFile* file = FamPage_File(r);
  const bool read_only = r->readOnly != 0;
  const std::uint32_t in_use = Ind_InUseCount(file);
  const bool can_add = in_use != 0 && in_use < Ind_MaxCount(file);
  const std::uint16_t persons = FamPage_PersonCount(r);
  const std::uint32_t focused = FamPage_FocusedPerson(r);
  const int who = FamPage_WhoOf(r->focusId);
  const bool on_marriage = who == kWhoMarriage;
  const bool on_child = who >= kWhoChildRow1 && who <= kWhoChildRow4;
  const std::uint32_t children = r->marriage != 0 ? Mrg_GetChildCount(file, r->marriage) : 0;

  // A read-only file keeps its structure: the frame greyed the menu, the calculators stay.
  set_item(popup, kCmdMergeTwo, !read_only && persons != 0 && can_add);
  if (read_only) {
    Menu_EnableItem(popup, kCmdSoundex);
    Menu_EnableItem(popup, kCmdDateCalculator);
  }
  if (persons == 0) {
    Menu_GrayPopup(popup, kPopupFixRelationships);
  } else if (!read_only) {
    Menu_EnablePopup(popup, kPopupFixRelationships);
  }
  const bool add = can_add && !read_only;
  // Insert Child works in the rows of a marriage that has children and room for one more; Other
  // Spouses on the husband's or wife's fields, Other Parents on a child's row.
  const bool insert =
      add && on_child && r->marriage != 0 && children != 0 && children <= kFamLinkLimit - 1;
  const bool spouses =
      !on_marriage && !on_child && focused != 0 && Ind_GetMarriageCount(file, focused) != 0;
  const bool parents =
      on_child && r->marriage != 0 && focused != 0 && Ind_GetParentsCount(file, focused) != 0;
  const bool remove = !read_only && focused != 0;
  set_item(popup, kCmdAddUnrelated, add);
  set_item(popup, kCmdInsertChild, insert);
  set_item(popup, kCmdOtherSpouses, spouses);
  set_item(popup, kCmdOtherParents, parents);
  set_item(popup, kCmdDeleteIndividual, remove);
  Menu_SetItemTextId(popup, kCmdMoveChild,
                     r->moveChildPending != 0 ? kStringFinishMoveChild : kStringMoveChild);
  set_item(popup, kCmdMoveChild, !read_only && r->marriage != 0 && children >= 2);
  set_item(popup, kCmdSortChildren, !read_only && r->marriage != 0 && children != 0);
}

void fix_relationship_states(FamPageState* r, HMENU popup) {
  const std::uint16_t persons = FamPage_PersonCount(r);
  const std::uint32_t focused = FamPage_FocusedPerson(r);
  const int who = FamPage_WhoOf(r->focusId);
  const bool on_spouse = who == kWhoHusband || who == kWhoWife;
  const bool on_marriage = who == kWhoMarriage;
  const bool on_child = who >= kWhoChildRow1 && who <= kWhoChildRow4;
  const bool writable = r->readOnly == 0;
  const bool detach = writable && persons >= 2 && focused != 0;
  set_item(popup, kCmdDetachChild, detach && !on_spouse && !on_marriage);
  set_item(popup, kCmdDetachSpouse, detach && !on_marriage && !on_child);
  set_item(popup, kCmdAttachChild, writable && persons != 0);
  set_item(popup, kCmdAttachSpouse, writable && persons != 0);
}

void gray_all(HMENU popup, std::initializer_list<int> ids) {
  for (int id : ids) Menu_GrayItem(popup, id);
}

bool individuals_in_use(const FamPageState* r) { return Ind_InUseCount(FamPage_File(r)) != 0; }

// The Picture/Object popup names the page's current object: its own items and, for an embedded
// object, its verbs. The page places nothing on itself, so a placed item's caption and
// properties stay grey, and so does the item's caption, which its scrapbook edits. Pictures and
// objects are inserted into the current individual's scrapbook whether or not there is one. A
// read-only file offers only what changes nothing: viewing the object and the scrapbook.
void picture_states(FamPageState* r, HMENU popup) {
  const std::uint32_t object = FamPage_CurrentObject(r);
  if (object != 0) {
    Ole_BuildObjectMenu(kViewKindFamilyPage, FamPage_File(r), object, true, popup);
    gray_all(popup, {kCmdObjectCaption, kCmdPlacedCaption, kCmdPlacedProperties});
  } else {
    Ole_RemoveObjectItems(popup);
  }
  // The commands only box trees take.
  gray_all(popup, {kCmdInsertCaption, kCmdTreeBackground});
  if (r->readOnly != 0) {
    gray_all(popup, {kCmdInsertPicture, kCmdInsertPhotoCd, kCmdInsertScanned, kCmdInsertObject,
                     kCmdContrast, kCmdEditPicture, kCmdReplaceFromSource});
    for (int verb = kObjFirstVerbCommand; verb <= kObjLastVerbCommand; ++verb) {
      Menu_GrayItem(popup, verb);
    }
  }
}

// The current object's commands (its viewing and editing, 141-145, and its verbs, 160-199).
bool object_command(FamPageState* r, int command) {
  int verb = 0;
  if (!Attch_VerbOfCommand(static_cast<unsigned>(command), &verb)) return false;
  const std::uint32_t object = FamPage_CurrentObject(r);
  if (object != 0) {
    Attch_DoVerb(FamPage_File(r), object, nullptr, r->owner->owner, nullptr, verb, 0, 0);
  }
  return true;
}

// Whether Find Source can act: the current field has a citation mark and names a marriage field
// or a person.
bool source_possible(const FamPageState* r) {
  const FamPageControl* row = FamPage_Control(r->focusId);
  if (row == nullptr || row->markId < 0) return false;
  return FamPage_WhoOf(r->focusId) == kWhoMarriage || FamPage_FocusedPerson(r) != 0;
}

void source_command(FamPageState* r, HWND page) {
  if (!source_possible(r)) return;
  const FamPageControl* row = FamPage_Control(r->focusId);
  FamilyFile* file = FamPage_File(r);
  const bool marriage = FamPage_WhoOf(r->focusId) == kWhoMarriage;
  HWND field = GetDlgItem(page, r->focusId);
  HWND marker = GetDlgItem(page, row->markId);
  HWND frame = r->owner != nullptr ? r->owner->owner : nullptr;
  FamPage_SourceBox(file, marriage ? 0 : FamPage_FocusedPerson(r), marriage ? r->marriage : 0,
                    FamPage_FieldCode(file, r->focusId), 0, page, frame != nullptr ? frame : page,
                    field, marker, r->readOnly, 0);
  if (field != nullptr && IsWindow(field)) SetFocus(field);
}

void file_states(const FamPageState* r, HMENU popup) {
  if (!individuals_in_use(r)) {
    gray_all(popup, {kCmdPrint, kCmdBatchPrint, 102, 103, 104, 111, 114});
    Menu_GrayPopup(popup, kPopupExportView);
  }
  gray_all(popup, {233, 425, 112, 105});
}

// Cut, Copy, Paste and Delete follow the current field: its selection, and text on the
// clipboard for Paste; a read-only page only copies.
void field_edit_states(const FamPageState* r, HMENU popup) {
  HWND field = r->hwndPage != nullptr ? GetDlgItem(r->hwndPage, r->focusId) : nullptr;
  const FamPageControl* row = FamPage_Control(r->focusId);
  bool selected = false;
  if (field != nullptr && row != nullptr && row->kind == kFpEdit) {
    const auto range = static_cast<DWORD>(SendMessage(field, EM_GETSEL, 0, 0));
    selected = HIWORD(range) > LOWORD(range);
  }
  const bool writable =
      r->readOnly == 0 && field != nullptr && row != nullptr && row->kind == kFpEdit;
  // The items are named for the field ("Cut Text"...) by the object layer; their states follow.
  if (const auto name_items = Shell_Hooks().commands.Objects_EditFieldMenu) {
    name_items(popup, row != nullptr && row->kind == kFpEdit ? field : nullptr);
  }
  set_item(popup, kCmdCut, writable && selected);
  set_item(popup, kCmdCopy, selected);
  set_item(popup, kCmdPaste, writable && IsClipboardFormatAvailable(CF_TEXT) != FALSE);
  set_item(popup, kCmdClear, writable && selected);
}

void edit_states(const FamPageState* r, HMENU popup) {
  FamilyFile* file = FamPage_File(r);
  if (r->readOnly != 0) {
    Menu_GrayAll(popup);
    Menu_EnablePopup(popup, kPopupCopy);
    for (int id : {125, 133, 654}) Menu_EnableItem(popup, id);
    field_edit_states(r, popup);
    gray_all(popup, {kCmdCut, kCmdPaste, kCmdClear});
  } else {
    field_edit_states(r, popup);
    // Undo takes back the typing in a field until the field is stored; then the file's step.
    if (r->editedId == 0 || DB_GetMode(file) != kModeClean) {
      Undo_UpdateMenu(file, popup, kCmdUndo);
    } else {
      Undo_SetMenuText(file, popup, r->fieldUndoToggle, kFpOpTyping, kCmdUndo);
    }
    Menu_GrayItem(popup, 124);
  }
  if (!individuals_in_use(r)) Menu_GrayItem(popup, 126);
  Menu_GrayPopup(popup, kPopupEditSpecial);
  gray_all(popup, {130, 131, 127, 128, 129});
  // Find Source stands in this popup in the program's menu.
  if (!source_possible(r)) Menu_GrayItem(popup, kCmdSource);
}

void view_states(const FamPageState* r, HMENU popup) {
  const bool person = FamPage_CurrentPerson(r->hwndPage) != 0;
  if (person) {
    gray_all(popup, {212, 217});
    for (int number : {kPopupIndividualPages, kPopupAncestorKinds, kPopupDescendantKinds,
                       kPopupHourglassKinds, kPopupReport, kPopupKithseek}) {
      Menu_EnablePopup(popup, number);
    }
  } else {
    Menu_GrayAll(popup);
    if (individuals_in_use(r)) Menu_EnableItem(popup, 200);
    if (r->husband != 0 || r->wife != 0 || r->loneChild != 0) Menu_EnableItem(popup, 656);
    Menu_EnableItem(popup, 219);
    Menu_GrayPopup(popup, kPopupIndividualPages);
  }
  if (r->marriage != 0) {
    Menu_EnablePopup(popup, kPopupMarriagePages);
  } else {
    Menu_GrayPopup(popup, kPopupMarriagePages);
  }
  if (!source_possible(r)) Menu_GrayItem(popup, kCmdSource);
  if (!individuals_in_use(r)) Menu_GrayItem(popup, 238);
  Menu_EnableItem(popup, 229);
}

// The Family Page shows no book item; Edit Saved View opens one when there is one to open.
void books_states(const FamPageState* r, HMENU popup) {
  Menu_GrayItem(popup, 235);
  if (Shell_CanEditSavedViews(FamPage_File(r))) {
    Menu_EnableItem(popup, 234);
  } else {
    Menu_GrayItem(popup, 234);
  }
}

// Appends a menu item whose text is a string formatted with an empty text, cut at its tab.
void append_text(HMENU menu, int id, unsigned string_id, UINT flags = MF_STRING) {
  std::string text = osprintf_string(String_Load(string_id), "");
  Menu_AppendItemText(menu, flags, static_cast<UINT_PTR>(id), text.data(), false);
}

}  // namespace

void FamPage_ContextMenu(HWND page, POINT point) {
  FamPageState* r = FamPage_Record(page);
  if (r == nullptr || FamPage_File(r) == nullptr || r->owner == nullptr) return;
  // Only the edit fields have the menu; a field that is not current becomes current first.
  HWND child = ChildWindowFromPoint(page, point);
  const int id = child != nullptr ? GetDlgCtrlID(child) : 0;
  const FamPageControl* row = FamPage_Control(id);
  if (row == nullptr || row->kind != kFpEdit || id > kFpChildName + 32) return;
  if (id != r->focusId || GetFocus() != child) {
    r->focusId = id;
    SetFocus(child);
  }
  HWND main = r->owner->owner;
  r->contextMenuUp = 1;
  HMENU popup = CreatePopupMenu();
  ErrorFrame frame;
  const ErrorCode failed = frame.Run([&] {
    append_text(popup, kCmdUndo, kStringUndo);
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    append_text(popup, kCmdCut, kStringCut);
    // The main menu's Copy submenu, lent for the time the menu is up.
    HMENU copy = Menu_FindPopup(GetMenu(main), kCmdCopy);
    if (copy != nullptr) {
      AppendMenu(popup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(copy), "&Copy");
    }
    append_text(popup, kCmdPaste, kStringPaste);
    // The main window's menu rules grey it further as the popup opens, while no copied
    // individuals are there to paste (Frame_CanPasteIndividuals).
    append_text(popup, kCmdPasteIndividuals, kStringPasteIndividuals,
                MF_STRING | (r->readOnly != 0 ? MF_GRAYED : 0));
    append_text(popup, kCmdClear, kStringDelete);
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    append_text(popup, kCmdSelectField, kStringSelectAll);
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    append_text(popup, kCmdHistoryHelp, kStringHistoricalContext);
    POINT at = point;
    ClientToScreen(page, &at);
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, main, nullptr);
  });
  // The lent submenu goes back before the popup is destroyed with what it holds.
  for (int k = GetMenuItemCount(popup) - 1; k >= 0; --k) {
    if (GetSubMenu(popup, k) != nullptr) RemoveMenu(popup, static_cast<UINT>(k), MF_BYPOSITION);
  }
  DestroyMenu(popup);
  r->contextMenuUp = 0;
  if (failed != 0) ErrorLongJmp(failed);
}

void FamPage_HistoryHelp(HWND page, FamPageState* r) {
  // The event of the field in focus, and whose it is: the husband's for his fields and the
  // marriage's, the wife's for hers, the row's child for a child's.
  int event = kHistEventAny;
  switch (r->focusId) {
    case 159:
    case 165:
      event = kHistEventMarriage;
      break;
    case 118:
    case 120:
    case 147:
    case 149:
      event = kHistEventDeath;
      break;
    case 124:
    case 126:
    case 153:
    case 155:
      event = kHistEventBurial;
      break;
    default:
      break;
  }
  const int who = FamPage_WhoOf(r->focusId);
  std::uint32_t person = r->husband;
  if (who == kWhoWife) person = r->wife;
  if (who >= kWhoChildRow1 && who <= kWhoChildRow4) person = FamPage_ChildAt(r, who);
  HistHelp_Show(page, FamPage_File(r), r->owner, person, event);
}

bool FamPage_TakesCommand(const FamPageState* r, int command) {
  if (r == nullptr || FamPage_File(r) == nullptr) return false;
  switch (command) {
    case kCmdUndo:
    case kCmdCut:
    case kCmdCopy:
    case kCmdPaste:
    case kCmdClear:
    case kCmdSelectField:
    case kCmdSource:
    case kCmdAddUnrelated:
    case kCmdInsertChild:
    case kCmdMoveChild:
    case kCmdDeleteIndividual:
    case kCmdSortChildren:
    case kCmdOtherSpouses:
    case kCmdOtherParents:
    case kCmdDetachChild:
    case kCmdDetachSpouse:
    case kCmdAttachChild:
    case kCmdAttachSpouse:
    case kCmdMergeTwo:
    case kCmdKeyOtherSpouses:
    case kCmdKeyWifeParents:
    case kCmdKeyHusbandParents:
    case kCmdKeyChildFamily:
    case kCmdNextSibling:
    case kCmdPreviousSibling:
    case kCmdHistoryHelp:
      return true;
    default:
      return false;
  }
}

void FamPage_EditCommand(FamPageState* r, HWND page, int command) {
  HWND field = GetDlgItem(page, r->focusId);
  if (field == nullptr || GetFocus() != field) return;
  switch (command) {
    case kCmdCut:
      SendMessage(field, WM_CUT, 0, 0);
      break;
    case kCmdCopy:
      SendMessage(field, WM_COPY, 0, 0);
      break;
    case kCmdPaste:
      SendMessage(field, WM_PASTE, 0, 0);
      break;
    case kCmdClear:
      SendMessage(field, WM_CLEAR, 0, 0);
      break;
    case kCmdSelectField:
      // Moving the focus to the field again selects its whole text.
      PostMessage(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
      break;
    default:
      break;
  }
}

void FamPage_MenuCommand(FamPageState* r, HWND page, int command) {
  if (r == nullptr || FamPage_File(r) == nullptr) return;
  // A command that changes the family, or moves the page, stores the typing first; a refused
  // entry stops it.
  if (!on_the_typing(command) && FamPage_SaveCurrent(r, true) == 0) return;
  switch (command) {
    case kCmdUndo:
      FamPage_Undo(r);
      break;
    case kCmdCut:
    case kCmdCopy:
    case kCmdPaste:
    case kCmdClear:
    case kCmdSelectField:
      FamPage_EditCommand(r, page, command);
      break;
    case kCmdSource:
      // The citation dialog for the current field when it has a citation mark; a field
      // without one (a sex field, the status box) does nothing.
      source_command(r, page);
      break;
    case kCmdAddUnrelated:
      FamPage_PushHistory(r, 0, 0);
      FamPage_AddUnrelated(r);
      break;
    case kCmdInsertChild:
      FamPage_InsertChild(r);
      break;
    case kCmdMoveChild:
      FamPage_MoveChild(r);
      break;
    case kCmdDeleteIndividual:
      FamPage_DeleteIndividual(r);
      break;
    case kCmdSortChildren:
      FamPage_SortChildren(r);
      break;
    case kCmdDetachChild:
      FamPage_DetachChild(r);
      break;
    case kCmdDetachSpouse:
      FamPage_DetachSpouse(r);
      break;
    case kCmdAttachChild:
      FamPage_AttachChild(r);
      break;
    case kCmdAttachSpouse:
      FamPage_AttachSpouse(r);
      break;
    case kCmdMergeTwo:
      FamPage_MergeTwo(r);
      break;
    case kCmdOtherSpouses:
    case kCmdKeyOtherSpouses:
      FamPage_OtherSpouses(r, FamPage_CurrentPerson(page));
      break;
    case kCmdOtherParents:
      FamPage_OtherParents(r, FamPage_CurrentPerson(page));
      break;
    case kCmdHistoryHelp:
      FamPage_HistoryHelp(page, r);
      break;
    case kCmdKeyWifeParents:
      if (r->wife != 0) FamPage_GoToParents(r, r->wife);
      break;
    case kCmdKeyHusbandParents:
      if (r->husband != 0) FamPage_GoToParents(r, r->husband);
      break;
    case kCmdKeyChildFamily:
      if (const std::uint32_t child = child_for_family(r); child != 0) {
        FamPage_GoToFamily(r, child);
      }
      break;
    case kCmdNextSibling:
    case kCmdPreviousSibling:
      FamPage_Sibling(r, command == kCmdNextSibling);
      break;
    case kCmdPrint:
    case kCmdBatchPrint:
    case kCmdPrintSetup:
      if (HWND frame = r->owner != nullptr ? r->owner->owner : nullptr; frame != nullptr) {
        const int sheet = command == kCmdPrint        ? kCmdSheetPrint
                          : command == kCmdBatchPrint ? kCmdSheetBatchPrint
                                                      : kCmdSheetPageSetup;
        PostMessage(frame, WM_COMMAND, sheet, 0);
      }
      break;
    default:
      object_command(r, command);
      break;
  }
}

std::uint32_t FamPage_CurrentObject(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  if (r == nullptr || file == nullptr || r->hwndPage == nullptr) return 0;
  const std::uint32_t person = FamPage_CurrentPerson(r->hwndPage);
  if (person == 0) return 0;
  const std::uint32_t first = Ind_GetAttach(file, person, IND_ATTCHS, kAttachFirstScrapbook);
  return first != 0 && Attch_IsAttch(file, first) ? first : 0;
}

void FamPage_OnInitMenu(FamPageState* r, HMENU popup) {
  if (r == nullptr || FamPage_File(r) == nullptr || popup == nullptr) return;
  switch (Menu_GetPopupNumber(popup)) {
    case kPopupFile:
      file_states(r, popup);
      break;
    case kPopupEdit:
      edit_states(r, popup);
      break;
    case kPopupView:
      view_states(r, popup);
      break;
    case kPopupPeople:
      people_states(r, popup);
      break;
    case kPopupFixRelationships:
      fix_relationship_states(r, popup);
      break;
    case kPopupPicture:
      picture_states(r, popup);
      break;
    case kPopupContents:
    case kPopupFormat:
      Menu_GrayAll(popup);
      break;
    case kPopupIndividualPages:
      if (FamPage_CurrentPerson(r->hwndPage) == 0) Menu_GrayAll(popup);
      break;
    case kPopupMarriagePages:
      if (r->marriage == 0) Menu_GrayAll(popup);
      break;
    case kPopupBooks:
      books_states(r, popup);
      break;
    case kPopupAllPeople:
      if (!individuals_in_use(r)) Menu_GrayAll(popup);
      break;
    default:
      break;
  }
}
