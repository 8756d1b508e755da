#include "app/names/program_data.h"

#include "platform/win/module.h"
#include "platform/win/resources.h"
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

}  // namespace names
