// The Family Page in the real main frame on the headless display: made by the frame's view
// switch over small family files made for each test, its fields, marks, captions, enabled
// blocks and child rows read back; the layout at three view sizes; the tab strip's hit test as
// a table, a press and release on a tab, pixel probes of its masked picture, and the moves the
// tabs make to the parents and to a child's family.
#include "app/familypage/fpage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/familypage/fast_field.h"
#include "app/familypage/ind_ndx.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/frame_window.h"
#include "app/program/frame/view_switch.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_record.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/pic_insert.h"
#include "app/shell/accelerators.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_frame.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

// The people of the fixture family, by the order they are made in.
struct Family {
  std::uint32_t husband = 0, wife = 0, marriage = 0;
  std::uint32_t father = 0, mother = 0, parents = 0;  // the husband's parents
  std::uint32_t single = 0;                           // never married
  std::uint32_t in_law = 0, child_marriage = 0;       // the first child's own family
  std::vector<std::uint32_t> children;
};

void set(FamilyFile* file, std::uint32_t ind, unsigned code, const char* text, int index = 0) {
  std::string copy = text;
  ASSERT_NE(Ind_SetFieldFromText(file, ind, code, static_cast<std::uint16_t>(index), copy.data(),
                                 nullptr, 0),
            0)
      << text;
}

void set_mrg(FamilyFile* file, std::uint32_t mrg, unsigned code, const char* text) {
  std::string copy = text;
  ASSERT_NE(Mrg_SetFieldFromText(file, mrg, code, 0, copy.data(), nullptr, 0), 0) << text;
}

std::uint32_t person(FamilyFile* file, int sex, const char* name, const char* born = nullptr,
                     const char* place = nullptr) {
  const std::uint32_t id = Fam_NewIndividual(file, sex);
  set(file, id, IND_NAME, name);
  if (born != nullptr) set(file, id, IND_DATE_0, born);
  if (place != nullptr) set(file, id, IND_LINE_0, place);
  return id;
}

std::uint32_t couple(FamilyFile* file, std::uint32_t husband, std::uint32_t wife) {
  const std::uint32_t mrg = Fam_NewMarriage(file);
  if (husband != 0) Fam_AttachSpouse(file, husband, mrg, 1, 0);
  if (wife != 0) Fam_AttachSpouse(file, wife, mrg, 0, 0);
  return mrg;
}

// A couple with `children` children, the husband's parents, the first child's own marriage and
// someone who never married; with burial, a value of the fact labelled by string 18506 (the
// burial) on the husband.
Family make_family(const std::string& path, int children, bool burial = false) {
  Family f;
  FamilyFile* file = DB_CreateDefault(path.c_str());
  EXPECT_NE(file, nullptr);
  f.husband = person(file, 1, "John Smith", "12 Mar 1900", "Boston, Massachusetts");
  set(file, f.husband, IND_DATE_1, "1970");
  set(file, f.husband, IND_LINE_1, "Salem");
  f.wife = person(file, 2, "Mary Jones", "1902");
  f.marriage = couple(file, f.husband, f.wife);
  set_mrg(file, f.marriage, MRG_DATE_0, "5 Jun 1925");
  set_mrg(file, f.marriage, MRG_LINE_0, "Paris");
  for (int k = 0; k < children; ++k) {
    const std::string name = "Child" + std::to_string(k + 1) + " Smith";
    const std::uint32_t child = person(file, k % 2 == 0 ? 1 : 2, name.c_str(), "1930");
    Mrg_InsertChild(file, f.marriage, 0x22, child, 0, 0);
    f.children.push_back(child);
  }
  f.father = person(file, 1, "Adam Smith");
  f.mother = person(file, 2, "Eve Brown");
  f.parents = couple(file, f.father, f.mother);
  Mrg_InsertChild(file, f.parents, 0x22, f.husband, 0, 0);
  f.single = person(file, 1, "Lone Walker");
  if (!f.children.empty()) {
    f.in_law = person(file, 2, "Ann Miller");
    f.child_marriage = couple(file, f.children[0], f.in_law);
  }
  if (burial) {
    const char* label = String_Load(18506);
    const FIELDCODE date = Fact_FindOrDefineInd(file, label, 1, 1);
    EXPECT_NE(date, 0u);
    set(file, f.husband, date, "1971");
  }
  DB_Close(file);
  return f;
}

class FamilyPageTest : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    FastField_RegisterClass(Label(9), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(10), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(11), nullptr, Edit_TypeOverChar, false);
    FastField_RegisterClass(Label(12), Edit_RouteKey, Edit_FilterChar, true);
    IndNdx_Register();
  }
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }
  void SetUp() override {
    Draw_Init();
    FrameFixture::SetUp();
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    FrameFixture::TearDown();
    Ini_PutString("Options", "FamPagTabs", "True");
    Draw_Term();
    ErrorClear();
  }

  // Opens a fixture family and shows its couple.
  void Open(int children, bool read_only = false, bool burial = false) {
    family_ = make_family(Path("Family.gvx"), children, burial);
    OpenFile(Path("Family.gvx"), read_only);
    ASSERT_EQ(State().view, kViewKindFamilyPage);
    ShowCouple(family_.marriage, family_.husband);
  }
  void ShowCouple(std::uint32_t mrg, std::uint32_t ind) {
    FamPage_SetCurrent(Record(), mrg, ind, 0, false, true, 0);
    Pump();
  }
  FamPageState* Record() { return FamPage_Record(Page()); }
  HWND Page() { return State().view_window; }
  HWND Item(int id) { return GetDlgItem(Page(), id); }
  std::string Text(int id) {
    char text[300] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  bool Enabled(int id) { return IsWindowEnabled(Item(id)) != 0; }
  RECT Place(int id) {
    RECT r{};
    Window_Position(Item(id), Page(), &r);
    return r;
  }
  // Resizes the frame so that its view area is w x h, and lets the page lay itself out.
  void ViewSize(int w, int h) {
    RECT area{};
    SendMessage(frame_, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
    RECT outer{};
    GetWindowRect(frame_, &outer);
    MoveWindow(frame_, outer.left, outer.top,
               outer.right - outer.left + w - (area.right - area.left),
               outer.bottom - outer.top + h - (area.bottom - area.top), TRUE);
    Pump();
  }
  std::string Pane(int pane) {
    const StatusBarRec* bar = StatusBar_Record(State().current.status_bar);
    return bar != nullptr && pane < bar->count ? bar->panes[pane].text : "<none>";
  }
  static COLORREF Pixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  }

  Family family_;
};

TEST_F(FamilyPageTest, OpeningAFileShowsThePageWithTheCouplesFieldsAndCaptions) {
  Open(3);
  ASSERT_NE(Page(), nullptr);
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  struct Case {
    int id;
    const char* text;
  } const cases[] = {
      {101, "John Smith"},
      {112, "March 12, 1900"},
      {114, "Boston, Massachusetts"},
      {118, "1970"},
      {120, "Salem"},
      {130, "Mary Jones"},
      {141, "1902"},
      {159, "June 5, 1925"},
      {165, "Paris"},
      {170, "Child1 Smith"},
      {180, "Child2 Smith"},
      {190, "Child3 Smith"},
      {200, ""},
      {172, "1930"},
      {179, "1."},
      {209, "4."},
      {171, "M"},
      {181, "F"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.id), c.text) << c.id;
  // The captions come from the file's fact labels, capitalised and with a colon.
  for (int id : {kFpHusbandCaption, kFpWifeCaption, kFpMarriageCaption}) {
    const std::string caption = Text(id);
    ASSERT_FALSE(caption.empty()) << id;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(caption[0]))) << caption;
    EXPECT_EQ(caption.back(), ':') << caption;
  }
  // The place labels are the place field's display name, as the charts name it.
  const std::string place = Fact_Name(State().current.file, IND_LINE_0);
  ASSERT_FALSE(place.empty());
  for (int id : {113, 119, 125, 142, 148, 154}) EXPECT_EQ(Text(id), place) << id;
  // The marriage kind shows in the status box; the star of a person without matches is hidden.
  EXPECT_EQ(SendMessage(Item(kFpStatusBox), CB_GETCURSEL, 0, 0), 1);
  EXPECT_FALSE(IsWindowVisible(Item(kFpHusbandStar)));
  // The frame's selection follows the page.
  EXPECT_EQ(State().current.current_ind, family_.husband);
  EXPECT_EQ(State().current.current_mrg, family_.marriage);
}

TEST_F(FamilyPageTest, ChildRowsEnableTheRowAfterTheLastChildAndScrollBeyondFour) {
  struct Case {
    int children;
    int last_enabled;  // the last enabled id of 170-209
    bool bar;
    int bar_max;
  } const cases[] = {
      {0, 170, false, 0}, {3, 200, false, 0}, {5, 209, true, 6}, {99, 209, true, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    Open(c.children);
    for (int id = 170; id <= 209; ++id) {
      if (Item(id) != nullptr) {
        EXPECT_EQ(Enabled(id), id <= c.last_enabled) << id;
      }
    }
    EXPECT_EQ(IsWindowVisible(Item(kFpChildrenScroll)) != 0, c.bar);
    if (c.bar) {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      GetScrollInfo(Item(kFpChildrenScroll), SB_CTL, &info);
      EXPECT_EQ(info.nMin, 1);
      EXPECT_EQ(info.nMax, c.bar_max);
      EXPECT_EQ(info.nPage, 4u);
      EXPECT_EQ(info.nPos, 1);
      // Scrolling to the end shows the last children in the last rows.
      SendMessage(Page(), WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(Item(kFpChildrenScroll)));
      const int first = std::min(c.children - 2, 96);
      EXPECT_EQ(Record()->firstChild, first);
      EXPECT_EQ(Text(kFpChildNumber), std::to_string(first) + ".");
      EXPECT_EQ(Text(kFpChildName), "Child" + std::to_string(first) + " Smith");
    }
    FrameFixture::TearDown();
    FrameFixture::SetUp();
  }
}

TEST_F(FamilyPageTest, APersonWithoutMarriageGreysTheMarriageAndTheSpousesButton) {
  Open(2);
  ShowCouple(0, family_.single);
  EXPECT_EQ(Text(kFpHusbandName), "Lone Walker");
  EXPECT_EQ(Text(kFpWifeName), "");
  EXPECT_EQ(Text(kFpMarriageDate), "");
  for (int id : {kFpMarriageDate, kFpMarriagePlace, kFpStatusBox, 107, kFpHusbandSpouses}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  EXPECT_EQ(SendMessage(Item(kFpStatusBox), CB_GETCURSEL, 0, 0), CB_ERR);
  // The wife's name stays open for typing a spouse; her other fields are greyed.
  EXPECT_TRUE(Enabled(kFpWifeName));
  EXPECT_FALSE(Enabled(141));
  EXPECT_TRUE(Enabled(kFpChildName));
  EXPECT_FALSE(Enabled(kFpChildName + 10));
}

TEST_F(FamilyPageTest, ButtonPicturesAndMarksFollowTheData) {
  Open(1);
  // What the page itself shows is no data "beyond a fresh record": the More About buttons are
  // empty, as is the Spouses button of a man with one wife.
  EXPECT_EQ(Text(kFpHusbandMore), Label(92));
  EXPECT_EQ(Text(kFpHusbandSpouses), Label(95));
  EXPECT_EQ(Text(kFpWifeSpouses), Label(94));
  FamilyFile* file = State().current.file;
  couple(file, family_.husband, family_.in_law);
  // A second birth value gives the multiple-values mark.
  set(file, family_.husband, IND_DATE_0, "1901", 1);
  ASSERT_EQ(Fact_ValueCount(file, family_.husband, 0, IND_DATE_0), 2);
  FamPage_Fill(Record(), kFillAll);
  EXPECT_EQ(Text(kFpHusbandSpouses), Label(96));
  EXPECT_EQ(Text(kFpHusbandMore), Label(91));
  EXPECT_EQ(Text(135), Label(92));
  EXPECT_EQ(Text(116), String_Load(4265));
  EXPECT_EQ(Text(145), "");
}

TEST_F(FamilyPageTest, BurialFieldsShowTheBuiltInBurialFact) {
  Open(0);
  // The burial label names the built-in burial fact, which a GEDCOM import fills from BURI: in a
  // new file the fields can be typed in and are empty until it has a value.
  EXPECT_EQ(FamPage_FieldCode(State().current.file, 124), std::uint32_t(IND_DATE_3));
  EXPECT_EQ(FamPage_FieldCode(State().current.file, 126), std::uint32_t(IND_LINE_3));
  for (int id : {124, 126, 153, 155}) {
    EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(Text(id), "") << id;
  }
  FrameFixture::TearDown();
  FrameFixture::SetUp();
  Open(0, false, true);
  EXPECT_NE(FamPage_FieldCode(State().current.file, 124), 0u);
  EXPECT_EQ(Text(124), "1971");
  EXPECT_TRUE(Enabled(124));
}

TEST_F(FamilyPageTest, AReadOnlyFileGivesReadOnlyFieldsAndAGreyStatusBoxWithTheSameLayout) {
  Open(2);
  const RECT writable_name = Place(kFpHusbandName);
  const RECT writable_box = Place(kFpStatusBox);
  EXPECT_EQ(GetWindowLong(Item(kFpHusbandName), GWL_STYLE) & ES_READONLY, 0);
  FrameFixture::TearDown();
  FrameFixture::SetUp();
  Open(2, true);
  EXPECT_TRUE(Record()->readOnly);
  for (int id : {101, 112, 130, 159, 165, 170, 172}) {
    EXPECT_NE(GetWindowLong(Item(id), GWL_STYLE) & ES_READONLY, 0) << id;
  }
  EXPECT_FALSE(Enabled(kFpStatusBox));
  const RECT name = Place(kFpHusbandName);
  const RECT box = Place(kFpStatusBox);
  EXPECT_EQ(std::memcmp(&name, &writable_name, sizeof name), 0);
  EXPECT_EQ(std::memcmp(&box, &writable_box, sizeof box), 0);
  // Nothing in a read-only page answers balloon help.
  RECT screen{};
  GetWindowRect(Item(kFpHusbandName), &screen);
  BubbleRequest request{0, screen.left + 2, screen.top + 2, 0, 0, 0, 0};
  EXPECT_EQ(SendMessage(Page(), kMsgBubbleRequest, 0, reinterpret_cast<LPARAM>(&request)), 0);
}

TEST_F(FamilyPageTest, LayoutScalesControlsAndFontToTheViewAndTheStripNeverGrows) {
  Open(1);
  struct Size {
    int w, h;
  } const sizes[] = {{320, 240}, {640, 480}, {1000, 640}};
  std::vector<int> widths;
  std::vector<int> font_heights;
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.w);
    ViewSize(size.w, size.h);
    FamPageState* r = Record();
    RECT page{};
    GetClientRect(Page(), &page);
    ASSERT_EQ(page.right, size.w);
    ASSERT_EQ(page.bottom, size.h);
    // The strip keeps its picture's size in a large view and shrinks in a small one.
    ASSERT_NE(r->hwndTabs, nullptr);
    EXPECT_LE(r->tabWidth, r->tabBitmapWidth);
    EXPECT_LE(r->tabWidth, size.w / 2);
    RECT strip{};
    Window_Position(r->hwndTabs, Page(), &strip);
    EXPECT_EQ(strip.right, size.w);
    EXPECT_EQ(strip.bottom - strip.top, size.h);
    // Every control fits left of the strip and inside the view, centred in what is left.
    int left = size.w, right = 0;
    for (int id = kFamPageFirstId; id <= kFamPageLastId; ++id) {
      if (Item(id) == nullptr || id == kFpStatusBox) continue;
      const RECT c = Place(id);
      EXPECT_LE(c.right, size.w - r->tabWidth) << id;
      EXPECT_LE(c.bottom, size.h) << id;
      EXPECT_GE(c.left, 0) << id;
      left = std::min<int>(left, c.left);
      right = std::max<int>(right, c.right);
    }
    EXPECT_NEAR(left, size.w - r->tabWidth - right, 12);
    widths.push_back(Place(kFpHusbandName).right - Place(kFpHusbandName).left);
    LOGFONT font{};
    GetObject(r->pageFont, sizeof font, &font);
    font_heights.push_back(std::abs(font.lfHeight));
    // The scroll bar lies inside the children's frame.
    const RECT frame = Place(kFpChildrenFrame);
    const RECT bar = Place(kFpChildrenScroll);
    EXPECT_EQ(bar.right, frame.right - 1);
    EXPECT_EQ(bar.top, frame.top + 1);
  }
  EXPECT_LT(widths[0], widths[1]);
  EXPECT_LT(widths[1], widths[2]);
  EXPECT_LE(font_heights[0], font_heights[1]);
  EXPECT_LE(font_heights[1], font_heights[2]);
  EXPECT_LT(font_heights[0], font_heights[2]);
}

TEST_F(FamilyPageTest, WithoutTabsThePageUsesTheWholeWidth) {
  Ini_PutString("Options", "FamPagTabs", "False");
  Open(1);
  FamPageState* r = Record();
  EXPECT_EQ(r->hwndTabs, nullptr);
  EXPECT_EQ(r->tabWidth, 0);
  RECT page{};
  GetClientRect(Page(), &page);
  int left = page.right, right = 0;
  for (int id = kFamPageFirstId; id <= kFamPageLastId; ++id) {
    if (Item(id) == nullptr || id == kFpStatusBox) continue;
    left = std::min<int>(left, Place(id).left);
    right = std::max<int>(right, Place(id).right);
  }
  // Centred in the whole width.
  EXPECT_NEAR(left, page.right - right, 12);
}

TEST(FamilyPageTabs, HitTestTakesSlantedEdgesAsInsideAndTheEarlierTabWhereOutlinesOverlap) {
  const FamTabLayout& small = *FamPage_ChooseTabs(300).layout;
  struct Case {
    int x, y, tab;
  } const cases[] = {
      {2, 1, 0},      // the husband's top-left corner
      {37, 16, 0},    // the husband's top at the right edge
      {37, 15, -1},   // just above it
      {20, 50, 0},    // inside the husband's tab
      {2, 80, 0},     // the husband's and wife's outlines overlap: the husband's wins
      {2, 97, 0},     // the husband's bottom at the left: still his
      {2, 98, 1},     // below it, the wife's
      {37, 100, 1},   // the wife's tab
      {1, 100, -1},   // left of every outline
      {38, 100, -1},  // right of every outline
      {10, 200, 2},   // the first child's tab
      {10, 300, 3},   // the second child's
      {30, 200, 4},   // the third child's, on the right
      {30, 300, 5},   // the fourth child's
      {30, 340, -1},  // below every tab
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tabs_HitTestPicture(small, c.x, c.y), c.tab) << c.x << "," << c.y;
  }
  // The layouts by height, with the font sizes they take.
  struct Choice {
    int height, label, font;
  } const choices[] = {{1000, 89, 16}, {666, 89, 16}, {665, 90, 16}, {567, 90, 16},
                       {566, 87, 12},  {498, 87, 12}, {497, 88, 12}, {421, 88, 12},
                       {420, 85, 12},  {375, 85, 12}, {374, 86, 12}, {0, 86, 12}};
  for (const Choice& c : choices) {
    EXPECT_EQ(FamPage_ChooseTabs(c.height).label, c.label) << c.height;
    EXPECT_EQ(FamPage_ChooseTabs(c.height).fontSize, c.font) << c.height;
  }
}

TEST_F(FamilyPageTest, ThePictureShowsWhereTheTabsAreAndTheViewElsewhere) {
  Open(1);
  ViewSize(1000, 700);
  FamPageState* r = Record();
  ASSERT_NE(r->hwndTabs, nullptr);
  ASSERT_EQ(r->tabWidth, r->tabBitmapWidth);
  // The whole window painted again, the page and the strip over it too (the main window clips
  // its children from its own painting).
  RedrawWindow(frame_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const COLORREF background = Pixel(Page(), 5, 200);
  // The husband's tab is pale blue inside, the first child's pale yellow; a point outside
  // every outline shows what lies behind the strip.
  EXPECT_EQ(Pixel(r->hwndTabs, 45, 60), RGB(208, 224, 248));
  EXPECT_EQ(Pixel(r->hwndTabs, 10, 360), RGB(252, 244, 204));
  const int outside = Tabs_HitTest(r->hwndTabs, POINT{1, 400});
  ASSERT_EQ(outside, -1);
  EXPECT_EQ(Pixel(r->hwndTabs, 1, 600), background);
}

TEST_F(FamilyPageTest, PressAndReleaseOnATabPostsTheTabsCommandAndMovesToTheParents) {
  Open(2);
  ViewSize(1000, 700);
  FamPageState* r = Record();
  HWND strip = r->hwndTabs;
  ASSERT_NE(strip, nullptr);
  // Press on the child row 1 tab, drag onto the husband's, and let go there.
  SendMessage(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 400));
  EXPECT_EQ(r->tabHot, 2);
  EXPECT_EQ(GetCapture(), strip);
  SendMessage(strip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 60));
  EXPECT_EQ(r->tabHot, 0);
  SendMessage(strip, WM_LBUTTONUP, 0, MAKELPARAM(20, 60));
  EXPECT_EQ(GetCapture(), nullptr);
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, Page(), WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), kFpTabCommand);
  EXPECT_EQ(HIWORD(msg.wParam), kWhoHusband);
  Pump();
  // The husband's parents, with the husband as their child in row 1.
  EXPECT_EQ(r->marriage, family_.parents);
  EXPECT_EQ(Text(kFpHusbandName), "Adam Smith");
  EXPECT_EQ(Text(kFpWifeName), "Eve Brown");
  EXPECT_EQ(Text(kFpChildName), "John Smith");
}

TEST_F(FamilyPageTest, ATabLeadsToAChildsFamilyAndAPersonWithoutParentsToAnEmptyCouple) {
  Open(2);
  SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kFpTabCommand, kWhoChildRow1),
              reinterpret_cast<LPARAM>(Record()->hwndTabs));
  EXPECT_EQ(Record()->marriage, family_.child_marriage);
  EXPECT_EQ(Text(kFpHusbandName), "Child1 Smith");
  EXPECT_EQ(Text(kFpWifeName), "Ann Miller");
  // Ann has no parents: an empty couple over her, so that they can be typed.
  SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kFpTabCommand, kWhoWife),
              reinterpret_cast<LPARAM>(Record()->hwndTabs));
  EXPECT_EQ(Record()->marriage, 0u);
  EXPECT_EQ(Text(kFpHusbandName), "");
  EXPECT_EQ(Text(kFpChildName), "Ann Miller");
  EXPECT_FALSE(Enabled(kFpMarriageDate));
  // A tab without a person does nothing.
  SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kFpTabCommand, kWhoChildRow4),
              reinterpret_cast<LPARAM>(Record()->hwndTabs));
  EXPECT_EQ(Text(kFpChildName), "Ann Miller");
}

// F2 on the page, a name typed into the Index of Individuals, then Enter, OK or Go to Family
// Page: the page shows the chosen person's family, whichever field had the focus.
TEST_F(FamilyPageTest, TheIndexMovesThePageToTheChosenPersonsFamily) {
  Open(2);
  struct Case {
    int field;         // the page's field with the focus when F2 is pressed
    const char* name;  // typed into the index's name box
    int button;        // 0: Enter
    std::uint32_t Family::*marriage;
    const char* husband;
    const char* wife;
  } const cases[] = {
      {kFpHusbandName, "Brown", 0, &Family::parents, "Adam Smith", "Eve Brown"},
      {kFpChildName, "Miller", IDOK, &Family::child_marriage, "Child1 Smith", "Ann Miller"},
      {kFpWifeName, "Smith, John", kIndNdxFamilyPage, &Family::marriage, "John Smith",
       "Mary Jones"},
      {kFpHusbandName, "Walker", IDOK, nullptr, "Lone Walker", ""},
  };
  for (const Case& c : cases) {
    SetFocus(Item(c.field));
    Pump();
    // The user, once the index waits for input: types the name, then Enter or a button.
    int step = 0;
    headless_set_idle_handler([&] {
      HWND index = GetActiveWindow();
      if (index == frame_ || GetDlgItem(index, kIndNdxNameBox) == nullptr) return;
      if (step++ == 0) {
        input_type_text(c.name);
      } else if (c.button == 0) {
        input_key(VK_RETURN, true);
        input_key(VK_RETURN, false);
      } else {
        SendMessage(index, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(index, c.button)));
      }
    });
    Command(200);
    Pump();
    headless_set_idle_handler(nullptr);
    ASSERT_EQ(State().view, kViewKindFamilyPage) << c.name;
    EXPECT_EQ(Record()->marriage, c.marriage != nullptr ? family_.*c.marriage : 0u) << c.name;
    EXPECT_EQ(Text(kFpHusbandName), c.husband) << c.name;
    EXPECT_EQ(Text(kFpWifeName), c.wife) << c.name;
  }
}

// Every item of the View menu, chosen from the Family Page, opens its view or is greyed while its
// view is not built yet; after each, F2 opens the Index, Alt+Left comes back from a view it
// opened, and the View menu still offers the Family Page and the Index.
TEST_F(FamilyPageTest, EveryViewItemOpensItsViewOrIsGreyedAndNoneStrandsTheUser) {
  Open(2);
  App_LoadAccelerators();
  // A key as the main loop offers it: the program's accelerators first.
  const auto press_key = [&](UINT vk, bool alt) {
    if (alt) input_key(VK_MENU, true);
    input_key(vk, true);
    input_key(vk, false);
    if (alt) input_key(VK_MENU, false);
    MSG msg;
    for (int n = 0; n < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      HACCEL table = App_ActiveAccelerators();
      if (table != nullptr && TranslateAccelerator(frame_, table, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    Pump();
  };
  // The views: every command of the View menu and its submenus but the Index, the Facts Card,
  // Back and Forward.
  std::vector<int> ids;
  const std::function<void(HMENU)> walk = [&](HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      if (HMENU sub = GetSubMenu(menu, i)) {
        walk(sub);
        continue;
      }
      const int id = static_cast<int>(GetMenuItemID(menu, i));
      if (id > 0 && id != 200 && id != 656 && id != 436 && id != 437) ids.push_back(id);
    }
  };
  walk(OpenPopup(kPopupView));
  ASSERT_GT(ids.size(), 30u);
  int opened = 0;
  for (int id : ids) {
    SCOPED_TRACE(id);
    ASSERT_EQ(State().view, kViewKindFamilyPage);
    const HWND page = State().view_window;
    const bool chosen = Choose(id);
    Pump();
    if (chosen) {
      EXPECT_NE(State().view_window, nullptr) << "a view item that is offered shows its view";
      ++opened;
    } else {
      EXPECT_EQ(State().view_window, page) << "a greyed item changes nothing";
    }
    HMENU view = OpenPopup(kPopupView);
    EXPECT_EQ(ItemState(view, 201).substr(0, 1), "E") << "the View menu's Family Page";
    EXPECT_EQ(ItemState(view, 200).substr(0, 1), "E") << "the View menu's Index";
    // F2: the Index of Individuals opens; the user closes it.
    bool index_shown = false;
    headless_set_idle_handler([&] {
      HWND index = GetActiveWindow();
      if (index == frame_ || GetDlgItem(index, kIndNdxNameBox) == nullptr) return;
      index_shown = true;
      SendMessage(index, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(index, IDCANCEL)));
    });
    press_key(VK_F2, false);
    headless_set_idle_handler(nullptr);
    EXPECT_TRUE(index_shown) << "F2";
    if (State().view != kViewKindFamilyPage) {
      press_key(VK_LEFT, true);
      EXPECT_EQ(State().view, kViewKindFamilyPage) << "Alt+Left";
    }
    if (State().view != kViewKindFamilyPage) {
      ASSERT_TRUE(Choose(201));
    }
  }
  // Every view is built, so every item is offered; a greyed one must still change nothing.
  EXPECT_GT(opened, 0);
}

// A label painted again on its own (its text set, greyed and enabled again, or uncovered) looks
// as it does after a full repaint of the page: its text is not drawn over the text it had.
TEST_F(FamilyPageTest, ALabelPaintedAgainAloneLooksAsAfterAFullRepaint) {
  Open(2);
  ViewSize(1000, 700);
  const auto image = [&](HWND window, const char* name) {
    const std::string path = Path(name);
    EXPECT_TRUE(window_save_png(window, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (int id : {100, 111, 113, 179}) {  // captions of the husband, his birth and place; "1."
    SCOPED_TRACE(id);
    HWND label = Item(id);
    ASSERT_NE(label, nullptr);
    const std::string first = image(label, "first.png");
    RedrawWindow(frame_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::string whole = image(label, "whole.png");
    EXPECT_TRUE(first == whole) << "as the page was shown";
    InvalidateRect(label, nullptr, TRUE);
    UpdateWindow(label);
    EXPECT_TRUE(image(label, "alone.png") == whole) << "painted again alone";
    EnableWindow(label, FALSE);
    UpdateWindow(label);
    EnableWindow(label, TRUE);
    UpdateWindow(label);
    EXPECT_TRUE(image(label, "enabled.png") == whole) << "greyed and enabled again";
  }
}

// After a tab leads to a child's family, the strip on screen shows the new family's names, as a
// full repaint of the window shows them.
TEST_F(FamilyPageTest, TheTabsAreRedrawnForTheFamilyATabLeadsTo) {
  Open(2);
  ViewSize(1000, 700);
  const auto strip_image = [&](const char* name) {
    const std::string path = Path(name);
    EXPECT_TRUE(window_save_png(Record()->hwndTabs, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string before = strip_image("before.png");
  SendMessage(Record()->hwndTabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 400));
  SendMessage(Record()->hwndTabs, WM_LBUTTONUP, 0, MAKELPARAM(10, 400));
  Pump();
  ASSERT_EQ(Record()->marriage, family_.child_marriage);
  const std::string shown = strip_image("shown.png");
  RedrawWindow(frame_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const std::string repainted = strip_image("repainted.png");
  EXPECT_NE(repainted, before) << "the new family has other names on its tabs";
  EXPECT_TRUE(shown == repainted) << "the strip still shows the family it showed before";
}

TEST_F(FamilyPageTest, TheStatusBarNamesTheCurrentPersonsParentsAndCounts) {
  Open(3);
  SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kFpHusbandName, EN_SETFOCUS),
              reinterpret_cast<LPARAM>(Item(kFpHusbandName)));
  EXPECT_NE(Pane(0).find("Adam Smith"), std::string::npos) << Pane(0);
  EXPECT_EQ(Pane(1), "Children: 3");
  EXPECT_EQ(Pane(2), "Spouses: 1");
  // A child: its own marriage's spouse and children.
  SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kFpChildName, EN_SETFOCUS),
              reinterpret_cast<LPARAM>(Item(kFpChildName)));
  EXPECT_NE(Pane(0).find("Ann Miller"), std::string::npos) << Pane(0);
  EXPECT_EQ(Pane(1), "Children: 0");
}

// A name with an empty surname keeps its two fences in the stored text (as the GEDCOM import
// stores "Adam //" and a bare "Eve"); the names the status bar writes leave them out.
TEST_F(FamilyPageTest, TheStatusBarWritesNamesWithoutTheFencesOfAnEmptySurname) {
  family_ = make_family(Path("Family.gvx"), 1);
  FamilyFile* file = DB_OpenPath(Path("Family.gvx").c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  set(file, family_.father, IND_NAME, "Adam \\\\");
  set(file, family_.mother, IND_NAME, "Eve\\\\");
  DB_Close(file);
  OpenFile(Path("Family.gvx"));
  ShowCouple(family_.marriage, family_.husband);
  SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kFpHusbandName, EN_SETFOCUS),
              reinterpret_cast<LPARAM>(Item(kFpHusbandName)));
  EXPECT_NE(Pane(0).find("Adam and Eve"), std::string::npos) << Pane(0);
  EXPECT_EQ(Pane(0).find('\\'), std::string::npos) << Pane(0);
}

TEST_F(FamilyPageTest, BalloonHelpAnswersTheControlUnderThePointOrATab) {
  Open(1);
  ViewSize(1000, 700);
  const auto ask = [&](POINT screen) {
    BubbleRequest request{0, screen.x, screen.y, 0, 0, 0, 0};
    const LRESULT found =
        SendMessage(Page(), kMsgBubbleRequest, 0, reinterpret_cast<LPARAM>(&request));
    return found != 0 ? request.id : -1;
  };
  RECT name{};
  GetWindowRect(Item(kFpWifeName), &name);
  EXPECT_EQ(ask({name.left + 3, name.top + 3}), 119);
  POINT tab{20, 60};
  ClientToScreen(Record()->hwndTabs, &tab);
  EXPECT_EQ(ask(tab), 106);
  POINT nowhere{2, 2};
  ClientToScreen(Page(), &nowhere);
  EXPECT_EQ(ask(nowhere), -1);
}

}  // namespace

namespace {

// A kind whose window the fixture's stand-in view makes (the facts page of an individual).
constexpr int kOtherView = 13;

TEST_F(FamilyPageTest, TheViewMenuBringsThePageBackWithItsCoupleOrTheFramesNewOne) {
  Open(2);
  ShowCouple(family_.child_marriage, 0);
  SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kFpWifeName, EN_SETFOCUS),
              reinterpret_cast<LPARAM>(Item(kFpWifeName)));
  // Another view: the page hands its couple to the frame as it goes.
  Frame_SwitchView(frame_, kOtherView, true, false, false, true, false);
  EXPECT_EQ(State().view, kOtherView);
  EXPECT_EQ(State().current.current_mrg, family_.child_marriage);
  EXPECT_EQ(State().current.current_ind, family_.in_law);
  // View > Family Page: the page comes back on the couple it showed.
  ASSERT_TRUE(Choose(201));
  ASSERT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_EQ(Text(kFpHusbandName), "Child1 Smith");
  EXPECT_EQ(Text(kFpWifeName), "Ann Miller");
  // A view that chose someone else tells the page to take the frame's couple.
  Frame_SwitchView(frame_, kOtherView, true, false, false, true, false);
  Frame_SetSelection(frame_, family_.single, 0);
  State().current.changed = true;
  ASSERT_TRUE(Choose(201));
  EXPECT_EQ(Text(kFpHusbandName), "Lone Walker");
  EXPECT_EQ(Record()->marriage, 0u);
}

// A very good new match of the husband in the file's report shows the new-match star beside his
// name; once he is deleted the page shows no star, and where it stood the main window's
// background shows again, also when the whole page is painted anew.
TEST_F(FamilyPageTest, AVeryGoodNewMatchShowsTheStarUntilThePersonIsDeleted) {
  family_ = make_family(Path("Family.gvx"), 1);
  {
    FamilyFile* file = DB_OpenPath(Path("Family.gvx").c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    TestTable volumes;
    TestVolumeTable(&volumes.t, TestVolumes(1));
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_Open(&ks, file, &volumes.t, 1, kKsOpenAll);
    const std::uint32_t n = KsFile_AddMatch(&ks, family_.husband, 1, 0, 0, 0, "John", "Smith");
    std::uint32_t* word = KsFile_MatchWord(&ks, n);
    *word = (*word & ~(0xFu << kKsWordScoreShift)) | KsScore_ToNibble(0.95) << kKsWordScoreShift |
            kKsWordNew;
    ks.changed = 1;
    KsFile_Rewrite(&ks);
    KsFile_Close(&ks);
    DB_Close(file);
  }
  OpenFile(Path("Family.gvx"));
  ShowCouple(family_.marriage, family_.husband);
  HWND star = Item(kFpHusbandStar);
  ASSERT_TRUE(IsWindowVisible(star));
  EXPECT_FALSE(IsWindowVisible(Item(kFpHusbandStar + 29))) << "the wife has no match";
  // The star's picture is drawn: its middle is not the page's background.
  UpdateWindow(Page());
  RECT box{};
  GetClientRect(star, &box);
  const COLORREF background = Pixel(Page(), 5, 200);
  EXPECT_EQ(background, Frame_LoadColors() & 0xFFFFFF) << "the page shows the main window's colour";
  int drawn = 0;
  for (int x = 0; x < box.right; ++x) drawn += Pixel(star, x, box.bottom / 2) != background;
  EXPECT_GT(drawn, 0);
  // Where the star stood, less what the label beside it covers.
  const RECT stood = Place(kFpHusbandStar);
  const auto star_pixels_left = [&] {
    int left = 0;
    for (int y = stood.top; y < stood.bottom; ++y) {
      for (int x = stood.left; x < stood.right; ++x) {
        if (ChildWindowFromPointEx(Page(), POINT{x, y}, CWP_SKIPINVISIBLE) != Page()) continue;
        left += Pixel(Page(), x, y) != background;
      }
    }
    return left;
  };
  // Deleted (as the People menu's Delete does, in an undoable step): no star for anyone.
  Undo_Begin(State().current.file, 1);
  Ind_Delete(State().current.file, family_.husband);
  ShowCouple(family_.marriage, family_.wife);
  EXPECT_FALSE(IsWindowVisible(Item(kFpHusbandStar)));
  UpdateWindow(frame_);
  EXPECT_EQ(star_pixels_left(), 0);
  RedrawWindow(Page(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(star_pixels_left(), 0);
}

// The Picture/Object menu names the current individual's first scrapbook item: a picture's own
// items on the husband's fields, a media clip's verbs on the wife's, none on the child's, whose
// scrapbook is empty; inserting a picture or an object and playing the scrapbook stay offered
// either way, and what only box trees take stays grey. A read-only file offers only viewing.
// The menu's View (143) opens the viewer on the husband's picture.
TEST_F(FamilyPageTest, ThePictureMenuNamesTheCurrentIndividualsFirstScrapbookItem) {
  family_ = make_family(Path("Family.gvx"), 1);
  const std::string png = Path("portrait.png"), wav = Path("clip.wav");
  ASSERT_EQ(std::system(("convert -size 12x9 xc:red '" + png + "'").c_str()), 0);
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import sys, wave\n"
                         "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(1); "
                         "w.setsampwidth(2); w.setframerate(8000); "
                         "w.writeframes(bytes(1600)); w.close()\" '" +
                         wav + "'")
                            .c_str()),
            0);
  {
    FamilyFile* file = DB_OpenPath(Path("Family.gvx").c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    const std::uint32_t picture = Pic_InsertFromFile(file, png.c_str(), 0);
    const std::uint32_t clip = Obj_InsertObjectDialog(file, 0, nullptr, wav.c_str());
    ASSERT_NE(picture, 0u);
    ASSERT_NE(clip, 0u);
    Clip_AddToScrapbook(file, family_.husband, picture);
    Clip_AddToScrapbook(file, family_.wife, clip);
    DB_Close(file);
  }
  struct Case {
    const char* name;
    bool read_only;
    int field;
    std::vector<int> enabled, grey, absent;
  } const cases[] = {
      {"the husband's picture",
       false,
       kFpHusbandName,
       {270, 273, 215, 433, 142, 143},
       {140, 277, 278, 275, 276},
       {160}},
      {"the wife's media clip", false, kFpWifeName, {270, 273, 160, 161}, {140}, {142, 143}},
      {"the child's empty scrapbook",
       false,
       kFpChildName,
       {270, 273, 215, 433},
       {275, 276},
       {140, 142, 143, 160, 277, 278}},
      {"the husband's picture again", false, kFpHusbandName, {142, 143}, {140, 277, 278}, {160}},
      {"read-only, the husband's picture",
       true,
       kFpHusbandName,
       {215, 433, 143},
       {270, 273, 142, 277, 278},
       {}},
      {"read-only, the wife's media clip", true, kFpWifeName, {215, 433}, {160, 161}, {}},
      {"read-only, the child's empty scrapbook",
       true,
       kFpChildName,
       {215, 433},
       {270, 273},
       {142, 143}},
  };
  bool open_read_only = true;
  for (const Case& c : cases) {
    if (c.read_only != open_read_only) {
      if (State().current.file != nullptr) Frame_CloseFile(frame_, true);
      OpenFile(Path("Family.gvx"), c.read_only);
      ShowCouple(family_.marriage, family_.husband);
      open_read_only = c.read_only;
    }
    SetFocus(Item(c.field));
    Pump();
    HMENU menu = OpenPopup(kPopupPicture);
    ASSERT_NE(menu, nullptr) << c.name;
    for (int id : c.enabled) EXPECT_EQ(ItemState(menu, id), "E") << c.name << " " << id;
    for (int id : c.grey) EXPECT_EQ(ItemState(menu, id), "G") << c.name << " " << id;
    for (int id : c.absent) EXPECT_EQ(ItemState(menu, id), "-") << c.name << " " << id;
    const std::vector<int> ids = ItemIds(menu);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 215), 1) << c.name;
    EXPECT_NE(ids.back(), 0) << c.name << ": no separator left at the end";
    if (c.field == kFpHusbandName) EXPECT_EQ(ItemText(menu, 143), String_Load(1699)) << c.name;
    if (c.field == kFpWifeName) EXPECT_EQ(ItemText(menu, 160), "&Play Media Clip") << c.name;
  }

  SetFocus(Item(kFpHusbandName));
  Pump();
  std::string caption;
  {
    DialogScript user({[&] {
      char text[64] = {};
      GetWindowText(GetActiveWindow(), text, sizeof text);
      caption = text;
      DialogScript::PressOk();
    }});
    ASSERT_TRUE(Choose(143));
  }
  EXPECT_EQ(caption, "View Picture");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

}  // namespace
