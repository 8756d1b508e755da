// Delete Kithseek Report (711) and Reset Match List (716) on the road the user takes: the keys'
// commands sent to the frame, the question answered No and then Yes, and once the file is
// committed the family file's streams listed by an independent reader (python3-olefile) and the
// report and match list read back by famtool dump, as another process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_stars.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/child_process.h"
#include "platform/win/message_box.h"

namespace ks_commands_test {

constexpr int kCmdDeleteReport = 711;
constexpr int kCmdResetMatchList = 716;
constexpr unsigned kMsgKsDelete = 5091;

class KsCommandsTest : public FrameFixture {
 protected:
  // Four people; person 1 matched in the report, person 2 in the match list.
  void MakeSearched(const std::string& path) {
    MakeFile(path, 4, 1);
    FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    TestTable volumes;
    TestVolumeTable(&volumes.t, TestVolumes(1));
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_Open(&ks, file, &volumes.t, 1, kKsOpenAll);
    const std::uint32_t n = KsFile_AddMatch(&ks, 1, 1, 0, 0, 0, "One", "Person");
    std::uint32_t* word = KsFile_MatchWord(&ks, n);
    *word = (*word & ~(0xFu << kKsWordScoreShift)) | KsScore_ToNibble(0.95) << kKsWordScoreShift |
            kKsWordNew;
    ks.changed = 1;
    KsFile_SetHeader32(&ks, kKsHdrMethodSearchSize, 4);
    KsFile_SetHeader32(&ks, kKsHdrMethodDuration, 9);
    KsFile_Rewrite(&ks);
    KsFile_Close(&ks);
    KsList list;
    KsList_Init(&list);
    KsList_AddItem(&list, {1, 0, 2, 0});
    KsList_AddPair(&list, 3, 77);
    KsList_Save(&list, file);
    DB_Close(file);
  }
  // The root streams of the committed file, as "name size" lines.
  std::string Streams(const std::string& path) {
    DB_Commit(State().current.file);
    const std::string out = path + ".streams";
    const char* script = R"(
import sys, olefile
o = olefile.OleFileIO(sys.argv[1])
names = sorted(p[0] for p in o.listdir(streams=True, storages=False) if len(p) == 1)
open(sys.argv[2], "w").write("\n".join(names))
)";
    std::filesystem::remove(out);
    EXPECT_EQ(run_program_and_wait("/usr/bin/python3",
                                   {"/usr/bin/python3", "-c", script, path, out}, 60000),
              0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The Kithseek lines (KR, KM, LI, LP) of famtool's dump of the committed file. The frame holds
  // the file open, so famtool reads a copy of its bytes.
  std::string Dumped(const std::string& path) {
    DB_Commit(State().current.file);
    const std::string copy = path + ".copy.gvx";
    std::filesystem::remove(copy);
    std::filesystem::copy_file(path, copy);
    const std::string said =
        CommandOutput(std::string(FAMTOOL_PROGRAM) + " dump '" + copy + "' 2>&1; echo \"exit $?\"");
    EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
    std::string lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);) {
      for (const char* kind : {"KR\t", "KM\t", "LI\t", "LP\t"}) {
        if (line.rfind(kind, 0) == 0) lines += line + '\n';
      }
    }
    return lines;
  }
  static bool Has(const std::string& listing, const char* name) {
    return listing.find(name) != std::string::npos;
  }
};

TEST_F(KsCommandsTest, ResetEmptiesTheMatchListAndDeleteRemovesTheReport) {
  const std::string path = Path("Searched.gvx");
  MakeSearched(path);
  OpenFile(path);
  FamilyFile* file = State().current.file;
  EXPECT_EQ(KsFile_IsUsable(file), 1);
  EXPECT_EQ(KsFile_MatchStars(file, 1), 3);
  std::string streams = Streams(path);
  ASSERT_TRUE(Has(streams, "W0000001.OMQ")) << streams;
  ASSERT_TRUE(Has(streams, "W0000001.OML")) << streams;
  // The report: searched (state 0), one individual with one match and no record ids; the match:
  // person 1 in volume 1, its score, new and not checked. The list: the item and the pair.
  const std::string match = "KM\t1\t1\t0\t" + std::to_string(KsScore_ToNibble(0.95)) + "\t1\t0\n";
  const std::string list = "LI\t1\t0\t2\t0\nLP\t3\t77\n";
  std::string dumped = Dumped(path);
  EXPECT_EQ(dumped.rfind("KR\t0\t1\t1\t0\t", 0), 0u) << dumped;
  EXPECT_NE(dumped.find(match + list), std::string::npos) << dumped;
  // No keeps everything.
  answers_ = {IDNO};
  Command(kCmdResetMatchList);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kMsgKsDelete)) << boxes_[0];
  EXPECT_TRUE(Has(Streams(path), "W0000001.OML"));
  EXPECT_NE(Dumped(path).find(match + list), std::string::npos);
  // Yes: the match list goes, the report stays.
  answers_ = {IDYES};
  Command(kCmdResetMatchList);
  streams = Streams(path);
  EXPECT_FALSE(Has(streams, "W0000001.OML")) << streams;
  EXPECT_TRUE(Has(streams, "W0000001.OMQ")) << streams;
  dumped = Dumped(path);
  EXPECT_EQ(dumped.rfind("KR\t0\t1\t1\t0\t", 0), 0u) << dumped;
  EXPECT_TRUE(dumped.ends_with(match)) << dumped;
  EXPECT_EQ(KsFile_IsUsable(file), 1);
  // Delete Kithseek Report: the report and its stars go.
  answers_ = {IDYES};
  Command(kCmdDeleteReport);
  EXPECT_EQ(boxes_.size(), 3u);
  streams = Streams(path);
  EXPECT_FALSE(Has(streams, "W0000001.OMQ")) << streams;
  EXPECT_EQ(Dumped(path), "");
  EXPECT_EQ(KsFile_IsUsable(file), 0);
  EXPECT_EQ(KsFile_MatchStars(file, 1), 0);
}

}  // namespace ks_commands_test
