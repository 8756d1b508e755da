// A family file made by the benchmarks' generator, started as it starts itself, checks clean.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/records/fact_labels.h"
#include "app/records/record_check.h"
#include "app/store/check_context.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "bench/family_gen.h"
#include "wrapper/error.h"
#include "wrapper/files.h"

namespace {

class FamilyGenCheckTest : public FamilyFileTest {};

TEST_F(FamilyGenCheckTest, AGeneratedFileChecksClean) {
  // Both initialisers run before the family file is made or opened, so generation and checking
  // start from a set-up state.
  FamilyGen_Init();
  RecordCheck_InitModule();
  const std::string path = Path("generated.gvx");
  MakeFamilyFile(path, 200, 16);
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  // Requires at least 20 labels in each of the two lists, so a clean result can't come from a file
  // with hardly any labels.
  EXPECT_GE(FactLabel_Count(file, kLabelListInd), 20u);
  EXPECT_GE(FactLabel_Count(file, kLabelListMrg), 20u);

  const std::string log = Path("check.log");
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  // Findings go to the log alone, which the test reads back below.
  context.to_list = 0;
  context.to_log = 1;
  FileOpenInfo info{};
  context.log_file = File_Open(log.c_str(), &info, kFileCreate | kFileWrite);
  ErrorFrame frame;
  // The inner expectation tests the check's own result, the outer one what the error frame
  // returns.
  EXPECT_EQ(frame.Run([&] { EXPECT_EQ(Check_Run(&context), 1); }), 0);
  // The log is closed before it is reopened for reading.
  _lclose(context.log_file);
  EXPECT_EQ(context.errors, 0u);
  Check_ReleaseState(&context);
  std::ifstream in(log);
  std::string line, findings;
  while (std::getline(in, line)) findings += line + "\n";
  // Comparing the collected text instead of a line count makes a failure print the findings
  // themselves.
  EXPECT_EQ(findings, "");
  DB_Close(file);
}

}  // namespace
