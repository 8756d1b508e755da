// Pictures put into a family file from picture files: a new attachment (no owner yet) whose
// object holds the picture, its thumbnail and its ATTCHDATA naming the file.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

// The new attachment; a file that is no picture raises 451 and leaves the family file as it was.
std::uint32_t Pic_InsertFromFile(FamilyFile* file, const char* path, unsigned compression);
