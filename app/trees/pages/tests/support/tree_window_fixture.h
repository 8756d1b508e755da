// What the window tests of both trees share: the ancestor and descendant views registered with
// the books' drivers in the real main frame, a family file opened there, and helpers that make
// individuals named "I<id> Holt" (the given name says who it is) and their families.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/trees/pages/pages_start.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"

inline std::string Given(std::uint32_t id) { return "I" + std::to_string(id); }

class TreeWindowFixture : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    ASSERT_TRUE(AncTree_Register());
    ASSERT_TRUE(DescTreeView_Register());
    TreePages_Start();
  }
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Trees.gvx"), 0);
    OpenFile(Path("Trees.gvx"));
  }
  void TearDown() override {
    FrameFixture::TearDown();
    TreePages_Stop();
    DescTreeView_Unregister();
    AncTree_Unregister();
    Draw_Term();
  }

  FamilyFile* File() { return State().current.file; }
  std::uint32_t Person(int sex) {
    const std::uint32_t id = Fam_NewIndividual(File(), sex);
    StoredName name;
    Name_Parse(&name, (Given(id) + " Holt").c_str());
    Ind_SetName(File(), id, IND_NAME, name.bytes);
    return id;
  }
  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t family = Fam_NewMarriage(File());
    if (husband != 0) Fam_AttachSpouse(File(), husband, family, 1, 1);
    if (wife != 0) Fam_AttachSpouse(File(), wife, family, 0, 1);
    return family;
  }
  void Child(std::uint32_t family, std::uint32_t child) {
    Ind_AddToParents(File(), child, family, kParentLinkNatural, 0, 0);
  }
};
