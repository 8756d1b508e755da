// The data-entry frame dialog.
#include "gvxmfc/dataentry/data_entry_dlg.h"

BEGIN_MESSAGE_MAP(CDataEntryDlg, CDialog)
ON_BN_CLICKED(kIdFamilyPage, &CDataEntryDlg::OnFamilyPage)
END_MESSAGE_MAP()
