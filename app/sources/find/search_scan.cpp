// The scan over the individuals and the test of one record by the criterion's field: the
// individual's own fields, its fact values, its attachments and notes, and its marriages.
#include <cstring>
#include <vector>

#include "app/names/citation.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/sources/find/search_internal.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "platform/le_bytes.h"
#include "wrapper/date_compare.h"
#include "wrapper/wait_box.h"

namespace {

constexpr std::uint32_t kProgressEvery = 16;
// Where the record keeps its address chain and its flag word.
constexpr std::uint32_t kAddressAt = kIndAddress.offset;
constexpr std::uint32_t kFlagsAt = kIndFlags.offset;
constexpr int kAddressParts = 7;  // the all-text search counts the address chain as 7 parts
constexpr int kAttachmentTextParts = 3;
// Counts the 16-bit cells that remain of a stored name after the bytes before its text; Name and
// Search_MatchRecord size their buffers with it.
constexpr std::size_t kNameCells = (kStoredNameBytes - kNameTextOffset) / 2;
constexpr std::size_t kFactRows = 256;  // facts of one record the all-text and all-dates read
constexpr std::size_t kRefNumText = 64;

// The slot of the preferred picture each SRCH_PREF_* code names.
std::uint32_t PreferredSlot(unsigned field) {
  switch (field) {
    case SRCH_PREF_TREE_1:
      return 4;
    case SRCH_PREF_TREE_2:
      return 5;
    case SRCH_PREF_TREE_3:
      return 6;
    case SRCH_PREF_LBL_CRD:
      return 3;
    case SRCH_PREF_FAM_GRP:
      return 2;
    case SRCH_PREF_HP:
      return 7;
    // No picture has slot 0, so 0 doubles as "not a preferred-picture field" and callers can test
    // the result directly in an if.
    default:
      return 0;
  }
}

bool IsAttachmentField(unsigned field) {
  return (field >= ATTCH_CAPTION && field <= ATTCH_DATE_ORIGIN) || field == ATTCH_OBJ ||
         field == ATTCH_IN_SCRAPBOOK || field == ATTCH_NOT_IN_SHOW || field == ATTCH_SHOW_CAPTION;
}

// The engine's damage never reaches the user: the record simply does not match. Any other
// error takes its standard road.
int QuietDamage(ErrorCode* code, int*, std::intptr_t) { return *code == kErrDbBadRecord ? 0 : 1; }

// The note texts are read into one buffer for the whole scan, not one per individual.
std::vector<char16_t>& NoteBuffer() {
  // Sized at the first use and kept until the program ends. Each load writes over the previous
  // note, so a text in it holds only until the next one is read.
  static std::vector<char16_t> buffer;
  if (buffer.empty()) buffer.resize(kNoteBufferUnits);
  return buffer;
}

// Tests records against the criterion in force when it was built. Individual sets id_ and record_,
// and the helpers for an individual's own fields read them. Marriage and Attachment need neither,
// which lets Search_FirstMatchingMarriage and Search_MatchScrapbookObject call them directly. The
// state and criterion are held by reference while field_ is a copy, so no setter may run during a
// test.
class RecordTest {
 public:
  RecordTest(FamilyFile* file, const SearchState& s)
      : file_(file), s_(s), c_(s.criterion), field_(c_.fieldCode) {}

  bool Individual(std::uint32_t id) {
    id_ = id;
    // The record is copied so that later steps, such as the address test late in AllText, do not
    // depend on a pointer into the store staying valid across the calls in between.
    std::memcpy(record_, Ind_RecordAddress(file_, id, 0), kIndRecordSize);
    const std::uint16_t flags = Le_Get16(record_, kFlagsAt);
    switch (field_) {
      case IND_NAME:
        return NameValues(IND_NAME);
      case IND_AKA:
        return Name(IND_AKA, 0);
      case IND_SEX:
        return Choice((flags >> kIndFlagSexShift) & 3u);
      case IND_HEIGHT:
      case IND_WEIGHT:
        // Without the group D block there is no height or weight at all, so only "=" matches and
        // the getter is not called.
        if (Ind_GroupBlock(file_, id_, IND_GROUP_D, 0) == nullptr) return c_.op == kSearchOpEmpty;
        return Number(Ind_GetHeightWeight(file_, id_, field_));
      case IND_DEATH_CAUSE:
      case IND_MEDICAL:
        return MedicalText(field_);
      case IND_REF_NUM:
        return IndRefNum();
      case IND_IMPORT_STATUS:
        return Choice(Ind_GetImportStatus(file_, id_, IND_IMPORT_STATUS));
      case IND_IN_TREES_REPORTS_1:
        // The masked bit becomes a bool on its way into Flag, so its position in the flag word
        // does not matter.
        return Flag(flags & kIndFlagInTreesReports1);
      case IND_IN_CALENDAR:
        return Flag(flags & kIndFlagInCalendar);
      case IND_IN_BOOKS:
        return Flag(flags & kIndFlagInBooks);
      case IND_IN_TREES_REPORTS_2:
        return Flag(flags & kIndFlagInTreesReports2);
      case SRCH_DATES_ALL:
        return AllDates();
      case SRCH_TEXT_ALL:
        return AllText();
      case SRCH_NO_CHILDREN_OR_PARENTS:
        return NoChildrenOrParents();
      case SRCH_PARENTAGE:
        return Parentage(flags);
      default:
        break;
    }
    // These range tests rely on each family of field codes being consecutive; a code placed inside
    // a range is handled as a member of that family.
    if (field_ >= IND_DATE_0 && field_ <= IND_DATE_14) return DateValues(field_);
    if (field_ >= IND_LINE_0 && field_ <= IND_LINE_14) return LineValues(field_);
    if ((field_ >= IND_SOURCE_0 && field_ <= IND_SOURCE_14) || field_ == IND_DEATH_CAUSE_SOURCE ||
        field_ == IND_MEDICAL_SOURCE || field_ == IND_NAME_SOURCE) {
      return CitationValues(field_);
    }
    if ((field_ >= IND_STREET_1 && field_ <= IND_PHONE) || field_ == IND_EMAIL) {
      // The address is one chain of parts, and the distance of the code from IND_STREET_1 is the
      // part number. IND_EMAIL is tested apart from that range, so its part is written out.
      const int part = field_ == IND_EMAIL ? 7 : int(field_ - IND_STREET_1);
      return Search_MatchChainText(file_, s_, Le_Get32(record_, kAddressAt), part, 0);
    }
    if (const std::uint32_t slot = PreferredSlot(field_)) {
      // The individual's own slot is tried first; failing that, a marriage whose slot satisfies
      // the criterion also makes the individual match.
      if (Flag(Ind_GetAttach(file_, id_, IND_ATTCHS, slot) != 0)) return true;
      return Marriages();
    }
    if (IsAttachmentField(field_)) return AttachmentFields();
    if (field_ >= MRG_DATE_0 && field_ <= MRG_REF_NUM) return Marriages();
    if (field_ > 2047) return CustomField();
    return false;
  }

  // One marriage by the criterion's field.
  bool Marriage(std::uint32_t m) {
    switch (field_) {
      case MRG_STATUS:
        return Choice(unsigned(Mrg_GetStatus(file_, m, MRG_STATUS)));
      case MRG_KIND:
        return Choice(unsigned(Mrg_GetKind(file_, m, MRG_KIND)));
      case MRG_REF_NUM:
        return MrgRefNum(m);
      // The built-in facts are tested through their own codes, then the listed facts and the
      // attachments. The tests are joined by "or", so the first match ends the work.
      case SRCH_DATES_ALL:
        for (unsigned code = MRG_DATE_0; code <= MRG_DATE_2; ++code) {
          if (MrgDates(m, code)) return true;
        }
        return MrgCustomFacts(m) || MrgAttachments(m);
      case SRCH_TEXT_ALL:
        for (unsigned code = MRG_LINE_0; code <= MRG_LINE_2; ++code) {
          if (MrgLines(m, code)) return true;
        }
        for (unsigned code = MRG_SOURCE_0; code <= MRG_SOURCE_2; ++code) {
          if (MrgCitations(m, code)) return true;
        }
        return MrgCustomFacts(m) || MrgRefNum(m) || MrgAttachments(m);
      default:
        break;
    }
    if (field_ >= MRG_DATE_0 && field_ <= MRG_DATE_2) return MrgDates(m, field_);
    if (field_ >= MRG_LINE_0 && field_ <= MRG_LINE_2) return MrgLines(m, field_);
    if (field_ >= MRG_SOURCE_0 && field_ <= MRG_SOURCE_2) return MrgCitations(m, field_);
    if (const std::uint32_t slot = PreferredSlot(field_)) {
      return Flag(Mrg_GetAttach(file_, m, MRG_ATTCHS, slot) != 0);
    }
    if (IsAttachmentField(field_)) return MrgAttachments(m);
    if (field_ > 2047) {
      // A user-defined code says nothing about its kind, so the field table decides which test
      // runs. A kind other than date, line or citation list does not match here.
      switch (Field_GetValueType(file_, field_)) {
        case kValueDate:
          return MrgDates(m, field_);
        case kValueTextLine:
          return MrgLines(m, field_);
        case kValueCitationList:
          return MrgCitations(m, field_);
        default:
          return false;
      }
    }
    return false;
  }

  // One attachment (not a preferred-picture slot) by the criterion's field.
  bool Attachment(std::uint32_t a) {
    // The id is checked before any attachment field is read. Failure leaves through Search_Damaged
    // to Guarded, which ends the test of the whole record and not just of this attachment.
    if (!Attch_IsAttch(file_, a)) Search_Damaged();
    const unsigned type = Attch_GetType(file_, a, ATTCH_TYPE);
    // A note answers only a search on the object itself or on all text; for caption, type, flag
    // and date searches it is passed over, even under "is not".
    if (type == kAttchTypeNote && field_ != ATTCH_OBJ && field_ != SRCH_TEXT_ALL) return false;
    switch (field_) {
      case ATTCH_CAPTION:
      case ATTCH_CATEGORY:
      case ATTCH_DESCRIPTION:
        // Caption, category and description are parts of one chain, numbered by the distance of
        // their codes from ATTCH_CAPTION.
        return Search_MatchChainText(file_, s_, Attch_GetTextChain(file_, a, field_),
                                     int(field_ - ATTCH_CAPTION), 0);
      case ATTCH_OBJ_TYPE:
        return Choice(Attch_GetObjType(file_, a, ATTCH_OBJ_TYPE));
      case ATTCH_IN_SCRAPBOOK:
      case ATTCH_NOT_IN_SHOW:
      case ATTCH_SHOW_CAPTION:
        return Flag(Attch_TestFlag(file_, a, field_) != 0);
      case ATTCH_DATE_ORIGIN:
      case SRCH_DATES_ALL:
        return Date(Attch_GetDateOrigin(file_, a, ATTCH_DATE_ORIGIN));
      case ATTCH_OBJ:
        // Type 0 is treated as an attachment without an object, so only "=" finds it. On the next
        // line, objects other than notes have no text to search and never match.
        if (type == 0) return c_.op == kSearchOpEmpty;
        return type == kAttchTypeNote && Note(a);
      case SRCH_TEXT_ALL:
        if (type == 0) return c_.op == kSearchOpEmpty;
        if (type == kAttchTypeNote) return Note(a);
        return Search_MatchChainText(file_, s_, Attch_GetTextChain(file_, a, ATTCH_CAPTION), -1,
                                     kAttachmentTextParts);
      default:
        return false;
    }
  }

 private:
  // ---- Values.

  bool Choice(unsigned value) const { return ((value == c_.choice) ? 1u : 0u) != c_.negated; }
  // Choice compares "equal" with negated: for choice 1 and negated 1, an unset flag gives 0 != 1,
  // a match, and a set flag gives 1 != 1, no match.
  bool Flag(bool set) const { return Choice(set ? 1u : 0u); }

  // Both halves of a range must hold for the same date: from 1850 to 1860, the date must pass op
  // with the first bound and op2 with the second. Two different dates of one person cannot satisfy
  // one half each.
  bool Date(PackedDate d) const {
    if (!DateSearchCompare(date_low(d), date_high(d), date_low(c_.date), date_high(c_.date),
                           int(c_.op))) {
      return false;
    }
    // An empty second date means that no range was given, and op2 is then not read.
    if (date_low(c_.date2) == kDateEmptyLow) return true;
    return DateSearchCompare(date_low(d), date_high(d), date_low(c_.date2), date_high(c_.date2),
                             int(c_.op2)) != 0;
  }

  bool Number(float value) const {
    if (c_.op == kSearchOpEmpty) return value == 0;
    if (c_.op == kSearchOpNotEmpty) return value != 0;
    // Zero stands for "no value", so it is kept out of every comparison: "not 170" does not return
    // people without a height, and "< 170" does not return them either.
    if (value == 0) return false;
    // With lower 160, upper 170 and op 2, a value of 170 passes when upperExclusive is 0 and fails
    // when it is 0xFFFF.
    const bool below_upper = c_.upper == kSearchNoUpperBound ||
                             (c_.upperExclusive ? value < c_.upper : value <= c_.upper);
    switch (c_.op) {
      case kSearchOpEqual:
        return value == c_.lower;
      case kSearchOpNot:
        return value != c_.lower;
      case kSearchOpAtLeast:
        return value >= c_.lower && below_upper;
      case kSearchOpAfter:
        return value > c_.lower && below_upper;
      // A single upper limit arrives in lower, not in upper: for "<= 170" the 170 is in c_.lower,
      // and the upper bound plays no part.
      case kSearchOpAtMost:
        return value <= c_.lower;
      case kSearchOpBefore:
        return value < c_.lower;
      default:
        return false;
    }
  }

  // The name (code 1 or 2, value n) against the words.
  bool Name(unsigned code, std::uint32_t n) {
    StoredName name{};
    Ind_GetNameEx(file_, id_, code, name.bytes, n);
    char16_t text[kNameCells];
    for (std::size_t i = 0; i < kNameCells; ++i) {
      // Each cell is put together from its little-endian bytes, so the test does not depend on the
      // alignment of the stored name. All cells are copied, since the end mark is looked for by
      // Search_MatchNameText.
      text[i] = static_cast<char16_t>(Le_Get16(name.bytes, kNameTextOffset + 2 * i));
    }
    return Search_MatchNameText(s_, text, kNameCells, Name_IsEmpty(&name) != 0);
  }
  bool NameValues(unsigned code) {
    // Value 0 lives in the fixed slot and is tested even without a fact record. The loop then
    // starts at 1 so that it is not tested twice.
    if (Name(code, 0)) return true;
    if (!Fact_IndHasCustom(file_, id_)) return false;
    const std::uint32_t count = Fact_ValueCount(file_, id_, 0, FIELDCODE(code));
    for (std::uint32_t n = 1; n < count; ++n) {
      if (Name(code, n)) return true;
    }
    return false;
  }

  // How many values of a fact the individual has: the fixed slot of a built-in fact always
  // counts, further values and those of user-defined facts live in the fact record.
  std::uint32_t IndValueCount(unsigned code) {
    if (!Fact_IndHasCustom(file_, id_)) return code > 2047 ? 0 : 1;
    return Fact_ValueCount(file_, id_, 0, FIELDCODE(code));
  }
  bool DateValues(unsigned code) {
    // With no values the loop does not run and the answer is false, even for "="; CustomField
    // supplies that case. LineValues and CitationValues behave the same way.
    const std::uint32_t count = IndValueCount(code);
    for (std::uint32_t n = 0; n < count; ++n) {
      if (Date(Ind_GetFactDateEx(file_, id_, code, n))) return true;
    }
    return false;
  }
  bool LineValues(unsigned code) {
    const std::uint32_t count = IndValueCount(code);
    for (std::uint32_t n = 0; n < count; ++n) {
      if (Search_MatchChainText(file_, s_, Ind_GetFactLineEx(file_, id_, code, n), -1, 0)) {
        return true;
      }
    }
    return false;
  }
  // The citations of one value: each citation's text as its footnote composes it. A value with
  // no citation is an empty field.
  bool IndCitations(unsigned code, std::uint32_t n) { return Citations(0, id_, code, n); }
  // Each citation's footnote, composed in 16 bits into one buffer of the scan.
  bool Citations(int marriage, std::uint32_t record, unsigned code, std::uint32_t n) {
    const std::uint32_t count = marriage ? Fact_MrgValueCount(file_, record, code, n)
                                         : Fact_IndValueCount(file_, record, code, n);
    // "No citation" is decided before any text is composed, because the loop would have nothing to
    // test with "=".
    if (count == 0) return c_.op == kSearchOpEmpty;
    // Being static, the buffer is shared by all calls and holds one footnote until the next is
    // composed. This relies on the rule of one search at a time on one thread.
    static char16_t text[kCitationFootnoteUnits];
    // Citations are numbered from 1, while n, the value of the fact they belong to, counts from 0.
    for (std::uint32_t i = 1; i <= count; ++i) {
      Citation_ComposeText(file_, record, marriage, FIELDCODE(code), i, n, kCitationTextFormat,
                           text, kCitationFootnoteUnits);
      if (Search_TestWide(s_, text, kCitationFootnoteUnits, false)) return true;
    }
    return false;
  }
  bool CitationValues(unsigned code) {
    const std::uint32_t count = IndValueCount(code);
    for (std::uint32_t n = 0; n < count; ++n) {
      if (IndCitations(code, n)) return true;
    }
    return false;
  }

  bool MedicalText(unsigned code) {
    const unsigned char* block = Ind_GroupBlock(file_, id_, IND_GROUP_D, 0);
    // Both texts hang from the group D block, so without it both are empty.
    if (block == nullptr) return c_.op == kSearchOpEmpty;
    const std::uint32_t at = code == IND_DEATH_CAUSE ? kGroupDDeathCause : kGroupDMedical;
    return Search_MatchChainText(file_, s_, Le_Get32(block, at), -1, 0);
  }

  // A reference number is tried as the user sees it, prefix and suffix included, at most 11
  // characters.
  bool RefNumText(const char* formatted) const {
    // The array is zeroed and one cell longer than strncpy may fill, so a text cut at kRefNumChars
    // still ends in 0. A match that lies beyond the cut is not found.
    char text[kRefNumChars + 1] = {};
    std::strncpy(text, formatted != nullptr ? formatted : "", kRefNumChars);
    return Search_TestNarrow(s_, text);
  }
  bool IndRefNum() {
    char text[kRefNumText] = {};
    return RefNumText(
        RefNum_FormatInd(file_, Ind_GetRefNum(file_, id_, IND_REF_NUM), id_, text, sizeof text));
  }
  bool MrgRefNum(std::uint32_t m) {
    char16_t stored[kMrgRefNumCells] = {};
    char text[kRefNumText] = {};
    return RefNumText(RefNum_FormatMrg(file_, Mrg_GetRefNum(file_, m, MRG_REF_NUM, stored), m, text,
                                       sizeof text));
  }

  // ---- The user-defined facts and the further values of every fact.

  // Every value of every fact the record lists beyond the fixed slots, by what kind of part the
  // caller asks for: dates, or the texts (names, lines and citations).
  bool IndCustomFacts(bool dates) {
    if (!Fact_IndHasCustom(file_, id_)) return false;
    FactUse rows[kFactRows];
    const std::uint32_t count = Fact_ListIndTypes(file_, id_, rows, kFactRows);
    for (std::uint32_t r = 0; r < count; ++r) {
      const unsigned code = rows[r].code;
      // The callers have already tested value 0 of the built-in facts, while a user-defined fact
      // has no fixed slot. With a count of 3, a built-in fact is tested for values 1 and 2, a
      // user-defined one for 0, 1 and 2.
      const std::uint32_t first = code > 2047 ? 0 : 1;
      for (std::uint32_t n = first; n < rows[r].count; ++n) {
        if (dates) {
          if (Date(Ind_GetFactDateEx(file_, id_, code, n))) return true;
          continue;
        }
        // Further names go through the word test and not through the chain tests below, which
        // expect a text line.
        if (code == IND_NAME) {
          if (Name(IND_NAME, n)) return true;
          continue;
        }
        // A row names the fact, not its parts, so the codes of its text line and its citation list
        // have to be looked up before their values can be read.
        const FIELDCODE line = Field_FactPart(file_, FIELDCODE(code), kValueTextLine);
        if (Search_MatchChainText(file_, s_, Ind_GetFactLineEx(file_, id_, line, n), -1, 0)) {
          return true;
        }
        const FIELDCODE citations = Field_FactPart(file_, FIELDCODE(code), kValueCitationList);
        // When the lookup answers the fact's own code, the citation test is skipped, so that this
        // code is not read as a citation list.
        if (citations != code && IndCitations(citations, n)) return true;
      }
    }
    return false;
  }

  bool CustomField() {
    // A field of the marriage class is not stored with the individual, so its marriages are tested
    // instead.
    if (Field_GetRecordClass(file_, field_) == kRecordClassMarriage) return Marriages();
    bool matched = false;
    switch (Field_GetValueType(file_, field_)) {
      case kValueDate:
        matched = DateValues(field_);
        break;
      case kValueTextLine:
        matched = LineValues(field_);
        break;
      default:
        matched = CitationValues(field_);
        break;
    }
    if (matched) return true;
    // A fact with no value at all has nothing for the loops above to test, so "=" is answered
    // here.
    return c_.op == kSearchOpEmpty && IndValueCount(field_) == 0;
  }

  // ---- Pseudo fields.

  bool AllDates() {
    // One matching date is enough under every operator: a negative criterion finds people with at
    // least one date that satisfies it, not people whose dates all do.
    for (unsigned code = IND_DATE_0; code <= IND_DATE_14; ++code) {
      if (Date(Ind_GetFactDate(file_, id_, code))) return true;
    }
    // The marriages come last, so they are walked only when nothing on the individual itself has
    // matched.
    return IndCustomFacts(true) || IndAttachments() || Marriages();
  }

  // Tests value 0 of the built-in texts first and leaves further values and user-defined facts to
  // IndCustomFacts. As in AllDates, one match anywhere is enough, so "=" finds an individual as
  // soon as one of these texts is empty.
  bool AllText() {
    if (Name(IND_NAME, 0) || Name(IND_AKA, 0)) return true;
    for (unsigned code = IND_LINE_0; code <= IND_LINE_14; ++code) {
      if (Search_MatchChainText(file_, s_, Ind_GetFactLine(file_, id_, code), -1, 0)) return true;
    }
    // The address is tested part by part, so a pattern cannot match across the end of one part and
    // the start of the next.
    if (Search_MatchChainText(file_, s_, Le_Get32(record_, kAddressAt), -1, kAddressParts)) {
      return true;
    }
    if (MedicalText(IND_DEATH_CAUSE) || MedicalText(IND_MEDICAL) || IndRefNum()) return true;
    for (unsigned code = IND_SOURCE_0; code <= IND_SOURCE_14; ++code) {
      if (IndCitations(code, 0)) return true;
    }
    for (unsigned code : {IND_NAME_SOURCE, IND_DEATH_CAUSE_SOURCE, IND_MEDICAL_SOURCE}) {
      if (IndCitations(code, 0)) return true;
    }
    return IndCustomFacts(false) || IndAttachments() || Marriages();
  }

  bool NoChildrenOrParents() {
    const std::uint32_t parents = Ind_GetParentsCount(file_, id_);
    for (std::uint32_t i = 1; i <= parents; ++i) {
      const std::uint32_t m = Ind_GetParents(file_, id_, i);
      // A parents' family without husband and wife does not count as parents: someone linked only
      // to such a family can still match, while one known parent is enough to rule the person out.
      if (m != 0 && (Mrg_GetHusband(file_, m) != 0 || Mrg_GetWife(file_, m) != 0)) return false;
    }
    const std::uint32_t marriages = Ind_GetMarriageCount(file_, id_);
    for (std::uint32_t i = 1; i <= marriages; ++i) {
      const std::uint32_t m = Ind_GetMarriage(file_, id_, i);
      if (m != 0 && Mrg_GetChildCount(file_, m) != 0) return false;
    }
    return true;
  }

  bool Parentage(std::uint16_t flags) {
    // The first pair of parentages sits in the flag word, three bits each. Those of further
    // parents are read by position, from 2 on.
    if (Choice((flags >> kIndFlagParentage1Shift) & 7u)) return true;
    if (Choice((flags >> kIndFlagParentage2Shift) & 7u)) return true;
    // Counting down to 2 keeps the unsigned p from passing zero: with 3 parents the loop reads
    // positions 3 and 2, and with 0 or 1 it does not run.
    for (std::uint32_t p = Ind_GetParentsCount(file_, id_); p >= 2; --p) {
      if (Choice(Ind_GetParentage(file_, id_, IND_PARENTAGES_1, p))) return true;
      if (Choice(Ind_GetParentage(file_, id_, IND_PARENTAGES_2, p))) return true;
    }
    return false;
  }

  // ---- Attachments, notes and marriages.

  bool Note(std::uint32_t a) {
    const FileId note = Attch_GetObj(file_, a, ATTCH_OBJ);
    if (note == 0) return c_.op == kSearchOpEmpty;
    std::vector<char16_t>& buffer = NoteBuffer();
    const std::uint32_t n = Notes_Load(file_, note, buffer.data(), buffer.size());
    // Only the n units just loaded are tested, since the buffer may hold the rest of a longer
    // note. With line feeds skipped, "new york" also finds "new" and "york" divided by CR LF.
    return Search_TestWide(s_, buffer.data(), n, true);
  }

  // The attachments of a list (positions 1 and 10 on; 2-9 repeat scrapbook entries as preferred
  // pictures). With empty_rule and none in the list, "=" on the object or on all text matches.
  template <typename CountFn, typename GetFn>
  bool Attachments(CountFn count_of, GetFn get, bool empty_rule) {
    const std::uint32_t count = count_of();
    bool any = false;
    for (std::uint32_t p = 1; p <= count; ++p) {
      // Without this skip, a picture that is both in the scrapbook and preferred would be tested
      // twice.
      if (p >= kAttachFirstPreferred && p <= kAttachLastPreferred) continue;
      const std::uint32_t a = get(p);
      if (a == 0) continue;
      // Set only for a filled position, so a list made up of empty slots counts as having no
      // attachment.
      any = true;
      ++attachments_seen_;
      if (Attachment(a)) return true;
    }
    return empty_rule && !any && c_.op == kSearchOpEmpty &&
           (field_ == ATTCH_OBJ || field_ == SRCH_TEXT_ALL);
  }
  bool IndAttachments(bool empty_rule = true) {
    return Attachments([&] { return Ind_GetAttachCount(file_, id_); },
                       [&](std::uint32_t p) { return Ind_GetAttach(file_, id_, IND_ATTCHS, p); },
                       empty_rule);
  }
  bool MrgAttachments(std::uint32_t m, bool empty_rule = true) {
    return Attachments([&] { return Mrg_GetAttachCount(file_, m); },
                       [&](std::uint32_t p) { return Mrg_GetAttach(file_, m, MRG_ATTCHS, p); },
                       empty_rule);
  }
  // An attachment field over the individual's attachments, then its marriages': "=" on the
  // object finds an individual with no attachment at all, on itself or on a marriage.
  bool AttachmentFields() {
    // One RecordTest serves many individuals in a scan. Without the reset, attachments seen on an
    // earlier one would keep "=" from matching this one.
    attachments_seen_ = 0;
    // The empty rule is off for each single list: an individual without attachments must not match
    // "=" when one of the marriages has some. The decision falls after all lists have been walked.
    if (IndAttachments(false)) return true;
    const std::uint32_t count = Ind_GetMarriageCount(file_, id_);
    for (std::uint32_t i = 1; i <= count; ++i) {
      const std::uint32_t m = Ind_GetMarriage(file_, id_, i);
      if (m != 0 && MrgAttachments(m, false)) return true;
    }
    return attachments_seen_ == 0 && c_.op == kSearchOpEmpty && field_ == ATTCH_OBJ;
  }

  // Each marriage of the individual; with none, "=" matches.
  bool Marriages() {
    const std::uint32_t count = Ind_GetMarriageCount(file_, id_);
    // Someone without marriages matches only "="; "is not" and "!=" do not find such a person
    // through a marriage field.
    if (count == 0) return c_.op == kSearchOpEmpty;
    for (std::uint32_t i = 1; i <= count; ++i) {
      const std::uint32_t m = Ind_GetMarriage(file_, id_, i);
      if (m != 0 && Marriage(m)) return true;
    }
    return false;
  }

  std::uint32_t MrgValueCount(std::uint32_t m, unsigned code) {
    return Fact_ValueCount(file_, 0, m, FIELDCODE(code));
  }
  bool MrgDates(std::uint32_t m, unsigned code) {
    const std::uint32_t count = MrgValueCount(m, code);
    for (std::uint32_t n = 0; n < count; ++n) {
      if (Date(Mrg_GetFactDateEx(file_, m, code, int(n)))) return true;
    }
    // Unlike DateValues, a marriage without any value for the code answers "=" itself; MrgLines
    // and MrgCitations follow the same rule.
    return count == 0 && c_.op == kSearchOpEmpty;
  }
  bool MrgLines(std::uint32_t m, unsigned code) {
    const std::uint32_t count = MrgValueCount(m, code);
    for (std::uint32_t n = 0; n < count; ++n) {
      if (Search_MatchChainText(file_, s_, Mrg_GetFactLineEx(file_, m, code, int(n)), -1, 0)) {
        return true;
      }
    }
    return count == 0 && c_.op == kSearchOpEmpty;
  }
  bool MrgCitationsOf(std::uint32_t m, unsigned code, std::uint32_t n) {
    return Citations(1, m, code, n);
  }
  bool MrgCitations(std::uint32_t m, unsigned code) {
    const std::uint32_t count = MrgValueCount(m, code);
    for (std::uint32_t n = 0; n < count; ++n) {
      if (MrgCitationsOf(m, code, n)) return true;
    }
    return count == 0 && c_.op == kSearchOpEmpty;
  }
  bool MrgCustomFacts(std::uint32_t m) {
    if (!Fact_MrgHasCustom(file_, m)) return false;
    // The caller passes no kind here: the criterion's field decides between dates and texts, so
    // this may be called only for the two all-fields searches.
    const bool dates = field_ == SRCH_DATES_ALL;
    FactUse rows[kFactRows];
    const std::uint32_t count = Fact_ListMrgTypes(file_, m, rows, kFactRows);
    for (std::uint32_t r = 0; r < count; ++r) {
      const unsigned code = rows[r].code;
      // As for individuals, value 0 of a built-in fact was tested by Marriage before this call, so
      // the loop starts at 1 for those codes.
      for (std::uint32_t n = code > 2047 ? 0 : 1; n < rows[r].count; ++n) {
        if (dates) {
          if (Date(Mrg_GetFactDateEx(file_, m, code, int(n)))) return true;
          continue;
        }
        const FIELDCODE line = Field_FactPart(file_, FIELDCODE(code), kValueTextLine);
        if (Search_MatchChainText(file_, s_, Mrg_GetFactLineEx(file_, m, line, int(n)), -1, 0)) {
          return true;
        }
        const FIELDCODE citations = Field_FactPart(file_, FIELDCODE(code), kValueCitationList);
        if (citations != code && MrgCitationsOf(m, citations, n)) return true;
      }
    }
    return false;
  }

  FamilyFile* file_;
  const SearchState& s_;
  const SearchCriterion& c_;
  const unsigned field_;
  std::uint32_t id_ = 0;
  // Counts over several lists, the individual's and those of the marriages. Only AttachmentFields
  // resets and reads it.
  std::uint32_t attachments_seen_ = 0;
  // Filled by Individual; until then it holds zeros, so helpers that read it may not be reached
  // from Marriage or Attachment.
  unsigned char record_[kIndRecordSize] = {};
};

// Runs one record's test; damage found in the record makes it no match.
template <typename Test>
bool Guarded(Test&& test) {
  // Stays false unless the test returns, because damage leaves the lambda before the assignment.
  bool result = false;
  ErrorFrame frame(QuietDamage);
  const ErrorCode code = frame.Run([&] { result = test(); });
  if (code == 0) return result;
  // Only damage may count as "no match". Any other error is passed on to the caller's frame, since
  // swallowing it would silently shorten the list of matches.
  if (code != kErrDbBadRecord) ErrorLongJmp(code);
  ErrorClear();
  return false;
}

// Both conditions are needed: Search_Begin alone sets the file but no criterion, and a setter
// alone leaves the file as it was.
bool Ready(const SearchState& s) { return s.searchFile != nullptr && s.criterionCount != 0; }

bool IsLiveRecord(FamilyFile* file, std::uint32_t id) {
  // Reads the record directly, so callers must keep the id from 1 to below Ind_Limit.
  const unsigned char* record = Ind_RecordAddress(file, id, 0);
  return (Le_Get16(record, kFlagsAt) & kIndFlagDeleted) == 0;
}

}  // namespace

// The code raised must be the one that Guarded treats as damage; any other would end the whole
// scan instead of one record's test.
[[noreturn]] void Search_Damaged() { ErrorLongJmp(kErrDbBadRecord); }

std::uint32_t Search_FindNext() {
  SearchState& s = Search_State();
  if (!Ready(s)) return 0;
  FamilyFile* file = s.searchFile;
  const std::uint32_t limit = Ind_Limit(file);
  RecordTest test(file, s);
  // Goes on after the last match. If 3 and 7 match, the calls answer 3, 7 and 0; a fourth starts
  // again at 1, passes over both because they are marked, and answers 0.
  for (std::uint32_t id = s.lastFound + 1; id < limit; ++id) {
    if (id % kProgressEvery == 0) WaitBox(id, limit, 0);
    // The mark is tested before the record, so an individual already returned costs no second full
    // test.
    if (!IsLiveRecord(file, id) || Ind_GetFlag(file, id, IND_TEMP_1) != 0) continue;
    if (!Guarded([&] { return test.Individual(id); })) continue;
    Ind_SetFlag(file, id, IND_TEMP_1, 1);
    s.lastFound = id;
    return id;
  }
  // Returning to 0 makes the next call start a new pass, which can pick up matches of a new
  // criterion over the marks already set.
  s.lastFound = 0;
  return 0;
}

bool Search_MatchRecord(std::uint32_t id, unsigned name_field) {
  SearchState& s = Search_State();
  if (!Ready(s)) return false;
  if (s.criterion.fieldCode != IND_NAME && s.criterion.fieldCode != IND_AKA) return false;
  // The two fields need not be the same: the words of an IND_NAME criterion may be tested against
  // the IND_AKA name. Neither marks nor lastFound change, so this can be called between two steps
  // of a scan.
  if (name_field != IND_NAME && name_field != IND_AKA) return false;
  FamilyFile* file = s.searchFile;
  // The bounds come first, because IsLiveRecord reads the record at that id.
  if (id == 0 || id >= Ind_Limit(file) || !IsLiveRecord(file, id)) return false;
  return Guarded([&] {
    StoredName name{};
    Ind_GetName(file, id, name_field, name.bytes);
    char16_t text[kNameCells];
    for (std::size_t i = 0; i < kNameCells; ++i) {
      text[i] = static_cast<char16_t>(Le_Get16(name.bytes, kNameTextOffset + 2 * i));
    }
    return Search_MatchNameText(s, text, kNameCells, Name_IsEmpty(&name) != 0);
  });
}

std::uint32_t Search_FirstMatchingMarriage(std::uint32_t id) {
  SearchState& s = Search_State();
  if (!Ready(s)) return 0;
  FamilyFile* file = s.searchFile;
  if (id == 0 || id >= Ind_Limit(file) || !IsLiveRecord(file, id)) return 0;
  RecordTest test(file, s);
  std::uint32_t found = 0;
  // The result is taken from found and not from Guarded. The loop ends at the first match, so
  // damage in a later marriage is not reached, and damage in an earlier one leaves found at 0.
  Guarded([&] {
    const std::uint32_t count = Ind_GetMarriageCount(file, id);
    for (std::uint32_t i = 1; i <= count && found == 0; ++i) {
      const std::uint32_t m = Ind_GetMarriage(file, id, i);
      if (m != 0 && test.Marriage(m)) found = m;
    }
    return found != 0;
  });
  return found;
}

std::uint32_t Search_MatchScrapbookObject(FamilyFile* file, std::uint32_t individual,
                                          std::uint32_t marriage, std::uint32_t position) {
  SearchState& s = Search_State();
  // Ready is not used here because the file comes from the caller; only a criterion is needed.
  if (s.criterionCount == 0 || file == nullptr) return 0;
  const auto at = [&](std::uint32_t p) {
    return individual != 0 ? Ind_GetAttach(file, individual, IND_ATTCHS, p)
                           : Mrg_GetAttach(file, marriage, MRG_ATTCHS, p);
  };
  RecordTest test(file, s);
  const bool matched = Guarded([&] {
    const std::uint32_t a = at(position);
    if (a == 0) return false;
    // For a preferred-picture field, the entry matches when it is the same attachment as the one
    // in the slot. With choice 1 and negated 0, equal ids give (1 == 1) != false, a match. An
    // empty slot is never the same, since a is not 0 here.
    if (const std::uint32_t slot = PreferredSlot(s.criterion.fieldCode)) {
      const bool same = at(slot) == a;
      return ((same ? 1u : 0u) == s.criterion.choice) != (s.criterion.negated != 0);
    }
    return test.Attachment(a);
  });
  return matched ? position : 0;
}
