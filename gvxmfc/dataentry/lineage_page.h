// The Lineage page (template 222): title, also-known-as, reference number, calendar exclusion
// and a woman's married-name format; and, for one parent family at a time, the relationship to
// the father and to the mother with their exclusion from trees and kinship. An individual keeps
// at most one natural father and one natural mother.
#pragma once

#include <cstdint>
#include <string>

#include "gvxmfc/dataentry/data_prop_page.h"
#include "platform/mfc/controls.h"

// Controls of template 222.
constexpr int kIdLinTitle = 1301;
constexpr int kIdLinAka = 1302;
constexpr int kIdLinExcludeMother = 1303;
constexpr int kIdLinRefNum = 1304;
constexpr int kIdLinFatherRelation = 1305;
constexpr int kIdLinMotherRelation = 1306;
constexpr int kIdLinNameFormat = 1307;
constexpr int kIdLinNameFormatLabel = 1311;
constexpr int kIdLinFatherHeading = 1312;
constexpr int kIdLinMotherHeading = 1313;
constexpr int kIdLinExcludeCalendar = 1107;
constexpr int kIdLinExcludeFather = 1108;
constexpr int kIdLinOtherParents = 1113;

// The relation code each item of a relationship list stands for.
constexpr int kLineageRelationCodes[7] = {1, 2, 3, 0, 4, 5, 6};
// A heading longer than this is cut.
constexpr std::size_t kLineageHeadingMax = 40;

class CLineagePage : public CDataPropPage {
 public:
  CLineagePage();

  // The parent family shown, 1 for the first.
  std::uint16_t m_shownFamily = 1;
  CButton m_otherParents;
  CButton m_excludeMother;
  CButton m_excludeFather;
  CButton m_excludeCalendar;
  CStatic m_nameFormatLabel;
  CStatic m_motherHeading;
  CStatic m_fatherHeading;
  CComboBox m_motherRelation;
  CComboBox m_fatherRelation;
  CComboBox m_nameFormat;
  std::string m_aka;
  std::string m_refNum;
  std::string m_title;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

 protected:
  void OnOtherParents();
  void OnFatherRelation() { RelationChanged(true); }
  void OnMotherRelation() { RelationChanged(false); }
  void OnExcludeFather() { ExclusionClicked(true); }
  void OnExcludeMother() { ExclusionClicked(false); }
  void FocusFirstField() override;
  DECLARE_MESSAGE_MAP()

 private:
  void LoadFields();
  void LoadRelationships();
  void RelationChanged(bool father);
  void ExclusionClicked(bool father);
  std::uint32_t ShownParent(bool father);
  std::string NameOf(std::uint32_t individual);
  const MfcServiceTable& svc() const { return m_context->services; }

  // What was last loaded or stored, to tell a change.
  int m_fatherIndex = -1;
  int m_motherIndex = -1;
  int m_fatherExcluded = 0;
  int m_motherExcluded = 0;
  int m_calendarExcluded = 0;
  int m_formatIndex = -1;
  int m_sex = 0;
  bool m_married = false;
};
