// What the DOS-format import's tests share: the program's data layer started as gvx starts it
// (the string pack, the GEDCOM fact table, the source tools, the record checker), DOS files
// written into the test's folder, the build into a new family file, the family file's dump as
// famtool writes it, the checker's findings, and expected texts kept beside the tests.
#pragma once

#include <cstdint>
#include <string>

#include "app/exchange/dosimport/tests/support/dos_writer.h"
#include "app/store/tests/support/family_file_fixture.h"

struct FamilyFile;

// The checker's log of the file (written to log_path): empty when it checks clean.
std::string DosTest_Findings(FamilyFile* file, const std::string& log_path);

class DosImportTest : public FamilyFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Write(const std::string& name, const DosWriter& writer);
  std::string WriteBytes(const std::string& name, const std::string& bytes);
  // DosImport_Run on the file: the code it failed with, 0 when it read.
  ErrorCode Read(const std::string& path);
  // Reads the file and builds it straight into a new family file at out (opened, or null when
  // the read or the build failed; *code gets the error).
  FamilyFile* Import(const std::string& path, const std::string& out = "built.gvx",
                     ErrorCode* code = nullptr);
  // The dump as famtool dump writes it (with --all when all).
  static std::string Dump(FamilyFile* file, bool all);
  // The checker's log of the file: empty when it checks clean.
  std::string Findings(FamilyFile* file);
  // Compares text with tests/expected/name (DOS_WRITE_EXPECTED=1 rewrites it).
  static void ExpectGolden(const std::string& name, const std::string& text);

  FamilyFile* file_ = nullptr;  // closed by TearDown
};
