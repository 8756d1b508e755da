// Context help. F1 or the Help key in a dialog or a menu, and a dialog's Help button (command
// 7500), post the registered message "HelpHookMessage" to the main window; the main program asks
// for the help topic of the request (TranslateHelpMessage, or TranslateKSHelpMessage while the
// name-index view is active) and shows it with Help_ShowTopic. Topics are HTML pages of the data
// folder. A message-filter hook catches the keys inside modal loops (dialogs, message boxes,
// menus), where the main window would never see them.
//
// The help request: wParam 0 and lParam the help id for a dialog, wParam 8000 for F1 in a menu,
// wParam 8002 for Escape in a modal loop.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/hook.h"
#include "platform/win/types.h"

constexpr int kHelpCommand = 7500;    // a dialog's Help button
constexpr int kHelpIdControl = 7501;  // hidden text holding the dialog's help id
constexpr WPARAM kHelpFromMenu = 8000;
constexpr WPARAM kHelpEscape = 8002;
constexpr std::uint32_t kHelpTopicContext = 70560;  // while the innermost help context is 1

// Registers the help message and, when that works, installs the hook for this thread; answers
// the hook (null when none).
HHOOK Help_Initialize();
int Help_Uninitialize();
// The registered help message (0 before Help_Initialize).
std::uint16_t HelpMessage();
// The new depth. A negative depth becomes 0 first; the value is kept while the depth is below
// 10, and the depth grows in any case.
int Help_PushContext(int value);
// The removed slot's value.
int Help_PopContext();
// Posts the help request of the dialog (help id from control 7501 of it or of the first owner
// that has one) to the main window; FALSE without a main window.
BOOL DlgBoxPostHelpMsg(HWND dialog);
// The topic for a help id in a view kind.
std::uint32_t TranslateHelpMessage(std::uint32_t help_id, std::uint16_t view_kind);

// What the name-index view's record says about the page it shows: its number, the numbers of the
// view's four pages, and the search mode.
struct KsViewPages {
  std::uint16_t shown;
  std::uint16_t first;
  std::uint16_t second;
  std::uint16_t third;
  std::uint16_t fourth;
  std::int32_t search_mode;
};
std::uint32_t TranslateKSHelpMessage(std::uint32_t help_id, const KsViewPages& view,
                                     std::uint16_t view_kind);

// The page of a topic: "help/<topic>.htm" of the data folder (empty when there is none).
std::string Help_TopicPage(std::uint32_t topic);
// Opens the topic's page in the browser; false when there is no page or it could not be opened.
bool Help_ShowTopic(std::uint32_t topic);
// Opens a help page found elsewhere (a data CD's) as the topics are opened.
bool Help_ShowPage(const char* path);
// Test seam: who opens a help page (null: the browser).
using HelpPageOpener = bool (*)(const char* path);
void help_set_page_opener(HelpPageOpener opener);
