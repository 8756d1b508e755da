// The contact checks as tables: the country list and its refusals, the home country's ZIP and
// telephone forms, and the e-mail endings.
#include "app/online/submit/submit_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SubmitChecks, CountriesAreListedInOrderAndSomeAreRefused) {
  EXPECT_STREQ(kSubmitCountries.front(), "AFGHANISTAN");
  EXPECT_STREQ(kSubmitCountries.back(), "ZIMBABWE");
  // The lookup ignores case: lower-case "afghanistan" finds the first entry, index 0.
  EXPECT_EQ(SubmitDlg_CountryIndex("afghanistan"), 0);
  EXPECT_EQ(SubmitDlg_CountryIndex("U.S.A."), 222);
  // A country has to be spelled as the list spells it; -1 answers any other form, even though the
  // same country stands at 222 as "U.S.A.".
  EXPECT_EQ(SubmitDlg_CountryIndex("United States"), -1);
  // The refusal compares the whole name and ignores case. FRANCE is refused while "FRANCE,
  // METROPOLITAN" is not, so a comparison by prefix would break that row and the NETHERLANDS
  // ANTILLES one.
  const struct {
    const char* country;
    bool refused;
  } cases[] = {{"FRANCE", true},
               {"france", true},
               {"FRANCE, METROPOLITAN", false},
               {"UNITED KINGDOM", true},
               {"NORWAY", false},
               {"U.S.A.", false},
               {"Netherlands", true},
               {"NETHERLANDS ANTILLES", false},
               {"", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(SubmitDlg_IsRefusedCountry(c.country), c.refused) << c.country;
  }
}

TEST(SubmitChecks, ZipPhoneAndEmailForms) {
  // Five digits pass, alone or followed by a hyphen and four more. A blank in place of the hyphen,
  // or nine digits run together, fails.
  const struct {
    const char* zip;
    bool ok;
  } zips[] = {
      {"62701", true},       {"62701-1234", true}, {"6270", false},      {"62701-123", false},
      {"62701 1234", false}, {"6270a", false},     {"627011234", false}, {"", false}};
  for (const auto& c : zips) EXPECT_EQ(SubmitDlg_ZipValid(c.zip), c.ok) << c.zip;

  // Ten digits pass either bare or with both hyphens, grouped 3-3-4; "217-5550100" has the right
  // digits but only one hyphen and fails.
  const struct {
    const char* phone;
    bool ok;
  } phones[] = {{"2175550100", true},    {"217-555-0100", true},  {"217 555 0100", false},
                {"217555010", false},    {"21-7555-0100", false}, {"217-5550100", false},
                {"217-55-0100x", false}, {"217-555-01000", false}};
  for (const auto& c : phones) EXPECT_EQ(SubmitDlg_PhoneValid(c.phone), c.ok) << c.phone;

  // The ending is compared without regard to case (".ORG" passes), and a good ending is not
  // enough: "ada.example.uk" fails for want of the @.
  const struct {
    const char* email;
    bool ok;
  } emails[] = {{"ada@example.uk", true},
                {"ada@example.ORG", true},
                {"ada@example.net", true},
                {"ada@example.info", false},
                {"ada.example.uk", false},
                {"ada.example.com", false},
                {"a@.c", false},
                {"a@b.c1", true},
                {"ada@example.xyz", false},
                {"", false}};
  for (const auto& c : emails) EXPECT_EQ(SubmitDlg_EmailValid(c.email), c.ok) << c.email;
}

}  // namespace
