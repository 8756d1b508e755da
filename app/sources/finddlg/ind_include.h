// The individuals-to-include dialog: the one dialog through which batch printing, the file
// merge, online publishing and the name-index search let the user choose whom an operation
// includes. Two individual lists, everybody on the left and the included group on the right,
// with buttons that include one, everybody, a person's ancestors or descendants, or whoever a
// search finds (Add Individuals on the caller's search context), and that take them out again.
//
// The dialog works with the file's temporary mark (IND_TEMP_1): every mark is cleared as it opens
// and again on OK. In batch mode it says so in its caption and refuses OK while nobody is
// included. With the undo flag it runs as one undoable step, undone on Cancel; Cancel is
// disabled for a read-only file.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/dialog.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct FrameDoc;
struct SearchContext;

constexpr std::uint16_t kIndIncTag = 0x4949;
// Template labels: the batch printing form shows "Sort order...".
constexpr std::uint32_t kIndIncTemplate = 764;
constexpr std::uint32_t kIndIncBatchTemplate = 803;
constexpr int kUndoOpIndInc = 50;

// Controls.
constexpr int kIndIncAvailable = 1001;
constexpr int kIndIncIncluded = 1002;
constexpr int kIndIncAddOne = 1010;
constexpr int kIndIncAddAll = 1011;
constexpr int kIndIncAncestors = 1012;
constexpr int kIndIncDescendants = 1013;
constexpr int kIndIncFindAdd = 1014;
constexpr int kIndIncRemoveOne = 1015;
constexpr int kIndIncRemoveAll = 1016;
constexpr int kIndIncFindRemove = 1017;
constexpr int kIndIncSortOrder = 1018;

// Strings.
constexpr unsigned kStrIndIncBatchCaption = 2353;
constexpr unsigned kStrIndIncNobody = 2419;

// The included group names no group that can be edited (neither the common group nor a multi
// group of the file).
constexpr ErrorCode kErrIndIncNoGroup = 171;

struct IndIncRequest {
  std::uint16_t tag = kIndIncTag;
  HWND dialog = nullptr;
  FrameDoc* document = nullptr;
  std::uint16_t nameDisplay = 0;
  std::uint32_t listOption = 0;
  SearchContext* search = nullptr;
  std::uint32_t group = 0;
  // The caller's settings (0 for none) and their style-set number: the included list keeps the
  // order stored there, and "Sort order..." asks for a new one.
  StyleSet settings = 0;
  int styleSet = 0;
  // The dialog's own working fields.
  HWND includedList = nullptr;
  std::uint32_t changed = 0;
  std::uint32_t busy = 0;
  std::uint32_t readOnly = 0;
  std::uint16_t counter = 0;
  std::uint32_t batch = 0;
  std::uint32_t undo = 0;
  std::uint32_t templateLabel = kIndIncTemplate;
};

// Runs the dialog: 1 after OK, 0 after Cancel. A group that names no group raises 171 and opens
// nothing.
std::uint16_t IndIncDlg_Run(HWND parent, FrameDoc* document, std::uint32_t list_option,
                            std::uint16_t name_display, SearchContext* search, std::uint32_t group,
                            int batch, int undo);
// The form for a view's settings (batch printing, publishing): as above, with the included list
// in the order the view's settings store and, in the batch form, "Sort order..." open on them.
std::uint16_t IndIncDlg_RunForSettings(HWND parent, FrameDoc* document, StyleSet settings,
                                       int style_set, SearchContext* search, std::uint32_t group,
                                       int batch, int undo);
INT_PTR IndInc_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
