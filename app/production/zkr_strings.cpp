#include "app/production/zkr_strings.h"

#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kZkrLabelStringPack = 360;
constexpr char kZkrContinuation = '\x01';

HINSTANCE zkr_string_pack = nullptr;
char zkr_shared_text[kZkrStringSize];

}  // namespace

void ZkrStringLib_Load() {
  if (zkr_string_pack != nullptr) return;
  zkr_string_pack = LoadLibrary(Label(kZkrLabelStringPack));
  if (zkr_string_pack == nullptr) Error(kErrZkrStringLibrary, 0);
}

void ZkrStringLib_Free() {
  if (zkr_string_pack != nullptr) FreeLibrary(zkr_string_pack);
  zkr_string_pack = nullptr;
}

bool ZkrStringLib_IsLoaded() { return zkr_string_pack != nullptr; }

int Zkr_LoadString(unsigned id, char* buffer, int size) {
  return Zkr_LoadStringFrom(zkr_string_pack, id, buffer, size);
}

int Zkr_LoadStringFrom(HINSTANCE module, unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  if (module == nullptr) return 0;
  const int n = LoadString(module, id, buffer, size);
  if (n <= 0 || n + 1 >= size || buffer[n - 1] != kZkrContinuation) return n > 0 ? n : 0;
  // The next text replaces the mark and the character before it (a text that is only the mark
  // has none). Ids are 16-bit: the last id has no next one, and the text ends cut.
  const int at = n >= 2 ? n - 2 : 0;
  buffer[at] = '\0';
  if ((id & 0xFFFFu) == 0xFFFFu) return at;
  return at + LoadString(module, id + 1, buffer + at, size - at);
}

const char* Zkr_String(unsigned id) {
  Zkr_LoadString(id, zkr_shared_text, sizeof zkr_shared_text);
  return zkr_shared_text;
}
