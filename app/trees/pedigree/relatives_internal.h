// The visit hash and the running marking, for this folder's files and its tests (the tests drive
// a marking step by step and compare hashes byte for byte).
//
// Invariants of a PedVisitHash between two entries of a record:
//   (1) every record in use is in exactly one bucket chain, the one of (id & kVisitBucketMask),
//       and the chains hold nothing else; a record taken out (replaced) is in no chain;
//   (2) within a chain, the records of one id stand in the order PedWalk_InsertSorted gives;
//   (3) beside the chains the hash keeps its own index, which never changes what the chains
//       say: for each record its predecessor in the chain, and the previous and next record of
//       the same id in chain order; for each id its first and last record; for each chain its
//       last record. It lets an entry look only at the records of its own id instead of the
//       whole chain.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/trees/pedigree/link_memo.h"
#include "app/trees/pedigree/relatives.h"
#include "app/trees/pedigree/walk_internal.h"

constexpr std::uint32_t kVisitBuckets = 2048;
constexpr std::uint32_t kVisitBucketMask = kVisitBuckets - 1;
constexpr std::uint32_t kVisitFirstCapacity = 8200;
constexpr std::uint8_t kVisitNaturalOnly = 0x01;
constexpr std::uint8_t kVisitBestPath = 0x02;

struct PedVisitHash {
  std::uint32_t* buckets = nullptr;  // kVisitBuckets heads, 0 = empty
  PedVisit* visits = nullptr;        // capacity records; index 0 unused
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;  // records in use + 1
  std::uint8_t ancestor_limit = 0;
  std::uint8_t descendant_limit = 0;
  std::uint8_t cousin_limit = 0;
  std::uint8_t options = 0;  // kVisitNaturalOnly, kVisitBestPath

  // The index beside the chains (invariant 3).
  struct Links {
    std::uint32_t previous;       // in the bucket chain, 0 = first
    std::uint32_t same_previous;  // record of the same id before it, 0 = none
    std::uint32_t same_next;      // ... after it
  };
  struct Ends {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  };
  Links* links = nullptr;  // capacity entries
  std::uint32_t tails[kVisitBuckets] = {};
  std::uint32_t individuals = 0;       // ids below this are individuals (Ind_Limit)
  Ends* individual_ends = nullptr;     // by id, grown on demand up to the highest id entered
  std::uint32_t individual_slots = 0;  // entries of individual_ends
  std::unordered_map<std::uint32_t, Ends> node_ends;  // marriage nodes

  PedVisitHash() = default;
  PedVisitHash(const PedVisitHash&) = delete;
  PedVisitHash& operator=(const PedVisitHash&) = delete;
  ~PedVisitHash();

  Ends& EndsOf(std::uint32_t id);
  std::uint32_t FirstOf(std::uint32_t id);
};

// The file's hash, null when none is held.
PedVisitHash* PedWalk_Hash(FamilyFile* file);

namespace pedigree {

// One PedWalk_Mark from its start to its end: the new hash, the pending-bucket stack, the
// class and marriage index of the first phase's current walk, the progress scale and the marks.
// While it exists it is the running marking (PedWalk_ParentLinkUsable reads its option). Its
// end frees the pending stack and, unless Finish gave the hash to the file, the hash.
class MarkRun {
 public:
  MarkRun(FamilyFile* file, std::uint32_t root, std::uint8_t ancestor_limit,
          std::uint8_t descendant_limit, std::uint8_t cousin_limit, bool natural_only,
          bool best_path);
  ~MarkRun();
  MarkRun(const MarkRun&) = delete;
  MarkRun& operator=(const MarkRun&) = delete;

  // The walk mode of the first phase.
  int Mode() const;
  std::uint32_t Root() const { return root_; }
  bool NaturalOnly() const { return (hash_->options & kVisitNaturalOnly) != 0; }
  PedVisitHash& Hash() { return *hash_; }
  NodeMarks& Marks() { return marks_; }

  // The first phase (PedWalk_MarkUpward): clears the marks, walks up from the root (class 0)
  // and from each spouse of the root (class 2), entering a record for every node reached. A
  // node reached again at the same depth with the same path flag in the same walk is not
  // expanded again: everything above it would be entered as it was the first time, and an entry
  // made twice changes nothing (see relatives.cpp).
  void MarkUpward();
  // The pieces of the first phase, for a test that walks every path: the class and marriage
  // index of the walk under way, and the entry of one node the walk reached.
  void BeginWalk(int visit_class, int marriage_index);
  void EnterNode(std::uint32_t node, std::uint16_t depth, std::uint32_t below, int path_flag);
  // The second phase (PedWalk_Spread).
  void Spread();
  // Gives the hash to the file; the number of records made.
  std::uint32_t Finish();

 private:
  enum class Verdict { kGoOn, kKeep, kReplace };
  Verdict Compare(const PedVisit& e, PedVisit& n, bool second_phase);
  void Enter(PedVisit n, bool second_phase);
  void Keep(std::uint32_t e, const PedVisit& n);
  std::uint32_t NewVisit();
  void InsertSorted(std::uint32_t slot);
  void Unlink(std::uint32_t slot);
  void PushBucket(std::uint32_t bucket);
  std::uint32_t PopBucket();
  void Expand(std::uint32_t record);
  bool SameBranch(const PedVisit& e, const PedVisit& n);
  bool IsHalfSibling(std::uint32_t a, std::uint32_t b);
  // PedWalk_ParentLinkUsable of this marking, from the memo.
  bool LinkUsable(std::uint32_t individual, std::uint32_t position, unsigned side);
  bool HasUsableParent(std::uint32_t node);
  void ProgressStep();

  FamilyFile* file_;
  std::uint32_t root_;
  std::uint32_t limit_;
  std::unique_ptr<PedVisitHash> hash_;
  std::vector<std::uint16_t> pending_links_;
  std::uint16_t pending_head_;
  int visit_class_ = 0;
  int marriage_index_ = 0;
  unsigned progress_shift_ = 0;
  std::uint32_t progress_total_ = 0;
  static constexpr std::uint32_t kQuietSteps = 64;
  std::uint32_t progress_shown_ = ~0u;  // the bar's last value
  std::uint32_t progress_quiet_ = 0;    // steps since the box was last called
  NodeMarks marks_;
  LinkMemo links_;
  MarkRun* outer_;
};

}  // namespace pedigree
