/*
 * Helpers for folders, disks and files, each usable by itself and keeping no state between calls.
 * Many do their work inside Zkr_Run: a Zkr_Error raised in the body ends it, and its class becomes
 * the return value, so code after such a call counts on not being reached. Others return a class
 * directly after logging the system error. Folder paths are trimmed of trailing slashes before
 * they are tested, and changes such as renames are checked on disk before and after.
 */
#include "app/production/zkr_utilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_strings.h"
#include "platform/win/drives.h"
#include "platform/win/files.h"
#include "platform/win/message_box.h"

namespace {

constexpr double kZkrDiskPause = 2.0;

// A null path becomes an empty string, which callers test for. "/a/b//" becomes "/a/b", while a
// lone "/" stays, so the root folder does not turn into an empty path.
std::string utilities_trimmed(const char* path) {
  std::string p = path != nullptr ? path : "";
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// Uses stat, which follows links, so a link to a folder counts as a folder.
bool utilities_is_folder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses lstat, so a link whose target is gone still counts as existing. Zkr_MakeFolder and
// Zkr_RenameFolder need this to notice a name that is taken but is no folder.
bool utilities_exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void utilities_missing_message(HWND owner, const char* name, const char* folder) {
  char text[kZkrStringSize + 2 * kZkrPathSize];
  std::snprintf(text, sizeof text, Zkr_String(kZkrTextFolderMissing), name, folder);
  MessageBox(owner, text, "Zorvane", MB_OK | MB_ICONSTOP);
}

std::string utilities_root(char drive) { return std::string(1, drive) + ":\\"; }

// Every buffer passed here must hold kZkrPathSize bytes. A longer text is cut silently, so callers
// for whom that matters check the length first.
void utilities_copy_out(char* out, const std::string& text) {
  std::snprintf(out, kZkrPathSize, "%s", text.c_str());
}

}  // namespace

int Zkr_CheckFolder(HWND owner, const char* folder, const char* key_name) {
  const std::string path = utilities_trimmed(folder);
  if (!path.empty() && ZkrFolder_IsAcceptable(path) && utilities_is_folder(path)) return 1;
  // An empty path has nothing to show, so the key name also takes the folder's place in the
  // message.
  utilities_missing_message(owner, key_name, path.empty() ? key_name : path.c_str());
  return 0;
}

int Zkr_CheckOutputFolders(HWND owner, char* books_txt_log, char* books40, char* cd40,
                           char* files50) {
  // Stays 1 unless a folder fails its check; a raised error gives 0 further down whatever this
  // holds.
  int result = 1;
  const ZkrError failed = Zkr_Run(kZkrDirCreate, nullptr, [&] {
    struct Output {
      const char* key;
      std::string folder;
      char* buffer;
    };
    const Output outputs[] = {{"BooksTxtLog", ZkrFolder_BooksTxtLog(), books_txt_log},
                              {"40Books", ZkrFolder_40Books(), books40},
                              {"40Cd", ZkrFolder_40Cd(), cd40},
                              {"50FILES", ZkrFolder_50Files(), files50}};
    // All four buffers are filled before the first check, because the check loop stops at the
    // first bad folder and would leave the later ones unset.
    for (const Output& o : outputs) utilities_copy_out(o.buffer, o.folder);
    for (const Output& o : outputs) {
      const std::string path = utilities_trimmed(o.folder.c_str());
      if (o.folder.empty() || !ZkrFolder_IsAcceptable(path) || !utilities_is_folder(path)) {
        utilities_missing_message(owner, o.key, o.folder.c_str());
        result = 0;
        // One message is enough: later folders are not checked once one has failed.
        break;
      }
    }
    // The day's subfolder of 40Books, made whatever the checks found.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char dated[32];
    std::snprintf(dated, sizeof dated, "%02d%02d%02d/", local.tm_mon + 1, local.tm_mday,
                  local.tm_year);
    // The parts are joined as they stand, so the 40Books folder has to bring its own trailing
    // slash.
    const std::string subfolder = outputs[1].folder + dated;
    // Without this check the copy below would cut the path, and the caller would get a different
    // folder from the one made.
    if (subfolder.size() >= static_cast<std::size_t>(kZkrPathSize)) {
      Zkr_SetErrorText(kZkrDirCreate, subfolder.c_str());
      Zkr_Error(kZkrDirCreate, __FILE__, __LINE__);
    }
    // Replaces the plain 40Books folder copied earlier, so the caller receives the day's
    // subfolder.
    utilities_copy_out(books40, subfolder);
    const ZkrError made = Zkr_MakeFolder(subfolder.c_str());
    // Only a severity above 3 is raised; a milder failure to make the folder leaves the result as
    // the checks set it.
    if (Zkr_ErrorSeverity(made) > 3) Zkr_Error(made, __FILE__, __LINE__);
  });
  if (failed != kZkrNone) {
    char text[kZkrTextSize];
    MessageBox(owner, Zkr_ErrorText(failed, text), "Zorvane", MB_OK | MB_ICONSTOP);
    return 0;
  }
  return result;
}

ZkrError Zkr_GetVolumeLabel(char drive, char* buffer) {
  // The caller's buffer must hold 512 bytes, the size passed below. It is emptied first so that it
  // holds a valid string even if the call fails without writing.
  buffer[0] = '\0';
  if (!GetVolumeInformation(utilities_root(drive).c_str(), buffer, 512, nullptr, nullptr, nullptr,
                            nullptr, 0)) {
    ZkrLog_WinError(__FILE__, __LINE__);
    return kZkrDiskBad;
  }
  return kZkrNone;
}

ZkrError Zkr_SetVolumeLabel(char drive, const char* label) {
  if (!SetVolumeLabel(utilities_root(drive).c_str(), label)) {
    ZkrLog_WinError(__FILE__, __LINE__);
    return kZkrDiskCantVolume;
  }
  return kZkrNone;
}

// Reading the label is the whole test unless write_test is set. The write test then creates a
// small file under an unused name, writes 7 bytes, closes it and deletes it again.
ZkrError Zkr_TestDisk(char drive, bool write_test) {
  char label[512];
  ZkrError result = Zkr_GetVolumeLabel(drive, label);
  if (result != kZkrNone || !write_test) return result;
  const std::string root = native_path(utilities_root(drive));
  char name[kZkrPathSize];
  // Every test name taken: no file of the disk is written or deleted, and the disk counts as bad.
  if (Zkr_UniqueName(name, (root.back() == '/' ? root : root + "/").c_str(), "ZKRLOAD", "") ==
      nullptr) {
    Zkr_SetErrorText(kZkrDiskBad, root.c_str());
    return kZkrDiskBad;
  }
  const int fd = Zkr_OpenRetry(name, kZkrOpenCreate | kZkrOpenExclusive, kZkrDiskPause);
  if (fd < 0) {
    result = Zkr_DosErrorClass(kZkrDiskBad);
    Zkr_SetErrorText(result, name);
    // A failure of severity below 1 does not return here but goes on to the final mapping of
    // classes.
    if (Zkr_ErrorSeverity(result) >= 1) return result;
  } else {
    static const char kText[] = "ZKRLOAD";
    if (Zkr_WriteRetry(fd, kText, 7, kZkrDiskPause) != 7) result = Zkr_DosErrorClass(kZkrUnknown);
    // The first failure is the one kept: a failed close or delete sets the result only when
    // nothing went wrong before it.
    if (Zkr_CloseRetry(fd, kZkrDiskPause) != 0 && result == kZkrNone) {
      result = Zkr_DosErrorClass(kZkrUnknown);
    }
    if (unlink(name) != 0) {
      // Deleting gets one second chance after a pause; if that fails too, the test file stays on
      // the disk and the error is logged.
      Zkr_Wait(kZkrDiskPause);
      if (unlink(name) != 0) {
        ZkrLog_DosError(__FILE__, __LINE__);
        if (result == kZkrNone) result = Zkr_DosErrorClass(kZkrUnknown);
      }
    }
    if (result != kZkrNone) Zkr_SetErrorText(result, name);
  }
  // These two classes end as kZkrNone although an error text may already have been set, so callers
  // must go by the returned value and not by the text.
  if (result == kZkrUnknown || result == kZkrFileNotFound) result = kZkrNone;
  return result;
}

// Returns the number of files found, which can exceed table->count: files beyond the table's size
// or with too long a path are counted but not stored. Comparing the two tells a caller whether the
// list is complete.
std::uint32_t Zkr_ListFiles(const char* folder, ZkrFileTable* table) {
  table->count = 0;
  std::uint32_t found = 0;
  // Folders still to be read wait here instead of in recursive calls, and the one at the back is
  // taken next.
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    std::string dir = pending.back();
    pending.pop_back();
    if (dir.empty() || dir.back() != '/') dir += '/';
    WIN32_FIND_DATA entry{};
    // Every name: "*.*" of the disks' own system, where every name has a dot.
    HANDLE find = FindFirstFile((dir + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
      // An empty folder lists nothing; one that cannot be listed leaves a line.
      if (!utilities_is_folder(utilities_trimmed(dir.c_str()))) ZkrLog_WinError(__FILE__, __LINE__);
      continue;
    }
    // Collected apart and then added in reverse: for subfolders a and b the waiting list ends in
    // b, a, so a and everything below it is read before b.
    std::vector<std::string> subfolders;
    do {
      const std::string path = dir + entry.cFileName;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // Skipping "." and ".." is essential, or the walk would never end. Other folders whose
        // names begin with a dot are passed over too, while files with such names are listed.
        if (entry.cFileName[0] != '.') subfolders.push_back(path);
        continue;
      }
      // The path must be strictly shorter than the field to leave room for its NUL. One path that
      // is too long does not stop later, shorter ones from being stored.
      if (table->count < kZkrFileTableSize && path.size() < kZkrFileTablePath) {
        std::snprintf(table->paths[table->count], kZkrFileTablePath, "%s", path.c_str());
        table->values[table->count] = -1;
        table->marks[table->count] = 0;
        ++table->count;
      }
      ++found;
    } while (FindNextFile(find, &entry));
    FindClose(find);
    // Depth first, in listing order.
    pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
  }
  return found;
}

// A folder that already exists is a success. Only the last part of the path is made, so a missing
// parent raises an error.
ZkrError Zkr_MakeFolder(const char* path) {
  const std::string folder = utilities_trimmed(path);
  return Zkr_Run(kZkrDirCreate, folder.c_str(), [&] {
    if (folder.empty()) Zkr_Error(kZkrDirCreate, __FILE__, __LINE__);
    // The loop looks again after mkdir instead of trusting it. If someone else takes the name in
    // between, EEXIST is let through and the next turn decides: a folder ends the loop, anything
    // else raises.
    while (!utilities_is_folder(folder)) {
      if (utilities_exists(folder)) Zkr_Error(kZkrDirCreate, __FILE__, __LINE__);
      if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        Zkr_Error(kZkrDirCreate, __FILE__, __LINE__);
      }
    }
  });
}

// Builds a name in the same folder with the first three characters of the stem replaced:
// "/a/report.txt" gives "/a/TMPort.txt" and "ab.txt" gives "TMP.txt". Nothing checks that the name
// is free, and "import.txt" would give the same result as "report.txt".
ZkrError Zkr_TempName(const char* path, char* out) {
  return Zkr_Run(kZkrFileCreate, path, [&] {
    const std::string whole = path;
    const std::size_t slash = whole.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = whole.substr(start);
    const std::size_t dot = name.rfind('.');
    // Without a dot the count is npos, which takes the whole name as the stem.
    const std::string stem = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    // A stem shorter than three characters is replaced whole.
    const std::string temp = whole.substr(0, start) + "TMP" +
                             (stem.size() > 3 ? stem.substr(3) : std::string()) + extension;
    if (temp.size() >= static_cast<std::size_t>(kZkrPathSize)) {
      Zkr_Error(kZkrFileCreate, __FILE__, __LINE__);
    }
    utilities_copy_out(out, temp);
  });
}

ZkrError Zkr_RenameFolder(const char* new_path, const char* old_path) {
  const std::string to = utilities_trimmed(new_path);
  const std::string from = utilities_trimmed(old_path);
  return Zkr_Run(kZkrFileRename, from.c_str(), [&] {
    if (to.empty() || from.empty()) Zkr_Error(kZkrDirCreate, __FILE__, __LINE__);
    // The target must not exist in any form, because rename would silently replace an empty folder
    // of that name.
    if (!utilities_is_folder(from) || utilities_exists(to)) {
      Zkr_Error(kZkrFileRename, __FILE__, __LINE__);
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
      Zkr_Error(Zkr_DosErrorClass(kZkrFileRename), __FILE__, __LINE__);
    }
    // Success is believed only when the new name is a folder and the old one is gone.
    if (!utilities_is_folder(to) || utilities_exists(from)) {
      Zkr_Error(kZkrFileRename, __FILE__, __LINE__);
    }
  });
}

// Every failure, on either side, is logged and answered as kZkrFileRead with the source as
// reference. An existing target is overwritten, and a copy that fails midway leaves a partial
// target behind. The two paths must name different files, since the target is emptied before the
// first read.
ZkrError Zkr_CopyFile(const char* target, const char* source) {
  struct stat st {};
  bool copied = false;
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  // The source is opened and checked before the target is touched, so a missing source or a folder
  // leaves an existing target intact.
  if (in >= 0 && fstat(in, &st) == 0 && !S_ISDIR(st.st_mode)) {
    const int out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
      std::vector<char> block(kZkrCompareBlock);
      copied = true;
      for (;;) {
        const ssize_t n = read(in, block.data(), block.size());
        if (n == 0) break;
        // A write that takes fewer bytes than were read counts as a failure and is not continued.
        if (n < 0 || write(out, block.data(), static_cast<std::size_t>(n)) != n) {
          copied = false;
          break;
        }
      }
      // The source's times are set after the last write, because writing would change the
      // modification time again.
      const timespec times[2] = {st.st_atim, st.st_mtim};
      if (copied && futimens(out, times) != 0) copied = false;
      // Some write errors show up only on closing, so the copy is not good until this succeeds.
      if (close(out) != 0) copied = false;
    }
  }
  if (in >= 0) close(in);
  if (copied) return kZkrNone;
  ZkrLog_WinError(__FILE__, __LINE__);
  Zkr_SetErrorText(kZkrFileRead, source);
  return kZkrFileRead;
}

// Answers kZkrFileDuplicate when the contents are equal and kZkrNone when they differ, so equality
// is the special result here.
ZkrError Zkr_CompareFiles(const char* first, const char* second) {
  // A file is not its own duplicate. Only identical path strings are caught; two spellings of one
  // path go on to the comparison.
  if (std::strcmp(first, second) == 0) return kZkrNone;
  ZkrError result = kZkrNone;
  int fds[2] = {-1, -1};
  const char* paths[2] = {first, second};
  const ZkrError failed = Zkr_Run(kZkrFileWrite, nullptr, [&] {
    std::int64_t sizes[2];
    for (int i = 0; i < 2; ++i) {
      fds[i] = Zkr_OpenRetry(paths[i], kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
      if (fds[i] < 0) {
        const ZkrError c = Zkr_DosErrorClass(kZkrFileRead);
        Zkr_SetErrorText(c, paths[i]);
        Zkr_Error(c, __FILE__, __LINE__);
      }
      struct stat st {};
      if (fstat(fds[i], &st) != 0) Zkr_Error(kZkrFileRead, __FILE__, __LINE__);
      sizes[i] = st.st_size;
    }
    // Different sizes settle the matter without reading, and the result stays kZkrNone.
    if (sizes[0] != sizes[1]) return;
    std::vector<char> a(kZkrCompareBlock), b(kZkrCompareBlock);
    // Two empty files skip the loop and count as duplicates.
    for (std::int64_t at = 0; at < sizes[0];) {
      const ssize_t na = read(fds[0], a.data(), a.size());
      const ssize_t nb = read(fds[1], b.data(), b.size());
      // Unequal or ended reads mean that a file could not be read as its size promised, so this
      // raises instead of reporting a difference. Refusing 0 also keeps the loop from running
      // forever.
      if (na != nb || na <= 0) {
        Zkr_SetErrorText(kZkrFileRead, first);
        Zkr_Error(kZkrFileRead, __FILE__, __LINE__);
      }
      if (std::memcmp(a.data(), b.data(), static_cast<std::size_t>(na)) != 0) return;
      at += na;
    }
    result = kZkrFileDuplicate;
  });
  // The descriptors are kept outside the run so that they are closed here after an early return or
  // a raised error as well.
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  return failed != kZkrNone ? failed : result;
}

ZkrError Zkr_MoveFile(const char* target, const char* source) {
  return Zkr_Run(kZkrFileRename, source, [&] {
    // An existing target is refused up front, because rename would replace it without a word.
    if (!Zkr_FindFile(source, nullptr) || Zkr_FindFile(target, nullptr)) {
      Zkr_Error(kZkrFileRename, __FILE__, __LINE__);
    }
    // A rename and nothing else: across file systems it fails and the source stays where it is.
    if (rename(source, target) != 0) {
      Zkr_Error(Zkr_DosErrorClass(kZkrFileRename), __FILE__, __LINE__);
    }
    // Both names are looked up again, so a move counts only when the target is there and the
    // source is gone.
    if (!Zkr_FindFile(target, nullptr) || Zkr_FindFile(source, nullptr)) {
      Zkr_Error(kZkrFileRename, __FILE__, __LINE__);
    }
  });
}
