// The individual list control GVXIndCtrl: the list dialogs pick individuals from, every
// individual in name-index order or the members of one individual group in the group's sort
// order, each row the formatted name (surname first), optionally with the alternate name and
// the birth date. It is a thin owner around a virtual list in index mode (vlist.h), so a list of
// any size costs one page of rows.
//
// Use: a dialog template creates the control (style LBS_NOTIFY | LBS_USETABSTOPS |
// LBS_WANTKEYBOARDINPUT besides the window bits, handed on to the inner list); the dialog calls
// IndCtrl_Setup, then IndCtrl_Refresh, then usually selects position 0 with VLM_GOTO. The
// control forwards its inner list's WM_COMMAND notifications to its parent under its own id,
// and passes on VLM_GOTO (lParam the position), VLM_GETCURRENT, VLM_REFRESH and WM_VSCROLL.
// VLM_GETTEXT sent to the control copies the row text of the record's index into the record's
// buffer (at least kVListTextMax bytes).
//
// The group operations work on the temporary mark (IND_TEMP_1): IndCtrl_ToggleMember adds or
// removes one individual, IndCtrl_CommitMarks adds or removes every marked one. After a removal
// the current row stays where it was, or becomes the last row when that position lies past the
// new end (no row in an empty list): IndCtrl_GetSelected never answers an individual outside the
// list.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "app/shell/vlist/vlist.h"
#include "app/store/style_keys.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct FamilyFile;

constexpr std::uint16_t kIndCtrlTag = 0x4C49;
// The record cannot be allocated.
constexpr ErrorCode kErrIndCtrlMemory = 614;
// option: the alternate name follows the name.
constexpr std::int32_t kIndCtrlShowAlternate = 0x7FFFFFFD;
// The style dialogs create the control with.
constexpr DWORD kIndCtrlListStyle = 0x0481;
// Sort kinds: as the individual groups' orders (kGroupByName ... kGroupStored).
constexpr std::int32_t kIndSortNameUp = 0;
constexpr std::int32_t kIndSortNameDown = 1;
constexpr std::int32_t kIndSortBirthUp = 2;
constexpr std::int32_t kIndSortBirthDown = 3;
constexpr std::int32_t kIndSortNone = 5;

// Outside strings: the row with its alternate name, the commit's shortfall warning, and the
// separator before a birth date without columns.
constexpr unsigned kStringRowWithAlternate = 2347;
constexpr unsigned kStringCommitShortfall = 2239;
constexpr unsigned kStringDateSeparator = 15500;

// Tab stops of rows in columns, in dialog units.
constexpr int kIndCtrlTabName = 162;
constexpr int kIndCtrlTabDate = 360;

struct IndCtrlRecord {
  std::uint16_t size;
  std::uint16_t tag;  // kIndCtrlTag
  std::int32_t nameField;
  std::int32_t indexView;
  std::int32_t option;
  std::int32_t rowCount;
  HWND window;
  HWND list;
  FamilyFile* file;
  std::int16_t value16;  // kept for the dialog; the control does not use it
  StyleSet styleSet;
  std::uint32_t group;
  std::int32_t sortKind;
  std::int32_t showDates;
  std::int32_t tabbed;
  // The row text the inner list copies at once.
  char rowText[kVListTextMax];
};

// Start-up: registers "VList", then the control's class; shutdown: both go.
ATOM IndCtrl_RegisterClass();
void IndCtrl_UnregisterClass();
LRESULT IndCtrl_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The control's record, or null for another window.
IndCtrlRecord* IndCtrl_Record(HWND control);

void IndCtrl_Setup(HWND control, std::int32_t nameField, std::int32_t indexView,
                   std::int32_t option, FamilyFile* file, std::int16_t value16, std::uint32_t group,
                   StyleSet styleSet, std::int32_t showDates, std::int32_t tabbed);
void IndCtrl_Refresh(HWND control, int alternateKeys);
std::int32_t IndCtrl_GetCount(HWND control);
// 0 when no row is current.
std::uint32_t IndCtrl_GetSelected(HWND control);
std::int32_t IndCtrl_GetSortKind(HWND control);
void IndCtrl_SetSortKind(HWND control, std::int32_t kind);
std::int32_t IndCtrl_Resort(HWND control, std::uint32_t individual);
void IndCtrl_MarkMembers(HWND control);
// 1 when an individual to be added was already a member, else 0.
int IndCtrl_ToggleMember(HWND control, std::uint32_t individual, int add, std::int32_t* position,
                         int noRefresh);
// 0 after the shortfall warning, else 1. The individual is the caller's selection (unused).
int IndCtrl_CommitMarks(HWND control, int add, std::uint32_t individual, std::int32_t* result);
// The row text of position p into the record's row buffer; the individual shown there (0 past
// the end).
std::uint32_t IndCtrl_RowText(IndCtrlRecord* rec, std::int32_t p);
