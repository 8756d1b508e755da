// The search's work common to both roads: the report opened, hits checked, scored and stored,
// and the search finished (clan pass, automatic to-do items, header).
#include "app/kithseek/search/ks_search_run.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_link_table.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_todo.h"
#include "app/kithseek/model/ks_clans.h"
#include "app/kithseek/net/ks_net.h"
#include "app/kithseek/search/ks_search.h"
#include "app/kithseekcd/engine/keyed_cache.h"
#include "app/records/fact_display.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"
#include "wrapper/date_parse.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrKsTodoMatch = 5300;
// The highest place code a match's detail entry may hold.
constexpr std::uint8_t kKsPlaceCodeMost = 131;

ErrorCode bad_hit_code(const KsSearchRun* run) {
  return run->method == kKsMethodOnline ? kErrKsNetBroken : kErrKsBadCdHit;
}

// The to-do text of a top-class match: the individual's name and the volume's title.
std::string match_text(KsSearchRun* run, std::uint32_t individual, std::uint32_t volume,
                       std::uint32_t record) {
  const char* name = Ind_FormatName(run->file, individual, 0, 0, 0, 0);
  std::string title = KsVol_Title(&run->volumes, volume);
  const std::size_t bar = title.find('|');
  if (bar != std::string::npos) title.resize(bar);
  char text[600];
  std::snprintf(text, sizeof text, String_Load(kStrKsTodoMatch), name != nullptr ? name : "",
                title.c_str(), static_cast<unsigned>(record));
  return text;
}

// One automatic to-do item for each top-class match of the searched individuals that has none,
// with its item in the file's match list.
void add_match_todos(KsSearchRun* run) {
  KsList* list = KsList_OfFile(run->file);
  TodoList todo;
  TodoList_Construct(&todo);
  TodoList_Load(&todo, run->file);
  KsFile* ks = &run->report;
  for (std::uint32_t n = KsFile_NextMatch(ks, kKsNoMatch); n != kKsNoMatch;
       n = KsFile_NextMatch(ks, n)) {
    if (!KsFile_MatchIsNew(ks, n)) continue;
    if (KsScore_Class(KsScore_FromNibble(KsFile_MatchScore(ks, n))) < 5) continue;
    const std::uint32_t individual = KsFile_MatchIndividual(ks, n);
    if (!std::binary_search(run->individuals.begin(), run->individuals.end(), individual))
      continue;
    std::uint32_t value = 0;
    if (list != nullptr && KsList_FindByKey(list, n, &value) != 0) continue;
    if (TodoList_CountAutomatic(&todo) >= kTodoMaxAutomatic || !TodoList_CanAdd(&todo)) break;
    const std::uint32_t volume = KsFile_MatchVolume(ks, n);
    const std::uint32_t record = KsFile_MatchRecord(ks, n);
    const std::uint32_t t = TodoList_Add(&todo, true);
    if (t == 0) break;
    TodoList_SetType(&todo, t, kTodoTypeAutomatic);
    TodoList_SetStars(&todo, t, 5);
    TodoList_SetText(&todo, t, TODO_NOTE1, match_text(run, individual, volume, record).c_str());
    TodoList_SaveRecord(&todo, t);
    if (list != nullptr) {
      KsList_AddItem(list, KsListItem{t, n, individual, 0});
      if (KsVol_FlagRecordIds(&run->volumes, volume))
        KsList_AddPair(list, static_cast<std::uint16_t>(volume), record);
    }
  }
  TodoList_Destroy(&todo);
  if (list != nullptr) KsList_Save(list, run->file);
}

// Whether the individual has a match in the volume's record with the hit's names.
bool has_hit(KsSearchRun* run, std::uint32_t individual, std::uint32_t volume,
             std::uint32_t record, const KsSearchHit& hit) {
  KsFile* ks = &run->report;
  const std::int32_t e = KsFile_FindInd(ks, individual, nullptr);
  if (e < 0) return false;
  const std::uint32_t first = KsFile_EntryFirstMatch(ks, static_cast<std::uint32_t>(e));
  const std::uint32_t count = KsFile_EntryMatchCount(ks, static_cast<std::uint32_t>(e));
  HugeBuf given{}, surname{};
  bool found = false;
  for (std::uint32_t n = first; n < first + count && !found; ++n) {
    if (KsFile_MatchVolume(ks, n) != volume || KsFile_MatchRecord(ks, n) != record) continue;
    for (std::uint32_t k = 0; !found; ++k) {
      std::uint8_t date = 0, place = 0;
      if (!KsFile_MatchDetail(ks, n, k, &given, &surname, &date, &place)) break;
      const auto text = [](HugeBuf* b) {
        return HugeBuf_Length(b) != 0 ? std::string(reinterpret_cast<const char*>(HugeBuf_Ptr(b, 0)))
                                      : std::string();
      };
      found = text(&given) == hit.given && text(&surname) == hit.surname;
    }
  }
  HugeBuf_Free(&given);
  HugeBuf_Free(&surname);
  return found;
}

// The place score of a hit's region (that of the place its tree gives first: birth, death, then
// a marriage's) against the individual's birth, death and marriage places, which are resolved
// once for all of his hits; 0 when the hit names no region.
float place_score(KsSearchRun* run, std::uint32_t individual, std::uint8_t region) {
  if (region == 0 || run->places == nullptr) return 0.0f;
  if (run->placed != individual) {
    KsPlace_ResolveInd(run->file, individual, &run->own, nullptr, run->places);
    run->placed = individual;
  }
  std::int64_t& index = run->region_index[region];
  if (index < 0) index = KsPlace_RegionIndex(run->places, region);
  return index != 0 ? KsScore_BestPlace(run->file, individual,
                                        static_cast<std::uint32_t>(index), &run->own)
                    : 0.0f;
}

}  // namespace

std::vector<std::uint32_t> KsSearch_Individuals(FamilyFile* file, std::uint32_t group) {
  std::vector<std::uint32_t> out;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t i = 1; i < limit; ++i) {
    if (!Ind_IsLive(file, i)) continue;
    if (group != kGroupEverybody && !Group_Contains(file, i, group)) continue;
    out.push_back(i);
  }
  return out;
}

void KsSearch_Open(KsSearchRun* run) {
  KsVol_Construct(&run->volumes);
  KsFile_Construct(&run->report);
  run->open = true;
  KsFile_Open(&run->report, run->file, &run->volumes, 0, kKsOpenAll);
  if (run->report.damaged) {
    // A report that failed its checks is never written over piecemeal: the search starts a new
    // one, which replaces it whole when written.
    KsFile_Close(&run->report);
    KsVol_Clear(&run->volumes);
    KsFile_Open(&run->report, run->file, &run->volumes, 1, kKsOpenAll);
  }
  KsFile_LoadAllDetails(&run->report);
  run->places = KsPlaceCache_New(run->file);
  run->placed = 0;
  std::fill(std::begin(run->region_index), std::end(run->region_index), -1);
  run->kept.clear();
  if (KsList* list = KsList_OfFile(run->file)) {
    for (std::size_t i = 0; i < list->items.size(); ++i) {
      const KsListItem& item = list->items[i];
      if (!run->report.has_header ||
          item.match >= KsFile_Header32(&run->report, kKsHdrClusterListCount))
        continue;
      const std::uint32_t individual = KsFile_MatchIndividual(&run->report, item.match);
      if (individual != item.value) continue;
      const std::uint32_t volume = KsFile_MatchVolume(&run->report, item.match);
      if (volume == 0 || volume > KsVol_Count(&run->volumes)) continue;
      run->kept.push_back({i, individual, KsVol_Number(&run->volumes, volume),
                           KsFile_MatchRecord(&run->report, item.match)});
    }
  }
  run->started = static_cast<std::uint32_t>(std::time(nullptr));
}

void KsSearch_Close(KsSearchRun* run) {
  if (!run->open) return;
  KsPlaceCache_Free(run->places);
  run->places = nullptr;
  KsFile_Close(&run->report);
  KsFile_Destruct(&run->report);
  KsVol_Clear(&run->volumes);
  KsVol_Destruct(&run->volumes);
  run->open = false;
}

void KsSearch_Merged(KsSearchRun* run) {
  KsFile_RenumberVolumes(&run->report); }

void KsSearch_TakeHit(KsSearchRun* run, std::uint32_t individual, const KsSearchHit& hit) {
  KsVolumeTable* table = &run->volumes;
  const std::uint32_t incoming = HugeBuf_Length(&table->map_b) / 2;
  const std::uint32_t volume =
      hit.volume >= 1 && hit.volume <= incoming ? KsVol_IncomingToLocal(table, hit.volume) : 0;
  if (volume == 0 || volume > KsVol_Count(table)) Error(bad_hit_code(run), 0);
  const bool record_ids = KsVol_FlagRecordIds(table, volume);
  if (record_ids && hit.record > 0xFFFFFFFFull) Error(bad_hit_code(run), 0);
  if (hit.given.size() > kKsHitNameMax || hit.surname.size() > kKsHitNameMax)
    Error(bad_hit_code(run), 0);
  const auto record = record_ids ? static_cast<std::uint32_t>(hit.record) : 0;
  std::uint32_t born = 0;
  if (!hit.born.empty()) {
    const PackedDate d = DateFromString(run->file, hit.born.c_str(), 0, 1, nullptr);
    born = DateToDateCompact(date_low(d), date_high(d));
  }
  const float date =
      born != 0 ? KsScore_Date(run->file, individual, born, IND_DATE_0, nullptr, false) : 0.0f;
  const float score = KsScore_Combine(date, place_score(run, individual, hit.region));
  const auto period = static_cast<std::uint8_t>(born != 0 ? KsScore_PeriodCode(born) : 0);
  const bool known = KsFile_FindMatch(&run->report, individual, volume, record) != kKsNoMatch;
  // Volumes whose records hold many people keep one match a person of the record: a hit found
  // by an earlier search (the same record, the same names) is that match already.
  if (known && has_hit(run, individual, volume, record, hit)) return;
  // The report keeps place codes up to 131; a region beyond is kept as none.
  const auto place = static_cast<std::uint8_t>(hit.region <= kKsPlaceCodeMost ? hit.region : 0);
  const std::uint32_t n = KsFile_AddMatch(&run->report, individual, volume, period, place, record,
                                          hit.given.c_str(), hit.surname.c_str());
  if (n == kKsNoMatch) return;
  // A match found again keeps the better of its scores.
  std::uint32_t* word = KsFile_MatchWord(&run->report, n);
  const std::uint32_t nibble = KsScore_ToNibble(score);
  const std::uint32_t old = (*word >> kKsWordScoreShift) & 0xF;
  if (!known || nibble > old)
    *word = (*word & ~(0xFu << kKsWordScoreShift)) | nibble << kKsWordScoreShift;
  run->report.structure_changed = true;
  ++run->hits;
}

void KsSearch_Finish(KsSearchRun* run, std::uint32_t pending_discs) {
  KsFile* ks = &run->report;
  KsClanSet set;
  KsClanSet_Init(&set);
  KsLinkTable links;
  KsLinkTable_Construct(&links);
  KeyedCache earliest, linked, hits;
  KeyedCache_Construct(&earliest);
  KeyedCache_Construct(&linked);
  KeyedCache_Construct(&hits);
  KsClanPairs pairs;
  struct Cleanup {
    KsClanSet* set;
    KsLinkTable* links;
    KeyedCache* caches[3];
    ~Cleanup() {
      for (KeyedCache* c : caches) KeyedCache_Free(c);
      KsLinkTable_Free(links);
      KsClanSet_Free(set);
    }
  } cleanup{&set, &links, {&earliest, &linked, &hits}};
  KsClans_MatchPass(&set, run->file, run->group, ks, &run->volumes, &links, &earliest, &linked,
                    &hits, &pairs);
  if (KsList* list = KsList_OfFile(run->file)) {
    for (const KsClanPair& p : pairs.pairs) KsList_AddPair(list, p.volume, p.record);
  }

  // The header: this search's time and method after the previous one's, the method's duration
  // and size (individuals times discs, added up over the discs of a set), the pending discs.
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  const int m = run->method;
  const bool resumed = KsFile_Header32(ks, kKsHdrPendingVolumes) != 0;
  if (!resumed) {
    KsFile_SetHeader32(ks, kKsHdrPreviousSearchTime, KsFile_Header32(ks, kKsHdrSearchTime));
    ks->header[kKsHdrPreviousMethod] = ks->header[kKsHdrLastMethod];
  }
  KsFile_SetHeader32(ks, kKsHdrSearchTime, now);
  ks->header[kKsHdrLastMethod] = static_cast<std::uint8_t>(m);
  const std::uint32_t seconds = now >= run->started ? now - run->started : 0;
  const std::uint32_t size = static_cast<std::uint32_t>(run->individuals.size());
  const std::uint32_t base_duration =
      resumed ? KsFile_Header32(ks, kKsHdrMethodDuration + 4 * m) : 0;
  const std::uint32_t base_size = resumed ? KsFile_Header32(ks, kKsHdrMethodSearchSize + 4 * m) : 0;
  KsFile_SetHeader32(ks, kKsHdrMethodDuration + 4 * m, base_duration + std::max(seconds, 1u));
  KsFile_SetHeader32(ks, kKsHdrMethodSearchSize + 4 * m, base_size + std::max(size, 1u));
  KsFile_SetHeader32(ks, kKsHdrPendingVolumes, pending_discs);
  // The full write lays the words out in order: match indices are final from here on.
  KsFile_Rewrite(ks);
  if (KsList* list = KsList_OfFile(run->file)) {
    std::vector<bool> keep(list->items.size(), false);
    for (const KsSearchRun::KeptItem& k : run->kept) {
      const std::uint32_t volume = KsVol_Find(&run->volumes, static_cast<std::uint16_t>(k.volume_number));
      const std::uint32_t n = volume != 0 ? KsFile_FindMatch(ks, k.individual, volume, k.record)
                                          : kKsNoMatch;
      if (n == kKsNoMatch || k.item >= list->items.size()) continue;
      list->items[k.item].match = n;
      keep[k.item] = true;
    }
    // An item whose match could not be followed would explain another one: it goes.
    std::vector<KsListItem> items;
    for (std::size_t i = 0; i < list->items.size(); ++i)
      if (keep[i]) items.push_back(list->items[i]);
    list->items = std::move(items);
  }
  add_match_todos(run);
}
