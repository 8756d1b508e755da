// A new family file with the data layer started as gvx starts it, one individual in it, and an
// undo step open, for the tests that score hits against him.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/records/family_links.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/undo_steps.h"

class KsOnePersonTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    file_ = DB_CreateDefault(Path("person.gvx").c_str());
    ASSERT_NE(file_, nullptr);
    Undo_Begin(file_, 0);
    ind_ = Fam_NewIndividual(file_, 1);
  }
  void TearDown() override {
    if (file_ != nullptr) DB_Close(file_);
    FamilyFileTest::TearDown();
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t ind_ = 0;
};
