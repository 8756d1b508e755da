/*
 * Turns a field code of an open file into display text: the label that names the field and the
 * value stored for a record. A label is sought in the file's own fact labels, then its
 * preferences, then the program's name table, and label_form bends it to the form asked for.
 * Values are read by record class and value type, with hooks supplying place, citation and name
 * wording. Fact_Text joins label and value for each value of the field. Results mostly sit in one
 * static buffer per function, so copy one before calling the same function again.
 */
#include "app/records/field_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/names/citation.h"
#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/format_record.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_order.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/store/attachment.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/text_chain.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "wrapper/date_format.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/osprintf.h"
#include "wrapper/packed_string_list.h"
#include "wrapper/string_res.h"

namespace {

// Identifier-table entries.
constexpr int kLabelEmpty = 511;
constexpr int kLabelBlank = 514;
constexpr int kLabelColon = 516;

// Strings of the labels.
constexpr unsigned kStringFactWord = 4262;  // a code without a fact number
constexpr unsigned kStringSourcesShort = 4284;
constexpr unsigned kStringUnionRole = 4285;  // kinds 3 and 4
constexpr unsigned kStringFriend = 4286;     // the spouse in a union of kind 3
constexpr unsigned kStringPartner = 4287;    // ... of kind 4
constexpr unsigned kStringAddressShort = 4289;
// Indexed by code minus RPT_AGEBIRTHFIRSTCHLD; label_form also takes entry 3 by number for
// RPT_AGEMRG, so the order matters.
constexpr unsigned kStringAgeShort[] = {4290, 4291, 4292, 4293, 4294};  // codes 121-125
constexpr unsigned kStringKindShort = 4295;
constexpr unsigned kStringStatusShort = 4296;
constexpr unsigned kStringRelationShort = 4297;
constexpr unsigned kStringHeightShort = 4298;
constexpr unsigned kStringWeightShort = 4299;
constexpr unsigned kStringCityShort = 4301;
constexpr unsigned kStringMrgRefShort = 4302;
constexpr unsigned kStringRefShort = 4303;
constexpr unsigned kStringUnionMarried = 4304;  // kinds 3 and 4
constexpr unsigned kStringMarriageShort = 4305;
constexpr unsigned kStringUnionShort = 4306;  // kinds 3 and 4
constexpr unsigned kStringMarriage = 4307;
constexpr unsigned kStringMedicalSources = 16441;
constexpr unsigned kStringDeathCauseSources = 16442;
// Ages of the report fields.
constexpr unsigned kStringAge = 1653;
constexpr unsigned kStringAgeApproximate = 1654;
constexpr unsigned kStringAgeUnknown = 1655;
// The country of the string library and the address layouts it picks.
constexpr unsigned kStringCountry = 15750;
constexpr unsigned kStringCountryPostcodeFirst = 15752;
constexpr unsigned kStringCountryPostcodeFirstOneBlank = 15753;
constexpr unsigned kStringCountryPostcodeLines = 15754;
// The relationship-text offsets.
constexpr unsigned kStringRelationOffsets = 50;
constexpr int kRelationOffsets = 5;

constexpr const char* kCrLf = "\r\n";
// The measurement-system word of feet, inches, pounds and ounces.
constexpr std::uint32_t kImperialMeasures = 1;
// The conjunction between two names.
constexpr unsigned kStringAnd = 77;

std::string text_of(unsigned id) { return String_Load(id); }

// Copies text into a buffer of the operation (cut to its size) and returns it.
template <std::size_t N>
const char* keep(char (&buffer)[N], const std::string& text) {
  // One byte is held back for the terminator: a text of N bytes or more keeps its first N - 1.
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return buffer;
}

bool same_text(const std::string& a, const std::string& b) {
  return Locale_StringCompare(Locale_Id(), 0, a.c_str(), -1, b.c_str(), -1) == 0;
}

std::string format_one(const std::string& pattern, const std::string& argument) {
  return osprintf_string(pattern.c_str(), argument);
}

std::string format_two(const std::string& pattern, const std::string& a, const std::string& b) {
  return osprintf_string(pattern.c_str(), a, b);
}

// ---- The display-name table.

PackedStringList* name_pool = nullptr;
// The pointers lead into name_pool, so table, pool and names_loaded have to change together, as
// they do in Fact_FreeNames and Fact_LoadNames. Row 0 holds form 1.
const char* names[kNameForms][kBuiltInFieldCodes] = {};
bool names_loaded = false;

// ---- The preferences record.

// The label chain of the code's slot, read to at most kFileLabelChars characters; false when
// there is none. The chain's length comes from the file: it is never trusted to fit.
bool slot_label(FamilyFile* file, unsigned code, std::string* label) {
  const int slot = Prefs_LabelSlotOfFact(FIELDCODE(code));
  if (file == nullptr || slot < 0) return false;
  // Each slot is a four-byte little-endian chain number at 4 * slot in the preferences record, so
  // slot 3 is read from byte 12. Zero means the file sets no label there.
  const std::uint32_t chain = Le_Get32(DB_GetPrefs(file), 4 * slot);
  if (chain == 0) return false;
  // The zero fill and the extra byte keep the text terminated whether the chain is shorter than
  // the limit or longer.
  char text[kFileLabelChars + 1] = {};
  const std::uint32_t length = Chain_GetLength(file, chain);
  Chain_Read(file, chain, text, 0, std::min<std::uint32_t>(length, kFileLabelChars));
  *label = text;
  return true;
}

// Any measurement-system word but the imperial one is metric, as the individual fields read it.
bool metric(FamilyFile* file) { return Prefs_GetMeasureSystemRaw(file) != kImperialMeasures; }

// ---- Lines.

// The part of a text chain named by code, narrowed and cut to kValueTextSize - 1 characters.
std::string line_text(FamilyFile* file, std::uint32_t chain, unsigned code) {
  if (chain == 0) return {};
  const FieldCodeInfo* row = FieldTable_Row(code);
  // Goes in as the number of the part wanted and has to come back 0, otherwise the text counts as
  // absent. Custom codes have no table row and fields with a chain of their own have part 0, so
  // both read the first part; IND_EMAIL asks for part 7 of the address chain.
  int index = row != nullptr ? row->part : 0;
  const char16_t* part = Line_Locate(file, chain, &index);
  if (part == nullptr || index != 0) return {};
  char narrow[kValueTextSize];
  WStr_ToNarrowN(part, narrow, kValueTextSize - 1);
  return narrow;
}

// Without a Place_Normalize hook the text comes back unchanged. With one, it is edited in place in
// a fixed buffer, so it is cut to kValueTextSize - 1 bytes first and the hook is told the buffer's
// size.
std::string normalized(std::string text, std::uint32_t format) {
  const auto normalize = Data_Hooks().Place_Normalize;
  if (normalize != nullptr && !text.empty()) {
    char buffer[kValueTextSize];
    keep(buffer, text);
    normalize(buffer, sizeof buffer, format);
    text = buffer;
  }
  return text;
}

std::string stars(int n) { return std::string(static_cast<std::size_t>(n), '*'); }

std::string date_text(FamilyFile* file, PackedDate date, std::uint32_t format) {
  char buffer[kValueTextSize];
  DateToStringFormat(file, date_low(date), date_high(date), buffer, sizeof buffer, format);
  return buffer;
}

std::string narrow_text(const char16_t* text) {
  if (text == nullptr) return {};
  char buffer[kValueTextSize];
  WStr_ToNarrowN(text, buffer, kValueTextSize - 1);
  return buffer;
}

std::string citation_text(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
                          std::uint32_t n, std::uint32_t value_index, std::uint32_t format) {
  const auto footnote = Data_Hooks().Citation_Text;
  if (footnote == nullptr) return {};
  // Zeroed so that a hook that writes nothing yields an empty value.
  char buffer[kValueTextSize] = {};
  footnote(file, record, marriage, code, n, value_index, format, buffer, sizeof buffer);
  std::string text = buffer;
  // CR and LF are replaced one by one, so a CR LF pair leaves two blanks and the length of the
  // text does not change.
  if (format & kFieldTextOneLine)
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

std::string ref_num_text(FamilyFile* file, const char16_t* stored, std::uint32_t record,
                         int marriage) {
  char buffer[kValueTextSize] = {};
  if (marriage) return RefNum_FormatMrg(file, stored, record, buffer, sizeof buffer);
  return RefNum_FormatInd(file, stored, record, buffer, sizeof buffer);
}

int marriage_kind(FamilyFile* file, std::uint32_t marriage) {
  // -1 matches no kind, so callers that pass marriage 0 get the ordinary marriage wording and not
  // that of kinds 3 and 4.
  return marriage != 0 ? Mrg_GetKind(file, marriage, MRG_KIND) : -1;
}

bool union_kind(FamilyFile* file, std::uint32_t marriage) {
  const int kind = marriage_kind(file, marriage);
  return kind == 3 || kind == 4;
}

}  // namespace

// ---- Start-up and shut-down.

namespace {
std::uint32_t relation_offsets[kRelationOffsets] = {};
}  // namespace

void Fact_InitBuffers() {
  for (int i = 0; i < kRelationOffsets; ++i) {
    std::uint32_t n = 0;
    // A string that does not parse as a number gives 0, so a second start-up cannot leave an older
    // offset standing.
    relation_offsets[i] =
        Number_ParseUnsigned(&n, String_Load(kStringRelationOffsets + i), 0) == 1 ? n : 0;
  }
}

void Fact_FreeBuffers() { std::fill(std::begin(relation_offsets), std::end(relation_offsets), 0); }

// The same static array is handed out on every call: the pointer stays valid, but it reads zeros
// before Fact_InitBuffers and after Fact_FreeBuffers.
const std::uint32_t* Fact_RelationOffsets() { return relation_offsets; }

void Fact_FreeNames() {
  Strings_Free(&name_pool);
  // The names live in the pool just freed, so each pointer is cleared with it; resetting
  // names_loaded then sends Fact_NameForm back to loading names one at a time.
  for (auto& form : names) std::fill(std::begin(form), std::end(form), nullptr);
  names_loaded = false;
}

bool Fact_NamesLoaded() { return names_loaded; }

void Fact_LoadNames() {
  // Dropping the old table first makes a repeated load start from an empty pool.
  Fact_FreeNames();
  for (int f = 0; f < kNameForms; ++f) {
    for (int code = 0; code < kBuiltInFieldCodes; ++code) {
      // Here f counts from 0 while callers count forms from 1: form 2 of code 5 is string
      // kDisplayNameBase + kDisplayNameStride + 5 and lands in names[1][5].
      names[f][code] =
          Strings_AllocId(&name_pool, kDisplayNameBase + kDisplayNameStride * f + code);
    }
  }
  names_loaded = true;
}

// Fact_Name is handed out as a function pointer, so its parameter list and its static result
// buffer are relied on beyond the direct calls to it.
void FieldText_InitModule() { FunctionSet_Global_String(Fact_Name); }

// ---- Names and labels.

const char* Fact_NameForm(unsigned code, int form) {
  // Custom codes and form 0 end here too, and get an empty label instead of a null pointer.
  // Callers test the first character, as name_of does.
  if (code >= unsigned(kBuiltInFieldCodes) || form < 1 || form > kNameForms)
    return Label(kLabelEmpty);
  if (names_loaded) return names[form - 1][code];
  // Before the table is loaded each name is read as it is asked for.
  static char loaded[kStringBufferSize];
  // The next call before the table is loaded overwrites this buffer, so a name must be copied
  // before another one is asked for.
  String_LoadBuffer(kDisplayNameBase + kDisplayNameStride * (form - 1) + code, loaded,
                    sizeof loaded);
  return loaded;
}

// Returns the fact number when the file stores a label for the code's fact, else kNotAFact. The
// buffer is emptied first, so a caller that ignores the result, as custom_label_form does, still
// holds a terminated string.
std::uint16_t Fact_StoredLabel(FamilyFile* file, unsigned code, char* buffer, std::size_t size) {
  if (size > 0) buffer[0] = 0;
  // Checked before the cast to FIELDCODE, which would turn a larger code into a different one.
  if (file == nullptr || code > 0xFFFF) return kNotAFact;
  const FACTNUM n = Fact_GetNumber(file, FIELDCODE(code));
  if (n >= kNoFact) return kNotAFact;
  char label[kFileLabelChars + 1] = {};
  // A label that is present but empty counts as none, so the search for a name goes on.
  if (FactLabel_Get(file, n, label, sizeof label) == 0xFFFF || label[0] == 0) return kNotAFact;
  if (size > 0) {
    std::strncpy(buffer, label, size - 1);
    // strncpy leaves no terminator when the label fills the buffer, so the last byte is set by
    // hand.
    buffer[size - 1] = 0;
  }
  return n;
}

namespace {

// Fact_Name's steps, and whether the file named the code itself.
std::string name_of(FamilyFile* file, unsigned code, bool* from_file) {
  *from_file = false;
  // The file's own wording goes first: the fact's stored label, then the preferences slot. The
  // program's names are the fallback.
  if (file != nullptr) {
    char stored[kFileLabelChars + 1];
    // The stored label names the fact as a whole, so it is returned for the date code alone. For a
    // line or citation code it just sets *from_file, and the name itself comes from the steps
    // below.
    if (Fact_StoredLabel(file, code, stored, sizeof stored) != kNotAFact) {
      *from_file = true;
      const FieldValueType type = Field_GetValueType(file, code);
      if (type == kValueDate) return stored;
      // The name table has no rows for custom codes, so a custom line or citation code borrows the
      // name of IND_LINE_14 or IND_SOURCE_14. The preferences slot below is then looked up under
      // the borrowed code as well.
      if (Field_IsCustom(file, code)) {
        if (type == kValueTextLine) code = IND_LINE_14;
        if (type == kValueCitationList) code = IND_SOURCE_14;
      }
    }
    std::string label;
    if (slot_label(file, code, &label)) {
      *from_file = true;
      return label;
    }
  }
  // Form 6 replaces form 1 under this preference, but many codes may leave it empty, and an empty
  // one falls through to form 1.
  if (Prefs_GetLdsFormats(file) != 0) {
    const char* lds = Fact_NameForm(code, 6);
    if (lds[0] != 0) return lds;
  }
  return Fact_NameForm(code, 1);
}

}  // namespace

const char* Fact_Name(FamilyFile* file, std::uint16_t code) {
  static char label[kValueTextSize];
  bool from_file = false;
  return keep(label, name_of(file, code, &from_file));
}

// Asks the same two sources that make name_of set *from_file. The two have to agree, since
// file_label tests with this one and then takes its text from the other.
bool Fact_HasFileLabel(FamilyFile* file, unsigned code) {
  if (file == nullptr) return false;
  char stored[kFileLabelChars + 1];
  if (Fact_StoredLabel(file, code, stored, sizeof stored) != kNotAFact) return true;
  std::string label;
  return slot_label(file, code, &label);
}

namespace {

// A code's own label in the file, when it has one.
bool file_label(FamilyFile* file, unsigned code, std::string* label) {
  if (!Fact_HasFileLabel(file, code)) return false;
  bool from_file = false;
  *label = name_of(file, code, &from_file);
  return true;
}

std::string name(FamilyFile* file, unsigned code) {
  bool from_file = false;
  return name_of(file, code, &from_file);
}

// "T, L" cut after its first ", ": the label, or the pattern filled with a separator and the
// label and cut the same way.
std::string pattern_with_label(FamilyFile* file, const std::string& t, unsigned label_code) {
  // With the pattern "%s%s place" and the label "Baptism" the filled text is ", Baptism place",
  // and the cut leaves "Baptism place". Without a label both arguments are empty and the result is
  // " place".
  std::string label;
  if (file_label(file, label_code, &label)) {
    return Text_AfterFirst(format_two(t, ", ", label).c_str(), ", ");
  }
  return format_two(t, "", "");
}

std::string role_label(FamilyFile* file, std::uint32_t marriage, bool short_label) {
  // Kinds 3 and 4 are tested before the file's label, so a renamed marriage does not change their
  // wording. For other marriages the file's label is used even when the short form is asked for.
  if (union_kind(file, marriage))
    return text_of(short_label ? kStringUnionShort : kStringUnionRole);
  std::string label;
  if (file_label(file, GLB_MARRIAGE, &label)) return label;
  return text_of(short_label ? kStringMarriageShort : kStringMarriage);
}

std::string role_word(FamilyFile* file, std::uint32_t marriage, bool short_label, bool capital) {
  std::string word = role_label(file, marriage, short_label);
  // Just the first character changes case, and an empty label has none to change.
  if (!word.empty()) word[0] = Char_To(word[0], capital ? LCMAP_UPPERCASE : LCMAP_LOWERCASE);
  return word;
}

// Labels for custom codes. Parts 0 to 2 are the date, line and citations of a fact; a higher part
// has no label. Forms 1 and 4 of the line take the general line name, without the fact's label.
std::string custom_label_form(FamilyFile* file, unsigned code, int f, bool s) {
  const unsigned part = Field_GetPart(file, FIELDCODE(code));
  if (part > 2) return {};
  if (part == 1 && (f == 1 || f == 4)) return name(file, IND_LINE_0);
  if (s && part == 2 && (f == 3 || f == 4)) return text_of(kStringSourcesShort);
  char stored[kFileLabelChars + 1];
  Fact_StoredLabel(file, code, stored, sizeof stored);
  // The patterns for custom facts are stored under the three built-in codes from EXTENDED_DATE on,
  // one for each part, with form 7 as the short one. A fact without a stored label fills the
  // pattern with empty text.
  return format_one(Fact_NameForm(EXTENDED_DATE + part, s ? 7 : f), stored);
}

// Picks the wording of a label by code and form f; s asks for the short form. It starts from the
// program's name in form f, or form 7 when short, and each case then replaces that name or fills
// it as a pattern. Form 0 means no label at all.
std::string label_form(FamilyFile* file, unsigned code, std::uint32_t individual,
                       std::uint32_t marriage, int f, bool s) {
  if (f == 0) return {};
  if (Field_IsCustom(file, code)) return custom_label_form(file, code, f, s);
  const std::string t = Fact_NameForm(code, s ? 7 : f);
  std::string label;
  if (code >= IND_DATE_2 && code <= IND_DATE_14) {
    std::string text = t;
    if (f == 2) {
      // Joining and cutting at the first ", " swaps in the file's label: name "Baptism" with label
      // "Blessing" gives "Blessing", while "Born, died" would give "died, Blessing". When both
      // read the same the name is kept.
      if (file_label(file, code, &label) && !same_text(t, label)) {
        text = Text_AfterFirst(format_two("%s, %s", t, label).c_str(), ", ");
      }
    } else if (f == 5) {
      text = pattern_with_label(file, t, code);
    } else if (f == 1 || f == 3 || f == 4) {
      text = name(file, code);
    }
    // A label of the file has no short form of its own, so its first character serves: "Blessing"
    // gives "B", which label_with_case turns into "b". Otherwise form 7 is used.
    if (s) {
      if (file_label(file, code, &label)) {
        text = text.substr(0, 1);
      } else {
        text = Fact_NameForm(code, 7);
      }
    }
    return text;
  }
  const bool place_form = f == 1 || f == 3;
  const bool short_source = s && (f == 3 || f == 4);
  switch (code) {
    case IND_PARENTAGES_1:
    case IND_PARENTAGES_2:
      return s ? text_of(kStringRelationShort) : t;
    case IND_LINE_0:
    case IND_LINE_1:
      return place_form ? name(file, IND_LINE_0) : t;
    case IND_SOURCE_0:
    case IND_SOURCE_1:
    case IND_DEATH_CAUSE_SOURCE:
    case IND_MEDICAL_SOURCE:
    case MRG_SOURCE_0:
    case MRG_SOURCE_1:
    case IND_NAME_SOURCE:
      return short_source ? text_of(kStringSourcesShort) : t;
    case IND_HEIGHT:
    case IND_WEIGHT:
      // The short wording exists for form 3; in other short forms t already holds form 7.
      if (s && f == 3) return text_of(code == IND_HEIGHT ? kStringHeightShort : kStringWeightShort);
      // Form 5 has a metric variant, stored as form 6.
      if (f == 5 && metric(file)) return Fact_NameForm(code, 6);
      return t;
    case IND_STREET_1:
      return s ? text_of(kStringAddressShort) : t;
    case IND_REF_NUM:
      return s ? text_of(kStringRefShort) : t;
    case MRG_HUSBAND:
    case MRG_WIFE:
    case IND_SPOUSE: {
      if (!place_form) return t;
      std::string text = code == IND_SPOUSE ? t : name(file, code);
      // The kind overrides the name for all three codes, including a name the file itself gave to
      // husband or wife.
      const int kind = marriage_kind(file, marriage);
      if (kind == 3) text = text_of(kStringFriend);
      if (kind == 4) text = text_of(kStringPartner);
      return text;
    }
    case MRG_DATE_0:
      if (f == 1) return format_one(t, role_label(file, marriage, false));
      if (f == 3 && !s)
        return format_one(Fact_NameForm(code, 3), Fact_MarriedLabel(file, marriage));
      // A short form 4 is built from the married label just when the file names this code itself,
      // and is then cut to its first character. Without such a name the short form stays t.
      if (f == 4 && (!s || Fact_HasFileLabel(file, code))) {
        std::string text = format_one(Fact_NameForm(code, 4), name(file, GLB_MARRIED));
        return s ? text.substr(0, 1) : text;
      }
      return t;
    case MRG_DATE_1:
      if (f == 3 || f == 4) {
        // Form 4 passes marriage 0, so its word does not depend on the kind of this marriage; form
        // 3 uses the marriage given. The word starts with a capital in the long form and a small
        // letter in the short one.
        return format_one(t, role_word(file, f == 3 ? marriage : 0, s, !s));
      }
      return t;
    case MRG_DATE_2:
      if (f == 1 || f == 3 || f == 4) return name(file, MRG_DATE_2);
      if (f == 2) {
        if (file_label(file, MRG_DATE_2, &label) && !same_text(t, label)) {
          return Text_AfterFirst(format_two("%s1, %s2", t, label).c_str(), ", ");
        }
        return t;
      }
      if (f == 5) return pattern_with_label(file, t, MRG_DATE_2);
      return t;
    case MRG_LINE_0:
      if (f == 1) return format_one(t, role_label(file, marriage, false));
      if (f == 3) return name(file, IND_LINE_0);
      return t;
    case MRG_LINE_1:
      return f == 3 ? name(file, IND_LINE_0) : t;
    case MRG_LINE_2:
      // The user's name for the third marriage fact belongs to its date code, so its line and its
      // citations borrow the label of MRG_DATE_2.
      if (f == 5) return pattern_with_label(file, t, MRG_DATE_2);
      return f == 3 ? name(file, IND_LINE_0) : t;
    case MRG_SOURCE_2:
      if (f == 5) return pattern_with_label(file, t, MRG_DATE_2);
      return short_source ? text_of(kStringSourcesShort) : t;
    case MRG_STATUS:
      return s ? text_of(kStringStatusShort) : t;
    case MRG_KIND:
      return s ? text_of(kStringKindShort) : t;
    case MRG_REF_NUM:
      if (f == 3 || f == 4) {
        const std::string pattern = s ? text_of(kStringMrgRefShort) : Fact_NameForm(code, f);
        return format_one(pattern, role_word(file, f == 3 ? marriage : 0, s, !s));
      }
      return t;
    case RPT_AGEBIRTHFIRSTCHLD:
    case RPT_AGEBIRTHLASTCHLD:
    case RPT_AGEDEATH:
    case RPT_NUMCHILD:
      // The subtraction holds while these codes stay within the five that follow
      // RPT_AGEBIRTHFIRSTCHLD, itself included.
      return s ? text_of(kStringAgeShort[code - RPT_AGEBIRTHFIRSTCHLD]) : t;
    case RPT_AGEMRG:
      if (f == 3 || s) {
        const std::string pattern = s ? text_of(kStringAgeShort[3]) : Fact_NameForm(code, f);
        // Looked up for form 3 alone, where the kind of the first marriage decides the word.
        // Otherwise 0 selects the general marriage word.
        const std::uint32_t first =
            f == 3 && individual != 0 ? Ind_FirstMarriage(file, individual) : 0;
        return format_one(pattern, role_word(file, first, s, !s));
      }
      return t;
    case IND_HEIGHT_DIV:
    case IND_HEIGHT_MOD:
    case IND_WEIGHT_DIV:
    case IND_WEIGHT_MOD: {
      if (s) return text_of(kStringCityShort);
      // The metric unit word is stored one form after the imperial one. measure_text follows the
      // same rule when it asks for form 4 instead of 3.
      return metric(file) ? Fact_NameForm(code, f + 1) : t;
    }
    case IND_CITYSTZIP:
    case IND_ZIPCITY:
      return s ? text_of(kStringCityShort) : t;
    default:
      break;
  }
  if (code >= IND_LINE_2 && code <= IND_LINE_14) {
    // A fact's line code lies 15 above its date code, so IND_LINE_2 - 15 is IND_DATE_2, the code
    // that carries the file's label.
    if (f == 5) return pattern_with_label(file, t, code - 15);
    return place_form ? name(file, IND_LINE_0) : t;
  }
  if (code >= IND_SOURCE_2 && code <= IND_SOURCE_14) {
    // Citation codes lie 30 above the dates: IND_SOURCE_2 - 30 is IND_DATE_2.
    if (f == 5) return pattern_with_label(file, t, code - 30);
    return short_source ? text_of(kStringSourcesShort) : t;
  }
  return t;
}

std::string label_with_case(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                            unsigned code, int form, int short_label) {
  std::string label = label_form(file, code, individual, marriage, form, short_label != 0);
  // Single-character short labels are shown in lower case; longer ones keep the case label_form
  // gave them.
  if (short_label && label.size() == 1) label[0] = Char_To(label[0], LCMAP_LOWERCASE);
  return label;
}

std::string label_text(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                       unsigned code, int form, int colon, int short_label, int numbered,
                       std::uint32_t value_index) {
  std::string label = label_with_case(file, individual, marriage, code, form, short_label);
  // value_index counts from 0 but is shown from 1, so index 1 turns "Name" into "Name 2". With an
  // empty label the number stands alone, and form 0 stays empty so that a hidden label does not
  // gain a number.
  if (numbered && form != 0) {
    if (!label.empty()) label += Label(kLabelBlank);
    label += std::to_string(static_cast<unsigned long>(value_index) + 1);
  }
  if (colon && !label.empty()) label += Label(kLabelColon);
  return label;
}

// Label of one among several values of a field. The number follows the label without a blank, as
// in "Source2"; an empty label gives "(2)", and then no colon is added even if asked for.
std::string label_numbered(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                           unsigned code, int form, int colon, int short_label, int number) {
  std::string label = label_with_case(file, individual, marriage, code, form, short_label);
  if (label.empty()) return "(" + std::to_string(number) + ")";
  label += std::to_string(number);
  if (colon) label += Label(kLabelColon);
  return label;
}

}  // namespace

const char* Fact_LabelForm(FamilyFile* file, unsigned code, std::uint32_t individual,
                           std::uint32_t marriage, int form, int short_label) {
  static char buffer[kValueTextSize];
  return keep(buffer, label_form(file, code, individual, marriage, form, short_label != 0));
}

const char* Fact_LabelText(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                           unsigned code, int form, int colon, int short_label, int numbered,
                           std::uint32_t value_index) {
  static char buffer[kValueTextSize];
  return keep(buffer, label_text(file, individual, marriage, code, form, colon, short_label,
                                 numbered, value_index));
}

const char* Fact_LabelTextNumbered(FamilyFile* file, std::uint32_t individual,
                                   std::uint32_t marriage, unsigned code, int form, int colon,
                                   int short_label, int number) {
  static char buffer[kValueTextSize];
  return keep(buffer,
              label_numbered(file, individual, marriage, code, form, colon, short_label, number));
}

const char* Fact_CustomLabel(FamilyFile* file, unsigned code, int numbered,
                             std::uint32_t value_index) {
  static char buffer[kValueTextSize];
  const FACTNUM n = Fact_GetNumber(file, FIELDCODE(code));
  // Codes that belong to no fact get a fixed word of their own, since there is no fact label to
  // show.
  if (n >= kNoFact) {
    const unsigned id = code == IND_DEATH_CAUSE_SOURCE ? kStringDeathCauseSources
                        : code == IND_MEDICAL_SOURCE   ? kStringMedicalSources
                                                       : kStringFactWord;
    return keep(buffer, text_of(id));
  }
  if (Field_GetPart(file, FIELDCODE(code)) > 2) return keep(buffer, "");
  // Whichever part was asked for, the label is taken from the fact's date code, because name_of
  // returns the stored label for that part and a general name for the others.
  const FIELDCODE date = Fact_FieldForNumber(file, n, 0);
  return keep(buffer, label_text(file, 0, 0, date, 1, 0, 0, numbered, value_index));
}

const char* Fact_SpouseRoleLabel(FamilyFile* file, std::uint32_t marriage) {
  static char buffer[kValueTextSize];
  return keep(buffer, role_label(file, marriage, false));
}

const char* Fact_SpouseRoleLabelShort(FamilyFile* file, std::uint32_t marriage) {
  static char buffer[kValueTextSize];
  return keep(buffer, role_label(file, marriage, true));
}

// label_form calls this for MRG_DATE_0, so building a label can overwrite a result still held from
// here.
const char* Fact_MarriedLabel(FamilyFile* file, std::uint32_t marriage) {
  static char buffer[kValueTextSize];
  if (union_kind(file, marriage)) return keep(buffer, text_of(kStringUnionMarried));
  return keep(buffer, name(file, GLB_MARRIED));
}

const char* Fact_SpouseRoleWord(FamilyFile* file, std::uint32_t marriage, int short_label,
                                int capital) {
  static char buffer[kValueTextSize];
  return keep(buffer, role_word(file, marriage, short_label != 0, capital != 0));
}

// ---- Values.

namespace {

// These codes are read from the address owner instead of the individual. IND_EMAIL alone is not
// among them, so ind_value reads it from the individual.
bool is_address_code(unsigned code) {
  return (code >= IND_STREET_1 && code <= IND_PHONE) || code == IND_CITYSTZIP ||
         code == IND_ADDR_MULTILINE || code == IND_ZIPCITY || code == IND_PHONE_EMAIL;
}

std::string address_part(FamilyFile* file, std::uint32_t individual, unsigned code) {
  return line_text(file, Ind_GetFactLine(file, individual, code), code);
}

// State and postal code with two blanks, after the city and ", ".
std::string city_state_zip(FamilyFile* file, std::uint32_t individual) {
  const std::string city = address_part(file, individual, IND_CITY);
  const std::string state = address_part(file, individual, IND_STATE);
  const std::string zip = address_part(file, individual, IND_ZIP);
  // City "Provo", state "UT" and code "84601" give "Provo, UT  84601". Without a city the text
  // starts at the state, and with the city alone no comma is added.
  std::string rest = state;
  if (!state.empty() && !zip.empty()) rest += "  ";
  rest += zip;
  if (city.empty()) return rest;
  return rest.empty() ? city : city + ", " + rest;
}

// Builds the address as lines: the streets first, then city, postal code and country in a layout
// chosen by the string library's country. When no layout applies, the street lines are all that is
// returned.
std::string multiline_address(FamilyFile* file, std::uint32_t individual, std::uint32_t format) {
  std::string text;
  for (unsigned street : {IND_STREET_1, IND_STREET_2}) {
    const std::string line = address_part(file, individual, street);
    if (!line.empty()) text += line + kCrLf;
  }
  const std::string zip = address_part(file, individual, IND_ZIP);
  const std::string city = address_part(file, individual, IND_CITY);
  const std::string country = normalized(address_part(file, individual, IND_COUNTRY), format);
  if (DB_GetStringsMatch(file)) {
    const std::string line = normalized(city_state_zip(file, individual), format);
    if (!line.empty()) text += line + kCrLf;
    if (!country.empty()) text += country;
  }
  const std::string here = text_of(kStringCountry);
  const bool postcode_first = same_text(here, text_of(kStringCountryPostcodeFirst));
  if (postcode_first || same_text(here, text_of(kStringCountryPostcodeFirstOneBlank))) {
    // Taken before the postal code is added, so a city that follows street lines gets its leading
    // blanks even without a code. For "1010" and "Wien" the two layouts give "1010  Wien" and
    // "1010 Wien".
    const bool had_text = !text.empty();
    text += zip;
    if (!city.empty()) {
      if (had_text || !zip.empty()) text += postcode_first ? "  " : " ";
      text += city;
    }
    if (!country.empty()) text += kCrLf + country;
  }
  if (same_text(here, text_of(kStringCountryPostcodeLines))) {
    if (!text.empty() && (!zip.empty() || !city.empty() || !country.empty())) text += "\t\r\t\r\n";
    // The blank is written when both are present; with one missing, joining the two adds just the
    // other.
    if (!zip.empty() && !city.empty()) {
      text += zip + " " + city + kCrLf;
    } else if (!zip.empty() || !city.empty()) {
      text += zip + city + kCrLf;
    }
    text += country;
  }
  // The street and city lines each end in a line break. When nothing follows the last one it is
  // removed, so the address does not end with an empty line.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, kCrLf) == 0)
    text.resize(text.size() - 2);
  return text;
}

std::string ind_line(FamilyFile* file, std::uint32_t individual, unsigned code,
                     std::uint32_t format, std::uint32_t value_index) {
  switch (code) {
    case IND_CITYSTZIP:
      return normalized(city_state_zip(file, individual), format);
    case IND_ZIPCITY: {
      const std::string zip = address_part(file, individual, IND_ZIP);
      const std::string city = address_part(file, individual, IND_CITY);
      // The blank between code and city, like the line break between phone and e-mail below, is
      // added when both sides have text.
      return normalized(zip + (!zip.empty() && !city.empty() ? " " : "") + city, format);
    }
    case IND_PHONE_EMAIL: {
      const std::string phone = address_part(file, individual, IND_PHONE);
      const std::string mail = address_part(file, individual, IND_EMAIL);
      return normalized(phone + (!phone.empty() && !mail.empty() ? kCrLf : "") + mail, format);
    }
    case IND_ADDR_MULTILINE:
      return multiline_address(file, individual, format);
    default:
      break;
  }
  std::string text = line_text(file, Ind_GetFactLineEx(file, individual, code, value_index), code);
  // Place lines, state and country go through the place hook; streets, city, phone and other lines
  // are returned as stored.
  if ((code >= IND_LINE_0 && code <= IND_LINE_14) || code == IND_STATE || code == IND_COUNTRY) {
    text = normalized(text, format);
  }
  return text;
}

// A height or weight in the user's units: the large and small unit with their short words.
std::string measure_text(FamilyFile* file, std::uint32_t individual, unsigned code) {
  // Exactly zero stands for a measure that was not recorded.
  if (Ind_GetHeightWeight(file, individual, code) == 0.0f) return {};
  const unsigned div = code == IND_HEIGHT ? IND_HEIGHT_DIV : IND_WEIGHT_DIV;
  const int form = metric(file) ? 4 : 3;
  std::string text;
  // Relies on the MOD code following its DIV code directly. A part that is zero is left out, so 6
  // and 0 show the large unit alone and 0 and 11 the small unit alone.
  for (unsigned part : {div, div + 1}) {
    const std::uint32_t n = Ind_GetNumber(file, individual, part);
    if (n == 0) continue;
    if (!text.empty()) text += " ";
    text += std::to_string(n) + " " + Fact_NameForm(part, form);
  }
  return text;
}

// The name codes of relatives must stay contiguous; relative_of also needs them in the order
// father, mother, spouse, since it compares with the last code of each.
bool is_relative_code(unsigned code) { return code >= IND_FATHER && code <= IND_SPOUSE_AKA; }

// The father, mother or spouse (in the preferred marriage) whose name a name code shows.
std::uint32_t relative_of(FamilyFile* file, std::uint32_t individual, unsigned code) {
  if (code <= IND_FATHER_AKA) return Ind_GetFather(file, individual, 0);
  if (code <= IND_MOTHER_AKA) return Ind_GetMother(file, individual, 0);
  return Ind_GetSpouse(file, individual, IND_SPOUSE);
}

std::int32_t upper_surname_format(std::int32_t format) {
  // Moves 1-7 to 8-14 and 15-21 to 22-28, and leaves other formats as they are.
  return (format >= 1 && format <= 7) || (format >= 15 && format <= 21) ? format + 7 : format;
}

std::string name_text(FamilyFile* file, std::uint32_t individual, unsigned code,
                      int use_alternative, std::uint32_t alternative_number, std::uint32_t format,
                      std::uint32_t name_flags, int alias_flag, std::uint32_t value_index) {
  FmtRecord record = FmtRec_Defaults();
  const bool aka = code == IND_AKA;
  if (aka) {
    // IND_AKA asks for an alternative name by its own code, so the caller's alternative number
    // must not pick another one.
    alias_flag = 0;
    alternative_number = 0;
  }
  FmtRec_SetBit0(&record, aka ? 1 : use_alternative);
  FmtRec_SetNumber(&record, static_cast<std::uint16_t>(alternative_number));
  const std::int32_t name_format = static_cast<std::int32_t>(format & 0x07FFFFFF);
  // Set when the mapping leaves the format unchanged: 10 stays 10 and sets the bit, 3 becomes 10
  // and clears it. Formats outside both ranges, 0 included, set it too.
  FmtRec_SetBit1(&record, upper_surname_format(name_format) == name_format);
  unsigned char* block = FmtRec_FirstBlock(&record);
  FmtBlock_SetKind(block, (name_flags & kNameFlagShortKind) ? 3 : 0);
  FmtBlock_SetMode(block, 0);
  // The low 27 bits carry the format. Bit 27 is taken from name_flags, and anything the caller had
  // in the higher bits of format is dropped.
  FmtBlock_SetWord(block, (format & 0x07FFFFFF) | ((name_flags & kNameFlagBit27) ? 1u << 27 : 0));
  (void)alias_flag;

  // Whose name: the father's, the mother's, the spouse's in the preferred marriage, or the
  // individual's own.
  std::uint32_t person = individual;
  bool alias = aka || use_alternative;
  std::uint32_t index = value_index;
  if (is_relative_code(code)) {
    // For a relative the code decides whether the alternative name is read, overriding
    // use_alternative. value_index counts the individual's values, so the relative is read at
    // index 0.
    person = relative_of(file, individual, code);
    alias = code == IND_FATHER_AKA || code == IND_MOTHER_AKA || code == IND_SPOUSE_AKA;
    index = 0;
  }
  if (person == 0) return {};
  // The preferred marriage itself (its id), not its position in the list.
  const std::uint32_t marriage = Ind_GetPreferredMarriage(file, person);
  char out[kValueTextSize] = {};
  // A Name_Sentence hook produces the whole text, including that for IND_PARENTS. The code below
  // it is the plain fallback for when no hook is set.
  if (const auto sentence = Data_Hooks().Name_Sentence; sentence != nullptr) {
    sentence(file, person, marriage, code, &record, index, out, sizeof out);
    return out;
  }
  if (code == IND_PARENTS) {
    std::string both;
    for (unsigned parent : {IND_FATHER, IND_MOTHER}) {
      // Calls itself once for each parent, without alternatives. A missing parent gives an empty
      // text and is skipped, so the conjunction appears just between two names.
      const std::string one = name_text(file, individual, parent, 0, 0, format, name_flags, 0, 0);
      if (one.empty()) continue;
      // No blanks are added here; any around the conjunction have to be part of the string.
      if (!both.empty()) both += text_of(kStringAnd);
      both += one;
    }
    return both;
  }
  StoredName stored{};
  Ind_GetNameEx(file, person, alias ? IND_AKA : IND_NAME, stored.bytes, index);
  Name_Format(&stored, nullptr, out, sizeof out, name_format, 0);
  return out;
}

}  // namespace

namespace {
// Number of values Fact_Text has to show: 0 without a record, the number of citations for a
// citation list, and 1 for any other type even when the field is empty.
std::uint16_t value_count(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
                          std::uint32_t value_index) {
  if (record == 0) return 0;
  if (Field_GetValueType(file, code) != kValueCitationList) return 1;
  const std::uint32_t count =
      marriage
          ? Citation_CountMrg(file, record, FIELDCODE(code), value_index, kCitationListGeneral)
          : Citation_CountInd(file, record, FIELDCODE(code), value_index, kCitationListGeneral);
  // Clamped because a plain cast would wrap: 65536 citations would become 0.
  return std::uint16_t(std::min<std::uint32_t>(count, 0xFFFF));
}
}  // namespace

std::uint16_t Fact_IndValueCount(FamilyFile* file, std::uint32_t individual, unsigned code,
                                 std::uint32_t value_index) {
  return value_count(file, individual, 0, code, value_index);
}

std::uint16_t Fact_MrgValueCount(FamilyFile* file, std::uint32_t marriage, unsigned code,
                                 std::uint32_t value_index) {
  return value_count(file, marriage, 1, code, value_index);
}

namespace {

std::string ind_value(FamilyFile* file, std::uint32_t individual, unsigned code,
                      int use_alternative, std::uint32_t alternative_number, std::uint32_t format,
                      std::uint32_t name_flags, int alias_flag, std::uint32_t number,
                      std::uint32_t value_index) {
  if (individual == 0) return {};
  if (is_address_code(code)) {
    // The owner may be a spouse or parent when the individual has no address, and an e-mail by
    // itself does not count as one. If nobody has an address the individual comes back, and its
    // empty parts give an empty value.
    individual = Ind_FindAddressOwner(file, individual, nullptr, 0);
    if (individual == 0) return {};
  }
  const FieldValueType type = Field_GetValueType(file, code);
  // Numbers count from 1, and just citation lists have a second value; any other type answers
  // number 2 with nothing.
  if (type != kValueCitationList && number != 1) return {};
  switch (type) {
    case kValueDate:
      return date_text(file, Ind_GetFactDateEx(file, individual, code, value_index), format);
    case kValueMeasure:
      return measure_text(file, individual, code);
    case kValueParentRelation:
      // Without recorded parents there is no relation to describe, so the stored parentage is not
      // turned into words.
      if (Ind_GetParentsCount(file, individual) == 0) return {};
      return FldValue_ParentageText(Ind_GetParentage(file, individual, code, 1), format == 0);
    case kValueTextLine:
      return ind_line(file, individual, code, format, value_index);
    case kValuePersonalName:
      return name_text(file, individual, code, use_alternative, alternative_number, format,
                       name_flags, alias_flag, value_index);
    case kValueRefNumber:
      // A nonzero format yields a fixed row of stars in place of the number; the ages and the
      // child count do the same with five.
      if (format != 0) return stars(12);
      return ref_num_text(file, Ind_GetRefNum(file, individual, code), individual, 0);
    case kValueSex:
      return FldValue_SexText(Ind_GetSex(file, individual, code), format == 0);
    case kValueCitationList:
      return citation_text(file, individual, 0, code, number, value_index, format);
    case kValueTitle: {
      char16_t title[kTitleCells] = {};
      return narrow_text(Ind_GetTitle(file, individual, code, title));
    }
    default:
      return {};
  }
}

std::string mrg_value(FamilyFile* file, std::uint32_t marriage, unsigned code, std::uint32_t format,
                      std::uint32_t number, std::uint32_t value_index) {
  if (marriage == 0) return {};
  const FieldValueType type = Field_GetValueType(file, code);
  if (type != kValueCitationList && number != 1) return {};
  const int index = static_cast<int>(value_index);
  switch (type) {
    case kValueDate:
      return date_text(file, Mrg_GetFactDateEx(file, marriage, code, index), format);
    case kValueTextLine: {
      std::string text = line_text(file, Mrg_GetFactLineEx(file, marriage, code, index), code);
      return code >= MRG_LINE_0 && code <= MRG_LINE_2 ? normalized(text, format) : text;
    }
    case kValueMarriageKind: {
      const int kind = Mrg_GetKind(file, marriage, code);
      // Kind 0 counts as no value, as status 3 does below. Fact_Text then labels the field with
      // its empty_label_form.
      return kind == 0 ? std::string() : FldValue_KindText(kind, format == 0);
    }
    case kValueMarriageStatus: {
      const int status = Mrg_GetStatus(file, marriage, code);
      return status == 3 ? std::string() : FldValue_StatusText(status, format == 0);
    }
    case kValueRefNumber: {
      if (format != 0) return stars(12);
      char16_t stored[kMrgRefNumCells] = {};
      return ref_num_text(file, Mrg_GetRefNum(file, marriage, code, stored), marriage, 1);
    }
    case kValueCitationList:
      return citation_text(file, marriage, 1, code, number, value_index, format);
    default:
      return {};
  }
}

std::string attch_value(FamilyFile* file, std::uint32_t attachment, unsigned code,
                        std::uint32_t format, std::uint32_t number) {
  if (number != 1 || attachment == 0) return {};
  switch (Field_GetValueType(file, code)) {
    case kValueDate:
      return date_text(file, Attch_GetDateOrigin(file, attachment, code), format);
    case kValueTextLine:
      return line_text(file, Attch_GetTextChain(file, attachment, code), code);
    default:
      return {};
  }
}

// Age of the individual at an event: the birth of the first or last child, its own death or its
// first marriage. Each case finds the date of its event, and one shared calculation turns that
// date into text.
std::string age_text(FamilyFile* file, std::uint32_t individual, unsigned code,
                     std::uint32_t format) {
  if (individual == 0) return {};
  if (format != 0) return stars(5);
  PackedDate date = DateEmpty();
  std::uint32_t other = 0;
  switch (code) {
    case RPT_AGEBIRTHFIRSTCHLD:
    case RPT_AGEBIRTHLASTCHLD:
      other = code == RPT_AGEBIRTHFIRSTCHLD ? Ind_FirstBornChild(file, individual)
                                            : Ind_LastBornChild(file, individual);
      // With no child, or no marriage in the default case, the date stays empty and is handed on
      // like that to Fact_AgeAtDate.
      if (other != 0) date = Ind_GetFactDate(file, other, IND_DATE_0);
      break;
    case RPT_AGEDEATH:
      date = Ind_GetFactDate(file, individual, IND_DATE_1);
      break;
    default:
      other = Ind_FirstMarriage(file, individual);
      if (other != 0) date = Mrg_GetFactDate(file, other, MRG_DATE_0);
      break;
  }
  std::uint16_t status = 0;
  const int age = Fact_AgeAtDate(file, individual, date_low(date), date_high(date), &status);
  // A missing date is tested first and shows nothing at all; a date from which no age can be
  // computed shows the unknown text. Reversing the two could print that text for events that were
  // not recorded.
  if (status & kAgeNoDate) return {};
  if (status & kAgeNotComputable) return text_of(kStringAgeUnknown);
  return format_one(text_of((status & kAgeApproximate) ? kStringAgeApproximate : kStringAge),
                    std::to_string(age));
}

std::string other_value(FamilyFile* file, std::uint32_t individual, unsigned code,
                        std::uint32_t format, std::uint32_t number) {
  if (number != 1) return {};
  switch (code) {
    case RPT_NUMCHILD: {
      // Tested before the individual, so the stars appear even without one; age_text checks in the
      // opposite order.
      if (format != 0) return stars(5);
      if (individual == 0) return {};
      const std::uint32_t n = Ind_CountDistinctChildren(file, individual);
      // No children gives an empty text, not "0".
      return n == 0 ? std::string() : std::to_string(n);
    }
    case RPT_AGEBIRTHFIRSTCHLD:
    case RPT_AGEBIRTHLASTCHLD:
    case RPT_AGEDEATH:
    case RPT_AGEMRG:
      return age_text(file, individual, code, format);
    default:
      return {};
  }
}

}  // namespace

const char* Fact_IndValueText(FamilyFile* file, std::uint32_t individual, unsigned code,
                              int use_alternative, std::uint32_t alternative_number,
                              std::uint32_t format, std::uint32_t name_flags, int alias_flag,
                              std::uint32_t number, std::uint32_t value_index) {
  static char buffer[kValueTextSize];
  return keep(buffer, ind_value(file, individual, code, use_alternative, alternative_number, format,
                                name_flags, alias_flag, number, value_index));
}

const char* Fact_MrgValueText(FamilyFile* file, std::uint32_t marriage, unsigned code,
                              std::uint32_t format, std::uint32_t number,
                              std::uint32_t value_index) {
  static char buffer[kValueTextSize];
  return keep(buffer, mrg_value(file, marriage, code, format, number, value_index));
}

const char* Fact_AttchValueText(FamilyFile* file, std::uint32_t attachment, unsigned code,
                                std::uint32_t format, std::uint32_t number) {
  static char buffer[kValueTextSize];
  return keep(buffer, attch_value(file, attachment, code, format, number));
}

const char* Fact_OtherValueText(FamilyFile* file, std::uint32_t individual, std::uint32_t,
                                unsigned code, std::uint32_t format, std::uint32_t number) {
  static char buffer[kValueTextSize];
  return keep(buffer, other_value(file, individual, code, format, number));
}

// Builds label and value of a field, once for each citation of a citation list and once for any
// other field. The value comes from code or its alternative, while the label is chosen separately
// by label_code, so the two need not name the same field.
const char* Fact_Text(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                      int use_alternative, std::uint32_t alternative_number,
                      unsigned alternative_code, unsigned code, std::uint32_t format, int colon,
                      unsigned label_code, int label_form, int empty_label_form, int short_label,
                      std::uint32_t name_flags, int alias_flag, int numbered,
                      std::uint32_t value_index) {
  static char buffer[kFullTextSize];
  // The alternative code replaces code when an alternative is wanted but none is numbered. With
  // use_alternative set and number 2, code stays and the number goes on to the name formatting.
  const unsigned v = use_alternative && alternative_number == 0 ? alternative_code : code;
  const FieldRecordClass record_class = Field_GetRecordClass(file, v);
  std::uint32_t count = 1;
  if (record_class == kRecordClassMarriage) {
    count = Fact_MrgValueCount(file, marriage, v, value_index);
  } else if (record_class == kRecordClassIndividual) {
    count = Fact_IndValueCount(file, individual, v, value_index);
  }
  std::string text;
  // The first round runs even when the count is 0, so a field without a value can still show its
  // label.
  for (std::uint32_t i = 1; i == 1 || i <= count; ++i) {
    if (i >= 2) {
      // Values are separated by line breaks unless the one-line flag is set; kFieldTextCommas has
      // an effect only together with that flag.
      if (!(format & kFieldTextOneLine)) {
        text += kCrLf;
      } else {
        text += (format & kFieldTextCommas) ? ", " : " ";
      }
    }
    std::string value;
    switch (record_class) {
      case kRecordClassMarriage:
        value = mrg_value(file, marriage, v, format, i, value_index);
        break;
      case kRecordClassAttachment:
        // For attachment fields the individual argument carries the attachment's number.
        value = attch_value(file, individual, v, format, i);
        break;
      case kRecordClassIndividual:
        value = ind_value(file, individual, v, use_alternative, alternative_number, format,
                          name_flags, alias_flag, i, value_index);
        break;
      default:
        value = other_value(file, individual, v, format, i);
        break;
    }
    std::string label;
    if (!value.empty()) {
      // Several values get numbered labels: two citations A and B labelled "Src", without a colon,
      // come out as "Src1 A" and "Src2 B". A single value keeps the plain label.
      label = count < 2 ? label_text(file, individual, marriage, label_code, label_form, colon,
                                     short_label, numbered, value_index)
                        : label_numbered(file, individual, marriage, label_code, label_form, colon,
                                         short_label, static_cast<int>(i));
    } else if (label_code != IND_FATHER && label_code != IND_MOTHER) {
      // An empty value is labelled in its own form, where 0 hides the label. Father and mother
      // labels are left out entirely when there is no value.
      label = label_text(file, individual, marriage, label_code, empty_label_form, colon,
                         short_label, numbered, value_index);
    }
    text += label;
    if (!label.empty() && !value.empty()) text += Label(kLabelBlank);
    text += value;
    // keep cuts the text to the buffer anyway, so reading further citations would be wasted work.
    if (text.size() >= kFullTextSize) break;
  }
  return keep(buffer, text);
}

// ---- Text helpers.

const char* Line_Text(FamilyFile* file, std::uint32_t chain, unsigned code) {
  static char buffer[kValueTextSize];
  return keep(buffer, line_text(file, chain, code));
}

const char* Text_AfterFirst(const char* text, const char* separator) {
  static char buffer[kValueTextSize];
  // Copied before anything is written, so text may itself be an earlier result held in this
  // function's buffer.
  const std::string whole = text != nullptr ? text : "";
  const std::size_t at =
      separator != nullptr && separator[0] != 0 ? whole.find(separator) : std::string::npos;
  // "a, b, c" cut at ", " gives "b, c". A separator that is null, empty or not found leaves the
  // whole text.
  return keep(buffer, at == std::string::npos ? whole : whole.substr(at + std::strlen(separator)));
}

// The caller must provide n + 1 bytes, as no size is passed. With n zero or negative just the
// terminator is written.
void Text_Stars(char* buffer, int n) {
  if (buffer == nullptr) return;
  for (int i = 0; i < n; ++i) buffer[i] = '*';
  buffer[n > 0 ? n : 0] = 0;
}
