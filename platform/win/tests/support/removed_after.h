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

// The process's working folder, given back when the object goes: the file dialogs move it into
// the folder of the file chosen (as on the system they come from), and a test's folder goes when
// the test ends, which would leave the tests after it in a folder that no longer exists.
class KeptWorkingFolder {
 public:
  KeptWorkingFolder() {
    std::error_code ignored;
    path_ = std::filesystem::current_path(ignored);
  }
  ~KeptWorkingFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::current_path(path_, ignored);
  }
  KeptWorkingFolder(const KeptWorkingFolder&) = delete;
  KeptWorkingFolder& operator=(const KeptWorkingFolder&) = delete;

 private:
  std::filesystem::path path_;
};
