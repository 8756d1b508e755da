// The one-byte year codes of the data CDs' indexes, written by the production tools and read by
// the searches. The code table itself (which years each code spans, and Period_GetRange) is the
// places layer's (app/maps/period_codes.h); these are the two ways a year becomes a code:
//   0 no year, 1 the years 1-999, 2-71 the decades 1000-1699, 72-131 the five-year spans
//   1700-1999, 132-181 the decades 2000-2499, 182 from 2500, 255 a private individual.
#pragma once

#include <cstdint>

constexpr int kYearCodeNone = 0;
constexpr int kYearCodePrivate = 255;

// The code of a span of years: the code holding both when one does, else that of the middle
// year; a missing end (below 1) takes the other's, 0 when neither is given.
int Period_FromYears(int first, int last);
// The code of a date: 0 for a date without a year, 255 for a private one, else the code of its
// years (a range by its first and last years).
int Date_KsYearRange(std::uint32_t low, std::uint32_t high);
