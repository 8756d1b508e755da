/*
 * Gathers small services for the shell: the resource library, a message box with a picture, date
 * and time texts, a count of couples who share an ancestor, and a pixel-darkening animation
 * switched by certain names. The library handle and the animated window are the state kept between
 * calls, and in both null means not loaded or not running. The couple count walks the whole file
 * under a progress box and can end early with an estimate.
 */
#include "app/shell/services/shell_services.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/marriage.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/block.h"
#include "app/store/progress.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/module.h"
#include "platform/win/shapes.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/flex_text.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kLabelMiscLibrary = 361;
constexpr int kLabelMsgBoxTemplate = 322;
constexpr unsigned kStringNameFormat = 1546;
constexpr unsigned kStringTimePattern = 5080;
constexpr int kMsgBoxText = 100;
constexpr int kMsgBoxBitmap = 101;

HINSTANCE misc_library = nullptr;

// ---- The message box with a picture ----

// The record the dialog keeps in its window data while it runs.
struct CustomMsgBox {
  std::uint16_t tag = 0x424D;
  HWND dialog = nullptr;
  const char* text = nullptr;
  const char* caption = nullptr;
  const char* bitmap = nullptr;
};

INT_PTR msg_box_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The record belongs to MsgBox_Custom's stack frame and is valid just while the dialog runs.
      auto* box = reinterpret_cast<CustomMsgBox*>(lparam);
      box->dialog = dialog;
      SetWindowLongPtr(dialog, GWLP_USERDATA, lparam);
      SetWindowText(dialog, box->caption != nullptr ? box->caption : "");
      if (box->bitmap != nullptr) BmCtrl_SetText(GetDlgItem(dialog, kMsgBoxBitmap), box->bitmap);
      FlexText_SetText(GetDlgItem(dialog, kMsgBoxText), box->text != nullptr ? box->text : "");
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK && HIWORD(wparam) == 0) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// ---- Couples who share an ancestor ----

// Every ancestor of an individual, through all their parent families.
void collect_ancestors(FamilyFile* file, std::uint32_t ind,
                       std::unordered_set<std::uint32_t>& out) {
  // An explicit work list instead of recursion, so deep pedigrees cannot exhaust the stack. The
  // individual is not put in the result at the start, just the parents found.
  std::vector<std::uint32_t> todo{ind};
  while (!todo.empty()) {
    const std::uint32_t person = todo.back();
    todo.pop_back();
    const std::uint32_t families = Ind_GetParentsCount(file, person);
    // Parent families are numbered from 1.
    for (std::uint32_t i = 1; i <= families; ++i) {
      const std::uint32_t family = Ind_GetParents(file, person, i);
      if (family == 0) continue;
      for (std::uint32_t parent : {Mrg_GetHusband(file, family), Mrg_GetWife(file, family)}) {
        // Only a newly inserted parent is queued, so an ancestor reached by several lines is
        // expanded once, and the walk ends even if the links form a loop.
        if (parent != 0 && out.insert(parent).second) todo.push_back(parent);
      }
    }
  }
}

// The walk of the box trees' pedigree when they are in the program, else a walk of its own over
// the parent families.
bool have_common_ancestor(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  if (const auto walk = Shell_Hooks().commands.PedWalk_HaveCommonAncestor) return walk(file, a, b);
  std::unordered_set<std::uint32_t> of_a;
  collect_ancestors(file, a, of_a);
  // Without ancestors on one side nothing can be shared, so the second walk is spared.
  if (of_a.empty()) return false;
  std::unordered_set<std::uint32_t> of_b;
  collect_ancestors(file, b, of_b);
  for (std::uint32_t ancestor : of_b) {
    if (of_a.count(ancestor) != 0) return true;
  }
  return false;
}

// ---- The animation ----

constexpr std::uintptr_t kAnimTimer = 0x4E41;  // "AN"
constexpr UINT kAnimIntervalMs = 40;
// Pairs of pixels darkened at each tick.
constexpr int kAnimPairsPerTick = 32;

// The window being animated; null means that no animation runs.
HWND anim_window = nullptr;
std::minstd_rand anim_random;

// Integer division rounds down, so repeated hits bring a channel to 0: 200 becomes 150, then 112,
// and 1 becomes 0.
COLORREF three_quarters(COLORREF c) {
  return RGB(GetRValue(c) * 3 / 4, GetGValue(c) * 3 / 4, GetBValue(c) * 3 / 4);
}

void anim_tick(HWND window, UINT, std::uintptr_t, DWORD) {
  // A window that no longer exists ends the animation here, before anything is drawn.
  if (window != anim_window || !IsWindow(window)) {
    Anim_Stop();
    return;
  }
  RECT r{};
  GetWindowRect(window, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  for (int i = 0; i < kAnimPairsPerTick * 2; ++i) {
    const int x = static_cast<int>(anim_random() % static_cast<unsigned>(width));
    const int y = static_cast<int>(anim_random() % static_cast<unsigned>(height));
    const COLORREF c = GetPixel(dc, x, y);
    // GetPixel gives CLR_INVALID for a point outside the clipping region, and such a point is
    // skipped.
    if (c != CLR_INVALID) SetPixel(dc, x, y, three_quarters(c));
  }
  ReleaseDC(window, dc);
}

// The trigger names, each character's code raised by one as the program holds them.
constexpr std::string_view kTriggers[3] = {"Beb!Rvjmmgfbuifs", "Csbn!Rvjmmgfbuifs",
                                           "Dpsb!Rvjmmgfbuifs"};

bool name_matches(FamilyFile* file, std::uint32_t ind, std::string_view trigger) {
  if (ind == 0) return false;
  const char* name = Ind_FormatName(file, ind, 0, 0, 0, 0);
  const std::size_t length = std::strlen(name);
  // Equal lengths are required first, which also keeps the index into the trigger within range.
  if (length != trigger.size()) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(name[i]) + 1 != static_cast<unsigned char>(trigger[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

void ResLib_Load() {
  if (misc_library != nullptr) return;
  misc_library = LoadLibrary(Label(kLabelMiscLibrary));
  // The handle stays null after a failure, so a later call tries the load again.
  if (misc_library == nullptr) Error(kErrMiscLibrary, 0);
}

void ResLib_Free() {
  if (misc_library != nullptr) FreeLibrary(misc_library);
  // Cleared so that a second call does nothing and ResLib_Load can load the library again.
  misc_library = nullptr;
}

void* ResLib_LoadResource(LPCSTR name, DWORD* size, HGLOBAL* handle) {
  return Resource_Load(misc_library, name, size, handle);
}

int MsgBox_Custom(HWND owner, const char* text, const char* caption, const char* bitmap) {
  CustomMsgBox box;
  box.text = text;
  box.caption = caption;
  box.bitmap = bitmap;
  // The null argument is the place of the other kind of dialog procedure, which
  // OmsSubmit_HintDialog uses; msg_box_proc takes the next one. The result is not looked at, so
  // the caller gets 1 however the box ends.
  GvxDlg_Box(Label(kLabelMsgBoxTemplate), owner, nullptr, msg_box_proc,
             reinterpret_cast<LPARAM>(&box));
  return 1;
}

int App_StringNumber1546() {
  // Parsed at the first call and then kept. Text that does not start with a number gives 0.
  static int number = -1;
  if (number == -1)
    number = static_cast<int>(std::strtol(String_Load(kStringNameFormat), nullptr, 10));
  return number;
}

char* Date_TodayText(std::time_t time, char* buffer, DateFormatWord format) {
  std::tm local{};
  localtime_r(&time, &local);
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2 and is passed
  // as 2024 and 3. The buffer must hold kServiceTextMax + 1 characters.
  const PackedDate date = DateSet(static_cast<std::uint16_t>(local.tm_year + 1900),
                                  static_cast<std::uint16_t>(local.tm_mon + 1),
                                  static_cast<std::uint16_t>(local.tm_mday), kDateExact);
  return DateToStringFormat(nullptr, date_low(date), date_high(date), buffer, kServiceTextMax + 1,
                            format);
}

void Time_NowText(std::time_t time, char* buffer) {
  std::tm local{};
  localtime_r(&time, &local);
  buffer[0] = 0;
  const std::string pattern = String_Load(kStringTimePattern);
  // strftime returns 0 when the text does not fit and leaves the buffer's contents undefined, so
  // it is emptied again.
  if (std::strftime(buffer, kServiceTextMax + 1, pattern.c_str(), &local) == 0) buffer[0] = 0;
}

std::uint32_t Mrg_CountRelatedCouples(FamilyFile* file) {
  const std::uint32_t blocks = Block_GetCount(file);
  std::uint32_t count = 0;
  // Declared outside the lambda, like the count, so that both survive an error that leaves the
  // loop. Starting at 1 also keeps the later division from dividing by 0.
  std::uint32_t position = 1;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    ProgressLevel progress(0, 100, 0);
    for (; position < blocks; ++position) {
      WaitBox(position, blocks, 1);
      if (!Rec_IsMarriage(file, position)) continue;
      const std::uint32_t husband = Mrg_GetHusband(file, position);
      const std::uint32_t wife = Mrg_GetWife(file, position);
      if (husband != 0 && wife != 0 && have_common_ancestor(file, husband, wife)) ++count;
    }
  });
  if (code == 0) return count;
  // Errors of level 5 and above go on to the caller; a lower one ends the count early and yields
  // an estimate. With 12 couples found when position 3000 of 10000 blocks is reached, the result
  // is 12 * 10000 / 3000 = 40.
  if (ErrorLevel(code) >= 5) ErrorLongJmp(code);
  ErrorClear();
  // Scaled to the whole file; the product of two block counts does not fit in 32 bits.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(count) * blocks / position);
}

void Hidden_CheckNames(FamilyFile* file, std::uint32_t first, std::uint32_t second,
                       std::uint32_t third) {
  // The first name must match, together with the second or the third; a further match while the
  // animation runs stops it.
  if (!name_matches(file, first, kTriggers[0])) return;
  if (!name_matches(file, second, kTriggers[1]) && !name_matches(file, third, kTriggers[2])) {
    return;
  }
  if (Anim_IsRunning()) {
    Anim_Stop();
  } else {
    Anim_Start(GlobalWnd());
  }
}

void Anim_Start(HWND window) {
  // One animation at a time: a start while another runs is ignored.
  if (window == nullptr || anim_window != nullptr) return;
  anim_random.seed(GetTickCount());
  anim_window = window;
  SetTimer(window, kAnimTimer, kAnimIntervalMs, anim_tick);
}

void Anim_Stop() {
  if (anim_window == nullptr) return;
  // The window may be gone already; the handle is cleared either way, so that a new start is
  // possible.
  if (IsWindow(anim_window)) KillTimer(anim_window, kAnimTimer);
  anim_window = nullptr;
}

bool Anim_IsRunning() { return anim_window != nullptr; }
