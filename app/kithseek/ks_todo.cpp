#include "app/kithseek/ks_todo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/kithseek/ks_todo_text.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/text_chain.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "platform/win/resources.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

// The first text of every new journal's tasks, in this order.
constexpr std::uint16_t kDefaultTasks[] = {5, 1, 7, 8};
constexpr std::uint8_t kPartSeparator = 1;
// Numbering starts at 2: an entry has four leading bytes and then the zero-ended parts 2 to 6.
constexpr unsigned kFirstPart = 2;
constexpr unsigned kSplitPart = 6;

// Slot 3 starts at 2 * kTodoRecordSize. The number is not checked here: it must lie between 1 and
// the slot count, as 0 would wrap around.
std::uint8_t* todo_record(const TodoList* list, std::uint32_t n) {
  return HugeBuf_Ptr(&list->records, (n - 1) * kTodoRecordSize);
}

std::uint32_t todo_word_of(const TodoList* list, std::uint32_t n) {
  return Le_Get32(todo_record(list, n), kTodoOffWord);
}

// On a read-only file the word still changes in memory; just the save is skipped.
void todo_set_word(TodoList* list, std::uint32_t n, std::uint32_t word) {
  Le_Put32(todo_record(list, n), kTodoOffWord, word);
  TodoList_SaveRecord(list, n);
}

std::uint32_t todo_journal_head(FamilyFile* file) { return Le_Get32(DB_GetJournalHead(file), 0); }

void todo_set_journal_head(FamilyFile* file, std::uint32_t head) {
  // An unchanged head must not mark the file as changed.
  if (todo_journal_head(file) == head) return;
  Le_Put32(DB_GetJournalHead(file), 0, head);
  DB_SetChanged(file);
}

bool todo_writable(const TodoList* list) {
  return list->file != nullptr && !DB_IsReadOnly(list->file);
}

// A text chain holding one empty text: a record's texts exist from the moment its slot is taken.
void todo_ensure_text_chain(TodoList* list, std::uint32_t n) {
  std::uint8_t* r = todo_record(list, n);
  std::uint32_t chain = Le_Get32(r, kTodoOffText);
  // An existing chain is kept, so this may be called again at any time without losing texts.
  if (chain != 0) return;
  const std::uint8_t empty[2] = {0, 0};
  Chain_Write(list->file, &chain, empty, 0, sizeof empty, sizeof empty, TODO_NOTE1, 0);
  // The chain's number is set in memory only; the caller has to save the record afterwards.
  Le_Put32(r, kTodoOffText, chain);
}

// Wipes the number of the text chain too, so a caller must free that chain first.
void todo_clear_slot(TodoList* list, std::uint32_t n) {
  std::uint8_t* r = todo_record(list, n);
  std::memset(r, 0, kTodoRecordSize);
  const PackedDate empty = DateEmpty();
  Le_Put32(r, kTodoOffDate, static_cast<std::uint32_t>(empty));
  Le_Put32(r, kTodoOffDate + 4, static_cast<std::uint32_t>(empty >> 32));
}

// ---- The default-task resource.

std::uint32_t todo_resource_length(const TodoList* list) {
  // The zero byte appended after the resource is not part of it.
  const std::uint32_t length = HugeBuf_Length(&list->defaults);
  // The test for 0 keeps the length of an unloaded buffer from wrapping around to 4294967295.
  return length == 0 ? 0 : length - 1;
}

// One 4-byte offset is kept per entry. An entry's number, counted from 0, is the task type it
// describes.
std::uint32_t todo_entry_count(const TodoList* list) { return HugeBuf_Length(&list->offsets) / 4; }

std::uint32_t todo_entry_offset(const TodoList* list, std::uint32_t t) {
  return Le_Get32(HugeBuf_Ptr(&list->offsets, 4 * t), 0);
}

// Where entry t ends: the next entry's start, or the resource's end.
std::uint32_t todo_entry_end(const TodoList* list, std::uint32_t t) {
  return t + 1 < todo_entry_count(list) ? todo_entry_offset(list, t + 1)
                                        : todo_resource_length(list);
}

void todo_load_defaults(TodoList* list) {
  HugeBuf_Free(&list->defaults);
  HugeBuf_Free(&list->offsets);
  HINSTANCE library = String_Library();
  // Without the resource both buffers stay empty, and every default text is then empty and every
  // default star count 0.
  if (library == nullptr ||
      FindResource(library, MAKEINTRESOURCE(kTodoResource), RT_RCDATA) == nullptr) {
    return;
  }
  DWORD size = 0;
  HGLOBAL handle = nullptr;
  const auto* data = static_cast<const std::uint8_t*>(
      Text_ResourceLoad(MAKEINTRESOURCE(kTodoResource), &size, &handle));
  while (size != 0 && data[size - 1] == 0) --size;
  if (size != 0) HugeBuf_Append(&list->defaults, data, size);
  Resource_Delete(&size, &handle);
  const std::uint8_t zero = 0;
  HugeBuf_Append(&list->defaults, &zero, 1);
  const std::uint32_t length = todo_resource_length(list);
  std::uint8_t* p = HugeBuf_Ptr(&list->defaults, 0);
  std::uint32_t at = 0;
  // A zero byte where an entry would start ends the walk, so the low byte of an entry's star count
  // must not be 0. An entry at 0 with parts of 3, 0, 2, 4 and 5 bytes takes 4 + 14 + 5 zero bytes,
  // so the next one starts at 23.
  while (at < length && p[at] != 0) {
    HugeBuf_Append(&list->offsets, &at, 4);
    std::uint32_t pos = at + 4;
    for (unsigned part = kFirstPart; part <= kSplitPart && pos < length; ++part) {
      const std::uint32_t start = pos;
      while (pos < length && p[pos] != 0) ++pos;
      // Done after the part's end has been found; with the separators replaced earlier, the walk
      // would take the first sub-text for the whole part and start the next entry too soon.
      if (part == kSplitPart) std::replace(p + start, p + pos, kPartSeparator, std::uint8_t{0});
      ++pos;
    }
    at = pos;
  }
}

// ---- The journal chain.

void todo_read_journal(TodoList* list, FamilyFile* file, std::uint32_t head) {
  const std::uint32_t length = Chain_GetLength(file, head);
  // The division drops a tail shorter than one record.
  const std::uint32_t slots = length / kTodoRecordSize;
  HugeBuf_Reserve(&list->records, slots * kTodoRecordSize, 1);
  if (slots != 0) {
    Chain_Read(file, head, HugeBuf_Ptr(&list->records, 0), 0, slots * kTodoRecordSize);
  }
}

template <typename Work>
void todo_with_list(FamilyFile* file, Work work) {
  TodoList list;
  TodoList_Construct(&list);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    TodoList_Load(&list, file);
    work(&list);
  });
  // Runs after success and failure alike, so the buffers are released before an error is passed
  // on.
  TodoList_Destroy(&list);
  if (code != 0) ErrorLongJmp(code);
}

void todo_narrow_into(const std::string& text, char* out, std::size_t size) {
  // With no room even for the closing zero, nothing is written; size - 1 would wrap. A size of 5
  // cuts "Letter" to "Lett".
  if (size == 0) return;
  // 8-bit texts: every byte is a whole character, so a cut anywhere keeps the text sound.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

// ---- Object.

void TodoList_Construct(TodoList* list) {
  HugeBuf_Init(&list->records);
  HugeBuf_Init(&list->defaults);
  HugeBuf_Init(&list->offsets);
  HugeBuf_Init(&list->wide);
  HugeBuf_Init(&list->text);
  list->file = nullptr;
}

void TodoList_Destroy(TodoList* list) {
  // The buffers' blocks are freed here; destroying only forgets them.
  TodoList_Free(list);
  HugeBuf_Destroy(&list->records);
  HugeBuf_Destroy(&list->defaults);
  HugeBuf_Destroy(&list->offsets);
  HugeBuf_Destroy(&list->wide);
  HugeBuf_Destroy(&list->text);
}

void TodoList_Free(TodoList* list) {
  HugeBuf_Free(&list->records);
  HugeBuf_Free(&list->defaults);
  HugeBuf_Free(&list->offsets);
  HugeBuf_Free(&list->wide);
  HugeBuf_Free(&list->text);
}

// ---- Loading and saving.

void TodoList_Load(TodoList* list, FamilyFile* file) {
  TodoList_Free(list);
  list->file = file;
  todo_load_defaults(list);
  const std::uint32_t head = todo_journal_head(file);
  // A chain of length 0 counts as no journal.
  if (head != 0 && Chain_GetLength(file, head) != 0) {
    todo_read_journal(list, file, head);
    return;
  }
  // A read-only file without a journal shows an empty list, as default tasks could not be saved.
  if (!todo_writable(list)) return;
  for (const std::uint16_t type : kDefaultTasks) {
    const std::uint32_t n = TodoList_Add(list, false);
    if (n == 0) break;
    TodoList_SetType(list, n, type);
    TodoList_SetText(list, n, TODO_NOTE1,
                     TodoList_ResolvePercent(TodoList_DefaultText(list, type)).c_str());
    TodoList_SetStars(list, n, TodoList_DefaultStars(list, type));
  }
}

void TodoList_SaveRecord(TodoList* list, std::uint32_t n) {
  if (!todo_writable(list) || n == 0 || n > TodoList_SlotCount(list)) return;
  std::uint32_t head = todo_journal_head(list->file);
  // Only this slot's bytes are written, but the length given is that of the whole journal, so a
  // slot just added lengthens the chain. The head may be new after the first write and is stored
  // below.
  Chain_Write(list->file, &head, todo_record(list, n), (n - 1) * kTodoRecordSize, kTodoRecordSize,
              TodoList_SlotCount(list) * kTodoRecordSize, TODO_LIST, 0);
  todo_set_journal_head(list->file, head);
  DB_SetChanged(list->file);
}

void TodoList_CopyTo(TodoList* list, FamilyFile* source, FamilyFile* target) {
  TodoList_Free(list);
  list->file = target;
  const std::uint32_t head = todo_journal_head(source);
  // Leaves before the target is touched: a source without a journal does not cost the target its
  // own.
  if (head == 0 || Chain_GetLength(source, head) == 0) return;
  // The target's own journal goes, with its texts.
  if (std::uint32_t old = todo_journal_head(target); old != 0) {
    TodoList old_list;
    TodoList_Construct(&old_list);
    todo_read_journal(&old_list, target, old);
    // The texts go before the record chain, because their chain numbers are found only in the
    // records.
    for (std::uint32_t n = 1; n <= TodoList_SlotCount(&old_list); ++n) {
      std::uint32_t chain = Le_Get32(todo_record(&old_list, n), kTodoOffText);
      Chain_FreeIfAny(target, &chain);
    }
    TodoList_Destroy(&old_list);
    Chain_FreeIfAny(target, &old);
    todo_set_journal_head(target, 0);
  }
  todo_read_journal(list, source, head);
  const std::uint32_t slots = TodoList_SlotCount(list);
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t n = 1; n <= slots; ++n) {
    std::uint8_t* r = todo_record(list, n);
    const std::uint32_t chain = Le_Get32(r, kTodoOffText);
    // The number belongs to the source's storage and means nothing in the target. It is cleared
    // first, so a record skipped below carries no stray chain.
    Le_Put32(r, kTodoOffText, 0);
    if ((Le_Get32(r, kTodoOffWord) & kTodoTypeMask) == 0 || chain == 0) continue;
    bytes.resize(Chain_GetLength(source, chain));
    if (bytes.empty()) continue;
    Chain_Read(source, chain, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()));
    std::uint32_t copy = 0;
    Chain_Write(target, &copy, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()),
                static_cast<std::uint32_t>(bytes.size()), TODO_NOTE1, 0);
    Le_Put32(r, kTodoOffText, copy);
  }
  // The records are written last, once each holds the number of its copied text chain. With no
  // slots the head stays 0.
  std::uint32_t copy = 0;
  if (slots != 0) {
    Chain_Write(target, &copy, HugeBuf_Ptr(&list->records, 0), 0, slots * kTodoRecordSize,
                slots * kTodoRecordSize, TODO_LIST, 0);
  }
  todo_set_journal_head(target, copy);
  TodoList_Free(list);
}

// ---- Records.

std::uint32_t TodoList_SlotCount(const TodoList* list) {
  return HugeBuf_Length(&list->records) / kTodoRecordSize;
}

// The flag `automatic` only chooses which limit applies; the caller still has to set the type.
// Returns 0 when that limit is reached.
std::uint32_t TodoList_Add(TodoList* list, bool automatic) {
  if (automatic ? TodoList_CountAutomatic(list) >= kTodoMaxAutomatic : !TodoList_CanAdd(list)) {
    return 0;
  }
  const std::uint32_t slots = TodoList_SlotCount(list);
  // Takes the first free slot, so the other tasks keep their numbers: types 5, 0, 7 give slot 2.
  std::uint32_t n = 1;
  while (n <= slots && TodoList_Type(list, n) != 0) ++n;
  if (n > slots) {
    // The limit on slots raises an error instead of returning 0.
    if (slots >= kTodoMaxSlots) Error(kErrTodoFull, 0);
    HugeBuf_Reserve(&list->records, (slots + 1) * kTodoRecordSize, 1);
  } else if (std::uint32_t old = Le_Get32(todo_record(list, n), kTodoOffText); old != 0) {
    // Freed now, since clearing the slot wipes the number that leads to this chain.
    Chain_FreeIfAny(list->file, &old);
  }
  todo_clear_slot(list, n);
  if (todo_writable(list)) {
    todo_ensure_text_chain(list, n);
    TodoList_SaveRecord(list, n);
  }
  return n;
}

void TodoList_Delete(TodoList* list, std::uint32_t n) {
  const std::uint32_t slots = TodoList_SlotCount(list);
  if (n == 0 || n > slots) return;
  std::uint8_t* r = todo_record(list, n);
  std::uint32_t chain = Le_Get32(r, kTodoOffText);
  if (todo_writable(list)) Chain_FreeIfAny(list->file, &chain);
  Le_Put32(r, kTodoOffText, 0);
  // A slot in the middle stays as a free one so that the tasks behind it keep their numbers; only
  // the last slot is really removed. Of three slots, deleting 2 leaves three, and deleting 3 after
  // that leaves two, the second of them free.
  if (n < slots) {
    Le_Put32(r, kTodoOffWord, Le_Get32(r, kTodoOffWord) & ~kTodoTypeMask);
    TodoList_SaveRecord(list, n);
    return;
  }
  HugeBuf_Truncate(&list->records, (slots - 1) * kTodoRecordSize);
  if (!todo_writable(list)) return;
  std::uint32_t head = todo_journal_head(list->file);
  if (slots == 1) {
    Chain_FreeIfAny(list->file, &head);
  } else {
    // Writes no bytes; the smaller total length is what shortens the chain.
    Chain_Write(list->file, &head, nullptr, 0, 0, (slots - 1) * kTodoRecordSize, TODO_LIST, 0);
  }
  todo_set_journal_head(list->file, head);
  DB_SetChanged(list->file);
}

bool TodoList_CanAdd(const TodoList* list) {
  return TodoList_CountOrdinary(list) < kTodoMaxOrdinary;
}

std::uint32_t TodoList_CountAutomatic(const TodoList* list) {
  std::uint32_t count = 0;
  for (std::uint32_t n = 1; n <= TodoList_SlotCount(list); ++n) {
    count += TodoList_Type(list, n) == kTodoTypeAutomatic;
  }
  return count;
}

std::uint32_t TodoList_CountOrdinary(const TodoList* list) {
  std::uint32_t count = 0;
  for (std::uint32_t n = 1; n <= TodoList_SlotCount(list); ++n) {
    const std::uint16_t type = TodoList_Type(list, n);
    // Free slots count neither here nor as automatic, so both counts together can be below the
    // slot count.
    count += type != 0 && type != kTodoTypeAutomatic;
  }
  return count;
}

void TodoList_DropKind22(TodoList* list) {
  // Runs backwards so that automatic tasks at the end are cut off one after the other. With one
  // ordinary task and two automatic ones, one slot remains; running forwards would leave slot 2
  // behind as a free one.
  for (std::uint32_t n = TodoList_SlotCount(list); n >= 1; --n) {
    if (TodoList_Type(list, n) == kTodoTypeAutomatic) TodoList_Delete(list, n);
  }
}

std::uint16_t TodoList_Type(const TodoList* list, std::uint32_t n) {
  return static_cast<std::uint16_t>(todo_word_of(list, n) & kTodoTypeMask);
}

void TodoList_SetType(TodoList* list, std::uint32_t n, std::uint16_t type) {
  // The type is not masked, so it must fit kTodoTypeMask or it would change the neighbouring bits.
  todo_set_word(list, n, (todo_word_of(list, n) & ~kTodoTypeMask) | type);
}

int TodoList_Stars(const TodoList* list, std::uint32_t n) {
  return static_cast<int>((todo_word_of(list, n) >> kTodoStarsShift) & 0xF);
}

void TodoList_SetStars(TodoList* list, std::uint32_t n, int stars) {
  const std::uint32_t field = 0xFu << kTodoStarsShift;
  // Keeps the low four bits of the number: 15 is the highest count, and 17 would be stored as 1.
  todo_set_word(list, n,
                (todo_word_of(list, n) & ~field) |
                    ((static_cast<std::uint32_t>(stars) & 0xF) << kTodoStarsShift));
}

bool TodoList_Flag(const TodoList* list, std::uint32_t n, unsigned item) {
  return (todo_word_of(list, n) & (item == TODO_DONE ? kTodoDoneBit : kTodoNewBit)) != 0;
}

void TodoList_SetFlag(TodoList* list, std::uint32_t n, unsigned item, bool on) {
  const std::uint32_t bit = item == TODO_DONE ? kTodoDoneBit : kTodoNewBit;
  todo_set_word(list, n, on ? todo_word_of(list, n) | bit : todo_word_of(list, n) & ~bit);
}

PackedDate TodoList_Date(const TodoList* list, std::uint32_t n) {
  // A task of this type keeps its CD number in the date's bytes, which must not be read as a date.
  if (TodoList_Type(list, n) == kTodoTypeCd) return DateEmpty();
  const std::uint8_t* r = todo_record(list, n);
  return PackedDate{Le_Get32(r, kTodoOffDate)} | (PackedDate{Le_Get32(r, kTodoOffDate + 4)} << 32);
}

void TodoList_SetDate(TodoList* list, std::uint32_t n, PackedDate date) {
  std::uint8_t* r = todo_record(list, n);
  Le_Put32(r, kTodoOffDate, static_cast<std::uint32_t>(date));
  Le_Put32(r, kTodoOffDate + 4, static_cast<std::uint32_t>(date >> 32));
  TodoList_SaveRecord(list, n);
}

std::uint16_t TodoList_CdNumber(const TodoList* list, std::uint32_t n) {
  return Le_Get16(todo_record(list, n), kTodoOffDate);
}

void TodoList_SetCdNumber(TodoList* list, std::uint32_t n, std::uint16_t cd) {
  // Overwrites the low two bytes of the date and leaves the other six as they were.
  Le_Put16(todo_record(list, n), kTodoOffDate, cd);
  TodoList_SaveRecord(list, n);
}

std::string TodoList_GetText(TodoList* list, std::uint32_t n, unsigned item) {
  const std::uint32_t chain = Le_Get32(todo_record(list, n), kTodoOffText);
  // A missing chain, a missing text and an empty text all come back as an empty string.
  if (chain == 0 || list->file == nullptr) return {};
  const auto fc = static_cast<std::uint16_t>(item);
  const int length = Line_GetLength(list->file, chain, fc);
  if (length <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
  Line_Get(list->file, chain, fc, wide.data(), wide.size());
  std::string text(static_cast<std::size_t>(length), '\0');
  WStr_ToNarrowN(wide.data(), text.data(), length);
  return text;
}

void TodoList_SetText(TodoList* list, std::uint32_t n, unsigned item, const char* text) {
  // Unlike the other setters, this one changes nothing in memory on a read-only file, because
  // texts exist only in the file's chains.
  if (!todo_writable(list)) return;
  const int length = static_cast<int>(std::strlen(text));
  std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
  WStr_FromNarrowN(text, wide.data(), length);
  wide[static_cast<std::size_t>(length)] = u'\0';
  std::uint8_t* r = todo_record(list, n);
  std::uint32_t chain = Le_Get32(r, kTodoOffText);
  Line_Set(list->file, 0, &chain, static_cast<std::uint16_t>(item), wide.c_str());
  // Line_Set can change the chain's number, so it is put back into the record before the save.
  Le_Put32(r, kTodoOffText, chain);
  // Emptying every text frees the chain; the record keeps one all the same.
  todo_ensure_text_chain(list, n);
  TodoList_SaveRecord(list, n);
}

// ---- Default tasks.

int TodoList_DefaultStars(const TodoList* list, unsigned type) {
  if (type >= todo_entry_count(list)) return 0;
  // The star count is the first two bytes of the entry.
  return Le_Get16(HugeBuf_Ptr(&list->defaults, todo_entry_offset(list, type)), 0);
}

std::string TodoList_DefaultText(const TodoList* list, unsigned type) {
  return TodoList_EntryPart(list, type, kFirstPart);
}

// Parts 2 to 5 are the plain texts, and from 6 on come the sub-texts of the last part: if that was
// "a", separator, "b", part 6 is "a" and part 7 is "b". An unknown type or a part the entry lacks
// gives an empty string.
std::string TodoList_EntryPart(const TodoList* list, unsigned type, unsigned n) {
  if (type >= todo_entry_count(list) || n < kFirstPart) return {};
  const std::uint32_t end = todo_entry_end(list, type);
  const char* p = reinterpret_cast<const char*>(HugeBuf_Ptr(&list->defaults, 0));
  std::uint32_t at = todo_entry_offset(list, type) + 4;
  // Passes over n - 2 texts, each with its closing zero.
  for (unsigned skip = kFirstPart; skip < n && at < end; ++skip) {
    while (at < end && p[at] != 0) ++at;
    ++at;
  }
  if (at > end || (at == end && end != todo_resource_length(list))) return {};
  std::uint32_t stop = at;
  while (stop < end && p[stop] != 0) ++stop;
  // A text that runs into the next entry is not one of this entry's; the last entry's last
  // text ends with the zero byte kept after the resource (its own zeros were dropped).
  if (stop >= end && end != todo_resource_length(list)) return {};
  return std::string(p + at, stop - at);
}

std::string TodoList_ResolvePercent(const std::string& text) {
  HugeBuf buffer;
  HugeBuf_Init(&buffer);
  HugeBuf_AppendZ(&buffer, text.c_str());
  Text_ResolveConditional(&buffer, "%ps", "%");
  std::string out(reinterpret_cast<const char*>(HugeBuf_Ptr(&buffer, 0)));
  HugeBuf_Free(&buffer);
  return out;
}

// Loads the file's journal into the list, replacing what it held, and leaves the list empty at the
// end. Only the first task of type kTodoTypeRefresh gets the text.
void TodoList_RefreshDefaultText(TodoList* list, FamilyFile* file) {
  TodoList_Load(list, file);
  for (std::uint32_t n = 1; n <= TodoList_SlotCount(list); ++n) {
    if (TodoList_Type(list, n) != kTodoTypeRefresh) continue;
    TodoList_SetText(list, n, TODO_NOTE1,
                     TodoList_ResolvePercent(TodoList_DefaultText(list, kTodoTypeRefresh)).c_str());
    break;
  }
  TodoList_Free(list);
}

// ---- For other subsystems.

std::uint32_t TodoList_Count(FamilyFile* file) {
  std::uint32_t count = 0;
  // Counts slots, so a deleted task that still holds its place is included.
  todo_with_list(file, [&](TodoList* list) { count = TodoList_SlotCount(list); });
  return count;
}

int TodoList_GetTexts(FamilyFile* file, std::uint32_t n, char* note, std::size_t note_size,
                      char* category, std::size_t category_size) {
  int result = 0;
  todo_with_list(file, [&](TodoList* list) {
    // For a number out of range or another type the result is 0 and both output buffers stay
    // untouched.
    if (n == 0 || n > TodoList_SlotCount(list) || TodoList_Type(list, n) != kTodoTypeNoted) return;
    todo_narrow_into(TodoList_GetText(list, n, TODO_NOTE1), note, note_size);
    todo_narrow_into(TodoList_GetText(list, n, TODO_CATEGORY), category, category_size);
    result = 1;
  });
  return result;
}

void TodoList_SetText203(FamilyFile* file, std::uint32_t n, const char* text) {
  todo_with_list(file, [&](TodoList* list) {
    // A number out of range is passed over silently.
    if (n != 0 && n <= TodoList_SlotCount(list)) TodoList_SetText(list, n, TODO_NOTE1, text);
  });
}

void TodoList_SetText204(FamilyFile* file, std::uint32_t n, const char* text) {
  todo_with_list(file, [&](TodoList* list) {
    if (n != 0 && n <= TodoList_SlotCount(list)) TodoList_SetText(list, n, TODO_CATEGORY, text);
  });
}
