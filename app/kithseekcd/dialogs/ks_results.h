// Two dialogs the Kithseek report view shows after a search: the search result (the best star
// rating among the new matches as up to five stars beside the Kithseek picture, and how many new
// matches there are) and the notice about one individual, which the user can switch off.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

constexpr std::uint16_t kKsResultsTag = 0x4452;
constexpr std::uint16_t kKsIndWarnTag = 0x5749;

// Controls of the search-result dialog: the title, the count, the rating's words, the Kithseek
// picture and the five stars (104 the first).
constexpr int kKsResultsTitle = 100;
constexpr int kKsResultsCount = 101;
constexpr int kKsResultsRating = 102;
constexpr int kKsResultsPicture = 103;
constexpr int kKsResultsFirstStar = 104;
constexpr int kKsResultsStars = 5;
// Controls of the individual notice.
constexpr int kKsIndWarnOff = 1000;
constexpr int kKsIndWarnText = 1001;

// Texts.
constexpr unsigned kStrKsResultsFound = 1993;
constexpr unsigned kStrKsResultsMany = 1994;       // the new count and the stars
constexpr unsigned kStrKsResultsFew = 1995;        // the same for 0 or 1 new match
constexpr unsigned kStrKsResultsFiveStars = 1996;  // to 2000 for one star
constexpr unsigned kStrKsResultsNone = 2001;
constexpr unsigned kStrKsResultsNoMatches = 2002;
constexpr unsigned kStrKsResultsNoneAtAll = 2003;
constexpr unsigned kStrKsResultsNoNew = 2004;
constexpr unsigned kStrKsIndWarn = 2005;  // the individual's name

// Labels of the dialogs and of the notice's INI switch.
constexpr int kLabelKsResults = 320;
constexpr int kLabelKsIndWarn = 321;
constexpr int kLabelKithseekCustom = 479;

struct KsResultsRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  std::uint32_t stars = 0;  // 0-5
  std::uint32_t new_count = 0;
  std::uint32_t total = 0;
};

struct KsIndWarnRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  FamilyFile* file = nullptr;
  std::uint32_t individual = 0;
};

// The search result: the best star rating of the new matches (0-5; more counts as 5), the
// number of new matches and of all matches shown. True when it ended with OK.
bool KsReport_ResultsDialog(HWND parent, std::uint32_t stars, std::uint32_t new_count,
                            std::uint32_t total);
// The notice about the individual, when the notices are on (INI Preferences KithseekCustom,
// default on); always 1.
int KsReport_IndWarnDialog(HWND parent, FamilyFile* file, std::uint32_t individual);
