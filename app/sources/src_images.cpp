/*
 * Keeps lists of attachment records in stored chains and edits them by rewriting. Reads go through
 * ReadHeader, which limits the count to what the chain holds; a change takes the entries out into
 * a vector, alters them there and hands them to WriteChain. No state is kept between calls, so
 * callers hold the chain number and pass its address wherever a call may create or free the chain.
 * Freeing, copying and checking first test whether the chain's first block is still in use. The
 * upgrade at the end touches no image chain; it widens the citation lists record by record.
 */
#include "app/sources/src_images.h"

#include <algorithm>
#include <cstring>

#include "app/names/citation.h"
#include "app/names/citation_transfer.h"
#include "app/records/fact_types.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/record_check.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/check_context.h"
#include "app/store/progress.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

constexpr int kStringUpgradeLabel = 230;

// The zero defaults are what a chain too short for a header reads as: no entries, and a tag that
// SrcImages_Check reports.
struct Header {
  std::uint32_t tag = 0;
  std::uint32_t owner = 0;
  std::uint32_t count = 0;
};

// The header, with the count bounded by what the chain's length can hold.
Header ReadHeader(FamilyFile* file, std::uint32_t chain) {
  Header h;
  const std::uint32_t length = Chain_GetLength(file, chain);
  if (length < kSrcImagesEntriesAt) return h;
  unsigned char bytes[kSrcImagesEntriesAt];
  Chain_Read(file, chain, bytes, 0, kSrcImagesEntriesAt);
  h.tag = Le_Get32(bytes, kSrcImagesTagAt);
  h.owner = Le_Get32(bytes, kSrcImagesOwnerAt);
  // A chain of 22 bytes has room for (22 - 10) / 4 = 3 entries, so a stored count of 9 is read as
  // 3. The length test above keeps the unsigned subtraction from wrapping.
  h.count = std::min<std::uint32_t>(Le_Get16(bytes, kSrcImagesCountAt),
                                    (length - kSrcImagesEntriesAt) / 4);
  return h;
}

// Writes the whole chain anew: header and entries, length 10 + 4 x count.
void WriteChain(FamilyFile* file, std::uint32_t* chain, std::uint32_t tag, std::uint32_t owner,
                const std::vector<std::uint32_t>& entries) {
  std::vector<unsigned char> bytes(kSrcImagesEntriesAt + 4 * entries.size());
  Le_Put32(bytes.data(), kSrcImagesTagAt, tag);
  Le_Put32(bytes.data(), kSrcImagesOwnerAt, owner);
  Le_Put16(bytes.data(), kSrcImagesCountAt, std::uint16_t(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Le_Put32(bytes.data(), kSrcImagesEntriesAt + 4 * i, entries[i]);
  }
  // The chain number goes in by address: SrcImages_Create passes one holding 0 and returns what it
  // holds after this write.
  Chain_Write(file, chain, bytes.data(), 0, std::uint32_t(bytes.size()),
              std::uint32_t(bytes.size()), kSrcImagesBlockType, 0);
}

// The range test comes first, so Block_IsFree is asked only about block numbers below the count.
bool FirstBlockFree(FamilyFile* file, std::uint32_t chain) {
  return chain >= Block_GetCount(file) || Block_IsFree(file, chain);
}

}  // namespace

std::uint32_t SrcImages_Create(FamilyFile* file, std::uint32_t owner) {
  std::uint32_t chain = 0;
  WriteChain(file, &chain, kSrcImagesTag, owner, {});
  return chain;
}

// The result is a copy, so a caller may rewrite or free the chain while it walks the entries. Zero
// entries are not filtered out; the loops that use them skip those themselves.
std::vector<std::uint32_t> SrcImages_Entries(FamilyFile* file, std::uint32_t chain) {
  std::vector<std::uint32_t> entries;
  if (chain == 0) return entries;
  const Header h = ReadHeader(file, chain);
  if (h.count == 0) return entries;
  std::vector<unsigned char> bytes(4 * std::size_t(h.count));
  Chain_Read(file, chain, bytes.data(), kSrcImagesEntriesAt, std::uint32_t(bytes.size()));
  entries.resize(h.count);
  for (std::uint32_t i = 0; i < h.count; ++i) entries[i] = Le_Get32(bytes.data(), 4 * i);
  return entries;
}

std::uint32_t SrcImages_ChainCount(FamilyFile* file, std::uint32_t chain) {
  return chain == 0 ? 0 : ReadHeader(file, chain).count;
}

std::uint32_t SrcImages_GetNth(FamilyFile* file, std::uint32_t, std::uint32_t chain,
                               std::uint32_t n) {
  if (chain == 0 || n >= SrcImages_ChainCount(file, chain)) return 0;
  unsigned char entry[4];
  // Entry 2, for example, lies at byte 10 + 4 x 2 = 18.
  Chain_Read(file, chain, entry, kSrcImagesEntriesAt + 4 * n, 4);
  return Le_Get32(entry, 0);
}

int SrcImages_AddUnique(FamilyFile* file, std::uint32_t owner, std::uint32_t* chain,
                        std::uint32_t attachment) {
  // Tested before the chain is created, so adding nothing never leaves a holder with an empty
  // chain.
  if (attachment == 0) return 1;
  if (*chain == 0) *chain = SrcImages_Create(file, owner);
  const Header h = ReadHeader(file, *chain);
  std::vector<std::uint32_t> entries = SrcImages_Entries(file, *chain);
  if (std::find(entries.begin(), entries.end(), attachment) != entries.end()) return 0;
  entries.push_back(attachment);
  // The owner comes from the stored header, not from the argument, which counts only when the
  // chain was created just above. The tag is written as the constant, while SrcImages_Remove and
  // SrcImages_Put carry the stored one over.
  WriteChain(file, chain, kSrcImagesTag, h.owner, entries);
  return 1;
}

int SrcImages_Remove(FamilyFile* file, std::uint32_t, std::uint32_t attachment,
                     std::uint32_t* chain) {
  int listed = 0;
  if (*chain != 0) {
    const Header h = ReadHeader(file, *chain);
    std::vector<std::uint32_t> entries = SrcImages_Entries(file, *chain);
    const auto at = std::find(entries.begin(), entries.end(), attachment);
    if (at != entries.end()) {
      listed = 1;
      entries.erase(at);
      WriteChain(file, chain, h.tag, h.owner, entries);
    }
    // Only a removal that empties the list frees the chain; one that had no entries before the
    // call stays.
    if (listed != 0 && entries.empty()) Chain_Free(file, chain);
  }
  Attch_Delete(file, attachment);
  return listed;
}

void SrcImages_Put(FamilyFile* file, std::uint32_t* chain, std::uint32_t owner) {
  if (*chain == 0) return;
  const Header h = ReadHeader(file, *chain);
  // The entries are read into a vector before WriteChain starts, so the rewrite cannot overwrite
  // what it still has to read.
  WriteChain(file, chain, h.tag, owner, SrcImages_Entries(file, *chain));
}

void SrcImages_PutOwner(FamilyFile* file, std::uint32_t* chain, std::uint32_t,
                        std::uint32_t new_source) {
  SrcImages_Put(file, chain, new_source);
}

void SrcImages_FreeChain(FamilyFile* file, std::uint32_t* chain) {
  if (*chain == 0) return;
  // Without this test a second free would read entries from released blocks and delete the
  // attachments they name.
  if (!FirstBlockFree(file, *chain)) {
    for (const std::uint32_t entry : SrcImages_Entries(file, *chain)) {
      if (entry != 0) Attch_Delete(file, entry);
    }
    Chain_Free(file, chain);
  }
  *chain = 0;
}

void SrcImages_CopyChain(FamilyFile* file, FamilyFile* target, std::uint32_t* chain,
                         std::uint32_t* new_chain, std::uint32_t* new_owner) {
  if (*chain == 0 || FirstBlockFree(file, *chain)) return;
  for (const std::uint32_t entry : SrcImages_Entries(file, *chain)) {
    if (entry == 0) continue;
    const std::uint32_t copy = file == target ? Attch_Duplicate(file, entry, 0)
                                              : Attch_CopyIntoFile(file, entry, target, 0, 0);
    // The first copy creates the chain in the target file if *new_chain is 0; if it names a chain
    // already, the copies are appended and that chain keeps its owner. A source chain without
    // entries leaves *new_chain as it was.
    SrcImages_AddUnique(target, *new_owner, new_chain, copy);
  }
}

bool SrcImages_Check(FamilyFile* file, std::uint32_t source, std::uint32_t chain,
                     CheckContext* context) {
  if (chain == 0 || FirstBlockFree(file, chain)) return true;
  bool ok = true;
  const Header h = ReadHeader(file, chain);
  if (h.tag != kSrcImagesTag || h.owner != source) {
    Check_Log(context, kSrcImagesCheckCode, "a SRC (%lu) ATTCH CHAIN (%lu) with invalid header.",
              static_cast<unsigned long>(source), static_cast<unsigned long>(chain));
    ok = false;
  }
  // Saved because the loop points the context at each entry in turn; the caller's record is put
  // back afterwards. The return value reflects the header test alone, not what the ring checks
  // find.
  const std::uint32_t record = context->current_record;
  for (const std::uint32_t entry : SrcImages_Entries(file, chain)) {
    if (entry == 0) continue;
    context->current_record = entry;
    Attch_CheckRing(context, entry);
  }
  context->current_record = record;
  return ok;
}

void SrcImages_RebuildAll(FamilyFile* file) {
  Citation_ClearBuffers();
  ProgressLevel progress(0, 100, kStringUpgradeLabel);
  const std::uint32_t limit = Ind_Limit(file);
  const std::uint32_t blocks = Block_GetCount(file);
  // Both loops share one scale: with a limit of 100 and 500 blocks the total is 600, individual 40
  // shows as 40 and marriage 7 as 107.
  const std::uint32_t total = limit + blocks;
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (!Ind_IsLive(file, id)) continue;
    WaitBox(id, total, 0);
    Citation_WidenRecordLists(file, id, 0);
    DB_CommitGuarded(file);
  }
  // Marriages are found by testing every block number from 1, up to the count taken before any
  // list was widened.
  for (std::uint32_t m = 1; m < blocks; ++m) {
    if (!Rec_IsMarriage(file, m)) continue;
    WaitBox(limit + m, total, 0);
    Citation_WidenRecordLists(file, 0, m);
    DB_CommitGuarded(file);
  }
}
