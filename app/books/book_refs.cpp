/*
 * Gathers the individuals placed on a book's pages during layout, then freezes them into an index
 * for lookups. BookRef_BeginItem takes the collector for the view's book and empties that item's
 * pages, repeated BookRef_Add calls fill them, and BookRef_Commit copies the result into numbered
 * entries that the remaining lookups read. Collector and committed index are function-local
 * statics shared by the whole program, and a change of file or book drops both together. Entries
 * number from 1 so that 0 can mean none. BookRef_End comes last, once the name rows have been
 * read.
 */
#include "app/books/book_refs.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "app/books/book_pages.h"
#include "app/books/book_store.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "wrapper/error.h"

namespace {

// An array that grows in the 32-step rule; a growth that fails leaves it empty and raises 406.
template <typename T>
class StepArray {
 public:
  // Elements are moved into the new storage, so nested page and number arrays hand over their
  // buffers instead of being copied.
  void Reserve(std::uint32_t n) {
    const std::uint32_t target = BookRef_Capacity(n);
    if (capacity_ >= target) return;
    T* grown = new (std::nothrow) T[target]();
    if (grown == nullptr) {
      Clear();
      Error(kErrHeapExhausted, 0);
    }
    for (std::uint32_t i = 0; i < size_; ++i) grown[i] = std::move(data_[i]);
    data_.reset(grown);
    capacity_ = target;
  }
  void Clear() {
    data_.reset();
    size_ = capacity_ = 0;
  }
  std::uint32_t size() const { return size_; }
  std::uint32_t capacity() const { return capacity_; }
  // Elements between the old and the new size are reset to T{}, because storage past size_ can
  // still hold data from before a shrink. Shrinking lowers size_ alone and keeps the storage.
  void Resize(std::uint32_t n) {
    Reserve(n);
    for (std::uint32_t i = size_; i < n; ++i) data_[i] = T{};
    size_ = n;
  }
  T& operator[](std::uint32_t i) { return data_[i]; }
  const T& operator[](std::uint32_t i) const { return data_[i]; }
  T* data() { return data_.get(); }

 private:
  std::unique_ptr<T[]> data_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

// The individuals of one page in recording order; one recorded twice is held twice.
struct RefPage {
  StepArray<std::uint32_t> numbers;
};

// One outline position's collection. The slot is stored beside it because positions shift when the
// outline changes, while entries must name the item itself.
struct RefItem {
  std::uint32_t first_page = 0;
  std::uint16_t slot = kNoSlot;
  StepArray<RefPage> pages;  // size = pages used
};

// One reference: page counts from 1 within the item, and next is the number of the following entry
// in the same bucket, 0 at the chain's end.
struct RefEntry {
  std::uint32_t individual;
  std::uint16_t slot;
  std::uint32_t page;
  std::uint32_t next;
};

struct Collector {
  FamilyFile* file = nullptr;
  std::uint32_t book = 0;
  StepArray<RefItem> items;
};

struct CommittedIndex {
  FamilyFile* file = nullptr;
  std::uint32_t book = 0;
  // Rows in the marked name list, the upper bound for positions given to BookRef_FirstOf.
  std::uint32_t names = 0;
  std::vector<RefEntry> entries;  // entry 0 stands for none
  std::vector<std::uint32_t> buckets;
};

std::unique_ptr<Collector>& collector() {
  static std::unique_ptr<Collector> c;
  return c;
}
CommittedIndex& committed() {
  static CommittedIndex index;
  return index;
}

// Swapping with empty vectors gives the memory back, which clear() would not be bound to do.
void release_index() {
  CommittedIndex& index = committed();
  index.file = nullptr;
  index.book = 0;
  index.names = 0;
  std::vector<RefEntry>().swap(index.entries);
  std::vector<std::uint32_t>().swap(index.buckets);
}

// The null test matters: a released index has a null file and book 0, and would otherwise match a
// caller asking with the same values.
bool index_for(FamilyFile* file, std::uint32_t book) {
  return committed().file == file && committed().book == book && file != nullptr;
}

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

// The collector's item of a collecting view; null when the view is not collecting.
RefItem* item_of(const ViewState* v) {
  // Both file and book must match the collector, so a view of another book adds nothing here. The
  // view's slot is turned into its present outline position, which is how the collection is
  // indexed.
  Collector* c = collector().get();
  if (c == nullptr || !BookRef_IsActive(v) || v->book == 0) return nullptr;
  if (c->file != file_of(v) || c->book != v->book) return nullptr;
  const std::uint32_t p =
      Book_GetItemIndex(c->file, c->book, static_cast<std::uint16_t>(v->bookItemIndex));
  return p < c->items.size() ? &c->items[p] : nullptr;
}

// Entry 0 and numbers past the end both give null, so callers need one test.
const RefEntry* entry_at(std::uint32_t entry) {
  const CommittedIndex& index = committed();
  return entry != 0 && entry < index.entries.size() ? &index.entries[entry] : nullptr;
}

}  // namespace

// The result lies above n even at a multiple of the step: 31 gives 32, while 32 gives 64.
std::uint32_t BookRef_Capacity(std::uint32_t n) {
  return n / kBookRefStep * kBookRefStep + kBookRefStep;
}

// The book stays 0 until the first item is begun; BookRef_Select then takes the book and answers
// false, since no other book was held.
void BookRef_New(FamilyFile* file) {
  BookRef_Reset();
  collector() = std::make_unique<Collector>();
  collector()->file = file;
}

void BookRef_Free() {
  BookRef_Reset();
  collector().reset();
}

void BookRef_Reset() {
  if (Collector* c = collector().get()) {
    c->file = nullptr;
    c->book = 0;
    c->items.Clear();
  }
  release_index();
}

// Testing the collector's file covers the committed index too: BookRef_Commit demands the same
// file, and each change of file releases the index.
void BookRef_ForgetFile(FamilyFile* file) {
  const Collector* c = collector().get();
  if (c != nullptr && c->file == file) BookRef_Reset();
}

bool BookRef_Select(FamilyFile* file, std::uint32_t book) {
  if (collector() == nullptr) collector() = std::make_unique<Collector>();
  Collector* c = collector().get();
  if (c->file == file && c->book == book) return false;
  // Read before the reset, which sets the book to 0.
  const bool other = c->book != 0;
  BookRef_Reset();
  c->file = file;
  c->book = book;
  return other;
}

bool BookRef_IsFor(FamilyFile* file, std::uint32_t book) {
  const Collector* c = collector().get();
  return c != nullptr && file != nullptr && c->file == file && c->book == book;
}

// BookRef_BeginItem and BookRef_Add both rest on this test, so laying out the index or the
// contents leaves the collection as it is.
bool BookRef_IsActive(const ViewState* v) {
  return v != nullptr && v->bookItem != 0 && v->offscreen != 0 && v->kind != kViewKindBookIndex &&
         v->kind != kViewKindBookContents;
}

void BookRef_BeginItem(ViewState* v) {
  if (!BookRef_IsActive(v) || v->book == 0) return;
  FamilyFile* file = file_of(v);
  if (file == nullptr) return;
  const std::uint32_t n = Book_GetOutlineCount(file, v->book);
  const auto slot = static_cast<std::uint16_t>(v->bookItemIndex);
  const std::uint32_t p = Book_GetItemIndex(file, v->book, slot);
  // Must come before the collector is fetched: it may create the collector, and for another book
  // it discards what was collected.
  BookRef_Select(file, v->book);
  Collector* c = collector().get();
  if (c->items.size() < n) c->items.Resize(n);
  if (p >= n) return;
  RefItem& item = c->items[p];
  // An item laid out again starts from nothing; without this its new references would be appended
  // to the old ones.
  item.pages.Clear();
  item.slot = slot;
  item.first_page = Book_GetItemFirstPage(file, v->book, slot);
}

std::uint32_t BookRef_Add(ViewState* v, std::uint32_t page, const std::uint32_t* individuals,
                          std::uint32_t n) {
  RefItem* item = item_of(v);
  if (item == nullptr) return 0;
  const std::uint32_t q = page == 0 ? 1 : page;
  // Pages may be reported with gaps: a first report for page 3 creates pages 1 and 2 with no
  // references.
  if (item->pages.size() < q) item->pages.Resize(q);
  StepArray<std::uint32_t>& numbers = item->pages[q - 1].numbers;
  const std::uint32_t count = numbers.size();
  numbers.Resize(count + n);
  std::copy(individuals, individuals + n, numbers.data() + count);
  return count + n;
}

void BookRef_NoOp(ViewState*) {}

// Counts references, not persons: someone placed on three pages adds 3. Marking skips individuals
// that are no longer live, though they still count, and marks set earlier are not cleared first.
std::uint32_t BookRef_ItemRefCount(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                                   bool mark) {
  Collector* c = collector().get();
  if (c == nullptr || c->file != file || c->book != book || file == nullptr) return 0;
  const std::uint32_t p = Book_GetItemIndex(file, book, slot);
  if (p >= c->items.size()) return 0;
  RefItem& item = c->items[p];
  std::uint32_t total = 0;
  for (std::uint32_t q = 0; q < item.pages.size(); ++q) {
    StepArray<std::uint32_t>& numbers = item.pages[q].numbers;
    total += numbers.size();
    if (!mark) continue;
    for (std::uint32_t i = 0; i < numbers.size(); ++i) {
      if (Ind_IsLive(file, numbers[i])) Ind_SetFlag(file, numbers[i], IND_TEMP_1, 1);
    }
  }
  return total;
}

// Takes no file or book, so the caller must know whose references are collected, for instance
// through BookRef_IsFor. The pointer leads into the collector's own array and lasts only until
// that page grows or is cleared.
std::uint32_t BookRef_PageRefs(std::uint32_t position, std::uint32_t page,
                               const std::uint32_t** individuals) {
  *individuals = nullptr;
  Collector* c = collector().get();
  if (c == nullptr || position >= c->items.size() || page == 0) return 0;
  RefItem& item = c->items[position];
  if (page > item.pages.size()) return 0;
  *individuals = item.pages[page - 1].numbers.data();
  return item.pages[page - 1].numbers.size();
}

// Works in two passes, counting and then filling, so the entries are allocated once. A collector
// that belongs to another file or book is reset and leaves no index.
void BookRef_Commit(FamilyFile* file, std::uint32_t book) {
  Collector* c = collector().get();
  if (c == nullptr || c->file != file || c->book != book) {
    BookRef_Reset();
    return;
  }
  release_index();
  CommittedIndex& index = committed();
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The collection can be longer than the outline when items were removed after layout;
    // positions past the outline's end are left out.
    const std::uint32_t n = std::min(c->items.size(), Book_GetOutlineCount(file, book));
    std::uint64_t total = 0;
    for (std::uint32_t p = 0; p < n; ++p) {
      for (std::uint32_t q = 0; q < c->items[p].pages.size(); ++q) {
        total += c->items[p].pages[q].numbers.size();
      }
    }
    // Entry numbers are 32-bit and entry 0 is reserved, so the total plus one must still fit.
    if (total >= 0xFFFFFFFFu) Error(kErrHeapExhausted, 0);
    // The allocation exception is turned into the program's own error here, so that it leaves
    // through the error frame like other failures.
    try {
      index.entries.resize(static_cast<std::size_t>(total) + 1);
      index.buckets.assign(kBookRefBuckets, 0);
    } catch (const std::bad_alloc&) {
      Error(kErrHeapExhausted, 0);
    }
    std::uint32_t e = 1;
    // Filled by position, page and recording order, so ascending entry numbers follow the order of
    // the outline. BookRef_FirstEntry and BookRef_NextOf depend on that.
    for (std::uint32_t p = 0; p < n; ++p) {
      RefItem& item = c->items[p];
      for (std::uint32_t q = 0; q < item.pages.size(); ++q) {
        StepArray<std::uint32_t>& numbers = item.pages[q].numbers;
        for (std::uint32_t i = 0; i < numbers.size(); ++i) {
          index.entries[e++] = {numbers[i], item.slot, q + 1, 0};
        }
      }
    }
    // Linked from the last entry down, so that every chain lists its entries in ascending order.
    Ind_ClearAllMarks(file);
    const std::uint32_t limit = Ind_Limit(file);
    for (std::uint32_t k = static_cast<std::uint32_t>(total); k >= 1; --k) {
      RefEntry& entry = index.entries[k];
      // The mask works because the bucket count is a power of two. Individuals 5 and 1029 both
      // fall into bucket 5, so readers of a chain must compare the individual.
      const std::uint32_t bucket = entry.individual & (kBookRefBuckets - 1);
      entry.next = index.buckets[bucket];
      index.buckets[bucket] = k;
      // References to individuals deleted since the item was laid out stay in the chains (their
      // pages are still printed) but give no row of the name list.
      if (entry.individual != 0 && entry.individual < limit && Ind_IsLive(file, entry.individual))
        Ind_SetFlag(file, entry.individual, IND_TEMP_1, 1);
    }
    // Built from the marks just set, so clearing old marks and setting new ones must both come
    // first.
    index.names = NameIndex_BuildMarkedList(file);
    // File and book are set last: until then index_for refuses the half-built index.
    index.file = file;
    index.book = book;
  });
  // Whatever was built is released before the error is passed on to the caller's frame.
  if (code != 0) {
    release_index();
    ErrorLongJmp(code);
  }
}

// The entries and buckets stay. BookRef_FirstOf reads the marked list, so finish walking the names
// before calling this.
void BookRef_End(FamilyFile* file) {
  if (file == nullptr) return;
  NameIndex_FreeLists(file);
  Ind_ClearAllMarks(file);
}

// Entry 0 is not a reference and is left out of the count.
std::uint32_t BookRef_Total() {
  return committed().entries.empty() ? 0
                                     : static_cast<std::uint32_t>(committed().entries.size() - 1);
}

std::uint32_t BookRef_NameCount(FamilyFile* file, std::uint32_t book) {
  return index_for(file, book) ? committed().names : 0;
}

std::uint32_t BookRef_FirstEntry(std::uint32_t individual) {
  const CommittedIndex& index = committed();
  if (index.buckets.empty()) return 0;
  for (std::uint32_t e = index.buckets[individual & (kBookRefBuckets - 1)]; e != 0;
       e = index.entries[e].next) {
    if (index.entries[e].individual == individual) return e;
  }
  return 0;
}

// An individual with several rows, such as one for another name, gets the same first entry from
// each of them.
std::uint32_t BookRef_FirstOf(FamilyFile* file, std::uint32_t book, std::uint32_t position,
                              std::uint32_t* entry, bool* aka) {
  *entry = 0;
  if (aka != nullptr) *aka = false;
  if (!index_for(file, book) || position >= committed().names) return 0;
  int kind = 0;
  const std::uint32_t individual = NameIndex_GetAt(file, position, kIndexViewMarked, &kind);
  if (aka != nullptr) *aka = kind != 0;
  *entry = BookRef_FirstEntry(individual);
  return individual;
}

// Comparing with the starting entry is enough to skip repeats, because one person's references on
// one page follow each other in the chain. With entries 7 and 9 on page 2 and 12 on page 3 of an
// item, starting from 7 gives 9 when any is true and 12 when it is false.
std::uint32_t BookRef_NextOf(FamilyFile* file, std::uint32_t book, std::uint32_t entry, bool any) {
  if (!index_for(file, book)) return 0;
  const RefEntry* from = entry_at(entry);
  if (from == nullptr) return 0;
  for (std::uint32_t e = from->next; e != 0; e = committed().entries[e].next) {
    const RefEntry& next = committed().entries[e];
    if (next.individual != from->individual) continue;
    if (any || next.slot != from->slot || next.page != from->page) return e;
  }
  return 0;
}

std::uint32_t BookRef_EntryIndividual(std::uint32_t entry) {
  const RefEntry* e = entry_at(entry);
  return e != nullptr ? e->individual : 0;
}

std::uint16_t BookRef_EntryItem(FamilyFile* file, std::uint32_t book, std::uint32_t entry) {
  const RefEntry* e = index_for(file, book) ? entry_at(entry) : nullptr;
  return e != nullptr ? e->slot : kNoSlot;
}

std::uint32_t BookRef_EntryPage(FamilyFile* file, std::uint32_t book, std::uint32_t entry) {
  const RefEntry* e = index_for(file, book) ? entry_at(entry) : nullptr;
  return e != nullptr ? e->page : 0;
}

// The entry holds the page within its item; the book's page number and its numeral style are
// worked out at each call.
std::uint32_t BookRef_PageOf(FamilyFile* file, std::uint32_t book, std::uint32_t entry,
                             bool* roman) {
  if (roman != nullptr) *roman = false;
  const RefEntry* e = index_for(file, book) ? entry_at(entry) : nullptr;
  if (e == nullptr) return 0;
  return Book_GetItemPageRange(file, book, e->slot, e->page, roman);
}

std::string BookHeader_FieldText(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                                 std::uint32_t page, std::uint32_t kind) {
  if (kind == kBookFieldEmpty) return "";
  char title[kBookTextSize] = {};
  Book_GetTitle(file, book, title, sizeof title);
  // Chapter and number are lambdas so that the outline is searched and the page worked out just
  // for the kinds that show them. Kind 4 in chapter Origins on page 12 gives "Origins: 12".
  const auto chapter = [&] {
    char name[kBookTextSize] = {};
    const std::uint16_t start = Book_FindChapterStart(file, book, slot);
    if (start != kNoSlot) Book_GetItemName(file, book, start, name, sizeof name);
    return std::string(name);
  };
  const auto number = [&] {
    bool roman = false;
    const std::uint32_t n = Book_GetItemPageRange(file, book, slot, page, &roman);
    return Book_FormatPageNumber(n, roman);
  };
  switch (kind) {
    case kBookFieldTitleChapter:
      return std::string(title) + ": " + chapter();
    case kBookFieldChapter:
      return chapter();
    case kBookFieldChapterPage:
      return chapter() + ": " + number();
    case kBookFieldPage:
      return number();
    default:
      return title;
  }
}
