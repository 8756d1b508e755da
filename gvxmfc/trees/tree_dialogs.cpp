// The tree sheets: no Apply button, and their pages in order.
#include "gvxmfc/trees/tree_dialogs.h"

CTreeStyle::CTreeStyle(UINT caption_id, CWnd* parent, int tree_type)
    : CPropertySheet(caption_id, parent), m_treeType(tree_type) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  AddPage(&boxes_);
}

CHrgTreeFormat::CHrgTreeFormat(UINT caption_id, CWnd* parent) : CPropertySheet(caption_id, parent) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  AddPage(&general_);
}

CFanTreeFormat::CFanTreeFormat(UINT caption_id, CWnd* parent) : CPropertySheet(caption_id, parent) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  AddPage(&general_);
}
