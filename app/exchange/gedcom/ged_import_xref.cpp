// The import's cross-reference table: every id a GEDCOM file defines or points to, by kind,
// with the record made for it. Records are made in the order of the id texts (byte by byte,
// then by kind), so individuals I1, I10 and I2 get record ids in that order.
#include <algorithm>
#include <cstring>

#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/records/family_links.h"
#include "app/store/transaction.h"
#include "wrapper/wait_box.h"

namespace {

// FNV-1a over the bytes of the id, with the kind mixed into the start value. The same id text
// under two kinds therefore starts from different hashes and gets two entries.
std::uint32_t HashOf(const char* text, std::uint32_t kind) {
  std::uint32_t hash = 2166136261u ^ kind;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    hash = (hash ^ *p) * 16777619u;
  }
  return hash;
}

// The hash sits in the upper 32 bits and the index plus one in the lower, so a used slot is never
// 0: hash 0 with index 0 gives 1. Probe relies on this, as 0 means free.
constexpr std::uint64_t Slot(std::uint32_t hash, std::uint32_t index) {
  return (std::uint64_t(hash) << 32) | (index + 1);
}

// The slot of the key: the entry's, or the free one where it would go.
std::size_t Probe(const GedXrefTable& t, const char* id, std::uint32_t kind, std::uint32_t hash) {
  // The mask works only for a table whose size is a power of two, and not for an empty one: 1024
  // slots give 1023. Callers must have run Reserve or checked for empty slots first.
  const std::size_t mask = t.slots.size() - 1;
  // The walk wraps at the end and stops only at a match or a free slot, so it needs the free slots
  // that Reserve keeps. Single entries are never taken out, so a free slot proves that the key is
  // absent.
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = t.slots[at];
    if (slot == 0) return at;
    // Comparing the stored hash first spares most string compares; equal hashes still need the
    // kind and text checked.
    if (std::uint32_t(slot >> 32) != hash) continue;
    const GedXref& entry = t.entries[std::uint32_t(slot) - 1];
    if (entry.kind == kind && std::strcmp(t.pool.c_str() + entry.text, id) == 0) return at;
  }
}

// Keeps at least half of the slots free.
void Reserve(GedXrefTable& t, std::size_t entries) {
  // With 1024 slots, 512 entries still fit; the 513th needs 1026 and doubles the table to 2048.
  if (entries * 2 <= t.slots.size()) return;
  std::size_t size = t.slots.empty() ? 1024 : t.slots.size();
  while (entries * 2 > size) size *= 2;
  // A new size changes the mask and so the place of each key, which is why all entries are probed
  // in again. Their indexes stay as they were.
  t.slots.assign(size, 0);
  for (const GedXref& entry : t.entries) {
    const std::uint32_t hash = HashOf(t.pool.c_str() + entry.text, entry.kind);
    t.slots[Probe(t, t.pool.c_str() + entry.text, entry.kind, hash)] = Slot(hash, entry.index);
  }
}

// The owner kind of a note kind; -1 for the kinds that have no owner.
int OwnerKind(std::uint32_t kind) {
  switch (kind) {
    case kXrefIndNote:
      return kXrefIndividual;
    case kXrefFamNote:
      return kXrefFamily;
    case kXrefSourceNote:
    case kXrefRepoNote:
      return kXrefSource;
    default:
      return -1;
  }
}

// Gives 0 both for an id that is not in the table and for an entry whose target is still 0.
std::uint32_t TargetOf(GedContext* context, const char* id, std::uint32_t kind) {
  const GedXref* entry = GedXref_Find(context, id, kind);
  return entry != nullptr ? entry->target : 0;
}

// The record id of a note's owner entry; 0 when the note has no owner in the table.
std::uint32_t OwnerRecord(GedContext* context, const char* id, std::uint32_t kind) {
  const GedXref* entry = GedXref_Find(context, id, kind);
  // A note entry that targets its own index is the mark for "no owner", set by GedXref_Add.
  if (entry == nullptr || entry->target == entry->index) return 0;
  const GedXrefTable& t = GedImp(context).xrefs;
  if (entry->target >= t.entries.size()) return 0;
  // Two steps: the note's target is the index of the owner's entry, and that entry's target is the
  // record id. The result is a record id only once GedXref_CreateRecords has run.
  return t.entries[entry->target].target;
}

}  // namespace

// Adding a known id again changes nothing but its defined value, and a 0 does not clear that. So
// an id first met as a pointer becomes defined later, while its target and owner stay those of the
// first call.
void GedXref_Add(GedContext* context, const char* id, const char* owner, std::uint32_t kind,
                 std::uint32_t defined, std::uint32_t target) {
  if (id == nullptr || *id == '\0') return;
  GedXrefTable& t = GedImp(context).xrefs;
  // Must come before Probe: growing the table would make the slot found there stale.
  Reserve(t, t.entries.size() + 1);
  const std::uint32_t hash = HashOf(id, kind);
  const std::size_t at = Probe(t, id, kind, hash);
  if (const std::uint64_t found = t.slots[at]; found != 0) {
    if (defined != 0) t.entries[std::uint32_t(found) - 1].defined = defined;
    return;
  }
  GedXref entry;
  entry.index = std::uint32_t(t.entries.size());
  // An offset, not a pointer, because the pool's buffer can move as it grows.
  entry.text = std::uint32_t(t.pool.size());
  entry.kind = kind;
  entry.defined = defined;
  entry.target = target;
  t.pool.append(id);
  t.pool.push_back('\0');
  if (const int owner_kind = OwnerKind(kind); owner_kind >= 0) {
    // The owner must already be in the table when its note is added; otherwise the note is stored
    // as ownerless, and a later add does not mend that.
    const GedXref* found =
        owner != nullptr ? GedXref_Find(context, owner, std::uint32_t(owner_kind)) : nullptr;
    entry.target = found != nullptr ? found->index : entry.index;
  }
  // The owner's lookup leaves the slots as they were.
  t.slots[at] = Slot(hash, entry.index);
  t.entries.push_back(entry);
  t.sorted = false;
}

// The pointer returned is good only until the next GedXref_Add, which may move the entries.
const GedXref* GedXref_Find(GedContext* context, const char* id, std::uint32_t kind) {
  if (id == nullptr || *id == '\0') return nullptr;
  GedXrefTable& t = GedImp(context).xrefs;
  // Without slots, the mask in Probe would wrap around and index an empty vector.
  if (t.slots.empty()) return nullptr;
  const std::uint64_t found = t.slots[Probe(t, id, kind, HashOf(id, kind))];
  return found != 0 ? &t.entries[std::uint32_t(found) - 1] : nullptr;
}

std::uint32_t GedXref_CountKind(GedContext* context, std::uint32_t kind) {
  const GedXrefTable& t = GedImp(context).xrefs;
  return std::uint32_t(std::count_if(t.entries.begin(), t.entries.end(),
                                     [kind](const GedXref& e) { return e.kind == kind; }));
}

const char* GedXref_Text(GedContext* context, const GedXref& entry) {
  return GedImp(context).xrefs.pool.c_str() + entry.text;
}

const std::vector<std::uint32_t>& GedXref_Order(GedContext* context) {
  GedXrefTable& t = GedImp(context).xrefs;
  if (!t.sorted || t.order.size() != t.entries.size()) {
    t.order.resize(t.entries.size());
    for (std::uint32_t i = 0; i < t.order.size(); ++i) t.order[i] = i;
    const char* pool = t.pool.c_str();
    // No two entries share both text and kind, so the order is fully determined although std::sort
    // is not stable.
    std::sort(t.order.begin(), t.order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const GedXref& x = t.entries[a];
      const GedXref& y = t.entries[b];
      // strcmp compares as unsigned bytes.
      const int c = std::strcmp(pool + x.text, pool + y.text);
      return c != 0 ? c < 0 : x.kind < y.kind;
    });
    t.sorted = true;
  }
  return t.order;
}

void GedXref_CreateRecords(GedContext* context) {
  GedImport& g = GedImp(context);
  const std::uint32_t individuals = GedXref_CountKind(context, kXrefIndividual);
  const std::uint32_t total = individuals + GedXref_CountKind(context, kXrefFamily);
  if (individuals == 0) Error(kErrGedNoIndividuals, 0);
  // A full individual table (303) passes on with its own message: the user learns why the
  // import stopped, where a silent cancel would say nothing.
  Citation_ClearBuffers();
  FamilyFile* file = context->file;
  std::uint32_t made = 0;
  // The loop changes only targets, never texts or kinds, so the order stays valid while records
  // are made. Note entries keep their owner's index as target.
  for (const std::uint32_t n : GedXref_Order(context)) {
    GedXref& entry = g.xrefs.entries[n];
    switch (entry.kind) {
      case kXrefIndividual:
        entry.target = g.lastIndividual = Fam_NewIndividual(file, 0);
        WaitBox(++made, total, 1);
        break;
      case kXrefFamily:
        entry.target = g.lastMarriage = Fam_NewMarriage(file);
        WaitBox(++made, total, 1);
        break;
      case kXrefSource:
        // Sources are not part of the total, so they do not advance the wait box.
        entry.target = g.lastSource = MasterSource_Create(file, 0);
        break;
      default:
        continue;
    }
    if (g.commitWhileReading) DB_CommitGuarded(file);
  }
}

std::uint32_t GedXref_Individual(GedContext* context, const char* id) {
  return TargetOf(context, id, kXrefIndividual);
}
std::uint32_t GedXref_Family(GedContext* context, const char* id) {
  return TargetOf(context, id, kXrefFamily);
}
std::uint32_t GedXref_Source(GedContext* context, const char* id) {
  return TargetOf(context, id, kXrefSource);
}
// GedXref_CreateRecords makes no record for this kind, so the target is the one given to
// GedXref_Add; the source parser uses it as a slot number for GedRepo_Text.
std::uint32_t GedXref_Kind7(GedContext* context, const char* id) {
  return TargetOf(context, id, kXrefRepository);
}
std::uint32_t GedXref_NoteOwnerInd(GedContext* context, const char* id) {
  return OwnerRecord(context, id, kXrefIndNote);
}
std::uint32_t GedXref_NoteOwnerFam(GedContext* context, const char* id) {
  return OwnerRecord(context, id, kXrefFamNote);
}
std::uint32_t GedXref_NoteOwnerSrc(GedContext* context, const char* id) {
  return OwnerRecord(context, id, kXrefSourceNote);
}
std::uint32_t GedXref_Kind8Owner(GedContext* context, const char* id) {
  return OwnerRecord(context, id, kXrefRepoNote);
}

// First in the order of the id texts, not of the file: I10 comes before I2. Gives 0 when there is
// no individual.
std::uint32_t GedXref_FirstIndividual(GedContext* context) {
  const GedXrefTable& t = GedImp(context).xrefs;
  for (const std::uint32_t n : GedXref_Order(context)) {
    if (t.entries[n].kind == kXrefIndividual) return t.entries[n].target;
  }
  return 0;
}

void GedXref_ReportUndefined(GedContext* context) {
  GedImport& g = GedImp(context);
  for (const std::uint32_t n : GedXref_Order(context)) {
    const GedXref& entry = g.xrefs.entries[n];
    // The test depends on the numeric order of the kinds: those above kXrefFamily are not
    // reported.
    if (entry.defined != 0 || entry.kind > kXrefFamily) continue;
    GedLog_Write(context, 2, 0,
                 entry.kind == kXrefIndividual ? kGedLogUndefinedInd : kGedLogUndefinedFam,
                 GedXref_Text(context, entry));
    ++g.problemCount;
  }
}

// Ends the life of every entry pointer, id text and order reference handed out before.
void GedXref_Free(GedContext* context) { GedImp(context).xrefs = GedXrefTable{}; }
