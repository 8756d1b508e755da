/*
 * Checks groups of individuals: how they are numbered, kept in the INDGROUPS storage, ordered,
 * changed, copied and kept in step with deletion and undo. A group is changed in memory first and
 * reaches the file by a save, a commit or the close, so the tests watch both sides: Members and
 * Group_Contains ask the program, while IndependentGroups lets a separate reader look at the
 * closed file. The common group has a second record, a flag on each member, and its tests check
 * list and flag together. Marks carry selections into and out of the bulk operations, which also
 * change them.
 */
#include "app/records/ind_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/index_fixture.h"
#include "app/store/chain.h"
#include "app/store/general_db.h"
#include "app/store/map_cache.h"
#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/child_process.h"

namespace {

// The streams of the INDGROUPS storage as an independent reader (python3-olefile) sees them:
// stream name to its u32 ids. "?" maps to nothing when the reader fails or finds no storage.
std::map<std::string, std::vector<std::uint32_t>> IndependentGroups(const std::string& path) {
  const std::string out = path + ".groups";
  // The script writes one line for each stream: its name, its length in bytes, then its ids. A
  // defect that olefile counts as incorrect raises an exception, so the exit code is nonzero and
  // the caller gets the "?" entry.
  const char* script = R"(
import sys, struct, olefile
o = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
lines = []
for p in o.listdir(streams=True, storages=False):
    if len(p) == 2 and p[0] == "INDGROUPS":
        data = o.openstream(p).read()
        ids = struct.unpack("<%dI" % (len(data) // 4), data[:len(data) // 4 * 4])
        lines.append(" ".join([p[1], str(len(data))] + [str(i) for i in ids]))
open(sys.argv[2], "w").write("\n".join(sorted(lines)))
)";
  // Some tests read the same path twice; without this an old result could be taken for the new
  // one.
  std::filesystem::remove(out);
  std::map<std::string, std::vector<std::uint32_t>> groups;
  if (run_program_and_wait("/usr/bin/python3", {"/usr/bin/python3", "-c", script, path, out},
                           60000) != 0) {
    groups["?"] = {};
    return groups;
  }
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    std::size_t bytes = 0;
    words >> name >> bytes;
    // The lookup creates the entry even when no id follows, so an empty stream appears as a name
    // with an empty list and differs from a missing stream.
    std::vector<std::uint32_t>& ids = groups[name];
    std::uint32_t id = 0;
    while (words >> id) ids.push_back(id);
    // A length that is no multiple of 4 shows up here: 10 bytes unpack to two ids, and 8 is not
    // 10. The extra "?" entry then spoils a comparison of the whole map.
    if (bytes != 4 * ids.size()) groups["?"] = {};
  }
  return groups;
}

using Ids = std::vector<std::uint32_t>;

class GroupTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    StartDataLayer();
    // The file was made before the module started: its groups are made now, as a create would.
    Group_CreateCommon(file_);
    DB_Commit(file_);
    // The three are made in the order Adams, Clark, Baker, so ascending ids agree neither with the
    // names nor with the births of 1880, 1890 and 1900. A test can thus tell which order it got.
    adams_ = Add({{"Anne", "", "Adams", ""}, {}, BirthOf(1900, 5, 1)});
    clark_ = Add({{"Carl", "", "Clark", ""}, {}, BirthOf(1880, 1, 1)});
    baker_ = Add({{"Bea", "", "Baker", ""}, {}, BirthOf(1890, 1, 1)});
    DB_Commit(file_);
  }

  // The directory's slots as stored.
  Ids Directory(FamilyFile* file = nullptr) {
    // The image of the general data holds the chain that lists the slots. Slot n belongs to group
    // 32 + n and is four bytes, little-endian.
    if (file == nullptr) file = file_;
    const std::uint32_t chain = Le_Get32(DB_Image(file), kGdGroupList.offset);
    std::vector<unsigned char> raw(Chain_GetLength(file, chain));
    if (!raw.empty()) Chain_Read(file, chain, raw.data(), 0, raw.size());
    Ids slots;
    for (std::size_t i = 0; i + 4 <= raw.size(); i += 4) slots.push_back(Le_Get32(raw.data(), i));
    return slots;
  }
  // The group's members in the given order, through Group_GetAt.
  Ids Members(std::uint32_t group) {
    Ids ids;
    const std::uint32_t count = Group_GetCount(file_, group);
    // Positions count from 0 and follow the sort order now set for the group, so a test that wants
    // stored order must set it first.
    for (std::uint32_t i = 0; i < count; ++i) ids.push_back(Group_GetAt(file_, group, i, nullptr));
    return ids;
  }
  Ids Marked() {
    Ids ids;
    // The scan runs upwards, so the result is in id order, whatever order the marks were set in.
    for (std::uint32_t id = 1; id < Ind_Limit(file_); ++id) {
      if (Ind_GetFlag(file_, id, IND_TEMP_1)) ids.push_back(id);
    }
    return ids;
  }
  // Leaves file_ null, so a test that goes on with the file has to open it again first.
  void CloseFile() {
    DB_Close(file_);
    file_ = nullptr;
  }

  std::uint32_t adams_ = 0, clark_ = 0, baker_ = 0;
};

// A multi group's name carries its slot in four hex digits: 300 - 32 = 268 = 0x10C gives
// I010CMULTI. The common group uses its own number, 2, and the other numbers below 32 tried here
// have no stream.
TEST(GroupNames, StoredGroupsHaveTheirStreamsOthersNone) {
  const struct {
    std::uint32_t group;
    const char* name;
  } cases[] = {{2, "I0002COMMON.IGP"},
               {32, "I0000MULTI.IGP"},
               {300, "I010CMULTI.IGP"},
               {32 + 0xABCD, "IABCDMULTI.IGP"},
               {0, nullptr},
               {1, nullptr},
               {5, nullptr}};
  for (const auto& c : cases) {
    char16_t name[32] = {};
    ASSERT_EQ(Group_StreamName(c.group, name), c.name != nullptr) << c.group;
    if (c.name == nullptr) continue;
    EXPECT_EQ(std::u16string(name), std::u16string(c.name, c.name + std::strlen(c.name)));
  }
  EXPECT_EQ(Group_FlagCode(2), unsigned{IND_INDGROUP_COMMON});
  EXPECT_EQ(Group_FlagCode(32), 0u);
}

TEST_F(GroupTest, ANewFileHasAnEmptyCommonGroupAndOneFreeSlot) {
  const std::string path = Path("new.gvx");
  FamilyFile* fresh = DB_CreateDefault(path.c_str());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Group_Current(fresh), kGroupEverybody);
  // 0 means that no multi group follows; the free slot of a new file is not reported as a group.
  EXPECT_EQ(Group_NextMulti(fresh, 0), 0u);
  EXPECT_EQ(Le_Get32(DB_Image(fresh), kGdGroupWord.offset), 0u);
  DB_Close(fresh);
  // The common group has a stream from the start, with no bytes in it, and no stream exists for
  // the free slot.
  EXPECT_EQ(IndependentGroups(path), (std::map<std::string, Ids>{{"I0002COMMON.IGP", {}}}));

  fresh = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Directory(fresh), Ids{kGroupSlotFree});
  // The free slot is reused before the directory grows, so the first group is 32 and the list
  // still has one entry, now 0 for taken.
  EXPECT_EQ(Group_New(fresh), 32u);
  EXPECT_EQ(Directory(fresh), Ids{0});
  EXPECT_EQ(Group_NextMulti(fresh, 0), 32u);
  DB_Close(fresh);
  // No commit was called here: closing the file is enough to store the new group.
  EXPECT_EQ(IndependentGroups(path),
            (std::map<std::string, Ids>{{"I0000MULTI.IGP", {}}, {"I0002COMMON.IGP", {}}}));
}

TEST_F(GroupTest, MembersAreStoredInTheOrderAddedAndReadBack) {
  const std::uint32_t multi = Group_New(file_);
  EXPECT_EQ(Group_Add(file_, multi, clark_), 0);  // sorted view: Clark alone
  Group_SetSort(file_, multi, kGroupStored);
  EXPECT_EQ(Group_Add(file_, multi, adams_), 1);  // stored position
  // The group is saved by hand before the work moves on to the common group; 0 means that it was
  // written.
  EXPECT_EQ(Group_Save(file_, multi), 0);
  // The common group stays current with unsaved changes until the commit writes them.
  Group_SetSort(file_, kGroupCommon, kGroupStored);
  Group_Add(file_, kGroupCommon, baker_);
  Group_Add(file_, kGroupCommon, adams_);
  // Adding to the common group sets the member's flag at once, before the commit writes the list.
  EXPECT_TRUE(Ind_GetFlag(file_, baker_, IND_INDGROUP_COMMON));
  EXPECT_FALSE(Ind_GetFlag(file_, clark_, IND_INDGROUP_COMMON));
  DB_Commit(file_);
  CloseFile();
  EXPECT_EQ(IndependentGroups(path_),
            (std::map<std::string, Ids>{{"I0000MULTI.IGP", {clark_, adams_}},
                                        {"I0002COMMON.IGP", {baker_, adams_}}}));
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  Group_SetSort(file_, multi, kGroupStored);
  EXPECT_EQ(Members(multi), (Ids{clark_, adams_}));
  EXPECT_TRUE(Group_Contains(file_, baker_, kGroupCommon));
  EXPECT_FALSE(Group_Contains(file_, clark_, kGroupCommon));
  EXPECT_TRUE(Group_Contains(file_, adams_, multi));
  EXPECT_FALSE(Group_Contains(file_, baker_, multi));
  // The two built-in groups need no list: everybody contains any individual asked for, and none
  // contains nobody.
  EXPECT_TRUE(Group_Contains(file_, baker_, kGroupEverybody));
  EXPECT_FALSE(Group_Contains(file_, baker_, kGroupNone));
}

TEST_F(GroupTest, EachSortOrderReadsTheGroupItsWay) {
  const std::uint32_t multi = Group_New(file_);
  // Added as Baker, Clark, Adams, an order that no sort gives, so the stored order cannot be
  // mistaken for a sorted one.
  for (std::uint32_t id : {baker_, clark_, adams_}) Group_Add(file_, multi, id);
  const struct {
    int order;
    Ids expected;
  } cases[] = {
      {kGroupByName, {adams_, baker_, clark_}},  {kGroupByNameDown, {clark_, baker_, adams_}},
      {kGroupByBirth, {clark_, baker_, adams_}}, {kGroupByBirthDown, {adams_, baker_, clark_}},
      {kGroupStored, {baker_, clark_, adams_}},  {kGroupBySortList, {adams_, baker_, clark_}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    Group_SetSort(file_, multi, c.order);
    EXPECT_EQ(Members(multi), c.expected);
    Group_SetSort(file_, kGroupEverybody, c.order);
    // Everybody is compared just in the four orders that follow from names or births.
    if (c.order != kGroupStored && c.order != kGroupBySortList) {
      EXPECT_EQ(Members(kGroupEverybody), c.expected);
    }
  }
  // The position after the last member gives 0, which is no individual.
  EXPECT_EQ(Group_GetAt(file_, multi, 3, nullptr), 0u);
  // A new member's place in the sorted view.
  const std::uint32_t aaron = Add({{"Aaron", "", "Aaby", ""}, {}, BirthOf(1950, 1, 1)});
  Group_SetSort(file_, multi, kGroupByNameDown);
  // Going down by name the view is Clark, Baker, Adams, Aaby, so the new member lands at position
  // 3. Adding it again gives -1 and leaves the count at 4.
  EXPECT_EQ(Group_Add(file_, multi, aaron), 3);
  EXPECT_EQ(Group_Add(file_, multi, aaron), -1);
  EXPECT_EQ(Group_GetCount(file_, multi), 4u);
}

TEST_F(GroupTest, CommitDropsDeletedMembersAndFreesTheirNumbers) {
  std::uint32_t forty = 0;
  // Nine groups take the numbers 32 to 40, so the last one has slot 8 and the stream
  // I0008MULTI.IGP.
  for (int i = 0; i < 9; ++i) forty = Group_New(file_);
  ASSERT_EQ(forty, 40u);
  for (std::uint32_t id : {adams_, baker_, clark_}) Group_Add(file_, kGroupCommon, id);
  Group_Save(file_, kGroupCommon);
  for (std::uint32_t id : {adams_, baker_, clark_}) Group_Add(file_, forty, id);
  Group_Select(file_, kGroupEverybody, 0);  // group 40 stays current, unsaved
  DB_Commit(file_);
  Ind_Delete(file_, adams_);
  Ind_Delete(file_, baker_);
  // The deletions alone don't free the numbers. The commit first has to take both out of every
  // group, or a new individual with a reused number would inherit their memberships.
  DB_Commit(file_);
  EXPECT_EQ(Group_Current(file_), kGroupEverybody);
  const Ids freed = FreeList();
  ASSERT_GE(freed.size(), 2u);
  // The two numbers may be freed in either order, so they are sorted before the comparison.
  EXPECT_EQ((Ids{std::min(freed[0], freed[1]), std::max(freed[0], freed[1])}),
            (Ids{adams_, baker_}));
  Group_SetSort(file_, forty, kGroupStored);
  EXPECT_EQ(Members(forty), Ids{clark_});
  CloseFile();
  const auto groups = IndependentGroups(path_);
  EXPECT_EQ(groups.at("I0002COMMON.IGP"), Ids{clark_});
  EXPECT_EQ(groups.at("I0008MULTI.IGP"), Ids{clark_});
  EXPECT_EQ(groups.at("I0000MULTI.IGP"), Ids{});
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  // The head of the free list is the number handed out next, also after the file was opened again.
  EXPECT_EQ(Ind_Create(file_), freed[0]);
}

TEST_F(GroupTest, AnUndoneStepDropsTheDeletedListAndKeepsTheMembers) {
  Group_Add(file_, kGroupCommon, adams_);
  // Committing here leaves the deletion as the only thing in the step that is undone.
  DB_Commit(file_);
  Ind_Delete(file_, adams_);
  Txn_Undo(file_);
  DB_Commit(file_);
  EXPECT_TRUE(Ind_IsLive(file_, adams_));
  // The list of deleted individuals must be empty after the undo; otherwise the next commit would
  // free Adams's number and drop him from the group while he is live.
  EXPECT_EQ(Ind_GetDeletedHead(file_), 0u);
  for (std::uint32_t id : FreeList()) EXPECT_NE(id, adams_);
  EXPECT_TRUE(Group_Contains(file_, adams_, kGroupCommon));
  CloseFile();
  EXPECT_EQ(IndependentGroups(path_).at("I0002COMMON.IGP"), Ids{adams_});
}

TEST_F(GroupTest, UndoForgetsUnsavedChangesOfTheCurrentGroup) {
  const std::uint32_t multi = Group_New(file_);
  Group_Add(file_, multi, adams_);
  // Adams is written here, so the undo can only take back Baker, who is added in memory
  // afterwards.
  DB_Commit(file_);
  Group_Add(file_, multi, baker_);
  EXPECT_TRUE(Group_IsDirty(file_));
  Ind_SetFlag(file_, clark_, IND_IN_BOOKS, 0);  // something of the step to undo
  Txn_Undo(file_);
  EXPECT_FALSE(Group_IsDirty(file_));
  EXPECT_EQ(Members(multi), Ids{adams_});
}

TEST_F(GroupTest, AddingMarkedIndividualsAppendsTheNewOnesInNameOrder) {
  const std::uint32_t multi = Group_New(file_);
  Group_SetSort(file_, multi, kGroupStored);
  Group_Add(file_, multi, baker_);
  for (std::uint32_t id : {clark_, baker_, adams_}) Mark(id);
  // The result is the position of the first new member: Baker holds 0, so Adams comes in at 1 and
  // Clark after him, by name and not in the order marked.
  EXPECT_EQ(Group_AddMarked(file_, multi, IND_TEMP_1), 1);
  EXPECT_EQ(Members(multi), (Ids{baker_, adams_, clark_}));
  // The marks now tell who was really added: Baker was a member already and lost his.
  EXPECT_EQ(Marked(), (Ids{adams_, clark_}));
  // Nobody is new, so the result is -1, and the marks of Adams and Clark are cleared on the way.
  EXPECT_EQ(Group_AddMarked(file_, multi, IND_TEMP_1), -1);  // all are members now
  EXPECT_EQ(Marked(), Ids{});
  EXPECT_EQ(Group_AddMarked(file_, multi, IND_TEMP_1), -1);  // nobody marked

  // The common group records its members on them.
  Mark(adams_);
  // Only success is checked, since this group's sort order was not set and the position depends on
  // it.
  EXPECT_GE(Group_AddMarked(file_, kGroupCommon, IND_TEMP_1), 0);
  EXPECT_TRUE(Ind_GetFlag(file_, adams_, IND_INDGROUP_COMMON));
}

TEST_F(GroupTest, RemovingMarkedMembersKeepsTheRestMarked) {
  Group_SetSort(file_, kGroupCommon, kGroupStored);
  for (std::uint32_t id : {adams_, baker_, clark_}) Group_Add(file_, kGroupCommon, id);
  Cache_ResetKind9(file_, 0);
  const std::uint32_t stranger = Add({{"Sam", "", "Stone", ""}, {}, 2});
  Mark(baker_);
  Mark(stranger);
  Group_RemoveMarked(file_, kGroupCommon, IND_TEMP_1);
  EXPECT_EQ(Members(kGroupCommon), (Ids{adams_, clark_}));
  EXPECT_FALSE(Ind_GetFlag(file_, baker_, IND_INDGROUP_COMMON));
  EXPECT_TRUE(Ind_GetFlag(file_, adams_, IND_INDGROUP_COMMON));
  // The stranger's mark goes; the kept members join the removed one's.
  EXPECT_EQ(Marked(), (Ids{adams_, clark_, baker_}));
  // The removal changes the list in memory only; a save or commit still has to write it.
  EXPECT_TRUE(Group_IsDirty(file_));
}

TEST_F(GroupTest, EqualGroupsHaveTheSameMembersInAnyOrder) {
  const std::uint32_t a = Group_New(file_);
  const std::uint32_t b = Group_New(file_);
  for (std::uint32_t id : {adams_, baker_}) Group_Add(file_, kGroupCommon, id);
  Group_Save(file_, kGroupCommon);
  // Baker before Adams, the reverse of the common group, so equality cannot rest on comparing the
  // lists place by place.
  for (std::uint32_t id : {baker_, adams_}) Group_Add(file_, a, id);
  Group_Save(file_, a);
  Group_Add(file_, b, adams_);
  Group_Save(file_, b);
  // Clark is in none of these lists; a comparison that works with marks must not count one left
  // over from earlier.
  Mark(clark_);  // a stale mark
  EXPECT_TRUE(Group_Equal(file_, kGroupEverybody, kGroupEverybody));
  EXPECT_FALSE(Group_Equal(file_, kGroupEverybody, kGroupCommon));
  EXPECT_TRUE(Group_Equal(file_, kGroupCommon, a));
  EXPECT_FALSE(Group_Equal(file_, a, b));
  Group_Add(file_, b, baker_);  // now equal, but not written
  // The stored lists are compared, so Baker's unsaved entry in b doesn't count until the save
  // below.
  EXPECT_FALSE(Group_Equal(file_, a, b));
  Group_Save(file_, b);
  EXPECT_TRUE(Group_Equal(file_, a, b));
}

TEST_F(GroupTest, ANewGroupInAFreedSlotStartsEmpty) {
  const std::uint32_t first = Group_New(file_);
  Group_Add(file_, first, adams_);
  Group_Save(file_, first);
  const std::uint32_t second = Group_New(file_);
  Group_Delete(file_, first);
  EXPECT_EQ(Group_Current(file_), kGroupNone);
  // The search passes over the freed slot 0 and finds the group in slot 1.
  EXPECT_EQ(Group_NextMulti(file_, 0), second);
  EXPECT_EQ(Group_Save(file_, first), -1);  // a freed slot is not written
  // The freed number is given out again, and Adams, who was saved under it, must not come back
  // with it.
  EXPECT_EQ(Group_New(file_), first);
  EXPECT_EQ(Group_GetCount(file_, first), 0u);
  Group_Delete(file_, second);
  DB_Commit(file_);
  // Only free slots at the end can be cut off, since a group's number follows from its slot;
  // removing one in the middle would renumber the later groups.
  EXPECT_EQ(Directory(), Ids{0});  // the trailing free slot went at commit
  CloseFile();
  EXPECT_EQ(IndependentGroups(path_).at("I0000MULTI.IGP"), Ids{});
}

TEST_F(GroupTest, GroupsCopyIntoAnotherFileThroughTheMergeMap) {
  const std::string other_path = Path("other.gvx");
  FamilyFile* other = DB_CreateDefault(other_path.c_str());
  ASSERT_NE(other, nullptr);
  const std::uint32_t x = Ind_Create(other);
  const std::uint32_t y = Ind_Create(other);
  const std::uint32_t multi = Group_New(file_);
  for (std::uint32_t id : {adams_, baker_, clark_}) Group_Add(file_, multi, id);
  MapCache_Begin();
  // The pairs are crossed, Adams to the second and Clark to the first, so a copy that ignored the
  // map would not pass. Of three members two remain, because Baker has no entry.
  MapCache_PutInd(adams_, y);
  MapCache_PutInd(clark_, x);  // Baker has no counterpart
  const std::uint32_t copied = Group_CopyTo(file_, multi, kGroupNone, 0, other);
  MapCache_End();
  // The copy made a new group in the other file, and its first slot gives 32.
  EXPECT_EQ(copied, 32u);
  EXPECT_TRUE(Group_IsDirty(file_));  // the source's unsaved group is untouched
  Group_SetSort(other, copied, kGroupStored);
  Ids there;
  for (std::uint32_t i = 0; i < Group_GetCount(other, copied); ++i) {
    there.push_back(Group_GetAt(other, copied, i, nullptr));
  }
  EXPECT_EQ(there.size(), 2u);
  EXPECT_TRUE(Group_Contains(other, x, copied));
  EXPECT_TRUE(Group_Contains(other, y, copied));
  // The common group goes to the common group.
  Group_Add(file_, kGroupCommon, baker_);
  MapCache_Begin();
  MapCache_PutInd(baker_, x);
  // No new group is made here: the members join the other file's common group, and x gets the flag
  // on its own record there.
  EXPECT_EQ(Group_CopyTo(file_, kGroupCommon, kGroupNone, 0, other), kGroupCommon);
  MapCache_End();
  EXPECT_TRUE(Ind_GetFlag(other, x, IND_INDGROUP_COMMON));
  DB_Close(other);
  EXPECT_EQ(IndependentGroups(other_path).at("I0000MULTI.IGP").size(), 2u);
  EXPECT_EQ(IndependentGroups(other_path).at("I0002COMMON.IGP"), Ids{x});
}

TEST_F(GroupTest, RemappedMembersFollowTheMapAndUnmappedOnesGo) {
  const std::uint32_t multi = Group_New(file_);
  Group_SetSort(file_, multi, kGroupStored);
  for (std::uint32_t id : {adams_, baker_}) Group_Add(file_, multi, id);
  MapCache_Begin();
  MapCache_PutInd(baker_, clark_);
  Group_RemapMembers(file_, multi);
  MapCache_End();
  // Unlike an ordinary add, the remapping leaves no unsaved change behind.
  EXPECT_FALSE(Group_IsDirty(file_));
  // Adams has no entry in the map and is dropped; Baker's place is taken by Clark.
  EXPECT_EQ(Members(multi), Ids{clark_});
}

TEST_F(GroupTest, ClearingFlagsEmptiesTheCommonGroupEverywhere) {
  Group_Add(file_, kGroupCommon, adams_);
  Ind_SetFlag(file_, clark_, IND_INDGROUP_COMMON, 1);  // a flag the group does not know of
  // Going through the members alone would miss Clark, whose flag was set directly, so the flags
  // have to be cleared on individuals outside the group too.
  Group_ClearFlags(file_, kGroupCommon);
  EXPECT_FALSE(Ind_GetFlag(file_, adams_, IND_INDGROUP_COMMON));
  EXPECT_FALSE(Ind_GetFlag(file_, clark_, IND_INDGROUP_COMMON));
  EXPECT_EQ(Group_GetCount(file_, kGroupCommon), 0u);
}

TEST_F(GroupTest, IdEntriesAreNumberedCutAndMerged) {
  Ind_AddId(file_, adams_, 7, "123456789012345678901234567890");
  unsigned char entry[kIdEntrySize] = {};
  ASSERT_EQ(Ind_GetIdEntry(file_, adams_, IND_ID, 1, entry), 1);
  EXPECT_EQ(entry[kIdEntryKind], 7);
  EXPECT_EQ(Le_Get16(entry, kIdEntrySequence), 0);
  // The 30 characters are cut to 21 and fill the whole field, leaving no room for a terminating
  // zero, so the string is built with an explicit length.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry + kIdEntryText), kIdEntryTextSize),
            "123456789012345678901");
  Ind_AddId(file_, adams_, 1, "b");
  Ind_AddId(file_, adams_, 1, "c");  // Adams ends at 2
  for (const char* text : {"p", "q", "r", "s", "t", "u"}) Ind_AddId(file_, baker_, 2, text);
  Ind_MergeIds(file_, adams_, baker_);  // Baker ends at 5
  Ids sequences;
  std::string texts;
  for (std::uint32_t i = 1; i <= Ind_CountIds(file_, adams_); ++i) {
    Ind_GetIdEntry(file_, adams_, IND_ID, i, entry);
    sequences.push_back(Le_Get16(entry, kIdEntrySequence));
    texts += reinterpret_cast<char*>(entry + kIdEntryText)[0];
  }
  // Both lists must end at the same number. Adams ends at 2 and Baker at 5, so Adams's 0, 1, 2 are
  // raised by 3 to 3, 4, 5, and Baker's six entries follow unchanged.
  EXPECT_EQ(sequences, (Ids{3, 4, 5, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(texts, "1bcpqrstu");

  // The other way round: the appended list is renumbered.
  Ind_AddId(file_, clark_, 0, "x");
  Ind_MergeIds(file_, baker_, clark_);
  Ind_GetIdEntry(file_, baker_, IND_ID, 0, entry);
  // Baker ends at 5 and Clark's only entry is 0, so this time the appended entry is raised by 5.
  EXPECT_EQ(Le_Get16(entry, kIdEntrySequence), 5);
}

TEST_F(GroupTest, ACommitKeepsTheSelectionAndWritesEveryChangedGroup) {
  const std::uint32_t multi = Group_New(file_);
  Group_Add(file_, multi, adams_);
  Group_SetSort(file_, multi, kGroupByBirth);
  // The selection moves to everybody while the new group is not yet written; the commit must store
  // that group and still leave everybody selected.
  Group_Select(file_, kGroupEverybody, 0);
  DB_Commit(file_);
  EXPECT_EQ(Group_Current(file_), kGroupEverybody);
  EXPECT_FALSE(Group_IsDirty(file_));
  Group_Select(file_, multi, 0);
  EXPECT_EQ(Group_Current(file_), multi);
  EXPECT_EQ(Members(multi), Ids{adams_});
}

}  // namespace
