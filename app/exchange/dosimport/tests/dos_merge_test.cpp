// The DOS-format import through the temporary family file and the file merge into a family file
// open in the real frame: the generated file gives the same people as a straight import, and a
// damaged file or a cancelled merge leaves the open file as it was.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/dosimport/tests/support/dos_writer.h"
#include "app/exchange/merge/companion_copy.h"
#include "app/exchange/merge/file_merge.h"
#include "app/exchange/merge/tests/support/include_everyone.h"
#include "app/program/frame/append.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/sources_start.h"
#include "app/store/family_file.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "tools/famtool/dump.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"

namespace {

namespace fs = std::filesystem;

int decision = 1;

class DosMergeTest : public FrameFixture {
 protected:
  // The user of the file dialogs: each names the next path and confirms.
  void ChooseInDialogs(std::deque<std::string> paths) {
    chosen_ = std::move(paths);
    idle_without_names_ = 0;
    headless_set_idle_handler([this] {
      HWND dialog = GetActiveWindow();
      if (chosen_.empty()) {
        // The import itself waits in loops of its own (the progress box) while the dialog is
        // still up; only a dialog that stays after that is a failure.
        if (++idle_without_names_ < 500) {
          PostMessage(dialog, WM_NULL, 0, 0);
          return;
        }
        char open[128] = {};
        GetWindowText(dialog, open, sizeof open);
        ADD_FAILURE() << "a dialog is still open when no name is left: " << open;
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      char title[128] = {};
      GetWindowText(dialog, title, sizeof title);
      titles_.push_back(title);
      SetDlgItemText(dialog, edt1, chosen_.front().c_str());
      chosen_.pop_front();
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
  }
  int idle_without_names_ = 0;
  std::deque<std::string> chosen_;
  std::vector<std::string> titles_;
  void SetUp() override {
    FrameFixture::SetUp();
    Sources_Start();
    decision = 1;
    FileMergeUi ui;
    ui.include = IncludeEveryone;
    ui.decide = [](MergeContext*, MatchContext*, int) { return decision; };
    ui.unmatched = [](MergeContext*) { return 1; };
    ui.complete = [](HWND, MergeContext*, MatchContext*) {};
    FileMerge_SetUi(&ui);
    // An append compared with a straight import: without the source that names where the
    // appended people came from.
    Ini_PutBool("Options", "OMSAddSources", 0);
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    DosImport_FreeTables();
    FileMerge_SetUi(nullptr);
    Ini_PutString("Options", "OMSAddSources", nullptr);
    FrameFixture::TearDown();
  }
  std::string WriteDos(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The import as File > Append runs it: read, then built into a temporary family file that the
  // merge takes into the open file.
  ErrorCode Append(const std::string& dos) {
    FrameDoc& doc = State().current;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      DosImport_Run(dos.c_str());
      Frame_AppendImport(frame_, &doc, AppendSource::kDos, dos.c_str());
    });
    ErrorClear();
    DosImport_FreeTables();
    return code;
  }
  static std::string Dump(FamilyFile* file) {
    std::ostringstream out;
    Famtool_Dump(file, false, out);
    return out.str();
  }
  static bool TempFileLeft() {
    char temp[kMaxPath] = {};
    File_TempFile(temp, "TEMP.GVX");
    return fs::exists(temp);
  }
};

TEST_F(DosMergeTest, AGeneratedFileMergedIntoAnOpenFileGivesTheSamePeopleAsAStraightImport) {
  const std::string dos = WriteDos("generated.dos", DosGenerate(2000));
  // The straight import, into a new file.
  std::string straight;
  {
    const std::string path = Path("straight.gvx");
    FamilyFile* file = nullptr;
    ErrorFrame frame;
    ASSERT_EQ(frame.Run([&] {
      DosImport_Run(dos.c_str());
      file = DB_CreateDefault(path.c_str());
      DosImport_BuildFile(nullptr, nullptr, file, 0, dos.c_str());
      straight = Dump(file);
      DB_Close(file);
    }),
              0);
    DosImport_FreeTables();
  }
  const std::string path = Path("open.gvx");
  MakeFile(path, 0);
  OpenFile(path);
  ASSERT_EQ(Append(dos), 0);
  EXPECT_FALSE(TempFileLeft());
  EXPECT_EQ(Ind_InUseCount(State().current.file), 2000u);
  EXPECT_EQ(Dump(State().current.file), straight);
}

TEST_F(DosMergeTest, FileOpenBuildsANewFileAndAppendMergesIntoTheOpenOne) {
  DosWriter first;
  first.Counts(3, 1).Name(1, "John Ashdown").Ind(1, 19, 1).Ind(1, 3, 1);
  first.Name(2, "Mary Bramley").Ind(2, 19, 2).Ind(2, 3, 1).Name(3, "Anne Ashdown").Ind(3, 1, 1);
  first.Fam(1, 0, 1).Fam(1, 1, 2).Fam(1, 2, 3).Control(6, 3);
  const std::string dos = WriteDos("family.dat", first.End().data());
  const std::string built = Path("built.gvx");
  // File > Open: the chosen DOS file, then the name of the new family file it is built into.
  ChooseInDialogs({dos, built});
  Command(101);
  EXPECT_TRUE(chosen_.empty());
  ASSERT_NE(State().current.file, nullptr);
  EXPECT_EQ(titles_, (std::vector<std::string>{"Open Family File", "New Family File"}));
  EXPECT_EQ(std::string(State().current.file_path.data()), built);
  EXPECT_EQ(Ind_InUseCount(State().current.file), 3u);
  EXPECT_EQ(Dump(State().current.file),
            "I\t1\tJohn /Ashdown/\tM\t\t\t\t\nI\t2\tMary /Bramley/\tF\t\t\t\t\n"
            "I\t3\tAnne /Ashdown/\tF\t\t\t\t\nM\t1\t2\t\t3\n");

  // File > Append of a second DOS file: its one newcomer joins through the merge.
  DosWriter second;
  second.Counts(1, 1).Name(1, "Tom Cotter");
  const std::string more = WriteDos("more.dat", second.End().data());
  ChooseInDialogs({more});
  answers_.push_back(IDNO);  // no backup of the open file first
  Command(117);
  EXPECT_TRUE(chosen_.empty());
  EXPECT_EQ(Ind_InUseCount(State().current.file), 4u);
  EXPECT_NE(Dump(State().current.file).find("Tom /Cotter/"), std::string::npos);
  EXPECT_FALSE(TempFileLeft());

  // The first file again, added without merging: a second family of three.
  decision = 2;
  ASSERT_EQ(Append(dos), 0);
  EXPECT_EQ(Ind_InUseCount(State().current.file), 7u);
}

TEST_F(DosMergeTest, ADamagedFileOrACancelledMergeLeavesTheOpenFileAsItWas) {
  const std::string path = Path("people.gvx");
  MakeFile(path, 4, 1);
  OpenFile(path);
  const std::string before = Dump(State().current.file);
  DosWriter damaged;
  damaged.Counts(1, 1).Name(1, "John").Notes(1, "text", 0, 0x4141);
  EXPECT_EQ(Append(WriteDos("damaged.dos", damaged.End().data())), kErrDosUnreadable);
  EXPECT_EQ(Dump(State().current.file), before);
  EXPECT_FALSE(TempFileLeft());

  DosWriter links;
  links.Counts(2, 1).Name(1, "A").Ind(1, 3, 1).Fam(1, 0, 2);
  EXPECT_EQ(Append(WriteDos("links.dos", links.End().data())), kErrDosBadLinks);
  EXPECT_EQ(Dump(State().current.file), before);

  decision = 0;
  DosWriter good;
  good.Counts(1, 1).Name(1, "John Newcomer");
  EXPECT_EQ(Append(WriteDos("good.dos", good.End().data())), kErrCancelled);
  EXPECT_EQ(Dump(State().current.file), before);
  EXPECT_FALSE(TempFileLeft());
}

}  // namespace
