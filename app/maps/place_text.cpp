/*
 * Reduces place texts to a requested form, tidies their separators for labels and finds entries of
 * a pair buffer. Place_Normalize and MapPlaces_BuildTable finish their result in a string of their
 * own before PlaceText_Copy cuts and terminates it, so the buffer read may also be the one
 * written. Maps_Start hands the in-place form to the data layer's hook.
 */
#include "app/maps/place_text.h"

#include <cstring>
#include <string>

#include "app/records/data_hooks.h"
#include "app/store/huge_buf.h"
#include "app/views/boxes/loc_approx.h"

namespace {

void NormalizeInPlace(char* text, std::size_t size, std::uint32_t format) {
  Place_Normalize(text, text, size, format);
}

}  // namespace

void Place_Normalize(const char* in, char* out, std::size_t size, std::uint32_t format) {
  if (out == nullptr || size == 0) return;
  if (in == nullptr) {
    out[0] = 0;
    return;
  }
  // Format 0x20000, for example, gives mode 2; the bits outside the mask play no part.
  const int mode = static_cast<int>((format & kPlaceModeMask) >> kPlaceModeShift);
  std::string place(in);
  if (mode != 0) {
    std::string form(place.size() + 1, '\0');
    LocApprox_PlaceForm(place.c_str(), mode, form.data(), form.size());
    place.assign(form.c_str());
  }
  PlaceText_Copy(place, out, size);
}

std::size_t MapPlaces_BuildTable(char* place, std::size_t size) {
  if (place == nullptr || size == 0) return 0;
  const std::string text(place, strnlen(place, size));
  std::string out;
  std::string part;
  bool blank = false;
  const auto end_part = [&] {
    if (part.empty()) return;
    if (!out.empty()) out += ", ";
    out += part;
    part.clear();
  };
  for (const char c : text) {
    if (c == ',' || c == '/') {
      end_part();
      blank = false;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // A blank is only noted here and written once another character follows, so blanks at either
      // end of a part vanish: " New   York , / Ohio" becomes "New York, Ohio".
      blank = !part.empty();
    } else {
      if (blank) part += ' ';
      blank = false;
      part += c;
    }
  }
  end_part();
  PlaceText_Copy(out, place, size);
  return std::strlen(place);
}

char* PlaceText_Copy(std::string_view text, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return out;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return out;
}

void* MapTable_Pair(const HugeBuf* buf, std::uint32_t n) {
  if (buf == nullptr || n >= huge_buf_element_count(buf, 8)) return nullptr;
  return HugeBuf_Ptr(buf, n * 8);
}

void Maps_Start() { Data_Hooks().Place_Normalize = NormalizeInPlace; }
