// What the citation dialog does with files it did not write itself: a citation chain that names
// a block past the file's end raises the data layer's 523 and the dialog ends with nothing
// written, and a stored citation longer than its boxes stays whole through a save of a form the
// user did not change.
#include <gtest/gtest.h>

#include <string>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/citations/tests/support/source_fixture.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace source_test {
namespace {

class DamagedSourcesTest : public SourceFixture {
 protected:
  std::uint32_t Units(std::uint32_t person) {
    Citation_LoadIndList(File(), person, IND_SOURCE_0, 0, kCitationListGeneral);
    return Citation_ListUnits(File(), kCitationListGeneral);
  }
};

TEST_F(DamagedSourcesTest, ADamagedCitationChainEndsTheDialogWith523AndWritesNothing) {
  OpenCouple();
  // The birth's chain names a block far past the file's end.
  unsigned char* slot = Citation_SlotOfIndFact(File(), 1, IND_SOURCE_0);
  ASSERT_NE(slot, nullptr);
  Le_Put32(slot, 0, 0x00FFFFF0u);
  ErrorCode code = 0;
  RunScript({}, [&] {
    ErrorFrame frame;
    code = frame.Run([&] { CiteBirth({}); });
  });
  ErrorClear();
  EXPECT_EQ(code, 523);
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(SourceCount(), 0u);
  EXPECT_EQ(Le_Get32(Citation_SlotOfIndFact(File(), 1, IND_SOURCE_0)), 0x00FFFFF0u);
  // The chain put back, the file is usable again.
  Le_Put32(Citation_SlotOfIndFact(File(), 1, IND_SOURCE_0), 0, 0);
}

TEST_F(DamagedSourcesTest, ACitationLongerThanItsBoxesIsNotCutByAnUnchangedSave) {
  // From an older or imported file: 2,400 characters of citation text, more than the box holds.
  const std::string long_text(2400, 'y');
  OpenCouple([&] { Cite(1, Source("Census 1881"), "f. 1", long_text); });
  const std::uint32_t before = Units(1);
  ASSERT_GT(before, 2400u);
  CiteBirth({[&] { Press(IDOK); }});
  EXPECT_EQ(Units(1), before);
  // A change of the page writes the citation again, with the text the box holds.
  CiteBirth({[&] {
    Put(kSrcPage, "f. 2");
    Leave(kSrcCitationText);
    Press(IDOK);
  }});
  EXPECT_EQ(Read(1, 1).page, "f. 2");
}

}  // namespace
}  // namespace source_test
