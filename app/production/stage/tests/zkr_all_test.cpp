// The all-stages run's parameters, its OUT.INI records read back by Python's configparser, the
// KPX copies and the clean-up of its work folder.
#include "app/production/stage/zkr_all.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/production/stage/tests/index_stage_fixture.h"
#include "app/production/zkr_contents.h"
#include "app/production/zkr_prep.h"
#include "app/production/zkr_submission.h"
#include "app/maps/region_codes.h"
#include "app/online/oms_submit_packed.h"
#include "app/shell/cmdline_split.h"
#include "app/store/family_file.h"
#include "wrapper/ini.h"

namespace {

class ZkrAllTest : public IndexStageTest {
 protected:
  void TearDown() override {
    ZkrRunLog_Close(ZkrRunLog_Global());
    CmdLine_Split("", true);
    IndexStageTest::TearDown();
  }

  // "section.key=value" lines of the file as Python's configparser reads it, in file order.
  std::vector<std::string> Ini(const std::string& path) const {
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.RawConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1], encoding='cp1252')\n"
        "for s in c.sections():\n"
        "  for k,v in c.items(s): print(s+'.'+k+'='+v)\n";
    const std::string script_path = folder_ + "/ini.py";
    std::ofstream(script_path) << script;
    const std::string command = "/usr/bin/python3 " + script_path + " '" + path + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    char line[2048];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string text = line;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      lines.push_back(text);
    }
    pclose(pipe);
    return lines;
  }

  static SubmissionRecord Record() {
    SubmissionRecord r{};
    ZkrData_Init(&r, 1234);
    std::snprintf(r.last_name, sizeof r.last_name, "Quill");
    std::snprintf(r.first_name, sizeof r.first_name, "Ada");
    std::snprintf(r.city, sizeof r.city, "Lund");
    std::snprintf(r.orig_file, sizeof r.orig_file, "ADA.GED");
    r.primary = 'y';
    r.gvx_file_size = 40960;
    r.gvx_individuals = 12;
    r.orig_size = 2048;
    r.status = kSubStatusGedcom | kSubStatusDiskBad;
    return r;
  }
};

TEST_F(ZkrAllTest, ParametersComeFromTheSplitLineAndMakeTheOutputFolder) {
  std::filesystem::create_directories(folder_ + "/in");
  WriteFile(folder_ + "/in/TREE.GED", "0 HEAD\n");
  const std::string out = folder_ + "/out new";
  const std::string line = "-infile:" + folder_ + "/in/TREE.GED -OutDir:\"" + out + "\" -LOG:" +
                           folder_ + "/run.log";
  ASSERT_EQ(CmdLine_Split(line.c_str(), true), 1);
  std::string input, outdir;
  ASSERT_TRUE(ZkrAll_GetParameters(ZkrIniFile_Global(), ZkrRunLog_Global(), &input, &outdir));
  EXPECT_EQ(input, folder_ + "/in/TREE.GED");
  EXPECT_EQ(outdir, out + "/");
  EXPECT_TRUE(std::filesystem::is_directory(out));
  EXPECT_TRUE(std::filesystem::exists(out + "/OUT.INI"));
  ASSERT_FALSE(Lines(folder_ + "/run.log").empty());
  EXPECT_NE(Lines(folder_ + "/run.log")[0].find("STARTING LOG"), std::string::npos);

  // No OUTDIR: the input file's own folder.
  ASSERT_EQ(CmdLine_Split(("/INFILE:" + folder_ + "/in/TREE.GED").c_str(), true), 1);
  ASSERT_TRUE(ZkrAll_GetParameters(ZkrIniFile_Global(), ZkrRunLog_Global(), &input, &outdir));
  EXPECT_EQ(outdir, folder_ + "/in/");

  // An input file that does not exist is asked for; a cancelled question ends the run.
  ASSERT_EQ(CmdLine_Split(("-INFILE:" + folder_ + "/in/GONE.GED").c_str(), true), 1);
  {
    DialogScript user({[&] { DialogScript::EnterName(folder_ + "/in/TREE.GED"); },
                       DialogScript::Nothing});
    ASSERT_TRUE(ZkrAll_GetParameters(ZkrIniFile_Global(), ZkrRunLog_Global(), &input, &outdir));
  }
  EXPECT_EQ(input, folder_ + "/in/TREE.GED");
  DialogScript user({DialogScript::PressCancel, DialogScript::Nothing});
  EXPECT_FALSE(ZkrAll_GetParameters(ZkrIniFile_Global(), ZkrRunLog_Global(), &input, &outdir));
}

TEST_F(ZkrAllTest, SubInfoAndErrorRecordsReadBackInTheirOrder) {
  const std::string ini = folder_ + "/OUT.INI";
  ZkrIniFile_SetPath(ZkrIniFile_Global(), ini.c_str());
  // An earlier run's mailing number stays when this run has none.
  ZkrIniFile_WriteString(ZkrIniFile_Global(), "SubInfo", "Mailing", "0000000007");
  SubmissionRecord record = Record();
  record.mailing = -1;
  ZkrAll_WriteSubInfo(record, ZkrIniFile_Global());
  std::vector<std::string> lines = Ini(ini);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "SubInfo.Mailing=0000000007");
  EXPECT_EQ(lines[1], std::string("SubInfo.ZkrAllVer=") + Zkr_String(kZkrTextAllVersion));
  EXPECT_EQ(lines[2], "SubInfo.Master=TRUE");
  EXPECT_EQ(lines[5], "SubInfo.NameLast=Quill");
  EXPECT_EQ(lines[6], "SubInfo.NameFirst=Ada");
  EXPECT_EQ(lines[10], "SubInfo.City=Lund");
  EXPECT_EQ(lines[16], "SubInfo.FileSize=40960");
  EXPECT_EQ(lines[17], "SubInfo.NumInds=12");
  EXPECT_EQ(lines[19], "SubInfo.OrigFile=ADA.GED");
  EXPECT_EQ(lines[22], "SubInfo.OrigSize=2048");
  EXPECT_EQ(lines.back(), "SubInfo.Status=BG");

  for (const auto& [mailing, text] : {std::pair{0, "UNSOLICITED"}, std::pair{42, "0000000042"}}) {
    record.mailing = mailing;
    ZkrAll_WriteSubInfo(record, ZkrIniFile_Global());
    EXPECT_EQ(Ini(ini)[0], std::string("SubInfo.Mailing=") + text);
  }

  struct Case {
    std::int32_t error_class;
    const char* reference;
    std::string id, name, description, reference_line;
  };
  char text[kZkrTextSize];
  const std::vector<Case> cases = {
      {0, nullptr, "0", "NONE", "No Error", "ERROR.REFERENCE="},
      {kZkrLoading, "in.gvx", std::to_string(kZkrLoading), Zkr_ErrorName(kZkrLoading), "",
       "ERROR.REFERENCE=IN.GVX"},
      // A number no class answers: recorded as no error.
      {200, nullptr, "0", "NONE", "No Error", "ERROR.REFERENCE="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_class);
    if (c.reference != nullptr) Zkr_SetErrorText(c.error_class, c.reference);
    ZkrAll_WriteError(c.error_class, ZkrIniFile_Global());
    lines = Ini(ini);
    std::vector<std::string> error;
    for (const std::string& l : lines) {
      if (l.rfind("ERROR.", 0) == 0) error.push_back(l);
    }
    ASSERT_EQ(error.size(), 4u);
    EXPECT_EQ(error[0], "ERROR.ID=" + c.id);
    EXPECT_EQ(error[1], "ERROR.INTERNAL_ID=" + c.name);
    const std::string description =
        c.description.empty() ? Zkr_ErrorText(c.error_class, text) : c.description;
    EXPECT_EQ(error[2], "ERROR.DESCRIPTION=" + description);
    EXPECT_EQ(error[3], c.reference_line);
  }
}

TEST_F(ZkrAllTest, ContInfoListsTheCommonestValuesAndLeavesEmptyYearsEmpty) {
  ContentsRecord record = Tree(1234, "The Quill family");
  record.individuals = 12;
  record.more_about = 3;
  record.notes = 2;
  record.scrapbook = 1;
  record.date = DateSet(1999, 7, 4, kDateExact);
  TopValues_Init(&record.surnames, kTopValuesText);
  for (const char* name : {"Quill", "Quill", "Lund", "Quill", "Lund", "Foster"}) {
    TopValues_AddText(&record.surnames, name);
  }
  TopValues_Init(&record.regions, kTopValuesByte);
  for (int i = 0; i < 3; ++i) TopValues_AddByte(&record.regions, 5);
  TopValues_AddByte(&record.regions, 6);
  record.region_list[0] = 60;
  record.region_list[1] = 61;
  record.early_years[0] = 1801;
  record.early_years[1] = 1820;
  record.early_years[2] = kContentsNoYear;
  record.early_years[3] = kContentsNoYear;
  record.early_years[4] = kContentsNoYear;
  record.late_year = 1990;
  TopValues_Rank(&record.surnames);
  TopValues_Rank(&record.regions);
  const std::string path = folder_ + "/CONT0000.ZKR";
  {
    ContentsFile contents;
    ASSERT_EQ(ContentsFile_Create(&contents, path.c_str(), nullptr), kZkrNone);
    ASSERT_EQ(ContentsFile_Add(&contents, record), kZkrNone);
    ASSERT_EQ(ContentsFile_Flush(&contents, nullptr), kZkrNone);
    ContentsFile_Close(&contents);
  }

  const std::string ini = folder_ + "/OUT.INI";
  ZkrIniFile_SetPath(ZkrIniFile_Global(), ini.c_str());
  ZkrAll_WriteContInfo(path.c_str(), ZkrIniFile_Global());
  char name[256];
  const std::vector<std::string> expected = {
      "ContInfo.Name=The Quill family",
      "ContInfo.SubmissionDate=7/4/1999",
      "ContInfo.NumInds=12",
      "ContInfo.NumMoreAbt=3",
      "ContInfo.NumNotes=2",
      "ContInfo.NumScrapbook=1",
      "ContInfo.CommonSurnames=Quill, Lund",  // a name met once drops beyond the second
      std::string("ContInfo.CommonLocsUS=") + Region_GetName(5, name, sizeof name) + ", " +
          Region_GetName(6, name, sizeof name),
      std::string("ContInfo.CommonLocsNonUs=") + Region_GetName(60, name, sizeof name) + ", " +
          Region_GetName(61, name, sizeof name),
      "ContInfo.DateRange=1801-1990",
      "ContInfo.DateEarly0=1801",
      "ContInfo.DateEarly1=1820",
      "ContInfo.DateEarly2=",
      "ContInfo.DateEarly3=",
      "ContInfo.DateEarly4=",
  };
  EXPECT_EQ(Ini(ini), expected);

  // A contents file that cannot be read ends the run with its class.
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { ZkrAll_WriteContInfo((folder_ + "/NONE.ZKR").c_str(), ZkrIniFile_Global()); });
  EXPECT_NE(code, 0);
  ErrorClear();
}

TEST_F(ZkrAllTest, CleanUpLogsTheHeadOfAnUnknownFileAndRemovesTheWorkFolder) {
  const std::string work = folder_ + "/out/TEMP/";
  std::filesystem::create_directories(work + "pre");
  std::filesystem::create_directories(work + "post");
  std::filesystem::create_directories(work + "OMNIFIXED");
  WriteFile(work + "pre/1.gvx", "pre");
  WriteFile(work + "post/1.gvx", "post");
  WriteFile(work + "OMNIFIXED/load.gvx", "fixed");
  // The run's files by name, in whatever case the steps wrote them.
  for (const char* name : {"30.GVX", "40.gvx", "LOAD.DAT", "PREMNG.GVX", "stndchng.txt"}) {
    WriteFile(work + name, "a file of the run\n");
  }
  std::string stray;
  for (int i = 1; i <= 40; ++i) stray += "line " + std::to_string(i) + "\n";
  WriteFile(work + "AAA.TXT", stray);
  WriteFile(work + "ZZZ.TXT", "one line\n");
  const std::string log = folder_ + "/run.log";
  ZkrRunLog_Open(ZkrRunLog_Global(), log.c_str());

  ZkrAll_CleanTemp(work.c_str());
  EXPECT_FALSE(std::filesystem::exists(work));
  const std::vector<std::string> lines = Lines(log);
  auto count = [&](const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  };
  // Both stray files reach the log, the first one listed too.
  EXPECT_EQ(count("pulled from the file: " + work + "AAA.TXT"), 1);
  EXPECT_EQ(count("pulled from the file: " + work + "ZZZ.TXT"), 1);
  EXPECT_EQ(count(" - line 30"), 1);
  EXPECT_EQ(count(" - line 31"), 0);
  EXPECT_EQ(count("... (and more - the rest of the file was deleted) ..."), 1);
  EXPECT_EQ(count(" - one line"), 1);
  EXPECT_EQ(count("a file of the run"), 0);
}

TEST_F(ZkrAllTest, KpxCopiesAndReportsReplaceAnEarlierRunsFiles) {
  const std::string work = folder_ + "/TEMP/";
  std::filesystem::create_directories(work);
  WriteFile(work + "PREMNG.GVX", "before");
  WriteFile(work + "50.GVX", "after");
  // No index record file: no error.
  ZkrAll_ExtractKpx((work + "PREMNG.GVX").c_str(), (work + "50.GVX").c_str(), work.c_str());
  EXPECT_EQ(Bytes(work + "pre/1.gvx"), "before");
  EXPECT_EQ(Bytes(work + "post/1.gvx"), "after");

  // A missing report leaves an empty one, not the report of an earlier run.
  WriteFile(folder_ + "/BOGONS.TXT", "old findings");
  EXPECT_EQ(ZkrAll_CopyFile((work + "BOGN0000.TXT").c_str(), (folder_ + "/BOGONS.TXT").c_str(),
                            true),
            kZkrNone);
  EXPECT_EQ(Bytes(folder_ + "/BOGONS.TXT"), "");
  WriteFile(work + "BOGN0000.TXT", "findings");
  EXPECT_EQ(ZkrAll_CopyFile((work + "BOGN0000.TXT").c_str(), (folder_ + "/BOGONS.TXT").c_str(),
                            true),
            kZkrNone);
  EXPECT_EQ(Bytes(folder_ + "/BOGONS.TXT"), "findings");
  EXPECT_NE(ZkrAll_CopyFile((work + "GONE.TXT").c_str(), (folder_ + "/X.TXT").c_str(), false),
            kZkrNone);
}

TEST_F(ZkrAllTest, ASubmittedGedcomFileBecomesThreePackedLevelsAndItsRecords) {
  Ini_PutString("Options", "ZKRsanity_MinInds", "3");
  std::filesystem::create_directories(folder_ + "/in");
  const std::string input = folder_ + "/in/BRONTE.GED";
  std::filesystem::copy_file(GVX_TESTDATA_DIR "/gedcom/bronte.ged", input);
  const std::string out = folder_ + "/out/";
  const std::string log = folder_ + "/run.log";
  ASSERT_EQ(CmdLine_Split(("-INFILE:" + input + " -OUTDIR:" + out + " -LOG:" + log).c_str(), true), 1);
  const ZkrError ended = ZkrAll_Process();
  Ini_PutString("Options", "ZKRsanity_MinInds", nullptr);
  ASSERT_EQ(ended, kZkrNone) << Zkr_ErrorName(ended);

  const std::vector<std::string> ini = Ini(out + "OUT.INI");
  auto has = [&](const std::string& line) {
    return std::find(ini.begin(), ini.end(), line) != ini.end();
  };
  std::string all;
  for (const std::string& l : ini) all += l + "\n";
  EXPECT_TRUE(has("ERROR.ID=0")) << all;
  EXPECT_TRUE(has("ERROR.DESCRIPTION=No Error")) << all;
  EXPECT_TRUE(has("SubInfo.NumInds=14")) << all;
  EXPECT_TRUE(has("ContInfo.NumInds=14")) << all;
  // The sizes and the name of what was sent: the submitted file's, and the loaded family file's
  // as a load step of the same file by itself leaves it.
  EXPECT_TRUE(has("SubInfo.OrigFile=BRONTE.GED")) << all;
  EXPECT_TRUE(has("SubInfo.OrigSize=" + std::to_string(std::filesystem::file_size(input)))) << all;
  std::filesystem::create_directories(folder_ + "/again");
  const std::string again = folder_ + "/again/LOAD.GED";
  std::filesystem::copy_file(GVX_TESTDATA_DIR "/gedcom/bronte.ged", again);
  SubmissionRecord alone{};
  ZkrPrep_Load(again.c_str(), (folder_ + "/again/LOAD.DAT").c_str(), nullptr, nullptr, &alone,
               nullptr);
  const auto loaded_size = std::filesystem::file_size(folder_ + "/again/LOAD.GVX");
  EXPECT_GT(loaded_size, 0u);
  EXPECT_TRUE(has("SubInfo.FileSize=" + std::to_string(loaded_size))) << all;
  for (const char* level : {"30", "40", "50"}) {
    const std::string packed = out + level + ".OMS";
    ASSERT_TRUE(Exists(packed)) << level;
    const std::string tree = folder_ + "/" + level + ".GVX";
    ASSERT_EQ(OmsSubmit_UnpackFile(tree.c_str(), packed.c_str(), nullptr), kZkrNone) << level;
    int version = 0;
    FamilyFile* opened = DB_OpenPath(tree.c_str(), &version);
    ASSERT_NE(opened, nullptr) << level;
    EXPECT_EQ(version, 28 + (level[0] - '3')) << level;
    DB_Close(opened);
  }
  EXPECT_TRUE(Exists(out + "BOGONS.TXT"));
  EXPECT_TRUE(Exists(out + "BADWORDS.TXT"));
  EXPECT_FALSE(Exists(out + "TEMP"));
  EXPECT_EQ(std::filesystem::status(input).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none) << "the input file is left read-only";
  std::string logged;
  for (const std::string& l : Lines(log)) logged += l + "\n";
  // The clean-up knows the run's own files whatever the case of their names: no family file's
  // bytes reach the log.
  EXPECT_EQ(logged.find(".GVX\n"), std::string::npos) << logged;
  for (const char* step : {"Processing file: ", "Finished Load Stage", "Finished In Stage",
                           "Finished Munge Stage", "Finished Compressing OMS files",
                           "Finished KPX Extraction", "No Error", "Finished processing "}) {
    EXPECT_NE(logged.find(step), std::string::npos) << step << "\n" << logged;
  }
}

TEST_F(ZkrAllTest, AFileThatLoadsNoTreeIsRejectedWithItsClass) {
  std::filesystem::create_directories(folder_ + "/in");
  const std::string input = folder_ + "/in/NOTHING.TXT";
  WriteFile(input, "no family file in here\n");
  const std::string out = folder_ + "/out/";
  ASSERT_EQ(CmdLine_Split(("-INFILE:" + input + " -OUTDIR:" + out + " -LOG:" + folder_ + "/run.log").c_str(), true), 1);
  const ZkrError ended = ZkrAll_Process();
  EXPECT_NE(ended, kZkrNone);
  const std::vector<std::string> ini = Ini(out + "OUT.INI");
  EXPECT_NE(std::find(ini.begin(), ini.end(), "ERROR.ID=" + std::to_string(ended)), ini.end());
  EXPECT_FALSE(Exists(out + "TEMP"));
  std::string logged;
  for (const std::string& l : Lines(folder_ + "/run.log")) logged += l + "\n";
  EXPECT_NE(logged.find("Error, submission rejected"), std::string::npos) << logged;
}

}  // namespace
