// The research journal in a real family file: the default tasks of a new journal, the limits of
// ordinary and automatic tasks, slots freed and reused, texts for the find tools, the copy into
// a new file, the checker's findings on records damaged for each; and the placeholder resolver
// its default notes go through.
#include "app/kithseek/ks_todo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/kithseek/ks_check.h"
#include "app/kithseek/ks_todo_text.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/chain.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/check_log.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "platform/le_bytes.h"
#include "wrapper/string_res.h"

namespace ks_todo_test {

std::string Resolve(const std::string& text, const char* placeholder, const char* value) {
  HugeBuf buffer;
  HugeBuf_Init(&buffer);
  HugeBuf_AppendZ(&buffer, text.c_str());
  Text_ResolveConditional(&buffer, placeholder, value);
  std::string out(reinterpret_cast<const char*>(HugeBuf_Ptr(&buffer, 0)));
  HugeBuf_Free(&buffer);
  return out;
}

TEST(TextResolveConditional, PlaceholdersAndTheirAlternatives) {
  struct Case {
    const char* text;
    const char* placeholder;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"Searched %date%elsenever%end.", "%date", "May 1", "Searched May 1."},
      {"Searched %date%elsenever%end.", "%date", "", "Searched never."},
      // Not at once followed by %else: the rest stays as it is.
      {"On %date, %else x%end", "%date", "May 1", "On May 1, %else x%end"},
      // An %else without an %end is dropped; the alternative stays after the value.
      {"On %date%else never", "%date", "May 1", "On May 1 never"},
      // Every occurrence, each with its own alternative.
      {"%m%elseA%end and %m%elseB%end", "%m", "", "A and B"},
      {"%m%elseA%end and %m%elseB%end", "%m", "CD", "CD and CD"},
      {"100%ps sure, %ps%ps", "%ps", "%", "100% sure, %%"},
      // A value that holds the placeholder is inserted once, not again and again.
      {"a %ps b %ps", "%ps", "x%psy", "a x%psy b x%psy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.text, c.placeholder, c.value), c.expected) << c.text << " / " << c.value;
  }
}

class TodoListTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    String_Initialize();
    path_ = Path("journal.gvx");
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    TodoList_Construct(&list_);
  }
  void TearDown() override {
    TodoList_Destroy(&list_);
    if (file_ != nullptr) DB_Close(file_);
    String_Uninitialize();
    FamilyFileTest::TearDown();
  }
  void Reopen() {
    TodoList_Free(&list_);
    DB_Close(file_);
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
    TodoList_Load(&list_, file_);
  }
  std::vector<std::uint16_t> Types() {
    std::vector<std::uint16_t> out;
    for (std::uint32_t n = 1; n <= TodoList_SlotCount(&list_); ++n)
      out.push_back(TodoList_Type(&list_, n));
    return out;
  }
  std::uint8_t* Record(std::uint32_t n) {
    return HugeBuf_Ptr(&list_.records, (n - 1) * kTodoRecordSize);
  }
  CheckLogLines Check() {
    LoggingChecker checker(file_, Path("check.log"), 0);
    TodoList check_list;
    TodoList_Construct(&check_list);
    TodoList_Check(&check_list, checker.context());
    TodoList_Destroy(&check_list);
    return checker.Finish();
  }

  std::string path_;
  FamilyFile* file_ = nullptr;
  TodoList list_;
};

TEST_F(TodoListTest, ANewJournalHoldsTheFourDefaultTasksWrittenToTheFile) {
  TodoList_Load(&list_, file_);
  EXPECT_EQ(Types(), (std::vector<std::uint16_t>{5, 1, 7, 8}));
  // The default notes and stars come from resource 3208, "%ps" resolved.
  EXPECT_EQ(TodoList_Stars(&list_, 1), TodoList_DefaultStars(&list_, 5));
  EXPECT_GT(TodoList_DefaultStars(&list_, 5), 0);
  EXPECT_EQ(TodoList_GetText(&list_, 1, TODO_NOTE1), TodoList_DefaultText(&list_, 5));
  const std::string note8 = TodoList_GetText(&list_, 4, TODO_NOTE1);
  EXPECT_NE(note8.find("100% of"), std::string::npos) << note8;
  EXPECT_EQ(note8.find("%ps"), std::string::npos) << note8;
  // Part 6 of type 3 is split at its separators into parts of their own.
  EXPECT_EQ(TodoList_EntryPart(&list_, 3, 6), "Census");
  EXPECT_EQ(TodoList_EntryPart(&list_, 3, 7), "Vital records");
  EXPECT_EQ(TodoList_EntryPart(&list_, 3, 30), "");
  EXPECT_EQ(TodoList_EntryPart(&list_, 40, 2), "");
  Reopen();
  EXPECT_EQ(Types(), (std::vector<std::uint16_t>{5, 1, 7, 8}));
  EXPECT_EQ(TodoList_GetText(&list_, 4, TODO_NOTE1), note8);
  EXPECT_TRUE(Check().empty());
}

TEST_F(TodoListTest, FreedSlotsAreReusedAndTheLastSlotShortensTheJournal) {
  TodoList_Load(&list_, file_);
  TodoList_Delete(&list_, 2);
  EXPECT_EQ(Types(), (std::vector<std::uint16_t>{5, 0, 7, 8}));
  EXPECT_EQ(TodoList_Add(&list_, false), 2u);
  TodoList_SetType(&list_, 2, 3);
  TodoList_SetText(&list_, 2, TODO_NOTE1, "Parish registers");
  TodoList_SetText(&list_, 2, TODO_CATEGORY, "Church records");
  TodoList_Delete(&list_, 4);
  Reopen();
  EXPECT_EQ(Types(), (std::vector<std::uint16_t>{5, 3, 7}));
  EXPECT_EQ(TodoList_Count(file_), 3u);
  // The find tools' texts: cut to the caller's buffers.
  char note[9] = "";
  char category[64] = "";
  ASSERT_EQ(TodoList_GetTexts(file_, 2, note, sizeof note, category, sizeof category), 1);
  EXPECT_STREQ(note, "Parish r");
  EXPECT_STREQ(category, "Church records");
  // A task of another type is not theirs: the buffers stay as they were.
  std::strcpy(note, "keep");
  EXPECT_EQ(TodoList_GetTexts(file_, 1, note, sizeof note, category, sizeof category), 0);
  EXPECT_STREQ(note, "keep");
  TodoList_SetText203(file_, 2, "Banns");
  TodoList_SetText204(file_, 2, "Census");
  ASSERT_EQ(TodoList_GetTexts(file_, 2, note, sizeof note, category, sizeof category), 1);
  EXPECT_STREQ(note, "Banns");
  EXPECT_STREQ(category, "Census");
  // Emptying every text keeps the record's text chain: the checker finds nothing.
  TodoList_Load(&list_, file_);
  TodoList_SetText(&list_, 2, TODO_NOTE1, "");
  TodoList_SetText(&list_, 2, TODO_CATEGORY, "");
  EXPECT_NE(Le_Get32(Record(2), kTodoOffText), 0u);
  EXPECT_TRUE(Check().empty());
}

TEST_F(TodoListTest, OrdinaryTasksStopAt999WhileAutomaticOnesStillGoIn) {
  TodoList_Load(&list_, file_);
  while (TodoList_CanAdd(&list_)) {
    const std::uint32_t n = TodoList_Add(&list_, false);
    ASSERT_NE(n, 0u);
    TodoList_SetType(&list_, n, 2);
  }
  EXPECT_EQ(TodoList_CountOrdinary(&list_), 999u);
  EXPECT_EQ(TodoList_Add(&list_, false), 0u);
  const std::uint32_t automatic = TodoList_Add(&list_, true);
  ASSERT_EQ(automatic, 1000u);
  TodoList_SetType(&list_, automatic, kTodoTypeAutomatic);
  EXPECT_EQ(TodoList_CountAutomatic(&list_), 1u);
  TodoList_DropKind22(&list_);
  EXPECT_EQ(TodoList_SlotCount(&list_), 999u);
  Reopen();
  EXPECT_EQ(TodoList_SlotCount(&list_), 999u);
}

TEST_F(TodoListTest, FlagsDatesAndCdNumbersKeepTheirOwnBits) {
  TodoList_Load(&list_, file_);
  TodoList_SetFlag(&list_, 1, TODO_DONE, true);
  TodoList_SetFlag(&list_, 1, TODO_DATE_0, true);
  TodoList_SetStars(&list_, 1, 5);
  TodoList_SetDate(&list_, 2, 0x0000000500000002ull);
  TodoList_SetType(&list_, 3, kTodoTypeCd);
  TodoList_SetCdNumber(&list_, 3, 412);
  Reopen();
  EXPECT_EQ(Le_Get32(Record(1), 0), 5u | 5u << 16 | kTodoDoneBit | kTodoNewBit);
  EXPECT_EQ(TodoList_Date(&list_, 2), 0x0000000500000002ull);
  // A CD task keeps a CD number where a date would be.
  EXPECT_EQ(TodoList_Date(&list_, 3), DateEmpty());
  EXPECT_EQ(TodoList_CdNumber(&list_, 3), 412u);
}

TEST_F(TodoListTest, TheCopyIntoANewFileTakesTheJournalWithItsTexts) {
  TodoList_Load(&list_, file_);
  TodoList_SetText(&list_, 2, TODO_NOTE2, "Second note");
  TodoList_Delete(&list_, 3);
  const std::string target_path = Path("copy.gvx");
  FamilyFile* target = DB_CreateDefault(target_path.c_str());
  ASSERT_NE(target, nullptr);
  TodoList copier;
  TodoList_Construct(&copier);
  TodoList_CopyTo(&copier, file_, target);
  TodoList_Destroy(&copier);
  TodoList copy;
  TodoList_Construct(&copy);
  TodoList_Load(&copy, target);
  ASSERT_EQ(TodoList_SlotCount(&copy), 4u);
  EXPECT_EQ(TodoList_Type(&copy, 3), 0u);
  EXPECT_EQ(TodoList_GetText(&copy, 2, TODO_NOTE2), "Second note");
  EXPECT_EQ(TodoList_GetText(&copy, 4, TODO_NOTE1), TodoList_GetText(&list_, 4, TODO_NOTE1));
  // The copy's texts are chains of its own file.
  EXPECT_NE(Le_Get32(HugeBuf_Ptr(&copy.records, 32), kTodoOffText), 0u);
  EXPECT_EQ(Le_Get32(HugeBuf_Ptr(&copy.records, 64), kTodoOffText), 0u);
  TodoList_Destroy(&copy);
  DB_Close(target);
}

TEST_F(TodoListTest, TheCheckerReportsEachDamagedField) {
  TodoList_Load(&list_, file_);
  for (int k = 0; k < 4; ++k) TodoList_SetType(&list_, TodoList_Add(&list_, false), 2);
  // 5..8 are the added ones.
  Le_Put32(Record(1), 0, 9u | 6u << 16);  // out of range: reported with that alone
  Le_Put32(Record(2), 0, 1u | 7u << 16);  // seven stars
  Le_Put32(Record(3), 4, 1);
  Le_Put32(Record(3), 12, 1);
  std::uint32_t chain = Le_Get32(Record(4), kTodoOffText);
  Chain_FreeIfAny(file_, &chain);
  Le_Put32(Record(4), kTodoOffText, 0);
  Le_Put32(Record(5), 0, 6);
  Le_Put16(Record(5), kTodoOffDate, 1000);
  Le_Put32(Record(6), 16, 0x7FFFFFFF);  // no plausible date
  Le_Put32(Record(7), 28, 3);
  Le_Put32(Record(7), 24, 3);
  for (std::uint32_t n = 1; n <= 8; ++n) TodoList_SaveRecord(&list_, n);
  const CheckLogLines lines = Check();
  std::vector<std::uint32_t> codes;
  for (const auto& [code, text] : lines) codes.push_back(code);
  EXPECT_EQ(codes,
            (std::vector<std::uint32_t>{51100, 51110, 51130, 51150, 51140, 51170, 51161, 51180}));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(
      lines[0].second.find("Research Journal has an out-of-range KSRELMTYPE (9) in TODOREC 1"),
      std::string::npos)
      << lines[0].second;
}

TEST_F(TodoListTest, AJournalChainThatIsNotWholeRecordsFailsItsChainCheck) {
  TodoList_Load(&list_, file_);
  std::uint32_t head = Le_Get32(DB_GetJournalHead(file_), 0);
  Chain_Write(file_, &head, "x", 4 * kTodoRecordSize, 1, 4 * kTodoRecordSize + 1, TODO_LIST, 0);
  Le_Put32(DB_GetJournalHead(file_), 0, head);
  const CheckLogLines lines = Check();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, 51017u);
  // The list reads its whole records and nothing past them.
  TodoList_Load(&list_, file_);
  EXPECT_EQ(TodoList_SlotCount(&list_), 4u);
}

}  // namespace ks_todo_test
