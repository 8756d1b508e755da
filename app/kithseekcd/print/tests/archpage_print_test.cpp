// The print view's pages and captions on a CD of page images: one page per marked image in the
// set's order, the page shown when nothing is marked, and the caption's texts from the CD (the
// volume's cut at its 128-character field).
#include "app/kithseekcd/print/archpage_print.h"

#include <gtest/gtest.h>

#include <string>

#include "app/kithseekcd/panes/tests/image_support.h"

namespace {

TEST_F(ImagePageTest, PagesFollowTheMarkedImagesOrTheShownPage) {
  ImageCdInDrive(4);
  ShowImagePage();
  int index = -1;
  std::int32_t entry = -1;
  EXPECT_EQ(ArchPage_PageCount(record_.get()), 1u);
  ASSERT_TRUE(ArchPage_EntryOfPage(record_.get(), 1, &index, &entry));
  EXPECT_EQ(entry, record_->recordPos2);
  // Marks on the third page, then the first: printed in entry order, one each.
  Key(record_->hwnd, VK_NEXT);
  Key(record_->hwnd, VK_NEXT);
  const std::int32_t third = record_->recordPos2;
  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdSelectEntry, 0);
  Key(record_->hwnd, VK_PRIOR);
  Key(record_->hwnd, VK_PRIOR);
  const std::int32_t first = record_->recordPos2;
  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdSelectEntry, 0);
  EXPECT_EQ(ArchPage_PageCount(record_.get()), 2u);
  ASSERT_TRUE(ArchPage_EntryOfPage(record_.get(), 1, &index, &entry));
  EXPECT_EQ(entry, first);
  EXPECT_EQ(index, record_->idxRecord);
  ASSERT_TRUE(ArchPage_EntryOfPage(record_.get(), 2, &index, &entry));
  EXPECT_EQ(entry, third);
  EXPECT_FALSE(ArchPage_EntryOfPage(record_.get(), 3, &index, &entry));
}

TEST_F(ImagePageTest, TheCaptionNamesTheCdTheVolumeItsItemAndTheDate) {
  ImageCdInDrive(1);
  ShowImagePage();
  const std::string text =
      ArchPage_CaptionText(record_.get(), record_->idxRecord, record_->recordPos2);
  EXPECT_EQ(text.rfind("Data CD 5678: ", 0), 0u) << text;
  EXPECT_NE(text.find("Parish registers, Book 1.  Film 1234  Printed "), std::string::npos) << text;
  // A volume name past its field is cut there.
  Destroy();
  const std::string long_name(300, 'v');
  ImageCdInDrive(1, long_name);
  ShowImagePage();
  const std::string cut =
      ArchPage_CaptionText(record_.get(), record_->idxRecord, record_->recordPos2);
  EXPECT_NE(cut.find(std::string(kKsVolumeNameSize - 1, 'v') + ", Book 1"), std::string::npos)
      << cut;
  EXPECT_EQ(std::string(record_->volumeName).size(), static_cast<std::size_t>(kKsVolumeNameSize - 1));
}

}  // namespace
