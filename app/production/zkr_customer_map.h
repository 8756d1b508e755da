// The customer map: for every customer number a short key made from the customer's last name and
// postal code, so that data entry can check a customer number a submitter gives against the
// submission's own name and address. The map is made in the office, copied into the program
// folder under the name of text 9038, and read here; the data-entry stage keeps it open for its
// whole run.
//
// The file, little-endian:
//   offset  width  field
//        0      4  signature: the bytes 'F' 0 'C' 0
//        4    u32  version 0x00010000
//        8    u32  last mailing: the highest mailing number the map covers (not 0, not all bits)
//       12    u32  first customer number (not 0)
//       16    u32  count of keys
//       20  8 x n  keys: the key of customer number first + i at 20 + 8 i
// The map is copied between machines, so every number of the header is checked against the
// file's size before a key is read: a file shorter than its header is FILE_READ; a wrong
// signature or version, a first number or last mailing the rules refuse, more keys than the file
// holds or numbers past the 32-bit range are FILE_BAD. The reader never writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/production/zkr_error.h"
#include "app/production/zkr_submission.h"

constexpr unsigned kZkrTextCustomerMap = 9038;  // the map's file name
constexpr std::uint32_t kCustomerMapVersion = 0x00010000;
constexpr int kCustomerMapHeaderSize = 20;
constexpr int kCustomerKeyLength = 8;

// A key: 8 characters (blanks where the name or postal code is short) and a NUL. "00000000" is no
// key: a failed read, or a record without the parts a key is made of.
struct CustomerKey {
  char text[kCustomerKeyLength + 1] = "00000000";
};
bool CustomerKey_IsNone(const CustomerKey& key);
bool CustomerKey_Equal(const CustomerKey& a, const CustomerKey& b);

// The open map. Closed: fd -1, open false.
struct CustomerMap {
  std::uint32_t last_mailing = 0;
  std::uint32_t first = 0;  // the first and the last customer number the map holds
  std::uint32_t last = 0;   // first + count - 1
  int fd = -1;
  bool open = false;
  std::uint32_t key_start = kCustomerMapHeaderSize;
};

// The map's path: the program folder and text 9038.
std::string CustomerMap_Path();

// Opens the map for exclusive reading (a map left open is closed first). With a lowest mailing
// number above 0, a map whose last mailing is below it is CUSTOMER_OUTDATED. 0 or the class, with
// the file name (text 9038) as reference; on a failure the map stays closed.
ZkrError CustomerMap_Open(CustomerMap* map, std::int64_t lowest_mailing);
// Closing a closed map does nothing.
ZkrError CustomerMap_Close(CustomerMap* map);
// The key of a customer number into *key; a closed map or a number the map does not hold is
// FILE_READ. On a failure *key is "00000000" and the class is remembered with the file name.
ZkrError CustomerMap_GetKey(const CustomerMap* map, std::int64_t number, CustomerKey* key);
// The first customer number from `start` on (0: the map's first) whose key equals the given one;
// 0 for none, for a closed map and for a start outside the map.
std::uint32_t CustomerMap_FindKey(const CustomerMap* map, const CustomerKey& key,
                                  std::uint32_t start);
// The last mailing the map covers; -1 when it is closed.
std::int64_t CustomerMap_LastMailing(const CustomerMap* map);

// A record's key: the first three characters of the last name, then the first five of the ZIP
// code (of the country when the ZIP code is empty), upper-cased, blanks where they run short.
// "00000000" without a last name, or without a ZIP code when zip_required.
CustomerKey CustomerMap_MakeKey(const SubmissionRecord& record, bool zip_required);

// Writes a map of the keys for the numbers first, first + 1, ... to path (created or replaced),
// as the office makes it. Numbers the reader would refuse (a last mailing of 0 or all bits, a
// first number of 0, numbers past the 32-bit range) are FILE_BAD before the file is touched; a
// write that fails removes the file.
ZkrError CustomerMap_Write(const char* path, std::uint32_t last_mailing, std::uint32_t first,
                           const std::vector<CustomerKey>& keys);

// Test seam: the folder the map is read from (null: the program folder again).
void zkr_customer_map_set_folder(const char* folder);
