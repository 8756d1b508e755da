// libFuzzer target over the customer map: any bytes are the map file an operator copied in. A map
// that opens must hold every key its header counts; every key of it reads, none past its end, and
// a key found is the key read for that number. A map that does not open stays closed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/production/zkr_customer_map.h"
#include "app/production/zkr_strings.h"
#include "wrapper/error.h"

namespace {

// Keys read at each end of an open map.
constexpr std::uint32_t kKeysRead = 16;

// The run's own folder, removed when the run ends.
char fuzz_folder_name[] = "/tmp/customer_map_fuzz_XXXXXX";

const char* fuzz_folder() {
  static const char* folder = [] {
    const char* made = mkdtemp(fuzz_folder_name);
    if (made == nullptr) std::abort();
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(fuzz_folder_name, error);
    });
    return made;
  }();
  return folder;
}

void fuzz_check_key(const CustomerMap& map, std::uint32_t number) {
  CustomerKey key;
  if (CustomerMap_GetKey(&map, number, &key) != kZkrNone) __builtin_trap();
  const std::uint32_t found = CustomerMap_FindKey(&map, key, number);
  if (found != number) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    ErrorFrame frame;
    frame.Run([] { ZkrStringLib_Load(); });
    ErrorClear();
    zkr_customer_map_set_folder(fuzz_folder());
    return true;
  }();
  (void)started;
  const std::string path = CustomerMap_Path();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  CustomerMap map;
  const ZkrError opened = CustomerMap_Open(&map, size > 0 ? data[0] : 0);
  if (opened != kZkrNone) {
    if (map.open || map.fd != -1 || CustomerMap_LastMailing(&map) != -1) __builtin_trap();
    return 0;
  }
  if (map.last >= map.first) {
    const std::uint64_t keys = std::uint64_t{map.last} - map.first + 1;
    if (kCustomerMapHeaderSize + keys * kCustomerKeyLength > size) __builtin_trap();
    for (std::uint64_t i = 0; i < keys && i < kKeysRead; ++i) {
      fuzz_check_key(map, static_cast<std::uint32_t>(map.first + i));
    }
    fuzz_check_key(map, map.last);
  }
  CustomerKey key;
  if (CustomerMap_GetKey(&map, std::int64_t{map.last} + 1, &key) != kZkrFileRead ||
      !CustomerKey_IsNone(key)) {
    __builtin_trap();
  }
  if (CustomerMap_Close(&map) != kZkrNone || map.open) __builtin_trap();
  return 0;
}
