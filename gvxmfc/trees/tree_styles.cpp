// The tree styles sheet: Boxes, Borders and Lines. The Boxes page formats several items at once
// (a field the selected items disagree on is shown empty and left as each item has it unless
// the user sets it); the Lines page picks the highlighted pair through the caller's callbacks,
// which tell the user themselves when they refuse.
#include <cstring>
#include <string>

#include "gvxmfc/trees/tree_dialogs.h"
#include "platform/mfc/app.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"

namespace {

// Edits one style record through three pages: DoModal calls each page's Load, runs the sheet, and
// calls each Store after IDOK. OnInitDialog prepares a page's controls, OnSetActive shows the
// colors held in members, and OnKillActive collects them when the page is left or OK is pressed.
// On the Boxes page the controls stand for a set of items, so Commit has to write to the old set
// before ShowSelection shows a new one. Ids such as 1003 serve on two pages, which works because
// each lookup goes through one page's window.
constexpr int kItemList = 1000;
constexpr int kOutline = 1002;
constexpr int kFill = 1003;
constexpr int kShadow = 1004;
constexpr int kColorByGeneration = 1008;
constexpr int kFirstBoxStyle = 1011;
constexpr int kBoxStyles = 6;
constexpr int kFirstBorder = 1013;
constexpr int kBorderColor = 1021;
constexpr int kBackground = 1003;
constexpr int kFirstLineStyle = 1023;
constexpr int kLineColor = 1027;
constexpr int kHighlight = 1091;
constexpr int kFirstName = 1092;
constexpr int kSecondName = 1093;
constexpr int kChangeFirst = 1094;
constexpr int kChangeSecond = 1095;
constexpr int kRelationColor = 1097;
constexpr int kDashed = 1098;
constexpr int kHelpText = 7501;

// Indexed by the same item number as m_boxes; tree types with three items use the first three
// names.
constexpr UINT kItemNames[5] = {129, 130, 131, 136, 137};  // Females ... Captions
constexpr int kPictures = 3;
constexpr int kCaptions = 4;

constexpr int kTreeAllInOne = 3;
constexpr int kTreeTimeline = 7;

constexpr std::size_t kNameBuffer = 1024;
constexpr std::size_t kNameShown = 23;  // longer names are cut to 21 characters and "..."

void set_help_text(CWnd& page) {
  ::SetDlgItemText(page.m_hWnd, kHelpText, std::to_string(kHelpTreeStyles).c_str());
}

void enable(const CWnd& page, int id, bool on) {
  ::EnableWindow(::GetDlgItem(page.m_hWnd, id), on);
}

}  // namespace

// ---- Boxes ----

BEGIN_MESSAGE_MAP(CBoxFmt, CPropertyPage)
ON_LBN_SELCHANGE(kItemList, &CBoxFmt::OnSelChange)
ON_BN_CLICKED(kColorByGeneration, &CBoxFmt::OnColorByGeneration)
END_MESSAGE_MAP()

CBoxFmt::CBoxFmt() : CPropertyPage(107) {}

// All five items are copied whatever the tree type, so those the list does not offer go back
// unchanged in Store. The memcpy relies on rec.boxes being as large as m_boxes.
void CBoxFmt::Load(const TreeStyleRec& rec, int tree_type) {
  std::memcpy(m_boxes, rec.boxes, sizeof m_boxes);
  m_colorByGeneration = rec.color_by_generation;
  m_reserved = rec.reserved;
  m_treeType = tree_type;
}

void CBoxFmt::Store(TreeStyleRec& rec) const {
  std::memcpy(rec.boxes, m_boxes, sizeof m_boxes);
  rec.color_by_generation = m_colorByGeneration;
  rec.reserved = m_reserved;
}

void CBoxFmt::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kItemList, items_);
  DDX_Control(dx, kOutline, outline_);
  DDX_Control(dx, kFill, fill_);
  DDX_Control(dx, kShadow, shadow_);
}

BOOL CBoxFmt::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  set_help_text(*this);
  pictures_.Apply(*this, kFirstBoxStyle);
  for (int i = 0; i < ItemCount(); ++i) items_.AddString(AfxLoadString(kItemNames[i]).c_str());
  m_selCount = 1;
  m_selected[0] = 0;
  // Selecting by program sends no LBN_SELCHANGE, so Commit does not run while the color combos are
  // still unfilled. That is also why m_selected and m_selCount are set by hand; the item's colors
  // appear later, in OnSetActive.
  items_.SetSel(0, TRUE);
  m_boxStyle = m_boxes[0].box_style < kBoxStyles ? m_boxes[0].box_style : -1;
  // Both types list three items, so ShowSelection, which switches this box only when there are
  // five, does not enable it again.
  if (m_treeType == kTreeAllInOne || m_treeType == kTreeTimeline) {
    enable(*this, kColorByGeneration, false);
  }
  if (m_treeType >= 4 && m_treeType <= 6) {
    // Fan charts draw no rounded corners.
    enable(*this, kFirstBoxStyle + 2, false);
    enable(*this, kFirstBoxStyle + 4, false);
  }
  outline_.Fill(1, kColorComboUnset);
  fill_.Fill(0, kColorComboUnset);
  shadow_.Fill(1, kColorComboUnset);
  TreeDlg_SetRadio(*this, kFirstBoxStyle, kBoxStyles, m_boxStyle);
  CheckDlgButton(m_hWnd, kColorByGeneration, m_colorByGeneration != 0 ? BST_CHECKED : 0);
  ApplyColorByGeneration();
  return TRUE;
}

// Takes the flag from the check box, so OnInitDialog must set the box first. The items keep their
// own colors in m_boxes while the combos are disabled.
void CBoxFmt::ApplyColorByGeneration() {
  const bool on = IsDlgButtonChecked(m_hWnd, kColorByGeneration) == BST_CHECKED;
  m_colorByGeneration = on ? 1 : 0;
  enable(*this, kOutline, !on);
  enable(*this, kFill, !on);
  enable(*this, kShadow, !on);
}

void CBoxFmt::OnColorByGeneration() { ApplyColorByGeneration(); }

// Writes the controls to the items in m_selected, the selection they were showing. An unset color
// or no checked picture skips that field: if items 0 and 2 have different outlines and the user
// picks a fill, both get the fill and each keeps its outline. With m_selCount 0 no item is
// touched.
void CBoxFmt::Commit() {
  m_boxStyle = TreeDlg_GetRadio(*this, kFirstBoxStyle, kBoxStyles);
  const COLORREF outline = outline_.GetColor();
  const COLORREF fill = fill_.GetColor();
  const COLORREF shadow = shadow_.GetColor();
  for (int k = 0; k < m_selCount; ++k) {
    BoxItemStyle& item = m_boxes[m_selected[k]];
    if (outline != kColorComboUnset) item.outline_color = static_cast<std::int32_t>(outline);
    if (fill != kColorComboUnset) item.fill_color = static_cast<std::int32_t>(fill);
    if (shadow != kColorComboUnset) item.shadow_color = static_cast<std::int32_t>(shadow);
    if (m_boxStyle != -1) item.box_style = static_cast<std::uint16_t>(m_boxStyle);
  }
}

// Compares each selected item with the first, field by field, and shows a value only where they
// all agree. A shared style outside the six pictures, say 9, also gives -1, so Commit leaves the 9
// in place until the user picks a picture.
void CBoxFmt::ShowSelection() {
  if (m_selCount <= 0) return;
  const BoxItemStyle& first = m_boxes[m_selected[0]];
  bool outline_mixed = false;
  bool fill_mixed = false;
  bool shadow_mixed = false;
  bool style_mixed = false;
  bool has_picture_items = false;
  for (int k = 0; k < m_selCount; ++k) {
    const BoxItemStyle& item = m_boxes[m_selected[k]];
    outline_mixed = outline_mixed || item.outline_color != first.outline_color;
    fill_mixed = fill_mixed || item.fill_color != first.fill_color;
    shadow_mixed = shadow_mixed || item.shadow_color != first.shadow_color;
    style_mixed = style_mixed || item.box_style != first.box_style;
    has_picture_items =
        has_picture_items || m_selected[k] == kPictures || m_selected[k] == kCaptions;
  }
  // One picture or caption item in the selection is enough to disable the box. Its check is kept,
  // so the color combos stay as ApplyColorByGeneration left them.
  if (ItemCount() == 5) enable(*this, kColorByGeneration, !has_picture_items);
  outline_.SelectColor(outline_mixed ? kColorComboUnset
                                     : static_cast<COLORREF>(first.outline_color));
  fill_.SelectColor(fill_mixed ? kColorComboUnset : static_cast<COLORREF>(first.fill_color));
  shadow_.SelectColor(shadow_mixed ? kColorComboUnset : static_cast<COLORREF>(first.shadow_color));
  m_boxStyle = style_mixed || first.box_style >= kBoxStyles ? -1 : first.box_style;
  TreeDlg_SetRadio(*this, kFirstBoxStyle, kBoxStyles, m_boxStyle);
}

void CBoxFmt::OnSelChange() {
  // The list already has the new selection, but m_selected and the controls still describe the old
  // one. Committing after the update below would give the old items' settings to the new ones.
  Commit();
  int selected[5] = {0};
  // Gives the number of indexes copied, or the negative LB_ERR on failure; five places hold the
  // longest list.
  const int count = items_.GetSelItems(5, selected);
  if (count <= 0) {
    // Nothing selected: the controls keep what they show and format nothing.
    m_selCount = 0;
    return;
  }
  m_selCount = count;
  std::memcpy(m_selected, selected, sizeof m_selected);
  ShowSelection();
}

BOOL CBoxFmt::OnSetActive() {
  ShowSelection();
  return CPropertyPage::OnSetActive();
}

BOOL CBoxFmt::OnKillActive() {
  Commit();
  return CPropertyPage::OnKillActive();
}

// ---- Borders ----

CBrdrFmt::CBrdrFmt() : CPropertyPage(108) {}

void CBrdrFmt::Load(const TreeStyleRec& rec) {
  m_borderStyle = rec.border_style;  // outside 0-5 no picture is checked
  m_borderColor = rec.border_color;
  m_backgroundColor = rec.background_color;
}

void CBrdrFmt::Store(TreeStyleRec& rec) const {
  rec.border_style = static_cast<std::uint16_t>(m_borderStyle);  // -1 becomes 0xFFFF
  rec.border_color = m_borderColor;
  rec.background_color = m_backgroundColor;
}

void CBrdrFmt::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kBorderColor, border_);
  DDX_Control(dx, kBackground, background_);
  DDX_Radio(dx, kFirstBorder, m_borderStyle);
}

BOOL CBrdrFmt::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  set_help_text(*this);
  pictures_.Apply(*this, kFirstBorder);
  border_.Fill(1, kColorComboUnset);
  background_.Fill(0, kColorComboUnset);
  return TRUE;
}

BOOL CBrdrFmt::OnSetActive() {
  border_.SelectColor(static_cast<COLORREF>(m_borderColor));
  background_.SelectColor(static_cast<COLORREF>(m_backgroundColor));
  return CPropertyPage::OnSetActive();
}

// The colors are read by hand because DoDataExchange only binds the combos. The border style is
// saved by DDX_Radio, which the base call reaches through UpdateData.
BOOL CBrdrFmt::OnKillActive() {
  m_borderColor = static_cast<std::int32_t>(border_.GetColor());
  m_backgroundColor = static_cast<std::int32_t>(background_.GetColor());
  return CPropertyPage::OnKillActive();
}

// ---- Lines ----

BEGIN_MESSAGE_MAP(CLineFmt, CPropertyPage)
ON_BN_CLICKED(kChangeFirst, &CLineFmt::OnChangeFirst)
ON_BN_CLICKED(kChangeSecond, &CLineFmt::OnChangeSecond)
ON_BN_CLICKED(kHighlight, &CLineFmt::OnHighlight)
ON_BN_CLICKED(kDashed, &CLineFmt::OnDashed)
END_MESSAGE_MAP()

CLineFmt::CLineFmt() : CPropertyPage(109) {}

// Keeps the whole record because the page needs its callbacks and view context while open. The box
// and border fields in m_part are only a snapshot from the start of the sheet.
void CLineFmt::Load(const TreeStyleRec& rec, int tree_type) {
  m_part = rec;
  m_lineStyle = rec.line_style;
  m_treeType = tree_type;
}

// Copies field by field rather than assigning m_part whole: Boxes and Borders have stored their
// parts by then, and the snapshot would put the old values back.
void CLineFmt::Store(TreeStyleRec& rec) const {
  rec.line_style = static_cast<std::uint16_t>(m_lineStyle);  // -1 becomes 0xFFFF
  rec.line_color = m_part.line_color;
  rec.highlight = m_part.highlight;
  rec.highlight_first = m_part.highlight_first;
  rec.highlight_second = m_part.highlight_second;
  rec.highlight_color = m_part.highlight_color;
  rec.dashed_non_natural = m_part.dashed_non_natural;
  rec.dashed_unavailable = m_part.dashed_unavailable;
  rec.view_context = m_part.view_context;
  rec.pick_first = m_part.pick_first;
  rec.pick_second = m_part.pick_second;
  rec.name_of = m_part.name_of;
  rec.pair_check = m_part.pair_check;
  rec.pair_in_tree = m_part.pair_in_tree;
}

void CLineFmt::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kLineColor, line_);
  DDX_Control(dx, kRelationColor, relation_);
  DDX_Radio(dx, kFirstLineStyle, m_lineStyle);
}

void CLineFmt::ShowName(int static_id, std::uint32_t individual) {
  std::string shown;
  if (m_part.name_of != nullptr) {
    // Zeroed here and ended again after the call, so the text is terminated whether the callback
    // writes nothing or fills all 1024 bytes.
    char buffer[kNameBuffer] = {0};
    m_part.name_of(individual, buffer, static_cast<int>(sizeof buffer));
    buffer[sizeof buffer - 1] = '\0';
    shown = buffer;
  }
  // A name of length 23 is shown whole; one of length 24 is cut to its first 21 plus the three
  // dots.
  if (shown.size() > kNameShown) shown = shown.substr(0, kNameShown - 2) + "...";
  ::SetDlgItemText(m_hWnd, static_id, shown.c_str());
}

BOOL CLineFmt::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  set_help_text(*this);
  pictures_.Apply(*this, kFirstLineStyle);
  line_.Fill(1, kColorComboUnset);
  relation_.Fill(1, kColorComboUnset);
  ShowName(kFirstName, static_cast<std::uint32_t>(m_part.highlight_first));
  ShowName(kSecondName, static_cast<std::uint32_t>(m_part.highlight_second));
  CheckDlgButton(m_hWnd, kHighlight, m_part.highlight != 0 ? BST_CHECKED : 0);
  enable(*this, kRelationColor, m_part.highlight != 0);
  // An unavailable box is left clear, yet dashed_non_natural keeps its value: on the open page
  // only OnDashed changes it, and a disabled box sends no click.
  if (m_part.dashed_unavailable != 0) {
    enable(*this, kDashed, false);
  } else {
    CheckDlgButton(m_hWnd, kDashed, m_part.dashed_non_natural != 0 ? BST_CHECKED : 0);
  }
  // The hidden controls still exist and hold their state, so OnSetActive and OnKillActive work on
  // them as for the other trees.
  if (m_treeType == kTreeTimeline) {
    for (int id : {1026, 1112, kHighlight, kFirstName, kSecondName, kChangeFirst, kChangeSecond,
                   1096, kDashed, kLineColor, kRelationColor}) {
      ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    }
  }
  return TRUE;
}

// The reference into m_part lets one body serve both names. The callback starts from the present
// individual, and when it returns 0 the name, the record and the highlight stay as they were. A
// successful pick also turns the highlight on, even if the box was clear.
void CLineFmt::Pick(bool first) {
  std::int32_t& person = first ? m_part.highlight_first : m_part.highlight_second;
  auto pick = first ? m_part.pick_first : m_part.pick_second;
  if (pick == nullptr) return;
  std::uint32_t picked = static_cast<std::uint32_t>(person);
  if (pick(m_hWnd, static_cast<std::uint32_t>(person), &picked) == 0) return;
  person = static_cast<std::int32_t>(picked);
  ShowName(first ? kFirstName : kSecondName, picked);
  m_part.highlight = 1;
  CheckDlgButton(m_hWnd, kHighlight, BST_CHECKED);
  enable(*this, kRelationColor, true);
  // The answer is not used here; OnKillActive asks again and acts on it.
  if (m_treeType == kTreeAllInOne && m_part.pair_check != nullptr) {
    // Only so that the user hears at once when the pair cannot be highlighted.
    m_part.pair_check(m_hWnd, m_part.view_context,
                      static_cast<std::uint32_t>(m_part.highlight_first),
                      static_cast<std::uint32_t>(m_part.highlight_second), 1);
  }
}

void CLineFmt::OnHighlight() {
  const bool on = IsDlgButtonChecked(m_hWnd, kHighlight) == BST_CHECKED;
  m_part.highlight = on ? 1 : 0;
  enable(*this, kRelationColor, on);
}

void CLineFmt::OnDashed() {
  m_part.dashed_non_natural = IsDlgButtonChecked(m_hWnd, kDashed) == BST_CHECKED ? 1 : 0;
}

BOOL CLineFmt::OnSetActive() {
  line_.SelectColor(static_cast<COLORREF>(m_part.line_color));
  relation_.SelectColor(static_cast<COLORREF>(m_part.highlight_color));
  return CPropertyPage::OnSetActive();
}

// A refused pair does not hold the user on the page: refuse clears the highlight and its box but
// keeps both individuals. A null callback counts as consent. The box is read again before the
// second test, so a pair already refused by pair_in_tree is not put to pair_check as well.
BOOL CLineFmt::OnKillActive() {
  const auto first = static_cast<std::uint32_t>(m_part.highlight_first);
  const auto second = static_cast<std::uint32_t>(m_part.highlight_second);
  auto refuse = [&] {
    m_part.highlight = 0;
    CheckDlgButton(m_hWnd, kHighlight, BST_UNCHECKED);
  };
  if (IsDlgButtonChecked(m_hWnd, kHighlight) == BST_CHECKED && m_part.pair_in_tree != nullptr &&
      m_part.pair_in_tree(m_hWnd, first, second, 1) == 0) {
    refuse();
  }
  if (IsDlgButtonChecked(m_hWnd, kHighlight) == BST_CHECKED && m_treeType == kTreeAllInOne &&
      m_part.pair_check != nullptr &&
      m_part.pair_check(m_hWnd, m_part.view_context, first, second, 1) == 0) {
    refuse();
  }
  m_part.line_color = static_cast<std::int32_t>(line_.GetColor());
  m_part.highlight_color = static_cast<std::int32_t>(relation_.GetColor());
  return CPropertyPage::OnKillActive();
}

// ---- The sheet ----

BEGIN_MESSAGE_MAP(CTreeStyle, CPropertySheet)
ON_COMMAND(IDHELP, &CTreeStyle::OnHelp)
END_MESSAGE_MAP()

CTreeStyle::CTreeStyle(UINT caption_id, CWnd* parent, int tree_type)
    : CPropertySheet(caption_id, parent), m_treeType(tree_type) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  for (CPropertyPage* page :
       {static_cast<CPropertyPage*>(&m_boxes), static_cast<CPropertyPage*>(&m_borders),
        static_cast<CPropertyPage*>(&m_lines)}) {
    // Makes the Help button available while the page is active; it has to be set before DoModal
    // creates the pages.
    page->m_psp.dwFlags |= PSP_HASHELP;
    AddPage(page);
  }
}

INT_PTR CTreeStyle::DoModal() {
  m_boxes.Load(m_rec, m_treeType);
  m_borders.Load(m_rec);
  m_lines.Load(m_rec, m_treeType);
  const INT_PTR result = CPropertySheet::DoModal();
  if (result == IDOK) {
    m_boxes.Store(m_rec);
    m_borders.Store(m_rec);
    m_lines.Store(m_rec);
  }
  return result;
}
