// The program after its start-up with the data layer and the GEDCOM fact table (which a new
// family file's fact labels come from), a folder of the test's own, a new family file to import
// into, and the reading of what an import made: famtool's dump of the family file and the log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "wrapper/tests/support/program_fixture.h"

struct FamilyFile;

class PafTest : public ProgramTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The import of a five-file database in folder (or of a single file) straight into file_:
  // the error it raised (0 none); the counters go to first_ and second_.
  ErrorCode ImportMulti(const std::string& folder, HWND owner = nullptr);
  ErrorCode ImportSingle(const std::string& path, HWND owner = nullptr);
  // famtool's full dump of file_.
  std::string Dump();
  // The log's text with the test folder written as "<dir>".
  std::string Log();
  std::string LogPath() const;
  // The text compared with tests/golden/name, or written there when PAF_WRITE_GOLDEN is set.
  void ExpectGolden(const std::string& name, const std::string& text);
  // The name text of the individual with this id.
  std::string Name(std::uint32_t ind);

  std::filesystem::path dir_;
  std::filesystem::path cwd_;
  std::string family_path_;
  FamilyFile* file_ = nullptr;
  std::int32_t first_ = -2, second_ = -2;
};
