// Multi-part text chains: which part a field code names, how setting and clearing parts
// rewrite the chain, texts that do not fit, damaged chains, and random part writes checked
// against a list of texts.
#include "app/store/text_chain.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/chain.h"
#include "app/store/tests/support/block_fixture.h"
#include "platform/le_bytes.h"

namespace {

constexpr std::uint16_t kUserLine = 2048 + 6 * 5 + 1;  // the line of user-defined fact 2053

// Parts 0 to 6 take consecutive codes from IND_STREET_1 up; part 7, the e-mail, is reached by a
// code of its own.
std::uint16_t AddressCode(int part) {
  return part == 7 ? IND_EMAIL : static_cast<std::uint16_t>(IND_STREET_1 + part);
}

class TextChainTest : public BlockTest {
 protected:
  // The chain's content as 16-bit units.
  std::u16string Raw(std::uint32_t first) {
    // A reference of 0 must give length 0, since freed chains are read here too. The loop below
    // drops an odd last byte, so 5 bytes give two units.
    const std::uint32_t length = Chain_GetLength(file_, first);
    std::vector<unsigned char> bytes(length);
    if (length > 0) Chain_Read(file_, first, bytes.data(), 0, length);
    std::u16string units;
    for (std::uint32_t i = 0; i + 1 < length; i += 2) units += char16_t(Le_Get16(bytes.data(), i));
    return units;
  }
  // Stores the units just as given, so the caller supplies each part's ending zero; ref begins at
  // 0, which makes the write start a new chain.
  std::uint32_t MakeRaw(const std::u16string& units) {
    std::vector<unsigned char> bytes(units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i) Le_Put16(bytes.data(), 2 * i, units[i]);
    std::uint32_t ref = 0;
    Chain_Write(file_, &ref, bytes.data(), 0, bytes.size(), bytes.size(), IND_STREET_1, 4);
    return ref;
  }
  // The 400 units include the ending zero, so a text of up to 399 can be read; a longer one raises
  // an error instead of being cut.
  std::u16string Get(std::uint32_t first, std::uint16_t fc) {
    char16_t buffer[400];
    return Line_Get(file_, first, fc, buffer, 400);
  }
};

// Keeps zeros inside the text; a plain literal passed as a pointer would stop at the first one.
std::u16string U(std::initializer_list<char16_t> units) { return std::u16string(units); }

TEST_F(TextChainTest, SettingAndClearingPartsRewritesTheChain) {
  struct Case {
    const char* what;
    std::u16string before;
    int part;
    std::u16string text;
    std::u16string after;
  };
  // Each part is its text and a zero, so a, 0, 0, b, 0 holds "a", an empty part and "b". Clearing
  // part 2 there leaves empty parts at the end, and these go too, down to a, 0. An empty part with
  // a text after it must stay, or the later parts would change their numbers.
  const Case cases[] = {
      {"part 3 of an empty chain", u"", 3, u"x", U({0, 0, 0, 'x', 0})},
      {"clearing the last part drops the empty part before it", U({'a', 0, 0, 'b', 0}), 2, u"",
       U({'a', 0})},
      {"clearing the only part frees the chain", U({'a', 0}), 0, u"", u""},
      {"clearing after an empty part 0 frees the chain", U({0, 'b', 0}), 1, u"", u""},
      {"a longer middle part moves the rest", U({'a', 0, 'b', 0, 'c', 0}), 1, u"xyz",
       U({'a', 0, 'x', 'y', 'z', 0, 'c', 0})},
      {"a shorter middle part", U({'a', 0, 'b', 'b', 'b', 0, 'c', 0}), 1, u"y",
       U({'a', 0, 'y', 0, 'c', 0})},
      {"an emptied middle part stays", U({'a', 0, 'b', 0, 'c', 0}), 1, u"", U({'a', 0, 0, 'c', 0})},
      {"an emptied first part stays", U({'a', 0, 'b', 0}), 0, u"", U({0, 'b', 0})},
      {"a missing part set empty changes nothing", U({'a', 0}), 5, u"", U({'a', 0})},
      {"appended after the missing parts", U({'a', 0}), 3, u"de", U({'a', 0, 0, 0, 'd', 'e', 0})},
      {"the same length", U({'a', 0, 'b', 0}), 0, u"z", U({'z', 0, 'b', 0})},
  };
  for (const Case& c : cases) {
    // An empty chain is the reference 0, not a chain of length 0, both going in and, as checked
    // below, coming out.
    std::uint32_t ref = c.before.empty() ? 0 : MakeRaw(c.before);
    Line_Set(file_, 4, &ref, AddressCode(c.part), c.text.c_str());
    EXPECT_EQ(Raw(ref), c.after) << c.what;
    EXPECT_EQ(ref == 0, c.after.empty()) << c.what;
    EXPECT_EQ(Get(ref, AddressCode(c.part)), c.text) << c.what;
    Chain_FreeIfAny(file_, &ref);
  }
  EXPECT_EQ(BlockProblems(), "");
}

TEST_F(TextChainTest, FieldCodesNameTheirPartAndNewBlocksTakePartZerosCode) {
  std::uint32_t ref = 0;
  Line_Set(file_, 6, &ref, IND_EMAIL, u"someone@example.org");
  EXPECT_EQ(Line_GetLength(file_, ref, IND_EMAIL), 19);
  // The e-mail is part 7, so seven empty parts of one zero each stand before it.
  EXPECT_EQ(Raw(ref).substr(0, 7), std::u16string(7, u'\0'));
  EXPECT_EQ(TypeOf(ref), IND_STREET_1);
  Line_Set(file_, 6, &ref, IND_CITY, u"Springfield");
  EXPECT_EQ(Get(ref, IND_CITY), u"Springfield");
  EXPECT_EQ(Get(ref, IND_EMAIL), u"someone@example.org");
  EXPECT_EQ(Get(ref, IND_ZIP), u"");
  EXPECT_EQ(Line_GetLength(file_, ref, IND_PHONE), 0);
  for (std::uint32_t n : Links(ref)) EXPECT_EQ(TypeOf(n), IND_STREET_1);

  // A user-defined fact's code names part 0 of its own chain, typed as the caller says.
  std::uint32_t user = 0;
  Line_Set(file_, 6, &user, FACTREF_OTHER, u"Boston");
  EXPECT_EQ(Raw(user), u"Boston" + U({0}));
  EXPECT_EQ(TypeOf(user), FACTREF_OTHER);
  EXPECT_EQ(Get(user, kUserLine), u"Boston");

  // The copy holds the city alone but keeps it as part 2 behind two empty parts, so the same field
  // code still finds it.
  const std::uint32_t copy = Text_CopyPart(file_, ref, IND_CITY, 9);
  EXPECT_EQ(Raw(copy), U({0, 0}) + u"Springfield" + U({0}));
  EXPECT_EQ(U32At(copy, kBlockOwner), 9u);
  EXPECT_EQ(Text_CopyPart(file_, 0, IND_CITY, 9), 0u);
}

TEST_F(TextChainTest, TextsThatDoNotFitRaiseTheirOwnError) {
  std::uint32_t ref = 0;
  Text_SetNarrow(file_, 4, &ref, ATTCH_CATEGORY, "hello");
  char narrow[8];
  EXPECT_STREQ(Text_GetBounded(file_, ref, ATTCH_CATEGORY, narrow, 6), "hello");
  EXPECT_STREQ(Text_GetBounded(file_, ref, ATTCH_DESCRIPTION, narrow, 6), "");
  // Five characters need six places with the ending zero, so 6 above is just enough and 5 is one
  // short. The size passed is what counts: wide has six places and is still refused at 5.
  EXPECT_EQ(Raised([&] { Text_GetBounded(file_, ref, ATTCH_CATEGORY, narrow, 5); }),
            kErrTextTooLong);
  char16_t wide[6];
  EXPECT_EQ(Raised([&] { Line_Get(file_, ref, ATTCH_CATEGORY, wide, 5); }), kErrTextTooLong);

  const std::string longest(kMaxNarrowText, 'w');
  Text_SetNarrow(file_, 4, &ref, ATTCH_CAPTION, longest.c_str());
  EXPECT_EQ(Line_GetLength(file_, ref, ATTCH_CAPTION), int(kMaxNarrowText));
  const std::u16string before = Raw(ref);
  EXPECT_EQ(Raised([&] { Text_SetNarrow(file_, 4, &ref, ATTCH_CAPTION, (longest + "w").c_str()); }),
            kErrTextTooLong);
  EXPECT_EQ(Raw(ref), before);
}

TEST_F(TextChainTest, ATextThatWouldPassTheLongestChainIsRefused) {
  const std::u16string big(32000, u'b');
  std::uint32_t ref = 0;
  Line_Set(file_, 4, &ref, IND_STREET_1, big.c_str());
  const std::u16string extra(1000, u'e');
  const std::uint32_t used = Used();
  // The first part takes 32,001 units with its zero and the new one 1,001, so the chain would need
  // 66,004 bytes. Replacing the first part by 33,000 characters needs 66,002. Both pass 65,534,
  // and neither attempt may change the number of blocks used.
  EXPECT_EQ(Raised([&] { Line_Set(file_, 4, &ref, IND_STREET_2, extra.c_str()); }),
            kErrChainTooLong);
  EXPECT_EQ(Raised([&] { Line_Set(file_, 4, &ref, IND_STREET_1, (big + extra).c_str()); }),
            kErrChainTooLong);
  EXPECT_EQ(Used(), used);
  EXPECT_EQ(Line_GetLength(file_, ref, IND_STREET_1), 32000);
  // The largest that fits: 65,534 bytes, one part of 32,766 characters.
  const std::u16string most(32766, u'm');
  Line_Set(file_, 4, &ref, IND_STREET_1, most.c_str());
  EXPECT_EQ(Chain_GetLength(file_, ref), 65534u);
}

TEST_F(TextChainTest, AChainThatIsNotWholeTextsIsReadButNotChanged) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::u16string part0, part1;
  };
  // In the first row the lone byte of b is half a unit and is ignored, so part 1 reads empty. In
  // the second, b is a whole unit and the chain's end serves as its ending.
  const Case cases[] = {
      {"odd length", {'a', 0, 0, 0, 'b'}, u"a", u""},
      {"last part unended", {'a', 0, 0, 0, 'b', 0}, u"a", u"b"},
  };
  for (const Case& c : cases) {
    std::uint32_t ref = 0;
    Chain_Write(file_, &ref, c.bytes.data(), 0, c.bytes.size(), c.bytes.size(), IND_STREET_1, 4);
    EXPECT_EQ(Get(ref, IND_STREET_1), c.part0) << c.what;
    EXPECT_EQ(Get(ref, IND_STREET_2), c.part1) << c.what;
    EXPECT_EQ(Raised([&] { Line_Set(file_, 4, &ref, IND_STREET_1, u"z"); }), kErrDbBadRecord)
        << c.what;
  }
}

TEST_F(TextChainTest, RandomPartWritesReadAsAListOfTexts) {
  std::mt19937 rng(11);
  // Three chains grow and shrink by turns in one file, so a write that spoils a neighbour's blocks
  // shows when that chain is next drawn.
  std::uint32_t refs[3] = {};
  std::vector<std::u16string> model[3];
  for (int op = 0; op < 600; ++op) {
    const int c = static_cast<int>(rng() % 3);
    const int part = static_cast<int>(rng() % 8);
    const int length = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % 70);
    std::u16string text;
    for (int i = 0; i < length; ++i) text += char16_t(u'A' + (rng() % 26));
    Line_Set(file_, 4, &refs[c], AddressCode(part), text.c_str());
    auto& parts = model[c];
    if (part < int(parts.size())) {
      parts[part] = text;
      // Only clearing the last part trims: "a", "", "b" loses two entries when part 2 goes, while
      // clearing a middle part leaves an empty one.
      if (text.empty() && part == int(parts.size()) - 1) {
        while (!parts.empty() && parts.back().empty()) parts.pop_back();
      }
    } else if (!text.empty()) {
      // resize fills the gap with empty texts: "a" with part 3 set becomes four entries, the
      // middle two empty. An empty text past the end adds nothing.
      parts.resize(part);
      parts.push_back(text);
    }
    std::u16string raw;
    for (const auto& p : parts) raw += p + U({0});
    ASSERT_EQ(Raw(refs[c]), raw) << "op " << op;
    for (int p = 0; p < 8; ++p) {
      ASSERT_EQ(Get(refs[c], AddressCode(p)), p < int(parts.size()) ? parts[p] : u"")
          << "op " << op << " part " << p;
    }
  }
  EXPECT_EQ(BlockProblems(), "");
}

}  // namespace
