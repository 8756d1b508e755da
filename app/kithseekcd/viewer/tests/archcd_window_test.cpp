// The archive-CD viewer window on test CDs: its size in a small view area, opening and reopening
// a CD with its position registered, the terms document of a first visit, re-creation, the window
// mode of high-numbered CDs, the key routing between the search field and the list, the tab
// strip's press and release, the CD-missing message, and the frame's nine tiles.
#include "app/kithseekcd/viewer/archcd_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/kithseekcd/viewer/tests/viewer_window_fixture.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "wrapper/color_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr char kTerms[] = "Terms of Use: LICENSE.DOC";
constexpr char kOwnAbout[] = "About this Telvarin Data CD";

std::string RegistryValue(std::uint32_t cd, std::uint32_t edition) {
  char key[32];
  std::snprintf(key, sizeof key, "%04u%04u", cd, edition);
  return Ini_GetString("KithseekCD", key, "");
}

TEST_F(ViewerWindowTest, ASmallViewAreaStillGivesTheSmallestWindow) {
  NameCdInDrive();
  area = RECT{0, 0, 400, 200};
  HWND viewer = Create();
  ASSERT_NE(viewer, nullptr);
  RECT r{};
  GetWindowRect(viewer, &r);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 300);
  EXPECT_EQ(record_->paneRect.right, 500);
  EXPECT_EQ(record_->paneRect.bottom, 300);
  EXPECT_TRUE(IsWindowVisible(viewer));
  EXPECT_EQ(GetFocus(), viewer);
}

TEST_F(ViewerWindowTest, AFirstVisitShowsTheTermsAfterTheAboutBoxAndASecondDoesNot) {
  NameCdInDrive();
  ASSERT_NE(Create(), nullptr);
  EXPECT_EQ(record_->windowMode, kKsModeNameIndex);
  EXPECT_EQ(record_->dbOpen, 1u);
  EXPECT_GT(record_->tabCount, 0);
  EXPECT_STREQ(record_->cdPath, "D:\\");
  EXPECT_EQ(toolbars, std::vector<int>{kKsToolbarNameIndex});
  ASSERT_EQ(Captions(), (std::vector<std::string>{kOwnAbout, kTerms}));
  // The program's own About box shows the CD's picture for the display's colours.
  EXPECT_EQ(shown_[0].picture, "D:\\KS256.BMP");
  // Leaving the viewer registers its position; coming back shows the About box alone.
  Destroy();
  EXPECT_EQ(record_->dbOpen, 0u);
  EXPECT_NE(RegistryValue(record_->cdNumber, record_->cdEdition), "");
  shown_.clear();
  ASSERT_NE(Create(), nullptr);
  EXPECT_EQ(Captions(), std::vector<std::string>{kOwnAbout});
}

TEST_F(ViewerWindowTest, ACdWithoutTermsOrPicturesOpensSilently) {
  TestCdFiles files;
  files.license = false;
  files.about_bitmaps = false;
  NameCdInDrive(files);
  ASSERT_NE(Create(), nullptr);
  EXPECT_TRUE(shown_.empty()) << shown_.front().caption;
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
}

TEST_F(ViewerWindowTest, ARegisteredTabTheCdLacksStartsOnTheFirstTab) {
  NameCdInDrive();
  ASSERT_NE(Create(), nullptr);
  const std::uint32_t cd = record_->cdNumber;
  const std::uint32_t edition = record_->cdEdition;
  Destroy();
  // A tab number the CD does not have: the position is not applied and counts as a first visit.
  char key[32];
  std::snprintf(key, sizeof key, "%04u%04u", cd, edition);
  Ini_PutString("KithseekCD", key, "3,5,6,");
  record_->curTab = 3;
  shown_.clear();
  ASSERT_NE(Create(), nullptr);
  const std::int16_t first[] = {record_->tabOfIndex, record_->tabOfSearch, record_->tabOfIndirect,
                                record_->tabOfRecord};
  std::int16_t expected = -1;
  for (std::int16_t tab : first) {
    if (tab >= 0) {
      expected = tab;
      break;
    }
  }
  EXPECT_EQ(record_->curTab, expected);
  EXPECT_EQ(Captions(), (std::vector<std::string>{kOwnAbout, kTerms}));
}

TEST_F(ViewerWindowTest, RecreatingKeepsTheIndexAndShowsNoAboutBox) {
  NameCdInDrive();
  ASSERT_NE(Create(), nullptr);
  AdbIndex* index = record_->db;
  // The frame rebuilds the window of a CD that stays open: the old window goes without closing.
  record_->recreate = 1;
  DestroyWindow(record_->hwnd);
  EXPECT_EQ(record_->db, index);
  shown_.clear();
  toolbars.clear();
  ASSERT_NE(Create(1), nullptr);
  EXPECT_EQ(record_->db, index);
  EXPECT_EQ(record_->recreate, 0u);
  EXPECT_TRUE(shown_.empty()) << shown_.front().caption;
  EXPECT_TRUE(toolbars.empty());
}

TEST_F(ViewerWindowTest, CdsAbove9899OpenAsNameIndexCds) {
  struct Case {
    std::uint32_t number;
    std::uint32_t mode;
    int toolbar;
  } cases[] = {{9899, kKsModeArchive, kKsToolbarArchive},
               {10000, kKsModeNameIndex, kKsToolbarNameIndex}};
  for (const Case& c : cases) {
    ArchiveCdInDrive(c.number);
    toolbars.clear();
    ASSERT_NE(Create(), nullptr) << c.number;
    EXPECT_EQ(record_->cdNumber, c.number);
    EXPECT_EQ(record_->windowMode, c.mode) << c.number;
    EXPECT_EQ(toolbars, std::vector<int>{c.toolbar}) << c.number;
    EXPECT_EQ(record_->recordStyle, c.mode == kKsModeArchive ? 2 : 0) << c.number;
    Destroy();
  }
}

// The search field (1017) and the list (1018) of the index pane, as its pane set makes them.
class ViewerKeysTest : public ViewerWindowTest {
 protected:
  void SetUp() override {
    ViewerWindowTest::SetUp();
    NameCdInDrive();
    viewer_ = Create();
    ASSERT_NE(viewer_, nullptr);
    record_->tabs[record_->curTab].kind = kKsPaneIndex;
    field_ = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, viewer_,
                          reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsSearchField)),
                          nullptr, nullptr);
    list_ = Wnd_Create(
        0, "", WS_CHILD | WS_VISIBLE, 10, 40, 100, 100, viewer_,
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsIndexList)),
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == WM_KEYDOWN) list_keys.push_back(static_cast<int>(wp));
          return DefWindowProc(w, m, wp, lp);
        },
        nullptr);
    list_keys.clear();
  }
  void Key(UINT message, WPARAM key) {
    SendMessage(viewer_, message, key, 0);
    Pump();
  }
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  std::string FieldText() const {
    char text[64] = {};
    GetWindowText(field_, text, sizeof text);
    return text;
  }
  static inline std::vector<int> list_keys;
  HWND viewer_ = nullptr;
  HWND field_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(ViewerKeysTest, LettersGoToTheSearchFieldAndPagingKeysToTheList) {
  Key(WM_KEYDOWN, 'S');
  EXPECT_EQ(GetFocus(), field_);
  EXPECT_EQ(FieldText(), "s");
  EXPECT_TRUE(list_keys.empty());
  // Page Down empties the search field and moves to the list, which gets the key.
  SetFocus(viewer_);
  Key(WM_KEYDOWN, VK_NEXT);
  EXPECT_EQ(GetFocus(), list_);
  EXPECT_EQ(FieldText(), "");
  EXPECT_EQ(list_keys, std::vector<int>{static_cast<int>(VK_NEXT)});
  // Tab and Enter are swallowed; Escape empties the field where it stands.
  SetWindowText(field_, "smi");
  SetFocus(viewer_);
  Key(WM_KEYDOWN, VK_TAB);
  Key(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(GetFocus(), viewer_);
  EXPECT_EQ(FieldText(), "smi");
  Key(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(FieldText(), "");
  EXPECT_EQ(GetFocus(), viewer_);
  // Without text in the field, clearing empties the viewer's kept entry text instead.
  std::snprintf(record_->entryText, sizeof record_->entryText, "%s", "kept");
  EXPECT_EQ(ArchCD_ClearSearchText(record_.get()), 1);
  EXPECT_STREQ(record_->entryText, "");
}

TEST_F(ViewerKeysTest, AMissingCdIsToldOnceForAKeyGoingDownNotForItsRelease) {
  drive_->Eject();
  const std::string missing = String_Load(kKsStringCdMissing);
  record_->cdMissing = 1;
  Key(WM_KEYDOWN, 'A');
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, missing);
  EXPECT_NE(GetFocus(), field_) << "a refused key is swallowed";
  Key(WM_KEYUP, 'A');
  EXPECT_EQ(boxes_.size(), 1u);
  Key(WM_KEYDOWN, 'A');
  EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(ViewerKeysTest, ATabIsSelectedWhereThePressIsReleased) {
  // Two tabs laid out on the strip, the first current.
  record_->tabCount = 2;
  record_->tabs[0].kind = kKsPaneIndex;
  record_->tabs[1].kind = kKsPaneEntry;
  record_->tabOfIndex = 0;
  record_->tabOfIndirect = 1;
  record_->curTab = 0;
  KsTabs_Layout(record_.get());
  auto inside = [&](int tab) {
    for (int y = 0; y < record_->paneRect.bottom; ++y) {
      for (int x = 0; x < record_->paneRect.right; ++x) {
        if (KsTabs_HitTest(x, y, record_.get()) == tab) return MAKELPARAM(x, y);
      }
    }
    ADD_FAILURE() << "no point of tab " << tab;
    return MAKELPARAM(0, 0);
  };
  const LPARAM on_first = inside(0);
  const LPARAM on_second = inside(1);
  // Pressed on the other tab, released outside every tab: nothing changes.
  SendMessage(viewer_, WM_LBUTTONDOWN, MK_LBUTTON, on_second);
  EXPECT_TRUE(record_->flags & kKsFlagTabClick);
  EXPECT_EQ(GetCapture(), viewer_);
  SendMessage(viewer_, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(record_->curTab, 0);
  EXPECT_FALSE(record_->flags & kKsFlagTabClick);
  EXPECT_EQ(GetCapture(), nullptr);
  // Pressed on the second tab, released on the first: the first stays; pressed on the second
  // and released there: the second.
  SendMessage(viewer_, WM_LBUTTONDOWN, MK_LBUTTON, on_second);
  SendMessage(viewer_, WM_MOUSEMOVE, MK_LBUTTON, on_first);
  EXPECT_EQ(record_->hotTab, 0);
  SendMessage(viewer_, WM_LBUTTONUP, 0, on_first);
  EXPECT_EQ(record_->curTab, 0);
  SendMessage(viewer_, WM_LBUTTONDOWN, MK_LBUTTON, on_second);
  SendMessage(viewer_, WM_LBUTTONUP, 0, on_second);
  EXPECT_EQ(record_->curTab, 1);
  // A press on the current tab starts no click.
  SendMessage(viewer_, WM_LBUTTONDOWN, MK_LBUTTON, inside(1));
  EXPECT_FALSE(record_->flags & kKsFlagTabClick);
}

TEST_F(ViewerKeysTest, PrivateMessagesAnswerAsTheViewerStands) {
  EXPECT_EQ(SendMessage(viewer_, kKsMsgMayAct, 0, 0), 1);
  EXPECT_EQ(SendMessage(viewer_, kKsMsgIndexOpen, 0, 0), 1);
  EXPECT_EQ(SendMessage(viewer_, kKsMsgReopenPending, 0, 0), 0);
  record_->flags |= kKsFlagReopen;
  EXPECT_EQ(SendMessage(viewer_, kKsMsgReopenPending, 0, 0), -1);
  record_->flags &= ~kKsFlagReopen;
  EXPECT_EQ(SendMessage(viewer_, kKsMsgTakesCommand, 125, 0), 1);
  EXPECT_EQ(SendMessage(viewer_, kKsMsgTakesCommand, 106, 0), 0);
  char title[kKsEntryTextSize] = {};
  EXPECT_EQ(SendMessage(viewer_, kKsMsgTitleText, 9, reinterpret_cast<LPARAM>(title)), 1);
  EXPECT_STREQ(title, record_->titleText);
  EXPECT_EQ(SendMessage(viewer_, kKsMsgTitleText, 8, 0), 0) << "no Search button";
  EXPECT_EQ(SendMessage(viewer_, kKsMsgTitleText, 7, 0), -1);
  EXPECT_EQ(SendMessage(viewer_, kKsMsgSelectTab, 2, 0), -1);
  EXPECT_EQ(SendMessage(viewer_, kKsMsgSelectTab, 3, 0), 0);
  EXPECT_EQ(SendMessage(viewer_, kKsMsgAbortSilently, 0, 0), 0);
  EXPECT_EQ(ErrorGet(), kKsErrNoEngine);
  ErrorClear();
  // Colours of the lists and the search field.
  HDC dc = GetDC(field_);
  EXPECT_EQ(SendMessage(viewer_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                        reinterpret_cast<LPARAM>(field_)),
            reinterpret_cast<LRESULT>(Brush(32521)));
  ReleaseDC(field_, dc);
}

TEST(ArchCDText, ControlBytesOfTheCodePageAreLeftOut) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Smith, John", "Smith, John"},
      {"a\tb\rc\nd\x7f", "abcd"},
      {"\x80\x81\x82\x8c\x8d\x8e\x8f\x90\x91\x9c\x9d\x9e\x9f\xff", "\x82\x8c\x91\x9c\x9f\xff"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.in);
    EXPECT_EQ(Text_StripControlChars(text), static_cast<int>(std::strlen(c.out))) << c.in;
    EXPECT_STREQ(text, c.out);
  }
}

TEST(ArchCDNavigation, OnlyRequestsOfModes1And2AreTaken) {
  KsViewRecord record{};
  ArchCD_Init(&record, nullptr);
  const char text[] = "Smith";
  struct Case {
    std::uint32_t mode;
    std::intptr_t answer;
    bool taken;
  } cases[] = {{0, 1, false}, {1, 1, true}, {2, 1, true}, {3, 3, false}, {7, 7, false}};
  for (const Case& c : cases) {
    record.navRequest = KsNavRequest{};
    KsNavRequest request{1234, "A CD", text, 0, 0, c.mode};
    EXPECT_EQ(ArchCD_SetPosition(&record, 0, &request), c.answer) << c.mode;
    EXPECT_EQ(record.navRequest.cdNumber == 1234, c.taken) << c.mode;
  }
}

// The frame of the CD's design: each of the nine parts is its tile repeated from the part's
// corner, on a surface where nothing else is drawn.
class FramePaintTest : public ViewerWindowTest {};

TEST_F(FramePaintTest, NineTilesFillTheirPartsRepeatedFromTheirCorners) {
  NameCdInDrive();
  ASSERT_NE(Create(), nullptr);
  ASSERT_NE(record_->palette, nullptr);
  const int w = record_->tileWidth;
  const int h = record_->tileHeight;
  ASSERT_GT(w, 0);
  const int width = 5 * w + 3;
  const int height = 4 * h + 5;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, surface);
  const RECT all{0, 0, width, height};
  ArchCD_PaintFrame(record_.get(), dc, 0, 0, width, height, &all);
  // A tile's own pixel, drawn alone.
  auto tile_pixel = [&](int tile, int x, int y) {
    HDC one = CreateCompatibleDC(dc);
    HBITMAP bits = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ was = SelectObject(one, bits);
    const DibRecord& dib = record_->frameDibs[tile];
    SetDIBitsToDevice(one, 0, 0, w, h, 0, 0, 0, h, DIB_BitBuffer(&dib), dib.dib, DIB_RGB_COLORS);
    const COLORREF c = GetPixel(one, x, y);
    SelectObject(one, was);
    DeleteObject(bits);
    DeleteDC(one);
    return c;
  };
  struct Probe {
    int tile;
    int x, y;    // on the surface
    int ox, oy;  // the part's corner
  } probes[] = {
      {0, 1, 1, 0, 0},
      {1, w + 1, 2, w, 0},
      {1, width - w - 2, h - 1, w, 0},  // repeated along the top edge
      {2, width - 2, 1, width - w, 0},
      {3, 1, h + 1, 0, h},
      {4, 2 * w + 3, 2 * h + 3, w, h},
      {5, width - 1, height - h - 1, width - w, h},
      {6, 2, height - 2, 0, height - h},
      {7, w + 5, height - 1, w, height - h},
      {8, width - 1, height - 1, width - w, height - h},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(GetPixel(dc, p.x, p.y), tile_pixel(p.tile, (p.x - p.ox) % w, (p.y - p.oy) % h))
        << "tile " << p.tile << " at " << p.x << "," << p.y;
  }
  // Parts outside the paint rectangle are left alone.
  const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  DeleteObject(white);
  const RECT corner{0, 0, w, h};
  ArchCD_PaintFrame(record_.get(), dc, 0, 0, width, height, &corner);
  EXPECT_EQ(GetPixel(dc, 1, 1), tile_pixel(0, 1, 1));
  EXPECT_EQ(GetPixel(dc, width - 1, height - 1), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
}

}  // namespace
