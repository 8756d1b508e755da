// Browser set-up: the Internet menu's Browser Setup command, and the first online action when no
// browser is configured. It finds the web browsers the desktop knows, lets the user pick one,
// records the choice in section Online of GVX.INI (Browser, BrowserPath, BrowserType) and
// registers the service's submission file type with the desktop, so that a submission file the
// web service sends opens with the uploader's hand-off.
//
// On this system the browsers are the desktop's applications for web addresses: the .desktop
// entries of $XDG_DATA_HOME/applications and of each $XDG_DATA_DIRS/applications whose MimeType
// names x-scheme-handler/http or x-scheme-handler/https (an entry of an earlier folder hides
// later ones of the same id; hidden and NoDisplay entries are skipped), each with the program
// its Exec line starts. The desktop's default browser (xdg-mime query default) is recommended.
//
// Registration is per user and only of the submission type "application/x-ambrosk-zklsub"
// (suffix zkls): the installer type of old has no program here. It writes a shared-mime-info
// package and a .desktop entry whose Exec line is the quoted path of zklsub followed by
// "--handoff %f", nothing else, and refreshes the desktop's databases with update-mime-database,
// update-desktop-database and xdg-mime when those tools exist, each by argument vector.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

// Message ids of the program's own string table.
constexpr unsigned kStrBrowserFound = 806;
constexpr unsigned kStrBrowserRecommend = 807;
constexpr unsigned kStrBrowserNotListed = 808;
constexpr unsigned kStrBrowserSetUp = 970;
constexpr unsigned kStrBrowserNotSetUp = 971;
// The outside string library's text for no browser found.
constexpr unsigned kStrBrowserNoneFound = 91013;

// Commands that end the dialogs.
constexpr int kBrowserCmdMainContinue = 1020;
constexpr int kBrowserCmdContinue = 15;
constexpr int kBrowserCmdNothingFound = 11;
constexpr int kBrowserListItem = 14;
constexpr int kBrowserTextItem = 100;
constexpr int kBrowserStatusItem = 200;

constexpr const char* kSubmissionMimeType = "application/x-ambrosk-zklsub";
constexpr const char* kSubmissionSuffix = "zkls";
constexpr const char* kSubmissionDescription = "Genvora Online - OMS Submitter";
constexpr const char* kSubmissionDesktopId = "genvora-zklsub.desktop";

// One browser the desktop knows.
struct BrowserEntry {
  std::string id;            // the desktop entry's id ("firefox.desktop")
  std::string display_name;  // its Name, shown in the list
  std::string program;       // the full path of the program its Exec line starts
};

struct BrowserSetupState {
  std::vector<BrowserEntry> rows;
  int command = 0;
  std::string program_folder;
  std::string second_folder;
  int chosen = -1;
};

// 1 when a browser was set up, else 0.
int Browser_Setup(HWND owner, const char* program_folder, const char* second_folder);
// The search and the choice: 15 Continue (state->chosen set), 2 Cancel, 11 nothing found.
int Browser_SearchAndChoose(HWND owner, BrowserSetupState* state);

// The browsers of the desktop's application folders, in folder order, one per display name.
std::vector<BrowserEntry> Browser_FindDesktopBrowsers();
// The desktop entry id of the default browser for http (then https); empty when none is set or
// xdg-mime does not answer.
std::string Browser_DefaultDesktopId();
// The row to recommend: the default browser's when found, else the first.
int Browser_RecommendedRow(const std::vector<BrowserEntry>& rows, const std::string& default_id);
// Writes Browser and BrowserPath (a row) or Browser 0 and no BrowserPath (null); true when all
// writes succeeded.
bool Browser_WriteSettings(const BrowserEntry* row);
// Registers the submission type for the uploader at uploader_path; true when every write
// succeeded (the databases' refresh is best effort).
bool Browser_RegisterSubmissionType(const std::string& uploader_path);
// A word of a desktop entry's Exec line, quoted as the Desktop Entry rules ask, with the string
// escapes of the file format.
std::string Desktop_QuoteExecArg(const std::string& word);

// Program kinds of a file: 0 not a readable program, 1 a 32-bit graphical PE program, 2 another
// PE program, 4 a 16-bit NE program, 8 another file beginning with the DOS signature.
int ExeKind_Probe(const char* path);

// The program's own text id, its product tokens expanded and value put for "%s", in a task-modal
// box captioned with the application's name; 2 without a box when the text is missing.
int Browser_MessageBox(HWND owner, unsigned id, UINT flags, const char* value);
// Centres the dialog over its owner (or the desktop when it has none or it is minimised); a
// fraction of 0.5 centres vertically, a value above 1 or below -1 is a pixel offset from the
// vertical centre.
void BrowserSetup_CentreDialog(HWND dialog, double fraction);
// The online invitation (template GVXONLINEADS1), which nothing opens yet: -1 without a dialog
// unless mode is 1; else 1 when the user chose to go online now, 0 otherwise. "Go Online Later"
// with the check box checked writes [Usage] Show = 0.
constexpr int kAdsPicture = 2002;
constexpr int kAdsGoNow = 2003;
constexpr int kAdsDontShow = 2004;
constexpr int kAdsTellMore = 7500;
int OnlineAds_Dialog(HWND owner, int mode);

// Appends a '/' unless the path is empty or already ends in one.
void Path_AddBackslash(std::string* path);
