/*
 * Implements the growable string on one owned heap block. Setting and appending come down to
 * DynStr_SetN and DynStr_AppendN, which reserve room, move the characters, terminate the text and
 * record its length. Because growing may move the block, a source inside the string's own text is
 * remembered as an offset and found again afterwards. Direct writing goes through DynStr_GetBuffer
 * and must end with DynStr_ReleaseBuffer, which brings the length back in step with the block.
 */
#include "app/store/dyn_str.h"

#include <cstring>
#include <string>

#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

// A null text counts as empty. The margin of 32 leaves room for the rounding in DynStr_Grow within
// 32 bits.
std::uint32_t text_length(const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  if (n >= UINT32_MAX - 32) Error(kErrHeapExhausted, 0);
  return static_cast<std::uint32_t>(n);
}

// Where text lies inside s's own block, its offset there: the block may move while s grows.
bool offset_in_block(const DynStr* s, const char* text, std::uint32_t* off) {
  if (s->text_ == nullptr || text == nullptr) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(s->text_);
  const auto p = reinterpret_cast<std::uintptr_t>(text);
  // The range covers the whole block, spare room included, and excludes the byte just past it.
  if (p < start || p >= start + s->capacity_) return false;
  *off = static_cast<std::uint32_t>(p - start);
  return true;
}

}  // namespace

void DynStr_Init(DynStr* s) {
  s->granularity_ = 10;
  s->capacity_ = 0;
  s->length_ = 0;
  s->buffer_out_ = 0;
  s->text_ = nullptr;
}

void DynStr_InitText(DynStr* s, const char* text) {
  DynStr_Init(s);
  DynStr_Set(s, text);
}

void DynStr_InitCopy(DynStr* s, const DynStr* other) {
  DynStr_Init(s);
  DynStr_Assign(s, other);
}

void DynStr_Free(DynStr* s) { GVX_FreeVar(s->text_); }

void DynStr_Empty(DynStr* s) {
  DynStr_Free(s);
  s->capacity_ = 0;
  s->length_ = 0;
}

const char* DynStr_Text(const DynStr* s) { return s->text_; }

std::uint32_t DynStr_Length(const DynStr* s) { return s->length_; }

void DynStr_Reserve(DynStr* s, std::uint32_t n) {
  // The capacity counts the terminator, so n characters need n + 1 bytes.
  if (n != 0 && s->capacity_ < n + 1) DynStr_Grow(s, n);
}

void DynStr_Grow(DynStr* s, std::uint32_t n) {
  const std::uint64_t g = s->granularity_;
  // For n = 9 this is 9 + 10 - 9 + 1 = 11, for n = 10 it is 21. The sum is made in 64 bits so that
  // it cannot wrap before the check.
  const std::uint64_t capacity = n + g - n % g + 1;
  if (capacity > UINT32_MAX) Error(kErrHeapExhausted, 0);
  s->text_ = static_cast<char*>(s->text_ ? GVX_Realloc(s->text_, capacity) : GVX_Malloc(capacity));
  s->capacity_ = static_cast<std::uint32_t>(capacity);
  // A shrunk block keeps a terminated text.
  if (s->length_ >= s->capacity_) {
    // A text of 25 characters cut by DynStr_Grow(s, 5) to 11 bytes keeps its first 10.
    s->length_ = s->capacity_ - 1;
    s->text_[s->length_] = 0;
  }
}

void DynStr_SetN(DynStr* s, const char* text, std::uint32_t n) {
  // Setting an empty text on a string without a block leaves the text null.
  if (n == 0 && s->text_ == nullptr) return;
  std::uint32_t self_off = 0;
  const bool from_self = offset_in_block(s, text, &self_off);
  DynStr_Reserve(s, n);
  if (from_self) text = s->text_ + self_off;
  // The source may overlap the target when it is the string's own text, hence memmove.
  if (n > 0) std::memmove(s->text_, text, n);
  s->text_[n] = 0;
  s->length_ = n;
}

void DynStr_Set(DynStr* s, const char* text) { DynStr_SetN(s, text, text_length(text)); }

void DynStr_SetChar(DynStr* s, char ch) {
  const char text[2] = {ch, 0};
  DynStr_Set(s, text);
}

void DynStr_Assign(DynStr* s, const DynStr* other) { DynStr_SetN(s, other->text_, other->length_); }

void DynStr_AppendN(DynStr* s, const char* text, std::uint32_t n) {
  if (n == 0) return;
  if (static_cast<std::uint64_t>(s->length_) + n >= UINT32_MAX - 32) Error(kErrHeapExhausted, 0);
  std::uint32_t self_off = 0;
  // Must be settled before the reserve, which may free the block that text points into.
  const bool from_self = offset_in_block(s, text, &self_off);
  DynStr_Reserve(s, s->length_ + n);
  if (from_self) text = s->text_ + self_off;
  std::memmove(s->text_ + s->length_, text, n);
  s->length_ += n;
  s->text_[s->length_] = 0;
}

void DynStr_Append(DynStr* s, const char* text) { DynStr_AppendN(s, text, text_length(text)); }

void DynStr_AppendChar(DynStr* s, char ch) {
  const char text[2] = {ch, 0};
  DynStr_Append(s, text);
}

void DynStr_AppendDyn(DynStr* s, const DynStr* other) {
  DynStr_AppendN(s, other->text_, other->length_);
}

void DynStr_Concat(DynStr* result, const DynStr* a, const char* text) {
  // The result is replaced after the joined text is complete, so it may be the same string as a,
  // or the one text points into.
  DynStr joined;
  DynStr_InitCopy(&joined, a);
  DynStr_Append(&joined, text);
  DynStr_Assign(result, &joined);
  DynStr_Free(&joined);
}

char* DynStr_GetBuffer(DynStr* s, std::uint32_t n) {
  // With n of 0 and no block yet nothing is reserved, and the caller gets null.
  DynStr_Reserve(s, n);
  s->buffer_out_ = 1;
  return s->text_;
}

void DynStr_ReleaseBuffer(DynStr* s, int pos) {
  s->buffer_out_ = 0;
  if (s->text_ == nullptr) {
    s->length_ = 0;
    return;
  }
  // The caller's writing is bounded by the block, whatever it left unterminated.
  const std::uint32_t limit = s->capacity_ - 1;
  // A negative pos measures the text but stops at the limit: a block of 21 bytes yields at most 20
  // characters.
  std::uint32_t length = pos < 0 ? static_cast<std::uint32_t>(strnlen(s->text_, limit))
                                 : static_cast<std::uint32_t>(pos);
  if (length > limit) length = limit;
  s->length_ = length;
  s->text_[length] = 0;
}

void dyn_str_printf_list(DynStr* s, const char* format, std::span<const OsArg> args) {
  // Formatting into a copy first also lets the arguments include the string's own text.
  const std::string text = ovsprintf_string(format, args);
  if (text.size() >= UINT32_MAX - 32) Error(kErrHeapExhausted, 0);
  const auto n = static_cast<std::uint32_t>(text.size());
  // Calls DynStr_Grow directly, so a large block also shrinks to fit the new text.
  DynStr_Grow(s, n);
  std::memcpy(s->text_, text.c_str(), n + 1);
  s->length_ = n;
}
