// System information: the facts the System Information dialog of the Help menu shows (template
// "IDD_SYSTEM_INFO" of the program, resources/gvx/system_info.rc), the tools of its Run list,
// and the group of facts recorded once per start when usage recording is on (usage.h).
//
// The dialog procedure, at initialisation, puts the text of each row of SysInfo_Rows in the
// row's control and the texts of SysInfo_RunEntries in the Run list (the first selected); when
// an entry is chosen (selection change or double click) it calls SysInfo_RunEntry; OK and
// Cancel end it with OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// Controls of IDD_SYSTEM_INFO that receive a fact.
constexpr int kSysInfoVersion = 1101;
constexpr int kSysInfoProgramFolder = 1102;
constexpr int kSysInfoSaveFolder = 1103;
constexpr int kSysInfoSaveFree = 1104;
constexpr int kSysInfoTempFolder = 1105;
constexpr int kSysInfoTempFree = 1106;
constexpr int kSysInfoMemory = 1107;
constexpr int kSysInfoPlatform = 1108;
constexpr int kSysInfoPlatformVersion = 1109;
constexpr int kSysInfoConfigFolder = 1110;
constexpr int kSysInfoPrinter = 1111;
constexpr int kSysInfoVideoDriver = 1112;
constexpr int kSysInfoVideoDescription = 1113;
constexpr int kSysInfoLanguage = 1114;
constexpr int kSysInfoCountry = 1115;
constexpr int kSysInfoColors = 1116;
constexpr int kSysInfoResolution = 1117;
constexpr int kSysInfoProcessor = 1118;
constexpr int kSysInfoRunList = 1120;
constexpr int kSysInfoHelpId = 7501;

// The texts the caller gives the dialog.
struct SysInfoInit {
  const char* version = "";
  const char* program_folder = "";
  const char* save_folder = "";
  const char* printer_name = "";
  const char* printer_driver = "";
  const char* printer_port = "";
};

struct SysInfoRow {
  int control;
  std::string text;
};

// What the display knows of the screen: by default the display backend and a screen context;
// tests may install another answer.
struct SysInfoDisplay {
  std::string driver;       // the display backend
  std::string description;  // what it shows on (the X display's name...)
  int planes = 0;
  int bits_per_pixel = 0;
  int palette_size = 0;  // 0: not a palette device
  int width = 0;
  int height = 0;
};
using SysInfoDisplayFn = bool (*)(SysInfoDisplay* out);
SysInfoDisplayFn SysInfo_SetDisplayFacts(SysInfoDisplayFn fn);

// The system's temporary folder (with its trailing '/'), cut to the buffer; returns its length.
int SysInfo_GetTempDir(char* buffer, WORD length);
// Colours of a device: 2^b for b, the larger of the planes and the bits per pixel, below 25,
// else 16,777,216; a larger palette wins; 0 becomes 16,777,216.
unsigned long SysInfo_ColorCount(int planes, int bits_per_pixel, int palette_size);
// The colours of a device by SysInfo_ColorCount, its palette counted only when the device is a
// palette device.
unsigned long SysInfo_GetNumColors(HDC dc);
// A number with a comma every three digits from the right ("1,234,567").
std::string SysInfo_FormatThousands(std::uint64_t n);
// The dialog's facts, one row per control.
std::vector<SysInfoRow> SysInfo_Rows(const SysInfoInit& init);

// The Run list: tools of this system, each a fixed program started with a fixed argument
// vector (the desktop's opener on the root folder, on a text file of the program folder).
std::vector<std::string> SysInfo_RunEntries();
// Starts entry `index`; on failure shows a warning box captioned with string 16112 (16113 out
// of memory, 16114 not found, 16115 any other failure). 1 when it started.
int SysInfo_RunEntry(HWND owner, int index);

// Records the usage group "System Info": "Printer Driver", "Num Colors", "Display Resolution",
// "Processor". Nothing happens while usage recording is off.
int AQSysInfo();
