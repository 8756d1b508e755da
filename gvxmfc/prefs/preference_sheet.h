// The Preferences sheet: seven pages over the caller's services record. The sheet stores nothing
// itself; each page reads its values when its window is first made and writes them all on OK
// (pages never shown write nothing, Cancel writes nothing).
#pragma once

#include <cstdint>
#include <string>

#include "gvxmfc/frame/pending_page.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/property_sheet.h"

// The date-format word as the Dates & Measures page edits it.
namespace prefs_word {
constexpr std::uint32_t kDayFirst = 0x1;
constexpr std::uint32_t kOrderBits = 0x7;  // the order and the two bits cleared with it
constexpr std::uint32_t kMonthBits = 0x48;
constexpr std::uint32_t kSeparatorBits = 0x30;
constexpr std::uint32_t kDayBits = 0x80;
constexpr std::uint32_t kRangePrefixBits = 0x3000;
constexpr std::uint32_t kRangeConnectorBits = 0xC000;
// What "Use Defaults" keeps: bits 8-11 and 16-31, which the page does not show.
constexpr std::uint32_t kKeptByDefaults = 0xFFFF0F00;
// The selected index of each list for a word.
int MonthIndex(std::uint32_t word);
int SeparatorIndex(std::uint32_t word);
int DayIndex(std::uint32_t word);
int RangePrefixIndex(std::uint32_t word);
int RangeConnectorIndex(std::uint32_t word);
// The word after the user picked item data in the list that owns `bits`.
std::uint32_t Pick(std::uint32_t word, std::uint32_t bits, std::uint32_t data);
// The word with the order stored (bits 0-2 cleared, bit 0 for day-month-year).
std::uint32_t WithOrder(std::uint32_t word, bool day_first);
}  // namespace prefs_word

// A page of the sheet: the services, its help context (Help button and F1 ask the sheet's
// owner), and its values read once, when its window is made.
class CPrefPage : public CPropertyPage {
 public:
  CPrefPage(UINT template_id, LPARAM help) : CPropertyPage(template_id), help_(help) {}
  DialogServices* m_services = nullptr;
  BOOL OnApply() override;

 protected:
  const MfcServiceTable& Svc() const { return m_services->services; }
  FamilyFile* File() const { return m_services != nullptr ? m_services->file : nullptr; }
  bool Checked(int id) const;
  void Check(int id, bool on) const;
  std::string Text(int id) const;
  void SetText(int id, const std::string& text) const;
  // Writes the page's values; run on OK only when the page's window was made.
  virtual void Store() = 0;
  void OnHelp();
  BOOL OnHelpInfo(void* info);
  DECLARE_MESSAGE_MAP()

 private:
  LPARAM help_;
};

class CPrefEdit : public CPrefPage {
 public:
  CPrefEdit();
  BOOL OnInitDialog() override;

 protected:
  void Store() override;
};

class CPrefDateMeasure : public CPrefPage {
 public:
  CPrefDateMeasure();
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  std::uint32_t m_word = 0;

 protected:
  void Store() override;

 private:
  void FillLists();
  void ShowWord();
  void ShowSample();
  void OnOrder();
  void OnMonth();
  void OnSeparator();
  void OnDay();
  void OnRangePrefix();
  void OnRangeConnector();
  void OnDefaults();
  std::string DefaultLabel(int slot) const;
  bool CutoffValid(std::uint32_t* year);
  void PickFrom(int list, std::uint32_t bits, bool sample);
  bool label_cut_[3] = {false, false, false};
  std::string label_read_[3];  // as first shown
  DECLARE_MESSAGE_MAP()
};

class CPrefFileProtect : public CPrefPage {
 public:
  CPrefFileProtect();
  BOOL OnInitDialog() override;

 protected:
  void Store() override;
};

class CPrefHelpSetup : public CPrefPage {
 public:
  CPrefHelpSetup();
  BOOL OnInitDialog() override;

 protected:
  void Store() override;

 private:
  void OnThreeState(int id);
  void OnBubble() { OnThreeState(1107); }
  void OnCueCards() { OnThreeState(1108); }
  void OnCustomize();
  std::uint32_t color_ = 0;
  DECLARE_MESSAGE_MAP()
};

class CPrefPicture : public CPrefPage {
 public:
  CPrefPicture();
  BOOL OnInitDialog() override;

 protected:
  void Store() override;

 private:
  std::int32_t level_ = 0;
  std::int32_t resolution_ = 0;
};

class CPrefLabels : public CPrefPage {
 public:
  CPrefLabels();
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

 protected:
  void Store() override;

 private:
  void ShowLabels(bool reset);
  std::string LabelDefault(int i, bool lds) const;
  std::string TitleDefault(int i) const;
  bool AgeValid(std::uint32_t* age);
  void OnLds();
  void OnLabelDefaults();
  void OnTitleDefaults();
  std::int32_t lds_ = 0;
  std::string title_read_[6];
  std::string label_read_[4];
  bool title_cut_[6] = {};
  bool label_cut_[4] = {};
  DECLARE_MESSAGE_MAP()
};

class CPrefRefNum : public CPrefPage {
 public:
  CPrefRefNum();
  BOOL OnInitDialog() override;

 protected:
  void Store() override;

 private:
  void EnableGroups();
  void OnChange(UINT) { EnableGroups(); }
  std::string affix_read_[4];
  bool affix_cut_[4] = {};
  DECLARE_MESSAGE_MAP()
};

class CPreference : public CPropertySheet {
 public:
  CPreference(UINT caption_id, CWnd* parent, DialogServices* services);
  DialogServices* m_services;

 private:
  CPrefEdit editing_;
  CPrefDateMeasure dates_;
  CPrefFileProtect protect_;
  CPrefLabels labels_;
  CPrefPicture picture_;
  CPrefRefNum refnum_;
  CPrefHelpSetup setup_;
};
