// Relative marking: from one root individual, every blood relative of the root, every blood
// relative of the root's spouses and the spouses of the root's blood relatives, each with the
// path that connects it, recorded in the visit hash of the family file (PedVisitHash) and marked
// with IND_TEMP_1. The trees, the charts, the kinship reports, the relationship wording,
// duplicate detection and file merging read the hash through PedWalk_FindVisit and
// PedWalk_LinkTarget.
//
// A PedVisit record, 16 bytes:
//   field  width  meaning
//   next   u32    index of the next record in the same bucket chain, 0 = end
//   id     u32    individual id or marriage-node id (pedigree_walk.h)
//   via    u32    a record made on the way up: the node through which this ancestor was reached
//                 (0 for a walk's start); a record made on the way down: 0; a spouse record:
//                 the via of the relative it is married to
//   up     u8     generations from the root (or the root's spouse) up to the common ancestor
//   down   u8     generations from that ancestor down to this individual
//   flags  u16    bits 0-2 class, 3 half, 4 expanded, 5 pending, 6 hidden, 7 step,
//                 8-14 marriage index
// Classes: 0 the root and its blood relatives; 1 a spouse of a class-0 relative other than the
// root (an in-law, never expanded); 2 a spouse of the root and that spouse's blood relatives.
// Half: the path passes between half-siblings. Hidden: outside the generation limits, or a
// second upward path through another child; lookups skip hidden records. Step: some link on the
// path is not natural. Marriage index: class 2, the connecting marriage's position among the
// root's marriages; class 1, its position among the in-law's own marriages; class 0, 0.
//
// The hash: 2048 bucket heads (bucket = the low 11 bits of the id) over one array of records
// addressed by index (index 0 is never used, so 0 means none), grown by an eighth when full.
// Records of one id stand best first in their chain: smaller class, then fewer generations, then
// without step. The hash lives from a PedWalk_Mark until PedWalk_FreeHash, which the family
// file's close operations also call (through the store's module hook, pedigree_start.h).
#pragma once

#include <cstdint>

struct FamilyFile;

struct PedVisit {
  std::uint32_t next;
  std::uint32_t id;
  std::uint32_t via;
  std::uint8_t up;
  std::uint8_t down;
  std::uint16_t flags;
};
static_assert(sizeof(PedVisit) == 16);

constexpr std::uint16_t kVisitClassMask = 0x0007;
constexpr std::uint16_t kVisitHalf = 0x0008;
constexpr std::uint16_t kVisitExpanded = 0x0010;
constexpr std::uint16_t kVisitPending = 0x0020;
constexpr std::uint16_t kVisitHidden = 0x0040;
constexpr std::uint16_t kVisitStep = 0x0080;
constexpr unsigned kVisitMarriageShift = 8;
constexpr std::uint16_t kVisitMarriageMask = 0x7F;  // after the shift

constexpr int kVisitClassBlood = 0;
constexpr int kVisitClassInLaw = 1;
constexpr int kVisitClassSpouse = 2;

constexpr int Visit_Class(const PedVisit& v) { return v.flags & kVisitClassMask; }
constexpr int Visit_MarriageIndex(const PedVisit& v) {
  return (v.flags >> kVisitMarriageShift) & kVisitMarriageMask;
}

// Descendant generation 254 in the second phase.
constexpr std::int32_t kErrPedWalkTooManyDescendants = 428;
// The record array cannot grow (memory is short).
constexpr std::int32_t kErrPedWalkGrow = 407;
// The record array's growth beyond this many records (kErrNoMemory, 201).
constexpr std::uint32_t kVisitMaxRecords = 268435455;
// The progress box's label while relatives are found.
constexpr int kStringFindingRelatives = 4204;

// Marks the relatives of root and records their paths in a new visit hash (a previous one is
// freed first). The limits are generations (0 = no limit): ancestors (up - down), descendants
// (down - up) and cousin degree (the smaller of up and down); records outside them are hidden.
// natural_only follows natural parent links only; best_path keeps one record per relative, the
// closest path (smaller class, then fewer generations, then without step). Returns the number
// of records made. Shows progress with Cancel (101). Any error frees the hash and passes on; the
// marks made so far stay.
std::uint32_t PedWalk_Mark(FamilyFile* file, std::uint32_t root, std::uint8_t ancestor_limit,
                           std::uint8_t descendant_limit, std::uint8_t cousin_limit,
                           bool natural_only, bool best_path);

// With previous null: the first record of id that is not hidden; with a previous record of id:
// the next such record after it; null when there is none (or no hash). Records of one id come
// best first. The records stay where they are until the hash is freed.
const PedVisit* PedWalk_FindVisit(FamilyFile* file, std::uint32_t id, const PedVisit* previous);

// The marriage the record's path passes through: class 0 none (0); class 1 the record's own
// individual's marriage at the record's marriage index; class 2 that marriage of the root.
std::uint32_t PedWalk_LinkTarget(FamilyFile* file, std::uint32_t root, const PedVisit* record);

// Whether the marriages at positions a_index and b_index of person's (1-based) lead to the same
// side in the marking's records: the same position, or two marriages of the same tree kind and
// ended state whose spouses have the same sex. A record of a spouse's side or of an in-law keeps
// its position; two records of one individual on the same side count as one path.
bool PedWalk_SameMarriageSide(FamilyFile* file, std::uint32_t person, std::uint32_t a_index,
                              std::uint32_t b_index);

// Whether a and b, two children reached from the same ancestor, share one parent only there (the
// half flag of the paths through them). Reads the links through the record layer.
bool PedWalk_IsHalfSibling(FamilyFile* file, std::uint32_t a, std::uint32_t b);

// Frees the visit hash of the file; nothing when it holds none.
void PedWalk_FreeHash(FamilyFile* file);
