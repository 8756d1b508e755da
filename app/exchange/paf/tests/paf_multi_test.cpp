// The five-file database: recognition, a whole small database against its golden dump and log,
// the 3- and 4-byte dates, the notes records' decoding across chained records, the notes file
// named by the identifier, and a damaged database.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "app/exchange/paf/paf_import.h"
#include "app/exchange/paf/tests/support/paf_fixture.h"
#include "app/exchange/paf/tests/support/paf_writer.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/richtext/notes.h"
#include "app/store/field_table.h"
#include "wrapper/date_packed.h"
#include "wrapper/files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBirth = 11;
constexpr std::size_t kBaptism = 59;
constexpr std::size_t kParents = 78;
constexpr std::size_t kIdentifier = 80;
constexpr std::size_t kNotes = 90;
// What a date field holds when nothing was stored in it.
const PackedDate kNoDate = DateSet(0, 0, 0, kDateExact);

class PafMultiTest : public PafTest {
 protected:
  std::string Folder() const { return "db"; }
  // The individuals by name.
  std::map<std::string, std::uint32_t> ByName() {
    std::map<std::string, std::uint32_t> out;
    for (std::uint32_t id = 1; id < Ind_Limit(file_); ++id) {
      if (Ind_IsLive(file_, id)) out[Name(id)] = id;
    }
    return out;
  }
  std::u16string Notes(std::uint32_t ind) {
    std::u16string text(kNoteBufferUnits, u'\0');
    text.resize(Notes_GetIndText(file_, ind, text.data(), text.size()));
    return text;
  }
};

TEST_F(PafMultiTest, RecognisedByItsFiveFilesInAnyCase) {
  const struct {
    const char* chosen;
    std::vector<std::string> names;
    bool recognised;
  } cases[] = {
      {"INDIV2.DAT", {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "NOTES2.DAT", "NAMADD2.DAT"}, true},
      {"indiv2.dat", {"indiv2.dat", "marr2.dat", "name2.dat", "notes2.dat", "namadd2.dat"}, true},
      {"INDIV2.DAT", {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "", "NAMADD2.DAT"}, false},
      {"MARR2.DAT", {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "NOTES2.DAT", "NAMADD2.DAT"}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen + std::string(" case ") + std::to_string(n));
    const std::string folder = (dir_ / ("r" + std::to_string(n++))).string();
    PafMultiWriter db;
    db.names = c.names;
    db.Individual('M', "John", "Smith");
    db.Write(folder);
    EXPECT_EQ(Paf_IsMultiFile((fs::path(folder) / c.chosen).c_str()), c.recognised);
  }
  char out[kMaxPath];
  Paf_SplitPath(out, "/data/FAMILY/INDIV2.DAT");
  EXPECT_STREQ(out, "/data/FAMILY/FAMILY");
  Paf_SplitPath(out, "/INDIV2.DAT");
  EXPECT_STREQ(out, "/INDIV2.DAT");
}

// A small database with every kind of field, a deleted individual that leaves a gap, a
// marriage that names the deleted one, a child, notes, and the address.
TEST_F(PafMultiTest, SmallDatabaseMatchesItsGoldenDumpAndLog) {
  PafMultiWriter db;
  db.address = {"Ann Submitter", "1 High Street", "Springfield", "Illinois", "62701", "USA", "555"};
  const auto john = db.Individual('M', "John William", "Smith");
  PafBytes& j = db.Ind(john);
  PafPut16(j, 8, db.Piece("Jr"));
  PafMultiWriter::Date(j, kBirth, 1850, 3, 15, 2, 0);
  db.Place(j, kBirth + 4, {"Springfield", "Sangamon", "Illinois", "USA"});
  PafMultiWriter::Date(j, 23, 1850, 4, 1, 2, 0);
  db.Place(j, 27, {"St Mary"});
  PafMultiWriter::Date(j, 35, 1910, 1, 2, 0, 0);
  PafMultiWriter::Date(j, 47, 1910, 1, 5, 2, 0);
  PafMultiWriter::Date(j, kBaptism, 1860, 5, 0, 2);
  PafPut16(j, kBaptism + 3, db.Piece("LOGAN"));
  PafPutText(j, kIdentifier, 10, "AB123");
  PafPut16(j, kNotes, db.Notes({std::string("Born at home.\0\0Farmer.\0\1Moved west", 34)}));
  const auto mary = db.Individual('F', "Mary", "van der Berg");
  PafMultiWriter::Date(db.Ind(mary), kBirth, 1855, 7, 0, 1, 0);
  const auto gone = db.Individual('D', "Gone", "Away");
  const auto tom = db.Individual('M', "Thomas", "Smith");
  PafMultiWriter::Date(db.Ind(tom), kBirth, 1880, 2, 29, 2, 0);
  const auto m1 = db.Marriage(john, mary, 'Y');
  PafMultiWriter::Date(db.Mrg(m1), 6, 1875, 6, 10, 2, 0);
  db.Place(db.Mrg(m1), 10, {"Springfield", "", "Illinois"});
  PafMultiWriter::Date(db.Mrg(m1), 18, 1876, 1, 1, 2);
  PafPut16(db.Mrg(m1), 21, db.Piece("LOGAN"));
  db.Marriage(gone, mary);
  PafPut16(db.Ind(tom), kParents, m1);
  // A deleted marriage makes no family, and its child is nobody's.
  const auto deleted = db.Marriage(john, mary, 'D');
  const auto ann = db.Individual('F', "Ann", "Smith");
  PafPut16(db.Ind(ann), kParents, deleted);
  db.Write(Folder());

  ASSERT_EQ(ImportMulti(Folder()), 0);
  EXPECT_EQ(first_, 0);
  EXPECT_EQ(second_, 0);
  ExpectGolden("multi_small.dump", Dump());
  ExpectGolden("multi_small.lst", Log());
  const auto people = ByName();
  ASSERT_EQ(people.size(), 4u);  // the deleted record makes no one
  EXPECT_EQ(Ind_GetParentsCount(file_, people.at("Ann Smith")), 0u);
  EXPECT_EQ(Notes(people.at("John William Smith, Jr")),
            u"Born at home.\r\nFarmer.\r\n\r\nMoved west\r\n");
}

TEST_F(PafMultiTest, DatesOfThreeAndFourBytes) {
  const struct {
    int year, month, day, kind, dbl;
    PackedDate stored;   // kNoDate: nothing stored
    const char* logged;  // the log entry's kind, "" for none
  } cases[] = {
      {1850, 3, 15, 2, 0, DateSet(1850, 3, 15, 2), ""},
      {1850, 3, 15, 2, 1, DateSet(1851, 3, 15, 2), ""},
      {1850, 3, 15, 2, 2, DateSet(1851, 3, 15, 2), "Note: "},
      {1850, 0, 0, 1, 0, DateSet(1850, 0, 0, 1), ""},
      {1700, 12, 31, 3, 0, DateSet(1700, 12, 31, 3), ""},
      {50, 1, 1, 2, 0, kNoDate, "Problem: "},
      {99, 1, 1, 2, 0, kNoDate, "Problem: "},
      {1850, 13, 1, 2, 0, kNoDate, "Problem: "},
      {1850, 31, 1, 2, 0, kNoDate, "Problem: "},
      {0, 0, 0, 2, 0, kNoDate, ""},
  };
  PafMultiWriter db;
  const char* names[] = {"Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh", "Ii", "Jj"};
  int n = 0;
  for (const auto& c : cases) {
    const auto ind = db.Individual('M', names[n++], "Row");
    PafMultiWriter::Date(db.Ind(ind), kBirth, c.year, c.month, c.day, c.kind, c.dbl);
  }
  db.Write(Folder());
  ASSERT_EQ(ImportMulti(Folder()), 0);
  const auto people = ByName();
  const std::string log = Log();
  n = 0;
  for (const auto& c : cases) {
    const std::string name = names[n++] + std::string(" Row");
    SCOPED_TRACE(name);
    EXPECT_EQ(Ind_GetFactDate(file_, people.at(name), IND_DATE_0), c.stored);
    const std::size_t at = log.find(name);
    if (c.logged[0] == 0) {
      EXPECT_EQ(at, std::string::npos);
    } else {
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(log.rfind(c.logged, at), log.rfind("\n", at) + 1) << log;
    }
  }
  EXPECT_EQ(first_, 4);
  EXPECT_EQ(second_, 1);
}

TEST_F(PafMultiTest, NotesRunAcrossChainedRecordsAndStopAtBreaksThatNoLongerFit) {
  // A record not filled to its end is followed by NULs: its text ends with a line break.
  const struct {
    std::vector<std::string> records;
    std::u16string notes;
  } cases[] = {
      {{"one", "two"}, u"one\r\ntwo\r\n"},
      // A byte 1 that follows no line end ends the record; reading goes on in the next.
      {{std::string("one\1ignored", 11), "two"}, u"onetwo\r\n"},
      // A NUL at a line start ends the record.
      {{std::string("\0skipped", 8), "kept"}, u"kept\r\n"},
      // Any other byte after a line end ends the record, and the pending line end carries over
      // into the next record, where a character ends that record too...
      {{std::string("one\0x", 5), "two"}, u"one"},
      // ...and a byte 1 makes a paragraph break.
      {{std::string("one\0x", 5), std::string("\1two", 4)}, u"one\r\n\r\ntwo\r\n"},
  };
  PafMultiWriter db;
  const char* names[] = {"Aa", "Bb", "Cc", "Dd", "Ee"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto ind = db.Individual('F', names[i], "Note");
    PafPut16(db.Ind(ind), kNotes, db.Notes(cases[i].records));
  }
  db.Write(Folder());
  ASSERT_EQ(ImportMulti(Folder()), 0);
  const auto people = ByName();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(Notes(people.at(names[i] + std::string(" Note"))), cases[i].notes);
  }
  EXPECT_EQ(second_, 0);
}

TEST_F(PafMultiTest, NotesAreCutAtTheirLimitWithABreakKeptWholeOrNotAtAll) {
  // Full records (253 text bytes in the first, 254 in the others) make 29971 characters; 27
  // more bring the text to 29998, one short of the limit, where a line break does not fit.
  PafMultiWriter db;
  std::vector<std::string> records(118, std::string(254, 'x'));
  records[0].resize(253);
  records.push_back(std::string(27, 'y') + std::string("\0\0more", 6));
  const auto ind = db.Individual('M', "Long", "Notes");
  PafPut16(db.Ind(ind), kNotes, db.Notes(records));
  db.Write(Folder());
  ASSERT_EQ(ImportMulti(Folder()), 0);
  const std::u16string notes = Notes(ByName().at("Long Notes"));
  EXPECT_EQ(notes.size(), 29998u);
  EXPECT_EQ(notes.back(), u'y');
  EXPECT_EQ(second_, 1);
  EXPECT_NE(Log().find("The notes of Long Notes were too long"), std::string::npos);
}

// The identifier's first nine characters may name a file of further notes beside the database;
// a name that leads anywhere else reads nothing.
TEST_F(PafMultiTest, NotesFileOnlyAPlainNameInsideTheFolder) {
  const std::string outside = (dir_ / "secret").string();
  std::ofstream(outside) << "SECRET";
  PafMultiWriter db;
  const struct {
    const char* given;
    const char* identifier;
    std::u16string notes;
  } cases[] = {
      {"Plain", "extra", u"seen:\r\nmore"}, {"Parent", "../secret", u"seen:\r\n"},
      {"Folder", "x/secret", u"seen:\r\n"}, {"Device", "NUL", u"seen:\r\n"},
      {"Missing", "nothing", u"seen:\r\n"},
  };
  for (const auto& c : cases) {
    const auto ind = db.Individual('M', c.given, "Ident");
    PafPutText(db.Ind(ind), kIdentifier, 10, c.identifier);
    PafPut16(db.Ind(ind), kNotes, db.Notes({"seen:"}));
  }
  const auto without = db.Individual('M', "Without", "Ident");
  PafPutText(db.Ind(without), kIdentifier, 10, "extra");
  db.Write(Folder());
  std::ofstream(fs::path(Folder()) / "EXTRA") << "more";
  fs::create_directories(fs::path(Folder()) / "x");
  fs::create_symlink(outside, fs::path(Folder()) / "x" / "secret");
  ASSERT_EQ(ImportMulti(Folder()), 0);
  const auto people = ByName();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(Notes(people.at(c.given + std::string(" Ident"))), c.notes);
  }
  // No notes records: no notes, even with a file named like the identifier.
  EXPECT_EQ(Notes_IndAttachment(file_, people.at("Without Ident")), 0u);
  // The three names that are no plain file names are logged; the missing file is not.
  EXPECT_EQ(second_, 3);
}

// Numbers out of range and a notes chain that loops: everything sound comes in, each problem is
// logged once, and the import ends.
TEST_F(PafMultiTest, DamagedDatabaseImportsWhatIsSoundAndLogsTheRest) {
  PafMultiWriter db;
  const auto a = db.Individual('M', "Adam", "Loop");
  const auto b = db.Individual('F', "Eve", "Loop");
  const auto c = db.Individual('M', "Cain", "Loop");
  const std::uint16_t notes = db.Notes({"first ", "second ", "third"});
  PafPut16(db.NotesRecord(notes + 2), 0, notes + 1);  // third -> second again
  PafPut16(db.Ind(a), kNotes, notes);
  PafPut16(db.Ind(b), kNotes, 999);     // past NOTES2.DAT
  PafPut16(db.Ind(c), kParents, 77);    // no such marriage
  PafPut16(db.Ind(c), 0, 5000);         // no such surname piece
  const auto m = db.Marriage(a, 4000);  // no such wife
  PafPut16(db.Ind(b), kParents, m);
  db.Write(Folder());
  ASSERT_EQ(ImportMulti(Folder()), 0);
  const auto people = ByName();
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(Notes(people.at("Adam Loop")), u"first \r\nsecond \r\nthird\r\n");
  EXPECT_EQ(Notes(people.at("Eve Loop")), u"");
  EXPECT_EQ(Ind_GetParentsCount(file_, people.at("Cain")), 0u);
  EXPECT_EQ(Ind_GetParentsCount(file_, people.at("Eve Loop")), 1u);
  const std::uint32_t marriage = Ind_GetParents(file_, people.at("Eve Loop"), 1);
  EXPECT_EQ(Ind_GetMarriageCount(file_, people.at("Adam Loop")), 1u);
  EXPECT_EQ(Ind_GetMarriage(file_, people.at("Adam Loop"), 1), marriage);
  EXPECT_EQ(first_, 0);
  EXPECT_EQ(second_, 5);
  ExpectGolden("multi_damaged.lst", Log());
}

TEST_F(PafMultiTest, ShortFileFailsAndLeavesTheFamilyFileAsItWas) {
  PafMultiWriter db;
  db.Individual('M', "John", "Smith");
  db.Write(Folder());
  // The count promises two individuals; the file holds one.
  std::fstream ind(fs::path(Folder()) / "INDIV2.DAT",
                   std::ios::in | std::ios::out | std::ios::binary);
  ind.seekp(10);
  ind.put('2');
  ind.close();
  const std::uint32_t limit = Ind_Limit(file_);
  EXPECT_EQ(ImportMulti(Folder()), kErrPafShort);
  EXPECT_EQ(first_, -1);
  EXPECT_EQ(second_, -1);
  EXPECT_EQ(Ind_Limit(file_), limit);
}

}  // namespace
