// The online services the Internet menu and the contribution commands call: publishing, the
// collection submission, the upload layer and the browser set-up. They belong to the online
// module above the shell, which installs them at start-up; an empty entry means the service is
// not in this program: the command that needs it is refused with error 165 (not available) and
// nothing is sent anywhere.
#pragma once

#include <string>

#include "platform/win/types.h"

struct FamilyFile;

// The upload layer's answer that a request file was prepared for the uploader.
constexpr int kUploadRequestReady = 6573;
// Upload kinds of the contribution.
constexpr int kUploadKindSubmission = 0;
constexpr int kUploadKindForUploader = 2;

struct OnlineServiceHooks {
  // Confirmation, contact dialog, build and write of the submission file OMS.FBC beside the
  // family file at path; nonzero when written. uploader_mode: built on the uploader's request.
  int (*OmsSubmit_Run)(HWND frame, FamilyFile* file, const char* path, bool uploader_mode,
                       bool interactive) = nullptr;
  // Uploads a prepared file (kind as above); the result code. On kUploadRequestReady the path of
  // the request file the uploader is to send is written to request_path.
  int (*Upload_SendFile)(const char* file, HWND owner, const char* path, int kind,
                         std::string* request_path) = nullptr;
  // Online publishing of what the view shows (parent, view, 2, 1); false when it failed.
  bool (*Publish_Run)(HWND parent, HWND view, int mode, int flags) = nullptr;
  // The browser set-up dialogs.
  void (*Browser_Setup)(HWND window, const char* program_folder, const char* ini_name) = nullptr;
};

void Online_SetServiceHooks(const OnlineServiceHooks& hooks);
const OnlineServiceHooks& Online_ServiceHooks();
