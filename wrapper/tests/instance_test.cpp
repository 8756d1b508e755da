/*
 * Checks the wrapper's process-wide state, namely system flags, registered callbacks and the
 * instance handle, and then the numbered text table. No fixture restores that state between tests,
 * so checks of load-time defaults hold only while no setter has run before them.
 */
#include "wrapper/instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "wrapper/label_table.h"

namespace {

TEST(InstanceTest, SystemFlagsAndTheirDefaults) {
  EXPECT_EQ(Sys_IsWin95(), 1);  // true at load
  EXPECT_EQ(Sys_IsWin32NotNT(), 1);
  EXPECT_EQ(Sys_IsWinNT(), 0);

  Sys_SetIsWin95(0);
  EXPECT_EQ(Sys_IsWin32NotNT(), 0);
  EXPECT_EQ(Sys_IsWin32AndNT(), 0);
  Sys_SetIsWinNT(1);
  EXPECT_EQ(Sys_IsWin32AndNT(), 1);
  // The NT flag is still set here, so Sys_IsWin32NotNT follows the 95 and ME flags and is not
  // simply the opposite of NT.
  Sys_SetIsWinME(1);
  EXPECT_EQ(Sys_IsWin32NotNT(), 1);
  Sys_SetIsWinME(0);
}

std::uint16_t Cutoff(FamilyFile*) { return 1752; }

TEST(InstanceTest, CallbacksAreStoredAndReplaced) {
  EXPECT_EQ(Wrapper_Callbacks().cutoff_year, nullptr);
  // The setter returns the pointer just stored, not the previous one, which was null. Passing null
  // clears the entry.
  EXPECT_EQ(FunctionSet_DBPrefsGetCutoffYear(Cutoff), Cutoff);
  EXPECT_EQ(Wrapper_Callbacks().cutoff_year(nullptr), 1752);
  FunctionSet_DBPrefsGetCutoffYear(nullptr);
  EXPECT_EQ(Wrapper_Callbacks().cutoff_year, nullptr);

  int marker = 0;
  EXPECT_EQ(FunctionSet_DBPrefsGetLocaleId(&marker), &marker);
  EXPECT_EQ(Wrapper_Callbacks().locale_id, &marker);
}

TEST(InstanceTest, InstanceAndMainWindow) {
  // A made-up handle that is only compared, never dereferenced.
  auto* module = reinterpret_cast<HINSTANCE>(0x1000);
  EXPECT_EQ(SetInstance(module), module);
  EXPECT_EQ(Instance(), module);
  DLLEntryPoint(nullptr, 0, nullptr);
  EXPECT_EQ(Instance(), nullptr);
  EXPECT_EQ(GlobalWnd(), nullptr);
  EXPECT_EQ(Task_IsActive(), 0);  // no active window
  EXPECT_STREQ(Gvx_GetAppName(), "Genvora");
}

TEST(LabelTableTest, EntriesKeepTheirNumbers) {
  // Accented letters are single bytes, such as 0xE9. The literal for entry 640 is split because a
  // hex escape would swallow the following "c" as another digit.
  const struct {
    int n;
    const char* text;
  } cases[] = {
      {5, "Genvora"},        {6, "GVXClassWnd"},      {41, "edit"},
      {260, "GVXDlgWaitBox"}, {291, "GVXDlgDateError"}, {356, "GVXSTR32.DLL"},
      {362, "EVENTS\\EVENTS.BIN"}, {372, "GVX.INI"},   {401, "Options"},
      {511, ""},             {514, " "},              {519, "\""},
      {521, "\t"},           {522, "\r\n"},           {525, "True"},
      {545, "January"},      {558, "f\xE9vrier"},     {571, "M\xE4rz"},
      {640, "d\xE9" "c."},   {688, "dec"},            {867, "GVXDlgOnlineNoBrowser"},
      {888, "11   SP2"},     {891, "August 25, 1999"}, {896, "GVXDlgOTImgRedeye"},
      {897, ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(Label(c.n), c.text) << "entry " << c.n;

  // Repeated texts stay as separate entries.
  EXPECT_STREQ(Label(250), Label(251));
  EXPECT_STREQ(Label(343), Label(346));
  EXPECT_STREQ(Label(24), Label(746));
  // Numbers just outside the table on either side must still give a string, not null.
  EXPECT_STREQ(Label(-1), "");
  EXPECT_STREQ(Label(kLabelCount), "");
}

TEST(LabelTableTest, EveryMonthSetHasTwelveNames) {
  // The date code reads twelve full and twelve short names for each of six languages.
  for (int set = 0; set < 12; ++set) {
    for (int m = 0; m < 12; ++m) {
      // Set 1, month 1 is entry 545 + 12 + 1 = 558, the French February. Set 7, month 11 is 640,
      // the French short December, and the last entry checked is 688.
      EXPECT_GT(std::strlen(Label(545 + set * 12 + m)), 2u) << "set " << set << " month " << m;
    }
  }
}

}  // namespace
