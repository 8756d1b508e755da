// The main window's Internet popup. Its items, texts, web addresses and behaviour come from
// section InternetMenu of GVX.INI, re-read each time the popup opens and each time one of its
// commands runs, so that a change of the INI file takes effect at once.
//
// Item definition: "text|target|flags". Each part ends at the next '|' or at the end; an empty
// text or target part leaves that field as it was, a missing flag number counts as 0. The flag
// number is read in decimal from at most its first 10 characters. Texts are cut to 127
// characters and targets to 1,915.
//
// Fixed items 450-457 come from the keys Online (twice: 450 and 451), Contribute, Contact, Find,
// Publish, Create and Photo, each with a default string; custom items 466-491 from the keys 1 to
// 26, the non-empty ones in key order.
//
// What a target may start: the INI file is written by the online menu update as well as by the
// user, so nothing in it is trusted to name a program anywhere. A web target must be an http or
// https address and is opened through the browser layer with an argument vector; a local upload
// command (custom flag 8) may only start a program of this program's own folder, again with an
// argument vector and never through a shell: the uploader (Upload_StartDelete) runs it, waits for
// it and deletes the GEDCOM export it was given afterwards. Anything else is refused with a
// numbered message and nothing is started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"
// Online_OpenCdStore, which the data-CD dialogs share, lives beside the browser calls.
#include "wrapper/browser.h"

struct FamilyFile;

// Flag bits as written in the INI value.
constexpr std::uint32_t kInetGreyed = 1;
constexpr std::uint32_t kInetSeparator = 2;     // custom: a separator
constexpr std::uint32_t kInetNoParameters = 4;  // open without the identification parameters
constexpr std::uint32_t kInetLocal = 8;  // fixed: usable without a browser; custom: upload program
constexpr std::uint32_t kInetExportFirst = 16;  // custom upload: GEDCOM of the file first
constexpr std::uint32_t kInetSubmenu = 32;      // custom: opens a submenu
constexpr std::uint32_t kInetInSubmenu = 64;    // custom: goes into the submenu opened last

constexpr int kInetTextRoom = 127;
constexpr int kInetTargetRoom = 1915;

// Menu ids.
constexpr int kInetFirstFixed = 450;
constexpr int kInetLastFixed = 464;
constexpr int kInetCustomSeparator = 465;
constexpr int kInetFirstCustom = 466;
constexpr int kInetLastCustom = 491;
constexpr int kInetMaxCustom = 26;
constexpr int kInetMaxSubmenus = 5;

// Message and string ids of the menu.
constexpr unsigned kStrInetNotice = 1791;
constexpr unsigned kStrInetProgramMissing = 6585;
constexpr unsigned kStrInetProgramRefused = 6589;
constexpr unsigned kStrInetTargetRefused = 6587;

struct InternetMenuItem {
  std::string text;
  std::string target;
  std::uint32_t flags = 0;
};

struct InternetMenuItems {
  InternetMenuItem fixed[kInetLastFixed - kInetFirstFixed + 1];
  InternetMenuItem custom[kInetMaxCustom];
  int custom_count = 0;
};

// Parses an item definition into item (see above).
void InetMenu_ParseItem(const char* value, InternetMenuItem* item);

// Start-up and shutdown: the submenu handles.
void InetMenu_Init();
void InetMenu_Free();
// The current view kind, recorded at each view switch; the publish item follows it.
void InetMenu_SetView(int view_kind);
int InetMenu_GetView();
// The notice about new entries (start-up): string 1791 once InternetMenuNew is true.
void InetMenu_FirstRunNotice(HWND main);
// Writes the default keys unless Online InternetMenuSet is already true.
void InetMenu_WriteDefaults();
// Writes the defaults when needed and reads every item definition.
void InetMenu_Load();
const InternetMenuItems& InetMenu_Items();
// Rebuilds the popup when it opens.
void InetMenu_Build(FamilyFile* file, HWND view_window, HMENU popup, bool no_contribution);
// The frame's Internet-popup update (menu state rules): the popup rebuilt for the main window's
// current file and view; grey: the contribution is not offered.
void InetMenu_Update(HMENU popup, bool grey);
// Carries out an Internet command (229, 438-441, 449-496); the browser's or uploader's result.
int InetMenu_Command(HWND main, HWND view_window, int id);
// Runs a custom upload command: 0 or the uploader's result.
int InetMenu_RunUpload(HWND main, HWND view_window, const char* program_line, bool export_first);

// Makes sure a browser is set up: the configured one, or the result of the set-up.
int Online_InitBrowser(HWND main, bool force);

// Whether a target may be opened: an http or https address without control characters or
// blanks.
bool InetMenu_IsWebAddress(const std::string& target);
// The argument vector of a program line: words split at blanks, a word in double quotes kept
// whole. Empty for an empty line.
std::vector<std::string> InetMenu_SplitProgramLine(const std::string& line);
// The full path of the program a program line names when it is a program of the program's own
// folder; empty otherwise (another folder, a link leading out, a missing file).
std::string InetMenu_ResolveProgram(const std::string& name);

// Test seam: the folder whose programs upload commands may start (empty: the folder of the
// running executable).
void inet_menu_use_program_folder(const std::string& folder);
