// Field scripts run on the shared test family (John, Mary, their daughter Ann and their
// marriage): the byte format's edge cases as a table, what each operation does by value type,
// and random byte strings that must never read outside the script.
#include "app/familypage/estimate/field_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/records/ind_links.h"
#include "app/records/tests/family_text_fixture.h"
#include "app/store/attachment.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

// Script bytes written by hand: the header, then words and fields as given.
class Bytes {
 public:
  // Writes the four header bytes, version and then a zero that Done later replaces by the length.
  // A case passes another version to get a script that must not run.
  explicit Bytes(std::uint16_t version = kFieldScriptVersion) {
    Word(version);
    Word(0);
  }
  // Low byte first, so 99 becomes the bytes 63 00 in hexadecimal.
  Bytes& Word(std::uint16_t w) {
    bytes_.push_back(std::uint8_t(w));
    bytes_.push_back(std::uint8_t(w >> 8));
    return *this;
  }
  // A field takes four bytes, low word first, which lets a case write a code above 16 bits:
  // 0x10000 + IND_LINE_0 keeps the low word of a real field and has 1 in the high word.
  Bytes& Field(std::uint32_t f) { return Word(std::uint16_t(f)).Word(std::uint16_t(f >> 16)); }
  // A single byte shifts what follows to an odd offset.
  Bytes& Byte(std::uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  // The length word: the bytes so far, or as given.
  std::vector<unsigned char> Done(int length = -1) {
    // Works on a copy, so the builder keeps its zero placeholder. The length counts the header
    // too: one clear is 4 + 2 + 4 = 10 bytes. A given length may be smaller or larger than the
    // real size, which is how the cases announce a wrong one.
    std::vector<unsigned char> out = bytes_;
    Le_Put16(out.data(), kFieldScriptLengthAt,
             std::uint16_t(length < 0 ? int(out.size()) : length));
    return out;
  }

 private:
  std::vector<unsigned char> bytes_;
};

class FieldScriptTest : public FieldTextTest {
 protected:
  // Pass 0 for the record the script is not meant for; the size handed over is the real one,
  // whatever the length word says.
  void Run(std::uint32_t ind, std::uint32_t mrg, const std::vector<unsigned char>& bytes) {
    FieldScript_RunBytes(file_, ind, mrg, bytes.data(), bytes.size());
  }
  std::string Line(std::uint32_t ind, unsigned code) { return Text(ind, 0, code, 0, 0); }
  std::string MrgLine(unsigned code) { return Text(0, mrg_, code, 0, 0); }
  PackedDate Date(std::uint32_t ind, unsigned code) { return Ind_GetFactDate(file_, ind, code); }
};

TEST_F(FieldScriptTest, TheFormatsEdgeCases) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::string place_of_birth;  // John's IND_LINE_0 afterwards
    std::string place_of_death;  // his IND_LINE_1
  };
  // In the odd-offset case the copy starts at byte 5, so a reader that moved on by whole words
  // after 0xFF would miss it. In the case of length 40 just 10 bytes exist, and the move lacks its
  // second operand, so London must stay.
  const Case cases[] = {
      {"a script of version 2 is not run", Bytes(2).Word(kFieldOpClear).Field(IND_LINE_0).Done(),
       "London", ""},
      {"the end word stops the run",
       Bytes().Word(kFieldOpEnd).Word(kFieldOpClear).Field(IND_LINE_0).Done(), "London", ""},
      {"without the end word the run stops at the length",
       Bytes().Word(kFieldOpCopy).Field(IND_LINE_0).Field(IND_LINE_1).Done(), "London", "London"},
      {"a word that is no operation is passed a byte at a time",
       Bytes().Byte(0xFF).Word(kFieldOpCopy).Field(IND_LINE_0).Field(IND_LINE_1).Word(99).Done(),
       "London", "London"},
      {"operands past the length end the run",
       Bytes().Word(kFieldOpClear).Field(IND_LINE_0).Done(5), "London", ""},
      {"a length past the bytes ends the run at the bytes",
       Bytes().Word(kFieldOpMove).Field(IND_LINE_0).Done(40), "London", ""},
      {"a date is not copied into a text line",
       Bytes().Word(kFieldOpCopy).Field(IND_DATE_0).Field(IND_LINE_1).Done(), "London", ""},
      {"a move copies, then empties its source",
       Bytes().Word(kFieldOpMove).Field(IND_LINE_0).Field(IND_LINE_1).Word(kFieldOpEnd).Done(), "",
       "London"},
      {"a move that cannot copy keeps its source",
       Bytes().Word(kFieldOpMove).Field(IND_LINE_0).Field(IND_DATE_1).Done(), "London", ""},
      {"a field of a marriage does nothing on an individual",
       Bytes().Word(kFieldOpCopy).Field(MRG_LINE_0).Field(IND_LINE_1).Done(), "London", ""},
      {"a code wider than 16 bits names no field",
       Bytes().Word(kFieldOpClear).Field(0x10000u + IND_LINE_0).Done(), "London", ""},
  };
  for (const Case& c : cases) {
    // Cases clear and move these lines, so both are set again before each run; otherwise a result
    // would depend on the case before.
    Ind_SetFactLine(file_, john_, IND_LINE_0, u"London");
    Ind_SetFactLine(file_, john_, IND_LINE_1, u"");
    Run(john_, 0, c.bytes);
    EXPECT_EQ(Line(john_, IND_LINE_0), c.place_of_birth) << c.what;
    EXPECT_EQ(Line(john_, IND_LINE_1), c.place_of_death) << c.what;
  }
}

TEST_F(FieldScriptTest, BuiltScriptsOnAnIndividual) {
  FieldScript* script = FieldScript_New();
  EXPECT_EQ(FieldScript_Length(script), 4);
  // The adding calls take the address of the script pointer, so go on with this variable after
  // each call rather than with a copy taken earlier.
  FieldScript_AddOp2(&script, kFieldOpSwap, IND_DATE_0, IND_DATE_1);
  FieldScript_AddOp2(&script, kFieldOpSwap, IND_TITLE, IND_TITLE);
  FieldScript_AddOp(&script, kFieldOpClear, FGS_ADDRESS);
  FieldScript_AddOp(&script, kFieldOpClear, IND_REF_NUM);
  FieldScript_AddOp2(&script, kFieldOpCopy, IND_SOURCE_0, IND_SOURCE_1);
  FieldScript_AddEnd(&script);
  // The header is 4 bytes, an operation with two fields 2 + 4 + 4 = 10, one with a single field 2
  // + 4 = 6 and the end word 2, together 48.
  EXPECT_EQ(FieldScript_Length(script), 4 + 10 + 10 + 6 + 6 + 10 + 2);
  // Gives the copy of IND_SOURCE_0 something to carry over; the counts below expect one citation
  // in both lists.
  ASSERT_TRUE(Citation_SetInd(file_, john_, IND_SOURCE_0, 0, u"Parish register", nullptr, nullptr,
                              nullptr, 0, 0, kCitationListGeneral));
  // Read before the run, because afterwards the two dates have changed places.
  const PackedDate born = Date(john_, IND_DATE_0), died = Date(john_, IND_DATE_1);
  FieldScript_Run(file_, john_, 0, script);
  EXPECT_EQ(Date(john_, IND_DATE_0), died);
  EXPECT_EQ(Date(john_, IND_DATE_1), born);
  // FGS_ADDRESS is one code in the script but stands for a group, so a single clear must empty
  // these seven lines.
  for (unsigned code :
       {IND_STREET_1, IND_STREET_2, IND_CITY, IND_STATE, IND_ZIP, IND_PHONE, IND_EMAIL}) {
    EXPECT_EQ(Line(john_, code), "") << "the address group is cleared: " << code;
  }
  EXPECT_EQ(Line(john_, IND_REF_NUM), "");
  EXPECT_EQ(Citation_CountInd(file_, john_, IND_SOURCE_1, 0, kCitationListGeneral), 1u);
  EXPECT_EQ(Citation_CountInd(file_, john_, IND_SOURCE_0, 0, kCitationListGeneral), 1u);
  // The same script on a marriage changes nothing of John's.
  FieldScript_Run(file_, 0, mrg_, script);
  // A second swap would have put the birth date back, so finding died here still proves that the
  // marriage run left John alone.
  EXPECT_EQ(Date(john_, IND_DATE_0), died);
  FieldScript_Free(script);

  // Clearing citations, the title, the sex and the notes.
  const std::uint32_t note = Attch_New(file_, john_);
  // The note must be linked to John in slot 1, since the clear of FGS_NOTES_IND is checked both on
  // this link and on the note itself.
  Ind_SetAttach(file_, john_, IND_ATTCHS, 1, note);
  Run(john_, 0,
      Bytes()
          .Word(kFieldOpClear)
          .Field(IND_SOURCE_0)
          .Word(kFieldOpClear)
          .Field(IND_TITLE)
          .Word(kFieldOpClear)
          .Field(IND_SEX)
          .Word(kFieldOpClear)
          .Field(FGS_NOTES_IND)
          .Done());
  EXPECT_EQ(Citation_CountInd(file_, john_, IND_SOURCE_0, 0, kCitationListGeneral), 0u);
  // The copied citation outlives the clearing of the list it came from, so the copy does not
  // depend on its source.
  EXPECT_EQ(Citation_CountInd(file_, john_, IND_SOURCE_1, 0, kCitationListGeneral), 1u);
  char16_t title[kTitleCells] = {};
  Ind_GetTitle(file_, john_, IND_TITLE, title);
  EXPECT_EQ(std::u16string(title), u"");
  EXPECT_EQ(Ind_GetSex(file_, john_, IND_SEX), 0u);
  EXPECT_EQ(Ind_GetAttach(file_, john_, IND_ATTCHS, 1), 0u);
  EXPECT_FALSE(Attch_IsAttch(file_, note)) << "the note itself is deleted";
}

TEST_F(FieldScriptTest, MarriageFields) {
  // Gives the marriage a second date that differs from the fixture's 1945, so that the swap can be
  // seen.
  Mrg_SetFactDate(file_, mrg_, MRG_DATE_1, date_low(DateSet(1950, 0, 0, kDateExact)), 0);
  Mrg_SetStatus(file_, mrg_, MRG_STATUS, 3);
  Run(0, mrg_,
      Bytes()
          .Word(kFieldOpSwap)
          .Field(MRG_DATE_0)
          .Field(MRG_DATE_1)
          .Word(kFieldOpSwap)
          .Field(MRG_KIND)
          .Field(MRG_STATUS)  // different value types
          .Word(kFieldOpCopy)
          .Field(MRG_LINE_0)
          .Field(MRG_LINE_2)
          .Done());
  EXPECT_EQ(Mrg_GetFactDate(file_, mrg_, MRG_DATE_0), DateSet(1950, 0, 0, kDateExact));
  EXPECT_EQ(Mrg_GetFactDate(file_, mrg_, MRG_DATE_1), DateSet(1945, 0, 0, kDateExact));
  // Kind 2 and status 3 must both survive: a swap between different value types is passed over,
  // and the copy after it still runs.
  EXPECT_EQ(Mrg_GetKind(file_, mrg_, MRG_KIND), 2);
  EXPECT_EQ(Mrg_GetStatus(file_, mrg_, MRG_STATUS), 3);
  EXPECT_EQ(MrgLine(MRG_LINE_2), "York");
  // Kinds and statuses are cleared to their unknown values; kinds are never swapped.
  Mrg_SetKind(file_, mrg_, MRG_KIND, 2);
  Run(0, mrg_, Bytes().Word(kFieldOpSwap).Field(MRG_KIND).Field(MRG_KIND).Done());
  EXPECT_EQ(Mrg_GetKind(file_, mrg_, MRG_KIND), 2);
  Run(0, mrg_,
      Bytes()
          .Word(kFieldOpClear)
          .Field(MRG_KIND)
          .Word(kFieldOpClear)
          .Field(MRG_STATUS)
          .Word(kFieldOpClear)
          .Field(MRG_LINE_0)
          .Word(kFieldOpClear)
          .Field(MRG_SOURCE_0)
          .Done());
  // A cleared kind reads 1 and a cleared status 7, not 0, so code that tests for a cleared value
  // must not test for zero.
  EXPECT_EQ(Mrg_GetKind(file_, mrg_, MRG_KIND), 1);
  EXPECT_EQ(Mrg_GetStatus(file_, mrg_, MRG_STATUS), 7);
  EXPECT_EQ(MrgLine(MRG_LINE_0), "");
}

TEST_F(FieldScriptTest, RandomBytesNeverReadOutsideTheScript) {
  // The fixed seed gives the same byte strings on each run, so a failure can be repeated.
  std::mt19937 rng(58);
  for (int k = 0; k < 400; ++k) {
    // Exactly as many bytes as drawn, so AddressSanitizer sees any read past them.
    const std::size_t size = rng() % 48;
    std::vector<unsigned char> bytes(size);
    for (unsigned char& b : bytes) b = std::uint8_t(rng());
    // Three in four strings long enough get the right version, since another version is not run
    // and random bytes would rarely get further. The length is drawn from 0 to 63 and can thus
    // exceed the 47 bytes a string has at most.
    if (size >= 4 && rng() % 4 != 0) {
      Le_Put16(bytes.data(), 0, kFieldScriptVersion);
      Le_Put16(bytes.data(), 2, std::uint16_t(rng() % 64));
    }
    // Operation words and field codes the file knows, most of the time.
    for (std::size_t at = 4; at + 2 <= size; at += 2) {
      // About a third of the words become operation words 2 to 6, a third codes from 0 to 339, and
      // the rest stay random. The loop condition keeps an odd last byte from being overwritten by
      // a word.
      if (rng() % 3 == 0)
        Le_Put16(bytes.data(), at, std::uint16_t(2 + rng() % 5));
      else if (rng() % 2 == 0)
        Le_Put16(bytes.data(), at, std::uint16_t(rng() % 340));
    }
    // An empty script still gets a real pointer, but the size passed on stays 0, so even its one
    // byte must not be read.
    auto copy = std::make_unique<unsigned char[]>(size == 0 ? 1 : size);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    // A raised error is an acceptable outcome here and is cleared for the next round. Both runs
    // share the frame, so an error on Ann skips the marriage.
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      // Ann and the marriage are not reset between rounds, so later scripts meet whatever earlier
      // ones left in the fields.
      FieldScript_RunBytes(file_, ann_, 0, copy.get(), size);
      FieldScript_RunBytes(file_, 0, mrg_, copy.get(), size);
    });
    if (code != 0) ErrorClear();
  }
}

}  // namespace
