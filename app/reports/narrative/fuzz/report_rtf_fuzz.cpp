// libFuzzer target over the translation of data texts into a report's RTF. The input is split
// into an 8-bit text and a 16-bit one; both are translated with the report's italic groups and
// written between an index group of the target's own and the end of the document. The RTF must
// keep its groups balanced at every point, import without error, and the reader must meet the
// one index word pair written here and no other.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/reports/narrative/rtf_escape.h"
#include "platform/richtext/rtf_import.h"

namespace {

struct Keys {
  int count = 0;
  std::uint32_t last = 0;
};

void sink(void* data, std::uint32_t key, std::int32_t) {
  auto* keys = static_cast<Keys*>(data);
  ++keys->count;
  keys->last = key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t half = size / 2;
  const std::string narrow(reinterpret_cast<const char*>(data), half);
  std::u16string wide;
  for (std::size_t i = half; i + 1 < size; i += 2) {
    wide.push_back(char16_t(data[i] | (data[i + 1] << 8)));
  }
  const RtfMarkers markers{"{\\i ", "}"};
  std::string text;
  RtfEscape_Append(&text, narrow, markers);
  RtfEscape_AppendWide(&text, wide, markers);
  if (!RtfEscape_Balanced(text)) __builtin_trap();
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\pard ";
  rtf += "{\\fs6\\gvxindhi3\\gvxindlo1696}";
  rtf += text;
  rtf += "\\par}";
  if (!RtfEscape_Balanced(rtf)) __builtin_trap();
  pg_ref doc = pgNew({0, 0, 432, 648});
  RtfImportFilter filter;
  Keys keys;
  filter.set_index_key_sink(&sink, &keys);
  if (filter.Open(&rtf, &pgScrapMemoryRead, 0, -1) != kPgNoError) __builtin_trap();
  if (filter.Import(doc, -1, 0xFFFFFF, 1, 0) != kPgNoError) __builtin_trap();
  if (keys.count != 1 || keys.last != 100000) __builtin_trap();
  if (!pgCheckDocument(doc).empty()) __builtin_trap();
  pgDispose(doc);
  return 0;
}
