// Publishing on the user's road: the wizards driven headless from the publishing center's spots
// (Finish sends the home page and opens it in the browser, Cancel sends nothing, declined terms
// end the wizard at its first upload), Internet > Publish Tree or Report on a tree, and Publish
// and Contribute (114) from the Family Page (the sheet's chosen individuals as GEDCOM), each
// received at the local web service.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/names/style_access.h"
#include "app/online/upload_request.h"
#include "app/program/internet/publish.h"
#include "app/program/pubcenter/pub_center.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/program/tests/support/upload_receiver.h"
#include "app/records/ind_group.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/style_keys.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/property_sheet.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

// A dialog's command among the wizard's buttons, whose numbers are small too.
constexpr int kCommandPress = 0x10000;
constexpr int kPressOk = kCommandPress + IDOK;
constexpr int kPressCancel = kCommandPress + IDCANCEL;

class PublishRoadTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    browser_log_ = (dir_ / "browser.log").string();
    const std::string browser =
        write_stand_in_program((dir_ / "browser").string(), browser_log_, 0);
    Ini_PutString("Online", "Browser", "1");
    Ini_PutString("Online", "BrowserPath", browser.c_str());
    Online_Initialize();
  }
  void TearDown() override {
    Ini_PutString("Online", "BrowserPath", "");
    Online_Close();
    online_forget_browser();
    FrameFixture::TearDown();
    Draw_Term();
  }
  void OpenFamily() {
    MakeFile(Path("Family.gvx"), 0);
    OpenFile(Path("Family.gvx"));
    AddThreeGenerations(kPublishFamily);
  }
  // Presses the sheet's buttons (PSBTN_*) or sends a dialog a command (kCommandPress + id) one
  // per idle turn, in order; then cancels.
  void Press(std::vector<int> buttons) {
    auto queue = std::make_shared<std::deque<int>>(buttons.begin(), buttons.end());
    headless_set_idle_handler([queue, this] {
      HWND active = GetActiveWindow();
      // Nothing is pressed until the dialog or the wizard is up.
      if (active == nullptr || active == frame_) return;
      if (queue->empty()) {
        PostMessage(active, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      const int button = queue->front();
      queue->pop_front();
      if (button >= kCommandPress) {
        PostMessage(active, WM_COMMAND, static_cast<WPARAM>(button - kCommandPress), 0);
      } else {
        PostMessage(active, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
      }
    });
  }
  void Click(HWND center, int spot) {
    const PubCenterView* record = reinterpret_cast<PubCenterView*>(View_GetState(center));
    const POINT o = PubCenter_Origin(record);
    const RECT r = PubCenter_Spot(spot).rect;
    SendMessage(center, WM_MOUSEMOVE, 0, MAKELPARAM(o.x + r.left + 2, o.y + r.top + 2));
    SendMessage(center, WM_LBUTTONUP, 0, 0);
    headless_set_idle_handler(nullptr);
  }
  HWND Center() {
    MoveWindow(frame_, 0, 0, 1000, 800, TRUE);
    Frame_SetSelection(frame_, 1, 0);
    Command(423);
    Pump();
    EXPECT_EQ(State().view, kViewKindPublishingCenter);
    return State().view_window;
  }
  std::string Opened() { return fs::exists(browser_log_) ? read_text_file(browser_log_) : ""; }
  std::string browser_log_;
};

// The create wizard: introduction, individuals, pictures, privacy, connection, building.
const std::vector<int> kCreateToTheEnd = {PSBTN_NEXT, PSBTN_NEXT, PSBTN_NEXT,
                                          PSBTN_NEXT, PSBTN_NEXT, PSBTN_FINISH};

TEST_F(PublishRoadTest, TheCreateWizardSendsTheHomePageAndOpensIt) {
  OpenFamily();
  HWND center = Center();
  Style_SetValue(State().current.file, Style_GetSet(State().current.file, 53), 0, 0, kStyleKeyGroup,
                 kGroupEverybody, 0);
  UploadReceiver service(dir_.string(), true);
  Press(kCreateToTheEnd);
  Click(center, 1);
  const auto got = service.Receive(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].fields.at("FILE_TYPE"), Publish_TypeTag(kUploadKindHomePage));
  EXPECT_EQ(got[0].file_name, "OMS.FBC");
  EXPECT_GT(fs::file_size(got[0].saved), 100u);
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
  EXPECT_NE(Opened().find("/homepage/"), std::string::npos) << Opened();
  EXPECT_TRUE(service.NothingCame());
}

TEST_F(PublishRoadTest, CancelSendsNothingAndDeclinedTermsEndTheWizardAtTheFirstUpload) {
  OpenFamily();
  HWND center = Center();
  Style_SetValue(State().current.file, Style_GetSet(State().current.file, 53), 0, 0, kStyleKeyGroup,
                 kGroupEverybody, 0);
  UploadReceiver service(dir_.string(), true);
  Press({PSBTN_NEXT, PSBTN_NEXT, kPressCancel});
  Click(center, 1);
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
  // The terms are asked at the building page's upload and declined: the wizard ends there.
  Ini_PutString("Online", "TermsOfService", "FALSE");
  answers_ = {IDNO};
  Press(kCreateToTheEnd);
  Click(center, 1);
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
  EXPECT_TRUE(service.NothingCame());
  EXPECT_EQ(Opened(), "");
}

TEST_F(PublishRoadTest, TheInternetMenuPublishesTheTreeShown) {
  OpenFamily();
  ShowView(kViewKindAncestorTree);
  ASSERT_EQ(State().view, kViewKindAncestorTree);
  UploadReceiver service(dir_.string(), false);
  // Introduction, upload form (both), privacy, connection: Finish, and OK to the two files.
  Press({PSBTN_NEXT, PSBTN_NEXT, PSBTN_NEXT, PSBTN_FINISH});
  ASSERT_TRUE(Choose(455));
  headless_set_idle_handler(nullptr);
  const auto got = service.Receive(3);
  ASSERT_EQ(got.size(), 3u);
  std::set<std::string> types;
  for (const ReceivedUpload& u : got) types.insert(u.fields.at("FILE_TYPE"));
  EXPECT_EQ(types, (std::set<std::string>{Publish_TypeTag(kUploadKindGedcom), Publish_TypeTag(23),
                                          Publish_TypeTag(kUploadKindNameList)}));
  EXPECT_TRUE(service.NothingCame());
}

// Internet > Publish Tree or Report on the narrative reports: the Register sends its rich text and
// its PDF; the documented events report of a file where nothing is documented says so and sends
// nothing.
TEST_F(PublishRoadTest, TheInternetMenuPublishesAReportAndAnEmptyReportSaysSo) {
  OpenFamily();
  UploadReceiver service(dir_.string(), true);
  struct Case {
    int kind;
    std::set<std::string> types;
  };
  const Case cases[] = {
      {kViewKindRegisterReport, {Publish_TypeTag(6), Publish_TypeTag(26)}},
      {kViewKindDocumentedEventsReport, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    ShowView(c.kind);
    Pump();
    ASSERT_EQ(State().view, c.kind);
    boxes_.clear();
    // Introduction, privacy, connection: Finish, and OK to the two files.
    Press({PSBTN_NEXT, PSBTN_NEXT, PSBTN_FINISH});
    answers_ = {IDOK, IDOK};
    ASSERT_TRUE(Choose(455));
    headless_set_idle_handler(nullptr);
    bool empty = false;
    for (const std::string& box : boxes_) empty = empty || Says(box, kStrPublishEmptyReport);
    EXPECT_EQ(empty, c.types.empty()) << ::testing::PrintToString(boxes_);
    if (c.types.empty()) {
      EXPECT_TRUE(service.NothingCame());
      continue;
    }
    std::set<std::string> types;
    for (const ReceivedUpload& u : service.Receive(c.types.size())) {
      types.insert(u.fields.at("FILE_TYPE"));
    }
    EXPECT_EQ(types, c.types);
  }
}

// Internet > Publish Tree or Report on the family group sheet: its PDF (read back by pdftotext)
// and the name list of the individuals it lists.
TEST_F(PublishRoadTest, TheInternetMenuPublishesTheSheetShownAsPdfAndNameList) {
  OpenFamily();
  ShowView(kViewKindFamilyPage);
  // Tom's family: Tom, Ruth and their daughter Ida, through View > Family Group Sheet.
  Frame_SetSelection(frame_, 2, 0);
  Command(207);
  Pump();
  ASSERT_EQ(State().view, kViewKindFamilyGroupSheet);
  UploadReceiver service(dir_.string(), true);
  // Introduction, privacy, connection: Finish, and OK to the two files.
  Press({PSBTN_NEXT, PSBTN_NEXT, PSBTN_FINISH});
  answers_ = {IDOK};
  ASSERT_TRUE(Choose(455));
  headless_set_idle_handler(nullptr);
  const SheetUploads sheet = Publish_SheetUploads(service.Receive(2));
  for (const char* name : {"Tom", "Ruth", "Ida"}) {
    EXPECT_NE(sheet.pdf_text.find(name), std::string::npos) << name << " in " << sheet.pdf_text;
  }
  // The sheet lists the couple and their child; Tom's parents and his wife's come in as the
  // primary couple's parents.
  for (const char* line : {"Tom\t\tHale\t\t", "Ruth\t\tMoss\t\t", "Ida\t\tHale\t\t",
                           "Abel\t\tHale\t\t", "Lena\t\tPike\t\t"}) {
    EXPECT_NE(sheet.names.find(line), std::string::npos) << line << " in " << sheet.names;
  }
  EXPECT_TRUE(service.NothingCame());
}

// Publish and Contribute (114) on the Family Page: the confirmation, then the family's group sheet
// built off screen asks whom to publish in the include dialog, and the GEDCOM of those reaches
// the service; only then is the contribution offered.
TEST_F(PublishRoadTest,
       PublishAndContributeSubmitsTheSheetsChosenIndividualsThenOffersToContribute) {
  OpenFamily();
  ShowView(kViewKindFamilyPage);
  Frame_SetSelection(frame_, 2, 0);
  const auto offered = [this] {
    for (const std::string& box : boxes_) {
      if (Says(box, 1678)) return true;
    }
    return false;
  };
  UploadReceiver service(dir_.string(), true);
  {
    SCOPED_TRACE("the include dialog cancelled");
    Press({kPressOk, kPressCancel});
    Command(114);
    headless_set_idle_handler(nullptr);
    EXPECT_TRUE(service.NothingCame());
    EXPECT_FALSE(offered()) << ::testing::PrintToString(boxes_);
  }
  // Everybody included, then No to the offer to contribute.
  Press({kPressOk, kCommandPress + kIndIncAddAll, kPressOk});
  answers_ = {IDNO};
  Command(114);
  headless_set_idle_handler(nullptr);
  const auto got = service.Receive(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].fields.at("FILE_TYPE"), Publish_TypeTag(kUploadKindGedcom));
  const std::string ged = got[0].saved + ".ged";
  fs::rename(got[0].saved, ged);
  EXPECT_EQ(Publish_RunCommand("/usr/bin/python3 '" + std::string(PUBLISH_LIFELINES_COUNT) + "' '" +
                               ged + "' '" + got[0].saved + ".ll'"),
            "individuals 7\nfamilies 3\nerrors\n");
  EXPECT_TRUE(offered()) << ::testing::PrintToString(boxes_);
  // The Family Page is back as it was.
  EXPECT_EQ(State().view, kViewKindFamilyPage);
}

}  // namespace
