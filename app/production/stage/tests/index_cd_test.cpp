// From trees to a data CD: three small generated trees get their contents and index records from
// the production line's builders, the INDEX stage numbers and packs them through its dialogs,
// adbmake makes a name-index CD of the stage's text files and packed trees, and the CD, mounted
// in the drive layer's CD-ROM drive, is identified and read by the archive-CD engine: every
// person is found by name under the tree number the stage gave the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/archivedb/archive_db.h"
#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/maps/region_codes.h"
#include "app/names/stored_name.h"
#include "app/online/oms_submit_packed.h"
#include "app/production/stage/tests/index_stage_fixture.h"
#include "app/production/zkr_tree_summary.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "wrapper/date_compare.h"

namespace {

struct Generated {
  std::int32_t submission;
  const char* surname;
  std::vector<const char*> given;
};

class IndexCdTest : public IndexStageTest {
 protected:
  void SetUp() override {
    IndexStageTest::SetUp();
    ASSERT_EQ(LocApprox_Load(&matcher_, nullptr), kApproxNone);
  }
  void TearDown() override {
    LocApprox_Close(&matcher_);
    IndexStageTest::TearDown();
  }
  LocApprox matcher_;
};

TEST_F(IndexCdTest, ThePeopleOfTheIndexedTreesAreFoundOnTheCdUnderTheirTreeNumbers) {
  // Submission numbers in another order than the trees' names.
  const std::vector<Generated> trees = {{1201, "Quill", {"Anna", "Brigit", "Carl", "Dora"}},
                                        {1202, "Foster", {"Emil", "Frida", "Gustav", "Hilda"}},
                                        {1203, "Lund", {"Ivar", "Johanna", "Karl", "Lena"}}};
  std::vector<ContentsRecord> contents;
  std::vector<IndexRecord> people;
  for (const Generated& t : trees) {
    std::vector<std::uint32_t> ids;
    int year = 1850;
    for (const char* given : t.given) ids.push_back(NewPerson(std::string(given) + " " + t.surname, year++));
    ContentsRecord r;
    ASSERT_EQ(TreeSummary_Begin(&r, file_, nullptr, &matcher_, false), kZkrNone);
    for (const std::uint32_t id : ids) ASSERT_EQ(TreeSummary_AddIndividual(&r, file_, id, false), kZkrNone);
    ASSERT_EQ(TreeSummary_End(&r), kZkrNone);
    r.submission = t.submission;
    contents.push_back(r);
    for (const std::uint32_t id : ids) {
      IndexRecord p;
      ASSERT_EQ(IndexRecord_Build(&p, &matcher_, t.submission, file_, id, false), kZkrNone);
      people.push_back(p);
    }
  }
  WriteVolume(1, contents, people);
  Reopen();
  const std::string family = Bytes(path_);
  for (const Generated& t : trees) WriteFile(done_ + Stem(t.submission) + ".GVX", family);

  ASSERT_EQ(RunStage(0, 1), 1);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("Problems logged: 0,"), std::string::npos) << boxes_.back();

  // The tree numbers the stage gave: the trees in the order of their titles.
  std::vector<std::pair<std::string, std::int32_t>> titles;
  for (const ContentsRecord& r : contents) titles.emplace_back(r.title, r.submission);
  std::sort(titles.begin(), titles.end());
  std::map<std::string, int> tree_of;  // surname -> tree number
  for (std::size_t i = 0; i < titles.size(); ++i) {
    for (const Generated& t : trees) {
      if (t.submission == titles[i].second) tree_of[t.surname] = static_cast<int>(i + 1);
    }
  }
  ASSERT_EQ(tree_of.size(), 3u);
  EXPECT_EQ(tree_of["Foster"], 1);
  EXPECT_EQ(tree_of["Lund"], 2);
  EXPECT_EQ(tree_of["Quill"], 3);

  // The CD: the stage's contents text, tree-file list and index text in one manifest.
  const std::string manifest =
      "INFO\t8\tu16\t1001\n"
      "INFO\t111\tu16\t1\n"
      "INFO\t112\ttext\tZorvane volume 1\n"
      "INFO\t157\tu32\t10500\n"
      "FIELD\t4\t0\t1\t0\t64\t0\n"
      "FIELD\t3\t4\t-1\t0\t16\t0\n"
      "RECORD\t-1\t1=Volume 1\n"
      "CONTENTS\t1\t0\t1\tCONT0001.TXT\n"
      "TREEFILES\tTREE0001.TXT\n"
      "INDEXTEXT\t0\tINDX0001.TXT\n";
  WriteFile(done_ + "cd.manifest", manifest);
  const std::string disc = folder_ + "/disc";
  std::string message;
  ASSERT_EQ(RunAdbmake(done_ + "cd.manifest", disc, &message), 0) << message;

  TestCdDrive drive(disc, "ZORVANE_1");
  KsViewRecord record;
  ArchCD_Init(&record, nullptr);
  std::snprintf(record.cdPath, sizeof record.cdPath, "%s", TestCdDrive::Root());
  ASSERT_EQ(KsCd_VolumeName(record.cdPath, record.cdVolume), 1);
  EXPECT_STREQ(record.cdVolume, "ZORVANE_1");
  EXPECT_EQ(ArchCD_CheckCd(&record), 0) << "the CD in the drive is the one identified";

  // Opened as the viewer opens its CD.
  ArchCD_OpenLoop(&record);
  ASSERT_NE(record.db, nullptr);
  struct Closer {
    KsViewRecord* record;
    ~Closer() { AdbIndex_Close(&record->db); }
  } closer{&record};
  AdbIndex* index = record.db;
  std::uint32_t cd = 0;
  ASSERT_EQ(Adb_GetFieldNumber(index, 8, &cd), 0);
  EXPECT_EQ(cd, 1001u);
  // Every person by name: the entry's key is the index text's two names.
  for (const Generated& t : trees) {
    for (const char* given : t.given) {
      const std::string name = std::string(t.surname) + ", " + given;
      std::int32_t entry = -1;
      ASSERT_EQ(AdbIndex_FindKey(index, 0, nullptr, name.c_str(), 0, 1, &entry), 0) << name;
      ASSERT_GE(entry, 0) << name;
      char key[256] = "";
      ASSERT_EQ(AdbIndex_EntryText(index, 0, entry, 0, key, sizeof key), 0);
      EXPECT_EQ(std::string(key), name);
      std::int32_t tree_record = -1;
      ASSERT_EQ(AdbIndex_EntryRecordNo(index, -1, 0, entry, &tree_record), 0);
      char volume[32] = "", tree[32] = "", title[80] = "";
      ASSERT_EQ(AdbIndex_RecordItemText(index, 1, tree_record, 2, volume, sizeof volume), 0);
      ASSERT_EQ(AdbIndex_RecordItemText(index, 1, tree_record, 3, tree, sizeof tree), 0);
      ASSERT_EQ(AdbIndex_RecordItemText(index, 1, tree_record, 1, title, sizeof title), 0);
      EXPECT_STREQ(volume, "1") << name;
      EXPECT_EQ(std::atoi(tree), tree_of[t.surname]) << name;
      EXPECT_EQ(std::string(title).rfind(t.surname, 0), 0u) << name << " in " << title;
    }
  }
  // A tree's record holds its packed file, which unpacks to the family file.
  std::int32_t entry = -1;
  ASSERT_EQ(AdbIndex_FindKey(index, 0, nullptr, "Lund", 0, 1, &entry), 0);
  AdbRecord* tree = nullptr;
  ASSERT_EQ(AdbRecord_Open(index, 0, entry, 0, &tree), 0);
  AdbRecord_Close(index, tree);
  const std::string unpacked = folder_ + "/tree.gvx";
  ASSERT_EQ(OmsSubmit_UnpackFile(unpacked.c_str(), (done_ + "V0001T0002.OMS").c_str(), nullptr),
            kZkrNone);
  EXPECT_EQ(Bytes(unpacked), family);
}

}  // namespace
