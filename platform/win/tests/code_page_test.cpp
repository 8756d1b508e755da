/*
 * Checks the conversions between the ANSI code page, UTF-16 and UTF-8, both through the Windows
 * calls and through the string helpers built for the same job. Bytes go out and come back, so a
 * wrong table entry shows up as a changed byte or a raised default flag. Further cases cover
 * characters without a place in the target, malformed UTF-8, size queries and buffers that are too
 * small.
 */
#include "platform/win/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/process.h"

namespace {

TEST(CodePageTest, EveryByteOf1252SurvivesTheRoundTrip) {
  for (int byte = 1; byte < 256; ++byte) {
    const char text[2] = {static_cast<char>(byte), 0};
    WCHAR wide[2] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 1, wide, 2), 1) << byte;
    char back[2] = {};
    // Starts as TRUE so that the later check proves the call cleared it.
    BOOL used_default = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 1, back, 2, nullptr, &used_default), 1);
    EXPECT_EQ(static_cast<unsigned char>(back[0]), byte);
    EXPECT_FALSE(used_default);
  }
  // A round trip would pass with any one-to-one table, so these pairs pin the actual UTF-16
  // values.
  const struct {
    unsigned char byte;
    char16_t unit;
  } cases[] = {{0x41, u'A'},   {0x80, 0x20AC}, {0x8A, 0x0160}, {0x99, 0x2122},
               {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
  for (const auto& c : cases) {
    EXPECT_EQ(ansi_to_wide(std::string(1, static_cast<char>(c.byte))), std::u16string(1, c.unit));
  }
}

TEST(CodePageTest, WhatTheCodePageCannotHoldBecomesTheDefaultCharacter) {
  BOOL used_default = FALSE;
  char out[8] = {};
  const WCHAR wide[] = u"a\u0416\u20AC";  // Cyrillic Zhe has no place in 1252; the euro does
  // Length -1 converts the terminator too: a, ?, 0x80 and NUL make 4.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, out, sizeof out, nullptr, &used_default), 4);
  EXPECT_STREQ(out, "a?\x80");
  EXPECT_TRUE(used_default);
  // With an explicit length no terminator is written, so the result is compared by count.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 3, out, sizeof out, "_", nullptr), 3);
  EXPECT_EQ(std::string(out, 3), "a_\x80");
}

TEST(CodePageTest, Utf8BothWays) {
  EXPECT_EQ(ansi_to_utf8("caf\xe9 \x80"), "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(utf8_to_ansi("caf\xc3\xa9 \xe2\x82\xac"), "caf\xe9 \x80");
  // A character outside the 16-bit range travels as a surrogate pair.
  WCHAR wide[4] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xf0\x9f\x98\x80", 4, wide, 4), 2);
  EXPECT_EQ(wide[0], 0xD83D);
  EXPECT_EQ(wide[1], 0xDE00);
  char back[8] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, 2, back, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(back, 4), "\xf0\x9f\x98\x80");
  // Broken sequences become U+FFFD, or fail when asked to.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xc3(", 2, wide, 4), 2);
  EXPECT_EQ(wide[0], 0xFFFD);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xc0\x80", 2, wide, 4), 0);
  EXPECT_EQ(GetLastError(), 1113u);
}

TEST(CodePageTest, SizesAreAskedForAndBuffersRespected) {
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  WCHAR two[2];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, two, 2), 0);
  EXPECT_EQ(GetLastError(), 122u);
  // U+00E9 takes two bytes in UTF-8, so two of them need 4, one more than the buffer below holds.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\u00e9", 2, nullptr, 0, nullptr, nullptr), 4);
  char three[3];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\u00e9", 2, three, 3, nullptr, nullptr), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, two, 2), 0);  // nothing to convert
  EXPECT_EQ(MultiByteToWideChar(437, 0, "abc", 3, two, 2), 0);     // a code page we lack
  EXPECT_EQ(GetACP(), 1252u);
}

}  // namespace
