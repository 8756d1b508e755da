// A copy saved while a collection tree is shown carries the tree's collection ids and a source
// made from its description; the same file saved as a copy of an ordinary family file carries
// neither.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/names/master_source.h"
#include "app/online/oms_sources.h"
#include "app/program/frame/file_dialog.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"

namespace {

class CollectionTreeTest : public FrameFixture {
 protected:
  void TearDown() override {
    State().current.cd_tree_mode = false;
    State().current.cd_origin = nullptr;
    FrameFixture::TearDown();
  }
  // The last collection id of each of the copy's individuals 1 to 3, and its master sources.
  std::string IdsOf(const std::string& path, std::uint32_t* sources) {
    FamilyFile* copy = DB_OpenPath(path.c_str(), nullptr);
    if (copy == nullptr) return "unreadable";
    std::string ids;
    for (std::uint32_t id = 1; id <= 3; ++id) {
      unsigned char entry[kIdEntryText + kIdEntryTextSize + 1] = {};
      if (Ind_GetIdEntry(copy, id, IND_ID, 0, entry) != 0) {
        ids += reinterpret_cast<const char*>(entry + kIdEntryText);
      }
      ids += ";";
    }
    *sources = MasterSource_Count(copy);
    DB_Close(copy);
    return ids;
  }
};

TEST_F(CollectionTreeTest, ASavedCopyOfACollectionTreeCarriesItsIdsAndSource) {
  MakeFile(Path("Tree.gvx"), 3);
  OpenFile(Path("Tree.gvx"));
  std::uint32_t sources = 0;
  FamFile_SaveCopy(frame_, Path("Plain copy.gvx").c_str());
  EXPECT_EQ(IdsOf(Path("Plain copy.gvx"), &sources), ";;;");
  EXPECT_EQ(sources, 0u);

  const OmsOrigin origin{7, 42, "The Lee family of Kent", "Lee family tree~J. Lee"};
  State().current.cd_tree_mode = true;
  State().current.cd_origin = &origin;
  FamFile_SaveCopy(frame_, Path("Tree copy.gvx").c_str());
  EXPECT_EQ(IdsOf(Path("Tree copy.gvx"), &sources),
            "0007-0042-00000001;0007-0042-00000002;0007-0042-00000003;");
  EXPECT_EQ(sources, 1u);
}

}  // namespace
