// The Ahnentafel report over small crafted families, read as the engine's reader shows it and,
// saved as RTF, as unrtf reads it: the couple paragraphs with their parents and marriage
// sentences, the primary individual's marriages, children lists only where a child is an entry,
// cross-references that lead to the paragraph of the number they print, pedigree collapse, an
// empty husband slot, notes on and off, one generation; numbers past 64 bits checked against
// Python's integers; two reports alive at once.
#include "app/reports/narrative/ahnentafel_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/reports/narrative/rtf_escape.h"
#include "app/reports/narrative/tests/support/narrative_fixture.h"
#include "app/richtext/notes.h"
#include "app/sources/sources_start.h"
#include "app/store/field_table.h"
#include "app/views/tests/support/dialog_script.h"
#include "wrapper/date_packed.h"
#include "wrapper/date_parse.h"
#include "wrapper/error.h"

namespace {

std::size_t ahn_count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// Follows every cross-reference of the report's RTF to the anchor of the entry it names, which
// must stand right after the bold number the reference prints. Answers the count.
int ahn_follow_references(const std::string& rtf) {
  int refs = 0;
  const std::string head = "{\\gvxrefgen0\\gvxrefnum";
  for (std::size_t at = rtf.find(head); at != std::string::npos; at = rtf.find(head, at + 1)) {
    unsigned entry = 0;
    char printed[64] = {};
    EXPECT_EQ(std::sscanf(rtf.c_str() + at + head.size(), "%u %63[0-9]}", &entry, printed), 2)
        << rtf.substr(at, 40);
    const std::string anchor = std::string("{\\b ") + printed + ".}{\\*\\gvxmarkgen0\\gvxmarknum" +
                               std::to_string(entry) + "}";
    EXPECT_NE(rtf.find(anchor), std::string::npos) << anchor;
    ++refs;
  }
  return refs;
}

class AhnentafelTest : public NarrativeFamilyTest {
 protected:
  void SetUp() override {
    NarrativeFamilyTest::SetUp();
    Sources_Start();
  }
  void TearDown() override {
    Sources_Stop();
    NarrativeFamilyTest::TearDown();
  }
  void Born(std::uint32_t id, const char* date, const char16_t* place) {
    const PackedDate d = DateFromString(nullptr, date, 0, 0, nullptr);
    Ind_SetFactDate(file_, id, IND_DATE_0, date_low(d), date_high(d));
    if (place != nullptr) Ind_SetFactLine(file_, id, IND_LINE_0, place);
  }
  std::uint32_t Wed(std::uint32_t husband, std::uint32_t wife, const char* date = nullptr,
                    const char16_t* place = nullptr) {
    const std::uint32_t family = Couple(husband, wife);
    Mrg_SetKind(file_, family, MRG_KIND, 2);
    if (date != nullptr) {
      const PackedDate d = DateFromString(nullptr, date, 0, 0, nullptr);
      Mrg_SetFactDate(file_, family, MRG_DATE_0, date_low(d), date_high(d));
    }
    if (place != nullptr) Mrg_SetFactLine(file_, family, MRG_LINE_0, place);
    return family;
  }

  // Robert, his two wives (the first with a father, and a son who is no entry), his parents
  // Fred and Mary (married in a place of braces and a backslash), his brother Sam with two wives
  // (the first born in 1903), Fred's other wife and her son, Fred's parents, and Mary's mother
  // Hannah with no husband.
  void Family() {
    robert_ = Named("Robert Root");
    Born(robert_, "1900", u"York");
    const std::uint32_t wendy = Named("Wendy First", kSexFemale);
    const std::uint32_t first = Wed(robert_, wendy, "1925", u"Leeds");
    Child(Couple(Named("Frank First"), 0), wendy);
    NewKidNamed(first, "Kid Root");
    Wed(robert_, Named("Wilma Second", kSexFemale));
    const std::uint32_t fred = Named("Fred Root");
    const std::uint32_t mary = Named("Mary Maple", kSexFemale);
    const std::uint32_t parents = Wed(fred, mary, "1875", u"Salem {Essex} \\ MA");
    Child(parents, robert_);
    const std::uint32_t sam = NewKidNamed(parents, "Sam Root");
    Born(sam, "1902", nullptr);
    const std::uint32_t sue = Named("Sue Spouse", kSexFemale);
    Born(sue, "1903", nullptr);
    Wed(sam, sue);
    Wed(sam, Named("Sal Second", kSexFemale));
    NewKidNamed(Wed(fred, Named("Olga Other", kSexFemale)), "Otto Root");
    Child(Wed(Named("George Root"), Named("Gwen Oak", kSexFemale)), fred);
    hannah_ = Named("Hannah Maple", kSexFemale);
    Child(Couple(0, hannah_), mary);
    Notes_SetIndText(file_, hannah_, u"Hannah kept a diary {1880}.");
  }

  std::uint32_t robert_ = 0;
  std::uint32_t hannah_ = 0;
};

// The couples as the reader shows them: each couple's paragraph under the husband's number, the
// parents with their numbers, the couple's marriage by the wife's number, the primary
// individual's marriages each with the partner's parents, children listed only for the couple
// whose child is an entry (with its cross-reference), and an empty husband slot.
TEST_F(AhnentafelTest, CouplesParentsMarriagesAndChildren) {
  Family();
  AhnentafelReport report(file_, props_, robert_, 3);
  const std::string text = Shown(&report);
  const struct {
    const char* prefix;
    const char* line;
  } rows[] = {
      {"1.  ",
       "1.  Robert Root, b. 1900 in York.  He was the son of 2. Fred Root and 3. Mary "
       "Maple.  He married (1) Wilma Second.  He married (2) Wendy First on 1925 in "
       "Leeds.  She was the daughter of Frank First."},
      {"2.  ",
       "2.  Fred Root.  He was the son of 4. George Root and 5. Gwen Oak.  He married 3. "
       "Mary Maple on 1875 in Salem {Essex} \\ MA."},
      {"3.  ", "3.  Mary Maple.  She was the daughter of 7. Hannah Maple."},
      {"1\ti.",
       "1\ti.\tRobert Root, born 1900 in York; married (1) Wilma Second; married (2) "
       "Wendy First 1925 in Leeds."},
      {"ii.",
       "ii.\tSam Root, born 1902; married (1) Sue Spouse.  She was born 1903; married (2) "
       "Sal Second."},
      {"4.  ", "4.  George Root.  He married 5. Gwen Oak."},
      {"5.  ", "5.  Gwen Oak."},
      {"2\ti.",
       "2\ti.\tFred Root; married (1) Olga Other; married (2) Mary Maple 1875 in Salem "
       "{Essex} \\ MA."},
      {"7.  ", "7.  Hannah Maple."},
      {"3\ti.", "3\ti.\tMary Maple; married Fred Root 1875 in Salem {Essex} \\ MA."},
  };
  for (const auto& row : rows) EXPECT_EQ(LineOf(text, row.prefix), row.line) << row.prefix;
  EXPECT_EQ(ahn_count(text, "Children of Fred Root and Mary Maple:"), 1u) << text;
  EXPECT_EQ(ahn_count(text, "Child of George Root and Gwen Oak:"), 1u);
  EXPECT_EQ(ahn_count(text, "Child of Hannah Maple:"), 1u);
  // The primary individual's son and Fred's son by his other wife are no entries' children.
  EXPECT_EQ(text.find("Kid Root"), std::string::npos);
  EXPECT_EQ(text.find("Otto"), std::string::npos);
  for (int g = 1; g <= 3; ++g)
    EXPECT_EQ(ahn_count(text, "Generation " + std::to_string(g)), 1u) << g;
  EXPECT_EQ(ahn_count(text, "Generation 4"), 0u);
  EXPECT_EQ(ahn_follow_references(GenRpt_BuildText(&report)), 3);
}

// Notes: the options decide; a wife alone in her couple still has her own notes told.
TEST_F(AhnentafelTest, NotesOnAndOffAndTheWifeOfAnEmptyHusbandSlot) {
  Family();
  Notes_SetIndText(file_, robert_, u"Robert's own note.");
  for (const std::uint32_t on : {0u, 1u}) {
    SCOPED_TRACE(on);
    Set(kStyleKeyPersonNotes, on);
    AhnentafelReport report(file_, props_, robert_, 3);
    const std::string text = Shown(&report);
    EXPECT_EQ(ahn_count(text, "Hannah kept a diary {1880}."), on);
    EXPECT_EQ(ahn_count(text, "Robert's own note."), on);
    EXPECT_EQ(ahn_count(text, "Notes for Hannah Maple"), on);
  }
}

// One generation: the heading of generation 1 and the primary individual's paragraph with its
// notes, nothing of the parents' generation.
TEST_F(AhnentafelTest, OneGenerationHoldsThePrimaryIndividualOnly) {
  Family();
  Notes_SetIndText(file_, robert_, u"Robert's own note.");
  Set(kStyleKeyPersonNotes, 1);
  AhnentafelReport report(file_, props_, robert_, 1);
  const std::string text = Shown(&report);
  EXPECT_EQ(ahn_count(text, "Generation 1"), 1u);
  EXPECT_EQ(ahn_count(text, "Generation 2"), 0u);
  EXPECT_EQ(ahn_count(text, "Robert's own note."), 1u);
  EXPECT_EQ(text.find("2.  Fred"), std::string::npos);
  EXPECT_EQ(text.find("Hannah kept"), std::string::npos);
  EXPECT_EQ(text.find("\ti.\t"), std::string::npos);
}

// Pedigree collapse: Adam is the father of both parents' lines, so he is listed twice under the
// number he first received, the second time beside his other wife.
TEST_F(AhnentafelTest, AnAncestorReachedTwiceKeepsHisFirstNumber) {
  const std::uint32_t adam = Named("Adam Anc");
  const std::uint32_t fred = Named("Fred Anc");
  const std::uint32_t mary = Named("Mary Anc", kSexFemale);
  Child(Wed(adam, Named("Bea First", kSexFemale)), fred);
  Child(Wed(adam, Named("Cora Second", kSexFemale)), mary);
  const std::uint32_t root = Named("Rob Anc");
  Child(Wed(fred, mary), root);
  AhnentafelReport report(file_, props_, root, 3);
  const std::string text = Shown(&report);
  EXPECT_EQ(ahn_count(text, "4.  Adam Anc."), 2u) << text;
  EXPECT_NE(text.find("He married 5. Bea First."), std::string::npos);
  EXPECT_NE(text.find("He married 7. Cora Second."), std::string::npos);
  EXPECT_EQ(ahn_count(text, "7.  Cora Second."), 1u);
  EXPECT_EQ(text.find("6."), std::string::npos);
  EXPECT_NE(text.find("She was the daughter of 4. Adam Anc and 7. Cora Second."),
            std::string::npos);
}

// Braces, backslashes and report markers in names and places print as typed, read back by unrtf
// from the saved file, and the saved RTF stays balanced.
TEST_F(AhnentafelTest, HostileTextsPrintAsTyped) {
  Family();
  Ind_SetFactLine(file_, hannah_, IND_LINE_0, u"Bath {\\par} \x01i\x01 end");
  AhnentafelReport report(file_, props_, robert_, 3);
  const std::string rtf = Path("hostile.rtf");
  ErrorFrame frame;
  ASSERT_EQ(frame.Run([&] { GenRpt_SaveAs(&report, rtf.c_str(), kGenRptSaveRtf); }), 0);
  std::ifstream in(rtf, std::ios::binary);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_TRUE(RtfEscape_Balanced(saved.str()));
  const std::string text = WordsOf(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null"));
  EXPECT_NE(text.find("He married 3. Mary Maple on 1875 in Salem {Essex} \\ MA."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("7. Hannah Maple, b. in Bath {\\par}"), std::string::npos) << text;
}

// A line of 200 generations, the line going to the father or the mother at random: the list
// stops at generation 195, whose numbers have up to 59 digits, and every number printed is what
// Python's integers make of the same steps.
TEST_F(AhnentafelTest, NumbersOfADeepLineMatchPythonIntegers) {
  std::uint32_t person = Named("Gen Zero");
  const std::uint32_t root = person;
  std::string steps;
  std::uint32_t seed = 12345;
  for (int g = 1; g < 200; ++g) {
    seed = seed * 1103515245u + 12345u;
    const bool mother = (seed >> 16) % 2 == 1;
    steps += mother ? '1' : '0';
    const std::uint32_t parent =
        Named(("Gen " + std::to_string(g)).c_str(), mother ? kSexFemale : kSexMale);
    Child(mother ? Couple(0, parent) : Couple(parent, 0), person);
    person = parent;
  }
  AhnentafelReport report(file_, props_, root, 200);
  const std::string text = Shown(&report);
  const std::string numbers = CommandOutput(
      "/usr/bin/python3 -c \"import sys\nn=1\nfor c in sys.argv[1][:194]:\n n=2*n+int(c)\n "
      "print(n)\" " +
      steps);
  std::istringstream lines(numbers);
  std::string number, last;
  int g = 2;
  for (; std::getline(lines, number); ++g) {
    ASSERT_NE(text.find(number + ".  Gen " + std::to_string(g - 1)), std::string::npos)
        << "generation " << g << ": " << number;
    last = number;
  }
  EXPECT_EQ(g, 196);
  EXPECT_EQ(last.size(), 59u);
  EXPECT_EQ(ahn_count(text, "Generation 195"), 1u);
  EXPECT_EQ(text.find("Generation 196"), std::string::npos);
  // Generation 195's parents are named in its parents sentence, but have no entry.
  EXPECT_EQ(text.find(".  Gen 195"), std::string::npos);
  EXPECT_NE(text.find("of Gen 195."), std::string::npos);
  EXPECT_EQ(AhnentafelReport::GenerationsOf(0), 195);
  EXPECT_EQ(AhnentafelReport::GenerationsOf(70000), 195);
  EXPECT_EQ(AhnentafelReport::GenerationsOf(12), 12);
}

// Two reports at once, built one inside the other's life and freed in either order: each keeps
// its own text and document.
TEST_F(AhnentafelTest, TwoReportsLiveSideBySide) {
  Family();
  auto* first = new AhnentafelReport(file_, props_, robert_, 3);
  const std::string before = Shown(first);
  auto* second = new AhnentafelReport(file_, props_, hannah_, 1);
  const std::string other = Shown(second);
  EXPECT_EQ(Shown(first), before);
  AhnentafelReport_Delete(first);
  EXPECT_NE(other.find("1.  Hannah Maple."), std::string::npos);
  EXPECT_EQ(pgTextUtf8(PgXlat_Document(second->document)), other);
  AhnentafelReport_Delete(second);
  AhnentafelReport_Delete(nullptr);
}

}  // namespace
