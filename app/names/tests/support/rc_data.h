// The bytes of one RCDATA block of a .rc source of the program, read straight from the source
// file so that the rules can be tested against the shipped data.
#pragma once

#include <string>

// The bytes of RCDATA id in the .rc source at path; empty when the block is missing.
std::string ReadRcData(const std::string& path, int id);

// The path of a .rc source of the program's own resources (resources/gvx/<file>).
#define GVX_PROGRAM_RC(file) (std::string(GVX_SOURCE_DIR) + "/resources/gvx/" + (file))
