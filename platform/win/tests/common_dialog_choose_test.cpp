// The colour, font and folder dialogs, each driven by a scripted user: swatches and values,
// custom colours and the hook's messages; faces the drawing layer knows, styles, sizes and
// effects into a LOGFONT; folders browsed within a root, with the caller's callback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_color.h"
#include "platform/win/common_dialog_folder.h"
#include "platform/win/common_dialog_font.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"

namespace fs = std::filesystem;

namespace {

using dialog_test::tap;
using ::testing::Contains;
using ::testing::ElementsAre;

// While a script step runs, the dialog under test is the active window, so steps find it here
// without being handed a handle.
HWND active() { return GetActiveWindow(); }

// Message boxes are answered with OK and their text kept in boxes_, so a refusal by a dialog can
// be checked afterwards and does not stall the script.
class ChooseTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 400);
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The answerer captures this fixture, so it is taken away before the fixture goes.
    set_message_box_answerer(nullptr);
    DialogTest::TearDown();
  }
  void Picture(const char* name) {
    // Painting is normally put off until the queue is empty; forcing it here makes the picture
    // show the dialog's present state.
    UpdateWindow(active());
    const std::string png = dialog_test::png_path(name);
    EXPECT_TRUE(window_save_png(active(), png.c_str()));
  }

  HWND owner_ = nullptr;
  std::vector<std::string> boxes_;
};

// ---- Colour ----

std::vector<std::string> color_hook_heard;
// Registered messages get their number at run time, so the test stores it here before the dialog
// opens and the hook compares against it.
UINT color_ok_message = 0;
int color_refusals = 0;

// Logs what the dialog tells it and steers the dialog in two places: it sets the starting colour
// during initialisation, and it turns down OK while color_refusals is above zero. The log and the
// counter are globals because a hook is a plain function; the test resets them first.
INT_PTR color_hook(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    color_hook_heard.push_back("init " +
                               std::to_string(reinterpret_cast<CHOOSECOLOR*>(lparam)->lCustData));
    // The hook sets the colour the dialog starts with.
    SendMessage(dialog, RegisterWindowMessage(SETRGBSTRING), 0, RGB(1, 2, 3));
    return TRUE;
  }
  if (message == color_ok_message) {
    color_hook_heard.push_back("ok");
    if (color_refusals > 0) {
      --color_refusals;
      // A nonzero answer to the OK message keeps the dialog open. With color_refusals at 1 the
      // first OK is refused and the second goes through.
      return 1;
    }
  }
  return FALSE;
}

// Runs three dialogs on the same record, so each starts from the colour the one before left in
// rgbResult.
TEST_F(ChooseTest, AColourFromASwatchOrTypedValuesAndACustomColour) {
  COLORREF custom[16] = {};
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner_;
  cc.lpCustColors = custom;
  cc.rgbResult = RGB(10, 20, 30);
  cc.Flags = CC_RGBINIT;
  std::string red;
  // The script has to be in place before ChooseColor, which does not return until the dialog
  // closes; the steps run inside its message loop.
  Script({[&] {
    char text[8];
    GetDlgItemText(active(), COLOR_RED, text, sizeof text);
    red = text;
    Picture("color_dialog");
    // Sends the notification a click on the swatch would cause, so the test needs no screen
    // position.
    SendMessage(active(), WM_COMMAND, MAKEWPARAM(COLOR_BASIC_FIRST + 8, BN_CLICKED), 0);  // red
    tap(VK_RETURN);
  }});
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(red, "10");
  EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
  // Typed values, kept as a custom colour.
  Script({[] {
    // Red is still 255 from the first dialog and blue is 0, so typing 200 for green alone gives
    // 255, 200, 0.
    SetDlgItemText(active(), COLOR_GREEN, "200");
    SendMessage(active(), WM_COMMAND, MAKEWPARAM(COLOR_ADD, BN_CLICKED), 0);
    tap(VK_RETURN);
  }});
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(255, 200, 0));
  EXPECT_EQ(custom[0], RGB(255, 200, 0));
  // Cancel changes nothing.
  Script({[] {
    // The colour made here, 255, 200, 9, is added inside the dialog but must not reach rgbResult
    // or custom[0] once Escape closes it.
    SetDlgItemText(active(), COLOR_BLUE, "9");
    SendMessage(active(), WM_COMMAND, MAKEWPARAM(COLOR_ADD, BN_CLICKED), 0);
    tap(VK_ESCAPE);
  }});
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(255, 200, 0));
  EXPECT_EQ(custom[0], RGB(255, 200, 0));
}

TEST_F(ChooseTest, TheColourHookSetsTheColourAndMayRefuseOk) {
  color_hook_heard.clear();
  color_ok_message = RegisterWindowMessage(COLOROKSTRING);
  color_refusals = 1;
  COLORREF custom[16] = {};
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.lpCustColors = custom;
  cc.Flags = CC_ENABLEHOOK;
  cc.lpfnHook = color_hook;
  cc.lCustData = 9;
  // Two Enters are needed: the hook refuses the first and lets the second pass, hence the two "ok"
  // entries below.
  Script({[] { tap(VK_RETURN); }, [] { tap(VK_RETURN); }});
  ASSERT_TRUE(ChooseColor(&cc));
  // CC_RGBINIT is not set, so this colour can have come only from the message the hook sent at
  // initialisation.
  EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
  EXPECT_THAT(color_hook_heard, ElementsAre("init 9", "ok", "ok"));
  // The array of custom colours is required. Without it the call fails, and the error is the one
  // for a bad record.
  cc.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// ---- Font ----

std::vector<std::string> combo_items(HWND dialog, int id) {
  std::vector<std::string> out;
  // CB_GETLBTEXT takes no buffer size, so an item read here has to fit in 64 bytes with its
  // terminator.
  const LRESULT n = SendDlgItemMessage(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[64];
    SendDlgItemMessage(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// Selects the first item that begins with the text, searching from the top because of the -1. A
// selection made by message sends no notification, so CBN_SELCHANGE is sent by hand; without it
// the dialog would not learn of the change.
void select_item(int id, const char* text) {
  SendDlgItemMessage(active(), id, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(text));
  SendMessage(active(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
}

// The record starts as 12 point italic serif and the script changes face, style, size, underline
// and colour, so a field left over from the start would show in the results.
TEST_F(ChooseTest, AFaceStyleSizeAndEffectsBecomeALogfont) {
  LOGFONT lf{};
  std::strcpy(lf.lfFaceName, "Liberation Serif");
  lf.lfHeight = -16;  // 12 points at 96 dots per inch
  lf.lfItalic = 1;
  char style[32] = "";
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner_;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_USESTYLE;
  cf.lpszStyle = style;
  std::vector<std::string> faces;
  std::string size;
  std::string start_style;
  LOGFONT asked{};
  // The starting size and style are read before anything is changed; they show how the dialog
  // turned the LOGFONT into its own fields.
  Script({[&] {
    HWND d = active();
    faces = combo_items(d, cmb1);
    char text[16];
    GetDlgItemText(d, cmb3, text, sizeof text);
    size = text;
    const LRESULT s = SendDlgItemMessage(d, cmb2, CB_GETCURSEL, 0, 0);
    start_style = combo_items(d, cmb2)[static_cast<std::size_t>(s)];
    Picture("font_dialog");
    select_item(cmb1, "Liberation Sans");
    select_item(cmb2, "Bold");
    select_item(cmb3, "20");
    CheckDlgButton(d, chx2, BST_CHECKED);
    select_item(cmb4, "Navy");
    // Asks the open dialog for the font as it stands now, before Enter has copied anything to the
    // caller.
    SendMessage(d, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&asked));
    tap(VK_RETURN);
  }});
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_THAT(faces, Contains("Liberation Sans"));
  EXPECT_EQ(size, "12");
  EXPECT_EQ(start_style, "Italic");
  EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");
  // 20 * 96 / 72 is 26.67, rounded to 27. The minus sign means the height of the characters and
  // not of the whole cell.
  EXPECT_EQ(lf.lfHeight, -27);  // 20 points at 96 dots per inch
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  // The font came in as italic, so picking plain Bold has to clear the flag as well as set the
  // weight.
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfUnderline, 1);
  // iPointSize counts tenths of a point, so 20 points are 200.
  EXPECT_EQ(cf.iPointSize, 200);
  EXPECT_EQ(cf.rgbColors, RGB(0, 0, 128));
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE);
  EXPECT_STREQ(style, "Bold");
  EXPECT_STREQ(asked.lfFaceName, "Liberation Sans");
}

// The three steps belong to one dialog: an unknown face, then a size of 30 against the limit of
// 24, then 9, which is accepted. A later step gets its turn because the refusal before it kept the
// dialog open.
TEST_F(ChooseTest, AnUnknownFaceOrASizeOutsideTheLimitsIsRefused) {
  LOGFONT lf{};
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_FORCEFONTEXIST | CF_LIMITSIZE;
  cf.nSizeMin = 8;
  cf.nSizeMax = 24;
  std::vector<std::string> sizes;
  Script({[&] {
            sizes = combo_items(active(), cmb3);
            SetDlgItemText(active(), cmb1, "No Such Face");
            tap(VK_RETURN);
          },
          [] {
            select_item(cmb1, "Liberation Mono");
            // Dropping the list selection first leaves 30 as typed text, a size the limited list
            // does not offer.
            SendDlgItemMessage(active(), cmb3, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            SetDlgItemText(active(), cmb3, "30");
            tap(VK_RETURN);
          },
          [] {
            SetDlgItemText(active(), cmb3, "9");
            tap(VK_RETURN);
          }});
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_EQ(sizes.front(), "8");
  EXPECT_EQ(sizes.back(), "24");
  // One box for each refusal; the accepted size brings none.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_THAT(boxes_[0], ::testing::HasSubstr("no font with that name"));
  EXPECT_THAT(boxes_[1], ::testing::HasSubstr("between 8 and 24"));
  // The face picked in the second step survived the refusal of its size.
  EXPECT_STREQ(lf.lfFaceName, "Liberation Mono");
  EXPECT_EQ(cf.iPointSize, 90);
  // A maximum of 4 lies below the minimum of 8, so the record itself is refused and no script is
  // needed.
  cf.nSizeMax = 4;
  EXPECT_FALSE(ChooseFont(&cf));
  EXPECT_EQ(CommDlgExtendedError(), CFERR_MAXLESSTHANMIN);
}

// ---- Folder ----

std::vector<std::string> folder_heard;

// What lparam holds depends on the message: an item list when the selection changes, the typed
// text when validation fails. The data argument carries the caller's lParam, 4 in the browsing
// test.
int folder_callback(HWND dialog, UINT message, LPARAM lparam, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    folder_heard.push_back("init " + std::to_string(data));
    SendMessage(dialog, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>("Pick one"));
  }
  if (message == BFFM_SELCHANGED) {
    char path[260];
    SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lparam), path);
    folder_heard.push_back("sel " + fs::path(path).filename().string());
  }
  if (message == BFFM_VALIDATEFAILED) {
    folder_heard.push_back(std::string("bad ") + reinterpret_cast<LPCSTR>(lparam));
    return 1;  // keep the dialog
  }
  return 0;
}

// Adds a small folder tree to browse, Letters and Photos with 1900s inside, and the item list that
// makes it the root of the dialog. The process id in the name keeps test runs at the same time
// apart.
class FolderTest : public ChooseTest {
 protected:
  void SetUp() override {
    ChooseTest::SetUp();
    folder_heard.clear();
    root_ = fs::temp_directory_path() / ("gvx_folder_dialog_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Photos" / "1900s");
    fs::create_directories(root_ / "Letters");
    // The path is resolved after the folders exist, since canonical needs a real path. If the
    // temporary folder is reached through a link, later comparisons would otherwise be between two
    // spellings.
    root_ = fs::canonical(root_);
    root_list_ = ILCreateFromPath(root_.c_str());
  }
  void TearDown() override {
    // The fixture owns this list from ILCreateFromPath and frees it after the test, so a test must
    // not free bi.pidlRoot.
    CoTaskMemFree(root_list_);
    fs::remove_all(root_);
    ChooseTest::TearDown();
  }
  fs::path root_;
  LPITEMIDLIST root_list_ = nullptr;
};

// Goes down two levels with the keyboard and accepts the folder it is in. The callback should hear
// one initialisation and one selection change for each folder opened.
TEST_F(FolderTest, BrowsingDownAndChoosingAFolderWithinTheRoot) {
  char name[260] = "";
  BROWSEINFO bi{};
  bi.hwndOwner = owner_;
  bi.pidlRoot = root_list_;
  bi.pszDisplayName = name;
  bi.lpszTitle = "Choose where the pictures are:";
  bi.ulFlags = BIF_STATUSTEXT;
  bi.lpfn = folder_callback;
  bi.lParam = 4;
  // Taken before any key is pressed, so it shows the list at the root itself.
  std::vector<std::string> top;
  std::string status;
  Script({[&] {
            HWND d = active();
            const LRESULT n = SendDlgItemMessage(d, lst1, LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
              char text[64];
              SendDlgItemMessage(d, lst1, LB_GETTEXT, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(text));
              top.push_back(text);
            }
            char text[64];
            GetDlgItemText(d, stc2, text, sizeof text);
            status = text;
            Picture("folder_dialog");
            SetFocus(GetDlgItem(d, lst1));
            // The list holds [Letters] and [Photos], so End lands on the second.
            tap(VK_END);     // [Photos]
            tap(VK_RETURN);  // opens it
          },
          [] {
            // Below the root the list begins with the way back up, so one step down from Home is
            // the first real folder.
            tap(VK_HOME);    // [..]
            tap(VK_DOWN);    // [1900s]
            tap(VK_RETURN);  // opens it
          },
          [] { SendMessage(active(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }});
  // The list returned belongs to the caller, who frees it once the path has been read.
  LPITEMIDLIST chosen = SHBrowseForFolder(&bi);
  ASSERT_NE(chosen, nullptr);
  char path[260];
  ASSERT_TRUE(SHGetPathFromIDList(chosen, path));
  EXPECT_EQ(std::string(path), (root_ / "Photos" / "1900s").string());
  EXPECT_STREQ(name, "1900s");
  EXPECT_THAT(top, ElementsAre("[Letters]", "[Photos]"));  // no way above the root
  EXPECT_EQ(status, "Pick one");
  EXPECT_THAT(folder_heard, ElementsAre("init 4", "sel Photos", "sel 1900s"));
  CoTaskMemFree(chosen);
}

// Typed names are taken relative to the root. "Nowhere" does not exist, so the callback hears of
// it and answers 1, which keeps the dialog open for the second step's "Letters".
TEST_F(FolderTest, ATypedPathIsCheckedAndCancelGivesNothing) {
  BROWSEINFO bi{};
  bi.pidlRoot = root_list_;
  bi.ulFlags = BIF_EDITBOX | BIF_VALIDATE;
  bi.lpfn = folder_callback;
  Script({[] {
            SetDlgItemText(active(), edt1, "Nowhere");
            SetFocus(GetDlgItem(active(), edt1));
            tap(VK_RETURN);
          },
          [] {
            SetDlgItemText(active(), edt1, "Letters");
            tap(VK_RETURN);
          }});
  LPITEMIDLIST chosen = SHBrowseForFolder(&bi);
  ASSERT_NE(chosen, nullptr);
  char path[260];
  SHGetPathFromIDList(chosen, path);
  EXPECT_EQ(std::string(path), (root_ / "Letters").string());
  EXPECT_THAT(folder_heard, Contains("bad Nowhere"));
  CoTaskMemFree(chosen);
  // Escape gives a null list, and turning a null list into a path is refused too.
  Script({[] { tap(VK_ESCAPE); }});
  EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
  EXPECT_FALSE(SHGetPathFromIDList(nullptr, path));
}

}  // namespace
