// The historical-context help: each event's year picks the page of its century, and an event
// without a year falls back to the birth.
#include "app/maps/hist_help.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/ind_fixture.h"
#include "wrapper/date_packed.h"
#include "wrapper/string_res.h"

namespace {

// A year's date as its two stored halves.
void SetYear(int year, const std::function<void(std::uint32_t, std::uint32_t)>& store) {
  // The date is one 64-bit value with only its year given. The setters take it as two 32-bit
  // halves, low half first, and the callback lets individuals and marriages share this split.
  const PackedDate d = DateSet(static_cast<std::uint16_t>(year), 0, 0, kDateExact);
  store(static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(d >> 32));
}

class HistHelpTest : public IndRecordTest {
 protected:
  // A year of 0 stores no date at all, which is how the test makes people without a birth or a
  // death.
  std::uint32_t Person(int born, int died = 0) {
    const std::uint32_t id = Fam_NewIndividual(file_, 1);
    if (born != 0) Date(id, IND_DATE_0, born);
    if (died != 0) Date(id, IND_DATE_1, died);
    return id;
  }
  void Date(std::uint32_t id, unsigned code, int year) {
    SetYear(year,
            [&](std::uint32_t lo, std::uint32_t hi) { Ind_SetFactDate(file_, id, code, lo, hi); });
  }
};

// Anne has a different year for each event, so a wrong pick shows in the result; Tom has only a
// birth and must fall back to it.
TEST_F(HistHelpTest, EachEventPicksTheCenturyOfItsYear) {
  const std::uint32_t anne = Person(1788, 1851);
  const std::uint32_t tom = Person(1790);
  const std::uint32_t m = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, tom, m, 1, 1);
  Fam_AttachSpouse(file_, anne, m, 0, 1);
  SetYear(1812, [&](std::uint32_t lo, std::uint32_t hi) {
    Mrg_SetFactDate(file_, m, MRG_DATE_0, lo, hi);
  });
  // The burial fact is looked up by its name. Where the file has no such fact, no date is stored
  // and the table below expects the birth, 1788, in its place.
  const FIELDCODE burial = Fact_FindCustomInd(file_, String_Load(18506), kValueDate);
  if (burial != kNoSuchFact) Date(anne, burial, 1903);
  const std::uint32_t nobody = Person(0);
  const struct {
    std::uint32_t who;
    int event;
    int year;
  } cases[] = {
      {anne, kHistEventAny, 1788},   {anne, kHistEventMarriage, 1812},
      {anne, kHistEventDeath, 1851}, {anne, kHistEventBurial, burial != kNoSuchFact ? 1903 : 1788},
      {tom, kHistEventDeath, 1790},  // no death: the birth
      {nobody, kHistEventAny, 0},    {0, kHistEventAny, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.who) + " event " + std::to_string(c.event));
    EXPECT_EQ(HistHelp_EventYear(file_, c.who, c.event), c.year);
  }
  // Both pages are 76000 plus the year divided by 100, so 1800 already opens the next century's
  // page. Year 0, meaning none known, gets the general page.
  EXPECT_EQ(HistHelp_Topic(1788), 76017u);
  EXPECT_EQ(HistHelp_Topic(1800), 76018u);
  EXPECT_EQ(HistHelp_Topic(0), kHistTopicGeneral);
}

}  // namespace
