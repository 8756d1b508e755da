/*
 * Turns help keys pressed in modal loops into messages for the main window, and turns help ids and
 * view kinds into topic numbers and pages. The hook sees the key and posts the request. The main
 * window then has it translated and shown, so posting and translating are separate steps joined by
 * the message queue. One record holds the registered message, the hook, the context stack and the
 * page opener. Help_Initialize has to run first, since requests are posted under the message
 * number it registers.
 */
#include "wrapper/help.h"

#include <cstdlib>

#include "platform/win/folders.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/instance.h"

namespace {

constexpr int kContextSlots = 10;
constexpr std::uint32_t kPlainIdLimit = 7000000;

struct HelpState {
  UINT message = 0;
  HHOOK hook = nullptr;
  // May run past the ten slots or drop to -1, so each slot access checks the range first.
  int depth = 0;
  int slots[kContextSlots + 1] = {};  // 1..10
  HelpPageOpener opener = nullptr;
};
HelpState help;

struct HelpMapRow {
  std::uint32_t key;
  std::uint32_t topic;
};

// The help map: help ids × 100 (the last two digits free for a view kind) below 7,000,000, larger
// keys as they are. The first match wins. Ended by key 0.
constexpr HelpMapRow kHelpMap[] = {
    {900, 40015}, {1000, 40015}, {1100, 40020}, {10000, 40005}, {20310000, 60098}, {0, 0},
};

bool map_lookup(std::uint32_t key, std::uint32_t* topic) {
  for (const HelpMapRow* row = kHelpMap; row->key != 0; ++row) {
    if (row->key == key) {
      *topic = row->topic;
      return true;
    }
  }
  return false;
}

// Tries the key for this view kind first, then the bare id. Id 9 in view kind 3 looks for 903,
// finds no row, then matches 900 and gives 40015.
bool lookup_id(std::uint32_t help_id, std::uint16_t view_kind, std::uint32_t* topic) {
  // Ids below the limit cannot overflow here: 6,999,999 * 100 is 699,999,900.
  const std::uint32_t key = help_id < kPlainIdLimit ? help_id * 100 : help_id;
  return map_lookup(key + view_kind, topic) || map_lookup(key, topic);
}

std::uint32_t topic_of_view_kind(std::uint16_t kind) {
  struct KindRange {
    std::uint16_t first;
    std::uint16_t last;
    std::uint32_t topic;
  };
  static constexpr KindRange kByKind[] = {
      {1, 1, 10015},   {2, 2, 20005},   {3, 5, 30005},   {47, 49, 30005}, {51, 51, 30005},
      {53, 55, 30005}, {61, 61, 30005}, {6, 6, 30020},   {9, 9, 30020},   {24, 35, 30020},
      {7, 7, 30015},   {8, 8, 30010},   {10, 10, 30675}, {11, 12, 30050}, {13, 13, 20275},
      {14, 14, 20340}, {15, 15, 20325}, {16, 16, 20310}, {17, 17, 20295}, {18, 18, 20405},
      {19, 19, 20400}, {40, 40, 70485}, {41, 43, 30022}, {44, 44, 70745}, {45, 45, 70750},
      {52, 52, 31185}, {56, 56, 31365}, {57, 57, 31189}, {58, 58, 31205}, {59, 59, 70459},
  };
  // Both ends are inclusive: kind 4 falls in 3..5 and gives 30005, while kind 20 lies in no range
  // and gives 10000.
  for (const KindRange& k : kByKind) {
    if (kind >= k.first && kind <= k.last) return k.topic;
  }
  return 10000;
}

bool key_down(const MSG& msg, UINT vk) { return msg.message == WM_KEYDOWN && msg.wParam == vk; }

bool help_key(const MSG& msg) { return key_down(msg, VK_F1) || key_down(msg, VK_HELP); }

// GetKeyState sets the high bit while a key is down, which makes the result negative.
bool shift_or_ctrl() { return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0; }

// Sees every message of the thread's modal loops.
LRESULT help_hook(int code, WPARAM wparam, LPARAM lparam) {
  // The hook contract requires a negative code to be passed on unprocessed.
  if (code < 0) return CallNextHookEx(help.hook, code, wparam, lparam);
  const MSG& msg = *reinterpret_cast<const MSG*>(lparam);
  HWND main_window = GlobalWnd();
  // Escape is reported but still passed on, so the dialog or menu handles it as usual.
  if (key_down(msg, VK_ESCAPE) && main_window != nullptr) {
    PostMessage(main_window, help.message, kHelpEscape, 0);
    return CallNextHookEx(help.hook, code, wparam, lparam);
  }
  if (code == MSGF_DIALOGBOX && help_key(msg)) {
    // With Shift or Ctrl held the key is swallowed without a request.
    if (!shift_or_ctrl()) DlgBoxPostHelpMsg(msg.hwnd);
    return 1;
  }
  if (code == MSGF_MENU && help_key(msg) && main_window != nullptr) {
    if (!shift_or_ctrl()) {
      PostMessage(main_window, help.message, kHelpFromMenu, 0);
      // Posted after the request, so that the request is ahead of the Return in the queue.
      PostMessage(main_window, WM_KEYDOWN, VK_RETURN, 0);
    }
    return 1;
  }
  return CallNextHookEx(help.hook, code, wparam, lparam);
}

// Help pages open in the user's browser, which the browser layer starts.
bool open_in_browser(const char* path) { return Online_ShellExecute(path) == kOnlineDone; }

}  // namespace

HHOOK Help_Initialize() {
  help.message = RegisterWindowMessage("HelpHookMessage");
  if (help.message != 0) {
    // Once per thread: a second set-up replaces the first hook.
    if (help.hook != nullptr) UnhookWindowsHookEx(help.hook);
    // Tied to the calling thread, so modal loops of other threads are not seen.
    help.hook = SetWindowsHookEx(WH_MSGFILTER, help_hook, Instance(), GetCurrentThreadId());
  }
  return help.hook;
}

int Help_Uninitialize() {
  if (help.message == 0 || help.hook == nullptr) return 0;
  const BOOL removed = UnhookWindowsHookEx(help.hook);
  // Cleared even if the removal failed; a second call then returns 0.
  help.hook = nullptr;
  return removed;
}

// Registered messages lie in 0xC000..0xFFFF, so the cast loses nothing.
std::uint16_t HelpMessage() { return static_cast<std::uint16_t>(help.message); }

int Help_PushContext(int value) {
  if (help.depth < 0) help.depth = 0;
  if (help.depth < kContextSlots) help.slots[help.depth + 1] = value;
  // Counting past the slots keeps pushes and pops paired: an eleventh push stores nothing, its pop
  // returns 0, and the tenth value is on top again.
  return ++help.depth;
}

int Help_PopContext() {
  int value = 0;
  if (help.depth >= 1 && help.depth <= kContextSlots) value = help.slots[help.depth];
  // Popping an empty stack leaves -1, where further pops keep it; the next push starts again from
  // 0.
  if (help.depth >= 0) --help.depth;
  return value;
}

BOOL DlgBoxPostHelpMsg(HWND dialog) {
  HWND holder = nullptr;
  HWND control = nullptr;
  // The hook passes the window that had the key, often a control inside the dialog, so the search
  // climbs through the parents.
  for (HWND w = dialog; w != nullptr && IsWindow(w); w = GetParent(w)) {
    control = GetDlgItem(w, kHelpIdControl);
    if (control != nullptr) {
      holder = w;
      break;
    }
  }
  LPARAM help_id = 0;
  // A holder without a parent sends help id 0.
  if (holder != nullptr && GetParent(holder) != nullptr) {
    // Room for the ten digits of 4294967295 and the terminator.
    char text[11] = {};
    GetWindowText(control, text, sizeof text);
    help_id = static_cast<LPARAM>(std::strtoul(text, nullptr, 10));
  }
  HWND main_window = GlobalWnd();
  if (main_window == nullptr) return FALSE;
  return PostMessage(main_window, help.message, 0, help_id);
}

std::uint32_t TranslateHelpMessage(std::uint32_t help_id, std::uint16_t view_kind) {
  // An innermost context of 1 overrides both the id and the view kind.
  if (help.depth >= 1 && help.depth <= kContextSlots && help.slots[help.depth] == 1) {
    return kHelpTopicContext;
  }
  std::uint32_t topic = 0;
  if (lookup_id(help_id, view_kind, &topic)) return topic;
  return topic_of_view_kind(view_kind);
}

std::uint32_t TranslateKSHelpMessage(std::uint32_t help_id, const KsViewPages& view,
                                     std::uint16_t view_kind) {
  std::uint32_t topic = 0;
  if (lookup_id(help_id, view_kind, &topic)) return topic;
  // The search mode matters on the third and fourth pages alone: on the fourth, mode 2 gives
  // 70175, mode 3 gives 70165 and other modes 70150.
  const auto by_mode = [&](std::uint32_t otherwise) -> std::uint32_t {
    if (view.search_mode == 2) return 70175;
    if (view.search_mode == 3) return 70165;
    return otherwise;
  };
  if (view.shown == view.first) return 70060;
  if (view.shown == view.second) return 70075;
  if (view.shown == view.fourth) return by_mode(70150);
  if (view.shown == view.third) return by_mode(7095);
  return 10000;
}

std::string Help_TopicPage(std::uint32_t topic) {
  return find_data_file("help/" + std::to_string(topic) + ".htm");
}

bool Help_ShowTopic(std::uint32_t topic) {
  const std::string page = Help_TopicPage(topic);
  if (page.empty()) return false;
  return Help_ShowPage(page.c_str());
}

bool Help_ShowPage(const char* path) {
  // A set opener replaces the browser entirely, and its answer is returned unchanged.
  return help.opener != nullptr ? help.opener(path) : open_in_browser(path);
}

void help_set_page_opener(HelpPageOpener opener) { help.opener = opener; }
