#include "app/kithseek/ks_cd_hit.h"

#include "app/kithseek/ks_volume_cd.h"

namespace {

constexpr int kItemVolume = 3;
constexpr int kItemRecord = 5;
constexpr int kItemBirth = 6;
constexpr int kItemRegion = 13;
// The region code of a private individual's place: no region.
constexpr std::uint64_t kRegionPrivate = 255;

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

// A hexadecimal number of one or two digits, the whole text (the index stage writes "%02lX").
bool parse_hex_byte(const std::string& text, std::uint64_t* value) {
  if (text.empty() || text.size() > 2) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return false;
    v = v * 16 + static_cast<std::uint64_t>(digit);
  }
  *value = v;
  return true;
}

}  // namespace

int KsCd_NameField(AdbIndex* index) {
  const int indirect = KsCd_FieldOfKind(index, kAdbFieldIndirect);
  return indirect >= 0 ? indirect : KsCd_FieldOfKind(index, kAdbFieldName);
}

bool KsCd_ReadHit(AdbIndex* index, int field, std::int32_t entry, KsCdHit* hit) {
  AdbText second{}, first{};
  const int code = AdbIndex_EntryRange(index, field, entry, &second, &first);
  if (code == kAdbOk) {
    hit->surname = AdbText_CStr(&first);
    hit->given = AdbText_CStr(&second);
  }
  AdbText_Free(&second);
  AdbText_Free(&first);
  if (code != kAdbOk) return false;
  std::string text;
  std::uint64_t number = 0;
  if (!item_text(index, field, entry, kItemVolume, &text)) return false;
  hit->volume =
      parse_number(text, &number) && number <= 0xFFFF ? static_cast<std::uint32_t>(number) : 0;
  if (!item_text(index, field, entry, kItemRecord, &text)) return false;
  hit->record = parse_number(text, &number) ? number : 0x100000000ull;
  if (!item_text(index, field, entry, kItemBirth, &hit->born)) return false;
  if (hit->born.size() > kKsHitDateMax) hit->born.resize(kKsHitDateMax);
  // A region that is no code, or a private one, is no region: the place says nothing.
  if (!item_text(index, field, entry, kItemRegion, &text)) return false;
  hit->region = parse_hex_byte(text, &number) && number != kRegionPrivate
                    ? static_cast<std::uint8_t>(number)
                    : 0;
  return true;
}
