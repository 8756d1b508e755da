// The source citation dialog driven as the user drives it, over a small family file on the
// Family Page: stepping through citations, a new one and an empty one, titles that find, make
// or rename master sources, the footnote kept by hand or generated, the list's size limit, a
// read-only file, Cancel, and the marker beside a field.
#include <gtest/gtest.h>

#include <string>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/citations/tests/support/source_fixture.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace source_test {
namespace {

// The fixture is used unchanged. A script handed to CiteBirth is a list of steps, and the presses
// that bring up another citation or another dialog (New, Delete, Next, the last-citation button,
// the master source editor) end their step, so what they bring up is examined in the step after.
class CitationDialogTest : public SourceFixture {};

TEST_F(CitationDialogTest, ThreeCitationsOpenOnTheFirstAndNewOnEmptyStoresNothing) {
  OpenCouple([&] {
    const std::uint32_t census = Source("Census 1881");
    Cite(1, census, "f. 12");
    Cite(1, census, "f. 13");
    Cite(1, census, "f. 14");
  });
  std::string first_caption, new_caption, first_page;
  // Each flag starts at the opposite of the value expected below, so a step that never runs fails
  // the test instead of passing by default.
  bool next_on = false, prev_on = true, checked_new = false, delete_on_new = true;
  CiteBirth({[&] {
               first_caption = Caption();
               first_page = TextOf(kSrcPage);
               next_on = On(kSrcNext);
               prev_on = On(kSrcPrev);
               // The navigation pictures stand where their placeholders stood.
               for (int id : {kSrcFirst, kSrcPrev, kSrcNext, kSrcFinal}) {
                 // IsWindowVisible also requires the visible style on every parent, so this holds
                 // only once the dialog itself is shown.
                 EXPECT_TRUE(IsWindowVisible(Ctl(id))) << id;
               }
               Press(kSrcNew);
             },
             [&] {
               new_caption = Caption();
               checked_new = IsDlgButtonChecked(Top(), kSrcInclude) == BST_CHECKED;
               delete_on_new = On(kSrcDelete);
               EXPECT_EQ(TextOf(kSrcTitle), "");
               EXPECT_EQ(TextOf(kSrcPage), "");
               Press(IDOK);
             }});
  EXPECT_NE(first_caption.find("1 of 3"), std::string::npos) << first_caption;
  EXPECT_EQ(first_page, "f. 12");
  EXPECT_TRUE(next_on);
  EXPECT_FALSE(prev_on);
  // The blank citation is counted while it is on screen, three stored plus one new, yet the stored
  // count below stays at 3 because OK on an empty form adds nothing.
  EXPECT_NE(new_caption.find("4 of 4"), std::string::npos) << new_caption;
  EXPECT_TRUE(checked_new);
  EXPECT_FALSE(delete_on_new);
  EXPECT_EQ(Count(1), 3u);
  EXPECT_EQ(SourceCount(), 1u);
}

TEST_F(CitationDialogTest, EmptyingAStoredCitationIsRefused) {
  // Source 0 means the citation is tied to no master source, so page, text and footnote are all it
  // has to lose.
  OpenCouple([&] { Cite(1, 0, "p. 4", "A note"); });
  CiteBirth({[&] {
               Put(kSrcPage, "");
               // Spaces alone must count as empty, otherwise this text would keep the citation
               // alive and OK would be accepted.
               Put(kSrcCitationText, "   ");
               Put(kSrcFootnote, "");
               Leave(kSrcTitle);
               Press(IDOK);
             },
             [&] {
               // Still open, on the same citation.
               EXPECT_NE(Caption().find("1 of 1"), std::string::npos);
               // The refused OK leaves the dialog running, so the script has to close it, and
               // Cancel does so without storing the emptied fields.
               Press(IDCANCEL);
             }});
  EXPECT_TRUE(Boxed(4561));
  ASSERT_EQ(Count(1), 1u);
  EXPECT_EQ(Read(1, 1).page, "p. 4");
  EXPECT_EQ(Read(1, 1).text, "A note");
}

TEST_F(CitationDialogTest, ATypedTitleTiesAnExistingSourceOrMakesOneWithItsTitleAlone) {
  std::uint32_t census = 0;
  OpenCouple([&] { census = Source("Census 1881", "Registrar General"); });
  // Letter case does not matter: the existing source is found.
  CiteBirth({[&] {
    Put(kSrcTitle, "census 1881");
    // Leaving the title is what has it looked up: the edit button is checked before OK is pressed,
    // so the tie to the source must already exist by then.
    Leave(kSrcPage);
    EXPECT_EQ(TextOf(kSrcPage), "");
    EXPECT_TRUE(On(kSrcEditMaster));
    Put(kSrcPage, "RG11/123");
    Press(IDOK);
  }});
  ASSERT_EQ(Count(1), 1u);
  EXPECT_EQ(Read(1, 1).source, census);
  EXPECT_EQ(Read(1, 1).page, "RG11/123");
  EXPECT_EQ(SourceCount(), 1u);
  // A new title makes a source with that title and nothing else.
  CiteBirth({[&] { Press(kSrcNew); },
             [&] {
               // The title goes into a blank citation. Typed over the first citation's title, it
               // would count as a rename and raise the question tested further down.
               Put(kSrcTitle, "Parish Register of Hexham");
               Leave(kSrcPage);
               Press(IDOK);
             }});
  ASSERT_EQ(Count(1), 2u);
  const StoredCitation made = Read(1, 2);
  EXPECT_EQ(made.title, "Parish Register of Hexham");
  EXPECT_NE(made.source, census);
  EXPECT_EQ(SourceCount(), 2u);
  char author[64] = {};
  MasterSource_GetField(File(), made.source, SRC_AUTHOR, author, sizeof author);
  // The other source in the file has an author, so an empty one here shows that nothing was
  // carried over from it.
  EXPECT_STREQ(author, "");
  // The generated footnote is stored empty: it follows the source.
  EXPECT_EQ(made.footnote, "");
}

TEST_F(CitationDialogTest, ARenamedTitleAsksWhatToDo) {
  // The second person's title tells a rename from a new tie. A renamed source changes both titles,
  // while tying the first citation to another source changes only the first: answering No to
  // "Baptisms" leaves "Baptisms" for person 1 and "Census 1881" for person 2.
  struct Case {
    const char* name;
    int answer;
    const char* typed;
    const char* first_title_after;   // of person 1's citation
    const char* second_title_after;  // of person 2's, which shares the source
    bool warned_taken;
  };
  const Case cases[] = {
      {"yes renames the source for both", IDYES, "Census of 1881", "Census of 1881",
       "Census of 1881", false},
      {"yes to a taken title is refused", IDYES, "Baptisms", "Census 1881", "Census 1881", true},
      {"no ties this citation to the other", IDNO, "Baptisms", "Baptisms", "Census 1881", false},
      {"cancel keeps everything", IDCANCEL, "Baptisms", "Census 1881", "Census 1881", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenCouple([&] {
      const std::uint32_t census = Source("Census 1881");
      // No citation uses this source; it is there so that "Baptisms" is already taken. A rename
      // adds no source and a new tie removes none, so the count is 2 after each case.
      Source("Baptisms");
      Cite(1, census, "f. 1");
      Cite(2, census, "f. 2");
    });
    // The boxes of the previous pass must go, or the 4564 raised by the second case would still be
    // found in the third and fourth, which expect none.
    boxes_.clear();
    answers_ = {c.answer};
    std::string title_after_check;
    CiteBirth({[&] {
                 Put(kSrcTitle, c.typed);
                 Leave(kSrcPage);
                 title_after_check = TextOf(kSrcTitle);
               },
               [&] {
                 // A refused check put the old title back: the stored one is kept as it was.
                 Press(title_after_check == c.typed ? IDOK : IDCANCEL);
                 // Top is null once OK has closed the dialog; if it is still open, this ends the
                 // script's run.
                 if (Top() != nullptr) Press(IDCANCEL);
               }});
    EXPECT_TRUE(BoxedText("for every citation that uses it"));
    EXPECT_EQ(Boxed(4564), c.warned_taken);
    EXPECT_EQ(Read(1, 1).title, c.first_title_after);
    EXPECT_EQ(Read(2, 1).title, c.second_title_after);
    EXPECT_EQ(SourceCount(), 2u);
  }
}

TEST_F(CitationDialogTest, AHandWrittenFootnoteSurvivesAndAGeneratedOneIsStoredEmpty) {
  OpenCouple([&] { Cite(1, Source("Census 1881", "Registrar General"), "f. 12"); });
  std::string generated, kept;
  bool restore_on = false;
  CiteBirth({[&] {
    generated = TextOf(kSrcFootnote);
    // The order matters: the footnote is written by hand first and the page changed after it. A
    // generated footnote would take up "f. 99", so finding the text unchanged shows that it is no
    // longer rebuilt from the fields.
    Put(kSrcFootnote, "My own words.");
    Leave(kSrcPage);
    Put(kSrcPage, "f. 99");
    Leave(kSrcCitationText);
    kept = TextOf(kSrcFootnote);
    restore_on = On(kSrcRestore);
    Press(IDOK);
  }});
  EXPECT_NE(generated.find("Registrar General"), std::string::npos) << generated;
  EXPECT_NE(generated.find("f. 12"), std::string::npos) << generated;
  EXPECT_EQ(kept, "My own words.");
  EXPECT_TRUE(restore_on);
  EXPECT_EQ(Read(1, 1).footnote, "My own words.");
  EXPECT_EQ(Read(1, 1).page, "f. 99");
  // Restore footnote brings the generated text back, which is then stored empty again.
  std::string restored;
  CiteBirth({[&] {
    Press(kSrcRestore);
    // The restored text is built from the citation as stored by the first run, hence "f. 99" and
    // not the original "f. 12".
    restored = TextOf(kSrcFootnote);
    Press(IDOK);
  }});
  EXPECT_TRUE(Boxed(4565));
  EXPECT_NE(restored.find("f. 99"), std::string::npos) << restored;
  EXPECT_EQ(Read(1, 1).footnote, "");
}

TEST_F(CitationDialogTest, ACitationPastTheListLimitIsRefused) {
  const std::string long_text(2000, 'x');
  OpenCouple([&] {
    // Sixteen citations of 2,000 characters fill most of the 32,767 units a list holds.
    for (int i = 0; i < 16; ++i) Cite(1, 0, "p", long_text);
  });
  // All sixteen must have been accepted, or the refusal below would prove nothing about the limit.
  ASSERT_EQ(Count(1), 16u);
  CiteBirth({[&] { Press(kSrcFinal); }, [&] { Press(kSrcNew); },
             [&] {
               Put(kSrcCitationText, long_text);
               Leave(kSrcPage);
               Press(IDOK);
             },
             [&] {
               EXPECT_NE(Top(), nullptr);
               Press(IDCANCEL);
             }});
  EXPECT_TRUE(Boxed(4555));
  EXPECT_EQ(Count(1), 16u);
}

TEST_F(CitationDialogTest, CancelStoresNothingTyped) {
  OpenCouple();
  CiteBirth({[&] {
    Put(kSrcTitle, "A Source Never Kept");
    // The title is left before Cancel, so this covers a title that has already been looked up, not
    // just typed; even then no source may remain in the file.
    Leave(kSrcPage);
    Put(kSrcPage, "p. 1");
    Press(IDCANCEL);
  }});
  EXPECT_EQ(Count(1), 0u);
  EXPECT_EQ(SourceCount(), 0u);
}

TEST_F(CitationDialogTest, AReadOnlyFileIsBrowsedNotEdited) {
  // The final true makes the file read-only for the dialog, while the two citations are still
  // written by the setup.
  OpenCouple(
      [&] {
        const std::uint32_t census = Source("Census 1881");
        Cite(1, census, "f. 1");
        Cite(1, census, "f. 2");
      },
      true);
  std::string second_page;
  bool editor_title_on = true, editor_author_on = true;
  CiteBirth({[&] {
               for (int id : {kSrcNew, kSrcDelete, kSrcFind, kSrcTitle, kSrcPage, kSrcCitationText,
                              kSrcInclude, kSrcFootnote, kSrcAddImage}) {
                 EXPECT_FALSE(On(id)) << id;
               }
               EXPECT_TRUE(On(kSrcNext));
               EXPECT_TRUE(On(kSrcEditMaster));
               Press(kSrcNext);
             },
             [&] {
               second_page = TextOf(kSrcPage);
               Press(kSrcEditMaster);
             },
             [&] {
               // The master source editor is in front during this step, so kSrcTitle is read from
               // the editor and not from the citation dialog. The OK below closes the editor, and
               // the last step closes the citation dialog.
               editor_title_on = On(kSrcTitle);
               editor_author_on = On(kSrcAuthor);
               Press(IDOK);
             },
             [&] { Press(IDOK); }});
  EXPECT_EQ(second_page, "f. 2");
  EXPECT_FALSE(editor_title_on);
  EXPECT_FALSE(editor_author_on);
  EXPECT_EQ(Count(1), 2u);
}

TEST_F(CitationDialogTest, DeleteAsksAndShowsTheNextCitation) {
  OpenCouple([&] {
    Cite(1, 0, "first", "one");
    Cite(1, 0, "second", "two");
  });
  std::string after;
  // No answer is queued for the question, so the deletion relies on the fixture's default reply
  // agreeing to it.
  CiteBirth({[&] { Press(kSrcDelete); },
             [&] {
               // The bar marks where the page begins, so "|second" matches only a page that starts
               // with that word and never the caption.
               after = Caption() + "|" + TextOf(kSrcPage);
               Press(IDOK);
             }});
  EXPECT_TRUE(Boxed(4553));
  EXPECT_NE(after.find("1 of 1"), std::string::npos) << after;
  EXPECT_NE(after.find("|second"), std::string::npos) << after;
  ASSERT_EQ(Count(1), 1u);
  // Citations are read by position from 1, so the former second one now answers to number 1.
  EXPECT_EQ(Read(1, 1).page, "second");
}

TEST_F(CitationDialogTest, AFieldWithoutCitationsOrRecordBeeps) {
  OpenCouple();
  // The counter is compared by difference, one beep for each of the two refused calls, so earlier
  // beeps do not matter.
  const unsigned beeps = message_beep_count();
  // The sex field carries no citations; person 0 is nobody.
  EXPECT_EQ(Source_Box(File(), 1, 0, IND_SEX, 0, Page(), frame_, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(Source_Box(File(), 0, 0, IND_DATE_0, 0, Page(), frame_, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(message_beep_count(), beeps + 2);
}

TEST_F(CitationDialogTest, TheMarkerFollowsTheCitationsExceptOnTheFactsCard) {
  OpenCouple([&] { Cite(1, Source("Census 1881"), "f. 1"); });
  // The marker starts as "x", which separates the three outcomes: "s" was set, an empty text was
  // cleared because person 2 has no citation, and "x" was left alone because the parent's caption
  // is that of the facts card.
  struct Case {
    const char* caption;
    std::uint32_t person;
    const char* expected;
  } cases[] = {{"Family", 1, "s"}, {"Family", 2, ""}, {"Individual Facts Card - Ann", 1, "x"}};
  for (const Case& c : cases) {
    HWND parent = CreateWindow("Static", c.caption, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
    HWND marker =
        CreateWindow("Static", "x", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    FactsCard_UpdateSourceMark(File(), c.person, 0, IND_DATE_0, 0, parent, marker);
    char text[16] = {};
    GetWindowText(marker, text, sizeof text);
    EXPECT_STREQ(text, c.expected) << c.caption << " " << c.person;
    // Destroying the parent destroys the marker with it, as the marker is its child window.
    DestroyWindow(parent);
  }
  // The table spells the mark out as "s"; this ties that literal to the string resource, so a
  // changed resource shows up here.
  EXPECT_STREQ(String_Load(kStringCitationMark), "s");
}

}  // namespace
}  // namespace source_test
