// The Medical page (template 214): height and weight in the family file's units, with one part
// each (metres, kilograms) or two (feet and inches, pounds and ounces), written when their field
// is left; cause of death and medical information written when the page is left, each with its
// source indicator. The main program parses and formats the measures; the page moves texts.
#pragma once

#include <array>
#include <string>

#include "gvxmfc/dataentry/data_prop_page.h"
#include "gvxmfc/dataentry/source_indicator.h"

constexpr int kIdHeightMajor = 1265;
constexpr int kIdHeightMinor = 1271;
constexpr int kIdWeightMajor = 1269;
constexpr int kIdWeightMinor = 1273;
constexpr int kIdDeathCause = 1275;
constexpr int kIdMedical = 1276;
constexpr int kIdDeathCauseSources = 1351;
constexpr int kIdMedicalSources = 1352;

// One measure field: its edit, field code, typing limit, unit label and the other part of its
// pair (the same index order as CMedicalPage::m_measures).
struct MeasureField {
  int id;
  std::int32_t field;
  int limit;
  int unit_label;
  int pair;
};
inline constexpr std::array<MeasureField, 4> kMeasureFields{{
    {kIdHeightMajor, 134, 4, 1266, 1},
    {kIdHeightMinor, 135, 2, 1272, 0},
    {kIdWeightMajor, 136, 5, 1270, 3},
    {kIdWeightMinor, 137, 2, 1274, 2},
}};

class CMedicalPage : public CDataPropPage {
 public:
  CMedicalPage() : CDataPropPage(214) {}

  BOOL m_committing = FALSE;
  bool m_twoPart = true;
  std::string m_deathCause;
  std::string m_medical;
  // The texts the controls hold, and as last read (a stored "0" read as empty).
  std::array<std::string, 4> m_measures;
  std::string m_loadedCause;
  std::string m_loadedMedical;
  std::array<std::string, 4> m_loadedMeasures;
  CSourceIndicator m_causeSources;
  CSourceIndicator m_medicalSources;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

 protected:
  void FocusFirstField() override;
  void OnHeightMajorKillFocus() { MeasureLeft(0); }
  void OnHeightMinorKillFocus() { MeasureLeft(1); }
  void OnWeightMajorKillFocus() { MeasureLeft(2); }
  void OnWeightMinorKillFocus() { MeasureLeft(3); }
  DECLARE_MESSAGE_MAP()

 private:
  void Load();
  std::string Stored(std::int32_t field) const;
  // Stores measure i when it changed; false when the main program refused it (the stored text
  // is then back in the field, which has the focus).
  bool StoreMeasure(std::size_t i);
  void MeasureLeft(std::size_t i);
  // A pair of two-part measures that are both "0" or empty shows as two empty fields.
  void BlankEmptyPair(std::size_t i);
};
