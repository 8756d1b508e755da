// The volume table's exchanges with the local search server, which serves the volume entries of
// a CD folder made by adbmake: the online volume list merged (in full, then only what is new),
// the detail texts one by one and in bulk, and the answers that break the protocol: an entry list
// for another volume than asked and a bulk block short of a pair, each 216 with the connection
// closed and nothing half-kept. The CD merge (mode 0) runs on the same CD.
#include "app/kithseek/net/ks_vol_online.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kithseek/ks_vol_check.h"
#include "app/kithseek/net/tests/server_process.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/store/tests/support/check_log.h"
#include "platform/le_bytes.h"
#include "tools/kithseek_server/ks_server_protocol.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/program_fixture.h"
#include "wrapper/wait_box.h"

namespace {

class KsVolOnline : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    KsNet_Construct(&client_);
    KsVol_Construct(&table_);
  }
  void TearDown() override {
    KsNet_Close(&client_);
    KsVol_Clear(&table_);
    KsVol_Destruct(&table_);
    server_.reset();
    ProgramTest::TearDown();
  }
  // The server on a CD of `volumes` volumes of the edition, with its arguments.
  void Start(int volumes, std::uint32_t edition, const std::string& codes,
             std::vector<std::string> args = {}) {
    KsNet_Close(&client_);
    server_.reset();
    folder_ = std::make_unique<ScratchFolder>();
    std::string message;
    ASSERT_TRUE(TestVolumeCd(*folder_, volumes, &message, edition, codes)) << message;
    args.insert(args.begin(), {"--cd", *folder_ / "cd"});
    server_ = std::make_unique<KsServerProcess>(std::move(args));
    ASSERT_GT(server_->port(), 0);
    Ini_PutString("OMQ", "ServerName", "127.0.0.1");
    Ini_PutInt("OMQ", "ServerPort", server_->port());
    ASSERT_NE(KsNet_Connect(&client_, 0), 0);
  }
  void Request(std::uint32_t request) {
    std::uint8_t b[4];
    Le_Put32(b, 0, request);
    KsNet_Send(&client_, b, 4, 1);
  }
  ErrorCode MergeOnline() {
    Request(kKsReqVolumes);
    const ErrorCode code = Raised([&] { KsVol_Merge(&table_, kKsMergeOnline, nullptr, &client_); });
    ErrorClear();
    return code;
  }
  ErrorCode Fetch() {
    Request(kKsReqDetails);
    const ErrorCode code = Raised([&] { KsDetail_FetchOnline(&table_, &client_); });
    ErrorClear();
    return code;
  }
  void ExpectSound() {
    LoggingChecker checker(nullptr, ::testing::TempDir() + "/ks_vol_online.log", 0);
    EXPECT_EQ(KsVol_Check(&table_, checker.context(), kKsVolCheckBase), 1);
    EXPECT_TRUE(checker.Finish().empty());
  }
  std::string Text(std::uint32_t key, int which) {
    HugeBuf one;
    HugeBuf two;
    HugeBuf_Init(&one);
    HugeBuf_Init(&two);
    KsDetail_Get(&table_, key, &one, &two);
    HugeBuf* b = which == 1 ? &one : &two;
    std::string out = HugeBuf_Length(b) > 0 ? reinterpret_cast<const char*>(HugeBuf_Ptr(b, 0)) : "";
    HugeBuf_Free(&one);
    HugeBuf_Free(&two);
    return out;
  }

  std::unique_ptr<ScratchFolder> folder_;
  KsNetClient client_;
  KsVolumeTable table_;
  std::unique_ptr<KsServerProcess> server_;
};

TEST_F(KsVolOnline, TheVolumeListIsAskedInFullThenOnlyForWhatIsNew) {
  Start(30, 0x1000000, "1:2:3");
  const std::uint32_t before = client_.bytes_sent;
  ASSERT_EQ(MergeOnline(), 0);
  EXPECT_EQ(client_.bytes_sent - before, 4u + 2 * 30 + 2) << "every position, then 0";
  ASSERT_EQ(KsVol_Count(&table_), 30u);
  EXPECT_EQ(KsVol_SetNumber(&table_), kKsOnlineSetNumber);
  EXPECT_STREQ(KsVol_IndexName(&table_), "Online Version");
  EXPECT_STREQ(KsVol_DiscLetters(&table_), "A");
  EXPECT_EQ(KsVol_Edition(&table_), 0x1000000u);
  EXPECT_EQ(KsVol_EntryTotal(&table_), 39u * 3);
  EXPECT_EQ(KsVol_Number(&table_, 30), 2030);
  EXPECT_STREQ(KsVol_Title(&table_, 25), "Register 25");
  EXPECT_EQ(KsVol_HitSize(&table_, 25), 2u + 2 + 4 + 2) << "the codes came with the list";
  for (std::uint32_t v = 1; v <= 30; ++v) EXPECT_EQ(KsVol_IncomingToLocal(&table_, v), v);
  ExpectSound();
  // The same edition again: every volume is known, so only the closing 0 is sent.
  const std::uint32_t again = client_.bytes_sent;
  ASSERT_EQ(MergeOnline(), 0);
  EXPECT_EQ(client_.bytes_sent - again, 4u + 2);
  EXPECT_EQ(KsVol_Count(&table_), 30u);
  EXPECT_EQ(KsVol_IncomingToLocal(&table_, 7), 7);
  EXPECT_EQ(KsVol_OldToNew(&table_, 30), 30);
  ExpectSound();
}

TEST_F(KsVolOnline, ANewerEditionAsksForEveryVolumeAgain) {
  Start(12, 0x1000000, "");
  TestVolumeTable(&table_, TestVolumes(3, 2001), 19);
  KsVol_NoteEdition(&table_);
  const std::uint32_t before = client_.bytes_sent;
  ASSERT_EQ(MergeOnline(), 0);
  EXPECT_EQ(client_.bytes_sent - before, 4u + 2 * 12 + 2);
  EXPECT_EQ(KsVol_Count(&table_), 12u);
  // The old volumes 2001-2003 had no record identifiers; the server's have: they move behind.
  EXPECT_EQ(KsVol_OldToNew(&table_, 1), 10);
  EXPECT_STREQ(KsVol_Title(&table_, KsVol_IncomingToLocal(&table_, 2)), "Register 2");
  ExpectSound();
}

TEST_F(KsVolOnline, AnEntryListForAnotherVolumeBreaksTheExchange) {
  Start(4, 0x1000000, "", {"--fault", "wrong-volume"});
  EXPECT_EQ(MergeOnline(), kErrKsNetBroken);
  EXPECT_FALSE(KsNet_IsConnected(&client_));
  EXPECT_EQ(KsVol_Count(&table_), 0u);
}

TEST_F(KsVolOnline, AListPastTheReportsVolumeCodesBreaksTheExchange) {
  Start(static_cast<int>(kKsVolMaxCount) + 1, 0x1000000, "");
  const std::uint32_t before = client_.bytes_sent;
  EXPECT_EQ(MergeOnline(), kErrKsNetBroken);
  EXPECT_EQ(client_.bytes_sent - before, 4u) << "nothing asked of a list that cannot be kept";
  EXPECT_FALSE(KsNet_IsConnected(&client_));
  EXPECT_EQ(KsVol_Count(&table_), 0u);
}

TEST_F(KsVolOnline, DetailTextsArriveOneByOneOrInBulk) {
  for (const std::uint32_t edition : {0x1000000u, 7u}) {
    for (const char* mode : {"one", "bulk"}) {
      SCOPED_TRACE(std::string(mode) + " edition " + std::to_string(edition));
      Start(2, edition, "", {"--details", mode});
      KsVol_Clear(&table_);
      TestVolumeTable(&table_, TestVolumes(2), edition);
      KsDetail_Set(&table_, 12, nullptr, nullptr);
      KsDetail_Set(&table_, 7, "Anna", "Lund");
      KsDetail_Set(&table_, 5, nullptr, nullptr);
      KsDetail_Set(&table_, 90000, nullptr, nullptr);
      ASSERT_EQ(Fetch(), 0);
      EXPECT_EQ(Text(5, 1), "Given 5");
      EXPECT_EQ(Text(12, 2), "Surname 12");
      EXPECT_EQ(Text(90000, 1), "Given 90000");
      EXPECT_EQ(Text(7, 1), "Anna") << "an entry with texts is not asked again";
      ExpectSound();
      // Nothing left to ask: only the closing 0 goes out.
      const std::uint32_t before = client_.bytes_sent;
      ASSERT_EQ(Fetch(), 0);
      EXPECT_EQ(client_.bytes_sent - before, 4u + 4);
    }
  }
}

TEST_F(KsVolOnline, ABulkBlockShortOfAPairIsRefusedWithNothingKept) {
  Start(2, 0x1000000, "", {"--details", "bulk", "--fault", "short-bulk"});
  TestVolumeTable(&table_, TestVolumes(2), 0x1000000);
  // A detail pool still empty stays so: not even its leading byte is kept.
  KsDetail_Set(&table_, 4, nullptr, nullptr);
  KsDetail_Set(&table_, 8, nullptr, nullptr);
  EXPECT_EQ(Fetch(), kErrKsNetBroken);
  EXPECT_FALSE(KsNet_IsConnected(&client_));
  EXPECT_EQ(HugeBuf_Length(&table_.detail_pool), 0u);
  std::uint32_t key = 0;
  EXPECT_EQ(KsDetail_At(&table_, 0, &key), 0u);
  EXPECT_EQ(KsDetail_At(&table_, 1, &key), 0u);
}

TEST_F(KsVolOnline, TheCdMergeReadsTheOpenIndex) {
  ScratchFolder folder;
  std::string message;
  ASSERT_TRUE(TestVolumeCd(folder, 25, &message, 6)) << message;
  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, (folder / "cd").c_str(), nullptr, nullptr), kAdbOk);
  TestVolumeTable(&table_, TestVolumes(2, 2024), 19);
  ASSERT_EQ(Raised([&] { KsVol_Merge(&table_, kKsMergeCd, index, nullptr); }), 0);
  AdbIndex_Close(&index);
  EXPECT_EQ(KsVol_Count(&table_), 25u);
  EXPECT_EQ(KsVol_SetNumber(&table_), 9236);
  // The CD's twenty volumes with record identifiers go in front of the two old ones.
  EXPECT_EQ(KsVol_OldToNew(&table_, 1), 21);
  EXPECT_EQ(KsVol_IncomingToLocal(&table_, 24), 21);
  EXPECT_EQ(KsVol_Number(&table_, 25), 2023);
  ExpectSound();
}

}  // namespace
