// famtool as its users run it: the built program started as a child process on family files
// made here with the data layer. The dump of a small fixture is compared with the text checked
// in beside this file; the checker's answers are read from the exit status; every error road
// must end with status 2, a message, and the inputs' bytes as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_tags.h"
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
#include "app/store/tests/support/family_file_fixture.h"
#include "wrapper/date_packed.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // the exit status, -1 when the child did not exit by itself
  std::string out;
  std::string err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  }
  void TearDown() override {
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
    const std::string out_path = Path("famtool.out");
    const std::string err_path = Path("famtool.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // "--fsize-limit N" first: the child runs under prlimit with that file-size limit.
    std::vector<std::string> words;
    std::vector<std::string> rest = args;
    if (rest.size() >= 2 && rest[0] == "--fsize-limit") {
      words = {"/usr/bin/prlimit", "--fsize=" + rest[1]};
      rest.erase(rest.begin(), rest.begin() + 2);
    }
    words.push_back(FAMTOOL_PROGRAM);
    words.insert(words.end(), rest.begin(), rest.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return outcome;
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
    outcome.out = ReadAll(out_path);
    outcome.err = ReadAll(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return outcome;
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
    const Outcome outcome = Run({"import", (data / c.file).string(), out});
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

}  // namespace
