/*
 * Checks the loading of string resources in two ways: by id from the test's own module, where a
 * text can end in a mark that pulls in the text of the next id, and from the string pack, which is
 * loaded, freed and found through an environment variable. The pack test ends with the pack
 * unloaded.
 */
#include "app/production/zkr_strings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/store/tests/support/store_test.h"
#include "platform/win/module.h"

namespace {

class ZkrStringsTest : public StoreTest {
 protected:
  // The texts of tests/resources/strings.rc.
  std::string Load(unsigned id, int size, int* length = nullptr) {
    // The 0x55 filler is no terminator, so the string built below ends in the right place only if
    // the loader wrote its own.
    std::vector<char> buffer(static_cast<std::size_t>(size), '\x55');
    const int n = Zkr_LoadStringFrom(GetModuleHandle(nullptr), id, buffer.data(), size);
    if (length != nullptr) *length = n;
    return std::string(buffer.data());
  }
};

TEST_F(ZkrStringsTest, AContinuationMarkTakesInTheNextTextOnce) {
  struct Case {
    const char* what;
    unsigned id;
    int size;
    std::string text;
  };
  // A size counts the terminator: "Hello, world" has 12 characters and needs 13. With 12 only 11
  // fit, and the text comes back with its underscore and mark still in place.
  const Case cases[] = {
      {"the mark and the character before it give way", 1000, 64, "Hello, world"},
      {"a mark alone has no character before it", 1002, 64, "whole"},
      {"no next text: the text ends cut", 1004, 64, "cut"},
      {"only one continuation is followed", 1010, 64, "ab_\x01"},
      {"the last id has no next one", 65535, 64, "end"},
      {"just room for the continuation", 1000, 13, "Hello, world"},
      {"the continuation cut by the buffer", 1000, 12 + 0, "Hello, wo_\x01"},
      {"a text cut by the buffer is never continued", 1000, 6, "Hello"},
      {"an id without a text", 1005, 64, ""},
  };
  for (const Case& c : cases) {
    int length = -1;
    EXPECT_EQ(Load(c.id, c.size, &length), c.text) << c.what;
    EXPECT_EQ(length, static_cast<int>(c.text.size())) << c.what;
  }
  char one[1] = {'x'};
  EXPECT_EQ(Zkr_LoadStringFrom(GetModuleHandle(nullptr), 1000, one, 1), 0);
  EXPECT_EQ(one[0], '\0');
}

TEST_F(ZkrStringsTest, WithoutThePackTextsAreEmptyAndAMissingPackIs620) {
  ZkrStringLib_Free();
  char buffer[32] = "stale";
  EXPECT_EQ(Zkr_LoadString(9104, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_STREQ(Zkr_String(9104), "");

  ZkrStringLib_Load();
  EXPECT_TRUE(ZkrStringLib_IsLoaded());
  EXPECT_STREQ(Zkr_String(9104), "(no file)");
  EXPECT_STREQ(Zkr_String(9001), "Data/");
  ZkrStringLib_Free();
  EXPECT_FALSE(ZkrStringLib_IsLoaded());

  // The pack is found by name in the data folder; without it the stage cannot start.
  const char* data = std::getenv("GENVORA_DATA");
  // Copied before setenv, which may invalidate the pointer getenv returned; afterwards that
  // pointer is only compared with null.
  const std::string saved = data != nullptr ? data : "";
  setenv("GENVORA_DATA", "/nonexistent-data-folder", 1);
  const ErrorCode code = Raised([] { ZkrStringLib_Load(); });
  if (data != nullptr) {
    setenv("GENVORA_DATA", saved.c_str(), 1);
  } else {
    unsetenv("GENVORA_DATA");
  }
  EXPECT_EQ(code, kErrZkrStringLibrary);
  EXPECT_FALSE(ZkrStringLib_IsLoaded());
}

}  // namespace
