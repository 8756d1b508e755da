// Answer codes for missing and damaged CDs. Bytes are broken on purpose at the offsets of the
// layout; each broken CD must give its code at open, or, when the damage lies in a row that is
// only read later, that row's code, and never a read outside a file or a buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/archive_db.h"
#include "app/archivedb/tests/support/cd_fixture.h"
#include "platform/le_bytes.h"

namespace {

using namespace adbfmt;

// A small archive CD: a page field of 5 pages (record style 2) with a picture each under one
// volume record, and a name field pointing at the pages.
AdbDatabase SmallCd(std::uint32_t version = 10000) {
  AdbDatabase db;
  db.info.push_back({157, 2, version, ""});
  db.info.push_back({149, 3, 0, "Parish registers"});
  AdbWriteField pages;
  pages.kind = kAdbFieldRecord;
  pages.style = kAdbStylePageImages;
  AdbWriteField names;
  names.kind = kAdbFieldName;
  names.link = 0;
  db.records.push_back({});  // the volume
  db.records[0].items.push_back({1, "Register 1"});
  for (int p = 1; p <= 5; ++p) {
    AdbWriteRecord r;
    r.parent = 0;
    r.has_content = true;
    r.content = "page picture " + std::to_string(p);
    db.records.push_back(r);
    AdbWriteEntry e;
    e.first = "Page " + std::to_string(p);
    e.record = p;
    e.page = p;
    e.ordinal = static_cast<std::uint32_t>(p);
    pages.entries.push_back(e);
    AdbWriteEntry n;
    n.first = "Name" + std::to_string(p);
    n.record = p;
    names.entries.push_back(n);
  }
  db.fields.push_back(pages);
  db.fields.push_back(names);
  return db;
}

std::string Make(const std::string& folder, const AdbDatabase& db) {
  std::string error;
  EXPECT_TRUE(AdbWrite(db, folder, &error)) << error;
  return folder;
}

int OpenCode(const std::string& folder) {
  AdbIndex* index = nullptr;
  const int code = AdbIndex_Open(&index, folder.c_str(), nullptr, nullptr);
  EXPECT_EQ(index != nullptr, code == kAdbOk);
  AdbIndex_Close(&index);
  return code;
}

void Patch32(const std::string& path, std::size_t at, std::uint32_t value) {
  std::string bytes = ReadTextFile(path);
  ASSERT_LE(at + 4, bytes.size());
  Le_Put32(reinterpret_cast<unsigned char*>(bytes.data()), at, value);
  WriteTextFile(path, bytes);
}

void Patch16(const std::string& path, std::size_t at, std::uint16_t value) {
  std::string bytes = ReadTextFile(path);
  ASSERT_LE(at + 2, bytes.size());
  Le_Put16(reinterpret_cast<unsigned char*>(bytes.data()), at, value);
  WriteTextFile(path, bytes);
}

TEST(Engine, OpenCodesAndTheCopiesItKeeps) {
  ScratchFolder empty;
  EXPECT_EQ(Adb_Open("titles", "/tmp/x/", empty.path().c_str(), 0), kAdbNoDatabase);
  EXPECT_FALSE(Adb_IsOpen());
  WriteTextFile(empty / "ADB.RPL", "not a database at all, but long enough for a head");
  EXPECT_EQ(Adb_Open("titles", "/tmp/x/", empty.path().c_str(), 0), kAdbDamaged);
  EXPECT_FALSE(Adb_IsOpen());

  ScratchFolder good;
  Make(good.path(), SmallCd());
  ASSERT_EQ(Adb_Open("5\r\n\"Jr.\",1\r\n", "/tmp/x/", good.path().c_str(), 0), kAdbOk);
  EXPECT_TRUE(Adb_IsOpen());
  EXPECT_STREQ(Adb_TitleList(), "5\r\n\"Jr.\",1\r\n");
  EXPECT_STREQ(Adb_TempFolder(), "/tmp/x/");
  char text[64];
  EXPECT_EQ(Adb_GetFieldString(nullptr, 149, text, sizeof text), kAdbOk);  // the engine's own
  EXPECT_STREQ(text, "Parish registers");

  // The table is usable only with slots 0 to 2 filled.
  AdbCallbacks callbacks{};
  callbacks.slot[0] = callbacks.slot[1] = reinterpret_cast<AdbCallbackSlot>(&Adb_Close);
  EXPECT_EQ(Adb_SetCallbacks(&callbacks), kAdbOk);
  EXPECT_FALSE(Adb_CallbacksUsable());
  callbacks.slot[2] = callbacks.slot[0];
  EXPECT_EQ(Adb_SetCallbacks(&callbacks), kAdbOk);
  EXPECT_TRUE(Adb_CallbacksUsable());

  Adb_Close();
  EXPECT_FALSE(Adb_IsOpen());
  EXPECT_FALSE(Adb_CallbacksUsable());
  EXPECT_EQ(Adb_SetCallbacks(&callbacks), kAdbNotOpen);
  std::uint32_t n = 5;
  EXPECT_EQ(Adb_GetFieldNumber(nullptr, 149, &n), kAdbNotOpen);
  EXPECT_EQ(n, 0u);
}

// The type-ahead poll of the viewer stops a key lookup before it reads anything.
TEST(Engine, KeyLookupStopsWhenThePollSaysSo) {
  ScratchFolder cd;
  Make(cd.path(), SmallCd());
  ASSERT_EQ(Adb_Open("", "", cd.path().c_str(), 0), kAdbOk);
  static int polls = 0;
  static int answer = 0;
  AdbTypeAheadPollFn poll = [](std::intptr_t, HWND, int* stop) {
    ++polls;
    *stop = answer;
    return 0;
  };
  AdbCacheFindFn find = [](FamilyFile*, std::uint32_t, void** out) {
    *out = nullptr;
    return 0;
  };
  AdbCallbacks callbacks{};
  for (int s = 0; s < 3; ++s) callbacks.slot[s] = reinterpret_cast<AdbCallbackSlot>(find);
  callbacks.slot[kAdbSlotTypeAheadPoll] = reinterpret_cast<AdbCallbackSlot>(poll);
  ASSERT_EQ(Adb_SetCallbacks(&callbacks), kAdbOk);
  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, cd.path().c_str(), nullptr, nullptr), kAdbOk);
  std::int32_t entry = -2;
  EXPECT_EQ(AdbIndex_FindKey(index, 1, nullptr, "name3", 0, 1, &entry), kAdbOk);
  EXPECT_EQ(entry, 2);
  answer = 1;
  EXPECT_EQ(AdbIndex_FindKey(index, 1, nullptr, "name3", 0, 1, &entry), kAdbStopped);
  EXPECT_EQ(entry, -1);
  EXPECT_EQ(polls, 2);
  AdbIndex_Close(&index);
  Adb_Close();
}

TEST(Damaged, MissingFilesAndVersions) {
  ScratchFolder root;
  EXPECT_EQ(OpenCode(root / "nowhere"), kAdbIndexMissing);
  EXPECT_EQ(OpenCode(root.path()), kAdbIndexMissing);
  EXPECT_EQ(OpenCode(""), kAdbIndexMissing);
  ::mkdir((root / "v11000").c_str(), 0755);
  ::mkdir((root / "v11001").c_str(), 0755);
  EXPECT_EQ(OpenCode(Make(root / "v11000", SmallCd(11000))), kAdbOk);
  EXPECT_EQ(OpenCode(Make(root / "v11001", SmallCd(11001))), kAdbIndexTooNew);
  const std::string cd = Make(root / "cd", SmallCd());
  std::filesystem::remove(cd + "/" + FieldFileName(1));
  EXPECT_EQ(OpenCode(cd), kAdbIndexDamaged);
}

// Names on a disc read without long names are in capitals: the engine finds its files anyway.
TEST(Damaged, FileNamesInOtherCase) {
  ScratchFolder root;
  const std::string cd = Make(root / "cd", SmallCd());
  WriteTextFile(cd + "/idxfld.dat", "Search Fields = 1\r\n");
  for (const char* name :
       {"ADB.RPL", "FIELD000.IDX", "FIELD001.IDX", "RECORDS.TBL", "PACK0001.DAT"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::rename(cd + "/" + name, cd + "/" + lower);
  }
  std::filesystem::rename(cd + "/idxfld.dat", cd + "/IDXFLD.DAT");
  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, cd.c_str(), nullptr, nullptr), kAdbOk);
  EXPECT_EQ(index->fieldUsed, 1);
  AdbRecord* record = nullptr;
  ASSERT_EQ(AdbRecord_Open(index, 0, 2, 0, &record), kAdbOk);
  std::uint32_t length = 0;
  AdbRecord_GetLength(index, record, &length);
  EXPECT_EQ(length, std::strlen("page picture 3"));
  AdbRecord_Close(index, record);
  AdbIndex_Close(&index);
}

TEST(Damaged, BrokenHeadsAreRefusedAtOpen) {
  struct Case {
    const char* what;
    const char* file;
    std::size_t at;
    int width;
    std::uint32_t value;
  } const cases[] = {
      {"main magic", kMainFile, 0, 32, 0x4C505241u + 1},
      {"main version", kMainFile, kMainVersion, 16, 2},
      {"info count", kMainFile, kMainInfoCount, 32, 0x10000000u},
      {"info offset", kMainFile, kMainInfoOffset, 32, 0xFFFFFFF0u},
      {"field count", kMainFile, kMainFieldCount, 32, 300},
      {"pool size", kMainFile, kMainPoolSize, 32, 0x7FFFFFFFu},
      {"field magic", "FIELD000.IDX", 0, 32, 0},
      {"field number", "FIELD000.IDX", kFieldNumber, 16, 1},
      {"entries a block", "FIELD000.IDX", kFieldPerBlock, 16, 0},
      {"entries a block", "FIELD000.IDX", kFieldPerBlock, 16, 5000},
      {"block count", "FIELD000.IDX", kFieldBlockCount, 32, 0x40000000u},
      {"entry count", "FIELD000.IDX", kFieldEntryCount, 32, 6},
      {"entries offset", "FIELD000.IDX", kFieldEntriesOffset, 32, 0xFFFFFF00u},
      {"pool size", "FIELD000.IDX", kFieldPoolSize, 32, 0x01000000u},
      {"prefix size", "FIELD000.IDX", kFieldPrefixSize, 32, 65},
      {"used count", "FIELD000.IDX", kFieldHead, 16, 65},
      {"record count", kRecordFile, kRecordCount, 32, 0x10000000u},
      {"child count", kRecordFile, kRecordChildCount, 32, 0x10000000u},
      {"record pool", kRecordFile, kRecordPoolOffset, 32, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    ScratchFolder root;
    const std::string cd = Make(root / "cd", SmallCd());
    const std::string path = cd + "/" + c.file;
    if (c.width == 16)
      Patch16(path, c.at, static_cast<std::uint16_t>(c.value));
    else
      Patch32(path, c.at, c.value);
    EXPECT_EQ(OpenCode(cd), kAdbIndexDamaged) << c.what;
  }
  // A field row naming a file outside the database folder is damage, not a path to follow.
  ScratchFolder root;
  const std::string cd = Make(root / "cd", SmallCd());
  std::string main = ReadTextFile(cd + "/" + kMainFile);
  const std::size_t name_at =
      Le_Get32(reinterpret_cast<const unsigned char*>(main.data()), kMainFieldOffset) + kFieldName;
  std::memcpy(main.data() + name_at, "../FIELD000.IDX\0", 16);
  WriteTextFile(cd + "/" + kMainFile, main);
  EXPECT_EQ(OpenCode(cd), kAdbIndexDamaged);
}

// Damage inside a row shows when the row is read: that call answers 46 and writes nothing past
// the caller's buffer; the rest of the CD still reads.
TEST(Damaged, BrokenRowsAnswerWhenRead) {
  ScratchFolder root;
  const std::string cd = Make(root / "cd", SmallCd());
  const std::string field = cd + "/FIELD000.IDX";
  const std::string head = ReadTextFile(field);
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  const std::uint32_t rows = Le_Get32(h, kFieldEntriesOffset);
  Patch32(field, rows + 1 * kEntryRow + kEntryKey, 0xFFFFFF00u);     // entry 1's key
  Patch16(field, rows + 2 * kEntryRow + kEntryItemCount, 0xFFFF);    // entry 2's items
  Patch32(field, rows + 3 * kEntryRow + kEntryRecord, 0x7FFFFFF0u);  // entry 3's record
  const std::string records = cd + "/" + kRecordFile;
  const std::uint32_t record_rows = Le_Get32(
      reinterpret_cast<const unsigned char*>(ReadTextFile(records).data()), kRecordRowsOffset);
  Patch32(records, record_rows + 5 * kRecordRow + kRecParent, 77);  // record 5's parent

  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, cd.c_str(), nullptr, nullptr), kAdbOk);
  char text[8];
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(AdbIndex_EntryText(index, 0, 1, 0, text, 6), kAdbReadFailed);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(text[6], '#');
  EXPECT_EQ(AdbIndex_EntryText(index, 0, 2, 0, text, 6), kAdbReadFailed);
  EXPECT_EQ(AdbIndex_SubFieldSlot(index, 0, 2, 1), -1);
  std::int32_t record = 0;
  EXPECT_EQ(AdbIndex_EntryRecordNo(index, -1, 0, 3, &record), kAdbOk);
  char item[16];
  EXPECT_EQ(AdbIndex_RecordItemText(index, 0, record, 1, item, sizeof item), kAdbNoRecord);
  EXPECT_EQ(AdbIndex_RecordItemText(index, 0, 5, 1, item, sizeof item), kAdbReadFailed);
  EXPECT_EQ(AdbIndex_EntryText(index, 0, 0, 0, text, sizeof text), kAdbOk);
  EXPECT_STREQ(text, "Page 1");
  std::int32_t out = -2;
  EXPECT_EQ(AdbIndex_Seek(index, 0, -1, kAdbUnitEntry, kAdbSeekPrevious, 1, &out), kAdbOk);
  EXPECT_EQ(out, 4);
  // The key lookup passes over an unreadable key with its code, not a guess.
  std::int32_t found = -2;
  EXPECT_NE(AdbIndex_FindKey(index, 0, nullptr, "Page 2", 0, 1, &found), kAdbOk);
  EXPECT_EQ(found, -1);

  // A field file cut short after the open: its rows no longer read.
  ASSERT_EQ(::truncate(field.c_str(), rows), 0);
  EXPECT_EQ(AdbIndex_EntryText(index, 0, 4, 0, text, sizeof text), kAdbReadFailed);
  AdbIndex_Close(&index);
}

TEST(Damaged, DataFileFaults) {
  ScratchFolder root;
  const std::string cd = Make(root / "cd", SmallCd());
  const std::string data = cd + "/PACK0001.DAT";
  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, cd.c_str(), nullptr, nullptr), kAdbOk);
  char path[256];
  std::uint32_t offset = 0;
  // The end offset of slot 2 points past the file.
  const std::string saved = ReadTextFile(data);
  Patch32(data, kDataHead + 2 * 4, 0x00FFFFFFu);
  EXPECT_EQ(AdbRecord_ReadText(index, 0, 1, cd.c_str(), path, sizeof path, &offset), kAdbDataSeek);
  // A slot beyond the table (slot count cut to 1).
  WriteTextFile(data, saved);
  Patch32(data, kDataSlots, 1);
  EXPECT_EQ(AdbRecord_ReadText(index, 0, 1, cd.c_str(), path, sizeof path, &offset), kAdbDataSeek);
  EXPECT_EQ(AdbRecord_ReadText(index, 0, 0, cd.c_str(), path, sizeof path, &offset), kAdbOk);
  // A path buffer too small is refused whole.
  EXPECT_EQ(AdbRecord_ReadText(index, 0, 0, cd.c_str(), path, 8, &offset), kAdbBufferSmall);
  std::filesystem::remove(data);
  EXPECT_EQ(AdbRecord_ReadText(index, 0, 0, cd.c_str(), path, sizeof path, &offset), kAdbDataOpen);
  AdbRecord* record = nullptr;
  EXPECT_EQ(AdbRecord_Open(index, 0, 0, 0, &record), kAdbDataOpen);
  EXPECT_EQ(record, nullptr);
  AdbIndex_Close(&index);
}

TEST(Text, GrowsAndTerminates) {
  AdbText t;
  ASSERT_EQ(AdbText_Init(&t, 4), 0);
  EXPECT_STREQ(AdbText_CStr(&t), "");
  for (int i = 0; i < 100; ++i) ASSERT_EQ(AdbText_Append(&t, "abc"), 0);
  EXPECT_EQ(t.length, 300u);
  EXPECT_GT(t.capacity, t.length);
  ASSERT_EQ(AdbText_SetLength(&t, 2), 0);
  EXPECT_STREQ(AdbText_CStr(&t), "ab");
  AdbText_Free(&t);
  EXPECT_EQ(t.data, nullptr);
  EXPECT_STREQ(AdbText_CStr(&t), "");
}

}  // namespace
