// The part of the GEDCOM tag vocabulary that the fact labels of every family file rest on: the
// GEDCOM fact table (the event tags the fact-label lists offer as fact kinds), the tag classes
// that say which family-file fields a tag can feed, and the tags allowed inside an individual
// record. The rest of the vocabulary (tag texts per run, use counters, candidate lists, the
// master table) comes with the GEDCOM import and export.
//
// Tag ids are the GEDCOM 5.5 tags in alphabetical order, with ADR1 and ADR2 right after ADDR and
// two individual events (20, 21) before BLOB; 131-220 are the program's own tags. The texts of a
// tag as a fact kind are outside strings: 11500 + id the name shown, 92500 + id the stored form
// kept in the label lists (string ids are 16 bits, so that is 26964 + id).
#pragma once

#include <cstddef>

// Rows of the GEDCOM fact table: 0-39 individual events, 40-51 family events.
constexpr int kGedFactRows = 52;

// The tag of fact row n; 0 past the last row.
unsigned GedFact_TagId(int row);
// The name shown (string 11500 + tag) of fact row n into buffer, cut to size; 0 past the last
// row (the buffer is left as it was), else 1.
int GedFact_Name(int row, char* buffer, std::size_t size);
// The same with the stored form (string 92500 + tag).
int GedFact_DisplayName(int row, char* buffer, std::size_t size);

// Inside an individual record (its child table, the nested tables of individual events and of
// child statuses included): the tag itself when it is a child, the alias id it stands for when
// the record's list of alternatives names it, else 0.
unsigned GedTag_InTree(unsigned tag);
// Membership of the tag classes: 1 the tags that can feed an individual field, 9 a marriage
// field, 14 the tags the ordinance wording treats apart.
int GedTag_InClass1(unsigned tag);
int GedTag_InClass9(unsigned tag);
int GedTag_InClass14(unsigned tag);

// Start-up: gives the fact labels and the preferences what they ask of the GEDCOM vocabulary.
void Ged_InitModule();
