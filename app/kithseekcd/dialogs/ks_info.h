// What the viewer tells about a CD's entries: More About, the descriptive text a CD's template
// attaches to an entry (with the archive information of the CD's product), and the record-text
// dialog, the whole text of an index-list entry that was cut, with Next, Previous and Print.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct AdbText;
struct KsIndexList;
struct KsViewRecord;

inline constexpr char kKsMoreAboutTemplate[] = "GVXDlgKSMoreAbout";
inline constexpr char kKsEllipsesTemplate[] = "GVXDlgEllipses";

inline constexpr int kKsInfoText = 200;
inline constexpr int kKsMoreAboutArchive = 202;  // "&Archive info..."
inline constexpr int kKsEllipsesNext = 203;
inline constexpr int kKsEllipsesPrevious = 204;
inline constexpr int kKsEllipsesPrint = 205;

inline constexpr unsigned kKsStringMoreAbout = 2696;
inline constexpr unsigned kKsStringRecordTitled = 5024;
inline constexpr unsigned kKsStringRecordUntitled = 5041;
inline constexpr unsigned kKsStringRecordText = 5042;
inline constexpr unsigned kKsStringInsertIndexCd = 214;

struct KsMoreAboutRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  KsViewRecord* viewer = nullptr;
  std::int32_t entry = -1;
  std::int32_t field = -1;
};

struct KsEllipsesRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  KsViewRecord* viewer = nullptr;
  AdbText* title = nullptr;
  AdbText* body = nullptr;
  KsIndexList* list = nullptr;
  HWND listWindow = nullptr;
};
inline constexpr std::uint16_t kKsInfoTag = 0x4446;

// Runs More About for the entry of the field, then updates the window.
void KsMoreAbout_Show(HWND window, KsViewRecord* record, std::int32_t entry, std::int32_t field);
// Opens a help topic of the name-index CD's help pages, asking for that CD (message 214, OK and
// Cancel) until it is found or the user cancels.
void KsDlg_ShowCdHelp(HWND owner, KsViewRecord* record, std::uint32_t topic);
// The help topic of a product's archive information: the product + 1000, 111 and 112 answered
// as 110.
std::uint32_t KsMoreAbout_ArchiveTopic(unsigned long product);
// Runs the record-text dialog over the list's current entry.
void KsEllipses_Show(HWND window, KsViewRecord* record, KsIndexList* list, AdbText* title,
                     AdbText* body);

LRESULT KsMoreAbout_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT KsEllipses_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
