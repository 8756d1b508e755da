// The file checker's examination of the research journal: the chain of records, each record in
// use and its text chain. Read-only.
#include <cstring>

#include "app/kithseek/ks_todo.h"
#include "app/store/chain.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "app/store/check_tables.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/le_bytes.h"

namespace {

constexpr std::uint32_t kChainBase = 51010;
constexpr std::uint32_t kTextChainBase = 51141;
constexpr std::uint32_t kDateBase = 51160;
constexpr char kMsgIncorrect[] = "incorrect information in TODOREC %lu";

// A size of 0 must return first, since size - 1 would wrap. strncpy writes no terminator when it
// cuts the text, so the last byte is set by hand.
void tc_journal_namer(CheckContext* /*context*/, char* out, std::size_t size) {
  if (size == 0) return;
  std::strncpy(out, "Research Journal", size - 1);
  out[size - 1] = 0;
}

}  // namespace

void TodoList_Check(TodoList* list, CheckContext* check) {
  FamilyFile* file = check->file;
  const std::uint32_t head = Le_Get32(DB_GetJournalHead(file), 0);
  if (head == 0) return;
  const CheckNamer namer = check->record_namer;
  const std::uint32_t code_base = check->code_base;
  // The context belongs to the caller, so its namer and code base are replaced only after the
  // early return for a file without a journal, and both are put back at the end.
  check->record_namer = tc_journal_namer;
  check->code_base = 0;
  std::uint32_t length = 0;
  if (Chain_Check(check, head, TODO_LIST, kChainBase, &length, kTodoRecordSize) != 0) {
    // The records as stored: the check writes nothing, not even a new journal's tasks.
    TodoList_Free(list);
    list->file = file;
    // The division rounds down: a chain of 70 bytes gives 2 slots, and its last 6 bytes are not
    // examined as a record.
    const std::uint32_t slots = length / kTodoRecordSize;
    HugeBuf_Reserve(&list->records, slots * kTodoRecordSize, 1);
    if (slots != 0)
      Chain_Read(file, head, HugeBuf_Ptr(&list->records, 0), 0, slots * kTodoRecordSize);
    for (std::uint32_t n = 1; n <= TodoList_SlotCount(list); ++n) {
      const std::uint8_t* r = HugeBuf_Ptr(&list->records, (n - 1) * kTodoRecordSize);
      const std::uint32_t word = Le_Get32(r, kTodoOffWord);
      const std::uint32_t type = word & kTodoTypeMask;
      // A free slot is passed over whole; whatever its other fields hold is not reported.
      if (type == 0) continue;
      const unsigned long number = n;
      if (type > kTodoTypeLastOrdinary && type != kTodoTypeAutomatic) {
        Check_Log(check, 51100, "an out-of-range KSRELMTYPE (%lu) in TODOREC %lu",
                  static_cast<unsigned long>(type), number);
        // With an unknown type the meaning of the date field is open, so the rest of this record
        // is left out and the loop goes on with the next one.
        continue;
      }
      const unsigned long stars = (word >> kTodoStarsShift) & 0xF;
      // The four bits can hold 0 to 15, so 6 to 15 are reported.
      if (stars > 5) Check_Log(check, 51110, "too many stars (%lu) in TODOREC %lu", stars, number);
      // kTodoWordMax has bits 0 to 21 set, so a larger word has at least one of bits 22 to 31 set.
      if (word > kTodoWordMax) Check_Log(check, 51120, kMsgIncorrect, number);
      if (Le_Get32(r, kTodoOffZero4) != 0) Check_Log(check, 51130, kMsgIncorrect, number);
      const std::uint32_t text = Le_Get32(r, kTodoOffText);
      if (text == 0) {
        Check_Log(check, 51140, kMsgIncorrect, number);
      } else {
        std::uint32_t text_length = 0;
        Chain_Check(check, text, TODO_NOTE1, kTextChainBase, &text_length, 1);
      }
      if (Le_Get32(r, kTodoOffZero12) != 0) Check_Log(check, 51150, kMsgIncorrect, number);
      if (type == kTodoTypeCd) {
        const std::uint16_t cd = Le_Get16(r, kTodoOffDate);
        // A CD number of 0 passes, as does 999; 1000 is the first one reported.
        if (cd == 0xFFFF || cd > kTodoMaxCdNumber) {
          Check_Log(check, 51170, "incorrect CD Number in TODOREC %lu", number);
        }
      } else {
        // Each half becomes a PackedDate before the shift, because shifting a 32-bit value by 32
        // is undefined.
        const PackedDate date = PackedDate{Le_Get32(r, kTodoOffDate)} |
                                (PackedDate{Le_Get32(r, kTodoOffDate + 4)} << 32);
        Check_Date(check, TODO_DATE_0, kDateBase, date);
      }
      if (Le_Get32(r, kTodoOffZero24) != 0 || Le_Get32(r, kTodoOffZero28) != 0) {
        Check_Log(check, 51180, kMsgIncorrect, number);
      }
    }
    TodoList_Free(list);
  }
  check->record_namer = namer;
  check->code_base = code_base;
}
