// The munge's rebuild and older-level export: a generated tree rebuilt without its deleted
// records and with every live record as it was (read back through the canonical dump), the
// submitter's settings and stream carried only with submitter verification, the three older
// levels written and opened again at their versions, and the facts the older levels cannot show
// moved into notes in the exact layout the CD's readers expect.
#include "app/production/zkr_rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/dosimport/dos_import.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/production/tests/support/volume_test.h"
#include "app/production/zkr_submitter.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "bench/family_gen.h"
#include "tools/famtool/dump.h"

namespace {

using Lines = std::vector<std::string>;

class RebuildTest : public VolumeTest {
 protected:
  std::uint32_t Person(const char* name) {
    const std::uint32_t id = Fam_NewIndividual(file_, 0);
    Enter(id, IND_NAME, 0, name);
    return id;
  }
  void Enter(std::uint32_t id, unsigned code, std::uint16_t index, const char* text) {
    char buffer[kFactEntryTextSize];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    ASSERT_EQ(Ind_SetFieldFromText(file_, id, code, index, buffer, nullptr, 0), 1) << text;
  }
  // A value of a fact: its date and its place (the line part).
  void Fact(std::uint32_t id, unsigned code, std::uint16_t index, const char* date,
            const char* place) {
    Enter(id, code, index, date);
    Enter(id, Field_FactPart(file_, static_cast<FIELDCODE>(code), kValueTextLine), index, place);
  }
  void MrgFact(std::uint32_t m, unsigned code, std::uint16_t index, const char* date,
               const char* place) {
    char buffer[kFactEntryTextSize];
    std::snprintf(buffer, sizeof buffer, "%s", date);
    ASSERT_EQ(Mrg_SetFieldFromText(file_, m, code, index, buffer, nullptr, 0), 1);
    std::snprintf(buffer, sizeof buffer, "%s", place);
    ASSERT_EQ(Mrg_SetFieldFromText(
                  file_, m, Field_FactPart(file_, static_cast<FIELDCODE>(code), kValueTextLine),
                  index, buffer, nullptr, 0),
              1);
  }
  std::uint32_t Source(std::vector<std::u16string> texts) {
    texts.resize(kMasterSourceTexts);
    const char16_t* fields[kMasterSourceTexts];
    for (int i = 0; i < kMasterSourceTexts; ++i) fields[i] = texts[i].c_str();
    return MasterSource_CreateWithFields(file_, 0, fields, 0);
  }
  void Cite(std::uint32_t id, unsigned code, std::uint32_t index, std::uint32_t source,
            const char16_t* page, const char16_t* text) {
    ASSERT_TRUE(Citation_SetInd(file_, id, static_cast<FIELDCODE>(code), source, text, page,
                                nullptr, nullptr, index, 0, 0));
  }
  std::string Note(FamilyFile* f, std::uint32_t id) {
    std::vector<char> text(kNoteBufferUnits);
    Notes_GetIndText(f, id, text.data());
    return text.data();
  }
  std::string MrgNote(FamilyFile* f, std::uint32_t m) {
    std::vector<char> text(kNoteBufferUnits);
    Notes_GetMrgText(f, m, text.data());
    return text.data();
  }
  static std::string Dump(FamilyFile* f) {
    std::ostringstream out;
    Famtool_Dump(f, true, out);
    return out.str();
  }
  ZkrError Rebuild(bool verify, SubmissionRecord* record = nullptr) {
    SubmissionRecord none;
    ZkrData_Init(&none, 41);
    return ZkrMunge_Rebuild(&file_, path_.c_str(), record != nullptr ? record : &none,
                            ZkrStageLog_Global(), verify, false, false, nullptr, nullptr, nullptr);
  }
};

// The dump with every individual's number put through the map (old number to new), as the
// rebuild renumbers the live individuals in order.
std::string Renumbered(const std::string& dump, const std::map<std::uint32_t, std::uint32_t>& map) {
  const auto mapped = [&](const std::string& id) {
    const auto found = map.find(static_cast<std::uint32_t>(std::stoul(id)));
    return found == map.end() ? "<" + id + " not live>" : std::to_string(found->second);
  };
  std::istringstream in(dump);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
      fields.push_back(line.substr(at, tab - at));
    }
    fields.push_back(line.substr(at));
    const std::string& kind = fields[0];
    std::vector<std::size_t> ids;
    if (kind == "I" || kind == "NI" || kind == "IF" || kind == "IC") ids = {1};
    if (kind == "M" || kind == "NM" || kind == "MF" || kind == "MC") ids = {1, 2};
    for (const std::size_t i : ids) {
      if (fields[i] != "0") fields[i] = mapped(fields[i]);
    }
    if (kind == "M" && fields.size() > 4 && !fields[4].empty()) {
      std::string children;
      std::istringstream list(fields[4]);
      for (std::string child; std::getline(list, child, ',');) {
        children += (children.empty() ? "" : ",") + mapped(child);
      }
      fields[4] = children;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i == 0 ? "" : "\t") + fields[i];
    out += '\n';
  }
  return out;
}

constexpr StyleKey kSubmitterTexts[] = {
    kStyleKeyUserFirst,    kStyleKeyUserMiddle, kStyleKeyUserLast,  kStyleKeyUserAddress1,
    kStyleKeyUserAddress2, kStyleKeyUserCity,   kStyleKeyUserState, kStyleKeyUserZip,
    kStyleKeyUserCountry,  kStyleKeyUserPhone,  kStyleKeyUserDate,  kStyleKeyUserEmail};

std::vector<std::string> SubmitterTexts(FamilyFile* f) {
  std::vector<std::string> out;
  for (const StyleKey key : kSubmitterTexts) {
    char text[300] = "";
    Style_GetString(f, Style_GetSet(f, 15), 0, 0, key, text, sizeof text);
    out.push_back(text);
  }
  return out;
}

TEST_F(RebuildTest, ARebuiltTreeKeepsEveryLiveRecordAndDropsTheDeletedOnes) {
  FamilyGenOptions options;
  options.individuals = 160;
  options.seed = 212;
  options.families = [](FamilyGenContext& c) {
    FamilyGen_LinkFamilies(c);
    FamilyGen_AddSourcesAndNotes(c);
  };
  FillFamilyFile(file_, options);
  // Every other person outside the families deleted: gaps between live individuals.
  const std::uint32_t limit = Ind_Limit(file_);
  std::uint32_t unlinked = 0;
  for (std::uint32_t n = 1; n < limit; ++n) {
    if (Ind_GetMarriageCount(file_, n) != 0 || Ind_GetParentsCount(file_, n) != 0) continue;
    if (unlinked++ % 2 == 0) Ind_Delete(file_, n);
  }
  std::map<std::uint32_t, std::uint32_t> map;
  for (std::uint32_t n = 1; n < limit; ++n) {
    if (Ind_IsLive(file_, n)) map[n] = static_cast<std::uint32_t>(map.size() + 1);
  }
  ASSERT_GT(map.size(), 100u);
  ASSERT_LT(map.size(), limit - 5);
  // The submitter's texts and stream, which only submitter verification keeps.
  SubmissionRecord submitter;
  ZkrData_Init(&submitter, 41);
  std::strcpy(submitter.last_name, "Rowe");
  std::strcpy(submitter.city, "Bath");
  ASSERT_EQ(SubmitterStream_Write(file_, &submitter, true), kZkrNone);
  std::vector<std::string> texts;
  for (const StyleKey key : kSubmitterTexts) {
    texts.push_back("text " + std::to_string(key));
    Style_SetString(file_, Style_GetSet(file_, 15), 0, 0, key, texts.back().c_str());
  }
  const std::string expected = Renumbered(Dump(file_), map);

  SubmissionRecord record;
  ZkrData_Init(&record, 41);
  ASSERT_EQ(Rebuild(false, &record), kZkrNone);
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(Ind_InUseCount(file_), map.size());
  EXPECT_TRUE(Ind_IsLive(file_, static_cast<std::uint32_t>(map.size())));
  EXPECT_EQ(Dump(file_), expected);
  EXPECT_EQ(SubmitterStream_Exists(file_), kZkrSubmitMissing);
  EXPECT_FALSE(std::filesystem::exists(Path("TMPple.gvx")));

  // With submitter verification the stream and the texts go along.
  ASSERT_EQ(SubmitterStream_Write(file_, &submitter, true), kZkrNone);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Style_SetString(file_, Style_GetSet(file_, 15), 0, 0, kSubmitterTexts[i], texts[i].c_str());
  }
  ASSERT_EQ(Rebuild(true, &record), kZkrNone);
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(Dump(file_), expected);
  EXPECT_EQ(std::string(record.last_name), "Rowe");
  SubmissionRecord kept;
  ZkrData_Init(&kept, 0);
  ASSERT_EQ(SubmitterStream_Read(file_, &kept), kZkrNone);
  EXPECT_EQ(std::string(kept.last_name), "Rowe");
  EXPECT_EQ(std::string(kept.city), "Bath");
  EXPECT_EQ(SubmitterTexts(file_), texts);
}

// Ann has a second birth, a christening with two citations and a user-defined fact; Ann's
// husband Bob a birth only; their marriage a date and an ending.
class NotesTest : public RebuildTest {
 protected:
  void SetUp() override {
    RebuildTest::SetUp();
    ann_ = Person("Ann /Smith/");
    Fact(ann_, IND_DATE_0, 0, "1900", "Leeds");
    Fact(ann_, IND_DATE_0, 1, "1901", "York");
    Fact(ann_, IND_DATE_1, 0, "1970", "Hull");
    Fact(ann_, IND_DATE_2, 0, "1 Jun 1900", "St Mary's");
    Fact(ann_, Fact_FindOrDefineInd(file_, "Occupation", 0, 1), 0, "1920", "Miller");
    const std::uint32_t source = Source(
        {u"Parish register", u"Clerk", u"", u"Book", u"", u"Leeds archive", u"Faded", u"Good"});
    Cite(ann_, IND_DATE_2, 0, source, u"p. 4", u"Entry 12");
    Cite(ann_, IND_DATE_2, 0, 0, u"", u"Family bible");
    bob_ = Person("Bob /Smith/");
    Fact(bob_, IND_DATE_0, 0, "1898", "Leeds");
    couple_ = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, bob_, couple_, 1, 0);
    Fam_AttachSpouse(file_, ann_, couple_, 0, 0);
    MrgFact(couple_, MRG_DATE_0, 0, "1921", "Leeds");
    MrgFact(couple_, MRG_DATE_1, 0, "1950", "York");
  }
  // Carl, with a fact of the kind of the third slot, 12.
  static constexpr unsigned kCarlsKind = IND_DATE_0 + 4;
  static constexpr unsigned kCarlsLine = IND_LINE_0 + 4;
  std::uint32_t AddCarl() {
    const std::uint32_t carl = Person("Carl /Smith/");
    Fact(carl, kCarlsKind, 0, "1930", "Wakefield");
    return carl;
  }
  std::uint32_t ann_ = 0, bob_ = 0, couple_ = 0;
};

const char kAnnsFacts[] =
    "Facts about this person:\r\n\r\n"
    "Alt. Birth date\t1901\r\nYork\r\n\r\n"
    "Christening\tJune 1, 1900\r\nSt Mary's\r\n\r\n"
    "Source: Parish register\tAuthor: Clerk\t\r\n"
    "Medium: Book\tLocation: Leeds archive\r\n"
    "Comments: Faded\r\n"
    "Quality: Good\tPages(s): p. 4\r\n"
    "Entry 12\r\n\r\n"
    "Family bible\r\n\r\n"
    "Occupation date\t1920\r\nMiller\r\n\r\n";

TEST_F(NotesTest, FactsTheOlderLevelsCannotShowMoveIntoTheNote) {
  Notes_SetIndText(file_, ann_, "Ann kept the shop.", false);
  ASSERT_EQ(ZkrMunge_FactsToNotes(file_, ann_, 0), 1);
  EXPECT_EQ(Note(file_, ann_), std::string("Ann kept the shop.\r\n\r\n") + kAnnsFacts);
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_LINE_2, 0), kZkrSeeNotePage);
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_DATE_2, 0), "");
  // A birth, a name and a death used once each stay where they are.
  ASSERT_EQ(ZkrMunge_FactsToNotes(file_, bob_, 0), 1);
  EXPECT_EQ(Note(file_, bob_), "");
  EXPECT_STREQ(Ind_GetFactText(file_, bob_, IND_LINE_2, 0), "");
  // The marriage keeps its date; its ending moves.
  ASSERT_EQ(ZkrMunge_FactsToNotes(file_, 0, couple_), 1);
  EXPECT_EQ(MrgNote(file_, couple_),
            "Facts about this marriage:\r\n\r\nNo ending date\t1950\r\nYork\r\n\r\n");
  EXPECT_STREQ(Mrg_GetFactText(file_, couple_, MRG_LINE_2, 0), kZkrSeeNotePage);
}

// A note near its limit: the sources of a value that no longer fit are left out, values stop
// once the room is short, and a note that would pass 64,000 characters is not stored at all.
TEST_F(NotesTest, ANoteNearItsLimitTakesWhatFits) {
  const std::string long_text(1500, 'x');
  const std::u16string long_citation(long_text.begin(), long_text.end());
  Cite(ann_, IND_DATE_0, 1, 0, u"", long_citation.c_str());
  const std::string heading = "\r\n\r\nFacts about this person:\r\n\r\n";
  const struct {
    std::size_t old_length;
    int result;
    std::string added;
  } cases[] = {
      // The second birth fits, its long sources do not; the christening and its sources fit,
      // and then less than 370 characters of room are left: the occupation stays out.
      {63400, 1,
       heading + "Alt. Birth date\t1901\r\nYork\r\n\r\n" +
           "Christening\tJune 1, 1900\r\nSt Mary's\r\n\r\n" +
           "Source: Parish register\tAuthor: Clerk\t\r\n"
           "Medium: Book\tLocation: Leeds archive\r\n"
           "Comments: Faded\r\n"
           "Quality: Good\tPages(s): p. 4\r\n"
           "Entry 12\r\n\r\n"
           "Family bible\r\n\r\n"},
      // 369 characters of room after the heading: no value at all.
      {64001 - 369 - heading.size(), 1, heading},
      {63990, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old_length);
    const std::string old(c.old_length, 'n');
    Notes_SetIndText(file_, ann_, old.c_str(), false);
    Enter(ann_, IND_DATE_2, 0, "1 Jun 1900");
    Enter(ann_, IND_LINE_2, 0, "St Mary's");
    ASSERT_EQ(ZkrMunge_FactsToNotes(file_, ann_, 0), c.result);
    const std::string note = Note(file_, ann_);
    ASSERT_GE(note.size(), old.size());
    EXPECT_EQ(note.substr(old.size()), c.added);
    EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_LINE_2, 0),
                 c.result == 1 ? kZkrSeeNotePage : "St Mary's");
  }
}

TEST_F(NotesTest, AllThreeLevelsAreWrittenAndTheWorkingFileKeepsOnlyThePreferences) {
  Ind_Delete(file_, Person("Gone /Away/"));
  Person("Carl /Smith/");
  const std::uint32_t live = Ind_InUseCount(file_);
  const std::string l28 = Path("28.gvx"), l29 = Path("29.gvx"), l30 = Path("30.gvx");
  SubmissionRecord record;
  ZkrData_Init(&record, 41);
  ASSERT_EQ(ZkrMunge_Rebuild(&file_, path_.c_str(), &record, ZkrStageLog_Global(), true, true,
                             false, l28.c_str(), l29.c_str(), l30.c_str()),
            kZkrNone);
  EXPECT_EQ(file_, nullptr);
  for (const auto& [path, version] : {std::pair{l30, 30}, {l29, 29}, {l28, 28}}) {
    SCOPED_TRACE(version);
    int found = 0;
    FamilyFile* level = DB_OpenPath(path.c_str(), &found);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(found, version);
    EXPECT_EQ(Ind_InUseCount(level), live);
    // Ann is 1 at every level.
    if (version == 30) {
      EXPECT_EQ(Note(level, ann_), "");
    } else {
      EXPECT_EQ(Note(level, ann_), kAnnsFacts);
      EXPECT_STREQ(Ind_GetFactText(level, ann_, IND_LINE_2, 0), kZkrSeeNotePage);
    }
    DB_Close(level);
  }
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(Ind_InUseCount(file_), 0u);
  EXPECT_EQ(SubmitterStream_Exists(file_), kZkrSubmitMissing);
}

// The older levels show in facts 2-14 only what their slot map names. An older file's facts stay
// in their slots, also those of a kind the collection of kinds stopped before (Ann's second
// birth stops it at once); a newer tree's facts are in the note, and its slots hold the pointer
// and nothing else.
TEST_F(NotesTest, TheOlderLevelsSlotsHoldWhatTheirSlotMapNames) {
  const std::uint32_t carl = AddCarl();
  // The tree kept aside: the first export leaves the working file with its preferences only.
  DB_Close(file_);
  const std::string kept = Path("kept.gvx");
  std::filesystem::copy_file(path_, kept);
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  const std::string l28 = Path("28.gvx"), l29 = Path("29.gvx"), l30 = Path("30.gvx");
  for (const bool older : {true, false}) {
    SCOPED_TRACE(older ? "an older file" : "a newer file");
    if (!older) {
      for (const std::string& p : {l28, l29, l30}) std::filesystem::remove(p);
      std::filesystem::copy_file(kept, path_, std::filesystem::copy_options::overwrite_existing);
      file_ = DB_OpenPath(path_.c_str(), nullptr);
    }
    ASSERT_NE(file_, nullptr);
    ASSERT_EQ(ZkrMunge_Rebuild(&file_, path_.c_str(), nullptr, ZkrStageLog_Global(), false, true,
                               older, l28.c_str(), l29.c_str(), l30.c_str()),
              kZkrNone);
    for (const std::string& path : {l29, l28}) {
      SCOPED_TRACE(path);
      FamilyFile* level = DB_OpenPath(path.c_str(), nullptr);
      ASSERT_NE(level, nullptr);
      EXPECT_EQ(Note(level, ann_), older ? "" : kAnnsFacts);
      EXPECT_STREQ(Ind_GetFactText(level, ann_, IND_LINE_2, 0),
                   older ? "St Mary's" : kZkrSeeNotePage);
      EXPECT_EQ(std::string(Ind_GetFactText(level, ann_, IND_DATE_2, 0)).empty(), !older);
      const std::string note = Note(level, carl);
      EXPECT_EQ(note.find("1930\r\nWakefield") != std::string::npos, !older) << note;
      EXPECT_STREQ(Ind_GetFactText(level, carl, kCarlsLine, 0), older ? "Wakefield" : "");
      EXPECT_EQ(std::string(Ind_GetFactText(level, carl, kCarlsKind, 0)).empty(), !older);
      DB_Close(level);
    }
  }
}

// A level that fails, by an existing target or by a note that would overflow, ends the export:
// the levels written before stay, and the working file is as it was.
TEST_F(NotesTest, AFailedLevelEndsTheExportAndTheWorkingFileStaysAsItWas) {
  const std::string l28 = Path("28.gvx"), l29 = Path("29.gvx"), l30 = Path("30.gvx");
  const std::string full_note(63990, 'n');
  const struct {
    const char* name;
    ZkrError result;
    std::string reference;
  } cases[] = {{"level 29 exists", kZkrCd50processing, Upper(l29)},
               {"Ann's note is full", kZkrNoteOverflow, Upper(path_)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& p : {l28, l29, l30}) std::filesystem::remove(p);
    if (c.result == kZkrCd50processing) {
      std::ofstream(l29, std::ios::binary) << "someone else's";
    } else {
      Notes_SetIndText(file_, ann_, full_note.c_str(), false);
    }
    ZkrStageLog log;
    ZkrStageLog_Open(&log, "MUNGE");
    const std::string log_path = Path("munge.log");
    std::filesystem::remove(log_path);
    ASSERT_TRUE(ZkrStageLog_SetPath(&log, log_path.c_str()));
    const std::string before = Dump(file_);
    SubmissionRecord record;
    ZkrData_Init(&record, 98765);
    EXPECT_EQ(ZkrMunge_Rebuild(&file_, path_.c_str(), &record, &log, false, true, false,
                               l28.c_str(), l29.c_str(), l30.c_str()),
              c.result);
    EXPECT_EQ(Zkr_ErrorReference(c.result), c.reference);
    // The level written before stays; a refused one is left alone; no level 28.
    FamilyFile* level = DB_OpenPath(l30.c_str(), nullptr);
    ASSERT_NE(level, nullptr);
    DB_Close(level);
    if (c.result == kZkrCd50processing) EXPECT_EQ(Bytes(l29), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(l28));
    EXPECT_FALSE(std::filesystem::exists(Path("TMPple.gvx")));
    EXPECT_FALSE(std::filesystem::exists(Path("EXPple.gvx")));
    // The stage log names the submission.
    const std::string logged = Bytes(log_path);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
    EXPECT_NE(logged.find("98765"), std::string::npos) << logged;
    // The caller holds the working file again, its facts where they were and no note moved.
    ASSERT_NE(file_, nullptr);
    EXPECT_EQ(Dump(file_), before);
  }
  EXPECT_EQ(Note(file_, ann_), full_note);
}

TEST_F(RebuildTest, TheOlderLevelsSlotMapShowsTheKindsOfAnOlderFile) {
  const std::uint32_t a = Person("A /One/");
  Fact(a, IND_DATE_2, 0, "1900", "x");
  Fact(a, IND_DATE_0 + 4, 0, "1901", "y");  // kind 12
  const std::uint32_t b = Person("B /Two/");
  Fact(b, IND_DATE_0 + 7, 0, "1902", "z");  // kind 15
  ZkrFactKinds kinds;
  EXPECT_EQ(ZkrMunge_CollectFactKinds(file_, &kinds), 3);
  EXPECT_EQ((std::vector<std::uint32_t>(kinds.kinds, kinds.kinds + kinds.count)),
            (std::vector<std::uint32_t>{10, 12, 15}));
  const auto slots = [&] {
    std::vector<std::uint32_t> out;
    const StyleSet set = Style_GetSet(file_, kZkrFactSlotSet);
    for (std::uint32_t key = 1; key <= kZkrFactSlotKeys; ++key) {
      out.push_back(Style_GetValue(file_, set, 0, 0, key));
    }
    return out;
  };
  ZkrMunge_SetFactSlots(&file_, path_.c_str(), true, kinds);
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(slots(),
            (std::vector<std::uint32_t>{10, 0, 12, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 87, 88}));
  ZkrMunge_SetFactSlots(&file_, path_.c_str(), false, kinds);
  EXPECT_EQ(slots(), (std::vector<std::uint32_t>{10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 88}));
  // A fact used twice stops the collection there; so does a full set.
  const std::uint32_t c = Person("C /Three/");
  Fact(c, IND_DATE_0, 0, "1903", "p");
  Fact(c, IND_DATE_0, 1, "1904", "q");
  const std::uint32_t d = Person("D /Four/");
  Fact(d, IND_DATE_0 + 9, 0, "1905", "r");
  ZkrFactKinds again;
  EXPECT_EQ(ZkrMunge_CollectFactKinds(file_, &again), 3);
  ZkrFactKinds full;
  for (std::uint32_t k = 10; k <= 22; ++k) DosImport_FactAllowed(full.kinds, &full.count, k);
  EXPECT_EQ(ZkrMunge_CollectFactKinds(file_, &full), 13);
}
}  // namespace
