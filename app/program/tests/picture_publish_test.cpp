// Pictures taken from scrapbooks and sent online, in the real main frame: the scrapbook picker
// offers only the individuals with a picture (their own or a marriage's) through the Index of
// Individuals and lists their items by caption or numbered default; the publishing center's
// picture spot and the scrapbook's Publish Picture send the chosen picture, fitted within
// 800 x 800, to the local web service, where ImageMagick reads its size; a source's picture asks
// its origin first and a scrapbook origin shares the picture through a copy; a picture placed on
// a chart takes its caption and its scale and fade from the placed item's Caption and Properties.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/program/pubcenter/pub_center.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/program/tests/support/upload_receiver.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/insert/pic_dialogs.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/insert/pic_publish.h"
#include "app/scrapbook/insert/scrap_pick.h"
#include "app/scrapbook/photocd/pic_origin.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/help/picture_title.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kIndexList = 102;  // the Index of Individuals' row list
constexpr int kCmdPublishPicture = 146;

// The dialogs as the user meets them, each answered by the test's own step.
struct Answers {
  std::function<void(HWND)> index = [](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); };
  std::function<void(HWND)> picker = [](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); };
  std::function<void(HWND)> title = [](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); };
  std::function<void(HWND)> origin = [](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); };
  std::vector<std::string> seen;
};

class PicturePublishTest : public ViewFrameFixture {
 protected:
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    FrameFixture::TearDown();
    Draw_Term();
  }
  FamilyFile* File() { return State().current.file; }
  // Three generations: 1 the child of 2 and 3 (one marriage), 4 to 7 the grandparents.
  void OpenFamily() {
    MakeFile(Path("Pictures.gvx"), 0);
    OpenFile(Path("Pictures.gvx"));
    AddThreeGenerations(kPublishFamily);
  }
  // A picture of the size made by ImageMagick, stored as a new attachment.
  std::uint32_t Picture(int width, int height, const char* caption = nullptr) {
    const std::string png =
        Path("p" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    const std::string make = "convert -size " + std::to_string(width) + "x" +
                             std::to_string(height) + " gradient:navy-gold '" + png + "'";
    EXPECT_EQ(std::system(make.c_str()), 0);
    const std::uint32_t made = Picture_InsertFileByName(File(), png.c_str(), frame_, 2);
    EXPECT_NE(made, 0u);
    if (caption != nullptr) {
      std::u16string wide(caption, caption + std::char_traits<char>::length(caption));
      Attch_SetText(File(), made, ATTCH_CAPTION, wide.c_str());
    }
    return made;
  }
  void GiveIndividual(std::uint32_t individual, std::uint32_t position, std::uint32_t attachment) {
    Ind_SetAttach(File(), individual, IND_ATTCHS, position, attachment);
    Attch_SetIndOwner(File(), attachment, ATTCH_IND_OWNER, individual);
  }
  void GiveMarriage(std::uint32_t marriage, std::uint32_t position, std::uint32_t attachment) {
    Mrg_SetAttach(File(), marriage, MRG_ATTCHS, position, attachment);
    Attch_SetMrgOwner(File(), attachment, ATTCH_MRG_OWNER, marriage);
  }
  std::uint32_t ParentsMarriage() { return Ind_GetMarriage(File(), 2, 1); }
  // Answers every dialog on its idle turn; one the test does not know is cancelled.
  void Answer(Answers& a) {
    headless_set_idle_handler([&a, this] {
      HWND d = GetActiveWindow();
      if (d == nullptr || d == frame_) return;
      char caption[128] = {};
      GetWindowText(d, caption, sizeof caption);
      a.seen.push_back(caption);
      if (GetDlgItem(d, kIndexList) != nullptr) {
        a.index(d);
      } else if (GetDlgItem(d, kInsScrapList) != nullptr) {
        a.picker(d);
      } else if (GetDlgItem(d, kUpPicTitle) != nullptr) {
        a.title(d);
      } else if (GetDlgItem(d, kOriginFirstButton) != nullptr) {
        a.origin(d);
      } else {
        PostMessage(d, WM_COMMAND, IDCANCEL, 0);
      }
    });
  }
  static std::vector<std::string> ListTexts(HWND picker) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(picker, kInsScrapList);
    const LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[256] = {};
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
};

TEST_F(PicturePublishTest, ThePickerOffersOnlyPeopleWithPicturesAndNamesTheirItems) {
  OpenFamily();
  const std::uint32_t marriage = ParentsMarriage();
  ASSERT_NE(marriage, 0u);
  const std::uint32_t own = Picture(40, 30, "Grandfather at the mill");
  const std::uint32_t wedding = Picture(40, 30);
  const std::uint32_t second = Picture(30, 40);
  GiveIndividual(4, 10, own);
  // The marriage's pictures at album positions 10 and 12; position 11 holds a note-like item of
  // no picture type, which is not offered.
  GiveMarriage(marriage, 10, wedding);
  const std::uint32_t caption_only = Attch_New(File(), 0);
  GiveMarriage(marriage, 11, caption_only);
  GiveMarriage(marriage, 12, second);

  // Individuals 4 (own), 2 and 3 (their marriage's) are marked; nobody else.
  EXPECT_EQ(InsScrap_MarkIndividuals(File(), false), 3u);
  for (std::uint32_t id = 1; id <= 7; ++id) {
    EXPECT_EQ(Ind_GetFlag(File(), id, IND_TEMP_1) != 0, id == 2 || id == 3 || id == 4) << id;
  }
  // The wife's list: the marriage's two pictures numbered by their album positions.
  const auto items = InsScrap_Items(File(), 3, false);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].attachment, wedding);
  EXPECT_EQ(items[0].text, "Marriage picture 1");
  EXPECT_EQ(items[1].text, "Marriage picture 3");
  EXPECT_EQ(InsScrap_Items(File(), 4, false).at(0).text, "Grandfather at the mill");

  // The dialog on the user's road: the Index opens on the current individual (the wife), the
  // list shows her items; the second is chosen with the caption box ticked.
  Frame_SetSelection(frame_, 3, 0);
  Answers a;
  std::vector<std::string> shown;
  std::string title;
  a.picker = [&](HWND d) {
    shown = ListTexts(d);
    char text[200] = {};
    GetDlgItemText(d, kInsScrapTitle, text, sizeof text);
    title = text;
    SendDlgItemMessage(d, kInsScrapList, LB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(kInsScrapList, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(d, kInsScrapList)));
    CheckDlgButton(d, kInsScrapShowCaption, BST_CHECKED);
    PostMessage(d, WM_COMMAND, IDOK, 0);
  };
  Answer(a);
  int show_caption = 0;
  EXPECT_EQ(Picture_InsertDialog(File(), frame_, 3, State().view_window, 0, 0, &show_caption),
            second);
  EXPECT_EQ(show_caption, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Marriage picture 1", "Marriage picture 3"}));
  EXPECT_NE(title.find("Pictures of"), std::string::npos) << title;
  ASSERT_FALSE(a.seen.empty());
  EXPECT_EQ(a.seen.front(), String_Load(4800));

  // Cancel in the list chooses nothing, and so does Cancel in the Index.
  a.picker = [](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); };
  EXPECT_EQ(Picture_InsertDialog(File(), frame_, 3, nullptr, 0, 0, &show_caption), 0u);
  a.index = [](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); };
  EXPECT_EQ(Picture_InsertDialog(File(), frame_, 3, nullptr, 0, 0, &show_caption), 0u);
}

TEST_F(PicturePublishTest, AFileWithoutPicturesWarnsAndOffersNobody) {
  OpenFamily();
  Answers a;
  Answer(a);
  int show_caption = 0;
  EXPECT_EQ(Picture_InsertDialog(File(), frame_, 1, nullptr, 0, 0, &show_caption), 0u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], 4803)) << boxes_[0];
  EXPECT_TRUE(a.seen.empty());
}

TEST_F(PicturePublishTest, ThePublishingCenterSendsTheChosenPictureFittedWithin800) {
  OpenFamily();
  GiveIndividual(1, 10, Picture(1600, 1200, "The farm"));
  GiveIndividual(1, 11, Picture(640, 480));
  MoveWindow(frame_, 0, 0, 1000, 800, TRUE);
  Frame_SetSelection(frame_, 1, 0);
  Command(423);
  Pump();
  ASSERT_EQ(State().view, kViewKindPublishingCenter);
  HWND view = State().view_window;
  auto* center = reinterpret_cast<PubCenterView*>(View_GetState(view));
  ASSERT_NE(center, nullptr);

  struct Case {
    int row;
    const char* title;  // typed into the title box, or null to keep what it shows
    std::string size;
    std::string sent_title;
  };
  const Case cases[] = {
      {0, nullptr, "800 600", "The farm"},
      // An untitled picture gets the default title; one that fits is sent as it is.
      {1, "", "640 480", "Untitled picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    UploadReceiver service(dir_.string(), true);
    Answers a;
    a.picker = [&](HWND d) {
      SendDlgItemMessage(d, kInsScrapList, LB_SETCURSEL, c.row, 0);
      SendMessage(d, WM_COMMAND, MAKEWPARAM(kInsScrapList, LBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(GetDlgItem(d, kInsScrapList)));
      PostMessage(d, WM_COMMAND, IDOK, 0);
    };
    a.title = [&](HWND d) {
      if (c.title != nullptr) SetDlgItemText(d, kUpPicTitle, c.title);
      SetDlgItemText(d, kUpPicDescription, "Sent from the test");
      PostMessage(d, WM_COMMAND, IDOK, 0);
    };
    Answer(a);
    // The picture spot, clicked as the user clicks it.
    center->hotSpot = 8;
    SendMessage(view, WM_LBUTTONUP, 0, 0);
    headless_set_idle_handler(nullptr);
    const auto got = service.Receive(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].fields.at("FILE_TYPE"), Publish_TypeTag(kUploadKindPicture));
    EXPECT_EQ(got[0].fields.at("title"), c.sent_title);
    EXPECT_EQ(got[0].fields.at("desc"), "Sent from the test");
    EXPECT_EQ(Publish_RunCommand("identify -format '%w %h %m' '" + got[0].saved + "'"),
              c.size + " JPEG");
  }
  EXPECT_EQ(State().view, kViewKindPublishingCenter);
}

TEST_F(PicturePublishTest, TheScrapbookSendsItsCurrentItemAndRefusesOneThatIsNoPicture) {
  OpenFamily();
  GiveIndividual(1, 10, Picture(900, 1800, "Tall portrait"));
  Frame_SetSelection(frame_, 1, 0);
  // The individual's scrapbook (618), its first item current.
  Command(618);
  Pump();
  ASSERT_EQ(State().view, kViewKindScrapbook);
  {
    UploadReceiver service(dir_.string(), false);
    Answers a;
    Answer(a);
    // Internet > Publish on the scrapbook sends the frame 146, which the scrapbook answers.
    Command(kCmdPublishPicture);
    headless_set_idle_handler(nullptr);
    // The current item is sent: no Index and no picker, only the title box.
    ASSERT_FALSE(a.seen.empty());
    for (const std::string& caption : a.seen) EXPECT_EQ(caption, a.seen.front());
    EXPECT_EQ(a.seen.front(), "Title and Description");
    const auto got = service.Receive(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].fields.at("title"), "Tall portrait");
    EXPECT_EQ(Publish_RunCommand("identify -format '%w %h' '" + got[0].saved + "'"), "400 800");
  }
  // A caption-only item is no picture: warning 243 and nothing is asked or sent.
  const std::uint32_t caption_only = Attch_New(File(), 0);
  UploadReceiver service(dir_.string(), false);
  Answers a;
  Answer(a);
  EXPECT_EQ(Picture_ChooseForRecord(frame_, State().view_window, File(), 1, caption_only), 0);
  headless_set_idle_handler(nullptr);
  EXPECT_TRUE(a.seen.empty());
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), 243)) << boxes_.back();
  EXPECT_TRUE(service.NothingCame(500));
}

TEST_F(PicturePublishTest, ASourcePictureFromAScrapbookIsACopySharingThePicture) {
  OpenFamily();
  const std::uint32_t own = Picture(40, 30, "Register page");
  GiveIndividual(1, 10, own);
  Frame_SetSelection(frame_, 1, 0);
  Answers a;
  a.origin = [](HWND d) {
    CheckRadioButton(d, kOriginFirstButton, kOriginLastButton, kOriginFirstButton + 1);
    PostMessage(d, WM_COMMAND, IDOK, 0);
  };
  Answer(a);
  const std::uint32_t made = Picture_InsertWithOrigin(frame_, frame_, File());
  ASSERT_NE(made, 0u);
  EXPECT_NE(made, own);
  // The copy has no owner, is a source's, and shows the same stored picture.
  EXPECT_EQ(Attch_GetIndOwner(File(), made, ATTCH_IND_OWNER), 0u);
  EXPECT_NE(Attch_TestFlag(File(), made, ATTCH_SOURCE_OWNER), 0);
  EXPECT_EQ(Attch_GetObj(File(), made, ATTCH_OBJ), Attch_GetObj(File(), own, ATTCH_OBJ));
  EXPECT_EQ(Ind_GetAttach(File(), 1, IND_ATTCHS, 10), own);
  EXPECT_EQ(a.seen.front(), "Get Image From...");

  // Cancel in the origin question brings nothing.
  a.origin = [](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); };
  EXPECT_EQ(Picture_InsertWithOrigin(frame_, frame_, File()), 0u);
}

TEST_F(PicturePublishTest, APlacedPictureTakesItsCaptionScaleAndFadeFromItsDialogs) {
  OpenFamily();
  const std::uint32_t picture = Picture(64, 40, "Mill");
  GiveIndividual(1, 10, picture);
  const std::uint32_t caption_only = Attch_NewWithCaption(File(), "A free caption");
  Frame_SetSelection(frame_, 1, 0);
  ShowView(kViewKindDescendantTree);
  ViewState* v = View_GetState(State().view_window);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(BoxPos_SetOffset(v, v->styleSet, -1, 1000, 1000, picture, 100));
  ASSERT_TRUE(BoxPos_SetOffset(v, v->styleSet, -1, 5000, 1000, caption_only, 100));
  // The item under a point made current, as a click makes it (the sizes stand for what
  // painting measures).
  auto select = [&](POINT at) {
    Pump();
    v = View_GetState(State().view_window);
    PlacedObj_SetSize(v, 0, 1000, 1000);
    PlacedObj_SetSize(v, 1, 1000, 1000);
    return ChartBox_Locate(v, at, true);
  };
  ASSERT_EQ(select(POINT{1500, 1500}), picture);

  // Properties (278), as the placed item's menu sends it: a scale past 200 is refused and the
  // dialog stays; then 150 % and a fade of 40 % are stored.
  int tries = 0;
  headless_set_idle_handler([&] {
    HWND d = GetActiveWindow();
    if (d == nullptr || d == frame_ || GetDlgItem(d, kPicPropsScale) == nullptr) return;
    SetDlgItemText(d, kPicPropsScale, ++tries == 1 ? "250" : "150");
    SetDlgItemText(d, kPicPropsFade, "40");
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  SendMessage(State().view_window, WM_COMMAND, 278, 0);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(tries, 2);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], 6644)) << boxes_[0];
  v = View_GetState(State().view_window);
  const BoxPosEntry* entries = BoxPos_Entries(v->placedItems);
  ASSERT_EQ(BoxPos_ReadHeader(v->placedItems).count, 2);
  EXPECT_EQ(entries[0].key, picture);
  EXPECT_EQ(entries[0].check, 150);
  EXPECT_EQ(entries[1].check, 100);
  EXPECT_EQ(Attch_GetContrast(File(), picture), 40);

  // Caption (277): the trimmed text and the box shown under the picture.
  ASSERT_EQ(select(POINT{1500, 1500}), picture);
  Attch_SetFlag(File(), picture, ATTCH_SHOW_CAPTION, 0);
  headless_set_idle_handler([&] {
    HWND d = GetActiveWindow();
    if (d == nullptr || d == frame_ || GetDlgItem(d, kEditCaptionText) == nullptr) return;
    char shown[64] = {};
    GetDlgItemText(d, kEditCaptionText, shown, sizeof shown);
    EXPECT_STREQ(shown, "Mill");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kEditCaptionShow)));
    SetDlgItemText(d, kEditCaptionText, "  The mill in winter  ");
    CheckDlgButton(d, kEditCaptionShow, BST_CHECKED);
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  SendMessage(State().view_window, WM_COMMAND, 277, 0);
  headless_set_idle_handler(nullptr);
  EXPECT_STREQ(Rec_GetFieldText(File(), picture, ATTCH_CAPTION), "The mill in winter");
  EXPECT_NE(Attch_TestFlag(File(), picture, ATTCH_SHOW_CAPTION), 0);

  // A free caption's Properties are its widest line.
  ASSERT_EQ(select(POINT{5500, 1500}), caption_only);
  bool widest = false;
  headless_set_idle_handler([&] {
    HWND d = GetActiveWindow();
    if (d == nullptr || d == frame_) return;
    widest = GetDlgItem(d, kCaptionWidth) != nullptr;
    PostMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  SendMessage(State().view_window, WM_COMMAND, 278, 0);
  headless_set_idle_handler(nullptr);
  EXPECT_TRUE(widest);
}

}  // namespace
