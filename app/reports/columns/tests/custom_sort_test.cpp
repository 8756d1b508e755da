// The custom report's sort: every member ordered by the two keys the user chose, checked against
// an order the test computes from the same keys; the choices that need no sorted array; and a
// sort that fails part way, which keeps the rows it reached and shows its error once.
#include <cstring>
#include <map>

#include "app/records/field_text.h"
#include "app/records/ind_group.h"
#include "app/reports/columns/multi_sort.h"
#include "app/reports/columns/tests/col_fixture.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/combo_box.h"
#include "wrapper/memory.h"

namespace {

class CustomSortTest : public ColReportTest {
 protected:
  void SetUp() override {
    ColReportTest::SetUp();
    // Three more men of one name, so that the second key decides between them.
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file_, kSexMale);
      StoredName name;
      Name_Parse(&name, "Robert Vale");
      Ind_SetName(file_, id, IND_NAME, name.bytes);
    }
    const std::uint16_t years[] = {1900, 1930, 1960, 1990, 1910, 1940, 1970, 1980, 1920, 1950,
                                   1925, 1935, 1945, 1955, 1965, 1975, 2001, 1899, 1999};
    for (std::uint32_t id = 1; id <= 19; ++id) {
      Born(id, DateSet(years[id - 1], 1 + id % 12, 1 + id % 28, kDateExact));
    }
  }
  void Keys(MultiSortKeyEntry first, MultiSortKeyEntry second) {
    MultiSortKeyEntry keys[2] = {first, second};
    Style_SetArray56(file_, Settings(kViewKindCustomListReport), 0, 0, kStyleKeyCustomSort, keys, 0, 2);
  }
};

TEST_F(CustomSortTest, MembersFollowTheTwoKeysAsAnIndependentSortOrdersThem) {
  Columns(kViewKindCustomListReport, {IND_NAME, IND_DATE_0});
  const struct {
    std::uint32_t name_ascending, birth_ascending;
  } cases[] = {{1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("name " + std::to_string(c.name_ascending) + " birth " +
                 std::to_string(c.birth_ascending));
    Keys({IND_NAME, 15, 0, c.name_ascending, {}}, {IND_DATE_0, 0, 0, c.birth_ascending, {}});
    ColReportState* r = Show(kViewKindCustomListReport);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->customOrder, 1u);
    EXPECT_EQ(MultiSort_Count(0, 0), 19u);
    // The names as the name column shows them, in the column's name format, which the name key
    // takes too.
    std::vector<std::uint32_t> shown;
    std::map<std::uint32_t, std::string> names;
    ReportTable* t = r->table;
    ReportRow row{};
    std::vector<char> text(kColRowText + 1);
    for (t->cb.NextRow(t, &row); t->cb.IsRow(t, &row); t->cb.NextRow(t, &row)) {
      shown.push_back(row.value[0]);
      t->columns[0].CellText(t, &row, 1, 0, text.data());
      names[row.value[0]] = text.data();
    }
    ASSERT_EQ(names.size(), 19u);
    std::vector<std::uint32_t> want(19);
    for (std::uint32_t i = 0; i < 19; ++i) want[i] = i + 1;
    std::stable_sort(want.begin(), want.end(), [&](std::uint32_t a, std::uint32_t b) {
      const int by_name = DB_CompareText(names[a].c_str(), names[b].c_str(), file_);
      if (by_name != 0) return c.name_ascending != 0 ? by_name < 0 : by_name > 0;
      const int by_birth =
          DateCompare(Ind_GetFactDate(file_, a, IND_DATE_0), Ind_GetFactDate(file_, b, IND_DATE_0));
      return c.birth_ascending != 0 ? by_birth < 0 : by_birth > 0;
    });
    EXPECT_EQ(shown, want);
    Show(2);
    EXPECT_EQ(MultiSort_Count(0, 0), 0u) << "closing the report frees the sorted members";
  }
}

TEST_F(CustomSortTest, ANameOrABirthDateAloneUsesTheIndexOrder) {
  const struct {
    MultiSortKeyEntry key;
    std::uint32_t first_shown;
  } cases[] = {{{IND_DATE_0, 0, 0, 1, {}}, 18}, {{IND_DATE_0, 0, 0, 0, {}}, 17}};
  for (const auto& c : cases) {
    Keys(c.key, {});
    ColReportState* r = Show(kViewKindCustomListReport);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->customOrder, 0u);
    ReportTable* t = r->table;
    ReportRow row{};
    t->cb.NextRow(t, &row);
    EXPECT_EQ(row.value[0], c.first_shown);
    Show(2);
  }
}

TEST_F(CustomSortTest, TheSortDialogStoresTheKeysAndTheReportFollowsThem) {
  // The report's own first columns, never stored: the dialog lists what the report shows.
  ColReportState* r = Show(kViewKindCustomListReport);
  ASSERT_NE(r, nullptr);
  // Sort by the birth date, newest first, then by nothing: the lists show the report's columns
  // by their labels, after "no sorting".
  const auto pick = [&](HWND d, int combo, std::uint32_t code) {
    HWND box = GetDlgItem(d, combo);
    const char* label = code == 0 ? nullptr : Fact_LabelText(file_, 0, 0, code, 5, 0, 0, 0, 0);
    const int n = static_cast<int>(SendMessage(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[128] = "";
      SendMessage(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      if (label == nullptr ? i == 0 : std::strcmp(text, label) == 0) {
        SendMessage(box, CB_SETCURSEL, i, 0);
        SendMessage(d, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
        return;
      }
    }
    ADD_FAILURE() << "no entry for field " << code;
  };
  bool shown = false;
  {
    DialogScript user({[&] {
                         HWND d = GetActiveWindow();
                         shown = true;
                         pick(d, 210, IND_DATE_0);
                         CheckDlgButton(d, 230, 0);
                         CheckDlgButton(d, 240, 1);
                         pick(d, 220, 0);
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    Command(313);
  }
  ASSERT_TRUE(shown) << "Sort... opened no dialog";
  MultiSortKeyEntry keys[2]{};
  ASSERT_EQ(
      Style_GetArray56(file_, Settings(kViewKindCustomListReport), 0, 0, kStyleKeyCustomSort, keys, 0, 2),
      1);
  EXPECT_EQ(keys[0].field, static_cast<std::uint32_t>(IND_DATE_0));
  EXPECT_EQ(keys[0].ascending, 0u);
  EXPECT_EQ(keys[1].field, 0u);
  r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  ReportTable* t = r->table;
  ReportRow row{};
  t->cb.NextRow(t, &row);
  EXPECT_EQ(row.value[0], 17u) << "the youngest first";
}

TEST_F(CustomSortTest, ASortThatFailsKeepsTheOrderReachedAndSaysSoOnce) {
  // Five members in a context array; a key on citations needs the comparison's text buffer,
  // whose allocation fails (the user gives up at the error's box).
  // The context outlives the test, as the program's does.
  static PagedArray array;
  PagedArray_Init(&array, sizeof(MultiSortSlot));
  MultiSort_SetContext(&array);
  const std::uint32_t members[] = {6, 3, 11, 1, 9};
  for (std::uint32_t n = 0; n < 5; ++n) *MultiSort_Slot(n) = MultiSortSlot{members[n], 0};
  MultiSortKeyEntry keys[1] = {{IND_NAME_SOURCE, 15, 0, 1, {}}};
  answer_ = IDCANCEL;
  boxes_.clear();
  memory_fail_next(1);
  EXPECT_EQ(MultiSort_Sort(file_, 5, keys, 1), 406);
  memory_fail_next(0);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(ErrorGet(), 0) << "the error does not stay pending";
  for (std::uint32_t n = 0; n < 5; ++n) EXPECT_EQ(MultiSort_Slot(n)->individual, members[n]);
  // Sorted for real: by name.
  EXPECT_EQ(MultiSort_Sort(file_, 5, keys, 1), 0);
  MultiSort_Release();
}

}  // namespace
