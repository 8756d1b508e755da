/*
 * Takes an import test from bytes to comparable text. A DosWriter or raw string becomes a file,
 * Import reads it and builds a family file from it, and Dump or Findings turns that family file
 * into a string, which ExpectGolden can compare with a stored one. Steps that may raise run inside
 * Raised or an ErrorFrame, so a failure comes back as a code and the clean-up after it still runs.
 */
#include "app/exchange/dosimport/tests/support/dos_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/records/record_check.h"
#include "app/records/tests/support/data_layer.h"
#include "app/sources/sources_start.h"
#include "app/store/check_context.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "tools/famtool/dump.h"
#include "wrapper/files.h"

void DosImportTest::SetUp() {
  FamilyFileTest::SetUp();
  StartDataLayer();
  Ged_InitModule();
  Sources_Start();
  RecordCheck_InitModule();
}

void DosImportTest::TearDown() {
  if (file_ != nullptr) Raised([&] { DB_Close(file_); });
  file_ = nullptr;
  DosImport_FreeTables();
  FamilyFileTest::TearDown();
}

std::string DosImportTest::Write(const std::string& name, const DosWriter& writer) {
  return WriteBytes(name, writer.data());
}

std::string DosImportTest::WriteBytes(const std::string& name, const std::string& bytes) {
  const std::string path = Path(name);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

ErrorCode DosImportTest::Read(const std::string& path) {
  return Raised([&] { DosImport_Run(path.c_str()); });
}

FamilyFile* DosImportTest::Import(const std::string& path, const std::string& out,
                                  ErrorCode* code) {
  // Declared outside the lambda so that a file already created can still be closed when the build
  // or the commit raises. The file returned is not stored in file_: a test that wants TearDown to
  // close it must assign it there.
  FamilyFile* file = nullptr;
  const ErrorCode raised = Raised([&] {
    DosImport_Run(path.c_str());
    file = DB_CreateDefault(Path(out).c_str());
    DosImport_BuildFile(nullptr, nullptr, file, 0, path.c_str());
    DB_Commit(file);
  });
  if (code != nullptr) *code = raised;
  if (raised != 0 && file != nullptr) {
    Raised([&] { DB_Close(file); });
    file = nullptr;
  }
  return file;
}

std::string DosImportTest::Dump(FamilyFile* file, bool all) {
  std::ostringstream out;
  Famtool_Dump(file, all, out);
  return out.str();
}

std::string DosTest_Findings(FamilyFile* file, const std::string& log_path) {
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  context.to_list = 0;
  context.to_log = 1;
  FileOpenInfo info{};
  context.log_file = File_Open(log_path.c_str(), &info, kFileCreate | kFileWrite);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { Check_Run(&context); });
  ErrorClear();
  // The log is closed before it is read back below, so the text is complete.
  _lclose(context.log_file);
  Check_ReleaseState(&context);
  std::ifstream in(log_path);
  std::stringstream text;
  text << in.rdbuf();
  std::string findings = text.str();
  // An empty result means a clean file, so a check that broke off, or counted errors without
  // logging them, must add some text here.
  if (code != 0) findings += "check failed with error " + std::to_string(code) + "\n";
  if (context.errors != 0 && findings.empty()) findings = "errors counted\n";
  return findings;
}

std::string DosImportTest::Findings(FamilyFile* file) {
  return DosTest_Findings(file, Path("check.log"));
}

void DosImportTest::ExpectGolden(const std::string& name, const std::string& text) {
  const std::string path = std::string(DOS_EXPECTED_DIR) + "/" + name;
  const char* rewrite = std::getenv("DOS_WRITE_EXPECTED");
  // Only the exact value 1 rewrites, and then nothing is compared.
  if (rewrite != nullptr && std::string(rewrite) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no expected text " << path << " (DOS_WRITE_EXPECTED=1 writes it)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << "differs from " << path;
}
