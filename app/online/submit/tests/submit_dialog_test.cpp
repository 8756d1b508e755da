// The contact dialog driven headless over a real family file: what OK stores in the submitter
// settings, read back key by key; each refusal as a case with its message and the control that
// keeps the focus (and nothing stored); what the dialog shows at opening.
#include "app/online/submit/submit_dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/tests/support/contributor.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// Each test gets a fresh two-person file whose submitter settings start empty, so whatever Stored
// reads back was put there by the test itself or by the dialog it ran. The dialog is driven either
// by a Contributor (Run) or by an idle handler set in the test.
class SubmitDialogTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    MakeFile(Path("Contact.gvx"), 2);
    OpenFile(Path("Contact.gvx"));
    file_ = State().current.file;
    set_ = Style_GetSet(file_, 15);
  }
  // Reads one key of property set 15 straight from the file, not through the dialog. The buffer
  // has the settings' full room and starts zeroed, so a key without a value reads as "".
  std::string Stored(StyleKey key) {
    std::array<char, kSubmitTextSize> text{};
    Style_GetString(file_, set_, 0, 0, key, text.data(), text.size());
    return text.data();
  }
  // SubmitDlg_Run returns only when the dialog has closed, so the contributor must be started
  // before it. It is stopped right after, because it works on the test's local object.
  int Run(Contributor& user) {
    Contributor_Start(&user);
    const int result = SubmitDlg_Run(frame_, file_, Path("Contact.gvx").c_str());
    Contributor_Stop();
    return result;
  }
  FamilyFile* file_ = nullptr;
  StyleSet set_ = 0;
};

TEST_F(SubmitDialogTest, OkStoresEveryEntryInTheSubmitterSettings) {
  Contributor user = Contributor_Complete();
  user.texts[kSubmitMiddle] = "King";
  user.texts[kSubmitAddress2] = "Apt 2";
  user.texts[kSubmitZip] = "62701-1234";
  user.email_news = false;
  user.postal_mail = true;
  ASSERT_EQ(Run(user), 1);
  // The text after << is evaluated only when the check fails, that is when there is a box, so
  // front() is not reached on an empty list.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(Stored(kStyleKeyUserFirst), "Ada");
  EXPECT_EQ(Stored(kStyleKeyUserMiddle), "King");
  EXPECT_EQ(Stored(kStyleKeyUserLast), "Lovelace");
  EXPECT_EQ(Stored(kStyleKeyUserAddress1), "1 Main St");
  EXPECT_EQ(Stored(kStyleKeyUserAddress2), "Apt 2");
  EXPECT_EQ(Stored(kStyleKeyUserCity), "Springfield");
  EXPECT_EQ(Stored(kStyleKeyUserState), "IL");  // the state's normal form
  EXPECT_EQ(Stored(kStyleKeyUserZip), "62701-1234");
  EXPECT_EQ(Stored(kStyleKeyUserCountry), "U.S.A.");
  EXPECT_EQ(Stored(kStyleKeyUserPhone), "217-555-0100");
  EXPECT_EQ(Stored(kStyleKeyUserEmail), "ada@example.org");
  EXPECT_FALSE(Stored(kStyleKeyUserDate).empty());
  // The two opt-ins are stored as numbers, not texts. They are set to opposite values here so that
  // a swap of the two keys would show.
  EXPECT_EQ(Style_GetValue(file_, set_, 0, 0, kStyleKeyUserEmailOptIn), 0u);
  EXPECT_EQ(Style_GetValue(file_, set_, 0, 0, kStyleKeyUserMailOptIn), 1u);

  // Another country: state, ZIP and telephone are not checked; an over-long text is cut.
  Contributor abroad = Contributor_Complete();
  // The same file is used again, so these entries replace the ones stored by the first run.
  abroad.country = "NORWAY";
  abroad.texts[kSubmitState] = "";
  abroad.texts[kSubmitZip] = "";
  abroad.texts[kSubmitPhone] = "+47 22 00 00 00";
  // 600 characters against a room of 512 with the terminator: 511 are kept, and the dialog still
  // accepts the entry instead of refusing it.
  abroad.texts[kSubmitCity] = std::string(600, 'c');
  ASSERT_EQ(Run(abroad), 1);
  EXPECT_EQ(Stored(kStyleKeyUserCountry), "NORWAY");
  EXPECT_EQ(Stored(kStyleKeyUserCity), std::string(kSubmitTextSize - 1, 'c'));
  EXPECT_EQ(Stored(kStyleKeyUserPhone), "+47 22 00 00 00");
}

// Each case spoils one entry of an otherwise complete contribution, so the message and the focus
// can come from that entry alone. An empty state or ZIP counts as a missing address, while a wrong
// one has a message of its own.
TEST_F(SubmitDialogTest, EachRefusalNamesItsFieldAndStoresNothing) {
  const struct {
    const char* name;
    std::function<void(Contributor&)> change;
    unsigned message;
    int focus;
  } cases[] = {
      {"no first name", [](Contributor& u) { u.texts[kSubmitFirst] = ""; }, kMsgSubmitNeedName,
       kSubmitFirst},
      {"no last name", [](Contributor& u) { u.texts[kSubmitLast] = ""; }, kMsgSubmitNeedName,
       kSubmitLast},
      {"no address", [](Contributor& u) { u.texts[kSubmitAddress1] = ""; }, kMsgSubmitNeedAddress,
       kSubmitAddress1},
      {"no city", [](Contributor& u) { u.texts[kSubmitCity] = ""; }, kMsgSubmitNeedAddress,
       kSubmitCity},
      {"refused country", [](Contributor& u) { u.country = "FRANCE"; }, kMsgSubmitRefusedCountry,
       kSubmitCountry},
      {"no state", [](Contributor& u) { u.texts[kSubmitState] = ""; }, kMsgSubmitNeedAddress,
       kSubmitState},
      {"unknown state", [](Contributor& u) { u.texts[kSubmitState] = "Atlantis"; },
       kMsgSubmitBadState, kSubmitState},
      {"no zip", [](Contributor& u) { u.texts[kSubmitZip] = ""; }, kMsgSubmitNeedAddress,
       kSubmitZip},
      {"short zip", [](Contributor& u) { u.texts[kSubmitZip] = "6270"; }, kMsgSubmitBadZip,
       kSubmitZip},
      {"no e-mail", [](Contributor& u) { u.texts[kSubmitEmail] = ""; }, kMsgSubmitNeedEmail,
       kSubmitEmail},
      {"e-mail ending", [](Contributor& u) { u.texts[kSubmitEmail] = "ada@example.info"; },
       kMsgSubmitBadEmail, kSubmitEmail},
      {"phone with blanks", [](Contributor& u) { u.texts[kSubmitPhone] = "217 555 0100"; },
       kMsgSubmitBadPhone, kSubmitPhone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    Contributor user = Contributor_Complete();
    c.change(user);
    // A refusal does not end the dialog with 1: the run comes back with 0, the answer of Cancel.
    EXPECT_EQ(Run(user), 0);
    // Exactly one box: checking stops at the first refusal and does not go on to report further
    // fields.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(Says(boxes_[0], c.message)) << boxes_[0];
    ASSERT_EQ(user.refused_focus.size(), 1u);
    EXPECT_EQ(user.refused_focus[0], c.focus);
    // The cases share one file, so these stay empty only while no earlier case has stored
    // anything; an entry that slips through would fail the later cases too.
    EXPECT_EQ(Stored(kStyleKeyUserFirst), "");
    EXPECT_EQ(Stored(kStyleKeyUserEmail), "");
  }
}

// A stored country is matched to the list without regard to case and shown in the list's spelling;
// one that is not in the list, or none at all, falls back to U.S.A.
TEST_F(SubmitDialogTest, OpeningShowsTheStoredEntriesAndTheirCountry) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"AFGHANISTAN", "AFGHANISTAN"}, {"norway", "NORWAY"}, {"Narnia", "U.S.A."}, {"", "U.S.A."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Style_SetString(file_, set_, 0, 0, kStyleKeyUserCountry, c.stored);
    Style_SetString(file_, set_, 0, 0, kStyleKeyUserCity, "Oslo");
    std::string country, city, date;
    bool date_read_only = false;
    int focus = 0;
    // The dialog runs its own message loop inside SubmitDlg_Run, so the test can look at it only
    // from this handler, called while that loop is idle. It copies what it sees into the locals,
    // which are checked after the dialog has closed.
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      // The handler can also run while no window or another one is active; the e-mail control
      // tells that this is the contact dialog.
      if (dialog == nullptr || GetDlgItem(dialog, kSubmitEmail) == nullptr) return;
      const HWND list = GetDlgItem(dialog, kSubmitCountry);
      char text[kSubmitTextSize] = {};
      // The text is taken from the selected list row, so it shows which entry was chosen and not
      // what was typed or stored.
      SendMessage(list, CB_GETLBTEXT, SendMessage(list, CB_GETCURSEL, 0, 0),
                  reinterpret_cast<LPARAM>(text));
      country = text;
      GetDlgItemText(dialog, kSubmitCity, text, sizeof text);
      city = text;
      GetDlgItemText(dialog, kSubmitDate, text, sizeof text);
      date = text;
      date_read_only =
          (GetWindowLong(GetDlgItem(dialog, kSubmitDate), GWL_STYLE) & ES_READONLY) != 0;
      focus = GetFocus() != nullptr ? GetDlgCtrlID(GetFocus()) : 0;
      // Posted and not sent, so that the handler returns first and the dialog takes the Cancel
      // from its own loop.
      PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(SubmitDlg_Run(frame_, file_, Path("Contact.gvx").c_str()), 0);
    // The handler holds references to this round's locals and must be gone before they are.
    headless_set_idle_handler(nullptr);
    EXPECT_EQ(country, c.shown);
    EXPECT_EQ(city, "Oslo");
    EXPECT_FALSE(date.empty());
    EXPECT_TRUE(date_read_only);
    EXPECT_EQ(focus, kSubmitFirst);
    // Cancel stores nothing.
    EXPECT_EQ(Stored(kStyleKeyUserCountry), c.stored);
  }
}

}  // namespace
