// The reader of DOS-format family files: the format-tag probe, the version checks, the records
// that make a file unreadable (107), the kinds of entries that share a number, the link check's
// failures (109) and silent repairs, notes blocks, labels, user texts and settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/dosimport/dos_staging.h"
#include "app/exchange/dosimport/tests/support/dos_fixture.h"

namespace {

using DosReadTest = DosImportTest;

// A file of two individuals and one family with a child, the frame most cases add to.
DosWriter Couple(int individuals = 3, int secondary = 4) {
  DosWriter w;
  w.Counts(individuals, secondary);
  w.Name(1, "John Ashdown").Ind(1, 19, 1).Ind(1, 3, 1);
  w.Name(2, "Mary Bramley").Ind(2, 19, 2).Ind(2, 3, 1);
  w.Name(3, "Anne Ashdown").Ind(3, 19, 2).Ind(3, 1, 1);
  w.Fam(1, 0, 1).Fam(1, 1, 2).Fam(1, 2, 3);
  return w;
}

TEST_F(DosReadTest, TheProbeAcceptsTheTagsOfTheFormatAndNothingElse) {
  struct Case {
    std::string bytes;
    int accepted;
  };
  auto first = [](const std::string& tag) { return DosWriter(tag).End().data(); };
  const std::vector<Case> cases = {
      {first("GenvoraWorkshop 4"), 1},
      {first("GenvoraWorkshop 3"), 1},
      {first("GenvoraWorkshop"), 1},  // no number reads as 0
      {first("GenvoraWorkshop    2 and more"), 1},
      {first("GenvoraWorkshop 5"), 0},
      {first("GenvoraWorkshop 40"), 0},
      {first("GenvoraWorkshop 99999999999999999999"), 0},
      {first("Quorvel"), 1},
      {first("Quorvel family file"), 1},
      {first("Quorve"), 0},
      {first("GenvoraWorksho"), 0},
      {DosWriter().Raw(0, 1, 0, {}).data().substr(22), 0},               // the end record first
      {std::string("\x00\x00\x00\x00\x07Quorvel", 12).substr(0, 8), 0},  // cut short
      {"", 0},
      {"0 HEAD\n1 CHAR ANSI\n0 TRLR\n", 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = WriteBytes("probe" + std::to_string(i) + ".dos", cases[i].bytes);
    EXPECT_EQ(DosImport_Open(path.c_str()), cases[i].accepted) << "case " << i;
  }
  EXPECT_EQ(DosImport_Open(Path("missing.dos").c_str()), 0);
  EXPECT_EQ(boxes_, 0);
}

TEST_F(DosReadTest, ARefusedTagFailsTheReadWith106AndNoMessage) {
  const std::string path = WriteBytes("other.dos", DosWriter("GenvoraWorkshop 5").End().data());
  EXPECT_EQ(Read(path), kErrDosNotDosFile);
  EXPECT_EQ(Read(Path("missing.dos")), kErrDosNotDosFile);
  EXPECT_EQ(boxes_, 0);
}

TEST_F(DosReadTest, VersionsComeFromTheControlRecordsAndAnUnknownMajorIsRefused) {
  EXPECT_EQ(Read(Write("v32.dos", DosWriter().Control(2, 3 * 256 + 2).End())), 0);
  EXPECT_EQ(DosImport_GetCount(0), 3u << 16 | 2);
  EXPECT_EQ(DosImport_GetCount(1), 3u << 16 | 2);
  EXPECT_EQ(Read(Write("v2.dos", DosWriter().Control(2, 4 * 256).Control(100, 2 * 256 + 9).End())),
            0);
  EXPECT_EQ(DosImport_GetCount(0), 4u << 16);
  EXPECT_EQ(DosImport_GetCount(1), 2u << 16 | 9);
  // A later file without either record keeps the file version; the secondary one starts again.
  EXPECT_EQ(Read(Write("none.dos", DosWriter().End())), 0);
  EXPECT_EQ(DosImport_GetCount(0), 4u << 16);
  EXPECT_EQ(DosImport_GetCount(1), 4u << 16);
  EXPECT_EQ(Read(Write("v5.dos", DosWriter().Control(2, 5 * 256).End())), kErrDosUnreadable);
  EXPECT_EQ(boxes_, 1);  // 107 comes with its message
}

TEST_F(DosReadTest, DamagedOrOversizedFilesAreUnreadable) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string end = DosWriter().End().data().substr(22);
  const std::vector<Case> cases = {
      {"a numbered record before the counts", DosWriter().Name(1, "A").End().data()},
      {"an individual beyond the count", DosWriter().Counts(2, 2).Name(3, "A").End().data()},
      {"a family beyond the count", DosWriter().Counts(2, 2).Fam(3, 0, 1).End().data()},
      {"a reference beyond the count", DosWriter().Counts(2, 2).Fam(1, 0, 3).End().data()},
      {"a text reference beyond the count", DosWriter().Counts(2, 2).Ind(1, 8, 3).End().data()},
      {"no end record", DosWriter().Counts(2, 2).Name(1, "A").data()},
      {"a cut header", DosWriter().Counts(2, 2).data() + std::string("\x01\x00", 2)},
      {"cut data", DosWriter().Counts(2, 2).data() + std::string("\x01\x00\x01\x00\x09"
                                                                 "Ann",
                                                                 8)},
      {"more individuals than the links hold", DosWriter().Counts(4096, 10).End().data()},
      {"more secondary records than the links hold", DosWriter().Counts(10, 8192).End().data()},
      {"a notes block past the end",
       DosWriter().Counts(2, 2).U16(66, 0, 1, 400).data() + std::string(20, 'x')},
  };
  for (const Case& c : cases) {
    const std::string path = WriteBytes("damaged.dos", c.bytes);
    EXPECT_EQ(Read(path), kErrDosUnreadable) << c.what;
    // The tables are gone: nothing of the file is left to build.
    EXPECT_EQ(DosStaging().IndCount(), 0u) << c.what;
  }
  // The largest counts the links hold are read.
  EXPECT_EQ(Read(Write("largest.dos", DosWriter().Counts(4095, 8191).End())), 0);
  EXPECT_EQ(DosStaging().IndCount(), 4095u);
  EXPECT_EQ(DosStaging().SecCount(), 8191u);
}

TEST_F(DosReadTest, ExtraRecordsMadeOnDemandMayNotRunPastTheLinks) {
  // Each individual's first extra fact makes a secondary entry past the declared count.
  DosWriter fits;
  fits.Counts(2, 8189);
  fits.IndDate(1, 10, DosDatePack(1900, 1, 1)).IndDate(2, 10, DosDatePack(1901, 1, 1)).End();
  EXPECT_EQ(Read(Write("fits.dos", fits)), 0);
  EXPECT_EQ(DosStaging().SecCount(), 8191u);  // the second extra record is the last number
  DosWriter over;
  over.Counts(3, 8190);
  for (int i = 1; i <= 3; ++i) over.IndDate(i, 10, DosDatePack(1900 + i, 1, 1));
  EXPECT_EQ(Read(Write("over.dos", over.End())), kErrDosUnreadable);
}

TEST_F(DosReadTest, RecordsNamingTheSameNumberFollowTheKindPrecedence) {
  struct Case {
    const char* what;
    std::vector<int> types;  // record types in file order, all of number 1
    std::uint8_t kind;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"text alone", {7}, kDosText, "first"},
      {"two texts: the first is kept", {7, 7}, kDosText, "first"},
      {"text then family", {7, 2}, kDosFamily, nullptr},
      {"family then text", {2, 7}, kDosFamily, nullptr},
      {"ordinance then detail", {4, 5}, kDosDetail, nullptr},
      {"detail then ordinance", {5, 4}, kDosDetail, nullptr},
      {"family then detail", {2, 5}, kDosFamily, nullptr},
      {"ordinance then text", {4, 7}, kDosOrdinance, nullptr},
  };
  for (const Case& c : cases) {
    DosWriter w;
    w.Counts(1, 1);
    int texts = 0;
    for (int type : c.types) {
      if (type == 7) w.TextRecord(1, texts++ == 0 ? "first" : "second");
      if (type == 2) w.Fam(1, 6, 77);
      if (type == 4) w.Text(4, 6, 1, "ORD");
      if (type == 5) w.U16(5, 0, 1, 1800);
    }
    ASSERT_EQ(Read(Write("kinds.dos", w.End())), 0) << c.what;
    const DosSecEntry& e = DosStaging().secondary[1];
    EXPECT_EQ(e.kind, c.kind) << c.what;
    if (c.text != nullptr) {
      EXPECT_STREQ(e.text, c.text) << c.what;
    }
    if (c.kind == kDosFamily) {
      EXPECT_EQ(e.family.reference, 77u) << c.what;
    }
  }
}

TEST_F(DosReadTest, InconsistentLinksFailTheReadWith109) {
  struct Case {
    const char* what;
    DosWriter writer;
  };
  std::vector<Case> cases;
  cases.push_back({"husband and wife alike", Couple().Fam(1, 1, 1)});
  cases.push_back({"a first child of another family", Couple().Ind(3, 1, 2).Fam(2, 0, 1)});
  cases.push_back({"a wife whose family names another wife", Couple().Fam(1, 1, 3)});
  cases.push_back({"two individuals with one extra record", Couple().Ind(1, 23, 4).Ind(2, 23, 4)});
  cases.push_back(
      {"one place text for two births", Couple().TextRecord(4, "Ashby").Ind(1, 8, 4).Ind(2, 8, 4)});
  cases.push_back({"a family as a birth place", Couple().Ind(3, 8, 1)});
  cases.push_back({"a family as an extra record", Couple().Ind(3, 23, 1)});
  cases.push_back(
      {"a chain of families that comes back", Couple().Fam(2, 0, 1).Fam(1, 3, 2).Fam(2, 3, 1)});
  cases.push_back({"a chain of children that comes back", Couple().Ind(3, 2, 3)});
  for (Case& c : cases) {
    boxes_ = 0;
    EXPECT_EQ(Read(Write("links.dos", c.writer.End())), kErrDosBadLinks) << c.what;
    EXPECT_EQ(boxes_, 1) << c.what;
    EXPECT_EQ(DosStaging().IndCount(), 0u) << c.what;
  }
  EXPECT_EQ(Read(Write("good.dos", Couple().End())), 0);
}

TEST_F(DosReadTest, TheLinkCheckRepairsChildrenTheirFamilyDoesNotList) {
  // Child 3 names family 1, which lists no children: it becomes the first child. Children 4
  // and 5 (siblings) name family 2, whose first child is 1: they lose their links.
  DosWriter w = Couple(5, 4);
  w.Fam(1, 2, 0);
  w.Name(4, "Tom").Ind(4, 1, 2).Ind(4, 2, 5).Name(5, "Ted").Ind(5, 1, 2);
  w.Fam(2, 0, 3).Fam(2, 2, 1);
  w.Ind(1, 1, 2);
  ASSERT_EQ(Read(Write("repair.dos", w.End())), 0);
  const DosImportStaging& s = DosStaging();
  EXPECT_EQ(s.secondary[1].family.first_child, 3u);
  EXPECT_EQ(s.individuals[4].parents, 0u);
  EXPECT_EQ(s.individuals[4].next_sibling, 0u);
  EXPECT_EQ(s.individuals[5].parents, 0u);
  EXPECT_EQ(boxes_, 0);
}

TEST_F(DosReadTest, NotesRecordsAndEmptyDatesShapeTheExtraRecords) {
  DosWriter w = Couple();
  w.Notes(1, "kept");
  w.Notes(2, "skipped", 1);                   // another subtype: the block is skipped, nothing kept
  w.IndDate(3, 10, DosDatePack(0, 0, 0, 3));  // only a qualifier: an empty date
  w.TextRecord(4, "after the blocks");
  ASSERT_EQ(Read(Write("notes.dos", w.End())), 0);
  const DosImportStaging& s = DosStaging();
  ASSERT_NE(s.individuals[1].extra, 0u);
  EXPECT_GT(s.secondary[s.individuals[1].extra].extra.notes_position, 0u);
  EXPECT_EQ(s.individuals[2].extra, 0u);
  EXPECT_EQ(s.individuals[3].extra, 0u);
  EXPECT_STREQ(s.secondary[4].text, "after the blocks");
}

TEST_F(DosReadTest, LabelsUserTextsAndSettingsAreTakenAsTheFileGivesThem) {
  DosWriter w;
  w.Counts(1, 1);
  w.Text(11, 1, 0, "Christening and more");  // slot 1 is 8 wide
  w.Text(11, 24, 0, "Trade");
  w.Text(11, 0, 0, "unused");
  w.Text(11, 30, 0, "ignored");
  w.Text(21, 0, 0, "Ren\x82");  // user texts keep their bytes
  w.Text(21, 10, 0, "555-0100");
  w.Name(1, "Ren\x82 /Dupr\x82/");  // OEM text becomes the program's text
  w.Control(7, 3).Control(8, 1700).Control(9, 1).Control(6, 9).Control(5, 1);
  ASSERT_EQ(Read(Write("labels.dos", w.End())), 0);
  EXPECT_STREQ(DosImport_Label(1), "Christen");
  EXPECT_STREQ(DosImport_Label(24), "Trade");
  EXPECT_STREQ(DosImport_Label(2), DosLabel_Default(2));
  EXPECT_STREQ(DosImport_UserText(0), "Ren\x82");
  EXPECT_STREQ(DosImport_UserText(10), "555-0100");
  EXPECT_STREQ(DosStaging().individuals[1].name, "Ren\xe9 /Dupr\xe9/");
  DosImportSettings set = DosImport_Settings();
  EXPECT_EQ(set.date_format, 3);
  EXPECT_EQ(set.double_date_year, 1700);
  EXPECT_EQ(set.lds_formats, 1);
  // The current individual is beyond the count: the first one, and no current family.
  EXPECT_EQ(set.current_individual, 1u);
  EXPECT_EQ(set.current_family, 0u);

  // The next file starts from the defaults: nothing of the first file's settings, labels or
  // user texts reaches it.
  ASSERT_EQ(Read(Write("plain.dos", DosWriter().Control(7, 9).Control(9, 2).End())), 0);
  set = DosImport_Settings();
  EXPECT_EQ(set.date_format, 0);
  EXPECT_EQ(set.double_date_year, 0);
  EXPECT_EQ(set.lds_formats, 0);
  EXPECT_STREQ(DosImport_Label(1), DosLabel_Default(1));
  EXPECT_STREQ(DosImport_UserText(0), "");
}

}  // namespace
