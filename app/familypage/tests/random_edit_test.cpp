// The random-edit self-test: its generator against the published sequence of that generator, the
// log heads, the companion paths and the refusal to name the family file itself, and a seeded
// run through the frame's command 706 on a generated family file, whose checks, copy and final
// mend are read back.
#include "app/familypage/random_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/familypage/tests/people_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "bench/family_gen.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

using fpage_test::FamilyPagePeopleTest;

TEST(RandomEditGenerator, DrawsThePublishedSequenceAndNothingForAnEmptyRange) {
  // The published first outputs of this linear congruential generator for seed 1.
  RandomEdit_Seed(1);
  std::vector<int> draws;
  for (int i = 0; i < 10; ++i) draws.push_back(RandomEdit_Draw());
  EXPECT_EQ(draws,
            (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));

  // The ranges are built from those draws: Next takes one, Next32 three.
  RandomEdit_Seed(1);
  EXPECT_EQ(RandomEdit_Next(1, 5), 1 + 41 % 5);
  const std::uint32_t v = (18467u << 17) | (6334u << 2) | (26500u >> 13);
  EXPECT_EQ(RandomEdit_Next32(1, 999), 1 + v % 999);
  // An empty range gives its low end and leaves the sequence where it was.
  EXPECT_EQ(RandomEdit_Next(10, 9), 10);
  EXPECT_EQ(RandomEdit_Next(10, 3), 10);
  EXPECT_EQ(RandomEdit_Next32(1, 0), 1u);
  EXPECT_EQ(RandomEdit_Draw(), 19169);
}

TEST(RandomEditLog, HeadsAndCompanionPaths) {
  struct Head {
    std::uint32_t step;
    int wday, mon, mday, hour, min, sec, ms;
    const char* expected;
  };
  const Head heads[] = {
      {42, 0, 11, 13, 22, 51, 53, 123, "00000042 Sun Dec 13 22:51:53.123:"},
      {7, 1, 2, 3, 9, 5, 3, 4, "00000007 Mon Mar  3 09:05:03.004:"},  // the day padded
      {0, 6, 0, 31, 0, 0, 0, 999, "00000000 Sat Jan 31 00:00:00.999:"},
  };
  for (const Head& h : heads) {
    std::tm t{};
    t.tm_wday = h.wday;
    t.tm_mon = h.mon;
    t.tm_mday = h.mday;
    t.tm_hour = h.hour;
    t.tm_min = h.min;
    t.tm_sec = h.sec;
    EXPECT_EQ(RandomEdit_LogHead(h.step, t, h.ms), h.expected);
  }

  // From the stem, whatever the name ends in: never a cut name, never the family file.
  struct Paths {
    const char* family;
    const char* log;
    const char* copy;
  };
  const Paths paths[] = {
      {"/d/Family.gvx", "/d/Family.STS", "/d/Family.GVR"},
      {"/d.x/Family", "/d.x/Family.STS", "/d.x/Family.GVR"},  // no extension: nothing cut
      {"/d/ab", "/d/ab.STS", "/d/ab.GVR"},                    // shorter than an extension
      {"/d/Family.STS", "/d/Family.STS", "/d/Family.GVR"},    // refused by the test
  };
  for (const Paths& p : paths) {
    EXPECT_EQ(RandomEdit_LogPath(p.family), p.log);
    EXPECT_EQ(RandomEdit_SnapshotPath(p.family), p.copy);
  }
}

class RandomEditTest : public FamilyPagePeopleTest {
 protected:
  void TearDown() override {
    Ini_PutString("RandomEdit", nullptr, nullptr);
    FamilyPagePeopleTest::TearDown();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The lines of a message: its text up to its first argument, after a line's head.
  static int Lines(const std::string& log, unsigned id) {
    std::string text = String_Load(id);
    text = ":" + text.substr(0, text.find('%'));
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
      ++n;
    }
    return n;
  }
};

// Without a seed nothing happens; a family file whose name the log would take is refused and
// left whole.
TEST_F(RandomEditTest, NoSeedOrAFileTheLogWouldReplace) {
  FamilyFile* file = Build("Family.gvx");
  const std::uint32_t m = Couple(file, Person(file, 1, "Ann Seed"), Person(file, 2, "Bea Seed"));
  Open(file);
  Show(m, kFpHusbandName);
  Run(706);
  EXPECT_TRUE(boxes_.empty()) << Said();
  Ini_PutInt("RandomEdit", "Seed", 0);
  Run(706);
  EXPECT_TRUE(boxes_.empty()) << Said();
  EXPECT_FALSE(std::filesystem::exists(Path("Family.STS")));

  // The open dialog takes family files by their extension, but a file named otherwise can come
  // from elsewhere (the command line, a restore): the page is pointed at one for the test.
  const std::string named = Path("Named.STS");
  FamilyFile* other = DB_CreateDefault(named.c_str());
  ASSERT_NE(other, nullptr);
  DB_Close(other);
  other = DB_OpenPath(named.c_str(), nullptr);
  ASSERT_NE(other, nullptr);
  const auto size = std::filesystem::file_size(named);
  FamPageState* r = Record();
  FamilyFile* shown = r->owner->file;
  r->owner->file = other;
  // No field keeps the focus: the box closing would give it back, and the field would read its
  // person from the file pointed at, which does not hold it.
  SetFocus(nullptr);
  Ini_PutInt("RandomEdit", "Seed", 5);
  boxes_.clear();
  RandomEdit_FamPage(r);
  r->owner->file = shown;
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(named), std::string::npos) << boxes_[0];
  EXPECT_EQ(r->randomEditRunning, 0);
  DB_Close(other);
  EXPECT_EQ(std::filesystem::file_size(named), size);
  EXPECT_FALSE(std::filesystem::exists(Path("Named.GVR")));
  CloseAndCheck();
}

// 1,000 seeded steps on a generated 2,000-person file: every check passes and leaves a copy that
// opens, every step has its line, and after the mend only the new mothers lack parents.
TEST_F(RandomEditTest, SeededRunOnAGeneratedFile) {
  path_ = Path("Random.gvx");
  MakeFamilyFile(path_, 2000, 7);
  OpenFile(path_);
  Pump();
  ASSERT_NE(Record(), nullptr);
  Ini_PutInt("RandomEdit", "Seed", 1234);
  Ini_PutInt("RandomEdit", "Operations", 1000);
  Ini_PutInt("RandomEdit", "CheckEvery", 100);
  Ini_PutInt("RandomEdit", "StartCheckingAt", 100);
  Run(706);
  EXPECT_EQ(Said(), std::string(String_Load(kStringReFinished)) + "|");
  EXPECT_EQ(Record()->randomEditRunning, 0);

  const std::string log = Read(Path("Random.STS"));
  EXPECT_EQ(Lines(log, kStringReCheckPassed), 10) << log.substr(0, 2000);
  EXPECT_EQ(Lines(log, kStringReCheckFailed), 0);
  EXPECT_EQ(log.find("00000000 "), 0u);
  EXPECT_NE(log.find("\r\n00000999 "), std::string::npos) << "a line for the last step";
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  // Steps of every kind ran, and the people commands ended their lines themselves.
  for (unsigned id : {kStringReDetachChild, kStringReDetachSpouse, kStringReUndo}) {
    EXPECT_GT(Lines(log, id), 0) << id;
  }
  EXPECT_EQ(log.find(String_Load(kStringReError)), std::string::npos);

  int version = 0;
  FamilyFile* copy = DB_OpenPath(Path("Random.GVR").c_str(), &version);
  ASSERT_NE(copy, nullptr) << "the copy kept after a good check opens";
  EXPECT_GT(Ind_InUseCount(copy), 1000u);
  DB_Close(copy);

  FamilyFile* file = File();
  int mothers = 0;
  for (std::uint32_t i = 1; i < Ind_Limit(file); ++i) {
    if (!Ind_IsLive(file, i) || Ind_GetParentsCount(file, i) != 0) continue;
    ++mothers;
    EXPECT_EQ(Ind_GetSex(file, i, IND_SEX), static_cast<unsigned>(kSexFemale)) << i;
    EXPECT_GT(Ind_GetMarriageCount(file, i), 0u) << i;
    EXPECT_EQ(Name(i), "") << i;
  }
  EXPECT_GE(mothers, 1);
  // Every first parent family has a parent, and none holds more than 99 children.
  for (std::uint32_t i = 1; i < Ind_Limit(file); ++i) {
    if (!Ind_IsLive(file, i) || Ind_GetParentsCount(file, i) == 0) continue;
    const std::uint32_t family = Ind_GetParents(file, i, 1);
    EXPECT_TRUE(Mrg_GetHusband(file, family) != 0 || Mrg_GetWife(file, family) != 0) << i;
    EXPECT_LE(Mrg_GetChildCount(file, family), 99u) << i;
  }
  CloseAndCheck();
}

}  // namespace
