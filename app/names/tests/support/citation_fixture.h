// What the citation and master-source tests share: an open family file with the record layer,
// the marriages, the names and the citations started, and helpers that make master sources,
// read lists as stored and put raw lists where a value keeps its citations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_ops.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "platform/le_bytes.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

using Units = std::vector<std::uint16_t>;

class CitationTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    ResetAllHooks();
    StartDataLayer();
    path_ = Path("sources.gvx");
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    id_ = Ind_Create(file_);
  }
  void TearDown() override {
    for (FamilyFile* f : {file_, other_}) {
      if (f != nullptr) DB_Close(f);
    }
    file_ = other_ = nullptr;
    ResetAllHooks();
    FamilyFileTest::TearDown();
  }
  static void ResetAllHooks() {
    Data_Hooks() = DataHooks{};  // the stand-ins a test gave for the source tools go
  }

  void Reopen() {
    DB_Close(file_);
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
  }
  FamilyFile* OpenOther(const char* name = "other.gvx") {
    other_ = DB_CreateDefault(Path(name).c_str());
    return other_;
  }

  // A master source of that title (and author), made with its fields.
  std::uint32_t Source(const std::u16string& title, const std::u16string& author = u"",
                       FamilyFile* file = nullptr) {
    const char16_t* texts[kMasterSourceTexts] = {title.c_str(), author.c_str()};
    return MasterSource_CreateWithFields(file != nullptr ? file : file_, 0, texts, 0);
  }
  std::uint32_t Uses(std::uint32_t source, FamilyFile* file = nullptr) {
    return MasterSource_PeekUseCount(file != nullptr ? file : file_, source);
  }
  std::vector<std::uint32_t> List(FamilyFile* file = nullptr) {
    std::vector<std::uint32_t> sources;
    std::uint32_t* all = MasterSource_All(file != nullptr ? file : file_);
    for (std::uint32_t i = 0; all[i] != 0; ++i) sources.push_back(all[i]);
    void* p = all;
    Huge_Free(&p);
    return sources;
  }

  // Appends a citation with a footnote (the other texts empty) to value index of the fact.
  bool Cite(std::uint32_t id, FIELDCODE code, std::uint32_t source, const char16_t* footnote = u"",
            std::uint32_t index = 0, std::uint32_t images = 0) {
    return Citation_SetInd(file_, id, code, source, u"", u"", footnote, u"", index, images,
                           kCitationListGeneral);
  }

  static Units Read(FamilyFile* file, std::uint32_t chain) {
    const std::uint32_t length = Chain_GetLength(file, chain);
    std::vector<unsigned char> bytes(length);
    if (length != 0) Chain_Read(file, chain, bytes.data(), 0, length);
    Units units;
    for (std::uint32_t i = 0; i + 1 < length; i += 2) units.push_back(Le_Get16(bytes.data(), i));
    return units;
  }
  Units IndList(std::uint32_t id, FIELDCODE code, std::uint32_t index = 0) {
    return Read(file_, Citation_ChainOfIndFact(file_, id, code, index));
  }
  // Writes units as a new chain and makes it the list of value 0 of a built-in fact.
  void PutIndList(std::uint32_t id, FIELDCODE code, const Units& units) {
    std::vector<unsigned char> bytes(2 * units.size());
    for (std::size_t i = 0; i < units.size(); ++i) Le_Put16(bytes.data(), 2 * i, units[i]);
    std::uint32_t chain = 0;
    Chain_Write(file_, &chain, bytes.data(), 0, std::uint32_t(bytes.size()),
                std::uint32_t(bytes.size()), Field_FactPart(file_, code, kValueCitationList), id);
    Le_Put32(Citation_SlotOfIndFact(file_, id, code), 0, chain);
  }

  // The units of a text, and of a whole citation in stored order.
  static Units Text(const std::u16string& text) { return Units(text.begin(), text.end()); }
  static Units Ref(std::uint32_t value, bool empty_for_zero = false) {
    char16_t units[kCitationRefUnits];
    const int n = Citation_EncodeRef(value, units, empty_for_zero);
    return Units(units, units + n);
  }
  static Units Stored(const std::u16string& footnote, const std::u16string& text,
                      const std::u16string& page, const std::u16string& flag, std::uint32_t source,
                      std::uint32_t images = 0) {
    Units units;
    for (const Units& field :
         {Text(footnote), Text(text), Text(page), Text(flag), Ref(source), Ref(images, true)}) {
      units.insert(units.end(), field.begin(), field.end());
      units.push_back(0);
    }
    return units;
  }
  static Units Join(std::initializer_list<Units> parts) {
    Units all;
    for (const Units& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  std::string path_;
  FamilyFile* file_ = nullptr;
  FamilyFile* other_ = nullptr;
  std::uint32_t id_ = 0;
};
