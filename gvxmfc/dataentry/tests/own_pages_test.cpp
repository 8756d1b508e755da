// The Address, Notes and Medical pages inside the data-entry dialog, over the tests' family:
// what each reads, what it writes and when, values stored longer than their limit, notes that
// do not fit, and measures in one- or two-part units with a refused measure put back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gvxmfc/dataentry/address_page.h"
#include "gvxmfc/dataentry/medical_page.h"
#include "gvxmfc/dataentry/notes_page.h"
#include "gvxmfc/dataentry/tests/support/dialog_fixture.h"
#include "gvxmfc/dataentry/tests/support/family_model.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"

namespace {

constexpr int kAddress = 2;
constexpr int kMedical = 3;
constexpr int kNotes = 5;

class OwnPagesTest : public DataEntryTest {
 protected:
  void SetUp() override {
    DataEntryTest::SetUp();
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }

  // Runs the dialog on Ann with page `index` showing (its focus message handled); `act` runs on
  // the page, then the Facts page is asked for (the page is left), `after` runs and the dialog
  // ends with OK.
  void OnPage(int index, std::function<void()> act, std::function<void()> after = nullptr,
              int read_only = 0) {
    DataEntryContext context = Context(1, 20, 10);
    context.read_only = read_only;
    Script({[&] {
              Dialog()->m_sheet.SetActivePage(index);
              Next();
            },
            [&] {
              family_.log.clear();
              act();
              Next();
            },
            [&] {
              Dialog()->m_sheet.SetActivePage(0);
              if (after) after();
              Command(IDOK);
            }});
    ASSERT_EQ(DataEntryDialog(nullptr, &context), 0);
  }
  static HWND Item(int id) { return GetDlgItem(Page(), id); }
  static std::string Text(int id) {
    const int length = GetWindowTextLength(Item(id));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowText(Item(id), text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
  }
  static void Type(int id, const std::string& text) {
    SetFocus(Item(id));
    SetWindowText(Item(id), text.c_str());
  }
  // The page left for the Facts page is still the one shown.
  static bool Kept(int index) { return Dialog()->m_sheet.GetActiveIndex() == index; }

  std::vector<std::string> boxes_;
};

TEST_F(OwnPagesTest, AddressPageWritesOnlyTheChangedFieldsInOrderWhenLeft) {
  Person& ann = family_.people[1];
  ann.fields = {{59, "1 High St"}, {61, "Leeds"}, {63, "LS1"}, {209, "ann@example.org"}};
  OnPage(kAddress, [&] {
    EXPECT_EQ(Text(1260), "1 High St");
    EXPECT_EQ(Text(1262), "Leeds");
    EXPECT_EQ(Text(1267), "ann@example.org");
    EXPECT_EQ(GetFocus(), Item(1260)) << "street 1 takes the focus";
    // Typed in reverse order and one field typed back as it was.
    Type(1267, "ann@example.com");
    Type(1266, "0113 496 0000");
    Type(1262, "");
    Type(1263, "");
    Type(1260, "2 High St");
    EXPECT_TRUE(family_.log.empty()) << "nothing is written before the page is left";
  });
  EXPECT_EQ(family_.log,
            (std::vector<std::string>{"set 59 2 High St", "set 61 ", "set 65 0113 496 0000",
                                      "set 209 ann@example.com"}));
  EXPECT_EQ(ann.fields[61], "") << "a cleared field is written empty";

  // Left again without a change: nothing.
  family_.log.clear();
  OnPage(kAddress, [] {});
  EXPECT_TRUE(family_.log.empty());
}

TEST_F(OwnPagesTest, AValueStoredLongerThanItsLimitIsShownWholeAndRefusedOnlyWhenChanged) {
  family_.people[1].fields[63] = "SW1A 1AA-EXTRA";  // 14 characters, the zip edit takes 10
  OnPage(kAddress, [&] { EXPECT_EQ(Text(1264), "SW1A 1AA-EXTRA"); });
  EXPECT_TRUE(boxes_.empty()) << "an unchanged long value leaves the page";
  EXPECT_TRUE(family_.log.empty()) << "and is not written";

  // Changed but still too long: refused, the page stays until a value that fits is typed.
  OnPage(
      kAddress, [&] { Type(1264, "SW1A 1AA-EXTRAS"); },
      [&] {
        EXPECT_TRUE(Kept(kAddress));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].find("10"), std::string::npos) << boxes_[0];
        EXPECT_EQ(GetFocus(), Item(1264));
        Type(1264, "SW1A 1AA");
        Dialog()->m_sheet.SetActivePage(0);
      });
  EXPECT_EQ(family_.log, std::vector<std::string>{"set 63 SW1A 1AA"});
}

TEST_F(OwnPagesTest, ReadOnlyPagesShowDisabledFieldsAndWriteNothing) {
  family_.people[1].notes = "Kept";
  for (int index : {kAddress, kMedical, kNotes}) {
    OnPage(
        index,
        [&] {
          for (int id : {1260, 1267, 1265, 1275, 1276, 1299}) {
            if (Item(id) != nullptr) {
              EXPECT_FALSE(IsWindowEnabled(Item(id))) << index << " " << id;
            }
          }
          for (int id : {1260, 1275, 1299}) {
            if (Item(id) != nullptr) SetWindowText(Item(id), "typed anyway");
          }
        },
        nullptr, 1);
    EXPECT_TRUE(family_.log.empty()) << index;
  }
}

TEST_F(OwnPagesTest, NotesPageShowsTheHeadingAndStoresChangedNotesWhenLeft) {
  // Exactly as many characters as the page holds: loaded and saved unchanged.
  const std::string full(64000, 'n');
  family_.people[1].notes = full;
  OnPage(kNotes, [&] {
    EXPECT_EQ(Text(kIdNotesHeading), "Notes about Ann Smith:");
    EXPECT_EQ(Text(kIdNotesText), full);
    EXPECT_EQ(GetFocus(), Item(kIdNotesText));
  });
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(family_.people[1].notes, full);

  family_.people[1].notes = "Born at sea.";
  OnPage(kNotes, [&] { Type(kIdNotesText, "Born at sea.\r\nBaptised at Hull."); });
  EXPECT_EQ(family_.people[1].notes, "Born at sea.\r\nBaptised at Hull.");
  OnPage(kNotes, [&] { Type(kIdNotesText, ""); });
  EXPECT_EQ(family_.people[1].notes, "") << "cleared notes are stored empty (removed)";
}

TEST_F(OwnPagesTest, NotesLongerThanThePageHoldsAreShownReadOnlyAndNeverWrittenBack) {
  const std::string longer = std::string(64000, 'a') + "the tail";
  family_.people[1].notes = longer;
  OnPage(kNotes, [&] {
    EXPECT_EQ(Text(kIdNotesText).size(), 64000u);
    EXPECT_NE(GetWindowLong(Item(kIdNotesText), GWL_STYLE) & ES_READONLY, 0);
    SetWindowText(Item(kIdNotesText), "overwritten");
  });
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(family_.people[1].notes, longer) << "the tail is kept";
}

TEST_F(OwnPagesTest, MeasuresShowUnsetAsEmptyAndAreWrittenWhenTheirFieldIsLeft) {
  struct Case {
    const char* what;
    std::int32_t two_part;
    std::map<int, std::string> stored;
    std::vector<std::pair<int, std::string>> typed;  // each field left after typing
    std::vector<std::string> written;
    std::vector<std::string> shown;  // height major, minor, weight major, minor afterwards
  };
  const std::vector<Case> cases = {
      {"unset stays empty",
       1,
       {},
       {{kIdHeightMajor, ""}, {kIdWeightMinor, ""}},
       {},
       {"", "", "", ""}},
      {"feet typed",
       1,
       {},
       {{kIdHeightMajor, " 5 "}, {kIdHeightMinor, "11"}},
       {"set 134 5", "set 135 11"},
       {"5", "11", "", ""}},
      {"both parts 0 blank the pair",
       1,
       {{136, "10"}},
       {{kIdWeightMajor, "0"}, {kIdWeightMinor, "0"}},
       {"set 136 0"},
       {"", "", "", ""}},
      {"a stored 0 is not rewritten by an empty field",
       1,
       {{134, "6"}, {135, "0"}},
       {{kIdHeightMinor, ""}},
       {},
       {"6", "", "", ""}},
      {"one-part units write the major fields only",
       0,
       {{134, "2"}},
       {{kIdHeightMajor, "1"}, {kIdWeightMajor, "70"}},
       {"set 134 1", "set 136 70"},
       {"1", "", "70", ""}},
  };
  for (const Case& c : cases) {
    family_ = Model_SampleFamily();
    family_.two_part = c.two_part;
    family_.people[1].fields = c.stored;
    OnPage(kMedical, [&] {
      EXPECT_EQ(IsWindowVisible(Item(kIdHeightMinor)) != FALSE, c.two_part != 0) << c.what;
      EXPECT_EQ(Text(1266), c.two_part ? "unit 12134" : "unit 12634") << c.what;
      EXPECT_EQ(Text(1270), c.two_part ? "unit 12136" : "unit 12636") << c.what;
      for (const auto& [id, text] : c.typed) {
        Type(id, text);
        SetFocus(Item(kIdDeathCause));
      }
      EXPECT_EQ(family_.log, c.written) << c.what;
      EXPECT_EQ((std::vector<std::string>{Text(kIdHeightMajor), Text(kIdHeightMinor),
                                          Text(kIdWeightMajor), Text(kIdWeightMinor)}),
                c.shown)
          << c.what;
      family_.log.clear();
    });
    EXPECT_TRUE(family_.log.empty()) << c.what << ": leaving the page writes them no more";
  }
}

TEST_F(OwnPagesTest, ARefusedMeasureIsPutBackWithTheFocusOnItAndKeepsThePage) {
  family_.people[1].fields = {{136, "150"}};
  family_.refused = {"heavy", "tall"};
  OnPage(kMedical, [&] {
    Type(kIdWeightMajor, "heavy");
    SetFocus(Item(kIdDeathCause));
    EXPECT_EQ(Text(kIdWeightMajor), "150");
    EXPECT_EQ(GetFocus(), Item(kIdWeightMajor));
  });
  EXPECT_EQ(family_.log, std::vector<std::string>{"refused 136 heavy"});

  // Typed again and the page asked to go without leaving the field: refused on leaving.
  family_.log.clear();
  OnPage(
      kMedical,
      [&] {
        Type(kIdDeathCause, "Fever");
        Type(kIdHeightMajor, "tall");
      },
      [&] {
        EXPECT_TRUE(Kept(kMedical));
        EXPECT_EQ(GetFocus(), Item(kIdHeightMajor));
        EXPECT_EQ(Text(kIdHeightMajor), "");
        Dialog()->m_sheet.SetActivePage(0);
      });
  // The texts are written first, whatever the measures do; the unset height is not.
  EXPECT_EQ(family_.log, (std::vector<std::string>{"set 53 Fever", "refused 134 tall"}));
  EXPECT_EQ(family_.people[1].fields[53], "Fever");
}

TEST_F(OwnPagesTest, CauseOfDeathAndMedicalInformationAreWrittenWhenThePageIsLeft) {
  family_.people[1].fields = {{53, "Fever"}};
  OnPage(kMedical, [&] {
    EXPECT_EQ(Text(kIdDeathCause), "Fever");
    Type(kIdMedical, "Asthma\r\nShort-sighted");
    SetFocus(Item(kIdDeathCause));
    EXPECT_TRUE(family_.log.empty()) << "not while the page stays";
  });
  EXPECT_EQ(family_.log, std::vector<std::string>{"set 55 Asthma\r\nShort-sighted"});
}

}  // namespace
