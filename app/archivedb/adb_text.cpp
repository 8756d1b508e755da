// The engine's growable text.
#include <cstdlib>
#include <cstring>

#include "app/archivedb/archive_db.h"

namespace {

// Room for n bytes and the NUL; the old text is kept.
int Reserve(AdbText* text, std::uint32_t n) {
  if (n == 0xFFFFFFFFu) return 1;
  if (text->data != nullptr && n < text->capacity) return 0;
  std::uint64_t want = text->capacity > 0 ? text->capacity : 16;
  while (want <= n) want *= 2;
  if (want > 0xFFFFFFFFu) want = std::uint64_t{n} + 1;
  char* grown = static_cast<char*>(std::realloc(text->data, static_cast<std::size_t>(want)));
  if (grown == nullptr) return 1;
  if (text->data == nullptr) grown[0] = '\0';
  text->data = grown;
  text->capacity = static_cast<std::uint32_t>(want);
  return 0;
}

}  // namespace

int AdbText_Init(AdbText* text, std::uint32_t n) {
  text->data = nullptr;
  text->length = 0;
  text->capacity = 0;
  return Reserve(text, n);
}

void AdbText_Free(AdbText* text) {
  std::free(text->data);
  text->data = nullptr;
  text->length = 0;
  text->capacity = 0;
}

char* AdbText_CStr(AdbText* text) {
  static char empty[1] = {'\0'};
  if (text->data == nullptr) return empty;
  text->data[text->length] = '\0';
  return text->data;
}

int AdbText_SetLength(AdbText* text, std::uint32_t n) {
  if (Reserve(text, n) != 0) return 1;
  if (n > text->length) std::memset(text->data + text->length, 0, n - text->length);
  text->length = n;
  text->data[n] = '\0';
  return 0;
}

int AdbText_AppendBytes(AdbText* text, const char* bytes, std::uint32_t n) {
  if (n > 0xFFFFFFFEu - text->length) return 1;
  if (Reserve(text, text->length + n) != 0) return 1;
  if (n > 0) std::memcpy(text->data + text->length, bytes, n);
  text->length += n;
  text->data[text->length] = '\0';
  return 0;
}

int AdbText_Append(AdbText* text, const char* more) {
  if (more == nullptr) return 0;
  const std::size_t n = std::strlen(more);
  if (n > 0xFFFFFFFEu) return 1;
  return AdbText_AppendBytes(text, more, static_cast<std::uint32_t>(n));
}
