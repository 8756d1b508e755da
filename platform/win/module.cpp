#include "platform/win/module.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/folders.h"
#include "platform/win/process.h"
#include "platform/win/resource_file.h"
#include "platform/win/whole_file.h"

struct HINSTANCE__ {
  std::string name;  // the stem that names the module
  std::string path;  // its file
  bool permanent = false;
  int uses = 0;
  std::string bytes;  // a pack's file image
  ResourceIndex resources;
};

namespace {

// A pack longer than this is not one of ours.
constexpr std::size_t kMaxPackBytes = std::size_t{256} << 20;

// Every module the process knows. The program is the first; created on first use, so that
// modules registering while the process starts find the table ready.
std::vector<std::unique_ptr<HINSTANCE__>>& modules() {
  static std::vector<std::unique_ptr<HINSTANCE__>> table = [] {
    std::vector<std::unique_ptr<HINSTANCE__>> t;
    auto program = std::make_unique<HINSTANCE__>();
    program->name = "program";
    program->permanent = true;
    t.push_back(std::move(program));
    return t;
  }();
  return table;
}

// "C:\X\GVXSTR32.DLL", "gvxstr32.res" and "libgvxmfc.so" name the modules gvxstr32 and gvxmfc.
std::string stem_of(const std::string& name) {
  std::string stem = name.substr(name.find_last_of("/\\") + 1);
  const bool shared_object = stem.size() > 3 && stem.ends_with(".so");
  const std::size_t dot = stem.find('.');
  if (dot != std::string::npos) stem.resize(dot);
  if (shared_object && stem.starts_with("lib")) stem.erase(0, 3);
  return stem;
}

HINSTANCE__* find_module(const std::string& stem) {
  for (auto& m : modules()) {
    if (m.get() != modules().front().get() && ::strcasecmp(m->name.c_str(), stem.c_str()) == 0) {
      return m.get();
    }
  }
  return nullptr;
}

}  // namespace

const ResourceIndex* module_resources(HINSTANCE module) {
  for (auto& m : modules()) {
    if (m.get() == module) return &m->resources;
  }
  return nullptr;
}

HINSTANCE GetModuleHandle(LPCSTR name) {
  if (name == nullptr) return modules().front().get();
  return find_module(stem_of(name));
}

HINSTANCE LoadLibrary(LPCSTR name) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const std::string stem = stem_of(name);
  if (HINSTANCE__* loaded = find_module(stem)) {
    ++loaded->uses;
    return loaded;
  }
  const std::string given(name);
  const std::string path =
      given.find('/') != std::string::npos ? given : find_data_file(stem + ".res");
  // Read in one piece: every program start loads a megabyte of packs, and a byte at a time
  // through a stream costs most of the start in a checked build.
  std::string image;
  if (path.empty() || read_whole_file(path, kMaxPackBytes, &image) != 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto module = std::make_unique<HINSTANCE__>();
  module->name = stem;
  module->path = path;
  module->uses = 1;
  module->bytes = std::move(image);
  if (!module->resources.add(reinterpret_cast<const unsigned char*>(module->bytes.data()),
                             module->bytes.size(), nullptr)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  modules().push_back(std::move(module));
  return modules().back().get();
}

BOOL FreeLibrary(HINSTANCE module) {
  auto& table = modules();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->get() != module) continue;
    if (!module->permanent && --module->uses <= 0) table.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}

DWORD GetModuleFileName(HINSTANCE module, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  std::string path;
  if (module == nullptr || module == modules().front().get()) {
    path = executable_path();
  } else if (module_resources(module) != nullptr) {
    path = module->path;
  }
  if (path.empty()) {
    buffer[0] = 0;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::snprintf(buffer, size, "%s", path.c_str());
  return static_cast<DWORD>(std::min<std::size_t>(path.size(), size - 1));
}

bool register_embedded_resources(const char* module_name, const unsigned char* bytes,
                                 std::size_t size) {
  HINSTANCE__* module = modules().front().get();
  if (module_name != nullptr && *module_name != 0) {
    module = find_module(stem_of(module_name));
    if (module == nullptr) {
      auto added = std::make_unique<HINSTANCE__>();
      added->name = stem_of(module_name);
      added->permanent = true;
      modules().push_back(std::move(added));
      module = modules().back().get();
    }
  }
  std::string error;
  if (!module->resources.add(bytes, size, &error)) {
    std::fprintf(stderr, "resources of %s: %s\n", module->name.c_str(), error.c_str());
    return false;
  }
  return true;
}
