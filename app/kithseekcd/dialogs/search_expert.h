// The Search Expert and the copy-to-family-file dialog of the archive-CD viewer: one paged
// dialog for the search's choice of whom to look for and for the choice of the individual or
// marriage of the family file that receives a CD record.
//
// Five modes share one dialog procedure. Page 1 asks what the user wants (1052 someone of the
// family file, 1053 someone else or something new, 1054 all archives); page 2 picks an individual
// of the family file from the individuals list with its scroll-to-name field; page 3 takes a
// typed name or says what will be made. The full-text CD's Search Expert (mode 5) has only its
// free-text page, with the proximity span. The viewer's record carries what was chosen: the copy
// target individual (`advSearchPerson`) and marriage (`copyMarriage`), the query title and the
// proximity flag and span.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct KsViewRecord;

// The dialog's answers.
inline constexpr int kKsExpertCancelled = 0;
inline constexpr int kKsExpertFromFile = 1;  // someone of the family file
inline constexpr int kKsExpertNew = 2;       // someone new, or a new individual or marriage
inline constexpr int kKsExpertAllArchives = 3;
inline constexpr int kKsExpertNotInFile = 6;  // search this archive for someone not in the file

// Modes: the Search Expert, the three copy modes, and the full-text CD's Search Expert.
inline constexpr int kKsExpertSearch = 1;
inline constexpr int kKsCopyInformation = 2;
inline constexpr int kKsCopyText = 3;
inline constexpr int kKsCopyMarriage = 4;
inline constexpr int kKsExpertFreeText = 5;

// Controls.
inline constexpr int kKsExpertPicture = 1000;
inline constexpr int kKsExpertTitle = 1001;
inline constexpr int kKsExpertText1 = 1050;
inline constexpr int kKsExpertText2 = 1051;
inline constexpr int kKsExpertFirstChoice = 1052;
inline constexpr int kKsExpertSecondChoice = 1053;
inline constexpr int kKsExpertAllButton = 1054;
inline constexpr int kKsExpertListHeading = 1100;  // 1100 to 1104: the list's texts
inline constexpr int kKsExpertList = 1105;         // GVXIndCtrl
inline constexpr int kKsExpertNameLabel = 1106;    // scroll to name
inline constexpr int kKsExpertNameField = 1107;
inline constexpr int kKsExpertNewLabel = 1150;
inline constexpr int kKsExpertTyped = 1151;  // a typed name, or mode 5's free text
inline constexpr int kKsExpertStartText = 1200;
inline constexpr int kKsExpertSpanFirst = 1261;  // 1261 to 1263: the proximity span's controls
inline constexpr int kKsExpertSpan = 1263;
inline constexpr int kKsExpertSpanLast = 1263;
// Texts beside Cancel and Help, on every page, where a template has them.
inline constexpr int kKsExpertCancelSide = 1250;
inline constexpr int kKsExpertHelpSide = 1251;

// The dialog's record (kept in the dialog's window bytes); memory only.
inline constexpr std::uint16_t kKsExpertRecordSize = 557;
inline constexpr std::uint16_t kKsExpertRecordTag = 0x4C50;
inline constexpr int kKsExpertNameMax = 48;      // typed texts
inline constexpr int kKsExpertRecordName = 107;  // the CD record's name
struct KsExpertRecord {
  std::uint16_t size;
  std::uint16_t tag;
  HWND window;
  HFONT titleFont;
  HFONT bodyFont;
  KsViewRecord* viewer;
  std::uint32_t page;
  std::uint32_t mode;
  std::uint32_t individual;
  std::uint32_t result;
  char previousName[kKsExpertNameMax + 1];
  char recordName[kKsExpertRecordName + 1];
  std::uint16_t span;
};

// Strings of the dialog: the range stop of the span, the start texts and labels, the word-count
// warning and the new-marriage question.
inline constexpr unsigned kKsExpertSpanRange = 2162;
inline constexpr unsigned kKsExpertTooManyWords = 2678;
inline constexpr unsigned kKsExpertNewMarriage = 5025;
inline constexpr int kKsExpertSpanMin = 1;
inline constexpr int kKsExpertSpanMax = 99;
inline constexpr int kKsExpertSpanDefault = 5;

extern const char kKsExpertFreeTextTemplate[];  // "GVXDlgSearchExpertVUUnfielded"

// Runs the Search Expert for the viewer; answers one of the answers above.
int KsSearchExpert_Run(HWND parent, KsViewRecord* viewer);

// Runs the copy dialog of the mode (2, 3 or 4); answers 2 for any other mode without a
// dialog. The chosen individual or marriage is left in the viewer record.
int KsCopyDlg_Run(HWND parent, KsViewRecord* viewer, int mode);

// The dialog's window procedure (the dialog's record as the initial value), and the help context
// of a mode's page on a viewer of the window mode.
LRESULT KsExpert_WndProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
std::uint32_t KsExpert_HelpContext(int mode, int page, std::uint32_t window_mode);
