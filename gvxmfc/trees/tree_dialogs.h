// The tree dialogs and sheets, each working on its own copy of the caller's record: the export
// copies the record in before DoModal and back from m_rec on OK.
#pragma once

#include "gvxmfc/frame/pending_page.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/property_sheet.h"

class CTreeStyle : public CPropertySheet {
 public:
  CTreeStyle(UINT caption_id, CWnd* parent, int tree_type);
  TreeStyleRec m_rec{};
  int m_treeType;

 private:
  CPendingPage boxes_{107};
};

class CHrgTreeFormat : public CPropertySheet {
 public:
  CHrgTreeFormat(UINT caption_id, CWnd* parent);
  TFormat m_rec{};

 private:
  CPendingPage general_{106};
};

class CFanTreeFormat : public CPropertySheet {
 public:
  CFanTreeFormat(UINT caption_id, CWnd* parent);
  FanTFormat m_rec{};

 private:
  CPendingPage general_{152};
};

class CHrgTreeOptionDlg : public CDialog {
 public:
  CHrgTreeOptionDlg(std::int32_t mode, CWnd* parent) : CDialog(151, parent), m_mode(mode) {}
  HrgOptionsRec m_rec{};
  std::int32_t m_mode;
};

class CAncVertTreeGenerationsDlg : public CDialog {
 public:
  explicit CAncVertTreeGenerationsDlg(CWnd* parent) : CDialog(155, parent) {}
  std::int16_t m_ancestors = 0;
};

class CHrgTreeGenerationsDlg : public CDialog {
 public:
  explicit CHrgTreeGenerationsDlg(CWnd* parent) : CDialog(154, parent) {}
  std::int16_t m_counts[2] = {0, 0};  // ancestors, descendants
};

class CAllTreeGenerationsDlg : public CDialog {
 public:
  explicit CAllTreeGenerationsDlg(CWnd* parent) : CDialog(166, parent) {}
  GenerationsRec m_rec{};
};
