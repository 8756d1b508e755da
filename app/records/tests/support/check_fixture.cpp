/*
 * Builds a small family file, runs the file checker over it and turns the checker's log back into
 * values a test can compare. SetUp leaves file_ labelled and committed; a test that needs people
 * in it calls MakeFamily, which fills the id members. Run drives one check with its messages sent
 * to a log, parses that log and returns a CheckOutcome. Snapshot and LiveCount read the file as it
 * stands, so a test can take them before and after a Run and compare.
 */
#include "app/records/tests/support/check_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_values.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/record_check.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"
#include "wrapper/files.h"

// Keeps the order of the log and its repeats: a code reported twice appears twice.
std::vector<unsigned> CheckOutcome::Codes() const {
  std::vector<unsigned> codes;
  for (const CheckFinding& f : findings) codes.push_back(f.code);
  return codes;
}

bool CheckOutcome::Has(unsigned code) const {
  for (const CheckFinding& f : findings) {
    if (f.code == code) return true;
  }
  return false;
}

std::string CheckOutcome::Text() const {
  std::string text;
  for (const CheckFinding& f : findings) text += std::to_string(f.code) + " " + f.text + "\n";
  return text;
}

// The data layer and the test's own modules must be up before Create, because the new file takes
// its contents, such as its label texts, from what is running then. The commit puts the added
// labels in the file before a test makes its own changes.
void CheckerTest::SetUp() {
  ObjectFileTest::SetUp();
  StartDataLayer();
  StartModules();
  file_ = Create("family.gvx");
  DefineLabels(file_);
  DB_Commit(file_);
}

// The hooks belong to no particular file, so they are reset here or they would carry over into the
// next test.
void CheckerTest::TearDown() {
  Check_ResetHooks();
  ObjectFileTest::TearDown();
}

void CheckerTest::DefineLabels(FamilyFile* file) {
  // The built-in facts have their labels from the file's creation; these are user-defined.
  for (FACTNUM f = 2048; f < 2052; ++f) {
    FactLabel_Store(file, 0, ("User " + std::to_string(f)).c_str(), f, 1);
  }
  FactLabel_Store(file, 1, "Engagement", 3072, 1);
  // gvx's files also label the exchange format's facts, which the data layer alone does not
  // know: user facts stand in for them, up to the twenty labels a list must hold.
  for (int list = 0; list < 2; ++list) {
    // The count ends the loop, not n: n only supplies a fresh name on each pass, so a name the
    // list already holds costs a pass and nothing more. A list that starts with twenty or more
    // labels gets none.
    for (int n = 0; FactLabel_Count(file, list) < 20; ++n) {
      FactLabel_FindOrDefine(file, list, ("Event " + std::to_string(n)).c_str(), 1);
    }
  }
}

// Each source takes ten 16-bit units (20 bytes): four zero units, four for the number, two zero
// units. An empty vector gives an empty list.
std::vector<unsigned char> CheckerTest::CitationList(const std::vector<std::uint32_t>& sources) {
  std::vector<char16_t> units;
  for (std::uint32_t source : sources) {
    for (int field = 0; field < 4; ++field) units.push_back(0);
    for (int i = 0; i < 4; ++i) {
      const unsigned b = (source >> (8 * i)) & 0xFF;
      // One byte of the source, lowest first, becomes one unit with a nibble in each half, and the
      // 0x10 bits keep both halves nonzero. For source 42 (0x2A) the first unit is 0x1A12, stored
      // as the bytes 12 1A, and the other three are 0x1010.
      units.push_back(char16_t(((0x10 | (b & 0x0F)) << 8) | (0x10 | (b >> 4))));
    }
    units.push_back(0);
    units.push_back(0);
  }
  std::vector<unsigned char> bytes(units.size() * 2);
  for (std::size_t i = 0; i < units.size(); ++i) Le_Put16(bytes.data(), 2 * i, units[i]);
  return bytes;
}

void CheckerTest::MakeFamily() {
  FamilyFile* f = file_;
  // Each person gets the same day and place of birth; only name, sex and year differ. The years
  // used below stay plausible together: parents 1850 and 1855, marriage 1878, children 1880 and
  // 1883.
  auto person = [&](const char* name, int sex, unsigned born) {
    const std::uint32_t id = Fam_NewIndividual(f, sex);
    Ind_SetName(f, id, IND_NAME, StoredNameOf(name).data());
    Ind_SetFactDate(f, id, IND_DATE_0, date_low(DateSet(std::uint16_t(born), 5, 17, kDateExact)),
                    0);
    Ind_SetFactLine(f, id, IND_LINE_0, u"Boston, Suffolk, Massachusetts");
    return id;
  };
  father_ = person("John Smith", kSexMale, 1850);
  mother_ = person("Mary Jones", kSexFemale, 1855);
  child1_ = person("Ann Smith", kSexFemale, 1880);
  child2_ = person("Paul Smith", kSexMale, 1883);
  Ind_SetFactDate(f, father_, IND_DATE_1, date_low(DateSet(1920, 0, 0, kDateAbout)), 0);
  Ind_SetFactLine(f, father_, IND_LINE_1, u"Salem");
  Ind_SetFactLine(f, father_, IND_EMAIL, u"john@example.org");
  Ind_SetFactLine(f, father_, IND_CITY, u"Boston");
  Ind_SetFactLine(f, mother_, IND_MEDICAL, u"first line\r\nsecond line");
  Ind_SetFactLine(f, mother_, IND_DEATH_CAUSE, u"fever");
  Ind_SetName(f, mother_, IND_AKA, StoredNameOf("Mary Ann Jones-Whitfield of Lower Saxony").data());
  // Replaces the ten-character name that person stored, so this child has one of 41 characters.
  Ind_SetName(f, child2_, IND_NAME,
              StoredNameOf("Paul Frederick Alexander Smith-Montgomery").data());

  marriage_ = Fam_NewMarriage(f);
  Fam_AttachSpouse(f, father_, marriage_, 1, 0);
  Fam_AttachSpouse(f, mother_, marriage_, 0, 0);
  Mrg_InsertChild(f, marriage_, kParentLinkNatural, child1_, 0, 0);
  Mrg_InsertChild(f, marriage_, kParentLinkNatural, child2_, 0, 0);
  Mrg_SetFactDate(f, marriage_, MRG_DATE_0, date_low(DateSet(1878, 6, 1, kDateExact)), 0);
  Mrg_SetFactLine(f, marriage_, MRG_LINE_0, u"Boston");
  Mrg_SetFactLine(f, marriage_, MRG_LINE_2, u"a third place");

  // Further values of a built-in fact and of a user-defined fact, in date order.
  FactValue residence;
  residence.date_low = date_low(DateSet(1890, 0, 0, kDateExact));
  FactValue_WriteInd(f, father_, IND_DATE_5, 1, residence);
  residence.date_low = date_low(DateSet(1900, 0, 0, kDateExact));
  FactValue_WriteInd(f, father_, IND_DATE_5, 2, residence);
  // The user-defined fact is filled from index 0, giving 1900, 1910 and 1920, while the built-in
  // fact above is written at 1 and 2.
  for (unsigned k = 0; k < 3; ++k) {
    FactValue value;
    value.date_low = date_low(DateSet(std::uint16_t(1900 + 10 * k), 0, 0, kDateExact));
    FactValue_WriteInd(f, father_, FIELDCODE(2048), k, value);
  }
  FactRef_SetIndLine(f, father_, FIELDCODE(2049), u"occupation place", 1);

  // A citation list on the father's birth (a master source of 0: none).
  unsigned char* d = Ind_GroupBlockCreate(f, father_, IND_GROUP_D);
  (void)d;
  const std::vector<unsigned char> citations = CitationList({0, 0});
  std::uint32_t chain = 0;
  Chain_Write(f, &chain, citations.data(), 0, std::uint32_t(citations.size()),
              std::uint32_t(citations.size()), IND_SOURCE_0, father_);
  // The chain's number is known only once Chain_Write has filled it in, so the link is stored
  // last. The block's address is asked for again, so nothing depends on d staying valid across
  // that write.
  Le_Put32(Ind_GroupBlockCreate(f, father_, IND_GROUP_D), kGroupDBirthSource, chain);

  note_ = NoteAttachment(f, father_, "a note about John");
  Ind_SetAttach(f, father_, IND_ATTCHS, kAttachNote, note_);

  // Created like the others and then deleted, so the file also holds a used record that is no
  // longer a person.
  deleted_ = person("Gone Away", kSexMale, 1800);
  Ind_Delete(f, deleted_);
  DB_Commit(f);
}

// A null file means file_. The old log is removed first, so the findings come from this run alone.
CheckOutcome CheckerTest::Run(bool repair, FamilyFile* file) {
  if (file == nullptr) file = file_;
  const std::string log = Path("check.log");
  ::unlink(log.c_str());
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  context.to_list = 0;
  context.to_log = 1;
  context.repair = repair ? 1 : 0;
  FileOpenInfo info{};
  context.log_file = File_Open(log.c_str(), &info, kFileCreate | kFileWrite);
  CheckOutcome outcome;
  // If the run raises, outcome.result keeps its initial 0, so a 0 means something only when the
  // expectation below holds. That expectation is non-fatal, which lets the log be closed and the
  // state released either way.
  ErrorCode raised = Raised([&] { outcome.result = Check_Run(&context); });
  EXPECT_EQ(raised, 0) << "the run raised " << raised;
  _lclose(context.log_file);
  // The error count and the journal path live in the context, so both are read before
  // Check_ReleaseState.
  outcome.errors = context.errors;
  if (!context.journal_path.empty()) outcome.journal = Check_JournalRead(context.journal_path);
  Check_ReleaseState(&context);
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    CheckFinding finding;
    std::string number, code;
    // A line is number, tab, code, tab, text. The text is read to the end of the line, so tabs
    // inside it survive. std::stoul throws if either of the first two fields does not start with a
    // number.
    std::getline(fields, number, '\t');
    std::getline(fields, code, '\t');
    std::getline(fields, finding.text);
    finding.number = unsigned(std::stoul(number));
    finding.code = unsigned(std::stoul(code));
    outcome.findings.push_back(finding);
  }
  return outcome;
}

// Joins the header image, the records from 1 and the blocks from 1, with no test for deleted
// records. A run that adds a record or a block therefore changes the length as well as the bytes.
std::vector<unsigned char> CheckerTest::Snapshot(FamilyFile* file) const {
  if (file == nullptr) file = file_;
  std::vector<unsigned char> bytes(DB_Image(file), DB_Image(file) + DB_GeneralSize(file));
  for (std::uint32_t n = 1; n < Ind_Limit(file); ++n) {
    const unsigned char* record = Ind_RecordAddress(file, n, 0);
    bytes.insert(bytes.end(), record, record + kIndRecordSize);
  }
  for (std::uint32_t n = 1; n < Block_GetCount(file); ++n) {
    const unsigned char* block = Block_Get(file, n, 0);
    bytes.insert(bytes.end(), block, block + kBlockSize);
  }
  return bytes;
}

std::uint32_t CheckerTest::LiveCount(FamilyFile* file) const {
  if (file == nullptr) file = file_;
  std::uint32_t live = 0;
  for (std::uint32_t n = 1; n < Ind_Limit(file); ++n) live += Ind_IsLive(file, n) ? 1 : 0;
  return live;
}
