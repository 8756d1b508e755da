// The family files every benchmark works on: N individuals with repeatable, realistic data.
//
// Each individual gets a sex, a name (one or two given names from the sex's list and a surname,
// some with accented letters, some longer than the 46 bytes the record holds), a birth date
// (mostly exact, some with month and year only, some "about" a year, a few none), a death date
// for most of those born long ago and some others, and birth and death places for most.
// The same seed gives the same file on every machine: the random source is our own, not the
// standard library's distributions.
//
// Individuals are made first, numbered in order of birth year (everyone is drawn first, then
// written oldest first, as a file entered generation by generation); a second pass
// (FamilyGenOptions::families) may then add marriages and children over the list of people made,
// with the same random source.
//
// Failures are the store's numbered errors, raised to the caller's error frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FamilyFile;

// splitmix64: small, fast and the same everywhere.
class FamilyRng {
 public:
  explicit FamilyRng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // 0 ... n - 1 (0 for n = 0).
  std::uint32_t Below(std::uint32_t n);
  // True with the given chance in percent.
  bool Chance(std::uint32_t percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

struct GeneratedPerson {
  std::uint32_t id;
  std::uint8_t sex;          // 1 male, 2 female
  std::uint16_t surname;     // index into the surname list
  std::uint16_t birth_year;  // 0 when the birth date was left empty
  std::uint16_t death_year;  // 0 when living or not known
};

struct FamilyGenContext;

// The second pass every generated file gets unless the options say otherwise: marriages and
// children over the people made, so that the file is a whole family tree. About 85 in 100
// adults marry, men mostly a few years older than their wives, some of them twice or three
// times (a later marriage comes some years after the first), and a few families have one parent
// only; family sizes run from none to a dozen and more with two or three the most common;
// children are drawn from the people born in the 15 to 45 years after the parents, so parents
// are always older; and some people stay unlinked. Marriages get a date (a few none) and most a
// place; a few children are adopted. Every family is drawn first; then the marriages are made in
// the order drawn, the spouses attached and the children placed in the order of their numbers,
// so that a large file is written in stretches of nearby records rather than all over.
void FamilyGen_LinkFamilies(FamilyGenContext& context);

// A pass the exchange benchmarks add after the families: one master source for every hundred
// people (at least ten), cited by about half of the births (a page each, some with a citation
// text), a few citations without master source, and notes on about a third of the people (one
// to three paragraphs, some longer than a GEDCOM line) and on a tenth of the marriages.
void FamilyGen_AddSourcesAndNotes(FamilyGenContext& context);

struct FamilyGenOptions {
  std::uint32_t individuals = 10000;
  std::uint64_t seed = 1;
  // DB_CommitGuarded after this many individuals, and in the families' pass after this many
  // families' worth of work, as long operations do. 0: one transaction, committed when the file
  // is whole; what does not fit the page pool waits in the spill stream, so memory stays the
  // pool's. Each page is then written home once instead of at every commit that finds it
  // changed again, but the spill stream's space is left free inside the file.
  std::uint32_t commit_every = 10000;
  // Birth years are drawn from first_year ... last_year.
  std::uint16_t first_year = 1700;
  std::uint16_t last_year = 2000;
  // Runs after the individuals are made and before the file is committed (null: none).
  std::function<void(FamilyGenContext&)> families = FamilyGen_LinkFamilies;
  // The name and birth-date indexes: built in one sorted pass once everyone is made (true), or
  // kept up to date as each individual is made (false), as an edit does. Both give the same
  // indexes; the first is faster.
  bool bulk_index = true;
};

struct FamilyGenContext {
  FamilyFile* file;
  const FamilyGenOptions& options;
  FamilyRng& rng;
  std::vector<GeneratedPerson> people;
  // The marriages FamilyGen_LinkFamilies made, in the order made.
  std::vector<std::uint32_t> marriages;
  // How many of them have both a husband and a wife (the rest have one parent only).
  std::uint32_t couples = 0;
};

// The benchmarks' one start-up, run once per process: error handling, the data layer as the
// program starts it (Data_Start: the store, records, names and their wiring, so that the name and
// birth-date indexes are kept) and the store's largest page pool.
void FamilyGen_Init();

// Fills an open family file; the people made, in id order.
std::vector<GeneratedPerson> FillFamilyFile(FamilyFile* file, const FamilyGenOptions& options);

// Creates a family file at path (replacing a file there), fills it, commits and closes it.
std::vector<GeneratedPerson> MakeFamilyFile(const std::string& path,
                                            const FamilyGenOptions& options);
std::vector<GeneratedPerson> MakeFamilyFile(const std::string& path, std::uint32_t n,
                                            std::uint64_t seed);
// The file of n individuals (seed 1) that benchmarks share: made on first use and kept in
// $TMPDIR/gvx_bench_names between runs.
std::string FamilyGen_SharedFile(std::uint32_t n);

// The file of n individuals (seed 1) with their families, master sources, citations and notes
// (FamilyGen_AddSourcesAndNotes) that benchmarks share: made on first use and kept in
// $TMPDIR/gvx_bench_export between runs.
std::string FamilyGen_SourcesAndNotesFile(std::uint32_t n);

// A generated file of n individuals (seed 36) for a benchmark that runs the program itself, made
// once and kept in $TMPDIR/<folder> between runs. The program's settings and running-copy slots
// go to that folder too, never the user's, and the display is the headless one.
std::string FamilyGen_ProgramFile(const std::string& folder, std::uint32_t n);

// The individual with the most generations above them through first parent families: the root
// of the file's deepest ancestor tree. *depth, when given, gets those generations (the root
// counted).
std::uint32_t FamilyGen_DeepestPedigree(FamilyFile* file, int* depth = nullptr);
// The individual with the most descendants, counted along every marriage (one reached twice
// counted twice): the root of the file's largest descendant chart.
std::uint32_t FamilyGen_MostDescendants(FamilyFile* file);

// A near relative of start: up to four generations up through random parents (the husband or
// wife of the first parent family), then as many down through random children of random
// marriages; start itself when the walk ends where it began or finds nobody.
std::uint32_t FamilyGen_NearRelative(FamilyFile* file, std::uint32_t start, FamilyRng& rng);

// The name lists the generator draws from (Windows-1252 texts).
const std::vector<const char*>& FamilyGen_Surnames();
const std::vector<const char*>& FamilyGen_GivenNames(int sex);

// A stored name (106 bytes) of "given [middle] surname" with its parts marked.
void FamilyGen_StoredName(const char* given, const char* middle, const char* surname,
                          unsigned char* name);
