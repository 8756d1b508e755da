// Compatibility both ways with independent coders of the form that Debian packages:
// - dynamite (a command-line expander; it knows only binary coding) expands what we implode;
// - StormLib's expander expands what we implode in every coding and dictionary size, and what
//   its own compressor produces, we explode.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/compress/implode.h"
#include "platform/compress/tests/support/codec.h"
#include "platform/compress/tests/support/sample_data.h"

// StormLib's raw coder calls (libstorm), declared here to keep its Windows-style port header
// out of this test: each takes an output buffer with its size in and the size produced out, and
// returns nonzero on success.
extern "C" int SCompImplode(void* out, int* out_size, void* in, int in_size);
extern "C" int SCompExplode(void* out, int* out_size, void* in, int in_size);

namespace {

namespace fs = std::filesystem;

constexpr const char* kDynamite = "/usr/bin/dynamite";

struct Named {
  std::string name;
  Bytes bytes;
};

std::vector<Named> samples() {
  const Bytes royal = read_file(testdata_path("gedcom/royal92.ged"));
  EXPECT_FALSE(royal.empty());
  return {
      {"royal92", royal},
      {"gedcom", sample_data::gedcom_like_text(60000, 12)},
      {"pages", sample_data::binary_pages(8, 13)},
      {"random", sample_data::random_bytes(20000, 14)},
      {"run", Bytes(30000, 'z')},
      {"one", {'x'}},
  };
}

std::string tag(const Named& s, unsigned int type, unsigned int dict) {
  return s.name + (type == kImplodeAscii ? "_ascii" : "_binary") + std::to_string(dict);
}

fs::path test_dir() {
  const char* home = std::getenv("GENVORA_HOME");
  fs::path dir = home != nullptr ? fs::path(home) : fs::temp_directory_path() / "gvx_interop";
  fs::create_directories(dir);
  return dir;
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs dynamite under a time limit: it does not stop by itself on a damaged stream.
int run_dynamite(const fs::path& in, const fs::path& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);
    execl(kDynamite, kDynamite, in.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Interop, DynamiteExpandsOurBinaryStreams) {
  ASSERT_TRUE(fs::exists(kDynamite)) << "dynamite is missing: run ./go setup";
  const fs::path dir = test_dir();
  for (const Named& s : samples()) {
    for (unsigned int dict : {kImplodeDict1024, kImplodeDict2048, kImplodeDict4096}) {
      const std::string name = tag(s, kImplodeBinary, dict);
      const fs::path packed = dir / (name + ".imp");
      const fs::path expanded = dir / (name + ".out");
      write_file(packed, implode_ok(s.bytes, kImplodeBinary, dict));
      ASSERT_EQ(run_dynamite(packed, expanded), 0) << name;
      EXPECT_TRUE(read_file(expanded.string()) == s.bytes) << name;
      fs::remove(packed);
      fs::remove(expanded);
    }
  }
}

TEST(Interop, StormLibExpandsOurStreams) {
  for (const Named& s : samples()) {
    for (unsigned int type : {kImplodeBinary, kImplodeAscii}) {
      for (unsigned int dict : {kImplodeDict1024, kImplodeDict2048, kImplodeDict4096}) {
        Bytes packed = implode_ok(s.bytes, type, dict);
        // Room for more than the output and more than the stream: it takes a stream no smaller
        // than its output buffer for stored, uncompressed bytes.
        Bytes out(std::max(s.bytes.size(), packed.size()) + 1);
        int out_size = static_cast<int>(out.size());
        ASSERT_NE(
            SCompExplode(out.data(), &out_size, packed.data(), static_cast<int>(packed.size())), 0)
            << tag(s, type, dict);
        out.resize(static_cast<std::size_t>(out_size));
        EXPECT_TRUE(out == s.bytes) << tag(s, type, dict);
      }
    }
  }
}

// Its compressor uses binary coding and picks the dictionary by the input's size, so three
// sizes reach all three dictionaries.
TEST(Interop, WeExplodeStormLibStreams) {
  const Bytes text = sample_data::gedcom_like_text(200000, 21);
  std::set<int> dicts_seen;
  for (std::size_t size : {1000, 2000, 200000}) {
    Bytes in(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
    Bytes packed(size + 64);
    int packed_size = static_cast<int>(packed.size());
    ASSERT_NE(SCompImplode(packed.data(), &packed_size, in.data(), static_cast<int>(in.size())), 0);
    packed.resize(static_cast<std::size_t>(packed_size));
    dicts_seen.insert(packed[1]);
    const CodecRun run = run_explode(packed);
    EXPECT_EQ(run.result, kCompressOk) << size;
    EXPECT_TRUE(run.output == in) << size;
  }
  EXPECT_EQ(dicts_seen, (std::set<int>{4, 5, 6}));
}

}  // namespace
