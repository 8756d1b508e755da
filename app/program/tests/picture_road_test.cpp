// Pictures on the user's road: Picture/Object > Insert Picture/Object chosen from the real menu,
// the picture open dialog given a PNG, the picture stored at the end of the current individual's
// scrapbook, and the stored stream taken out of the closed family file by python3-olefile and
// compared with the source by ImageMagick; Cancel and a read-only file storing nothing.
#include <gtest/gtest.h>

#include "app/program/frame/file_commands.h"
#include "app/program/frame/object_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/program/tests/support/stored_picture.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/common_dialog.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

class PictureRoadTest : public FrameFixture {};

TEST_F(PictureRoadTest, InsertPictureStoresTheChosenPngInTheScrapbook) {
  const std::string family = Path("pictures.gvx"), png = Path("garden.png"),
                    out = Path("stored.jpg");
  ASSERT_EQ(
      std::system(("convert -size 160x120 gradient:navy-gold -swirl 90 '" + png + "'").c_str()), 0);
  MakeFile(family, 2);
  OpenFile(family);
  Frame_SetSelection(frame_, 1, 0);
  bool typed = false;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_) return;
    // The editor the chosen picture passes through: kept as it is.
    if (GetDlgItem(dialog, 1107) != nullptr) {
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
      return;
    }
    if (typed) return;
    typed = true;
    SetDlgItemText(dialog, edt1, png.c_str());
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(Choose(kCmdInsertPicture));
  headless_set_idle_handler(nullptr);
  EXPECT_TRUE(typed);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  FamilyFile* file = State().current.file;
  const std::uint32_t attachment = Ind_GetAttach(file, 1, IND_ATTCHS, kAttachFirstScrapbook);
  ASSERT_NE(attachment, 0u);
  EXPECT_EQ(Attch_GetType(file, attachment, ATTCH_TYPE), 3);
  EXPECT_EQ(Attch_GetIndOwner(file, attachment, ATTCH_IND_OWNER), 1u);
  EXPECT_EQ(Attch_GetLong(file, attachment, ATTCH_WIDTH), 160u);
  Frame_CloseFile(frame_, true);

  // The picture stream, read by an independent reader, is the source within JPEG's loss.
  ASSERT_EQ(StoredPictureStreams(family, out), 1);
  EXPECT_LT(PictureDistance(png, out), 0.03);
  EXPECT_EQ(CommandOutput("identify -format '%w %h %m' '" + out + "'"), "160 120 JPEG");
}

// Pictures added one after the other from the Family Page: the first becomes the preferred
// picture of group sheets, labels, trees #1 and the home page, and stays so; the second takes
// only the preferred place still empty for it (trees #2), as the scrapbook's own Insert does.
TEST_F(PictureRoadTest, TheFirstPictureStaysThePreferredOneWhenASecondIsAdded) {
  const std::string family = Path("two.gvx");
  MakeFile(family, 1);
  OpenFile(family);
  Frame_SetSelection(frame_, 1, 0);
  const auto insert = [&](const std::string& name, const char* colour) {
    const std::string png = Path(name);
    EXPECT_EQ(std::system(("convert -size 40x30 xc:" + std::string(colour) + " '" + png + "'").c_str()),
              0);
    bool typed = false;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (dialog == nullptr || dialog == frame_) return;
      if (GetDlgItem(dialog, 1107) != nullptr || typed) {
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return;
      }
      typed = true;
      SetDlgItemText(dialog, edt1, png.c_str());
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(Choose(kCmdInsertPicture));
    headless_set_idle_handler(nullptr);
  };
  insert("first.png", "red");
  insert("second.png", "blue");
  FamilyFile* file = State().current.file;
  ASSERT_EQ(Ind_GetAttachCount(file, 1), 11u);
  const std::uint32_t first = Ind_GetAttach(file, 1, IND_ATTCHS, 10);
  const std::uint32_t second = Ind_GetAttach(file, 1, IND_ATTCHS, 11);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  // Positions 1-9: the note, group sheets, labels, trees #1-#3, the home page, two unused.
  const std::uint32_t expected[] = {0, first, first, first, second, 0, first, 0, 0};
  for (std::uint32_t p = 1; p <= 9; ++p)
    EXPECT_EQ(Ind_GetAttach(file, 1, IND_ATTCHS, p), expected[p - 1]) << "position " << p;
}

TEST_F(PictureRoadTest, CancelAndAReadOnlyFileStoreNothing) {
  const std::string family = Path("plain.gvx");
  MakeFile(family, 1);
  OpenFile(family);
  Frame_SetSelection(frame_, 1, 0);
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog != nullptr && dialog != frame_) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Command(kCmdInsertPicture);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(Ind_GetAttach(State().current.file, 1, IND_ATTCHS, kAttachFirstScrapbook), 0u);
  Frame_CloseFile(frame_, true);
  OpenFile(family, true);
  bool shown = false;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_) return;
    shown = true;
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Frame_InsertPicture(frame_, State()), 0u);
  headless_set_idle_handler(nullptr);
  EXPECT_FALSE(shown);
}

}  // namespace
