/*
 * Folds one record of a family file into another of the same kind, for individuals and for
 * marriages. The listed facts are written to the kept record first, then family links, scrapbook
 * objects and notes move over, and the emptied record is removed afterwards, so that what has
 * moved does not go with it. Merge_SharedMarriages folds the families two individuals have in
 * common and needs both of them still in place, so it comes before Merge_Individuals. A fact list
 * ends with code 0; with fill_only set, dates, names and the like are written just where the kept
 * record has none.
 */
#include "app/exchange/merge/record_merge.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/merge_aux.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/merge_detach.h"
#include "app/names/citation.h"
#include "app/names/citation_transfer.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/map_cache.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "wrapper/date_compare.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"

namespace {

// Fields of the packed relation byte in a parent link: bits 1 to 3 hold the father's side, bits 5
// to 7 the mother's. Bits 0 and 4 are in neither mask, so clearing one side leaves them as they
// were.
constexpr std::uint8_t kFatherRelationBits = 0x0E;
constexpr std::uint8_t kMotherRelationBits = 0xE0;

// ---- Reading values.

std::u16string line_text(FamilyFile* file, std::uint32_t chain, unsigned code) {
  // A chain of 0 means no line and reads as empty text. Otherwise one cell is added for the
  // terminator and the string is cut at the first zero, since callers compare whole strings and a
  // trailing zero cell would make equal texts differ.
  if (chain == 0) return {};
  const auto fc = static_cast<std::uint16_t>(code);
  std::u16string text(std::size_t(Line_GetLength(file, chain, fc)) + 1, u'\0');
  Line_Get(file, chain, fc, text.data(), text.size());
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

std::u16string ind_line(FamilyFile* file, std::uint32_t ind, unsigned code, std::uint32_t n) {
  // For a code that is part of a fact, such as a date, the text sits under the fact's text-line
  // code, while the chain is still looked up by the code passed in. Other codes name their line
  // themselves.
  const FIELDCODE line_code = Field_IsIndFactPart(file, FIELDCODE(code))
                                  ? Field_FactPart(file, FIELDCODE(code), kValueTextLine)
                                  : FIELDCODE(code);
  return line_text(file, Ind_GetFactLineEx(file, ind, code, n), line_code);
}

std::u16string mrg_line(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t n) {
  const FIELDCODE line_code = Field_FactPart(file, FIELDCODE(code), kValueTextLine);
  return line_text(file, Mrg_GetFactLineEx(file, mrg, code, int(n)), line_code);
}

// A stored name held by value, so it does not change with later writes to the record it came from.
// Name_Equal gives 0 for two names that agree.
struct Name {
  unsigned char bytes[kStoredNameSize] = {};
  StoredName parsed() const { return Name_OfBytes(bytes); }
  bool empty() const {
    const StoredName n = parsed();
    return Name_IsEmpty(&n) != 0;
  }
  bool operator==(const Name& other) const {
    const StoredName a = parsed(), b = other.parsed();
    return Name_Equal(&a, &b) == 0;
  }
};

Name ind_name(FamilyFile* file, std::uint32_t ind, unsigned code, std::uint32_t n) {
  Name name;
  Ind_GetNameEx(file, ind, code, name.bytes, n);
  return name;
}

bool date_empty(PackedDate date) { return date_low(date) == kDateEmptyLow; }

bool listed(const FactPair* choices, std::uint32_t code, std::uint32_t index) {
  for (const FactPair* p = choices; p != nullptr && p->code != 0; ++p) {
    if (p->code == code && p->index == index) return true;
  }
  return false;
}

bool is_user_fact(FamilyFile* file, std::uint32_t code) {
  return Field_IsCustom(file, code) && Fact_CustomIsDefined(file, FIELDCODE(code));
}

std::string ind_display_name(FamilyFile* file, std::uint32_t ind) {
  const char* text = Ind_FormatName(file, ind, 0, 0, 1, 0);
  return text != nullptr ? text : "";
}

std::string mrg_display_name(FamilyFile* file, std::uint32_t mrg) {
  const char* text = Mrg_FormatCoupleName(file, mrg, 0, 0, 0, 0, 0, 0);
  return text != nullptr ? text : "";
}

// A limit reached: always said, the warnings switch notwithstanding, since what did not fit
// leaves the merged-away record's families without it.
void tell_left(HWND owner, unsigned message, const std::string& name) {
  MsgBox_StringId(owner, message, MB_OK | MB_ICONEXCLAMATION, name.c_str());
}

// ---- Attachment lists of either kind of record.

struct Rec {
  FamilyFile* file;
  std::uint32_t id;
  bool marriage;

  std::uint32_t count() const {
    return marriage ? Mrg_GetAttachCount(file, id) : Ind_GetAttachCount(file, id);
  }
  std::uint32_t get(std::uint32_t position) const {
    // Positions count from 1. A list may end before the purpose slots do, and a position beyond
    // its end reads as an empty slot.
    if (position > count()) return 0;
    return marriage ? Mrg_GetAttach(file, id, MRG_ATTCHS, position)
                    : Ind_GetAttach(file, id, IND_ATTCHS, position);
  }
  void set(std::uint32_t position, std::uint32_t attachment) const {
    if (marriage) {
      Mrg_SetAttach(file, id, MRG_ATTCHS, position, attachment);
    } else {
      Ind_SetAttach(file, id, IND_ATTCHS, position, attachment);
    }
  }
  void truncate(std::uint32_t n) const {
    if (marriage) {
      Mrg_TruncateAttach(file, id, n);
    } else {
      Ind_TruncateAttach(file, id, n);
    }
  }
  // Makes this record the attachment's owner.
  void own(std::uint32_t attachment) const {
    if (marriage) {
      Attch_SetMrgOwner(file, attachment, ATTCH_MRG_OWNER, id);
    } else {
      Attch_SetIndOwner(file, attachment, ATTCH_IND_OWNER, id);
    }
  }
  std::string name() const {
    return marriage ? mrg_display_name(file, id) : ind_display_name(file, id);
  }
};

// The notes attachment of `from` becomes `to`'s, owned by it. In replace mode a note `to` had
// is deleted first; in fill-only mode a note of `to` stays and the notes step joins the two.
void move_note(const Rec& from, const Rec& to, int fill_only) {
  const std::uint32_t note = from.get(kAttachNote);
  if (note == 0) return;
  const std::uint32_t old = to.get(kAttachNote);
  if (old != 0) {
    if (fill_only) return;
    to.set(kAttachNote, 0);
    Attch_Delete(to.file, old);
  }
  to.set(kAttachNote, note);
  to.own(note);
  from.set(kAttachNote, 0);
}

// The notes of a and b joined into b's: kMatchNotesCombined when both had differing notes.
std::uint32_t merge_notes(const Rec& a, const Rec& b) {
  const std::uint32_t na = a.get(kAttachNote), nb = b.get(kAttachNote);
  // Nothing to do when a has no note, which is also the state after move_note has taken it over
  // for a listed fact. If just b lacks one, the note moves whole and does not count as combined.
  if (na == 0) return 0;
  if (nb == 0) {
    move_note(a, b, 0);
    return 0;
  }
  return MergeAux_MergeNotes(a.file, na, nb, b.name().c_str()) == 0 ? kMatchNotesCombined : 0;
}

// a's scrapbook objects join b's unless b holds the same object already; b's purpose slots 2-9
// follow. kMatchScrapbooksDiffered when the slot counts differ or an object of a was new to b.
std::uint32_t merge_scrapbook(HWND owner, const Rec& a, const Rec& b) {
  FamilyFile* file = a.file;
  const std::uint32_t count_a = a.count();
  std::uint32_t count_b = b.count();
  std::uint32_t flags = count_a != count_b ? kMatchScrapbooksDiffered : 0;
  if (count_a < kAttachFirstScrapbook) return flags;
  if (count_b < kAttachFirstScrapbook) {
    // b has no scrapbook objects: its list is cut to the note slot and the purpose slots are
    // rebuilt from a's. An empty list first gets one entry, since there has to be a note slot to
    // cut back to. With count_b now at the last purpose slot, the search for equal objects below
    // has nothing to compare.
    if (count_b == 0) b.set(0, 0);
    b.truncate(1);
    count_b = kAttachLastPreferred;
    for (std::uint32_t j = kAttachFirstPreferred; j <= kAttachLastPreferred; ++j) {
      b.set(j, a.get(j));
    }
  } else {
    for (std::uint32_t j = kAttachFirstPreferred; j <= kAttachLastPreferred; ++j) {
      // A purpose b has already chosen an object for keeps it. A slot filled from a may name an
      // object that is still a's; the loops below bring the object over, point the slot at b's
      // equal one, or clear it.
      if (b.get(j) == 0) b.set(j, a.get(j));
    }
  }
  const std::uint32_t most = Merge_ScrapbookMax();
  // k runs as the length b's list would have, while count_b stays at the old length: a's objects
  // are compared with those b had before, not with ones just moved over.
  std::uint32_t k = count_b;
  bool full = false;
  for (std::uint32_t j = kAttachFirstScrapbook; j <= count_a && !full; ++j) {
    const std::uint32_t object = a.get(j);
    if (object == 0) continue;
    std::uint32_t same = 0;
    for (std::uint32_t s = kAttachFirstScrapbook; s <= count_b && same == 0; ++s) {
      const std::uint32_t other = b.get(s);
      if (other != 0 && MergeAux_SameAttachment(file, object, other) != kMatchVeto) same = other;
    }
    if (same != 0) {
      // a's object stays behind because b has an equal one, so a purpose slot that took over a's
      // object has to name b's instead.
      for (std::uint32_t s = kAttachFirstPreferred; s <= kAttachLastPreferred; ++s) {
        if (b.get(s) == object) b.set(s, same);
      }
      if (MapCache_IsEnabled()) MapCache_Put(object, same, kMapCacheAttachment);
      continue;
    }
    flags |= kMatchScrapbooksDiffered;
    // The limit is tested against the list length, note and purpose slots included. With a limit
    // of 20 and 18 entries in b, the first new object makes k 19 and goes in; the second makes it
    // 20 and is refused, and the objects after it stay with a untested.
    if (++k >= most) {
      MsgBox_StringId(owner, kMsgMergeScrapbookFull, MB_OK | MB_ICONEXCLAMATION, b.name().c_str());
      full = true;
      continue;
    }
    b.own(object);
    b.set(0, object);
    // Cleared in place, so the positions still to be visited do not shift, and a no longer holds
    // the object when it is removed.
    a.set(j, 0);
  }
  // A purpose slot names an object of the record's own scrapbook: one that still names an
  // object left with a (the scrapbook was full) is cleared.
  const std::uint32_t final_count = b.count();
  for (std::uint32_t s = kAttachFirstPreferred; s <= kAttachLastPreferred && s <= final_count;
       ++s) {
    const std::uint32_t object = b.get(s);
    if (object == 0) continue;
    bool held = false;
    for (std::uint32_t t = kAttachFirstScrapbook; t <= final_count && !held; ++t) {
      held = b.get(t) == object;
    }
    if (!held) b.set(s, 0);
  }
  return flags;
}

// ---- Facts of individuals.

void ind_custom_fact(FamilyFile* file, std::uint32_t a, std::uint32_t b, std::uint32_t code,
                     std::uint32_t index) {
  const bool is_name = code == IND_NAME;
  // For a code that is not part of a dated fact both sides use the empty date, which leaves the
  // text to decide.
  const bool dated = Field_IsIndFactPart(file, FIELDCODE(code));
  const FIELDCODE line_code = Field_FactPart(file, FIELDCODE(code), kValueTextLine);
  const PackedDate date = dated ? Ind_GetFactDateEx(file, a, code, index) : DateEmpty();
  const std::u16string line = ind_line(file, a, code, index);
  const Name name = is_name ? ind_name(file, a, IND_NAME, index) : Name{};
  const std::uint32_t count_a = Fact_ValueCount(file, a, 0, FIELDCODE(code));
  const std::uint32_t count_b = Fact_ValueCount(file, b, 0, FIELDCODE(code));
  // Values are matched by content, not by position. target starts one past b's last value and
  // stays there if none is equal. With two values in b, an equal second one gives target 1 and
  // just a's citations are added to it; no match gives target 2 and a third value is written.
  // Nothing is overwritten, so fill_only plays no part.
  std::uint32_t target = count_b;
  for (std::uint32_t v = 0; v < count_b && target == count_b; ++v) {
    const bool equal = is_name ? ind_name(file, b, IND_NAME, v) == name
                               : DateCompare(date, dated ? Ind_GetFactDateEx(file, b, code, v)
                                                         : DateEmpty()) == 0 &&
                                     ind_line(file, b, code, v) == line;
    if (equal) target = v;
  }
  if (count_a == 0 || index >= count_a) return;
  if (target == count_b) {
    bool written = false;
    if (dated && !date_empty(date)) {
      Ind_SetFactDateEx(file, b, code, date_low(date), date_high(date), target);
      written = true;
    }
    if (!line.empty()) {
      Ind_SetFactLineEx(file, b, line_code, line.c_str(), target);
      written = true;
    } else if (is_name && !name.empty()) {
      Ind_SetNameEx(file, b, IND_NAME, name.bytes, target);
      written = true;
    }
    // A value with nothing to write has no place on b for its citations.
    if (!written) return;
  }
  Citation_MergeInd(file, a, b, Field_FactPart(file, FIELDCODE(code), kValueCitationList), index,
                    target);
}

bool is_address_line(std::uint32_t code) { return code >= IND_STREET_1 && code <= IND_PHONE; }

// Copies one listed built-in fact by its value type. Without fill_only b's value is replaced, even
// by an empty one; with it, a value b has stays, except for flags and citation lists, which do not
// look at fill_only. If a has the date 1850 and b 1851, the first mode leaves 1850 and the second
// 1851. n counts values from 0 and means the same place in both records. Types without a case here
// are left alone.
void ind_fact(FamilyFile* file, std::uint32_t a, std::uint32_t b, std::uint32_t code,
              std::uint32_t n, int fill_only) {
  const bool fill = fill_only != 0;
  switch (Field_GetValueType(file, code)) {
    case kValueAttachList:
      if (code == IND_ATTCHS && n <= 1) {
        move_note(Rec{file, a, false}, Rec{file, b, false}, fill_only);
      }
      break;
    case kValueYesNo:
      Ind_SetFlag(file, b, code, unsigned(Ind_GetFlag(file, a, code)));
      break;
    case kValueDate: {
      // Taken before the writes, which can lengthen b's list. With one value in b and n of 1 this
      // is false, the write makes the count 2, and the citations follow to the new value.
      const bool had_value = n < Fact_ValueCount(file, b, 0, FIELDCODE(code));
      const PackedDate date = Ind_GetFactDateEx(file, a, code, n);
      if (!fill || date_empty(Ind_GetFactDateEx(file, b, code, n))) {
        Ind_SetFactDateEx(file, b, code, date_low(date), date_high(date), n);
      }
      if (!Field_IsIndFactPart(file, FIELDCODE(code))) break;
      // A fact is listed by its date code whether its date or its place differs: the place goes
      // with it under the same rule, and a value new to b brings its citations.
      const std::u16string line = ind_line(file, a, code, n);
      const std::u16string kept = ind_line(file, b, code, n);
      // Fill mode adds a place just where b has none. Replace mode writes whenever the texts
      // differ, so an empty place in a clears b's.
      if (fill ? kept.empty() && !line.empty() : kept != line) {
        Ind_SetFactLineEx(file, b, Field_FactPart(file, FIELDCODE(code), kValueTextLine),
                          line.c_str(), n);
      }
      if (!had_value && n < Fact_ValueCount(file, b, 0, FIELDCODE(code))) {
        Citation_MergeInd(file, a, b, Field_FactPart(file, FIELDCODE(code), kValueCitationList), n,
                          n);
      }
      break;
    }
    case kValueMeasure: {
      if (!fill || Ind_GetHeightWeight(file, b, code) == 0.0f) {
        Ind_SetHeightWeight(file, b, code, Ind_GetHeightWeight(file, a, code));
      }
      break;
    }
    case kValueTextLine: {
      const bool empty =
          is_address_line(code) ? !Ind_HasAddress(file, b, 0) : ind_line(file, b, code, 0).empty();
      if (!fill || empty) Ind_SetFactLine(file, b, code, ind_line(file, a, code, 0).c_str());
      break;
    }
    case kValuePersonalName: {
      const Name name = ind_name(file, a, code, n);
      if (!fill || ind_name(file, b, code, n).empty()) Ind_SetNameEx(file, b, code, name.bytes, n);
      break;
    }
    case kValueRefNumber: {
      const char16_t* from = Ind_GetRefNum(file, a, code);
      // Copied at once, so that the write below does not depend on the pointer outlasting the next
      // Ind_GetRefNum call.
      const std::u16string text = from != nullptr ? from : u"";
      const char16_t* to = Ind_GetRefNum(file, b, code);
      if (!fill || to == nullptr || *to == 0) Ind_SetRefNum(file, b, code, text.c_str());
      break;
    }
    case kValueSex:
      if (!fill || Ind_GetSex(file, b, code) == 0) {
        Ind_SetSex(file, b, code, Ind_GetSex(file, a, code));
      }
      break;
    case kValueCitationList:
      Citation_CopyAllInd(file, a, FIELDCODE(code), file, b, FIELDCODE(code), nullptr);
      break;
    case kValueTitle: {
      char16_t from[kTitleCells + 1] = {}, to[kTitleCells + 1] = {};
      Ind_GetTitle(file, a, code, from);
      Ind_GetTitle(file, b, code, to);
      if (!fill || to[0] == 0) Ind_SetTitle(file, b, code, from);
      break;
    }
    default:
      break;
  }
}

std::vector<FactUse> ind_fact_types(FamilyFile* file, std::uint32_t ind) {
  std::vector<FactUse> uses(std::size_t(Fact_CustomIndCount(file)) + kFactPairSpare);
  uses.resize(Fact_ListIndTypes(file, ind, uses.data(), uses.size()));
  return uses;
}

std::vector<FactUse> mrg_fact_types(FamilyFile* file, std::uint32_t mrg) {
  std::vector<FactUse> uses(std::size_t(Fact_CustomMrgCount(file)) + kFactPairSpare);
  uses.resize(Fact_ListMrgTypes(file, mrg, uses.data(), uses.size()));
  return uses;
}

// The listed facts go first, since later steps depend on what they left: the reference number
// fills a gap that may already be closed, and the citation pass skips listed values.
void merge_ind_facts(FamilyFile* file, std::uint32_t a, std::uint32_t b, const FactPair* choices,
                     int fill_only) {
  for (const FactPair* p = choices; p != nullptr && p->code != 0; ++p) {
    if (is_user_fact(file, p->code)) {
      ind_custom_fact(file, a, b, p->code, p->index);
    } else {
      ind_fact(file, a, b, p->code, p->index, fill_only);
    }
  }
  // The reference number fills an empty one unless the file numbers individuals itself.
  const char16_t* ref = Ind_GetRefNum(file, a, IND_REF_NUM);
  if (ref != nullptr && *ref != 0 && Prefs_GetIndRefNumAuto(file) == 0) {
    const std::u16string text = ref;
    const char16_t* kept = Ind_GetRefNum(file, b, IND_REF_NUM);
    if (kept == nullptr || *kept == 0) Ind_SetRefNum(file, b, IND_REF_NUM, text.c_str());
  }
  Citation_MergeInd(file, a, b, IND_DEATH_CAUSE_SOURCE, 0, 0);
  Citation_MergeInd(file, a, b, IND_MEDICAL_SOURCE, 0, 0);
  for (const FactUse& use : ind_fact_types(file, a)) {
    const FIELDCODE citations = Field_FactPart(file, FIELDCODE(use.code), kValueCitationList);
    for (std::uint32_t n = 0; n < use.count; ++n) {
      // A listed value was dealt with above. An unlisted one is taken to sit at the same index in
      // both records: with three values in a and index 1 listed, the citations of 0 and 2 go to
      // b's 0 and 2.
      if (listed(choices, use.code, n)) continue;
      Citation_MergeInd(file, a, b, citations, n, n);
    }
  }
}

// ---- Facts of marriages.

void mrg_custom_fact(FamilyFile* file, std::uint32_t m, std::uint32_t k, std::uint32_t code,
                     std::uint32_t index) {
  const FIELDCODE line_code = Field_FactPart(file, FIELDCODE(code), kValueTextLine);
  const PackedDate date = Mrg_GetFactDateEx(file, m, code, int(index));
  const std::u16string line = mrg_line(file, m, code, index);
  const std::uint32_t count_m = Fact_ValueCount(file, 0, m, FIELDCODE(code));
  const std::uint32_t count_k = Fact_ValueCount(file, 0, k, FIELDCODE(code));
  for (std::uint32_t v = 0; v < count_k; ++v) {
    // An equal value: its citations stay as they are.
    if (DateCompare(date, Mrg_GetFactDateEx(file, k, code, int(v))) == 0 &&
        mrg_line(file, k, code, v) == line) {
      return;
    }
  }
  if (count_m == 0 || index >= count_m) return;
  bool written = false;
  if (!date_empty(date)) {
    // count_k is one past k's last index, so the value is appended: with two values in k the new
    // one gets index 2. Date and place are written to the same index and so form one value.
    Mrg_SetFactDateEx(file, k, code, date_low(date), date_high(date), int(count_k));
    written = true;
  }
  if (!line.empty()) {
    Mrg_SetFactLineEx(file, k, line_code, line.c_str(), int(count_k));
    written = true;
  }
  const FIELDCODE citations = Field_FactPart(file, FIELDCODE(code), kValueCitationList);
  if (written && Citation_CountMrg(file, m, citations, index, 0) != 0) {
    Citation_MergeMrg(file, m, k, citations, index, count_k);
  }
}

void mrg_fact(FamilyFile* file, std::uint32_t m, std::uint32_t k, std::uint32_t code,
              std::uint32_t n, int fill_only) {
  const bool fill = fill_only != 0;
  switch (Field_GetValueType(file, code)) {
    case kValueAttachList:
      if (code == MRG_ATTCHS && n <= 1)
        move_note(Rec{file, m, true}, Rec{file, k, true}, fill_only);
      break;
    case kValueDate: {
      const bool had_value = n < Fact_ValueCount(file, 0, k, FIELDCODE(code));
      const PackedDate date = Mrg_GetFactDateEx(file, m, code, int(n));
      if (!fill || date_empty(Mrg_GetFactDateEx(file, k, code, int(n)))) {
        Mrg_SetFactDateEx(file, k, code, date_low(date), date_high(date), int(n));
      }
      const std::u16string line = mrg_line(file, m, code, n);
      const std::u16string kept = mrg_line(file, k, code, n);
      if (fill ? kept.empty() && !line.empty() : kept != line) {
        Mrg_SetFactLineEx(file, k, Field_FactPart(file, FIELDCODE(code), kValueTextLine),
                          line.c_str(), int(n));
      }
      if (!had_value && n < Fact_ValueCount(file, 0, k, FIELDCODE(code))) {
        Citation_MergeMrg(file, m, k, Field_FactPart(file, FIELDCODE(code), kValueCitationList), n,
                          n);
      }
      break;
    }
    case kValueTextLine: {
      const std::u16string line = mrg_line(file, m, code, n);
      if (!fill || mrg_line(file, k, code, n).empty()) {
        Mrg_SetFactLineEx(file, k, code, line.c_str(), int(n));
      }
      break;
    }
    case kValueMarriageKind:
      // Kind 1 counts as not given, so fill mode overwrites it and keeps other kinds. Status 7
      // plays the same part in the next case.
      if (!fill || Mrg_GetKind(file, k, code) == 1) {
        Mrg_SetKind(file, k, code, Mrg_GetKind(file, m, code));
      }
      break;
    case kValueMarriageStatus:
      if (!fill || Mrg_GetStatus(file, k, code) == 7) {
        Mrg_SetStatus(file, k, code, Mrg_GetStatus(file, m, code));
      }
      break;
    case kValueRefNumber: {
      char16_t from[kMrgRefNumCells + 1] = {}, to[kMrgRefNumCells + 1] = {};
      Mrg_GetRefNum(file, m, code, from);
      Mrg_GetRefNum(file, k, code, to);
      if (!fill || to[0] == 0) Mrg_SetRefNum(file, k, code, from);
      break;
    }
    case kValueCitationList:
      Citation_CopyAllMrg(file, m, FIELDCODE(code), file, k, FIELDCODE(code), nullptr);
      break;
    default:
      break;
  }
}

// Runs whenever a fact list was passed, even an empty one: the reference number and the citations
// of unlisted values are then merged too.
void merge_mrg_facts(FamilyFile* file, std::uint32_t m, std::uint32_t k, const FactPair* choices,
                     int fill_only) {
  for (const FactPair* p = choices; p != nullptr && p->code != 0; ++p) {
    if (is_user_fact(file, p->code)) {
      mrg_custom_fact(file, m, k, p->code, p->index);
    } else {
      mrg_fact(file, m, k, p->code, p->index, fill_only);
    }
  }
  char16_t ref[kMrgRefNumCells + 1] = {}, kept[kMrgRefNumCells + 1] = {};
  Mrg_GetRefNum(file, m, MRG_REF_NUM, ref);
  Mrg_GetRefNum(file, k, MRG_REF_NUM, kept);
  if (ref[0] != 0 && Prefs_GetMrgRefNumAuto(file) == 0 && kept[0] == 0) {
    Mrg_SetRefNum(file, k, MRG_REF_NUM, ref);
  }
  // Citation_MergeMrg leaves out the citations the kept value has, so merging a value whose
  // citations read the same as the kept value's changes nothing.
  for (const FactUse& use : mrg_fact_types(file, m)) {
    const FIELDCODE citations = Field_FactPart(file, FIELDCODE(use.code), kValueCitationList);
    for (std::uint32_t n = 0; n < use.count; ++n) {
      if (listed(choices, use.code, n)) continue;
      if (Citation_CountMrg(file, m, citations, n, 0) == 0) continue;
      Citation_MergeMrg(file, m, k, citations, n, n);
    }
  }
}

// ---- Families.

// The child keeps the relation to b it has in its other families: b becomes the husband
// (as_husband) or wife of the marriage, so the child's link to it takes that side's bits from
// the first other family b heads.
void fix_child_relations(FamilyFile* file, std::uint32_t b, std::uint32_t mrg, int as_husband) {
  // Runs before b is attached to the marriage, so b is looked for among the heads of the child's
  // other families.
  for (std::uint32_t i = 1; i <= Mrg_GetChildCount(file, mrg); ++i) {
    const std::uint32_t child = Mrg_GetChild(file, mrg, i);
    const std::uint32_t p = Ind_FindParents(file, mrg, child);
    if (child == 0 || p == 0) continue;
    for (std::uint32_t q = 1; q <= Ind_GetParentsCount(file, child); ++q) {
      if (q == p) continue;
      const ParentLink other = Ind_GetParentLink(file, child, q);
      if (other.mrg == 0) continue;
      const std::uint32_t parent =
          as_husband ? Mrg_GetHusband(file, other.mrg) : Mrg_GetWife(file, other.mrg);
      if (parent != b) continue;
      const ParentLink link = Ind_GetParentLink(file, child, p);
      const std::uint8_t side = as_husband ? kFatherRelationBits : kMotherRelationBits;
      // The side's bits come from the other link, the rest from this one. For a husband with other
      // relation 0x64 and own relation 0x22: 0x64 & 0x0E is 0x04, 0x22 without those bits is 0x20,
      // and the link becomes 0x24.
      Ind_SetParentLink(file, child, p, mrg,
                        std::uint8_t((other.relation & side) | (link.relation & ~side & 0xFF)));
      break;
    }
  }
}

// a's marriages go to b, from the last; false when b's limit stopped them.
bool merge_ind_marriages(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  // n follows the length b's list will have. If b is one short of kMergeMaxMarriages and a has
  // three marriages to hand over, the third moves, and the second ends the loop, leaving it and
  // the first with a.
  std::uint32_t n = Ind_GetMarriageCount(file, b);
  for (std::uint32_t i = Ind_GetMarriageCount(file, a); i >= 1; --i) {
    const std::uint32_t mrg = Ind_GetMarriage(file, a, i);
    if (mrg == 0) continue;
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, a, mrg);
    // A marriage of the two with each other cannot be b's with itself: it goes with a.
    if (spouse == b) continue;
    if (++n > kMergeMaxMarriages) return false;
    // a has to leave first: with a spouse present, the side a gave up is the empty one, and that
    // is how the next lines find b's place.
    Ind_RemoveMarriage(file, a, mrg);
    int as_husband;
    if (spouse != 0) {
      as_husband = Mrg_GetHusband(file, mrg) == 0 ? 1 : 0;
    } else {
      // Both sides are empty, so b's sex decides; a value other than female, an unset one
      // included, makes b the husband.
      as_husband = Ind_GetSex(file, b, IND_SEX) != unsigned(kSexFemale) ? 1 : 0;
    }
    fix_child_relations(file, b, mrg, as_husband);
    Fam_AttachSpouse(file, b, mrg, as_husband, 1);
  }
  return true;
}

void fold_marriage(HWND owner, FrameDoc* file_state, FamilyFile* file, std::uint32_t merged_away,
                   std::uint32_t kept, int compare_facts);

// The parent of a family that has exactly one, else 0.
std::uint32_t lone_parent(FamilyFile* file, std::uint32_t mrg) {
  const std::uint32_t husband = Mrg_GetHusband(file, mrg);
  const std::uint32_t wife = Mrg_GetWife(file, mrg);
  // One of the two is 0 here, so the sum is the id of the parent present: 0 and 57 give 57.
  return (husband == 0) != (wife == 0) ? husband + wife : 0;
}

// The parent family of ind other than mrg with the same single parent in the same role as the
// one-parent family mrg; 0 when mrg has two parents or none, or ind has no such family.
std::uint32_t lone_parent_twin(FamilyFile* file, std::uint32_t mrg, std::uint32_t ind) {
  if (lone_parent(file, mrg) == 0) return 0;
  const std::uint32_t husband = Mrg_GetHusband(file, mrg);
  const std::uint32_t wife = Mrg_GetWife(file, mrg);
  for (std::uint32_t i = 1; i <= Ind_GetParentsCount(file, ind); ++i) {
    const std::uint32_t other = Ind_GetParentLink(file, ind, i).mrg;
    if (other == 0 || other == mrg) continue;
    // Both sides are compared, the empty one too, so a family with the same person in the other
    // role or with a second parent does not match.
    if (Mrg_GetHusband(file, other) == husband && Mrg_GetWife(file, other) == wife) return other;
  }
  return 0;
}

bool share_a_child(FamilyFile* file, std::uint32_t m, std::uint32_t k) {
  for (std::uint32_t i = 1; i <= Mrg_GetChildCount(file, m); ++i) {
    const std::uint32_t child = Mrg_GetChild(file, m, i);
    if (child != 0 && Ind_FindParents(file, k, child) != 0) return true;
  }
  return false;
}

// Pairs of a's and b's marriages that are one family: those with the same spouse record, then
// those without a spouse record that share a child (a one-parent family brought in twice, its
// child merged before its parent) or, childless, agree in every fact. Each list ends with 0.
void family_pairs(FamilyFile* file, std::uint32_t a, std::uint32_t b,
                  std::vector<std::uint32_t>* ours, std::vector<std::uint32_t>* theirs) {
  // Room for one pair per marriage of a and the closing 0. The zeros from assign are the
  // terminator that the count below and the callers run up to.
  const std::size_t room = std::size_t(Ind_GetMarriageCount(file, a)) + 1;
  ours->assign(room, 0);
  theirs->assign(room, 0);
  Match_SharedSpouseMarriages(file, a, b, ours->data(), theirs->data());
  std::size_t n = 0;
  while ((*ours)[n] != 0) ++n;
  const std::uint32_t count_b = Ind_GetMarriageCount(file, b);
  for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file, a); ++i) {
    const std::uint32_t ma = Ind_GetMarriage(file, a, i);
    if (ma == 0 || Mrg_GetSpouseOf(file, a, ma) != 0) continue;
    for (std::uint32_t j = 1; j <= count_b; ++j) {
      const std::uint32_t mb = Ind_GetMarriage(file, b, j);
      if (mb == 0 || Mrg_GetSpouseOf(file, b, mb) != 0) continue;
      if (std::find(theirs->begin(), theirs->begin() + std::ptrdiff_t(n), mb) !=
          theirs->begin() + std::ptrdiff_t(n)) {
        continue;
      }
      // Without children to share, two empty shells that agree in every fact are one too.
      const bool childless = Mrg_GetChildCount(file, ma) == 0 && Mrg_GetChildCount(file, mb) == 0;
      // If just one of the two has children they cannot share one, so such a pair is turned down.
      if (childless ? !MatchScore_IsExact(Match_MrgFactsScore(file, ma, mb))
                    : !share_a_child(file, ma, mb)) {
        continue;
      }
      (*ours)[n] = ma;
      (*theirs)[n] = mb;
      ++n;
      break;
    }
  }
}

// a's parent families go to b, from the last; false when b's limit stopped them. A natural
// parent of a who is not b's natural parent loses the natural relation in b's link, and the pair
// (that parent, b) goes to parent_choices.
bool merge_ind_parents(HWND owner, FrameDoc* file_state, FamilyFile* file, std::uint32_t a,
                       std::uint32_t b, MatchList* parent_choices, int compare_facts) {
  // b's natural father and mother, 0 if none is found. The loop runs from the last family to the
  // first and overwrites, so the first family with a natural parent on record wins.
  std::uint32_t father = 0, mother = 0;
  for (std::uint32_t i = Ind_GetParentsCount(file, b); i >= 1; --i) {
    const ParentLink link = Ind_GetParentLink(file, b, i);
    if (link.mrg == 0) continue;
    if (ParentLink_FatherRelation(link.relation) == kRelationNatural) {
      if (const std::uint32_t h = Mrg_GetHusband(file, link.mrg)) father = h;
    }
    if (ParentLink_MotherRelation(link.relation) == kRelationNatural) {
      if (const std::uint32_t w = Mrg_GetWife(file, link.mrg)) mother = w;
    }
  }
  std::uint32_t m = Ind_GetParentsCount(file, b);
  for (std::uint32_t i = Ind_GetParentsCount(file, a); i >= 1; --i) {
    const ParentLink link = Ind_GetParentLink(file, a, i);
    const std::uint32_t family = link.mrg;
    if (family == 0) continue;
    const bool already = Ind_FindParents(file, family, b) != 0;
    if (!already) {
      // The same one-parent family brought in twice (its parent merged before its child): a
      // folds out of it and the family folds into b's, rather than b joining both.
      if (const std::uint32_t twin = lone_parent_twin(file, family, b)) {
        // a has to be out before the fold, which would otherwise move a into the twin beside b
        // along with the family's other children.
        Mrg_RemoveChild(file, family, a);
        fold_marriage(owner, file_state, file, family, twin, compare_facts);
        continue;
      }
    }
    // The limit is tested before a leaves the family, so that a family that does not fit keeps
    // its link until a goes.
    if (!already && m + 1 > kMergeMaxParents) return false;
    const std::uint32_t husband = Mrg_GetHusband(file, family);
    const std::uint32_t wife = Mrg_GetWife(file, family);
    std::uint8_t relation = link.relation;
    auto conflict = [&](std::uint32_t parent) {
      if (parent == 0 || parent_choices == nullptr) return;
      const MatchEntry entry{parent, b, 0, 0};
      MatchList_Put(parent_choices, &entry);
    };
    // If b's natural father is known and this husband is someone else, the father's bits are
    // cleared for b's new link and the husband is listed with b in parent_choices. If none is
    // known, the natural relation is carried over. The mother's side follows the same rule.
    if (ParentLink_FatherRelation(relation) == kRelationNatural && father != 0 &&
        husband != father) {
      relation = std::uint8_t(relation & ~kFatherRelationBits);
      conflict(husband);
    }
    if (ParentLink_MotherRelation(relation) == kRelationNatural && mother != 0 && wife != mother) {
      relation = std::uint8_t(relation & ~kMotherRelationBits);
      conflict(wife);
    }
    Mrg_RemoveChild(file, family, a);
    if (already) continue;
    ++m;
    Mrg_InsertChild(file, family, relation, b, 0, 0);
  }
  return true;
}

// Empties m into k. The first child is taken again and again because taking it out moves the next
// one up, and the loop ends once m has none left.
void merge_mrg_children(HWND owner, FamilyFile* file, std::uint32_t m, std::uint32_t k) {
  bool told = false;
  while (Mrg_GetChildCount(file, m) != 0) {
    const std::uint32_t child = Mrg_GetChild(file, m, 1);
    // Parents and link are read before the child leaves m, as its link to m goes with it.
    // Merge_Marriages has taken m's own spouses out by now, so a natural parent found here comes
    // from another family.
    const std::uint32_t father = Ind_FindNaturalFathers(file, child);
    const std::uint32_t mother = Ind_FindNaturalMothers(file, child);
    const std::uint32_t position = Ind_FindParents(file, m, child);
    const ParentLink link = position != 0 ? Ind_GetParentLink(file, child, position) : ParentLink{};
    Mrg_RemoveChild(file, m, child);
    if (Ind_FindParents(file, k, child) != 0) continue;
    if (Mrg_GetChildCount(file, k) + 1 > kMergeMaxChildren) {
      if (!told) tell_left(owner, kMsgMergeChildrenLeft, mrg_display_name(file, k));
      told = true;
      continue;
    }
    // Without a link to m the child counts as natural on both sides. The natural relation then
    // gives way on a side where another family already provides a natural parent who is not k's
    // spouse on that side.
    std::uint8_t relation = position != 0 ? link.relation : kParentLinkNatural;
    if (ParentLink_FatherRelation(relation) == kRelationNatural && father != 0 &&
        father != Mrg_GetHusband(file, k)) {
      relation = std::uint8_t(relation & ~kFatherRelationBits);
    }
    if (ParentLink_MotherRelation(relation) == kRelationNatural && mother != 0 &&
        mother != Mrg_GetWife(file, k)) {
      relation = std::uint8_t(relation & ~kMotherRelationBits);
    }
    Mrg_InsertChild(file, k, relation, child, 0, 0);
  }
}

// One marriage folded into another; with compare_facts its facts are compared and merged
// fill-only first, as the likely pass does.
void fold_marriage(HWND owner, FrameDoc* file_state, FamilyFile* file, std::uint32_t merged_away,
                   std::uint32_t kept, int compare_facts) {
  // Declared outside the branch so that the list behind choices lives until Merge_Marriages
  // returns. With compare_facts off, choices stays null and no facts are merged, not even the
  // reference number.
  std::unique_ptr<FactPairList> list;
  const FactPair* choices = nullptr;
  if (compare_facts) {
    list = std::make_unique<FactPairList>(file, true);
    Match_CompareMrgFacts(file, merged_away, kept, list->address(), nullptr, list->capacity());
    choices = list->get();
  }
  Merge_Marriages(owner, file_state, file, merged_away, kept, choices, compare_facts);
}

}  // namespace

// Zero and negative settings fall back to the default; converted to unsigned, a setting of -1
// would otherwise become a huge limit.
std::uint32_t Merge_ScrapbookMax() {
  const int most = Ini_GetInt("Options", "ScrapbookMaxObjects", kMergeDefaultScrapbookMax);
  return most > 0 ? std::uint32_t(most) : std::uint32_t(kMergeDefaultScrapbookMax);
}

// Merges merged_away into kept, removes it and returns the flags of the scrapbook and note steps.
// Families that do not fit are reported under the kept person's name and the merge goes on
// regardless. fill_only also tells merge_ind_parents whether a one-parent family folded on the way
// has its facts compared.
std::uint32_t Merge_Individuals(HWND owner, MergeContext* context, std::uint32_t merged_away,
                                std::uint32_t kept, const FactPair* choices, int fill_only) {
  FamilyFile* file = context->file;
  FrameDoc* file_state = context->fileState;
  const std::uint32_t a = merged_away, b = kept;
  merge_ind_facts(file, a, b, choices, fill_only);
  if (!merge_ind_marriages(file, a, b)) {
    tell_left(owner, kMsgMergeMarriagesLeft, ind_display_name(file, b));
  }
  if (!merge_ind_parents(owner, file_state, file, a, b,
                         MergeContext_List(context, kMergeParentChoices), fill_only)) {
    tell_left(owner, kMsgMergeParentsLeft, ind_display_name(file, b));
  }
  std::uint32_t flags = merge_scrapbook(owner, Rec{file, a, false}, Rec{file, b, false});
  // Follows the facts, so a note that a listed fact moved is no longer found on a and is not
  // joined again.
  flags |= merge_notes(Rec{file, a, false}, Rec{file, b, false});
  Ind_MergeIds(file, b, a);
  Ind_FixSpouseOrderAll(file, b);
  // b takes a's place as the current individual, in the frame and in the file, so the views
  // stay on the merged person rather than jump to the first of the index.
  if (file_state != nullptr && file_state->current_ind == a) file_state->current_ind = b;
  if (Prefs_GetCurrentInd(file) == a) Prefs_SetCurrentInd(file, b);
  // What b takes over has to have left a by now; marriages over the limit and objects that did not
  // fit are still a's when this call takes a out.
  Merge_DetachIndividual(file_state, file, a, Merge_DeleteMarriageCb, file_state);
  Ind_SetImportStatus(file, b, IND_IMPORT_STATUS, kImportStatusAbsorbed);
  DB_CommitGuarded(file);
  if (MapCache_IsEnabled()) MapCache_PutInd(a, b);
  return flags;
}

// Folds the families the two individuals have in common while both still exist. Merge_Individuals
// moves the marriages of merged_away to kept, after which there would be no pairs left to find, so
// this call comes first.
void Merge_SharedMarriages(HWND owner, FrameDoc* file_state, FamilyFile* file,
                           std::uint32_t merged_away, std::uint32_t kept, int compare_facts) {
  std::vector<std::uint32_t> ours, theirs;
  // The pairs are collected in full before the first fold, because folding takes marriages out of
  // the list they are found in.
  family_pairs(file, merged_away, kept, &ours, &theirs);
  for (std::size_t i = 0; ours[i] != 0; ++i) {
    fold_marriage(owner, file_state, file, ours[i], theirs[i], compare_facts);
  }
}

// Merges one marriage into another and deletes it. The flags of the scrapbook and note steps are
// dropped here, and the function makes no DB_CommitGuarded call of its own, unlike
// Merge_Individuals.
void Merge_Marriages(HWND owner, FrameDoc* file_state, FamilyFile* file, std::uint32_t merged_away,
                     std::uint32_t kept, const FactPair* choices, int fill_only) {
  const std::uint32_t m = merged_away, k = kept;
  if (choices != nullptr) merge_mrg_facts(file, m, k, choices, fill_only);
  // The spouses leave m before its children move. merge_mrg_children looks up each child's natural
  // parents through its families; with the spouses still in m, they would be found as natural
  // parents other than k's, and the child would lose the natural relation in its new link.
  if (const std::uint32_t husband = Mrg_GetHusband(file, m)) Ind_RemoveMarriage(file, husband, m);
  if (const std::uint32_t wife = Mrg_GetWife(file, m)) Ind_RemoveMarriage(file, wife, m);
  merge_mrg_children(owner, file, m, k);
  merge_scrapbook(owner, Rec{file, m, true}, Rec{file, k, true});
  merge_notes(Rec{file, m, true}, Rec{file, k, true});
  // By now the children, the note and the objects k took over have left m, so deleting m does not
  // take them along.
  Merge_DeleteMarriage(file_state, file, m);
  if (MapCache_IsEnabled()) MapCache_Put(m, k, kMapCacheMarriage);
}
