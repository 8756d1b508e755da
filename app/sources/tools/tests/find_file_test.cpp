// Finding files over a folder tree made for the test: the walk (links into folders and loops,
// names the code page cannot show, paths too long to list, the current folder left alone, a
// stop from a callback), the Find File dialog over it (a search, Stop in the middle, Open, the
// drive list over stand-in mounts), and the family-file Open dialog's "Find file..." button in
// the real frame opening the file it found.
#include "app/sources/tools/find_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/drives.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;

// The family-file dialogs' "Find file..." button.
constexpr int kIdFindFileButton = 999;

void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// The tree: three family files at three depths, other files beside them, a folder named with an
// ampersand, a link back up (a loop), a link to a folder outside, a name with a byte Windows-1252
// has no character for, and a file whose path is too long for the result.
struct Tree {
  explicit Tree(const fs::path& root) : root(root) {
    Touch(root / "top.gvx");
    Touch(root / "notes.txt");
    Touch(root / "Kin & Co" / "middle.GVX");
    Touch(root / "Kin & Co" / "deeper" / "bottom.gvx");
    Touch(root / "Kin & Co" / "deeper" / "bottom.fbk");
    Touch(root / std::string("bad\x81name.gvx"));
    fs::create_directory_symlink("..", root / "Kin & Co" / "loop");
    Touch(root.parent_path() / "outside" / "away.gvx");
    fs::create_directory_symlink(root.parent_path() / "outside", root / "linked");
    fs::create_symlink(root / "top.gvx", root / "alias.gvx");
    fs::path deep = root / "long";
    while (deep.string().size() < 250) deep /= "aaaaaaaaaa";
    Touch(deep / "toolong.gvx");
  }
  std::set<std::string> Expected() const {
    return {(root / "top.gvx").string(), (root / "alias.gvx").string(),
            (root / "Kin & Co" / "middle.GVX").string(),
            (root / "Kin & Co" / "deeper" / "bottom.gvx").string()};
  }
  fs::path root;
};

std::set<std::string> g_found;
std::vector<std::string> g_folders;
int g_stop_after = 0;

void Collect(HWND*, const char* path) {
  g_found.insert(path);
  if (g_stop_after != 0 && static_cast<int>(g_found.size()) == g_stop_after) FindFile_Stop();
}
void Folder(HWND*, const char* folder) { g_folders.emplace_back(folder); }

class FindFileTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    g_found.clear();
    g_folders.clear();
    g_stop_after = 0;
  }
  std::string Walk(const std::string& start) {
    HWND holder = frame_;
    return std::to_string(FindFile_Walk(&holder, start.c_str(), 0, Collect, Folder));
  }
};

TEST_F(FindFileTest, TheWalkFindsEveryMatchOnceAndLeavesTheCurrentFolder) {
  const Tree tree(fs::path(Path("walk")) / "tree");
  const fs::path before = fs::current_path();
  EXPECT_EQ(Walk((tree.root / "*.gvx").string()), "0");
  EXPECT_EQ(g_found, tree.Expected());
  EXPECT_EQ(fs::current_path(), before);
  // The start folder first, then each folder walked back to.
  ASSERT_FALSE(g_folders.empty());
  EXPECT_EQ(g_folders.front(), tree.root.string());
  for (const std::string& f : g_folders) EXPECT_EQ(f.find("/loop"), std::string::npos) << f;

  // The drive form of the same folder, and an empty pattern that takes every file.
  g_found.clear();
  std::string lettered = "C:" + tree.root.string() + "\\*.*";
  for (char& c : lettered) c = c == '/' ? '\\' : c;
  EXPECT_EQ(Walk(lettered), "0");
  EXPECT_EQ(g_found.count((tree.root / "notes.txt").string()), 1u);
  EXPECT_EQ(g_found.count((tree.root / "Kin & Co" / "deeper" / "bottom.fbk").string()), 1u);
  for (const std::string& f : g_found) EXPECT_LT(f.size(), 260u) << f;

  // A start folder that does not exist finds nothing.
  g_found.clear();
  EXPECT_EQ(Walk((tree.root / "missing" / "*.gvx").string()), "0");
  EXPECT_TRUE(g_found.empty());
}

TEST_F(FindFileTest, AStopFromACallbackEndsTheWalkAtOnce) {
  const Tree tree(fs::path(Path("stop")) / "tree");
  g_stop_after = 2;
  EXPECT_EQ(Walk((tree.root / "*.gvx").string()), "1");
  EXPECT_EQ(g_found.size(), 2u);
}

// Runs the dialog; each step runs when it waits for the user. The dialog's answer.
int RunDialog(HWND parent, std::deque<std::function<void()>> steps, char* result,
              const char* filters = "Family Files (*.gvx)|*.gvx|All Files (*.*)|*.*|") {
  DialogScript user(std::move(steps));
  return FindFile_Box(parent, filters, result);
}

std::vector<std::string> Items(HWND dialog, int id, bool combo) {
  std::vector<std::string> items;
  const auto n =
      static_cast<int>(SendDlgItemMessage(dialog, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[300] = "";
    SendDlgItemMessage(dialog, id, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

std::string FindDlgText(HWND dialog, int id) {
  char text[300] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

TEST_F(FindFileTest, TheDialogSearchesATypedFolderAndOpensTheChosenFile) {
  const Tree tree(fs::path(Path("dialog")) / "tree");
  char result[kFindFilePathSize] = "old";
  std::vector<std::string> listed;
  std::string pattern, count, folder;
  const int answer = RunDialog(frame_,
                               {[&] {
                                  HWND d = GetActiveWindow();
                                  pattern = FindDlgText(d, kFindFileName);
                                  SetDlgItemText(d, kFindFileWhere, tree.root.string().c_str());
                                  PostMessage(d, WM_COMMAND, kFindFileSearch, 0);
                                },
                                [&] {
                                  HWND d = GetActiveWindow();
                                  listed = Items(d, kFindFileFound, false);
                                  count = FindDlgText(d, kFindFileCount);
                                  folder = FindDlgText(d, kFindFileFolder);
                                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kFindFileSearch)));
                                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kFindFileStop)));
                                  SendDlgItemMessage(d, kFindFileFound, LB_SETCURSEL, 1, 0);
                                  PostMessage(d, WM_COMMAND, IDOK, 0);
                                }},
                               result);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(pattern, "*.gvx") << "the first file type's pattern";
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), tree.Expected());
  EXPECT_EQ(count, "4");
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(result, listed[1]);
  EXPECT_EQ(folder.find('&'), std::string::npos) << folder;
  EXPECT_EQ(folder, tree.root.string()) << "the start folder shown last";

  // Cancel: 0 and an empty result.
  std::strcpy(result, "old");
  EXPECT_EQ(RunDialog(frame_, {[] { DialogScript::PressCancel(); }}, result), 0);
  EXPECT_STREQ(result, "");
}

// A list box that asks the dialog to stop once it holds three files, the way a user pressing
// Stop during the search does.
WNDPROC g_list_proc = nullptr;
LRESULT StopAtThree(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = CallWindowProc(g_list_proc, list, message, wparam, lparam);
  if (message == LB_ADDSTRING && SendMessage(list, LB_GETCOUNT, 0, 0) == 3) {
    PostMessage(GetParent(list), WM_COMMAND, kFindFileStop, 0);
  }
  return result;
}

TEST_F(FindFileTest, StopKeepsWhatWasFoundAndGivesTheInputsBack) {
  const fs::path root = fs::path(Path("many")) / "tree";
  for (int f = 0; f < 40; ++f) Touch(root / ("folder" + std::to_string(f)) / "file.gvx");
  char result[kFindFilePathSize] = "";
  std::size_t listed = 0;
  bool inputs = false;
  std::string count;
  RunDialog(frame_,
            {[&] {
               HWND d = GetActiveWindow();
               HWND list = GetDlgItem(d, kFindFileFound);
               g_list_proc = reinterpret_cast<WNDPROC>(
                   SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StopAtThree)));
               SetDlgItemText(d, kFindFileWhere, root.string().c_str());
               PostMessage(d, WM_COMMAND, kFindFileSearch, 0);
             },
             [&] {
               HWND d = GetActiveWindow();
               listed = Items(d, kFindFileFound, false).size();
               count = FindDlgText(d, kFindFileCount);
               inputs = IsWindowEnabled(GetDlgItem(d, kFindFileName)) &&
                        IsWindowEnabled(GetDlgItem(d, kFindFileSearch)) &&
                        !IsWindowEnabled(GetDlgItem(d, kFindFileStop));
               DialogScript::PressCancel();
             }},
            result);
  // The stop is seen at the next folder: at most one more file after the third.
  EXPECT_GE(listed, 3u);
  EXPECT_LE(listed, 4u);
  EXPECT_EQ(count, std::to_string(listed));
  EXPECT_TRUE(inputs);
}

TEST_F(FindFileTest, TheDriveListAndTheDriveGroups) {
  const fs::path usb = fs::path(Path("usb"));
  const fs::path cd = fs::path(Path("cd"));
  Touch(usb / "stick.gvx");
  Touch(cd / "disc.gvx");
  drives_use_mount_table("");
  drives_use_media_folder(usb.string(), -1);
  drives_use_cd_folder(cd.string(), "PHOTOS");
  char result[kFindFilePathSize] = "";
  std::vector<std::string> entries, found;
  std::string selected;
  RunDialog(frame_,
            {[&] {
               HWND d = GetActiveWindow();
               entries = Items(d, kFindFileWhere, true);
               selected = FindDlgText(d, kFindFileWhere);
               // The removable drives alone: the stick, never the CD or the fixed drive.
               SetDlgItemText(d, kFindFileWhere, "All removable drives");
               PostMessage(d, WM_COMMAND, kFindFileSearch, 0);
             },
             [&] {
               found = Items(GetActiveWindow(), kFindFileFound, false);
               DialogScript::PressCancel();
             }},
            result);
  drives_clear_media_folders();
  drives_use_mount_table("");
  ASSERT_GE(entries.size(), 7u);
  EXPECT_TRUE(selected == "C:" || selected.find(") C:") != std::string::npos) << selected;
  const std::vector<std::string> groups(entries.end() - 4, entries.end());
  EXPECT_EQ(groups, (std::vector<std::string>{"All drives", "All removable and fixed drives",
                                              "All fixed drives", "All removable drives"}));
  bool removable = false, cdrom = false;
  for (const std::string& e : entries) {
    removable = removable || e.rfind("(Removable) ", 0) == 0;
    cdrom = cdrom || e.rfind("(CD-ROM) ", 0) == 0;
  }
  EXPECT_TRUE(removable);
  EXPECT_TRUE(cdrom);
  EXPECT_EQ(found, (std::vector<std::string>{(usb / "stick.gvx").string()}));
}

// The child window of the system dialog that holds the button.
HWND FindButton(HWND parent, int id) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id && GetWindow(child, GW_CHILD) == nullptr) return child;
    if (HWND inner = FindButton(child, id)) return inner;
  }
  return nullptr;
}

TEST_F(FindFileTest, FileOpenFindsAFamilyFileAndOpensIt) {
  const fs::path folder = fs::path(Path("found")) / "Family & Friends";
  fs::create_directories(folder);
  const std::string path = (folder / "Ancestors.gvx").string();
  MakeFile(path, 1);  // with somebody in it: an empty file opens on the start-tree wizard
  bool clicked = false;
  {
    DialogScript user({[&] {
                         HWND button = FindButton(GetActiveWindow(), kIdFindFileButton);
                         ASSERT_NE(button, nullptr) << "the Open dialog has no Find File button";
                         clicked = true;
                         PostMessage(GetParent(button), WM_COMMAND, kIdFindFileButton,
                                     reinterpret_cast<LPARAM>(button));
                       },
                       [&] {
                         HWND d = GetActiveWindow();
                         SetDlgItemText(d, kFindFileWhere, folder.parent_path().string().c_str());
                         PostMessage(d, WM_COMMAND, kFindFileSearch, 0);
                       },
                       [] { DialogScript::PressOk(); }, DialogScript::Nothing});
    Choose(101);
  }
  EXPECT_TRUE(clicked);
  ASSERT_NE(State().current.file, nullptr) << "no family file was opened";
  EXPECT_EQ(fs::path(State().current.file_path.data()).filename(), "Ancestors.gvx");
}

}  // namespace
