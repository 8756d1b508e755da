/*
 * Repeats one cycle until the disc fits or the user gives up: open the index, read what identifies
 * the disc, choose a message, close the index, ask, wait for the drive. prompt_message makes the
 * whole decision, with 0 as success, and the other helpers only supply its input or act on its
 * answer. The result of the wait is carried into the next pass, where it selects the wording of
 * the message.
 */
#include "app/kithseekcd/engine/ks_cd_prompt.h"

#include <cstring>
#include <string>

#include "app/kithseek/ks_volume_cd.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "platform/win/cursor.h"
#include "platform/win/drives.h"
#include "platform/win/message_box.h"
#include "platform/win/timer.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

constexpr DWORD kKsPromptPollMs = 250;

// Which message the disc in the drive calls for; 0 when it fits.
unsigned prompt_message(int kind, std::int32_t position, std::uint32_t found, std::uint32_t edition,
                        std::uint32_t disc, bool answered) {
  // Also the path for a failed open, since the caller then leaves kind and found at 0. With disc 3
  // wanted, that gives 5050 on the first pass and 5051 after a wait in which the drive answered.
  if (kind != 1 || found == 0) {
    if (disc != 0) return answered ? kStrKsPromptDiscNotIndex : kStrKsPromptDisc;
    return answered ? kStrKsPromptAnyCdNotIndex : kStrKsPromptAnyCd;
  }
  if (disc != 0) {
    // The edition is compared before the position, so disc 2 of another edition gives 5052 even
    // when disc 2 is the one wanted.
    if (found != edition) return kStrKsPromptOtherEdition;
    if (position == static_cast<std::int32_t>(disc)) return 0;
    return answered ? kStrKsPromptOtherDisc : kStrKsPromptDisc;
  }
  return found > 5 ? 0 : kStrKsPromptTooOld;
}

// Shows the message until OK (true) or a confirmed Cancel (false).
bool ask_for_disc(HWND window, unsigned message, const char* label) {
  // The wait box comes back only on OK; a confirmed Cancel returns with it still hidden.
  WaitBox_Hide();
  for (;;) {
    if (MsgBox_StringId(window, message, MB_OKCANCEL | MB_ICONEXCLAMATION, label) == IDOK) {
      WaitBox_Unhide();
      return true;
    }
    if (MsgBox_StringId(window, kStrKsPromptStop, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
        IDYES) {
      return false;
    }
  }
}

// Waits for the drive to answer, at most kKsPromptWaitSeconds, with the wait cursor: whether
// it answered. A disc just put in takes a moment to spin up; one already there answers at once.
bool wait_for_drive() {
  // Whole seconds are compared, so the limit can fall up to a second short: a start at 10.9 s
  // counts as 10, and the loop ends at 40.0 s, after 29.1 s.
  const DWORD start = GetTickCount() / 1000;
  bool pushed = false;
  char name[kKsVolumeSize];
  bool answered = KsCd_DriveVolume(name);
  while (!answered && GetTickCount() / 1000 - start < kKsPromptWaitSeconds) {
    // Set once, on the first failed probe, so that the single Cursor_Restore below matches it.
    if (!pushed) {
      Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
      pushed = true;
    }
    Sleep(kKsPromptPollMs);
    answered = KsCd_DriveVolume(name);
  }
  if (pushed) Cursor_Restore();
  return answered;
}

}  // namespace

int KsCd_OpenIndex(HWND window, AdbIndex** handle, FamilyFile* file) {
  if (!Adb_IsOpen()) Kithseek_StartEngine();
  // An open handle is kept without looking at the disc, so a caller that wants the current disc
  // read must close the index first.
  if (*handle != nullptr) return 1;
  char drive[kKsPathSize];
  KsCd_DrivePath(drive, -1);
  if (drive[0] == '\0') return 0;
  return AdbIndex_Open(handle, native_path(drive).c_str(), window, file) == kAdbOk ? 1 : 0;
}

bool KsCd_DriveVolume(char* name) {
  char drive[kKsPathSize];
  KsCd_DrivePath(drive, -1);
  if (drive[0] != '\0' && KsCd_VolumeName(drive, name)) return true;
  name[0] = '\0';
  return false;
}

int KsCd_Prompt(KsVolumeTable*, HWND window, AdbIndex** handle, FamilyFile* file, std::uint32_t,
                std::uint32_t edition, std::uint32_t disc, const char* label) {
  bool answered = false;
  for (;;) {
    int kind = 0;
    std::int32_t position = -1;
    std::uint32_t found = 0;
    char name[kKsVolumeSize];
    // The volume is asked for as well because a handle left open from before does not show that
    // the drive still answers.
    if (KsCd_OpenIndex(window, handle, file) != 0 && KsCd_DriveVolume(name)) {
      kind = KsCd_IndexKind(*handle);
      position = KsCd_DiscPosition(*handle);
      found = KsCd_Edition(*handle);
    }
    const unsigned message = prompt_message(kind, position, found, edition, disc, answered);
    if (message == 0) return 1;
    // Without this the next pass would keep the rejected disc's index, as KsCd_OpenIndex leaves a
    // non-null handle alone.
    AdbIndex_Close(handle);
    if (!ask_for_disc(window, message, label != nullptr ? label : "")) return 0;
    // A drive that stayed silent does not end the prompt; the next pass tries the open again and
    // uses the first wording.
    answered = wait_for_drive();
  }
}
