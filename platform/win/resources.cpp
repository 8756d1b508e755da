#include "platform/win/resources.h"

#include <algorithm>
#include <string>

#include "platform/win/code_page.h"
#include "platform/win/process.h"
#include "platform/win/resource_file.h"

HRSRC FindResource(HINSTANCE module, LPCSTR name, LPCSTR type) {
  const ResourceIndex* index = module_resources(module);
  if (index == nullptr || name == nullptr || type == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const ResourceEntry* entry =
      index->find(ResourceKey::from_name(type), ResourceKey::from_name(name));
  if (entry == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The handle is the entry itself: it lives as long as the module.
  return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
  if (resource == nullptr) return nullptr;
  const auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
  // An empty resource still needs a handle that is not null.
  static const BYTE empty = 0;
  const BYTE* data = entry->size != 0 ? entry->data : &empty;
  return reinterpret_cast<HGLOBAL>(const_cast<BYTE*>(data));
}

void* LockResource(HGLOBAL loaded) { return reinterpret_cast<void*>(loaded); }

DWORD SizeofResource(HINSTANCE, HRSRC resource) {
  return resource != nullptr ? reinterpret_cast<const ResourceEntry*>(resource)->size : 0;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace {

// The text of string `id`, or false (last error set) when the module has none.
bool find_text(HINSTANCE module, UINT id, std::u16string* text) {
  const ResourceIndex* index = module_resources(module);
  if (index != nullptr && index->string(id, text)) return true;
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

// Copies a text cut to size − 1 characters and terminated; returns its length.
template <typename Char>
int copy_text(const std::basic_string<Char>& text, Char* buffer, int size) {
  const int n = static_cast<int>(std::min<std::size_t>(text.size(), std::size_t(size - 1)));
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

}  // namespace

int LoadStringW(HINSTANCE module, UINT id, WCHAR* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  std::u16string text;
  return find_text(module, id, &text) ? copy_text(text, buffer, size) : 0;
}

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  std::u16string text;
  return find_text(module, id, &text) ? copy_text(wide_to_ansi(text), buffer, size) : 0;
}
