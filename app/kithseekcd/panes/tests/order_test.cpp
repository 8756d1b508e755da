// The purchase offer of a first CD open that fails, with To Order and its online store: the
// dialogs driven through their real templates, the store reached through a stand-in browser
// that records the address it was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/kithseekcd/dialogs/ks_order.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/engine/ks_dialog_calls.h"
#include "app/kithseekcd/panes/tests/panes_fixture.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/test_files.h"
#include "wrapper/upload_kinds.h"

namespace {

class OrderTest : public PanesTest {
 protected:
  void SetUp() override {
    PanesTest::SetUp();
    KsInfo_Start();
    log_ = scratch_ / "browser.log";
    const std::string browser = write_stand_in_program(scratch_ / "browser", log_, 0);
    ASSERT_EQ(Online_SetBrowser(kBrowserNetscape, browser.c_str()), 1);
  }
  void TearDown() override {
    online_forget_browser();
    KsView_SetDialogCalls({});
    PanesTest::TearDown();
  }
  // The open's failure as a first open meets it: no CD was ever viewed.
  ErrorCode FirstOpenFails() {
    Ini_PutSection("KithseekCD", "");
    return Raised([&] { ArchCD_IndexOpenFailed(record_.get(), kAdbOutOfMemory); });
  }
  static void Press(int id) { PostMessage(GetActiveWindow(), WM_COMMAND, id, 0); }
  static std::string ActiveCaption() {
    char text[128] = {};
    GetWindowText(GetActiveWindow(), text, sizeof text);
    return text;
  }
  std::string log_;
};

// To Order from the offer has no viewer record behind it, so the store is asked for product 0
// (the page listing the CDs); the offer then stays until Retry (the open looks again) or Cancel
// (the action ends silently).
TEST_F(OrderTest, ToOrderFromTheOfferAsksTheStoreForProductZeroAndCancelEndsSilently) {
  std::string caption;
  {
    DialogScript user({[&] {
                         caption = ActiveCaption();
                         Press(kKsOrderButton);
                       },
                       [] { Press(kKsToOrderOnline); }, [] { Press(IDCANCEL); },
                       DialogScript::Nothing});
    EXPECT_EQ(FirstOpenFails(), kErrSilent);
  }
  EXPECT_EQ(caption, "Telvarin Data Collections");
  EXPECT_EQ(read_text_file(log_), std::string("1\n") + Online_CGI_BrowseCD() + "\n");
  ErrorClear();
  {
    DialogScript user({[] { Press(kKsPurchaseRetry); }, DialogScript::Nothing});
    EXPECT_EQ(FirstOpenFails(), 0);
  }
  EXPECT_TRUE(boxes_.empty());
}

// From a viewer on a CD the store opens that CD's page.
TEST_F(OrderTest, ToOrderForACdOpensItsStorePage) {
  std::snprintf(record_->cdProduct, sizeof record_->cdProduct, "%s", "112");
  {
    DialogScript user({[] { Press(kKsToOrderOnline); }, DialogScript::Nothing});
    KsToOrder_Show(record_.get(), main_);
  }
  EXPECT_EQ(read_text_file(log_), std::string("1\n") + Online_CGI_OrderCD() + "112\n");
}

// Open on a name-index entry whose data CD the user never registered offers that CD for order.
TEST_F(OrderTest, OpenOnAnEntryOfAnUnregisteredCdOffersToOrderIt) {
  NameCdInDrive();
  Create();
  ASSERT_EQ(record_->windowMode, kKsModeNameIndex);
  KillTimer(record_->hwnd, kKsTimerCd);
  SendMessage(record_->hwnd, kKsMsgSelectTab, 6, 0);  // the entry tab
  // The Open button an entry template with an Open-book line makes (the test CD has none).
  if (GetDlgItem(record_->hwnd, kKsOpenBookButton) == nullptr) {
    CreateWindowEx(0, "BUTTON", "Open", WS_CHILD, 0, 0, 20, 20, record_->hwnd,
                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsOpenBookButton)),
                   nullptr, nullptr);
  }
  Ini_PutSection("KithseekCD", "");
  ArchCD_FreeKnownCds(record_.get());
  ArchCD_LoadKnownCds(record_.get());
  std::snprintf(record_->cdProduct, sizeof record_->cdProduct, "%s", "113");
  std::string caption;
  {
    DialogScript user({[&] {
                         caption = ActiveCaption();
                         Press(IDOK);
                       },
                       DialogScript::Nothing});
    SendMessage(record_->hwnd, WM_COMMAND, MAKEWPARAM(kKsOpenBookButton, 0), 0);
  }
  EXPECT_EQ(caption, "To Order Telvarin Data Collections");
  EXPECT_EQ(read_text_file(log_), "") << "nothing was ordered";
}

}  // namespace
