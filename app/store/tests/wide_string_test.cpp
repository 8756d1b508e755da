/*
 * Checks the store's string helpers and its object allocation against fixed expected values. The
 * 16-bit and 8-bit texts are built in local buffers, and conversions are checked in both
 * directions. The allocation test instead forces a memory shortage and looks at the error raised
 * and the boxes counted.
 */
#include "app/store/wide_string.h"

#include <cstring>
#include <string>

#include "app/store/object.h"
#include "app/store/tests/support/store_test.h"
#include "wrapper/memory.h"

namespace {

class WideStringTest : public StoreTest {};

TEST_F(WideStringTest, CompareIsPlainUnitOrder) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int result;
  };
  // The result is the difference of the first unequal units, with the terminator counting as 0:
  // "ab" against "abc" gives 0 - 0x63. The 0xFFFF case fails if units are compared as signed.
  for (const Case& c :
       {Case{u"Ab", u"ab", 0x41 - 0x61}, Case{u"ab", u"abc", -0x63}, Case{u"abc", u"abc", 0},
        Case{u"", u"", 0}, Case{u"b", u"a", 1}, Case{u"\xFFFF", u"a", 0xFFFF - 0x61}}) {
    EXPECT_EQ(WStr_Compare(c.a, c.b), c.result);
  }
}

TEST_F(WideStringTest, CopyAppendAndLength) {
  char16_t buffer[16] = {};
  WStr_Copy(buffer, u"abc");
  WStr_Append(buffer, u"de");
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  EXPECT_EQ(WStr_Length(buffer), 5);
  EXPECT_EQ(WStr_LengthAlt(u""), 0);

  char narrow[16] = "abc";
  Str_CatPlain(narrow, "de");
  EXPECT_STREQ(narrow, "abcde");
  Str_CopyPlain(narrow, "xy");
  Str_Cat(narrow, "z");
  EXPECT_STREQ(narrow, "xyz");
  Str_Copy(narrow, "");
  EXPECT_STREQ(narrow, "");
  EXPECT_EQ(Str_Length("four"), 4);
  EXPECT_EQ(Str_Length(nullptr), 0);
}

// The 8-bit side is Windows-1252: its characters above 0x7F are not their byte values.
TEST_F(WideStringTest, ConversionsGoThroughTheCodePage) {
  char narrow[32];
  WStr_ToNarrow(u"M\u00FCller \u20AC5 \u0141", narrow);
  // The literal is split because a hex escape takes every hex digit after it, so the 5 would join
  // \x80. U+0141 has no Windows-1252 character and becomes a question mark.
  EXPECT_STREQ(narrow,
               "M\xFCller \x80"
               "5 ?");

  char16_t wide[32];
  WStr_FromNarrow(
      "M\xFCller \x80"
      "5",
      wide);
  EXPECT_EQ(std::u16string(wide), u"M\u00FCller \u20AC5");

  // The filler exposes a missing terminator: with a limit of 3, the 0 must land in narrow[3], so
  // the buffer needs limit + 1 bytes.
  std::memset(narrow, 'x', sizeof narrow);
  WStr_ToNarrowN(u"abcdef", narrow, 3);
  EXPECT_STREQ(narrow, "abc");
  WStr_ToNarrowN(u"ab", narrow, 3);
  EXPECT_STREQ(narrow, "ab");
  WStr_ToNarrowN(u"ab", narrow, 0);
  EXPECT_STREQ(narrow, "");

  WStr_FromNarrowN("abcdef", wide, 2);
  EXPECT_EQ(std::u16string(wide), u"ab");
  WStr_FromNarrow("", wide);
  EXPECT_EQ(wide[0], 0);
}

TEST_F(WideStringTest, ObjectsAreZeroFilledAndShortageRaises406) {
  auto* object = static_cast<unsigned char*>(Object_New(64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(object[i], 0);
  Object_Delete(object);

  memory_fail_next(1);
  retries_left_ = 1;
  void* retried = nullptr;
  EXPECT_EQ(Raised([&] { retried = Object_New(8); }), 0);
  EXPECT_NE(retried, nullptr);
  EXPECT_EQ(boxes_, 1);
  Object_Delete(retried);

  // retries_left_ is not set again here, and the same single failure now ends in 406.
  memory_fail_next(1);
  EXPECT_EQ(Raised([&] { Object_New(8); }), 406);
}

}  // namespace
