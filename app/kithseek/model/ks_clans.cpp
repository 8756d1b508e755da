#include "app/kithseek/model/ks_clans.h"

#include <algorithm>
#include <cmath>

#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_link_table.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseekcd/engine/keyed_cache.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/copy_records.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/style_keys.h"
#include "wrapper/date_compare.h"
#include "wrapper/wait_box.h"

namespace {

constexpr std::uint32_t kClanRootBit = 1;
constexpr std::uint32_t kClanWeightMask = 0x7FFF;  // bits 1-15
constexpr std::uint32_t kClanWeightMost = 32767;
constexpr std::uint32_t kClanCountMost = 65535;
constexpr double kClanWeightScale = 16383.0 / 1024.0;
// What a contradicting record and a first join do to a match's score (certainty factors).
constexpr double kClanContradiction = -0.4;
constexpr double kClanFirstJoin = 0.5;
constexpr std::uint32_t kClanNoRecord = 0xFFFF;
constexpr std::uint32_t kClanNibbleZero = 7;
constexpr std::uint32_t kClanWordScore = 0xFu << kKsWordScoreShift;
constexpr std::uint32_t kClanWordClan = 0xFFu << kKsWordClanShift;

std::uint32_t* clan_entries(const KsClanSet* set) {
  return reinterpret_cast<std::uint32_t*>(HugeBuf_Ptr(&set->entries, 0));
}
std::uint32_t clan_entry(const KsClanSet* set, std::uint32_t i) {
  return i < set->count ? clan_entries(set)[i] : 0;
}
std::uint32_t root_entry(std::uint32_t weight, std::uint32_t count) {
  return kClanRootBit | (weight & kClanWeightMask) << 1 | count << 16;
}

// One field of a match word; a change is noted so that the next save writes the words.
void set_word_field(KsFile* report, std::uint32_t n, std::uint32_t mask, std::uint32_t value) {
  std::uint32_t* word = KsFile_MatchWord(report, n);
  const std::uint32_t after = (*word & ~mask) | (value & mask);
  if (after == *word) return;
  *word = after;
  report->changed = 1;
  report->structure_changed = true;
}
void set_score(KsFile* report, std::uint32_t n, std::uint32_t nibble) {
  set_word_field(report, n, kClanWordScore, nibble << kKsWordScoreShift);
}
void set_clan(KsFile* report, std::uint32_t n, std::uint32_t clan) {
  set_word_field(report, n, kClanWordClan, clan << kKsWordClanShift);
}
void set_linked(KsFile* report, std::uint32_t n) {
  set_word_field(report, n, kKsWordLinked, kKsWordLinked);
}

std::uint32_t combined_nibble(std::uint32_t nibble, double evidence) {
  return KsScore_ToNibble(KsScore_Combine(KsScore_FromNibble(nibble), evidence));
}

// The record of match k of entry e; 0 for a match past the entry's record ids (a stream that
// broke its pairing reads as "no record" rather than a neighbour's word).
std::uint32_t record_of(const KsFile* report, std::uint32_t e, std::uint32_t k) {
  return k < KsFile_Entry(report, e)->record_count ? *KsFile_EntryRecordAt(report, e, k) : 0;
}

// Whether the individual's birth date is known (the empty date has the low half 2).
PackedDate birth_of(FamilyFile* file, std::uint32_t individual) {
  return Ind_GetFactDateEx(file, individual, IND_DATE_0, 0);
}
std::uint32_t earlier_of(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  const PackedDate da = birth_of(file, a);
  const PackedDate db = birth_of(file, b);
  if (date_low(da) == kDateEmptyLow) return b;
  if (date_low(db) == kDateEmptyLow) return a;
  return DateCompare(da, db) == -1 ? a : b;
}

struct PassState {
  KsClanSet* set;
  FamilyFile* file;
  KsFile* report;
  const KsVolumeTable* volumes;
  const KsLinkTable* links;
  KeyedCache* earliest;
  KeyedCache* linked;
  KsClanPairs* pairs;
  std::vector<std::uint8_t> counter;  // the last clan byte given in each volume
  std::uint32_t own = 0;              // the user's own individual
};

// The report's checks keep volume codes within the table; a code past it is no volume, with no
// record ids and no flags.
bool known_volume(const PassState* s, std::uint32_t volume) {
  return volume != 0 && volume < s->counter.size();
}
bool has_records(const PassState* s, std::uint32_t volume) {
  return known_volume(s, volume) && KsVol_FlagRecordIds(s->volumes, volume);
}

// Root `low` joins root `high`; `lm` and `hm` are the pair's matches on those sides. Both take
// the clan byte of the high side's match; when it has none they keep the low side's, and only
// when neither has one does the volume give the next byte. (Issuing a new byte whenever the high
// side's match was new would number one clan two ways: its older members keep the old byte.)
void join(PassState* s, std::uint32_t volume, std::uint32_t lm, std::uint32_t hm, std::uint32_t low,
          std::uint32_t high) {
  std::uint32_t clan = KsFile_MatchClan(s->report, hm);
  if (clan == 0) clan = KsFile_MatchClan(s->report, lm);
  if (clan == 0) {
    std::uint8_t& last = s->counter[volume];
    last = KsClans_NextClanByte(last);
    clan = last;
  }
  set_clan(s->report, hm, clan);
  set_clan(s->report, lm, clan);
  KsClanSet_Union(s->set, low, high);
}

// Step of the top class: the earliest-born of the record's related individuals, the user's own
// pair, and the count of the record's linked matches.
void note_top_record(PassState* s, std::uint32_t volume, std::uint32_t record, std::uint32_t i,
                     std::uint32_t r, std::uint32_t m, std::uint32_t l) {
  const auto v16 = static_cast<std::uint16_t>(volume);
  std::uint32_t first = earlier_of(s->file, i, r);
  const std::uint32_t cached =
      KeyedCache_Lookup(s->earliest, v16, record, kKsClanCacheKey, kKeyedCacheEmpty, 0);
  if (cached != kKeyedCacheEmpty &&
      DateCompare(birth_of(s->file, cached), birth_of(s->file, first)) == -1) {
    first = cached;
  }
  KeyedCache_Lookup(s->earliest, v16, record, kKsClanCacheKey, first, 1);
  if (s->pairs != nullptr && s->own != 0 && (i == s->own || r == s->own)) {
    // The search hands these pairs to the file's match list (KsList_AddPair).
    KsClanPairs_Add(s->pairs, v16, record);
  }
  const std::uint32_t count =
      KeyedCache_Lookup(s->linked, v16, record, kKsClanCacheKey, kKeyedCacheEmpty, 0);
  std::uint32_t sum = count == kKeyedCacheEmpty ? 0 : count;
  for (const std::uint32_t n : {m, l}) {
    if (count == kKeyedCacheEmpty || !KsFile_MatchLinked(s->report, n)) {
      if (count != kKeyedCacheEmpty) ++sum;
      set_linked(s->report, n);
    }
  }
  KeyedCache_Lookup(s->linked, v16, record, kKsClanCacheKey, count == kKeyedCacheEmpty ? 2 : sum,
                    1);
}

// A match m of individual i and a match l of his relative r found the same record of a volume.
void common_match(PassState* s, std::uint32_t i, std::uint32_t r, int relation,
                  std::uint32_t volume, bool has_record, std::uint32_t record, std::uint32_t m,
                  std::uint32_t l) {
  if (!known_volume(s, volume)) return;
  const bool any = KsVol_Flag6(s->volumes, volume);
  if (!any && !(KsVol_Flag7(s->volumes, volume) && relation == kKsRelSpouse)) return;
  const bool codes = KsVol_HasCodes(s->volumes, volume);
  const std::uint32_t sm = KsFile_MatchScore(s->report, m);
  const std::uint32_t sl = KsFile_MatchScore(s->report, l);
  if (codes && !KsLinkTable_Related(s->links, i, r, has_record ? record : kClanNoRecord,
                                    static_cast<std::uint16_t>(volume), relation)) {
    set_score(s->report, m, combined_nibble(sm, kClanContradiction));
    set_score(s->report, l, combined_nibble(sl, kClanContradiction));
    return;
  }
  const bool m_new = KsClanSet_State(s->set, m) == kKsClanUntouched;
  const bool l_new = KsClanSet_State(s->set, l) == kKsClanUntouched;
  if (m_new) KsClanSet_MakeRoot(s->set, m, sm);
  if (l_new) KsClanSet_MakeRoot(s->set, l, sl);
  const std::uint32_t rm = KsClanSet_Find(s->set, m);
  const std::uint32_t rl = KsClanSet_Find(s->set, l);
  if (rm < rl) {
    join(s, volume, m, l, rm, rl);
  } else if (rl < rm) {
    join(s, volume, l, m, rl, rm);
  }
  std::uint32_t nm = sm;
  std::uint32_t nl = sl;
  if (codes && m_new) nm = combined_nibble(sm, kClanFirstJoin);
  if (codes && l_new) nl = combined_nibble(sl, kClanFirstJoin);
  const std::uint32_t best = std::max(nm, nl);
  set_score(s->report, m, best);
  set_score(s->report, l, best);
  if (KsScore_Class(KsScore_FromNibble(best)) == 5 && has_record) {
    note_top_record(s, volume, record, i, r, m, l);
  }
}

// The running number of each record among the individual's matches.
void count_hits(PassState* s, KeyedCache* hit_counter, std::uint32_t e) {
  const std::uint32_t first = KsFile_EntryFirstMatch(s->report, e);
  const std::uint32_t matches = KsFile_EntryMatchCount(s->report, e);
  std::uint32_t n = 0;
  for (std::uint32_t k = 0; k < matches; ++k) {
    const std::uint32_t volume = KsFile_MatchVolume(s->report, first + k);
    if (!has_records(s, volume)) continue;
    const std::uint32_t record = record_of(s->report, e, k);
    const auto v16 = static_cast<std::uint16_t>(volume);
    n = KeyedCache_Lookup(hit_counter, v16, record, kKsClanCacheKey, n, 0) + 1;
    KeyedCache_Lookup(hit_counter, v16, record, kKsClanCacheKey, n, 1);
  }
}

// One merge of the two sorted match lists of individual i (entry ei) and relative r (entry er).
void merge_relative(PassState* s, std::uint32_t i, std::uint32_t ei, std::uint32_t r,
                    std::uint32_t er, int relation) {
  const std::uint32_t fi = KsFile_EntryFirstMatch(s->report, ei);
  const std::uint32_t ni = KsFile_EntryMatchCount(s->report, ei);
  const std::uint32_t fr = KsFile_EntryFirstMatch(s->report, er);
  const std::uint32_t nr = KsFile_EntryMatchCount(s->report, er);
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  while (a < ni && b < nr) {
    const std::uint32_t va = KsFile_MatchVolume(s->report, fi + a);
    const std::uint32_t vb = KsFile_MatchVolume(s->report, fr + b);
    if (va != vb) {
      (va < vb ? a : b) += 1;
      continue;
    }
    const bool has_record = has_records(s, va);
    std::uint32_t record = 0;
    if (has_record) {
      record = record_of(s->report, ei, a);
      const std::uint32_t rb = record_of(s->report, er, b);
      if (record != rb) {
        (record < rb ? a : b) += 1;
        continue;
      }
    }
    common_match(s, i, r, relation, va, has_record, record, fi + a, fr + b);
    ++a;
    ++b;
  }
}

}  // namespace

// ---- Clan set.

void KsClanSet_Init(KsClanSet* set) {
  HugeBuf_Init(&set->entries);
  set->count = 0;
}

void KsClanSet_Free(KsClanSet* set) {
  HugeBuf_Free(&set->entries);
  set->count = 0;
}

void KsClanSet_Size(KsClanSet* set, std::uint32_t n) {
  KsClanSet_Free(set);
  if (n == 0) return;
  if (n > UINT32_MAX / 4) Error(kErrHugeBufAlloc, 1);
  HugeBuf_Reserve(&set->entries, n * 4, 1);
  std::fill(clan_entries(set), clan_entries(set) + n, 0u);
  set->count = n;
}

int KsClanSet_State(const KsClanSet* set, std::uint32_t i) {
  const std::uint32_t e = clan_entry(set, i);
  if (e == 0) return kKsClanUntouched;
  return (e & kClanRootBit) != 0 ? kKsClanRoot : kKsClanMember;
}

std::uint32_t KsClanSet_Parent(const KsClanSet* set, std::uint32_t i) {
  return clan_entry(set, i) >> 1;
}

std::uint32_t KsClanSet_Find(KsClanSet* set, std::uint32_t i) {
  const int state = KsClanSet_State(set, i);
  if (state != kKsClanMember) return state == kKsClanRoot ? i : 0;
  std::uint32_t root = KsClanSet_Parent(set, i);
  // Parents always lie above their members (the lower root joins the higher), so the walk ends;
  // the bound keeps a set damaged by a caller from looping.
  for (std::uint32_t steps = 0; steps < set->count && KsClanSet_State(set, root) == kKsClanMember;
       ++steps) {
    root = KsClanSet_Parent(set, root);
  }
  clan_entries(set)[i] = root << 1;
  return root;
}

std::uint32_t KsClanSet_WeightOf(double score) {
  const double w = std::round(score * kClanWeightScale + kKsClanWeightZero);
  return static_cast<std::uint32_t>(std::clamp(w, 0.0, static_cast<double>(kClanWeightMost)));
}

void KsClanSet_MakeRoot(KsClanSet* set, std::uint32_t i, std::uint32_t nibble) {
  if (i >= set->count) return;
  const double score = KsScore_FromNibble(std::max(nibble & 0xFu, kClanNibbleZero));
  clan_entries(set)[i] = root_entry(KsClanSet_WeightOf(score), 1);
}

void KsClanSet_Union(KsClanSet* set, std::uint32_t a, std::uint32_t b) {
  if (a >= set->count || b >= set->count || a == b) return;
  const std::int64_t weight = std::int64_t{(clan_entry(set, a) >> 1) & kClanWeightMask} +
                              ((clan_entry(set, b) >> 1) & kClanWeightMask) - kKsClanWeightZero;
  const std::uint32_t count =
      std::min(KsClanSet_Count(set, a) + KsClanSet_Count(set, b), kClanCountMost);
  clan_entries(set)[b] = root_entry(
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(weight, 0, kClanWeightMost)), count);
  clan_entries(set)[a] = b << 1;
}

std::uint32_t KsClanSet_Count(const KsClanSet* set, std::uint32_t root) {
  return clan_entry(set, root) >> 16;
}

double KsClanSet_Weight(const KsClanSet* set, std::uint32_t root) {
  const std::uint32_t w = (clan_entry(set, root) >> 1) & kClanWeightMask;
  return (static_cast<double>(w) - kKsClanWeightZero) / kClanWeightScale;
}

// ---- Relatives.

void KsRelIter_Init(KsRelIter* it, FamilyFile* file, std::uint32_t individual) {
  *it = KsRelIter{};
  it->file = file;
  it->individual = individual;
}

std::uint32_t KsRelIter_Next(KsRelIter* it) {
  for (;;) {
    if (it->family == 0) {
      const unsigned code = it->phase == 1 ? IND_PARENTS_MARRIAGES : IND_MARRIAGES;
      const std::uint32_t count = it->phase == 1 ? Ind_CountParents(it->file, it->individual)
                                                 : Ind_CountMarriages(it->file, it->individual);
      if (it->counter >= count) {
        if (it->phase == 0) return 0;
        it->phase = 0;
        it->counter = 0;
        continue;
      }
      ++it->counter;
      it->family = Ind_GetLink(it->file, it->individual, code, it->counter);
      it->position = -2;
      continue;
    }
    std::uint32_t relative = 0;
    bool head = true;
    if (it->position == -2) {
      relative = Mrg_GetWife(it->file, it->family);
      it->position = -1;
    } else if (it->position == -1) {
      relative = Mrg_GetHusband(it->file, it->family);
      it->position = 0;
    } else if (static_cast<std::uint32_t>(it->position) < Mrg_CountChildren(it->file, it->family)) {
      ++it->position;
      relative = Mrg_GetChild(it->file, it->family, static_cast<std::uint32_t>(it->position));
      head = false;
    } else {
      it->family = 0;
      continue;
    }
    if (relative == 0 || !Ind_IsLive(it->file, relative)) continue;
    const bool parents = it->phase == 1;
    it->parent = parents && head;
    it->sibling = parents && !head;
    it->spouse = !parents && head;
    it->child = !parents && !head;
    return relative;
  }
}

int KsRelIter_Relation(const KsRelIter* it) {
  if (it->spouse) return kKsRelSpouse;
  if (it->parent) return kKsRelParent;
  if (it->sibling) return kKsRelSibling;
  if (it->child) return kKsRelChild;
  return kKsRelNone;
}

// ---- The pass.

std::uint32_t KsClanPairs_Add(KsClanPairs* list, std::uint16_t volume, std::uint32_t record) {
  const KsClanPair pair{volume, record};
  const auto at = std::find(list->pairs.begin(), list->pairs.end(), pair);
  if (at != list->pairs.end()) return static_cast<std::uint32_t>(at - list->pairs.begin()) + 1;
  list->pairs.push_back(pair);
  return static_cast<std::uint32_t>(list->pairs.size());
}

std::uint32_t KsClans_VolumeCount(const KsVolumeTable* volumes) { return KsVol_Count(volumes) + 1; }

std::uint8_t KsClans_NextClanByte(std::uint8_t last) {
  return last == 255 ? 1 : static_cast<std::uint8_t>(last + 1);
}

void KsClans_MatchPass(KsClanSet* set, FamilyFile* file, std::uint32_t group, KsFile* report,
                       const KsVolumeTable* volumes, const KsLinkTable* links, KeyedCache* earliest,
                       KeyedCache* linked, KeyedCache* hit_counter, KsClanPairs* pairs) {
  KsClanSet_Size(set, HugeBuf_Length(&report->words.data) / 4);
  if (set->count == 0) return;
  PassState s{set, file, report, volumes, links, earliest, linked, pairs, {}, 0};
  // The counter is freed by its scope on every road out, an error's included.
  s.counter.assign(KsClans_VolumeCount(volumes), 0);
  const StyleSet own_set = Style_GetSet(file, kStyleSetCurrent);
  s.own = own_set != 0 ? Style_GetValue(file, own_set, 0, 0, kStyleKeyViewIndividual) : 0;

  const std::uint32_t entries = KsFile_IndCount(report);
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::uint32_t i = KsFile_Entry(report, e)->individual;
    if (KsFile_EntryMatchCount(report, e) != 0 && Ind_IsLive(file, i) &&
        Group_Contains(file, i, group)) {
      count_hits(&s, hit_counter, e);
      KsRelIter it;
      KsRelIter_Init(&it, file, i);
      while (const std::uint32_t r = KsRelIter_Next(&it)) {
        if (r >= i) continue;
        const std::int32_t er = KsFile_FindInd(report, r, nullptr);
        if (er < 0 || KsFile_EntryMatchCount(report, static_cast<std::uint32_t>(er)) == 0 ||
            !Group_Contains(file, r, group)) {
          continue;
        }
        merge_relative(&s, i, e, r, static_cast<std::uint32_t>(er), KsRelIter_Relation(&it));
      }
    }
    WaitBox(e + 1, entries, 1);
  }
}
