/*
 * Rebuilds the online popup from the settings file on each opening and runs the command the user
 * picks from it. InetMenu_Load turns "text|target|flags" values into the shared table of items;
 * InetMenu_Build greys and inserts from that table, and InetMenu_Command loads it again and acts
 * on it. The view kind decides the publishing item's text and action, so InetMenu_SetView has to
 * come before either. Web targets pass one address check, while local programs are resolved inside
 * the program's own folder and started by argument vector.
 */
#include "app/program/internet/inet_menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "app/exchange/gedcom/ged_export.h"
#include "app/names/prefs.h"
#include "app/online/upload_request.h"
#include "app/program/internet/browser_setup.h"
#include "app/program/internet/contribute.h"
#include "app/program/internet/publish.h"
#include "app/shell/feature_switches.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/views/window/view_kinds.h"
#include "platform/usage/usage.h"
#include "platform/win/folders.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/upload_kinds.h"

namespace {

constexpr const char* kSectionMenu = "InternetMenu";
constexpr const char* kSectionOnline = "Online";
constexpr const char* kEventGroup = "Menu->Internet";
// Base of the view names: the name of view kind n is string 1248 + n, so kind 3 loads 1251.
constexpr unsigned kViewNames = 1248;
// The feature switch of the contribution to the shared collection.
constexpr unsigned kSwitchCollection = 15737;

// Strings of the fixed items' defaults and of the closing group.
constexpr unsigned kStrOnline450 = 1792;
constexpr unsigned kStrOnline451 = 1793;
constexpr unsigned kStrContribute = 1794;
constexpr unsigned kStrFind = 1795;
constexpr unsigned kStrPublishOther = 1796;
constexpr unsigned kStrPublishTree = 1797;
constexpr unsigned kStrPublishBook = 1798;
constexpr unsigned kStrPublishBooks = 1799;
constexpr unsigned kStrFirstDefault = 1800;  // keys 1-5: 1800-1804
constexpr unsigned kStrContact = 1805;
constexpr unsigned kStrBrowserSetup = 1806;
constexpr unsigned kStrPhoto = 1835;
constexpr unsigned kStrCreate = 1836;
constexpr unsigned kStrPublishPicture = 1846;
constexpr unsigned kStrUpdateText = 1863;
constexpr unsigned kStrUpdateAddress = 1864;
constexpr unsigned kStrSupportText = 1953;
constexpr unsigned kStrSupportAddress = 1954;
constexpr unsigned kStrLibrariesText = 1955;
constexpr unsigned kStrLibrariesAddress = 1956;
constexpr unsigned kStrDefaultKey12 = 1960;
constexpr unsigned kStrHomeAddress = 2015;

// Ids of the closing group.
constexpr int kIdClosingSeparator = 438;
constexpr int kIdLibraries = 439;
constexpr int kIdSecondSeparator = 492;
constexpr int kIdBrowserSetup = 493;
constexpr int kIdUpdate = 496;
constexpr int kIdSupport = 494;

// Numbers 114, 116 and 146 are sent to the main window, 112 to the view window.
constexpr int kCmdPublishContribute = 114;
constexpr int kCmdContributeFromMenu = 116;
constexpr int kCmdPublishPicture = 146;
constexpr int kCmdPublishBooks = 112;

// The GEDCOM destination of a file handed to an upload program.
constexpr int kGedDestinationUpload = 1;

// Refilled by each InetMenu_Load. The grey marks InetMenu_Build adds live only until the next
// load.
InternetMenuItems items;
// Handles of the submenus now in the popup, filled from slot 0 upwards. They are kept because a
// submenu has no command id to find it by at the next build.
HMENU submenus[kInetMaxSubmenus] = {};
int view_kind = 0;
// Replaces the executable's folder as the place of the upload programs while it is not empty.
std::string program_folder_override;

bool one_of(int value, std::initializer_list<int> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Both ends of a range belong to it, so {51, 51} stands for the single kind 51.
bool in_ranges(int v, std::initializer_list<std::pair<int, int>> ranges) {
  for (const auto& [lo, hi] : ranges) {
    if (v >= lo && v <= hi) return true;
  }
  return false;
}

// The view kinds that show a tree or report the publishing wizards take.
bool publishes_tree_or_report(int kind) {
  return in_ranges(kind,
                   {{3, 6}, {8, 9}, {24, 34}, {41, 43}, {47, 49}, {51, 51}, {54, 55}, {61, 61}});
}
bool publishable(int kind) {
  return publishes_tree_or_report(kind) || one_of(kind, {kViewKindScrapbook, kViewKindBooksWindow});
}

// The default is itself a whole "text|target|flags" definition. The range test runs first, so a
// kind inside those ranges gets the tree string even when a later line names it.
unsigned publish_default(int kind) {
  if (publishes_tree_or_report(kind)) return kStrPublishTree;
  if (kind == kViewKindScrapbook) return kStrPublishPicture;
  if (kind == kViewKindAlternateFactsReport) return kStrPublishBook;
  if (kind == kViewKindBooksWindow) return kStrPublishBooks;
  return kStrPublishOther;
}

// The id must lie between kInetFirstFixed and kInetLastFixed; it is turned into an array index as
// it is.
InternetMenuItem& fixed(int id) { return items.fixed[id - kInetFirstFixed]; }

// The room counts bytes; a text of just that length stays whole.
std::string cut(std::string text, int room) {
  if (text.size() > static_cast<std::size_t>(room)) text.resize(static_cast<std::size_t>(room));
  return text;
}

// A default string has the same format as a settings value and goes through the same parser, so a
// missing key still gives a text, a target and flags.
void read_fixed(int id, const char* key, unsigned default_string) {
  const std::string fallback = String_Load(default_string);
  InetMenu_ParseItem(Ini_GetString(kSectionMenu, key, fallback.c_str()), &fixed(id));
}

// With no folder to be found the result is empty, which InetMenu_ResolveProgram answers by
// refusing the program.
std::string program_folder() {
  if (!program_folder_override.empty()) return program_folder_override;
  const std::string exe = executable_path();
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

void record(const char* label) { Aq_record_event(kEventGroup, label); }

// Opens a target with or without the identification parameters; refuses anything but a web
// address with message 6587.
int open_target(HWND main, const std::string& target, bool append) {
  // The refusal has shown its own message, so 0 goes back and InetMenu_Command does not report an
  // error on top of it.
  if (!InetMenu_IsWebAddress(target)) {
    MsgBox_StringId(main, kStrInetTargetRefused, MB_OK | MB_ICONSTOP, target.c_str());
    return 0;
  }
  return Online_Execute(target.c_str(), append ? 1 : 0);
}

// Parameters are added only when the command allows it and the item's flags do not forbid it.
int open_item(HWND main, const InternetMenuItem& item, bool may_append) {
  return open_target(main, item.target, may_append && (item.flags & kInetNoParameters) == 0);
}

int open_string(HWND main, unsigned address, bool append) {
  return open_target(main, String_Load(address), append);
}

void remove_by_command(HMENU popup, int id) {
  DeleteMenu(popup, static_cast<UINT>(id), MF_BYCOMMAND);
}

// Takes the submenus inserted last time out of the popup and destroys them.
void remove_submenus(HMENU popup) {
  // A submenu was appended under its handle instead of an id, so it is looked up by comparing
  // handles. Positions are walked from the end because a removal shifts the ones behind it.
  // RemoveMenu only detaches the submenu; DestroyMenu then frees it, and the null tells the next
  // build to make a new one.
  for (HMENU& sub : submenus) {
    if (sub == nullptr) continue;
    for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) {
      if (GetSubMenu(popup, i) == sub) RemoveMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
    }
    DestroyMenu(sub);
    sub = nullptr;
  }
}

// A temporary name in the family file's folder for the GEDCOM handed to an upload program.
std::string export_name(const char* family_path) {
  char folder[kFramePathSize] = {};
  File_Split(family_path, folder, nullptr, 0);
  // mkstemp replaces the last six X, so the names begin with GVX. It also creates the file, which
  // reserves the name until the export writes to it. A family path without a folder part leads to
  // the current folder.
  std::string pattern = std::string(folder[0] != 0 ? folder : ".") + "/GVXXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  const int fd = mkstemp(name.data());
  // The empty name makes InetMenu_RunUpload raise a file error.
  if (fd < 0) return {};
  ::close(fd);
  return name.data();
}

}  // namespace

void InetMenu_ParseItem(const char* value, InternetMenuItem* item) {
  if (value == nullptr || item == nullptr) return;
  const std::string v = value;
  std::string parts[3];
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    if (start > v.size()) break;
    const std::size_t bar = i < 2 ? v.find('|', start) : std::string::npos;
    parts[i] = v.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // Without a further bar the start moves past the end, which stops the loop. A value ending in
    // a bar leaves the start equal to the size, where substr still yields an empty field.
    start = bar == std::string::npos ? v.size() + 1 : bar + 1;
  }
  if (!parts[0].empty()) item->text = cut(parts[0], kInetTextRoom);
  if (!parts[1].empty()) item->target = cut(parts[1], kInetTargetRoom);
  // Ten digits are enough for the largest 32-bit value, 4294967295. Reading stops at the first
  // character that is no digit, so a further bar and what follows it are ignored.
  const std::string number = parts[2].substr(0, 10);
  item->flags = static_cast<std::uint32_t>(std::strtol(number.c_str(), nullptr, 10));
}

// Forgets the handles without destroying them, so it belongs before the first InetMenu_Build;
// InetMenu_Free is what destroys them.
void InetMenu_Init() {
  for (HMENU& sub : submenus) sub = nullptr;
}

// Ends the uploader's conversation too. The slots are cleared, so a second call finds no submenu
// to destroy.
void InetMenu_Free() {
  Uploader_Close();
  for (HMENU& sub : submenus) {
    if (sub != nullptr) DestroyMenu(sub);
    sub = nullptr;
  }
}

// Only the low 16 bits count: 0x10003 is stored as 3. The item texts follow at the next
// InetMenu_Load.
void InetMenu_SetView(int kind) { view_kind = kind & 0xFFFF; }
int InetMenu_GetView() { return view_kind; }

// Shown once, since the flag is cleared after the box. InetMenu_WriteDefaults clears it as well on
// settings without InternetMenuSet, so there the notice must come before the first InetMenu_Load.
void InetMenu_FirstRunNotice(HWND main) {
  if (!Ini_GetBool(kSectionMenu, "InternetMenuNew", 0)) return;
  const std::string text = String_Load(kStrInetNotice);
  MessageBox(main, text.c_str(), Gvx_GetAppName(), MB_OK | MB_SYSTEMMODAL);
  Ini_PutBool(kSectionMenu, "InternetMenuNew", 0);
}

// Runs once per settings file, marked by InternetMenuSet. Later loads write nothing, so a custom
// item the user removes or changes stays that way.
void InetMenu_WriteDefaults() {
  if (Ini_GetBool(kSectionOnline, "InternetMenuSet", 0)) return;
  Ini_PutBool(kSectionOnline, "InternetMenuSet", 1);
  Ini_PutBool(kSectionMenu, "InternetMenuNew", 0);
  for (int k = 1; k <= 5; ++k) {
    // Key 1 gets string 1800 and key 5 string 1804.
    Ini_PutString(kSectionMenu, std::to_string(k).c_str(),
                  String_Load(kStrFirstDefault + static_cast<unsigned>(k - 1)));
  }
  Ini_PutString(kSectionMenu, "12", String_Load(kStrDefaultKey12));
}

void InetMenu_Load() {
  InetMenu_WriteDefaults();
  // Starting from empty items drops definitions whose keys are gone and the grey marks of the last
  // build; the parser alone would keep old texts where a field is empty.
  items = InternetMenuItems{};
  // Items 450 and 451 share the key Online: a value there labels both, and without it each falls
  // back on its own default.
  read_fixed(450, "Online", kStrOnline450);
  read_fixed(451, "Online", kStrOnline451);
  read_fixed(452, "Contribute", kStrContribute);
  read_fixed(453, "Contact", kStrContact);
  read_fixed(454, "Find", kStrFind);
  read_fixed(455, "Publish", publish_default(view_kind));
  read_fixed(456, "Create", kStrCreate);
  read_fixed(457, "Photo", kStrPhoto);
  InternetMenuItem& publish = fixed(455);
  // Puts the view's name in place of the first "%s": "Publish %s now" with the name "Tree" becomes
  // "Publish Tree now". The name can lengthen the text, so it is cut to its room again.
  const std::size_t mark = publish.text.find("%s");
  if (mark != std::string::npos) {
    const std::string name = String_Load(kViewNames + static_cast<unsigned>(view_kind));
    publish.text =
        cut(publish.text.substr(0, mark) + name + publish.text.substr(mark + 2), kInetTextRoom);
  }
  // Empty keys leave no gap in the table. With keys 1 to 5 and 12 set, key 12 lands at index 5 and
  // gets the id kInetFirstCustom + 5, so an id tells the position and not the key.
  for (int k = 1; k <= kInetMaxCustom; ++k) {
    const char* value = Ini_GetString(kSectionMenu, std::to_string(k).c_str(), "");
    if (value == nullptr || value[0] == 0) continue;
    InetMenu_ParseItem(value, &items.custom[items.custom_count]);
    ++items.custom_count;
  }
}

const InternetMenuItems& InetMenu_Items() { return items; }

// Can run on the same popup again and again: it first takes out what an earlier run added, then
// adjusts the fixed items in place and appends the rest. A null popup is ignored.
void InetMenu_Build(FamilyFile* file, HWND view_window, HMENU popup, bool no_contribution) {
  if (popup == nullptr) return;
  // 1. The browser and the definitions.
  const bool browser = Online_IsInstalled();
  InetMenu_Load();
  // 2, 3. The contribution and publishing items are greyed through their definitions.
  bool book_view = false;
  if (HWND main = GlobalWnd()) {
    FrameState* state = Frame_GetState(main);
    const auto is_current = Shell_Hooks().book_view_is_current;
    if (state != nullptr && is_current != nullptr) book_view = is_current(*state, state->view);
  }
  // A read-only file cannot be contributed, except when it is a privatized copy: the contribution
  // then opens the real family file in its place.
  const bool read_only = file != nullptr && DB_IsReadOnly(file) && Prefs_GetFlag4000(file) == 0;
  if (no_contribution || !browser || book_view || read_only) fixed(452).flags |= kInetGreyed;
  bool busy = false;
  if (HWND main = GlobalWnd()) busy = Frame_IsBusy(main);
  (void)view_window;
  if (!browser || !publishable(view_kind) || busy) fixed(455).flags |= kInetGreyed;
  // 4. What the last opening added goes.
  remove_by_command(popup, kInetCustomSeparator);
  // Covers the whole id range, not just the current count, because the last build may have had
  // more items.
  for (int id = kInetFirstCustom; id <= kInetLastCustom; ++id) remove_by_command(popup, id);
  remove_submenus(popup);
  if (Feature_IsOff(kSwitchCollection)) {
    // Nothing below appends these four again, so they stay out of this popup even if the switch
    // changes later.
    for (int id : {452, 453, 455, 456}) remove_by_command(popup, id);
  }
  // The closing group is taken out so that it can be appended again below custom items whose
  // number may have changed.
  for (int id : {kIdClosingSeparator, kIdLibraries, kIdSecondSeparator, kIdBrowserSetup, kIdUpdate,
                 kIdSupport}) {
    remove_by_command(popup, id);
  }
  // 5. The fixed items.
  for (int id = kInetFirstFixed; id <= kInetLastFixed; ++id) {
    const InternetMenuItem& item = fixed(id);
    const UINT state = GetMenuState(popup, static_cast<UINT>(id), MF_BYCOMMAND);
    // The item is not in this popup, for instance because the collection is switched off.
    if (state == static_cast<UINT>(-1)) continue;
    ModifyMenu(popup, static_cast<UINT>(id), MF_BYCOMMAND | MF_STRING, static_cast<UINT_PTR>(id),
               item.text.c_str());
    // Item 450 stays enabled whatever its flags say and even without a browser. The others need a
    // browser unless they are flagged local. The state is set after ModifyMenu, which replaces the
    // old one.
    const bool grey = id != 450 && ((item.flags & kInetGreyed) != 0 ||
                                    (!browser && (item.flags & kInetLocal) == 0));
    EnableMenuItem(popup, static_cast<UINT>(id), MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
  }
  // 6. The custom items, with their submenus.
  if (items.custom_count > 0) {
    AppendMenu(popup, MF_SEPARATOR, kInetCustomSeparator, nullptr);
    int made = 0;
    for (int i = 0; i < items.custom_count; ++i) {
      const InternetMenuItem& item = items.custom[i];
      // The id follows the table position, also past separators, submenus and items left out,
      // because InetMenu_Command computes the index back from it.
      const UINT_PTR id = static_cast<UINT_PTR>(kInetFirstCustom + i);
      const UINT grey = (item.flags & kInetGreyed) != 0 || !browser ? MF_GRAYED : MF_ENABLED;
      // When several flags are set, a separator wins over a submenu, and a submenu over an entry
      // inside one.
      if (item.flags & kInetSeparator) {
        AppendMenu(popup, MF_SEPARATOR, id, nullptr);
      } else if (item.flags & kInetSubmenu) {
        // Submenus beyond the last slot are left out, and so are their entries, since the count
        // then stays at the maximum.
        if (made >= kInetMaxSubmenus) continue;
        if (submenus[made] == nullptr) submenus[made] = CreatePopupMenu();
        AppendMenu(popup, MF_POPUP | grey, reinterpret_cast<UINT_PTR>(submenus[made]),
                   item.text.c_str());
        ++made;
      } else if (item.flags & kInetInSubmenu) {
        // The fifth submenu stays empty: what would go into it is left out.
        if (made < 1 || made >= kInetMaxSubmenus) continue;
        // The entry joins the submenu opened last, even when plain items stand between them.
        // Before the first submenu there is nothing to join, and the entry is left out.
        AppendMenu(submenus[made - 1], MF_STRING | grey, id, item.text.c_str());
      } else {
        AppendMenu(popup, MF_STRING | grey, id, item.text.c_str());
      }
    }
  }
  // 7. The closing group.
  AppendMenu(popup, MF_SEPARATOR, kIdClosingSeparator, nullptr);
  // These texts come from the string table and not from the settings, and the items are not
  // greyed. Even the separators carry ids, so that the next build can find and remove them.
  AppendMenu(popup, MF_STRING, kIdLibraries, String_Load(kStrLibrariesText));
  AppendMenu(popup, MF_SEPARATOR, kIdSecondSeparator, nullptr);
  AppendMenu(popup, MF_STRING, kIdBrowserSetup, String_Load(kStrBrowserSetup));
  AppendMenu(popup, MF_STRING, kIdUpdate, String_Load(kStrUpdateText));
  AppendMenu(popup, MF_STRING, kIdSupport, String_Load(kStrSupportText));
}

// Takes the file and view from the main window; without one the menu is still built, with no file.
// The grey argument concerns the contribution item alone.
void InetMenu_Update(HMENU popup, bool grey) {
  HWND main = GlobalWnd();
  FrameState* state = main != nullptr ? Frame_GetState(main) : nullptr;
  FamilyFile* file = state != nullptr ? state->current.file : nullptr;
  HWND view = state != nullptr ? state->view_window : nullptr;
  InetMenu_Build(file, view, popup, grey);
}

int InetMenu_Command(HWND main, HWND view_window, int id) {
  // Loading again gives custom ids the same positions as in the menu, as long as the settings have
  // not changed since it was built.
  InetMenu_Load();
  int result = 0;
  switch (id) {
    case 229:
    case 450:
      record("Go Online");
      result = open_item(main, fixed(450), true);
      break;
    case kIdLibraries:
      record("Data Libraries Telvarin");
      result = open_string(main, kStrLibrariesAddress, false);
      break;
    case 451:
      // Goes to a fixed address of the string table; the settings key Online provides only this
      // item's label.
      result = open_string(main, kStrHomeAddress, false);
      break;
    case 452:
      record("Contribute OMS");
      // Cleared before the contribution starts, because the uploader's CLOSE line ends the
      // connection only when this mark is set.
      Online_SetSubmittedOnline(false);
      SendMessage(main, WM_COMMAND, kCmdContributeFromMenu, 0);
      return 0;
    case 453:
      record("OMS Contact");
      result = open_item(main, fixed(453), true);
      break;
    case 454:
      record("Find Individual");
      result = open_item(main, fixed(454), true);
      break;
    case 455: {
      const int kind = view_kind;
      if (kind == kViewKindFamilyPage) {
        record("Publish GEDCOM");
        // Runs Publish and Contribute, which ends with the offer to contribute.
        SendMessage(main, WM_COMMAND, kCmdPublishContribute, 0);
      } else if (publishes_tree_or_report(kind)) {
        record("Publish Tree or Report");
        Publish_Run(view_window != nullptr ? GetParent(view_window) : main,
                    View_GetState(view_window), kPublishReport, 1);
      } else if (kind == kViewKindScrapbook) {
        record("Publish Picture");
        SendMessage(main, WM_COMMAND, kCmdPublishPicture, 0);
      } else if (kind == kViewKindBooksWindow) {
        record("Publish HTML Report");
        // The books window handles this command itself, so without a view nothing is sent.
        if (view_window != nullptr) SendMessage(view_window, WM_COMMAND, kCmdPublishBooks, 0);
      } else {
        record("Unknown Report/Tree Publish");
      }
      return 0;
    }
    case 456:
      record("Form Letters");
      result = open_item(main, fixed(456), false);
      break;
    case 457:
      record("Restore Family Photos");
      result = open_item(main, fixed(457), false);
      break;
    case kIdBrowserSetup:
      record("Browser Setup");
      // Returns at once because the value is a browser setting and not an error to report below.
      return Online_InitBrowser(main, true);
    case kIdSupport:
      record("Technical Support");
      result = open_string(main, kStrSupportAddress, true);
      break;
    case kIdUpdate:
      record("Update");
      result = open_string(main, kStrUpdateAddress, true);
      break;
    default:
      // The 26th custom item (491) and the separators do nothing.
      if (id >= kInetFirstCustom && id < kInetLastCustom) {
        const int index = id - kInetFirstCustom;
        if (index >= items.custom_count) return 0;
        const InternetMenuItem& item = items.custom[index];
        // The target of a local item is a program line, so it skips the web address check and is
        // held to the program's folder instead.
        if (item.flags & kInetLocal) {
          record(item.text.c_str());
          result = InetMenu_RunUpload(main, view_window, item.target.c_str(),
                                      (item.flags & kInetExportFirst) != 0);
        } else {
          result = open_item(main, item, true);
        }
        break;
      }
      return 0;
  }
  if (result != 0) Online_ReportError(main, result);
  return result;
}

// Returns 0 even when the program was refused or failed, since the messages are shown on the way;
// InetMenu_Command then reports nothing more. Severe errors leave by a jump.
int InetMenu_RunUpload(HWND main, HWND view_window, const char* program_line, bool export_first) {
  (void)view_window;
  std::vector<std::string> argv = InetMenu_SplitProgramLine(program_line ? program_line : "");
  // Declared outside the guarded block so that the export can still be deleted after an error has
  // left that block.
  std::string exported;
  int result = 0;
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    if (argv.empty()) return;
    // 1. The program must be one of this program's own folder.
    const std::string program = InetMenu_ResolveProgram(argv.front());
    if (program.empty()) {
      std::error_code ec;
      // Tells the two messages apart: a bare name with no such file in the folder is missing,
      // while a name with a slash, or a file that exists but does not qualify, is refused.
      const bool missing = argv.front().find('/') == std::string::npos &&
                           !std::filesystem::exists(program_folder() + "/" + argv.front(), ec);
      MsgBox_StringId(main, missing ? kStrInetProgramMissing : kStrInetProgramRefused,
                      MB_OK | MB_ICONSTOP, argv.front().c_str());
      return;
    }
    // The resolved path replaces the written name, so what is started is what was checked.
    argv.front() = program;
    // 2. The family file as GEDCOM, for the program to send.
    if (export_first) {
      FamilyFile* file = Frame_GetFile(main);
      // Without an open family file there is nothing to send, and the program is not started.
      if (file == nullptr) return;
      char path[kFramePathSize] = {};
      Frame_GetFilePathOf(main, path);
      exported = export_name(path);
      if (exported.empty()) Error(kErrFileOther, 0);
      Ged_ExportToFile(main, file, exported.c_str(), 0, kGedDestinationUpload);
      // The export becomes the last argument, after those of the program line.
      argv.push_back(exported);
    }
    // 3. The uploader starts the program with its argument vector, waits for it and deletes the
    // export afterwards; an export nobody took over is deleted here. What went wrong was shown.
    const int status =
        Upload_StartDelete(main, argv, exported.empty() ? nullptr : exported.c_str());
    if (status != kUploadDone && !exported.empty()) std::filesystem::remove(exported);
  });
  if (code != 0) {
    // An error skipped the removal inside the block. It is made up for here, before the jump below
    // leaves the function.
    if (!exported.empty()) {
      std::error_code ec;
      std::filesystem::remove(exported, ec);
    }
    // Errors above level 4 go on to the caller's error frame; milder ones end here.
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    ErrorClear();
    return 0;
  }
  return result;
}

// A configured browser is returned without a dialog unless the set-up is forced. After the dialog
// the settings are read anew whatever the user chose, so a cancel also ends in Online_Initialize.
int Online_InitBrowser(HWND main, bool force) {
  const int browser = Online_GetBrowser();
  if (browser != kBrowserNone && !force) return browser;
  // The uploader the desktop is to start lies beside this program.
  const std::string folder = std::filesystem::path(Path_UploaderProgram()).parent_path().string();
  Browser_Setup(main, folder.c_str(), "");
  return Online_Initialize();
}

bool InetMenu_IsWebAddress(const std::string& target) {
  std::string lower;
  for (char c : target.substr(0, 8)) lower += static_cast<char>(std::tolower(c));
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return false;
  const std::size_t host = lower.rfind("https://", 0) == 0 ? 8 : 7;
  if (target.size() <= host) return false;
  for (unsigned char c : target) {
    // Refuses spaces and control characters anywhere in the address; bytes from 0x80 up pass.
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Splits at spaces and tabs, with double quotes holding a word together: "my tool" -x in that form
// gives two words, my tool and -x. No shell takes part and there are no escapes. A quote counts
// only at the start of a word, an unclosed one runs to the end of the line, and an empty pair
// gives an empty word.
std::vector<std::string> InetMenu_SplitProgramLine(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

// Returns the full path of an executable regular file lying directly in the program's folder, else
// an empty string. A bare name is looked up in that folder; one with a slash is taken as a path.
std::string InetMenu_ResolveProgram(const std::string& name) {
  namespace fs = std::filesystem;
  const std::string folder = program_folder();
  if (name.empty() || folder.empty()) return {};
  std::error_code ec;
  // Both sides are made canonical before they are compared, so a program folder reached through a
  // symbolic link still matches.
  const fs::path own = fs::canonical(folder, ec);
  if (ec) return {};
  const fs::path candidate = name.find('/') == std::string::npos ? own / name : fs::path(name);
  const fs::path real = fs::canonical(candidate, ec);
  // Links and ".." are resolved by now, so a link in the folder that points elsewhere is refused,
  // as is a program in a subfolder.
  if (ec || real.parent_path() != own) return {};
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(real.c_str(), X_OK) != 0) {
    return {};
  }
  return real.string();
}

// An empty folder brings back the executable's own.
void inet_menu_use_program_folder(const std::string& folder) { program_folder_override = folder; }
