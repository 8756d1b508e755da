// The family-link table: for the length of one clan-building run, which family group of a hit's
// record each matched individual belongs to, and whether as a head of it (husband, wife, parent)
// or as a member (child). The online reply reader fills it; the clan pass asks whether two
// relatives who matched the same record hold roles there that fit their relation in the family
// file. It is never written to the family file.
//
// Layout: one HugeBuf of 16-byte entries numbered from 1 (entry n at byte 16 x (n - 1)). Entries
// 1 to 10000 are home slots, made in one step on the first insertion; every collision appends
// exactly one overflow entry, so entry numbers stay valid while the buffer grows (in 32 KB steps).
//
// Invariants:
//   (1) every chain starts at the home slot of its keys and is ordered by volume, then record;
//       entries of equal volume and record keep the order they were added in;
//   (2) a home slot is empty (individual 0) only while no key of its slot has been added, and an
//       empty home slot has no successor;
//   (3) one key holds a link value at most once.
// Entry numbers are part of the contract: the clan pass and its tests name them.
//
// A large online reply leaves about a hundred entries in every chain, too many to walk for each
// add and lookup, and a table of millions of entries far larger than the caches. So an add only
// notes the key and value; the adds waiting are settled together when the table is next asked:
// first each is checked against what the key holds and given its entry (Count and Has need no
// more), then, when the entries themselves are read (Next, At, Related, SetCount), all are placed
// in their chains, chain by chain, exactly as the walk places them one at a time. Beside the
// entries the table keeps an index: a hash of every key to its first entry (with the key and its
// first value, so that a lookup mostly reads one slot), a map of the further values of keys that
// hold several, and each chain's sort keys and entry numbers in chain order. The index holds
// nothing the entries do not; the entries and their numbers are exactly those the walk would make.
// Settling needs memory: a shortage raises the buffer's allocation error from the read that
// settles, with the adds still waiting and the table as it was.
#pragma once

#include <cstdint>

#include "app/store/huge_buf.h"

// A family-link value: bit 15 = head of the family group, bits 0-14 = the group's number within
// the record. Group 0 is no group; the reply reader drops such values before they get here.
struct KsLink {
  std::uint16_t raw = 0;
};

constexpr std::uint16_t kKsLinkHeadBit = 0x8000;
constexpr std::uint16_t kKsLinkGroupMask = 0x7FFF;

constexpr bool KsLink_IsHead(KsLink link) { return (link.raw & kKsLinkHeadBit) != 0; }
constexpr bool KsLink_IsMember(KsLink link) { return (link.raw & kKsLinkHeadBit) == 0; }
constexpr std::uint16_t KsLink_Group(KsLink link) { return link.raw & kKsLinkGroupMask; }
constexpr KsLink KsLink_Set(bool head, std::uint16_t group) {
  return KsLink{
      static_cast<std::uint16_t>((head ? kKsLinkHeadBit : 0) | (group & kKsLinkGroupMask))};
}
constexpr std::uint16_t KsLink_Raw(KsLink link) { return link.raw; }
constexpr bool KsLink_Equal(KsLink a, KsLink b) { return a.raw == b.raw; }

// One entry as it lies in the table.
struct KsLinkEntry {
  std::uint32_t individual;  // 0 marks an empty home slot
  std::uint32_t record;      // 0xFFFF in an empty home slot
  std::uint16_t volume;
  std::uint16_t link;
  std::uint32_t next;  // number of the chain's next entry, 0 at the end
};
static_assert(sizeof(KsLinkEntry) == 16);

constexpr std::uint32_t kKsLinkHomeSlots = 10000;
constexpr std::uint32_t kKsLinkEntrySize = 16;

// Relations of B to A for KsLinkTable_Related.
constexpr int kKsRelSpouse = 1;
constexpr int kKsRelParent = 2;  // B is A's parent
constexpr int kKsRelSibling = 3;
constexpr int kKsRelChild = 4;  // B is A's child

struct KsLinkIndex;

struct KsLinkTable {
  HugeBuf entries;
  KsLinkIndex* index = nullptr;  // the chains' runs; made by the first add
};

// ((volume + individual + 17 x record) mod 10000) + 1 in wrapping 32-bit arithmetic: 1..10000.
std::uint32_t KsLinkTable_Slot(std::uint32_t individual, std::uint32_t record,
                               std::uint16_t volume);

void KsLinkTable_Construct(KsLinkTable* table);
void KsLinkTable_Free(KsLinkTable* table);
// Capacity for n entries; the count stays.
void KsLinkTable_Reserve(KsLinkTable* table, std::uint32_t n);
// The table holds n entries (new ones zero-filled); chains that led past n end where they are cut.
void KsLinkTable_SetCount(KsLinkTable* table, std::uint32_t n);
std::uint32_t KsLinkTable_Count(const KsLinkTable* table);
// Entry n (1-based); null for a number outside the table.
const KsLinkEntry* KsLinkTable_At(const KsLinkTable* table, std::uint32_t n);

// Stores the link under the key unless the key already holds exactly this value; non-zero.
// Individual 0 is no individual (it marks empty home slots): nothing is stored, and the answer
// is 0. Memory shortage raises the buffer's errors with the table as it was. The add waits to be
// settled by the next read (above).
int KsLinkTable_Add(KsLinkTable* table, std::uint32_t individual, std::uint32_t record,
                    std::uint16_t volume, KsLink link);
// The number of the key's next entry after entry `after` (0: its first), or 0 when there is none.
// An `after` outside the table, or a chain leading outside it, has no next entry.
std::uint32_t KsLinkTable_Next(const KsLinkTable* table, std::uint32_t individual,
                               std::uint32_t record, std::uint16_t volume, std::uint32_t after);
// Whether the key holds the link value; a table that never received an entry holds nothing.
bool KsLinkTable_Has(const KsLinkTable* table, std::uint32_t individual, std::uint32_t record,
                     std::uint16_t volume, KsLink link);
// Whether some entry of A's key and some entry of B's key name the same group with roles that
// fit the relation of B to A: spouses both heads; B parent of A: A member, B head; siblings both
// members; B child of A: A head, B member. Any other relation answers false.
bool KsLinkTable_Related(const KsLinkTable* table, std::uint32_t individual_a,
                         std::uint32_t individual_b, std::uint32_t record, std::uint16_t volume,
                         int relation);
