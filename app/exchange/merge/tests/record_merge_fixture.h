// What the record-merge tests share: a family file as gvx makes it (labels, object storage, the
// data layer started), helpers that build small families in it, and the file checker, which must
// find nothing after any merge.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/check_fixture.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/transaction.h"
#include "wrapper/date_packed.h"

class RecordMergeTest : public CheckerTest {
 protected:
  std::uint32_t Person(const char* name, int sex = kSexMale, int born = 0) {
    const std::uint32_t ind = Fam_NewIndividual(file_, sex);
    Ind_SetName(file_, ind, IND_NAME, StoredNameOf(name).data());
    if (born != 0) {
      Ind_SetFactDate(file_, ind, IND_DATE_0,
                      date_low(DateSet(std::uint16_t(born), 0, 0, kDateExact)), 0);
    }
    return ind;
  }
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, mrg, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, mrg, 0, 1);
    return mrg;
  }
  void Child(std::uint32_t mrg, std::uint32_t child, std::uint8_t relation = kParentLinkNatural) {
    Mrg_InsertChild(file_, mrg, relation, child, 0, 0);
  }
  std::vector<std::uint32_t> Marriages(std::uint32_t ind) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file_, ind); ++i) {
      out.push_back(Ind_GetMarriage(file_, ind, i));
    }
    return out;
  }
  std::vector<std::uint32_t> Parents(std::uint32_t ind) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 1; i <= Ind_GetParentsCount(file_, ind); ++i) {
      out.push_back(Ind_GetParents(file_, ind, i));
    }
    return out;
  }
  std::vector<std::uint32_t> Children(std::uint32_t mrg) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 1; i <= Mrg_GetChildCount(file_, mrg); ++i) {
      out.push_back(Mrg_GetChild(file_, mrg, i));
    }
    return out;
  }
  // The checker over the file as it is now (committed first): nothing may be found.
  void ExpectClean() {
    DB_Commit(file_);
    const CheckOutcome outcome = Run(false);
    EXPECT_TRUE(outcome.findings.empty()) << outcome.Text();
  }
};
