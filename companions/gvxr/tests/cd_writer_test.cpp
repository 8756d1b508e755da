/*
 * Tests the CD writer from command line to finished disc, with a disc image file in place of a
 * drive. The fixture gives each test its own folder, an empty system root and a message box
 * answerer that records texts instead of waiting for a user. Most backups run through
 * CdWriter_Main in this process and are then checked by exit code, recorded boxes and what xorriso
 * reads from the image. Runs within one test share the image, so their order matters: a later
 * backup meets the sessions of the earlier ones.
 */
#include "companions/gvxr/cd_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "companions/gvxr/cd_writer_dialogs.h"
#include "platform/mfc/app.h"
#include "platform/win/button.h"
#include "platform/win/child_process.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;

namespace {

// CdWriter_Main returns its failure code at once when there is no application object, so one must
// exist before the tests run.
CWinApp the_app("Genvora");

// Returns what the command printed, errors included, so that a failed search can show why. The
// exit status is dropped, and a command that cannot be started gives an empty text.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// A file that cannot be opened reads as an empty text, so a comparison with expected contents
// fails instead of throwing.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CdWriterTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    CdWriter_RegisterProgressBar();
    // The process number and the test's name keep test processes that run at the same time out of
    // each other's folders.
    dir_ = fs::temp_directory_path() /
           ("gvxr_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left a folder of the same name, and an old disc image in
    // it would change the backup numbers.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sys");
    // Only the path is chosen here; the image itself comes from the first backup that a test
    // writes.
    disc_ = dir_ / "disc.iso";
    // With an empty folder as the system root, the SCSI devices of the machine running the tests
    // stay out of the results.
    cdrec_set_system_root((dir_ / "sys").string());
    ::setenv("GENVORA_CD_DISC", disc_.c_str(), 1);
    ::unsetenv("CDWRITER_ID");
    // Stands in for the user: the box is recorded and answered at once, so CdWriter_Main can run
    // to its end without anyone there.
    set_message_box_answerer([this](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
      boxes_.push_back(text);
      EXPECT_STREQ(caption, "Genvora");
      owners_.push_back(owner);
      return message_box_cancel_answer(type);
    });
  }
  void TearDown() override {
    // The answerer holds a pointer to this fixture and must be gone before the fixture is.
    set_message_box_answerer(nullptr);
    cd_writer_set_help_opener(nullptr);
    cdrec_set_system_root("");
    ::unsetenv("GENVORA_CD_DISC");
    ::unsetenv("CDWRITER_ID");
    fs::remove_all(dir_);
    WindowTest::TearDown();
  }
  // Creates missing parent folders too, so a test can name a whole staged path in one call. Binary
  // mode keeps the bytes exactly as given.
  fs::path make_file(const std::string& rel, const std::string& text) {
    const fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // gvx's hand-off: the staged copy below "b-root", and the options it passes.
  int backup(const fs::path& staged, std::vector<std::string> extra = {}) {
    // /DELETE takes the staged file away at shutdown, so a test has to make a new one for each
    // backup.
    std::vector<std::string> args = {staged.string(), "/DEDUP",  "/SESSION", "/IMPORT", "/JOLIET",
                                     "/RECURSE",      "/VERIFY", "/HIDDEN",  "/DELETE", "/EJECT"};
    args.insert(args.end(), extra.begin(), extra.end());
    return CdWriter_Main(args);
  }
  // xorriso prints each path in single quotes, which is why the tests search for names with the
  // quotes around them: a longer name cannot match by accident.
  std::string find_on_disc() {
    return run("xorriso -indev stdio:" + disc_.string() + " -find / -type f");
  }

  fs::path dir_, disc_;
  std::vector<std::string> boxes_;
  // Tests clear boxes_ between runs but not this list, so only its last entry is sure to belong to
  // the latest box.
  std::vector<HWND> owners_;
};

// The option table in its order, the four prefix rows, the speed table, the cache and volume
// limits and the writer address from CDWRITER_ID against /ID=.
TEST_F(CdWriterTest, TheCommandLineFillsTheJob) {
  struct Case {
    std::vector<std::string> args;
    // Null means that CDWRITER_ID is unset for the case.
    const char* env_id;
    bool ok;
    std::function<void(const CdWriterJob&)> check;
  };
  // A value out of range does not always refuse the line. /SPEED=fast still gives code 6 and
  // /CACHE=33 leaves the size at 0, while a volume name of 33 characters, or an empty one, makes
  // the parse fail.
  const Case cases[] = {
      {{"f.fbk"},
       nullptr,
       true,
       [](const CdWriterJob& j) {
         EXPECT_EQ(j.source_path, "f.fbk");
         EXPECT_EQ(j.speed_code, 2);  // no /SPEED=
         EXPECT_EQ(j.finalize, 1);
         EXPECT_EQ(j.progress, 1);
         EXPECT_EQ(j.underrun, 1);
         EXPECT_EQ(j.reserve, 1);
         EXPECT_EQ(j.writer_address_given, 0);
       }},
      {{"f", "/batch", "/NoFinalize", "/NOUNDERRUN", "/MODE2", "/TEST", "/NOCONFIRM", "/NODOS",
        "/NOVERSION", "/FULLPATH", "/ARCHIVE", "/SYSTEM", "/BEEP"},
       nullptr,
       true,
       [](const CdWriterJob& j) {
         // The option was given as "/batch": options match in either case.
         EXPECT_EQ(j.progress, 0);
         EXPECT_EQ(j.finalize, 0);
         EXPECT_EQ(j.underrun, 0);
         // One sum covers eight flags; with each of them 0 or 1, only all eight set can give 8.
         EXPECT_EQ(j.mode2 + j.test + j.no_dos_names + j.no_version + j.full_path + j.archive_only +
                       j.system + j.beep,
                   8);
       }},
      {{"f", "/SPEED=12"}, nullptr, true, [](const CdWriterJob& j) { EXPECT_EQ(j.speed_code, 6); }},
      {{"f", "/SPEED=14"}, nullptr, true, [](const CdWriterJob& j) { EXPECT_EQ(j.speed_code, 6); }},
      {{"f", "/SPEED=fast"},
       nullptr,
       true,
       [](const CdWriterJob& j) { EXPECT_EQ(j.speed_code, 6); }},
      {{"f", "/SPEED=48"},
       nullptr,
       true,
       [](const CdWriterJob& j) { EXPECT_EQ(j.speed_code, 15); }},
      {{"f", "/SPEEDY"}, nullptr, true, [](const CdWriterJob& j) { EXPECT_EQ(j.speed_code, 6); }},
      {{"f", "/CACHE=32"},
       nullptr,
       true,
       [](const CdWriterJob& j) { EXPECT_EQ(j.cache_size, 32); }},
      {{"f", "/CACHE=33"}, nullptr, true, [](const CdWriterJob& j) { EXPECT_EQ(j.cache_size, 0); }},
      {{"f", "/CACHE=0"}, nullptr, true, [](const CdWriterJob& j) { EXPECT_EQ(j.cache_size, 0); }},
      {{"f", "/volume=" + std::string(32, 'v')},
       nullptr,
       true,
       [](const CdWriterJob& j) { EXPECT_EQ(j.volume_name, std::string(32, 'V')); }},
      {{"f", "/VOLUME=" + std::string(33, 'v')}, nullptr, false, nullptr},
      {{"f", "/VOLUME="}, nullptr, false, nullptr},
      {{"f", "/ID=1:2:3"},
       "4:5:6",
       true,
       [](const CdWriterJob& j) {
         // Both sources name an address here, and /ID= wins: 1:2:3 is kept, not 4:5:6 from the
         // environment.
         EXPECT_EQ(j.writer_address_given, 1);
         EXPECT_EQ(j.writer_address[0], 1);
         EXPECT_EQ(j.writer_address[2], 3);
       }},
      {{"f"}, "4:5:6", true, [](const CdWriterJob& j) { EXPECT_EQ(j.writer_address[1], 5); }},
      {{"f", "/IDENT"},
       nullptr,
       true,
       [](const CdWriterJob& j) { EXPECT_EQ(j.writer_address_given, 0); }},
      {{"f", "/ID=1:2"},
       nullptr,
       true,
       [](const CdWriterJob& j) { EXPECT_EQ(j.writer_address_given, 0); }},
      {{"/tmp/x y/f.fbk", "/volume=a/b"},
       nullptr,
       true,
       [](const CdWriterJob& j) {
         EXPECT_EQ(j.source_path, "/tmp/x y/f.fbk");  // a path, though it begins with "/"
         // The slash inside the value does not start a new option, and the volume name is stored
         // in capitals.
         EXPECT_EQ(j.volume_name, "A/B");
       }},
      {{"f", "image.iso"},
       nullptr,
       true,
       [](const CdWriterJob& j) { EXPECT_EQ(j.image_path, "image.iso"); }},
      {{"f", std::string(128, 'i')}, nullptr, false, nullptr},  // image path over 127
      {{std::string(512, 's')}, nullptr, false, nullptr},       // argument over 511
      {{std::string(511, 's')}, nullptr, true, nullptr},
      {{"f", "i", "third"}, nullptr, false, nullptr},
      {{"f", "/?"}, nullptr, false, nullptr},
      {{"f", "/UNKNOWN"}, nullptr, false, nullptr},
      {{}, nullptr, false, nullptr},
      {{"/ENUM"}, nullptr, true, nullptr},
      {{"/HASCDR"}, nullptr, true, nullptr},
  };
  for (const Case& c : cases) {
    std::string name;
    // Arguments are cut to 20 characters, since some cases pass up to 512.
    for (const std::string& a : c.args) name += a.substr(0, 20) + " ";
    if (c.env_id != nullptr) {
      ::setenv("CDWRITER_ID", c.env_id, 1);
    } else {
      ::unsetenv("CDWRITER_ID");
    }
    // A new job for each case, so that the defaults are tested and nothing is carried over from
    // the case before.
    CdWriterJob job;
    EXPECT_EQ(CdWriter_ParseCommandLine(job, c.args), c.ok) << name;
    if (!c.ok) {
      // The different kinds of refusal, from an unknown option to an argument that is too long,
      // share this one message.
      EXPECT_EQ(job.failure, kCdWriterStrBadCommandLine) << name;
    }
    // A case given nullptr holds an empty function, and calling that would throw.
    if (c.check) c.check(job);
  }
}

// The exit codes of probes, bad command lines and list files; each failure of a backup tells the
// user what failed (the program that started it does not wait), except a bare start by hand.
TEST_F(CdWriterTest, ExitCodesAndWhatTheUserIsTold) {
  // Both lists name f0 to f99; only list101 also names f100, one line over the limit.
  std::string list100, list101;
  for (int i = 0; i < 101; ++i) {
    const std::string line = make_file("many/f" + std::to_string(i) + ".txt", "x").string() + "\n";
    if (i < 100) list100 += line;
    list101 += line;
  }
  // The two blank lines in front must not count, or this list would hold 102 entries and be
  // refused.
  const fs::path ok = make_file("list100.txt", "\n   \n" + list100);
  const fs::path over = make_file("list101.txt", list101);
  const fs::path empty = make_file("empty.txt", " \n\n");
  const fs::path long_line = make_file("long.txt", std::string(256, 'l') + "\n");
  struct Case {
    std::vector<std::string> args;
    // Says whether GENVORA_CD_DISC is set, which decides if there is a recorder to find.
    bool recorder;
    int exit;
    const char* box;  // the start of the message shown, or null for none
  };
  // 11 means present, 10 absent, 1 failed and 0 done. The order of options matters: "/HASCDR
  // /BOGUS" is already a probe when the bad option is met, so it answers 10 without a box, while
  // "/BOGUS /HASCDR" fails before the probe is noted and ends as a failed backup with 1 and a
  // message. /HASASPI answers 11 without a recorder, because CdWriter_OpenWriter returns before it
  // looks for one.
  const Case cases[] = {
      {{"/HASASPI"}, false, 11, nullptr},
      {{"/HASASPI", "/HASCDR"}, false, 11, nullptr},
      {{"/HASCDR"}, false, 10, nullptr},
      {{"/HASCDR"}, true, 11, nullptr},
      {{"/HASCDR", "/ID=1:2:3"}, true, 10, nullptr},
      {{"/HASCDR", "/ID=7:0:0"}, true, 11, nullptr},
      {{"/HASCDR", "/BOGUS"}, true, 10, nullptr},
      {{"/BOGUS", "/HASCDR"}, true, 1, "The CD backup was not written: the CD writer was started"},
      {{}, true, 1, nullptr},
      {{"/?"}, true, 1, "The CD backup was not written: the CD writer was started"},
      {{"x.fbk"}, false, 1, "The CD backup was not written: no CD recorder was found."},
      {{"@" + ok.string(), "/BATCH", "/SESSION", "/JOLIET"}, true, 0, "Your family file @"},
      {{"@" + over.string()}, true, 1, "The CD backup was not written: the list file"},
      {{"@" + empty.string()}, true, 1, "The CD backup was not written: the list file"},
      {{"@" + long_line.string()}, true, 1, "The CD backup was not written: a line of the list"},
      {{"@" + (dir_ / "none.txt").string()}, true, 1, "The CD backup was not written: the list"},
      {{(dir_ / "missing folder").string()}, true, 1, "A file to back up could not be read"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    // Set or unset for each case, since the case before may have left it the other way.
    if (c.recorder) {
      ::setenv("GENVORA_CD_DISC", disc_.c_str(), 1);
    } else {
      ::unsetenv("GENVORA_CD_DISC");
    }
    boxes_.clear();
    EXPECT_EQ(CdWriter_Main(c.args), c.exit) << name;
    if (c.box == nullptr) {
      EXPECT_TRUE(boxes_.empty()) << name << (boxes_.empty() ? "" : boxes_[0]);
    } else {
      // An assertion, not an expectation: the next line reads the first box, which must exist.
      ASSERT_EQ(boxes_.size(), 1u) << name;
      // Only the start is compared, because some messages go on with a path that differs from run
      // to run.
      EXPECT_EQ(boxes_[0].rfind(c.box, 0), 0u) << name << ": " << boxes_[0];
    }
  }
  // The list of 100 went onto the disc, one file each.
  const std::string found = find_on_disc();
  EXPECT_NE(found.find("'/f0.txt'"), std::string::npos) << found;
  EXPECT_NE(found.find("'/f99.txt'"), std::string::npos);
  // f100.txt is named only in the list of 101 lines, which was refused.
  EXPECT_EQ(found.find("'/f100.txt'"), std::string::npos);
}

// The built program answers the probes by exit code, as the wrapper library runs them.
TEST_F(CdWriterTest, TheProgramAnswersTheProbes) {
  // The program's own path goes in front as the first argument, which main skips before it hands
  // the rest to CdWriter_Main.
  const auto exit_of = [](std::vector<std::string> args) {
    args.insert(args.begin(), GVXR_PROGRAM);
    return run_program_and_wait(GVXR_PROGRAM, args, 60000);
  };
  EXPECT_EQ(exit_of({"/HASASPI"}), 11);
  EXPECT_EQ(exit_of({"/HASCDR"}), 11);  // the disc of the environment
  // The disc image answers at 7:0:0, so a probe for 1:2:3 finds nothing.
  EXPECT_EQ(exit_of({"/HASCDR", "/ID=1:2:3"}), 10);
}

// gvx's hand-off, three times: each backup of the same file gets the next number after those on
// the disc, the earlier ones stay listed, "b-root" stands for the disc's root, the staged copy
// is deleted, and the user is told the family file's name and the name on the disc.
TEST_F(CdWriterTest, EachBackupIsNumberedAfterThoseOnTheDisc) {
  for (int i = 1; i <= 3; ++i) {
    // The number goes into the contents, so that the three backups can be told apart after they
    // are read back from the disc.
    const fs::path staged = make_file("stage/b-root/People.fbk", "backup " + std::to_string(i));
    boxes_.clear();
    ASSERT_EQ(backup(staged), 0) << i << (boxes_.empty() ? "" : boxes_[0]);
    // /DEDUP renames the staged file before the write and /DELETE removes it afterwards, so each
    // round has to stage it again.
    EXPECT_FALSE(fs::exists(staged));
    char expected[200];
    // The number is padded to three digits, as in "People Backup 001.fbk" for the first round.
    std::snprintf(expected, sizeof expected,
                  "Your family file People.fbk has been successfully backed up to\nPeople Backup "
                  "%03d.fbk.",
                  i);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], expected);
    EXPECT_NE(owners_.back(), nullptr);  // over the progress dialog
  }
  const std::string found = find_on_disc();
  for (const char* name :
       {"'/People Backup 001.fbk'", "'/People Backup 002.fbk'", "'/People Backup 003.fbk'"}) {
    EXPECT_NE(found.find(name), std::string::npos) << found;
  }
  // Each of the three backups adds a session of its own, so the table of contents must end at
  // session 3.
  EXPECT_NE(run("xorriso -indev stdio:" + disc_.string() + " -toc").find("ISO session  :   3"),
            std::string::npos);
  const fs::path out = dir_ / "out";
  run("osirrox -indev stdio:" + disc_.string() + " -extract / " + out.string());
  // The middle backup is read back to show that a later session has left the data of an earlier
  // one as it was.
  EXPECT_EQ(slurp(out / "People Backup 002.fbk"), "backup 2");

  // The collection file is named back as the family file it came from.
  const fs::path fbc = make_file("stage/b-root/OMS.FBC", "c");
  boxes_.clear();
  ASSERT_EQ(backup(fbc), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  // The message says OMS.gvx although OMS.FBC was written: for this extension the name shown is
  // changed back.
  EXPECT_EQ(boxes_[0].rfind("Your family file OMS.gvx has", 0), 0u) << boxes_[0];
}

// Where the marker goes, and a rename that fails: the backup is written under the old name.
TEST_F(CdWriterTest, TheMarkerGoesBeforeTheExtensionAndAFailedRenameKeepsTheName) {
  // A name without an extension gets the marker at its end. Without /DELETE the renamed file stays
  // in its folder, where it can be checked.
  const fs::path plain = make_file("notes/README", "r");
  ASSERT_EQ(CdWriter_Main({plain.string(), "/DEDUP", "/BATCH", "/SESSION"}), 0);
  EXPECT_TRUE(fs::exists(dir_ / "notes/README Backup 001"));

  const fs::path stuck = make_file("stuck/b-root/Smith.fbk", "s");
  // This makes a folder, with a file in it, under the very name the rename wants. A file cannot be
  // renamed over a folder, so the rename must fail.
  make_file("stuck/b-root/Smith Backup 001.fbk/keep", "the way is blocked");
  boxes_.clear();
  // The failed rename does not stop the backup, so the exit code is still that of success.
  ASSERT_EQ(CdWriter_Main({stuck.string(), "/DEDUP", "/JOLIET", "/BATCH", "/SESSION"}), 0);
  EXPECT_TRUE(fs::exists(stuck));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("backed up to\nSmith.fbk."), std::string::npos) << boxes_[0];

  // A bare name with neither folder nor dot is left as it is.
  const fs::path cwd = fs::current_path();
  // The name has to be given without a folder, so the test moves into the folder that holds the
  // file.
  fs::current_path(dir_);
  make_file("BARE", "b");
  // /SESSION is missing here, which closes the disc, so this has to stay the last write of the
  // test.
  EXPECT_EQ(CdWriter_Main({"BARE", "/DEDUP", "/BATCH"}), 0);
  EXPECT_TRUE(fs::exists(dir_ / "BARE"));
  // Must go back before TearDown removes the folder the process is standing in.
  fs::current_path(cwd);
}

// The lookup drops the path up to "b-root" and follows the remaining parts down the tree. A part
// matches the long or the short name in either case, and each folder on the way has to match as
// well: the file is not found directly under the root or below "Other".
TEST_F(CdWriterTest, ANameIsFoundOnTheDiscByItsFoldersBelowBRoot) {
  // The root has no name, since the comparison starts with its children.
  IsoEntry root;
  IsoEntry family;
  family.name = "Family";
  family.short_name = "FAMILY";
  family.folder = true;
  IsoEntry file;
  file.name = "People Backup 001.fbk";
  file.short_name = "PEOPLE_B.FBK";
  family.children.push_back(file);
  root.children.push_back(family);
  EXPECT_TRUE(CdWriter_FindOnDisc(root, "/tmp/x/b-root/family/people backup 001.FBK"));
  EXPECT_TRUE(CdWriter_FindOnDisc(root, "/tmp/x/b-root/FAMILY/PEOPLE_B.FBK"));
  EXPECT_FALSE(CdWriter_FindOnDisc(root, "/tmp/x/b-root/Family/People Backup 002.fbk"));
  EXPECT_FALSE(CdWriter_FindOnDisc(root, "/tmp/x/b-root/People Backup 001.fbk"));
  EXPECT_FALSE(CdWriter_FindOnDisc(root, "/tmp/x/b-root/Other/People Backup 001.fbk"));
  EXPECT_TRUE(CdWriter_FindOnDisc(root, "/Family/People Backup 001.fbk"));  // no b-root
  EXPECT_TRUE(CdWriter_FindOnDisc(root, "/tmp/x/b-root/Family/"));          // empty last part
}

// The progress mapping on the dialog's bar and status text, driven as the layer reports.
TEST_F(CdWriterTest, ProgressReportsMoveTheBarAndTheStatusText) {
  CdWriterProgressDlg dialog;
  ASSERT_TRUE(dialog.Create(166, nullptr));
  // The same range that CdWriter_Main sets before a backup.
  SendDlgItemMessage(dialog.m_hWnd, kCdWriterProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  // Reads the position back from the control, so the bar's own message handling is tested along
  // with the mapping.
  const auto pos = [&] {
    return static_cast<int>(
        SendDlgItemMessage(dialog.m_hWnd, kCdWriterProgressBar, PBM_GETPOS, 0, 0));
  };
  const auto text = [&] {
    char buf[128] = {};
    GetDlgItemText(dialog.m_hWnd, kCdWriterStatusText, buf, sizeof buf);
    return std::string(buf);
  };
  // The text from the dialog's template, before any report has come in.
  EXPECT_EQ(text(), "Please Wait...");
  struct Step {
    int code;
    std::vector<std::uint32_t> args;
    int position;
    const char* status;
  };
  // The rows form one sequence and cannot be reordered, because the counters live in the dialog
  // and carry over. Code 32 sets a total of 200 and code 33 adds to a running count: 50 gives 15 +
  // 40 x 50 / 200 = 25, and a further 149 makes 199. The verify part runs from 70 to 100, so 100
  // of 300 gives 70 + 30 x 100 / 300 = 80. The bar may also move back, as code 29 does from 70 to
  // 15, while the text stays.
  const Step steps[] = {
      {28, {}, 5, "Starting backup"},
      {40, {}, 0, "Looking for previous backup(s)"},
      {42, {}, 5, "Looking for previous backup(s)"},
      {0, {}, 5, "Analyzing"},
      {32, {200}, 15, "Backing up"},
      {33, {50}, 25, "Backing up"},
      {33, {149}, 54, "Backing up"},  // truncated: 15 + 40 x 199 / 200
      {34, {}, 55, "Backing up"},
      {25, {1, 0}, 15, "Backing up"},
      {26, {1, 30}, 15, "Backing up"},  // a total of 0
      {25, {1, 100}, 15, "Backing up"},
      {26, {1, 50}, 35, "Backing up"},
      {27, {1}, 55, "Backing up"},
      {30, {}, 55, "Finishing the backup"},
      {31, {}, 65, "Finishing the backup"},
      {2, {}, 65, "Finishing the backup"},
      {3, {}, 70, "Finishing the backup"},
      {29, {}, 15, "Finishing the backup"},
      {35, {0}, 70, "Verifying the backup"},
      {36, {10}, 70, "Verifying the backup"},  // a total of 0
      {35, {300}, 70, "Verifying the backup"},
      {36, {100}, 80, "Verifying the backup"},
      {37, {}, 100, "Verifying the backup"},
      {99, {}, 100, "Verifying the backup"},  // any other code: nothing
  };
  for (const Step& s : steps) {
    CdRecStatus status;
    status.code = s.code;
    status.count = static_cast<int>(s.args.size());
    for (std::size_t i = 0; i < s.args.size(); ++i) status.args[i] = s.args[i];
    // The callback answers 1 whether or not the code is one it knows.
    EXPECT_EQ(CdWriter_ProgressCallback(status, &dialog), 1);
    EXPECT_EQ(pos(), s.position) << s.code;
    EXPECT_EQ(text(), s.status) << s.code;
  }
  dialog.DestroyWindow();
}

// The error text rules over records of the layer.
TEST_F(CdWriterTest, ErrorTextsFollowTheirRules) {
  // When dialog is true, the drive error dialog is shown in place of a message box, so both texts
  // are expected to be empty.
  struct Case {
    int main_code, sub_code;
    std::vector<std::uint32_t> main_args, sub_args;
    bool dialog;
    const char* title;
    const char* text;
  };
  // The first three rows share the main code and differ in the sub code, which decides between a
  // fixed pair of texts, the dialog, and a text built from the numbers. In the third row 1, 2 and
  // 0 become the address 1:2:0, and 5 the exit code in the second text.
  const Case cases[] = {
      {kCdRecErrDevice,
       kCdRecErrNotWritable,
       {7, 0, 0},
       {},
       false,
       "Unable to write to the CD-ROM.",
       "Please insert a blank, writable CD-ROM or a Genvora Backup writable CD-ROM."},
      {kCdRecErrDevice, kCdRecErrIllegal, {7, 0, 0}, {}, true, "", ""},
      {kCdRecErrDevice,
       kCdRecErrRecorderFailed,
       {1, 2, 0},
       {5},
       false,
       "The CD recorder 1:2:0 could not carry out a command",
       "The CD-recording program ended with code 5"},
      {kCdRecErrTooLarge,
       0,
       {400000, 1000},
       {},
       false,
       "The backup needs 400000 sectors but the CD has only 1000 free (-128)",
       ""},
      {kCdRecErrSource,
       kCdRecErrRead,
       {},
       {13},
       false,
       "A file to back up could not be read",
       "Reading failed with system error 13"},
  };
  for (const Case& c : cases) {
    CdRecError record;
    record.main_code = c.main_code;
    record.sub_code = c.sub_code;
    for (std::size_t i = 0; i < c.main_args.size(); ++i) record.main_args[i] = c.main_args[i];
    for (std::size_t i = 0; i < c.sub_args.size(); ++i) record.sub_args[i] = c.sub_args[i];
    const CdWriterErrorText e = CdWriter_ErrorText(record);
    EXPECT_EQ(e.drive_dialog, c.dialog) << c.main_code << "/" << c.sub_code;
    EXPECT_EQ(e.title, c.title) << c.main_code << "/" << c.sub_code;
    EXPECT_EQ(e.text, c.text) << c.main_code << "/" << c.sub_code;
  }

  // A disc that takes no more sessions: the message box of strings 13 and 14.
  const fs::path first = make_file("a/b-root/A.fbk", "a");
  ASSERT_EQ(CdWriter_Main({first.string(), "/BATCH"}), 0);  // no /SESSION: the disc is closed
  const fs::path second = make_file("b/b-root/B.fbk", "b");
  // The first backup succeeded and left its own message, which would spoil the count below.
  boxes_.clear();
  EXPECT_EQ(backup(second), 1);
  // One box only: the error is shown and the message of success is not.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0],
            "Unable to write to the CD-ROM.\nPlease insert a blank, writable CD-ROM or a Genvora "
            "Backup writable CD-ROM.");
  EXPECT_FALSE(fs::exists(second));  // shut down under /DELETE
}

TEST_F(CdWriterTest, TheDriveErrorDialogOpensItsHelpPage) {
  // Static, because the lambda below captures nothing and can reach only a variable that outlives
  // the call.
  static std::string opened;
  opened.clear();
  cd_writer_set_help_opener([](const char* page) {
    opened = page;
    return true;
  });
  CdWriterErrorDlg dialog;
  // Each step posts one click: first Help, then OK. The second has to find the dialog still open,
  // so this also shows that Help does not close it.
  std::vector<std::function<void()>> steps = {
      [] {
        PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(kCdWriterHelpButton, BN_CLICKED), 0);
      },
      [] { PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); },
  };
  std::size_t next = 0;
  // DoModal does not return until the dialog is closed, so the clicks have to come from inside its
  // message loop, one each time the loop has nothing to do.
  headless_set_idle_handler([&] {
    if (next < steps.size()) steps[next++]();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Only the end of the path is fixed, since the data folder in front of it depends on the
  // machine. The page must exist there, or CdWriter_ShowHelp returns before it calls the opener.
  EXPECT_NE(opened.find("help/31427.htm"), std::string::npos) << opened;
}

TEST_F(CdWriterTest, TheDeviceListShowsRecordersAndEveryDeviceLastFoundFirst) {
  const fs::path root = dir_ / "sys";
  // Imitates a device as Linux shows it under /sys: a folder named host:channel:target:lun with
  // one small file for each property. The list leaves the channel out, so 2:0:1:0 appears as
  // 2:1:0.
  const auto device = [&](const std::string& address, const char* vendor, const char* model,
                          const char* type) {
    const fs::path d = root / "sys/bus/scsi/devices" / address;
    fs::create_directories(d);
    std::ofstream(d / "vendor") << vendor << "\n";
    std::ofstream(d / "model") << model << "\n";
    std::ofstream(d / "rev") << "1.00\n";
    std::ofstream(d / "type") << type << "\n";
  };
  device("0:0:0:0", "ATA", "QEMU HARDDISK", "0");
  device("2:0:1:0", "HL-DT-ST", "DVDRAM GH24NSD1", "5");
  CdRec_Start(65000);
  const std::string text = CdWriter_ListDevices();
  // CdWriter_Main starts and shuts down the layer itself, so the test's own use of it ends before
  // the /ENUM run below.
  CdRec_Shutdown();
  // Vendor, model and revision are padded to 8, 16 and 4 characters, which keeps the columns
  // straight. The drive at host 2 was created after the disk at host 0 but is listed before it,
  // and the disc image appears both as a recorder and as a device.
  EXPECT_EQ(text,
            "CD-Recorder found...\r\n"
            "  HA #7 - SCSI ID #0 - GENVORA  DISC IMAGE       1.0  (7:0:0)\r\n"
            "\r\nASPI devices found...\r\n"
            "  HA #2 - SCSI ID #1 - HL-DT-ST DVDRAM GH24NSD1  1.00 (2:1:0)\r\n"
            "  HA #0 - SCSI ID #0 - ATA      QEMU HARDDISK    1.00 (0:0:0)\r\n"
            "  HA #7 - SCSI ID #0 - GENVORA  DISC IMAGE       1.0  (7:0:0)\r\n");

  // /ENUM shows it in dialog 167 and ends with 0.
  std::string shown;
  // Runs inside the modal loop: the text has to be read before OK is posted, because the control
  // is gone once the dialog closes.
  headless_set_idle_handler([&] {
    char buf[1024] = {};
    GetDlgItemText(GetActiveWindow(), kCdWriterDeviceText, buf, sizeof buf);
    shown = buf;
    PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(CdWriter_Main({"/ENUM"}), 0);
  EXPECT_EQ(shown, text);
  ::unsetenv("GENVORA_CD_DISC");
  CdRec_Start(65000);
  // The folder does not exist, which must read as a system without devices and not as an error.
  cdrec_set_system_root((dir_ / "nothing").string());
  CdRec_Shutdown();
  // Started again after the change of root, so that the list below comes from a run that began
  // with the new one.
  CdRec_Start(65000);
  EXPECT_EQ(CdWriter_ListDevices(),
            "No CD-Recording device found...\r\n\r\nNo ASPI device found...\r\n");
  CdRec_Shutdown();
}

}  // namespace
