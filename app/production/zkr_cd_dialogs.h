// The operator dialogs of a CD run: the run's options (which processing steps and reports it
// performs, with the preliminary and production presets, and a one-line description of a set),
// the CD number dialog (the volume a run works on) and two open-file pickers (a list file, or
// the folder of a family file). Each runs modally on the program's dialog class; the templates
// ZKRDlgCDOptions and ZKRDlgCDNum are the host program's (resources/zkrstage/cd_dialogs.rc).
#pragma once

#include <cstdint>

#include "platform/win/types.h"

constexpr int kCdOptionCount = 11;
// The options in the order of the dialog's switches 200-210.
enum CdOption : int {
  kCdBogonRejection = 0,
  kCdSanityRejection = 1,
  kCdDateEstimation = 2,
  kCdDataStandardization = 3,
  kCdCollection = 4,
  kCdSubmitterVerification = 5,
  kCdBogonDetection = 6,
  kCdBogonTriggerWords = 7,
  kCdStandardsChanges = 8,
  kCdApproximateLocations = 9,
  kCdFormatConversion = 10,
};

struct CdOptions {
  std::int32_t flags[kCdOptionCount] = {};  // 1 = on
};

constexpr int kCdOptionsFirstSwitch = 200;
constexpr int kCdOptionsPreliminary = 300;
constexpr int kCdOptionsProduction = 301;
constexpr int kCdNumEdit = 200;
constexpr int kCdNumVersion = 201;
constexpr int kCdNumTextMax = 512;
constexpr long kCdNumberMax = 9999;

constexpr unsigned kZkrTextVersion = 9000;  // two parts of the version: 9768, 9769
constexpr unsigned kZkrTextVersionMajor = 9768;
constexpr unsigned kZkrTextVersionMinor = 9769;
constexpr unsigned kZkrTextCdNumberRange = 9784;  // with the highest number

// Appends the version (text 9000 formatted with the two texts given) to a dialog control's text.
void Zkr_AppendVersionText(HWND dialog, int control, unsigned major_text, unsigned minor_text);

// 1 when OK was pressed (the switches copied into *options), 0 otherwise.
int CdOptionsDlg_Run(HWND parent, CdOptions* options);
// The one-line description of a set of options into text (kZkrTextSize bytes); null text: null.
char* CdOptions_Describe(const CdOptions& options, char* text);

// 1 when Start was pressed (the number, 1..9999, in *volume), 0 otherwise. A caption that is null
// or empty keeps the template's; a *volume other than 0 starts the edit box.
int CdNumDlg_Run(HWND parent, const char* caption, long* volume);

// The system's open-file dialog. The filter's last character separates its pairs (every
// occurrence becomes a NUL). PickList: *path (kZkrPathSize bytes) starts it (its folder and
// name, "*.LST" for no name) and receives the chosen file's full path. PickFolder: *folder's
// folder part starts it, the name box reads "*.GVX", and *folder receives the folder of the file
// chosen, with its trailing '/'. 1 on OK, else 0 and nothing changed.
int CdFile_PickList(HWND owner, const char* title, const char* filter, char* path);
int CdFile_PickFolder(HWND owner, const char* title, const char* filter, char* folder);
