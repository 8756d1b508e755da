// What the tests of fact values and of the operations on them share: an open family file with one
// individual and the fact layer started, values with recognisable dates and lines, and stand-ins
// for the marriage record (its MRG_GROUP_O block, the fixed slots of facts 16-18, the kind and the
// status of each marriage live in maps, and the fact values' hooks reach them there).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/records/fact_values.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/ind_fixture.h"
#include "wrapper/date_packed.h"

// A date whose year tells values apart.
inline std::uint32_t Year(unsigned year) { return year << 16 | kDateAbout; }

constexpr FIELDCODE kUser0 = 2048;  // date code of user-defined fact 2048
inline FIELDCODE UserCode(unsigned k, unsigned part = 0) { return FIELDCODE(2048 + 6 * k + part); }

class FactValueTest : public IndRecordTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A value with a date and, unless text is null, a line holding text.
  FactValue Value(unsigned year, const char16_t* text = nullptr, std::uint32_t owner = 0);
  std::u16string Text(std::uint32_t line) const;
  // The years of an individual's values of a fact, in order ("-" for an empty value).
  std::string Years(FIELDCODE code, std::uint32_t id = 0) const;
  std::uint32_t Record() const;
  std::vector<unsigned char> RecordBytes() const;
  // The FACTNUMs of the record's FIELDREFs in use, in order.
  std::vector<FACTNUM> Facts() const;

  std::uint32_t id_ = 0;
  std::uint32_t blocks_before_ = 0;
};

class MrgFactValueTest : public FactValueTest {
 protected:
  void SetUp() override;
  // The date code of a variant.
  FIELDCODE Variant(FACTNUM v) const;
  // The years and SUBCODEs of a marriage's values of a fact, as "1900/5 1901/4".
  // mrg 0: mrg_.
  std::string MrgYears(FIELDCODE code, std::uint32_t mrg = 0, FamilyFile* file = nullptr) const;
  FactValue Sub(unsigned year, std::uint8_t subcode);

  // A marriage of file_, kind 0 and status 3 as new marriages are.
  std::uint32_t mrg_ = 0;
};
