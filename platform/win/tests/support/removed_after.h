// A file or folder a test writes in its temporary folder, removed (with everything under it) when
// the object goes, however the test ends: a failed assertion returns through it too.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

class RemovedAfter {
 public:
  explicit RemovedAfter(std::string path) : path_(std::move(path)) {}
  ~RemovedAfter() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  RemovedAfter(const RemovedAfter&) = delete;
  RemovedAfter& operator=(const RemovedAfter&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
