// What the production line's tests share: the store's error fixture, GVX.INI in the test's own
// config folder, the production string pack loaded as a stage loads it, a fresh folder for the
// test's files, and the run log and stage log pointed there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/store/tests/support/store_test.h"

class ProductionTest : public StoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // The file's lines without their CR LF; an empty list when it cannot be read.
  static std::vector<std::string> Lines(const std::string& path);
  // The text as a remembered reference holds it.
  static std::string Upper(std::string text);
  // The run log's lines without their time stamps.
  std::vector<std::string> RunLogMessages() const;

  std::filesystem::path folder_;
  std::string run_log_;
};
