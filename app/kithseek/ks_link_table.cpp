#include "app/kithseek/ks_link_table.h"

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
  KsLinkKeys() = default;
  KsLinkKeys(const KsLinkKeys&) = delete;
  KsLinkKeys& operator=(const KsLinkKeys&) = delete;
  ~KsLinkKeys() { std::free(slots); }
};

// One chain's runs of one volume and record, in chain order: their sort keys (volume x 2^32 +
// record) and their first entries, side by side, so that the search reads only the keys.
struct KsLinkChain {
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> firsts;
  std::uint32_t tail = 0;  // the chain's last entry
};

struct KsLinkIndex {
  std::vector<KsLinkChain> chains;  // by home slot - 1
  KsLinkKeys keys;
  std::uint32_t reserved = 0;  // keys the slots are made for at the next build (Reserve)
  bool valid = false;  // false after the count was set from outside: rebuilt by the next add
};

namespace {

KsLinkEntry* link_entry(const KsLinkTable* table, std::uint32_t n) {
  return reinterpret_cast<KsLinkEntry*>(HugeBuf_Ptr(&table->entries, (n - 1) * kKsLinkEntrySize));
}

bool link_in_table(std::uint32_t n, std::uint32_t count) { return n != 0 && n <= count; }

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

// The key's slot: the one naming its first entry, or the free slot where it would go.
KsLinkKeySlot* link_key_slot(const KsLinkKeys& keys, std::uint32_t individual,
                             std::uint32_t record, std::uint16_t volume) {
  for (std::uint32_t i = link_key_hash(individual, record, volume) & keys.mask;;
       i = (i + 1) & keys.mask) {
    KsLinkKeySlot* s = &keys.slots[i];
    if (s->first == 0 ||
        (s->individual == individual && s->record == record && s->volume == volume)) {
      return s;
    }
  }
}

// The slot naming entry `first` of its key (individual, record, volume). REQUIRES: one does.
KsLinkKeySlot* link_slot_of_entry(const KsLinkKeys& keys, const KsLinkEntry& key,
                                  std::uint32_t first) {
  for (std::uint32_t i = link_key_hash(key.individual, key.record, key.volume) & keys.mask;;
       i = (i + 1) & keys.mask) {
    if (keys.slots[i].first == first) return &keys.slots[i];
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
  auto* slots = static_cast<KsLinkKeySlot*>(std::calloc(grown, sizeof(KsLinkKeySlot)));
  if (slots == nullptr) throw std::bad_alloc();
  KsLinkKeys moved;
  moved.slots = slots;
  moved.mask = static_cast<std::uint32_t>(grown - 1);
  moved.used = keys->used;
  for (std::uint64_t i = 0; i < size; ++i) {
    const KsLinkKeySlot& s = keys->slots[i];
    if (s.first != 0) *link_key_slot(moved, s.individual, s.record, s.volume) = s;
  }
  std::swap(keys->slots, moved.slots);
  std::swap(keys->mask, moved.mask);
}

// Room for one more run in a chain, before anything of it changes.
void link_chain_reserve(KsLinkChain* chain) {
  if (chain->keys.size() == chain->keys.capacity()) {
    chain->keys.reserve(std::max<std::size_t>(8, chain->keys.capacity() * 2));
  }
  if (chain->firsts.size() == chain->firsts.capacity()) {
    chain->firsts.reserve(std::max<std::size_t>(8, chain->firsts.capacity() * 2));
  }
}

void link_chain_insert(KsLinkChain* chain, std::size_t at, std::uint64_t key,
                       std::uint32_t first) {
  chain->keys.insert(chain->keys.begin() + static_cast<std::ptrdiff_t>(at), key);
  chain->firsts.insert(chain->firsts.begin() + static_cast<std::ptrdiff_t>(at), first);
}

// Makes the index agree with the entries: every chain walked once from its home slot.
void link_index_build(KsLinkTable* table) {
  link_index_alloc([&] {
    if (table->index == nullptr) table->index = new KsLinkIndex;
    KsLinkIndex* index = table->index;
    index->valid = false;
    index->chains.assign(kKsLinkHomeSlots, {});
    index->keys.used = 0;
    std::free(index->keys.slots);
    index->keys.slots = nullptr;
    index->keys.mask = 0;
    const std::uint32_t count = KsLinkTable_Count(table);
    link_keys_grow(&index->keys, std::max(index->reserved, count) + 1);
    for (std::uint32_t home = 1; home <= kKsLinkHomeSlots && home <= count; ++home) {
      if (link_entry(table, home)->individual == 0) continue;
      KsLinkChain& chain = index->chains[home - 1];
      for (std::uint32_t e = home; link_in_table(e, count); e = link_entry(table, e)->next) {
        const KsLinkEntry* x = link_entry(table, e);
        KsLinkKeySlot* key = link_key_slot(index->keys, x->individual, x->record, x->volume);
        if (key->first == 0) {
          *key = KsLinkKeySlot{x->individual, x->record, x->volume, x->link, e};
          ++index->keys.used;
        }
        const std::uint64_t run = link_run_key(x->volume, x->record);
        if (chain.keys.empty() || chain.keys.back() != run) {
          chain.keys.push_back(run);
          chain.firsts.push_back(e);
        }
        chain.tail = e;
      }
    }
    index->valid = true;
  });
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
  // The key index is made for as many keys as entries, so that it does not grow while a reply
  // is read.
  link_index_alloc([&] {
    if (table->index == nullptr) table->index = new KsLinkIndex;
    table->index->reserved = std::max(table->index->reserved, n);
    if (table->index->valid) link_keys_grow(&table->index->keys, n);
  });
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
  KsLinkIndex* index = table->index;
  const KsLinkEntry data{individual, record, volume, link.raw, 0};
  const std::uint32_t home = KsLinkTable_Slot(individual, record, volume);
  KsLinkChain& chain = index->chains[home - 1];
  // Room first, in the index and in the entries: after it nothing can fail, so a shortage of
  // memory leaves the table as it was.
  link_index_alloc([&] {
    link_chain_reserve(&chain);
    link_keys_grow(&index->keys, std::uint64_t{index->keys.used} + 1);
  });
  KsLinkKeySlot* key = link_key_slot(index->keys, individual, record, volume);
  if (key->first != 0) {
    if (key->link == link.raw) return 1;  // already held, as its first value
    for (std::uint32_t e = KsLinkTable_Next(table, individual, record, volume, key->first);
         e != 0; e = KsLinkTable_Next(table, individual, record, volume, e)) {
      if (link_entry(table, e)->link == link.raw) return 1;  // already held
    }
  }
  const bool new_key = key->first == 0;
  const std::uint64_t run_key = link_run_key(volume, record);
  if (link_entry(table, home)->individual == 0) {
    // An empty home slot has no chain yet.
    *link_entry(table, home) = data;
    link_chain_insert(&chain, 0, run_key, home);
    chain.tail = home;
    *key = KsLinkKeySlot{individual, record, volume, link.raw, home};
    ++index->keys.used;
    return 1;
  }
  const std::size_t at = static_cast<std::size_t>(
      std::lower_bound(chain.keys.begin(), chain.keys.end(), run_key) - chain.keys.begin());
  const bool run_found = at < chain.keys.size() && chain.keys[at] == run_key;
  const std::uint32_t n = KsLinkTable_Count(table) + 1;
  link_resize(table, n);
  // The chain's walk stops at the first entry past the key's volume and record (the first of the
  // next run), or at the chain's last entry when nothing follows.
  const std::size_t next_run = run_found ? at + 1 : at;
  if (next_run == chain.keys.size()) {
    link_entry(table, chain.tail)->next = n;
    *link_entry(table, n) = data;
    chain.tail = n;
    if (!run_found) link_chain_insert(&chain, at, run_key, n);
    if (new_key) {
      *key = KsLinkKeySlot{individual, record, volume, link.raw, n};
      ++index->keys.used;
    }
    return 1;
  }
  // The new entry takes the place of the next run's first, whose content moves to the new number.
  const std::uint32_t f = chain.firsts[next_run];
  // f is the first entry of its key too: the key now starts at n.
  link_slot_of_entry(index->keys, *link_entry(table, f), f)->first = n;
  link_take_place(table, f, n, data);
  if (chain.tail == f) chain.tail = n;
  chain.firsts[next_run] = n;
  if (!run_found) link_chain_insert(&chain, at, run_key, f);
  if (new_key) {
    *key = KsLinkKeySlot{individual, record, volume, link.raw, f};
    ++index->keys.used;
  }
  return 1;
}

std::uint32_t KsLinkTable_Next(const KsLinkTable* table, std::uint32_t individual,
                               std::uint32_t record, std::uint16_t volume, std::uint32_t after) {
  const std::uint32_t count = KsLinkTable_Count(table);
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
  std::uint32_t e = 0;
  if (individual != 0 && table->index != nullptr && table->index->valid &&
      KsLinkTable_Count(table) != 0) {
    // The key's slot holds its first value: most keys have only that one.
    const KsLinkKeySlot* key = link_key_slot(table->index->keys, individual, record, volume);
    if (key->first == 0) return false;
    if (key->link == link.raw) return true;
    e = key->first;
  } else {
    e = KsLinkTable_Next(table, individual, record, volume, 0);
    if (e == 0) return false;
    if (link_entry(table, e)->link == link.raw) return true;
  }
  for (e = KsLinkTable_Next(table, individual, record, volume, e); e != 0;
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
