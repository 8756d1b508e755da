// libFuzzer target over the DOS-format import: the input is a DOS family file, probed, read into
// the staging tables and, when the read succeeds, built straight into a new family file kept in
// memory. The read may refuse it only with 106, 107 or 109.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/fuzz/import_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import_fuzz::StartOnce();
  const std::string dos = import_fuzz::Folder() + "/input.dos";
  if (!import_fuzz::WriteFile(dos, data, size)) return 0;
  if (DosImport_Open(dos.c_str()) == 0) return 0;
  bool read = false;
  const ErrorCode code = import_fuzz::ImportInto([&](FamilyFile* file, const char*) {
    DosImport_Run(dos.c_str());
    read = true;
    DosImport_BuildFile(nullptr, nullptr, file, 0, dos.c_str());
  });
  // A refused file is refused for a reason of its own.
  if (code != 0 && !read && code != kErrDosNotDosFile && code != kErrDosUnreadable &&
      code != kErrDosBadLinks) {
    __builtin_trap();
  }
  DosImport_FreeTables();
  return 0;
}
