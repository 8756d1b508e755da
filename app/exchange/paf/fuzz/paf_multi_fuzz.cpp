// libFuzzer target over the five-file import: the input's first eight bytes are the lengths of the
// first four files (16 bits each, the fifth takes the rest, all cut to what the input holds),
// and the files are the bytes that follow, imported straight into a new family file.
#include <cstddef>
#include <cstdint>

#include "app/exchange/fuzz/import_fuzz_support.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/paf/paf_import.h"
#include "wrapper/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import_fuzz::StartOnce(Ged_InitModule);
  static const char* const kNames[5] = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "NOTES2.DAT",
                                        "NAMADD2.DAT"};
  std::size_t at = size < 8 ? size : 8;
  for (int i = 0; i < 5; ++i) {
    std::size_t length = size - at;
    if (i < 4) {
      const std::size_t wanted =
          2 * i + 1 < int(size) ? std::size_t(data[2 * i] | (data[2 * i + 1] << 8)) : 0;
      if (wanted < length) length = wanted;
    }
    import_fuzz::WriteFile(import_fuzz::Folder() + "/" + kNames[i], data + at, length);
    at += length;
  }
  import_fuzz::ImportInto([](FamilyFile* file, const char* family_path) {
    char path[kMaxPath];
    std::snprintf(path, sizeof path, "%s/INDIV2.DAT", import_fuzz::Folder().c_str());
    if (!Paf_IsMultiFile(path)) __builtin_trap();
    Paf_ImportMulti(file, nullptr, file, path, family_path, 0, nullptr, nullptr);
  });
  return 0;
}
