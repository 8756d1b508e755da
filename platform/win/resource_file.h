// The standard binary resource format (.res), as llvm-rc writes it, and the index of one
// module's resources. Private to platform/win: callers use resources.h and module.h.
//
// Layout of a .res file: a run of entries, each starting on a 4-byte boundary:
//   u32 data size, u32 header size,
//   type and name: each either 0xFFFF followed by a u16 ordinal, or a NUL-terminated UTF-16
//   text (upper case), then padding to 4 bytes,
//   u32 data version, u16 memory flags, u16 language, u32 version, u32 characteristics,
//   then the data (data size bytes), padded to 4 bytes.
// The first entry of a file is empty (type 0, name 0). All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/types.h"

constexpr WORD kResourceTypeString = 6;

// A resource type or name: an ordinal or an upper-case text.
struct ResourceKey {
  bool ordinal = true;
  WORD number = 0;
  std::u16string text;

  // From a name argument: MAKEINTRESOURCE(n), "#n" or a text (1252), compared without case.
  static ResourceKey from_name(LPCSTR name);
  bool operator==(const ResourceKey& other) const;
};

struct ResourceEntry {
  ResourceKey type;
  ResourceKey name;
  WORD language = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
};

class ResourceIndex {
 public:
  // Not copied: the string blocks point into the entries.
  ResourceIndex() = default;
  ResourceIndex(const ResourceIndex&) = delete;
  ResourceIndex& operator=(const ResourceIndex&) = delete;

  // Adds the entries of one .res image. The bytes must outlive the index. False (and nothing
  // added) when the image is malformed; `error` then says why.
  bool add(const BYTE* bytes, std::size_t size, std::string* error);

  // The first entry of this type and name; null when there is none.
  const ResourceEntry* find(const ResourceKey& type, const ResourceKey& name) const;
  // The text of string `id` (low 16 bits) from the string tables; false when it has none.
  bool string(UINT id, std::u16string* text) const;

  const std::deque<ResourceEntry>& entries() const { return entries_; }

 private:
  // A deque, so that handles to entries stay valid when a module gains resources.
  std::deque<ResourceEntry> entries_;
  // The string-table entries by block number, in the order added: a text is found without a
  // walk over every resource of the module (the name parser alone loads thousands a second).
  std::unordered_map<WORD, std::vector<const ResourceEntry*>> string_blocks_;
};

// The resource index of a module; null for a handle that is no module (module.cpp).
const ResourceIndex* module_resources(HINSTANCE module);
