// libFuzzer target over the GEDCOM import: the input is a GEDCOM text, imported into a new family
// file (kept in memory) either as a text held in memory or, when its first byte is odd, as a
// file with its import log beside it. Whatever the text holds, the import may refuse it with a
// numbered error or log its problems; nothing may crash, hang, leak or read or write outside its
// buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/records/data_start.h"
#include "app/store/family_file.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kFamilyPath = "/fuzz/import.gvx";

// A folder of this process for the GEDCOM file and its log, removed when the process ends.
struct ProcessFolder {
  std::string path;
  ProcessFolder() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gvx-ged-fuzz-" + std::to_string(getpid()));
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

// The bytes of a new default family file, made once: each input starts from a copy.
std::string g_empty_family;

void StartOnce() {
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
  Ged_InitModule();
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
    g_empty_family.resize(size);
    std::size_t got = 0;
    made->ReadAt(0, g_empty_family.data(), size, &got);
    g_empty_family.resize(got);
  }
  DB_SetFileSystem(nullptr);
}

// A memory file system holding a copy of the new family file.
std::unique_ptr<gvx::storage::FileSystem> FreshFamily() {
  auto fs = gvx::storage::NewMemoryFileSystem();
  std::unique_ptr<gvx::storage::File> f;
  fs->Open(kFamilyPath, gvx::storage::OpenAccess::kReadWrite,
           gvx::storage::OpenDisposition::kCreateNew, &f);
  f->WriteAt(0, g_empty_family.data(), g_empty_family.size());
  return fs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartOnce();
  const bool as_file = size > 0 && (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string ged = Folder() + "/input.ged";
  const std::string family_in_folder = Folder() + "/import.gvx";
  if (as_file) {
    std::FILE* f = std::fopen(ged.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  if (g_empty_family.empty()) __builtin_trap();  // no family file could be made
  auto fs = FreshFamily();
  DB_SetFileSystem(fs.get());
  FamilyFile* file = nullptr;
  ErrorFrame frame;
  frame.Run([&] {
    file = DB_OpenPath(kFamilyPath, nullptr);
    if (as_file) {
      Ged_ImportRun(file, nullptr, file, family_in_folder.c_str(), ged.c_str(), nullptr, 0, nullptr,
                    nullptr, "");
    } else {
      std::uint32_t record = 0;
      // The text ends at its first NUL, as a text held in memory does.
      Ged_ImportRun(file, nullptr, file, family_in_folder.c_str(), nullptr, text.c_str(), 1,
                    nullptr, &record, "");
    }
  });
  ErrorClear();
  if (file != nullptr) {
    ErrorFrame close;
    close.Run([&] { DB_Close(file); });
    ErrorClear();
  }
  DB_SetFileSystem(nullptr);
  return 0;
}
