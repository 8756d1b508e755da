#include "wrapper/osprintf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OsprintfTest, NumberedArgumentsReorder) {
  char buffer[64];
  EXPECT_EQ(osprintf(buffer, sizeof buffer, "%s2 and %s1", "a", "b"), 8);
  EXPECT_STREQ(buffer, "b and a");
  EXPECT_EQ(osprintf_string("%s1 %s3", "one", "two", "three"), "one three");
  // A conversion without a number takes the argument of its position, numbered or not before.
  EXPECT_EQ(osprintf_string("%s2 %s %d", "x", "y", 7), "y y 7");
  EXPECT_EQ(osprintf_string("%i2/%u1", 4294967295u, -3), "-3/4294967295");
}

TEST(OsprintfTest, ConversionsFormatLikeThePlainFormatter) {
  const struct {
    const char* format;
    std::string expected;
  } cases[] = {
      {"[%-10s]", "[abc]"},        // text not starting with a digit: copied whole
      {"[%10s]", "[       abc]"},  // width applies
      {"[%.1s]", "[abc]"},
      {"[%5.2s]", "[   ab]"},
      {"[%ls]", "[abc]"},
      {"[%5d]", "[   42]"},
      {"[%-5d]", "[42   ]"},
      {"[%05d]", "[00042]"},
      {"[%x %X %#x]", "[2a 2A 0x2a]"},
      {"[%c]", "[*]"},
      {"[%ld]", "[42]"},
  };
  for (const auto& c : cases) {
    // Each case takes the text first and the number second; unused arguments are allowed.
    std::string format = c.format;
    std::string result;
    if (format.find('s') != std::string::npos) {
      result = osprintf_string(c.format, "abc");
    } else if (format.find('x') != std::string::npos) {
      result = osprintf_string(c.format, 42, 42, 42);
    } else {
      result = osprintf_string(c.format, 42);
    }
    EXPECT_EQ(result, c.expected) << c.format;
  }
}

TEST(OsprintfTest, AStrayPercentMeansPlainFormatting) {
  EXPECT_EQ(osprintf_string("%d%%", 5), "5%");
  EXPECT_EQ(osprintf_string("%s1 at 100%", "x"), "x1 at 100%");
  EXPECT_EQ(osprintf_string("%d and %d%%", 1, 2), "1 and 2%");
}

TEST(OsprintfTest, UntrustedFormatsCannotReachBeyondTheArguments) {
  // Argument numbers that name no argument, too few arguments, and arguments of the wrong kind
  // print the conversion as it stands.
  EXPECT_EQ(osprintf_string("%s3 and %s1", "a", "b"), "%s3 and a");
  EXPECT_EQ(osprintf_string("%s0|%s99999999999", "a"), "%s0|%s99999999999");
  EXPECT_EQ(osprintf_string("%s %s %s", "a"), "a %s %s");
  EXPECT_EQ(osprintf_string("%s1 %d1", 5), "%s1 5");
  EXPECT_EQ(osprintf_string("%d1 %s1", "t"), "%d1 t");
  EXPECT_EQ(osprintf_string("%d %s %% %q", "t", 5), "%d %s % %q");
  EXPECT_EQ(osprintf_string("100%"), "100%");
  EXPECT_EQ(osprintf_string("%s1", static_cast<const char*>(nullptr)), "(null)");
  // Widths are capped, not honoured to any size.
  EXPECT_LE(osprintf_string("%999999999d", 1).size(), 1024u);
  EXPECT_LE(osprintf_string("%999999999s1", "x").size(), 1024u);

  // The output never passes the buffer, and is always terminated.
  char buffer[6] = "-----";
  EXPECT_EQ(osprintf(buffer, sizeof buffer, "%s2 and %s1", "a", "b"), 6);
  EXPECT_STREQ(buffer, "b and");
  EXPECT_EQ(osprintf(buffer, 0, "x"), 0);
}

}  // namespace
