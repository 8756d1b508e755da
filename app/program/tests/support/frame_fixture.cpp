#include "app/program/tests/support/frame_fixture.h"

#include <unistd.h>

#include <algorithm>

#include "app/familypage/ind_ndx.h"
#include "app/names/stored_name.h"
#include "app/program/frame/copy_paste.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/frame_window.h"
#include "app/program/frame/menu_state.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/program/program_start.h"
#include "app/program/winmain.h"
#include "app/records/data_start.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/reports/narrative/gen_report.h"
#include "app/scrapbook/menus_object.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/spell/spell.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/read_only_fs.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/property_sheet.h"
#include "platform/win/scripted_user.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/error.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/registry.h"
#include "wrapper/string_res.h"

namespace fs = std::filesystem;

std::vector<HeardMessage> FrameFixture::heard_;
std::map<UINT, LRESULT> FrameFixture::view_answers_;
int FrameFixture::created_kind_ = 0;
int FrameFixture::created_count_ = 0;
std::function<void(HWND, UINT, WPARAM, LPARAM)> FrameFixture::on_message_;

namespace {

constexpr unsigned kAskKeepAsSavedView = 4507;

// Records a message before calling the test's hook, so the hook finds that message already at the
// end of heard_. kMsgViewMayAct with wparam 0 is granted before view_answers_ is looked at, so an
// answer set for that message counts only with another wparam.
LRESULT stand_in_view(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool private_message = message >= 2024 && message <= 2095;
  if (private_message || message == WM_COMMAND || message == WM_INITMENUPOPUP || message == 8192 ||
      message == 8193) {
    FrameFixture::heard_.push_back({message, wparam, lparam});
  }
  if (FrameFixture::on_message_) FrameFixture::on_message_(window, message, wparam, lparam);
  if (message == kMsgViewMayAct && wparam == 0) return 1;
  if (auto it = FrameFixture::view_answers_.find(message);
      it != FrameFixture::view_answers_.end()) {
    // An answer set by the test also replaces DefWindowProc, and it works for messages that are
    // not recorded in heard_.
    return it->second;
  }
  if (private_message) return 0;
  return DefWindowProc(window, message, wparam, lparam);
}

// The kind is that of the latest view only, while the count adds up over the test, so a test can
// tell a view made anew from one that was kept.
HWND create_stand_in(const ViewCreateContext& context) {
  FrameFixture::created_kind_ = context.kind;
  ++FrameFixture::created_count_;
  return Wnd_Create(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, context.frame, nullptr,
                    stand_in_view, nullptr);
}

}  // namespace

void StartProgramForTests() {
  SetInstance(GetModuleHandle(nullptr));
  Error_Initialize();
  Ini_Initialize(nullptr);
  String_Initialize();
  Bitmap_Initialize();
  SSCE_Initialize();
  Spell_Init();
  Data_Start();
  Locale_Initialize();
  Program_Start();
  App_StartWindowClasses();
  // The Index of Individuals' list, which gvx registers once the data layer has started.
  IndNdx_Register();
  Help_Initialize();
  // The narrative reports' memory, which gvx sets up at start: without it no report view, book
  // or publishing run gets a document.
  GenRpt_InitMemory();
}

// googletest calls this once before a suite's first test, so a process running several suites goes
// through start-up again for each one that has no SetUpTestSuite of its own.
void FrameFixture::SetUpTestSuite() { StartProgramForTests(); }

void FrameFixture::SetUp() {
  // The process id keeps test programs running side by side out of each other's folders. Tests
  // within one process share the name, so whatever an earlier one left is removed first.
  dir_ = fs::temp_directory_path() / ("gvx_frame_fixture_" + std::to_string(getpid()));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  for (const char* key : {"LastFile", "File1", "File2", "File3", "File4"}) {
    Ini_PutString("Files", key, "");
  }
  Ini_PutString("Options", "BackupOnClose", "0");
  // The clipboard of individuals lives in the test's folder, and each test is a run of its own.
  progfile_set_path(Path("Clipboard.gvx"));
  frame_reset_first_paste();
  heard_.clear();
  view_answers_.clear();
  on_message_ = nullptr;
  created_kind_ = 0;
  created_count_ = 0;
  // Scripted answers are used first, in order, whatever the question; the defaults apply once the
  // queue is empty. The text is noted in either case. The lambda holds this fixture's pointer, so
  // TearDown has to take it out again.
  set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT style) {
    boxes_.push_back(text);
    if (!answers_.empty()) {
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
    // Unless a test answers it, the offer to keep a changed tree as a saved view is declined:
    // the Yes of the other questions would open the save dialog, which no test drives then.
    if (Says(text, kAskKeepAsSavedView)) return IDNO;
    // The low four bits of the style name the button set and the rest carry icon and options, so
    // they are masked off: MB_YESNO with MB_ICONQUESTION is 0x24, and 0x24 & 0xF is 4, MB_YESNO.
    if ((style & 0xF) == MB_YESNO || (style & 0xF) == MB_YESNOCANCEL) return IDYES;
    // Answering Retry could bring the same question back without end.
    if ((style & 0xF) == MB_RETRYCANCEL) return IDCANCEL;
    return IDOK;
  });
  ShellHooks hooks = Program_Hooks();
  const std::vector<int> pages = RealPages();
  for (int kind = 2; kind < kViewKindLimit; ++kind) {
    const bool page = std::find(pages.begin(), pages.end(), kind) != pages.end();
    if (!RealViews() || (View_KindInfo(kind).family == kFamilyNone && !page)) {
      Frame_SetViewStandIn(kind, create_stand_in);
    }
  }
  AddHooks(hooks);
  Shell_SetHooks(hooks);
  HMENU menu = Menu_Load(Instance(), Label(50));
  // The style the program gives its main window: its children are clipped from its painting.
  frame_ = Wnd_Create(0, Gvx_GetAppName(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600,
                      nullptr, menu, Frame_WndProc, nullptr);
  SetGlobalWnd(frame_);
  // The program is the active one, as when the user works in it: finished views announce
  // nothing.
  ShowWindow(frame_, SW_SHOW);
  SetActiveWindow(frame_);
}

void FrameFixture::TearDown() {
  // The test's idle handler goes first, as it may refer to things of the test body that no longer
  // exist while the file is being closed.
  headless_set_idle_handler(nullptr);
  if (frame_ != nullptr && IsWindow(frame_)) {
    // A test that left moved boxes in a tree closes without the offer to keep them.
    if (FrameState* state = Frame_GetState(frame_)) Tree_ClearChanges(*state, state->view, false);
    Frame_CloseFile(frame_, false);
    if (IsWindow(frame_)) DestroyWindow(frame_);
  }
  MSG msg;
  // The queue belongs to the thread and outlives the window. What is left is dropped without being
  // dispatched, so it cannot turn up in the next test's Pump.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  // The store is taken off the read-only file system before that object is destroyed, and only
  // after the file opened through it has been closed.
  DB_SetFileSystem(nullptr);
  read_only_fs_.reset();
  SetGlobalWnd(nullptr);
  // Drops the entries the test put in through AddHooks, which may point into the finished test.
  Shell_SetHooks(Program_Hooks());
  Frame_ClearViewStandIns();
  set_message_box_answerer(nullptr);
  progfile_set_path("");
  ErrorClear();
  fs::remove_all(dir_);
}

bool FrameFixture::Choose(int id) {
  const int state = Frame_MenuCommandState(frame_, id);
  if (state == -1 || (state & (MF_GRAYED | MF_DISABLED)) != 0) return false;
  SendMessage(frame_, WM_COMMAND, static_cast<WPARAM>(id), 0);
  return true;
}

// Cuts the template at its placeholders and looks for the pieces one after another, each search
// starting where the last match ended. With "Save %s as %d?" and the text "Save Lee as 3?", "Save
// " matches at 0, " as " at 8 and "?" at 13. The first piece must open the text, but more text may
// follow the last piece.
bool FrameFixture::Says(const std::string& text, unsigned id) {
  const std::string pattern = String_Load(id);
  std::size_t at = 0;
  std::size_t from = 0;
  while (from <= pattern.size()) {
    std::size_t mark = pattern.find('%', from);
    if (mark == std::string::npos) mark = pattern.size();
    const std::string piece = pattern.substr(from, mark - from);
    const std::size_t found = text.find(piece, at);
    if (found == std::string::npos || (from == 0 && found != 0)) return false;
    at = found + piece.size();
    // A placeholder counts as the percent sign and one character. When no mark is left, this steps
    // past the end of the pattern and stops the loop.
    from = mark + 2;
  }
  return true;
}

FrameState& FrameFixture::State() { return *Frame_GetState(frame_); }

std::string FrameFixture::Path(const std::string& name) const { return (dir_ / name).string(); }

// Sends the command without asking the menu, so one that is greyed or absent reaches the frame
// too; Choose is the call that respects the item's state.
void FrameFixture::Command(int id) { SendMessage(frame_, WM_COMMAND, static_cast<WPARAM>(id), 0); }

// The result is the part of heard_ added since the call began, including messages sent to the view
// during dispatch. An on_message_ hook must not shorten heard_ meanwhile, because the old size is
// used as an index.
std::vector<HeardMessage> FrameFixture::Pump() {
  const std::size_t before = heard_.size();
  MSG msg;
  // The limit of 1000 ends the loop even if a handler keeps posting new messages.
  for (int n = 0; n < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return std::vector<HeardMessage>(heard_.begin() + static_cast<std::ptrdiff_t>(before),
                                   heard_.end());
}

// Sexes alternate, so odd ids get 1 and even ids 2, matching the husband and wife places below:
// with four people and two couples, 1 marries 2 and 3 marries 4. people must be at least twice
// couples.
void FrameFixture::MakeFile(const std::string& path, int people, int couples) {
  FamilyFile* file = DB_CreateDefault(path.c_str());
  ASSERT_NE(file, nullptr);
  for (int i = 0; i < people; ++i) Fam_NewIndividual(file, 1 + i % 2);
  for (int k = 0; k < couples; ++k) {
    const std::uint32_t mrg = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, static_cast<std::uint32_t>(2 * k + 1), mrg, 1, 0);
    Fam_AttachSpouse(file, static_cast<std::uint32_t>(2 * k + 2), mrg, 0, 0);
  }
  DB_Close(file);
}

// The open file must have no individuals yet: names go to the ids returned, but the couples below
// are joined by the fixed ids 1 to 7.
void FrameFixture::AddThreeGenerations(const char* const (&names)[7]) {
  FamilyFile* file = State().current.file;
  ASSERT_NE(file, nullptr);
  for (int i = 0; i < 7; ++i) {
    const std::uint32_t id = Fam_NewIndividual(file, i == 0 || i % 2 == 1 ? 1 : 2);
    StoredName name;
    Name_Parse(&name, names[i]);
    Ind_SetName(file, id, IND_NAME, name.bytes);
  }
  const auto couple = [&](std::uint32_t husband, std::uint32_t wife, std::uint32_t child) {
    const std::uint32_t family = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, husband, family, 1, 1);
    Fam_AttachSpouse(file, wife, family, 0, 1);
    Ind_AddToParents(file, child, family, kParentLinkNatural, 0, 0);
  };
  // Parents 2 and 3 get child 1, then each of them is given parents in turn.
  couple(2, 3, 1);
  couple(4, 5, 2);
  couple(6, 7, 3);
}

FrameFixture::AdamsFamily FrameFixture::AddAdamsFamily() {
  FamilyFile* file = State().current.file;
  AdamsFamily f{};
  if (file == nullptr) {
    // ASSERT macros return without a value and cannot be used in a function with a result, so the
    // failure is added by hand and the ids come back as 0.
    ADD_FAILURE() << "no file is open";
    return f;
  }
  const std::uint32_t first = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, 1, first, 1, 0);
  Fam_AttachSpouse(file, 2, first, 0, 0);
  f.cain = Fam_NewIndividual(file, 1);
  f.abel = Fam_NewIndividual(file, 1);
  f.ada = Fam_NewIndividual(file, 2);
  Ind_AddToParents(file, f.cain, first, kParentLinkNatural, 0, 0);
  Ind_AddToParents(file, f.abel, first, kParentLinkNatural, 0, 0);
  const std::uint32_t second = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, f.cain, second, 1, 0);
  Fam_AttachSpouse(file, f.ada, second, 0, 0);
  f.enoch = Fam_NewIndividual(file, 1);
  Ind_AddToParents(file, f.enoch, second, kParentLinkNatural, 0, 0);
  const char* names[] = {"Adam Lee", "Eve Lee", "Cain Lee", "Abel Lee", "Ada Ray", "Enoch Lee"};
  // Names go by fixed id, which holds only if the file had exactly two people: the new ones are
  // then Cain 3, Abel 4, Ada 5 and Enoch 6.
  for (std::uint32_t id = 1; id <= 6; ++id) {
    StoredName name;
    Name_Parse(&name, names[id - 1]);
    Ind_SetName(file, id, IND_NAME, name.bytes);
  }
  return f;
}

void FrameFixture::OpenFile(const std::string& path, bool read_only) {
  if (read_only) {
    read_only_fs_ = std::make_unique<ReadOnlyFileSystem>(path);
    DB_SetFileSystem(read_only_fs_.get());
  }
  // A file without individuals opens on the start-tree wizard; the user of these tests leaves
  // it at once (Cancel, then Yes to its question), as one who enters the people later. Any other
  // wait and any other box are the test's own user's.
  const std::function<void()> user = headless_idle_handler();
  const MessageBoxAnswerer answers = message_box_answerer();
  bool leaving = false;
  // Only a property sheet is expected to answer the page query with a window, which is how the
  // wizard is told from other waits. Cancel is posted, so the sheet's own loop handles it after
  // this handler has returned.
  headless_set_idle_handler([user, &leaving] {
    HWND sheet = GetActiveWindow();
    if (SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) != 0) {
      leaving = true;
      PostMessage(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    } else if (user) {
      user();
    }
  });
  set_message_box_answerer([answers, &leaving](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // The flag is cleared with the first Yes, so just the wizard's question is answered here, and
    // it does not enter boxes_. Later questions go to the earlier answerer.
    if (leaving && (type & 0xF) == MB_YESNO) {
      leaving = false;
      return IDYES;
    }
    return answers ? answers(owner, text, caption, type) : message_box_cancel_answer(type);
  });
  const int opened = Frame_OpenNamed(frame_, path.c_str());
  // Both handlers refer to the local flag, so the earlier ones must be back before the function
  // ends, and the ASSERT lines below can end it at once.
  headless_set_idle_handler(user);
  set_message_box_answerer(answers);
  ASSERT_NE(opened, 0) << (boxes_.empty() ? "" : boxes_.back());
  ASSERT_NE(State().current.file, nullptr);
  // What the opening said (a read-only warning) is not what the test looks at.
  boxes_.clear();
}

void FrameFixture::ShowView(int kind) {
  Frame_SetSelection(frame_, 1, 0);
  Frame_SwitchView(frame_, kind, true, false, false, true, false);
}

HMENU FrameFixture::OpenPopup(int number) {
  HMENU bar = GetMenu(frame_);
  HMENU popup = nullptr;
  int position = 0;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    if (Menu_GetPopupNumber(GetSubMenu(bar, i)) == number) {
      popup = GetSubMenu(bar, i);
      position = i;
      break;
    }
  }
  // A popup that is not directly on the bar is searched for in the submenus through its anchor id.
  // If there is none, no message is sent and the result is null.
  if (popup == nullptr) {
    HMENU parent = nullptr;
    popup = Menu_FindPopup(bar, Menu_GetAnchorId(number), &parent, &position);
  }
  if (popup != nullptr) {
    // Sent rather than posted, so the frame has updated the items by the time the caller reads
    // them.
    SendMessage(frame_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, 0));
  }
  return popup;
}

std::string FrameFixture::ItemState(HMENU menu, int id) {
  const UINT state = GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND);
  // The absent case must come first: -1 has all bits set and would otherwise read as "GC".
  if (state == static_cast<UINT>(-1)) return "-";
  std::string s = (state & MF_GRAYED) != 0 ? "G" : "E";
  if ((state & MF_CHECKED) != 0) s += "C";
  return s;
}

// An absent item gives an empty text, as the buffer starts zeroed; a text longer than 255
// characters is cut.
std::string FrameFixture::ItemText(HMENU menu, int id) {
  char text[256] = {};
  GetMenuString(menu, static_cast<UINT>(id), text, sizeof text, MF_BYCOMMAND);
  return text;
}

std::vector<int> FrameFixture::ItemIds(HMENU menu) {
  std::vector<int> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    ids.push_back(static_cast<int>(GetMenuItemID(menu, i)));
  }
  return ids;
}
