/*
 * Completes a print request in the Print Book dialog and runs the printing that follows.
 * BookDlg_Print builds the request and lends it to the dialog through a record on its own stack;
 * print_proc passes it to print_ok, which fills it from the controls and ends the dialog with 1
 * once the page range holds. The frame is then busy and disabled until a scope guard releases it.
 * With a path the dialog is skipped, and the request prints with the ranges BookPrint_MakeRequest
 * gave it.
 */
#include "app/books/dialogs/book_print_dialog.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr std::uint16_t kTagPrint = 0x5042;  // "BP"
constexpr int kPageChars = 32;

// Lives on the stack of BookDlg_Print, which is long enough because GvxDlg_Box returns after the
// dialog has ended. The request is borrowed, so what print_ok writes is seen by the caller
// directly.
struct PrintDlgRecord {
  std::uint16_t tag = kTagPrint;
  HWND dialog = nullptr;
  BookPrintRequest* request = nullptr;
};

// Zero stands for a field without a number, so page 0 can't be asked for.
bool given(std::int32_t n) { return n != 0; }

bool within(std::int32_t n, std::int32_t low, std::int32_t high) { return n >= low && n <= high; }

void enable_pages(HWND dialog, bool on) {
  EnableWindow(GetDlgItem(dialog, kIdcBookPrintFrom), on ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, kIdcBookPrintTo), on ? TRUE : FALSE);
}

// Opens on All, and the page fields are therefore disabled. Selected can't be chosen without a
// selected item, which keeps kBookNoItem out of first_item and last_item.
void print_init(HWND dialog, const BookPrintRequest& q) {
  SetDlgItemInt(dialog, kIdcBookPrintFrom, static_cast<UINT>(q.from_page), FALSE);
  SetDlgItemInt(dialog, kIdcBookPrintCopies, static_cast<UINT>(q.copies), FALSE);
  CheckRadioButton(dialog, kIdcBookPrintAll, kIdcBookPrintRangePages, kIdcBookPrintAll);
  CheckDlgButton(dialog, kIdcBookPrintColor, 1);
  enable_pages(dialog, false);
  if (q.selected == kBookNoItem) EnableWindow(GetDlgItem(dialog, kIdcBookPrintSelected), FALSE);
}

std::string field_text(HWND dialog, int id) {
  char text[kPageChars + 1] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

void print_ok(HWND dialog, BookPrintRequest& q) {
  // OK can be pressed again after a refusal, so the numbers of the earlier try are cleared first.
  // ReadRange fills the page fields again for a page range alone.
  q.from_page = q.to_page = q.from_roman = q.to_roman = 0;
  q.first_item = q.last_item = 0;
  q.range_all = IsDlgButtonChecked(dialog, kIdcBookPrintAll) != 0 ? 1 : 0;
  q.range_selected = IsDlgButtonChecked(dialog, kIdcBookPrintSelected) != 0 ? 1 : 0;
  q.range_pages = IsDlgButtonChecked(dialog, kIdcBookPrintRangePages) != 0 ? 1 : 0;
  if (q.range_pages != 0 && !BookPrint_ReadRange(field_text(dialog, kIdcBookPrintFrom).c_str(),
                                                 field_text(dialog, kIdcBookPrintTo).c_str(), &q)) {
    MsgBox_Warning(dialog, kMsgBookBadPageRange);
    SetFocus(GetDlgItem(dialog, kIdcBookPrintFrom));
    // The dialog stays open with what the user typed, and the caller sees no result yet.
    return;
  }
  if (q.range_selected != 0) {
    q.first_item = q.last_item = q.selected;
  } else if (q.range_all != 0) {
    // Items count from 0: an outline of 3 gives 0 to 2, and an empty one gives 0 to 0.
    const std::uint32_t count = Book_GetOutlineCount(q.file, q.book);
    q.last_item = static_cast<std::uint16_t>(count > 0 ? count - 1 : 0);
  }
  // An empty or unreadable field reads as 0 and becomes one copy; a value above INT_MAX turns
  // negative in the cast and ends as 1 too.
  q.copies = static_cast<std::int32_t>(GetDlgItemInt(dialog, kIdcBookPrintCopies, nullptr, FALSE));
  if (q.copies < 1) q.copies = 1;
  q.color = IsDlgButtonChecked(dialog, kIdcBookPrintColor) != 0 ? 1 : 0;
  q.print_to_file = IsDlgButtonChecked(dialog, kIdcBookPrintToFile) != 0 ? 1 : 0;
  q.mirror_margins = IsDlgButtonChecked(dialog, kIdcBookPrintMirror) != 0 ? 1 : 0;
  // The disabled Copies field may still hold a number, so it is overruled here.
  if (q.print_to_file != 0) q.copies = 1;
  Dialog_End(dialog, 1);
}

LRESULT print_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<PrintDlgRecord*>(lparam);
    r->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    print_init(dialog, *r->request);
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG find no record here and go to the default procedure.
  auto* r = reinterpret_cast<PrintDlgRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (message == WM_COMMAND && r != nullptr && r->tag == kTagPrint) {
    const int id = LOWORD(wparam);
    switch (id) {
      case kIdcBookPrintAll:
      case kIdcBookPrintSelected:
      case kIdcBookPrintRangePages:
        CheckRadioButton(dialog, kIdcBookPrintAll, kIdcBookPrintRangePages, id);
        enable_pages(dialog, id == kIdcBookPrintRangePages);
        return 0;
      case kIdcBookPrintToFile:
        EnableWindow(GetDlgItem(dialog, kIdcBookPrintCopies),
                     IsDlgButtonChecked(dialog, kIdcBookPrintToFile) != 0 ? FALSE : TRUE);
        return 0;
      case IDOK:
        if (HIWORD(wparam) == 0) print_ok(dialog, *r->request);
        return 0;
      case IDCANCEL:
        Dialog_End(dialog, 0);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// "xii" gives roman 12 and arabic 0, "12" gives arabic 12, and "iv2" gives roman 4 with arabic 0
// because of the letters.
void BookPage_ReadNumber(const char* text, std::int32_t* arabic, std::int32_t* roman) {
  *arabic = 0;
  *roman = 0;
  if (text == nullptr) return;
  // The roman numerals up to the first other character.
  const std::string numerals(text, std::strspn(text, "IVXLCDMivxlcdm"));
  std::uint32_t value = 0;
  if (Roman_Parse(numerals.c_str(), &value) && value <= INT_MAX)
    *roman = static_cast<std::int32_t>(value);
  if (*text == '\0') return;
  std::int64_t number = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return;
    // A number past the 32 bits lies past every book's last page.
    number = std::min<std::int64_t>(number * 10 + (*p - '0'), INT_MAX);
  }
  *arabic = static_cast<std::int32_t>(number);
}

// From is required and To may be left out. Roman pages come before arabic ones, so "iii" to 4 can
// pass, while 4 to "iii" is refused even when both pages exist.
bool BookPrint_RangeValid(const BookPrintRequest& q) {
  const std::int32_t a = q.from_page, b = q.to_page, e = q.from_roman, f = q.to_roman;
  if (a < 0 || b < 0) return false;
  if (!given(a) && !given(e)) return false;
  if (given(a) && !within(a, q.first_page, q.last_page)) return false;
  if (given(b) && !within(b, q.first_page, q.last_page)) return false;
  if (given(e) && !within(e, q.roman_front, q.roman_pages)) return false;
  if (given(f) && !within(f, q.roman_front, q.roman_pages)) return false;
  if (given(a) && given(b) && b < a) return false;
  if (given(e) && given(f) && f < e) return false;
  if (given(a) && given(f)) return false;
  return true;
}

bool BookPrint_ReadRange(const char* from, const char* to, BookPrintRequest* q) {
  BookPage_ReadNumber(from, &q->from_page, &q->from_roman);
  BookPage_ReadNumber(to, &q->to_page, &q->to_roman);
  // Without this test a To such as "zz" or "0" would pass for an empty field. From needs none,
  // since RangeValid refuses a missing From.
  if (to != nullptr && *to != '\0' && q->to_page == 0 && q->to_roman == 0) return false;
  return BookPrint_RangeValid(*q);
}

bool BookDlg_Print(HWND frame, HWND parent, FamilyFile* file, std::uint32_t book,
                   std::uint16_t selected, const char* path) {
  if (file == nullptr || book == 0) return false;
  BookPrintRequest request = BookPrint_MakeRequest(file, book, path);
  request.selected = selected;
  // Matters for the path case; after the dialog, print_ok has replaced it with the check box.
  request.color = path != nullptr ? 1 : 0;
  if (path == nullptr) {
    PrintDlgRecord r;
    r.request = &request;
    if (GvxDlg_Box("GVXBookPrint", parent, print_proc, nullptr, reinterpret_cast<LPARAM>(&r)) !=
        1) {
      return false;
    }
  }
  if (frame != nullptr) {
    Frame_SetBusy(frame, true);
    EnableWindow(frame, FALSE);
  }
  bool printed = false;
  // The destructor runs on every way out, after the result is known. The frame is enabled before
  // it is brought to the foreground, so that it can take input again.
  struct Restore {
    HWND frame;
    HWND parent;
    ~Restore() {
      if (frame != nullptr) {
        EnableWindow(frame, TRUE);
        Frame_SetBusy(frame, false);
        SetForegroundWindow(frame);
      }
      if (parent != nullptr) InvalidateRect(parent, nullptr, TRUE);
    }
  } restore{frame, parent};
  printed = path != nullptr ? Book_PrintOneJob(frame, request) : Book_Print(frame, request);
  return printed;
}
