// The Map view on the user's road, in the real main frame started as gvx starts it: View > Map
// (420) on a small file with places in three countries, an unknown one and an ambiguous one; the
// labels probed on the screen; a label dragged with the mouse, its spot stored and found again
// after the file is closed and reopened; stored spots outside the page moved into it; the map
// format dialog driven (one undo step, a picture it cannot read refused); a picture chosen with
// Browse passing through the picture editor's map mode, the view showing the part chosen at its
// printed size; Location Check (139)
// listing exactly the unknown and ambiguous places, its double click going to the person's
// Family Page; Export View read back with pdftotext and pdfinfo.
#include "app/maps/map_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include "app/maps/map_area.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "platform/imaging/encode.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

constexpr int kCmdMap = 420;
constexpr int kCmdLocationCheck = 139;
constexpr int kCmdFormat = 309;
constexpr int kCmdExportPdf = 658;
constexpr int kCmdUndo = 120;
constexpr int kCmdClose = 670;

class MapViewTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Map.gvx"), 0);
    OpenFile(Path("Map.gvx"));
    file_ = State().current.file;
    People();
    // The message about unplaced facts is switched off as a user may switch it off; the test of
    // the messages switches it on.
    Ini_PutBool("Options", "ShowFactErr", 0);
  }
  void TearDown() override {
    FrameFixture::TearDown();
    Draw_Term();
    ErrorClear();
  }

  std::uint32_t Person(const std::string& name, const char16_t* birth, const char16_t* death) {
    const std::uint32_t id = Fam_NewIndividual(file_, 1);
    StoredName stored;
    Name_Parse(&stored, name.c_str());
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    if (birth != nullptr) Ind_SetFactLine(file_, id, IND_LINE_0, birth);
    if (death != nullptr) Ind_SetFactLine(file_, id, IND_LINE_1, death);
    return id;
  }
  // Five places in three countries, one the gazetteer lacks and one it holds twice.
  void People() {
    ann_ = Person("Ann Lake", u"Springfield, Illinois, USA", u"Paris, France");
    bob_ = Person("Bob Lake", u"Boston, Massachusetts, USA", nullptr);
    Person("Cara Moss", u"Lyon, France", nullptr);
    Person("Dan Moss", u"Toronto,  Ontario ,Canada", nullptr);
    eve_ = Person("Eve Hill", u"Atlantis", nullptr);
    finn_ = Person("Finn Hill", u"Georgia", nullptr);
    const std::uint32_t family = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, ann_, family, 0, 0);
    Fam_AttachSpouse(file_, bob_, family, 1, 0);
    Mrg_SetFactLine(file_, family, MRG_LINE_0, u"Boston, Massachusetts, USA");
  }

  MapViewState* Show() {
    Frame_SetSelection(frame_, ann_, 0);
    EXPECT_TRUE(Choose(kCmdMap));
    Pump();
    return MapView_Record(State().view_window);
  }
  const MapLabel* Label(MapViewState* view, const std::string& text) {
    for (const MapLabel& l : view->data->labels) {
      if (l.text == text) return &l;
    }
    return nullptr;
  }
  StyleSet Settings() { return Style_GetSet(file_, kMapViewStyleSet); }
  POINT Screen(HWND view, std::int32_t x, std::int32_t y) {
    POINT p{};
    View_LPtoDP(view, ViewPoint{x, y, 0, 1}, &p);
    ClientToScreen(view, &p);
    return p;
  }
  // Dark pixels of the window inside a document rectangle.
  int Ink(HWND view, const RECT& r) {
    POINT a{}, b{};
    View_LPtoDP(view, ViewPoint{r.left, r.top, 0, 1}, &a);
    View_LPtoDP(view, ViewPoint{r.right, r.bottom, 0, 1}, &b);
    UpdateWindow(view);
    HDC dc = GetDC(view);
    int ink = 0;
    for (int y = a.y; y < b.y; ++y) {
      for (int x = a.x; x < b.x; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) ++ink;
      }
    }
    ReleaseDC(view, dc);
    return ink;
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t ann_ = 0, bob_ = 0, eve_ = 0, finn_ = 0;
};

TEST_F(MapViewTest, ViewMapShowsNationsStatesAndPlacesWithTheirPeople) {
  MapViewState* view = Show();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(State().view, kViewKindMap);
  ASSERT_NE(view->data, nullptr);
  struct Want {
    const char* text;
    MapLabelKind kind;
    std::vector<std::string> people;
  } want[] = {
      {"United States", MapLabelKind::kNation, {}},
      {"Illinois", MapLabelKind::kState, {}},
      {"Massachusetts", MapLabelKind::kState, {}},
      {"France", MapLabelKind::kNation, {}},
      // Paris is a department of France's region of Ile-de-France (in the program's code page).
      {"\xCEle-de-France", MapLabelKind::kState, {}},
      {"Canada", MapLabelKind::kNation, {}},
      {"Ontario", MapLabelKind::kState, {}},
      {"Springfield, Illinois, USA", MapLabelKind::kPlace, {"Ann Lake"}},
      {"Paris, France", MapLabelKind::kPlace, {"Ann Lake"}},
      // The birth of one and the marriage of both: each person once.
      {"Boston, Massachusetts, USA", MapLabelKind::kPlace, {"Ann Lake", "Bob Lake"}},
      {"Lyon, France", MapLabelKind::kPlace, {"Cara Moss"}},
      // Blanks squeezed and the parts joined as labels show them.
      {"Toronto, Ontario, Canada", MapLabelKind::kPlace, {"Dan Moss"}},
      {"Atlantis", MapLabelKind::kPlace, {"Eve Hill"}},
      {"Georgia", MapLabelKind::kPlace, {"Finn Hill"}},
  };
  for (const Want& w : want) {
    SCOPED_TRACE(w.text);
    const MapLabel* l = Label(view, w.text);
    if (l == nullptr) {
      std::string all;
      for (const MapLabel& x : view->data->labels) all += "[" + x.text + "]";
      FAIL() << all;
    }
    EXPECT_EQ(l->kind, w.kind);
    EXPECT_EQ(l->people, w.people);
    // Every label stands whole on the page, ink inside it.
    EXPECT_GE(l->rect.left, 0);
    EXPECT_LE(l->rect.right, view->data->page.cx);
    EXPECT_GT(Ink(State().view_window, l->rect), 0);
  }
  std::string all;
  for (const MapLabel& x : view->data->labels) all += "[" + x.text + "]";
  EXPECT_EQ(view->data->labels.size(), std::size(want)) << all;
  // Nothing is drawn away from the labels on a plain page.
  const MapLabel& last = view->data->labels.back();
  const RECT below{last.rect.left, last.rect.bottom + 60, last.rect.right, last.rect.bottom + 200};
  if (below.bottom < view->data->page.cy) {
    EXPECT_EQ(Ink(State().view_window, below), 0);
  }
}

TEST_F(MapViewTest, ADraggedLabelKeepsItsSpotAfterTheFileIsReopened) {
  MapViewState* view = Show();
  ASSERT_NE(view, nullptr);
  HWND window = State().view_window;
  const MapLabel* lyon = Label(view, "Lyon, France");
  ASSERT_NE(lyon, nullptr);
  const RECT before = lyon->rect;
  const std::uint32_t key = lyon->key;
  // Pressed in the label, moved an inch right and half an inch down, let go.
  const POINT from = Screen(window, before.left + 40, before.top + 40);
  const POINT to = Screen(window, before.left + 40 + 2400, before.top + 40 + 1200);
  input_mouse_move(from);
  input_mouse_button(VK_LBUTTON, true, from);
  Pump();
  ASSERT_EQ(view->data->selected, int(lyon - view->data->labels.data()));
  // The drag begins with the first move; its travel counts from there.
  const POINT first{from.x + 3, from.y + 3};
  input_mouse_move(first);
  Pump();
  input_mouse_move(to);
  Pump();
  input_mouse_button(VK_LBUTTON, false, to);
  Pump();
  ViewPoint a{}, b{};
  POINT fc = first, tc = to;
  ScreenToClient(window, &fc);
  ScreenToClient(window, &tc);
  View_DPtoLP(window, &a, fc.x, fc.y);
  View_DPtoLP(window, &b, tc.x, tc.y);
  lyon = Label(view, "Lyon, France");
  ASSERT_NE(lyon, nullptr);
  EXPECT_NEAR(lyon->rect.left, before.left + (b.x - a.x), 30);
  EXPECT_NEAR(lyon->rect.top, before.top + (b.y - a.y), 30);
  EXPECT_GT(lyon->rect.left, before.left + 1800);
  const RECT moved = lyon->rect;
  EXPECT_EQ(Style_GetValue(file_, Settings(), kMapScopePlace, key, kStyleKeyMapLabelX),
            std::uint32_t(moved.left + 1));
  // The drop is one undoable step of its own.
  EXPECT_EQ(Undo_GetOp(file_), 84);

  Command(kCmdClose);
  Pump();
  OpenFile(Path("Map.gvx"));
  file_ = State().current.file;
  view = Show();
  ASSERT_NE(view, nullptr);
  lyon = Label(view, "Lyon, France");
  ASSERT_NE(lyon, nullptr);
  EXPECT_EQ(lyon->rect.left, moved.left);
  EXPECT_EQ(lyon->rect.top, moved.top);
  EXPECT_TRUE(lyon->stored);
}

TEST_F(MapViewTest, StoredSpotsOutsideThePageAreMovedIntoIt) {
  MapViewState* view = Show();
  ASSERT_NE(view, nullptr);
  const SIZE page = view->data->page;
  const struct {
    const char* label;
    std::uint32_t x, y;  // stored, plus one
  } spots[] = {
      {"Atlantis", 0x7FFFFFF0u, 0x7FFFFFF0u},  // far past the right and bottom
      {"Georgia", 0xFFFFFF00u, 5},             // negative when read back
      {"Paris, France", 1, 0x7FFFFFF0u},
  };
  Undo_Begin(file_, 0);
  for (const auto& s : spots) {
    const MapLabel* l = Label(view, s.label);
    ASSERT_NE(l, nullptr);
    Style_SetValue(file_, Settings(), kMapScopePlace, l->key, kStyleKeyMapLabelX, s.x, 0);
    Style_SetValue(file_, Settings(), kMapScopePlace, l->key, kStyleKeyMapLabelY, s.y, 0);
  }
  MapView_Rebuild(view);
  for (const auto& s : spots) {
    SCOPED_TRACE(s.label);
    const MapLabel* l = Label(view, s.label);
    EXPECT_GE(l->rect.left, 0);
    EXPECT_GE(l->rect.top, 0);
    EXPECT_LE(l->rect.right, page.cx);
    EXPECT_LE(l->rect.bottom, page.cy);
  }
  EXPECT_EQ(Label(view, "Paris, France")->rect.left, 0);
  EXPECT_EQ(Label(view, "Atlantis")->rect.right, page.cx);
}

// The Map options decide whether labels may overlap: off, two labels stored at one spot and the
// labels laid in columns all stand apart, one of the two keeping the spot; on, both stored labels
// stand where they were put.
TEST_F(MapViewTest, LabelsStandApartUnlessTheOptionsLetThemOverlap) {
  MapViewState* view = Show();
  ASSERT_NE(view, nullptr);
  Undo_Begin(file_, 0);
  for (const char* text : {"Atlantis", "Georgia"}) {
    const MapLabel* l = Label(view, text);
    ASSERT_NE(l, nullptr);
    Style_SetValue(file_, Settings(), kMapScopePlace, l->key, kStyleKeyMapLabelX, 241, 0);
    Style_SetValue(file_, Settings(), kMapScopePlace, l->key, kStyleKeyMapLabelY, 241, 0);
  }
  const auto apart = [](const RECT& a, const RECT& b) {
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
  };
  for (const std::uint32_t overlap : {0u, 1u}) {
    SCOPED_TRACE(overlap);
    Style_SetValue(file_, Settings(), 0, 0, kStyleKeyMapLabelsOverlap, overlap, 0);
    MapView_Rebuild(view);
    const std::vector<MapLabel>& labels = view->data->labels;
    int touching = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      for (std::size_t j = i + 1; j < labels.size(); ++j)
        touching += apart(labels[i].rect, labels[j].rect) ? 0 : 1;
    }
    int atSpot = 0;
    for (const char* text : {"Atlantis", "Georgia"}) {
      const RECT& r = Label(view, text)->rect;
      atSpot += r.left == 240 && r.top == 240 ? 1 : 0;
    }
    EXPECT_EQ(atSpot, overlap == 0 ? 1 : 2);
    if (overlap == 0) {
      EXPECT_EQ(touching, 0);
    }
  }
}

// A place text of any length is cut to what a place may have and its label to the widest a label
// may be, never drawn past it.
TEST_F(MapViewTest, APlaceTextOfAnyLengthIsCut) {
  std::u16string long_place;
  for (int n = 0; n < 300; ++n) long_place += u"Nowhere ";
  const std::uint32_t id = Person("Long Way", long_place.c_str(), nullptr);
  MapViewState* view = Show();
  ASSERT_NE(view, nullptr);
  const MapLabel* found = nullptr;
  for (const MapLabel& l : view->data->labels) {
    if (l.place >= 0 &&
        view->data->places.places[std::size_t(l.place)].people.front().individual == id)
      found = &l;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_LE(found->text.size(), kMapPlaceMost);
  EXPECT_EQ(found->text.rfind("Nowhere", 0), 0u);
  EXPECT_LE(found->rect.right - found->rect.left, 4 * 2400);
  EXPECT_LE(found->rect.right, view->data->page.cx);
}

TEST_F(MapViewTest, FormatDialogChoosesEventsLabelsAndPictureInOneUndoStep) {
  MapViewState* view = Show();
  ASSERT_NE(view, nullptr);
  // A map picture on disk, and a file that is not one.
  gvx::imaging::Image picture;
  gvx::imaging::Image_Allocate(picture, 400, 300);
  for (std::uint32_t& p : picture.pixels) p = gvx::imaging::Argb(255, 30, 60, 200);
  const std::string map = Path("map.png");
  {
    const std::vector<unsigned char> png = gvx::imaging::EncodePng(picture);
    std::ofstream(map, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::ofstream(Path("broken.png")) << "not a picture";
  }
  // First a picture it cannot read: refused with its message, the dialog stays; then a good one,
  // deaths and marriages left out, the people's lines off.
  boxes_.clear();
  DialogScript user({
      [&] {
        SetDlgItemText(GetActiveWindow(), 1000, Path("broken.png").c_str());
        DialogScript::PressOk();
      },
      [&] {
        HWND dialog = GetActiveWindow();
        SetDlgItemText(dialog, 1000, map.c_str());
        CheckDlgButton(dialog, 1011, 0);
        CheckDlgButton(dialog, 1012, 0);
        CheckDlgButton(dialog, 1022, 0);
        DialogScript::PressOk();
      },
  });
  Command(kCmdFormat);
  Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], 10432)) << boxes_[0];
  view = MapView_Record(State().view_window);
  ASSERT_NE(view, nullptr);
  char stored[1024];
  Style_GetString(file_, Settings(), 0, 0, kStyleKeyMapPicture, stored, sizeof stored);
  EXPECT_EQ(std::string(stored), map);
  EXPECT_EQ(Style_GetValue(file_, Settings(), 0, 0, kStyleKeyMapEventsHidden),
            kMapEventDeath | kMapEventMarriage);
  EXPECT_EQ(Style_GetValue(file_, Settings(), 0, 0, kStyleKeyMapLabelsHidden), kMapHidePeople);
  // The view was built again: Paris (a death) is gone, Boston is Bob's birth alone, and the
  // picture lies under the labels.
  EXPECT_EQ(Label(view, "Paris, France"), nullptr);
  ASSERT_NE(Label(view, "Boston, Massachusetts, USA"), nullptr);
  EXPECT_TRUE(Label(view, "Boston, Massachusetts, USA")->people.empty());
  EXPECT_TRUE(MapImage_IsOpen(&view->data->picture));
  HWND window = State().view_window;
  UpdateWindow(window);
  // A point of the window on the page where no label stands shows the map's colour.
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  int probed = 0;
  for (int y = client.bottom / 4; y < client.bottom && probed < 5; y += 37) {
    for (int x = client.right / 2; x < client.right - 20 && probed < 5; x += 41) {
      ViewPoint p{};
      View_DPtoLP(window, &p, x, y);
      if (p.x < 0 || p.y < 0 || p.x >= view->data->page.cx || p.y >= view->data->page.cy) continue;
      bool near_label = false;
      for (const MapLabel& l : view->data->labels) {
        near_label = near_label || (p.x > l.rect.left - 100 && p.x < l.rect.right + 100 &&
                                    p.y > l.rect.top - 100 && p.y < l.rect.bottom + 100);
      }
      if (near_label) continue;
      EXPECT_EQ(GetPixel(dc, x, y), RGB(30, 60, 200)) << x << "," << y;
      ++probed;
    }
  }
  ReleaseDC(window, dc);
  EXPECT_GT(probed, 0);
  EXPECT_EQ(Undo_GetOp(file_), 71);
  // One Undo takes every choice of the OK back.
  Command(kCmdUndo);
  Pump();
  EXPECT_EQ(Style_GetValue(file_, Settings(), 0, 0, kStyleKeyMapEventsHidden), 0u);
  EXPECT_EQ(Style_GetValue(file_, Settings(), 0, 0, kStyleKeyMapLabelsHidden), 0u);
  Style_GetString(file_, Settings(), 0, 0, kStyleKeyMapPicture, stored, sizeof stored);
  EXPECT_EQ(std::string(stored), "");
}

TEST_F(MapViewTest, BrowseChoosesThePartOfTheMapAndTheViewShowsItAtItsPrintedSize) {
  MapViewState* view = Show();
  ASSERT_NE(view, nullptr);
  // A map whose left half is red and right half blue.
  gvx::imaging::Image picture;
  gvx::imaging::Image_Allocate(picture, 400, 300);
  for (std::uint32_t y = 0; y < 300; ++y)
    for (std::uint32_t x = 0; x < 400; ++x)
      picture.at(x, y) =
          x < 200 ? gvx::imaging::Argb(255, 220, 0, 0) : gvx::imaging::Argb(255, 30, 60, 200);
  const std::string map = Path("halves.png");
  {
    const std::vector<unsigned char> png = gvx::imaging::EncodePng(picture);
    std::ofstream(map, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  std::string caption, size;
  DialogScript user({
      [] { PostMessage(GetActiveWindow(), WM_COMMAND, 1001, 0); },  // Browse...
      [&] {
        SetDlgItemText(GetActiveWindow(), edt1, map.c_str());
        DialogScript::PressOk();
      },
      [&] {
        // Map Size and Area: the right half dragged over.
        HWND dialog = GetActiveWindow();
        char text[64] = {};
        GetWindowText(dialog, text, sizeof text);
        caption = text;
        RECT right{200, 0, 400, 300};
        SendDlgItemMessage(dialog, 1107, kImgVwrSetSelection, 0, reinterpret_cast<LPARAM>(&right));
        SendMessage(dialog, kImgVwrSelChanged, 0, reinterpret_cast<LPARAM>(&right));
        GetDlgItemText(dialog, 1109, text, sizeof text);
        size = text;
        DialogScript::PressOk();
      },
      [] { DialogScript::PressOk(); },
  });
  Command(kCmdFormat);
  Pump();
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(caption, "Map Size and Area");
  // 200 x 300 pixels of the full layer at 150 an inch.
  EXPECT_EQ(size, "1.33\" x 2.00\"");
  char stored[1024];
  Style_GetString(file_, Settings(), 0, 0, kStyleKeyMapPicture, stored, sizeof stored);
  EXPECT_EQ(std::string(stored), map);
  Style_GetString(file_, Settings(), 0, 0, kStyleKeyMapArea, stored, sizeof stored);
  MapArea area;
  ASSERT_TRUE(MapArea_Parse(stored, &area)) << stored;
  EXPECT_EQ(area.view.left, 200);
  EXPECT_EQ(area.view.right, 400);
  EXPECT_EQ(area.step, 3);
  view = MapView_Record(State().view_window);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->data->area);
  // On the screen: blue within the 1.33" x 2" the part prints at, no red anywhere, and the
  // plain page beside it; points near labels are left out.
  HWND window = State().view_window;
  UpdateWindow(window);
  HDC dc = GetDC(window);
  int inside = 0, beside = 0;
  for (std::int32_t y = 300; y < 4800; y += 450) {
    for (std::int32_t x = 300; x < 7000; x += 500) {
      bool near_label = false;
      for (const MapLabel& l : view->data->labels) {
        near_label = near_label || (x > l.rect.left - 100 && x < l.rect.right + 100 &&
                                    y > l.rect.top - 100 && y < l.rect.bottom + 100);
      }
      POINT p{};
      View_LPtoDP(window, ViewPoint{x, y, 0, 1}, &p);
      RECT client{};
      GetClientRect(window, &client);
      if (near_label || p.x >= client.right || p.y >= client.bottom) continue;
      const COLORREF c = GetPixel(dc, p.x, p.y);
      EXPECT_NE(c, RGB(220, 0, 0)) << x << "," << y;
      if (x < 3100) {
        EXPECT_EQ(c, RGB(30, 60, 200)) << x << "," << y;
        ++inside;
      } else if (x > 3400) {
        EXPECT_NE(c, RGB(30, 60, 200)) << x << "," << y;
        ++beside;
      }
    }
  }
  ReleaseDC(window, dc);
  EXPECT_GT(inside, 0);
  EXPECT_GT(beside, 0);
}

TEST_F(MapViewTest, LocationCheckListsUnknownAndAmbiguousPlacesAndGoesToThePerson) {
  ASSERT_NE(Show(), nullptr);
  std::vector<std::string> rows;
  DialogScript user({[&] {
    HWND dialog = GetActiveWindow();
    HWND list = GetDlgItem(dialog, 1000);
    const int count = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int n = 0; n < count; ++n) {
      char text[512] = "";
      SendMessage(list, LB_GETTEXT, n, reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    // The second row, Finn's, double-clicked.
    SendMessage(list, LB_SETCURSEL, 1, 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(1000, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
  }});
  EXPECT_TRUE(Choose(kCmdLocationCheck));
  Pump();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Atlantis  (not found)  Eve Hill");
  EXPECT_EQ(rows[1], "Georgia  (more than one place)  Finn Hill");
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  // The document's current person is Finn, and it says it changed, so that the Family Page
  // takes Finn rather than the person it showed last.
  EXPECT_EQ(State().current.current_ind, finn_);
  EXPECT_EQ(State().current.current_mrg, Ind_GetPreferredMarriage(file_, finn_));
}

// After View > Map the user hears about the facts the map could not place: none with a place,
// none found, or m of n found, and "Check Locations" opens Location Check.
TEST_F(MapViewTest, TheMapSaysWhichFactsItCouldNotPlace) {
  Ini_PutBool("Options", "ShowFactErr", 1);
  const auto message = [&](const std::function<void()>& before) {
    ShowView(kViewKindFamilyPage);
    before();
    std::string said, next;
    DialogScript user(
        {[&] {
           HWND d = GetActiveWindow();
           char text[300] = "";
           GetWindowText(GetDlgItem(d, 1002), text, sizeof text);
           said = text;
           if (said.empty()) {
             // The two messages without counts say it in their first static.
             for (HWND c = GetWindow(d, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
               GetWindowText(c, text, sizeof text);
               if (std::strlen(text) > 30) {
                 said = text;
                 break;
               }
             }
           }
           // Check Locations where the message offers it, else OK.
           PostMessage(d, WM_COMMAND, GetDlgItem(d, 1000) != nullptr ? 1000 : IDOK, 0);
         },
         [&] {
           char text[100] = "";
           GetWindowText(GetActiveWindow(), text, sizeof text);
           next = text;
           DialogScript::PressCancel();
         }});
    Show();
    Pump();
    return std::make_pair(said, next);
  };
  // Some places unknown: m of n, then Location Check.
  auto [said, next] = message([] {});
  MapViewState* view = MapView_Record(State().view_window);
  ASSERT_NE(view, nullptr);
  const MapPlaceTable& places = view->data->places;
  ASSERT_LT(places.found, places.facts);
  EXPECT_NE(said.find(std::to_string(places.found) + " of the " + std::to_string(places.facts)),
            std::string::npos)
      << said;
  EXPECT_NE(next.find("Location"), std::string::npos) << next;

  // No place found at all.
  std::tie(said, next) = message([&] {
    for (std::uint32_t id = 1; id <= finn_; ++id) {
      Ind_SetFactLine(file_, id, IND_LINE_0, u"Atlantis");
      Ind_SetFactLine(file_, id, IND_LINE_1, u"Lemuria");
    }
    Mrg_SetFactLine(file_, Ind_GetPreferredMarriage(file_, ann_), MRG_LINE_0, u"Hyperborea");
  });
  EXPECT_NE(said.find("cannot find the locations"), std::string::npos) << said;
  EXPECT_NE(next.find("Location"), std::string::npos) << next;

  // No fact of the chosen events names a place: only OK, and nothing after it.
  ShowView(kViewKindFamilyPage);
  Style_SetValue(file_, Settings(), 0, 0, kStyleKeyMapEventsHidden, 0xFFFFFFFF, 0);
  bool asked_again = false;
  {
    std::string empty;
    DialogScript user({[&] {
                         HWND d = GetActiveWindow();
                         EXPECT_EQ(GetDlgItem(d, 1000), nullptr) << "no Check Locations here";
                         empty = "seen";
                         DialogScript::PressOk();
                       },
                       [&] {
                         asked_again = true;
                         DialogScript::PressCancel();
                       }});
    Show();
    Pump();
    EXPECT_EQ(empty, "seen");
  }
  EXPECT_FALSE(asked_again);
}

TEST_F(MapViewTest, ExportViewWritesEveryLabelIntoOnePagePdf) {
  MapViewState* view = Show();
  ASSERT_NE(view, nullptr);
  const std::string pdf = Path("map.pdf");
  DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
  Command(kCmdExportPdf);
  Pump();
  EXPECT_EQ(PdfPageCount(pdf), 1);
  const std::string text = PdfText(pdf);
  for (const char* word :
       {"United States", "France", "Canada", "Illinois", "Ontario", "Springfield, Illinois, USA",
        "Toronto, Ontario, Canada", "Atlantis", "Georgia", "Ann Lake", "Bob Lake", "Cara Moss",
        "Dan Moss", "Eve Hill", "Finn Hill"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  }
}

}  // namespace
