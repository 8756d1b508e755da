// The file merge's dialogs driven on the headless display: the decision's text and its choices
// when nothing matches, the report's layout after a resize, and the unmatched list's pages and
// its last row removed.
#include "app/exchange/merge/merge_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/merge_report.h"
#include "app/exchange/merge/mini_view.h"
#include "app/names/master_source.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_record.h"
#include "app/reports/table/report_table.h"
#include "app/reports/table/table_view_msg.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/transaction.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "bench/family_gen.h"
#include "platform/win/button.h"
#include "platform/win/clipboard.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

std::string Text(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

RECT Rect(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  return r;
}

class MergeDialogsTest : public FrameFixture {
 protected:
  // gvx registers the report's mini view at start-up, after the window classes the fixture
  // makes.
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    MiniView_Register();
    ScrollPane_Register();
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    MergeContext_Free(&context_);
    FrameFixture::TearDown();
    // The report view's fonts, made while it drew.
    Draw_Term();
  }
  // A generated tree of `people` opened, with the context of a merge whose newcomers start at
  // `base`.
  void Open(std::uint32_t people, std::uint32_t base) {
    const std::string path = Path("family.gvx");
    MakeFamilyFile(path, people, 3);
    OpenFile(path);
    FrameDoc& doc = State().current;
    MergeContext_Init(&context_, frame_, &doc, doc.file);
    context_.appendBase = base;
    context_.secondPath = "/somewhere/incoming.gvx";
    context_.indCountBefore = base - 1;
    context_.srcCountBefore = MasterSource_Count(doc.file);
  }
  // Runs steps one per idle turn of the dialog; a dialog still up after them fails the test.
  void Drive(std::vector<std::function<void(HWND)>> steps) {
    std::size_t next = 0;
    headless_set_idle_handler([this, steps, next]() mutable {
      HWND dialog = GetActiveWindow();
      if (next >= steps.size()) {
        ADD_FAILURE() << "the dialog did not end";
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        answers_.push_back(IDYES);
        return;
      }
      steps[next++](dialog);
    });
  }
  MergeContext context_;
};

TEST_F(MergeDialogsTest, TheDecisionSaysWhatComesInWithSingularAndPlural) {
  Open(12, 10);
  struct Case {
    std::uint32_t before;
    const char* says;
  } cases[] = {
      {11, "1 new individual and 0 new sources from incoming.gvx are about to be merged into"},
      {9, "3 new individuals and 0 new sources from incoming.gvx"},
  };
  for (const Case& c : cases) {
    context_.indCountBefore = c.before;
    const std::string text = AppendDlg_Text(&context_, 0);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find("family.gvx."), std::string::npos) << text;
  }
  context_.indCountBefore = 11;
  EXPECT_NE(AppendDlg_Text(&context_, 1).find("1 pasted individual and"), std::string::npos);
}

TEST_F(MergeDialogsTest, NothingMatchingOffersOnlyAdding) {
  Open(6, 4);
  bool merge_enabled = true, add_checked = false;
  std::string text;
  Drive({[&](HWND dialog) {
    text = Text(dialog, kAppendText);
    merge_enabled = IsWindowEnabled(GetDlgItem(dialog, kAppendMerge));
    add_checked = IsDlgButtonChecked(dialog, kAppendAddOnly) == BST_CHECKED;
    PostMessage(dialog, WM_COMMAND, kAppendContinue, 0);
  }});
  EXPECT_EQ(AppendDlg_Run(&context_, nullptr, 0), 2);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.front(), kMsgNothingMatches)) << boxes_.front();
  EXPECT_FALSE(merge_enabled);
  EXPECT_TRUE(add_checked);
  EXPECT_NE(text.find("3 new individuals"), std::string::npos) << text;

  // With a pair to merge, merging is the choice offered first.
  MergeContext_InitLists(&context_);
  const MatchEntry pair{1, 5, kMatchExactBits, 0};
  MatchList_Add(MergeContext_List(&context_, kMergeExact), &pair);
  Drive({[&](HWND dialog) {
    merge_enabled = IsWindowEnabled(GetDlgItem(dialog, kAppendMerge));
    PostMessage(dialog, WM_COMMAND, kAppendContinue, 0);
  }});
  EXPECT_EQ(AppendDlg_Run(&context_, nullptr, 0), 1);
  EXPECT_TRUE(merge_enabled);
  Drive({[&](HWND dialog) { PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_EQ(AppendDlg_Run(&context_, nullptr, 0), 0);
}

TEST_F(MergeDialogsTest, TheReportKeepsItsButtonsInOneRowAndTheViewFillsTheRest) {
  Open(4, 3);
  RECT client{};
  RECT buttons[5]{};
  RECT view{};
  RECT status{};
  Drive({[&](HWND dialog) { MoveWindow(dialog, 20, 20, 700, 520, TRUE); },
         [&](HWND dialog) {
           GetClientRect(dialog, &client);
           ClientToScreen(dialog, reinterpret_cast<POINT*>(&client.left));
           ClientToScreen(dialog, reinterpret_cast<POINT*>(&client.right));
           const int ids[] = {kReportPrint, kReportCopy, kReportSave, IDOK, kDlgHelp};
           for (int i = 0; i < 5; ++i) buttons[i] = Rect(dialog, ids[i]);
           view = Rect(dialog, kReportView);
           status = Rect(dialog, kReportStatus0);
           PostMessage(dialog, WM_COMMAND, IDOK, 0);
         }});
  MergeReport_Show(frame_, &context_, nullptr, 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(buttons[i].top, buttons[0].top) << i;
    EXPECT_EQ(buttons[i].bottom, client.bottom - 10) << i;
    if (i > 0) {
      EXPECT_GT(buttons[i].left, buttons[i - 1].right) << i;
    }
  }
  const int width = buttons[0].right - buttons[0].left;
  // Half a button more between Save and Close.
  EXPECT_EQ(buttons[3].left - buttons[2].right, 10 + width / 2);
  // Centred.
  EXPECT_NEAR(buttons[0].left - client.left, client.right - buttons[4].right, 1);
  EXPECT_EQ(view.left, client.left + 10);
  EXPECT_EQ(view.right, client.right - 10);
  EXPECT_EQ(view.top, client.top + 10);
  EXPECT_LT(view.bottom, status.top);
  EXPECT_LT(status.bottom, buttons[0].top);
}

// Enter on Copy or Save closes the report rather than copying or saving again; on Print, Close
// and Help it presses that button, so only Close ends the report (Print and Help keep it up).
TEST_F(MergeDialogsTest, EnterInTheReportClosesItUnlessPrintOrHelpHasTheFocus) {
  Open(4, 3);
  struct Case {
    int focus;
    UINT key;
    bool closes;
  } cases[] = {
      {kReportCopy, VK_RETURN, true}, {kReportSave, VK_RETURN, true},
      {IDOK, VK_RETURN, true},        {kReportPrint, VK_RETURN, false},
      {kDlgHelp, VK_RETURN, false},   {kReportCopy, VK_ESCAPE, true},
  };
  for (const Case& c : cases) {
    bool still_up = false;
    int focused = 0;
    std::vector<std::function<void(HWND)>> steps = {[&](HWND dialog) {
                                                      HWND button = GetDlgItem(dialog, c.focus);
                                                      SetFocus(button);
                                                      focused = GetDlgCtrlID(GetFocus());
                                                      PostMessage(button, WM_KEYDOWN, c.key, 1);
                                                    },
                                                    [&](HWND dialog) {
                                                      still_up = true;
                                                      PostMessage(dialog, WM_COMMAND, IDOK, 0);
                                                    }};
    // Print asks for the printer first; the user cancels.
    if (c.focus == kReportPrint) {
      steps.insert(steps.begin() + 1,
                   [](HWND print) { PostMessage(print, WM_COMMAND, IDCANCEL, 0); });
    }
    Drive(steps);
    MergeReport_Show(frame_, &context_, nullptr, 1);
    EXPECT_EQ(focused, c.focus);
    EXPECT_EQ(still_up, !c.closes) << "button " << c.focus << ", key " << c.key;
  }
}

// The report of an appended file's merge shown in its dialog: a click on a pair's line fills the
// two detail lines and a click on the intro empties them; Copy puts the text on the clipboard,
// Save writes the same text (read back with Python's csv module as tab-separated rows), and a
// save to a folder that refuses it says so and writes nothing.
TEST_F(MergeDialogsTest, TheReportShowsItsLinesDetailsAndSavesItsText) {
  Open(12, 7);
  MergeContext_InitLists(&context_);
  const MatchEntry likely{1, 7, 0, 0}, exact{2, 8, 0, 0};
  MatchList_Add(MergeContext_List(&context_, kMergeLikely), &likely);
  MatchList_Add(MergeContext_List(&context_, kMergeExact), &exact);
  const std::string saved = Path("report.txt");
  // A folder where no file can be made, whoever runs the test.
  const std::string refused = "/proc/gvx-merge-report.txt";
  std::string detail0, detail1, cleared, clipboard;
  MergeReportView* record = nullptr;
  std::uint32_t lines_built = 0;
  auto view_of = [](HWND dialog) { return GetWindow(GetDlgItem(dialog, kReportView), GW_CHILD); };
  Drive({[&](HWND dialog) {
           HWND view = view_of(dialog);
           ASSERT_NE(view, nullptr);
           record = reinterpret_cast<MergeReportView*>(View_GetState(view));
           ASSERT_NE(record, nullptr);
           ASSERT_NE(record->table, nullptr);
           lines_built = record->lineCount;
           // The first line of a pair, found on page 1 as a click finds it.
           ViewPoint at{};
           for (std::int32_t y = 0; y < 20000; y += 40) {
             const ViewPoint p{4000, y, 0, 1};
             const ReportRow row =
                 ReportTable_RowAtPoint(nullptr, record->table, &p, nullptr, nullptr);
             const std::uint32_t i = row.value[2];
             if (i >= 2 && i < record->lineCount && record->lines[i].header == 0) {
               at = p;
               break;
             }
           }
           ASSERT_NE(at.page, 0u);
           SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&at));
           detail0 = Text(dialog, kReportStatus0);
           detail1 = Text(dialog, kReportStatus1);
           ViewPoint intro{4000, 0, 0, 1};
           SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&intro));
           cleared = Text(dialog, kReportStatus0) + Text(dialog, kReportStatus1);
           SendMessage(dialog, WM_COMMAND, kReportCopy, 0);
           if (OpenClipboard(dialog)) {
             auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
             if (data != nullptr) {
               clipboard = static_cast<const char*>(GlobalLock(data));
               GlobalUnlock(data);
             }
             EmptyClipboard();
             CloseClipboard();
           }
           PostMessage(dialog, WM_COMMAND, kReportSave, 0);
         },
         [&](HWND) { DialogScript::EnterName(saved); },
         [&](HWND dialog) {
           boxes_.clear();
           EXPECT_FALSE(ReportView_WriteText(record, refused.c_str()));
           PostMessage(dialog, WM_COMMAND, IDOK, 0);
         }});
  MergeReport_Show(frame_, &context_, nullptr, 0);
  EXPECT_EQ(detail0.rfind("First: ", 0), 0u) << detail0;
  EXPECT_EQ(detail1.rfind("Second: ", 0), 0u) << detail1;
  EXPECT_EQ(cleared, "");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], 16636)) << boxes_[0];
  EXPECT_FALSE(std::filesystem::exists(refused));
  std::ifstream in(saved, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), clipboard);
  // Python's csv reads the heading, the intro, the heads and a row per line of the walk; every
  // line ends in CR LF.
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252'),dialect='excel-tab'))\n"
      "print(len(rows)); print(rows[0][0]); print(rows[2][0]); print('|'.join(rows[4]))\n"
      "print(sum(1 for r in rows[5:] if len(r)==3))\n";
  std::ofstream(Path("read.py")) << script;
  const std::string out =
      CommandOutput("/usr/bin/python3 '" + Path("read.py") + "' '" + saved + "' 2>&1");
  std::istringstream lines(out);
  std::string count, heading, intro, heads, three;
  std::getline(lines, count);
  std::getline(lines, heading);
  std::getline(lines, intro);
  std::getline(lines, heads);
  std::getline(lines, three);
  const int rows = std::atoi(count.c_str());
  EXPECT_EQ(heading, String_Load(16623)) << out;
  EXPECT_EQ(intro, String_Load(kStrMergeIntro)) << out;
  const std::string head1 = String_Load(16625), head2 = String_Load(16174),
                    head3 = String_Load(16173);
  EXPECT_EQ(heads, head1 + "|" + head2 + "|" + head3);
  // The rows of the walk: every line but the intro, each with its three cells (two pairs, their
  // headers and the separator).
  EXPECT_EQ(rows, int(5 + lines_built - 1)) << out;
  EXPECT_EQ(std::atoi(three.c_str()), int(lines_built - 1)) << out;
  EXPECT_GE(lines_built, 6u);
  EXPECT_EQ(bytes.str().find("\n"), bytes.str().find("\r\n") + 1);
}

// On a screen smaller than 1024 by 768 the report's dialog is made smaller once, as it opens:
// printing builds the report again and leaves the dialog as it was.
TEST_F(MergeDialogsTest, OnASmallScreenTheReportShrinksOnceAndKeepsItsSizeOverPrints) {
  Open(12, 7);
  auto size_of = [](HWND dialog) {
    RECT r{};
    GetWindowRect(dialog, &r);
    return std::pair<int, int>{r.right - r.left, r.bottom - r.top};
  };
  std::pair<int, int> full{};
  Drive({[&](HWND dialog) {
    full = size_of(dialog);
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  }});
  MergeReport_Show(frame_, &context_, nullptr, 0);
  display_set(make_headless_display(800, 600, 96));
  std::vector<std::pair<int, int>> sizes;
  auto print_and_cancel = [&](HWND dialog) {
    sizes.push_back(size_of(dialog));
    PostMessage(dialog, WM_COMMAND, kReportPrint, 0);
  };
  auto cancel = [](HWND print) { PostMessage(print, WM_COMMAND, IDCANCEL, 0); };
  Drive({print_and_cancel, cancel, print_and_cancel, cancel, [&](HWND dialog) {
           sizes.push_back(size_of(dialog));
           PostMessage(dialog, WM_COMMAND, IDOK, 0);
         }});
  MergeReport_Show(frame_, &context_, nullptr, 0);
  display_set(make_headless_display());
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0].first, int(full.first * 0.78));
  EXPECT_EQ(sizes[0].second, int(full.second * 0.78));
  EXPECT_EQ(sizes[1], sizes[0]);
  EXPECT_EQ(sizes[2], sizes[0]);
}

TEST_F(MergeDialogsTest, TheUnmatchedListPagesAndEmptiesWhenItsLastRowGoes) {
  // 251 newcomers: ids 2 .. 252.
  Open(252, 2);
  FamilyFile* file = State().current.file;
  std::string header1, header2, last_row;
  int rows1 = 0, rows2 = 0;
  bool force_enabled = true;
  Drive({[&](HWND dialog) {
           header1 = Text(dialog, kUnmatchedHeader);
           rows1 = int(SendDlgItemMessage(dialog, kUnmatchedList, LB_GETCOUNT, 0, 0));
           answers_.push_back(IDYES);  // show the next page
           PostMessage(dialog, WM_COMMAND, IDOK, 0);
         },
         [&](HWND dialog) {
           header2 = Text(dialog, kUnmatchedHeader);
           rows2 = int(SendDlgItemMessage(dialog, kUnmatchedList, LB_GETCOUNT, 0, 0));
           answers_.push_back(IDOK);  // delete the newcomer
           PostMessage(dialog, WM_COMMAND, kUnmatchedDelete, 0);
         },
         [&](HWND dialog) {
           char text[256] = {};
           SendDlgItemMessage(dialog, kUnmatchedList, LB_GETTEXT, 0,
                              reinterpret_cast<LPARAM>(text));
           last_row = text;
           force_enabled = IsWindowEnabled(GetDlgItem(dialog, kUnmatchedForce)) ||
                           IsWindowEnabled(GetDlgItem(dialog, kUnmatchedDelete));
           PostMessage(dialog, WM_COMMAND, IDOK, 0);
         }});
  const std::uint32_t live = Ind_InUseCount(file);
  EXPECT_EQ(Unmatched_Show(&context_), 1);
  EXPECT_EQ(rows1, 250);
  EXPECT_NE(header1.find("Rows 1-250 of 251"), std::string::npos) << header1;
  EXPECT_EQ(rows2, 1);
  EXPECT_NE(header2.find("Rows 251-251 of 251"), std::string::npos) << header2;
  EXPECT_EQ(last_row, "(every individual has been merged or deleted)");
  EXPECT_FALSE(force_enabled);
  EXPECT_EQ(Ind_InUseCount(State().current.file), live - 1);
}

TEST_F(MergeDialogsTest, CancelInTheUnmatchedListIsConfirmedFirst) {
  Open(5, 3);
  Drive({[&](HWND dialog) {
           answers_.push_back(IDNO);
           PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
         },
         [&](HWND dialog) {
           answers_.push_back(IDYES);
           PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
         }});
  EXPECT_EQ(Unmatched_Show(&context_), 0);
}

TEST_F(MergeDialogsTest, ForcingAndDeletingKeepTheListsRight) {
  Open(8, 5);
  MergeContext_InitLists(&context_);
  const MatchEntry likely{2, 6, 40, 0};
  const MatchEntry conflict{2, 7, 40, 0};
  MatchList_Add(MergeContext_List(&context_, kMergeLikely), &likely);
  MatchList_Add(MergeContext_List(&context_, kMergeConflicts), &conflict);
  MatchList_Add(MergeContext_List(&context_, kMergeWeak), &conflict);

  // A pair already in list 0 gains the flags; a new one is added there and leaves lists 2 and 4.
  Merge_ForcePair(&context_, 6, 2, kMatchMerged);
  Merge_ForcePair(&context_, 7, 2, kMatchMerged | kMatchUserChoseMerge);
  MatchList* list0 = MergeContext_List(&context_, kMergeLikely);
  ASSERT_EQ(MatchList_Count(list0), 2u);
  MatchEntry e;
  MatchList_Get(list0, 0, &e);
  EXPECT_EQ(e.flags, kMatchMerged);
  MatchList_Get(list0, 1, &e);
  EXPECT_EQ(e.second, 7u);
  EXPECT_EQ(e.flags, kMatchMerged | kMatchUserChoseMerge);
  EXPECT_EQ(MatchList_CountLive(MergeContext_List(&context_, kMergeConflicts)), 0u);
  EXPECT_EQ(MatchList_CountLive(MergeContext_List(&context_, kMergeWeak)), 0u);

  // A deleted newcomer is flagged wherever it is the second member.
  Merge_MarkDeletedInLists(&context_, 7);
  MatchList_Get(list0, 1, &e);
  EXPECT_TRUE(e.flags & kMatchMemberDeleted);
  MatchList_Get(list0, 0, &e);
  EXPECT_FALSE(e.flags & kMatchMemberDeleted);
}

}  // namespace
