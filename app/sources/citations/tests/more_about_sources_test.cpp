// The Source command (216) on the pages of More About: a fact line of the facts grid and the
// cause-of-death field of the medical page open the citation dialog of their value, and their
// marks show the citations made.
#include <gtest/gtest.h>

#include <string>

#include "app/familypage/facts_grid.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/more_about.h"
#include "app/names/citation.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/citations/tests/support/source_fixture.h"
#include "app/store/family_file.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/label_table.h"

namespace source_test {
namespace {

constexpr int kCmdIndFacts = 390;
constexpr int kCmdMedical = 393;

class MoreAboutSourcesTest : public SourceFixture {
 protected:
  // Without the Family Page, which keeps a current individual of its own.
  std::vector<int> RealPages() const override {
    return {kViewKindIndividualFacts, kViewKindMedical};
  }
  void Show(int command) {
    State().current.current_ind = 1;
    Command(command);
    Pump();
  }
  MoreAboutState* Page() { return MoreAbout_FrameRecord(State()); }
  HWND PageItem(int id) { return GetDlgItem(Page()->hwndPage, id); }
  std::string PageText(int id) {
    char text[64] = {};
    GetWindowText(PageItem(id), text, sizeof text);
    return text;
  }
  std::uint32_t CountOf(unsigned field) {
    return Citation_CountInd(File(), 1, static_cast<FIELDCODE>(field), 0, kCitationListGeneral);
  }
};

TEST_F(MoreAboutSourcesTest, AFactLineOfTheGridCitesItsValue) {
  OpenCouple([&] {
    // The entry rewrites the text in place: a field-sized buffer.
    char name[300] = "John Smith";
    char date[300] = "3 Mar 1850";
    ASSERT_NE(Ind_SetFieldFromText(opened_, 1, IND_NAME, 0, name, nullptr, 0), 0);
    ASSERT_NE(Ind_SetFieldFromText(opened_, 1, IND_DATE_0, 0, date, nullptr, 0), 0);
  });
  Show(kCmdIndFacts);
  ASSERT_NE(Page(), nullptr);
  // The first line holds the birth.
  SetFocus(PageItem(kIndGridFirst + kColDate));
  Pump();
  std::string caption;
  RunScript({[&] {
              caption = Caption();
              Put(kSrcTitle, "Baptisms of Hexham");
              Leave(kSrcPage);
              Put(kSrcPage, "p. 7");
              Press(IDOK);
            }},
            [&] { Command(216); });
  EXPECT_NE(caption.find("1 of 1"), std::string::npos) << caption;
  ASSERT_EQ(CountOf(IND_SOURCE_0), 1u);
  EXPECT_EQ(Read(1, 1).title, "Baptisms of Hexham");
  EXPECT_EQ(PageText(kIndGridFirst + kColMark), "s");
}

TEST_F(MoreAboutSourcesTest, TheMedicalPagesCauseOfDeathCitesItsField) {
  OpenCouple();
  Show(kCmdMedical);
  ASSERT_NE(Page(), nullptr);
  SetFocus(PageItem(kMedCause));
  Pump();
  RunScript({[&] {
              Put(kSrcCitationText, "Recorded by the coroner");
              Leave(kSrcPage);
              Press(IDOK);
            }},
            [&] { Command(216); });
  EXPECT_EQ(CountOf(IND_DEATH_CAUSE_SOURCE), 1u);
  EXPECT_EQ(PageText(kMedCauseMark), "s");
}

}  // namespace
}  // namespace source_test
