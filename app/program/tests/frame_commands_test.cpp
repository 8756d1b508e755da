// The frame's own commands driven through the real frame: every view command reaching the view
// creator with its view number, with the refusals of read-only files and CD trees; the Books
// command's three roads; the scrapbook's mode; the maintenance keys (the file check through its
// dialog on a damaged file, locale sorting switched off and on with the name order read back,
// the counters, the couples count, the self-test that never runs in the program, the CD writer
// started with an argument vector); and the commands whose subsystem is missing staying silent.
#include "app/program/frame/frame_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/names/prefs_locale.h"
#include "app/names/stored_name.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_fields.h"
#include "app/records/name_index.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace fs = std::filesystem;

namespace {

int books = 0;
int new_book_dialogs = 0;

class FrameCommandsTest : public FrameFixture {
 protected:
  void AddHooks(ShellHooks& hooks) override {
    books = 0;
    new_book_dialogs = 0;
    hooks.commands.Book_Count = [](FamilyFile*) { return books; };
    // The New Book dialog the frame opens is counted and cancelled.
    headless_set_idle_handler([] {
      HWND dialog = GetActiveWindow();
      char caption[64] = {};
      GetWindowText(dialog, caption, sizeof caption);
      if (std::string(caption) != "New Book") return;
      ++new_book_dialogs;
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    FrameFixture::TearDown();
  }
  void OpenPeople(bool read_only = false) {
    const std::string path = Path("People.gvx");
    MakeFile(path, 4, 1);
    OpenFile(path, read_only);
    Frame_SetSelection(frame_, 1, 0);
  }
  std::vector<std::uint32_t> NameOrder() {
    FamilyFile* file = State().current.file;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t p = 0; p < NameIndex_GetCount(file, 0); ++p) {
      int kind = 0;
      ids.push_back(NameIndex_GetAt(file, p, 0, &kind));
    }
    return ids;
  }
};

TEST_F(FrameCommandsTest, EveryViewCommandReachesTheCreatorWithItsViewNumber) {
  OpenPeople();
  const struct {
    int command;
    int kind;
  } cases[] = {
      {201, 2},  {202, 3},  {203, 4},  {204, 5},  {205, 6},  {206, 7},  {207, 8},  {208, 9},
      {209, 10}, {211, 41}, {219, 22}, {220, 24}, {224, 28}, {228, 32}, {236, 33}, {237, 34},
      {238, 52}, {239, 44}, {240, 45}, {241, 41}, {242, 42}, {243, 43}, {244, 46}, {246, 53},
      {247, 51}, {248, 9},  {249, 35}, {390, 13}, {393, 16}, {396, 19}, {412, 47}, {413, 48},
      {414, 49}, {418, 54}, {419, 55}, {420, 56}, {421, 57}, {422, 58}, {423, 59}, {428, 61},
      {433, 12}, {397, 16}, {398, 19},
  };
  // 397 and 398 go back to the last facts pages shown (16 and 19 by then).
  for (const auto& c : cases) {
    created_kind_ = 0;
    Frame_SetSelection(frame_, 1, 0);
    Command(c.command);
    EXPECT_EQ(created_kind_, c.kind) << c.command;
    EXPECT_EQ(State().view, c.kind) << c.command;
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(FrameCommandsTest, ReadOnlyFilesAndCdTreesRefuseTheirViewsWithTheirMessage) {
  OpenPeople(true);
  const int before = State().view;
  const struct {
    int command;
    unsigned message;
    const char* name;
  } read_only[] = {
      {238, 5187, nullptr}, {421, 5187, nullptr}, {422, 5187, nullptr}, {420, 5187, "map"}};
  for (const auto& c : read_only) {
    boxes_.clear();
    created_count_ = 0;
    Command(c.command);
    EXPECT_EQ(created_count_, 0) << c.command;
    EXPECT_EQ(State().view, before) << c.command;
    ASSERT_EQ(boxes_.size(), 1u) << c.command;
  }
  // The Kithseek report names itself in the message.
  boxes_.clear();
  Command(238);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(String_Load(1248 + 52)), std::string::npos) << boxes_[0];
  // Books on a read-only file: no New Book dialog, message 4768.
  boxes_.clear();
  Command(210);
  EXPECT_EQ(new_book_dialogs, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], String_Load(4768));
}

TEST_F(FrameCommandsTest, ACdTreeRefusesTheKithseekViewsAndBooks) {
  OpenPeople();
  State().current.cd_tree_mode = true;
  boxes_.clear();
  created_count_ = 0;
  Command(422);
  EXPECT_EQ(created_count_, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(String_Load(1248 + 58)), std::string::npos);
  // The Kithseek Center, greyed in the menu there, is refused by its key or button too.
  Command(421);
  EXPECT_EQ(created_count_, 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[1].find(String_Load(1248 + 57)), std::string::npos);
  Command(210);
  EXPECT_EQ(new_book_dialogs, 0);
  EXPECT_EQ(boxes_.back(), String_Load(4769));
  State().current.cd_tree_mode = false;
}

TEST_F(FrameCommandsTest, BooksShowsTheBooksOrOffersANewOne) {
  OpenPeople();
  Command(210);  // no books, writable: the New Book dialog
  EXPECT_EQ(new_book_dialogs, 1);
  EXPECT_NE(State().view, kViewKindBooksWindow);
  books = 2;
  Command(210);
  EXPECT_EQ(new_book_dialogs, 1);
  EXPECT_EQ(State().view, kViewKindBooksWindow);
}

TEST_F(FrameCommandsTest, TheScrapbookTakesItsCommandsWhenShownAndStartsInTheModeAsked) {
  OpenPeople();
  FrameViewSettings& settings = *Frame_GetViewSettings(frame_);
  Command(618);
  EXPECT_EQ(State().view, kViewKindScrapbook);
  EXPECT_TRUE(settings.scrapbook_mode);
  // Shown: 619 goes to the scrapbook, the flag stays.
  heard_.clear();
  Command(619);
  EXPECT_TRUE(settings.scrapbook_mode);
  ASSERT_FALSE(heard_.empty());
  EXPECT_EQ(heard_.back().message, WM_COMMAND);
  EXPECT_EQ(LOWORD(heard_.back().wparam), 619);
  // From another view, 218 starts the marriage mode when the view is on a marriage.
  Command(201);
  view_answers_[kMsgViewOnMarriage] = 1;
  Command(218);
  EXPECT_EQ(State().view, kViewKindScrapbook);
  EXPECT_FALSE(settings.scrapbook_mode);
}

TEST_F(FrameCommandsTest, TheFileCheckKeyRunsTheCheckerOnADamagedFileAndReportsItsCode) {
  OpenPeople();
  FamilyFile* file = State().current.file;
  // A byte of the general data that must be zero.
  DB_Image(file)[4990] = 1;
  DB_Commit(file);
  std::vector<std::string> shown;
  int waits = 0;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (++waits > 10) {
      ADD_FAILURE() << "the check dialog did not end";
      EndDialog(dialog, IDCANCEL);
      return;
    }
    if (waits == 1) {
      SendMessage(dialog, WM_COMMAND, kCheckStartItem, 0);
      const LRESULT count = SendDlgItemMessage(dialog, kCheckListItem, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        char text[256] = {};
        SendDlgItemMessage(dialog, kCheckListItem, LB_GETTEXT, WPARAM(i), LPARAM(text));
        shown.push_back(text);
      }
    } else {
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    }
  });
  Command(705);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"1\t62020\tNon zero byte in DBGEN", "Done"}));
  // Within the program, the same check answers query 2 of message 8193: 0, it found something.
  EXPECT_EQ(SendMessage(frame_, kMsgFrameOutsideCheck, 2, 0), 0);
}

TEST_F(FrameCommandsTest, TheCheckAsksFirstWhileAKithseekReportIsShown) {
  OpenPeople();
  ShowView(kViewKindKithseekReport);
  answers_ = {IDNO};
  int dialogs = 0;
  headless_set_idle_handler([&] {
    ++dialogs;
    EndDialog(GetActiveWindow(), IDCANCEL);
  });
  Command(705);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(dialogs, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(String_Load(1248 + kViewKindKithseekReport)), std::string::npos)
      << boxes_[0];
}

TEST_F(FrameCommandsTest, LocaleSortingSwitchedOffAndOnRebuildsTheNameOrder) {
  OpenPeople();
  FamilyFile* file = State().current.file;
  const char* names[] = {"Ann Devries", "Ann deVries", "Ann O'Neil", "Ann O-Neil"};
  for (std::uint32_t i = 0; i < 4; ++i) {
    StoredName name{};
    Name_Parse(&name, names[i]);
    Ind_SetName(file, i + 1, IND_NAME, name.bytes);
  }
  ASSERT_EQ(Prefs_GetLocaleSort(file), 1);
  const std::vector<std::uint32_t> by_locale = NameOrder();
  Command(708);  // Ctrl+Alt+Shift+F9
  EXPECT_EQ(Prefs_GetLocaleSort(file), 0);
  const std::vector<std::uint32_t> by_keys = NameOrder();
  EXPECT_TRUE(Index_CheckAll(file, 0));
  Command(700);  // Ctrl+Alt+Shift+Backspace
  EXPECT_EQ(Prefs_GetLocaleSort(file), 1);
  EXPECT_EQ(NameOrder(), by_locale);
  EXPECT_TRUE(Index_CheckAll(file, 0));
  // The collation and the folded keys order these names differently.
  EXPECT_NE(by_locale, by_keys);
}

TEST_F(FrameCommandsTest, MaintenanceKeysThatNeedNoFileAndThoseThatDo) {
  // Without a file: 712 does nothing, 715 greets, the rest wait for a file.
  for (int id : {700, 701, 704, 705, 707, 708, 709, 711, 712, 713, 716}) {
    Command(id);
    EXPECT_TRUE(boxes_.empty()) << id;
  }
  Command(715);
  EXPECT_EQ(boxes_.size(), 1u);
  OpenPeople();
  boxes_.clear();
  Command(704);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("File format version: 36"), std::string::npos) << boxes_[0];
  // The couples count: one couple of two people without parents shares no ancestor.
  boxes_.clear();
  Command(709);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "RNQ: 0 / 4");
}

// The seeded run itself on the real Family Page is the Family Page's own test (random_edit_test).
TEST_F(FrameCommandsTest, TheSelfTestNeedsASeedAndNeverRunsOnATree) {
  OpenPeople();
  const fs::path log = dir_ / "People.STS";
  Command(706);  // no seed: nothing happens to the file
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(fs::exists(log));
  Ini_PutInt("RandomEdit", "Seed", 5);
  Ini_PutInt("RandomEdit", "Operations", 1);
  ShowView(3);
  Command(706);  // a tree is no place for it
  Ini_PutString("RandomEdit", nullptr, nullptr);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(FrameCommandsTest, TheCdWriterStartsWithItsArgumentsAndNoShell) {
  // A writer that records its arguments, one a line; a path with a blank and a quote must reach
  // it whole, and nothing is split or run by a shell.
  const fs::path bin = dir_ / "bin dir";
  fs::create_directories(bin);
  const fs::path program = bin / "gvxr";
  const fs::path record = dir_ / "args.txt";
  {
    std::ofstream out(program);
    out << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << record.string() << "'\n";
  }
  fs::permissions(program, fs::perms::owner_all);
  frame_set_cd_writer_program(program.string().c_str());
  Command(717);  // needs no family file
  for (int i = 0; i < 200 && !fs::exists(record); ++i) Sleep(10);
  frame_set_cd_writer_program("");
  Sleep(50);
  std::ifstream in(record);
  std::string line;
  std::vector<std::string> args;
  while (std::getline(in, line)) args.push_back(line);
  EXPECT_EQ(args, std::vector<std::string>{"/ENUM"});
}

TEST_F(FrameCommandsTest, CommandsOfSubsystemsNotInTheProgramStaySilent) {
  OpenPeople();
  const int view = State().view;
  // The Date Calculator (267), the Soundex Calculator (266), Find Individual (125), the
  // Relationship Calculator (265), Preferences (330), Export View's file name (658-661), the
  // master-source editor (133), Check Spelling (135), Find Error (126), Play Scrapbook (215) and
  // the scrapbook's batch print (608), Find and Replace (654, 655) and Create New To Do Item (138)
  // are in the program and open their dialogs.
  for (int id : {132, 609, 677}) {
    Command(id);
    EXPECT_TRUE(boxes_.empty()) << id;
    EXPECT_EQ(State().view, view) << id;
    EXPECT_NE(Frame_GetViewWnd(frame_), nullptr) << id;
  }
}

TEST_F(FrameCommandsTest, ExportViewAsPdfAsksTheViewAndSaysWhenTheFileWasWritten) {
  OpenPeople();
  const std::string out = Path("view.pdf");
  view_answers_[kMsgViewExportFile] = 1;
  heard_.clear();
  // The path is the frame's own buffer, read while the view is asked.
  std::vector<std::string> asked_paths;
  on_message_ = [&](HWND, UINT message, WPARAM, LPARAM lparam) {
    if (message == kMsgViewExportFile)
      asked_paths.emplace_back(reinterpret_cast<const char*>(lparam));
  };
  {
    DialogScript user({[&] { DialogScript::EnterName(out); }, DialogScript::Nothing});
    Command(658);
  }
  on_message_ = nullptr;
  EXPECT_EQ(asked_paths, std::vector<std::string>{out});
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], String_Load(3235));
  EXPECT_FALSE(State().exporting);
  // A view that writes nothing is not congratulated.
  view_answers_[kMsgViewExportFile] = 0;
  boxes_.clear();
  {
    DialogScript user({[&] { DialogScript::EnterName(Path("none.pdf")); }, DialogScript::Nothing});
    Command(658);
  }
  EXPECT_TRUE(boxes_.empty());
  // Cancelled in the file dialog: the view is not asked.
  heard_.clear();
  {
    DialogScript user({DialogScript::PressCancel, DialogScript::Nothing});
    Command(658);
  }
  for (const HeardMessage& h : heard_) EXPECT_NE(h.message, kMsgViewExportFile);
}

}  // namespace
