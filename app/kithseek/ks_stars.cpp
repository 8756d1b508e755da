/*
 * Reduces a report's match words to one 16-bit value per individual and answers star questions
 * from that table. KsFile_MatchStars calls KsFile_BuildStarCache, which opens the report on
 * scratch objects and has KsFile_FillStarCache raise the classes; later questions read the table
 * alone. The cache hangs on the slot that DB_GetKsCache returns. A filled slot is not built again,
 * so KsFile_FreeCache must run before a changed report can show.
 */
#include "app/kithseek/ks_stars.h"

#include <algorithm>
#include <array>

#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_volume.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

// The report's kinds of match, as fields of a cache value.
constexpr int kStarChecked = 0;
constexpr int kStarOld = 3;
constexpr int kStarNew = 6;

// Runs work on a scratch report and volume table, closed and freed on every path; an error is
// passed on afterwards.
template <typename Work>
void st_with_report(Work work) {
  KsVolumeTable volumes;
  KsVol_Construct(&volumes);
  KsFile report;
  KsFile_Construct(&report);
  ErrorFrame frame;
  // The frame catches the error so that both scratch objects are released before ErrorLongJmp
  // carries it on.
  const ErrorCode code = frame.Run([&] { work(&report, &volumes); });
  KsFile_Close(&report);
  KsVol_Clear(&volumes);
  KsVol_Destruct(&volumes);
  if (code != 0) ErrorLongJmp(code);
}

// For 0x1A3 the fields are 3 (shift 0), 4 (shift 3) and 6 (shift 6).
int st_field(std::uint16_t value, int shift) { return (value >> shift) & 7; }

}  // namespace

void KsFile_FillStarCache(KsFile* self, KsCache* cache) {
  // The class of each of the 16 scores a match word can hold.
  static const std::array<int, 16> kClassOfScore = [] {
    std::array<int, 16> classes{};
    for (std::uint32_t v = 0; v < 16; ++v) classes[v] = KsScore_Class(KsScore_FromNibble(v));
    return classes;
  }();
  const std::uint32_t entries = KsFile_IndCount(self);
  if (entries == 0) return;
  // A million words: read through plain pointers, not a call for each.
  const KsIndEntry* entry = KsFile_Entry(self, 0);
  // Without match words the pointer stays null; it is indexed only for an entry that has matches.
  const std::uint32_t* words =
      HugeBuf_Length(&self->words.data) != 0 ? KsFile_MatchWord(self, 0) : nullptr;
  for (std::uint32_t e = 0; e < entries; ++e, ++entry) {
    const std::uint32_t individual = entry->individual;
    if (individual >= cache->count) continue;
    std::uint16_t& value = cache->table[individual];
    const std::uint32_t first = KsFile_EntryFirstMatch(self, e);
    const std::uint32_t matches = KsFile_EntryMatchCount(self, e);
    for (std::uint32_t k = 0; k < matches; ++k) {
      const std::uint32_t word = words[first + k];
      const int c = kClassOfScore[(word >> kKsWordScoreShift) & 0xF];
      if (c == 0) continue;
      // The checked bit is tested first, so a word that is both checked and new counts as checked.
      const int shift = (word & kKsWordChecked) != 0 ? kStarChecked
                        : (word & kKsWordNew) != 0   ? kStarNew
                                                     : kStarOld;
      if (c > st_field(value, shift)) {
        // Clears the field's three bits before setting them, which leaves the other kinds and bits
        // 9-15 alone: 0x1A3 with class 5 at shift 3 becomes 0x1AB.
        value = static_cast<std::uint16_t>((value & ~(7u << shift)) | (unsigned(c) << shift));
      }
    }
  }
}

void KsFile_BuildStarCache(FamilyFile* file) {
  KsCache** slot = DB_GetKsCache(file);
  if (*slot != nullptr) return;
  auto* cache = new KsCache;
  cache->threshold = Ini_GetInt("Preferences", "KithseekNumStars", 4);
  *slot = cache;
  // The cache is already in its slot with a count of 0, so every early way out from here, an error
  // included, leaves later questions answered with 0 and no new open.
  if (!KsFile_Exists(file)) return;
  st_with_report([&](KsFile* report, KsVolumeTable* volumes) {
    KsFile_Open(report, file, volumes, 0, kKsOpenHeader);
    if (KsFile_HeaderState(report) == 3) return;
    KsFile_Close(report);
    KsFile_Construct(report);
    KsFile_Open(report, file, volumes, 0, kKsOpenSections);
    // A report that failed its checks at the full open has nothing to count.
    if (report->damaged) return;
    const std::uint32_t limit = Ind_Limit(file);
    // The values must start at zero because filling only raises them. The sum is made in size_t so
    // that it cannot wrap at 32 bits.
    cache->table = new std::uint16_t[std::size_t{limit} + 1]();
    // Set after the allocation: if that fails, the count stays 0 and no lookup reaches the null
    // table.
    cache->count = limit;
    KsFile_FillStarCache(report, cache);
  });
}

void KsFile_FreeCache(FamilyFile* file) {
  if (file == nullptr) return;
  KsCache** slot = DB_GetKsCache(file);
  if (*slot == nullptr) return;
  delete[](*slot)->table;
  delete *slot;
  *slot = nullptr;
}

int KsFile_MatchStars(FamilyFile* file, std::uint32_t individual) {
  if (individual == 0 || file == nullptr) return 0;
  KsFile_BuildStarCache(file);
  const KsCache* cache = *DB_GetKsCache(file);
  if (cache == nullptr || individual >= cache->count) return 0;
  const std::uint16_t value = cache->table[individual];
  const int threshold = cache->threshold;
  // The kind decides before the class does: with threshold 4, a new match of class 4 gives 3 even
  // beside an older one of class 7.
  if (st_field(value, kStarNew) >= threshold) return 3;
  if (st_field(value, kStarOld) >= threshold) return 2;
  if (st_field(value, kStarChecked) >= threshold) return 1;
  return 0;
}

void KsFile_ClearMatchFlags(FamilyFile* file, std::uint32_t individual) {
  if (file == nullptr) return;
  KsCache* cache = *DB_GetKsCache(file);
  if (cache == nullptr || individual >= cache->count) return;
  // Bits 9-15 survive. No cache is built just to clear a value in it.
  cache->table[individual] &= static_cast<std::uint16_t>(~kKsStarFieldMask);
}

int KsFile_IsUsable(FamilyFile* file) {
  if (file == nullptr || !KsFile_Exists(file)) return 0;
  int state = 2;
  st_with_report([&](KsFile* report, KsVolumeTable* volumes) {
    KsFile_Open(report, file, volumes, 0, kKsOpenHeader);
    state = KsFile_HeaderState(report);
  });
  // States 2 and 3 both count as unusable.
  return state != 3 && state != 2 ? 1 : 0;
}
