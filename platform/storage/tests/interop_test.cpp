// Files we write must read the same in an independent reader (python3-olefile, in its strict
// mode), and files an independent writer makes (libgsf's gsf tool) must read the same in ours.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/storage/storage.h"
#include "support/storage_helpers.h"

namespace gvx::storage::testing {
namespace {

namespace fs = std::filesystem;

// Checks the file format in both directions against programs that share no code with the storage
// library. In the first test the library writes and then edits a file, and an olefile script
// prints a line for each stream and storage, which is compared with a map kept alongside the
// writes. In the second, gsf packs a folder, the library dumps it and compares the tree, then
// edits the file and has the script read it again. Contents are compared by size and CRC where the
// script reports them, and byte for byte where the library reads.
constexpr CLSID kFamilyClass = {0x00025700, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr CLSID kOtherClass = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

// Must give the same value as zlib.crc32 in the script. The term 0u - (c & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit: c = 1
// becomes 0xEDB88320, c = 2 becomes 1. Empty input gives 0.
std::uint32_t Crc32(const std::string& s) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// What the independent reader sees: "S path size crc" per stream, "D path clsid" per storage.
const char* kOlefileScript = R"(
import sys, zlib, olefile
o = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
print("R", o.root.clsid)
for p in sorted(o.listdir(streams=True, storages=True)):
    name = "/".join(p)
    if o.get_type(p) == olefile.STGTY_STREAM:
        data = o.openstream(p).read()
        assert len(data) == o.get_size(p)
        print("S", name, len(data), zlib.crc32(data) & 0xffffffff)
    else:
        print("D", name + "/", o.getclsid(p))
)";

// Uses upper-case digits and no braces, since the result is compared as text with what the script
// prints. The text is 36 characters and a null, which fits the 40 bytes.
std::string ClsidText(const CLSID& c) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", c.Data1,
                c.Data2, c.Data3, c.Data4[0], c.Data4[1], c.Data4[2], c.Data4[3], c.Data4[4],
                c.Data4[5], c.Data4[6], c.Data4[7]);
  return buf;
}

class InteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(GVX_BINARY_DIR) / "testhome" / "storage_interop" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // There is no TearDown, so files stay after a run and are cleared here before the next. The
    // folder carries the test's name, which keeps the two tests apart.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(InteropTest, IndependentReaderSeesOurStreamsStoragesAndClasses) {
  const std::string path = Path("ours.cfb");
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  ASSERT_EQ(root->SetClass(kFamilyClass), S_OK);
  Tree expect;
  // Writes a stream and records it under its full path, so expect follows the file. A failed
  // ASSERT leaves only this lambda, not the test, and the stream is then not recorded.
  auto put = [&](IStorage* stg, const std::string& prefix, const std::string& name,
                 const std::string& bytes) {
    ASSERT_EQ(PutStream(stg, name, bytes), S_OK) << name;
    expect[prefix + name] = bytes;
  };
  // Mini streams, one exactly at the cutoff, a regular one, and one big enough that the FAT
  // outgrows the header's 109 locations and needs a DIFAT sector.
  put(root, "", "GENERAL.DB", Pattern(6716, 1));
  put(root, "", "EMPTY", "");
  put(root, "", "TINY", "x");
  // A stream of 4096 bytes is already a regular one; 4095 is the largest size that still goes into
  // the mini stream.
  put(root, "", "AT.CUTOFF", Pattern(4096, 2));
  put(root, "", "BELOW.CUTOFF", Pattern(4095, 3));
  // 7 MB is 14336 sectors of 512 bytes. At 128 entries to a FAT sector that needs 112 FAT sectors,
  // more than the 109 the header can list.
  put(root, "", "AUX.DB", Pattern(7 << 20, 4));
  // Sizes run from 0 to 1443 bytes, so the first of these streams is empty too.
  for (int i = 0; i < 40; ++i)
    put(root, "", "F" + std::to_string(1000 + i) + ".FIN", Pattern(i * 37, i));
  IStorage* sub = nullptr;
  ASSERT_EQ(root->CreateStorage(U16("F800000000000.FIN").c_str(),
                                STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub),
            S_OK);
  ASSERT_EQ(sub->SetClass(kOtherClass), S_OK);
  put(sub, "F800000000000.FIN/", "\x03OBJDATA.DB", Pattern(10000, 5));
  put(sub, "F800000000000.FIN/", "\x03THUMBNAIL.DB", Pattern(300, 6));
  IStorage* deeper = nullptr;
  ASSERT_EQ(sub->CreateStorage(U16("inner").c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                               &deeper),
            S_OK);
  put(deeper, "F800000000000.FIN/inner/", "leaf", Pattern(5000, 7));
  deeper->Release();
  sub->Release();
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);

  // Then change it: destroy, rename, shrink below and grow above the cutoff, and commit again.
  for (int i = 0; i < 40; i += 3) {
    // Steps of three destroy 14 of the 40 streams, from F1000 to F1039, which leaves gaps among
    // the entries and mini sectors.
    const std::string name = "F" + std::to_string(1000 + i) + ".FIN";
    ASSERT_EQ(root->DestroyElement(U16(name).c_str()), S_OK);
    expect.erase(name);
  }
  ASSERT_EQ(root->RenameElement(U16("TINY").c_str(), U16("RENAMED").c_str()), S_OK);
  expect["RENAMED"] = expect["TINY"];
  expect.erase("TINY");
  // Each stream now changes sides: 4096 bytes shrink to 100 and enter the mini stream, and 4095
  // grow to 9000 and leave it.
  put(root, "", "AT.CUTOFF", Pattern(100, 8));
  put(root, "", "BELOW.CUTOFF", Pattern(9000, 9));
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  root->Release();

  std::string out;
  // The script raises an exception on a defect or a wrong length, which ends Python with a nonzero
  // code, so the 0 is itself a check of the structure.
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", kOlefileScript, path}, &out), 0) << out;
  std::istringstream lines(out);
  std::string line;
  std::map<std::string, std::string> seen;
  std::string root_clsid;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, name, a, b;
    // Splitting at white space works because no name here contains any. Words that are absent stay
    // empty: an "R" line has its class in name, and a "D" line with a null class leaves a empty.
    words >> kind >> name >> a >> b;
    if (kind == "R") root_clsid = name;
    if (kind == "S") seen[name] = a + " " + b;
    if (kind == "D") seen[name] = a;
  }
  EXPECT_EQ(root_clsid, ClsidText(kFamilyClass));
  std::map<std::string, std::string> want;
  // Same form as the "S" lines: the empty stream becomes "0 0".
  for (const auto& [n, bytes] : expect)
    want[n] = std::to_string(bytes.size()) + " " + std::to_string(Crc32(bytes));
  want["F800000000000.FIN/"] = ClsidText(kOtherClass);
  want["F800000000000.FIN/inner/"] = "";  // the reader shows a null class as nothing
  // Comparing whole maps also catches extra names, so a destroyed stream or the old name "TINY"
  // would fail here.
  EXPECT_EQ(seen, want);
}

TEST_F(InteropTest, WeReadWhatAnIndependentWriterMade) {
  // gsf createole packs a folder tree: folders become storages, files become streams.
  const fs::path src = dir_ / "src";
  fs::create_directories(src / "sub" / "deeper");
  Tree expect;
  auto file = [&](const std::string& rel, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before gsf
    // runs. It does not create folders, hence the create_directories above.
    std::ofstream(src / rel, std::ios::binary) << bytes;
  };
  file("small.txt", "hello");
  file("mini.bin", Pattern(3000, 1));
  file("big.bin", Pattern(300000, 2));
  file("sub/in.bin", Pattern(70000, 3));
  file("sub/deeper/leaf.bin", Pattern(10, 4));
  const std::string path = Path("theirs.ole");
  std::string out;
  ASSERT_EQ(
      RunProgram({"/usr/bin/gsf", "createole", path, (src / "small.txt").string(),
                  (src / "mini.bin").string(), (src / "big.bin").string(), (src / "sub").string()},
                 &out),
      0)
      << out;

  IStorage* root = nullptr;
  ASSERT_EQ(
      StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root),
      S_OK);
  Tree tree;
  ASSERT_EQ(DumpTree(root, &tree), S_OK);
  root->Release();
  // A storage appears in the tree as a path ending in a slash with an empty value.
  Tree want = {{"small.txt", "hello"},
               {"mini.bin", Pattern(3000, 1)},
               {"big.bin", Pattern(300000, 2)},
               {"sub/", ""},
               {"sub/in.bin", Pattern(70000, 3)},
               {"sub/deeper/", ""},
               {"sub/deeper/leaf.bin", Pattern(10, 4)}};
  EXPECT_EQ(tree, want);

  // And we can change their file and read it back, and so can the independent reader.
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                           &root),
            S_OK);
  // The new stream is above the cutoff and "big.bin" is a regular stream, so the edit both
  // allocates and frees sectors in a file laid out by the other writer.
  ASSERT_EQ(PutStream(root, "added", Pattern(5000, 9)), S_OK);
  ASSERT_EQ(root->DestroyElement(U16("big.bin").c_str()), S_OK);
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  root->Release();
  out.clear();
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", kOlefileScript, path}, &out), 0) << out;
  // The size and the CRC are part of the searched text, so a stream with the right name but wrong
  // bytes is not found.
  EXPECT_NE(out.find("S added 5000 " + std::to_string(Crc32(Pattern(5000, 9)))), std::string::npos)
      << out;
  EXPECT_EQ(out.find("big.bin"), std::string::npos) << out;
}

}  // namespace
}  // namespace gvx::storage::testing
