// The compression library's two calls as the store makes them. The codec is wired in here and
// nowhere else; until it is part of the build both calls answer kCompressUnavailable, which the
// callers raise as their compression errors.
#pragma once

#include <cstdint>

// Gives the library up to *size bytes at buf; returns the count given (0 at the end).
using CompressRead = unsigned (*)(char* buf, unsigned* size, void* param);
// Takes *size bytes from buf.
using CompressWrite = void (*)(char* buf, unsigned* size, void* param);

// Library modes and results.
constexpr unsigned kCompressBinary = 0;
constexpr unsigned kCompressAscii = 1;
constexpr unsigned kCompressOk = 0;
constexpr unsigned kCompressAbort = 4;  // counts as success: the writer stopped it
constexpr unsigned kCompressUnavailable = 0x100;

// Work-area sizes the library asks for.
constexpr std::uint32_t kImplodeWorkSize = 36312;
constexpr std::uint32_t kExplodeWorkSize = 12596;

unsigned store_implode(CompressRead read, CompressWrite write, char* work, void* param,
                       unsigned type, unsigned dict_size);
unsigned store_explode(CompressRead read, CompressWrite write, char* work, void* param);
