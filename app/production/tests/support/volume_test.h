// What the tests of a volume's records share: an open family file with the data layer started as
// gvx starts it, the production string pack, a folder of the test's own, and the independent
// reader of the record files and text lists (tests/volume_records.py under Debian's Python).
#pragma once

#include <string>
#include <vector>

#include "app/records/tests/support/ind_fixture.h"

class VolumeTest : public IndRecordTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string VolumePath(const std::string& name) const { return folder_ + "/" + name; }
  // The reader's lines for a file: kind "contents", "index", "tabbed" or "quoted"; one line
  // "unreadable" when the reader fails.
  static std::vector<std::string> Independent(const std::string& kind, const std::string& path);
  // The name=value fields of one reader line.
  static std::string Field(const std::string& line, const std::string& name);
  // The text as a remembered reference holds it.
  static std::string Upper(std::string text);
  // The file's bytes.
  static std::string Bytes(const std::string& path);

  std::string folder_;
};
