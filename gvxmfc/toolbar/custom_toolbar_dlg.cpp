// The Customize Toolbar dialog. The available list shows every definition not on the toolbar in
// definition order; the toolbar list shows the toolbar's ids in order. An available item whose
// name matches no definition adds nothing (never an id of -1, which would end the toolbar).
#include "gvxmfc/toolbar/custom_toolbar_dlg.h"

#include <cstring>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "platform/mfc/app.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_view.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// Edits a ToolbarCustomizeRec through two lists, with the record as the one source of truth. A
// button handler reads the selected row, changes the record through toolbar_edit, then has
// ShowToolbar and ShowAvailable rebuild both lists from it, so the lists hold no state of their
// own beyond the selection. Clicking in one list rebuilds the other, which drops its selection and
// leaves one side active at a time. OnInitDialog creates the two image lists the rebuilds fill,
// and the closing paths run DestroyImages before the base class ends the dialog.
constexpr int kIdAvailable = 1099;
constexpr int kIdToolbar = 1100;
// The ids from Add to Move Down must stay consecutive, because loops run from kIdAdd to
// kIdMoveDown to disable the four buttons together.
constexpr int kIdAdd = 1101;
constexpr int kIdRemove = 1102;
constexpr int kIdMoveUp = 1103;
constexpr int kIdMoveDown = 1104;
constexpr int kIdDefaults = 3;
constexpr int kIdHelp = 9;
constexpr LPARAM kHelpToolbar = 19750000;
constexpr UINT kStrNoButtons = 1184;
constexpr UINT kStrToolbar = 1185;
constexpr UINT kStrNotFound = 1191;
// One less than the 25 slots of the record's arrays, so a full list still has a place for its
// closing -1.
constexpr int kMaxButtons = 24;
constexpr int kPicture = 29;

// The name as the record holds it: at most 49 characters, whatever the caller left after them.
std::string name_of(const ToolbarButtonDef& def) {
  // The length is capped at 49, so a name array without a terminator is not read past its end.
  return std::string(def.name, strnlen(def.name, sizeof def.name - 1));
}

// Looks up by command id, where toolbar_edit::Find looks up by name. Null means the toolbar holds
// an id that no definition carries, so callers must check.
const ToolbarButtonDef* definition(const ToolbarCustomizeRec& rec, std::int32_t command) {
  for (int i = 0; i < kMaxButtons && rec.buttons[i].command != -1; ++i) {
    if (rec.buttons[i].command == command) return &rec.buttons[i];
  }
  return nullptr;
}

}  // namespace

namespace toolbar_edit {
// Stops at 24 even when no -1 is found, so the result is a valid index into the 25-slot array, and
// the other edits rely on that to write at position n.
int Count(const ToolbarCustomizeRec& rec) {
  int n = 0;
  while (n < kMaxButtons && rec.toolbar[n] != -1) ++n;
  return n;
}
bool OnToolbar(const ToolbarCustomizeRec& rec, std::int32_t command) {
  const int n = Count(rec);
  for (int i = 0; i < n; ++i) {
    if (rec.toolbar[i] == command) return true;
  }
  return false;
}
const ToolbarButtonDef* Find(const ToolbarCustomizeRec& rec, const std::string& name) {
  for (int i = 0; i < kMaxButtons && rec.buttons[i].command != -1; ++i) {
    if (name_of(rec.buttons[i]) == name) return &rec.buttons[i];
  }
  return nullptr;
}
bool Append(ToolbarCustomizeRec& rec, std::int32_t command) {
  const int n = Count(rec);
  // A command of -1 is refused because Count would take it for the end. With n at most 23 here,
  // the terminator written below lands in slot 24 at the latest.
  if (n >= kMaxButtons || command == -1) return false;
  rec.toolbar[n] = command;
  rec.toolbar[n + 1] = -1;
  return true;
}
bool Remove(ToolbarCustomizeRec& rec, int index) {
  const int n = Count(rec);
  if (index < 0 || index >= n) return false;
  // The last pass copies the old -1 down from position n. Removing index 1 from {101, 100, 102,
  // -1} gives {101, 102, -1}, and the line below sets the vacated slot 3 to -1 as well.
  for (int i = index; i < n; ++i) rec.toolbar[i] = rec.toolbar[i + 1];
  rec.toolbar[n] = -1;
  return true;
}
bool Move(ToolbarCustomizeRec& rec, int index, int step) {
  const int n = Count(rec);
  const int other = index + step;
  // Both places must lie below n, otherwise the swap could carry the -1 into the middle and cut
  // the toolbar short. With three buttons, index 2 and step 1 give other = 3, which is refused.
  if (index < 0 || index >= n || other < 0 || other >= n) return false;
  std::swap(rec.toolbar[index], rec.toolbar[other]);
  return true;
}
}  // namespace toolbar_edit

BEGIN_MESSAGE_MAP(CCustomTlbrDlg, CDialog)
ON_NOTIFY(NM_CLICK, kIdAvailable, &CCustomTlbrDlg::OnClickAvailable)
ON_NOTIFY(NM_CLICK, kIdToolbar, &CCustomTlbrDlg::OnClickToolbar)
ON_BN_CLICKED(kIdAdd, &CCustomTlbrDlg::OnAdd)
ON_BN_CLICKED(kIdRemove, &CCustomTlbrDlg::OnRemove)
ON_BN_CLICKED(kIdMoveUp, &CCustomTlbrDlg::OnMoveUp)
ON_BN_CLICKED(kIdMoveDown, &CCustomTlbrDlg::OnMoveDown)
ON_BN_CLICKED(kIdDefaults, &CCustomTlbrDlg::OnDefaults)
ON_BN_CLICKED(kIdHelp, &CCustomTlbrDlg::OnHelp)
ON_WM_CLOSE()
END_MESSAGE_MAP()

void CCustomTlbrDlg::Enable(int id, bool on) const {
  ::EnableWindow(::GetDlgItem(m_hWnd, id), on ? TRUE : FALSE);
}

// Asks for the first selected item, starting before the first row. The answer is -1 when nothing
// is selected.
int CCustomTlbrDlg::Selected(int list) const {
  return static_cast<int>(
      SendDlgItemMessage(m_hWnd, list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Rebuilds the toolbar list from the record and marks the row `selected` with `state`. Passing -1,
// 0, 0 leaves no row marked. The Move buttons are updated only when a row is given together with a
// non-zero state, so other callers set them themselves.
void CCustomTlbrDlg::ShowToolbar(int selected, UINT state, UINT mask) {
  HWND list = ::GetDlgItem(m_hWnd, kIdToolbar);
  // Emptied first so that the images added below are numbered from 0 again, in step with the rows.
  ImageList_RemoveAll(toolbar_images_);
  const int n = toolbar_edit::Count(*m_rec);
  for (int i = 0; i < n; ++i) {
    const ToolbarButtonDef* def = definition(*m_rec, m_rec->toolbar[i]);
    ImageList_AddMasked(toolbar_images_,
                        def != nullptr ? static_cast<HBITMAP>(def->bitmap) : nullptr, CLR_DEFAULT);
  }
  ::SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  ::SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(toolbar_images_));
  // A selection just past the end falls back to the last row: selected = 2 with n = 2 marks row 1.
  const int marked = selected == n ? n - 1 : selected;
  for (int i = 0; i < n; ++i) {
    const ToolbarButtonDef* def = definition(*m_rec, m_rec->toolbar[i]);
    // An id without a definition still gets a row, with empty text, so that row numbers keep
    // matching indexes into m_rec->toolbar, which Remove and Move depend on.
    std::string name = def != nullptr ? name_of(*def) : std::string();
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    item.iItem = i;
    item.pszText = name.data();
    item.iImage = i;
    item.state = i == marked ? state : 0;
    item.stateMask = mask;
    ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  if (marked >= 0) ::SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(marked), FALSE);
  if (selected != -1 && state != 0) {
    Enable(kIdMoveUp, marked > 0);
    Enable(kIdMoveDown, marked >= 0 && marked < n - 1);
  }
}

// Rebuilds the available list, skipping what is on the toolbar. `selected` is a row to mark
// afterwards, or -1 for none.
void CCustomTlbrDlg::ShowAvailable(int selected) {
  HWND list = ::GetDlgItem(m_hWnd, kIdAvailable);
  ::SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  ImageList_RemoveAll(available_images_);
  int count = 0;
  for (int i = 0; i < kMaxButtons && m_rec->buttons[i].command != -1; ++i) {
    const ToolbarButtonDef& def = m_rec->buttons[i];
    if (toolbar_edit::OnToolbar(*m_rec, def.command)) continue;
    const int image =
        ImageList_AddMasked(available_images_, static_cast<HBITMAP>(def.bitmap), CLR_DEFAULT);
    std::string name = name_of(def);
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // Rows are counted apart from i because skipped definitions leave gaps. With definitions 100
    // to 104 and a toolbar of 100 and 102, the rows 0, 1, 2 are 101, 103, 104.
    item.iItem = count++;
    item.pszText = name.data();
    item.iImage = image;
    ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  ::SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(available_images_));
  if (selected != -1 && count > 0) {
    // After the last row has been added to the toolbar, the old row number equals count, so the
    // new last row is marked instead.
    const int at = selected >= count ? count - 1 : selected;
    LVITEM item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED;
    item.state = item.stateMask;
    ::SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    ::SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(at), FALSE);
  }
}

BOOL CCustomTlbrDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  available_images_ = ImageList_Create(kPicture, kPicture, ILC_COLOR8 | ILC_MASK, 0, 25);
  toolbar_images_ = ImageList_Create(kPicture, kPicture, ILC_COLOR8 | ILC_MASK, 0, 25);
  // m_rec has to be set before the dialog runs. With a null record both lists stay empty.
  if (m_rec != nullptr) {
    ShowToolbar(-1, 0, 0);
    ShowAvailable(-1);
  }
  for (int id = kIdAdd; id <= kIdMoveDown; ++id) Enable(id, false);
  return TRUE;
}

void CCustomTlbrDlg::OnClickAvailable(NMHDR*, LRESULT*) {
  Enable(kIdRemove, false);
  Enable(kIdMoveUp, false);
  Enable(kIdMoveDown, false);
  const int at = Selected(kIdAvailable);
  if (at != -1) {
    // Rebuilding without a mark clears the selection in the toolbar list.
    ShowToolbar(-1, 0, 0);
    LVITEM item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = item.stateMask;
    SendDlgItemMessage(m_hWnd, kIdAvailable, LVM_SETITEMSTATE, static_cast<WPARAM>(at),
                       reinterpret_cast<LPARAM>(&item));
  }
  Enable(kIdAdd, at != -1);
}

void CCustomTlbrDlg::OnClickToolbar(NMHDR*, LRESULT*) {
  const int at = Selected(kIdToolbar);
  if (at == -1) {
    for (int id = kIdAdd; id <= kIdMoveDown; ++id) Enable(id, false);
    return;
  }
  Enable(kIdRemove, true);
  Enable(kIdAdd, false);
  Enable(kIdMoveUp, at != 0);
  Enable(kIdMoveDown, at != toolbar_edit::Count(*m_rec) - 1);
  // Rebuilding the available list clears its selection, the counterpart of what OnClickAvailable
  // does.
  ShowAvailable(-1);
  LVITEM item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = item.stateMask;
  SendDlgItemMessage(m_hWnd, kIdToolbar, LVM_SETITEMSTATE, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(&item));
}

// Goes from the selected row to a definition by the row's text, since a row number is not an index
// into the definitions.
void CCustomTlbrDlg::OnAdd() {
  const int at = Selected(kIdAvailable);
  if (at == -1 || m_rec == nullptr) return;
  char text[64] = {};
  LVITEM item{};
  item.iSubItem = 0;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendDlgItemMessage(m_hWnd, kIdAvailable, LVM_GETITEMTEXT, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(&item));
  const ToolbarButtonDef* def = toolbar_edit::Find(*m_rec, text);
  if (def == nullptr) {
    MessageBox(AfxLoadString(kStrNotFound).c_str(), AfxLoadString(kStrProductName).c_str(),
               MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!toolbar_edit::Append(*m_rec, def->command)) return;
  const int n = toolbar_edit::Count(*m_rec);
  // State 0 leaves the appended button unselected and the Move buttons as they were.
  ShowToolbar(n - 1, 0, 0);
  SendDlgItemMessage(m_hWnd, kIdToolbar, LVM_ENSUREVISIBLE, static_cast<WPARAM>(n - 1), FALSE);
  // The added button has left this list, so the same row number now belongs to the one that
  // followed it and Add can be pressed again.
  ShowAvailable(at);
  Enable(kIdAdd, SendDlgItemMessage(m_hWnd, kIdAvailable, LVM_GETITEMCOUNT, 0, 0) > 0);
}

void CCustomTlbrDlg::OnRemove() {
  const int at = Selected(kIdToolbar);
  if (at == -1 || m_rec == nullptr || !toolbar_edit::Remove(*m_rec, at)) return;
  const int n = toolbar_edit::Count(*m_rec);
  constexpr UINT kMark = LVIS_SELECTED | LVIS_FOCUSED;
  // The button that moved up into the gap is selected, or the one before it if the last was
  // removed. Taking the only button gives -1, and ShowToolbar then leaves the Move buttons alone,
  // so they are disabled below.
  ShowToolbar(at < n ? at : at - 1, kMark, kMark);
  ShowAvailable(-1);
  Enable(kIdRemove, n > 0);
  if (n == 0) {
    Enable(kIdMoveUp, false);
    Enable(kIdMoveDown, false);
  }
}

void CCustomTlbrDlg::OnMove(int step) {
  const int at = Selected(kIdToolbar);
  if (at == -1 || m_rec == nullptr || !toolbar_edit::Move(*m_rec, at, step)) return;
  constexpr UINT kMark = LVIS_SELECTED | LVIS_FOCUSED;
  // The mark travels with the button, so repeated presses keep moving the same one.
  ShowToolbar(at + step, kMark, kMark);
}
void CCustomTlbrDlg::OnMoveUp() { OnMove(-1); }
void CCustomTlbrDlg::OnMoveDown() { OnMove(1); }

void CCustomTlbrDlg::DestroyImages() {
  // The lists let go of the image lists before they go.
  SendDlgItemMessage(m_hWnd, kIdAvailable, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  SendDlgItemMessage(m_hWnd, kIdToolbar, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  if (available_images_ != nullptr) ImageList_Destroy(available_images_);
  if (toolbar_images_ != nullptr) ImageList_Destroy(toolbar_images_);
  available_images_ = nullptr;
  toolbar_images_ = nullptr;
}

void CCustomTlbrDlg::OnOK() {
  // An empty toolbar is accepted only if the record already asks for the defaults.
  if (m_rec != nullptr && toolbar_edit::Count(*m_rec) == 0 && m_rec->use_defaults == 0) {
    MessageBox(AfxLoadString(kStrNoButtons).c_str(), AfxLoadString(kStrToolbar).c_str(), MB_OK);
    return;
  }
  DestroyImages();
  CDialog::OnOK();
}

void CCustomTlbrDlg::OnDefaults() {
  if (m_rec != nullptr) m_rec->use_defaults = 1;
  DestroyImages();
  // Calls the base directly, so the empty-toolbar check in OnOK does not apply, and the dialog
  // ends with the OK result.
  CDialog::OnOK();
}

void CCustomTlbrDlg::OnCancel() {
  // Edits already made stay in the record; nothing is rolled back here.
  DestroyImages();
  CDialog::OnCancel();
}

void CCustomTlbrDlg::OnClose() { OnCancel(); }

void CCustomTlbrDlg::OnHelp() {
  // Two levels up: the dialog's owner, then that window's owner (or parent).
  HWND up = GetWindow(m_hWnd, GW_OWNER);
  if (up == nullptr) up = ::GetParent(m_hWnd);
  HWND top = up != nullptr ? GetWindow(up, GW_OWNER) : nullptr;
  if (top == nullptr && up != nullptr) top = ::GetParent(up);
  // When there is no second level, the first window found receives the help message.
  if (top == nullptr) top = up;
  if (top != nullptr) ::SendMessage(top, RegisterWindowMessage("HelpHookMessage"), 0, kHelpToolbar);
}
