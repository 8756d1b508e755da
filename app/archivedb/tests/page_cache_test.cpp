// The engine keeps the blocks of entry rows it reads in the family file's page cache through the
// program's routines (the store's pool memory blocks, as the Kithseek engine start fills them).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/archive_db.h"
#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/store/page_pool.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "platform/le_bytes.h"

namespace {

class PageCache : public FamilyFileTest {};

TEST_F(PageCache, RowsReadOnceComeFromTheCacheUntilItLetsThemGo) {
  ScratchFolder cd;
  AdbDatabase db;
  AdbWriteField names;
  for (const char* key : {"Carl", "Anna", "Bo"}) {
    AdbWriteEntry e;
    e.first = key;
    names.entries.push_back(e);
  }
  db.fields.push_back(names);
  std::string error;
  ASSERT_TRUE(AdbWrite(db, cd.path(), &error)) << error;
  ASSERT_EQ(Adb_Open("", "", cd.path().c_str(), 0), kAdbOk);
  AdbCallbacks callbacks{};
  callbacks.slot[kAdbSlotCacheStore] = reinterpret_cast<AdbCallbackSlot>(&PoolMem_Alloc);
  callbacks.slot[kAdbSlotCacheFind] = reinterpret_cast<AdbCallbackSlot>(&PoolMem_Get);
  callbacks.slot[kAdbSlotCacheRelease] = reinterpret_cast<AdbCallbackSlot>(&PoolMem_FreeAll);
  ASSERT_EQ(Adb_SetCallbacks(&callbacks), kAdbOk);
  FamilyFile* file = DB_CreateDefault(Path("cache.gvx").c_str());
  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, cd.path().c_str(), nullptr, file), kAdbOk);
  char text[16];
  ASSERT_EQ(AdbIndex_EntryText(index, 0, 0, 0, text, sizeof text), kAdbOk);
  EXPECT_STREQ(text, "Anna");

  // The rows on the disc broken after the first read: the cached block still answers.
  const std::string field = cd / adbfmt::FieldFileName(0);
  std::string bytes = ReadTextFile(field);
  const std::uint32_t rows =
      Le_Get32(reinterpret_cast<const unsigned char*>(bytes.data()), adbfmt::kFieldEntriesOffset);
  std::memset(bytes.data() + rows, 0xFF, 3 * adbfmt::kEntryRow);
  WriteTextFile(field, bytes);
  ASSERT_EQ(AdbIndex_EntryText(index, 0, 2, 0, text, sizeof text), kAdbOk);
  EXPECT_STREQ(text, "Carl");

  // Once the pool lets the block go, the row comes from the disc again, and is found broken.
  ASSERT_EQ(PoolMem_FreeAll(file), 0);
  EXPECT_EQ(AdbIndex_EntryText(index, 0, 1, 0, text, sizeof text), kAdbReadFailed);
  AdbIndex_Close(&index);
  DB_Close(file);
  Adb_Close();
}

}  // namespace
