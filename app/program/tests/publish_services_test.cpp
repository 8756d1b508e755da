// The publishing services the wizards call, over files made as the program makes them: the count
// check at the 2,000 limit (everybody, groups, a group that is gone), the options and the picked
// group in the settings set, the kind walk with and without the LDS formats, item titles, the
// home page's submission with its temporary privatized flag, and the name list of the Part's
// cases read back line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/program/internet/publish.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace fs = std::filesystem;

namespace {

class PublishServicesTest : public FrameFixture {
 protected:
  FamilyFile* File() { return State().current.file; }
  StyleSet Set() { return Style_GetSet(File(), 53); }
  // A multi group of the first n individuals.
  std::uint32_t GroupOf(std::uint32_t n) {
    const std::uint32_t group = Group_New(File());
    for (std::uint32_t id = 1; id <= n; ++id) Group_Add(File(), group, id);
    return group;
  }
  std::uint32_t Person(const char* name, int sex) {
    const std::uint32_t id = Fam_NewIndividual(File(), sex);
    StoredName stored{};
    Name_Parse(&stored, name);
    Ind_SetName(File(), id, IND_NAME, stored.bytes);
    return id;
  }
  std::uint32_t Family(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t family = Fam_NewMarriage(File());
    if (husband != 0) Fam_AttachSpouse(File(), husband, family, 1, 1);
    if (wife != 0) Fam_AttachSpouse(File(), wife, family, 0, 1);
    return family;
  }
  void Child(std::uint32_t child, std::uint32_t family) {
    Ind_AddToParents(File(), child, family, kParentLinkNatural, 0, 0);
  }
  void Mark(std::initializer_list<std::uint32_t> ids) {
    Cache_ResetKind9(File(), 0);
    for (std::uint32_t id : ids) Ind_SetFlag(File(), id, IND_TEMP_1, 1);
  }
  std::vector<std::string> NameList(std::uint32_t primary) {
    const std::string path = Path("names.txt");
    EXPECT_TRUE(Publish_WriteNameContext(path.c_str(), File(), "Tree", primary));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The name's four parts are tab-separated before the context.
      std::string shown;
      std::istringstream parts(line);
      std::string part;
      std::vector<std::string> cells;
      while (std::getline(parts, part, '\t')) cells.push_back(part);
      lines.push_back(cells.size() == 5 ? cells[0] + " " + cells[2] + " | " + cells[4] : line);
    }
    return lines;
  }
};

TEST_F(PublishServicesTest, TheCountCheckTakesUpTo2000AndNamesWhatItRefuses) {
  MakeFile(Path("Many.gvx"), 2001);
  OpenFile(Path("Many.gvx"));
  constexpr int kEverybody = -1;
  constexpr int kDeleted = -2;
  struct Case {
    const char* name;
    int members;  // a new multi group of the first ones, or everybody, none, one deleted
    int fit;
    unsigned message;  // 0 none
  };
  const Case cases[] = {
      {"everybody, 2,001 of them", kEverybody, 0, kMsgPublishTooMany},
      {"a group of exactly 2,000", 2000, 1, 0},
      {"a group of 2,001", 2001, 0, kMsgPublishTooMany},
      {"a group of one", 1, 1, 0},
      {"no group chosen", 0, 0, kMsgPublishNobody},
      {"a group deleted since it was picked", kDeleted, 0, kMsgPublishNobody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t group = kGroupNone;
    if (c.members == kEverybody) group = kGroupEverybody;
    if (c.members > 0) group = GroupOf(static_cast<std::uint32_t>(c.members));
    if (c.members == kDeleted) {
      group = GroupOf(3);
      Group_Delete(File(), group);
    }
    boxes_.clear();
    Style_SetValue(File(), Set(), 0, 0, kStyleKeyGroup, group, 0);
    EXPECT_EQ(Publish_CheckCount(frame_, File(), Set()), c.fit);
    if (c.message == 0) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_TRUE(Says(boxes_[0], c.message)) << boxes_[0];
      if (c.message == kMsgPublishTooMany) {
        EXPECT_NE(boxes_[0].find("2000"), std::string::npos);
      }
    }
  }
}

TEST_F(PublishServicesTest, TheChoicesLiveInTheSettingsSetAndThePickedGroupIsMadeOnce) {
  MakeFile(Path("Few.gvx"), 6);
  OpenFile(Path("Few.gvx"));
  Group_Add(File(), kGroupCommon, 2);
  Group_Add(File(), kGroupCommon, 5);
  // The first pick copies the common group into a new multi group, the second reuses it.
  const std::uint32_t picked = Publish_GroupOfSet(File(), Set());
  EXPECT_TRUE(Group_IsMulti(picked));
  EXPECT_EQ(Group_GetCount(File(), picked), 2u);
  EXPECT_TRUE(Group_Contains(File(), 5, picked));
  EXPECT_EQ(Publish_GroupOfSet(File(), Set()), picked);
  EXPECT_EQ(Style_GetValue(File(), Set(), 0, 0, kStyleKeyGroup61), picked);

  Publish_SetEveryone(File(), Set(), 1);
  EXPECT_EQ(Style_GetValue(File(), Set(), 0, 0, kStyleKeyGroup), kGroupEverybody);
  Publish_SetEveryone(File(), Set(), 0);
  EXPECT_EQ(Style_GetValue(File(), Set(), 0, 0, kStyleKeyGroup), picked);

  Publish_SetPictures(File(), Set(), 1);
  Publish_SetPrivacy(File(), Set(), 0);
  EXPECT_EQ(Publish_GetPictures(File(), Set()), 1);
  EXPECT_EQ(Publish_GetPrivacy(File(), Set()), 0);
  Publish_SetPrivacy(File(), Set(), 1);
  EXPECT_EQ(Publish_GetPrivacy(File(), Set()), 1);
  EXPECT_EQ(Style_GetValue(File(), Set(), 0, 0, kStyleKeyPublishPrivacy), 1u);
}

TEST_F(PublishServicesTest, TheKindWalkOffersTheLdsReportsOnlyWithTheLdsFormats) {
  MakeFile(Path("Walk.gvx"), 2);
  OpenFile(Path("Walk.gvx"));
  for (const bool lds : {false, true}) {
    SCOPED_TRACE(lds ? "LDS formats on" : "LDS formats off");
    Prefs_SetLdsFormats(File(), lds ? 1 : 0);
    std::vector<int> kinds;
    std::uint16_t kind = 0;
    for (int restart = 1; Publish_NextViewKind(File(), restart, &kind) != 0; restart = 0) {
      kinds.push_back(kind);
      ASSERT_LT(kinds.size(), 100u);
    }
    EXPECT_EQ(kinds.front(), 2);
    EXPECT_EQ(kinds.back(), 61);
    const bool has_lds = std::count(kinds.begin(), kinds.end(), 31) == 1 &&
                         std::count(kinds.begin(), kinds.end(), 32) == 1;
    EXPECT_EQ(has_lds, lds);
    EXPECT_EQ(kinds.size(), lds ? 60u : 58u);
  }
}

TEST_F(PublishServicesTest, ItemTitlesNameTheIndividualAndMarkTheOutlineAndRegisterSets) {
  MakeFile(Path("Titles.gvx"), 0);
  OpenFile(Path("Titles.gvx"));
  const std::uint32_t ann = Person("Ann Walker", 2);
  EXPECT_NE(std::string(Publish_IndName(File(), ann)).find("Walker"), std::string::npos);
  const std::string tree = Publish_ItemTitle(File(), ann, 3);
  EXPECT_NE(tree.find("Walker"), std::string::npos) << tree;
  // The kinds whose settings set is 5 or 18 end in their own words.
  int kinds_found = 0;
  for (int kind = 2; kind < 62; ++kind) {
    const int set = Publish_KindToStyleSet(kind);
    if (set != 5 && set != 18) continue;
    ++kinds_found;
    const std::string title = Publish_ItemTitle(File(), ann, kind);
    const std::string end =
        String_Load(set == 5 ? kStrPublishTitleSuffix5 : kStrPublishTitleSuffix18);
    ASSERT_GE(title.size(), end.size()) << kind;
    EXPECT_EQ(title.substr(title.size() - end.size()), end) << title;
  }
  EXPECT_GE(kinds_found, 1);
  EXPECT_EQ(tree.find(String_Load(kStrPublishTitleSuffix5)), std::string::npos);
  EXPECT_LE(std::string(Publish_ItemTitle(File(), ann, 3)).size(), 129u + 16u);
}

TEST_F(PublishServicesTest, TheNameListNamesEachMarkedPersonWithTheirParents) {
  MakeFile(Path("Names.gvx"), 0);
  OpenFile(Path("Names.gvx"));
  const std::uint32_t tom = Person("Tom Hale", 1);
  const std::uint32_t ruth = Person("Ruth Hale", 2);
  const std::uint32_t ida = Person("Ida Hale", 2);      // both parents
  const std::uint32_t lone = Person("Lone Moss", 2);    // a mother alone
  const std::uint32_t kit = Person("Kit Moss", 1);      // the mother's child
  const std::uint32_t spare = Person("Spare Gone", 1);  // deleted below
  const std::uint32_t last = Person("Last Ward", 1);    // the highest id, no parents
  Child(ida, Family(tom, ruth));
  Child(kit, Family(0, lone));
  Ind_Delete(File(), spare);
  Mark({ida, kit, last, spare});
  EXPECT_EQ(NameList(0), (std::vector<std::string>{
                             "Ida Hale | Tree: Ida Hale, child of Tom Hale and Ruth Hale",
                             "Kit Moss | Tree: Kit Moss, child of Lone Moss",
                             "Last Ward | Tree: Last Ward",
                         }));
}

TEST_F(PublishServicesTest, AGroupSheetAddsParentsAndSpousesAndAPrimaryOfUnknownSexNoSpouse) {
  MakeFile(Path("Sheet.gvx"), 0);
  OpenFile(Path("Sheet.gvx"));
  const std::uint32_t gus = Person("Gus Lind", 1);
  const std::uint32_t eva = Person("Eva Lind", 2);
  const std::uint32_t max = Person("Max Lind", 1);  // the primary individual
  const std::uint32_t joy = Person("Joy Bell", 2);  // his wife
  const std::uint32_t ned = Person("Ned Bell", 1);  // her father
  const std::uint32_t amy = Person("Amy Lind", 2);  // their daughter
  const std::uint32_t roy = Person("Roy Cole", 1);  // her husband
  Child(max, Family(gus, eva));
  Child(joy, Family(ned, 0));
  Child(amy, Family(max, joy));
  Family(roy, amy);
  Mark({max, joy, amy});
  const std::vector<std::string> marked = {
      "Max Lind | Tree: Max Lind, child of Gus Lind and Eva Lind",
      "Joy Bell | Tree: Joy Bell, child of Ned Bell",
      "Amy Lind | Tree: Amy Lind, child of Max Lind and Joy Bell",
  };
  std::vector<std::string> expected = marked;
  // Max's parents, his wife's parent, then the spouse of every other marked member.
  for (const char* line : {"Gus Lind | Tree: Gus Lind", "Eva Lind | Tree: Eva Lind",
                           "Ned Bell | Tree: Ned Bell", "Roy Cole | Tree: Roy Cole"}) {
    expected.push_back(line);
  }
  EXPECT_EQ(NameList(max), expected);
  // With no recorded sex the primary individual names no spouse, so his wife's parent is left
  // out; the list goes on with the other members' spouses (his wife names him).
  Ind_SetSex(File(), max, IND_SEX, 0);
  Mark({max, joy, amy});
  expected = marked;
  for (const char* line : {"Gus Lind | Tree: Gus Lind", "Eva Lind | Tree: Eva Lind",
                           "Max Lind | Tree: Max Lind", "Roy Cole | Tree: Roy Cole"}) {
    expected.push_back(line);
  }
  EXPECT_EQ(NameList(max), expected);
}

TEST_F(PublishServicesTest, TheNameListPathKeepsTheFoldersCaseAndCutsTheName) {
  const std::string path = Publish_NameListPath("/tmp/Private.dir/gvs12ab.tmp");
  EXPECT_EQ(path, std::string("/tmp/Private.dir/GVS12AB") + String_Load(kStrPublishNameListEnd));
  EXPECT_EQ(Publish_NameListPath("/tmp/x/name"),
            std::string("/tmp/x/NAME") + String_Load(kStrPublishNameListEnd));
}

TEST_F(PublishServicesTest, TheSubmissionsPrivatizedFlagNeverStaysBehind) {
  MakeFile(Path("Home.gvx"), 3);
  OpenFile(Path("Home.gvx"));
  const std::uint32_t group = GroupOf(2);
  Style_SetValue(File(), Set(), 0, 0, kStyleKeyGroup, group, 0);
  Publish_SetPrivacy(File(), Set(), 1);
  // The chosen individuals' temporary file cannot be made where a folder holds its name: the
  // store's error goes on to the caller's frame, and the flag is cleared on the way.
  const std::string temp = Path("OMS.FCT");
  fs::create_directories(temp + "/held");
  ErrorFrame outer;
  const ErrorCode code = outer.Run([&] { Publish_MakeSubmission(frame_, File(), Set()); });
  EXPECT_NE(code, 0);
  ErrorClear();
  EXPECT_EQ(Prefs_GetFlag4000(File()), 0);
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
  fs::remove_all(temp);
  // Written: the flag is gone afterwards too, and the submission is there until deleted.
  EXPECT_EQ(Publish_MakeSubmission(frame_, File(), Set()), 1);
  EXPECT_EQ(Prefs_GetFlag4000(State().current.file), 0);
  EXPECT_TRUE(fs::exists(Path("OMS.FBC")));
  Publish_DeleteSubmission(frame_);
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
}

}  // namespace
