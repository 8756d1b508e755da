#include "app/records/record_sort.h"

#include <cstring>
#include <string>

#include "app/names/couple_name.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_order.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/attachment.h"
#include "app/store/sort.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "platform/win/cursor.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/date_compare.h"
#include "wrapper/locale.h"

namespace {

// The format flags of a citation's text in a comparison.
constexpr std::uint32_t kCitationCompareFormat = 0x600;

struct Rows {
  std::uint32_t ind_a, ind_b, mrg_a, mrg_b;
};

int sign(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

int compare_text(const std::string& a, const std::string& b, bool with_case) {
  return Locale_StringCompare(Locale_Id(), with_case ? 0 : NORM_IGNORECASE, a.c_str(), -1,
                              b.c_str(), -1);
}

// Rows without a marriage come first; two rows without one are equal. Answers whether the values
// are to be compared, and the result when not.
bool both_present(std::uint32_t a, std::uint32_t b, int* result) {
  if (a != 0 && b != 0) return true;
  *result = a == 0 && b == 0 ? 0 : a == 0 ? -1 : 1;
  return false;
}

// The text of a field without its label.
std::string value_text(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                       unsigned code, std::uint32_t format) {
  return Fact_Text(file, individual, marriage, 0, 0, 0, code, format, 0, code, 0, 0, 0, 0, 0, 0, 0);
}

// ---- Names.

void name_of(FamilyFile* file, const SortKey& key, FieldRecordClass record_class,
             std::uint32_t individual, std::uint32_t marriage, unsigned char* name) {
  std::memset(name, 0, kStoredNameSize);
  if (record_class == kRecordClassMarriage) {
    const std::uint32_t person = marriage != 0 ? Mrg_GetLink(file, marriage, key.code, 1) : 0;
    if (person != 0) Ind_GetName(file, person, IND_NAME, name);
    return;
  }
  if (individual == 0) return;
  if (key.code == IND_SPOUSE) {
    const std::uint32_t spouse = Ind_GetSpouse(file, individual, IND_SPOUSE);
    if (spouse != 0) Ind_GetName(file, spouse, IND_NAME, name);
  } else if (key.married_name) {
    StoredName married{};
    Name_MarriedName(file, individual, &married);
    std::memcpy(name, married.bytes, sizeof married.bytes);
  } else {
    Ind_GetName(file, individual, key.code, name);
  }
}

int compare_names(FamilyFile* file, const SortKey& key, FieldRecordClass record_class,
                  const Rows& r) {
  unsigned char a[kStoredNameSize];
  unsigned char b[kStoredNameSize];
  name_of(file, key, record_class, r.ind_a, r.mrg_a, a);
  name_of(file, key, record_class, r.ind_b, r.mrg_b, b);
  const StoredName x = Name_OfBytes(a), y = Name_OfBytes(b);
  return sign(Name_CompareInFormat(&x, &y, key.name_format));
}

// ---- Lines.

// The codes whose text is put together from several stored lines.
bool composed_line(unsigned code) {
  return code == IND_CITYSTZIP || code == IND_ZIPCITY || code == IND_ADDR_MULTILINE ||
         code == IND_PHONE_EMAIL;
}

bool address_part(unsigned code) {
  return (code >= IND_STREET_1 && code <= IND_COUNTRY) || composed_line(code);
}

std::string chain_text(FamilyFile* file, std::uint32_t chain, unsigned code) {
  return Line_Text(file, chain, code);
}

int compare_lines(SortSpec* spec, const SortKey& key, FieldRecordClass record_class,
                  std::uint32_t a, std::uint32_t b, const Rows& r) {
  FamilyFile* file = spec->file;
  const unsigned code = key.code;
  std::uint32_t chain_a = 0, chain_b = 0;
  std::string text_a, text_b;
  switch (record_class) {
    case kRecordClassIndividual: {
      std::uint32_t ind_a = r.ind_a, ind_b = r.ind_b;
      if (address_part(code)) {
        ind_a = Ind_FindAddressOwner(file, ind_a, nullptr, 0);
        ind_b = Ind_FindAddressOwner(file, ind_b, nullptr, 0);
      }
      if (composed_line(code)) {
        // Put together from several lines: compared as they are shown.
        text_a = ind_a != 0 ? Fact_IndValueText(file, ind_a, code, 0, 0, 0, 0, 0, 1, 0) : "";
        text_b = ind_b != 0 ? Fact_IndValueText(file, ind_b, code, 0, 0, 0, 0, 0, 1, 0) : "";
        if (text_a.empty() && text_b.empty()) return 0;
        return compare_text(text_a, text_b, key.with_case != 0);
      }
      chain_a = ind_a != 0 ? Ind_GetFactLine(file, ind_a, code) : 0;
      chain_b = ind_b != 0 ? Ind_GetFactLine(file, ind_b, code) : 0;
      break;
    }
    case kRecordClassMarriage: {
      int result = 0;
      if (!both_present(r.mrg_a, r.mrg_b, &result)) return result;
      chain_a = Mrg_GetFactLine(file, r.mrg_a, code);
      chain_b = Mrg_GetFactLine(file, r.mrg_b, code);
      break;
    }
    case kRecordClassAttachment: {
      if (spec->attachment_of != nullptr) {
        const std::uint32_t att_a = spec->attachment_of(spec->data, a);
        const std::uint32_t att_b = spec->attachment_of(spec->data, b);
        chain_a = att_a != 0 ? Attch_GetTextChain(file, att_a, code) : 0;
        chain_b = att_b != 0 ? Attch_GetTextChain(file, att_b, code) : 0;
      }
      break;
    }
    default:
      break;
  }
  if (chain_a == 0 && chain_b == 0) return 0;
  return compare_text(chain_text(file, chain_a, code), chain_text(file, chain_b, code),
                      key.with_case != 0);
}

// ---- Dates and ages.

PackedDate attachment_date(SortSpec* spec, std::uint32_t row) {
  const std::uint32_t att =
      spec->attachment_of != nullptr ? spec->attachment_of(spec->data, row) : 0;
  return att != 0 ? Attch_GetDateOrigin(spec->file, att, ATTCH_DATE_ORIGIN) : DateEmpty();
}

int compare_dates(SortSpec* spec, const SortKey& key, FieldRecordClass record_class,
                  std::uint32_t a, std::uint32_t b, const Rows& r) {
  FamilyFile* file = spec->file;
  PackedDate da = DateEmpty(), db = DateEmpty();
  switch (record_class) {
    case kRecordClassIndividual:
      if (r.ind_a != 0) da = Ind_GetFactDate(file, r.ind_a, key.code);
      if (r.ind_b != 0) db = Ind_GetFactDate(file, r.ind_b, key.code);
      break;
    case kRecordClassMarriage: {
      int result = 0;
      if (!both_present(r.mrg_a, r.mrg_b, &result)) return result;
      da = Mrg_GetFactDate(file, r.mrg_a, key.code);
      db = Mrg_GetFactDate(file, r.mrg_b, key.code);
      break;
    }
    case kRecordClassAttachment:
      da = attachment_date(spec, a);
      db = attachment_date(spec, b);
      break;
    default:
      return 0;
  }
  return DateCompare(da, db);
}

// The date a computed age field measures to, and whether there is a record to measure.
bool age_date(FamilyFile* file, unsigned code, std::uint32_t individual, PackedDate* date) {
  *date = DateEmpty();
  if (individual == 0) return code != RPT_AGEBIRTHFIRSTCHLD && code != RPT_AGEBIRTHLASTCHLD;
  switch (code) {
    case RPT_AGEBIRTHFIRSTCHLD:
    case RPT_AGEBIRTHLASTCHLD: {
      const std::uint32_t child = code == RPT_AGEBIRTHFIRSTCHLD
                                      ? Ind_FirstBornChild(file, individual)
                                      : Ind_LastBornChild(file, individual);
      if (child == 0) return false;
      *date = Ind_GetFactDate(file, child, IND_DATE_0);
      return true;
    }
    case RPT_AGEDEATH:
      *date = Ind_GetFactDate(file, individual, IND_DATE_1);
      return true;
    default: {
      const std::uint32_t first = Ind_FirstMarriage(file, individual);
      if (first != 0) *date = Mrg_GetFactDate(file, first, MRG_DATE_0);
      return true;
    }
  }
}

int compare_ages(FamilyFile* file, unsigned code, const Rows& r) {
  if (code < RPT_AGEBIRTHFIRSTCHLD || code > RPT_AGEMRG) return 0;
  PackedDate da, db;
  const bool has_a = age_date(file, code, r.ind_a, &da);
  const bool has_b = age_date(file, code, r.ind_b, &db);
  if (code == RPT_AGEBIRTHFIRSTCHLD || code == RPT_AGEBIRTHLASTCHLD) {
    int result = 0;
    if (!both_present(has_a, has_b, &result)) return result;
  }
  std::uint16_t status_a = kAgeNoDate, status_b = kAgeNoDate;
  const int age_a =
      r.ind_a != 0 ? Fact_AgeAtDate(file, r.ind_a, date_low(da), date_high(da), &status_a) : 0;
  const int age_b =
      r.ind_b != 0 ? Fact_AgeAtDate(file, r.ind_b, date_low(db), date_high(db), &status_b) : 0;
  const bool unknown_a = (status_a & (kAgeNotComputable | kAgeNoDate)) != 0;
  const bool unknown_b = (status_b & (kAgeNotComputable | kAgeNoDate)) != 0;
  if (unknown_a || unknown_b) return unknown_a == unknown_b ? 0 : unknown_a ? -1 : 1;
  const auto ua = static_cast<std::uint32_t>(age_a), ub = static_cast<std::uint32_t>(age_b);
  return ua < ub ? -1 : ua > ub ? 1 : 0;
}

// ---- Texts by value.

std::string parent_relation_text(FamilyFile* file, std::uint32_t individual) {
  std::string text;
  if (individual == 0) return text;
  if (Ind_GetFather(file, individual, 0) != 0) {
    text += value_text(file, individual, 0, IND_PARENTAGES_1, 0);
    text += Fact_LabelText(file, individual, 0, IND_FATHER, 1, 0, 0, 0, 0);
  }
  if (Ind_GetMother(file, individual, 0) != 0) {
    text += value_text(file, individual, 0, IND_PARENTAGES_2, 0);
    text += Fact_LabelText(file, individual, 0, IND_MOTHER, 1, 0, 0, 0, 0);
  }
  return text;
}

std::string ref_number(FamilyFile* file, FieldRecordClass record_class, std::uint32_t record) {
  if (record == 0) return {};
  return record_class == kRecordClassMarriage
             ? Fact_MrgValueText(file, record, MRG_REF_NUM, 0, 1, 0)
             : Fact_IndValueText(file, record, IND_REF_NUM, 0, 0, 0, 0, 0, 1, 0);
}

}  // namespace

int Sort_CompareRecords(SortSpec* spec, const SortKey* key, std::uint32_t a, std::uint32_t b) {
  FamilyFile* file = spec->file;
  const FieldRecordClass record_class = Field_GetRecordClass(file, key->code);
  const FieldValueType type = Field_GetValueType(file, key->code);
  Rows r{};
  if (spec->individual_of != nullptr) {
    r.ind_a = spec->individual_of(spec->data, a);
    r.ind_b = spec->individual_of(spec->data, b);
  }
  if (spec->marriage_of != nullptr) {
    r.mrg_a = spec->marriage_of(spec->data, a);
    r.mrg_b = spec->marriage_of(spec->data, b);
  }
  int result = 0;
  switch (type) {
    case kValueYesNo: {
      const int fa = r.ind_a != 0 ? Ind_GetFlag(file, r.ind_a, key->code) : 0;
      const int fb = r.ind_b != 0 ? Ind_GetFlag(file, r.ind_b, key->code) : 0;
      return fa == fb ? 0 : fa ? 1 : -1;
    }
    case kValueDate:
      return compare_dates(spec, *key, record_class, a, b, r);
    case kValueMeasure: {
      const float ha = r.ind_a != 0 ? Ind_GetHeightWeight(file, r.ind_a, key->code) : 0.0f;
      const float hb = r.ind_b != 0 ? Ind_GetHeightWeight(file, r.ind_b, key->code) : 0.0f;
      return ha < hb ? -1 : ha > hb ? 1 : 0;
    }
    case kValueRecordId:
    case kValuePersonalName:
      if (record_class != kRecordClassIndividual && record_class != kRecordClassMarriage) return 0;
      return compare_names(file, *key, record_class, r);
    case kValueParentRelation:
      return compare_text(parent_relation_text(file, r.ind_a), parent_relation_text(file, r.ind_b),
                          true);
    case kValueTextLine:
      return compare_lines(spec, *key, record_class, a, b, r);
    case kValueMarriageKind:
    case kValueMarriageStatus:
      if (!both_present(r.mrg_a, r.mrg_b, &result)) return result;
      return compare_text(value_text(file, 0, r.mrg_a, key->code, 0),
                          value_text(file, 0, r.mrg_b, key->code, 0), true);
    case kValueNone:
      return compare_ages(file, key->code, r);
    case kValueRefNumber: {
      std::uint32_t ra = r.ind_a, rb = r.ind_b;
      if (record_class == kRecordClassMarriage) {
        if (!both_present(r.mrg_a, r.mrg_b, &result)) return result;
        ra = r.mrg_a;
        rb = r.mrg_b;
      }
      const std::string ta = ref_number(file, record_class, ra);
      const std::string tb = ref_number(file, record_class, rb);
      return Locale_StringCompareIDigits(ta.c_str(), tb.c_str());
    }
    case kValueSex: {
      const unsigned sa = r.ind_a != 0 ? Ind_GetSex(file, r.ind_a, key->code) : 0;
      const unsigned sb = r.ind_b != 0 ? Ind_GetSex(file, r.ind_b, key->code) : 0;
      return sa < sb ? -1 : sa > sb ? 1 : 0;
    }
    case kValueCitationList: {
      std::uint32_t ra = r.ind_a, rb = r.ind_b, ma = 0, mb = 0;
      if (record_class == kRecordClassMarriage) {
        if (!both_present(r.mrg_a, r.mrg_b, &result)) return result;
        ra = rb = 0;
        ma = r.mrg_a;
        mb = r.mrg_b;
      } else if (record_class != kRecordClassIndividual) {
        return 0;
      }
      // The first text is kept before the second is made: they share the field text's buffer.
      const std::string ta = value_text(file, ra, ma, key->code, kCitationCompareFormat);
      const std::string tb = value_text(file, rb, mb, key->code, kCitationCompareFormat);
      return compare_text(ta, tb, true);
    }
    case kValueTitle: {
      char16_t ta[kTitleCells] = {};
      char16_t tb[kTitleCells] = {};
      if (r.ind_a != 0) Ind_GetTitle(file, r.ind_a, key->code, ta);
      if (r.ind_b != 0) Ind_GetTitle(file, r.ind_b, key->code, tb);
      return sign(WStr_Compare(ta, tb));
    }
    default:
      return 0;
  }
}

int Sort_CompareByKeys(SortSpec* spec, std::uint32_t a, std::uint32_t b) {
  for (std::uint16_t k = 0; k < spec->key_count; ++k) {
    const SortKey* key = &spec->keys[k];
    const int result = key->ascending ? Sort_CompareRecords(spec, key, a, b)
                                      : Sort_CompareRecords(spec, key, b, a);
    if (result != 0) return result;
  }
  return spec->final_compare != nullptr ? spec->final_compare(spec->data, a, b) : 0;
}

void Sort_SwapForward(SortSpec* spec, std::uint32_t a, std::uint32_t b) {
  spec->swap(spec->data, a, b);
}

void Sort_Records(SortSpec* spec, std::uint32_t rows) {
  Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
  Sort_Run(
      spec, rows,
      [](void* items, std::uint32_t i, std::uint32_t j) {
        return Sort_CompareByKeys(static_cast<SortSpec*>(items), i, j);
      },
      [](void* items, std::uint32_t i, std::uint32_t j) {
        Sort_SwapForward(static_cast<SortSpec*>(items), i, j);
      },
      static_cast<int>(spec->show_progress));
  Cursor_Restore();
}
