// Edit > Check Spelling in the real main frame, chosen from its menu: the sweep over a small file
// stops at the first individual whose notes have a questioned word (their notes page shown, the
// check dialog over it), then at a marriage's notes; the change made in the dialog is in the
// stored note; Close stops the sweep on the record being checked; a file whose notes are all
// known ends on the Family Page with the message that the check is complete; on a notes page the
// check takes that note alone and stores what was changed; the menu item's
// text is the check's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/familypage/more_about.h"
#include "app/program/frame/view_switch.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/richtext/notes.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/spell/spell_engine.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdCheckSpelling = 135;

class SpellSweepTest : public FrameFixture {
 protected:
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {13, 14, 18, 19}; }

  // Four people, two couples; the notes given. Opened in the frame.
  void Open(const std::vector<const char*>& people_notes, const char* marriage_note) {
    FamilyFile* file = DB_CreateDefault(Path("Spell.gvx").c_str());
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 4; ++i) people_[i] = Fam_NewIndividual(file, i % 2 == 0 ? 1 : 2);
    for (int k = 0; k < 2; ++k) {
      marriages_[k] = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, people_[2 * k], marriages_[k], 1, 0);
      Fam_AttachSpouse(file, people_[2 * k + 1], marriages_[k], 0, 0);
    }
    for (std::size_t i = 0; i < people_notes.size(); ++i) {
      Notes_SetIndText(file, people_[i], people_notes[i], false);
    }
    Notes_SetMrgText(file, people_[2], marriages_[1], marriage_note, false);
    DB_Commit(file);
    DB_Close(file);
    OpenFile(Path("Spell.gvx"));
  }
  std::string IndNote(int i) {
    std::vector<char> text(kNoteBufferUnits);
    Notes_GetIndText(State().current.file, people_[i], text.data());
    return text.data();
  }
  static std::string Word(HWND dialog) {
    char text[512] = {};
    GetDlgItemText(dialog, kSsceIdWord, text, sizeof text);
    return text;
  }

  std::uint32_t people_[4] = {};
  std::uint32_t marriages_[2] = {};
};

TEST_F(SpellSweepTest, TheSweepStopsAtAPersonsNotesThenAtAMarriagesAndKeepsTheChange) {
  Open({"Born at the farm.", "", "Moved to the towne as a clerk.", "A baker."},
       "Wedd in the old church.");
  std::vector<std::string> seen;
  {
    DialogScript user({
        [&] {
          HWND dialog = GetActiveWindow();
          EXPECT_EQ(State().view, kViewKindIndividualNotes);
          EXPECT_EQ(State().current.current_ind, people_[2]);
          seen.push_back(Word(dialog));
          SetDlgItemText(dialog, kSsceIdChangeTo, "town");
          PostMessage(dialog, WM_COMMAND, kSsceIdChange, 0);
        },
        [&] {
          HWND dialog = GetActiveWindow();
          EXPECT_EQ(State().view, kViewKindMarriageNotes);
          EXPECT_EQ(State().current.current_mrg, marriages_[1]);
          seen.push_back(Word(dialog));
          PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        },
    });
    ASSERT_TRUE(Choose(kCmdCheckSpelling));
    Pump();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"towne", "Wedd"}));
  // Close leaves the frame on the notes being checked; no message says the check is complete.
  EXPECT_EQ(State().view, kViewKindMarriageNotes);
  for (const std::string& box : boxes_) EXPECT_FALSE(Says(box, 4869)) << box;
  // The change is in the note once the page has stored it.
  Frame_SwitchView(frame_, kViewKindFamilyPage, true, false, false, true, true);
  Pump();
  EXPECT_EQ(IndNote(2), "Moved to the town as a clerk.");
}

TEST_F(SpellSweepTest, CloseStopsTheSweepOnTheRecordBeingChecked) {
  Open({"Thee qick fox.", "A wrongg word.", "", ""}, "Also wrongg.");
  int dialogs = 0;
  {
    DialogScript user({[&] {
      ++dialogs;
      PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
    }});
    ASSERT_TRUE(Choose(kCmdCheckSpelling));
    Pump();
  }
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(State().view, kViewKindIndividualNotes);
  EXPECT_EQ(State().current.current_ind, people_[0]);
  EXPECT_EQ(IndNote(0), "Thee qick fox.");
}

TEST_F(SpellSweepTest, AFileWithEveryWordKnownEndsOnTheFamilyPageWithTheMessage) {
  Open({"Born at the farm.", "Buried in the churchyard.", "", ""}, "Married in June.");
  HMENU edit = OpenPopup(kPopupEdit);
  EXPECT_EQ(ItemText(edit, kCmdCheckSpelling), "Chec&k Spelling...");
  {
    DialogScript user({DialogScript::Nothing});
    ASSERT_TRUE(Choose(kCmdCheckSpelling));
    Pump();
  }
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), 4869)) << boxes_.back();
}

TEST_F(SpellSweepTest, OnTheNotesPageTheCheckTakesThatNoteAlone) {
  Open({"A qick fox.", "A wrongg word.", "", ""}, "");
  State().current.current_ind = people_[0];
  Frame_SwitchView(frame_, kViewKindIndividualNotes, true, false, false, true, true);
  Pump();
  ASSERT_EQ(State().view, kViewKindIndividualNotes);
  std::vector<std::string> seen;
  {
    DialogScript user({
        [&] {
          HWND dialog = GetActiveWindow();
          seen.push_back(Word(dialog));
          SetDlgItemText(dialog, kSsceIdChangeTo, "quick");
          PostMessage(dialog, WM_COMMAND, kSsceIdChange, 0);
        },
        DialogScript::Nothing,
    });
    ASSERT_TRUE(Choose(kCmdCheckSpelling));
    Pump();
  }
  EXPECT_EQ(seen, std::vector<std::string>{"qick"});
  EXPECT_EQ(State().view, kViewKindIndividualNotes);
  EXPECT_EQ(State().current.current_ind, people_[0]);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), 4869)) << boxes_.back();
  // The page stored the changed note; the other person's was not visited.
  EXPECT_EQ(IndNote(0), "A quick fox.");
  EXPECT_EQ(IndNote(1), "A wrongg word.");
}

}  // namespace
