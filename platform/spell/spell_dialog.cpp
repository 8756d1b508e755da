// The interactive check: one dialog stays open while the questioned words of the text are shown
// in turn, each selected in the edit control being checked.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/spell/spell_engine.h"
#include "platform/spell/spell_internal.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace {

constexpr std::size_t kSuggestionLimit = 12;

// State of one run, held on the stack of the entry function and reached by the dialog through
// DWLP_USER. Exactly one of control and block is set. The start and length name the word last
// questioned, as byte offsets into text, and the same numbers select it in the control.
struct CheckSession {
  HWND control = nullptr;
  // A block checked in place (control null): its buffer's size.
  char* block = nullptr;
  long block_size = 0;
  std::string text;
  std::size_t cursor = 0;
  std::size_t word_start = 0;
  std::size_t word_length = 0;
  std::string word;
  // A negative code from SSCE_CheckWord. It stays 0 at the end of the text, which is how callers
  // tell the two false answers of find_next apart.
  int error = 0;
};

std::string window_text(HWND window) {
  const int length = GetWindowTextLength(window);
  std::string text(std::size_t(std::max(length, 0)) + 1, '\0');
  GetWindowText(window, text.data(), length + 1);
  // Cuts at the first terminator, so the size is what was really copied and not the length asked
  // for.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The next questioned word from the cursor; false at the end or when the dictionary fails.
bool find_next(CheckSession& s) {
  std::size_t start = 0, n = 0;
  while (SSCE_NextWord(s.text.data(), s.text.size(), s.cursor, &start, &n)) {
    const std::string word = s.text.substr(start, n);
    const int known = SSCE_CheckWord(word.c_str());
    if (known < 0) {
      s.error = known;
      return false;
    }
    if (known == 0) {
      s.word_start = start;
      s.word_length = n;
      s.word = word;
      return true;
    }
    // The cursor passes known words only. In "the teh cat" it stops at 3 while "teh" is questioned
    // at 4, so whoever settles the word must move it to 7, or the same word is found again.
    s.cursor = start + n;
  }
  return false;
}

// Null until WM_INITDIALOG has stored the session, so callers check it.
CheckSession* session_of(HWND dialog) {
  return reinterpret_cast<CheckSession*>(GetWindowLongPtr(dialog, DWLP_USER));
}

void show_word(HWND dialog, CheckSession& s) {
  SetDlgItemText(dialog, kSsceIdWord, s.word.c_str());
  HWND list = GetDlgItem(dialog, kSsceIdSuggestions);
  const std::vector<std::string> guesses = SSCE_Suggest(s.word.c_str(), kSuggestionLimit);
  if (list != nullptr) {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& g : guesses) {
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g.c_str()));
    }
    if (!guesses.empty()) SendMessage(list, LB_SETCURSEL, 0, 0);
  }
  // Without a suggestion the field offers the word itself, and Change then leaves the text as it
  // is.
  SetDlgItemText(dialog, kSsceIdChangeTo, guesses.empty() ? s.word.c_str() : guesses[0].c_str());
  if (s.control != nullptr) {
    SendMessage(s.control, EM_SETSEL, WPARAM(s.word_start), LPARAM(s.word_start + s.word_length));
    SendMessage(s.control, EM_SCROLLCARET, 0, 0);
  }
}

void go_on(HWND dialog, CheckSession& s) {
  if (find_next(s)) {
    show_word(dialog, s);
  } else {
    // The value given here becomes the answer of DialogBoxParam in run_check: the negative code
    // after a failed check, 0 at the end of the text.
    EndDialog(dialog, s.error < 0 ? s.error : 0);
  }
}

// The questioned word becomes the replacement in the text and in the control or block.
bool replace_word(CheckSession& s, const std::string& replacement) {
  // Works on a copy, so a refusal below leaves the session's text and the caller's buffer as they
  // were.
  std::string changed = s.text;
  changed.replace(s.word_start, s.word_length, replacement);
  if (s.control == nullptr) {
    // The block's buffer keeps its terminator.
    if (long(changed.size()) >= s.block_size) return false;
    // The extra byte is the terminator: a buffer of 10 takes a text of 9 characters and refuses
    // one of 10.
    std::memcpy(s.block, changed.c_str(), changed.size() + 1);
  } else {
    SendMessage(s.control, EM_SETSEL, WPARAM(s.word_start), LPARAM(s.word_start + s.word_length));
    SendMessage(s.control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(replacement.c_str()));
    // The text is read back from the control, so that later offsets follow what it really holds.
    changed = window_text(s.control);
  }
  s.text = changed;
  // The replacement itself is not checked: "alot" at 0 changed to "a lot" goes on from 5.
  s.cursor = s.word_start + replacement.size();
  return true;
}

std::string item_text(HWND dialog, int id) {
  char buffer[kSsceMaxWord] = {};
  GetDlgItemText(dialog, id, buffer, int(sizeof buffer));
  return buffer;
}

INT_PTR check_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // Must come before any command is handled, since session_of reads the session from here.
    SetWindowLongPtr(dialog, DWLP_USER, lparam);
    POINT at{0, 0};
    SpellInternal_DialogOrigin(&at.x, &at.y);
    // With an owner the stored origin counts from its client area, otherwise from the screen.
    if (HWND owner = GetParent(dialog)) ClientToScreen(owner, &at);
    SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // run_check has already found the first word, so it is shown without a search.
    show_word(dialog, *reinterpret_cast<CheckSession*>(lparam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  CheckSession* s = session_of(dialog);
  if (s == nullptr) return FALSE;
  const int id = LOWORD(wparam);
  const int code = HIWORD(wparam);
  switch (id) {
    case kSsceIdSuggestions: {
      if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return FALSE;
      HWND list = GetDlgItem(dialog, kSsceIdSuggestions);
      const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
      // The list box answers a negative value when nothing is selected.
      if (at < 0) return TRUE;
      char buffer[kSsceMaxWord] = {};
      SendMessage(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(buffer));
      SetDlgItemText(dialog, kSsceIdChangeTo, buffer);
      // A double click takes the same path as Change, which reads the field just filled.
      if (code == LBN_DBLCLK) SendMessage(dialog, WM_COMMAND, kSsceIdChange, 0);
      return TRUE;
    }
    case kSsceIdIgnore:
      // Later occurrences pass too, until run_check clears the ignored words.
      SpellInternal_Ignore(s->word.c_str());
      s->cursor = s->word_start + s->word_length;
      go_on(dialog, *s);
      return TRUE;
    case kSsceIdChange: {
      const std::string replacement = item_text(dialog, kSsceIdChangeTo);
      // An empty replacement deletes the word. When the block has no room, the dialog beeps and
      // stays on the word.
      if (replacement != s->word && !replace_word(*s, replacement)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return TRUE;
      }
      // Passes this occurrence only: unlike Ignore, the same word is questioned again further on.
      if (replacement == s->word) s->cursor = s->word_start + s->word_length;
      go_on(dialog, *s);
      return TRUE;
    }
    case kSsceIdAdd:
      if (SSCE_AddToUserLex(s->word.c_str()) != 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        return TRUE;
      }
      s->cursor = s->word_start + s->word_length;
      go_on(dialog, *s);
      return TRUE;
    case IDCANCEL:
      // Replacements made so far stay, as each went straight into the control or block.
      EndDialog(dialog, kSsceCancel);
      return TRUE;
    default:
      return FALSE;
  }
}

// Ignored words are cleared before and after, so they last for one run. The dialog is modal, so
// the session outlives it.
int run_check(HWND owner, CheckSession& s, HINSTANCE instance, const char* dialog) {
  SpellInternal_ReadSettings();
  SpellInternal_ClearIgnored();
  // With nothing to question, or no dictionary, no dialog appears.
  if (!find_next(s)) return s.error < 0 ? s.error : kSsceOk;
  const INT_PTR result =
      DialogBoxParam(instance, dialog, owner, check_proc, reinterpret_cast<LPARAM>(&s));
  SpellInternal_ClearIgnored();
  if (result == -1) return kSsceBadArgument;
  return int(result);
}

}  // namespace

int SSCE_CheckCtrlDlgTmplt(HWND owner, HWND control, int, HINSTANCE instance, const char* dialog) {
  if (control == nullptr || dialog == nullptr) return kSsceBadArgument;
  CheckSession s;
  s.control = control;
  s.text = window_text(control);
  return run_check(owner, s, instance, dialog);
}

int SSCE_CheckBlockDlgTmplt(HWND owner, char* text, long length, long size, int, HINSTANCE instance,
                            const char* dialog) {
  // The size must exceed the length because a replacement writes a terminator. The text is taken
  // by its length and need not be terminated on entry.
  if (text == nullptr || dialog == nullptr || length < 0 || size <= length) return kSsceBadArgument;
  CheckSession s;
  s.block = text;
  s.block_size = size;
  s.text.assign(text, std::size_t(length));
  return run_check(owner, s, instance, dialog);
}
