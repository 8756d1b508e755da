// A test CD of page images for the record image page and its printed pages: an archive CD whose
// record field is of style 2, each page a real picture (24-bit BMP) whose blue channel names its
// page, in one book of a collection of a given name; the CD's item 185 names its film.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_template.h"
#include "app/archivedb/adb_writer.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"

constexpr std::uint32_t kImageCdNumber = 5678;

// The blue value of page n's picture (from 0).
inline int ImageCd_Blue(int page) { return 40 + page * 50; }

// A 24-bit BMP of width x height: green rises along y and blue names the page.
inline std::string ImageCd_Picture(int width, int height, int page) {
  std::string bmp = TestCd_Bitmap(width, height, 0);
  const int row = (width * 3 + 3) & ~3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bmp[54 + y * row + x * 3] = static_cast<char>(ImageCd_Blue(page));
  }
  return bmp;
}

// An archive CD of page images into folder (see above); false with the writer's reason. With
// copy_line the field's template has a Copy line (tag 11); contents are the record bytes of each
// page (missing or empty: a picture of 48 x 32).
inline bool ImageCd_Write(const std::string& folder, int count, const std::string& volume,
                          bool copy_line, const std::vector<std::string>& contents,
                          std::string* error) {
    AdbDatabase db;
    db.info = {{8, 1, kImageCdNumber, ""}, {111, 1, 1, ""},          {149, 3, 0, "Registers"},
               {157, 2, 10500, ""},        {184, 1, 2, ""},          {185, 3, 0, "Film 1234"}};
    // The collection (the volume's name), its book (the volume index's record), the pages.
    db.records.push_back({-1, {{1, volume}}, false, ""});
    db.records.push_back({0, {{1, "Book 1"}, {4, "B1"}}, false, ""});
    AdbWriteField volumes, images;
    volumes.kind = kAdbFieldVolume;
    volumes.entries.push_back({"Book 1", "", 1, -1, 0, 0, {}});
    images.kind = kAdbFieldRecord;
    images.style = 2;
    images.template_number = 0;
    for (int page = 0; page < count; ++page) {
      AdbWriteRecord r;
      r.parent = 1;
      const std::string title = "Folio " + std::to_string(page + 1);
      r.items = {{1, title}};
      r.has_content = true;
      r.content = page < static_cast<int>(contents.size()) && !contents[page].empty()
                      ? contents[page]
                      : ImageCd_Picture(48, 32, page);
      db.records.push_back(r);
      images.entries.push_back(
          {title, "", page + 2, page, static_cast<std::uint32_t>(page + 1), 0, {}});
    }
    db.fields = {volumes, images};
    std::string table;
    std::string source = "TEMPLATE\tpage\nLINE\t1\t0\t0\t0\t0\t1000\t10\tLabel\t{key}\n";
    if (copy_line) source += "LINE\t11\t0\t0\t0\t10\t1000\t20\tLabel\tCopy {key}\n";
    if (!AdbTemplate_Compile(source, &table, error)) return false;
    db.files.push_back({adbfmt::kTemplateFile, table});
    return AdbWrite(db, folder, error);
}
