// The Marriage page (template 223): one marriage of the individual at a time, picked from the
// spouse list, where typing a name names (or makes) the spouse; the beginning and ending
// status, date, place and reference number; the marriage's other facts in a grid with an entry
// line to add one; and the Marriage Notes dialog (template 224). Each field is written when it
// is left; the page keeps no family data of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gvxmfc/dataentry/fact_grid_page.h"
#include "gvxmfc/dataentry/source_indicator.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

// Controls of template 223.
constexpr int kIdMrgSpouse = 1328;
constexpr int kIdMrgBeginStatus = 1329;
constexpr int kIdMrgDate = 1332;
constexpr int kIdMrgPlace = 1333;
constexpr int kIdMrgFactName = 1336;
constexpr int kIdMrgFactDate = 1337;
constexpr int kIdMrgFactComment = 1338;
constexpr int kIdMrgAddFact = 1113;
constexpr int kIdMrgDateCalc = 1114;
constexpr int kIdMrgEndStatus = 1343;
constexpr int kIdMrgRefNum = 1344;
constexpr int kIdMrgNotes = 1345;
constexpr int kIdMrgGrid = 1350;
constexpr int kIdMrgGridPlace = 1391;
constexpr int kIdMrgSpouseSources = 1357;
constexpr int kIdMrgPlaceSources = 1358;

// The notes the dialog holds: 64000 characters and the zero.
constexpr std::uint32_t kMrgNotesBuffer = 64001;

class CMarriageNotesDlg : public CDialog {
 public:
  explicit CMarriageNotesDlg(DataEntryContext* context);
  ~CMarriageNotesDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  DataEntryContext* m_context;
  HBRUSH m_brush = nullptr;
  // The notes as read, and whether they were longer than the dialog holds (then they are shown
  // read-only and never written back, so that their tail is not lost).
  std::vector<char> m_loaded;
  bool m_cut = false;

 protected:
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctl_type);
  LRESULT OnFocusNotes(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

class CMarriagePage : public CFactGridPage {
 public:
  CMarriagePage();
  ~CMarriagePage() override;

  BOOL m_suppress = FALSE;
  CComboBox m_endStatus;
  CComboBox m_beginStatus;
  CComboBox m_spouse;
  CButton m_notes;
  std::string m_refNum;
  std::string m_date;
  std::string m_place;
  CSourceIndicator m_spouseSources;
  CSourceIndicator m_placeSources;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Reads everything again from the main program.
  void Refresh();

 protected:
  void OnDateCalc();
  void OnDateKillFocus() { PostCommit(kIdMrgDate); }
  void OnPlaceKillFocus() { PostCommit(kIdMrgPlace); }
  void OnRefNumKillFocus() { PostCommit(kIdMrgRefNum); }
  void OnSpouseKillFocus() { PostCommit(kIdMrgSpouse); }
  void OnSpouseChosen();
  void OnSpouseEditUpdate();
  void OnFactNameEdited();
  void OnFactNameChosen();
  void OnFactNameKillFocus();
  void OnBeginStatus() { StatusChosen(true); }
  void OnEndStatus() { StatusChosen(false); }
  void OnFactTextChanged();
  void OnNotesButton();
  void OnAddFact();
  LRESULT OnCommit(WPARAM id, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void Enable();
  void LoadMarriages();
  void FillGrid();
  void SetFactEntry(const std::string& text) override;
  void StatusChosen(bool beginning);
  void PostCommit(int id);
  void CommitSpouse();
  void StoreMarriageField(std::int32_t field, const std::string& text, std::uint32_t buffer_size);
  void RefreshIndicators() override;
  void Reload() override { Refresh(); }
  bool GridOpen() const override { return m_context->marriage != 0; }
  std::string SpouseItemText(std::uint32_t marriage) const;
};
