// Shared by the date tests: the vocabulary of the build's string library in the US English
// locale (whatever the machine's own locale is), a stand-in family file and date builders.
#pragma once

#include <stdlib.h>

#include <cstdint>

#include "wrapper/date_packed.h"
#include "wrapper/date_vocabulary.h"
#include "wrapper/string_res.h"

struct FamilyFile;

inline void UseEnglishDateVocabulary() {
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_TIME");
  ::setenv("LANG", "en_US.UTF-8", 1);
  String_Initialize();
  Date_Initialize();
}

inline void DropDateVocabulary() {
  Date_Uninitialize();
  String_Uninitialize();
}

// The family file is opaque to the date code: any non-null address stands for one.
inline FamilyFile* TestFamilyFile() {
  static int storage;
  return reinterpret_cast<FamilyFile*>(&storage);
}

inline PackedDate Day(int year, int month, int day, int kind = kDateExact) {
  return DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                 static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(kind));
}

// A two-part date whose parts form a range; 0 in the second part means the first part's value.
inline PackedDate TwoPart(int year, int month, int day, int year2, int month2, int day2) {
  return make_date(date_low(Day(year, month, day, 0)) | kDateTwoPart,
                   1u | static_cast<std::uint32_t>(day2) << 3 |
                       static_cast<std::uint32_t>(month2) << 9 |
                       static_cast<std::uint32_t>(year2) << 16);
}
