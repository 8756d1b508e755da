// The field selection dialog the user's way: Items to Include (view command 290) on the ancestor
// and descendant trees, the dialog driven as a user drives it, the boxes' text read back from the
// view's PDF with pdftotext, one Undo taking the change back and Cancel storing nothing.
#include "app/fgs/items/field_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "app/fgs/items/item_format.h"
#include "app/fgs/items/item_text.h"
#include "app/fgs/items/tests/support/items_fixture.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/fact_entry.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "app/trees/pages/book_dialogs.h"
#include "app/views/print/pdf_export.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace {

// The captions by which Then and FindWindow pick out the dialog. Each scripted step is handed over
// before the call that opens its dialog, because the test's next line already expects the dialog
// to be closed and its result stored.
constexpr const char* kAncestorCaption = "Items to Include in Ancestor Tree";
constexpr const char* kDescendantCaption = "Items to Include in Descendant Tree";

// Drives the selection dialog by control id and list position. The helpers look fields up by code,
// so a test need not know where a field stands in the available list.
class FieldSelect : public ItemsTest {
 protected:
  // Copies the name into a writable buffer of the entry's full size before passing it on; a longer
  // name is cut by snprintf. A failing ASSERT_NE ends this helper only, and the calling test runs
  // on.
  void Name(std::uint32_t individual, const char* name) {
    char text[kFactEntryTextSize] = {};
    std::snprintf(text, sizeof text, "%s", name);
    ASSERT_NE(Ind_SetFieldFromText(File(), individual, IND_NAME, 0, text, nullptr, 0), 0);
  }
  // The position of a field in the open dialog's available list.
  static int Offered(std::uint32_t code) {
    // A zero code marks the end of the list, so the loop needs no count. Position 0 is a valid
    // answer, which is why a field that is not offered gives -1.
    for (int p = 0; FieldSel_FieldAt(p) != 0; ++p)
      if (FieldSel_FieldAt(p) == code) return p;
    return -1;
  }
  // Selects the field and presses Add. Where the field has a format dialog, that dialog runs
  // inside the Add click, so its answer must be registered before the command that opens the
  // selection dialog; when AddField returns, the entry is formatted, or gone if its format was
  // cancelled.
  static void AddField(HWND d, std::uint32_t code) {
    const int p = Offered(code);
    // Stops before Pick can be handed -1 as a position.
    ASSERT_GE(p, 0) << "field " << code << " is not offered";
    Pick(d, kFieldSelAvailable, p);
    Click(d, kFieldSelAdd);
  }
  std::string FormatCaption(std::uint32_t code) {
    // Builds the caption from the same label the dialog uses, so that it follows the field's name
    // in the file instead of a text fixed here.
    return "Format for " + ItemFmt_Label(File(), code, 2);
  }
  // The text of the open view's chart as written to a PDF file.
  std::string ViewText(const std::string& name) {
    const std::string path = Path(name);
    // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value. After a failed export the text is still read and returned.
    EXPECT_NE(Pdf_ExportFile(View_GetState(State().view_window), path.c_str()), 0);
    return WordsOf(PdfText(path));
  }
};

TEST_F(FieldSelect, AnItemAddedAndFormattedOnTheAncestorTreeShowsInItsBoxesUntilUndone) {
  Name(1, "Ann Lee");
  Show(kViewKindAncestorTree);
  // Taken before the command, so the comparison after Undo covers every key the snapshot holds and
  // not the item list alone.
  const auto before = Snapshot(1);
  const std::vector<std::uint32_t> items = Included(1);
  // The person is named Ann Lee, so the chart holds "Lee" from the start. Checking that "Lee
  // Family" is absent makes the later match proof of the added item.
  ASSERT_EQ(ViewText("before.pdf").find("Lee Family"), std::string::npos);

  Then(kAncestorCaption, [&](HWND d) {
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), items.size());
    AddField(d, RPT_CUSTOMFLD);
    // The custom text's dialog came up at once and was answered (below): the entry says it.
    const std::vector<std::string> shown = ListTexts(d, kFieldSelIncluded);
    ASSERT_EQ(shown.size(), items.size() + 1);
    EXPECT_EQ(shown.back(), "Custom field: Lee Family Papers");
    Click(d, IDOK);
  });
  // Registered second but run in the middle of the first step: the Add click opens this dialog,
  // and the list is read only after its OK.
  Then(FormatCaption(RPT_CUSTOMFLD), [](HWND d) {
    Type(d, 101, "Lee Family Papers");
    Click(d, IDOK);
  });
  ViewCommand(kViewCmdItemsToInclude);

  std::vector<std::uint32_t> expected = items;
  expected.push_back(RPT_CUSTOMFLD);
  EXPECT_EQ(Included(1), expected);
  // Item keys count from 1, so the number of the last item equals the size of the list.
  const int n = int(expected.size());
  char text[100] = {};
  // The text is stored as a string under the item's own key, made by combining the custom text key
  // with the item number.
  Style_GetString(File(), Props(1), 0, 0, kItemKeyCustomText | StyleKey(n), text, sizeof text);
  EXPECT_STREQ(text, "Lee Family Papers");
  // The add button's column width and spacing for a code without a width of its own.
  EXPECT_EQ(std::bit_cast<float>(GetItem(1, 0x4d800, n)), 0.0f);
  // Settings are 32-bit words, and a length in them is the bit pattern of a float. The cast reads
  // it back as such; comparing the word itself with 0.25 would fail.
  EXPECT_EQ(std::bit_cast<float>(GetItem(1, 0x4e000, n)), 0.25f);
  EXPECT_EQ(Undo_GetOp(File()), kUndoOpItemsToInclude);
  EXPECT_NE(UsageLog().find("Custom field: Lee Family Papers"), std::string::npos);

  // One Undo takes the whole dialog back; Redo brings it again, and the boxes show it.
  ViewCommand(kViewCmdUndo);
  EXPECT_EQ(Snapshot(1), before);
  // The same command given again redoes the step just undone, so the list must equal the expected
  // one once more.
  ViewCommand(kViewCmdUndo);
  EXPECT_EQ(Included(1), expected);
  EXPECT_NE(ViewText("added.pdf").find("Lee Family Papers"), std::string::npos);
}

// Cancel has to take back three kinds of change: the item dropped on opening, the item added and
// formatted, and the removals. The full snapshot is compared as well as the list.
TEST_F(FieldSelect, CancelOnTheDescendantTreeLeavesEverySettingAsItWas) {
  Show(kViewKindDescendantTree);
  Include(2, {IND_NAME, IND_DATE_0, IND_DATE_1});
  // An item the report does not offer is dropped when the dialog opens, and comes back on Cancel.
  Put(2, 4, CAL_BIRTHDAYS);
  Undo_Begin(File(), 0);
  const auto before = Snapshot(2);
  Then(kDescendantCaption, [&](HWND d) {
    // Four items are stored and three are shown. The next check reads the style set while the
    // dialog is open and finds position 4 already zero, so the drop is written at once and Cancel
    // has to restore it.
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), 3u);
    EXPECT_EQ(Get(2, 4), 0u);
    AddField(d, IND_DATE_2);
    Pick(d, kFieldSelIncluded, 0);
    Click(d, kFieldSelRemove);
    Click(d, kFieldSelRemoveAll);
    EXPECT_TRUE(ListTexts(d, kFieldSelIncluded).empty());
    Click(d, IDCANCEL);
  });
  // The inner dialog is answered with OK on purpose: a format already accepted must still be lost
  // when the outer dialog is cancelled.
  Then(FormatCaption(IND_DATE_2), [](HWND d) { Click(d, IDOK); });
  ViewCommand(kViewCmdItemsToInclude);
  EXPECT_EQ(Snapshot(2), before);
  EXPECT_EQ(Included(2),
            (std::vector<std::uint32_t>{IND_NAME, IND_DATE_0, IND_DATE_1, CAL_BIRTHDAYS}));
}

TEST_F(FieldSelect, RemovingAndMovingCarryEachItemsKeysWithIt) {
  Show(kViewKindAncestorTree);
  Include(1, {IND_NAME, IND_DATE_0, IND_DATE_1, IND_DATE_2, IND_DATE_3});
  // Gives each item a flag word of its own, 0x81 to 0x85, so that a key left behind at its old
  // number shows up after the list changes.
  for (int n = 1; n <= 5; ++n) PutItem(1, kItemKeyDateFlags, n, std::uint32_t(0x80 | n));
  Then(kAncestorCaption, [&](HWND d) {
    // List positions count from 0, so 1 and 3 are items 2 and 4. LB_SETSEL adds to the selection,
    // which lets one Remove click take both.
    SendDlgItemMessage(d, kFieldSelIncluded, LB_SETSEL, TRUE, 1);
    SendDlgItemMessage(d, kFieldSelIncluded, LB_SETSEL, TRUE, 3);
    Click(d, kFieldSelRemove);
    // Items 1, 3 and 5 are left; the former item 3 is selected.
    EXPECT_EQ(Selected(d, kFieldSelIncluded), std::vector<int>{1});
    EXPECT_TRUE(Enabled(d, kFieldSelMoveUp));
    EXPECT_TRUE(Enabled(d, kFieldSelMoveDown));
    Click(d, kFieldSelMoveUp);
    // The selection moves along with the item. At the top there is nothing above it, so Move Up is
    // switched off.
    EXPECT_EQ(Selected(d, kFieldSelIncluded), std::vector<int>{0});
    EXPECT_FALSE(Enabled(d, kFieldSelMoveUp));
    Click(d, IDOK);
  });
  ViewCommand(kViewCmdItemsToInclude);
  EXPECT_EQ(Included(1), (std::vector<std::uint32_t>{IND_DATE_1, IND_NAME, IND_DATE_3}));
  // Removal leaves 0x81, 0x83, 0x85; moving the second one up gives 0x83, 0x81, 0x85. Each word
  // still belongs to the date or name it was set for.
  EXPECT_EQ(GetItem(1, kItemKeyDateFlags, 1), 0x83u);
  EXPECT_EQ(GetItem(1, kItemKeyDateFlags, 2), 0x81u);
  EXPECT_EQ(GetItem(1, kItemKeyDateFlags, 3), 0x85u);
}

// Starts exactly at the limit of 50. The first add is refused, and after one removal the same add
// succeeds. No format step is registered, because RPT_LINE has no format dialog.
TEST_F(FieldSelect, TheIncludeLimitIsRefusedWithItsMessage) {
  Show(kViewKindAncestorTree);
  std::vector<std::uint32_t> fifty(50, RPT_BLANKROW);
  Include(1, fifty);
  Then(kAncestorCaption, [&](HWND d) {
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), 50u);
    AddField(d, RPT_LINE);
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), 50u);
    Pick(d, kFieldSelIncluded, 0);
    Click(d, kFieldSelRemove);
    AddField(d, RPT_LINE);
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), 50u);
    Click(d, IDOK);
  });
  ViewCommand(kViewCmdItemsToInclude);
  // One message for two adds: the second had room and raised none.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kStrFieldSelChartLimit)) << boxes_[0];
  EXPECT_NE(boxes_[0].find("50"), std::string::npos);
  EXPECT_EQ(Included(1).back(), RPT_LINE);
}

TEST_F(FieldSelect, TheListReportTakesAHundredItemsAndRefusesTheNext) {
  // Starts one below the limit, so the first add makes 100 and the second is refused. The same
  // field may be included many times.
  Include(8, std::vector<std::uint32_t>(99, IND_SEX));
  FamilyFile* file = File();
  Then("Items to Include in Report", [&](HWND d) {
    AddField(d, IND_SEX);
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), 100u);
    AddField(d, IND_SEX);
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), 100u);
    Click(d, IDOK);
  });
  // Opens the dialog directly, without a view; a result other than 0 means OK.
  EXPECT_NE(FieldSel_Box(frame_, Props(8), 8, &file, nullptr, 0, 0), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kStrFieldSelReportLimit)) << boxes_[0];
  EXPECT_NE(boxes_[0].find("100"), std::string::npos);
  EXPECT_EQ(Included(8).size(), 100u);
  // The list report's items keep no word wrap and show their dates only.
  EXPECT_EQ(GetItem(8, 0x4800, 100), 0u);
  EXPECT_EQ(GetItem(8, kItemKeyDateFlags, 100), 1u);
}

TEST_F(FieldSelect, AStoredListLongerThanTheDialogsRoomIsReadUpToItsRoom) {
  // 120 items stored: the dialog shows its room of 100 and leaves the rest of the list alone.
  Show(kViewKindAncestorTree);
  Include(1, std::vector<std::uint32_t>(120, RPT_BLANKROW));
  Then(kAncestorCaption, [&](HWND d) {
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), std::size_t(kFieldSelRoom));
    Click(d, IDOK);
  });
  ViewCommand(kViewCmdItemsToInclude);
  // OK must not shorten the list to what was shown: items 101 to 120 stay stored. The limit of 50
  // seen in the test above does not cut a list that is already longer.
  EXPECT_EQ(Included(1).size(), 120u);
}

TEST_F(FieldSelect, OkWithNothingIncludedKeepsTheDialogOpen) {
  Show(kViewKindAncestorTree);
  Include(1, {IND_NAME});
  Then(kAncestorCaption, [&](HWND d) {
    Click(d, kFieldSelRemoveAll);
    Click(d, IDOK);
    // The refused OK must leave the window open, or the Cancel that follows would have no dialog
    // to close.
    EXPECT_NE(FindWindow(nullptr, kAncestorCaption), nullptr);
    Click(d, IDCANCEL);
  });
  ViewCommand(kViewCmdItemsToInclude);
  // Uses at(), which throws when no message came up, where an index would read past the end.
  EXPECT_TRUE(Says(boxes_.at(0), kStrFieldSelEmpty));
  EXPECT_EQ(Included(1), std::vector<std::uint32_t>{IND_NAME});
}

TEST_F(FieldSelect, ANewItemGetsTheDefaultsOfItsSetAndIsTakenOutWhenItsFormatIsCancelled) {
  Show(kViewKindAncestorTree);
  Include(1, {IND_NAME});
  Then(kAncestorCaption, [&](HWND d) {
    AddField(d, IND_DATE_0);  // formatted: OK
    AddField(d, IND_DATE_5);  // formatted: Cancel takes it out again
    AddField(d, IND_FATHER);
    // The name, the first date and the father remain. The cancelled date left no entry, so the
    // father becomes item 3, as the keys read below expect.
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), 3u);
    Click(d, IDOK);
  });
  Then(FormatCaption(IND_DATE_0), [](HWND d) {
    EXPECT_TRUE(On(d, 1002));  // the default 770: date and place, label, place word
    EXPECT_TRUE(On(d, 1014));
    Click(d, IDOK);
  });
  Then(FormatCaption(IND_DATE_5), [](HWND d) { Click(d, IDCANCEL); });
  Then(FormatCaption(IND_FATHER), [](HWND d) { Click(d, IDOK); });
  ViewCommand(kViewCmdItemsToInclude);
  EXPECT_EQ(Included(1), (std::vector<std::uint32_t>{IND_NAME, IND_DATE_0, IND_FATHER}));
  EXPECT_EQ(GetItem(1, kItemKeyDateFlags, 2), 770u);
  EXPECT_EQ(GetItem(1, 0xc000, 3), 1u);  // labels of empty fields
  // The date's default width of 125 hundredths of an inch is stored as 1.25. The father has no
  // width of its own and gets 0.
  EXPECT_EQ(std::bit_cast<float>(GetItem(1, 0x4d800, 2)), 1.25f);
  EXPECT_EQ(std::bit_cast<float>(GetItem(1, 0x4d800, 3)), 0.0f);
}

TEST_F(FieldSelect, ADoubleClickAddsTheItemAndOpensItsFormatOnceTheClickIsDone) {
  Show(kViewKindAncestorTree);
  Include(1, {IND_NAME});
  Then(kAncestorCaption, [&](HWND d) {
    // The notification carries only the control and the code, so the entry must be selected first
    // for the handler to know what was clicked.
    Pick(d, kFieldSelAvailable, Offered(IND_DATE_3));
    SendMessage(d, WM_COMMAND, MAKEWPARAM(kFieldSelAvailable, LBN_DBLCLK),
                reinterpret_cast<LPARAM>(GetDlgItem(d, kFieldSelAvailable)));
    // SendMessage has returned, yet the list still holds one item: the add is put off until the
    // click has been handled.
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), 1u);
  });
  Then(FormatCaption(IND_DATE_3), [](HWND d) { Click(d, IDOK); });
  // A second step for the same dialog, which is still open. It runs after the format dialog was
  // answered and finds the item added.
  Then(kAncestorCaption, [&](HWND d) {
    EXPECT_EQ(ListTexts(d, kFieldSelIncluded).size(), 2u);
    Click(d, IDOK);
  });
  ViewCommand(kViewCmdItemsToInclude);
  EXPECT_EQ(Included(1), (std::vector<std::uint32_t>{IND_NAME, IND_DATE_3}));
}

TEST_F(FieldSelect, TheBooksReduceItemsRunsTheDialogOfTheViewsSet) {
  // The view state supplies the style set handed to the book's hook, which is how the dialog
  // changes the view's own items.
  ViewState* v = Show(kViewKindDescendantTree);
  Include(2, {IND_NAME, IND_DATE_0});
  Then(kDescendantCaption, [&](HWND d) {
    Pick(d, kFieldSelIncluded, 1);
    Click(d, kFieldSelRemove);
    Click(d, IDOK);
  });
  // Checked first, since the call below goes through this hook.
  ASSERT_NE(Book_DialogHooks().field_selection, nullptr);
  EXPECT_TRUE(Book_DialogHooks().field_selection(
      BookDialogView{State().view_window, v->styleSet, kViewKindDescendantTree, File()}));
  EXPECT_EQ(Included(2), std::vector<std::uint32_t>{IND_NAME});
  // The hook reports true after OK and false after Cancel, so the caller can tell whether the
  // items changed.
  Then(kDescendantCaption, [&](HWND d) { Click(d, IDCANCEL); });
  EXPECT_FALSE(Book_DialogHooks().field_selection(
      BookDialogView{State().view_window, v->styleSet, kViewKindDescendantTree, File()}));
}

// One expected table row. A zero in list_caption or help means that the set has none.
struct SetRowCase {
  int set;
  unsigned resource, caption, list_caption;
  unsigned long help;
  int form;
};

TEST(FieldSelTables, EachStyleSetHasItsListCaptionsAndTemplate) {
  const SetRowCase cases[] = {
      {1, 1900, 2240, 0, 11000000, 2},     {54, 1900, 2240, 0, 11000000, 2},
      {2, 1901, 2241, 0, 11000000, 2},     {46, 1901, 2256, 0, 11000000, 2},
      {16, 1901, 2369, 0, 11000000, 2},    {8, 1908, 2246, 2252, 11000000, 5},
      {9, 1904, 2243, 2249, 11000000, 2},  {12, 1909, 2247, 2320, 11000010, 2},
      {13, 1910, 2281, 2144, 11020000, 5}, {44, 1912, 2363, 0, 0, 2},
      {50, 1914, 2370, 2371, 11000000, 2}, {4, 1903, 2242, 2248, 11000000, 2},
  };
  for (const SetRowCase& c : cases) {
    SCOPED_TRACE(c.set);
    // The tables are read without a family file, which is why this test needs no fixture and
    // passes null.
    const FieldSelSetRow row = FieldSel_SetRow(nullptr, c.set);
    EXPECT_EQ(row.resource, c.resource);
    EXPECT_EQ(row.caption, c.caption);
    EXPECT_EQ(row.listCaption, c.list_caption);
    EXPECT_EQ(row.help, c.help);
    EXPECT_EQ(row.labelForm, c.form);
    EXPECT_EQ(FieldSel_Template(c.set), 689);
  }
  EXPECT_EQ(FieldSel_Template(3), 690);
  // An unknown set is not an error: it gives template 0 and a row whose resource is 0.
  EXPECT_EQ(FieldSel_Template(5), 0);
  EXPECT_EQ(FieldSel_SetRow(nullptr, 5).resource, 0u);
  // Column widths in hundredths of an inch.
  EXPECT_EQ(FieldSel_ColumnWidth(IND_NAME), 200u);
  EXPECT_EQ(FieldSel_ColumnWidth(IND_DATE_7), 125u);
  EXPECT_EQ(FieldSel_ColumnWidth(IND_MEDICAL), 300u);
  EXPECT_EQ(FieldSel_ColumnWidth(IND_SEX), 25u);
  EXPECT_EQ(FieldSel_ColumnWidth(RPT_CUSTOMFLD), 0u);
  EXPECT_EQ(FieldSel_ColumnWidth(2054), 100u);
}

}  // namespace
