// libFuzzer target over the historical events reader. The input is taken as an events file: read
// line by line into a table, which is then selected from and freed. Nothing may crash, hang, leak
// or read or write outside its buffers, whatever the lines hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "app/charts/timeline/events.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  Error_Initialize();
  String_Initialize();
  Locale_Initialize();
  set_message_box_answerer(
      [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartOnce();
  if (size == 0) return 0;
  std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  if (stream == nullptr) return 0;
  HistEventTable table{};
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { Events_ReadStream(&table, stream, nullptr); });
  if (code != 0) ErrorClear();
  std::fclose(stream);
  // Every kept event has a name and a category bit.
  for (std::uint32_t i = 0; i < table.count; ++i) {
    const HistEvent& e = table.events[i];
    if (e.name == nullptr || e.name[0] == '\0' || (e.standard == 0 && e.user == 0))
      __builtin_trap();
  }
  Events_FreeTable(&table);
  return 0;
}
