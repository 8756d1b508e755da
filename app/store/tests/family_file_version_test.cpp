// Older family files, files left open by a crash, and read-only files. The old-version files are
// written here byte by byte in their own layout (GENERAL.DB of the version's size, the streams
// of that version), never by the store itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/tests/support/read_only_fs.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"

namespace {

namespace fs = std::filesystem;

constexpr CLSID kClass = {0x00025700, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// GENERAL.DB sizes of the old layouts, as the format's history gives them.
std::uint32_t OldSize(int version) {
  if (version <= 7) return 4092;
  if (version == 8) return 4176;
  if (version <= 17) return 4178;
  if (version == 18) return 4562;
  if (version == 19) return 4570;
  if (version <= 24) return 4574;
  if (version <= 26) return 4600;
  if (version <= 28) return 4700;
  return 6716;
}

void PutStream(IStorage* root, const char16_t* name, const std::string& bytes) {
  IStream* s = nullptr;
  ASSERT_EQ(root->CreateStream(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), S_OK);
  ULONG put = 0;
  if (!bytes.empty()) {
    ASSERT_EQ(s->Write(bytes.data(), ULONG(bytes.size()), &put), S_OK);
  }
  s->Release();
}

// A family file of an older version: its header, marker bytes at given offsets of its own
// layout, one page of IND.DB, and the streams that version had.
void WriteOldFile(const std::string& path, int version,
                  const std::map<std::uint32_t, std::uint8_t>& markers = {}) {
  std::string general(OldSize(version), '\0');
  auto* g = reinterpret_cast<unsigned char*>(general.data());
  Le_Put16(g, 4, version >= 28 ? std::uint16_t(version - 25) : 3);
  Le_Put16(g, 8, static_cast<std::uint16_t>(version));
  for (std::size_t i = 0; kBanner[i] != 0; ++i) Le_Put16(g, 12 + 2 * i, std::uint8_t(kBanner[i]));
  for (const auto& [offset, value] : markers) g[offset] = value;
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  ASSERT_EQ(root->SetClass(kClass), S_OK);
  PutStream(root, u"GENERAL.DB", general);
  PutStream(root, u"IND.DB", std::string(4096, '\x2A'));
  PutStream(root, u"AUX.DB", "");
  PutStream(root, u"NAME.NDX", "");
  PutStream(root, u"BIRTH.NDX", "");
  if (version >= 29) PutStream(root, u"SOURCE.NDX", "");
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  root->Release();
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using FamilyFileVersions = FamilyFileTest;

TEST_F(FamilyFileVersions, Version17GainsEveryInsertionAndOpensAs36) {
  const std::string path = Path("v17.gvx");
  // Offsets of the version-17 layout and where the insertions of versions 17 to 28 take them.
  WriteOldFile(path, 17,
               {{700, 0x11}, {3949, 0x12}, {3960, 0x13}, {4100, 0x14}, {4170, 0x15}, {4068, '!'}});
  int found = 0;
  FamilyFile* file = DB_OpenPath(path.c_str(), &found);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(found, 17);
  EXPECT_EQ(DB_GetVersion(file), 36);
  EXPECT_EQ(DB_GetOpenedVersion(file), 17);
  EXPECT_EQ(DB_GeneralSize(file), 6716u);
  EXPECT_EQ(DB_GetFormatFlags(file), 0x20000u);
  const unsigned char* g = DB_Image(file);
  EXPECT_EQ(g[700], 0x11);
  EXPECT_EQ(g[3949], 0x12);
  EXPECT_EQ(g[4056], 0x13);  // +8 +4 +26, then +2016 and moved down with the preferences
  EXPECT_EQ(g[4580], 0x14);  // +384 +8 +4 +26 +2016, moved down
  EXPECT_EQ(g[4650], 0x15);
  EXPECT_EQ(Le_Get16(DB_GetPrefs(file), kPrefWord116), 42);  // word 118 was '!'
  for (std::uint32_t at = 4758; at < 6716; ++at) ASSERT_EQ(g[at], 0) << at;
  EXPECT_NE(DB_GetStream(file, kPageSourceIndex), nullptr);
  EXPECT_EQ(ReadPage(file, kPageInd, 0), -1);  // the old page is read as it is
  EXPECT_EQ(Cache_GetPageData(file, 0, kPageInd, 0)[100], 0x2A);
  DB_Close(file);
  // The upgrade was committed: the file is now a version-36 file.
  EXPECT_EQ(IndependentListing(path),
            "AUX.DB 0\nBIRTH.NDX 0\nF200000080000.FIN 0\nGENERAL.DB 6716\nIND.DB 4096\nNAME.NDX "
            "0\nSOURCE.NDX 0");
  file = DB_OpenPath(path.c_str(), &found);
  EXPECT_EQ(found, 36);
  EXPECT_EQ(DB_Image(file)[4580], 0x14);
  DB_Close(file);
}

TEST_F(FamilyFileVersions, EachOlderReadableVersionIsUpgraded) {
  for (int version = 22; version <= 35; ++version) {
    const std::string path = Path("v" + std::to_string(version) + ".gvx");
    WriteOldFile(path, version, {{700, 0x33}, {3000, 0x44}});
    int found = 0;
    FamilyFile* file = DB_OpenPath(path.c_str(), &found);
    ASSERT_NE(file, nullptr) << version;
    EXPECT_EQ(found, version);
    EXPECT_EQ(DB_GetVersion(file), 36);
    EXPECT_EQ(DB_GetOpenedVersion(file), version);
    EXPECT_EQ(DB_Image(file)[700], 0x33);
    EXPECT_EQ(DB_Image(file)[3000], 0x44);
    EXPECT_NE(DB_GetStream(file, kPageSourceIndex), nullptr);
    DB_Close(file);
  }
}

TEST_F(FamilyFileVersions, VersionsOutsideTheReadableOnesAreRefused) {
  const std::pair<int, ErrorCode> cases[] = {
      {16, kErrDbTooOld}, {18, kErrDbTooOld}, {19, kErrDbTooOld},   {20, kErrDbTooOld},
      {21, kErrDbTooOld}, {37, kErrDbTooNew}, {1000, kErrDbTooNew}, {0, kErrDbTooOld}};
  for (const auto& [version, code] : cases) {
    const std::string path = Path("v" + std::to_string(version) + ".gvx");
    WriteOldFile(path, version);
    const std::string before = FileBytes(path);
    EXPECT_EQ(Raised([&] { DB_OpenPath(path.c_str(), nullptr); }), code) << version;
    EXPECT_EQ(FileBytes(path), before) << version;  // nothing of the file changed
  }
  EXPECT_TRUE(Cache_Check(0));
}

TEST_F(FamilyFileVersions, AShortGeneralStreamIsADamagedFile) {
  const std::string path = Path("short.gvx");
  WriteOldFile(path, 36);
  ChangeGeneralStream(path, [](IStream* s) { ASSERT_EQ(s->SetSize(5000), S_OK); });
  EXPECT_EQ(Raised([&] { DB_OpenPath(path.c_str(), nullptr); }), kErrDbStorage);
}

class UncleanClose : public FamilyFileTest {
 protected:
  // A file as a crash leaves it: committed while open, so its scratch streams are in it.
  void LeftOpen(const std::string& path, std::uint16_t repairs) {
    const std::string work = Path("work.gvx");
    FamilyFile* file = DB_CreateDefault(work.c_str());
    WritePage(file, kPageAux, 0, 5);
    Le_Put16(DB_Image(file), kGdRepairCount.offset, repairs);
    DB_Commit(file);
    fs::copy_file(work, path, fs::copy_options::overwrite_existing);
    DB_Close(file);
    ASSERT_NE(IndependentListing(path).find("SPILLLIST.DB"), std::string::npos);
  }
  void Answer(int button) {
    set_message_box_answerer([this, button](HWND, LPCSTR, LPCSTR, UINT type) {
      ++asked_;
      return (type & MB_TYPEMASK) == MB_OKCANCEL ? button : message_box_cancel_answer(type);
    });
  }
  int asked_ = 0;
};

int g_cleared_group = -1;

TEST_F(UncleanClose, OKOpensOnceCountsTheRepairAndClearsTheCommonGroup) {
  const std::string path = Path("crashed.gvx");
  LeftOpen(path, 3);
  Store_Hooks().Group_ClearFlags = [](FamilyFile*, int group) { g_cleared_group = group; };
  Answer(IDOK);
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(asked_, 1);  // three scratch streams were left, one question
  EXPECT_EQ(Le_Get16(DB_Image(file), kGdRepairCount.offset), 4);
  EXPECT_EQ(g_cleared_group, 2);
  EXPECT_EQ(ReadPage(file, kPageAux, 0), 5);
  DB_Close(file);
  // Closed properly now: no question.
  asked_ = 0;
  file = DB_OpenPath(path.c_str(), nullptr);
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(Le_Get16(DB_Image(file), kGdRepairCount.offset), 4);
  DB_Close(file);
}

TEST_F(UncleanClose, TheRepairCountStopsAtItsTop) {
  const std::string path = Path("often.gvx");
  LeftOpen(path, 0xFFFF);
  Answer(IDOK);
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  EXPECT_EQ(Le_Get16(DB_Image(file), kGdRepairCount.offset), 0xFFFF);
  DB_Close(file);
}

TEST_F(UncleanClose, CancelLeavesTheFileAsItWas) {
  const std::string path = Path("cancelled.gvx");
  LeftOpen(path, 0);
  const std::string before = FileBytes(path);
  Answer(IDCANCEL);
  EXPECT_EQ(Raised([&] { DB_OpenPath(path.c_str(), nullptr); }), kErrDbUncleanCancelled);
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_TRUE(Cache_Check(0));
}

using ReadOnlyFile = FamilyFileTest;

TEST_F(ReadOnlyFile, WorksThroughASecondaryScratchFileAndStaysAsItWas) {
  UsePool(64);
  const std::string path = Path("readonly.gvx");
  FamilyFile* writer = DB_CreateDefault(path.c_str());
  for (std::uint32_t page = 0; page < 10; ++page) WritePage(writer, kPageAux, page, 1);
  DB_Close(writer);
  const std::string before = FileBytes(path);
  ReadOnlyFileSystem protect(path);
  DB_SetFileSystem(&protect);

  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(DB_IsReadOnly(file));
  EXPECT_EQ(Undo_Begin(file, 12), 0);  // nothing can be undone in a read-only file
  // Changes live in the pool and, beyond it, in the secondary file's spill.
  for (std::uint32_t page = 0; page < 150; ++page) WritePage(file, kPageAux, page, 2);
  EXPECT_GT(DB_SpillCount(file), 0u);
  for (std::uint32_t page = 0; page < 150; ++page) ASSERT_EQ(ReadPage(file, kPageAux, page), 2);
  DB_Commit(file);  // a read-only file is never committed
  EXPECT_EQ(DB_GetMode(file), kModeChanged);
  Undo_Toggle(file);
  EXPECT_EQ(DB_GetMode(file), kModeChanged);
  EXPECT_EQ(PoolProblems(), "");
  // The scratch streams are the secondary file's, a family file in the program's temporary
  // folder; closing the read-only file ends it.
  FamilyFile* secondary = Runtime(file)->secondary;
  ASSERT_NE(secondary, nullptr);
  EXPECT_EQ(DB_GetStream(file, kPageSpillList), DB_GetStream(secondary, kPageSpillList));
  const std::string secondary_path = Runtime(secondary)->secondary_path;
  EXPECT_TRUE(fs::exists(secondary_path));
  EXPECT_NE(fs::path(secondary_path).parent_path(), fs::path(path).parent_path());
  DB_Close(file);
  DB_SetFileSystem(nullptr);
  EXPECT_FALSE(fs::exists(secondary_path));
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_TRUE(Cache_Check(0));
  for (const CacheRow& row : g_pool.rows) EXPECT_EQ(row.kind, std::uint32_t(kPageFree));
}

TEST_F(ReadOnlyFile, AnOlderReadOnlyFileIsUpgradedInMemoryOnly) {
  const std::string path = Path("old-readonly.gvx");
  WriteOldFile(path, 22, {{700, 0x66}});
  const std::string before = FileBytes(path);
  ReadOnlyFileSystem protect(path);
  DB_SetFileSystem(&protect);
  int found = 0;
  FamilyFile* file = DB_OpenPath(path.c_str(), &found);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(found, 22);
  EXPECT_EQ(DB_GetVersion(file), 36);
  EXPECT_NE(DB_GetStream(file, kPageSourceIndex), nullptr);  // the secondary file's
  EXPECT_EQ(ReadPage(file, kPageSourceIndex, 0), 0);
  DB_Close(file);
  DB_SetFileSystem(nullptr);
  EXPECT_EQ(FileBytes(path), before);
}

}  // namespace
