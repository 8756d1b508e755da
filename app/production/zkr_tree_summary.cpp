#include "app/production/zkr_tree_summary.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/maps/region_codes.h"
#include "app/names/name_format.h"
#include "app/names/region_table.h"
#include "app/names/stored_name.h"
#include "app/production/zkr_index_record.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_volume_file.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "platform/win/nls.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_parse.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kSummaryRegionNameSize = 256;

// Years a date field holds that are no years (a status date's "not given") stay out.
bool summary_is_year(std::uint16_t year) { return year >= 1 && year <= kDateMaxYear; }

void summary_add_date(ContentsRecord* record, PackedDate date) {
  const std::uint32_t low = date_low(date);
  const std::uint32_t high = date_high(date);
  if (low == kDateEmptyLow) return;
  const std::uint16_t first = DateGetFirstYear(low, high);
  const std::uint16_t last = DateGetLastYear(low, high);
  if (summary_is_year(first)) {
    TreeSummary_AddEarlyYear(first, record->early_years, kContentsEarlyYears);
  }
  if (summary_is_year(last)) TreeSummary_AddLateYear(last, &record->late_year);
}

// Matches a place, logs it, and counts and lists its region.
ZkrError summary_add_place(ContentsRecord* record, FamilyFile* file, std::uint32_t person,
                           unsigned field, const char* text) {
  char place[kZkrPlaceSize];
  ZkrVolume_BoundPlace(text, place);
  const int code = LocApprox_Match(record->matcher, place);
  const int logged = LocApprox_Prepare(record->matcher, kZkrTextContents, record->submission, file,
                                       person, field, place, code);
  if (logged != kApproxNone) return static_cast<ZkrError>(logged);
  if (code == 0 || code == 255) return kZkrNone;
  const ZkrError counted = TopValues_AddByte(&record->regions, static_cast<std::uint8_t>(code));
  if (counted != kZkrNone) return counted;
  // The list names the countries beyond the states, which the table's ranking may not reach.
  if (code >= kRegionCountryFirst) {
    TreeSummary_AddRegion(code, record->region_list, kContentsRegionListSize);
  }
  return kZkrNone;
}

bool summary_year_set(std::uint16_t year) { return year != 0 && year != kContentsNoYear; }

// One try at a title with the given limits; the parts apart, so that the caller can see whether
// any surname fitted.
struct SummaryTitle {
  std::string surnames;
  std::string regions;
  std::string years;
};

ZkrError summary_title_parts(ContentsRecord* record, int length, int surname_limit,
                             int region_limit, SummaryTitle* parts) {
  *parts = SummaryTitle{};
  char text[kZkrStringSize + kSummaryRegionNameSize];
  if (summary_year_set(record->early_years[0]) && summary_year_set(record->late_year)) {
    std::snprintf(text, sizeof text, Zkr_String(kZkrTextTitleYears), record->early_years[0],
                  record->late_year);
    parts->years = text;
  }
  std::string names;
  std::uint8_t code = 0;
  for (int rank = 0; rank < region_limit; ++rank) {
    const ZkrError got = TopValues_GetByte(&record->regions, rank, &code);
    if (got == kZkrCommonCantMost || got == kZkrCommonTooFewMost) break;
    if (got != kZkrNone) return got;
    char name[kSummaryRegionNameSize];
    Region_GetName(code, name, sizeof name);
    if (!names.empty()) names += ", ";
    names += name;
  }
  if (!names.empty()) {
    std::snprintf(text, sizeof text, Zkr_String(kZkrTextTitleRegions), names.c_str());
    parts->regions = text;
  }
  // The budget counts every character of the title, the blanks and separators too, so that the
  // title always fits its field.
  const bool tail = !parts->regions.empty() || !parts->years.empty();
  long budget = static_cast<long>(length) - 1 - static_cast<long>(parts->regions.size()) -
                static_cast<long>(parts->years.size()) -
                (!parts->regions.empty() && !parts->years.empty() ? 1 : 0);
  char surname[kTopValuesKeySize];
  for (int rank = 0; rank < surname_limit; ++rank) {
    const ZkrError got = TopValues_GetText(&record->surnames, rank, surname);
    if (got == kZkrCommonCantMost || got == kZkrCommonTooFewMost) break;
    if (got != kZkrNone) return got;
    const bool first = parts->surnames.empty();
    const long cost = static_cast<long>(std::strlen(surname)) + (first ? (tail ? 1 : 0) : 2);
    if (budget - cost < 0) break;
    budget -= cost;
    if (!first) parts->surnames += ", ";
    parts->surnames += surname;
  }
  return kZkrNone;
}

}  // namespace

ZkrError TreeSummary_Begin(ContentsRecord* record, FamilyFile* file,
                           const SubmissionRecord* submission, LocApprox* matcher,
                           bool check_date) {
  *record = ContentsRecord{};
  ZkrError result = TopValues_Init(&record->surnames, kTopValuesText);
  if (result == kZkrNone) result = TopValues_Init(&record->regions, kTopValuesByte);
  if (result != kZkrNone) return result;
  for (std::uint16_t& year : record->early_years) year = kContentsNoYear;
  record->late_year = 0;
  record->date = DateEmpty();
  if (submission != nullptr) {
    if (submission->last_name[0] != '\0') {
      const std::string text = std::string(submission->first_name) + " " + submission->middle_name +
                               " " + submission->last_name;
      StoredName name{};
      Name_Parse(&name, text.c_str());
      Name_Format(&name, nullptr, record->submitter, kContentsTextSize, kTreeSummaryNameFormat, 0);
    }
    for (const char* text : {submission->submitted, submission->received}) {
      if (date_low(record->date) != kDateEmptyLow) break;
      const PackedDate date =
          text[0] != '\0' ? DateFromString(file, text, 0, 0, nullptr) : DateEmpty();
      if (DateIsValid(date_low(date), date_high(date)) != 0) record->date = date;
    }
    if (check_date && date_low(record->date) == kDateEmptyLow) {
      Zkr_SetErrorText(kZkrTreeDataBad, nullptr);
      return kZkrTreeDataBad;
    }
    record->submission = submission->sequence;
    record->individuals = static_cast<std::uint32_t>(submission->gvx_individuals);
  } else {
    record->submission = kContentsNoSubmission;
    record->individuals = Ind_InUseCount(file);
  }
  record->matcher = matcher;
  return kZkrNone;
}

ZkrError TreeSummary_AddIndividual(ContentsRecord* record, FamilyFile* file,
                                   std::uint32_t individual, bool keep_out) {
  StoredName name{};
  Ind_GetName(file, individual, IND_NAME, name.bytes);
  char surname[kNamePartSize];
  Name_GetParts(&name, nullptr, nullptr, surname, nullptr);
  if (TreeSummary_IsSurname(surname)) {
    const ZkrError counted = TopValues_AddText(&record->surnames, surname);
    if (counted != kZkrNone) return counted;
  }
  if (keep_out) return kZkrNone;
  summary_add_date(record, Ind_GetFactDate(file, individual, IND_DATE_0));
  summary_add_date(record, Ind_GetFactDate(file, individual, IND_DATE_1));
  for (const unsigned field : {IND_LINE_0, IND_LINE_1}) {
    const std::string text = Ind_GetFactText(file, individual, field, 0);
    const ZkrError placed = summary_add_place(record, file, individual, field, text.c_str());
    if (placed != kZkrNone) return placed;
  }
  if (Ind_IsNotBlank(file, individual) != 0) ++record->more_about;
  if (Ind_HasAttach(file, individual)) ++record->notes;
  record->scrapbook += Ind_AttachOverflow(file, individual) & 0xFFFFu;
  return kZkrNone;
}

ZkrError TreeSummary_AddMarriage(ContentsRecord* record, FamilyFile* file, std::uint32_t marriage) {
  std::uint32_t person = Mrg_GetHusband(file, marriage);
  if (person != 0) {
    StoredName name{};
    Ind_GetName(file, person, IND_NAME, name.bytes);
    if (Name_IsEmpty(&name)) person = 0;
  }
  if (person == 0) person = Mrg_GetWife(file, marriage);
  if (Mrg_GetKind(file, marriage, MRG_KIND) == kMarriageKindLeftOut) return kZkrNone;
  summary_add_date(record, Mrg_GetFactDate(file, marriage, MRG_DATE_0));
  for (const unsigned field : {MRG_LINE_0, MRG_LINE_1}) {
    const std::string text = Mrg_GetFactText(file, marriage, field, 0);
    const ZkrError placed = summary_add_place(record, file, person, field, text.c_str());
    if (placed != kZkrNone) return placed;
  }
  if (Mrg_IsNotBlank(file, marriage)) ++record->more_about;
  if (Mrg_HasAttach(file, marriage)) ++record->notes;
  record->scrapbook += Mrg_AttachOverflow(file, marriage) & 0xFFFFu;
  return kZkrNone;
}

ZkrError TreeSummary_End(ContentsRecord* record) {
  ZkrError result = TreeSummary_MakeName(record->title, kTreeSummaryTitleLength, record);
  if (result != kZkrNone) return result;
  char surname[kTopValuesKeySize] = "";
  result = TopValues_GetText(&record->surnames, 0, surname);
  // Nothing counted is no failure of the table: the tree has no surname to be known by.
  if (result == kZkrCommonCantMost || (result == kZkrNone && surname[0] == '\0')) {
    result = kZkrCommonTooFewMost;
  }
  if (result != kZkrNone) {
    Zkr_SetErrorText(result, nullptr);
    return result;
  }
  std::uint8_t code = 0;
  result = TopValues_GetByte(&record->regions, 0, &code);
  if (result != kZkrNone && result != kZkrCommonCantMost && result != kZkrCommonTooFewMost) {
    return result;
  }
  result = TopValues_Free(&record->surnames);
  if (result == kZkrNone) result = TopValues_Free(&record->regions);
  return result;
}

void TreeSummary_AddEarlyYear(std::uint16_t year, std::uint16_t* years, int count) {
  if (year == 0) return;
  int at = 0;
  while (at < count && years[at] < year) ++at;
  if (at == count || years[at] == year) return;
  for (int i = count - 1; i > at; --i) years[i] = years[i - 1];
  years[at] = year;
}

void TreeSummary_AddLateYear(std::uint16_t year, std::uint16_t* latest) {
  const PackedDate today = DateSystem();
  if (year > *latest && year <= DateGetYear(date_low(today), date_high(today))) *latest = year;
}

void TreeSummary_AddRegion(int code, std::uint8_t* list, int count) {
  if (code <= 0 || code >= 255) return;
  for (int i = 0; i < count; ++i) {
    if (list[i] == code) return;
    if (list[i] == 0) {
      list[i] = static_cast<std::uint8_t>(code);
      return;
    }
    if (list[i] > code) {
      for (int j = count - 1; j > i; --j) list[j] = list[j - 1];
      list[i] = static_cast<std::uint8_t>(code);
      return;
    }
  }
}

bool TreeSummary_IsSurname(const char* text) {
  char unknown[8];
  Zkr_LoadString(kZkrTextUnknownName, unknown, sizeof unknown);
  const std::size_t length = std::strlen(text);
  bool counted = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == ' ' || (unknown[0] != '\0' && c == unknown[0])) continue;
    const bool inside = i > 0 && i + 1 < length;
    if ((c == '\'' || c == '-') && inside) continue;
    if ((Char_Type(c) & C1_ALPHA) == 0) return false;
    counted = true;
  }
  if (!counted) return false;
  char upper[kNamePartSize + 1];
  std::snprintf(upper, sizeof upper, "%s", text);
  String_Convert(upper, LCMAP_UPPERCASE);
  char word[kStringBufferSize];
  String_LoadBuffer(kStringNotSurname, word, sizeof word);
  String_Convert(word, LCMAP_UPPERCASE);
  return word[0] == '\0' || std::strstr(upper, word) == nullptr;
}

ZkrError TreeSummary_MakeName(char* title, int length, ContentsRecord* record) {
  if (length <= 0) return kZkrNone;
  title[0] = '\0';
  SummaryTitle parts;
  for (int regions = kTreeSummaryRegionLimit; regions >= 0; --regions) {
    const ZkrError result =
        summary_title_parts(record, length, kTreeSummarySurnameLimit, regions, &parts);
    if (result != kZkrNone) return result;
    if (!parts.surnames.empty()) break;
  }
  std::string whole;
  for (const std::string* part : {&parts.surnames, &parts.regions, &parts.years}) {
    if (part->empty()) continue;
    if (!whole.empty()) whole += ' ';
    whole += *part;
  }
  std::snprintf(title, static_cast<std::size_t>(length), "%s", whole.c_str());
  return kZkrNone;
}
