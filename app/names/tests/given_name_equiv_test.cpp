#include "app/names/given_name_equiv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NameEquivTest : public ::testing::Test {
 protected:
  void SetUp() override { NameEquiv_Load(&table_, nullptr, 0); }
  void TearDown() override { NameEquiv_Free(&table_); }

  // Every equivalent of a search, in order.
  std::vector<std::string> All(const char* name, int sex, bool use_table, bool with_initial) {
    std::vector<std::string> found;
    const char* next = NameEquiv_Next(&table_, &search_, name, sex, use_table, with_initial);
    for (int i = 0; next != nullptr && i < 100; ++i) {
      found.push_back(next);
      next = NameEquiv_Next(&table_, &search_, nullptr, sex, use_table, with_initial);
    }
    return found;
  }

  NameEquivTable table_;
  NameEquivSearch search_;
};

using Names = std::vector<std::string>;

TEST_F(NameEquivTest, BuiltInTableIndexesItsLetters) {
  ASSERT_NE(table_.text, nullptr);
  EXPECT_EQ(std::string(table_.text + table_.letter_start[0]), "M-,AARON,AARN,");
  EXPECT_EQ(std::string(table_.text + table_.end_offset), "EQUIVEND");
  // Letters without lines start where the next letter does.
  EXPECT_EQ(table_.letter_start['Q' - 'A'], table_.letter_start['R' - 'A']);
  EXPECT_EQ(table_.letter_start['X' - 'A'], table_.letter_start['Y' - 'A']);
  EXPECT_EQ(std::string(table_.text + table_.letter_start['Z' - 'A']).substr(0, 11), "M-,ZACHARIA");
}

TEST_F(NameEquivTest, EquivalentsOfOneName) {
  struct Case {
    const char* name;
    int sex;
    bool use_table;
    bool with_initial;
    Names expected;
  } cases[] = {
      {"WILLIAM",
       kEquivMale,
       true,
       true,
       {"W", "WM", "WILLM", "WILL", "WILLY", "BILL", "BILLY", "B"}},
      {"WILLIAM", kEquivMale, true, false, {"WM", "WILLM", "WILL", "WILLY", "BILL", "BILLY"}},
      {"WILLIAM", kEquivFemale, true, false, {}},
      {"WILLIAM", kEquivMale, false, true, {"W"}},
      // A name met in several lines: what an earlier line gave is not given again.
      {"AUG",
       kEquivMale,
       true,
       false,
       {"AUGUSTUS", "AUGT", "GUS", "GUSSIE", "AUGUSTINE", "AUSTIN", "AUGUST"}},
      // Female lines are skipped for a male search; lines of either sex are not.
      {"ANN", kEquivMale, true, false, {}},
      {"ANN", kEquivFemale, true, false, {"ANNE", "ANNA", "ANNIE", "NANCY", "NAN", "NANNY"}},
      {"FRAN", kEquivFemale, true, false, {"FRANCIS", "FRA"}},
      {"FRAN", kEquivMale, true, false, {"FRANCIS", "FRA"}},
      {"ABCDEFGHIJKLMNOP", kEquivAnySex, true, true, {"A"}},
      {"1JOHN", kEquivAnySex, true, true, {}},
      {"QUENTIN", kEquivAnySex, true, true, {"Q"}},
      {"XAVIER", kEquivAnySex, true, false, {}},
      {"", kEquivAnySex, true, true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(All(c.name, c.sex, c.use_table, c.with_initial), c.expected)
        << c.name << " sex " << c.sex;
  }
  // A finished search stays finished.
  EXPECT_EQ(NameEquiv_Next(&table_, &search_, nullptr, kEquivMale, true, true), nullptr);
}

TEST_F(NameEquivTest, CallersTextIsBounded) {
  // No end line and no terminator; a name longer than a result holds.
  const char text[] = ",\0M-,JOHN,ABCDEFGHIJKLMNOPQRSTUVWXYZ,JACK,\0F-,JANE,JEAN";
  NameEquiv_Load(&table_, text, sizeof(text) - 1);
  EXPECT_EQ(table_.end_offset, sizeof(text) - 1);
  EXPECT_EQ(All("JOHN", kEquivAnySex, true, false), (Names{"ABCDEFGHIJKLMNO", "JACK"}));
  EXPECT_EQ(All("JANE", kEquivAnySex, true, false), (Names{}));  // its line never ends
  EXPECT_EQ(All("JEAN", kEquivAnySex, true, false), (Names{}));
}

}  // namespace
