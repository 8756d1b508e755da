// Fact display texts. The values the field-text layer already writes (dates, lines, keywords,
// reference numbers) are taken from it; what differs here is the one shared buffer, the metric
// numbers of heights and weights, stored names as typed, and the couple formats.
#include "app/records/fact_display.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/names/couple_name.h"
#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/records/record_view.h"
#include "app/store/attachment.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// A date's display text is at most 50 bytes.
constexpr std::uint16_t kDisplayDateSize = 51;

// Holds the text that the display functions here return as a pointer. A result lasts until the
// next call that uses the buffer, so a caller that needs two texts at once must copy the first.
std::unique_ptr<char[]> shared_buffer;
// Serves before FactText_InitBuffer and after FactText_FreeBuffer, so that callers get storage at
// those times too.
char fallback_buffer[kFactTextBufferSize];

char* buffer() { return shared_buffer ? shared_buffer.get() : fallback_buffer; }

// The text comes as a std::string with its own storage. FactText_Buffer empties the shared buffer
// first, so a bare pointer into it would be blank before it was copied. A longer text is cut to
// kFactTextBufferSize - 1 bytes.
char* put(const std::string& text) {
  char* out = FactText_Buffer();
  std::snprintf(out, kFactTextBufferSize, "%s", text.c_str());
  return out;
}

// A stored value other than kMeasureEnglish counts as metric, so an unexpected number still
// selects one of the two systems.
std::uint32_t measure_system(FamilyFile* file) {
  return Prefs_GetMeasureSystemRaw(file) == kMeasureEnglish ? kMeasureEnglish : kMeasureMetric;
}

StoredName stored_name(FamilyFile* file, std::uint32_t individual, unsigned code,
                       std::uint32_t value_index) {
  // The name starts zeroed, so individual 0 gives a zeroed name and no record is read.
  StoredName name{};
  if (individual != 0) Ind_GetNameEx(file, individual, code, name.bytes, value_index);
  return name;
}

// IND_AKA when asked for and not empty, else IND_NAME.
StoredName chosen_name(FamilyFile* file, std::uint32_t individual, int use_alternative,
                       std::uint32_t value_index) {
  if (use_alternative) {
    StoredName aka = stored_name(file, individual, IND_AKA, value_index);
    if (!Name_IsEmpty(&aka)) return aka;
  }
  return stored_name(file, individual, IND_NAME, value_index);
}

// Metric writes a height or weight as one number, so both part codes of a measure give the same
// whole text: a stored 175 is "1.75" for IND_HEIGHT_DIV and for IND_HEIGHT_MOD, where the
// separator is a point.
std::string metric_number(FamilyFile* file, std::uint32_t individual, unsigned code) {
  char text[32] = {};
  switch (code) {
    case IND_HEIGHT_DIV:
    case IND_HEIGHT_MOD:
      FactText_MetricHeight(Ind_GetHeightWeight(file, individual, IND_HEIGHT), text, sizeof text);
      return text;
    case IND_WEIGHT_DIV:
    case IND_WEIGHT_MOD:
      FactText_MetricWeight(Ind_GetHeightWeight(file, individual, IND_WEIGHT), text, sizeof text);
      return text;
    default:
      return std::to_string(Ind_GetNumber(file, individual, code));
  }
}

std::string measure(FamilyFile* file, std::uint32_t individual, unsigned code) {
  // A stored 0 means no measure. Without this test it would be written out as a height or weight
  // of zero.
  if (Ind_GetHeightWeight(file, individual, code) == 0.0f) return {};
  char text[kValueTextSize] = {};
  if (measure_system(file) == kMeasureEnglish)
    Ind_MeasureText(file, individual, code, text, sizeof text);
  else
    Ind_MeasureTextDecimal(file, individual, code, text, sizeof text);
  return text;
}

// A date as the file shows it: in its own date format and with its double years.
std::string date_text(FamilyFile* file, PackedDate date) {
  char text[kDisplayDateSize] = {};
  return DateToString(file, date, text, sizeof text);
}

std::string ind_text(FamilyFile* file, std::uint32_t individual, unsigned code,
                     std::uint16_t value_index) {
  // The field's value type chooses the reader. A type without a case, citation lists among them,
  // gives an empty text.
  switch (Field_GetValueType(file, code)) {
    case kValueNumber:
      // Only the height and weight parts differ between the two branches; for another number code
      // metric_number gives the same plain digits.
      if (measure_system(file) == kMeasureEnglish || code == IND_PREF_MRG)
        return std::to_string(Ind_GetNumber(file, individual, code));
      return metric_number(file, individual, code);
    case kValueMeasure:
      return measure(file, individual, code);
    case kValuePersonalName: {
      StoredName name = stored_name(file, individual, code, value_index);
      char text[kStoredNameBytes] = {};
      return Name_GetText(&name, text);
    }
    case kValueDate:
      return date_text(file, Ind_GetFactDateEx(file, individual, code, value_index));
    case kValueTextLine:
    case kValueRefNumber:
    case kValueSex:
    case kValueTitle:
      return Fact_IndValueText(file, individual, code, 0, 0, 0, 0, 0, 1, value_index);
    default:
      return {};
  }
}

}  // namespace

void FactText_InitBuffer() {
  // A second call keeps the first buffer, so pointers already handed out stay valid.
  if (shared_buffer) return;
  shared_buffer.reset(new (std::nothrow) char[kFactTextBufferSize]);
  if (!shared_buffer) Error(kErrHeapExhausted, 0);
  shared_buffer[0] = '\0';
}

// Pointers into the allocated buffer are dead after this; later calls are served from the
// fallback.
void FactText_FreeBuffer() { shared_buffer.reset(); }

// Because the buffer is emptied here, a caller with nothing to show can return the result at once
// as an empty text. The same step wipes the text an earlier call returned.
char* FactText_Buffer() {
  char* out = buffer();
  out[0] = '\0';
  return out;
}

void FactText_MetricHeight(float centimetres, char* out, std::size_t size) {
  // Turns centimetres into metres: 175 gives "1.75". From 10 metres up one decimal is written, so
  // 1234 gives "12.3".
  const double h = centimetres / 100.0;
  if (size == 0) return;
  out[0] = '\0';
  // Below half a centimetre two decimals would show 0.00, so the text stays empty.
  if (h < 0.005) return;
  std::snprintf(out, size, h >= 10.0 ? "%1.1f" : "%.2f", h);
  Locale_PointToSeparator(out);
}

void FactText_MetricWeight(float grams, char* out, std::size_t size) {
  // Turns grams into kilograms: 72000 gives "72" and 72500 gives "72.5". Only an exact whole
  // number loses its decimal, so 72040 gives "72.0".
  const double w = grams / 1000.0;
  if (size == 0) return;
  out[0] = '\0';
  // Below 50 grams the text stays empty instead of showing a weight near zero.
  if (w < 0.05) return;
  std::snprintf(out, size, w == std::floor(w + 0.5) ? "%.0f" : "%.1f", w);
  Locale_PointToSeparator(out);
}

char* Ind_GetFactText(FamilyFile* file, std::uint32_t individual, unsigned code,
                      std::uint16_t value_index) {
  if (individual == 0) return FactText_Buffer();
  return put(ind_text(file, individual, code, value_index));
}

// Answers for fewer value types than Ind_GetFactText: numbers, measures, names and citation lists
// give an empty text here, as does marriage 0.
char* Mrg_GetFactText(FamilyFile* file, std::uint32_t marriage, unsigned code,
                      std::uint16_t value_index) {
  if (marriage == 0) return FactText_Buffer();
  switch (Field_GetValueType(file, code)) {
    case kValueDate:
      return put(date_text(file, Mrg_GetFactDateEx(file, marriage, code, value_index)));
    case kValueTextLine:
    case kValueMarriageKind:
    case kValueMarriageStatus:
    case kValueRefNumber:
      return put(Fact_MrgValueText(file, marriage, code, 0, 1, value_index));
    default:
      return FactText_Buffer();
  }
}

char* Rec_GetFieldText(FamilyFile* file, std::uint32_t attachment, unsigned code) {
  if (attachment == 0) return FactText_Buffer();
  switch (Field_GetValueType(file, code)) {
    case kValueDate: {
      char text[kValueTextSize] = {};
      return put(
          DateToString(file, Attch_GetDateOrigin(file, attachment, code), text, sizeof text));
    }
    case kValueTextLine:
      return put(Line_Text(file, Attch_GetTextChain(file, attachment, code), code));
    default:
      return FactText_Buffer();
  }
}

namespace {
char* citation_text(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
                    std::uint16_t n, std::uint16_t value_index) {
  char* out = FactText_Buffer();
  // The citation writer is reached through a hook and fills the shared buffer directly. While the
  // hook is unset the answer is the empty text. The pointer is fetched once, so the test and the
  // call use the same one.
  const auto text = Data_Hooks().Citation_Text;
  if (record == 0 || text == nullptr || Field_GetValueType(file, code) != kValueCitationList)
    return out;
  text(file, record, marriage, code, n, value_index, 0, out, kFactTextBufferSize);
  return out;
}
}  // namespace

char* Ind_GetCitationText(FamilyFile* file, std::uint32_t individual, unsigned code,
                          std::uint16_t n, std::uint16_t value_index) {
  // The 0 tells the hook that the record is an individual; the marriage version passes 1.
  return citation_text(file, individual, 0, code, n, value_index);
}

char* Mrg_GetCitationText(FamilyFile* file, std::uint32_t marriage, unsigned code, std::uint16_t n,
                          std::uint16_t value_index) {
  return citation_text(file, marriage, 1, code, n, value_index);
}

std::uint16_t Ind_FieldCitationCount(FamilyFile* file, std::uint32_t individual, unsigned code,
                                     std::uint16_t value_index) {
  return Fact_IndValueCount(file, individual, code, value_index);
}

std::uint16_t Mrg_FieldCitationCount(FamilyFile* file, std::uint32_t marriage, unsigned code,
                                     std::uint16_t value_index) {
  return Fact_MrgValueCount(file, marriage, code, value_index);
}

// True only for a reference number field in a file with automatic numbering on; with it off, a
// missing number answers false too. Individual 0 counts as having no number.
bool Ind_RefNumIsEmpty(FamilyFile* file, std::uint32_t individual, unsigned code) {
  if (Field_GetValueType(file, code) != kValueRefNumber) return false;
  if (!Prefs_GetIndRefNumAuto(file)) return false;
  const char16_t* stored = individual != 0 ? Ind_GetRefNum(file, individual, code) : nullptr;
  return stored == nullptr || stored[0] == u'\0';
}

bool Mrg_RefNumIsEmpty(FamilyFile* file, std::uint32_t marriage, unsigned code) {
  if (Field_GetValueType(file, code) != kValueRefNumber) return false;
  if (!Prefs_GetMrgRefNumAuto(file)) return false;
  if (marriage == 0) return true;
  // Room lent to Mrg_GetRefNum for the number; the result is examined before this local buffer
  // goes away.
  char16_t stored[kMrgRefNumCells] = {};
  const char16_t* text = Mrg_GetRefNum(file, marriage, code, stored);
  return text == nullptr || text[0] == u'\0';
}

// Looks at the date and citation parts that belong to the same value as the text line. A true
// answer says nothing about the line itself, which may be empty. Other value types answer false
// before any part is read.
bool Ind_FactNoDateNoCitation(FamilyFile* file, std::uint32_t individual, unsigned code,
                              std::uint16_t value_index, int value_type) {
  if (value_type != kValueTextLine) return false;
  const FIELDCODE date = Field_FactPart(file, static_cast<FIELDCODE>(code), kValueDate);
  const FIELDCODE citation = Field_FactPart(file, static_cast<FIELDCODE>(code), kValueCitationList);
  // This overwrites the shared buffer, so a text the caller still holds from an earlier call is
  // lost. The marriage version does the same.
  if (Ind_GetFactText(file, individual, date, value_index)[0] != '\0') return false;
  return Ind_FieldCitationCount(file, individual, citation, value_index) == 0;
}

bool Mrg_FactNoDateNoCitation(FamilyFile* file, std::uint32_t marriage, unsigned code,
                              std::uint16_t value_index, int value_type) {
  if (value_type != kValueTextLine) return false;
  const FIELDCODE date = Field_FactPart(file, static_cast<FIELDCODE>(code), kValueDate);
  const FIELDCODE citation = Field_FactPart(file, static_cast<FIELDCODE>(code), kValueCitationList);
  if (Mrg_GetFactText(file, marriage, date, value_index)[0] != '\0') return false;
  return Mrg_FieldCitationCount(file, marriage, citation, value_index) == 0;
}

char* Ind_FormatName(FamilyFile* file, std::uint32_t individual, int use_alternative,
                     std::int32_t name_format, std::uint32_t flags, std::uint16_t value_index) {
  char* out = FactText_Buffer();
  // Nonzero flags ask for the missing-name text here; for a real individual the same yes or no is
  // passed on to Name_Format.
  if (individual == 0) {
    if (flags != 0) std::snprintf(out, kValueTextSize, "%s", String_Load(kStringMissingName));
    return out;
  }
  const StoredName name = chosen_name(file, individual, use_alternative, value_index);
  Name_Format(&name, nullptr, out, kValueTextSize, name_format, flags != 0);
  return out;
}

char* Ind_GetNameParts(FamilyFile* file, std::uint32_t individual, int use_alternative,
                       int placeholder, std::uint16_t value_index, char* first, char* middle,
                       char* surname, char* suffix) {
  char* out = FactText_Buffer();
  // The four parts are emptied before any return, so the caller can read them in either case. The
  // returned text holds the placeholder for individual 0 when it was asked for; for a real
  // individual it is empty and the parts carry the name.
  first[0] = middle[0] = surname[0] = suffix[0] = '\0';
  if (individual == 0) {
    if (placeholder) std::snprintf(out, kValueTextSize, "%s", String_Load(kStringMissingName));
    return out;
  }
  const StoredName name = chosen_name(file, individual, use_alternative, value_index);
  // The four buffers come without sizes, so the caller must supply room for the longest part a
  // stored name can have.
  Name_GetParts(&name, first, middle, surname, suffix);
  return out;
}

// Which names a couple is written with:
//   marriage, no individual:  both names as a couple
//   marriage, the wife:       the husband's name with hers as alternative, in her name style
//   marriage, another person: the husband's name
//   no marriage, individual:  the individual's name
// Alternatives mode 0 takes each person's alternative name where there is one; mode 1 shows it
// as a nickname.
namespace {

// The roles once the marriage's husband and wife are known (marriage != 0).
CoupleNameRoles roles_of(CoupleNameRoles roles, std::uint32_t husband, std::uint32_t wife,
                         std::uint32_t individual) {
  // With husband 5 and wife 6, individual 0 gives both names, 6 gives his name with hers as
  // alternative, and 5 or 9 gives his name alone. The second person is set only for the forms that
  // write her name.
  roles.first = husband;
  // The husband's name alone: neither her name nor the marriage's kind is needed.
  if (individual != 0 && individual != wife) {
    roles.form = kCoupleNameAlone;
    return roles;
  }
  roles.form = individual == 0 ? kCoupleNameBoth : kCoupleNameWithHers;
  roles.second = wife;
  return roles;
}

// The roles that need no marriage read: *done when they are the answer.
CoupleNameRoles first_roles(std::uint32_t marriage, std::uint32_t individual, int alternatives,
                            int mode, bool* done) {
  CoupleNameRoles roles;
  *done = true;
  // Another mode combined with alternatives gets the roles just as constructed, without a read of
  // the marriage.
  if (alternatives && mode != 0 && mode != 1) return roles;
  // At most one of these two flags is set, and neither is when alternatives is 0, whatever the
  // mode.
  roles.nickname = alternatives && mode == 1;
  roles.chosen = alternatives && mode == 0;
  if (marriage == 0) {
    if (individual == 0) return roles;
    roles.form = kCoupleNameAlone;
    roles.first = individual;
    return roles;
  }
  *done = false;
  return roles;
}

}  // namespace

// Reads the marriage only when first_roles could not decide. Mrg_CoupleNameRolesOf takes the same
// decision from a record view; as both use the same two helpers, a changed rule reaches both.
CoupleNameRoles Mrg_CoupleNameRoles(FamilyFile* file, std::uint32_t marriage,
                                    std::uint32_t individual, int alternatives, int mode) {
  bool done = false;
  const CoupleNameRoles roles = first_roles(marriage, individual, alternatives, mode, &done);
  if (done) return roles;
  const std::uint32_t husband = Mrg_GetHusband(file, marriage);
  return roles_of(roles, husband, Mrg_GetWife(file, marriage), individual);
}

CoupleNameRoles Mrg_CoupleNameRolesOf(const MrgRecordView& marriage, std::uint32_t individual,
                                      int alternatives, int mode) {
  bool done = false;
  const CoupleNameRoles roles = first_roles(marriage.id, individual, alternatives, mode, &done);
  if (done) return roles;
  return roles_of(roles, MrgView_Husband(marriage), MrgView_Wife(marriage), individual);
}

void Mrg_ReadCoupleNames(FamilyFile* file, std::uint32_t person, const CoupleNameRoles& roles,
                         CoupleNamePerson* out) {
  const StoredName name = chosen_name(file, person, roles.chosen, 0);
  Name_ReadParsed(&name, &out->name);
  out->hasAka = false;
  if (roles.nickname) {
    out->aka = stored_name(file, person, IND_AKA, 0);
    // An empty alternative name leaves hasAka false, and the formatter is then given null in place
    // of a blank nickname.
    out->hasAka = person != 0 && !Name_IsEmpty(&out->aka);
  }
}

void Mrg_ReadCoupleNamesOf(const IndRecordView& person, const CoupleNameRoles& roles,
                           CoupleNamePerson* out) {
  Mrg_ReadCoupleNameOf(person, roles, &out->name);
  out->hasAka = false;
  // The nickname is read through the file even here, by the view's own file and id.
  if (roles.nickname) {
    out->aka = stored_name(person.file, person.id, IND_AKA, 0);
    out->hasAka = person.id != 0 && !Name_IsEmpty(&out->aka);
  }
}

void Mrg_ReadCoupleNameOf(const IndRecordView& person, const CoupleNameRoles& roles,
                          StoredNameParsed* out) {
  // The alternative name lives outside the record: read as the file-based call reads it.
  if (roles.chosen) {
    const StoredName name = chosen_name(person.file, person.id, roles.chosen, 0);
    Name_ReadParsed(&name, out);
    return;
  }
  // The name is copied into out first and its parts are read from that copy; in the other order
  // the parts would come from whatever out held before.
  IndView_Name(person, IND_NAME, &out->name);
  out->parts.Read(&out->name);
}

char* Mrg_FormatCoupleNameOf(FamilyFile* file, std::uint32_t marriage, std::uint32_t individual,
                             const CoupleNameRoles& roles, const CoupleNamePerson* first,
                             const CoupleNamePerson* second, std::int32_t name_format,
                             int married_form, std::uint32_t flags) {
  // The marriage's kind and her name style only where the form writes her name.
  const bool hers = roles.form == kCoupleNameBoth || roles.form == kCoupleNameWithHers;
  const int kind = hers ? Mrg_GetKind(file, marriage, MRG_KIND) : 0;
  const std::uint32_t style =
      roles.form == kCoupleNameWithHers ? Ind_GetNumber(file, individual, IND_NAME_FMT) : 0;
  const auto aka = [](const CoupleNamePerson* p) {
    return p != nullptr && p->hasAka ? &p->aka : nullptr;
  };
  // A null person is passed on as a null name. The formatter bears that for the second person in
  // the alone form, but not for the first once there is a form to write.
  const auto name = [](const CoupleNamePerson* p) { return p != nullptr ? &p->name : nullptr; };
  return Mrg_FormatCoupleNameWith(roles, name(first), name(second), aka(first), aka(second), kind,
                                  style, name_format, married_form, flags);
}

char* Mrg_FormatCoupleNameWith(const CoupleNameRoles& roles, const StoredNameParsed* first,
                               const StoredNameParsed* second, const StoredName* first_aka,
                               const StoredName* second_aka, int kind, std::uint32_t style,
                               std::int32_t name_format, int married_form, std::uint32_t flags) {
  char* out = FactText_Buffer();
  if (roles.form == kCoupleNameNone) return out;
  const int placeholder = flags != 0;
  const std::uint16_t limit = static_cast<std::uint16_t>(kValueTextSize);
  const StoredName* his = &first->name;
  if (roles.form == kCoupleNameAlone) {
    // The nickname formatter works from the stored name and the alternative, which is null when
    // there is none; the other branch uses the name already parsed.
    if (roles.nickname) {
      Name_FormatWithNickname(his, first_aka, nullptr, out, limit, name_format, placeholder);
    } else {
      Name_FormatParsed(first, nullptr, nullptr, out, limit, name_format, placeholder, Locale_Id());
    }
    return out;
  }
  // For these kinds the caller's married_form is overridden before either form with her name is
  // written; the alone form has already returned.
  if (kind == 3 || kind == 4 || kind == 5) married_form = 0;
  // The second person is touched only from here on, which is why the alone form works without one.
  const StoredName* hers = &second->name;
  if (roles.form == kCoupleNameBoth) {
    if (roles.nickname)
      Name_FormatCoupleNickname(his, first_aka, nullptr, hers, second_aka, nullptr, out, limit,
                                name_format, married_form, placeholder, 0);
    else
      Name_FormatCoupleParsed(first, nullptr, nullptr, second, nullptr, nullptr, out, limit,
                              name_format, married_form, placeholder, 0, Locale_Id());
    return out;
  }
  if (roles.nickname)
    Name_FormatWithAltNickname(his, hers, second_aka, nullptr, out, limit, name_format,
                               married_form, placeholder, style);
  else
    Name_FormatWithAltNameParsed(first, second, nullptr, nullptr, out, limit, name_format,
                                 married_form, placeholder, Locale_Id(), style);
  return out;
}

// Does the whole job in order: roles, names, text. A caller that already has the names can start
// at Mrg_FormatCoupleNameOf, and one that also has the kind and style at Mrg_FormatCoupleNameWith.
char* Mrg_FormatCoupleName(FamilyFile* file, std::uint32_t marriage, std::uint32_t individual,
                           int alternatives, int mode, std::int32_t name_format, int married_form,
                           std::uint32_t flags) {
  const CoupleNameRoles roles = Mrg_CoupleNameRoles(file, marriage, individual, alternatives, mode);
  CoupleNamePerson first, second;
  if (roles.form != kCoupleNameNone) Mrg_ReadCoupleNames(file, roles.first, roles, &first);
  if (roles.form == kCoupleNameBoth || roles.form == kCoupleNameWithHers)
    Mrg_ReadCoupleNames(file, roles.second, roles, &second);
  return Mrg_FormatCoupleNameOf(file, marriage, individual, roles, &first, &second, name_format,
                                married_form, flags);
}

void Ind_MeasureText(FamilyFile* file, std::uint32_t individual, unsigned code, char* out,
                     std::size_t size) {
  // A code other than IND_HEIGHT is treated as the weight. The second part is reached as div + 1,
  // so in the field numbering each MOD code must directly follow its DIV code.
  const unsigned div = code == IND_HEIGHT ? IND_HEIGHT_DIV : IND_WEIGHT_DIV;
  const std::string div_label = Fact_LabelText(file, individual, 0, div, 1, 0, 1, 0, 0);
  const std::string mod_label = Fact_LabelText(file, individual, 0, div + 1, 1, 0, 1, 0, 0);
  const std::string pattern =
      String_Load(code == IND_HEIGHT ? kStringHeightEnglish : kStringWeightEnglish);
  // The pattern gets four values: the number and label of the first part, then those of the
  // second.
  osprintf(out, size, pattern.c_str(), Ind_GetNumber(file, individual, div), div_label,
           Ind_GetNumber(file, individual, div + 1), mod_label);
}

void Ind_MeasureTextDecimal(FamilyFile* file, std::uint32_t individual, unsigned code, char* out,
                            std::size_t size) {
  // There is no lower limit here as in FactText_MetricHeight: a stored 0 is written as a zero,
  // which is why measure() tests for it first.
  const float stored = Ind_GetHeightWeight(file, individual, code);
  char number[32] = {};
  if (code == IND_HEIGHT) {
    std::snprintf(number, sizeof number, "%.2f", stored / 100.0);
  } else {
    const double w = stored / 1000.0;
    // A stored 72000 gives "72" and 72500 gives "72.5"; a height above always keeps two decimals,
    // so 180 gives "1.80".
    std::snprintf(number, sizeof number, w == std::floor(w) ? "%.0f" : "%.1f", w);
  }
  Locale_PointToSeparator(number);
  // There is one number and so one label, taken from the first part's code.
  const unsigned label_code = code == IND_HEIGHT ? IND_HEIGHT_DIV : IND_WEIGHT_DIV;
  const std::string label = Fact_LabelText(file, individual, 0, label_code, 1, 0, 1, 0, 0);
  const std::string pattern =
      String_Load(code == IND_HEIGHT ? kStringHeightMetric : kStringWeightMetric);
  osprintf(out, size, pattern.c_str(), std::string(number), label);
}
