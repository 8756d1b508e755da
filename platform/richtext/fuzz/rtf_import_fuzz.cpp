// libFuzzer target over the RTF import: the input is RTF, read into a new document with every
// option on. Whatever the input, the import must end with success and leave a document whose
// runs, records and links are consistent.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/richtext/rtf_import.h"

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
