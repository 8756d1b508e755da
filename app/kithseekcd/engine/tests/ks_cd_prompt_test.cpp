// The CD search's prompt on real CDs in the drive layer's CD drive: a fitting disc taken without
// a word, each unfitting one met with its message (the label in it), a disc changed from within
// the message box, and Cancel confirmed or not.
#include "app/kithseekcd/engine/ks_cd_prompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "platform/win/message_box.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

class KsCdPromptTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::string message;
    ASSERT_TRUE(TestCd_MakeNameCd(scratch_ / "first", TestCdFiles{}, &message)) << message;
    ASSERT_TRUE(TestVolumeCd(second_, 3, &message)) << message;
    ASSERT_TRUE(TestCd_MakeArchiveCd(scratch_ / "archive", 77, 3, 2, TestCdFiles{}, &message))
        << message;
  }
  void TearDown() override {
    if (index_ != nullptr) AdbIndex_Close(&index_);
    drive_.reset();
    Kithseek_StopEngine();
    ProgramTest::TearDown();
  }
  void Insert(const std::string& disc) {
    if (drive_ == nullptr) {
      drive_ = std::make_unique<TestCdDrive>(disc, "DISC");
    } else {
      drive_->Insert(disc, "DISC");
    }
  }
  std::string First() const { return scratch_ / "first/cd"; }
  std::string Second() const { return second_ / "cd"; }
  std::string Archive() const { return scratch_ / "archive"; }
  // The prompt's answer; the texts shown go to shown.
  int Prompt(std::uint32_t edition, std::uint32_t disc, std::vector<int> answers,
             std::vector<std::string>* shown) {
    answers_ = std::move(answers);
    int answer = -1;
    EXPECT_EQ(Raised([&] {
                answer = KsCd_Prompt(nullptr, main_, &index_, nullptr, 0, edition, disc,
                                     "Census, names H to O");
              }),
              0);
    for (const ShownBox& box : boxes_) shown->push_back(box.text);
    boxes_.clear();
    return answer;
  }

  ScratchFolder scratch_;
  ScratchFolder second_;
  std::unique_ptr<TestCdDrive> drive_;
  AdbIndex* index_ = nullptr;
};

bool says(const std::string& text, const char* words) {
  return text.find(words) != std::string::npos;
}

TEST_F(KsCdPromptTest, AFittingDiscIsTakenWithoutAWord) {
  Insert(First());
  std::vector<std::string> shown;
  EXPECT_EQ(Prompt(19, 1, {}, &shown), 1);
  EXPECT_NE(index_, nullptr);
  EXPECT_EQ(KsCd_Number(index_), 1234);
  EXPECT_EQ(Prompt(0, 0, {}, &shown), 1) << "any disc of edition 6 or later";
  EXPECT_TRUE(shown.empty());
}

TEST_F(KsCdPromptTest, TheRightDiscPutInFromTheMessageIsTaken) {
  Insert(First());
  on_box_ = [&] { Insert(Second()); };
  std::vector<std::string> shown;
  EXPECT_EQ(Prompt(19, 2, {IDOK}, &shown), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(says(shown[0], "Put the Kithseek CD \"Census, names H to O\"")) << shown[0];
  EXPECT_EQ(KsCd_DiscPosition(index_), 2);
}

TEST_F(KsCdPromptTest, EachUnfittingDiscHasItsMessageUntilTheUserStops) {
  struct Case {
    const char* what;
    std::string disc;  // empty: no disc
    std::uint32_t edition;
    std::uint32_t wanted;
    std::vector<int> answers;
    std::vector<const char*> texts;
  };
  const Case cases[] = {
      {"another disc of the set, OK, then stop",
       First(),
       19,
       2,
       {IDOK, IDCANCEL, IDYES},
       {"Put the Kithseek CD", "another disc of this set", "stop the Kithseek search"}},
      {"another edition",
       First(),
       20,
       1,
       {IDCANCEL, IDYES},
       {"another edition", "stop the Kithseek search"}},
      {"no disc: No shows the message again",
       "",
       0,
       0,
       {IDCANCEL, IDNO, IDCANCEL, IDYES},
       {"Put a Kithseek name-index CD", "stop", "Put a Kithseek name-index CD", "stop"}},
      {"an archive CD, which answers",
       Archive(),
       0,
       0,
       {IDOK, IDCANCEL, IDYES},
       {"Put a Kithseek name-index CD", "is not a Kithseek name-index CD", "stop"}},
  };
  for (const Case& c : cases) {
    if (c.disc.empty()) {
      if (drive_ != nullptr) drive_->Eject();
    } else {
      Insert(c.disc);
    }
    std::vector<std::string> shown;
    EXPECT_EQ(Prompt(c.edition, c.wanted, c.answers, &shown), 0) << c.what;
    ASSERT_EQ(shown.size(), c.texts.size()) << c.what;
    for (std::size_t k = 0; k < shown.size(); ++k) {
      EXPECT_TRUE(says(shown[k], c.texts[k])) << c.what << ": " << shown[k];
    }
    EXPECT_EQ(index_, nullptr) << c.what << ": giving up leaves no index open";
  }
}

}  // namespace
