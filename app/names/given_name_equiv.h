// Given-name equivalents: for one given name, its initial (on request) and every name that shares
// a line of the equivalents table with it (WILLIAM: WM, WILL, BILL...), optionally only from the
// lines of one sex. Record comparison and disc searches use them so that a name also matches its
// common variants and abbreviations. Names are matched in capitals.
#pragma once

#include <cstdint>

// Resource id of the built-in equivalents text.
constexpr int kEquivalentsResourceId = 8000;

// Sex filters of a search; lines of either sex ("U") always count.
constexpr int kEquivAnySex = 0;
constexpr int kEquivMale = 1;
constexpr int kEquivFemale = 2;

// The longest name a table search is set up for, and a search's room for its results.
constexpr int kEquivNameMax = 15;
constexpr int kEquivVisitedMax = 8;

struct NameEquivTable {
  std::uint32_t letter_start[26] = {};  // offset of the first line of each letter A-Z
  std::uint32_t end_offset = 0;         // offset of the "EQUIVEND" line
  char* text = nullptr;                 // the loaded text, owned by the table
};

struct NameEquivSearch {
  char pattern[kEquivNameMax + 3];  // "," + name + ","
  std::uint32_t sex;
  std::uint32_t with_initial;  // the name's own initial comes first
  std::uint32_t initial_done;
  char result[kEquivNameMax + 1];  // the name returned last (longer names are cut)
  std::uint32_t line_pos;          // position in the current line, 0 when not yet examined
  std::uint32_t scan_pos;          // offset of the current line
  std::uint32_t scan_end;          // where the name's letter range ends
  // Lines that have yielded names. A search that meets more lines than this stops recording
  // them: names of the later lines may then come twice.
  std::uint32_t visited[kEquivVisitedMax];
  std::uint16_t visited_count;
  std::uint32_t active;  // a table search is set up
};

// Loads text (size bytes) when both are given, else the program's built-in equivalents; the
// table keeps its own copy (406 when memory is short). A table loaded before is freed first.
void NameEquiv_Load(NameEquivTable* table, const char* text, std::uint16_t size);
void NameEquiv_Free(NameEquivTable* table);

// With a name, starts a new search; with null, continues the last one. Answers the next
// equivalent (search->result) or null when there is none; an empty name answers null at once.
const char* NameEquiv_Next(const NameEquivTable* table, NameEquivSearch* search, const char* name,
                           int sex, bool use_table, bool with_initial);
// The steps of NameEquiv_Next: set up a search; find the next line that holds the name and
// answer its next name; answer the next acceptable name of the current line.
void NameEquiv_Start(const NameEquivTable* table, NameEquivSearch* search, const char* name,
                     int sex, bool use_table, bool with_initial);
const char* NameEquiv_Scan(const NameEquivTable* table, NameEquivSearch* search);
const char* NameEquiv_NextOnLine(const NameEquivTable* table, NameEquivSearch* search);
