// Edit > Copy in a view: the document recorded as a metafile picture with its border (every page
// stacked in page mode) and the kind's text on the clipboard; a view that copies no picture, and
// a drawing that fails, leave the text alone there. Publishing asks first.
#include "app/views/window/view_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/shell/internet/online_services.h"
#include "app/store/attachment.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/tests/support/box_grid_frame_fixture.h"
#include "app/views/window/view_cmd.h"
#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/global_memory.h"
#include "platform/win/metafile.h"
#include "platform/win/tests/support/canvas.h"
#include "platform/win/tests/support/clipboard_text.h"
#include "wrapper/tests/support/drawing_support.h"

namespace {

class ViewCopyTest : public BoxGridFrameTest {
 protected:
  void TearDown() override {
    clipboard_reset();
    BoxGridFrameTest::TearDown();
  }

  // The grid the view shows, built again.
  HWND Grid(std::uint32_t rows, std::uint32_t columns, std::uint32_t rows_per_page, int zoom) {
    HWND view = Show(kTree, zoom, false);
    BoxGridOptions& o = BoxGrid_Record(view)->options;
    o.rows = rows;
    o.columns = columns;
    o.rowsPerPage = rows_per_page;
    View_Rebuild(View_GetState(view));
    View_ApplyZoom(View_GetState(view), static_cast<std::uint16_t>(zoom));
    Repaint(view);
    return view;
  }
  static const BoxGridOptions& Options(HWND view) { return BoxGrid_Record(view)->options; }

  static void Copy(HWND view) { SendMessage(view, WM_COMMAND, kViewCmdCopy, 0); }

  static bool PictureThere() { return IsClipboardFormatAvailable(CF_METAFILEPICT) != FALSE; }

  // The copied picture played on a white canvas of `width` pixels (height to scale); the
  // logical point of the document maps to the pixel by Px / Py.
  struct Played {
    METAFILEPICT picture{};
    std::unique_ptr<Canvas> canvas;
    double scale = 0;  // pixels per document unit
    std::int32_t left = 0, top = 0;
    int Px(std::int32_t x) const { return static_cast<int>((x - left) * scale); }
    int Py(std::int32_t y) const { return static_cast<int>((y - top) * scale); }
  };
  static Played Play(const ViewState* v, int width) {
    Played p;
    EXPECT_TRUE(OpenClipboard(nullptr));
    const auto g = static_cast<HGLOBAL>(GetClipboardData(CF_METAFILEPICT));
    if (g != nullptr) {
      p.picture = *static_cast<const METAFILEPICT*>(GlobalLock(g));
      GlobalUnlock(g);
    }
    const std::int32_t units_w = static_cast<std::int32_t>(v->docWidth) + 2 * kViewCopyBorder;
    const std::int32_t units_h = static_cast<std::int32_t>(v->docHeight) + 2 * kViewCopyBorder;
    p.scale = static_cast<double>(width) / units_w;
    const int height = static_cast<int>(units_h * p.scale);
    p.left = v->docOriginX - kViewCopyBorder;
    p.top = v->docOriginY - kViewCopyBorder;
    p.canvas = std::make_unique<Canvas>(width, height, kWhite);
    HDC dc = p.canvas->dc();
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, width, height, nullptr);
    SetViewportExtEx(dc, width, height, nullptr);
    if (p.picture.hMF != nullptr) {
      EXPECT_TRUE(PlayMetaFile(dc, p.picture.hMF));
    }
    CloseClipboard();
    return p;
  }
};

TEST_F(ViewCopyTest, CopyPutsTheDrawnDocumentAndTheTextOnTheClipboard) {
  HWND view = Grid(2, 3, 0, 50);
  const ViewState* v = View_GetState(view);
  Copy(view);

  EXPECT_EQ(ClipboardText(), "1\t2\t3\r\n4\t5\t6\r\n");
  ASSERT_TRUE(PictureThere());
  const Played p = Play(v, 600);
  // The picture declares the document's size at 2400 units to the inch, in 0.01 mm.
  EXPECT_EQ(p.picture.mm, MM_ANISOTROPIC);
  EXPECT_EQ(p.picture.xExt, static_cast<LONG>(v->docWidth * 2540 / 2400));
  EXPECT_EQ(p.picture.yExt, static_cast<LONG>(v->docHeight * 2540 / 2400));
  // Every box is drawn whole, whatever part of the document the window shows, with white gaps.
  const BoxGridOptions& o = Options(view);
  for (std::uint32_t row = 0; row < o.rows; ++row) {
    for (std::uint32_t column = 0; column < o.columns; ++column) {
      SCOPED_TRACE(testing::Message() << "box " << row << "," << column);
      const RECT box = BoxGrid_BoxRect(o, row, column);
      EXPECT_EQ(p.canvas->At(p.Px((box.left + box.right) / 2), p.Py((box.top + box.bottom) / 2)),
                kBox);
      EXPECT_EQ(p.canvas->At(p.Px(box.left - o.gap / 2), p.Py((box.top + box.bottom) / 2)), kWhite);
    }
  }
  // The border: nothing drawn in the picture's first pixels.
  EXPECT_EQ(p.canvas->Count(kBox, 0, 0, p.canvas->width(), 1), 0);

  // The same picture goes to other programs as PNG, its boxes in place.
  std::string png;
  EXPECT_TRUE(clipboard_picture_for_display(&png));
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(ViewCopyTest, PageModeStacksEveryPageInThePicture) {
  HWND view = Grid(6, 2, 2, 100);
  const ViewState* v = View_GetState(view);
  ASSERT_EQ(v->pagesDown, 3u);
  Copy(view);
  const Played p = Play(v, 400);
  const BoxGridOptions& o = Options(view);
  for (std::uint32_t row = 0; row < o.rows; ++row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    const RECT box = BoxGrid_BoxRect(o, row, 0);
    const auto below = static_cast<std::int32_t>((BoxGrid_PageOf(o, row) - 1) * v->bodyHeight);
    // Pages stand one below the other, a body's height apart, from the picture's corner.
    const int x = static_cast<int>(((box.left + box.right) / 2) * p.scale);
    const int y = static_cast<int>(((box.top + box.bottom) / 2 + below) * p.scale);
    EXPECT_EQ(p.canvas->At(x, y), kBox);
  }
}

TEST_F(ViewCopyTest, WithoutAPictureOnlyTheTextIsCopied) {
  HWND view = Grid(1, 2, 0, 100);
  ViewState* v = View_GetState(view);
  const struct {
    const char* why;
    bool noPicture;
    ErrorCode drawError;
  } cases[] = {{"a view that copies no picture", true, 0}, {"a drawing that fails", false, 205}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Something older on the clipboard is replaced either way.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    v->noPictureCopy = c.noPicture ? 1 : 0;
    BoxGrid_Record(view)->options.drawError = c.drawError;
    Copy(view);
    BoxGrid_Record(view)->options.drawError = 0;
    EXPECT_FALSE(PictureThere());
    EXPECT_EQ(ClipboardText(), "1\t2\r\n");
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr) << "the clipboard was closed";
    EXPECT_EQ(v->dc, nullptr);
    EXPECT_EQ(v->idle, 1u);
    EXPECT_EQ(ErrorGet(), 0);
  }
  // The view still paints its boxes afterwards.
  Repaint(view);
  EXPECT_EQ(Pixel(view, at(1800, 100), at(1200, 100)), kBox);
}

TEST_F(ViewCopyTest, ACaptionPlacedOnTheTreeIsInThePicture) {
  HWND view = Grid(1, 2, 0, 100);
  ViewState* v = View_GetState(view);
  FamilyFile* file = State().current.file;
  const std::uint32_t owner = Fam_NewIndividual(file, 1);
  const std::uint32_t caption = Attch_New(file, owner);
  Attch_SetText(file, caption, ATTCH_CAPTION, u"Harvest");
  ASSERT_TRUE(BoxPos_SetOffset(v, v->styleSet, -1, 600, 2400, caption, 100));
  BoxPos_LoadForView(v, v->styleSet, kBoxPosPlacedKind);
  Copy(view);
  std::vector<std::string> texts;
  ASSERT_TRUE(OpenClipboard(nullptr));
  const auto g = static_cast<HGLOBAL>(GetClipboardData(CF_METAFILEPICT));
  ASSERT_NE(g, nullptr);
  const METAFILEPICT picture = *static_cast<const METAFILEPICT*>(GlobalLock(g));
  GlobalUnlock(g);
  for (const Recorded& call : recorded_calls(picture.hMF, kRecExtTextOut)) {
    texts.push_back(recorded_text(call));
  }
  CloseClipboard();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Harvest"), texts.end());
  // Measured by the drawing: the object has its size now.
  EXPECT_GT(BoxPos_Entries(v->placedItems)[0].dx2, 0);
}

struct PublishCall {
  HWND view;
  int mode;
  int flags;
};
std::vector<PublishCall> published;

TEST_F(ViewCopyTest, PublishingAsksFirstAndGoesToTheOnlineService) {
  HWND view = Grid(1, 2, 0, 100);
  OnlineServiceHooks online;
  online.Publish_Run = [](HWND, HWND v, int mode, int flags) {
    published.push_back({v, mode, flags});
    return true;
  };
  Online_SetServiceHooks(online);
  published.clear();
  std::deque<int> buttons;
  std::string caption;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    char text[128] = {};
    GetWindowText(dialog, text, sizeof text);
    caption = text;
    const int button = buttons.empty() ? IDCANCEL : buttons.front();
    if (!buttons.empty()) buttons.pop_front();
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
  });
  const struct {
    std::deque<int> buttons;
    std::size_t calls;
  } cases[] = {{{IDCANCEL}, 0}, {{IDOK}, 1}, {{7500, IDOK}, 1}, {{7500, IDCANCEL}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first button " << c.buttons.front());
    published.clear();
    buttons = c.buttons;
    SendMessage(view, WM_COMMAND, kViewCmdPublish, 0);
    EXPECT_TRUE(buttons.empty()) << "Help leaves the question open";
    ASSERT_EQ(published.size(), c.calls);
    if (c.calls != 0) {
      EXPECT_EQ(published[0].view, view);
      EXPECT_EQ(published[0].mode, 2);
      EXPECT_EQ(published[0].flags, 1);
    }
  }
  EXPECT_EQ(caption, "Publish Report on the Internet");

  // Without the online service the command is refused with its message; nothing is sent.
  Online_SetServiceHooks(OnlineServiceHooks{});
  boxes_.clear();
  buttons = {IDOK};
  SendMessage(view, WM_COMMAND, kViewCmdPublish, 0);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(ErrorGet(), 0);
}

}  // namespace
