// What the drawing wrappers need of the INI layer and of the resource packs, in one place. The
// INI calls and the resource packs belong to the settings layer; until it is wired in, these
// answer with the defaults (no INI value; no bitmap pack) and tests can put a pack in place.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/win/gdi_types.h"

// A yes/no key of the [Options] section of GVX.INI (SysColors and the like).
bool color_table_ini_bool(const char* key, bool default_value);

// The bitmap resource pack, loaded by file name from the program's folder; false when it cannot
// be loaded.
bool bitmap_library_load(const char* file_name);
void bitmap_library_free();
// A bitmap resource of the loaded pack as a packed DIB (header, colour table, bits) and its size
// in bytes; null when the pack has no bitmap of that name (or none is loaded). The bytes stay
// valid until bitmap_library_free.
const BITMAPINFO* bitmap_library_find(const char* name, std::size_t* size);

// Test seams: a yes/no value color_table_ini_bool answers for a key, and the pack that
// bitmap_library_load finds, by resource name (an empty map: no pack).
void color_table_ini_set_for_tests(const char* key, bool value);
void bitmap_library_set_for_tests(std::map<std::string, std::vector<unsigned char>> pack);
