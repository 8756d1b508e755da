// The merge report's lines: sections built from the match lists, and the texts of their cells
// and of a selected line's details.
#include "app/exchange/merge/merge_report.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "app/exchange/merge/compare_dialogs.h"
#include "app/exchange/merge/fact_pairing.h"
#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_context.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/message_queue.h"
#include "wrapper/date_format.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr ErrorCode kErrLinesAlloc = 406;
// Raised when an existing block of lines cannot be enlarged; 406 stands for the first block,
// whether BuildLines or append_line asks for it.
constexpr ErrorCode kErrLinesGrow = 407;
// A detail text is cut here, as the status lines show no more.
constexpr std::size_t kDetailChars = 3329;
// Built-in field codes end here; codes above belong to user-defined facts.
constexpr std::uint32_t kLastBuiltInField = 336;
// Has the same number as kMsgReportStatus in merge_dialogs.h, and the two must stay equal: the
// wparam picks the status line, the lparam carries the text.
constexpr UINT kMsgDetailText = 3024;

// Detail bits.
constexpr unsigned kDetailFacts = 1;
constexpr unsigned kDetailReasons = 2;
// Needs only the flags of the match entry, not the records, so add_pair honours it even when a
// member of the pair is gone.
constexpr unsigned kDetailOutcome = 4;
// A fallback: the line is added only when the facts and reasons gave nothing for the pair.
constexpr unsigned kDetailNotOffered = 8;
constexpr unsigned kDetailSourceFields = 16;

struct Section {
  // 0 means the category gets no header line. Otherwise SectionText adds the line's textVariant,
  // and 1 more for column 2.
  unsigned header;  // base id of the header texts
  // A sum of the kDetail bits: the 11 of categories 1 and 6 is facts 1 + reasons 2 + not offered
  // 8. With 0 each pair gets a single plain line.
  unsigned detail;  // detail bits
  unsigned plain;   // third column of a plain line; 0: the line's field label
};

// Indexed by category; 0, 20, 21 and 23 are never built.
constexpr Section kSections[] = {
    {0, 0, 0},
    {16224, 11, 0},
    {16228, 0, 16161},
    {16233, 0, 16160},
    {16237, 0, 16276},
    {16281, 0, 16275},
    {16242, 11, 0},
    {16246, 2, 0},
    {16250, 0, 16209},
    {16255, 0, 16257},
    {16252, 0, 16208},
    {16258, 4, 16209},
    {16265, 4, 16257},
    {16466, 16, 0},
    {16470, 0, 16161},
    {16473, 0, 16484},
    {16477, 0, 16276},
    {16486, 0, 16275},
    {16490, 0, 16209},
    {16495, 0, 16257},
    {0, 0, 0},
    {0, 0, 0},
    {16492, 0, 16208},
    {0, 0, 0},
    {kStrMergeIntro, 0, 0},
    {0, 0, 0},
};
constexpr int kSectionCount = int(sizeof kSections / sizeof kSections[0]);

// A category outside the table falls back to entry 0, which is all zeros: no header, no details,
// no plain text.
const Section& section_of(int category) {
  return kSections[category >= 0 && category < kSectionCount ? category : 0];
}

FamilyFile* file_of(MergeReportView* r) {
  return r->context != nullptr ? r->context->file : nullptr;
}

// The report numbers the lists from 1 while MergeListIndex starts at 0, so number 1 here is what
// the merge passes call list 0, the likely pairs, and number 2 is list 1, the exact ones.
MatchList* list_of(MergeReportView* r, int number) {
  return r->context != nullptr ? MergeContext_List(r->context, MergeListIndex(number - 1))
                               : nullptr;
}

std::uint32_t list_count(const MatchList* list) {
  return list != nullptr && list->entries != nullptr ? MatchList_Count(list) : 0;
}

// Calls f on every live entry of a list, with its position.
template <typename F>
void each_live(MatchList* list, F&& f) {
  // The count is taken once, so entries that f appends are not visited. f receives a copy of the
  // entry: a change reaches the list only through MatchList_Set at the given position.
  for (std::uint32_t i = 0, n = list_count(list); i < n; ++i) {
    MatchEntry e;
    if (MatchList_Get(list, i, &e) != 0) f(e, i);
  }
}

// An individual that is no longer there: out of range, free or deleted since it was paired.
bool ind_gone(FamilyFile* file, std::uint32_t id) {
  // The tests run in this order so that the record is read only once the id is known to be inside
  // the file's range. Id 0, the empty side of a line, counts as gone too.
  return file == nullptr || id == 0 || id >= Ind_Limit(file) || !Ind_IsLive(file, id) ||
         Ind_GetFlag(file, id, IND_DELETED) != 0;
}

bool source_gone(FamilyFile* file, std::uint32_t id) {
  return file == nullptr || !MasterSource_IsRecord(file, id) ||
         MasterSource_IsMarkedDeleted(file, id);
}

// A line's code holds either a field code or a reason code, and this range is what tells them
// apart, so the two sets of numbers must not overlap.
bool is_reason(std::int32_t code) { return code >= kReasonFirst && code <= kReasonLast; }

std::string load(unsigned id) { return String_Load(id); }

// Growing may move the block, so the line passed in must not lie inside r->lines, and no pointer
// or reference into the lines may be kept across a call.
void append_line(MergeReportView* r, const MergeReportLine& line) {
  if (r->lineCount == r->lineCapacity) {
    const std::uint32_t grown = r->lineCapacity + kMergeReportLineStep;
    const std::size_t bytes = std::size_t{grown} * sizeof(MergeReportLine);
    // Both calls raise before anything changes, so a failed growth keeps the lines made so far.
    r->lines = static_cast<MergeReportLine*>(r->lines == nullptr
                                                 ? Huge_Alloc(bytes, kErrLinesAlloc)
                                                 : Huge_ReAlloc(r->lines, bytes, kErrLinesGrow));
    r->lineCapacity = grown;
  }
  r->lines[r->lineCount++] = line;
}

// The code is a field code, a reason code, or 0 for a plain line about the pair as a whole.
void add_line(MergeReportView* r, const MatchEntry& e, int category, std::int32_t code,
              std::uint16_t value) {
  MergeReportLine line{};
  line.first = e.first;
  line.second = e.second;
  line.category = std::int16_t(category);
  line.code = code;
  // The number is stored signed, so readers must go back through uint16_t: 40000 is kept as -25536
  // and reads as 40000 again only after that cast.
  line.valueNumber = std::int16_t(value);
  // The exact pass sets this flag on a pair whose member was no longer live when its turn came.
  // LineIndividual then answers -2 instead of -1 for the missing member.
  line.deletedVariant = (e.flags & kMatchMemberDeleted) != 0 ? 1 : 0;
  append_line(r, line);
}

void begin_section(MergeReportView* r, int category) {
  if (r->lineCount > 1) {
    MergeReportLine separator{};
    separator.category = kMergeCatSeparator;
    separator.header = 1;
    append_line(r, separator);
  }
  const unsigned base = section_of(category).header;
  // A category without a header id, or whose header text is empty, gets no header line; the
  // separator added above stays.
  if (base == 0 || String_Load(base)[0] == 0) return;
  MergeReportLine header{};
  header.category = std::int16_t(category);
  header.header = 1;
  append_line(r, header);
}

// Turns one pair into one or more lines according to the section's detail bits. Each block that
// adds lines sets `described`; a pair that ends up without any gets one closing line at the
// bottom, so no pair is lost from the report.
void add_pair(MergeReportView* r, const MatchEntry& e, int category) {
  FamilyFile* file = file_of(r);
  const unsigned bits = section_of(category).detail;
  if (bits == 0) {
    add_line(r, e, category, 0, 0);
    return;
  }
  // A pair whose member is gone has nothing left to compare.
  const bool sources = MergeReport_IsSourceCategory(category);
  // The category decides whether the two ids are master sources or individuals, and so which
  // records are looked up.
  const bool gone = sources ? source_gone(file, e.first) || source_gone(file, e.second)
                            : ind_gone(file, e.first) || ind_gone(file, e.second);
  // Sections whose only bit is the outcome go on despite a missing member, which is the normal
  // state once the second individual has been merged away.
  if (gone && (bits & (kDetailFacts | kDetailReasons | kDetailNotOffered | kDetailSourceFields))) {
    add_line(r, e, category, 0, 0);
    return;
  }
  bool described = false;
  if (bits & kDetailFacts) {
    FactPairList differences(file, false);
    std::uint32_t flags = 0;
    Match_CompareFacts(file, e.first, e.second, differences.address(), nullptr,
                       differences.capacity(), &flags);
    // The list ends at the first code 0. The index goes along as the value number, so two
    // differing values of the same field give two lines.
    for (const FactPair* p = differences.get(); p != nullptr && p->code != 0; ++p) {
      add_line(r, e, category, std::int32_t(p->code), p->index);
      described = true;
    }
  }
  if (bits & kDetailSourceFields) {
    // The loop below has no bound but code 0, so at least one of the eight slots must stay zero
    // after the comparison.
    FactPair fields[8] = {};
    MergeDlg_DiffSources(file, e.first, e.second, fields);
    for (const FactPair* p = fields; p->code != 0; ++p) {
      add_line(r, e, category, std::int32_t(p->code), p->index);
      described = true;
    }
  }
  if (bits & kDetailReasons) {
    FactPair reasons[4] = {};
    Match_ReasonList(file, e.first, e.second, r->options, reasons);
    // Here all four slots may be filled, hence the end test beside the test for code 0.
    for (const FactPair* p = reasons; p < reasons + 4 && p->code != 0; ++p) {
      add_line(r, e, category, std::int32_t(p->code), 0);
      described = true;
    }
  }
  if (bits & kDetailOutcome) {
    // The plain line comes first, then one line for each outcome flag: a pair with combined notes
    // and a parent choice takes three lines.
    add_line(r, e, category, 0, 0);
    if (e.flags & kMatchNotesCombined) add_line(r, e, category, kReasonNotesCombined, 0);
    if (e.flags & kMatchScrapbooksDiffered) add_line(r, e, category, kReasonScrapbooksDiffered, 0);
    if (e.flags & kMatchParentChoice) add_line(r, e, category, kReasonParentChoices, 0);
    described = true;
  }
  // One member that the options tell the matching to skip is enough to explain why the pair was
  // not offered.
  if ((bits & kDetailNotOffered) && !described &&
      (Match_ShouldSkip(file, e.first, r->options) != 0 ||
       Match_ShouldSkip(file, e.second, r->options) != 0)) {
    add_line(r, e, category, kReasonNotOffered, 0);
    described = true;
  }
  if (described) return;
  // After the merge, a pair with nothing to describe is reported as not merged, and the view
  // remembers that there was one. Before the merge it is just a plain line.
  if (r->mode == 1) {
    add_line(r, e, category, kReasonNotMerged, 0);
    r->unmerged = 1;
  } else {
    add_line(r, e, category, 0, 0);
  }
}

// Every live pair of list `number` that passes the filter, under one header opened at the first.
// exact: flags & 0x1F must equal the filter; otherwise 0 passes all and any other value passes
// when it shares a bit with the flags.
void add_list(MergeReportView* r, int number, int category, std::uint32_t filter, bool exact) {
  // Kept per call: a list without a passing pair leaves neither header nor separator, while two
  // calls with the same category, as for 10 and 22, open a section each.
  bool opened = false;
  each_live(list_of(r, number), [&](const MatchEntry& e, std::uint32_t) {
    // With exact and filter 1, flags 0x21 pass because the low five bits are 1, but flags 3 do
    // not. Without exact, filter 1 would let both through.
    const bool passes = exact ? (e.flags & 0x1F) == filter : filter == 0 || (e.flags & filter) != 0;
    if (!passes) return;
    if (!opened) begin_section(r, category);
    opened = true;
    add_pair(r, e, category);
  });
}

// Records listed alone: side 0 (first) or 1 (second) holds the record.
void add_alone(MergeReportView* r, const std::vector<std::uint32_t>& records, int category,
               int side) {
  if (records.empty()) return;
  begin_section(r, category);
  for (std::uint32_t id : records) {
    MatchEntry e{};
    (side == 0 ? e.first : e.second) = id;
    // The other side stays 0, which the cells show as the text for none.
    add_line(r, e, category, 0, 0);
  }
}

void progress(int from, int to) { WaitBox_SetRange(from, to); }

// Master sources that no source pair holds: those the file had before (16) and the new (15).
void add_unpaired_sources(MergeReportView* r) {
  FamilyFile* file = file_of(r);
  std::unordered_set<std::uint32_t> paired;
  // List 10 has no section of its own in the report, yet its sources count as paired and must not
  // be listed as standing alone.
  for (int number = 7; number <= 10; ++number) {
    each_live(list_of(r, number), [&](const MatchEntry& e, std::uint32_t) {
      paired.insert(e.first);
      paired.insert(e.second);
    });
  }
  std::unordered_set<std::uint32_t> before;
  // The ids end with a 0, and a null pointer means that there were no sources before, which makes
  // every unpaired source a new one.
  for (const std::uint32_t* s = r->context->sourcesBefore; s != nullptr && *s != 0; ++s) {
    before.insert(*s);
  }
  std::vector<std::uint32_t> earlier, added;
  std::uint32_t* all = MasterSource_All(file);
  for (const std::uint32_t* s = all; s != nullptr && *s != 0; ++s) {
    if (paired.count(*s) != 0) continue;
    (before.count(*s) != 0 ? earlier : added).push_back(*s);
  }
  // Huge_Free takes the address of a void pointer, hence the copy. The block is released here,
  // after the ids have been sorted into the two vectors.
  void* block = all;
  if (block != nullptr) Huge_Free(&block);
  progress(80, 90);
  // New sources go to the second side and earlier ones to the first, the same sides that newcomers
  // and the file's own individuals take.
  add_alone(r, added, 15, 1);
  progress(90, 100);
  add_alone(r, earlier, 16, 0);
}

void mark(FamilyFile* file, std::uint32_t id) {
  // Ids that are gone are passed over, so the flag is written only to records that exist.
  if (!ind_gone(file, id)) Ind_SetFlag(file, id, IND_TEMP_1, 1);
}

bool marked(FamilyFile* file, std::uint32_t id) {
  // The range is tested before the flag is read, because an id from a pair may be 0 or out of
  // range.
  return id != 0 && id < Ind_Limit(file) && Ind_GetFlag(file, id, IND_TEMP_1) != 0;
}

// Individuals in no pair of lists 1 and 2 (nor, when appending, of lists 3-5); in mode 0 with
// extra information, pairs of lists 3-5 that hold a paired individual are dropped first.
void add_unpaired_individuals(MergeReportView* r) {
  FamilyFile* file = file_of(r);
  const MergeContext* c = r->context;
  // The marks are the working set of this function. One left from earlier use would hide an
  // individual from the sections below.
  Ind_ClearAllMarks(file);
  for (int number : {1, 2}) {
    each_live(list_of(r, number), [&](const MatchEntry& e, std::uint32_t) {
      mark(file, e.first);
      mark(file, e.second);
    });
  }
  if (r->mode == 0 && c->includeExtraInfo != 0) {
    for (int number : {3, 5, 4}) {
      MatchList* list = list_of(r, number);
      each_live(list, [&](const MatchEntry& e, std::uint32_t i) {
        // This removes the pair from the match list itself, not just from the report. It has to
        // happen before BuildLines adds the sections of lists 3, 5 and 4, which would otherwise
        // show these pairs.
        if (marked(file, e.first) || marked(file, e.second)) MatchList_ClearAt(list, i);
      });
    }
  }
  // Without an append base there is no border between newcomers and the file's own individuals, so
  // the two sections of unpaired people are left out; the dropping above is still done.
  if (c->appendBase == 0) return;
  for (int number : {3, 5, 4}) {
    each_live(list_of(r, number), [&](const MatchEntry& e, std::uint32_t) {
      mark(file, e.first);
      mark(file, e.second);
    });
  }
  std::vector<std::uint32_t> theirs, ours;
  const std::uint32_t limit = Ind_Limit(file);
  // Walking the name index rather than the ids puts both sections in name order.
  for (std::uint32_t j = 0, n = NameIndex_GetCount(file, 0); j < n; ++j) {
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file, j, 0, &kind);
    // Entries with a kind other than 0 are skipped. The append base is the first newcomer's id:
    // with 501, individual 500 is the file's own and 501 is new.
    if (kind != 0 || id == 0 || id >= limit || marked(file, id) || ind_gone(file, id)) continue;
    (id < c->appendBase ? ours : theirs).push_back(id);
  }
  add_alone(r, theirs, 3, 1);
  add_alone(r, ours, 4, 0);
}

// Step 1: a pair of list 6 names the pair of list 1 (else list 2) that holds its second record.
void mark_parent_choices(MergeReportView* r) {
  each_live(list_of(r, 6), [&](const MatchEntry& choice, std::uint32_t) {
    for (int number : {1, 2}) {
      MatchList* list = list_of(r, number);
      bool found = false;
      each_live(list, [&](const MatchEntry& e, std::uint32_t i) {
        // each_live cannot stop early, so `found` makes the remaining entries pass without effect
        // and only the first matching pair is flagged.
        if (found || (e.first != choice.second && e.second != choice.second)) return;
        MatchEntry flagged = e;
        flagged.flags |= kMatchParentChoice;
        MatchList_Set(list, i, &flagged);
        found = true;
      });
      // List 2 is searched only when list 1 had no pair with this individual.
      if (found) break;
    }
  });
}

std::string individual_text(MergeReportView* r, std::uint32_t reference) {
  FamilyFile* file = file_of(r);
  // The three special references come from MergeReport_LineIndividual and must be caught before
  // the record is read, as none of them is an id.
  if (reference == 0) return load(kStrMergeNone);
  if (reference == std::uint32_t(-1)) return load(kStrMergeDeleted);
  if (reference == std::uint32_t(-2)) return load(kStrMergeMergedAway);
  std::string text = Ind_FormatName(file, reference, 0, 1, 1, 0);
  const PackedDate birth = Ind_GetFactDate(file, reference, IND_DATE_0);
  char date[128] = {};
  if (birth != 0) DateToString(file, date_low(birth), date_high(birth), date, sizeof date);
  if (date[0] != 0) text += load(kStrMergeBorn) + date;
  return text;
}

std::string source_text(MergeReportView* r, std::uint32_t reference) {
  if (reference == 0) return load(kStrMergeNone);
  if (reference == std::uint32_t(-1)) return load(kStrMergeDeleted);
  // The title is read into a fixed buffer and the string is then shortened to the first zero byte;
  // otherwise the unused rest would stay part of the text.
  std::string title(kCitationFootnoteUnits, '\0');
  MasterSource_GetField(file_of(r), reference, SRC_TITLE, title.data(), title.size());
  title.resize(std::strlen(title.c_str()));
  return title;
}

// The label of a field in a form, with the value number.
std::string field_label(FamilyFile* file, std::uint32_t ind, std::uint32_t code, int form,
                        std::uint32_t value) {
  if (code == 0) return {};
  std::uint32_t shown = code;
  // A user-defined fact is named by its date part, the part its definition labels.
  if (code > kLastBuiltInField) {
    const FIELDCODE date = Field_FactPart(file, FIELDCODE(code), kValueDate);
    // When the fact has no date part, the code and the caller's form are kept. When it has one,
    // form 3 replaces what was asked for, even the 5 that the third column passes.
    if (date < kNoSuchPart) {
      shown = date;
      form = 3;
    }
  }
  // The value number shows from the second value on.
  return Fact_LabelText(file, ind, 0, shown, form, 0, 0, value != 0 ? 1 : 0, value);
}

// The codes whose value field_value takes straight from Ind_GetFactText instead of having
// Fact_Text format it.
bool is_address_field(std::uint32_t code) {
  return (code >= 59 && code <= 64) || code == 263 || code == 284 || code == 290;
}

std::string field_value(FamilyFile* file, std::uint32_t ind, std::uint32_t code,
                        std::uint32_t value) {
  // Names in full, given names first, as the comparison shows them.
  if (code == IND_NAME) return Ind_FormatName(file, ind, 0, 1, 0, std::uint16_t(value));
  if (is_address_field(code) || Field_GetValueType(file, code) == kValuePersonalName) {
    return Ind_GetFactText(file, ind, code, std::uint16_t(value));
  }
  return Fact_Text(file, ind, 0, 0, 0, 0, code, MergeDlg_FieldStyle(file, code), 0, code, 0, 0, 0,
                   0, 0, 0, value);
}

std::string cut(std::string text) {
  if (text.size() > kDetailChars) text.resize(kDetailChars);
  return text;
}

// Builds the label, a space and the value of the line's field for one member. A plain line, with
// code 0, gives an empty text, unless the individual is gone, which is said first.
std::string field_side(MergeReportView* r, const MergeReportLine& line, std::uint32_t ind) {
  FamilyFile* file = file_of(r);
  if (ind_gone(file, ind)) return load(kStrMergeDeleted);
  const auto code = std::uint32_t(line.code);
  const auto value = std::uint32_t(std::uint16_t(line.valueNumber));
  std::string text = field_label(file, ind, code, 3, value);
  if (code == 0) return text;
  text += " " + cut(field_value(file, ind, code, value));
  // A user-defined fact's line part (its place) follows its date.
  const FIELDCODE part = Field_FactPart(file, FIELDCODE(code), kValueTextLine);
  // The test against the code itself keeps a fact from being shown twice when the line already
  // stands for its text part.
  if (code > kLastBuiltInField && part < kNoSuchPart && part != code) {
    text += ", " + field_label(file, ind, part, 3, value) + " " +
            cut(field_value(file, ind, part, value));
  }
  // Each value was already cut by itself, but labels and a second part can take the sum over the
  // limit again.
  return cut(std::move(text));
}

std::string reason_side(MergeReportView* r, const MergeReportLine& line, std::uint32_t person,
                        std::uint32_t family) {
  FamilyFile* file = file_of(r);
  std::string text = load(unsigned(line.code) + kReasonStringOffset) + " ";
  // The person is preferred; the couple's name is used only when no person was given. A person who
  // is gone falls back to the family, if there is one, and else the reason stands alone.
  if (person != 0 && !ind_gone(file, person)) {
    text += Ind_FormatName(file, person, 0, 1, 1, 0);
  } else if (family != 0) {
    text += Mrg_FormatCoupleName(file, family, 0, 0, 0, 1, 0, 1);
  }
  return cut(std::move(text));
}

std::string source_side(MergeReportView* r, const MergeReportLine& line, std::uint32_t source) {
  FamilyFile* file = file_of(r);
  const auto code = std::uint32_t(line.code);
  if (code == 0) return {};
  std::string text = field_label(file, 0, code, 5, std::uint32_t(std::uint16_t(line.valueNumber)));
  // A code above the built-in ones, or a source that is gone, leaves just the label.
  if (code <= kLastBuiltInField && !source_gone(file, source)) {
    std::string value(kCitationFootnoteUnits, '\0');
    MasterSource_GetField(file, source, FIELDCODE(code), value.data(), value.size());
    value.resize(std::strlen(value.c_str()));
    text += " " + value;
  }
  return cut(std::move(text));
}

}  // namespace

// Must agree with the positions in kSections: it decides whether a line's two ids are read as
// master sources or as individuals, and mixing them up would look up the wrong records.
bool MergeReport_IsSourceCategory(int category) { return category >= 13 && category <= 22; }

void MergeReport_FreeLines(MergeReportView* r) {
  void* block = r->lines;
  if (block != nullptr) Huge_Free(&block);
  r->lines = nullptr;
  // With the pointer and both counts back at zero a second call does nothing, and the next
  // BuildLines allocates a new block.
  r->lineCapacity = r->lineCount = 0;
}

// Flags every live pair of these four lists that was not merged. Only the list entries change, so
// lines built before the call do not show it.
void MergeReport_MarkUnmerged(MergeReportView* r) {
  for (int number : {1, 2, 7, 8}) {
    MatchList* list = list_of(r, number);
    each_live(list, [&](const MatchEntry& e, std::uint32_t i) {
      if ((e.flags & kMatchMerged) != 0) return;
      MatchEntry flagged = e;
      flagged.flags |= kMatchReportedUnmerged;
      MatchList_Set(list, i, &flagged);
    });
  }
}

void MergeReport_BuildLines(MergeReportView* r) {
  // A rebuild overwrites the old lines in the block that is already there; its capacity is kept.
  r->lineCount = 0;
  if (r->lineCapacity == 0) {
    r->lines = static_cast<MergeReportLine*>(
        Huge_Alloc(kMergeReportLineStep * sizeof(MergeReportLine), kErrLinesAlloc));
    r->lineCapacity = kMergeReportLineStep;
  }
  // The intro must stay the first line, since begin_section counts on it. It is also the only line
  // when there is no context or file.
  MergeReportLine intro{};
  intro.category = kMergeCatIntro;
  intro.header = 1;
  append_line(r, intro);
  if (r->context == nullptr || file_of(r) == nullptr) return;
  const MergeContext* c = r->context;
  const bool before = r->mode == 0;
  const bool extra = c->includeExtraInfo != 0;
  const bool appending = c->appendBase != 0;
  // Comes before the sections because the outcome filter further down selects pairs by the flag
  // set here.
  mark_parent_choices(r);
  WaitBox_Begin();
  // Closes the wait box when the function is left, so the sections below need no closing call of
  // their own.
  struct End {
    ~End() { WaitBox_End(); }
  } end;
  progress(0, 10);
  if (before) add_list(r, 7, 13, 0, false);
  if (appending) add_unpaired_sources(r);
  if (!before) {
    add_list(r, 8, 19, 1, true);
    add_list(r, 7, 18, 1, true);
  } else {
    add_list(r, 8, 14, 0, false);
  }
  if (extra) add_list(r, 9, 17, 0, false);
  if (!before) {
    add_list(r, 7, 22, 2, true);
    add_list(r, 8, 22, 2, true);
  }
  progress(10, 15);
  if (before) add_list(r, 1, 1, 0, false);
  progress(15, 35);
  // Must run before the sections of lists 3, 5 and 4 are added, as it may drop pairs from them.
  add_unpaired_individuals(r);
  progress(35, 75);
  // One of the three bits is enough for a pair to pass; add_pair then writes a line for each bit
  // that is set.
  constexpr std::uint32_t kOutcomes =
      kMatchNotesCombined | kMatchScrapbooksDiffered | kMatchParentChoice;
  if (!before) {
    add_list(r, 2, 9, 1, true);
    add_list(r, 2, 12, kOutcomes, false);
    add_list(r, 1, 8, 1, true);
    add_list(r, 1, 11, kOutcomes, false);
  } else {
    add_list(r, 2, 2, 0, false);
  }
  progress(75, 90);
  if (extra) {
    add_list(r, 3, 5, 0, false);
    add_list(r, 5, 6, 0, false);
    add_list(r, 4, 7, 0, false);
  }
  progress(90, 100);
  if (!before) {
    add_list(r, 1, 10, 2, true);
    add_list(r, 2, 10, 2, true);
  }
}

std::uint32_t MergeReport_LineIndividual(MergeReportView* r, const MergeReportLine& line,
                                         int side) {
  // Side 0 is the first member and side 1 the second. The result is an id, 0 for an empty side, or
  // one of two markers at the top of the unsigned range, so callers must test for these before
  // using it as an id.
  const std::uint32_t id = side == 0 ? line.first : line.second;
  if (id == 0) return 0;
  if (ind_gone(file_of(r), id))
    return line.deletedVariant != 0 ? std::uint32_t(-2) : std::uint32_t(-1);
  return id;
}

std::uint32_t MergeReport_LineSource(MergeReportView* r, const MergeReportLine& line, int side) {
  const std::uint32_t id = side == 0 ? line.first : line.second;
  if (id == 0) return 0;
  // Sources have one marker only: a source that was merged away is shown as deleted as well.
  return source_gone(file_of(r), id) ? std::uint32_t(-1) : id;
}

std::string MergeReport_SectionText(const MergeReportLine& line, int column) {
  const unsigned base = section_of(line.category).header;
  if (base == 0) return {};
  // For category 13 with text variant 0, column 1 loads 16466 and column 2 loads 16467.
  return load(base + line.textVariant + (column == 2 ? 1 : 0));
}

std::string MergeReport_CellText(MergeReportView* r, std::uint32_t index, int column) {
  if (index >= r->lineCount || column < 1 || column > 3) return {};
  const MergeReportLine& line = r->lines[index];
  if (line.category == kMergeCatSeparator) return {};
  if (line.header != 0) return column == 3 ? std::string() : MergeReport_SectionText(line, column);
  // The third column tries three things in order: the reason's text, the section's fixed text,
  // then the label of the field. A fixed text therefore hides any field code on the line, but not
  // a reason.
  if (column == 3) {
    if (is_reason(line.code)) return load(unsigned(line.code) + kReasonStringOffset);
    const Section& section = section_of(line.category);
    if (section.plain != 0) return load(section.plain);
    FamilyFile* file = file_of(r);
    const bool source = MergeReport_IsSourceCategory(line.category);
    // The label is asked for without an individual when the line is about sources or the first
    // member is gone.
    const std::uint32_t ind = source || ind_gone(file, line.first) ? 0 : line.first;
    return field_label(file, ind, std::uint32_t(line.code), 5,
                       std::uint32_t(std::uint16_t(line.valueNumber)));
  }
  // The names stand on the first line of a pair only.
  if (index > 0) {
    const MergeReportLine& previous = r->lines[index - 1];
    // Only the line directly above is compared, so a pair with three differing facts shows its
    // names once, while the same pair under another header shows them again.
    if (previous.header == 0 && previous.first == line.first && previous.second == line.second) {
      return {};
    }
  }
  // The sides are swapped on screen: column 1 shows the second member, the newcomer's side, and
  // column 2 the first.
  const int side = column == 1 ? 1 : 0;
  if (MergeReport_IsSourceCategory(line.category)) {
    return source_text(r, MergeReport_LineSource(r, line, side));
  }
  return individual_text(r, MergeReport_LineIndividual(r, line, side));
}

void MergeReport_DetailTexts(MergeReportView* r, std::uint32_t index, std::string* first,
                             std::string* second) {
  // Both texts are emptied first, so headers, bad indexes and categories without details blank the
  // status lines instead of leaving those of the line selected before.
  first->clear();
  second->clear();
  if (index >= r->lineCount || file_of(r) == nullptr) return;
  const MergeReportLine& line = r->lines[index];
  if (line.header != 0) return;
  const int category = line.category;
  const bool individual = (category == 1 && line.code != kReasonNotOffered) || category == 5 ||
                          category == 6 || category == 7;
  if (individual) {
    std::string a, b;
    if (is_reason(line.code)) {
      std::uint32_t person1 = 0, person2 = 0, family1 = 0, family2 = 0;
      FamilyFile* file = file_of(r);
      // Only reasons up to this code have a person or family to name, and both members must still
      // exist to find them. Otherwise the four ids stay 0 and reason_side gives the bare reason.
      if (line.code <= std::int32_t(kReasonParentsNotExact) && !ind_gone(file, line.first) &&
          !ind_gone(file, line.second)) {
        Match_ReasonDetail(file, line.first, line.second, r->options, std::uint32_t(line.code),
                           &person1, &person2, &family1, &family2);
      }
      a = reason_side(r, line, person1, family1);
      b = reason_side(r, line, person2, family2);
    } else {
      a = field_side(r, line, line.first);
      b = field_side(r, line, line.second);
    }
    *first = load(kStrMergeFirstSide) + a;
    *second = load(kStrMergeSecondSide) + b;
  } else if (category == 13 || category == 17) {
    *first = load(kStrMergeFirstSource) + source_side(r, line, line.first);
    *second = load(kStrMergeSecondSource) + source_side(r, line, line.second);
  }
}

void MergeReport_ShowDifferences(MergeReportView* r, std::uint32_t index) {
  if (r->host == nullptr) return;
  std::string first, second;
  MergeReport_DetailTexts(r, index, &first, &second);
  // SendMessage returns only after the host has handled the message, so the pointers into the two
  // local strings stay valid long enough. A posted message would arrive after they are gone.
  SendMessage(r->host, kMsgDetailText, 0, reinterpret_cast<LPARAM>(first.c_str()));
  SendMessage(r->host, kMsgDetailText, 1, reinterpret_cast<LPARAM>(second.c_str()));
}
