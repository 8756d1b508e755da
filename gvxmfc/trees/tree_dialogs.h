// The tree dialogs: the styles sheet (boxes, borders, lines), the hourglass and fan format
// sheets, the tree options dialog and the three generations dialogs. Each works on its own copy
// of the caller's record (`m_rec`, or the counts), which the export copies in before DoModal and
// back only on OK. A sheet hands each page its own part of that copy when it starts and, on OK
// only, takes the parts back; a page that was never shown gives back what it was given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gvxmfc/combos/color_combo.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/property_sheet.h"

// Help contexts the dialogs hand their owner.
constexpr LPARAM kHelpTreeStyles = 12030049;
constexpr LPARAM kHelpTreeFormat = 19600000;
constexpr LPARAM kHelpVerticalAncestorFormat = 19870000;  // style set 42
constexpr int kStyleSetVerticalAncestor = 42;
constexpr LPARAM kHelpHourglassOptions = 19610000;
constexpr LPARAM kHelpHourglassFanOptions = 19920000;
constexpr LPARAM kHelpVerticalAncestorOptions = 19880000;
constexpr LPARAM kHelpAllTreeGenerations = 19860000;
constexpr LPARAM kHelpGenerations = 19620000;

constexpr UINT kStrGenerationsRange = 135;

// Asks the dialog's owner for help with the registered "HelpHookMessage" (wParam 0, lParam the
// help context).
void TreeDlg_AskHelp(const CWnd& dialog, LPARAM context);

// The pictures of a group of push-like radio buttons: loaded from the library's bitmaps when the
// page is made, given to the buttons when its window is, deleted with the page.
class RadioPictures {
 public:
  explicit RadioPictures(std::initializer_list<UINT> bitmap_ids);
  ~RadioPictures();
  RadioPictures(const RadioPictures&) = delete;
  RadioPictures& operator=(const RadioPictures&) = delete;
  // Button first_id + i shows picture i.
  void Apply(const CWnd& dialog, int first_id) const;

 private:
  std::vector<HBITMAP> bitmaps_;
};

// The checked button of the radio group first_id .. first_id + count - 1 as its index, -1 when
// none is checked; and checks the button of an index (none for one outside the group).
int TreeDlg_GetRadio(const CWnd& dialog, int first_id, int count);
void TreeDlg_SetRadio(const CWnd& dialog, int first_id, int count, int index);

// ---- Tree styles sheet ----

class CBoxFmt : public CPropertyPage {
 public:
  CBoxFmt();
  void Load(const TreeStyleRec& rec, int tree_type);
  void Store(TreeStyleRec& rec) const;

  BoxItemStyle m_boxes[5]{};
  std::int32_t m_colorByGeneration = 0;
  std::uint16_t m_reserved = 0;
  int m_treeType = 0;
  int m_selected[5] = {0};
  int m_selCount = 1;
  int m_boxStyle = -1;  // -1: no picture checked, or the selected items differ

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  int ItemCount() const { return m_treeType == 0 || m_treeType == 1 ? 5 : 3; }
  void Commit();
  void ShowSelection();
  void ApplyColorByGeneration();
  void OnSelChange();
  void OnColorByGeneration();

  CListBox items_;
  CColorCombo outline_;
  CColorCombo fill_;
  CColorCombo shadow_;
  RadioPictures pictures_{131, 132, 1013, 135, 134, 133};
  DECLARE_MESSAGE_MAP()
};

class CBrdrFmt : public CPropertyPage {
 public:
  CBrdrFmt();
  void Load(const TreeStyleRec& rec);
  void Store(TreeStyleRec& rec) const;

  int m_borderStyle = -1;
  std::int32_t m_borderColor = 0;
  std::int32_t m_backgroundColor = 0;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CColorCombo border_;
  CColorCombo background_;
  RadioPictures pictures_{136, 137, 138, 139, 140, 141};
};

class CLineFmt : public CPropertyPage {
 public:
  CLineFmt();
  void Load(const TreeStyleRec& rec, int tree_type);
  void Store(TreeStyleRec& rec) const;

  // Bytes 86-139 of the record: the line style as the radio value.
  int m_lineStyle = -1;
  TreeStyleRec m_part{};
  int m_treeType = 0;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void ShowName(int static_id, std::uint32_t individual);
  void Pick(bool first);
  void OnChangeFirst() { Pick(true); }
  void OnChangeSecond() { Pick(false); }
  void OnHighlight();
  void OnDashed();

  CColorCombo line_;
  CColorCombo relation_;
  RadioPictures pictures_{142, 143, 144};
  DECLARE_MESSAGE_MAP()
};

class CTreeStyle : public CPropertySheet {
 public:
  CTreeStyle(UINT caption_id, CWnd* parent, int tree_type);
  INT_PTR DoModal() override;
  TreeStyleRec m_rec{};
  int m_treeType;

  CBoxFmt m_boxes;
  CBrdrFmt m_borders;
  CLineFmt m_lines;

 private:
  void OnHelp() { TreeDlg_AskHelp(*this, kHelpTreeStyles); }
  DECLARE_MESSAGE_MAP()
};

// ---- Hourglass tree format sheet ----

// The usage value of an ancestor or descendant layout.
const char* HrgFormat_AncestorName(int layout);
const char* HrgFormat_DescendantName(int layout);

class CHrgTreeGen : public CPropertyPage {
 public:
  CHrgTreeGen();
  // Offsets 0-23 of the record.
  std::int32_t m_layoutType = 0;
  std::int32_t m_center = 0;
  std::int32_t m_sameSize = 0;
  std::int32_t m_overlap = 0;
  std::int32_t m_locked = 0;
  std::int32_t m_styleSet = 0;
  void Store(TFormat& rec) const;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void OnBook();
  void OnCustom();
  void OnOverlap();
  int center_ = 0;
  DECLARE_MESSAGE_MAP()
};

class CHrgTreeLay : public CPropertyPage {
 public:
  CHrgTreeLay();
  int m_ancestor = -1;
  int m_descendant = -1;
  std::int32_t m_ancestorOnly = 0;
  std::int32_t m_styleSet = 0;
  // Offsets 24-39, then the usage event.
  void Store(TFormat& rec) const;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  RadioPictures ancestor_pictures_{162, 161, 163};
  RadioPictures descendant_pictures_{148, 149, 150};
};

class CHrgTreeFormat : public CPropertySheet {
 public:
  CHrgTreeFormat(UINT caption_id, CWnd* parent);
  INT_PTR DoModal() override;
  TFormat m_rec{};

  CHrgTreeGen m_general;
  CHrgTreeLay m_layout;

 private:
  void OnHelp();
  DECLARE_MESSAGE_MAP()
};

// ---- Fan tree format sheet ----

class CFanTreeGeneral : public CPropertyPage {
 public:
  CFanTreeGeneral();
  int m_type = 0;
  int m_shape = -1;
  int m_sameWidth = 0;
  int m_flip = 0;
  std::int32_t m_locked = 0;
  // Offsets 0-19, then the usage event.
  void Store(FanTFormat& rec) const;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  RadioPictures pictures_{156, 155, 157};
};

class CFanTreeDensity : public CPropertyPage {
 public:
  CFanTreeDensity();
  // The densities less one; -1 when outside 1-3.
  int m_ancestor = -1;
  int m_descendant = -1;
  // Offsets 20-27, then the usage event.
  void Store(FanTFormat& rec) const;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  RadioPictures ancestor_pictures_{159, 158, 160};
  RadioPictures descendant_pictures_{159, 158, 160};
};

class CFanTreeFormat : public CPropertySheet {
 public:
  CFanTreeFormat(UINT caption_id, CWnd* parent);
  INT_PTR DoModal() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  FanTFormat m_rec{};

  CFanTreeGeneral m_general;
  CFanTreeDensity m_density;
};

// ---- Tree options ----

class CHrgTreeOptionDlg : public CDialog {
 public:
  CHrgTreeOptionDlg(std::int32_t mode, CWnd* parent);
  HrgOptionsRec m_rec{};
  std::int32_t m_mode;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void OnDestroy();
  void OnHelp();
  CButton label_rows_;
  CButton duplicates_;
  CButton empty_branches_;
  CButton primary_siblings_;
  CButton other_siblings_;
  DECLARE_MESSAGE_MAP()
};

// ---- Generations ----

// The common part of the three generations dialogs: one or two counts, each an edit of two
// digits with an up-down control of 1-99.
class CTreeGenerationsDlg : public CDialog {
 public:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  CTreeGenerationsDlg(UINT template_id, CWnd* parent, LPARAM help, int count);
  // The counts this dialog edits, in the derived dialog's copy.
  virtual std::int16_t* Count(int index) = 0;
  // Counts whose fields are disabled are neither checked nor read back.
  virtual bool CountsEnabled() const { return true; }
  bool initialised_ = false;

 private:
  void OnHelp() { TreeDlg_AskHelp(*this, help_); }
  LPARAM help_;
  int count_;
  CSpinButtonCtrl spins_[2];
  CEdit edits_[2];
  DECLARE_MESSAGE_MAP()
};

class CAncVertTreeGenerationsDlg : public CTreeGenerationsDlg {
 public:
  explicit CAncVertTreeGenerationsDlg(CWnd* parent);
  std::int16_t m_ancestors = 0;

 protected:
  std::int16_t* Count(int) override { return &m_ancestors; }
};

class CHrgTreeGenerationsDlg : public CTreeGenerationsDlg {
 public:
  explicit CHrgTreeGenerationsDlg(CWnd* parent);
  std::int16_t m_counts[2] = {0, 0};  // ancestors, descendants

 protected:
  std::int16_t* Count(int index) override { return &m_counts[index]; }
};

class CAllTreeGenerationsDlg : public CTreeGenerationsDlg {
 public:
  explicit CAllTreeGenerationsDlg(CWnd* parent);
  GenerationsRec m_rec{};

  BOOL OnInitDialog() override;

 protected:
  std::int16_t* Count(int index) override {
    return index == 0 ? &m_rec.ancestors : &m_rec.descendants;
  }
  bool CountsEnabled() const override { return m_rec.show_all == 0; }

 private:
  void OnShowAll();
  void EnableCounts();
  DECLARE_MESSAGE_MAP()
};
