/*
 * Builds the production folder paths from the Directories section of the ini file and from texts
 * of the string pack, and checks that the tree is there before work starts. Paths run through
 * folders_checked, which raises instead of returning one too long for a path buffer, so callers
 * need a Zkr_Run around them. The root is kept in two file-level variables after its first
 * reading; the other configured folders are read anew on each call.
 */
#include "app/production/zkr_folders.h"

#include <sys/stat.h>

#include <cstdio>

#include "app/production/zkr_files.h"
#include "app/production/zkr_strings.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"

namespace {

constexpr unsigned kZkrTextGroup = 9054;

bool folders_root_read = false;
std::string folders_root;

// The limit counts the terminating NUL: 259 characters pass, 260 are refused. The reference is set
// before the raise so that the error text can name the path.
std::string folders_checked(std::string path) {
  if (path.size() >= static_cast<std::size_t>(kZkrPathSize)) {
    Zkr_SetErrorText(kZkrDirCreate, path.c_str());
    Zkr_Error(kZkrDirCreate, __FILE__, __LINE__);
  }
  return path;
}

std::string folders_with_slash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string folders_key(const char* key) {
  return folders_checked(folders_with_slash(Ini_GetString("Directories", key, "")));
}

// Integer division does the rounding: submission 1234 gives 1234 / 500 * 500 = 1000, and 499 gives
// 0. kZkrNoGroup adds nothing, which leaves the parent folder itself.
std::string folders_group(long n) {
  if (n == kZkrNoGroup) return {};
  char text[kZkrStringSize];
  std::snprintf(text, sizeof text, Zkr_String(kZkrTextGroup), n / kZkrGroupSize * kZkrGroupSize);
  return std::string(text) + "/";
}

// The trailing slash is taken off before stat, except for "/" alone, which would become an empty
// path.
bool folders_exist(const std::string& path_with_slash) {
  if (path_with_slash.empty() || !ZkrFolder_IsAcceptable(path_with_slash)) return false;
  std::string path = path_with_slash;
  if (path.size() > 1) path.pop_back();
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Compares at each slash, so only a whole ".." part is refused: "/a/../b" and "/a/.." fail,
// "/a/..b" passes.
bool ZkrFolder_IsAcceptable(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return false;
  for (std::size_t at = 0; at != std::string::npos; at = folder.find('/', at + 1)) {
    if (folder.compare(at, 4, "/../") == 0 || folder.compare(at, std::string::npos, "/..") == 0) {
      return false;
    }
  }
  return true;
}

void zkr_folders_reset() {
  folders_root_read = false;
  folders_root.clear();
}

std::string ZkrFolder_Temp() { return folders_key("Temp"); }

// The cached root is stored before its length is checked, so a root that is too long raises on
// each call and not just on the first.
std::string ZkrFolder_Root() {
  if (!folders_root_read) {
    folders_root = folders_with_slash(Ini_GetString("Directories", "Root", ""));
    folders_root_read = true;
  }
  return folders_checked(folders_root);
}

std::string ZkrFolder_Sub1() { return folders_checked(ZkrFolder_Root() + Zkr_String(9001)); }
std::string ZkrFolder_Group2(long n) {
  return folders_checked(ZkrFolder_Root() + Zkr_String(9002) + folders_group(n));
}
std::string ZkrFolder_Group3(long n) {
  return folders_checked(ZkrFolder_Root() + Zkr_String(9003) + folders_group(n));
}
std::string ZkrFolder_Sub4() { return folders_checked(ZkrFolder_Root() + Zkr_String(9004)); }
std::string ZkrFolder_Sub5() { return folders_checked(ZkrFolder_Root() + Zkr_String(9005)); }
std::string ZkrFolder_BooksTxtLog() { return folders_key("BooksTxtLog"); }
std::string ZkrFolder_40Books() { return folders_key("40Books"); }
std::string ZkrFolder_40Cd() { return folders_key("40Cd"); }
std::string ZkrFolder_50Files() { return folders_key("50FILES"); }

int ZkrFolder_CheckAll(HWND owner) {
  int result = 1;
  const ZkrError failed = Zkr_Run(kZkrDirCreate, nullptr, [&] {
    struct Folder {
      std::string path;
      std::string name;
    };
    const std::string root = ZkrFolder_Root();
    std::vector<Folder> folders{{root, "Root"}};
    for (unsigned id : {9002u, 9001u, 9003u, 9004u, 9005u}) {
      std::string name = Zkr_String(id);
      // The message shows the name without its last character, the slash that ends the folder
      // text.
      folders.push_back(
          {folders_checked(root + name), name.empty() ? name : name.substr(0, name.size() - 1)});
    }
    for (const Folder& f : folders) {
      if (root.empty() || !folders_exist(f.path)) {
        char text[kZkrStringSize + 2 * kZkrPathSize];
        std::snprintf(text, sizeof text, Zkr_String(kZkrTextFolderMissing), f.name.c_str(),
                      f.path.c_str());
        MessageBox(owner, text, "Zorvane", MB_OK | MB_ICONSTOP);
        result = 0;
        return;
      }
    }
  });
  // A raise leaves result at 1, so the failure has to be tested before result is returned.
  if (failed != kZkrNone) {
    char text[kZkrTextSize];
    MessageBox(owner, Zkr_ErrorText(failed, text), "Zorvane", MB_OK | MB_ICONSTOP);
    return 0;
  }
  return result;
}
