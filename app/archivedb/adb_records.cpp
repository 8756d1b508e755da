// The record tree of a CD database, record items, and the bytes of a record (its packed file or
// page picture in a data file).
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_index_data.h"
#include "platform/le_bytes.h"

using namespace adbfmt;

struct AdbRecord {
  AdbFile file;
  std::int32_t record = -1;
  std::uint64_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t position = 0;
};

int AdbRecordTable::ReadRow(std::int32_t record, AdbRecordRow* row) const {
  if (record < 0 || static_cast<std::uint32_t>(record) >= count) return kAdbNoRecord;
  unsigned char r[kRecordRow];
  if (!file.Read(rows_offset + std::uint64_t(record) * kRecordRow, r, sizeof r))
    return kAdbReadFailed;
  AdbRecordRow x;
  x.parent = static_cast<std::int32_t>(Le_Get32(r, kRecParent));
  x.first_child = Le_Get32(r, kRecFirstChild);
  x.children = Le_Get32(r, kRecChildren);
  x.items = Le_Get32(r, kRecItems);
  x.item_count = Le_Get16(r, kRecItemCount);
  x.range_field = static_cast<std::int16_t>(Le_Get16(r, kRecRangeField));
  x.first_entry = static_cast<std::int32_t>(Le_Get32(r, kRecFirstEntry));
  x.last_entry = static_cast<std::int32_t>(Le_Get32(r, kRecLastEntry));
  x.entry_field = static_cast<std::int16_t>(Le_Get16(r, kRecEntryField));
  x.entry = static_cast<std::int32_t>(Le_Get32(r, kRecEntry));
  if (x.parent < -1 || (x.parent >= 0 && static_cast<std::uint32_t>(x.parent) >= count) ||
      x.first_child > child_count || x.children > child_count - x.first_child ||
      x.items > pool_size || std::uint64_t{x.item_count} * kItemRow > pool_size - x.items)
    return kAdbReadFailed;
  *row = x;
  return kAdbOk;
}

int AdbRecordTable::Child(const AdbRecordRow& row, std::uint32_t k, std::int32_t* child) const {
  *child = -1;
  if (k >= row.children) return kAdbOk;
  unsigned char v[4];
  if (!file.Read(child_offset + (std::uint64_t{row.first_child} + k) * 4, v, sizeof v))
    return kAdbReadFailed;
  const std::uint32_t c = Le_Get32(v, 0);
  if (c >= count) return kAdbReadFailed;
  *child = static_cast<std::int32_t>(c);
  return kAdbOk;
}

int AdbRecordTable::Item(const AdbRecordRow& row, int item, std::string* text) const {
  text->clear();
  for (std::uint32_t k = 0; k < row.item_count; ++k) {
    unsigned char r[kItemRow];
    if (!file.Read(pool_offset + std::uint64_t{row.items} + std::uint64_t{k} * kItemRow, r,
                   sizeof r))
      return kAdbReadFailed;
    if (Le_Get16(r, kItemNumber) != item) continue;
    const std::uint32_t offset = Le_Get32(r, kItemText);
    const std::uint32_t length = Le_Get32(r, kItemLength);
    if (offset > pool_size || length > pool_size - offset) return kAdbReadFailed;
    text->resize(length);
    if (length > 0 && !file.Read(pool_offset + std::uint64_t{offset}, text->data(), length))
      return kAdbReadFailed;
    return kAdbOk;
  }
  return kAdbNoItem;
}

namespace {

AdbIndexData* RecordsDataOf(AdbIndex* index) { return index != nullptr ? index->data : nullptr; }

int RowOf(AdbIndex* index, std::int32_t record, AdbRecordRow* row) {
  AdbIndexData* d = RecordsDataOf(index);
  if (d == nullptr) return kAdbNotOpen;
  return d->records.ReadRow(record, row);
}

// The record behind an entry of a field.
int EntryRecord(AdbIndex* index, int field, std::int32_t entry, std::int32_t* record) {
  *record = -1;
  const AdbField* f = nullptr;
  AdbEntryRow row;
  const int code = AdbEntry_Read(index, field, entry, &f, &row);
  if (code != kAdbOk) return code;
  *record = row.record;
  return row.record >= 0 ? kAdbOk : kAdbNoRecord;
}

}  // namespace

int AdbIndex_EntryRecordNo(AdbIndex* index, int volume_field, int field, std::int32_t entry,
                           std::int32_t* record) {
  if (record == nullptr) return kAdbBadArgument;
  *record = -1;
  if (entry == -1) return RecordsDataOf(index) != nullptr ? kAdbOk : kAdbNotOpen;
  std::int32_t r = -1;
  int code = EntryRecord(index, field, entry, &r);
  if (code != kAdbOk) return code;
  // Up the tree to the record that stands in the volume field, when one does.
  AdbIndexData* d = RecordsDataOf(index);
  if (volume_field >= 0 && volume_field != field && d->Field(volume_field) != nullptr) {
    std::int32_t at = r;
    for (std::uint32_t depth = 0; at >= 0 && depth <= d->records.count; ++depth) {
      AdbRecordRow row;
      code = d->records.ReadRow(at, &row);
      if (code != kAdbOk) return code;
      if (row.entry_field == volume_field) {
        r = at;
        break;
      }
      at = row.parent;
    }
  }
  *record = r;
  return kAdbOk;
}

int AdbIndex_RecordItemText(AdbIndex* index, int, std::int32_t record, int item, char* buffer,
                            int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (buffer == nullptr || size <= 0) return kAdbBadArgument;
  AdbRecordRow row;
  int code = RowOf(index, record, &row);
  if (code != kAdbOk) return code;
  std::string text;
  code = index->data->records.Item(row, item, &text);
  if (code != kAdbOk) return code;
  return Adb_CopyText(text, buffer, static_cast<std::size_t>(size));
}

int AdbIndex_RecordRange(AdbIndex* index, int, std::int32_t record, int* range_field,
                         std::int32_t* first, std::int32_t* last, int* flag) {
  int f = -1;
  std::int32_t a = -1, b = -1;
  int has = 0;
  AdbRecordRow row;
  const int code = RowOf(index, record, &row);
  if (code == kAdbOk && row.range_field >= 0 && index->data->Field(row.range_field) != nullptr) {
    f = row.range_field;
    a = row.first_entry;
    b = row.last_entry;
    has = 1;
  }
  if (range_field != nullptr) *range_field = f;
  if (first != nullptr) *first = a;
  if (last != nullptr) *last = b;
  if (flag != nullptr) *flag = has;
  return code;
}

int AdbIndex_TrCount(AdbIndex* index, int, std::int32_t record, std::int32_t* count) {
  if (count == nullptr) return kAdbBadArgument;
  *count = 0;
  AdbRecordRow row;
  const int code = RowOf(index, record, &row);
  if (code == kAdbOk) *count = static_cast<std::int32_t>(row.children);
  return code;
}

int AdbIndex_TrFirst(AdbIndex* index, int, std::int32_t record, int mode, std::int32_t offset,
                     std::int32_t* value) {
  if (value == nullptr) return kAdbBadArgument;
  *value = -1;
  if (mode != 0 && mode != 1) return kAdbBadArgument;
  AdbRecordRow row;
  const int code = RowOf(index, record, &row);
  if (code != kAdbOk) return code;
  if (mode == 1) {
    *value = row.parent;
    return kAdbOk;
  }
  if (offset < 0) return kAdbBadArgument;
  return index->data->records.Child(row, static_cast<std::uint32_t>(offset), value);
}

int AdbIndex_SeekEntryText(AdbIndex* index, std::int32_t record1, std::int32_t record2,
                           const char* text, int* field, std::int32_t* entry) {
  if (entry == nullptr || field == nullptr || text == nullptr) return kAdbBadArgument;
  *entry = -1;
  AdbIndexData* d = RecordsDataOf(index);
  if (d == nullptr) return kAdbNotOpen;
  int f = *field;
  std::int32_t first = -1, last = -1;
  const std::int32_t record = record2 >= 0 ? record2 : record1;
  if (record >= 0) {
    int flag = 0;
    const int code = AdbIndex_RecordRange(index, f, record, &f, &first, &last, &flag);
    if (code != kAdbOk) return code;
    if (flag == 0) return kAdbNoEntry;
    *field = f;
  }
  const AdbField* fd = d->Field(f);
  if (fd == nullptr) return kAdbNoField;
  std::string wanted(text);
  while (!wanted.empty() && wanted.front() == ' ') wanted.erase(0, 1);
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  std::int32_t e = first >= 0 ? (fd->Exists(first) ? first : fd->Next(first)) : fd->Next(-1);
  for (; e >= 0 && (last < 0 || e <= last); e = fd->Next(e)) {
    AdbEntryRow row;
    const int code = fd->ReadEntry(e, &row);
    if (code != kAdbOk) return code;
    if (std::to_string(row.ordinal) == wanted) {
      *entry = e;
      return kAdbOk;
    }
  }
  return kAdbOk;
}

int AdbRecord_ReadNumbers(AdbIndex* index, int field, std::int32_t entry, std::uint32_t* item69,
                          std::uint32_t* item51) {
  if (item69 != nullptr) *item69 = 0;
  if (item51 != nullptr) *item51 = 0;
  std::int32_t record = -1;
  int code = EntryRecord(index, field, entry, &record);
  if (code != kAdbOk) return code;
  AdbRecordRow row;
  code = index->data->records.ReadRow(record, &row);
  if (code != kAdbOk) return code;
  std::string a, b;
  code = index->data->records.Item(row, kAdbItemDataFile, &a);
  if (code == kAdbOk) code = index->data->records.Item(row, kAdbItemDataSlot, &b);
  if (code != kAdbOk) return code;
  if (item69 != nullptr) *item69 = Adb_TextNumber(a);
  if (item51 != nullptr) *item51 = Adb_TextNumber(b);
  return kAdbOk;
}

namespace {

// The data file of a record's packed file and the slot's start and length inside it.
int LocateSlot(const std::string& folder, std::uint32_t number, std::uint32_t slot,
               std::string* path, AdbFile* file, std::uint64_t* start, std::uint32_t* length) {
  *path = Adb_FindFile(folder, DataFileName(number));
  if (!file->Open(*path)) return kAdbDataOpen;
  unsigned char h[kDataHead];
  if (!file->Read(0, h, sizeof h) || std::memcmp(h, kDataMagic, 4) != 0) return kAdbDataRead;
  const std::uint32_t slots = Le_Get32(h, kDataSlots);
  const std::uint64_t at = kDataHead + (std::uint64_t{slot} * 4 - 4);
  if (slot < 1 || slot > slots || !file->Holds(at, 8)) return kAdbDataSeek;
  unsigned char v[8];
  if (!file->Read(at, v, sizeof v)) return kAdbDataRead;
  const std::uint32_t from = Le_Get32(v, 0);
  const std::uint32_t to = Le_Get32(v, 4);
  if (to < from || !file->Holds(from, to - from)) return kAdbDataSeek;
  *start = from;
  *length = to - from;
  return kAdbOk;
}

}  // namespace

int AdbRecord_ReadText(AdbIndex* index, int field, std::int32_t entry, const char* folder,
                       char* path, int path_size, std::uint32_t* offset) {
  if (path != nullptr && path_size > 0) path[0] = '\0';
  if (offset != nullptr) *offset = 0;
  if (path == nullptr || path_size <= 0 || folder == nullptr) return kAdbBadArgument;
  std::uint32_t number = 0, slot = 0;
  const int code = AdbRecord_ReadNumbers(index, field, entry, &number, &slot);
  if (code != kAdbOk) return code;
  std::string where;
  AdbFile file;
  std::uint64_t start = 0;
  std::uint32_t length = 0;
  std::string base(folder);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const int c = LocateSlot(base, number, slot, &where, &file, &start, &length);
  if (c != kAdbOk) return c;
  if (Adb_CopyText(where, path, static_cast<std::size_t>(path_size)) != kAdbOk)
    return kAdbBufferSmall;
  if (offset != nullptr) *offset = static_cast<std::uint32_t>(start);
  return kAdbOk;
}

int AdbRecord_Open(AdbIndex* index, int field, std::int32_t entry, int, AdbRecord** out) {
  if (out == nullptr) return kAdbBadArgument;
  *out = nullptr;
  std::int32_t record = -1;
  int code = EntryRecord(index, field, entry, &record);
  if (code != kAdbOk) return code;
  try {
    auto r = std::make_unique<AdbRecord>();
    r->record = record;
    std::uint32_t number = 0, slot = 0;
    code = AdbRecord_ReadNumbers(index, field, entry, &number, &slot);
    if (code == kAdbOk) {
      std::string path;
      code = LocateSlot(index->data->folder, number, slot, &path, &r->file, &r->start, &r->length);
      if (code != kAdbOk) return code;
    } else if (code != kAdbNoItem) {
      return code;
    }
    // A record without a packed file opens with no bytes.
    *out = r.release();
    return kAdbOk;
  } catch (const std::bad_alloc&) {
    return kAdbOutOfMemory;
  }
}

void AdbRecord_Close(AdbIndex*, AdbRecord* record) { delete record; }

int AdbIndex_FindRecordField(AdbIndex* index, AdbRecord* record, int* field, std::int32_t* entry) {
  if (field != nullptr) *field = -1;
  if (entry != nullptr) *entry = -1;
  if (record == nullptr) return kAdbBadArgument;
  AdbRecordRow row;
  const int code = RowOf(index, record->record, &row);
  if (code != kAdbOk) return code;
  if (row.entry_field < 0 || index->data->Field(row.entry_field) == nullptr ||
      !index->data->fields[row.entry_field].Exists(row.entry))
    return kAdbNoEntry;
  if (field != nullptr) *field = row.entry_field;
  if (entry != nullptr) *entry = row.entry;
  return kAdbOk;
}

int AdbRecord_GetLength(AdbIndex*, AdbRecord* record, std::uint32_t* length) {
  if (length == nullptr) return kAdbBadArgument;
  *length = 0;
  if (record == nullptr) return kAdbBadArgument;
  *length = record->length;
  return kAdbOk;
}

int AdbRecord_GetRange(AdbIndex*, AdbRecord* record, std::int32_t offset, int origin) {
  if (record == nullptr) return kAdbBadArgument;
  std::int64_t base = 0;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = record->position;
      break;
    case 2:
      base = record->length;
      break;
    default:
      return kAdbBadArgument;
  }
  const std::int64_t to = base + offset;
  if (to < 0 || to > record->length) return kAdbBadArgument;
  record->position = static_cast<std::uint32_t>(to);
  return kAdbOk;
}

int AdbRecord_GetText(AdbIndex*, AdbRecord* record, void* buffer, std::uint32_t* length) {
  if (length == nullptr) return kAdbBadArgument;
  const std::uint32_t room = *length;
  *length = 0;
  if (record == nullptr || (buffer == nullptr && room > 0)) return kAdbBadArgument;
  const std::uint32_t left = record->length - record->position;
  if (left == 0) return kAdbEndOfRecord;
  const std::uint32_t n = room < left ? room : left;
  if (n > 0 && !record->file.Read(record->start + record->position, buffer, n))
    return kAdbReadFailed;
  record->position += n;
  *length = n;
  return kAdbOk;
}
