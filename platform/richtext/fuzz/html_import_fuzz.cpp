// libFuzzer target over the HTML import: the input is a page, read into a new document with
// every option on, then written out as HTML again. Whatever the input, the import must end with
// success and leave a consistent document, and the export must succeed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/richtext/html_export.h"
#include "platform/richtext/html_import.h"

// The filters' sources are compiled into this program as well as into the platform library (see
// the RTF target): the sanitizer's one-definition check would refuse the two copies.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string source(reinterpret_cast<const char*>(data), size);
  pg_ref doc = pgNew({0, 0, 432, 648});
  {
    HtmlImportFilter filter;
    if (filter.Open(&source, &pgScrapMemoryRead, 0, -1) != kPgNoError) __builtin_trap();
    if (filter.Import(doc, -1, 0xFFFFFF, 1, 0) != kPgNoError) __builtin_trap();
  }
  if (!pgCheckDocument(doc).empty()) __builtin_trap();
  std::string out;
  HtmlExportFilter exporter;
  exporter.Open(HFILE_ERROR, &out, nullptr, 0);
  if (exporter.Export(doc, nullptr, 0xFFFFFF, 0) != kPgNoError) __builtin_trap();
  pgDispose(doc);
  return 0;
}
