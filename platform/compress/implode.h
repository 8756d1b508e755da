// The data compression library's three calls: implode and explode of its compressed form, and its
// running CRC-32. What we implode, any decoder of that form explodes, and we explode whatever it
// imploded, because its output is stored in family files, backups and reports.
//
// Both coders pull their input through a read callback and push their output through a write
// callback, with all their state in a caller-supplied work area, so they hold no memory of their
// own and any number of them can run at once. A callback may throw: the exception passes through
// and leaves only the work area in an unspecified state.
#pragma once

#include <cstdint>

// Hands the coder up to *size bytes at buf and returns how many it placed there; 0 means the
// input has ended (the coder does not ask again). Returning more than *size is a fault of the
// callback and stops the coder with kCompressBadData.
using CompressReadFn = unsigned int (*)(char* buf, unsigned int* size, void* param);
// Takes the *size bytes at buf. A callback that takes fewer lowers *size to the count it took,
// which stops the coder with kCompressAbort: that is how a caller bounds the output.
using CompressWriteFn = void (*)(char* buf, unsigned int* size, void* param);

// The work areas the callers allocate: at least this many bytes, any alignment. The compressor's
// is larger than the library's 36,312 bytes: its chains keep counts that let its search skip
// ahead on repetitive data, and a longer buffer keeps its tables' upkeep rare.
constexpr unsigned int kImplodeWorkSize = 65536;
constexpr unsigned int kExplodeWorkSize = 12596;

// Literal coding: binary sends each byte as it is; ASCII codes bytes by their frequency in text.
constexpr unsigned int kImplodeBinary = 0;
constexpr unsigned int kImplodeAscii = 1;

// Dictionary sizes: how far back a repeat may reach.
constexpr unsigned int kImplodeDict1024 = 1024;
constexpr unsigned int kImplodeDict2048 = 2048;
constexpr unsigned int kImplodeDict4096 = 4096;

// Results of implode and explode.
constexpr unsigned int kCompressOk = 0;
// implode: the dictionary size is not one of the three; explode: the stream's header names none.
constexpr unsigned int kCompressBadDictSize = 1;
// implode: the literal coding is neither binary nor ASCII; explode: the header names neither.
constexpr unsigned int kCompressBadMode = 2;
// explode: the stream is damaged or ends before its end mark; either: the read callback
// claimed more bytes than asked for.
constexpr unsigned int kCompressBadData = 3;
// The write callback took fewer bytes than it was handed.
constexpr unsigned int kCompressAbort = 4;

// Compresses everything the read callback hands out, header and end mark included, with the
// literal coding *type and the dictionary size *dsize. Empty input gives a 4-byte stream: the
// 2 header bytes and the 16 bits of the end mark.
// REQUIRES: work_buf holds kImplodeWorkSize bytes.
unsigned int implode(CompressReadFn read_buf, CompressWriteFn write_buf, char* work_buf,
                     void* param, unsigned int* type, unsigned int* dsize);

// Expands one stream, whatever its coding and dictionary size, and stops at its end mark; bytes
// the read callback handed out beyond the mark are ignored. A stream that ends before its end
// mark is damaged (kCompressBadData), even when all its bytes were produced.
// REQUIRES: work_buf holds kExplodeWorkSize bytes.
unsigned int explode(CompressReadFn read_buf, CompressWriteFn write_buf, char* work_buf,
                     void* param);

// The standard CRC-32 (the reflected polynomial 0xEDB88320) folded over size bytes, without the
// customary inversions: callers start from 0xFFFFFFFF and complement the final value.
uint32_t crc32_update(const void* data, std::uint64_t size, uint32_t crc);

// The library's calling form of the same. It has C++ linkage and its own parameter list, so it
// neither collides with zlib's C function of the same name when both are linked into one program
// nor competes with it when both headers are included.
inline uint32_t crc32(const char* buffer, const unsigned int* size, const uint32_t* old_crc) {
  return crc32_update(buffer, *size, *old_crc);
}
