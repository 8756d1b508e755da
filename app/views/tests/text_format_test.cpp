// The text format dialog: what each style set lists and locks, the dialog driven from a view's
// text-font command in the real main frame (shared values, only what the user changed written,
// Cancel and Undo taking it back), the size check, and the sample's pixels.
#include "app/store/undo_steps.h"
#include "app/views/textfmt/text_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/records/field_text.h"
#include "app/views/boxes/view_items.h"
#include "app/views/tests/support/box_grid_frame_fixture.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_cmd.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/list_box.h"
#include "wrapper/string_res.h"

namespace {

// Fixture that drives the text format dialog as a user would. A test stores values in a style set,
// opens the dialog either through Run or through the view's command, and reads the set back after
// it closes. The static helpers act on the active window, so they work only inside a DialogScript
// step while the dialog is up. The dialog call does not return until the dialog ends, so the
// script has to exist before the call is made.
class TextFormatTest : public BoxGridFrameTest {
 protected:
  FamilyFile* File() { return State().current.file; }
  StyleSet Set(int n) { return Style_GetSet(File(), n); }
  // Reads through the dialog's own reader instead of the raw style record, so checks see a stored
  // font as the dialog does, for instance with an overlong face name cut and terminated.
  LOGFONT Font(int set, std::uint32_t item) {
    return TextFormat_ReadFont(File(), Set(set), {}, item);
  }
  // Stores the size as a plain positive number in lfHeight, the same number the size box shows (14
  // reads as "14"). The face must fit the 32-byte field with its terminator, so at most 31
  // characters.
  void PutFont(int set, std::uint32_t item, const char* face, int size, bool bold) {
    LOGFONT lf{};
    lf.lfHeight = size;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    std::strcpy(lf.lfFaceName, face);
    Style_SetFont(File(), Set(set), 0, 0, StyleKey_Make(kTextItemFont, item), &lf);
  }
  std::uint32_t Value(int set, std::uint32_t sub_item, std::uint32_t item) {
    return Style_GetValue(File(), Set(set), 0, 0, StyleKey_Make(sub_item, item));
  }
  // Opens the dialog directly, without the view command around it. A nonzero forced size is
  // displayed in place of the stored sizes, and preselected holds zero-based list rows. The result
  // is 1 when OK stored a change and 0 after Cancel.
  int Run(int set, int forced = 0, const std::vector<int>& preselected = {}) {
    FamilyFile* file = File();
    HDC dc = GetDC(frame_);
    const int changed =
        TextFormat_Dialog(frame_, Set(set), set, &file, dc, {}, forced, 0, preselected);
    ReleaseDC(frame_, dc);
    return changed;
  }

  // The user at the open dialog.
  static HWND Dialog() { return GetActiveWindow(); }
  static std::string Caption() {
    char text[128] = {};
    GetWindowText(Dialog(), text, sizeof text);
    return text;
  }
  static std::string Text(int id) {
    char text[128] = {};
    GetDlgItemText(Dialog(), id, text, sizeof text);
    return text;
  }
  // The start index of -1 makes the search cover the list from its top. A label that is not listed
  // gives LB_ERR, which is -1, so a result below 0 means there is no such row.
  static int RowOf(const std::string& label) {
    HWND list = GetDlgItem(Dialog(), kTextFmtItems);
    return int(
        SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(label.c_str())));
  }
  // Replaces the selection, then reports it. LB_SETSEL does not notify the parent, so the
  // LBN_SELCHANGE is sent by hand; without it the dialog would go on showing the previous
  // selection. LB_SETSEL takes -1 as every row, so the rows passed must be real indexes.
  static void Pick(std::initializer_list<int> rows) {
    HWND list = GetDlgItem(Dialog(), kTextFmtItems);
    SendMessage(list, LB_SETSEL, FALSE, -1);
    for (int r : rows) SendMessage(list, LB_SETSEL, TRUE, LPARAM(r));
    SendMessage(Dialog(), WM_COMMAND, MAKEWPARAM(kTextFmtItems, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(list));
  }
  // CB_FINDSTRING matches on the beginning of an entry, so "Courier New" finds a face listed with
  // a suffix behind its name. CB_SETCURSEL sends no notification either, hence the explicit
  // CBN_SELCHANGE.
  static void Choose(int id, const std::string& entry) {
    HWND combo = GetDlgItem(Dialog(), id);
    const LRESULT at =
        SendMessage(combo, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(entry.c_str()));
    // A failed assertion returns from this helper only; the script step that called it carries on.
    ASSERT_GE(at, 0) << entry;
    SendMessage(combo, CB_SETCURSEL, WPARAM(at), 0);
    SendMessage(Dialog(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(combo));
  }
  // Writes into the edit part of the combo, so a size that is not in the list, such as 100, can be
  // tried. The edit notification is what tells the dialog about the new text.
  static void TypeSize(const char* text) {
    HWND combo = GetDlgItem(Dialog(), kTextFmtSize);
    SetWindowText(combo, text);
    SendMessage(Dialog(), WM_COMMAND, MAKEWPARAM(kTextFmtSize, CBN_EDITCHANGE),
                reinterpret_cast<LPARAM>(combo));
  }
  static bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(Dialog(), id)) != FALSE; }
  std::string Label(unsigned code) { return Fact_LabelText(File(), 0, 0, code, 1, 0, 0, 0, 0); }
};

// One row of the configuration table: the set and tree type go in, the other fields are what
// TextFormat_Config must answer.
struct ConfigCase {
  int set;
  std::uint32_t treeType;  // key 0xF000 of the set
  // Compared as a sequence, so the order of the texts counts as well as their presence.
  std::vector<std::uint32_t> fixed;
  unsigned locks;
  bool trueTypeOnly;
  unsigned title;
  bool ownItems;
};

// Set 1 appears twice to show that the tree type decides: type 2 lists 2043 and leaves sizes free,
// while type 0 lists 2032 and 2031 in its place and locks the size.
TEST_F(TextFormatTest, EachStyleSetListsItsTextsLocksItsControlsAndNamesItsTitle) {
  const ConfigCase cases[] = {
      {1, 2, {2047, 2046, 2044, 2043}, 0, false, 2152, true},
      {1, 0, {2047, 2046, 2044, 2032, 2031}, kTextLockSize, false, 2152, true},
      {3, 0, {2043, 2042, 2041, 2047, 2044, 2046}, kTextLockAlign, false, 2156, false},
      {7, 0, {2044}, kTextLockColor | kTextLockAlign, false, 2154, true},
      {21, 0, {2044, 2047, 2046, 2045}, kTextLockAlign, false, 2158, false},
      {33,
       0,
       {2043, 2042, 2047, 2044, 2045, 2041},
       kTextLockColor | kTextLockAlign | kTextLockUnderline,
       true,
       2204,
       true},
      {35, 0, {2040, 2039}, 0, true, 2168, false},
      {46, 1, {2047, 2046, 2044, 2043}, 0, true, 2181, true},
      {45, 0, {2047, 2046}, kTextLockAlign, true, 2181, true},
      // Timeline labels and picture captions are one stored item: one row.
      {47, 0, {2047, 2046, 2043, 2044}, kTextLockAlign, false, 2177, true},
      {50,
       0,
       {2047, 2043, 2044, 2042, 2046, 2045, 2041, 2036, 2035, 2034, 2033},
       kTextLockAlign,
       true,
       2185,
       false},
      {53, 0, {}, 0, false, 0, true},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.set);
    // Has to be written before the configuration is read, in every case: the second row for set 1
    // would otherwise still find the 2 left by the first.
    Style_SetValue(File(), Set(c.set), 0, 0, 0xF000, c.treeType, 0);
    const TextFormatConfig got = TextFormat_Config(File(), Set(c.set), c.set, 0);
    std::vector<std::uint32_t> ids;
    for (const TextFixedItem& f : got.fixed) ids.push_back(f.id);
    EXPECT_EQ(ids, c.fixed);
    EXPECT_EQ(got.locks, c.locks);
    EXPECT_EQ(got.trueTypeOnly, c.trueTypeOnly);
    EXPECT_EQ(got.title, c.title);
    EXPECT_EQ(got.ownItems, c.ownItems);
  }
  // For set 17 the last argument selects the title, 2845 for 1 and 2839 for 0.
  EXPECT_EQ(TextFormat_Config(File(), Set(17), 17, 1).title, 2845u);
  EXPECT_EQ(TextFormat_Config(File(), Set(17), 17, 0).title, 2839u);
  // The list: the view's own items (keys 1, 2, ... up to the first empty one), then the texts.
  Style_SetValue(File(), Set(12), 0, 0, 1, IND_NAME, 0);
  Style_SetValue(File(), Set(12), 0, 0, 2, IND_DATE_0, 0);
  Style_SetValue(File(), Set(12), 0, 0, 3, 0, 0);
  // Key 4 lies behind the empty key 3, so the scan stops before reaching it and just items 1 and 2
  // are listed.
  Style_SetValue(File(), Set(12), 0, 0, 4, IND_SEX, 0);
  const TextFormatConfig labels = TextFormat_Config(File(), Set(12), 12, 0);
  const std::vector<TextFormatRow> rows = TextFormat_Rows(File(), Set(12), labels, {});
  // Two rows in all also shows that set 12 adds no fixed texts after its own items.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].item, 1u);
  EXPECT_EQ(rows[1].item, 2u);
  EXPECT_FALSE(rows[0].text.empty());
  // A custom item is listed under the text the user gave it.
  Style_SetValue(File(), Set(12), 0, 0, 3, RPT_CUSTOMFLD, 0);
  Style_SetString(File(), Set(12), 0, 0, StyleKey_Make(kViewItemCustomLabel, 3), "Church pew");
  const std::vector<TextFormatRow> custom = TextFormat_Rows(File(), Set(12), labels, {});
  // Filling key 3 closes the gap, so the item still stored under key 4 can follow it. That is why
  // this asks for at least three rows and not exactly three.
  ASSERT_GE(custom.size(), 3u);
  EXPECT_EQ(custom[2].item, 3u);
  EXPECT_EQ(custom[2].text, "Church pew");
}

// The font type flag picks the list: a TrueType face offers twenty sizes from 4 to 72, a face
// without the flag the nine listed here.
TEST_F(TextFormatTest, SizeListsFollowTheKindOfFace) {
  EXPECT_EQ(TextFormat_SizesFor(TRUETYPE_FONTTYPE).size(), 20u);
  EXPECT_EQ(TextFormat_SizesFor(TRUETYPE_FONTTYPE).front(), 4);
  EXPECT_EQ(TextFormat_SizesFor(TRUETYPE_FONTTYPE).back(), 72);
  EXPECT_EQ(TextFormat_SizesFor(0), (std::vector<int>{8, 10, 12, 14, 16, 18, 24, 28, 36}));
}

TEST_F(TextFormatTest, StoredValuesOutOfTheirRangeAreReadSafely) {
  // A font record whose face fills all 32 bytes, and an alignment of 7.
  LOGFONT lf{};
  lf.lfHeight = 9;
  // Leaves no room for a terminator in the 32 bytes. The reader must end the name at 31
  // characters, or strlen below would run past the field.
  std::memset(lf.lfFaceName, 'A', sizeof lf.lfFaceName);
  Style_SetFont(File(), Set(1), 0, 0, StyleKey_Make(kTextItemFont, 2046), &lf);
  EXPECT_EQ(std::strlen(Font(1, 2046).lfFaceName), 31u);
  Style_SetValue(File(), Set(1), 0, 0, StyleKey_Make(kTextItemAlign, 2046), 7, 0);
  // A stored alignment the dialog does not know is read as 0, not passed on as 7.
  EXPECT_EQ(TextFormat_ReadAlign(File(), Set(1), {}, 2046), 0u);
}

TEST_F(TextFormatTest, TheTextFontCommandShowsSharedValuesAndWritesOnlyWhatChanged) {
  HWND view = Show(kTree, 100, true);
  // The two fonts differ in face, size and weight, while both items get the same colour below.
  // With both selected, the first three must therefore be blank and the colour must not.
  PutFont(1, 2047, "Arial", 14, true);
  PutFont(1, 2046, "Times New Roman", 10, false);
  Style_SetValue(File(), Set(1), 0, 0, StyleKey_Make(kTextItemColor, 2047), 0x0000FF, 0);
  Style_SetValue(File(), Set(1), 0, 0, StyleKey_Make(kTextItemColor, 2046), 0x0000FF, 0);
  // The test never sets an alignment, so it keeps whatever is stored now to compare with
  // afterwards.
  const std::uint32_t align_before = Value(1, kTextItemAlign, 2046);
  {
    DialogScript user({[&, this] {
                         EXPECT_EQ(Caption(), String_Load(2152));
                         const int title = RowOf(Label(RPT_TITLE));
                         const int footnote = RowOf(Label(RPT_FOOTNOTE));
                         // Inside the lambda a failed assertion ends this step alone; the next
                         // step still presses OK, so the dialog can close.
                         ASSERT_GE(title, 0);
                         ASSERT_GE(footnote, 0);
                         Pick({title});
                         // The list shows a TrueType face with a suffix from the string table, so
                         // the expected text is the name plus string 2305.
                         EXPECT_EQ(Text(kTextFmtFace), "Arial" + std::string(String_Load(2305)));
                         EXPECT_EQ(Text(kTextFmtSize), "14");
                         EXPECT_EQ(Text(kTextFmtStyle), "Bold");
                         // Two items: what they share shows, a blank where they differ.
                         Pick({title, footnote});
                         EXPECT_EQ(Text(kTextFmtFace), "");
                         EXPECT_EQ(Text(kTextFmtSize), "");
                         EXPECT_EQ(Text(kTextFmtStyle), "");
                         EXPECT_NE(SendDlgItemMessage(Dialog(), kTextFmtColor, CB_GETCURSEL, 0, 0),
                                   CB_ERR);
                         // PutFont zeroes the underline flag in both fonts, so the shared state is
                         // a plain unchecked box and not an undetermined one.
                         EXPECT_EQ(IsDlgButtonChecked(Dialog(), kTextFmtUnderline), BST_UNCHECKED);
                         // Size and style are still blank at OK. A blank has to mean "leave each
                         // item as it is", or both items would end up with one size and weight.
                         Choose(kTextFmtFace, "Courier New");
                       },
                       DialogScript::PressOk});
    SendMessage(view, WM_COMMAND, kViewCmdTextFont, 0);
  }
  // Only the face changed, in both items; their sizes, styles and colours stay.
  EXPECT_STREQ(Font(1, 2047).lfFaceName, "Courier New");
  EXPECT_EQ(Font(1, 2047).lfHeight, 14);
  EXPECT_EQ(Font(1, 2047).lfWeight, FW_BOLD);
  EXPECT_STREQ(Font(1, 2046).lfFaceName, "Courier New");
  EXPECT_EQ(Font(1, 2046).lfHeight, 10);
  EXPECT_EQ(Font(1, 2046).lfWeight, FW_NORMAL);
  EXPECT_EQ(Value(1, kTextItemColor, 2046), 0x0000FFu);
  EXPECT_EQ(Value(1, kTextItemAlign, 2046), align_before);
  EXPECT_EQ(Undo_GetOp(File()), kUndoOpTextFormat);

  // The view's Undo takes the whole dialog back.
  SendMessage(view, WM_COMMAND, kViewCmdUndo, 0);
  // Both faces return with a single Undo, so the writes for the two items belong to one step.
  EXPECT_STREQ(Font(1, 2047).lfFaceName, "Arial");
  EXPECT_STREQ(Font(1, 2046).lfFaceName, "Times New Roman");
}

TEST_F(TextFormatTest, CancelTakesBackWhatWasWrittenForAnEarlierSelection) {
  Style_SetValue(File(), Set(1), 0, 0, 0xF000, 1, 0);  // a tree type whose sizes may change
  PutFont(1, 2047, "Arial", 14, true);
  // Run bypasses the view command, so the test opens the undo step itself before anything is
  // written.
  Undo_Begin(File(), 0);
  int changed = -1;
  {
    DialogScript user({[&] {
                         Pick({RowOf(Label(RPT_TITLE))});
                         TypeSize("20");
                         Choose(kTextFmtAlign, String_Load(2490));
                         // Moving on stores the title's new size and alignment.
                         Pick({RowOf(Label(RPT_FOOTNOTE))});
                         // The file already holds 20 here, with the dialog still open: changing
                         // the selection stores the pending edits. Cancel therefore has to restore
                         // stored values, not merely drop what the controls show.
                         EXPECT_EQ(Font(1, 2047).lfHeight, 20);
                         EXPECT_EQ(Value(1, kTextItemAlign, 2047), 2u);
                       },
                       DialogScript::PressCancel});
    changed = Run(1);
  }
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(Font(1, 2047).lfHeight, 14);
  EXPECT_NE(Value(1, kTextItemAlign, 2047), 2u);
}

TEST_F(TextFormatTest, TheNotesSetRefusesASizeAboveItsLimitAndLocksColourAndAlignment) {
  int changed = -1;
  {
    DialogScript user({[&] {
                         EXPECT_FALSE(Enabled(kTextFmtColor));
                         EXPECT_FALSE(Enabled(kTextFmtAlign));
                         EXPECT_TRUE(Enabled(kTextFmtSize));
                         // One above the limit of 99. No row was picked first: the opening
                         // selection already covers text 2044, as the final check on its size
                         // shows.
                         TypeSize("100");
                         SendMessage(Dialog(), WM_COMMAND, IDOK, 0);
                         // The dialog stays: the number was refused.
                         EXPECT_NE(FindWindow(nullptr, String_Load(2154)), nullptr);
                         // An accepted size is needed before the next step, since OK with 100
                         // would be refused again and the dialog would stay open.
                         TypeSize("12");
                       },
                       DialogScript::PressOk});
    changed = Run(7);
  }
  EXPECT_EQ(changed, 1);
  // The warning came first, then the size message with 1 and 99.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Says(boxes_[0], 2275));
  EXPECT_NE(boxes_[1].find("1 to 99"), std::string::npos) << boxes_[1];
  EXPECT_EQ(Font(7, 2044).lfHeight, 12);
}

// With a forced size of 8 the footnote shows 8 and the title 8 + 3 = 11, while 10 and 14 stay
// stored. Changing only the style must write the italic flag without carrying the displayed size
// into the file.
TEST_F(TextFormatTest, AForcedSizeIsShownAndNotWrittenUnlessTheUserChangesIt) {
  Style_SetValue(File(), Set(1), 0, 0, 0xF000, 1, 0);
  PutFont(1, 2047, "Arial", 14, false);
  PutFont(1, 2046, "Arial", 10, false);
  int changed = -1;
  {
    DialogScript user({[&] {
                         Pick({RowOf(Label(RPT_TITLE))});
                         EXPECT_EQ(Text(kTextFmtSize), "11");  // three more for the title
                         Pick({RowOf(Label(RPT_FOOTNOTE))});
                         EXPECT_EQ(Text(kTextFmtSize), "8");
                         Choose(kTextFmtStyle, "Italic");
                       },
                       DialogScript::PressOk});
    changed = Run(1, 8);
  }
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(Font(1, 2047).lfHeight, 14);
  EXPECT_EQ(Font(1, 2046).lfHeight, 10);
  EXPECT_EQ(Font(1, 2046).lfItalic, 1);
}

TEST_F(TextFormatTest, TheItemsDialogsSelectionOpensSelected) {
  // Both start as the opposite of what is expected, so the test fails if the script step never
  // runs.
  bool first = true, second = false;
  {
    DialogScript user({[&] {
                         HWND list = GetDlgItem(Dialog(), kTextFmtItems);
                         // LB_GETSEL gives a positive value for a selected row, 0 for an
                         // unselected one and a negative one for a bad index, hence the test for
                         // above 0.
                         first = SendMessage(list, LB_GETSEL, 0, 0) > 0;
                         second = SendMessage(list, LB_GETSEL, 1, 0) > 0;
                         DialogScript::PressCancel();
                       },
                       DialogScript::Nothing});
    Run(3, 0, {1});
  }
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
}

// The sample on a small window, probed: red glyphs centred, bold ones heavier.
class SampleTest : public TextFormatTest {
 protected:
  // The starting bounds lie outside the 200-pixel window, so the first inked pixel sets both of
  // them.
  struct Ink {
    int count = 0;
    int left = 1000, right = -1;
  };
  // Shows a sample window, gives it colour and font by message, and scans its pixels for red.
  // Before closing it, the font is taken away and the middle row is probed again, so each call
  // also checks the blank state.
  Ink Draw(bool bold, COLORREF color) {
    TextFormat_RegisterSample();
    HWND sample = CreateWindowEx(0, "Sample", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 40, nullptr,
                                 nullptr, nullptr, nullptr);
    LOGFONT lf{};
    lf.lfHeight = 16;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    std::strcpy(lf.lfFaceName, "Arial");
    SendMessage(sample, kMsgSampleColor, 0, LPARAM(color));
    SendMessage(sample, kMsgSampleFont, 0, reinterpret_cast<LPARAM>(&lf));
    Repaint(sample);
    Ink ink;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 200; ++x) {
        const COLORREF c = Pixel(sample, x, y);
        // Counts only strongly red pixels. Full red passes, but an edge pixel blended half with
        // white, about (255, 128, 128), fails on green and blue, which keeps smoothing from
        // blurring the bounds.
        if (GetRValue(c) > 160 && GetGValue(c) < 90 && GetBValue(c) < 90) {
          ++ink.count;
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
        }
      }
    }
    // No font: the sample is blank.
    SendMessage(sample, kMsgSampleFont, 0, 0);
    Repaint(sample);
    for (int x = 0; x < 200; x += 3) EXPECT_NE(Pixel(sample, x, 20), color);
    DestroyWindow(sample);
    return ink;
  }
};

TEST_F(SampleTest, DrawsTheTextCentredInTheChosenColourAndWeight) {
  const Ink regular = Draw(false, RGB(255, 0, 0));
  const Ink bold = Draw(true, RGB(255, 0, 0));
  // Must come first: with no ink the bounds stay 1000 and -1, and the comparisons below would mean
  // nothing.
  ASSERT_GT(regular.count, 20);
  // Bold needs over a tenth more ink: with 200 regular pixels the bound is 220, so 221 is the
  // least that passes.
  EXPECT_GT(bold.count, regular.count * 11 / 10);
  EXPECT_NEAR((regular.left + regular.right) / 2, 100, 4);
  EXPECT_NEAR((bold.left + bold.right) / 2, 100, 4);
}

}  // namespace
