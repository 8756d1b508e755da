/*
 * Checks how the kept command line is unquoted and cut to length, then runs WinMain once and looks
 * at the state it leaves behind.
 */
#include "app/shell/winmain.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/module.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"

namespace {

// Just one outer pair of quotes goes: a lone quote stays, and the quotes between a and b are kept.
TEST(WinMainTest, KeepsTheCommandLineWithoutOuterQuotes) {
  const struct {
    std::string in;
    std::string kept;
  } cases[] = {
      {"", ""},
      {"family.gvx", "family.gvx"},
      {"\"My Family.gvx\"", "My Family.gvx"},
      {"\"", "\""},
      {"\"a\" \"b\"", "a\" \"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Gvx_KeepCommandLine(c.in), c.kept) << c.in;
  EXPECT_EQ(Gvx_KeepCommandLine(std::string(600, 'x')).size(), kMaxCommandLine);
}

TEST(WinMainTest, StartsAndEndsCleanly) {
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, "\"Smith Family.gvx\"", 1), 0);
  EXPECT_EQ(Instance(), GetModuleHandle(nullptr));
  EXPECT_EQ(Gvx_CommandLine(), "Smith Family.gvx");
  EXPECT_EQ(Sys_IsWinNT(), 1);
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);
  EXPECT_EQ(ErrorGet(), 0);
}

}  // namespace
