// What the tests of the MUNGE stage's steps share: a family file with the data layer started as
// gvx starts it and the shared fact-text buffer, and people made through the records layer with
// their birth and death dates.
#pragma once

#include <cstdint>

#include "app/production/tests/support/volume_test.h"
#include "wrapper/date_packed.h"

class MungeStepTest : public VolumeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new individual with the name parsed from text and the two dates (the empty date: none).
  std::uint32_t Person(const char* name, int sex, PackedDate birth, PackedDate death);
  void SetDate(std::uint32_t id, unsigned code, PackedDate date);
  PackedDate DateOf(std::uint32_t id, unsigned code);
};

// An exact date of a year alone.
PackedDate YearDate(int year);
