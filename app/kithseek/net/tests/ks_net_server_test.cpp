// The connection against the local search server on 127.0.0.1: both directions, blocks and texts
// byte by byte, the redirect, and each way a server can fail the client, with the program's INI,
// string library and error boxes. The stalls run on a clock of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/kithseek/ks_delta.h"
#include "app/kithseek/net/ks_net.h"
#include "app/kithseek/net/tests/server_process.h"
#include "platform/win/message_box.h"
#include "platform/win/timer.h"
#include "tools/kithseek_server/ks_server_protocol.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/program_fixture.h"
#include "wrapper/wait_box.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A buffer freed however the test's read ends.
struct Buf {
  HugeBuf b;
  Buf() { HugeBuf_Init(&b); }
  ~Buf() { HugeBuf_Free(&b); }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
};

// Ten seconds pass at every look at the clock, so that a three-minute wait takes a moment.
DWORD hurried_clock() {
  tick_count_advance(10000);
  return GetTickCount();
}

class KsNetServer : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    KsNet_Construct(&client_);
    descriptors_ = KsOpenDescriptors();
  }
  void TearDown() override {
    KsNet_Close(&client_);
    KsNet_SetTickSource(nullptr);
    WaitBox_Forget(&info_);
    server_.reset();
    // Whatever road the test took, no socket stays open behind the client.
    EXPECT_EQ(KsOpenDescriptors(), descriptors_);
    ProgramTest::TearDown();
  }

  void Start(std::vector<std::string> args = {}) {
    server_ = std::make_unique<KsServerProcess>(std::move(args));
    ASSERT_GT(server_->port(), 0);
    UseServer("127.0.0.1", server_->port());
  }
  static void UseServer(const char* name, int port) {
    Ini_PutString("OMQ", "ServerName", name);
    Ini_PutInt("OMQ", "ServerPort", port);
  }
  void Connect() { ASSERT_NE(KsNet_Connect(&client_, 0), 0); }

  void SendU32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    KsNet_Send(&client_, b, 4, 1);
  }
  void SendBlock(std::uint32_t request, const Bytes& bytes) {
    SendU32(request);
    SendU32(static_cast<std::uint32_t>(bytes.size()));
    KsNet_Send(&client_, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 1);
  }
  Bytes ReadBlock(int explode = 0) {
    Buf buf;
    KsNet_ReadBlock(&client_, &buf.b, 4, explode);
    Bytes out(HugeBuf_Length(&buf.b));
    if (!out.empty()) std::memcpy(out.data(), HugeBuf_Ptr(&buf.b, 0), out.size());
    return out;
  }
  std::string ReadText(std::uint32_t limit) {
    Buf buf;
    KsNet_ReadText(&client_, &buf.b, limit);
    std::string out(reinterpret_cast<const char*>(HugeBuf_Ptr(&buf.b, 0)));
    EXPECT_EQ(HugeBuf_Length(&buf.b), out.size() + 1);
    return out;
  }
  // Runs work in an error frame and clears the error: the code it unwound with.
  template <typename Work>
  ErrorCode Failing(Work work) {
    const ErrorCode code = Raised(work);
    ErrorClear();
    return code;
  }

  static Bytes Pattern(std::size_t n, unsigned seed = 1) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 31 + seed) % 253);
    return out;
  }

  KsNetClient client_;
  // The progress box's record outlives the box's window, which the fixture destroys last.
  WaitBoxInfo info_{};
  std::unique_ptr<KsServerProcess> server_;
  int descriptors_ = 0;
};

TEST_F(KsNetServer, SendsGoOutInPiecesAndBlocksComeBackWhole) {
  Start();
  Connect();
  // Each start records what the sockets layer reported.
  EXPECT_EQ(Ini_GetInt("WinSock", "Version", 0), 0x0101);
  // 10,000 bytes sent one attempt at a time go out as 4,096, 4,096 and 1,808.
  const Bytes payload = Pattern(10000);
  SendU32(kKsReqEcho);
  SendU32(10000);
  std::vector<std::uint32_t> pieces;
  for (std::uint32_t done = 0; done < payload.size();) {
    const std::uint32_t sent = KsNet_Send(&client_, payload.data() + done,
                                          static_cast<std::uint32_t>(payload.size()) - done, 0);
    if (sent > 0) pieces.push_back(sent);
    done += sent;
  }
  EXPECT_EQ(pieces, (std::vector<std::uint32_t>{4096, 4096, 1808}));
  EXPECT_EQ(ReadBlock(), payload);
  // A send too large for the sockets' buffers resumes wherever a piece was cut, and a send from a
  // growing buffer takes what went from its front.
  const Bytes large = Pattern(6 * 1024 * 1024, 7);
  Buf out;
  const std::uint8_t head[8] = {kKsReqEcho, 0, 0, 0, 0, 0, 0x60, 0};
  HugeBuf_Append(&out.b, head, 8);
  HugeBuf_Append(&out.b, large.data(), static_cast<std::uint32_t>(large.size()));
  EXPECT_EQ(KsNet_SendBuffer(&client_, &out.b, 1), large.size() + 8);
  EXPECT_EQ(HugeBuf_Length(&out.b), 0u);
  EXPECT_EQ(ReadBlock(), large);
  EXPECT_EQ(client_.bytes_sent, 8 + 10000 + 8 + large.size());
  EXPECT_EQ(client_.bytes_received, 4 + 10000 + 4 + large.size());
  // Read bytes are dropped from the front: the buffer holds at most the kept part and a piece.
  EXPECT_LE(client_.read_pos, kKsNetKeepRead);
  EXPECT_LE(HugeBuf_Length(&client_.receive), kKsNetKeepRead + kKsNetPiece);
  // An imploded answer is exploded; an empty block empties the buffer.
  const std::string text(5000, 'a');
  SendBlock(kKsReqEchoImploded, Bytes(text.begin(), text.end()));
  EXPECT_EQ(ReadBlock(1), Bytes(text.begin(), text.end()));
  SendBlock(kKsReqEcho, {});
  EXPECT_TRUE(ReadBlock().empty());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(KsNetServer, EverythingArrivesWholeWhenTheServerSendsOneByteAtATime) {
  Start({"--fault", "trickle"});
  // A name to look up (the hosts file's) instead of a dotted address.
  UseServer("localhost", server_->port());
  Connect();
  SendU32(kKsReqHello);
  EXPECT_EQ(KsNet_ReadU32(&client_), 0u);
  EXPECT_EQ(ReadText(100), "");
  const Bytes payload = Pattern(700);
  SendBlock(kKsReqEcho, payload);
  EXPECT_EQ(ReadBlock(), payload);
  const std::string words = "names arrive byte by byte";
  SendBlock(kKsReqText, Bytes(words.begin(), words.end()));
  EXPECT_EQ(ReadText(static_cast<std::uint32_t>(words.size())), words);
  // Hit names as deltas, each read with the decoder's completeness test.
  const std::vector<std::string> names = {
      "SMITH", "SMITH", "SMYTHE", "SM", "", std::string(130, 'Q') + "R", "JONES"};
  Bytes list;
  for (const std::string& n : names) {
    list.insert(list.end(), n.begin(), n.end());
    list.push_back(0);
  }
  SendBlock(kKsReqNames, list);
  ASSERT_EQ(KsNet_ReadU32(&client_), names.size());
  std::string previous;
  Buf delta;
  for (const std::string& expected : names) {
    KsNet_ReadDelta(&client_, &delta.b);
    char name[kKsNameMax + 1];
    ASSERT_EQ(
        KsDelta_Apply(name, previous.c_str(), HugeBuf_Ptr(&delta.b, 0), HugeBuf_Length(&delta.b)),
        0);
    EXPECT_EQ(name, expected);
    previous = name;
  }
  EXPECT_EQ(KsNet_Unread(&client_), 0u);
}

TEST_F(KsNetServer, TheServerGreetsWithTheEditionAndNameOfTheCdItServes) {
  // A CD folder as the production tools write it.
  const std::filesystem::path root = std::filesystem::path(Ini_GetIniName()).parent_path() / "cd";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  {
    std::ofstream manifest(root / "m.txt");
    manifest << "INFO\t111\tu32\t7\n"
                "INFO\t112\ttext\tCensus of 1900\n"
                "FIELD\t2\t0\t-1\t0\t64\t0\n"
                "ENTRY\t0\tA\t\t-1\t-1\t0\t0\n";
  }
  const std::string manifest = (root / "m.txt").string();
  const std::string folder = (root / "disc").string();
  ASSERT_EQ(KsRun({GVX_ADBMAKE, manifest, folder}), 0);
  Start({"--cd", folder});
  Connect();
  SendU32(kKsReqHello);
  EXPECT_EQ(KsNet_ReadU32(&client_), 7u);
  EXPECT_EQ(ReadText(100), "Census of 1900");
}

TEST_F(KsNetServer, ARedirectIsFollowedWithTheTokenFirst) {
  Start();
  Connect();
  EXPECT_TRUE(client_.first_loopback);
  SendU32(kKsReqRedirect);
  KsNet_Redirect(&client_);
  ASSERT_TRUE(KsNet_IsConnected(&client_));
  // The second listener answers only a connection whose first bytes are the token.
  EXPECT_EQ(ReadText(20), "redirected");
  const Bytes payload = Pattern(300);
  SendBlock(kKsReqEcho, payload);
  EXPECT_EQ(ReadBlock(), payload);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(KsNetServer, ARedirectWhereNoServerCanBeIsABrokenConnection) {
  for (const char* target : {"0.0.0.0:8165", "224.0.0.1:8165", "255.255.255.255:8165"}) {
    SCOPED_TRACE(target);
    Start({"--redirect-to", target});
    Connect();
    SendU32(kKsReqRedirect);
    boxes_.clear();
    EXPECT_EQ(Failing([&] { KsNet_Redirect(&client_); }), kErrKsNetBroken);
    EXPECT_FALSE(KsNet_IsConnected(&client_));
    EXPECT_EQ(boxes_.size(), 1u);
  }
}

TEST_F(KsNetServer, ARefusedPeerIsReportedAfterItsWait) {
  KsNet_SetTickSource(hurried_clock);
  // A redirect to a port where nothing listens.
  const int unused = KsUnusedPort();
  Start({"--redirect-to", "127.0.0.1:" + std::to_string(unused)});
  Connect();
  SendU32(kKsReqRedirect);
  EXPECT_EQ(Failing([&] { KsNet_Redirect(&client_); }), kErrKsNetBroken);
  EXPECT_FALSE(KsNet_IsConnected(&client_));
  // The configured server itself refusing: the first port quietly, the second with the error.
  UseServer("127.0.0.1", unused);
  boxes_.clear();
  const DWORD start = GetTickCount();
  EXPECT_EQ(Failing([&] { KsNet_Connect(&client_, 0); }), kErrKsNetBroken);
  EXPECT_GE(GetTickCount() - start, 90000u);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(KsNet_IsConnected(&client_));
}

TEST_F(KsNetServer, AServerThatStallsIsATimeoutAfterThreeMinutes) {
  Start({"--fault", "stall"});
  Connect();
  SendBlock(kKsReqEcho, Pattern(10));
  KsNet_SetTickSource(hurried_clock);
  const DWORD start = GetTickCount();
  // Retry once: the wait starts over; then Cancel.
  answers_ = {IDRETRY};
  DWORD first_box = 0;
  on_box_ = [&] {
    if (first_box == 0) first_box = GetTickCount();
  };
  EXPECT_EQ(Failing([&] { ReadBlock(); }), kErrKsNetTimeout);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].type & MB_RETRYCANCEL, 0u);
  EXPECT_GE(first_box - start, 180000u);
  EXPECT_LT(first_box - start, 200000u);
  EXPECT_GE(GetTickCount() - first_box, 180000u);
  EXPECT_FALSE(KsNet_IsConnected(&client_));
}

TEST_F(KsNetServer, CancelInTheProgressBoxClosesTheConnectionAtOnce) {
  WaitBox_InitStruct(&info_, &main_);
  ASSERT_NE(WaitBox_Create(&info_, main_), nullptr);
  // While the server says nothing, and while a block comes in a byte at a time.
  for (const char* fault : {"stall", "trickle"}) {
    SCOPED_TRACE(fault);
    Start({"--fault", fault});
    Connect();
    SendBlock(kKsReqEcho, Pattern(5000));
    WaitBox_Begin();
    WaitBox(0, 100, 1);
    info_.cancelled = 1;
    tick_count_advance(2000);
    answers_ = {IDYES};
    EXPECT_EQ(Failing([&] { ReadBlock(); }), kErrCancelled);
    while (WaitBox_ActiveRanges() > 0) WaitBox_End();
    EXPECT_FALSE(KsNet_IsConnected(&client_));
  }
}

TEST_F(KsNetServer, ABrokenOrOverlongAnswerIsABrokenConnectionAtOnce) {
  KsNet_SetTickSource(hurried_clock);
  struct Case {
    const char* fault;
    std::uint32_t request;
  } cases[] = {
      {"close-mid-block", kKsReqEcho},
      {"close-mid-block", kKsReqText},
      {"overlong", kKsReqEcho},
      {"overlong", kKsReqEchoImploded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " " + std::to_string(c.request));
    Start({"--fault", c.fault});
    Connect();
    // No NUL inside, so that the text has its end only where the server puts one.
    SendBlock(c.request, Bytes(3000, 'x'));
    boxes_.clear();
    const DWORD start = GetTickCount();
    Buf buf;
    EXPECT_EQ(Failing([&] {
                if (c.request == kKsReqText) {
                  KsNet_ReadText(&client_, &buf.b, 5000);
                } else {
                  KsNet_ReadBlock(&client_, &buf.b, 4, c.request == kKsReqEchoImploded);
                }
              }),
              kErrKsNetBroken);
    // At once: the clock was looked at only a few times, not for minutes.
    EXPECT_LT(GetTickCount() - start, 60000u);
    // Nothing was reserved for the length the server claimed.
    EXPECT_LT(huge_buf_capacity(&buf.b), 1u << 20);
    EXPECT_FALSE(KsNet_IsConnected(&client_));
    EXPECT_EQ(boxes_.size(), 1u);
  }
}

TEST_F(KsNetServer, AServerClosingAtAnyByteIsABrokenConnection) {
  Start();
  for (std::uint32_t n = 0; n < kKsCutWhole; ++n) {
    SCOPED_TRACE(n);
    Connect();
    SendU32(kKsReqCut);
    SendU32(n);
    EXPECT_EQ(Failing([&] {
                EXPECT_EQ(ReadBlock(), Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
                ReadText(10);
              }),
              kErrKsNetBroken);
    EXPECT_FALSE(KsNet_IsConnected(&client_));
  }
  // The whole answer read, the close that follows it breaks nothing already read.
  Connect();
  SendU32(kKsReqCut);
  SendU32(kKsCutWhole);
  EXPECT_EQ(ReadBlock().size(), 10u);
  EXPECT_EQ(ReadText(10), "0123456789");
}

TEST_F(KsNetServer, ATextOfItsLimitIsTakenAndOneCharacterMoreIsNot) {
  Start();
  Connect();
  const std::string exact(2000, 't');
  SendBlock(kKsReqText, Bytes(exact.begin(), exact.end()));
  EXPECT_EQ(ReadText(2000), exact);
  const std::string over(2001, 'u');
  SendBlock(kKsReqText, Bytes(over.begin(), over.end()));
  EXPECT_EQ(Failing([&] { ReadText(2000); }), kErrKsNetBroken);
  EXPECT_FALSE(KsNet_IsConnected(&client_));
}

}  // namespace
