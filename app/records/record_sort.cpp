/*
 * Orders a list of rows by several keys, where a row may stand for an individual, a marriage or an
 * attachment that the caller's callbacks look up. Sort_Records first reads the values of the
 * common keys into columns, sorts a list of row numbers against them, and only then moves the real
 * rows through the caller's swap. Sort_CompareRecords compares two rows on one key straight from
 * the records, and the sort falls back on it for keys that are not kept in columns. The two paths
 * must give the same order, so a change to how a value type compares belongs in both.
 */
#include "app/records/record_sort.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "platform/win/cursor.h"
#include "platform/win/nls.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/date_compare.h"
#include "wrapper/locale.h"

namespace {

// The format flags of a citation's text in a comparison.
constexpr std::uint32_t kCitationCompareFormat = 0x600;

// The record numbers behind the two rows being compared, with 0 where a row has no such record or
// the caller gave no callback for it.
struct Rows {
  std::uint32_t ind_a, ind_b, mrg_a, mrg_b;
};

// Reduces a comparison result of any size to -1, 0 or 1.
int sign(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

int compare_text(const std::string& a, const std::string& b, bool with_case) {
  return Locale_StringCompare(Locale_Id(), with_case ? 0 : NORM_IGNORECASE, a.c_str(), -1,
                              b.c_str(), -1);
}

// Rows without a marriage come first; two rows without one are equal. Answers whether the values
// are to be compared, and the result when not.
bool both_present(std::uint32_t a, std::uint32_t b, int* result) {
  // Also called with two bools, which arrive as 0 or 1. For example a = 0, b = 7 gives -1 and a =
  // 7, b = 0 gives 1; the result is left untouched when both are present.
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
  // Cleared first, so that each early way out (no marriage, no partner, no individual, no spouse)
  // leaves an all-zero name for the caller to compare.
  std::memset(name, 0, kStoredNameSize);
  if (record_class == kRecordClassMarriage) {
    // For a marriage key the code names the link to follow, and the name compared is always that
    // linked person's IND_NAME.
    const std::uint32_t person = marriage != 0 ? Mrg_GetLink(file, marriage, key.code, 1) : 0;
    if (person != 0) Ind_GetName(file, person, IND_NAME, name);
    return;
  }
  if (individual == 0) return;
  // A spouse key shows another person's name, so the spouse's IND_NAME is read instead of a field
  // of this individual.
  if (key.code == IND_SPOUSE) {
    const std::uint32_t spouse = Ind_GetSpouse(file, individual, IND_SPOUSE);
    if (spouse != 0) Ind_GetName(file, spouse, IND_NAME, name);
  } else if (key.married_name) {
    // The married name is composed rather than read, so it is built in a local record and its
    // bytes are copied out.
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
  // The stored bytes are compared through the key's name format, so the same two names can order
  // differently under two keys. The key's case setting is not consulted here.
  const StoredName x = Name_OfBytes(a), y = Name_OfBytes(b);
  return sign(Name_CompareInFormat(&x, &y, key.name_format));
}

// ---- Lines.

// The codes whose text is put together from several stored lines.
bool composed_line(unsigned code) {
  return code == IND_CITYSTZIP || code == IND_ZIPCITY || code == IND_ADDR_MULTILINE ||
         code == IND_PHONE_EMAIL;
}

// The codes that are read from an individual's address owner instead of the individual: the stored
// lines from IND_STREET_1 to IND_COUNTRY, which relies on those codes being contiguous, and the
// composed ones.
bool address_part(unsigned code) {
  return (code >= IND_STREET_1 && code <= IND_COUNTRY) || composed_line(code);
}

std::string chain_text(FamilyFile* file, std::uint32_t chain, unsigned code) {
  return Line_Text(file, chain, code);
}

// The text a line key compares for one row; false for a marriage key on a row without a
// marriage (such rows come first).
bool line_text(SortSpec* spec, const SortKey& key, FieldRecordClass record_class, std::uint32_t row,
               std::uint32_t individual, std::uint32_t marriage, std::string* text) {
  // Only a missing marriage answers false. A missing individual, attachment or chain answers true
  // with an empty text, so such rows are compared as empty lines.
  FamilyFile* file = spec->file;
  const unsigned code = key.code;
  text->clear();
  std::uint32_t chain = 0;
  switch (record_class) {
    case kRecordClassIndividual:
      // Must come before the test for 0 and before both ways of reading the text, since each of
      // them has to use the owner found here.
      if (address_part(code)) individual = Ind_FindAddressOwner(file, individual, nullptr, 0);
      if (individual == 0) return true;
      if (composed_line(code)) {
        // Put together from several lines: compared as they are shown.
        *text = Fact_IndValueText(file, individual, code, 0, 0, 0, 0, 0, 1, 0);
        return true;
      }
      chain = Ind_GetFactLine(file, individual, code);
      break;
    case kRecordClassMarriage:
      if (marriage == 0) return false;
      chain = Mrg_GetFactLine(file, marriage, code);
      break;
    case kRecordClassAttachment:
      // Without the callback the text stays empty for every row, and the key then finds all rows
      // equal.
      if (spec->attachment_of != nullptr) {
        const std::uint32_t att = spec->attachment_of(spec->data, row);
        chain = att != 0 ? Attch_GetTextChain(file, att, code) : 0;
      }
      break;
    default:
      break;
  }
  if (chain != 0) *text = chain_text(file, chain, code);
  return true;
}

int compare_lines(SortSpec* spec, const SortKey& key, FieldRecordClass record_class,
                  std::uint32_t a, std::uint32_t b, const Rows& r) {
  std::string text_a, text_b;
  const bool has_a = line_text(spec, key, record_class, a, r.ind_a, r.mrg_a, &text_a);
  const bool has_b = line_text(spec, key, record_class, b, r.ind_b, r.mrg_b, &text_b);
  int result = 0;
  // Settles marriage keys where a row has no marriage; for the other record classes both flags are
  // true and the texts decide.
  if (!both_present(has_a, has_b, &result)) return result;
  // Two empty lines are equal without asking the locale.
  if (text_a.empty() && text_b.empty()) return 0;
  return compare_text(text_a, text_b, key.with_case != 0);
}

// ---- Dates and ages.

PackedDate attachment_date(SortSpec* spec, std::uint32_t row) {
  // A row with no attachment, or a list without the callback, yields the empty date.
  const std::uint32_t att =
      spec->attachment_of != nullptr ? spec->attachment_of(spec->data, row) : 0;
  return att != 0 ? Attch_GetDateOrigin(spec->file, att, ATTCH_DATE_ORIGIN) : DateEmpty();
}

int compare_dates(SortSpec* spec, const SortKey& key, FieldRecordClass record_class,
                  std::uint32_t a, std::uint32_t b, const Rows& r) {
  FamilyFile* file = spec->file;
  // Both start empty, so a row without an individual takes part with the empty date and
  // DateCompare decides its place.
  PackedDate da = DateEmpty(), db = DateEmpty();
  switch (record_class) {
    case kRecordClassIndividual:
      if (r.ind_a != 0) da = Ind_GetFactDate(file, r.ind_a, key.code);
      if (r.ind_b != 0) db = Ind_GetFactDate(file, r.ind_b, key.code);
      break;
    case kRecordClassMarriage: {
      int result = 0;
      // Marriage rows are treated differently from individuals: one without a marriage is placed
      // before DateCompare is reached, so it stays distinct from a marriage whose date is empty.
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
  // With no individual, the two child codes answer false so the row is placed first at once. The
  // other codes answer true with an empty date, and compare_ages then finds the age unknown.
  if (individual == 0) return code != RPT_AGEBIRTHFIRSTCHLD && code != RPT_AGEBIRTHLASTCHLD;
  switch (code) {
    case RPT_AGEBIRTHFIRSTCHLD:
    case RPT_AGEBIRTHLASTCHLD: {
      const std::uint32_t child = code == RPT_AGEBIRTHFIRSTCHLD
                                      ? Ind_FirstBornChild(file, individual)
                                      : Ind_LastBornChild(file, individual);
      // No child means there is no birth to measure to, which differs from a child whose birth
      // date is empty.
      if (child == 0) return false;
      *date = Ind_GetFactDate(file, child, IND_DATE_0);
      return true;
    }
    case RPT_AGEDEATH:
      *date = Ind_GetFactDate(file, individual, IND_DATE_1);
      return true;
    // The remaining codes that compare_ages lets through measure to the first marriage; without
    // one the date stays empty.
    default: {
      const std::uint32_t first = Ind_FirstMarriage(file, individual);
      if (first != 0) *date = Mrg_GetFactDate(file, first, MRG_DATE_0);
      return true;
    }
  }
}

int compare_ages(FamilyFile* file, unsigned code, const Rows& r) {
  // Fields without a stored value arrive here, but only this range of codes has an age to compute;
  // the rest compare equal.
  if (code < RPT_AGEBIRTHFIRSTCHLD || code > RPT_AGEMRG) return 0;
  PackedDate da, db;
  const bool has_a = age_date(file, code, r.ind_a, &da);
  const bool has_b = age_date(file, code, r.ind_b, &db);
  if (code == RPT_AGEBIRTHFIRSTCHLD || code == RPT_AGEBIRTHLASTCHLD) {
    int result = 0;
    if (!both_present(has_a, has_b, &result)) return result;
  }
  // Preset to "no date", so a row without an individual, for which Fact_AgeAtDate is not called,
  // still counts as unknown.
  std::uint16_t status_a = kAgeNoDate, status_b = kAgeNoDate;
  const int age_a =
      r.ind_a != 0 ? Fact_AgeAtDate(file, r.ind_a, date_low(da), date_high(da), &status_a) : 0;
  const int age_b =
      r.ind_b != 0 ? Fact_AgeAtDate(file, r.ind_b, date_low(db), date_high(db), &status_b) : 0;
  const bool unknown_a = (status_a & (kAgeNotComputable | kAgeNoDate)) != 0;
  const bool unknown_b = (status_b & (kAgeNotComputable | kAgeNoDate)) != 0;
  // Unknown ages come before known ones and equal each other; the numbers are looked at only when
  // both are known. The 0 used for a missing individual therefore never competes as a real age.
  if (unknown_a || unknown_b) return unknown_a == unknown_b ? 0 : unknown_a ? -1 : 1;
  // The ages are compared as unsigned values, so a negative result would rank above every positive
  // one.
  const auto ua = static_cast<std::uint32_t>(age_a), ub = static_cast<std::uint32_t>(age_b);
  return ua < ub ? -1 : ua > ub ? 1 : 0;
}

// ---- Texts by value.

std::string parent_relation_text(FamilyFile* file, std::uint32_t individual) {
  std::string text;
  if (individual == 0) return text;
  // A parent adds to the text only when linked, father before mother. An individual with just a
  // mother thus starts with the mother's part, and one with neither gives an empty text.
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

// The value type of the key's field picks the comparison, and its record class picks which record
// of the row is read. The result is for ascending order; callers reverse it by exchanging a and b.
int Sort_CompareRecords(SortSpec* spec, const SortKey* key, std::uint32_t a, std::uint32_t b) {
  FamilyFile* file = spec->file;
  const FieldRecordClass record_class = Field_GetRecordClass(file, key->code);
  const FieldValueType type = Field_GetValueType(file, key->code);
  Rows r{};
  // Either callback may be null; the numbers then stay 0 and the rows compare as having no such
  // record.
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
      // A row without an individual counts as "no", and "no" comes before "yes".
      const int fa = r.ind_a != 0 ? Ind_GetFlag(file, r.ind_a, key->code) : 0;
      const int fb = r.ind_b != 0 ? Ind_GetFlag(file, r.ind_b, key->code) : 0;
      return fa == fb ? 0 : fa ? 1 : -1;
    }
    case kValueDate:
      return compare_dates(spec, *key, record_class, a, b, r);
    case kValueMeasure: {
      // A row without an individual measures 0, the same as an individual whose stored value is 0.
      const float ha = r.ind_a != 0 ? Ind_GetHeightWeight(file, r.ind_a, key->code) : 0.0f;
      const float hb = r.ind_b != 0 ? Ind_GetHeightWeight(file, r.ind_b, key->code) : 0.0f;
      return ha < hb ? -1 : ha > hb ? 1 : 0;
    }
    case kValueRecordId:
    case kValuePersonalName:
      // Only these two classes have a name that name_of can find, so rows of other classes are
      // equal on this key.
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
      // Kinds and statuses are ordered by their texts, not by their stored values, so the order
      // follows the wording.
      return compare_text(value_text(file, 0, r.mrg_a, key->code, 0),
                          value_text(file, 0, r.mrg_b, key->code, 0), true);
    case kValueNone:
      return compare_ages(file, key->code, r);
    case kValueRefNumber: {
      std::uint32_t ra = r.ind_a, rb = r.ind_b;
      // A marriage's number is read from the marriage, so the marriages replace the individuals
      // before ref_number is called.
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
        // The text is asked for one record only, so the individuals are cleared once the marriages
        // are set.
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
      // Zeroed, so that a row without an individual is compared as an empty title.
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

// The first key that tells the rows apart decides. KeyedRows::compare repeats this loop over kept
// values and must stay in step with it.
int Sort_CompareByKeys(SortSpec* spec, std::uint32_t a, std::uint32_t b) {
  for (std::uint16_t k = 0; k < spec->key_count; ++k) {
    const SortKey* key = &spec->keys[k];
    // Descending order exchanges the rows rather than negating the result, so rows without a
    // marriage, first when ascending, come last. The final comparison is not reversed by any key.
    const int result = key->ascending ? Sort_CompareRecords(spec, key, a, b)
                                      : Sort_CompareRecords(spec, key, b, a);
    if (result != 0) return result;
  }
  return spec->final_compare != nullptr ? spec->final_compare(spec->data, a, b) : 0;
}

void Sort_SwapForward(SortSpec* spec, std::uint32_t a, std::uint32_t b) {
  spec->swap(spec->data, a, b);
}

namespace {

// The collation key of a text: keys compare bytewise as the texts compare in the program
// locale with the same flags.
std::string collation_key(const char* text, bool with_case) {
  // An empty text gets an empty key, which sorts before every other key.
  if (text[0] == '\0') return {};
  const DWORD flags = LCMAP_SORTKEY | (with_case ? 0 : NORM_IGNORECASE);
  // Room for the key of almost any name or line, so that it is made once; a longer one is
  // measured first.
  std::string key(std::strlen(text) * 4 + 32, '\0');
  // With LCMAP_SORTKEY the sizes are in bytes, and the -1 tells the call that the text ends at its
  // NUL. A five-letter name gets 5 * 4 + 32 = 52 bytes; a return of 0 leads to the measured second
  // try below.
  int length = LCMapString(Locale_Id(), flags, text, -1, key.data(), static_cast<int>(key.size()));
  if (length == 0) {
    key.resize(
        static_cast<std::size_t>(Locale_StringMap(Locale_Id(), flags, text, -1, nullptr, 0)));
    length =
        Locale_StringMap(Locale_Id(), flags, text, -1, key.data(), static_cast<int>(key.size()));
  }
  // Cuts the unused room off; left in place, its zero bytes would take part in the comparison and
  // make equal texts with different room unequal.
  key.resize(static_cast<std::size_t>(length));
  return key;
}

int compare_numbers(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

// What a sort compares, read from the records once a row and key rather than at every
// comparison: a list of 100,000 rows is compared about two million times, and formatting two
// names or reading two dates each time was most of its sort. The keys whose values are not kept
// (ages, citations, reference numbers and the other rare ones) are compared as before.
class KeyedRows {
 public:
  // Reads each kept column in full before any comparison. The row numbers used as indexes are the
  // rows' places at this moment, so the values hold only until the caller's rows are moved.
  KeyedRows(SortSpec* spec, std::uint32_t rows) : spec_(spec) {
    for (std::uint16_t k = 0; k < spec->key_count; ++k) {
      const SortKey& key = spec->keys[k];
      Column column;
      column.record_class = Field_GetRecordClass(spec->file, key.code);
      column.type = Field_GetValueType(spec->file, key.code);
      column.kind = kind_of(column);
      // A column of kind kAsked keeps no values, so compare_on has to test the kind before it
      // indexes them.
      if (column.kind != Kind::kAsked) {
        column.values.resize(rows);
        for (std::uint32_t row = 0; row < rows; ++row) read(key, &column, row);
      }
      columns_.push_back(std::move(column));
    }
  }

  // The keys in order, then the final comparison, as Sort_CompareByKeys.
  int compare(std::uint32_t a, std::uint32_t b) const {
    for (std::uint16_t k = 0; k < spec_->key_count; ++k) {
      const SortKey& key = spec_->keys[k];
      const int result = key.ascending ? compare_on(k, a, b) : compare_on(k, b, a);
      if (result != 0) return result;
    }
    return spec_->final_compare != nullptr ? spec_->final_compare(spec_->data, a, b) : 0;
  }

 private:
  // How a column is compared: kAsked goes back to the records each time, and the others use the
  // matching member of Value.
  enum class Kind { kAsked, kText, kDate, kNumber };
  struct Value {
    bool present = true;  // false: a marriage key on a row without a marriage
    std::string text;     // kText: the collation key
    PackedDate date = DateEmpty();
    double number = 0;
  };
  // One column for each key, at the same index as the key in the spec.
  struct Column {
    Kind kind = Kind::kAsked;
    FieldRecordClass record_class{};
    FieldValueType type{};
    std::vector<Value> values;
  };

  // Decides which keys are kept. A type may be moved out of kAsked only if read fills its value
  // and compare_on orders it as Sort_CompareRecords does.
  static Kind kind_of(const Column& column) {
    const bool individual_or_marriage = column.record_class == kRecordClassIndividual ||
                                        column.record_class == kRecordClassMarriage;
    switch (column.type) {
      case kValueRecordId:
      case kValuePersonalName:
        return individual_or_marriage ? Kind::kText : Kind::kAsked;
      case kValueTextLine:
        return Kind::kText;
      case kValueDate:
        // Dates of other records compare equal, as the comparison answers them.
        return individual_or_marriage || column.record_class == kRecordClassAttachment
                   ? Kind::kDate
                   : Kind::kAsked;
      case kValueYesNo:
      case kValueMeasure:
      case kValueSex:
        return Kind::kNumber;
      default:
        return Kind::kAsked;
    }
  }

  void read(const SortKey& key, Column* column, std::uint32_t row) const {
    FamilyFile* file = spec_->file;
    const std::uint32_t individual =
        spec_->individual_of != nullptr ? spec_->individual_of(spec_->data, row) : 0;
    // Finding a row's marriage costs a walk of the individual's marriages: only marriage keys
    // ask for it.
    const std::uint32_t marriage =
        column->record_class == kRecordClassMarriage && spec_->marriage_of != nullptr
            ? spec_->marriage_of(spec_->data, row)
            : 0;
    Value& v = column->values[row];
    const FieldValueType type = column->type;
    // Lines are tested by type before the general text kind, because names share kText but are
    // formatted from a stored name instead.
    if (type == kValueTextLine) {
      std::string text;
      v.present = line_text(spec_, key, column->record_class, row, individual, marriage, &text);
      v.text = collation_key(text.c_str(), key.with_case != 0);
    } else if (column->kind == Kind::kText) {
      unsigned char bytes[kStoredNameSize];
      name_of(file, key, column->record_class, individual, marriage, bytes);
      const StoredName name = Name_OfBytes(bytes);
      char text[kNameCompareLimit];
      // The name is laid out in the key's format and its collation key ignores case, whatever the
      // key's case setting says.
      Name_FormatEx(&name, nullptr, nullptr, text, kNameCompareLimit, key.name_format, 0,
                    Locale_Id());
      v.text = collation_key(text, false);
    } else if (column->kind == Kind::kDate) {
      switch (column->record_class) {
        case kRecordClassIndividual:
          if (individual != 0) v.date = Ind_GetFactDate(file, individual, key.code);
          break;
        case kRecordClassMarriage:
          // Keeps "no marriage" apart from "marriage with an empty date", as compare_dates does.
          v.present = marriage != 0;
          if (marriage != 0) v.date = Mrg_GetFactDate(file, marriage, key.code);
          break;
        case kRecordClassAttachment:
          v.date = attachment_date(spec_, row);
          break;
        default:
          break;
      }
    } else if (individual != 0) {
      // The three number types share one field. A float measure widens to double exactly, so its
      // order is unchanged; without an individual the number stays 0.
      if (type == kValueYesNo) v.number = Ind_GetFlag(file, individual, key.code) ? 1 : 0;
      if (type == kValueMeasure) v.number = Ind_GetHeightWeight(file, individual, key.code);
      if (type == kValueSex) v.number = Ind_GetSex(file, individual, key.code);
    }
  }

  int compare_on(std::uint16_t k, std::uint32_t a, std::uint32_t b) const {
    const Column& column = columns_[k];
    if (column.kind == Kind::kAsked) return Sort_CompareRecords(spec_, &spec_->keys[k], a, b);
    const Value& x = column.values[a];
    const Value& y = column.values[b];
    int result = 0;
    // Values are marked absent only by marriage lines and marriage dates; for the rest this test
    // passes straight through.
    if (!both_present(x.present, y.present, &result)) return result;
    switch (column.kind) {
      case Kind::kText:
        // std::string compares chars as unsigned bytes, which is the order sort keys are made for.
        return sign(x.text.compare(y.text));
      case Kind::kDate:
        return DateCompare(x.date, y.date);
      default:
        return compare_numbers(x.number, y.number);
    }
  }

  SortSpec* spec_;
  std::vector<Column> columns_;
};

// Moves the rows into the order found (order[i]: the row that goes to place i) with the caller's
// exchanges, each row moved once.
void put_in_order(SortSpec* spec, const std::vector<std::uint32_t>& order) {
  const std::size_t n = order.size();
  // The two lists are inverses, at[row_at[p]] == p, and every exchange must update both.
  std::vector<std::uint32_t> at(n), row_at(n);  // where each row stands now, and the reverse
  for (std::uint32_t i = 0; i < n; ++i) at[i] = row_at[i] = i;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Places before i already hold their final rows, so the wanted row is at i or later. For order
    // {2, 0, 1}, i = 0 exchanges places 0 and 2, i = 1 finds row 0 at place 2 and exchanges 1 and
    // 2, and i = 2 finds row 1 already there: two exchanges for three rows.
    const std::uint32_t from = at[order[i]];
    if (from == i) continue;
    spec->swap(spec->data, i, from);
    // The row that stood at place i now stands where the wanted one came from; it is noted before
    // row_at[i] is overwritten.
    const std::uint32_t displaced = row_at[i];
    row_at[from] = displaced;
    at[displaced] = from;
    row_at[i] = order[i];
    at[order[i]] = i;
  }
}

}  // namespace

void Sort_Records(SortSpec* spec, std::uint32_t rows) {
  Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
  // With fewer than two rows no callback is called and no record is read.
  if (rows > 1) {
    const KeyedRows keyed(spec, rows);
    // Only these row numbers are sorted. The caller's rows must stay still meanwhile, since kAsked
    // keys and the final comparison look them up by number during the sort.
    std::vector<std::uint32_t> order(rows);
    for (std::uint32_t i = 0; i < rows; ++i) order[i] = i;
    // Stable, so that rows equal on every key keep the order they came in.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keyed.compare(a, b) < 0; });
    // Runs last because the first exchange makes the kept values and row numbers stale.
    put_in_order(spec, order);
  }
  Cursor_Restore();
}
