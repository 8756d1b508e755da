// libFuzzer target over the RTF import: the input is RTF, read into a new document with every
// option on. Whatever the input, the import must end with success and leave a document whose
// runs, records and links are consistent.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/richtext/rtf_import.h"

// The reader's sources are compiled into this program, for their comparisons to guide the
// fuzzer, and are also in the platform library it links: the two copies are the same code, which
// the sanitizer's one-definition check would otherwise refuse at start.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string source(reinterpret_cast<const char*>(data), size);
  pg_ref doc = pgNew({0, 0, 432, 648});
  RtfImportFilter filter;
  if (filter.Open(&source, &pgScrapMemoryRead, 0, -1) != kPgNoError) __builtin_trap();
  if (filter.Import(doc, -1, 0xFFFFFF, 1, 0) != kPgNoError) __builtin_trap();
  if (!pgCheckDocument(doc).empty()) __builtin_trap();
  pgDispose(doc);
  return 0;
}
