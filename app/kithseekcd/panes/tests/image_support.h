// The record image page on a test CD of page images (support/image_cd.h): the real viewer with
// its panes (PanesTest) on it in drive D:.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/panes/archcd_image_page.h"
#include "app/kithseekcd/panes/tests/panes_fixture.h"
#include "app/kithseekcd/panes/tests/support/image_cd.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/shell/controls/flex_buttons.h"
#include "platform/win/input.h"

class ImagePageTest : public PanesTest {
 protected:
  void SetUp() override {
    PanesTest::SetUp();
    ImgVwr_RegisterClass();
    NFButton_RegisterClass();
  }

  void ImageCdInDrive(int count, const std::string& volume = "Parish registers",
                      bool copy_line = false, const std::vector<std::string>& contents = {}) {
    const std::string folder = scratch_ / ("images" + std::to_string(++cds_));
    std::string error;
    ASSERT_TRUE(ImageCd_Write(folder, count, volume, copy_line, contents, &error)) << error;
    Insert(folder);
  }

  // The viewer on the CD, its record tab shown: the image page.
  void ShowImagePage() {
    Create();
    ASSERT_EQ(record_->windowMode, kKsModeArchive);
    ASSERT_EQ(record_->recordStyle, 2);
    SelectTab(kRecordTabCode);
  }
  HWND Viewer() const { return GetDlgItem(record_->hwnd, kKsImageViewer); }
  // The blue of the page picture's first pixel: which page is loaded.
  int ShownBlue() const {
    if (record_->picture == nullptr || record_->picture->memory == nullptr) return -1;
    return static_cast<int>(record_->picture->memory->pixels[0] & 0xFF);
  }
  void Key(HWND window, WPARAM key) {
    SendMessage(window, WM_KEYDOWN, key, 0);
    Pump();
  }

  static constexpr int kRecordTabCode = 7;
};
