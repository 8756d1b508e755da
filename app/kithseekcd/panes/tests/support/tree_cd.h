// An archive CD of tree documents for tests: each tree a packed transfer file in the CD's data
// file; field 0 lists them (entries with a title line 23 and a text line 10), field 1 is the
// record index of style 4. CD number 4321.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_template.h"
#include "app/archivedb/adb_writer.h"
#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/online/oms_submit_packed.h"

constexpr std::uint32_t kTreeCdNumber = 4321;

// The display template of the test CDs' entries: one line of each (tag, value).
inline bool TreeCd_Template(const std::vector<std::pair<int, std::string>>& lines,
                            std::string* table, std::string* error) {
  std::string source = "TEMPLATE\tentry\n";
  int top = 0;
  for (const auto& [tag, value] : lines) {
    source += "LINE\t" + std::to_string(tag) + "\t0\t0\t0\t" + std::to_string(top) + "\t1000\t" +
              std::to_string(top + 10) + "\tLabel\t" + value + "\n";
    top += 10;
  }
  return AdbTemplate_Compile(source, table, error);
}

// The packed transfer file of the file at path, as the production line writes it (in scratch).
inline std::string TreeCd_Pack(const std::string& path, const std::string& scratch) {
  const std::string packed = scratch + ".packed";
  if (OmsSubmit_PackFile(packed.c_str(), path.c_str(), 0) != kZkrNone) return "";
  return ReadTextFile(packed);
}

// Writes the CD of the packed trees into folder; false with the reason in *error.
inline bool TreeCd_Write(const std::string& folder, const std::vector<std::string>& packed,
                         std::string* error) {
  AdbDatabase db;
  db.info = {{8, 1, kTreeCdNumber, ""}, {111, 1, 1, ""}, {149, 3, 0, "Trees"},
             {157, 2, 10500, ""}, {184, 1, 2, ""}};
  AdbWriteField entries, records;
  entries.kind = kAdbFieldIndirect;
  entries.template_number = 0;
  records.kind = kAdbFieldRecord;
  records.style = 4;
  records.template_number = 0;
  for (std::size_t t = 0; t < packed.size(); ++t) {
    const std::string name = "Tree" + std::to_string(t + 1);
    AdbWriteRecord r;
    r.items = {{1, "The " + name + " family"}};
    r.has_content = true;
    r.content = packed[t];
    db.records.push_back(r);
    entries.entries.push_back({name, "", static_cast<std::int32_t>(t), -1, 0, 0, {}});
    records.entries.push_back({name, "", static_cast<std::int32_t>(t), -1, 0, 0, {}});
  }
  db.fields = {entries, records};
  std::string table;
  if (!TreeCd_Template({{1, "{key}"}, {23, "Title of {key}"}, {10, "{record:1}"}}, &table,
                       error)) {
    return false;
  }
  db.files.push_back({adbfmt::kTemplateFile, table});
  return AdbWrite(db, folder, error);
}
