#include "app/production/zkr_text.h"

#include <cstdio>

#include "app/production/zkr_strings.h"

char* Zkr_ErrorNumberText(long number, char* out) {
  out[0] = '\0';
  if (number == 0 || number == -1 || number == -2) return out;
  std::snprintf(out, kZkrShortTextSize, Zkr_String(kZkrTextNumber), number);
  return out;
}

char* Zkr_DateText(const std::tm* time, char* out) {
  const int year = time->tm_year < 70 ? 2000 + time->tm_year : 1900 + time->tm_year;
  std::snprintf(out, kZkrShortTextSize, Zkr_String(kZkrTextDate), time->tm_mon + 1, time->tm_mday,
                year);
  return out;
}

char* Zkr_TimeText(const std::tm* time, char* out) {
  std::snprintf(out, kZkrShortTextSize, Zkr_String(kZkrTextTime), time->tm_hour, time->tm_min,
                time->tm_sec);
  return out;
}
