// Test data CDs and the CD drive they go into. A CD is a folder: the database as the production
// tools write it (the generated name-index CD of the archive engine's tests, made by adbmake), or
// a small archive CD of page images written with the archive writer, and the loose files the
// viewer reads of a CD (DATA.TRT, VU.INI, LICENSE.DOC, KSCD.BMP, KS.BMP, KS256.BMP). The drive
// is a CD-ROM drive of the drive layer's test seam: tests take the disc out and put another in
// while the viewer runs.
#pragma once

#include <cstdint>
#include <string>

#include "app/archivedb/tests/support/cd_fixture.h"

struct TestCdFiles {
  // DATA.TRT of this many bytes; -1 writes none.
  long long data_trt_bytes = 70000;
  // The VUPaths keys of VU.INI ("1235=..\\CD2\\" lines); empty writes no VU.INI.
  std::string vu_paths;
  bool license = true;
  bool about_bitmaps = true;
  // The bytes of the CD's bitmap pack KSBMP32.DLL; empty writes none.
  std::string bitmap_pack;
  // The archive CD's information item 159, the display design it asks for (a 16-bit item up to
  // 65535, a 32-bit one above); -1 leaves the item out.
  long long design_item = 1;
};

// A small picture (24-bit BMP) of the size, its colours drawn from the seed.
std::string TestCd_Bitmap(int width, int height, std::uint32_t seed);

// The name-index CD (CD 1234, edition 19; name_cd of the archive engine's tests) into folder/cd,
// with the loose files as given. False with adbmake's message on failure.
bool TestCd_MakeNameCd(const std::string& folder, const TestCdFiles& files, std::string* message);
// An archive CD of one volume of `pages` page images (record style 2) into the folder, with the
// loose files as given.
bool TestCd_MakeArchiveCd(const std::string& folder, std::uint32_t cd_number, std::uint32_t edition,
                          int pages, const TestCdFiles& files, std::string* message);

// A CD-ROM drive of the seam, drive D: (the mount table is only the root file system while it
// lives), holding the disc folder with the label.
class TestCdDrive {
 public:
  TestCdDrive(const std::string& disc_folder, const std::string& label);
  ~TestCdDrive();
  TestCdDrive(const TestCdDrive&) = delete;
  TestCdDrive& operator=(const TestCdDrive&) = delete;

  // "D:\".
  static const char* Root() { return "D:\\"; }
  void Insert(const std::string& disc_folder, const std::string& label);
  void Eject();

 private:
  std::string folder_;  // where the drive is registered
};
