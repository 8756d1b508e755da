// The data entry's dialogs driven as an operator drives them: a submission's record shown with
// its domestic address standardised, fields typed and Done pressed, the questions about missing
// or invalid fields answered both ways, Skip Verification, the customer id checked against an
// open customer map, the submitter information reloaded, Exit Program leaving the record as it
// was; and the request for the next floppy disk.
#include "app/production/zkr_entry_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>

#include "app/production/stage/tests/index_stage_fixture.h"
#include "app/production/zkr_customer_map.h"
#include "platform/win/button.h"
#include "platform/win/edit.h"
#include "platform/win/global_memory.h"

namespace {

// Ids follow the order of the keys in the map: the key at index i belongs to kFirstCustomer + i,
// so 1234561 has "JON10001".
constexpr std::int32_t kFirstCustomer = 1234560;

// Fixture for the entry dialog. A test prepares a record, and info_ if it needs one, then gives
// Run the operator's steps. Each step works on the active dialog by control id, message boxes take
// their answers from answers_, and their texts collect in boxes_. When Run returns, the test
// compares the record, info_ and boxes_ with what the operator did.
class EntryDialogs : public IndexStageTest {
 protected:
  void SetUp() override {
    IndexStageTest::SetUp();
    // The customers 1234560-1234563; 1234563 has no key.
    zkr_customer_map_set_folder(folder_.c_str());
    std::vector<CustomerKey> keys;
    for (const char* text : {"SMI84604", "JON10001", "DUBFRANC", "00000000"}) {
      CustomerKey key;
      // Copies kCustomerKeyLength characters and no terminator, so a literal added to the list has
      // to be at least that long.
      std::memcpy(key.text, text, kCustomerKeyLength);
      keys.push_back(key);
    }
    // 412 is the last mailing this map covers. Smith's record has the same number, so it raises no
    // complaint, while a test that enters 413 is told the map is out of date.
    ASSERT_EQ(CustomerMap_Write((folder_ + "/CUSTMAP.DAT").c_str(), 412, kFirstCustomer, keys),
              kZkrNone);
    ASSERT_EQ(CustomerMap_Open(&map_, 0), kZkrNone);
    // Questions are answered from the queue (Yes when it is empty).
    on_box_ = [this](HWND, const std::string&) {
      // The queue has to be tested first, since front() on an empty deque is undefined. The 0
      // leaves the box to its default answer.
      if (answers_.empty()) return 0;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
  }
  void TearDown() override {
    CustomerMap_Close(&map_);
    zkr_customer_map_set_folder(nullptr);
    // The dialog works on info_ itself and may replace the block or set the handle to null, so
    // what is freed here is whatever it holds at the end, not necessarily the block the test made.
    if (info_ != nullptr) GlobalFree(info_);
    Ini_PutString("Directories", "Root", nullptr);
    // Follows the change of Root, as in the reload test, so that the folders are worked out again
    // from the setting now in force.
    zkr_folders_reset();
    IndexStageTest::TearDown();
  }

  // A record that passes the dialog's checks without a question, so a test changes just the field
  // it is about. Its last name and zip give the key SMI84604, which is that of customer 1234560.
  // The stored key is "OLDKEY" on purpose: afterwards it shows whether the map's key was written
  // to the record or the old one was left alone.
  static SubmissionRecord Smith() {
    SubmissionRecord r;
    ZkrData_Init(&r, 1234);
    r.mailing = 412;
    std::strcpy(r.first_name, "Ann");
    std::strcpy(r.middle_name, "Marie");
    std::strcpy(r.last_name, "Smith");
    std::strcpy(r.address1, "12 Oak Street");
    std::strcpy(r.city, "Provo");
    std::strcpy(r.state, "UT");
    std::strcpy(r.zip, "84604");
    std::strcpy(r.country, "USA");
    std::strcpy(r.phone, "(801) 555-1234");
    std::strcpy(r.orig_id, "DISK01");
    std::strcpy(r.customer_key, "OLDKEY");
    return r;
  }
  static HWND Dialog() { return GetActiveWindow(); }
  // The buffer starts empty, so a control whose text cannot be read gives an empty string. Longer
  // texts are cut at 1023 characters.
  static std::string Item(int id) {
    char text[1024] = "";
    GetDlgItemText(Dialog(), id, text, sizeof text);
    return text;
  }
  static void Type(int id, const char* text) { SetDlgItemText(Dialog(), id, text); }
  static bool Checked(int id) { return IsDlgButtonChecked(Dialog(), id) == BST_CHECKED; }
  static bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(Dialog(), id)) != FALSE; }
  static bool Focused(int id) { return GetFocus() == GetDlgItem(Dialog(), id); }
  static void Click(int id) { SendMessage(GetDlgItem(Dialog(), id), BM_CLICK, 0, 0); }
  // Builds an information block as the dialog takes it: the text followed by two null bytes, hence
  // size + 2. A moveable block has an address only while it is locked, so it is filled between
  // GlobalLock and GlobalUnlock. Whoever stores the handle in info_ leaves the freeing to the
  // dialog or TearDown.
  static HGLOBAL Block(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 2);
    char* bytes = static_cast<char*>(GlobalLock(block));
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = bytes[text.size() + 1] = '\0';
    GlobalUnlock(block);
    return block;
  }
  static std::string BlockText(HGLOBAL block) {
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    // Copied into a string before the unlock, after which the pointer may no longer be used. The
    // copy stops at the first null byte.
    std::string text = bytes;
    GlobalUnlock(block);
    return text;
  }

  // Runs the dialog on the record with the steps; the dialog's answer.
  int Run(SubmissionRecord* record, std::deque<std::function<void()>> steps) {
    // Ends the script for the callers, which pass just the steps that do something.
    steps.push_back(DialogScript::Nothing);
    DialogScript user(std::move(steps));
    // The dialog gets the address of info_, so it can exchange the block. 1234 is the submission
    // number that Smith's record carries too, and the reload test's file is named after it. The
    // answer is 1 when Done is accepted and 0 after Exit or an error.
    return ZkrEntry_RunDialog(nullptr, record, &info_, 1234, &map_);
  }

  CustomerMap map_;
  // Null stands for a submission without submitter information; the dialog then disables the
  // controls that belong to it.
  HGLOBAL info_ = nullptr;
  // IDYES and IDNO for the coming questions, taken from the front. A step fills it before the
  // press that raises the question.
  std::deque<int> answers_;
};

TEST_F(EntryDialogs, TheRecordIsShownWithItsDomesticAddressStandardisedAndExitKeepsItUnchanged) {
  SubmissionRecord record = Smith();
  record.mailing = 0;
  record.customer_id = 1234560;
  record.status = kSubStatusComment;
  std::strcpy(record.country, "u.s.a.");
  std::strcpy(record.state, "ut");
  std::strcpy(record.phone, "801 555 1234");
  // Taken after the nonstandard values above are set. The final comparison therefore also shows
  // that "u.s.a." and "ut" are standardised on the screen without touching the record.
  const SubmissionRecord before = record;
  std::string caption;
  std::map<int, std::string> shown;
  // Each flag starts as the opposite of what is expected, so the checks fail if the first step
  // does not run.
  bool unsolicited = false, mailing_radio = true, comment = false, bad_visible = true;
  bool bad_enabled = true, info_enabled = true, reload_enabled = true, first_focused = false;
  int answer = Run(
      &record,
      {[&] {
         char text[64];
         GetWindowText(Dialog(), text, sizeof text);
         caption = text;
         for (const int id : {100, 101, 112, 120, 121, 122, 130, 132, 133, 134, 135, 136, 141}) {
           shown[id] = Item(id);
         }
         unsolicited = Checked(kEntryUnsolicitedRadio);
         mailing_radio = Checked(kEntryMailingRadio);
         comment = Checked(kEntryCommentUnusable);
         bad_visible = IsWindowVisible(GetDlgItem(Dialog(), kEntryBadDisk)) != FALSE;
         bad_enabled = Enabled(kEntryBadDisk);
         info_enabled = Enabled(kEntryInfoText);
         reload_enabled = Enabled(kEntryInfoReload);
         first_focused = Focused(kEntryFirstName);
         // Exit Program, No: the dialog stays; then Yes.
         answers_ = {IDNO};
         // With No the dialog stays open, which is why a second step gets its turn.
         DialogScript::PressCancel();
       },
       [&] {
         answers_ = {IDYES};
         DialogScript::PressCancel();
       }});
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(caption, "Zorvane Data Entry");
  EXPECT_EQ(shown[100], "Submission:\t00001234");
  EXPECT_EQ(shown[101], "1234560");
  // Mailing 0 means unsolicited and is shown as an empty field, not as "0".
  EXPECT_EQ(shown[112], "");
  EXPECT_TRUE(unsolicited);
  EXPECT_FALSE(mailing_radio);
  EXPECT_EQ(shown[121] + "|" + shown[122] + "|" + shown[120], "Ann|Marie|Smith");
  EXPECT_EQ(shown[130] + "|" + shown[132], "12 Oak Street|Provo");
  // The home country by its standard name, the state upper-cased, the phone in its format.
  EXPECT_EQ(shown[135], "USA");
  EXPECT_EQ(shown[133], "UT");
  EXPECT_EQ(shown[134], "84604");
  EXPECT_EQ(shown[136], "(801) 555-1234");
  EXPECT_TRUE(comment);
  EXPECT_FALSE(bad_visible);
  EXPECT_FALSE(bad_enabled);
  // No submitter information: its controls are closed and no disk is named.
  EXPECT_EQ(shown[141], "From:  ");
  EXPECT_FALSE(info_enabled);
  EXPECT_FALSE(reload_enabled);
  EXPECT_TRUE(first_focused);
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "Exit the program? The submission being entered is not kept.",
                        "Exit the program? The submission being entered is not kept."}));
  // Compares the whole record byte by byte, so a change to a field that is not shown would be
  // found as well.
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(EntryDialogs, DoneStoresWhatTheOperatorTypedTrimmedWithTheCustomerFromTheMap) {
  info_ = Block("Ann Smith|12 Oak Street\r\nPlease include my aunt.\r\n");
  SubmissionRecord record = Smith();
  // The bad-disk box appears because this bit is set; in the test above, without the bit, it is
  // hidden. It is ticked but disabled, so the operator sees the mark and cannot remove it, and the
  // bit is still in the status after Done.
  record.status = kSubStatusDiskBad;
  bool bad_visible = false, bad_checked = false, bad_enabled = true;
  std::string info, from;
  const int answer = Run(&record, {[&] {
    bad_visible = IsWindowVisible(GetDlgItem(Dialog(), kEntryBadDisk)) != FALSE;
    bad_checked = Checked(kEntryBadDisk);
    bad_enabled = Enabled(kEntryBadDisk);
    info = Item(kEntryInfoText);
    from = Item(kEntryInfoFrom);
    Type(kEntryFirstName, "  Anne ");
    Type(kEntryMiddleName, "");
    Type(kEntryAddress2, " Apt 4 ");
    Type(kEntryState, "ut");
    // The four digits after the hyphen are stored but play no part in the customer's key: Smith
    // with "84604-1234" still gives SMI84604, the key of the id typed below.
    Type(kEntryZip, "84604-1234");
    // Ten digits are put in the standard form and the extension is dropped, leaving "(555)
    // 123-4567".
    Type(kEntryPhone, "555 123 4567 ext. 9");
    Type(kEntryEmail, " ann@example.org ");
    Type(kEntryCountry, "United States");
    // One above the map's last mailing, 412, to raise the out-of-date message. The blanks are
    // trimmed from this number and from the customer id.
    Type(kEntryMailing, " 413 ");
    Type(kEntryCustomerId, " 1234560 ");
    Type(kEntryMisc1, "paper form");
    // The misc fields have consecutive control ids, so kEntryMisc1 + 3 on the next line is the
    // field stored in misc4.
    Type(kEntryMisc1 + 3, "  fourth  ");
    // The click toggles the box. Smith's status does not have the comment bit, so this sets it,
    // and Done stores it beside the bad-disk bit.
    Click(kEntryCommentUnusable);
    Type(kEntryInfoText, "Ann Smith|12 Oak Street\r\nChecked.");
    DialogScript::PressOk();
  }});
  ASSERT_EQ(answer, 1);
  EXPECT_TRUE(bad_visible);
  EXPECT_TRUE(bad_checked);
  EXPECT_FALSE(bad_enabled);
  EXPECT_EQ(info, "Ann Smith|12 Oak Street\r\nPlease include my aunt.\r\n");
  EXPECT_EQ(from, "From:  DISK01");
  EXPECT_STREQ(record.first_name, "Anne");
  EXPECT_STREQ(record.middle_name, "");
  EXPECT_STREQ(record.address2, "Apt 4");
  EXPECT_STREQ(record.state, "UT");
  EXPECT_STREQ(record.zip, "84604-1234");
  EXPECT_STREQ(record.phone, "(555) 123-4567");
  EXPECT_STREQ(record.email, "ann@example.org");
  EXPECT_STREQ(record.country, "USA");
  EXPECT_EQ(record.mailing, 413);
  EXPECT_EQ(record.customer_id, 1234560);
  // The matching id brings the map's key into the record in place of "OLDKEY".
  EXPECT_STREQ(record.customer_key, "SMI84604");
  EXPECT_STREQ(record.misc1, "paper form");
  EXPECT_STREQ(record.misc4, "fourth");
  EXPECT_EQ(record.status, kSubStatusDiskBad | kSubStatusComment);
  EXPECT_EQ(record.entered, 1);
  EXPECT_EQ(record.skip_verification, 0);
  // The mailing is beyond the map's last: the operator is told, and the id still matches.
  EXPECT_EQ(boxes_, (std::vector<std::string>{"The customer map is out of date: CUSTMAP.DAT"}));
  EXPECT_EQ(BlockText(info_), "Ann Smith|12 Oak Street\r\nChecked.");
  // The block is resized to the edited text and its two null bytes. That text has 33 characters,
  // so the size is 35, less than the block started with.
  EXPECT_EQ(GlobalSize(info_), std::strlen("Ann Smith|12 Oak Street\r\nChecked.") + 2);
}

TEST_F(EntryDialogs, AnErrorWhileTheDialogRunsEndsItWithTheRecordAndInformationUnchanged) {
  info_ = Block("the disk's text");
  SubmissionRecord record = Smith();
  const SubmissionRecord before = record;
  // One step is enough: the failure closes the dialog, so no further press is needed.
  const int answer = Run(&record, {[&] {
    Type(kEntryFirstName, "Anne");
    Type(kEntryInfoText, "edited");
    // The information's block cannot grow to take the edited text.
    global_memory_fail_next(1);
    DialogScript::PressOk();
  }});
  // Withdraws the simulated failure if the dialog did not use it up, so that it cannot strike a
  // later allocation.
  global_memory_fail_next(0);
  EXPECT_EQ(answer, 0);
  // "Anne" was typed before the failure and must not have reached the caller's record: the fields
  // and the information are stored together or not at all.
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  EXPECT_EQ(BlockText(info_), "the disk's text");
  EXPECT_TRUE(boxes_.empty());  // no Exit question: the error ended it
  EXPECT_EQ(ErrorGet(), 0);     // and nothing is left pending for the stage
}

TEST_F(EntryDialogs, AMissingOrInvalidFieldIsAskedAboutYesCorrectsItNoAcceptsIt) {
  // One field typed badly, or in an unusual but acceptable way. With a question, the dialog is
  // answered Yes, stays open, and is then confirmed with No. Without one, the first Done closes it
  // and the second step does not run.
  struct Case {
    int control;
    const char* typed;
    const char* name;  // in the question; null: no question
    // The last three cases replace this with Canada; the state, zip and phone forms are checked
    // for a domestic address.
    const char* country = "USA";
  };
  const Case cases[] = {
      {kEntryLastName, "", "last name"},
      {kEntryFirstName, " ", "first name"},
      {kEntryAddress1, "", "street"},
      {kEntryCity, "", "city"},
      {kEntryState, "UTA", "state"},  // three letters
      {kEntryState, "XX", "state"},   // not among the states
      {kEntryState, "", "state"},
      {kEntryZip, "84604-123", "zip code"},
      {kEntryZip, "8460", "zip code"},
      {kEntryZip, "84604 ", nullptr},  // the blank is trimmed
      {kEntryPhone, "555 1234", "phone number"},
      {kEntryPhone, "", nullptr},
      {kEntryState, "Ontario", nullptr, "Canada"},  // a foreign address keeps its own forms
      {kEntryZip, "K1A 0B1", nullptr, "Canada"},
      {kEntryPhone, "+1 613 555", nullptr, "Canada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + " '" + c.typed + "' " + c.country);
    // The cases share one fixture, so the boxes of the case before have to be cleared.
    boxes_.clear();
    SubmissionRecord record = Smith();
    bool focused = false;
    std::string kept;
    // A case without a question leaves this answer unused; the assignment in the next round
    // replaces the queue, so nothing piles up.
    answers_ = {IDYES};
    const int answer = Run(&record, {[&] {
                                       // The country goes in along with the field under test,
                                       // because it decides which rules Done applies to that
                                       // field.
                                       Type(kEntryCountry, c.country);
                                       Type(c.control, c.typed);
                                       DialogScript::PressOk();
                                     },
                                     [&] {
                                       // Yes: the dialog stays open on the field, which shows what
                                       // the record now holds.
                                       focused = Focused(c.control);
                                       kept = Item(c.control);
                                       answers_ = {IDNO};
                                       DialogScript::PressOk();
                                     }});
    EXPECT_EQ(answer, 1);
    if (c.name == nullptr) {
      EXPECT_TRUE(boxes_.empty()) << boxes_.front();
      EXPECT_EQ(record.status & kSubStatusIncomplete, 0u);
      // The checks below concern the question and the second step, neither of which took place
      // here.
      continue;
    }
    const std::string question =
        std::string("The ") + c.name + " is missing or not valid.\n\nDo you want to correct it?";
    // The same question comes twice, first answered Yes and then No, since the field was not
    // changed in between.
    EXPECT_EQ(boxes_, (std::vector<std::string>{question, question}));
    EXPECT_TRUE(focused);
    std::string typed = c.typed;
    // The blank first name is trimmed before it is shown again; the other refused texts come back
    // exactly as typed.
    if (typed == " ") typed.clear();
    EXPECT_EQ(kept, typed);
    // No: accepted as it is, and the submission is marked incomplete.
    EXPECT_EQ(record.status & kSubStatusIncomplete, kSubStatusIncomplete);
    EXPECT_EQ(record.entered, 1);
  }
}

TEST_F(EntryDialogs, SkipVerificationAcceptsEmptyFieldsAndABadMailingButStillChecksTheCustomer) {
  SubmissionRecord record = Smith();
  const int answer = Run(&record, {[&] {
    for (const int id : {120, 121, 122, 130, 131, 132, 133, 134, 135, 136}) Type(id, "");
    // The other mailing test has "12a" refused with a message. Under Skip Verification it is taken
    // without a word and stored as 0.
    Type(kEntryMailing, "12a");
    Type(kEntryCustomerId, "1234561");  // Jones's id: the empty record has no key
    // Ticked after the fields are emptied; what counts is its state when Done is pressed.
    Click(kEntrySkipVerification);
    DialogScript::PressOk();
  }});
  ASSERT_EQ(answer, 1);
  EXPECT_EQ(record.mailing, 0);
  EXPECT_EQ(record.status & kSubStatusIncomplete, 0u);
  EXPECT_EQ(record.skip_verification, 1);
  EXPECT_STREQ(record.last_name, "");
  EXPECT_STREQ(record.country, "USA");  // an empty country is the home country
  // The queue is empty, so the question is answered Yes, to go on without the id. The id becomes
  // 0, and the old key stays because the map's key is copied just for a match.
  EXPECT_EQ(record.customer_id, 0);
  EXPECT_STREQ(record.customer_key, "OLDKEY");
  // An ASSERT, since the next line indexes boxes_.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0],
            "The customer ID belongs to another customer.\n\nMap key:\t[JON10001]\n"
            "Entry key:\t[        ]\n\nGo on without the customer ID?");
}

TEST_F(EntryDialogs, TheMailingNumberMustBeAWholeNumberAboveZeroOrUnsolicited) {
  SubmissionRecord record = Smith();
  std::vector<std::string> after_refusal;
  bool mailing_after_typing = false, focused = false;
  std::string emptied;
  const int answer = Run(&record, {[&] {
                                     Type(kEntryMailing, "12a");
                                     DialogScript::PressOk();
                                   },
                                   [&] {
                                     // Refused: the field shows the record's number again, selected
                                     // for the operator.
                                     focused = Focused(kEntryMailing);
                                     after_refusal.push_back(Item(kEntryMailing));
                                     // Numeric but still refused: 0 is reached through the
                                     // Unsolicited radio, not by typing it.
                                     Type(kEntryMailing, "0");
                                     DialogScript::PressOk();
                                   },
                                   [&] {
                                     after_refusal.push_back(Item(kEntryMailing));
                                     // Unsolicited empties the number; typing a number ticks
                                     // Mailing # again.
                                     Click(kEntryUnsolicitedRadio);
                                     emptied = Item(kEntryMailing);
                                     // The typed text goes to the control with the focus, unlike
                                     // Type, which sets a control's text directly. The focus
                                     // therefore has to move to the number first.
                                     SetFocus(GetDlgItem(Dialog(), kEntryMailing));
                                     input_type_text("7");
                                   },
                                   [&] {
                                     // Read in a step of its own, after the dialog has had the
                                     // typed "7".
                                     mailing_after_typing = Checked(kEntryMailingRadio) &&
                                                            !Checked(kEntryUnsolicitedRadio);
                                     // Unsolicited is chosen again, so the "7" is discarded and
                                     // the record ends with mailing 0.
                                     Click(kEntryUnsolicitedRadio);
                                     DialogScript::PressOk();
                                   }});
  ASSERT_EQ(answer, 1);
  EXPECT_TRUE(focused);
  // Both refusals bring back 412, the record's number, and not the text typed before.
  EXPECT_EQ(after_refusal, (std::vector<std::string>{"412", "412"}));
  EXPECT_EQ(emptied, "");
  EXPECT_TRUE(mailing_after_typing);
  EXPECT_EQ(record.mailing, 0);
  const std::string refusal = "The mailing number must be a whole number above 0.";
  EXPECT_EQ(boxes_, (std::vector<std::string>{refusal, refusal}));
}

TEST_F(EntryDialogs, ACustomerIdIsKeptOnlyWhenItsMapKeyIsTheRecordsOwn) {
  struct Case {
    const char* typed;
    const char* zip;
    const char* country;
    std::deque<int> answers;  // to the question, when there is one
    std::int32_t customer_id;
    const char* customer_key;
    const char* question;  // null: none
  };
  // A key is the first three letters of the last name followed by the five-digit zip, or by the
  // first five letters of the country for a foreign address. Smith with 84604 gives SMI84604, and
  // Smith in France gives SMIFRANC, which does not match the DUBFRANC of customer 1234562.
  const Case cases[] = {
      {"1234560", "84604", "USA", {}, 1234560, "SMI84604", nullptr},
      // A foreign address's key ends in its country.
      {"1234562",
       "",
       "France",
       {IDYES},
       0,
       "OLDKEY",
       "The customer ID belongs to another customer.\n\nMap key:\t[DUBFRANC]\n"
       "Entry key:\t[SMIFRANC]\n\nGo on without the customer ID?"},
      {"1234561",
       "84604",
       "USA",
       {IDNO, IDYES},
       0,
       "OLDKEY",
       "The customer ID belongs to another customer.\n\nMap key:\t[JON10001]\n"
       "Entry key:\t[SMI84604]\n\nGo on without the customer ID?"},
      // A number the map has no key for, and one past its end.
      {"1234563",
       "84604",
       "USA",
       {IDYES},
       0,
       "OLDKEY",
       "The customer map (up to mailing 412) has no customer of this ID.\n\nMap key:\t[        ]\n"
       "Entry key:\t[SMI84604]\n\nGo on without the customer ID?"},
      {"7654321",
       "84604",
       "USA",
       {IDYES},
       0,
       "OLDKEY",
       "The customer map (up to mailing 412) has no customer of this ID.\n\nMap key:\t[        ]\n"
       "Entry key:\t[SMI84604]\n\nGo on without the customer ID?"},
      // Anything but seven digits is dropped without a word.
      {"123456", "84604", "USA", {}, 0, "OLDKEY", nullptr},
      {"12345601", "84604", "USA", {}, 0, "OLDKEY", nullptr},
      {"12a4560", "84604", "USA", {}, 0, "OLDKEY", nullptr},
      {"", "84604", "USA", {}, 0, "OLDKEY", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_.clear();
    SubmissionRecord record = Smith();
    // A value that none of the cases expects, so a result of 0 shows that the id was cleared and
    // not merely left alone.
    record.customer_id = 99;
    // Starts true because just the case with two answers sets it; for the others the check below
    // has nothing to test.
    bool focused = true;
    answers_ = c.answers;
    std::deque<std::function<void()>> steps = {[&] {
      Type(kEntryCustomerId, c.typed);
      Type(kEntryZip, c.zip);
      Type(kEntryCountry, c.country);
      DialogScript::PressOk();
    }};
    // No leaves the dialog open on the customer id.
    if (c.answers.size() > 1) {
      // Nothing is corrected here: pressing Done again raises the same question, which this time
      // takes the IDYES left in the queue.
      steps.push_back([&] {
        focused = Focused(kEntryCustomerId);
        DialogScript::PressOk();
      });
    }
    // The script takes its steps by value, so the list is moved in and is not used afterwards.
    ASSERT_EQ(Run(&record, std::move(steps)), 1);
    EXPECT_TRUE(focused);
    EXPECT_EQ(record.customer_id, c.customer_id);
    EXPECT_STREQ(record.customer_key, c.customer_key);
    std::vector<std::string> questions;
    for (const std::string& box : boxes_) {
      // Keeps the questions about the customer and passes over other boxes. The out-of-date
      // message contains the word too, but it does not arise here because Smith's mailing 412 is
      // within the map.
      if (box.find("customer") != std::string::npos) questions.push_back(box);
    }
    if (c.question == nullptr) {
      EXPECT_TRUE(questions.empty());
    } else {
      // One question for each answer in the queue, so {IDNO, IDYES} expects the same text twice.
      EXPECT_EQ(questions, std::vector<std::string>(c.answers.size(), c.question));
    }
  }
}

TEST_F(EntryDialogs, ReloadReadsTheInformationFileAgainAndAFailedReloadClosesItsControls) {
  // Points the program's root at the test's folder, where the reload looks for the file. The
  // trailing slash is part of the setting's value.
  Ini_PutString("Directories", "Root", (folder_ + "/").c_str());
  zkr_folders_reset();
  // Submission 1234 is kept as 00001234.TXT in the folder 00001000, both names padded to eight
  // digits.
  const std::string received = folder_ + "/Received/00001000/";
  std::filesystem::create_directories(received);
  WriteFile(received + "00001234.TXT", "Ann Smith|reloaded\r\n");
  // With a block present from the start, the Reload button is enabled and can be clicked.
  info_ = Block("the first text");
  SubmissionRecord record = Smith();
  std::string reloaded;
  bool enabled_after_reload = false, enabled_after_failure = true;
  HGLOBAL after_reload = nullptr;
  const int answer = Run(&record, {[&] {
    // The reload puts the file's text in place of this edit, which is lost without a question.
    Type(kEntryInfoText, "typed and not kept");
    Click(kEntryInfoReload);
    reloaded = Item(kEntryInfoText);
    enabled_after_reload = Enabled(kEntryInfoText) && Enabled(kEntryInfoReload);
    // Read while the dialog is still open: the reload already leaves a block in the caller's
    // handle and does not wait for Done.
    after_reload = info_;
    // With the file gone, the same button now fails.
    std::filesystem::remove(received + "00001234.TXT");
    Click(kEntryInfoReload);
    // Joined with "or", so a single control left enabled makes the check fail.
    enabled_after_failure = Enabled(kEntryInfoText) || Enabled(kEntryInfoFrom) ||
                            Enabled(kEntryInfoReload) || Enabled(kEntryInfoGroup);
    DialogScript::PressOk();
  }});
  ASSERT_EQ(answer, 1);
  EXPECT_EQ(reloaded, "Ann Smith|reloaded\r\n");
  EXPECT_TRUE(enabled_after_reload);
  EXPECT_NE(after_reload, nullptr);
  EXPECT_FALSE(enabled_after_failure);
  // The failed reload cleared the handle, so TearDown has no block to free. Done is accepted all
  // the same, with no submitter information.
  EXPECT_EQ(info_, nullptr);
}

TEST_F(EntryDialogs, TheDiskRequestAnswersTheButtonPressed) {
  std::string version, caption;
  // The dialog is opened anew for each button, and the answer is that button's own control id. The
  // version and caption compared below are those of the last round.
  for (const int button : {kEntryDiskOk, kEntryDiskExit, kEntryDiskBad}) {
    DialogScript user({[&] {
                         version = Item(kEntryDiskVersion);
                         char text[64];
                         GetWindowText(Dialog(), text, sizeof text);
                         caption = text;
                         Click(button);
                       },
                       DialogScript::Nothing});
    EXPECT_EQ(ZkrEntry_RequestDisk(nullptr), button);
  }
  EXPECT_EQ(version, "Version:  1.00.0");
  EXPECT_EQ(caption, "Zorvane Data Entry");
  // Escape is Exit.
  DialogScript user({DialogScript::PressCancel, DialogScript::Nothing});
  // Cancelling gives the Exit button's id, so a caller has one value to test for both ways out.
  EXPECT_EQ(ZkrEntry_RequestDisk(nullptr), kEntryDiskExit);
}

}  // namespace
