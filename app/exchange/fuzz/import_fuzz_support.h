// What the import fuzz targets (GEDCOM, DOS-format, PAF) share: the program started once with a
// memory family file system, a folder of the process for the files an input becomes, and one
// import into a fresh copy of a new family file. Whatever the input holds, an import may refuse
// it with a numbered error or log its problems; nothing may crash, hang, leak or read or write
// outside its buffers.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/records/data_start.h"
#include "app/store/family_file.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace import_fuzz {

inline constexpr const char* kFamilyPath = "/fuzz/import.gvx";

// A folder of this process for the input's files and the import's log, removed when the process
// ends.
struct ProcessFolder {
  std::string path;
  ProcessFolder() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gvx-import-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = dir.string();
  }
  ~ProcessFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

inline const std::string& Folder() {
  static const ProcessFolder folder;
  return folder.path;
}

// The bytes of a new default family file, made once: each input starts from a copy.
inline std::string& EmptyFamily() {
  static std::string bytes;
  return bytes;
}

// Starts the layers an import needs, then `module_init` (the import's own module, if it has one
// to start), and makes the new family file every input is imported into.
inline void StartOnce(void (*module_init)() = nullptr) {
  static bool started = false;
  if (started) return;
  started = true;
  Error_Initialize();
  // Every box is answered with its cancelling button: a retryable error is given up.
  set_message_box_answerer(
      [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
  Ini_Initialize(nullptr);
  String_Initialize();
  Data_Start();
  if (module_init != nullptr) module_init();
  auto fs = gvx::storage::NewMemoryFileSystem();
  DB_SetFileSystem(fs.get());
  ErrorFrame frame;
  frame.Run([] { DB_Close(DB_CreateDefault(kFamilyPath)); });
  std::unique_ptr<gvx::storage::File> made;
  std::uint64_t size = 0;
  if (fs->Open(kFamilyPath, gvx::storage::OpenAccess::kRead,
               gvx::storage::OpenDisposition::kOpenExisting,
               &made) == gvx::storage::FsStatus::kOk &&
      made->Size(&size) == gvx::storage::FsStatus::kOk) {
    EmptyFamily().resize(size);
    std::size_t got = 0;
    made->ReadAt(0, EmptyFamily().data(), size, &got);
    EmptyFamily().resize(got);
  }
  DB_SetFileSystem(nullptr);
}

// Writes an input's bytes to a file of the process folder; false when it can't be made.
inline bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return true;
}

// Runs the import into a fresh copy of the new family file (its path in the process folder is
// the second argument, so that the log is written beside it) and closes it. Answers the error
// the import raised, 0 if none.
inline ErrorCode ImportInto(const std::function<void(FamilyFile*, const char*)>& import) {
  if (EmptyFamily().empty()) __builtin_trap();  // no family file could be made
  auto fs = gvx::storage::NewMemoryFileSystem();
  std::unique_ptr<gvx::storage::File> f;
  fs->Open(kFamilyPath, gvx::storage::OpenAccess::kReadWrite,
           gvx::storage::OpenDisposition::kCreateNew, &f);
  f->WriteAt(0, EmptyFamily().data(), EmptyFamily().size());
  f.reset();
  DB_SetFileSystem(fs.get());
  FamilyFile* file = nullptr;
  const std::string family_in_folder = Folder() + "/import.gvx";
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    file = DB_OpenPath(kFamilyPath, nullptr);
    import(file, family_in_folder.c_str());
  });
  ErrorClear();
  if (file != nullptr) {
    ErrorFrame close;
    close.Run([&] { DB_Close(file); });
    ErrorClear();
  }
  DB_SetFileSystem(nullptr);
  return code;
}

}  // namespace import_fuzz
