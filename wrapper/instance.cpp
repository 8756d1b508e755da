/*
 * Keeps single process-wide copies of what the host program registers: its module, main window,
 * system flags and callbacks. The setters go through one helper and the getters read the same
 * globals, without a lock. Nothing is checked on the way in, so code that uses a callback tests it
 * for null first, as the locale and memory code does.
 */
#include "wrapper/instance.h"

#include "platform/win/focus.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "wrapper/label_table.h"

namespace {

HINSTANCE host_module = nullptr;
HWND main_window = nullptr;
WrapperCallbacks callbacks;

// The flags are independent: setting one leaves the others alone. A host on NT must also clear
// win95, or Sys_IsWin32NotNT still gives 1.
struct SystemFlags {
  int win95 = 1;  // the family the library assumes until the host says otherwise
  int win98 = 0;
  int win_me = 0;
  int win_nt = 0;
  int xp_or_later = 0;
} flags;

// Returns the value just stored, not the previous one, so a caller that wants to restore the old
// value must read it beforehand.
template <typename T>
T store(T& slot, T value) {
  slot = value;
  return value;
}

}  // namespace

const WrapperCallbacks& Wrapper_Callbacks() { return callbacks; }

CutoffYearFn FunctionSet_DBPrefsGetCutoffYear(CutoffYearFn fn) { return store(callbacks.cutoff_year, fn); }
DateFormatFn FunctionSet_DBPrefsGetDateFormat(DateFormatFn fn) { return store(callbacks.date_format, fn); }
GlobalStringFn FunctionSet_Global_String(GlobalStringFn fn) { return store(callbacks.global_string, fn); }
VoidFn FunctionSet_FldValue_Initialize(VoidFn fn) { return store(callbacks.fld_value_initialize, fn); }
VoidFn FunctionSet_FldValue_Uninitialize(VoidFn fn) { return store(callbacks.fld_value_uninitialize, fn); }
ImageCacheReleaseFn FunctionSet_OTImg_DeallocCacheMem(ImageCacheReleaseFn fn) {
  return store(callbacks.image_cache_release, fn);
}
VoidFn FunctionSet_Img_PCDPickerFlush(VoidFn fn) { return store(callbacks.pcd_picker_flush, fn); }
void* FunctionSet_DBPrefsGetLocaleId(void* value) { return store(callbacks.locale_id, value); }
void* FunctionSet_OMSExt_LogAssert(void* value) { return store(callbacks.log_assert, value); }

HINSTANCE SetInstance(HINSTANCE module) { return store(host_module, module); }
HINSTANCE Instance() { return host_module; }
HWND SetGlobalWnd(HWND window) { return store(main_window, window); }
HWND GlobalWnd() { return main_window; }
const char* Gvx_GetAppName() { return Label(5); }

int Sys_SetIsWin95(int flag) { return store(flags.win95, flag); }
int Sys_SetIsWin98(int flag) { return store(flags.win98, flag); }
int Sys_SetIsWinME(int flag) { return store(flags.win_me, flag); }
int Sys_SetIsWinNT(int flag) { return store(flags.win_nt, flag); }
int Sys_SetIsWinXPOrGreater(int flag) { return store(flags.xp_or_later, flag); }
int Sys_IsWin95() { return flags.win95; }
int Sys_IsWin98() { return flags.win98; }
int Sys_IsWinME() { return flags.win_me; }
int Sys_IsWinNT() { return flags.win_nt; }
int Sys_IsWinXPOrGreater() { return flags.xp_or_later; }
// Gives 0 or 1, whereas the single getters return the flag exactly as the host passed it.
int Sys_IsWin32NotNT() { return flags.win95 || flags.win98 || flags.win_me; }
int Sys_IsWin32AndNT() { return Sys_IsWin32NotNT() || flags.win_nt; }

int Task_IsActive() {
  // The active window belongs to the calling thread's input queue, which attached threads can
  // share; hence the comparison of thread ids.
  HWND active = GetActiveWindow();
  return active != nullptr && GetWindowThreadProcessId(active, nullptr) == GetCurrentThreadId();
}

int DLLEntryPoint(void*, unsigned long, void*) {
  // Instance() gives null from here until the next SetInstance.
  host_module = nullptr;
  return 1;
}

void WEP(int) {}
