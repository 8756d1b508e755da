#include "app/kithseek/ks_link_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "wrapper/error.h"

// Open addressing from a key (individual, record, volume) to the number of its first entry in
// the chain. A slot holds the whole key, so that a probe never reads the entries, and the link
// of the key's first entry (the first one added, which never changes), so that the common
// lookup of a key with one value is answered by its slot alone. first == 0: a free slot.
struct KsLinkKeySlot {
  std::uint32_t individual;
  std::uint32_t record;
  std::uint16_t volume;
  std::uint16_t link;
  std::uint32_t first;
};
static_assert(sizeof(KsLinkKeySlot) == 16);

struct KsLinkKeys {
  KsLinkKeySlot* slots = nullptr;  // zero-filled; a power of two, at most half in use
  std::uint32_t mask = 0;          // slot count - 1; 0 without slots
  std::uint32_t used = 0;
  bool by_value = false;  // a slot for each key and value, not each key
  KsLinkKeys() = default;
  explicit KsLinkKeys(bool values) : by_value(values) {}
  KsLinkKeys(const KsLinkKeys&) = delete;
  KsLinkKeys& operator=(const KsLinkKeys&) = delete;
  ~KsLinkKeys();
};

// One chain in chain order: the sort key (volume x 2^32 + record) and the number of each entry.
// An add finds its place by a binary search among the keys.
struct KsLinkChain {
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> numbers;
};

// An add not yet placed in its chain: placing waits until the entries are read, and then takes
// all waiting adds chain by chain, where each chain's work stays in the cache. `target` is the
// entry the add made: its home slot when that was empty, else the entry appended for it.
struct KsLinkPending {
  std::uint32_t individual;
  std::uint32_t record;
  std::uint16_t volume;
  std::uint16_t link;
  std::uint32_t target : 31;
  std::uint32_t first_of_key : 1;  // 1 when the add made its key
};
static_assert(sizeof(KsLinkPending) == 16);

struct KsLinkIndex {
  std::vector<KsLinkChain> chains;       // by home slot - 1
  std::vector<std::uint8_t> home_taken;  // by home slot - 1: the home slot holds or awaits an add
  KsLinkKeys keys;
  // The values of keys holding more than one, past their first (which the slot holds): a slot
  // for each key and value (its first field only marks it used).
  KsLinkKeys more{true};
  // Adds not yet placed; those before `admitted` are known new (their targets are given), the
  // others are yet to be checked against what the table holds.
  std::vector<KsLinkPending> pending;
  std::uint32_t admitted = 0;
  std::vector<std::uint32_t> order;  // while placing: the adds by chain, as their places in pending
  std::uint32_t reserved = 0;        // keys the slots are made for at the next build (Reserve)
  bool valid = false;  // false after the count was set from outside: rebuilt by the next add
};

namespace {

// Slot arrays of a large table are mapped from the system on their own, in large pages where it
// gives them: every probe lands on a random slot, and with small pages nearly every one would
// also miss the address cache.
constexpr std::size_t kLinkMappedFrom = std::size_t{2} << 20;

KsLinkKeySlot* link_slots_new(std::size_t n) {
  const std::size_t bytes = n * sizeof(KsLinkKeySlot);
  if (bytes < kLinkMappedFrom) {
    return static_cast<KsLinkKeySlot*>(std::calloc(n, sizeof(KsLinkKeySlot)));
  }
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  madvise(at, bytes, MADV_HUGEPAGE);
  return static_cast<KsLinkKeySlot*>(at);
}

void link_slots_free(KsLinkKeySlot* slots, std::size_t n) {
  if (slots == nullptr) return;
  const std::size_t bytes = n * sizeof(KsLinkKeySlot);
  if (bytes < kLinkMappedFrom) {
    std::free(slots);
  } else {
    munmap(slots, bytes);
  }
}

}  // namespace

KsLinkKeys::~KsLinkKeys() { link_slots_free(slots, std::size_t{mask} + 1); }

namespace {

KsLinkEntry* link_entry(const KsLinkTable* table, std::uint32_t n) {
  return reinterpret_cast<KsLinkEntry*>(HugeBuf_Ptr(&table->entries, (n - 1) * kKsLinkEntrySize));
}

bool link_in_table(std::uint32_t n, std::uint32_t count) { return n != 0 && n <= count; }

// The entries made so far; adds not yet admitted are not among them.
std::uint32_t link_count(const KsLinkTable* table) {
  return HugeBuf_Length(&table->entries) / kKsLinkEntrySize;
}

std::uint64_t link_run_key(std::uint16_t volume, std::uint32_t record) {
  return std::uint64_t{volume} << 32 | record;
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
  const std::uint32_t old = link_count(table);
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

// The key's slot: the one naming its first entry, or the free slot where it would go.
KsLinkKeySlot* link_key_slot(const KsLinkKeys& keys, std::uint32_t individual, std::uint32_t record,
                             std::uint16_t volume) {
  for (std::uint32_t i = link_key_hash(individual, record, volume) & keys.mask;;
       i = (i + 1) & keys.mask) {
    KsLinkKeySlot* s = &keys.slots[i];
    if (s->first == 0 ||
        (s->individual == individual && s->record == record && s->volume == volume)) {
      return s;
    }
  }
}

// The slot of a key and value in the map of further values, or the free slot where it would go.
KsLinkKeySlot* link_more_slot(const KsLinkKeys& more, std::uint32_t individual,
                              std::uint32_t record, std::uint16_t volume, std::uint16_t link) {
  const std::uint32_t hash = link_key_hash(individual, record ^ std::uint32_t{link} << 16, volume);
  for (std::uint32_t i = hash & more.mask;; i = (i + 1) & more.mask) {
    KsLinkKeySlot* s = &more.slots[i];
    if (s->first == 0 || (s->individual == individual && s->record == record &&
                          s->volume == volume && s->link == link)) {
      return s;
    }
  }
}

// Room for `wanted` keys (the slots double at half full); the keys held move over.
void link_keys_grow(KsLinkKeys* keys, std::uint64_t wanted) {
  const std::uint64_t size = keys->slots == nullptr ? 0 : std::uint64_t{keys->mask} + 1;
  if (size != 0 && wanted * 2 <= size) return;
  std::uint64_t grown = size == 0 ? 1u << 12 : size;
  while (grown < wanted * 2) grown *= 2;
  if (grown > (1ull << 31)) throw std::bad_alloc();
  // Zero-filled pages straight from the system: a large table is touched only where keys land.
  KsLinkKeySlot* slots = link_slots_new(grown);
  if (slots == nullptr) throw std::bad_alloc();
  KsLinkKeys moved;
  moved.slots = slots;
  moved.mask = static_cast<std::uint32_t>(grown - 1);
  moved.used = keys->used;
  for (std::uint64_t i = 0; i < size; ++i) {
    const KsLinkKeySlot& s = keys->slots[i];
    if (s.first == 0) continue;
    *(keys->by_value ? link_more_slot(moved, s.individual, s.record, s.volume, s.link)
                     : link_key_slot(moved, s.individual, s.record, s.volume)) = s;
  }
  std::swap(keys->slots, moved.slots);
  std::swap(keys->mask, moved.mask);
}

// Whether the key holds `link` among its values past the first.
bool link_more_holds(const KsLinkIndex* index, std::uint32_t individual, std::uint32_t record,
                     std::uint16_t volume, std::uint16_t link) {
  if (index->more.used == 0) return false;
  return link_more_slot(index->more, individual, record, volume, link)->first != 0;
}

// REQUIRES: room for one more (link_keys_grow).
void link_more_add(KsLinkIndex* index, std::uint32_t individual, std::uint32_t record,
                   std::uint16_t volume, std::uint16_t link) {
  *link_more_slot(index->more, individual, record, volume, link) =
      KsLinkKeySlot{individual, record, volume, link, 1};
  ++index->more.used;
}

// Makes the index agree with the entries: every chain walked once from its home slot.
void link_index_build(KsLinkTable* table) {
  link_index_alloc([&] {
    if (table->index == nullptr) table->index = new KsLinkIndex;
    KsLinkIndex* index = table->index;
    index->valid = false;
    index->chains.assign(kKsLinkHomeSlots, {});
    index->home_taken.assign(kKsLinkHomeSlots, 0);
    link_slots_free(index->more.slots, std::size_t{index->more.mask} + 1);
    index->more.slots = nullptr;
    index->more.mask = 0;
    index->more.used = 0;
    link_keys_grow(&index->more, 1);
    index->pending.clear();
    index->admitted = 0;
    index->keys.used = 0;
    link_slots_free(index->keys.slots, std::size_t{index->keys.mask} + 1);
    index->keys.slots = nullptr;
    index->keys.mask = 0;
    const std::uint32_t count = link_count(table);
    link_keys_grow(&index->keys, std::uint64_t{std::max(index->reserved, count)} + 1);
    for (std::uint32_t home = 1; home <= kKsLinkHomeSlots && home <= count; ++home) {
      if (link_entry(table, home)->individual == 0) continue;
      index->home_taken[home - 1] = 1;
      KsLinkChain& chain = index->chains[home - 1];
      for (std::uint32_t e = home; link_in_table(e, count) && chain.numbers.size() < count;
           e = link_entry(table, e)->next) {
        const KsLinkEntry* x = link_entry(table, e);
        KsLinkKeySlot* key = link_key_slot(index->keys, x->individual, x->record, x->volume);
        if (key->first == 0) {
          *key = KsLinkKeySlot{x->individual, x->record, x->volume, x->link, e};
          ++index->keys.used;
        } else if (key->link != x->link &&
                   !link_more_holds(index, x->individual, x->record, x->volume, x->link)) {
          link_keys_grow(&index->more, std::uint64_t{index->more.used} + 1);
          link_more_add(index, x->individual, x->record, x->volume, x->link);
        }
        chain.keys.push_back(link_run_key(x->volume, x->record));
        chain.numbers.push_back(e);
      }
    }
    index->valid = true;
  });
}

// The reads of a table settle its waiting adds first: what it holds does not change, only where
// it stands, so they take the table as the const object their callers have.
KsLinkTable* link_settling(const KsLinkTable* table) { return const_cast<KsLinkTable*>(table); }

// Admits the adds made since the last time: an add of a value the key already holds is dropped;
// any other makes its entry, the key's home slot while that is empty, else one appended. The
// adds are taken in the order they were made, with the slots of the next ones fetched ahead, so
// that a long run of adds waits on the memory once, not once for each.
void link_admit_pending(KsLinkTable* table) {
  KsLinkIndex* index = table->index;
  if (index == nullptr || index->admitted == index->pending.size()) return;
  const auto total = static_cast<std::uint32_t>(index->pending.size());
  const std::uint32_t adds = total - index->admitted;
  const std::uint32_t count = link_count(table);
  // Room first: after this nothing can fail, so a shortage leaves the adds waiting.
  const std::uint64_t most = (std::uint64_t{count} + adds) * kKsLinkEntrySize;
  HugeBuf_ReserveLarge(&table->entries,
                       most > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(most), 0);
  link_index_alloc([&] {
    link_keys_grow(&index->keys, std::uint64_t{index->keys.used} + adds);
    link_keys_grow(&index->more, std::uint64_t{index->more.used} + adds);
  });
  constexpr std::uint32_t kAhead = 16;
  const KsLinkKeys& keys = index->keys;
  std::uint32_t made = count;
  for (std::uint32_t i = index->admitted; i < total; ++i) {
    if (i + kAhead < total) {
      const KsLinkPending& b = index->pending[i + kAhead];
      __builtin_prefetch(&keys.slots[link_key_hash(b.individual, b.record, b.volume) & keys.mask]);
    }
    KsLinkPending& a = index->pending[i];
    KsLinkKeySlot* key = link_key_slot(keys, a.individual, a.record, a.volume);
    const bool new_key = key->first == 0;
    if (!new_key) {
      if (key->link == a.link || link_more_holds(index, a.individual, a.record, a.volume, a.link)) {
        a.target = 0;  // already held
        continue;
      }
      link_more_add(index, a.individual, a.record, a.volume, a.link);
    }
    const std::uint32_t home = KsLinkTable_Slot(a.individual, a.record, a.volume);
    if (index->home_taken[home - 1] == 0) {
      index->home_taken[home - 1] = 1;
      a.target = home;
    } else {
      a.target = ++made;
    }
    a.first_of_key = new_key ? 1 : 0;
    if (new_key) {
      *key = KsLinkKeySlot{a.individual, a.record, a.volume, a.link, a.target};
      ++index->keys.used;
    }
  }
  // Reserved above: this cannot fail.
  if (made != count) link_resize(table, made);
  index->admitted = total;
}

// Places the waiting adds. Each chain takes its adds in the order they were made, exactly as the
// walk of the chain places them one by one: a new entry goes after the last entry of its volume
// and record, or at the chain's end; when entries of a later volume or record follow, it takes
// the number of the first of them, whose content moves to the entry appended for the add.
// In chain order that is: the contents get the add at its place, and the numbers get the new
// one just after the number found there. The entries are written once all of a chain's adds are
// placed, so that a chain's work stays in the cache.
void link_place_pending(KsLinkTable* table) {
  link_admit_pending(table);
  KsLinkIndex* index = table->index;
  if (index == nullptr || index->pending.empty()) return;
  const std::vector<KsLinkPending>& pending = index->pending;
  const auto total = static_cast<std::uint32_t>(pending.size());
  constexpr std::uint32_t kPendingBit = 0x80000000u;  // a content that is a waiting add
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> contents;  // one chain's, in chain order
  std::vector<KsLinkEntry> moving;      // contents whose number changes, read before writing
  std::vector<std::uint32_t>& order = index->order;
  // Room first: after this nothing can fail, so a shortage leaves the adds waiting.
  link_index_alloc([&] {
    starts.assign(kKsLinkHomeSlots + 1, 0);
    for (const KsLinkPending& a : pending) {
      if (a.target != 0) ++starts[KsLinkTable_Slot(a.individual, a.record, a.volume)];
    }
    std::size_t longest = 0;
    for (std::uint32_t h = 0; h < kKsLinkHomeSlots; ++h) {
      const std::uint32_t adds = starts[h + 1];
      starts[h + 1] += starts[h];
      if (adds == 0) continue;
      KsLinkChain& chain = index->chains[h];
      chain.keys.reserve(chain.keys.size() + adds);
      chain.numbers.reserve(chain.numbers.size() + adds);
      longest = std::max(longest, chain.keys.size() + adds);
    }
    order.resize(starts[kKsLinkHomeSlots]);
    contents.reserve(std::max<std::size_t>(longest, kKsLinkHomeSlots));
    moving.reserve(longest);
  });
  {
    std::vector<std::uint32_t>& at = contents;  // the chains' next places, borrowed
    at.assign(starts.begin(), starts.end() - 1);
    for (std::uint32_t i = 0; i < total; ++i) {
      const KsLinkPending& a = pending[i];
      if (a.target != 0) order[at[KsLinkTable_Slot(a.individual, a.record, a.volume) - 1]++] = i;
    }
  }
  for (std::uint32_t h = 0; h < kKsLinkHomeSlots; ++h) {
    if (starts[h] == starts[h + 1]) continue;
    KsLinkChain& chain = index->chains[h];
    contents.assign(chain.numbers.begin(), chain.numbers.end());
    std::size_t from = chain.numbers.size();  // the first place whose entry changes
    for (std::uint32_t k = starts[h]; k < starts[h + 1]; ++k) {
      // The adds of the chains to come are fetched ahead: they lie all over the waiting list.
      if (k + 16 < order.size()) __builtin_prefetch(&pending[order[k + 16]]);
      const KsLinkPending& a = pending[order[k]];
      const std::uint64_t key = link_run_key(a.volume, a.record);
      const auto pos = static_cast<std::size_t>(
          std::upper_bound(chain.keys.begin(), chain.keys.end(), key) - chain.keys.begin());
      const std::size_t number_at = std::min(pos + 1, chain.numbers.size());
      chain.keys.insert(chain.keys.begin() + static_cast<std::ptrdiff_t>(pos), key);
      contents.insert(contents.begin() + static_cast<std::ptrdiff_t>(pos), kPendingBit | order[k]);
      chain.numbers.insert(chain.numbers.begin() + static_cast<std::ptrdiff_t>(number_at),
                           a.target);
      // The entry before the add takes a new next.
      from = std::min(from, pos == 0 ? 0 : pos - 1);
    }
    const std::size_t length = chain.numbers.size();
    // Entries that move to another number are read before any of the chain's entries is written.
    moving.clear();
    for (std::size_t i = from; i < length; ++i) {
      const std::uint32_t c = contents[i];
      if ((c & kPendingBit) == 0 && c != chain.numbers[i]) moving.push_back(*link_entry(table, c));
    }
    std::size_t moved = 0;
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = from; i < length; ++i) {
      // The entries and key slots written a few places on are fetched now: each is a random place
      // in a large table.
      if (i + kAhead < length) {
        __builtin_prefetch(link_entry(table, chain.numbers[i + kAhead]), 1);
        const std::uint32_t ahead = contents[i + kAhead];
        if ((ahead & kPendingBit) != 0) {
          const KsLinkPending& b = pending[ahead & ~kPendingBit];
          if (b.first_of_key) {
            __builtin_prefetch(
                &index->keys
                     .slots[link_key_hash(b.individual, b.record, b.volume) & index->keys.mask],
                1);
          }
        }
      }
      const std::uint32_t number = chain.numbers[i];
      const std::uint32_t next = i + 1 < length ? chain.numbers[i + 1] : 0;
      const std::uint32_t c = contents[i];
      KsLinkEntry* entry = link_entry(table, number);
      if ((c & kPendingBit) != 0) {
        const KsLinkPending& a = pending[c & ~kPendingBit];
        *entry = KsLinkEntry{a.individual, a.record, a.volume, a.link, next};
        if (a.first_of_key) {
          link_key_slot(index->keys, a.individual, a.record, a.volume)->first = number;
        }
      } else if (c != number) {
        // The first of a run that an add came before, so the first entry of its key.
        *entry = moving[moved++];
        entry->next = next;
        link_key_slot(index->keys, entry->individual, entry->record, entry->volume)->first = number;
      } else {
        entry->next = next;
      }
    }
  }
  index->pending.clear();
  index->admitted = 0;
  // The order is only needed while placing.
  std::vector<std::uint32_t>().swap(order);
}

// The walk of the chain from entry e for the key's entries of one individual, as the lookups
// without an index (and after a given entry) make it.
std::uint32_t link_walk(const KsLinkTable* table, std::uint32_t e, std::uint32_t individual,
                        std::uint32_t record, std::uint16_t volume) {
  const std::uint32_t count = link_count(table);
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
  // The key index and the waiting adds are made for as many keys as entries, so that they do
  // not grow while a reply is read.
  link_index_alloc([&] {
    if (table->index == nullptr) table->index = new KsLinkIndex;
    KsLinkIndex* index = table->index;
    index->reserved = std::max(index->reserved, n);
    if (index->valid) link_keys_grow(&index->keys, n);
    index->pending.reserve(n);
  });
}

void KsLinkTable_SetCount(KsLinkTable* table, std::uint32_t n) {
  link_place_pending(table);
  link_resize(table, n);
  if (table->index != nullptr) table->index->valid = false;
}

std::uint32_t KsLinkTable_Count(const KsLinkTable* table) {
  link_admit_pending(link_settling(table));
  return link_count(table);
}

const KsLinkEntry* KsLinkTable_At(const KsLinkTable* table, std::uint32_t n) {
  link_place_pending(link_settling(table));
  if (!link_in_table(n, link_count(table))) return nullptr;
  return link_entry(table, n);
}

int KsLinkTable_Add(KsLinkTable* table, std::uint32_t individual, std::uint32_t record,
                    std::uint16_t volume, KsLink link) {
  if (individual == 0) return 0;
  // A table cut below its home slots (by SetCount) cannot hold chains: it starts again.
  if (link_count(table) < kKsLinkHomeSlots) {
    link_place_pending(table);
    link_make_home_slots(table);
    if (table->index != nullptr) table->index->valid = false;
  }
  if (table->index == nullptr || !table->index->valid) link_index_build(table);
  // The add waits: whether the key holds the value already, and the entry it makes, are settled
  // for all waiting adds together when the table is next asked.
  std::vector<KsLinkPending>& pending = table->index->pending;
  if (pending.size() == pending.capacity()) {
    link_index_alloc([&] { pending.reserve(std::max<std::size_t>(1024, pending.capacity() * 2)); });
  }
  pending.push_back(KsLinkPending{individual, record, volume, link.raw, 0, 0});
  return 1;
}

std::uint32_t KsLinkTable_Next(const KsLinkTable* table, std::uint32_t individual,
                               std::uint32_t record, std::uint16_t volume, std::uint32_t after) {
  link_place_pending(link_settling(table));
  const std::uint32_t count = link_count(table);
  if (individual == 0 || count == 0 || after > count) return 0;
  if (after != 0)
    return link_walk(table, link_entry(table, after)->next, individual, record, volume);
  if (table->index == nullptr || !table->index->valid) {
    return link_walk(table, KsLinkTable_Slot(individual, record, volume), individual, record,
                     volume);
  }
  return link_key_slot(table->index->keys, individual, record, volume)->first;
}

bool KsLinkTable_Has(const KsLinkTable* table, std::uint32_t individual, std::uint32_t record,
                     std::uint16_t volume, KsLink link) {
  link_admit_pending(link_settling(table));
  if (individual != 0 && table->index != nullptr && table->index->valid && link_count(table) != 0) {
    // The key's slot holds its first value, the map the others: the entries need not be read.
    const KsLinkKeySlot* key = link_key_slot(table->index->keys, individual, record, volume);
    if (key->first == 0) return false;
    return key->link == link.raw ||
           link_more_holds(table->index, individual, record, volume, link.raw);
  }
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
