/*
 * Answers questions about drives by asking the system afresh for a drive's type, while the drive
 * count and the CD, ASPI and recorder facts are kept in one shared record. Counting fills the
 * first part of that record and the probes fill the second, so ASPI and recorder read as absent
 * until the probes have run. The path functions build on the search for CD drives and write their
 * answer to the caller's buffer.
 */
#include "wrapper/drives.h"

#include <sys/stat.h>

#include <bit>
#include <cstdio>
#include <string>

#include "platform/win/child_process.h"
#include "platform/win/drives.h"
#include "platform/win/files.h"
#include "platform/win/message_box.h"
#include "platform/win/process.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelOptions = 401;
constexpr unsigned kStringDrivePath = 8015;
constexpr unsigned kStringInsertCd = 93471;
constexpr int kProbePresent = 11;
constexpr int kProbeTimeoutMs = 30000;

// counted tells "no CD drive found" from "not looked yet", which cdrom alone cannot.
struct DriveFacts {
  int count = 0;
  bool cdrom = false;
  bool aspi = false;
  bool worm = false;
  bool counted = false;
} facts;

// The lowest numbered CD drive, or -1; callers must test for that before using it as a drive
// number.
int first_cd() {
  for (int d = 0; d < 26; ++d) {
    if (Drive_IsCD(d)) return d;
  }
  return -1;
}

// A drive's folder, as string 8015 writes it ("%s1/").
std::string drive_folder(int drive) {
  std::string format = String_Load(kStringDrivePath);
  if (format.empty()) format = "%s1/";
  return osprintf_string(format.c_str(), drive_root(drive));
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A null out is allowed, for callers that want only the yes or no; otherwise it must hold kMaxPath
// characters, and longer text is cut.
void copy_out(char* out, const std::string& text) {
  if (out != nullptr) std::snprintf(out, kMaxPath, "%s", text.c_str());
}

// Any result other than exit code 11 reads as absent.
int probe(const std::string& program, const char* option) {
  return run_program_and_wait(program, {program, option}, kProbeTimeoutMs) == kProbePresent;
}

}  // namespace

void drives_count() {
  // The mask has one bit per drive: A, C and D give binary 1101, so 3.
  facts.count = std::popcount(GetLogicalDrives());
  facts.cdrom = first_cd() >= 0;
  facts.counted = true;
}

void drives_probe() { File_GetAspiCDR(); }

int Drive_NumInSystem() { return facts.count; }

UINT Drive_GetType(int drive) {
  // Out of range numbers never reach the system, and Drive_IsCD answers 0 for them.
  if (drive < 0 || drive >= 26) return DRIVE_NO_ROOT_DIR;
  const char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
  return GetDriveType(root);
}

int Drive_IsCD(int drive) { return Drive_GetType(drive) == DRIVE_CDROM; }
// A program whose start-up has not counted its drives yet counts them at the first question, so
// that the menus offering CD commands ask a real count.
int Drive_SystemHasCDROM() {
  if (!facts.counted) drives_count();
  return facts.cdrom;
}
int Drive_SystemHasASPI() { return facts.aspi; }
int Drive_SystemHasWORM() { return facts.worm; }

int Drive_GetFirstCDROMPath(char* out) {
  const int cd = first_cd();
  if (cd < 0) return 0;
  copy_out(out, drive_folder(cd));
  return 1;
}

int GetCDRomFilePath(HWND owner, const char* relative, char* out) {
  std::string rel = relative != nullptr ? relative : "";
  for (char& c : rel) {
    // The path is joined to a folder that brings its own slash, so "\PICS\A.JPG" becomes
    // "PICS/A.JPG".
    if (c == '\\') c = '/';
  }
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  for (;;) {
    for (int d = 0; d < 26; ++d) {
      if (!Drive_IsCD(d)) continue;
      const std::string path = drive_folder(d) + rel;
      if (exists(path)) {
        copy_out(out, path);
        return 1;
      }
    }
    const int answer = MessageBox(owner, String_Load(kStringInsertCd), Gvx_GetAppName(),
                                  MB_OKCANCEL | MB_ICONEXCLAMATION);
    // Any answer but OK ends the search, including a box that could not be shown.
    if (answer != IDOK) break;
  }
  copy_out(out, "");
  return 0;
}

int Path_PhotoCD(char* out) {
  std::string path = Ini_GetString(Label(kLabelOptions), "PhotoCD", "");
  if (!path.empty()) {
    // Drops one trailing separator, but a lone "/" stays, since without it the path would be
    // empty.
    if (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    copy_out(out, path);
    return 1;
  }
  const int cd = first_cd();
  if (cd < 0) return 0;
  copy_out(out, drive_root(cd));
  return 1;
}

std::uint64_t Drive_FreeSpace(int drive) {
  // Counts from 1 here, unlike Drive_GetType: 3 gives "C:\".
  const char root[4] = {static_cast<char>('A' + drive - 1), ':', '\\', 0};
  for (;;) {
    std::uint64_t free_bytes = 0;
    if (drive >= 1 && drive <= 26 && GetDiskFreeSpaceEx(root, &free_bytes, nullptr, nullptr)) {
      return free_bytes;
    }
    // No system call was made for such a number, so the error is set by hand; DBErrorWin32 maps it
    // to 513.
    if (drive < 1 || drive > 26) SetLastError(ERROR_PATH_NOT_FOUND);
    // Returns only for Retry, which goes round the loop again; otherwise it unwinds to the
    // caller's error frame.
    DBErrorWin32(1);
  }
}

int File_GetAspiCDR() {
  const std::string program = find_program("gvxr");
  // Each && spares a program run: without gvxr neither probe starts, and without ASPI the recorder
  // is not asked about. Both facts are overwritten each time, so an earlier yes does not linger.
  facts.aspi = !program.empty() && probe(program, "/HASASPI");
  facts.worm = facts.aspi && probe(program, "/HASCDR");
  return facts.worm;
}
