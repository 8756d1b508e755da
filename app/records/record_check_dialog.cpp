/*
 * Runs the file checker from a dialog, shows its outcome in a list box and, in the fixer variant,
 * goes on to build a new family file. RunDialog keeps the CheckContext on its stack and passes it
 * to the window procedure through the dialog's user data, where the Start button finds it.
 * Check_AutoFix then reads the journal of the run, marks the individuals to copy with IND_TEMP_1
 * and writes the problem ones to a text list. Error frames let the context, the list and the
 * copy's target be released before an error is passed on.
 */
#include "app/records/record_check_dialog.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "app/records/copy_records.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/check_context.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "platform/le_bytes.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/label_table.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kTemplateCheck = "GVXDlgCheck";
constexpr const char* kTemplateFixer = "GVXDlgCheckAFF";
constexpr const char* kTemplateFileName = "DBOpen";
constexpr int kLabelFamilyExtension = 337;
constexpr int kMaxAnswer = 600;
// Tab stops of the list under its headings, in dialog units.
constexpr int kListTabs[] = {32, 64};

// Read when a dialog is opened, so a change applies to the next dialog and not to one already on
// screen.
std::uint32_t g_list_capacity = kCheckListCapacity;

// Lives on RunDialog's stack while the modal dialog runs; the window holds just a pointer to it.
struct DialogState {
  CheckContext* context;
  bool fixer;
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

LRESULT List(HWND dialog, UINT message, WPARAM wparam = 0, const char* text = nullptr) {
  return SendDlgItemMessage(dialog, kCheckListItem, message, wparam,
                            reinterpret_cast<LPARAM>(text));
}

void StartList(HWND dialog) {
  List(dialog, LB_RESETCONTENT);
  List(dialog, LB_ADDSTRING, 0, "Checking...");
}

// The list after a run: the count of the findings it could not show, the outcome and the total.
void FinishList(HWND dialog, CheckContext* context) {
  // The notice needs a line in a full list, so the last line gives way and is counted as hidden
  // too: with 5 hidden the notice says 6. Deleting the placeholder makes room for the outcome in
  // the same way.
  if (context->hidden != 0) {
    const LRESULT count = List(dialog, LB_GETCOUNT);
    if (count > 0) List(dialog, LB_DELETESTRING, WPARAM(count - 1));
    ++context->hidden;
    const std::string hidden = osprintf_string("%lu Errors not shown", context->hidden);
    List(dialog, LB_INSERTSTRING, 1, hidden.c_str());
  }
  List(dialog, LB_DELETESTRING, 0);
  List(dialog, LB_ADDSTRING, 0, context->errors != 0 ? "Done" : "No errors");
  SetDlgItemText(dialog, kCheckTotalItem,
                 osprintf_string("Total Errors: %lu", context->errors).c_str());
}

// One run for the checker dialog; the fixer dialog may add a second. That second run works on the
// records as the first one's repairs left them, and its journal is the one the auto fixer reads.
void Start(HWND dialog, DialogState* state) {
  CheckContext* context = state->context;
  StartList(dialog);
  const int result = Check_Run(context);
  FinishList(dialog, context);
  if (state->fixer && result != 0 && context->errors != 0 &&
      MessageBox(dialog, "We have detected some errors.  Try to fix them?", "Auto File Fixer",
                 MB_YESNO) == IDYES) {
    StartList(dialog);
    // A result of 0 means that the run had no temporary file, so there is no journal to go on with
    // and the auto fixer is left out.
    if (Check_Run(context) != 0) {
      FinishList(dialog, context);
      Check_AutoFix(context);
    } else {
      List(dialog, LB_DELETESTRING, 0);
      List(dialog, LB_INSERTSTRING, 0, "Temp file not created");
    }
  }
  SetFocus(GetDlgItem(dialog, IDOK));
}

LRESULT CheckDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    DialogState* state = reinterpret_cast<DialogState*>(lparam);
    // Gives the context the window, which Check_AutoFix also uses as the parent of its messages.
    state->context->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    List(dialog, LB_RESETCONTENT);
    SendDlgItemMessage(dialog, kCheckListItem, LB_SETTABSTOPS, std::size(kListTabs),
                       reinterpret_cast<LPARAM>(kListTabs));
  } else if (message == WM_COMMAND) {
    switch (LOWORD(wparam)) {
      case IDOK:
        Dialog_End(dialog, 1);
        return 0;
      case IDCANCEL:
        Dialog_End(dialog, 0);
        return 0;
      case kCheckStartItem:
        if (DialogState* state = StateOf(dialog)) Start(dialog, state);
        return 0;
      default:
        break;
    }
  }
  // Handled commands have returned by now; WM_INITDIALOG comes through here as well, so the
  // default procedure also sees it.
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int RunDialog(HWND owner, FamilyFile* file, bool fixer) {
  CheckContext context;
  Check_InitState(&context, owner, file);
  context.repair = fixer ? 1 : 0;
  context.list_capacity = g_list_capacity;
  DialogState state{&context, fixer};
  INT_PTR result = 0;
  ErrorFrame frame;
  // An error raised inside the dialog is held here until Check_ReleaseState has run, and is then
  // raised again for the caller.
  const ErrorCode code = frame.Run([&] {
    result = GvxDlg_Box(fixer ? kTemplateFixer : kTemplateCheck, owner, CheckDialogProc, nullptr,
                        reinterpret_cast<LPARAM>(&state));
  });
  Check_ReleaseState(&context);
  if (code != 0) ErrorLongJmp(code);
  return int(result);
}

// The answer serves both ways: its text fills the edit at the start, and OK overwrites it.
struct FileNameState {
  const char* caption;
  std::string* answer;
};

LRESULT FileNameProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    const FileNameState* state = reinterpret_cast<const FileNameState*>(lparam);
    SetDlgItemText(dialog, kCheckFileNameEdit, state->answer->c_str());
    SetWindowText(dialog, state->caption);
  } else if (message == WM_COMMAND) {
    if (LOWORD(wparam) == IDOK) {
      const FileNameState* state =
          reinterpret_cast<const FileNameState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
      // GetDlgItemText cuts the text to the buffer and ends it, so the extra byte leaves room for
      // 600 characters.
      char text[kMaxAnswer + 1] = {};
      GetDlgItemText(dialog, kCheckFileNameEdit, text, sizeof text);
      *state->answer = text;
      Dialog_End(dialog, IDOK);
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      Dialog_End(dialog, IDCANCEL);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The name of an individual for the problem list; "Unidentified" when it is empty or cannot be
// read.
std::string NameOf(FamilyFile* file, std::uint32_t n) {
  std::string text;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    unsigned char name[kStoredNameSize] = {};
    Ind_GetName(file, n, IND_NAME, name);
    // The text starts at byte 8, behind the four 16-bit part words, and ends at a zero unit or at
    // the end of the buffer. One byte of each unit goes into the list.
    for (std::uint32_t at = 8; at + 1 < kStoredNameSize; at += 2) {
      const std::uint16_t c = Le_Get16(name, at);
      if (c == 0) break;
      text += static_cast<char>(c & 0xFF);
    }
  });
  // The error is dropped here so that one unreadable name doesn't end the loop over the journal.
  if (code != 0) ErrorClear();
  return text.empty() ? "Unidentified" : text;
}

// Prefills the file name questions with the folder of the open file; without a path the result is
// just "/".
std::string FolderOf(FamilyFile* file) {
  const char* path = DB_GetPath(file);
  char folder[kMaxPath] = {};
  if (path != nullptr) File_Split(path, folder, nullptr, 0);
  return std::string(folder) + "/";
}

std::string Upper(std::string text) {
  // The cast matters: toupper is undefined for a negative char other than EOF, which accented
  // letters can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void Check_SetDialogListCapacity(std::uint32_t capacity) { g_list_capacity = capacity; }

int Check_RunDialog(HWND owner, FamilyFile* file) { return RunDialog(owner, file, false); }
int Check_RunFixerDialog(HWND owner, FamilyFile* file) { return RunDialog(owner, file, true); }

bool Check_AskFileName(HWND owner, const char* caption, std::string* answer) {
  FileNameState state{caption, answer};
  return GvxDlg_Box(kTemplateFileName, owner, FileNameProc, nullptr,
                    reinterpret_cast<LPARAM>(&state)) == IDOK;
}

// Works in the order journal, list file, new file, marking, copying. A return inside the frame
// leaves just the lambda, so the list is still closed and the journal deleted below.
void Check_AutoFix(CheckContext* context) {
  FamilyFile* file = context->file;
  const HWND owner = context->dialog != nullptr ? context->dialog : context->owner;
  const std::string caption = String_Load(kStringCheckCaption);
  std::FILE* list = nullptr;
  std::string list_path;
  bool listed = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The journal must be closed before it is read back.
    Check_JournalClose(context);
    if (context->journal_path.empty() || ::access(context->journal_path.c_str(), R_OK) != 0) {
      const std::string text =
          osprintf_string(String_Load(kStringCheckNoJournal), Upper(context->journal_path));
      MessageBox(owner, text.c_str(), caption.c_str(), MB_OK);
      return;
    }
    const std::vector<CheckJournalLine> lines = Check_JournalRead(context->journal_path);

    MessageBox(owner, String_Load(kStringFixerList), caption.c_str(), MB_OK);
    list_path = FolderOf(file);
    Check_AskFileName(owner, "Please Enter Log Filename", &list_path);
    if (list_path.empty()) return;
    list = std::fopen(list_path.c_str(), "w+");
    if (list == nullptr) {
      const std::string text = osprintf_string(String_Load(kStringFixerNoList), list_path);
      MessageBox(owner, text.c_str(), caption.c_str(), MB_OK);
      return;
    }

    MessageBox(owner, String_Load(kStringFixerNewFile), caption.c_str(), MB_OK);
    std::string new_path = FolderOf(file);
    Check_AskFileName(owner, "Please Enter New GVX Filename", &new_path);
    if (new_path.empty()) return;
    char with_extension[kMaxPath] = {};
    std::snprintf(with_extension, sizeof with_extension, "%s", new_path.c_str());
    File_SetExt(with_extension, Label(kLabelFamilyExtension));
    FamilyFile* target = DB_CreateDefault(with_extension);

    Cache_ResetKind9(file, 0);
    const std::uint32_t limit = Ind_Limit(file);
    for (const CheckJournalLine& line : lines) {
      if (line.letter == 'D') continue;
      if (line.letter == 'A') break;
      if (line.letter != 'I' || line.number <= 0 || std::uint32_t(line.number) >= limit) continue;
      const std::uint32_t n = std::uint32_t(line.number);
      bool raised = false;
      for (long c : line.codes) raised |= c == long(kCheckMarkRaised);
      // An individual whose check raised an error is copied as it is and listed, so that the
      // user sees it and nothing is lost.
      if (line.codes.empty() || raised) {
        // IND_TEMP_1 is the selection that the copy below goes by. An individual without codes
        // ends here; one whose check raised an error goes on to be listed too.
        if (Ind_IsLive(file, n)) Ind_SetFlag(file, n, IND_TEMP_1, 1);
        if (!raised) continue;
      }
      // The codes can't be empty at this point: an empty list has no raised mark and was skipped
      // just above.
      const long first = line.codes.front();
      if (first == long(kCheckMarkDeleted)) continue;
      // A first code below 99990, such as 10001, is an ordinary finding, so the name is looked up,
      // as it is after a raised mark. With 99999 in front and no raised mark the record isn't read
      // again and is listed as "Unidentified".
      const std::string name =
          raised || first < long(kCheckMarkDeleted) ? NameOf(file, n) : "Unidentified";
      std::fprintf(list, "%ld%s%s\n", long(n), "|", name.c_str());
      listed = true;
    }
    Check_JournalDelete(context);
    // The inner frame makes sure that the new file is closed even when copying raises an error,
    // which is then handed to the outer frame.
    ErrorFrame copy_frame;
    const ErrorCode copy_code = copy_frame.Run([&] {
      DB_CopyRecordsDefault(file, target, IND_TEMP_1, kStringFixerCopyLabel, 1, 0, 0, 0);
    });
    DB_Close(target);
    if (copy_code != 0) ErrorLongJmp(copy_code);
  });
  if (list != nullptr) {
    // Reached on success and on errors alike, so the list doesn't stay open. A list without
    // entries is removed again.
    std::fclose(list);
    if (!listed) {
      MessageBox(owner, String_Load(kStringFixerNoProblems), caption.c_str(), MB_OK);
      ::unlink(list_path.c_str());
    }
  }
  Check_JournalDelete(context);
  if (code != 0) {
    // An error above level 5 goes on to the caller, after the list and the journal have been dealt
    // with.
    if (ErrorLevel(code) > 5) ErrorLongJmp(code);
    ErrorClear();
  }
}
