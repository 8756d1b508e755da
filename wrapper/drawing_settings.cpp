#include "wrapper/drawing_settings.h"

#include <strings.h>

#include <utility>

namespace {

struct Pack {
  bool loaded = false;
  std::map<std::string, std::vector<unsigned char>> bitmaps;
};

Pack& pack() {
  static Pack p;
  return p;
}

std::map<std::string, std::vector<unsigned char>>& test_pack() {
  static std::map<std::string, std::vector<unsigned char>> bitmaps;
  return bitmaps;
}

std::map<std::string, bool>& ini_for_tests() {
  static std::map<std::string, bool> values;
  return values;
}

}  // namespace

bool color_table_ini_bool(const char* key, bool default_value) {
  auto it = ini_for_tests().find(key ? key : "");
  return it == ini_for_tests().end() ? default_value : it->second;
}

void color_table_ini_set_for_tests(const char* key, bool value) { ini_for_tests()[key] = value; }

bool bitmap_library_load(const char*) {
  if (test_pack().empty()) return false;
  pack().bitmaps = test_pack();
  pack().loaded = true;
  return true;
}

void bitmap_library_free() {
  pack().bitmaps.clear();
  pack().loaded = false;
}

const BITMAPINFO* bitmap_library_find(const char* name, std::size_t* size) {
  if (!pack().loaded || !name) return nullptr;
  for (auto& [key, bytes] : pack().bitmaps) {
    if (strcasecmp(key.c_str(), name) == 0 && bytes.size() >= sizeof(BITMAPINFOHEADER)) {
      if (size) *size = bytes.size();
      return reinterpret_cast<const BITMAPINFO*>(bytes.data());
    }
  }
  return nullptr;
}

void bitmap_library_set_for_tests(std::map<std::string, std::vector<unsigned char>> bitmaps) {
  test_pack() = std::move(bitmaps);
}
