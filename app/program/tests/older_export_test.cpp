// File > Copy/Export into a family file of format 29, on the user's road: the file dialog given
// the name and the type, then the box of the older format's fact slots confirmed as it shows the
// file's earlier choices. The new file, opened at its version, holds in each slot the fact the
// box put there and nothing in a slot it left empty.
#include <gtest/gtest.h>

#include <string>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog.h"
#include "platform/win/display.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"

namespace {

constexpr int kCmdCopyExport = 103;
// The type list's second entry: "Family File, format 29".
constexpr int kTypeFormat29 = 1;
// The slot map the box of the older format's slots keeps (the box's mode).
constexpr int kSlotMapSet = 48;

class OlderExportTest : public FrameFixture {};

std::u16string LineOf(FamilyFile* file, std::uint32_t id, unsigned code) {
  const std::uint32_t chain = Ind_GetFactLine(file, id, code);
  char16_t text[300] = {};
  return chain == 0 ? u"" : Line_Get(file, chain, static_cast<std::uint16_t>(code), text, 300);
}

TEST_F(OlderExportTest, TheSlotsOfAFormat29CopyHoldTheFactsTheSlotBoxChose) {
  MakeFile(Path("Facts.gvx"), 2);
  OpenFile(Path("Facts.gvx"));
  FamilyFile* file = State().current.file;
  ASSERT_NE(file, nullptr);
  const FIELDCODE hobby = Fact_FindOrDefineInd(file, "Hobby", 1, 1);
  const std::uint32_t k1930 = date_low(DateSet(1930, 0, 0, kDateExact));
  const std::uint32_t k1920 = date_low(DateSet(1920, 0, 0, kDateExact));
  Ind_SetFactDateEx(file, 1, hobby, k1930, 0, 0);
  Ind_SetFactLineEx(file, 1, hobby, u"Chess", 0);
  Ind_SetFactDate(file, 1, IND_DATE_4, k1920, 0);
  // The user's earlier choice in the box: the hobby in the second slot, the third slot empty.
  Style_SetValue(file, Style_GetSet(file, kSlotMapSet), 0, 0, 2, hobby, 0);
  DB_Commit(file);

  const std::string copy = Path("Old29.gvx");
  int dialogs = 0;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_) return;
    ++dialogs;
    if (dialogs == 1) {
      // The file dialog: the type, then the name.
      SendDlgItemMessage(dialog, cmb1, CB_SETCURSEL, kTypeFormat29, 0);
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(GetDlgItem(dialog, cmb1)));
      SetDlgItemText(dialog, edt1, copy.c_str());
    }
    // The slots' box as it shows the file's choices.
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(Choose(kCmdCopyExport));
  Pump();
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(dialogs, 2);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  int version = 0;
  FamilyFile* old = DB_OpenPath(copy.c_str(), &version);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(version, 29);
  EXPECT_EQ(date_low(Ind_GetFactDate(old, 1, IND_DATE_3)), k1930);
  EXPECT_EQ(LineOf(old, 1, IND_DATE_3), u"Chess");
  EXPECT_EQ(date_low(Ind_GetFactDate(old, 1, IND_DATE_4)), date_low(DateEmpty()));
  DB_Close(old);
}

}  // namespace
