/*
 * Copies book items and whole books, within one family file or into another, and renumbers the
 * references inside items after a merge. CopyParts builds one entry with its settings, name, text
 * and picture references in the destination; CopyInto inserts such entries one by one, while
 * Book_CopyBook can write a new outline whole from them. Across files, record numbers go through
 * DB_MapIndividual and the map caches, so those maps must be filled before a copy starts. The
 * orphan owner lives in two globals shared by the copy functions, and Book_MergeFromFile clears
 * them before its run.
 */
#include "app/books/book_copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/chain_list.h"
#include "app/names/style_access.h"
#include "app/names/style_copy.h"
#include "app/records/copy_records.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/richtext/notes.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/map_cache.h"
#include "app/store/style_keys.h"
#include "app/store/text_chain.h"
#include "app/views/boxes/box_positions.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

// The orphan owner of the copy run under way, in its destination file.
FamilyFile* g_orphan_file = nullptr;
// 0 means none has been made yet. The number has meaning only together with g_orphan_file, so both
// are set and cleared together.
std::uint32_t g_orphan = 0;

// A change of destination file makes a new orphan. A second run into the same file would reuse the
// old number, because the pointer alone cannot tell two runs apart; Book_ResetOrphanOwner does
// that.
std::uint32_t OrphanOwner(FamilyFile* dest) {
  if (g_orphan_file != dest || g_orphan == 0) {
    g_orphan_file = dest;
    g_orphan = Ind_Create(dest);
    Ind_Delete(dest, g_orphan);
  }
  return g_orphan;
}

// An individual of source in dest: its mapped number, the orphan owner when it does not map;
// 0 stays 0.
std::uint32_t MapOrOrphan(FamilyFile* source, std::uint32_t n, FamilyFile* dest) {
  if (n == 0) return 0;
  // A missing mapping must not fall back to n: the source's number could belong to an unrelated
  // person in dest.
  const std::uint32_t mapped = DB_MapIndividual(source, n, dest, 1);
  return mapped != 0 ? mapped : OrphanOwner(dest);
}

// Within one file after a renumbering: the new number, or the number itself when it was not
// renumbered.
std::uint32_t Renumbered(std::uint32_t n) {
  const std::uint32_t mapped = n != 0 ? MapCache_Get(n) : 0;
  return mapped != 0 ? mapped : n;
}

// Same fallback as Renumbered, for the record kinds that have a map of their own, here marriages
// and attachments. A 0 from the cache means not renumbered, so n is kept.
std::uint32_t RenumberedKind(std::uint32_t n, int kind) {
  const std::uint32_t mapped = n != 0 ? MapCache_GetKind(n, kind) : 0;
  return mapped != 0 ? mapped : n;
}

std::uint32_t CompanionInto(FamilyFile* source, std::uint32_t m, FamilyFile* dest) {
  if (m == 0) return 0;
  if (source == dest) return m;
  return MapCache_GetKind(m, kMapCacheMarriages);
}

// Individual references of an item's settings set: the pair used when 0x53800 is set, and the
// pair always present.
void RewriteIndividualKeys(FamilyFile* source, StyleSet from, FamilyFile* dest, StyleSet to) {
  std::vector<StyleKey> keys = {kStyleKeyHighlightFirst, kStyleKeyHighlightSecond};
  // The flag is read from the source set. When it is 0 the second pair is not in use and is left
  // out of the rewrite.
  if (Style_GetValue(source, from, 0, 0, kStyleKeyDirectLine) != 0) {
    keys.push_back(kStyleKeyIndA);
    keys.push_back(kStyleKeyIndB);
  }
  for (StyleKey key : keys) {
    // Values are read from the source set, not from the copy, so each number is mapped once from
    // its source meaning. A key at 0 names nobody and needs no write.
    const std::uint32_t n = Style_GetValue(source, from, 0, 0, key);
    if (n == 0) continue;
    Style_SetValue(dest, to, 0, 0, key, MapOrOrphan(source, n, dest), 0);
  }
}

// The id is stored in two parts, 16 high bits and 32 low bits: 0x123456789ABC becomes 0x1234 and
// 0x56789ABC. Bits above the 48th are dropped.
void SetFileId(unsigned char* entry, FileId id) {
  Le_Put16(entry, kPicRefFileIdHigh, static_cast<std::uint16_t>(id >> 32));
  Le_Put32(entry, kPicRefFileIdLow, static_cast<std::uint32_t>(id));
}

}  // namespace

// Call it before a new copy run into a file that an earlier run may have used, or the new run
// shares that run's orphan.
void Book_ResetOrphanOwner() {
  g_orphan_file = nullptr;
  g_orphan = 0;
}

// A type without a case fits whatever the version. At version 34, for example, a map item passes
// (it needs 32) but a standard pedigree chart does not (it needs 35).
bool BookItem_FitsVersion(std::uint16_t type, int version) {
  switch (type) {
    case kBookItemVertAncTree:
    case kBookItemPlaceHolder:
      return version >= 31;
    case kBookItemMap:
      return version >= 32;
    case kBookItemStandardPedChart:
      return version >= 35;
    default:
      return true;
  }
}

// At version 35 an individual or marriage note comes back as a text item; at 36 it keeps its own
// type. Other types pass through unchanged.
std::uint16_t BookItem_TypeForVersion(std::uint16_t type, int version) {
  if ((type == kBookItemIndNote || type == kBookItemMrgNote) && version < 36) return kBookItemText;
  return type;
}

namespace {

// The list rewritten for dest (a list of the same file with remap set, or another file): see
// BookItem_RemapPictureRefs. Empty when there is nothing to store.
std::vector<unsigned char> RemappedRefs(FamilyFile* source, const unsigned char* buffer,
                                        std::uint32_t size, FamilyFile* dest) {
  const bool across = source != dest;
  const std::uint32_t count = BookItem_PictureRefsUsable(buffer, size);
  // Across files an unusable or empty list gives an empty result, which callers can tell from a
  // list. Within one file the result still has its header, with a count of 0.
  if (count == 0 && across) return {};
  std::vector<unsigned char> bytes(buffer, buffer + kPicRefEntries + count * kPicRefEntrySize);
  // The usable count replaces the stored one, so the header agrees with the number of entries
  // actually kept in bytes.
  Le_Put32(bytes.data(), kPicRefCount, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    unsigned char* entry = bytes.data() + kPicRefEntries + i * kPicRefEntrySize;
    const std::uint32_t a = Le_Get32(entry, kPicRefAttachment);
    const std::uint32_t owner = Le_Get32(entry, kPicRefOwner);
    // An entry that names no attachment can have no file id either, so the id is cleared and the
    // maps are not asked.
    if (a == 0) {
      SetFileId(entry, 0);
      continue;
    }
    std::uint32_t new_a;
    if (!across) {
      // Renumbered in place: records the merge left alone keep their numbers.
      new_a = RenumberedKind(a, kMapCacheAttachments);
      Le_Put32(entry, kPicRefOwner, Renumbered(owner));
    } else {
      // No fallback here: an attachment without a mapping becomes 0, and the check below then
      // clears its file id too.
      new_a = MapCache_GetKind(a, kMapCacheAttachments);
      Le_Put32(entry, kPicRefOwner, MapOrOrphan(source, owner, dest));
    }
    Le_Put32(entry, kPicRefAttachment, new_a);
    // The number is tested for 0, then for range, then for record type before Attch_GetObj reads
    // it. The id comes from dest's own record, so the entry agrees with the attachment it now
    // names.
    const bool known = new_a != 0 && new_a < Block_GetCount(dest) && Attch_IsAttch(dest, new_a);
    SetFileId(entry, known ? Attch_GetObj(dest, new_a, ATTCH_OBJ) : 0);
  }
  return bytes;
}

// Gives an empty string when the item has no name chain. The text is read into a buffer of
// kBookTextSize, so the result is limited to that size.
std::string ItemName(FamilyFile* file, const ChainListImage& items, std::uint16_t slot) {
  const std::uint32_t chain = Le_Get32(items.Data(slot), kItemName);
  char name[kBookTextSize] = "";
  if (chain != 0) Text_GetBounded(file, chain, 0, name, sizeof name);
  return name;
}

// A copied item but its place in an outline: its settings, type and entry data in dest.
ChainListEntry CopyParts(FamilyFile* source, const ChainListImage& items, std::uint16_t slot,
                         std::uint32_t dest_book, FamilyFile* dest, int version,
                         const std::string& name) {
  const unsigned char* data = items.Data(slot);
  const StyleSet from = items.Value(slot);
  const std::uint32_t individual = Le_Get32(data, kItemIndividual);
  const std::uint32_t companion = Le_Get32(data, kItemCompanion);
  ChainListEntry entry;
  // The type may be lowered for an older version here, but the settings and data below are still
  // taken from the original item.
  entry.word = BookItem_TypeForVersion(items.Word(slot), version);
  entry.data.assign(kItemDataSize, 0);
  std::uint32_t name_chain = 0;
  const std::uint32_t source_name = Le_Get32(data, kItemName);
  // A name that CopyInto changed to make it unique fails this comparison and is written as new
  // text below. An empty name leaves the chain at 0.
  if (!name.empty() && name == ItemName(source, items, slot)) {
    // The same text: its chain copied as it stands.
    name_chain = Chain_Copy(source, source_name, dest, dest_book);
  } else if (!name.empty()) {
    Text_SetNarrow(dest, dest_book, &name_chain, 0, name.c_str());
  }
  Le_Put32(entry.data.data(), kItemName, name_chain);
  Le_Put16(entry.data.data(), kItemDepth, Le_Get16(data, kItemDepth));
  Le_Put32(entry.data.data(), kItemPageCount, Le_Get32(data, kItemPageCount));
  const std::uint32_t first_page = Le_Get32(data, kItemFirstPage);
  Le_Put32(entry.data.data(), kItemFirstPage, first_page);
  const bool across = source != dest;
  // Within one file the individual is still the same record, so no mapping is wanted; MapOrOrphan
  // is for crossing files.
  const std::uint32_t new_individual = across ? MapOrOrphan(source, individual, dest) : individual;
  const std::uint32_t new_companion = CompanionInto(source, companion, dest);
  Le_Put32(entry.data.data(), kItemIndividual, new_individual);
  Le_Put32(entry.data.data(), kItemCompanion, new_companion);

  const StyleSet to = from != 0 ? Style_CopySet(source, from, dest) : 0;
  entry.value = to;
  // Without a settings set there is no place for a text, picture references or individual keys, so
  // the entry is complete.
  if (to == 0) return entry;
  // The first page is held both in the entry and in the settings. The two are brought into line
  // here, with the entry's value winning.
  if (Style_GetValue(dest, to, 0, 0, kStyleKeyFirstPage) != first_page) {
    Style_SetValue(dest, to, 0, 0, kStyleKeyFirstPage, first_page, 0);
  }
  // The copied settings still name the source's attachment: the copy gets a text of its own.
  const std::uint32_t text = Style_GetValue(source, from, 0, 0, kStyleKeyItemText);
  // Cleared before a new text is made, so that if the copying of the text fails or is skipped, the
  // item has no text instead of sharing the source's.
  if (text != 0) Style_SetValue(dest, to, 0, 0, kStyleKeyItemText, 0, 0);
  // The new text is attached to the item's individual, or to its companion marriage when there is
  // no individual.
  const std::uint32_t near = new_individual != 0 ? new_individual : new_companion;
  if (!across) {
    // The stored number is checked for range and record type first, since a settings value may not
    // name an attachment at all.
    if (text != 0 && text < Block_GetCount(source) && Attch_IsAttch(source, text)) {
      const std::uint32_t note = Notes_Copy(dest, text, near);
      if (note != 0) {
        Attch_SetFlag(dest, note, ATTCH_STYLE_OWNER, 1);
        Style_SetValue(dest, to, 0, 0, kStyleKeyItemText, note, 0);
      }
    }
    // Within one file the individuals and picture references copied with the set still name the
    // right records, so the rewriting below is for other files.
    return entry;
  }
  RewriteIndividualKeys(source, from, dest, to);
  // One character more than the longest note, for the terminator.
  std::vector<char> buffer(kNoteMaxChars + 1);
  if (BookSet_GetText(source, from, buffer.data(), buffer.size())) {
    BookSet_SetText(dest, to, near, buffer.data());
  }
  // The copy of the source's list is rewritten for dest or, when it says nothing, dropped.
  const std::vector<unsigned char> refs = BookSet_PictureRefs(source, from);
  // An empty result is stored as well: it replaces the copied list, whose numbers belong to the
  // source.
  BookSet_SetPictureRefs(
      dest, to, RemappedRefs(source, refs.data(), static_cast<std::uint32_t>(refs.size()), dest));
  return entry;
}

// The names of a book's items, for the uniqueness of names in the saved-view book.
std::vector<std::string> ItemNames(FamilyFile* file, std::uint32_t book) {
  std::vector<std::string> names;
  const ChainListImage items = ChainList_Load(file, Book_GetOutline(file, book));
  for (std::uint16_t slot : items.order) names.push_back(ItemName(file, items, slot));
  return names;
}

// Compares through Book_TitlesEqual, so what counts as the same name is decided there and not by
// plain string equality. An empty list leaves the candidate free.
bool NameTaken(const std::vector<std::string>& names, const std::string& candidate) {
  for (const std::string& name : names) {
    if (Book_TitlesEqual(name.c_str(), candidate.c_str(), true)) return true;
  }
  return false;
}

// Copies the items of a source outline into dest_book before before_slot, one entry each; in
// the saved-view book the names are made unique.
std::uint16_t CopyInto(FamilyFile* source, const ChainListImage& items,
                       const std::vector<std::uint16_t>& slots, std::uint32_t dest_book,
                       std::uint16_t before_slot, FamilyFile* dest, int version) {
  const std::uint32_t outline = Book_GetOutline(dest, dest_book);
  const std::vector<std::uint32_t> dest_books = Book_All(dest);
  // The saved-view book is recognised by position: it is the first book of the file.
  const bool saved_views = !dest_books.empty() && dest_books.front() == dest_book;
  std::vector<std::string> names;
  if (saved_views) names = ItemNames(dest, dest_book);
  std::uint16_t last = kNoSlot;
  // The count runs on from the items already there. With one place left, the first copied item is
  // accepted and the second raises the error.
  std::uint32_t count = ChainList_Count(dest, outline);
  for (std::uint16_t slot : slots) {
    // Refused before anything of the item is made.
    if (count++ >= kMaxBookItems) Error(kErrOutlineFull, 0);
    std::string name = ItemName(source, items, slot);
    if (saved_views) {
      name = Book_UniqueName(name, [&](const std::string& c) { return NameTaken(names, c); });
      // Adding the chosen name lets later items of the same call see it: two items named Map going
      // into an empty book become Map and Map (2).
      names.push_back(name);
    }
    const ChainListEntry entry = CopyParts(source, items, slot, dest_book, dest, version, name);
    // Inserting each item before the same slot keeps their order: A and then B before X gives A,
    // B, X. With kNoSlot they are appended.
    last = ChainList_Insert(dest, outline, entry.value, entry.word, entry.data.data(), before_slot);
  }
  // The slot of the last item inserted, or kNoSlot when slots was empty.
  return last;
}

}  // namespace

void BookItem_RemapPictureRefs(FamilyFile* source, std::uint32_t /*book*/, std::uint16_t /*slot*/,
                               const unsigned char* buffer, std::uint32_t size,
                               std::uint32_t dest_book, std::uint16_t dest_slot, FamilyFile* dest,
                               int remap) {
  // Without remap, a list staying in its own file already names the right records.
  if (source == dest && remap == 0) return;
  const std::vector<unsigned char> bytes = RemappedRefs(source, buffer, size, dest);
  // Nothing usable came across, so the destination item's list is left untouched, unlike
  // CopyParts, which stores the empty result.
  if (bytes.empty() && source != dest) return;
  BookSet_SetPictureRefs(dest, Book_GetItemRecord(dest, dest_book, dest_slot), bytes);
}

std::uint16_t Book_CopyItem(FamilyFile* source, std::uint32_t source_book, std::uint16_t slot,
                            std::uint32_t dest_book, std::uint16_t before_slot, FamilyFile* dest,
                            int version) {
  const ChainListImage items = ChainList_Load(source, Book_GetOutline(source, source_book));
  // A slot outside the outline's order is refused before anything is made in dest.
  if (std::find(items.order.begin(), items.order.end(), slot) == items.order.end()) {
    Error(kErrListPosition, 0);
  }
  return CopyInto(source, items, {slot}, dest_book, before_slot, dest, version);
}

std::uint32_t Book_CopyBook(FamilyFile* source, std::uint32_t source_book, const char* title,
                            FamilyFile* dest, std::uint32_t dest_book, int version) {
  // An existing destination keeps its title, and its items stay with the copies added after them.
  // Its author is replaced below.
  if (dest_book == 0) dest_book = Book_New(dest, kBooksRootRecord, title);
  char author[kBookTextSize];
  Book_SetText2(dest, dest_book, Book_GetText2(source, source_book, author, sizeof author));
  const StyleSet settings = Book_GetSettings(source, source_book);
  if (settings != 0) {
    const StyleSet copy = Style_CopySet(source, settings, dest);
    StyleSet old = Book_GetSettings(dest, dest_book);
    // The book is pointed at the new set before the old one is freed, so it never names a freed
    // set. When the source has no settings, the destination keeps its own.
    Le_Put32(Block_Get(dest, dest_book, 1), kBookSettings, copy);
    Style_FreeSet(dest, &old);
  }
  std::uint32_t flags2 = 0;
  const std::uint32_t flags = Book_GetFlags(dest, dest_book, &flags2);
  // The low 16 bits come from the source, the high 16 bits and flags2 stay the destination's:
  // 0x00020001 receiving 0x00050010 becomes 0x00020010.
  Book_SetFlags(dest, dest_book,
                (flags & 0xFFFF0000u) | (Book_GetFlags(source, source_book, nullptr) & 0xFFFFu),
                flags2);
  const ChainListImage items = ChainList_Load(source, Book_GetOutline(source, source_book));
  std::vector<std::uint16_t> slots;
  for (std::uint16_t slot : items.order) {
    if (BookItem_FitsVersion(items.Word(slot), version)) slots.push_back(slot);
  }
  const std::uint32_t outline = Book_GetOutline(dest, dest_book);
  const std::vector<std::uint32_t> dest_books = Book_All(dest);
  // Item by item when the outline already has items, which must stay, or when it is the saved-view
  // book, where CopyInto makes the names unique.
  if (ChainList_Count(dest, outline) != 0 || dest_books.empty() ||
      dest_books.front() == dest_book) {
    CopyInto(source, items, slots, dest_book, kNoSlot, dest, version);
    return dest_book;
  }
  // A new book's outline is written whole: one write instead of one for each item.
  std::vector<ChainListEntry> entries;
  for (std::uint16_t slot : slots) {
    entries.push_back(
        CopyParts(source, items, slot, dest_book, dest, version, ItemName(source, items, slot)));
  }
  std::uint32_t old = outline;
  // The new chain takes over the block type and owner of the old one, read before the old one is
  // freed.
  const unsigned char* first = Block_Get(dest, outline, 0);
  const std::uint16_t fc = first[kBlockType];
  const std::uint32_t owner = Le_Get32(first, kBlockOwner);
  const std::uint32_t fresh = ChainList_CreateFrom(dest, fc, owner, kItemDataSize, entries);
  // The book is switched to the new outline first; the old chain is freed once nothing in the book
  // refers to it.
  Le_Put32(Block_Get(dest, dest_book, 1), kBookOutline, fresh);
  ChainList_Free(dest, &old);
  return dest_book;
}

void Book_MergeFromFile(FamilyFile* source, FamilyFile* dest, int version) {
  Book_ResetOrphanOwner();
  // Counted before the loop adds books. If dest started with no book beyond the saved-view one,
  // the source titles are taken as they are.
  const std::uint32_t dest_count = Book_Count(dest);
  const std::vector<std::uint32_t> books = Book_All(source);
  for (std::uint32_t j = 0; j < books.size(); ++j) {
    char title[kBookTextSize];
    Book_GetTitle(source, books[j], title, sizeof title);
    if (j == 0) {
      // The source's first book needs a first book in dest to go into, so an empty file is given
      // one.
      if (Book_Count(dest) == 0) Book_New(dest, kBooksRootRecord, "");
      Book_CopyBook(source, books[0], "", dest, Book_All(dest).front(), version);
      continue;
    }
    std::string unique = title;
    if (dest_count > 1) {
      // Listed again on each pass, so books added earlier in the run count too: with Trees in
      // dest, two source books named Trees become Trees (2) and Trees (3). The saved-view book is
      // left out.
      const std::vector<std::uint32_t> earlier = Book_All(dest);
      std::vector<std::string> titles;
      char existing[kBookTextSize];
      for (std::size_t k = 1; k < earlier.size(); ++k) {
        titles.push_back(Book_GetTitle(dest, earlier[k], existing, sizeof existing));
      }
      unique = Book_UniqueName(unique, [&](const std::string& c) { return NameTaken(titles, c); });
    }
    Book_CopyBook(source, books[j], unique.c_str(), dest, 0, version);
  }
}

// Run it once for each renumbering. With a map of 7 to 5 and 5 to 4, a first run takes 7 to 5, and
// a second would wrongly take it on to 4.
void Book_RemapAllItems(FamilyFile* file) {
  for (std::uint32_t book : Book_AllSound(file)) {
    ChainListImage items = ChainList_Load(file, Book_GetOutline(file, book));
    bool changed = false;
    for (std::uint16_t slot : items.order) {
      unsigned char* data = items.MutableData(slot);
      const std::uint32_t individual = Le_Get32(data, kItemIndividual);
      const std::uint32_t companion = Le_Get32(data, kItemCompanion);
      const std::uint32_t new_individual = Renumbered(individual);
      const std::uint32_t new_companion = RenumberedKind(companion, kMapCacheMarriages);
      const StyleSet set = items.Value(slot);
      if (new_individual != individual || new_companion != companion) {
        // These writes change the loaded image; ChainList_Store below puts them in the file.
        Le_Put32(data, kItemIndividual, new_individual);
        Le_Put32(data, kItemCompanion, new_companion);
        changed = true;
        const std::vector<unsigned char> refs = BookSet_PictureRefs(file, set);
        if (!refs.empty()) {
          BookSet_SetPictureRefs(
              file, set,
              RemappedRefs(file, refs.data(), static_cast<std::uint32_t>(refs.size()), file));
        }
      }
      if (set == 0) continue;
      if (Style_GetValue(file, set, 0, 0, kStyleKeyDirectLine) != 0) {
        for (StyleKey key : {kStyleKeyIndA, kStyleKeyIndB}) {
          const std::uint32_t n = Style_GetValue(file, set, 0, 0, key);
          const std::uint32_t mapped = Renumbered(n);
          // Written only when the number changed, so settings of unaffected items are not touched.
          // A key at 0 maps to 0 and is skipped the same way.
          if (mapped != n) Style_SetValue(file, set, 0, 0, key, mapped, 0);
        }
      }
      if (Style_GetValue(file, set, 0, 0, kStyleKeyStoredPositions) != 0)
        BoxPos_RemapList(file, set);
      for (StyleKey key : {kStyleKeyGroup61, kStyleKeyGroup}) {
        const std::uint32_t group = Style_GetValue(file, set, 0, 0, key);
        // Only the people merged away change: the group keeps everyone else.
        if (group >= kStyleFirstStoredGroup) Group_RenumberMembers(file, group);
      }
    }
    // One write for the book, whatever number of its items followed.
    if (changed) ChainList_Store(file, items);
  }
}

void Book_UpgradeTreeItems(FamilyFile* file) {
  // The upgrade writes settings, so a null or read-only file is left before anything is loaded.
  if (file == nullptr || DB_IsReadOnly(file)) return;
  struct Upgrade {
    StyleKey from;
    StyleKey to[3];
  };
  // Each older key feeds three newer ones: a value of 3 under 0x5000 is written to 0x6F000,
  // 0x70800 and 0x72000.
  static constexpr Upgrade kUpgrades[] = {
      {0x10000, {0x77000, 0x77800, 0x78000}},
      {0x5000, {0x6F000, 0x70800, 0x72000}},
      {0xB000, {0x6F800, 0x71000, 0x72800}},
      {0x10800, {0x70000, 0x71800, 0x73000}},
  };
  for (std::uint32_t book : Book_AllSound(file)) {
    const ChainListImage items = ChainList_Load(file, Book_GetOutline(file, book));
    for (std::uint16_t slot : items.order) {
      const std::uint16_t type = items.Word(slot);
      const StyleSet set = items.Value(slot);
      if ((type != kBookItemStdAncTree && type != kBookItemStdDesTree) || set == 0) continue;
      for (const Upgrade& u : kUpgrades) {
        const std::uint32_t value = Style_GetValue(file, set, 0, 0, u.from);
        // A 0 in the older key carries nothing over, so the newer keys keep what they hold.
        if (value == 0) continue;
        for (StyleKey to : u.to) {
          // Equal values are not written again, so a second run over an upgraded file makes no
          // changes.
          if (Style_GetValue(file, set, 0, 0, to) != value) {
            Style_SetValue(file, set, 0, 0, to, value, 0);
          }
        }
      }
    }
  }
}
