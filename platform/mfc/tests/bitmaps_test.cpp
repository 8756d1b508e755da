// Bitmaps found in the resources in force: the bitmap button's four pictures by state and its
// size, and an image list that makes the top-left colour of a picture transparent.
#include <gtest/gtest.h>

#include "platform/mfc/app.h"
#include "platform/mfc/bitmap_button.h"
#include "platform/mfc/image_list.h"
#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/tests/support/canvas.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

using BitmapsTest = WindowTest;

// Checks bitmaps from the resources by drawing them on a canvas and reading single pixels back.
// The first test sends a CBitmapButton hand-filled DRAWITEMSTRUCTs, one for each state, and the
// second fills a CImageList and draws its first picture with transparency. Both need the fixture's
// bitmaps, 600 to 603 and 610, among the resources in force.
TEST_F(BitmapsTest, ABitmapButtonShowsThePictureOfItsStateAtTheSizeOfTheNormalOne) {
  HWND parent = Make("parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
  CBitmapButton button;
  ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{5, 5, 80, 60},
                            CWnd::FromHandle(parent), 7));
  EXPECT_FALSE(button.LoadBitmaps(999)) << "no such bitmap";
  ASSERT_TRUE(button.LoadBitmaps(600, 601, 602, 603));
  button.SizeToContent();
  RECT r{};
  button.GetClientRect(&r);
  // The button was made 75 by 55 pixels, so 24 by 16 has to come from SizeToContent.
  EXPECT_EQ(r.right, 24);
  EXPECT_EQ(r.bottom, 16);

  struct Case {
    UINT state;
    COLORREF shown;
  } cases[] = {{0, RGB(255, 0, 0)},
               {ODS_SELECTED, RGB(0, 255, 0)},
               {ODS_FOCUS, RGB(0, 0, 255)},
               {ODS_DISABLED, RGB(128, 128, 128)},
               {ODS_SELECTED | ODS_FOCUS, RGB(0, 255, 0)}};
  // The last case sets two bits at once: the selected picture, green, has to win over the focused
  // one, blue. A fresh canvas each time keeps an earlier picture from passing for the current one.
  for (const Case& c : cases) {
    Canvas canvas(24, 16);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hwndItem = button.m_hWnd;
    item.hDC = canvas.dc();
    item.rcItem = RECT{0, 0, 24, 16};
    button.DrawItem(&item);
    EXPECT_EQ(canvas.At(12, 8), c.shown) << "state " << c.state;
  }
  // Only the normal picture: every state shows it.
  CBitmapButton plain;
  // This button has no window; the structure handed to DrawItem is enough to draw it.
  ASSERT_TRUE(plain.LoadBitmaps(600));
  Canvas canvas(24, 16);
  DRAWITEMSTRUCT item{};
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = ODS_DISABLED;
  item.hDC = canvas.dc();
  item.rcItem = RECT{0, 0, 24, 16};
  plain.DrawItem(&item);
  EXPECT_EQ(canvas.At(3, 3), RGB(255, 0, 0));
}

TEST_F(BitmapsTest, AnImageListTakesPicturesWithTheirCornerColourTransparent) {
  CImageList list;
  EXPECT_EQ(list.Add(nullptr, CLR_DEFAULT), -1) << "nothing before Create";
  ASSERT_TRUE(list.Create(29, 29, ILC_COLOR8 | ILC_MASK, 0, 25));
  HBITMAP picture = AfxLoadBitmap(610);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(list.Add(picture, CLR_DEFAULT), 0);
  EXPECT_EQ(list.Add(picture, CLR_DEFAULT), 1);
  EXPECT_EQ(list.GetImageCount(), 2);
  // The list holds its own copy of the pixels, so the bitmap can go before the drawing below.
  DeleteObject(picture);

  Canvas canvas(29, 29, RGB(255, 255, 255));
  ImageList_Draw(list.m_hImageList, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 255, 255)) << "the corner colour lets the canvas show";
  EXPECT_EQ(canvas.At(10, 10), RGB(0, 0, 255));
}

}  // namespace
