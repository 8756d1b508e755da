// The Family File Statistics dialog of the Help menu ("GVXDlgStatus"): the cheap figures of the
// open family file at once, the marriages and the average lifespan while it opens, and the
// number of different surnames only when the user asks, as that pass can be slow on large
// files. The figures are gathered by functions of their own so that the bench and the tests can
// time and check them without the dialog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

constexpr std::uint16_t kFileStatusMagic = 0x5353;

// Controls of GVXDlgStatus.
constexpr int kStatusName = 1008;
constexpr int kStatusSize = 1007;
constexpr int kStatusIndividuals = 1006;
constexpr int kStatusMarriages = 1016;
constexpr int kStatusLifespan = 1017;
constexpr int kStatusEarliestDate = 1012;
constexpr int kStatusEarliestName = 1013;
constexpr int kStatusTextRecords = 1010;
constexpr int kStatusGenerations = 1014;
constexpr int kStatusSurnames = 1015;
constexpr int kStatusCalcGenerations = 1018;
constexpr int kStatusCalcSurnames = 1019;

struct FileStatusRecord {
  std::uint16_t magic = kFileStatusMagic;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
  std::string name;
  std::string size;
  std::string individuals;
  std::string text_records;
  std::string earliest_date;
  std::string earliest_name;
  std::string marriages;
  std::string lifespan;
  std::string generations;
  std::string surnames;
  // Counts the most generations of the file's trees (the tree charts' counting build); without
  // it the figure cannot be asked for.
  std::uint32_t (*count_generations)(FamilyFile* file) = nullptr;
};

// "%lu KB" of the size in whole kilobytes, truncated.
std::string FileStatus_SizeText(std::uint64_t bytes);
// The whole months from birth to death as the average counts them (a date without month taken
// as January 1, one without day as the first of its month), or -1 when the pair does not count:
// either date without a year, or the death before the birth.
int FileStatus_LifespanMonths(PackedDate birth, PackedDate death);
// An average in months as years and months.
std::string FileStatus_LifespanText(long months);

// The earliest birth with a year: its individual (0 for none).
std::uint32_t FileStatus_EarliestBirth(FamilyFile* file);
std::uint32_t FileStatus_CountMarriages(FamilyFile* file);
// The average in months over the individuals that count; -1 when none does.
long FileStatus_AverageLifespan(FamilyFile* file);
// Different non-empty surnames under the name lists' comparison.
std::uint32_t FileStatus_CountSurnames(FamilyFile* file);

// Every figure but the two computed on request; with no file, string 16122 in their places.
void FileStatus_Gather(FamilyFile* file, const char* path, const char* display_name,
                       FileStatusRecord& record);

LRESULT FileStatus_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Gathers the figures under the wait cursor and runs the dialog modally over main_window;
// count_generations gives the generations figure when asked for.
void FileStatus_Box(HWND main_window, FamilyFile* file, const char* folder, const char* path,
                    const char* display_name,
                    std::uint32_t (*count_generations)(FamilyFile* file) = nullptr);

// The System Information dialog: the program folder, the family file's folder and the printer
// saved in the current view's settings, else the default printer.
void SysInfo_Box(HWND main_window, FamilyFile* file, int view_kind, const char* folder);
struct SysInfoPrinter {
  std::string device;
  std::string driver;
  std::string port;
};
SysInfoPrinter SysInfo_Printer(FamilyFile* file, int view_kind);
