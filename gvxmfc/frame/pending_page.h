// A page of a sheet whose own class is not built yet: its template's page, nothing more. Each
// sheet of the library starts with one so that it runs, and loses it when its real pages come.
#pragma once

#include "platform/mfc/property_sheet.h"

class CPendingPage : public CPropertyPage {
 public:
  explicit CPendingPage(UINT template_id) : CPropertyPage(template_id) {}
};
