// The individual data-entry dialog (template 218): the six-page sheet inside a frame, the four
// lists that switch the whole dialog to a parent, spouse, child or sibling (or make a new one),
// and OK, Cancel, Family Page and Help. It works on its private copy of the caller's context;
// the pages write through the services at once, and each switch closes the caller's undoable
// step and opens the next, so that Cancel takes back only what followed the last switch.
#pragma once

#include <cstdint>

#include "gvxmfc/dataentry/address_page.h"
#include "gvxmfc/dataentry/data_prop_page.h"
#include "gvxmfc/dataentry/facts_page.h"
#include "gvxmfc/dataentry/lineage_page.h"
#include "gvxmfc/dataentry/marriage_page.h"
#include "gvxmfc/dataentry/medical_page.h"
#include "gvxmfc/dataentry/notes_page.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/property_sheet.h"

// Controls of template 218.
constexpr int kIdSheetPlace = 1267;
constexpr int kIdParentList = 1268;
constexpr int kIdChildList = 1274;
constexpr int kIdSiblingList = 1275;
constexpr int kIdSpouseList = 1276;
// The Family Page button: ends the dialog with its own id.
constexpr int kIdFamilyPage = 1115;

// The library's strings of the frame.
constexpr UINT kStrAddParent = 1314;
constexpr UINT kStrAddChild = 1315;
constexpr UINT kStrAddSpouse = 1316;
constexpr UINT kStrAddSibling = 1317;
constexpr UINT kStrParentHeading = 1318;
constexpr UINT kStrChildHeading = 1319;
constexpr UINT kStrSpouseHeading = 1320;
constexpr UINT kStrSiblingHeading = 1321;
constexpr UINT kStrLoseChanges = 1383;  // "Lose all changes to %s?"

// Item data of a switch list's entries besides individuals.
constexpr ULONG_PTR kSwitchHeading = 0;
constexpr ULONG_PTR kSwitchAdd = static_cast<ULONG_PTR>(-1);

// Relation bytes of a new child link: natural to both parents, adopted by both.
constexpr std::uint32_t kRelationNatural = 34;
constexpr std::uint32_t kRelationAdopted = 68;

// The undoable step the caller opened and each switch opens again.
constexpr int kOpDataEntry = 91;

// The sheet's tabs, drawn in the page colour.
class CDataTabCtrl : public CTabCtrl {
 public:
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

// The sheet, a child window of the frame.
class CDataPropSheet : public CPropertySheet {
 public:
  CDataPropSheet() : CPropertySheet("") {}
  BOOL OnInitDialog() override;
  // Enter and Escape go to the frame as OK and Cancel.
  BOOL PreTranslateMessage(MSG* msg) override;
  CDataTabCtrl m_tabs;
};

class CDataEntryDlg : public CDialog {
 public:
  explicit CDataEntryDlg(CWnd* parent);

  // Copies the caller's context in and gives the pages its address.
  void SetContext(const DataEntryContext& context);
  // Copies the context back into the caller's record.
  void GetContext(DataEntryContext* context) const { *context = m_context; }

  CDataPropSheet m_sheet;
  CFactPage m_factPage;
  CMedicalPage m_medicalPage;
  CAddressPage m_addressPage;
  CNotesPage m_notesPage;
  CLineagePage m_lineagePage;
  CMarriagePage m_marriagePage;
  DataEntryContext m_context{};
  CComboBox m_spouses;
  CComboBox m_siblings;
  CComboBox m_children;
  CComboBox m_parents;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Empties and fills the four lists for the context's individual.
  void FillSwitchCombos();
  // The page in tab order (0 Facts ... 5 Notes).
  CDataPropPage* PageAt(int index);

 protected:
  void OnParentChosen() { SwitchFrom(m_parents, 1); }
  void OnSpouseChosen() { SwitchFrom(m_spouses, 2); }
  void OnChildChosen() { SwitchFrom(m_children, 3); }
  void OnSiblingChosen() { SwitchFrom(m_siblings, 4); }
  void OnDropDown();
  void OnFamilyPage();
  void OnHelpButton();
  BOOL OnHelpInfo(void* info);
  // Whether the active page lets itself be left (it tells the user why not).
  virtual bool ActivePageLets();
  DECLARE_MESSAGE_MAP()

 private:
  // relation: 1 parent, 2 spouse, 3 child, 4 sibling.
  void SwitchFrom(CComboBox& list, int relation);
  bool PrepareSwitch(int selected);
  void SwitchToIndividual(bool created, int relation, std::uint32_t individual,
                          std::uint32_t marriage, int page_index);
  void AddSwitchEntry(CComboBox& list, std::uint32_t individual);
  void AddPages();
  void SetCaption(int created, int relation, std::uint32_t individual);
  const MfcServiceTable& svc() const { return m_context.services; }
};
