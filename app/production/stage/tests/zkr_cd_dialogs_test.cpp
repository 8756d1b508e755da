// The CD run dialogs driven as an operator drives them: the options dialog's presets and the
// switches they leave open, the one-line description of a set of options, the CD number's range
// and the two open-file pickers.
#include "app/production/zkr_cd_dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/production/stage/tests/index_stage_fixture.h"
#include "platform/win/button.h"

namespace {

using CdDialogs = IndexStageTest;

// Sends the command rather than posting it, so the dialog's handler has finished before the next
// line of a script step reads the switches. Only the notification goes out; the button's check
// mark is not touched here.
void Click(int id) {
  HWND dialog = GetActiveWindow();
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// The switches' states as "1" checked, "0" unchecked, and "-" after one that is disabled.
std::string Switches() {
  HWND dialog = GetActiveWindow();
  std::string out;
  // Ids 200 to 210 give eleven digits, but each disabled switch adds a "-", which shifts the
  // digits after it. "001011000-00" therefore reads 208 as unchecked and disabled, then 209 and
  // 210 as unchecked and open.
  for (int id = 200; id <= 210; ++id) {
    out += IsDlgButtonChecked(dialog, id) == BST_CHECKED ? '1' : '0';
    if (!IsWindowEnabled(GetDlgItem(dialog, id))) out += '-';
  }
  return out;
}

// Digit i matches the switch with id 200 + i. There is no mark for a disabled switch, so the
// result equals that of Switches() only when all of them are open.
std::string Flags(const CdOptions& o) {
  std::string out;
  for (const std::int32_t f : o.flags) out += f != 0 ? '1' : '0';
  return out;
}

TEST_F(CdDialogs, PresetsSetTheSwitchesAndReportsFollowTheirProcessingStep) {
  std::string opened, preliminary, production, unticked;
  CdOptions options;
  {
    // The inner block ends this script before the Cancel run below sets up its own.
    DialogScript user({[&] {
                         opened = Switches();
                         Click(kCdOptionsPreliminary);
                         preliminary = Switches();
                         Click(kCdOptionsProduction);
                         production = Switches();
                         // Data standardization off: its changes report closes.
                         CheckDlgButton(GetActiveWindow(), 203, BST_UNCHECKED);
                         // CheckDlgButton changes the mark without notifying the dialog, so the
                         // command must follow it for the dependent report switch to be updated.
                         Click(203);
                         unticked = Switches();
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    ASSERT_EQ(CdOptionsDlg_Run(nullptr, &options), 1);
  }
  EXPECT_EQ(opened, "00111111110");
  // Standards changes and approximate locations stay checked but cannot be changed.
  EXPECT_EQ(preliminary, "000001111-1-0");
  EXPECT_EQ(production, "00111100000");
  EXPECT_EQ(unticked, "001011000-00");
  // The same states as in unticked, without the "-": the closed report switch 208 is stored as 0.
  EXPECT_EQ(Flags(options), "00101100000");

  // Cancel leaves the caller's options alone.
  DialogScript user({DialogScript::PressCancel, DialogScript::Nothing});
  EXPECT_EQ(CdOptionsDlg_Run(nullptr, &options), 0);
  EXPECT_EQ(Flags(options), "00101100000");
}

TEST_F(CdDialogs, ASetOfOptionsIsDescribedInOneLine) {
  // Flags 0 and 1 are the two rejections. "All reports" does not need every report flag: the fifth
  // row has 8 and 9 clear, but its processing flags 2 to 4 are clear too.
  const std::pair<const char*, const char*> cases[] = {
      {"00111111110", "full processing; all reports"},
      {"00000000000", "no processing; no reports"},
      {"00010000000", "processing without date estimation, collection; no reports"},
      {"11111110000", "full processing; bogon detection reports; bogons and insane trees rejected"},
      {"10000111000", "no processing; all reports; bogons rejected"},
      {"01101000010", "processing without data standardization; approximate locations reports; "
                      "insane trees rejected"},
  };
  for (const auto& [flags, text] : cases) {
    CdOptions o;
    for (int i = 0; i < kCdOptionCount; ++i) o.flags[i] = flags[i] == '1';
    char out[kZkrTextSize];
    EXPECT_STREQ(CdOptions_Describe(o, out), text) << flags;
  }
  // Without a buffer there is nothing to write into, and the answer is null.
  EXPECT_EQ(CdOptions_Describe(CdOptions{}, nullptr), nullptr);
}

TEST_F(CdDialogs, TheCdNumberMustBeFromOneTo9999) {
  std::string caption, version, shown;
  long volume = 0;
  int range_messages = 0;
  on_box_ = [&](HWND, const std::string& text) {
    if (text == "The CD number must be from 1 to 9999.") ++range_messages;
    return 0;
  };
  // Builds a script step that types the text and presses OK. The pointer is captured as it is,
  // which is fine for string literals.
  const auto type = [](const char* text) {
    return [text] {
      SetDlgItemText(GetActiveWindow(), kCdNumEdit, text);
      DialogScript::PressOk();
    };
  };
  DialogScript user({[&] {
                       HWND dialog = GetActiveWindow();
                       char text[256];
                       GetWindowText(dialog, text, sizeof text);
                       caption = text;
                       GetDlgItemText(dialog, kCdNumVersion, text, sizeof text);
                       version = text;
                       GetDlgItemText(dialog, kCdNumEdit, text, sizeof text);
                       shown = text;
                       // Called at once, because the opening texts have to be read in the same
                       // step, before the number is replaced.
                       type("0")();
                     },
                     type("10000"), type("9999"), DialogScript::Nothing});
  // The variable is both input and output: 12 is shown when the dialog opens, and the accepted
  // number replaces it.
  volume = 12;
  ASSERT_EQ(CdNumDlg_Run(nullptr, "Volume to index", &volume), 1);
  EXPECT_EQ(caption, "Volume to index");
  EXPECT_EQ(version, "Version:  1.0");
  EXPECT_EQ(shown, "12");
  // 0 and 10000 lie just outside the range. Each brings one message and leaves the dialog open for
  // the next entry, until 9999, the upper limit, is accepted.
  EXPECT_EQ(range_messages, 2);
  EXPECT_EQ(volume, 9999);
}

TEST_F(CdDialogs, ThePickersAnswerTheChosenFileAndItsFolder) {
  WriteFile(done_ + "00001234.GVX", "tree");
  WriteFile(books_ + "RUN.LST", "list");
  char path[kZkrPathSize] = "";
  {
    DialogScript user({[&] { DialogScript::EnterName(books_ + "RUN.LST"); }, DialogScript::Nothing});
    ASSERT_EQ(CdFile_PickList(nullptr, "Open the list", "Lists|*.LST|All|*.*|", path), 1);
  }
  EXPECT_EQ(std::string(path), books_ + "RUN.LST");
  char folder[kZkrPathSize] = "";
  {
    DialogScript user(
        {[&] { DialogScript::EnterName(done_ + "00001234.GVX"); }, DialogScript::Nothing});
    ASSERT_EQ(CdFile_PickFolder(nullptr, "Done folder", "Family files;*.GVX;", folder), 1);
  }
  // The file name is cut off but the separator before it stays, so a name can be appended
  // directly.
  EXPECT_EQ(std::string(folder), done_);
  DialogScript user({DialogScript::PressCancel, DialogScript::Nothing});
  // Cancel answers 0 and leaves the folder from the earlier pick in the buffer.
  EXPECT_EQ(CdFile_PickFolder(nullptr, "Done folder", "Family files;*.GVX;", folder), 0);
  EXPECT_EQ(std::string(folder), done_);
}

}  // namespace
