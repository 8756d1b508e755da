// What the tests of whole property sets share (copies, defaults, the check): a family file with
// individuals, the name indexes, the groups, the attachments and the property sets started and
// set 0 made, and helpers that read a set's record as its chain holds it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/field_codes.h"
#include "app/records/ind_group.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/index_fixture.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/gdi_types.h"

class StyleFileTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    StartDataLayer();
    Group_CreateCommon(file_);
    root_ = Style_NewSet(file_, 0);
    Style_PutSet(file_, 0, root_);
    DB_Commit(file_);
  }

  StyleSet root_ = 0;

  std::vector<unsigned char> Stored(StyleSet set, FamilyFile* file = nullptr) const {
    if (file == nullptr) file = file_;
    std::vector<unsigned char> bytes(Chain_GetLength(file, set));
    if (!bytes.empty()) Chain_Read(file, set, bytes.data(), 0, bytes.size());
    return bytes;
  }
  std::uint32_t Get(StyleSet set, StyleKey key, FamilyFile* file = nullptr) {
    return Style_GetValue(file != nullptr ? file : file_, set, 0, 0, key);
  }
  void Set(StyleSet set, StyleKey key, std::uint32_t value, FamilyFile* file = nullptr) {
    Style_SetValue(file != nullptr ? file : file_, set, 0, 0, key, value, 0);
  }
  std::string Text(StyleSet set, StyleKey key, FamilyFile* file = nullptr) {
    char buffer[128];
    Style_GetString(file != nullptr ? file : file_, set, 0, 0, key, buffer, sizeof buffer);
    return buffer;
  }
  // A picture attachment owned by a style, as a set's picture items hold them.
  std::uint32_t NewPicture(FamilyFile* file = nullptr) {
    if (file == nullptr) file = file_;
    const std::uint32_t picture = Attch_New(file, 0);
    Attch_SetFlag(file, picture, ATTCH_STYLE_OWNER, 1);
    Attch_SetType(file, picture, ATTCH_TYPE, 3);
    return picture;
  }
  // Block counts in use, to see what an operation leaves behind.
  std::uint32_t BlocksInUse(FamilyFile* file = nullptr) {
    return Block_GetUsed(file != nullptr ? file : file_);
  }
};
