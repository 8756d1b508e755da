/*
 * Walks a folder tree depth first, hands each matching file to a callback, and runs a dialog that
 * collects those files in a list. The walk works on the window's own thread and answers its
 * messages as it goes, so buttons pressed during a search are handled inside the walk. The two
 * sides meet in one stop flag: the dialog or a callback sets it, and the walk tests it after
 * pumping and after each match. A new walk clears the flag, so a caller that runs several walks
 * must look at each result before starting the next.
 */
#include "app/sources/tools/find_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/familypage/facts_list.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/edit.h"
#include "platform/win/files.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/drives.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

// One flag for the whole process: a stop ends whatever walk is running, and one set while none
// runs is lost, as FindFile_Walk clears it on entry.
std::atomic<std::uint32_t> g_find_stop{0};

// Messages answered in one turn of the pump at most, so that a window that keeps posting cannot
// hold the walk.
constexpr int kFindPumpMost = 200;
// Both the edit control's limit and the size of the buffer it is read into come from this number,
// so a typed pattern is not cut on the way.
constexpr int kFindPatternMost = 255;
constexpr int kFindWhereMost = 259;

// The window is read through the holder on each call and checked again, since a message answered
// earlier may have closed it. The loop also ends as soon as one of the answered messages sets the
// stop flag.
void find_pump(HWND* holder) {
  HWND window = holder != nullptr ? *holder : nullptr;
  if (window == nullptr || !IsWindow(window)) return;
  MSG msg;
  for (int n = 0; n < kFindPumpMost && g_find_stop.load() == 0; ++n) {
    // The first look leaves the message in the queue, so that a quit is recognised before anything
    // is taken out.
    if (!PeekMessage(&msg, window, 0, 0, PM_NOREMOVE)) return;
    if (msg.message == WM_QUIT) {
      // The quit stays in the queue for the program's own loop.
      g_find_stop = 1;
      return;
    }
    if (!PeekMessage(&msg, window, 0, 0, PM_REMOVE)) return;
    // A message the dialog manager has used, such as a Tab key, must not be dispatched a second
    // time.
    if (!IsDialogMessage(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

// A name is listed and entered only as it stands on the disc, byte for byte: one holding a
// control character or a byte the program's code page has no character for is skipped.
bool find_showable(const char* name) {
  // The bytes are read as unsigned: with a signed char, those from 0x80 up would be negative, fall
  // below 0x20 and rule out every accented name.
  for (const auto* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    const unsigned char c = *p;
    if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
      return false;
    }
  }
  return true;
}

// The folder must not be empty. The root keeps its single slash: "/" and "a" give "/a", while "/a"
// and "b" give "/a/b".
std::string find_join(const std::string& folder, const char* name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Shared by all levels of the recursion. The entry count runs on across folders, so a tree of many
// small folders pumps as often as one large folder; the device is the start folder's, and folders
// on another one are left out.
struct FindWalk {
  HWND* holder;
  FindFileMatch match;
  FindFileFolder folder;
  std::string pattern;
  dev_t device;
  std::uint64_t entries = 0;
};

bool find_stopped() { return g_find_stop.load() != 0; }

// One folder, open as fd: its matching files, then each of its folders in turn. 1 when stopped.
int find_search(FindWalk& w, int fd, const std::string& path) {
  find_pump(w.holder);
  if (find_stopped()) return 1;
  // fdopendir takes over the descriptor it is given and closedir closes it. The copy keeps fd
  // itself open for the openat calls below; fd belongs to the caller, who closes it.
  const int listing = ::dup(fd);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (dir == nullptr) {
    if (listing >= 0) ::close(listing);
    return 0;  // a folder that cannot be read is skipped
  }
  // Names are collected first and used after the listing is closed. Callbacks and subfolders
  // therefore run without an open listing, and each level of the recursion holds one descriptor
  // instead of two.
  std::vector<std::string> files;
  std::vector<std::string> folders;
  while (const dirent* entry = ::readdir(dir)) {
    if (++w.entries % kFindFilePumpEvery == 0) {
      find_pump(w.holder);
      if (find_stopped()) {
        ::closedir(dir);
        return 1;
      }
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!find_showable(name)) continue;
    struct stat st;
    // The entry itself is examined, not what it points to, so a link to a folder does not count as
    // a folder and is never entered.
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Another file system mounted here is another drive, walked as that drive.
      if (st.st_dev == w.device) folders.emplace_back(name);
      continue;
    }
    // The pattern is tried on files only; folders were taken above whatever their names are.
    if (!match_file_pattern(name, w.pattern.c_str())) continue;
    if (S_ISLNK(st.st_mode)) {
      // A link is a file found when it leads to a file; one to a folder is neither.
      struct stat target;
      if (::fstatat(fd, name, &target, 0) != 0 || S_ISDIR(target.st_mode)) continue;
    }
    files.emplace_back(name);
  }
  ::closedir(dir);
  // readdir gives no fixed order. Sorting by bytes makes the same tree come out in the same order
  // each time, a folder's files before its subfolders.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const std::string& name : files) {
    // A folder of many matches keeps the window answering too.
    if (++w.entries % kFindFilePumpEvery == 0) {
      find_pump(w.holder);
      if (find_stopped()) return 1;
    }
    // The limit counts the end zero: with 260, a path of 259 characters is still listed and one of
    // 260 is not.
    const std::string full = find_join(path, name.c_str());
    // A path cut to fit could name another file: one too long is not listed.
    if (full.size() >= static_cast<std::size_t>(kFindFilePathSize)) continue;
    if (w.match != nullptr) w.match(w.holder, full.c_str());
    // The callback may have asked for the stop, as find_on_match does when the list is full.
    if (find_stopped()) return 1;
  }
  for (const std::string& name : folders) {
    // The 2 stands for a slash and a name of one character. A folder of 257 characters is entered,
    // since a file in it can come to 259; one of 258 is not.
    const std::string sub = find_join(path, name.c_str());
    // Nothing below a folder this long could be listed.
    if (sub.size() + 2 >= static_cast<std::size_t>(kFindFilePathSize)) continue;
    // The folder is opened by name relative to fd, which does not depend on the process's current
    // folder. If the name has become a link since it was listed, the open fails and the folder is
    // skipped.
    const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    const int stopped = find_search(w, child, sub);
    ::close(child);
    if (stopped != 0) return 1;
    // Back from the subfolder, the current folder is reported again, so the display does not stay
    // on the one just left.
    if (w.folder != nullptr) w.folder(w.holder, path.c_str());
  }
  return find_stopped() ? 1 : 0;
}

}  // namespace

// Only sets the flag and returns at once; the walk ends at its next test, and its folders are
// closed on the way out.
void FindFile_Stop() { g_find_stop = 1; }

int FindFile_Walk(HWND* holder, const char* path, unsigned, FindFileMatch match,
                  FindFileFolder folder) {
  g_find_stop = 0;
  if (path == nullptr) return 0;
  std::string text(path);
  // The folder (the drive's own form "C:\..." or this system's "/...") and the name pattern.
  const std::size_t cut = text.find_last_of("\\/");
  if (cut == std::string::npos) return 0;
  std::string where = text.substr(0, cut + 1);
  std::string pattern = text.substr(cut + 1);
  // In the Windows manner "*.*" means every name, also one without a dot.
  if (pattern.empty() || pattern == "*.*") pattern = "*";
  const bool lettered =
      where.size() >= 2 && std::isalpha(static_cast<unsigned char>(where[0])) && where[1] == ':';
  if (lettered) {
    // The letter becomes a drive number from 0, so "c:" and "C:" both give 2. A drive without a
    // root ends the walk with 0, as if nothing had been found.
    const int index = std::toupper(static_cast<unsigned char>(where[0])) - 'A';
    if (drive_root(index).empty()) return 0;
    where = native_path(where);
  } else if (where.front() != '/') {
    return 0;
  }
  while (where.size() > 1 && where.back() == '/') where.pop_back();
  // The start folder may itself be reached through a link, as O_NOFOLLOW is left out here; the
  // rule against links holds for what lies below it.
  const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return find_stopped() ? 1 : 0;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return 0;
  }
  FindWalk w{holder, match, folder, pattern, st.st_dev};
  if (folder != nullptr) folder(holder, where.c_str());
  const int stopped = find_search(w, fd, where);
  ::close(fd);
  return stopped != 0 || find_stopped() ? 1 : 0;
}

// ---- The dialog ----

namespace {

// The controls that are switched off while a search runs; Stop is switched the other way.
constexpr int kFindInputs[] = {kFindFileName, kFindFileFormat, kFindFileWhere, kFindFileSearch};

// Null until find_init has stored the request, so messages that arrive earlier go to the default
// procedure. Callbacks test it too.
FindFileRequest* find_request(HWND dialog) {
  auto* r = reinterpret_cast<FindFileRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
  return r != nullptr && r->tag == kFindFileTag ? r : nullptr;
}

// The filter list's fields: description, pattern, description, pattern, ...
std::vector<std::string> find_fields(const char* filters) {
  std::vector<std::string> fields;
  if (filters == nullptr || *filters == 0) return fields;
  const std::string text(filters);
  // The last character is the separator, so the list must end with it: "Text|*.txt|" gives the
  // fields "Text" and "*.txt", and text after the last separator cannot occur.
  const char separator = text.back();
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  return fields;
}

void find_show_count(HWND dialog, int count) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", count);
  SetDlgItemText(dialog, kFindFileCount, text);
}

void find_idle(HWND dialog, bool idle) {
  for (int id : kFindInputs) EnableWindow(GetDlgItem(dialog, id), idle ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, kFindFileStop), idle ? FALSE : TRUE);
}

void find_pick_format(HWND dialog, FindFileRequest* r) {
  const auto at = static_cast<int>(SendDlgItemMessage(dialog, kFindFileFormat, CB_GETCURSEL, 0, 0));
  const std::vector<std::string> fields = find_fields(r->filters);
  // Entry n has its description in field 2n and its pattern in field 2n + 1: entry 1 takes field
  // 3. With nothing selected the index is -1, which the test for at >= 0 must catch, as the
  // unsigned product would wrap.
  const std::size_t pattern = static_cast<std::size_t>(at) * 2 + 1;
  if (at >= 0 && pattern < fields.size()) {
    SetDlgItemText(dialog, kFindFileName, fields[pattern].c_str());
  }
}

void find_add_drives(HWND dialog) {
  HWND where = GetDlgItem(dialog, kFindFileWhere);
  int drive_c = -1;
  for (int drive = 0; drive < 26; ++drive) {
    const UINT type = Drive_GetType(drive);
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) continue;
    std::string label;
    if (type == DRIVE_REMOVABLE) {
      label = String_Load(kStrFindRemovable);
    } else if (type == DRIVE_CDROM) {
      label = String_Load(kStrFindCdRom);
    } else {
      char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
      char name[64] = "";
      if (GetVolumeInformation(root, name, sizeof name, nullptr, nullptr, nullptr, nullptr, 0)) {
        label = name;
      }
    }
    // The letter stands right before the colon because find_search_now reads a picked entry back
    // from there. A drive without a label is shown as the bare "D:".
    char entry[96];
    if (label.empty()) {
      std::snprintf(entry, sizeof entry, "%c:", 'A' + drive);
    } else {
      std::snprintf(entry, sizeof entry, "(%s) %c:", label.c_str(), 'A' + drive);
    }
    const auto at =
        static_cast<int>(SendMessage(where, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry)));
    // The position comes from the list's answer, as missing drives shift it: with A and B absent,
    // C is at 0.
    if (drive == 2) drive_c = at;
  }
  // The four group names go in beside the drives; find_search_now recognises them by comparing the
  // text with the same strings.
  for (unsigned id = kStrFindAllDrives; id < kStrFindAllDrives + 4; ++id) {
    SendMessage(where, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(String_Load(id)));
  }
  SendMessage(where, CB_SETCURSEL, static_cast<WPARAM>(drive_c >= 0 ? drive_c : 0), 0);
}

void find_init(HWND dialog, FindFileRequest* r) {
  r->dialog = dialog;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
  find_show_count(dialog, 0);
  SendDlgItemMessage(dialog, kFindFileName, EM_LIMITTEXT, kFindPatternMost, 0);
  const std::vector<std::string> fields = find_fields(r->filters);
  // The step of two matches find_pick_format's reckoning from entry to pattern; a last description
  // without a pattern is not added.
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    SendDlgItemMessage(dialog, kFindFileFormat, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(fields[i].c_str()));
  }
  SendDlgItemMessage(dialog, kFindFileFormat, CB_SETCURSEL, 0, 0);
  find_pick_format(dialog, r);
  find_add_drives(dialog);
  find_idle(dialog, true);
}

void find_on_match(HWND* holder, const char* path) {
  HWND dialog = *holder;
  FindFileRequest* r = find_request(dialog);
  if (r == nullptr) return;
  HWND list = GetDlgItem(dialog, kFindFileFound);
  const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path));
  const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  // A list that refuses the entry or has reached its limit ends the search. The file that fills
  // the list is still counted below, while a refused one is not.
  if (at < 0 || count >= kFindFileListMost) FindFile_Stop();
  if (at < 0) return;
  if (count == 1) SendMessage(list, LB_SETCURSEL, 0, 0);
  // The count fits 16 bits because the search stops at 32000.
  r->found = static_cast<std::uint16_t>(count);
  find_show_count(dialog, count);
}

void find_on_folder(HWND* holder, const char* folder) {
  char shown[kFindFilePathSize * 2] = "";
  std::snprintf(shown, sizeof shown, "%s", folder);
  Text_StripAmpersands(shown, sizeof shown);
  SetDlgItemText(*holder, kFindFileFolder, shown);
}

// The drive groups of the search list: which drive kinds each one walks.
bool find_group_takes(int group, UINT type) {
  // The group number is the offset of its name from kStrFindAllDrives, so the cases must stay in
  // the order of those strings.
  switch (group) {
    case 0:
      return true;
    case 1:
      return type == DRIVE_REMOVABLE || type == DRIVE_FIXED;
    case 2:
      return type == DRIVE_FIXED;
    default:
      return type == DRIVE_REMOVABLE;
  }
}

// Runs the whole search before it returns, while the dialog's messages are answered from inside
// the walk. The searching mark is set first, so a Search command arriving meanwhile is ignored.
void find_search_now(HWND dialog, FindFileRequest* r) {
  r->searching = 1;
  SendMessage(dialog, DM_SETDEFID, IDOK, 0);
  HWND list = GetDlgItem(dialog, kFindFileFound);
  // The focus moves to the list before the input controls are disabled; otherwise it would stay on
  // a disabled control and the keyboard would be dead.
  SetFocus(list);
  find_idle(dialog, false);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  r->found = 0;
  find_show_count(dialog, 0);

  char pattern[kFindPatternMost + 1] = "";
  GetDlgItemText(dialog, kFindFileName, pattern, sizeof pattern);
  const std::string name = pattern[0] != 0 ? pattern : "*.*";
  char where[kFindWhereMost + 1] = "";
  GetDlgItemText(dialog, kFindFileWhere, where, sizeof where);

  HWND holder = dialog;
  int group = -1;
  for (int g = 0; g < 4; ++g) {
    if (Locale_StringCompare(Locale_Id(), 0, where, -1,
                             String_Load(kStrFindAllDrives + static_cast<unsigned>(g)), -1) == 0) {
      group = g;
      break;
    }
  }
  if (group >= 0) {
    for (int drive = 0; drive < 26; ++drive) {
      const UINT type = Drive_GetType(drive);
      if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR || !find_group_takes(group, type)) {
        continue;
      }
      // Each drive is walked from its root: drive 3 with the name "*.txt" starts as "D:\*.txt".
      const std::string start = std::string(1, static_cast<char>('A' + drive)) + ":\\" + name;
      // A stopped walk must end the round over the drives too, because the next FindFile_Walk
      // would clear the flag and search on.
      if (FindFile_Walk(&holder, start.c_str(), 0, find_on_match, find_on_folder) != 0) break;
    }
  } else {
    // A typed folder: from the drive letter before its first colon on, or a folder of this
    // system's own form.
    std::string start(where);
    const std::size_t colon = start.find(':');
    if (colon != std::string::npos && colon > 0) {
      // Everything before the letter is dropped, so the entry "(DATA) D:" becomes "D:" and then,
      // with a separator and the name, "D:\*.txt".
      start = start.substr(colon - 1);
    } else if (start.empty() || start.front() != '/') {
      // Text that is neither form gives no start folder, and the search ends with an empty list.
      start.clear();
    }
    if (!start.empty()) {
      if (start.back() != '\\' && start.back() != '/') start += start.front() == '/' ? '/' : '\\';
      start += name;
      FindFile_Walk(&holder, start.c_str(), 0, find_on_match, find_on_folder);
    }
  }
  r->searching = 0;
  // Open or Cancel may have closed the dialog during the walk. The request is still valid then, as
  // it lives in FindFile_Box, which has not returned yet.
  if (!IsWindow(dialog)) return;
  SetFocus(list);
  find_idle(dialog, true);
}

// Stops a running walk, copies the selected path and closes the dialog. Without a selection the
// result is left empty but the answer is still 1.
void find_open(HWND dialog, FindFileRequest* r) {
  FindFile_Stop();
  if (r->result != nullptr) {
    r->result[0] = 0;
    HWND list = GetDlgItem(dialog, kFindFileFound);
    const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    // LB_GETTEXT takes no buffer size, so the length is tested first; below 260 there is room for
    // the end zero.
    if (at >= 0 &&
        SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) < kFindFilePathSize) {
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r->result));
    }
  }
  EndDialog(dialog, 1);
}

LRESULT find_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (auto* r = reinterpret_cast<FindFileRequest*>(lparam)) find_init(dialog, r);
    return TRUE;
  }
  FindFileRequest* r = find_request(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    switch (id) {
      case kFindFileFormat:
        if (code == CBN_SELCHANGE) find_pick_format(dialog, r);
        if (code == CBN_SETFOCUS) SendMessage(dialog, DM_SETDEFID, kFindFileSearch, 0);
        return 0;
      case kFindFileName:
        if (code == EN_SETFOCUS) SendMessage(dialog, DM_SETDEFID, kFindFileSearch, 0);
        return 0;
      case kFindFileWhere:
        if (code == CBN_SETFOCUS) SendMessage(dialog, DM_SETDEFID, kFindFileSearch, 0);
        return 0;
      case kFindFileFound:
        // The default button follows the focus: Enter opens the file while the list has it, and
        // starts a search while an input field has it.
        if (code == LBN_SETFOCUS) SendMessage(dialog, DM_SETDEFID, IDOK, 0);
        if (code == LBN_DBLCLK) {
          FindFile_Stop();
          find_idle(dialog, true);
          find_open(dialog, r);
        }
        return 0;
      case kFindFileSearch:
        if (r->searching == 0) find_search_now(dialog, r);
        return 0;
      case kFindFileStop:
        SetFocus(GetDlgItem(dialog, kFindFileFound));
        FindFile_Stop();
        return 0;
      case IDOK:
        find_open(dialog, r);
        return 0;
      case IDCANCEL:
        FindFile_Stop();
        EndDialog(dialog, 0);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// The result is emptied first, so it holds a valid string after Cancel or when the dialog cannot
// be shown. The request is a local that the dialog points to, which works because the box is
// modal.
int FindFile_Box(HWND parent, const char* filters, char* result) {
  if (result != nullptr) result[0] = 0;
  FindFileRequest request;
  request.filters = filters;
  request.result = result;
  const INT_PTR answer =
      GvxDlg_Box("GVXDlgFindFile", parent, find_proc, nullptr, reinterpret_cast<LPARAM>(&request));
  return answer == 1 ? 1 : 0;
}
