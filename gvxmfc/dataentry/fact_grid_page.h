// What the Facts and the Marriage page share: the grid of further facts with its entry line
// (a fact name, a date, a comment or place, Add), the date calculator's button, and the state
// behind them. Each page names its own controls and whose facts the rows are; a grid cell is
// written when its edit ends and the page reads everything again after every write.
#pragma once

#include <cstdint>
#include <string>

#include "gvxmfc/dataentry/data_prop_page.h"
#include "platform/mfc/controls.h"

class CGridCtrl;

// The controls of a page's fact grid and entry line, and the fact services' flag for whose facts
// the rows are (1 an individual's, 0 a marriage's).
struct FactGridControls {
  int factName;
  int factDate;
  int factComment;
  int add;
  int dateCalc;
  int grid;
  int gridPlace;
  int rowKind;
};

class CFactGridPage : public CDataPropPage {
 public:
  CFactGridPage(UINT template_id, const FactGridControls& controls);

  BOOL m_initialised = FALSE;
  PagedArray* m_facts = nullptr;
  std::uint32_t* m_kinds = nullptr;
  std::uint32_t m_kindCount = 0;
  std::uint32_t m_rowCount = 0;
  int m_focusRow = -1;
  int m_focusCol = -1;
  HWND m_beforeCalc = nullptr;  // the control that had the focus before the date calculator
  HBITMAP m_calcBitmap = nullptr;
  CComboBox m_factName;
  CGridCtrl* m_grid = nullptr;
  std::string m_factDate;
  std::string m_factComment;

  void ReleasePage() override;

 protected:
  // Whether the grid takes edits now (the Marriage page's only while it shows a marriage).
  virtual bool GridOpen() const { return true; }
  // Reads everything again from the main program.
  virtual void Reload() = 0;
  virtual void RefreshIndicators() = 0;
  // Shows the entry line for a typed or chosen fact name; an empty name clears and greys it.
  virtual void SetFactEntry(const std::string& text) = 0;

  // Makes the fact rows' array and the grid over the template's placeholder; false, with no
  // grid, when the grid cannot be made.
  bool CreateGrid();
  // The calculator's picture on its button while the page is active, and its release.
  void ShowCalcBitmap();
  void DropCalcBitmap();
  // Adds the typed fact, clears the entry line and reads the page again.
  void AddFact(const std::string& fact, const std::string& when, const std::string& where);
  // Ctrl+S in the grid: the focused row's sources, when it has an indicator; false when not.
  bool ClickFocusedSources();
  // The focus back on the focused cell after its sources dialog (posted or sent clicks).
  void ClickFocusedCell(bool post);

  void OnGridChanged(NMHDR* header, LRESULT* result);
  void OnGridFocused(NMHDR* header, LRESULT* result);
  LRESULT OnRefreshIndicators(WPARAM, LPARAM);

  const MfcServiceTable& svc() const { return m_context->services; }

  FactGridControls m_controls;
};
