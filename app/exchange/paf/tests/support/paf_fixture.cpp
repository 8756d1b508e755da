/*
 * Surrounds a PAF import test with a fresh folder and an open family file, then turns what the
 * import left behind into text to compare. SetUp opens file_ and makes the test folder the working
 * directory; the imports write into that file, and Dump, Name and Log read the results back. The
 * family file and log have relative paths, so they resolve only until TearDown restores the old
 * directory.
 */
#include "app/exchange/paf/tests/support/paf_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/paf/paf_import.h"
#include "app/records/fact_display.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/code_page.h"
#include "tools/famtool/dump.h"
#include "wrapper/files.h"

namespace fs = std::filesystem;

void PafTest::SetUp() {
  ProgramTest::SetUp();
  StartDataLayer();
  Ged_InitModule();
  dir_ = fs::path(::testing::TempDir()) /
         ("paf_" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // The process id keeps parallel runs apart; a folder left by an earlier run with the same id is
  // cleared first.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  // The test works in its folder with relative paths, so the logs' texts (and where they wrap)
  // do not depend on where the folder is.
  cwd_ = fs::current_path();
  fs::current_path(dir_);
  family_path_ = "family.gvx";
  file_ = DB_CreateDefault(family_path_.c_str());
  ASSERT_NE(file_, nullptr);
}

void PafTest::TearDown() {
  // GoogleTest runs TearDown even after a fatal failure in SetUp, so file_ may still be null here.
  if (file_ != nullptr) DB_Close(file_);
  fs::current_path(cwd_);
  fs::remove_all(dir_);
  ProgramTest::TearDown();
}

ErrorCode PafTest::ImportMulti(const std::string& folder, HWND owner) {
  char path[kMaxPath] = {};
  std::snprintf(path, sizeof path, "%s", (fs::path(folder) / "INDIV2.DAT").c_str());
  return Raised([&] {
    Paf_ImportMulti(file_, owner, file_, path, family_path_.c_str(), 0, &first_, &second_);
  });
}

ErrorCode PafTest::ImportSingle(const std::string& path, HWND owner) {
  return Raised([&] {
    Paf_ImportSingle(file_, owner, file_, path.c_str(), family_path_.c_str(), 0, &first_, &second_);
  });
}

std::string PafTest::Dump() {
  std::ostringstream out;
  Famtool_Dump(file_, true, out);
  return out.str();
}

std::string PafTest::LogPath() const { return "family.LST"; }

// A log that does not exist reads as empty text.
std::string PafTest::Log() {
  std::ifstream in(LogPath(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const std::string dir = dir_.string();
  // Each pass searches from the start and ends once no folder path is left; an empty dir_ would
  // match forever, so SetUp must have run.
  for (std::size_t at; (at = s.find(dir)) != std::string::npos;) s.replace(at, dir.size(), "<dir>");
  return s;
}

void PafTest::ExpectGolden(const std::string& name, const std::string& text) {
  const fs::path path = fs::path(PAF_GOLDEN_DIR) / name;
  // Any value, even an empty one, switches to writing, and nothing is compared then.
  if (std::getenv("PAF_WRITE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " is missing (write it with PAF_WRITE_GOLDEN=1)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << "differs from " << path;
}

std::string PafTest::Name(std::uint32_t ind) {
  const char* text = Ind_GetFactText(file_, ind, IND_NAME, 0);
  return text != nullptr ? ansi_to_utf8(text) : "";
}
