#include "app/maps/hist_help.h"

#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "wrapper/date_packed.h"
#include "wrapper/help.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStringBurialLabel = 18506;

int year_of(std::uint64_t date) {
  return DateGetYear(static_cast<std::uint32_t>(date), static_cast<std::uint32_t>(date >> 32));
}

int event_year(FamilyFile* file, std::uint32_t ind, int event) {
  switch (event) {
    case kHistEventMarriage: {
      const std::uint32_t mrg = Ind_GetMarriage(file, ind, 1);
      return mrg != 0 ? year_of(Mrg_GetFactDateEx(file, mrg, MRG_DATE_0, 0)) : 0;
    }
    case kHistEventDeath:
      return year_of(Ind_GetFactDateEx(file, ind, IND_DATE_1, 0));
    case kHistEventBurial: {
      const FIELDCODE code = Fact_FindCustomInd(file, String_Load(kStringBurialLabel), kValueDate);
      return code != kNoSuchFact ? year_of(Ind_GetFactDateEx(file, ind, code, 0)) : 0;
    }
    default:
      return year_of(Ind_GetFactDateEx(file, ind, IND_DATE_0, 0));
  }
}

}  // namespace

int HistHelp_EventYear(FamilyFile* file, std::uint32_t individual, int event) {
  if (file == nullptr || individual == 0 || !Ind_IsLive(file, individual)) return 0;
  const int year = event_year(file, individual, event);
  return year != 0 ? year : event_year(file, individual, kHistEventAny);
}

std::uint32_t HistHelp_Topic(int year) {
  return year > 0 ? kHistTopicGeneral + static_cast<std::uint32_t>(year / 100) : kHistTopicGeneral;
}

void HistHelp_Show(HWND, FamilyFile* file, FrameDoc*, std::uint32_t individual, int event) {
  const std::uint32_t topic = HistHelp_Topic(HistHelp_EventYear(file, individual, event));
  if (!Help_ShowTopic(topic) && topic != kHistTopicGeneral) Help_ShowTopic(kHistTopicGeneral);
}
