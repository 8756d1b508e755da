// GEDCOM dates both ways: the DATE value an export writes for a stored date, and the stored date
// an import makes of a DATE value, with the text the stored date cannot hold.
//
// A stored date holds years 100 to 4095 of one calendar, the qualifiers before, about, after and
// estimated, year ranges and two-part dates, and statuses ("dead", "unknown"...). GEDCOM says
// more: B.C. years, years under 100, other calendars, periods (FROM, TO), interpreted dates
// (INT with a phrase) and free phrases. What the import reads is written back by the export and
// compared with the value: where the two differ the value is kept as written beside the date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wrapper/date_packed.h"

struct FamilyFile;

// The DATE value of a stored date in GEDCOM's grammar ("12 MAR 1850", "ABT 1850", "BET 1850 AND
// 1860", "EST 1901"); a date GEDCOM's grammar has no form for (a day and month without a year, a
// status) is written as a phrase in parentheses, in the program's own words, which the import
// reads back to the same date. The empty text for the empty date.
std::string GedDate_Text(FamilyFile* file, PackedDate date);

// The status a bare event line (an event line whose value is Y and that holds nothing else)
// stands for: "dead" for a death, "wedded" for a marriage, "unknown" for any other event.
PackedDate GedDate_Happened(bool death, bool marriage);

struct GedDateReading {
  PackedDate date = 0;  // the date stored (the empty date when none)
  std::string kept;     // the value as written, when the date does not hold all of it
};

// Reads a DATE value: its date, and the value itself where the date holds less than it says.
GedDateReading GedDate_Read(FamilyFile* file, const char* value);

// The words of a text between its blanks, and words joined by single blanks: the date and name
// readers compare and rebuild their values word by word.
std::vector<std::string> GedText_Words(const std::string& text);
std::string GedText_Join(const std::vector<std::string>& words);
