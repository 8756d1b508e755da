// The address, medical and lineage pages: single fields of the current individual, shown when the
// page fills, stored when a field loses the focus, and undone field by field. The address page
// also names the person whose address applies when the individual has none of its own.
#include <cstring>
#include <string>

#include "app/familypage/more_about.h"
#include "app/familypage/relation_dialogs.h"
#include "app/familypage/source_calls.h"
#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/text_chain.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Passed to Ind_FormatName for the names in messages, on the address page and in the owner line.
// The lineage page's father and mother lines use kNameFormatParent instead.
constexpr int kNameFormatLong = 31;
constexpr int kNameFormatParent = 3;
// The owner line stays below this many characters: add() in MoreAbout_FillAddressOwner turns down
// a piece that would bring the length to 500 or more.
constexpr std::size_t kOwnerLineLimit = 500;
// The relationship combos list the parentage codes in this order.
constexpr int kParentageOrder[] = {1, 2, 3, 0, 4, 5, 6};
// Name format codes run from 0 to 2 and equal their row in the combo, so the stored number and the
// selected row are used for each other without a lookup table.
constexpr int kNameFormats = 3;

constexpr unsigned kStringNoFather = 4240;
constexpr unsigned kStringNoMother = 4241;
constexpr unsigned kStringParentNamed = 4242;
constexpr unsigned kStringNotNaturalFather = 4246;
constexpr unsigned kStringNotNaturalMother = 4247;
constexpr unsigned kStringOwnerLabel = 4256;
constexpr unsigned kStringOwnerAddress = 4257;
constexpr unsigned kStringOwnerOf = 4258;
constexpr unsigned kStringOwnerEnd = 4259;
constexpr unsigned kStringOwnerJoin = 4260;
constexpr unsigned kStringOwnerPhone = 4266;
constexpr unsigned kStringOwnerBoth = 4267;
constexpr unsigned kStringAskFather = 4308;
constexpr unsigned kStringAskMother = 4309;

// The state holds pointers to the current file and individual, so each call reads whatever is
// current at that moment. With no file pointer the result is null; pCurInd has no such test and
// must be set before any page code runs.
FamilyFile* file_of(const MoreAboutState* s) { return s->pFile != nullptr ? *s->pFile : nullptr; }
std::uint32_t ind_of(const MoreAboutState* s) { return *s->pCurInd; }

std::string fact_text(FamilyFile* file, std::uint32_t ind, unsigned code) {
  return Ind_GetFactText(file, ind, code, 0);
}

// The individual's own address line. The display text of an address field is the address that
// applies (a relative's when the individual has none), which is what the owner line shows, not
// what the individual's own fields hold.
std::string own_address(FamilyFile* file, std::uint32_t ind, unsigned code) {
  const std::uint32_t chain = Ind_GetFactLine(file, ind, code);
  // Chain 0 means that the individual has no line of its own for this code, and the field stays
  // blank even when a relative's address applies.
  if (chain == 0) return "";
  char text[kMaxNarrowText + 1] = {};
  Text_GetBounded(file, chain, static_cast<std::uint16_t>(code), text, sizeof text);
  return text;
}

// An edit of a table entry: its field's text (or the given one), its limit, read-only as the
// file is.
void fill_edit(MoreAboutState* s, const MoreControlDef& def, const char* text) {
  HWND field = GetDlgItem(s->hwndPage, def.id);
  if (field == nullptr) return;
  // EM_LIMITTEXT restricts only what the user types; it does not shorten the text that
  // SetWindowText puts in below.
  SendMessage(field, EM_LIMITTEXT, def.textLimit, 0);
  SendMessage(field, EM_SETREADONLY, s->readOnly ? 1 : 0, 0);
  SetWindowText(field, text);
  // Leaves the modify flag clear, so text written by the program does not pass for something the
  // user typed.
  SendMessage(field, EM_SETMODIFY, 0, 0);
}

void fill_label(MoreAboutState* s, const MoreControlDef& def, bool colon) {
  const char* label = Fact_LabelText(file_of(s), ind_of(s), 0, static_cast<unsigned>(def.fieldCode),
                                     1, colon ? 1 : 0, 0, 0, 0);
  // A null or empty label text leaves the control with the caption it already has.
  if (label != nullptr && label[0] != 0) SetDlgItemText(s->hwndPage, def.id, label);
}

// Calls fn for each entry of the current page's control table, in table order. The fill functions
// use it and branch on the entry's role, so a control missing from the table is not filled this
// way.
template <typename Fn>
void each_control(MoreAboutState* s, Fn fn) {
  const MorePageDef& page = MoreAbout_PageDef(s->pageKind);
  for (std::uint16_t k = 0; k < page.controlCount; ++k) fn(page.controls[k]);
}

// The page-kind commit of an edit field with a field code: its trimmed text is stored. 0 when the
// data layer refused it (after telling the user when prompting was allowed).
int store_edit(MoreAboutState* s, HWND control, int id, int mayPrompt) {
  const MoreControlDef* def = MoreAbout_ControlEntry(s, id);
  // An unknown id, a control that is not an edit, or an edit without a field code has nothing to
  // store. That counts as success (1), so callers do not mistake it for a refusal.
  if (def == nullptr || def->role != kRoleEdit || def->fieldCode == 0) return 1;
  return Ind_FactEditSync(file_of(s), ind_of(s), static_cast<unsigned>(def->fieldCode), 0, control,
                          mayPrompt);
}

// Selects the row whose entry in codes equals selected_code. With kParentageOrder, code 0 is found
// at row 3 and code 1 at row 0. Without a parent, or with a code not in the list, the index stays
// -1, which makes CB_SETCURSEL clear the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so this
// does not set off relationship_chosen.
void set_combo(HWND page, int id, int selected_code, const int* codes, int count, bool has_parent) {
  HWND combo = GetDlgItem(page, id);
  int index = -1;
  for (int k = 0; k < count && has_parent; ++k) {
    if (codes[k] == selected_code) index = k;
  }
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Rows are added in the order of kParentageOrder, which relationship_chosen and set_combo rely on
// to turn a row into a code and back. A combo that sorted its strings would break that mapping.
// The reset also drops the selection, so set_combo has to come afterwards.
void fill_parent_combo(HWND page, int id) {
  HWND combo = GetDlgItem(page, id);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (int code : kParentageOrder) {
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FldValue_ParentageText(code, 1)));
  }
}

// Windows takes an ampersand in a static control's text as a mnemonic prefix and underlines the
// next character. Removing them keeps names and captions plain: "A&B" becomes "AB".
std::string without_ampersands(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '&') out += c;
  }
  return out;
}

// A relationship chosen in the father's (1106) or mother's (1109) combo.
void relationship_chosen(MoreAboutState* s, HWND page, bool father, int mayPrompt) {
  FamilyFile* file = file_of(s);
  const std::uint32_t ind = ind_of(s);
  const int id = father ? kLinFatherRel : kLinMotherRel;
  const LRESULT index = SendDlgItemMessage(page, id, CB_GETCURSEL, 0, 0);
  // No selection gives CB_ERR, which is negative, and parentPos 0 means there is no parent entry
  // to change. The bound 7 is the length of kParentageOrder, so the lookup below stays inside the
  // array.
  if (index < 0 || index >= 7 || s->parentPos == 0) return;
  // The row is not the code: row 0 stands for code 1 and row 3 for code 0.
  const int chosen = kParentageOrder[index];
  const ParentLink link = Ind_GetParentLink(file, ind, s->parentPos);
  // Two parents are compared from here on: natural, looked up for the individual as a whole, and
  // parent, the husband or wife of the marriage at parentPos. They can be different people when
  // the individual has several sets of parents.
  const std::uint32_t natural = father ? Ind_GetFather(file, ind, 1) : Ind_GetMother(file, ind, 1);
  const std::uint32_t parent =
      link.mrg == 0 ? 0 : (father ? Mrg_GetHusband(file, link.mrg) : Mrg_GetWife(file, link.mrg));
  const std::string parent_name = Ind_FormatName(file, natural, 0, kNameFormatLong, 0, 0);
  const std::string child_name = Ind_FormatName(file, ind, 0, kNameFormatLong, 0, 0);
  // Taking the natural relationship away from the parent who now holds it needs a yes. When
  // prompting is not allowed the answer counts as yes and the change goes through.
  if (natural != 0 && link.mrg != 0 && chosen != kRelationNatural && parent == natural) {
    const int answer = mayPrompt
                           ? MsgBox_StringId(page, father ? kStringAskFather : kStringAskMother,
                                             MB_YESNO | MB_ICONEXCLAMATION, parent_name, child_name)
                           : IDYES;
    if (answer != IDYES) {
      // The combo already shows the refused choice, so it is put back to natural; nothing has been
      // stored yet.
      set_combo(page, id, kRelationNatural, kParentageOrder, 7, true);
      return;
    }
  }
  // There can be one natural father and one natural mother. If someone other than the parent shown
  // already holds that place, the choice is turned down and the page refilled from the records,
  // which brings the combo back to the stored value.
  if (chosen == kRelationNatural && natural != 0 && natural != parent) {
    if (mayPrompt) {
      const std::string other = Ind_FormatName(file, parent, 0, kNameFormatLong, 0, 0);
      MsgBox_StringId(page, father ? kStringNotNaturalFather : kStringNotNaturalMother, MB_OK,
                      parent_name, other);
    }
    MoreAbout_FillPage(s);
    return;
  }
  // The step begins only after both checks have passed, and before the first write, so a refused
  // choice begins none.
  MoreAbout_BeginPageStep(s, 0, true);
  Ind_SetParentage(file, ind, father ? IND_PARENTAGES_1 : IND_PARENTAGES_2, s->parentPos,
                   static_cast<unsigned>(chosen));
  Ind_CopyParentRelation(file, ind, s->parentPos, father ? 1 : 0);
}

// A click on a lineage check box stores its flag at once.
void flag_clicked(MoreAboutState* s, HWND page, int id) {
  FamilyFile* file = file_of(s);
  const std::uint32_t ind = ind_of(s);
  // The click has already toggled the box, so its present state is the new value to store.
  const unsigned checked = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
  MoreAbout_BeginPageStep(s, 0, true);
  if (id == kLinCalendar) {
    // The stored sense is the reverse of the box: a checked box stores 0 and an unchecked one
    // stores 1. MoreAbout_FillLineage and MoreAbout_FlipLineageFlag apply the same reversal. The
    // two parent flags below are stored as shown, checked as 1.
    Ind_SetFlag(file, ind, IND_IN_CALENDAR, checked ? 0 : 1);
    return;
  }
  if (s->parentPos == 0) return;
  const bool father = id == kLinFatherExclude;
  Ind_SetParentUseFlag(file, ind, father ? IND_IN_TREES_REPORTS_1 : IND_IN_TREES_REPORTS_2,
                       s->parentPos, checked);
  // Here, as after the other writes of a parentage or a parent use flag on this page, the relation
  // is copied once the new value is stored; 1 stands for the father's side and 0 for the mother's.
  Ind_CopyParentRelation(file, ind, s->parentPos, father ? 1 : 0);
}

}  // namespace

// ---- Address ----

void MoreAbout_FillAddress(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  const std::uint32_t ind = ind_of(s);
  MoreAbout_FillAddressOwner(s);
  each_control(s, [&](const MoreControlDef& def) {
    if (def.role == kRoleEdit) {
      fill_edit(s, def, own_address(file, ind, static_cast<unsigned>(def.fieldCode)).c_str());
    } else if (def.role == kRoleLabel) {
      fill_label(s, def, true);
    }
  });
  InvalidateRect(GetDlgItem(s->hwndPage, kAddrName), nullptr, TRUE);
  SetDlgItemText(s->hwndPage, kAddrName, Ind_FormatName(file, ind, 0, kNameFormatLong, 0, 0));
  // The fills above wrote the fields: the owner line follows what they hold now.
  MoreAbout_FillAddressOwner(s);
}

// Decides from the text in the edit fields, not from the records, whether the individual has an
// address of its own. That lets the line follow typing that is not stored yet, and it is why
// MoreAbout_FillAddress calls this again after filling the fields.
void MoreAbout_FillAddressOwner(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  HWND page = s->hwndPage;
  const std::uint32_t ind = ind_of(s);
  if (file == nullptr || page == nullptr) return;
  bool own = false;
  // The loop relies on the address edits having consecutive ids from kAddrFirst to kAddrLastLine.
  // One character in any of them is enough to count as an own address.
  for (int id = kAddrFirst; id <= kAddrLastLine; ++id) {
    if (GetWindowTextLength(GetDlgItem(page, id)) > 0) own = true;
  }
  int none_found = 0;
  // The search among relatives is skipped when the fields hold text. A search that comes back with
  // the individual itself is treated as an own address too.
  const std::uint32_t owner = own ? ind : Ind_FindAddressOwner(file, ind, &none_found, 0);
  if (owner == ind) own = true;
  const bool shown = GetWindowTextLength(GetDlgItem(page, kAddrOwnerLabel)) > 0;
  // Nothing is shown and nothing needs showing, so the controls are left alone. This is the usual
  // path on each keystroke in an individual's own address.
  if (own && !shown) return;
  if (own) {
    SetDlgItemText(page, kAddrOwnerLabel, "");
    SetDlgItemText(page, kAddrOwnerLine, "");
    return;
  }
  bool has_line = false;
  for (unsigned code = IND_STREET_1; code <= IND_COUNTRY; ++code) {
    if (!fact_text(file, owner, code).empty()) has_line = true;
  }
  // The phone is tested apart from the address lines because the opening words differ for address
  // and phone, address alone and phone alone.
  const bool has_phone = !fact_text(file, owner, IND_PHONE).empty();
  std::string line;
  if (has_line && has_phone) {
    line = String_Load(kStringOwnerBoth);
  } else if (has_line) {
    line = String_Load(kStringOwnerAddress);
  } else if (has_phone) {
    line = String_Load(kStringOwnerPhone);
  }
  // Once one piece does not fit, the later ones are dropped as well, even short ones. At 480
  // characters a piece of 25 would make 505 and is refused; a following piece of 3 would fit but
  // is left out too, so the text ends early instead of having a gap in the middle.
  bool full = false;
  auto add = [&](const std::string& piece) {
    if (full) return;
    if (line.size() + piece.size() >= kOwnerLineLimit) {
      full = true;
      return;
    }
    line += piece;
  };
  // The joining text goes in front of each piece except the first one found, and empty fields are
  // skipped before it is added. With only a first street line and a phone, the result is street,
  // one join, phone.
  bool first = true;
  for (unsigned code : {static_cast<unsigned>(IND_STREET_1), static_cast<unsigned>(IND_STREET_2),
                        static_cast<unsigned>(Prefs_LocaleFieldId()),
                        static_cast<unsigned>(IND_COUNTRY), static_cast<unsigned>(IND_PHONE)}) {
    const std::string piece = fact_text(file, owner, code);
    if (piece.empty()) continue;
    if (!first) add(String_Load(kStringOwnerJoin));
    add(piece);
    first = false;
  }
  add(String_Load(kStringOwnerOf));
  add(Ind_FormatName(file, owner, 0, kNameFormatLong, 0, 0));
  add(String_Load(kStringOwnerEnd));
  // The label doubles as the sign that an owner is shown: the next call tests its text length, so
  // label and line have to be set and cleared together.
  SetDlgItemText(page, kAddrOwnerLabel, String_Load(kStringOwnerLabel));
  SetDlgItemText(page, kAddrOwnerLine, line.c_str());
}

int MoreAbout_CommitAddressField(MoreAboutState* s, HWND control, int id, int mayPrompt) {
  return store_edit(s, control, id, mayPrompt);
}

// ---- Medical ----

void MoreAbout_ShowUnits(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  // Without a file the system counts as not English, and the four extra controls are hidden.
  const bool english = file != nullptr && Prefs_GetMeasureSystem(file) == kMeasureEnglish;
  for (int id : {kMedFeetLabel, kMedInchesLabel, kMedHeightMod, kMedWeightMod}) {
    HWND control = GetDlgItem(s->hwndPage, id);
    ShowWindow(control, english ? SW_SHOW : SW_HIDE);
    // Hiding a window does not disable it, so both states are switched together.
    EnableWindow(control, english ? TRUE : FALSE);
  }
}

void MoreAbout_FillMedical(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  const std::uint32_t ind = ind_of(s);
  // A stored 0 means that no height or weight is recorded. Both halves of the value are then left
  // blank instead of showing zeros; any other number is shown through fact_text in each half.
  const bool no_height = Ind_GetHeightWeight(file, ind, IND_HEIGHT) == 0.0f;
  const bool no_weight = Ind_GetHeightWeight(file, ind, IND_WEIGHT) == 0.0f;
  each_control(s, [&](const MoreControlDef& def) {
    const auto code = static_cast<unsigned>(def.fieldCode);
    if (def.role == kRoleLabel) {
      // Only these four captions get a colon; the other labels on the page are asked for without
      // one.
      fill_label(s, def,
                 code == IND_HEIGHT || code == IND_WEIGHT || code == IND_DEATH_CAUSE ||
                     code == IND_MEDICAL);
    } else if (def.role == kRoleMark) {
      // The source mark of the field, from its citations.
      const FamPageSourceCalls& sources = FamPage_SourceCalls();
      // The source mark function is reached through a pointer that may be unset. In that case, or
      // when the entry has no field code, the mark is cleared so that none is left over from
      // another individual.
      if (sources.UpdateSourceMark != nullptr && code != 0) {
        sources.UpdateSourceMark(file, ind, 0, code, 0, s->hwndPage,
                                 GetDlgItem(s->hwndPage, def.id));
      } else {
        SetDlgItemText(s->hwndPage, def.id, "");
      }
    } else if (def.role == kRoleEdit) {
      const bool height = def.id == kMedHeightDiv || def.id == kMedHeightMod;
      const bool weight = def.id == kMedWeightDiv || def.id == kMedWeightMod;
      const bool empty = (height && no_height) || (weight && no_weight);
      fill_edit(s, def, empty ? "" : fact_text(file, ind, code).c_str());
    }
  });
}

int MoreAbout_CommitMedicalField(MoreAboutState* s, HWND control, int id, int mayPrompt) {
  const int result = store_edit(s, control, id, mayPrompt);
  const MoreControlDef* def = MoreAbout_ControlEntry(s, id);
  // The partner is refreshed only after a successful store. After a refusal it keeps its text, as
  // the stored number was not replaced by this entry.
  if (result == 1 && def != nullptr && def->partnerId != 0) {
    // Both halves are one stored number: the other half shows what it became.
    const MoreControlDef* partner = MoreAbout_ControlEntry(s, def->partnerId);
    HWND other = GetDlgItem(s->hwndPage, def->partnerId);
    if (partner != nullptr && other != nullptr) {
      SetWindowText(
          other,
          fact_text(file_of(s), ind_of(s), static_cast<unsigned>(partner->fieldCode)).c_str());
      // The rewritten half counts as unmodified, and its whole text is selected so that typing
      // there next replaces it.
      SendMessage(other, EM_SETMODIFY, 0, 0);
      SendMessage(other, EM_SETSEL, 0, -1);
    }
  }
  return result;
}

// ---- Lineage ----

void MoreAbout_FillLineage(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  HWND page = s->hwndPage;
  const std::uint32_t ind = ind_of(s);
  const std::uint32_t pos = s->parentPos;
  // Position 0 means no parent entry. Both parents then become 0, which further down disables
  // their controls, unchecks their boxes, clears the relationship combos and shows the texts for
  // no father and no mother.
  const std::uint32_t father = pos != 0 ? Ind_GetFatherIn(file, ind, 0, pos) : 0;
  const std::uint32_t mother = pos != 0 ? Ind_GetMotherIn(file, ind, 0, pos) : 0;
  const bool ro = s->readOnly != 0;
  for (int id : {kLinFatherText, kLinFatherRel, kLinFatherExclude}) {
    // In a read-only file the relationship combo and the check box are disabled, while the
    // parent's text stays enabled, so it is not drawn grey when there is a parent.
    EnableWindow(GetDlgItem(page, id), father != 0 && !(ro && id != kLinFatherText));
  }
  for (int id : {kLinMotherText, kLinMotherRel, kLinMotherExclude}) {
    EnableWindow(GetDlgItem(page, id), mother != 0 && !(ro && id != kLinMotherText));
  }
  CheckDlgButton(page, kLinFatherExclude,
                 father != 0 && Ind_GetParentUseFlag(file, ind, IND_IN_TREES_REPORTS_1, pos) != 0
                     ? BST_CHECKED
                     : BST_UNCHECKED);
  CheckDlgButton(page, kLinMotherExclude,
                 mother != 0 && Ind_GetParentUseFlag(file, ind, IND_IN_TREES_REPORTS_2, pos) != 0
                     ? BST_CHECKED
                     : BST_UNCHECKED);
  // Checked means that the stored flag is 0, the reverse of the two parent boxes above.
  CheckDlgButton(page, kLinCalendar,
                 Ind_GetFlag(file, ind, IND_IN_CALENDAR) == 0 ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(page, kLinCalendar), !ro);

  // The married-name format: only for women, and only with a marriage whose kind has married
  // names.
  HWND format = GetDlgItem(page, kLinNameFmt);
  SendMessage(format, CB_RESETCONTENT, 0, 0);
  int longest = 0;
  for (int code = 0; code < kNameFormats; ++code) {
    const char* text = FldValue_NameStyleText(code, 1);
    longest = std::max(longest, static_cast<int>(std::strlen(text)));
    SendMessage(format, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // The text limit is the length of the longest format name, measured while the rows were added.
  SendMessage(format, CB_LIMITTEXT, static_cast<WPARAM>(longest), 0);
  // The stored format number is used directly as the row, which works because the rows were added
  // in code order from 0.
  SendMessage(format, CB_SETCURSEL, Ind_GetNumber(file, ind, IND_NAME_FMT), 0);
  const std::uint32_t preferred = Ind_GetPreferredMarriage(file, ind);
  const int kind = preferred != 0 ? Mrg_GetKind(file, preferred, MRG_KIND) : 0;
  const bool format_on = preferred != 0 && !ro && kind != 3 && kind != 4 && kind != 5;
  EnableWindow(GetDlgItem(page, kLinNameFmtLabel), format_on);
  EnableWindow(format, format_on);
  // Has to come after the enabling above: for anyone not recorded as female it disables the format
  // controls again, whatever the marriage allowed.
  const bool woman = Ind_GetSex(file, ind, IND_SEX) == kSexFemale;
  for (int id : {kLinNameFmtLabel, kLinNameFmt}) {
    ShowWindow(GetDlgItem(page, id), woman ? SW_SHOW : SW_HIDE);
    if (!woman) EnableWindow(GetDlgItem(page, id), FALSE);
  }

  // The combos are emptied and filled first and the rows selected afterwards, since a reset loses
  // the selection.
  fill_parent_combo(page, kLinFatherRel);
  fill_parent_combo(page, kLinMotherRel);
  set_combo(page, kLinFatherRel,
            father != 0 ? static_cast<int>(Ind_GetParentage(file, ind, IND_PARENTAGES_1, pos)) : -1,
            kParentageOrder, 7, father != 0);
  set_combo(page, kLinMotherRel,
            mother != 0 ? static_cast<int>(Ind_GetParentage(file, ind, IND_PARENTAGES_2, pos)) : -1,
            kParentageOrder, 7, mother != 0);

  auto parent_line = [&](std::uint32_t parent, unsigned none) {
    if (parent == 0) return without_ampersands(String_Load(none));
    const std::string name = Ind_FormatName(file, parent, 0, kNameFormatParent, 0, 0);
    // The ampersands are removed after the name has been put into the string, so those from the
    // resource and those from the name both go.
    return without_ampersands(osprintf_string(String_Load(kStringParentNamed), name));
  };
  SetDlgItemText(page, kLinFatherText, parent_line(father, kStringNoFather).c_str());
  SetDlgItemText(page, kLinMotherText, parent_line(mother, kStringNoMother).c_str());

  const char* calendar = Fact_LabelText(file, ind, 0, IND_IN_CALENDAR, 1, 0, 0, 0, 0);
  if (calendar != nullptr && calendar[0] != 0) SetDlgItemText(page, kLinCalendar, calendar);

  each_control(s, [&](const MoreControlDef& def) {
    if (def.role == kRoleEdit) {
      fill_edit(s, def, fact_text(file, ind, static_cast<unsigned>(def.fieldCode)).c_str());
    } else if (def.role == kRoleLabel) {
      fill_label(s, def, true);
    }
  });
  // Kept in step in three places: read from the records here and after a commit, and set to 0 as
  // soon as the reference number is typed in.
  s->refNumMissing = Ind_RefNumIsEmpty(file, ind, IND_REF_NUM) ? 1 : 0;
}

int MoreAbout_CommitLineageField(MoreAboutState* s, HWND control, int id, int mayPrompt) {
  const MoreControlDef* def = MoreAbout_ControlEntry(s, id);
  // Combos store their value when the selection changes, so there is nothing left to do when one
  // loses the focus, and 1 reports success.
  if (def == nullptr || def->role == kRoleCombo) return 1;
  const int result = store_edit(s, control, id, mayPrompt);
  if (id == kLinRefNum) s->refNumMissing = Ind_RefNumIsEmpty(file_of(s), ind_of(s), IND_REF_NUM);
  return result;
}

// Toggles a flag without a click: it reads the stored value, writes the opposite and sets the box
// itself. flag_clicked works the other way round and reads a box that the click has already
// changed.
void MoreAbout_FlipLineageFlag(MoreAboutState* s, int id) {
  FamilyFile* file = file_of(s);
  HWND page = s->hwndPage;
  const std::uint32_t ind = ind_of(s);
  if (id == kLinCalendar) {
    // Holds the new state, not the present one. A stored 0 gives 1 here, so 1 is stored and the
    // box becomes unchecked; a stored 1 gives 0 and the box becomes checked.
    const int excluded = Ind_GetFlag(file, ind, IND_IN_CALENDAR) == 0;
    Ind_SetFlag(file, ind, IND_IN_CALENDAR, excluded ? 1 : 0);
    CheckDlgButton(page, id, excluded ? BST_UNCHECKED : BST_CHECKED);
    return;
  }
  if (s->parentPos == 0) return;
  const unsigned code = id == kLinFatherExclude ? IND_IN_TREES_REPORTS_1 : IND_IN_TREES_REPORTS_2;
  const int now = Ind_GetParentUseFlag(file, ind, code, s->parentPos) ? 0 : 1;
  Ind_SetParentUseFlag(file, ind, code, s->parentPos, static_cast<unsigned>(now));
  Ind_CopyParentRelation(file, ind, s->parentPos, id == kLinFatherExclude ? 1 : 0);
  CheckDlgButton(page, id, now ? BST_CHECKED : BST_UNCHECKED);
}

void MoreAbout_OtherParents(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  const std::uint32_t ind = ind_of(s);
  // With fewer than two sets of parents there is no other set to choose.
  if (file == nullptr || Ind_CountParents(file, ind) < 2) return;
  ParentLink link;
  const std::int32_t result = OtherParents_Dialog(file, ind, s->parentPos, &link, nullptr, nullptr,
                                                  nullptr, 0, s->hwndPage, s->readOnly);
  if (result != 1) return;
  MoreAbout_BeginPageStep(s, 0, true);
  // The dialog hands back a marriage, while the page works with a position in the individual's
  // list of parents, so the position is looked up. If the marriage is not found there, parentPos
  // keeps its old value.
  const std::uint32_t pos = link.mrg != 0 ? Ind_FindParents(file, link.mrg, ind) : 0;
  if (pos != 0) s->parentPos = static_cast<std::uint16_t>(pos);
  // Both parents, their relationships and their flags are read at parentPos, so the whole page is
  // filled again.
  MoreAbout_FillPage(s);
}

// ---- Notifications of the three pages ----

void MoreAbout_FieldNotify(MoreAboutState* s, HWND page, int id, HWND control, int code) {
  const MoreControlDef* def = MoreAbout_ControlEntry(s, id);
  if (def == nullptr) return;
  // A reference into the state, one slot for each page kind, so every page remembers the control
  // that last had the focus.
  int& focus = s->focusId[static_cast<std::size_t>(s->pageKind)];
  switch (def->role) {
    case kRoleEdit:
      if (code == EN_KILLFOCUS) {
        // Leaving the field is what stores it. The selection is then collapsed to the start of the
        // text.
        MoreAbout_CommitField(s, control, id, 1);
        SendMessage(control, EM_SETSEL, 0, 0);
      } else if (code == EN_SETFOCUS) {
        focus = id;
        // The search window moves off the field that took the focus.
        if (const auto place = FamPage_SourceCalls().FindDlg_Reposition;
            place != nullptr && s->owner != nullptr && s->owner->search_context != nullptr) {
          RECT area{};
          GetWindowRect(s->hwndContainer, &area);
          place(static_cast<SearchContext*>(s->owner->search_context), control, &area);
        }
        // Keeps the text as it was on entry and clears changeNoted, so each visit to a field
        // begins with no edit noted.
        GetWindowText(control, s->focusText, sizeof s->focusText);
        s->changeNoted = 0;
      } else if (code == EN_CHANGE) {
        // Writing to an edit from the program can raise EN_CHANGE as well. While the page is being
        // refilled or saved these notices are ignored, or they would count as typing.
        if (s->refilling || s->saving) return;
        // Only a change in the field that has the focus is the user's. The first one is noted and
        // sets changeNoted; further keystrokes add no note until the field is entered again.
        if (GetFocus() == control && !s->changeNoted) {
          MoreAbout_NoteFieldEdit(s, id);
          s->changeNoted = 1;
        }
        if (s->pageKind == kPageAddress) MoreAbout_FillAddressOwner(s);
        if (id == kLinRefNum) s->refNumMissing = 0;
      }
      break;
    case kRoleCheck:
      if (code == BN_CLICKED) {
        focus = id;
        // The edit is noted before flag_clicked writes the new value to the records.
        MoreAbout_NoteFlagEdit(s, id);
        flag_clicked(s, page, id);
      } else if (code == BN_SETFOCUS) {
        focus = id;
      }
      break;
    case kRoleCombo:
      if (code == CBN_SETFOCUS) {
        focus = id;
      } else if (code == CBN_KILLFOCUS) {
        MoreAbout_CommitField(s, control, id, 1);
      } else if (code == CBN_SELCHANGE && !s->refilling) {
        if (id == kLinNameFmt) {
          const LRESULT index = SendMessage(control, CB_GETCURSEL, 0, 0);
          // CB_GETCURSEL gives a negative value when no row is selected, which must not be stored
          // as a format number.
          if (index >= 0) {
            MoreAbout_BeginPageStep(s, 0, true);
            Ind_SetNumber(file_of(s), ind_of(s), IND_NAME_FMT, static_cast<std::uint32_t>(index));
          }
        } else {
          // pageReady serves as the permission to prompt: until it is set, relationship_chosen
          // shows no message and treats its question as answered with yes.
          relationship_chosen(s, page, id == kLinFatherRel, s->pageReady);
        }
      }
      break;
    default:
      break;
  }
}
