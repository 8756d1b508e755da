// The Kithseek report on the road of a whole-file copy: File > Copy/Export Individuals in Tree
// sent to the frame, its file dialog given a new family file, the tree marking the individuals it
// shows. The new file holds the report, readable, each match under its individual's new number
// (found by name), the matches of an individual left out of the copy and of one deleted before
// it gone.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/names/stored_name.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/common_dialog.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/instance.h"

namespace {

// File > Copy/Export Individuals in Tree.
constexpr int kCmdCopyExportTree = 104;
constexpr int kPeople = 8;
// Volume 1 listed with record ids; volume 2 listed with dates.
constexpr std::uint32_t kVolIds = 1;
constexpr std::uint32_t kVolDated = 2;

// A match as read back: the individual's name, volume, record id, its detail entries.
using Seen = std::tuple<std::string, std::uint32_t, std::uint32_t, std::vector<std::string>>;

std::string NameOf(FamilyFile* file, std::uint32_t id) {
  StoredName name{};
  Ind_GetName(file, id, IND_NAME, name.bytes);
  char text[kNamePartSize] = {};
  return Name_GetText(&name, text);
}

void MakeVolumes(KsVolumeTable* table) {
  std::vector<TestVolume> volumes = TestVolumes(2);
  volumes[0].flags = "12";
  volumes[1].flags = "9";
  TestVolumeTable(table, volumes);
}

// Every match of the file's report, under the names of its individuals.
std::vector<Seen> ReportOf(FamilyFile* file) {
  std::vector<Seen> seen;
  TestTable volumes;
  KsFile ks;
  KsFile_Construct(&ks);
  KsFile_Open(&ks, file, &volumes.t, 0, kKsOpenAll);
  EXPECT_FALSE(ks.damaged);
  HugeBuf first;
  HugeBuf last;
  HugeBuf_Init(&first);
  HugeBuf_Init(&last);
  for (std::uint32_t n = KsFile_NextMatch(&ks, kKsNoMatch); n != kKsNoMatch;
       n = KsFile_NextMatch(&ks, n)) {
    std::vector<std::string> details;
    for (std::uint32_t k = 0; k < KsFile_MatchDetailRows(&ks, n); ++k) {
      std::uint8_t date = 0;
      std::uint8_t place = 0;
      EXPECT_TRUE(KsFile_MatchDetail(&ks, n, k, &first, &last, &date, &place));
      details.push_back(std::string(reinterpret_cast<const char*>(HugeBuf_Ptr(&first, 0))) + " " +
                        reinterpret_cast<const char*>(HugeBuf_Ptr(&last, 0)) + " " +
                        std::to_string(date));
    }
    const std::uint32_t who = KsFile_MatchIndividual(&ks, n);
    EXPECT_TRUE(Ind_IsLive(file, who)) << who;
    seen.emplace_back(NameOf(file, who), KsFile_MatchVolume(&ks, n), KsFile_MatchRecord(&ks, n),
                      details);
  }
  HugeBuf_Free(&first);
  HugeBuf_Free(&last);
  KsFile_Close(&ks);
  return seen;
}

class KsReportCopyTest : public FrameFixture {};

TEST_F(KsReportCopyTest, CopyingIndividualsIntoANewFileTakesTheirMatchesUnderTheirNewNumbers) {
  const std::string path = Path("searched.gvx");
  const std::string copy = Path("copied.gvx");
  // Eight named people; the report holds matches of 2, 4, 5, 7 and 8; 3 and 5 are deleted and
  // the deletion committed (the report's tail notes 5); 8 is not in the tree.
  {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    for (int i = 1; i <= kPeople; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file, 1 + i % 2);
      StoredName name;
      Name_Parse(&name, ("Person" + std::to_string(i) + " /Searched/").c_str());
      Ind_SetName(file, id, IND_NAME, name.bytes);
    }
    Undo_Begin(file, 0);
    TestTable volumes;
    MakeVolumes(&volumes.t);
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_Open(&ks, file, &volumes.t, 1, kKsOpenAll);
    KsFile_AddMatch(&ks, 2, kVolIds, 0, 0, 41, "Per", "Two");
    KsFile_AddMatch(&ks, 2, kVolDated, 7, 0, 0, "Pers", "Two");
    KsFile_AddMatch(&ks, 4, kVolIds, 0, 0, 9, "Four", "Four");
    KsFile_AddMatch(&ks, 4, kVolIds, 0, 0, 3, "Fyra", "Four");
    KsFile_AddMatch(&ks, 5, kVolDated, 1, 0, 0, "Five", "Gone");
    KsFile_AddMatch(&ks, 7, kVolDated, 2, 0, 0, "Seven", "Seven");
    KsFile_AddMatch(&ks, 8, kVolIds, 0, 0, 5, "Eight", "Left");
    KsFile_Rewrite(&ks);
    KsFile_Close(&ks);
    Ind_Delete(file, 3);
    Ind_Delete(file, 5);
    DB_Commit(file);
    DB_Close(file);
  }
  OpenFile(path);
  FamilyFile* source = State().current.file;
  std::map<std::uint32_t, std::string> names;
  for (std::uint32_t id : {2u, 4u, 7u}) {
    names[id] = NameOf(source, id);
    ASSERT_EQ(names[id], "Person" + std::to_string(id) + " /Searched/");
  }
  const std::vector<Seen> expected = {
      {names[2], kVolIds, 41, {"Per Two 255"}},    {names[2], kVolDated, 0, {"Pers Two 7"}},
      {names[4], kVolIds, 3, {"Fyra Four 255"}},   {names[4], kVolIds, 9, {"Four Four 255"}},
      {names[7], kVolDated, 0, {"Seven Seven 2"}},
  };

  // The tree shows everyone but 8.
  on_message_ = [](HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message != kMsgViewMarkShown) return;
    FamilyFile* file = Frame_GetFile(GlobalWnd());
    for (std::uint32_t id = 1; id < kPeople; ++id) {
      Ind_SetFlag(file, id, static_cast<unsigned>(wparam), Ind_IsLive(file, id) ? 1 : 0);
    }
    Ind_SetFlag(file, kPeople, static_cast<unsigned>(wparam), 0);
  };
  bool typed = false;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (typed || dialog == nullptr || dialog == frame_) return;
    typed = true;
    SetDlgItemText(dialog, edt1, copy.c_str());
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  Command(kCmdCopyExportTree);
  Pump();
  headless_set_idle_handler(nullptr);
  on_message_ = nullptr;
  ASSERT_TRUE(typed);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  // The source keeps its report.
  EXPECT_TRUE(KsFile_Exists(source));

  int version = 0;
  FamilyFile* target = DB_OpenPath(copy.c_str(), &version);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(Ind_InUseCount(target), 5u);
  // Renumbered: the people after the deleted 3 moved down.
  EXPECT_NE(NameOf(target, 4), names[4]);
  EXPECT_EQ(ReportOf(target), expected);
  DB_Close(target);
}

}  // namespace
