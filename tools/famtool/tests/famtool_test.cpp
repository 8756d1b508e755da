// famtool as its users run it: the built program started as a child process on family files
// made here with the data layer. The dump of a small fixture is compared with the text checked
// in beside this file; the checker's answers are read from the exit status; every error road
// must end with status 2, a message, and the inputs' bytes as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/books_start.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/paf/tests/support/paf_writer.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/richtext/notes.h"
#include "app/sources/sources_start.h"
#include "app/store/family_file.h"
#include "app/store/stg_ref.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "tools/famtool/tests/support/run_famtool.h"
#include "wrapper/date_packed.h"

namespace {

namespace fs = std::filesystem;

using Outcome = FamtoolOutcome;

std::string ReadAll(const std::string& path) { return FamtoolReadAll(path); }

// The people, families, sources and notes of the fixture, written in an order the caller picks
// so that two files hold the same data in different blocks.
struct FixtureOrder {
  bool marriages_reversed = false;
  bool sources_reversed = false;
  bool scratch_blocks_first = false;  // a marriage made and deleted first shifts every block
};

class FamtoolTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    Ged_InitModule();
    Sources_Start();
    // Files are made as the program makes them: with their saved-view book.
    Books_Start();
  }
  void TearDown() override {
    Books_Stop();
    Sources_Stop();
    FamilyFileTest::TearDown();
  }

  static std::uint32_t Person(FamilyFile* file, const char* name, unsigned sex) {
    const std::uint32_t id = Ind_Create(file);
    StoredName stored{};
    Name_Parse(&stored, name);
    Ind_SetName(file, id, IND_NAME, stored.bytes);
    Ind_SetSex(file, id, IND_SEX, sex);
    return id;
  }
  static void Fact(FamilyFile* file, std::uint32_t id, unsigned date_code, PackedDate date,
                   unsigned line_code, const char16_t* place) {
    Ind_SetFactDate(file, id, date_code, date_low(date), date_high(date));
    if (place != nullptr) Ind_SetFactLine(file, id, line_code, place);
  }

  // John Smith and Mary Jones with their children Pierre and Ann; Ann's earlier marriage with
  // no husband recorded; a sixth person deleted, so that ids have a gap; three master sources
  // made out of title order; notes on John and on the marriage; a citation and a reference
  // number that only --all shows.
  void MakeFixture(const std::string& path, const FixtureOrder& order = {}) {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    if (order.scratch_blocks_first) {
      const std::uint32_t scratch = Fam_NewMarriage(file);
      Mrg_SetFactDate(file, scratch, MRG_DATE_0, date_low(DateSet(1700, 1, 1, kDateExact)), 0);
      Mrg_Delete(file, scratch);
    }
    const std::uint32_t john = Person(file, "John Smith", 1);
    const std::uint32_t mary = Person(file, "Mary Ann Jones", 2);
    const std::uint32_t pierre = Person(file, "Pierre Smith", 1);
    const std::uint32_t ann = Person(file, "Ann Smith", 2);
    const std::uint32_t gone = Person(file, "Nobody Here", 0);
    const std::uint32_t kim = Person(file, "Kim Lee", 0);
    Fact(file, john, IND_DATE_0, DateSet(1850, 3, 12, kDateExact), IND_LINE_0, u"Boston, MA");
    Fact(file, john, IND_DATE_1, DateSet(1901, 0, 0, kDateAbout), IND_LINE_1,
         u"Z\u00fcrich, Switzerland");
    Fact(file, mary, IND_DATE_0, DateSet(1855, 6, 0, kDateExact), IND_LINE_0, nullptr);
    Fact(file, pierre, IND_DATE_0, DateSet(1877, 1, 2, kDateExact), IND_LINE_0,
         u"Saint-\u00c9tienne, France");
    Ind_Delete(file, gone);

    auto family = [&] {
      const std::uint32_t m = Fam_NewMarriage(file);
      Mrg_SetFactDate(file, m, MRG_DATE_0, date_low(DateSet(1875, 5, 1, kDateExact)), 0);
      Fam_AttachSpouse(file, john, m, 1, 1);
      Fam_AttachSpouse(file, mary, m, 0, 1);
      Mrg_InsertChild(file, m, kParentLinkNatural, pierre, 0, 0);
      Mrg_InsertChild(file, m, kParentLinkNatural, ann, 0, 0);
      Notes_SetMrgText(file, m, u"Married in St. Mary's.");
      family_ = m;
    };
    auto earlier = [&] {
      const std::uint32_t m = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, ann, m, 0, 1);
      Mrg_InsertChild(file, m, kParentLinkNatural, kim, 0, 0);
      earlier_ = m;
    };
    if (order.marriages_reversed) {
      earlier();
      family();
    } else {
      family();
      earlier();
    }

    const char16_t* titles[] = {u"Parish register of Z\u00fcrich", u"census of 1900",
                                u"Births index"};
    std::uint32_t census = 0;
    for (int k = 0; k < 3; ++k) {
      const int i = order.sources_reversed ? 2 - k : k;
      const char16_t* texts[kMasterSourceTexts] = {titles[i], u"Clerk", u"", u"Book"};
      const std::uint32_t s = MasterSource_CreateWithFields(file, 0, texts, 0);
      if (i == 1) census = s;
    }
    EXPECT_TRUE(Citation_SetInd(file, john, IND_DATE_0, census, u"Living with his parents",
                                u"p. 12", nullptr, nullptr, 0, 0, 0));
    // Two user-defined facts of Pierre's, defined in either order.
    const char* fact_labels[] = {"Occupation", "Religion"};
    FIELDCODE facts[2] = {};
    for (int k = 0; k < 2; ++k) {
      const int i = order.sources_reversed ? 1 - k : k;
      const FACTNUM n = FactLabel_FindOrDefine(file, 0, fact_labels[i], 1);
      facts[i] = FactMap_FieldForFactNum(FactMap_Of(file), n, 0);
    }
    Ind_SetFactDateEx(file, pierre, facts[0], date_low(DateSet(1900, 0, 0, kDateExact)), 0, 0);
    Ind_SetFactLineEx(file, pierre, Field_FactPart(file, facts[0], kValueTextLine), u"Baker", 0);
    Ind_SetFactLineEx(file, pierre, Field_FactPart(file, facts[1], kValueTextLine), u"Catholic", 0);
    EXPECT_TRUE(
        Citation_SetInd(file, pierre, facts[0], census, u"", u"p. 40", nullptr, nullptr, 0, 0, 0));
    Ind_SetRefNum(file, john, IND_REF_NUM, u"R-17");
    Notes_SetIndText(file, john, u"Line one\r\nTab\there \\ back");
    DB_Close(file);
  }

  // Runs famtool with these arguments; its output and errors go through files of the test.
  Outcome Run(const std::vector<std::string>& args) {
    return RunFamtool(args, Path("famtool.out"), Path("famtool.err"));
  }

  // The files of the test's folder, by name.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::uint32_t family_ = 0;
  std::uint32_t earlier_ = 0;
};

// The checked-in text. With FAMTOOL_WRITE_EXPECTED set in the environment the text is written
// from what the dump gave instead (after a deliberate change of the layout; review the
// difference before committing it).
std::string Expected(const char* name, const std::string& actual) {
  const std::string path = std::string(FAMTOOL_SOURCE_DIR) + "/tests/" + name;
  if (std::getenv("FAMTOOL_WRITE_EXPECTED") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
  }
  return ReadAll(path);
}

TEST_F(FamtoolTest, TheDumpOfTheFixtureIsTheCheckedInTextAndTheFileIsUntouched) {
  const std::string path = Path("fixture.gvx");
  MakeFixture(path);
  const std::string before = ReadAll(path);
  const std::set<std::string> files = Listing();

  const Outcome dump = Run({"dump", path});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.err, "");
  EXPECT_EQ(dump.out, Expected("fixture.dump", dump.out));

  const Outcome all = Run({"dump", path, "--all"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, Expected("fixture_all.dump", all.out));

  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(Listing(), files);
}

TEST_F(FamtoolTest, FilesWithTheSameDataInOtherBlocksDumpAlike) {
  const std::string first = Path("first.gvx");
  MakeFixture(first);
  const std::string second = Path("second.gvx");
  MakeFixture(second, {true, true, true});
  // The two files really differ in their blocks: the marriages were made in the other order
  // after a block was used and freed.
  ASSERT_NE(ReadAll(first), ReadAll(second));
  const Outcome a = Run({"dump", first, "--all"});
  const Outcome b = Run({"dump", second, "--all"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
}

// The Kithseek report and match list as the program reads them: the individuals deleted since
// the report's last full write left out of both, and a report that fails its checks shown as
// state 3 with nothing of it.
TEST_F(FamtoolTest, TheDumpShowsTheKithseekReportAndMatchListAsTheProgramReadsThem) {
  KsReport_Start();
  const std::string path = Path("searched.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  ASSERT_NE(file, nullptr);
  const std::uint32_t ann = Person(file, "Ann Lee", 2);
  const std::uint32_t bob = Person(file, "Bob Lee", 1);
  const std::uint32_t cy = Person(file, "Cy Lee", 1);
  {
    TestTable volumes;
    std::vector<TestVolume> list = TestVolumes(2);
    list[0].flags = "12";  // listed, with record ids: such volumes come first
    TestVolumeTable(&volumes.t, list);
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_Open(&ks, file, &volumes.t, 1, kKsOpenAll);
    ASSERT_NE(KsFile_AddMatch(&ks, ann, 2, 0, 0, 0, "Ann", "Lee"), kKsNoMatch);
    ASSERT_NE(KsFile_AddMatch(&ks, ann, 1, 0, 0, 77, "Ann", "Lee"), kKsNoMatch);
    const std::uint32_t checked = KsFile_AddMatch(&ks, bob, 2, 0, 0, 0, "Bob", "Lee");
    ASSERT_NE(KsFile_AddMatch(&ks, cy, 2, 0, 0, 0, "Cy", "Lee"), kKsNoMatch);
    ASSERT_EQ(KsFile_MatchTotal(&ks), 4u);
    std::uint32_t* word = KsFile_MatchWord(&ks, checked);
    *word = (*word & ~(0xFu << kKsWordScoreShift)) | 9u << kKsWordScoreShift | kKsWordChecked;
    KsFile_SetHeader32(&ks, kKsHdrSavedCount, 3);
    ks.changed = 1;
    KsFile_Rewrite(&ks);
    KsFile_Close(&ks);
  }
  KsList list;
  KsList_Init(&list);
  KsList_AddItem(&list, {4, 1, ann, 0});
  KsList_AddItem(&list, {5, 3, cy, 2});
  KsList_AddPair(&list, 2, 77);
  KsList_AddPair(&list, 1, 9);
  KsList_Save(&list, file);
  KsList_Destroy(&list);
  // Cy is deleted after the report's last full write: the commit notes him in its tail.
  Ind_Delete(file, cy);
  DB_Commit(file);
  DB_Close(file);

  const std::string before = ReadAll(path);
  const Outcome dump = Run({"dump", path});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const std::string a = std::to_string(ann);
  const std::string b = std::to_string(bob);
  // A search's matches are new; the record-id volume's match comes first in Ann's entry.
  const std::string matches = "KM\t" + a + "\t1\t77\t0\t1\t0\n" + "KM\t" + a + "\t2\t0\t0\t1\t0\n" +
                              "KM\t" + b + "\t2\t0\t9\t1\t1\n";
  const std::string lists = "LI\t4\t1\t" + a + "\t0\nLP\t2\t77\nLP\t1\t9\n";
  EXPECT_NE(dump.out.find("KR\t2\t2\t3\t1\t3\n" + matches + lists), std::string::npos) << dump.out;
  EXPECT_EQ(ReadAll(path), before);

  // An entry count the file cannot hold: the report is not used.
  file = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  {
    StgRef<IStream> stream(Stream_Open(file, kKsStreamName));
    ASSERT_TRUE(stream);
    std::uint8_t count[4];
    Le_Put32(count, 0, 0xFFFFFF);
    stream->Seek(kKsHdrIndListCount, STREAM_SEEK_SET, nullptr);
    ULONG put = 0;
    stream->Write(count, 4, &put);
  }
  DB_SetChanged(file);
  DB_Commit(file);
  DB_Close(file);
  const Outcome damaged = Run({"dump", path});
  ASSERT_EQ(damaged.status, 0) << damaged.err;
  EXPECT_NE(damaged.out.find("KR\t3\t0\t0\t0\t0\n" + lists), std::string::npos) << damaged.out;
  EXPECT_EQ(damaged.out.find("KM\t"), std::string::npos) << damaged.out;
  KsReport_Stop();
}

TEST_F(FamtoolTest, CheckAnswersOneOnADamagedCopyAndZeroAfterRepair) {
  const std::string path = Path("fixture.gvx");
  MakeFixture(path);
  const Outcome clean = Run({"check", path});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;

  // The damage: the earlier marriage names a husband whose own list of marriages does not
  // hold it (a link only one side confirms).
  const std::string damaged = Path("damaged.gvx");
  fs::copy_file(path, damaged);
  FamilyFile* file = DB_OpenPath(damaged.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  Mrg_SetLink(file, earlier_, MRG_HUSBAND, 0, 3);
  DB_Close(file);
  const std::string before = ReadAll(damaged);

  const Outcome found = Run({"check", damaged});
  EXPECT_EQ(found.status, 1) << found.err;
  EXPECT_NE(found.out, "");
  EXPECT_EQ(ReadAll(damaged), before);  // a check alone changes nothing

  const Outcome repaired = Run({"check", damaged, "--repair"});
  EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
  const Outcome after = Run({"check", damaged});
  EXPECT_EQ(after.status, 0) << after.out << after.err;
}

// A file holding a book checks clean; crafted damage to the book (a starting page of 0, an item
// type past the table, an item deeper than a chapter) answers 1 and leaves the file as it was;
// the repair makes it clean again.
TEST_F(FamtoolTest, CheckAnswersOneOnDamagedBooksUntilRepaired) {
  const std::string path = Path("books.gvx");
  MakeFixture(path);
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  const std::uint32_t book = Book_New(file, kBooksRootRecord, "Family");
  const std::uint16_t text = Book_AddItemOfKind(file, book, kBookItemText, "Text", 0, 0);
  BookItem_SetText(file, book, text, "words");
  Book_AddItemOfKind(file, book, kBookItemKinReport, "Kin", 1, 0);
  DB_Close(file);
  const Outcome clean = Run({"check", path});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;

  file = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  Book_SetStartPage(file, book, 0);
  Book_SetItemType(file, book, Book_GetItemPos(file, book, 0), 77);
  Book_SetItemDepth(file, book, Book_GetItemPos(file, book, 1), 5);
  DB_Close(file);
  const std::string before = ReadAll(path);
  const Outcome found = Run({"check", path});
  EXPECT_EQ(found.status, 1) << found.err;
  for (const char* code : {"20511", "20541", "20551"}) {
    EXPECT_NE(found.out.find(code), std::string::npos) << code << "\n" << found.out;
  }
  EXPECT_EQ(ReadAll(path), before);

  // The type is told, not guessed at: the user sets it again before the file checks clean.
  const Outcome repaired = Run({"check", path, "--repair"});
  EXPECT_EQ(repaired.status, 1) << repaired.out << repaired.err;
  file = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Book_GetStartPage(file, book), 1u);
  EXPECT_EQ(Book_GetItemDepth(file, book, Book_GetItemPos(file, book, 1)), 1u);
  Book_SetItemType(file, book, Book_GetItemPos(file, book, 0), kBookItemText);
  DB_Close(file);
  const Outcome after = Run({"check", path});
  EXPECT_EQ(after.status, 0) << after.out << after.err;
}

// export writes the program's own destination with the fixed options (GEDCOM 5.5, abbreviated
// tags, no indent, ANSI): the checked-in text, HEAD's date of today aside. The family file is
// not touched.
TEST_F(FamtoolTest, ExportOfTheFixtureIsTheCheckedInGedcom) {
  const std::string path = Path("fixture.gvx");
  MakeFixture(path);
  const std::string before = ReadAll(path);
  const std::string out = Path("fixture.ged");
  const Outcome outcome = Run({"export", path, out});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  std::string text = ReadAll(out);
  const std::size_t date = text.find("\r\n1 DATE ");
  ASSERT_NE(date, std::string::npos);
  text.erase(date + 8, text.find("\r\n", date + 2) - (date + 8));
  EXPECT_EQ(text, Expected("fixture.ged", text));
  EXPECT_EQ(ReadAll(path), before);
}

// A disk that fills up while the file is written (a file-size limit on the child): status 2
// with the write error's message, no GEDCOM file and nothing half-written left behind.
TEST_F(FamtoolTest, ExportOntoAFullDiskLeavesNothing) {
  if (std::system("command -v prlimit >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit";
  const std::string path = Path("big.gvx");
  {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 600; ++i) {
      const std::uint32_t id = Person(file, "Jane Roe", 2);
      Notes_SetIndText(file, id, std::u16string(2000, u'n').c_str());
    }
    DB_Close(file);
  }
  // The limit lets the store open the family file with its work files (reading is not limited),
  // and stops the GEDCOM file (over a megabyte) on the way.
  const std::set<std::string> files = Listing();
  const Outcome outcome = Run({"--fsize-limit", "500000", "export", path, Path("big.ged")});
  EXPECT_EQ(outcome.status, 2) << outcome.out << outcome.err;
  EXPECT_NE(outcome.err.find("(error 131)"), std::string::npos) << outcome.err;
  EXPECT_EQ(Listing(), files);
}

// Each case: what is run and which files exist first. Every one must end with status 2, a
// message on stderr, the files' bytes as they were and no file left behind.
TEST_F(FamtoolTest, EveryErrorRoadExitsTwoWithAMessageAndTouchesNothing) {
  const std::string family = Path("family.gvx");
  MakeFixture(family);
  const std::string text = Path("notes.txt");
  std::ofstream(text) << "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n";
  const std::string cut = Path("cut.gvx");
  {
    const std::string bytes = ReadAll(family);
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  }
  const std::string missing = Path("missing.gvx");
  const std::string fresh = Path("fresh.out");
  const std::string folder = Path("folder.gvx");
  fs::create_directory(folder);

  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", family},
      {"dump"},
      {"dump", missing},
      {"dump", text},
      {"dump", cut},
      {"dump", folder},
      {"dump", family, "--everything"},
      {"dump", family, family},
      {"check"},
      {"check", text},
      {"check", text, "--repair"},
      {"check", cut, "--repair"},
      {"check", missing, "--repair"},
      {"import", text},
      {"import", text, family},  // an existing OUT is refused
      {"import", text, fresh},   // nothing to import: nothing is left behind
      {"import", missing, fresh},
      {"export", family, text},  // an existing OUT is refused
      {"export", family, fresh, "--charset", "EBCDIC"},
      {"export", family, fresh, "--dest", "7"},
      {"export", family},
      {"export", text, fresh},
  };
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const std::string& p : {family, text, cut}) inputs.emplace_back(p, ReadAll(p));
  const std::set<std::string> files = Listing();
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += " " + fs::path(a).filename().string();
    SCOPED_TRACE("famtool" + shown);
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 2) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.err.rfind("famtool: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    for (const auto& [path, bytes] : inputs) EXPECT_EQ(ReadAll(path), bytes) << path;
    EXPECT_EQ(Listing(), files);
  }
}

}  // namespace

namespace {

// Every real GEDCOM file of the shared test data through famtool import: the records each file
// defines, or the refusal of one without individuals, which leaves nothing behind.
TEST_F(FamtoolTest, ImportTakesEveryRealFileWithTheRecordsItDefines) {
  const fs::path data = fs::path(FAMTOOL_SOURCE_DIR) / "../../../shared/testdata/gedcom";
  // The import opens its GEDCOM file for itself alone: each file is read from a copy of the
  // test's own, so that other tests reading the samples at the same time cannot refuse it.
  const auto copy = [&](const char* name) {
    const std::string path = Path(std::string("in_") + name);
    fs::copy_file(data / name, path, fs::copy_options::overwrite_existing);
    return path;
  };
  const struct {
    const char* file;
    int individuals;  // -1: refused
    int families;
    const char* program;
  } cases[] = {
      {"royal92.ged", 3010, 1422, "PAF 2.2"},        {"TGC55C.ged", 15, 7, "GEDitCOM 2.9.4"},
      {"allged.ged", 8, 4, "APPROVED_SOURCE_NAME"},  {"basic.ged", 5, 2, "Legacy 10.0"},
      {"bronte.ged", 14, 4, "webtreeprint.com 1.0"}, {"555SAMPLE.GED", 3, 2, "GS 5.5.5"},
      {"REMARR.GED", 3, 3, "gedcom.org 5.5.5"},      {"MINIMAL555.GED", -1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = Path(std::string(c.file) + ".gvx");
    const Outcome outcome = Run({"import", copy(c.file), out});
    if (c.individuals < 0) {
      EXPECT_EQ(outcome.status, 2);
      EXPECT_NE(outcome.err.find("(error 133)"), std::string::npos) << outcome.err;
      EXPECT_EQ(outcome.out, "");
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::istringstream lines(outcome.out);
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t blank = line.find(' ');
      values[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    EXPECT_EQ(values["individuals"], std::to_string(c.individuals));
    EXPECT_EQ(values["families"], std::to_string(c.families));
    EXPECT_EQ(values["program"], c.program);
    EXPECT_TRUE(fs::exists(values["log"])) << values["log"];
    const Outcome check = Run({"check", out});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
}

// Both forms of a PAF database, named as gvx's open command names them, come in with their log
// beside OUT.
TEST_F(FamtoolTest, ImportTakesBothFormsOfAPafDatabase) {
  PafMultiWriter multi;
  const auto husband = multi.Individual('M', "John", "Smith");
  const auto wife = multi.Individual('F', "Mary", "Jones");
  multi.Marriage(husband, wife);
  multi.Write(Path("five"));
  PafSingleWriter single;
  single.Individual('M', {"Tom"}, "Brown");
  single.Write(Path("tree.paf"));
  const struct {
    std::string in;
    const char* individuals;
    const char* families;
  } cases[] = {{Path("five") + "/INDIV2.DAT", "2", "1"}, {Path("tree.paf"), "1", "0"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string out = Path("paf" + std::to_string(n++) + ".gvx");
    const Outcome outcome = Run({"import", c.in, out});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::map<std::string, std::string> values;
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t blank = line.find(' ');
      values[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    EXPECT_EQ(values["individuals"], c.individuals);
    EXPECT_EQ(values["families"], c.families);
    EXPECT_EQ(values["problems"], "0");
    EXPECT_EQ(values["log"], fs::path(out).replace_extension("LST").string());
    EXPECT_TRUE(fs::exists(values["log"]));
    EXPECT_EQ(Run({"check", out}).status, 0);
  }
}

TEST_F(FamtoolTest, ImportRecognisesAnOlderDosFamilyFileAndRefusesADamagedOne) {
  // Records: type, subtype, number (2 bytes), data length, data.
  const auto record = [](int type, int subtype, int number, const std::string& data) {
    return std::string{char(type), char(subtype), char(number), char(number >> 8),
                       char(data.size())} +
           data;
  };
  const auto u16 = [](int v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  std::string dos =
      record(0, 0, 0, "GenvoraWorkshop 4") + record(0, 4, 0, u16(2) + u16(0) + u16(1));
  dos += record(1, 0, 1, std::string("John Smith") + '\0') + record(1, 19, 1, u16(1)) +
         record(1, 3, 1, u16(1));
  dos += record(1, 0, 2, std::string("Mary Jones") + '\0') + record(1, 19, 2, u16(2)) +
         record(1, 3, 2, u16(1));
  dos += record(2, 0, 1, u16(1)) + record(2, 1, 1, u16(2));
  const std::string good = Path("family.dat");
  std::ofstream(good, std::ios::binary) << dos + record(0, 1, 0, "");
  const std::string out = Path("family.gvx");
  const Outcome imported = Run({"import", good, out});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out.substr(0, imported.out.find('\n')), "individuals 2");
  EXPECT_EQ(Run({"dump", out}).out,
            "I\t1\tJohn /Smith/\tM\t\t\t\t\nI\t2\tMary /Jones/\tF\t\t\t\t\nM\t1\t2\t\t\n");
  EXPECT_EQ(Run({"check", out}).status, 0);

  // Cut short: no end record.
  const std::string cut = Path("cut.dat");
  std::ofstream(cut, std::ios::binary) << dos;
  const std::string none = Path("cut.gvx");
  const Outcome refused = Run({"import", cut, none});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("(error 107)"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(none));
}

}  // namespace

namespace {

fs::path SampleFolder() { return fs::path(FAMTOOL_SOURCE_DIR) / "../../../shared/testdata/gedcom"; }

// The lines of a text.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = LinesOf(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class FamtoolRoundTripTest : public FamtoolTest {
 protected:
  // A copy of a sample in the test's folder: the import opens its file for itself alone, and
  // other tests read the samples at the same time.
  std::string Sample(const std::string& name) {
    const std::string path = Path(name);
    fs::copy_file(SampleFolder() / name, path, fs::copy_options::overwrite_existing);
    return path;
  }

  // famtool import of the GEDCOM file, export of what it made (with the export's options), import
  // of that: the two dumps (--all), the first one's empty when a step failed.
  std::pair<std::string, std::string> RoundTrip(const std::string& ged, const std::string& name,
                                                const std::vector<std::string>& options = {}) {
    const std::string first = Path(name + ".1.gvx");
    const std::string exported = Path(name + ".out.ged");
    const std::string second = Path(name + ".2.gvx");
    const Outcome in = Run({"import", ged, first});
    EXPECT_EQ(in.status, 0) << in.err;
    std::vector<std::string> export_args = {"export", first, exported};
    export_args.insert(export_args.end(), options.begin(), options.end());
    const Outcome out = Run(export_args);
    EXPECT_EQ(out.status, 0) << out.err;
    const Outcome again = Run({"import", exported, second});
    EXPECT_EQ(again.status, 0) << again.err;
    if (in.status != 0 || out.status != 0 || again.status != 0) return {};
    return {Run({"dump", first, "--all"}).out, Run({"dump", second, "--all"}).out};
  }

  // Reports the first line where the two dumps part.
  static void ExpectSameDump(const std::string& first, const std::string& second) {
    ASSERT_FALSE(first.empty());
    const std::vector<std::string> a = LinesOf(first), b = LinesOf(second);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      ASSERT_EQ(i < b.size() ? b[i] : "(end)", i < a.size() ? a[i] : "(end)") << "line " << i + 1;
    }
  }
};

// A small file with what went astray on the way out and back: children listed by their family
// in another order than their own records come in, a source cited by its description alone, a
// repository address whose first line is empty, a source with a change date, a divorce, an
// alternate name, a note broken inside a word, a foster child.
TEST_F(FamtoolRoundTripTest, ImportExportImportKeepsPeopleFamiliesFactsNotesAndSources) {
  const std::string ged = Path("small.ged");
  std::ofstream(ged, std::ios::binary) << "0 HEAD\n1 SOUR Test\n1 CHAR ANSI\n"
                                          "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n"
                                          "1 DEAT\n2 DATE 3 MAR 1950\n2 PLAC Leeds, Yorkshire\n"
                                          "1 FAMC @F1@\n"
                                          "0 @I2@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMC @F1@\n"
                                          "1 SOUR The register kept in the vestry, \n"
                                          "2 CONC copied in 1900.\n"
                                          "2 TEXT Baptised by the vicar.\n"
                                          "1 NOTE A note that goes on in the mid\n"
                                          "2 CONC dle of a word.\n2 CONT Second line.\n"
                                          "0 @I3@ INDI\n1 NAME John /Lee/\n1 SEX M\n"
                                          "1 DEAT\n2 DATE ABT 1920\n2 PLAC York\n1 FAMS @F1@\n"
                                          "0 @I4@ INDI\n1 NAME Mary /Stone/\n1 SEX F\n"
                                          "1 ALIA Polly /Stone/\n1 OCCU Weaver\n1 FAMS @F1@\n"
                                          "0 @I5@ INDI\n1 NAME Kit /Lee/\n1 FAMC @F1@\n1 _FOST\n"
                                          "0 @F1@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n"
                                          "1 CHIL @I2@\n1 CHIL @I1@\n1 CHIL @I5@\n"
                                          "1 MARR\n2 DATE 5 JUN 1875\n2 PLAC York\n"
                                          "2 SOUR @S1@\n3 PAGE p. 7\n"
                                          "1 DIV\n2 DATE 1890\n"
                                          "0 @S1@ SOUR\n1 TITL Parish register of York\n"
                                          "1 AUTH Clerk\n1 ABBR York PR\n1 CHAN\n"
                                          "1 REPO @R1@\n2 CALN MS 42\n"
                                          "0 @R1@ REPO\n1 NAME County Record Office\n"
                                          "1 ADDR\n2 ADR1 3 Church Lane\n2 CITY York\n"
                                          "0 TRLR\n";
  const auto [first, second] = RoundTrip(ged, "small");
  ExpectSameDump(first, second);
  // What the file holds is there in the first place (ids in id order: I1 is 1).
  EXPECT_TRUE(HasLine(first, "M\t3\t4\tJune 5, 1875\t2,1,5")) << first;
  EXPECT_NE(first.find("The register kept in the vestry, copied in 1900."), std::string::npos);
  EXPECT_NE(first.find("\tBaptised by the vicar.\t"), std::string::npos);
  EXPECT_NE(first.find("County Record Office\\r\\nADDR\\r\\nADR1 3 Church Lane\\r\\nCITY York\t"),
            std::string::npos);
  EXPECT_TRUE(
      HasLine(first, "NI\t2\tA note that goes on in the middle of a word.\\r\\nSecond line."))
      << first;
  EXPECT_TRUE(HasLine(first, "IF\t5\tIND_PARENTAGES_1\t0\tFoster child"));
  EXPECT_TRUE(HasLine(first, "MF\t3\t4\tMRG_DATE_1\t0\t1890"));
}

// Every sample with individuals comes back from its own export as it went out.
TEST_F(FamtoolRoundTripTest, TheSamplesComeBackFromTheirExportAsTheyWent) {
  for (const char* name : {"555SAMPLE.GED", "REMARR.GED", "allged.ged", "basic.ged", "bronte.ged",
                           "royal92.ged", "TGC55C.ged"}) {
    SCOPED_TRACE(name);
    const auto [first, second] = RoundTrip(Sample(name), name);
    ExpectSameDump(first, second);
    // libgedcom-perl's reader with its GEDCOM 5.5 grammar finds nothing to complain of in the
    // export, whatever it found in the sample.
    if (std::system("perl -MGedcom -e 1 >/dev/null 2>&1") == 0) {
      const std::string report = Path(std::string(name) + ".valid");
      const std::string command = "perl '" + std::string(FAMTOOL_SOURCE_DIR) +
                                  "/../../app/exchange/tests/readers/gedcom_validate.pl' '" +
                                  Path(std::string(name) + ".out.ged") + "' >'" + report + "' 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0);
      const std::string said = ReadAll(report);
      EXPECT_EQ(said.rfind("valid 1\n", 0), 0u) << said;
      EXPECT_EQ(said.find(".out.ged:"), std::string::npos) << said;
    }
  }
}

// The torture sample's accented letters and special characters (ì, ð, õ and the like in its
// notes) come back from an export in ANSEL, its own character set, and in UTF-8.
TEST_F(FamtoolRoundTripTest, TheAccentedLettersComeBackThroughAnselAndUtf8) {
  for (const char* charset : {"ANSEL", "UTF-8"}) {
    SCOPED_TRACE(charset);
    const auto [first, second] =
        RoundTrip(Sample("TGC55C.ged"), std::string("tgc-") + charset, {"--charset", charset});
    ExpectSameDump(first, second);
    EXPECT_NE(first.find("BA eth (\u00f0)"), std::string::npos);
  }
}

// Written for another program (destinations 0, 2, 3 and 4), a divorced couple's dated divorce
// is their one DIV line, and the file comes back with one divorce each: REMARR's two divorces
// came back as four, the second of each without a date.
TEST_F(FamtoolRoundTripTest, ADivorceWrittenForAnotherProgramComesBackOnce) {
  for (const char* destination : {"0", "2", "3", "4"}) {
    SCOPED_TRACE(destination);
    const std::string name = std::string("remarr") + destination;
    const auto [first, second] =
        RoundTrip(Sample("REMARR.GED"), name, {"--dest", destination});
    ExpectSameDump(first, second);
    EXPECT_TRUE(HasLine(first, "MF\t1\t2\tMRG_STATUS\t0\tEnded in divorce")) << first;
    const std::string text = ReadAll(Path(name + ".out.ged"));
    std::size_t divorces = 0;
    for (std::size_t at = text.find("\n1 DIV"); at != std::string::npos;
         at = text.find("\n1 DIV", at + 1)) {
      ++divorces;
    }
    EXPECT_EQ(divorces, 2u) << text;
  }
}

// The sample that uses every tag of GEDCOM 5.5, in ANSEL, against what its text says (read off
// the file: ids in id order, I10 first, PERSON1 eighth; families ADOPTIVE_PARENTS, F5, F6, F7,
// FAMILY1, FAMILY2, PARENTS), and the log's word on tags the program does not take.
TEST_F(FamtoolRoundTripTest, TheAllTagsSampleHoldsWhatItsTextSays) {
  const std::string out = Path("tgc.gvx");
  const Outcome in = Run({"import", Sample("TGC55C.ged"), out});
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_TRUE(HasLine(in.out, "sources 2")) << in.out;
  const std::string dump = Run({"dump", out, "--all"}).out;
  std::map<std::string, int> kinds;
  for (const std::string& line : LinesOf(dump)) ++kinds[line.substr(0, line.find('\t'))];
  EXPECT_EQ(kinds["I"], 15);
  EXPECT_EQ(kinds["M"], 7);
  EXPECT_EQ(kinds["S"], 2);
  EXPECT_EQ(kinds["NI"], 14);  // every individual but I15 points to a note
  const char* lines[] = {
      // Names, sexes, dates and places.
      "I\t1\tNonstandard Multimedia /Filelinks/\tF\t1870\t\tdead\t",
      "I\t4\tLucy Special /ANSEL/\tF\tAugust 12, 1905\t\tDecember 31, 1990\t",
      "I\t8\tJoseph Tag /Torture/\tM\tDecember 31, 1965\tSalt Lake City, UT, USA\t"
      "about January 15, 2001\tNew York, New York, USA",
      "I\t9\tMary First /Jones/\tF\tbefore 1970\t\tafter 2000\t",
      "I\t10\tChris Locked /Torture/\tU\tMarch 1999\tLas Vegas, Nevada USA\t\t",
      "I\t15\tElizabeth Second /Smith/\tF\tbet. May - August 1979\t\t"
      "bet. April 2000 - March 5, 2001\t",
      // PERSON1's second NAME line, and the relation to the adoptive family he comes first in.
      "IF\t8\tIND_NAME\t1\tWilliam John Smith",
      "IF\t8\tIND_PARENTAGES_1\t0\tAdopted child",
      "IF\t8\tIND_DEATH_CAUSE\t0\tCancer",
      "IF\t8\tIND_TITLE\t0\tNobility title",
      // The families: husband, wife, marriage date, children.
      "M\t0\t13\t\t8",
      "M\t7\t6\t\t1,2,3",
      "M\t5\t4\t\t12",
      "M\t0\t1\t\t5",
      "M\t8\t9\tDecember 31, 1997\t10,11",
      "M\t8\t15\t\t14",
      "M\t12\t0\t\t8",
      // Pictures in files of their own, given in place and by pointer to their records, and an
      // association with the associate's name and record number.
      "PI\t3\tGEDCOM 5.5 documentation web site\tURL\t"
      "http://homepages.rootsweb.com/~pmcbride/gedcom/55gctoc.htm",
      "PI\t8\tGIF Image File\tgif\tImgFile.GIF",
      "PM\t8\t9\tBMP Image File\tbmp\tImgFile.BMP",
      "IF\t8\tfact:Associates:place\t0\tFather: William Joseph Torture [12]",
  };
  for (const char* line : lines) EXPECT_TRUE(HasLine(dump, line)) << line;
  // A citation of the name with its page, data text and quality, and its note.
  EXPECT_NE(dump.find("IC\t8\tIND_SOURCE_1\t0\tEverything You Every Wanted to Know about GEDCOM "
                      "Tags, But Were Afraid to Ask!\t42\t31 DEC 1900 Some death source text."
                      "QUAY 3\tA death source note."),
            std::string::npos);
  // ANSEL letters: the accented capitals of Charlie's note, the special letters of Lucy's.
  EXPECT_NE(dump.find("\xC3\x80"
                      "BCD\xC3\x88"
                      "FGH\xC3\x8CJKLM"),
            std::string::npos);                                            // ÀBCDÈFGHÌJKLM
  for (const char* letter : {"(\xC3\x98)", "(\xC3\x86)", "(\xC5\x92)"}) {  // (Ø) (Æ) (Œ)
    EXPECT_NE(dump.find(letter), std::string::npos) << letter;
  }
  // The log names the tags it leaves out, with the line.
  const std::string log = ReadAll(Path("TGC55C.LST"));
  for (const char* entry :
       {"Line 22: Tag SUBN: Unknown tag", "Line 450: Tag OBJE: The tag is not expected here",
        "Line 151: Tag TEMP: Unexpected record", "Line 2181: Tag BLOB: The tag is known but not"}) {
    EXPECT_NE(log.find(entry), std::string::npos) << entry;
  }
}

// A picture file of 4 x 3 pixels (24-bit BMP, rows bottom up, each padded to 12 bytes).
void WriteBmp(const std::string& path) {
  std::string bytes(54 + 3 * 12, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i) bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, std::uint32_t(bytes.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 4, 4);
  put(22, 3, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, 3 * 12, 4);
  for (std::size_t i = 54; i < bytes.size(); ++i) bytes[i] = char(0x80);
  std::ofstream(path, std::ios::binary) << bytes;
}

// OBJE lines that name picture files bring the pictures into the scrapbook, whether the path is
// relative to the GEDCOM file (written with either kind of separator) or absolute, in place or
// through an OBJE record; a missing file, a file that holds no picture and a web address leave
// the entry with its texts, the first two with a line in the log, and the import goes on; a pipe
// is never opened.
TEST_F(FamtoolRoundTripTest, PicturesTheObjeLinesNameComeIntoTheScrapbook) {
  fs::create_directories(Path("pics"));
  WriteBmp(Path("pics/small.bmp"));
  WriteBmp(Path("beside.bmp"));
  const std::string absolute = Path("elsewhere.bmp");
  WriteBmp(absolute);
  std::ofstream(Path("pics/letter.txt")) << "Not a picture.\n";
  // A pipe is not read (opening it would wait for a writer).
  ASSERT_EQ(mkfifo(Path("pics/pipe.jpg").c_str(), 0600), 0);
  const std::string ged = Path("pictures.ged");
  std::ofstream(ged, std::ios::binary)
      << "0 HEAD\n1 SOUR TEST\n1 GEDC\n2 VERS 5.5\n1 CHAR ASCII\n"
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n"
         "1 OBJE\n2 FORM bmp\n2 TITL Relative\n2 FILE pics/small.bmp\n"
         "1 OBJE\n2 FORM bmp\n2 TITL Backslashes\n2 FILE pics\\small.bmp\n"
         "1 OBJE\n2 FORM bmp\n2 TITL Absolute\n2 FILE "
      << absolute
      << "\n1 OBJE @M1@\n"
         "1 OBJE\n2 FORM jpeg\n2 TITL Missing\n2 FILE pics/gone.jpg\n"
         "1 OBJE\n2 FORM TEXT\n2 TITL Letter\n2 FILE pics/letter.txt\n"
         "1 OBJE\n2 FORM URL\n2 TITL Home page\n2 FILE http://example.org/ann.html\n"
         "1 OBJE\n2 FORM jpeg\n2 TITL Pipe\n2 FILE pics/pipe.jpg\n"
         "0 @M1@ OBJE\n1 FORM bmp\n1 TITL Record\n1 FILE beside.bmp\n0 TRLR\n";
  const std::string out = Path("pictures.gvx");
  const Outcome in = Run({"import", ged, out});
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_TRUE(HasLine(in.out, "problems 3")) << in.out;
  const std::string dump = Run({"dump", out, "--all"}).out;
  for (const std::string& line : std::vector<std::string>{
           "PI\t1\tRelative\tbmp\tpics/small.bmp\t4x3",
           "PI\t1\tBackslashes\tbmp\tpics\\\\small.bmp\t4x3",  // the dump doubles it
           "PI\t1\tAbsolute\tbmp\t" + absolute + "\t4x3",
           "PI\t1\tMissing\tjpeg\tpics/gone.jpg",
           "PI\t1\tLetter\tTEXT\tpics/letter.txt",
           "PI\t1\tHome page\tURL\thttp://example.org/ann.html",
           "PI\t1\tPipe\tjpeg\tpics/pipe.jpg",
           "PI\t1\tRecord\tbmp\tbeside.bmp\t4x3",
       }) {
    EXPECT_TRUE(HasLine(dump, line)) << line << "\n" << dump;
  }
  EXPECT_EQ(Run({"check", out}).status, 0);
  const std::string log = ReadAll(Path("pictures.LST"));
  EXPECT_NE(log.find("Line 24: The picture file is not found"), std::string::npos) << log;
  EXPECT_NE(log.find("pics/gone.jpg"), std::string::npos) << log;
  EXPECT_NE(log.find("Line 28: The file holds no picture"), std::string::npos) << log;
  EXPECT_NE(log.find("Line 36: The file holds no picture"), std::string::npos) << log;
}

}  // namespace

namespace {

// GEDCOM lines and what the import stores of them, read back with dump --all: each case is one
// individual (ids I01, I02... in the order of the table, which is the id order) whose lines
// follow its INDI line, with the dump lines ("#" stands for its id) and a log entry it must give.
// The imported file checks clean, its export writes GEDCOM's own forms, and the export comes
// back as it went.
TEST_F(FamtoolRoundTripTest, GedcomLinesBecomeWhatTheySayAndGoOutAsGedcom) {
  const std::string w = "\x96", euro = "\x80", open = "\x93", close = "\x94", apostrophe = "\x92";
  const struct {
    const char* what;
    std::string lines;
    std::vector<std::string> dump;
    const char* log;  // "" for none
  } cases[] = {
      {"the slashes decide the surname, whatever comes before them",
       "1 NAME Gerberge, Lady of Burgundy //",
       {"I\t#\tGerberge, Lady of Burgundy //\tU\t\t\t\t"},
       ""},
      {"a parenthesis and a comma among the given names",
       "1 NAME Sibylle(?, Beatriz?) (Countess) de /BARCELONA/",
       {"I\t#\tSibylle(?, Beatriz?) (Countess) de /BARCELONA/\tU\t\t\t\t"},
       ""},
      {"a name cut to fit keeps the given name and the surname",
       "1 NAME Maximilian Alexander Ferdinand Leopold Karl /von Habsburg-Lothringen und Este/ III",
       {"I\t#\tMaximilian /von Habsburg-Lothringen und Este/\tU\t\t\t\t"},
       "The name was cut to fit: Maximilian"},
      {"a name with an apostrophe of the Windows character set",
       "1 NAME Ann /O" + apostrophe + "Hara/",
       {"I\t#\tAnn /O\xE2\x80\x99Hara/\tU\t\t\t\t"},
       ""},
      {"a bare year under 100 is no month",
       "1 NAME A /B/\n1 BIRT\n2 DATE 3\n2 PLAC Rome",
       {"I\t#\tA /B/\tU\t\tRome\t\t", "NI\t#\tBirth, date as written: 3"},
       "kept as written in the notes: 3"},
      {"a year under 100 is kept, not dropped",
       "1 NAME A /B/\n1 DEAT\n2 DATE 63",
       {"I\t#\tA /B/\tU\t\t\t\t", "NI\t#\tDeath, date as written: 63"},
       "kept as written in the notes: 63"},
      {"a B.C. date",
       "1 NAME A /B/\n1 BIRT\n2 DATE 338 B.C.",
       {"NI\t#\tBirth, date as written: 338 B.C."},
       "notes: 338 B.C."},
      {"a French Republican date",
       "1 NAME A /B/\n1 BIRT\n2 DATE @#DFRENCH R@ 12 VEND 3",
       {"NI\t#\tBirth, date as written: @#DFRENCH R@ 12 VEND 3"},
       "notes: @#DFRENCH R@"},
      {"FROM keeps its word beside the year",
       "1 NAME A /B/\n1 BIRT\n2 DATE FROM 1851",
       {"I\t#\tA /B/\tU\t1851\t\t\t", "NI\t#\tBirth, date as written: FROM 1851"},
       "notes: FROM 1851"},
      {"an interpreted date keeps its phrase",
       "1 NAME A /B/\n1 BIRT\n2 DATE INT 1850 (about then)",
       {"I\t#\tA /B/\tU\t1850\t\t\t", "NI\t#\tBirth, date as written: INT 1850 (about then)"},
       "notes: INT 1850"},
      {"a text date that says dead",
       "1 NAME A /B/\n1 DEAT\n2 DATE Deceased",
       {"I\t#\tA /B/\tU\t\t\tdead\t"},
       ""},
      {"GEDCOM's range and estimate",
       "1 NAME A /B/\n1 BIRT\n2 DATE BET 1850 AND 1851\n1 DEAT\n2 DATE EST 1901",
       {"I\t#\tA /B/\tU\tbet. 1850 - 1851\t\test. 1901\t"},
       ""},
      {"a double year, shown as one up to the file's cut-off year",
       "1 NAME A /B/\n1 BIRT\n2 DATE 12 MAR 1637/38",
       {"I\t#\tA /B/\tU\tMarch 12, 1637/38\t\t\t"},
       ""},
      {"DEAT Y is a death with no place",
       "1 NAME A /B/\n1 DEAT Y",
       {"I\t#\tA /B/\tU\t\t\tdead\t"},
       ""},
      {"BIRT Y is a birth of unknown date",
       "1 NAME A /B/\n1 BIRT Y",
       {"I\t#\tA /B/\tU\tunknown\t\t\t"},
       ""},
      {"a place continued over lines is one line",
       "1 NAME A /B/\n1 BIRT\n2 PLAC Leeds,\n3 CONT Yorkshire",
       {"I\t#\tA /B/\tU\t\tLeeds, Yorkshire\t\t"},
       ""},
      {"characters of the Windows character set",
       "1 NAME A /B/\n1 OCCU Weaver " + w + " " + euro + "5 " + open + "x" + close,
       {"IF\t#\tfact:Occupation:place\t0\tWeaver \xE2\x80\x93 \xE2\x82\xAC"
        "5 \xE2\x80\x9Cx\xE2\x80\x9D"},
       ""},
  };
  std::string ged = "0 HEAD\n1 SOUR Tester\n1 CHAR ANSI\n";
  int n = 0;
  for (const auto& c : cases) {
    char id[8];
    std::snprintf(id, sizeof id, "I%02d", ++n);
    ged += "0 @" + std::string(id) + "@ INDI\n" + c.lines + "\n";
  }
  ged +=
      "0 @I99@ INDI\n1 NAME Wife /B/\n1 FAMS @F1@\n"
      "0 @F1@ FAM\n1 WIFE @I99@\n1 MARR Y\n1 DIV\n2 DATE 1900\n"
      "0 @S1@ SOUR\n1 TITL A source nobody cites\n0 TRLR\n";
  const std::string path = Path("lines.ged");
  std::ofstream(path, std::ios::binary) << ged;
  const std::string out = Path("lines.gvx");
  const Outcome in = Run({"import", path, out});
  ASSERT_EQ(in.status, 0) << in.err;
  const std::string dump = Run({"dump", out, "--all"}).out;
  std::string log = ReadAll(Path("lines.LST"));
  log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
  for (std::size_t at; (at = log.find("\n        ")) != std::string::npos;) {
    log.replace(at, log.find_first_not_of(' ', at + 1) - at, " ");  // the wrapped lines joined
  }
  n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = std::to_string(++n);
    for (std::string line : c.dump) {
      line.replace(line.find('#'), 1, id);
      EXPECT_TRUE(HasLine(dump, line)) << line << "\n" << dump;
    }
    if (*c.log != '\0') {
      EXPECT_NE(log.find(c.log), std::string::npos) << c.log << "\n" << log;
    }
  }
  EXPECT_TRUE(HasLine(dump, "M\t0\t18\twedded\t")) << dump;
  EXPECT_TRUE(HasLine(dump, "MF\t0\t18\tMRG_DATE_1\t0\t1900")) << dump;
  const Outcome check = Run({"check", out});
  EXPECT_EQ(check.status, 0) << check.out << check.err;

  // The export: GEDCOM's forms of the dates and events, the attribute's text as its value, the
  // divorce as DIV, and the source nobody cites.
  const std::string exported = Path("lines.out.ged");
  ASSERT_EQ(Run({"export", out, exported}).status, 0);
  std::string text = ReadAll(exported);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  const std::vector<std::string> lines = {
      "2 DATE BET 1850 AND 1851",
      "2 DATE EST 1901",
      "1 DEAT Y",
      "1 BIRT Y",
      "1 MARR Y",
      "1 DIV",
      "2 DATE 1900",
      "1 OCCU Weaver " + w + " " + euro + "5 " + open + "x" + close,
      "1 TITL A source nobody cites",
      "2 DATE 12 MAR 1637/38"};
  for (const std::string& line : lines) {
    EXPECT_TRUE(HasLine(text, line)) << line;
  }
  EXPECT_EQ(text.find("2 PLAC Weaver"), std::string::npos);
  EXPECT_EQ(text.find(" TO "), std::string::npos);
  const std::string again = Path("lines.2.gvx");
  ASSERT_EQ(Run({"import", exported, again}).status, 0);
  ExpectSameDump(dump, Run({"dump", again, "--all"}).out);
}

// A file with every tag the export writes comes back from its export as it went.
TEST_F(FamtoolRoundTripTest, AFileWithEveryTagTheExportWritesComesBack) {
  const std::string ged = Path("every_tag.ged");
  fs::copy_file(fs::path(FAMTOOL_SOURCE_DIR) / "tests/every_tag.ged", ged);
  const auto [first, second] = RoundTrip(ged, "every_tag");
  ExpectSameDump(first, second);
  for (const char* line : {"S\tA source nobody cites\tUnknown\t\t\t\t\t\t",
                           "IF\t1\tfact:Occupation:place\t1\tMill owner",
                           "IF\t1\tfact:Associates:place\t0\tGodfather: Jane Brown [5]",
                           "PI\t1\tJohn at twenty\tjpeg\tphotos/john.jpg",
                           "PI\t1\tJohn at eighty\tjpeg\tphotos/john_old.jpg",
                           "PM\t1\t2\tThe wedding\ttif\tphotos/wedding.tif"}) {
    EXPECT_TRUE(HasLine(first, line)) << line << "\n" << first;
  }
}

// An import that a signal ends leaves no OUT, no file of its own and no log; one killed outright
// leaves no OUT, and the next import into the same name takes it.
TEST_F(FamtoolRoundTripTest, AKilledImportLeavesNothingThatBlocksTheNext) {
  std::string ged = "0 HEAD\n1 CHAR ANSI\n";
  for (int i = 1; i <= 20000; ++i) {
    const std::string id = std::to_string(i);
    ged += "0 @I" + id + "@ INDI\n1 NAME Person" + id + " /Family" + std::to_string(i % 97) +
           "/\n1 BIRT\n2 DATE " + std::to_string(1700 + i % 200) + "\n2 PLAC Town " + id +
           "\n1 OCCU Weaver\n";
  }
  ged += "0 TRLR\n";
  const std::string path = Path("big.ged");
  std::ofstream(path, std::ios::binary) << ged;
  const std::string out = Path("big.gvx");
  const std::set<std::string> before = Listing();
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    std::string program = FAMTOOL_PROGRAM, command = "import", in = path, target = out;
    char* argv[] = {program.data(), command.data(), in.data(), target.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Killed once the import has begun to fill its file.
    const std::string part = Path(".big.importing-" + std::to_string(pid) + ".gvx");
    for (int tries = 0; tries < 2000 && !fs::exists(part); ++tries) usleep(5000);
    EXPECT_TRUE(fs::exists(part));
    usleep(300000);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it was killed";
    EXPECT_FALSE(fs::exists(out));
    if (signal == SIGTERM) {
      EXPECT_EQ(Listing(), before);
    }
  }
  const Outcome again = Run({"import", path, out});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(HasLine(again.out, "individuals 20000")) << again.out;
  std::set<std::string> after = before;
  after.insert({"big.gvx", "big.LST"});
  EXPECT_EQ(Listing(), after);
}

}  // namespace
