// The documented events report over a small family with cited and uncited facts: who is chosen
// by each whom and what setting (as a table), a marriage told once under its husband, the
// entries and citations as unrtf reads the saved report, and an empty group giving a report with
// nothing but its title.
#include "app/reports/narrative/doc_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/reports/narrative/rtf_escape.h"
#include "app/reports/narrative/tests/support/narrative_fixture.h"
#include "app/sources/sources_start.h"
#include "app/store/style_keys.h"
#include "app/views/tests/support/dialog_script.h"
#include "wrapper/date_packed.h"
#include "wrapper/date_parse.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

class DocEventsTest : public NarrativeFamilyTest {
 protected:
  void SetUp() override {
    NarrativeFamilyTest::SetUp();
    Sources_Start();
    const char16_t* texts[kMasterSourceTexts] = {u"Parish Register of Stow", u""};
    source_ = MasterSource_CreateWithFields(file_, 0, texts, 0);
    cited_ = Named("Carol Cited", kSexFemale);
    Birth(cited_, "1 Jan 1800", true);
    uncited_ = Named("Uma Uncited", kSexFemale);
    Birth(uncited_, "2 Feb 1801", false);
    mixed_ = Named("Max Mixed");
    Birth(mixed_, "3 Mar 1802", true);
    Death(mixed_, "4 Apr 1870");
    // No name and no facts: nothing documented and nothing undocumented.
    blank_ = Person(kSexMale);
    // The couple's marriage is cited; the wife comes first in name order.
    marriage_ = Couple(mixed_, cited_);
    const PackedDate wed = DateFromString(nullptr, "5 May 1825", 0, 0, nullptr);
    Mrg_SetFactDate(file_, marriage_, MRG_DATE_0, date_low(wed), date_high(wed));
    ASSERT_TRUE(Citation_SetMrg(file_, marriage_, MRG_DATE_0, source_, u"Banns book, folio 9", u"",
                                u"", u"", 0, 0, kCitationListGeneral));
  }
  void TearDown() override {
    Sources_Stop();
    NarrativeFamilyTest::TearDown();
  }
  void Birth(std::uint32_t id, const char* date, bool cite) {
    const PackedDate d = DateFromString(nullptr, date, 0, 0, nullptr);
    Ind_SetFactDate(file_, id, IND_DATE_0, date_low(d), date_high(d));
    if (cite) {
      ASSERT_TRUE(Citation_SetInd(file_, id, IND_DATE_0, source_, u"", u"Baptisms, page 12", u"",
                                  u"", 0, 0, kCitationListGeneral));
    }
  }
  void Death(std::uint32_t id, const char* date) {
    const PackedDate d = DateFromString(nullptr, date, 0, 0, nullptr);
    Ind_SetFactDate(file_, id, IND_DATE_1, date_low(d), date_high(d));
  }
  std::set<std::uint32_t> Chosen(const std::vector<DocEventsReport::Entry>& entries) {
    std::set<std::uint32_t> ids;
    for (const auto& e : entries) ids.insert(e.id);
    return ids;
  }
  std::string SavedText(GenRpt* report, const std::string& name) {
    const std::string rtf = Path(name + ".rtf");
    ErrorFrame frame;
    EXPECT_EQ(frame.Run([&] {
      GenRpt_Layout(report, nullptr);
      GenRpt_SaveAs(report, rtf.c_str(), kGenRptSaveRtf);
    }),
              0);
    std::ifstream in(rtf, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_TRUE(RtfEscape_Balanced(s.str()));
    return WordsOf(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null"));
  }

  std::uint32_t source_ = 0, cited_ = 0, uncited_ = 0, mixed_ = 0, blank_ = 0, marriage_ = 0;
};

// The whom and what rules on the four people: Carol has only cited facts besides her name,
// Uma only uncited ones, Max both, the blank person neither. Every named person's name is a fact
// with text and no citation.
TEST_F(DocEventsTest, WhomAndWhatChooseThePeopleAndTheMarriage) {
  const struct {
    std::uint32_t whom, what;
    std::set<std::uint32_t> people;
    bool marriage;
  } cases[] = {
      {0, 0, {cited_, mixed_}, true},
      {0, 1, {cited_, mixed_}, false},  // documented and with something undocumented
      {0, 2, {cited_, mixed_}, true},
      {1, 0, {uncited_, blank_}, false},
      {1, 2, {uncited_, blank_}, false},
      {2, 0, {cited_, mixed_}, true},
      {2, 1, {cited_, uncited_, mixed_}, false},
      {2, 2, {cited_, uncited_, mixed_}, true},
      {7, 9, {cited_, mixed_}, true},  // values out of range read as 0
  };
  for (const auto& c : cases) {
    Set(kStyleKeyDocEventsWhom, c.whom);
    Set(kStyleKeyDocEventsWhat, c.what);
    DocEventsReport report(nullptr, file_, props_);
    EXPECT_EQ(Chosen(report.individuals), c.people) << c.whom << "/" << c.what;
    // The marriage is told once, under its husband, although his wife comes first.
    const std::vector<DocEventsReport::Entry> expected =
        c.marriage ? std::vector<DocEventsReport::Entry>{{marriage_, true}}
                   : std::vector<DocEventsReport::Entry>{};
    ASSERT_EQ(report.marriages.size(), expected.size()) << c.whom << "/" << c.what;
    EXPECT_EQ(report.StepCount(), report.individuals.size() + report.marriages.size() + 1);
  }
}

// The entries as the saved report reads: each chosen person's name, the cited fact with its
// citation's footnote, an uncited fact followed by the line that says it has no documentation,
// and the marriage under both partners' names with its own citation.
TEST_F(DocEventsTest, EntriesCarryTheirFactsAndCitations) {
  Set(kStyleKeyDocEventsWhom, 2);
  Set(kStyleKeyDocEventsWhat, 2);
  DocEventsReport report(nullptr, file_, props_);
  const std::string text = SavedText(&report, "events");
  const std::string none = String_Load(kStrDocEventsNone);
  for (const char* name : {"Carol Cited", "Uma Uncited", "Max Mixed"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
  }
  EXPECT_NE(text.find("Parish Register of Stow"), std::string::npos) << text;
  EXPECT_NE(text.find("Baptisms, page 12"), std::string::npos) << text;
  EXPECT_NE(text.find("Banns book, folio 9"), std::string::npos) << text;
  EXPECT_NE(text.find("1870 " + none), std::string::npos) << "Max's uncited death\n" << text;
  // The marriage's heading names the husband, then the wife.
  const std::size_t heading =
      text.find(std::string("Max Mixed") + String_Load(kStrDocEventsAnd) + "Carol Cited");
  EXPECT_NE(heading, std::string::npos) << text;
  EXPECT_LT(text.find("Uma Uncited"), heading) << "marriages come after the individuals";
}

// Nobody in the group: a report of its title alone, which publishing refuses as empty.
TEST_F(DocEventsTest, AnEmptyGroupGivesOnlyTheTitle) {
  Set(kStyleKeyGroup, 2);  // the common group, which holds nobody
  DocEventsReport empty(nullptr, file_, props_);
  EXPECT_TRUE(empty.individuals.empty());
  EXPECT_TRUE(GenRpt_IsEmpty(&empty));
  Set(kStyleKeyGroup, 1);
  DocEventsReport everybody(nullptr, file_, props_);
  EXPECT_FALSE(GenRpt_IsEmpty(&everybody));
}

}  // namespace
