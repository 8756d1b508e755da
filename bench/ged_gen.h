// GEDCOM texts of N individuals with repeatable, realistic data, for the import's benchmarks and
// tests.
//
// Couples are drawn from the people made so far and get children, who are new people born 18 to
// 40 years after their mother; a spouse with no one left to marry is a new person without
// parents. Each individual has a name (one or two given names from the sex's list and a
// surname, some with accented letters), a sex, a birth with a date (exact, month and year,
// "ABT" a year) and a place, for most of those born long ago a death with date, place and
// sometimes a cause, sometimes an occupation, a residence and an address, a note (some
// continued over CONT and CONC lines) and citations of the master sources with a page. Families
// have a marriage with date and place and now and then a citation. The text starts with a
// header (character set ANSI: the names are Windows-1252 texts) and a few repositories and
// master sources, and ends with the trailer. The same seed gives the same text everywhere.
#pragma once

#include <cstdint>
#include <string>

struct GedGenOptions {
  std::uint32_t individuals = 10000;
  std::uint64_t seed = 1;
  // False: names, sexes, births, deaths and families only (no occupations, residences,
  // addresses, notes, causes, master sources or citations). A family file holds 4,000,000
  // blocks: a million people with every detail above do not fit in one.
  bool details = true;
};

std::string GedGen_Text(const GedGenOptions& options);
// Writes the text to path (replacing a file there); false when it cannot be written.
bool GedGen_WriteFile(const std::string& path, const GedGenOptions& options);
