// Collection ids and sources on a small fixture: two old individuals married to each other, then
// the newcomers from individual 3: one with a birth date, a death fact holding only a citation
// and a note too long for any head; one with a private birth date and a short note; one deleted;
// and a marriage of two newcomers. Each switch setting is a case; what must stay untouched is
// checked beside what must change.
#include "app/online/oms_sources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

// Individuals from this number on count as newcomers: 1 and 2 are old, 3 to 5 new.
constexpr std::uint32_t kFirstNew = 3;

// Builds one small file per test in which old and new records carry the same kinds of data, so
// that a change to an old record shows as clearly as a missing one on a new record. The helpers
// read names, citations, ids and notes back through the record layer.
class OmsSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartDataLayer();
    path_ = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
            "/oms_sources.gvx";
    // The path is the same for each test, so a file left behind by an interrupted run has to go
    // before the new one is created.
    std::remove(path_.c_str());
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    // The order matters: the tests address these people by number, 1 to 5 as created here.
    for (const char* name :
         {"Old /One/", "Old /Two/", "New /Three/", "New /Four/", "Gone /Five/"}) {
      const std::uint32_t id = Fam_NewIndividual(file_, 1);
      StoredName stored{};
      Name_Parse(&stored, name);
      Ind_SetName(file_, id, IND_NAME, stored.bytes);
    }
    // An old individual needs a dated fact too; without one, finding no citation on this birth
    // would prove nothing.
    Ind_SetFactDate(file_, 1, IND_DATE_0, date_low(DateSet(1801, 0, 0, kDateExact)), 0);
    Ind_SetFactDate(file_, 3, IND_DATE_0, date_low(DateSet(1901, 5, 4, kDateExact)), 0);
    // The private status is passed in the date itself, with no year. This date is stored with both
    // its halves, where the other dates pass 0 for the high one.
    const PackedDate secret = DateSet(0, kDateStatusPrivate, 0, kDateExact);
    Ind_SetFactDate(file_, 4, IND_DATE_0, date_low(secret), date_high(secret));
    // Individual 3's death: no date and no text, only a citation made earlier.
    Citation_SetInd(file_, 3, DeathCites(), 0, u"earlier", u"", u"", u"", 0, 0,
                    kCitationListGeneral);
    Ind_SetFactLine(file_, 4, IND_DEATH_CAUSE, u"Fever");
    // A head costs six characters besides its text: two brackets and two line ends of two. With
    // only three characters free, no head can fit before this note.
    long_note_ = std::u16string(kNoteMaxChars - 3, u'n');
    Notes_SetIndText(file_, 3, long_note_.c_str());
    Notes_SetIndText(file_, 4, u"Hello");
    // Leaves a deleted record inside the newcomers' range, which a pass over the numbers from 3 on
    // has to get past.
    Ind_Delete(file_, 5);
    old_marriage_ = Couple(1, 2, 1830);
    new_marriage_ = Couple(3, 4, 1930);
    DB_Commit(file_);
    // Sources are counted against this figure, so the tests do not depend on how many a new file
    // already holds.
    sources_before_ = MasterSource_Count(file_);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp stopped at its assertion, and then there is no
    // file to close.
    if (file_ != nullptr) DB_Close(file_);
    std::remove(path_.c_str());
    // The switches are kept in the ini file and outlive the family file, so a setting made by one
    // test has to be taken back before the next.
    Ini_PutString("Options", kKeyOmsAddIds, nullptr);
    Ini_PutString("Options", kKeyOmsAddSources, nullptr);
  }

  // Makes a marriage with a dated fact, which gives the marriage something to cite. The husband is
  // attached with 1 and the wife with 0.
  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife, unsigned year) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, husband, mrg, 1, 0);
    Fam_AttachSpouse(file_, wife, mrg, 0, 0);
    Mrg_SetFactDate(file_, mrg, MRG_DATE_0, date_low(DateSet(year, 6, 1, kDateExact)), 0);
    return mrg;
  }
  FIELDCODE DeathCites() const { return Field_FactPart(file_, IND_DATE_1, kValueCitationList); }
  // Citations hang on a fact's own citation list, so the fact's field code is first turned into
  // the code of that list.
  std::uint32_t Cites(std::uint32_t id, FIELDCODE fact) const {
    return Citation_CountInd(file_, id, Field_FactPart(file_, fact, kValueCitationList), 0,
                             kCitationListGeneral);
  }
  std::uint32_t MrgCites(std::uint32_t mrg) const {
    return Citation_CountMrg(file_, mrg, Field_FactPart(file_, MRG_DATE_0, kValueCitationList), 0,
                             kCitationListGeneral);
  }
  std::string LastId(std::uint32_t id) const {
    // The buffer is zeroed and one byte longer than the entry, and strnlen stops at the field's
    // size, so an id text that fills its field is still read correctly.
    unsigned char entry[kIdEntryText + kIdEntryTextSize + 1] = {};
    if (Ind_GetIdEntry(file_, id, IND_ID, 0, entry) == 0) return "";
    return std::string(
        reinterpret_cast<const char*>(entry + kIdEntryText),
        strnlen(reinterpret_cast<const char*>(entry + kIdEntryText), kIdEntryTextSize));
  }
  std::u16string Note(std::uint32_t id) const {
    std::u16string text(kNoteBufferUnits, u'\0');
    // The buffer is opened to its full size for the call and then cut to the length the call
    // returns.
    text.resize(Notes_GetIndText(file_, id, text.data(), text.size()));
    return text;
  }
  // The citation of individual 3's birth: its master source's title and medium, its text.
  void BirthCitation(std::u16string* title, std::u16string* medium, std::u16string* text,
                     std::u16string* footnote) const {
    std::uint32_t source = 0, images = 0;
    char16_t cited[kCitationTextUnits] = {}, page[kCitationPageUnits] = {},
             foot[kCitationFootnoteUnits] = {}, flag[kCitationFlagUnits] = {};
    // The citations of a list are numbered from 1. All buffers start zeroed, so a part that is not
    // filled in reads as an empty text.
    Citation_GetNthInd(file_, 3, Field_FactPart(file_, IND_DATE_0, kValueCitationList), 1, &source,
                       cited, page, foot, flag, 0, &images, kCitationListGeneral);
    // The reader takes an array of pointers, one for each text; every row here has the same room,
    // whichever text lands in it.
    char16_t t[kMasterSourceTexts][kSourceCommentsUnits] = {};
    char16_t* texts[kMasterSourceTexts];
    for (int i = 0; i < kMasterSourceTexts; ++i) texts[i] = t[i];
    MasterSource_GetFields(file_, source, texts, nullptr);
    *title = t[kSourceTitle];
    *medium = t[kSourceMedium];
    *text = cited;
    *footnote = foot;
  }

  std::string path_;
  FamilyFile* file_ = nullptr;
  std::u16string long_note_;
  std::uint32_t old_marriage_ = 0, new_marriage_ = 0, sources_before_ = 0;
};

TEST(OmsSourcesText, CollectionIdsFieldsAndHeads) {
  // The numbers are padded with zeros to 4, 4 and 8 digits. A longer number is written in full and
  // not cut: 12345 keeps its five digits.
  EXPECT_EQ(OmsSubmit_CollectionId(1, 2, 3), "0001-0002-00000003");
  EXPECT_EQ(OmsSubmit_CollectionId(12345, 7, 123456789), "12345-0007-123456789");

  const OmsSourceFields few = OmsSources_SplitFields("Title~Author");
  EXPECT_EQ(few[kOmsFieldTitle], u"Title");
  EXPECT_EQ(few[kOmsFieldAuthor], u"Author");
  for (int f = kOmsFieldPubFacts; f < kOmsSourceFields; ++f) EXPECT_TRUE(few[f].empty()) << f;
  // Each field is cut to its buffer, and an eighth field is no field.
  const std::string long_title(400, 't'), long_medium(90, 'm');
  // Cutting one field does not shift the next: the title drops from 400 to 150 characters and the
  // medium from 90 to 50, yet "txt" still lands in the seventh field.
  const OmsSourceFields cut =
      OmsSources_SplitFields((long_title + "~a~p~" + long_medium + "~c~pg~txt~eighth").c_str());
  EXPECT_EQ(cut[kOmsFieldTitle].size(), 150u);
  EXPECT_EQ(cut[kOmsFieldMedium].size(), 50u);
  EXPECT_EQ(cut[kOmsFieldText], u"txt");

  // The room for a head is the maximum less the note less six characters of framing. In the second
  // case ten characters are free, which leaves 4 of the head's 10; in the third six are free,
  // which leaves none, and the head is dropped instead of leaving empty brackets.
  struct Case {
    std::size_t note;
    std::size_t head;
    std::size_t expected_head;  // characters of the head kept; npos: no head at all
  } cases[] = {
      {5, 10, 10},
      {kNoteMaxChars - 6 - 4, 10, 4},  // shortened to fit
      {kNoteMaxChars - 6, 10, std::u16string::npos},
      {kNoteMaxChars, 1, std::u16string::npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const std::u16string note(c.note, u'n');
    const std::u16string headed = OmsSources_HeadedNote(std::u16string(c.head, u'h'), note);
    EXPECT_LE(headed.size(), kNoteMaxChars);
    ASSERT_GE(headed.size(), note.size());
    // Whatever happens to the head, the note itself must come through whole at the end.
    EXPECT_TRUE(headed.substr(headed.size() - note.size()) == note);
    if (c.expected_head == std::u16string::npos) {
      EXPECT_EQ(headed.size(), note.size());
    } else {
      EXPECT_TRUE(headed.substr(0, c.expected_head + 6) ==
                  u"[" + std::u16string(c.expected_head, u'h') + u"]\r\n\r\n");
    }
  }
}

TEST_F(OmsSourcesTest, ACollectionTreeTagsOnlyTheNewcomers) {
  // The third and fourth fields of the source text, publication facts and medium, are empty on
  // purpose; the seventh, "Cited", becomes the text of the citation.
  const OmsOrigin origin{12, 345, "Smith family tree", "Tree title~Ann Author~~~Kept~Page 7~Cited"};
  OmsSubmit_Build(nullptr, file_, kFirstNew, origin);

  // The origin's two numbers come first, then the individual's own number in this file.
  EXPECT_EQ(LastId(3), "0012-0345-00000003");
  EXPECT_EQ(LastId(4), "0012-0345-00000004");
  EXPECT_EQ(LastId(1), "");
  // One master source is shared by all the citations the run adds, however many facts it cites.
  EXPECT_EQ(MasterSource_Count(file_), sources_before_ + 1);
  std::u16string title, medium, text, footnote;
  BirthCitation(&title, &medium, &text, &footnote);
  EXPECT_EQ(title, u"Tree title");
  EXPECT_EQ(medium, u"Microfilm");  // an empty medium gets the collection's default
  EXPECT_EQ(text, u"Cited");
  // Names and dated facts are cited, a private date is not; a fact known only by its citation
  // gets one more.
  EXPECT_EQ(Cites(3, IND_NAME), 1u);
  EXPECT_EQ(Cites(3, IND_DATE_0), 1u);
  // One of the two is the citation made in SetUp, which must survive beside the new one.
  EXPECT_EQ(Cites(3, IND_DATE_1), 2u);
  EXPECT_EQ(Cites(4, IND_NAME), 1u);
  EXPECT_EQ(Cites(4, IND_DATE_0), 0u);
  EXPECT_EQ(Cites(1, IND_NAME), 0u);
  EXPECT_EQ(Cites(1, IND_DATE_0), 0u);
  EXPECT_EQ(MrgCites(new_marriage_), 1u);
  EXPECT_EQ(MrgCites(old_marriage_), 0u);
  // Notes: the head before a short note; a long note stays whole.
  EXPECT_EQ(Note(4), u"[Smith family tree]\r\n\r\nHello");
  const std::u16string three = Note(3);
  EXPECT_LE(three.size(), kNoteMaxChars);
  EXPECT_TRUE(three.substr(three.size() - long_note_.size()) == long_note_);
}

TEST_F(OmsSourcesTest, WithoutASourceTextTheDescriptionIsTheFootnote) {
  const OmsOrigin origin{1, 2, "Described~with fields", ""};
  // The source text is empty, so facts are cited without a master source. Only the description up
  // to its first ~ is used.
  OmsSubmit_Build(nullptr, file_, kFirstNew, origin);
  EXPECT_EQ(MasterSource_Count(file_), sources_before_);
  std::u16string title, medium, text, footnote;
  BirthCitation(&title, &medium, &text, &footnote);
  EXPECT_EQ(footnote, u"Described");
  EXPECT_EQ(title, u"");
}

TEST_F(OmsSourcesTest, TheSwitchesChooseWhatIsAdded) {
  const OmsOrigin origin{1, 2, "Tree", "Title"};
  // This switch governs citations, the master source and the heads of notes together; the ids have
  // a switch of their own and are still added.
  Ini_PutBool("Options", kKeyOmsAddSources, 0);
  OmsSubmit_Build(nullptr, file_, kFirstNew, origin);
  EXPECT_EQ(LastId(3), "0001-0002-00000003");
  EXPECT_EQ(MasterSource_Count(file_), sources_before_);
  EXPECT_EQ(Cites(3, IND_NAME), 0u);
  EXPECT_EQ(MrgCites(new_marriage_), 0u);
  EXPECT_EQ(Note(4), u"Hello");

  Ini_PutBool("Options", kKeyOmsAddIds, 0);
  OmsSubmit_Build(nullptr, file_, kFirstNew, origin);
  // The one id comes from the first run; with both switches off the second run adds none.
  EXPECT_EQ(Ind_CountIds(file_, 3), 1u);
  // A merged file obeys the sources switch too, so its name makes no source here.
  OmsSources_Add(0, file_, kFirstNew, nullptr, "/archive/Cousins.gvx");
  EXPECT_EQ(MasterSource_Count(file_), sources_before_);
}

TEST_F(OmsSourcesTest, AMergedFileIsNamedInItsSource) {
  // Without an origin, the source is named after the last part of the path, and no collection ids
  // are given.
  OmsSources_Add(0, file_, kFirstNew, nullptr, "/archive/Cousins.gvx");
  EXPECT_EQ(LastId(3), "");
  EXPECT_EQ(MasterSource_Count(file_), sources_before_ + 1);
  std::u16string title, medium, text, footnote;
  BirthCitation(&title, &medium, &text, &footnote);
  EXPECT_EQ(title, u"Cousins.gvx");
  EXPECT_EQ(medium, u"Other");
  // A search from the end limited to position 0 succeeds only when the text starts with these
  // words. They take 10 characters, so a length above 12 shows that something follows them.
  EXPECT_EQ(text.rfind(u"Merged on ", 0), 0u);
  EXPECT_GT(text.size(), 12u);
  // The cause of death is cited as a fact of its own.
  EXPECT_EQ(Citation_CountInd(file_, 4, IND_DEATH_CAUSE_SOURCE, 0, kCitationListGeneral), 1u);
  EXPECT_EQ(Note(4), u"[Cousins.gvx]\r\n\r\nHello");
  EXPECT_EQ(MrgCites(old_marriage_), 0u);
  EXPECT_EQ(MrgCites(new_marriage_), 1u);
}

}  // namespace
