// The hourglass and fan tree format sheets. Their pages take their parts of the sheet's copy
// when the sheet starts and give them back on OK only, recording the choices as usage events
// then; Cancel records nothing.
#include <string>

#include "gvxmfc/trees/tree_dialogs.h"
#include "platform/mfc/data_exchange.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"

namespace {

// Takes a record through a two-page sheet: DoModal copies its fields into page members,
// CPropertySheet::DoModal runs the pages, and the Store methods write the members back if the
// result is IDOK. Radio groups and simple boxes travel by DDX, while the General pages also adjust
// their controls in OnSetActive, where a locked record disables choices. Radio indexes outside
// their group become -1 on the way in, which DDX_Radio shows as no button checked.
constexpr int kBook = 1046;
constexpr int kCustom = 1047;
constexpr int kCenter = 1048;
constexpr int kSameSize = 1049;
constexpr int kOverlap = 1051;
constexpr int kFirstAncestorLayout = 1052;
constexpr int kFirstDescendantLayout = 1057;
constexpr int kFitToPage = 1071;
constexpr int kFirstShape = 1074;
constexpr int kFlip = 1078;
constexpr int kFirstAncestorDensity = 1079;
constexpr int kFirstDescendantDensity = 1085;
constexpr int kHelpText = 7501;

void enable(const CWnd& page, int id, bool on) {
  ::EnableWindow(::GetDlgItem(page.m_hWnd, id), on);
}
bool checked(const CWnd& page, int id) {
  return IsDlgButtonChecked(page.m_hWnd, id) == BST_CHECKED;
}
void check(const CWnd& page, int id, bool on) {
  CheckDlgButton(page.m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// The hourglass pages write this number into their help text and the sheet sends it to its owner:
// style set 42 gives 19870000, any other 19600000.
LPARAM format_help(std::int32_t style_set) {
  return style_set == kStyleSetVerticalAncestor ? kHelpVerticalAncestorFormat : kHelpTreeFormat;
}

// With a count of 3, a value of 2 stays 2, while 3 and -5 both become -1.
int in_range(int value, int count) { return value >= 0 && value < count ? value : -1; }

const char* on_off(int flag) { return flag != 0 ? "On" : "Off"; }

}  // namespace

const char* HrgFormat_AncestorName(int layout) {
  switch (layout) {
    case 0:
      return "Perfect";
    case 1:
      return "Condensed";
    case 2:
      return "Squished";
    default:
      return "Unknown";
  }
}

const char* HrgFormat_DescendantName(int layout) {
  switch (layout) {
    case 0:
      return "Auto";
    case 1:
      return "Horizontal";
    case 2:
      return "1-Col";
    default:
      return "Unknown";
  }
}

// ---- Hourglass: General ----

BEGIN_MESSAGE_MAP(CHrgTreeGen, CPropertyPage)
ON_BN_CLICKED(kBook, &CHrgTreeGen::OnBook)
ON_BN_CLICKED(kCustom, &CHrgTreeGen::OnCustom)
ON_BN_CLICKED(kOverlap, &CHrgTreeGen::OnOverlap)
END_MESSAGE_MAP()

CHrgTreeGen::CHrgTreeGen() : CPropertyPage(106) {}

void CHrgTreeGen::DoDataExchange(CDataExchange* dx) {
  // DDX_Check expects a button state, so a nonzero record value such as 5 is first reduced to 1.
  // When saving, DDX_Check replaces this preset with the state of the box.
  center_ = m_center != 0 ? 1 : 0;
  DDX_Check(dx, kCenter, center_);
  if (dx->m_bSaveAndValidate) m_center = center_;
}

BOOL CHrgTreeGen::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  ::SetDlgItemText(m_hWnd, kHelpText, std::to_string(format_help(m_styleSet)).c_str());
  return TRUE;
}

// The overlap box must be set before the branches, because the custom one reads it back to decide
// whether Center is available.
BOOL CHrgTreeGen::OnSetActive() {
  check(*this, kOverlap, m_overlap != 0);
  check(*this, kSameSize, m_sameSize != 0);
  if (m_locked != 0) {
    // The book layout is shown and cannot be changed; the record's type stays as it was.
    check(*this, kBook, true);
    // With both buttons disabled OnBook and OnCustom cannot be clicked, and they are what changes
    // m_layoutType while the sheet is open.
    enable(*this, kBook, false);
    check(*this, kCustom, false);
    enable(*this, kCustom, false);
    enable(*this, kOverlap, false);
    enable(*this, kSameSize, false);
    enable(*this, kCenter, true);
  } else if (m_layoutType == 1) {
    check(*this, kBook, true);
    check(*this, kCustom, false);
    enable(*this, kOverlap, false);
    enable(*this, kSameSize, false);
    enable(*this, kCenter, true);
  } else if (m_layoutType == 0) {
    check(*this, kBook, false);
    check(*this, kCustom, true);
    enable(*this, kOverlap, true);
    enable(*this, kSameSize, true);
    // In the custom layout centering depends on overlap. A disabled Center box keeps its check,
    // and that check is still saved.
    enable(*this, kCenter, checked(*this, kOverlap));
  }
  return CPropertyPage::OnSetActive();
}

void CHrgTreeGen::OnBook() {
  m_layoutType = 1;
  enable(*this, kOverlap, false);
  enable(*this, kSameSize, false);
  enable(*this, kCenter, true);
}

void CHrgTreeGen::OnCustom() {
  m_layoutType = 0;
  enable(*this, kOverlap, true);
  enable(*this, kSameSize, true);
  enable(*this, kCenter, checked(*this, kOverlap));
}

void CHrgTreeGen::OnOverlap() { enable(*this, kCenter, checked(*this, kOverlap)); }

// Runs when the user changes page or presses OK. Overlap and same size are read by hand because
// DoDataExchange covers only Center, which the base call saves through UpdateData; the layout type
// is already current from the click handlers.
BOOL CHrgTreeGen::OnKillActive() {
  m_overlap = checked(*this, kOverlap) ? 1 : 0;
  m_sameSize = checked(*this, kSameSize) ? 1 : 0;
  return CPropertyPage::OnKillActive();
}

void CHrgTreeGen::Store(TFormat& rec) const {
  rec.layout_type = m_layoutType;
  rec.center_on_page = m_center;
  rec.same_size_boxes = m_sameSize;
  rec.overlap_page_breaks = m_overlap;
  rec.layout_locked = m_locked;
  rec.general_style_set = m_styleSet;
}

// ---- Hourglass: Layout ----

CHrgTreeLay::CHrgTreeLay() : CPropertyPage(110) {}

// DDX_Radio turns the checked button into its place in the group, counted from 0, and gives -1 for
// none. It finds the end of a group by WS_GROUP, so the first button of each group needs that
// style.
void CHrgTreeLay::DoDataExchange(CDataExchange* dx) {
  DDX_Radio(dx, kFirstDescendantLayout, m_descendant);
  DDX_Radio(dx, kFirstAncestorLayout, m_ancestor);
}

BOOL CHrgTreeLay::OnInitDialog() {
  ::SetDlgItemText(m_hWnd, kHelpText, std::to_string(format_help(m_styleSet)).c_str());
  ancestor_pictures_.Apply(*this, kFirstAncestorLayout);
  descendant_pictures_.Apply(*this, kFirstDescendantLayout);
  // Takes away the descendant choice, including its radio buttons 1057 to 1059. The windows still
  // exist, so DDX_Radio goes on working and m_descendant comes back as it went in.
  if (m_ancestorOnly != 0) {
    for (int id : {1056, 1055, 1057, 1063, 1058, 1064, 1059, 1065}) {
      ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    }
  }
  return CPropertyPage::OnInitDialog();
}

// Records a usage group as well as filling the record, so call it once and only for an accepted
// sheet. On OK it runs even if this page was never opened, with the values DoModal gave it.
void CHrgTreeLay::Store(TFormat& rec) const {
  rec.ancestor_layout = m_ancestor;
  rec.descendant_layout = m_descendant;
  rec.ancestor_only = m_ancestorOnly;
  rec.layout_style_set = m_styleSet;
  Aq_record_group_start("Hrglass Tree(TFormat)");
  Aq_record_group_add("Anc", HrgFormat_AncestorName(m_ancestor));
  Aq_record_group_add("Dsc", HrgFormat_DescendantName(m_descendant));
}

// ---- Hourglass: the sheet ----

BEGIN_MESSAGE_MAP(CHrgTreeFormat, CPropertySheet)
ON_COMMAND(IDHELP, &CHrgTreeFormat::OnHelp)
END_MESSAGE_MAP()

CHrgTreeFormat::CHrgTreeFormat(UINT caption_id, CWnd* parent) : CPropertySheet(caption_id, parent) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  m_general.m_psp.dwFlags |= PSP_HASHELP;
  m_layout.m_psp.dwFlags |= PSP_HASHELP;
  AddPage(&m_general);
  AddPage(&m_layout);
}

// Goes by the sheet's own style set, which stays in m_rec and is not changed by the pages; the
// help texts on the pages follow the style set each page was given.
void CHrgTreeFormat::OnHelp() { TreeDlg_AskHelp(*this, format_help(m_rec.sheet_style_set)); }

// The pages must be filled before the base DoModal, since their windows are created and their
// members used inside that call.
INT_PTR CHrgTreeFormat::DoModal() {
  m_general.m_layoutType = m_rec.layout_type;
  m_general.m_center = m_rec.center_on_page;
  m_general.m_sameSize = m_rec.same_size_boxes;
  m_general.m_overlap = m_rec.overlap_page_breaks;
  m_general.m_locked = m_rec.layout_locked;
  m_general.m_styleSet = m_rec.general_style_set;
  m_layout.m_ancestor = in_range(m_rec.ancestor_layout, 3);
  m_layout.m_descendant = in_range(m_rec.descendant_layout, 3);
  m_layout.m_ancestorOnly = m_rec.ancestor_only;
  m_layout.m_styleSet = m_rec.layout_style_set;
  const INT_PTR result = CPropertySheet::DoModal();
  if (result == IDOK) {
    m_general.Store(m_rec);
    m_layout.Store(m_rec);
  }
  return result;
}

// ---- Fan: General ----

CFanTreeGeneral::CFanTreeGeneral() : CPropertyPage(152) {}

// DDX_Radio follows a group in dialog order, so the type group can start at 1071 although Custom
// has id 1047. The shape buttons do need consecutive ids, because Apply counts upwards from the
// first.
void CFanTreeGeneral::DoDataExchange(CDataExchange* dx) {
  DDX_Radio(dx, kFirstShape, m_shape);
  DDX_Check(dx, kFlip, m_flip);
  DDX_Check(dx, kSameSize, m_sameWidth);
  DDX_Radio(dx, kFitToPage, m_type);
}

BOOL CFanTreeGeneral::OnInitDialog() {
  pictures_.Apply(*this, kFirstShape);
  return CPropertyPage::OnInitDialog();
}

BOOL CFanTreeGeneral::OnSetActive() {
  if (m_locked != 0) {
    // Fitted to the page, whatever the record said: read back as such when the page is left.
    check(*this, kFitToPage, true);
    enable(*this, kFitToPage, false);
    // CheckDlgButton does not clear the rest of a radio group, so Custom is unchecked explicitly;
    // otherwise DDX_Radio could find two checked buttons.
    check(*this, kCustom, false);
    enable(*this, kCustom, false);
  }
  return CPropertyPage::OnSetActive();
}

void CFanTreeGeneral::Store(FanTFormat& rec) const {
  rec.shape = m_shape;
  rec.flip_text = m_flip;
  rec.same_width_boxes = m_sameWidth;
  rec.type = m_type;
  rec.type_locked = m_locked;
  Aq_record_group_start("Hrglass Fan Tree (TFormat->General)");
  static const char* const kShapes[] = {"45-45", "180-180", "45-315"};
  // The test keeps -1, no shape checked, from indexing the table; the event then has no Shape
  // value.
  if (m_shape >= 0 && m_shape < 3) Aq_record_group_add("Shape", kShapes[m_shape]);
  Aq_record_group_add("Flip Text", on_off(m_flip));
  Aq_record_group_add("Mk boxes same size", on_off(m_sameWidth));
  Aq_record_group_add("Type", m_type != 0 ? "Custom" : "Fit to Page");
}

// ---- Fan: Density ----

CFanTreeDensity::CFanTreeDensity() : CPropertyPage(153) {}

void CFanTreeDensity::DoDataExchange(CDataExchange* dx) {
  DDX_Radio(dx, kFirstAncestorDensity, m_ancestor);
  DDX_Radio(dx, kFirstDescendantDensity, m_descendant);
}

BOOL CFanTreeDensity::OnInitDialog() {
  ancestor_pictures_.Apply(*this, kFirstAncestorDensity);
  descendant_pictures_.Apply(*this, kFirstDescendantDensity);
  return CPropertyPage::OnInitDialog();
}

// Undoes the shift made in DoModal: a record value of 2 is button index 1, is recorded as
// Condensed and is stored as 2 again. With no button checked, -1 is stored as 0.
void CFanTreeDensity::Store(FanTFormat& rec) const {
  rec.ancestor_density = m_ancestor + 1;
  rec.descendant_density = m_descendant + 1;
  static const char* const kDensities[] = {"Generous", "Condensed", "Squished"};
  Aq_record_group_start("Hrglass Fan Tree (TFormat->Density)");
  if (m_ancestor >= 0 && m_ancestor < 3) Aq_record_group_add("Anc Section", kDensities[m_ancestor]);
  if (m_descendant >= 0 && m_descendant < 3) {
    Aq_record_group_add("Dsc Section", kDensities[m_descendant]);
  }
}

// ---- Fan: the sheet ----

CFanTreeFormat::CFanTreeFormat(UINT caption_id, CWnd* parent) : CPropertySheet(caption_id, parent) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  m_general.m_psp.dwFlags |= PSP_HASHELP;
  m_density.m_psp.dwFlags |= PSP_HASHELP;
  AddPage(&m_general);
  AddPage(&m_density);
}

// The sheet has no message map, so Help is picked out here by its id; the command then goes on to
// the base class like the others.
BOOL CFanTreeFormat::OnCommand(WPARAM wparam, LPARAM lparam) {
  if (LOWORD(wparam) == IDHELP) TreeDlg_AskHelp(*this, kHelpTreeFormat);
  return CPropertySheet::OnCommand(wparam, lparam);
}

INT_PTR CFanTreeFormat::DoModal() {
  m_general.m_type = in_range(m_rec.type, 2);
  m_general.m_shape = in_range(m_rec.shape, 3);
  m_general.m_sameWidth = m_rec.same_width_boxes != 0 ? 1 : 0;
  m_general.m_flip = m_rec.flip_text != 0 ? 1 : 0;
  m_general.m_locked = m_rec.type_locked;
  // The record counts densities from 1, so the shift comes before the range test: 3 becomes index
  // 2, while 0 and 4 both become -1.
  m_density.m_ancestor = in_range(m_rec.ancestor_density - 1, 3);
  m_density.m_descendant = in_range(m_rec.descendant_density - 1, 3);
  const INT_PTR result = CPropertySheet::DoModal();
  if (result == IDOK) {
    m_general.Store(m_rec);
    m_density.Store(m_rec);
  }
  return result;
}
