// What the drawing wrappers read of GVX.INI and of the bitmap resource pack, in one place.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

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

// A cursor resource of the loaded pack file; null when there is none (or no pack file).
HCURSOR bitmap_library_cursor(const char* name);

// Test seam: bitmaps that bitmap_library_load takes in place of the pack file, by resource name
// (an empty map: the pack file again).
void bitmap_library_set_for_tests(std::map<std::string, std::vector<unsigned char>> pack);
