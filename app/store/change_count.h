// How many times the records of open family files were touched for writing. Readers that keep
// what they worked out from a file's records (a report's walk of relatives) compare it with the
// count they saw to know whether their results may no longer hold: it counts the writes of every
// open file, so a change elsewhere only makes them work it out again. Undo and redo change
// DB_GetMode instead, which they compare too.
#pragma once

#include <cstdint>

struct FamilyFile;

std::uint32_t DB_ChangeCount(FamilyFile* file);
