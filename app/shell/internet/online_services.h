// The online services the views call: publishing. (The browser set-up,
// app/program/internet/browser_setup.h, is called directly by the program's top layer.)
// (The upload road, app/online/upload_request.h, and the collection submission,
// app/online/submit/oms_submit.h, are called directly by the program's top layer.) They belong to
// the online module above the shell, which installs them at start-up; an empty entry means the
// service is not in this program: the command that needs it is refused with error 165 (not
// available) and nothing is sent anywhere.
#pragma once

#include "platform/win/types.h"

struct FamilyFile;

struct OnlineServiceHooks {
  // Online publishing of what the view shows (parent, view, 2, 1); false when the window holds no
  // view record. Filled by the program's start-up with app/program/internet/publish.h.
  bool (*Publish_Run)(HWND parent, HWND view, int mode, int flags) = nullptr;
};

void Online_SetServiceHooks(const OnlineServiceHooks& hooks);
const OnlineServiceHooks& Online_ServiceHooks();
