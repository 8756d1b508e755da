// The publishing center in the real main frame, on the headless display: View > Publishing Center
// (423) makes it; pixel probes find the tile around the centred backdrop, the spots' labels, the
// highlight colour and the description area as the mouse moves between spots; the finger cursor,
// the status text after a menu, the clicks that reach the frame's book commands and the wizards;
// rectangle strings that are not four numbers on the backdrop, and a backdrop missing from the
// pack, which leaves the frame as it was.
#include "app/program/pubcenter/pub_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/bitmap.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/focus.h"
#include "platform/win/display.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/property_sheet.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

// The colours the picture script draws with (tools/publishing_center_pictures.py).
constexpr COLORREF kTileA = RGB(198, 206, 222);
constexpr COLORREF kTileB = RGB(186, 196, 214);
constexpr COLORREF kPanel = RGB(250, 247, 236);

// The frame's commands the spots send, heard before the frame acts on them.
std::vector<int> commands_heard;
WNDPROC frame_proc = nullptr;
LRESULT listening_frame(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    const int id = LOWORD(wparam);
    if (id == 399 || id == 400 || id == 427) {
      commands_heard.push_back(id);
      return 0;
    }
  }
  return CallWindowProc(frame_proc, window, message, wparam, lparam);
}

class PubCenterTest : public ViewFrameFixture {
 protected:
  void TearDown() override {
    pub_center_use_pictures(nullptr, nullptr);
    FrameFixture::TearDown();
    Draw_Term();
  }
  HWND Open(int width = 1000, int height = 800) {
    MakeFile(Path("Center.gvx"), 3);
    OpenFile(Path("Center.gvx"));
    MoveWindow(frame_, 0, 0, width, height, TRUE);
    // Every view but the Family Page shows someone.
    Frame_SetSelection(frame_, 1, 0);
    Command(423);
    Pump();
    EXPECT_EQ(State().view, kViewKindPublishingCenter);
    HWND view = State().view_window;
    UpdateWindow(view);
    return view;
  }
  static PubCenterView* Record(HWND view) {
    return reinterpret_cast<PubCenterView*>(View_GetState(view));
  }
  // The window's pixels as it shows them now, read once.
  struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> bits;  // top-down, 0x00RRGGBB
    COLORREF At(int x, int y) const {
      if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
      const std::uint32_t p = bits[static_cast<std::size_t>(y) * width + x];
      return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  };
  static Picture Take(HWND view) {
    UpdateWindow(view);
    RECT client{};
    GetClientRect(view, &client);
    Picture picture;
    picture.width = client.right;
    picture.height = client.bottom;
    picture.bits.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
    HDC dc = GetDC(view);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, picture.width, picture.height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, picture.width, picture.height, dc, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(picture.height), picture.bits.data(), &info,
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(view, dc);
    return picture;
  }
  static COLORREF Pixel(HWND view, int x, int y) { return Take(view).At(x, y); }
  // The pixels of a spot (client coordinates) of one colour.
  static int Count(HWND view, int spot, COLORREF colour) {
    const Picture picture = Take(view);
    const POINT o = PubCenter_Origin(Record(view));
    const RECT r = PubCenter_Spot(spot).rect;
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += picture.At(o.x + x, o.y + y) == colour;
    }
    return n;
  }
  static int Ink(HWND view, int spot) {
    const Picture picture = Take(view);
    const POINT o = PubCenter_Origin(Record(view));
    const RECT r = PubCenter_Spot(spot).rect;
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = picture.At(o.x + x, o.y + y);
        n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 384;
      }
    }
    return n;
  }
  static POINT Inside(HWND view, int spot) {
    const POINT o = PubCenter_Origin(Record(view));
    const RECT r = PubCenter_Spot(spot).rect;
    return POINT{o.x + r.left + 3, o.y + r.top + 3};
  }
  static void Move(HWND view, POINT p) { SendMessage(view, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y)); }
};

TEST_F(PubCenterTest, TheBackdropIsCentredOnTheTileAndTheLabelsAreDrawnOnIt) {
  HWND view = Open();
  ASSERT_NE(view, nullptr);
  const PubCenterView* record = Record(view);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->tag, kPubCenterTag);
  EXPECT_EQ(record->head.styleSetIndex, kPubCenterStyleSet);
  EXPECT_EQ(record->hotSpot, -1);
  RECT client{};
  GetClientRect(view, &client);
  const POINT o = PubCenter_Origin(record);
  EXPECT_EQ(o.x, (client.right - 640) / 2);
  EXPECT_EQ(o.y, (client.bottom - 480) / 2);
  ASSERT_GT(o.x, 0);
  ASSERT_GT(o.y, 0);
  const COLORREF corner = Pixel(view, 1, 1);
  EXPECT_TRUE(corner == kTileA || corner == kTileB) << std::hex << corner;
  // Inside the left panel, clear of any text: the backdrop's own colour.
  EXPECT_EQ(Pixel(view, o.x + 40, o.y + 290), kPanel);
  // Every spot has its label in ink; the title in navy.
  for (int spot = 0; spot < kPubCenterSpots; ++spot) {
    EXPECT_TRUE(PubCenter_Spot(spot).shown) << spot;
    EXPECT_GT(Ink(view, spot), 20) << spot;
  }
  EXPECT_GT(Count(view, 0, 0x800000), 20);
  EXPECT_EQ(Count(view, 1, kPubCenterHighlight), 0);
}

TEST_F(PubCenterTest, TheMouseHighlightsOneHotSpotAtATimeAndTheDescriptionFollows) {
  HWND view = Open();
  const int resting = Ink(view, kPubCenterDescriptionSpot);
  Move(view, Inside(view, 1));
  EXPECT_EQ(Record(view)->hotSpot, 1);
  EXPECT_GT(Count(view, 1, kPubCenterHighlight), 20);
  const int describing = Ink(view, kPubCenterDescriptionSpot);
  EXPECT_NE(describing, resting);
  // Straight to another spot: the first goes back to black, the second is blue.
  Move(view, Inside(view, 2));
  EXPECT_EQ(Record(view)->hotSpot, 2);
  EXPECT_EQ(Count(view, 1, kPubCenterHighlight), 0);
  EXPECT_GT(Count(view, 2, kPubCenterHighlight), 20);
  EXPECT_NE(Ink(view, kPubCenterDescriptionSpot), describing);
  // The title and the description area are no hot spots; the panel between spots is none.
  for (int spot : {0, kPubCenterDescriptionSpot}) {
    Move(view, Inside(view, spot));
    EXPECT_EQ(Record(view)->hotSpot, -1) << spot;
  }
  EXPECT_EQ(Count(view, 2, kPubCenterHighlight), 0);
  EXPECT_EQ(Ink(view, kPubCenterDescriptionSpot), resting);
}

TEST_F(PubCenterTest, TheFingerShowsOverAHotSpotAndAMenuLeavesItsTextOnce) {
  HWND view = Open();
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(arrow);
  Move(view, Inside(view, 4));
  EXPECT_EQ(SendMessage(view, WM_SETCURSOR, reinterpret_cast<WPARAM>(view), HTCLIENT), 1);
  EXPECT_NE(GetCursor(), arrow);
  EXPECT_NE(GetCursor(), nullptr);
  HWND bar = State().current.status_bar;
  ASSERT_NE(bar, nullptr);
  StatusBar_SetText(bar, 0, "before", 1);
  SendMessage(view, WM_INITMENUPOPUP, 0, 0);
  SendMessage(view, WM_SETCURSOR, reinterpret_cast<WPARAM>(view), HTCLIENT);
  EXPECT_EQ(std::string(StatusBar_Record(bar)->panes[0].text), String_Load(kStrPubCenterAfterMenu));
  StatusBar_SetText(bar, 0, "later", 1);
  SendMessage(view, WM_SETCURSOR, reinterpret_cast<WPARAM>(view), HTCLIENT);
  EXPECT_EQ(std::string(StatusBar_Record(bar)->panes[0].text), "later");
}

TEST_F(PubCenterTest, ClicksSendTheBookCommandsAndOpenTheWizards) {
  HWND view = Open();
  commands_heard.clear();
  frame_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&listening_frame)));
  for (int spot : {4, 5, 6}) {
    Move(view, Inside(view, spot));
    SendMessage(view, WM_LBUTTONUP, 0, 0);
  }
  SetWindowLongPtr(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame_proc));
  EXPECT_EQ(commands_heard, (std::vector<int>{399, 400, 427}));
  // The three wizard spots open their wizards over the frame; each is cancelled at once.
  for (int spot : {1, 2, 7}) {
    std::string seen;
    headless_set_idle_handler([&seen] {
      HWND sheet = GetActiveWindow();
      char text[200] = {};
      GetWindowText(sheet, text, sizeof text);
      if (seen.empty()) seen = text;
      PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    Move(view, Inside(view, spot));
    SendMessage(view, WM_LBUTTONUP, 0, 0);
    headless_set_idle_handler(nullptr);
    EXPECT_FALSE(seen.empty()) << spot;
  }
  // The frame keeps the center.
  EXPECT_EQ(State().view, kViewKindPublishingCenter);
}

TEST_F(PubCenterTest, ASmallWindowClipsTheBackdropOnBothSidesWithoutTheTile) {
  HWND view = Open(520, 420);
  const PubCenterView* record = Record(view);
  const POINT o = PubCenter_Origin(record);
  EXPECT_LT(o.x, 0);
  EXPECT_LT(o.y, 0);
  RECT client{};
  GetClientRect(view, &client);
  EXPECT_EQ(o.x, (client.right - 640) / 2);
  const COLORREF corner = Pixel(view, 0, 0);
  EXPECT_NE(corner, kTileA);
  EXPECT_NE(corner, kTileB);
}

TEST_F(PubCenterTest, ARectangleStringMustBeFourNumbersOnTheBackdrop) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"48 84 300 124", true},    {" 0 0 640 480 ", true},  {"48 84 300", false},
      {"48 84 300 124 9", false}, {"a b c d", false},       {"", false},
      {"48 84 700 124", false},   {"300 84 48 124", false}, {"-1 0 10 10", false},
      {"0 0 640 481", false},
  };
  for (const Case& c : cases) {
    RECT r{};
    EXPECT_EQ(PubCenter_ParseRect(c.text, 640, 480, &r), c.ok) << c.text;
  }
}

TEST_F(PubCenterTest, AMissingBackdropFailsTheCreationAndTheFrameKeepsItsView) {
  MakeFile(Path("Center.gvx"), 3);
  OpenFile(Path("Center.gvx"));
  const int before = State().view;
  pub_center_use_pictures(nullptr, "GVXBmpNoSuchBackdrop");
  boxes_.clear();
  Frame_SetSelection(frame_, 1, 0);
  Command(423);
  Pump();
  EXPECT_NE(State().view, kViewKindPublishingCenter);
  EXPECT_EQ(State().view, before);
  EXPECT_FALSE(boxes_.empty());
  // The frame goes on: the center opens once its picture is there.
  pub_center_use_pictures(nullptr, nullptr);
  Command(423);
  Pump();
  EXPECT_EQ(State().view, kViewKindPublishingCenter);
}

}  // namespace
