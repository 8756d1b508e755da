/*
 * Keeps two working tables inside the shared check context, beside a few field tests that hold no
 * state. Repeated numbers are collected by clear and add, then reported and emptied by pop, once
 * per record. Object identifiers sit in a growable array whose entries are chained by number from
 * a fixed bucket array; adding allocates the table when needed, and finding, removing and walking
 * work on the same chains. Entry 0 is reserved, so 0 can mean both "absent" and "end of chain".
 * Findings go to Check_Log at offsets from the caller's base code.
 */
#include "app/store/check_tables.h"

#include <cstring>

#include "app/store/check_context.h"
#include "app/store/object_check.h"
#include "app/store/object_store.h"
#include "wrapper/memory.h"

namespace {

constexpr std::uint32_t kCodeTooManyRepeats = 90000;
// OR-ing a number with 127 rounds it up to one below a multiple of 128, so table sizes stay
// multiples of 128.
constexpr std::uint32_t kFileIdGrowMask = 127;
constexpr ErrorCode kErrTableAlloc = 406;
constexpr ErrorCode kErrTableGrow = 407;

// Keeps the low seven bits of the sequence, giving 0 to 127, which must stay within
// kCheckFileIdBuckets.
std::uint32_t Bucket(std::uint64_t id) { return (FileId_Sequence(id) & 0x7F); }

}  // namespace

// ---- Repeated numbers ---------------------------------------------------------------------

void Check_RedundancyClear(CheckContext* context) { context->repeat_count = 0; }

void Check_RedundancyAdd(CheckContext* context, std::uint32_t number) {
  // A full table drops the number after logging, so the later pop reports on the numbers already
  // held.
  if (context->repeat_count >= kCheckMaxRepeats) {
    Check_Log(context, kCodeTooManyRepeats, "too many entries presented to Check_Redundancy_Add");
    return;
  }
  context->repeats[context->repeat_count++] = number;
}

void Check_RedundancyPop(CheckContext* context, std::uint32_t code, const char* format) {
  // Each number taken from the end is compared with those still below it. For 5, 7, 5 the last 5
  // finds the first one, clears it and logs 2 occurrences; 7 finds no partner. A single number
  // left over cannot repeat, so the loop stops below 2.
  while (context->repeat_count >= 2) {
    const std::uint32_t number = context->repeats[--context->repeat_count];
    // Zero marks a number already counted with a later twin; without the skip three equal numbers
    // would be reported twice.
    if (number == 0) continue;
    std::uint32_t occurrences = 1;
    for (std::uint32_t i = 0; i < context->repeat_count; ++i) {
      if (context->repeats[i] == number) {
        context->repeats[i] = 0;
        ++occurrences;
      }
    }
    if (occurrences > 1) Check_Log(context, code, format, occurrences, number);
  }
  context->repeat_count = 0;
}

// ---- Object identifiers -------------------------------------------------------------------

void Check_AllocFileIds(CheckContext* context) {
  // An existing table is kept with its contents, which lets Check_FileIdAdd call this each time.
  if (context->file_ids != nullptr) return;
  context->file_ids = static_cast<CheckFileIdEntry*>(
      Huge_Alloc(sizeof(CheckFileIdEntry) * (kFileIdGrowMask + 1), kErrTableAlloc));
  context->file_id_buckets = static_cast<std::uint32_t*>(
      Huge_Alloc(sizeof(std::uint32_t) * kCheckFileIdBuckets, kErrTableAlloc));
  std::memset(context->file_ids, 0, sizeof(CheckFileIdEntry) * (kFileIdGrowMask + 1));
  std::memset(context->file_id_buckets, 0, sizeof(std::uint32_t) * kCheckFileIdBuckets);
  context->file_id_capacity = kFileIdGrowMask + 1;
  // Entry 0 is counted as used from the start, so the first identifier gets number 1.
  context->file_id_count = 1;
  context->file_id_next = 1;
}

void Check_FreeFileIds(CheckContext* context) {
  // Huge_Free takes the address of a void pointer, so the typed fields go through locals and are
  // cleared by hand afterwards.
  void* entries = context->file_ids;
  void* buckets = context->file_id_buckets;
  if (entries != nullptr) Huge_Free(&entries);
  if (buckets != nullptr) Huge_Free(&buckets);
  context->file_ids = nullptr;
  context->file_id_buckets = nullptr;
  context->file_id_capacity = 0;
  context->file_id_count = 0;
  context->file_id_next = 0;
}

std::uint32_t Check_FileIdFind(CheckContext* context, std::uint64_t id) {
  // Removed entries hold identifier 0, so a search for 0 is refused before it could match one.
  if (context->file_ids == nullptr || id == 0) return 0;
  // Bounded by the entries in use: a chain can never be longer.
  std::uint32_t n = context->file_id_buckets[Bucket(id)];
  for (std::uint32_t steps = 0; n != 0 && steps < context->file_id_capacity; ++steps) {
    if (context->file_ids[n].id == id) return n;
    n = context->file_ids[n].next;
  }
  return 0;
}

std::uint32_t Check_FileIdOwner(CheckContext* context, std::uint64_t id) {
  const std::uint32_t n = Check_FileIdFind(context, id);
  return n == 0 ? 0 : context->file_ids[n].owner;
}

void Check_FileIdAdd(CheckContext* context, std::uint64_t id, std::uint32_t owner,
                     std::uint32_t code, int issued) {
  // An identifier out of range leaves before the table is allocated or touched.
  if (!FileId_CheckRange(context, id, code + 1, issued)) return;
  Check_AllocFileIds(context);
  const std::uint32_t found = Check_FileIdFind(context, id);
  if (found != 0) {
    const std::uint32_t earlier = context->file_ids[found].owner;
    // Silence needs a non-zero owner: an identifier met twice with owner 0 falls through and is
    // reported as found in a free list.
    if (earlier != 0 && earlier == owner) return;
    if (earlier != 0) {
      Check_Log(context, code + 2, "a FILEID (%s) shared by an ATTCH (%lu) on different ring",
                FileId_DisplayName(id), earlier);
    } else {
      Check_Log(context, code + 2, "a FILEID (%s) found in a free list", FileId_DisplayName(id));
    }
    return;
  }
  if (context->file_id_next >= context->file_id_capacity) {
    // With 128 entries in use, (128 + 1) OR 127 is 255, so 256 entries are allocated; the next
    // growth gives 384.
    const std::uint32_t capacity = (context->file_id_next + 1) | kFileIdGrowMask;
    context->file_ids = static_cast<CheckFileIdEntry*>(
        Huge_ReAlloc(context->file_ids, sizeof(CheckFileIdEntry) * (capacity + 1), kErrTableGrow));
    // Clears just the added tail; the entries before the old capacity are in use.
    std::memset(context->file_ids + context->file_id_capacity, 0,
                sizeof(CheckFileIdEntry) * (capacity + 1 - context->file_id_capacity));
    context->file_id_capacity = capacity + 1;
  }
  const std::uint32_t n = context->file_id_next++;
  ++context->file_id_count;
  std::uint32_t& head = context->file_id_buckets[Bucket(id)];
  // The new entry takes the old head as its successor before head is overwritten, which puts it at
  // the front of its chain.
  context->file_ids[n] = CheckFileIdEntry{owner, head, id};
  head = n;
}

void Check_FileIdRemove(CheckContext* context, std::uint64_t id) {
  const std::uint32_t n = Check_FileIdFind(context, id);
  if (n == 0) return;
  // The link points at the field that holds the entry's number, so the first entry of a bucket and
  // a later one are unhooked the same way.
  std::uint32_t* link = &context->file_id_buckets[Bucket(id)];
  while (*link != 0 && *link != n) link = &context->file_ids[*link].next;
  if (*link == n) *link = context->file_ids[n].next;
  // The place is not handed out again, as file_id_next stays put; identifier 0 tells
  // Check_FileIdAt to pass over it.
  context->file_ids[n].id = 0;
  context->file_ids[n].next = 0;
  --context->file_id_count;
}

std::uint32_t Check_FileIdCount(CheckContext* context) {
  // The count includes reserved entry 0, which is taken off here; before allocation the count is 0
  // and must not go below it.
  return context->file_id_count == 0 ? 0 : context->file_id_count - 1;
}

std::uint64_t Check_FileIdAt(CheckContext* context, std::uint32_t n, std::uint32_t* owner) {
  if (owner != nullptr) *owner = 0;
  if (context->file_ids == nullptr) return 0;
  // Removed entries keep their places, so the walk runs over every entry ever made.
  for (std::uint32_t i = 1; i < context->file_id_next; ++i) {
    if (context->file_ids[i].id == 0) continue;
    // Counts live entries alone: with entries 1 to 3 and entry 2 removed, place 1 is entry 3.
    // Removing during a walk therefore shifts the later places.
    if (n-- == 0) {
      if (owner != nullptr) *owner = context->file_ids[i].owner;
      return context->file_ids[i].id;
    }
  }
  return 0;
}

// ---- Field checks -------------------------------------------------------------------------

bool Date_IsPlausible(std::uint32_t low, std::uint32_t high) {
  if (!DateAssert(low, high)) return false;
  const unsigned kind = low & 7;
  if (kind == kDateYearRange || kind == kDateEstimatedRange) {
    // 0x6400000 is 100 shifted left by 20, so the top 12 bits and the 12 bits from bit 4 must both
    // reach 100.
    return low >= 0x6400000u && ((low >> 4) & 0xFFF) > 99;
  }
  return low < 0x10000000u;
}

int Check_Date(CheckContext* context, unsigned field, std::uint32_t code, PackedDate date) {
  if (Date_IsPlausible(date_low(date), date_high(date))) return 1;
  Check_Log(context, code + 1, "illegal %s date", Check_RecordName(context, field));
  return 0;
}

int Check_IsZeroBytes(const unsigned char* bytes, std::uint32_t n) {
  // Zero bytes count as all zero, so n of 0 answers 1.
  for (std::uint32_t i = 0; i < n; ++i) {
    if (bytes[i] != 0) return 0;
  }
  return 1;
}

int Check_HasTerminator(const unsigned char* units, std::uint32_t n) {
  // Looks at whole units: in 41 00 00 42 the two zeros belong to different units and do not end
  // the text. An odd last byte is ignored.
  for (std::uint32_t i = 0; i + 1 < n; i += 2) {
    if (units[i] == 0 && units[i + 1] == 0) return 1;
  }
  return 0;
}
