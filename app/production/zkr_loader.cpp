/*
 * Drives a disk loader over a serial line, or has the operator change disks by hand when the given
 * drive letter already exists. Opening settles which of the two modes applies; in manual mode no
 * command byte is sent and the disk flags in the DiskLoader are the only record of what is in the
 * drive. With a device, a load, accept or reject first refreshes those flags from the status byte,
 * then sends a one-letter command and turns the reply into a kLoader result. A disk must be loaded
 * before it can be accepted or rejected, and accepted or rejected before the next load. The pause
 * and the port timeouts are shared by all loaders.
 */
#include "app/production/zkr_loader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/production/zkr_files.h"
#include "app/production/zkr_strings.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/files.h"
#include "platform/win/message_box.h"
#include "platform/win/nls.h"

namespace {

constexpr int kLoaderPorts = 4;
constexpr int kLoaderReplyTries = 20;
constexpr int kLoaderDefaultPause = 500;
// The total read timeout is 1 ms per requested byte with no constant part, so a read on a silent
// line soon returns with 0 bytes and the retry loop does the real waiting.
constexpr COMMTIMEOUTS kLoaderDefaultTimeouts{512, 1, 0, 1, 0};
constexpr char kLoaderEscape = 27;

int loader_pause_ms = kLoaderDefaultPause;
COMMTIMEOUTS loader_timeouts = kLoaderDefaultTimeouts;

// A letter counts as in use whatever its drive type, as long as Windows knows a root for it; a
// drive without a disk in it still counts.
bool loader_drive_in_use(char letter) {
  const char root[] = {letter, ':', '\\', '\0'};
  const UINT type = GetDriveType(root);
  return type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
}

// The highest letter, Z down to A, of a removable drive; 0 when there is none.
char loader_removable_drive() {
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    if (GetDriveType(root) == DRIVE_REMOVABLE) return letter;
  }
  return 0;
}

int loader_ask(const DiskLoader* loader, unsigned text, UINT type) {
  return MessageBox(loader->owner, Zkr_String(text), loader->caption, type);
}

void loader_close_port(DiskLoader* loader) {
  if (loader->port == INVALID_HANDLE_VALUE) return;
  CloseHandle(loader->port);
  loader->port = INVALID_HANDLE_VALUE;
}

// Opens and configures COMn; false (and no port) when any step fails.
bool loader_open_port(DiskLoader* loader, int n) {
  char name[8];
  std::snprintf(name, sizeof name, "COM%d", n);
  // Share mode 0 takes the port exclusively, so a port held by another program fails here and the
  // search goes on to the next.
  loader->port =
      CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (loader->port == INVALID_HANDLE_VALUE) return false;
  char settings[64];
  std::snprintf(settings, sizeof settings, "COM%d: baud=9600 parity=N data=8 stop=1", n);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // BuildCommDCB only fills the structure from the text; the port changes with SetCommState. If
  // either fails the handle is closed, so the caller never holds a half-configured port.
  if (!BuildCommDCB(settings, &dcb) || !SetCommState(loader->port, &dcb)) {
    loader_close_port(loader);
    return false;
  }
  return true;
}

// Whether the reply begins with the text (locale collation, case counting).
bool loader_reply_starts(const char* reply, unsigned text_id) {
  const std::string text = Zkr_String(text_id);
  const int length = static_cast<int>(text.size());
  // The comparison reads exactly length bytes of the reply, so a shorter reply has to be refused
  // first.
  if (static_cast<int>(std::strlen(reply)) < length) return false;
  return CompareString(LOCALE_USER_DEFAULT, 0, reply, length, text.c_str(), length) == CSTR_EQUAL;
}

// The device answers ESC and "V" as the installation's texts say.
bool loader_identify(DiskLoader* loader) {
  char reply[kLoaderReplySize + 1];
  if (DiskLoader_Command(loader, kLoaderEscape, reply) != kLoaderDone ||
      !loader_reply_starts(reply, kZkrTextLoaderIdentity)) {
    return false;
  }
  return DiskLoader_Command(loader, 'V', reply) == kLoaderDone &&
         loader_reply_starts(reply, kZkrTextLoaderVersion);
}

// Finds the device on the first port that opens, feeds a removable drive and identifies itself.
bool loader_connect(DiskLoader* loader) {
  const HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool found = false;
  for (int n = 1; n <= kLoaderPorts && !found; ++n) {
    if (!loader_open_port(loader, n)) continue;
    // The letter goes into the loader before the identity is checked, but the port is kept only
    // when both succeed.
    loader->drive = loader_removable_drive();
    if (loader->drive == 0 || !loader_identify(loader)) {
      loader_close_port(loader);
      continue;
    }
    found = true;
  }
  SetCursor(before);
  return found;
}

// The status byte of a reply: hexadecimal digits after optional blanks; -1 for anything else.
int loader_status_byte(const char* reply) {
  while (*reply == ' ' || *reply == '\t') ++reply;
  // Without this test strtoul would also accept a sign or yield 0 for plain text. Thus "1A" gives
  // 26, "08 x" gives 8 because the rest is ignored, and "100" (256) and "-1" both give -1.
  if (!std::isxdigit(static_cast<unsigned char>(*reply))) return -1;
  char* end = nullptr;
  const unsigned long value = std::strtoul(reply, &end, 16);
  return value > 0xFF ? -1 : static_cast<int>(value);
}

}  // namespace

// A negative pause or null timeouts restore the default of that value, so (-1, nullptr) resets
// both; a pause of 0 is kept as given. The change applies from the next command on.
void zkr_loader_set_timing(int pause_ms, const COMMTIMEOUTS* timeouts) {
  loader_pause_ms = pause_ms < 0 ? kLoaderDefaultPause : pause_ms;
  loader_timeouts = timeouts != nullptr ? *timeouts : kLoaderDefaultTimeouts;
}

// Sends one byte and, when reply is not null, polls for the answer. The buffer must hold
// kLoaderReplySize + 1 bytes and is an empty string in manual mode and after a failure.
int DiskLoader_Command(DiskLoader* loader, char command, char* reply) {
  if (reply != nullptr) reply[0] = '\0';
  if (loader->manual) return kLoaderDone;
  if (loader->port == INVALID_HANDLE_VALUE) return kLoaderFailure;
  DWORD written = 0;
  COMMTIMEOUTS timeouts = loader_timeouts;
  // The purge drops what an earlier command left behind, such as an answer to 'B' that was not
  // read; otherwise it would pass for the reply to this one.
  if (!PurgeComm(loader->port, PURGE_TXCLEAR | PURGE_RXCLEAR) ||
      !WriteFile(loader->port, &command, 1, &written, nullptr) || written != 1 ||
      !SetCommTimeouts(loader->port, &timeouts)) {
    return kLoaderFailure;
  }
  // Without a reply buffer, success means only that the byte was written, not that the device
  // acted on it.
  if (reply == nullptr) return kLoaderDone;
  // A read of 0 bytes is a timeout and is tried again, while a read error ends at once. With the
  // default pause, 20 tries of 500 ms give the device at least 10 seconds. The first read that
  // brings anything is the whole reply.
  for (int i = 0; i < kLoaderReplyTries; ++i) {
    Zkr_Wait(loader_pause_ms / 1000.0);
    DWORD got = 0;
    if (!ReadFile(loader->port, reply, kLoaderReplySize, &got, nullptr)) {
      reply[0] = '\0';
      return kLoaderFailure;
    }
    if (got > 0) {
      reply[got] = '\0';
      return kLoaderDone;
    }
  }
  return kLoaderFailure;
}

// Several bits may be set at once, and the order of the tests decides which is reported: offline,
// jammed, empty, out of order, failure. With strict, a status showing no problem is still a
// failure, for callers who already know that the command went wrong.
int DiskLoader_Status(DiskLoader* loader, bool strict) {
  if (loader->manual) return kLoaderDone;
  if (loader->port == INVALID_HANDLE_VALUE) return kLoaderFailure;
  char reply[kLoaderReplySize + 1];
  const int sent = DiskLoader_Command(loader, 'S', reply);
  if (sent != kLoaderDone) return sent;
  const int status = loader_status_byte(reply);
  if (status < 0) return kLoaderFailure;
  // Offline is matched as a whole value before any single bit is looked at, and it leaves
  // disk_loaded as it was.
  if (static_cast<unsigned>(status) == kLoaderStatusOffline) {
    loader->disk_present = 0;
    return kLoaderOffline;
  }
  loader->disk_present = 1;
  loader->disk_loaded = (status & kLoaderStatusLoaded) != 0;
  // The result is kLoaderJammed even after the clear was sent, so the caller has to ask again to
  // learn whether it helped. The clear goes through DiskLoader_Command because DiskLoader_Move can
  // call back into this method.
  if ((status & kLoaderStatusJammed) != 0) {
    if (loader->owner != nullptr &&
        loader_ask(loader, kZkrTextLoaderJammed, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
      return kLoaderJammed;
    }
    DiskLoader_Command(loader, 'C', reply);
    return kLoaderJammed;
  }
  if ((status & kLoaderStatusEmpty) != 0) return kLoaderEmpty;
  if ((status & kLoaderStatusOutOfOrder) != 0) return kLoaderSequence;
  if ((status & kLoaderStatusFailure) != 0 || strict) return kLoaderFailure;
  return kLoaderDone;
}

int DiskLoader_Move(DiskLoader* loader, char command) {
  if (loader->manual) return kLoaderDone;
  if (loader->port == INVALID_HANDLE_VALUE) return kLoaderFailure;
  // strchr also finds the terminating NUL, so a zero command needs its own test.
  if (command == '\0' || std::strchr("ABCIR", command) == nullptr) return kLoaderFailure;
  if (command == 'B') return DiskLoader_Command(loader, command, nullptr);
  char reply[kLoaderReplySize + 1];
  const int sent = DiskLoader_Command(loader, command, reply);
  if (sent != kLoaderDone) return sent;
  // 'X' is the reply for success. Any other, apart from 'E' after a clear, leads to a strict
  // status query that names the cause: a refused 'I' with the empty bit set becomes kLoaderEmpty.
  if (reply[0] == 'X') return kLoaderDone;
  if (command == 'C' && reply[0] == 'E') return kLoaderJammed;
  return DiskLoader_Status(loader, true);
}

int DiskLoader_Open(DiskLoader* loader, char drive, HWND owner) {
  // Everything is overwritten, including a port handle, so a loader still open must be closed
  // before it is opened again. The port is then set by hand because a zero handle would not count
  // as closed.
  std::memset(loader, 0, sizeof *loader);
  loader->port = INVALID_HANDLE_VALUE;
  std::snprintf(loader->caption, sizeof loader->caption, "%s", Zkr_String(kZkrTextLoaderCaption));
  loader->owner = owner;
  loader->open = 1;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  // An existing drive letter selects manual mode, with 'd' taken as 'D'; anything else starts the
  // search for a device.
  if (letter >= 'A' && letter <= 'Z' && loader_drive_in_use(letter)) {
    loader->manual = 1;
    loader->drive = letter;
    loader->disk_present = 1;
    return kLoaderDone;
  }
  if (!loader_connect(loader)) {
    loader_ask(loader, kZkrTextLoaderNotFound, MB_OK | MB_ICONSTOP);
    return kLoaderFailure;
  }
  // A disk left in the drive is cleared first. Without an owner nobody can be asked: the clear
  // is tried once, as a Retry would, and a disk still there then ends the open.
  int result = kLoaderDone;
  for (int asked = 0;; ++asked) {
    result = DiskLoader_Status(loader, false);
    if (result != kLoaderDone || !loader->disk_loaded) break;
    const int answer = loader->owner != nullptr ? loader_ask(loader, kZkrTextLoaderDiskLoaded,
                                                             MB_RETRYCANCEL | MB_ICONEXCLAMATION)
                                                : (asked == 0 ? IDRETRY : IDCANCEL);
    if (answer == IDCANCEL) {
      result = kLoaderFailure;
      break;
    }
    result = DiskLoader_Move(loader, 'C');
    if (result != kLoaderDone) break;
  }
  // Empty and out of order do not stop the opening: one more clear is sent, and its result
  // replaces theirs.
  if (result == kLoaderDone || result == kLoaderEmpty || result == kLoaderSequence) {
    result = DiskLoader_Move(loader, 'C');
  }
  // The loader stays marked open without a port, so later device commands return kLoaderFailure
  // until it is opened anew.
  if (result != kLoaderDone) loader_close_port(loader);
  return result;
}

int DiskLoader_Close(DiskLoader* loader) {
  if (!loader->open) return kLoaderOffline;
  loader->open = 0;
  if (loader->manual) return kLoaderDone;
  if (loader->port == INVALID_HANDLE_VALUE) return kLoaderFailure;
  const BOOL closed = CloseHandle(loader->port);
  loader->port = INVALID_HANDLE_VALUE;
  return closed ? kLoaderDone : kLoaderFailure;
}

char DiskLoader_Drive(const DiskLoader* loader) { return loader->drive; }

std::int32_t DiskLoader_IsManual(const DiskLoader* loader) { return loader->manual; }

// With a device this also refreshes disk_loaded, which is why the load, accept and reject methods
// call it before testing that flag.
int DiskLoader_Check(DiskLoader* loader) {
  if (loader->manual) return kLoaderDone;
  const int result = DiskLoader_Status(loader, false);
  if (result == kLoaderDone && !loader->disk_present) return kLoaderOffline;
  return result;
}

int DiskLoader_Load(DiskLoader* loader) {
  int result = DiskLoader_Check(loader);
  if (result != kLoaderDone) return result;
  if (loader->disk_loaded) return kLoaderSequence;
  if (loader->manual) {
    // Without an owner no prompt appears and the disk is expected to be in the drive already.
    if (loader->owner != nullptr &&
        loader_ask(loader, kZkrTextLoaderInsert, MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL) {
      return kLoaderEmpty;
    }
    // Any entry of the drive's root shows that the disk can be read.
    const char root[] = {loader->drive, ':', '\\', '\0'};
    const std::string pattern = native_path(std::string(root) + "*");
    WIN32_FIND_DATA found;
    // For drive D the pattern is "D:\*". A root without any entry finds nothing and is refused
    // like an unreadable disk.
    const HANDLE search = FindFirstFile(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      char text[kZkrStringSize];
      std::snprintf(text, sizeof text, Zkr_String(kZkrTextLoaderUnreadable), loader->drive);
      MessageBox(loader->owner, text, loader->caption, MB_OK | MB_ICONEXCLAMATION);
      return kLoaderEmpty;
    }
    FindClose(search);
  } else {
    result = DiskLoader_Move(loader, 'I');
  }
  // Set only after success, so a failed load can be repeated without an accept or reject in
  // between.
  if (result == kLoaderDone) loader->disk_loaded = 1;
  return result;
}

int DiskLoader_Accept(DiskLoader* loader) {
  int result = DiskLoader_Check(loader);
  if (result != kLoaderDone) return result;
  if (!loader->disk_loaded) return kLoaderSequence;
  if (!loader->manual) result = DiskLoader_Move(loader, 'A');
  if (result == kLoaderDone) loader->disk_loaded = 0;
  return result;
}

// Follows the same steps as the accept, but in manual mode the operator is told to take the disk
// out of the series; the message has only an OK button, so it cannot stop the reject.
int DiskLoader_Reject(DiskLoader* loader) {
  int result = DiskLoader_Check(loader);
  if (result != kLoaderDone) return result;
  if (!loader->disk_loaded) return kLoaderSequence;
  if (loader->manual) {
    if (loader->owner != nullptr) {
      loader_ask(loader, kZkrTextLoaderRejectManual, MB_OK | MB_ICONEXCLAMATION);
    }
  } else {
    result = DiskLoader_Move(loader, 'R');
  }
  if (result == kLoaderDone) loader->disk_loaded = 0;
  return result;
}

// Needs no disk and does not touch the flags; with a device, 'B' returns without waiting for an
// answer.
int DiskLoader_Signal(DiskLoader* loader) {
  if (loader->manual) {
    MessageBeep(MB_ICONHAND);
    return kLoaderDone;
  }
  return DiskLoader_Move(loader, 'B');
}
