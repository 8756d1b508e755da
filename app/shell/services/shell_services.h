// Small services of the shell that other subsystems call: raw data of the miscellaneous resource
// pack, the message box with a picture, the name format number of string 1546, a stored time as
// a date or time text, the count of couples who share an ancestor (behind a hidden command), and
// a hidden decorative animation.
//
// The animation darkens the main window at random places. It runs on a timer of the
// user-interface thread, never on a thread of its own, so it draws only between messages and
// stops at once: Anim_Stop kills the timer, and the frame calls it before it is destroyed.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/win/types.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"

struct FamilyFile;

// The miscellaneous resource pack could not be loaded.
constexpr ErrorCode kErrMiscLibrary = 622;
// The longest date or time text the services write (the buffers hold one more character).
constexpr int kServiceTextMax = 50;

// Loads the miscellaneous resource pack (GVXMSC32) by name; a missing pack raises 622.
void ResLib_Load();
// Frees it when loaded.
void ResLib_Free();
// The raw data resource `name` of the pack, as Resource_Load gives it (a missing resource raises
// 425 with Retry).
void* ResLib_LoadResource(LPCSTR name, DWORD* size, HGLOBAL* handle);

// The modal message box "GVXDlgMsgBox": the text, the caption as its title and the named bitmap
// of the bitmap pack. Answers 1.
int MsgBox_Custom(HWND owner, const char* text, const char* caption, const char* bitmap);

// The number held by string 1546 (the name format of the status bar's names), read once a run;
// a text that does not start with a number gives 0.
int App_StringNumber1546();

// The local calendar day of a time value as a genealogy date in the format, and the local time of
// day in the pattern of string 5080; at most kServiceTextMax characters, always terminated.
char* Date_TodayText(std::time_t time, char* buffer, DateFormatWord format);
void Time_NowText(std::time_t time, char* buffer);

// The number of marriages whose husband and wife share an ancestor, walking every block under
// the progress box. When the walk is cancelled or fails below level 5, the count found so far is
// scaled to the whole file (count × blocks ÷ position, in 64 bits).
std::uint32_t Mrg_CountRelatedCouples(FamilyFile* file);

// Called after a name was saved on the Family Page with the child, the wife and the husband: the
// names matching the stored triggers start the animation, or stop it when it runs.
void Hidden_CheckNames(FamilyFile* file, std::uint32_t first, std::uint32_t second,
                       std::uint32_t third);
// The animation on the window: start, stop (nothing when it does not run), and whether it runs.
void Anim_Start(HWND window);
void Anim_Stop();
bool Anim_IsRunning();
