// Match stars from a real report: the best class of each kind of match per individual, the
// threshold, a deleted individual's stars, a report too old to use; and the search progress's
// estimate and wording of a duration.
#include "app/kithseek/ks_stars.h"

#include <gtest/gtest.h>

#include <string>

#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_stars_hooks.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/stg_ref.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace ks_stars_test {

TEST(KsEstimate, ScoreClassesSearchEstimatesAndDurations) {
  const std::pair<double, int> classes[] = {{1.0, 5},   {0.9, 5},   {0.89, 4}, {0.8, 4},
                                            {0.4, 3},   {0.39, 2},  {0.1, 2},  {0.0, 1},
                                            {-0.95, 1}, {-0.96, 0}, {-1.0, 0}};
  for (const auto& [x, c] : classes) EXPECT_EQ(KsScore_Class(x), c) << x;
  EXPECT_EQ(KsFile_EstimateSeconds(100, 0, 0, 0), 585u);
  EXPECT_EQ(KsFile_EstimateSeconds(100, 0, 0, 1), 165u);
  EXPECT_EQ(KsFile_EstimateSeconds(100, 50, 25, 0), 270u);
  // Only a previous search with both its time and its size sets the pace.
  EXPECT_EQ(KsFile_EstimateSeconds(100, 50, 0, 1), 165u);
}

class KsDurationTest : public ::testing::Test {
 protected:
  void SetUp() override { String_Initialize(); }
  void TearDown() override { String_Uninitialize(); }
};

TEST_F(KsDurationTest, HoursAndMinutesInWordsPastAMonth) {
  struct Case {
    std::int64_t seconds;
    unsigned id;
    const char* text;
  };
  const Case cases[] = {
      {59, 5064, "less than a minute"},
      {120, 5066, "about 2 minutes"},
      {3660, 5068, "about 1 hour and 1 minute"},
      {7200, 5070, "about 2 hours"},
      {7322, 5072, "about 2 hours and 2 minutes"},
      // 40 days are 960 hours, not the 9th of February.
      {40 * 86400 + 60, 5071, "about 960 hours and 1 minute"},
  };
  for (const Case& c : cases) {
    char out[100] = "";
    EXPECT_EQ(KsFile_FormatDuration(c.seconds, out, sizeof out), c.id) << c.seconds;
    EXPECT_STREQ(out, c.text) << c.seconds;
  }
  char out[8] = "keep";
  EXPECT_EQ(KsFile_FormatDuration(-1, out, sizeof out), 0u);
  EXPECT_STREQ(out, "keep");
}

constexpr std::uint32_t kVolume = 4;  // listed, no record ids

class KsStarsTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    KsReport_Start();
    KsStars_Start();
    path_ = Path("stars.gvx");
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    for (int k = 0; k < 10; ++k) {
      const std::uint32_t id = Ind_Create(file_);
      if (k == 0) first_ = id;
    }
    Undo_Begin(file_, 0);
    TestVolumeTable(&volumes_.t, TestVolumes(5));
    KsFile_Construct(&ks_);
    ASSERT_EQ(KsFile_Open(&ks_, file_, &volumes_.t, 1, kKsOpenAll), 0);
    Ini_PutString("Preferences", "KithseekNumStars", nullptr);
  }
  void TearDown() override {
    KsFile_Close(&ks_);
    if (file_ != nullptr) DB_Close(file_);
    KsStars_Stop();
    KsReport_Stop();
    FamilyFileTest::TearDown();
  }
  // A match of the individual with the score and the flags given.
  void Match(std::uint32_t k, double score, std::uint32_t flags, const char* last = "B") {
    const std::uint32_t n = KsFile_AddMatch(&ks_, Ind(k), kVolume, 0, 0, 0, "A", last);
    std::uint32_t* word = KsFile_MatchWord(&ks_, n);
    *word = (*word & ~(0xFu << kKsWordScoreShift) & ~(kKsWordNew | kKsWordChecked)) |
            KsScore_ToNibble(score) << kKsWordScoreShift | flags;
    ks_.changed = 1;
  }
  void Save(bool searched = true) {
    if (searched) KsFile_SetHeader32(&ks_, kKsHdrMethodSearchSize, 10);
    if (searched) KsFile_SetHeader32(&ks_, kKsHdrMethodDuration, 30);
    KsFile_Rewrite(&ks_);
    KsFile_FreeCache(file_);
  }
  std::uint32_t Ind(std::uint32_t k) const { return first_ + k; }

  std::string path_;
  FamilyFile* file_ = nullptr;
  std::uint32_t first_ = 0;
  TestTable volumes_;
  KsFile ks_;
};

TEST_F(KsStarsTest, TheBestUncheckedMatchAgainstTheThresholdGivesTheStars) {
  Match(0, 0.85, kKsWordNew);                   // new, class 4
  Match(1, 0.85, 0);                            // old, class 4
  Match(2, 0.85, kKsWordChecked | kKsWordNew);  // checked
  Match(3, -1.0, kKsWordNew);                   // class 0: no entry
  Match(4, 0.5, kKsWordNew);                    // class 3, below the threshold
  Match(4, 0.95, 0, "C");                       // old, class 5
  Save();
  const int expected[] = {3, 2, 1, 0, 2, 0};
  for (std::uint32_t k = 0; k < 6; ++k)
    EXPECT_EQ(KsFile_MatchStars(file_, Ind(k)), expected[k]) << k;
  EXPECT_EQ(KsFile_MatchStars(file_, 0), 0);
  EXPECT_EQ(KsFile_MatchStars(file_, 999999), 0);
  EXPECT_EQ(KsFile_IsUsable(file_), 1);
  // A lower threshold lets class 3 count, from the cache's next build.
  Ini_PutInt("Preferences", "KithseekNumStars", 3);
  KsFile_FreeCache(file_);
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(4)), 3);
  Ini_PutString("Preferences", "KithseekNumStars", nullptr);
  KsFile_FreeCache(file_);
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 3);
  // Once the user checked them and the cache is rebuilt: one star.
  for (std::uint32_t n = KsFile_NextMatch(&ks_, kKsNoMatch); n != kKsNoMatch;
       n = KsFile_NextMatch(&ks_, n)) {
    KsFile_SetMatchChecked(&ks_, n, true);
  }
  KsFile_SaveFlags(&ks_);
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 3) << "the cache is kept until it is freed";
  KsFile_FreeCache(file_);
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 1);
}

TEST_F(KsStarsTest, ADeletedIndividualLosesItsStars) {
  Match(0, 0.95, kKsWordNew);
  Match(1, 0.95, kKsWordNew);
  Save();
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 3);
  Ind_Delete(file_, Ind(0));
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 0);
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(1)), 3);
}

TEST_F(KsStarsTest, NoReportAnOldLayoutOrNoSearchGiveNoUsableReport) {
  EXPECT_EQ(KsFile_IsUsable(file_), 0);
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 0);
  KsFile_FreeCache(file_);
  Match(0, 0.95, kKsWordNew);
  Save(false);
  EXPECT_EQ(KsFile_IsUsable(file_), 0) << "no search recorded";
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 3);
  KsFile_ReleaseStream(&ks_);
  const auto put_header = [&](std::uint32_t offset, std::uint32_t value) {
    StgRef<IStream> stream(Stream_Open(file_, kKsStreamName));
    ASSERT_TRUE(stream);
    std::uint8_t word[4];
    Le_Put32(word, 0, value);
    stream->Seek(static_cast<LARGE_INTEGER>(offset), STREAM_SEEK_SET, nullptr);
    ULONG put = 0;
    stream->Write(word, 4, &put);
  };
  // The same report stored as layout 4.
  put_header(kKsHdrLayout, 4);
  KsFile_FreeCache(file_);
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 0);
  EXPECT_EQ(KsFile_IsUsable(file_), 0);
  // Layout 5 again, but its INDLIST counts more entries than it holds: damaged, no stars.
  put_header(kKsHdrLayout, 5);
  KsFile_FreeCache(file_);
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 3);
  put_header(kKsHdrIndListCount, 7);
  KsFile_FreeCache(file_);
  EXPECT_EQ(KsFile_MatchStars(file_, Ind(0)), 0);
}

}  // namespace ks_stars_test
