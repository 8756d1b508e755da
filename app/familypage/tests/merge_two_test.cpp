// Merging two individuals from the Family Page: command 264 through the frame's command road with
// the second person picked in the real Index of Individuals, and the duplicate check after a
// birth date or a name typed on the page. The side-by-side comparison is scripted: it answers a
// result and, for a merge, removes the merged-away person as the record merge does.
#include "app/familypage/merge_two.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/familypage/tests/people_fixture.h"
#include "app/records/family_queries.h"
#include "app/records/ind_flags.h"
#include "app/richtext/notes.h"
#include "app/store/attachment.h"
#include "wrapper/string_res.h"

namespace {

using fpage_test::Answer;
using fpage_test::Expect;
using fpage_test::FamilyPagePeopleTest;
using fpage_test::Pick;
using fpage_test::press;

struct Comparison {
  std::uint32_t from, into, buttons;
};
std::vector<Comparison> comparisons;
int compare_result = 1;

int scripted_compare(HWND, FrameDoc*, FamilyFile* file, std::uint32_t from, std::uint32_t into,
                     std::uint32_t buttons, std::uint32_t*, std::uint32_t) {
  comparisons.push_back({from, into, buttons});
  if (compare_result == 1) Ind_DetachAndDelete(file, nullptr, from, nullptr, nullptr);
  return compare_result;
}

Answer Cancel() {
  return {kIndNdxNameBox, [](HWND d) { press(d, IDCANCEL); }};
}

class MergeTwoTest : public FamilyPagePeopleTest {
 protected:
  void SetUp() override {
    FamilyPagePeopleTest::SetUp();
    comparisons.clear();
    compare_result = 1;
    MergeInd_SetCompare(scripted_compare);
  }
  void TearDown() override {
    MergeInd_SetCompare(nullptr);
    FamilyPagePeopleTest::TearDown();
  }
  bool Flagged(std::uint32_t person) {
    return Ind_GetFlag(File(), person, IND_DONT_MAKE_SAME) != 0;
  }
  // The boxes that showed string id: their text begins as the string does before its first
  // argument.
  int Count(unsigned id) const {
    std::string head = String_Load(id);
    head = head.substr(0, head.find('%'));
    int n = 0;
    for (const std::string& box : boxes_) n += box.compare(0, head.size(), head) == 0 ? 1 : 0;
    return n;
  }
};

// Command 264 refuses an empty page, a marriage field and every pick that cannot be the same
// person (the picker opening again); a merge refused once marks the pair, and the command clears
// the marks and merges it.
TEST_F(MergeTwoTest, MergeTwoSpecificIndividuals) {
  FamilyFile* file = Build("MergeTwo.gvx");
  const std::uint32_t grandpa = Person(file, 1, "Pa Elder");
  const std::uint32_t hugo = Person(file, 1, "Hugo Host", "1 Jan 1900");
  Child(file, Couple(file, grandpa, 0), hugo);
  const std::uint32_t wilma = Person(file, 2, "Wilma Wed");
  const std::uint32_t m = Couple(file, hugo, wilma);
  Child(file, m, Person(file, 1, "Carl Host"));
  const std::uint32_t copy = Person(file, 1, "Hugo Copy", "1 Jan 1900");
  Child(file, Couple(file, copy, Person(file, 2, "Olga Other")), Person(file, 1, "Otto Copy"));
  Open(file);
  FamPageState* r = Record();

  struct Case {
    const char* what;
    int field;  // 0: an empty page
    std::vector<Answer> picks;
    std::vector<unsigned> said;
  };
  const Case cases[] = {
      {"an empty page", 0, {}, {kStringMergeEmptyPage}},
      {"the marriage date", kFpMarriageDate, {}, {kStringMergeNoPerson}},
      {"himself", kFpHusbandName, {Pick("Host, Hugo"), Cancel()}, {kStringCannotBeSame}},
      {"his father, then his wife",
       kFpHusbandName,
       {Pick("Elder"), Pick("Wed"), Cancel()},
       {kStringCannotBeSame, kStringCannotBeSame}},
      {"cancelled", kFpHusbandName, {Cancel()}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.field == 0) {
      FamPage_SetCurrent(r, 0, 0, 0, false, false, 0);
      Pump();
    } else {
      Show(m, c.field);
    }
    Expect(c.picks);
    Run(264);
    std::vector<std::string> expected;
    for (unsigned id : c.said) expected.push_back(String_Load(id));
    EXPECT_EQ(boxes_, expected);
    EXPECT_TRUE(comparisons.empty());
    EXPECT_TRUE(fpage_test::pending.empty()) << "a picker that should have opened did not";
  }

  // Refused at the question: both are marked and nothing merges.
  Show(m, kFpHusbandName);
  Expect({Pick("Copy")});
  Run(264, {IDNO});
  ASSERT_EQ(boxes_.size(), 1u) << Said();
  // The question names each person with one relative: the copy's wife, the host's wife shown.
  for (const char* name : {"Hugo Copy", "Olga Other", "Hugo Host", "Wilma Wed"}) {
    EXPECT_NE(boxes_[0].find(name), std::string::npos) << name << " in " << boxes_[0];
  }
  EXPECT_TRUE(comparisons.empty());
  EXPECT_TRUE(Flagged(copy) && Flagged(hugo));
  EXPECT_FALSE(Ind_CanBeDuplicates(File(), nullptr, copy, hugo));

  // Asked again by the command: the marks are cleared, the copy merges into the person shown.
  Show(m, kFpHusbandName);
  Expect({Pick("Copy")});
  Run(264, {IDYES});
  ASSERT_EQ(comparisons.size(), 1u);
  EXPECT_EQ(comparisons[0].from, copy);
  EXPECT_EQ(comparisons[0].into, hugo);
  EXPECT_EQ(comparisons[0].buttons, 1u);
  EXPECT_FALSE(Ind_IsLive(File(), copy));
  EXPECT_FALSE(Flagged(hugo));
  EXPECT_EQ(r->husband, hugo);
  EXPECT_EQ(r->marriage, m);
  EXPECT_EQ(Undo_GetOp(File()), kFpOpMergeTwo);
  CloseAndCheck();
}

// A birth date typed that makes a person equal to two others offers two merges, the second with
// the survivor of the first; a refused pair is not offered again (the namesake message instead);
// people without a birth date are never offered.
TEST_F(MergeTwoTest, DuplicateCheckAfterAStoredBirthDate) {
  FamilyFile* file = Build("Duplicates.gvx");
  const std::uint32_t typed = Person(file, 1, "Jan Twin");
  const std::uint32_t first = Person(file, 1, "Jan Twin", "3 Mar 1901");
  const std::uint32_t second = Person(file, 1, "Jan Twin", "3 Mar 1901");
  const std::uint32_t kim = Person(file, 2, "Kim Pair", "1850");
  const std::uint32_t kim2 = Person(file, 2, "Kim Pair", "1850");
  const std::uint32_t lee = Person(file, 1, "Lee Blank");
  Person(file, 1, "Lee Blank");
  const std::uint32_t m = Couple(file, typed, 0);
  // A merge here removes the merged-away person with the families it leaves empty.
  const std::uint32_t kim_m = Couple(file, Person(file, 1, "Ken Mate"), kim);
  const std::uint32_t lee_m = Couple(file, lee, 0);
  Open(file);
  FamPageState* r = Record();
  const int husband_birth = kFpHusbandName + 11;
  const int wife_birth = kFpWifeName + 11;

  Show(m, husband_birth);
  boxes_.clear();
  Enter(husband_birth, "3 Mar 1901");
  Focus(kFpHusbandName);
  ASSERT_EQ(comparisons.size(), 2u) << Said();
  EXPECT_EQ(comparisons[0].from, typed);
  const std::uint32_t survivor = comparisons[0].into;
  EXPECT_TRUE(survivor == first || survivor == second);
  EXPECT_EQ(comparisons[1].from, survivor) << "the second merge starts from the first's survivor";
  const std::uint32_t last = comparisons[1].into;
  EXPECT_EQ(last, survivor == first ? second : first);
  EXPECT_EQ(Count(kStringSamePerson), 2);
  EXPECT_FALSE(Ind_IsLive(File(), typed));
  EXPECT_FALSE(Ind_IsLive(File(), survivor));
  EXPECT_EQ(r->husband, last) << "the page shows the one left";

  // Refused once: the pair is marked and the next store only tells of the namesake.
  comparisons.clear();
  Show(kim_m, wife_birth);
  Enter(wife_birth, "1850");
  boxes_.clear();
  answers_ = {IDNO};
  Focus(kFpWifeName);
  EXPECT_EQ(Count(kStringSamePerson), 1) << Said();
  EXPECT_TRUE(Ind_GetFlag(File(), kim, IND_DONT_MAKE_SAME) != 0);
  EXPECT_TRUE(Ind_GetFlag(File(), kim2, IND_DONT_MAKE_SAME) != 0);
  boxes_.clear();
  Enter(wife_birth, "1850 ");
  Focus(kFpWifeName);
  Enter(wife_birth, "1850");
  Focus(kFpWifeName);
  EXPECT_EQ(Count(kStringSamePerson), 0) << Said();
  EXPECT_GE(Count(kStringNamesakeKept), 1) << Said();
  EXPECT_TRUE(comparisons.empty());

  // Without a birth date: neither offered nor told of.
  Show(lee_m, kFpHusbandName);
  boxes_.clear();
  Enter(kFpHusbandName, "Lee Blank");
  Focus(husband_birth);
  EXPECT_EQ(Count(kStringSamePerson), 0) << Said();
  EXPECT_EQ(Count(kStringNamesakeKept), 0) << Said();
  EXPECT_TRUE(comparisons.empty());
  CloseAndCheck();
}

// The texts of two note attachments: equal, differing in their last character, one stored text
// shown by both, or one without a stored text.
TEST_F(MergeTwoTest, SameObjectDataComparesWholeNotes) {
  FamilyFile* file = Build("Notes.gvx");
  const std::uint32_t a = Person(file, 1, "Ann Note");
  const std::uint32_t b = Person(file, 1, "Bob Note");
  const std::uint32_t c = Person(file, 1, "Cid Note");
  const std::u16string text(100, u'x');
  Notes_SetIndText(file, a, text.c_str());
  Notes_SetIndText(file, b, text.c_str());
  Notes_SetIndText(file, c, (text + u"y").c_str());
  const std::uint32_t na = Notes_IndAttachment(file, a);
  const std::uint32_t nb = Notes_IndAttachment(file, b);
  const std::uint32_t nc = Notes_IndAttachment(file, c);
  EXPECT_EQ(Attch_SameObjectData(file, na, nb), 0);
  EXPECT_NE(Attch_SameObjectData(file, na, nc), 0);
  // Two attachments showing one stored text.
  EXPECT_EQ(Attch_SameObjectData(file, na, Attch_Duplicate(file, na, c)), 0);
  const std::uint32_t empty = Attch_New(file, a);
  EXPECT_EQ(Attch_SameObjectData(file, na, empty), 1);
  EXPECT_EQ(Attch_SameObjectData(file, empty, empty), 1);
  DB_Close(file);
}

}  // namespace
