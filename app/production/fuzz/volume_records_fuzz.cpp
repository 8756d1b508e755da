// libFuzzer target over a volume's stored records: any bytes are read as a contents record and
// as an index record, and the records that read are written as their text lines. A damaged table
// must be refused, and no line may run past its limit or hold a tab inside a column.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/production/zkr_booklist.h"
#include "app/production/zkr_contents.h"
#include "app/production/zkr_index_record.h"
#include "app/production/zkr_strings.h"
#include "platform/le_bytes.h"
#include "wrapper/date_vocabulary.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

void volume_fuzz_check(const char* line, std::size_t limit, std::size_t columns) {
  const std::size_t length = std::strlen(line);
  if (length > limit || length < 2 || std::strcmp(line + length - 2, "\r\n") != 0) {
    __builtin_trap();
  }
  std::size_t tabs = 0;
  for (const char* p = line; *p != '\0'; ++p) tabs += *p == '\t' ? 1 : 0;
  // A line cut at its limit may have lost its last columns, never gained one.
  if (tabs + 1 > columns) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    Date_Initialize();
    Locale_Initialize();
    ErrorFrame frame;
    frame.Run([] {
      String_Initialize();
      ZkrStringLib_Load();
    });
    ErrorClear();
    return true;
  }();
  (void)started;
  unsigned char bytes[kContentsRecordBytes] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  ContentsRecord record;
  if (ContentsRecord_Decode(bytes, &record) == kZkrNone) {
    char line[kContentsLineMax + 1];
    ContentsText_FormatLine(&record, line);
    volume_fuzz_check(line, kContentsLineMax, 18);
    BookList_FormatLine(&record, line);
    volume_fuzz_check(line, kContentsLineMax, 20);
    unsigned char again[kContentsRecordBytes];
    ContentsRecord_Encode(record, again);
    if (Le_Get32(again, kContentsAtMatcher) != 0) __builtin_trap();
  }
  IndexRecord index;
  IndexRecord_Decode(bytes, &index);
  char line[kIndexLineMax + 1];
  IndexText_FormatLine(index, line);
  volume_fuzz_check(line, kIndexLineMax, 16);
  ErrorClear();
  return 0;
}
