// The CD road of the search: the disc's volumes merged into the report's table, then for each
// individual the engine's query for him and his hits read from the name field's entries.
//
// An entry of the name index names its hit by the columns the index stage writes: the key's two
// parts are the surname and the given names, item 3 the volume's position on the disc, item 5
// the record id and item 6 the birth date as text.
#include <cstdlib>
#include <string>

#include "app/archivedb/adb_query.h"
#include "app/kithseek/ks_volume_cd.h"
#include "app/kithseek/net/ks_vol_online.h"
#include "app/kithseek/search/ks_search_run.h"
#include "app/shell/progress/stepped_progress.h"
#include "wrapper/date_packed.h"
#include "wrapper/date_parse.h"

namespace {

constexpr int kItemVolume = 3;
constexpr int kItemRecord = 5;
constexpr int kItemBirth = 6;

// The entry's item as text ("" when the entry lacks it). False when the engine cannot read it.
bool item_text(AdbIndex* index, int field, std::int32_t entry, int item, std::string* out) {
  out->clear();
  const int slot = AdbIndex_SubFieldSlot(index, field, entry, item);
  if (slot < 0) return true;
  char buffer[512];
  const int code = AdbIndex_EntryText(index, field, entry, slot, buffer, sizeof buffer);
  if (code != kAdbOk && code != kAdbBufferSmall) return false;
  *out = buffer;
  return true;
}

// A decimal number of the whole text, or false (the text is outside input).
bool parse_number(const std::string& text, std::uint64_t* value) {
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

// The hit of the entry: false when the engine could not read it (the disc may have left).
bool read_hit(KsSearchRun* run, AdbIndex* index, int field, std::int32_t entry, KsSearchHit* hit) {
  AdbText second{}, first{};
  const int code = AdbIndex_EntryRange(index, field, entry, &second, &first);
  if (code != kAdbOk) {
    AdbText_Free(&second);
    AdbText_Free(&first);
    return false;
  }
  hit->surname = AdbText_CStr(&first);
  hit->given = AdbText_CStr(&second);
  AdbText_Free(&second);
  AdbText_Free(&first);
  std::string text;
  std::uint64_t number = 0;
  if (!item_text(index, field, entry, kItemVolume, &text)) return false;
  hit->volume = parse_number(text, &number) && number <= 0xFFFF ? static_cast<std::uint32_t>(number)
                                                                 : 0;
  if (!item_text(index, field, entry, kItemRecord, &text)) return false;
  // A record id that is not a number cannot be stored: it is read as one past 32 bits.
  hit->record = parse_number(text, &number) ? number : 0x100000000ull;
  if (!item_text(index, field, entry, kItemBirth, &text)) return false;
  hit->date = 0;
  if (!text.empty()) {
    const PackedDate d = DateFromString(run->file, text.c_str(), 0, 1, nullptr);
    hit->date = DateToDateCompact(date_low(d), date_high(d));
  }
  return true;
}

int name_field(AdbIndex* index) {
  const int indirect = KsCd_FieldOfKind(index, kAdbFieldIndirect);
  return indirect >= 0 ? indirect : KsCd_FieldOfKind(index, kAdbFieldName);
}

}  // namespace

std::uint32_t KsSearch_CdDisc(KsSearchRun* run, AdbIndex* index, std::uint32_t from) {
  if (from == 0) {
    KsVol_Merge(&run->volumes, kKsMergeCd, index, nullptr);
    KsSearch_Merged(run);
  }
  const int field = name_field(index);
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
      if (!read_hit(run, index, field, hit_entry, &hit)) return k;
      KsSearch_TakeHit(run, individual, hit);
    }
  }
  return count;
}
