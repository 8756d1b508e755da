// The Notes page (template 221): the individual's notes as plain text under a heading with the
// individual's name, read when the page is made and written when the page is left changed.
#pragma once

#include <string>

#include "gvxmfc/dataentry/data_prop_page.h"

constexpr int kIdNotesHeading = 1300;
constexpr int kIdNotesText = 1299;
// The notes the page holds: 64000 characters and the zero.
constexpr std::uint32_t kIndNotesBuffer = 64001;

class CNotesPage : public CDataPropPage {
 public:
  CNotesPage() : CDataPropPage(221) {}

  // The notes as read, and whether they were longer than the page holds: then they are shown
  // read-only and never written back, so that their tail is not lost.
  std::string m_loaded;
  bool m_cut = false;

  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

 protected:
  void FocusFirstField() override;
};
