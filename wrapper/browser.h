// The web browser and the online service: opening addresses, with the program's
// identification parameters for addresses of its own web service, and telling the user what
// went wrong.
//
// The browser kind ([Online] Browser, 1-6) and program ([Online] BrowserPath) are what the
// installation recorded. On this system a browser is a program started with the address as its
// one argument, never through a shell: the configured program, or the desktop's opener
// (xdg-open) when none is configured. A running browser cannot be driven from here, so every
// address starts the program anew (browsers hand the address to their running window
// themselves). The start is watched for a bounded time: a program that fails within it is
// reported as a failure, one that still runs is remembered as the browser. Only web (http,
// https) and file addresses are given to a browser. The online service's own client and its
// launcher library (the AOL kinds 2, 3 and 6) do not exist here: the launcher answers that it
// is not installed.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/types.h"

// Result codes of the browser operations.
constexpr int kOnlineDone = 0;
constexpr int kOnlineStartFailed = 1;       // the browser could not be started
constexpr int kOnlineNoBrowser = 2;         // no browser configured
constexpr int kOnlineLauncherRefused3 = 3;  // launcher refusals: no message
constexpr int kOnlineLauncherRefused4 = 4;
constexpr int kOnlineLauncherRefused5 = 5;
constexpr int kOnlineAlreadyRunning = 6;  // the browser already runs
constexpr int kOnlineAddressRefused = 7;  // not a web or file address

// Browser kinds.
constexpr int kBrowserNone = 0;
constexpr int kBrowserNetscape = 1;
constexpr int kBrowserAol = 2;
constexpr int kBrowserAol3 = 3;
constexpr int kBrowserExplorer = 4;
constexpr int kBrowserWorldNet = 5;
constexpr int kBrowserAol6 = 6;

// Records kind and program in [Online] Browser and BrowserPath; 1 for kinds 1-6, other kinds
// change nothing (0).
int Online_SetBrowser(int kind, const char* path);
// [Online] Browser, default 0.
int Online_GetBrowser();
bool Online_IsInstalled();
bool Online_IsAOL();
// The browser this program started still runs.
bool Online_IsSessionActive();
bool Online_IsBrowserRunning();
// Browser windows belong to other programs here: none is known.
HWND Online_BrowserHwnd();
// Whether a running browser could be driven: never on this system.
bool BrowserIsAlive();

// Opens the address in the browser; a result code.
int Online_ExecuteURL(const char* address);
// Opens the store page of a data CD (0: the page listing CDs); the browser's result.
int Online_OpenCdStore(unsigned long cd_number);
// With add_parameters and an address of the program's web service (Online_HostName), appends
// "?ver=" (or "&ver=" when the address holds a "?"), the version parameter, "&uid=", the
// unique id, "&sp=" and "1"; addresses of other hosts are opened as they are. Writes 0 to
// [Usage] Launch first; with no browser configured returns 2 and changes nothing.
int Online_Execute(const char* address, int add_parameters);
// Has the desktop open a file (an absolute path) or a web or file address: 0, or 2 on failure.
int Online_ShellExecute(const char* file);
// Asks the browser this program started, when it still runs, to end.
int Online_Close();
// Whether an address may be given to a browser: an http, https or file address (the scheme in
// any case) without control characters.
bool Online_IsOpenableAddress(const char* address);

// Letters A-Z, a-z and digits as they are, every other byte as "%" and two lower-case
// hexadecimal digits. The result is cut before an escape that would not fit in size − 1.
void Online_URLEncodeString(char* out, std::size_t size, const char* text);
std::string Online_URLEncode(const std::string& text);

// The message for a result code (the program's strings 1000 + 2 × code, with the browser's
// display name for code 1, twice, and code 6); false for 3, 4 and 5, which have none.
bool Online_ErrorString(int code, char* buffer, int size);
// 2: the no-browser dialog; 0: clears the submitted-online flag; others: their message in a box
// with the hand icon.
int Online_ReportError(HWND owner, int code);
// Returns the submitted-online flag and clears it.
bool Online_SubmittedOnline();
bool Online_SetSubmittedOnline(bool flag);
// True when the kind is an AOL kind and its client runs (never here); with try_flag an AOL kind
// first opens the program's home page and asks once more.
bool Online_IsValidConnection(bool try_flag);

// Reads the browser settings and prepares the identifiers (online_ids.h): 0 when no unique id
// could be had.
int Online_Initialize();
// Warns (string 205) when the browser this program started still runs.
int Online_Uninitialize();

// The no-browser dialog, template "GVXDlgOnlineNoBrowser" (identifier 867) of the program: its
// procedure sets the fonts below with FlexText_SetFont, puts Online_NoBrowserText in control
// 200 with FlexText_SetText, and ends with OK on OK and Cancel.
constexpr int kNoBrowserTitle = 100;
constexpr int kNoBrowserSubtitle = 105;
constexpr int kNoBrowserText = 200;
struct NoBrowserFont {
  int control;
  const char* face;
  int points;
  bool bold;
  bool italic;
};
inline constexpr NoBrowserFont kNoBrowserFonts[] = {
    {kNoBrowserTitle, "Times New Roman", 18, true, true},
    {kNoBrowserSubtitle, "Times New Roman", 14, true, false},
};
// Strings 1682, 91012, 1683 and 1684 joined.
std::string Online_NoBrowserText();
// Installs the procedure that runs the dialog; until one is installed Online_ReportError shows
// the dialog's text in a message box.
using NoBrowserDialogFn = int (*)(HWND owner);
NoBrowserDialogFn Online_SetNoBrowserDialog(NoBrowserDialogFn fn);

// What the online service's launcher answers when asked to open an address: it is not
// installed on this system.
constexpr int kLauncherNotInstalled = -1;
// Test seam: a launcher of the test's own (null: the one of this system).
using OnlineLauncherFn = int (*)(const char* address);
void online_use_launcher(OnlineLauncherFn fn);
// Test seam: forgets the browser this program started.
void online_forget_browser();
