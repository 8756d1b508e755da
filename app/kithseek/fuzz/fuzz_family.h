// The family file the Kithseek fuzz targets work in: the program's error, message box, INI and
// data-layer start, every box answered as a user who cancels (a retry box never waits), and a
// new family file on an in-memory file system that lives as long as the process.
#pragma once

#include <memory>

#include "app/records/data_start.h"
#include "app/store/family_file.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

inline FamilyFile* KsFuzz_NewFamily(const char* path) {
  Error_Initialize();
  set_message_box_answerer(
      [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
  Ini_Initialize(nullptr);
  Data_Start();
  static std::unique_ptr<gvx::storage::FileSystem> fs = gvx::storage::NewMemoryFileSystem();
  DB_SetFileSystem(fs.get());
  FamilyFile* made = DB_CreateDefault(path);
  if (made == nullptr) __builtin_trap();
  return made;
}
