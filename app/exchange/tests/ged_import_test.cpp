// The GEDCOM import's line reader, cross-reference table, passes and driver, on small texts in
// memory and small files, with the log lines they write.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/exchange/tests/support/ged_dialog_fixture.h"
#include "app/names/master_source.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/textviewer/text_viewer.h"
#include "platform/win/code_page.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

// The caption by which the tests recognise the import's options dialog when it opens.
constexpr const char* kImportCaption = "Import from GEDCOM";

// A file that can't be opened gives an empty string, so a log that was never written reads like an
// empty one. Binary mode keeps the CR LF pairs, which some tests compare exactly.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::u16string W(const std::string& ansi) { return ansi_to_wide(ansi); }

class GedImportTest : public GedDialogTest {
 protected:
  // The hook outlives the test that set it and would be called by the next test's import, so it is
  // removed here. The log is closed before the base class clears up.
  void TearDown() override {
    GedImp_SetRecordHook(nullptr);
    if (ctx_ != nullptr) GedLog_Close(ctx_.get());
    GedDialogTest::TearDown();
  }

  // A reader over the text at the pass, with its log (t.LST) beside the family file, as the
  // driver sets one up.
  GedContext* Open(const std::string& text, int pass = 3) {
    // Tests call Open repeatedly in loops. The log of the previous context has to be closed while
    // that context still exists, before it is replaced below.
    if (ctx_ != nullptr) GedLog_Close(ctx_.get());
    // The import and the reader both point into this copy, so it has to live as long as they do;
    // the callers often pass a temporary string.
    text_ = text;
    ctx_ = std::make_unique<GedContext>();
    import_ = std::make_unique<GedImport>();
    ctx_->import = import_.get();
    ctx_->file = file_;
    ctx_->path = "t.ged";
    // The log takes its name from the context's path, set just above, and its directory from the
    // path given here: t.ged beside g.gvx gives t.LST.
    GedLog_Open(ctx_.get(), (dir_ / "g.gvx").c_str());
    import_->text = text_.c_str();
    import_->inputLength = std::int64_t(text_.size());
    import_->pass = pass;
    import_->ended = false;
    // HFILE_ERROR stands for no open file: the buffer handed over is the whole input.
    GedReader_Init(&ctx_->reader, HFILE_ERROR, reinterpret_cast<unsigned char*>(text_.data()),
                   std::int32_t(text_.size()), 1);
    return ctx_.get();
  }
  GedImport& Imp() { return *import_; }
  // Closes the log first, so that its last lines are on disk when it is read. Calling it twice is
  // fine: one test does, and TearDown closes the log once more.
  std::string Log() {
    GedLog_Close(ctx_.get());
    return ReadFile((dir_ / "t.LST").string());
  }
  std::string WriteGed(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Counts the live records instead of trusting the id limit, so a record that was rolled back
  // doesn't count.
  std::uint32_t Individuals() {
    std::uint32_t n = 0;
    for (std::uint32_t id = 1, limit = Ind_Limit(file_); id < limit; ++id)
      n += Ind_IsLive(file_, id);
    return n;
  }

  std::unique_ptr<GedContext> ctx_;
  std::unique_ptr<GedImport> import_;
  std::string text_;
};

TEST_F(GedImportTest, LinesSplitIntoLevelIdTagAndValueWithTheirProblems) {
  // Leading tabs and blanks are skipped, and blanks at the end of a value are dropped. After most
  // tags the blanks before the value go too, but CONT loses only one, since the others belong to
  // the text: four blanks before "four" leave three. A doubled @ stands for one, so a@@b@@@@c
  // becomes a@b@@c.
  const struct {
    const char* line;
    int level;
    const char* xref;  // null: none
    // An unknown tag and a missing one both give 0; only the problem number tells them apart.
    GedTagId tag;
    const char* value;
    int problem;  // 0: none
  } cases[] = {
      {"1 NAME John /Smith/", 1, nullptr, kGedName, "John /Smith/", 0},
      {"12 NAME x", 12, nullptr, kGedName, "x", 0},
      {" \t1\t NAME  John \t/Smith/  \t", 1, nullptr, kGedName, "John  /Smith/", 0},
      {"1 NAME John /Smith/   ", 1, nullptr, kGedName, "John /Smith/", 0},
      {"1 CONT    four", 1, nullptr, kGedCont, "   four", 0},
      {"1 CONT     four", 1, nullptr, kGedCont, "    four", 0},
      {"1 NOTE a@@b@@@@c", 1, nullptr, kGedNote, "a@b@@c", 0},
      {"0 @I12@ INDI", 0, "I12", kGedIndi, "", 0},
      {"0 @I1@INDI", 0, "I1", kGedIndi, "", 0},
      {"1 HUSB @I7@", 1, nullptr, kGedHusb, "@I7@", 0},
      {"NAME no level", 0, nullptr, kGedName, "no level", kGedProbNoLevel},
      {"1 _NOSUCH value", 1, nullptr, 0, "value", kGedProbUnknownTag},
      {"1 @X@", 1, "X", 0, "", kGedProbEmptyTag},
      {"98 NAME deepest", 98, nullptr, kGedName, "deepest", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    GedContext* context = Open(std::string(c.line) + "\n");
    GedLine_Next(context, 1);
    ASSERT_FALSE(GedLine_AtEnd(context));
    EXPECT_EQ(Imp().level, c.level);
    if (c.xref == nullptr) {
      EXPECT_EQ(Imp().xref, nullptr);
    } else {
      ASSERT_NE(Imp().xref, nullptr);
      EXPECT_STREQ(Imp().xref, c.xref);
    }
    EXPECT_EQ(Imp().tag, c.tag);
    EXPECT_STREQ(Imp().value, c.value);
    // The stack is shifted by one place, so a tag at level 0 is in slot 1 and the deepest accepted
    // level, 98, is in slot 99.
    EXPECT_EQ(Imp().tagStack[c.level + 1], c.tag);
    EXPECT_EQ(Imp().problemCount, c.problem != 0 ? 1 : 0);
    const std::string log = Log();
    if (c.problem != 0) {
      // The expected words come from the string table, so the test doesn't repeat them. Only the
      // part before the first colon is compared, because what follows may be filled in for the
      // line at hand.
      std::string text = String_Load(kGedLogMessageBase + unsigned(c.problem));
      text = text.substr(0, text.find(':'));
      EXPECT_NE(log.find("Line 1: "), std::string::npos) << log;
      EXPECT_NE(log.find(text), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

// Level 99 would need slot 100 of the tag stack and is refused. The long number checks that a
// level too large for an integer doesn't wrap round to a small one that looks valid.
TEST_F(GedImportTest, ALevelPastTheTagStackIsAProblemAndItsLineIsSkipped) {
  for (const char* deep : {"99 NAME x", "100 NAME x", "99999999999999999999999 NAME x"}) {
    SCOPED_TRACE(deep);
    GedContext* context = Open(std::string("1 SEX M\n") + deep + "\n1 NAME after\n");
    GedLine_Next(context, 1);
    GedLine_Next(context, 1);
    EXPECT_EQ(Imp().level, 1);
    EXPECT_EQ(Imp().tag, kGedName);
    EXPECT_STREQ(Imp().value, "after");
    EXPECT_EQ(Imp().lineNumber, 3);
    EXPECT_EQ(Imp().problemCount, 1);
    EXPECT_NE(Log().find("Line 2: Tag NAME: "), std::string::npos) << Log();
  }
}

// The passes read the same text again, so a bad line would be reported several times if the
// earlier passes counted it too.
TEST_F(GedImportTest, OnlyTheThirdPassReportsProblems) {
  for (int pass : {1, 2}) {
    GedContext* context = Open("1 _NOSUCH x\nno level\n", pass);
    GedLine_Next(context, 1);
    GedLine_Next(context, 1);
    EXPECT_EQ(Imp().problemCount, 0);
    EXPECT_EQ(Log(), "");
  }
}

TEST_F(GedImportTest, LogLinesNameLineAndTagAndWrapAt80ColumnsWithAHangingIndent) {
  const std::string words =
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
      "fifteen sixteen seventeen eighteen nineteen twenty";
  GedContext* context = Open("\n\n1 _LONGTAG " + words + "\n");
  GedLine_Next(context, 1);
  std::istringstream lines(Log());
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) {
    // The log ends its lines with CR LF and getline removes only the LF. A CR left over would
    // count as an 81st character in a full line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    got.push_back(line);
  }
  // Blank lines count in the line numbers.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].rfind("Line 3: Tag _LONGTAG: ", 0), 0u) << got[0];
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_LE(got[i].size(), 80u) << got[i];
    if (i > 0) {
      // Lines after the first begin with eight blanks. Readers of the log rely on this to tell a
      // continuation from a new entry, as the script in the royal92 test does.
      EXPECT_EQ(got[i].rfind(std::string(8, ' '), 0), 0u) << got[i];
    }
  }
  // The last words have to be there still, which shows that the message was wrapped and not cut
  // off.
  std::string joined;
  for (const std::string& line : got) joined += line + " ";
  EXPECT_NE(joined.find("nineteen twenty"), std::string::npos);
}

// CONT adds a line break and CONC joins directly, but no break is put before the first text.
// Blanks at the end of a line count only when CONC follows: "ab " and "cd" give "ab cd", while "rd
// " before a CONT loses its blanks. After a cut the remaining continuation lines are read and
// dropped, so one long text makes one problem. With capacity 5, "abc" and "defgh" give "abcde".
TEST_F(GedImportTest, ContinuedTextsJoinLinesAndStopAtTheirCapacity) {
  const struct {
    const char* name;
    std::string text;
    int capacity;
    std::u16string expected;
    int problems;
    // Shows where the reading stopped. A known tag such as DATE stays current for the caller to
    // handle, while an unknown one is reported and passed over with the lines below it, so SEX is
    // next.
    GedTagId next;  // the tag current afterwards
  } cases[] = {
      {"CONT and CONC", "1 NOTE first\n2 CONT second\n2 CONC half\n2 CONC way\n1 SEX M\n", 100,
       u"first\r\nsecondhalfway", 0, kGedSex},
      {"a blank before CONC is kept", "1 NOTE ab \n2 CONC cd\n1 SEX M\n", 100, u"ab cd", 0,
       kGedSex},
      {"CONC inside a word", "1 NOTE wo\n2 CONC rd  \n2 CONT x\n1 SEX M\n", 100, u"word\r\nx", 0,
       kGedSex},
      {"empty first line", "1 NOTE\n2 CONT second\n1 SEX M\n", 100, u"second", 0, kGedSex},
      {"another tag ends it", "1 NOTE a\n2 DATE 1900\n1 SEX M\n", 100, u"a", 0, kGedDate},
      {"an unknown tag ends it", "1 NOTE a\n2 _X b\n3 CONT c\n1 SEX M\n", 100, u"a", 1, kGedSex},
      {"a level jump is skipped", "1 NOTE a\n3 CONT b\n2 CONT c\n1 SEX M\n", 100, u"a\r\nc", 1,
       kGedSex},
      {"cut at the capacity", "1 NOTE " + std::string(300, 'x') + "\n2 CONT y\n1 SEX M\n", 256,
       std::u16string(256, u'x'), 1, kGedSex},
      {"cut by a later line", "1 NOTE abc\n2 CONC defgh\n2 CONT z\n1 SEX M\n", 5, u"abcde", 1,
       kGedSex},
      {"cut at the first line", "1 NOTE abcdefgh\n2 CONT z\n1 SEX M\n", 5, u"abcde", 1, kGedSex},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GedContext* context = Open(c.text);
    GedLine_Next(context, 1);
    // The capacity doesn't include the closing zero, hence the extra place. The buffer is filled
    // with question marks so that a missing zero shows up in the comparison.
    std::vector<char16_t> buffer(std::size_t(c.capacity) + 1, u'?');
    GedLine_ReadText(context, buffer.data(), c.capacity);
    EXPECT_EQ(std::u16string(buffer.data()), c.expected);
    EXPECT_EQ(Imp().problemCount, c.problems);
    EXPECT_EQ(Imp().tag, c.next);
  }
}

TEST_F(GedImportTest, StructureTextsKeepEveryLineBelowTheirStart) {
  GedContext* context = Open("0 @R1@ REPO\n1 NAME Archive\n2 ADDR Main St\n0 TRLR\n");
  GedLine_Next(context, 1);
  int slot = 0;
  // Puts the text into the next free slot and hands back its number. Slots count from 1, so 0 can
  // mean that there is no text.
  GedRepo_CollectText(context, &slot);
  EXPECT_EQ(slot, 1);
  // The REPO line itself adds nothing, since it has no value. Each line below it gives its tag and
  // value, whatever its level, up to the next record.
  EXPECT_EQ(std::u16string(GedRepo_Text(context, slot)), u"NAME Archive\r\nADDR Main St");
  EXPECT_EQ(Imp().tag, kGedTrlr);
  // Asking for a slot that was not filled gives an empty text, not null.
  EXPECT_EQ(std::u16string(GedRepo_Text(context, 2)), u"");

  // Lines part by one line break, none before the first or after the last, and a tag without
  // value stands alone: the text comes back the same from an export, whose lines lose the
  // blanks at their ends. A cut never leaves half a line break.
  const struct {
    const char* name;
    std::u16string before;  // the text already in the buffer
    const char* text;
    int capacity;
    std::u16string expected;
    int problems;
  } cases[] = {
      {"a tag without value", u"", "1 REPO x\n2 ADDR\n3 ADR1 3 Lane\n3 CITY York\n1 SEX M\n", 100,
       u"REPO x\r\nADDR\r\nADR1 3 Lane\r\nCITY York", 0},
      {"after a text", u"Note", "1 NAME Archive\n1 SEX M\n", 100, u"Note\r\nNAME Archive", 0},
      {"a start without value", u"", "1 REPO\n2 NAME Archive\n1 SEX M\n", 100, u"NAME Archive", 0},
      {"a cut between CR and LF", u"", "1 NAME Archive\n2 ADDR Main St\n1 SEX M\n", 13,
       u"NAME Archive", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    context = Open(c.text);
    GedLine_Next(context, 1);
    // Zeros are needed here, unlike in the test above: the function adds to the text already in
    // the buffer and has to find its end.
    std::vector<char16_t> buffer(std::size_t(c.capacity) + 1, u'\0');
    std::copy(c.before.begin(), c.before.end(), buffer.begin());
    // In the last case "NAME Archive" takes 12 of the 13 places. The one left would hold only the
    // CR of the line break, so the text ends after the 12 and the cut counts as a problem.
    GedLine_ReadStructureText(context, buffer.data(), c.capacity);
    EXPECT_EQ(std::u16string(buffer.data()), c.expected);
    EXPECT_EQ(Imp().problemCount, c.problems);
  }
}

TEST_F(GedImportTest, SkippingASubtreeStopsAtTheNextLineAtItsLevel) {
  GedContext* context = Open("1 BIRT\n2 DATE 1900\n3 _X y\n2 PLAC Here\n1 DEAT\n");
  GedLine_Next(context, 1);
  // From BIRT the skip passes the three deeper lines and leaves DEAT, the next line at level 1, as
  // the current one.
  GedLine_SkipSubtree(context);
  EXPECT_EQ(Imp().tag, kGedDeat);
  EXPECT_EQ(Imp().problemCount, 0);  // skipped lines are not validated
  // With nothing after DEAT the skip runs to the end of the text, where the current tag becomes 0.
  GedLine_SkipSubtree(context);
  EXPECT_TRUE(GedLine_AtEnd(context));
  EXPECT_EQ(Imp().tag, 0u);
}

TEST_F(GedImportTest, CrossReferenceEntriesAreOnePerTextAndKind) {
  GedContext* context = Open("");
  GedXref_Add(context, "I1", nullptr, kXrefIndividual, 0, 0);
  // The same id with the same kind updates the existing entry. The first call only pointed to I1
  // and this one defines it; a later pointer doesn't take that back.
  GedXref_Add(context, "I1", nullptr, kXrefIndividual, 1, 0);
  GedXref_Add(context, "I1", nullptr, kXrefIndividual, 0, 0);  // stays defined
  GedXref_Add(context, "I1", nullptr, kXrefFamily, 0, 0);
  // Empty and null ids are ignored, so the family count below stays at 1.
  GedXref_Add(context, "", nullptr, kXrefFamily, 1, 0);
  GedXref_Add(context, nullptr, nullptr, kXrefFamily, 1, 0);
  EXPECT_EQ(GedXref_CountKind(context, kXrefIndividual), 1u);
  EXPECT_EQ(GedXref_CountKind(context, kXrefFamily), 1u);
  EXPECT_EQ(GedXref_Find(context, "I1", kXrefIndividual)->defined, 1u);
  EXPECT_EQ(GedXref_Find(context, "I1", kXrefFamily)->defined, 0u);
  EXPECT_EQ(GedXref_Find(context, "I1", kXrefSource), nullptr);
  // A note whose owner is not in the table points to itself and has no owner record.
  GedXref_Add(context, "N1", "I9", kXrefIndNote, 0, 0);
  const GedXref* note = GedXref_Find(context, "N1", kXrefIndNote);
  // The owner is looked up when the note is added. I9 is unknown at that moment, so the note gets
  // itself as target, and its owner is 0 once the records are made.
  EXPECT_EQ(note->target, note->index);
  GedXref_CreateRecords(context);
  EXPECT_EQ(GedXref_NoteOwnerInd(context, "N1"), 0u);
  EXPECT_NE(GedXref_Individual(context, "I1"), 0u);
  // The family was only pointed to, never defined, and still gets a record, so links to it have
  // something to refer to.
  EXPECT_NE(GedXref_Family(context, "I1"), 0u);
}

TEST_F(GedImportTest, RecordsAreNumberedInTheOrderOfTheirIds) {
  GedContext* context = Open("");
  // The ids are added out of order on purpose. They are compared as text and not as numbers, so
  // I10 comes before I2 and F10 before F2.
  for (const char* id : {"I2", "S1", "I10", "F2", "I1", "F10"}) {
    const std::uint32_t kind = id[0] == 'I'   ? kXrefIndividual
                               : id[0] == 'F' ? kXrefFamily
                                              : kXrefSource;
    GedXref_Add(context, id, nullptr, kind, 1, 0);
  }
  // The three owners are already in the table at this point. A note added before its owner would
  // point to itself.
  GedXref_Add(context, "N1", "I2", kXrefIndNote, 0, 0);
  GedXref_Add(context, "N2", "F10", kXrefFamNote, 0, 0);
  GedXref_Add(context, "N3", "S1", kXrefSourceNote, 0, 0);
  GedXref_CreateRecords(context);
  const std::uint32_t i1 = GedXref_Individual(context, "I1");
  EXPECT_EQ(GedXref_Individual(context, "I10"), i1 + 1);
  EXPECT_EQ(GedXref_Individual(context, "I2"), i1 + 2);
  EXPECT_LT(GedXref_Family(context, "F10"), GedXref_Family(context, "F2"));
  EXPECT_EQ(GedXref_FirstIndividual(context), i1);
  // Three individuals were made, numbered i1 to i1 + 2, and the last of them is I2, the last id in
  // text order.
  EXPECT_EQ(Imp().lastIndividual, i1 + 2);
  EXPECT_EQ(Imp().lastMarriage, GedXref_Family(context, "F2"));
  EXPECT_EQ(GedXref_Source(context, "S1"), Imp().lastSource);
  EXPECT_EQ(MasterSource_Count(file_), 1u);
  EXPECT_EQ(GedXref_NoteOwnerInd(context, "N1"), i1 + 2);
  EXPECT_EQ(GedXref_NoteOwnerFam(context, "N2"), GedXref_Family(context, "F10"));
  EXPECT_EQ(GedXref_NoteOwnerSrc(context, "N3"), GedXref_Source(context, "S1"));
}

TEST_F(GedImportTest, IdsPointedToButNeverDefinedAreLogged) {
  GedContext* context = Open("");
  GedXref_Add(context, "I1", nullptr, kXrefIndividual, 1, 0);
  GedXref_Add(context, "I9", nullptr, kXrefIndividual, 0, 0);
  GedXref_Add(context, "I8", nullptr, kXrefIndividual, 0, 0);
  GedXref_Add(context, "F3", nullptr, kXrefFamily, 0, 0);
  GedXref_Add(context, "S3", nullptr, kXrefSource, 0, 0);  // sources are not reported
  // F3, I8 and I9 are reported in the order of their ids, although I9 was added before I8. The
  // expected log shows an empty line after each entry.
  GedXref_ReportUndefined(context);
  EXPECT_EQ(Imp().problemCount, 3);
  EXPECT_EQ(Log(),
            "Family @F3@ is pointed to but never defined.\r\n\r\n"
            "Individual @I8@ is pointed to but never defined.\r\n\r\n"
            "Individual @I9@ is pointed to but never defined.\r\n\r\n");
}

TEST_F(GedImportTest, NoIndividualStopsBeforeAnythingIsMade) {
  GedContext* context = Open("");
  GedXref_Add(context, "F1", nullptr, kXrefFamily, 1, 0);
  // The family alone would be enough to make a record, but the check for individuals comes first,
  // so lastMarriage is still 0 afterwards.
  EXPECT_EQ(Raised([&] { GedXref_CreateRecords(context); }), kErrGedNoIndividuals);
  ErrorClear();
  EXPECT_EQ(Individuals(), 0u);
  EXPECT_EQ(Imp().lastMarriage, 0u);
}

// The first pass over a whole text: what it registers, the tags it counts, the texts it
// gathers.
TEST_F(GedImportTest, TheFirstPassRegistersRecordsLinksAndNoteOwners) {
  // I2 and I3 are only pointed to by the family. N1 has two owners of different kinds, N5 hangs
  // below the source's REPO line, and I9 comes after the trailer.
  const std::string text =
      "\n0 HEAD\n1 CHAR ANSI\n"
      "0 @I1@ INDI\n1 NAME A\n1 FAMS @F1@\n1 NOTE @N1@\n1 BIRT\n2 NOTE @N4@\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 NOTE @N1@\n1 NOTE @N2@\n"
      "0 @S1@ SOUR\n1 NOTE @N3@\n1 REPO @R1@\n2 NOTE @N5@\n"
      "0 @R1@ REPO\n1 NAME Caf\xE9 archive\n"
      "0 @N1@ NOTE shared\n0 TRLR\n0 @I9@ INDI\n";
  GedContext* context = Open(text, 1);
  // The character set has to be settled before the first pass, because that pass already converts
  // the repository's text.
  GedImp_SettleCharSet(context);
  EXPECT_EQ(context->charset, kGedAnsi);
  GedImp_Prescan(context);
  // The three are I1, which is defined, and I2 and I3, which the family only points to.
  EXPECT_EQ(GedXref_CountKind(context, kXrefIndividual), 3u);  // I9 lies past TRLR
  EXPECT_EQ(GedXref_Find(context, "I1", kXrefIndividual)->defined, 1u);
  EXPECT_EQ(GedXref_Find(context, "I2", kXrefIndividual)->defined, 0u);
  EXPECT_EQ(GedXref_Find(context, "F1", kXrefFamily)->defined, 1u);
  EXPECT_NE(GedXref_Find(context, "S1", kXrefSource), nullptr);
  // N1 is pointed to by an individual and by a family: both are registered; N4 hangs below an
  // event and belongs to no record.
  EXPECT_NE(GedXref_Find(context, "N1", kXrefIndNote), nullptr);
  EXPECT_NE(GedXref_Find(context, "N1", kXrefFamNote), nullptr);
  EXPECT_EQ(GedXref_Find(context, "N4", kXrefIndNote), nullptr);
  EXPECT_NE(GedXref_Find(context, "N3", kXrefSourceNote), nullptr);
  EXPECT_NE(GedXref_Find(context, "N5", kXrefRepoNote), nullptr);
  // The repository's text was read in the file's own character set.
  const std::uint32_t slot = GedXref_Kind7(context, "R1");
  ASSERT_EQ(slot, 1u);
  EXPECT_EQ(std::u16string(GedRepo_Text(context, int(slot))),
            u"NAME Caf" + W("\xE9") + u" archive");
  EXPECT_TRUE(GedTag_Seen(kGedName));
  GedXref_CreateRecords(context);
  EXPECT_EQ(GedXref_NoteOwnerInd(context, "N1"), GedXref_Individual(context, "I1"));
  // A note below a source's REPO line belongs to the source that holds the line, not to the
  // repository R1.
  EXPECT_EQ(GedXref_Kind8Owner(context, "N5"), GedXref_Source(context, "S1"));
}

TEST_F(GedImportTest, TheFirstPassGathersTheFilesOwnFactLabels) {
  // The tag names are taken from the import's own table, so the text uses exactly the spelling
  // that the parser looks for.
  const std::string schema = GedTag_AbbrText(kGedOwnEvdf);
  const std::string fact1 = GedTag_AbbrText(kGedOwnFa1);
  // The ids of these fact tags follow one another, so adding 2 to the first gives the third.
  const std::string fact3 = GedTag_AbbrText(kGedOwnFa1 + 2);
  const std::string label = GedTag_AbbrText(kGedOwnEvnm);
  // The first fact is labelled below INDI and again below FAM, and the third has two label lines.
  // That makes four label lines but three entries, since the second label of the same fact
  // replaces the first.
  const std::string text = "0 HEAD\n1 " + schema + "\n2 INDI\n3 " + fact1 + "\n4 " + label +
                           " Military service\n3 " + fact3 + "\n4 " + label + " Old\n4 " + label +
                           " Hobby\n2 FAM\n3 " + fact1 + "\n4 " + label +
                           " Engagement party\n0 @I1@ INDI\n0 TRLR\n";
  GedContext* context = Open(text, 1);
  GedImp_Prescan(context);
  ASSERT_EQ(context->schema.size(), 3u);
  EXPECT_EQ(context->schema[0].tag, GedTag_InTree(kGedOwnFa1));
  EXPECT_EQ(context->schema[0].label, "Military service");
  EXPECT_EQ(context->schema[1].label, "Hobby");  // a later label line replaces an earlier one
  // The same fact tag gets a different number below FAM than below INDI, so the family's label
  // doesn't overwrite the individual's.
  EXPECT_EQ(context->schema[2].tag, GedTag_InFamTree(kGedOwnFa1));
  EXPECT_EQ(context->schema[2].label, "Engagement party");
  GedImp_FreeSchema(context);
  EXPECT_TRUE(context->schema.empty());
}

TEST_F(GedImportTest, AFileThatDoesNotBeginWithAHeaderIsRefused) {
  // A header is present, but only as the second record. The first record alone decides, so the
  // file is refused all the same.
  GedContext* context = Open("0 @I1@ INDI\n0 HEAD\n0 TRLR\n", 1);
  EXPECT_EQ(Raised([&] { GedImp_Prescan(context); }), kErrGedNotGedcom);
  ErrorClear();
}

// A missing or unknown character set falls back to ANSEL, and only the unknown one is a problem.
// The version is added to the program's name whole or not at all: 26 letters and " 4.0" make 30
// and fit, while 28 letters and " 1.0" would make 32, so the name stands alone there.
TEST_F(GedImportTest, TheHeaderGivesCharacterSetAndSourceProgram) {
  const struct {
    std::string header;
    std::int32_t charset;
    const char* program;
    int problems;
  } cases[] = {
      {"1 CHAR ANSEL\n1 SOUR Prog\n2 VERS 2.1\n", kGedAnsel, "Prog 2.1", 0},
      {"1 CHAR ibm dos\n", kGedIbmPc, "", 0},
      {"1 CHAR KLINGON\n", kGedAnsel, "", 1},
      {"1 SOUR " + std::string(28, 'p') + "\n2 VERS 1.0\n", kGedAnsel,
       "pppppppppppppppppppppppppppp", 0},
      {"1 SOUR " + std::string(26, 'p') + "\n2 VERS 4.0\n", kGedAnsel,
       "pppppppppppppppppppppppppp 4.0", 0},
      {"1 _FOO x\n1 COPR y\n2 CONT z\n", kGedAnsel, "", 2},
      {"2 DATE 1 JAN 1990\n1 CHAR ANSI\n3 VERS 1\n", kGedAnsi, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    GedContext* context = Open("0 HEAD\n" + c.header + "0 TRLR\n", 2);
    // The second pass already gives character set and program. It counts no problems, which are
    // left to the third.
    GedImp_Pass(context, 2);
    EXPECT_EQ(context->charset, c.charset);
    EXPECT_STREQ(Imp().sourceProgram, c.program);
    EXPECT_EQ(Imp().problemCount, 0);
    // No new context is opened in between: a pass goes back to the start of the text by itself,
    // and the count is then that of the third pass alone.
    GedImp_Pass(context, 3);
    EXPECT_EQ(Imp().problemCount, c.problems);
  }
}

// An unknown record counts once for itself and once for each of the two lines below it, which
// makes 3. Reading stops at the trailer, so junk after it is not reported.
TEST_F(GedImportTest, TheThirdPassReportsWhatItCannotPlace) {
  const struct {
    const char* name;
    std::string text;
    int problems;
    // Null where the case expects no particular message; the log is then not searched.
    const char* logged;
  } cases[] = {
      {"blank lines", "\n0 HEAD\n\n0 TRLR\n", 0, nullptr},
      {"no trailer", "0 HEAD\n", 1, "without a trailer"},
      {"second header", "0 HEAD\n0 HEAD\n1 CHAR ANSI\n0 TRLR\n", 1, "second header"},
      {"unknown record", "0 HEAD\n0 @X1@ _THING\n1 NAME a\n1 NAME b\n0 TRLR\n", 3,
       "Unexpected record"},
      {"lines after the trailer", "0 HEAD\n0 TRLR\n0 _JUNK\n", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GedContext* context = Open(c.text, 3);
    GedImp_Pass(context, 3);
    EXPECT_EQ(Imp().problemCount, c.problems);
    const std::string log = Log();
    if (c.logged != nullptr) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
  }
}

// ---- The driver.

constexpr const char* kSmall =
    "0 HEAD\n1 SOUR Tester\n2 VERS 1\n1 CHAR ANSI\n"
    "0 @I2@ INDI\n1 NAME B /X/\n1 FAMS @F1@\n"
    "0 @I1@ INDI\n1 NAME A /X/\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n"
    "0 TRLR\n";

// The small file lists I2 before I1, and its family names a child I3 that has no record of its
// own.
TEST_F(GedImportTest, AnImportMakesTheRecordsAndOpensOnTheFirstId) {
  const std::string ged = WriteGed("small.ged", kSmall);
  // One place more than the longest program text, for the closing zero.
  char program[kGedProgramChars + 1] = {};
  std::int32_t problems = -1;
  ASSERT_EQ(Raised([&] {
              Ged_Import(file_, nullptr, file_, DB_GetPath(file_), ged.c_str(), 1, program,
                         &problems);
            }),
            0);
  // Two individuals are in the file; the third is the record made for I3, which the CHIL line
  // points to.
  EXPECT_EQ(Individuals(), 3u);
  EXPECT_STREQ(program, "Tester 1");
  EXPECT_EQ(problems, 1);  // I3 is never defined
  const std::string log = ReadFile((dir_ / "small.LST").string());
  EXPECT_NE(log.find("Individual @I3@ is pointed to but never defined."), std::string::npos);
  EXPECT_NE(log.find("Source program: Tester"), std::string::npos);
  // No owner window: no dialog and no message.
  EXPECT_TRUE(boxes_.empty());
  // The import is one step, committed: nothing is left to undo or roll back.
  EXPECT_EQ(DB_GetMode(file_), 0);
}

TEST_F(GedImportTest, WithAnOwnerTheOptionsAreAskedAndTheEndIsAnnounced) {
  const std::string ged = WriteGed("small.ged", kSmall);
  // The answer has to be arranged before the call, because Ged_Import doesn't return while its
  // dialog is open.
  Then(kImportCaption, [&](HWND dialog) { Post(dialog, IDOK); });
  ASSERT_EQ(Raised([&] {
              Ged_Import(file_, main_, file_, DB_GetPath(file_), ged.c_str(), 1, nullptr, nullptr);
            }),
            0);
  EXPECT_EQ(Individuals(), 3u);
  ASSERT_EQ(boxes_.size(), 1u);
  // One problem with a log: the user is asked whether to see it (and says No).
  EXPECT_NE(boxes_[0].text.find("1 problem"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(boxes_[0].type & MB_ICONMASK, UINT(MB_ICONQUESTION));
  // Yes shows the log in the text viewer, captioned with the log's path.
  std::string shown;
  // The second run opens the options dialog again, so its answer is arranged anew.
  Then(kImportCaption, [&](HWND dialog) { Post(dialog, IDOK); });
  Then((dir_ / "small.LST").string(), [&](HWND viewer) {
    // The text is copied while the viewer is open; after OK is posted its window is gone.
    shown = TextOf(GetDlgItem(viewer, kIdcTextViewerText));
    Post(viewer, kTextViewerOk);
  });
  boxes_.clear();
  // The answer Yes to the question about the log is what opens the viewer.
  answers_ = {IDYES};
  ASSERT_EQ(Raised([&] {
              Ged_Import(file_, main_, file_, DB_GetPath(file_), ged.c_str(), 1, nullptr, nullptr);
            }),
            0);
  // One box again: the log is shown in the viewer's own window and adds no message.
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_NE(shown.find("Individual @I3@ is pointed to but never defined."), std::string::npos)
      << shown;
  boxes_.clear();

  // An import without problems ends with a plain announcement, not with the question about the
  // log.
  const std::string clean = WriteGed("clean.ged", "0 HEAD\n0 @I1@ INDI\n1 NAME C\n0 TRLR\n");
  Then(kImportCaption, [&](HWND dialog) { Post(dialog, IDOK); });
  ASSERT_EQ(Raised([&] {
              Ged_Import(file_, main_, file_, DB_GetPath(file_), clean.c_str(), 1, nullptr,
                         nullptr);
            }),
            0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("has been imported"), std::string::npos) << boxes_[0].text;
}

TEST_F(GedImportTest, CancellingTheOptionsLeavesTheFileAsItWas) {
  const std::string ged = WriteGed("small.ged", kSmall);
  Then(kImportCaption, [&](HWND dialog) { Post(dialog, IDCANCEL); });
  EXPECT_EQ(Raised([&] {
              Ged_Import(file_, main_, file_, DB_GetPath(file_), ged.c_str(), 1, nullptr, nullptr);
            }),
            kErrCancelled);
  ErrorClear();
  EXPECT_EQ(Individuals(), 0u);
  // Mode 0 means that no step is left open in the family file after the cancelled run.
  EXPECT_EQ(DB_GetMode(file_), 0);
}

TEST_F(GedImportTest, AFailureInTheThirdPassRollsTheFileBack) {
  const std::string ged = WriteGed("small.ged", kSmall);
  // The hook runs at the family record, which follows both individuals in the file. Their records
  // exist by then, so the counts of 0 below show a rollback and not a run that stopped before it
  // wrote anything.
  GedImp_SetRecordHook([](GedContext* context) {
    if (GedImp(context).tag == kGedFam) Error(kErrGedRead, 0);
  });
  EXPECT_EQ(Raised([&] {
              Ged_Import(file_, nullptr, file_, DB_GetPath(file_), ged.c_str(), 1, nullptr,
                         nullptr);
            }),
            kErrGedRead);
  ErrorClear();
  EXPECT_EQ(Individuals(), 0u);
  EXPECT_EQ(MasterSource_Count(file_), 0u);
  EXPECT_EQ(DB_GetMode(file_), 0);
  // The GEDCOM file was closed on the way out: it can be imported again.
  GedImp_SetRecordHook(nullptr);
  // The family file has to be usable after the rollback too: the same import into it now succeeds
  // and makes its three individuals.
  ASSERT_EQ(Raised([&] {
              Ged_Import(file_, nullptr, file_, DB_GetPath(file_), ged.c_str(), 1, nullptr,
                         nullptr);
            }),
            0);
  EXPECT_EQ(Individuals(), 3u);
}

// A file too large for the family file's blocks is refused within its first records, not after
// filling the file for minutes: 150,000 individuals with twenty residences each need about
// 5,200,000 blocks of the 4,000,000 a family file holds (the file's length runs ahead of the
// blocks in use, as lists move to larger blocks).
TEST_F(GedImportTest, AFileTooLargeForTheFamilyFileStopsWithinItsFirstRecords) {
  constexpr int kPeople = 150000;
  std::string text = "0 HEAD\n1 CHAR ANSI\n";
  std::string facts;
  // The twenty residences have different places, a0 to a19, so each person brings twenty separate
  // facts.
  for (int k = 0; k < 20; ++k) facts += "1 RESI\n2 PLAC a" + std::to_string(k) + "\n";
  // Each INDI line takes at most 17 characters with its line end, as in "0 @I150000@ INDI", so 20
  // a person is enough and the text doesn't have to grow while it is built.
  text.reserve(std::size_t(kPeople) * (facts.size() + 20));
  for (int i = 1; i <= kPeople; ++i) text += "0 @I" + std::to_string(i) + "@ INDI\n" + facts;
  text += "0 TRLR\n";
  const std::string ged = WriteGed("large.ged", text);
  text.clear();
  // The hook captures nothing, so its counter has to be static. It is set to 0 separately because
  // a static keeps its value when the test is run again in the same process.
  static int records = 0;
  records = 0;
  GedImp_SetRecordHook([](GedContext*) { ++records; });
  EXPECT_EQ(Raised([&] {
              Ged_Import(file_, nullptr, file_, DB_GetPath(file_), ged.c_str(), 0, nullptr,
                         nullptr);
            }),
            kErrAuxFull);
  ErrorClear();
  // A twentieth of the people is 7,500 records; the import has to give up before that many, and
  // with less than a tenth of the allowed blocks in use.
  EXPECT_LT(records, kPeople / 20);
  EXPECT_LT(Block_GetCount(file_), kMaxBlocks / 10);
  // The family file is as it was.
  EXPECT_EQ(Individuals(), 0u);
  EXPECT_EQ(DB_GetMode(file_), 0);
}

// A file with a family but no individual is an error, whereas one with nothing but a header and a
// trailer ends normally with a message.
TEST_F(GedImportTest, InputsThatAreRefusedWriteNothing) {
  const struct {
    const char* name;
    std::string text;
    ErrorCode error;  // 0: the run ends with nothing to import
  } cases[] = {
      {"first record is no header", "0 @I1@ INDI\n1 NAME A\n0 TRLR\n", kErrGedNotGedcom},
      {"no individual", "0 HEAD\n0 @U@ SUBM\n1 NAME me\n0 @F1@ FAM\n1 MARR\n0 TRLR\n",
       kErrGedNoIndividuals},
      {"nothing to import", "0 HEAD\n1 CHAR ANSI\n0 TRLR\n", 0},
      {"empty", "", kErrGedNotGedcom},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ged = WriteGed("refused.ged", c.text);
    boxes_.clear();
    std::int32_t problems = -1;
    EXPECT_EQ(Raised([&] {
                // The owner window is given, yet no answer is arranged for the options dialog: a
                // refusal has to come before the dialog would open.
                Ged_Import(file_, main_, file_, DB_GetPath(file_), ged.c_str(), 1, nullptr,
                           &problems);
              }),
              c.error);
    ErrorClear();
    EXPECT_EQ(Individuals(), 0u);
    EXPECT_EQ(DB_GetMode(file_), 0);
    if (c.error == 0) {
      // The count has been set to 0 from its starting value of -1, so this way out also fills in
      // the caller's result.
      EXPECT_EQ(problems, 0);
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_NE(boxes_[0].text.find("nothing that can be imported"), std::string::npos);
    }
  }
  // A path that can't be opened has an error of its own, different from the one for a file that is
  // not GEDCOM.
  EXPECT_EQ(Raised([&] {
              Ged_Import(file_, nullptr, file_, DB_GetPath(file_), (dir_ / "no-such.ged").c_str(),
                         1, nullptr, nullptr);
            }),
            kErrGedOpen);
  ErrorClear();
}

TEST_F(GedImportTest, ATextInMemoryNamesTheLastRecordItMade) {
  std::uint32_t record = 0;
  std::int32_t problems = -1;
  std::int32_t result = -1;
  ASSERT_EQ(Raised([&] {
              // Takes the GEDCOM text itself where Ged_Import takes a path, and returns the same
              // number of problems that it stores through the last pointer.
              result = Ged_ImportFile(file_, nullptr, file_, &record, DB_GetPath(file_), kSmall, 1,
                                      nullptr, &problems);
            }),
            0);
  EXPECT_EQ(result, problems);
  EXPECT_EQ(Individuals(), 3u);
  // Families are made after individuals, so the last record of this text is the marriage of F1.
  EXPECT_TRUE(Rec_IsMarriage(file_, record));
  record = 0;
  ASSERT_EQ(Raised([&] {
              Ged_ImportFile(file_, nullptr, file_, &record, DB_GetPath(file_),
                             "0 HEAD\n0 @P@ INDI\n1 NAME D\n0 TRLR\n", 1, nullptr, nullptr);
            }),
            0);
  // The second import adds to the file instead of replacing its contents. The first one made
  // individuals 1 to 3, so the new one is number 4.
  EXPECT_EQ(record, 4u);
}

}  // namespace
