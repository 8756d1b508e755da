/*
 * Scores how well two individuals of a family file agree and keeps what was read about them, so
 * that scoring many pairs stays cheap. Match_Score compares names, birth and relatives, any of
 * which can veto the pair, then adds death date and other facts. People come through Match_Person,
 * from the context's cache when it belongs to the file and otherwise from the caller's scratch.
 * Match_InitContext must come before cached use, and Match_ForgetIndividual after a change to an
 * individual, or old names, dates and estimates go on being compared.
 */
#include "app/exchange/merge/match_score.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "app/exchange/merge/match_internal.h"
#include "app/familypage/estimate/date_estimate.h"
#include "app/names/name_format.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "platform/win/nls.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"

namespace {

constexpr MatchScore kExact12 = kMatchExactBits | 12;
// For equal death dates that are both vague: they agree, but that is worth a single point.
constexpr MatchScore kExact1 = kMatchExactBits | 1;
// A given name with more equivalents than this is not a table line but damage: stop there.
constexpr std::size_t kMaxEquivalents = 512;

// Works in place. With people, each byte goes through the table built by Match_InitContext;
// without, the whole text goes through String_Convert.
void Upper(char* text, const MatchPeople* people) {
  if (text[0] == 0) return;
  if (people == nullptr) {
    String_Convert(text, LCMAP_UPPERCASE);
    return;
  }
  // The cast matters where char is signed: a letter from 0x80 up would otherwise index before the
  // table.
  for (char* p = text; *p != 0; ++p) *p = people->upper[static_cast<unsigned char>(*p)];
}

// The collation key of a text in the program locale: two texts compare equal (with the same
// flags) exactly when their keys are equal, so the comparison is made once per individual
// rather than once per pair.
std::string CollationKey(const char* text, DWORD flags = 0) {
  const LCID locale = Locale_Id();
  // Without a locale the text is its own key, so equality falls back to equal bytes.
  if (locale == 0 || text[0] == 0) return text;
  char key[1024];
  const int n = Locale_StringMap(locale, LCMAP_SORTKEY | flags, text, -1, key, int(sizeof key));
  // The max keeps a negative result from turning into a huge length.
  return std::string(key, std::size_t(std::max(n, 0)));
}

// Reads the part's word low byte first and keeps its lower 12 bits: bytes 0x05 0x31 make 0x3105
// and give 0x105 = 261.
std::uint16_t PartIndexes(const StoredName& name, int part) {
  return std::uint16_t((name.bytes[2 * part] | name.bytes[2 * part + 1] << 8) & 0x0FFF);
}

// What Name_Equal compares names with different part boundaries by: the surname-first form,
// ignoring case.
const std::string& FormKey(MatchPeople* people, const MatchPerson& person) {
  // A separate flag marks the key as made, so an empty key is not computed again. The fields are
  // filled in through a const person, as a cache.
  if (!person.has_form_key) {
    // Kept by the stored bytes (part words and text): the same bytes give the same form, and
    // a name met again is not formatted again.
    const int length = Name_TextLength(&person.name);
    const std::string bytes(reinterpret_cast<const char*>(person.name.bytes),
                            kNameTextOffset + 2 * std::size_t(length));
    auto known = people->form_keys.find(bytes);
    if (known == people->form_keys.end()) {
      char text[kNameCompareLimit];
      Name_FormatEx(&person.name, nullptr, nullptr, text, kNameCompareLimit,
                    kNameFormatSurnameFirst, 0, Locale_Id());
      known = people->form_keys.emplace(bytes, CollationKey(text, NORM_IGNORECASE)).first;
    }
    person.form_key = known->second;
    person.has_form_key = true;
  }
  return person.form_key;
}

// The text ignoring case, in the program locale.
bool SameIgnoringCase(const char* a, const char* b) {
  // Settles the common case cheaply, and is the whole test when there is no locale.
  if (std::strcmp(a, b) == 0) return true;
  const LCID locale = Locale_Id();
  if (locale == 0) return false;
  return Locale_StringCompare(locale, NORM_IGNORECASE, a, -1, b, -1) == 0;
}

// True for "J" and "J."; false for an empty name, "JO" and "J.R.".
bool IsInitial(const char* name) {
  return name[0] != 0 && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The memo key is the sex digit followed by the name, as in "1ANNA". A name without equivalents
// gets an empty list and is not searched again. PersonEquivalents keeps pointers to these lists,
// so the memo's elements must not move when others are added.
const std::vector<std::string>& EquivalentsOf(MatchContext* context, const char* name, int sex) {
  std::string key(1, char('0' + (sex & 3)));
  key += name;
  auto& memo = context->people->equivalents;
  auto found = memo.find(key);
  if (found != memo.end()) return found->second;
  std::vector<std::string> names;
  NameEquivSearch search{};
  // The first call passes the name to start the search; the later ones pass null to continue it.
  for (const char* next = NameEquiv_Next(&context->equivalents, &search, name, sex, true, true);
       next != nullptr && names.size() < kMaxEquivalents;
       next = NameEquiv_Next(&context->equivalents, &search, nullptr, sex, true, true)) {
    names.emplace_back(next);
  }
  return memo.emplace(std::move(key), std::move(names)).first->second;
}

void ReadPerson(FamilyFile* file, std::uint32_t ind, MatchPerson* person, MatchPeople* people) {
  unsigned char bytes[kStoredNameSize] = {};
  Ind_GetName(file, ind, IND_NAME, bytes);
  MatchPerson_SetName(person, Name_OfBytes(bytes), people);
  person->sex = int(Ind_GetSex(file, ind, IND_SEX));
  person->birth = Ind_GetFactDate(file, ind, IND_DATE_0);
  person->death = Ind_GetFactDate(file, ind, IND_DATE_1);
}

// The birth comparison with the estimates asked for only where a date needs one (each ask may
// run an estimate).
template <typename EstimateFn>
MatchScore CompareBirth(PackedDate d1, PackedDate d2, EstimateFn estimate) {
  // Taken before the estimates replace d1 and d2, because the result depends on whether the stored
  // dates were the same.
  const bool identical = d1 == d2;
  bool estimated = false;
  std::int16_t pair[2];
  if (Match_IsVagueDate(d1)) {
    // Without an estimate for the first, two equal vague dates give 6 if the second has none
    // either; in the other cases there is nothing to compare and 1 point is given.
    if (!estimate(0, pair)) return identical && !estimate(1, pair) ? 6 : 1;
    d1 = Match_EstimatedDate(pair[0], pair[1]);
    estimated = true;
  }
  if (Match_IsVagueDate(d2)) {
    if (!estimate(1, pair)) return 1;
    d2 = Match_EstimatedDate(pair[0], pair[1]);
    estimated = true;
  }
  // Must come before the compatibility test, which turns down two complete dates: 12 March 1850 on
  // both sides would be vetoed there.
  if (identical && !estimated) return kExact12;
  if (!Match_DatesCompatible(d1, d2)) return kMatchVeto;
  // Identical dates get here only when both were vague and estimated, and the two estimates
  // overlap.
  return identical ? kExact12 : 6;
}

// A plain date widened by its qualifier: before, about and after a year become estimated
// ranges of five years on the side the qualifier leaves open.
PackedDate Widen(PackedDate d) {
  const std::uint32_t low = date_low(d), high = date_high(d);
  if (DateIsRange(low, high)) return d;
  const int y = DateGetYear(low, high);
  // Before 1850 becomes 1845 to 1850, about 1850 becomes 1845 to 1855, and after 1850 becomes 1850
  // to 1855. Month and day are dropped.
  switch (DateGetQualifier(low, high)) {
    case kDateBefore:
      return Match_EstimatedDate(y - 5, y);
    case kDateAbout:
      return Match_EstimatedDate(y - 5, y + 5);
    case kDateAfter:
      return Match_EstimatedDate(y, y + 5);
    default:
      return d;
  }
}

}  // namespace

// ---- Context.

void Match_InitContext(MatchContext* context, FamilyFile* file) {
  // Frees what the context held, so the context must be zeroed or previously initialised; stray
  // pointers in it would be freed.
  Match_FreeContext(context);
  context->file = file;
  context->people = new MatchPeople;
  // Entry 0 is left out because Upper stops at the terminating zero before looking it up.
  for (int c = 1; c < 256; ++c) {
    char text[2] = {char(c), 0};
    String_Convert(text, LCMAP_UPPERCASE);
    context->people->upper[c] = text[0];
  }
  context->people->in_use = Ind_InUseCount(file);
  NameEquiv_Load(&context->equivalents, nullptr, 0);
  context->rules = DateEst_LoadRules(kDateEstRulesResource);
  const std::uint32_t count = Ind_Limit(file);
  context->estimates = static_cast<std::int16_t(*)[2]>(
      Huge_Alloc(std::size_t{count} * sizeof *context->estimates, kErrMatchMemory));
  // The mark has to differ from 0, which Match_GetEstimate keeps as the answer that no estimate
  // exists.
  for (std::uint32_t i = 0; i < count; ++i) {
    context->estimates[i][0] = context->estimates[i][1] = kEstimateNotComputed;
  }
  context->estimate_count = count;
}

// Can be called again on the same context, since each pointer is cleared after its block is
// released. References obtained from Match_Person and the equivalents kept with people end here.
void Match_FreeContext(MatchContext* context) {
  NameEquiv_Free(&context->equivalents);
  if (context->rules != nullptr) DateEst_FreeRules(&context->rules);
  context->rules = nullptr;
  // Huge_Free takes the address of a void pointer, so the differently typed field goes through a
  // local copy.
  void* block = context->estimates;
  if (block != nullptr) Huge_Free(&block);
  context->estimates = nullptr;
  context->estimate_count = 0;
  delete context->people;
  context->people = nullptr;
  context->file = nullptr;
}

void Match_ForgetIndividual(MatchContext* context, std::uint32_t ind) {
  if (context == nullptr) return;
  if (context->people != nullptr) {
    // Only the slot is cleared: the next Match_Person appends a newly read entry, and the old one
    // stays in the list until the context is freed. An id beyond the slots has not been read yet.
    if (ind < context->people->slot.size()) context->people->slot[ind] = 0;
    context->people->index_read = false;
    // The count decides whether Match_Score applies the large-file rule, so it is refreshed with
    // the change.
    if (context->file != nullptr) context->people->in_use = Ind_InUseCount(context->file);
  }
  if (ind < context->estimate_count) {
    context->estimates[ind][0] = context->estimates[ind][1] = kEstimateNotComputed;
  }
}

void Match_ReadIndividuals(MatchContext* context) {
  if (context == nullptr || context->people == nullptr || context->file == nullptr) return;
  FamilyFile* file = context->file;
  // Match_Person requires a scratch argument, but the context serves this very file, so nothing is
  // put into it.
  std::optional<MatchPerson> unused;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (Ind_IsLive(file, id)) Match_Person(file, context, id, &unused);
  }
}

void MatchPerson_SetName(MatchPerson* person, const StoredName& name, MatchPeople* people) {
  person->name = name;
  person->name_empty = Name_IsEmpty(&name) != 0;
  // The parts must be split and upper-cased before the surname key is made, since the key and its
  // memo are built on the upper-cased surname.
  Name_GetParts(&name, person->first, person->middle, person->surname, person->suffix);
  Upper(person->first, people);
  Upper(person->middle, people);
  Upper(person->surname, people);
  Upper(person->suffix, people);
  if (people == nullptr) {
    person->surname_key = CollationKey(person->surname);
    return;
  }
  auto known = people->surname_keys.find(person->surname);
  if (known == people->surname_keys.end()) {
    known = people->surname_keys.emplace(person->surname, CollationKey(person->surname)).first;
  }
  person->surname_key = known->second;
}

const MatchPerson& Match_Person(FamilyFile* file, MatchContext* context, std::uint32_t ind,
                                std::optional<MatchPerson>* scratch) {
  // A context made for another file is not used, as the same number would mean a different
  // individual there. Filling the scratch destroys the person it held before, so two people
  // compared together need two scratches.
  if (context == nullptr || context->people == nullptr || context->file != file) {
    ReadPerson(file, ind, &scratch->emplace(), nullptr);
    return **scratch;
  }
  MatchPeople& people = *context->people;
  if (ind >= people.slot.size())
    people.slot.resize(std::max<std::size_t>(ind + 1, Ind_Limit(file)));
  std::uint32_t& slot = people.slot[ind];
  if (slot == 0) {
    // References given out earlier must survive this append: Match_Score still holds the first
    // person while the second is read.
    people.people.emplace_back();
    ReadPerson(file, ind, &people.people.back(), &people);
    // Stores the index plus 1, so the first person read gets 1 and 0 remains free for not read
    // yet.
    slot = std::uint32_t(people.people.size());
  }
  return people.people[slot - 1];
}

// ---- Names.

bool Match_SameName(MatchContext* context, const MatchPerson& a, const MatchPerson& b) {
  bool same_parts = true;
  for (int part = 0; part < 4 && same_parts; ++part) {
    same_parts = PartIndexes(a.name, part) == PartIndexes(b.name, part);
  }
  // Texts cut alike compare cell by cell, which is cheap.
  if (same_parts || context == nullptr || context->people == nullptr || Locale_Id() == 0) {
    return Name_Equal(&a.name, &b.name) == 0;
  }
  // Names cut into parts differently can still be the same when written surname first, so their
  // formatted keys decide.
  return FormKey(context->people, a) == FormKey(context->people, b);
}

// Packs the four part indexes into 16-bit lanes and adds hashes of the text and, with a context,
// of the form key. Equal hashes do not prove equal names; Match_SameName has to confirm them.
MatchNameClass Match_NameClass(MatchContext* context, const MatchPerson& person) {
  MatchNameClass c;
  for (int part = 0; part < 4; ++part)
    c.parts |= std::uint64_t(PartIndexes(person.name, part)) << (16 * part);
  const std::size_t length = 2 * std::size_t(Name_TextLength(&person.name));
  c.text = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(person.name.bytes) + kNameTextOffset, length));
  if (context != nullptr && context->people != nullptr) {
    c.form = std::hash<std::string_view>{}(FormKey(context->people, person));
  }
  return c;
}

bool Match_SurnamesClose(const char* a, const char* b) {
  const char* shorter = a;
  const char* longer = b;
  std::size_t m = std::strlen(a), n = std::strlen(b);
  if (m > n) {
    std::swap(shorter, longer);
    std::swap(m, n);
  }
  // A third of the shorter length, rounded down, may differ, less the difference in length. MEYER
  // and MEIER allow 33 * 5 / 100 = 1 edit and match; ANDERSON and ANDERSSON allow 2 - 1 = 1 and
  // match as well.
  std::size_t k = 33 * m / 100;
  // Tested before the subtraction, which would wrap around in unsigned arithmetic.
  if (k < n - m) return false;
  k -= n - m;
  // Sellers' approximate substring search, both texts read from their ends: D[i] is the least
  // number of edits that turn the shorter's last i characters into a run of the longer ending
  // at the character just read.
  std::size_t d[kNamePartSize + 1];  // m < kNamePartSize: parts hold at most 48 characters
  if (m > kNamePartSize) return false;
  for (std::size_t i = 0; i <= m; ++i) d[i] = i;
  // True only for two empty surnames: from one character on, k is smaller than m.
  if (d[m] <= k) return true;
  for (std::size_t j = 0; j < n; ++j) {
    const char c = longer[n - 1 - j];
    std::size_t diagonal = 0;  // old D[i - 1]; old D[0] is always 0
    // A zero start cost lets the match begin at any character of the longer text.
    d[0] = 0;
    for (std::size_t i = 1; i <= m; ++i) {
      const std::size_t old = d[i];
      const std::size_t cost = shorter[m - i] == c ? 0 : 1;
      // The three choices are a character of the shorter left out, one of the longer left out, or
      // the two set against each other.
      d[i] = std::min({d[i - 1] + 1, old + 1, diagonal + cost});
      diagonal = old;
    }
    // The match may end anywhere in the longer text, because k has already been charged for the
    // extra length.
    if (d[m] <= k) return true;
  }
  return false;
}

namespace {

bool HasEquivalents(const MatchContext* context) {
  return context != nullptr && context->people != nullptr && context->equivalents.text != nullptr;
}

// The given-name test with a's equivalents found by `equivalents` only when they are needed.
template <typename EquivalentsFn>
bool GivenNamesMatch(const char* a, const char* b, EquivalentsFn equivalents) {
  // An empty name matches nothing here; whether a missing name is acceptable is decided by the
  // caller.
  if (a[0] == 0 || b[0] == 0) return false;
  if (std::strcmp(a, b) == 0) return true;
  if (a[0] == b[0] && (IsInitial(a) || IsInitial(b))) return true;
  // Only the equivalents of a are tried: the relation need not be symmetric.
  const std::vector<std::string>* names = equivalents();
  if (names == nullptr) return false;
  for (const std::string& name : *names) {
    if (std::strcmp(name.c_str(), b) == 0) return true;
  }
  return false;
}

// The equivalents of one of a person's given names, kept with the person.
const std::vector<std::string>* PersonEquivalents(MatchContext* context, const MatchPerson& p,
                                                  bool middle, int sex) {
  if (!HasEquivalents(context)) return nullptr;
  // The list kept with the person holds for the person's own sex, so another sex goes to the memo
  // instead.
  if (sex != p.sex) return &EquivalentsOf(context, middle ? p.middle : p.first, sex);
  const std::vector<std::string>*& kept = middle ? p.middle_equivalents : p.first_equivalents;
  if (kept == nullptr) kept = &EquivalentsOf(context, middle ? p.middle : p.first, sex);
  return kept;
}

}  // namespace

// The texts are compared byte by byte, so both must be upper-cased beforehand.
bool Match_GivenNamesMatch(MatchContext* context, const char* a, const char* b, int sex) {
  return GivenNamesMatch(a, b, [&]() -> const std::vector<std::string>* {
    return HasEquivalents(context) ? &EquivalentsOf(context, a, sex) : nullptr;
  });
}

bool Match_CompareNameParts(MatchContext* context, const MatchPerson& a, const MatchPerson& b,
                            int sex) {
  // Equal keys spare the edit search, and a missing surname on either side is not held against the
  // pair.
  if (a.surname[0] != 0 && b.surname[0] != 0 && a.surname_key != b.surname_key &&
      !Match_SurnamesClose(a.surname, b.surname)) {
    return false;
  }
  if (a.suffix[0] != 0 && b.suffix[0] != 0 && !SameIgnoringCase(a.suffix, b.suffix)) return false;
  auto first = [&]() { return PersonEquivalents(context, a, false, sex); };
  auto middle = [&]() { return PersonEquivalents(context, a, true, sex); };
  // JOHN PAUL and JOHN match because a missing middle name is accepted; JOHN PAUL and PAUL JOHN
  // are left to the swapped test below. A person without a first name fails both.
  if (GivenNamesMatch(a.first, b.first, first)) {
    return a.middle[0] == 0 || b.middle[0] == 0 || GivenNamesMatch(a.middle, b.middle, middle);
  }
  // First and middle names may stand the other way round.
  return a.middle[0] != 0 && b.middle[0] != 0 && GivenNamesMatch(a.first, b.middle, first) &&
         GivenNamesMatch(a.middle, b.first, middle);
}

MatchScore Match_CompareNames(MatchContext* context, const MatchPerson& a, const MatchPerson& b,
                              bool large_file, int* prefix) {
  if (Match_SameName(context, a, b)) {
    if (prefix != nullptr) *prefix = 1;
    // Two people without names agree, but that is no evidence of identity, so it is neither exact
    // nor worth 12.
    return a.name_empty ? 6 : kMatchExactBits | 12;
  }
  const char* s1 = a.surname;
  const char* s2 = b.surname;
  bool same_prefix = true;
  if (s1[0] != 0 || s2[0] != 0) {
    same_prefix = s1[0] == s2[0];
    // In a large file the name index walk would meet too many people under one letter.
    if (same_prefix && large_file) {
      // Compares up to three letters: LEE and LEWIS part at the third. The test for 0 avoids
      // reading past the end of a one-letter surname.
      same_prefix = s1[1] == s2[1] && (s1[1] == 0 || s1[2] == s2[2]);
    }
  }
  if (prefix != nullptr) *prefix = same_prefix ? 1 : 0;
  if (!same_prefix) return kMatchVeto;
  return Match_CompareNameParts(context, a, b, a.sex) ? 6 : kMatchVeto;
}

// ---- Dates.

PackedDate Match_EstimatedDate(int first, int last) {
  // Years below 100 do not go into a range, which also keeps a negative first year out of the
  // casts. 60 to 95 becomes before 100, and 80 to 130 becomes before 130.
  if (last < 100) return DateSet(100, 0, 0, kDateBefore);
  if (first < 100) return DateSet(std::uint16_t(last), 0, 0, kDateBefore);
  return DateRangeSet(std::uint16_t(first), std::uint16_t(last), kDateEstimatedRange);
}

bool Match_DatesCompatible(PackedDate d1, PackedDate d2) {
  d1 = Widen(d1);
  d2 = Widen(d2);
  const std::uint32_t l1 = date_low(d1), h1 = date_high(d1);
  const std::uint32_t l2 = date_low(d2), h2 = date_high(d2);
  const bool r1 = DateIsRange(l1, h1) != 0, r2 = DateIsRange(l2, h2) != 0;
  if (r1 && r2) {
    // One shared year is enough: 1845 to 1850 and 1850 to 1855 are compatible.
    return DateGetFirstYear(l1, h1) <= DateGetLastYear(l2, h2) &&
           DateGetFirstYear(l2, h2) <= DateGetLastYear(l1, h1);
  }
  if (r1 || r2) {
    const PackedDate range = r1 ? d1 : d2;
    const PackedDate plain = r1 ? d2 : d1;
    const std::uint16_t y = DateGetYear(plain);
    return DateGetFirstYear(range) <= y && y <= DateGetLastYear(range);
  }
  const std::uint16_t m1 = DateGetMonth(d1), m2 = DateGetMonth(d2);
  const std::uint16_t day1 = DateGetDay(d1), day2 = DateGetDay(d2);
  // A date with just a year agrees with any day of that year.
  if ((m1 == 0 && day1 == 0) || (m2 == 0 && day2 == 0)) return DateGetYear(d1) == DateGetYear(d2);
  // Two complete dates that are not identical never agree.
  if (day1 != 0 && day2 != 0) return false;
  return DateGetYear(d1) == DateGetYear(d2) && m1 == m2;
}

int Match_GetEstimate(MatchContext* context, std::uint32_t ind, std::int16_t pair[2]) {
  if (context == nullptr || context->rules == nullptr || context->file == nullptr) return 0;
  std::int16_t fresh[2];
  // An id beyond the table is estimated anew each time in the local pair. The test against fresh
  // must come first below, because that pair is still unset.
  std::int16_t* entry = ind < context->estimate_count ? context->estimates[ind] : fresh;
  if (entry == fresh || entry[0] == kEstimateNotComputed || entry[1] == kEstimateNotComputed) {
    // The low half is the first year and the high half the last: 0x073A0708 stands for 1800 to
    // 1850.
    const std::uint32_t range = DateEst_Individual(context->rules, context->file, ind);
    entry[0] = std::int16_t(range & 0xFFFF);
    entry[1] = std::int16_t(range >> 16);
  }
  // The 0 stays in the table, so a failed estimate is not tried again until the individual is
  // forgotten. The caller's pair is left untouched.
  if (entry[0] == 0 || entry[1] == 0) return 0;
  pair[0] = entry[0];
  pair[1] = entry[1];
  return 1;
}

MatchScore Match_CompareBirthDates(PackedDate d1, PackedDate d2, const std::int16_t* estimate_a,
                                   const std::int16_t* estimate_b) {
  // The estimates come from the caller here, as two years each, with null for none.
  return CompareBirth(d1, d2, [&](int which, std::int16_t pair[2]) {
    const std::int16_t* e = which == 0 ? estimate_a : estimate_b;
    if (e == nullptr) return false;
    pair[0] = e[0];
    pair[1] = e[1];
    return true;
  });
}

MatchScore Match_CompareDeathDates(PackedDate d1, PackedDate d2) {
  // This 0 is not exact, which Match_Score turns into a deduction of one point.
  if (d1 != d2) return 0;
  return Match_IsVagueDate(d1) ? kExact1 : kExact12;
}

// ---- The whole score.

MatchScore Match_Score(FamilyFile* file, std::uint32_t a, std::uint32_t b, MatchContext* context,
                       std::uint32_t* flags, int* prefix, int* relatives_veto) {
  if (relatives_veto != nullptr) *relatives_veto = 0;
  context = Match_ContextFor(context, file);
  std::optional<MatchPerson> scratch_a, scratch_b;
  const MatchPerson& pa = Match_Person(file, context, a, &scratch_a);
  const MatchPerson& pb = Match_Person(file, context, b, &scratch_b);

  const bool cached = context != nullptr && context->people != nullptr && context->file == file;
  const std::uint32_t in_use = cached ? context->people->in_use : Ind_InUseCount(file);
  const bool large = in_use >= kMatchLargeFile;
  // Names come first, so a pair vetoed here costs neither an estimate nor a walk through the
  // relatives.
  const MatchScore names = Match_CompareNames(context, pa, pb, large, prefix);
  if (names == kMatchVeto) return kMatchVeto;

  const MatchScore birth = CompareBirth(pa.birth, pb.birth, [&](int which, std::int16_t pair[2]) {
    return Match_GetEstimate(context, which == 0 ? a : b, pair) != 0;
  });
  if (birth == kMatchVeto) return kMatchVeto;

  const MatchScore relatives = Match_CompareRelatives(file, context, a, b);
  if (relatives == kMatchVeto) {
    if (relatives_veto != nullptr) *relatives_veto = 1;
    return kMatchVeto;
  }

  const MatchScore death = Match_CompareDeathDates(pa.death, pb.death);
  std::uint32_t own_flags = 0;
  const std::uint32_t empty_exclusion[1] = {0};
  const MatchScore facts = Match_CompareFacts(file, a, b, nullptr, empty_exclusion, nullptr,
                                              flags != nullptr ? flags : &own_flags);

  // The parts before the death date give at least 7 points, so a differing death (-1) leaves
  // the sum positive.
  std::int64_t points = std::int64_t(MatchScore_Points(names)) + MatchScore_Points(birth) +
                        MatchScore_Points(relatives) + MatchScore_Points(facts);
  // Signed arithmetic is needed for the deduction. Names 12, birth 6, relatives 9, facts 0 and
  // differing deaths give 27 - 1 = 26.
  points += MatchScore_IsExact(death) ? std::int64_t(MatchScore_Points(death)) : -1;
  const bool exact = MatchScore_IsExact(names) && MatchScore_IsExact(birth) &&
                     MatchScore_IsExact(relatives) && MatchScore_IsExact(death) &&
                     MatchScore_IsExact(facts);
  MatchScore total = MatchScore(std::clamp<std::int64_t>(points, 0, kMatchPointsMask));
  if (exact) total |= kMatchExactBits;
  return total;
}

bool Match_IsCandidate(MatchScore score) {
  // The veto is a marker and not a sum, so it is ruled out before its bits are read as points.
  return score != kMatchVeto &&
         (MatchScore_IsExact(score) || MatchScore_Points(score) >= kMatchCandidatePoints);
}

int Match_ShouldSkip(FamilyFile* file, std::uint32_t ind, MatchContext* context) {
  context = Match_ContextFor(context, file);
  std::optional<MatchPerson> scratch;
  const MatchPerson& person = Match_Person(file, context, ind, &scratch);
  if (person.name_empty) return 1;
  std::int16_t pair[2];
  // The estimate is requested only for a vague birth date; without one, the birth comparison would
  // have nothing to go on.
  if (Match_IsVagueDate(person.birth) && !Match_GetEstimate(context, ind, pair)) return 1;
  return 0;
}
