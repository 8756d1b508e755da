/*
 * Opens a fresh file for each test, closes it afterwards, and lets tests read or overwrite raw
 * header and record fields. The getters and setters go to the stored bytes by offset, so a setter
 * updates nothing else that depends on the field.
 */
#include "app/records/tests/support/ind_fixture.h"

#include "app/records/fact_map.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/block.h"
#include "app/store/family_file_internal.h"
#include "app/store/general_db.h"
#include "platform/le_bytes.h"

void IndRecordTest::SetUp() {
  FamilyFileTest::SetUp();
  StartDataLayer();
  path_ = Path("people.gvx");
  file_ = DB_CreateDefault(path_.c_str());
  ASSERT_NE(file_, nullptr);
}

void IndRecordTest::TearDown() {
  if (file_ != nullptr) DB_Close(file_);
  file_ = nullptr;
  FamilyFileTest::TearDown();
}

// The file is opened from path_ again, and pointers into the old one must not be used afterwards.
// If opening fails, file_ is null and TearDown skips the close.
void IndRecordTest::Reopen() {
  DB_Close(file_);
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
}

namespace {
std::vector<std::uint32_t> Walk(FamilyFile* file, std::uint32_t id) {
  std::vector<std::uint32_t> ids;
  const std::uint32_t limit = Ind_Limit(file);
  while (id != 0) {
    // Makes a damaged list end instead of looping or reading past the records. With a limit of 5,
    // a list 3, 7 comes back as 3, 0xFFFFFFFF; a list that circles is cut once it holds more than
    // 5 ids.
    if (ids.size() > limit || id >= limit) {
      ids.push_back(0xFFFFFFFF);
      break;
    }
    ids.push_back(id);
    id = Ind_GetNextFree(file, id, IND_NEXT_FREE);
  }
  return ids;
}
}  // namespace

std::vector<std::uint32_t> IndRecordTest::FreeList() const { return Walk(file_, FreeHead()); }
std::vector<std::uint32_t> IndRecordTest::DeletedList() const {
  return Walk(file_, Ind_GetDeletedHead(file_));
}
std::uint32_t IndRecordTest::FreeHead() const {
  return Le_Get32(DB_Image(file_), kGdIndFreeHead.offset);
}
void IndRecordTest::SetHeader(std::uint32_t offset, std::uint32_t value) {
  Le_Put32(DB_Image(file_), offset, value);
}
std::uint16_t IndRecordTest::FlagsOf(std::uint32_t id) const {
  return Le_Get16(Ind_RecordAddress(file_, id, 0), kIndFlags.offset);
}
std::uint32_t IndRecordTest::U32Of(std::uint32_t id, std::uint32_t offset) const {
  return Le_Get32(Ind_RecordAddress(file_, id, 0), offset);
}
void IndRecordTest::PutU32(std::uint32_t id, std::uint32_t offset, std::uint32_t value) {
  Le_Put32(Ind_RecordAddress(file_, id, 1), offset, value);
}
