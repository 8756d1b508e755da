// The part file: see part_file.h.
#include "app/store/part_file.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/store/family_file.h"
#include "wrapper/error.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kPathChars = 4096;

// What a signal handler removes. Plain character arrays: a handler may only read memory that is
// never reallocated, and call unlink.
char signal_part[kPathChars];
char signal_journal[kPathChars];
char signal_log[kPathChars];

void Copy(const std::string& from, char* to) { std::snprintf(to, kPathChars, "%s", from.c_str()); }

void RemoveOnSignal(int signal) {
  for (const char* path : {signal_part, signal_journal, signal_log}) {
    if (path[0] != '\0') ::unlink(path);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Watch(const std::string& part, const std::string& log) {
  Copy(part, signal_part);
  Copy(part + "-journal", signal_journal);
  Copy(log, signal_log);
  for (const int signal : kSignals) std::signal(signal, RemoveOnSignal);
}

void Unwatch() {
  for (const int signal : kSignals) std::signal(signal, SIG_DFL);
  signal_part[0] = signal_journal[0] = signal_log[0] = '\0';
}

// Closes without a message box, keeping the error the caller may be unwinding with.
void CloseQuietly(FamilyFile* file) {
  const ErrorCode pending = ErrorGet();
  ErrorFrame frame([](ErrorCode*, int*, std::intptr_t) { return 0; });
  (void)frame.Run([&] { DB_Close(file); });
  ErrorSet(pending);
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

PartFile::PartFile(std::string target, std::string log)
    : target_(std::move(target)), path_(PartName(target_, long(::getpid()))) {
  if (!log.empty() && !Exists(log)) log_ = std::move(log);
  RemoveLeftParts();
}

PartFile::~PartFile() {
  if (done_) return;
  if (file_ != nullptr) CloseQuietly(std::exchange(file_, nullptr));
  std::error_code ignored;
  fs::remove(path_, ignored);
  fs::remove(path_ + "-journal", ignored);
  if (!log_.empty()) fs::remove(log_, ignored);
  Unwatch();
}

std::string PartFile::PartName(const std::string& target, long pid) {
  const fs::path path(target);
  const std::string name =
      "." + path.stem().string() + ".importing-" + std::to_string(pid) + path.extension().string();
  return (path.parent_path() / name).string();
}

FamilyFile* PartFile::Create() {
  Watch(path_, log_);
  file_ = DB_CreateDefault(path_.c_str());
  return file_;
}

void PartFile::Close() {
  if (file_ == nullptr) return;
  // Cleared first: a close that fails is not tried again by the destructor.
  DB_Close(std::exchange(file_, nullptr));
}

bool PartFile::Link() {
  // A link refuses a name that came to exist meanwhile, where a rename would replace it.
  if (::link(path_.c_str(), target_.c_str()) != 0) return false;
  std::error_code ignored;
  fs::remove(path_, ignored);
  Release();
  return true;
}

void PartFile::Release() {
  done_ = true;
  Unwatch();
}

// What a fill of the target killed outright left (no signal handler runs then): the part of a
// process that is gone, and its journal.
void PartFile::RemoveLeftParts() const {
  const fs::path path(target_);
  const std::string head = "." + path.stem().string() + ".importing-";
  const std::string tail = path.extension().string();
  std::error_code error;
  const fs::path folder = path.parent_path().empty() ? "." : path.parent_path();
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    const bool journal = name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0;
    if (journal) name.resize(name.size() - 8);
    if (name.size() <= head.size() + tail.size() || name.rfind(head, 0) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
      continue;
    }
    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const long pid = std::stol(digits);
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)) {
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
}
