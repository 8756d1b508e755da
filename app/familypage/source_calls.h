// The source citation dialog and its marker, which the source tools build above this folder: the
// Family Page's Source command, the facts grids, the medical page's marks and the data-entry
// dialog's service 48 call them through this one table, which the program fills at start-up
// (FamPage_SetSourceCalls). Until it is filled the Source command beeps and a field with
// citations shows the marker text without it.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;
struct SearchContext;
struct RECT;

// The marker text of a field with citations (the string library's).
constexpr unsigned kStringCitationMarkText = 4263;

struct FamPageSourceCalls {
  // 1 when the dialog ran; 0 after a beep (no citation part, no record).
  int (*Source_Box)(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                    unsigned field, std::uint16_t value, HWND owner, HWND parent, HWND edit,
                    HWND marker, int read_only, int caller_owns_undo) = nullptr;
  // Sets the marker from the value's citations.
  void (*UpdateSourceMark)(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                           unsigned field, std::uint16_t value, HWND owner, HWND marker) = nullptr;
  // The find dialogs of the source tools: a merge of two individuals ends the frame's search, a
  // facts page keeps the search window off the field that took the focus, and a More About page
  // that cannot show a match hands it on to the Family Page.
  void (*FindDlg_Close)(SearchContext* context) = nullptr;
  void (*FindDlg_Reposition)(SearchContext* context, HWND window, const RECT* area) = nullptr;
  void (*FindDlg_RequestNext)(SearchContext* context) = nullptr;
};

void FamPage_SetSourceCalls(const FamPageSourceCalls& calls);
const FamPageSourceCalls& FamPage_SourceCalls();
// Source_Box through the table; a beep and 0 while the table is empty.
int FamPage_SourceBox(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                      unsigned field, std::uint16_t value, HWND owner, HWND parent, HWND edit,
                      HWND marker, int read_only, int caller_owns_undo);
