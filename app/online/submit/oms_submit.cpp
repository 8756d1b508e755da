/*
 * Makes the submission file from a family file, either as a backup of the whole file or as a
 * backup of a temporary file that receives copied records. The three writers share one order of
 * steps: Obj_PrepareFileClose, Undo_Begin, clearing the target path, the backup, and
 * Online_SetSubmittedOnline only after success. OmsSubmit_Run puts the agreement and the contact
 * dialog in front and reports a stop by returning false. OmsSubmit_Upload and OmsSubmit_Contribute
 * raise an error instead, so they must be called under an error frame. The two small dialogs get
 * their data through the lparam of GvxDlg_Box.
 */
#include "app/online/submit/oms_submit.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_view.h"
#include "app/exchange/backup/backup.h"
#include "app/exchange/backup/backup_command.h"
#include "app/names/prefs.h"
#include "app/names/style_set.h"
#include "app/online/submit/submit_dialog.h"
#include "app/records/copy_records.h"
#include "app/records/ind_record.h"
#include "app/scrapbook/obj_site.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/progress.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLabelCopyMarked = 237;
constexpr std::size_t kBookTitleChars = 129;
constexpr int kAgreementText = 100;  // the agreement dialog's text control

// With the error_code overload a failed look-up does not throw; it yields false, like a missing
// file.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Failure is dropped, so a caller that needs the file gone has to look again, as
// OmsSubmit_ConfirmTarget does.
void remove_quietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// Control does not come back from here, so code after a guarded call can count on that step having
// succeeded.
[[noreturn]] void stop() { ErrorLongJmp(kErrSubmissionStopped); }

// An error raised while loading is caught and cleared here, which leaves the text empty; agreed()
// turns that into a refusal.
std::string agreement_text() {
  std::string text;
  DWORD size = 0;
  HGLOBAL handle = nullptr;
  ErrorFrame frame;
  if (frame.Run([&] {
        const void* data = Text_ResourceLoad(MAKEINTRESOURCE(kResAgreementText), &size, &handle);
        // The bytes are copied by their count before Resource_Delete gives up the resource they
        // lie in.
        if (data != nullptr) text.assign(static_cast<const char*>(data), size);
        Resource_Delete(&size, &handle);
      }) != 0) {
    ErrorClear();
  }
  // The edit control breaks lines at CR LF.
  std::string out;
  for (char c : text) {
    // Only a bare LF gains a CR: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is because
    // out already ends in CR. The empty test guards out.back() when the text begins with LF.
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
    out += c;
  }
  return out;
}

LRESULT agreement_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowText(dialog, String_Load(kStringAgreementCaption));
    SetDlgItemText(dialog, kAgreementText, reinterpret_cast<const char*>(lparam));
    SetFocus(GetDlgItem(dialog, IDOK));
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED &&
      (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    Dialog_End(dialog, LOWORD(wparam));
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The agreement, read in the text viewer's fixed font; true for I Agree. Without its text there
// is nothing to agree to.
bool agreed(HWND window) {
  const std::string text = agreement_text();
  if (text.empty()) return false;
  return GvxDlg_Box("GvxDlgSubmitAgreement", window, agreement_proc, nullptr,
                    reinterpret_cast<LPARAM>(text.c_str())) == IDOK;
}

// The answer, stored also in the caller's value.
struct AnswerRecord {
  int* answer;
};

LRESULT method_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  constexpr int kOnline = 2102, kDiskette = 2101, kCancel = 2119;
  if (message == WM_INITDIALOG) {
    // The pointer is kept in the dialog's user slot because later messages do not carry it; the
    // click below finds the caller's record there.
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    SetFocus(GetDlgItem(dialog, kOnline));
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    const int id = LOWORD(wparam);
    // 0 is a real answer, so -1 stands for a button that is none, and such a click goes on to the
    // default procedure.
    const int answer = id == kOnline                     ? 1
                       : id == kDiskette                 ? 0
                       : id == kCancel || id == IDCANCEL ? 2
                                                         : -1;
    if (answer >= 0) {
      auto* r = reinterpret_cast<AnswerRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
      if (r != nullptr && r->answer != nullptr) *r->answer = answer;
      Dialog_End(dialog, answer);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// In the temporary file of a privatized file, the book that is current in the file itself.
void carry_current_book(FamilyFile* file, FamilyFile* temp) {
  const std::uint32_t position = Books_GetCurrentBook(file);
  if (position == 0) return;
  BookListModel* model = ItemList_NewOutline(file, position);
  if (model == nullptr) return;
  std::array<char, kBookTitleChars + 1> title{};
  ItemList_Title(file, model, title.data(), title.size());
  ItemList_Free(file, model, 0);
  // A position found in one file need not hold in the other, so the book is looked up by its
  // title. When temp has no book of that title, its current book is left alone.
  const std::uint32_t there = Book_FindByTitle(temp, title.data());
  if (there != 0) Books_SetCurrentBook(temp, there);
}

}  // namespace

// A null path counts as empty and gives the bare file name; "/data/tree.fbk" gives
// "/data/OMS.FBC".
std::string OmsSubmit_SubmissionPath(const char* family_path) {
  const fs::path path = family_path != nullptr ? family_path : "";
  return (path.parent_path() / kSubmissionFileName).string();
}

// replace_extension puts in the dot itself: "/data/OMS.FBC" becomes "/data/OMS.FCT", in the same
// folder as the target.
std::string OmsSubmit_TempPath(const std::string& target) {
  return fs::path(target).replace_extension(kSubmissionTempExtension).string();
}

bool OmsSubmit_ConfirmTarget(HWND window, const char* path) {
  if (!exists(path)) return true;
  if (MsgBox_StringId(window, kMsgSubmissionReplace, MB_YESNO | MB_ICONEXCLAMATION, path) !=
      IDYES) {
    return false;
  }
  remove_quietly(path);
  // The deletion reports nothing, so a second look decides whether the path is really free.
  if (exists(path)) {
    MsgBox_StringId(window, kMsgSubmissionUndeletable, MB_OK | MB_ICONEXCLAMATION, path);
    return false;
  }
  return true;
}

// The user's consent and contact data come before the target is touched, since
// OmsSubmit_ConfirmTarget may delete an earlier submission. Any refusal on the way returns false
// before the backup starts.
bool OmsSubmit_Run(HWND window, FamilyFile** file, const char* path) {
  if (file == nullptr || *file == nullptr) return false;
  if (BookView_StateForWnd(*file, window, nullptr) == 0) return false;
  if (window != nullptr) SetForegroundWindow(window);
  if (!agreed(window)) return false;
  if (SubmitDlg_Run(window, *file, path) == 0) return false;
  if (Obj_PrepareFileClose(*file, true, false) == 0) return false;
  Undo_Begin(*file, 0);
  const std::string target = OmsSubmit_SubmissionPath(path);
  if (!OmsSubmit_ConfirmTarget(window, target.c_str())) {
    // Reached both when the user keeps the old file and when it could not be deleted; in the
    // second case this follows the message already shown.
    MsgBox_StringId(window, kMsgSubmissionKept, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const bool written = Backup_ToCD(window, file, path, target.c_str(), true);
  // Only a written submission counts as sent: the uploader's report closes the connection then.
  if (written) Online_SetSubmittedOnline(true);
  return written;
}

void OmsSubmit_Upload(HWND window, const char* path, const char* target, FamilyFile** file) {
  if (Obj_PrepareFileClose(*file, true, false) == 0) stop();
  Undo_Begin(*file, 0);
  if (!OmsSubmit_ConfirmTarget(window, target)) stop();
  if (!Backup_ToCD(window, file, path, target, true)) stop();
  Online_SetSubmittedOnline(true);
}

void OmsSubmit_Contribute(HWND window, const char* path, const char* target, FamilyFile* file) {
  if (Obj_PrepareFileClose(file, true, true) == 0) stop();
  Undo_Begin(file, 0);
  if (!OmsSubmit_ConfirmTarget(window, target)) stop();
  // A leftover temporary file from an earlier run is removed before a new one is created at the
  // same path.
  const std::string temp_path = OmsSubmit_TempPath(target);
  remove_quietly(temp_path);
  FamilyFile* temp = nullptr;
  bool written = false;
  ErrorFrame frame;
  // Errors are held in this frame so that the temporary file can be closed and deleted before they
  // travel on.
  const ErrorCode code = frame.Run([&] {
    ProgressLevel progress(0, 100, 0);
    WaitBox_SetZeroRange();
    temp = DB_CreateDefault(temp_path.c_str());
    WaitBox_SetRange(0, 50);
    Undo_Begin(file, 0);
    DB_CopyRecordsDefault(file, temp, IND_TEMP_1, kLabelCopyMarked, 1, 1, 0, 1);
    if (Prefs_GetFlag4000(file) != 0) carry_current_book(file, temp);
    // These values are read while temp is still open; the backup afterwards gets the temporary
    // file only by its path.
    const std::uint32_t count = Ind_InUseCount(temp);
    const std::uint16_t word4 = DB_GetHeaderWord4(temp);
    const std::uint16_t word6 = DB_GetHeaderWord6(temp);
    const int version = DB_GetVersion(temp);
    DB_Close(temp);
    // Cleared so that the clean-up after the frame does not close the file a second time.
    temp = nullptr;
    WaitBox_SetRange(50, 100);
    written = Backup_Run(window, path, count, word4, word6, std::uint16_t(version),
                         temp_path.c_str(), target);
  });
  // Still set only when an error cut the work short. A further error from closing is swallowed, so
  // that the first one is what the caller sees.
  if (temp != nullptr) {
    ErrorFrame close;
    if (close.Run([&] { DB_Close(temp); }) != 0) ErrorClear();
  }
  remove_quietly(temp_path);
  if (code != 0) ErrorLongJmp(code);
  if (!written) stop();
  Online_SetSubmittedOnline(true);
}

int OmsSubmit_MethodDialog(HWND parent) {
  // Cancel is the starting value, so a box that ends without a recorded answer counts as Cancel;
  // the box's own result is not used.
  int answer = 2;
  AnswerRecord record{&answer};
  GvxDlg_Box("OMSMETHODDLG", parent, method_proc, nullptr, reinterpret_cast<LPARAM>(&record));
  return answer;
}
