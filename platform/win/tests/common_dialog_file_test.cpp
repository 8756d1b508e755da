// The open and save dialogs driven by a scripted user over a folder of test files: names typed
// and confirmed, folders browsed, filters changed, the flags' checks and their questions, both
// kinds of hook with their refusals, the caller's templates, and the errors.
#include "platform/win/common_dialog_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/le_bytes.h"
#include "platform/win/combo_box.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"

namespace fs = std::filesystem;

namespace {

using dialog_test::tap;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Replaces the name field's text and presses Enter.
void enter_name(const char* name) {
  // The field is emptied first because typed characters are inserted into what is there; the focus
  // is needed because they go to the focused control, as a user's would.
  SetDlgItemText(GetActiveWindow(), edt1, "");
  SetFocus(GetDlgItem(GetActiveWindow(), edt1));
  input_type_text(name);
  tap(VK_RETURN);
}

// Reads the file list as the dialog shows it, folders in brackets included. LB_GETTEXT takes no
// buffer size, so an entry has to fit in 256 bytes.
std::vector<std::string> list_items(HWND dialog) {
  std::vector<std::string> out;
  HWND list = GetDlgItem(dialog, lst1);
  const LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[256];
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// What the hooks heard.
std::vector<std::string> heard;
// How many more choices the hooks turn down. Both hooks use it and count it down, and SetUp puts
// it back to zero.
int refusals_left = 0;
UINT fileok_message = 0;

// The hook of the explorer style gets a child window of its own, so the dialog proper is
// GetParent(child) and questions such as CDM_GETSPEC go there. The dialog's events come as
// WM_NOTIFY with an OFNOTIFY; each one handled leaves a line in heard for the tests to compare.
INT_PTR explorer_hook(HWND child, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    heard.push_back("init " + std::to_string(reinterpret_cast<OPENFILENAME*>(lparam)->lCustData));
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    const auto* n = reinterpret_cast<const OFNOTIFY*>(lparam);
    switch (n->hdr.code) {
      case CDN_INITDONE:
        heard.push_back("initdone");
        break;
      case CDN_SELCHANGE: {
        char spec[64];
        SendMessage(GetParent(child), CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
        heard.push_back(std::string("selchange ") + spec);
        break;
      }
      case CDN_FOLDERCHANGE: {
        char folder[512];
        SendMessage(GetParent(child), CDM_GETFOLDERPATH, sizeof folder,
                    reinterpret_cast<LPARAM>(folder));
        // Logs the last part alone, because the folder above it differs from run to run.
        heard.push_back("folder " + fs::path(folder).filename().string());
        break;
      }
      case CDN_TYPECHANGE:
        // The record already holds the new filter index when this notice comes. The hook then
        // makes "txt" the default extension, which a later name typed without one picks up.
        heard.push_back("type " + std::to_string(n->lpOFN->nFilterIndex));
        SendMessage(GetParent(child), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>("txt"));
        break;
      case CDN_FILEOK:
        // By now lpstrFile holds the full path with any default extension added, so "smith" is
        // logged as smith.gvx.
        heard.push_back(std::string("fileok ") + fs::path(n->lpOFN->lpstrFile).filename().string());
        if (refusals_left > 0) {
          --refusals_left;
          // The refusal as the program's hook gives it: the result in the message result,
          // and the focus back to the name field.
          SetWindowLongPtr(child, DWLP_MSGRESULT, 1);
          PostMessage(GetParent(child), WM_NEXTDLGCTL,
                      reinterpret_cast<WPARAM>(GetDlgItem(GetParent(child), edt1)), TRUE);
          // TRUE tells the dialog manager to take the answer from DWLP_MSGRESULT. With FALSE the
          // refusal stored there would not count.
          return TRUE;
        }
        break;
      default:
        break;
    }
    return FALSE;
  }
  // The registered message follows CDN_FILEOK, and only when that was not refused; the refusal
  // test relies on this order.
  if (message == fileok_message) heard.push_back("fileokstring");
  return FALSE;
}

// The older style hands the hook the dialog's own messages and handle, so edt1 is found directly
// and not through a parent. There are no notices: the final check comes as the registered message,
// and the return value is the answer.
INT_PTR old_hook(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    heard.push_back("init " + std::to_string(reinterpret_cast<OPENFILENAME*>(lparam)->lCustData));
    heard.push_back(std::string("own dialog ") +
                    (GetDlgItem(dialog, edt1) != nullptr ? "yes" : "no"));
    return TRUE;
  }
  if (message == fileok_message) {
    heard.push_back(
        "fileokstring " +
        fs::path(reinterpret_cast<OPENFILENAME*>(lparam)->lpstrFile).filename().string());
    if (refusals_left > 0) {
      --refusals_left;
      // Nonzero refuses the name and leaves the dialog open.
      return 1;
    }
  }
  return FALSE;
}

// Sets up a folder of test files, a complete OPENFILENAME for the explorer style, and an answerer
// for the dialog's questions. A test changes the few fields it is about, sets a script and makes
// the call. ofn_ points into the members file_, title_ and initial_, which therefore have to
// outlive the calls.
class FileDialogTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The hooks write to globals, so these are cleared to keep one test's log out of the next.
    heard.clear();
    refusals_left = 0;
    fileok_message = RegisterWindowMessage(FILEOKSTRING);
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      // Read at the moment of the question, so a script step can change the answer halfway through
      // a dialog.
      return box_answer_;
    });
    std::error_code ec;
    // Remembered because a test may let the dialog change the current folder of the whole process.
    old_cwd_ = fs::current_path(ec);
    root_ = fs::temp_directory_path() / ("gvx_file_dialog_" + std::to_string(getpid()));
    fs::remove_all(root_, ec);
    fs::create_directories(root_ / "kids");
    fs::create_directories(root_ / "empty");
    // Two names match *.gvx, one of them in capitals, so the filter's disregard for case is tested
    // along with its choice.
    for (const char* f : {"smith.gvx", "jones.ged", "notes.txt", "Brown.GVX", "kids/child.gvx"}) {
      std::ofstream(root_ / f) << "x";
    }
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 400);
    ofn_.lStructSize = sizeof ofn_;
    ofn_.hwndOwner = owner_;
    // Pairs of label and pattern, each ended by a NUL. The literal's own terminator after the last
    // one makes the double NUL that ends the list.
    ofn_.lpstrFilter = "Family files (*.gvx)\0*.gvx\0GEDCOM (*.ged)\0*.ged\0All files\0*.*\0";
    // Counted from 1, so this is the *.gvx filter.
    ofn_.nFilterIndex = 1;
    // The buffer is input as well as output: what it holds is the name the dialog starts with, so
    // it must be a finished string before the call.
    file_[0] = '\0';
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = sizeof title_;
    initial_ = root_.string();
    ofn_.lpstrInitialDir = initial_.c_str();
    ofn_.lpstrDefExt = "gvx";
    ofn_.lCustData = 77;
    ofn_.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
    ofn_.lpfnHook = explorer_hook;
  }
  void TearDown() override {
    std::error_code ec;
    // Goes back before the test folder is removed, as the process may be standing in kids, and the
    // next test should not start in a deleted folder.
    fs::current_path(old_cwd_, ec);
    fs::remove_all(root_, ec);
    set_message_box_answerer(nullptr);
    DialogTest::TearDown();
  }
  // Each time the dialog's loop runs dry, the next step runs; a script that runs out cancels
  // the dialog and fails the test.
  std::string Chosen() const { return std::string(file_); }

  fs::path root_;
  fs::path old_cwd_;
  std::string initial_;
  HWND owner_ = nullptr;
  OPENFILENAME ofn_{};
  char file_[512];
  char title_[64];
  std::vector<std::string> boxes_;
  // No by default, so a test that expects an overwrite has to say so.
  int box_answer_ = IDNO;
};

// One accepted choice from start to end: the list as first shown, the fields filled in the record,
// and the order in which the hook was told.
TEST_F(FileDialogTest, ATypedNameGetsTheDefaultExtensionAndTheHookHearsEveryStep) {
  std::vector<std::string> shown;
  Script({[&] {
    shown = list_items(GetActiveWindow());
    enter_name("smith");
  }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(Chosen(), (root_ / "smith.gvx").string());
  EXPECT_STREQ(title_, "smith.gvx");
  // nFileOffset and nFileExtension are indexes into file_, to the first character of the name and
  // to the one after its dot.
  EXPECT_EQ(std::string(file_ + ofn_.nFileOffset), "smith.gvx");
  EXPECT_EQ(std::string(file_ + ofn_.nFileExtension), "gvx");
  EXPECT_EQ(ofn_.nFilterIndex, 1u);
  // Folders first, then the files of the first filter, without regard to case.
  EXPECT_THAT(shown, ElementsAre("[..]", "[empty]", "[kids]", "Brown.GVX", "smith.gvx"));
  EXPECT_THAT(heard, ElementsAre("init 77", "initdone", "fileok smith.gvx", "fileokstring"));
  // Just the owner is left, so the dialog has destroyed its window.
  EXPECT_EQ(dialog_test::window_top_levels_count(), 1);
}

// Both names exist, so the refusal comes from the hook alone. The second step runs in the same
// dialog, which is why "init 77" appears once.
TEST_F(FileDialogTest, TheHooksRefusalKeepsTheDialogOpenForAnotherName) {
  refusals_left = 1;
  Script({[] { enter_name("jones.ged"); }, [] { enter_name("smith.gvx"); }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(Chosen(), (root_ / "smith.gvx").string());
  EXPECT_THAT(heard, ElementsAre("init 77", "initdone", "fileok jones.ged", "fileok smith.gvx",
                                 "fileokstring"));
  // Nothing is left over, so the second name was really needed.
  EXPECT_TRUE(script_.empty());
}

// A folder's name typed with Enter opens that folder and does not end the dialog. The steps go
// into kids, back up through the list, and then give a path with a folder in it, which is taken
// from the folder shown.
TEST_F(FileDialogTest, BrowsingIntoAFolderByNameAndByTheList) {
  std::vector<std::string> inside;
  Script({[] { enter_name("kids"); },
          [&] {
            inside = list_items(GetActiveWindow());
            // Back up with the list: "[..]" is the first item.
            HWND list = GetDlgItem(GetActiveWindow(), lst1);
            SetFocus(list);
            tap(VK_HOME);
            tap(VK_RETURN);  // Enter on a folder of the list opens it
          },
          [] { enter_name("kids/child"); }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(Chosen(), (root_ / "kids" / "child.gvx").string());
  EXPECT_THAT(inside, ElementsAre("[..]", "child.gvx"));
  EXPECT_THAT(heard, Contains("folder kids"));
  EXPECT_THAT(heard, Contains("folder " + root_.filename().string()));
}

TEST_F(FileDialogTest, ChoosingInTheListFillsTheNameAndTellsTheHook) {
  Script({[] {
            HWND list = GetDlgItem(GetActiveWindow(), lst1);
            SetFocus(list);
            // Under the first filter the list ends with smith.gvx, so End selects a file and not a
            // folder.
            tap(VK_END);  // smith.gvx, the last item
          },
          [] { tap(VK_RETURN); }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(Chosen(), (root_ / "smith.gvx").string());
  EXPECT_THAT(heard, Contains("selchange smith.gvx"));
}

// Moving the selection of the type box refills the list and tells the hook, whose answer turns
// "notes" into notes.txt.
TEST_F(FileDialogTest, AnotherTypeFiltersTheListAndTheHookMayChangeTheDefaultExtension) {
  std::vector<std::string> shown;
  Script({[] {
            HWND types = GetDlgItem(GetActiveWindow(), cmb1);
            SetFocus(types);
            tap(VK_DOWN);  // GEDCOM
          },
          [&] {
            shown = list_items(GetActiveWindow());
            enter_name("notes");  // the hook made "txt" the default extension
          }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_THAT(shown, ElementsAre("[..]", "[empty]", "[kids]", "jones.ged"));
  EXPECT_EQ(Chosen(), (root_ / "notes.txt").string());
  EXPECT_EQ(ofn_.nFilterIndex, 2u);
  EXPECT_THAT(heard, Contains("type 2"));
  // The flag is expected even though the hook made "txt" the default, since the record's
  // lpstrDefExt still says gvx.
  EXPECT_TRUE(ofn_.Flags & OFN_EXTENSIONDIFFERENT);
}

// A name with a wildcard is not a choice: the dialog stays open and lists what matches, with the
// folders still shown.
TEST_F(FileDialogTest, AWildcardNameBecomesTheFilter) {
  std::vector<std::string> shown;
  Script({[] { enter_name("*.txt"); },
          [&] {
            shown = list_items(GetActiveWindow());
            tap(VK_ESCAPE);
          }});
  EXPECT_FALSE(GetOpenFileName(&ofn_));
  // Zero tells a cancelled dialog from one that failed, as both return FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_THAT(shown, ElementsAre("[..]", "[empty]", "[kids]", "notes.txt"));
}

// The default extension is added before the file is looked for, so the first question names
// missing.gvx. Both checks come before the hook is asked, and the dialog stays open after each
// until Escape ends it.
TEST_F(FileDialogTest, AFileThatMustExistOrAPathThatMustExistIsCheckedFirst) {
  ofn_.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  Script(
      {[] { enter_name("missing"); }, [] { enter_name("nowhere/x.gvx"); }, [] { tap(VK_ESCAPE); }});
  EXPECT_FALSE(GetOpenFileName(&ofn_));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_THAT(boxes_[0], HasSubstr("missing.gvx\nFile not found."));
  EXPECT_THAT(boxes_[1], HasSubstr("Path does not exist."));
  // The hook heard of neither name.
  EXPECT_THAT(heard, ElementsAre("init 77", "initdone"));
}

// The same name is given twice: the No to the first question returns to the dialog, the Yes to the
// second accepts the name.
TEST_F(FileDialogTest, SavingOverAFileAsksFirst) {
  ofn_.Flags |= OFN_OVERWRITEPROMPT;
  box_answer_ = IDNO;
  Script({[] { enter_name("smith"); },
          [this] {
            box_answer_ = IDYES;
            enter_name("smith");
          }});
  ASSERT_TRUE(GetSaveFileName(&ofn_));
  EXPECT_EQ(Chosen(), (root_ / "smith.gvx").string());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_THAT(boxes_[0], HasSubstr("smith.gvx already exists."));
  // A new name is not asked about, and a save adds the extension even to an existing plain name.
  boxes_.clear();
  Script({[] { enter_name("newfile"); }});
  ASSERT_TRUE(GetSaveFileName(&ofn_));
  EXPECT_EQ(Chosen(), (root_ / "newfile.gvx").string());
  EXPECT_TRUE(boxes_.empty());
}

// Makes the same choice with and without OFN_NOCHANGEDIR, so the flag is the one difference
// between the two results.
TEST_F(FileDialogTest, TheCurrentFolderFollowsTheChoiceUnlessAskedNotTo) {
  Script({[] { enter_name("kids/child"); }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(fs::current_path(), old_cwd_);
  ofn_.Flags &= ~OFN_NOCHANGEDIR;
  // Empties the name left by the first call, which would otherwise be the starting name of the
  // second.
  file_[0] = '\0';
  Script({[] { enter_name("kids/child"); }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  // The system reports the current folder with links resolved, so the expected path is resolved
  // too.
  EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "kids"));
}

// The choice itself is valid but does not fit in 8 bytes. The call then fails and puts the size
// needed, terminator included, in the first two bytes of the buffer, low byte first. For
// /tmp/gvx_file_dialog_123/smith.gvx, 34 characters, that would be 35.
TEST_F(FileDialogTest, APathTooLongForTheBufferFailsWithItsSize) {
  ofn_.nMaxFile = 8;
  Script({[] { enter_name("smith"); }});
  EXPECT_FALSE(GetOpenFileName(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  const std::size_t need = (root_ / "smith.gvx").string().size() + 1;
  EXPECT_EQ(Le_Get16(reinterpret_cast<const unsigned char*>(file_)), need);
}

TEST_F(FileDialogTest, AnOldStyleHookSeesTheDialogsOwnMessagesAndRefusesByItsAnswer) {
  // Assigned and not added to, so OFN_EXPLORER goes and the hook is treated in the older way.
  ofn_.Flags = OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
  ofn_.lpfnHook = old_hook;
  refusals_left = 1;
  Script({[] { enter_name("smith"); }, [] { enter_name("jones.ged"); }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(Chosen(), (root_ / "jones.ged").string());
  EXPECT_THAT(heard, ElementsAre("init 77", "own dialog yes", "fileokstring smith.gvx",
                                 "fileokstring jones.ged"));
}

// Without OFN_EXPLORER the template is the dialog, not a child inside it. It must carry the
// standard controls under their usual numbers, since enter_name still looks for edt1; control 101
// is the template's own and shows that it was used.
TEST_F(FileDialogTest, AnOldStyleTemplateReplacesTheWholeDialog) {
  ofn_.Flags = OFN_ENABLETEMPLATE | OFN_NOCHANGEDIR;
  ofn_.hInstance = GetModuleHandle(nullptr);
  ofn_.lpTemplateName = "OLDOPEN";
  std::string caption;
  bool extra = false;
  Script({[&] {
    HWND d = GetActiveWindow();
    char text[64];
    GetWindowText(d, text, sizeof text);
    caption = text;
    extra = GetDlgItem(d, 101) != nullptr;
    enter_name("smith");
  }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(caption, "Open");  // the title the dialog gives; the template's controls stay
  EXPECT_TRUE(extra);
}

// In the explorer style the template becomes a child window. Where it goes depends on the
// template, so one of each kind is measured: its control 300 must lie under the name field, and in
// the other its control 100 must lie to the left of it.
TEST_F(FileDialogTest, AnExplorerChildGoesBelowTheStandardControlsOrAroundThem) {
  ofn_.Flags |= OFN_ENABLETEMPLATE;
  ofn_.hInstance = GetModuleHandle(nullptr);
  ofn_.lpTemplateName = "CHILDBELOW";
  RECT name_field{};
  RECT own{};
  Script({[&] {
    HWND d = GetActiveWindow();
    GetWindowRect(GetDlgItem(d, edt1), &name_field);
    // The child has no known handle or number here, so the dialog's children are walked until one
    // turns out to contain the template's control.
    HWND child = GetWindow(d, GW_CHILD);
    while (child != nullptr && GetDlgItem(child, 300) == nullptr)
      child = GetWindow(child, GW_HWNDNEXT);
    // A failed ASSERT leaves just this step, not the test; the dialog is then cancelled because
    // the script has run out.
    ASSERT_NE(child, nullptr);
    GetWindowRect(GetDlgItem(child, 300), &own);
    const std::string png = dialog_test::png_path("file_dialog");
    UpdateWindow(d);
    EXPECT_TRUE(window_save_png(d, png.c_str()));
    enter_name("smith");
  }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_GT(own.top, name_field.bottom);

  ofn_.lpTemplateName = "CHILDAROUND";
  RECT button{};
  Script({[&] {
    HWND d = GetActiveWindow();
    GetWindowRect(GetDlgItem(d, edt1), &name_field);
    HWND child = GetWindow(d, GW_CHILD);
    while (child != nullptr && GetDlgItem(child, 100) == nullptr)
      child = GetWindow(child, GW_HWNDNEXT);
    ASSERT_NE(child, nullptr);
    // Both rectangles are in screen coordinates, so they compare directly although the controls
    // have different parents.
    GetWindowRect(GetDlgItem(child, 100), &button);
    enter_name("smith");
  }});
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_LT(button.right, name_field.left);  // the standard controls moved right of the button
}

// Each case starts from the fixture's good record and spoils one thing, so the error can have one
// cause. No script is set, because the calls must fail without waiting for a user.
TEST_F(FileDialogTest, BadRecordsAndMissingTemplatesAreRefusedWithTheirErrors) {
  OPENFILENAME bad = ofn_;
  bad.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  bad = ofn_;
  // OFN_ENABLEHOOK is still set from the fixture, so a null hook contradicts the flags.
  bad.lpfnHook = nullptr;
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
  bad = ofn_;
  bad.Flags |= OFN_ENABLETEMPLATE;
  bad.hInstance = GetModuleHandle(nullptr);
  bad.lpTemplateName = "NOSUCHTEMPLATE";
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
  // The template's name is still the unknown one, yet the error changes: the missing instance is
  // reported ahead of the failed search.
  bad.hInstance = nullptr;
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHINSTANCE);
  // The owner alone remains, so no failed call left a half-made dialog behind.
  EXPECT_EQ(dialog_test::window_top_levels_count(), 1);
}

// The result is 0 when the title fits, the size needed when it does not, and negative for a name
// that is no file name. "smith.gvx" has 9 characters and a terminator, hence 10 for the buffer of
// 4.
TEST(FileTitle, TheNameAfterTheLastSlash) {
  char buffer[16];
  EXPECT_EQ(GetFileTitle("/home/a/smith.gvx", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "smith.gvx");
  EXPECT_EQ(GetFileTitle("/home/a/smith.gvx", buffer, 4), 10);
  EXPECT_EQ(GetFileTitle("", buffer, sizeof buffer), -1);
}

}  // namespace
