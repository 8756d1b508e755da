/*
 * Exercises the INI settings calls against a real file in a test configuration folder, checking
 * both what the getters return and the raw text left on disk. The fixture resets the INI module's
 * state and deletes the folder before each test, so a test starts with no file and has to create
 * it through Ini_Initialize or by writing it directly. Values then go in through the Put calls and
 * come back through the Get calls, through a plain read of the file, or through Python's
 * configparser as a second opinion on the format.
 */
#include "wrapper/ini.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/folders.h"
#include "platform/win/tests/support/test_home.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Matches are plain substrings, so a short key also counts inside a longer one: "BackupCD" is
// found in "BackupCDSpeed" too. Callers add "=" or the leading semicolon where that matters.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs the system's Python with a script and one argument; returns what it printed.
std::string run_python(const std::string& script, const std::string& argument) {
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe. Standard error is not captured,
  // so a script that fails shows up as missing output.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {"/usr/bin/python3", "-c", script, argument};
  // argv points into the strings held by args, so args must stay alive and unchanged until the
  // spawn call. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string printed;
  char buffer[4096];
  // read reports the end only when no write end is open, which is why the parent closes its own
  // copy first. Reading comes before waitpid because a child that fills the pipe would otherwise
  // block and never exit.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
  ::close(out[0]);
  // Checked only after both pipe ends are closed, so a failed spawn leaks no descriptor. With no
  // writer left, the loop above has already ended at once.
  if (spawned != 0) return "spawn failed";
  int status = 0;
  ::waitpid(pid, &status, 0);
  return printed;
}

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before config_folder() is used, since remove_all below deletes that folder with
    // everything in it.
    use_test_home();
    ini_reset();
    path_ = config_folder() + "/GVX.INI";
    fs::remove_all(config_folder());
  }
  std::string path_;
};

TEST_F(IniTest, TheFileLivesInTheConfigFolder) {
  EXPECT_EQ(Ini_Initialize(nullptr), 1);
  EXPECT_EQ(std::string(Ini_GetIniName()), path_);
  // The mask drops everything but the permission bits. The folder must be exactly 0700, with
  // nothing for group or others.
  EXPECT_EQ((fs::status(config_folder()).permissions() & fs::perms::all), fs::perms::owner_all);
}

TEST_F(IniTest, MissingOptionsGetCommentedDefaults) {
  ASSERT_EQ(Ini_Initialize(nullptr), 1);
  const std::string text = contents(path_);
  // rfind with position 0 can match only at the very start, so this is a "begins with" test.
  EXPECT_EQ(text.rfind("[Options]\n", 0), 0u);
  for (const char* line : {";DeleteStyles=TRUE\n", ";KithscanCD=X:\\\n", ";BackupCD=0:1:0\n",
                           ";BackupCDSpeed=8\n", ";FamPagFont=Arial\n", ";DataChangeRange=5\n",
                           ";GenReportsMemSize=16777216\n", ";GEDCOMSortOnImport=FALSE\n"}) {
    EXPECT_EQ(count(text, line), 1) << line;
  }
  // A missing key reads as its default; the commented line is no value.
  EXPECT_STREQ(Ini_GetString("Options", "DeleteStyles", "dflt"), "dflt");
  // The commented line says TRUE and the default passed is 0, so getting 0 proves the comment was
  // not read.
  EXPECT_EQ(Ini_GetBool("Options", "DeleteStyles", 0), 0);

  // Called again with null, nothing is seeded again.
  Ini_PutString("Options", ";DeleteStyles", nullptr);
  Ini_Initialize(nullptr);
  // Zero matches shows two things: the delete found the commented line by its name with the
  // semicolon, and the second call did not put it back.
  EXPECT_EQ(count(contents(path_), "DeleteStyles"), 0);
  // A new name seeds again, and only what is missing.
  Ini_Initialize("GVX.INI");
  EXPECT_EQ(count(contents(path_), ";DeleteStyles=TRUE"), 1);
  EXPECT_EQ(count(contents(path_), ";BackupCD=0:1:0"), 1);
}

TEST_F(IniTest, SeedingLooksInsideTheOptionsSectionOnly) {
  // The fixture removed the folder, and ofstream creates files but not directories.
  ensure_config_folder();
  // Set in Options: no commented line. Set only in an earlier section: the line is added.
  std::ofstream(path_) << "[Options]\nDeleteStyles=FALSE\nBackupCD=1:0:0\n";
  Ini_Initialize(nullptr);
  std::string text = contents(path_);
  EXPECT_EQ(count(text, "DeleteStyles"), 1);
  // A seeded ";BackupCD=0:1:0" next to the real entry would make this 2.
  EXPECT_EQ(count(text, "BackupCD="), 1);
  EXPECT_EQ(count(text, ";BackupCDSpeed=8"), 1);

  // Without the reset, a repeated call with null would not seed again. Opening the stream below
  // also truncates the file, so nothing from the first half remains.
  ini_reset();
  std::ofstream(path_) << "[Other]\nDeleteStyles=FALSE\n\n[Options]\nSysColors=FALSE\n";
  Ini_Initialize(nullptr);
  text = contents(path_);
  EXPECT_EQ(count(text, ";DeleteStyles=TRUE"), 1);
  EXPECT_EQ(count(text, "SysColors"), 1);
  EXPECT_EQ(Ini_GetBool("Options", "SysColors", 1), 0);
}

TEST_F(IniTest, BooleansNumbersAndColours) {
  Ini_Initialize(nullptr);
  const struct {
    const char* text;
    int value;
  } bools[] = {{"yes", 1}, {"TRUE", 1}, {"7", 1}, {"No", 0}, {"false", 0}, {"0", 0}, {"maybe", 0}};
  // The default is 1, so each 0 comes from the text itself. Unknown words such as "maybe" read as
  // 0, not as the default.
  for (const auto& b : bools) {
    Ini_PutString("Test", "Flag", b.text);
    EXPECT_EQ(Ini_GetBool("Test", "Flag", 1), b.value) << b.text;
  }
  EXPECT_EQ(Ini_GetBool("Test", "Missing", 1), 1);
  EXPECT_EQ(Ini_GetBool("Test", "Missing", 0), 0);
  Ini_PutBool("Test", "Flag", 5);
  EXPECT_STREQ(Ini_GetString("Test", "Flag", ""), "True");
  Ini_PutBool("Test", "Flag", 0);
  EXPECT_STREQ(Ini_GetString("Test", "Flag", ""), "False");

  // Longs are written as unsigned 32-bit text: -1 becomes 4294967295 and wraps back to -1 when
  // read.
  Ini_PutLong("Test", "Long", -1);
  EXPECT_STREQ(Ini_GetString("Test", "Long", ""), "4294967295");
  EXPECT_EQ(Ini_GetLong("Test", "Long", 0), -1);
  Ini_PutString("Test", "Long", "");
  EXPECT_EQ(Ini_GetLong("Test", "Long", 42), 42);
  Ini_PutInt("Test", "Int", -12);
  EXPECT_EQ(Ini_GetInt("Test", "Int", 0), -12);
  EXPECT_EQ(Ini_GetInt("Test", "None", 33), 33);

  // Red sits in the low byte: "255,128,0" gives 0x0080FF. Missing or non-numeric parts count as 0,
  // and 256 keeps only its low byte, also 0. The default is used only when the key is absent.
  const struct {
    const char* text;
    COLORREF color;
  } colours[] = {
      {"255,128,0", 0x0080FFu}, {"12", 0x00000Cu}, {"256,1,2", 0x020100u}, {"a,b,c", 0u}};
  for (const auto& c : colours) {
    Ini_PutString("Test", "Colour", c.text);
    EXPECT_EQ(Ini_GetColor("Test", "Colour", 0x123456), c.color) << c.text;
  }
  EXPECT_EQ(Ini_GetColor("Test", "NoColour", 0x123456), 0x123456u);
}

TEST_F(IniTest, NullValueDeletesAKeyAndNullKeyASection) {
  Ini_Initialize(nullptr);
  Ini_PutString("Gone", "a", "1");
  Ini_PutString("Kept", "a", "1");
  Ini_PutString("Kept", "b", "2");
  EXPECT_TRUE(Ini_PutString("Kept", "a", nullptr));
  EXPECT_TRUE(Ini_PutString("Gone", nullptr, nullptr));
  const std::string text = contents(path_);
  EXPECT_EQ(count(text, "[Gone]"), 0);
  EXPECT_EQ(count(text, "a=1"), 0);
  EXPECT_STREQ(Ini_GetString("Kept", "b", ""), "2");
  // The literal's own terminator follows the last \0, giving the double zero that ends the list of
  // entries.
  EXPECT_TRUE(Ini_PutSection("Block", "x=1\0y=2\0"));
  EXPECT_EQ(Ini_GetInt("Block", "y", 0), 2);
}

TEST_F(IniTest, AnIndependentReaderReadsTheFile) {
  Ini_Initialize(nullptr);
  Ini_PutBool("Options", "RemoveTempFiles", 1);
  Ini_PutBool("Options", "PhotoCD", 0);
  Ini_PutString("Online", "HostName", "example.org");
  Ini_PutLong("Online", "UniqueID", -2);
  Ini_PutString("Directories", "DataDir", "/home/user/Family Files");
  const std::string script =
      "import configparser, sys\n"
      "c = configparser.ConfigParser(interpolation=None)\n"
      "c.optionxform = str\n"
      "c.read(sys.argv[1], encoding='latin-1')\n"
      "print(c.sections())\n"
      "print(c.getboolean('Options', 'RemoveTempFiles'), c.getboolean('Options', 'PhotoCD'))\n"
      "print(c.get('Online', 'HostName'), c.getint('Online', 'UniqueID'))\n"
      "print(c.get('Directories', 'DataDir'))\n"
      "print(sorted(c.options('Options')))\n";
  // The seeded defaults start with a semicolon, which configparser skips, so only the two keys set
  // here are listed. UniqueID was stored as -2 and reads as 4294967294.
  EXPECT_EQ(run_python(script, path_),
            "['Options', 'Online', 'Directories']\n"
            "True False\n"
            "example.org 4294967294\n"
            "/home/user/Family Files\n"
            "['PhotoCD', 'RemoveTempFiles']\n");
}

}  // namespace
