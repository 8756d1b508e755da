// The Edit To-Do Item dialog driven as the journal view runs it: a new task added with its four
// fields, a task changed, an emptied text handed back for deletion, priorities and a date that
// keep the dialog open with their messages, the category list of distinct categories and a long
// category cut to the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/kithseek/dialogs/tests/ks_dialog_fixture.h"
#include "app/records/ind_group.h"
#include "app/shell/bars/tool_bar.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/field_table.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

class KsTodoEditTest : public KsDialogTest {
 protected:
  // The Family Page takes the frame's Edit > Undo, as in gvx.
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {2}; }
  void SetUp() override {
    KsDialogTest::SetUp();
    Rebuild();
  }
  void Rebuild() {
    KsCursor c;
    KsModel_Rebuild(&model_, 0, journal_, kKsSetJournal, &c);
  }
  int Edit(KsCursor* cursor, std::deque<std::function<void()>> steps) {
    DialogScript user(std::move(steps));
    return KsDlg_EditTodo(frame_, file_, &model_, cursor);
  }
  static void Fill(const char* text, const char* priority, const char* category, const char* date) {
    HWND d = Active();
    if (text != nullptr) SetDlgItemText(d, kKsTodoText, text);
    if (priority != nullptr) SetDlgItemText(d, kKsTodoPriority, priority);
    if (category != nullptr) SetWindowText(GetDlgItem(d, kKsTodoCategory), category);
    if (date != nullptr) SetDlgItemText(d, kKsTodoDate, date);
  }
  std::uint32_t TaskCount() {
    std::uint32_t n = 0;
    for (std::uint32_t i = 1; i <= TodoList_SlotCount(&model_.todo); ++i) {
      if (TodoList_Type(&model_.todo, i) == kTodoTypeNoted) ++n;
    }
    return n;
  }
  std::string DateText(PackedDate date) {
    char text[64] = {};
    DateToString(file_, date, text, sizeof text);
    return text;
  }
  // Adds a task through the dialog; its cursor.
  KsCursor Add(const char* text, const char* priority, const char* category, const char* date) {
    KsCursor c;
    EXPECT_EQ(Edit(&c, {[&] {
                Fill(text, priority, category, date);
                Post(IDOK);
              }}),
              1);
    return c;
  }
};

TEST_F(KsTodoEditTest, ANewTaskIsAddedWithItsFieldsInOneUndoStep) {
  DB_Commit(file_);
  std::string caption, priority;
  KsCursor c;
  EXPECT_EQ(Edit(&c, {[&] {
              caption = Text(Active());
              priority = ItemText(Active(), kKsTodoPriority);
              Fill("Look for the will", "3", "Probate", "12 Mar 1850");
              Post(IDOK);
            }}),
            1);
  EXPECT_EQ(caption, String_Load(kStrKsTodoAdd));
  EXPECT_EQ(priority, "5");
  ASSERT_NE(c.valid, 0u);
  EXPECT_EQ(KsModel_LineTitle(&model_, &c), "Look for the will");
  EXPECT_EQ(KsModel_TodoNote(&model_, &c), "Probate");
  EXPECT_EQ(KsModel_LineStars(&model_, &c), 3u);
  EXPECT_EQ(DateText(KsModel_TodoDate(&model_, &c)), DateText(DateFromString(file_, "12 Mar 1850", 0, 0, nullptr)));
  const std::uint32_t n = KsModel_TodoOf(&model_, static_cast<std::uint32_t>(c.line));
  EXPECT_EQ(TodoList_Type(&model_.todo, n), kTodoTypeNoted);
  // Edit > Undo takes the whole task back.
  EXPECT_EQ(TaskCount(), 1u);
  Command(kCmdEditUndo);
  Pump();
  KsModel_ReloadTodo(&model_);
  EXPECT_EQ(TaskCount(), 0u);
}

TEST_F(KsTodoEditTest, AnEditedTaskShowsItsFieldsAndKeepsWhatIsChanged) {
  KsCursor c = Add("Parish register", "2", "Church", "1850");
  std::string caption, text, category, date, priority, help;
  EXPECT_EQ(Edit(&c, {[&] {
              HWND d = Active();
              caption = Text(d);
              text = ItemText(d, kKsTodoText);
              category = ComboText(d, kKsTodoCategory);
              date = ItemText(d, kKsTodoDate);
              priority = ItemText(d, kKsTodoPriority);
              help = ItemText(d, 7501);
              Fill("Parish register of Lund", "4", "Census", nullptr);
              Post(IDOK);
            }}),
            1);
  EXPECT_EQ(caption, String_Load(kStrKsTodoEdit));
  EXPECT_EQ(text, "Parish register");
  EXPECT_EQ(category, "Church");
  EXPECT_EQ(date, "1850");
  EXPECT_EQ(priority, "2");
  EXPECT_EQ(help, "19670000");
  EXPECT_EQ(KsModel_LineTitle(&model_, &c), "Parish register of Lund");
  EXPECT_EQ(KsModel_TodoNote(&model_, &c), "Census");
  EXPECT_EQ(KsModel_LineStars(&model_, &c), 4u);
  EXPECT_EQ(TaskCount(), 1u);
  // Cancel writes nothing.
  EXPECT_EQ(Edit(&c, {[&] {
              Fill("Something else", "1", "X", "1900");
              Post(IDCANCEL);
            }}),
            0);
  EXPECT_EQ(KsModel_LineTitle(&model_, &c), "Parish register of Lund");
}

TEST_F(KsTodoEditTest, AnEmptiedTextAsksTheCallerToDelete) {
  KsCursor c = Add("Banns", "1", "", "");
  const std::uint32_t n = KsModel_TodoOf(&model_, static_cast<std::uint32_t>(c.line));
  EXPECT_EQ(Edit(&c, {[&] {
              Fill("", nullptr, nullptr, nullptr);
              Post(IDOK);
            }}),
            1);
  EXPECT_EQ(c.valid, 0u);
  EXPECT_EQ(TodoList_GetText(&model_.todo, n, TODO_NOTE1), "Banns");  // the caller deletes
  // A new task with an empty text adds nothing.
  KsCursor fresh;
  EXPECT_EQ(Edit(&fresh, {[&] { Post(IDOK); }}), 1);
  EXPECT_EQ(fresh.valid, 0u);
  EXPECT_EQ(TaskCount(), 1u);
}

TEST_F(KsTodoEditTest, APriorityOutsideOneToFiveKeepsTheDialogOpen) {
  for (const char* typed : {"0", "6", "x"}) {
    SCOPED_TRACE(typed);
    boxes_.clear();
    KsCursor c;
    std::string still;
    EXPECT_EQ(Edit(&c, {[&] {
                Fill("Census of 1860", typed, nullptr, nullptr);
                Post(IDOK);
              },
                        [&] {
                          still = ItemText(Active(), kKsTodoText);
                          Post(IDCANCEL);
                        }}),
              0);
    EXPECT_EQ(still, "Census of 1860");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], osprintf_string(String_Load(kStrKsTodoPriority), 1, 5));
  }
  EXPECT_EQ(TaskCount(), 0u);
}

TEST_F(KsTodoEditTest, ADateTheCheckerRefusesKeepsTheDialogOpen) {
  KsCursor c;
  bool asked = false;
  std::string date_after;
  EXPECT_EQ(Edit(&c, {[&] {
              Fill("Census", "3", nullptr, "31 Feb 1850");
              Post(IDOK);
            },
                      [&] {
                        // The date checker's correction dialog: the user gives up.
                        asked = GetDlgItem(Active(), kKsTodoText) == nullptr;
                        Post(IDCANCEL);
                      },
                      [&] {
                        date_after = ItemText(Active(), kKsTodoDate);
                        Post(IDCANCEL);
                      }}),
            0);
  EXPECT_TRUE(asked);
  EXPECT_EQ(date_after, "");
  EXPECT_EQ(TaskCount(), 0u);
}

TEST_F(KsTodoEditTest, TheCategoryListHoldsEachCategoryOnceAndALongOneIsCut) {
  Add("One", "1", "Church", "");
  Add("Two", "1", "church", "");
  Add("Three", "1", "Probate", "");
  Add("Four", "1", "", "");
  KsCursor c = Add("Five", "1", "Census", "");
  // The find tools may leave a category longer than the field.
  const std::uint32_t n = KsModel_TodoOf(&model_, static_cast<std::uint32_t>(c.line));
  TodoList_SetText(&model_.todo, n, TODO_CATEGORY, "A category far longer than fifteen");
  std::vector<std::string> items;
  std::string shown;
  EXPECT_EQ(Edit(&c, {[&] {
              items = ComboItems(Active(), kKsTodoCategory);
              shown = ItemText(Active(), kKsTodoCategory);
              Post(IDOK);
            }}),
            1);
  // Church (once for both spellings), Probate and the long one; none for the task without.
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(shown, "A category far longer than fifteen");
  EXPECT_EQ(KsModel_TodoNote(&model_, &c), "A category far ");
  // A category typed that is not in the list is offered next time.
  Add("Six", "1", "Military", "");
  Edit(&c, {[&] {
         items = ComboItems(Active(), kKsTodoCategory);
         Post(IDCANCEL);
       }});
  EXPECT_NE(std::find(items.begin(), items.end(), "Military"), items.end());
}

}  // namespace
