// The notes page's find dialog ("GVXDlgFindText"), and the search it runs over the note's
// text. What the user searched for is kept for the rest of the run.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "app/familypage/notes_window.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelFindText = 745;
constexpr int kFindText = 1000;
constexpr int kFindWholeWord = 1001;
constexpr int kFindMatchCase = 1002;
constexpr std::size_t kFindTextChars = 80;
constexpr unsigned kStrWrapAsk = 2101;
constexpr unsigned kStrWrapCaption = 2102;
constexpr unsigned kStrNotFound = 2103;
constexpr unsigned kStrNoMore = 2104;

// The run's find settings.
struct FindSettings {
  std::string text;
  bool wholeWord = false;
  bool matchCase = false;
};
// The one instance is made at the first call and shared by later dialogs, which is how the last
// search comes back.
FindSettings& settings() {
  static FindSettings s;
  return s;
}

struct FindRequest {
  HWND control;
  DWORD start = 0;  // where this round of searching began
  bool found = false;
};

// Digits count as letters here, so a whole-word search for "art" passes over "art2". The unsigned
// type matters, because isalnum is undefined for most negative values.
bool is_letter(unsigned char c) {
  return std::isalnum(c) != 0 || (c >= 192 && c <= 253 && c != 222);
}

char lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return char(u + 32);
  // The upper-case letters of the code page: 192-222 but 215 (the multiplication sign).
  if (u >= 192 && u <= 222 && u != 215) return char(u + 32);
  return c;
}

// One byte maps to one byte, so an offset found in the lowered text is valid in the original.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), lower);
  return text;
}

FindRequest* request_of(HWND dialog) {
  return reinterpret_cast<FindRequest*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

void take_controls(HWND dialog) {
  char text[kFindTextChars + 1] = {};
  GetDlgItemText(dialog, kFindText, text, sizeof text);
  settings().text = text;
  settings().wholeWord = IsDlgButtonChecked(dialog, kFindWholeWord) == BST_CHECKED;
  settings().matchCase = IsDlgButtonChecked(dialog, kFindMatchCase) == BST_CHECKED;
}

// Selects the match and scrolls its line to the third visible line.
void show_match(HWND control, std::size_t at, std::size_t length) {
  // Selecting leaves the caret behind the match, which is where the next search starts.
  SendMessage(control, EM_SETSEL, WPARAM(at), LPARAM(at + length));
  const LRESULT line = SendMessage(control, EM_LINEFROMCHAR, WPARAM(at), 0);
  const LRESULT first = SendMessage(control, EM_GETFIRSTVISIBLELINE, 0, 0);
  SendMessage(control, EM_LINESCROLL, 0, LPARAM(line - first - 2));
}

// Searches on from the caret. When that fails and the round began past the start of the note, the
// user is asked whether to go on from the top; the loop then runs once more with start at 0, where
// a further miss ends with a message.
void find_next(HWND dialog, FindRequest* r) {
  take_controls(dialog);
  FindSettings& f = settings();
  if (!f.matchCase) f.text = lowered(f.text);
  for (;;) {
    std::string text = NotesWnd_EditText(r->control);
    DWORD sel_start = 0, caret = 0;
    SendMessage(r->control, EM_GETSEL, reinterpret_cast<WPARAM>(&sel_start),
                reinterpret_cast<LPARAM>(&caret));
    // A caret lying before the round's start limits the search to the part not yet covered: caret
    // 10 and start 50 search characters 10 to 49.
    if (caret < r->start && r->start <= text.size()) text.resize(r->start);
    const std::size_t at = Notes_Find(text, f.text, caret, f.wholeWord, f.matchCase);
    if (at != std::string::npos) {
      r->found = true;
      show_match(r->control, at, f.text.size());
      return;
    }
    if (r->start > 0) {
      if (MessageBox(dialog, String_Load(kStrWrapAsk),
                     std::string(String_Load(kStrWrapCaption)).c_str(),
                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
      }
      SendMessage(r->control, EM_SETSEL, 0, 0);
      r->start = 0;
      continue;
    }
    // The found flag survives the wrap, so a search that had a match earlier reports that there
    // are no more instead of none.
    MsgBox_StringId(dialog, r->found ? kStrNoMore : kStrNotFound, MB_OK | MB_ICONINFORMATION);
    HWND edit = GetDlgItem(dialog, kFindText);
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 0, -1);
    return;
  }
}

// Starts a new round at the end of the selection. It runs as the dialog opens and when the text or
// an option changes, since earlier results then no longer count.
void reset(FindRequest* r) {
  DWORD start = 0, end = 0;
  SendMessage(r->control, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
              reinterpret_cast<LPARAM>(&end));
  r->start = end;
  r->found = false;
}

LRESULT find_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Stored before the controls are filled, because setting the text can send EN_CHANGE, and
      // its handler needs the request.
      SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
      auto* r = reinterpret_cast<FindRequest*>(lparam);
      SetDlgItemText(dialog, kFindText, settings().text.c_str());
      SendDlgItemMessage(dialog, kFindText, EM_LIMITTEXT, kFindTextChars, 0);
      CheckDlgButton(dialog, kFindWholeWord, settings().wholeWord ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kFindMatchCase, settings().matchCase ? BST_CHECKED : BST_UNCHECKED);
      reset(r);
      // Centred across the note, its top at the note's middle.
      RECT note{}, own{};
      GetWindowRect(r->control, &note);
      GetWindowRect(dialog, &own);
      const int width = own.right - own.left;
      const int x = std::max(0, int((note.left + note.right) / 2 - width / 2));
      const int y = std::max(0, int((note.top + note.bottom) / 2));
      SetWindowPos(dialog, nullptr, x < 1 ? 0 : x, y < 1 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return TRUE;
    }
    case WM_COMMAND: {
      FindRequest* r = request_of(dialog);
      if (r == nullptr) break;
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if ((id == kFindText && code == EN_CHANGE) ||
          ((id == kFindWholeWord || id == kFindMatchCase) && code == BN_CLICKED)) {
        reset(r);
        return 0;
      }
      if (id == IDOK) {
        find_next(dialog, r);
        return 0;
      }
      if (id == IDCANCEL) {
        // Cancel also keeps what was typed, so the next dialog opens with it.
        take_controls(dialog);
        Dialog_End(dialog, 0);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// Returns the offset of the first match at or after start, or npos. An empty needle finds nothing,
// and a start past the end is turned down before the search begins.
std::size_t Notes_Find(const std::string& text, const std::string& needle, std::size_t start,
                       bool whole_word, bool match_case) {
  if (needle.empty() || start > text.size()) return std::string::npos;
  const std::string hay = match_case ? text : lowered(text);
  const std::string what = match_case ? needle : lowered(needle);
  // A hit rejected as part of a longer word moves the search on by one character: for "art" in
  // "cart art", offset 1 fails because of the c before it, and offset 5 is returned.
  for (std::size_t at = hay.find(what, start); at != std::string::npos;
       at = hay.find(what, at + 1)) {
    if (!whole_word) return at;
    const bool before = at == 0 || !is_letter(static_cast<unsigned char>(hay[at - 1]));
    const std::size_t end = at + what.size();
    const bool after = end >= hay.size() || !is_letter(static_cast<unsigned char>(hay[end]));
    if (before && after) return at;
  }
  return std::string::npos;
}

void NotesFind_Run(HWND owner, HWND control) {
  // The dialog keeps a pointer to this local, so the call must not return before the dialog has
  // closed.
  FindRequest request{control};
  GvxDlg_Box(Label(kLabelFindText), owner, find_proc, nullptr, reinterpret_cast<LPARAM>(&request));
}
