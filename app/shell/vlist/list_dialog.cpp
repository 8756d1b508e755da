/*
 * Runs a modal picker in which items, held as 32-bit values, are moved between two list boxes. On
 * WM_INITDIALOG the derived class is asked for its values, which go into one buffer per side, are
 * sorted there and are then shown. From then on row n of a list box stands for entry n of its
 * buffer, so each change is made to both and the list boxes must not sort by themselves. The
 * window's DWLP_USER slot leads later messages back to the object, and OK passes the chosen buffer
 * to the derived class before the dialog ends.
 */
#include "app/shell/vlist/list_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"

namespace {

std::uint32_t entries(const HugeBuf* buffer) { return HugeBuf_LongCount(buffer); }

void append_entry(HugeBuf* buffer, std::uint32_t value) {
  HugeBuf_Append(buffer, &value, sizeof value);
}

bool contains(const HugeBuf* buffer, std::uint32_t value) {
  for (std::uint32_t i = 0; i < entries(buffer); ++i) {
    if (*ListDialog_At(buffer, i) == value) return true;
  }
  return false;
}

// Any mode other than by value or by text leaves the entries as supplied. The sort is stable, so
// items with equal keys also keep their supplied order.
void sort_buffer(ListDialog* object, HugeBuf* buffer, std::int32_t mode) {
  const std::uint32_t n = entries(buffer);
  if (n < 2 || (mode != kListSortByValue && mode != kListSortByText)) return;
  std::vector<std::uint32_t> values(n);
  for (std::uint32_t i = 0; i < n; ++i) values[i] = *ListDialog_At(buffer, i);
  if (mode == kListSortByValue) {
    std::stable_sort(values.begin(), values.end(), [](std::uint32_t a, std::uint32_t b) {
      return ListDialog_CompareValues(a, b) < 0;
    });
  } else {
    // ItemText runs for both sides of every comparison. It must answer the same text for the same
    // value throughout the sort, or the ordering std::stable_sort relies on breaks.
    std::stable_sort(values.begin(), values.end(), [object](std::uint32_t a, std::uint32_t b) {
      return ListDialog_CompareTexts(object, a, b) < 0;
    });
  }
  for (std::uint32_t i = 0; i < n; ++i) *ListDialog_At(buffer, i) = values[i];
}

// An item without a text still gets a row, an empty one; skipping it would shift every later row
// away from its buffer entry.
const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

void add_text(HWND list, ListDialog* object, std::uint32_t value) {
  SendMessage(list, LB_ADDSTRING, 0,
              reinterpret_cast<LPARAM>(text_or_empty(object->ItemText(value))));
}

// Fills a buffer from the derived class, sorts it by its mode and shows it in the list.
void fill(ListDialog* object, HugeBuf* buffer, std::int32_t mode, HWND list, bool chosen) {
  // Starting from zero lets the same object run the dialog again: each run begins with what the
  // derived class answers, not with the previous run's entries.
  HugeBuf_SetLongCount(buffer, 0);
  const std::int32_t n = chosen ? object->ChosenCount() : object->AvailableCount();
  for (std::int32_t i = 0; i < n; ++i) {
    // Values are taken as they come. Duplicates are refused only in choose, so a value the derived
    // class lists twice among the chosen ones appears twice.
    append_entry(buffer, chosen ? object->ChosenAt(i) : object->AvailableAt(i));
  }
  sort_buffer(object, buffer, mode);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (std::uint32_t i = 0; i < entries(buffer); ++i) {
    add_text(list, object, *ListDialog_At(buffer, i));
  }
}

// A null text keeps whatever the template says. The caption's id is -1, which is no control, so it
// goes to the window's title instead.
void set_text(HWND dialog, int id, ListDialog* object) {
  const char* text = object->Text(id);
  if (text == nullptr) return;
  if (id == kPickerCaption) {
    SetWindowText(dialog, text);
  } else {
    SetDlgItemText(dialog, id, text);
  }
}

void on_init(HWND dialog, ListDialog* object) {
  // ListDialog_Of needs the window, the magic and the DWLP_USER pointer together, so all three are
  // set before the lists are filled.
  object->dialog = dialog;
  object->magic = kListDialogMagic;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(object));
  for (int id : {kPickerCaption, kPickerAvailableLabel, kPickerChosenLabel, kPickerHelpContext}) {
    set_text(dialog, id, object);
  }
  fill(object, &object->available, object->availableSort, GetDlgItem(dialog, kPickerAvailable),
       false);
  fill(object, &object->chosen, object->chosenSort, GetDlgItem(dialog, kPickerChosen), true);
}

// The available item at a row of the left list joins the chosen ones unless it is there.
void choose(ListDialog* object, HWND chosen_list, std::uint32_t row) {
  if (row >= entries(&object->available)) return;
  const std::uint32_t value = *ListDialog_At(&object->available, row);
  if (contains(&object->chosen, value)) return;
  append_entry(&object->chosen, value);
  add_text(chosen_list, object, value);
}

void on_add(HWND dialog, ListDialog* object) {
  HWND left = GetDlgItem(dialog, kPickerAvailable);
  const LRESULT row = SendMessage(left, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL answers LB_ERR (-1) when the left list has no selection.
  if (row < 0) return;
  choose(object, GetDlgItem(dialog, kPickerChosen), static_cast<std::uint32_t>(row));
  // The next item is ready for the next ">".
  if (row + 1 < SendMessage(left, LB_GETCOUNT, 0, 0)) {
    SendMessage(left, LB_SETCURSEL, static_cast<WPARAM>(row + 1), 0);
  }
}

void on_add_all(HWND dialog, ListDialog* object) {
  HWND right = GetDlgItem(dialog, kPickerChosen);
  // Each step searches the chosen entries from the start, so the cost grows with the product of
  // the two lists' lengths.
  for (std::uint32_t row = 0; row < entries(&object->available); ++row) {
    choose(object, right, row);
  }
}

void on_remove(HWND dialog, ListDialog* object) {
  HWND right = GetDlgItem(dialog, kPickerChosen);
  const LRESULT selected = SendMessage(right, LB_GETSELCOUNT, 0, 0);
  // Covers both an empty selection (0) and LB_ERR, and so guarantees that rows.front() below
  // exists.
  if (selected <= 0) return;
  std::vector<int> rows(static_cast<std::size_t>(selected));
  SendMessage(right, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
  std::sort(rows.begin(), rows.end());
  // Deleting from the highest row down keeps the remaining row numbers valid: with rows 1 and 3
  // selected, deleting 1 first would move the old row 3 to 2.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    SendMessage(right, LB_DELETESTRING, static_cast<WPARAM>(*it), 0);
    if (static_cast<std::uint32_t>(*it) < entries(&object->chosen)) {
      // HugeBuf_Delete is given a byte offset and length: row 3 is the 4 bytes at offset 12.
      HugeBuf_Delete(&object->chosen, static_cast<std::uint32_t>(*it) * 4, 4);
    }
  }
  SendMessage(right, LB_SETSEL, FALSE, -1);
  const auto count = static_cast<int>(SendMessage(right, LB_GETCOUNT, 0, 0));
  // Selects the row that moved up into the lowest removed place, or the last row when the end was
  // removed. Removing rows 3 and 4 of 5 leaves 3 rows, so min(3, 2) selects row 2.
  if (count > 0) SendMessage(right, LB_SETSEL, TRUE, std::min(rows.front(), count - 1));
}

void on_remove_all(HWND dialog, ListDialog* object) {
  HugeBuf_SetLongCount(&object->chosen, 0);
  SendMessage(GetDlgItem(dialog, kPickerChosen), LB_RESETCONTENT, 0, 0);
}

void on_command(HWND dialog, ListDialog* object, int id, int code) {
  switch (id) {
    case kPickerAdd:
      on_add(dialog, object);
      break;
    case kPickerAddAll:
      on_add_all(dialog, object);
      break;
    case kPickerRemove:
      on_remove(dialog, object);
      break;
    case kPickerRemoveAll:
      on_remove_all(dialog, object);
      break;
    case kPickerAvailable:
      if (code == LBN_DBLCLK) on_add(dialog, object);
      // Only one list shows a selection: the one the focus is in.
      if (code == LBN_SETFOCUS) {
        // Only focus entering the other list clears a selection; pressing a move button does not,
        // so the button still finds the rows to work on.
        SendDlgItemMessage(dialog, kPickerChosen, LB_SETSEL, FALSE, -1);
      }
      break;
    case kPickerChosen:
      if (code == LBN_DBLCLK) on_remove(dialog, object);
      if (code == LBN_SETFOCUS) {
        SendDlgItemMessage(dialog, kPickerAvailable, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      }
      break;
    case IDOK:
      // The derived class may swap the buffer's contents out, but must leave a valid buffer
      // behind, because the destructor still destroys it.
      object->TakeChosen(&object->chosen);
      EndDialog(dialog, 1);
      break;
    case IDCANCEL:
      EndDialog(dialog, 0);
      break;
    default:
      break;
  }
}

}  // namespace

ListDialog::ListDialog() {
  ListDialog_InitBuffer(&available);
  ListDialog_InitBuffer(&chosen);
}

ListDialog::~ListDialog() {
  DlgList_Destroy(&available);
  DlgList_Destroy(&chosen);
}

int ListDialog::RunModal(HWND parent) {
  return static_cast<int>(GvxDlg_Box(Label(templateLabel), parent, nullptr, ListDialog_DialogProc,
                                     reinterpret_cast<LPARAM>(this)));
}

void ListDialog::FreeBuffers() {
  HugeBuf_SetLongCount(&available, 0);
  HugeBuf_SetLongCount(&chosen, 0);
}

// With these defaults both lists are empty, the template's texts stay and OK discards the choice;
// a picker overrides what it needs.
const char* ListDialog::Text(int) { return nullptr; }
std::int32_t ListDialog::AvailableCount() { return 0; }
std::uint32_t ListDialog::AvailableAt(std::int32_t) { return static_cast<std::uint32_t>(-1); }
const char* ListDialog::ItemText(std::uint32_t) { return nullptr; }
std::int32_t ListDialog::ChosenCount() { return 0; }
std::uint32_t ListDialog::ChosenAt(std::int32_t) { return static_cast<std::uint32_t>(-1); }
void ListDialog::TakeChosen(HugeBuf*) {}

// Answers null before WM_INITDIALOG has stored the object and after WM_DESTROY has cleared it, so
// the dialog procedure ignores messages outside that span.
ListDialog* ListDialog_Of(HWND dialog) {
  auto* object = reinterpret_cast<ListDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  return object != nullptr && object->magic == kListDialogMagic && object->dialog == dialog
             ? object
             : nullptr;
}

INT_PTR ListDialog_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    on_init(dialog, reinterpret_cast<ListDialog*>(lparam));
    return TRUE;
  }
  ListDialog* object = ListDialog_Of(dialog);
  if (object == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      on_command(dialog, object, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_DESTROY:
      // Cuts both links, since the object can outlive the window and messages such as WM_NCDESTROY
      // still follow.
      SetWindowLongPtr(dialog, DWLP_USER, 0);
      object->dialog = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void ListDialog_InitBuffer(HugeBuf* buffer) { HugeBuf_Init(buffer); }

std::uint32_t* ListDialog_At(const HugeBuf* buffer, std::uint32_t n) {
  return HugeBuf_LongAt(buffer, n);
}

void DlgList_Destroy(HugeBuf* buffer) {
  HugeBuf_Free(buffer);
  HugeBuf_Destroy(buffer);
}

// Compares instead of subtracting, because a difference can wrap: 0 - 0xFFFFFFFF gives 1, which
// would put 0 after the largest value.
int ListDialog_CompareValues(std::uint32_t a, std::uint32_t b) {
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

int ListDialog_CompareTexts(ListDialog* object, std::uint32_t a, std::uint32_t b) {
  // A picker may answer every text in one buffer: the first is copied before the second comes.
  const std::string first = text_or_empty(object->ItemText(a));
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, first.c_str(), -1,
                              text_or_empty(object->ItemText(b)), -1);
}
