#include "app/views/window/view_menu_state.h"

#include <cstdint>
#include <initializer_list>

#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "platform/win/menu.h"
#include "wrapper/window_wrappers.h"

namespace {

// The kinds the rules name.

constexpr int kPopupEditSpecial = 12;
// The book's index and contents views, whose settings are never saved as a view.
constexpr std::uint16_t kStyleSetBookIndex = 36;
constexpr std::uint16_t kStyleSetBookContents = 37;

void gray(HMENU popup, std::initializer_list<int> ids) {
  for (int id : ids) Menu_GrayItem(popup, id);
}
void enable(HMENU popup, std::initializer_list<int> ids) {
  for (int id : ids) Menu_EnableItem(popup, id);
}
void gray_unless(HMENU popup, int id, bool offered) {
  if (!offered) Menu_GrayItem(popup, id);
}
// A command word's bits, each offering one command.
struct BitCommand {
  std::uint32_t bit;
  int id;
};
void gray_by_bits(HMENU popup, std::uint32_t word, std::initializer_list<BitCommand> items) {
  for (const BitCommand& item : items) gray_unless(popup, item.id, (word & item.bit) != 0);
}

struct Terms {
  const ViewState* v;
  FamilyFile* file;
  bool no_people;
  bool read_only;
  bool busy;
  std::uint32_t w0, w1, w2, w3;
  bool current_ind;
  bool current_mrg;
};

Terms read_terms(const ViewState* v) {
  Terms t{};
  t.v = v;
  t.file = v->owner != nullptr ? v->owner->file : nullptr;
  t.no_people = t.file == nullptr || Ind_InUseCount(t.file) == 0;
  t.read_only =
      t.file == nullptr || DB_IsReadOnly(t.file) || (v->owner != nullptr && v->owner->cd_tree_mode);
  t.busy = v->busy != 0;
  t.w0 = v->cmdFlags[0];
  t.w1 = v->cmdFlags[1];
  t.w2 = v->cmdFlags[2];
  t.w3 = v->cmdFlags[3];
  t.current_ind = v->owner != nullptr && v->owner->current_ind != 0;
  t.current_mrg = v->owner != nullptr && v->owner->current_mrg != 0;
  return t;
}

void file_rules(const Terms& t, HMENU m) {
  if (t.busy || t.no_people) {
    gray(m, {104, 233, 425});
    Menu_GrayPopup(m, kPopupExportView);
  }
  gray_by_bits(m, t.w0, {{0x400, 107}, {0x100, 105}, {0x800, 108}, {0x40, 112}});
  gray_unless(m, 106, (t.w0 & 0x200) != 0 && !t.busy);
}

// The scrapbook's menu builder for the selected placed object; false when none is selected.
bool object_menu(const Terms& t, HMENU m) {
  const std::uint32_t attachment = PlacedObj_CurrentAttachment(t.v);
  const BoxPictureHooks hooks = BoxText_SetPictureHooks({});
  BoxText_SetPictureHooks(hooks);
  if (attachment == 0 || t.file == nullptr || hooks.build_menu == nullptr) return false;
  hooks.build_menu(t.v->kind, t.file, attachment, !t.read_only && !t.busy, m);
  return true;
}

void edit_rules(const Terms& t, HMENU m) {
  // A selected object names itself; it is copied, not cut or pasted over, and deleted from here
  // unless an individual is selected too.
  if (object_menu(t, m)) {
    gray(m, {121, 123, 124});
    if (t.v->hwnd != nullptr && Window_SendMessage(t.v->hwnd, kMsgViewSelectedInd, 0, 0) != 0)
      Menu_GrayItem(m, 650);
  } else {
    const BoxPictureHooks hooks = BoxText_SetPictureHooks({});
    BoxText_SetPictureHooks(hooks);
    if (hooks.paste_items != nullptr)
      hooks.paste_items(m, !t.read_only && !t.busy && t.current_ind);
  }
  Undo_UpdateMenu(t.file, m, 120);
  gray(m, {127, 128, 129, 130, 131});
  if (t.v->kind != kViewKindArchiveCdViewer) Menu_GrayPopup(m, kPopupEditSpecial);
}

void view_rules(const Terms& t, HMENU m) {
  if (t.no_people) {
    Menu_GrayAll(m);
    enable(m, {201, 219, 217, 229});
  }
  Menu_GrayItem(m, 216);
  if (!t.current_ind) Menu_GrayPopup(m, kPopupIndividualPages);
  if (!t.current_mrg) Menu_GrayPopup(m, kPopupMarriagePages);
  if (t.v->kind == kViewKindBooksWindow || t.v->kind == kViewKindKithseekCenter ||
      t.v->kind == kViewKindPublishingCenter) {
    Menu_GrayItem(m, 217);
  }
}

constexpr BitCommand kCalculators[] = {{0x40000, 265}, {0x80000, 266}, {0x100000, 267}};

void people_rules(const Terms& t, HMENU m) {
  if (t.no_people) {
    Menu_GrayAll(m);
    return;
  }
  if ((t.w2 & 0x10) == 0) {
    // A view without individuals to act on still offers the calculators its bits keep.
    Menu_GrayAll(m);
    for (const BitCommand& tool : kCalculators) {
      if ((t.w2 & tool.bit) != 0) Menu_EnableItem(m, tool.id);
    }
    return;
  }
  Menu_GrayItem(m, 264);
  const struct {
    std::uint32_t bit;
    int id;
  } items[] = {{0x20, 250},   {0x800, 251},  {0x1000, 252},  {0x2000, 253},
               {0x4000, 254}, {0x8000, 255}, {0x10000, 256}, {0x20000, 257}};
  for (const auto& item : items) gray_unless(m, item.id, (t.w2 & item.bit) != 0);
  if ((t.w2 & 0x40) == 0) Menu_GrayPopup(m, kPopupFixRelationships);
  if (t.busy) Menu_GrayItem(m, 254);
  for (const BitCommand& tool : kCalculators) {
    if ((t.w2 & tool.bit) != 0) Menu_EnableItem(m, tool.id);
  }
}

void picture_rules(const Terms& t, HMENU m) {
  // The selected object's items and verbs; without one the items for no object, so that those of
  // an object selected before are gone, and the placed item's texts are grey.
  if (!object_menu(t, m) && t.file != nullptr) {
    const BoxPictureHooks hooks = BoxText_SetPictureHooks({});
    BoxText_SetPictureHooks(hooks);
    if (hooks.build_menu != nullptr)
      hooks.build_menu(t.v->kind, t.file, 0, !t.read_only && !t.busy, m);
  }
  if (t.v->currentItem < 0) gray(m, {277, 278});
  enable(m, {270, 271, 272, 274, 275});
  if ((t.w3 & 0x40) != 0) Menu_EnableItem(m, 276);
  if (t.read_only || t.busy) gray(m, {270, 271, 272, 273, 274, 275, 276, 277, 278, 141, 142, 144});
}

void contents_rules(const Terms& t, HMENU m) {
  if (t.no_people || (t.w2 & 0x2000000) == 0) {
    Menu_GrayAll(m);
    return;
  }
  gray_by_bits(m, t.w2,
               {{0x4000000, 290},
                {0x8000000, 295},
                {0x10000000, 292},
                {0x20000000, 293},
                {0x40000000, 294}});
}

void format_rules(const Terms& t, HMENU m) {
  if (t.no_people || (t.w2 & 0x80000000) == 0) {
    Menu_GrayAll(m);
  } else {
    gray_by_bits(m, t.w3,
                 {{0x1, 308}, {0x2, 309}, {0x4, 312}, {0x8, 313}, {0x10, 310}, {0x20, 311}});
    // Reset Box Positions has something to reset only when boxes were moved.
    gray_unless(m, 314,
                t.file != nullptr && t.v->styleSet != 0 &&
                    Style_GetValue(t.file, t.v->styleSet, 0, 0, kStyleKeyStoredPositions) != 0);
    if (t.v->kind != kViewKindMap) Menu_GrayItem(m, 315);
  }
  if (t.no_people) Menu_EnableItem(m, 212);
  CheckMenuItem(m, 212, MF_BYCOMMAND | (t.v->showPageLines != 0 ? MF_CHECKED : MF_UNCHECKED));
}

void fix_rules(const Terms& t, HMENU m) {
  if ((t.w2 & 0x40) == 0) {
    Menu_GrayAll(m);
    return;
  }
  gray_by_bits(m, t.w2, {{0x80, 260}, {0x100, 261}, {0x200, 262}, {0x400, 263}});
}

// The books' saved views and the view's book item: Save View (233, 425) while the view can be
// saved, Edit Saved View (234) when the saved-view book has items or several books exist, Close
// Book Item (235) while the view shows the current item of a book.
void book_item_rules(const Terms& t, HMENU m) {
  const ShellHooks& hooks = Shell_Hooks();
  FrameState* frame = t.v->owner != nullptr ? Frame_GetState(t.v->owner->owner) : nullptr;
  const bool item = frame != nullptr && hooks.book_view_is_current != nullptr &&
                    hooks.book_view_is_current(*frame, t.v->kind);
  const std::uint16_t set = t.v->styleSetIndex;
  const bool savable = set != 0 && set != kStyleSetBookIndex && set != kStyleSetBookContents;
  if (t.busy || t.no_people || !savable) gray(m, {233, 425});
  if (!Shell_CanEditSavedViews(t.file)) gray(m, {234});
  if (!item) gray(m, {235});
}

// The book items of the Books window follow the flags its button enabling keeps: word 0 bit 24
// off greys them all, bit 31 is Add New Book Item, word 1 bits 0, 2 and 3 Edit, Item Properties
// and Remove. Outside the Books window, or in a read-only file, they are greyed.
void books_rules(const Terms& t, HMENU m) {
  Menu_EnableAll(m);
  if (t.read_only) gray(m, {399, 401});
  const auto count = Shell_Hooks().commands.Book_Count;
  const int books = t.file != nullptr && count != nullptr ? count(t.file) : 0;
  // The saved-view book alone is no book to open or delete.
  if (books <= 1) gray(m, {400, 401});
  book_item_rules(t, m);
  if (t.v->kind != kViewKindBooksWindow || t.read_only || (t.w0 & 0x1000000u) == 0) {
    gray(m, {402, 403, 405, 406, 408, 409});
    return;
  }
  if ((t.w0 & 0x80000000u) == 0) gray(m, {405});
  if ((t.w1 & 0x1u) == 0) gray(m, {406});
  if ((t.w1 & 0x4u) == 0) gray(m, {408});
  if ((t.w1 & 0x8u) == 0) gray(m, {409});
  gray(m, {234});
}

}  // namespace

void View_SetMenuStates(ViewState* view, HMENU popup) {
  if (view == nullptr || popup == nullptr) return;
  const Terms t = read_terms(view);
  switch (Menu_GetPopupNumber(popup)) {
    case kPopupFile:
      file_rules(t, popup);
      break;
    case kPopupEdit:
      edit_rules(t, popup);
      break;
    case kPopupView:
      view_rules(t, popup);
      break;
    case kPopupPeople:
      people_rules(t, popup);
      break;
    case kPopupPicture:
      picture_rules(t, popup);
      break;
    case kPopupContents:
      contents_rules(t, popup);
      break;
    case kPopupFormat:
      format_rules(t, popup);
      break;
    case kPopupIndividualPages:
      if (!t.current_ind) Menu_GrayAll(popup);
      break;
    case kPopupMarriagePages:
      if (!t.current_mrg) Menu_GrayAll(popup);
      break;
    case kPopupFixRelationships:
      fix_rules(t, popup);
      break;
    case kPopupBooks:
      books_rules(t, popup);
      break;
    default:
      break;
  }
}

void View_OnInitMenuPopup(HWND window, HMENU popup, int, bool system_menu) {
  if (system_menu) return;
  View_SetMenuStates(View_GetState(window), popup);
}
