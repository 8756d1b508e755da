// What the settings dialogs of this folder share: the property keys, the record's access to the
// view's property set, the dialog library's exports (a table the tests may replace), and the
// small control helpers of the templates.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/style_set.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/settings_dialog.h"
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
