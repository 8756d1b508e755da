// The other-spouses, other-parents, new-parents and set-relationship dialogs run modally on the
// headless display over a small family made for each case, what the user does scripted from
// inside their loops: answering at once without a dialog, Cancel storing nothing, the preferred
// marriage stored on OK even for the marriage passed in, creation refused at 99 marriages, more
// than 99 unnamed rows, the new-parents choices with the codes they return, and a missing
// parent's relation left as it was.
#include "app/familypage/relation_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/familypage/tests/support/scripted_dialog_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

// Shared steps for the dialog tests below. Each test builds its people and marriages in the
// fixture's file, hands Script the user's actions, then calls the dialog, which runs those actions
// from inside its modal loop. The scripts capture locals by reference, which works because the
// dialog call returns before those locals go out of scope.
class RelationDialogsTest : public ScriptedDialogTest {
 protected:
  RelationDialogsTest() : ScriptedDialogTest("reldlg", "r.gvx") {}

  // A marriage of the husband and wife (either may be 0).
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife) {
    // The marriage record is made first and each nonzero spouse is then attached to it, so
    // Marry(0, 0) gives a family with no parents at all, which the unnamed-row tests rely on.
    const std::uint32_t m = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, m, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, m, 0, 1);
    return m;
  }
  // Each step of a script finds its dialog by caption.
  static HWND Dialog(const std::string& caption) { return FindWindow(nullptr, caption.c_str()); }
  // Sends the click notification straight to the dialog's procedure. The button itself is not
  // involved: its check mark does not change and its disabled state is not consulted, so tests
  // that care about either must handle it separately.
  static void Press(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  // Rows count from 0, while the preferred marriage and parent places read back from the records
  // count from 1.
  static void SelectRow(HWND dialog, int list, int row) {
    SendDlgItemMessage(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  }
  // Text longer than 255 characters is cut to the buffer. The zeroed buffer makes a control
  // without text read as an empty string.
  static std::string Text(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
};

TEST_F(RelationDialogsTest, WithoutCreationOneMarriageAnswersAtOnce) {
  const std::uint32_t john = Person("John", "Abbot", kSexMale);
  // A value that is no marriage of John's, so the 0 checked below must have been written by the
  // call.
  std::uint32_t marriage = 77;
  // No marriage at all: none, and 1.
  EXPECT_EQ(OtherSpouse_Dialog(file_, john, &marriage, 0, main_, 0, 0), kRelOtherChosen);
  EXPECT_EQ(marriage, 0u);
  const std::uint32_t m = Marry(john, Person("Mary", "Baker", kSexFemale));
  EXPECT_EQ(OtherSpouse_Dialog(file_, john, &marriage, 0, main_, 0, 0), kRelOtherChosen);
  EXPECT_EQ(marriage, m);
  // No script was set in this test, so a dialog that did open would have nothing here to answer
  // it.
  EXPECT_EQ(Dialog_RegisteredCount(), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RelationDialogsTest, PreferredSpouseIsStoredOnOkOnlyAndEvenForTheSameMarriage) {
  const std::uint32_t john = Person("John", "Abbot", kSexMale);
  const std::uint32_t m1 = Marry(john, Person("Mary", "Baker", kSexFemale));
  const std::uint32_t m2 = Marry(john, Person("Jane", "Carter", kSexFemale));
  // A new person's preferred number may be 0 or 1. Each case sets it to 1 before it starts.
  ASSERT_EQ(Ind_GetNumber(file_, john, IND_PREF_MRG) <= 1, true);
  struct Case {
    const char* what;
    std::uint32_t passed;  // the marriage passed in
    int row_chosen;        // the row selected before the end
    int end;               // the button that ends the dialog
    std::int32_t result;
    std::uint32_t marriage_out;
    std::uint32_t preferred_after;
  };
  // John's rows are m1 (row 0) and m2 (row 1), and every case marks row 1 as preferred. Cancel
  // keeps 1. OK on row 0 returns the m1 passed in, so the result is "nothing chosen", yet 2 is
  // stored. OK on row 1 returns m2 and stores 2 as well.
  const Case cases[] = {
      {"Cancel after marking stores nothing", m1, 1, IDCANCEL, kRelNothingChosen, m1, 1},
      {"the same marriage: 0, but the preferred is stored", m1, 0, IDOK, kRelNothingChosen, m1, 2},
      {"another marriage: 1", m1, 1, IDOK, kRelOtherChosen, m2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one file, and the second leaves 2 behind. Without this reset the third could
    // pass without storing anything.
    Ind_SetNumber(file_, john, IND_PREF_MRG, 1);
    std::string caption;
    Script({[&] {
      HWND d = Dialog("Spouses of John Abbot");
      ASSERT_NE(d, nullptr);
      // Kept from before the mark is moved: it must differ from the text after marking, and after
      // the dialog closes it is checked to name Mary, the first wife.
      caption = Text(d, kOtherSpousePreferred);
      // Mark the second row preferred, then select the row to choose.
      SelectRow(d, kOtherSpouseList, 1);
      Press(d, kOtherSpouseMakePreferred);
      EXPECT_NE(Text(d, kOtherSpousePreferred), caption);
      // Choosing a row is separate from marking one preferred. Going back to row 0 here must not
      // undo the mark made on row 1.
      SelectRow(d, kOtherSpouseList, c.row_chosen);
      // Paints the list now if it needs it, so the row drawing runs with the mark set before the
      // button ends the dialog.
      UpdateWindow(GetDlgItem(d, kOtherSpouseList));
      Press(d, c.end);
    }});
    std::uint32_t marriage = c.passed;
    EXPECT_EQ(OtherSpouse_Dialog(file_, john, &marriage, 0, main_, 0, 0), c.result);
    EXPECT_EQ(marriage, c.marriage_out);
    EXPECT_EQ(Ind_GetNumber(file_, john, IND_PREF_MRG), c.preferred_after);
    EXPECT_NE(caption.find("Mary"), std::string::npos);
  }
}

TEST_F(RelationDialogsTest, CreationIsRefusedAt99MarriagesAndRowsPast99AreNumbered) {
  // A man of 120 marriages, none with a wife, as an imported file may hold.
  const std::uint32_t john = Person("John", "Abbot", kSexMale);
  std::vector<std::uint32_t> marriages;
  for (int i = 0; i < 120; ++i) marriages.push_back(Marry(john, 0));
  // Starts as the opposite of the expected value, so the check after the dialog fails if the
  // script never ran.
  bool create_enabled = true;
  Script({[&] {
    HWND d = Dialog("Spouses of John Abbot");
    ASSERT_NE(d, nullptr);
    create_enabled = IsWindowEnabled(GetDlgItem(d, kOtherSpouseCreate)) != 0;
    // The dialog keeps its request in DWLP_USER. It is read only inside the script, while the
    // dialog is open.
    auto* req = reinterpret_cast<OtherSpouseRequest*>(GetWindowLongPtr(d, DWLP_USER));
    // The count covers all 120 marriages although only 99 numbers are kept. With no wife anywhere
    // every row is unnamed, so the number at index 98 is 99.
    EXPECT_EQ(req->marriageCount, 120);
    EXPECT_EQ(req->unnamedNumber[0], 1);
    EXPECT_EQ(req->unnamedNumber[98], 99);
    // The rows past 99 are drawn with their own running numbers, nothing written past the 99.
    SendDlgItemMessage(d, kOtherSpouseList, LB_SETTOPINDEX, 110, 0);
    // Invalidating and then updating forces the scrolled rows to be drawn at once, inside the
    // script, rather than at some later paint message.
    InvalidateRect(GetDlgItem(d, kOtherSpouseList), nullptr, TRUE);
    UpdateWindow(GetDlgItem(d, kOtherSpouseList));
    EXPECT_EQ(req->result, 0);
    Press(d, IDCANCEL);
  }});
  std::uint32_t marriage = 0;
  EXPECT_EQ(OtherSpouse_Dialog(file_, john, &marriage, 1, main_, 0, 0), kRelNothingChosen);
  EXPECT_FALSE(create_enabled);

  // The numbering itself: only the first 99 rows are kept.
  struct Guarded {
    // The guard bytes directly follow the 99 numbers and start at zero. Odd rows are the unnamed
    // ones here, so a missing limit would put 50 for row 99 into the first guard byte.
    std::uint8_t numbers[kRelMaxFamilies];
    std::uint8_t after[8];
  } g{};
  Rel_NumberUnnamed(
      200, [](void*, std::uint32_t row) { return row % 2 == 0; }, nullptr, g.numbers);
  EXPECT_EQ(g.numbers[0], 0);
  EXPECT_EQ(g.numbers[1], 1);
  // Rows 1, 3, 5 up to 97 are unnamed, which makes row 97 the 49th of them. Named rows keep 0 and
  // do not advance the count.
  EXPECT_EQ(g.numbers[97], 49);
  for (std::uint8_t b : g.after) EXPECT_EQ(b, 0);
}

TEST_F(RelationDialogsTest, UnnamedParentFamiliesAreNumberedInTurn) {
  const std::uint32_t child = Person("Tom", "Dyer", kSexMale);
  const std::uint32_t dad = Person("Sam", "Dyer", kSexMale);
  const std::uint32_t mum = Person("Ann", "Ellis", kSexFemale);
  const std::uint32_t natural = Marry(dad, mum);
  const std::uint32_t blank1 = Marry(0, 0);
  const std::uint32_t blank2 = Marry(0, 0);
  // The order of insertion sets the order of the child's parent families: the named one first,
  // then the two blank ones on rows 1 and 2.
  for (std::uint32_t m : {natural, blank1, blank2}) {
    Mrg_InsertChild(file_, m, kParentLinkNatural, child, 0, 0);
  }
  std::vector<int> numbers;
  Script({[&] {
    HWND d = Dialog("Parents of Tom Dyer");
    ASSERT_NE(d, nullptr);
    auto* req = reinterpret_cast<OtherParentsRequest*>(GetWindowLongPtr(d, DWLP_USER));
    // Copied out before the preferred family is changed, so these numbers belong to the original
    // order. The named family has 0 and the blank ones 1 and 2.
    numbers.assign(req->unnamedNumber, req->unnamedNumber + 3);
    EXPECT_EQ(Text(d, kOtherParentsFather), "Sam Dyer");
    EXPECT_EQ(Text(d, kOtherParentsMother), "Ann Ellis");
    UpdateWindow(GetDlgItem(d, kOtherParentsList));
    // The third family made preferred, then OK: it moves to the first place.
    SelectRow(d, kOtherParentsList, 2);
    Press(d, kOtherParentsMakePreferred);
    // The parent names follow the family just marked, and the third family has no father.
    EXPECT_EQ(Text(d, kOtherParentsFather), "(none)");
    Press(d, IDOK);
  }});
  ParentLink link;
  EXPECT_EQ(OtherParents_Dialog(file_, child, 1, &link, nullptr, nullptr, nullptr, 1, main_, 0),
            kRelOtherChosen);
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(link.mrg, blank2);
  // Place 1 is the first parent family. The returned link and the stored order must agree on the
  // blank family that was marked.
  EXPECT_EQ(Ind_GetParents(file_, child, 1), blank2);
}

TEST_F(RelationDialogsTest, NewParentsChoicesReturnTheirCodes) {
  const std::uint32_t child = Person("Tom", "Dyer", kSexMale);
  const std::uint32_t dad = Person("Sam", "Dyer", kSexMale);
  const std::uint32_t mum = Person("Ann", "Ellis", kSexFemale);
  const std::uint32_t family = Marry(dad, mum);
  // The relation packs the father's code first and the mother's second, here 3 and 5, the same
  // codes passed to the dialog below.
  Mrg_InsertChild(file_, family, ParentLink_Make(3, 5, 0, 0), child, 0, 0);
  struct Case {
    const char* what;
    int radio;
    std::int32_t keep_father, keep_mother, father_code, mother_code;
  };
  // The caller's codes are 3 (father) and 5 (mother).
  const Case cases[] = {
      {"two new parents", kNewParentsTwoNew, 0, 0, 2, 2},
      {"another father: the mother stays with her code", kNewParentsAnotherFather, 0, 1, 4, 5},
      {"another mother: the father stays with his code", kNewParentsAnotherMother, 1, 0, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool fixed_father_shown = false;
    Script({[&] {
      HWND d = Dialog("New Parents");
      ASSERT_NE(d, nullptr);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kNewParentsAnotherFather)));
      EXPECT_NE(Text(d, kNewParentsAnotherFather).find("Ann Ellis"), std::string::npos);
      // The check marks are set first because Press only notifies the dialog. The notification
      // then lets it show or hide the controls that go with the choice.
      CheckRadioButton(d, kNewParentsTwoNew, kNewParentsAnotherMother, c.radio);
      Press(d, c.radio);
      fixed_father_shown = IsWindowVisible(GetDlgItem(d, kNewParentsFatherFixed)) != 0;
      Press(d, IDOK);
    }});
    // The -1 values show that OK writes both keep flags. A kept parent's code comes back unchanged
    // and a replaced one's does not: with another father, 3 and 5 become 4 and 5.
    std::int32_t keep_father = -1, keep_mother = -1, father = 3, mother = 5;
    EXPECT_EQ(NewParents_Dialog(file_, child, family, &keep_father, &keep_mother, &father, &mother,
                                1, 1, nullptr, main_),
              1);
    EXPECT_EQ(keep_father, c.keep_father);
    EXPECT_EQ(keep_mother, c.keep_mother);
    EXPECT_EQ(father, c.father_code);
    EXPECT_EQ(mother, c.mother_code);
    // The fixed father's control shows only when he stays, which of the three choices is "another
    // mother".
    EXPECT_EQ(fixed_father_shown, c.radio == kNewParentsAnotherMother);
  }

  // Cancel: 0, and the codes stay the caller's.
  Script({[&] { Press(Dialog("New Parents"), IDCANCEL); }});
  std::int32_t father = 3, mother = 5;
  EXPECT_EQ(NewParents_Dialog(file_, child, family, nullptr, nullptr, &father, &mother, 1, 1,
                              nullptr, main_),
            0);
  EXPECT_EQ(father, 3);
  EXPECT_EQ(mother, 5);

  // A husband with 99 marriages cannot keep the mother's place for another mother.
  for (int i = 1; i < kRelMaxFamilies; ++i) Marry(dad, 0);
  bool another_mother = true;
  Script({[&] {
    HWND d = Dialog("New Parents");
    another_mother = IsWindowEnabled(GetDlgItem(d, kNewParentsAnotherMother)) != 0;
    Press(d, IDCANCEL);
  }});
  NewParents_Dialog(file_, child, family, nullptr, nullptr, &father, &mother, 1, 1, nullptr, main_);
  EXPECT_FALSE(another_mother);
}

TEST_F(RelationDialogsTest, SetRelationshipLeavesAMissingParentsRelationAlone) {
  const std::uint32_t child = Person("Tom", "Dyer", kSexMale);
  const std::uint32_t natural_dad = Person("Sam", "Dyer", kSexMale);
  const std::uint32_t step_dad = Person("Bob", "Fox", kSexMale);
  const std::uint32_t mum = Person("Ann", "Ellis", kSexFemale);
  const std::uint32_t natural = Marry(natural_dad, mum);
  const std::uint32_t step = Marry(step_dad, mum);
  const std::uint32_t widow = Marry(0, mum);
  Mrg_InsertChild(file_, natural, kParentLinkNatural, child, 0, 0);
  // The mother is the same in all three families, so the cases differ in the father: natural, step
  // or missing.
  Mrg_InsertChild(file_, step, ParentLink_Make(4, 1, 0, 0), child, 0, 0);
  Mrg_InsertChild(file_, widow, ParentLink_Make(6, 1, 0, 0), child, 0, 0);
  struct Case {
    const char* what;
    std::uint32_t family;
    std::uint8_t relation;
    int end;
    int father_entries;  // entries of the father's combo, 0 when it is disabled
    int mother_choice;   // entry chosen in the mother's combo, -1 none
    std::uint8_t relation_after;
  };
  // In the first case entry 1 turns the mother's code 1 into 2 while the missing father's 6 stays.
  // The Escape case passes a link whose last two parts are 1, unlike the stored one, and must get
  // it back whole. A stepfather is offered 6 entries and the natural father 7.
  const Case cases[] = {
      {"no husband, OK", widow, ParentLink_Make(6, 1, 0, 0), IDOK, 0, 1,
       ParentLink_Make(6, 2, 0, 0)},
      {"no husband, Escape", widow, ParentLink_Make(6, 1, 1, 1), IDCANCEL, 0, -1,
       ParentLink_Make(6, 1, 1, 1)},
      {"a stepfather: no natural choice for him", step, ParentLink_Make(4, 1, 0, 0), IDOK, 6, -1,
       ParentLink_Make(4, 1, 0, 0)},
      {"the natural father is offered natural", natural, kParentLinkNatural, IDOK, 7, -1,
       kParentLinkNatural},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int father_entries = -1;
    Script({[&] {
      HWND d = Dialog("Set Relationships");
      ASSERT_NE(d, nullptr);
      HWND father = GetDlgItem(d, kSetRelFatherCombo);
      // A disabled combo counts as 0 whatever it holds, which is how the table marks a missing
      // father.
      father_entries =
          IsWindowEnabled(father) ? static_cast<int>(SendMessage(father, CB_GETCOUNT, 0, 0)) : 0;
      if (c.mother_choice >= 0) {
        SendDlgItemMessage(d, kSetRelMotherCombo, CB_SETCURSEL,
                           static_cast<WPARAM>(c.mother_choice), 0);
      }
      Press(d, c.end);
    }});
    ParentLink link{c.family, c.relation};
    // The result is 1 for Escape as well as OK, so only the returned link can show whether
    // anything changed.
    EXPECT_EQ(SetRelParents_Dialog(main_, file_, child, &link, 1), 1);
    EXPECT_EQ(link.mrg, c.family);
    EXPECT_EQ(link.relation, c.relation_after);
    EXPECT_EQ(father_entries, c.father_entries);
  }
}

}  // namespace
