/*
 * Turns .res images into a searchable index of resource entries. Parsing collects the entries of
 * an image in a local list and moves them into the index once the whole image has passed its
 * checks, so a failed add leaves the index as it was. Keys read from an image and keys built from
 * a caller's argument go through the same case folding, which lets lookups use plain equality.
 * Entries point into the image's bytes, and the string blocks point into the entries.
 */
#include "platform/win/resource_file.h"

#include "platform/le_bytes.h"
#include "platform/win/code_page.h"

namespace {

std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

char16_t upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  // 0xF7 is the division sign, not a letter, so it stays out of the shift by 32. 0xFF also stays
  // as it is, because its capital lies outside Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

// Reads a type or name field at `p` within [p, end); advances p. False when it runs past end.
bool read_key(const BYTE*& p, const BYTE* end, ResourceKey* key) {
  if (end - p < 2) return false;
  if (Le_Get16(p) == 0xFFFF) {
    if (end - p < 4) return false;
    key->ordinal = true;
    key->number = Le_Get16(p, 2);
    p += 4;
    return true;
  }
  key->ordinal = false;
  key->text.clear();
  for (;;) {
    if (end - p < 2) return false;
    const WORD c = Le_Get16(p);
    p += 2;
    if (c == 0) return true;
    key->text.push_back(upper(c));
  }
}

}  // namespace

ResourceKey ResourceKey::from_name(LPCSTR name) {
  ResourceKey key;
  // Must come before any read through `name`: an integer resource is a small number in pointer
  // form, not an address. The key is an ordinal by default, so setting the number is enough.
  if (IS_INTRESOURCE(name)) {
    key.number = LOWORD(reinterpret_cast<std::uintptr_t>(name));
    return key;
  }
  if (name[0] == '#' && name[1] != 0) {
    unsigned long n = 0;
    const char* p = name + 1;
    while (*p >= '0' && *p <= '9' && n <= 0xFFFF) n = n * 10 + unsigned(*p++ - '0');
    // "#12" becomes ordinal 12. "#12a" and "#70000" fail this test and are kept as texts,
    // including the '#'.
    if (*p == 0 && n <= 0xFFFF) {
      key.number = static_cast<WORD>(n);
      return key;
    }
  }
  key.ordinal = false;
  for (char16_t c : ansi_to_wide(name)) key.text.push_back(upper(c));
  return key;
}

bool ResourceKey::operator==(const ResourceKey& other) const {
  return ordinal == other.ordinal && (ordinal ? number == other.number : text == other.text);
}

bool ResourceIndex::add(const BYTE* bytes, std::size_t size, std::string* error) {
  std::vector<ResourceEntry> added;
  std::size_t offset = 0;
  auto fail = [&](const char* why) {
    if (error != nullptr) *error = std::string(why) + " at offset " + std::to_string(offset);
    return false;
  };
  while (offset < size) {
    if (size - offset < 8) return fail("truncated entry");
    const BYTE* entry = bytes + offset;
    const std::uint32_t data_size = Le_Get32(entry);
    const std::uint32_t header_size = Le_Get32(entry, 4);
    // 24 bytes is the least header: two size fields (8) and the fixed fields after the names (16).
    // Comparing with what is left, rather than adding to the offset, keeps huge sizes from
    // wrapping, and this check must precede the subtraction below.
    if (header_size < 16 + 8 || header_size > size - offset) return fail("bad header size");
    if (data_size > size - offset - header_size) return fail("bad data size");
    const BYTE* header_end = entry + header_size;
    const BYTE* p = entry + 8;
    ResourceEntry e;
    if (!read_key(p, header_end, &e.type) || !read_key(p, header_end, &e.name)) {
      return fail("bad type or name");
    }
    // Padding counts from the start of the image, not from the memory address. It can carry p past
    // the header's end; the signed difference below then fails the entry.
    p = bytes + align4(static_cast<std::size_t>(p - bytes));
    if (header_end - p < 16) return fail("short header");
    e.language = Le_Get16(p, 6);
    e.data = header_end;
    e.size = data_size;
    // The empty entry that opens every file carries type 0.
    if (!(e.type.ordinal && e.type.number == 0)) added.push_back(std::move(e));
    offset = align4(offset + header_size + data_size);
  }
  for (ResourceEntry& e : added) {
    // A deque keeps its elements in place on push_back, so the address stored in the block list
    // stays valid as more entries arrive.
    entries_.push_back(std::move(e));
    const ResourceEntry& kept = entries_.back();
    if (kept.type.ordinal && kept.type.number == kResourceTypeString && kept.name.ordinal) {
      string_blocks_[kept.name.number].push_back(&kept);
    }
  }
  return true;
}

const ResourceEntry* ResourceIndex::find(const ResourceKey& type, const ResourceKey& name) const {
  for (const ResourceEntry& e : entries_) {
    if (e.type == type && e.name == name) return &e;
  }
  return nullptr;
}

bool ResourceIndex::string(UINT id, std::u16string* text) const {
  const WORD low = static_cast<WORD>(id & 0xFFFF);
  // Strings come in blocks of 16, numbered from 1: id 37 lies in block 3 (37 / 16 + 1) at index 5.
  const auto blocks = string_blocks_.find(static_cast<WORD>((low >> 4) + 1));
  if (blocks == string_blocks_.end()) return false;
  const unsigned index = low & 15;
  // Several images of one module may each hold a block with this number: the first that has a
  // text for the id wins.
  for (const ResourceEntry* entry : blocks->second) {
    const ResourceEntry& e = *entry;
    const BYTE* p = e.data;
    const BYTE* end = e.data + e.size;
    for (unsigned i = 0; i <= index; ++i) {
      // A block that ends early, or holds length 0 for this string, gives up on that block alone;
      // the next one with the same number is still tried.
      if (end - p < 2) break;
      const WORD length = Le_Get16(p);
      p += 2;
      if (static_cast<std::size_t>(end - p) < std::size_t(length) * 2) break;
      if (i == index) {
        if (length == 0) break;
        text->clear();
        for (WORD k = 0; k < length; ++k) text->push_back(Le_Get16(p, 2 * k));
        return true;
      }
      p += std::size_t(length) * 2;
    }
  }
  return false;
}
