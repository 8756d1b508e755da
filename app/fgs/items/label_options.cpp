// The format dialogs with more than check boxes: the name of a labels and cards item (household
// and individual names with the file's salutations), the picture options of picture items and of
// the family group sheet, the choice of what stands in for a missing picture, and the family
// group sheet's standard page. Like the other format dialogs they store on OK only.
#include <cstring>
#include <memory>
#include <string>

#include "app/familypage/fast_field_lists.h"
#include "app/familypage/fast_list.h"
#include "app/fgs/items/item_dialog_util.h"
#include "app/fgs/items/item_format.h"
#include "app/fgs/items/item_text.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/format_record.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/pic_image.h"
#include "app/shell/controls/bm_button.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

using items::Enable;
using items::Get;
using items::GetSet;
using items::IsOn;
using items::kIdBetween;
using items::kIdCaps;
using items::kIdEmptyLabels;
using items::kIdFull;
using items::kIdFullSample;
using items::kIdInstead;
using items::kIdMarried;
using items::kIdShort;
using items::kIdShortSample;
using items::kIdSource;
using items::kIdSourceLabel;
using items::kIdUseAka;
using items::kIdWrap;
using items::Put;
using items::PutSet;
using items::SetOn;

namespace {

// Item keys are bases 0x800 apart; the item's sub-index fills the low bits, as where the picture
// category key is built with `|`. A new base must stay a multiple of 0x800 or it would run into
// another item's key.
constexpr StyleKey kKeySource = 0x3800;
constexpr StyleKey kKeyEmptyLabels = 0xc000;  // the standard page: questionnaire layout
constexpr StyleKey kKeyShortLabel = 0x1c800;
constexpr StyleKey kKeyShowLabel = 0x1d000;
constexpr StyleKey kKeyAllSpouses = 0xa000;
constexpr StyleKey kKeyBlankRows = 0x23800;
constexpr StyleKey kKeyPictureType = 0x3d000;
constexpr StyleKey kKeyPictureCaption = 0x3b800;
constexpr StyleKey kKeyPictureDate = 0x3c000;
constexpr StyleKey kKeyPicturePlacement = 0x4c000;
constexpr StyleKey kKeyMissingObject = 0x47800;
constexpr StyleKey kKeyMissingChoice = 0x3d800;
// The whole sheet's choices (set level).
constexpr StyleKey kKeyBasicFacts = 0x2b000;
constexpr StyleKey kKeyBasicBurial = 0x2b800;
constexpr StyleKey kKeyAllFacts = 0x2c000;
// First of five consecutive set keys, 0x800 apart, which the page reads and writes in a loop. The
// second, 0x2c800 + 0x800 = 0x2d000, is kKeyPictures.
constexpr StyleKey kKeyRefNumbers = 0x2c800;
constexpr StyleKey kKeyPictures = 0x2d000;

// The picture options of this set use other keys than those of an item: the same check box ids are
// stored under kKeyEmptyLabels, kKeyBlankRows and kKeyAllSpouses.
constexpr int kSetSheet = 4;
constexpr int kTplObjOptMissing = 785;
constexpr int kTplFgsPhotoOptions = 795;
constexpr int kTextChars = 25;
// Shares the word of the individual name block with the format number. Formats are 16 bits wide,
// so bit 27 never collides with one, but it must be masked off before the word is compared with a
// format.
constexpr std::uint32_t kMarriedNamesBit = 1u << 27;

// Indexed by the position in the household name list, so the order must match strings 2321 to
// 2338, which are also 18. The words are all different, so a stored word selects one entry at
// most.
constexpr std::uint32_t kHouseholdWords[] = {
    0x28000002, 0x28000003, 0x20000002, 0x20000003, 0x20000020, 0x28000011,
    0xa800001f, 0x38000002, 0x38000003, 0x30000002, 0x30000003, 0x30000020,
    0x38000011, 0xb800001f, 0x08000007, 0x48000007, 0x08000002, 0x18000002};
constexpr int kHouseholdForms = int(std::size(kHouseholdWords));
// The individual list offers name rows 0 to 6, matched by position with strings 2437 to 2443.
// Capitals come from their own check box, so the rows from 13 on are not needed here.
constexpr int kIndividualForms = 7;

LRESULT combo(HWND dialog, int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendDlgItemMessage(dialog, id, message, wparam, lparam);
}
// Positions are turned into stored codes on OK, so entries must be added in the order the open and
// save code expects, and the list must keep that order.
void combo_add(HWND dialog, int id, const std::string& text) {
  combo(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
// Gives -1 (CB_ERR) when no list entry is selected, for instance after the user typed a text of
// their own. The save code relies on this to tell typed text from a chosen entry.
int combo_selection(HWND dialog, int id) { return int(combo(dialog, id, CB_GETCURSEL)); }

// ---- Labels names ----

constexpr int kIdHouseBegin = 101;
constexpr int kIdHouseName = 102;
constexpr int kIdHouseEnd = 103;
constexpr int kIdOneBegin = 106;
constexpr int kIdOneName = 107;

constexpr unsigned kStrNone = 2339;
constexpr unsigned kStrToThe = 2340;
constexpr unsigned kStrAnd = 2341;

// Compares by the rules of the current locale instead of byte by byte; a result of 0 counts as
// equal.
bool same_text(const std::string& a, const std::string& b) {
  return Locale_StringCompare(Locale_Id(), 0, a.c_str(), -1, b.c_str(), -1) == 0;
}

}  // namespace

// Joins the first two salutations. With "Mr." and "Mrs." the result is "Mr. ", then string 2341,
// then "Mrs."; without the first it is just the second, and with neither it is empty. The joining
// word is added only when both are there.
std::string ItemFmt_CoupleSalutation(const std::string (&s)[5]) {
  std::string text = s[0];
  if (!s[0].empty()) text += " ";
  if (!s[1].empty()) {
    if (!s[0].empty()) text += String_Load(kStrAnd);
    text += s[1];
  }
  return text;
}

// Builds the bracketed choice from salutations 0, 1, 3 and 4; number 2 is not used. Four different
// texts "Mr.", "Mrs.", "Ms.", "Dr." give "[Mr./Mrs./Ms./Dr.]". Empty ones are skipped, as are
// those that equal the first.
std::string ItemFmt_SalutationList(const std::string (&s)[5]) {
  std::string text;
  if (!s[0].empty()) text = "[" + s[0];
  for (int k : {1, 3, 4}) {
    if (s[k].empty()) continue;
    bool repeated = false;
    for (int other : {0, 1, 3, 4})
      if (other != k && same_text(s[k], s[other])) repeated = true;
    if (!repeated) text += "/" + s[k];
  }
  if (!text.empty()) text += "]";
  return text;
}

namespace {

// Derives which controls are usable from the check boxes alone, so it has to run again after any
// of them changes and after the dialog is filled.
void labels_enabling(HWND dialog) {
  const bool source = IsOn(dialog, kIdSource);
  Enable(dialog, kIdSourceLabel, source);
  // Relies on the ids from kIdFull to kIdEmptyLabels being consecutive. Both boxes are tested
  // because the label box can stay checked while it is disabled by the source box.
  for (int id = kIdFull; id <= kIdEmptyLabels; ++id)
    Enable(dialog, id, source && IsOn(dialog, kIdSourceLabel));
  Enable(dialog, kIdInstead, IsOn(dialog, kIdUseAka));
  Enable(dialog, kIdBetween, IsOn(dialog, kIdUseAka));
}

// Gives the list entry for the name item. The aka addition needs both tests: the position number
// may be 1 while the aka is switched off.
std::string name_entry(FamilyFile* file, const FmtRecord* record) {
  std::string text = ItemFmt_Label(file, IND_NAME, 4);
  if (FmtRec_GetBit0(record) != 0 && FmtRec_GetNumber(record) == 1)
    text += String_Load(kStrItemAkaBetween);
  return text;
}

// Fills the combo boxes first and applies the record afterwards, since the stored kinds and modes
// are shown by selecting list positions that must already exist.
void labels_open(HWND dialog, ItemFormatRequest* r) {
  FamilyFile* file = ItemFmt_File(r);
  ItemFmtDlg_SetCaption(dialog);
  // A request without a name format is shown with the defaults held in this local record, so
  // `record` is never null below.
  FmtRecord fallback = FmtRec_Defaults();
  FmtRecord* record = r->nameFormat != nullptr ? r->nameFormat : &fallback;
  std::string s[5];
  for (int k = 0; k < 5; ++k) {
    char buffer[64] = {};
    Prefs_GetSalutation(file, k, buffer, sizeof buffer);
    // Cut to the 25 characters that the combo boxes accept and that are read back on OK.
    s[k] = std::string(buffer).substr(0, kTextChars);
  }
  // The positions become kinds on OK: 0 gives kind 0, 1 gives kind 2, 2 gives kind 3 and 3 gives
  // kind 4. Kind 1 is typed text, which has no position.
  combo_add(dialog, kIdHouseBegin, String_Load(kStrNone));
  combo_add(dialog, kIdHouseBegin, String_Load(kStrToThe));
  combo_add(dialog, kIdHouseBegin, ItemFmt_CoupleSalutation(s));
  combo_add(dialog, kIdOneBegin, String_Load(kStrNone));
  const std::string list = ItemFmt_SalutationList(s);
  combo_add(dialog, kIdHouseBegin, list);
  combo_add(dialog, kIdOneBegin, list);
  for (int id : {kIdHouseBegin, kIdHouseEnd, kIdOneBegin})
    combo(dialog, id, CB_LIMITTEXT, kTextChars);
  for (unsigned id = 2321; id <= 2338; ++id) combo_add(dialog, kIdHouseName, String_Load(id));
  for (unsigned id = 2437; id <= 2443; ++id) combo_add(dialog, kIdOneName, String_Load(id));
  combo_add(dialog, kIdHouseEnd, String_Load(kStrNone));
  for (unsigned id = 2342; id <= 2344; ++id) combo_add(dialog, kIdHouseEnd, String_Load(id));
  SetOn(dialog, kIdUseAka, FmtRec_GetBit0(record) != 0);
  SetOn(dialog, kIdInstead, FmtRec_GetNumber(record) == 0);
  SetOn(dialog, kIdBetween, FmtRec_GetNumber(record) == 1);
  SetOn(dialog, kIdCaps, FmtRec_GetBit1(record) != 0);
  SetOn(dialog, kIdWrap, r->wordWrap != 0);
  SetOn(dialog, kIdSource, r->source != 0);
  items::RefreshEntry(r);
  char text[kFmtTextMax + 1] = {};
  const unsigned char* house = FmtRec_Block(record, 3);
  items::SetText(dialog, kIdHouseBegin, FmtBlock_GetText1(house, text));
  // Kinds 2 to 4 sit at positions 1 to 3, so kind 3 selects position 2, the couple's salutation.
  // Selecting replaces the text set just before, so the other kinds keep their stored text.
  const int kind = FmtBlock_GetKind(house);
  if (kind >= 2 && kind <= 4) combo(dialog, kIdHouseBegin, CB_SETCURSEL, WPARAM(kind - 1));
  items::SetText(dialog, kIdHouseEnd, FmtBlock_GetText2(house, text));
  // Modes 2 to 4 select positions 1 to 3. Mode 1 stands for the first entry as well as for typed
  // text, so it is left to the stored text; a selection would overwrite what the user typed.
  const int mode = FmtBlock_GetMode(house);
  if (mode != 1 && mode >= 1 && mode <= 4)
    combo(dialog, kIdHouseEnd, CB_SETCURSEL, WPARAM(mode - 1));
  for (int p = 0; p < kHouseholdForms; ++p)
    if (kHouseholdWords[p] == FmtBlock_GetWord(house))
      combo(dialog, kIdHouseName, CB_SETCURSEL, WPARAM(p));
  const unsigned char* one = FmtRec_Block(record, 1);
  items::SetText(dialog, kIdOneBegin, FmtBlock_GetText1(one, text));
  if (FmtBlock_GetKind(one) == 4) combo(dialog, kIdOneBegin, CB_SETCURSEL, 1);
  // The word carries format and married names bit together, so the bit is removed for the search
  // and shown by its own check box. A format outside the seven rows leaves the list without a
  // selection.
  const std::uint32_t word = FmtBlock_GetWord(one);
  for (int p = 0; p < kIndividualForms; ++p)
    if (ItemFmt_NameRow(p).format == (word & ~kMarriedNamesBit))
      combo(dialog, kIdOneName, CB_SETCURSEL, WPARAM(p));
  SetOn(dialog, kIdMarried, (word & kMarriedNamesBit) != 0);
  items::ReplaceEntry(r, ItemFmt_Label(file, IND_NAME, 4));
  SetOn(dialog, kIdSource, Get(r, kKeySource) != 0);
  SetOn(dialog, kIdEmptyLabels, Get(r, kKeyEmptyLabels) != 0);
  SetOn(dialog, kIdSourceLabel, Get(r, kKeyShowLabel) != 0);
  // An absent key reads as 0 and so shows the full label.
  SetOn(dialog, kIdFull, Get(r, kKeyShortLabel) != 1);
  SetOn(dialog, kIdShort, Get(r, kKeyShortLabel) == 1);
  // The label comes without a colon, so the samples add it themselves.
  items::SetText(dialog, kIdFullSample, ItemFmt_Label(file, IND_NAME_SOURCE, 3) + ":");
  items::SetText(dialog, kIdShortSample, ItemFmt_Label(file, IND_NAME_SOURCE, 3, 1) + ":");
  // Comes last because it reads the check boxes set above.
  labels_enabling(dialog);
}

// Reverses labels_open: list positions become kinds, modes and words. The record is complete
// before the list entry is built from it.
bool labels_save(HWND dialog, ItemFormatRequest* r) {
  FamilyFile* file = ItemFmt_File(r);
  FmtRecord fallback = FmtRec_Defaults();
  // Without a name format in the request the record is a local one: it still serves to build the
  // list entry, but is gone on return. The request fields and the item keys are stored either way.
  FmtRecord* record = r->nameFormat != nullptr ? r->nameFormat : &fallback;
  unsigned char* house = FmtRec_Block(record, 3);
  const int begin = combo_selection(dialog, kIdHouseBegin);
  // No selection means typed text, kind 1; its characters are stored as text 1 below. Position 2
  // gives kind 3, which labels_open turns back into position 2.
  FmtBlock_SetKind(house, std::uint8_t(begin < 0    ? 1
                                       : begin == 0 ? 0
                                       : begin == 1 ? 2
                                       : begin == 2 ? 3
                                                    : 4));
  FmtBlock_SetText1(house, items::Text(dialog, kIdHouseBegin, kTextChars).c_str());
  // Typed text gives -1, raised to 0 and stored as mode 1, the same as the first entry. Position 3
  // is stored as mode 4.
  FmtBlock_SetMode(house, std::uint8_t(std::max(combo_selection(dialog, kIdHouseEnd), 0) + 1));
  FmtBlock_SetText2(house, items::Text(dialog, kIdHouseEnd, kTextChars).c_str());
  const int form = combo_selection(dialog, kIdHouseName);
  // Without a selection the word is 0, which is not in the table, so the list opens without a
  // selection next time.
  FmtBlock_SetWord(house, form >= 0 && form < kHouseholdForms ? kHouseholdWords[form] : 0);
  unsigned char* one = FmtRec_Block(record, 1);
  const int one_begin = combo_selection(dialog, kIdOneBegin);
  FmtBlock_SetKind(one, std::uint8_t(one_begin < 0 ? 1 : one_begin == 0 ? 0 : 4));
  FmtBlock_SetText1(one, items::Text(dialog, kIdOneBegin, kTextChars).c_str());
  const int one_form = combo_selection(dialog, kIdOneName);
  std::uint32_t word =
      one_form >= 0 && one_form < kIndividualForms ? ItemFmt_NameRow(one_form).format : 0;
  if (IsOn(dialog, kIdMarried)) word |= kMarriedNamesBit;
  FmtBlock_SetWord(one, word);
  FmtRec_SetBit0(record, IsOn(dialog, kIdUseAka) ? 1 : 0);
  // Any state other than "instead" stores 1, even when the aka is off and both choices are clear.
  // That is harmless to the list entry because name_entry tests bit 0 first.
  FmtRec_SetNumber(record, IsOn(dialog, kIdInstead) ? 0 : 1);
  FmtRec_SetBit1(record, IsOn(dialog, kIdCaps) ? 1 : 0);
  r->wordWrap = IsOn(dialog, kIdWrap) ? 1 : 0;
  r->source = IsOn(dialog, kIdSource) ? 1 : 0;
  // Must follow the SetBit0 and SetNumber calls, as name_entry reads both from the record.
  items::ReplaceEntry(r, name_entry(file, record));
  Put(r, kKeySource, IsOn(dialog, kIdSource));
  Put(r, kKeyEmptyLabels, IsOn(dialog, kIdEmptyLabels));
  Put(r, kKeyShortLabel, IsOn(dialog, kIdShort));
  Put(r, kKeyShowLabel, IsOn(dialog, kIdSourceLabel));
  return true;
}

// ---- Pictures ----

constexpr int kIdPreferred1 = 101;
constexpr int kIdByCategory = 104;
constexpr int kIdCategory = 105;
constexpr int kIdType = 106;
constexpr int kIdCaption = 201;
constexpr int kIdDate = 202;
constexpr int kIdCentre = 203;
constexpr int kIdLeft = 204;
constexpr int kIdRight = 205;
constexpr int kIdMissing = 301;
constexpr unsigned kStrPicture = 2373;
constexpr unsigned kStrLastType = 2381;

// Lets one procedure serve templates with different controls: an absent check box must not be read
// as off and stored.
bool has(HWND dialog, int id) { return GetDlgItem(dialog, id) != nullptr; }

// The picture choice a dialog remembers between opening and OK.
std::uint32_t& remembered_choice(HWND dialog) {
  // Static because opening and saving happen in separate calls of the dialog procedure.
  static std::uint32_t choice[2] = {};
  // One picture dialog is up at a time; the standard page's nested one keeps its own slot.
  return choice[GetParent(dialog) != nullptr && ItemFmt_Request(GetParent(dialog)) != nullptr ? 1
                                                                                              : 0];
}

// Serves the picture items as well as the family group sheet's picture options; the set number
// decides which keys stand behind the same controls.
void picture_open(HWND dialog, ItemFormatRequest* r) {
  FamilyFile* file = ItemFmt_File(r);
  if (DB_IsReadOnly(file)) Enable(dialog, kIdMissing, false);
  // Held in the request while the dialog is up, so that a newly chosen picture reaches the key on
  // OK.
  r->missingPicture = Get(r, kKeyMissingObject);
  // These sets can't use the second and third preferred picture, ids 102 and 103.
  if (r->setNumber == kItemSetList || r->setNumber == kItemSetLabels) {
    Enable(dialog, 102, false);
    Enable(dialog, 103, false);
  }
  const std::uint32_t choice = Get(r, kItemKeyPictureChoice);
  remembered_choice(dialog) = choice;
  // Choices 0 to 3 map to ids 101 to 104, so 3 is the choice by category. A larger stored value
  // checks no button.
  if (choice <= 3) SetOn(dialog, kIdPreferred1 + int(choice), true);
  // Only the controls the template has are read and, on OK, written: the sheet's picture
  // template has none of these, and the standard page keeps its own options.
  const bool sheet = r->setNumber == kSetSheet;
  if (has(dialog, kIdCaption))
    SetOn(dialog, kIdCaption, Get(r, sheet ? kKeyEmptyLabels : kKeyPictureCaption) != 0);
  if (has(dialog, kIdDate))
    SetOn(dialog, kIdDate, Get(r, sheet ? kKeyBlankRows : kKeyPictureDate) != 0);
  if (sheet && has(dialog, kIdCentre))
    SetOn(dialog, Get(r, kKeyAllSpouses) != 0 ? kIdCentre : kIdLeft, true);
  combo_add(dialog, kIdCategory, String_Load(kStrPicture));
  if (FastListSlot* slot = FastField_GetList(file, ATTCH_CATEGORY);
      slot != nullptr && *slot != nullptr) {
    for (int i = 0; i < FastList_Count(slot->get()); ++i)
      combo_add(dialog, kIdCategory, FastList_GetText(slot->get(), i));
  }
  // One character more than the longest category, for the terminating zero; the string is then cut
  // to its real length.
  std::string category(kItemCategoryChars + 1, '\0');
  Style_GetString(file, r->set, 0, 0, kItemKeyPictureCategory | StyleKey(ItemFmt_SubIndex(r)),
                  category.data(), category.size());
  category.resize(std::strlen(category.c_str()));
  if (!category.empty())
    items::SetText(dialog, kIdCategory, category);
  else
    combo(dialog, kIdCategory, CB_SETCURSEL, 0);
  for (unsigned id = kStrPicture; id <= kStrLastType; ++id)
    combo_add(dialog, kIdType, String_Load(id));
  // The type is stored as position + 1. An absent key reads 0 and leaves nothing selected, and on
  // OK the selection -1 becomes 0 again.
  combo(dialog, kIdType, CB_SETCURSEL, WPARAM(Get(r, kKeyPictureType) - 1));
  if (!sheet) {
    // 0, 1 and 2 stand for centre, left and right, so an absent key shows centre.
    const std::uint32_t placement = Get(r, kKeyPicturePlacement);
    if (placement <= 2) SetOn(dialog, kIdCentre + int(placement), true);
  }
}

// Clears the rest of an id range while setting one. The ids must be consecutive; a `chosen`
// outside the range would clear them all.
void pick_one(HWND dialog, int first, int last, int chosen) {
  for (int id = first; id <= last; ++id) SetOn(dialog, id, id == chosen);
}

void picture_click(HWND dialog, ItemFormatRequest* r, int id, int code) {
  // Opening either list or typing a category implies the choice by category, so its button is set
  // for the user.
  if ((id == kIdCategory && (code == CBN_EDITCHANGE || code == CBN_DROPDOWN)) ||
      (id == kIdType && code == CBN_DROPDOWN)) {
    pick_one(dialog, kIdPreferred1, kIdByCategory, kIdByCategory);
  } else if (id >= kIdCentre && id <= kIdRight) {
    pick_one(dialog, kIdCentre, kIdRight, id);
  } else if (id == kIdMissing) {
    // Any result but 1 from the nested dialog puts the former picture back, so a picture picked
    // there and then cancelled is not stored by picture_save.
    const std::uint32_t kept = r->missingPicture;
    HWND dialog_before = r->dialog;
    if (GvxDlg_Box(Label(kTplObjOptMissing), dialog, ItemFmt_MissingPictureProc, nullptr, 0) != 1)
      r->missingPicture = kept;
    r->dialog = dialog_before;
  }
}

// Stores the dialog and rebuilds the list entry. With no preferred button on, the choice falls
// back to 0.
bool picture_save(HWND dialog, ItemFormatRequest* r) {
  FamilyFile* file = ItemFmt_File(r);
  std::uint32_t choice = 0;
  for (int id = kIdPreferred1; id <= kIdByCategory; ++id)
    if (IsOn(dialog, id)) {
      choice = std::uint32_t(id - kIdPreferred1);
      break;
    }
  // Written only when it differs from what was read at opening, so an item without the key does
  // not gain one just by OK.
  if (choice != remembered_choice(dialog)) Put(r, kItemKeyPictureChoice, choice);
  const std::string category = items::Text(dialog, kIdCategory, kItemCategoryChars);
  // Stored whatever the choice is, so the category is still there when the user returns to it.
  Style_SetString(file, r->set, 0, 0, kItemKeyPictureCategory | StyleKey(ItemFmt_SubIndex(r)),
                  category.c_str());
  Put(r, kKeyPictureType, std::uint32_t(combo_selection(dialog, kIdType) + 1));
  const bool sheet = r->setNumber == kSetSheet;
  if (has(dialog, kIdCaption))
    Put(r, sheet ? kKeyEmptyLabels : kKeyPictureCaption, IsOn(dialog, kIdCaption));
  if (has(dialog, kIdDate)) Put(r, sheet ? kKeyBlankRows : kKeyPictureDate, IsOn(dialog, kIdDate));
  if (sheet && has(dialog, kIdCentre)) Put(r, kKeyAllSpouses, IsOn(dialog, kIdCentre));
  // The entry names the category for choice 3; otherwise it is the picture word, followed for an
  // item by the number counted from 1: choice 1 gives 2.
  std::string text;
  if (choice == 3)
    text = category;
  else if (sheet)
    text = String_Load(kStrItemPicture);
  else
    text = std::string(String_Load(kStrItemPicture)) + std::to_string(choice + 1);
  items::RefreshEntry(r);
  items::ReplaceEntry(r, ItemFmt_FillLabel(ItemFmt_Label(file, r->fieldCode, 4), text));
  // Zero means no picture is held, and the stored key is then left as it is.
  if (r->missingPicture != 0) {
    Put(r, kKeyMissingObject, r->missingPicture);
    Attch_SetFlag(file, r->missingPicture, ATTCH_CLIPBOARD_OWNER, 1);
  }
  // The sheet uses these buttons for kKeyAllSpouses, so its placement key is not touched.
  for (int id = kIdCentre; id <= kIdRight && !sheet; ++id)
    if (IsOn(dialog, id)) {
      Put(r, kKeyPicturePlacement, std::uint32_t(id - kIdCentre));
      break;
    }
  return true;
}

// ---- Missing pictures ----

constexpr int kIdMissingFirst = 101;
constexpr int kIdMissingSecond = 105;
constexpr int kIdMissingOwn = 106;
constexpr int kIdChoose = 201;
constexpr unsigned kStrChoosePicture = 2319;

// The own-picture button shows the request's missing picture, or the words "Choose Picture"
// while there is none.
void show_own_picture(HWND dialog, ItemFormatRequest* r) {
  // Templates without the button are left alone. Past this test there is no early return, so the
  // DC is always released at the end.
  HWND own = GetDlgItem(dialog, kIdMissingOwn);
  if (own == nullptr) return;
  HDC dc = GetDC(own);
  FamilyFile* file = ItemFmt_File(r);
  bool shown = false;
  if (r->missingPicture != 0 && file != nullptr) {
    WaitCursorScope wait;
    PicImage picture{};
    Pic_Create(&picture, file, Attch_GetObj(file, r->missingPicture, ATTCH_OBJ));
    std::uint32_t width = 0, height = 0;
    Pic_GetSize(&picture, &width, &height);
    // A size without width or height skips loading, and the button falls back to the words.
    const SIZE size = BmButton_PictureSize(
        own, SIZE{static_cast<LONG>(width), static_cast<LONG>(height)});
    if (size.cx > 0 && size.cy > 0) {
      HBITMAP bitmap = Pic_LoadGuarded(dc, &picture, size.cx, size.cy);
      if (bitmap != nullptr) {
        BmButton_SetPicture(own, dc, bitmap);
        // This function deletes the bitmap it loaded, after handing it to the button.
        Bitmap_Delete(&bitmap);
        shown = true;
      }
    }
    Pic_Unload(&picture);
  }
  // Reached with `shown` false when there is no picture, no file, no usable size or no bitmap.
  if (!shown) BmButton_CreateBitmaps(own, dc, String_Load(kStrChoosePicture));
  ReleaseDC(own, dc);
}

// Values other than 0, 4 and 5 match no button and leave the group unset.
void missing_open(HWND dialog, ItemFormatRequest* r) {
  const std::uint32_t choice = Get(r, kKeyMissingChoice);
  const int id = kIdMissingFirst + int(choice);
  if (id == kIdMissingFirst || id == kIdMissingSecond || id == kIdMissingOwn)
    SetOn(dialog, id, true);
  show_own_picture(dialog, r);
}

// Choose Picture: the picture file dialog inserts the picture chosen, which becomes the request's
// missing picture, shown on its button and chosen.
void choose_missing_picture(HWND dialog, ItemFormatRequest* r) {
  FamilyFile* file = ItemFmt_File(r);
  if (file == nullptr || DB_IsReadOnly(file)) return;
  r->missingPicture = Get(r, kKeyMissingObject);
  // The new picture is kept in the request only; its key is written when the picture dialog itself
  // is confirmed.
  r->missingPicture = PicDlg_OpenFile(file, r->missingPicture, dialog, 0);
  if (r->missingPicture == 0) return;
  show_own_picture(dialog, r);
  pick_one(dialog, kIdMissingFirst, kIdMissingOwn, kIdMissingOwn);
  InvalidateRect(dialog, nullptr, TRUE);
}

// ---- The standard page ----

constexpr int kIdQuestionnaire = 1015;
constexpr int kIdBlankRows = 1018;
constexpr int kIdAllSpouses = 1019;
constexpr int kIdPreferredSpouse = 1020;
constexpr int kIdBasic = 1023;
constexpr int kIdBurial = 1024;
constexpr int kIdAll = 1025;
constexpr int kIdFirstInclude = 1026;  // 1026-1030: reference numbers to notes
constexpr int kIdPictures = 1027;
constexpr int kIdOptions = 1031;

// Mixes item keys, read by Get, with the choices of the whole sheet, read by GetSet; page_save has
// to use the same split.
void page_open(HWND dialog, ItemFormatRequest* r) {
  FamilyFile* file = ItemFmt_File(r);
  const bool lds = Prefs_GetLdsFormats(file) != 0;
  if (lds)
    Enable(dialog, kIdQuestionnaire, false);
  else
    SetOn(dialog, kIdQuestionnaire, Get(r, kKeyEmptyLabels) != 0);
  SetOn(dialog, kIdBlankRows, Get(r, kKeyBlankRows) != 0);
  // Box 1026 + i belongs to key 0x2c800 + i * 0x800, so i = 1 is box 1027 with the pictures key
  // 0x2d000, the one that also enables the options button.
  for (int i = 0; i < 5; ++i)
    SetOn(dialog, kIdFirstInclude + i, GetSet(r, kKeyRefNumbers + StyleKey(i) * 0x800) != 0);
  Enable(dialog, kIdOptions, GetSet(r, kKeyPictures) != 0);
  const bool all_spouses = Get(r, kKeyAllSpouses) != 0;
  SetOn(dialog, kIdAllSpouses, all_spouses);
  SetOn(dialog, kIdPreferredSpouse, !all_spouses);
  // The first key set wins, and a sheet with none of them shows all facts.
  const int facts = GetSet(r, kKeyBasicFacts) != 0    ? kIdBasic
                    : GetSet(r, kKeyBasicBurial) != 0 ? kIdBurial
                                                      : kIdAll;
  SetOn(dialog, facts, true);
  // Done after the states are set, so the boxes still show their values while disabled. Blank rows
  // and the spouse choice stay usable.
  if (lds)
    for (int id : {1015, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031})
      Enable(dialog, id, false);
  // The questionnaire layout shows the basic facts: the dialog shows that choice, and stores it
  // with the rest on OK only.
  if (IsOn(dialog, kIdQuestionnaire)) {
    Enable(dialog, kIdAll, false);
    if (GetSet(r, kKeyAllFacts) != 0) {
      SetOn(dialog, kIdAll, false);
      SetOn(dialog, kIdBasic, true);
    }
  }
}

// Keeps dependent controls in step while the user clicks; nothing is stored here except by the
// nested picture dialog on its own OK.
void page_click(HWND dialog, ItemFormatRequest* r, int id) {
  if (id == kIdQuestionnaire) {
    if (IsOn(dialog, kIdQuestionnaire)) {
      Enable(dialog, kIdAll, false);
      if (IsOn(dialog, kIdAll)) {
        SetOn(dialog, kIdAll, false);
        SetOn(dialog, kIdBasic, true);
      }
    } else if (Prefs_GetLdsFormats(ItemFmt_File(r)) == 0) {
      // Re-enabled only while the LDS formats are off, since page_open disables it for them.
      Enable(dialog, kIdAll, true);
    }
  } else if (id == kIdPictures) {
    Enable(dialog, kIdOptions, IsOn(dialog, kIdPictures));
  } else if (id == kIdOptions) {
    // The nested dialog works on this same request, so the fields that tie it to a window are
    // saved here and put back afterwards, whatever the result.
    HWND dialog_before = r->dialog;
    HWND owner_before = r->owner;
    HWND list_before = r->list;
    // The standard page's list entry names the page, not its pictures.
    r->list = nullptr;
    GvxDlg_Box(Label(kTplFgsPhotoOptions), dialog, ItemFmt_PictureProc, nullptr,
               reinterpret_cast<LPARAM>(r));
    r->dialog = dialog_before;
    r->owner = owner_before;
    r->list = list_before;
  }
}

bool page_save(HWND dialog, ItemFormatRequest* r) {
  Put(r, kKeyEmptyLabels, IsOn(dialog, kIdQuestionnaire));
  Put(r, kKeyBlankRows, IsOn(dialog, kIdBlankRows));
  Put(r, kKeyAllSpouses, IsOn(dialog, kIdAllSpouses));
  // The three fact keys are written together, so choosing one also resets the other two.
  PutSet(r, kKeyBasicFacts, IsOn(dialog, kIdBasic));
  PutSet(r, kKeyBasicBurial, IsOn(dialog, kIdBurial));
  PutSet(r, kKeyAllFacts, IsOn(dialog, kIdAll));
  for (int i = 0; i < 5; ++i)
    PutSet(r, kKeyRefNumbers + StyleKey(i) * 0x800, IsOn(dialog, kIdFirstInclude + i));
  return true;
}

}  // namespace

LRESULT ItemFmt_LabelsNameProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return items::FormatProc(dialog, message, wparam, lparam, true, labels_open, labels_save,
                           [](HWND d, ItemFormatRequest*, int id, int) {
                             // Switching the aka on preselects "instead"; switching it off clears
                             // both positions.
                             if (id == kIdUseAka) {
                               SetOn(d, kIdInstead, IsOn(d, kIdUseAka));
                               SetOn(d, kIdBetween, false);
                             } else if (id == kIdSourceLabel) {
                               // Turning the source label on starts with the full form; turning it
                               // off clears both forms.
                               SetOn(d, kIdFull, IsOn(d, kIdSourceLabel));
                               if (!IsOn(d, kIdSourceLabel)) SetOn(d, kIdShort, false);
                             }
                             // Runs after the changes above because it reads the boxes they set.
                             labels_enabling(d);
                           });
}

LRESULT ItemFmt_PictureProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return items::FormatProc(dialog, message, wparam, lparam, true, picture_open, picture_save,
                           picture_click);
}

LRESULT ItemFmt_MissingPictureProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return items::FormatProc(
      dialog, message, wparam, lparam, false, missing_open,
      [](HWND d, ItemFormatRequest* r) {
        std::uint32_t choice = 0;
        // With no button on, the choice stays 0, which is the first button.
        for (int id : {kIdMissingFirst, kIdMissingSecond, kIdMissingOwn})
          if (IsOn(d, id)) {
            choice = std::uint32_t(id - kIdMissingFirst);
            break;
          }
        if (r->missingPicture != 0)
          Attch_SetFlag(ItemFmt_File(r), r->missingPicture, ATTCH_IS_PICCAPT, 1);
        Put(r, kKeyMissingChoice, choice);
        return true;
      },
      [](HWND d, ItemFormatRequest* r, int id, int) {
        // A click on the own-picture button selects it when a picture is there; without one it
        // falls through to the branch that lets the user choose a picture, which then selects the
        // button itself.
        if (id == kIdMissingFirst || id == kIdMissingSecond ||
            (id == kIdMissingOwn && r->missingPicture != 0)) {
          pick_one(d, kIdMissingFirst, kIdMissingOwn, id);
        } else if (id == kIdChoose || id == kIdMissingOwn) {
          choose_missing_picture(d, r);
        }
      });
}

LRESULT ItemFmt_StandardPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return items::FormatProc(dialog, message, wparam, lparam, true, page_open, page_save,
                           [](HWND d, ItemFormatRequest* r, int id, int) { page_click(d, r, id); });
}
