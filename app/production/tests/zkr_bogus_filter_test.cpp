// The bogus-entry filter: the built-in lists loaded from the program's resources with their
// self-tests, the flag reader, the bad-word scan's order and limit over a list of the test's
// own, and the fictional, animal and parent-age checks over tables of cases.
#include "app/production/zkr_bogus_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "app/production/tests/support/bogon_tree.h"
#include "app/production/zkr_strings.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"

namespace {

class BogusFilterTest : public BogonTreeTest {
 protected:
  void SetUp() override {
    BogonTreeTest::SetUp();
    ASSERT_EQ(Bogon_LoadBadWords(&bad_words_), kZkrNone);
    ASSERT_EQ(Bogon_LoadFictional(&fictional_), kZkrNone);
    ASSERT_EQ(Bogon_LoadAnimal(&animal_), kZkrNone);
  }
  void TearDown() override {
    Bogon_DestroyBadWords(&bad_words_);
    Bogon_DestroyFictional(&fictional_);
    Bogon_DestroyAnimal(&animal_);
    BogonTreeTest::TearDown();
  }
  static WordList* ListOf(const char* rows) {
    WordList* list = WordList_Create();
    list->LoadFromText(rows, std::strlen(rows));
    return list;
  }
  WordList* bad_words_ = nullptr;
  WordList* fictional_ = nullptr;
  AnimalCheck* animal_ = nullptr;
};

TEST_F(BogusFilterTest, TheBuiltInListsLoadWithTheirSelfTestsAndAreDestroyedOnce) {
  EXPECT_EQ(animal_->mature_female, 13);
  EXPECT_EQ(animal_->mature_male, 14);
  // Every animal word of the list, in the list's own upper case, is one in any case.
  for (const char* word : {"BITCH", "boar", "Yearling", "SHECAT", "tup"}) {
    EXPECT_EQ(Bogon_CheckAnimal(animal_, word), kBogonAnimal) << word;
  }
  EXPECT_EQ(Bogon_ScanWords(bad_words_, nullptr, "What a load of BULLSHIT", true), kBogonBadWord);

  EXPECT_EQ(Bogon_DestroyBadWords(&bad_words_), kZkrNone);
  EXPECT_EQ(bad_words_, nullptr);
  EXPECT_EQ(Bogon_DestroyBadWords(&bad_words_), kZkrBogonCant);
  EXPECT_EQ(Bogon_DestroyAnimal(&animal_), kZkrNone);
  EXPECT_EQ(Bogon_DestroyAnimal(&animal_), kZkrBogonCant);
  // The checks without their lists change nothing and say so.
  EXPECT_EQ(Bogon_ScanWords(nullptr, nullptr, "text", true), kZkrBogonCant);
  EXPECT_EQ(Bogon_CheckFictional(nullptr, "Robin Hood", 0), kZkrBogonCant);
  EXPECT_EQ(Bogon_CheckAnimal(nullptr, "sire"), kZkrBogonCant);
  EXPECT_EQ(Bogon_CheckParentAge(nullptr, file_, 1), kZkrBogonCant);
}

TEST_F(BogusFilterTest, AMissingListResourceFailsToLoadAndLeavesNoList) {
  WordList* list = reinterpret_cast<WordList*>(this);  // must be cleared
  EXPECT_EQ(Bogon_LoadList(21999, &list), kZkrBogonInit);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(Upper(Zkr_ErrorReference(kZkrBogonInit)), "RCDATA 21999");
}

TEST_F(BogusFilterTest, TheMatureAgesComeFromTheSettings) {
  Ini_PutInt("Options", "ZKRanimal_MatureFemale", 16);
  Ini_PutInt("Options", "ZKRanimal_MatureMale", 18);
  AnimalCheck* check = nullptr;
  ASSERT_EQ(Bogon_LoadAnimal(&check), kZkrNone);
  Ini_PutString("Options", "ZKRanimal_MatureFemale", nullptr);
  Ini_PutString("Options", "ZKRanimal_MatureMale", nullptr);
  EXPECT_EQ(check->mature_female, 16);
  EXPECT_EQ(check->mature_male, 18);
  Bogon_DestroyAnimal(&check);
}

TEST(BogonParseFlag, ReadsTheHexNumberAtTheFirstLetterOrDigit) {
  const struct {
    const char* text;
    std::uint32_t flag;
  } cases[] = {{",0\r\n", 0}, {",1\r\n", 1}, {",01\r\n", 1}, {" , 1F\r\n", 0x1F},
               {",10", 16},   {"", 0},       {",\r\n", 0},   {",x1", 0}};
  for (const auto& c : cases) EXPECT_EQ(Bogon_ParseFlag(c.text), c.flag) << c.text;
}

TEST_F(BogusFilterTest, TheScanCollectsEntriesFromTheEndOfTheText) {
  WordList* list = ListOf("ape,0\r\nbig ape,0\r\nrude,0\r\nvery rude words,0\r\n");
  char matches[kBogonMatchSize];
  // Runs of one and two words from the end: "ape rude" "rude" "big ape" "ape" "a big" "big" ...
  EXPECT_EQ(Bogon_ScanWords(list, matches, "a big ape said rude", false), kBogonBadWord);
  EXPECT_STREQ(matches, "rude, big ape, ape");
  // Punctuation ends a word as a blank does.
  EXPECT_EQ(Bogon_ScanWords(list, matches, "A big-ape, (rude).", false), kBogonBadWord);
  EXPECT_STREQ(matches, "rude, big ape, ape");
  EXPECT_EQ(Bogon_ScanWords(list, matches, "a big ape said rude", true), kBogonBadWord);
  EXPECT_STREQ(matches, "rude");
  EXPECT_EQ(Bogon_ScanWords(list, nullptr, "a big ape said rude", false), kBogonBadWord);
  // A three-word entry is never a run of the scan.
  EXPECT_EQ(Bogon_ScanWords(list, matches, "very rude words", false), kBogonBadWord);
  EXPECT_STREQ(matches, "rude");
  EXPECT_EQ(Bogon_ScanWords(list, matches, "no such", false), kBogonClean);
  EXPECT_STREQ(matches, "");
  EXPECT_EQ(Bogon_ScanWords(list, matches, "", false), kBogonClean);
  EXPECT_EQ(Bogon_ScanWords(list, matches, nullptr, false), kBogonClean);
  WordList_Destroy(list);
}

TEST_F(BogusFilterTest, TheMatchedEntriesStopBeforeTheyPass512Bytes) {
  // Entries of 15 characters take 17 bytes each with their separator: 30 fit, the 31st not.
  WordList* list = ListOf("abcdefghijklmno,0\r\n");
  std::string text;
  for (int i = 0; i < 40; ++i) text += "abcdefghijklmno ";
  char matches[kBogonMatchSize + 16];
  std::memset(matches, 'x', sizeof matches);
  EXPECT_EQ(Bogon_ScanWords(list, matches, text.c_str(), false), kBogonBadWord);
  std::string expected = "abcdefghijklmno";
  for (int i = 1; i < 30; ++i) expected += ", abcdefghijklmno";
  EXPECT_EQ(std::string(matches), expected);
  EXPECT_EQ(matches[kBogonMatchSize], 'x');  // nothing written past the 512 bytes
  WordList_Destroy(list);
}

TEST_F(BogusFilterTest, FictionalAndFamousNames) {
  const struct {
    const char* name;
    std::uint16_t born;
    std::int32_t result;
  } cases[] = {
      {"Sherlock Holmes", 1854, kBogonFictional},
      {"ROBIN  HOOD", 0, kBogonFictional},            // case and blanks do not matter
      {"Julius Caesar", 0, kBogonFamous},             // no birth year
      {"William the Conqueror", 1399, kBogonFamous},  // a whole name of three words
      {"William the Conqueror", 1400, kBogonClean},
      {"Abraham Lincoln", 1809, kBogonClean},
      {"Abraham Lincoln", 0xFFFF, kBogonClean},  // the year is read unsigned
      {"John Quill", 0, kBogonClean},
      {"Robin", 0, kBogonClean},
      {"", 0, kBogonClean},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bogon_CheckFictional(fictional_, c.name, c.born), c.result)
        << c.name << " " << c.born;
  }
}

TEST_F(BogusFilterTest, AnimalWordsInNames) {
  const struct {
    const char* name;
    std::int32_t result;
  } cases[] = {
      {"sire", kBogonAnimal},
      {"Rex the Dog", kBogonAnimal},
      {"Star Mare", kBogonAnimal},
      {"daughter 1", kBogonClean},
      {"son 2", kBogonClean},
      {"child 3", kBogonClean},
      {"Catherine Dogget", kBogonClean},  // words, not parts of words
      {"", kBogonClean},
  };
  for (const auto& c : cases) EXPECT_EQ(Bogon_CheckAnimal(animal_, c.name), c.result) << c.name;
}

TEST_F(BogusFilterTest, ParentsYoungerThanTheMatureAgesOfTheirSex) {
  const struct {
    int sex;
    int parent_born;  // 0: no birth
    int child_born;   // 0: no birth
    std::int32_t result;
  } cases[] = {
      {kSexFemale, 1900, 1912, kBogonParentAge},  // a mother of 12
      {kSexFemale, 1900, 1913, kBogonClean},
      {kSexMale, 1900, 1913, kBogonParentAge},  // a father of 13
      {kSexMale, 1900, 1914, kBogonClean},
      {kSexUnknown, 1900, 1913, kBogonParentAge},  // not female: the male age
      {kSexMale, 0, 1901, kBogonClean},            // a parent without a birth year
      {kSexMale, 1900, 0, kBogonClean},            // a child without one
  };
  for (const auto& c : cases) {
    const std::uint32_t parent = Person("Pat Quill", c.sex, c.parent_born);
    const std::uint32_t older =
        Person("Older Quill", 0, c.parent_born != 0 ? c.parent_born + 30 : 0);
    const std::uint32_t child = Person("Kit Quill", 0, c.child_born);
    Family(c.sex == kSexFemale ? 0 : parent, c.sex == kSexFemale ? parent : 0, {older, child});
    EXPECT_EQ(Bogon_CheckParentAge(animal_, file_, parent), c.result)
        << c.sex << " " << c.parent_born << " " << c.child_born;
  }
  // A child with a range of years does not count; a second marriage's young child does.
  const std::uint32_t father = Person("Sam Reed", kSexMale, 1800);
  const std::uint32_t ranged = Person("Range Reed");
  const PackedDate range = DateRangeSet(1805, 1810, kDateYearRange);
  Ind_SetFactDate(file_, ranged, IND_DATE_0, date_low(range), date_high(range));
  Family(father, 0, {ranged});
  EXPECT_EQ(Bogon_CheckParentAge(animal_, file_, father), kBogonClean);
  Family(father, 0, {Person("Late Reed", 0, 1840)});
  EXPECT_EQ(Bogon_CheckParentAge(animal_, file_, father), kBogonClean);
  Family(father, 0, {Person("Young Reed", 0, 1812)});
  EXPECT_EQ(Bogon_CheckParentAge(animal_, file_, father), kBogonParentAge);
}

TEST(BogonPrefKeyName, NamesTheLabelAndSalutationTexts) {
  ZkrStringLib_Load();
  const struct {
    int index;
    int kind;
    const char* name;
  } cases[] = {
      {0, kBogonPrefLabel, "LABELPREFS_FACT1"},
      {12, kBogonPrefLabel, "LABELPREFS_FACT13"},
      {13, kBogonPrefLabel, "LABELPREFS_MRG_FACT"},
      {20, kBogonPrefLabel, "LABELPREFS_IN"},
      {21, kBogonPrefLabel, "LABELPREFS_LDSFORMAT"},
      {0, kBogonPrefSalutation, "SALUTATIONS_MALE_MARRIED"},
      {5, kBogonPrefSalutation, "SALUTATIONS_FEMALE_CHILDREN"},
  };
  char name[kZkrStringSize];
  for (const auto& c : cases) {
    Bogon_PrefKeyName(c.index, name, c.kind);
    EXPECT_STREQ(name, c.name) << c.index << " " << c.kind;
  }
  const std::string unknown = Zkr_String(kZkrTextNoReference);
  for (const auto& [index, kind] :
       {std::pair{22, 0}, std::pair{6, 1}, std::pair{-1, 0}, std::pair{0, 2}}) {
    Bogon_PrefKeyName(index, name, kind);
    EXPECT_EQ(name, unknown) << index << " " << kind;
  }
  ZkrStringLib_Free();
}

}  // namespace
