// The checks of texts typed for a CD search, as a table over every field type: how a text is
// normalised or rewritten, and which message refuses it or which question is asked (the user's
// answers scripted), in the real frame with a family file whose Soundex preference they read.
#include "app/kithseekcd/engine/srch_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/message_box.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::uint32_t kName = 0x10000, kFive = 0x20003, kId = 0x40004, kRegion = 0x5000D,
                        kDate = 0x60008, kPositive = 0x80001, kNumberA = 0x90002,
                        kPlain = 0x30000;

class SrchEntryTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    MakeFile(Path("Search.gvx"), 3);
    OpenFile(Path("Search.gvx"));
    boxes_.clear();
  }
  struct Outcome {
    bool accepted;
    std::string text;
    std::vector<std::string> boxes;
  };
  Outcome Check(std::uint32_t type, const char* typed, std::vector<int> answers = {}) {
    boxes_.clear();
    answers_.assign(answers.begin(), answers.end());
    char buffer[kSrchRowTextSize] = {};
    std::snprintf(buffer, sizeof buffer, "%s", typed);
    char* text = buffer;
    const bool accepted = SrchEntry_CheckText(frame_, State().current.file, type, &text);
    return {accepted, text, boxes_};
  }
  static std::vector<std::string> Said(std::vector<unsigned> ids) {
    std::vector<std::string> texts;
    for (unsigned id : ids) texts.emplace_back(String_Load(id));
    return texts;
  }
};

TEST_F(SrchEntryTest, EachFieldTypeNormalisesAcceptsOrRefusesItsText) {
  struct Case {
    std::uint32_t type;
    const char* typed;
    std::vector<int> answers;
    bool accepted;
    const char* text;  // the row's text afterwards
    std::vector<unsigned> said;
  } cases[] = {
      // Blanks: none around, one between, for every type (a type without a check too).
      {kName, "   John    Smith  ", {}, true, "John Smith", {}},
      {kPlain, "  a   b ", {}, true, "a b", {}},
      {kName, "    ", {}, true, "", {}},
      // Names.
      {kName, "1234", {}, false, "1234", {kSrchNoLetters}},
      {kName, "Smith 3", {IDYES}, true, "Smith 3", {kSrchNameDigit}},
      {kName, "Smith 3", {IDNO}, false, "Smith 3", {kSrchNameDigit}},
      {kName, "Sm#th", {}, false, "Sm#th", {kSrchBadChar}},
      {kName, "*mith", {IDNO}, false, "*mith", {kSrchWildcardLead}},
      {kName, "*mith", {IDYES}, true, "*mith", {kSrchWildcardLead}},
      {kName, "Smi*th", {}, true, "Smi*th", {}},
      {kName, "M\xfcller", {}, true, "M\xfcller", {}},
      {kName, ".", {}, false, ".", {kSrchNothing}},
      // Nine-digit identifiers.
      {kId, "123456789", {}, true, "123456789", {}},
      {kId, "123-45-6789", {}, true, "123-45-6789", {}},
      {kId, "123 45 6789", {}, true, "123 45 6789", {}},
      {kId, "123/45/6789", {}, false, "123/45/6789", {kSrchIdSeparator}},
      {kId, "123-456789", {}, false, "123-456789", {kSrchIdForm}},
      {kId, "12345678", {}, false, "12345678", {kSrchIdForm}},
      {kId, "123-45-678*", {}, false, "123-45-678*", {kSrchIdWildcard}},
      // Region codes: upper-cased, a code replaced by the stored one, a unique start of a name
      // by its code.
      {kRegion, "ny", {}, true, "NY", {}},
      {kRegion, "zz", {}, false, "ZZ", {kSrchRegionCode}},
      {kRegion, "Wyo", {}, true, "WY", {}},
      {kRegion, "new y", {}, true, "NY", {}},
      {kRegion, "new", {}, false, "NEW", {kSrchRegionName}},
      {kRegion, "Xanadu", {}, false, "XANADU", {kSrchRegionName}},
      {kRegion, "N3", {}, false, "N3", {kSrchRegionChar}},
      {kRegion, "N*", {}, false, "N*", {kSrchRegionWildcard}},
      // Five digits, positive numbers, numbers with an optional A.
      {kFive, "84101", {}, true, "84101", {}},
      {kFive, "8410", {}, false, "8410", {kSrchFiveDigitsLength}},
      {kFive, "8410a", {}, false, "8410a", {kSrchFiveDigitsChar}},
      {kPositive, "0", {}, false, "0", {kSrchPositiveZero}},
      {kPositive, "12x", {}, false, "12x", {kSrchPositiveChar}},
      {kPositive, "0012", {}, true, "0012", {}},
      {kNumberA, "00", {}, false, "00", {kSrchNumberAZero}},
      {kNumberA, "12a", {}, true, "12a", {}},
      {kNumberA, "12A", {}, true, "12A", {}},
      {kNumberA, "12ab", {}, false, "12ab", {kSrchNumberAForm}},
      {kNumberA, "1a2", {}, false, "1a2", {kSrchNumberAForm}},
      {kNumberA, "1*", {}, false, "1*", {kSrchNumberAWildcard}},
      // Dates: written back in the file's date format; the short month alone is the month.
      {kDate, "dec", {}, true, "December", {}},
      {kDate, "Dec 1850", {}, true, "December 1850", {}},
      {kDate, "3 MAR 1851", {}, true, "March 3, 1851", {}},
      {kDate, "18*", {}, false, "18*", {kSrchDateWildcard}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " as " + std::to_string(c.type >> 16));
    const Outcome o = Check(c.type, c.typed, c.answers);
    EXPECT_EQ(o.accepted, c.accepted);
    EXPECT_EQ(o.text, c.text);
    ASSERT_EQ(o.boxes.size(), c.said.size());
    for (std::size_t k = 0; k < c.said.size(); ++k) EXPECT_TRUE(Says(o.boxes[k], c.said[k]));
  }
}

TEST_F(SrchEntryTest, AWildcardInANameIsRefusedWhileNamesMatchBySound) {
  Prefs_SetSoundexCdSearch(State().current.file, -1);
  const Outcome o = Check(kName, "Sm?th");
  EXPECT_FALSE(o.accepted);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_TRUE(Says(o.boxes[0], kSrchSoundexWildcard));
  Prefs_SetSoundexCdSearch(State().current.file, 0);
  EXPECT_TRUE(Check(kName, "Sm?th").accepted);
}

TEST_F(SrchEntryTest, RefusedCharactersAreThoseNoSearchTakes) {
  std::string accepted;
  for (int c = 1; c < 256; ++c) {
    if (!SrchEntry_IsBadChar(static_cast<unsigned char>(c))) accepted += static_cast<char>(c);
  }
  // Letters of the code page (with its accented letters), digits and the seven marks.
  for (const char* kept : {"azAZ09", " '*,-.?", "\xc0\xdd\xe0\xfd\x8a\x9a"}) {
    for (const char* p = kept; *p != 0; ++p) {
      EXPECT_NE(accepted.find(*p), std::string::npos) << static_cast<int>(*p & 0xFF);
    }
  }
  for (const char* bad : {"#", "/", ";", "_", "\t", "\xa7", "\xbf"}) {
    EXPECT_TRUE(SrchEntry_IsBadChar(static_cast<unsigned char>(bad[0]))) << bad;
  }
}

}  // namespace
