// Period codes: the one-byte year range that the data discs' indexes keep for a birth or death
// year. The table is fixed, since discs carry its codes:
//
//   code      years
//   0         no year
//   1         1 to 999
//   2-71      the decades 1000-1009 to 1690-1699      code = 2 + (year - 1000) / 10
//   72-131    the five-year spans 1700-1704 to 1995-1999   code = 72 + (year - 1700) / 5
//   132-181   the decades 2000-2009 to 2490-2499      code = 132 + (year - 2000) / 10
//   182       2500 to 4095 (the last year a date holds)
//   183-254   not used
//   255       a private individual (no range shown)
//
// The years most people of a family file were born in get the narrowest spans. The archive
// engine's code of a date is the code of its year in this table; Period_FromYear is that step.
#pragma once

// The first and last year of a code; false (and both 0) for 0, 255 and the unused codes.
bool Period_GetRange(int code, int* first, int* last);
// The code of a year; 0 for a year below 1, and 182 for any year from 2500.
int Period_FromYear(int year);
