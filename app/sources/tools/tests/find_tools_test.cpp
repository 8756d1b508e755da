// The Soundex calculator from People > Soundex Calculator in the real main frame, its value rules
// against Debian's Text::Soundex, and the Map view's fact messages driven headless.
#include <gtest/gtest.h>

#include <string>

#include "app/names/stored_name.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/tools/fact_messages.h"
#include "app/sources/tools/soundex_calc.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"

namespace {

// Checks the Soundex value function by itself, then drives the calculator dialog and the fact
// messages the way a user would. The value tests call Soundex_Value directly, against fixed
// answers and against those of a perl command. The dialog tests go through WithDialog, which
// starts a blocking call and handles the dialog from the idle handler. What the handler reads
// there is carried out in captured locals and checked once the dialog has closed.
std::string Text(HWND dialog, int control) {
  char text[600] = {};
  GetDlgItemText(dialog, control, text, sizeof text);
  return text;
}

// The one dialog the call opens: `act` looks at it and ends it.
template <typename Call>
auto WithDialog(Call call, const std::function<void(HWND)>& act) {
  // The handler can run more than once while call() is blocked, so this flag lets act run a single
  // time.
  bool seen = false;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    // A later round with a dialog still up cancels it, so an act that fails to end its dialog
    // cannot hang the test. Setting seen in the no-dialog case keeps the EXPECT below from
    // reporting the same failure twice.
    if (seen || dialog == nullptr) {
      if (!seen) ADD_FAILURE() << "no dialog opened";
      seen = true;
      if (dialog != nullptr) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    seen = true;
    act(dialog);
  });
  // The result is kept in a variable, so call must return something; a caller with nothing to
  // answer returns 0.
  auto result = call();
  // The handler refers to locals of this function, so it has to go before they do.
  headless_set_idle_handler(nullptr);
  EXPECT_TRUE(seen);
  return result;
}

TEST(SoundexValue, LeadingNonLettersAccentsAndTheEmptyText) {
  struct Case {
    const char* text;
    const char* value;
  };
  const Case cases[] = {
      {"  12smith", "S530"},
      {"\xC9lisabeth", "E421"},  // an accented capital (Windows-1252) shows unaccented
      {"\xE9lan", "E450"},
      {"", "    "},
      {"1234", "    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Soundex_Value(c.text), c.value);
  }
}

TEST(SoundexValue, AgreesWithTextSoundexOnNamesWithoutHwOrSeparators) {
  const char* const names[] = {"Robert",  "Rupert",    "Tymczak",    "Pfister", "Lee",
                               "Jackson", "Gutierrez", "Washington", "Lloyd",   "Burroughs"};
  for (const char* name : names) {
    const std::string perl =
        "perl -MText::Soundex -e 'print soundex(\"" + std::string(name) + "\")'";
    // The perl module is the reference, so the test needs it installed. An answer that is not four
    // characters long stops the test instead of comparing against an error text.
    const std::string expected = CommandOutput(perl);
    ASSERT_EQ(expected.size(), 4u) << "is libtext-soundex-perl installed? " << name;
    const std::string ours = Soundex_Value(name);
    // H and W separate equal codes here (they are letters that are not vowels), so only names
    // without them are compared.
    if (std::string(name).find_first_of("hwHW") != std::string::npos) continue;
    EXPECT_EQ(ours, expected) << name;
  }
}

class SoundexCalculatorTest : public FrameFixture {};

TEST_F(SoundexCalculatorTest, TheMenuCommandShowsTheCurrentNameAndRecomputesAsTheUserTypes) {
  MakeFile(Path("soundex.gvx"), 0);
  OpenFile(Path("soundex.gvx"));
  AddThreeGenerations({"Tom Ashcroft", "John Ashcroft", "Mary Pfister", "Old Ashcroft", "Old Wife",
                       "Old Pfister", "Old Mrs Pfister"});
  // Record 3 is the person the dialog is expected to open on, here the one with the Pfister
  // surname.
  State().current.current_ind = 3;
  std::string shown_name, shown_value, typed_value;
  bool closed = false;
  WithDialog(
      [&] {
        EXPECT_TRUE(Choose(266));
        return 0;
      },
      [&](HWND dialog) {
        shown_name = Text(dialog, kSoundexName);
        shown_value = Text(dialog, kSoundexValue);
        SetDlgItemText(dialog, kSoundexName, "Tymczak");
        // Read straight after the text is set, with no button pressed between, so the new value
        // must be in place when SetDlgItemText returns.
        typed_value = Text(dialog, kSoundexValue);
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
        closed = true;
      });
  EXPECT_TRUE(closed);
  EXPECT_NE(shown_name.find("Pfister"), std::string::npos) << shown_name;
  // P is kept, f has the same code as P and drops out, then s, t and r give 2, 3 and 6.
  EXPECT_EQ(shown_value, "P236");
  // T is kept, m gives 5, the adjacent c and z share one 2, and k gives another 2 because a vowel
  // stands before it.
  EXPECT_EQ(typed_value, "T522");
}

class FactMessagesTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    // The test below switches the messages off in the settings, so each run has to start with them
    // on.
    Ini_PutBool("Options", "ShowFactErr", 1);
  }
};

TEST_F(FactMessagesTest, AnswersAndTheSwitchOff) {
  // OK answers 1, Check Locations 0.
  EXPECT_EQ(WithDialog([&] { return FactErr_NotFoundBox(frame_); },
                       [](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); }),
            1);
  EXPECT_EQ(WithDialog([&] { return FactErr_NotFoundBox(frame_); },
                       [](HWND d) { PostMessage(d, WM_COMMAND, kFactErrCheckLocations, 0); }),
            0);
  EXPECT_EQ(WithDialog([&] { return FactErr_EmptyBox(frame_); },
                       [](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); }),
            1);

  std::string text;
  EXPECT_EQ(WithDialog([&] { return FactErr_MofNBox(frame_, 3, 5); },
                       [&](HWND d) {
                         text = Text(d, kFactErrText);
                         PostMessage(d, WM_COMMAND, IDOK, 0);
                       }),
            1);
  EXPECT_NE(text.find("3 of the 5"), std::string::npos) << text;
  // An answer without the tick leaves the messages on.
  EXPECT_NE(Ini_GetBool("Options", "ShowFactErr", 1), 0);

  // Ticked and Check Locations: 0, and the message is off from then on.
  EXPECT_EQ(WithDialog([&] { return FactErr_MofNBox(frame_, 1, 2); },
                       [](HWND d) {
                         CheckDlgButton(d, kFactErrDontShow, BST_CHECKED);
                         PostMessage(d, WM_COMMAND, kFactErrCheckLocations, 0);
                       }),
            0);
  // The default passed is 1, so a 0 here can only come from a stored value.
  EXPECT_EQ(Ini_GetBool("Options", "ShowFactErr", 1), 0);
  // Off: 1 at once, and no dialog (one would wait for the user and fail the test here).
  headless_set_idle_handler([] {
    ADD_FAILURE() << "a dialog opened";
    PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(FactErr_MofNBox(frame_, 1, 2), 1);
  headless_set_idle_handler(nullptr);
}

}  // namespace
