// Go To on an archive CD: the user picks a volume (one level) or a section and a chapter (two
// levels) from the CD's volume-index tree, types a page number and the viewer lands on that page.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct KsViewRecord;

inline constexpr char kKsGoToTemplate[] = "GVXDlgKSGoTo";
inline constexpr char kKsGoToTemplate2[] = "GVXDlgKSGoTo2";

// Controls of both templates.
inline constexpr int kKsGoToPrompt = 100;
inline constexpr int kKsGoToCaption1 = 101;
inline constexpr int kKsGoToList1 = 102;
inline constexpr int kKsGoToCaption2 = 103;
inline constexpr int kKsGoToList2 = 104;
inline constexpr int kKsGoToPage = 105;

// No page of that number in the chosen volume or chapter.
inline constexpr unsigned kKsStringNoSuchPage = 5036;
// The page number's edit takes this many characters.
inline constexpr int kKsGoToPageChars = 29;

// The dialog's record, kept in its window bytes.
struct KsGoToRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  KsViewRecord* viewer = nullptr;
  KsViewRecord* viewer2 = nullptr;
  std::int32_t* field = nullptr;  // in: the start entry's field; out: the chosen page's
  std::int32_t* entry = nullptr;  // in: the start entry; out: the chosen page
  std::int32_t parent = -1;       // the record whose children fill the first list
};
inline constexpr std::uint16_t kKsGoToTag = 0x4446;

// The Go To command (130) of the viewer: the dialog from the current pane's position, then the
// landing on the chosen page.
void KsView_GoTo(KsViewRecord* record);

// Runs the dialog: 1 on OK with the chosen field and entry written back, 0 on Cancel (also for
// a CD that does not offer Go To, KsView_GoToOffered).
int KsGoTo_Run(HWND window, KsViewRecord* record, std::int32_t* field_in_out,
               std::int32_t* entry_in_out);

LRESULT KsGoTo_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void KsGoTo_Init(HWND dialog, KsGoToRecord* data);
void KsGoTo_Command(HWND dialog, KsGoToRecord* data, WPARAM wparam);

// Fills a level list with the listed children of the parent; the list index of select_record,
// -1 when it is not listed.
int KsGoTo_FillLevel(HWND dialog, KsViewRecord* record, int list_id, std::int32_t parent_record,
                     std::int32_t select_record);
// The child record behind a list index of a level list filled from the parent, -1 beyond the
// listed children.
std::int32_t KsGoTo_LevelRecord(HWND dialog, KsViewRecord* record, int list_index,
                                std::int32_t parent_record);
