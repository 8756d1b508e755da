/*
 * Runs one spelling check over a whole family file in two stages: first the notes of its records,
 * then the text items of its books. The sweep calls back to have a record's notes page put on
 * screen, and the handles it works with are the frame state's own current individual and marriage.
 * The second stage can also be entered on its own; it finds the first book with something to check
 * and leaves the rest of the walk to the Books window.
 */
#include "app/program/frame/spell_command.h"

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_view.h"
#include "app/books/window/books_commands.h"
#include "app/books/window/books_window.h"
#include "app/familypage/more_about.h"
#include "app/program/frame/frame_window.h"
#include "app/program/frame/individual_commands.h"
#include "app/program/frame/view_switch.h"
#include "app/records/family_links.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/spell/spell_sweep.h"
#include "platform/win/cursor.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrCheckDone = 4869;
constexpr unsigned kStrCheckCaption = 4868;

// The record the sweep stopped at becomes current and its notes page is shown, settled (its
// note loaded) before the check reads it.
HWND show_notes(HWND frame, FrameState& state, int kind) {
  FamilyFile* file = state.current.file;
  if (kind == kSpellSweepMarriageNotes) {
    // The marriage is shown as one of its spouses' marriages.
    const std::uint32_t marriage = state.current.current_mrg;
    const std::uint32_t husband = Mrg_GetHusband(file, marriage);
    const std::uint32_t wife = Mrg_GetWife(file, marriage);
    // The husband is preferred and the wife stands in when there is none: with husband 0 and wife
    // 7, individual 7 becomes current.
    if (state.current.current_ind != husband || husband == 0) {
      state.current.current_ind = husband != 0 ? husband : wife;
    }
  }
  // With consult_book false the switch skips its same-view shortcut, so a notes page already
  // showing is destroyed and made again for the new record.
  Frame_Refresh(frame, kind, true, true, false);
  Frame_PumpQueue();
  // A page that failed to open makes the switch fall back to another view, so the kind is compared
  // before its window is handed out.
  if (state.view != kind) return nullptr;
  MoreAboutState* page = MoreAbout_FrameRecord(state);
  return page != nullptr ? page->hwndPage : nullptr;
}

}  // namespace

void Frame_SpellCheckAll(HWND frame, FrameState& state, std::uint32_t skip_book) {
  FamilyFile* file = state.current.file;
  if (file == nullptr) return;
  if (Frame_LeaveView(state, frame, kViewKindFamilyPage) == 0) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int busy = 0;
  bool passed = false;
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    passed = RecPass_AllRecords(frame, &state.view_window, file, &state.current.current_ind,
                                &state.current.current_mrg, &busy,
                                [&](int kind) { return show_notes(frame, state, kind); });
  });
  // Restored ahead of the error test, since passing the error on leaves this function.
  SetCursor(old);
  if (code != 0) {
    // The check's own errors were told as they were raised; the rest go on to the frame.
    if (ErrorLevel(code) > 3) ErrorLongJmp(code);
    ErrorClear();
    return;
  }
  if (!passed) return;
  // The books' text items follow; their walk tells the user when it is done.
  if (Frame_SpellCheckRest(frame, state, skip_book)) return;
  // A sweep that stopped nowhere never left the Family Page, which then needs no rebuilding.
  if (state.view != kViewKindFamilyPage) {
    Frame_Refresh(frame, kViewKindFamilyPage, true, true, false);
  }
  const std::string text = String_Load(kStrCheckDone);
  const std::string caption = String_Load(kStrCheckCaption);
  MessageBox(frame, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

bool Frame_SpellCheckRest(HWND frame, FrameState& state, std::uint32_t skip_book) {
  FamilyFile* file = state.current.file;
  if (file == nullptr) return false;
  const std::uint32_t last = Book_LastIndex(file);
  std::uint32_t found = 0;
  for (std::uint32_t b = 1; b <= last && found == 0; ++b) {
    const std::uint32_t book = Book_GetEntry(file, kBooksRootRecord, b);
    if (book != 0 && book != skip_book && !Book_IsSavedViewBook(file, book) &&
        Book_SpellCheckFrom(file, book, 0) != kNoSlot) {
      // Keeps the position in the book list, not the book's record number, because the walk is
      // started by position; 0 means none, as positions begin at 1.
      found = b;
    }
  }
  if (found == 0) return false;
  if (state.view != kViewKindBooksWindow)
    Frame_Refresh(frame, kViewKindBooksWindow, true, true, false);
  BooksWindowRecord* books =
      state.view_window != nullptr ? Books_Record(state.view_window) : nullptr;
  if (books == nullptr) return false;
  // Must come before the command: SendMessage returns after the window has handled it, so the walk
  // starts from whatever position is set by then.
  Books_SetSpellWalkPosition(books, static_cast<std::uint16_t>(found), 0);
  SendMessage(state.view_window, WM_COMMAND, kCmdBooksSpellNext, 0);
  return true;
}
