// The Edit To-Do Item dialog: a task's text, priority (1 to 5), category and date, written
// through the report model in one undo step.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/kithseek/dialogs/ks_choosers.h"
#include "app/kithseek/dialogs/ks_dialog_record.h"
#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/kithseek/model/ks_model.h"
#include "app/records/keywords.h"
#include "app/shell/controls/edit_num.h"
#include "app/store/field_table.h"
#include "app/store/str_hash.h"
#include "app/store/undo_steps.h"
#include "platform/win/combo_box.h"
#include "platform/win/edit.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kHelpEdit = "19670000";
constexpr int kHelpContext = 7501;

// The cursor belongs to the caller and is changed in place: its valid flag tells init whether a
// task is edited or added, and tells the caller after OK whether a task was written.
struct TodoRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  FamilyFile* file = nullptr;
  KsCursor* cursor = nullptr;
  KsModel* model = nullptr;
};

std::string item_text(HWND dialog, int id, int most) {
  // One character more than the limit is reserved, because the count given to GetDlgItemText
  // includes the closing NUL. The string is then cut to the text really read.
  std::string text(static_cast<std::size_t>(most) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), most + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The message is posted, not sent, so the focus moves after the current command has been handled.
void focus_on(HWND dialog, int id) {
  PostMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

// The hash and its list are freed also when an error passes through the filling.
struct CategoryList {
  StrHash hash{};
  HugeBuf used{};
  CategoryList() { StrHash_Init(&hash); }
  ~CategoryList() {
    HugeBuf_Free(&used);
    StrHash_Free(&hash);
  }
  // A copy would free the same hash and buffer a second time, so copying is ruled out.
  CategoryList(const CategoryList&) = delete;
  CategoryList& operator=(const CategoryList&) = delete;
};

void fill_categories(HWND dialog, KsModel* model) {
  HWND combo = GetDlgItem(dialog, kKsTodoCategory);
  CategoryList list;
  KsDlg_CollectCategories(model, &list.hash);
  const int n = StrHash_ListUsed(&list.hash, &list.used);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < n; ++i) {
    // The list holds entry numbers of the hash, not texts, so each one is looked up in the hash,
    // which must stay alive for the whole loop.
    const auto entry = static_cast<int>(*ListDialog_At(&list.used, static_cast<std::uint32_t>(i)));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(StrHash_Text(&list.hash, entry)));
  }
}

void show_task(HWND dialog, TodoRecord* r, std::uint32_t* priority) {
  SetWindowText(dialog, String_Load(kStrKsTodoEdit));
  SetDlgItemText(dialog, kKsTodoText, KsModel_LineTitle(r->model, r->cursor).c_str());
  HWND combo = GetDlgItem(dialog, kKsTodoCategory);
  std::string category = KsModel_TodoNote(r->model, r->cursor);
  // Starting at -1 searches the list from its first entry. The combo must already be filled, which
  // is why init calls fill_categories before show_task.
  const auto at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(category.c_str()));
  // A category found in the list is selected there; one that is not in it is put into the field as
  // text, so the task's own category shows either way.
  if (at >= 0) {
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  } else {
    // Texts the find tools changed may be longer than the field takes.
    if (category.size() > kKsTodoCategoryMost) category.resize(kKsTodoCategoryMost);
    SetWindowText(combo, category.c_str());
  }
  char date[kKsTodoDateMost + 1] = {};
  DateToString(r->file, KsModel_TodoDate(r->model, r->cursor), date, sizeof date);
  SetDlgItemText(dialog, kKsTodoDate, date);
  *priority = KsModel_LineStars(r->model, r->cursor) & 0xFFFF;
  SetDlgItemText(dialog, kHelpContext, kHelpEdit);
}

void init(HWND dialog, TodoRecord* r) {
  // These limits match the lengths that ok reads back, so typed text is not cut when it is stored.
  SendDlgItemMessage(dialog, kKsTodoText, EM_LIMITTEXT, kKsTodoTextMost, 0);
  SendDlgItemMessage(dialog, kKsTodoCategory, CB_LIMITTEXT, kKsTodoCategoryMost, 0);
  SendDlgItemMessage(dialog, kKsTodoDate, EM_LIMITTEXT, kKsTodoDateMost, 0);
  fill_categories(dialog, r->model);
  // A new task starts at priority 5; for an existing task show_task replaces this with the task's
  // own value.
  std::uint32_t priority = kKsTodoHighest;
  if (r->cursor->valid != 0) {
    show_task(dialog, r, &priority);
  } else {
    SetWindowText(dialog, String_Load(kStrKsTodoAdd));
  }
  NumEdit_SetMode2Range(GetDlgItem(dialog, kKsTodoPriority), static_cast<std::int32_t>(priority), 1,
                        kKsTodoLowest, kKsTodoHighest, 1);
}

void ok(HWND dialog, TodoRecord* r) {
  const std::string text = item_text(dialog, kKsTodoText, kKsTodoTextMost);
  // Empty text ends the dialog before the date and priority are checked and before any undo step
  // is opened. The result is still 1, so the caller must look at the valid flag.
  if (text.empty()) {
    r->cursor->valid = 0;
    Dialog_End(dialog, 1);
    return;
  }
  // The date checker may show its dialogs and correct the text.
  char date_text[kDateEntryChars + 1] = {};
  GetDlgItemText(dialog, kKsTodoDate, date_text, kKsTodoDateMost + 1);
  int code = 0;
  // The parse result goes on to Date_CheckField through code. The date is passed there by address,
  // so a correction made in the check is what gets shown and stored.
  PackedDate date = DateFromString(r->file, date_text, 0, 0, &code);
  const int refused = Date_CheckField(r->file, &date, code, 1, dialog, TODO_DATE_0, date_text);
  char shown[kKsTodoDateMost + 1] = {};
  DateToString(r->file, date, shown, sizeof shown);
  // The field is rewritten whether or not the date was refused, so the user sees the date as it
  // was understood.
  SetDlgItemText(dialog, kKsTodoDate, shown);
  // A refused date keeps the dialog open with the focus on the field. As with the priority below,
  // this happens before Undo_Begin, so nothing has been written yet.
  if (refused != 0) {
    focus_on(dialog, kKsTodoDate);
    return;
  }
  unsigned long priority = 0;
  const std::string typed = item_text(dialog, kKsTodoPriority, 15);
  // Text that does not start with a number counts as 0 and so fails the range check below. Typing
  // 4 passes, while 0 or 9 brings up the message naming the limits 1 and 5.
  if (std::sscanf(typed.c_str(), "%lu", &priority) != 1) priority = 0;
  if (priority < kKsTodoLowest || priority > kKsTodoHighest) {
    MsgBox_FormatStop(dialog, kStrKsTodoPriority, OsArg(static_cast<int>(kKsTodoLowest)),
                      OsArg(static_cast<int>(kKsTodoHighest)));
    focus_on(dialog, kKsTodoPriority);
    return;
  }
  Undo_Begin(r->file, 0);
  if (r->cursor->valid == 0) {
    // The new task goes into a cursor of its own, so when none could be added the caller's cursor
    // keeps its valid flag of 0, the sign that no task was written.
    KsCursor added;
    KsModel_AddTodo(r->model, kTodoTypeNoted, &added);
    // A full journal takes no new task: nothing is written.
    if (added.valid == 0) {
      Dialog_End(dialog, 1);
      return;
    }
    *r->cursor = added;
  }
  r->cursor->valid = 1;
  const std::string category = item_text(dialog, kKsTodoCategory, kKsTodoCategoryMost);
  // The four fields are written through the cursor, so it must stand on the task by now: either
  // the one being edited or the one just added. All of them, and the adding, fall into the step
  // opened above.
  KsModel_SetLineTitle(r->model, r->cursor, text.c_str());
  KsModel_SetTodoNote(r->model, r->cursor, category.c_str());
  KsModel_SetTodoDate(r->model, r->cursor, date);
  KsModel_SetLineStars(r->model, r->cursor, static_cast<std::uint32_t>(priority));
  Dialog_End(dialog, 1);
}

LRESULT todo_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init(dialog, GvxDlg_BindRecord<TodoRecord>(dialog, lparam, kKsTodoEditTag));
    return 0;
  }
  TodoRecord* r = KsDlg_RecordOf<TodoRecord>(dialog, kKsTodoEditTag);
  // Commands with another notification code, such as a change in the combo or an edit field, are
  // left to the default procedure; the fields are read only on OK.
  if (message != WM_COMMAND || r == nullptr || HIWORD(wparam) != 0) {
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
  if (LOWORD(wparam) == IDOK) {
    ok(dialog, r);
  } else if (LOWORD(wparam) == IDCANCEL) {
    Dialog_End(dialog, 0);
  }
  return 0;
}

}  // namespace

// The caller's cursor is handed over by pointer, so it has to stay valid until the dialog ends.
// After Cancel it is unchanged, since only ok writes to it.
int KsDlg_EditTodo(HWND parent, FamilyFile* file, KsModel* model, KsCursor* cursor) {
  TodoRecord record;
  record.file = file;
  record.cursor = cursor;
  record.model = model;
  return KsDlg_RunBox(kLabelRjTodoEdit, parent, todo_proc, &record);
}
