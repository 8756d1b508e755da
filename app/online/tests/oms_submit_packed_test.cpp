// The packed transfer file: round trips over sizes and kinds with every header field read back;
// the streams cross-read by independent coders (dynamite and StormLib expand ours, ours expands
// StormLib's in our header); bad headers, damaged streams, unwritable outputs and packed files
// inside larger files, each checked for its class and for the output it leaves (none).
#include "app/online/oms_submit_packed.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/online/packed_file.h"
#include "platform/le_bytes.h"

// StormLib's raw coder calls (libstorm): output buffer with its size in and the size produced
// out; nonzero on success.
extern "C" int SCompImplode(void* out, int* out_size, void* in, int in_size);
extern "C" int SCompExplode(void* out, int* out_size, void* in, int in_size);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes read_bytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes text_bytes(std::size_t size) {
  static const std::string line =
      "0 @I1@ INDI\r\n1 NAME John /Smith/\r\n1 BIRT\r\n2 DATE 1 JAN 1900\r\n";
  Bytes out;
  for (std::size_t i = 0; out.size() < size; ++i) {
    out.insert(out.end(), line.begin(), line.end());
    out.push_back(static_cast<unsigned char>('0' + i % 10));
  }
  out.resize(size);
  return out;
}

Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<unsigned char>(gen());
  return out;
}

class PackedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") /
           ("packed_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Packs bytes with kind; the packed file's bytes.
  Bytes pack(const Bytes& plain, std::uint32_t kind, const std::string& name = "a.oms") {
    write_bytes(path("plain"), plain);
    EXPECT_EQ(OmsSubmit_PackFile(path(name).c_str(), path("plain").c_str(), kind), kZkrNone);
    return read_bytes(path(name));
  }

  fs::path dir_;
};

TEST_F(PackedFileTest, RoundTripsWriteTheHeaderAndGiveBackTheBytesAndKind) {
  struct Case {
    const char* name;
    Bytes plain;
    std::uint32_t kind;
  };
  const Case cases[] = {
      {"empty", {}, 0},
      {"one byte", {'x'}, 7},
      {"text", text_bytes(100000), 41},
      {"random", random_bytes(70000, 3), 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = pack(c.plain, c.kind);
    ASSERT_GE(packed.size(), kPackedHeaderSize + 4u);
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "XYYX");
    EXPECT_EQ(Le_Get32(packed.data(), 4), packed.size());
    EXPECT_EQ(Le_Get32(packed.data(), 8), 68u);
    EXPECT_EQ(Le_Get32(packed.data(), 12), 1u);
    EXPECT_EQ(Le_Get32(packed.data(), 16), c.kind);
    EXPECT_EQ(Le_Get32(packed.data(), 20), c.plain.size());
    EXPECT_EQ(Bytes(packed.begin() + 24, packed.begin() + 68), Bytes(44, 0));
    // Binary literals, 4096-byte dictionary.
    EXPECT_EQ(packed[68], 0);
    EXPECT_EQ(packed[69], 6);

    std::uint32_t kind = 0;
    ASSERT_EQ(OmsSubmit_UnpackFile(path("out").c_str(), path("a.oms").c_str(), &kind), kZkrNone);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(read_bytes(path("out")), c.plain);
    // Without a place for the kind it is simply not handed back.
    ASSERT_EQ(OmsSubmit_UnpackFile(path("out2").c_str(), path("a.oms").c_str(), nullptr), kZkrNone);
    EXPECT_EQ(read_bytes(path("out2")), c.plain);
  }
}

// Runs dynamite under a time limit: it does not stop by itself on a damaged stream.
int run_dynamite(const std::string& in, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);
    execl("/usr/bin/dynamite", "dynamite", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PackedFileTest, IndependentCodersReadOursAndOursReadsTheirs) {
  ASSERT_TRUE(fs::exists("/usr/bin/dynamite")) << "dynamite is missing: run ./go setup";
  for (const Bytes& plain :
       {text_bytes(1), text_bytes(5000), text_bytes(300000), random_bytes(40000, 9)}) {
    SCOPED_TRACE(plain.size());
    const Bytes packed = pack(plain, 3);
    const Bytes stream(packed.begin() + kPackedHeaderSize, packed.end());
    write_bytes(path("stream"), stream);
    ASSERT_EQ(run_dynamite(path("stream"), path("dyn.out")), 0);
    EXPECT_EQ(read_bytes(path("dyn.out")), plain);

    Bytes out(std::max(plain.size(), stream.size()) + 1);
    int out_size = static_cast<int>(out.size());
    Bytes in = stream;
    ASSERT_NE(SCompExplode(out.data(), &out_size, in.data(), static_cast<int>(in.size())), 0);
    out.resize(static_cast<std::size_t>(out_size));
    EXPECT_EQ(out, plain);

    // StormLib's stream in our header.
    // Room for a stream larger than what it codes, as random bytes give.
    Bytes theirs(2 * plain.size() + 64);
    int their_size = static_cast<int>(theirs.size());
    Bytes source = plain;
    ASSERT_NE(
        SCompImplode(theirs.data(), &their_size, source.data(), static_cast<int>(source.size())),
        0);
    theirs.resize(static_cast<std::size_t>(their_size));
    PackedFileHeader h;
    h.total_size = static_cast<std::uint32_t>(kPackedHeaderSize + theirs.size());
    h.kind = 12;
    h.source_size = static_cast<std::uint32_t>(plain.size());
    Bytes file(kPackedHeaderSize);
    PackedHeader_Encode(h, file.data());
    file.insert(file.end(), theirs.begin(), theirs.end());
    write_bytes(path("theirs.oms"), file);
    std::uint32_t kind = 0;
    ASSERT_EQ(OmsSubmit_UnpackFile(path("ours.out").c_str(), path("theirs.oms").c_str(), &kind),
              kZkrNone);
    EXPECT_EQ(kind, 12u);
    EXPECT_EQ(read_bytes(path("ours.out")), plain);
  }
}

// Each damage is made to a good packed file; the expected class, and never an output file (an
// old file at the output's path goes too: what is there afterwards is only ever a whole result).
TEST_F(PackedFileTest, DamagedFilesGiveTheirClassAndLeaveNoOutput) {
  const Bytes good = pack(text_bytes(20000), 5);
  struct Case {
    const char* name;
    ZkrError expected;
    void (*damage)(Bytes&);
  };
  const Case cases[] = {
      {"magic", kZkrOmsInvalid, [](Bytes& b) { b[3] = 'Y'; }},
      {"total one more", kZkrOmsInvalid, [](Bytes& b) { Le_Put32(b.data(), 4, b.size() + 1); }},
      {"total one less", kZkrOmsInvalid, [](Bytes& b) { Le_Put32(b.data(), 4, b.size() - 1); }},
      {"header size", kZkrOmsInvalid, [](Bytes& b) { Le_Put32(b.data(), 8, 64); }},
      {"version", kZkrOmsInvalid, [](Bytes& b) { Le_Put32(b.data(), 12, 2); }},
      {"cut inside the header", kZkrOmsCantDecompress, [](Bytes& b) { b.resize(40); }},
      {"empty file", kZkrOmsCantDecompress, [](Bytes& b) { b.clear(); }},
      {"stream cut short", kZkrOmsCantDecompress,
       [](Bytes& b) {
         b.resize(b.size() / 2);
         Le_Put32(b.data(), 4, b.size());
       }},
      {"stream bytes spoilt", kZkrOmsCantDecompress,
       [](Bytes& b) {
         for (std::size_t i = 80; i < b.size(); i += 3) b[i] ^= 0xA5;
       }},
      {"dictionary code", kZkrOmsCantDecompress, [](Bytes& b) { b[69] = 9; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    c.damage(bad);
    write_bytes(path("bad.oms"), bad);
    write_bytes(path("out"), {'o', 'l', 'd'});
    EXPECT_EQ(OmsSubmit_UnpackFile(path("out").c_str(), path("bad.oms").c_str(), nullptr),
              c.expected);
    EXPECT_FALSE(fs::exists(path("out")));
  }
  // The source size is not checked.
  Bytes odd = good;
  Le_Put32(odd.data(), 20, 3);
  write_bytes(path("odd.oms"), odd);
  EXPECT_EQ(OmsSubmit_UnpackFile(path("out").c_str(), path("odd.oms").c_str(), nullptr), kZkrNone);
  EXPECT_EQ(read_bytes(path("out")), text_bytes(20000));
}

TEST_F(PackedFileTest, FailuresToReadOrWriteGiveTheirClassAndLeaveNoOutput) {
  write_bytes(path("plain"), text_bytes(1000));
  EXPECT_EQ(OmsSubmit_PackFile(path("none/a.oms").c_str(), path("plain").c_str(), 0),
            kZkrOmsCantCompress);
  EXPECT_FALSE(fs::exists(path("none")));
  EXPECT_EQ(OmsSubmit_PackFile(path("a.oms").c_str(), path("missing").c_str(), 0),
            kZkrOmsCantCompress);
  EXPECT_FALSE(fs::exists(path("a.oms")));
  EXPECT_EQ(OmsSubmit_UnpackFile(path("out").c_str(), path("missing.oms").c_str(), nullptr),
            kZkrOmsCantDecompress);
  pack(text_bytes(1000), 0);
  EXPECT_EQ(OmsSubmit_UnpackFile(path("none/out").c_str(), path("a.oms").c_str(), nullptr),
            kZkrOmsCantDecompress);
  // A full disk: the output takes fewer bytes than it is given.
  // The device is left where it is: a failure removes only a plain output file.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(OmsSubmit_PackFile("/dev/full", path("plain").c_str(), 0), kZkrOmsCantCompress);
    EXPECT_TRUE(fs::exists("/dev/full"));
  }
}

TEST_F(PackedFileTest, APackedFileInsideALargerFileIsReadAtItsOffset) {
  const Bytes plain = text_bytes(30000);
  const Bytes packed = pack(plain, 99);
  Bytes container = random_bytes(1000, 5);
  const std::uint64_t offset = container.size();
  container.insert(container.end(), packed.begin(), packed.end());
  const Bytes tail = random_bytes(500, 6);
  container.insert(container.end(), tail.begin(), tail.end());
  write_bytes(path("index.bin"), container);
  const std::string out = path("out");
  const std::string in = path("index.bin");

  std::uint32_t kind = 0;
  ASSERT_EQ(OmsSubmit_UnpackFileAt(out.c_str(), in.c_str(), offset, packed.size(), &kind),
            kZkrNone);
  EXPECT_EQ(kind, 99u);
  EXPECT_EQ(read_bytes(out), plain);

  struct Case {
    const char* name;
    std::uint64_t offset;
    std::uint64_t total;
    ZkrError expected;
  };
  const std::uint64_t size = container.size();
  const Case cases[] = {
      {"total differs from the header's", offset, packed.size() + 1, kZkrOmsInvalid},
      {"offset not at a header", offset + 1, packed.size(), kZkrOmsInvalid},
      {"header cut by the file's end", size - 20, 68, kZkrOmsCantDecompress},
      {"offset past the end", size + 10, packed.size(), kZkrOmsCantDecompress},
      {"total past the file's end", offset, size, kZkrOmsCantDecompress},
      {"total no larger than a header could be", offset, 10, kZkrOmsInvalid},
      {"huge total", offset, UINT64_MAX, kZkrOmsCantDecompress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OmsSubmit_UnpackFileAt(out.c_str(), in.c_str(), c.offset, c.total, nullptr),
              c.expected);
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
