// The stage program: stage names, the stages' switches, and zkrstage run as an operator runs it:
// a stage this program does not hold is refused with its number, OMSCONV unpacks a packed file
// beside itself and reports a damaged one.
#include "app/production/stage/zkr_stage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/online/oms_submit_packed.h"
#include "app/production/stage/tests/index_stage_fixture.h"

namespace {

TEST(StageNames, NamesAreFoundWithoutRegardToCase) {
  const std::pair<const char*, ZkrStage> cases[] = {
      {"LOAD", kZkrStageLoad},     {"in", kZkrStageIn},         {"Munge", kZkrStageMunge},
      {"index", kZkrStageIndex},   {"ZKRALL", kZkrStageAll},    {"omsconv", kZkrStageOmsConv},
      {"SKELTREEOUT", kZkrStageSkelTreeOut}, {"INDEXX", kZkrStageNone}, {"", kZkrStageNone},
      {nullptr, kZkrStageNone}};
  for (const auto& [name, stage] : cases) {
    EXPECT_EQ(Zkr_StageFromName(name), stage) << (name != nullptr ? name : "(none)");
  }
}

TEST(StageSwitches, EachStageReadsItsOwnSwitchesUntilTheFirstOther) {
  struct Case {
    ZkrStage stage;
    const char* line;
    std::uint16_t options;
    const char* path;
    bool folder_source, disk_info;
  };
  const Case cases[] = {
      {kZkrStageIndex, "-NC", 1, "", false, false},
      {kZkrStageIndex, "-nc -D", 3, "", false, false},
      {kZkrStageIndex, "-D", 2, "", false, false},
      {kZkrStageIndex, "-X -NC", 0, "", false, false},  // parsing stops at -X
      {kZkrStageIndex, "-T", 0, "", false, false},      // MUNGE's switch
      {kZkrStageMunge, "-T", 1, "", false, false},
      {kZkrStageLoad, "-PA:\\DISKS -S", 0, "A:\\DISKS", true, false},
      {kZkrStageLoad, "-P1disks -S", 0, "", true, false},  // a path must begin with a letter
      {kZkrStageLoad, "-P\\disks -S", 0, "", true, false},  // or be absolute
      {kZkrStageLoad, "-P/srv/disks -S", 0, "/srv/disks", true, false},
      {kZkrStageLoad, "-P -S", 0, "", false, false},       // -P alone is no switch
      {kZkrStageIn, "-I -Pd", 0, "d", false, true},
      {kZkrStageLoad, "-I", 0, "", false, false},
  };
  for (const Case& c : cases) {
    const ZkrStageSwitches s = Zkr_ParseStageSwitches(c.stage, c.line);
    EXPECT_EQ(s.options, c.options) << c.line;
    EXPECT_EQ(s.path, c.path) << c.line;
    EXPECT_EQ(s.folder_source, c.folder_source) << c.line;
    EXPECT_EQ(s.disk_info, c.disk_info) << c.line;
  }
}

using StageProgram = IndexStageTest;

TEST_F(StageProgram, OtherStagesAreRefusedAndOmsconvUnpacksBesideThePackedFile) {
  const std::string program = ZKRSTAGE_PROGRAM;
  for (const char* stage : {"SKELTREEOUT", "NOSUCH"}) {
    const std::string out = CommandOutput("'" + program + "' " + stage + " 2>&1; echo exit=$?");
    EXPECT_NE(out.find("error 602"), std::string::npos) << stage << ": " << out;
    EXPECT_NE(out.find("exit=" + std::to_string(602 % 256)), std::string::npos) << out;
  }
  const std::string family = folder_ + "/tree.gvx";
  WriteFile(family, std::string(5000, 'g') + "end of the tree");
  const std::string packed = folder_ + "/V0001T0001.OMS";
  ASSERT_EQ(OmsSubmit_PackFile(packed.c_str(), family.c_str(), 0), kZkrNone);
  std::string out = CommandOutput("'" + program + "' OMSCONV '" + packed + "' 2>&1; echo exit=$?");
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
  EXPECT_EQ(Bytes(folder_ + "/V0001T0001.GVX"), Bytes(family));

  // A damaged packed file is reported, with its class, and fails the run.
  WriteFile(packed, "XYYX not a packed file");
  out = CommandOutput("'" + program + "' OMSCONV -IN:'" + packed + "' 2>&1; echo exit=$?");
  EXPECT_NE(out.find("cannot be unpacked"), std::string::npos) << out;
  EXPECT_EQ(out.find("exit=0"), std::string::npos) << out;
}

// A stage starts the file layer as the program does: a killed run's leftovers in the temporary
// folder go as it starts, and the folder goes when it ends.
TEST_F(StageProgram, TheStageCleansTheTemporaryFolderAndRemovesItAtItsEnd) {
  namespace fs = std::filesystem;
  const fs::path own = fs::temp_directory_path() / ("gvxtemp-" + std::to_string(::geteuid()));
  Zkr_EndStage();
  EXPECT_FALSE(fs::exists(own));
  fs::create_directories(own);
  std::ofstream(own / "TEMP.GVX") << "stale";
  ASSERT_TRUE(Zkr_StartStage());
  EXPECT_TRUE(fs::is_directory(own));
  EXPECT_FALSE(fs::exists(own / "TEMP.GVX"));
  Zkr_EndStage();
  EXPECT_FALSE(fs::exists(own));
  ASSERT_TRUE(Zkr_StartStage());  // for the fixture's end
}

// The all-stages run as an operator starts it: the program with the submitted file, the output
// folder and the run log; the outcome read from OUT.INI and the packed levels.
TEST_F(StageProgram, ZkrallTakesASubmittedFileToItsPackedLevels) {
  Ini_PutString("Options", "ZKRsanity_MinInds", "3");
  const std::string input = folder_ + "/in put/BRONTE.GED";
  std::filesystem::create_directories(folder_ + "/in put");
  std::filesystem::copy_file(GVX_TESTDATA_DIR "/gedcom/bronte.ged", input);
  const std::string out = folder_ + "/out/";
  const std::string command = "'" + std::string(ZKRSTAGE_PROGRAM) + "' ZKRALL '-INFILE:" + input +
                              "' -OUTDIR:" + out + " -LOG:" + folder_ + "/run.log 2>&1; echo exit=$?";
  const std::string said = CommandOutput(command);
  Ini_PutString("Options", "ZKRsanity_MinInds", nullptr);
  EXPECT_NE(said.find("exit=0"), std::string::npos) << said;
  const std::string ini = Bytes(out + "OUT.INI");
  const std::size_t error = ini.find("[ERROR]");
  ASSERT_NE(error, std::string::npos) << ini;
  EXPECT_NE(ini.find("ID=0", error), std::string::npos) << ini;
  EXPECT_NE(ini.find("DESCRIPTION=No Error", error), std::string::npos) << ini;
  for (const char* level : {"30.OMS", "40.OMS", "50.OMS", "BOGONS.TXT", "BADWORDS.TXT"}) {
    EXPECT_TRUE(Exists(out + level)) << level;
  }
  const std::string log = Bytes(folder_ + "/run.log");
  EXPECT_NE(log.find("STARTING LOG"), std::string::npos) << log;
  EXPECT_NE(log.find("No Error"), std::string::npos) << log;
  EXPECT_NE(log.find("ENDING LOG"), std::string::npos) << log;
}

}  // namespace
