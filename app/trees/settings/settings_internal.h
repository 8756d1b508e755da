// What the settings dialogs of this folder share: the property keys, the record's access to the
// view's property set, the dialog library's exports (a table the tests may replace), and the
// small control helpers of the templates.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/style_set.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

struct FamilyFile;
struct TreeStyleRec;
struct TFormat;
struct FanTFormat;
struct HrgOptionsRec;
struct GenerationsRec;

// Tree types of 0xF000.
constexpr std::uint32_t kTreeFitToPage = 0;
constexpr std::uint32_t kTreeCustom = 1;
constexpr std::uint32_t kTreeBook = 2;

// Undo operations of the settings dialogs.
constexpr int kUndoOpGenerations = 23;
constexpr int kUndoOpTreeFormat = 24;
constexpr int kUndoOpStyles = 25;
constexpr int kUndoOpOptions = 28;
constexpr int kUndoOpFanFormat = 71;
constexpr int kUndoOpTimelineStyle = 73;

// Messages.
constexpr unsigned kMsgAskDropPositionsBook = 222;
constexpr unsigned kMsgAskDropPositionsCustom = 223;
constexpr unsigned kMsgNumberRange = 2162;

// The dialog library's exports the dispatchers call. The program uses the library's own; the
// tests put doubles in their place to see the records and answer as a user would.
struct SettingsLibrary {
  std::int32_t (*TreeStylesDialog)(HWND, std::int32_t, TreeStyleRec*);
  std::int32_t (*HrgTreeFormatDialog)(HWND, TFormat*);
  std::int32_t (*FanHrgTreeFormatDialog)(HWND, FanTFormat*);
  std::int32_t (*HrgTreeOptionDialog)(HWND, std::int32_t, HrgOptionsRec*);
  std::int32_t (*AncVertTreeGenerationsDialog)(HWND, std::int16_t*);
  std::int32_t (*HrgTreeGenerationsDialog)(HWND, std::int16_t*);
  std::int32_t (*AllTreeGenerationsDialog)(HWND, GenerationsRec*);
};
SettingsLibrary& Settings_Library();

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

// ---- The program's own dialogs (one file each) ----

int AncFormat_Run(HWND parent, ViewDlgRec* record);
int DescFormat_Run(HWND parent, ViewDlgRec* record);
int AncOptions_Run(HWND parent, ViewDlgRec* record, bool fan);
int DescOptions_Run(HWND parent, ViewDlgRec* record, bool fan);
int OwnGenerations_Run(HWND parent, ViewDlgRec* record, int kind);
int TimelineStyle_Run(HWND parent, ViewDlgRec* record);
int ReportChoice_Run(HWND parent, ViewDlgRec* record);
int BoxFormat_Run(HWND parent, ViewDlgRec* record, void* archive_handler);
int TreeStyles_Run(HWND parent, ViewDlgRec* record, int tree_type, int kind);
// The dialog library's format, option and generations dialogs with their records.
int HrgFormat_Run(HWND parent, ViewDlgRec* record);
int FanHrgFormat_Run(HWND parent, ViewDlgRec* record);
int HrgOptions_Run(HWND parent, ViewDlgRec* record, int mode);
int LibraryGenerations_Run(HWND parent, ViewDlgRec* record);

// The template names the tables give a style set (null for none).
const char* OwnGenerations_Template(int style_set);
const char* BoxFormat_Template(int style_set);
// After the genealogy report's format choice (registered by the reports): commands 230 to 232
// store the format and switch the window to it.
void GenReport_AfterChoice(const ViewDlgRec* record, int command);
