// Privatize File and Compact through the real frame: privatizing shows a read-only copy in which
// the living are private while the real file is held against other writers, and returning leaves
// no copy behind; compacting drops the deleted individuals under the same path; and a failure at
// any step of the file system leaves the family file whole.
#include "app/program/frame/privatize.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_import.h"
#include "app/familypage/estimate/date_estimate.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/program/frame/document.h"
#include "app/program/frame/file_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/birth_index.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLiving = 4;  // individuals 1-4 were born lately and have no death
constexpr int kDead = 4;    // four more lived long ago

std::string name_of(FamilyFile* file, std::uint32_t ind) {
  return Ind_FormatName(file, ind, 0, 0, 1, 0);
}

// The highest number of an individual in use.
std::uint32_t last_live(FamilyFile* file) {
  std::uint32_t last = 0;
  for (std::uint32_t n = 1; n < Ind_Limit(file); ++n) {
    if (Ind_IsLive(file, n)) last = n;
  }
  return last;
}

std::set<std::string> live_names(FamilyFile* file) {
  std::set<std::string> names;
  for (std::uint32_t n = 1; n < Ind_Limit(file); ++n) {
    if (Ind_IsLive(file, n)) names.insert(name_of(file, n));
  }
  return names;
}

// The new file's name and birth-date indexes hold every individual in order (they are built in
// one pass once the copy is whole).
bool indexes_whole(FamilyFile* file) {
  const std::uint32_t live = Ind_InUseCount(file);
  return Index_CheckAll(file, 0) && NameIndex_GetCount(file, kIndexViewAll) == live &&
         BirthIndex_GetCount(file, kIndexViewAll) == live;
}

// Whether another process could open the file for writing under the storage layer's lock.
bool other_process_may_write(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    _exit(fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PrivatizeTest : public FrameFixture {
 protected:
  // Living people born in the 1990s (1-4), then `deleted` individuals deleted again, then dead
  // ones born in the 1800s.
  void MakePeople(const std::string& path, int deleted = 0) {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < kLiving + deleted + kDead; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file, 1 + i % 2);
      StoredName name{};
      Name_Parse(&name, ("Person" + std::to_string(id) + " /Family/").c_str());
      Ind_SetName(file, id, IND_NAME, name.bytes);
      const bool living = i < kLiving;
      Ind_SetFactDate(file, id, IND_DATE_0,
                      date_low(DateSet(living ? 1990 + i : 1800 + i, 3, 1, kDateExact)), 0);
      if (!living) {
        Ind_SetFactDate(file, id, IND_DATE_1, date_low(DateSet(1870 + i, 5, 1, kDateExact)), 0);
      }
    }
    for (int i = 0; i < deleted; ++i) Ind_Delete(file, kLiving + 1 + i);
    DB_Close(file);
  }
  std::string Ext(const std::string& path, const char* ext) {
    return fs::path(path).replace_extension(ext).string();
  }
};

TEST_F(PrivatizeTest, PrivatizeShowsAHeldPrivateCopyAndReturningLeavesNothingBehind) {
  const std::string path = Path("Smith.gvx");
  MakePeople(path);
  OpenFile(path);
  const std::set<std::string> before = live_names(State().current.file);
  const std::string copy = Ext(path, ".TMP");

  answers_ = {IDYES, IDOK};
  ASSERT_TRUE(Choose(331));
  FamilyFile* shown = State().current.file;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(std::string(State().current.file_path.data()), copy);
  EXPECT_NE(Prefs_GetFlag4000(shown), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Says(boxes_[0], kAskMakePrivatizedCopy));
  EXPECT_TRUE(Says(boxes_[1], kMsgPrivatizedShown));
  // Everyone is there; the living have private dates, the dead keep theirs.
  EXPECT_EQ(live_names(shown), before);
  for (std::uint32_t n = 1; n <= kLiving + kDead; ++n) {
    const PackedDate birth = Ind_GetFactDate(shown, n, IND_DATE_0);
    EXPECT_EQ(DateIsPrivate(birth) != 0, n <= kLiving) << n;
  }
  EXPECT_TRUE(indexes_whole(shown));
  // The copy cannot be written on disk, and the real file is held against every other writer.
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
  EXPECT_TRUE(Frame_HoldsFile());
  EXPECT_TRUE(File_IsInUse(path.c_str()));
  EXPECT_FALSE(other_process_may_write(path));
  // The real file was not touched: its people are those it had.
  EXPECT_EQ(Frame_RealFilePathOf(copy.c_str()), path);

  // Back: the real file open and writable, the copy gone, the hold released.
  boxes_.clear();
  answers_ = {IDYES};
  ASSERT_TRUE(Choose(331));
  ASSERT_NE(State().current.file, nullptr);
  EXPECT_EQ(std::string(State().current.file_path.data()), path);
  EXPECT_EQ(Prefs_GetFlag4000(State().current.file), 0);
  EXPECT_FALSE(DB_IsReadOnly(State().current.file));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kAskReturnToRealFile));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(Frame_HoldsFile());
  EXPECT_EQ(live_names(State().current.file), before);
  for (std::uint32_t n = 1; n <= kLiving; ++n) {
    EXPECT_EQ(DateIsPrivate(Ind_GetFactDate(State().current.file, n, IND_DATE_0)), 0) << n;
  }
}

TEST_F(PrivatizeTest, FilesImportedFromGedcomPrivatizeUnderTheLifespanRules) {
  // Real files, as a user's family file gets them, and the program's own lifespan rules, which
  // follow each person's relatives to decide who may be living.
  DateEst_Start();
  for (const char* name :
       {"555SAMPLE.GED", "REMARR.GED", "bronte.ged", "TGC55C.ged", "royal92.ged"}) {
    SCOPED_TRACE(name);
    const std::string ged = std::string(GVX_TESTDATA_DIR) + "/gedcom/" + name;
    ASSERT_TRUE(fs::exists(ged));
    const std::string path = Ext(Path(name), ".gvx");
    FamilyFile* made = DB_CreateDefault(path.c_str());
    ASSERT_NE(made, nullptr);
    Ged_Import(made, nullptr, made, path.c_str(), ged.c_str(), 0, nullptr, nullptr);
    const std::uint32_t people = Ind_InUseCount(made);
    const std::uint32_t names = NameIndex_GetCount(made, kIndexViewAll);
    const std::uint32_t births = BirthIndex_GetCount(made, kIndexViewAll);
    DB_Close(made);
    ASSERT_EQ(ErrorGet(), 0);
    ASSERT_GT(people, 0u);
    OpenFile(path);

    boxes_.clear();
    answers_ = {IDYES, IDOK};
    ASSERT_TRUE(Choose(331));
    ASSERT_NE(State().current.file, nullptr);
    EXPECT_EQ(std::string(State().current.file_path.data()), Ext(path, ".TMP"));
    ASSERT_EQ(boxes_.size(), 2u) << (boxes_.empty() ? "" : boxes_.back());
    EXPECT_TRUE(Says(boxes_[1], kMsgPrivatizedShown)) << boxes_[1];
    EXPECT_EQ(Ind_InUseCount(State().current.file), people);
    // Everyone is in the copy, and in its indexes as in the file's own.
    EXPECT_TRUE(Index_CheckAll(State().current.file, 0));
    EXPECT_EQ(NameIndex_GetCount(State().current.file, kIndexViewAll), names);
    EXPECT_EQ(BirthIndex_GetCount(State().current.file, kIndexViewAll), births);

    answers_ = {IDYES};
    ASSERT_TRUE(Choose(331));
    EXPECT_EQ(std::string(State().current.file_path.data()), path);
    EXPECT_FALSE(fs::exists(Ext(path, ".TMP")));
    EXPECT_FALSE(Frame_HoldsFile());
    Frame_CloseFile(frame_, true);
    EXPECT_FALSE(File_IsInUse(path.c_str()));
  }
  DateEst_Stop();
}

TEST_F(PrivatizeTest, NoChangesNothingAndClosingTheCopyDeletesItAndLetsTheFileGo) {
  const std::string path = Path("Jones.gvx");
  MakePeople(path);
  OpenFile(path);
  answers_ = {IDNO};
  ASSERT_TRUE(Choose(331));
  EXPECT_EQ(std::string(State().current.file_path.data()), path);
  EXPECT_FALSE(fs::exists(Ext(path, ".TMP")));

  answers_ = {IDYES, IDOK};
  ASSERT_TRUE(Choose(331));
  ASSERT_TRUE(fs::exists(Ext(path, ".TMP")));
  Frame_CloseFile(frame_, true);
  EXPECT_EQ(State().current.file, nullptr);
  EXPECT_FALSE(fs::exists(Ext(path, ".TMP")));
  EXPECT_FALSE(Frame_HoldsFile());
  EXPECT_TRUE(other_process_may_write(path));
}

TEST_F(PrivatizeTest, CompactDropsDeletedIndividualsAndKeepsThePath) {
  const std::string path = Path("Gaps.gvx");
  MakePeople(path, 5);
  OpenFile(path);
  FamilyFile* file = State().current.file;
  const std::set<std::string> before = live_names(file);
  ASSERT_EQ(last_live(file), static_cast<std::uint32_t>(kLiving + 5 + kDead));
  ASSERT_EQ(Ind_InUseCount(file), static_cast<std::uint32_t>(kLiving + kDead));

  Command(714);
  file = State().current.file;
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(std::string(State().current.file_path.data()), path);
  // Every number in use: the gaps of the deleted ones are gone.
  EXPECT_EQ(last_live(file), static_cast<std::uint32_t>(kLiving + kDead));
  EXPECT_EQ(Ind_InUseCount(file), static_cast<std::uint32_t>(kLiving + kDead));
  EXPECT_EQ(live_names(file), before);
  EXPECT_TRUE(indexes_whole(file));
  EXPECT_FALSE(fs::exists(Ext(path, ".FCT")));
  EXPECT_FALSE(DB_IsReadOnly(file));
}

// Compacting fails at each changing step of the file system in turn. Whatever fails, the family
// file at its path opens with every living individual; a compacted copy left beside it is one the
// user was told about; and nothing else stays.
TEST_F(PrivatizeTest, CompactFailingAtAnyStepLeavesTheFamilyFileWhole) {
  const std::string path = Path("Whole.gvx");
  MakePeople(path, 3);
  OpenFile(path);
  const std::set<std::string> before = live_names(State().current.file);
  gvx::storage::FaultFileSystem faults(gvx::storage::PosixFileSystem());
  bool succeeded = false;
  for (int n = 1; n < 600 && !succeeded; ++n) {
    if (State().current.file == nullptr) OpenFile(path);
    boxes_.clear();
    DB_SetFileSystem(&faults);
    faults.ResetCounts();
    faults.FailOperation(n);
    Command(714);
    const bool failed = !boxes_.empty() || ErrorGet() != 0;
    ErrorClear();
    faults.FailOperation(0);
    DB_SetFileSystem(nullptr);
    succeeded = !failed;
    if (State().current.file != nullptr) {
      EXPECT_EQ(std::string(State().current.file_path.data()), path) << "step " << n;
      Frame_CloseFile(frame_, true);
    }
    FamilyFile* reopened = DB_OpenPath(path.c_str(), nullptr);
    ASSERT_NE(reopened, nullptr) << "step " << n;
    EXPECT_EQ(live_names(reopened), before) << "step " << n;
    DB_Close(reopened);
    if (fs::exists(Ext(path, ".FCT"))) {
      bool told = false;
      for (const std::string& box : boxes_) told = told || Says(box, kMsgCompactFailed);
      EXPECT_TRUE(told) << "step " << n;
      fs::remove(Ext(path, ".FCT"));
    }
  }
  EXPECT_TRUE(succeeded);
}

// Privatizing fails at each step in turn: the real file keeps every detail, no privatized copy
// is left unless it is the one shown, and the hold is kept only while it is shown.
TEST_F(PrivatizeTest, PrivatizeFailingAtAnyStepLeavesTheRealFileAndNoStrayCopy) {
  const std::string path = Path("Safe.gvx");
  MakePeople(path);
  OpenFile(path);
  const std::set<std::string> before = live_names(State().current.file);
  const std::string copy = Ext(path, ".TMP");
  gvx::storage::FaultFileSystem faults(gvx::storage::PosixFileSystem());
  bool succeeded = false;
  for (int n = 1; n < 400 && !succeeded; ++n) {
    if (State().current.file == nullptr) OpenFile(path);
    boxes_.clear();
    answers_ = {IDYES, IDOK, IDOK};
    DB_SetFileSystem(&faults);
    faults.ResetCounts();
    faults.FailOperation(n);
    Command(331);
    ErrorClear();
    faults.FailOperation(0);
    DB_SetFileSystem(nullptr);
    const bool shown =
        State().current.file != nullptr && Prefs_GetFlag4000(State().current.file) != 0;
    succeeded = shown;
    EXPECT_EQ(fs::exists(copy), shown) << "step " << n;
    EXPECT_EQ(Frame_HoldsFile(), shown) << "step " << n;
    Frame_CloseFile(frame_, true);
    EXPECT_FALSE(fs::exists(copy)) << "step " << n;
    FamilyFile* real = DB_OpenPath(path.c_str(), nullptr);
    ASSERT_NE(real, nullptr) << "step " << n;
    EXPECT_EQ(live_names(real), before) << "step " << n;
    for (std::uint32_t i = 1; i <= kLiving; ++i) {
      EXPECT_EQ(DateIsPrivate(Ind_GetFactDate(real, i, IND_DATE_0)), 0) << "step " << n;
    }
    DB_Close(real);
  }
  EXPECT_TRUE(succeeded);
}

// Both copies on the program's own Family Page, which shows the couple the frame holds as current.
// The copy numbers individuals and marriages anew (in the order of its individuals, without the
// deleted ones and without families nobody is in), so the couple shown before must be found
// again under the copy's numbers.
class PrivatizeFamilyPageTest : public PrivatizeTest {
 protected:
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }

  // Individuals 1-6 named PersonN, `deleted` of them deleted again after the first; `empty`
  // families without anyone first, then the couples (5, 6), (3, 4) and (1, 2) in that order;
  // the file opens on `current`.
  void MakeCouples(const std::string& path, int empty, int deleted, std::uint32_t current) {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 6 + deleted; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file, 1 + i % 2);
      StoredName name{};
      Name_Parse(&name, ("Person" + std::to_string(id) + " /Family/").c_str());
      Ind_SetName(file, id, IND_NAME, name.bytes);
      Ind_SetFactDate(file, id, IND_DATE_0, date_low(DateSet(1800 + i, 3, 1, kDateExact)), 0);
      Ind_SetFactDate(file, id, IND_DATE_1, date_low(DateSet(1870 + i, 5, 1, kDateExact)), 0);
    }
    for (int i = 0; i < empty; ++i) Fam_NewMarriage(file);
    const auto shift = [&](std::uint32_t n) { return n == 1 ? 1 : n + deleted; };
    for (std::uint32_t husband : {5u, 3u, 1u}) {
      const std::uint32_t mrg = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, shift(husband), mrg, 1, 0);
      Fam_AttachSpouse(file, shift(husband + 1), mrg, 0, 0);
    }
    for (int i = 0; i < deleted; ++i) Ind_Delete(file, 2 + i);
    Prefs_SetCurrentInd(file, shift(current));
    DB_Close(file);
  }
  // The names of the couple the frame shows, and of its current individual.
  std::string Shown() {
    FamilyFile* file = State().current.file;
    const std::uint32_t mrg = State().current.current_mrg;
    if (file == nullptr || mrg == 0) return "no couple";
    std::string shown;
    ErrorFrame guard;
    const ErrorCode code = guard.Run([&] {
      shown = name_of(file, Mrg_GetHusband(file, mrg)) + " & " +
              name_of(file, Mrg_GetWife(file, mrg)) + ", " +
              name_of(file, State().current.current_ind);
    });
    if (code != 0) {
      ErrorClear();
      return "error " + std::to_string(code);
    }
    return shown;
  }
};

TEST_F(PrivatizeFamilyPageTest, TheCopyShowsTheCoupleShownBefore) {
  struct Case {
    const char* what;
    int command;
    int empty, deleted;
    std::uint32_t current;
  };
  const Case cases[] = {
      {"privatized, the couple renumbered", 331, 0, 0, 5},
      {"privatized, past the copy's last family", 331, 2, 0, 1},
      {"compacted, the people renumbered", 714, 1, 2, 3},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("Couples" + std::to_string(++n) + ".gvx");
    MakeCouples(path, c.empty, c.deleted, c.current);
    OpenFile(path);
    Pump();
    const std::string before = Shown();
    ASSERT_NE(before, "no couple");
    boxes_.clear();
    answers_ = {IDYES, IDOK};
    if (c.command == 331) {
      ASSERT_TRUE(Choose(331));
    } else {
      Command(c.command);
    }
    ASSERT_NE(State().current.file, nullptr);
    // No damage reported: only the question and the notice of the privatized copy.
    for (const std::string& box : boxes_) EXPECT_FALSE(Says(box, 10523)) << box;
    EXPECT_EQ(boxes_.size(), c.command == 331 ? 2u : 0u);
    EXPECT_EQ(Shown(), before);
    if (c.command == 331) {
      answers_ = {IDYES};
      ASSERT_TRUE(Choose(331));
    }
    Frame_CloseFile(frame_, true);
  }
}

}  // namespace
