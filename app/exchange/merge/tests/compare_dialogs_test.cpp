// The comparison dialogs in gvx's own windows, driven as a user drives them: the buttons end or
// go on as they should, a chosen value reaches the family file, the rows' windows follow
// scrolling without losing choices, and the source dialog decides pairs field by field.
#include "app/exchange/merge/compare_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/exchange/merge/merge_context.h"
#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/ind_values.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/sources_start.h"
#include "app/store/transaction.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace {

// Text drawn in blue (antialiased: blue well above red and green).
bool Bluish(COLORREF c) {
  // A COLORREF holds red in its low byte and blue in its third: pure blue, 0xFF0000, gives r 0, g
  // 0, b 255 and passes. White fails on red and green, and the gray 0x808080 fails because its
  // blue of 128 is not above 128.
  const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
  return b > 128 && r < 100 && g < 100;
}

PackedDate Year(int year) { return DateSet(std::uint16_t(year), 0, 0, kDateExact); }

// Answers the direct children of one window class in enumeration order. The tests index the
// result, taking buttons[0] as the left choice and buttons[1] as the right one, so that order
// matters.
std::vector<HWND> ChildrenOfClass(HWND dialog, const char* class_name) {
  // The callback captures nothing, as a Windows callback must be a plain function; what it needs
  // and what it finds travel through the LPARAM.
  struct Find {
    HWND dialog;
    const char* name;
    std::vector<HWND> found;
  } find{dialog, class_name, {}};
  EnumChildWindows(
      dialog,
      [](HWND window, LPARAM lparam) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lparam);
        char name[64] = {};
        GetClassName(window, name, sizeof name);
        // EnumChildWindows also visits the children of children. The parent test drops those, so a
        // radio box inside a choice button is found only when the button itself is passed as the
        // dialog.
        if (GetParent(window) == f->dialog && std::string(name) == f->name) {
          f->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// Opens a family file without individuals in the real frame for each test, and plays the user
// while a modal dialog holds the test's thread. Person fills the file, and Compare opens the
// comparison through Drive, which feeds it the test's steps.
class CompareDialogTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    const std::string path = Path("family.gvx");
    MakeFile(path, 0);
    OpenFile(path);
    // This is the frame's own open file, so the tests check the same records the dialog changes.
    file_ = State().current.file;
  }
  std::uint32_t Person(const char* name, int sex, int born) {
    const std::uint32_t ind = Fam_NewIndividual(file_, sex);
    Ind_SetName(file_, ind, IND_NAME, StoredNameOf(name).data());
    // A year of 0 leaves the birth without a date, as for the wives in the scrolling test.
    if (born != 0) Ind_SetFactDate(file_, ind, IND_DATE_0, date_low(Year(born)), 0);
    return ind;
  }
  // Runs `open` while the user does each step in turn to the dialog on top, one step per wait.
  template <typename Open>
  int Drive(Open open, std::vector<std::function<void(HWND)>> steps) {
    std::size_t next = 0;
    // The dialog runs its own message loop inside open(), so the steps can only run from the idle
    // handler, which is called when that loop has nothing left to do.
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      // Without a dialog on top no step is used up, so the first one waits until the dialog is
      // there.
      if (dialog == nullptr || dialog == frame_) return;
      if (next < steps.size()) {
        // The index moves on before the step runs, so a step that lets the handler in again does
        // not start itself a second time.
        steps[next++](dialog);
      } else {
        // When the steps run out and the dialog is still up, it is cancelled. This also ends a
        // dialog whose step left early at a failed ASSERT, which would otherwise wait forever.
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    });
    const int result = open();
    // The handler refers to locals of this call, so it must be gone before they are.
    headless_set_idle_handler(nullptr);
    // What the dialog left waiting (paints of the frame among it) is handled before the checks.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return result;
  }
  // The merged-away individual comes first and fills the left value column; the kept one fills the
  // right. flags may be null when a test does not look at them.
  int Compare(std::uint32_t away, std::uint32_t kept, std::uint32_t buttons,
              std::vector<std::function<void(HWND)>> steps, std::uint32_t* flags) {
    return Drive(
        [&] {
          return MergeDlg_CompareIndividuals(frame_, &State().current, file_, away, kept, buttons,
                                             flags, 0);
        },
        std::move(steps));
  }
  static std::function<void(HWND)> Press(int id) {
    // Posted, not sent: the step returns to the message loop before the dialog handles the button
    // and closes.
    return [id](HWND dialog) { PostMessage(dialog, WM_COMMAND, WPARAM(id), 0); };
  }
  FamilyFile* file_ = nullptr;
};

TEST_F(CompareDialogTest, ButtonsEndTheDialogAsTheyShould) {
  struct Case {
    const char* what;
    int button;
    int result;
    std::uint32_t flags;
    bool merged;
  };
  const Case cases[] = {{"merge", 1003, kCompareMerged, kMatchMerged, true},
                        {"merge and next", 1005, kCompareMergedNext, kMatchMerged, true},
                        {"skip", 1004, kCompareSkipped, kMatchSkipped, false},
                        {"cancel", IDCANCEL, kCompareCancelled, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own pair, because a merge removes one of the two from the file.
    const std::uint32_t kept = Person("John Smith", kSexMale, 1850);
    const std::uint32_t away = Person("John Smith", kSexMale, 1850);
    // Starts with every low bit set, so the 0 expected after a cancel shows that the dialog wrote
    // the flags.
    std::uint32_t flags = 0xFFFF;
    std::size_t rows = 0;
    const int result = Compare(away, kept, kCompareButtonsAll, {[&](HWND dialog) {
                                 // The rows are counted inside the step, since their windows are
                                 // gone once the dialog has closed.
                                 rows = ChildrenOfClass(dialog, "GVXClassFlexText").size();
                                 PostMessage(dialog, WM_COMMAND, WPARAM(c.button), 0);
                               }},
                               &flags);
    EXPECT_EQ(result, c.result);
    // Only the low byte is compared; bits above it are not part of this check.
    EXPECT_EQ(flags & 0xFF, c.flags);
    EXPECT_EQ(Ind_IsLive(file_, away), !c.merged);
    EXPECT_TRUE(Ind_IsLive(file_, kept));
    // Without differences: name, birth, spouse, father and mother, each a label and two values.
    EXPECT_EQ(rows, 15u);
  }
}

TEST_F(CompareDialogTest, ChosenLeftValueReachesTheKeptIndividual) {
  const std::uint32_t kept = Person("John Smith", kSexMale, 1850);
  // Only the birth year differs, so the dialog offers one choice, made of two buttons.
  const std::uint32_t away = Person("John Smith", kSexMale, 1851);
  const int result =
      Compare(away, kept, kCompareButtonsAll, {[](HWND dialog) {
                // The only choice row is the birth: its left button chooses 1851.
                const std::vector<HWND> buttons = ChildrenOfClass(dialog, "GVXClassFlexBtn");
                // A failed ASSERT leaves this step only, not the test. Drive then cancels the
                // dialog, and the check of the result below fails too.
                ASSERT_EQ(buttons.size(), 2u);
                // Each choice shows its radio box beside the value.
                for (HWND button : buttons) {
                  const std::vector<HWND> box = ChildrenOfClass(button, "GVXClassSmartBtn");
                  ASSERT_EQ(box.size(), 1u);
                  EXPECT_TRUE(IsWindowVisible(box[0]));
                }
                // The kept individual's value is chosen at the start, so merging without a click
                // would leave 1850.
                EXPECT_EQ(SendMessage(buttons[1], BM_GETCHECK, 0, 0), BST_CHECKED);
                // Sends what a clicked button sends its parent: the notification in the high word
                // and the button's window in lParam. The id is 0 for either button, so the window
                // alone tells which one was meant.
                SendMessage(dialog, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(buttons[0]));
                EXPECT_EQ(SendMessage(buttons[0], BM_GETCHECK, 0, 0), BST_CHECKED);
                // The two work as a radio pair: choosing one must release the other.
                EXPECT_EQ(SendMessage(buttons[1], BM_GETCHECK, 0, 0), 0);
                PostMessage(dialog, WM_COMMAND, 1003, 0);
              }},
              nullptr);
  EXPECT_EQ(result, kCompareMerged);
  DB_Commit(file_);
  EXPECT_FALSE(Ind_IsLive(file_, away));
  // The kept individual started with 1850, so 1851 can only have come from the left value.
  EXPECT_EQ(Ind_GetFactDateEx(file_, kept, IND_DATE_0, 0), Year(1851));
}

TEST_F(CompareDialogTest, TheLikelyMatchesServicePassesItsWordsThrough) {
  const std::uint32_t kept = Person("John Smith", kSexMale, 1850);
  const std::uint32_t away = Person("John Smith", kSexMale, 1850);
  std::uint32_t flags = 0xFFFF;
  // The words stand in the order of MergeDlg_CompareIndividuals' arguments, with pointers cast to
  // integers; a change to that order has to be made here too.
  const std::intptr_t words[8] = {reinterpret_cast<std::intptr_t>(frame_),
                                  reinterpret_cast<std::intptr_t>(&State().current),
                                  reinterpret_cast<std::intptr_t>(file_),
                                  away,
                                  kept,
                                  kCompareButtonsAll,
                                  reinterpret_cast<std::intptr_t>(&flags),
                                  0};
  // Too few words: no dialog, nothing merged.
  EXPECT_EQ(MergeDlg_CompareService(words, 7), kCompareCancelled);
  // The untouched 0xFFFF tells this refusal from a cancel in the dialog, which sets the low byte
  // to 0.
  EXPECT_EQ(flags, 0xFFFFu);
  const int result = Drive([&] { return MergeDlg_CompareService(words, 8); }, {Press(1005)});
  EXPECT_EQ(result, kCompareMergedNext);
  EXPECT_EQ(flags & kMatchMerged, kMatchMerged);
  EXPECT_FALSE(Ind_IsLive(file_, away));
}

// GetWindowRect answers in screen coordinates, while GetPixel on the dialog's DC counts from its
// client area. Both corners are mapped from the screen (null) to the dialog so that the two agree.
RECT ChildRect(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  MapWindowPoints(nullptr, dialog, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

TEST_F(CompareDialogTest, TheHeadingLineIsGrayAndTheNamesBlue) {
  const std::uint32_t kept = Person("John Smith", kSexMale, 1850);
  const std::uint32_t away = Person("John Smith", kSexMale, 1851);
  COLORREF line = 0, above = 0;
  int blue = 0, blue_birth = 0;
  Compare(away, kept, kCompareButtonsAll, {[&](HWND dialog) {
            // Paints what is still waiting, as GetPixel reads only what has been drawn.
            UpdateWindow(dialog);
            const RECT explanation = ChildRect(dialog, 1006);
            const RECT column = ChildRect(dialog, 1001);
            // The heading line is expected halfway between the explanation's bottom and the
            // column's top: with 40 and 50 it would be looked for at 45.
            const int y = (explanation.bottom + column.top) / 2;
            HDC dc = GetDC(dialog);
            line = GetPixel(dc, column.left + 20, y);
            // Two pixels higher the color must differ, which shows a thin line and not a gray
            // area.
            above = GetPixel(dc, column.left + 20, y - 2);
            ReleaseDC(dialog, dc);
            // The texts of the left value column, top to bottom: the name heading's value
            // first, then the birth heading's.
            std::vector<std::pair<int, int>> column_texts;
            for (HWND text : ChildrenOfClass(dialog, "GVXClassFlexText")) {
              RECT w{};
              GetWindowRect(text, &w);
              POINT p[2] = {{w.left, w.top}, {w.right, w.bottom}};
              MapWindowPoints(nullptr, dialog, p, 2);
              // Only texts whose left edge is that of control 1001 belong to the left value
              // column; labels and right values are passed over.
              if (p[0].x != column.left) continue;
              // Each text is a window of its own, so it is painted and read through its own DC,
              // with x and yy counted from its own corner.
              UpdateWindow(text);
              HDC tdc = GetDC(text);
              int count = 0;
              for (int x = 0; x < p[1].x - p[0].x; ++x) {
                for (int yy = 0; yy < p[1].y - p[0].y; ++yy) {
                  count += Bluish(GetPixel(tdc, x, yy)) ? 1 : 0;
                }
              }
              ReleaseDC(text, tdc);
              column_texts.emplace_back(p[0].y, count);
            }
            // The pairs sort by their first part, the top edge, so entry 0 is the highest text
            // whatever order the windows were found in.
            std::sort(column_texts.begin(), column_texts.end());
            // With fewer than two texts the counts stay 0, and the check for blue in the name
            // fails.
            if (column_texts.size() >= 2) {
              blue = column_texts[0].second;
              blue_birth = column_texts[1].second;
            }
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
          }},
          nullptr);
  EXPECT_EQ(line, COLORREF(0x808080));
  EXPECT_NE(above, COLORREF(0x808080));
  EXPECT_GT(blue, 0);
  EXPECT_EQ(blue_birth, 0);
}

TEST_F(CompareDialogTest, DisabledButtonsFollowTheFlags) {
  const std::uint32_t kept = Person("John Smith", kSexMale, 1850);
  const std::uint32_t away = Person("John Smith", kSexMale, 1850);
  // Each starts as the opposite of what is expected, so the test fails if the step never runs.
  bool merge = true, next = true, skip = false;
  // Only the skip flag is passed, so the buttons for merging must be gray although the pair itself
  // could be merged.
  Compare(away, kept, kCompareButtonSkip, {[&](HWND dialog) {
            merge = IsWindowEnabled(GetDlgItem(dialog, 1003));
            next = IsWindowEnabled(GetDlgItem(dialog, 1005));
            skip = IsWindowEnabled(GetDlgItem(dialog, 1004));
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
          }},
          nullptr);
  EXPECT_FALSE(merge);
  EXPECT_FALSE(next);
  EXPECT_TRUE(skip);
  EXPECT_TRUE(Ind_IsLive(file_, away));
}

TEST_F(CompareDialogTest, ScrollingMakesOnlyVisibleRowsAndKeepsChoices) {
  // Many marriages on one side give more rows than fit; a choice row (the birth) comes first.
  const std::uint32_t kept = Person("John Smith", kSexMale, 1850);
  const std::uint32_t away = Person("John Smith", kSexMale, 1851);
  // All 40 marriages go to the merged-away individual and the kept one has none, so they lengthen
  // the list without adding a second choice row.
  for (int i = 0; i < 40; ++i) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, away, mrg, 1, 1);
    Fam_AttachSpouse(file_, Person("Wife", kSexFemale, 0), mrg, 0, 1);
  }
  std::size_t shown_first = 0, shown_scrolled = 0;
  HWND bar = nullptr;
  Compare(away, kept, kCompareButtonsAll, {[&](HWND dialog) {
            bar = GetDlgItem(dialog, 1007);
            ASSERT_NE(bar, nullptr);
            shown_first = ChildrenOfClass(dialog, "GVXClassFlexText").size();
            const std::vector<HWND> buttons = ChildrenOfClass(dialog, "GVXClassFlexBtn");
            ASSERT_EQ(buttons.size(), 2u);
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(buttons[0]));
            for (int i = 0; i < 3; ++i) {
              // The scroll bar is a control, so its window goes along in lParam, as Windows does
              // for WM_VSCROLL from a control.
              SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), LPARAM(bar));
            }
            // The choice row scrolled away: its buttons are gone.
            EXPECT_TRUE(ChildrenOfClass(dialog, "GVXClassFlexBtn").empty());
            shown_scrolled = ChildrenOfClass(dialog, "GVXClassFlexText").size();
            // The high word is the new position: 0 goes back to the top, where the birth row is.
            SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), LPARAM(bar));
            // The buttons are looked up again because the windows found earlier were destroyed
            // when their row scrolled away.
            const std::vector<HWND> again = ChildrenOfClass(dialog, "GVXClassFlexBtn");
            ASSERT_EQ(again.size(), 2u);
            // The left choice made before scrolling must show on the new windows, so it has to be
            // kept apart from the windows themselves.
            EXPECT_EQ(SendMessage(again[0], BM_GETCHECK, 0, 0), BST_CHECKED);
            EXPECT_EQ(SendMessage(again[1], BM_GETCHECK, 0, 0), 0);
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
          }},
          nullptr);
  // 40 other marriages and the headings are far more than one screen's rows.
  EXPECT_GT(shown_first, 0u);
  // At three texts a row, 90 texts are 30 rows; 40 marriages at one row each would already need
  // 120.
  EXPECT_LT(shown_first, 3u * 30);
  EXPECT_GT(shown_scrolled, 0u);
  EXPECT_LT(shown_scrolled, 3u * 30);
}

// A context whose lists are freed however the test ends.
struct OwnedContext {
  MergeContext context;
  // The context works on the frame's document and file, so it must end before TearDown; as a local
  // of the test body it does.
  OwnedContext(HWND owner, FrameDoc* doc, FamilyFile* file) {
    MergeContext_Init(&context, owner, doc, file);
    MergeContext_InitLists(&context);
  }
  ~OwnedContext() { MergeContext_Free(&context); }
};

// Adds the source list to the dialog fixture: Source creates an entry, Comments reads one field
// back, and Run drives the dialog over the pairs in a context's list.
class SourceDialogTest : public CompareDialogTest {
 protected:
  void SetUp() override {
    // The source list is opened with the file, so the module comes first.
    Sources_Start();
    CompareDialogTest::SetUp();
  }
  void TearDown() override {
    // The reverse of SetUp: the frame goes first, while the source module is still running.
    CompareDialogTest::TearDown();
    Sources_Stop();
  }
  std::uint32_t Source(const char16_t* title, const char16_t* comments) {
    // The title fills slot 0 and the slots not named are null, so two sources made here can differ
    // only in title and comments.
    const char16_t* texts[kMasterSourceTexts] = {title};
    texts[kSourceComments] = comments;
    return MasterSource_CreateWithFields(file_, 0, texts, 0);
  }
  std::string Comments(std::uint32_t source) {
    char text[256] = {};
    MasterSource_GetField(file_, source, SRC_COMMENTS, text, sizeof text);
    return text;
  }
  // Like Compare, but the pairs come from the context's list and one call can take the user
  // through several.
  int Run(MergeContext* context, std::uint32_t buttons,
          std::vector<std::function<void(HWND)>> steps) {
    return Drive([&] { return SrcMerge_Run(context, buttons); }, std::move(steps));
  }
};

TEST_F(SourceDialogTest, DecidesPairsFieldByField) {
  const std::uint32_t kept = Source(u"Parish register", u"Kept's comment");
  // Titles are unique within one file's source list; the second member stands for the one a
  // second file brought in.
  const std::uint32_t other = Source(u"Parish register (2)", u"Other's comment");
  const std::uint32_t kept2 = Source(u"Census", u"One");
  const std::uint32_t other2 = Source(u"Census (2)", u"Two");
  ASSERT_NE(kept, 0u);
  ASSERT_NE(other, 0u);
  OwnedContext owned(frame_, &State().current, file_);
  MergeContext& context = owned.context;
  MatchList* differ = MergeContext_List(&context, kMergeSrcDiffer);
  // The first member is the source that stays, and flags 0 marks the pair as undecided.
  const MatchEntry first{kept, other, 0, 0};
  const MatchEntry second{kept2, other2, 0, 0};
  // The order of adding is the order of the steps below: the first step decides the parish
  // registers, the second the censuses.
  MatchList_Add(differ, &first);
  MatchList_Add(differ, &second);

  std::size_t buttons_shown = 0;
  const int result =
      Run(&context, kSrcButtonMerge | kSrcButtonStop | kSrcButtonDontMerge,
          {[&](HWND dialog) {
             // Only the comments differ: one radio pair.
             const auto buttons = ChildrenOfClass(dialog, "GVXClassFlexBtn");
             buttons_shown = buttons.size();
             // A plain if, not an ASSERT, so that the button below is pressed even when the count
             // is wrong; the check after the run reports it.
             if (buttons.size() == 2) {
               // The left button stands for the second member's value, so the kept source takes
               // over "Other's comment".
               SendMessage(dialog, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(buttons[0]));
             }
             PostMessage(dialog, WM_COMMAND, 1003, 0);
           },
           Press(1004)});
  EXPECT_EQ(result, kSrcMergeDecided);
  EXPECT_EQ(buttons_shown, 2u);
  EXPECT_EQ(Comments(kept), "Other's comment");
  // The second pair was answered with 1004, do not merge, so its kept source still has its own
  // text.
  EXPECT_EQ(Comments(kept2), "One");
  MatchEntry entry{};
  ASSERT_TRUE(MatchList_Get(differ, 0, &entry));
  // The dialog has changed the kept source's text, and its decision on the pair is left in the
  // list entry's flags.
  EXPECT_EQ(entry.flags, kSrcPairMerge);
  ASSERT_TRUE(MatchList_Get(differ, 1, &entry));
  EXPECT_EQ(entry.flags, kSrcPairKeepApart);

  // Stop merging ends with 2 and leaves the pair undecided.
  entry.flags = 0;
  MatchList_Set(differ, 1, &entry);
  // With the first pair cleared and the second set back to undecided, one pair is left to ask
  // about.
  MatchList_ClearAt(differ, 0);
  // Button 1005 stops here, while in the comparison of individuals the same id merges and goes on
  // to the next pair.
  EXPECT_EQ(Run(&context, 7, {Press(1005)}), kSrcMergeStopped);
  ASSERT_TRUE(MatchList_Get(differ, 1, &entry));
  EXPECT_EQ(entry.flags, 0u);

  OwnedContext empty(frame_, &State().current, file_);
  // Empty lists must answer at once without a dialog, so the call is made without Drive.
  EXPECT_EQ(SrcMerge_Run(&empty.context, 7), kSrcMergeNothing);
}

}  // namespace
