// Streams and the send loop against a web server of Debian's python3 on loopback: TLS passes
// with the test authority and fails for another authority, another name and a self-signed
// certificate; a request sent whole arrives whole; Cancel answered No goes on and Yes stops; a
// peer that says nothing runs into the receive time limit.
#include "platform/net/net_stream.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_module.h"
#include "platform/net/tests/support/local_server.h"
#include "platform/win/message_box.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  std::string text;
  char pair[3];
  for (unsigned char c : digest) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    text += pair;
  }
  return text;
}

std::string post(const std::string& body) {
  return "POST /cgi-bin/upload.cgi HTTP/1.0\r\nHost: localhost\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Everything the peer says until it closes.
std::string receive_all(NetStream* stream) {
  std::string text;
  char buffer[4096];
  for (long got = Net_Receive(stream, buffer, sizeof buffer); got > 0;
       got = Net_Receive(stream, buffer, sizeof buffer)) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

NetOptions tls_with(const std::string& ca) {
  NetOptions options;
  options.tls = true;
  options.ca_file = ca.empty() ? std::string() : TestCertificates() + "/" + ca;
  options.connect_timeout_ms = 5000;
  options.receive_timeout_ms = 5000;
  return options;
}

class NetStreamTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_FALSE(TestCertificates().empty());
  }
  void TearDown() override {
    Net_SetHooks(NetHooks{});
    WindowTest::TearDown();
  }
};

TEST_F(NetStreamTest, TlsPassesOnlyForTheTrustedAuthorityAndTheRightName) {
  const std::string certs = TestCertificates();
  LocalServer good("tls_server.py",
                   {"--cert", certs + "/server.pem", "--key", certs + "/server.key"});
  LocalServer self("tls_server.py", {"--cert", certs + "/self.pem", "--key", certs + "/self.key"});
  ASSERT_NE(good.port(), 0);
  ASSERT_NE(self.port(), 0);
  const struct {
    const char* label;
    const LocalServer* server;
    const char* host;
    const char* ca;
    const char* verify_name;
    NetError error;
  } cases[] = {
      {"the test authority", &good, "localhost", "ca.pem", "", NetError::kNone},
      {"by address", &good, "127.0.0.1", "ca.pem", "", NetError::kNone},
      {"another authority", &good, "localhost", "other-ca.pem", "", NetError::kCertificate},
      {"another name", &good, "localhost", "ca.pem", "upload.genvora.example",
       NetError::kCertificate},
      {"another address", &good, "127.0.0.1", "ca.pem", "127.0.0.2", NetError::kCertificate},
      {"self-signed, system store", &self, "localhost", "", "", NetError::kCertificate},
      {"self-signed, test authority", &self, "localhost", "ca.pem", "", NetError::kCertificate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    NetOptions options = tls_with(c.ca);
    options.verify_name = c.verify_name;
    NetError error = NetError::kIo;
    NetStream* stream = Net_Connect(c.host, c.server->port(), options, &error);
    EXPECT_EQ(error, c.error) << Net_LastErrorText();
    EXPECT_EQ(stream != nullptr, c.error == NetError::kNone);
    if (stream == nullptr) continue;
    EXPECT_TRUE(Net_IsTls(stream));
    const std::string request = post("hello");
    ASSERT_TRUE(Uploader_SendAll(stream, request.data(), request.size()));
    const std::string reply = receive_all(stream);
    EXPECT_NE(reply.find("received 5 " + sha256_hex("hello")), std::string::npos) << reply;
    Net_Close(stream);
  }
}

TEST_F(NetStreamTest, CancelAnsweredNoGoesOnAndYesStops) {
  const std::string certs = TestCertificates();
  LocalServer server("tls_server.py",
                     {"--cert", certs + "/server.pem", "--key", certs + "/server.key"});
  ASSERT_NE(server.port(), 0);
  HWND window = Make("uploader", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  static NetTransfer state;
  static HWND program = nullptr;
  static std::vector<int> answers;
  static std::vector<unsigned> asked;
  static int pumps = 0;
  state = NetTransfer{};
  program = window;
  SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  NetHooks hooks;
  hooks.window = [] { return program; };
  // The user presses Cancel while the second piece goes.
  hooks.pump = [] {
    if (++pumps == 2) state.cancel = true;
  };
  hooks.message = [](unsigned id, UINT) {
    asked.push_back(id);
    const int answer = answers.empty() ? IDNO : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return answer;
  };
  Net_SetHooks(hooks);
  std::string body(8 << 20, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 31) >> 3);
  const std::string request = post(body);

  // No: the transfer goes on where it was, and everything arrives.
  answers = {IDNO};
  pumps = 0;
  NetError error = NetError::kNone;
  NetStream* stream = Net_Connect("localhost", server.port(), tls_with("ca.pem"), &error);
  ASSERT_NE(stream, nullptr) << Net_LastErrorText();
  EXPECT_TRUE(Uploader_SendAll(stream, request.data(), request.size()));
  EXPECT_EQ(asked, std::vector<unsigned>{kNetMsgAskCancel});
  EXPECT_FALSE(state.cancel);
  EXPECT_GT(pumps, 2);
  EXPECT_NE(
      receive_all(stream).find("received " + std::to_string(body.size()) + " " + sha256_hex(body)),
      std::string::npos);
  Net_Close(stream);

  // Yes: the loop stops with the flag still set, so that the caller knows the user abandoned.
  answers = {IDYES};
  asked.clear();
  pumps = 0;
  stream = Net_Connect("localhost", server.port(), tls_with("ca.pem"), &error);
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(Uploader_SendAll(stream, request.data(), request.size()));
  EXPECT_EQ(asked, std::vector<unsigned>{kNetMsgAskCancel});
  EXPECT_TRUE(state.cancel);
  EXPECT_EQ(pumps, 2);
  Net_Close(stream);
  DestroyWindow(window);
}

TEST_F(NetStreamTest, RefusedConnectionsAndSilentPeersFailWithinTheirLimits) {
  // A listening socket that never answers: the connection is made, the receive times out.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const int port = ntohs(address.sin_port);
  NetOptions plain;
  plain.receive_timeout_ms = 200;
  NetError error = NetError::kIo;
  NetStream* stream = Net_Connect("127.0.0.1", port, plain, &error);
  ASSERT_NE(stream, nullptr);
  char buffer[16];
  EXPECT_EQ(Net_Receive(stream, buffer, sizeof buffer), -1);
  EXPECT_EQ(Net_StreamError(stream), NetError::kTimeout);
  // The silent peer goes only now, so that the close need not wait out its time for the peer.
  ::close(::accept(listener, nullptr, nullptr));
  Net_Close(stream);
  // TLS to a peer that never answers the handshake fails within the connect limit. The peer
  // reads what comes without a word and closes once the stream has said its end, so that the
  // failed connection's close need not wait out its time either.
  std::thread peer([listener] {
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, 10000) != 1) return;
    const int fd = ::accept(listener, nullptr, nullptr);
    char sink[4096];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
  });
  NetOptions tls = tls_with("ca.pem");
  tls.connect_timeout_ms = 300;
  EXPECT_EQ(Net_Connect("127.0.0.1", port, tls, &error), nullptr);
  EXPECT_EQ(error, NetError::kTimeout);
  peer.join();
  ::close(listener);
  // Nobody listens any more.
  EXPECT_EQ(Net_Connect("127.0.0.1", port, plain, &error), nullptr);
  EXPECT_EQ(error, NetError::kConnect);
}

TEST(NetModule, TheStartCheckAsksForVersionOneOneAndSixSockets) {
  WSADATA data;
  EXPECT_TRUE(WinSock_StartupCheck(&data));
  EXPECT_EQ(data.wVersion, MakeVersion(1, 1));
  const struct {
    std::uint16_t version;
    std::uint16_t sockets;
    bool usable;
  } cases[] = {{MakeVersion(1, 0), 100, false},
               {MakeVersion(1, 1), 5, false},
               {MakeVersion(1, 1), 6, true},
               {MakeVersion(2, 0), 6, true}};
  for (const auto& c : cases) {
    WSADATA stack;
    stack.wVersion = c.version;
    stack.iMaxSockets = c.sockets;
    EXPECT_EQ(WinSock_IsUsable(stack, 6), c.usable) << c.version << " " << c.sockets;
  }
}

TEST(NetModule, AddressFilesGiveTheAddressBeforeTheFirstColon) {
  const std::string path = ::testing::TempDir() + "/gvx_net_address.txt";
  const struct {
    std::string text;
    std::uint32_t address;
    bool has_rest;
    std::string rest;
  } cases[] = {
      {"10.1.2.3:ftp.genvora.example:more", htonl(0x0A010203), true, "ftp.genvora.example:more"},
      {"10.1.2.3 no colon", kNetNoAddress, false, ""},
      {"not an address:rest", kNetNoAddress, true, "rest"},
  };
  for (const auto& c : cases) {
    std::ofstream(path) << c.text;
    EXPECT_EQ(Net_AddressFromFile(path.c_str()), c.address) << c.text;
    std::string rest;
    EXPECT_EQ(Net_TextAfterColonFromFile(path.c_str(), &rest), c.has_rest) << c.text;
    EXPECT_EQ(rest, c.rest);
  }
  EXPECT_EQ(Net_AddressFromFile(""), kNetNoAddress);
  EXPECT_EQ(Net_AddressFromFile((path + ".missing").c_str()), kNetNoAddress);
  std::remove(path.c_str());
  char folder[] = "/home/kin/files/request.txt";
  Path_CutToFolder(folder);
  EXPECT_STREQ(folder, "/home/kin/files/");
}

}  // namespace
