/*
 * Finds the web browsers installed on the desktop, lets the user choose one, stores the choice in
 * the settings and registers the uploader as the program for submission files. Browser_Setup
 * drives this: a first dialog, then a search that fills the rows of a BrowserSetupState, then a
 * choice that sets its chosen row, and at the end the writing of files and settings. The dialog
 * procedures reach that state through the pointer searching, which Browser_SearchAndChoose sets
 * before the dialogs open and clears after them. The online reminder dialog and the executable
 * probe stand apart from this path and share no state with it.
 */
#include "app/program/internet/browser_setup.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/win/button.h"
#include "platform/win/child_process.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"
#include "wrapper/upload_kinds.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kSectionOnline = "Online";
constexpr UINT kMsgSearchNow = WM_USER + 1;  // 1025
constexpr int kBrowserTypeDesktop = kBrowserNetscape;
constexpr int kToolWaitMs = 10000;
constexpr std::size_t kDesktopFileMax = 256 * 1024;

// Only an absolute path is accepted; an unset, empty or relative variable gives the fallback.
std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

// With HOME=/home/u and no XDG_DATA_HOME this gives /home/u/.local/share.
std::string data_home() {
  return env_or("XDG_DATA_HOME", env_or("HOME", "/root") + "/.local/share");
}

// The user's own folder comes first. The order matters, because Browser_FindDesktopBrowsers keeps
// the first entry it meets for an id.
std::vector<std::string> data_folders() {
  std::vector<std::string> folders = {data_home()};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs != nullptr && dirs[0] != 0 ? dirs : "/usr/local/share:/usr/share";
  std::stringstream in(list);
  std::string folder;
  while (std::getline(in, folder, ':')) {
    if (!folder.empty() && folder[0] == '/') folders.push_back(folder);
  }
  return folders;
}

// The keys of the [Desktop Entry] group (unlocalised keys only).
std::vector<std::pair<std::string, std::string>> desktop_keys(const fs::path& path) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::error_code ec;
  // file_size reports a failure as the largest possible value, so a file whose size cannot be read
  // is refused here like one that is too big.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kDesktopFileMax) return keys;
  std::ifstream in(path);
  std::string line;
  bool in_group = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Other groups, such as those for extra actions, can have their own Name and Exec, which must
    // not be mixed with those of the main group.
    if (line[0] == '[') {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_group) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::string value = line.substr(equals + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    // A localised key such as Name[de] is dropped, so a lookup of Name finds the plain text.
    if (key.find('[') == std::string::npos) keys.emplace_back(key, value);
  }
  return keys;
}

std::string key_of(const std::vector<std::pair<std::string, std::string>>& keys,
                   const std::string& name) {
  // The first of several equal keys wins, and a missing key reads as an empty string.
  for (const auto& [key, value] : keys) {
    if (key == name) return value;
  }
  return {};
}

// The program an Exec line starts: its first word, unquoted, found on the PATH when it names no
// folder; empty when it does not exist or cannot be run.
std::string exec_program(const std::string& exec) {
  // For "viewer %u" the word is viewer, and the result is the first runnable match on the PATH,
  // for example /usr/bin/viewer.
  std::string word;
  std::size_t i = 0;
  if (!exec.empty() && exec[0] == '"') {
    for (i = 1; i < exec.size() && exec[i] != '"'; ++i) {
      // A backslash inside the quotes is skipped and the character after it taken as it is, so an
      // escaped quote does not end the word.
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      word += exec[i];
    }
  } else {
    while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') word += exec[i++];
  }
  if (word.empty()) return {};
  if (word.find('/') == std::string::npos) {
    const char* path = std::getenv("PATH");
    std::stringstream in(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(in, folder, ':')) {
      const std::string candidate = folder + "/" + word;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
  }
  return ::access(word.c_str(), X_OK) == 0 ? word : std::string();
}

// The types are compared whole, so a longer type that merely contains one of these names does not
// match. The empty piece left by a closing semicolon does no harm.
bool names_web_scheme(const std::string& mime_types) {
  std::stringstream in(mime_types);
  std::string type;
  while (std::getline(in, type, ';')) {
    if (type == "x-scheme-handler/http" || type == "x-scheme-handler/https") return true;
  }
  return false;
}

// Runs a tool by argument vector and returns what it wrote (at most 4 KB) within the wait.
std::string tool_output(const std::vector<std::string>& args) {
  const std::string program = find_program(args[0]);
  if (program.empty()) return {};
  int pipe_fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the tool; the copy made as descriptor 1
  // below stays open there. The parent closes its write end after the start, as otherwise the read
  // would never see the end of the output.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawn takes writable character pointers, so the arguments are copied. argv points into
  // words, which must stay unchanged until the start is done.
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string out;
  if (error == 0) {
    char buffer[512];
    // Only rounds without data count towards the wait: 100 of them at 100 ms make up the 10000 ms.
    // The size is tested before a read, so the text can reach 4095 + 512 = 4607 bytes.
    for (int waited = 0; out.size() < 4096 && waited < kToolWaitMs;) {
      pollfd p{pipe_fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) {
        waited += 100;
        continue;
      }
      const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    ::kill(pid, SIGTERM);
    // The ended tool must be waited for, or it would stay in the process table as a zombie.
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(pipe_fds[0]);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A tool that is not installed is passed over silently, and the caller learns nothing of the
// outcome.
void run_tool(const std::vector<std::string>& args) {
  const std::string program = find_program(args[0]);
  if (!program.empty()) run_program_and_wait(program, args, kToolWaitMs);
}

bool write_text(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // The text goes to a neighbouring file that is then renamed over the target, so a reader finds
  // either the old file or the whole new one. Both names must be in the same folder for the rename
  // to work as one step.
  const fs::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    // A full disk may show up only at the flush, so it is checked before the old file is replaced.
    // The inner block closes the stream ahead of the rename.
    if (!out.flush()) return false;
  }
  fs::rename(part, path, ec);
  return !ec;
}

// Quotes are left alone, which is enough for text between tags but not for an attribute value.
std::string xml_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// Falls back to the module of the running program when no instance is set. A string that is not
// found comes back empty.
std::string load_own_text(unsigned id) {
  char text[1024] = {};
  HINSTANCE module = Instance() != nullptr ? Instance() : GetModuleHandle(nullptr);
  return LoadString(module, id, text, sizeof text) > 0 ? std::string(text) : std::string();
}

// ---- The dialogs.

LRESULT main_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    BrowserSetup_CentreDialog(dialog, 0.5);
    return TRUE;
  }
  // The id of the command becomes the dialog's result, which Browser_Setup compares with
  // kBrowserCmdMainContinue.
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    Dialog_End(dialog, LOWORD(wparam));
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The state the search and choice dialogs work on. It belongs to the caller of
// Browser_SearchAndChoose and is set only while that function has the dialogs up.
BrowserSetupState* searching = nullptr;
bool search_posted_again = false;

// The dialog paints itself before the search: its first 1025 only posts the second.
LRESULT search_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    BrowserSetup_CentreDialog(dialog, 0.5);
    search_posted_again = false;
    PostMessage(dialog, kMsgSearchNow, 0, 0);
    return TRUE;
  }
  if (message == kMsgSearchNow) {
    if (!search_posted_again) {
      search_posted_again = true;
      PostMessage(dialog, kMsgSearchNow, 0, 0);
      return 0;
    }
    SetDlgItemText(dialog, kBrowserStatusItem, "Looking at the desktop's applications...");
    // The search runs inside this message, so the dialog handles no input until it is finished and
    // then closes itself.
    if (searching != nullptr) searching->rows = Browser_FindDesktopBrowsers();
    Dialog_End(dialog, IDOK);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

LRESULT choose_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  BrowserSetupState* state = searching;
  if (message == WM_INITDIALOG && state != nullptr) {
    BrowserSetup_CentreDialog(dialog, 0.5);
    HWND list = GetDlgItem(dialog, kBrowserListItem);
    for (std::size_t row = 0; row < state->rows.size(); ++row) {
      const char* name = state->rows[row].display_name.c_str();
      if (SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(name)) >= 0) {
        continue;
      }
      const LRESULT at = SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      // The list position can differ from the row, since repeated names are left out, so the row
      // is kept as item data. It is stored plus one, which leaves 0 to mean no row: row 0 is
      // stored as 1 and turned back on Continue.
      SendMessage(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(row + 1));
    }
    // Indexing is valid here because Browser_SearchAndChoose opens this dialog only with rows
    // present and sets chosen to one of them first.
    const int recommended = state->chosen >= 0 ? state->chosen : 0;
    const std::string& name = state->rows[static_cast<std::size_t>(recommended)].display_name;
    SendMessage(list, CB_SETCURSEL,
                static_cast<WPARAM>(SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(name.c_str()))),
                0);
    std::string recommend = load_own_text(kStrBrowserRecommend);
    const std::size_t at = recommend.find("%s");
    // The name is put in by replacement and not through a format call, so a percent sign in it
    // stays plain text.
    if (at != std::string::npos) recommend.replace(at, 2, name);
    std::string text = load_own_text(kStrBrowserFound) + "\n\n" + recommend + "\n\n" +
                       load_own_text(kStrBrowserNotListed);
    char expanded[2048] = {};
    std::snprintf(expanded, sizeof expanded, "%s", text.c_str());
    String_ReplaceTokens(expanded, sizeof expanded);
    SetDlgItemText(dialog, kBrowserTextItem, expanded);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0 &&
      (LOWORD(wparam) == kBrowserCmdContinue || LOWORD(wparam) == IDCANCEL)) {
    // Cancel leaves chosen as it was, and so does Continue when nothing is selected in the list.
    if (LOWORD(wparam) == kBrowserCmdContinue && state != nullptr) {
      HWND list = GetDlgItem(dialog, kBrowserListItem);
      const LRESULT selected = SendMessage(list, CB_GETCURSEL, 0, 0);
      if (selected >= 0) {
        const LRESULT row = SendMessage(list, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
        if (row > 0) state->chosen = static_cast<int>(row - 1);
      }
    }
    Dialog_End(dialog, LOWORD(wparam));
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// 1 after the user chose to go online now, else 0. It has to outlast the message that sets it, as
// the dialog ends in a later one.
int ads_result = 0;
constexpr UINT kMsgAdsFocus = WM_USER + 2;

LRESULT ads_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    BrowserSetup_CentreDialog(dialog, 0.5);
    const std::string caption = std::string("Genvora Online -- ") + Online_ServiceAddress();
    SetWindowText(dialog, caption.c_str());
    // The focus goes to "Go Online Later" once the dialog is up, whatever the default button.
    PostMessage(dialog, kMsgAdsFocus, 0, 0);
    return TRUE;
  }
  if (message == kMsgAdsFocus) {
    SetFocus(GetDlgItem(dialog, IDOK));
    return 0;
  }
  if (message == WM_COMMAND) {
    if (HIWORD(wparam) != 0) return 0;
    switch (LOWORD(wparam)) {
      case kAdsGoNow:
        ads_result = 1;
        // Going online now ends through the IDOK branch, so the "don't show" box is honoured there
        // as well. The cancel branch does not look at the box.
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return 0;
      case IDOK:
        if (IsDlgButtonChecked(dialog, kAdsDontShow) == BST_CHECKED) {
          Ini_PutString("Usage", "Show", "0");
        }
        Dialog_End(dialog, ads_result);
        return 0;
      case IDCANCEL:
        Dialog_End(dialog, ads_result);
        return 0;
      default:
        return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// A mode other than 1 shows no dialog and gives -1. Otherwise the result is 1 for going online now
// and 0 for later; the shared result is reset first so that an earlier run cannot leak into this
// one.
int OnlineAds_Dialog(HWND owner, int mode) {
  if (mode != 1) return -1;
  ads_result = 0;
  return GvxDlg_Box("GVXONLINEADS1", owner, ads_proc, nullptr, 0) == 1 ? 1 : 0;
}

// The separator added is '/'. An empty path stays empty, as a lone slash would turn it into the
// root folder.
void Path_AddBackslash(std::string* path) {
  if (!path->empty() && path->back() != '/') *path += '/';
}

std::string Desktop_QuoteExecArg(const std::string& word) {
  // Inside the quotes '"', '`', '$' and '\' are escaped with a backslash; the file format's own
  // string rules then double every backslash once more.
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // For the word a$b the first pass gives "a\$b" and this second pass "a\\$b", both with their
  // surrounding quotes.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Goes through the data folders in order of precedence and keeps the visible applications that
// handle web addresses and whose program can be run. A folder that does not exist is skipped.
std::vector<BrowserEntry> Browser_FindDesktopBrowsers() {
  std::vector<BrowserEntry> rows;
  std::set<std::string> seen_ids;
  std::set<std::string> seen_names;
  for (const std::string& folder : data_folders()) {
    const fs::path applications = fs::path(folder) / "applications";
    std::error_code ec;
    if (!fs::is_directory(applications, ec)) continue;
    std::vector<fs::path> files;
    // An error while walking ends the loop without an exception, and the files found up to then
    // are still used.
    for (fs::recursive_directory_iterator it(applications, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->path().extension() == ".desktop") files.push_back(it->path());
    }
    // Directory order is not defined. Sorting keeps the rows the same from run to run, which
    // matters because row 0 is the fallback recommendation.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      // The id: the path below applications/ with '/' as '-'.
      std::string id = fs::relative(file, applications, ec).string();
      for (char& c : id) {
        if (c == '/') c = '-';
      }
      // The id is claimed before the entry is judged, so a user's entry marked Hidden or NoDisplay
      // also hides the system entry of the same id in a later folder.
      if (!seen_ids.insert(id).second) continue;
      const auto keys = desktop_keys(file);
      if (key_of(keys, "Type") != "Application" || key_of(keys, "Hidden") == "true" ||
          key_of(keys, "NoDisplay") == "true" || !names_web_scheme(key_of(keys, "MimeType"))) {
        continue;
      }
      BrowserEntry row;
      row.id = id;
      row.display_name = key_of(keys, "Name");
      row.program = exec_program(key_of(keys, "Exec"));
      if (row.display_name.empty() || row.program.empty()) continue;
      // A name is claimed only by an entry that passed the other tests, so one with a missing
      // program does not block a working one of the same name.
      if (!seen_names.insert(row.display_name).second) continue;
      rows.push_back(row);
    }
  }
  return rows;
}

// Asks for the http handler first and for the https one if that gives nothing usable. An answer of
// several lines is not taken as an id.
std::string Browser_DefaultDesktopId() {
  for (const char* scheme : {"x-scheme-handler/http", "x-scheme-handler/https"}) {
    const std::string id = tool_output({"xdg-mime", "query", "default", scheme});
    if (!id.empty() && id.find('\n') == std::string::npos) return id;
  }
  return {};
}

// Gives -1 for no rows, the row of the desktop's default browser when it is listed, and otherwise
// row 0.
int Browser_RecommendedRow(const std::vector<BrowserEntry>& rows, const std::string& default_id) {
  if (rows.empty()) return -1;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (!default_id.empty() && rows[row].id == default_id) return static_cast<int>(row);
  }
  return 0;
}

// Without a row the browser setting goes back to "0", and the result speaks for that one entry
// alone.
bool Browser_WriteSettings(const BrowserEntry* row) {
  if (row == nullptr) {
    const bool kind = Ini_PutString(kSectionOnline, "Browser", "0") != 0;
    Ini_PutString(kSectionOnline, "BrowserPath", nullptr);
    return kind;
  }
  return Online_SetBrowser(kBrowserTypeDesktop, row->program.c_str()) != 0;
}

bool Browser_RegisterSubmissionType(const std::string& uploader_path) {
  const fs::path home = data_home();
  const std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      std::string(kSubmissionMimeType) + "\">\n    <comment>" + xml_escape(kSubmissionDescription) +
      "</comment>\n    <glob pattern=\"*." + kSubmissionSuffix +
      "\"/>\n  </mime-type>\n</mime-info>\n";
  const std::string entry =
      std::string("[Desktop Entry]\nType=Application\nName=") + kSubmissionDescription +
      "\nExec=" + Desktop_QuoteExecArg(uploader_path) +
      " --handoff %f\nMimeType=" + kSubmissionMimeType + ";\nNoDisplay=true\nTerminal=false\n";
  bool ok = write_text(home / "mime" / "packages" / "genvora-zklsub.xml", package);
  // The call stands before the && so that the desktop entry is written even when the type
  // description failed; ok still ends up false.
  ok = write_text(home / "applications" / kSubmissionDesktopId, entry) && ok;
  // The desktop reads its caches: refreshed where the tools exist.
  run_tool({"update-mime-database", (home / "mime").string()});
  run_tool({"update-desktop-database", (home / "applications").string()});
  // Set last, when the type and the desktop entry it refers to have been written. The result of
  // the function covers the two files and not these tools.
  run_tool({"xdg-mime", "default", kSubmissionDesktopId, kSubmissionMimeType});
  return ok;
}

// Sorts a program file by its header: 0 when it cannot be read or lacks the MZ start, 1 for a
// 32-bit PE file with the graphical subsystem, 2 for other PE files, 4 for NE and 8 for the rest.
// Only the first 512 bytes are looked at.
int ExeKind_Probe(const char* path) {
  unsigned char bytes[512] = {};
  const int fd = path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return 0;
  const ssize_t got = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  // Bytes 60 to 63 hold the offset of the newer header, so at least 64 bytes are needed before it
  // can be read.
  if (got < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
  const std::uint32_t offset = static_cast<std::uint32_t>(bytes[60]) | (bytes[61] << 8) |
                               (bytes[62] << 16) | (static_cast<std::uint32_t>(bytes[63]) << 24);
  // The four signature bytes must fit in the buffer: 508 + 4 = 512 is the last offset that does.
  if (offset > 508) return 8;
  const std::size_t have = static_cast<std::size_t>(got);
  const unsigned char* header = bytes + offset;
  if (offset + 4 <= have && header[0] == 'P' && header[1] == 'E' && header[2] == 0 &&
      header[3] == 0) {
    // The optional header follows the 20-byte file header: its magic, then the subsystem at 68.
    const std::size_t optional = offset + 24;
    // With a header at 128 the optional header starts at 152 and the subsystem is at 220 and 221.
    // A file that ends before these fields still counts as PE and gives 2.
    if (optional + 2 > have) return 2;
    const unsigned magic = bytes[optional] | (bytes[optional + 1] << 8);
    // 0x10B marks the 32-bit form. A 64-bit file has another magic and gives 2 whatever its
    // subsystem.
    if (magic != 0x10B) return 2;
    if (optional + 70 > have) return 2;
    const unsigned subsystem = bytes[optional + 68] | (bytes[optional + 69] << 8);
    return subsystem == 2 ? 1 : 2;
  }
  if (offset + 2 <= have && header[0] == 'N' && header[1] == 'E') return 4;
  return 8;
}

// Returns 2, the value of IDCANCEL, without showing a box when the text cannot be loaded.
int Browser_MessageBox(HWND owner, unsigned id, UINT flags, const char* value) {
  std::string text = load_own_text(id);
  if (text.empty()) return 2;
  char expanded[2048] = {};
  std::snprintf(expanded, sizeof expanded, "%s", text.c_str());
  String_ReplaceTokens(expanded, sizeof expanded);
  text = expanded;
  const std::size_t at = text.find("%s");
  // The value goes in after the tokens are replaced, so nothing in it is taken for a token.
  if (at != std::string::npos) text.replace(at, 2, value != nullptr ? value : "");
  return MessageBox(owner, text.c_str(), Gvx_GetAppName(), flags | MB_TASKMODAL);
}

// A fraction from -1 to 1 is the share of the free height left above the dialog; a value beyond
// that is an offset in pixels from the centre. For an owner at 100 with height 600 and a dialog
// 200 high, 0.5 gives 300 and 20 gives 320.
void BrowserSetup_CentreDialog(HWND dialog, double fraction) {
  RECT box;
  GetWindowRect(dialog, &box);
  HWND owner = GetParent(dialog);
  // The screen stands in for the owner when there is none or when it is minimised, as its
  // rectangle would then be no use for centring.
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner != nullptr && !IsIconic(owner)) GetWindowRect(owner, &over);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  int x = over.left + (over.right - over.left - width) / 2;
  int y = over.top;
  if (fraction > 1 || fraction < -1) {
    y = over.top + (over.bottom - over.top - height) / 2 + static_cast<int>(fraction);
  } else {
    y = over.top + static_cast<int>((over.bottom - over.top - height) * fraction);
  }
  // A dialog larger than its owner could land at negative coordinates; they are raised to 0 so
  // that its top left corner stays reachable.
  SetWindowPos(dialog, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

int Browser_SearchAndChoose(HWND owner, BrowserSetupState* state) {
  searching = state;
  GvxDlg_Box("ZKLSearch", owner, search_proc, nullptr, 0);
  if (state->rows.empty()) {
    searching = nullptr;
    const std::string text = String_Load(kStrBrowserNoneFound);
    MessageBox(owner, text.c_str(), Gvx_GetAppName(), MB_OK | MB_ICONEXCLAMATION);
    return kBrowserCmdNothingFound;
  }
  // A valid earlier choice is kept. The desktop is asked for its default only when chosen is out
  // of range, as with the -1 that Browser_Setup passes.
  if (state->chosen < 0 || state->chosen >= static_cast<int>(state->rows.size())) {
    state->chosen = Browser_RecommendedRow(state->rows, Browser_DefaultDesktopId());
  }
  const INT_PTR command = GvxDlg_Box("ZKLSetup1", owner, choose_proc, nullptr, 0);
  searching = nullptr;
  state->command = static_cast<int>(command);
  return command == kBrowserCmdContinue ? kBrowserCmdContinue : IDCANCEL;
}

int Browser_Setup(HWND owner, const char* program_folder, const char* second_folder) {
  BrowserSetupState state;
  state.program_folder = program_folder != nullptr ? program_folder : "";
  state.second_folder = second_folder != nullptr ? second_folder : "";
  for (;;) {
    if (GvxDlg_Box("ZKLMain", owner, main_proc, nullptr, 0) != kBrowserCmdMainContinue) return 0;
    // Each round starts without rows or choice, because an empty search leads back to the main
    // dialog and from there to a new search.
    state.rows.clear();
    state.chosen = -1;
    const int command = Browser_SearchAndChoose(owner, &state);
    if (command == kBrowserCmdNothingFound) continue;
    if (command != kBrowserCmdContinue) return 0;
    break;
  }
  // The index is valid because the loop is left only after Continue, which needs rows and a chosen
  // one. The reference holds as long as the rows are not changed.
  const BrowserEntry& row = state.rows[static_cast<std::size_t>(state.chosen)];
  Ini_PutString(kSectionOnline, "BrowserType", "32");
  std::string uploader = state.program_folder;
  Path_AddBackslash(&uploader);
  uploader += "zklsub";
  // The browser is stored only after the file type was registered; if that fails, the browser
  // entries keep their old values and the user gets the failure text.
  const bool ok = Browser_RegisterSubmissionType(uploader) && Browser_WriteSettings(&row);
  Browser_MessageBox(owner, ok ? kStrBrowserSetUp : kStrBrowserNotSetUp,
                     ok ? MB_ICONINFORMATION : MB_ICONEXCLAMATION, row.display_name.c_str());
  return ok ? 1 : 0;
}
