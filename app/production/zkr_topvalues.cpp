#include "app/production/zkr_topvalues.h"

#include <cstring>
#include <new>

#include "platform/le_bytes.h"
#include "platform/win/nls.h"
#include "wrapper/locale.h"

namespace {

bool topvalues_kind_valid(int kind) {
  return kind == kTopValuesText || kind == kTopValuesByte || kind == kTopValuesShort ||
         kind == kTopValuesLong;
}

unsigned char* topvalues_key_at(TopValues* table, std::uint32_t i) {
  return table->keys.data() + static_cast<std::size_t>(i) * kTopValuesKeySize;
}
const unsigned char* topvalues_key_at(const TopValues* table, std::uint32_t i) {
  return table->keys.data() + static_cast<std::size_t>(i) * kTopValuesKeySize;
}

ZkrError topvalues_add_value(TopValues* table, int kind, const char* text, std::uint32_t number) {
  if (table->kind != kind) return kZkrCommonTypeInvalid;
  if (kind == kTopValuesText && std::strlen(text) > static_cast<std::size_t>(kTopValuesTextMax)) {
    return kZkrCommonDataInvalid;
  }
  unsigned char key[kTopValuesKeySize];
  TopValues_MakeKey(key, text, number, kind);
  return TopValues_Add(table, key);
}

// The getters' common road: the kind, the rank's range, ranking on demand, then the cached key.
ZkrError topvalues_cached(TopValues* table, int kind, int rank, const unsigned char** key) {
  if (table->kind != kind) return kZkrCommonTypeInvalid;
  if (rank < 0 || rank > kTopValuesCacheKeys) return kZkrCommonTooFewMost;
  if (table->cache_count < 0 && TopValues_Rank(table) == 0) return kZkrCommonCantMost;
  if (rank >= table->cache_count) return kZkrCommonTooFewMost;
  *key = table->cache[rank];
  return kZkrNone;
}

}  // namespace

ZkrError TopValues_Init(TopValues* table, int kind) {
  *table = TopValues{};
  if (!topvalues_kind_valid(kind)) return kZkrCommonTypeInvalid;
  table->kind = static_cast<std::uint16_t>(kind);
  return kZkrNone;
}

ZkrError TopValues_Free(TopValues* table) {
  std::vector<unsigned char>().swap(table->keys);
  std::vector<std::uint32_t>().swap(table->counts);
  table->count = 0;
  table->capacity = 0;
  return kZkrNone;
}

ZkrError TopValues_AddText(TopValues* table, const char* text) {
  return topvalues_add_value(table, kTopValuesText, text != nullptr ? text : "", 0);
}
ZkrError TopValues_AddByte(TopValues* table, std::uint8_t value) {
  return topvalues_add_value(table, kTopValuesByte, nullptr, value);
}
ZkrError TopValues_AddShort(TopValues* table, std::uint16_t value) {
  return topvalues_add_value(table, kTopValuesShort, nullptr, value);
}
ZkrError TopValues_AddLong(TopValues* table, std::uint32_t value) {
  return topvalues_add_value(table, kTopValuesLong, nullptr, value);
}

ZkrError TopValues_GetText(TopValues* table, int rank, char* text) {
  const unsigned char* key = nullptr;
  const ZkrError result = topvalues_cached(table, kTopValuesText, rank, &key);
  if (result == kZkrNone) {
    std::memcpy(text, key, kTopValuesTextMax);
    text[kTopValuesTextMax] = '\0';
  }
  return result;
}
ZkrError TopValues_GetByte(TopValues* table, int rank, std::uint8_t* value) {
  const unsigned char* key = nullptr;
  const ZkrError result = topvalues_cached(table, kTopValuesByte, rank, &key);
  if (result == kZkrNone) *value = key[0];
  return result;
}
ZkrError TopValues_GetShort(TopValues* table, int rank, std::uint16_t* value) {
  const unsigned char* key = nullptr;
  const ZkrError result = topvalues_cached(table, kTopValuesShort, rank, &key);
  if (result == kZkrNone) *value = static_cast<std::uint16_t>(Le_Get32(key));
  return result;
}
ZkrError TopValues_GetLong(TopValues* table, int rank, std::uint32_t* value) {
  const unsigned char* key = nullptr;
  const ZkrError result = topvalues_cached(table, kTopValuesLong, rank, &key);
  if (result == kZkrNone) *value = Le_Get32(key);
  return result;
}

void TopValues_MakeKey(unsigned char* key, const char* text, std::uint32_t number, int kind) {
  std::memset(key, 0, kTopValuesKeySize);
  switch (kind) {
    case kTopValuesText:
      if (text != nullptr) std::memcpy(key, text, strnlen(text, kTopValuesTextMax));
      break;
    case kTopValuesByte:
      key[0] = static_cast<unsigned char>(number);
      break;
    case kTopValuesShort:
      Le_Put32(key, 0, number & 0xFFFFu);
      break;
    default:
      Le_Put32(key, 0, number);
  }
}

int TopValues_CompareKeys(const unsigned char* a, const unsigned char* b, int kind) {
  switch (kind) {
    case kTopValuesText: {
      // Keys are cut at 63 characters, so both texts end inside their 64 bytes.
      const char* ta = reinterpret_cast<const char*>(a);
      const char* tb = reinterpret_cast<const char*>(b);
      return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, ta,
                                  static_cast<int>(strnlen(ta, kTopValuesTextMax)), tb,
                                  static_cast<int>(strnlen(tb, kTopValuesTextMax)));
    }
    case kTopValuesByte:
      return static_cast<int>(a[0]) - static_cast<int>(b[0]);
    default: {
      const std::uint32_t x = Le_Get32(a);
      const std::uint32_t y = Le_Get32(b);
      return x < y ? -1 : x > y ? 1 : 0;
    }
  }
}

std::uint32_t TopValues_Find(const TopValues* table, const unsigned char* key) {
  std::uint32_t low = 0;
  std::uint32_t high = table->count;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    const int c = TopValues_CompareKeys(topvalues_key_at(table, mid), key, table->kind);
    if (c == 0) return mid;
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

ZkrError TopValues_Add(TopValues* table, const unsigned char* key) {
  ErrorFrame frame;
  std::uint32_t at = 0;
  const ErrorCode code = frame.Run([&] {
    // Counting a file's values mostly meets them in order: the end is tried first.
    const bool past_end =
        table->count > 0 &&
        TopValues_CompareKeys(topvalues_key_at(table, table->count - 1), key, table->kind) < 0;
    at = past_end ? table->count : TopValues_Find(table, key);
  });
  if (code != 0) return Zkr_Failed(code, kZkrCommonDataInvalid, nullptr);
  if (at == table->count ||
      TopValues_CompareKeys(topvalues_key_at(table, at), key, table->kind) != 0) {
    if (table->count == table->capacity) {
      try {
        const std::uint32_t capacity = table->capacity + kTopValuesGrowth;
        table->keys.resize(static_cast<std::size_t>(capacity) * kTopValuesKeySize);
        table->counts.resize(capacity);
        table->capacity = capacity;
      } catch (const std::bad_alloc&) {
        return kZkrCommonDataInvalid;
      }
    }
    unsigned char* from = topvalues_key_at(table, at);
    std::memmove(from + kTopValuesKeySize, from,
                 static_cast<std::size_t>(table->count - at) * kTopValuesKeySize);
    std::memmove(table->counts.data() + at + 1, table->counts.data() + at,
                 static_cast<std::size_t>(table->count - at) * sizeof(std::uint32_t));
    std::memcpy(from, key, kTopValuesKeySize);
    table->counts[at] = 0;
    ++table->count;
    table->cache_count = -1;
  }
  ++table->counts[at];
  return kZkrNone;
}

int TopValues_Rank(TopValues* table) {
  if (table->count == 0) return 0;
  std::uint32_t counts[kTopValuesCacheKeys] = {};
  std::uint32_t positions[kTopValuesCacheKeys] = {};
  for (std::uint32_t i = 0; i < table->count; ++i) {
    const std::uint32_t c = table->counts[i];
    // A key goes behind every key of its count already listed: equal counts keep key order.
    int place = kTopValuesCacheKeys;
    while (place > 0 && c > counts[place - 1]) --place;
    if (place >= kTopValuesCacheKeys) continue;
    for (int j = kTopValuesCacheKeys - 1; j > place; --j) {
      counts[j] = counts[j - 1];
      positions[j] = positions[j - 1];
    }
    counts[place] = c;
    positions[place] = i;
  }
  int n = table->count < static_cast<std::uint32_t>(kTopValuesCacheKeys)
              ? static_cast<int>(table->count)
              : kTopValuesCacheKeys;
  while (n > 2 && counts[n - 1] < kTopValuesKeepCount) --n;
  std::memset(table->cache, 0, sizeof table->cache);
  for (int i = 0; i < n; ++i) {
    std::memcpy(table->cache[i], topvalues_key_at(table, positions[i]), kTopValuesKeySize);
  }
  table->cache_count = static_cast<std::int16_t>(n);
  return 1;
}

void TopValues_Encode(const TopValues& table, unsigned char* bytes) {
  std::memset(bytes, 0, kTopValuesBytes);
  // The arrays live only in this process: their words are written as 0.
  Le_Put32(bytes, kTopValuesAtKeys, 0);
  Le_Put32(bytes, kTopValuesAtCounts, 0);
  Le_Put32(bytes, kTopValuesAtCount, table.count);
  Le_Put32(bytes, kTopValuesAtCapacity, table.capacity);
  Le_Put16(bytes, kTopValuesAtKind, table.kind);
  std::memcpy(bytes + kTopValuesAtCache, table.cache, sizeof table.cache);
  Le_Put16(bytes, kTopValuesAtCacheCount, static_cast<std::uint16_t>(table.cache_count));
}

ZkrError TopValues_Decode(const unsigned char* bytes, TopValues* table) {
  *table = TopValues{};
  const std::uint32_t count = Le_Get32(bytes, kTopValuesAtCount);
  const std::uint32_t capacity = Le_Get32(bytes, kTopValuesAtCapacity);
  const int kind = Le_Get16(bytes, kTopValuesAtKind);
  const auto cache_count = static_cast<std::int16_t>(Le_Get16(bytes, kTopValuesAtCacheCount));
  if (!topvalues_kind_valid(kind) || count > capacity || cache_count < -1 ||
      cache_count > kTopValuesCacheKeys) {
    return kZkrTreeInfoCorrupt;
  }
  table->kind = static_cast<std::uint16_t>(kind);
  std::memcpy(table->cache, bytes + kTopValuesAtCache, sizeof table->cache);
  // A text key read from a file ends inside its 64 bytes whatever the file holds.
  if (kind == kTopValuesText) {
    for (auto& key : table->cache) key[kTopValuesTextMax] = 0;
  }
  table->cache_count = cache_count;
  return kZkrNone;
}
