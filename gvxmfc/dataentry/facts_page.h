// The Facts page (template 219), the first page of the sheet: the individual's name, sex, birth
// and death dates and places, and every further fact in a grid (name, date, comment or
// location, the preferred value, sources) with an entry line to add one. Each field is written
// when it is left, a grid cell when its edit ends, the sex when it is picked, a fact when Add is
// pressed; every write is followed by a reload, so the page shows what the main program stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gvxmfc/dataentry/fact_grid_page.h"
#include "gvxmfc/dataentry/source_indicator.h"
#include "platform/mfc/controls.h"

// Controls of template 219.
constexpr int kIdFactsName = 1283;
constexpr int kIdFactsSex = 1298;
constexpr int kIdFactsBirthDate = 1284;
constexpr int kIdFactsDeathDate = 1285;
constexpr int kIdFactsBirthPlace = 1286;
constexpr int kIdFactsDeathPlace = 1287;
constexpr int kIdFactsFactName = 1295;
constexpr int kIdFactsFactDate = 1292;
constexpr int kIdFactsFactComment = 1293;
constexpr int kIdFactsAdd = 1299;
constexpr int kIdFactsGrid = 1294;
constexpr int kIdFactsGridPlace = 1390;
constexpr int kIdFactsDateCalc = 1113;
constexpr int kIdFactsNameSources = 1324;
constexpr int kIdFactsBirthSources = 1325;
constexpr int kIdFactsDeathSources = 1326;

class CFactPage : public CFactGridPage {
 public:
  CFactPage();
  ~CFactPage() override;

  // The five fields, in this order.
  enum Field { kName, kBirthDate, kBirthPlace, kDeathDate, kDeathPlace, kFieldCount };

  BOOL m_committing = FALSE;
  CComboBox m_sex;
  int m_sexShown = -1;
  // The fields as the controls hold them, and as last read from the main program.
  std::array<std::string, kFieldCount> m_values;
  std::array<std::string, kFieldCount> m_loaded;
  CSourceIndicator m_nameSources;
  CSourceIndicator m_birthSources;
  CSourceIndicator m_deathSources;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  // Reads everything again from the main program.
  void Load();

 protected:
  void FocusFirstField() override;
  void OnDateCalc();
  void OnNameKillFocus() { PostCommit(kIdFactsName); }
  void OnBirthDateKillFocus() { PostCommit(kIdFactsBirthDate); }
  void OnDeathDateKillFocus() { PostCommit(kIdFactsDeathDate); }
  void OnBirthPlaceKillFocus() { PostCommit(kIdFactsBirthPlace); }
  void OnDeathPlaceKillFocus() { PostCommit(kIdFactsDeathPlace); }
  void OnNameChanged();
  void OnSexChosen();
  void OnFactNameEdited();
  void OnFactNameChosen();
  void OnFactNameKillFocus();
  void OnFactTextChanged();
  void OnAddFact();
  LRESULT OnCommit(WPARAM id, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void EnableByReadOnly();
  void EnableFields(bool on);
  void FillGrid();
  void SetFactEntry(const std::string& text) override;
  void PostCommit(int id);
  void RefreshIndicators() override;
  void Reload() override { Load(); }
  std::string Typed(int id) const;
};
