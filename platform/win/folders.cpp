/*
 * Finds the program's folders from environment variables, the place of the executable and the
 * desktop's settings, and creates folders when asked. Data files are looked up one path part at a
 * time without regard to case, always starting from the data folder. An empty string is the answer
 * for something not found.
 */
#include "platform/win/folders.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#ifndef GVX_BUILD_DATA_DIR
#define GVX_BUILD_DATA_DIR ""
#endif

namespace {

// An unset variable reads like an empty one, so callers need only test empty().
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The root stays whole: "/srv/data//" becomes "/srv/data", but "/" remains "/".
std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The entry of `folder` whose name equals `part` without regard to case (the exact name first).
std::string match_entry(const std::string& folder, const std::string& part) {
  struct stat st;
  // The exact name wins without a scan. Otherwise the first entry readdir gives is taken, so among
  // names differing only in case the choice is not fixed.
  if (::lstat((folder + "/" + part).c_str(), &st) == 0) return part;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, part.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string executable_path() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "";
  // readlink writes no terminator, so the length has to come from its result.
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::string data_folder() {
  std::string path = env("GENVORA_DATA");
  if (!path.empty()) return without_trailing_slash(path);
  const std::string exe = executable_path();
  // An executable at "/opt/app/run" looks for "/opt/app/data".
  const std::size_t slash = exe.rfind('/');
  if (slash != std::string::npos) {
    const std::string beside = exe.substr(0, slash) + "/data";
    if (is_directory(beside)) return beside;
  }
  return without_trailing_slash(GVX_BUILD_DATA_DIR);
}

std::string config_folder() {
  std::string path = env("GENVORA_HOME");
  if (!path.empty()) return without_trailing_slash(path);
  path = env("XDG_CONFIG_HOME");
  if (!path.empty() && path.front() == '/') return without_trailing_slash(path) + "/genvora";
  return without_trailing_slash(env("HOME")) + "/.config/genvora";
}

std::string documents_folder() {
  const std::string home = without_trailing_slash(env("HOME"));
  // The desktop's own choice: XDG_DOCUMENTS_DIR="$HOME/..." in user-dirs.dirs.
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = home + "/.config";
  std::ifstream dirs(without_trailing_slash(config) + "/user-dirs.dirs");
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(dirs, line);) {
    // An empty line fails the key comparison first, so back() is not called on it.
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
    // Drops the key and the closing quote: a value of "$HOME/Papers" leaves those 12 characters,
    // and substr(5) below keeps the slash, giving home plus "/Papers".
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 6, "$HOME/") == 0) {
      value = home + value.substr(5);
    } else if (value.empty() || value.front() != '/') {
      continue;
    }
    // A documents folder that is the home folder itself means the desktop has none.
    if (without_trailing_slash(value) != home && is_directory(value)) {
      return without_trailing_slash(value);
    }
  }
  if (!home.empty() && is_directory(home + "/Documents")) return home + "/Documents";
  return home;
}

bool make_folders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  if (is_directory(path)) return true;
  const std::size_t slash = path.find_last_of('/');
  // Parents come first: for "/a/b/c" with only "/a" there, "/a/b" is made and then "/a/b/c". The
  // result can be ignored, as a missing parent makes the mkdir below fail.
  if (slash != std::string::npos && slash > 0) make_folders(path.substr(0, slash), mode);
  // Another process may have made the folder since the check above, so EEXIST is accepted; the
  // last line makes sure it is no plain file.
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  return is_directory(path);
}

bool ensure_config_folder() { return make_folders(config_folder(), 0700); }

std::string find_data_file(std::string_view relative) {
  std::string path = data_folder();
  if (path.empty()) return "";
  std::size_t start = 0;
  while (start <= relative.size()) {
    // Both separators split the path, and the spelling on disk is what gets joined:
    // "MAPS\Town.txt" can find "maps/town.txt".
    std::size_t end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string part(relative.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return "";  // the data folder's files only
    const std::string name = match_entry(path, part);
    if (name.empty()) return "";
    path += "/" + name;
  }
  return path;
}

bool make_private_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // An existing entry counts only if it is a real folder of the effective user; lstat does not
  // follow a link, so a link to a folder is refused.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    return false;
  }
  // Rights for group or others are removed from an existing folder: 0755 & 077 is 055, so it
  // becomes 0700.
  return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}
