/*
 * Runs submitted files through the preparation and checks what comes out. A test puts a file named
 * after its submission number into a temporary production root and calls the load, which fills the
 * fixture's record. The outcome is then read in up to three places: that record, the data file
 * written under the same number, and the finished family file, opened again from disk. The tests
 * go from files that need little work, through old, GEDCOM, DOS and backup input, to failures,
 * repairs and the messages sent to a parent window.
 */
#include "app/production/zkr_prep.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/exchange/dosimport/tests/support/dos_writer.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/production/tests/support/backup_sets.h"
#include "app/production/tests/support/production_test.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_multivolume.h"
#include "app/records/copy_records.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "app/store/repair_open.h"
#include "app/store/style_keys.h"
#include "platform/win/drives.h"
#include "platform/win/ini_file.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/ini.h"

namespace fs = std::filesystem;

namespace {

// The style set in which the family file keeps the submitter's name and address.
constexpr int kSubmitterSet = 15;

std::string Settings(FamilyFile* file, StyleKey key) {
  char text[300];
  Style_GetString(file, Style_GetSet(file, kSubmitterSet), 0, 0, key, text, sizeof text);
  return text;
}

// The production root with its folders, generated family files, and the messages a parent
// window receives.
class ZkrPrepTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    BackupSets_Start();
    mfbc_set_settle_pause(0);
    // The slash at the end is needed, as folder names are appended to the root directly.
    root_ = Path("root") + "/";
    Ini_PutString("Directories", "Root", root_.c_str());
    // The reset follows the new root setting, so that folders worked out from an earlier root are
    // not used. TearDown resets again for the same reason.
    zkr_folders_reset();
    for (const char* sub : {"Data", "Trees/00000000", "Received/00000000", "Problems", "TooNew"}) {
      fs::create_directories(root_ + sub);
    }
    trees_ = root_ + "Trees/00000000/";
    ini_ = Path("OUT.INI");
    ZkrData_Init(&record_, 0);
  }
  void TearDown() override {
    mfbc_set_settle_pause(1.0);
    zkr_folders_reset();
    ProductionTest::TearDown();
  }
  // A generated family file with the submitter's texts in its settings.
  void MakeSubmitted(const std::string& path, unsigned n) {
    BackupSets_MakeFamilyFile(path, n, 5);
    int version = 0;
    FamilyFile* file = DB_OpenPath(path.c_str(), &version);
    ASSERT_NE(file, nullptr);
    // The texts go into the set that Settings reads back, so a test can tell a cleared submitter
    // from one that was kept.
    const StyleSet set = Style_GetSet(file, kSubmitterSet);
    Style_SetString(file, set, 0, 0, kStyleKeyUserLast, "Whitfield");
    Style_SetString(file, set, 0, 0, kStyleKeyUserFirst, "Ada");
    Style_SetString(file, set, 0, 0, kStyleKeyUserCity, "Lund");
    Style_SetString(file, set, 0, 0, kStyleKeyUserEmail, "ada@example.org");
    DB_Close(file);
  }
  // The result does not tell success: it is true for a file of an older format and false both for
  // a current file and for a failure. Success is read from the record's status. The parent is a
  // window handle written as text, or null for none.
  bool Load(const std::string& source, const char* parent = nullptr) {
    return ZkrPrep_Load(source.c_str(), nullptr, nullptr, parent, &record_, ini_.c_str());
  }
  // The finished file: its version, individuals and submitter name.
  struct Finished {
    int version = -1;
    std::uint32_t individuals = 0;
    std::string last_name;
    bool older_fact = false;
  };
  static Finished Open(const std::string& path) {
    Finished out;
    FamilyFile* file = DB_OpenPath(path.c_str(), &out.version);
    if (file == nullptr) return out;
    out.individuals = Ind_InUseCount(file);
    out.last_name = Settings(file, kStyleKeyUserLast);
    // The mark is a custom fact type looked up by its name; finding it means the file came from an
    // older format.
    out.older_fact = Fact_FindCustomInd(file, "PRE50GVXFILE", kValueDate) != kNoSuchFact;
    DB_Close(file);
    return out;
  }
  // Gives TRUE or FALSE as written by the load, or an empty text when the entry is missing.
  std::string Pre50() const {
    char text[16];
    GetPrivateProfileString("GVXFILEFORMAT", "PRE50", "", text, sizeof text, ini_.c_str());
    return text;
  }
  SubmissionRecord ReadData(long number) const {
    SubmissionRecord back;
    char path[kZkrPathSize];
    // The number is padded to eight digits, so 12 reads Data/00000012.SUB under the root.
    std::snprintf(path, sizeof path, "%sData/%08ld.SUB", root_.c_str(), number);
    EXPECT_EQ(ZkrData_Read(path, &back), kZkrNone) << path;
    return back;
  }

  std::string root_;
  std::string trees_;
  std::string ini_;
  SubmissionRecord record_;
};

TEST_F(ZkrPrepTest, AFamilyFileKeepsItsPeopleLosesItsSubmitterAndIsWrittenAtLevel31) {
  const std::string source = trees_ + "00000012.GVX";
  MakeSubmitted(source, 40);
  EXPECT_FALSE(Load(source));
  // The number comes from the file name: 00000012.GVX gives 12.
  EXPECT_EQ(record_.sequence, 12);
  // The submitter is copied to the record before the settings are cleared, so the name is found
  // here but is empty in the finished file below.
  EXPECT_STREQ(record_.last_name, "Whitfield");
  EXPECT_STREQ(record_.first_name, "Ada");
  EXPECT_STREQ(record_.city, "Lund");
  EXPECT_STREQ(record_.email, "ada@example.org");
  EXPECT_EQ(record_.gvx_individuals, 40);
  EXPECT_EQ(record_.status, 0u);
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(std::string(record_.orig_format).rfind("Family file ", 0), 0u) << record_.orig_format;
  EXPECT_NE(std::string(record_.orig_format).find("(GVX)"), std::string::npos);
  EXPECT_EQ(std::string(record_.orig_creator).rfind("Program ", 0), 0u);

  const Finished done = Open(source);
  EXPECT_EQ(done.version, kZkrPrepLevel);
  EXPECT_EQ(done.individuals, 40u);
  EXPECT_EQ(done.last_name, "");
  EXPECT_FALSE(done.older_fact);
  EXPECT_EQ(Pre50(), "FALSE");
  EXPECT_FALSE(fs::exists(source + ".60"));

  // The data file on disk must agree with the record in memory.
  const SubmissionRecord data = ReadData(12);
  EXPECT_STREQ(data.last_name, "Whitfield");
  EXPECT_EQ(data.gvx_individuals, 40);
}

TEST_F(ZkrPrepTest, AGivenDataFileStartsTheRecordAndIsWrittenBack) {
  const std::string source = trees_ + "00000016.GVX";
  MakeSubmitted(source, 6);
  SubmissionRecord given;
  ZkrData_Init(&given, 16);
  given.mailing = 123;
  given.primary = 'Y';
  // The write is given an empty path and fills in the one it used, which the load then takes as
  // its data file.
  char data[kZkrPathSize] = "";
  ASSERT_EQ(ZkrData_Write(data, &given, true), kZkrNone);
  ZkrPrep_Load(source.c_str(), data, nullptr, nullptr, &record_, nullptr);
  // What the given data file held survives, while the submitter's name is added from the family
  // file.
  EXPECT_EQ(record_.mailing, 123);
  EXPECT_EQ(record_.primary, 'Y');
  EXPECT_STREQ(record_.last_name, "Whitfield");
  const SubmissionRecord back = ReadData(16);
  EXPECT_EQ(back.mailing, 123);
  EXPECT_EQ(back.gvx_individuals, 6);
  EXPECT_FALSE(fs::exists(ini_));  // no format record without its file
}

TEST_F(ZkrPrepTest, ABackupCopyIsMovedToItsFamilyFileNameFirst) {
  const std::string source = trees_ + "00000013.FBK";
  MakeSubmitted(source, 10);
  Load(source);
  EXPECT_EQ(record_.status, 0u);
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(Open(trees_ + "00000013.GVX").individuals, 10u);
  // The format text names the extension the file arrived with, although it was renamed before the
  // conversion.
  EXPECT_NE(std::string(record_.orig_format).find("(FBK)"), std::string::npos);
}

TEST_F(ZkrPrepTest, AnOlderFileGetsItsMarkFactAndFormatRecord) {
  const std::string made = Path("made.gvx");
  MakeSubmitted(made, 12);
  const std::string source = trees_ + "00000014.GVX";
  {
    int version = 0;
    FamilyFile* file = DB_OpenPath(made.c_str(), &version);
    ASSERT_NE(file, nullptr);
    const std::uint32_t limit = Ind_Limit(file);
    // The copy below takes the flagged individuals. Numbers start at 1 and the limit is one past
    // the last, so this flags them all.
    for (std::uint32_t n = 1; n < limit; ++n) Ind_SetFlag(file, n, IND_TEMP_1, 1);
    FamilyFile* old = DB_Create(source.c_str(), 0, 29, 0);
    std::uint32_t current = 0;
    DB_CopyRecords(file, old, IND_TEMP_1, 0, 1, 1, 0, 1, 29, 0, &current);
    // Closing at version 29 leaves a file on disk that the load must recognise as old and bring up
    // to the current level.
    DB_CloseAsOldVersion(old, 29);
    DB_Close(file);
  }
  EXPECT_TRUE(Load(source));
  EXPECT_EQ(record_.status, 0u);
  EXPECT_EQ(Pre50(), "TRUE");
  const Finished done = Open(source);
  EXPECT_EQ(done.version, kZkrPrepLevel);
  // The count may be above the 12 that were copied, so only a lower bound is checked; the record
  // must still give the exact number in the file.
  EXPECT_GE(done.individuals, 12u);
  EXPECT_EQ(static_cast<std::int32_t>(done.individuals), record_.gvx_individuals);
  EXPECT_TRUE(done.older_fact);
}

TEST_F(ZkrPrepTest, AFileOfANewerProgramIsRecordedAsTooNewAndKept) {
  const std::string source = trees_ + "00000015.GVX";
  MakeSubmitted(source, 8);
  // The version is a 16-bit little-endian number at byte 8 of the general stream. Writing 37 there
  // makes the bytes 37 and 0 and leaves the rest of the file as it was.
  ChangeGeneralStream(source, [](IStream* s) {
    unsigned char version[2];
    Le_Put16(version, 0, 37);
    ULONG put = 0;
    ASSERT_EQ(s->Seek(8, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write(version, 2, &put), S_OK);
  });
  const std::vector<unsigned char> before = BackupSets_Bytes(source);
  EXPECT_FALSE(Load(source));
  EXPECT_NE(record_.status & kSubStatusTooNew, 0u);
  // The submitted file must stay the same to the last byte, so it may not be upgraded or have its
  // submitter cleared.
  EXPECT_EQ(BackupSets_Bytes(source), before);
  EXPECT_EQ(ReadData(15).status, record_.status);
  EXPECT_EQ(std::string(record_.orig_format).rfind("Family file ", 0), 0u) << record_.orig_format;
  EXPECT_EQ(std::vector<std::string>{}, [&] {
    std::vector<std::string> left;  // nothing but the submitted file and its data
    for (const auto& e : fs::directory_iterator(trees_)) {
      if (e.path() != source) left.push_back(e.path().filename().string());
    }
    return left;
  }());
}

TEST_F(ZkrPrepTest, GedcomSamplesBecomeFamilyFilesNamedAfterTheirSubmission) {
  struct Case {
    const char* sample;
    long number;
  };
  for (const Case& c : {Case{"555SAMPLE.GED", 21}, Case{"bronte.ged", 22}, Case{"REMARR.GED", 23}}) {
    SCOPED_TRACE(c.sample);
    char name[32];
    std::snprintf(name, sizeof name, "%08ld.GED", c.number);
    const std::string source = trees_ + name;
    fs::copy_file(std::string("/work/shared/testdata/gedcom/") + c.sample, source);
    // The record is shared by the rounds, so it is started afresh to keep one sample's status and
    // warnings out of the next.
    ZkrData_Init(&record_, 0);
    EXPECT_FALSE(Load(source));
    // The first eight characters are the number, so 00000021.GED becomes 00000021.GVX.
    const std::string converted = trees_ + std::string(name).substr(0, 8) + ".GVX";
    EXPECT_FALSE(fs::exists(source));
    const Finished done = Open(converted);
    EXPECT_EQ(done.version, kZkrPrepLevel);
    EXPECT_GT(done.individuals, 0u);
    EXPECT_EQ(record_.gvx_individuals, static_cast<std::int32_t>(done.individuals));
    EXPECT_STREQ(record_.orig_format, "GEDCOM (GED)");
    EXPECT_EQ(record_.sequence, c.number);
    const bool listed = fs::exists(trees_ + std::string(name).substr(0, 8) + ".LST");
    const bool flagged = (record_.status & kSubStatusGedcom) != 0;
    // Whether a sample causes import problems is left open. The list file, the status bit and the
    // warning text must only agree: all three or none.
    EXPECT_EQ(listed, flagged);
    EXPECT_EQ(flagged, std::string(record_.warnings).find("GEDCOM import problems") !=
                           std::string::npos);
    EXPECT_EQ(ReadData(c.number).status, record_.status);
  }
}

TEST_F(ZkrPrepTest, ADosFormatFileIsBuiltIntoAFamilyFile) {
  const std::string source = trees_ + "00000024.FAM";
  {
    // Binary mode keeps the generated bytes as they are, with no line ends translated.
    std::ofstream out(source, std::ios::binary);
    out << DosGenerate(20);
  }
  EXPECT_FALSE(Load(source));
  EXPECT_EQ(record_.status, 0u);
  EXPECT_EQ(std::string(record_.orig_format).rfind("DOS family file ", 0), 0u) << record_.orig_format;
  EXPECT_NE(std::string(record_.orig_format).find("(FAM)"), std::string::npos);
  EXPECT_EQ(std::string(record_.orig_creator).rfind("DOS program ", 0), 0u);
  EXPECT_FALSE(fs::exists(source));
  const Finished done = Open(trees_ + "00000024.GVX");
  EXPECT_EQ(done.version, kZkrPrepLevel);
  EXPECT_EQ(done.individuals, 20u);
  EXPECT_EQ(record_.gvx_individuals, 20);
}

TEST_F(ZkrPrepTest, BackupSetsExpandAndKeepTheSubmitterOnlyForOmsFiles) {
  const std::string family = Path("family.gvx");
  MakeSubmitted(family, 300);
  struct Case {
    const char* name;
    long number;
    bool keeps;
  };
  // The names differ only in case, which shows that the OMS prefix is matched in capitals. The
  // name is the one stored inside the backup, not that of the volume file.
  for (const Case& c : {Case{"C:/Genvora/OMSFAMILY.GVX", 31, true},
                        Case{"C:/Genvora/omsfamily.GVX", 32, false}}) {
    SCOPED_TRACE(c.name);
    char name[32];
    std::snprintf(name, sizeof name, "%08ld.FBC", c.number);
    const std::vector<std::string> volumes = BackupSets_Set(family, trees_ + name, 9000, c.name);
    ASSERT_GE(volumes.size(), 3u);
    ZkrData_Init(&record_, 0);
    Load(volumes[0]);
    EXPECT_EQ(record_.status, 0u);
    // After a successful load the whole set is gone, not just the volume that was named.
    for (const std::string& v : volumes) EXPECT_FALSE(fs::exists(v)) << v;
    const Finished done = Open(trees_ + std::string(name).substr(0, 8) + ".GVX");
    EXPECT_EQ(done.individuals, 300u);
    // For other backups the name is missing from the record as well, unlike a plain family file,
    // whose submitter is recorded before being cleared.
    EXPECT_EQ(std::string(record_.last_name), c.keeps ? "Whitfield" : "");
    EXPECT_EQ(done.last_name, c.keeps ? "Whitfield" : "");
    EXPECT_EQ(std::string(record_.orig_format).rfind(c.keeps ? "OMS Backup " : "Backup ", 0), 0u)
        << record_.orig_format;
  }
}

TEST_F(ZkrPrepTest, BrokenSetsAndUnknownFilesAreRecordedAsFailuresAndKeepTheirSource) {
  const std::string family = Path("family.gvx");
  MakeSubmitted(family, 300);
  const std::vector<std::string> volumes =
      BackupSets_Set(family, trees_ + "00000041.FBC", 9000, "");
  ASSERT_GE(volumes.size(), 3u);
  // Kept so that the set can be made whole again further down.
  const std::vector<unsigned char> second = BackupSets_Bytes(volumes[1]);

  fs::remove(volumes[1]);
  EXPECT_FALSE(Load(volumes[0]));
  EXPECT_EQ(record_.status, static_cast<std::uint32_t>(kSubStatusMfbc));
  // The first volume must survive the failure; the conversions below start from it.
  EXPECT_TRUE(fs::exists(volumes[0]));
  EXPECT_FALSE(fs::exists(trees_ + "00000041.GVX"));
  EXPECT_EQ(ReadData(41).status, static_cast<std::uint32_t>(kSubStatusMfbc));
  EXPECT_EQ(Zkr_ErrorSeverity(kZkrMfbcFile), Zkr_ErrorSeverity(ZkrData_WorstError(record_.status)));

  // The conversion's own classes: a volume missing, and volume 3 where volume 2 should be.
  auto convert = [&] {
    ZkrData_Init(&record_, 41);
    // The run only points at the record, so the status of a conversion can be read from it
    // afterwards.
    ZkrPrepRun run;
    run.record = &record_;
    const ZkrError result = ZkrPrep_Convert(&run, volumes[0].c_str());
    EXPECT_EQ(run.file != nullptr, result == kZkrNone);  // a failure holds no file
    // The finished file is handed over open, and closing it here lets the next conversion begin
    // with nothing held.
    DB_Close(run.file);
    return result;
  };
  // The expansion itself calls a missing volume kZkrFileNotFound; the conversion reports it as a
  // fault of the set.
  EXPECT_EQ(convert(), kZkrMfbcFile);
  // The copy works because volume 2 was removed above; by default copy_file does not overwrite an
  // existing file.
  fs::copy_file(volumes[2], volumes[1]);
  EXPECT_EQ(convert(), kZkrMfbcFileOrder);
  EXPECT_EQ(record_.status, static_cast<std::uint32_t>(kSubStatusMfbc));
  BackupSets_Write(volumes[1], second);
  EXPECT_EQ(convert(), kZkrNone);

  // A file still on a removable disk is not converted there.
  const std::string disk = Path("floppy");
  fs::create_directories(disk);
  // From here the folder counts as a removable drive, until the media folders are cleared below.
  drives_use_media_folder(disk, -1);
  MakeSubmitted(disk + "/00000043.GVX", 3);
  ZkrData_Init(&record_, 0);
  EXPECT_FALSE(Load(disk + "/00000043.GVX"));
  EXPECT_NE(record_.status, 0u);
  EXPECT_EQ(record_.status, ZkrData_StatusFromError(kZkrFileRead));
  EXPECT_TRUE(fs::exists(disk + "/00000043.GVX"));
  drives_clear_media_folders();

  // A file of no known kind.
  const std::string text = trees_ + "00000042.TXT";
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(text) << "not a family file\n";
  ZkrData_Init(&record_, 0);
  EXPECT_FALSE(Load(text));
  EXPECT_EQ(record_.status, static_cast<std::uint32_t>(kSubStatusFileBad));
  EXPECT_TRUE(fs::exists(text));
}

// Damage the checker finds and mends: bytes of the general header that must be zero (no
// individual concerned), or a husband whose marriage stands behind a gap in his list (he is the
// one individual with a finding). The husband's number, or 0.
std::uint32_t Damage(const std::string& path, bool individual) {
  int version = 0;
  FamilyFile* file = DB_OpenPath(path.c_str(), &version);
  // EXPECT is used because the ASSERT macros return without a value, which a function with a
  // result does not allow.
  EXPECT_NE(file, nullptr);
  std::uint32_t husband = 0;
  if (individual) {
    // Takes the first individual whose first marriage entry is not zero.
    for (std::uint32_t n = 1; n < Ind_Limit(file) && husband == 0; ++n) {
      if (Le_Get32(Ind_RecordAddress(file, n, 0), kIndMarriages.offset) != 0) husband = n;
    }
    EXPECT_NE(husband, 0u);
    // The first entry is copied to the second before it is zeroed, so a list of 9, 0 becomes 0, 9.
    // Addresses to be written are asked for with 1, those only read with 0.
    Le_Put32(Ind_RecordAddress(file, husband, 1), kIndMarriages.offset + 4,
             Le_Get32(Ind_RecordAddress(file, husband, 0), kIndMarriages.offset));
    Le_Put32(Ind_RecordAddress(file, husband, 1), kIndMarriages.offset, 0);
  } else {
    // Six bytes, 5000 to 5005, are changed in the file's image.
    for (int at = 5000; at < 5006; ++at) DB_Image(file)[at] = 1;
  }
  // The damage must be committed before the close, so that the load finds it in the file.
  DB_Commit(file);
  DB_Close(file);
  return husband;
}

TEST_F(ZkrPrepTest, ARepairWithoutLossGoesOnWithTheRepairedFile) {
  const std::string source = trees_ + "00000061.GVX";
  MakeSubmitted(source, 30);
  Damage(source, false);
  Load(source);
  EXPECT_EQ(record_.status, 0u);
  EXPECT_STREQ(record_.last_name, "Whitfield");
  const Finished done = Open(source);
  EXPECT_EQ(done.version, kZkrPrepLevel);
  EXPECT_EQ(done.individuals, 30u);
  EXPECT_EQ(done.last_name, "");  // cleared in the file the finish wrote
  // The repaired file is kept in its own folder as well as being used for the finished one. No log
  // stands beside it, as nobody was left out.
  EXPECT_TRUE(fs::exists(trees_ + "OMNIFIXED/00000061.GVX"));
  EXPECT_FALSE(fs::exists(trees_ + "OMNIFIXED/00000061.LOG"));
  EXPECT_TRUE(fs::exists(root_ + "Data/00000061.ERR"));  // the check's findings
}

TEST_F(ZkrPrepTest, ARepairThatLeavesSomeoneOutSetsTheSubmissionAside) {
  const std::string source = trees_ + "00000062.GVX";
  MakeSubmitted(source, 30);
  const std::uint32_t husband = Damage(source, true);
  EXPECT_FALSE(Load(source));
  EXPECT_NE(record_.status & kSubStatusIndRemoved, 0u);
  EXPECT_FALSE(fs::exists(source));
  const std::vector<std::string> listed = Lines(trees_ + "IND_Rem/00000062.LOG");
  // The log has one line for each individual left out, starting with the number and a bar. For
  // number 5 it must begin with 5| and go on with some text after it.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].rfind(std::to_string(husband) + "|", 0), 0u) << listed[0];
  EXPECT_GT(listed[0].size(), std::to_string(husband).size() + 1);
  const Finished kept = Open(trees_ + "IND_Rem/00000062.GVX");
  // One of the 30 is gone, and the reduced file is kept under IND_Rem instead of going on as the
  // submission.
  EXPECT_EQ(kept.individuals, 29u);
  EXPECT_FALSE(fs::exists(trees_ + "OMNIFIXED/00000062.GVX"));
  EXPECT_EQ(ReadData(62).status, record_.status);
}

TEST_F(ZkrPrepTest, RecordDatesAreExactDatesOnceTheDateWordsAreLoaded) {
  // The data layer is started as in a stage, so qualifiers have their words.
  SubmissionRecord record;
  ZkrData_Init(&record, 70);
  // Ten characters is the length of a full date such as 03/04/1999, so no qualifier word stands
  // before it.
  EXPECT_EQ(std::strlen(record.received), 10u) << record.received;
  std::snprintf(record.submitted, sizeof record.submitted, "%s", "03/04/1999");
  char path[kZkrPathSize] = "";
  ASSERT_EQ(ZkrData_Write(path, &record, true), kZkrNone);
  SubmissionRecord back;
  ASSERT_EQ(ZkrData_Read(path, &back), kZkrNone);
  EXPECT_STREQ(back.submitted, "03/04/1999");
  EXPECT_STREQ(back.received, record.received);
}

// The window procedure gets no test object, so it reaches the test's list through this pointer.
// Null means that nothing is recorded.
std::vector<std::pair<UINT, WPARAM>>* notified = nullptr;
LRESULT Recorder(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The parameter carries the error, or 0 for success. The message is still passed on to the
  // default handling.
  if (message == kZkrPrepMessage && notified != nullptr) notified->push_back({message, wparam});
  return DefWindowProc(window, message, wparam, lparam);
}

TEST_F(ZkrPrepTest, TheParentWindowHearsOfEveryFailureAndTheEnd) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Recorder;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = "PrepRecorder";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND window = CreateWindowEx(0, "PrepRecorder", "x", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                               nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  std::vector<std::pair<UINT, WPARAM>> messages;
  notified = &messages;
  // The handle is passed as decimal text, the form in which the load takes its parent.
  const std::string parent = std::to_string(reinterpret_cast<std::uintptr_t>(window));

  const std::string good = trees_ + "00000051.GVX";
  MakeSubmitted(good, 5);
  Load(good, parent.c_str());
  // A load that succeeds sends one message, for its end, with 0.
  EXPECT_EQ(messages, (std::vector<std::pair<UINT, WPARAM>>{{kZkrPrepMessage, 0}}));

  messages.clear();
  const std::string bad = trees_ + "00000052.TXT";
  std::ofstream(bad) << "x\n";
  Load(bad, parent.c_str());
  // The first message reports the failure when it happens and the second the end, which carries
  // the same error.
  EXPECT_EQ(messages, (std::vector<std::pair<UINT, WPARAM>>{{kZkrPrepMessage, kZkrFileBad},
                                                            {kZkrPrepMessage, kZkrFileBad}}));
  // The list is local to this test, so the pointer is cleared before it goes out of scope and
  // before the window receives its closing messages.
  notified = nullptr;
  DestroyWindow(window);
  // A class can be unregistered only once its windows are destroyed.
  UnregisterClass("PrepRecorder", wc.hInstance);
}

}  // namespace
