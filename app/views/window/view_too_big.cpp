// The dialog that tells the user a layout is too large for the printer or the page, and asks
// what to do about it.
#include <initializer_list>

#include "app/shell/view_kind_ids.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/wait_box.h"

namespace {

constexpr const char* kReportTruncated = "GVXDLGVIEWTOOBIG4";
constexpr const char* kTreeTooLarge = "GVXDLGVIEWTOOBIG5";
constexpr const char* kLayoutTooLarge = "GVXDLGVIEWTOOBIG6";

constexpr int kButtonUndo = 100;
constexpr int kButtonOk = 101;
constexpr int kButtonOther = 102;
constexpr int kButtonReduceItems = 103;
constexpr int kButtonCustomTree = 104;
constexpr int kButtonChangeFont = 105;

// One row ties a button's control id to the answer it gives. The dialog procedure reads the table
// both ways: to grey buttons when the dialog opens and to turn a click into the dialog's result.
struct Button {
  int id;
  int answer;
};
constexpr Button kButtons[] = {
    {kButtonUndo, kTooBigUndo},
    {kButtonOk, kTooBigOk},
    {kButtonOther, kTooBigOther},
    {kButtonReduceItems, kTooBigReduceItems},
    {kButtonChangeFont, kTooBigChangeFont},
    {kButtonCustomTree, kTooBigCustomTree},
};
// A dialog's answer when the user cancels: never a remedy bit.
constexpr INT_PTR kCancelled = 1000;

// Any answer leaves through EndDialog and comes back to show as the result of GvxDlg_Box.
// WM_INITDIALOG carries the remedies word in its lParam, as show handed it over.
INT_PTR too_big_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const int remedies = static_cast<int>(lparam);
      // Without remedies every button stays; otherwise only the remedies the caller can carry
      // out are offered.
      if (remedies != 0) {
        // OK and Other are skipped, so the dialog can still be answered when no remedy fits. The
        // three templates need not hold each button, hence the null test.
        for (const Button& b : kButtons) {
          if (b.answer == kTooBigOk || b.answer == kTooBigOther) continue;
          if (HWND item = GetDlgItem(dialog, b.id)) EnableWindow(item, (remedies & b.answer) != 0);
        }
      }
      if (GetDlgItem(dialog, kButtonCustomTree) != nullptr &&
          GetDlgItem(dialog, kButtonChangeFont) != nullptr) {
        SetWindowText(dialog, Gvx_GetAppName());
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDCANCEL) {
        EndDialog(dialog, kCancelled);
        return TRUE;
      }
      for (const Button& b : kButtons) {
        if (b.id == id) {
          EndDialog(dialog, b.answer);
          return TRUE;
        }
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Cancel does not come back as an answer but is raised as kErrCancelled. Raised during a build, it
// reaches View_Rebuild, which puts the view into the busy state.
int show(HWND window, const char* name, int remedies) {
  const INT_PTR answer = GvxDlg_Box(name, window, nullptr, too_big_proc, remedies);
  if (answer == kCancelled) Error(kErrCancelled, 0);
  return static_cast<int>(answer);
}

bool is_one_of(int value, std::initializer_list<int> values) {
  for (int v : values) {
    if (v == value) return true;
  }
  return false;
}

}  // namespace

// While no wait box range is active the view's kind is looked at first, and only what it leaves
// open is settled by the remedies. A descendant tree without pages gets kTooBigOther with no
// dialog, while an ancestor tree without pages falls through to the tests below.
int ViewTooBig_Dialog(HWND window, int remedies, int kind) {
  if (WaitBox_ActiveRanges() == 0) {
    const ViewState* view = View_GetState(window);
    const bool paged = view != nullptr && view->pageMode != 0;
    if ((kind == kViewKindAncestorTree || kind == kViewKindDescendantTree ||
         kind == kViewKindStandardPedigree) &&
        paged) {
      return show(window, kLayoutTooLarge, remedies);
    }
    if (kind == kViewKindDescendantTree) return kTooBigOther;
    if (kind == kViewKindCustomListReport) return kTooBigOk;
  }
  // From here the remedies word is compared as a whole, not bit by bit. So 9 opens the tree dialog
  // and 24 the layout dialog, while an unlisted combination such as 16 is returned unchanged
  // without asking.
  if (remedies == 2) return show(window, kReportTruncated, remedies);
  if (remedies == 3) return kTooBigOk;
  if (is_one_of(remedies, {4, 5, 12, 13})) return kTooBigOther;
  if (is_one_of(remedies, {8, 9, 64, 65, 72, 73})) return show(window, kTreeTooLarge, remedies);
  if (is_one_of(remedies, {24, 25, 88, 89})) return show(window, kLayoutTooLarge, remedies);
  return remedies;
}
