/*
 * Checks strings and raw data held by the program itself, .res images built in memory, and
 * resource packs loaded as libraries from a data folder. ResWriter and string_block lay out the
 * image bytes, which go straight into a ResourceIndex or, in PackTest, into a file that
 * LoadLibrary finds through an environment variable. The load helper reads strings from the
 * program and from packs alike. Loads of a pack are counted, so each needs its own FreeLibrary.
 */
#include "platform/win/resources.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/win/folders.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/win/resource_file.h"

namespace {

namespace fs = std::filesystem;

// Builds .res images by hand, for the cases the resource compiler never writes.
struct ResWriter {
  // The image so far; each helper appends at its end.
  std::vector<unsigned char> bytes;

  void u16(unsigned v) {
    // The buffer grows first, because the value is then stored into bytes that must already exist.
    bytes.resize(bytes.size() + 2);
    Le_Put16(bytes.data(), bytes.size() - 2, static_cast<std::uint16_t>(v));
  }
  void u32(std::uint32_t v) {
    bytes.resize(bytes.size() + 4);
    Le_Put32(bytes.data(), bytes.size() - 4, v);
  }
  void pad() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
  // One entry with ordinal type and name.
  void entry(unsigned type, unsigned name, const std::vector<unsigned char>& data) {
    // The data size leaves out the padding that pad() adds to bring the next entry to a multiple
    // of four. The header size is fixed at 32, the sum of the fields written here, because type
    // and name are both ordinals: 0xFFFF followed by the number.
    u32(static_cast<std::uint32_t>(data.size()));
    u32(32);
    u16(0xFFFF);
    u16(type);
    u16(0xFFFF);
    u16(name);
    u32(0);
    u16(0x1030);
    u16(0x0409);
    u32(0);
    u32(0);
    bytes.insert(bytes.end(), data.begin(), data.end());
    pad();
  }
  // A .res image opens with an empty entry, which here is a bare 32-byte header.
  void header() { entry(0, 0, {}); }
};

// Lays out one block of 16 strings, each a length in UTF-16 units followed by the text without a
// terminator. Slots beyond `texts` get length 0, so "zero" and "one" take 16 * 2 + 7 * 2 = 46
// bytes.
std::vector<unsigned char> string_block(const std::vector<std::u16string>& texts) {
  ResWriter w;
  for (int i = 0; i < 16; ++i) {
    const std::u16string t = i < int(texts.size()) ? texts[i] : u"";
    w.u16(static_cast<unsigned>(t.size()));
    for (char16_t c : t) w.u16(c);
  }
  return w.bytes;
}

std::string load(HINSTANCE module, UINT id, int size = 256) {
  // Filled with 'x' so that a terminator found later is one LoadString wrote, also for a missing
  // string. The returned count must agree with where it stands.
  std::vector<char> buffer(size, 'x');
  const int n = LoadString(module, id, buffer.data(), size);
  EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buffer.data()));
  return buffer.data();
}

TEST(ResourcesTest, ProgramResourcesFromSeveralRcFilesMerge) {
  HINSTANCE program = GetModuleHandle(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(load(program, 100), "first file");
  EXPECT_EQ(load(program, 102), "second file");   // same 16-string block, other file
  EXPECT_EQ(load(program, 101), "caf\xe9 \xae");  // UTF-8 source, Windows-1252 result
  EXPECT_EQ(load(program, 65535), "last id");
  // The sum is 131071, whose low 16 bits are 65535 again.
  EXPECT_EQ(load(program, 65535 + 65536), "last id");  // ids are 16-bit
  EXPECT_EQ(load(program, 103), "");
  // Six bytes hold five characters and the terminator.
  EXPECT_EQ(load(program, 100, 6), "first");  // cut to the buffer

  WCHAR wide[8];
  EXPECT_EQ(LoadStringW(program, 101, wide, 8), 6);
  EXPECT_EQ(std::u16string(wide), u"caf\u00e9 \u00ae");
}

TEST(ResourcesTest, RawDataByNameOrNumber) {
  HINSTANCE program = GetModuleHandle(nullptr);
  const struct {
    // Names match in any case, and "#42" means the same resource as the number 42. Contents with
    // zero bytes inside need an explicit length, or std::string would stop at the first one.
    LPCSTR name;
    std::string bytes;
  } cases[] = {
      {"NOTES", std::string("abc\0\x34\x12\x07\0\0\0", 10)},
      {"notes", std::string("abc\0\x34\x12\x07\0\0\0", 10)},
      {MAKEINTRESOURCE(42), std::string("\x01\0\x02\0", 4)},
      {"#42", std::string("\x01\0\x02\0", 4)},
      {"DataFile", "bytes from a file\n"},
      {"EMPTY", ""},
  };
  for (const auto& c : cases) {
    HRSRC found = FindResource(program, c.name, RT_RCDATA);
    // The empty resource must pass these checks too: it has size 0 but is still found, loaded and
    // locked with non-null results.
    ASSERT_NE(found, nullptr);
    HGLOBAL loaded = LoadResource(program, found);
    ASSERT_NE(loaded, nullptr);
    const char* data = static_cast<const char*>(LockResource(loaded));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, SizeofResource(program, found)), c.bytes);
  }
  EXPECT_EQ(FindResource(program, "MISSING", RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // A name counts only within its type, and a null module is not taken for the program here.
  EXPECT_EQ(FindResource(program, "NOTES", RT_BITMAP), nullptr);
  EXPECT_EQ(FindResource(nullptr, "NOTES", RT_RCDATA), nullptr);
}

TEST(ResourcesTest, MalformedImagesAreRefusedWhole) {
  ResWriter good;
  good.header();
  // Type 6 is a string table. Block 1 holds ids 0 to 15, so id 1 is the second text.
  good.entry(6, 1, string_block({u"zero", u"one"}));
  ResourceIndex index;
  ASSERT_TRUE(index.add(good.bytes.data(), good.bytes.size(), nullptr));
  std::u16string text;
  EXPECT_TRUE(index.string(1, &text));
  EXPECT_EQ(text, u"one");

  // Every cut of the image, and a header or data size that runs past its end, is refused without
  // adding anything.
  const std::size_t data_end = 32 + 32 + string_block({u"zero", u"one"}).size();
  for (std::size_t cut = 1; cut < data_end; ++cut) {
    if (cut == 32) continue;  // a whole (empty) first entry is a valid image
    ResourceIndex partial;
    std::string why;
    EXPECT_FALSE(partial.add(good.bytes.data(), cut, &why)) << cut;
    EXPECT_TRUE(partial.entries().empty());
  }
  // Offsets 32 and 36 are the data size and header size of the second entry. Values are
  // little-endian, so 0x7F in the fourth byte makes the size nearly two gigabytes.
  for (std::size_t field : {std::size_t(32), std::size_t(36)}) {
    std::vector<unsigned char> bad = good.bytes;
    bad[field + 3] = 0x7F;
    ResourceIndex refused;
    EXPECT_FALSE(refused.add(bad.data(), bad.size(), nullptr));
  }

  // A string block whose lengths run past its data gives no text instead of reading on.
  ResWriter lying;
  lying.header();
  // The first slot claims three characters, but only one follows. The entry itself is well formed,
  // so add accepts it and the lookup has to notice.
  lying.entry(6, 1, {3, 0, 'a', 0});
  ResourceIndex short_block;
  ASSERT_TRUE(short_block.add(lying.bytes.data(), lying.bytes.size(), nullptr));
  EXPECT_FALSE(short_block.string(0, &text));
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("gvx_pack_test_" + std::to_string(getpid()));
    fs::create_directories(folder_ / "Sub");
    ResWriter w;
    w.header();
    w.entry(6, 1, string_block({u"", u"from the pack"}));
    // The temporary stream closes at the end of the statement, so the pack is complete on disk
    // before a test loads it.
    std::ofstream(folder_ / "GvxTest9.res", std::ios::binary)
        .write(reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size());
    std::ofstream(folder_ / "broken.res", std::ios::binary) << "not a resource file";
    std::ofstream(folder_ / "Sub" / "Events.BIN") << "x";
    ::setenv("GENVORA_DATA", folder_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("GENVORA_DATA");
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_F(PackTest, PacksLoadByNameWithoutRegardToCase) {
  // GetModuleHandle finds only packs already in use and does not load one.
  EXPECT_EQ(GetModuleHandle("GVXTEST9.DLL"), nullptr);
  HINSTANCE pack = LoadLibrary("GVXTEST9.DLL");
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(load(pack, 1), "from the pack");
  EXPECT_EQ(GetModuleHandle("gvxtest9"), pack);
  // Returns the same handle and adds a use, so two calls to FreeLibrary are needed before the pack
  // is gone.
  EXPECT_EQ(LoadLibrary("GvxTest9.dll"), pack);  // a second use of the same pack
  char path[512];
  EXPECT_GT(GetModuleFileName(pack, path, sizeof path), 0u);
  EXPECT_EQ(fs::path(path).filename(), "GvxTest9.res");

  EXPECT_TRUE(FreeLibrary(pack));
  EXPECT_EQ(GetModuleHandle("GVXTEST9.DLL"), pack);  // still one use
  EXPECT_TRUE(FreeLibrary(pack));
  EXPECT_EQ(GetModuleHandle("GVXTEST9.DLL"), nullptr);

  EXPECT_EQ(LoadLibrary("NOSUCH32.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // The file exists but holds no valid image, which gives a different error from a missing one.
  EXPECT_EQ(LoadLibrary("BROKEN.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST_F(PackTest, DataFilesAreFoundWithoutRegardToCase) {
  EXPECT_EQ(data_folder(), folder_.string());
  // Backslashes and slashes both separate folders, and the result carries the names as they are
  // spelled on disk.
  EXPECT_EQ(find_data_file("SUB\\events.bin"), (folder_ / "Sub" / "Events.BIN").string());
  EXPECT_EQ(find_data_file("sub/EVENTS.BIN"), (folder_ / "Sub" / "Events.BIN").string());
  EXPECT_EQ(find_data_file("sub/missing.bin"), "");
  // A path that climbs out of the data folder finds nothing.
  EXPECT_EQ(find_data_file("../etc/passwd"), "");
}

TEST(ResourcesTest, TheBuildsStringPackLoads) {
  // The build's data folder holds the string pack built from resources/gvxstr32.
  HINSTANCE pack = LoadLibrary("GVXSTR32.DLL");
  ASSERT_NE(pack, nullptr) << data_folder();
  EXPECT_EQ(load(pack, 10512), "The file cannot be found.");
  FreeLibrary(pack);
}

}  // namespace
