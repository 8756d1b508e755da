// libFuzzer target over place texts of any length and bytes: the gazetteer lookup (with and
// without a name-key context), the region matcher, the place modes and the map label form, each
// into buffers of the sizes the input's first bytes pick. Nothing may crash, hang, leak or read
// or write outside its buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/maps/gazetteer.h"
#include "app/maps/place_lookup.h"
#include "app/maps/place_text.h"
#include "app/maps/region_codes.h"
#include "app/names/name_key.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"

namespace {

struct Started {
  LocApprox matcher;
  NameKeyContext context;
};

Started& Start() {
  static Started* started = [] {
    Error_Initialize();
    set_message_box_answerer(
        [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
    auto* s = new Started;
    LocApprox_Load(&s->matcher, nullptr);
    // A fold table that sends every letter of 192-255 to a ligature mark or a plain letter.
    static unsigned char fold[64];
    for (int i = 0; i < 64; ++i)
      fold[i] = static_cast<unsigned char>(i % 7 == 0 ? i % 2 : 'a' + i % 26);
    s->context.fold = fold;
    return s;
  }();
  return *started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Started& s = Start();
  if (size < 3) return 0;
  const std::size_t out_size = data[0];
  const std::uint32_t format = static_cast<std::uint32_t>(data[1]) << 16 | data[2];
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  const char* place = text.c_str();  // cut at the first NUL, as the program's texts are

  MapIndex lookup;
  MapList list;
  MapList_Init(&lookup, Gazetteer_Get(nullptr), &list);
  int flags = 0;
  MapIndex_AddText(&lookup, place, &list, &flags, nullptr);
  MapIndex_AddText(&lookup, place, &list, &flags, &s.context);
  for (std::uint32_t i = 0; i <= MapList_Count(&list); ++i) {
    const std::uint32_t id = MapList_At(&list, i);
    Gazetteer_SameRegion(lookup.gazetteer, id, Gazetteer_Parent(lookup.gazetteer, id));
  }
  MapList_Destroy(&list);
  MapIndex_Destroy(&lookup);

  const int code = LocApprox_Match(&s.matcher, place);
  if (code < 0 || code > 254) __builtin_trap();

  // Exactly out_size bytes, so that the sanitizer sees a write past them.
  std::vector<char> out(out_size);
  Place_Normalize(place, out.data(), out.size(), format);
  std::vector<char> label(text.begin(), text.end());
  label.push_back('\0');
  label.resize(std::min(label.size(), out_size + 1));
  MapPlaces_BuildTable(label.data(), label.size());
  Region_GetName(code, out.data(), out.size());
  return 0;
}
