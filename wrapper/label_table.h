// The identifier table: every name the program hands to the system or to its own files (window
// classes, resources, file names, INI sections and keys, month names...) by number.
#pragma once

constexpr int kLabelCount = 898;

// The constant text of entry n (0..897), in the program's 8-bit code page. Do not change or
// free it. A number outside the table gives the empty text.
const char* Label(int n);
