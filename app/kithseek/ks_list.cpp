/*
 * Keeps the Kithseek match list of a family file in memory and moves it to and from one named
 * stream. Reading takes the raw bytes up to a size cap and parses whole records; loading then
 * drops items whose individual is no longer live and saves the shortened list. Writing replaces
 * the stream as a whole and marks the file changed. The list hangs in the slot that DB_GetKsList
 * gives: made empty on first use, filled by KsList_Refresh and freed without saving.
 */
#include "app/kithseek/ks_list.h"

#include <algorithm>

#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/stg_ref.h"
#include "platform/le_bytes.h"
#include "platform/storage/storage.h"

namespace {

constexpr std::uint32_t kCheckListDamaged = 50701;
// The stored list is outside input: its counts are believed only as far as its bytes go, and
// never past what a list of the file could hold.
constexpr std::uint64_t kMaxStreamSize = 64u << 20;

// A missing stream, an empty one and a failed seek or read all give no bytes, which list_parse
// takes as an empty list. After a short read only the bytes that arrived are kept.
std::vector<std::uint8_t> list_read_stream(FamilyFile* file) {
  StgRef<IStream> stream(Stream_Open(file, kKsListStreamName));
  if (!stream) return {};
  const std::uint64_t size = std::min(Stream_GetSize(file, stream.get()), kMaxStreamSize);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  ULONG got = 0;
  LARGE_INTEGER start{};
  if (size != 0 && SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) &&
      SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(size), &got))) {
    bytes.resize(got);
  } else {
    bytes.clear();
  }
  return bytes;
}

// Whole records of the bytes, and whether the counts fitted them exactly.
bool list_parse(const std::vector<std::uint8_t>& bytes, KsList* list) {
  list->items.clear();
  list->pairs.clear();
  if (bytes.empty()) return true;
  if (bytes.size() < kKsListHeaderSize) return false;
  // The counts are widened to 64 bits so that multiplying them by a record size cannot wrap.
  const std::uint64_t items = Le_Get32(bytes.data(), 0);
  const std::uint64_t pairs = Le_Get32(bytes.data(), 4);
  const std::uint64_t body = bytes.size() - kKsListHeaderSize;
  // With 3 items claimed and a 40-byte body, 40 / 16 gives 2 whole items. The pairs are then not
  // read, because their start depends on the full item count, and the answer is false.
  const std::uint64_t whole_items = std::min(items, body / kKsListItemSize);
  for (std::uint64_t i = 0; i < whole_items; ++i) {
    const std::uint8_t* p = bytes.data() + kKsListHeaderSize + i * kKsListItemSize;
    list->items.push_back({Le_Get32(p, 0), Le_Get32(p, 4), Le_Get32(p, 8), Le_Get32(p, 12)});
  }
  const std::uint64_t pair_at = kKsListHeaderSize + whole_items * kKsListItemSize;
  const std::uint64_t whole_pairs =
      whole_items == items ? std::min(pairs, (bytes.size() - pair_at) / kKsListPairSize) : 0;
  for (std::uint64_t i = 0; i < whole_pairs; ++i) {
    const std::uint8_t* p = bytes.data() + pair_at + i * kKsListPairSize;
    list->pairs.push_back({Le_Get16(p, 0), Le_Get32(p, 4)});
  }
  // Bytes left over after the last pair also count as a misfit.
  return whole_items == items && whole_pairs == pairs &&
         bytes.size() == pair_at + pairs * kKsListPairSize;
}

}  // namespace

void KsList_Init(KsList* list) { KsList_Clear(list); }

void KsList_Clear(KsList* list) {
  list->items.clear();
  list->pairs.clear();
}

// Swapping with empty temporaries gives the memory back, which clear alone need not do.
void KsList_Destroy(KsList* list) {
  std::vector<KsListItem>().swap(list->items);
  std::vector<KsListPair>().swap(list->pairs);
}

// The parse result is ignored: a damaged stream still yields its whole records. The answer is 1
// when items were dropped, even if a read-only file keeps its stream as it was.
int KsList_Load(KsList* list, FamilyFile* file) {
  list_parse(list_read_stream(file), list);
  const auto gone =
      std::remove_if(list->items.begin(), list->items.end(),
                     [&](const KsListItem& item) { return !Ind_IsLive(file, item.value); });
  if (gone == list->items.end()) return 0;
  list->items.erase(gone, list->items.end());
  if (!DB_IsReadOnly(file)) KsList_Save(list, file);
  return 1;
}

void KsList_Save(const KsList* list, FamilyFile* file) {
  if (DB_IsReadOnly(file)) return;
  // Written inside a step its caller holds open, the list goes back with the step's undo.
  Stream_KeepForUndo(file, kKsListStreamName);
  // When the list is empty and no stream exists, the file is not marked changed.
  if (list->items.empty() && list->pairs.empty()) {
    if (!StgRef<IStream>(Stream_Open(file, kKsListStreamName))) return;
    Stream_Destroy(file, kKsListStreamName, 1);
    DB_SetChanged(file);
    return;
  }
  std::vector<std::uint8_t> bytes(kKsListHeaderSize + list->items.size() * kKsListItemSize +
                                  list->pairs.size() * kKsListPairSize);
  std::uint8_t* p = bytes.data();
  Le_Put32(p, 0, static_cast<std::uint32_t>(list->items.size()));
  Le_Put32(p, 4, static_cast<std::uint32_t>(list->pairs.size()));
  std::size_t at = kKsListHeaderSize;
  for (const KsListItem& item : list->items) {
    Le_Put32(p, at, item.id);
    Le_Put32(p, at + 4, item.match);
    Le_Put32(p, at + 8, item.value);
    Le_Put32(p, at + 12, item.value2);
    at += kKsListItemSize;
  }
  for (const KsListPair& pair : list->pairs) {
    Le_Put16(p, at, pair.volume);
    Le_Put16(p, at + 2, 0);
    Le_Put32(p, at + 4, pair.record);
    at += kKsListPairSize;
  }
  Stream_Destroy(file, kKsListStreamName, 1);
  IStream* stream = Stream_Create(file, kKsListStreamName);
  if (stream == nullptr) return;
  ULONG put = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
  Stream_CommitRelease(file, &stream);
  DB_SetChanged(file);
}

void KsList_AddItem(KsList* list, const KsListItem& item) { list->items.push_back(item); }

// A linear search keeps the pairs unique. A pair added as the third answers 3; adding it again
// answers its position, 2.
std::uint32_t KsList_AddPair(KsList* list, std::uint16_t volume, std::uint32_t record) {
  for (std::size_t i = 0; i < list->pairs.size(); ++i) {
    if (list->pairs[i].volume == volume && list->pairs[i].record == record) {
      return static_cast<std::uint32_t>(i);
    }
  }
  list->pairs.push_back({volume, record});
  return static_cast<std::uint32_t>(list->pairs.size());
}

std::uint32_t KsList_FindByKey(const KsList* list, std::uint32_t match, std::uint32_t* out) {
  for (const KsListItem& item : list->items) {
    if (item.match != match) continue;
    if (out != nullptr) *out = item.value;
    return item.id;
  }
  return 0;
}

// The file's slot owns the list, so the pointer holds until KsList_ClearFileBuffer deletes it.
KsList* KsList_OfFile(FamilyFile* file) {
  KsList** slot = DB_GetKsList(file);
  if (*slot == nullptr) {
    *slot = new KsList;
    KsList_Init(*slot);
  }
  return *slot;
}

void KsList_Refresh(FamilyFile* file) {
  if (file == nullptr) return;
  KsList_Load(KsList_OfFile(file), file);
}

// Clearing first makes KsList_Save take its empty path. On a read-only file only the list in
// memory is emptied.
void KsList_ResetFile(FamilyFile* file) {
  if (file == nullptr) return;
  KsList* list = KsList_OfFile(file);
  KsList_Clear(list);
  KsList_Save(list, file);
}

// Changes not yet written with KsList_Save are lost here. The nulled slot makes a second call do
// nothing and lets KsList_OfFile start a new list.
void KsList_ClearFileBuffer(FamilyFile* file) {
  if (file == nullptr) return;
  KsList** slot = DB_GetKsList(file);
  if (*slot == nullptr) return;
  KsList_Destroy(*slot);
  delete *slot;
  *slot = nullptr;
}

void KsList_SetReport(FamilyFile* file, std::uint32_t individual) {
  if (file == nullptr || individual == 0) return;
  constexpr int kReportSettings = 41;
  const StyleSet set = Style_GetSet(file, kReportSettings);
  // Without a settings set the subject is not stored, but the list is still freed.
  if (set != 0) Style_SetValue(file, set, 0, 0, kKsReportSubjectKey, individual, 0);
  KsList_ClearFileBuffer(file);
}

// Parses into a list of its own, so the file's list in memory is not disturbed. A missing stream
// passes.
void KsList_Check(CheckContext* check) {
  KsList list;
  if (!list_parse(list_read_stream(check->file), &list)) {
    Check_Log(check, kCheckListDamaged, "Kithseek match list has some damaged information");
  }
}
