/*
 * Checks the registry helpers that take string ids for names, and the spelling options written at
 * start-up. Each test begins with no registry file and with the string library loaded, since the
 * helpers need it to find their names. The second test reads the values by their literal names,
 * which also shows what the ids stand for in the stored registry.
 */
#include "wrapper/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win/folders.h"
#include "platform/win/tests/support/test_home.h"
#include "wrapper/string_res.h"

namespace {

// Value names come from the string library: these ids name texts of the build's pack.
constexpr unsigned kNameA = 53186;  // "user.dic"
constexpr unsigned kNameB = 53188;  // "en_US"

class WrapperRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_home();
    std::filesystem::remove(config_folder() + "/registry.reg");
    String_Initialize();
  }
  void TearDown() override { String_Uninitialize(); }
};

TEST_F(WrapperRegistryTest, KeysAndValuesByStringId) {
  HKEY key = nullptr;
  EXPECT_FALSE(OpenRegKey(HKEY_CURRENT_USER, kStringSpellingKey, &key));
  ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, kStringSpellingKey, &key));
  EXPECT_TRUE(WriteRegString(key, kNameA, "a fairly long text"));
  EXPECT_TRUE(WriteRegDword(key, kNameB, -7));
  // Room for six characters and the NUL, so the text is cut to "a fair".
  char small[7];
  EXPECT_TRUE(ReadRegString(key, kNameA, small, sizeof small));
  EXPECT_STREQ(small, "a fair");  // cut to the caller's buffer
  int number = 0;
  EXPECT_TRUE(ReadRegDword(key, kNameB, &number));
  EXPECT_EQ(number, -7);
  const unsigned char bytes[3] = {1, 0, 2};
  // This replaces the string stored under the same name with binary data.
  EXPECT_TRUE(WriteRegBinary(key, kNameA, bytes, 3));
  unsigned char back[3] = {};
  EXPECT_TRUE(ReadRegBinary(key, kNameA, back, 3));
  EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
  // Unlike a text, binary data is not cut to fit: 3 bytes do not go into 2, and the read fails.
  EXPECT_FALSE(ReadRegBinary(key, kNameA, back, 2));  // does not fit
  EXPECT_EQ(CloseRegKey(key), ERROR_SUCCESS);
  EXPECT_TRUE(DeleteRegKey(HKEY_CURRENT_USER, kStringSpellingKey));
  EXPECT_FALSE(DeleteRegKey(HKEY_CURRENT_USER, kStringSpellingKey));
}

TEST_F(WrapperRegistryTest, SpellingOptionsKeepTheUsersChoices) {
  HKEY key = nullptr;
  ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, kStringSpellingKey, &key));
  // The four bytes are a little-endian DWORD with the value 1. Both options are preset to 1 to
  // show which of them start-up overwrites.
  RegSetValueEx(key, "IgnoreAllCapsWords", 0, REG_DWORD,
                reinterpret_cast<const BYTE*>("\x01\0\0\0"), 4);
  RegSetValueEx(key, "AutoCorrect", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\x01\0\0\0"), 4);
  CloseRegKey(key);

  EXPECT_EQ(SSCE_Initialize(), ERROR_SUCCESS);
  ASSERT_TRUE(OpenRegKey(HKEY_CURRENT_USER, kStringSpellingKey, &key));
  auto dword = [&](const char* name) {
    // A failed query leaves the 99 in place, so a missing value cannot pass for an expected 0 or
    // 1.
    DWORD v = 99;
    DWORD size = sizeof v;
    RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    return v;
  };
  EXPECT_EQ(dword("IgnoreAllCapsWords"), 1u);  // only written when missing
  EXPECT_EQ(dword("IgnoreMixedDigits"), 1u);
  EXPECT_EQ(dword("AutoCorrect"), 0u);  // always written
  EXPECT_EQ(dword("SplitHyphenatedWords"), 1u);
  char text[300];
  DWORD size = sizeof text;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueEx(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // The stored size counts the NUL: five digits and the NUL make 6.
  EXPECT_EQ(std::string(text, size), std::string("24941", 6));  // with its NUL
  // The query overwrites size with the length it found, so the full buffer size must be set again
  // before each call.
  size = sizeof text;
  RegQueryValueEx(key, "UserLexPath", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  EXPECT_EQ(std::string(text), config_folder());
  CloseRegKey(key);

  // The main dictionary list is stored for the whole machine, the options above for the user.
  ASSERT_TRUE(OpenRegKey(HKEY_LOCAL_MACHINE, kStringSpellingKey, &key));
  size = sizeof text;
  RegQueryValueEx(key, "MainLexFiles", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  EXPECT_STREQ(text, "en_US,genealogy.tlx");
  CloseRegKey(key);
}

}  // namespace
