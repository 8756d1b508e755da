// The master-source editor through Edit > Edit Master Sources (133) in the main frame, and in
// single-source mode from the citation dialog: walking the sources, a new one, a title taken
// already, a title emptied, a delete of a cited source, the media list's default and a stored
// form left as it was.
#include <gtest/gtest.h>

#include <string>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/citations/tests/support/source_fixture.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace source_test {
namespace {

// Steps run one at a time inside the editor's own modal loop, so what they read goes into locals
// and is mostly checked once the editor has closed.
class SourceEditorTest : public SourceFixture {
 protected:
  void Edit(std::vector<std::function<void()>> steps) {
    RunScript(std::move(steps), [&] { Command(133); });
  }
  // The titles are created in alphabetical order, so they stand at positions 1, 2 and 3 as the
  // editor walks them.
  void OpenThree() {
    OpenCouple([&] {
      Source("Baptisms");
      Source("Census 1881", "Registrar General");
      Source("Wills");
    });
  }
};

// The new position starts with an empty title, and the author stays disabled until a title is
// typed. OK then stores the new source, which makes the count 4.
TEST_F(SourceEditorTest, TheFrameCommandWalksTheSourcesAndMakesANewOne) {
  OpenThree();
  std::string first, last, after_next, fresh;
  bool fresh_author_on = true, fresh_title_on = false, typed_author_on = false;
  Edit({[&] {
          first = Caption();
          Press(kSrcFinal);
        },
        [&] {
          last = Caption();
          EXPECT_FALSE(On(kSrcNext));
          // Press sends the command straight to the dialog, so it gets through although the button
          // is disabled. The unchanged caption shows that the editor itself stops at the last
          // source.
          Press(kSrcNext);
          after_next = Caption();
          Press(kSrcNew);
        },
        [&] {
          fresh = Caption();
          fresh_author_on = On(kSrcAuthor);
          fresh_title_on = On(kSrcTitle);
          Put(kSrcTitle, "Land Tax 1790");
          // Read before the focus leaves the title: typing alone must enable the author. The next
          // Put moves the focus and so leaves the title field.
          typed_author_on = On(kSrcAuthor);
          Put(kSrcAuthor, "County Clerk");
          Press(IDOK);
        }});
  EXPECT_NE(first.find("1 of 3"), std::string::npos) << first;
  EXPECT_NE(first.find("Baptisms"), std::string::npos) << first;
  EXPECT_NE(last.find("3 of 3"), std::string::npos) << last;
  EXPECT_EQ(after_next, last);
  EXPECT_NE(fresh.find("New"), std::string::npos) << fresh;
  EXPECT_FALSE(fresh_author_on);
  EXPECT_TRUE(fresh_title_on);
  EXPECT_TRUE(typed_author_on);
  ASSERT_EQ(SourceCount(), 4u);
  const std::uint32_t land = MasterSource_FindByTitle(File(), u"Land Tax 1790");
  ASSERT_NE(land, 0u);
  char author[64] = {};
  MasterSource_GetField(File(), land, SRC_AUTHOR, author, sizeof author);
  EXPECT_STREQ(author, "County Clerk");
}

// Three editor runs follow one another on the same file, so each starts from what the last one
// left. boxes_ is cleared between them, or a check could be met by a message from an earlier run.
TEST_F(SourceEditorTest, TitlesTakenOrEmptiedAreAskedAbout) {
  // A new position given an existing title moves to that source instead of making another.
  OpenThree();
  std::string moved;
  Edit({[&] { Press(kSrcNew); },
        [&] {
          // Lower case on purpose: "wills" must be recognised as the stored "Wills", which is at
          // position 3 of 3.
          Put(kSrcTitle, "wills");
          // The title is checked when the focus leaves it, so the caption is read after this and
          // not right after Put.
          Leave(kSrcAuthor);
          moved = Caption();
          Press(IDOK);
        }});
  EXPECT_TRUE(BoxedText("exists already")) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_NE(moved.find("3 of 3"), std::string::npos) << moved;
  EXPECT_EQ(SourceCount(), 3u);
  // An emptied title is refused and comes back.
  boxes_.clear();
  std::string back;
  Edit({[&] {
    Put(kSrcTitle, "");
    Leave(kSrcAuthor);
    // Read while the editor is still open, because the restored title is seen in the control.
    // Cancel then closes the editor.
    back = TextOf(kSrcTitle);
    Press(IDCANCEL);
  }});
  EXPECT_TRUE(Boxed(4560));
  EXPECT_EQ(back, "Baptisms");
  // Another source's title: asked twice, and OK gives two sources that title.
  boxes_.clear();
  // Answers for the two questions in the order they come: Yes to changing the title, then OK to
  // sharing it with another source.
  answers_ = {IDYES, IDOK};
  Edit({[&] {
    Put(kSrcTitle, "Wills");
    Leave(kSrcAuthor);
    Press(IDOK);
  }});
  EXPECT_TRUE(BoxedText("Change the title of this master source"));
  EXPECT_TRUE(Boxed(4563));
  ASSERT_EQ(SourceCount(), 3u);
  // The renamed source was "Baptisms" at index 0. Its new title sorts it behind the census, so
  // "Census 1881" moves up to index 0 and the two equal titles fill 1 and 2.
  EXPECT_EQ(Title(MasterSource_At(File(), 0)), "Census 1881");
  EXPECT_EQ(Title(MasterSource_At(File(), 1)), "Wills");
  EXPECT_EQ(Title(MasterSource_At(File(), 2)), "Wills");
}

// A rename that looked its source up by the old title could reach the first "Wills" instead of the
// one on screen. Both records are therefore checked by number afterwards.
TEST_F(SourceEditorTest, ARenameTouchesTheSourceShownWhenTwoShareItsTitle) {
  std::uint32_t first = 0, second = 0;
  OpenCouple([&] {
    first = Source("Wills");
    second = Source("Wills of Kent");
    // The shared title is written straight to the store, so the editor's questions about a taken
    // title don't come up here. The title is the first text, and the remaining entries are null.
    const char16_t* texts[kMasterSourceTexts] = {u"Wills"};
    MasterSource_SetFields(opened_, second, 0, texts, 0);
  });
  // Equal titles sort by record: the second source is at position 2.
  answers_ = {IDYES};
  Edit({[&] { Press(kSrcNext); },
        [&] {
          Put(kSrcTitle, "Probate");
          Leave(kSrcAuthor);
          Press(IDOK);
        }});
  EXPECT_EQ(Title(first), "Wills");
  EXPECT_EQ(Title(second), "Probate");
}

// The census has three citations spread over two persons, and the file holds four in all. A
// message that counted persons or all citations would say 2 or 4 instead of 3.
TEST_F(SourceEditorTest, DeletingACitedSourceTakesItsCitations) {
  OpenCouple([&] {
    const std::uint32_t census = Source("Census 1881");
    const std::uint32_t wills = Source("Wills");
    Cite(1, census, "f. 1");
    Cite(1, census, "f. 2");
    Cite(2, census, "f. 3");
    Cite(2, wills, "f. 4");
  });
  // The delete takes place in the first step. The Cancel in the second closes the editor and does
  // not bring the source back.
  Edit({[&] { Press(kSrcDelete); }, [&] { Press(IDCANCEL); }});
  EXPECT_TRUE(Boxed(4567));
  bool said_three = false;
  // The spaces around the digit keep a 3 inside a longer number from counting as a match.
  for (const std::string& text : boxes_) said_three |= text.find(" 3 ") != std::string::npos;
  EXPECT_TRUE(said_three);
  EXPECT_EQ(SourceCount(), 1u);
  // Person 1 cited nothing but the census and is left with no citations. Person 2 keeps the one to
  // "Wills", now at place 1.
  EXPECT_EQ(Count(1), 0u);
  ASSERT_EQ(Count(2), 1u);
  EXPECT_EQ(Read(2, 1).title, "Wills");
}

// The name shown for an empty media field is for display. If OK took it for an edit, opening and
// closing the editor would change the stored source.
TEST_F(SourceEditorTest, EmptyMediaShowsTheDefaultNameAndAnUntouchedFormWritesNothing) {
  OpenCouple([&] { Source("Census 1881"); });
  std::string shown;
  Edit({[&] {
    char text[64] = {};
    GetDlgItemText(Top(), kSrcMedia, text, sizeof text);
    shown = text;
    Press(IDOK);
  }});
  EXPECT_EQ(shown, "Book");
  char media[64] = {};
  MasterSource_GetField(File(), MasterSource_At(File(), 0), SRC_MEDIUM, media, sizeof media);
  EXPECT_STREQ(media, "");
}

TEST_F(SourceEditorTest, SingleSourceModeFromTheCitationDialog) {
  OpenCouple([&] { Cite(1, Source("Census 1881"), "f. 1"); });
  bool title_on = true, new_shown = true, delete_shown = true, next_shown = true;
  std::string footnote_after;
  // The three steps run in the citation dialog, in the editor above it, and in the citation dialog
  // again once the editor has closed. Ctl looks in the dialog on top, so the same calls reach a
  // different window in each step.
  CiteBirth({[&] { Press(kSrcEditMaster); },
             [&] {
               title_on = On(kSrcTitle);
               // New, Delete and Next must be hidden here, while the title stays on view but
               // disabled.
               new_shown = IsWindowVisible(Ctl(kSrcNew)) != 0;
               delete_shown = IsWindowVisible(Ctl(kSrcDelete)) != 0;
               next_shown = IsWindowVisible(Ctl(kSrcNext)) != 0;
               Put(kSrcAuthor, "Registrar General");
               Press(IDOK);
             },
             [&] {
               // The generated footnote follows the source as the editor left it.
               footnote_after = TextOf(kSrcFootnote);
               Press(IDOK);
             }});
  EXPECT_FALSE(title_on);
  EXPECT_FALSE(new_shown);
  EXPECT_FALSE(delete_shown);
  EXPECT_FALSE(next_shown);
  EXPECT_NE(footnote_after.find("Registrar General"), std::string::npos) << footnote_after;
  char author[64] = {};
  // The source number comes from the stored citation, which shows that the edited source is still
  // the one cited.
  MasterSource_GetField(File(), Read(1, 1).source, SRC_AUTHOR, author, sizeof author);
  EXPECT_STREQ(author, "Registrar General");
}

}  // namespace
}  // namespace source_test
