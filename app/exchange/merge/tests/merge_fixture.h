// What the scoring tests share: an open family file with the data layer started as gvx starts
// it, helpers that make individuals and families in it, and a scoring context made afresh on
// demand (a context reads each individual once, so it is made after the family is built).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/exchange/merge/match_internal.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_context.h"
#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"

class MergeFamilyTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    StartDataLayer();
  }
  void TearDown() override {
    Match_FreeContext(&context_);
    IndRecordTest::TearDown();
  }

  // The scoring context over the file as it is now.
  MatchContext* Context() {
    Match_InitContext(&context_, file_);
    return &context_;
  }

  std::uint32_t Person(const char* name, int sex = kSexMale, PackedDate birth = 0,
                       PackedDate death = 0) {
    const std::uint32_t ind = Fam_NewIndividual(file_, sex);
    SetName(ind, name);
    if (birth != 0) SetDate(ind, IND_DATE_0, birth);
    if (death != 0) SetDate(ind, IND_DATE_1, death);
    return ind;
  }
  void SetName(std::uint32_t ind, const char* text) {
    StoredName name{};
    Name_Parse(&name, text);
    Ind_SetName(file_, ind, IND_NAME, name.bytes);
  }
  void SetDate(std::uint32_t ind, unsigned code, PackedDate date, std::uint32_t n = 0) {
    Ind_SetFactDateEx(file_, ind, code, date_low(date), date_high(date), n);
  }
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife, PackedDate date = 0) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, mrg, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, mrg, 0, 1);
    if (date != 0) Mrg_SetFactDate(file_, mrg, MRG_DATE_0, date_low(date), date_high(date));
    return mrg;
  }
  void Child(std::uint32_t mrg, std::uint32_t child, std::uint8_t relation = kParentLinkNatural) {
    Mrg_InsertChild(file_, mrg, relation, child, 0, 0);
  }

  MatchContext context_;
};

// A plain date.
inline PackedDate Ymd(int year, int month = 0, int day = 0, unsigned kind = kDateExact) {
  return DateSet(std::uint16_t(year), std::uint16_t(month), std::uint16_t(day),
                 std::uint16_t(kind));
}
