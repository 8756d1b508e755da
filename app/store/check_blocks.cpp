/*
 * Checks the AUX.DB blocks that records refer to and logs what does not fit. Aux_Check judges one
 * reference; Chain_Check applies it to the blocks of a chain in link order and then compares the
 * recorded length with the number of blocks. They share the CheckContext, whose bit sets collect
 * references in the first sweep. The second sweep only looks the duplicates up, so the first must
 * have covered the references before it starts. A result of 1 means accepted and 0 refused, and
 * log numbers are offsets from the caller's base.
 */
#include "app/store/check_blocks.h"

#include <string>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/chain.h"
#include "app/store/check_context.h"
#include "platform/le_bytes.h"

// A repeated reference under one of these codes is not marked as a duplicate. The code of the
// later reference decides, not that of the first.
bool Check_IsShareableCode(unsigned code) {
  switch (code) {
    case IND_ATTCHS:
    case IND_GROUP_G:
    case MRG_ATTCHS:
    case MRG_GROUP_N:
    case AUX_ATTCH:
    case AUX_MRG:
    case MRG_GROUP_O:
      return true;
    default:
      return false;
  }
}

int Aux_Check(CheckContext* context, std::uint32_t n, unsigned expected, std::uint32_t base) {
  if (n == 0) return 1;
  FamilyFile* file = context->file;
  if (n >= Block_GetCount(file)) {
    // An expected code of 0 means any type will do: the type and owner tests are skipped, and a
    // number out of range is refused without a log entry.
    if (expected == 0) return 0;
    Check_Log(context, base + 1, "out-of-range %s (%lu)", Check_RecordName(context, expected), n);
    return 0;
  }
  // When the first sweep meets a block again, the earlier reference has already been accepted.
  // This sweep therefore reports both: if records 5 and 9 use block 40, each gets an entry.
  if (context->second_sweep != 0) {
    if (Bits_Test(&context->referenced_again, n) == 0) return 1;
    Check_Log(context, base + 5, "duplicated aux %s (%lu)", Check_RecordName(context, expected), n);
    return 0;
  }
  if (Bits_Test(&context->referenced_once, n) != 0) {
    if (!Check_IsShareableCode(expected)) {
      Bits_Set(&context->referenced_again, n);
      if (n > context->highest_again) context->highest_again = n;
    }
  } else {
    Bits_Set(&context->referenced_once, n);
    if (n > context->highest_once) context->highest_once = n;
  }
  const unsigned char* block = Block_Get(file, n, 0);
  const std::uint8_t type = Le_Get8(block, kBlockType);
  if (type == AUX_DELETED) {
    Check_Log(context, base + 2, "deleted %s AUX (%lu)", Check_RecordName(context, expected), n);
    return 0;
  }
  if (expected == 0) return 1;
  const bool custom = FieldCode_IsCustom(expected);
  // A block holds only the low 8 bits of its code, so built-in codes are compared by that byte and
  // user-defined ones by their common type.
  if ((!custom && type == (expected & 0xFF)) || (custom && type == FACTREF_OTHER)) {
    if (expected == AUX_ATTCH) return 1;
    const std::uint32_t owner = Le_Get32(block, kBlockOwner);
    // AUX_MRG blocks must have owner 0, and the remaining codes the record being checked;
    // AUX_ATTCH was accepted above whatever its owner.
    const std::uint32_t wanted = expected == AUX_MRG ? 0 : context->current_record;
    if (owner == wanted) return 1;
    Check_Log(context, base + 4, "%s referencing an AUX (%lu) owned by another (%lu)",
              Check_RecordName(context, expected), n, owner);
    return 0;
  }
  Check_Log(context, base + 3, "%s referencing an AUX (%lu) of a different type",
            Check_RecordName(context, expected), n);
  return 0;
}

int Chain_Check(CheckContext* context, std::uint32_t first, unsigned code, std::uint32_t base,
                std::uint32_t* length, std::uint32_t component) {
  if (length != nullptr) *length = 0;
  if (first == 0) return 1;
  FamilyFile* file = context->file;
  const std::string name = Check_RecordName(context, code);
  std::uint32_t recorded = 0;
  std::uint32_t covered = 0;
  std::uint32_t n = first;
  // A chain is at most kMaxChainBlocks long; a walk past that (a cycle) is longer than any
  // length it can record.
  for (std::uint32_t steps = 0;; ++steps) {
    if (!Aux_Check(context, n, code, base)) return 0;
    const unsigned char* block = Block_Get(file, n, 0);
    const std::uint32_t next = Le_Get32(block, kChainNext);
    const std::uint32_t length_word = Le_Get32(block, kChainLength);
    if (n == first) {
      recorded = length_word;
    } else if (length_word != 0) {
      Check_Log(context, base + 5, "%s with non-zero ulLength CHAIN record (%lu)", name, n);
    }
    if (next == 0) break;
    // covered counts the bytes of the blocks before this one. A block with a successor must be
    // full, so a recorded 120 allows links after the first and second blocks, but a link after the
    // third would need 150.
    if (recorded < covered + kChainBytesPerBlock || steps >= kMaxChainBlocks) {
      Check_Log(context, base + 5, "a %s/CHAIN (%lu) longer (%lu) than recorded (%lu)", name, first,
                covered + kChainBytesPerBlock, recorded);
      return 0;
    }
    covered += kChainBytesPerBlock;
    n = next;
  }
  if (recorded > covered + kChainBytesPerBlock) {
    Check_Log(context, base + 6, "a %s/CHAIN (%lu) shorter (%lu) than recorded (%lu)", name, first,
              covered, recorded);
    return 0;
  }
  // component is the size of one list element, with 0 for no such test. A length of 10 with 4-byte
  // elements leaves 2 over and is refused.
  if (component != 0 && recorded % component != 0) {
    Check_Log(context, base + 7, "a %s/CHAIN (%lu) with an odd number of components", name, first);
    return 0;
  }
  // The length is handed out only after the tests above have passed; on a refusal the caller keeps
  // the 0 stored at the start.
  if (length != nullptr) *length = recorded;
  return 1;
}
