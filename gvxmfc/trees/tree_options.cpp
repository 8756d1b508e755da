// The tree options dialog of the hourglass, hourglass fan and vertical ancestor trees. The mode
// chooses caption, visible options and help. The dialog reads its boxes into its copy when its
// window goes, whichever button ended it; only OK lets the export copy them to the caller.
#include <string>

#include "gvxmfc/trees/tree_dialogs.h"
#include "platform/mfc/app.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"

namespace {

// Shows the flags of m_rec as check boxes in OnInitDialog and reads them back in OnDestroy;
// DoDataExchange only binds the buttons to their windows and moves no values. The mode is fixed by
// the constructor, and both steps test it, so boxes hidden in the fan mode leave their fields
// alone. Whether empty branches are allowed is tested separately, on top of the mode.
constexpr int kLabelRows = 1067;
constexpr int kDuplicates = 1068;
constexpr int kEmptyBranches = 1069;
constexpr int kPrimarySiblings = 1296;
constexpr int kOtherSiblings = 1297;
constexpr int kSiblingsLabel = 1359;
constexpr int kHelpText = 7501;

constexpr std::int32_t kModeHourglass = 2;
constexpr std::int32_t kModeHourglassFan = 6;
constexpr std::int32_t kModeVerticalAncestor = 8;

constexpr UINT kStrHourglassFanCaption = 1109;
constexpr UINT kStrHourglassCaption = 1110;
constexpr UINT kStrVerticalAncestorCaption = 1111;
constexpr UINT kStrDuplicateAncestors = 1195;

int state(const CButton& box) { return box.GetCheck() == BST_CHECKED ? 1 : 0; }
void set(CButton& box, std::int32_t flag) { box.SetCheck(flag != 0 ? BST_CHECKED : BST_UNCHECKED); }

}  // namespace

BEGIN_MESSAGE_MAP(CHrgTreeOptionDlg, CDialog)
ON_WM_DESTROY()
ON_COMMAND(IDHELP, &CHrgTreeOptionDlg::OnHelp)
END_MESSAGE_MAP()

CHrgTreeOptionDlg::CHrgTreeOptionDlg(std::int32_t mode, CWnd* parent)
    : CDialog(151, parent), m_mode(mode) {}

void CHrgTreeOptionDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kLabelRows, label_rows_);
  DDX_Control(dx, kDuplicates, duplicates_);
  DDX_Control(dx, kEmptyBranches, empty_branches_);
  DDX_Control(dx, kPrimarySiblings, primary_siblings_);
  DDX_Control(dx, kOtherSiblings, other_siblings_);
}

BOOL CHrgTreeOptionDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the five buttons; the calls on them below
  // need that.
  CDialog::OnInitDialog();
  std::string caption = AfxLoadString(kStrHourglassCaption);
  if (m_mode == kModeHourglass) {
    set(primary_siblings_, m_rec.primary_siblings);
    set(other_siblings_, m_rec.other_siblings);
    set(empty_branches_, m_rec.include_empty_branches);
    set(label_rows_, m_rec.label_rows);
  } else if (m_mode == kModeHourglassFan) {
    caption = AfxLoadString(kStrHourglassFanCaption);
    for (CButton* box : {&label_rows_, &empty_branches_, &primary_siblings_, &other_siblings_}) {
      // Clearing the style bit without a repaint is enough, because the dialog is not on the
      // screen yet.
      box->ModifyStyle(WS_VISIBLE, 0);
    }
    ::ShowWindow(::GetDlgItem(m_hWnd, kSiblingsLabel), SW_HIDE);
    ::SetDlgItemText(m_hWnd, kHelpText, std::to_string(kHelpHourglassFanOptions).c_str());
  } else if (m_mode == kModeVerticalAncestor) {
    caption = AfxLoadString(kStrVerticalAncestorCaption);
    ::SetDlgItemText(m_hWnd, kHelpText, std::to_string(kHelpVerticalAncestorOptions).c_str());
    duplicates_.SetWindowText(AfxLoadString(kStrDuplicateAncestors).c_str());
    set(empty_branches_, m_rec.include_empty_branches);
    set(label_rows_, m_rec.label_rows);
    set(primary_siblings_, m_rec.primary_siblings);
    set(other_siblings_, m_rec.other_siblings);
  }
  set(duplicates_, m_rec.include_duplicates);
  SetWindowText(caption.c_str());
  // Comes after the mode branches so that it overrides the check they set. With
  // empty_branches_allowed 0 and include_empty_branches 1, the box ends up clear and disabled, and
  // the field stays 1 because OnDestroy skips it.
  if (m_rec.empty_branches_allowed == 0) {
    empty_branches_.SetCheck(BST_UNCHECKED);
    empty_branches_.EnableWindow(FALSE);
  }
  return TRUE;
}

// WM_DESTROY reaches a window before its children are destroyed, so the check boxes can still be
// read here.
void CHrgTreeOptionDlg::OnDestroy() {
  // In the fan mode these four boxes were never given the record's values, so reading them would
  // overwrite the fields with unrelated states.
  if (m_mode != kModeHourglassFan) {
    if (m_rec.empty_branches_allowed != 0) m_rec.include_empty_branches = state(empty_branches_);
    m_rec.label_rows = state(label_rows_);
    m_rec.primary_siblings = state(primary_siblings_);
    m_rec.other_siblings = state(other_siblings_);
  }
  m_rec.include_duplicates = state(duplicates_);
}

void CHrgTreeOptionDlg::OnHelp() {
  TreeDlg_AskHelp(*this, m_mode == kModeHourglassFan       ? kHelpHourglassFanOptions
                         : m_mode == kModeVerticalAncestor ? kHelpVerticalAncestorOptions
                                                           : kHelpHourglassOptions);
}
