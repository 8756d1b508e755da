// The tree summary: a small hand-built tree against hand-written expectations (earliest and
// latest years, surnames, regions, counts, title), the steps' own rules over tables of cases,
// and the title that always fits its field.
#include "app/production/zkr_tree_summary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/maps/region_codes.h"
#include "app/names/stored_name.h"
#include "app/production/tests/support/volume_test.h"
#include "app/production/zkr_submission.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "wrapper/date_compare.h"

namespace {

class TreeSummaryTest : public VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    ASSERT_EQ(LocApprox_Load(&matcher_, nullptr), kApproxNone);
  }
  void TearDown() override {
    LocApprox_Close(&matcher_);
    VolumeTest::TearDown();
  }
  std::uint32_t Person(const char* name, int born, const char16_t* place, int died = 0) {
    const std::uint32_t id = Fam_NewIndividual(file_, kSexUnknown);
    StoredName stored{};
    Name_Parse(&stored, name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    if (born != 0) {
      const PackedDate d = DateSet(static_cast<std::uint16_t>(born), 0, 0, kDateExact);
      Ind_SetFactDate(file_, id, IND_DATE_0, date_low(d), date_high(d));
    }
    if (died != 0) {
      const PackedDate d = DateSet(static_cast<std::uint16_t>(died), 0, 0, kDateExact);
      Ind_SetFactDate(file_, id, IND_DATE_1, date_low(d), date_high(d));
    }
    if (place != nullptr) Ind_SetFactLine(file_, id, IND_LINE_0, place);
    people_.push_back(id);
    return id;
  }
  std::uint32_t Marriage(std::uint32_t husband, std::uint32_t wife, int year, const char16_t* place,
                         int kind) {
    const std::uint32_t m = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, m, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, m, 0, 1);
    Mrg_SetFactDate(file_, m, MRG_DATE_0,
                    date_low(DateSet(static_cast<std::uint16_t>(year), 0, 0, kDateExact)), 0);
    if (place != nullptr) Mrg_SetFactLine(file_, m, MRG_LINE_0, place);
    Mrg_SetKind(file_, m, MRG_KIND, kind);
    return m;
  }
  static std::vector<std::string> Surnames(ContentsRecord* r) {
    std::vector<std::string> out;
    char text[kTopValuesKeySize];
    for (int rank = 0; TopValues_GetText(&r->surnames, rank, text) == kZkrNone; ++rank) {
      out.push_back(text);
    }
    return out;
  }
  static std::vector<int> Regions(ContentsRecord* r) {
    std::vector<int> out;
    std::uint8_t code = 0;
    for (int rank = 0; TopValues_GetByte(&r->regions, rank, &code) == kZkrNone; ++rank) {
      out.push_back(code);
    }
    return out;
  }
  LocApprox matcher_;
  std::vector<std::uint32_t> people_;
};

TEST_F(TreeSummaryTest, AHandBuiltTreeGivesItsSummary) {
  // Births 1850, 1820, 1850, 1790, 1900, 1880, 1700; deaths 1950 and one in the future; a
  // marriage of kind 7 in 1600 that must not count; a private individual born 1500 whose
  // surname alone counts.
  const std::uint32_t a = Person("John Quill", 1850, u"Springfield, Illinois", 1950);
  const std::uint32_t b = Person("Ann Quill", 1820, u"Chicago, Illinois");
  const std::uint32_t c = Person("Ruth Abbot", 1850, u"Cardiff, Wales");
  Person("Ezra Quill", 1790, u"Paris, France");
  Person("Mae Abbot", 1900, nullptr, 2999);
  Person("Tom Reed", 1880, nullptr);
  Person("Old Quill", 1700, nullptr);
  const std::uint32_t hidden = Person("Zed Quill", 1500, u"Dublin");
  for (std::uint32_t p = 1; p <= 11; ++p) Ind_SetAttach(file_, b, IND_ATTCHS, p, 500 + p);
  const std::uint32_t kept = Marriage(a, c, 1930, u"Leeds, West Yorkshire", 2);
  const std::uint32_t left = Marriage(0, b, 1600, u"Toronto, Canada", 7);

  ContentsRecord r;
  ASSERT_EQ(TreeSummary_Begin(&r, file_, nullptr, &matcher_, true), kZkrNone);
  EXPECT_EQ(r.submission, kContentsNoSubmission);
  EXPECT_EQ(r.individuals, Ind_InUseCount(file_));
  for (const std::uint32_t id : people_) {
    ASSERT_EQ(TreeSummary_AddIndividual(&r, file_, id, id == hidden), kZkrNone);
  }
  ASSERT_EQ(TreeSummary_AddMarriage(&r, file_, kept), kZkrNone);
  ASSERT_EQ(TreeSummary_AddMarriage(&r, file_, left), kZkrNone);
  ASSERT_EQ(TreeSummary_End(&r), kZkrNone);

  const std::vector<std::uint16_t> early(r.early_years, r.early_years + 5);
  EXPECT_EQ(early, (std::vector<std::uint16_t>{1700, 1790, 1820, 1850, 1880}));
  EXPECT_EQ(r.late_year, 1950);  // 2999 is beyond today
  // Quill 5 (the private one too), Abbot 2, Reed 1: Reed drops below 4 beyond the second.
  EXPECT_EQ(Surnames(&r), (std::vector<std::string>{"Quill", "Abbot"}));
  // Illinois twice; England, Wales and France once each (Dublin private, Toronto left out).
  EXPECT_EQ(Regions(&r), (std::vector<int>{16, 55}));
  EXPECT_EQ(std::vector<int>(r.region_list, r.region_list + 4), (std::vector<int>{55, 57, 63, 0}));
  EXPECT_STREQ(r.title, "Quill, Abbot in Illinois, England 1700-1950");
  EXPECT_EQ(r.notes, 1u);
  EXPECT_EQ(r.scrapbook, 2u);            // entries 10 and 11
  EXPECT_TRUE(r.surnames.keys.empty());  // released; the cache answers
  EXPECT_TRUE(r.regions.keys.empty());
}

TEST_F(TreeSummaryTest, TheSubmissionStartsTheRecord) {
  SubmissionRecord s;
  ZkrData_Init(&s, 4321);
  std::strcpy(s.first_name, "Rosa");
  std::strcpy(s.middle_name, "May");
  std::strcpy(s.last_name, "Quill");
  std::strcpy(s.submitted, "");
  std::strcpy(s.received, "3 Feb 2026");
  s.gvx_individuals = 17;
  ContentsRecord r;
  ASSERT_EQ(TreeSummary_Begin(&r, file_, &s, &matcher_, true), kZkrNone);
  EXPECT_EQ(r.submission, 4321);
  EXPECT_EQ(r.individuals, 17u);
  EXPECT_EQ(DateGetYear(date_low(r.date), date_high(r.date)), 2026);
  EXPECT_EQ(DateGetMonth(date_low(r.date), date_high(r.date)), 2);
  EXPECT_EQ(DateGetDay(date_low(r.date), date_high(r.date)), 3);
  // Name format 7 is title, nickname and surname.
  EXPECT_STREQ(r.submitter, "Quill");
  EXPECT_EQ(r.matcher, &matcher_);
  for (const std::uint16_t y : r.early_years) EXPECT_EQ(y, kContentsNoYear);

  // Neither date reads: refused when asked to check, an empty date otherwise.
  std::strcpy(s.received, "not a date");
  EXPECT_EQ(TreeSummary_Begin(&r, file_, &s, &matcher_, true), kZkrTreeDataBad);
  ASSERT_EQ(TreeSummary_Begin(&r, file_, &s, &matcher_, false), kZkrNone);
  EXPECT_EQ(date_low(r.date), kDateEmptyLow);

  // A tree where no surname counts fails at its end.
  Person("? ?", 1900, nullptr);
  Person("Al 123", 1900, nullptr);
  ASSERT_EQ(TreeSummary_Begin(&r, file_, nullptr, &matcher_, false), kZkrNone);
  for (const std::uint32_t id : people_) TreeSummary_AddIndividual(&r, file_, id, false);
  EXPECT_EQ(TreeSummary_End(&r), kZkrCommonTooFewMost);
}

TEST_F(TreeSummaryTest, StepsKeepTheirRules) {
  std::uint16_t years[5];
  for (std::uint16_t& y : years) y = kContentsNoYear;
  for (const int y : {1850, 1820, 1850, 1790, 0, 1900, 1880, 1700}) {
    TreeSummary_AddEarlyYear(static_cast<std::uint16_t>(y), years, 5);
  }
  EXPECT_EQ(std::vector<std::uint16_t>(years, years + 5),
            (std::vector<std::uint16_t>{1700, 1790, 1820, 1850, 1880}));

  const PackedDate today = DateSystem();
  const std::uint16_t this_year = DateGetYear(date_low(today), date_high(today));
  std::uint16_t latest = 0;
  for (const int y : {1900, 1800, this_year + 1, static_cast<int>(this_year)}) {
    TreeSummary_AddLateYear(static_cast<std::uint16_t>(y), &latest);
  }
  EXPECT_EQ(latest, this_year);

  std::uint8_t list[4] = {};
  for (const int c : {70, 0, 255, 60, 70, 80, 65, 90}) TreeSummary_AddRegion(c, list, 4);
  EXPECT_EQ(std::vector<int>(list, list + 4), (std::vector<int>{60, 65, 70, 80}));  // 90 drops

  const struct {
    const char* text;
    bool counts;
  } surnames[] = {
      {"Quill", true},  {"O'Brien", true},     {"Smith-Jones", true}, {"Mc Donald", true},
      {"?Quill", true}, {"-Smith", false},     {"Smith-", false},     {"'Brien", false},
      {"Sm1th", false}, {"Unknownson", false}, {"UNKNOWN", false},    {"?", false},
      {"", false},      {" ? ", false},        {"Smith.", false},     {"M\xFCller", true},
  };
  for (const auto& s : surnames) EXPECT_EQ(TreeSummary_IsSurname(s.text), s.counts) << s.text;
}

TEST_F(TreeSummaryTest, TheTitleAlwaysFitsItsField) {
  // Surnames counted 5 times each rank in key order; two regions and the years take their room.
  const auto title = [&](const std::vector<std::string>& names, const std::vector<int>& regions) {
    ContentsRecord r;
    TopValues_Init(&r.surnames, kTopValuesText);
    TopValues_Init(&r.regions, kTopValuesByte);
    for (const std::string& n : names) {
      for (int i = 0; i < 5; ++i) TopValues_AddText(&r.surnames, n.c_str());
    }
    for (const int c : regions) {
      for (int i = 0; i < 5; ++i) TopValues_AddByte(&r.regions, static_cast<std::uint8_t>(c));
    }
    r.early_years[0] = 1700;
    r.late_year = 1950;
    EXPECT_EQ(TreeSummary_MakeName(r.title, kTreeSummaryTitleLength, &r), kZkrNone);
    return std::string(r.title);
  };
  const std::string s17a = "A" + std::string(16, 'b');
  const std::string s17b = "B" + std::string(16, 'c');
  const std::string s48 = "C" + std::string(47, 'd');
  // Counted by their letters alone, these two would fit beside "in Illinois, England" and the
  // years; with the separators and blanks the second would run past 63 characters.
  EXPECT_EQ(title({s17a, s17b, "Cole"}, {16, 55}), s17a + " in Illinois, England 1700-1950");
  // No surname fits beside two regions, nor beside one: the regions give way.
  EXPECT_EQ(title({s48}, {16, 55}), s48 + " 1700-1950");
  EXPECT_EQ(title({"Quill", "Abbot", "Reed", "Cole"}, {16, 55, 57}),
            "Abbot, Cole, Quill in Illinois, England 1700-1950");
  EXPECT_EQ(title({"Quill"}, {}), "Quill 1700-1950");
  for (const std::string& t : {title({s17a, s17b, s48}, {16, 55}), title({s48, s48}, {})}) {
    EXPECT_LE(t.size(), 63u) << t;
  }
}

}  // namespace
