// The Address page (template 213): the individual's postal address, telephone numbers and
// e-mail addresses as eight text fields, read when the page is made and each changed one
// written when the page is left.
#pragma once

#include <array>
#include <string>

#include "gvxmfc/dataentry/data_prop_page.h"

// One field of the page: its edit, the individual's field code and the typing limit.
struct AddressField {
  int id;
  std::int32_t field;
  int limit;
};
// In the order they are written.
inline constexpr std::array<AddressField, 8> kAddressFields{{
    {1260, 59, 80},   // street 1
    {1261, 60, 80},   // street 2
    {1262, 61, 80},   // city
    {1263, 62, 80},   // state or province
    {1264, 63, 10},   // zip or postal code
    {1265, 64, 80},   // country
    {1266, 65, 80},   // phone(s)
    {1267, 209, 80},  // e-mail(s)
}};

class CAddressPage : public CDataPropPage {
 public:
  CAddressPage() : CDataPropPage(213) {}

  // The texts as the controls hold them, and as last read from the main program.
  std::array<std::string, 8> m_values;
  std::array<std::string, 8> m_loaded;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

 protected:
  void FocusFirstField() override;
};
