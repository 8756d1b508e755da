/*
 * Edits path texts and opens, measures, creates and deletes files through the platform's
 * Windows-style calls and stat. Most path functions work on a std::string copy and write the
 * result back through copy_out, which bounds it to a kMaxPath buffer. Most disk functions first
 * turn the name into a native path; existence and size queries then go through File_Open, so they
 * depend on the file being openable for reading. Failures come back as return values, with the
 * system error in FileOpenInfo where one is passed; a folder that cannot be provided raises a
 * numbered error instead.
 */
#include "wrapper/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win/drives.h"
#include "platform/win/folders.h"
#include "platform/win/process.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"

namespace {

constexpr int kLabelHelpFile = 363;
constexpr int kLabelOptions = 401;

// Writes at most kMaxPath - 1 bytes and a terminator; longer text is cut without notice. A null
// out is accepted, which lets File_Split callers leave out a part. Since text is a separate
// string, out may be the very buffer the path was read from.
char* copy_out(char* out, const std::string& text) {
  if (out == nullptr) return out;
  const std::size_t n = std::min<std::size_t>(text.size(), kMaxPath - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return out;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Where the name part of a path starts.
std::size_t name_start(const std::string& path) {
  // Both separators count: "a/b.txt" gives 2, a bare name gives 0, and "a/" gives 2, its own
  // length, so the name part is empty.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The position of the extension's dot within the name part, or npos.
std::size_t ext_dot(const std::string& path) {
  // A dot before the last separator belongs to a folder: in "v1.2/readme" the dot is at 2 and the
  // name starts at 5, so there is no extension. A leading dot does count, so ".ini" is all
  // extension.
  const std::size_t dot = path.rfind('.');
  return dot != std::string::npos && dot >= name_start(path) ? dot : std::string::npos;
}

std::string with_separator(std::string folder, int with) {
  if (with && (folder.empty() || folder.back() != '/')) folder += '/';
  return folder;
}

// Clears the whole record, including any earlier error, so it has to run before store_error. A
// name without '/' is expanded to a full path; one that contains '/' is kept as given.
void fill_info(FileOpenInfo* info, const std::string& name) {
  if (info == nullptr) return;
  std::memset(info, 0, sizeof *info);
  info->size = 270;
  info->fixed_disk = 1;
  std::string full = name;
  if (name.find('/') == std::string::npos) {
    char buffer[kMaxPath];
    if (GetFullPathName(name.c_str(), sizeof buffer, buffer, nullptr) < sizeof buffer) {
      full = buffer;
    }
  }
  std::snprintf(info->path, sizeof info->path, "%s", full.c_str());
}

// Must follow the failed call directly, before another system call can replace the last error.
void store_error(FileOpenInfo* info) {
  if (info != nullptr) info->error = static_cast<std::uint16_t>(GetLastError() & 0xFFFF);
}

// The program's own files are found without regard to case: a path inside the data folder that
// does not exist as spelled is looked for that way.
std::string data_file_or(const std::string& path) {
  const std::string folder = data_folder() + "/";
  // A prefix test: rfind with position 0 can match only at the start. Paths outside the data
  // folder come back unchanged.
  if (path.rfind(folder, 0) != 0) return path;
  struct stat st;
  // The exact spelling wins, and the search runs only when it is missing. When the search finds
  // nothing either, the original path is returned, so the caller's open fails on the name that was
  // asked for.
  if (::stat(path.c_str(), &st) == 0) return path;
  const std::string found = find_data_file(path.substr(folder.size()));
  return found.empty() ? path : found;
}

}  // namespace

void File_Split(const char* path, char* folder_out, char* name_out, int keep_separator) {
  const std::string p = path != nullptr ? path : "";
  const std::size_t start = name_start(p);
  std::string folder = p.substr(0, start);
  // The size test keeps the root: "/a.txt" splits into "/" and "a.txt", while "/d/a.txt" gives
  // "/d" and "a.txt".
  if (!keep_separator && folder.size() > 1 && is_separator(folder.back())) folder.pop_back();
  copy_out(folder_out, folder);
  copy_out(name_out, p.substr(start));
}

// The path is assembled in its own string before anything is written, so out may be the same
// buffer as folder or name. Null parts count as empty.
char* File_Build(char* out, const char* folder, const char* name) {
  std::string path = folder != nullptr ? folder : "";
  if (!path.empty() && !is_separator(path.back())) path += '/';
  path += name != nullptr ? name : "";
  return copy_out(out, path);
}

char* File_ModulePath(char* out, int with) {
  return copy_out(out, with_separator(data_folder(), with));
}

// A null extension only removes the present one: "a.doc" becomes "a". An empty extension still
// gets its dot, so "a.doc" becomes "a.".
void File_SetExt(char* path, const char* extension) {
  std::string p = path;
  const std::size_t dot = ext_dot(p);
  if (dot != std::string::npos) p.resize(dot);
  if (extension != nullptr && extension[0] != '.') p += '.';
  p += extension != nullptr ? extension : "";
  copy_out(path, p);
}

int File_CheckExt(const char* path, const char* extension) {
  const std::string p = path;
  const std::size_t dot = ext_dot(p);
  // A name without a dot compares as an empty extension, so it matches "" and "." as well.
  const std::string have = dot == std::string::npos ? "" : p.substr(dot + 1);
  const char* want = extension[0] == '.' ? extension + 1 : extension;
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, have.c_str(), -1, want, -1) == 0;
}

// The extension is given without its dot, which is added here. Example: "/d/longname" (11
// characters) with "txt" and max_length 12 needs 4 more; 15 reaches the limit, so 4 characters are
// cut and "/d/long.txt" results, again 11 long. After a cut the length equals the original one, so
// the incoming path must already be shorter than max_length.
int File_AddExtToLongFilename(char* path, int max_length, const char* extension) {
  std::string p = path;
  const std::size_t need = std::strlen(extension) + 1;
  if (static_cast<long>(p.size() + need) >= max_length) {
    // At least one character of the name has to survive the cut; otherwise it would leave a bare
    // extension or reach into the folder part.
    if (need >= p.size() - name_start(p)) return 0;
    p.erase(p.size() - need);
  }
  p += '.';
  p += extension;
  copy_out(path, p);
  return 1;
}

int File_HasExt(const char* path) { return ext_dot(path) != std::string::npos; }

char* File_GetExt(const char* path, char* out) {
  const std::string p = path;
  const std::size_t dot = ext_dot(p);
  return copy_out(out, dot == std::string::npos ? "" : p.substr(dot));
}

int File_RemoveExt(char* path) {
  const std::size_t dot = ext_dot(path);
  if (dot == std::string::npos) return 0;
  path[dot] = 0;
  return 1;
}

char* MakeHelpPathName(char* out) {
  return copy_out(out, data_folder() + "/" + Label(kLabelHelpFile));
}

int File_GetLongFileName(char* out, const char* path) {
  const std::string p = native_path(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    copy_out(out, "");
    return 0;
  }
  std::string name = p.substr(name_start(p));
  // A path ending in a separator, such as the root, has no name part, so the whole path is shown.
  copy_out(out, name.empty() ? p : name);
  return 1;
}

int File_ConvertToShortName(char* path) {
  struct stat st;
  return ::stat(native_path(path).c_str(), &st) == 0;
}

int File_Open(const char* name, FileOpenInfo* info, int flags) {
  const std::string path = native_path(name != nullptr ? name : "");
  // Delete is handled before fill_info, so with this flag info receives at most the error field
  // and its other fields keep what they held.
  if (flags & kFileDelete) {
    if (DeleteFile(path.c_str())) return 0;
    store_error(info);
    return -1;
  }
  fill_info(info, path);
  // Denying only writers is widened to exclusive sharing; without either flag nothing is denied.
  const bool exclusive = (flags & (kFileShareExclusive | kFileShareDenyWrite)) != 0;
  const int share = exclusive ? OF_SHARE_EXCLUSIVE : OF_SHARE_DENY_NONE;
  // A create uses the path exactly as spelled; the search without regard to case applies only to
  // opening existing files.
  if (flags & kFileCreate) {
    const HFILE created = _lopen(path.c_str(), OF_CREATE | share);
    if (created == HFILE_ERROR) store_error(info);
    return created;
  }
  // kFileWrite alone also opens for reading and writing.
  const int access = (flags & (kFileWrite | kFileReadWrite)) ? OF_READWRITE : OF_READ;
  const HFILE file = _lopen(data_file_or(path).c_str(), access | share);
  if (file == HFILE_ERROR) {
    store_error(info);
    return -1;
  }
  // The test closes its handle at once, so the 0 returned here means success and is not a handle
  // to use or close.
  if (flags & kFileExist) {
    _lclose(file);
    return 0;
  }
  return file;
}

int GVX_OpenFile(const char* name, FileOpenInfo* info, int flags) {
  const int file = File_Open(name, info, flags);
  if (file != -1 || !(flags & kFileCreate)) return file;
  // The delete gets no info and its result is ignored; what the caller finds in info comes from
  // the second create.
  File_Open(name, nullptr, kFileDelete);
  return File_Open(name, info, flags);
}

int File_Exists(const char* name) {
  FileOpenInfo info;
  return File_Open(name, &info, kFileExist) == 0;
}

std::uint64_t File_Size(const char* name) {
  FileOpenInfo info;
  const int file = File_Open(name, &info, 0);
  if (file == -1) return 0xFFFFFFFFu;
  struct stat st;
  const bool measured = ::fstat(file, &st) == 0;
  // Closed before the measurement is judged, so a failed fstat does not leave the handle open.
  _lclose(file);
  return measured ? static_cast<std::uint64_t>(st.st_size) : 0xFFFFFFFFu;
}

std::int32_t File_SizeInt(const char* name) {
  FileOpenInfo info;
  const int file = File_Open(name, &info, 0);
  if (file == -1) return -1;
  struct stat st;
  const bool measured = ::fstat(file, &st) == 0;
  _lclose(file);
  if (!measured) return -1;
  if (static_cast<std::uint64_t>(st.st_size) >= 0xEFFFFFFFu) return -2;
  return static_cast<std::int32_t>(st.st_size);
}

UINT File_GetTempFileName(int, const char* prefix, UINT unique, char* out) {
  char folder[kMaxPath];
  File_TempDirPath(folder, 0);
  return GetTempFileName(folder, prefix, unique, out);
}

// The attributes are tested, not applied, and at least one bit must be asked for: with 0 the test
// below could not succeed.
int File_CreateDirectory(const char* path, DWORD attributes) {
  const std::string p = native_path(path);
  for (;;) {
    DWORD have = GetFileAttributes(p.c_str());
    if (have == INVALID_FILE_ATTRIBUTES && CreateDirectory(p.c_str(), nullptr)) {
      have = GetFileAttributes(p.c_str());
    }
    // Folders cannot be hidden here: a folder asked for with the directory bit is what is wanted.
    if (have != INVALID_FILE_ATTRIBUTES && (have & attributes) != 0) return 1;
    // Error returns only after Retry, and the loop then looks at the path afresh. Any other choice
    // leaves by unwinding, so the function returns only on success.
    Error(kErrCreateDirectory, 1);
  }
}

int File_DirectoryExists(const char* folder, int n, const char* pattern) {
  const std::string f = native_path(folder);
  const DWORD attributes = GetFileAttributes(f.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  if (n <= 0) return 1;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((f + "/" + (pattern != nullptr ? pattern : "*")).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  // FindFirstFile has already delivered one match. For n = 3 at most two more are fetched, so a
  // large folder is not read to its end.
  int count = 1;
  while (count < n && FindNextFile(find, &data)) ++count;
  FindClose(find);
  return count >= n;
}

void File_RemoveFiles(const char* folder, const char* pattern) {
  const std::string f = native_path(folder);
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((f + "/" + pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // Matching subfolders are skipped and not entered. A file that cannot be deleted is passed
    // over and the loop goes on.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DeleteFile((f + "/" + data.cFileName).c_str());
    }
  } while (FindNextFile(find, &data));
  FindClose(find);
}

void File_RemoveTempFile(const char* path) {
  if (Ini_GetBool(Label(kLabelOptions), "RemoveTempFiles", 1))
    DeleteFile(native_path(path).c_str());
}

int File_IsInRemovableMedia(const char* path) {
  const std::string p = native_path(path);
  char full[kMaxPath];
  const DWORD n = GetFullPathName(p.c_str(), sizeof full, full, nullptr);
  // Zero means the call failed, and a value of at least the buffer size means the path did not
  // fit; in both cases full is not usable and the answer is 0.
  return n > 0 && n < sizeof full && GetDriveType(full) == DRIVE_REMOVABLE;
}
