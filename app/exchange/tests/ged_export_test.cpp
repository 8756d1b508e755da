#include <gtest/gtest.h>

#include <iostream>

#include "app/exchange/tests/support/ged_export_fixture.h"
#include "app/records/field_codes.h"
#include "app/richtext/notes.h"

TEST_F(GedExportTest, Smoke) {
  FamilyFile* file = NewFile();
  const auto john = Person(file, "John Smith", 1);
  const auto mary = Person(file, "Mary Ann Jones", 2);
  const auto kid = Person(file, "Pierre Smith", 1);
  SetFact(file, john, IND_DATE_0, DateSet(1850, 3, 12, kDateExact), u"Boston, MA");
  SetFact(file, john, IND_DATE_1, DateSet(1901, 0, 0, kDateAbout), u"Z\u00fcrich");
  Family(file, john, mary, {kid});
  Notes_SetIndText(file, john, u"Line one\r\nLine two");
  std::cout << Export(file);
}
