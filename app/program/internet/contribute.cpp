#include "app/program/internet/contribute.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/fgs/view/fgs_view.h"
#include "app/names/prefs.h"
#include "app/online/submit/oms_submit.h"
#include "app/online/upload_request.h"
#include "app/program/frame/document.h"
#include "app/program/frame/individual_commands.h"
#include "app/program/frame/privatize.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/views/window/view_kinds.h"
#include "platform/usage/usage.h"
#include "platform/win/async_select.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/companion_channel.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr const char* kSubmissionName = "OMS.FBC";
constexpr int kCmdContribute = 111;
constexpr int kCmdPublishContribute = 114;
constexpr int kCmdOfferContribute = 115;
constexpr int kCmdContributeFromMenu = 116;

CompanionChannel uploader;
HWND uploader_frame = nullptr;

bool book_leave_check(FrameState& state) {
  const auto check = Shell_Hooks().book_leave_check;
  return check == nullptr || check(state);
}

bool book_item_current(FrameState& state) {
  const auto current = Shell_Hooks().book_view_is_current;
  return current != nullptr && current(state, state.view);
}

bool is_privatized(FamilyFile* file) { return file != nullptr && Prefs_GetFlag4000(file) != 0; }

void remove_file(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Builds and sends the submission of *file, made from the family file at path.
void submit(HWND frame, FamilyFile** file, const std::string& path) {
  if (!OmsSubmit_Run(frame, file, path.c_str())) return;
  const std::string submission = OmsSubmit_SubmissionPath(path.c_str());
  Upload_SendFile(*file, frame, submission.c_str(), kUploadKindCollection);
  remove_file(submission);
}

// Contribute (111, 116).
void contribute(HWND frame, FrameState& state) {
  FamilyFile* file = state.current.file;
  if (file == nullptr) return;
  const bool privatized = is_privatized(file);
  // 1. A privatized copy is shown: the contribution would send the real file.
  if (privatized && MsgBox_StringId(frame, kMsgContributeRealFile,
                                    MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDOK) {
    return;
  }
  // 2. The book item shown comes back at the end: the submission's backup closes and reopens
  // the file beneath it.
  const FrameBookPlace place = Frame_RememberBookItem(state);
  Aq_record_event("Menu->File", "Contribute to OMS");
  // 3.
  if (!book_leave_check(state)) return;
  // 4. The real family file while the privatized copy is shown. The frame's hold on it gives way
  // to the store's own lock while it is open here, and comes back afterwards.
  std::string path = state.current.file_path.data();
  FamilyFile* real = nullptr;
  if (privatized) {
    path = Frame_RealFilePathOf(path.c_str());
    Frame_ReleaseHeldFile();
    ErrorFrame open_guard;
    const ErrorCode code = open_guard.Run([&] { real = DB_OpenPath(path.c_str(), nullptr); });
    if (code != 0 || real == nullptr) {
      if (code != 0 && ErrorLevel(code) >= 6) ErrorLongJmp(code);
      ErrorClear();
      Frame_HoldFile(path.c_str());
      MsgBox_StringId(frame, kMsgContributeRealFileMissing, MB_OK | MB_ICONEXCLAMATION,
                      path.c_str());
      return;
    }
    file = real;
  }
  // 5, 6.
  ErrorFrame guard;
  // The backup closes and reopens the file it writes: the frame keeps whatever it reopened.
  const ErrorCode code =
      guard.Run([&] { submit(frame, real != nullptr ? &real : &state.current.file, path); });
  if (real != nullptr) {
    ErrorFrame close_guard;
    close_guard.Run([&] { DB_Close(real); });
    Frame_HoldFile(path.c_str());
  }
  if (code != 0) ErrorLongJmp(code);
  Frame_ReturnToBookItem(frame, state, place);
}

// The dialog of Publish and Contribute ends with the pressed button's id.
LRESULT publish_tree_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && HIWORD(wparam) == 0 && LOWORD(wparam) != 0) {
    Dialog_End(dialog, LOWORD(wparam));
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

void offer(HWND frame, FrameState& state) {
  if (book_item_current(state)) return;
  if (MsgBox_StringId(frame, kAskOfferContribute, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  contribute(frame, state);
}

void publish_and_contribute(HWND frame, FrameState& state) {
  if (state.current.file == nullptr || !book_leave_check(state)) return;
  // The book item's saved state went with the leave check, which releases it at once.
  if (GvxDlg_Box("GVXDlgOnlPubTree", frame, publish_tree_proc, nullptr, 0) == IDCANCEL) return;
  if (state.view_window != nullptr) {
    Window_SendMessage(state.view_window, kMsgViewSuspend, 0, 0);
  }
  // The family's group sheet is built off screen on a record of its own (the frame's kept sheet
  // record may be shown in a window) and submits the individuals chosen over it; a cancel or a
  // failed submission ends the command.
  auto sheet = std::make_unique<FgsView>();
  FGSheet_InitState(sheet.get(), &state.current);
  if (FGSheet_PublishOnline(sheet.get()) == 0) return;
  offer(frame, state);
}

// The submission hint: its text names the number entered; OK or Cancel ends it, and the switch
// is kept in the settings either way.
// Builds a submission for the uploader; the reply line, "RESULT 0 " when nothing was prepared.
std::string submit_for_uploader(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || state->current.file == nullptr) return "RESULT 0 ";
  if (MsgBox_StringId(frame, kAskSubmitForUploader, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return "RESULT 0 ";
  }
  std::string reply;
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    const std::string path = state->current.file_path.data();
    int result = 0;
    std::string request;
    if (OmsSubmit_Run(frame, &state->current.file, path.c_str())) {
      const std::string submission = OmsSubmit_SubmissionPath(path.c_str());
      // The hand-off sends no family file's submitter fields and names no owner: the uploader
      // asked, and it shows what comes of it.
      const int sent = Upload_SendFile(nullptr, nullptr, submission.c_str(), kUploadKindHandOff);
      remove_file(submission);
      request = Upload_HandOffRequest();
      if (sent == kUploadDone && !request.empty()) result = 1;
    }
    reply = "RESULT " + std::to_string(result) + " " + (result != 0 ? request : "");
  });
  if (code != 0) {
    // An error while building for the uploader is cleared; the uploader still hears that nothing
    // was prepared, so that it never waits for an answer that does not come.
    ErrorClear();
    return "RESULT 0 ";
  }
  return reply;
}

void answer(HWND frame, const std::string& line) {
  if (line == "QUERY 0") {
    FrameState* state = Frame_GetState(frame);
    const bool free =
        state != nullptr && state->view_window != nullptr && IsWindowEnabled(state->view_window);
    CompanionChannel_Send(&uploader, free ? "FREE 1" : "FREE 0");
  } else if (line == "QUERY 1") {
    const auto browser = reinterpret_cast<std::uintptr_t>(Online_BrowserHwnd()) & 0xFFFF;
    CompanionChannel_Send(&uploader, "BROWSER 1 " + std::to_string(browser));
  } else if (line == "SUBMIT") {
    CompanionChannel_Send(&uploader, submit_for_uploader(frame));
  } else if (line == "CLOSE") {
    if (Online_SubmittedOnline()) Online_Close();
  }
}

}  // namespace

void Frame_GetSubmissionPath(HWND frame, char* buffer) {
  char path[kFramePathSize] = {};
  Frame_GetFilePathOf(frame, path);
  char folder[kFramePathSize] = {};
  File_Split(path, folder, nullptr, 0);
  File_Build(buffer, folder, kSubmissionName);
}

std::string Frame_SubmissionPath(HWND frame) {
  char buffer[kFramePathSize + 16] = {};
  Frame_GetSubmissionPath(frame, buffer);
  return buffer;
}

bool Frame_IsContributeCommand(int id) {
  return id == kCmdContribute || id == kCmdPublishContribute || id == kCmdOfferContribute ||
         id == kCmdContributeFromMenu;
}

void Frame_ContributeCommand(HWND frame, FrameState& state, int id) {
  switch (id) {
    case kCmdContribute:
    case kCmdContributeFromMenu:
      contribute(frame, state);
      return;
    case kCmdPublishContribute:
      publish_and_contribute(frame, state);
      return;
    case kCmdOfferContribute:
      offer(frame, state);
      return;
    default:
      return;
  }
}

bool Uploader_Start(HWND frame, const std::string& path, const std::vector<std::string>& args) {
  Uploader_Close();
  if (!CompanionChannel_Start(path, args, &uploader)) return false;
  uploader_frame = frame;
  WSAAsyncSelect(uploader.fd, frame, kMsgUploaderChannel, FD_READ);
  return true;
}

void Uploader_Adopt(HWND frame, int fd) {
  Uploader_Close();
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  uploader.fd = fd;
  uploader.pid = 0;
  uploader_frame = frame;
  WSAAsyncSelect(uploader.fd, frame, kMsgUploaderChannel, FD_READ);
}

void Uploader_OnChannel(HWND frame) {
  if (uploader.fd < 0 || frame != uploader_frame) return;
  std::vector<std::string> lines;
  const bool open = CompanionChannel_Read(&uploader, &lines);
  for (const std::string& line : lines) {
    answer(frame, line);
    if (uploader.fd < 0) return;
  }
  if (!open) Uploader_Close();
}

void Uploader_Close() {
  if (uploader.fd >= 0) WSAAsyncSelect(uploader.fd, nullptr, 0, 0);
  CompanionChannel_Close(&uploader);
  uploader_frame = nullptr;
}

bool Uploader_IsConnected() { return uploader.fd >= 0; }

void Uploader_AdoptFromDesktop(int fd) {
  HWND main = GlobalWnd();
  if (main == nullptr || !IsWindow(main)) {
    ::close(fd);
    return;
  }
  Uploader_Adopt(main, fd);
}
