/*
 * Sets up a timeline record over an open family file and lets tests fill it through the calls the
 * view itself uses. Settings, groups and people go into the file, events into the run's one shared
 * table, and LayOut turns them into the rows that tests read from tl_. The record refers to the
 * open file, so it is freed before the file closes and made anew after a reopening.
 */
#include "app/charts/timeline/tests/support/timeline_fixture.h"

#include "app/names/style_access.h"
#include "app/records/ind_group.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/read_only_fs.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/view_page_geometry.h"
#include "wrapper/error.h"

HistEventTable ReadEvents(const std::string& text) {
  HistEventTable table{};
  std::string bytes = text;
  // The stream reads the local copy, which outlives it. ASSERT cannot be used in a function that
  // returns a value, hence EXPECT and the early return.
  std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return table;
  Events_ReadStream(&table, stream, nullptr);
  std::fclose(stream);
  return table;
}

void TimelineTest::SetUp() {
  FieldTextTest::SetUp();
  Draw_Init();
  Events_Free();
  NewRecord();
}

void TimelineTest::TearDown() {
  Timeline_FreeAll(&tl_);
  ViewText_Free(&tl_.head);
  View_FreePrinter(&tl_.head);
  Events_Free();
  Draw_Term();
  ErrorClear();
  FieldTextTest::TearDown();
  // Done only after the base has torn down, and unset before it is destroyed, so that the store is
  // not left pointing at it.
  if (read_only_ != nullptr) {
    DB_SetFileSystem(nullptr);
    read_only_.reset();
  }
}

void TimelineTest::NewRecord() {
  Timeline_FreeAll(&tl_);
  doc_.file = file_;
  Timeline_InitState(&tl_, &doc_);
  Timeline_AllocEntries(&tl_);
  tl_.current_entry = Timeline_NewEntry(&tl_);
}

void TimelineTest::Set(StyleKey key, std::uint32_t value) {
  Style_SetValue(file_, tl_.head.styleSet, 0, 0, key, value, 0);
}

std::uint32_t TimelineTest::Get(StyleKey key) {
  return Style_GetValue(file_, tl_.head.styleSet, 0, 0, key);
}

std::uint32_t TimelineTest::UseGroup(const std::vector<std::uint32_t>& members) {
  const std::uint32_t group = Group_New(file_);
  Group_SetSort(file_, group, kGroupStored);
  for (std::uint32_t id : members) Group_Add(file_, group, id);
  // Selecting another group later drops what is not written.
  Group_Save(file_, group);
  Set(kStyleKeyGroup, group);
  return group;
}

std::uint32_t TimelineTest::Add(const char* name, int sex, PackedDate birth, PackedDate death) {
  const std::uint32_t id = Person(name, sex, birth, nullptr);
  Ind_SetFactDate(file_, id, IND_DATE_0, date_low(birth), date_high(birth));
  Ind_SetFactDate(file_, id, IND_DATE_1, date_low(death), date_high(death));
  return id;
}

void TimelineTest::UseEvents(const std::string& text) {
  Events_Free();
  HistEventTable* table = Events_Table();
  *table = ReadEvents(text);
  // Set last, as the assignment above replaces the whole table.
  table->loaded = true;
}

void TimelineTest::LayOut() {
  // Only the prepared bit is cleared: the layout runs again but can still reuse the rows.
  tl_.entries[1].flags &= static_cast<std::uint16_t>(~kTimelinePrepared);
  std::uint32_t start = 0;
  Timeline_Layout(&tl_, &start, kTimelineNoLimit, 1);
}

void TimelineTest::ReopenReadOnly() {
  Timeline_FreeAll(&tl_);
  DB_Close(file_);
  read_only_ = std::make_unique<ReadOnlyFileSystem>(path_);
  DB_SetFileSystem(read_only_.get());
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
  ASSERT_TRUE(DB_IsReadOnly(file_));
  NewRecord();
}

const TimelineRow* TimelineTest::RowOf(std::uint32_t individual) const {
  for (std::uint32_t r = 1; r <= tl_.row_count; ++r) {
    // An event's record may equal an individual's id, so the kind is checked too.
    if (tl_.rows[r].is_individual != 0 && tl_.rows[r].record == individual) return &tl_.rows[r];
  }
  return nullptr;
}
