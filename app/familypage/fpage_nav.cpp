// Moving the Family Page with the typing: scrolling the four children rows by keys and by the
// scroll bar (the current child field is stored first), the next and previous sibling, and
// showing an individual or a marriage at a given field for other windows.
#include <algorithm>

#include "app/familypage/fpage_edit.h"
#include "app/familypage/scroll_keys.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/views/window/key_navigate.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/help.h"
#include "wrapper/message_boxes.h"

namespace {

// Turns keys, scroll bar codes and outside requests into a new firstChild or a new couple on the
// page. FamPage_OnKey and FamPage_OnScrollBar both end in FamPage_ScrollChildren, which stores the
// current child field, moves the window of four rows, refills it and adjusts the focus. Keys that
// do not scroll go on to Key_Navigate. Sibling and GoTo moves choose a person or marriage and hand
// it to FamPage_SetCurrent.
constexpr unsigned kStringNoNextSibling = 1594;
constexpr unsigned kStringNoPreviousSibling = 1595;
// The highest first row: with 96 on top, the four rows show children 96 to 99.
constexpr int kFirstChildMax = 96;

FamilyFile* file_of(const FamPageState* r) { return FamPage_File(r); }
int who_of(int id) { return FamPage_WhoOf(id); }

bool in_children(int id) { return who_of(id) > 7 && who_of(id) <= kWhoChildRow4; }

// Sets focusId at once, so code that runs next already sees the new field, while the posted
// message moves the real focus later. TRUE says that wParam is a window handle. A missing control
// changes nothing.
void focus(FamPageState* r, int id) {
  if (HWND field = GetDlgItem(r->hwndPage, id)) {
    r->focusId = id;
    PostMessage(r->hwndPage, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  }
}

}  // namespace

void FamPage_PushHistory(FamPageState* r, std::uint32_t ind, std::uint32_t mrg) {
  FrameDoc* doc = r->owner;
  if (doc == nullptr || doc->cd_tree_mode || doc->history == nullptr) return;
  HistoryEntry entry;
  entry.kind = 2;
  entry.ind = ind;
  entry.mrg = mrg;
  entry.book = 0;
  entry.item = kHistoryNoItem;
  entry.settings = View_KindToStyleSet(kViewKindFamilyPage);
  History_Push(doc, entry);
}

// Stores the current child field even when do_it is false, then without the user's involvement. If
// storing is refused it returns 1, so the key counts as used and the rows stay put.
int FamPage_ScrollChildren(FamPageState* r, int key, bool do_it, int position, bool store) {
  int step = 0;
  switch (key) {
    case 0:
      step = position - r->firstChild;
      break;
    case VK_RETURN:
    case VK_DOWN:
      step = 1;
      break;
    case VK_PRIOR:
      step = -3;
      break;
    case VK_NEXT:
      step = 3;
      break;
    case VK_END:
      step = r->childCount + 1;
      break;
    case VK_HOME:
      step = -r->firstChild;
      break;
    case VK_UP:
      step = -1;
      break;
    default:
      return 0;
  }
  const int current = r->focusId;
  const bool was_in_children = in_children(current);
  if (was_in_children && FamPage_SaveField(r, nullptr, current, do_it && store) == 0) return 1;
  const bool forward = key == VK_END || step > 0;
  if (forward) {
    // Read after the store above, because storing a typed name can add a child. Text in field 200
    // with no child behind it counts as one more.
    int n = r->childCount;
    if (who_of(current) == kWhoChildRow4 && FamPage_ChildAt(r, kWhoChildRow4) == 0 &&
        GetWindowTextLength(GetDlgItem(r->hwndPage, 200)) > 0) {
      ++n;
    }
    // Scrolling stops once the blank row after the last child is visible. With n = 5, first row 2
    // may still move to 3 (children 3, 4, 5 and a blank), but 3 may not, since 5 < 3 + 3.
    if (key != VK_END && (n < 4 || n < r->firstChild + 3 || r->firstChild > 95)) return 0;
    if (!do_it) return 1;
    int first = r->firstChild + step;
    // Pulls an overshoot back so that three children and the blank row remain: Page Down from 1
    // with n = 5 gives 4, and 5 < 6 makes it 3. End relies on this, as its step runs past the end
    // on purpose.
    if (n < first + 2) first = std::max(1, n - 2);
    first = std::min(first, kFirstChildMax);
    r->firstChild = static_cast<std::uint16_t>(first);
    FamPage_Fill(r, kFillChildren);
    if (key == VK_END) {
      focus(r, n == 0 ? 170 : n == 1 ? 180 : n == 2 ? 190 : 200);
    } else if (was_in_children && who_of(current) == kWhoChildRow4 && current != 200 &&
               r->firstChild + 2 == n) {
      // Row 4 has just become the blank row (n = 5, first row now 3), so typing starts at its
      // first field.
      focus(r, 200);
    }
  } else {
    // Step 0 also comes this way: a request for the present position returns 0 when the first row
    // is 1 and refills the rows otherwise.
    if (key != VK_HOME && r->firstChild < 2) return 0;
    if (!do_it) return 1;
    r->firstChild = static_cast<std::uint16_t>(std::max(1, r->firstChild + step));
    FamPage_Fill(r, kFillChildren);
    if (was_in_children && key == VK_HOME) focus(r, 170);
  }
  // The control may be the same but now shows another child, so the remembered text must be read
  // again; otherwise undoing the typing would bring back the previous child's text.
  if (in_children(r->focusId)) {
    HWND field = GetDlgItem(r->hwndPage, r->focusId);
    GetWindowText(field, r->textAtFocus, static_cast<int>(sizeof r->textAtFocus));
    r->focusTextLen = GetWindowTextLength(field);
  }
  FamPage_UpdateStatusBar(r, true, true);
  return 1;
}

void FamPage_OnScrollBar(FamPageState* r, int code, int position) {
  int key = 0;
  if (!FamPage_ScrollKey(code, &key)) return;
  // While the thumb is being dragged the field is stored non-interactively, so no question
  // interrupts the drag.
  FamPage_ScrollChildren(r, key, true, position, code != SB_THUMBTRACK);
}

int FamPage_OnKey(HWND page, int key, bool down) {
  FamPageState* r = FamPage_Record(page);
  if (r == nullptr) return 0;
  // A key ends help mode: the main window hears that it is left.
  if (r->owner != nullptr && r->owner->help_mode != 0) {
    r->owner->help_mode = 0;
    PostMessage(r->owner->owner, HelpMessage(), kHelpEscape, 0);
  }
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  const int id = r->focusId;
  const int who = who_of(id);
  if (!control && !shift && !alt) {
    if ((key == VK_DOWN && who == kWhoChildRow4) || (key == VK_RETURN && id == 202) ||
        (key == VK_UP && who == kWhoChildRow1)) {
      // On key up, down is false and the call tests whether the move could be made. A result of 0
      // lets the key fall through to Key_Navigate.
      if (FamPage_ScrollChildren(r, key, down, 0, true) != 0) return 1;
    } else if (key == VK_TAB && down && id == 202) {
      if (FamPage_ScrollChildren(r, VK_DOWN, true, 0, true) != 0) {
        // After the scroll, row 4 holds the next child or the blank row, so Tab continues at its
        // first field.
        focus(r, 200);
        return 1;
      }
    } else if (key == VK_PRIOR || key == VK_NEXT) {
      if (down) FamPage_ScrollChildren(r, key, true, 0, true);
      // Used up even when the rows cannot move, so Key_Navigate does not act on it as well.
      return 1;
    }
  } else if (control && !shift && !alt) {
    if (key == VK_HOME && in_children(id) && id != 170) {
      if (down) FamPage_ScrollChildren(r, VK_HOME, true, 0, true);
      return 1;
    }
    if (key == VK_END || key == VK_UP || key == VK_DOWN) {
      if (down) FamPage_ScrollChildren(r, key, true, 0, true);
      return 1;
    }
  } else if (shift && !control && !alt && key == VK_TAB && down && id == 170) {
    // Going back from the first field of row 1 leads to the last field of the previous child,
    // which the scroll brings into row 1. At the top it leads to the marriage place, or to the
    // wife's name when that is disabled.
    if (FamPage_ScrollChildren(r, VK_UP, true, 0, true) != 0) {
      focus(r, 172);
    } else if (IsWindowEnabled(GetDlgItem(page, kFpMarriagePlace))) {
      focus(r, kFpMarriagePlace);
    } else {
      focus(r, kFpWifeName);
    }
    return 1;
  }
  return Key_Navigate(page, GetDlgItem(page, id), static_cast<UINT>(key), down ? 1 : 0, 1);
}

void FamPage_Sibling(FamPageState* r, bool forward) {
  FamilyFile* file = file_of(r);
  if (file == nullptr) return;
  const int who = who_of(r->focusId);
  if (who == kWhoHusband || who == kWhoWife) {
    // An empty slot counts as having no sibling and gives the same warning.
    const std::uint32_t person = FamPage_PersonOf(r, who);
    const std::uint32_t sibling =
        person != 0 ? Ind_GetSibling(file, person, 1, forward ? 1 : 0) : 0;
    if (sibling == 0) {
      MsgBox_Warning(r->hwndPage, forward ? kStringNoNextSibling : kStringNoPreviousSibling);
      return;
    }
    FamPage_SetCurrent(r, 0, sibling, 0, false, true, 0);
    return;
  }
  FamPage_ScrollChildren(r, forward ? VK_DOWN : VK_UP, true, 0, true);
}

void FamPage_GoToIndividual(FamPageState* r, std::uint32_t code, std::uint32_t p) {
  FamilyFile* file = file_of(r);
  if (file == nullptr || p == 0) return;
  const std::uint32_t m = Ind_GetPreferredMarriage(file, p);
  // The preferred marriage decides the side; without one, sex 2 goes to the wife's side and any
  // other value to the husband's.
  const bool husband_side =
      m != 0 ? Mrg_GetHusband(file, m) == p : Ind_GetSex(file, p, IND_SEX) != 2;
  FamPage_PushHistory(r, p, m);
  int field = 101;
  switch (code) {
    case IND_DATE_0:
      field = 112;
      break;
    case IND_DATE_1:
      field = 118;
      break;
    case IND_LINE_0:
      field = 114;
      break;
    case IND_LINE_1:
      field = 120;
      break;
    default:
      break;
  }
  // The wife's fields lie at a fixed distance from the husband's, so one offset converts any field
  // chosen above.
  if (!husband_side) field += kFpWifeName - kFpHusbandName;
  FamPage_SetCurrent(r, 0, p, 0, false, true, field);
}

void FamPage_GoToMarriage(FamPageState* r, std::uint32_t code, std::uint32_t m, bool wife_side) {
  FamilyFile* file = file_of(r);
  if (file == nullptr || m == 0) return;
  int field = kFpMarriageDate;
  if (Mrg_GetHusband(file, m) != 0 && Mrg_GetWife(file, m) != 0) {
    field = wife_side ? kFpWifeName : kFpHusbandName;
  } else if (code == MRG_LINE_0) {
    field = kFpMarriagePlace;
  }
  FamPage_SetCurrent(r, m, 0, 0, false, true, field);
}
