// The Individual Facts Card's bridge over a real family file: the dialog library's data-entry
// dialog opened in one undoable step, relatives added through its switch lists, and what OK and
// Cancel leave in the records. Then the services as the library calls them, through a stand-in
// client: every request code through its slot and through the wrong ones, the Preferences
// bridge, and the facts grids' cell edits and additions read back through the record layer.
#include "app/familypage/mfc_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/familypage/fact_services.h"
#include "app/familypage/facts_list.h"
#include "app/familypage/mfc_prefs_services.h"
#include "app/familypage/tests/support/scripted_dialog_fixture.h"
#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/richtext/notes.h"
#include "app/shell/bars/help_prefs.h"
#include "app/sources/spell/spell.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "bench/family_gen.h"
#include "gvxmfc/gvxmfc.h"
#include "gvxmfc/tests/support/service_client.h"
#include "platform/le_bytes.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/property_sheet.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/registry.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

// Pick uses these IDs twice: to find the combo box in the dialog in front, and again as the low
// word of the WM_COMMAND that reports the new selection.
constexpr int kParentList = 1268;
constexpr int kChildList = 1274;
constexpr int kSpouseList = 1276;

// Shared ground for the tests that drive the real dialog. A test hands Script a list of steps
// first and then calls MfcSvc_DataEntryDialog, which comes back after a step has closed the
// dialog. The steps find the dialog through GetActiveWindow, so the helpers below make sense
// inside a step and not after the call. Locals that the steps capture by reference are checked
// once the call has returned.
class FactsCardBridgeTest : public ScriptedDialogTest {
 protected:
  FactsCardBridgeTest() : ScriptedDialogTest("factscard", "f.gvx") {}
  void SetUp() override {
    ScriptedDialogTest::SetUp();
    // A failed ASSERT in the base SetUp leaves that function and no more, so control still arrives
    // here. Without this test the lines below would work on a file that may not have been opened.
    if (HasFatalFailure()) return;
    ann_ = Person("Ann", "Smith", kSexFemale);
    // Ann is stored before the step begins, so her own creation lies outside the step in which a
    // test makes, cancels or undoes its changes.
    Undo_Begin(file_, 0);
  }

  // The user picks an entry of a switch list of the dialog in front.
  static void Pick(int list_id, const char* text) {
    HWND dialog = GetActiveWindow();
    HWND list = GetDlgItem(dialog, list_id);
    // A start index of -1 makes the search cover the list from its first entry, and the whole
    // entry has to match. A missing entry gives CB_ERR, which is -1, so the test for 0 or more
    // catches it before the value is used as a selection.
    const auto at = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(text));
    ASSERT_GE(at, 0) << text;
    SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE a
    // user's click would cause is sent by hand. Without it the list would show the entry and the
    // dialog would not act on it.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(list_id, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(list));
  }
  // The user types a name into the Facts page of the dialog in front, the focus staying there.
  static void TypeName(const char* name) {
    // The property sheet is a child of the dialog, and its ID is not needed here: each direct
    // child is asked for its current page, and those that answer null are passed over.
    for (HWND w = GetWindow(GetActiveWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
      HWND page = reinterpret_cast<HWND>(SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (page == nullptr) continue;
      // The focus goes in before the text, as it would for someone typing. The name is then in the
      // focused edit when the caller's next step presses OK or picks from a switch list, which is
      // how a user would leave it.
      SetFocus(GetDlgItem(page, 1283));
      SetWindowText(GetDlgItem(page, 1283), name);
    }
  }
  static std::string Caption() {
    char text[256] = {};
    GetWindowText(GetActiveWindow(), text, sizeof text);
    return text;
  }

  std::uint32_t ann_ = 0;
};

// The new child is made in the middle of one dialog call. The first step reads Ann's caption, the
// second picks the entry that adds a child, and the third reads the caption again, types the name
// and presses OK. The caption is read in a later step than the pick, so that the card has already
// turned to the child.
TEST_F(FactsCardBridgeTest, OkAfterAddingAChildHandsBackTheChildAndKeepsTheFamily) {
  // Both numbers are passed by address: they choose the person and marriage the card opens on, and
  // OK overwrites them with those it shows at the end. Here Ann with marriage 0 goes in, and the
  // child with marriage 0 comes out.
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  std::string caption;
  std::string caption_after;
  Script({[&] { caption = Caption(); }, [&] { Pick(kChildList, "Add a child..."); },
          [&] {
            caption_after = Caption();
            // The Facts page is not left without a name.
            TypeName("Lily Smith");
            SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
          }});
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 0);
  EXPECT_EQ(caption, "Individual Facts Card - Ann Smith");
  EXPECT_EQ(caption_after, "Individual Facts Card - New child of Ann Smith");
  // Fatal on purpose, because the checks below read ind as the child. Were it still Ann, they
  // would compare her with herself and report failures that have nothing to do with the cause.
  ASSERT_NE(ind, ann_);
  EXPECT_EQ(mrg, 0u) << "the new child has no marriage";
  // Ann's new marriage holds the child, a daughter, linked natural to both.
  ASSERT_EQ(Ind_GetMarriageCount(file_, ann_), 1u);
  const std::uint32_t family = Ind_GetMarriage(file_, ann_, 1);
  EXPECT_EQ(Mrg_GetWife(file_, family), ann_);
  EXPECT_EQ(Mrg_GetChild(file_, family, 1), ind);
  EXPECT_EQ(Ind_GetSex(file_, ind, IND_SEX), static_cast<unsigned>(kSexFemale));
  EXPECT_EQ(Ind_GetPreferredParents(file_, ind), family);
  EXPECT_STREQ(Ind_GetFactText(file_, ind, IND_NAME, 0), "Lily Smith");
  EXPECT_TRUE(Undo_CanUndo(file_)) << "the card's changes can be undone";
}

// Two people are added and one survives. With N people at the start, adding the mother makes N + 1
// and adding her husband N + 2. Switching from the mother to the new husband closes the step that
// holds her, so Cancel takes back the husband alone and N + 1 remain.
TEST_F(FactsCardBridgeTest, CancelTakesBackOnlyWhatFollowedTheLastSwitch) {
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  const std::uint32_t before = Ind_InUseCount(file_);
  int asked = 0;
  // The answerer counts the questions and says Yes, so that an unexpected one neither stops the
  // script nor goes unnoticed: asked must still be 0 at the end.
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++asked;
    return IDYES;
  });
  Script({[&] { Pick(kParentList, "Add a parent..."); },
          [&] {
            // The new mother is named before the switch, which leaving her Facts page needs.
            TypeName("Mary Smith");
            Pick(kSpouseList, "Add a spouse...");
          },
          [&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); }});
  // The dialog answers 1 for Cancel and 0 for OK. After Cancel the caller's numbers are left as
  // they were, even though the card had moved on to two other people by then.
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 1);
  EXPECT_EQ(ind, ann_) << "Cancel hands nothing back";
  // The new mother stays (her step closed at the second switch); her husband went.
  EXPECT_EQ(Ind_InUseCount(file_), before + 1);
  ASSERT_EQ(Ind_GetParentsCount(file_, ann_), 1u);
  const std::uint32_t mother = Ind_GetMotherIn(file_, ann_, 0, 1);
  EXPECT_NE(mother, 0u);
  // The marriage that joins the mother to Ann belongs to the step already closed, so it outlives
  // Cancel with an empty place for the father.
  EXPECT_EQ(Ind_GetMarriageCount(file_, mother), 1u);
  EXPECT_EQ(Ind_GetFatherIn(file_, ann_, 0, 1), 0u);
  EXPECT_STREQ(Ind_GetFactText(file_, mother, IND_NAME, 0), "Mary Smith");
  EXPECT_EQ(asked, 0) << "the unnamed husband gives no name to ask about";
  EXPECT_FALSE(Undo_CanUndo(file_)) << "an empty step follows: nothing to redo or undo";
}

TEST_F(FactsCardBridgeTest, AReadOnlyCardOffersNoNewRelatives) {
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  // Starts at 0, which differs from CB_ERR, so the test fails if the step that searches the list
  // does not run.
  LRESULT found = 0;
  Script({[&] {
            HWND list = GetDlgItem(GetActiveWindow(), kChildList);
            // The list is searched directly and not through Pick, since Pick treats a missing
            // entry as a failure and here the missing entry is the expected result.
            found = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>("Add a child..."));
          },
          [&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
  EXPECT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, true, nullptr), 0);
  EXPECT_EQ(found, CB_ERR);
}

// Follows one stored code there and back. List index 1 stores parentage 2, adopted, and index 0
// stores 1, natural. The code is read once while the card is still open, to show that the choice
// does not wait for OK, and once after it. The answerer collects the questions: one is expected
// when the natural link is given up and none on the way back.
TEST_F(FactsCardBridgeTest, TheLineagePageStoresARelationshipAndItsWayBack) {
  const std::uint32_t john = Person("John", "Smith", kSexMale);
  const std::uint32_t mary = Person("Mary", "Jones", kSexFemale);
  const std::uint32_t family = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, john, family, 1, 1);
  Fam_AttachSpouse(file_, mary, family, 0, 1);
  Mrg_InsertChild(file_, family, kParentLinkNatural, ann_, 0, 0);
  Undo_Begin(file_, 0);
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  std::vector<std::string> asked;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
    asked.push_back(text);
    return IDYES;
  });
  unsigned adopted = 0;
  // The page the dialog's sheet shows.
  const auto page = [] {
    // Looked up afresh at each call, because the script changes pages between its steps and a
    // handle kept from an earlier page would point at the wrong controls.
    HWND frame = GetActiveWindow();
    for (HWND w = GetWindow(frame, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      HWND current = reinterpret_cast<HWND>(SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (current != nullptr) return current;
    }
    return static_cast<HWND>(nullptr);
  };
  // Selects by position and then sends the notification that CB_SETCURSEL leaves out. The message
  // goes to the page, which is the parent of the list, and not to the dialog around it.
  const auto choose = [&](int index) {
    HWND list = GetDlgItem(page(), 1305);
    SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(page(), WM_COMMAND, MAKEWPARAM(1305, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(list));
  };
  Script({[&] {
            HWND frame = GetActiveWindow();
            for (HWND w = GetWindow(frame, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
              // Page indexes count from 0, so 4 is the fifth page. The message is sent to each
              // direct child of the frame without first working out which one is the sheet.
              SendMessage(w, PSM_SETCURSEL, 4, 0);
            }
          },
          [&] { choose(1); },
          [&] {
            // Read one step after the choice and before the list is set back. Read any later, the
            // code would be 1 again and the passage through 2 would go unseen.
            adopted = Ind_GetParentage(file_, ann_, IND_PARENTAGES_1, 1);
            SetWindowText(GetDlgItem(page(), 1301), "Dr.");
            choose(0);
          },
          [&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 0);
  EXPECT_EQ(adopted, 2u) << "adopted, stored at once";
  EXPECT_EQ(Ind_GetParentage(file_, ann_, IND_PARENTAGES_1, 1), 1u) << "natural again";
  EXPECT_EQ(asked.size(), 1u) << "only leaving the natural father is asked about";
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_TITLE, 0), "Dr.");
}

// Drives two dialogs, one over the other. The spouse's name is stored when the focus leaves its
// field, the date is typed, and the button opens the notes dialog, whose caption must already name
// Bob. The first IDOK closes the notes; the second, sent after going back to page 0, closes the
// card.
TEST_F(FactsCardBridgeTest, TheMarriagePageStoresASpouseTypedInItsDateAndItsNotes) {
  const std::uint32_t family = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, ann_, family, 0, 1);
  Undo_Begin(file_, 0);
  std::uint32_t ind = ann_;
  std::uint32_t mrg = family;
  std::vector<std::string> seen;
  // The page the dialog's sheet shows.
  const auto page = [] {
    for (HWND w = GetWindow(GetActiveWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
      HWND current = reinterpret_cast<HWND>(SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (current != nullptr) return current;
    }
    return static_cast<HWND>(nullptr);
  };
  const auto sheet_to = [](int index) {
    for (HWND w = GetWindow(GetActiveWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
      SendMessage(w, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
  };
  Script({[&] { sheet_to(1); },
          [&] {
            HWND spouse = GetDlgItem(page(), 1328);
            char shown[64] = {};
            GetWindowText(spouse, shown, sizeof shown);
            seen.push_back(shown);
            // The field has to hold the focus before it can lose it. Setting the text alone would
            // not bring about the focus change on which the name is stored.
            SetFocus(spouse);
            SetWindowText(spouse, "Bob Green");
            // Leaving the spouse for the date stores the name.
            SetFocus(GetDlgItem(page(), 1332));
          },
          [&] {
            // The date is typed in the same step as the button press, without moving the focus by
            // hand first, so the check for 1990 at the end also covers a date left by way of the
            // notes button.
            SetWindowText(GetDlgItem(page(), 1332), "3 Mar 1990");
            // Posted and not sent: the notes dialog runs inside the handling of this click, so a
            // sent message would not return until the notes were closed, and the next step, which
            // closes them, could not get its turn.
            PostMessage(page(), WM_COMMAND, MAKEWPARAM(1345, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(page(), 1345)));
          },
          [&] {
            // The notes dialog, over the page.
            char caption[80] = {};
            GetWindowText(GetActiveWindow(), caption, sizeof caption);
            seen.push_back(caption);
            SetWindowText(GetDlgItem(GetActiveWindow(), 1348), "Wed in the rain.");
            SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
          },
          [&] { sheet_to(0); }, [&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 0);
  // Guards the two indexes below. The vector holds the placeholder shown before a spouse was typed
  // and then the caption of the notes dialog, in that order.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "<No Spouse>");
  EXPECT_EQ(seen[1], "Marriage Notes - Ann Smith and Bob Green");
  // The marriage was set up with Ann in the wife's place, so the person typed in as her spouse has
  // to turn up in the husband's place, and his sex follows from that.
  const std::uint32_t bob = Mrg_GetHusband(file_, family);
  ASSERT_NE(bob, 0u);
  EXPECT_EQ(Ind_GetSex(file_, bob, IND_SEX), static_cast<unsigned>(kSexMale));
  EXPECT_STREQ(Ind_GetFactText(file_, bob, IND_NAME, 0), "Bob Green");
  EXPECT_NE(std::string(Mrg_GetFactText(file_, family, MRG_DATE_0, 0)).find("1990"),
            std::string::npos);
  std::vector<char16_t> notes(kNoteBufferUnits);
  Notes_GetMrgText(file_, family, notes.data(), notes.size());
  // The string keeps its full length of kNoteBufferUnits, with zeros after the converted text. It
  // is therefore compared through c_str(), which stops at the first zero; comparing the string
  // object would take in the zeros as well.
  std::string narrow(kNoteBufferUnits, '\0');
  Text_WideToNarrow(notes.data(), narrow.data());
  EXPECT_STREQ(narrow.c_str(), "Wed in the rain.");
}

// Runs one typing script twice, over Ann with OK and over Bea with Cancel. The pages are visited
// in the order 0, 2, 3, 5 and 0 again. Going back to page 0 leaves the notes page before the
// button is pressed, so the notes pass through the same page change as the other fields.
TEST_F(FactsCardBridgeTest, TheOwnDataPagesStoreWhatIsTypedAndCancelTakesItBack) {
  // Set before the step begins, so it stays in force for the second run and is no part of what
  // Cancel takes back. It decides the unit shown beside the height and the split into two fields:
  // 5 feet and 10 inches are stored as two separate values.
  Prefs_SetMeasureSystem(file_, 1);  // feet and inches, pounds and ounces
  Undo_Begin(file_, 0);
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  std::vector<std::string> units;
  const auto sheet = [] {
    for (HWND w = GetWindow(GetActiveWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
      if (SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0) != 0) return w;
    }
    return static_cast<HWND>(nullptr);
  };
  // Fetches the control from the page that is current at the moment of the call. An ID looked up
  // before the sheet has turned would be searched for on the old page and give null.
  const auto item = [&](int id) {
    return GetDlgItem(reinterpret_cast<HWND>(SendMessage(sheet(), PSM_GETCURRENTPAGEHWND, 0, 0)),
                      id);
  };
  // Moving the focus to a field also takes it from the one typed before, so a row of these calls
  // commits the fields one after another as tabbing through them would.
  const auto type = [&](int id, const char* text) {
    SetFocus(item(id));
    SetWindowText(item(id), text);
  };
  // Builds the script for one run; the flag decides the button pressed in its last step. That step
  // captures ok by value, because the parameter is gone when the lambda returns and before the
  // steps run. The other captures refer to locals of the test, which live until the dialog has
  // closed.
  const auto typing = [&](bool ok) -> std::vector<std::function<void()>> {
    return {[&] {
              // The Facts page: a birth date, left for the place (its commit is posted).
              type(1284, "12 Mar 1950");
              // Ends the step with the focus already on the place. The date's commit is a posted
              // message, so it needs the step to return before it can be handled; typing the place
              // at once would run ahead of it.
              SetFocus(item(1286));
            },
            [&] {
              type(1286, "York");
              SendMessage(sheet(), PSM_SETCURSEL, 2, 0);
            },
            [&] {
              type(1260, "12 Mill Lane");
              type(1262, "Hull");
              type(1267, "ann@example.org");
              SendMessage(sheet(), PSM_SETCURSEL, 3, 0);
            },
            [&] {
              char text[40] = {};
              GetWindowText(item(1266), text, sizeof text);
              units.push_back(text);
              type(1265, "5");
              type(1271, "10");
              type(1275, "Influenza");
              SendMessage(sheet(), PSM_SETCURSEL, 5, 0);
            },
            [&] { type(1299, "Kept the mill.\r\nSang in the choir."); },
            [&] { SendMessage(sheet(), PSM_SETCURSEL, 0, 0); },
            [&, ok] { SendMessage(GetActiveWindow(), WM_COMMAND, ok ? IDOK : IDCANCEL, 0); }};
  };
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDYES; });
  Script(typing(true));
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 0);
  // Checked between the two runs. The second run reads the unit label too and appends it, so the
  // same comparison further down would find two entries.
  EXPECT_EQ(units, std::vector<std::string>{"Feet"});
  EXPECT_NE(std::string(Ind_GetFactText(file_, ann_, IND_DATE_0, 0)).find("1950"),
            std::string::npos);
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_LINE_0, 0), "York");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_STREET_1, 0), "12 Mill Lane");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_CITY, 0), "Hull");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_EMAIL, 0), "ann@example.org");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_HEIGHT_DIV, 0), "5");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_HEIGHT_MOD, 0), "10");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_DEATH_CAUSE, 0), "Influenza");
  std::vector<char16_t> notes(kNoteBufferUnits);
  Notes_GetIndText(file_, ann_, notes.data(), notes.size());
  std::string narrow(kNoteBufferUnits, '\0');
  Text_WideToNarrow(notes.data(), narrow.data());
  EXPECT_STREQ(narrow.c_str(), "Kept the mill.\r\nSang in the choir.");

  // The same typed over a fresh person and cancelled: nothing of it is left.
  const std::uint32_t bea = Person("Bea", "Hart", kSexFemale);
  // Bea is stored in an earlier step, so Cancel removes what was typed over her and not Bea
  // herself, who is still needed for the checks below.
  Undo_Begin(file_, 0);
  ind = bea;
  Script(typing(false));
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 1);
  EXPECT_STREQ(Ind_GetFactText(file_, bea, IND_STREET_1, 0), "");
  EXPECT_STREQ(Ind_GetFactText(file_, bea, IND_LINE_0, 0), "");
  EXPECT_STREQ(Ind_GetFactText(file_, bea, IND_DEATH_CAUSE, 0), "");
  // The height is a number and reads as "0" when nothing is stored, unlike the text fields above,
  // which read as empty strings.
  EXPECT_STREQ(Ind_GetFactText(file_, bea, IND_HEIGHT_DIV, 0), "0");
  EXPECT_EQ(Notes_GetIndText(file_, bea, notes.data(), notes.size()), 0u);
}

// ---- The services as the library calls them.

std::string Text(std::intptr_t result) {
  // A service answers in an integer cell, so a text comes back as a pointer in disguise. Null is
  // turned into a visible word, because building a std::string from a null pointer is undefined; a
  // row that expects a text then fails with a readable message.
  const char* text = reinterpret_cast<const char*>(result);
  return text != nullptr ? text : "(null)";
}

// Turns a request type into a plain value. The table below needs this, since its rows must share
// one type while each request is a type of its own.
template <typename Request>
MfcRequestCode Req() {
  return MfcRequestCode::Of<Request>();
}

// A couple with a daughter: John and Ann Smith, married in 1975, Ann born 12 Mar 1950 with notes.
class ServicesTest : public FactsCardBridgeTest {
 protected:
  void SetUp() override {
    FactsCardBridgeTest::SetUp();
    john_ = Person("John", "Smith", kSexMale);
    lily_ = Person("Lily", "Smith", kSexFemale);
    mrg_ = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, john_, mrg_, 1, 1);
    Fam_AttachSpouse(file_, ann_, mrg_, 0, 1);
    Mrg_InsertChild(file_, mrg_, kParentLinkNatural, lily_, 0, 0);
    Set(ann_, IND_DATE_0, "12 Mar 1950");
    char date[kFactEntryTextSize] = "1975";
    // The text goes in through a named array because the call takes a pointer to writable
    // characters, which a string literal cannot supply.
    Mrg_SetFieldFromText(file_, mrg_, MRG_DATE_0, 0, date, nullptr, 0);
    // 300 characters is far more than the 64-byte buffer the request table reads the note into,
    // which makes that row exercise a cut copy.
    std::u16string notes(300, u'n');
    Notes_SetIndText(file_, ann_, notes.c_str());
    // With the question off, adding a fact under a new name opens no dialog. Tests that make such
    // additions without a script depend on it; the test of the question itself turns it on again.
    Ini_PutBool("Preferences", "FactNameConfirm", 0);
    Ini_PutInt("Preferences", "FactsPageSort", 0);
    Undo_Begin(file_, 0);
  }
  // Stores a text as typed entry would, from a writable copy cut to fit kFactEntryTextSize. A
  // result of 0 means the text was refused. The ASSERT leaves this helper and not the test that
  // called it, so a refused text is reported while the test goes on.
  void Set(std::uint32_t ind, unsigned code, const char* text, std::uint16_t n = 0) {
    char copy[kFactEntryTextSize] = {};
    std::snprintf(copy, sizeof copy, "%s", text);
    ASSERT_NE(Ind_SetFieldFromText(file_, ind, code, n, copy, nullptr, 0), 0) << text;
  }

  ServiceClient client_{MfcSvc_Table()};
  std::uint32_t john_ = 0, lily_ = 0, mrg_ = 0;
};

TEST_F(ServicesTest, EveryRequestCodeAnswersThroughItsOwnSlot) {
  namespace rq = mfcreq;
  const auto f = Cell(file_);
  // This helper and the ones below build checks. The expected value is captured by copy, because
  // the check runs long after the helper has returned.
  const auto is = [](std::intptr_t want) {
    return [want](std::intptr_t got) { EXPECT_EQ(got, want); };
  };
  const auto says = [](std::string want) {
    return [want](std::intptr_t got) { EXPECT_EQ(Text(got), want); };
  };
  // For answers whose exact form depends on the date format: the part that must appear, such as
  // the year, is enough.
  const auto holds = [](std::string part) {
    return [part](std::intptr_t got) {
      EXPECT_NE(Text(got).find(part), std::string::npos) << Text(got);
    };
  };
  const auto on = [](std::intptr_t got) { EXPECT_NE(got, 0); };
  // One buffer serves many rows and keeps its contents between them. A row that reads it therefore
  // has to follow the request that filled it.
  char buffer[64] = {};
  // Checks the copy result and the text together. For an affix that is not set, the expected
  // result is kMfcCopyNone with an empty text, although an earlier row has left a date in the
  // buffer: the request has to clear it and not just report that there was nothing to copy.
  const auto buffer_is = [&buffer](std::intptr_t want, std::string text) {
    return [&buffer, want, text](std::intptr_t got) {
      EXPECT_EQ(got, want);
      EXPECT_EQ(std::string(buffer), text);
    };
  };
  // The fact rows the grid requests work on: Ann's Name and Birth.
  PagedArray* rows = rq::PagedArray_Init::Ask(MfcSvc_Table(), 306);
  // Filled in by the request that builds the rows. The list of types is allocated on the service's
  // side and has to be handed back through Huge_Free, while the row array was made above and is
  // freed after the loop.
  std::uint32_t* types = nullptr;
  std::uint32_t type_count = 0;
  std::uint32_t row_count = 0;
  // For requests judged by what they leave in the records: the answer itself is ignored and the
  // check looks at the file.
  const auto after = [](std::function<void()> check) {
    return [check](std::intptr_t) { check(); };
  };
  std::uint32_t parsed = 0;
  // A writable cell of full size, because setting a name writes the tidied form back into it. The
  // three spaces are there to be reduced: "Lil   Smith" is stored as "Lil Smith".
  char aka[kMfcCellText] = "Lil   Smith";
  // Made before the table because its number is needed in the cells. Being a marriage of its own,
  // it lets the rows that attach a spouse and insert a child work without changing the marriage of
  // John and Ann, which later rows still count and walk through.
  const std::uint32_t lily_mrg = Fam_NewMarriage(file_);
  std::int32_t spell[3] = {};
  std::vector<char16_t> wide(kNoteBufferUnits);
  struct Row {
    MfcRequestCode request;
    std::vector<std::intptr_t> cells;
    std::function<void(std::intptr_t)> check;
  };
  // The order of the rows matters: SvcNumber is stored as 31 and read back further down, where the
  // default of 5 would show a lost write. Cells and most expected values are worked out while the
  // table is built, before the first request runs. A pointer or count filled in by a row is thus
  // still null or 0 in the cells of the rows after it, and an expected value reflects the
  // preferences as they stood at the start.
  const std::vector<Row> table = {
      // ---- read: texts
      {Req<rq::Ind_GetFactText>(), {f, ann_, IND_NAME}, says("Ann Smith")},
      {Req<rq::FldValue_ParentageText>(), {2, 0}, says(::FldValue_ParentageText(2, 0))},
      {Req<rq::String_Load>(), {6696}, says("Individual Facts Card - ")},
      {Req<rq::Ind_FormatName>(), {f, ann_, 0, 0, 0}, says(::Ind_FormatName(file_, ann_, 0, 0, 0, 0))},
      {Req<rq::Mrg_GetFactText>(), {f, mrg_, MRG_DATE_0}, holds("1975")},
      {Req<rq::FldValue_KindText>(), {1, 0}, says(::FldValue_KindText(1, 0))},
      {Req<rq::FldValue_StatusText>(), {1, 0}, says(::FldValue_StatusText(1, 0))},
      {Req<rq::DateMonthString>(), {3, 1}, says(::DateMonthString(3, 1))},
      {Req<rq::Label>(), {401}, says(::Label(401))},
      {Req<rq::DateToStringFormat>(),
       {f, static_cast<std::intptr_t>(Ind_GetFactDateEx(file_, ann_, IND_DATE_0, 0)), Cell(buffer),
        sizeof buffer, 0},
       [&buffer](std::intptr_t got) {
         EXPECT_EQ(got, 1);
         EXPECT_NE(std::string(buffer).find("1950"), std::string::npos) << buffer;
       }},
      {Req<rq::Fact_NameForm>(), {f, IND_DATE_0, 1}, says(::Fact_NameForm(IND_DATE_0, 1))},
      {Req<rq::Prefs_GetRefNumAffix>(), {f, 0, Cell(buffer), sizeof buffer}, buffer_is(kMfcCopyNone, "")},
      // ---- write
      {Req<rq::Ind_SetFieldFromText>(), {f, lily_, IND_DATE_0, Cell("4 Jul 1980"), 0, 0},
       after([&] { EXPECT_NE(std::string(Ind_GetFactText(file_, lily_, IND_DATE_0, 0)).find("1980"),
                             std::string::npos); })},
      {Req<rq::Prefs_GetMeasureSystemRaw>(),
       {f},
       is(::Prefs_GetMeasureSystemRaw(file_) == kMeasureEnglish ? 1 : 0)},
      {Req<rq::Ind_GetFlag>(), {f, ann_, IND_IN_CALENDAR}, is(::Ind_GetFlag(file_, ann_, IND_IN_CALENDAR))},
      {Req<rq::Ind_GetParentUseFlag>(), {f, lily_, IND_IN_TREES_REPORTS_1, 1}, is(0)},
      {Req<rq::Citation_CountForField>(), {f, ann_, 0, IND_NAME, 0}, is(0)},
      // A field that carries no citations: a beep and no dialog.
      {Req<rq::Source_Box>(), {f, ann_, 0, IND_SEX, 0, 0, 0, 0, 0, 0}, is(0)},
      {Req<rq::Number_ParseUnsigned>(), {Cell(&parsed), Cell("42"), 7},
       [&parsed](std::intptr_t got) {
         EXPECT_NE(got, 0);
         EXPECT_EQ(parsed, 42u);
       }},
      {Req<rq::MsgBox_WarnIf>(), {0, 0, 0}, is(1)},
      {Req<rq::Mrg_SetFieldFromText>(), {f, mrg_, MRG_LINE_0, Cell("Leeds"), 0, 0},
       after([&] { EXPECT_STREQ(Mrg_GetFactText(file_, mrg_, MRG_LINE_0, 0), "Leeds"); })},
      {Req<rq::Ini_PutBool>(), {Cell("Preferences"), Cell("SvcProbe"), 1}, is(1)},
      {Req<rq::Ini_GetBool>(), {Cell("Preferences"), Cell("SvcProbe"), 0}, is(1)},
      {Req<rq::Prefs_GetCheckNameErrors>(), {f}, is(::Prefs_GetCheckNameErrors(file_))},
      {Req<rq::Prefs_GetCheckUnlikelyDates>(), {f}, is(::Prefs_GetCheckUnlikelyDates(file_))},
      {Req<rq::Prefs_GetFastfieldNames>(), {f}, on},
      {Req<rq::Prefs_GetFastfieldIndFacts>(), {f}, on},
      {Req<rq::Prefs_GetFastfieldMrgFacts>(), {f}, on},
      {Req<rq::Prefs_GetFastfieldSources>(), {f}, on},
      {Req<rq::Prefs_GetFastfieldCauseOfDeath>(), {f}, on},
      {Req<rq::Prefs_GetFastfieldCategory>(), {f}, on},
      {Req<rq::Prefs_GetFastfieldAddress>(), {f}, on},
      {Req<rq::Prefs_GetLdsFormats>(), {f}, is(::Prefs_GetLdsFormats(file_))},
      {Req<rq::Prefs_GetLabelText>(), {f, 0, 1, Cell(buffer), sizeof buffer}, is(kMfcCopyNone)},
      {Req<rq::Prefs_GetIndRefNumAuto>(), {f}, is(::Prefs_GetIndRefNumAuto(file_))},
      {Req<rq::Prefs_GetMrgRefNumAuto>(), {f}, is(::Prefs_GetMrgRefNumAuto(file_))},
      {Req<rq::Prefs_GetIndRefNumPrefix>(), {f}, is(::Prefs_GetIndRefNumPrefix(file_))},
      {Req<rq::Prefs_GetIndRefNumSuffix>(), {f}, is(::Prefs_GetIndRefNumSuffix(file_))},
      {Req<rq::Prefs_GetMrgRefNumPrefix>(), {f}, is(::Prefs_GetMrgRefNumPrefix(file_))},
      {Req<rq::Prefs_GetMrgRefNumSuffix>(), {f}, is(::Prefs_GetMrgRefNumSuffix(file_))},
      {Req<rq::Prefs_GetFactsPageSort>(), {}, is(0)},
      {Req<rq::Prefs_GetSoundexCdSearch>(), {f}, is(::Prefs_GetSoundexCdSearch(file_))},
      {Req<rq::Ini_PutInt>(), {Cell("Preferences"), Cell("SvcNumber"), 31}, is(1)},
      {Req<rq::Ini_PutString>(), {Cell("Preferences"), Cell("SvcText"), Cell("x")}, is(1)},
      {Req<rq::FactName_CheckKind>(), {0, f, ann_, 0, Cell("Occupation"), 1, 10}, is(1)},
      // ---- edit
      {Req<rq::Ind_SetSex>(), {f, lily_, kSexMale},
       after([&] { EXPECT_EQ(Ind_GetSex(file_, lily_, IND_SEX), unsigned(kSexMale)); })},
      {Req<rq::PagedArray_Free>(), {Cell(rq::PagedArray_Init::Ask(MfcSvc_Table(), 306))}, is(0)},
      {Req<rq::FactSvc_BuildRows>(),
       {f, ann_, 0, Cell(&types), Cell(&type_count), Cell(rows), Cell(&row_count), 1},
       [&](std::intptr_t got) {
         // Ann has two facts to show, with Birth at index 0 and Name at index 1. The requests that
         // follow address the array by these indexes, so storing another fact for her in an
         // earlier row could shift them.
         EXPECT_EQ(got, 2);
         EXPECT_EQ(row_count, 2u);
         EXPECT_NE(types, nullptr);
         EXPECT_GE(type_count, 16u);
       }},
      {Req<rq::FactSvc_RowText>(), {Cell(buffer), sizeof buffer, f, Cell(rows), 1, 2},
       buffer_is(kMfcCopyWhole, "Ann Smith")},
      {Req<rq::FactSvc_RowInfo>(), {f, ann_, 0, Cell(rows), 0, 1, 1}, is(1)},
      {Req<rq::FactSvc_RowPreferred>(), {Cell(rows), 1}, is(1)},
      {Req<rq::FactSvc_RowType>(), {Cell(rows), 0}, is(IND_DATE_0)},
      {Req<rq::FactSvc_RowValue>(), {Cell(rows), 0}, is(0)},
      {Req<rq::FactSvc_OfferedTypeLabel>(),
       {f, ann_, 0, Cell(types), 0, Cell(buffer)},
       [&](std::intptr_t) {
         // Birth is offered by its label; the list's end offers nothing.
         std::vector<std::string> offered;
         // Runs one index past the end on purpose. With a type_count of 16 it asks for indexes 0
         // to 16, which is 17 questions, and the size check after the loop then demands that at
         // least one of them is answered with nothing.
         for (std::uint32_t k = 0; k <= type_count; ++k) {
           char label[128] = {};
           // Asked again here because the row's own cells were built while types was still null.
           // At this point the rows have been built and the real list can be passed.
           if (client_.Ask(Req<rq::FactSvc_OfferedTypeLabel>(),
                           {f, ann_, 0, Cell(types), k, Cell(label)}) != 0) {
             offered.push_back(label);
           }
         }
         EXPECT_NE(std::find(offered.begin(), offered.end(), "Birth"), offered.end());
         EXPECT_LT(offered.size(), type_count + 1);
       }},
      {Req<rq::FactSvc_EditCell>(), {Cell(buffer), f, ann_, 0, 0, Cell(rows), 99, 2, 1, type_count, 0},
       is(0)},
      // The list of request 4, handed back (its address is known only once the rows are built).
      {Req<rq::Huge_Free>(), {}, [&](std::intptr_t) {
         // The first call, made by the row itself, has no cells and so passes no list; this one
         // hands back the real one. After it types must not be used again, whereas the row array
         // is still needed by rows further down.
         EXPECT_EQ(client_.Ask(Req<rq::Huge_Free>(), {Cell(types)}), 0);
       }},
      {Req<rq::Notes_GetIndText>(), {f, ann_, Cell(buffer), sizeof buffer},
       [&buffer](std::intptr_t got) {
         // The note has 300 characters and the buffer 64 bytes, so 63 characters and the
         // terminating zero fit, and the answer reports a cut copy.
         EXPECT_EQ(got, kMfcCopyCut);
         EXPECT_EQ(std::string(buffer), std::string(sizeof buffer - 1, 'n'));
       }},
      {Req<rq::Notes_SetIndText>(), {f, lily_, Cell("Kept bees."), 1},
       after([&] {
         // Counted through the record layer and not through the matching read request, so a fault
         // shared by both services could not hide here. "Kept bees." has 10 characters.
         EXPECT_EQ(Notes_GetIndText(file_, lily_, wide.data(), wide.size()), 10u);
       })},
      {Req<rq::FactSvc_CheckIndividual>(), {0, f, ann_}, is(0)},
      {Req<rq::FactSvc_CheckCouple>(), {0, f, mrg_}, is(0)},
      {Req<rq::FactSvc_AddFact>(), {0, f, lily_, 0, Cell("Occupation"), Cell(""), Cell("Weaver"), 1, 0},
       is(1)},
      {Req<rq::FactSvc_MakePreferred>(), {0, f, ann_, 0, Cell(rows), 0, 1}, is(1)},
      {Req<rq::FactSvc_Title>(), {f, 1, 3, ann_, Cell(buffer), sizeof buffer},
       buffer_is(kMfcCopyWhole, "Individual Facts Card - New child of Ann Smith")},
      {Req<rq::FactSvc_SetName>(), {0, f, lily_, 0, IND_AKA, 0, Cell(aka), 0},
       after([&] { EXPECT_STREQ(Ind_GetFactText(file_, lily_, IND_AKA, 0), "Lil Smith"); })},
      {Req<rq::Ind_SetNumber>(), {f, ann_, IND_NAME_FMT, 2},
       after([&] { EXPECT_EQ(Ind_GetNumber(file_, ann_, IND_NAME_FMT), 2u); })},
      {Req<rq::Ind_SetParentage>(), {f, lily_, IND_PARENTAGES_1, 1, 2},
       after([&] { EXPECT_EQ(Ind_GetParentage(file_, lily_, IND_PARENTAGES_1, 1), 2u); })},
      // List position 3 is Unknown, code 0.
      {Req<rq::FactSvc_SetRelation>(), {f, lily_, IND_PARENTAGES_2, 1, 3},
       after([&] { EXPECT_EQ(Ind_GetParentage(file_, lily_, IND_PARENTAGES_2, 1), 0u); })},
      {Req<rq::Ind_SetFlag>(), {f, ann_, IND_IN_CALENDAR, 1},
       after([&] { EXPECT_EQ(Ind_GetFlag(file_, ann_, IND_IN_CALENDAR), 1u); })},
      {Req<rq::Ind_SetParentUseFlag>(), {f, lily_, IND_IN_TREES_REPORTS_2, 1, 1},
       after([&] { EXPECT_EQ(Ind_GetParentUseFlag(file_, lily_, IND_IN_TREES_REPORTS_2, 1), 1u); })},
      {Req<rq::Ind_FixSpouseOrderAll>(), {f, ann_}, is(0)},
      {Req<rq::Fam_AttachSpouse>(), {f, lily_, lily_mrg, 0, 1},
       after([&] { EXPECT_EQ(Ind_GetMarriageCount(file_, lily_), 1u); })},
      {Req<rq::Mrg_InsertChild>(), {f, lily_mrg, kParentLinkNatural, john_, 0, 0},
       after([&] { EXPECT_EQ(Ind_GetParentsCount(file_, john_), 1u); })},
      {Req<rq::Notes_GetMrgText>(), {f, mrg_, Cell(buffer), sizeof buffer}, buffer_is(kMfcCopyWhole, "")},
      {Req<rq::Notes_SetMrgText>(), {f, ann_, mrg_, Cell("Wed."), 1},
       after([&] { EXPECT_EQ(Notes_GetMrgText(file_, mrg_, wide.data(), wide.size()), 4u); })},
      {Req<rq::FactSvc_DropEmptyRow>(), {f, ann_, 0, Cell(rows), 0, 1}, is(0)},
      {Req<rq::Ind_CopyParentRelation>(), {f, lily_, 1, 1}, is(0)},
      {Req<rq::Prefs_SetCheckNameErrors>(), {f, 0},
       after([&] { EXPECT_EQ(::Prefs_GetCheckNameErrors(file_), 0); })},
      {Req<rq::Prefs_SetCheckUnlikelyDates>(), {f, 0},
       after([&] { EXPECT_EQ(::Prefs_GetCheckUnlikelyDates(file_), 0); })},
      {Req<rq::Spell_LoadOptions>(), {Cell(&spell[0]), Cell(&spell[1]), Cell(&spell[2])}, is(0)},
      {Req<rq::Spell_SaveOptions>(), {0, 0, 0}, is(0)},
      {Req<rq::Prefs_SetFastfieldNames>(), {f, 0}, after([&] { EXPECT_EQ(::Prefs_GetFastfieldNames(file_), 0); })},
      {Req<rq::Prefs_SetFastfieldIndFacts>(), {f, 0}, after([&] { EXPECT_EQ(::Prefs_GetFastfieldIndFacts(file_), 0); })},
      {Req<rq::Prefs_SetFastfieldMrgFacts>(), {f, 0}, after([&] { EXPECT_EQ(::Prefs_GetFastfieldMrgFacts(file_), 0); })},
      {Req<rq::Prefs_SetFastfieldSources>(), {f, 0}, after([&] { EXPECT_EQ(::Prefs_GetFastfieldSources(file_), 0); })},
      {Req<rq::Prefs_SetFastfieldCauseOfDeath>(), {f, 0}, after([&] { EXPECT_EQ(::Prefs_GetFastfieldCauseOfDeath(file_), 0); })},
      {Req<rq::Prefs_SetFastfieldCategory>(), {f, 0}, after([&] { EXPECT_EQ(::Prefs_GetFastfieldCategory(file_), 0); })},
      {Req<rq::Prefs_SetFastfieldAddress>(), {f, 0}, after([&] { EXPECT_EQ(::Prefs_GetFastfieldAddress(file_), 0); })},
      {Req<rq::Prefs_SetDateFormat>(), {f, static_cast<std::intptr_t>(::Prefs_GetDateFormat(file_))},
       is(0)},
      {Req<rq::Prefs_SetMeasureSystem>(), {f, 1},
       after([&] { EXPECT_EQ(client_.Ask(Req<rq::Prefs_GetMeasureSystemRaw>(), {f}), 1); })},
      {Req<rq::Prefs_SetDoubleDateYear>(), {f, 1760},
       after([&] { EXPECT_EQ(::Prefs_GetDoubleDateYear(file_), 1760); })},
      {Req<rq::Prefs_SetChildAgeLimit>(), {f, 15}, after([&] { EXPECT_EQ(::Prefs_GetChildAgeLimit(file_), 15); })},
      {Req<rq::Prefs_SetLdsFormats>(), {f, 1}, after([&] { EXPECT_NE(::Prefs_GetLdsFormats(file_), 0); })},
      {Req<rq::Prefs_SetLabelText>(), {f, 0, 1, Cell("Born"), Cell("Birth")},
       [&](std::intptr_t) {
         // An earlier row asked for this same label and was told there was none, so the answer
         // here can come from nothing but the write just made.
         EXPECT_EQ(client_.Ask(Req<rq::Prefs_GetLabelText>(), {f, 0, 1, Cell(buffer), sizeof buffer}),
                   kMfcCopyWhole);
         EXPECT_STREQ(buffer, "Born");
       }},
      {Req<rq::Prefs_SetPictureCompression>(), {f, 3},
       after([&] { EXPECT_EQ(::Prefs_GetPictureCompression(file_), 3); })},
      {Req<rq::Prefs_SetPhotoCdResolution>(), {f, 1},
       after([&] { EXPECT_EQ(::Prefs_GetPhotoCdResolution(file_), 1); })},
      {Req<rq::Prefs_SetIndRefNumAuto>(), {f, 1}, after([&] { EXPECT_NE(::Prefs_GetIndRefNumAuto(file_), 0); })},
      {Req<rq::Prefs_SetMrgRefNumAuto>(), {f, 1}, after([&] { EXPECT_NE(::Prefs_GetMrgRefNumAuto(file_), 0); })},
      {Req<rq::Prefs_SetIndRefNumPrefix>(), {f, 1}, after([&] { EXPECT_NE(::Prefs_GetIndRefNumPrefix(file_), 0); })},
      {Req<rq::Prefs_SetIndRefNumSuffix>(), {f, 1}, after([&] { EXPECT_NE(::Prefs_GetIndRefNumSuffix(file_), 0); })},
      {Req<rq::Prefs_SetMrgRefNumPrefix>(), {f, 1}, after([&] { EXPECT_NE(::Prefs_GetMrgRefNumPrefix(file_), 0); })},
      {Req<rq::Prefs_SetMrgRefNumSuffix>(), {f, 1}, after([&] { EXPECT_NE(::Prefs_GetMrgRefNumSuffix(file_), 0); })},
      {Req<rq::Prefs_SetRefNumAffix>(), {f, 1, Cell("ab")},
       [&](std::intptr_t) {
         EXPECT_EQ(client_.Ask(Req<rq::Prefs_GetRefNumAffix>(), {f, 1, Cell(buffer), sizeof buffer}),
                   kMfcCopyWhole);
         EXPECT_STREQ(buffer, "ab");
       }},
      {Req<rq::HelpPrefs_SetAllBubble>(), {1}, after([&] { EXPECT_EQ(::HelpPrefs_BubbleState(), 1); })},
      {Req<rq::HelpPrefs_SetAllCueCards>(), {0}, after([&] { EXPECT_EQ(::HelpPrefs_CueCardState(), 0); })},
      {Req<rq::Prefs_SetFactsPageSort>(), {1}, after([&] { EXPECT_EQ(::Prefs_GetFactsPageSort(), 1); })},
      {Req<rq::Prefs_SetClickToFamilyPage>(), {1}, after([&] { EXPECT_EQ(::Prefs_GetClickToFamilyPage(), 1); })},
      {Req<rq::Prefs_SetSoundexCdSearch>(), {f, 1}, after([&] { EXPECT_NE(::Prefs_GetSoundexCdSearch(file_), 0); })},
      // ---- query
      {Req<rq::Ind_GetSex>(), {f, ann_}, is(kSexFemale)},
      {Req<rq::Mrg_GetKind>(), {f, mrg_, MRG_KIND}, is(::Mrg_GetKind(file_, mrg_, MRG_KIND))},
      {Req<rq::Mrg_GetStatus>(), {f, mrg_, MRG_STATUS}, is(::Mrg_GetStatus(file_, mrg_, MRG_STATUS))},
      {Req<rq::HelpPrefs_BubbleState>(), {}, is(1)},
      {Req<rq::HelpPrefs_CueCardState>(), {}, is(0)},
      {Req<rq::Ini_GetInt>(), {Cell("Preferences"), Cell("SvcNumber"), 5}, is(31)},
      // ---- navigate
      {Req<rq::Ind_GetNumber>(), {f, ann_, IND_NAME_FMT}, is(2)},
      {Req<rq::Ind_GetFatherIn>(), {f, lily_, 0, 1}, is(john_)},
      {Req<rq::Ind_GetMotherIn>(), {f, lily_, 0, 1}, is(ann_)},
      {Req<rq::Mrg_GetSpouseOf>(), {f, ann_, mrg_}, is(john_)},
      {Req<rq::Ind_GetMarriage>(), {f, ann_, 1}, is(mrg_)},
      {Req<rq::Ind_GetPreferredMarriage>(), {f, ann_}, is(mrg_)},
      {Req<rq::Ind_GetPreferredParents>(), {f, lily_}, is(mrg_)},
      {Req<rq::Mrg_GetChild>(), {f, mrg_, 1}, is(lily_)},
      {Req<rq::Fam_NewIndividual>(), {f, kSexMale},
       [this](std::intptr_t got) {
         EXPECT_EQ(Ind_GetSex(file_, static_cast<std::uint32_t>(got), IND_SEX), unsigned(kSexMale));
       }},
      {Req<rq::Fam_NewMarriage>(), {f}, [](std::intptr_t got) { EXPECT_NE(got, 0); }},
      {Req<rq::Ind_GetParents>(), {f, lily_, 1}, is(mrg_)},
      {Req<rq::Ind_GetFather>(), {f, lily_, 0}, is(john_)},
      {Req<rq::Ind_GetMother>(), {f, lily_, 0}, is(ann_)},
      {Req<rq::Mrg_GetLink>(), {f, mrg_, MRG_WIFE, 0}, is(ann_)},
      {Req<rq::Prefs_GetDateFormat>(), {f}, is(::Prefs_GetDateFormat(file_))},
      {Req<rq::Ini_GetColor>(), {Cell("SvcNoColour"), 0x123456}, is(0x123456)},
      // ---- count
      {Req<rq::Ind_GetParentsCount>(), {f, lily_}, is(1)},
      {Req<rq::Ind_GetMarriageCount>(), {f, ann_}, is(1)},
      // Adopted by request 29 above.
      {Req<rq::Ind_RelationToParent>(), {f, lily_, john_}, is(2)},
      {Req<rq::Ind_FindParents>(), {f, mrg_, lily_}, is(1)},
      {Req<rq::Mrg_GetChildCount>(), {f, mrg_}, is(1)},
      {Req<rq::Prefs_GetMeasureDefault>(), {f}, is(::Prefs_GetMeasureDefault(file_))},
      {Req<rq::Prefs_GetDoubleDateYear>(), {f}, is(1760)},
      {Req<rq::Prefs_GetChildAgeLimit>(), {f}, is(15)},
      {Req<rq::Prefs_GetPictureCompression>(), {f}, is(3)},
      {Req<rq::Prefs_GetPhotoCdResolution>(), {f}, is(1)},
      // ---- make date, misc
      {Req<rq::DateSet>(), {1950, 3, 12, 0}, is(static_cast<std::intptr_t>(::DateSet(1950, 3, 12, 0)))},
  };
  std::vector<std::int32_t> called;
  // Each row is asked and checked before the next one starts, which is what lets a row rely on the
  // changes of those above it. The code goes into the trace, since the rows carry no other name.
  for (const Row& row : table) {
    SCOPED_TRACE("request " + std::to_string(row.request.code));
    row.check(client_.Ask(row.request, row.cells));
    called.push_back(row.request.code);
  }
  // Freed after the loop, because rows near the end of the table still work on the array.
  rq::PagedArray_Free::Ask(MfcSvc_Table(), rows);
  // Calls that need a chain, a stored file's label slot or a dialog are made in their own tests;
  // the merge's codes belong to the likely-matches dialog.
  const std::vector<std::int32_t> elsewhere = {
      rq::PagedArray_Init::code,
      rq::FactSvc_EditCell::code,
      rq::FactSvc_OfferedTypeLabel::code,
      rq::DB_IsChanged::code,
      rq::OtherParents_Dialog::code,
      rq::Undo_Begin::code,
      rq::DB_SetNoUndo::code,
      rq::DateCalc_Run::code,
      rq::Chain_GetLength::code,
      rq::Chain_Read::code,
      rq::Chain_Free::code,
      rq::Chain_Write::code,
      rq::Prefs_LabelChainSlot::code,
      rq::Prefs_GetClickToFamilyPage::code,
      rq::MatchList_Count::code,
      rq::MatchList_CountLive::code,
      rq::MatchList_Get::code,
      rq::MatchList_Set::code,
      rq::Merge_ServiceDropIndividual::code,
      rq::Merge_ServiceDropPair::code,
      rq::MergeDlg_CompareIndividuals::code,
  };
  for (const MfcRequestCode& request : kMfcRequestCodes) {
    // A code counts as covered if a row asked it or if the list above names it as belonging
    // elsewhere. The check concerns the list of codes and says nothing of how thoroughly a request
    // is tested.
    const bool seen =
        std::find(called.begin(), called.end(), request.code) != called.end() ||
        std::find(elsewhere.begin(), elsewhere.end(), request.code) != elsewhere.end();
    EXPECT_TRUE(seen) << "request " << request.code << " has no row";
  }
}

// The card opens on Ann in her marriage to John and is switched to Lily. Lily appears in two
// marriages, as a child in mrg_ and as the wife in hers, and OK must hand back the second together
// with her.
TEST_F(ServicesTest, OkAfterSwitchingToAChildHandsBackTheChildAndHerMarriage) {
  const std::uint32_t tom = Person("Tom", "Hart", kSexMale);
  const std::uint32_t hers = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, tom, hers, 1, 1);
  Fam_AttachSpouse(file_, lily_, hers, 0, 1);
  Undo_Begin(file_, 0);
  std::uint32_t ind = ann_;
  std::uint32_t mrg = mrg_;
  Script({[&] { Pick(kChildList, "Lily Smith"); },
          [&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 0);
  EXPECT_EQ(ind, lily_);
  EXPECT_EQ(mrg, hers);
}

// Sends each request code through slots other than its own, with cells that hold real objects. A
// service that failed to check the code would find usable arguments and do some work, so the test
// looks for a nonzero answer and then for traces in the file, the preferences and the buffer.
TEST_F(ServicesTest, ACodeThroughAnotherSlotDoesNothing) {
  // Copied into a string at once, so the comparison at the end does not depend on the returned
  // pointer still being good after many other calls.
  const std::string name_before = Ind_GetFactText(file_, ann_, IND_NAME, 0);
  const int sort_before = Prefs_GetFactsPageSort();
  const int card_before = Prefs_GetClickToFamilyPage();
  // The starting condition for the last part of the test: if the file already counted as changed,
  // the same question after the loop would prove nothing.
  ASSERT_EQ(DB_IsChanged(file_), 0);
  char buffer[kMfcCellText] = "probe";
  // Cells a wrong service could take for anything: the file, people, a marriage, small numbers
  // and a buffer.
  const std::vector<std::intptr_t> cells = {Cell(file_),  ann_,          mrg_, IND_NAME, 1, 1,
                                            Cell(buffer), sizeof buffer, 1,    1,        1, 1};
  for (const MfcRequestCode& request : kMfcRequestCodes) {
    for (const std::intptr_t result : client_.AskElsewhere(request, cells)) {
      EXPECT_EQ(result, 0) << "request " << request.code;
    }
  }
  EXPECT_EQ(DB_IsChanged(file_), 0);
  EXPECT_EQ(Ind_GetFactText(file_, ann_, IND_NAME, 0), name_before);
  EXPECT_EQ(Prefs_GetFactsPageSort(), sort_before);
  EXPECT_EQ(Prefs_GetClickToFamilyPage(), card_before);
  EXPECT_STREQ(buffer, "probe");
}

TEST_F(ServicesTest, TheEdgesOfTheRequests) {
  namespace rq = mfcreq;
  const auto f = Cell(file_);
  // Gives Ann a second marriage, so that the first and the last one differ. With a single
  // marriage, number 1 and number 0 would answer alike and the cases could not tell them apart.
  Fam_AttachSpouse(file_, ann_, Fam_NewMarriage(file_), 0, 1);
  const std::uint32_t first = Ind_GetMarriage(file_, ann_, 1);
  const std::uint32_t second = Ind_GetMarriage(file_, ann_, 2);
  ASSERT_NE(first, second);
  struct Case {
    const char* what;
    MfcRequestCode request;
    std::vector<std::intptr_t> cells;
    std::intptr_t want;
  };
  // Besides the numbering, the cases show how odd arguments are taken. The marriage number is cut
  // to 16 bits, so 0x10001 becomes 1 and finds the first marriage. Asking for the kind with the
  // status field's code still answers 1, and a missing row array answers 0.
  const Case cases[] = {
      // Marriages are numbered from 1; 0 is the last; past the count there is none.
      {"first marriage", Req<rq::Ind_GetMarriage>(), {f, ann_, 1}, first},
      {"last marriage", Req<rq::Ind_GetMarriage>(), {f, ann_, 0}, second},
      {"past the count", Req<rq::Ind_GetMarriage>(), {f, ann_, 3}, 0},
      {"the 16-bit number", Req<rq::Ind_GetMarriage>(), {f, ann_, 0x10001}, first},
      {"kind of another field", Req<rq::Mrg_GetKind>(), {f, mrg_, MRG_STATUS}, 1},
      // Without a file the built-in defaults.
      {"measure without a file",
       Req<rq::Prefs_GetMeasureDefault>(),
       {0},
       ::Prefs_GetMeasureDefault(nullptr)},
      {"double dating", Req<rq::Prefs_GetDoubleDateYear>(), {0}, 1752},
      {"child age", Req<rq::Prefs_GetChildAgeLimit>(), {0}, 13},
      {"picture compression", Req<rq::Prefs_GetPictureCompression>(), {0}, 2},
      {"photo cd", Req<rq::Prefs_GetPhotoCdResolution>(), {0}, 2},
      {"ref numbers without a file", Req<rq::Prefs_GetIndRefNumAuto>(), {0}, 0},
      {"label chain of another kind", Req<rq::Prefs_LabelChainSlot>(), {f, 3, 0}, 0},
      {"rows of no array", Req<rq::FactSvc_RowType>(), {0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(client_.Ask(c.request, c.cells), c.want) << c.what;

  // A click opens the Individual Facts Card when "IndividualFactsCard" is missing or 0, and
  // request 144 says 1 then, as the preference reader does.
  Ini_PutString("Preferences", "IndividualFactsCard", nullptr);
  EXPECT_EQ(client_.Ask(Req<rq::Prefs_GetClickToFamilyPage>(), {}), 1);
  Ini_PutInt("Preferences", "IndividualFactsCard", 1);
  // The request answers the reverse of the stored value: 1 in the settings gives 0 here, and 0 or
  // a missing entry gives 1.
  EXPECT_EQ(client_.Ask(Req<rq::Prefs_GetClickToFamilyPage>(), {}), 0);
  Ini_PutInt("Preferences", "IndividualFactsCard", 0);
  EXPECT_EQ(client_.Ask(Req<rq::Prefs_GetClickToFamilyPage>(), {}), 1);
}

TEST_F(ServicesTest, NotesAreCopiedIntoTheBufferTheLibraryNames) {
  namespace rq = mfcreq;
  const auto f = Cell(file_);
  // A note as long as a note may be: more than a short buffer holds, all of a full one.
  std::u16string text(kNoteMaxChars, u'a');
  Notes_SetMrgText(file_, mrg_, text.c_str());
  // The sizes surround the point where the note just fits. With kNoteMaxChars bytes there is no
  // room for the terminating zero, so the copy is cut by one character; one byte more and it is
  // whole. A size of 1 leaves room for the zero alone and gives an empty, cut text.
  for (const std::uint32_t size : {1u, 2u, 1000u, kNoteMaxChars, kNoteMaxChars + 1}) {
    // A guard past the named size shows any write beyond it.
    std::vector<char> buffer(size + 16, '#');
    const auto got = client_.Ask(Req<rq::Notes_GetMrgText>(), {f, mrg_, Cell(buffer.data()), size});
    EXPECT_EQ(got, size > kNoteMaxChars ? kMfcCopyWhole : kMfcCopyCut) << size;
    // One byte of the named size goes to the terminating zero: sizes 1, 2 and 1000 hold 0, 1 and
    // 999 characters. The largest buffer holds the full note and no more than that.
    EXPECT_EQ(std::strlen(buffer.data()), std::min<std::size_t>(size - 1, kNoteMaxChars)) << size;
    EXPECT_EQ(std::string(buffer.end() - 16, buffer.end()), std::string(16, '#')) << size;
  }
  char small[8] = "#######";
  // A size of 0 leaves no room even for the terminating zero, so nothing may be written and the
  // buffer keeps its marks.
  EXPECT_EQ(client_.Ask(Req<rq::Notes_GetIndText>(), {f, ann_, Cell(small), 0}), kMfcCopyNone);
  EXPECT_STREQ(small, "#######");
}

TEST_F(ServicesTest, ALabelChainIsWrittenReadAndFreedThroughItsStoredReference) {
  namespace rq = mfcreq;
  const auto f = Cell(file_);
  // The answer is the address of a stored reference and not the chain itself. Writing and freeing
  // take this address so that they can update the reference, while reading and measuring take the
  // chain number found in it.
  void* slot = reinterpret_cast<void*>(
      client_.Ask(Req<rq::Prefs_LabelChainSlot>(), {f, kPrefKindSalutation, 0}));
  ASSERT_NE(slot, nullptr);
  const char data[] = "Dear cousin";
  // The length, the offset and the count follow the data. This call writes 12 bytes from offset 0,
  // the 11 letters of the text and its terminating zero.
  EXPECT_EQ(client_.Ask(Req<rq::Chain_Write>(),
                        {f, Cell(slot), Cell(data), sizeof data, 0, sizeof data, 0, 0}),
            1);
  // Read after the write, because the write is what gives the slot its chain number. The number is
  // kept in little-endian form and goes through Le_Get32 so that the host's byte order and
  // alignment do not matter.
  const std::uint32_t chain = Le_Get32(static_cast<unsigned char*>(slot));
  ASSERT_NE(chain, 0u) << "the reference was written back";
  EXPECT_EQ(client_.Ask(Req<rq::Chain_GetLength>(), {f, chain}), sizeof data);
  char back[sizeof data] = {};
  // Offset 5 and length 6 cover bytes 5 to 10, the word after the space. The next read wants 6
  // bytes from offset 10, which would end at 16 in a chain of 12, and gets 0 with no partial copy.
  EXPECT_EQ(client_.Ask(Req<rq::Chain_Read>(), {f, chain, Cell(back), 5, 6}), 6);
  EXPECT_EQ(std::string(back, 6), "cousin");
  EXPECT_EQ(client_.Ask(Req<rq::Chain_Read>(), {f, chain, Cell(back), 10, 6}), 0) << "past the end";
  // A range past the new length is refused, not written.
  EXPECT_EQ(client_.Ask(Req<rq::Chain_Write>(), {f, Cell(slot), Cell(data), 8, 4, 6, 0, 0}), 0);
  client_.Ask(Req<rq::Chain_Free>(), {f, Cell(slot)});
  // Freeing has to clear the stored reference as well, or the file would go on naming a chain that
  // no longer exists.
  EXPECT_EQ(Le_Get32(static_cast<unsigned char*>(slot)), 0u);
}

TEST_F(ServicesTest, PreferencesClosedWithCancelChangeNothing) {
  namespace rq = mfcreq;
  // Something typed before the sheet opens is committed by it and cannot be undone after.
  Set(ann_, IND_TITLE, "Dr.");
  // Reads a set of preferences through the services, so the comparison before and after the sheet
  // sees the values the library would see.
  const auto snapshot = [this] {
    std::vector<std::intptr_t> values;
    for (const auto& request :
         {Req<rq::Prefs_GetFastfieldNames>(), Req<rq::Prefs_GetCheckNameErrors>(),
          Req<rq::Prefs_GetIndRefNumAuto>(), Req<rq::Prefs_GetLdsFormats>()}) {
      values.push_back(client_.Ask(request, {Cell(file_)}));
    }
    values.push_back(client_.Ask(Req<rq::Prefs_GetDoubleDateYear>(), {Cell(file_)}));
    values.push_back(client_.Ask(Req<rq::Prefs_GetDateFormat>(), {Cell(file_)}));
    return values;
  };
  const auto before = snapshot();
  bool shown = false;
  Script({[&] {
    // Shows that a dialog really came up. If none had opened, the unchanged preferences below
    // would be no evidence about Cancel.
    shown = GetActiveWindow() != main_;
    // Posted so that the step returns before the sheet begins to close, and the closing does not
    // take place inside the script's own code.
    PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
  }});
  // Cancel answers 2 here, whereas the data-entry dialog answers 1 for it.
  EXPECT_EQ(MfcSvc_PreferenceDialog(file_, main_), 2);
  EXPECT_TRUE(shown);
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(Undo_CanUndo(file_)) << "the step begun before the sheet offers nothing";
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_TITLE, 0), "Dr.");
}

// The Editing page's three spelling boxes: the additional lexicon (1316), words in capitals
// (1317), words with digits (1318), read from the spelling options as the sheet opens and written
// back by OK.
HWND FindDescendant(HWND parent, int id) {
  // Searches depth first, a window before its own children and those before its next sibling.
  // GetDlgItem would not do, since it looks at direct children alone and the boxes sit deeper, on
  // a page inside the sheet. If an ID occurs more than once, the first one met wins.
  for (HWND w = GetWindow(parent, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(w) == id) return w;
    if (HWND found = FindDescendant(w, id)) return found;
  }
  return nullptr;
}

// Two openings of the sheet. The first must show the options saved beforehand, has two of its
// boxes clicked and is closed with OK; the stored options are then read directly. The second
// opening shows that the sheet picks up what the first one wrote.
TEST_F(ServicesTest, ThePreferencesSheetRoundTripsTheSpellingOptions) {
  SSCE_Initialize();
  Spell_Init();
  ASSERT_EQ(Spell_SaveOptions(1, 0, 1), ERROR_SUCCESS);
  const auto boxes = [] {
    std::vector<LRESULT> states;
    for (int id : {1316, 1317, 1318}) {
      HWND box = FindDescendant(GetActiveWindow(), id);
      // A box that is not found is recorded as -1, which matches neither check state, so the
      // comparison fails and points to its position.
      states.push_back(box != nullptr ? SendMessage(box, BM_GETCHECK, 0, 0) : -1);
    }
    return states;
  };
  std::vector<LRESULT> shown;
  Script({[&] {
    shown = boxes();
    // A click reverses a box. The states 1, 0, 1 become 0, 1, 1, and the third box is left alone
    // to show that OK also keeps a value nobody touched.
    for (int id : {1316, 1317}) SendMessage(FindDescendant(GetActiveWindow(), id), BM_CLICK, 0, 0);
    PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
  }});
  MfcSvc_PreferenceDialog(file_, main_);
  EXPECT_EQ(shown, (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  // The start value of -1 is no valid option, so an output the call failed to fill in would show
  // up in the checks below.
  int lexicon = -1, caps = -1, digits = -1;
  EXPECT_EQ(Spell_LoadOptions(&lexicon, &caps, &digits), ERROR_SUCCESS);
  EXPECT_EQ(lexicon, 0);
  EXPECT_EQ(caps, 1);
  EXPECT_EQ(digits, 1);
  // Opened again, the sheet shows what was stored.
  Script({[&] {
    shown = boxes();
    PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
  }});
  MfcSvc_PreferenceDialog(file_, main_);
  EXPECT_EQ(shown, (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_CHECKED}));
}

// ---- The facts grids' services, read back through the record layer.

class FactServicesTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    occupation_ = Fact_FindOrDefineInd(file_, "Occupation", 1, 1);
    // The warnings the rules show are on, as in a new installation.
    Ini_PutString("Options", "Warnings", "Yes");
    // Comes after the warnings option has been written, so that the setting is in place when the
    // message boxes are initialised.
    MsgBox_Initialize();
    // answer_ is read when a box appears and not when the answerer is installed, so a test can
    // change its reply between two calls. The texts pile up in boxes_ until the test clears them.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return answer_;
    });
  }
  // The rows of the person's facts (individual page) or the marriage's.
  struct Grid {
    // The two pointers have different owners: the rows come from FactSvc_NewRows and go back
    // through FactSvc_FreeRows, while the types are allocated by FactSvc_BuildRows and go back
    // through Huge_Free. Free does both.
    PagedArray* rows = nullptr;
    std::uint32_t* types = nullptr;
    std::uint32_t type_count = 0;
    std::uint32_t count = 0;
  };
  // Builds a snapshot of the grid for the individual page (ind_page 1) or the marriage page (0).
  // It does not follow later edits, so a test builds a new one after a change. The caller must
  // pass the result to Free.
  Grid Build(std::uint32_t ind, std::uint32_t mrg, int ind_page) {
    Grid g;
    g.rows = FactSvc_NewRows();
    FactSvc_BuildRows(file_, ind, mrg, &g.types, &g.type_count, g.rows, &g.count, ind_page);
    return g;
  }
  void Free(Grid& g) {
    FactSvc_FreeRows(g.rows);
    // Huge_Free wants the address of an untyped pointer, so a copy is passed. The grid's own
    // pointer keeps its old value, and the grid must not be used after this call.
    void* types = g.types;
    Huge_Free(&types);
  }
  // Finds a row by its fact and value number, because the position in the grid depends on which
  // facts are stored and how they are sorted. If there is none, the failure is recorded and row 0
  // is returned, so the test carries on but has already failed.
  std::uint32_t RowOf(const Grid& g, std::uint32_t type, std::int32_t value) {
    for (std::uint32_t r = 0; r < g.count; ++r) {
      if (static_cast<std::uint32_t>(FactSvc_RowType(g.rows, r)) == type &&
          FactSvc_RowValue(g.rows, r) == value) {
        return r;
      }
    }
    ADD_FAILURE() << "no row " << type << "/" << value;
    return 0;
  }
  // Types text into a cell of the row and hands back the cell as the grid would show it.
  std::string Edit(std::uint32_t ind, std::uint32_t mrg, int ind_page, std::uint32_t type,
                   std::int32_t value, int column, const char* typed, std::int32_t* result) {
    // The rows are built anew for every edit, since an earlier edit may have added, removed or
    // moved values. The columns the tests use are 0 for the fact name, 1 for the date and 2 for
    // the comment.
    Grid g = Build(ind, mrg, ind_page);
    // Full cell size, because the edit writes the text to be shown back into the same buffer: a
    // name that is refused comes back as the old one, and a date comes back in its stored form.
    char text[kMfcCellText] = {};
    std::snprintf(text, sizeof text, "%s", typed);
    *result = FactSvc_EditCell(text, file_, ind, mrg, main_, g.rows, RowOf(g, type, value), column,
                               ind_page, g.type_count, nullptr);
    Free(g);
    return text;
  }
  std::string Line(std::uint32_t ind, std::uint32_t type, std::uint16_t n) {
    // A fact is known by the code of its date field. The code of the comment text is derived from
    // it here, so the tests can name a fact by one code throughout.
    return Ind_GetFactText(file_, ind, Field_FactPart(file_, FIELDCODE(type), kValueTextLine), n);
  }

  FIELDCODE occupation_ = 0;
  std::vector<std::string> boxes_;
  int answer_ = IDOK;
};

// Each case runs on a person of its own through setup, act and check, so the stored values of one
// case do not disturb the next. Facts defined by a case do stay in the file, however, since the
// cases share it.
TEST_F(FactServicesTest, CellEditsAndAdditionsAsTheFactsPagesStoreThem) {
  struct Case {
    const char* what;
    std::function<void(std::uint32_t)> setup;
    std::function<void(std::uint32_t)> act;
    std::function<void(std::uint32_t)> check;
    std::vector<std::string> boxes;  // the first words of the messages shown
  };
  // Written by the act of a case and read by its check, both through references. The loop resets
  // them before each case.
  std::int32_t result = 0;
  std::string shown;
  const std::string long_name(60, 'x');
  const Case cases[] = {
      {"a rename to the same name in other case",
       [&](std::uint32_t p) {
         Set(p, Field_FactPart(file_, occupation_, kValueTextLine), "Smith");
       },
       [&](std::uint32_t p) { shown = Edit(p, 0, 1, occupation_, 0, 0, "OCCUPATION", &result); },
       [&](std::uint32_t p) {
         // The old spelling comes back and the value stays in place: a name that differs in case
         // alone counts as the same fact and starts no rename.
         EXPECT_EQ(shown, "Occupation");
         EXPECT_EQ(Fact_ValueCount(file_, p, 0, occupation_), 1);
         EXPECT_EQ(Line(p, occupation_, 0), "Smith");
       },
       {}},
      {"the first name cannot lose its fact name",
       nullptr,
       [&](std::uint32_t p) { shown = Edit(p, 0, 1, IND_NAME, 0, 0, "", &result); },
       [&](std::uint32_t p) {
         EXPECT_EQ(shown, "Name");
         EXPECT_STREQ(Ind_GetFactText(file_, p, IND_NAME, 0), "Pat Doe");
       },
       {"The primary name"}},
      {"the first name cannot become another fact",
       nullptr,
       [&](std::uint32_t p) { shown = Edit(p, 0, 1, IND_NAME, 0, 0, "Occupation", &result); },
       [&](std::uint32_t p) {
         EXPECT_EQ(shown, "Name");
         EXPECT_STREQ(Ind_GetFactText(file_, p, IND_NAME, 0), "Pat Doe");
         EXPECT_EQ(Fact_ValueCount(file_, p, 0, occupation_), 0);
       },
       {"The primary name"}},
      {"an emptied fact name deletes that value",
       [&](std::uint32_t p) {
         Set(p, Field_FactPart(file_, occupation_, kValueTextLine), "Smith");
       },
       [&](std::uint32_t p) { Edit(p, 0, 1, occupation_, 0, 0, "", &result); },
       [&](std::uint32_t p) { EXPECT_EQ(Fact_ValueCount(file_, p, 0, occupation_), 0); },
       {}},
      {"a cleared date with a comment keeps the value",
       [&](std::uint32_t p) {
         Set(p, occupation_, "1901");
         Set(p, Field_FactPart(file_, occupation_, kValueTextLine), "Miller");
       },
       [&](std::uint32_t p) { shown = Edit(p, 0, 1, occupation_, 0, 1, "", &result); },
       [&](std::uint32_t p) {
         EXPECT_EQ(result, 0) << "an empty date is not shown back";
         EXPECT_EQ(Fact_ValueCount(file_, p, 0, occupation_), 1);
         // The date is gone but the comment "Miller" still gives the value something to hold, so
         // the count stays at 1. In the next case there is no comment, and clearing the date
         // removes the value.
         EXPECT_EQ(Ind_GetFactDateEx(file_, p, occupation_, 0), DateEmpty());
         EXPECT_EQ(Line(p, occupation_, 0), "Miller");
       },
       {}},
      {"a cleared date without a comment deletes the value",
       [&](std::uint32_t p) { Set(p, occupation_, "1901"); },
       [&](std::uint32_t p) { Edit(p, 0, 1, occupation_, 0, 1, "", &result); },
       [&](std::uint32_t p) { EXPECT_EQ(Fact_ValueCount(file_, p, 0, occupation_), 0); },
       {}},
      {"a typed date comes back as stored",
       [&](std::uint32_t p) {
         Set(p, Field_FactPart(file_, occupation_, kValueTextLine), "Miller");
       },
       [&](std::uint32_t p) { shown = Edit(p, 0, 1, occupation_, 0, 1, "3 mar 1920", &result); },
       [&](std::uint32_t p) {
         char stored[64] = {};
         // The expected text is taken from the stored date, so the check does not depend on the
         // date format in force. The result of the edit is the length of the text handed back.
         DateToString(file_, Ind_GetFactDateEx(file_, p, occupation_, 0), stored, sizeof stored);
         EXPECT_EQ(shown, stored);
         EXPECT_EQ(result, static_cast<std::int32_t>(std::strlen(stored)));
         EXPECT_NE(shown.find("1920"), std::string::npos);
       },
       {}},
      {"an addition with only a name does nothing",
       nullptr,
       [&](std::uint32_t p) {
         result = FactSvc_AddFact(main_, file_, p, 0, "Occupation", "", "", 1, nullptr);
       },
       [&](std::uint32_t p) {
         // With neither a date nor a comment there is nothing to store, so the answer is 0 and the
         // fact gets no value.
         EXPECT_EQ(result, 0);
         EXPECT_EQ(Fact_ValueCount(file_, p, 0, occupation_), 0);
       },
       {}},
      {"a 60-character name is cut to 48",
       nullptr,
       [&](std::uint32_t p) {
         result = FactSvc_AddFact(main_, file_, p, 0, "name", "", long_name.c_str(), 1, nullptr);
       },
       [&](std::uint32_t p) {
         EXPECT_EQ(result, 1);
         // The addition lands at index 1, behind the primary name, which stays as it was. The
         // warning comes up and the name is stored all the same, cut from 60 characters to 48. The
         // fact name typed in lower case still finds the Name fact.
         EXPECT_STREQ(Ind_GetFactText(file_, p, IND_NAME, 1), std::string(48, 'x').c_str());
         EXPECT_STREQ(Ind_GetFactText(file_, p, IND_NAME, 0), "Pat Doe");
       },
       {"This comment is longer"}},
      {"a new fact name without the question when it is turned off",
       nullptr,
       [&](std::uint32_t p) {
         result = FactSvc_AddFact(main_, file_, p, 0, "beekeeping", "1930", "Hives", 1, nullptr);
       },
       [&](std::uint32_t p) {
         // Typed in lower case and looked up with a capital, the form in which a new name is kept.
         // No dialog gets in the way because the fixture has switched the question off.
         const FIELDCODE bees = Fact_FindCustomInd(file_, "Beekeeping", kValueDate);
         ASSERT_NE(bees, kNoSuchFact);
         EXPECT_EQ(Fact_ValueCount(file_, p, 0, bees), 1);
         EXPECT_EQ(Line(p, bees, 0), "Hives");
       },
       {}},
      {"a second name through the comment cell",
       [&](std::uint32_t p) {
         FactSvc_AddFact(main_, file_, p, 0, "Name", "", "Pat Smith", 1, nullptr);
       },
       [&](std::uint32_t p) { shown = Edit(p, 0, 1, IND_NAME, 1, 2, "Patricia   Smith", &result); },
       [&](std::uint32_t p) {
         EXPECT_EQ(shown, "Patricia Smith");
         EXPECT_STREQ(Ind_GetFactText(file_, p, IND_NAME, 1), "Patricia Smith");
         EXPECT_STREQ(Ind_GetFactText(file_, p, IND_NAME, 0), "Pat Doe");
       },
       {}},
      {"another name made preferred",
       [&](std::uint32_t p) {
         FactSvc_AddFact(main_, file_, p, 0, "Name", "", "Pat Smith", 1, nullptr);
       },
       [&](std::uint32_t p) {
         // The row is looked up by value number 1, the second name. Making it preferred exchanges
         // the two names, so "Pat Doe" moves to index 1 and is not lost.
         Grid g = Build(p, 0, 1);
         result = FactSvc_MakePreferred(main_, file_, p, 0, g.rows, RowOf(g, IND_NAME, 1), 1);
         Free(g);
       },
       [&](std::uint32_t p) {
         EXPECT_EQ(result, 1);
         EXPECT_STREQ(Ind_GetFactText(file_, p, IND_NAME, 0), "Pat Smith");
         EXPECT_STREQ(Ind_GetFactText(file_, p, IND_NAME, 1), "Pat Doe");
       },
       {}},
      {"an emptied comment on a dated value keeps it",
       [&](std::uint32_t p) {
         Set(p, occupation_, "1901");
         Set(p, Field_FactPart(file_, occupation_, kValueTextLine), "Miller");
       },
       [&](std::uint32_t p) { Edit(p, 0, 1, occupation_, 0, 2, "", &result); },
       [&](std::uint32_t p) {
         // The mirror of the cleared date: here the date 1901 remains, so the value stays and its
         // comment is empty.
         EXPECT_EQ(Fact_ValueCount(file_, p, 0, occupation_), 1);
         EXPECT_EQ(Line(p, occupation_, 0), "");
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    // A value that no check expects, so an act that fails to store its result cannot pass on what
    // the previous case left behind.
    result = -7;
    shown.clear();
    const std::uint32_t p = Person("Pat", "Doe", kSexFemale);
    // A case without a setup passes nullptr, which makes an empty std::function. Calling that
    // would throw, hence the test.
    if (c.setup) c.setup(p);
    Undo_Begin(file_, 0);
    c.act(p);
    c.check(p);
    // The number of messages must match exactly, which also proves that a case with an empty list
    // showed none. Being fatal, it protects the indexing in the loop below.
    ASSERT_EQ(boxes_.size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      // Searching backwards from position 0 can match at the very start alone, so a result of 0
      // means that the message begins with the expected words.
      EXPECT_EQ(boxes_[i].rfind(c.boxes[i], 0), 0u) << boxes_[i];
    }
  }
}

// Follows one fact through three renames. Declining moves Pat's value to a new fact and leaves
// Sam's; agreeing with an unused name changes the label of the fact itself; agreeing with a name
// already in use merges the fact into the other one. The stages build on each other, so their
// order is fixed.
TEST_F(FactServicesTest, ARenamedFactMovesOneValueOrRenamesTheFactForTheWholeFile) {
  // A fact of the user's own: its label may change (a standard wording such as "Occupation" may
  // not, once the program's label lists are loaded).
  const FIELDCODE hobby = Fact_FindOrDefineInd(file_, "Falconry", 1, 1);
  const FIELDCODE line = Field_FactPart(file_, hobby, kValueTextLine);
  const std::uint32_t pat = Person("Pat", "Doe", kSexFemale);
  const std::uint32_t sam = Person("Sam", "Doe", kSexMale);
  Set(pat, line, "Miller");
  Set(sam, line, "Baker");
  Undo_Begin(file_, 0);
  // The test needs a fact whose label may change, so this is settled before the scripts that
  // expect a question about it are set up.
  ASSERT_NE(Fact_CustomIsEditable(file_, hobby), 0u);
  std::int32_t result = 0;
  std::string asked;
  // Must be called before each edit, because the edit does not return until the question has been
  // answered. The button is captured by value, since the parameter no longer exists when the step
  // runs.
  const auto answer = [&](int button) {
    Script({[&, button] {
      char text[256] = {};
      GetDlgItemText(GetActiveWindow(), 102, text, sizeof text);
      asked = text;
      PostMessage(GetActiveWindow(), WM_COMMAND, button, 0);
    }});
  };
  // No: only Pat's value becomes a value of the new fact.
  answer(IDCANCEL);
  EXPECT_EQ(Edit(pat, 0, 1, hobby, 0, 0, "trade", &result), "Trade");
  EXPECT_NE(asked.find("\"Falconry\""), std::string::npos) << asked;
  const FIELDCODE trade = Fact_FindCustomInd(file_, "Trade", kValueDate);
  ASSERT_NE(trade, kNoSuchFact);
  // The value was moved and not copied: Pat has none left under the old fact and one under the
  // new, while Sam's value under the old fact is untouched.
  EXPECT_EQ(Fact_ValueCount(file_, pat, 0, hobby), 0);
  EXPECT_EQ(Fact_ValueCount(file_, pat, 0, trade), 1);
  EXPECT_EQ(Line(pat, trade, 0), "Miller");
  EXPECT_EQ(Line(sam, hobby, 0), "Baker");
  // Yes with a new name: the fact itself takes it, for everyone.
  answer(IDOK);
  EXPECT_EQ(Edit(sam, 0, 1, hobby, 0, 0, "Calling", &result), "Calling");
  // The code in hobby still works after the rename, and its label now reads "Calling". The fact
  // kept its identity, which is why Sam's comment can still be read through the same code.
  EXPECT_STREQ(Fact_LabelText(file_, sam, 0, hobby, kFactLabelForm, 0, 0, 0, 0), "Calling");
  EXPECT_EQ(Line(sam, hobby, 0), "Baker");
  // Yes with an existing name: every value moves to it and the old fact goes.
  answer(IDOK);
  EXPECT_EQ(Edit(sam, 0, 1, hobby, 0, 0, "Trade", &result), "Trade");
  EXPECT_EQ(Fact_ValueCount(file_, sam, 0, trade), 1);
  EXPECT_EQ(Line(sam, trade, 0), "Baker");
  // The merged fact is gone from the file, so from here on the code in hobby no longer names a
  // usable fact.
  EXPECT_EQ(Fact_FindCustomInd(file_, "Calling", kValueDate), kNoSuchFact);
}

TEST_F(FactServicesTest, ANewFactNameIsAskedAboutWhileTheQuestionIsOn) {
  // Reverses the setting the fixture made, which would otherwise keep the question from appearing
  // and leave the first script without its dialog.
  Ini_PutBool("Preferences", "FactNameConfirm", 1);
  const std::uint32_t p = Person("Pat", "Doe", kSexFemale);
  std::string asked;
  // Cancel: nothing is defined or stored.
  Script({[&] {
    char text[256] = {};
    GetDlgItemText(GetActiveWindow(), 101, text, sizeof text);
    asked = text;
    PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(FactSvc_AddFact(main_, file_, p, 0, "Falconry", "1930", "", 1, nullptr), 0);
  EXPECT_NE(asked.find("Falconry"), std::string::npos) << asked;
  EXPECT_EQ(Fact_FindCustomInd(file_, "Falconry", kValueDate), kNoSuchFact);
  // OK with the box checked: stored, and the question is off from then on.
  Script({[&] {
    // The box is ticked before OK is posted, so its state is already set when the dialog handles
    // the button.
    CheckDlgButton(GetActiveWindow(), 100, BST_CHECKED);
    PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
  }});
  EXPECT_EQ(FactSvc_AddFact(main_, file_, p, 0, "Falconry", "1930", "", 1, nullptr), 1);
  EXPECT_NE(Fact_FindCustomInd(file_, "Falconry", kValueDate), kNoSuchFact);
  // The default passed is 1, so an answer of 0 proves that the setting was really written and not
  // merely missing.
  EXPECT_EQ(Ini_GetBool("Preferences", "FactNameConfirm", 1), 0);
}

// The same change is tried twice, first with the question answered No and then with Yes. The
// fixture's answerer gives one reply to every box, so after No it also dismisses the notice that
// follows the question.
TEST_F(FactServicesTest, ChangingTheFirstNameOfSomeoneMarriedAsksNamingTheSpouse) {
  // Ann has John: the question names him, and No keeps her name.
  answer_ = IDNO;
  char text[kMfcCellText] = "Anne Smythe";
  EXPECT_EQ(FactSvc_SetName(main_, file_, ann_, 0, IND_NAME, 0, text, nullptr), 0);
  // Two boxes are expected, the question with the spouse's name and the proposed name, and then
  // the notice that nothing was changed. The check is fatal because both are indexed below.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].find("spouse of John Smith"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find("Anne Smythe"), std::string::npos) << boxes_[0];
  EXPECT_EQ(boxes_[1], "The name was not changed.");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_NAME, 0), "Ann Smith");
  // Yes stores it and hands the stored name back.
  answer_ = IDYES;
  boxes_.clear();
  // The buffer is filled again because the call may write to it. The extra spaces show that it
  // receives the stored form: three spaces go in and one comes back.
  std::snprintf(text, sizeof text, "%s", "Anne   Smythe");
  EXPECT_EQ(FactSvc_SetName(main_, file_, ann_, 0, IND_NAME, 0, text, nullptr), 1);
  EXPECT_STREQ(text, "Anne Smythe");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_NAME, 0), "Anne Smythe");
}

// Gives one marriage fact three values and edits the last through its row, then checks that the
// new date is in value 2 and that value 1 still has its own. An edit that ignored the value number
// of the row would pass with a single value and fails here.
TEST_F(FactServicesTest, TheMarriageGridStoresInTheValueOfItsRow) {
  const FIELDCODE banns = Fact_FindOrDefineMrg(file_, "Banns", 1, 1);
  for (const char* year : {"1970", "1971", "1972"}) {
    char date[kFactEntryTextSize] = {};
    std::snprintf(date, sizeof date, "%s", year);
    // The current count is used as the value number, which appends: it is 0, 1 and 2 in turn, so
    // 1970, 1971 and 1972 end up in that order.
    Mrg_SetFieldFromText(file_, mrg_, banns, Fact_ValueCount(file_, 0, mrg_, banns), date, nullptr,
                         0);
  }
  ASSERT_EQ(Fact_ValueCount(file_, 0, mrg_, banns), 3);
  std::int32_t result = 0;
  const std::string shown = Edit(ann_, mrg_, 0, banns, 2, 1, "1 May 1974", &result);
  EXPECT_NE(shown.find("1974"), std::string::npos);
  char stored[64] = {};
  // Value 2 is read back from the record and formatted the same way, so the text shown in the cell
  // is compared with what is stored and not with what was typed.
  DateToString(file_, Mrg_GetFactDateEx(file_, mrg_, banns, 2), stored, sizeof stored);
  EXPECT_EQ(std::string(stored), shown);
  DateToString(file_, Mrg_GetFactDateEx(file_, mrg_, banns, 1), stored, sizeof stored);
  EXPECT_NE(std::string(stored).find("1971"), std::string::npos) << "the second value is kept";
  Grid g = Build(ann_, mrg_, 0);
  EXPECT_EQ(FactSvc_RowInfo(file_, ann_, mrg_, g.rows, RowOf(g, banns, 0), 4, 0), 1);
  EXPECT_EQ(FactSvc_RowInfo(file_, ann_, mrg_, g.rows, RowOf(g, banns, 0), 1, 0), 1);
  Free(g);
}

}  // namespace
