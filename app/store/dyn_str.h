// DynStr: a growable 8-bit string (Windows-1252). The object owns its text block, which comes
// from the wrapper's heap; DynStr_Free releases it.
//
// Once a block exists its capacity is a multiple of the granularity (10) plus 1 and exceeds the
// length. A string grows to the next multiple of 10 above the length it needs, a full step more
// when that length is already a multiple, plus the terminator: 11 for 1 to 9 characters, 21 for
// 10 to 19. A string that never held text has no block and a null text.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "wrapper/osprintf.h"

struct DynStr {
  DynStr() = default;
  DynStr(const DynStr&) = delete;  // the block has one owner
  DynStr& operator=(const DynStr&) = delete;

  std::uint32_t granularity_ = 10;
  std::uint32_t capacity_ = 0;    // bytes in the text block
  std::uint32_t length_ = 0;      // characters before the terminator
  std::uint32_t buffer_out_ = 0;  // 1 while a caller writes into the block (DynStr_GetBuffer)
  char* text_ = nullptr;
};

void DynStr_Init(DynStr* s);
void DynStr_InitText(DynStr* s, const char* text);
void DynStr_InitCopy(DynStr* s, const DynStr* other);
// Releases the text block, if any.
void DynStr_Free(DynStr* s);
// Releases the text block and sets capacity and length to 0.
void DynStr_Empty(DynStr* s);
// Null for a string that never held text.
const char* DynStr_Text(const DynStr* s);
std::uint32_t DynStr_Length(const DynStr* s);
// Grows when n is not 0 and the capacity is below n + 1.
void DynStr_Reserve(DynStr* s, std::uint32_t n);
// Sets the capacity to n rounded up as above, growing or shrinking the block.
void DynStr_Grow(DynStr* s, std::uint32_t n);
// Replaces the content with the first n characters of text. Nothing happens when n is 0 and the
// string has no block yet.
void DynStr_SetN(DynStr* s, const char* text, std::uint32_t n);
void DynStr_Set(DynStr* s, const char* text);
void DynStr_SetChar(DynStr* s, char ch);
void DynStr_Assign(DynStr* s, const DynStr* other);
// Appends the first n characters of text; nothing when n is 0. The text may lie in s itself.
void DynStr_AppendN(DynStr* s, const char* text, std::uint32_t n);
void DynStr_Append(DynStr* s, const char* text);
void DynStr_AppendChar(DynStr* s, char ch);
void DynStr_AppendDyn(DynStr* s, const DynStr* other);
// result = a followed by text (result may be a).
void DynStr_Concat(DynStr* result, const DynStr* a, const char* text);
// Reserves n and hands out the block for direct writing.
char* DynStr_GetBuffer(DynStr* s, std::uint32_t n);
// The length becomes pos (-1: the length of the text now in the block), capped at the block.
void DynStr_ReleaseBuffer(DynStr* s, int pos);

// Replaces the content with formatted text (the wrapper's positional formatter, "%s2" and the
// like). Formats come from translatable texts, so the result is bounded by the formatter and
// never by the room the string happened to have.
void dyn_str_printf_list(DynStr* s, const char* format, std::span<const OsArg> args);
template <typename... Args>
void DynStr_Printf(DynStr* s, const char* format, const Args&... args) {
  const std::array<OsArg, sizeof...(Args)> list{OsArg(args)...};
  dyn_str_printf_list(s, format, list);
}
