// Names of online hits, sent as differences from the previous hit's name so that a run of hits
// for one family costs a few bytes each.
//
// A delta is a sequence of operation bytes: bits 0-1 the operation, bits 2-7 a count n (0-63):
//   0  copy the next n characters of the previous name
//   1  copy the next n characters of the previous name, then end the new name
//   2  copy the n bytes that follow this operation byte in the delta
//   3  skip the next n characters of the previous name
// Every delta ends with an operation 1; longer names and runs take several operations.
//
// The delta comes off the network: nothing in it is trusted. A copy or skip past the previous
// name's end, a literal run past the delta's end, a delta without its end, or a name past 255
// characters ends the decoding with error 216, which the connection reports as broken.
#pragma once

#include <cstdint>

#include "app/store/huge_buf.h"
#include "wrapper/error.h"

constexpr ErrorCode kErrKsConnectionBroken = 216;

constexpr std::uint32_t kKsNameMax = 255;  // characters of a hit's name, its NUL not counted
// Bytes a delta may take without its end before it is taken as garbage: a name of 255 characters
// needs at most two bytes a character (literal runs of one) and one a character skipped.
constexpr std::uint32_t kKsDeltaMax = 1024;

constexpr std::uint8_t kKsDeltaCopy = 0;
constexpr std::uint8_t kKsDeltaCopyEnd = 1;
constexpr std::uint8_t kKsDeltaLiteral = 2;
constexpr std::uint8_t kKsDeltaSkip = 3;

constexpr std::uint8_t KsDelta_Op(std::uint8_t op, std::uint8_t n) {
  return static_cast<std::uint8_t>((n << 2) | (op & 3));
}

// Rebuilds the name that follows `previous` from the `count` bytes of a delta into new_name,
// which holds kKsNameMax + 1 bytes; the name always ends with its NUL. Answers 0, or
// kErrKsConnectionBroken for a delta that does not fit (new_name then holds what was built).
// The reader raises the answer as the connection's error.
ErrorCode KsDelta_Apply(char* new_name, const char* previous, const std::uint8_t* delta,
                        std::uint32_t count);

// The parser the connection's reader calls with the unread bytes: when they begin with a whole
// delta (up to its first operation 1), puts it into `delta` (emptied first) and answers its
// length; else -1, asking for more bytes. A run of kKsDeltaMax bytes without an end is answered
// as a delta as it stands, so that a server sending garbage cannot make the reader wait and grow
// without end: KsDelta_Apply refuses it.
std::int32_t KsDelta_Complete(const std::uint8_t* bytes, std::uint32_t count, HugeBuf* delta);

// Copies the name with its first character in upper case and all others in lower case (letters
// A-Z and a-z only). REQUIRES: dest holds the name and its NUL.
void KsName_Capitalize(char* dest, const char* name);
