// The layout operations on a stand-in viewer over small CDs whose entry templates carry the tool
// buttons' tags: the Search button, the tool buttons of each pane and record style on their rows,
// plain buttons, the entry field, the image viewer, the title and label rectangles, and what a
// missing bitmap does.
#include "app/kithseekcd/viewer/ks_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/archivedb/adb_format.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/tests/look_fixture.h"
#include "platform/win/font.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

class LayoutTest : public LookTest {
 protected:
  // A CD whose one field (kind) shows its entries by a template with lines of the tags.
  void CdWithTags(int kind, const std::vector<int>& tags) {
    std::string source = "TEMPLATE\tentry\n";
    for (int tag : tags) {
      source += "LINE\t" + std::to_string(tag) + "\t0\t0\t0\t0\t1000\t10\tLabel\t{key}\n";
    }
    if (tags.empty()) source += "LINE\t1\t0\t0\t0\t0\t1000\t10\tName\t{key}\n";
    std::string table, error;
    ASSERT_TRUE(AdbTemplate_Compile(source, &table, &error)) << error;
    AdbDatabase db;
    AdbWriteField field;
    field.kind = kind;
    field.template_number = 0;
    field.entries = {{"Smith", "John", -1, -1, 0, 0, {}}};
    db.fields = {field};
    db.range_field = -1;
    db.files.push_back({adbfmt::kTemplateFile, table});
    OpenDb(db);
  }
  // The tool buttons made, by id, as their rectangles.
  std::map<int, std::string> Buttons() {
    std::map<int, std::string> made;
    for (int id : {kKsFindOutButton, kKsOpenBookButton, kKsCopyButton, kKsEntryCopyButton}) {
      if (GetDlgItem(viewer_, id) != nullptr) made[id] = Text(ChildRect(id));
    }
    return made;
  }
  void DestroyButtons() {
    for (int id : {kKsFindOutButton, kKsOpenBookButton, kKsCopyButton, kKsEntryCopyButton}) {
      if (HWND b = GetDlgItem(viewer_, id)) DestroyWindow(b);
    }
  }
};

TEST_F(LayoutTest, TheSearchButtonStandsAtThePanesTopRight) {
  HWND search = KsLayout_CreateSearchButton(&record_, 0, 0, 600, 400, kKsSearchButton);
  ASSERT_NE(search, nullptr);
  // A 24 x 20 bitmap: x = 600 - 62 - 24 - 5 = 509, 29 wide, 10 below the top.
  EXPECT_EQ(Text(ChildRect(kKsSearchButton)), "509,10,538,35");
  char name[64];
  GetWindowText(search, name, sizeof name);
  EXPECT_STREQ(name, "GVXBmpKithscSearch");
  EXPECT_EQ(GetWindowLong(search, GWL_STYLE) & 0xFF, 0x1C);
  EXPECT_EQ(KsLayout_CreateSearchButton(&record_, 0, 0, 600, 400, kKsSearchButton), search)
      << "made once";
}

TEST_F(LayoutTest, ToolButtonsFollowTheTemplatesTagsOnTheirRows) {
  // 24 x 20 bitmaps, 29 x 25 buttons, x 34 in a 600 x 400 pane: the first row 68 above the
  // bottom (y 312), the second 41 (339), the entry pane's Copy row 95 (285).
  const std::string first = "34,312,63,337";
  const std::string second = "34,339,63,364";
  const std::string copy_row = "34,285,63,310";
  struct Case {
    const char* what;
    std::int32_t pane;
    int style;
    int kind;  // the field's kind
    std::vector<int> tags;
    std::map<int, std::string> buttons;
  } cases[] = {
      {"entry pane, every tag",
       kKsPaneEntry,
       0,
       kAdbFieldIndirect,
       {6, 5, 11, 24},
       {{kKsFindOutButton, first},
        {kKsOpenBookButton, second},
        {kKsCopyButton, second},
        {kKsEntryCopyButton, copy_row}}},
      {"no tags", kKsPaneEntry, 0, kAdbFieldIndirect, {}, {}},
      {"page images", kKsPaneRecord, 2, kAdbFieldRecord, {6}, {{kKsFindOutButton, first}}},
      {"record style 3: second row only",
       kKsPaneRecord,
       3,
       kAdbFieldRecord,
       {11},
       {{kKsCopyButton, second}}},
      {"record style 3's Find out on the entry row",
       kKsPaneRecord,
       3,
       kAdbFieldRecord,
       {6},
       {{kKsFindOutButton, first}}},
      {"volume pane", kKsPaneVolume, 0, kAdbFieldFullText, {5}, {{kKsOpenBookButton, second}}},
      {"index pane", kKsPaneIndex, 0, kAdbFieldName, {24}, {{kKsEntryCopyButton, copy_row}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CdWithTags(c.kind, c.tags);
    OnPane(c.pane, c.style);
    record_.idxName = record_.idxSearch = record_.idxIndirect = record_.idxRecord = 0;
    KsLayout_CreateToolButtons(&record_);
    EXPECT_EQ(Buttons(), c.buttons);
    KsLayout_CreateToolButtons(&record_);
    EXPECT_EQ(Buttons(), c.buttons) << "a second layout adds nothing";
    DestroyButtons();
  }
  // The volume pane with only its volume index has no template to ask.
  CdWithTags(kAdbFieldVolume, {6});
  OnPane(kKsPaneVolume);
  record_.idxSearch = -1;
  record_.idxVolume = 0;
  KsLayout_CreateToolButtons(&record_);
  EXPECT_TRUE(Buttons().empty());
}

TEST_F(LayoutTest, AMissingBitmapRaisesItsErrorAndMakesNothing) {
  OnPane(kKsPaneEntry);
  answers_ = {IDCANCEL};
  const ErrorCode code = Raised([&] {
    KsLayout_CreateToolButton(&record_, "GVXBmpNoSuchPicture", 0, 0, 600, 400, kKsFindOutButton);
  });
  ErrorClear();
  EXPECT_EQ(code, kErrBitmapLoad);
  EXPECT_EQ(GetDlgItem(viewer_, kKsFindOutButton), nullptr);
  answers_ = {IDCANCEL};
  EXPECT_EQ(Raised([&] {
              KsLayout_CreateBitmapButton(&record_, 0, 0, 20, 20, "GVXBmpNoSuchPicture", 1010);
            }),
            kErrBitmapLoad);
  ErrorClear();
  EXPECT_EQ(GetDlgItem(viewer_, 1010), nullptr);
  // A plain button fills its rectangle exactly.
  ASSERT_NE(KsLayout_CreateBitmapButton(&record_, 5, 6, 50, 40, kKsBmpSearch, 1010), nullptr);
  EXPECT_EQ(Text(ChildRect(1010)), "5,6,50,40");
}

TEST_F(LayoutTest, TheEntryFieldLiesInTheBarBelowTheList) {
  const int win95 = Sys_IsWin95(), win98 = Sys_IsWin98(), win_me = Sys_IsWinME();
  Sys_SetIsWin95(0);
  Sys_SetIsWin98(0);
  Sys_SetIsWinME(0);
  HWND field = KsLayout_CreateEntryField(&record_, 34, 82, 538, 314, kKsEntryField);
  ASSERT_NE(field, nullptr);
  // 169 in from the list's left, 2 below it, 2 in from its right, 21 high.
  EXPECT_EQ(Text(ChildRect(kKsEntryField)), "203,316,536,337");
  EXPECT_EQ(SendMessage(field, EM_GETLIMITTEXT, 0, 0), kKsEntryFieldLimit);
  EXPECT_EQ(GetWindowLong(field, GWL_STYLE) & ES_MULTILINE, 0u) << "as on the NT family";
  DestroyWindow(field);
  Sys_SetIsWin98(1);
  field = KsLayout_CreateEntryField(&record_, 34, 82, 538, 314, kKsEntryField);
  Sys_SetIsWin95(win95);
  Sys_SetIsWin98(win98);
  Sys_SetIsWinME(win_me);
  ASSERT_NE(field, nullptr);
  EXPECT_NE(GetWindowLong(field, GWL_STYLE) & ES_MULTILINE, 0u) << "the older family";
}

TEST_F(LayoutTest, TheImageViewerIsInsetOrAPopupOverTheFrame) {
  // The image viewer's class belongs to the scrapbook; a stand-in of the name records where the
  // viewer is made.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = Instance();
  wc.lpszClassName = Label(27);
  RegisterClass(&wc);
  HWND inside = KsLayout_CreateImageViewer(&record_, 0, 0, 600, 400, kKsListOrImage, 0);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(GetParent(inside), viewer_);
  EXPECT_EQ(Text(ChildRect(kKsListOrImage)), "34,68,538,308");
  const LONG style = GetWindowLong(inside, GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | 2),
            WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | 2);
  HWND popup = KsLayout_CreateImageViewer(&record_, 0, 0, 600, 400, 0, 1);
  ASSERT_NE(popup, nullptr);
  EXPECT_NE(GetWindowLong(popup, GWL_STYLE) & WS_POPUP, 0);
  EXPECT_NE(GetWindowLong(popup, GWL_STYLE) & WS_MAXIMIZE, 0);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), main_) << "over the owner's frame window";
  DestroyWindow(popup);
  DestroyWindow(inside);
  UnregisterClass(Label(27), Instance());
}

TEST_F(LayoutTest, TheTitleRectangleLeavesRoomForTheSearchButtonAndTwoLines) {
  HFONT font = Font_Create(-19, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
  HDC dc = GetDC(viewer_);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(viewer_, dc);
  record_.paneRect = RECT{10, 20, 610, 420};
  OnPane(kKsPaneRecord, 2);
  RECT title{};
  KsLayout_TitleRect(&record_, &title, font);
  const RECT expected{10 + 34, 20 + 32, 610 - 62 - 24 - 4 - tm.tmHeight,
                      20 + 32 + 2 * (tm.tmHeight + tm.tmExternalLeading)};
  EXPECT_EQ(Text(title), Text(expected));
  EXPECT_TRUE(record_.titleRect == title);
  // Without a pane the left and top stay as they were.
  record_.tabCount = 0;
  record_.titleRect = RECT{1, 2, 3, 4};
  KsLayout_TitleRect(&record_, &title, font);
  EXPECT_EQ(title.left, 1);
  EXPECT_EQ(title.top, 2);
  DeleteObject(font);
}

TEST_F(LayoutTest, LabelsLieBesideTheirButtonsUpToTheTabColumn) {
  record_.paneRect = RECT{0, 0, 600, 400};
  OnPane(kKsPaneVolume);
  ASSERT_NE(KsLayout_CreateToolButton(&record_, kKsBmpFindOut, 0, 0, 600, 400, kKsFindOutButton),
            nullptr);
  ASSERT_NE(KsLayout_CreateToolButton2(&record_, kKsBmpOpenBook, 0, 0, 600, 400, kKsOpenBookButton),
            nullptr);
  ASSERT_NE(KsLayout_CreateCopyButton(&record_, kKsBmpCopy, 0, 0, 600, 400, kKsEntryCopyButton),
            nullptr);
  RECT r{};
  // The viewer's client is 640 wide: labels end 49 + 5 left of it; the pane's at 600 - 54.
  KsLayout_FindOutLabelRect(&record_, nullptr, "", &r);
  EXPECT_EQ(Text(r), "65,312,586,337");
  KsLayout_CopyLabelRect(&record_, nullptr, "", &r);
  EXPECT_EQ(Text(r), "65,285,586,310");
  KsLayout_EntryLabelRect(&record_, nullptr, "", &r);
  EXPECT_EQ(Text(r), "65,339,546,364");
  // On the record pane the entry label goes with the Copy button, absent here.
  OnPane(kKsPaneRecord, 1);
  KsLayout_EntryLabelRect(&record_, nullptr, "", &r);
  EXPECT_EQ(Text(r), "0,0,0,0");
}

TEST_F(LayoutTest, AChangedLabelTextInvalidatesItsLabelArea) {
  OnPane(kKsPaneEntry);
  ASSERT_NE(KsLayout_CreateToolButton(&record_, kKsBmpFindOut, 0, 0, 600, 400, kKsFindOutButton),
            nullptr);
  ASSERT_NE(KsLayout_CreateToolButton2(&record_, kKsBmpOpenBook, 0, 0, 600, 400, kKsOpenBookButton),
            nullptr);
  ValidateRect(viewer_, nullptr);
  RECT update{};
  KsLayout_InvalidateEntryLabel(&record_);
  ASSERT_TRUE(GetUpdateRect(viewer_, &update, FALSE));
  EXPECT_EQ(Text(update), "65,339,546,364") << "the label beside the Open-book button";
  ValidateRect(viewer_, nullptr);
  // The Find-out label keeps its fixed words: only what follows them is painted again.
  record_.labelFont = Font_Create(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HDC dc = GetDC(viewer_);
  HGDIOBJ old = SelectObject(dc, record_.labelFont);
  SIZE words{};
  const char* fixed = String_Load(kKsStringFindOutWords);
  GetTextExtentPoint32(dc, fixed, static_cast<int>(std::strlen(fixed)), &words);
  SelectObject(dc, old);
  ReleaseDC(viewer_, dc);
  ASSERT_GT(words.cx, 0) << "string 5013 is in the pack";
  KsLayout_InvalidateFindOutLabel(&record_);
  ASSERT_TRUE(GetUpdateRect(viewer_, &update, FALSE));
  EXPECT_EQ(Text(update), std::to_string(65 + words.cx) + ",312,640,337");
  DeleteObject(record_.labelFont);
  record_.labelFont = nullptr;
}

}  // namespace
