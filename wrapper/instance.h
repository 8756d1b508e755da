// The host program's facts that the wrapper keeps: its module, its main window, the system family,
// and the callbacks through which wrapper code reaches family-file data and memory relief.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

using CutoffYearFn = std::uint16_t (*)(FamilyFile* file);
using DateFormatFn = std::uint32_t (*)(FamilyFile* file);
using GlobalStringFn = const char* (*)(FamilyFile* file, std::uint16_t field_code);
using VoidFn = void (*)();
using ImageCacheReleaseFn = void (*)(int always_zero);

struct WrapperCallbacks {
  CutoffYearFn cutoff_year = nullptr;
  DateFormatFn date_format = nullptr;
  GlobalStringFn global_string = nullptr;
  VoidFn fld_value_initialize = nullptr;
  VoidFn fld_value_uninitialize = nullptr;
  ImageCacheReleaseFn image_cache_release = nullptr;
  VoidFn pcd_picker_flush = nullptr;
  void* locale_id = nullptr;    // stored only
  void* log_assert = nullptr;   // stored only
};

// The registered callbacks (all null until registered).
const WrapperCallbacks& Wrapper_Callbacks();

CutoffYearFn FunctionSet_DBPrefsGetCutoffYear(CutoffYearFn fn);
DateFormatFn FunctionSet_DBPrefsGetDateFormat(DateFormatFn fn);
GlobalStringFn FunctionSet_Global_String(GlobalStringFn fn);
VoidFn FunctionSet_FldValue_Initialize(VoidFn fn);
VoidFn FunctionSet_FldValue_Uninitialize(VoidFn fn);
ImageCacheReleaseFn FunctionSet_OTImg_DeallocCacheMem(ImageCacheReleaseFn fn);
VoidFn FunctionSet_Img_PCDPickerFlush(VoidFn fn);
void* FunctionSet_DBPrefsGetLocaleId(void* value);
void* FunctionSet_OMSExt_LogAssert(void* value);

HINSTANCE SetInstance(HINSTANCE module);
HINSTANCE Instance();
HWND SetGlobalWnd(HWND window);
HWND GlobalWnd();
const char* Gvx_GetAppName();

int Sys_SetIsWin95(int flag);
int Sys_SetIsWin98(int flag);
int Sys_SetIsWinME(int flag);
int Sys_SetIsWinNT(int flag);
int Sys_SetIsWinXPOrGreater(int flag);
int Sys_IsWin95();
int Sys_IsWin98();
int Sys_IsWinME();
int Sys_IsWinNT();
int Sys_IsWinXPOrGreater();
int Sys_IsWin32NotNT();
int Sys_IsWin32AndNT();
int Task_IsActive();

// The library's exported entry and exit procedures; loading the library calls neither.
int DLLEntryPoint(void*, unsigned long, void*);
void WEP(int);
