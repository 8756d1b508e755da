/*
 * Serves yes/no options from the INI file, and bitmaps and cursors from one resource pack shared
 * by the whole process. A load first drops the former pack, then takes either the test bitmaps or
 * a module; until one succeeds, the lookups answer null. Bitmaps come from the module if there is
 * one, else from the map, while cursors need the module.
 */
#include "wrapper/drawing_settings.h"

#include <strings.h>

#include <utility>

#include "platform/win/cursor.h"
#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelOptions = 401;

struct Pack {
  bool loaded = false;
  HINSTANCE module = nullptr;  // the pack file, when no test bitmaps stand in for it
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

}  // namespace

bool color_table_ini_bool(const char* key, bool default_value) {
  return Ini_GetBool(Label(kLabelOptions), key, default_value ? 1 : 0) != 0;
}

bool bitmap_library_load(const char* file_name) {
  // Runs even if the load then fails, so pointers got from the former pack end here in either
  // case.
  bitmap_library_free();
  if (!test_pack().empty()) {
    // A copy, so that setting new test bitmaps later leaves the loaded ones, and pointers into
    // them, alone.
    pack().bitmaps = test_pack();
    pack().loaded = true;
    return true;
  }
  pack().module = LoadLibrary(file_name);
  pack().loaded = pack().module != nullptr;
  return pack().loaded;
}

void bitmap_library_free() {
  if (pack().module != nullptr) FreeLibrary(pack().module);
  // Cleared so that a second call does not free the module twice.
  pack().module = nullptr;
  pack().bitmaps.clear();
  pack().loaded = false;
}

HCURSOR bitmap_library_cursor(const char* name) {
  if (!pack().loaded || pack().module == nullptr || name == nullptr) return nullptr;
  return LoadCursor(pack().module, name);
}

const BITMAPINFO* bitmap_library_find(const char* name, std::size_t* size) {
  if (!pack().loaded || !name) return nullptr;
  if (pack().module != nullptr) {
    HRSRC found = FindResource(pack().module, name, RT_BITMAP);
    if (found == nullptr) return nullptr;
    const DWORD bytes = SizeofResource(pack().module, found);
    const void* data = LockResource(LoadResource(pack().module, found));
    // Data shorter than a header counts as not found, and *size is written only on success.
    if (data == nullptr || bytes < sizeof(BITMAPINFOHEADER)) return nullptr;
    if (size) *size = bytes;
    return static_cast<const BITMAPINFO*>(data);
  }
  for (auto& [key, bytes] : pack().bitmaps) {
    // Ignores case, as FindResource does with resource names.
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
