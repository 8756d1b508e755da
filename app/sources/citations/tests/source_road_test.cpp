// The user's road: Find Source (216, Ctrl+S) on the Family Page's birth field opens the citation
// dialog, a new title and a page are typed and OK pressed; the field's marker shows, famtool
// reads the citation and its footnote back from the file, and libgedcom-perl reads the source
// record and the citation from famtool's GEDCOM export. Edit Master Sources (133) opens the
// editor, whose Cancel keeps the file as it was.
#include <gtest/gtest.h>

#include <string>

#include "app/familypage/fpage.h"
#include "app/names/master_source.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/citations/tests/support/source_fixture.h"
#include "app/store/family_file.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tools/famtool/tests/support/run_famtool.h"

namespace source_test {
namespace {

constexpr const char* kCitationsReader = CITATIONS_TEST_DIR "/readers/gedcom_citations.pl";

// A reader run as a child process: its standard output.
std::string RunReader(std::vector<std::string> words) {
  const std::string out = ::testing::TempDir() + "/reader_" + std::to_string(getpid()) + ".out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return {};
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  std::string text = FamtoolReadAll(out);
  std::filesystem::remove(out);
  return text;
}

class SourceRoadTest : public SourceFixture {};

// The husband's birth date and its citation marker on the Family Page.
constexpr int kHusbandBirth = 112;

TEST_F(SourceRoadTest, CtrlSOnTheBirthFieldCitesANewSourceAndTheMarkerShows) {
  OpenCouple();
  const FamPageControl* row = FamPage_Control(kHusbandBirth);
  ASSERT_NE(row, nullptr);
  ASSERT_GE(row->markId, 0);
  EXPECT_EQ(Text(row->markId), "");
  Focus(kHusbandBirth);
  std::string caption;
  RunScript({[&] {
              caption = Caption();
              Put(kSrcTitle, "Census 1881");
              Leave(kSrcPage);
              Put(kSrcPage, "RG11/4521 f. 12");
              Press(IDOK);
            }},
            [&] { EXPECT_TRUE(Choose(216)); });
  EXPECT_NE(caption.find("1 of 1"), std::string::npos) << caption;
  EXPECT_EQ(Text(row->markId), "s");
  ASSERT_EQ(Count(1), 1u);
  // Another file opened in the frame closes this one, as famtool must find it.
  const std::string cited = file_path_;
  OpenCouple();
  const FamtoolOutcome run =
      RunFamtool({"dump", cited, "--all"}, Path("dump.out"), Path("dump.err"));
  const std::string& dump = run.out;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(dump.find("Census 1881\tRG11/4521 f. 12\t\tCensus 1881, RG11/4521 f. 12."),
            std::string::npos)
      << dump;
  // The export, read by an independent GEDCOM reader.
  const std::string ged = Path("cited.ged");
  ASSERT_EQ(RunFamtool({"export", cited, ged}, Path("export.out"), Path("export.err")).status, 0);
  const std::string read = RunReader({"/usr/bin/perl", kCitationsReader, ged});
  EXPECT_NE(read.find("valid 1"), std::string::npos) << read;
  EXPECT_NE(read.find("SOUR Census 1881\n"), std::string::npos) << read;
  EXPECT_NE(read.find("|Census 1881|RG11/4521 f. 12\n"), std::string::npos) << read;
}

TEST_F(SourceRoadTest, EditMasterSourcesOpensFromTheFrameAndCancelKeepsTheFile) {
  OpenCouple([&] { Source("Census 1881"); });
  std::string caption;
  RunScript({[&] {
              caption = Caption();
              Put(kSrcAuthor, "Never stored");
              Press(IDCANCEL);
            }},
            [&] { EXPECT_TRUE(Choose(133)); });
  EXPECT_NE(caption.find("Census 1881"), std::string::npos) << caption;
  char author[64] = {};
  MasterSource_GetField(File(), MasterSource_At(File(), 0), SRC_AUTHOR, author, sizeof author);
  EXPECT_STREQ(author, "");
}

}  // namespace
}  // namespace source_test
