/*
 * Exercises the growable string through its functions and its open fields, checking block size as
 * well as text. Each test starts with two initialised, blockless strings and compares contents
 * through a helper that tells a null block from an empty text. The capacity rule set out in the
 * first test, ten times (n / 10 + 1) plus one, explains the capacities expected in the later ones.
 */
#include "app/store/dyn_str.h"

#include <cstring>
#include <string>

#include "app/store/tests/support/store_test.h"
#include "wrapper/memory.h"

namespace {

class DynStrTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    DynStr_Init(&s_);
    DynStr_Init(&t_);
  }
  void TearDown() override {
    DynStr_Free(&s_);
    DynStr_Free(&t_);
    StoreTest::TearDown();
  }
  // Reads up to the terminator and ignores the stored length, so a comparison through it also
  // shows that the text was terminated correctly.
  std::string Text(const DynStr& s) { return s.text_ ? std::string(s.text_) : "<null>"; }

  DynStr s_;
  DynStr t_;
};

TEST_F(DynStrTest, CapacityIsTheNextMultipleOfTenPlusOne) {
  struct Case {
    std::uint32_t n;
    std::uint32_t capacity;
  };
  // The order matters: 0 follows 20, so the last case also shows that a grow to a smaller size
  // cuts the block from 31 back to 11.
  for (const Case& c :
       {Case{1, 11}, Case{9, 11}, Case{10, 21}, Case{19, 21}, Case{20, 31}, Case{0, 11}}) {
    DynStr_Grow(&s_, c.n);
    EXPECT_EQ(s_.capacity_, c.capacity) << c.n;
  }

  // Grown a character at a time: 11 up to length 10, 21 from length 11.
  DynStr_Empty(&s_);
  for (int i = 1; i <= 11; ++i) {
    DynStr_AppendChar(&s_, static_cast<char>('a' + i - 1));
    EXPECT_EQ(s_.capacity_, i <= 10 ? 11u : 21u) << i;
  }
  EXPECT_EQ(Text(s_), "abcdefghijk");

  // Set of ten characters takes 21 at once, and the next character needs no new block.
  DynStr_Set(&t_, "abcdefghij");
  EXPECT_EQ(t_.capacity_, 21u);
  const char* block = DynStr_Text(&t_);
  DynStr_AppendChar(&t_, 'k');
  EXPECT_EQ(DynStr_Text(&t_), block);
  EXPECT_EQ(DynStr_Length(&t_), 11u);
}

TEST_F(DynStrTest, EmptyTextsLeaveANewStringWithoutABlock) {
  DynStr_Set(&s_, "");
  DynStr_Append(&s_, "");
  EXPECT_EQ(DynStr_Text(&s_), nullptr);
  EXPECT_EQ(DynStr_Length(&s_), 0u);

  DynStr_Set(&s_, "abc");
  // Unlike the first Set of an empty text, this one finds a block and keeps it, leaving "" rather
  // than null.
  DynStr_Set(&s_, "");
  EXPECT_EQ(Text(s_), "");
  EXPECT_EQ(s_.capacity_, 11u);

  DynStr_Empty(&s_);
  EXPECT_EQ(DynStr_Text(&s_), nullptr);
  EXPECT_EQ(s_.capacity_, 0u);
}

TEST_F(DynStrTest, CopiesAppendsAndConcatenation) {
  DynStr_InitText(&s_, "abc");
  DynStr_SetN(&t_, "defgh", 2);
  EXPECT_EQ(Text(t_), "de");
  DynStr_AppendDyn(&s_, &t_);
  DynStr_AppendN(&s_, "xyz", 1);
  EXPECT_EQ(Text(s_), "abcdex");

  DynStr copy;
  DynStr_InitCopy(&copy, &s_);
  EXPECT_EQ(Text(copy), "abcdex");
  EXPECT_NE(DynStr_Text(&copy), DynStr_Text(&s_));
  // TearDown frees only the two members, so a local string has to be freed here.
  DynStr_Free(&copy);

  DynStr_Concat(&t_, &s_, "!");
  EXPECT_EQ(Text(t_), "abcdex!");
  DynStr_Concat(&s_, &s_, "?");
  EXPECT_EQ(Text(s_), "abcdex?");

  // A string appended to itself, across a new block.
  DynStr_Set(&s_, "0123456789");
  DynStr_AppendDyn(&s_, &s_);
  // The source lies inside the target: offset 15 of the twenty characters is "56789". The
  // resulting 25 characters exceed the 21 bytes taken for the first ten, so the text must survive
  // a change of block.
  DynStr_Append(&s_, DynStr_Text(&s_) + 15);
  EXPECT_EQ(Text(s_), "0123456789012345678956789");
  DynStr_Assign(&s_, &s_);
  DynStr_Set(&s_, DynStr_Text(&s_) + 20);
  EXPECT_EQ(Text(s_), "56789");
}

TEST_F(DynStrTest, BufferWrittenDirectly) {
  char* block = DynStr_GetBuffer(&s_, 5);
  EXPECT_EQ(s_.buffer_out_, 1u);
  // Four bytes include the terminator, which the release with -1 looks for to find length 3.
  std::memcpy(block, "xyz", 4);
  DynStr_ReleaseBuffer(&s_, -1);
  EXPECT_EQ(DynStr_Length(&s_), 3u);
  EXPECT_EQ(s_.buffer_out_, 0u);

  block = DynStr_GetBuffer(&s_, 5);
  // No terminator is copied; the release at position 2 cuts the text there.
  std::memcpy(block, "abcde", 5);
  DynStr_ReleaseBuffer(&s_, 2);
  EXPECT_EQ(Text(s_), "ab");

  // A position past the block, or a block left unterminated, stops at the block's end.
  block = DynStr_GetBuffer(&s_, 10);
  std::memset(block, 'q', s_.capacity_);
  DynStr_ReleaseBuffer(&s_, -1);
  EXPECT_EQ(DynStr_Length(&s_), s_.capacity_ - 1);
  DynStr_ReleaseBuffer(&s_, 500);
  EXPECT_EQ(DynStr_Length(&s_), s_.capacity_ - 1);
}

TEST_F(DynStrTest, PrintfFormatsWithArgumentNumbersAndTrims) {
  DynStr_Set(&s_, std::string(100, 'x').c_str());
  // The digit after a conversion picks its argument, so %s2 prints "Smith" first. The 18
  // characters need 21 bytes, so the larger block left by the hundred characters is trimmed.
  DynStr_Printf(&s_, "%s2, %s1 (%d3)", "John", "Smith", 1850);
  EXPECT_EQ(Text(s_), "Smith, John (1850)");
  EXPECT_EQ(s_.capacity_, 21u);

  // The string's own text as an argument.
  DynStr_Printf(&s_, "<%s>", DynStr_Text(&s_));
  EXPECT_EQ(Text(s_), "<Smith, John (1850)>");

  // A result far beyond the current length + format + 3000 is written whole, within its block.
  const std::string long_text(10000, 'n');
  DynStr_Printf(&s_, "%s.", long_text.c_str());
  EXPECT_EQ(DynStr_Length(&s_), 10001u);
  EXPECT_EQ(Text(s_), long_text + ".");
  EXPECT_EQ(s_.capacity_, 10011u);

  // An empty result still takes a block of 11, where Set with an empty text would take none.
  DynStr_Printf(&t_, "");
  EXPECT_EQ(Text(t_), "");
  EXPECT_EQ(t_.capacity_, 11u);
}

TEST_F(DynStrTest, MemoryShortageRaises406) {
  // Only one allocation fails, so the second Set succeeds on the same string.
  memory_fail_next(1);
  EXPECT_EQ(Raised([&] { DynStr_Set(&s_, "abc"); }), 406);
  EXPECT_EQ(DynStr_Text(&s_), nullptr);
  DynStr_Set(&s_, "abc");
  EXPECT_EQ(Text(s_), "abc");
}

}  // namespace
