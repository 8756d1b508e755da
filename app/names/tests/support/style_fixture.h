// What the property-set tests share: an open family file with the block layer and the property
// sets started and set 0 made, and helpers that read and damage a set's record as its chain holds
// it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/chain.h"
#include "app/store/tests/support/block_fixture.h"
#include "platform/le_bytes.h"

class StyleTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    // The file again, made on the started layer as the program makes it (with its sets).
    DB_Close(file_);
    StartDataLayer();
    std::remove(path_.c_str());
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    root_ = Style_GetRootSet(file_);
    ASSERT_NE(root_, 0u);
  }
  void TearDown() override { BlockTest::TearDown(); }

  StyleSet root_ = 0;  // set 0

  // The set's record as its chain holds it.
  std::vector<unsigned char> Stored(StyleSet set) const {
    std::vector<unsigned char> bytes(Chain_GetLength(file_, set));
    if (!bytes.empty()) Chain_Read(file_, set, bytes.data(), 0, bytes.size());
    return bytes;
  }
  std::uint32_t StoredU32(StyleSet set, std::uint32_t offset) const {
    return Le_Get32(Stored(set).data(), offset);
  }
  // Writes value at offset of the chain behind the layer's back and empties the cache, so that
  // the next operation reads the record as damaged.
  void Damage(StyleSet set, std::uint32_t offset, std::uint32_t value) {
    unsigned char bytes[4];
    Le_Put32(bytes, 0, value);
    std::uint32_t first = set;
    Chain_Write(file_, &first, bytes, offset, 4, Chain_GetLength(file_, set), kStyleChainCode, 0);
    Style_FlushCache(file_);
  }
  // True when the cached copy of the set (which must be cached) equals its chain.
  ::testing::AssertionResult CacheMatchesChain(StyleSet set) const {
    const unsigned char* loaded = Style_LoadSet(file_, set, 0, nullptr);
    if (loaded == nullptr) return ::testing::AssertionFailure() << "set " << set << " not cached";
    const std::vector<unsigned char> stored = Stored(set);
    const std::uint32_t size = Le_Get32(loaded, kStyleRecordSize);
    if (stored.size() != size) {
      return ::testing::AssertionFailure() << "chain " << stored.size() << " vs record " << size;
    }
    if (std::memcmp(stored.data(), loaded, size) != 0) {
      return ::testing::AssertionFailure() << "cache and chain differ";
    }
    if (!Style_RecordIsSound(stored.data(), static_cast<std::uint32_t>(stored.size()))) {
      return ::testing::AssertionFailure() << "record unsound";
    }
    return ::testing::AssertionSuccess();
  }
  // The cache slot's set handle, 0 when empty.
  StyleSet CachedIn(int slot) const {
    const auto* copy = static_cast<const unsigned char*>(DB_GetStyleCache(file_)[slot]);
    return copy != nullptr ? Le_Get32(copy, kStyleOwnHandle) : 0;
  }

  std::uint32_t Get(StyleSet set, StyleKey key, std::uint32_t kind = 0, std::uint32_t id = 0) {
    return Style_GetValue(file_, set, kind, id, key);
  }
  void Set(StyleSet set, StyleKey key, std::uint32_t value, std::uint32_t kind = 0,
           std::uint32_t id = 0) {
    Style_SetValue(file_, set, kind, id, key, value, 0);
  }
};
