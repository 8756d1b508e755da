#include "app/store/tests/support/family_file_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "platform/win/child_process.h"
#include "platform/win/message_box.h"

namespace fs = std::filesystem;

void FamilyFileTest::SetUp() {
  StoreTest::SetUp();
  Store_ResetHooks();
  DB_SetFileSystem(nullptr);
  DB_InitModule();
  UsePool(128);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const char* home = std::getenv("GENVORA_HOME");
  const fs::path base = home && *home ? fs::path(home) : fs::temp_directory_path() / "gvx_store";
  dir_ = (base / "files" / (std::string(info->test_suite_name()) + "." + info->name())).string();
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

void FamilyFileTest::TearDown() {
  DB_TermModule();
  DB_SetFileSystem(nullptr);
  Store_ResetHooks();
  StoreTest::TearDown();
}

std::string FamilyFileTest::Path(const std::string& name) const { return dir_ + "/" + name; }

void FamilyFileTest::UsePool(int frames) { ASSERT_TRUE(Cache_AllocPool(frames)); }

namespace {
std::uint8_t ByteOf(std::uint32_t page, std::uint8_t value, std::uint32_t i) {
  return static_cast<std::uint8_t>(value + page * 7 + i * 13);
}
}  // namespace

void FamilyFileTest::WritePage(FamilyFile* file, std::uint32_t kind, std::uint32_t page,
                               std::uint8_t value) {
  unsigned char* data = Cache_GetPageData(file, page * kPageSize, kind, 1);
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

std::string FamilyFileTest::PoolProblems() {
  std::string codes;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT type) {
    if (std::string(text) != "Completed") codes += std::string(text) + " ";
    return message_box_cancel_answer(type);
  });
  Cache_Check(1);
  // The fixture's own answerer again.
  set_message_box_answerer([this](HWND, LPCSTR, LPCSTR, UINT type) {
    ++boxes_;
    if (on_box_) on_box_();
    if (retries_left_ > 0) {
      --retries_left_;
      return IDRETRY;
    }
    return message_box_cancel_answer(type);
  });
  return codes;
}

std::string FamilyFileTest::IndependentListing(const std::string& path) {
  const std::string out = path + ".listing";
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
  const int rc = run_program_and_wait("/usr/bin/python3",
                                      {"/usr/bin/python3", "-c", script, path, out}, 60000);
  if (rc != 0) return "";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
