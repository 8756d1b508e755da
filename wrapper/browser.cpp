/*
 * Starts a browser program for an address and turns what happened into result codes and user
 * messages. Online_Execute adds identification parameters where they apply and passes on to
 * Online_ExecuteURL, which checks the configured kind and the address before start_browser, or the
 * launcher for the AOL kinds, receives it. Kind and path are kept in the ini file, but starting a
 * browser uses the copy in browser_path, so Online_Initialize or Online_SetBrowser has to run
 * first for a configured program to be used. The pid kept by start_browser is what the session
 * queries and Online_Close work on.
 */
#include "wrapper/browser.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/child_process.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/online_ids.h"
#include "wrapper/osprintf.h"
#include "wrapper/program_start.h"
#include "wrapper/string_res.h"
#include "wrapper/upload_kinds.h"

namespace {

constexpr int kLabelOnline = 398;
constexpr unsigned kStringSessionActive = 205;
constexpr unsigned kStringErrorBase = 1000;  // the program's own: 1000 + 2 × code
constexpr unsigned kStringNoBrowser[] = {1682, 91012, 1683, 1684};

// How long a started browser is watched for a failure before it counts as running. Browsers
// that hand the address to a running window end well within it.
constexpr int kBrowserWatchMs = 2000;

// The online service's launcher answers (the kinds of its client only).
constexpr int kLauncherOpened = 0;
constexpr int kLauncherStartClient = 14;

std::string browser_path;  // as set by Online_SetBrowser
int browser_pid = 0;       // the browser this program started, while it may run
// One-shot flag: the first Online_SubmittedOnline call after it is set consumes it, and
// Online_ReportError makes such a call for kOnlineDone.
bool submitted_online = false;
NoBrowserDialogFn no_browser_dialog = nullptr;

// Keeps launcher from being null, so open_with_launcher calls it unchecked; the -1 lands in the
// default case there and becomes kOnlineStartFailed.
int not_installed_launcher(const char*) { return kLauncherNotInstalled; }
OnlineLauncherFn launcher = not_installed_launcher;

const char* online() { return Label(kLabelOnline); }

bool is_aol(int kind) {
  return kind == kBrowserAol || kind == kBrowserAol3 || kind == kBrowserAol6;
}

// Not null for any kind, since the result goes into message formats; an unknown kind gives an
// empty name.
const char* display_name(int kind) {
  switch (kind) {
    case kBrowserNetscape:
      return "Netscape Navigator";
    case kBrowserExplorer:
      return "Microsoft Internet Explorer";
    case kBrowserWorldNet:
      return "AT&T WorldNet";
    default:
      return is_aol(kind) ? "America Online for Windows" : "";
  }
}

bool starts_with_no_case(const char* text, const char* prefix) {
  return ::strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// The host named by an http or https address, in lower case; empty for other addresses.
std::string address_host(const std::string& address) {
  std::size_t start = 0;
  if (starts_with_no_case(address.c_str(), "http://")) {
    start = 7;
  } else if (starts_with_no_case(address.c_str(), "https://")) {
    start = 8;
  } else {
    return "";
  }
  std::string authority = address.substr(start, address.find_first_of("/?#", start) - start);
  // Path and query are already cut off, so an '@' in them is not mistaken for the end of the user
  // part.
  const std::size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  // Without a port find gives npos, and erase(npos) would throw; limited to the size, it erases
  // nothing.
  authority.erase(std::min(authority.find(':'), authority.size()));
  for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return authority;
}

bool is_service_address(const std::string& address) {
  std::string host = Online_HostName();
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // An empty host name matches nothing. Without that check a file address, whose host is empty
  // too, would count as one of the service.
  return !host.empty() && address_host(address) == host;
}

// The program that opens addresses: the configured one (a name alone is looked for on the
// search path), else the desktop's opener.
std::string browser_program() {
  if (browser_path.empty()) return find_program("xdg-open");
  if (browser_path.find('/') == std::string::npos) return find_program(browser_path);
  return browser_path;
}

int start_browser(const std::vector<std::string>& arguments) {
  const std::string program = browser_program();
  if (program.empty()) return kOnlineStartFailed;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ProgramStart start = start_program(program, argv, kBrowserWatchMs);
  // Both outcomes below are successes: the program either ended well within the watch, usually
  // after handing the address on, or still runs. Only in the second case is there a process to
  // remember; otherwise browser_pid keeps its earlier value.
  if (start.outcome == ProgramStart::kRunning) browser_pid = start.pid;
  return start.outcome == ProgramStart::kDone || start.outcome == ProgramStart::kRunning
             ? kOnlineDone
             : kOnlineStartFailed;
}

// The online service's client: asks its launcher, which here is not installed.
int open_with_launcher(const std::string& address) {
  // The launcher's numbers are not result codes and must be translated: its 13 becomes 3 and its
  // 15 becomes 4. An answer not listed counts as a failed start.
  switch (launcher(address.c_str())) {
    case kLauncherOpened:
      return kOnlineDone;
    case kLauncherStartClient:
      // The client's own switch and the address stay two arguments.
      return start_browser({"-s", address});
    case 3:
    case 7:
      return kOnlineLauncherRefused5;
    case 13:
      return kOnlineLauncherRefused3;
    case 15:
      return kOnlineLauncherRefused4;
    default:
      return kOnlineStartFailed;
  }
}

HINSTANCE program_module() { return Instance() != nullptr ? Instance() : GetModuleHandle(nullptr); }

}  // namespace

int Online_SetBrowser(int kind, const char* path) {
  if (kind < kBrowserNetscape || kind > kBrowserAol6) return 0;
  const std::string program = path != nullptr ? path : "";
  browser_path = program;
  // The ini file is written only on a difference. The default 0 is not a valid kind here, so a
  // missing entry differs from every accepted kind and gets written.
  if (Ini_GetInt(online(), "Browser", 0) != kind) Ini_PutInt(online(), "Browser", kind);
  if (program != Ini_GetString(online(), "BrowserPath", "")) {
    Ini_PutString(online(), "BrowserPath", program.c_str());
  }
  return 1;
}

int Online_GetBrowser() { return Ini_GetInt(online(), "Browser", kBrowserNone); }

bool Online_IsInstalled() { return Online_GetBrowser() != kBrowserNone; }

bool Online_IsAOL() { return is_aol(Online_GetBrowser()); }

// Concerns only a browser that outlived the watch in start_browser; one that ended within it is
// not recorded.
bool Online_IsSessionActive() { return program_still_running(browser_pid); }

bool Online_IsBrowserRunning() { return program_still_running(browser_pid); }

HWND Online_BrowserHwnd() { return nullptr; }

bool BrowserIsAlive() { return false; }

bool Online_IsOpenableAddress(const char* address) {
  if (address == nullptr) return false;
  for (const char* p = address; *p != 0; ++p) {
    // Unsigned, because a signed char would make bytes from 0x80 up negative and refuse them as
    // control characters.
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return starts_with_no_case(address, "http://") || starts_with_no_case(address, "https://") ||
         starts_with_no_case(address, "file:");
}

int Online_ExecuteURL(const char* address) {
  const int kind = Online_GetBrowser();
  // Checked before the address, so without a browser even a bad address is reported as
  // kOnlineNoBrowser. A null address is refused by the next check, before it is turned into a
  // string.
  if (kind == kBrowserNone) return kOnlineNoBrowser;
  if (!Online_IsOpenableAddress(address)) return kOnlineAddressRefused;
  if (is_aol(kind)) return open_with_launcher(address);
  return start_browser({address});
}

int Online_OpenCdStore(unsigned long cd_number) {
  if (cd_number == 0) return Online_ExecuteURL(Online_CGI_BrowseCD());
  const std::string address = osprintf_string("%s%lu", Online_CGI_OrderCD(), cd_number);
  return Online_ExecuteURL(address.c_str());
}

int Online_Execute(const char* address, int add_parameters) {
  // Null becomes an empty address, which Online_ExecuteURL later refuses with
  // kOnlineAddressRefused.
  std::string url = address != nullptr ? address : "";
  if (Online_GetBrowser() == kBrowserNone) return kOnlineNoBrowser;
  Ini_PutInt("Usage", "Launch", 0);
  // The installation's id goes only to the service that needs it.
  if (add_parameters && is_service_address(url)) {
    url += url.find('?') == std::string::npos ? "?ver=" : "&ver=";
    // Both values are encoded so that a '&' or '=' inside them cannot start another parameter; a
    // version "4.0" is sent as "4%2e0".
    url += Online_URLEncode(Online_Version());
    url += "&uid=";
    url += Online_URLEncode(Online_UniqueID());
    url += "&sp=1";
  }
  return Online_ExecuteURL(url.c_str());
}

int Online_ShellExecute(const char* file) {
  // An absolute path is a file address without its scheme.
  const bool openable =
      file != nullptr &&
      (file[0] == '/' ? Online_IsOpenableAddress((std::string("file:") + file).c_str())
                      : Online_IsOpenableAddress(file));
  if (!openable) return kOnlineNoBrowser;
  const std::string opener = find_program("xdg-open");
  if (opener.empty()) return kOnlineNoBrowser;
  // The opener gets the path as it was given; the "file:" prefix above serves only the check. The
  // pid is not kept, so Online_Close and the session queries know nothing of this program, and
  // each failure shares the code kOnlineNoBrowser.
  const ProgramStart start = start_program(opener, {opener, file}, kBrowserWatchMs);
  return start.outcome == ProgramStart::kDone || start.outcome == ProgramStart::kRunning
             ? kOnlineDone
             : kOnlineNoBrowser;
}

int Online_Close() {
  if (Online_IsAOL()) return 1;  // the client's sign-off: there is no client here
  if (Online_IsBrowserRunning()) program_ask_to_end(browser_pid);
  return 1;
}

void Online_URLEncodeString(char* out, std::size_t size, const char* text) {
  if (out == nullptr || size == 0) return;
  std::size_t n = 0;
  for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // Explicit ranges keep the result independent of the locale, which isalnum would not.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const std::size_t need = plain ? 1 : 3;
    // One byte stays reserved for the terminator. With size 5, "a b" gives 'a' (1), then "%20" (1
    // + 3 = 4, which fits), then stops at 'b' (4 + 1 > 4), leaving "a%20".
    if (n + need > size - 1) break;
    if (plain) {
      out[n++] = static_cast<char>(c);
    } else {
      // The 4 covers three characters and the terminator snprintf writes; the next character or
      // the final zero overwrites that terminator.
      std::snprintf(out + n, 4, "%%%02x", c);
      n += 3;
    }
  }
  out[n] = 0;
}

std::string Online_URLEncode(const std::string& text) {
  // Three bytes for each input byte is the worst case, so nothing is cut. Text holding a zero byte
  // ends there.
  std::vector<char> out(text.size() * 3 + 1);
  Online_URLEncodeString(out.data(), out.size(), text.c_str());
  return out.data();
}

bool Online_ErrorString(int code, char* buffer, int size) {
  if (code == kOnlineLauncherRefused3 || code == kOnlineLauncherRefused4 ||
      code == kOnlineLauncherRefused5 || code < 0 || buffer == nullptr || size <= 0) {
    return false;
  }
  // Code 6 loads string 1012. Negative codes are turned away above because they would reach
  // strings below the base: -1 would give 998.
  const std::string text = String_InstLoad(program_module(), kStringErrorBase + 2 * code);
  if (text.empty()) return false;
  const char* name = display_name(Online_GetBrowser());
  // Only for these two codes is the loaded text used as a format, and the number of names passed
  // has to match its placeholders. Other texts are copied through "%s", so a percent sign in them
  // stays as it is.
  if (code == kOnlineStartFailed) {
    osprintf(buffer, static_cast<std::size_t>(size), text.c_str(), name, name);
  } else if (code == kOnlineAlreadyRunning) {
    osprintf(buffer, static_cast<std::size_t>(size), text.c_str(), name);
  } else {
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
  }
  return true;
}

int Online_ReportError(HWND owner, int code) {
  if (code == kOnlineDone) return Online_SubmittedOnline() ? 1 : 0;
  if (code == kOnlineNoBrowser) {
    if (no_browser_dialog != nullptr) return no_browser_dialog(owner);
    const std::string text = Online_NoBrowserText();
    return MessageBox(owner, text.c_str(), Gvx_GetAppName(),
                      MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  }
  char text[kStringBufferSize];
  // Codes without a message, the launcher refusals among them, end here with 0 and no box.
  if (!Online_ErrorString(code, text, sizeof text)) return 0;
  return MessageBox(owner, text, Gvx_GetAppName(), MB_OK | MB_ICONHAND | MB_TASKMODAL);
}

bool Online_SubmittedOnline() {
  const bool flag = submitted_online;
  submitted_online = false;
  return flag;
}

bool Online_SetSubmittedOnline(bool flag) {
  submitted_online = flag;
  return flag;
}

bool Online_IsValidConnection(bool try_flag) {
  // The client of the AOL kinds never runs here, so no connection is ever valid; asking still
  // opens the home page as the caller expects.
  if (try_flag && Online_IsAOL())
    Online_Execute((Online_ServiceAddress() + std::string("/")).c_str(), 1);
  return false;
}

int Online_Initialize() {
  const std::string path = Ini_GetString(online(), "BrowserPath", "");
  // Writing back the values just read leaves the ini file alone; the purpose is to fill
  // browser_path. With no browser recorded the call returns 0 and browser_path stays as it was.
  Online_SetBrowser(Ini_GetInt(online(), "Browser", kBrowserNone), path.c_str());
  return Online_PrepareIdentifiers();
}

int Online_Uninitialize() {
  // Only a warning: the browser is neither ended nor forgotten, and the result is 1 either way.
  if (Online_IsSessionActive()) {
    const std::string text = String_Load(kStringSessionActive);
    MessageBox(GlobalWnd(), text.c_str(), Gvx_GetAppName(),
               MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  }
  return 1;
}

std::string Online_NoBrowserText() {
  std::string text;
  for (unsigned id : kStringNoBrowser) text += String_Load(id);
  return text;
}

NoBrowserDialogFn Online_SetNoBrowserDialog(NoBrowserDialogFn fn) {
  no_browser_dialog = fn;
  return fn;
}

void online_use_launcher(OnlineLauncherFn fn) {
  // Null brings back the default, so launcher stays callable.
  launcher = fn != nullptr ? fn : not_installed_launcher;
}

// Drops the pid only; the process itself is left running.
void online_forget_browser() { browser_pid = 0; }
