// The spelling check as the program has it, on the headless display with the program's own
// check dialog: Ignore, Change and Add driven in the dialog over an edit control (the added word
// still known after a restart), Close answering -17, a block changed in place; the three options
// written and read back with their effect on the check; a missing dictionary refused with its
// numbered message and nothing changed.
#include "app/sources/spell/spell.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/spell/spell_engine.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/folders.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/registry.h"
#include "wrapper/string_res.h"

namespace {

// The user at the check dialog: each step runs when the dialog waits for input.
class CheckUser {
 public:
  explicit CheckUser(std::deque<std::function<void(HWND)>> steps) : steps_(std::move(steps)) {
    auto left_open = std::make_shared<LeftOpenCloser>();
    headless_set_idle_handler([this, left_open] {
      HWND dialog = GetActiveWindow();
      if (steps_.empty()) {
        (*left_open)("the check dialog's script");
        return;
      }
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step(dialog);
    });
  }
  ~CheckUser() {
    headless_set_idle_handler(nullptr);
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps were not taken";
  }
  CheckUser(const CheckUser&) = delete;
  CheckUser& operator=(const CheckUser&) = delete;

 private:
  std::deque<std::function<void(HWND)>> steps_;
};

std::string item(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

std::vector<std::string> suggestions(HWND dialog) {
  HWND list = GetDlgItem(dialog, kSsceIdSuggestions);
  std::vector<std::string> out;
  const LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[512] = {};
    SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

void press(HWND dialog, int id) { PostMessage(dialog, WM_COMMAND, WPARAM(id), 0); }

class SpellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetInstance(GetModuleHandle(nullptr));
    Error_Initialize();
    String_Initialize();
    // As start-up does: the wrapper seeds the engine's settings, then the engine gets its tree.
    SSCE_Initialize();
    // The user's word list of an earlier run would know the words the tests add.
    std::filesystem::remove(config_folder() + "/" + String_Load(kStringUserLexFiles));
    Spell_Init();
  }
  void SetUp() override {
    ASSERT_EQ(Spell_SaveOptions(1, 0, 0), ERROR_SUCCESS);
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
    owner_ = CreateWindowEx(0, "static", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400,
                            nullptr, nullptr, nullptr, nullptr);
    edit_ = CreateWindowEx(0, "edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 500, 300,
                           owner_, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(owner_);
    set_message_box_answerer(nullptr);
    ErrorClear();
  }
  std::string Text() {
    char text[1024] = {};
    GetWindowText(edit_, text, sizeof text);
    return text;
  }
  // As after a restart: nothing of the engine kept in memory.
  static void Restart() {
    SSCE_Reset();
    Spell_Init();
  }
  static bool Known(const char* word) {
    std::string text = word;
    text.resize(64, '\0');
    return Spell_CheckBlock(text.data(), long(text.size()), nullptr, nullptr) ==
           kSpellNothingQuestioned;
  }

  HWND owner_ = nullptr;
  HWND edit_ = nullptr;
  std::vector<std::string> boxes_;
};

TEST_F(SpellTest, TheDialogChangesIgnoresAndAddsWordsInTheControl) {
  SetWindowText(edit_, "The qick fox saw a zorblat, a zorblat and a qick hen; a flurbish too.");
  int result = -99;
  {
    CheckUser user({
        [&](HWND d) {
          EXPECT_EQ(item(d, kSsceIdWord), "qick");
          const std::vector<std::string> offered = suggestions(d);
          EXPECT_NE(std::find(offered.begin(), offered.end(), "quick"), offered.end());
          // The questioned word is selected in the control.
          DWORD start = 0, end = 0;
          SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                      reinterpret_cast<LPARAM>(&end));
          EXPECT_EQ(start, 4u);
          EXPECT_EQ(end, 8u);
          SetDlgItemText(d, kSsceIdChangeTo, "quick");
          press(d, kSsceIdChange);
        },
        // Ignore passes over the word here and wherever else it stands.
        [&](HWND d) {
          EXPECT_EQ(item(d, kSsceIdWord), "zorblat");
          press(d, kSsceIdIgnore);
        },
        [&](HWND d) {
          EXPECT_EQ(item(d, kSsceIdWord), "qick");
          SetDlgItemText(d, kSsceIdChangeTo, "quick");
          press(d, kSsceIdChange);
        },
        [&](HWND d) {
          EXPECT_EQ(item(d, kSsceIdWord), "flurbish");
          press(d, kSsceIdAdd);
        },
    });
    result = Spell_CheckControl(owner_, edit_, 0);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Text(), "The quick fox saw a zorblat, a zorblat and a quick hen; a flurbish too.");
  // The added word is in the user's list: known after a restart; the ignored one is not.
  Restart();
  EXPECT_TRUE(Known("flurbish"));
  EXPECT_FALSE(Known("zorblat"));
}

TEST_F(SpellTest, CloseAnswersCancelAndNothingQuestionedShowsNoDialog) {
  SetWindowText(edit_, "A qick fox.");
  int result = 0;
  {
    CheckUser user({[&](HWND d) { press(d, IDCANCEL); }});
    result = Spell_CheckControl(owner_, edit_, 0);
  }
  EXPECT_EQ(result, kSpellCancel);
  EXPECT_EQ(Text(), "A qick fox.");
  SetWindowText(edit_, "A quick fox.");
  EXPECT_EQ(Spell_CheckControl(owner_, edit_, 0), kSpellNothingQuestioned);
}

TEST_F(SpellTest, ABlockIsChangedInPlaceWithinItsBuffer) {
  char text[32] = "Buryed at sea.";
  int result = 0;
  {
    CheckUser user({[&](HWND d) {
      EXPECT_EQ(item(d, kSsceIdWord), "Buryed");
      SetDlgItemText(d, kSsceIdChangeTo, "Buried");
      press(d, kSsceIdChange);
    }});
    result = Spell_CheckText(owner_, text, sizeof text);
  }
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(text, "Buried at sea.");
  long at = -1, length = -1;
  char block[64] = "Born in 1870, bapt. at the parrish church.";
  EXPECT_EQ(Spell_CheckBlock(block, sizeof block, &at, &length), kSsceMisspelled);
  EXPECT_EQ(at, 27);
  EXPECT_EQ(length, 7);
}

TEST_F(SpellTest, TheOptionsAreStoredAndReadBackAndActOnTheCheck) {
  const struct {
    int lexicon, caps, digits;
  } kCases[] = {{1, 0, 1}, {0, 1, 0}, {1, 1, 1}, {0, 0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.lexicon << c.caps << c.digits);
    ASSERT_EQ(Spell_SaveOptions(c.lexicon, c.caps, c.digits), ERROR_SUCCESS);
    int lexicon = -1, caps = -1, digits = -1;
    EXPECT_EQ(Spell_LoadOptions(&lexicon, &caps, &digits), ERROR_SUCCESS);
    EXPECT_EQ(lexicon, c.lexicon);
    EXPECT_EQ(caps, c.caps);
    EXPECT_EQ(digits, c.digits);
    char list[512];
    SSCE_GetMainLexFiles(list, sizeof list);
    EXPECT_EQ(std::string(list),
              String_Load(c.lexicon ? kStringSpellWithLexicon : kStringSpellWithoutLexicon));
    // The genealogy words and the names of the name equivalents come with the lexicon.
    EXPECT_EQ(Known("Ahnentafel"), c.lexicon == 1);
    EXPECT_EQ(Known("Catharina"), c.lexicon == 1);
    EXPECT_EQ(Known("XQZT"), c.caps == 1);
    EXPECT_EQ(Known("ab12c"), c.digits == 1);
  }
  // Values other than 0 or 1, written by hand or by another program, read as on.
  HKEY key = nullptr;
  ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, kStringSpellingKey, &key));
  const DWORD two = 2;
  RegSetValueEx(key, "IgnoreAllCapsWords", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);
  CloseRegKey(key);
  int lexicon = -1, caps = -1, digits = -1;
  Spell_LoadOptions(&lexicon, &caps, &digits);
  EXPECT_EQ(caps, 1);
}

TEST_F(SpellTest, AMissingDictionaryIsRefusedWithItsMessageAndNothingChanges) {
  ASSERT_EQ(SSCE_SetMainLexFiles("xx_NOWHERE"), 0);
  SetWindowText(edit_, "A qick fox.");
  char block[32] = "A qick fox.";
  for (const auto& check : std::vector<std::function<void()>>{
           [&] { Spell_CheckControl(owner_, edit_, 0); },
           [&] { Spell_CheckBlock(block, sizeof block, nullptr, nullptr); },
           [&] { Spell_CheckText(owner_, block, sizeof block); }}) {
    boxes_.clear();
    ErrorFrame frame;
    const ErrorCode code = frame.Run(check);
    EXPECT_EQ(code, kErrSpellNoDictionary);
    ErrorClear();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], String_Load(10000 + kErrSpellNoDictionary));
  }
  EXPECT_EQ(Text(), "A qick fox.");
  EXPECT_STREQ(block, "A qick fox.");
}

}  // namespace
