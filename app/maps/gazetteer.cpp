/*
 * Loads a binary place table into memory, checks it as a whole, and answers lookups by id, by
 * 1-based index and by folded name. Parse fills the sorted records and then the key map. Name
 * lookups give indexes, Gazetteer_EntryRecord turns an index into a record, and the hierarchy
 * queries climb parent ids from there. One shared table is loaded on the first Gazetteer_Get and
 * lives until Gazetteer_Free, which leaves earlier pointers into it dangling.
 */
#include "app/maps/gazetteer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "app/maps/place_fold.h"
#include "platform/win/folders.h"

namespace {

constexpr char kMagic[8] = {'G', 'V', 'X', 'G', 'A', 'Z', '1', '\0'};
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kEntrySize = 24;
constexpr std::uint32_t kMaxId = (1u << 24) - 1;
// Indexes run from 1 to the count, so this limit lets each fit the 16-bit values of the key map.
constexpr std::uint32_t kMaxEntries = 65535;
constexpr int kDeepestKind = 6;

// Little-endian whatever the host: bytes 01 02 00 00 give 513. The caller checks that four bytes
// are there.
std::uint32_t ReadU32(const std::string& bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t Fnv1a(const char* data, std::size_t size) {
  std::uint32_t h = 0x811C9DC5u;
  for (std::size_t i = 0; i < size; ++i) {
    h = (h ^ static_cast<unsigned char>(data[i])) * 0x01000193u;
  }
  return h;
}

}  // namespace

struct Gazetteer {
  // Looks keys up by view, so that a lookup copies no key.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view key) const {
      return std::hash<std::u16string_view>{}(key);
    }
  };
  // Must stay unchanged once Parse has run, or the records' text pointers dangle.
  std::string bytes;                     // the file; the records' texts point into it
  std::vector<GazetteerRecord> records;  // in id order: index n is records[n - 1]
  std::unordered_map<std::u16string, std::vector<std::uint16_t>, KeyHash, std::equal_to<>> keys;
};

namespace {

Gazetteer* g_global = nullptr;
ErrorCode g_global_error = 0;

// Binary search, which relies on the strictly rising ids that Parse enforces. Id 0 stands for no
// parent and finds nothing, which is what ends the climbs.
const GazetteerRecord* RecordOf(const Gazetteer* g, std::uint32_t id) {
  if (g == nullptr || id == 0) return nullptr;
  const auto it =
      std::lower_bound(g->records.begin(), g->records.end(), id,
                       [](const GazetteerRecord& r, std::uint32_t v) { return r.id < v; });
  return it != g->records.end() && it->id == id ? &*it : nullptr;
}

// Reads and checks the whole table; false (and nothing kept) at the first fault.
bool Parse(Gazetteer* g) {
  const std::string& b = g->bytes;
  if (b.size() < kHeaderSize || std::memcmp(b.data(), kMagic, sizeof kMagic) != 0) return false;
  const std::uint32_t count = ReadU32(b, 12);
  const std::uint32_t pool_size = ReadU32(b, 16);
  if (count > kMaxEntries || pool_size == 0) return false;
  const std::size_t pool_at = kHeaderSize + std::size_t{count} * kEntrySize;
  // The size must match exactly: 2 entries and a 10-byte pool need 32 + 48 + 10 = 90 bytes.
  if (b.size() != pool_at + pool_size) return false;
  // The checksum covers everything after the header, so the header's own fields rest on the other
  // checks.
  if (ReadU32(b, 20) != Fnv1a(b.data() + kHeaderSize, b.size() - kHeaderSize)) return false;
  // The closing NUL ends any text inside the pool, so an offset below pool_size is enough to make
  // it a valid C string. The opening NUL makes offset 0 the empty text.
  if (b[pool_at] != 0 || b.back() != 0) return false;

  std::vector<GazetteerRecord> records(count);
  const char* pool = b.data() + pool_at;
  for (std::uint32_t n = 0; n < count; ++n) {
    const std::size_t at = kHeaderSize + std::size_t{n} * kEntrySize;
    GazetteerRecord& r = records[n];
    r.id = ReadU32(b, at);
    r.parent = ReadU32(b, at + 4);
    r.kind = static_cast<unsigned char>(b[at + 8]);
    // The kind is the lowest byte of this word; the three bytes above it must be zero.
    const std::uint32_t reserved = ReadU32(b, at + 8) >> 8;
    const std::uint32_t texts[3] = {ReadU32(b, at + 12), ReadU32(b, at + 16), ReadU32(b, at + 20)};
    if (r.id == 0 || r.id > kMaxId || (n > 0 && r.id <= records[n - 1].id) || reserved != 0) {
      return false;
    }
    if (r.kind < kGazetteerCountry || r.kind > kDeepestKind) return false;
    if ((r.kind == kGazetteerCountry) != (r.parent == 0)) return false;
    for (const std::uint32_t t : texts) {
      if (t >= pool_size) return false;
    }
    r.names = pool + texts[0];
    r.code = pool + texts[1];
    r.abbreviations = pool + texts[2];
  }
  // Moved in before the parent check because RecordOf searches g->records.
  g->records = std::move(records);
  // Each parent must be an entry one level up: the levels then exclude loops.
  for (const GazetteerRecord& r : g->records) {
    if (r.parent == 0) continue;
    const GazetteerRecord* parent = RecordOf(g, r.parent);
    if (parent == nullptr || parent->kind != r.kind - 1) {
      g->records.clear();
      return false;
    }
  }
  for (std::uint32_t n = 0; n < count; ++n) {
    const GazetteerRecord& r = g->records[n];
    for (const char* list : {r.names, r.abbreviations}) {
      std::string_view rest(list);
      while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        // Without a bar, find gives npos and substr takes the whole rest. "a|b" yields "a", then
        // "b".
        std::u16string key = PlaceFoldUtf8(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        if (key.empty()) continue;
        std::vector<std::uint16_t>& indexes = g->keys[std::move(key)];
        const auto index = static_cast<std::uint16_t>(n + 1);
        // Entries are visited in index order, so comparing with the last index is enough to list
        // an entry once when several of its texts fold to the same key.
        if (indexes.empty() || indexes.back() != index) indexes.push_back(index);
      }
    }
  }
  return true;
}

}  // namespace

// Never returns null: damaged bytes give an empty table on which lookups find nothing, and only
// the error tells. The caller releases it with Gazetteer_Close.
Gazetteer* Gazetteer_FromBytes(std::string bytes, ErrorCode* error) {
  auto g = std::make_unique<Gazetteer>();
  g->bytes = std::move(bytes);
  const bool good = Parse(g.get());
  if (!good) {
    g->records.clear();
    g->keys.clear();
    g->bytes.clear();
  }
  if (error != nullptr) *error = good ? 0 : kErrGazetteerDamaged;
  return g.release();
}

Gazetteer* Gazetteer_Open(const std::string& path, ErrorCode* error) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file becomes empty bytes, which fail the header check and report the same error
  // as a damaged one.
  if (!in) return Gazetteer_FromBytes(std::string(), error);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Gazetteer_FromBytes(std::move(bytes), error);
}

void Gazetteer_Close(Gazetteer* gazetteer) { delete gazetteer; }

Gazetteer* Gazetteer_Get(HINSTANCE /*module*/) {
  // A failed load also leaves a non-null table, so it is not tried again until Gazetteer_Free.
  if (g_global == nullptr) {
    g_global = Gazetteer_Open(find_data_file(kGazetteerFile), &g_global_error);
  }
  return g_global;
}

void Gazetteer_Free() {
  Gazetteer_Close(g_global);
  g_global = nullptr;
  g_global_error = 0;
}

ErrorCode Gazetteer_LoadError() { return g_global_error; }

std::uint32_t Gazetteer_Count(const Gazetteer* gazetteer) {
  return gazetteer != nullptr ? static_cast<std::uint32_t>(gazetteer->records.size()) : 0;
}

const GazetteerRecord* Gazetteer_EntryRecord(const Gazetteer* gazetteer, std::uint32_t index) {
  if (index == 0 || index > Gazetteer_Count(gazetteer)) return nullptr;
  return &gazetteer->records[index - 1];
}

std::uint32_t Gazetteer_EntryOffset(const Gazetteer* gazetteer, std::uint32_t index) {
  const GazetteerRecord* r = Gazetteer_EntryRecord(gazetteer, index);
  return r != nullptr ? r->id : 0;
}

std::uint32_t Gazetteer_IndexOf(const Gazetteer* gazetteer, std::uint32_t id) {
  const GazetteerRecord* r = RecordOf(gazetteer, id);
  return r != nullptr ? static_cast<std::uint32_t>(r - gazetteer->records.data()) + 1 : 0;
}

int Gazetteer_KindOf(const Gazetteer* gazetteer, std::uint32_t id) {
  if (id == 0) return kGazetteerWorld;
  const GazetteerRecord* r = RecordOf(gazetteer, id);
  return r != nullptr ? r->kind : 0;
}

std::uint32_t Gazetteer_Parent(const Gazetteer* gazetteer, std::uint32_t id) {
  const GazetteerRecord* r = RecordOf(gazetteer, id);
  return r != nullptr ? r->parent : 0;
}

// An entry counts as within itself. Container 0 gives false, since no record has that id.
bool Gazetteer_Within(const Gazetteer* gazetteer, std::uint32_t id, std::uint32_t container) {
  // The levels fall by one at each step up, so the walk ends within kDeepestKind steps.
  for (const GazetteerRecord* r = RecordOf(gazetteer, id); r != nullptr;
       r = RecordOf(gazetteer, r->parent)) {
    if (r->id == container) return true;
  }
  return false;
}

// Climbs from a and stops at the first entry that also holds b, so the result is the closest
// common one: siblings 10 and 11 under 5 give 5. If a itself holds b, the result is a. Entries in
// different countries give 0.
std::uint32_t Gazetteer_SameRegion(const Gazetteer* gazetteer, std::uint32_t a, std::uint32_t b) {
  if (RecordOf(gazetteer, a) == nullptr || RecordOf(gazetteer, b) == nullptr) return 0;
  for (const GazetteerRecord* r = RecordOf(gazetteer, a); r != nullptr;
       r = RecordOf(gazetteer, r->parent)) {
    if (Gazetteer_Within(gazetteer, b, r->id)) return r->id;
  }
  return 0;
}

// The key must already be folded as PlaceFoldUtf8 does it. The list holds rising 1-based indexes,
// not ids, and belongs to the table.
const std::vector<std::uint16_t>* Gazetteer_FindFolded(const Gazetteer* gazetteer,
                                                       std::u16string_view key) {
  if (gazetteer == nullptr || key.empty()) return nullptr;
  const auto it = gazetteer->keys.find(key);
  return it != gazetteer->keys.end() ? &it->second : nullptr;
}
