/*
 * Checks how a command line is cut into names and values, and how the splitter treats too many
 * arguments or too long a line. A helper runs the split and copies the resulting name and value
 * pointers into a list, which a table of lines is compared with. The splitter keeps its result
 * between calls, so each result is read before the next split.
 */
#include "app/shell/cmdline_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/message_box.h"

namespace {

struct Split {
  const char* name;
  const char* value;
};

std::vector<Split> split(const std::string& line) {
  std::vector<Split> out;
  // A refused line gives an empty list. The second argument, true, keeps the splitter from showing
  // its message box.
  if (CmdLine_Split(line.c_str(), true) == 0) return out;
  for (int i = 0; i < CmdLine_Count(); ++i) {
    const CmdLineArg* arg = CmdLine_GetArg(i);
    out.push_back({arg->name, arg->value});
  }
  return out;
}

// The brackets keep an empty value, "[]", apart from an absent one, "none".
std::string text(const char* s) { return s != nullptr ? std::string("[") + s + "]" : "none"; }

TEST(CmdLineSplit, SwitchesValuesAndQuotedValuesAreCutApart) {
  struct Case {
    const char* line;
    std::vector<std::pair<const char*, const char*>> expected;
  };
  const std::vector<Case> cases = {
      {"-a:1 -b \"two words\" -c", {{"a", "1"}, {"b", nullptr}, {nullptr, "two words"}, {"c", nullptr}}},
      {"  /INFILE:\"/tmp/a b.ged\"  -OUTDIR:/out/", {{"INFILE", "/tmp/a b.ged"}, {"OUTDIR", "/out/"}}},
      {"plain", {{nullptr, "plain"}}},
      {"", {}},
      {"   ", {}},
      // A colon at the end of the line ends the split with no value; before a blank the value
      // is empty.
      {"-key:", {{"key", nullptr}}},
      {"-key: -other:1", {{"key", ""}, {"other", "1"}}},
      // An unclosed quote runs to the end of the line.
      {"-k:\"open to the end", {{"k", "open to the end"}}},
      {"-k:\"\" next", {{"k", ""}, {nullptr, "next"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<Split> got = split(c.line);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(text(got[i].name), text(c.expected[i].first)) << i;
      EXPECT_EQ(text(got[i].value), text(c.expected[i].second)) << i;
    }
  }
}

TEST(CmdLineSplit, KeepsTwentyArgumentsAndRefusesALongLine) {
  std::string many;
  // Of the 25 arguments the last five are dropped without an error: the split still answers 1.
  for (int i = 0; i < 25; ++i) many += "-s" + std::to_string(i) + ":" + std::to_string(i) + " ";
  ASSERT_EQ(CmdLine_Split(many.c_str(), true), 1);
  ASSERT_EQ(CmdLine_Count(), 20);
  EXPECT_STREQ(CmdLine_GetArg(19)->name, "s19");
  EXPECT_STREQ(CmdLine_GetArg(19)->value, "19");

  int shown = 0;
  std::string said;
  // The answerer stands in for the message box, so nothing waits for a user. It refers to local
  // variables and must be removed before the test ends.
  set_message_box_answerer([&](HWND, LPCSTR message, LPCSTR, UINT type) {
    ++shown;
    said = message;
    EXPECT_NE(type & MB_SYSTEMMODAL, 0u);
    return IDOK;
  });
  const std::string longest(1024, 'x');
  EXPECT_EQ(CmdLine_Split(longest.c_str(), false), 1);
  EXPECT_EQ(CmdLine_Count(), 1);
  const std::string too_long(1025, 'x');
  EXPECT_EQ(CmdLine_Split(too_long.c_str(), true), 0);
  // A refusal also discards the argument kept from the line before.
  EXPECT_EQ(CmdLine_Count(), 0);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(CmdLine_Split(too_long.c_str(), false), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(said, "Command line is too long");
  set_message_box_answerer(nullptr);
}

}  // namespace
