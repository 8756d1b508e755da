// A generated DOS file of 2,000 individuals over several generations imported into a new family
// file: it checks clean and dumps as expected.
#include <gtest/gtest.h>

#include <string>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/dosimport/tests/support/dos_fixture.h"
#include "app/records/ind_record.h"

namespace {

using DosGeneratedTest = DosImportTest;

TEST_F(DosGeneratedTest, TwoThousandIndividualsImportIntoAFileThatChecksClean) {
  const std::string path = WriteBytes("generated.dos", DosGenerate(2000));
  ASSERT_EQ(DosImport_Open(path.c_str()), 1);
  ErrorCode code = 0;
  file_ = Import(path, "generated.gvx", &code);
  ASSERT_EQ(code, 0);
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(Ind_InUseCount(file_), 2000u);
  EXPECT_EQ(Findings(file_), "");
  ExpectGolden("generated.dump", Dump(file_, false));
}

}  // namespace
