// What every dialog of the views' settings shares, here and in the report dialogs: the record's
// access to the view's property set, running a template with the record, and the small control
// helpers of the templates.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/style_set.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

struct FamilyFile;

// ---- The record ----

ViewDlgRec Settings_MakeRecord(HWND parent, StyleSet props, int style_set, FrameDoc* holder);
FamilyFile* Settings_File(const ViewDlgRec* record);
std::uint32_t Settings_Get(const ViewDlgRec* record, StyleKey key);
void Settings_Set(const ViewDlgRec* record, StyleKey key, std::uint32_t value);
// Starts the undoable step of an OK.
void Settings_BeginUndo(const ViewDlgRec* record, int op);
// Runs a template of the program modally with the record as its parameter.
int Settings_Box(const char* name, HWND parent, WNDPROC procedure, ViewDlgRec* record);
// WM_INITDIALOG: stamps the record with the tag and the dialog and keeps it in the window data.
ViewDlgRec* Settings_Attach(HWND dialog, LPARAM lparam, std::uint16_t tag);
ViewDlgRec* Settings_Record(HWND dialog);

// ---- Controls ----

bool Settings_IsOn(HWND dialog, int id);  // a missing control counts as off
void Settings_SetOn(HWND dialog, int id, bool on);
void Settings_Enable(HWND dialog, int id, bool enabled);
// Picture buttons first..last kept exclusive: `on` alone is down. The index of the one that is
// down, or -1.
void Settings_PickOne(HWND dialog, int first, int last, int on);
int Settings_WhichOn(HWND dialog, int first, int last);
// Gives the picture buttons first, first + 1, ... the generic face with their choice's name.
void Settings_CaptionPictures(HWND dialog, int first, const char* const* names, int count);
// A colour's name as the colour lists show it.
std::string Settings_ColorName(std::uint32_t color);
// A usage item "On" or "Off".
void Settings_UsageOnOff(const char* item, bool on);
// Reads a whole number typed into a field: false for anything else (empty, signs, letters,
// beyond the 32 bits).
bool Settings_ReadWhole(HWND dialog, int id, std::int32_t* value);
// Message 2162 with the bounds, the focus back on the field.
void Settings_RefuseNumber(HWND dialog, int id, int minimum, int maximum);
