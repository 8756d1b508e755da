// libFuzzer target over the document's own file form: the input is a saved document, read with
// the bounded reader. Whatever the input, it is refused or read into a consistent document, and
// a document read is saved and read again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/richtext/engine_doc.h"

extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace {

int read_into(const std::string& bytes, pg_ref doc) {
  EngineDocImportFilter filter;
  std::string source = bytes;
  const int status = filter.Open(&source, &pgScrapMemoryRead, 0, -1);
  return status != kPgNoError ? status : filter.Import(doc, -1, 0xFFFFFF, 1, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  pg_ref doc = pgNew({0, 0, 432, 648});
  if (read_into(source, doc) == kPgNoError) {
    if (!pgCheckDocument(doc).empty()) __builtin_trap();
    const std::string saved = pgSaveDocBytes(doc);
    pg_ref again = pgNew({0, 0, 432, 648});
    if (read_into(saved, again) != kPgNoError) __builtin_trap();
    if (pgSaveDocBytes(again) != saved) __builtin_trap();
    pgDispose(again);
  } else if (pgTextSize(doc) != 0) {
    __builtin_trap();  // a refused file leaves nothing behind
  }
  pgDispose(doc);
  return 0;
}
