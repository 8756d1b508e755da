/*
 * Hands out built-in resources as a pointer the caller does not free, and disk files as a copy in
 * the caller's string.
 */
#include "app/names/program_data.h"

#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "wrapper/files.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace names {

const char* ProgramData(int id, std::size_t* size) {
  HINSTANCE module = Instance() != nullptr ? Instance() : GetModuleHandle(nullptr);
  DWORD bytes = 0;
  HGLOBAL handle = nullptr;
  const void* data = Resource_Load(module, MAKEINTRESOURCE(id), &bytes, &handle);
  // Resources live as long as their module: the bytes stay valid without the handle.
  *size = bytes;
  return static_cast<const char*>(data);
}

bool ReadDataFile(const char* path, std::size_t limit, std::string* bytes) {
  if (path == nullptr) return false;
  FileOpenInfo info{};
  HFILE file = File_Open(path, &info, 0);
  if (file == HFILE_ERROR) return false;
  LONG size = _llseek(file, 0, FILE_END);
  // Testing size > 0 first also rejects the -1 of a failed seek before the cast turns it into a
  // huge number. Measuring leaves the position at the end, so the read needs the seek back.
  bool ok = size > 0 && static_cast<std::size_t>(size) < limit && _llseek(file, 0, FILE_BEGIN) == 0;
  if (ok) {
    bytes->assign(static_cast<std::size_t>(size), '\0');
    ok = _hread(file, bytes->data(), size) == size;
  }
  _lclose(file);
  return ok;
}

}  // namespace names
