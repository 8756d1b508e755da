// The program's built-in data resources (RCDATA) that the name layer reads: the titles text, the
// given-name equivalents and the place words. Internal to app/names.
#pragma once

#include <cstddef>

namespace names {

// The bytes and size of RCDATA id of the program's own module (the instance the program
// registered, else the running program). A missing resource raises 425 with Retry.
const char* ProgramData(int id, std::size_t* size);

}  // namespace names
