// The CD road of the search: the disc's volumes merged into the report's table, then for each
// individual the engine's query for him and his hits read from the name field's entries
// (app/kithseek/ks_cd_hit.h).
#include <cstdlib>
#include <string>

#include "app/archivedb/adb_query.h"
#include "app/kithseek/ks_cd_hit.h"
#include "app/kithseek/ks_volume_cd.h"
#include "app/kithseek/net/ks_vol_online.h"
#include "app/kithseek/search/ks_search_run.h"
#include "app/shell/progress/stepped_progress.h"

std::uint32_t KsSearch_CdDisc(KsSearchRun* run, AdbIndex* index, std::uint32_t from) {
  if (from == 0) {
    KsVol_Merge(&run->volumes, kKsMergeCd, index, nullptr);
    KsSearch_Merged(run);
  }
  const int field = KsCd_NameField(index);
  const auto count = static_cast<std::uint32_t>(run->individuals.size());
  if (field < 0) return count;
  for (std::uint32_t k = from; k < count; ++k) {
    if (Progress_Step() == 0 || Progress_Aborted() != 0) {
      if (Progress_State().cd_gone != 0) return k;
      ErrorLongJmp(kErrCancelled);
    }
    const std::uint32_t individual = run->individuals[k];
    if (AdbIndex_BeginQuery(index) != kAdbOk) return k;
    const int ran = AdbIndex_RunQuery(index, nullptr, individual, run->file, 0, 1);
    if (ran == kAdbQueryRejected) continue;  // nothing to search for: no name, no years
    if (ran != kAdbOk) return k;
    std::int32_t entry = -1;
    const int done = AdbIndex_RunFieldQuery(index, field, &entry);
    if (done == kAdbStopped || AdbQuery_Stopped(index)) {
      if (Progress_State().cd_gone != 0) return k;
      ErrorLongJmp(kErrCancelled);
    }
    if (done != kAdbOk) continue;  // no hit
    int stop = 0;
    std::int32_t hit_entry = -1;
    for (;;) {
      if (AdbIndex_NextHit(index, field, hit_entry, 1, &hit_entry, &stop) != kAdbOk) return k;
      if (stop != 0) ErrorLongJmp(kErrCancelled);
      if (hit_entry < 0) break;
      KsSearchHit hit;
      if (!KsCd_ReadHit(index, field, hit_entry, &hit)) return k;
      KsSearch_TakeHit(run, individual, hit);
    }
  }
  return count;
}
