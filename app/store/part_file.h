// A new family file filled under a hidden name of its own beside its target (the "part") and
// given the target's name only when whole, so that a fill cut short (a failure, a signal, a kill)
// leaves neither the target nor a journal of it that a new try would be refused by.
//
//   PartFile part(target, log);
//   FamilyFile* file = part.Create();
//   ...fill file...
//   part.CloseAndLink();   // or Close() and put part.path() in the target's place another way
//
// An object destroyed before it was finished closes its file (quietly), removes the part, its
// journal and the log when that was not there before. While the file is being filled, SIGINT,
// SIGTERM and SIGHUP remove the same files before the process ends. A part left by a process
// killed outright is removed by the next PartFile of the same target.
#pragma once

#include <string>

struct FamilyFile;

class PartFile {
 public:
  // log: a file the fill writes beside the target, removed with the part unless it was already
  // there; empty for none.
  explicit PartFile(std::string target, std::string log = {});
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // The part's path: hidden, with the target's extension (the store knows family files by it)
  // and the process number, so that two fills never share one.
  const std::string& path() const { return path_; }
  // Creates the empty family file at path() and watches for the signals.
  FamilyFile* Create();
  FamilyFile* file() const { return file_; }
  // Commits and closes the file; the part stays until Link or the destructor.
  void Close();
  // Gives the closed part the target's name. A target that came to exist meanwhile is never
  // replaced: false, with errno set, and the part stays for the destructor to remove.
  bool Link();
  bool CloseAndLink() {
    Close();
    return Link();
  }
  // The part was put in place by the caller (or consumed): nothing is removed any more.
  void Release();

  // The part name for target in process pid.
  static std::string PartName(const std::string& target, long pid);

 private:
  void RemoveLeftParts() const;
  std::string target_;
  std::string path_;
  std::string log_;  // removed with the part; empty when it was there before
  FamilyFile* file_ = nullptr;
  bool done_ = false;
};
