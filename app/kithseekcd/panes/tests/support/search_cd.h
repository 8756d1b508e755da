// A test CD for searches: an archive CD of one volume whose people are indexed by name (the
// index tab), as entries (the entry tab) and as records (the record tab, of a given style), with
// their birth year codes and states, and up to six searchable fields in its idxfld.dat. The
// viewer's panes tests and the program's road test search it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_writer.h"
#include "app/archivedb/year_codes.h"
#include "app/kithseekcd/panes/tests/support/tree_cd.h"
#include "app/names/region_table.h"

struct SearchCdPerson {
  const char* surname;
  const char* given;
  int born;
  const char* state;
};
// In key order; Jones is only in the name index.
inline constexpr SearchCdPerson kSearchCdPeople[] = {
    {"Baker", "John", 1851, "MA"}, {"Smith", "John", 1850, "NY"}, {"Smith", "Jon", 1852, "MA"},
    {"Smith", "Mary", 1880, "NY"}, {"Taylor", "Ann", 1860, "PA"}, {"Young", "Carl", 1870, "NY"}};
inline constexpr std::uint32_t kSearchCdNumber = 4321;
inline constexpr int kSearchCdEntryField = 2;

// The four fields of a one-book archive CD, as the search and copy CDs have them: the names
// (the index tab), the book's volume, the entries (the entry tab) and the records (the record
// tab, of the style given), the three keyed ones shown by template 0. The database gets the CD's
// number and title and its two records, the archive and "Book A".
struct OneBookCdFields {
  AdbWriteField names, volumes, entries, records;
};
inline OneBookCdFields OneBookCd_Begin(AdbDatabase* db, std::uint32_t number, const char* title,
                                       int record_style) {
  db->info = {{8, 1, number, ""},   {111, 1, 1, ""}, {149, 3, 0, title},
              {157, 2, 10500, ""}, {184, 1, 2, ""}};
  db->records.push_back({-1, {{1, title}}, false, ""});
  db->records.push_back({0, {{1, "Book A"}, {4, "A"}}, false, ""});
  OneBookCdFields f;
  f.names.kind = kAdbFieldName;
  f.names.template_number = 0;
  f.volumes.kind = kAdbFieldVolume;
  f.volumes.entries.push_back({"Book A", "", 1, -1, 0, 0, {}});
  f.entries.kind = kAdbFieldIndirect;
  f.entries.template_number = 0;
  f.records.kind = kAdbFieldRecord;
  f.records.style = record_style;
  f.records.template_number = 0;
  return f;
}

// The CD into folder; numbers gets each field's entry numbers in input order (the people in
// order in the entry field). False with the writer's reason.
inline bool SearchCd_Write(const std::string& folder, int fields, int record_style,
                           std::vector<std::vector<std::int32_t>>* numbers, std::string* error) {
  static const char* const kFieldLines[] = {"Field0=Surname,0x10000", "Field1=State,0x5000D",
                                            "Field2=Number,0x80014",  "Field3=Code,0x20015",
                                            "Field4=Born,0x60008",    "Field5=Given,0x10001"};
  const auto hex = [](int code) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", code);
    return std::string(text);
  };
  AdbDatabase db;
  auto [names, volumes, entries, records] =
      OneBookCd_Begin(&db, kSearchCdNumber, "Census", record_style);
  for (const SearchCdPerson& p : kSearchCdPeople) {
    const auto record = static_cast<std::int32_t>(db.records.size());
    db.records.push_back({1, {{1, std::string(p.surname) + " page"}}, false, ""});
    // Item 14 names the record, as the copy dialogs show it.
    const std::vector<AdbWriteItem> items = {{8, hex(Period_FromYears(p.born, p.born))},
                                             {13, hex(Region_StateCode(p.state))},
                                             {14, std::string(p.given) + " " + p.surname}};
    names.entries.push_back({p.surname, p.given, record, -1, 0, 0, items});
    entries.entries.push_back({p.surname, p.given, record, -1, 0, 0, items});
    records.entries.push_back({p.surname, p.given, record, -1, 0, 0, items});
  }
  names.entries.push_back({"Jones", "Anna", 2, -1, 0, 0, {}});
  // The searchable fields are at most as many as the CD's fields: two more name indexes.
  AdbWriteField more = names;
  more.template_number = -1;
  db.fields = {names, volumes, entries, records, more, more};
  std::string idxfld = "[Fields]\r\nSearch Fields=" + std::to_string(fields) + "\r\n";
  for (int k = 0; k < fields && k < 6; ++k) idxfld += std::string(kFieldLines[k]) + "\r\n";
  db.files.push_back({"idxfld.dat", idxfld});
  std::string table;
  if (!TreeCd_Template({{1, "{key}"}}, &table, error)) return false;
  db.files.push_back({adbfmt::kTemplateFile, table});
  return AdbWrite(db, folder, error, numbers);
}
