// Cancel in the progress box while relatives are marked, on the program's own templates with a
// main window and the manual clock: the user's click is seen at the next progress step of either
// phase, the marking ends with the silent error 101, its hash and working state are gone, the
// box's ranges are closed again, and the next marking runs as if nothing had happened.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/trees/pedigree/pedigree_start.h"
#include "app/trees/pedigree/relatives.h"
#include "app/trees/pedigree/relatives_internal.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/program_fixture.h"
#include "wrapper/wait_box.h"

namespace {

namespace fs = std::filesystem;

constexpr UINT kPing = WM_USER + 41;

class CancelTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartDataLayer();
    Pedigree_Start();
    const char* home = std::getenv("GENVORA_HOME");
    const fs::path dir = (home != nullptr ? fs::path(home) : fs::temp_directory_path()) / "cancel";
    fs::create_directories(dir);
    fs::remove(dir / "cancel.gvx");
    file_ = DB_CreateDefault((dir / "cancel.gvx").string().c_str());
    ASSERT_NE(file_, nullptr);
    // Ten generations of ancestors above the root, each ancestor with a few more children and
    // grandchildren: the first phase marks the 11 of the line, the second the rest.
    root_ = Fam_NewIndividual(file_, kSexMale);
    std::uint32_t at = root_;
    for (int g = 0; g < 10; ++g) {
      const std::uint32_t father = Fam_NewIndividual(file_, kSexMale);
      const std::uint32_t family = Fam_NewMarriage(file_);
      Fam_AttachSpouse(file_, father, family, 1, 1);
      Ind_AddToParents(file_, at, family, kParentLinkNatural, 0, 0);
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t child = Fam_NewIndividual(file_, kSexMale);
        Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
        const std::uint32_t grandchildren = Fam_NewMarriage(file_);
        Fam_AttachSpouse(file_, child, grandchildren, 1, 1);
        for (int j = 0; j < 3; ++j) {
          Ind_AddToParents(file_, Fam_NewIndividual(file_, kSexMale), grandchildren,
                           kParentLinkNatural, 0, 0);
        }
      }
      at = father;
    }
    WaitBox_InitStruct(&info_, &main_);
    ASSERT_NE(WaitBox_Create(&info_, main_), nullptr);
  }
  void TearDown() override {
    set_message_handler(nullptr);
    WaitBox_Forget(&info_);
    if (file_ != nullptr) DB_Close(file_);
    ProgramTest::TearDown();
  }

  // Marks the root's relatives inside an operation that has run long enough for the box to be
  // on screen and to pump messages at each step; the user clicks Cancel once `marked` people
  // carry the mark, and answers Yes to the question.
  ErrorCode MarkCancelledAt(std::uint32_t marked) {
    answers_ = {IDYES};
    // The user's hand: a message that comes back until the moment has come.
    set_message_handler(
        [this, marked](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
          if (message != kPing) return std::nullopt;
          if (DB_GetSlotValue(file_) >= marked) {
            info_.cancelled = 1;
          } else {
            PostMessage(main_, kPing, 0, 0);
          }
          return 0;
        });
    PostMessage(main_, kPing, 0, 0);
    WaitBox_Begin();
    tick_count_advance(2000);
    const ErrorCode code = Raised([&] { PedWalk_Mark(file_, root_, 0, 0, 0, false, false); });
    ranges_after_ = WaitBox_ActiveRanges();
    if (ranges_after_ > 0) WaitBox_End();
    set_message_handler(nullptr);
    return code;
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t root_ = 0;
  WaitBoxInfo info_{};
  int ranges_after_ = -1;
};

TEST_F(CancelTest, CancelInEitherPhaseEndsWith101AndFreesEverything) {
  const std::uint32_t everyone = 1 + 10 * (1 + 3 + 9);
  for (const std::uint32_t at : {1u, 20u, 100u}) {
    SCOPED_TRACE(at);
    boxes_.clear();
    EXPECT_EQ(MarkCancelledAt(at), kErrCancelled);
    ErrorClear();
    // Only the question was shown; 101 itself is silent.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, String_Load(kStringCancelQuestion));
    EXPECT_EQ(PedWalk_Hash(file_), nullptr);
    EXPECT_EQ(PedWalk_FindVisit(file_, root_, nullptr), nullptr);
    EXPECT_EQ(ranges_after_, 0);  // the error closed the box's ranges as it unwound
    EXPECT_EQ(ErrorNumJmpBuffers(), 0);
    // Stopped where the user clicked: what was marked so far stays marked.
    const std::uint32_t marked = DB_GetSlotValue(file_);
    EXPECT_GE(marked, at);
    EXPECT_LT(marked, everyone);
  }
  // The next marking runs through.
  EXPECT_EQ(PedWalk_Mark(file_, root_, 0, 0, 0, false, false), everyone);
  EXPECT_EQ(DB_GetSlotValue(file_), everyone);
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
}

}  // namespace
