// Sorting rows of a report by fields of the family of family_text_fixture.h, with a few more
// people: Peter Adams (born the same day as Ann), Zoe Smith (no dates) and a second marriage.
#include "app/records/record_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/couple_name.h"
#include "app/names/name_format.h"
#include "app/records/data_hooks.h"
#include "app/records/ind_flags.h"
#include "app/records/tests/family_text_fixture.h"
#include "app/records/tests/support/scoped_hook.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error.h"

namespace {

struct Row {
  std::uint32_t ind;
  std::uint32_t mrg;
};

std::uint32_t IndOf(void* data, std::uint32_t row) {
  return (*static_cast<std::vector<Row>*>(data))[row].ind;
}
std::uint32_t MrgOf(void* data, std::uint32_t row) {
  return (*static_cast<std::vector<Row>*>(data))[row].mrg;
}
void SwapRows(void* data, std::uint32_t a, std::uint32_t b) {
  auto& rows = *static_cast<std::vector<Row>*>(data);
  std::swap(rows[a], rows[b]);
}
// Decides by the individual's id.
int ById(void* data, std::uint32_t a, std::uint32_t b) {
  const auto& rows = *static_cast<std::vector<Row>*>(data);
  return rows[a].ind < rows[b].ind ? -1 : rows[a].ind > rows[b].ind ? 1 : 0;
}

constexpr std::int32_t kSurnameOnly = 7;  // title, nickname, surname

class RecordSortTest : public FieldTextTest {
 protected:
  void SetUp() override {
    FieldTextTest::SetUp();
    peter_ = Person("Peter Adams", kSexMale, DateSet(1950, 6, 1, kDateExact), u"york");
    zoe_ = Person("Zoe Smith", kSexUnknown, DateEmpty(), nullptr);
    Ind_SetRefNum(file_, mary_, IND_REF_NUM, u"A10");
    Ind_SetRefNum(file_, ann_, IND_REF_NUM, u"A9");
    Ind_SetRefNum(file_, peter_, IND_REF_NUM, u"a2");
    second_ = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, peter_, second_, 1, 1);
    Fam_AttachSpouse(file_, ann_, second_, 0, 1);
    Mrg_SetFactDate(file_, second_, MRG_DATE_0, date_low(DateSet(1972, 0, 0, kDateExact)), 0);
    Mrg_SetKind(file_, second_, MRG_KIND, 5);
  }
  void TearDown() override { FieldTextTest::TearDown(); }

  SortSpec Spec(std::vector<Row>* rows, const std::vector<SortKey>& keys) {
    keys_ = keys;
    SortSpec spec{};
    spec.data = rows;
    spec.file = file_;
    spec.key_count = static_cast<std::uint16_t>(keys_.size());
    spec.keys = keys_.data();
    spec.individual_of = IndOf;
    spec.marriage_of = MrgOf;
    spec.swap = SwapRows;
    return spec;
  }
  // The sign of one key's comparison of two rows.
  int Compare(SortKey key, Row a, Row b) {
    std::vector<Row> rows{a, b};
    SortSpec spec = Spec(&rows, {key});
    const int result = Sort_CompareByKeys(&spec, 0, 1);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
  }
  static SortKey Key(unsigned code, std::uint32_t ascending = 1, std::int32_t format = 0,
                     std::uint32_t with_case = 0) {
    return SortKey{code, format, 0, ascending, with_case};
  }

  std::uint32_t peter_ = 0, zoe_ = 0, second_ = 0;
  std::vector<SortKey> keys_;
};

TEST_F(RecordSortTest, SurnameThenNewestBirthFirst) {
  std::vector<Row> rows{{john_, 0}, {zoe_, 0}, {peter_, 0}, {ann_, 0}, {mary_, 0}};
  SortSpec spec = Spec(&rows, {Key(IND_NAME, 1, kSurnameOnly), Key(IND_DATE_0, 0)});
  const int depth = Cursor_GetStackPtr();
  Sort_Records(&spec, static_cast<std::uint32_t>(rows.size()));
  EXPECT_EQ(Cursor_GetStackPtr(), depth);
  std::vector<std::uint32_t> order;
  for (const Row& r : rows) order.push_back(r.ind);
  // Adams, Jones, then the Smiths: Ann (1950), John (1920), Zoe (no date: the earliest of all,
  // so the last when newest come first).
  EXPECT_EQ(order, (std::vector<std::uint32_t>{peter_, mary_, ann_, john_, zoe_}));
}

// Many rows of names that differ in case and accents, repeated birth dates and places: the
// sorted rows are in the order the one-key comparison gives, and rows equal on every key keep
// the order they came in.
TEST_F(RecordSortTest, ManyRowsFollowTheComparisonAndTiesKeepTheirOrder) {
  const char* const names[] = {"Anne Smith", "anne smith", "Émile Smith", "Emile Smith",
                               "Bob Öberg",  "Bob Oberg",  "Carl",        "Zed Adams",
                               "Ann Smith",  "Al de Vries"};
  const char16_t* const places[] = {u"York", u"york", u"Åland", nullptr, u"Aland"};
  std::mt19937 random(7);
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) {
    const PackedDate birth =
        random() % 4 == 0 ? DateEmpty() : DateSet(1900 + int(random() % 5), 1, 1, kDateExact);
    rows.push_back({Person(names[random() % std::size(names)], kSexMale, birth,
                           places[random() % std::size(places)]),
                    0});
  }
  const std::vector<std::vector<SortKey>> sorts = {
      {Key(IND_NAME, 1, kNameFormatSurnameFirst), Key(IND_DATE_0, 0)},
      {Key(IND_LINE_0, 1, 0, 1), Key(IND_NAME, 0, kSurnameOnly)},
      {Key(IND_DATE_0), Key(IND_REF_NUM)},
  };
  for (const std::vector<SortKey>& keys : sorts) {
    std::vector<Row> sorted = rows;
    SortSpec spec = Spec(&sorted, keys);
    Sort_Records(&spec, static_cast<std::uint32_t>(sorted.size()));
    std::vector<std::uint32_t> given, got;
    for (const Row& r : rows) given.push_back(r.ind);
    for (const Row& r : sorted) got.push_back(r.ind);
    std::vector<std::uint32_t> a = given, b = got;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a, b) << "every row once";
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
      const int order = Sort_CompareByKeys(&spec, static_cast<std::uint32_t>(i),
                                           static_cast<std::uint32_t>(i + 1));
      ASSERT_LE(order, 0) << "rows " << i << " and " << i + 1;
      // Rows were made in rising id order, so equal rows keep rising ids.
      if (order == 0) {
        EXPECT_LT(sorted[i].ind, sorted[i + 1].ind) << i;
      }
    }
  }
}

TEST_F(RecordSortTest, TiesGoToTheFinalComparisonOrStayEqual) {
  std::vector<Row> rows{{peter_, 0}, {ann_, 0}};
  SortSpec spec = Spec(&rows, {Key(IND_DATE_0, 1), Key(IND_DATE_0, 0)});
  EXPECT_EQ(Sort_CompareByKeys(&spec, 0, 1), 0);  // the same birth date both ways
  spec.final_compare = ById;
  EXPECT_EQ(Sort_CompareByKeys(&spec, 0, 1), peter_ < ann_ ? -1 : 1);
  // A descending key swaps the operands; an ascending one after it decides.
  SortSpec two = Spec(&rows, {Key(IND_DATE_0, 0), Key(IND_NAME, 1, kNameFormatSurnameFirst)});
  EXPECT_GT(Sort_CompareByKeys(&two, 1, 0), 0);  // Smith, Ann after Adams, Peter
}

TEST_F(RecordSortTest, EachKindOfValueInItsOwnOrder) {
  Ind_SetFlag(file_, ann_, IND_DONT_MAKE_SAME, 1);
  Ind_SetTitle(file_, mary_, IND_TITLE, u"Mrs.");
  Ind_SetHeightWeight(file_, peter_, IND_HEIGHT, 170.0f);
  Ind_SetFactLine(file_, zoe_, IND_LINE_1, u"paris");
  const struct Case {
    SortKey key;
    Row a, b;
    int expected;
  } cases[] = {
      {Key(IND_SEX), {zoe_, 0}, {mary_, 0}, -1},  // 0 unknown before 2 female
      {Key(IND_SEX), {john_, 0}, {peter_, 0}, 0},
      {Key(IND_DONT_MAKE_SAME), {ann_, 0}, {john_, 0}, 1},  // set after clear
      {Key(IND_DATE_0), {john_, 0}, {ann_, 0}, -1},
      {Key(IND_DATE_0), {zoe_, 0}, {john_, 0}, -1},  // the empty date first
      {Key(IND_HEIGHT), {john_, 0}, {peter_, 0}, 1},
      {Key(IND_LINE_0), {john_, 0}, {ann_, 0}, -1},           // London before York
      {Key(IND_LINE_0), {ann_, 0}, {peter_, 0}, 0},           // York and york, case ignored
      {Key(IND_LINE_0, 1, 0, 1), {ann_, 0}, {peter_, 0}, 1},  // ... but not with case
      {Key(IND_LINE_1), {john_, 0}, {ann_, 0}, 0},            // two rows without a line
      {Key(IND_LINE_1, 1, 0, 1), {john_, 0}, {ann_, 0}, 0},
      {Key(IND_LINE_1), {john_, 0}, {zoe_, 0}, -1},                  // none before a line
      {Key(IND_REF_NUM), {ann_, 0}, {mary_, 0}, -1},                 // A9 before A10
      {Key(IND_REF_NUM), {peter_, 0}, {ann_, 0}, -1},                // a2 before A9
      {Key(IND_TITLE), {john_, 0}, {mary_, 0}, -1},                  // "Dr." before "Mrs."
      {Key(IND_SPOUSE, 1, kSurnameOnly), {john_, 0}, {ann_, 0}, 1},  // Jones after Adams
      {Key(IND_SPOUSE, 1, kSurnameOnly), {zoe_, 0}, {ann_, 0}, -1},  // no spouse: empty name
      {Key(IND_PARENTAGES_1), {john_, 0}, {ann_, 0}, -1},            // no parents: the empty text
      {Key(RPT_AGEBIRTHFIRSTCHLD), {john_, 0}, {mary_, 0}, 1},       // 30 after 28
      {Key(RPT_AGEBIRTHFIRSTCHLD), {zoe_, 0}, {john_, 0}, -1},       // no child first
      {Key(RPT_AGEDEATH), {mary_, 0}, {john_, 0}, -1},               // unknown age first
      {Key(RPT_AGEMRG), {ann_, 0}, {john_, 0}, -1},                  // 21 (1972) before 25 (1945)
      {Key(MRG_DATE_0), {john_, 0}, {ann_, mrg_}, -1},               // no marriage first
      {Key(MRG_DATE_0), {john_, 0}, {zoe_, 0}, 0},                   // two without: equal
      {Key(MRG_DATE_0), {0, second_}, {0, mrg_}, 1},                 // 1972 after 1945
      {Key(MRG_DATE_0, 0), {0, second_}, {0, mrg_}, -1},             // newest first
      {Key(MRG_KIND), {0, mrg_}, {0, second_}, -1},  // "Married couple", "Single .."
      {Key(MRG_HUSBAND, 1, kSurnameOnly), {0, second_}, {0, mrg_}, -1},  // Adams before Smith
      {Key(MRG_STATUS), {0, mrg_}, {0, second_}, 0},
      {Key(RPT_LINE), {john_, 0}, {zoe_, 0}, 0},  // no value: no order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FieldCode_Name(c.key.code)) + " " + std::to_string(c.a.ind) + "/" +
                 std::to_string(c.a.mrg) + " vs " + std::to_string(c.b.ind) + "/" +
                 std::to_string(c.b.mrg));
    EXPECT_EQ(Compare(c.key, c.a, c.b), c.expected);
    // The reverse pair gives the opposite answer.
    EXPECT_EQ(Compare(c.key, c.b, c.a), -c.expected);
    // The sort, which reads each row's values once, puts the pair in the same order from either
    // start, and leaves an equal pair as it came.
    for (const bool reversed : {false, true}) {
      std::vector<Row> rows{reversed ? c.b : c.a, reversed ? c.a : c.b};
      const std::vector<Row> given = rows;
      SortSpec spec = Spec(&rows, {c.key});
      Sort_Records(&spec, 2);
      const Row& first = c.expected < 0 ? c.a : c.expected > 0 ? c.b : given[0];
      EXPECT_EQ(rows[0].ind, first.ind) << "reversed " << reversed;
      EXPECT_EQ(rows[0].mrg, first.mrg) << "reversed " << reversed;
    }
  }
}

TEST_F(RecordSortTest, MarriedNamesThroughTheNamesLayer) {
  // Ann married Peter Adams and takes his name (her maiden name kept as a middle name): her
  // married name is Adams, John's stays Smith.
  Ind_SetNumber(file_, ann_, IND_NAME_FMT, kNameStyleKeepMiddle);
  Mrg_SetKind(file_, second_, MRG_KIND, 2);
  SortKey married = Key(IND_NAME, 1, kSurnameOnly);
  married.married_name = 1;
  StoredName hers{};
  Name_MarriedName(file_, ann_, &hers);
  char text[64] = {};
  Name_Format(&hers, nullptr, text, sizeof text, kSurnameOnly, 0);
  ASSERT_STREQ(text, "Adams");
  EXPECT_EQ(Compare(married, {ann_, 0}, {john_, 0}), -1);                        // Adams, Smith
  EXPECT_EQ(Compare(Key(IND_NAME, 1, kSurnameOnly), {ann_, 0}, {john_, 0}), 0);  // both Smith
}

TEST_F(RecordSortTest, CitationsCompareByTheirText) {
  for (std::uint32_t ind : {john_, mary_}) {
    ASSERT_TRUE(Citation_SetInd(file_, ind, IND_SOURCE_0, 0, u"x", nullptr, nullptr, nullptr, 0, 0,
                                kCitationListGeneral));
  }
  ASSERT_TRUE(Citation_SetMrg(file_, mrg_, MRG_SOURCE_0, 0, u"x", nullptr, nullptr, nullptr, 0, 0,
                              kCitationListGeneral));
  const ScopedHook footnotes(Data_Hooks().Citation_Text,
                             [](FamilyFile*, std::uint32_t record, int, unsigned, std::uint32_t,
                                std::uint32_t, std::uint32_t format, char* out, std::size_t size) {
                               // The comparison asks for the citation's text in one line.
                               std::snprintf(out, size, "%s %u",
                                             format == 0x600 ? "Register" : "wrong format", record);
                             });
  EXPECT_EQ(Compare(Key(IND_SOURCE_0), {john_, 0}, {mary_, 0}), -1);  // "Register 1", "... 2"
  EXPECT_EQ(Compare(Key(MRG_SOURCE_0), {0, 0}, {0, mrg_}), -1);
}

TEST_F(RecordSortTest, ARowOutsideTheFileEndsTheSortAndTheCursorGoesBack) {
  std::vector<Row> rows{{john_, 0}, {999999, 0}, {ann_, 0}};
  SortSpec spec = Spec(&rows, {Key(IND_DATE_0)});
  const int depth = Cursor_GetStackPtr();
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { Sort_Records(&spec, 3); });
  EXPECT_EQ(code, 523);
  EXPECT_EQ(Cursor_GetStackPtr(), depth);
  ErrorClear();
}

}  // namespace
