// What the preferences tests share: the record layer, the indexes and the preferences started as
// the program starts them, a new default family file, and helpers that read and damage the
// preferences record and its chains behind the accessors' back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/fact_map.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "platform/le_bytes.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

class PrefsTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    String_Initialize();
    Locale_Initialize();
    StartModules();
    file_ = DB_CreateDefault(Path("prefs.gvx").c_str());
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    if (file_ != nullptr) DB_Close(file_);
    file_ = nullptr;
    FamilyFileTest::TearDown();
  }

  static void StartModules() { StartDataLayer(); }

  void Reopen() {
    const std::string path = DB_GetPath(file_);
    DB_Close(file_);
    file_ = nullptr;
    int version = 0;
    file_ = DB_Open(path.c_str(), &version, 0);
    ASSERT_NE(file_, nullptr);
  }

  unsigned char* Record() const { return DB_GetPrefs(file_); }
  std::uint16_t U16(std::uint32_t at) const { return Le_Get16(Record(), at); }
  std::uint32_t U32(std::uint32_t at) const { return Le_Get32(Record(), at); }
  void PutU16(std::uint32_t at, std::uint16_t v) { Le_Put16(Record(), at, v); }
  void PutU32(std::uint32_t at, std::uint32_t v) { Le_Put32(Record(), at, v); }

  // A chain of the record's type holding bytes, written without the accessors.
  std::uint32_t RawChain(const std::vector<unsigned char>& bytes) {
    std::uint32_t chain = 0;
    Chain_Write(file_, &chain, bytes.data(), 0, std::uint32_t(bytes.size()),
                std::uint32_t(bytes.size()), kPrefsChainCode, 0);
    return chain;
  }
  std::vector<unsigned char> ChainBytes(std::uint32_t chain) const {
    std::vector<unsigned char> bytes(Chain_GetLength(file_, chain));
    if (!bytes.empty()) Chain_Read(file_, chain, bytes.data(), 0, std::uint32_t(bytes.size()));
    return bytes;
  }
  // 16-bit cells of an 8-bit text, without a terminator.
  static std::vector<unsigned char> Cells(const std::string& text) {
    std::vector<unsigned char> bytes;
    for (char c : text) {
      bytes.push_back(static_cast<unsigned char>(c));
      bytes.push_back(0);
    }
    return bytes;
  }

  std::uint32_t Person(int sex, const char* name) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    StoredName stored = {};
    Name_Parse(&stored, name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    return id;
  }
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, mrg, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, mrg, 0, 1);
    return mrg;
  }

  static std::string Text(unsigned id) { return String_Load(id); }

  FamilyFile* file_ = nullptr;
};
