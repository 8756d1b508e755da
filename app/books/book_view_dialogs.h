// The saved-view dialogs. A saved view is a chart or report view kept, with its settings, as an
// item of the saved-view book. Two templates share one dialog procedure:
// - "GVXSaveView" (Save View As): the user names the view being saved; a simple combo box lists
//   the names in use. With a name buffer it only asks for a name (the Copy button's use).
// - "GVXEditSavedView" (Open Saved View): the user picks a saved view to open, copies one under
//   a new name or deletes one. Everything done in it is one undo step (operation 63), which
//   Cancel undoes; Close keeps it.
// Both end with result 0; the request says what happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct FamilyFile;
struct SaveViewRequest;

// Controls.
constexpr int kSavedViewList = 1004;
constexpr int kSavedViewCombo = 1005;
constexpr int kSavedViewLabel = 1007;
constexpr int kSavedViewOpen = 1001;
constexpr int kSavedViewCopy = 1002;
constexpr int kSavedViewDelete = 1003;
constexpr int kSavedViewHelpContext = 7501;

// The longest name the dialogs take, and the part of a name kept before " n".
constexpr std::size_t kSavedViewNameMax = 128;
constexpr int kSavedViewNameRoom = 123;
constexpr int kUndoOpSavedViews = 63;

// Messages.
constexpr unsigned kMsgSavedViewNameUsed = 4500;
constexpr unsigned kMsgSavedViewNoName = 4502;
constexpr unsigned kMsgSavedViewsFull = 4503;
constexpr unsigned kMsgSavedViewNoSelection = 4505;
constexpr unsigned kMsgSavedViewOnScreen = 2890;
constexpr unsigned kMsgSavedViewDeleteAsk = 2891;

LRESULT SavedView_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void SavedView_FillList(HWND dialog, FamilyFile* file);
void SavedView_UpdateButtons(HWND dialog, FamilyFile* file);

// The name proposed for a view: base when it is not listed, else "base n" for the first n = 1,
// 2, ... that is not, with at most 123 characters of base. Control characters become spaces.
template <typename Listed>
std::string SavedView_ProposeName(const std::string& base, Listed listed);

// Save View As on the frame's current view (with request.name == null) and Open Saved View.
void Book_SaveViewDialog(HWND frame, SaveViewRequest& request);
void Book_EditSavedViewDialog(HWND frame, SaveViewRequest& request);
// The name dialog alone: the name typed into name (at most 128 characters), false when the user
// cancelled. book and slot name the saved view the name is for.
bool Book_AskSavedViewName(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                           char* name, std::size_t size);

// A name as it may be stored: control characters become spaces, and at most 128 characters.
inline std::string SavedView_CleanName(const std::string& name) {
  std::string clean = name;
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  if (clean.size() > kSavedViewNameMax) clean.resize(kSavedViewNameMax);
  return clean;
}

template <typename Listed>
std::string SavedView_ProposeName(const std::string& base, Listed listed) {
  const std::string clean = SavedView_CleanName(base);
  if (!listed(clean)) return clean;
  const std::string head = clean.substr(0, kSavedViewNameRoom);
  for (int n = 1;; ++n) {
    std::string candidate = head + " " + std::to_string(n);
    if (!listed(candidate)) return candidate;
  }
}
