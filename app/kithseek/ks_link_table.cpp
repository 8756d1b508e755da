#include "app/kithseek/ks_link_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "wrapper/error.h"

// One run of a chain: its entries of one volume and record, from first to last along the chain.
struct KsLinkRun {
  std::uint32_t record;
  std::uint16_t volume;
  std::uint32_t first;
  std::uint32_t last;
};

// Open addressing from a key (individual, record, volume) to the number of its first entry in
// the chain; the entry itself holds the key, so a slot holds only the number (0: free).
struct KsLinkKeys {
  std::vector<std::uint32_t> slots;  // a power of two, at most half in use
  std::uint32_t used = 0;
};

struct KsLinkIndex {
  std::vector<std::vector<KsLinkRun>> chains;  // by home slot - 1, each in chain order
  KsLinkKeys keys;
  bool valid = false;  // false after the count was set from outside: rebuilt by the next add
};

namespace {

KsLinkEntry* link_entry(const KsLinkTable* table, std::uint32_t n) {
  return reinterpret_cast<KsLinkEntry*>(HugeBuf_Ptr(&table->entries, (n - 1) * kKsLinkEntrySize));
}

bool link_in_table(std::uint32_t n, std::uint32_t count) { return n != 0 && n <= count; }

bool link_run_before(const KsLinkRun& run, std::pair<std::uint16_t, std::uint32_t> key) {
  return run.volume < key.first || (run.volume == key.first && run.record < key.second);
}

bool link_roles_fit(KsLink a, KsLink b, int relation) {
  switch (relation) {
    case kKsRelSpouse:
      return KsLink_IsHead(a) && KsLink_IsHead(b);
    case kKsRelParent:
      return KsLink_IsMember(a) && KsLink_IsHead(b);
    case kKsRelSibling:
      return KsLink_IsMember(a) && KsLink_IsMember(b);
    case kKsRelChild:
      return KsLink_IsHead(a) && KsLink_IsMember(b);
    default:
      return false;
  }
}

// Resizes the entries without touching the index (KsLinkTable_SetCount from outside drops it).
void link_resize(KsLinkTable* table, std::uint32_t n) {
  const std::uint32_t old = KsLinkTable_Count(table);
  const std::uint64_t bytes = std::uint64_t{n} * kKsLinkEntrySize;
  // A request past 32-bit sizes is the allocation error the buffer itself gives for one.
  HugeBuf_ReserveLarge(&table->entries, bytes > UINT32_MAX ? UINT32_MAX : std::uint32_t(bytes), 1);
  if (n > old) {
    // Entries a shorter count once dropped may still hold their old bytes.
    std::memset(link_entry(table, old + 1), 0, std::size_t{n - old} * kKsLinkEntrySize);
  } else {
    // A chain leading past the cut ends there, so that no later entry joins it by its number.
    for (std::uint32_t e = 1; e <= n; ++e) {
      if (link_entry(table, e)->next > n) link_entry(table, e)->next = 0;
    }
  }
}

void link_make_home_slots(KsLinkTable* table) {
  link_resize(table, kKsLinkHomeSlots);
  const KsLinkEntry empty{0, 0xFFFF, 0, 0, 0};
  for (std::uint32_t n = 1; n < kKsLinkHomeSlots; ++n) *link_entry(table, n) = empty;
  // The last home slot keeps the zero fill of a new buffer; individual 0 marks it empty too.
  *link_entry(table, kKsLinkHomeSlots) = KsLinkEntry{0, 0, 0, 0, 0};
}

// Memory for the index is the table's memory: its shortage is the buffer's allocation error.
template <typename Work>
void link_index_alloc(Work&& work) {
  bool short_of_memory = false;
  try {
    work();
  } catch (const std::bad_alloc&) {
    short_of_memory = true;
  }
  if (short_of_memory) Error(kErrHugeBufAlloc, 0);
}

std::uint32_t link_key_hash(std::uint32_t individual, std::uint32_t record, std::uint16_t volume) {
  std::uint64_t h = (std::uint64_t{record} << 32 | individual) ^ (std::uint64_t{volume} << 48);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

bool link_entry_is(const KsLinkTable* table, std::uint32_t e, std::uint32_t individual,
                   std::uint32_t record, std::uint16_t volume) {
  const KsLinkEntry* x = link_entry(table, e);
  return x->individual == individual && x->record == record && x->volume == volume;
}

// The key's slot: the one naming its first entry, or the free slot where it would go.
std::uint32_t* link_key_slot(const KsLinkTable* table, std::uint32_t individual,
                             std::uint32_t record, std::uint16_t volume) {
  std::vector<std::uint32_t>& slots = table->index->keys.slots;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = link_key_hash(individual, record, volume) & mask;; i = (i + 1) & mask) {
    if (slots[i] == 0 || link_entry_is(table, slots[i], individual, record, volume)) {
      return &slots[i];
    }
  }
}

// Room for one more key (the table doubles at half full). REQUIRES: every named entry holds its
// key.
void link_keys_reserve(KsLinkTable* table) {
  KsLinkKeys& keys = table->index->keys;
  if (!keys.slots.empty() && (std::size_t{keys.used} + 1) * 2 <= keys.slots.size()) return;
  std::vector<std::uint32_t> old(keys.slots.empty() ? 0 : keys.slots.size() * 2, 0);
  if (old.empty()) old.assign(1u << 16, 0);
  old.swap(keys.slots);
  for (std::uint32_t e : old) {
    if (e == 0) continue;
    const KsLinkEntry* x = link_entry(table, e);
    *link_key_slot(table, x->individual, x->record, x->volume) = e;
  }
}

// Makes the index agree with the entries: every chain walked once from its home slot.
void link_index_build(KsLinkTable* table) {
  link_index_alloc([&] {
    if (table->index == nullptr) table->index = new KsLinkIndex;
    KsLinkIndex* index = table->index;
    index->valid = false;
    index->chains.assign(kKsLinkHomeSlots, {});
    index->keys = KsLinkKeys{};
    link_keys_reserve(table);
    const std::uint32_t count = KsLinkTable_Count(table);
    for (std::uint32_t home = 1; home <= kKsLinkHomeSlots && home <= count; ++home) {
      if (link_entry(table, home)->individual == 0) continue;
      std::vector<KsLinkRun>& runs = index->chains[home - 1];
      for (std::uint32_t e = home; link_in_table(e, count); e = link_entry(table, e)->next) {
        const KsLinkEntry* x = link_entry(table, e);
        std::uint32_t* key = link_key_slot(table, x->individual, x->record, x->volume);
        if (*key == 0) {
          *key = e;
          ++index->keys.used;
          link_keys_reserve(table);
        }
        if (!runs.empty() && runs.back().volume == x->volume && runs.back().record == x->record) {
          runs.back().last = e;
        } else {
          runs.push_back(KsLinkRun{x->record, x->volume, e, e});
        }
      }
    }
    index->valid = true;
  });
}

// The index's run of the key's volume and record in its chain, or where it would go.
std::vector<KsLinkRun>::iterator link_find_run(std::vector<KsLinkRun>& runs, std::uint16_t volume,
                                               std::uint32_t record) {
  return std::lower_bound(runs.begin(), runs.end(), std::make_pair(volume, record),
                          link_run_before);
}

// Entry f gives its content to the new entry n (the chain goes on through it) and takes the data.
void link_take_place(KsLinkTable* table, std::uint32_t f, std::uint32_t n,
                     const KsLinkEntry& data) {
  *link_entry(table, n) = *link_entry(table, f);
  *link_entry(table, f) = data;
  link_entry(table, f)->next = n;
}

// The walk of the chain from entry e for the key's entries of one individual, as the lookups
// without an index (and after a given entry) make it.
std::uint32_t link_walk(const KsLinkTable* table, std::uint32_t e, std::uint32_t individual,
                        std::uint32_t record, std::uint16_t volume) {
  const std::uint32_t count = KsLinkTable_Count(table);
  while (link_in_table(e, count)) {
    const KsLinkEntry* x = link_entry(table, e);
    if (x->volume < volume || (x->volume == volume && x->record < record)) {
      e = x->next;
      continue;
    }
    if (x->volume != volume || x->record != record) return 0;
    if (x->individual == individual) return e;
    e = x->next;
  }
  return 0;
}

}  // namespace

std::uint32_t KsLinkTable_Slot(std::uint32_t individual, std::uint32_t record,
                               std::uint16_t volume) {
  const std::uint32_t sum = volume + individual + 17u * record;  // wraps, as the key's hash did
  return sum % kKsLinkHomeSlots + 1;
}

void KsLinkTable_Construct(KsLinkTable* table) {
  HugeBuf_Init(&table->entries);
  table->index = nullptr;
}

void KsLinkTable_Free(KsLinkTable* table) {
  HugeBuf_Free(&table->entries);
  delete table->index;
  table->index = nullptr;
}

void KsLinkTable_Reserve(KsLinkTable* table, std::uint32_t n) {
  const std::uint64_t bytes = std::uint64_t{n} * kKsLinkEntrySize;
  HugeBuf_ReserveLarge(&table->entries, bytes > UINT32_MAX ? UINT32_MAX : std::uint32_t(bytes), 0);
}

void KsLinkTable_SetCount(KsLinkTable* table, std::uint32_t n) {
  link_resize(table, n);
  if (table->index != nullptr) table->index->valid = false;
}

std::uint32_t KsLinkTable_Count(const KsLinkTable* table) {
  return HugeBuf_Length(&table->entries) / kKsLinkEntrySize;
}

const KsLinkEntry* KsLinkTable_At(const KsLinkTable* table, std::uint32_t n) {
  if (!link_in_table(n, KsLinkTable_Count(table))) return nullptr;
  return link_entry(table, n);
}

int KsLinkTable_Add(KsLinkTable* table, std::uint32_t individual, std::uint32_t record,
                    std::uint16_t volume, KsLink link) {
  if (individual == 0) return 0;
  // A table cut below its home slots (by SetCount) cannot hold chains: it starts again.
  if (KsLinkTable_Count(table) < kKsLinkHomeSlots) link_make_home_slots(table);
  if (table->index == nullptr || !table->index->valid) link_index_build(table);
  const KsLinkEntry data{individual, record, volume, link.raw, 0};
  const std::uint32_t home = KsLinkTable_Slot(individual, record, volume);
  std::vector<KsLinkRun>& runs = table->index->chains[home - 1];
  // Room first, in the index and in the entries: after it nothing can fail, so a shortage of
  // memory leaves the table as it was.
  link_index_alloc([&] {
    runs.reserve(runs.size() + 1);
    link_keys_reserve(table);
  });
  std::uint32_t* key = link_key_slot(table, individual, record, volume);
  if (*key != 0) {
    for (std::uint32_t e = *key; e != 0;
         e = KsLinkTable_Next(table, individual, record, volume, e)) {
      if (link_entry(table, e)->link == link.raw) return 1;  // already held
    }
  }
  const bool new_key = *key == 0;
  if (link_entry(table, home)->individual == 0) {
    *link_entry(table, home) = data;
    runs.push_back(KsLinkRun{record, volume, home, home});
    *key = home;
    ++table->index->keys.used;
    return 1;
  }
  auto run = link_find_run(runs, volume, record);
  const bool run_found = run != runs.end() && run->volume == volume && run->record == record;
  const std::uint32_t n = KsLinkTable_Count(table) + 1;
  link_resize(table, n);
  if (new_key) ++table->index->keys.used;
  // The chain's walk stops at the first entry past the key's volume and record (the first of the
  // next run), or at the chain's last entry when nothing follows.
  const auto next_run = run_found ? run + 1 : run;
  if (next_run == runs.end()) {
    link_entry(table, runs.back().last)->next = n;
    *link_entry(table, n) = data;
    if (new_key) *key = n;
    if (run_found) {
      run->last = n;
    } else {
      runs.push_back(KsLinkRun{record, volume, n, n});
    }
    return 1;
  }
  // The new entry takes the place of the next run's first, whose content moves to the new number.
  const std::uint32_t f = next_run->first;
  // f is the first entry of its key too: the key now starts at n.
  const KsLinkEntry moved = *link_entry(table, f);
  *link_key_slot(table, moved.individual, moved.record, moved.volume) = n;
  link_take_place(table, f, n, data);
  if (new_key) *key = f;
  if (next_run->last == f) next_run->last = n;
  next_run->first = n;
  if (run_found) {
    run->last = f;
  } else {
    runs.insert(next_run, KsLinkRun{record, volume, f, f});
  }
  return 1;
}

std::uint32_t KsLinkTable_Next(const KsLinkTable* table, std::uint32_t individual,
                               std::uint32_t record, std::uint16_t volume, std::uint32_t after) {
  const std::uint32_t count = KsLinkTable_Count(table);
  if (individual == 0 || count == 0 || after > count) return 0;
  if (after != 0)
    return link_walk(table, link_entry(table, after)->next, individual, record, volume);
  const std::uint32_t home = KsLinkTable_Slot(individual, record, volume);
  if (table->index == nullptr || !table->index->valid) {
    return link_walk(table, home, individual, record, volume);
  }
  return *link_key_slot(table, individual, record, volume);
}

bool KsLinkTable_Has(const KsLinkTable* table, std::uint32_t individual, std::uint32_t record,
                     std::uint16_t volume, KsLink link) {
  for (std::uint32_t e = KsLinkTable_Next(table, individual, record, volume, 0); e != 0;
       e = KsLinkTable_Next(table, individual, record, volume, e)) {
    if (link_entry(table, e)->link == link.raw) return true;
  }
  return false;
}

bool KsLinkTable_Related(const KsLinkTable* table, std::uint32_t individual_a,
                         std::uint32_t individual_b, std::uint32_t record, std::uint16_t volume,
                         int relation) {
  if (relation < kKsRelSpouse || relation > kKsRelChild) return false;
  for (std::uint32_t ea = KsLinkTable_Next(table, individual_a, record, volume, 0); ea != 0;
       ea = KsLinkTable_Next(table, individual_a, record, volume, ea)) {
    const KsLink a{link_entry(table, ea)->link};
    for (std::uint32_t eb = KsLinkTable_Next(table, individual_b, record, volume, 0); eb != 0;
         eb = KsLinkTable_Next(table, individual_b, record, volume, eb)) {
      const KsLink b{link_entry(table, eb)->link};
      if (KsLink_Group(a) == KsLink_Group(b) && link_roles_fit(a, b, relation)) return true;
    }
  }
  return false;
}
