/*
 * Builds the volume table of an open data CD. KsVol_LoadFromCd reads the index head, counts the
 * volumes and allocates their records; then, for each volume, KsCd_ReadEntry joins the items into
 * one list and KsVol_ParseEntry turns that list into a record. Numbers are stored in the record
 * itself, while texts such as item 142 go to the table's pool with their offsets in the record.
 * Head reads made through read_head can be retried by the user, but the small KsCd_ queries answer
 * once, with a fallback value. An error during loading empties the table and is then passed on.
 */
#include "app/kithseek/ks_volume_cd.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/kithseek/ks_buffer.h"
#include "platform/le_bytes.h"

namespace {

// The texts of an entry list, each bounded by the list's end; a text the list lacks is "".
struct EntryTexts {
  // Holds kKsEntryTexts strings once split_entry returns, however short the entry was, so item()
  // can index it without a check.
  std::vector<std::string> text;
};

EntryTexts split_entry(const std::uint8_t* entry, std::uint32_t length) {
  EntryTexts out;
  out.text.resize(kKsEntryTexts);
  // Skips the u16 position at the front; an entry shorter than that leaves the loop nothing to
  // read.
  std::uint32_t at = std::min<std::uint32_t>(2, length);
  for (int k = 0; k < kKsEntryTexts && at < length; ++k) {
    const auto* start = entry + at;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, length - at));
    const std::uint32_t n = nul != nullptr ? static_cast<std::uint32_t>(nul - start) : length - at;
    out.text[k].assign(reinterpret_cast<const char*>(start), n);
    // Steps over the text and its NUL. A last text without a NUL puts this one past length, which
    // ends the loop.
    at += n + 1;
  }
  return out;
}

// Text k of item n from 141 (item 38 is text 0).
const std::string& item(const EntryTexts& texts, int n) {
  // The texts lie in item order after the volume number: 141 is text 1 and 159 is text 19.
  return texts.text[n == kKsItemVolumeNumber ? 0 : n - (kKsItemFirstVolumeItem - 1)];
}

// A character that is no hexadecimal digit counts as 0, so a bad flags text clears its four bits
// and does not stop the parse.
std::uint32_t hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return 0;
}

// The numbers of a ':' list.
std::vector<std::uint16_t> number_list(const std::string& text) {
  std::vector<std::uint16_t> values;
  if (text.empty()) return values;
  const char* at = text.c_str();
  for (;;) {
    // strtoul stops at the ':' by itself, and an empty place gives 0, so "3::7" yields 3, 0, 7 and
    // keeps later values at their index. Values are cut to 16 bits: 70000 becomes 4464.
    values.push_back(static_cast<std::uint16_t>(std::strtoul(at, nullptr, 10)));
    at = std::strchr(at, ':');
    if (at == nullptr) break;
    ++at;
  }
  return values;
}

// Appends the list to the pool, with zeros up to at least `expected` values; its offset.
std::uint32_t append_list(HugeBuf* pool, std::vector<std::uint16_t> values,
                          std::uint64_t expected) {
  // Only ever lengthens: a list with more values than expected is kept whole.
  if (values.size() < expected) values.resize(expected, 0);
  const std::uint32_t offset = HugeBuf_Length(pool);
  std::vector<std::uint8_t> bytes(2 * values.size());
  for (std::size_t k = 0; k < values.size(); ++k) Le_Put16(bytes.data(), 2 * k, values[k]);
  if (!bytes.empty()) {
    HugeBuf_AppendLarge(pool, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  return offset;
}

std::uint32_t append_text(HugeBuf* pool, const std::string& text) {
  const std::uint32_t offset = HugeBuf_Length(pool);
  // The added 1 takes in the NUL, so an empty text still has a byte of its own and its offset
  // leads to a readable "".
  HugeBuf_AppendLarge(pool, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
  return offset;
}

// Item 159: the hit-field codes up to the first 0, and the three sizes they give.
void parse_codes(KsVolumeTable* table, std::uint8_t* record, const std::string& text) {
  const std::vector<std::uint16_t> codes = number_list(text);
  append_list(&table->pool, codes, 0);
  // The size starts at 2 and grows by the category size of each code. For "5:8:0:3" the loop ends
  // at the 0, so 5 and 8 count, 3 does not, and the 8 makes the last size one smaller than the
  // first.
  std::uint32_t size = 2;
  std::uint32_t has8 = 0;
  std::uint32_t n = 0;
  for (const std::uint16_t code : codes) {
    if (code == 0) break;
    // Codes beyond the slots are not stored in the record, yet they still add to the size.
    if (n < kKsVolCodeSlots) Le_Put32(record, kKsVolCodes + 4 * n, code);
    ++n;
    size += KsVol_CategorySize(KsVol_CodeCategory(code));
    if (code == 8) has8 = 1;
  }
  // Ends the stored codes with a 0 when a slot is left; a full set of slots has no end mark, so a
  // reader must also stop at kKsVolCodeSlots.
  if (n < kKsVolCodeSlots) Le_Put32(record, kKsVolCodes + 4 * n, 0);
  Le_Put32(record, kKsVolHitSize, size);
  Le_Put32(record, kKsVolHasCode8, has8);
  Le_Put32(record, kKsVolHitSizeLess, has8 != 0 ? size - 1 : size);
}

// Retries an engine read of the index head through 468 until it succeeds or the user cancels.
template <typename Read>
void read_head(Read&& read) {
  while (read() != kAdbOk) Error(kErrKsCdHead, 1);
}

// A text item of the head: a text cut at the buffer is taken as it stands.
void read_head_text(AdbIndex* index, int item_number, char* buffer, int size) {
  read_head([&] {
    const int code = Adb_GetFieldString(index, item_number, buffer, size);
    return code == kAdbBufferSmall ? kAdbOk : code;
  });
}

std::uint32_t read_head_number(AdbIndex* index, int item_number) {
  std::uint32_t value = 0;
  read_head([&] { return Adb_GetFieldNumber(index, item_number, &value); });
  return value;
}

}  // namespace

void KsVol_ParseEntry(KsVolumeTable* table, std::uint32_t position, const std::uint8_t* entry,
                      std::uint32_t length, std::uint32_t edition) {
  const EntryTexts texts = split_entry(entry, length);
  // This pointer is used across all the pool appends below, so it relies on the records staying in
  // place while the pool grows.
  std::uint8_t* record = KsVol_Record(table, position)->bytes;
  HugeBuf* pool = &table->pool;
  Le_Put16(record, kKsVolNumber,
           static_cast<std::uint16_t>(std::atol(item(texts, kKsItemVolumeNumber).c_str())));
  const std::string& flags = item(texts, 141);
  // The first digit fills bits 0-3 and the second bits 4-7, so "1A" gives 0xA1. Further digits are
  // ignored.
  std::uint32_t bits = 0;
  if (flags.size() > 0) bits |= hex_digit(flags[0]);
  if (flags.size() > 1) bits |= hex_digit(flags[1]) << 4;
  Le_Put16(record, kKsVolFlags, static_cast<std::uint16_t>(bits));
  Le_Put32(record, kKsVolText142, append_text(pool, item(texts, 142)));
  Le_Put32(record, kKsVolText143, append_text(pool, item(texts, 143)));
  Le_Put32(record, kKsVolText144, append_text(pool, item(texts, 144)));
  // The two parameters are kept as the bit patterns of 32-bit floats, so a reader must cast the
  // bits back, not convert the integer.
  Le_Put32(record, kKsVolParam1,
           std::bit_cast<std::uint32_t>(static_cast<float>(std::atof(item(texts, 145).c_str()))));
  Le_Put32(record, kKsVolParam2,
           std::bit_cast<std::uint32_t>(static_cast<float>(std::atof(item(texts, 146).c_str()))));
  // The text is a mode, then three date numbers of which the last goes first into DateSet:
  // "1:3/14/1950" gives mode 1 and DateSet(1950, 3, 14). The mode is stored even when the rest is
  // missing, but the date needs all four numbers, otherwise it is the empty date.
  unsigned long date[4] = {};
  const int got = std::sscanf(item(texts, 147).c_str(), "%lu:%lu/%lu/%lu", &date[0], &date[1],
                              &date[2], &date[3]);
  if (got >= 1) Le_Put32(record, kKsVolDateMode, static_cast<std::uint32_t>(date[0]));
  Le_Put64(record, kKsVolDate,
           got == 4
               ? DateSet(static_cast<std::uint16_t>(date[3]), static_cast<std::uint16_t>(date[1]),
                         static_cast<std::uint16_t>(date[2]), kDateExact)
               : DateEmpty());
  Le_Put32(record, kKsVolText148, append_text(pool, item(texts, 148)));
  Le_Put16(record, kKsVolFirstYear,
           static_cast<std::uint16_t>(std::atol(item(texts, 150).c_str())));
  Le_Put16(record, kKsVolLastYear, static_cast<std::uint16_t>(std::atol(item(texts, 151).c_str())));
  // KsVol_YearCount is given only the table and the position, so both year fields must be written
  // before this call.
  Le_Put32(record, kKsVolYearWeights,
           append_list(pool, number_list(item(texts, 152)), KsVol_YearCount(table, position)));
  const auto dist_size = static_cast<std::uint16_t>(std::atol(item(texts, 153).c_str()));
  Le_Put16(record, kKsVolDistSize, dist_size);
  // A size of 3 asks for 2 * 3 + 1 = 7 values; a shorter list is filled up with zeros.
  Le_Put32(record, kKsVolDistribution,
           append_list(pool, number_list(item(texts, 154)), 2ull * dist_size + 1));
  Le_Put16(record, kKsVolDistOffset,
           static_cast<std::uint16_t>(std::atol(item(texts, 155).c_str())));
  // The number is cut to a whole 16-bit value first and only then stored as the bits of a double,
  // so "2.7" is kept as 2.
  Le_Put64(record, kKsVolItem156,
           std::bit_cast<std::uint64_t>(static_cast<double>(
               static_cast<std::uint16_t>(std::atol(item(texts, 156).c_str())))));
  Le_Put32(record, kKsVolWeights, append_list(pool, number_list(item(texts, 157)), 4));
  // The report reads three texts here: a title without its two templates gets empty ones.
  std::string titles = item(texts, 158);
  // Each bar becomes a NUL between texts, so three texts need two bars: "A|B" is made "A|B|" and
  // ends in the pool as "A", "B" and "".
  const auto bars = std::count(titles.begin(), titles.end(), '|');
  for (auto k = bars; k < 2; ++k) titles += '|';
  std::replace(titles.begin(), titles.end(), '|', '\0');
  const std::uint32_t title_offset = HugeBuf_Length(pool);
  // The length comes from the string's size, since the text now has NULs inside and a strlen would
  // stop at the first.
  HugeBuf_AppendLarge(pool, titles.c_str(), static_cast<std::uint32_t>(titles.size() + 1));
  Le_Put32(record, kKsVolTitles, title_offset);
  // For other editions the code slots and hit sizes are left untouched, as they were after
  // allocation.
  if ((edition >> 24) != 0) parse_codes(table, record, item(texts, kKsItemCodes));
  const std::string& kind = item(texts, 149);
  // The cast to an unsigned byte keeps a character above 127 from being sign-extended.
  Le_Put32(record, kKsVolKind, kind.empty() ? 0u : static_cast<std::uint8_t>(kind[0]));
}

void KsCd_ReadItem(AdbIndex* index, int field, std::int32_t entry, int item_number, HugeBuf* text) {
  const int slot = AdbIndex_SubFieldSlot(index, field, entry, item_number);
  std::uint32_t size = 1024;
  for (;;) {
    // The buffer can move when it grows, so its pointer is fetched anew after each reserve. The
    // sizes tried are 1024, 2048 and so on to 32768, then 65535.
    HugeBuf_Reserve(text, size, 1);
    const int code =
        AdbIndex_EntryText(index, field, entry, slot, reinterpret_cast<char*>(HugeBuf_Ptr(text, 0)),
                           static_cast<std::uint16_t>(size));
    // The engine's sizes are 16-bit: a text longer than that is taken as far as it goes.
    if (code == kAdbBufferSmall && size < 0xFFFF) {
      size = std::min<std::uint32_t>(2 * size, 0xFFFF);
      continue;
    }
    if (code != kAdbOk && code != kAdbBufferSmall) Error(kErrKsCdItem, 0);
    break;
  }
  const auto* start = HugeBuf_Ptr(text, 0);
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, size));
  // Cuts the buffer just after the NUL, so that texts appended one after another stay separable
  // for split_entry. With no NUL the full size is kept and its last byte gives way to one.
  HugeBuf_Truncate(text, nul != nullptr ? static_cast<std::uint32_t>(nul - start) + 1 : size);
  if (nul == nullptr) *HugeBuf_Ptr(text, size - 1) = 0;
}

void KsCd_ReadEntry(AdbIndex* index, int field, std::uint32_t position, HugeBuf* list) {
  KsBuffer work;
  {
    HugeBuf_Clear(list);
    std::uint8_t head[2];
    Le_Put16(head, 0, static_cast<std::uint16_t>(position));
    HugeBuf_Append(list, head, 2);
    // Positions count from 1, the engine's entries from 0.
    const auto entry = static_cast<std::int32_t>(position - 1);
    KsCd_ReadItem(index, field, entry, kKsItemVolumeNumber, &work.b);
    HugeBuf_AppendBuf(list, &work.b);
    // Stops before item 159, which is not read here; the lone NUL appended after the loop stands
    // in as its empty text and completes the 20.
    for (int n = kKsItemFirstVolumeItem; n < kKsItemCodes; ++n) {
      KsCd_ReadItem(index, field, entry, n, &work.b);
      HugeBuf_AppendBuf(list, &work.b);
    }
    HugeBuf_Append(list, "", 1);
  }
}

void KsVol_LoadFromCd(KsVolumeTable* table, AdbIndex* index) {
  KsBuffer entry;
  HugeBuf& list = entry.b;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    std::uint32_t edition = read_head_number(index, kKsItemEdition);
    // Mapped before it is stored and before it is handed to KsVol_ParseEntry, so both see the same
    // edition.
    if (edition == kKsEditionOld) edition = kKsEditionOldStored;
    KsVol_PutEdition(table, edition);
    // Gives each disc of a set the number of the set's first disc: number 12 at position 3 makes
    // 10. If both are unreadable, -1 - 0 + 1 gives 0.
    KsVol_PutSetNumber(
        table, static_cast<std::uint16_t>(KsCd_Number(index) - KsCd_DiscPosition(index) + 1));
    const int text_field = KsCd_FieldOfKind(index, kAdbFieldFullText);
    table->full_text_field = static_cast<std::uint32_t>(text_field);
    const std::uint32_t discs = read_head_number(index, kKsItemDiscCount);
    const std::int32_t names =
        AdbIndex_LastEntry(index, KsCd_FieldOfKind(index, kAdbFieldIndirect));
    // Scales this disc's name count up to the whole set; the test keeps a negative last entry from
    // turning into a huge unsigned total.
    table->entry_total = names > 0 ? static_cast<std::uint32_t>(names) * discs : 0;
    // Stays -1 if the seek finds no entry, which makes the count 0; a last entry of 11 means 12
    // volumes.
    std::int32_t last = -1;
    read_head([&] {
      return AdbIndex_Seek(index, text_field, AdbIndex_LastEntry(index, text_field), kAdbUnitEntry,
                           kAdbSeekAtOrBefore, kAdbAnyGroup, &last);
    });
    // Positions are 12-bit codes in the report's match words: a larger index cannot be reported.
    const std::uint32_t count = last >= 0 ? static_cast<std::uint32_t>(last) + 1 : 0;
    if (count > kKsVolMaxCount) Error(kErrKsTooManyVolumes, 0);
    char letters[kKsDiscLettersSize] = {};
    char name[kKsIndexNameSize] = {};
    read_head_text(index, kKsItemDiscLetters, letters, sizeof letters);
    read_head_text(index, kKsItemIndexName, name, sizeof name);
    KsVol_PutDiscs(table, discs, letters);
    KsVol_PutIndexName(table, name);
    KsVol_Allocate(table, count);
    // KsVol_Allocate must have run, since the parser writes straight into the record at p. One
    // list serves all volumes because KsCd_ReadEntry clears it first.
    for (std::uint32_t p = 1; p <= count; ++p) {
      KsCd_ReadEntry(index, text_field, p, &list);
      KsVol_ParseEntry(table, p, HugeBuf_Ptr(&list, 0), HugeBuf_Length(&list), edition);
    }
    // Set last, so the table is marked full only after every entry has been parsed.
    table->form = kKsFormFull;
  });
  if (code != 0) {
    // Drops the partly filled records before the same code goes on to the caller.
    KsVol_Clear(table);
    ErrorLongJmp(code);
  }
}

std::int32_t KsCd_Number(AdbIndex* index) {
  std::uint32_t value = 0;
  return Adb_GetFieldNumber(index, kKsItemCdNumber, &value) == kAdbOk
             ? static_cast<std::int32_t>(value)
             : -1;
}

std::int32_t KsCd_DiscPosition(AdbIndex* index) {
  std::uint32_t value = 0;
  return Adb_GetFieldNumber(index, kKsItemDiscPosition, &value) == kAdbOk
             ? static_cast<std::int32_t>(value)
             : 0;
}

std::uint32_t KsCd_Edition(AdbIndex* index) {
  std::uint32_t value = 0;
  if (Adb_GetFieldNumber(index, kKsItemEdition, &value) != kAdbOk) return 0;
  // Same mapping as in KsVol_LoadFromCd, so the result can be compared with a stored edition.
  return value == kKsEditionOld ? kKsEditionOldStored : value;
}

int KsCd_IndexKind(AdbIndex* index) { return index != nullptr ? AdbIndex_Kind(index) : 0; }

int KsCd_FieldOfKind(AdbIndex* index, int kind) {
  const int count = AdbIndex_FieldCount(index);
  for (int f = 0; f < count; ++f) {
    if (AdbIndex_FieldKind(index, f) == kind) return f;
  }
  return -1;
}
