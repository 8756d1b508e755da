// The viewer's text drawing on a stand-in viewer, read back by pixel probes: ampersands drawn as
// they stand, transparent backgrounds, texts clipped to their rectangles and without control
// characters, titles and labels where the look puts them; the year range and the CD's title
// line over CDs holding the items; the status-bar text.
#include "app/kithseekcd/viewer/ks_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/tests/look_fixture.h"
#include "app/shell/bars/status_bar.h"
#include "platform/win/text.h"
#include "wrapper/dc_wrappers.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

class TextTest : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    font_ = Font_Create(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  }
  void TearDown() override {
    DeleteObject(font_);
    LookTest::TearDown();
  }
  // Ink of the text drawn by KsText_Draw in the rectangle on a white window.
  int InkOf(const char* text, const RECT& r, unsigned flags, const RECT& probe) {
    Clear(kWhite);
    HDC dc = GetDC(viewer_);
    KsText_WithFont(dc, font_,
                    [&] { KsText_Draw(dc, text, r.left, r.top, r.right, r.bottom, flags); });
    ReleaseDC(viewer_, dc);
    return Inked(probe, kWhite);
  }
  // A CD holding the title and year items (null: the item is left out).
  void CdWith(const char* title, const char* first, const char* last) {
    AdbDatabase db;
    if (title != nullptr) db.info.push_back({149, 3, 0, title});
    if (first != nullptr) db.info.push_back({151, 3, 0, first});
    if (last != nullptr) db.info.push_back({152, 3, 0, last});
    AdbWriteField names;
    names.entries = {{"Smith", "John", -1, -1, 0, 0, {}}};
    db.fields = {names};
    db.range_field = -1;
    OpenDb(db);
  }
  HFONT font_ = nullptr;
};

TEST_F(TextTest, AnAmpersandIsDrawnAsItStands) {
  const RECT r{10, 10, 300, 40};
  const int one = InkOf("&", r, kKsTextLine, r);
  EXPECT_GT(one, 10) << "a lone '&' would be a prefix of nothing";
  const int two = InkOf("&&", r, kKsTextLine, r);
  EXPECT_GT(two, one * 3 / 2) << "two ampersands, not one";
  // No underline under the letter after it: "&x" is the ampersand and x, no more ink than both.
  const int x = InkOf("x", r, kKsTextLine, r);
  EXPECT_LE(InkOf("&x", r, kKsTextLine, r), one + x + 2);
}

TEST_F(TextTest, TextIsTransparentClippedAndWithoutControlCharacters) {
  // On a grey window with an opaque white background asked for, the grey stays between letters
  // and the background mode comes back.
  Clear(RGB(128, 128, 128));
  HDC dc = GetDC(viewer_);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kWhite);
  KsText_WithFont(dc, font_, [&] { KsText_Draw(dc, "Ia Ia", 10, 10, 300, 40, kKsTextLine); });
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  ReleaseDC(viewer_, dc);
  int white = 0;
  for (int y = 10; y < 40; ++y) {
    for (int px = 10; px < 300; ++px) white += Pixel(px, y) == kWhite;
  }
  EXPECT_EQ(white, 0) << "no opaque background";
  // A long CD text in a narrow rectangle stays inside it.
  const std::string long_text(300, 'W');
  EXPECT_EQ(InkOf(long_text.c_str(), RECT{10, 10, 60, 40}, kKsTextLine, RECT{60, 0, 640, 60}), 0);
  EXPECT_EQ(InkOf(long_text.c_str(), RECT{10, 10, 60, 40}, kKsTextWrapped, RECT{0, 40, 640, 400}),
            0);
  // Control characters are left out before drawing.
  const RECT r{10, 10, 300, 40};
  EXPECT_EQ(InkOf("A\x01\x1b"
                  "B\x7f",
                  r, kKsTextLine, r),
            InkOf("AB", r, kKsTextLine, r));
}

TEST_F(TextTest, TitlesAndLabelsStandWhereTheLookPutsThem) {
  HDC dc = GetDC(viewer_);
  const SIZE size = [&] {
    SIZE s{};
    KsText_WithFont(dc, font_, [&] { s = KsText_Measure(dc, "Title"); });
    return s;
  }();
  HGDIOBJ before = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  KsText_DrawWindowTitle(KsLook::Of(&record_), dc, "Title", font_, 100, 50);
  EXPECT_EQ(SelectObject(dc, before), GetStockObject(SYSTEM_FONT)) << "the font is put back";
  ReleaseDC(viewer_, dc);
  // At (100 + 34, 50 + 10), exactly its size.
  const RECT at{134, 60, 134 + size.cx, 60 + size.cy};
  EXPECT_GT(Inked(at, kWhite), 20);
  EXPECT_EQ(Inked(RECT{0, 0, 640, 400}, kWhite), Inked(at, kWhite));

  // The index pane's bottom-left text: left 34 in, bottom 52 (look 0) above the pane bottom.
  Clear(kWhite);
  dc = GetDC(viewer_);
  KsText_DrawBottomLeft(KsLook::Of(&record_), dc, "Bottom", font_, 0, 0, 600, 400);
  ReleaseDC(viewer_, dc);
  EXPECT_GT(Inked(RECT{34, 348 - size.cy, 200, 348}, kWhite), 20);
  EXPECT_EQ(Inked(RECT{0, 0, 34, 400}, kWhite), 0);
  EXPECT_EQ(Inked(RECT{0, 348, 640, 400}, kWhite), 0);

  // The page image's caption: centred between 34 and 600 - 62, its bottom 76 above the bottom.
  Clear(kWhite);
  dc = GetDC(viewer_);
  KsText_DrawImageCaption(&record_, dc, "Caption", font_, 0, 0, 600, 400);
  ReleaseDC(viewer_, dc);
  const int ink = Inked(RECT{0, 0, 640, 400}, kWhite);
  EXPECT_GT(ink, 20);
  EXPECT_EQ(Inked(RECT{0, 324 - size.cy - 1, 640, 324}, kWhite), ink) << "just above y 324";
  EXPECT_EQ(Inked(RECT{0, 0, 250, 400}, kWhite), 0) << "centred, not at the left";
}

TEST_F(TextTest, LabelsBesideTheirButtonsAreDrawnInTheButtonsHeight) {
  OnPane(kKsPaneEntry);
  const HWND button =
      KsLayout_CreateToolButton2(&record_, kKsBmpOpenBook, 0, 0, 600, 400, kKsOpenBookButton);
  ASSERT_NE(button, nullptr);
  ShowWindow(button, SW_HIDE);  // the label is what is probed
  Clear(kWhite);
  HDC dc = GetDC(viewer_);
  KsText_DrawEntryLabel(&record_, dc, "Open the book", font_);
  ReleaseDC(viewer_, dc);
  const RECT b = ChildRect(kKsOpenBookButton);
  // The label starts at labelX 65 and keeps to the button's rows.
  EXPECT_GT(Inked(RECT{65, b.top, 551, b.bottom}, kWhite), 20);
  EXPECT_EQ(Inked(RECT{0, 0, 65, 400}, kWhite), 0);
  EXPECT_EQ(Inked(RECT{0, 0, 640, b.top}, kWhite), 0);
  EXPECT_EQ(Inked(RECT{0, b.bottom, 640, 400}, kWhite), 0);
}

TEST_F(TextTest, TheYearRangeJoinsDifferentYearsOnly) {
  struct Case {
    const char* from;
    const char* to;
    const char* range;
  } cases[] = {{"1850", "1850", "1850"},
               {"1850", "1880", "1850-1880"},
               {"", "1880", ""},
               {"1850", "", "1850-"}};
  for (const Case& c : cases) {
    char out[kKsYearRangeSize];
    EXPECT_STREQ(KsText_YearRange(out, sizeof out, c.from, c.to), c.range) << c.from << c.to;
  }
  char small[5];
  EXPECT_STREQ(KsText_YearRange(small, sizeof small, "1850", "1880"), "1850") << "cut at the size";
}

TEST_F(TextTest, TheTitleLineIsTheCdsTitleWithItsYearRangeCutToTheField) {
  struct Case {
    const char* title;
    const char* first;
    const char* last;
    int item_only;
    std::string line;
  } cases[] = {
      {"Census", "1850", "1850", 0, "Census (1850)"},
      {"Census", "1850", "1880", 0, "Census (1850-1880)"},
      {"Census", nullptr, "1880", 0, "Census"},
      {"Census", "1850", "1880", 1, "Census"},
      {nullptr, "1850", "1880", 0, " (1850-1880)"},
  };
  for (const Case& c : cases) {
    CdWith(c.title, c.first, c.last);
    char line[kKsEntryTextSize];
    KsView_RecordTitle(&record_, c.item_only, line, sizeof line);
    EXPECT_EQ(line, c.line);
  }
  // A title longer than the field is cut there: nothing is written past it.
  const std::string title(600, 'T');
  CdWith(title.c_str(), "1850", "1880");
  char field[kKsEntryTextSize + 8];
  std::memset(field, 'x', sizeof field);
  KsView_RecordTitle(&record_, 0, field, kKsEntryTextSize);
  EXPECT_EQ(std::strlen(field), static_cast<std::size_t>(kKsEntryTextSize - 1));
  EXPECT_EQ(std::string(field + kKsEntryTextSize, 8), std::string(8, 'x'));
}

TEST_F(TextTest, StatusTextGoesToTheOwnersBar) {
  StatusBar_RegisterClass();
  doc_.status_bar = StatusBar_Create(main_, 0, {100, 100});
  ASSERT_NE(doc_.status_bar, nullptr);
  KsView_SetStatusText(&record_, 1, 1, "Page 3 of 9", 1);
  EXPECT_STREQ(StatusBar_Record(doc_.status_bar)->panes[1].text, "Page 3 of 9");
  KsView_SetStatusText(&record_, 0, 0, nullptr, 0);  // a repaint leaves the texts
  EXPECT_STREQ(StatusBar_Record(doc_.status_bar)->panes[1].text, "Page 3 of 9");
  DestroyWindow(doc_.status_bar);
  doc_.status_bar = nullptr;
  StatusBar_FreeFont();
}

}  // namespace
