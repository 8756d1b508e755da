/*
 * Gives each production test a fresh folder, the string pack and empty logs, and reads text files
 * back for comparison. SetUp settles the folder before it opens the run log, because Path builds
 * on folder_; TearDown closes the log before the folder goes.
 */
#include "app/production/tests/support/production_test.h"

#include <unistd.h>

#include <fstream>

#include "app/production/zkr_error.h"
#include "app/production/zkr_run_log.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_strings.h"
#include "wrapper/ini.h"

void ProductionTest::SetUp() {
  StoreTest::SetUp();
  Ini_Initialize(nullptr);
  ZkrStringLib_Load();
  Zkr_SetErrorText(0, nullptr);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process number, suite and test name keep tests that run side by side apart; remove_all
  // clears what an earlier process with the same number left.
  folder_ =
      std::filesystem::temp_directory_path() / ("production_" + std::to_string(getpid()) + "_" +
                                                info->test_suite_name() + "_" + info->name());
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  run_log_ = Path("run.log");
  ZkrRunLog_Open(ZkrRunLog_Global(), run_log_.c_str());
  ZkrStageLog_Clear(ZkrStageLog_Global());
}

void ProductionTest::TearDown() {
  ZkrRunLog_Close(ZkrRunLog_Global());
  ZkrStageLog_Clear(ZkrStageLog_Global());
  ZkrIniFile_SetPath(ZkrIniFile_Global(), "");
  ZkrStringLib_Free();
  ini_reset();
  std::filesystem::remove_all(folder_);
  StoreTest::TearDown();
}

std::vector<std::string> ProductionTest::Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ProductionTest::RunLogMessages() const {
  std::vector<std::string> out;
  for (const std::string& line : Lines(run_log_)) {
    // Cuts after the first " - ", so "10:15 - Disk - done" gives "Disk - done". A line without the
    // separator is kept whole.
    const std::size_t at = line.find(" - ");
    out.push_back(at == std::string::npos ? line : line.substr(at + 3));
  }
  return out;
}

std::string ProductionTest::Upper(std::string text) {
  // toupper is undefined for negative values, hence the cast for bytes from 0x80 on.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
