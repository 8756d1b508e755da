// The generations dialogs: how many generations of ancestors (and descendants) a chart shows,
// each count 1-99 in an edit of two digits with its up-down control. Counts whose fields are
// disabled ("Show all generations") are neither checked nor read: a count stored out of range by
// another path must not make OK impossible, and it goes back as it came.
#include <cctype>
#include <string>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/trees/tree_dialogs.h"
#include "platform/mfc/app.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"

namespace {

// Runs the generation-count dialogs from one base class that handles one or two pairs of edit and
// up-down control. OnInitDialog ties each pair together and shows the stored count; OnOK checks
// the typed text, and only when that passes does the base class's OnOK trigger DoDataExchange,
// which writes the counts back. The derived classes supply template, help id and number of pairs,
// and one of them adds a check box that disables the counts.
constexpr int kShowAll = 1107;
// kEdits[i] and kSpins[i] form a pair, so both arrays keep the same order, and a dialog's count
// may not exceed 2.
constexpr int kEdits[2] = {1087, 1089};
constexpr int kSpins[2] = {1088, 1090};
constexpr int kMinCount = 1;
constexpr int kMaxCount = 99;

// Leading decimal digits; none gives 0.
long leading_number(const std::string& text) {
  // "12a" gives 12 and an empty text gives 0, which the range check then refuses.
  long value = 0;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) break;
    value = value * 10 + (c - '0');
    // Stops long before a long could overflow: the largest value that can arise is 1000009.
    if (value > 100000) break;
  }
  return value;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTreeGenerationsDlg, CDialog)
ON_COMMAND(IDHELP, &CTreeGenerationsDlg::OnHelp)
END_MESSAGE_MAP()

CTreeGenerationsDlg::CTreeGenerationsDlg(UINT template_id, CWnd* parent, LPARAM help, int count)
    : CDialog(template_id, parent), help_(help), count_(count) {}

void CTreeGenerationsDlg::DoDataExchange(CDataExchange* dx) {
  for (int i = 0; i < count_; ++i) {
    DDX_Control(dx, kEdits[i], edits_[i]);
    DDX_Control(dx, kSpins[i], spins_[i]);
  }
  // Until initialised_ is set the controls do not yet show the stored counts, so a save before
  // then would overwrite them.
  if (initialised_ && dx->m_bSaveAndValidate && CountsEnabled()) {
    for (int i = 0; i < count_; ++i) {
      *Count(i) = static_cast<std::int16_t>(LOWORD(spins_[i].GetPos()));
    }
  }
}

BOOL CTreeGenerationsDlg::OnInitDialog() {
  // Must come first, because its data exchange attaches the edit and spin objects used below.
  CDialog::OnInitDialog();
  for (int i = 0; i < count_; ++i) {
    spins_[i].SetBuddy(&edits_[i]);
    spins_[i].SetRange(kMinCount, kMaxCount);
    spins_[i].SetPos(*Count(i));
    edits_[i].LimitText(2);
  }
  initialised_ = true;
  return TRUE;
}

void CTreeGenerationsDlg::OnOK() {
  if (CountsEnabled()) {
    for (int i = 0; i < count_; ++i) {
      // Reads the text itself, so what the user typed is judged. On a bad value the field is
      // selected for retyping and nothing has been stored yet.
      const long value = leading_number(edits_[i].GetWindowText());
      if (value < kMinCount || value > kMaxCount) {
        MessageBox(AfxLoadString(kStrGenerationsRange).c_str(),
                   AfxLoadString(kStrProductName).c_str(), MB_OK | MB_ICONERROR);
        edits_[i].SetFocus();
        edits_[i].SetSel(0, -1);
        return;
      }
    }
  }
  CDialog::OnOK();
}

CAncVertTreeGenerationsDlg::CAncVertTreeGenerationsDlg(CWnd* parent)
    : CTreeGenerationsDlg(155, parent, kHelpGenerations, 1) {}

CHrgTreeGenerationsDlg::CHrgTreeGenerationsDlg(CWnd* parent)
    : CTreeGenerationsDlg(154, parent, kHelpGenerations, 2) {}

// Names CTreeGenerationsDlg as its base map, so the Help command is still handled there.
BEGIN_MESSAGE_MAP(CAllTreeGenerationsDlg, CTreeGenerationsDlg)
ON_BN_CLICKED(kShowAll, &CAllTreeGenerationsDlg::OnShowAll)
END_MESSAGE_MAP()

CAllTreeGenerationsDlg::CAllTreeGenerationsDlg(CWnd* parent)
    : CTreeGenerationsDlg(166, parent, kHelpAllTreeGenerations, 2) {}

// Follows m_rec.show_all rather than the check box, so the record has to be updated before the
// call.
void CAllTreeGenerationsDlg::EnableCounts() {
  const BOOL on = m_rec.show_all == 0;
  for (int i = 0; i < 2; ++i) {
    ::EnableWindow(::GetDlgItem(m_hWnd, kEdits[i]), on);
    ::EnableWindow(::GetDlgItem(m_hWnd, kSpins[i]), on);
  }
}

BOOL CAllTreeGenerationsDlg::OnInitDialog() {
  CTreeGenerationsDlg::OnInitDialog();
  CheckDlgButton(m_hWnd, kShowAll, m_rec.show_all != 0 ? BST_CHECKED : BST_UNCHECKED);
  ::SetFocus(::GetDlgItem(m_hWnd, kShowAll));
  EnableCounts();
  // FALSE tells the dialog manager to keep the focus set above instead of choosing a control
  // itself.
  return FALSE;
}

void CAllTreeGenerationsDlg::OnShowAll() {
  const bool on = IsDlgButtonChecked(m_hWnd, kShowAll) == BST_CHECKED;
  m_rec.show_all = on ? 1 : 0;
  // companion is set to the same value as show_all on each click.
  m_rec.companion = on ? 1 : 0;
  EnableCounts();
}
