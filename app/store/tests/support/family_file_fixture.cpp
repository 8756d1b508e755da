/*
 * Gives each family-file test a fresh module start, a small page pool and an empty folder, then
 * puts back the hook table it found. WritePage and ReadPage share one byte pattern, so a page's
 * contents show which page and value they came from. ChangeGeneralStream and IndependentListing
 * reach a file without the store's own code, to alter it or to cross-check it.
 */
#include "app/store/tests/support/family_file_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "app/store/store_start.h"
#include "platform/win/child_process.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace fs = std::filesystem;

namespace {
constexpr int kLabelOptions = 401;  // the settings section [Options]
}  // namespace

void FamilyFileTest::SetUp() {
  StoreTest::SetUp();
  // The hook table is shared by the whole program, so it is copied before the reset clears it.
  found_hooks_ = Store_Hooks();
  Store_ResetHooks();
  DB_SetFileSystem(nullptr);
  Store_Start();
  UsePool(128);
  // A new file gets no object chunks and the fewest reserved object names, so that the files the
  // tests make stay small and quick (ObjectFileTest sets its own).
  Ini_Initialize(nullptr);
  Ini_PutInt(Label(kLabelOptions), "ChunksNum", 0);
  Ini_PutInt(Label(kLabelOptions), "Preallocate", 1);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const char* home = std::getenv("GENVORA_HOME");
  const fs::path base = home && *home ? fs::path(home) : fs::temp_directory_path() / "gvx_store";
  dir_ = (base / "files" / (std::string(info->test_suite_name()) + "." + info->name())).string();
  // The folder is named after suite and test, so an earlier run may have left files in it; they
  // must not be found by this one.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

void FamilyFileTest::TearDown() {
  Ini_PutString(Label(kLabelOptions), "ChunksNum", nullptr);
  Ini_PutString(Label(kLabelOptions), "Preallocate", nullptr);
  // The module ends while the test's own hooks are still in place; the ones found at the start
  // return only after that.
  DB_TermModule();
  DB_SetFileSystem(nullptr);
  Store_Hooks() = found_hooks_;
  StoreTest::TearDown();
}

std::string FamilyFileTest::Path(const std::string& name) const { return dir_ + "/" + name; }

void FamilyFileTest::UsePool(int frames) { ASSERT_TRUE(Cache_AllocPool(frames)); }

namespace {
// The sum wraps at 256: value 5 on page 2 at i = 20 gives 5 + 14 + 260 = 279, stored as 23.
// Because page and position both count, bytes that were shifted or came from a neighbouring page
// do not match.
std::uint8_t ByteOf(std::uint32_t page, std::uint8_t value, std::uint32_t i) {
  return static_cast<std::uint8_t>(value + page * 7 + i * 13);
}
}  // namespace

void FamilyFileTest::WritePage(FamilyFile* file, std::uint32_t kind, std::uint32_t page,
                               std::uint8_t value) {
  unsigned char* data = Cache_GetPageData(file, page * kPageSize, kind, 1);
  // Byte 0 carries the value itself, from which ReadPage works out what the rest must be. Use a
  // value other than 0, since ReadPage answers 0 for an untouched page as well.
  data[0] = value;
  for (std::uint32_t i = 1; i < kPageSize; ++i) data[i] = ByteOf(page, value, i);
}

int FamilyFileTest::ReadPage(FamilyFile* file, std::uint32_t kind, std::uint32_t page) {
  const unsigned char* data = Cache_GetPageData(file, page * kPageSize, kind, 0);
  const std::uint8_t value = data[0];
  bool zero = true, written = true;
  for (std::uint32_t i = 1; i < kPageSize; ++i) {
    zero = zero && data[i] == 0;
    written = written && data[i] == ByteOf(page, value, i);
  }
  if (value == 0 && zero) return 0;
  return written ? value : -1;
}

// Exclusive access is why the family file has to be closed first. The stream is released before
// the root commits, and a failed step ends the function early through its assertion.
void ChangeGeneralStream(const std::string& path, const std::function<void(IStream*)>& change) {
  constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kMode, nullptr, 0, &root), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(root->OpenStream(u"GENERAL.DB", nullptr, kMode, 0, &stream), S_OK);
  change(stream);
  stream->Release();
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  root->Release();
}

std::string FamilyFileTest::PoolProblems() {
  const unsigned code = Pool_FirstBrokenRule();
  return code == 0 ? "" : "rule " + std::to_string(code);
}

std::string FamilyFileTest::IndependentListing(const std::string& path) {
  const std::string out = path + ".listing";
  // Raising on DEFECT_INCORRECT makes olefile stricter than its default, so a malformed file ends
  // the script with an error and the listing comes back empty. Paths of more than one part lie
  // inside a storage and are skipped.
  const char* script = R"(
import sys, olefile
o = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
lines = []
for p in o.listdir(streams=True, storages=True):
    if len(p) != 1: continue
    if o.get_type(p) == olefile.STGTY_STREAM:
        lines.append("%s %d" % (p[0], o.get_size(p)))
    else:
        lines.append(p[0] + "/")
open(sys.argv[2], "w").write("\n".join(sorted(lines)))
)";
  fs::remove(out);
  // With -c, Python sets sys.argv[0] to "-c", so path and out arrive as argv[1] and argv[2].
  const int rc = run_program_and_wait("/usr/bin/python3",
                                      {"/usr/bin/python3", "-c", script, path, out}, 60000);
  if (rc != 0) return "";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
