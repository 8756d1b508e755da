// The score class that stars show, and the two helpers of the search progress: how long a search
// will take, judged from the previous search of the same method, and a duration in words.
#pragma once

#include <cstddef>
#include <cstdint>

// 5 from 0.9, 4 from 0.8, 3 from 0.4, 2 from 0.1, 1 from -0.95, else 0; compared in single
// precision, as the stored thresholds are.
int KsScore_Class(double x);

// Seconds a search of `units` (individuals times discs) is expected to take: at the pace of the
// last search of the method when it recorded both its duration and its size, else 5 seconds a
// unit for a CD search (method 0) and 1 for the others; 5 % more, rounded up, and a minute for
// starting.
std::uint32_t KsFile_EstimateSeconds(std::uint32_t units, std::uint32_t last_duration,
                                     std::uint32_t last_size, int method);

// Hours and minutes of a duration (seconds dropped), as the message of 5064-5072 words them,
// into out (size bytes with the terminator). Returns the message id, 0 (out untouched) for a
// negative duration.
unsigned KsFile_FormatDuration(std::int64_t seconds, char* out, std::size_t size);
