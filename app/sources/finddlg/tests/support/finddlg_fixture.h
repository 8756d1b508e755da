// The main frame with the real Family Page over a small family file whose people the test names,
// for the find dialogs, the include dialog and the relationship calculator driven as a user
// drives them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"

class FindDlgFixture : public FrameFixture {
 protected:
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }

  void SetUp() override {
    FrameFixture::SetUp();
    MakeFile(Path("find.gvx"), 0);
    OpenFile(Path("find.gvx"));
  }

  FamilyFile* File() { return State().current.file; }

  // A new individual named as typed ("John Smith"), born in `year` when it is not 0.
  std::uint32_t Person(const char* name, int sex = 1, int year = 0) {
    const std::uint32_t id = Fam_NewIndividual(File(), sex);
    StoredName stored;
    Name_Parse(&stored, name);
    Ind_SetName(File(), id, IND_NAME, stored.bytes);
    if (year != 0) {
      const PackedDate born = DateSet(static_cast<std::uint16_t>(year), 1, 1, kDateExact);
      Ind_SetFactDate(File(), id, IND_DATE_0, date_low(born), date_high(born));
    }
    return id;
  }

  // A marriage of kind 2 with its children (natural links).
  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife,
                       std::initializer_list<std::uint32_t> children = {}) {
    const std::uint32_t family = Fam_NewMarriage(File());
    if (husband != 0) Fam_AttachSpouse(File(), husband, family, 1, 1);
    if (wife != 0) Fam_AttachSpouse(File(), wife, family, 0, 1);
    for (std::uint32_t child : children) {
      Ind_AddToParents(File(), child, family, kParentLinkNatural, 0, 0);
    }
    return family;
  }

  static std::string Text(HWND dialog, int control) {
    char text[600] = {};
    GetDlgItemText(dialog, control, text, sizeof text);
    return text;
  }

  static void Click(HWND dialog, int control) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
  }
};
