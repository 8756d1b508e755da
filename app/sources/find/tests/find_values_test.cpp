// Typed values of the find dialogs turned into the engine's criterion: each typed text with the
// operators, dates or numbers it gives and the text written back (dates in the new file's
// format, "January 1, 1850"), or the message that refuses it (and then no criterion is set).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sources/find/tests/support/find_fixture.h"
#include "wrapper/string_res.h"

namespace {

// Runs tables of typed texts through Build, then checks the criterion that Search_Criterion
// returns and the text written back into context_.criteria. Message boxes are intercepted: the
// answerer stores their text in shown_, and Refusal turns the last one into a string id and
// empties the list. Refused sets that id against Build's return value and tells the loop whether
// to skip the value checks of the row. Every Build needs its own Refusal call afterwards, or a
// leftover message would be charged to the next typed text.
class FindValuesTest : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      shown_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The lambda captured this fixture's pointer, so it is taken out before the fixture goes away;
    // a later message box would otherwise write to a destroyed shown_.
    set_message_box_answerer(nullptr);
    FindTest::TearDown();
  }
  // The message a refusal showed, as its string id; 0 for none.
  unsigned Refusal() {
    if (shown_.empty()) return 0;
    // A copy, because clear() destroys the stored string. Only the last message counts; earlier
    // ones from the same build are dropped with it.
    const std::string text = shown_.back();
    shown_.clear();
    for (unsigned id :
         {kMsgFindUnreadable, kMsgFindEmpty, kMsgFindNoIndividual, kMsgFindNoObject}) {
      if (text == String_Load(id)) return id;
    }
    // A message was shown but matches none of the four texts. Returning 0 here would let an
    // unexpected box pass as no message.
    return 1;
  }
  // Checks the value's refusal: true when it was refused as expected (nothing set then).
  bool Refused(int built, unsigned expected) {
    EXPECT_EQ(Refusal(), expected);
    if (expected == 0) {
      EXPECT_EQ(built, 1);
      // A row that should have been accepted but was not is skipped too: its criterion checks
      // would only repeat the failure.
      return built != 1;
    }
    EXPECT_EQ(built, 0);
    return true;
  }
  std::vector<std::string> shown_;
};

constexpr unsigned kOpen = 99;  // no second operator expected

TEST_F(FindValuesTest, DatesTheirOperatorsRangesAndCanonicalText) {
  struct Case {
    const char* typed;
    unsigned refusal = 0;  // 0: accepted
    unsigned op = 0;
    const char* date = "";
    unsigned op2 = 0;
    const char* date2 = "";
    const char* rewritten = "";
  };
  // In "1800..<1850" the bare first date becomes "at least 1800" and the signed second one "before
  // 1850", written back as ">= 1800 .. < 1850". Refused rows give only the text and the message
  // id; the other members keep their defaults.
  const Case cases[] = {
      {"1850", 0, kSearchOpEqual, "1850", kOpen, "", "1850"},
      {"  > 1850 ", 0, kSearchOpAfter, "1850", kOpen, "", "> 1850"},
      {">=1 Jan 1850", 0, kSearchOpAtLeast, "1 Jan 1850", kOpen, "", ">= January 1, 1850"},
      {"<= 1850", 0, kSearchOpAtMost, "1850", kOpen, "", "<= 1850"},
      // A date qualified before or after searches with "<" or ">" on the plain date.
      {"bef 1850", 0, kSearchOpBefore, "1850", kOpen, "", "< 1850"},
      {"aft 1850", 0, kSearchOpAfter, "1850", kOpen, "", "> 1850"},
      {"< bef 1850", kMsgFindUnreadable},
      {"1800 .. 1850", 0, kSearchOpAtLeast, "1800", kSearchOpAtMost, "1850", ">= 1800 .. <= 1850"},
      {"1800..<1850", 0, kSearchOpAtLeast, "1800", kSearchOpBefore, "1850", ">= 1800 .. < 1850"},
      {"> 1800 .. 1850", 0, kSearchOpAfter, "1800", kSearchOpAtMost, "1850", "> 1800 .. <= 1850"},
      {"< 1800 .. 1850", kMsgFindUnreadable},
      {"<= 1800 .. 1850", kMsgFindUnreadable},
      {"1800 .. > 1850", kMsgFindUnreadable},
      {"1800 .. >= 1850", kMsgFindUnreadable},
      {"1800 ..", kMsgFindUnreadable},
      {"1800 .. aft 1850", kMsgFindUnreadable},
      {"no date here", kMsgFindUnreadable},
      {"1900 .. 1800", kMsgFindNoIndividual},
      {"", kMsgFindEmpty},
      {"   ", kMsgFindEmpty},
      // "=" and "!=" need no date: the field is empty, or not.
      {"=", 0, kSearchOpEmpty, "", kOpen, "", "="},
      {"!= 1850", 0, kSearchOpNotEmpty, "", kOpen, "", "!="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    if (Refused(Build(IND_DATE_0, c.typed), c.refusal)) {
      // The row before may have been accepted, so a zero field code also shows that its criterion
      // did not survive.
      EXPECT_EQ(Search_Criterion().fieldCode, 0u);  // nothing set
      continue;
    }
    const SearchCriterion& k = Search_Criterion();
    EXPECT_EQ(k.fieldCode, unsigned(IND_DATE_0));
    EXPECT_EQ(k.op, c.op);
    if (c.date[0] != '\0') {
      EXPECT_EQ(k.date, Date(c.date));
    }
    // Without a second date the row checks that date2 is the empty date and leaves op2 unchecked.
    if (c.op2 == kOpen) {
      EXPECT_EQ(date_low(k.date2), kDateEmptyLow);
    } else {
      EXPECT_EQ(k.op2, c.op2);
      EXPECT_EQ(k.date2, Date(c.date2));
    }
    EXPECT_STREQ(context_.criteria.text, c.rewritten);
  }
  // Find Picture/Object refuses a reversed range with its own not-found message.
  context_.kind = kFindKindObject;
  // The same reversed range gave kMsgFindNoIndividual in the table above; here the kind set in the
  // context changes the message.
  EXPECT_EQ(Build(ATTCH_DATE_ORIGIN, "1900 .. 1800"), 0);
  EXPECT_EQ(Refusal(), kMsgFindNoObject);
}

TEST_F(FindValuesTest, NumbersInTheFileUnitsBecomeStoredUnits) {
  struct Case {
    unsigned field;
    const char* typed;
    unsigned refusal = 0;
    unsigned op = 0;
    float lower = 0;
    unsigned op2 = 0;
    float upper = 0;
    bool exclusive = false;
  };
  // Rows with one number expect this as upper and kSearchOpEqual as op2; unlike the date rows,
  // they do have op2 checked.
  const float none = kSearchNoUpperBound;
  // A height of 1.75 is stored as 175 and a weight of 70.5 as 70500. A single number goes into
  // lower whatever its operator: "< 1.8" gives kSearchOpBefore with lower 180.
  const Case cases[] = {
      {IND_HEIGHT, "1.75", 0, kSearchOpEqual, 175, kSearchOpEqual, none, false},
      {IND_HEIGHT, "< 1.8", 0, kSearchOpBefore, 180, kSearchOpEqual, none, false},
      {IND_HEIGHT, "1.70 .. 1.80", 0, kSearchOpAtLeast, 170, kSearchOpAtMost, 180, false},
      {IND_HEIGHT, "> 1.7 ..< 1.8", 0, kSearchOpAfter, 170, kSearchOpBefore, 180, true},
      {IND_WEIGHT, "70.5", 0, kSearchOpEqual, 70500, kSearchOpEqual, none, false},
      {IND_HEIGHT, "=", 0, kSearchOpEmpty, 0, kSearchOpEqual, none, false},
      {IND_HEIGHT, "1.7 .. 0", kMsgFindUnreadable},
      {IND_HEIGHT, "<= 1.7 .. 1.8", kMsgFindUnreadable},
      {IND_HEIGHT, "1.7 .. > 1.8", kMsgFindUnreadable},
      {IND_HEIGHT, "tall", kMsgFindUnreadable},
      {IND_HEIGHT, "1.8 .. 1.7", kMsgFindNoIndividual},
      {IND_HEIGHT, "", kMsgFindEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    if (Refused(Build(c.field, c.typed), c.refusal)) {
      EXPECT_EQ(Search_Criterion().fieldCode, 0u);
      continue;
    }
    const SearchCriterion& k = Search_Criterion();
    EXPECT_EQ(k.op, c.op);
    // The floats are compared exactly, so 1.7 has to scale to precisely 170, not to a neighbouring
    // value.
    EXPECT_EQ(k.lower, c.lower);
    EXPECT_EQ(k.op2, c.op2);
    EXPECT_EQ(k.upper, c.upper);
    // Set only by a "<" on the second number: "> 1.7 ..< 1.8" expects it, "1.70 .. 1.80" does not.
    EXPECT_EQ(k.upperExclusive != 0, c.exclusive);
  }
}

TEST_F(FindValuesTest, TextsTakeEmptinessOperatorsAndAreTrimmed) {
  struct Case {
    unsigned field;
    const char* typed;
    unsigned refusal = 0;
    unsigned op = 0;
    const char* rewritten = "";
  };
  // Whatever follows an emptiness sign is dropped, so "= anything" is kept as "=".
  const Case cases[] = {
      {IND_LINE_0, "  Paris  ", 0, kSearchOpContains, "Paris"},
      {IND_LINE_0, "= anything", 0, kSearchOpEmpty, "="},
      {IND_LINE_0, "!=", 0, kSearchOpNotEmpty, "!="},
      {IND_SOURCE_3, "register", 0, kSearchOpContains, "register"},
      {ATTCH_CATEGORY, " Houses", 0, kSearchOpContains, "Houses"},
      {IND_NAME, "=", 0, kSearchOpEmpty, "="},
      {IND_LINE_0, "", kMsgFindEmpty},
      {IND_NAME, "  ", kMsgFindEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    if (Refused(Build(c.field, c.typed), c.refusal)) continue;
    EXPECT_EQ(Search_Criterion().op, c.op);
    // The text written back lands in a different buffer for names, for categories and for the
    // remaining fields, so the field code picks the one to compare.
    const char* kept = c.field == IND_NAME         ? context_.criteria.nameText
                       : c.field == ATTCH_CATEGORY ? context_.criteria.category
                                                   : context_.criteria.text;
    EXPECT_STREQ(kept, c.rewritten);
  }
}

}  // namespace
