// What the source tools' tests share: a new family file with the data layer and the source tools
// started as gvx starts them, and helpers that make master sources and read the list back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/master_source.h"
#include "app/records/tests/support/data_layer.h"
#include "app/sources/sources_start.h"
#include "app/sources/src_tree.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

class SourcesTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    Sources_Start();
    path_ = Path("sources.gvx");
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    if (file_ != nullptr) DB_Close(file_);
    file_ = nullptr;
    Sources_Stop();
    FamilyFileTest::TearDown();
  }
  void Reopen() {
    DB_Close(file_);
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
  }

  // A master source of that title; titles equal to another's are allowed here.
  std::uint32_t Source(const std::u16string& title) {
    const std::uint32_t s = MasterSource_Create(file_, 0);
    const char16_t* texts[kMasterSourceTexts] = {title.c_str()};
    MasterSource_SetFields(file_, s, 0, texts, 0);
    return s;
  }
  // The list by position.
  std::vector<std::uint32_t> List() {
    std::vector<std::uint32_t> list;
    const std::uint32_t count = MasterSource_Count(file_);
    for (std::uint32_t i = 0; i < count; ++i) list.push_back(MasterSource_At(file_, i));
    return list;
  }
  std::uint32_t Header(std::uint32_t field) {
    return Le_Get32(DB_Image(file_) + kGdSourceTreeHeader, field);
  }
  void SetHeader(std::uint32_t field, std::uint32_t value) {
    Le_Put32(DB_Image(file_) + kGdSourceTreeHeader, field, value);
  }

  // The numbered error a call raises, 0 when none.
  template <typename Fn>
  static ErrorCode Raised(Fn&& fn) {
    ErrorFrame frame;
    const ErrorCode code = frame.Run(fn);
    ErrorClear();
    return code;
  }

  std::string path_;
  FamilyFile* file_ = nullptr;
};
