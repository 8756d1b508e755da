/*
 * Turns string ids into finished user-interface text and fetches raw resources, both on top of one
 * library handle that String_Initialize sets and String_Uninitialize clears. Text loads go through
 * load_text, which reads the string, joins a continuation and then expands tokens, so a token may
 * come from either part. String_Load and String_InstLoad share one static buffer: two results used
 * in the same expression both show the later text.
 */
#include "wrapper/string_res.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelStringLibrary = 356;
constexpr int kLabelVersion = 888;
constexpr int kMaxExpanded = kStringBufferSize - 1;

HINSTANCE string_library = nullptr;
char shared_text[kStringBufferSize];

int load_text(HINSTANCE module, unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  if (string_library == nullptr) return 0;
  int length = LoadString(module, id, buffer, size);
  // For "Hello-" plus 0x01 the length is 7, so the next text is written from offset 5, over the
  // hyphen and the mark, giving "Hello" and then that text. A text that fills the buffer is not
  // continued.
  if (length > 0 && static_cast<unsigned char>(buffer[length - 1]) == 0x01 && length + 1 < size) {
    // A text of one character has no character before its 0x01 to drop.
    const int at = length >= 2 ? length - 2 : 0;
    length = at + LoadString(module, id + 1, buffer + at, size - at);
  }
  return String_ReplaceTokens(buffer, size);
}

}  // namespace

void String_Initialize() {
  if (string_library != nullptr) return;
  string_library = LoadLibrary(Label(kLabelStringLibrary));
  if (string_library == nullptr) Error(kErrStringLibrary, 0);
}

void String_Uninitialize() {
  if (string_library != nullptr) FreeLibrary(string_library);
  string_library = nullptr;
}

HINSTANCE String_Library() { return string_library; }

int String_ReplaceTokens(char* text, int size) {
  if (text == nullptr || size <= 0) return 0;
  // The result is built apart from the input because a token can expand to more characters than it
  // takes up. With size 10 the limit is 9: a 12-character expansion ends the loop, is cut to 9 and
  // gets its NUL at index 9.
  const std::size_t limit = static_cast<std::size_t>(std::min(size - 1, kMaxExpanded));
  std::string out;
  for (const char* p = text; *p != 0 && out.size() <= limit; ++p) {
    if (p[0] == '#' && p[1] == 'A') {
      out += Gvx_GetAppName();
      ++p;
    } else if (p[0] == '#' && p[1] == 'R') {
      out += Gvx_GetAppName();
      out += '\xAE';
      ++p;
    } else if (p[0] == '#' && p[1] == 'B' && p[2] == '0') {
      out += Label(kLabelVersion);
      p += 2;
    } else if (p[0] == '#' && p[1] == 'B' && p[2] == '1') {
      char edition[kStringBufferSize];
      // The edition text is read directly, not through load_text, so tokens inside it stay as
      // written and it cannot expand itself without end.
      if (string_library == nullptr ||
          LoadString(string_library, kStringEdition, edition, sizeof edition) == 0) {
        edition[0] = 0;
      }
      out += edition;
      p += 2;
    } else {
      out += *p;
    }
  }
  if (out.size() > limit) out.resize(limit);
  std::memcpy(text, out.data(), out.size());
  text[out.size()] = 0;
  return static_cast<int>(out.size());
}

int String_LoadBuffer(unsigned id, char* buffer, int size) {
  return load_text(string_library, id, buffer, size);
}

const char* String_Load(unsigned id) {
  String_LoadBuffer(id, shared_text, sizeof shared_text);
  return shared_text;
}

const char* String_InstLoad(HINSTANCE module, unsigned id) {
  load_text(module, id, shared_text, sizeof shared_text);
  return shared_text;
}

void* Resource_Load(HINSTANCE module, LPCSTR name, DWORD* size, HGLOBAL* handle) {
  // The loop is left only with locked data, so this never returns null; each retry repeats the
  // whole search.
  for (;;) {
    HRSRC found = FindResource(module, name, RT_RCDATA);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data != nullptr) {
      if (size != nullptr) *size = SizeofResource(module, found);
      if (handle != nullptr) *handle = loaded;
      return data;
    }
    Error(kErrResourceLoad, 1);
  }
}

void Resource_Delete(DWORD* size, HGLOBAL* handle) {
  if (handle != nullptr && *handle != nullptr) FreeResource(*handle);
  // Clearing the handle makes a second call free nothing.
  if (handle != nullptr) *handle = nullptr;
  if (size != nullptr) *size = 0;
}

void* Text_ResourceLoad(LPCSTR name, DWORD* size, HGLOBAL* handle) {
  return Resource_Load(string_library, name, size, handle);
}
