/*
 * Checks the individuals and marriages of a family file against their own structure and against
 * each other, and in repair mode clears or rewrites what fails. A record's blocks and chains are
 * tested before its fields and lists, because the later checks follow those references. Links are
 * tested from both sides: a marriage in a person's list must name that person, and a person in a
 * marriage must list it. The context carries the shared state: repair flag, current record and its
 * namer, live count, and the table of repeated numbers, which is cleared, filled and popped for
 * one list at a time. The individual pass journals its progress so that a later repair attempt can
 * resume.
 */
#include "app/records/record_check.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

#include "app/records/fact_check.h"
#include "app/records/fact_label_check.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/record_check_fields.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/chain.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "app/store/check_tables.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

// The wait box is updated at records 0, 64, 128 and so on, not for each record.
constexpr std::uint32_t kProgressEvery = 64;
constexpr std::uint32_t kMarriageSlots = 4;
constexpr std::uint32_t kChildSlots = kMrgInlineChildren;
// Highest relation accepted in a parent link. It equals kPrivateRelation, so the parent links of a
// privatized file are within range.
constexpr unsigned kMostRelation = 6;

// ---- Raw words ----------------------------------------------------------------------------

std::uint32_t IndWord(FamilyFile* file, std::uint32_t n, std::uint32_t at) {
  return Le_Get32(Ind_RecordAddress(file, n, 0), at);
}
void PutIndWord(FamilyFile* file, std::uint32_t n, std::uint32_t at, std::uint32_t value) {
  // The last argument is 1 where the record is written and 0 where it is read. The address is
  // fetched anew for each access rather than kept across calls that may touch other blocks.
  Le_Put32(Ind_RecordAddress(file, n, 1), at, value);
}
std::uint32_t BlockWord(FamilyFile* file, std::uint32_t block, std::uint32_t at) {
  return Le_Get32(Block_Get(file, block, 0), at);
}
void PutBlockWord(FamilyFile* file, std::uint32_t block, std::uint32_t at, std::uint32_t value) {
  Le_Put32(Block_Get(file, block, 1), at, value);
}

// Whether a chain can be read without damage: every block within AUX.DB, in use, of its type,
// and as many as its length needs. Cross-checks read the other record's lists only when they
// can; that record's own pass reports the damage.
bool ChainReadable(FamilyFile* file, std::uint32_t first, unsigned code) {
  // No chain at all counts as readable, so a record without overflow passes.
  if (first == 0) return true;
  const std::uint32_t count = Block_GetCount(file);
  std::uint32_t n = first;
  std::uint32_t length = 0;
  for (std::uint32_t blocks = 0;; ++blocks) {
    // The range test has to come first, since the later calls take n as a block number. The limit
    // on the number of blocks also ends the walk when damaged links lead back into the chain.
    if (n >= count || Block_IsFree(file, n) || blocks > kMaxChainBlocks) return false;
    const unsigned char* block = Block_Get(file, n, 0);
    if (block[kBlockType] != (code & 0xFF)) return false;
    // The length of the whole chain is taken from its first block; the later blocks contribute
    // just their link.
    if (n == first) length = Le_Get32(block, kChainLength);
    const std::uint32_t next = Le_Get32(block, kChainNext);
    // blocks counts from 0, so a chain ending at blocks = 2 has three blocks and may claim up to 3
    // * kChainBytesPerBlock bytes. A longer claim means that the tail is lost.
    if (next == 0) return length <= (blocks + 1) * kChainBytesPerBlock;
    n = next;
  }
}

// Writes ids as a chain of u32 (none: the chain is freed) and returns its reference.
std::uint32_t WriteWords(FamilyFile* file, std::uint32_t chain, const std::uint32_t* ids,
                         std::size_t count, std::uint16_t code, std::uint32_t owner) {
  if (count == 0) {
    // An empty list is stored as reference 0, not as a chain of length 0. The caller has to store
    // the returned 0, or its record would go on pointing at freed blocks.
    Chain_FreeIfAny(file, &chain);
    return 0;
  }
  std::vector<unsigned char> bytes(count * 4);
  for (std::size_t i = 0; i < count; ++i) Le_Put32(bytes.data(), 4 * i, ids[i]);
  const std::uint32_t length = std::uint32_t(bytes.size());
  // The reference is passed by address and may come back changed, for instance when there was no
  // chain before. Both close-up functions therefore store the returned value in the record.
  Chain_Write(file, &chain, bytes.data(), 0, length, length, code, owner);
  return chain;
}

// An individual's marriages and a marriage's children as stored: the four inline slots, then
// the overflow chain's entries, zeros included.
std::vector<std::uint32_t> RawMarriages(FamilyFile* file, std::uint32_t n) {
  // Keeping the zeros makes index and stored position agree: indexes 0 to 3 are the inline slots,
  // 4 and up the chain. The two range checks in Ind_Check and the gap search rely on this. The
  // chain must have passed its structure check before it is read here.
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < kMarriageSlots; ++i) {
    ids.push_back(IndWord(file, n, kIndMarriages.offset + 4 * i));
  }
  const std::vector<std::uint32_t> more =
      RecordCheck_ChainWords(file, IndWord(file, n, kIndGroupG.offset));
  ids.insert(ids.end(), more.begin(), more.end());
  return ids;
}

// The counterpart for a family, with the overflow in the marriage's group N chain. Mrg_CheckChild
// checks that chain before calling this, and Mrg_CheckAll does so through Mrg_CheckRecord.
std::vector<std::uint32_t> RawChildren(FamilyFile* file, std::uint32_t m) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < kChildSlots; ++i) {
    ids.push_back(BlockWord(file, m, kMrgChildren + 4 * i));
  }
  const std::vector<std::uint32_t> more =
      RecordCheck_ChainWords(file, BlockWord(file, m, kMrgGroupN));
  ids.insert(ids.end(), more.begin(), more.end());
  return ids;
}

// Drops the zeros and nothing else: order and repeated numbers stay, so {5, 0, 7, 5} becomes {5,
// 7, 5}.
std::vector<std::uint32_t> Compact(const std::vector<std::uint32_t>& ids) {
  std::vector<std::uint32_t> kept;
  for (std::uint32_t id : ids) {
    if (id != 0) kept.push_back(id);
  }
  return kept;
}

// Rewrites the marriages without gaps, keeping the preferred marriage where it went.
void CloseUpMarriages(FamilyFile* file, std::uint32_t n, const std::vector<std::uint32_t>& ids) {
  // The preferred marriage is stored as a position counted from 1, which loses its meaning once
  // entries move. Its record number has to be fetched before the slots are rewritten below.
  const std::uint32_t preferred = Ind_GetNumber(file, n, IND_PREF_MRG);
  const std::uint32_t preferred_id = preferred != 0 && preferred <= Ind_CountMarriages(file, n)
                                         ? Ind_GetLink(file, n, IND_MARRIAGES, preferred)
                                         : 0;
  const std::vector<std::uint32_t> kept = Compact(ids);
  for (std::uint32_t i = 0; i < kMarriageSlots; ++i) {
    PutIndWord(file, n, kIndMarriages.offset + 4 * i, i < kept.size() ? kept[i] : 0);
  }
  // With six marriages kept, rest is 2 and the chain receives kept[4] and kept[5]. With four or
  // fewer, rest is 0 and WriteWords frees the old chain and returns 0.
  const std::size_t rest = kept.size() > kMarriageSlots ? kept.size() - kMarriageSlots : 0;
  const std::uint32_t chain = WriteWords(file, IndWord(file, n, kIndGroupG.offset),
                                         kept.data() + (kept.size() - rest), rest, IND_GROUP_G, n);
  PutIndWord(file, n, kIndGroupG.offset, chain);
  // Finds the new position of the preferred marriage: for kept {12, 30, 41} and preferred_id 41,
  // place becomes 3. If the number occurs twice, the later position wins.
  std::uint32_t place = 0;
  for (std::uint32_t i = 0; i < kept.size(); ++i) {
    if (kept[i] == preferred_id && preferred_id != 0) place = i + 1;
  }
  // When the preferred marriage was dropped or none was set, the first one takes its place. An
  // empty list leaves 0, meaning no preference.
  if (place == 0 && !kept.empty()) place = 1;
  if (place != preferred) Ind_SetNumber(file, n, IND_PREF_MRG, place);
}

// The same rewrite as for marriages, but without a stored position to carry along: slots first,
// then the remainder into the group N chain.
void CloseUpChildren(FamilyFile* file, std::uint32_t m, const std::vector<std::uint32_t>& ids) {
  const std::vector<std::uint32_t> kept = Compact(ids);
  for (std::uint32_t i = 0; i < kChildSlots; ++i) {
    PutBlockWord(file, m, kMrgChildren + 4 * i, i < kept.size() ? kept[i] : 0);
  }
  const std::size_t rest = kept.size() > kChildSlots ? kept.size() - kChildSlots : 0;
  const std::uint32_t chain = WriteWords(file, BlockWord(file, m, kMrgGroupN),
                                         kept.data() + (kept.size() - rest), rest, MRG_GROUP_N, m);
  PutBlockWord(file, m, kMrgGroupN, chain);
}

// ---- The individual's structure -----------------------------------------------------------

struct ChainWord {
  // Byte offset, within the sub-record, of the word that refers to the chain's first block.
  std::uint32_t at;
  // Type code that the blocks of the chain must bear.
  unsigned code;
  // Base of the report codes for damage found in this chain.
  std::uint32_t base;
};

// A sub-record of the individual: its block, then the chains it holds.
bool CheckGroup(CheckContext* context, std::uint32_t n, std::uint32_t at, unsigned code,
                std::uint32_t base, const std::vector<ChainWord>& chains) {
  FamilyFile* file = context->file;
  const std::uint32_t block = IndWord(file, n, at);
  // A sub-record that was never created is in order.
  if (block == 0) return true;
  if (!Aux_Check(context, block, code, base)) {
    // Without repair the damaged block must not be read for its chains, so the check ends here. In
    // repair mode the reference is cleared and the group then counts as sound, which lets
    // Ind_Check go on with the fields in the same run.
    if (context->repair == 0) return false;
    PutIndWord(file, n, at, 0);
    return true;
  }
  bool sound = true;
  for (const ChainWord& chain : chains) {
    const std::uint32_t first = BlockWord(file, block, chain.at);
    // A failed chain does not end the loop, so damage in several chains of one group is reported
    // in a single run.
    if (Chain_Check(context, first, chain.code, chain.base, nullptr, 1)) continue;
    if (context->repair != 0) {
      PutBlockWord(file, block, chain.at, 0);
    } else {
      sound = false;
    }
  }
  return sound;
}

// Describes chains whose words lie 4 bytes apart, whose field codes are consecutive and whose
// report codes are 10 apart. Run(kGroupALines, IND_LINE_2, 7, 11510) gives for k = 2 the offset
// kGroupALines + 8, the code IND_LINE_2 + 2 and the base 11530.
std::vector<ChainWord> Run(std::uint32_t first_at, unsigned first_code, unsigned count,
                           std::uint32_t first_base) {
  std::vector<ChainWord> words;
  for (unsigned k = 0; k < count; ++k) {
    words.push_back({first_at + 4 * k, first_code + k, first_base + 10 * k});
  }
  return words;
}

// ---- The individual's lists ---------------------------------------------------------------

// A list of record numbers as stored (an individual's marriages, a family's children), walked
// over positions from..to: a gap before an entry is reported, each entry is checked against the
// other side (false: in repair mode the entry is dropped), and entered in the repeated-number
// table.
struct LinkList {
  std::vector<std::uint32_t> ids;
  // Set when repair zeroes an entry. It is needed for an entry dropped at the end: {5, 7, 0}
  // already starts with the compacted {5, 7}, so comparing the lists would not reveal that the
  // stored one still holds the dropped number.
  bool changed = false;
};

template <typename Check>
void CheckLinks(CheckContext* context, LinkList* list, std::size_t from, std::size_t to,
                unsigned list_code, const char* gap_format, Check check) {
  // The upper end is clipped to the list, so a range past its end is harmless and an empty
  // overflow range does nothing.
  for (std::size_t i = from; i < to && i < list->ids.size(); ++i) {
    const std::uint32_t id = list->ids[i];
    if (id == 0) continue;
    // A run of empty slots gives one report, at the entry that follows it. For {5, 0, 0, 9} it
    // comes at i = 3 and names #3, the last empty position counted from 1.
    if (i > 0 && list->ids[i - 1] == 0) {
      Check_Log(context, list_code == IND_MARRIAGES ? 10100 : 20100, gap_format,
                Check_RecordName(context, list_code), long(i));
    }
    if (!check(id) && context->repair != 0) {
      list->ids[i] = 0;
      list->changed = true;
    }
    // The number is entered whether or not its check held, so the repeat count covers the list as
    // it was stored.
    Check_RedundancyAdd(context, id);
  }
}

// Called for the inline slots and again for the overflow entries. Both calls work on the same list
// object and fill the same table of repeated numbers, so a marriage listed once in a slot and once
// in the chain is still found.
void CheckMarriageRange(CheckContext* context, std::uint32_t n, LinkList* list, std::size_t from,
                        std::size_t to) {
  CheckLinks(context, list, from, to, IND_MARRIAGES, "a %s #%ld of MRG_NONE followed by MRG",
             [&](std::uint32_t m) {
               if (Mrg_CheckSpouse(context, 10100, m, n)) return true;
               // A sound marriage that does not name the individual leaves the individual's
               // list, as does a reference to anything else.
               if (context->repair != 0) Aux_Check(context, m, AUX_MRG, 10101);
               return false;
             });
}

// In repair mode the list loses its gaps and the entries dropped.
void CloseUpIfNeeded(const LinkList& list, const std::function<void()>& close_up) {
  const std::vector<std::uint32_t> kept = Compact(list.ids);
  bool gaps = list.changed;
  // Detects an inner gap: {5, 0, 7} compacts to {5, 7}, which differs at index 1. Stored zeros
  // after the last entry are no gap and cause no rewrite.
  for (std::size_t i = 0; i < kept.size() && !gaps; ++i) gaps = list.ids[i] != kept[i];
  if (gaps) close_up();
}

// Checks the parent families of one individual: relations in range, the family listing the
// individual as a child, repeated families and too many natural parents. It clears the table of
// repeated numbers, so it must not run while another list is still using it.
void CheckParents(CheckContext* context, std::uint32_t n) {
  FamilyFile* file = context->file;
  const std::uint32_t count = Ind_CountParents(file, n);
  if (count == 0) return;
  Check_RedundancyClear(context);
  std::uint32_t natural[2] = {0, 0};
  // Keeps the first two distinct natural parents, fathers and mothers together, and reports when a
  // third one appears. With 10 and 11 remembered, meeting 10 again is silent, while 12 is reported
  // under the code passed for its side.
  auto remember = [&](std::uint32_t parent, std::uint32_t code, const char* what) {
    if (natural[0] != 0 && natural[1] != 0 && parent != natural[0] && parent != natural[1]) {
      Check_Log(context, code, what, n);
    }
    if (parent != natural[0] && parent != natural[1]) {
      if (natural[0] == 0) {
        natural[0] = parent;
      } else if (natural[1] == 0) {
        natural[1] = parent;
      }
    }
  };
  // The links are copied before anything is changed, because the repair at the end writes them
  // back to new positions in the same list.
  std::vector<ParentLink> links(count);
  std::vector<bool> drop(count, false);
  for (std::uint32_t p = 1; p <= count; ++p) links[p - 1] = Ind_GetParentLink(file, n, p);
  for (std::uint32_t p = count; p >= 1; --p) {
    const std::uint32_t f = links[p - 1].mrg;
    const unsigned r1 = Ind_GetParentage(file, n, IND_PARENTAGES_1, p);
    const unsigned r2 = Ind_GetParentage(file, n, IND_PARENTAGES_2, p);
    Check_RedundancyAdd(context, f);
    if (r1 > kMostRelation) {
      Check_Log(context, 10076, "an out-of-range %s (%lu)",
                Check_RecordName(context, IND_PARENTAGES_1), r1);
    }
    if (r2 > kMostRelation) {
      Check_Log(context, 10077, "an out-of-range %s (%lu)",
                Check_RecordName(context, IND_PARENTAGES_2), r2);
    }
    // Husband and wife may be read only from a block that really is a marriage; a bad reference is
    // left to Mrg_CheckChild below.
    if (Rec_IsMarriage(file, f)) {
      const std::uint32_t husband = Mrg_GetLink(file, f, MRG_HUSBAND, 0);
      const std::uint32_t wife = Mrg_GetLink(file, f, MRG_WIFE, 0);
      if (husband != 0 && r1 == kRelationNatural) {
        remember(husband, 10078, "an IND (%lu) with multiple natural fathers");
      }
      if (wife != 0 && r2 == kRelationNatural) {
        remember(wife, 10079, "an IND (%lu) with multiple natural mothers");
      }
    }
    if (f != 0) {
      // The mark is set in both modes but acted on only in repair mode, after the loop, so that
      // positions stay valid while the links are walked.
      if (!Mrg_CheckChild(context, 10070, f, n)) drop[p - 1] = true;
    } else {
      Check_Log(context, 10080, "empty parentage found in IND (%lu)", n);
      drop[p - 1] = true;
    }
  }
  // The pop comes before the early return so that repeated families are reported in check mode
  // too.
  Check_RedundancyPop(context, 10190, "%lu references to parental MRG %lu");
  if (context->repair == 0 || std::find(drop.begin(), drop.end(), true) == drop.end()) return;
  // The families that do not list the individual leave its list, the rest close up in order.
  std::vector<ParentLink> kept;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!drop[i]) kept.push_back(links[i]);
  }
  for (std::uint32_t k = 1; k <= kept.size(); ++k) {
    Ind_SetParentLink(file, n, k, kept[k - 1].mrg, kept[k - 1].relation);
  }
  // Ends the shortened list. With three links and the second dropped, the others go to positions 1
  // and 2 and position 3 is emptied. At least one link was dropped here, so this position lies
  // within the old list.
  Ind_SetParentLink(file, n, std::uint32_t(kept.size()) + 1, 0, 0);
}

// Like CheckMarriageRange, called for the inline slots and then for the overflow with one shared
// table. A child stays if it is a live individual that has this marriage among its parents.
void CheckMrgChildren(CheckContext* context, std::uint32_t m, LinkList* list, std::size_t from,
                      std::size_t to) {
  CheckLinks(context, list, from, to, MRG_CHILDREN, "a %s #%ld of IND_NONE followed by another IND",
             [&](std::uint32_t c) { return Ind_CheckChildRef(context, 20100, c, m) != 0; });
}

}  // namespace

// Builds the record's name for reports from current_record. Code that checks another record on the
// way has to switch that field and restore it, or the report names the wrong one.
void Ind_CheckLabel(CheckContext* context, char* out, std::size_t size) {
  std::snprintf(out, size, "Ind %lu", static_cast<unsigned long>(context->current_record));
}

void Mrg_CheckLabel(CheckContext* context, char* out, std::size_t size) {
  std::snprintf(out, size, "Mrg %lu", static_cast<unsigned long>(context->current_record));
}

// ---- The individual pass ------------------------------------------------------------------

void Ind_CheckAll(CheckContext* context) {
  FamilyFile* file = context->file;
  context->record_namer = Ind_CheckLabel;
  context->code_base = 0;
  std::uint32_t start = 0;
  bool resumed = false;
  // A repair may be a further attempt after one that broke off, so the journal decides where to
  // start. A plain check starts at record 0.
  if (context->repair != 0) {
    const std::vector<CheckJournalLine> lines = Check_JournalLines(context);
    for (const CheckJournalLine& line : lines) {
      if (line.letter == 'A') return;  // the pass ran to its end in an earlier attempt
    }
    // Searched from the end, since the last individual line tells how far the earlier attempt
    // came.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->letter != 'I' || line->number < 0) continue;
      // An unclosed line means that the attempt ended inside this record. The record is logged,
      // its line is closed, and it is skipped rather than tried again: an open I57 makes the pass
      // start at 58.
      if (!line->complete) {
        context->current_record = std::uint32_t(line->number);
        Check_Log(context, kCheckMarkBrokenOff, "an unrecoverable error in the auto file fixer");
        Check_JournalWrite(context, "|\n");
      }
      start = std::uint32_t(line->number) + 1;
      resumed = true;
      break;
    }
  }
  // When resuming, the count must go on from the value in the context; starting at 0 would miss
  // the records before start and make the comparison at the end fail.
  if (!resumed) context->live_count = 0;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t n = start; n < limit; ++n) {
    if (n % kProgressEvery == 0) WaitBox(n, limit, 0);
    // Written before the record is touched, so that a break-off leaves an open line naming it.
    if (context->repair != 0) Check_JournalPrintf(context, "I%ld", long(n));
    // Counted before the check runs, so a live record is included even if its check raises an
    // error. Record 0 is not counted.
    if (n >= 1 && Ind_IsLive(file, n)) ++context->live_count;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { Ind_Check(context, n); });
    if (code != 0) {
      context->record_namer = Ind_CheckLabel;
      // In check mode an error ends the pass: level 5 and above goes on to the outer frame, a
      // lower one is cleared. In both cases the count comparison below is skipped, as the count is
      // incomplete.
      if (context->repair == 0) {
        if (ErrorLevel(code) >= 5) ErrorLongJmp(code);
        ErrorClear();
        return;
      }
      Check_JournalPrintf(context, "|%ld|", long(kCheckMarkRaised));
      // Repair mode is more tolerant: level 5 is cleared as well and the pass goes on with the
      // next record. The mark written before this stays in the journal even if the error is passed
      // on.
      if (ErrorLevel(code) > 5) ErrorLongJmp(code);
      ErrorClear();
    }
    if (context->repair != 0) Check_JournalWrite(context, "|\n");
  }
  const std::uint32_t stored = Ind_InUseCount(file);
  if (context->live_count != stored) {
    // The count belongs to the file and not to one record, so this report must go out without a
    // record name.
    context->record_namer = nullptr;
    Check_Log(context, kCheckIndCountCode, "Actual individual count %d different from indInUse %d",
              context->live_count, stored);
    if (context->repair != 0) {
      Le_Put32(DB_Image(file), kGdIndInUse.offset, context->live_count);
      // The count was written straight into the image, so a file still marked clean has to be
      // marked changed. Other modes are left as they are.
      if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
    }
  }
  context->record_namer = Ind_CheckLabel;
}

// Checks one individual. Record 0 and deleted records are passed over; a deleted one leaves a mark
// in the journal in repair mode.
void Ind_Check(CheckContext* context, std::uint32_t n) {
  FamilyFile* file = context->file;
  context->current_record = n;
  context->record_namer = Ind_CheckLabel;
  if (n == 0) return;
  if (!Ind_IsLive(file, n)) {
    if (context->repair != 0) Check_JournalPrintf(context, "|%ld|", long(kCheckMarkDeleted));
    return;
  }
  // Must come before the field checks, which follow the references tested here. It can also return
  // 0 in repair mode, after clearing a reference held by the record itself, and then the fields
  // are not checked in this run.
  if (!Ind_CheckStructure(context, n)) return;

  Check_NameParts(context, IND_NAME, 10001, 0);
  Check_NameParts(context, IND_AKA, 10002, 0);
  Check_FactDate(context, IND_DATE_0, 10010, 0);
  Check_FactDate(context, IND_DATE_1, 10020, 0);
  Line_Check(context, IND_LINE_0, 10030, 0);
  Line_Check(context, IND_LINE_1, 10040, 0);
  Line_Check(context, IND_EMAIL, 10050, 0);
  Check_ValueRange(context, IND_SEX, 10060, 0, 2);
  Attch_CheckScrapbook(context, 10080, IndWord(file, n, kIndAttachList.offset), IND_ATTCHS);

  // Read once, after the structure check. Both range checks below drop entries in this copy, and
  // the record is rewritten from it afterwards.
  LinkList marriages{RawMarriages(file, n)};
  Check_RedundancyClear(context);
  CheckMarriageRange(context, n, &marriages, 0, kMarriageSlots);

  // The report bases advance by 10 per field: k = 3 gives 11040 for the date and 11140 for the
  // line.
  for (unsigned k = 0; k <= 6; ++k) {
    Check_FactDate(context, IND_DATE_2 + k, 11010 + 10 * k, 0);
    Line_Check(context, IND_LINE_2 + k, 11110 + 10 * k, 0);
  }
  for (unsigned k = 0; k <= 5; ++k) {
    Check_FactDate(context, IND_DATE_9 + k, 12010 + 10 * k, 0);
    Line_Check(context, IND_LINE_9 + k, 12110 + 10 * k, 0);
  }
  SrcRef_Check(context, IND_NAME_SOURCE, 12170, 0);
  for (unsigned k = 0; k <= 12; ++k) SrcRef_Check(context, IND_SOURCE_2 + k, 13010 + 10 * k, 0);
  SrcRef_Check(context, IND_SOURCE_0, 14010, 0);
  SrcRef_Check(context, IND_SOURCE_1, 14020, 0);
  Line_Check(context, IND_DEATH_CAUSE, 14030, 0);
  SrcRef_Check(context, IND_DEATH_CAUSE_SOURCE, 14040, 0);
  Line_Check(context, IND_MEDICAL, 14050, 0);
  SrcRef_Check(context, IND_MEDICAL_SOURCE, 14060, 0);

  CheckMarriageRange(context, n, &marriages, kMarriageSlots, marriages.ids.size());
  // Closes the table opened before the first range. It has to happen before CheckParents, which
  // clears the table for its own list.
  Check_RedundancyPop(context, 10190, "%lu references to spousal MRG %lu");
  if (context->repair != 0) {
    CloseUpIfNeeded(marriages, [&] { CloseUpMarriages(file, n, marriages.ids); });
  }
  CheckParents(context, n);

  if (!FactRef_CheckInd(context, 11000, n) && context->repair != 0) {
    const std::uint32_t h = IndWord(file, n, kIndGroupH.offset);
    // Takes the field references off the individual by clearing their word in group H; the rest of
    // the group stays.
    if (h != 0) PutBlockWord(file, h, kGroupHFieldRefs, 0);
  }
  context->value_index = 0;
}

// Tests the blocks and chains an individual refers to and returns 1 when the field checks may
// follow. The results are joined with &=, which does not short-circuit, so later groups are
// examined after an earlier one failed. A cleared sub-record or group G chain leaves the result
// sound; a cleared reference among the record's own chains, first parent family or marriage slots
// does not.
int Ind_CheckStructure(CheckContext* context, std::uint32_t n) {
  FamilyFile* file = context->file;
  bool sound = true;
  sound &= CheckGroup(context, n, kIndGroupA.offset, IND_GROUP_A, 11000,
                      Run(kGroupALines, IND_LINE_2, 7, 11510));
  std::vector<ChainWord> b = Run(kGroupBLines, IND_LINE_9, 6, 12510);
  b.push_back({kGroupBList, IND_ATTCHS, 12570});
  b.push_back({kGroupBNameSource, IND_NAME_SOURCE, 12580});
  sound &= CheckGroup(context, n, kIndGroupB.offset, IND_GROUP_B, 12000, b);
  // The thirteen sources take the bases 13510 to 13630, which is why the next chain continues at
  // 13640. Another source in the run would collide with it.
  std::vector<ChainWord> c = Run(kGroupCSources, IND_SOURCE_2, 13, 13510);
  // The identifier entries' chain is typed by its own code, as the record layer writes it.
  c.push_back({kGroupCIds, IND_ID, 13640});
  sound &= CheckGroup(context, n, kIndGroupC.offset, IND_GROUP_C, 13000, c);
  sound &= CheckGroup(context, n, kIndGroupD.offset, IND_GROUP_D, 14000,
                      {{kGroupDBirthSource, IND_SOURCE_0, 14510},
                       {kGroupDDeathSource, IND_SOURCE_1, 14520},
                       {kGroupDDeathCause, IND_DEATH_CAUSE, 14530},
                       {kGroupDDeathCauseSource, IND_DEATH_CAUSE_SOURCE, 14540},
                       {kGroupDMedical, IND_MEDICAL, 14550},
                       {kGroupDMedicalSource, IND_MEDICAL_SOURCE, 14560}});
  sound &= CheckGroup(context, n, kIndGroupE.offset, IND_GROUP_E, 15000,
                      {{kGroupEAliasOverflow, IND_AKA, 15510},
                       {kGroupEFormat, IND_NAMEEXT, 15520},
                       {kGroupEParents, IND_GROUP_E, 15530}});
  // The marriages after the fourth: a chain of whole entries, read by the marriage checks.
  if (!Chain_Check(context, IndWord(file, n, kIndGroupG.offset), IND_GROUP_G, 17000, nullptr, 4)) {
    if (context->repair != 0) {
      // Clearing the overflow reference leaves the four inline marriages usable, so the result
      // stays sound.
      PutIndWord(file, n, kIndGroupG.offset, 0);
    } else {
      sound = false;
    }
  }
  const std::uint32_t h = IndWord(file, n, kIndGroupH.offset);
  if (h != 0) {
    if (!Aux_Check(context, h, IND_GROUP_H, 18000)) {
      if (context->repair != 0) {
        PutIndWord(file, n, kIndGroupH.offset, 0);
      } else {
        sound = false;
      }
    } else {
      // Group H holds references to two further blocks. They can be read only after H itself has
      // passed, hence the else branch.
      const std::pair<std::uint32_t, unsigned> words[] = {{kGroupHGroupI, IND_GROUP_I},
                                                          {kGroupHGroupJ, IND_GROUP_J}};
      for (const auto& [at, code] : words) {
        if (Aux_Check(context, BlockWord(file, h, at), code, code == IND_GROUP_I ? 18010 : 18020)) {
          continue;
        }
        if (context->repair != 0) {
          PutBlockWord(file, h, at, 0);
        } else {
          sound = false;
        }
      }
    }
  }

  struct RecordChain {
    std::uint32_t at;
    unsigned code;
    std::uint32_t base;
  };
  const RecordChain chains[] = {{kIndBirthPlace.offset, IND_LINE_0, 10510},
                                {kIndDeathPlace.offset, IND_LINE_1, 10520},
                                {kIndAddress.offset, IND_STREET_1, 10530},
                                {kIndAttachList.offset, IND_ATTCHS, 10540},
                                {kIndNameOverflow.offset, IND_NAME, 10550}};
  for (const RecordChain& chain : chains) {
    if (Chain_Check(context, IndWord(file, n, chain.at), chain.code, chain.base, nullptr, 2)) {
      continue;
    }
    // Set in repair mode too, unlike for the sub-records above: once one of these references is
    // cleared, Ind_Check stops after the structure.
    sound = false;
    if (context->repair == 0) continue;
    PutIndWord(file, n, chain.at, 0);
    if (chain.code == IND_NAME) {
      // Without its overflow the name is no name: its part words and last character go too.
      unsigned char* record = Ind_RecordAddress(file, n, 1);
      std::fill(record + kIndName.offset, record + kIndName.offset + 8, 0);
      Le_Put16(record, kIndName.offset + kIndName.size - 2, 0);
    }
  }
  // The first parent family lies in the record itself. It is tested here only for being a marriage
  // block; whether that marriage lists the child is checked in CheckParents.
  const std::uint32_t first_parent = IndWord(file, n, kIndParentFamily.offset);
  if (!Aux_Check(context, first_parent, AUX_MRG, 10560)) {
    sound = false;
    if (context->repair != 0) PutIndWord(file, n, kIndParentFamily.offset, 0);
  }
  for (std::uint32_t i = 0; i < kMarriageSlots; ++i) {
    const std::uint32_t at = kIndMarriages.offset + 4 * i;
    // The four slots report under 10570, 10580, 10590 and 10600. As with the parent family, this
    // tests the kind of block and not whether the marriage names the individual.
    if (Aux_Check(context, IndWord(file, n, at), AUX_MRG, 10570 + 10 * i)) continue;
    sound = false;
    if (context->repair != 0) PutIndWord(file, n, at, 0);
  }
  return sound ? 1 : 0;
}

// ---- Cross-references ---------------------------------------------------------------------

int Ind_CheckRef(CheckContext* context, std::uint32_t individual, unsigned code,
                 std::uint32_t base) {
  FamilyFile* file = context->file;
  // Zero gives 0 without a report. A caller for which an empty link is allowed has to test for it
  // first, as Mrg_CheckAll does with the spouses.
  if (individual == 0) return 0;
  // The range is tested before the live flag, because reading the flag of a record past the limit
  // would go outside the records.
  if (individual >= Ind_Limit(file)) {
    Check_Log(context, base + 1, "out-of-range %s (%lu)", Check_RecordName(context, code),
              individual);
    return 0;
  }
  if (!Ind_IsLive(file, individual)) {
    Check_Log(context, base + 2, "deleted %s IND (%lu)", Check_RecordName(context, code),
              individual);
    return 0;
  }
  return 1;
}

// Checks a spouse link from the marriage's side: the individual must be live and have the marriage
// in a slot or in the overflow chain. The chain is checked before RawMarriages reads it.
int Ind_CheckSpouseRef(CheckContext* context, std::uint32_t base, std::uint32_t spouse,
                       unsigned code, std::uint32_t marriage) {
  FamilyFile* file = context->file;
  if (!Ind_CheckRef(context, spouse, code, base)) return 0;
  const std::uint32_t record = context->current_record;
  // While the spouse's chain is checked, its damage has to be reported under the spouse's number.
  // The marriage's number is restored before the missing back-reference is logged.
  context->current_record = spouse;
  const int chain_sound =
      Chain_Check(context, IndWord(file, spouse, kIndGroupG.offset), IND_GROUP_G, base, nullptr, 4);
  context->current_record = record;
  if (!chain_sound) return 0;
  const std::vector<std::uint32_t> ids = RawMarriages(file, spouse);
  if (std::find(ids.begin(), ids.end(), marriage) != ids.end()) return 1;
  Check_Log(context, base + 5, "a %s (%lu) who doesn't reference MRG (%lu)",
            Check_RecordName(context, code), spouse, marriage);
  return 0;
}

// Checks a child link from the marriage's side: the individual must be live and have the marriage
// among its parent families.
int Ind_CheckChildRef(CheckContext* context, std::uint32_t base, std::uint32_t child,
                      std::uint32_t marriage) {
  FamilyFile* file = context->file;
  if (!Ind_CheckRef(context, child, MRG_CHILDREN, base)) return 0;
  const std::uint32_t e = IndWord(file, child, kIndGroupE.offset);
  // Counting the parents follows group E and its chain, so both must be readable first. The test
  // order matters: range, then in use, then type, then the chain. Without group E there is at most
  // the parent family in the record, and nothing to test.
  if (e != 0 && (e >= Block_GetCount(file) || Block_IsFree(file, e) ||
                 Block_GetFieldCode(file, e, AUX_FIELDCODE) != IND_GROUP_E ||
                 !ChainReadable(file, BlockWord(file, e, kGroupEParents), IND_GROUP_E))) {
    return 0;  // the child's own pass reports its damaged parent list
  }
  const std::uint32_t count = Ind_CountParents(file, child);
  for (std::uint32_t p = 1; p <= count; ++p) {
    if (Ind_GetLink(file, child, IND_PARENTS_MARRIAGES, p) == marriage) return 1;
  }
  Check_Log(context, base + 5, "an IND (%lu) where MRG (%lu) isn't the parent", child, marriage);
  return 0;
}

namespace {

// The owner's attachment list holds the attachment as its note (entry 1) or in its scrapbook
// (entries 10 on); the preferred pictures (2-9) only repeat scrapbook entries.
bool ListsAttachment(const std::vector<std::uint32_t>& list, std::uint32_t attachment) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint32_t position = std::uint32_t(i + 1);
    // Positions count from 1: index 0 is the note, indexes 1 to 8 are the preferred pictures and
    // are skipped, and index 9 is the first scrapbook entry. An attachment found only among the
    // pictures is thus not listed.
    if (position != kAttachNote && position < kAttachFirstScrapbook) continue;
    if (list[i] == attachment) return true;
  }
  return false;
}

}  // namespace

// Checks that the individual named as owner of an attachment lists it. Chain damage is reported
// from base + 10 on, a missing entry as base + 19.
int Ind_CheckAttachOwner(CheckContext* context, std::uint32_t base, std::uint32_t individual,
                         std::uint32_t attachment) {
  FamilyFile* file = context->file;
  if (!Ind_CheckRef(context, individual, ATTCH_IND_OWNER, base)) return 0;
  const std::uint32_t list = IndWord(file, individual, kIndAttachList.offset);
  const std::uint32_t record = context->current_record;
  context->current_record = individual;
  const int sound = Chain_Check(context, list, IND_ATTCHS, base + 10, nullptr, 4);
  context->current_record = record;
  if (!sound) return 0;
  if (ListsAttachment(RecordCheck_ChainWords(file, list), attachment)) return 1;
  Check_Log(context, base + 19, "a %s (%lu) that doesn't reference ATTCH (%lu)",
            Check_RecordName(context, ATTCH_IND_OWNER), individual, attachment);
  // An attachment its owner does not list is deleted here in repair mode, so after a 0 the caller
  // cannot count on it still existing. The marriage counterpart only reports.
  if (context->repair != 0) Attch_Delete(file, attachment);
  return 0;
}

// Called from the individual's side. The block must be a marriage before its husband and wife
// words mean anything; then one of the two has to be the individual.
int Mrg_CheckSpouse(CheckContext* context, std::uint32_t base, std::uint32_t marriage,
                    std::uint32_t individual) {
  FamilyFile* file = context->file;
  if (!Aux_Check(context, marriage, AUX_MRG, base)) return 0;
  if (BlockWord(file, marriage, kMrgHusband) == individual ||
      BlockWord(file, marriage, kMrgWife) == individual) {
    return 1;
  }
  Check_Log(context, base + 5, "a MRG (%lu) where IND (%lu) isn't a spouse", marriage, individual);
  return 0;
}

// Called from the child's side. It reads the marriage's raw list, slots and overflow, so a gap in
// it does not hide a later child.
int Mrg_CheckChild(CheckContext* context, std::uint32_t base, std::uint32_t marriage,
                   std::uint32_t child) {
  FamilyFile* file = context->file;
  if (!Aux_Check(context, marriage, AUX_MRG, base)) return 0;
  const std::uint32_t record = context->current_record;
  context->current_record = marriage;
  const int sound =
      Chain_Check(context, BlockWord(file, marriage, kMrgGroupN), MRG_GROUP_N, base, nullptr, 4);
  context->current_record = record;
  if (!sound) return 0;
  const std::vector<std::uint32_t> children = RawChildren(file, marriage);
  if (std::find(children.begin(), children.end(), child) != children.end()) return 1;
  Check_Log(context, base + 5, "a parent's MRG (%lu) where IND (%lu) isn't a child", marriage,
            child);
  return 0;
}

int Mrg_CheckAttach(CheckContext* context, std::uint32_t base, std::uint32_t marriage,
                    std::uint32_t attachment) {
  FamilyFile* file = context->file;
  // An owner of 0 is refused before the block check, so no marriage words are read from block 0.
  if (marriage == 0 || !Aux_Check(context, marriage, AUX_MRG, base)) return 0;
  const std::uint32_t list = BlockWord(file, marriage, kMrgAttachList);
  const std::uint32_t record = context->current_record;
  context->current_record = marriage;
  const int sound = Chain_Check(context, list, MRG_ATTCHS, base + 10, nullptr, 4);
  context->current_record = record;
  if (!sound) return 0;
  if (ListsAttachment(RecordCheck_ChainWords(file, list), attachment)) return 1;
  Check_Log(context, base + 19, "a %s (%lu) that doesn't reference ATTCH (%lu)",
            Check_RecordName(context, ATTCH_MRG_OWNER), marriage, attachment);
  return 0;
}

// ---- One marriage -------------------------------------------------------------------------

void Mrg_CheckAll(CheckContext* context, std::uint32_t m) {
  FamilyFile* file = context->file;
  if (m == 0) return;
  context->record_namer = Mrg_CheckLabel;
  context->current_record = m;
  // As with individuals, the structure comes first, and a 0 ends the check of this marriage, in
  // repair mode as well when one of its own chains was cleared.
  if (!Mrg_CheckRecord(context, m)) return;

  Check_FactDate(context, MRG_DATE_0, 20010, 0);
  Check_FactDate(context, MRG_DATE_1, 20020, 0);
  Check_FactDate(context, MRG_DATE_2, 20030, 0);
  Line_Check(context, MRG_LINE_0, 20040, 0);
  Line_Check(context, MRG_LINE_1, 20050, 0);
  const std::pair<unsigned, std::uint32_t> spouses[] = {{MRG_HUSBAND, 20060}, {MRG_WIFE, 20070}};
  for (const auto& [code, base] : spouses) {
    const std::uint32_t spouse = BlockWord(file, m, code == MRG_HUSBAND ? kMrgHusband : kMrgWife);
    // A marriage may lack a spouse. Without this test Ind_CheckSpouseRef would return 0 and the
    // empty link would be treated as a bad one.
    if (spouse == 0) continue;
    if (!Ind_CheckSpouseRef(context, base, spouse, code, m) && context->repair != 0) {
      // Only the marriage's side is cleared; the individual's record is left to the individual
      // pass.
      Mrg_SetLink(file, m, code, 0, 0);
    }
  }
  Attch_CheckScrapbook(context, 20080, BlockWord(file, m, kMrgAttachList), MRG_ATTCHS);
  // The upper bounds are the kind 7 and status 8 that privatizing gives a marriage, so private
  // placeholders pass.
  Check_ValueRange(context, MRG_KIND, 20090, 0, 7);
  Check_ValueRange(context, MRG_STATUS, 20095, 0, 8);

  // One copy for both ranges, like the marriages of an individual: slots 0 to 3 now, the overflow
  // after the sources, and the rewrite once both are done.
  LinkList children{RawChildren(file, m)};
  Check_RedundancyClear(context);
  CheckMrgChildren(context, m, &children, 0, kChildSlots);
  Line_Check(context, MRG_LINE_2, 22010, 0);
  SrcRef_Check(context, MRG_SOURCE_0, 22020, 0);
  SrcRef_Check(context, MRG_SOURCE_1, 22030, 0);
  SrcRef_Check(context, MRG_SOURCE_2, 22040, 0);
  CheckMrgChildren(context, m, &children, kChildSlots, children.ids.size());
  Check_RedundancyPop(context, 20190, "%lu references to child IND %lu");
  if (context->repair != 0) {
    CloseUpIfNeeded(children, [&] { CloseUpChildren(file, m, children.ids); });
  }

  if (!FactRef_CheckMrg(context, 21000, m) && context->repair != 0) {
    const std::uint32_t o = Mrg_GetGroupRef(file, m, MRG_GROUP_O);
    // Clears the reference list in group O and leaves the group itself, as the individual pass
    // does with group H.
    if (o != 0) PutBlockWord(file, o, kGroupOFieldRefs, 0);
  }
  context->value_index = 0;
}

// Tests the blocks and chains a marriage refers to. Damage in group M that repair clears leaves
// the result sound, while a failed chain held by the marriage itself makes it 0 even after the
// reference was cleared.
int Mrg_CheckRecord(CheckContext* context, std::uint32_t m) {
  FamilyFile* file = context->file;
  bool sound = true;
  // Stays true when there is no group M. It turns false only when the block itself fails, not for
  // a bad chain inside it.
  bool group_m_sound = true;
  const std::uint32_t group_m = BlockWord(file, m, kMrgGroupM);
  if (group_m != 0) {
    if (!Aux_Check(context, group_m, MRG_GROUP_M, 20100)) {
      if (context->repair != 0) {
        PutBlockWord(file, m, kMrgGroupM, 0);
      } else {
        sound = false;
      }
      group_m_sound = false;
    } else {
      const ChainWord words[] = {{kGroupMLine2, MRG_LINE_2, 20110},
                                 {kGroupMSources, MRG_SOURCE_0, 20120},
                                 {kGroupMSources + 4, MRG_SOURCE_1, 20130},
                                 {kGroupMSources + 8, MRG_SOURCE_2, 20140},
                                 {kGroupMExtra, MRG_ATTCHS, 20150}};
      for (const ChainWord& word : words) {
        if (Chain_Check(context, BlockWord(file, group_m, word.at), word.code, word.base, nullptr,
                        1)) {
          continue;
        }
        if (context->repair != 0) {
          PutBlockWord(file, group_m, word.at, 0);
        } else {
          sound = false;
        }
      }
    }
  }
  // Group O is looked up only when group M did not fail, so the lookup does not work from a block
  // just found damaged.
  if (group_m_sound) {
    const std::uint32_t group_o = Mrg_GetGroupRef(file, m, MRG_GROUP_O);
    if (!Aux_Check(context, group_o, MRG_GROUP_O, 20200) && context->repair != 0) {
      Mrg_SetGroupRef(file, m, MRG_GROUP_O, 0);
    }
  }
  const std::tuple<std::uint32_t, unsigned, std::uint32_t, std::uint32_t> chains[] = {
      {kMrgLine0, MRG_LINE_0, 20510, 2},
      {kMrgLine1, MRG_LINE_1, 20520, 2},
      {kMrgAttachList, MRG_ATTCHS, 20530, 2},
      {kMrgGroupN, MRG_GROUP_N, 20540, 4}};
  for (const auto& [at, code, base, component] : chains) {
    if (Chain_Check(context, BlockWord(file, m, at), code, base, nullptr, component)) continue;
    // The loop goes on after a failure, so the remaining chains are still reported and, in repair
    // mode, cleared in the same run.
    sound = false;
    if (context->repair != 0) PutBlockWord(file, m, at, 0);
  }
  return sound ? 1 : 0;
}
