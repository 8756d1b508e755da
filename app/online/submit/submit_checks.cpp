/*
 * Judges the contact dialog's texts without touching the dialog: each check takes a string and
 * returns a verdict, keeping no state. The country table serves two purposes, as the rows of the
 * dialog's list and as the names that SubmitDlg_CountryIndex searches, so a position means the
 * same in both. Country names and e-mail endings are compared without regard to case, and no check
 * trims spaces. Empty texts fail the ZIP, telephone and e-mail checks, so a caller with an
 * optional field must test for empty first.
 */
#include "app/online/submit/submit_checks.h"

#include <strings.h>

#include <cctype>

// The dialog adds these names in this order and turns the selected row back into a name by its
// index, so the order must match the list box. The size is fixed by kSubmitCountryCount: one name
// too many does not compile, while one too few leaves a null pointer at the end, which the search
// would pass to strcasecmp. Change the count together with the table.
const std::array<const char*, kSubmitCountryCount> kSubmitCountries = {
    "AFGHANISTAN",
    "ALBANIA",
    "ALGERIA",
    "AMERICAN SAMOA",
    "ANDORRA",
    "ANGOLA",
    "ANGUILLA",
    "ANTARCTICA",
    "ANTIGUA AND BARBUDA",
    "ARGENTINA",
    "ARMENIA",
    "ARUBA",
    "AUSTRALIA",
    "AUSTRIA",
    "AZERBAIJAN",
    "BAHAMAS",
    "BAHRAIN",
    "BANGLADESH",
    "BARBADOS",
    "BELARUS",
    "BELGIUM",
    "BELIZE",
    "BENIN",
    "BERMUDA",
    "BHUTAN",
    "BOLIVIA",
    "BOSNIA AND HERZEGOWINA",
    "BOTSWANA",
    "BOUVET ISLAND",
    "BRAZIL",
    "BRITISH INDIAN OCEAN TERRITORY",
    "BRUNEI DARUSSALAM",
    "BULGARIA",
    "BURKINA FASO",
    "BURUNDI",
    "CAMBODIA",
    "CAMEROON",
    "CANADA",
    "CAPE VERDE",
    "CAYMAN ISLANDS",
    "CENTRAL AFRICAN REPUBLIC",
    "CHAD",
    "CHILE",
    "CHINA",
    "CHRISTMAS ISLAND",
    "COCOS (KEELING) ISLANDS",
    "COLOMBIA",
    "COMOROS",
    "CONGO",
    "COOK ISLANDS",
    "COSTA RICA",
    "COTE D'IVOIRE",
    "CROATIA",
    "CUBA",
    "CYPRUS",
    "CZECH REPUBLIC",
    "DENMARK",
    "DJIBOUTI",
    "DOMINICA",
    "DOMINICAN REPUBLIC",
    "EAST TIMOR",
    "ECUADOR",
    "EGYPT",
    "EL SALVADOR",
    "EQUATORIAL GUINEA",
    "ERITREA",
    "ESTONIA",
    "ETHIOPIA",
    "FALKLAND ISLANDS(MALVINAS)",
    "FAROE ISLANDS",
    "FIJI",
    "FINLAND",
    "FRANCE",
    "FRANCE, METROPOLITAN",
    "FRENCH GUIANA",
    "FRENCH POLYNESIA",
    "FRENCH SOUTHERN TERRITORIES",
    "GABON",
    "GAMBIA",
    "GEORGIA",
    "GERMANY",
    "GHANA",
    "GIBRALTAR",
    "GREECE",
    "GREENLAND",
    "GRENADA",
    "GUADELOUPE",
    "GUAM",
    "GUATEMALA",
    "GUINEA",
    "GUINEA-BISSAU",
    "GUYANA",
    "HAITI",
    "HEARD AND MCDONALD ISLANDS",
    "HONDURAS",
    "HONG KONG",
    "HUNGARY",
    "ICELAND",
    "INDIA",
    "INDONESIA",
    "IRAN",
    "IRAQ",
    "IRELAND",
    "ISRAEL",
    "ITALY",
    "JAMAICA",
    "JAPAN",
    "JORDAN",
    "KAZAKHSTAN",
    "KENYA",
    "KIRIBATI",
    "KOREA, DEMOCRATIC PEOPLE'S REPUBLIC OF",
    "KOREA, REPUBLIC OF",
    "KUWAIT",
    "KYRGYZSTAN",
    "LAO PEOPLE'S DEMOCRATIC REPUBLIC",
    "LATVIA",
    "LEBANON",
    "LESOTHO",
    "LIBERIA",
    "LIBYAN ARAB JAMAHIRIYA",
    "LIECHTENSTEIN",
    "LITHUANIA",
    "LUXEMBOURG",
    "MACAU",
    "MACEDONIA, THE FORMER YUGOSLAV REPUBLIC OF",
    "MADAGASCAR",
    "MALAWI",
    "MALAYSIA",
    "MALDIVES",
    "MALI",
    "MALTA",
    "MARSHALLISLANDS",
    "MARTINIQUE",
    "MAURITANIA",
    "MAURITIUS",
    "MAYOTTE",
    "MEXICO",
    "MICRONESIA, FEDERATED STATES OF",
    "MOLDOVA, REPUBLIC OF",
    "MONACO",
    "MONGOLIA",
    "MONTSERRAT",
    "MOROCCO",
    "MOZAMBIQUE",
    "MYANMAR",
    "NAMIBIA",
    "NAURU",
    "NEPAL",
    "NETHERLANDS",
    "NETHERLANDS ANTILLES",
    "NEW CALEDONIA",
    "NEW ZEALAND",
    "NICARAGUA",
    "NIGER",
    "NIGERIA",
    "NIUE",
    "NORFOLK ISLAND",
    "NORTHERN MARIANA ISLANDS",
    "NORWAY",
    "OMAN",
    "PAKISTAN",
    "PALAU",
    "PANAMA",
    "PAPUA NEW GUINEA",
    "PARAGUAY",
    "PERU",
    "PHILIPPINES",
    "PITCAIRN",
    "POLAND",
    "PORTUGAL",
    "PUERTO RICO",
    "QATAR",
    "REUNION",
    "ROMANIA",
    "RUSSIAN FEDERATION",
    "RWANDA",
    "SAINT KITTS AND NEVIS",
    "SAINT LUCIA",
    "SAINT VINCENT AND THE GRENADINES",
    "SAMOA",
    "SAN MARINO",
    "SAO TOME AND PRINCIPE",
    "SAUDI ARABIA",
    "SENEGAL",
    "SEYCHELLES",
    "SIERRA LEONE",
    "SINGAPORE",
    "SLOVAKIA",
    "SLOVENIA",
    "SOLOMON ISLANDS",
    "SOMALIA",
    "SOUTH AFRICA",
    "SOUTH GEORGIA AND THE SOUTH SANDWICH ISLANDS",
    "SPAIN",
    "SRI LANKA",
    "ST. HELENA",
    "ST. PIERRE AND MIQUELON",
    "SUDAN",
    "SURINAME",
    "SVALBARD AND JAN MAYEN ISLANDS",
    "SWAZILAND",
    "SWEDEN",
    "SWITZERLAND",
    "SYRIAN ARAB REPUBLIC",
    "TAIWAN,PROVINCE OF CHINA",
    "TAJIKISTAN",
    "TANZANIA, UNITED REPUBLIC OF",
    "THAILAND",
    "TOGO",
    "TOKELAU",
    "TONGA",
    "TRINIDAD AND TOBAGO",
    "TUNISIA",
    "TURKEY",
    "TURKMENISTAN",
    "TURKS AND CAICOS ISLANDS",
    "TUVALU",
    "UGANDA",
    "UKRAINE",
    "UNITED ARAB EMIRATES",
    "UNITED KINGDOM",
    "U.S.A.",
    "URUGUAY",
    "UZBEKISTAN",
    "VANUATU",
    "VATICAN CITY STATE",
    "VENEZUELA",
    "VIETNAM",
    "VIRGIN ISLANDS (BRITISH)",
    "WALLIS AND FUTUNA ISLANDS",
    "WESTERN SAHARA",
    "YEMEN",
    "YUGOSLAVIA",
    "ZAIRE",
    "ZAMBIA",
    "ZIMBABWE",
};

namespace {

// Each name must be spelled as in kSubmitCountries, because the dialog passes names taken from
// that table.
constexpr const char* kRefusedCountries[] = {"AUSTRIA", "BELGIUM",    "DENMARK",       "FINLAND",
                                             "FRANCE",  "GERMANY",    "GREECE",        "IRELAND",
                                             "ITALY",   "LUXEMBOURG", "NETHERLANDS",   "PORTUGAL",
                                             "SPAIN",   "SWEDEN",     "UNITED KINGDOM"};
// Three letters each, without the dot; SubmitDlg_EmailValid relies on that length when it compares
// the last three characters.
constexpr const char* kEmailEndings[] = {"COM", "MIL", "GOV", "EDU", "NET", "ORG"};

// The cast matters where char is signed: a negative value other than EOF is outside what the ctype
// functions accept.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Whole names are compared, so "Netherlands" matches but "NETHERLANDS ANTILLES" does not.
bool SubmitDlg_IsRefusedCountry(const std::string& country) {
  for (const char* refused : kRefusedCountries) {
    if (strcasecmp(country.c_str(), refused) == 0) return true;
  }
  return false;
}

// The result is also the row in the dialog's list. A caller comparing two results must rule out -1
// first, or two unknown names would seem equal.
int SubmitDlg_CountryIndex(const std::string& country) {
  for (std::size_t i = 0; i < kSubmitCountries.size(); ++i) {
    if (strcasecmp(country.c_str(), kSubmitCountries[i]) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool SubmitDlg_ZipValid(const std::string& zip) {
  if (zip.size() != 5 && zip.size() != 10) return false;
  for (std::size_t i = 0; i < zip.size(); ++i) {
    // Index 5 exists only in the ten-character form, so one loop serves both: "84150" is all
    // digits, and "84150-1234" needs its dash at index 5.
    if (i == 5 ? zip[i] != '-' : !digit(zip[i])) return false;
  }
  return true;
}

bool SubmitDlg_PhoneValid(const std::string& phone) {
  if (phone.size() != 10 && phone.size() != 12) return false;
  for (std::size_t i = 0; i < phone.size(); ++i) {
    // Indexes 3 and 7 are where the dashes of "801-555-1234" fall; a digit is accepted there as
    // well, so "8015551234" passes too.
    if (!digit(phone[i]) && !(phone[i] == '-' && (i == 3 || i == 7))) return false;
  }
  return true;
}

bool SubmitDlg_EmailValid(const std::string& email) {
  // The length test also keeps the indexes n - 3 and n - 4 below from wrapping around.
  if (email.find('@') == std::string::npos || email.size() < 4) return false;
  const std::size_t n = email.size();
  if (email[n - 3] == '.' && alnum(email[n - 2]) && alnum(email[n - 1])) return true;
  if (n < 4 || email[n - 4] != '.') return false;
  for (const char* ending : kEmailEndings) {
    if (strcasecmp(email.c_str() + n - 3, ending) == 0) return true;
  }
  return false;
}
