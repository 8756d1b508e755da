/*
 * Walks the individual and marriage label lists of an open file entry by entry, logs what is
 * damaged and, when the context asks for repair, mends it. The entry point first judges both lists
 * by their counts, then checks list 0 and goes on to list 1 unless the array of list 0 was
 * unusable. A broken entry gets a new text chain and is rewritten in place, while an unusable
 * array replaces the whole label setup. Array reference and count are held in locals during the
 * walk and reach the header block at its end.
 */
#include "app/records/fact_label_check.h"

#include <string>

#include "app/records/fact_labels.h"
#include "app/records/field_codes.h"
#include "app/store/block.h"
#include "app/store/block_array.h"
#include "app/store/chain.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"

namespace {

constexpr unsigned kEnoughLabels = 20;
constexpr std::uint32_t kChainCheckOffset = 40;
constexpr std::size_t kCutLimit = 50;

// kRebuilt is also the answer for an unusable array when nothing may be repaired; to the caller it
// means that the rest of this header block is not to be checked.
enum class ListResult { kPassed, kRebuilt };

// A whole new label setup: a new header block with the default labels.
void RebuildLabels(FamilyFile* file) {
  StoreModuleHooks& hooks = Store_Hooks();
  std::uint32_t block = 0;
  if (hooks.Prefs_CreateRecord206 != nullptr) block = hooks.Prefs_CreateRecord206(file);
  // The hook may be absent or give no block; a header block with empty lists then takes its place.
  if (block == 0) block = FactLabel_NewHeaderBlock(file);
  Le_Put32(DB_Image(file), kGdPrefHeaderBlock.offset, block);
  if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
  // Rows cached from the old lists must go before the hook runs, or a look-up during its work
  // could still find them.
  FactLabel_CacheReset(file);
  if (hooks.Prefs_InitLabels != nullptr) hooks.Prefs_InitLabels(file);
}

std::uint32_t NewText(FamilyFile* file, const std::string& text) {
  std::u16string wide;
  // Going through unsigned char keeps bytes from 0x80 up in range: 0xE9 becomes 0x00E9, where a
  // signed char would widen to 0xFFE9.
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  std::uint32_t chain = 0;
  Line_Set(file, 0, &chain, FACT_LABEL, wide.c_str());
  return chain;
}

// The write may replace *array, so it is passed by address and CheckList puts the final value back
// into the header.
void WriteEntry(FamilyFile* file, std::uint32_t* array, unsigned position,
                const FactLabelEntry& entry, bool terminator) {
  unsigned char bytes[kLabelEntrySize];
  FactLabelEntry_Encode(entry, bytes);
  if (terminator) Le_Put32(bytes, kLabelEntryDateCodeAt, 0);
  AltChain_Write(file, array, bytes, position * kLabelEntrySize, kLabelEntrySize);
}

ListResult CheckList(CheckContext* context, std::uint32_t header_block, int half) {
  FamilyFile* file = context->file;
  const std::uint32_t code = half == 0 ? 20000 : 20020;
  const char* name = half == 0 ? "Individual" : "Marriage";
  std::uint32_t array = Le_Get32(Block_Get(file, header_block, 0), kLabelHeaderList[half]);
  const unsigned count = Le_Get16(Block_Get(file, header_block, 0), kLabelHeaderCount[half]);
  if (array == 0) return ListResult::kPassed;
  const std::uint64_t size = AltChain_Count(file, array);
  // Entries are 59 bytes, so 1180 bytes make 20 entries. With 1181 bytes the entry borders are in
  // doubt, and the list is given up instead of being mended entry by entry.
  if (size == 0 || size % kLabelEntrySize != 0) {
    if (size == 0) {
      Check_Log(context, code + 3, "Empty list of %s labels", name);
    } else {
      Check_Log(context, code + 4, "List of %s labels has invalid structure", name);
    }
    if (context->repair != 0) RebuildLabels(file);
    return ListResult::kRebuilt;
  }
  const unsigned entries = unsigned(size / kLabelEntrySize);
  const bool mend = context->repair != 0;
  unsigned gone_through = count;
  bool ended = false;
  for (unsigned p = 0; p < count; ++p) {
    FactLabelEntry entry;
    // The count may claim more entries than the array holds; such a position is not read and keeps
    // a default entry.
    if (p < entries) {
      unsigned char bytes[kLabelEntrySize];
      AltChain_Read(file, &array, bytes, p * kLabelEntrySize, kLabelEntrySize);
      FactLabelEntry_Decode(bytes, &entry);
    }
    if (entry.number == 0xFFFF || entry.date_code == 0) {
      Check_Log(context, code + 5, "Null terminator in %s facts label", name);
      if (mend) WriteEntry(file, &array, p, FactLabelEntry{}, true);
      // With a terminator at position 12 of a count of 20 the count becomes 12, and the test for a
      // terminator at the old count is skipped.
      gone_through = p;
      ended = true;
      break;
    }
    const std::string unknown = "Unknown" + std::to_string(p);
    std::string replacement;
    if (entry.text == 0) {
      Check_Log(context, code + 6, "NULL %s fact line (%lu)", name, entry.number);
      replacement = unknown;
    } else if (!Chain_Check(context, entry.text, FACT_LABEL, code + kChainCheckOffset, nullptr,
                            2)) {
      Check_Log(context, code + 7, "Zero length %s fact label (%lu)", name, entry.number);
      replacement = unknown;
    } else {
      const int length = Line_GetLength(file, entry.text, FACT_LABEL);
      if (length == 0) {
        Check_Log(context, code + 8, "Zero length %s fact label (%lu)", name, entry.number);
        replacement = unknown;
      } else if (length > int(kMaxLabelLength)) {
        Check_Log(context, code + 9, "%s fact label too long (%lu)", name, entry.number);
        // A label of 26 to 50 characters keeps its first 25. From 51 on the text is dropped, and
        // the label at position 7, for instance, becomes "Unknown7".
        if (length <= int(kCutLimit)) {
          char16_t wide[kCutLimit + 1] = {};
          Line_Get(file, entry.text, FACT_LABEL, wide, kCutLimit + 1);
          for (std::size_t i = 0; i < kMaxLabelLength; ++i) {
            replacement += static_cast<char>(wide[i] & 0xFF);
          }
        } else {
          replacement = unknown;
        }
      }
    }
    if (mend && !replacement.empty()) {
      // The old chain, when there was one, is left behind: it may be what is damaged.
      entry.text = NewText(file, replacement);
      WriteEntry(file, &array, p, entry, false);
    }
  }
  if (!ended) {
    FactLabelEntry at_count;
    // With a count of 20 the terminator belongs at position 20, bytes 1180 to 1238. An array of
    // exactly 20 entries ends before that, so nothing is read and the repair extends the array.
    if (count < entries) {
      unsigned char bytes[kLabelEntrySize];
      AltChain_Read(file, &array, bytes, count * kLabelEntrySize, kLabelEntrySize);
      FactLabelEntry_Decode(bytes, &at_count);
    }
    if (count >= entries || at_count.number != 0xFFFF) {
      Check_Log(context, code + 10, "No Null terminator in %s facts label", name);
      if (mend) WriteEntry(file, &array, count, FactLabelEntry{}, true);
    }
  }
  if (mend) {
    unsigned char* header = Block_Get(file, header_block, 1);
    // Stored after the last write, since each of them may have changed the array reference.
    Le_Put32(header, kLabelHeaderList[half], array);
    Le_Put16(header, kLabelHeaderCount[half], std::uint16_t(gone_through));
  }
  return ListResult::kPassed;
}

}  // namespace

void FactLabel_CheckList(CheckContext* context) {
  FamilyFile* file = context->file;
  const CheckNamer namer = context->record_namer;
  const std::uint32_t record = context->current_record;
  context->record_namer = nullptr;
  context->current_record = 0;  // label chains belong to no record
  const std::uint32_t block = FactLabel_HeaderBlock(file, 0);
  for (int half = 0; half < 2; ++half) {
    // Without a header block both lists count as missing: both codes are logged and no entry is
    // checked.
    const std::uint32_t array =
        block != 0 ? Le_Get32(Block_Get(file, block, 0), kLabelHeaderList[half]) : 0;
    const unsigned count =
        block != 0 ? Le_Get16(Block_Get(file, block, 0), kLabelHeaderCount[half]) : 0;
    if (array == 0 || count < kEnoughLabels) {
      Check_Log(context, 20001 + half,
                half == 0 ? "Not enough Indiviual fact labels defined"
                          : "Not enough Marriage fact labels defined");
    }
  }
  if (block != 0 && CheckList(context, block, 0) == ListResult::kPassed) {
    CheckList(context, FactLabel_HeaderBlock(file, 0), 1);
    if (context->repair != 0) FactLabel_CacheReset(file);
  }
  context->record_namer = namer;
  context->current_record = record;
}
