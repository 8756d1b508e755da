// The program's built-in data resources (RCDATA) that the name layer reads: the titles text, the
// given-name equivalents and the place words, and the data files that may stand in for them.
// Internal to app/names.
#pragma once

#include <cstddef>
#include <string>

namespace names {

// The bytes and size of RCDATA id of the program's own module (the instance the program
// registered, else the running program). A missing resource raises 425 with Retry.
const char* ProgramData(int id, std::size_t* size);

// Reads a whole file of fewer than limit bytes through the program's file calls. False when it
// cannot be opened, measured or read completely, or is empty or too large.
bool ReadDataFile(const char* path, std::size_t limit, std::string* bytes);

}  // namespace names
