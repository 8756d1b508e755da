// The file checker's store part: the log line and the journal, the repeated-number and object
// identifier tables, the block and chain checks with their duplicate sweep, the plausible-date
// test, the header pass, the object pass and the log-file runs, on family files with no record
// layer started (its passes are absent).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/chain.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "app/store/check_run.h"
#include "app/store/check_tables.h"
#include "app/store/general_db.h"
#include "app/store/object_check.h"
#include "app/store/tests/support/object_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/files.h"

namespace {

class CheckStoreTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    Check_ResetHooks();
    file_ = Create("check.gvx");
    DB_Commit(file_);
  }
  void TearDown() override {
    Check_ReleaseState(&context_);
    if (log_ >= 0) _lclose(log_);
    Check_ResetHooks();
    ObjectFileTest::TearDown();
  }

  // A context whose messages go to a log file of the test's folder.
  CheckContext* Context(bool repair = false) {
    Check_InitState(&context_, nullptr, file_);
    context_.to_list = 0;
    context_.to_log = 1;
    context_.repair = repair ? 1 : 0;
    log_path_ = Path("check.log");
    ::unlink(log_path_.c_str());
    FileOpenInfo info{};
    log_ = File_Open(log_path_.c_str(), &info, kFileCreate | kFileWrite);
    context_.log_file = log_;
    return &context_;
  }
  std::vector<std::string> LogLines() const {
    std::ifstream in(log_path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  std::vector<unsigned> LogCodes() const {
    std::vector<unsigned> codes;
    for (const std::string& line : LogLines()) {
      std::istringstream fields(line);
      std::string number, code;
      std::getline(fields, number, '\t');
      std::getline(fields, code, '\t');
      codes.push_back(unsigned(std::stoul(code)));
    }
    return codes;
  }
  // A chain of the given length typed 59 and owned by record 7.
  std::uint32_t MakeChain(std::uint32_t length) {
    std::vector<unsigned char> bytes(length, 'a');
    std::uint32_t chain = 0;
    Chain_Write(file_, &chain, bytes.data(), 0, length, length, 59, 7);
    return chain;
  }

  CheckContext context_;
  std::string log_path_;
  int log_ = -1;
};

void RecordSeven(CheckContext* context, char* out, std::size_t size) {
  std::snprintf(out, size, "Rec %lu", static_cast<unsigned long>(context->current_record));
}

TEST_F(CheckStoreTest, ALogLineNumbersTheFindingAndNamesTheRecord) {
  CheckContext* c = Context(true);
  ASSERT_TRUE(Check_JournalCreate(c));
  Check_JournalWrite(c, "T");
  c->code_base = 100;
  Check_Log(c, 5, "plain %lu", 1);
  c->record_namer = RecordSeven;
  c->current_record = 7;
  Check_Log(c, 6, "a %s (%lu)", "thing", 42);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"1\t105\tplain 1", "2\t106\tRec 7 has a thing (42)"}));
  // The journal holds the codes without the base.
  std::vector<CheckJournalLine> lines = Check_JournalLines(c);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].codes, (std::vector<long>{5, 6}));
  // With neither output only the count grows.
  c->to_log = 0;
  Check_Log(c, 7, "silent");
  EXPECT_EQ(c->errors, 3u);
  EXPECT_EQ(LogLines().size(), 2u);
}

TEST_F(CheckStoreTest, TheJournalIsPrivateAndEachRunHasItsOwn) {
  char folder[kMaxPath];
  File_TempDirPath(folder, 1);
  // A link planted where a fixed name would be is not written through.
  const std::string planted = std::string(folder) + "CHECK.TXT";
  const std::string target = Path("victim.txt");
  ::unlink(planted.c_str());
  ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
  CheckContext a, b;
  Check_InitState(&a, nullptr, file_);
  Check_InitState(&b, nullptr, file_);
  ASSERT_TRUE(Check_JournalCreate(&a));
  ASSERT_TRUE(Check_JournalCreate(&b));
  EXPECT_NE(a.journal_path, b.journal_path);
  EXPECT_EQ(a.journal_path.rfind(folder, 0), 0u);
  struct stat st {};
  ASSERT_EQ(::lstat(a.journal_path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Check_JournalWrite(&a, "I5|\n");
  EXPECT_NE(::access(target.c_str(), F_OK), 0);
  const std::string path = a.journal_path;
  Check_ReleaseState(&a);
  Check_ReleaseState(&b);
  EXPECT_NE(::access(path.c_str(), F_OK), 0);  // deleted with its context
  ::unlink(planted.c_str());
}

TEST_F(CheckStoreTest, JournalLinesReadBackWithTheirCodesAndWhetherTheyEnded) {
  CheckContext* c = Context(true);
  ASSERT_TRUE(Check_JournalCreate(c));
  Check_JournalWrite(c, "D|62020||\nI1|\nI2|99990||\nA17");
  const std::vector<CheckJournalLine> lines = Check_JournalLines(c);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].letter, 'D');
  EXPECT_EQ(lines[0].number, -1);
  EXPECT_EQ(lines[0].codes, std::vector<long>{62020});
  EXPECT_TRUE(lines[1].codes.empty());
  EXPECT_EQ(lines[2].codes, std::vector<long>{99990});
  EXPECT_EQ(lines[3].number, 17);
  EXPECT_FALSE(lines[3].complete);
  EXPECT_TRUE(lines[2].complete);
}

TEST_F(CheckStoreTest, RepeatedNumbersAreCountedAndTheTableHoldsNinetyNine) {
  CheckContext* c = Context();
  for (std::uint32_t n : {7u, 9u, 7u, 7u}) Check_RedundancyAdd(c, n);
  Check_RedundancyPop(c, 10190, "%lu references to spousal MRG %lu");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"1\t10190\t3 references to spousal MRG 7"});
  EXPECT_EQ(c->repeat_count, 0u);
  for (std::uint32_t n = 1; n <= 100; ++n) Check_RedundancyAdd(c, n);
  EXPECT_EQ(c->repeat_count, 99u);
  EXPECT_EQ(LogCodes().back(), 90000u);
}

TEST_F(CheckStoreTest, FileIdsSharedByTwoRingsOrListedAsFreeAreReported) {
  CheckContext* c = Context();
  // Three FILEIDs handed out, so that they are within the legal range.
  const FileId a = ObjStore_NextFileId(file_, kFileIdForStorage);
  const FileId b = ObjStore_NextFileId(file_, kFileIdForStorage);
  const FileId d = ObjStore_NextFileId(file_, kFileIdForStorage);
  Check_AllocFileIds(c);
  Check_FileIdAdd(c, a, 10, 31010, 1);
  Check_FileIdAdd(c, a, 10, 31010, 1);  // the same ring again: accepted
  Check_FileIdAdd(c, a, 11, 31010, 1);
  Check_FileIdAdd(c, b, 0, 40104, 1);
  Check_FileIdAdd(c, b, 12, 31010, 1);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"1\t31012\ta FILEID (" + FileId_DisplayName(a) +
                                                      ") shared by an ATTCH (10) on different ring",
                                                  "2\t31012\ta FILEID (" + FileId_DisplayName(b) +
                                                      ") found in a free list"}));
  Check_FileIdAdd(c, d, 13, 31010, 1);
  Check_FileIdRemove(c, b);
  EXPECT_EQ(Check_FileIdCount(c), 2u);
  std::uint32_t owner = 0;
  EXPECT_EQ(Check_FileIdAt(c, 1, &owner), d);
  EXPECT_EQ(owner, 13u);
  EXPECT_EQ(Check_FileIdOwner(c, a), 10u);
  // One not handed out yet is out of range and not entered.
  const FileId later = FileId_Next(ObjStore_Counter(file_));
  Check_FileIdAdd(c, later, 14, 31010, 1);
  EXPECT_EQ(LogCodes().back(), 31011u);
  EXPECT_EQ(Check_FileIdFind(c, later), 0u);
  // The table grows past its first 127 entries (reserved names up to a raised limit).
  FileId_Store(DB_Image(file_) + kGdObjectLimit.offset, FileId_Make(0, 100000));
  for (std::uint32_t i = 0; i < 300; ++i) Check_FileIdAdd(c, FileId_Make(0, i + 1), 0, 40300, 0);
  EXPECT_GT(Check_FileIdCount(c), 127u);
}

TEST_F(CheckStoreTest, BlockReferencesAreCheckedForRangeTypeOwnerAndSharing) {
  CheckContext* c = Context();
  Bits_Init(&c->referenced_once);
  Bits_Init(&c->referenced_again);
  c->current_record = 7;
  const std::uint32_t own = Block_Alloc(file_, IND_GROUP_A, 7, 0);
  const std::uint32_t other = Block_Alloc(file_, IND_GROUP_A, 8, 0);
  const std::uint32_t list = Block_Alloc(file_, IND_ATTCHS, 7, 0);
  const std::uint32_t gone = Block_Alloc(file_, IND_GROUP_A, 7, 0);
  Block_Free(file_, gone);
  EXPECT_EQ(Aux_Check(c, 0, IND_GROUP_A, 100), 1);
  EXPECT_EQ(Aux_Check(c, own, IND_GROUP_A, 100), 1);
  EXPECT_EQ(Aux_Check(c, Block_GetCount(file_), IND_GROUP_A, 100), 0);
  EXPECT_EQ(Aux_Check(c, Block_GetCount(file_), 0, 100), 0);  // silently
  EXPECT_EQ(Aux_Check(c, gone, IND_GROUP_A, 200), 0);
  EXPECT_EQ(Aux_Check(c, other, IND_GROUP_A, 300), 0);
  EXPECT_EQ(Aux_Check(c, own, IND_GROUP_B, 400), 0);
  EXPECT_EQ(LogCodes(), (std::vector<unsigned>{101, 202, 304, 403}));
  // A second reference from a list may share its block; from anything else it is a duplicate.
  EXPECT_EQ(Aux_Check(c, list, IND_ATTCHS, 500), 1);
  EXPECT_EQ(Aux_Check(c, list, IND_ATTCHS, 500), 1);
  EXPECT_EQ(c->highest_again, own);  // the IND_GROUP_B reference above counted twice
  c->second_sweep = 1;
  EXPECT_EQ(Aux_Check(c, list, IND_ATTCHS, 600), 1);
  EXPECT_EQ(Aux_Check(c, own, IND_GROUP_A, 700), 0);
  EXPECT_EQ(LogCodes().back(), 705u);
}

TEST_F(CheckStoreTest, ChainsAreAsLongAsTheySayAndOfWholeComponents) {
  CheckContext* c = Context();
  Bits_Init(&c->referenced_once);
  Bits_Init(&c->referenced_again);
  c->current_record = 7;
  const std::uint32_t two_blocks = MakeChain(90);
  std::uint32_t length = 0;
  EXPECT_EQ(Chain_Check(c, two_blocks, 59, 100, &length, 2), 1);
  EXPECT_EQ(length, 90u);
  EXPECT_EQ(Chain_Check(c, 0, 59, 100, &length, 2), 1);
  EXPECT_EQ(length, 0u);
  // The same length word over three blocks.
  const std::uint32_t three = MakeChain(120);
  Le_Put32(Block_Get(file_, three, 1), kChainLength, 90);
  EXPECT_EQ(Chain_Check(c, three, 59, 200, &length, 2), 0);
  EXPECT_EQ(LogLines().back(), "1\t205\ta field 59/CHAIN (" + std::to_string(three) +
                                   ") longer (100) than recorded (90)");
  const std::uint32_t ten = MakeChain(10);
  EXPECT_EQ(Chain_Check(c, ten, 59, 300, &length, 4), 0);
  const std::uint32_t short_chain = MakeChain(40);
  Le_Put32(Block_Get(file_, short_chain, 1), kChainLength, 140);
  EXPECT_EQ(Chain_Check(c, short_chain, 59, 400, &length, 1), 0);
  // A length word in a later block is reported, and the walk goes on.
  const std::uint32_t later = MakeChain(60);
  const std::uint32_t second = Le_Get32(Block_Get(file_, later, 0), kChainNext);
  Le_Put32(Block_Get(file_, second, 1), kChainLength, 3);
  EXPECT_EQ(Chain_Check(c, later, 59, 500, &length, 1), 1);
  // A chain that loops back on itself ends as longer than any length it records.
  const std::uint32_t loop = MakeChain(60);
  const std::uint32_t tail = Le_Get32(Block_Get(file_, loop, 0), kChainNext);
  Le_Put32(Block_Get(file_, tail, 1), kChainNext, loop);
  Le_Put32(Block_Get(file_, loop, 1), kChainLength, kMaxChainLength);
  EXPECT_EQ(Chain_Check(c, loop, 59, 600, &length, 1), 0);
  EXPECT_EQ(LogCodes(), (std::vector<unsigned>{205, 307, 406, 505, 605}));
}

TEST(CheckDates, PlausibleDatesAreWellFormedAndInRange) {
  struct Case {
    PackedDate date;
    bool plausible;
  } cases[] = {
      {DateEmpty(), true},
      {DateSet(1900, 5, 17, kDateExact), true},
      {DateSet(1900, 13, 0, kDateExact), true},  // a status code
      {DateSet(1900, 40, 0, kDateExact), false},
      {DateRangeSet(1800, 1850, kDateYearRange), true},
      {DateRangeSet(50, 1850, kDateYearRange), false},
      {make_date(std::uint32_t(4096) << 16 | kDateExact, 0), false},
      {make_date(7, 0), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Date_IsPlausible(date_low(c.date), date_high(c.date)), c.plausible)
        << std::hex << c.date;
  }
}

TEST_F(CheckStoreTest, TheHeaderPassFindsStrayBytesAndMendsThemInRepairMode) {
  DB_Image(file_)[4990] = 9;
  Le_Put32(DB_GetStyleSetTable(file_), 4 * 60, 123);
  DB_Commit(file_);
  CheckContext* c = Context(true);
  ASSERT_TRUE(Check_JournalCreate(c));
  Check_Header(c);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"1\t61060\tNon zero entry in StyleInfoPerm",
                                                  "2\t62020\tNon zero byte in DBGEN"}));
  EXPECT_EQ(DB_Image(file_)[4990], 0);
  EXPECT_EQ(Le_Get32(DB_GetStyleSetTable(file_), 4 * 60), 0u);
  std::fflush(c->journal);
  std::ifstream in(c->journal_path);
  const std::string journal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(journal, "D|61060||62020||\n");
}

TEST_F(CheckStoreTest, ACleanFileChecksCleanAndItsEmptyLogIsDeleted) {
  const std::string path = Path("clean.log");
  EXPECT_EQ(Check_OpenLog(file_, path.c_str()), 1);
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
  EXPECT_EQ(Check_OpenLog(file_, nullptr), 1);
  // A stray header byte: the log stays with its line.
  DB_Image(file_)[5000] = 1;
  DB_Commit(file_);
  EXPECT_EQ(Check_OpenLog(file_, path.c_str()), 0);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "1\t62030\tNon zero byte in DBGEN\r");
  ::unlink(path.c_str());
  // The repair form mends it and leaves an empty log behind no more.
  std::ofstream(path).close();
  EXPECT_EQ(Check_FixWithLog(file_, path.c_str()), 1);
  EXPECT_EQ(DB_Image(file_)[5000], 0);
  EXPECT_EQ(Check_OpenLog(file_, nullptr), 1);
}

TEST_F(CheckStoreTest, ADuplicatedReferenceMakesTheRunSweepAgainAndReportIt) {
  // A pass that references one block twice from fields that may not share it.
  static std::uint32_t shared;
  shared = Block_Alloc(file_, IND_GROUP_A, 0, 0);
  DB_Commit(file_);
  static int sweeps;
  sweeps = 0;
  Check_Hooks().Ind_CheckAll = [](CheckContext* c) {
    ++sweeps;
    c->current_record = 0;
    Aux_Check(c, shared, IND_GROUP_A, 11000);
    Aux_Check(c, shared, IND_GROUP_A, 12000);
  };
  CheckContext* c = Context();
  EXPECT_EQ(Check_Run(c), 0);
  EXPECT_EQ(sweeps, 2);
  EXPECT_EQ(LogCodes(), (std::vector<unsigned>{11005, 12005}));
}

TEST_F(CheckStoreTest, AnErrorInARepairRunRestartsThePassesWhichSkipWhatTheyFinished) {
  static int calls;
  calls = 0;
  Check_Hooks().Style_CheckAllEntry = [](CheckContext*) {
    if (++calls == 1) Error(523, 0);
  };
  static int individual_passes;
  individual_passes = 0;
  Check_Hooks().Ind_CheckAll = [](CheckContext* c) {
    ++individual_passes;
    // The individual pass writes its lines, as the record layer's does.
    if (Check_JournalLines(c).size() <= 1) Check_JournalWrite(c, "I1|\n");
  };
  CheckContext* c = Context(true);
  EXPECT_EQ(Check_Run(c), 1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(individual_passes, 2);
  // The header line was written once.
  const std::vector<CheckJournalLine> lines = Check_JournalRead(c->journal_path);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const CheckJournalLine& l) { return l.letter == 'D'; }),
            1);
  // Without repair the same error is passed on; one below level 5 ends the run with 0.
  calls = 0;
  CheckContext* plain = Context(false);
  EXPECT_EQ(Raised([&] { Check_Run(plain); }), 523);
  Check_Hooks().Style_CheckAllEntry = [](CheckContext*) { Error(406, 0); };
  int result = -1;
  EXPECT_EQ(Raised([&] { result = Check_Run(Context(false)); }), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(CheckStoreTest, TheObjectPassMatchesStoredObjectsWithTheAttachmentsThatNameThem) {
  // A storage and a note that no attachment names, and an attachment whose object is missing.
  const FileId orphan_storage = ObjStore_NextFileId(file_, kFileIdForStorage);
  MakeObject(file_, orphan_storage, {"data"});
  const FileId orphan_note = ObjStore_NextFileId(file_, kFileIdForNote);
  WriteNote(file_, orphan_note, "nobody's");
  const FileId missing = ObjStore_NextFileId(file_, kFileIdForStorage);
  const std::uint32_t a = Attch_New(file_, 0);
  Attch_SetObj(file_, a, ATTCH_OBJ, missing);
  Attch_SetType(file_, a, ATTCH_TYPE, 3);
  DB_Commit(file_);
  static std::uint32_t removed;
  removed = 0;
  Check_Hooks().Attach_RemoveFromOwner = [](FamilyFile*, std::uint32_t n) { removed = n; };
  CheckContext* c = Context(true);
  Check_AllocFileIds(c);
  Check_FileIdAdd(c, missing, a, 31010, 1);
  ObjStore_CheckAll(c);
  std::vector<unsigned> codes = LogCodes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<unsigned>{40112, 41010, 41030}));
  EXPECT_EQ(removed, a);
}

}  // namespace
