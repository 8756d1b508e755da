/*
 * Builds family files through the data layer, exports them to GEDCOM and cuts the result into
 * lines and records that tests can compare. A test takes a file from NewFile, fills it with
 * Person, Family and SetFact or with the one large fixture, then passes it to Export, whose bytes
 * go through Lines and from there to Record. The builders return record ids, which later calls
 * need, so persons come before the families that link them. The file in file_ has to be closed
 * before the modules SetUp started are stopped.
 */
#include "app/exchange/tests/support/ged_export_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/exchange/gedcom/ged_tags.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/richtext/notes.h"
#include "app/sources/sources_start.h"
#include "app/store/family_file.h"
#include "wrapper/error.h"

void GedExportTest::SetUp() {
  FamilyFileTest::SetUp();
  StartDataLayer();
  Ged_InitModule();
  Sources_Start();
}

void GedExportTest::TearDown() {
  // A test that closes its file itself must set file_ to null, or it would be closed a second time
  // here.
  if (file_ != nullptr) DB_Close(file_);
  file_ = nullptr;
  GedExport_SetWriter(nullptr);
  Sources_Stop();
  FamilyFileTest::TearDown();
}

FamilyFile* GedExportTest::NewFile(const std::string& name) {
  // file_ remembers the latest file alone, so a test that makes a second one has to close the
  // first itself.
  file_ = DB_CreateDefault(Path(name).c_str());
  EXPECT_NE(file_, nullptr);
  return file_;
}

std::uint32_t GedExportTest::Person(FamilyFile* file, const char* name, unsigned sex) {
  const std::uint32_t id = Ind_Create(file);
  StoredName stored{};
  Name_Parse(&stored, name);
  Ind_SetName(file, id, IND_NAME, stored.bytes);
  Ind_SetSex(file, id, IND_SEX, sex);
  return id;
}

// An id of 0 leaves that spouse out. The children are inserted in the order given, each with the
// natural link; another kind of link needs its own Mrg_InsertChild call on the returned marriage
// id.
std::uint32_t GedExportTest::Family(FamilyFile* file, std::uint32_t husband, std::uint32_t wife,
                                    const std::vector<std::uint32_t>& children) {
  const std::uint32_t m = Fam_NewMarriage(file);
  if (husband != 0) Fam_AttachSpouse(file, husband, m, 1, 1);
  if (wife != 0) Fam_AttachSpouse(file, wife, m, 0, 1);
  for (const std::uint32_t child : children) {
    Mrg_InsertChild(file, m, kParentLinkNatural, child, 0, 0);
  }
  return m;
}

void GedExportTest::SetFact(FamilyFile* file, std::uint32_t id, unsigned date_code, PackedDate date,
                            const char16_t* place) {
  Ind_SetFactDate(file, id, date_code, date_low(date), date_high(date));
  if (place != nullptr) Ind_SetFactLine(file, id, date_code, place);
}

std::string GedExportTest::Export(FamilyFile* file, const GedExportOptions& options,
                                  const std::string& name) {
  const std::string path = Path(name);
  ErrorFrame frame;
  // An error raised during the export comes back as a code and is recorded as a non-fatal failure,
  // so the function still goes on to read whatever was written. A file that can't be opened gives
  // an empty string.
  const ErrorCode code = frame.Run([&] { Ged_ExportWith(nullptr, file, path.c_str(), options); });
  EXPECT_EQ(code, 0);
  ErrorClear();
  // Binary mode keeps the CR LF pairs that Lines splits on.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> GedExportTest::Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    // A last line without CR LF still counts, while a closing CR LF adds no empty line: "0
    // HEAD\r\n0 TRLR\r\n" gives two lines. Blank lines in between are kept as empty strings.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    // HEAD's date (the one level-1 DATE near the start), indented or not.
    const std::size_t text = line.find_first_not_of(' ');
    // Looking at the first 20 lines alone leaves later level-1 DATE lines as they are. The indent
    // is kept, so an export's indentation can still be compared.
    if (text != std::string::npos && line.compare(text, 7, "1 DATE ") == 0 && lines.size() < 20) {
      line = line.substr(0, text) + "1 DATE";
    }
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

std::vector<std::string> GedExportTest::Record(const std::vector<std::string>& lines,
                                               const std::string& head) {
  std::vector<std::string> record;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The head may stand anywhere in the level-0 line, so it should be given with both its
    // delimiters: "@I1" would also match "0 @I10@ INDI". Without a match the result is empty.
    if (lines[i].rfind("0 ", 0) != 0 || lines[i].find(head) == std::string::npos) continue;
    record.push_back(lines[i]);
    for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind("0 ", 0) != 0; ++j) {
      record.push_back(lines[j]);
    }
    break;
  }
  return record;
}

namespace {

// Gets from a label to a stored value in three steps: the label gives a fact number in the
// individual or marriage list, the number gives the field code that takes the date, and that code
// gives the text-line field that takes the place. Everything is written at index 0, the fact's
// first value; a null place writes the date alone.
void UserFactValue(FamilyFile* file, std::uint32_t id, bool marriage, const char* label,
                   PackedDate date, const char16_t* place) {
  const FACTNUM n =
      FactLabel_FindOrDefine(file, marriage ? kLabelListMrg : kLabelListInd, label, 1);
  const FIELDCODE code = FactMap_FieldForFactNum(FactMap_Of(file), n, 0);
  const FIELDCODE line = Field_FactPart(file, code, kValueTextLine);
  if (marriage) {
    Mrg_SetFactDateEx(file, id, code, date_low(date), date_high(date), 0);
    if (place != nullptr) Mrg_SetFactLineEx(file, id, line, place, 0);
  } else {
    Ind_SetFactDateEx(file, id, code, date_low(date), date_high(date), 0);
    if (place != nullptr) Ind_SetFactLineEx(file, id, line, place, 0);
  }
}

}  // namespace

void GedExport_MakeRichFixture(FamilyFile* file) {
  using T = GedExportTest;
  const std::uint32_t john = T::Person(file, "John Henry Smith", 1);
  const std::uint32_t mary = T::Person(file, "Mary Ann Jones", 2);
  const std::uint32_t pierre = T::Person(file, "Pierre Smith", 1);
  const std::uint32_t ann = T::Person(file, "Ann Smith", 2);
  const std::uint32_t gone = T::Person(file, "Nobody Here", 0);
  const std::uint32_t kim = T::Person(file, "Kim Lee", 0);
  const std::uint32_t rose = T::Person(file, "Rose Smith", 2);
  // Deleted only after Kim and Rose were created, so neither of them can have been given the freed
  // record.
  Ind_Delete(file, gone);

  // Master sources: one with every field, one with a title alone, one never cited.
  const char16_t* full[kMasterSourceTexts] = {u"Parish register of Z\u00fcrich",
                                              u"Clerk of the parish",
                                              u"Z\u00fcrich, 1850-1900",
                                              u"Book",
                                              u"Film 1234",
                                              u"State archive",
                                              u"Kept in the tower.\r\nSecond line of comments.",
                                              u"Good"};
  const std::uint32_t parish = MasterSource_CreateWithFields(file, 0, full, 0);
  // The array elements without an initializer are null, so this source has its first text and no
  // others.
  const char16_t* plain[kMasterSourceTexts] = {u"Census of 1900"};
  const std::uint32_t census = MasterSource_CreateWithFields(file, 0, plain, 0);
  const char16_t* unused[kMasterSourceTexts] = {u"Letters never cited"};
  MasterSource_CreateWithFields(file, 0, unused, 0);

  // John: every fact slot, the name's citation, a second birth, death with cause, alias, title,
  // medical text, reference number, the full address and phone.
  T::SetFact(file, john, IND_DATE_0, DateSet(1850, 3, 12, kDateExact), u"Boston, MA");
  Citation_SetInd(file, john, IND_DATE_0, parish, u"Born in the parish house", u"p. 12", nullptr,
                  nullptr, 0, 0, 0);
  // A source id of 0 makes a citation with no master source behind it. It is the second citation
  // on the same birth, so the fact carries one of each kind.
  Citation_SetInd(file, john, IND_DATE_0, 0, u"", u"Family bible", nullptr, nullptr, 0, 0, 0);
  // The last argument is the value's index: SetFact above wrote the first birth, and index 1 adds
  // a second one beside it.
  Ind_SetFactDateEx(file, john, IND_DATE_0, date_low(DateSet(1851, 0, 0, kDateAbout)), 0, 1);
  Ind_SetFactLineEx(file, john, IND_LINE_0, u"Salem", 1);
  T::SetFact(file, john, IND_DATE_1, DateSet(1901, 0, 0, kDateAbout), u"Z\u00fcrich, Switzerland");
  Ind_SetFactLine(file, john, IND_DEATH_CAUSE, u"Pneumonia");
  Citation_SetInd(file, john, IND_DEATH_CAUSE_SOURCE, census, u"", u"sheet 3", nullptr, nullptr, 0,
                  0, 0);
  // Slots 0 and 1 were filled above. Each other slot gets its own year and letter, so a value
  // exported under the wrong tag shows: slot 2 has 1852 and "Place C", slot 14 has 1864 and "Place
  // O".
  for (unsigned slot = 2; slot <= 14; ++slot) {
    T::SetFact(file, john, IND_DATE_0 + slot, DateSet(std::uint16_t(1850 + slot), 6, 1, kDateExact),
               nullptr);
    Ind_SetFactLine(file, john, IND_LINE_0 + slot,
                    (u"Place " + std::u16string(1, u'A' + slot)).c_str());
  }
  Citation_SetInd(file, john, IND_NAME_SOURCE, census, u"", u"line 9", nullptr, nullptr, 0, 0, 0);
  StoredName alias{};
  Name_Parse(&alias, "Jack Smith");
  Ind_SetName(file, john, IND_AKA, alias.bytes);
  Ind_SetTitle(file, john, IND_TITLE, u"Dr.");
  Ind_SetFactLine(file, john, IND_MEDICAL, u"Asthma");
  Citation_SetInd(file, john, IND_MEDICAL_SOURCE, parish, u"", u"p. 40", nullptr, nullptr, 0, 0, 0);
  Ind_SetRefNum(file, john, IND_REF_NUM, u"R-17");
  Ind_SetFactLine(file, john, IND_STREET_1, u"12 High Street");
  Ind_SetFactLine(file, john, IND_STREET_2, u"Flat 3");
  Ind_SetFactLine(file, john, IND_CITY, u"Springfield");
  Ind_SetFactLine(file, john, IND_STATE, u"IL");
  Ind_SetFactLine(file, john, IND_ZIP, u"62701");
  Ind_SetFactLine(file, john, IND_COUNTRY, u"USA");
  Ind_SetFactLine(file, john, IND_EMAIL, u"john@smith.example");
  Ind_SetFactLine(file, john, IND_PHONE, u"555-0101");
  // Covers the ways a note can break: single line ends, an empty line between paragraphs, and a
  // run of 300 letters with no space at which it could be split.
  const std::u16string note =
      u"First paragraph about John.\r\nSecond paragraph: he moved to "
      u"Z\u00fcrich.\r\n\r\nAfter a blank line, a long one: " +
      std::u16string(300, u'x') + u" end.";
  Notes_SetIndText(file, john, note.c_str());

  // Mary: user-defined facts, ordinance facts, the e-mail address alone, a price in euros.
  T::SetFact(file, mary, IND_DATE_0, DateSet(1855, 6, 0, kDateExact), u"K\u00f6ln");
  UserFactValue(file, mary, false, "Bar Mitzvah", DateSet(1868, 0, 0, kDateExact), u"Leeds");
  // GEDCOM delimits its pointers with "@", so one inside plain text tests how the export writes
  // that character.
  UserFactValue(file, mary, false, "Hobby hour", DateSet(1870, 0, 0, kDateBefore), u"Chess @ club");
  UserFactValue(file, mary, false, "LDS Baptism", DateSet(1890, 5, 5, kDateExact), u"SLAKE");
  // The empty date makes this a fact with a text alone.
  UserFactValue(file, mary, false, "Occupation", DateEmpty(), u"Baker, 3 \u20ac a day");
  Ind_SetFactLine(file, mary, IND_EMAIL, u"mary@jones.example");
  // The sharp s and the i with diaeresis exist in Windows-1252; the Polish L with stroke, the z
  // with acute and the Japanese character do not.
  Notes_SetIndText(file, mary, u"Stra\u00dfe, na\u00efve, \u0141\u00f3d\u017a and \u65e5.");

  // Pierre: accents in the name's place; Kim: a child of Ann's earlier union; Rose: foster.
  T::SetFact(file, pierre, IND_DATE_0, DateSet(1877, 1, 2, kDateExact), u"Saint-\u00c9tienne");

  const std::uint32_t family = T::Family(file, john, mary, {pierre, ann});
  // Rose is inserted on her own because Family would have linked her as a natural child.
  Mrg_InsertChild(file, family, ParentLink_Make(3, 1, 0, 0), rose, 0, 0);
  Mrg_SetFactDate(file, family, MRG_DATE_0, date_low(DateSet(1875, 5, 1, kDateExact)), 0);
  Mrg_SetFactLine(file, family, MRG_LINE_0, u"St. Mary's, Boston");
  Citation_SetMrg(file, family, MRG_SOURCE_0, parish, u"", u"p. 99", nullptr, nullptr, 0, 0, 0);
  Mrg_SetFactDate(file, family, MRG_DATE_1, date_low(DateSet(1880, 0, 0, kDateExact)), 0);
  UserFactValue(file, family, true, "Anniversary party", DateSet(1900, 5, 1, kDateExact), u"Hall");
  Mrg_SetKind(file, family, MRG_KIND, 1);
  Mrg_SetStatus(file, family, MRG_STATUS, 2);
  Mrg_SetRefNum(file, family, MRG_REF_NUM, u"M-1");
  Notes_SetMrgText(file, family, u"Married in St. Mary's.\r\nTwo witnesses.");

  // With no husband, Ann is the only spouse here, while she is also a child in the family above,
  // so her record needs links in both directions.
  const std::uint32_t earlier = T::Family(file, 0, ann, {});
  Mrg_InsertChild(file, earlier, ParentLink_Make(2, 2, 0, 0), kim, 0, 0);
  Mrg_SetStatus(file, earlier, MRG_STATUS, 7);  // unknown
}
