// Composing relationship codes and hashing them to the text library's ids, checked against the
// library's own table and an independent computation of the hash in Debian's Python.
#include "app/relationship/relationship_code.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/relationship/relation_text.h"
#include "platform/win/child_process.h"
#include "platform/win/tests/support/removed_after.h"
#include "reltext/reltext.h"

namespace {

// The code table further down writes a plain 0 for the spouse of a blood relative, which is the
// same value as kUnknown.
constexpr unsigned kMale = 1, kFemale = 2, kUnknown = 0;

// The individual is fixed at 1, because the cases differ only in steps, link and half. The link
// and the half mark share one flags field, so both are ORed into it.
RelationPath Path(int up, int down, int link = kLinkBlood, bool half = false) {
  return RelationPath{1, static_cast<std::uint8_t>(up), static_cast<std::uint8_t>(down),
                      static_cast<std::uint16_t>(link | (half ? kPathHalf : 0))};
}

std::string Phrase(const RelationCodeResult& r) {
  char text[kRelationTextSize];
  // The formatter takes ordinal, degree, removed, while the Case table lists ordinal, removed,
  // degree. All three are numbers, so a swap would still compile; a 3rd cousin twice removed goes
  // in as 3, 9, 2.
  Relation_FormatPhrase(r.text_id, text, r.ordinal, r.degree, r.removed);
  return text;
}

// The generator's listing of the text library: code to id, for every hashed entry.
std::map<RelationshipCode, std::uint16_t> LibraryCodes() {
  std::map<RelationshipCode, std::uint16_t> codes;
  std::ifstream listing(GVX_RELTEXT_LISTING);
  std::string code, id;
  // A listing that cannot be opened gives an empty map rather than an error here, so callers have
  // to notice the missing entries themselves.
  while (listing >> code >> id) {
    std::string text;
    // The rest of the line has to be consumed, or the words of the text would be read as the next
    // code and id.
    std::getline(listing, text);
    // A "-" stands where an entry has no code, and such entries are left out. Codes are
    // hexadecimal, ids decimal.
    if (code != "-") codes[std::stoul(code, nullptr, 16)] = std::stoul(id);
  }
  return codes;
}

// Every code Rel_Code composes over paths up to eight generations each way, every link kind,
// half or not, every sex of the three people, marriage kinds 2, 3 and 4, ended or not.
std::set<RelationshipCode> ComposedCodes() {
  // The loops make 78,732 calls, and many inputs compose the same code; the set keeps each code
  // once.
  std::set<RelationshipCode> codes;
  for (int up = 0; up <= 8; ++up) {
    for (int down = 0; down <= 8; ++down) {
      for (int link = 0; link <= 2; ++link) {
        for (bool half : {false, true}) {
          for (unsigned described : {kMale, kFemale, kUnknown}) {
            for (unsigned spouse : {kMale, kFemale, kUnknown}) {
              for (unsigned reference : {kMale, kFemale, kUnknown}) {
                for (int kind : {2, 3, 4}) {
                  for (bool ended : {false, true}) {
                    // Only a marriage of kind 2 that has not ended counts as direct; kinds 3 and 4
                    // never do.
                    const bool direct = !ended && kind == 2;
                    const bool in_law = up <= 1 && down == 1 && direct;
                    // The term is the sex that picks the relationship word. Over link 1 the word
                    // normally names the spouse: for the ex-wife of the brother it is "brother",
                    // so the male spouse decides. A direct marriage to a child or sibling (down 1,
                    // up 0 or 1) gives an in-law word for the described person instead, as in
                    // "Son-in-law".
                    const unsigned term = link == 1 && !in_law ? spouse : described;
                    codes.insert(Rel_Code(Path(up, down, link, half), described, spouse, reference,
                                          term, ended, kind, direct)
                                     .code);
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return codes;
}

TEST(RelationshipCodeTest, HashAgreesWithTheLibraryAndAnIndependentComputation) {
  const std::map<RelationshipCode, std::uint16_t> library = LibraryCodes();
  // Without this stop an empty or shortened listing would let the loop below pass with little or
  // nothing checked.
  ASSERT_EQ(library.size(), 2762u);
  std::set<std::uint16_t> ids;
  for (const auto& [code, id] : library) {
    ASSERT_EQ(Rel_CodeToTextId(code), id) << std::hex << code;
    // The bound holds for the library's codes, not for every input: code 0 hashes to 0.
    EXPECT_GT(id, 54);
    ids.insert(id);
  }
  // Equal sizes mean that no two library codes share an id. The hash itself does not promise this,
  // since 384 and 385 both give 384.
  EXPECT_EQ(ids.size(), library.size());

  // Codes from the library, from composition and from the edges of the arithmetic, hashed again
  // by Python.
  std::set<RelationshipCode> codes = ComposedCodes();
  for (const auto& entry : library) codes.insert(entry.first);
  // These include both sides of the 16-bit limit and of the sign bit, where narrowed or signed
  // arithmetic would give another result.
  for (RelationshipCode code :
       {0u, 1u, 384u, 385u, 65535u, 65536u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    codes.insert(code);
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const RemovedAfter in_file((folder / "relationship_codes.txt").string());
  const RemovedAfter out_file((folder / "relationship_ids.txt").string());
  const std::string &in = in_file.path(), &out = out_file.path();
  {
    // The inner block closes the stream, so the whole list is on disk before Python opens it.
    std::ofstream file(in);
    for (RelationshipCode code : codes) file << std::hex << code << "\n";
  }
  const std::string script = std::string(GVX_SOURCE_DIR) + "/app/relationship/tests/hash_oracle.py";
  ASSERT_EQ(run_program_and_wait("/usr/bin/python3", {"/usr/bin/python3", script, in, out}, 60000),
            0);
  std::ifstream answers(out);
  std::string code;
  // Read wider than an id, so that an answer above 65535 fails the comparison instead of failing
  // the read and ending the loop.
  unsigned id = 0;
  std::size_t answered = 0;
  while (answers >> code >> id) {
    const RelationshipCode c = std::stoul(code, nullptr, 16);
    ASSERT_EQ(Rel_CodeToTextId(c), id) << code;
    ++answered;
  }
  // The loop ends quietly at the first line it cannot parse, so only this count shows that Python
  // answered for every code.
  EXPECT_EQ(answered, codes.size());
}

// Fixed pairs that need neither the listing nor Python. Some codes return in the phrase table,
// such as 0x0400000A for "Brother" and 0x10400004 for "Son-in-law".
TEST(RelationshipCodeTest, HashExamples) {
  const struct {
    RelationshipCode code;
    std::uint16_t id;
  } cases[] = {
      {0x0400000A, 44928}, {0x0880010A, 13798}, {0x10400004, 43221},
      {0x0610000D, 509},   {0x04041000, 48672}, {0, 0},
      {384, 384},          {385, 384},          {0x4000004, 44922},
      {0x8000100, 24557},
  };
  for (const auto& c : cases) EXPECT_EQ(Rel_CodeToTextId(c.code), c.id) << std::hex << c.code;
}

// Every code the composition can give is one the library has a text for: a path never reads as
// nothing because the two sides disagree on a bit.
TEST(RelationshipCodeTest, EveryComposedCodeHasAText) {
  const std::map<RelationshipCode, std::uint16_t> library = LibraryCodes();
  for (RelationshipCode code : ComposedCodes()) {
    // The check runs one way only: the library may hold codes that the loops never compose.
    EXPECT_TRUE(library.count(code) != 0) << std::hex << code;
  }
}

TEST(RelationshipCodeTest, CodesNumbersAndPhrases) {
  struct Case {
    const char* what;
    RelationPath path;
    unsigned described, spouse, reference, term;
    bool ended;
    int kind;
    // The codes are written out so that a changed bit shows. In these cases 0x04000000 marks
    // blood, 0x08000000 the reference's marriage and 0x10000000 the described's; 0x00400000 goes
    // with in-law words and 0x00800000 with "of the" phrases. A half sister is 0x0400000B plus
    // 0x01000000.
    RelationshipCode code;
    // In these cases the degree is up plus down, less one when both are above zero: 4 up and 6
    // down give 9. For cousins the ordinal is the smaller count less one, here 3, and removed is
    // the difference, 2. For direct descendants from great-grandchildren on, the ordinal is down
    // less two.
    int ordinal, removed, degree;
    const char* phrase;
  };
  const Case cases[] = {
      {"self, female", Path(0, 0), kFemale, 0, kFemale, kFemale, false, 2, 0x04000002, 0, 0, 0,
       "Self"},
      {"brother", Path(1, 1), kMale, 0, kMale, kMale, false, 2, 0x0400000A, 0, 0, 1, "Brother"},
      {"half sister", Path(1, 1, kLinkBlood, true), kFemale, 0, kMale, kFemale, false, 2,
       0x0500000B, 0, 0, 1, "Half sister"},
      {"great-grandson", Path(0, 3), kMale, 0, kMale, kMale, false, 2, 0x04100010, 1, 0, 3,
       "Great-grandson"},
      {"2nd great-grandson", Path(0, 4), kMale, 0, kMale, kMale, false, 2, 0x06100010, 2, 0, 4,
       "2nd great-grandson"},
      {"great-granddaughter skips 0x11", Path(0, 3), kFemale, 0, kMale, kFemale, false, 2,
       0x04100012, 1, 0, 3, "Great-granddaughter"},
      {"grandfather", Path(2, 0), kMale, 0, kMale, kMale, false, 2, 0x0400000D, 0, 0, 2,
       "Grandfather"},
      {"2nd great-grandfather", Path(4, 0), kMale, 0, kMale, kMale, false, 2, 0x0610000D, 2, 0, 4,
       "2nd great-grandfather"},
      {"grandaunt", Path(3, 1), kFemale, 0, kMale, kFemale, false, 2, 0x0400001B, 0, 0, 3,
       "Grandaunt"},
      {"great-grandniece/nephew", Path(1, 4), kUnknown, 0, kMale, kUnknown, false, 2, 0x0410001F, 1,
       0, 4, "Great-grandniece/nephew"},
      {"1st cousin", Path(2, 2), kMale, 0, kMale, kMale, false, 2, 0x04001000, 1, 0, 3,
       "1st cousin"},
      {"3rd cousin twice removed", Path(4, 6), kFemale, 0, kMale, kFemale, false, 2, 0x04022000, 3,
       2, 9, "3rd cousin twice removed"},
      {"2nd cousin 6 times removed", Path(3, 9), kMale, 0, kMale, kMale, false, 2, 0x04041000, 2, 6,
       11, "2nd cousin 6 times removed"},
      {"wife: the reference's own marriage", Path(0, 0, kLinkReferenceMarriage), kFemale, kFemale,
       kMale, kFemale, false, 2, 0x08000200, 0, 0, 0, "Wife"},
      {"husband: the described's own marriage", Path(0, 0, kLinkDescribedMarriage), kMale, kFemale,
       kFemale, kFemale, false, 2, 0x10000100, 0, 0, 0, "Husband"},
      {"brother-in-law, the sister's husband", Path(1, 1, kLinkDescribedMarriage), kMale, kFemale,
       kMale, kMale, false, 2, 0x1040000A, 0, 0, 1, "Brother-in-law"},
      {"ex-wife of the brother", Path(1, 1, kLinkDescribedMarriage), kFemale, kMale, kMale, kMale,
       true, 2, 0x1080070A, 0, 0, 1, "Ex-wife of the brother"},
      {"son-in-law", Path(0, 1, kLinkDescribedMarriage), kMale, kFemale, kMale, kMale, false, 2,
       0x10400004, 0, 0, 1, "Son-in-law"},
      {"father-in-law", Path(1, 0, kLinkReferenceMarriage), kMale, kFemale, kMale, kMale, false, 2,
       0x08400007, 0, 0, 1, "Father-in-law"},
      {"father of the partner", Path(1, 0, kLinkReferenceMarriage), kMale, kFemale, kMale, kMale,
       false, 4, 0x08800507, 0, 0, 1, "Father of the partner"},
      {"brother-in-law, the husband's brother", Path(1, 1, kLinkReferenceMarriage), kMale, kMale,
       kFemale, kMale, false, 2, 0x0840000A, 0, 0, 1, "Brother-in-law"},
      {"sister of the ex-husband", Path(1, 1, kLinkReferenceMarriage), kFemale, kMale, kFemale,
       kFemale, true, 2, 0x0880060B, 0, 0, 1, "Sister of the ex-husband"},
      {"cousin of the friend", Path(2, 3, kLinkReferenceMarriage), kMale, kFemale, kMale, kMale,
       false, 3, 0x08811400, 1, 1, 4, "1st cousin once removed of the friend"},
      {"husband of the 1st cousin", Path(2, 2, kLinkDescribedMarriage), kMale, kFemale, kFemale,
       kFemale, false, 2, 0x10801100, 1, 0, 3, "Husband of the 1st cousin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // For kinds 2, 3 and 4 this agrees with the rule in ComposedCodes.
    const bool direct = !c.ended && c.kind != 3 && c.kind != 4;
    const RelationCodeResult r =
        Rel_Code(c.path, c.described, c.spouse, c.reference, c.term, c.ended, c.kind, direct);
    EXPECT_EQ(r.code, c.code) << std::hex << r.code;
    // Hashing the expected code, not r.code, keeps this check independent of the code that was
    // returned.
    EXPECT_EQ(r.text_id, Rel_CodeToTextId(c.code));
    EXPECT_EQ(r.ordinal, c.ordinal);
    EXPECT_EQ(r.removed, c.removed);
    EXPECT_EQ(r.degree, c.degree);
    EXPECT_EQ(Phrase(r), c.phrase);
  }
}

TEST(RelationshipCodeTest, BitGroups) {
  EXPECT_EQ(Rel_GreatFlags(0), 0u);
  EXPECT_EQ(Rel_GreatFlags(1), kRelGreat);
  // Any count above one sets the same two flags; the number itself travels in the ordinal, as in
  // "2nd great-grandson".
  EXPECT_EQ(Rel_GreatFlags(7), kRelGreat | kRelGreats);
  EXPECT_EQ(Rel_CousinBits(2, 0, kFemale), 0x2000u);
  EXPECT_EQ(Rel_CousinBits(2, 3, kUnknown), 0x33000u);
  // Removal is counted in steps of 0x10000 and stops at 4, so 9 gives 0x40000. Six times removed
  // has the same bits, and the phrase takes its number from the removed field.
  EXPECT_EQ(Rel_CousinBits(1, 9, kMale), 0x41000u);
  EXPECT_EQ(Rel_CousinBits(0, 2, kMale), 0x1000u);  // no degree, no removal
  // The sexes come in opposite order for the two sides: here the third argument tells husband
  // (0x100) from wife, while in Rel_SpouseSideOfDescribed the second does.
  EXPECT_EQ(Rel_SpouseSideOfReference(2, kFemale, kMale, false), 0x100u);
  EXPECT_EQ(Rel_SpouseSideOfReference(2, kMale, kFemale, true), 0x700u);
  // Two partners of the same sex get 0x300 instead of the husband's 0x100.
  EXPECT_EQ(Rel_SpouseSideOfReference(2, kMale, kMale, false), 0x300u);
  // Kind 3 outweighs the sexes: the same pair in an ended marriage of kind 2 gives 0x700.
  EXPECT_EQ(Rel_SpouseSideOfReference(3, kMale, kFemale, true), 0x900u);
  EXPECT_EQ(Rel_SpouseSideOfDescribed(4, kMale, kFemale, false), 0x500u);
  EXPECT_EQ(Rel_SpouseSideOfDescribed(2, kMale, kFemale, true), 0x600u);
  EXPECT_EQ(Rel_SpouseSideOfDescribed(2, kFemale, kMale, false), 0x200u);
  // With the deciding sex unknown, an ended marriage has its own value, apart from 0x600 and
  // 0x700.
  EXPECT_EQ(Rel_SpouseSideOfDescribed(2, kUnknown, kMale, true), 0x800u);
}

}  // namespace
