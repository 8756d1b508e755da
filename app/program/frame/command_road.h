// The command road: every WM_COMMAND of the main frame (menu items, accelerators, tool-bar
// buttons, commands other windows send) runs down one fixed road. In order, a command is refused
// while the progress box runs, belongs to a tool bar, is claimed by the active view, may still
// run while the view refuses (the Help group), is turned into a help request in help mode,
// belongs to the Internet menu, is one of the frame's own commands, or is handed to the view.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FrameState;

// Help pages of the main help file that are not context topics of the translation tables.
constexpr std::uint32_t kHelpTopicContents = 10000;
constexpr std::uint32_t kHelpTopicSearch = 9001;
constexpr std::uint32_t kHelpTopicHelpOnHelp = 9002;
constexpr std::uint32_t kHelpTopicTutorial = 9003;
constexpr std::uint32_t kHelpTopicGuide = 9004;
constexpr std::uint32_t kHelpTopicToolBar = 17650000;
constexpr std::uint32_t kHelpTopicOnline = 70430;

void Frame_OnCommand(HWND frame, int id, HWND control, int code);

// The Help group: ids 348-357, 360, 363, 364, 495 and 1026.
bool Frame_IsHelpCommand(int id);
// Ids the Internet menu handles: 229, 438-441, 449-491, 493, 494, 496.
bool Frame_IsInternetCommand(int id);
// The view a view command switches to in the frame's state (−1: not a view command, 0: the
// command refuses here, having told the user why).
int Frame_ViewForCommand(HWND frame, FrameState& state, int id);
// The view kind a view command of the menu, the keys or the bars stands for, asking nothing and
// telling nothing (−1: not a view command). Scrapbook (218) is one, though its command runs its
// own road.
int Frame_CommandViewKind(const FrameState& state, int id);

// The wrapper's help message (wParam 8000 enters help mode, 8001 sets the second flag, 8002
// leaves it, 2 asks for the last highlighted menu item's help, anything else for the help of the
// context in lParam).
void Frame_OnHelpMessage(HWND frame, WPARAM wparam, LPARAM lparam);
void Frame_LeaveHelpMode(FrameState& state);
