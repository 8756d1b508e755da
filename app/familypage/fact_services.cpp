// The Individual Facts Card's facts grids over the facts pages' model: rows built by the same
// fact-list code, names normalised, checked and looked up the same way, and the same two
// fact-name dialogs. Where the card differs from the pages (no undo steps of its own, the first
// name always confirmed, answers handed back rather than kept), it is said below.
#include "app/familypage/fact_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/familypage/facts_dialogs.h"
#include "app/familypage/facts_grid.h"
#include "app/familypage/facts_list.h"
#include "app/familypage/fpage_edit.h"
#include "app/familypage/more_about.h"
#include "app/names/citation.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/reports/find_error.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/paged_array.h"
#include "app/store/wide_string.h"
#include "gvxmfc/services.h"
#include "platform/win/message_box.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kAskLongComment = 217;
constexpr unsigned kAskDateAndLongComment = 218;
constexpr unsigned kWarnNameWithoutText = 219;
constexpr unsigned kWarnPrimaryName = 220;
constexpr unsigned kAskDate = 221;
constexpr unsigned kInfoNameEmpty = 6000;
constexpr unsigned kAskRenameSelf = 6001;
constexpr unsigned kInfoNotRenamed = 6002;
constexpr unsigned kAskRenameSpouse = 6004;
constexpr unsigned kAskRenameParent = 6028;
constexpr unsigned kStrCaption = 6696;
constexpr unsigned kStrNewRelative = 6697;  // 6697-6700: parent, spouse, child, sibling
constexpr unsigned kStrBeforeBirth = 15500;
constexpr std::size_t kNameChars = kNameMaxLength;
// FactSvc_OfferedTypeLabel is given no size, so its caller's buffer must hold this many bytes, the
// closing zero included.
constexpr std::size_t kOfferedLabelBytes = 128;

// The page a service works on: its record and which facts it shows.
struct Page {
  FamilyFile* file;
  // Needed on the marriage page too: FactSvc_BuildRows and FactSvc_AddFact refuse to work without
  // an individual.
  std::uint32_t ind;
  // May be set on the individual's page as well, so test marriage() and not this number to learn
  // which page is meant.
  std::uint32_t mrg;
  bool individual;  // the individual's facts, else the marriage's

  bool marriage() const { return !individual; }
};

// Row index of a row the array holds; null for an index past the rows built, so that a stale
// index from the library reads no page it never had.
FactRow* row_at(PagedArray* rows, std::uint32_t index) {
  // An array set up for smaller slots, or with no slots to a page, cannot hold a FactRow and is
  // treated as having no rows.
  if (rows == nullptr || rows->slot_size_ < sizeof(FactRow) || rows->slots_per_page_ == 0) {
    return nullptr;
  }
  // Widened to 64 bits first so that the product cannot wrap. With 2 pages of 10 slots, index 19
  // is the last one accepted.
  const std::uint64_t capacity =
      static_cast<std::uint64_t>(rows->page_count_) * rows->slots_per_page_;
  if (index >= capacity) return nullptr;
  auto* row = static_cast<FactRow*>(PagedArray_Slot(rows, index));
  // The last page can reach past the rows built; a slot there is told by its factType of 0. That
  // is why no real row may have type 0.
  return row->factType != 0 ? row : nullptr;
}

// Copies text into a buffer of size bytes, cut to fit; says whether it was cut.
MfcCopy copy_into(char* out, std::uint32_t size, const char* text) {
  if (out == nullptr || size == 0) return kMfcCopyNone;
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  // One byte is kept for the closing zero: "London" into 4 bytes becomes "Lon" and is reported as
  // cut. A null text counts as empty.
  const std::size_t kept = std::min<std::size_t>(length, size - 1);
  if (kept > 0) std::memcpy(out, text, kept);
  out[kept] = '\0';
  return kept < length ? kMfcCopyCut : kMfcCopyWhole;
}
// For grid cells, whose buffers must be kMfcCellText bytes long. value must not point into text,
// because the copy is a memcpy. Whether the text was cut is not passed on.
void to_cell(char* text, const char* value) { copy_into(text, kMfcCellText, value); }

// Returns a copy without tabs and without blanks at either end; null or nothing but blanks gives
// an empty string. For "  Born " the first letter is at 2 and the last at 5, so 4 characters are
// kept.
std::string trimmed(const char* text) {
  std::string s(text != nullptr ? text : "");
  Text_RemoveTabs(s.data());
  // The tab removal works on the raw characters and may end the text earlier, which the string's
  // own length does not notice.
  s.resize(std::strlen(s.c_str()));
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Compares by the locale's rules rather than byte by byte, so accented letters of different case
// can match too. A result of 0 is taken as equal.
bool equal_ignoring_case(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1) == 0;
}

// The page is part of the test: a marriage row is not treated as a name, whatever its type code.
bool is_name_fact(const Page& p, std::int32_t type) { return p.individual && type == IND_NAME; }

// Names are ruled out before the field table is asked; edit_date and the date column rely on this
// to leave name rows alone.
bool has_date_part(FamilyFile* file, std::int32_t type) {
  return type != IND_NAME && Field_IsIndFactPart(file, static_cast<FIELDCODE>(type));
}

// The label is copied into a string of its own, so it stays valid while further labels are
// fetched. No label gives an empty string.
std::string label_of(const Page& p, std::uint32_t type) {
  const char* label = Fact_LabelText(p.file, p.ind, p.mrg, type, kFactLabelForm, 0, 0, 0, 0);
  return label != nullptr ? label : "";
}

std::uint32_t* page_types(const Page& p, std::uint32_t* count) {
  *count = 0;
  // Lists the types of one side only, the individual's or the marriage's. The caller owns the list
  // and must release it with Huge_Free.
  return Fact_BuildSortedTypeList(
      p.file, p.individual ? 1 : 0, p.individual ? 0 : 1, 0, kFactLabelForm,
      p.individual ? FactList_BuiltInInd() : FactList_BuiltInMrg(), count, 1);
}

// The page's fact type whose label is the name, without regard to case; 0 when none is.
std::uint32_t type_named(const Page& p, const char* name) {
  std::uint32_t count = 0;
  void* types = page_types(p, &count);
  std::uint32_t found = 0;
  for (std::uint32_t k = 0; k < count && found == 0; ++k) {
    const std::uint32_t type = static_cast<const std::uint32_t*>(types)[k];
    // The end marker is no fact, so no label is asked for it.
    if (type == FIELDCODE_LAST) continue;
    const std::string label = label_of(p, type);
    // A type without a label is skipped, or an empty name would match it. The loop condition ends
    // the search at the first match.
    if (!label.empty() && equal_ignoring_case(label.c_str(), name)) found = type;
  }
  // The search leaves the loop through its condition and not by a return, so this release is
  // reached after a match too.
  Huge_Free(&types);
  return found;
}

// The record of the other side is passed as 0, so that the count belongs to this page's record
// even when both numbers are set.
std::uint16_t value_count(const Page& p, std::uint32_t type) {
  return Fact_ValueCount(p.file, p.individual ? p.ind : 0, p.individual ? 0 : p.mrg,
                         static_cast<FIELDCODE>(type));
}

std::uint32_t citations(const Page& p, std::int32_t type, std::int32_t value) {
  // A name keeps its citations under a field of its own, while another fact's list is found as a
  // part of its type.
  const FIELDCODE list =
      is_name_fact(p, type)
          ? static_cast<FIELDCODE>(IND_NAME_SOURCE)
          : Field_FactPart(p.file, static_cast<FIELDCODE>(type), kValueCitationList);
  const auto n = static_cast<std::uint32_t>(value);
  return p.marriage() ? Citation_CountMrg(p.file, p.mrg, list, n, kCitationListGeneral)
                      : Citation_CountInd(p.file, p.ind, list, n, kCitationListGeneral);
}

// Dates are read by the fact's own type code, unlike the text line below, whose code must first be
// looked up as a part of the fact.
PackedDate stored_date(const Page& p, std::int32_t type, std::int32_t value) {
  return p.marriage() ? Mrg_GetFactDateEx(p.file, p.mrg, static_cast<unsigned>(type), value)
                      : Ind_GetFactDateEx(p.file, p.ind, static_cast<unsigned>(type),
                                          static_cast<std::uint32_t>(value));
}

// Reads what the file holds now. Callers use it after storing, or to judge a row whose copied
// comment may be out of date.
std::string stored_line(const Page& p, std::int32_t type, std::int32_t value) {
  const FIELDCODE line = Field_FactPart(p.file, static_cast<FIELDCODE>(type), kValueTextLine);
  const auto n = static_cast<std::uint16_t>(value);
  const char* text = p.marriage() ? Mrg_GetFactText(p.file, p.mrg, line, n)
                                  : Ind_GetFactText(p.file, p.ind, line, n);
  return text != nullptr ? text : "";
}

std::string stored_name(FamilyFile* file, std::uint32_t ind, unsigned field, std::uint32_t value) {
  StoredName name{};
  char text[kNamePartSize] = {};
  Ind_GetNameEx(file, ind, field, name.bytes, value);
  return Name_GetText(&name, text);
}

// The individual's first name value is never deleted through a row.
bool deletable(const Page& p, std::int32_t type, std::int32_t value) {
  return !(is_name_fact(p, type) && value == 0);
}

// Silently does nothing for the first name, so callers that must report this case test for it
// themselves. The row array is not touched: its value indexes are those of the last
// FactSvc_BuildRows.
void delete_value(const Page& p, std::int32_t type, std::int32_t value) {
  if (!deletable(p, type, value)) return;
  const auto n = static_cast<std::uint32_t>(value);
  if (p.marriage()) {
    Fact_MrgDeleteValue(p.file, p.mrg, static_cast<FIELDCODE>(type), n);
  } else {
    Fact_IndDeleteValue(p.file, p.ind, static_cast<FIELDCODE>(type), n);
  }
}

// Parses text into the value's date; the data layer asks about what it cannot read, over owner.
void store_date(const Page& p, HWND owner, std::int32_t type, std::int32_t value,
                const std::string& typed) {
  // Zero-filled and copied one byte short, so even an overlong text stays terminated.
  char text[kFactEntryTextSize] = {};
  std::strncpy(text, typed.c_str(), sizeof text - 1);
  const auto n = static_cast<std::uint16_t>(value);
  if (p.marriage()) {
    Mrg_SetFieldFromText(p.file, p.mrg, static_cast<unsigned>(type), n, text, owner, 1);
  } else {
    Ind_SetFieldFromText(p.file, p.ind, static_cast<unsigned>(type), n, text, owner, 1);
  }
  // The check picks couple or individual by whether a marriage is given. p.mrg can be set on the
  // individual's page too, so 0 is passed there; otherwise an individual's date would be checked
  // as a marriage's.
  FactSvc_CheckAfterDate(owner, p.file, p.ind, p.marriage() ? p.mrg : 0, type, value);
}

void store_line(const Page& p, std::int32_t type, std::int32_t value, const std::string& text) {
  // Holds kFactCommentChars characters and a closing zero; a longer comment is cut here, which is
  // why edit_comment shows the stored line and not the typed one.
  char16_t wide[kFactCommentChars + 1] = {};
  WStr_FromNarrowN(text.c_str(), wide, kFactCommentChars);
  const unsigned line = Field_FactPart(p.file, static_cast<FIELDCODE>(type), kValueTextLine);
  if (p.marriage()) {
    Mrg_SetFactLineEx(p.file, p.mrg, line, wide, static_cast<std::uint32_t>(value));
  } else {
    Ind_SetFactLineEx(p.file, p.ind, line, wide, static_cast<std::uint32_t>(value));
  }
}

// The conversion of a value with a date or a long comment into a name loses something: asks.
bool name_conversion_agreed(HWND owner, bool dated, std::size_t comment_length) {
  const bool long_comment = comment_length > kNameChars;
  // Nothing would be lost, so nothing is asked: an undated fact whose comment fits into a name
  // converts silently.
  if (!dated && !long_comment) return true;
  // One question covers both losses. A dated fact with 60 characters of comment gets
  // kAskDateAndLongComment, the same fact with 10 characters kAskDate.
  const unsigned question =
      dated && long_comment ? kAskDateAndLongComment : (dated ? kAskDate : kAskLongComment);
  return MsgBox_StringId(owner, question, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// ---- Fact names: looking up, asking, resolving.

// Replaces a known name by its type's own label: 0 and *type when known, 1 when new.
int FactSvc_LookupName(const Page& p, char* name, std::uint32_t* type) {
  *type = type_named(p, name);
  // The name is left as typed when it is new; the callers then use it as the label to define.
  if (*type == 0) return 1;
  // name must have room for kFactNameChars + 1 bytes. If the label is "Born" and the user typed
  // "BORN", the caller goes on with "Born".
  std::strncpy(name, label_of(p, *type).c_str(), kFactNameChars);
  name[kFactNameChars] = '\0';
  return 0;
}

// "New Fact Name" over the facts pages' template: 1 for OK.
int FactSvc_AskNewName(HWND owner, const char* name) {
  MoreAboutState state{};
  // snprintf cuts a long name to the dialog's field and closes it with a zero.
  std::snprintf(state.entryName, sizeof state.entryName, "%s", name);
  FactName_Box(owner, &state);
  return state.addCancelled ? 0 : 1;
}

// "Change Fact Name": 1 for Yes (every value of the fact), 0 for No.
int FactSvc_AskChangeName(HWND owner, const char* old_name, const char* new_name) {
  // The answer decides how far edit_name's change reaches, the whole file or one value, so both
  // names are shown to the user.
  MoreAboutState state{};
  std::snprintf(state.prevName, sizeof state.prevName, "%s", old_name);
  std::snprintf(state.entryName, sizeof state.entryName, "%s", new_name);
  FactChangeName_Box(owner, &state);
  return state.changeAllAnswer;
}

// FactSvc_ResolveInd and FactSvc_ResolveMrg, by the page: the type a name stands for, defined
// as a user fact when new (its label then becomes the name); 0 when no further fact can be
// defined.
std::uint32_t FactSvc_Resolve(const Page& p, char* name, bool is_new, std::uint32_t known) {
  if (!is_new) return known;
  const FIELDCODE type = p.marriage() ? Fact_FindOrDefineMrg(p.file, name, 1, 1)
                                      : Fact_FindOrDefineInd(p.file, name, 1, 1);
  // The caller must handle 0 before using it as a type: edit_name raises an error of its own,
  // FactSvc_AddFact gives up.
  if (type == 0) return 0;
  // The label the file now holds is read back, so that the cell shows it rather than what was
  // typed.
  std::strncpy(name, label_of(p, type).c_str(), kFactNameChars);
  name[kFactNameChars] = '\0';
  return type;
}

// Whether the individual's first name may become text: the question names someone the user
// knows the individual by. Unlike the Family Page, it always asks and begins no step.
int FactSvc_ConfirmRename(HWND owner, FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                          const char* typed, std::int32_t field) {
  if (ind == 0) return 0;
  // Other name fields, such as IND_AKA, are not what the individual is known by and need no
  // question.
  if (field != IND_NAME) return 1;
  const std::string text = trimmed(typed);
  if (text.empty()) {
    MsgBox_StringId(owner, kInfoNameEmpty, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  StoredName parsed{};
  Name_Parse(&parsed, text.c_str());
  StoredName current{};
  Ind_GetName(file, ind, IND_NAME, current.bytes);
  // The parsed forms are compared, not the typed text. An unchanged name needs no question, and
  // neither does a first name where none was stored.
  if (Name_Compare(&parsed, &current) == 0 || stored_name(file, ind, IND_NAME, 0).empty()) {
    return 1;
  }
  std::uint32_t partner = 0;
  std::uint32_t child = 0;
  const std::uint32_t count = Ind_GetMarriageCount(file, ind);
  for (std::uint32_t k = 1; k <= count; ++k) {
    const std::uint32_t m = Ind_GetMarriage(file, ind, k);
    // Marriages are numbered from 1. The one in mrg is passed over, so for an individual with no
    // other marriage the question falls back to the individual's own name.
    if (m == 0 || m == mrg) continue;
    if (partner == 0) partner = Mrg_GetSpouseOf(file, ind, m);
    // The partner comes from the first marriage that has one, but child is overwritten, so the
    // first child of the last marriage with children is kept.
    if (Mrg_GetChildCount(file, m) > 0) child = Mrg_GetChild(file, m, 1);
  }
  // A partner is preferred to a child, and a child to the individual; the question's wording is
  // chosen by the same order and must stay in step.
  const std::uint32_t named = partner != 0 ? partner : (child != 0 ? child : ind);
  const unsigned question =
      partner != 0 ? kAskRenameSpouse : (child != 0 ? kAskRenameParent : kAskRenameSelf);
  const char* who = Ind_FormatName(file, named, 0, 0, 0, 0);
  // No is the default button, so pressing Enter without reading does not rename anyone.
  const int answer = MsgBox_StringId(owner, question, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION,
                                     text.c_str(), who != nullptr ? who : "");
  if (answer == IDYES) {
    // Dropped before the caller stores the new name, since an order built with the old one would
    // no longer hold.
    Group_FreeSorted(file);
    return 1;
  }
  MsgBox_StringId(owner, kInfoNotRenamed, MB_OK | MB_ICONINFORMATION);
  return 0;
}

// Stores a name as value n of field and runs what follows a stored name, the name checks with the
// caller's titles list; text gets the stored name back.
void store_name(HWND owner, FamilyFile* file, std::uint32_t ind, unsigned field, std::uint32_t n,
                const std::string& squeezed, char* text, const NameKeyContext* titles) {
  // The old name has to be read before Ind_SetNameEx writes over it: the family warnings below
  // need the surname and given names as they were.
  StoredName old{};
  Ind_GetNameEx(file, ind, IND_NAME, old.bytes, n);
  char given[kNamePartSize] = {};
  char surname[kNamePartSize] = {};
  Name_GetParts(&old, given, nullptr, surname, nullptr);
  StoredName name{};
  Name_Parse(&name, squeezed.c_str());
  Ind_SetNameEx(file, ind, field, name.bytes, n);
  // The name checks of the value just stored, before the warnings about the family's names.
  if (field == IND_NAME) {
    // Other name fields skip this check but still go through the two warnings below.
    FindError_CheckEntry(owner, file, ind, true, false, static_cast<int>(n), titles);
  }
  NameEdit_WarnSpouseSurname(owner, file, ind, field, squeezed.c_str(), surname,
                             static_cast<int>(n));
  NameEdit_WarnGivenNames(owner, file, ind, field, given, static_cast<int>(n));
  // The cell gets the name as read back from the file, which may differ from the typing.
  // FactSvc_AddFact has no cell and passes null.
  if (text != nullptr) to_cell(text, stored_name(file, ind, field, n).c_str());
}

// Blanks squeezed, cut to the 48 characters a name holds.
std::string name_text(const char* typed) {
  char name[kFactEntryTextSize] = {};
  std::strncpy(name, typed != nullptr ? typed : "", sizeof name - 1);
  // Blanks are squeezed before the cut, so surplus ones do not use up the 48 characters: 50 typed
  // characters with 5 surplus blanks keep all 45 others.
  Name_SqueezeBlanks(name);
  name[kNameChars] = '\0';
  return name;
}

// ---- Cells.

int edit_name(const Page& p, HWND owner, const FactRow& row, char* text, std::uint32_t types) {
  // Refusals and unchanged names end here: the cell goes back to the row's name, and 1 tells the
  // grid to show it.
  const auto keep_old = [&] {
    to_cell(text, row.name);
    return 1;
  };
  const std::string typed = trimmed(text);
  // A change of case alone therefore changes nothing in the file.
  if (!typed.empty() && equal_ignoring_case(typed.c_str(), row.name)) return keep_old();
  char name[kFactNameChars + 1] = {};
  std::strncpy(name, typed.c_str(), kFactNameChars);
  FactName_Normalize(name, p.marriage());
  const auto old_type = static_cast<std::uint32_t>(row.factType);
  // The first name value is what the individual is called, so it may be neither deleted nor turned
  // into another fact from this cell.
  const bool primary = is_name_fact(p, row.factType) && row.valueIndex == 0;
  if (name[0] == '\0') {
    if (primary) {
      MsgBox_Warning(owner, kWarnPrimaryName);
      return keep_old();
    }
    // Emptying the name cell removes this one value with its date and comment; other values of the
    // same fact stay.
    delete_value(p, row.factType, row.valueIndex);
    to_cell(text, "");
    return 1;
  }
  std::uint32_t found = 0;
  const bool is_new = FactSvc_LookupName(p, name, &found) != 0;
  // The lookup can lead back to the row's own type after normalizing, even when the typed text
  // differed from the row's name.
  if (found == old_type) return keep_old();
  if (FactName_CheckKind(owner, p.file, p.ind, p.mrg, name, p.individual ? 1 : 0, types) == 0) {
    return keep_old();
  }
  // A reserved wording never becomes a fact type of its own.
  if (is_new && FactName_IsReserved(name)) return keep_old();
  // Comes after the kind check and the reserved wordings, so the user is not asked to confirm a
  // name that would then be refused.
  if (is_new && FactName_ConfirmOn() && FactSvc_AskNewName(owner, name) == 0) return keep_old();
  if (p.individual) {
    // Decided from the row's date and comment, because a name value has no place for the first and
    // little for the second. A refusal here leaves the file unchanged.
    if (found == IND_NAME &&
        !name_conversion_agreed(owner, row.date != DateEmpty(), std::strlen(row.comment))) {
      return keep_old();
    }
    if (primary) {
      MsgBox_Warning(owner, kWarnPrimaryName);
      return keep_old();
    }
  }
  const auto old_code = static_cast<FIELDCODE>(old_type);
  // The changes run in a frame so that a full fact table can be turned into a quiet refusal below
  // instead of leaving the whole edit.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // Built-in facts cannot be renamed for the whole file; the order of the two tests keeps the
    // question from appearing for them.
    const bool whole_file = Fact_CustomIsEditable(p.file, old_code) != 0 &&
                            FactSvc_AskChangeName(owner, row.name, name) != 0;
    if (whole_file && is_new) {
      // For a new name the whole file needs no change of values: the type stays and just its label
      // is replaced.
      Fact_CustomSetLabel(p.file, old_code, name);
    } else if (whole_file) {
      if (p.marriage()) {
        Fact_MrgRetypeAll(p.file, old_code, static_cast<FIELDCODE>(found));
      } else {
        Fact_IndRetypeAll(p.file, old_code, static_cast<FIELDCODE>(found));
      }
      // Removed after the retyping, so that no value is left under a type without a label.
      Fact_CustomRemoveLabel(p.file, old_code);
    } else {
      // Just this value changes. Resolving may rewrite name to the label in the file, which the
      // cell shows at the end.
      const std::uint32_t target = FactSvc_Resolve(p, name, is_new, found);
      // Raised inside the frame, so this leaves the lambda before a value is given type 0, and is
      // caught below by the same code.
      if (target == 0) ErrorSet(p.marriage() ? kErrMrgFactsFull : kErrIndFactsFull);
      const auto n = static_cast<std::uint32_t>(row.valueIndex);
      if (p.marriage()) {
        Fact_MrgChangeType(p.file, p.mrg, old_code, static_cast<FIELDCODE>(target), n);
      } else {
        Fact_IndChangeType(p.file, p.ind, old_code, static_cast<FIELDCODE>(target), n);
      }
    }
  });
  // No further user fact of the kind can be defined: the value keeps its fact.
  if (code == kErrIndFactsFull || code == kErrMrgFactsFull) {
    ErrorClear();
    return keep_old();
  }
  // Other errors are not handled here; they are raised again, now outside the frame, for the
  // caller's frame.
  if (code != 0) ErrorLongJmp(code);
  to_cell(text, name);
  return 1;
}

int edit_date(const Page& p, HWND owner, const FactRow& row, char* text) {
  if (!has_date_part(p.file, row.factType)) return 0;
  // A bare value has neither comment nor citation, so without a date nothing of it is left. Both
  // deletions below depend on this.
  const bool bare = row.comment[0] == '\0' && citations(p, row.factType, row.valueIndex) == 0;
  const std::string typed = trimmed(text);
  // With a comment or citation the value is kept, and the empty text goes on to store_date to
  // clear the date.
  if (typed.empty() && bare) {
    delete_value(p, row.factType, row.valueIndex);
    to_cell(text, "");
    return 1;
  }
  store_date(p, owner, row.factType, row.valueIndex, typed);
  // Read back because the text may have been refused or corrected in a dialog; what was typed says
  // nothing certain about what is stored.
  const PackedDate date = stored_date(p, row.factType, row.valueIndex);
  if (date == DateEmpty() && bare) {
    delete_value(p, row.factType, row.valueIndex);
    to_cell(text, "");
    return 1;
  }
  char shown[kFactEntryTextSize] = {};
  DateToString(p.file, date, shown, sizeof shown);
  to_cell(text, shown);
  // Returns the length of the text shown, unlike the other cells' plain 1, so the result can be 0
  // although the date was stored.
  return static_cast<int>(std::strlen(text));
}

int edit_comment(const Page& p, HWND owner, const FactRow& row, char* text, NameKeyContext* keys) {
  const std::string typed = trimmed(text);
  const bool dated = has_date_part(p.file, row.factType) && row.date != DateEmpty();
  // An emptied comment removes the value when nothing else hangs on it. A birth without date or
  // citation goes; with a date it stays and an empty line is stored. The first name is not
  // deletable and goes on to the name branch, where FactSvc_SetName refuses the empty text.
  if (typed.empty() && !dated && citations(p, row.factType, row.valueIndex) == 0 &&
      deletable(p, row.factType, row.valueIndex)) {
    delete_value(p, row.factType, row.valueIndex);
    to_cell(text, "");
    return 1;
  }
  if (is_name_fact(p, row.factType)) {
    // FactSvc_SetName reads the new name from the cell and writes the stored one back into it, so
    // the trimmed text has to be there first.
    to_cell(text, typed.c_str());
    if (FactSvc_SetName(owner, p.file, p.ind, p.mrg, IND_NAME,
                        static_cast<std::uint32_t>(row.valueIndex), text, keys) == 0) {
      // After a refusal the cell would still show the typed name, so the row's old text is put
      // back.
      to_cell(text, row.comment);
    }
    return 1;
  }
  store_line(p, row.factType, row.valueIndex, typed);
  to_cell(text, stored_line(p, row.factType, row.valueIndex).c_str());
  return 1;
}

}  // namespace

// The caller owns the array and releases it with FactSvc_FreeRows. The slot size set here is what
// row_at tests for.
PagedArray* FactSvc_NewRows() {
  auto* rows = new PagedArray;
  PagedArray_Init(rows, sizeof(FactRow));
  return rows;
}

void FactSvc_FreeRows(PagedArray* rows) {
  if (rows == nullptr) return;
  // Frees the pages first, while the object that leads to them still exists.
  PagedArray_Free(rows);
  delete rows;
}

std::int32_t FactSvc_BuildRows(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                               std::uint32_t** types, std::uint32_t* type_count, PagedArray* rows,
                               std::uint32_t* row_count, int ind_page) {
  // Set before the first return, so a caller that gets 0 rows also finds a null list and zero
  // counts.
  if (types != nullptr) *types = nullptr;
  if (type_count != nullptr) *type_count = 0;
  if (row_count != nullptr) *row_count = 0;
  if (rows == nullptr) return 0;
  // The old rows go before the records are checked, so a call without a valid record leaves an
  // empty array rather than the last record's rows.
  PagedArray_Free(rows);
  PagedArray_Init(rows, sizeof(FactRow));
  const Page p{file, ind, mrg, ind_page != 0};
  if (file == nullptr || ind == 0 || (p.marriage() && mrg == 0)) return 0;
  std::uint32_t count = 0;
  std::uint32_t* list = page_types(p, &count);
  FactRowList built;
  // Both builders fill a local list with the file's values; the copy below then gives each row the
  // same index in the paged array.
  const int n = p.individual ? MoreAbout_SortFacts(&built, file, ind, 0, count, list)
                             : MoreAbout_SortFactsMarriage(&built, file, ind, mrg, count, list);
  for (std::uint32_t r = 0; r < built.rows.size(); ++r) {
    *static_cast<FactRow*>(PagedArray_Slot(rows, r)) = built.rows[r];
  }
  // The list is handed over only when both its pointer and its count are wanted. The caller then
  // has to release it; otherwise it is freed here.
  if (types != nullptr && type_count != nullptr) {
    *types = list;
    *type_count = count;
  } else {
    void* unused = list;
    Huge_Free(&unused);
  }
  if (row_count != nullptr) *row_count = static_cast<std::uint32_t>(n);
  return n;
}

std::int32_t FactSvc_RowText(char* out, std::uint32_t size, FamilyFile* file, PagedArray* rows,
                             std::uint32_t index, int column) {
  const FactRow* row = row_at(rows, index);
  // An index without a row shows as an empty cell, which lets the grid ask for more rows than were
  // built.
  if (row == nullptr) return copy_into(out, size, "");
  switch (column) {
    case 0:
      return copy_into(out, size, row->name);
    case 1: {
      char date[kFactEntryTextSize] = {};
      // Without a date part the text stays empty and the row's date field is not looked at.
      if (has_date_part(file, row->factType)) DateToString(file, row->date, date, 51);
      return copy_into(out, size, date);
    }
    case 2:
      return copy_into(out, size, row->comment);
    default:
      return copy_into(out, size, "");
  }
}

std::int32_t FactSvc_RowInfo(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                             PagedArray* rows, std::uint32_t index, int question, int ind_page) {
  const FactRow* row = row_at(rows, index);
  if (row == nullptr) return 0;
  const Page p{file, ind, mrg, ind_page != 0};
  // The grid asks by number: 1 whether the fact takes a date, 3 how many citations the value has,
  // 4 whether the fact's count of values is other than one. Other questions get 0.
  switch (question) {
    case 1:
      return has_date_part(file, row->factType) ? 1 : 0;
    case 3:
      return static_cast<std::int32_t>(citations(p, row->factType, row->valueIndex));
    case 4: {
      const auto type = static_cast<FIELDCODE>(row->factType);
      if (p.marriage()) {
        // The kind and status variants of the first two marriage facts share their base's values.
        const FIELDCODE pair = Fact_CustomPairType(file, type);
        // If a status variant's base fact has two values the answer is 1, even if the variant
        // itself were counted differently.
        if (pair == MRG_DATE_0 || pair == MRG_DATE_1) return value_count(p, pair) > 1 ? 1 : 0;
      }
      return value_count(p, type) != 1 ? 1 : 0;
    }
    default:
      return 0;
  }
}

std::int32_t FactSvc_RowPreferred(PagedArray* rows, std::uint32_t index) {
  const FactRow* row = row_at(rows, index);
  return row != nullptr ? row->preferred : 0;
}
// 0 means that there is no such row, since row_at refuses slots of type 0.
std::int32_t FactSvc_RowType(PagedArray* rows, std::uint32_t index) {
  const FactRow* row = row_at(rows, index);
  return row != nullptr ? row->factType : 0;
}
// 0 is also the index of a fact's first value, so a missing row has to be told by FactSvc_RowType.
std::int32_t FactSvc_RowValue(PagedArray* rows, std::uint32_t index) {
  const FactRow* row = row_at(rows, index);
  return row != nullptr ? row->valueIndex : 0;
}

std::int32_t FactSvc_OfferedTypeLabel(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                                      const std::uint32_t* types, std::uint32_t index, char* out) {
  if (types == nullptr || out == nullptr) return 0;
  out[0] = '\0';
  // The list ends at its FIELDCODE_LAST; nothing past it is read.
  for (std::uint32_t k = 0; k < index; ++k) {
    // The marker is looked for from the start because the list comes without its length. With the
    // marker at 3, index 5 returns here before types[5] is read.
    if (types[k] == FIELDCODE_LAST) return 0;
  }
  const std::uint32_t type = types[index];
  if (type == FIELDCODE_LAST) return 0;
  // As on the facts pages: built-in facts always, user facts when their label is listed.
  const bool offered = type < kFirstCustomFieldCode || DB_GetStringsMatch(file) != 0 ||
                       Fact_CustomIsListed(file, static_cast<FIELDCODE>(type)) != 0;
  if (!offered) return 0;
  // The page kind has no effect here: label_of uses just the file and the two record numbers.
  const Page p{file, ind, mrg, true};
  copy_into(out, kOfferedLabelBytes, label_of(p, type).c_str());
  // out can hold a reserved wording although the answer is 0, so callers must go by the result and
  // not by the text.
  return out[0] != '\0' && FactName_IsReserved(out) == 0 ? 1 : 0;
}

std::int32_t FactSvc_EditCell(char* text, FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                              HWND owner, PagedArray* rows, std::uint32_t index, int column,
                              int ind_page, std::uint32_t type_count, NameKeyContext* name_keys) {
  const FactRow* found = row_at(rows, index);
  if (text == nullptr || found == nullptr || file == nullptr) return 0;
  // The edits measure and trim the text, so it is closed first. The buffer has to be kMfcCellText
  // bytes long.
  text[kMfcCellText - 1] = '\0';
  // A copy, so the old texts and indexes stay usable if the array is rebuilt while a dialog of the
  // edit is open. After the edit the rows still hold the old values until FactSvc_BuildRows runs.
  const FactRow row = *found;
  const Page p{file, ind, mrg, ind_page != 0};
  switch (column) {
    case 0:
      return edit_name(p, owner, row, text, type_count & 0xFFFF);
    case 1:
      return edit_date(p, owner, row, text);
    case 2:
      return edit_comment(p, owner, row, text, name_keys);
    default:
      return 0;
  }
}

std::int32_t FactSvc_AddFact(HWND owner, FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                             const char* fact_name, const char* date_text, const char* comment_text,
                             int ind_page, NameKeyContext* name_keys) {
  const Page p{file, ind, mrg, ind_page != 0};
  const std::string date = trimmed(date_text);
  const std::string comment = trimmed(comment_text);
  // A fact needs a date or a comment, so a name alone adds nothing and opens no dialog.
  if (date.empty() && comment.empty()) return 0;
  if (file == nullptr || ind == 0 || (p.marriage() && mrg == 0)) return 0;
  char name[kFactNameChars + 1] = {};
  std::strncpy(name, trimmed(fact_name).c_str(), kFactNameChars);
  FactName_Normalize(name, p.marriage());
  if (name[0] == '\0') return 0;
  std::uint32_t found = 0;
  const bool is_new = FactSvc_LookupName(p, name, &found) != 0;
  // Checked before the confirming dialog and before a type is defined, so a reserved wording
  // leaves no trace in the file.
  if (is_new && FactName_IsReserved(name)) return 0;
  if (is_new && FactName_ConfirmOn() && FactSvc_AskNewName(owner, name) == 0) return 0;
  // Asked while nothing is stored yet. Comment length and date are those just typed, where
  // edit_name uses the row's.
  if (p.individual && found == IND_NAME &&
      !name_conversion_agreed(owner, !date.empty(), comment.size())) {
    return 0;
  }
  const std::uint32_t type = FactSvc_Resolve(p, name, is_new, found);
  if (type == 0) return 0;
  // The count before storing is the index of the new value: with values 0 and 1 present it is 2.
  // Date and comment must both use this number, or they would end up in different values.
  const auto value = static_cast<std::int32_t>(value_count(p, type));
  if (has_date_part(file, static_cast<std::int32_t>(type)) && !date.empty()) {
    store_date(p, owner, static_cast<std::int32_t>(type), value, date);
  }
  if (!comment.empty()) {
    if (is_name_fact(p, static_cast<std::int32_t>(type))) {
      // Stored directly and not through FactSvc_SetName, so adding a name does not ask the
      // renaming question.
      store_name(owner, file, ind, IND_NAME, static_cast<std::uint32_t>(value),
                 name_text(comment.c_str()), nullptr, name_keys);
    } else {
      store_line(p, static_cast<std::int32_t>(type), value, comment);
    }
  }
  // A value left with nothing (its date refused, say) is not kept.
  const bool empty =
      is_name_fact(p, static_cast<std::int32_t>(type))
          ? stored_name(file, ind, IND_NAME, static_cast<std::uint32_t>(value)).empty()
          : stored_date(p, static_cast<std::int32_t>(type), value) == DateEmpty() &&
                stored_line(p, static_cast<std::int32_t>(type), value).empty();
  if (empty) {
    // Storing may not have created the value, for instance when its date was refused; the count
    // shows whether there is one to delete.
    if (value < value_count(p, type)) delete_value(p, static_cast<std::int32_t>(type), value);
    return 0;
  }
  return 1;
}

std::int32_t FactSvc_SetName(HWND owner, FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                             std::int32_t field, std::uint32_t value, char* text,
                             NameKeyContext* name_keys) {
  if (file == nullptr || ind == 0 || text == nullptr) return 0;
  // Just these two fields are accepted; a fact's code passed by mistake would otherwise have a
  // name written into it.
  if (field != IND_NAME && field != IND_AKA) return 0;
  text[kMfcCellText - 1] = '\0';
  const std::string name = name_text(text);
  // Only the first value can be what the individual is called, so later ones are stored without
  // asking. On refusal the typed text stays in the buffer and the caller has to restore the old
  // one, as edit_comment does.
  if (value == 0 && FactSvc_ConfirmRename(owner, file, ind, mrg, name.c_str(), field) == 0)
    return 0;
  store_name(owner, file, ind, static_cast<unsigned>(field), value, name, text, name_keys);
  return 1;
}

std::int32_t FactSvc_MakePreferred(HWND owner, FamilyFile* file, std::uint32_t ind,
                                   std::uint32_t mrg, PagedArray* rows, std::uint32_t index,
                                   int ind_page) {
  const FactRow* row = row_at(rows, index);
  if (row == nullptr || file == nullptr) return 0;
  const Page p{file, ind, mrg, ind_page != 0};
  // The value moved to the front becomes the individual's name, so one without text is refused
  // with a warning.
  if (is_name_fact(p, row->factType) && row->comment[0] == '\0') {
    MsgBox_Warning(owner, kWarnNameWithoutText);
    return 0;
  }
  // After the move the row indexes in the array no longer match the file, so the rows must be
  // built again before they are used.
  const auto n = static_cast<std::uint32_t>(row->valueIndex);
  if (p.marriage()) {
    Fact_MrgMoveToFirst(file, mrg, static_cast<FIELDCODE>(row->factType), n);
  } else {
    Fact_IndMoveToFirst(file, ind, static_cast<FIELDCODE>(row->factType), n);
  }
  return 1;
}

std::int32_t FactSvc_DropEmptyRow(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                                  PagedArray* rows, std::uint32_t index, int ind_page) {
  const FactRow* row = row_at(rows, index);
  if (row == nullptr || file == nullptr) return 0;
  const Page p{file, ind, mrg, ind_page != 0};
  const std::int32_t type = row->factType;
  const std::int32_t value = row->valueIndex;
  // The row may be older than the file: a value index at or past the present count has nothing
  // behind it and must not be deleted.
  if (!deletable(p, type, value) || value >= value_count(p, static_cast<std::uint32_t>(type))) {
    return 0;
  }
  // Looks at the stored name or line, citations and date, not at the row's copies, since cells may
  // have been edited after the rows were built.
  const bool empty =
      (is_name_fact(p, type) ? stored_name(file, ind, IND_NAME, static_cast<std::uint32_t>(value))
                             : stored_line(p, type, value))
          .empty() &&
      citations(p, type, value) == 0 &&
      (!has_date_part(file, type) || stored_date(p, type, value) == DateEmpty());
  if (!empty) return 0;
  delete_value(p, type, value);
  return 1;
}

std::int32_t FactSvc_CheckIndividual(HWND owner, FamilyFile* file, std::uint32_t individual) {
  if (file == nullptr || individual == 0) return 0;
  // After a date was stored: the dialog shows an unlikely date for correction when the
  // preferences ask for the check.
  return FindError_CheckEntry(owner, file, individual, false, true);
}

std::int32_t FactSvc_CheckCouple(HWND owner, FamilyFile* file, std::uint32_t mrg) {
  if (file == nullptr || mrg == 0) return 0;
  // Either spouse may be missing; a record number of 0 skips the check for that side. The results
  // of both checks are dropped and the couple's answer is 0.
  if (const std::uint32_t husband = Mrg_GetHusband(file, mrg)) {
    FactSvc_CheckIndividual(owner, file, husband);
  }
  if (const std::uint32_t wife = Mrg_GetWife(file, mrg)) FactSvc_CheckIndividual(owner, file, wife);
  return 0;
}

std::int32_t FactSvc_CheckAfterDate(HWND owner, FamilyFile* file, std::uint32_t individual,
                                    std::uint32_t mrg, std::int32_t type, std::int32_t value) {
  // Just the first value of a fact is checked, so storing a second birth date opens no dialog.
  if (file == nullptr || value != 0) return 0;
  if (mrg != 0) {
    // The pair type leads the variants of the first marriage fact back to MRG_DATE_0, so their
    // dates are checked like the base fact's.
    if (Fact_CustomPairType(file, static_cast<FIELDCODE>(type)) != MRG_DATE_0) return 0;
    return FactSvc_CheckCouple(owner, file, mrg);
  }
  // Dates of the individual's other facts are stored without this check.
  if (type != IND_DATE_0 && type != IND_DATE_1) return 0;
  return FactSvc_CheckIndividual(owner, file, individual);
}

void FactSvc_SetRelation(FamilyFile* file, std::uint32_t ind, std::int32_t field,
                         std::uint32_t family, std::int32_t position) {
  // The list reads Natural, Adopted, Foster, Unknown, Step, Family member, Private.
  static const unsigned kCodes[] = {1, 2, 3, 0, 4, 5, 6};
  // The position is used as a table index below, so it has to be tested first; a field other than
  // the two parentages is ignored too.
  if (position < 0 || position > 6 || (field != IND_PARENTAGES_1 && field != IND_PARENTAGES_2)) {
    return;
  }
  // The list's order is not that of the stored codes: position 3, Unknown, is stored as 0, while
  // position 4, Step, is stored as 4. Just the low 16 bits of family are used.
  Ind_SetParentage(file, ind, static_cast<unsigned>(field), family & 0xFFFF,
                   kCodes[static_cast<std::size_t>(position)]);
}

std::int32_t FactSvc_Title(FamilyFile* file, std::int32_t kind_flag, std::int32_t kind,
                           std::uint32_t ind, char* out, std::uint32_t size) {
  std::string caption = String_Load(kStrCaption);
  // Without a file or individual the name and birth stay empty, and the caption is still built.
  const bool known = file != nullptr && ind != 0;
  const std::string name = known ? Ind_GetFactText(file, ind, IND_NAME, 0) : "";
  if (kind_flag != 0) {
    // Kind 2 loads string 6698, the spouse's. A kind outside 1 to 4 leaves the plain caption, so
    // no unrelated string is loaded.
    if (kind >= 1 && kind <= 4) {
      std::string form = String_Load(kStrNewRelative + static_cast<unsigned>(kind) - 1);
      // The name is put in by replacing text and not by a format call, so a percent sign in a name
      // is shown as it is.
      const auto at = form.find("%s");
      if (at != std::string::npos) form.replace(at, 2, name);
      caption += form;
    }
  } else {
    caption += name;
    const std::string birth = known ? Ind_GetFactText(file, ind, IND_DATE_0, 0) : "";
    // The words before the birth date are added together with it, so an individual without one
    // gets a title that ends at the name.
    if (!birth.empty()) caption += std::string(String_Load(kStrBeforeBirth)) + birth;
  }
  return copy_into(out, size, caption.c_str());
}
