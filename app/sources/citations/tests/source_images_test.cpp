// Pictures of source documents on the user's road: Source (216) on the Family Page's birth
// field, Add Image through the picture open dialog and the editor, the picture kept in the
// citation's image list and read out of the closed family file by python3-olefile and
// ImageMagick; View Image paging it in the viewer, whose Delete leaves the citation without
// images; Edit Master Sources (133) adding pictures to a stored source and to one not stored
// yet.
#include <gtest/gtest.h>

#include <string>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/program/frame/file_commands.h"
#include "app/program/tests/support/stored_picture.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/citations/tests/support/source_fixture.h"
#include "app/sources/src_images.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace source_test {
namespace {

constexpr int kCmdSource = 216;
constexpr int kCmdEditMasterSources = 133;
// The husband's birth date on the Family Page.
constexpr int kImagesBirthField = 112;
// The viewer's controls.
constexpr int kViewerDelete = 1113;
constexpr int kViewerZoom = 1004;
constexpr int kViewerStatus = 1122;

class SourceImagesTest : public SourceFixture {
 protected:
  void SetUp() override {
    SourceFixture::SetUp();
    png_ = Path("register.png");
    ASSERT_EQ(std::system(
                  ("convert -size 120x90 gradient:sienna-ivory -swirl 60 '" + png_ + "'").c_str()),
              0);
  }
  // A button of the dialog on top pressed as a click arrives: through the dialog's own loop.
  static void Click(int id) {
    PostMessage(Top(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Ctl(id)));
  }
  // The origin (a file, chosen at the start), the picture open dialog given the file, then the
  // editor the picture passes through.
  void ChoosePicture(std::deque<std::function<void()>>& steps) {
    steps.push_back([] { DialogScript::PressOk(); });
    steps.push_back([&] {
      SetDlgItemText(GetActiveWindow(), edt1, png_.c_str());
      DialogScript::PressOk();
    });
    steps.push_back([] { DialogScript::PressOk(); });
  }
  std::uint32_t CitationImages(std::uint32_t person, std::uint32_t n) {
    std::uint32_t images = 0;
    Citation_GetNthInd(File(), person, IND_SOURCE_0, n, nullptr, nullptr, nullptr, nullptr, nullptr,
                       0, &images, kCitationListGeneral);
    return images;
  }
  std::uint32_t SourceImages(std::uint32_t source) {
    return MasterSource_ImageChain(File(), source);
  }
  std::string png_;
};

TEST_F(SourceImagesTest, AddImageOnANewCitationStoresThePictureAndViewImageShowsIt) {
  OpenCouple();
  Focus(kImagesBirthField);
  bool view_on = false;
  std::string viewer_caption, status, zoom;
  std::deque<std::function<void()>> steps;
  steps.push_back([&] {
    Put(kSrcTitle, "Parish register");
    Leave(kSrcPage);
    Put(kSrcPage, "p. 7");
    Leave(kSrcCitationText);
    Click(kSrcAddImage);
  });
  ChoosePicture(steps);
  steps.push_back([&] {
    view_on = On(kSrcViewImage);
    Click(kSrcViewImage);
  });
  steps.push_back([&] {
    char text[128] = {};
    GetWindowText(GetActiveWindow(), text, sizeof text);
    viewer_caption = text;
    GetDlgItemText(GetActiveWindow(), kViewerStatus, text, sizeof text);
    status = text;
    GetDlgItemText(GetActiveWindow(), kViewerZoom, text, sizeof text);
    zoom = text;
    DialogScript::PressOk();
  });
  steps.push_back([] { DialogScript::PressOk(); });
  {
    DialogScript user(std::move(steps));
    ASSERT_TRUE(Choose(kCmdSource));
    Pump();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_TRUE(view_on);
  EXPECT_NE(viewer_caption.find("(1 of 1)"), std::string::npos) << viewer_caption;
  // The source's title and the page, then the viewer's place in the list.
  EXPECT_EQ(status, "Parish register, p. 7: picture 1 of 1");
  EXPECT_NE(zoom, "0%");
  ASSERT_EQ(Count(1), 1u);
  const StoredCitation cited = Read(1, 1);
  EXPECT_EQ(cited.title, "Parish register");
  EXPECT_EQ(cited.page, "p. 7");
  const std::uint32_t chain = CitationImages(1, 1);
  ASSERT_EQ(SrcImages_ChainCount(File(), chain), 1u);
  const std::uint32_t picture = SrcImages_GetNth(File(), 0, chain, 0);
  EXPECT_EQ(Attch_GetType(File(), picture, ATTCH_TYPE), 3);
  EXPECT_EQ(Attch_GetLong(File(), picture, ATTCH_WIDTH), 120u);

  // The picture in the closed file, read by an independent reader, is the one chosen.
  const std::string family = file_path_, out = Path("stored.jpg");
  Frame_CloseFile(frame_, true);
  ASSERT_EQ(StoredPictureStreams(family, out), 1);
  EXPECT_LT(PictureDistance(png_, out), 0.03);
}

TEST_F(SourceImagesTest, DeletingTheLastPictureInTheViewerLeavesTheCitationWithoutImages) {
  std::uint32_t picture = 0;
  OpenCouple([&] {
    const std::uint32_t census = Source("Census 1881");
    picture = Picture_InsertFileByName(opened_, png_.c_str(), nullptr, 2);
    std::uint32_t chain = 0;
    SrcImages_AddUnique(opened_, census, &chain, picture);
    ASSERT_TRUE(Citation_SetInd(opened_, 1, IND_SOURCE_0, census, u"", u"f. 12", u"", u"", 0, chain,
                                kCitationListGeneral));
  });
  ASSERT_NE(picture, 0u);
  ASSERT_NE(CitationImages(1, 1), 0u);
  bool view_before = false, view_after = true;
  std::deque<std::function<void()>> steps;
  steps.push_back([&] {
    view_before = On(kSrcViewImage);
    Click(kSrcViewImage);
  });
  steps.push_back([] { PostMessage(GetActiveWindow(), WM_COMMAND, kViewerDelete, 0); });
  steps.push_back([] { DialogScript::PressOk(); });
  steps.push_back([&] {
    view_after = On(kSrcViewImage);
    Press(IDOK);
  });
  {
    DialogScript user(std::move(steps));
    Source_Box(File(), 1, 0, IND_DATE_0, 0, Page(), frame_, nullptr, nullptr, 0, 0);
  }
  EXPECT_TRUE(view_before);
  EXPECT_FALSE(view_after);
  // Yes to "take it out of the source's pictures".
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], 6195)) << boxes_[0];
  // The citation names no list any more: none that was freed.
  EXPECT_EQ(CitationImages(1, 1), 0u);
  EXPECT_FALSE(Attch_IsAttch(File(), picture));
  EXPECT_EQ(Read(1, 1).page, "f. 12");
}

TEST_F(SourceImagesTest, TheEditorAddsPicturesToAStoredSourceAndToOneNotStoredYet) {
  std::uint32_t census = 0;
  OpenCouple([&] { census = Source("Census 1881"); });
  bool view_before = true, view_after = false;
  std::deque<std::function<void()>> steps;
  steps.push_back([&] {
    view_before = On(kSrcViewImage);
    Click(kSrcAddImage);
  });
  ChoosePicture(steps);
  steps.push_back([&] {
    view_after = On(kSrcViewImage);
    Click(kSrcNew);
  });
  steps.push_back([&] {
    Put(kSrcTitle, "Parish register");
    Leave(kSrcAuthor);
    Click(kSrcAddImage);
  });
  ChoosePicture(steps);
  steps.push_back([] { Press(IDOK); });
  {
    DialogScript user(std::move(steps));
    ASSERT_TRUE(Choose(kCmdEditMasterSources));
    Pump();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_FALSE(view_before);
  EXPECT_TRUE(view_after);
  ASSERT_EQ(SourceCount(), 2u);
  EXPECT_EQ(SrcImages_ChainCount(File(), SourceImages(census)), 1u);
  const std::u16string parish = u"Parish register";
  const std::uint32_t made = MasterSource_FindByTitle(File(), parish.c_str());
  ASSERT_NE(made, 0u);
  const std::uint32_t chain = SourceImages(made);
  ASSERT_EQ(SrcImages_ChainCount(File(), chain), 1u);
  EXPECT_EQ(Attch_GetType(File(), SrcImages_GetNth(File(), 0, chain, 0), ATTCH_TYPE), 3);
}

}  // namespace
}  // namespace source_test
