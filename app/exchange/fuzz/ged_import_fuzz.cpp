// libFuzzer target over the GEDCOM import: the input is a GEDCOM text, imported into a new family
// file (kept in memory) either as a text held in memory or, when its first byte is odd, as a
// file with its import log beside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/exchange/fuzz/import_fuzz_support.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/gedcom/ged_tags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import_fuzz::StartOnce(Ged_InitModule);
  const bool as_file = size > 0 && (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string ged = import_fuzz::Folder() + "/input.ged";
  if (as_file && !import_fuzz::WriteFile(ged, text.data(), text.size())) return 0;
  import_fuzz::ImportInto([&](FamilyFile* file, const char* family_path) {
    if (as_file) {
      Ged_ImportRun(file, nullptr, file, family_path, ged.c_str(), nullptr, 0, nullptr, nullptr,
                    "");
    } else {
      std::uint32_t record = 0;
      // The text ends at its first NUL, as a text held in memory does.
      Ged_ImportRun(file, nullptr, file, family_path, nullptr, text.c_str(), 1, nullptr, &record,
                    "");
    }
  });
  return 0;
}
