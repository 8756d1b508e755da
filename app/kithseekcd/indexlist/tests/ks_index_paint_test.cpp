// The list's painting of template entries (marks, text lines, overflow buttons, header lines) and
// its set-up in the viewer's panes, probed by pixel on real lists over CDs written with the
// archive writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/archivedb/adb_query.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/tests/index_fixture.h"
#include "app/kithseekcd/viewer/archcd_design.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "platform/win/cursor.h"
#include "platform/win/font.h"
#include "platform/win/rect.h"
#include "platform/win/text.h"
#include "wrapper/bitmaps.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);

class IndexPaint : public IndexListTest {
 protected:
  void TearDown() override {
    if (list_ != nullptr) DestroyWindow(list_);
    list_ = nullptr;
    if (title_ != nullptr) DestroyWindow(title_);
    if (record_.hitIcon != nullptr) Bitmap_Delete(&record_.hitIcon);
    IndexListTest::TearDown();
  }
  // Field 0 of `count` entries "N0000000"... shown by the template lines given (tab-separated
  // LINE rows without the word LINE); link names the field the entries refer to.
  void OpenTemplate(const std::vector<std::string>& lines, int count = 40, int link = -1,
                    int template_number = 0) {
    std::string source = "TEMPLATE\tentry\n";
    for (const std::string& l : lines) source += "LINE\t" + l + "\n";
    std::string table, error;
    ASSERT_TRUE(AdbTemplate_Compile(source, &table, &error)) << error;
    AdbDatabase db;
    AdbWriteField field;
    field.kind = 4;
    field.template_number = template_number;
    field.link = link;
    char key[16];
    for (int i = 0; i < count; ++i) {
      std::snprintf(key, sizeof key, "N%07d", i);
      field.entries.push_back({key, "", -1, -1, static_cast<std::uint32_t>(i + 1), 0, {}});
    }
    db.fields = {field};
    if (link >= 0) {
      AdbWriteField target = field;
      target.link = -1;
      db.fields.push_back(target);
    }
    db.range_field = -1;
    db.files.push_back({adbfmt::kTemplateFile, table});
    OpenWritten(db);
  }
  // A mode-2 list with the real mark pictures, painted.
  void MakeMarkedList(int rows = 10, int width = 300) {
    Forget();
    MakeList(2, rows, width);
    KsIndexList* list = List();
    list->checkBitmap = Bitmap_Load(nullptr, kKsBmpCheck);
    list->checkSelBitmap = Bitmap_Load(nullptr, kKsBmpCheckSel);
    record_.hitIcon = Bitmap_Load(nullptr, "GVXBmpKSHitIcon");
    list->hitBitmap = record_.hitIcon;
    BITMAP info{};
    ASSERT_TRUE(Bitmap_Object(list->checkBitmap, &info));
    list->checkWidth = static_cast<std::int16_t>(info.bmWidth / 2);
    list->checkHeight = static_cast<std::int16_t>(info.bmHeight);
    ASSERT_TRUE(Bitmap_Object(list->hitBitmap, &info));
    list->hitWidth = static_cast<std::int16_t>(info.bmWidth / 2);
    list->hitHeight = static_cast<std::int16_t>(info.bmHeight);
  }
  void Repaint() {
    InvalidateRect(list_, nullptr, TRUE);
    UpdateWindow(list_);
  }
  // Pixels of the list's client area in r that are (or, with `other`, are not) the colour.
  int Count(const RECT& r, COLORREF colour, bool other = false) const {
    HDC dc = GetDC(list_);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += (GetPixel(dc, x, y) == colour) != other;
    }
    ReleaseDC(list_, dc);
    return n;
  }
  COLORREF ListPixel(int x, int y) const {
    HDC dc = GetDC(list_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(list_, dc);
    return c;
  }
  HWND MakeTitle() {
    KsTitleCtl* title = KsTitle_NewRecord(viewer_);
    title_ = KsTitle_Create(title, 10, 0, 310, 10, 1);
    List()->titleHwnd = title_;
    return title_;
  }
  static int TextWidth(const char* text) {
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
  }

  HWND title_ = nullptr;
};

// Row r's box in the list's client coordinates (one line an entry).
RECT RowBox(int r, int left, int right) {
  return RECT{left, 2 + r * kRow, right, 2 + (r + 1) * kRow};
}

TEST_F(IndexPaint, CheckAndHitMarksOnMarkedAndHitEntries) {
  OpenTemplate({"1\t1\t1\t0\t0\t1000\t10\t\t{key}"});
  ASSERT_EQ(AdbIndex_BeginQuery(record_.db), kAdbOk);
  ASSERT_EQ(AdbIndex_RunQuery(record_.db, "N0000003", 0, nullptr, 0, 1), kAdbOk);
  std::int32_t start = -1;
  ASSERT_EQ(AdbIndex_RunFieldQuery(record_.db, 0, &start), kAdbOk);
  MakeMarkedList();
  record_.flags |= kKsFlagHitMode;
  KsIdSet_Toggle(&record_.markSets[2], static_cast<std::uint32_t>(entries_[0]));  // current
  KsIdSet_Toggle(&record_.markSets[2], static_cast<std::uint32_t>(entries_[2]));
  Repaint();
  const int check = List()->checkWidth;
  const int hit = List()->hitWidth;
  struct Case {
    int row;
    bool checked, isHit;
    COLORREF tick, back;
  } cases[] = {
      {0, true, false, kWhite, kBlack},  // the current entry: the white tick on its highlight
      {1, false, false, kBlack, kWhite},
      {2, true, false, kBlack, kWhite},
      {3, false, true, kBlack, kWhite},
  };
  for (const Case& c : cases) {
    const RECT box = RowBox(c.row, 2, 2 + check);
    const RECT column = RowBox(c.row, 2 + check, 2 + check + hit);
    EXPECT_EQ(Count(box, c.tick) > 4, c.checked) << c.row;
    EXPECT_EQ(Count(column, kRed) > 10, c.isHit) << c.row;
  }
  // Outside hit mode no entry shows the hit mark.
  record_.flags &= ~kKsFlagHitMode;
  Repaint();
  EXPECT_EQ(Count(RowBox(3, 2 + check, 2 + check + hit), kRed), 0);
}

// A value exactly as wide as its rectangle fits; one pixel wider it gets the overflow button and
// its text stops 15 pixels short of the rectangle's right edge.
TEST_F(IndexPaint, OverflowButtonOnlyForAValueWiderThanItsRectangle) {
  OpenTemplate({"1\t1\t1\t0\t0\t1000\t10\t\t{key}"});
  const int width = TextWidth("N0000000");
  for (const int wider : {0, 1}) {
    SCOPED_TRACE(wider);
    MakeMarkedList(4);
    // The value's rectangle is the item width less 4: make it the text's width less `wider`.
    const int change = width - wider - (KsIndex_ItemWidth(List()) - 4);
    RECT w{};
    GetWindowRect(list_, &w);
    MoveWindow(list_, 10, 10, w.right - w.left + change, w.bottom - w.top, FALSE);
    ASSERT_EQ(KsIndex_ItemWidth(List()) - 4, width - wider);
    List()->currentEntry = entries_[3];  // row 1 is drawn plain
    Repaint();
    const int left = 2 + List()->checkWidth + List()->hitWidth;
    const int right = left + width - wider;
    const int top = 2 + kRow;
    const RECT button = KsIndex_EllipsisRect(top + kRow, right);
    if (wider == 0) {
      EXPECT_NE(ListPixel(button.left, button.top), kGrey);
      EXPECT_GT(Count(RECT{right - 15, top, right - 13, top + kRow}, kWhite, true), 0);
      EXPECT_EQ(KsIndex_EllipsisHit(List(), entries_[1], button.left + 5, button.top + 5, 0, 0), 0);
    } else {
      EXPECT_EQ(ListPixel(button.left, button.top), kGrey);
      EXPECT_EQ(ListPixel(button.left + 1, button.top + 1), kWhite);
      EXPECT_EQ(ListPixel(button.right - 2, button.bottom - 2), kGrey);
      for (const int dx : {3, 6, 9}) EXPECT_EQ(ListPixel(button.left + dx, button.top + 5), kBlack);
      EXPECT_EQ(Count(RECT{right - 15, top, right - 13, top + kRow}, kWhite, true), 0);
      EXPECT_EQ(KsIndex_EllipsisHit(List(), entries_[1], button.left + 5, button.top + 5, 0, 0), 1);
      EXPECT_EQ(KsIndex_EllipsisHit(List(), entries_[1], button.left - 2, button.top + 5, 0, 0), 0);
    }
  }
}

// A label is drawn before its value only in boxes taller than one line and never in window mode
// 1; there the current entry's labels go into the title control's cells instead.
TEST_F(IndexPaint, LabelsInTallBoxesAndTitleCellsInSingleLines) {
  struct Case {
    int tenths;
    std::uint32_t windowMode;
    bool drawn, cell;
  } cases[] = {
      {20, kKsModeArchive, true, false},
      {10, kKsModeArchive, false, true},
      {20, kKsModeNameIndex, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tenths << " " << c.windowMode);
    const std::string t = std::to_string(c.tenths);
    int ink[2] = {};
    for (const bool labelled : {false, true}) {
      OpenTemplate({"1\t1\t1\t0\t0\t1000\t" + t + "\t" + (labelled ? "Born" : "") + "\t{key}"});
      record_.windowMode = c.windowMode;
      MakeMarkedList(6);
      MakeTitle();
      Repaint();
      // The first text line of the second entry, which is not highlighted.
      const int top = 2 + kRow * c.tenths / 10;
      ink[labelled] = Count(RECT{2, top, 270, top + kRow}, kWhite, true);
      KsTitleCtl* cells = KsTitle_Record(title_);
      EXPECT_EQ(labelled && c.cell,
                cells->cellCount > 0 && std::string(cells->cellText[0]) == "Born");
      DestroyWindow(title_);
      title_ = nullptr;
    }
    EXPECT_EQ(ink[1] > ink[0], c.drawn);
  }
}

// A press on an overflow button names its line for the overflow dialog; a double click anywhere
// on the entry names the first line that does not fit; a press beside it names none.
TEST_F(IndexPaint, PressesOnOverflowButtons) {
  const std::string wide(80, 'W');
  OpenTemplate({"1\t1\t1\t0\t0\t500\t10\t\t{key}", "1\t1\t1\t500\t0\t1000\t10\t\t" + wide});
  MakeMarkedList(6);
  Repaint();
  KsIndexList* list = List();
  const int left = 2 + list->checkWidth + list->hitWidth;
  const int right = left + KsIndex_ItemWidth(list) - 4;
  const RECT button = KsIndex_EllipsisRect(2 + 2 * kRow, right);  // on row 1
  struct Case {
    UINT message;
    int x, y;
    int item;
  } cases[] = {
      {WM_LBUTTONDOWN, button.left + 4, button.top + 4, 1},
      {WM_LBUTTONDOWN, button.left - 30, button.top + 4, 0},
      {WM_LBUTTONDBLCLK, left + 5, 2 + kRow + 4, 1},
  };
  for (const Case& c : cases) {
    list->ellipsisItem = -1;
    SendMessage(list_, c.message, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    SendMessage(list_, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(list->ellipsisItem, c.item) << c.x;
  }
}

// In mode 1 the pointer is an I-beam over the list's text but stays an arrow over an overflow
// button, which is pressed rather than read.
TEST_F(IndexPaint, PointerStaysAnArrowOverOverflowButtons) {
  OpenTemplate({"1\t1\t1\t0\t0\t1000\t10\t\t" + std::string(80, 'W')});
  Forget();
  MakeList(1, 6);
  Repaint();
  const int right = 2 + KsIndex_ItemWidth(List()) - 4;
  const RECT button = KsIndex_EllipsisRect(2 + 2 * kRow, right);  // row 1
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR ibeam = LoadCursor(nullptr, IDC_IBEAM);
  struct Case {
    POINT at;
    bool ibeam;
  } cases[] = {{{button.left + 4, button.top + 4}, false}, {{40, 2 + kRow + 4}, true}};
  for (const Case& c : cases) {
    POINT screen = c.at;
    ClientToScreen(list_, &screen);
    SetCursorPos(screen.x, screen.y);
    SetCursor(arrow);
    SendMessage(list_, WM_SETCURSOR, reinterpret_cast<WPARAM>(list_), HTCLIENT);
    EXPECT_EQ(GetCursor() == ibeam, c.ibeam) << c.at.x;
  }
}

// A font number the viewer has no font for takes the list's font: the line is still drawn.
TEST_F(IndexPaint, AnUnknownFontNumberTakesTheListFont) {
  OpenTemplate({"1\t9\t9\t0\t0\t1000\t10\t\t{key}"});
  MakeMarkedList(6);
  Repaint();
  const int left = 2 + List()->checkWidth + List()->hitWidth;
  EXPECT_GT(Count(RECT{left, 2 + kRow, left + 60, 2 + 2 * kRow}, kWhite, true), 20);
}

// In mode 1 the current entry need not be selected: painting it again and again rewrites the
// same title cells instead of taking new ones.
TEST_F(IndexPaint, RepaintsOfAnUnselectedCurrentEntryReuseItsTitleCells) {
  OpenTemplate({"1\t1\t1\t0\t0\t300\t10\tName\t{key}", "1\t1\t1\t500\t0\t1000\t10\tBorn\tx"});
  record_.windowMode = kKsModeNameIndex;
  Forget();
  MakeList(1, 6);
  MakeTitle();
  for (int k = 0; k < 12; ++k) Repaint();
  KsTitleCtl* cells = KsTitle_Record(title_);
  EXPECT_EQ(cells->cellCount, 2);
  EXPECT_STREQ(cells->cellText[1], "Born");
}

TEST_F(IndexPaint, AnEntryWithoutATemplateShowsItsBackgroundAndMarksOnly) {
  AdbDatabase db;
  AdbWriteField field;
  field.kind = 4;
  for (int i = 0; i < 10; ++i)
    field.entries.push_back({"K" + std::to_string(100 + i), "", -1, -1, 0, 0, {}});
  db.fields = {field};
  db.range_field = -1;
  OpenDb(db);
  MakeMarkedList(5);
  const std::int32_t second = KsDb_Seek(viewer_, record_.db, 0, 1, kAdbSeekAtOrAfter, kAdbAnyGroup);
  KsIdSet_Toggle(&record_.markSets[2], static_cast<std::uint32_t>(second));
  Repaint();
  const int check = List()->checkWidth;
  EXPECT_GT(Count(RowBox(1, 2, 2 + check), kBlack), 4);
  RECT client{};
  GetClientRect(list_, &client);
  EXPECT_EQ(Count(RowBox(1, 2 + check, client.right - 2), kWhite, true), 0);
}

// The current entry's header lines reach the viewer: the pane title follows the current entry
// moved by keys, and a CD text longer than the viewer's field is cut at it.
TEST_F(IndexPaint, HeaderLinesFollowTheCurrentEntry) {
  const std::string long_text(300, 'x');
  OpenTemplate({"1\t1\t1\t0\t0\t1000\t10\t\t{key}", "12\t1\t1\t0\t0\t0\t0\t\tAbout {key}",
                "14\t1\t1\t0\t0\t0\t0\t\t" + long_text, "7\t1\t1\t0\t0\t0\t0\t\t00417"});
  MakeMarkedList(6);
  Repaint();
  EXPECT_STREQ(record_.titleText, "About N0000000");
  EXPECT_EQ(std::string(record_.cdTitle), long_text.substr(0, 255));
  EXPECT_STREQ(record_.cdProduct, "417");
  Key(VK_DOWN);
  UpdateWindow(list_);
  EXPECT_STREQ(record_.titleText, "About N0000001");
  // The current entry scrolled out of sight still gives its lines.
  List()->topEntry = entries_[20];
  List()->currentEntry = entries_[5];
  Repaint();
  EXPECT_STREQ(record_.titleText, "About N0000005");
}

// A recording window procedure counts the viewer's repaints: a header line 13 with the tab's
// present text sets nothing and repaints nothing; another text repaints the tab.
WNDPROC counted_proc = nullptr;
int viewer_paints = 0;
LRESULT CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) ++viewer_paints;
  return CallWindowProc(counted_proc, w, m, wp, lp);
}

TEST_F(IndexPaint, TabTextFromHeaderLineRepaintsOnlyWhenItChanges) {
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same);
    OpenTemplate({"1\t1\t1\t0\t0\t1000\t10\t\t{key}",
                  std::string("13\t1\t1\t0\t0\t0\t0\t\t") + (same ? "Record" : "R{key}")});
    OnPane(kKsPaneRecord, 1);
    record_.tabOfRecord = 0;
    std::snprintf(record_.tabs[0].text, sizeof record_.tabs[0].text, "Record");
    record_.tabWidth = 40;
    record_.tabHeight = 120;
    MakeMarkedList(6);
    Repaint();
    UpdateWindow(viewer_);
    counted_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(viewer_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    viewer_paints = 0;
    Key(VK_DOWN);
    UpdateWindow(list_);
    UpdateWindow(viewer_);
    SetWindowLongPtr(viewer_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counted_proc));
    EXPECT_EQ(viewer_paints > 0, !same);
    EXPECT_STREQ(record_.tabs[0].text, same ? "Record" : "RN0000001");
  }
}

// ---- Set-up in the viewer's panes ----

class IndexSetup : public IndexPaint {
 protected:
  void TearDown() override {
    KsIndex_DestroyControls(&record_);
    list_ = nullptr;
    IndexPaint::TearDown();
  }
  void Tabs(int style = 1) {
    record_.tabCount = 3;
    record_.tabs[0] = KsTab{};
    record_.tabs[0].kind = kKsPaneIndex;
    record_.tabs[1] = KsTab{};
    record_.tabs[1].kind = kKsPaneEntry;
    record_.tabs[2] = KsTab{};
    record_.tabs[2].kind = kKsPaneRecord;
    record_.tabOfIndex = 0;
    record_.tabOfIndirect = 1;
    record_.tabOfRecord = 2;
    record_.recordStyle = style;
    record_.idxName = 0;
    record_.idxIndirect = 0;
    record_.idxRecord = 0;
  }
  HWND Create(int tab) {
    record_.curTab = static_cast<std::int16_t>(tab);
    list_ = KsIndex_Create(&record_);
    return list_;
  }
  std::string FaceOf(HFONT font) const {
    LOGFONT lf{};
    GetObject(font, sizeof lf, &lf);
    return lf.lfFaceName;
  }
  std::vector<unsigned char> design_;
};

TEST_F(IndexSetup, IndexListHeightIsFourPlusWholeRowsAndANarrowPaneTakesArial) {
  OpenTemplate({"1\t1\t1\t0\t0\t1000\t10\t\t{key}"}, 200);
  Tabs();
  // The look's index font made a face the narrow pane must replace.
  const unsigned char* bytes = ArchCDDesign_Get(0);
  design_.assign(bytes, bytes + kArchCDDesignSize);
  const KsLookSection s = KsLook(bytes).section(KsSectionKind::kIndex);
  ASSERT_NE(s.listFont, nullptr);
  char* face = reinterpret_cast<char*>(design_.data() + (s.listFont - bytes));
  std::memset(face, 0, 40);
  std::memcpy(face, "Courier New", 11);
  record_.look = design_.data();
  struct Case {
    int width, height;
    const char* face;
  } cases[] = {{640, 400, "Courier New"},
               {639, 400, "Arial"},
               {700, 397, "Courier New"},
               {700, 371, "Courier New"},
               {500, 333, "Arial"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    record_.paneRect = RECT{0, 0, c.width, c.height};
    ASSERT_NE(Create(0), nullptr);
    KsIndexList* list = List();
    EXPECT_EQ(list->mode, 0u);
    EXPECT_EQ(FaceOf(list->plainFont), c.face);
    RECT r = ChildRect(kKsIndexId);
    EXPECT_EQ((r.bottom - r.top - 4) % list->lineHeight, 0);
    EXPECT_GT(r.bottom - r.top, 4);
    EXPECT_EQ(r.bottom, record_.listRect.bottom);
    // The single-cell title control sits just below.
    EXPECT_EQ(ChildRect(kKsTitleId).top, r.bottom + 2);
    KsIndex_DestroyControls(&record_);
    EXPECT_EQ(GetDlgItem(viewer_, kKsIndexId), nullptr);
    EXPECT_EQ(GetDlgItem(viewer_, kKsTitleId), nullptr);
  }
}

TEST_F(IndexSetup, AFieldWhoseFirstEntryHasNoTemplateGetsNoList) {
  OpenTemplate({"1\t1\t1\t0\t0\t1000\t10\t\t{key}"}, 20, -1, -1);
  Tabs();
  EXPECT_EQ(Create(1), nullptr);
  EXPECT_EQ(GetDlgItem(viewer_, kKsIndexId), nullptr);
  EXPECT_EQ(GetDlgItem(viewer_, kKsTitleId), nullptr);
  // With a template the indirect tab's list comes with its title control above it.
  OpenTemplate({"1\t1\t1\t0\t0\t1000\t10\tName\t{key}"}, 20);
  ASSERT_NE(Create(1), nullptr);
  EXPECT_EQ(List()->mode, 2u);
  EXPECT_EQ(List()->checkWidth, 12);
  const RECT list = ChildRect(kKsIndexId);
  EXPECT_LE(ChildRect(kKsTitleId).bottom, list.top);
  EXPECT_EQ((list.bottom - list.top - 4) % List()->lineHeight, 0);
}

// Hit mode on, then off, puts the list and the controls below it back where they were: with an
// entry field (a linked field, indirect tab) and without (record tab of style 3).
TEST_F(IndexSetup, HitModeOnThenOffReturnsListAndControls) {
  struct Case {
    int tab, style, link;
    int below;  // the control below the list
  } cases[] = {{1, 1, 1, kKsEntryFieldId}, {2, 3, -1, kKsTitleId}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    OpenTemplate({"1\t1\t1\t0\t0\t1000\t10\tName\t{key}"}, 100, c.link);
    Tabs(c.style);
    record_.flags &= ~kKsFlagHitMode;
    ASSERT_NE(Create(c.tab), nullptr);
    const RECT list = ChildRect(kKsIndexId);
    const RECT below = ChildRect(c.below);
    ASSERT_NE(below.top, -1);
    record_.flags |= kKsFlagHitMode;
    KsIndex_Relayout(list_, 1);
    const RECT list_hits = ChildRect(kKsIndexId);
    const RECT below_hits = ChildRect(c.below);
    EXPECT_TRUE(list_hits.bottom != list.bottom || below_hits.top != below.top);
    EXPECT_EQ((list_hits.bottom - list_hits.top - 4) % List()->lineHeight, 0);
    record_.flags &= ~kKsFlagHitMode;
    KsIndex_Relayout(list_, 1);
    const RECT list_back = ChildRect(kKsIndexId);
    const RECT below_back = ChildRect(c.below);
    EXPECT_TRUE(EqualRect(&list_back, &list));
    EXPECT_TRUE(EqualRect(&below_back, &below));
    KsIndex_DestroyControls(&record_);
    list_ = nullptr;
    for (int id : {kKsIndexId, kKsEntryFieldId, kKsNextHit, kKsTitleId}) {
      EXPECT_EQ(GetDlgItem(viewer_, id), nullptr) << id;
    }
  }
}

}  // namespace
