// The file-transfer client against python3-pyftpdlib on loopback: a multi-line greeting read to
// its last line, a refused login told with message 10, a stored file compared byte for byte, and
// with TLS required the name, password and file inside TLS only (AUTH TLS, PROT P), checked
// against the test authority.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/net/net_module.h"
#include "platform/net/tests/support/local_server.h"
#include "platform/win/message_box.h"

namespace {

std::vector<unsigned> told;

class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(TestCertificates().empty());
    told.clear();
    NetHooks hooks;
    hooks.message = [](unsigned id, UINT) {
      told.push_back(id);
      return IDOK;
    };
    Net_SetHooks(hooks);
  }
  void TearDown() override { Net_SetHooks(NetHooks{}); }

  static std::uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }
  static NetOptions Trusting(const char* ca) {
    NetOptions options;
    options.ca_file = TestCertificates() + "/" + ca;
    options.verify_name = "localhost";
    options.connect_timeout_ms = 5000;
    options.receive_timeout_ms = 5000;
    return options;
  }
  // Stores bytes as remote; the result of the store.
  static bool Store(NetStream* control, const std::string& bytes, const char* remote) {
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool stored = Ftp_StoreFile(control, file, remote);
    std::fclose(file);
    return stored;
  }
};

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return bytes;
}

TEST_F(FtpClientTest, PlainToLoopbackStoresTheFileAfterAMultiLineGreeting) {
  LocalServer server("ftp_server.py", {"--banner-lines", "3"});
  ASSERT_NE(server.port(), 0);
  NetStream* control = nullptr;
  ASSERT_TRUE(Ftp_Connect(Loopback(), server.port(), Trusting("ca.pem"), &control));
  // The server has no TLS; a loopback peer may hear the name and password in plain.
  ASSERT_TRUE(Ftp_Login(control, "kin", "s3cret"));
  EXPECT_FALSE(Net_IsTls(control));
  const std::string bytes = pattern(200000);
  ASSERT_TRUE(Store(control, bytes, "Kin.ged"));
  const std::string stored = server.WaitForFile("home/Kin.ged");
  EXPECT_EQ(stored.size(), bytes.size());
  EXPECT_TRUE(stored == bytes);
  EXPECT_TRUE(told.empty());
  Ftp_Close(control);
}

TEST_F(FtpClientTest, ARefusedLoginAndARemoteNameWithALineEndAreRefused) {
  LocalServer server("ftp_server.py", {});
  ASSERT_NE(server.port(), 0);
  NetStream* control = nullptr;
  ASSERT_TRUE(Ftp_Connect(Loopback(), server.port(), Trusting("ca.pem"), &control));
  EXPECT_FALSE(Ftp_Login(control, "kin", "wrong"));
  EXPECT_EQ(told, std::vector<unsigned>{kNetMsgTransferFailed});
  Ftp_Close(control);

  told.clear();
  ASSERT_TRUE(Ftp_Connect(Loopback(), server.port(), Trusting("ca.pem"), &control));
  ASSERT_TRUE(Ftp_Login(control, "kin", "s3cret"));
  // A second command smuggled in the name never reaches the server.
  EXPECT_FALSE(Store(control, "x", "a.ged\r\nDELE b.ged"));
  Ftp_Close(control);
}

TEST_F(FtpClientTest, NobodyListeningIsToldAsNoConnection) {
  int port = 0;
  {
    LocalServer gone("ftp_server.py", {});
    port = gone.port();
  }
  ASSERT_NE(port, 0);
  NetStream* control = nullptr;
  EXPECT_FALSE(Ftp_Connect(Loopback(), port, Trusting("ca.pem"), &control));
  EXPECT_EQ(control, nullptr);
  EXPECT_EQ(told, std::vector<unsigned>{kNetMsgConnectFailed});
}

TEST_F(FtpClientTest, WithTlsTheLoginAndTheFileTravelInsideItAndTheAuthorityIsChecked) {
  const std::string certs = TestCertificates();
  LocalServer server("ftp_server.py",
                     {"--cert", certs + "/server.pem", "--key", certs + "/server.key"});
  ASSERT_NE(server.port(), 0);
  NetStream* control = nullptr;
  ASSERT_TRUE(Ftp_Connect(Loopback(), server.port(), Trusting("ca.pem"), &control));
  ASSERT_TRUE(Ftp_Login(control, "kin", "s3cret"));
  EXPECT_TRUE(Net_IsTls(control));
  const std::string bytes = pattern(70000);
  ASSERT_TRUE(Store(control, bytes, "Tls.ged"));
  std::string stored;
  for (int round = 0; round < 100 && stored.size() < bytes.size(); ++round) {
    stored = server.WaitForFile("home/Tls.ged");
    if (stored.size() < bytes.size()) ::usleep(20000);
  }
  EXPECT_EQ(stored.size(), bytes.size());
  EXPECT_TRUE(stored == bytes);
  EXPECT_TRUE(told.empty());
  Ftp_Close(control);

  // Another authority: the login stops before the name is sent.
  ASSERT_TRUE(Ftp_Connect(Loopback(), server.port(), Trusting("other-ca.pem"), &control));
  EXPECT_FALSE(Ftp_Login(control, "kin", "s3cret"));
  EXPECT_EQ(told, std::vector<unsigned>{kNetMsgConnectFailed});
  Ftp_Close(control);
}

}  // namespace
