#include "app/names/soundex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Code(const char* name) {
  char out[5];
  Soundex_Code(out, name);
  return std::string(out, 4) + (out[4] == 0 ? "" : "<no terminator>");
}

class SoundexTest : public ::testing::Test {
 protected:
  void TearDown() override { Soundex_SetMode(0); }
};

TEST_F(SoundexTest, CodesInEveryMode) {
  struct Case {
    const char* name;
    const char* codes[4];  // modes 0, 1, 2, 3
  } cases[] = {
      {"Tymczak", {"T520", "T520", "T522", "T522"}},
      {"Jackson", {"J500", "J500", "J250", "J250"}},
      {"Ashcraft", {"A261", "A261", "A226", "A226"}},
      {"Lee", {"L000", "L000", "L000", "L000"}},
      {"", {"    ", "    ", "    ", "    "}},
      {"Robert", {"R163", "R163", "R163", "R163"}},
      {"Pfister", {"P236", "P236", "P236", "P236"}},
      // A hyphen separates equal codes only in mode 3.
      {"Sims-Smith", {"S525", "S525", "S525", "S522"}},
      // The first character is kept as written; accented letters count as vowels, C cedilla as C.
      {"m\xFCller", {"m460", "m460", "m460", "m460"}},
      {"Fran\xE7ois", {"F652", "F652", "F652", "F652"}},
  };
  for (int mode = 0; mode < 4; ++mode) {
    Soundex_SetMode(mode);
    EXPECT_EQ(Soundex_GetMode(), mode);
    for (const Case& c : cases) {
      EXPECT_EQ(Code(c.name), c.codes[mode]) << c.name << " mode " << mode;
    }
  }
}

}  // namespace
