// libFuzzer target over damaged CD databases. The input is cut into ADB.RPL, FIELD000.IDX and
// RECORDS.TBL (two u16 lengths first, the record table the rest); what opens is walked through
// every seek unit and direction, every entry's texts, items and record, and the record tree.
// Nothing may crash, hang, leak or read or write outside a file or a buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/archivedb/archive_db.h"

namespace {

// Kept for the whole run (never destroyed, so that the clean-up at exit can still name it).
const std::string& Folder() {
  static const std::string* folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* f =
        new std::string(std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/adbfuzzXXXXXX");
    if (::mkdtemp(f->data()) == nullptr) std::abort();
    std::atexit([] {
      for (const char* name : {"/ADB.RPL", "/FIELD000.IDX", "/RECORDS.TBL"})
        ::unlink((Folder() + name).c_str());
      ::rmdir(Folder().c_str());
    });
    return f;
  }();
  return *folder;
}

void Put(const std::string& name, const std::uint8_t* data, std::size_t n) {
  std::ofstream out(Folder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

void WalkRecord(AdbIndex* index, std::int32_t record) {
  char text[32];
  std::int32_t count = 0, value = 0, first = 0, last = 0;
  int field = 0, flag = 0;
  AdbIndex_RecordItemText(index, 0, record, 1, text, sizeof text);
  AdbIndex_RecordRange(index, 0, record, &field, &first, &last, &flag);
  AdbIndex_TrFirst(index, 0, record, 1, 0, &value);
  if (AdbIndex_TrCount(index, 0, record, &count) == kAdbOk)
    for (std::int32_t k = 0; k <= count && k < 64; ++k)
      AdbIndex_TrFirst(index, 0, record, 0, k, &value);
  AdbIndex_SeekEntryText(index, record, -1, "1", &field, &value);
}

void WalkEntry(AdbIndex* index, int field, std::int32_t entry) {
  char text[24];
  for (int slot = -1; slot < 6; ++slot)
    AdbIndex_EntryText(index, field, entry, slot, text, static_cast<std::uint16_t>(slot + 3));
  AdbText first{}, second{};
  if (AdbIndex_EntryRange(index, field, entry, &second, &first) == kAdbOk) {
    std::int32_t found = -1;
    AdbIndex_FindKey(index, field, nullptr, AdbText_CStr(&first), 0, 1, &found);
  }
  AdbText_Free(&first);
  AdbText_Free(&second);
  std::int32_t record = -1, page = -1;
  AdbIndex_SubFieldSlot(index, field, entry, 141);
  AdbIndex_EntryPage(index, field, entry, &page);
  AdbIndex_EntryNumberText(index, field, entry, text, sizeof text);
  if (AdbIndex_EntryRecordNo(index, 0, field, entry, &record) == kAdbOk) WalkRecord(index, record);
  AdbRecord* r = nullptr;
  if (AdbRecord_Open(index, field, entry, 0, &r) == kAdbOk) {
    std::uint32_t n = sizeof text;
    while (AdbRecord_GetText(index, r, text, &n) == kAdbOk) n = sizeof text;
    int f = -1;
    std::int32_t e = -1;
    AdbIndex_FindRecordField(index, r, &f, &e);
    AdbRecord_Close(index, r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::size_t a = data[0] | data[1] << 8, b = data[2] | data[3] << 8;
  data += 4;
  size -= 4;
  a = a < size ? a : size;
  b = b < size - a ? b : size - a;
  Put("ADB.RPL", data, a);
  Put("FIELD000.IDX", data + a, b);
  Put("RECORDS.TBL", data + a + b, size - a - b);
  AdbIndex* index = nullptr;
  if (AdbIndex_Open(&index, Folder().c_str(), nullptr, nullptr) != kAdbOk) return 0;
  AdbIndex_Kind(index);
  for (int field = 0; field < AdbIndex_FieldCount(index); ++field) {
    AdbIndex_ReadFieldList(index, field);
    std::int32_t e = -1, n = 0;
    AdbIndex_LastEntryNumber(index, field, &n);
    AdbIndex_PageFirstEntry(index, field, 1, &e);
    for (int unit = 1; unit <= 3; ++unit)
      for (int direction = -2; direction <= 2; ++direction)
        for (std::int32_t from : {-1, 0, 1, AdbIndex_LastEntry(index, field)})
          AdbIndex_Seek(index, field, from, unit, direction, unit & 1, &e);
    int steps = 0;
    for (std::int32_t at = -1; steps < 512; ++steps) {
      if (AdbIndex_Seek(index, field, at, 1, 2, 1, &at) != kAdbOk || at < 0) break;
      WalkEntry(index, field, at);
    }
  }
  AdbIndex_Close(&index);
  return 0;
}
