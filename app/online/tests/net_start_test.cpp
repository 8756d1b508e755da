// The main program's network hooks record the error text and show nothing; the start of the
// sockets layer writes what it reported into section WinSock.
#include "app/online/net_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/win/message_box.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

class NetStartTest : public ProgramTest {
 protected:
  void TearDown() override {
    Net_SetHooks(NetHooks{});
    ProgramTest::TearDown();
  }
};

TEST_F(NetStartTest, TheHooksRecordTheGenericErrorTextAndShowNothing) {
  Online_NetStart();
  EXPECT_EQ(Online_NetLastErrorText(), 0u);
  // The module's failures reach the hook; nothing is shown and no window is named.
  EXPECT_EQ(Net_Hooks().message(kNetMsgTransferFailed, MB_OK), 0);
  EXPECT_EQ(Online_NetLastErrorText(), kStrNetGenericError);
  EXPECT_EQ(Net_Hooks().window(), nullptr);
  Net_Hooks().pump();
  EXPECT_TRUE(boxes_.empty());
  // With no window there is no transfer to cancel: the send loop sends straight through.
  EXPECT_FALSE(Uploader_SendAll(nullptr, "x", 1));
}

TEST_F(NetStartTest, EachStartWritesWhatTheSocketsLayerReported) {
  Ini_PutSection("WinSock", "\0");
  WSADATA data;
  ASSERT_TRUE(Online_WinSockStart(&data));
  EXPECT_EQ(Ini_GetInt("WinSock", "Version", -1), 0x0101);
  EXPECT_EQ(Ini_GetInt("WinSock", "HighVersion", -1), 0x0202);
  EXPECT_STREQ(Ini_GetString("WinSock", "Description", ""), data.szDescription);
  EXPECT_STREQ(Ini_GetString("WinSock", "SystemStatus", ""), "Running");
  EXPECT_GT(Ini_GetInt("WinSock", "MaxSockets", 0), 5);
  EXPECT_EQ(Ini_GetInt("WinSock", "MaxUdpDg", 0), data.iMaxUdpDg);
  // A start that finds the same values already written leaves the file as it is: the online
  // search starts the sockets layer at every connection.
  struct stat before {};
  ASSERT_EQ(::stat(Ini_GetIniName(), &before), 0);
  ASSERT_TRUE(Online_WinSockStart(&data));
  struct stat after {};
  ASSERT_EQ(::stat(Ini_GetIniName(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

}  // namespace
