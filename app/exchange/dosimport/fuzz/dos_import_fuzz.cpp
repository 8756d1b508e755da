// libFuzzer target over the DOS-format import: the input is a DOS family file, probed, read into
// the staging tables and, when the read succeeds, built straight into a new family file kept in
// memory. Whatever the bytes hold, the read may refuse them with 106, 107 or 109 and the build
// with a numbered error; nothing may crash, hang, leak or read or write outside its buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/exchange/dosimport/dos_import.h"
#include "app/records/data_start.h"
#include "app/store/family_file.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kFamilyPath = "/fuzz/dos.gvx";

// A folder of this process for the DOS file, removed when the process ends.
struct ProcessFolder {
  std::string path;
  ProcessFolder() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gvx-dos-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = dir.string();
  }
  ~ProcessFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& Folder() {
  static const ProcessFolder folder;
  return folder.path;
}

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  Error_Initialize();
  set_message_box_answerer(
      [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
  Ini_Initialize(nullptr);
  String_Initialize();
  Data_Start();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartOnce();
  const std::string dos = Folder() + "/input.dos";
  std::FILE* f = std::fopen(dos.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (DosImport_Open(dos.c_str()) == 0) return 0;
  auto fs = gvx::storage::NewMemoryFileSystem();
  DB_SetFileSystem(fs.get());
  FamilyFile* file = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    DosImport_Run(dos.c_str());
    file = DB_CreateDefault(kFamilyPath);
    DosImport_BuildFile(nullptr, nullptr, file, 0, dos.c_str());
  });
  ErrorClear();
  // A refused file is refused for a reason of its own.
  if (code != 0 && file == nullptr && code != kErrDosNotDosFile && code != kErrDosUnreadable &&
      code != kErrDosBadLinks) {
    __builtin_trap();
  }
  DosImport_FreeTables();
  if (file != nullptr) {
    ErrorFrame close;
    close.Run([&] { DB_Close(file); });
    ErrorClear();
  }
  DB_SetFileSystem(nullptr);
  return 0;
}
