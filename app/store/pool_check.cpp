// The pool's self-check: each rule has a code; a broken rule is a failure and, when asked, its
// code is shown. Builds with assertions run it after the operations that move the pool from one
// stable state to the next (invariants in page_pool_internal.h).
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "platform/win/message_box.h"
#include "wrapper/instance.h"

namespace {

bool IsContextHead(int r) {
  const CacheRow& row = g_pool.rows[r];
  return row.kind == kPageGeneral && row.offset == 0 && row.owner == Pool_ContextOf(r);
}

class Checker {
 public:
  explicit Checker(int show) : show_(show) {}
  void Rule(bool holds, unsigned code) {
    if (holds) return;
    ok_ = false;
    if (first_ == 0) first_ = code;
    DB_ShowCode(0, code, !show_);
  }
  bool ok() const { return ok_; }
  unsigned first() const { return first_; }

 private:
  int show_;
  bool ok_ = true;
  unsigned first_ = 0;
};

// 701-703: the free list holds exactly the free rows. False when the list never ends.
bool CheckFreeList(Checker& c) {
  std::vector<char> listed(g_pool.size, 0);
  int length = 0;
  bool exact = true;
  for (int r = g_pool.free_head, prev = -1; r != -1; prev = r, r = g_pool.rows[r].next_free) {
    if (r < 0 || r >= g_pool.size || ++length > g_pool.size) {
      c.Rule(false, 702);
      return false;
    }
    c.Rule(g_pool.rows[r].kind == kPageFree, 701);
    exact = exact && g_pool.rows[r].prev_free == prev;
    listed[r] = 1;
  }
  for (int r = 0; r < g_pool.size; ++r) {
    exact = exact && ((g_pool.rows[r].kind == kPageFree) == (listed[r] != 0));
  }
  c.Rule(exact, 703);
  return true;
}

// 704-712: every used row is owned by a context and stamped in the past.
void CheckOwners(Checker& c) {
  for (int r = 0; r < g_pool.size; ++r) {
    const CacheRow& row = g_pool.rows[r];
    c.Rule(row.stamp <= g_pool.clock, 712);
    if (row.kind == kPageFree) continue;
    c.Rule(row.kind != kPageSpillList, 704);
    c.Rule(row.owner != nullptr, 705);
    if (row.owner == nullptr) continue;
    const int o = Cache_RowOfAddress(row.owner);
    c.Rule(o >= 0, 706);
    if (o < 0) continue;
    c.Rule(Pool_Frame(o) == reinterpret_cast<unsigned char*>(row.owner), 707);
    const CacheRow& head = g_pool.rows[o];
    c.Rule(head.kind == kPageGeneral, 708);
    c.Rule(head.offset == 0, 709);
    c.Rule(head.owner == row.owner, 710);
    c.Rule((head.flags & kRowHashed) != 0, 711);
  }
}

// The size of a stream, asked without the retry loop: the check reports, it never raises.
// False when the stream is not there or cannot tell.
bool SizeOf(IStream* stream, std::uint64_t* size) {
  STATSTG stat;
  if (stream == nullptr || FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
  *size = stat.cbSize;
  return true;
}

// 713-715 and 821-825: each open file's spill and mark table.
void CheckFiles(Checker& c) {
  for (int r = 0; r < g_pool.size; ++r) {
    if (!IsContextHead(r)) continue;
    FamilyFile* file = Pool_ContextOf(r);
    const FamilyFileRuntime* rt = Runtime(file);
    c.Rule(!(rt->spill_count > 0 && rt->mode == kModeClean), 713);
    // A secondary scratch file lends its spill streams to the read-only file that borrows them:
    // they are checked against the borrower's count.
    if (rt->secondary_path != nullptr) continue;
    std::uint64_t list = 0, index = 0;
    if (SizeOf(rt->streams[kPageSpillList], &list)) {
      c.Rule(list == std::uint64_t{rt->spill_count} * kPageSize, 714);
    }
    if (SizeOf(rt->streams[kPageSpillIndex], &index)) {
      c.Rule((index + kPageSize - 1) / kPageSize <= (rt->spill_count + 1023) / 1024, 715);
    }
    for (int p = 0; p < kMarkPages; ++p) {
      const int m = rt->mark_pages[p];
      if (m == -1) continue;
      c.Rule(m >= 0 && m < g_pool.size, 821);
      if (m < 0 || m >= g_pool.size) continue;
      const CacheRow& row = g_pool.rows[m];
      c.Rule(row.kind == kPageMark, 822);
      c.Rule(row.owner == file, 823);
      c.Rule(((row.offset / kPageSize) & 0xFF) == static_cast<std::uint32_t>(p), 824);
      c.Rule((row.flags & kRowHashed) != 0, 825);
    }
  }
}

// 716-718: two rows for one page of one file (run after the hash chains proved sound).
void CheckTwins(Checker& c) {
  for (int r = 0; r < g_pool.size; ++r) {
    const CacheRow& row = g_pool.rows[r];
    if (row.kind == kPageFree || row.owner == nullptr || Cache_RowOfAddress(row.owner) < 0) {
      continue;
    }
    int twins = 0;
    int steps = 0;
    for (int s = g_pool.heads[Pool_BucketOf(row.kind, row.offset)];
         s != g_pool.size && ++steps <= g_pool.size; s = g_pool.rows[s].hash_next) {
      const CacheRow& other = g_pool.rows[s];
      if (s == r || other.kind != row.kind || other.owner != row.owner ||
          other.offset != row.offset) {
        continue;
      }
      ++twins;
      if (s < r) continue;  // each pair once
      const FamilyFileRuntime* rt = Runtime(row.owner);
      c.Rule(other.dirty() != row.dirty(), 716);
      // A step changed again after its undo keeps the twins until the commit.
      c.Rule(rt->mode == kModeUndone || rt->mode == kModeRedone || rt->mode == kModeMaintenance ||
                 (rt->flags & kFlagUndoneSinceCommit) != 0,
             717);
    }
    if (row.kind == kPageGeneral) {
      const bool undone = Runtime(row.owner)->mode == kModeUndone;
      c.Rule(twins == (undone ? 1 : 0), 718);
    }
  }
}

// 719-721: the hash chains.
void CheckHash(Checker& c) {
  std::vector<char> reached(g_pool.size, 0);
  for (int b = 0; b < kPoolBuckets; ++b) {
    int prev = g_pool.size;
    int steps = 0;
    for (int r = g_pool.heads[b]; r != g_pool.size; r = g_pool.rows[r].hash_next) {
      if (r < 0 || r > g_pool.size || ++steps > g_pool.size || reached[r]) {
        c.Rule(false, 721);
        break;
      }
      reached[r] = 1;
      c.Rule(g_pool.rows[r].kind != kPageFree, 719);
      c.Rule(g_pool.rows[r].hash_prev == prev, 721);
      prev = r;
    }
  }
  for (int r = 0; r < g_pool.size; ++r) {
    if ((g_pool.rows[r].flags & kRowHashed) != 0) c.Rule(reached[r] != 0, 720);
    if (g_pool.rows[r].kind != kPageFree) c.Rule((g_pool.rows[r].flags & kRowHashed) != 0, 720);
  }
}

}  // namespace

namespace {
// 730 (our own rule): the use order holds exactly the used rows, by stamp.
void CheckUseOrder(Checker& c) {
  int listed = 0, used = 0, prev = -1;
  std::uint32_t stamp = 0;
  for (int r = g_pool.oldest; r >= 0 && listed <= g_pool.size; r = g_pool.rows[r].newer) {
    const CacheRow& row = g_pool.rows[r];
    c.Rule(row.kind != kPageFree && row.older == prev && row.stamp >= stamp, 730);
    stamp = row.stamp;
    prev = r;
    ++listed;
  }
  for (const CacheRow& row : g_pool.rows) used += row.kind != kPageFree;
  c.Rule(listed == used && prev == g_pool.newest, 730);
}

unsigned RunChecks(Checker& c) {
  if (CheckFreeList(c)) {
    CheckOwners(c);
    CheckFiles(c);
    const bool chains_ok = c.ok();
    CheckHash(c);
    CheckUseOrder(c);
    if (chains_ok && c.ok()) CheckTwins(c);
  }
  return c.first();
}
}  // namespace

bool Cache_Check(int show) {
  Checker c(show);
  RunChecks(c);
  if (show) MessageBox(GlobalWnd(), "Completed", "CacheCheck", MB_OK | MB_TASKMODAL);
  return c.ok();
}

unsigned Pool_FirstBrokenRule() {
  Checker c(0);
  return RunChecks(c);
}

#ifndef NDEBUG
void Pool_CheckInvariants() {
  if (const unsigned code = Pool_FirstBrokenRule()) {
    std::fprintf(stderr, "page pool rule %u broken\n", code);
    assert(!"page pool invariants");
  }
}
#endif
