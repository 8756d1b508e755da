// The family-file commands driven through the real frame, its File menu commands and the real
// open and save dialogs, answered by a scripted user: New makes a file the checker and an
// independent reader accept, Open, Close, the recent files, Open(Default) with its candidates and
// probes, a missing or damaged last file that offers its backup, files held open elsewhere or of
// an unknown kind refused with nothing changed, a save that fails at any step of the file system
// leaving the old file whole, a GEDCOM import into a new file that fails, is cancelled or was
// killed leaving nothing that blocks the next, and files opened in this copy while it is the
// only one running.
#include "app/program/frame/file_commands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/exchange/backup/backup.h"
#include "app/exchange/backup/backup_command.h"
#include "app/exchange/dosimport/tests/support/dos_writer.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/merge/companion_copy.h"
#include "app/exchange/merge/file_merge.h"
#include "app/exchange/merge/merge_dialogs.h"
#include "app/exchange/merge/tests/support/include_everyone.h"
#include "app/exchange/paf/tests/support/paf_writer.h"
#include "app/program/frame/document.h"
#include "app/program/frame/file_dialog.h"
#include "app/program/frame/frame_window.h"
#include "app/program/frame/view_creators.h"
#include "app/program/program_start.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/program/winmain.h"
#include "app/records/data_start.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/read_only_fs.h"
#include "platform/storage/file_system.h"
#include "platform/win/child_process.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/property_sheet.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/tests/support/removed_after.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/running_copies.h"
#include "wrapper/string_res.h"
#include "wrapper/temp_files.h"

namespace fs = std::filesystem;

namespace {

LRESULT view_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgViewMayAct && wparam == 0) return 1;
  if (message >= 2024 && message <= 2095) return 0;
  return DefWindowProc(window, message, wparam, lparam);
}

HWND create_family_page(const ViewCreateContext& context) {
  return Wnd_Create(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, context.frame, nullptr, view_proc,
                    nullptr);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The sub-storages and streams an independent reader finds at the root of a compound file.
std::string independent_listing(const std::string& path) {
  const std::string out = path + ".listing";
  const std::string command =
      "/usr/bin/python3 -c \"import olefile,sys; f=olefile.OleFileIO(sys.argv[1]); "
      "print(sorted('/'.join(e) for e in f.listdir(streams=True, storages=True)))\" '" +
      path + "' > '" + out + "' 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  return read_file(out);
}

class FileCommandsTest : public ::testing::Test {
 protected:
  // Given back after the test: the open and save dialogs move into the test's folder.
  KeptWorkingFolder working_folder_;
  static void SetUpTestSuite() { StartProgramForTests(); }
  // Released as shutdown releases them: a keyboard hook left behind would stay unanswered.
  static void TearDownTestSuite() { App_StopWindowClasses(); }

  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gvx_file_commands_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* key : {"LastFile", "File1", "File2", "File3", "File4"}) {
      Ini_PutString("Files", key, "");
    }
    Ini_PutString("Directories", "DataDir", "");
    SetOption("ConfirmOverwrite", false);
    SetOption("BackupOnClose", true);
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT style) {
      boxes_.push_back(text);
      if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
      }
      // Error boxes are not retried; questions are agreed to.
      if ((style & 0xF) == MB_RETRYCANCEL) return IDCANCEL;
      if ((style & 0xF) == MB_YESNO) return IDYES;
      return IDOK;
    });
    Frame_SetViewStandIn(kViewKindFamilyPage, create_family_page);
    HMENU menu = Menu_Load(Instance(), Label(50));
    frame_ = Wnd_Create(0, Gvx_GetAppName(), WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, menu,
                        Frame_WndProc, nullptr);
    SetGlobalWnd(frame_);
  }

  void TearDown() override {
    headless_set_idle_handler(nullptr);
    left_open_.reset();
    DB_SetFileSystem(nullptr);
    if (frame_ != nullptr && IsWindow(frame_)) {
      Frame_CloseFile(frame_, false);
      if (IsWindow(frame_)) DestroyWindow(frame_);
    }
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    SetGlobalWnd(nullptr);
    Frame_ClearViewStandIns();
    set_message_box_answerer(nullptr);
    ErrorClear();
    fs::remove_all(dir_);
  }

  static void SetOption(const char* key, bool on) { Ini_PutString("Options", key, on ? "1" : "0"); }

  FrameState& State() { return *Frame_GetState(frame_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Command(int id) { SendMessage(frame_, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  std::string Caption() {
    char text[256] = {};
    GetWindowText(frame_, text, sizeof text);
    return text;
  }

  // The scripted user of the dialogs: each time a loop waits for input, the next step runs; a
  // script that runs out fails the test naming the window left open, and ends its loop.
  void Script(std::deque<std::function<void()>> steps) {
    script_ = std::move(steps);
    left_open_ = std::make_unique<LeftOpenCloser>();
    headless_set_idle_handler([this] {
      if (script_.empty()) {
        (*left_open_)("the script");
        return;
      }
      auto step = std::move(script_.front());
      script_.pop_front();
      step();
    });
  }
  void ScriptDone() {
    EXPECT_TRUE(script_.empty()) << script_.size() << " steps were not needed";
    headless_set_idle_handler(nullptr);
    left_open_.reset();
  }
  // Steps: type a name into the active file dialog and confirm it; cancel it.
  std::function<void()> Choose(const std::string& path) {
    return [this, path] {
      HWND dialog = GetActiveWindow();
      char title[128] = {};
      GetWindowText(dialog, title, sizeof title);
      titles_.push_back(title);
      SetDlgItemText(dialog, edt1, path.c_str());
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    };
  }
  std::function<void()> Cancel() {
    return [] {
      HWND dialog = GetActiveWindow();
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    };
  }
  // A new file opens on the start-tree wizard: the user leaves it (Cancel, then Yes).
  static bool IsWizard(HWND window) {
    return SendMessage(window, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
  }
  std::function<void()> LeaveWizard() {
    return [] {
      HWND sheet = GetActiveWindow();
      EXPECT_TRUE(IsWizard(sheet));
      PostMessage(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    };
  }

  // A closed family file with `people` individuals.
  void MakeFile(const std::string& path, int people) {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < people; ++i) Fam_NewIndividual(file, 1 + i % 2);
    DB_Close(file);
  }
  static int PeopleIn(const std::string& path) {
    int version = 0;
    FamilyFile* file = DB_OpenPath(path.c_str(), &version);
    if (file == nullptr) return -1;
    const int n = static_cast<int>(Ind_InUseCount(file));
    DB_Close(file);
    return n;
  }
  static std::vector<std::string> Recent() {
    std::vector<std::string> list;
    for (const char* key : {"File1", "File2", "File3", "File4"}) {
      list.push_back(Ini_GetString("Files", key, ""));
    }
    return list;
  }

  fs::path dir_;
  HWND frame_ = nullptr;
  std::deque<std::function<void()>> script_;
  std::unique_ptr<LeftOpenCloser> left_open_;
  std::deque<int> answers_;
  std::vector<std::string> boxes_;
  std::vector<std::string> titles_;
};

TEST_F(FileCommandsTest, RecentFilesKeepFourDistinctPathsNewestFirst) {
  const struct {
    std::vector<std::string> before;
    std::string opened;
    std::vector<std::string> after;
  } cases[] = {
      {{"W", "X", "Y", "Z"}, "X", {"X", "W", "Y", "Z"}},
      {{"W", "X", "Y", "Z"}, "V", {"V", "W", "X", "Y"}},
      {{"p1", "p2", "p3", "p4"}, "p3", {"p3", "p1", "p2", "p4"}},
      {{"p1", "p2", "p3", "p4"}, "p5", {"p5", "p1", "p2", "p3"}},
      {{"p1", "p2", "p3", "p4"}, "p1", {"p1", "p2", "p3", "p4"}},
      {{"/f/Smith.gvx", "b", "", ""}, "/F/SMITH.GVX", {"/F/SMITH.GVX", "b", "", ""}},
      {{"", "", "", ""}, "a", {"a", "", "", ""}},
      {{"a", "", "", ""}, "b", {"b", "a", "", ""}},
      {{"a", "b", "", ""}, "", {"a", "b", "", ""}},
  };
  for (const auto& c : cases) {
    const char* keys[] = {"File1", "File2", "File3", "File4"};
    for (int i = 0; i < 4; ++i) Ini_PutString("Files", keys[i], c.before[i].c_str());
    Frame_PushRecentFile(c.opened.c_str());
    EXPECT_EQ(Recent(), c.after) << "opened " << c.opened;
  }
}

TEST_F(FileCommandsTest, OpenDefaultTakesItsCandidateAndProbesItInOrder) {
  // The candidate: the command line, else the last file unless that option is off; a command
  // line of 260 characters or more is refused with message 1676.
  Ini_PutString("Files", "LastFile", "/data/last.gvx");
  const struct {
    std::string command_line;
    bool reopen_last;
    std::string candidate;
    bool told;
  } candidates[] = {
      {"", true, "/data/last.gvx", false},
      {"", false, "", false},
      {"/data/named.gvx", true, "/data/named.gvx", false},
      {std::string(259, 'a'), true, std::string(259, 'a'), false},
      {std::string(260, 'a'), true, "/data/last.gvx", true},
      {std::string(260, 'a'), false, "", true},
  };
  for (const auto& c : candidates) {
    SetOption("LastFile", c.reopen_last);
    boxes_.clear();
    EXPECT_EQ(Frame_DefaultCandidate(frame_, c.command_line), c.candidate) << c.command_line;
    EXPECT_EQ(boxes_.size(), c.told ? 1u : 0u);
  }
  SetOption("LastFile", true);

  // The probes: family files by their extension, the rest by what the file exchange finds in
  // them, in the order backup, GEDCOM, DOS format; the first that claims the file wins.
  const std::string family = Path("Smith.gvx");
  MakeFile(family, 3);
  const std::string backup = Path("bk.ged");  // a backup, whatever its name says
  ASSERT_TRUE(Backup_RunFamilyFile(nullptr, family.c_str(), backup.c_str()));
  const std::string gedcom = Path("tree.ged");
  std::ofstream(gedcom) << "0 HEAD\n1 CHAR ASCII\n0 @I1@ INDI\n1 NAME Ann /Roe/\n0 TRLR\n";
  const std::string gedcom_dat = Path("ged-dos.dat");
  fs::copy_file(gedcom, gedcom_dat);
  const std::string dos = Path("old.dos");
  DosWriter().Counts(1, 0).Name(1, "Ann Roe").End().Save(dos);
  const std::string notes = Path("notes.txt");
  std::ofstream(notes) << "a note\n";
  const struct {
    std::string path;
    OpenDefaultProbe probe;
  } probes[] = {
      {"", OpenDefaultProbe::kAsk},
      {family, OpenDefaultProbe::kFamilyFile},
      {"/d/SMITH.GVX", OpenDefaultProbe::kFamilyFile},
      {"/d/ged.gvx", OpenDefaultProbe::kFamilyFile},  // the extension comes first
      {"/d/Smith.FBK", OpenDefaultProbe::kCloseBackup},
      {backup, OpenDefaultProbe::kBackup},
      {gedcom, OpenDefaultProbe::kGedcom},
      {gedcom_dat, OpenDefaultProbe::kGedcom},
      {dos, OpenDefaultProbe::kDosFile},
      {notes, OpenDefaultProbe::kAsk},
      {"/d/no-such-tree.ged", OpenDefaultProbe::kAsk},
  };
  for (const auto& p : probes) {
    EXPECT_EQ(Frame_ProbeDefault(p.path, false), p.probe) << p.path;
  }
  // A UTF-8 sample with a byte-order mark.
  const std::string sample = std::string(GVX_TESTDATA_DIR) + "/gedcom/555SAMPLE.GED";
  if (std::filesystem::exists(sample)) {
    EXPECT_EQ(Frame_ProbeDefault(sample, false), OpenDefaultProbe::kGedcom);
  }
}

TEST_F(FileCommandsTest, NewMakesACleanFileThatOpensWithItsCaption) {
  const std::string path = Path("New Family.gvx");
  Script({Choose(path), LeaveWizard()});
  Command(100);  // File > New
  ScriptDone();
  EXPECT_EQ(titles_, std::vector<std::string>{"New Family File"});
  FrameState& state = State();
  ASSERT_NE(state.current.file, nullptr) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(Caption(), "New Family.gvx - Genvora");
  EXPECT_EQ(state.view, kViewKindFamilyPage);
  EXPECT_STREQ(state.current.file_path.data(), path.c_str());
  EXPECT_EQ(Ini_GetString("Files", "LastFile", ""), path);
  EXPECT_EQ(Ini_GetString("Directories", "DataDir", ""), dir_.string());
  EXPECT_EQ(Recent()[0], path);

  Command(670);  // File > Close
  EXPECT_TRUE(IsWindow(frame_));
  EXPECT_EQ(state.current.file, nullptr);
  EXPECT_EQ(Frame_GetViewWnd(frame_), nullptr);
  EXPECT_NE(state.view, kViewKindFamilyPage);
  EXPECT_EQ(Caption(), "Genvora");
  // The backup made on close is a family file as well.
  EXPECT_EQ(PeopleIn(Path("New Family.FBK")), 0);

  // The checker finds nothing wrong with the new file: its fact-label lists hold the GEDCOM
  // facts, as they do when gvx makes it.
  int version = 0;
  FamilyFile* file = DB_OpenPath(path.c_str(), &version);
  ASSERT_NE(file, nullptr);
  const std::string log = Path("check.log");
  Check_OpenLog(file, log.c_str());
  DB_Close(file);
  std::istringstream lines(read_file(log));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    unsigned number = 0, code = 0;
    fields >> number >> code;
    ADD_FAILURE() << "the checker found: " << line << " (code " << code << ")";
  }
  // An independent reader of compound files lists its streams and sub-storages.
  const std::string listing = independent_listing(path);
  for (const char* stream : {"IND.DB", "AUX.DB", "GENERAL.DB", "NAME.NDX", "BIRTH.NDX"}) {
    EXPECT_NE(listing.find(stream), std::string::npos) << stream << " in " << listing;
  }
}

// The start-tree wizard of a new file opens over the middle of the frame, not at its corner.
TEST_F(FileCommandsTest, TheNewFilesWizardOpensCentredOverTheFrame) {
  ShowWindow(frame_, SW_SHOW);
  const auto centre_of = [](HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  POINT wizard{-1, -1};
  Script({Choose(Path("Centred.gvx")), [&] {
            HWND sheet = GetActiveWindow();
            EXPECT_TRUE(IsWizard(sheet));
            wizard = centre_of(sheet);
            PostMessage(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
          }});
  Command(100);  // File > New
  ScriptDone();
  const POINT frame = centre_of(frame_);
  EXPECT_LE(std::abs(wizard.x - frame.x), 1) << wizard.x << " against " << frame.x;
  EXPECT_LE(std::abs(wizard.y - frame.y), 1) << wizard.y << " against " << frame.y;
}

TEST_F(FileCommandsTest, OpenReplacesTheFileCloseKeepsTheWindowAndRecentFilesReopen) {
  const std::string a = Path("Adams.gvx");
  const std::string b = Path("Baker.gvx");
  MakeFile(a, 2);
  MakeFile(b, 3);
  Script({Choose(a), Choose(b)});
  Command(101);
  EXPECT_EQ(Caption(), "Adams.gvx - Genvora");
  EXPECT_EQ(Ind_InUseCount(State().current.file), 2u);
  Command(101);
  ScriptDone();
  EXPECT_EQ(Caption(), "Baker.gvx - Genvora");
  EXPECT_EQ(Ind_InUseCount(State().current.file), 3u);
  EXPECT_EQ(titles_, (std::vector<std::string>{"Open Family File", "Open Family File"}));
  EXPECT_EQ(Recent(), (std::vector<std::string>{b, a, "", ""}));
  // The first file was closed with its backup.
  EXPECT_EQ(PeopleIn(Path("Adams.FBK")), 2);

  Command(152);  // the second recent file
  EXPECT_EQ(Caption(), "Adams.gvx - Genvora");
  EXPECT_EQ(Recent(), (std::vector<std::string>{a, b, "", ""}));

  Command(670);
  EXPECT_EQ(Caption(), "Genvora");
  EXPECT_EQ(Frame_GetViewWnd(frame_), nullptr);
  EXPECT_EQ(State().last_ind_page, 13);
  // Exit with a file open: the last file and the recent files are written as the frame goes.
  Command(152);
  EXPECT_EQ(Caption(), "Baker.gvx - Genvora");
  Command(109);
  EXPECT_FALSE(IsWindow(frame_));
  EXPECT_EQ(Ini_GetString("Files", "LastFile", ""), b);
  EXPECT_EQ(Recent(), (std::vector<std::string>{b, a, "", ""}));
}

TEST_F(FileCommandsTest, StartingWithTheLastFileOpensItOrOffersItsBackup) {
  const std::string last = Path("Clark.gvx");
  MakeFile(last, 4);
  Ini_PutString("Files", "LastFile", last.c_str());
  Command(110);
  EXPECT_EQ(Caption(), "Clark.gvx - Genvora");
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  Command(670);
  ASSERT_TRUE(fs::exists(Path("Clark.FBK")));

  // Damaged, then missing: the error is shown, the backup offered (question 183) and, on OK,
  // restored under a family-file name; the save dialog proposes the file's own, which a damaged
  // file still holds (replacing it needs the overwrite confirmation), so another is chosen.
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "damaged");
    if (missing) {
      fs::remove(last);
    } else {
      std::ofstream(last, std::ios::binary | std::ios::trunc) << "not a family file";
    }
    Ini_PutString("Files", "LastFile", last.c_str());
    boxes_.clear();
    std::string proposed;
    Script({[&] {
      char name[260] = {};
      GetDlgItemText(GetActiveWindow(), edt1, name, sizeof name);
      proposed = name;
      Choose(missing ? last : Path("Clark restored.gvx"))();
    }});
    Command(110);
    ScriptDone();
    EXPECT_EQ(proposed, "Clark.GVX");
    ASSERT_GE(boxes_.size(), 2u);
    EXPECT_NE(boxes_[1].find("backup"), std::string::npos) << boxes_[1];
    EXPECT_EQ(Caption(), missing ? "Clark.gvx - Genvora" : "Clark restored.gvx - Genvora");
    EXPECT_EQ(Ind_InUseCount(State().current.file), 4u);
    Command(670);
  }

  // Declining the backup shows the Open dialog; cancelling it leaves the frame empty.
  fs::remove(last);
  Ini_PutString("Files", "LastFile", last.c_str());
  answers_ = {IDOK, IDCANCEL};  // the error box, then question 183
  Script({Cancel()});
  Command(110);
  ScriptDone();
  EXPECT_EQ(State().current.file, nullptr);
  EXPECT_EQ(Caption(), "Genvora");
}

TEST_F(FileCommandsTest, FilesHeldElsewhereOrOfUnknownKindsAreRefusedWithNothingChanged) {
  const std::string open = Path("Open.gvx");
  const std::string held = Path("Held.gvx");
  const std::string notes = Path("notes.txt");
  MakeFile(open, 1);
  MakeFile(held, 5);
  std::ofstream(notes) << "a note";
  Script({Choose(open)});
  Command(101);
  ScriptDone();
  ASSERT_EQ(Caption(), "Open.gvx - Genvora");
  const std::string held_bytes = read_file(held);

  int version = 0;
  FamilyFile* elsewhere = DB_OpenPath(held.c_str(), &version);  // another copy holds it
  ASSERT_NE(elsewhere, nullptr);
  for (const std::string& chosen : {held, notes}) {
    boxes_.clear();
    Script({Choose(chosen), Cancel()});
    Command(101);
    ScriptDone();
    ASSERT_EQ(boxes_.size(), 1u) << chosen;
    EXPECT_EQ(Caption(), "Open.gvx - Genvora");
    EXPECT_EQ(Ind_InUseCount(State().current.file), 1u);
  }
  DB_Close(elsewhere);
  EXPECT_EQ(read_file(notes), "a note");
  EXPECT_EQ(PeopleIn(held), 5);
  // A GEDCOM file that names no individual: the import into the new file says so (error 133)
  // and refuses, and the new file goes again.
  const std::string empty = Path("empty.ged");
  std::ofstream(empty) << "0 HEAD\n1 CHAR ASCII\n0 @F1@ FAM\n1 MARR\n2 DATE 1900\n0 TRLR\n";
  boxes_.clear();
  Script({Choose(empty), Choose(Path("From Empty.gvx")), Cancel(), Cancel()});
  Command(101);
  ScriptDone();
  EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), std::string(Error_Text(kErrGedNoIndividuals))),
            boxes_.end());
  EXPECT_EQ(Caption(), "Open.gvx - Genvora");
  EXPECT_FALSE(fs::exists(Path("From Empty.gvx")));
}

TEST_F(FileCommandsTest, ReadersTestingAFileAtOnceNeverTurnOneAnotherAwayButAWriterIsRefused) {
  const std::string path = Path("Shared.gvx");
  MakeFile(path, 2);
  {
    // The file as famtool's renders read it: the store may only read it. Four readers test it
    // at once, over and over, as four renders of one file open it.
    ReadOnlyFileSystem read_only(path);
    DB_SetFileSystem(&read_only);
    std::atomic<int> refused{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&] {
        for (int i = 0; i < 400; ++i) {
          if (File_IsInUse(path.c_str())) ++refused;
        }
      });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(refused.load(), 0);
    // A reader that has it open refuses no other reader.
    int version = 0;
    FamilyFile* reading = DB_OpenReadOnly(path.c_str(), &version);
    ASSERT_NE(reading, nullptr);
    EXPECT_FALSE(File_IsInUse(path.c_str()));
    DB_Close(reading);
    DB_SetFileSystem(nullptr);
  }
  // A writer holding it: another writer is refused, and so is a reader.
  int version = 0;
  FamilyFile* writing = DB_OpenPath(path.c_str(), &version);
  ASSERT_NE(writing, nullptr);
  EXPECT_TRUE(File_IsInUse(path.c_str()));
  {
    ReadOnlyFileSystem read_only(path);
    DB_SetFileSystem(&read_only);
    EXPECT_TRUE(File_IsInUse(path.c_str()));
    DB_SetFileSystem(nullptr);
  }
  DB_Close(writing);
  EXPECT_FALSE(File_IsInUse(path.c_str()));
}

TEST_F(FileCommandsTest, ASaveThatFailsAtAnyStepLeavesTheOldFileWhole) {
  // The user makes a new family file over an old one and confirms replacing it. Each run fails
  // one more changing operation of the file system, until a run needs none: the old file stays
  // whole until the new one has taken its place.
  State().overwrite_confirm = true;
  const std::string old_file = Path("Old.gvx");
  MakeFile(old_file, 6);
  std::string old_bytes = read_file(old_file);
  gvx::storage::FaultFileSystem faults(gvx::storage::PosixFileSystem());
  int failures = 0;
  for (int nth = 1; nth < 2000; ++nth) {
    SCOPED_TRACE("operation " + std::to_string(nth));
    DB_SetFileSystem(&faults);
    faults.ResetCounts();
    faults.FailOperation(nth);
    bool gave_up = false;
    Script({Choose(old_file), [&] {
              // A refused name keeps the dialog: the user gives up. A file made opens on the
              // start-tree wizard, which the user leaves.
              HWND dialog = GetActiveWindow();
              gave_up = !IsWizard(dialog);
              PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            }});
    Command(100);
    headless_set_idle_handler(nullptr);
    const bool made = State().current.file != nullptr;
    if (made) Command(670);
    faults.FailOperation(0);
    DB_SetFileSystem(nullptr);
    ErrorClear();
    if (made && !gave_up) {
      // Nothing failed any more: the new, empty file took the old one's place.
      EXPECT_EQ(PeopleIn(old_file), 0);
      break;
    }
    ++failures;
    // reopen: nothing committed is lost, nothing uncommitted is visible.
    ASSERT_TRUE(read_file(old_file) == old_bytes) << "the old file changed";
    ASSERT_EQ(PeopleIn(old_file), 6);
    // Opening it to count committed what an open writes: the next run starts from that.
    old_bytes = read_file(old_file);
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "Old.gvx" || name == "Old.FBK") << "left behind: " << name;
    }
    // Nor is a half-made new file of this run left in the program's private folder.
    char temp[kMaxPath] = {};
    File_TempDirPath(temp, 0);
    const std::string ours = "new-" + std::to_string(getpid()) + "-";
    for (const auto& entry : fs::directory_iterator(temp)) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name.rfind(ours, 0), 0u) << "left in the private folder: " << name;
    }
    script_.clear();
  }
  EXPECT_GT(failures, 10);
}

TEST_F(FileCommandsTest, AGedcomImportIntoANewFileThatFailsLeavesNothingAndANewTryWorks) {
  const std::string ged = Path("tree.ged");
  std::ofstream(ged, std::ios::binary)
      << "0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 FAMS @F1@\n0 @I2@ INDI\n"
         "1 NAME Bob /Lee/\n1 FAMS @F1@\n0 @I3@ INDI\n1 NAME Cy /Lee/\n1 FAMC @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n0 TRLR\n";
  // The user imports over an old family file and agrees to replace it.
  State().overwrite_confirm = true;
  const std::string old_file = Path("Old.gvx");
  MakeFile(old_file, 6);
  const std::string old_bytes = read_file(old_file);
  auto only_the_inputs_are_left = [&] {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "Old.gvx" || name == "tree.ged" || name == "tree.LST")
          << "left behind: " << name;
    }
    EXPECT_TRUE(read_file(old_file) == old_bytes) << "the old file changed";
  };
  auto press = [](int button) {
    return [button] { PostMessage(GetActiveWindow(), WM_COMMAND, button, 0); };
  };
  // After a failure the file dialogs stay open for another name: the user gives up. The import's
  // options, when a run gets that far, are taken as they are.
  auto give_up = [] {
    HWND dialog = GetActiveWindow();
    char title[128] = {};
    GetWindowText(dialog, title, sizeof title);
    const bool options = std::string(title) == "Import from GEDCOM";
    PostMessage(dialog, WM_COMMAND, options ? IDOK : IDCANCEL, 0);
  };

  // Cancelled in the import's options: then the user gives up the file dialogs too.
  Script({Choose(ged), Choose(old_file), press(IDCANCEL), press(IDCANCEL), press(IDCANCEL)});
  Command(101);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(State().current.file, nullptr);
  only_the_inputs_are_left();

  // Each run fails one more changing operation of the file system, until a run needs none.
  gvx::storage::FaultFileSystem faults(gvx::storage::PosixFileSystem());
  int failures = 0;
  bool imported = false;
  for (int nth = 1; nth < 2000 && !imported; ++nth) {
    SCOPED_TRACE("operation " + std::to_string(nth));
    DB_SetFileSystem(&faults);
    faults.ResetCounts();
    faults.FailOperation(nth);
    Script({Choose(ged), Choose(old_file), give_up, give_up, give_up, give_up});
    Command(101);
    headless_set_idle_handler(nullptr);
    faults.FailOperation(0);
    DB_SetFileSystem(nullptr);
    ErrorClear();
    script_.clear();
    imported = State().current.file != nullptr;
    if (imported) break;
    ++failures;
    only_the_inputs_are_left();
  }
  EXPECT_GT(failures, 10);
  ASSERT_TRUE(imported);
  EXPECT_EQ(Caption(), "Old.gvx - Genvora");
  EXPECT_EQ(Ind_InUseCount(State().current.file), 3u);
  Command(670);
  EXPECT_EQ(PeopleIn(old_file), 3);

  // A gvx killed in the middle of an import left its part file and journal beside the target:
  // the next import into that name removes them and takes the name.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string target = Path("New.gvx");
  const std::string left = Path(".New.importing-" + std::to_string(gone) + ".gvx");
  MakeFile(left, 1);
  std::ofstream(left + "-journal") << "half";
  Script({Choose(ged), Choose(target), press(IDOK)});
  Command(101);
  ScriptDone();
  ASSERT_NE(State().current.file, nullptr);
  EXPECT_EQ(Caption(), "New.gvx - Genvora");
  EXPECT_EQ(Ind_InUseCount(State().current.file), 3u);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(left + "-journal"));
}

TEST_F(FileCommandsTest, ABackupOnCloseThatFailsAtAnyStepKeepsTheLastBackup) {
  // The backup on close writes the family file's FBK copy. Each run fails one more changing
  // operation of the file system: the failure is reported (warning 182) and the last backup
  // stays as it was, until a run needs no failure and the new backup replaces it whole.
  const std::string family = Path("Dale.gvx");
  const std::string backup = Path("Dale.FBK");
  MakeFile(backup, 2);
  MakeFile(family, 7);
  const std::string old_backup = read_file(backup);
  gvx::storage::FaultFileSystem faults(gvx::storage::PosixFileSystem());
  int failures = 0;
  for (int nth = 1; nth < 500; ++nth) {
    SCOPED_TRACE("operation " + std::to_string(nth));
    boxes_.clear();
    DB_SetFileSystem(&faults);
    faults.ResetCounts();
    faults.FailOperation(nth);
    FamFile_CopyWithProgress(frame_, backup.c_str(), family.c_str(), true);
    const bool failed = faults.changing_ops() >= nth;
    faults.FailOperation(0);
    DB_SetFileSystem(nullptr);
    ErrorClear();
    if (!failed) {
      EXPECT_TRUE(read_file(backup) == read_file(family)) << "the new backup is not whole";
      EXPECT_TRUE(boxes_.empty());
      break;
    }
    if (boxes_.empty()) {
      // Only the folder's sync after the rename failed: the new backup is in place and whole.
      EXPECT_TRUE(read_file(backup) == read_file(family)) << "the new backup is not whole";
      continue;
    }
    ++failures;
    EXPECT_EQ(boxes_.back(), String_Load(182));
    ASSERT_TRUE(read_file(backup) == old_backup) << "the last backup changed";
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "Dale.gvx" || name == "Dale.FBK") << "left behind: " << name;
    }
  }
  EXPECT_GT(failures, 3);
}

TEST_F(FileCommandsTest, AFullDiskIsReportedAsFullNamingTheFile) {
  // The backup on close meets a full disk: the user learns that the disk is full and which file
  // could not be written (not a shortage of memory), and the last backup stays.
  const std::string family = Path("Eden.gvx");
  const std::string backup = Path("Eden.FBK");
  MakeFile(backup, 2);
  MakeFile(family, 5);
  const std::string old_backup = read_file(backup);
  gvx::storage::FaultFileSystem faults(gvx::storage::PosixFileSystem());
  DB_SetFileSystem(&faults);
  faults.ResetCounts();
  faults.SetSpaceLimit(1000);
  FamFile_CopyWithProgress(frame_, backup.c_str(), family.c_str(), true);
  faults.SetSpaceLimit(-1);
  DB_SetFileSystem(nullptr);
  ErrorClear();
  ASSERT_FALSE(boxes_.empty());
  const std::string full = String_Load(10530);
  EXPECT_EQ(boxes_.front(), full + "\n\n" + backup);
  EXPECT_NE(full.find("disk is full"), std::string::npos) << full;
  EXPECT_TRUE(read_file(backup) == old_backup) << "the last backup changed";
  EXPECT_EQ(PeopleIn(family), 5);
}

TEST_F(FileCommandsTest, WithOneCopyRunningOpenNewAndRecentFilesStayInThisCopy) {
  // This copy holds its running-copy slot as gvx does: it is the only copy running.
  ASSERT_EQ(wCreateMutex(), 0);
  ASSERT_EQ(wCheckNumGvxRunning(), 1);
  const std::string first = Path("First.gvx");
  const std::string second = Path("Second 'one' \"two\" $HOME; & more.gvx");
  MakeFile(first, 1);
  MakeFile(second, 2);
  Script({Choose(first), Choose(second)});
  Command(101);
  Command(101);
  ScriptDone();
  EXPECT_EQ(Caption(), "Second 'one' \"two\" $HOME; & more.gvx - Genvora");
  EXPECT_EQ(Ind_InUseCount(State().current.file), 2u);
  EXPECT_EQ(Recent(), (std::vector<std::string>{second, first, "", ""}));
  EXPECT_EQ(wCheckNumGvxRunning(), 1);
  Command(152);  // the recent file
  EXPECT_EQ(Caption(), "First.gvx - Genvora");
  EXPECT_EQ(Ind_InUseCount(State().current.file), 1u);

  // New while a privatized copy is shown: the new file takes the copy's place, and the copy goes
  // with the hold on the real file.
  Command(331);
  ASSERT_NE(State().current.file, nullptr);
  EXPECT_EQ(std::string(State().current.file_path.data()), Path("First.TMP"));
  EXPECT_TRUE(File_IsInUse(first.c_str()));
  const std::string fresh = Path("Fresh.gvx");
  Script({Choose(fresh), LeaveWizard()});
  Command(100);
  ScriptDone();
  EXPECT_EQ(Caption(), "Fresh.gvx - Genvora");
  EXPECT_FALSE(fs::exists(Path("First.TMP")));
  EXPECT_FALSE(Frame_HoldsFile());
  EXPECT_FALSE(File_IsInUse(first.c_str()));
  EXPECT_EQ(wCheckNumGvxRunning(), 1);
  running_copies_release();
}

TEST_F(FileCommandsTest, WithTwoCopiesRunningOpenAsksNamingTheOtherCopysFile) {
  // The other copy is a stand-in that holds the first slot and says it has `theirs` open. This
  // copy holds no slot yet (an earlier test's file commands may have taken one), or the wait for
  // the stand-in below would count this copy instead.
  running_copies_release();
  const std::string theirs = Path("Theirs.gvx");
  const std::string status = Path("holder-status");
  const std::string stop = Path("holder-stop");
  std::thread holder([&] {
    run_program_and_wait(GVX_COPY_HOLDER, {GVX_COPY_HOLDER, status, stop, "hold", theirs}, 30000);
  });
  // The stand-in stops however the test ends.
  struct Stop {
    std::string stop;
    std::thread& holder;
    ~Stop() {
      std::ofstream(stop) << "stop";
      holder.join();
      running_copies_release();
    }
  } stopping{stop, holder};
  for (int i = 0; i < 1000 && wCheckNumGvxRunning() != 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(wCreateMutex(), 1);
  const std::string mine = Path("Mine.gvx");
  MakeFile(mine, 1);
  Script({Choose(mine)});
  Command(101);  // no file open yet: nothing to ask
  ScriptDone();
  boxes_.clear();
  answers_ = {IDNO};
  Command(101);  // the question names the other copy's file; No ends the command
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(theirs), std::string::npos) << boxes_[0];
  EXPECT_EQ(boxes_[0].find(mine), std::string::npos) << boxes_[0];
  EXPECT_EQ(Caption(), "Mine.gvx - Genvora");
}

TEST_F(FileCommandsTest, RestoreFromBackupListsTheBackups) {
  // Restore From Backup shows the backups of the open file's folder, not its family files.
  const std::string family = Path("Adams.gvx");
  MakeFile(family, 2);
  MakeFile(Path("Adams.FBK"), 2);
  MakeFile(Path("Older.fbk"), 1);
  Script({Choose(family)});
  Command(101);
  ScriptDone();
  std::vector<std::string> listed;
  Script({[&] {
    HWND dialog = GetActiveWindow();
    HWND list = GetDlgItem(dialog, lst1);
    const LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[256] = {};
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      listed.push_back(text);
    }
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  }});
  Command(118);
  ScriptDone();
  // Folders are listed in brackets; the files are the backups alone.
  std::erase_if(listed, [](const std::string& item) { return item.front() == '['; });
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Adams.FBK", "Older.fbk"}));
}

TEST_F(FileCommandsTest, NewStartsInTheUsersDocumentsFolder) {
  // No folder used before: the user's documents folder, not the program's own folder (which is
  // read-only).
  const fs::path home = dir_ / "home";
  fs::create_directories(home / "Documents");
  const char* saved_home = std::getenv("HOME");
  const std::string kept_home = saved_home != nullptr ? saved_home : "";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  Script({Choose("Plain.gvx"), LeaveWizard()});
  Command(100);
  ScriptDone();
  EXPECT_EQ(std::string(State().current.file_path.data()), (home / "Documents/Plain.gvx").string());
  ::setenv("HOME", kept_home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(FileCommandsTest, StalePrivatizedCopiesGoAndNothingElse) {
  MakeFile(Path("Smith.gvx"), 1);
  MakeFile(Path("Smith.TMP"), 1);  // a privatized copy left behind: goes
  MakeFile(Path("Jones.TMP"), 1);  // no family file beside it: stays
  std::ofstream(Path("Brown.TMP")) << "someone else's";
  MakeFile(Path("Brown.gvx"), 1);  // not a family file: stays
  MakeFile(Path("Held.gvx"), 1);
  MakeFile(Path("Held.TMP"), 1);
  int version = 0;
  FamilyFile* held = DB_OpenPath(Path("Held.TMP").c_str(), &version);  // in use: stays
  Frame_RemoveStalePrivateCopies(dir_.c_str());
  DB_Close(held);
  EXPECT_FALSE(fs::exists(Path("Smith.TMP")));
  for (const char* kept : {"Smith.gvx", "Jones.TMP", "Brown.TMP", "Held.TMP"}) {
    EXPECT_TRUE(fs::exists(Path(kept))) << kept;
  }
}

// File > Append of a file of another kind: read into a temporary family file of its own, which
// the file merge takes into the open file. The merge's questions are answered here; what it was
// handed and what the open file holds afterwards are read back.
struct Appended {
  int decisions = 0;
  std::string text;
  int answer = 1;
} appended;

class AppendTest : public FileCommandsTest {
 protected:
  void SetUp() override {
    FileCommandsTest::SetUp();
    // A temporary folder of the test's own: the shared one's TEMP.GVX is also made by other
    // programs' imports that may run at the same time.
    Ini_PutString("Options", "TempDirectory", Path("temp").c_str());
    File_Initialize();
    appended = Appended{};
    FileMergeUi ui;
    ui.include = IncludeEveryone;
    ui.decide = [](MergeContext* context, MatchContext*, int paste_mode) {
      ++appended.decisions;
      appended.text = AppendDlg_Text(context, paste_mode);
      return appended.answer;
    };
    ui.sources = [](MergeContext*, int) { return 1; };
    ui.likely = [](MergeContext*, MatchContext*) { return 1; };
    ui.unmatched = [](MergeContext*) { return 1; };
    ui.complete = [](HWND, MergeContext*, MatchContext*) {};
    ui.pick = [](HWND, MergeContext*, std::uint32_t) { return 0u; };
    FileMerge_SetUi(&ui);
    MakeFile(Path("Open.gvx"), 3);
  }
  void TearDown() override {
    FileMerge_SetUi(nullptr);
    Ini_PutString("Options", "TempDirectory", "");
    Ini_PutString("Options", "ImportUseTempFile", "1");
    File_Initialize();
    FileCommandsTest::TearDown();
  }
  static bool TempLeft() {
    char temp[kMaxPath] = {};
    File_TempFile(temp, "TEMP.GVX");
    return fs::exists(temp);
  }
  // The kinds Append reads, each a small file of John and Mary Smith: its name, how it is
  // written, and whether its import asks for its options in a dialog first.
  struct Source {
    std::string name;
    std::function<void(const std::string& path)> write;
    bool options_dialog;
  };
  static std::vector<Source> Sources() {
    return {
        {"tree.ged",
         [](const std::string& path) {
           std::ofstream(path) << "0 HEAD\n1 CHAR ASCII\n0 @I1@ INDI\n1 NAME John /Smith/\n"
                                  "1 SEX M\n0 @I2@ INDI\n1 NAME Mary /Smith/\n1 SEX F\n0 TRLR\n";
         },
         true},
        {"tree.paf",
         [](const std::string& path) {
           PafSingleWriter db;
           db.Individual('M', {"John"}, "Smith");
           db.Individual('F', {"Mary"}, "Smith");
           db.Write(path);
         },
         false},
        {"tree.dat",
         [](const std::string& path) {
           DosWriter().Counts(2, 1).Name(1, "John Smith").Name(2, "Mary Smith").End().Save(path);
         },
         false},
    };
  }
  // Opens Open.gvx (three people) and appends source through the File menu, declining the
  // backup offered first.
  // A cancelled merge refuses the chosen file: the Append dialog stays open and is cancelled.
  void Append(const Source& source, bool cancelled = false) {
    Script({Choose(Path("Open.gvx"))});
    Command(101);
    ScriptDone();
    ASSERT_EQ(Caption(), "Open.gvx - Genvora");
    source.write(Path(source.name));
    answers_ = {IDNO};
    std::deque<std::function<void()>> steps = {Choose(Path(source.name))};
    if (source.options_dialog) {
      steps.push_back([] { PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); });
    }
    if (cancelled) steps.push_back(Cancel());
    Script(std::move(steps));
    Command(117);
    ScriptDone();
  }
  static int Smiths(FamilyFile* file) {
    int n = 0;
    for (std::uint32_t ind = 1; ind < Ind_Limit(file); ++ind) {
      if (!Ind_IsLive(file, ind)) continue;
      if (std::string(Ind_FormatName(file, ind, 0, 0, 1, 0)).find("Smith") != std::string::npos) {
        ++n;
      }
    }
    return n;
  }
};

TEST_F(AppendTest, AnotherKindGoesThroughATemporaryFileIntoTheMerge) {
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    appended = Appended{};
    Append(source);
    // The merge was handed the imported people under the source's name, and took them in.
    EXPECT_EQ(appended.decisions, 1);
    EXPECT_NE(appended.text.find(source.name), std::string::npos) << appended.text;
    ASSERT_NE(State().current.file, nullptr);
    EXPECT_EQ(Ind_InUseCount(State().current.file), 5u);
    EXPECT_EQ(Smiths(State().current.file), 2);
    EXPECT_EQ(Caption(), "Open.gvx - Genvora");
    // The open file as it was is kept for Edit > Restore; the temporary file is gone.
    EXPECT_TRUE(FamCopy_Exists(Path("Open.gvx").c_str(), kFamCopyMerge));
    EXPECT_FALSE(TempLeft());
    Command(670);
    fs::remove(Path("Open.gvx"));
    MakeFile(Path("Open.gvx"), 3);
  }
}

TEST_F(AppendTest, ACancelledMergeLeavesTheOpenFileAsItWasAndNoTemporaryFile) {
  appended.answer = 0;
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    appended.decisions = 0;
    Append(source, true);
    EXPECT_EQ(appended.decisions, 1);
    ASSERT_NE(State().current.file, nullptr);
    EXPECT_EQ(Ind_InUseCount(State().current.file), 3u);
    EXPECT_EQ(Smiths(State().current.file), 0);
    EXPECT_FALSE(TempLeft());
    Command(670);
    EXPECT_EQ(PeopleIn(Path("Open.gvx")), 3);
  }
}

TEST_F(AppendTest, WithTheTemporaryFileSwitchedOffTheImportGoesStraightIn) {
  Ini_PutString("Options", "ImportUseTempFile", "0");
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    appended.decisions = 0;
    Append(source);
    EXPECT_EQ(appended.decisions, 0);
    ASSERT_NE(State().current.file, nullptr);
    EXPECT_EQ(Ind_InUseCount(State().current.file), 5u);
    EXPECT_EQ(Smiths(State().current.file), 2);
    EXPECT_FALSE(TempLeft());
    Command(670);
    fs::remove(Path("Open.gvx"));
    MakeFile(Path("Open.gvx"), 3);
  }
}

}  // namespace
