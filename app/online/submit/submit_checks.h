// The contact checks of the submission's contact dialog, as plain functions of the texts: the
// country list and the refused countries, the home country's ZIP and telephone forms, and the
// accepted e-mail endings.
#pragma once

#include <array>
#include <string>

constexpr std::size_t kSubmitCountryCount = 237;
// The countries in the order of the dialog's list.
extern const std::array<const char*, kSubmitCountryCount> kSubmitCountries;

// Countries whose contributions are not taken (compared without regard to case).
bool SubmitDlg_IsRefusedCountry(const std::string& country);
// The position in the list of the name equal to country without regard to case; -1 for none.
int SubmitDlg_CountryIndex(const std::string& country);
// Five digits, or five digits, "-" and four digits.
bool SubmitDlg_ZipValid(const std::string& zip);
// 10 or 12 characters, each a digit or a "-" at the fourth or eighth position.
bool SubmitDlg_PhoneValid(const std::string& phone);
// An "@", at least 4 characters, and an end of "." with two letters or digits or "." with one of
// COM, MIL, GOV, EDU, NET and ORG (any case).
bool SubmitDlg_EmailValid(const std::string& email);
