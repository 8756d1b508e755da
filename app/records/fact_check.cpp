/*
 * Checks the fact references of one individual or marriage and repairs them when the context asks
 * for it. Control runs downwards: an entry point finds the record's chain, FieldRef_CheckRecord
 * walks the FIELDREF slots in it, and FieldRef_Check follows a slot's list to its FACTREFs with
 * their lines and citations. A return of 0 travels back up and means that the chain just examined
 * is unusable, so that the level above can drop its link. The CheckContext is shared all the way
 * down and decides what is logged and what is repaired; the automatic mode builds one of its own.
 */
#include "app/records/fact_check.h"

#include <bitset>
#include <string>
#include <vector>

#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_ops.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/record_check_fields.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "platform/le_bytes.h"

namespace {

constexpr FACTNUM kMostFact = 3583;
constexpr FACTNUM kFirstUserFact = 2048;
constexpr unsigned kNoLabel = 0xFFFF;
constexpr std::size_t kLabelBuffer = 50;

// The code a FACTREF's chain is checked against. The fact layer types such chains by the code
// it was given (any part of the fact) or FACTREF_OTHER; another type is checked against the
// part's own code, so that it is reported.
unsigned ValueChainCode(FamilyFile* file, std::uint32_t first, unsigned part_code,
                        const unsigned (&parts)[3]) {
  // No type can be taken from such a block, so the part's own code is returned and judging the
  // link is left to Chain_Check.
  if (first == 0 || first >= Block_GetCount(file) || Block_IsFree(file, first)) return part_code;
  const unsigned type = Block_GetFieldCode(file, first, AUX_FIELDCODE);
  // The general type is accepted for parts that are not custom. A custom part's chain typed that
  // way is compared with the part's code instead, and so does not match.
  if (type == FACTREF_OTHER) return Field_IsCustom(file, part_code) ? part_code : FACTREF_OTHER;
  // A line chain typed with the code of the fact itself or of its citation part passes as well.
  // Codes of 0 and codes from kFirstCustomFieldCode up are left out of this allowance.
  for (unsigned code : parts) {
    if (code != 0 && code < kFirstCustomFieldCode && type == code) return code;
  }
  return part_code;
}

// A label entry for fact f in the list (the repair of +31 and +32).
void DefineLabel(FamilyFile* file, int list, FACTNUM f, unsigned position, const char* found) {
  const std::string text =
      position == kNoLabel || found[0] == '\0' ? "Unknown" + std::to_string(f) : found;
  FactLabel_Store(file, list, text.c_str(), f, 1);
}

// *answered becomes true when the label was wrong, repaired or not. FieldRef_Check then ends, so
// the deeper checks do not run on a fact whose label entry is in doubt.
void LabelCheck(CheckContext* context, std::uint32_t base, FACTNUM f, int record_class,
                bool* answered) {
  FamilyFile* file = context->file;
  *answered = false;
  const int list = record_class == kRecordClassMarriage ? 1 : 0;
  if (list == 1 && (f == 16 || f == 17)) return;
  char text[kLabelBuffer] = {};
  const unsigned position = FactLabel_Get(file, f, text, sizeof text);
  // FactLabel_Get is not told which list is meant, so its position is tested against the list of
  // this record class: it must lie within the count and name the same fact.
  const bool wrong = position == kNoLabel || position >= FactLabel_Count(file, list) ||
                     FactLabel_EntryFactNum(file, position, list) != f || text[0] == '\0';
  if (!wrong) return;
  if (context->fact_repair == 0) {
    if (list == 1) {
      Check_Log(context, base + 32, "a FIELDREF for an illegal marriage FACT (%lu)", f);
    } else {
      Check_Log(context, base + 31, "a FIELDREF for an illegal indivual FACT (%lu)", f);
    }
  }
  // The automatic mode repairs without logging; an ordinary run logs above and repairs only when
  // repair is set.
  if (context->repair != 0 || context->fact_repair != 0) {
    DefineLabel(file, list, f, position, text);
  }
  *answered = true;
}

}  // namespace

int FactRef_CheckInd(CheckContext* context, std::uint32_t base, std::uint32_t individual) {
  FamilyFile* file = context->file;
  const std::uint32_t first = Ind_GroupWord(file, individual, IND_GROUP_H, kGroupHFieldRefs);
  return FieldRef_CheckRecord(context, base, first, kRecordClassIndividual, individual, 0);
}

int FactRef_CheckMrg(CheckContext* context, std::uint32_t base, std::uint32_t marriage) {
  FamilyFile* file = context->file;
  const std::uint32_t o = Mrg_GetGroupRef(file, marriage, MRG_GROUP_O);
  // A group block the marriage check could not confirm holds no record to examine.
  if (o == 0 || o >= Block_GetCount(file) ||
      Block_GetFieldCode(file, o, AUX_FIELDCODE) != MRG_GROUP_O) {
    return 1;
  }
  const std::uint32_t first = Le_Get32(Block_Get(file, o, 0), kFactRecordAt);
  return FieldRef_CheckRecord(context, base, first, kRecordClassMarriage, 0, marriage);
}

int FieldRef_CheckRecord(CheckContext* context, std::uint32_t base, std::uint32_t first,
                         int record_class, std::uint32_t individual, std::uint32_t marriage) {
  FamilyFile* file = context->file;
  if (first == 0) return 1;
  std::bitset<kMostFact + 1> seen;
  std::uint32_t length = 0;
  if (!Chain_Check(context, first, AUX_ALTCHAIN, base + 10, &length, kFieldRefGroupSize)) return 0;
  bool blank_met = false;
  std::uint32_t block = first;
  // The walk is bounded by the checked length as well as by the links, with one group to a block.
  for (std::uint32_t group = 0; group < length / kFieldRefGroupSize && block != 0; ++group) {
    for (std::uint32_t i = 0; i < kFieldRefsPerGroup; ++i) {
      // Fetched again for each slot, because the checks below can store labels and rewrite chains
      // between two slots.
      const unsigned char* data = Block_Get(file, block, 0) + kChainData;
      const std::uint32_t slot = group * kFieldRefsPerGroup + i;
      const std::uint32_t at = kFieldRefFirstAt + kFieldRefSize * i;
      const FACTNUM fact = Le_Get16(data, at);
      const std::uint32_t list = Le_Get32(data, at + 2);
      // In the automatic mode a slot, blank or not, goes straight to FieldRef_Check, which stops
      // there after the label check. The layout findings below are passed over.
      if (context->fact_repair != 0) {
        if (!FieldRef_Check(context, base, fact, list, record_class, individual, marriage)) {
          Le_Put32(Block_Get(file, block, 1) + kChainData, at + 2, 0);
        }
        continue;
      }
      // A wrong version ends the walk, yet the answer stays 1: the chain itself passed its check,
      // so the caller does not drop the record.
      if (data[kFieldRefVersionAt] != kFieldRefVersion) {
        Check_Log(context, base + 20, "a FIELDREF_RECORD (%lu) with incorrect version (%lu)", block,
                  data[kFieldRefVersionAt]);
        return 1;
      }
      if (data[kFieldRefVersionAt + 1] != 0) {
        Check_Log(context, base + 21, "a FIELDREF_RECORD (%lu) with incorrect data", block);
        return 1;
      }
      if (list != 0) {
        if (blank_met) {
          Check_Log(context, base + 23, "a FIELDREF (%lu in %lu) for a FACT after blanks", slot,
                    block);
        }
        // The bitset has 3584 bits, and test() and set() throw for a number past them. Such a fact
        // is reported by FieldRef_Check instead.
        if (fact <= kMostFact) {
          if (seen.test(fact)) {
            Check_Log(context, base + 24, "a FIELDREF (%lu in %lu) for a duplicate FACT", slot,
                      block);
          }
          seen.set(fact);
        }
        if (!FieldRef_Check(context, base, fact, list, record_class, individual, marriage) &&
            context->repair != 0) {
          // The chain's number follows the two-byte fact number, hence at + 2. Block_Get is given
          // 1 where the block is written and 0 where it is only read.
          Le_Put32(Block_Get(file, block, 1) + kChainData, at + 2, 0);
        }
      } else {
        if (slot == 0) {
          Check_Log(context, base + 22, "a FIELDREF_RECORD (%lu) with a blank first FIELDREF",
                    block);
        }
        if (fact != 0) {
          Check_Log(context, base + 23, "a FIELDREF_RECORD (%lu in %lu) for a FACT with no CHAIN",
                    slot, block);
        }
        blank_met = true;
      }
    }
    block = Le_Get32(Block_Get(file, block, 0), kChainNext);
  }
  return 1;
}

int FieldRef_Check(CheckContext* context, std::uint32_t base, FACTNUM f, std::uint32_t list,
                   int record_class, std::uint32_t individual, std::uint32_t marriage) {
  FamilyFile* file = context->file;
  if (f > kMostFact && context->fact_repair == 0) {
    Check_Log(context, base + 30, "a FIELDREF for an illegal FACT (%lu)", f);
  }
  bool answered = false;
  LabelCheck(context, base, f, record_class, &answered);
  if (answered || context->fact_repair != 0) return 1;

  const FIELDCODE c = Fact_FieldForNumber(file, f, 0);
  const unsigned line_code = Field_FactPart(file, c, kValueTextLine);
  const unsigned citation_code = Field_FactPart(file, c, kValueCitationList);
  const unsigned parts[3] = {c, line_code, citation_code};
  if (Field_GetRecordClass(file, c) != record_class) {
    Check_Log(context, base + 33, "a FIELDREF for an FACT (%lu) of the wrong DBCLASS", f);
  }
  if (!Fact_CustomIsDefined(file, c) && c != MRG_DATE_0 && c != MRG_DATE_1) {
    Check_Log(context, base + 34, "a FIELDREF for an inappropriate FACT (%lu)", f);
  }
  if (list == 0) {
    Check_Log(context, base + 35, "a FIELDREF for FACT (%lu) with no CHAIN", f);
    return 1;
  }
  std::uint32_t length = 0;
  // The answer 0 makes FieldRef_CheckRecord clear this list from its slot in repair mode. Failing
  // line and citation chains further down are mended in place and still end in 1.
  if (!Chain_Check(context, list, AUX_ALTCHAIN, base + 40, &length, kFactRefSize)) return 0;

  const std::uint32_t owner = context->current_record;
  const bool user_fact = f >= kFirstUserFact;
  const std::uint32_t count = length / kFactRefSize;
  std::vector<unsigned char> bytes = RecordCheck_ChainBytes(file, list);
  bool rewrite = false;
  bool out_of_order = false;
  FactValue previous;
  for (std::uint32_t h = 0; h < count; ++h) {
    FactValue value = FactRef_Decode(bytes.data() + h * kFactRefSize);
    // The value number handed to the part checks: the first FACTREF is value 1 for a built-in fact
    // and value 0 for a user fact.
    const std::uint32_t v = user_fact ? h : h + 1;
    context->value_index = std::uint16_t(h);
    // The line and the citations are read below only when their chains can be.
    const bool line_sound =
        Chain_Check(context, value.line, ValueChainCode(file, value.line, line_code, parts),
                    base + 1000 + h, nullptr, 2) != 0;
    if (!line_sound && context->repair != 0) {
      value.line = 0;
      rewrite = true;
    }
    const bool citations_sound =
        Chain_Check(context, value.citations,
                    ValueChainCode(file, value.citations, citation_code, parts), base + 2000 + h,
                    nullptr, 2) != 0;
    if (!citations_sound && context->repair != 0) {
      value.citations = 0;
      rewrite = true;
    }
    // Only FACTREF h is written back, at its own offset in the list. This comes before the part
    // checks, which are given a value number and not this decoded copy, so they must find the
    // cleared link in the file.
    if (rewrite) {
      FactRef_Encode(value, bytes.data() + h * kFactRefSize);
      std::uint32_t chain = list;
      Chain_Write(file, &chain, bytes.data() + h * kFactRefSize, h * kFactRefSize, kFactRefSize,
                  length, AUX_ALTCHAIN, owner);
      rewrite = false;
    }
    if (Field_IsIndFactPart(file, c)) Check_FactDate(context, c, base + 3000 + h, v);
    // A line whose chain failed is examined only in repair mode, when its link has just been
    // cleared and there is no bad chain left to follow.
    if (line_sound || context->repair != 0) {
      if (c == IND_NAME || c == IND_NAME_SOURCE) {
        Check_NameParts(context, c, base + 4000 + h, v);
      } else {
        Line_Check(context, line_code, base + 4000 + h, v);
      }
    }
    if (citations_sound || context->repair != 0) {
      SrcRef_Check(context, citation_code, base + 5000 + h, v);
    }
    // The value as it stands now (a repair above may have changed it).
    value = FactRef_Decode(RecordCheck_ChainBytes(file, list).data() + h * kFactRefSize);
    if (value.date_low == kEmptyDateWord && value.line == 0 && value.citations == 0) {
      Check_Log(context, base + 6000 + h, "an empty FACTREF (FACTNUM %lu) for FACT (%lu)", h, f);
    }
    if (value.subcode != 0 && c != MRG_DATE_0 && c != MRG_DATE_1) {
      Check_Log(context, base + 7000 + h,
                "a FACTREF (FACTNUM %lu) for FACT (%lu) with an improper SUBCODE", h, f);
    }
    // In both numberings the comparison starts with value 2 against value 1: that is h 1 for a
    // built-in fact and h 2 for a user fact, whose value 0 takes no part in the order.
    if (h >= (user_fact ? 2u : 1u) &&
        FactRef_Compare(file, FIELDCODE(line_code), nullptr, previous, value) > 0) {
      Check_Log(context, base + 8000 + h,
                "a FACTREF (FACTNUM %lu) for FACT (%lu) that's out of order", h, f);
      out_of_order = true;
    }
    previous = value;
    // A check above may have rewritten the list, and the next round encodes from this copy; a
    // stale one could put old bytes back.
    bytes = RecordCheck_ChainBytes(file, list);
  }
  context->value_index = 0;
  // Sorting waits until the loop is over, since it can move the FACTREFs that h counts.
  if (out_of_order && context->repair != 0) {
    if (record_class == kRecordClassMarriage) {
      FactValue_SortMrg(file, marriage);
    } else {
      FactValue_SortInd(file, individual);
    }
  }
  return 1;
}

namespace {

// The automatic mode: repairs made, nothing written; a record whose chain cannot be used is
// dropped.
template <typename Check, typename Drop>
void Automatic(FamilyFile* file, std::uint32_t base, std::uint32_t id, Check check, Drop drop) {
  // The run has a context of its own. Setting fact_repair silences the label findings and limits
  // the work to the record's chain and its labels; drop runs only when the check answers 0.
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  context.to_list = 0;
  context.repair = 1;
  context.fact_repair = 1;
  context.current_record = id;
  if (!check(&context, base, id)) drop();
  Check_ReleaseState(&context);
}

}  // namespace

void FactRef_RepairInd(FamilyFile* file, std::uint32_t base, std::uint32_t individual) {
  Automatic(file, base, individual, FactRef_CheckInd, [&] {
    if (Ind_GroupBlock(file, individual, IND_GROUP_H, 0) != nullptr) {
      Le_Put32(Ind_GroupBlock(file, individual, IND_GROUP_H, 1), kGroupHFieldRefs, 0);
    }
  });
}

void FactRef_RepairMrg(FamilyFile* file, std::uint32_t base, std::uint32_t marriage) {
  Automatic(file, base, marriage, FactRef_CheckMrg, [&] {
    const std::uint32_t o = Mrg_GetGroupRef(file, marriage, MRG_GROUP_O);
    if (o != 0) Le_Put32(Block_Get(file, o, 1), kGroupOFieldRefs, 0);
  });
}
