// The pieces of the name formats that the couple and married names build on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/names/name_format.h"
#include "app/names/stored_name.h"

namespace names {

// Appends to a caller's text of size bytes (size > 0), cutting what does not fit and
// remembering that it did.
class TextBuilder {
 public:
  TextBuilder(char* text, std::size_t size, std::size_t length = 0)
      : text_(text), size_(size), length_(length) {
    text_[length_] = 0;
  }
  void Put(const char* text) { Put(text, std::strlen(text)); }
  void Put(const char* text, std::size_t n);
  void Clear() {
    length_ = 0;
    overflow_ = false;
    text_[0] = 0;
  }
  const char* text() const { return text_; }
  std::size_t length() const { return length_; }
  bool overflow() const { return overflow_; }

 private:
  char* text_;
  std::size_t size_;
  std::size_t length_;
  bool overflow_ = false;
};

using NameParts = StoredNameParts;

// One part (next: the five parts after it) and six parts, as Name_AppendPart and
// Name_JoinParts.
void AppendPart(LCID locale, TextBuilder* out, const char* part, const char* const next[5],
                bool as_initial, bool comma);
void JoinParts(LCID locale, TextBuilder* out, const char* const parts[6], int initial_a,
               int comma_after, int initial_b);
// Appends the parts of one format (a format of no group appends nothing).
void BuildFormat(LCID locale, TextBuilder* out, std::int32_t format, const char* title,
                 const char* given, const char* middle, const char* nickname, const char* surname,
                 const char* suffix);
// Name_FormatEx from the name's parts already read. A name without title or nickname in a
// plain format is joined once on a road of its own; FormatPartsGeneral is the builder every
// other name goes through (p: a copy, changed there as the format asks), and the measure of
// that road in the tests.
void FormatParts(const StoredName* name, const NameParts& p, const char* title,
                 const char* nickname, char* out, std::uint16_t max_len, std::int32_t format,
                 int placeholder, LCID locale);
void FormatPartsGeneral(const StoredName* name, NameParts p, const char* title,
                        const char* nickname, char* out, std::uint16_t max_len, std::int32_t format,
                        int placeholder, LCID locale);
// out (max_len > 0 bytes) receives text cut to fit, or the missing-name text when text is empty
// and placeholder is set.
void FinishName(const char* text, char* out, std::uint16_t max_len, int placeholder);
// The also-known-as name in format 1 (limit max_len) between double quotes, or the empty text;
// out holds size bytes.
void QuotedNickname(const StoredName* nickname_name, char* out, std::size_t size,
                    std::uint16_t max_len);

}  // namespace names
