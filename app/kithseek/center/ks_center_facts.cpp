// What the Kithseek Center says of the report: its facts read from the report stream's header,
// and the lines and button notes the page words them in.
#include <cstring>
#include <string>
#include <vector>

#include "app/kithseek/center/ks_center.h"
#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/search/ks_search.h"
#include "app/kithseek/view/ks_report_view.h"
#include "app/names/prefs_locale.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/services/shell_services.h"
#include "wrapper/drives.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Closes the stream and frees the volume table however the reading ends.
struct OpenStream {
  KsFile ks;
  KsVolumeTable volumes;
  OpenStream() {
    KsFile_Construct(&ks);
    KsVol_Construct(&volumes);
  }
  ~OpenStream() {
    KsFile_Close(&ks);
    KsFile_Destruct(&ks);
    KsVol_Clear(&volumes);
    KsVol_Destruct(&volumes);
  }
  OpenStream(const OpenStream&) = delete;
  OpenStream& operator=(const OpenStream&) = delete;
};

std::string duration_text(std::int64_t seconds) {
  char text[kStringBufferSize] = {};
  KsFile_FormatDuration(seconds, text, sizeof text);
  return text;
}

std::string count_text(std::uint32_t n) { return std::to_string(n); }

// A copy: the string table's own buffer serves one text at a time.
std::string load(unsigned id) { return String_Load(id); }

}  // namespace

KsCenterFacts KsCenter_ReadFacts(FrameDoc* doc) {
  KsCenterFacts facts;
  facts.cdIndex = Drive_SystemHasCDROM() != 0;
  FamilyFile* file = doc != nullptr ? doc->file : nullptr;
  if (file != nullptr) {
    const bool absent = !KsFile_Exists(file);
    OpenStream report;
    // The report's sections are read as the report view reads them, so that a report it would
    // refuse is not taken for one here; nothing of them is kept. A stream that cannot be read
    // (a section that does not explode) is a report to search again: the page still shows.
    ErrorFrame frame;
    const ErrorCode code = frame.Run(
        [&] { KsFile_Open(&report.ks, file, &report.volumes, absent ? 1 : 0, kKsOpenSections); });
    if (code != 0) {
      if (ErrorLevel(code) > 4) ErrorLongJmp(code);
      ErrorClear();
      report.ks.damaged = true;
    }
    facts.headerState = KsReportView_StoredState(&report.ks, absent);
    if (!absent && !report.ks.damaged && report.ks.has_header) {
      facts.searchTime = KsFile_LastSearchTime(&report.ks);
      facts.method = KsFile_SearchMethod(&report.ks, 0);
      facts.matches = KsFile_MatchTotal(&report.ks);
      for (int m = 0; m < 2; ++m) {
        facts.searched[m] = KsFile_MethodSearchSize(&report.ks, m);
        facts.duration[m] = KsFile_MethodDuration(&report.ks, m);
      }
    }
  }
  facts.stateText = KsReportView_StateText(facts.headerState);
  if (doc != nullptr) {
    facts.estimate[kKsMethodCd] = KsSearch_EstimateSeconds(doc, kKsMethodCd);
    facts.estimate[kKsMethodOnline] = KsSearch_EstimateSeconds(doc, kKsMethodOnline);
  }
  return facts;
}

std::vector<std::string> KsCenter_ReportLines(FamilyFile* file, const KsCenterFacts& facts) {
  std::vector<std::string> lines;
  lines.push_back(load(facts.stateText));
  // Nothing of a report the stream refused is trusted, not even whether it was searched.
  if (facts.headerState == 3) return lines;
  if (facts.searchTime <= 0) {
    lines.push_back(load(kStrKsCenterNoSearch));
    return lines;
  }
  char date[kServiceTextMax + 1] = {};
  char time[kServiceTextMax + 1] = {};
  Date_TodayText(facts.searchTime, date, Prefs_GetDateFormat(file));
  Time_NowText(facts.searchTime, time);
  const unsigned method =
      facts.method == kKsMethodOnline ? kStrKsCenterMethodOnline : kStrKsCenterMethodCd;
  lines.push_back(
      osprintf_string(load(kStrKsCenterLastSearch).c_str(), date, time, load(method).c_str()));
  lines.push_back(osprintf_string(load(kStrKsCenterMatches).c_str(), count_text(facts.matches)));
  const unsigned searched[2] = {kStrKsCenterSearchedCd, kStrKsCenterSearchedOnline};
  for (int m = 0; m < 2; ++m) {
    if (facts.searched[m] == 0) continue;
    lines.push_back(osprintf_string(load(searched[m]).c_str(), count_text(facts.searched[m]),
                                    duration_text(facts.duration[m])));
  }
  return lines;
}

std::string KsCenter_ButtonNote(const KsCenterFacts& facts, int button) {
  if (button == kKsCenterSearchCd || button == kKsCenterSearchOnline) {
    const int method = button == kKsCenterSearchCd ? kKsMethodCd : kKsMethodOnline;
    return osprintf_string(load(kStrKsCenterEstimate).c_str(),
                           duration_text(facts.estimate[method]));
  }
  return {};
}
