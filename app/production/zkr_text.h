// Texts of numbers, dates and times in the production line's formats (texts 9054 to 9056 of the
// production string pack).
#pragma once

#include <ctime>

constexpr unsigned kZkrTextNumber = 9054;
constexpr unsigned kZkrTextDate = 9055;  // month, day, four-digit year
constexpr unsigned kZkrTextTime = 9056;  // hour, minute, second
constexpr int kZkrShortTextSize = 64;    // an output of the functions below, its NUL included

// The number in format 9054; 0, -1 and -2 (no number) give the empty text.
char* Zkr_ErrorNumberText(long number, char* out);
// Format 9055 of the time's month, day and year: a year value below 70 counts from 2000, any
// other from 1900.
char* Zkr_DateText(const std::tm* time, char* out);
// Format 9056 of the time's hour, minute and second.
char* Zkr_TimeText(const std::tm* time, char* out);
