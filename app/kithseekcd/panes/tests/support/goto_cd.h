// A test CD for Go To: an archive CD of one level (volumes) or two (sections and chapters) of
// numbered pages. Records: the collection (record 0, the fields' group), the sections, the
// volumes (the volume index's records) and their pages. Fields: 0 names of the pages, 1 the
// volumes, 2 entries naming their page by their tag-20 line, 3 the pages (record style as given;
// style 2 pages are pictures). The viewer's panes tests and the program's road test use it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_writer.h"
#include "app/kithseekcd/panes/tests/support/image_cd.h"
#include "app/kithseekcd/panes/tests/support/tree_cd.h"

inline constexpr std::uint32_t kGoToCdNumber = 4322;

// A volume of the CD: its title, its pages, and the section it belongs to (two levels).
struct GoToCdVolume {
  std::string title;
  int pages;
  int section = -1;
};

// What the writer numbered: the volumes' records, each volume's pages (serial numbers from 0,
// in writing order), and the entry numbers of each field's entries by serial.
struct GoToCd {
  std::vector<std::int32_t> volumeRecords;
  std::vector<std::vector<int>> pages;
  std::vector<std::int32_t> pageEntries;
  std::vector<std::int32_t> entryEntries;
  // The page entry of a volume's page (from 0), in the record field.
  std::int32_t PageEntry(int volume, int page) const {
    return pageEntries[static_cast<std::size_t>(pages[volume][page])];
  }
};

inline std::string GoToCd_Key(std::size_t volume, int page) {
  char key[32];
  std::snprintf(key, sizeof key, "%03zu-%03d", volume, page);
  return key;
}

// Writes the CD into folder: the entries' template lines as given (with the tag-20 line added),
// each entry's item 30 `item30` followed by its serial. False with the writer's reason.
inline bool GoToCd_Write(const std::string& folder, const std::vector<std::string>& sections,
                         const std::vector<GoToCdVolume>& volumes, int style,
                         std::vector<std::pair<int, std::string>> lines, const std::string& item30,
                         GoToCd* cd, std::string* error) {
  const int levels = sections.empty() ? 1 : 2;
  AdbDatabase db;
  db.info = {{8, 1, kGoToCdNumber, ""},
             {111, 1, 1, ""},
             {149, 3, 0, "Archive"},
             {157, 2, 10500, ""},
             {184, 1, 2, ""},
             {153, 3, 0, "Book"},
             {155, 3, 0, "Chapter"},
             {163, 1, static_cast<std::uint32_t>(levels), ""},
             {164, 1, 1, ""}};
  db.records.push_back({-1, {{1, "Collection"}}, false, ""});
  for (const std::string& s : sections) db.records.push_back({0, {{1, s}}, false, ""});
  AdbWriteField names, vols, entries, pages;
  names.kind = kAdbFieldName;
  names.template_number = 0;
  vols.kind = kAdbFieldVolume;
  entries.kind = kAdbFieldIndirect;
  entries.template_number = 0;
  pages.kind = kAdbFieldRecord;
  pages.style = style;
  pages.template_number = 0;
  *cd = GoToCd{};
  int serial = 0;
  for (std::size_t v = 0; v < volumes.size(); ++v) {
    const GoToCdVolume& cv = volumes[v];
    const auto volume = static_cast<std::int32_t>(db.records.size());
    cd->volumeRecords.push_back(volume);
    const std::int32_t parent = levels == 2 ? 1 + cv.section : 0;
    db.records.push_back({parent, {{1, cv.title}}, false, ""});
    vols.entries.push_back({GoToCd_Key(v, 0), "", volume, -1, 0, 0, {}});
    cd->pages.emplace_back();
    for (int p = 0; p < cv.pages; ++p) {
      const auto page = static_cast<std::int32_t>(db.records.size());
      AdbWriteRecord r{volume, {{1, cv.title + " page " + std::to_string(p + 1)}}, false, ""};
      if (style == 2) {
        r.has_content = true;
        r.content = ImageCd_Picture(48, 32, serial);
      }
      db.records.push_back(r);
      cd->pages.back().push_back(serial);
      const std::string key = GoToCd_Key(v, p);
      pages.entries.push_back({key, "", page, serial, static_cast<std::uint32_t>(p + 1), 0, {}});
      names.entries.push_back({"N" + key, "", page, serial, 0, 0, {}});
      // Page entries are numbered in key order, which is the order written here, so the
      // serial is the page's entry number.
      entries.entries.push_back(
          {"E" + key,
           "",
           page,
           serial,
           0,
           0,
           {{20, std::to_string(serial)}, {30, item30 + std::to_string(serial)}}});
      ++serial;
    }
  }
  db.fields = {names, vols, entries, pages};
  lines.push_back({20, "{20}"});
  std::string table;
  if (!TreeCd_Template(lines, &table, error)) return false;
  db.files.push_back({adbfmt::kTemplateFile, table});
  std::vector<std::vector<std::int32_t>> numbers;
  if (!AdbWrite(db, folder, error, &numbers)) return false;
  cd->pageEntries = numbers[3];
  cd->entryEntries = numbers[2];
  return true;
}
