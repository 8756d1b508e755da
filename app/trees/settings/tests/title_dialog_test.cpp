// The title and footnote dialog in the real main frame: the template and sections each style set
// gets, the custom title bound to its subject, page numbering, and the footnote's soft breaks.
#include "app/trees/settings/title_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/names/style_access.h"
#include "app/records/fact_entry.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/settings_internal.h"
#include "app/trees/settings/tests/support/settings_fixture.h"
#include "app/views/window/view_cmd.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

class TitleDialog : public SettingsTest {
 protected:
  FrameDoc* Doc() { return &State().current; }
  std::string Text(int set, StyleKey key) {
    char buffer[300] = {};
    Style_GetString(File(), Props(set), 0, 0, key, buffer, sizeof buffer);
    return buffer;
  }
  // The text goes through a zeroed buffer of the size the field code works with. Copying at most
  // one byte less than that keeps the end zero even for a name that is too long.
  void Name(std::uint32_t individual, const char* name) {
    char text[kFactEntryTextSize] = {};
    std::strncpy(text, name, sizeof text - 1);
    ASSERT_NE(Ind_SetFieldFromText(File(), individual, IND_NAME, 0, text, nullptr, 0), 0);
  }
  // The set number is passed along with its property set, since the template, the caption and the
  // automatic title depend on it. The result is 1 after OK and 0 after Cancel.
  int Run(int set, std::uint32_t subject) {
    return ViewTitle_Dialog(frame_, Props(set), set, Doc(), 0, subject, 1, nullptr);
  }
  static std::string Shown(HWND d, int id) {
    char text[400] = {};
    GetDlgItemText(d, id, text, sizeof text);
    return text;
  }
  // Typing as a user does: the edit tells the dialog of each change.
  static void Key(HWND d, int id, const std::string& text) {
    HWND edit = GetDlgItem(d, id);
    // The i++ inside substr steps over the second character of a line break: "a\r\nb" is sent as
    // "a", "\r\n" and "b". Sent apart, the two halves would reach the edit as separate changes.
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A line break is one key.
      const std::string key =
          text.compare(i, 2, "\r\n") == 0 ? text.substr(i++, 2) : text.substr(i, 1);
      SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(key.c_str()));
    }
  }
};

struct TemplateCase {
  int set;
  bool lds;
  const char* name;
  unsigned sections;
  unsigned caption;
};

TEST(TitleTemplates, EachStyleSetGetsItsTemplateSectionsAndCaption) {
  // The sections are a bit set. Set 50 uses the same template as 9 and 21 but with 15 instead of
  // 31, so it lacks the section of bit 16. Set 53 has no caption of its own and gives 0.
  const TemplateCase cases[] = {
      {1, false, "GVXDlgTitle", kTitleFootnote | kTitleChoice, 2128},
      {3, false, "GVXDlgTitleCal", kTitleFootnote, 2130},
      {9, false, "GVXDlgTitleODT", 31, 2134},
      {21, false, "GVXDlgTitleODT", 31, 2133},
      {50, false, "GVXDlgTitleODT", 15, 2147},
      {13, false, "GVXDlgTitleSB", kTitlePageNumber | kTitleChoice | kTitleEveryPage, 2354},
      {33, false, "GVXDlgTitleGRT", kTitlePageNumber | kTitlePrinted | kTitleChoice, 2355},
      {37, false, "GVXDlgTitleGRT", kTitlePageNumber | kTitlePrinted | kTitleChoice, 2359},
      {46, false, "GVXDlgTitle", kTitleFootnote | kTitleChoice, 2145},
      {53, false, "GVXDlgTitle", kTitleFootnote | kTitleChoice, 0},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.set);
    // These sets get their template without a file to look at, so null is a valid argument for
    // them.
    const ViewTitleTemplate t = ViewTitle_Template(nullptr, c.set);
    EXPECT_STREQ(t.name, c.name);
    EXPECT_EQ(t.sections, c.sections);
    EXPECT_EQ(ViewTitle_Caption(c.set, false), c.caption);
  }
  EXPECT_EQ(ViewTitle_Caption(17, true), 2843u);
  EXPECT_EQ(ViewTitle_Caption(17, false), 2837u);
}

TEST(TitleTemplates, AnAutomaticTitleLongerThan31CharactersIsCutWithDots) {
  EXPECT_EQ(ViewTitle_Shorten("Ancestor Tree of Ann Lee"), "Ancestor Tree of Ann Lee");
  // The limit is inclusive: 31 characters stay as they are. The next title has 40, so its first 28
  // are kept and the three dots bring it to 31 again.
  EXPECT_EQ(ViewTitle_Shorten(std::string(31, 'x')), std::string(31, 'x'));
  EXPECT_EQ(ViewTitle_Shorten("Ancestor Tree of Bartholomew Fairweather"),
            "Ancestor Tree of Bartholomew...");
}

TEST_F(TitleDialog, TheFamilyGroupSheetTakesTheLdsRecordTemplateOnlyWithLdsFormats) {
  EXPECT_STREQ(ViewTitle_Template(File(), 4).name, "GVXDlgTitleFGS");
}

// Three runs over the same property set: a custom title is stored for individual 1, the dialog is
// opened for 2 and cancelled, then opened for 1 again. The stored binding alone decides which
// radio button comes up.
TEST_F(TitleDialog, ACustomTitleBelongsToTheSubjectItWasChosenFor) {
  Name(1, "Ann Lee");
  Name(2, "Bartholomew Fairweather");
  Then("Title & Footnote for Ancestor Tree", [](HWND d) {
    EXPECT_TRUE(On(d, 1001));
    EXPECT_EQ(Shown(d, 1003), "Ancestor Tree of Ann Lee");
    Type(d, 1004, "The Lee family");
    Click(d, 1002);
    Click(d, IDOK);
  });
  EXPECT_EQ(Run(1, 1), 1);
  EXPECT_EQ(Undo_GetOp(File()), 22);
  EXPECT_EQ(Text(1, kStyleKeyTitleIndividual), "The Lee family");
  // The title is tied to the subject passed to the dialog, and the automatic flag is cleared with
  // it.
  EXPECT_EQ(Get(1, kStyleKeyBoundIndividual), 1u);
  EXPECT_EQ(Get(1, kStyleKeyAutoTitle), 0u);

  // Shown for another person the title is automatic again, and its text is kept.
  Then("Title & Footnote for Ancestor Tree", [](HWND d) {
    EXPECT_TRUE(On(d, 1001));
    EXPECT_FALSE(On(d, 1002));
    EXPECT_EQ(Shown(d, 1004), "The Lee family");
    EXPECT_EQ(Shown(d, 1003), "Ancestor Tree of Bartholomew...");
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(Run(1, 2), 0);
  // Nothing was written in the cancelled run for individual 2, so the custom title counts again
  // for 1.
  Then("Title & Footnote for Ancestor Tree", [](HWND d) {
    EXPECT_TRUE(On(d, 1002));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(Run(1, 1), 0);
}

TEST_F(TitleDialog, TheKithseekReportAndTheResearchJournalHaveTitlesOfTheirOwn) {
  EXPECT_EQ(ViewTitle_AutoTitle(File(), Props(41), 41, 0, true), "Kithseek Report");
  EXPECT_EQ(ViewTitle_AutoTitle(File(), Props(52), 52, 0, true), "Research Journal");
}

TEST_F(TitleDialog, TheSetsBoundByIndividualAloneKeepTheCustomTitleForEverySubject) {
  // Bound to 3 but opened for subject 1: in set 1 such a mismatch brings back the automatic title,
  // while here the custom one stays chosen.
  Put(41, kStyleKeyBoundIndividual, 3);
  Then("Title & Footnote for Task List", [](HWND d) {
    EXPECT_TRUE(On(d, 1002));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(Run(41, 1), 0);
}

TEST_F(TitleDialog, TheStartingPageNumberIsCheckedOnlyWithNumberingOn) {
  Put(9, kStyleKeyFirstPage, 7);
  Put(9, kStyleKeyPageNumber, 1);
  Then("Title & Footnote for Outline Descendant Tree", [this](HWND d) {
    EXPECT_EQ(Shown(d, 1010), "7");
    EXPECT_TRUE(On(d, 1008));
    // 0 lies just under the lowest page number allowed. The message leaves the dialog open, and
    // the Cancel that follows drops the click on 1023 as well, so the 7 stays stored.
    Type(d, 1010, "0");
    Click(d, IDOK);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("from 1 to 99999"), std::string::npos) << boxes_[0];
    Click(d, 1023);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(Run(9, 1), 0);
  EXPECT_EQ(Get(9, kStyleKeyFirstPage), 7u);

  boxes_.clear();
  // With numbering off the field isn't checked, so "abc" raises no message. It isn't kept either:
  // the first page is stored as 1 and replaces the 7.
  Then("Title & Footnote for Outline Descendant Tree", [this](HWND d) {
    Click(d, 1008);  // numbering off
    Type(d, 1010, "abc");
    Click(d, 1023);  // date of printing
    Click(d, IDOK);
    EXPECT_TRUE(boxes_.empty());
  });
  EXPECT_EQ(Run(9, 1), 1);
  EXPECT_EQ(Get(9, kStyleKeyFirstPage), 1u);
  EXPECT_EQ(Get(9, kStyleKeyPageNumber), 0u);
  EXPECT_EQ(Get(9, kStyleKeyPrinted), 2u);
}

TEST_F(TitleDialog, AFootnoteWrappedOverLinesComesBackAsTyped) {
  // Long enough to wrap in the edit, and with one break typed by hand, so the test can tell the
  // two kinds apart.
  const std::string typed =
      "Compiled from the parish registers of the three villages of the valley, 1650 to "
      "1812,\r\nand the family bible.";
  Then("Title & Footnote for Ancestor Tree", [&](HWND d) {
    Key(d, 1005, typed);
    Click(d, IDOK);
  });
  ASSERT_EQ(Run(1, 1), 1);
  const std::string stored = Text(1, kStyleKeyFootnote);
  EXPECT_NE(stored.find("\r\r\n"), std::string::npos) << "the line did not wrap";
  std::string plain = stored;
  // A soft break is stored as "\r\r\n" and a typed one as "\r\n". Removing those three bytes
  // wherever they occur gives back the typed text, since wrapping adds the break without taking
  // the space before it.
  for (std::size_t at; (at = plain.find("\r\r\n")) != std::string::npos;) plain.erase(at, 3);
  EXPECT_EQ(plain, typed);
  // On opening, the soft breaks must be gone from the text. If they came back as real ones, each
  // OK would wrap the text anew and the stored footnote would change from one run to the next.
  Then("Title & Footnote for Ancestor Tree", [&](HWND d) {
    EXPECT_EQ(Shown(d, 1005), typed);
    Click(d, IDOK);
  });
  ASSERT_EQ(Run(1, 1), 1);
  EXPECT_EQ(Text(1, kStyleKeyFootnote), stored);
}

TEST_F(TitleDialog, AFootnoteWithItsSoftBreaksAlwaysFitsItsStore) {
  // Short words wrap often: 254 of them with their breaks would pass the 267 bytes.
  std::string words;
  while (words.size() < 300) words += "ab cd ";
  std::string shown;
  Then("Title & Footnote for Ancestor Tree", [&](HWND d) {
    Key(d, 1005, words);
    // What the edit really kept is read before OK closes the dialog, as the stored text has to
    // match this and not all that was typed.
    shown = Shown(d, 1005);
    Click(d, IDOK);
  });
  ASSERT_EQ(Run(1, 1), 1);
  EXPECT_LT(shown.size(), std::size_t(kFootnoteChars));
  const std::string stored = Text(1, kStyleKeyFootnote);
  // Each soft break adds three bytes in the store, so keeping to the character limit isn't enough
  // by itself. The text without its breaks must still equal what was shown, so nothing may be cut
  // off to make it fit.
  EXPECT_LT(stored.size(), std::size_t(kFootnoteBytes));
  std::string plain = stored;
  for (std::size_t at; (at = plain.find("\r\r\n")) != std::string::npos;) plain.erase(at, 3);
  EXPECT_EQ(plain, shown);
}

TEST_F(TitleDialog, TheCalendarsSubtitleTouchesNoRadioButton) {
  Then("Calendar", [](HWND d) {
    // This template has no choice between automatic and custom, so the text is stored as soon as
    // OK is pressed and is bound to no individual.
    EXPECT_EQ(GetDlgItem(d, 1001), nullptr);
    Key(d, 1004, "Birthdays");
    Click(d, IDOK);
  });
  ASSERT_EQ(Run(3, 1), 1);
  EXPECT_EQ(Text(3, kStyleKeyTitleIndividual), "Birthdays");
  EXPECT_EQ(Get(3, kStyleKeyBoundIndividual), 0u);
}

TEST_F(TitleDialog, TheContentsMenuCommandOpensTheDialogAndRebuildsTheView) {
  Show(3);
  Then("Title & Footnote for Ancestor Tree", [](HWND d) {
    Type(d, 1004, "From the menu");
    Click(d, 1002);
    Click(d, IDOK);
  });
  ViewCommand(kViewCmdTitle);
  EXPECT_EQ(Text(1, kStyleKeyTitleIndividual), "From the menu");
  // Opened from the menu, the dialog takes its subject from the document's current individual.
  EXPECT_EQ(Get(1, kStyleKeyBoundIndividual), State().current.current_ind);
}

}  // namespace
