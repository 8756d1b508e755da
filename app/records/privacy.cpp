// Privatizing living individuals.
#include "app/records/privacy.h"

#include <vector>

#include "app/names/citation.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/file_copy.h"
#include "app/store/progress.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr unsigned kPrivateMonth = 63;
constexpr unsigned kUnknownMonth = 30;
// Birth-date status months that mean the person died (child, infant, stillborn, dead ones).
constexpr unsigned kDeadBirthStatuses[] = {19, 20, 24, 26, 27};
constexpr unsigned kPersonCitations[] = {38, 39, 40, 41, 42, 43, 44, 45, 46,
                                         47, 48, 49, 50, 51, 52, 54, 56, 184};
constexpr unsigned kPersonTexts[] = {IND_STREET_1, IND_STREET_2,   IND_CITY,  IND_STATE,
                                     IND_ZIP,      IND_COUNTRY,    IND_PHONE, IND_EMAIL,
                                     IND_MEDICAL,  IND_DEATH_CAUSE};
constexpr std::uint32_t kScrapbookFirst = 10;

bool empty_date(PackedDate d) { return d == DateEmpty(); }

// d proves death by today: not empty, no estimated range, a last year that today has reached.
bool death_like(PackedDate d, PackedDate today) {
  // An estimated range proves nothing, and neither does a last year of 0. Whole years are
  // compared: in 2020 a date ending in 2020 counts and one ending in 2021 does not.
  if (empty_date(d) || DateGetQualifier(d) == kDateEstimatedRange) return false;
  const std::uint16_t last = DateGetLastYear(d);
  return last != 0 && DateGetYear(today) >= last;
}

// A chain can exist and still hold nothing, so its first character is looked at as well.
bool has_text(FamilyFile* file, std::uint32_t chain) {
  if (chain == 0) return false;
  int index = 0;
  const char16_t* text = Line_Locate(file, chain, &index);
  return text != nullptr && text[0] != u'\0';
}

// The burial-like fact's date and line codes (0 when the file has no such fact).
void burial_codes(FamilyFile* file, unsigned* date, unsigned* line) {
  const char* label = String_Load(kStringBurialLabel);
  *date = Fact_FindCustomInd(file, label, kValueDate);
  *line = Fact_FindCustomInd(file, label, kValueTextLine);
  if (*date == kNoSuchFact) *date = 0;
  if (*line == kNoSuchFact) *line = 0;
}

// When a rule is installed in the hooks, it decides alone. Otherwise the birth year does, and a
// person without one counts as possibly living, as does one born exactly kDefaultLifespanYears
// ago.
bool may_be_living_by_age(FamilyFile* file, std::uint32_t individual, PackedDate today) {
  if (const auto rules = Data_Hooks().DateEst_MayBeLiving; rules != nullptr)
    return rules(file, individual, today) != 0;
  const PackedDate birth = Ind_GetFactDateEx(file, individual, IND_DATE_0, 0);
  const std::uint16_t year = empty_date(birth) ? 0 : DateGetYear(birth);
  if (year == 0) return true;
  return DateGetYear(today) - year <= kDefaultLifespanYears;
}

void remove_attachments(FamilyFile* file, std::uint32_t record, bool marriage) {
  const unsigned code = marriage ? MRG_ATTCHS : IND_ATTCHS;
  auto get = [&](std::uint32_t position) {
    return marriage ? Mrg_GetAttach(file, record, code, position)
                    : Ind_GetAttach(file, record, code, position);
  };
  // Position 1 is treated as the note. The record lets go of it before it is deleted, so that it
  // never points to an attachment that is gone.
  if (const std::uint32_t note = get(1); note != 0) {
    if (marriage)
      Mrg_SetAttach(file, record, code, 1, 0);
    else
      Ind_SetAttach(file, record, code, 1, 0);
    Attch_Delete(file, note);
  }
  const std::uint32_t count =
      marriage ? Mrg_GetAttachCount(file, record) : Ind_GetAttachCount(file, record);
  // Runs downwards so that a removal cannot renumber the positions still to come. A count of 12
  // visits 12, 11 and 10, and a count below 10 visits none. Positions 2 to 9 are left alone.
  for (std::uint32_t position = count; position >= kScrapbookFirst; --position) {
    const std::uint32_t attachment = get(position);
    if (attachment != 0) Attach_RemoveFromOwner(file, attachment);
  }
}

// From the last to the first, so that the numbers of those still to go stay as they are.
void delete_citations(FamilyFile* file, std::uint32_t record, bool marriage, unsigned code) {
  const auto field = FIELDCODE(code);
  if (marriage) {
    for (std::uint32_t n = Citation_CountMrg(file, record, field, 0, kCitationListGeneral); n > 0;
         --n)
      Citation_DeleteNthMrg(file, record, field, n, 0, kCitationListGeneral);
  } else {
    for (std::uint32_t n = Citation_CountInd(file, record, field, 0, kCitationListGeneral); n > 0;
         --n)
      Citation_DeleteNthInd(file, record, field, n, 0, kCitationListGeneral);
  }
}

// Every value of every fact listed on the record, from the last to the first, but for the kept
// ones.
template <typename List, typename Count, typename Delete, typename Keep>
void remove_facts(List list, Count count, Delete remove, Keep keep) {
  std::vector<FactUse> facts(2696 / 8 + 64);
  std::uint32_t n = list(facts.data(), facts.size());
  // A completely filled list may have been cut short, so it is fetched again with twice the room,
  // from 401 to 802 and so on, until some space is left over.
  while (n == facts.size()) {
    facts.resize(facts.size() * 2);
    n = list(facts.data(), facts.size());
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    const unsigned code = facts[k].code;
    // Values are numbered from 0 while v counts from 1, so three values are visited as 2, 1 and 0.
    // Counting this way also keeps the unsigned v from wrapping.
    for (std::uint32_t v = count(code); v > 0; --v) {
      if (keep(code, v - 1)) continue;
      remove(code, v - 1);
    }
  }
}

}  // namespace

// The month alone carries the meaning of a marker. The other parts of the date are 0.
PackedDate Privacy_PrivateMarker() { return DateSet(0, kPrivateMonth, 0, kDateExact); }
PackedDate Privacy_UnknownMarker() { return DateSet(0, kUnknownMonth, 0, kDateExact); }

namespace {

// The burial codes come from the caller: finding the custom fact by its label loads and compares
// texts, far more work than the rest of the test, and a pass over the whole file looks them up
// once.
bool may_be_living(FamilyFile* file, std::uint32_t individual, PackedDate today,
                   unsigned burial_date, unsigned burial_line) {
  // Each sign of death ends the test at once, and the age is consulted only when there is none.
  // Text on a death or burial line counts even without a date.
  if (death_like(Ind_GetFactDateEx(file, individual, IND_DATE_1, 0), today)) return false;
  if (has_text(file, Ind_GetFactLineEx(file, individual, IND_LINE_1, 0))) return false;
  if (burial_date != 0 && death_like(Ind_GetFactDateEx(file, individual, burial_date, 0), today))
    return false;
  if (burial_line != 0 && has_text(file, Ind_GetFactLineEx(file, individual, burial_line, 0)))
    return false;
  const PackedDate birth = Ind_GetFactDateEx(file, individual, IND_DATE_0, 0);
  // A birth date can hold a status instead of a day, and its month then tells which. Some of these
  // statuses already say that the person died.
  if (DateIsLDS(birth)) {
    const unsigned status = DateGetMonth(birth);
    for (unsigned dead : kDeadBirthStatuses)
      if (status == dead) return false;
  }
  return may_be_living_by_age(file, individual, today);
}

}  // namespace

bool Person_MayBeLiving(FamilyFile* file, std::uint32_t individual, PackedDate today) {
  unsigned burial_date = 0, burial_line = 0;
  // This lookup is repeated on every call, which suits a question about one person.
  // Privacy_PrivatizeAll does it once and calls may_be_living directly.
  burial_codes(file, &burial_date, &burial_line);
  return may_be_living(file, individual, today, burial_date, burial_line);
}

// The link itself stays, so the number of parents does not change and a caller can step through
// them by number. Only the two relations and the use flag are overwritten.
void Privacy_ClearParentLink(FamilyFile* file, std::uint32_t individual, std::uint32_t i) {
  Ind_SetParentage(file, individual, IND_PARENTAGES_1, i, kPrivateRelation);
  Ind_SetParentage(file, individual, IND_PARENTAGES_2, i, kPrivateRelation);
  Ind_SetParentUseFlag(file, individual, IND_IN_TREES_REPORTS_1, i, 0);
}

// Overwrites the fixed fields and leaves the name as it is. Further facts are not removed here but
// in Privacy_RemoveIndFacts.
void Privacy_ClearPerson(FamilyFile* file, std::uint32_t individual) {
  const PackedDate birth = Ind_GetFactDateEx(file, individual, IND_DATE_0, 0);
  // A birth date that is already private is not written again.
  if (!DateIsPrivate(birth)) {
    const PackedDate marker = Privacy_PrivateMarker();
    Ind_SetFactDateEx(file, individual, IND_DATE_0, date_low(marker), date_high(marker), 0);
  }
  Ind_SetFactLineEx(file, individual, IND_LINE_0, u"", 0);
  for (unsigned code : kPersonCitations) delete_citations(file, individual, false, code);
  for (unsigned code : kPersonTexts) Ind_SetFactLineEx(file, individual, code, u"", 0);
  Ind_SetRefNum(file, individual, IND_REF_NUM, u"");
  Ind_SetHeightWeight(file, individual, IND_HEIGHT, 0.0f);
  Ind_SetHeightWeight(file, individual, IND_WEIGHT, 0.0f);
  Ind_SetFlag(file, individual, IND_IN_CALENDAR, 1);
  Ind_SetFlag(file, individual, IND_IN_BOOKS, 1);
  remove_attachments(file, individual, false);
}

void Privacy_ClearMarriage(FamilyFile* file, std::uint32_t marriage) {
  Mrg_SetStatus(file, marriage, MRG_STATUS, kPrivateMrgStatus);
  Mrg_SetKind(file, marriage, MRG_KIND, kPrivateMrgKind);
  Mrg_SetRefNum(file, marriage, MRG_REF_NUM, u"");
  const PackedDate marker = Privacy_PrivateMarker();
  // Relies on the date, line and source codes of the three marriage facts each being consecutive,
  // so that adding k reaches the same fact in all three.
  for (unsigned k = 0; k < 3; ++k) {
    Mrg_SetFactDateEx(file, marriage, MRG_DATE_0 + k, date_low(marker), date_high(marker), 0);
    Mrg_SetFactLineEx(file, marriage, MRG_LINE_0 + k, u"", 0);
    delete_citations(file, marriage, true, MRG_SOURCE_0 + k);
  }
  remove_attachments(file, marriage, true);
}

void Privacy_DeleteCitations(FamilyFile* file, std::uint32_t record, bool marriage, unsigned code) {
  delete_citations(file, record, marriage, code);
}

void Privacy_RemoveAttachments(FamilyFile* file, std::uint32_t record, bool marriage) {
  remove_attachments(file, record, marriage);
}

// Keeps only value 0 of the name and of the birth date. A person with three names is left with the
// first, and the kept birth date is still readable until Privacy_ClearPerson replaces it.
void Privacy_RemoveIndFacts(FamilyFile* file, std::uint32_t individual) {
  remove_facts(
      [&](FactUse* list, std::size_t n) { return Fact_ListIndTypes(file, individual, list, n); },
      [&](unsigned c) { return Fact_ValueCount(file, individual, 0, c); },
      [&](unsigned c, std::uint32_t v) { Fact_IndDeleteValue(file, individual, c, v); },
      [](unsigned c, std::uint32_t v) { return v == 0 && (c == IND_NAME || c == IND_DATE_0); });
}

// Here `keep` judges by fact code alone, so a kept fact retains all its values. A null `keep`
// retains nothing.
void Privacy_RemoveMrgFacts(FamilyFile* file, std::uint32_t marriage,
                            bool (*keep)(FamilyFile* file, unsigned code)) {
  remove_facts(
      [&](FactUse* list, std::size_t m) { return Fact_ListMrgTypes(file, marriage, list, m); },
      [&](unsigned c) { return Fact_ValueCount(file, 0, marriage, c); },
      [&](unsigned c, std::uint32_t v) { Fact_MrgDeleteValue(file, marriage, c, v); },
      [&](unsigned c, std::uint32_t) { return keep != nullptr && keep(file, c); });
}

// An error inside the frame becomes a false result and is cleared. Steps already taken are not
// undone here, so the person may be left partly changed.
bool Privacy_PrivatizePerson(FamilyFile* file, std::uint32_t individual) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // Removing facts leaves the first birth date in place, and the next call then overwrites it
    // with the private marker.
    Privacy_RemoveIndFacts(file, individual);
    Privacy_ClearPerson(file, individual);
    for (std::uint32_t i = 1, n = Ind_CountParents(file, individual); i <= n; ++i)
      Privacy_ClearParentLink(file, individual, i);
    // Each of the person's marriages is cleared, whatever the state of the spouse. A marriage
    // between a living and a dead person therefore loses its details too.
    for (std::uint32_t i = 1, n = Ind_CountMarriages(file, individual); i <= n; ++i) {
      const std::uint32_t marriage = Ind_GetMarriage(file, individual, i);
      if (marriage == 0) continue;
      // The further facts go first, so that the placeholder's private dates, kind and status
      // are what the marriage ends with.
      Privacy_RemoveMrgFacts(file, marriage,
                             [](FamilyFile*, unsigned c) { return c == kKeptMrgFact; });
      Privacy_ClearMarriage(file, marriage);
    }
  });
  if (code == 0) return true;
  ErrorClear();
  return false;
}

// Returns 1 when the whole file was worked through and 0 at the first person who could not be
// privatized.
int Privacy_PrivatizeAll(FamilyFile* file) {
  const PackedDate unknown = Privacy_UnknownMarker();
  const PackedDate today = DateSystem();
  const std::uint32_t count = Ind_Limit(file);
  unsigned burial_date = 0, burial_line = 0;
  burial_codes(file, &burial_date, &burial_line);
  ProgressLevel progress(0, 100, kStringPrivatizing);
  // Individuals are numbered from 1, and the limit itself is not a valid number.
  for (std::uint32_t i = 1; i < count; ++i) {
    WaitBox(i, count, 0);
    if (Ind_GetFlag(file, i, IND_DELETED)) continue;
    if (!may_be_living(file, i, today, burial_date, burial_line)) {
      // The person may have been judged dead by age, burial or birth status alone. The marker puts
      // the death on the record itself, and a death date already present is kept.
      if (empty_date(Ind_GetFactDateEx(file, i, IND_DATE_1, 0)))
        Ind_SetFactDateEx(file, i, IND_DATE_1, date_low(unknown), date_high(unknown), 0);
      // The burial date is marked only when burial text shows that there was one, and only when
      // the file has both codes.
      if (burial_line != 0 && burial_date != 0 &&
          has_text(file, Ind_GetFactLineEx(file, i, burial_line, 0)) &&
          empty_date(Ind_GetFactDateEx(file, i, burial_date, 0)))
        Ind_SetFactDateEx(file, i, burial_date, date_low(unknown), date_high(unknown), 0);
    } else if (!Privacy_PrivatizePerson(file, i)) {
      // Stops at once. The people before this one have already passed the commit below, so the
      // file is left partly privatized and the caller has to discard it.
      return 0;
    }
    DB_CommitGuarded(file);
  }
  DB_Commit(file);
  return 1;
}

int Privacy_MakePrivatizedCopy(FamilyFile** open_file, const char* source, const char* target) {
  // When the copy fails nothing has been opened, and the function leaves without touching the
  // target again.
  if (!DB_CopyFileTo(nullptr, open_file, source, target, 0)) return 0;
  int done = 0;
  FamilyFile* copy = nullptr;
  {
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      copy = DB_OpenPath(target, nullptr);
      // The work is done on the newly opened target, never on the source. If opening gives null,
      // `done` stays 0 and the target is deleted below.
      if (copy != nullptr) done = Privacy_PrivatizeAll(copy);
      // `copy` is cleared before the close, so if DB_Close itself raises an error, the cleanup
      // below does not close the same file a second time.
      FamilyFile* closing = copy;
      copy = nullptr;
      if (closing != nullptr) DB_Close(closing);
    });
    // Covers an error while closing too: `done` may already be 1 by then, but the copy no longer
    // counts as finished.
    if (code != 0) {
      ErrorClear();
      done = 0;
    }
  }
  if (copy != nullptr) {
    // An error left the copy open: close it before it is deleted.
    ErrorFrame frame;
    if (frame.Run([&] { DB_Close(copy); }) != 0) ErrorClear();
  }
  // Reached only after the attempts to close the copy. A partly privatized file would still
  // contain details of living people, so it must not remain.
  if (!done) DB_DeleteFile(target);
  return done;
}
