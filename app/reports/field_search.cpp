/*
 * Tests names and dates for implausible values and hands each problem found to a caller's
 * callback. Date checks turn packed dates into earliest and latest days, then report only what
 * holds wherever the true days fall inside those ranges. Name checks split the stored name into
 * pieces, run the name rules over them and, in correction mode, join accepted changes and write
 * the name back once at the end. Separate entry points cover one person, a child with a parent or
 * family, and a person in a marriage. A last function turns a check code and its problem number
 * into the message text.
 */
#include "app/reports/field_search.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/name_format.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/store/change_count.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "wrapper/date_compare.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::int32_t kFormatGivenNames = 66;
constexpr std::int32_t kFormatSurname = 7;
constexpr std::int32_t kFormatProblemName = 31;
// The test on this limit uses >=, so both texts together may hold at most 103 characters.
constexpr std::size_t kPiecesLimit = 106;  // both texts and their two separators
constexpr std::size_t kGivenLimit = 49;    // the given names, parsed behind a surname

constexpr unsigned kStringBurialLabel = 18506;

// Months a check allows between its two dates.
constexpr int kMonthsParentMin = 156;
// 600 months are 50 years, and the father's 960 are 80.
constexpr int kMonthsMotherMax = 600;
constexpr int kMonthsFatherMax = 960;
constexpr int kMonthsAfterFatherDied = 10;
constexpr int kMonthsAfterMarriage = 240;
// 1440 months are 120 years, and the marriage minimum of 120 months is 10.
constexpr int kMonthsLifeMax = 1440;
constexpr int kMonthsMarriageMin = 120;

struct Day {
  int year, month, day;
};

Day start_of(const DateBounds& b) { return {b.startYear, b.startMonth, b.startDay}; }
Day end_of(const DateBounds& b) { return {b.endYear, b.endMonth, b.endDay}; }

// A year of 0 at either end means there is no range to compare, and the check then finds no
// problem.
bool usable(const DateBounds& b) { return b.startYear != 0 && b.endYear != 0; }

// Strict order: two equal days are not before one another, so a death on the day of birth passes.
bool before(const Day& a, const Day& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

// The day `months` whole months after a, on the same day of the month or the month's last day
// when it is shorter: the calendar's own reckoning of an age.
Day add_months(const Day& a, int months) {
  // Months are counted from year 0 with January as 0. For 30 November 1900 plus 3 months the index
  // is 22813, giving year 1901 and month 2, and the day is then cut from 30 to 28.
  const int index = a.year * 12 + (a.month - 1) + months;
  Day d{index / 12, index % 12 + 1, a.day};
  const int last =
      DateLastDayOfMonth(static_cast<std::uint16_t>(d.month), static_cast<std::uint16_t>(d.year));
  if (d.day > last) d.day = last;
  return d;
}

// Whether b lies less than `limit` months after a (or before it).
bool under(const Day& a, const Day& b, int limit) { return before(b, add_months(a, limit)); }
// Whether b lies more than `limit` months after a: at exactly the limit the days decide.
bool more_than(const Day& a, const Day& b, int limit) { return before(add_months(a, limit), b); }

// Puts today in place of an empty date, so that a person without a recorded death or burial can
// still be checked. Only the low half is compared with the empty mark.
PackedDate today_if_empty(PackedDate date) {
  return date_low(date) == kDateEmptyLow ? DateSystem() : date;
}

PackedDate birth(FamilyFile* file, std::uint32_t ind) {
  return Ind_GetFactDateEx(file, ind, IND_DATE_0, 0);
}
PackedDate death(FamilyFile* file, std::uint32_t ind) {
  return Ind_GetFactDateEx(file, ind, IND_DATE_1, 0);
}

}  // namespace

// Widens a packed date to its earliest and latest day. In each 32-bit half of the full range the
// year sits in the top 16 bits, the month starts at bit 9 and the day at bit 3.
DateBounds Date_Bounds(PackedDate date) {
  DateBounds b;
  const std::uint32_t low = date_low(date);
  const std::uint32_t high = date_high(date);
  // These dates cannot be placed on the calendar, so the bounds go back as they were constructed.
  if (low == kDateEmptyLow || DateIsLDS(low, high) || DateIsUnknown(low, high)) return b;
  const PackedDate range = DateFullRange(low, high, 1);
  const std::uint32_t first = date_low(range);
  const std::uint32_t last = date_high(range);
  const auto start_year = static_cast<std::uint16_t>(first >> 16);
  const auto end_year = static_cast<std::uint16_t>(last >> 16);
  if (start_year == 0 && end_year == 0) return b;
  // An open start (a before-date) is as early as a date can be.
  b.startYear = start_year != 0 ? start_year : kDateMinYear;
  b.startMonth = static_cast<std::uint16_t>((first >> 9) & 0x7F);
  b.startDay = static_cast<std::uint16_t>((first >> 3) & 0x3F);
  // Missing parts of the start fall to the earliest value and those of the end to the latest. If
  // both halves carry just the year 1850, the bounds run from 1 January to 31 December 1850.
  if (b.startMonth == 0 || b.startMonth > 12) b.startMonth = 1;
  if (b.startDay == 0) b.startDay = 1;
  // An end without a year takes the start's year, which must therefore be settled first.
  b.endYear = end_year != 0 ? end_year : b.startYear;
  b.endMonth = static_cast<std::uint16_t>((last >> 9) & 0xF);
  b.endDay = static_cast<std::uint16_t>((last >> 3) & 0x3F);
  if (b.endMonth == 0 || b.endMonth > 12) b.endMonth = 12;
  // The last day depends on the month and year, so both have to be filled in before this line.
  if (b.endDay == 0) b.endDay = DateLastDayOfMonth(b.endMonth, b.endYear);
  return b;
}

// Compares two dates under one code and returns that code for a problem, otherwise 0. Which date
// goes first depends on the code: the child's birth precedes the parent's date or the marriage,
// while the elder sibling's birth precedes the child's. The result, when wanted, is filled in
// either way.
std::uint16_t FieldSearch_CheckDates(PackedDate first, PackedDate second, std::uint16_t code,
                                     CheckResult* result) {
  CheckResult r;
  r.code = code;
  r.firstDate = first;
  r.secondDate = second;
  const DateBounds a = Date_Bounds(first);
  const DateBounds b = Date_Bounds(second);
  bool problem = false;
  if (usable(a) && usable(b)) {
    switch (code) {
      case kCheckParentTooYoung:
      case kCheckFatherTooYoung:
        // The parent's oldest possible age at the child's birth is still under 13.
        problem = under(start_of(b), end_of(a), kMonthsParentMin);
        break;
      case kCheckMotherTooOld:
        // Uses the mother's youngest possible age. If she was born some time in 1800, the count
        // starts at 31 December 1800 and reaches 50 years on 31 December 1850; a child born on 10
        // March 1851 is a problem, one dated just 1850 is not.
        problem = more_than(end_of(b), start_of(a), kMonthsMotherMax);
        break;
      case kCheckFatherTooOld:
        problem = more_than(end_of(b), start_of(a), kMonthsFatherMax);
        break;
      case kCheckAfterMotherDied:
        problem = before(end_of(b), start_of(a));
        break;
      case kCheckAfterFatherDied:
        // The child's earliest birth is measured from the father's latest death, leaving room for
        // a child born after he died; the mother's check above has no such margin.
        problem = more_than(end_of(b), start_of(a), kMonthsAfterFatherDied);
        break;
      case kCheckBeforeMarriage:
        problem = before(end_of(a), start_of(b));
        break;
      case kCheckLongAfterMarriage:
        problem = more_than(end_of(b), start_of(a), kMonthsAfterMarriage);
        break;
      case kCheckTooOld:
        // The shortest possible life, from the latest birth to the earliest death, must still
        // exceed the limit.
        problem = more_than(end_of(a), start_of(b), kMonthsLifeMax);
        break;
      case kCheckDiedBeforeBorn:
      case kCheckBuriedBeforeBorn:
      case kCheckBuriedBeforeDied:
      case kCheckMarriedAfterDeath:
        // The second event ends before the first can have begun (a marriage after the death:
        // the death ends before the marriage begins).
        problem = code == kCheckMarriedAfterDeath ? before(end_of(a), start_of(b))
                                                  : before(end_of(b), start_of(a));
        break;
      case kCheckMarriedTooYoung:
        // Takes the longest possible span from birth to marriage. A marriage dated before the
        // birth also counts as under the limit.
        problem = under(start_of(a), end_of(b), kMonthsMarriageMin);
        break;
      case kCheckBeforeElderSibling:
        problem = before(end_of(b), start_of(a));
        break;
      default:
        break;
    }
  }
  r.problem = problem ? code : 0;
  if (result != nullptr) *result = r;
  return r.problem;
}

// Returns the individual's burial date, or the empty date when the file has no burial fact type.
// One file's answer is remembered at a time, so switching between files repeats the label lookup.
PackedDate FieldSearch_BurialDate(FamilyFile* file, std::uint32_t individual) {
  // The burial fact is found by its label among the file's fact types, which a scan of every
  // individual would otherwise look up several times each: the answer is kept until the file (or
  // any open file) is written to, or undone, again.
  static struct {
    FamilyFile* file = nullptr;
    std::uint32_t changes = 0;
    std::uint32_t mode = 0;
    FIELDCODE code = kNoSuchFact;
  } known;
  const std::uint32_t changes = DB_ChangeCount(file);
  const std::uint32_t mode = DB_GetMode(file);
  // All three values must match, since a fact code found in one file, or before a change, may not
  // fit the present one.
  if (known.file != file || known.changes != changes || known.mode != mode) {
    known.file = file;
    known.changes = changes;
    known.mode = mode;
    // A failed lookup is remembered too, so files without the fact are not searched again for each
    // person.
    known.code = Fact_FindCustomInd(file, String_Load(kStringBurialLabel), kValueDate);
  }
  const FIELDCODE code = known.code;
  return code != kNoSuchFact ? Ind_GetFactDateEx(file, individual, code, 0) : DateEmpty();
}

namespace {

bool is_surname_code(std::uint16_t c) { return c >= kCheckSurnameFirst && c <= kCheckSurnameLast; }
bool is_given_code(std::uint16_t c) { return c >= kCheckGivenFirst && c <= kCheckGivenLast; }
bool is_full_name_code(std::uint16_t c) {
  return c >= kCheckFullNameFirst && c <= kCheckFullNameLast;
}

// A check text copied within its buffer (a scan copies several per check, so not by printf).
void copy_text(char* out, const char* text) {
  // Longer text is cut at kCheckTextMax characters and null counts as empty; the destination needs
  // one more byte for the terminator.
  const std::size_t n = text != nullptr ? strnlen(text, kCheckTextMax) : 0;
  if (n != 0) std::memmove(out, text, n);
  out[n] = '\0';
}

// A name rule's answer as a problem: "none" and "not this rule's code" are no problem.
std::uint16_t problem_of(int answer) {
  return answer == kCheckNone || answer == kCheckNotMine ? 0 : static_cast<std::uint16_t>(answer);
}

// One own-date check; true when it ran (the code is one of the own dates).
bool own_date_check(FamilyFile* file, std::uint32_t individual, std::uint16_t code,
                    CheckResult* result) {
  // Birth is the first date except for burial before death, which replaces it below. With today
  // standing in for a missing death, someone born in 1850 is reported as too old, and a birth
  // later than today as died before born.
  PackedDate first = birth(file, individual);
  PackedDate second = 0;
  switch (code) {
    case kCheckTooOld:
    case kCheckDiedBeforeBorn:
      second = today_if_empty(death(file, individual));
      break;
    case kCheckBuriedBeforeBorn:
      second = today_if_empty(FieldSearch_BurialDate(file, individual));
      break;
    case kCheckBuriedBeforeDied:
      first = death(file, individual);
      second = today_if_empty(FieldSearch_BurialDate(file, individual));
      break;
    default:
      // False tells the caller that no dates were compared, so the result holds no verdict.
      return false;
  }
  FieldSearch_CheckDates(first, second, code, result);
  return true;
}

}  // namespace

// Splits a stored name into given names and surname text. An empty name clears the pieces and
// returns false.
bool NamePieces_FromName(const StoredName& name, NamePieces* pieces) {
  *pieces = NamePieces{};
  if (Name_IsEmpty(&name) != 0) return false;
  Name_Format(&name, nullptr, pieces->givenNames, kCheckTextSize, kFormatGivenNames, 0);
  Name_Format(&name, nullptr, pieces->surname, kCheckTextSize, kFormatSurname, 0);
  char stored[kNameSurnameTextSize] = {};
  Name_GetSurnameText(&name, stored);
  const std::size_t n = std::strlen(stored);
  // The length test keeps a lone backslash from counting as both the opening and the closing
  // fence.
  pieces->fenced = n >= 2 && stored[0] == '\\' && stored[n - 1] == '\\';
  return true;
}

// Joins the pieces into one line of text and parses that back into a stored name. Every false
// return comes before the name is touched, so the caller's copy stays as it was.
bool NamePieces_ToName(const NamePieces& pieces, StoredName* name) {
  const std::size_t given_length = strnlen(pieces.givenNames, kCheckTextSize);
  const std::size_t surname_length = strnlen(pieces.surname, kCheckTextSize);
  if (given_length + surname_length + 2 >= kPiecesLimit || given_length >= kGivenLimit) {
    return false;
  }
  // Behind a surname and a comma, the parser splits the given names into the first name, the
  // middle names and the suffix.
  StoredName split{};
  // The "X" is a dummy surname, not kept; without it the last given name could be taken for the
  // surname.
  Name_Parse(&split, ("X, " + std::string(pieces.givenNames, given_length)).c_str());
  char first[kNamePartSize] = {}, middle[kNamePartSize] = {}, suffix[kNamePartSize] = {};
  Name_GetParts(&split, first, middle, nullptr, suffix);
  std::string text = first;
  // Skipping empty parts avoids doubled or leading spaces.
  const auto add_word = [&text](const std::string& word) {
    if (word.empty()) return;
    if (!text.empty()) text += ' ';
    text += word;
  };
  add_word(middle);
  const std::string surname(pieces.surname, surname_length);
  // An empty surname is fenced too, so that the name parses back without one.
  const bool fence = (pieces.fenced || surname.empty()) && surname.find('\\') == std::string::npos;
  // Fences keep a surname of several words whole: given names "John Paul" and a fenced "Van Dyke"
  // become "John Paul \Van Dyke\". A surname that already contains a backslash is left unfenced,
  // as its own would clash with the fence.
  add_word(fence ? "\\" + surname + "\\" : surname);
  // A suffix that brings its own comma or space is appended as it is; an extra space would come
  // before the comma.
  if (suffix[0] == ',' || suffix[0] == ' ') {
    text += suffix;
  } else {
    add_word(suffix);
  }
  if (text.size() >= static_cast<std::size_t>(kNameMaxLength + 1)) return false;
  *name = StoredName{};
  Name_Parse(name, text.c_str());
  return true;
}

// Runs the codes in order over one individual. It returns 0 for unusable arguments or when a
// corrected name cannot be rebuilt, and 1 otherwise, so 1 does not mean that no problem was found;
// problems are told only through the callback.
int FieldSearch_Match(FamilyFile* file, std::uint32_t individual, const NameKeyContext* context,
                      const std::uint16_t* codes, int count, int mode, CheckCallback callback,
                      void* data, std::uint32_t name_value) {
  if (file == nullptr || individual == 0 || codes == nullptr || count <= 0) return 0;
  const bool correcting = (mode & kMatchCorrect) != 0;
  bool read = false, have_name = false, accepted_any = false;
  NamePieces working;
  for (int i = 0; i < count; ++i) {
    const std::uint16_t code = codes[i];
    CheckResult result;
    result.code = code;
    if (is_surname_code(code) || is_given_code(code) || is_full_name_code(code)) {
      // The name is read once, at the first name code. Later codes work on the same pieces and so
      // see corrections accepted earlier in the list.
      if (!read) {
        read = true;
        StoredName stored{};
        Ind_GetNameEx(file, individual, IND_NAME, stored.bytes, name_value);
        have_name = NamePieces_FromName(stored, &working);
      }
      // An empty name skips the name rules only; date codes in the same list still run.
      if (!have_name) continue;
      copy_text(result.givenNames, working.givenNames);
      copy_text(result.surname, working.surname);
      int answer = kCheckNone;
      if (is_surname_code(code)) {
        answer = DataCheck_Surname(context, code, mode, result.surname, result.extra);
        result.changed = std::strcmp(result.surname, working.surname) != 0;
        // Outside correction mode the callback gets the original text, while the changed flag
        // still tells that the rule altered its copy.
        if (!correcting) copy_text(result.surname, working.surname);
      } else if (is_given_code(code)) {
        answer = DataCheck_GivenNames(context, code, mode, result.givenNames, result.extra);
        result.changed = std::strcmp(result.givenNames, working.givenNames) != 0;
        if (!correcting) copy_text(result.givenNames, working.givenNames);
      } else {
        answer = DataCheck_FullName(context, code, mode, result.givenNames, result.surname,
                                    result.extra);
        result.changed = std::strcmp(result.givenNames, working.givenNames) != 0 ||
                         std::strcmp(result.surname, working.surname) != 0;
        if (!correcting) {
          copy_text(result.givenNames, working.givenNames);
          copy_text(result.surname, working.surname);
        }
      }
      result.problem = problem_of(answer);
      if (result.problem == 0) continue;
      // Without a callback each problem counts as accepted, so in correction mode the rule's text
      // is taken without asking.
      const bool accepted = callback == nullptr || callback(file, individual, 0, result, data) != 0;
      if (accepted && correcting) {
        copy_text(working.givenNames, result.givenNames);
        copy_text(working.surname, result.surname);
        accepted_any = true;
      }
      continue;
    }
    // A date problem is only reported: there is nothing to correct, and the callback's answer is
    // ignored.
    if (own_date_check(file, individual, code, &result) && result.problem != 0 &&
        callback != nullptr) {
      callback(file, individual, 0, result, data);
    }
  }
  // Only a correction taken in correction mode is written: a report never changes a name.
  if (!accepted_any) return 1;
  StoredName rebuilt{};
  // If the corrected pieces no longer fit a name, nothing is written and all accepted corrections
  // of this call are dropped together.
  if (!NamePieces_ToName(working, &rebuilt)) return 0;
  Ind_SetNameEx(file, individual, IND_NAME, rebuilt.bytes, name_value);
  return 1;
}

// Meant for the own-date codes: it passes no name context, so a name code in the list would reach
// its rule with a null one.
int FieldSearch_MatchDates(FamilyFile* file, std::uint32_t individual, const std::uint16_t* codes,
                           int count, CheckCallback callback, void* data) {
  return FieldSearch_Match(file, individual, nullptr, codes, count, kCheckReport, callback, data,
                           0);
}

// Checks a child's birth against one parent, the family's marriage or the sibling listed before.
// Codes it does not handle are skipped, and the return is 1 in every case.
int FieldSearch_MatchParent(FamilyFile* file, std::uint32_t family, std::uint32_t parent,
                            std::uint32_t child, const std::uint16_t* codes, int count,
                            CheckCallback callback, void* data) {
  if (file == nullptr || child == 0 || codes == nullptr) return 1;
  // With no parent the sex is 0, which matches neither 1 for the father nor 2 for the mother. The
  // sex-bound codes below are then skipped before they read a date of individual 0.
  const unsigned sex = parent != 0 ? Ind_GetSex(file, parent, IND_SEX) : 0;
  for (int i = 0; i < count; ++i) {
    const std::uint16_t code = codes[i];
    // Set afresh for each code, because the elder sibling check puts another birth here.
    PackedDate first = birth(file, child);
    PackedDate second = 0;
    switch (code) {
      case kCheckParentTooYoung:
      case kCheckFatherTooYoung:
        second = parent != 0 ? birth(file, parent) : DateEmpty();
        break;
      case kCheckMotherTooOld:
      case kCheckFatherTooOld:
        if (sex != (code == kCheckMotherTooOld ? 2u : 1u)) continue;
        second = birth(file, parent);
        break;
      case kCheckAfterMotherDied:
      case kCheckAfterFatherDied:
        if (sex != (code == kCheckAfterMotherDied ? 2u : 1u)) continue;
        second = death(file, parent);
        break;
      case kCheckBeforeMarriage:
      case kCheckLongAfterMarriage:
        second = family != 0 ? Mrg_GetFactDate(file, family, MRG_DATE_0) : DateEmpty();
        break;
      case kCheckBeforeElderSibling: {
        // The child listed just before this one in the family.
        std::uint32_t elder = 0;
        const std::uint32_t n = family != 0 ? Mrg_GetChildCount(file, family) : 0;
        // Children are numbered from 1, and the first has nobody before it, so the search starts
        // at 2. For children 11, 12, 13 and child 13 it stops at k = 3 with elder 12.
        for (std::uint32_t k = 2; k <= n && elder == 0; ++k) {
          if (Mrg_GetChild(file, family, k) == child) elder = Mrg_GetChild(file, family, k - 1);
        }
        // The first child, or one not listed in the family, has nothing to be compared with.
        if (elder == 0) continue;
        first = birth(file, elder);
        second = birth(file, child);
        break;
      }
      default:
        continue;
    }
    CheckResult result;
    if (FieldSearch_CheckDates(first, second, code, &result) != 0 && callback != nullptr) {
      callback(file, child, parent, result, data);
    }
  }
  return 1;
}

// Checks one partner's birth or death against the marriage date. The callback's third argument is
// the marriage here, where the parent checks pass the parent.
int FieldSearch_MatchMarriage(FamilyFile* file, std::uint32_t marriage, std::uint32_t individual,
                              const std::uint16_t* codes, int count, CheckCallback callback,
                              void* data) {
  if (file == nullptr || marriage == 0 || individual == 0 || codes == nullptr) return 1;
  const PackedDate married = Mrg_GetFactDate(file, marriage, MRG_DATE_0);
  for (int i = 0; i < count; ++i) {
    const std::uint16_t code = codes[i];
    PackedDate first = 0;
    if (code == kCheckMarriedTooYoung) {
      first = birth(file, individual);
    } else if (code == kCheckMarriedAfterDeath) {
      // An empty death is not replaced by today here; a person without one must not be judged as
      // having died.
      first = death(file, individual);
    } else {
      continue;
    }
    CheckResult result;
    if (FieldSearch_CheckDates(first, married, code, &result) != 0 && callback != nullptr) {
      callback(file, individual, marriage, result, data);
    }
  }
  return 1;
}

namespace {

// The string of each name problem (the names layer's results 1-16).
constexpr unsigned kNameProblemText[17] = {0,    6384, 6385, 6391, 6395, 6396, 6392, 6393, 6393,
                                           6393, 6394, 6393, 6389, 6387, 6387, 6386, 6388};

struct CodeText {
  std::uint16_t code;
  unsigned text;
};
// Date and relationship codes find their wording here, and several codes may share one string.
constexpr CodeText kCodeText[] = {
    {kCheckParentTooYoung, 6404},
    {kCheckFatherTooYoung, 6404},
    {kCheckMotherTooOld, 6405},
    {kCheckFatherTooOld, 6406},
    {kCheckAfterMotherDied, 6407},
    {kCheckAfterFatherDied, 6408},
    {kCheckBeforeMarriage, 6409},
    {kCheckLongAfterMarriage, 6410},
    {kCheckTooOld, 6399},
    {kCheckDiedBeforeBorn, 6400},
    {kCheckBuriedBeforeBorn, 6401},
    {kCheckBuriedBeforeDied, 6402},
    {kCheckMarriedTooYoung, 6403},
    {kCheckNoBirthDate, 6397},
    {kCheckNoMarriageDate, 6398},
    {kCheckBeforeElderSibling, 6411},
    {kCheckMarriedAfterDeath, 6412},
    {kCheckDuplicate, 6413},
    {kCheckNoRelatives, 6414},
    {kCheckSameSurnameOld, 6390},
    {kCheckSameSurname, 6390},
};

std::string problem_name(FamilyFile* file, std::uint32_t individual) {
  if (individual == 0) return "";
  const char* name = Ind_FormatName(file, individual, 0, kFormatProblemName, 1, 0);
  return name != nullptr ? name : "";
}

}  // namespace

// Builds the message for a problem. Name codes choose the wording by the problem number, the
// others by the code itself. The output is emptied first, so a code or problem without wording
// leaves an empty string.
void FieldSearch_ValueText(std::uint16_t code, std::uint16_t problem, FamilyFile* file,
                           std::uint32_t individual, std::uint32_t related, std::uint32_t marriage,
                           char* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  unsigned id = 0;
  if (is_surname_code(code) || is_given_code(code) || is_full_name_code(code)) {
    // The bound guards the table index. Problem 0 gives string 0 and so no text, while problem 4
    // gives string 6395.
    if (problem < sizeof kNameProblemText / sizeof kNameProblemText[0]) {
      id = kNameProblemText[problem];
    }
  } else {
    for (const CodeText& c : kCodeText) {
      if (c.code == code) id = c.text;
    }
  }
  if (id == 0) return;
  std::string name;
  if (code == kCheckBeforeMarriage || code == kCheckLongAfterMarriage) {
    // The parents as a couple.
    if (file != nullptr && marriage != 0) {
      const char* couple = Mrg_FormatCoupleName(file, marriage, 0, 0, 0, kFormatProblemName, 0, 1);
      name = couple != nullptr ? couple : "";
    }
  } else if (file != nullptr) {
    // The related person, when given, is the one named; otherwise it is the individual checked.
    name = problem_name(file, related != 0 ? related : individual);
  }
  // The wording comes from the string library: its "%s" takes the name, and nothing in it is
  // read as a format of its own.
  std::string text = String_Load(id);
  // Just the first "%s" is replaced, and wording without one is used unchanged.
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
  // Text too long for the buffer is cut to size - 1 characters and still terminated.
  std::snprintf(out, size, "%s", text.c_str());
}
