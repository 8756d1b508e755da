// libFuzzer target over the single-file import. A real database is mostly zeros between its
// records, so the input is spread into one: its first 4096 bytes are the header and directory,
// the next 64 the start of the first section's block map, and each further 1024 bytes the start
// of the next 8192-byte block. The file is probed and imported straight into a new family file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/exchange/fuzz/import_fuzz_support.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/paf/paf_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import_fuzz::StartOnce(Ged_InitModule);
  constexpr std::size_t kHead = 4096, kMap = 64, kBlock = 8192, kBlockInput = 1024;
  std::vector<std::uint8_t> file(kHead + kBlock, 0);
  std::size_t at = 0;
  auto take = [&](std::size_t to, std::size_t count) {
    const std::size_t n = size - at < count ? size - at : count;
    if (n > 0) std::memcpy(file.data() + to, data + at, n);
    at += n;
  };
  take(0, kHead);
  take(kHead, kMap);
  while (at < size) {
    const std::size_t block = file.size();
    file.resize(block + kBlock, 0);
    take(block, kBlockInput);
  }
  const std::string path = import_fuzz::Folder() + "/tree.paf";
  import_fuzz::WriteFile(path, file.data(), file.size());
  import_fuzz::ImportInto([&](FamilyFile* file_in, const char* family_path) {
    if (!Paf_IsSingleFile(path.c_str())) return;
    Paf_ImportSingle(file_in, nullptr, file_in, path.c_str(), family_path, 0, nullptr, nullptr);
  });
  return 0;
}
