#include "app/kithseekcd/engine/tests/support/test_cd.h"

#include <sys/stat.h>

#include <cstdlib>

#include "app/archivedb/adb_writer.h"
#include "platform/le_bytes.h"
#include "platform/win/drives.h"

namespace {

void write_loose_files(const std::string& cd, const TestCdFiles& files) {
  std::remove((cd + "/DATA.TRT").c_str());
  std::remove((cd + "/VU.INI").c_str());
  std::remove((cd + "/LICENSE.DOC").c_str());
  std::remove((cd + "/KSBMP32.DLL").c_str());
  if (files.data_trt_bytes >= 0) {
    WriteTextFile(cd + "/DATA.TRT",
                  std::string(static_cast<std::size_t>(files.data_trt_bytes), 'T'));
  }
  if (!files.vu_paths.empty()) WriteTextFile(cd + "/VU.INI", "[VUPaths]\r\n" + files.vu_paths);
  if (files.license) WriteTextFile(cd + "/LICENSE.DOC", "Terms of use of this data CD.\r\n");
  if (!files.bitmap_pack.empty()) WriteTextFile(cd + "/KSBMP32.DLL", files.bitmap_pack);
  if (files.about_bitmaps) {
    WriteTextFile(cd + "/KSCD.BMP", TestCd_Bitmap(32, 24, 1));
    WriteTextFile(cd + "/KS.BMP", TestCd_Bitmap(64, 48, 2));
    WriteTextFile(cd + "/KS256.BMP", TestCd_Bitmap(64, 48, 3));
  }
}

}  // namespace

std::string TestCd_Bitmap(int width, int height, std::uint32_t seed) {
  const int row = (width * 3 + 3) & ~3;
  const std::uint32_t pixels = static_cast<std::uint32_t>(row * height);
  std::string bmp(54 + pixels, '\0');
  auto* b = reinterpret_cast<unsigned char*>(bmp.data());
  b[0] = 'B';
  b[1] = 'M';
  Le_Put32(b, 2, static_cast<std::uint32_t>(bmp.size()));
  Le_Put32(b, 10, 54);
  Le_Put32(b, 14, 40);
  Le_Put32(b, 18, static_cast<std::uint32_t>(width));
  Le_Put32(b, 22, static_cast<std::uint32_t>(height));
  Le_Put16(b, 26, 1);
  Le_Put16(b, 28, 24);
  Le_Put32(b, 34, pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = b + 54 + y * row + x * 3;
      p[0] = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
      p[1] = static_cast<unsigned char>(y * 255 / (height > 1 ? height - 1 : 1));
      p[2] = static_cast<unsigned char>(seed * 70);
    }
  }
  return bmp;
}

bool TestCd_MakeNameCd(const std::string& folder, const TestCdFiles& files, std::string* message) {
  ::mkdir(folder.c_str(), 0755);
  name_cd::Made made;
  if (!name_cd::Make(folder, &made, message)) return false;
  write_loose_files(folder + "/cd", files);
  return true;
}

bool TestCd_MakeArchiveCd(const std::string& folder, std::uint32_t cd_number, std::uint32_t edition,
                          int pages, const TestCdFiles& files, std::string* message) {
  AdbDatabase db;
  db.info = {{8, 1, cd_number, ""}, {111, 1, edition, ""}, {149, 3, 0, "Test archive"},
             {151, 1, 1800, ""},    {152, 1, 1900, ""},    {157, 2, 10500, ""},
             {160, 1, 0, ""}};
  if (files.design_item >= 0) {
    const auto design = static_cast<std::uint32_t>(files.design_item);
    db.info.push_back({159, design > 0xFFFF ? 2 : 1, design, ""});
  }
  AdbWriteField volumes;
  volumes.kind = 1;
  volumes.entries.push_back({"Volume 1", "", 0, -1, 0, 0, {}});
  AdbWriteField images;
  images.kind = 3;
  images.style = 2;
  db.records.push_back({-1, {{1, "Volume 1"}}, false, ""});
  for (int page = 0; page < pages; ++page) {
    AdbWriteRecord r;
    r.parent = 0;
    r.items = {{1, "Page " + std::to_string(page + 1)}};
    r.has_content = true;
    r.content = TestCd_Bitmap(40, 30, static_cast<std::uint32_t>(page + 4));
    db.records.push_back(r);
    images.entries.push_back({"Page " + std::to_string(page + 1),
                              "",
                              static_cast<std::int32_t>(page + 1),
                              page,
                              0,
                              0,
                              {}});
  }
  db.fields = {volumes, images};
  std::string error;
  if (!AdbWrite(db, folder, &error)) {
    if (message != nullptr) *message = error;
    return false;
  }
  write_loose_files(folder, files);
  return true;
}

TestCdDrive::TestCdDrive(const std::string& disc_folder, const std::string& label)
    : folder_(disc_folder) {
  drives_use_mount_table("/dev/sda1 / ext4 rw 0 0\n");
  drives_use_cd_folder(disc_folder, label);
}

TestCdDrive::~TestCdDrive() {
  drives_clear_media_folders();
  drives_use_mount_table("");
}

void TestCdDrive::Insert(const std::string& disc_folder, const std::string& label) {
  drives_change_cd(folder_, disc_folder, label);
  folder_ = disc_folder;
}

void TestCdDrive::Eject() { drives_change_cd(folder_, "", ""); }
