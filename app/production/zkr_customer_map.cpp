/*
 * Reads and writes a file of eight-character customer keys in which the customer number alone
 * decides where a key lies. CustomerMap_Open checks the header against the file's size and fills
 * the CustomerMap only when every check passes; CustomerMap_GetKey and CustomerMap_FindKey then
 * read from the open descriptor and keep no keys in memory. CustomerMap_MakeKey builds a
 * comparable key from a submission record, and CustomerMap_Write applies the reader's own limits
 * before it makes a file. Failures raised inside Zkr_Run come back as a ZkrError, while
 * CustomerMap_FindKey answers 0.
 */
#include "app/production/zkr_customer_map.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/names/ansi_chars.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_volume_file.h"
#include "platform/le_bytes.h"
#include "platform/win/folders.h"

namespace {

// The header's fields.
constexpr std::size_t kMapSignature = 0;
constexpr std::size_t kMapVersion = 4;
constexpr std::size_t kMapLastMailing = 8;
constexpr std::size_t kMapFirst = 12;
constexpr std::size_t kMapCount = 16;
constexpr unsigned char kMapSignatureBytes[4] = {0x46, 0x00, 0x43, 0x00};
constexpr std::uint32_t kMapNoMailing = 0xFFFFFFFFu;
// Must stay equal to the starting value of CustomerKey::text, because CustomerKey_IsNone
// recognises an unfilled key by these eight characters.
constexpr const char* kNoKey = "00000000";
// Keys FindKey reads at once.
constexpr std::size_t kFindBlock = 512;

// Shared by CustomerMap_Path and zkr_customer_map_set_folder; while it is empty the map is looked
// for in the program folder.
std::string& map_folder() {
  static std::string folder;
  return folder;
}

[[noreturn]] void map_raise(ZkrError error_class) { Zkr_Error(error_class, __FILE__, __LINE__); }

[[noreturn]] void map_raise_file(ZkrError default_class) {
  map_raise(Zkr_DosErrorClass(default_class));
}

// The map's file name, the reference of every failure.
std::string map_name() { return Zkr_String(kZkrTextCustomerMap); }

// The highest customer number a map of count keys from first holds, when it is a 32-bit number.
bool map_last_number(std::uint32_t first, std::uint64_t count, std::uint32_t* last) {
  // With 0 refused, CustomerMap_FindKey can use 0 for "none", and the last number of an empty map
  // cannot wrap: first 1 with no keys gives last 0, so every lookup falls outside the range.
  if (first == 0) return false;
  // Added in 64 bits so that the test below sees an overflow: first 0xFFFFFFFF with one key
  // passes, with two keys it is refused.
  const std::uint64_t end = std::uint64_t{first} + count;  // one past the last
  if (end - 1 > 0xFFFFFFFFu) return false;
  *last = static_cast<std::uint32_t>(end - 1);
  return true;
}

bool map_mailing_allowed(std::uint32_t mailing) { return mailing != 0 && mailing != kMapNoMailing; }

void key_set(CustomerKey* key, const unsigned char* bytes) {
  std::memcpy(key->text, bytes, kCustomerKeyLength);
  key->text[kCustomerKeyLength] = '\0';
}

// Up to `count` characters of text, upper-cased, into key positions from `at`.
void key_put(CustomerKey* key, int at, const char* text, int count) {
  // The end of a short text stops the copy and leaves the blanks CustomerMap_MakeKey put there.
  for (int i = 0; i < count && text[i] != '\0'; ++i) {
    key->text[at + i] = static_cast<char>(names::Ansi_Upper(static_cast<unsigned char>(text[i])));
  }
}

}  // namespace

bool CustomerKey_IsNone(const CustomerKey& key) {
  return std::memcmp(key.text, kNoKey, kCustomerKeyLength) == 0;
}

bool CustomerKey_Equal(const CustomerKey& a, const CustomerKey& b) {
  return std::memcmp(a.text, b.text, kCustomerKeyLength) == 0;
}

std::string CustomerMap_Path() {
  const std::string name = map_name();
  if (!map_folder().empty()) return map_folder() + "/" + name;
  // The program folder's files are found without regard to case; a missing map is looked for
  // under its own name, where the open then fails.
  const std::string found = find_data_file(name);
  return found.empty() ? data_folder() + "/" + name : found;
}

ZkrError CustomerMap_Open(CustomerMap* map, std::int64_t lowest_mailing) {
  // A descriptor still held would be lost when the map is reset below.
  if (map->fd >= 0) ZkrVolume_Drop(&map->fd);
  *map = CustomerMap{};
  const std::string name = map_name();
  int fd = -1;
  // Filled apart from *map and copied there only after success, so a failed open leaves the
  // caller's map closed.
  CustomerMap opened;
  const ZkrError result = Zkr_Run(kZkrUnknown, name.c_str(), [&] {
    const std::string path = CustomerMap_Path();
    fd = Zkr_OpenRetry(path.c_str(), kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
    if (fd < 0) map_raise_file(kZkrFileRead);
    struct stat st {};
    if (fstat(fd, &st) != 0) map_raise_file(kZkrFileRead);
    unsigned char header[kCustomerMapHeaderSize];
    // A short file or a short read sets no errno; clearing it keeps an earlier call's error from
    // deciding the class.
    errno = 0;
    // The size test also keeps the subtraction for the key room below from going negative.
    if (st.st_size < kCustomerMapHeaderSize ||
        pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
      map_raise_file(kZkrFileRead);
    }
    if (std::memcmp(header + kMapSignature, kMapSignatureBytes, sizeof kMapSignatureBytes) != 0 ||
        Le_Get32(header, kMapVersion) != kCustomerMapVersion) {
      map_raise(kZkrFileBad);
    }
    opened.first = Le_Get32(header, kMapFirst);
    opened.last_mailing = Le_Get32(header, kMapLastMailing);
    if (opened.first == 0 || !map_mailing_allowed(opened.last_mailing)) map_raise(kZkrFileBad);
    // The keys the header counts must lie within the file and their numbers within 32 bits.
    const std::uint64_t count = Le_Get32(header, kMapCount);
    // Whole keys that fit after the header: a file of 100 bytes has room for (100 - 20) / 8 = 10.
    // Bytes past the counted keys are accepted.
    const std::uint64_t room =
        static_cast<std::uint64_t>(st.st_size - kCustomerMapHeaderSize) / kCustomerKeyLength;
    if (count > room || !map_last_number(opened.first, count, &opened.last)) {
      map_raise(kZkrFileBad);
    }
    if (lowest_mailing > 0 && opened.last_mailing < lowest_mailing) {
      map_raise(kZkrCustomerOutdated);
    }
  });
  if (result != kZkrNone) {
    ZkrVolume_Drop(&fd);
    return result;
  }
  opened.fd = fd;
  opened.open = true;
  opened.key_start = kCustomerMapHeaderSize;
  *map = opened;
  return kZkrNone;
}

ZkrError CustomerMap_Close(CustomerMap* map) {
  const std::string name = map_name();
  const ZkrError result = Zkr_Run(kZkrUnknown, name.c_str(), [&] {
    map->open = false;
    ZkrVolume_Close(&map->fd, kZkrFileRead);
  });
  // Repeated outside the guarded block, so the map counts as closed even when the close itself
  // fails.
  map->fd = -1;
  map->open = false;
  return result;
}

ZkrError CustomerMap_GetKey(const CustomerMap* map, std::int64_t number, CustomerKey* key) {
  *key = CustomerKey{};
  const std::string name = map_name();
  return Zkr_Run(kZkrUnknown, name.c_str(), [&] {
    // The number is signed and 64 bits wide, so a negative or oversized one fails this range test
    // instead of wrapping into a valid position.
    if (!map->open || map->fd < 0 || number < map->first || number > map->last) {
      map_raise(kZkrFileRead);
    }
    // With first 1000, number 1003 lies at 20 + 3 x 8 = 44.
    const off_t at = static_cast<off_t>(map->key_start) +
                     static_cast<off_t>(number - map->first) * kCustomerKeyLength;
    unsigned char bytes[kCustomerKeyLength];
    errno = 0;
    if (pread(map->fd, bytes, sizeof bytes, at) != static_cast<ssize_t>(sizeof bytes)) {
      map_raise_file(kZkrFileRead);
    }
    key_set(key, bytes);
  });
}

std::uint32_t CustomerMap_FindKey(const CustomerMap* map, const CustomerKey& key,
                                  std::uint32_t start) {
  if (!map->open || map->fd < 0) return 0;
  if (start == 0) start = map->first;
  if (start < map->first || start > map->last) return 0;
  unsigned char block[kFindBlock * kCustomerKeyLength];
  // Wider than the map's numbers, so that the loop can step past a last number of 0xFFFFFFFF and
  // end.
  std::uint64_t number = start;
  while (number <= map->last) {
    // The final block is cut to the keys left, since a read past them would come up short and
    // count as a failure.
    const std::uint64_t keys = std::min<std::uint64_t>(kFindBlock, map->last - number + 1);
    const off_t at = static_cast<off_t>(map->key_start) +
                     static_cast<off_t>(number - map->first) * kCustomerKeyLength;
    const std::size_t bytes = static_cast<std::size_t>(keys) * kCustomerKeyLength;
    if (pread(map->fd, block, bytes, at) != static_cast<ssize_t>(bytes)) return 0;
    for (std::uint64_t i = 0; i < keys; ++i) {
      if (std::memcmp(block + i * kCustomerKeyLength, key.text, kCustomerKeyLength) == 0) {
        return static_cast<std::uint32_t>(number + i);
      }
    }
    number += keys;
  }
  return 0;
}

std::int64_t CustomerMap_LastMailing(const CustomerMap* map) {
  return map->open ? std::int64_t{map->last_mailing} : -1;
}

CustomerKey CustomerMap_MakeKey(const SubmissionRecord& record, bool zip_required) {
  CustomerKey key;
  // The key still holds its starting "00000000" here, which is what a caller gets for a record
  // that cannot be matched.
  if (record.last_name[0] == '\0') return key;
  const char* place = record.zip;
  if (place[0] == '\0') {
    if (zip_required) return key;
    place = record.country;
  }
  // Blanks first, then the two parts at fixed positions: last name "Vo" with ZIP code "84101-22"
  // gives "VO 84101".
  std::memset(key.text, ' ', kCustomerKeyLength);
  key_put(&key, 0, record.last_name, 3);
  key_put(&key, 3, place, 5);
  return key;
}

ZkrError CustomerMap_Write(const char* path, std::uint32_t last_mailing, std::uint32_t first,
                           const std::vector<CustomerKey>& keys) {
  std::uint32_t last = 0;
  if (!map_mailing_allowed(last_mailing) || !map_last_number(first, keys.size(), &last)) {
    Zkr_SetErrorText(kZkrFileBad, path);
    return kZkrFileBad;
  }
  std::vector<unsigned char> bytes(kCustomerMapHeaderSize + keys.size() * kCustomerKeyLength);
  std::memcpy(bytes.data() + kMapSignature, kMapSignatureBytes, sizeof kMapSignatureBytes);
  Le_Put32(bytes.data(), kMapVersion, kCustomerMapVersion);
  Le_Put32(bytes.data(), kMapLastMailing, last_mailing);
  Le_Put32(bytes.data(), kMapFirst, first);
  // Fits 32 bits: first is at least 1 and the last number was checked, so there are at most
  // 0xFFFFFFFF keys.
  Le_Put32(bytes.data(), kMapCount, static_cast<std::uint32_t>(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::memcpy(bytes.data() + kCustomerMapHeaderSize + i * kCustomerKeyLength, keys[i].text,
                kCustomerKeyLength);
  }
  int fd = -1;
  const ZkrError result = Zkr_Run(kZkrFileWrite, path, [&] {
    fd = Zkr_OpenRetry(path, kZkrOpenCreate | kZkrOpenExclusive, kZkrRetryPause);
    if (fd < 0) map_raise_file(kZkrFileCreate);
    std::size_t done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from what was written.
    while (done < bytes.size()) {
      const long n = Zkr_WriteRetry(
          fd, bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done), kZkrRetryPause);
      if (n <= 0) map_raise_file(kZkrFileWrite);
      done += static_cast<std::size_t>(n);
    }
    // Closed inside the guarded block so that an error on closing also fails the write and removes
    // the file.
    ZkrVolume_Close(&fd, kZkrFileWrite);
  });
  if (result != kZkrNone) {
    ZkrVolume_Drop(&fd);
    unlink(path);
  }
  return result;
}

void zkr_customer_map_set_folder(const char* folder) {
  map_folder() = folder != nullptr ? folder : "";
}
