// Little-endian reading and writing of the binary resource forms (dialog templates, menus,
// accelerator tables) and of the rich-text document's own file form. Private to platform/.
//
// The reader never reads past its end: a read that would fails, returns 0, and leaves the reader
// failed for good (every later read fails too), so a parser can read a whole record and check
// once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/win/types.h"

class ByteReader {
 public:
  ByteReader(const void* bytes, std::size_t size)
      : bytes_(static_cast<const BYTE*>(bytes)), size_(size) {}

  bool ok() const { return ok_; }
  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return ok_ ? size_ - offset_ : 0; }

  BYTE u8() {
    if (!need(1)) return 0;
    return bytes_[offset_++];
  }
  WORD u16() {
    if (!need(2)) return 0;
    const WORD v = Le_Get16(bytes_, offset_);
    offset_ += 2;
    return v;
  }
  DWORD u32() {
    if (!need(4)) return 0;
    const DWORD v = Le_Get32(bytes_, offset_);
    offset_ += 4;
    return v;
  }
  short i16() { return static_cast<short>(u16()); }
  // A NUL-terminated UTF-16 text; fails when the terminator is missing.
  std::u16string text16() {
    std::u16string s;
    for (;;) {
      const WORD c = u16();
      if (!ok_ || c == 0) return s;
      s.push_back(static_cast<char16_t>(c));
    }
  }
  void skip(std::size_t n) {
    if (need(n)) offset_ += n;
  }
  // Moves to the next multiple of `n` bytes from the start (never past the end: an alignment
  // at the very end is allowed, as the last record needs no padding).
  void align(std::size_t n) {
    const std::size_t to = (offset_ + n - 1) / n * n;
    offset_ = to <= size_ ? to : size_;
  }
  const BYTE* here() const { return bytes_ + offset_; }

 private:
  bool need(std::size_t n) {
    if (!ok_ || n > size_ - offset_) {
      ok_ = false;
      return false;
    }
    return true;
  }

  const BYTE* bytes_;
  std::size_t size_;
  std::size_t offset_ = 0;
  bool ok_ = true;
};

class ByteWriter {
 public:
  void u8(BYTE v) { out_.push_back(v); }
  void u16(WORD v) {
    out_.resize(out_.size() + 2);
    Le_Put16(out_.data(), out_.size() - 2, v);
  }
  void u32(DWORD v) {
    out_.resize(out_.size() + 4);
    Le_Put32(out_.data(), out_.size() - 4, v);
  }
  void i16(short v) { u16(static_cast<WORD>(v)); }
  void text16(const std::u16string& s) {
    for (char16_t c : s) u16(static_cast<WORD>(c));
    u16(0);
  }
  void bytes(const std::vector<BYTE>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void align(std::size_t n) {
    while (out_.size() % n != 0) out_.push_back(0);
  }
  std::vector<BYTE>& data() { return out_; }

 private:
  std::vector<BYTE> out_;
};
