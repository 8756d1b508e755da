// Which format dialog an item gets, the caption every format dialog shows, and the helpers the
// dialogs share.
#include <cstring>

#include "app/fgs/items/field_select.h"
#include "app/fgs/items/item_dialog_util.h"
#include "app/fgs/items/item_format.h"
#include "app/fgs/items/item_text.h"
#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/store/field_table.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Identifier-table indexes of the templates.
constexpr int kTplDateFormat = 692;
constexpr int kTplRepColFormat = 694;
constexpr int kTplTextFormat = 695;
constexpr int kTplStdNumFmt = 698;
constexpr int kTplFgsStndFmt = 699;
constexpr int kTplFgsMiscFmt = 700;
constexpr int kTplCustomOption = 761;
constexpr int kTplObjectOptions = 783;
constexpr int kTplFgsPhotoOptions = 795;
constexpr int kTplNameFormatLC = 798;
constexpr int kTplNameFormat = 828;
constexpr int kTplAkaFormat = 830;

constexpr unsigned kStrCaption = 2257;
// The cut comes after the ampersands are removed, so accelerator marks do not use up any of this
// room.
constexpr std::size_t kCaptionChars = 84;

// A null proc with a nonzero tpl is a legal pair, so a template number alone does not prove that a
// dialog will open.
struct Choice {
  WNDPROC proc;
  int tpl;
};

bool any_of(unsigned code, std::initializer_list<unsigned> codes) {
  for (unsigned c : codes)
    if (c == code) return true;
  return false;
}

// The rows are tried in order; the one difference between procedure and template is the
// scrapbook's sheet picture page, which names a template but runs nothing.
Choice choose(FamilyFile* file, unsigned code, int set) {
  const bool custom = Field_IsCustom(file, code);
  // The list report is settled entirely inside this block. A code that matches none of its rows
  // gets no dialog here and cannot reach the text dialog that ends the function.
  if (set == kItemSetList) {
    if (custom) return {ItemFmt_RepColProc, kTplRepColFormat};
    if (code == IND_NAME || code == IND_SPOUSE) return {ItemFmt_NameProc, kTplNameFormat};
    if (code == IND_AKA) return {ItemFmt_AkaProc, kTplAkaFormat};
    // These range tests rely on the numeric order of the field codes. They end at a source code,
    // whereas the date rows of the other sets stop at the last date code.
    if ((code >= IND_DATE_0 && code <= IND_SOURCE_14) ||
        (code >= MRG_DATE_0 && code <= MRG_SOURCE_2))
      return {ItemFmt_RepColProc, kTplRepColFormat};
    return {nullptr, 0};
  }
  if (custom) return {ItemFmt_DateProc, kTplDateFormat};
  const bool name = any_of(code, {IND_NAME, IND_FATHER, IND_MOTHER, IND_SPOUSE});
  // This has to stand before the general name row, which would otherwise give labels the ordinary
  // name dialog.
  if (set == kItemSetLabels && name) return {ItemFmt_LabelsNameProc, kTplNameFormatLC};
  if (name) return {ItemFmt_NameProc, kTplNameFormat};
  if (code == IND_AKA) return {ItemFmt_AkaProc, kTplAkaFormat};
  if ((code >= IND_DATE_0 && code <= IND_DATE_14) || (code >= MRG_DATE_0 && code <= MRG_DATE_2))
    return {ItemFmt_DateProc, kTplDateFormat};
  if (code == RPT_STANDARDNUM) return {ItemFmt_StdNumProc, kTplStdNumFmt};
  if (any_of(code, {RPT_BLANKROW, RPT_LINE, FGS_NOTES_IND, FGS_NOTES_MRG})) return {nullptr, 0};
  if (code == FGS_FGS_PAGE) return {ItemFmt_StandardPageProc, kTplFgsStndFmt};
  if (any_of(code, {FGS_FACTS_IND, FGS_ADDRESS, FGS_MEDICAL, FGS_LINEAGE, FGS_FACTS_MRG}))
    return {ItemFmt_DetailProc, kTplFgsMiscFmt};
  if (code == RPT_CUSTOMFLD) return {ItemFmt_CustomProc, kTplCustomOption};
  // Both scrapbook rows must precede the picture rows below, which match the same codes without
  // looking at the set.
  if (set == kItemSetScrapbook && any_of(code, {IND_PHOTO_OBJ, MRG_PHOTO_OBJ})) return {nullptr, 0};
  if (set == kItemSetScrapbook && code == FGS_FGS_OBJ_PAGE) return {nullptr, kTplFgsPhotoOptions};
  if (any_of(code, {IND_PHOTO_OBJ, MRG_PHOTO_OBJ})) return {ItemFmt_PictureProc, kTplObjectOptions};
  if (code == FGS_FGS_OBJ_PAGE) return {ItemFmt_PictureProc, kTplFgsPhotoOptions};
  if (any_of(code, {IND_DEATH_CAUSE, IND_MEDICAL, IND_STREET_1, IND_CITY, IND_STATE, IND_ZIP,
                    IND_COUNTRY, IND_PHONE, IND_EMAIL}))
    return {ItemFmt_TextProc, kTplTextFormat};
  // The scrapbook has no general fallback: only the codes matched above get a text dialog there.
  if (set == kItemSetScrapbook) return {nullptr, 0};
  return {ItemFmt_TextProc, kTplTextFormat};
}

}  // namespace

WNDPROC ItemFmt_DialogProc(FamilyFile* file, unsigned field_code, int set_number) {
  return choose(file, field_code, set_number).proc;
}

int ItemFmt_DialogTemplate(FamilyFile* file, unsigned field_code, int set_number) {
  return choose(file, field_code, set_number).tpl;
}

// Answers 1 only when the dialog ended with 1, as it does after a successful OK. Cancel and an
// item without a dialog both give 0. The request travels as the creation parameter and stays the
// caller's, so it must outlive the dialog.
int ItemFmt_RunDialog(HWND parent, ItemFormatRequest* request) {
  FamilyFile* file = ItemFmt_File(request);
  const Choice c = choose(file, request->fieldCode, request->setNumber);
  if (c.proc == nullptr || c.tpl == 0) return 0;
  return GvxDlg_Box(Label(c.tpl), parent, c.proc, nullptr, reinterpret_cast<LPARAM>(request)) == 1
             ? 1
             : 0;
}

// Item keys count from 1 while list positions count from 0, so position 2 gives 3. With rawIndex
// set, the position is already the key's number and 2 stays 2.
int ItemFmt_SubIndex(const ItemFormatRequest* request) {
  return static_cast<int>(request->rawIndex != 0 ? request->position : request->position + 1);
}

// The request holds a pointer to the owner's file pointer, so the file is looked up afresh on
// every call. Null comes back when any link is missing.
FamilyFile* ItemFmt_File(const ItemFormatRequest* request) {
  return request != nullptr && request->file != nullptr ? *request->file : nullptr;
}

ItemFormatRequest* ItemFmt_Request(HWND dialog) {
  auto* r = reinterpret_cast<ItemFormatRequest*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  // A dialog opened by a format dialog (the missing picture) works on its parent's request.
  if (r == nullptr && GetParent(dialog) != nullptr)
    r = reinterpret_cast<ItemFormatRequest*>(
        GetWindowLongPtr(GetParent(dialog), kGvxDlgUserOffset));
  // Only a request stamped by items::Attach is accepted; callers must be ready for null.
  return r != nullptr && r->tag == kItemFormatTag ? r : nullptr;
}

void ItemFmtDlg_SetCaption(HWND dialog) {
  const ItemFormatRequest* r = ItemFmt_Request(dialog);
  if (r == nullptr) return;
  FamilyFile* file = ItemFmt_File(r);
  int form = 2;
  if (r->setNumber == kItemSetList)
    form = r->fieldCode == IND_NAME || r->fieldCode == IND_AKA ? 2
           : r->fieldCode == IND_SPOUSE                        ? 3
                                                               : 5;
  std::string label = ItemFmt_Label(file, r->fieldCode, form);
  std::string caption = osprintf_string(String_Load(kStrCaption), label);
  std::string stripped;
  // An ampersand is dropped and the character after it is copied unexamined, so "&Name" becomes
  // "Name" and "R&&D" becomes "R&D". A lone ampersand at the very end is kept.
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    stripped += caption[i];
  }
  SetWindowText(dialog, stripped.substr(0, kCaptionChars).c_str());
}

namespace items {

// A control the template lacks reads as off, which lets one routine serve several templates.
bool IsOn(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item != nullptr && (SendMessage(item, BM_GETCHECK, 0, 0) & BST_CHECKED) != 0;
}

// BM_SETCHECK sends no click notification, so a caller that changes a box must refresh the
// dependent controls and the sample itself.
void SetOn(HWND dialog, int id, bool on) {
  if (HWND item = GetDlgItem(dialog, id))
    SendMessage(item, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Enable(HWND dialog, int id, bool enabled) {
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, enabled ? TRUE : FALSE);
}

bool IsEnabled(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item != nullptr && IsWindowEnabled(item) != FALSE;
}

// The extra character is room for the terminator. Longer text is cut to max characters, and the
// result is trimmed to the first zero.
std::string Text(HWND dialog, int id, int max) {
  std::string text(std::size_t(max) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), max + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

void SetText(HWND dialog, int id, const std::string& text) {
  SetDlgItemText(dialog, id, text.c_str());
}

// The item number is merged into the low bits of the base: base 0x3800 and item 3 give key 0x3803.
// The number must stay below the lowest bit used by the base, or it would land on another key.
std::uint32_t Get(const ItemFormatRequest* r, StyleKey base) {
  return Style_GetValue(ItemFmt_File(r), r->set, 0, 0, base | StyleKey(ItemFmt_SubIndex(r)));
}

void Put(const ItemFormatRequest* r, StyleKey base, std::uint32_t value) {
  Style_SetValue(ItemFmt_File(r), r->set, 0, 0, base | StyleKey(ItemFmt_SubIndex(r)), value, 0);
}

// The key is used as it stands, without an item number, so the value is shared by the whole set.
std::uint32_t GetSet(const ItemFormatRequest* r, StyleKey key) {
  return Style_GetValue(ItemFmt_File(r), r->set, 0, 0, key);
}

void PutSet(const ItemFormatRequest* r, StyleKey key, std::uint32_t value) {
  Style_SetValue(ItemFmt_File(r), r->set, 0, 0, key, value, 0);
}

// Called while the dialog initialises. It stores the pointer without taking ownership, and
// ItemFmt_Request finds the request through it for later messages.
ItemFormatRequest* Attach(HWND dialog, LPARAM lparam) {
  auto* r = reinterpret_cast<ItemFormatRequest*>(lparam);
  if (r == nullptr) return nullptr;
  r->tag = kItemFormatTag;
  r->dialog = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
  return r;
}

// A request without a list or owner is skipped, so a format dialog can also run when no item list
// is behind it.
void RefreshEntry(const ItemFormatRequest* r) {
  if (r->list == nullptr || r->owner == nullptr) return;
  ItemFmt_RefreshListEntry(r->owner, r->listId, ItemFmt_File(r), r->set, r->setNumber,
                           static_cast<int>(r->position));
}

void ReplaceEntry(const ItemFormatRequest* r, const std::string& text) {
  if (r->list == nullptr || r->owner == nullptr) return;
  ItemFmt_ReplaceListEntry(r->owner, r->listId, static_cast<int>(r->position), text);
  // LB_SETSEL works on multiple-selection list boxes only, and it takes the 0-based position, not
  // the number used in the keys.
  SendMessage(r->list, LB_SETSEL, TRUE, LPARAM(r->position));
}

// The last string is included, and the string ids must be consecutive. Callers that treat the list
// index as an offset from first need the list to start empty and unsorted.
void FillList(HWND dialog, int id, unsigned first, unsigned last, bool combo) {
  HWND list = GetDlgItem(dialog, id);
  if (list == nullptr) return;
  for (unsigned s = first; s <= last; ++s) {
    const std::string text = String_Load(s);
    SendMessage(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(text.c_str()));
  }
}

}  // namespace items
