// Makes block-compressed family files for tests, the way the tools outside the program that
// produce them do: the document cut into 65,536-byte segments, each imploded on its own, one
// after another in the data file, and the n + 1 segment offsets (u32 little-endian) in the
// index file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/file_system.h"

using Bytes = std::vector<unsigned char>;

// The imploded form of n bytes (binary coding, 4096-byte dictionary).
Bytes ImplodeBytes(const unsigned char* data, std::size_t n);

// Writes both files and returns the index's entries.
std::vector<std::uint32_t> WriteBlockCompressed(gvx::storage::FileSystem* fs,
                                                const std::string& data_path,
                                                const std::string& index_path, const Bytes& doc);

// The index file's bytes for these entries.
Bytes IndexBytes(const std::vector<std::uint32_t>& entries);

Bytes ReadWholeFile(gvx::storage::FileSystem* fs, const std::string& path);
// Replaces the file's contents.
void WriteWholeFile(gvx::storage::FileSystem* fs, const std::string& path, const Bytes& bytes);
