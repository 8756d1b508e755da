/*
 * Takes one book through its upload: the questions come first, then each output is written to a
 * temporary file, handed to the uploader and deleted. Books_Publish runs these steps inside an
 * error frame, so a cancel raised further down unwinds to it as code 101 and ends quietly, while
 * another error is raised again for the caller. The answer of the format dialog (1, 2 or 3) and
 * the contribution answer together decide which of the two senders run and which upload kind the
 * tree goes out under.
 */
#include "app/program/internet/book_publish.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/books/dialogs/book_dialogs.h"
#include "app/books/window/books_pdf.h"
#include "app/names/prefs.h"
#include "app/online/submit/oms_submit.h"
#include "app/online/submit/submit_dialog.h"
#include "app/online/upload_request.h"
#include "app/program/internet/contribute.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/textviewer/text_viewer.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr ErrorCode kErrUserCancel = 101;

[[noreturn]] void cancel() { ErrorLongJmp(kErrUserCancel); }

std::string private_file(const char* name) {
  char path[kMaxPath] = {};
  File_TempFile(path, name);
  return path;
}

// A file that was not there counts as removed, so the result tells whether the name is free for a
// new file.
bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

int ask(HWND owner, unsigned text_id, unsigned caption_id) {
  const std::string text = String_Load(text_id);
  const std::string caption = String_Load(caption_id);
  return MessageBox(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION);
}

// The book as PDF and the names of its index, each sent and deleted at once.
void send_pdf(HWND frame, HWND window, FamilyFile* file, std::uint32_t book) {
  char title[kBookTextSize] = {};
  Book_GetTitle(file, book, title, sizeof title);
  const std::string pdf = private_file(kBookPublishPdf);
  // The old file must be gone and the new one created before the window writes to it. If either
  // fails, the cancel also skips the names and the family tree.
  if (!remove_file(pdf) || !Books_CreateNewFile(pdf)) {
    MsgBox_StringId(window, kMsgBookPdfKept, MB_OK | MB_ICONEXCLAMATION);
    cancel();
  }
  // SendMessage returns after the window has handled the message, so the pointer into pdf stays
  // valid for the handler.
  const LRESULT written =
      SendMessage(window, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str()));
  if (written != 0) {
    Upload_Send(file, frame, pdf.c_str(), kUploadKindBookPdf, title, nullptr, false, true, false);
  }
  // Reached after a failed export too, so a half-written PDF does not stay behind.
  remove_file(pdf);
  const std::string names = private_file(kBookPublishNames);
  remove_file(names);
  if (Books_WriteNameContext(file, book, title, names.c_str()) == 1) {
    Upload_Send(file, frame, names.c_str(), kUploadKindNames, title, nullptr, false, true, false);
  }
  remove_file(names);
}

// The family tree for the collection: the individuals the file shows when it is a privatized
// copy, else the whole file.
void send_submission(HWND frame, FamilyFile* file, int answer, bool contribute) {
  const std::string submission = Frame_SubmissionPath(frame);
  char family_path[kMaxPath] = {};
  Frame_GetFilePathOf(frame, family_path);
  if (Prefs_GetFlag4000(file) != 0) {
    Cache_ResetKind9(file, 0);
    // Record numbers start at 1 and the limit is exclusive: with a limit of 4, records 1, 2 and 3
    // are looked at.
    for (std::uint32_t id = 1, limit = Ind_Limit(file); id < limit; ++id) {
      if (Ind_GetFlag(file, id, IND_DELETED) == 0) Ind_SetFlag(file, id, IND_TEMP_1, 1);
    }
    OmsSubmit_Contribute(frame, family_path, submission.c_str(), file);
  } else {
    // The backup may reopen the family file: the frame's document keeps the file it reopened.
    FrameState* state = Frame_GetState(frame);
    // With a frame state, the upload gets the address of the document's own file pointer; without
    // one, the address of the local parameter serves.
    FamilyFile** holder = state != nullptr ? &state->current.file : &file;
    OmsSubmit_Upload(frame, family_path, submission.c_str(), holder);
    // The pointer is read back because the upload below must use the file as it is after a
    // reopening.
    file = *holder;
  }
  // The starting value is for answer 1, which gets here only with a contribution. Answer 2 gives
  // 8, or 9 with a contribution; answer 3 gives 42 or 43.
  int kind = kUploadKindBookPdfOms;
  if (answer == 2) kind = contribute ? kUploadKindBookOms : kUploadKindBook;
  if (answer == 3) kind = contribute ? kUploadKindBookBothOms : kUploadKindBookBoth;
  Upload_SendFile(file, frame, submission.c_str(), kind);
  remove_file(submission);
}

}  // namespace

int Books_AskContribute(HWND frame, const char* submission, FamilyFile* file, bool book_only) {
  if (ask(frame, book_only ? kMsgBookContributeOnly : kMsgBookContribute,
          kStrBookContributeCaption) != IDYES) {
    return 0;
  }
  const std::string caption = String_Load(kStrContributionTerms);
  if (TextViewer_Dialog(frame, caption.c_str(), nullptr, kResContributionTerms, kTermsColumns,
                        kTextViewerAgree) != kTextViewerIAgree) {
    return 0;
  }
  (void)submission;
  char family_path[kMaxPath] = {};
  Frame_GetFilePathOf(frame, family_path);
  return SubmitDlg_Run(frame, file, family_path) >= 1 ? 1 : 0;
}

void Books_Publish(HWND frame, HWND window, FamilyFile* file, std::uint32_t book) {
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    const int answer = BookDlg_UploadFormat(window);
    if (answer == 0) cancel();
    Books_ConfirmPublish(window, file, book);
    Book_CheckLimits(frame, file, book);
    const std::string submission = Frame_SubmissionPath(frame);
    const bool contribute = Books_AskContribute(frame, submission.c_str(), file, answer == 1) == 1;
    if (answer == 3 || (answer == 1 && contribute))
      MsgBox_StringId(window, kMsgBookPublishSent, MB_OK | MB_ICONINFORMATION);
    if (answer == 1 || answer == 3) send_pdf(frame, window, file, book);
    // Answer 1 without a contribution ends with the PDF and the names; the other combinations send
    // the tree as well.
    if (!(answer == 1 && !contribute)) send_submission(frame, file, answer, contribute);
  });
  if (code == kErrUserCancel) {
    ErrorClear();
  } else if (code != 0) {
    ErrorLongJmp(code);
  }
}
