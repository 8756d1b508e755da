/*
 * Tests a volume table in three stages, the head, the volume records and the detail index with its
 * pool, and logs each finding under the caller's base plus the test's number. The stages run in
 * that order, and one that returns false keeps the later ones from running. Many findings are only
 * logged and the tests go on, so a result of 1 does not mean that nothing was found. The table
 * itself is only read.
 */
#include "app/kithseek/ks_vol_check.h"

#include <cstring>
#include <vector>

#include "app/store/check_context.h"
#include "platform/le_bytes.h"

namespace {

constexpr const char* kKsVolCheckMessage = "Kithseek Report has bad RVTINFO";

// Length of the text at off in the detail pool with its NUL. A text whose NUL the pool lacks
// counts as running to the pool's end and one NUL beyond, so that it fails the length tests.
std::uint64_t detail_text_length(const KsVolumeTable* table, std::uint64_t off) {
  const std::uint32_t length = HugeBuf_Length(&table->detail_pool);
  // An offset at or past the pool's end yields 1, the same as an empty text, so the caller has to
  // test the offset itself as well.
  if (off >= length) return 1;
  const auto* start = HugeBuf_Ptr(&table->detail_pool, static_cast<std::uint32_t>(off));
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, length - off));
  return (nul == nullptr ? length - off : static_cast<std::uint64_t>(nul - start)) + 1;
}

struct VolCheck {
  KsVolumeTable* table;
  CheckContext* log;
  std::uint32_t base;
  void Log(std::uint32_t test) const { Check_Log(log, base + test, kKsVolCheckMessage); }
};

// Tests 1 to 6; false when one ends the check.
bool check_head(const VolCheck& c) {
  const KsVolumeTable* table = c.table;
  if (KsVol_Count(table) == 0) {
    c.Log(kKsVolNoVolumes);
    return false;
  }
  // The division keeps the thousands: 9000 to 9999 pass.
  if (KsVol_SetNumber(table) / 1000 != 9) c.Log(kKsVolBadSetNumber);
  if (KsVol_Edition(table) == 0) {
    c.Log(kKsVolNoEdition);
    return false;
  }
  const std::uint32_t discs = table->head[kKsHeadDiscCount];
  if (discs < 1 || discs > 32) c.Log(kKsVolBadDiscCount);
  if (std::strlen(KsVol_DiscLetters(table)) != discs) c.Log(kKsVolBadDiscLetters);
  const std::size_t name = std::strlen(KsVol_IndexName(table));
  // KsVol_IndexName can return kKsIndexNameSize characters when the field has no NUL, so a length
  // that reaches the size means an unterminated name.
  if (name == 0 || name >= kKsIndexNameSize) c.Log(kKsVolBadIndexName);
  return true;
}

// Tests 7 to 15.
bool check_volumes(const VolCheck& c) {
  const KsVolumeTable* table = c.table;
  // Starting at -3 lets the first volume's titles stand at offset 0, since the test below then
  // compares with 0.
  std::int64_t previous_title = -3;
  bool seen_without_ids = false;
  // Whether a number stood at an earlier position: KsVol_Find would not answer this one.
  std::vector<bool> seen(0x10000, false);
  for (std::uint32_t i = 1; i <= KsVol_Count(table); ++i) {
    const std::uint16_t number = KsVol_Number(table, i);
    if (number == 0 || number > 9999) c.Log(kKsVolBadNumber);
    if (seen[number]) c.Log(kKsVolRepeatedNumber);
    seen[number] = true;
    if (KsVol_Flag2(table, i) && !KsVol_Flag1(table, i)) c.Log(kKsVolFlag2WithoutFlag1);
    // Volumes with record identifiers have to form one block in front. KsVol_MergeIncoming relies
    // on this: it counts them and takes that many first positions to be theirs.
    if (KsVol_FlagRecordIds(table, i) && seen_without_ids) {
      c.Log(kKsVolRecordIdsLate);
      return false;
    }
    if (KsVol_Flags(table, i) > 255) c.Log(kKsVolFlagsHigh);
    const std::int64_t title = Le_Get32(KsVol_Record(table, i)->bytes, kKsVolTitles);
    // A volume has three texts, each at least a NUL, so the next volume's titles start 3 or more
    // bytes on. After titles at 10, an offset of 12 is reported and 13 passes.
    if (title < previous_title + 3) c.Log(kKsVolTitleBackwards);
    // The detail volume counts as listed but may lack a title and templates.
    if (KsVol_IsListed(table, i) && !KsVol_IsDetailVolume(table, i)) {
      if (*KsVol_Title(table, i) == '\0') c.Log(kKsVolNoTitle);
      if (*KsVol_Template1(table, i) == '\0') c.Log(kKsVolNoTemplate1);
      if (*KsVol_Template2(table, i) == '\0') c.Log(kKsVolNoTemplate2);
    }
    previous_title = title;
    // Looking at the previous volume alone is enough: had a volume with identifiers followed one
    // without, the loop would already have returned.
    seen_without_ids = !KsVol_FlagRecordIds(table, i);
  }
  return true;
}

// Tests 16 to 23.
bool check_details(const VolCheck& c) {
  const KsVolumeTable* table = c.table;
  if (HugeBuf_Length(&table->editions) % 4 != 0) c.Log(kKsVolEditionList);
  if (HugeBuf_Length(&table->detail_index) % 8 != 0) {
    c.Log(kKsVolDetailIndex);
    return false;
  }
  const std::uint32_t pool = HugeBuf_Length(&table->detail_pool);
  std::uint32_t previous_key = 0;
  // The 1 stands for the filler byte that KsDetail_Set puts at the front of a pool before its
  // first text.
  std::uint64_t sum = pool != 0 ? 1 : 0;
  for (std::uint32_t n = 0; n < KsDetail_Count(table); ++n) {
    std::uint32_t key = 0;
    const std::uint32_t offset = KsDetail_At(table, n, &key);
    const std::uint64_t first = detail_text_length(table, offset);
    const std::uint64_t second = detail_text_length(table, offset + first);
    std::uint32_t failed = 0;
    // previous_key starts at 0, so a first key of 0 fails, as does a repeated key.
    if (key <= previous_key) {
      failed = kKsVolDetailOrder;
    } else if (offset == 0 || offset >= pool) {
      failed = kKsVolDetailOffset;
    } else if (offset + first >= pool) {
      failed = kKsVolDetailFirstText;
    } else if (second < 2) {
      failed = kKsVolDetailSecondEmpty;
    } else if (offset + first + second > pool) {
      failed = kKsVolDetailSecondText;
    }
    if (failed != 0) {
      c.Log(failed);
      return false;
    }
    sum += first + second;
    previous_key = key;
  }
  // The texts and the filler must account for every byte. With the filler, "ab" and "c" the sum is
  // 1 + 3 + 2 = 6, so a pool of 7 bytes is reported.
  if (sum != pool) c.Log(kKsVolDetailPoolLength);
  return true;
}

}  // namespace

int KsVol_Check(KsVolumeTable* table, CheckContext* log, std::uint32_t base) {
  const VolCheck c{table, log, base};
  return check_head(c) && check_volumes(c) && check_details(c) ? 1 : 0;
}
