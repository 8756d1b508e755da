#include "app/books/book_copy.h"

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
#include "app/views/box_positions.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

// The orphan owner of the copy run under way, in its destination file.
FamilyFile* g_orphan_file = nullptr;
std::uint32_t g_orphan = 0;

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
  const std::uint32_t mapped = DB_MapIndividual(source, n, dest, 1);
  return mapped != 0 ? mapped : OrphanOwner(dest);
}

// Within one file after a renumbering: the new number, or the number itself when it was not
// renumbered.
std::uint32_t Renumbered(std::uint32_t n) {
  const std::uint32_t mapped = n != 0 ? MapCache_Get(n) : 0;
  return mapped != 0 ? mapped : n;
}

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
  std::vector<StyleKey> keys = {kKeyRefA, kKeyRefB};
  if (Style_GetValue(source, from, 0, 0, kStyleKeyIndUsed) != 0) {
    keys.push_back(kStyleKeyIndA);
    keys.push_back(kStyleKeyIndB);
  }
  for (StyleKey key : keys) {
    const std::uint32_t n = Style_GetValue(source, from, 0, 0, key);
    if (n == 0) continue;
    Style_SetValue(dest, to, 0, 0, key, MapOrOrphan(source, n, dest), 0);
  }
}

void StorePictureList(FamilyFile* dest, StyleSet set, const std::vector<unsigned char>& bytes) {
  std::uint32_t chain = 0;
  const auto length = static_cast<std::uint32_t>(bytes.size());
  Chain_Write(dest, &chain, bytes.data(), 0, length, length, kStyleChainCode, 0);
  Style_SetValue(dest, set, 0, 0, kKeyPictureRefs, chain, 1);
}

void SetFileId(unsigned char* entry, FileId id) {
  Le_Put16(entry, kPicRefFileIdHigh, static_cast<std::uint16_t>(id >> 32));
  Le_Put32(entry, kPicRefFileIdLow, static_cast<std::uint32_t>(id));
}

}  // namespace

void Book_ResetOrphanOwner() {
  g_orphan_file = nullptr;
  g_orphan = 0;
}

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

std::uint16_t BookItem_TypeForVersion(std::uint16_t type, int version) {
  if ((type == kBookItemIndNote || type == kBookItemMrgNote) && version < 36) return kBookItemText;
  return type;
}

void BookItem_RemapPictureRefs(FamilyFile* source, std::uint32_t /*book*/, std::uint16_t /*slot*/,
                               const unsigned char* buffer, std::uint32_t size,
                               std::uint32_t dest_book, std::uint16_t dest_slot, FamilyFile* dest,
                               int remap) {
  const bool across = source != dest;
  const std::uint32_t count = BookItem_PictureRefsUsable(buffer, size);
  if (count == 0 && across) return;
  if (!across && remap == 0) return;
  std::vector<unsigned char> bytes(buffer, buffer + kPicRefEntries + count * kPicRefEntrySize);
  Le_Put32(bytes.data(), kPicRefCount, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    unsigned char* entry = bytes.data() + kPicRefEntries + i * kPicRefEntrySize;
    const std::uint32_t a = Le_Get32(entry, kPicRefAttachment);
    const std::uint32_t owner = Le_Get32(entry, kPicRefOwner);
    if (a == 0) {
      SetFileId(entry, 0);
      continue;
    }
    if (!across) {
      // Renumbered in place: records the merge left alone keep their numbers.
      const std::uint32_t new_a = RenumberedKind(a, kMapCacheAttachments);
      Le_Put32(entry, kPicRefOwner, Renumbered(owner));
      Le_Put32(entry, kPicRefAttachment, new_a);
      SetFileId(entry, Attch_IsAttch(dest, new_a) ? Attch_GetObj(dest, new_a, ATTCH_OBJ) : 0);
      continue;
    }
    Le_Put32(entry, kPicRefOwner, MapOrOrphan(source, owner, dest));
    const std::uint32_t new_a = MapCache_GetKind(a, kMapCacheAttachments);
    Le_Put32(entry, kPicRefAttachment, new_a);
    SetFileId(entry,
              new_a != 0 && Attch_IsAttch(dest, new_a) ? Attch_GetObj(dest, new_a, ATTCH_OBJ) : 0);
  }
  StorePictureList(dest, Book_GetItemRecord(dest, dest_book, dest_slot), bytes);
}

std::uint16_t Book_CopyItem(FamilyFile* source, std::uint32_t source_book, std::uint16_t slot,
                            std::uint32_t dest_book, std::uint16_t before_slot, FamilyFile* dest,
                            int version) {
  const std::uint32_t outline = Book_GetOutline(dest, dest_book);
  const std::uint16_t copy = ChainList_Insert(dest, outline, 0, 0xFFFF, nullptr, before_slot);
  if (copy == kChainListNone) Error(kErrOutlineFull, 0);

  char name[kBookTextSize];
  Book_GetItemName(source, source_book, slot, name, sizeof name);
  std::string new_name = name;
  const std::vector<std::uint32_t> dest_books = Book_All(dest);
  if (!dest_books.empty() && dest_books.front() == dest_book) {
    new_name = Book_UniqueName(new_name, [&](const std::string& candidate) {
      // The new entry has no name yet, so it never counts against itself.
      return !Book_IsItemNameFree(dest, dest_book, candidate.c_str());
    });
  }
  Book_SetItemName(dest, dest_book, copy, new_name.c_str());
  Book_SetItemDepth(dest, dest_book, copy, Book_GetItemDepth(source, source_book, slot));
  Book_SetItemPageCount(dest, dest_book, copy, Book_GetItemPageCount(source, source_book, slot));

  std::uint32_t companion = 0;
  const std::uint32_t individual = Book_GetItemRef(source, source_book, slot, &companion);
  const StyleSet from = Book_GetItemRecord(source, source_book, slot);
  const StyleSet to = from != 0 ? Style_CopySet(source, from, dest) : 0;
  Book_SetItemField(dest, dest_book, copy, to);
  Book_SetItemFirstPage(dest, dest_book, copy, Book_GetItemFirstPage(source, source_book, slot));
  const std::uint16_t type = Book_GetItemType(source, source_book, slot);
  Book_SetItemType(dest, dest_book, copy, BookItem_TypeForVersion(type, version));

  const std::uint32_t text = Style_GetValue(source, from, 0, 0, kKeyItemText);
  // The copied settings still name the source's attachment: the copy gets a text of its own.
  if (to != 0 && Style_GetValue(dest, to, 0, 0, kKeyItemText) != 0) {
    Style_SetValue(dest, to, 0, 0, kKeyItemText, 0, 0);
  }
  if (source == dest) {
    Book_SetItemRef(dest, dest_book, copy, individual, companion);
    if (text != 0 && Attch_IsAttch(source, text) && to != 0) {
      const std::uint32_t owner = individual != 0 ? individual : companion;
      const std::uint32_t note = Notes_Copy(dest, text, owner);
      if (note != 0) {
        Attch_SetFlag(dest, note, ATTCH_STYLE_OWNER, 1);
        Style_SetValue(dest, to, 0, 0, kKeyItemText, note, 0);
      }
    }
    return copy;
  }

  Book_SetItemRef(dest, dest_book, copy, MapOrOrphan(source, individual, dest),
                  CompanionInto(source, companion, dest));
  if (to != 0) RewriteIndividualKeys(source, from, dest, to);
  if (text != 0 && Attch_IsAttch(source, text) && to != 0) {
    std::vector<char> buffer(kNoteMaxChars + 1);
    BookItem_GetText(source, source_book, slot, buffer.data(), buffer.size());
    BookItem_SetText(dest, dest_book, copy, buffer.data());
  }
  const std::uint32_t size = BookItem_PictureRefsSize(source, source_book, slot);
  if (to != 0 && Style_GetValue(dest, to, 0, 0, kKeyPictureRefs) != 0) {
    // The copy of the source's list is rewritten below or, when it says nothing, dropped.
    Style_SetValue(dest, to, 0, 0, kKeyPictureRefs, 0, 1);
  }
  if (size > 0 && to != 0) {
    std::vector<unsigned char> refs(size);
    BookItem_ReadPictureRefs(source, source_book, slot, refs.data(), size);
    BookItem_RemapPictureRefs(source, source_book, slot, refs.data(), size, dest_book, copy, dest,
                              0);
  }
  return copy;
}

std::uint32_t Book_CopyBook(FamilyFile* source, std::uint32_t source_book, const char* title,
                            FamilyFile* dest, std::uint32_t dest_book, int version) {
  if (dest_book == 0) dest_book = Book_New(dest, kBooksRootRecord, title);
  char author[kBookTextSize];
  Book_SetText2(dest, dest_book, Book_GetText2(source, source_book, author, sizeof author));
  const StyleSet settings = Book_GetSettings(source, source_book);
  if (settings != 0) {
    const StyleSet copy = Style_CopySet(source, settings, dest);
    unsigned char* record = Block_Get(dest, dest_book, 1);
    StyleSet old = Le_Get32(record, kBookSettings);
    Le_Put32(record, kBookSettings, copy);
    Style_FreeSet(dest, &old);
  }
  std::uint32_t flags2 = 0;
  const std::uint32_t flags = Book_GetFlags(dest, dest_book, &flags2);
  Book_SetFlags(dest, dest_book,
                (flags & 0xFFFF0000u) | (Book_GetFlags(source, source_book, nullptr) & 0xFFFFu),
                flags2);
  const ChainListImage items = ChainList_Load(source, Book_GetOutline(source, source_book));
  for (std::uint16_t slot : items.order) {
    if (!BookItem_FitsVersion(items.Word(slot), version)) continue;
    Book_CopyItem(source, source_book, slot, dest_book, kNoSlot, dest, version);
  }
  return dest_book;
}

void Book_MergeFromFile(FamilyFile* source, FamilyFile* dest, int version) {
  Book_ResetOrphanOwner();
  const std::uint32_t dest_count = Book_Count(dest);
  const std::vector<std::uint32_t> books = Book_All(source);
  for (std::uint32_t j = 0; j < books.size(); ++j) {
    char title[kBookTextSize];
    Book_GetTitle(source, books[j], title, sizeof title);
    if (j == 0) {
      std::vector<std::uint32_t> dest_books = Book_All(dest);
      if (dest_books.empty()) {
        Book_New(dest, kBooksRootRecord, "");
        dest_books = Book_All(dest);
      }
      const ChainListImage items = ChainList_Load(source, Book_GetOutline(source, books[0]));
      for (std::uint16_t slot : items.order) {
        if (!BookItem_FitsVersion(items.Word(slot), version)) continue;
        Book_CopyItem(source, books[0], slot, dest_books.front(), kNoSlot, dest, version);
      }
      continue;
    }
    std::string unique = title;
    if (dest_count > 1) {
      const std::vector<std::uint32_t> earlier = Book_All(dest);
      unique = Book_UniqueName(unique, [&](const std::string& candidate) {
        char existing[kBookTextSize];
        for (std::size_t k = 1; k < earlier.size(); ++k) {
          if (Book_TitlesEqual(Book_GetTitle(dest, earlier[k], existing, sizeof existing),
                               candidate.c_str(), true)) {
            return true;
          }
        }
        return false;
      });
    }
    Book_CopyBook(source, books[j], unique.c_str(), dest, 0, version);
  }
}

void Book_RemapAllItems(FamilyFile* file) {
  for (std::uint32_t book : Book_All(file)) {
    const ChainListImage items = ChainList_Load(file, Book_GetOutline(file, book));
    for (std::uint16_t slot : items.order) {
      const unsigned char* data = items.Data(slot);
      const std::uint32_t individual = Le_Get32(data, kItemIndividual);
      const std::uint32_t companion = Le_Get32(data, kItemCompanion);
      const std::uint32_t new_individual = Renumbered(individual);
      const std::uint32_t new_companion = RenumberedKind(companion, kMapCacheMarriages);
      const StyleSet set = items.Value(slot);
      if (new_individual != individual || new_companion != companion) {
        Book_SetItemRef(file, book, slot, new_individual, new_companion);
        const std::uint32_t size = BookItem_PictureRefsSize(file, book, slot);
        if (size > 0) {
          std::vector<unsigned char> refs(size);
          BookItem_ReadPictureRefs(file, book, slot, refs.data(), size);
          BookItem_RemapPictureRefs(file, book, slot, refs.data(), size, book, slot, file, 1);
        }
      }
      if (set == 0) continue;
      if (Style_GetValue(file, set, 0, 0, kStyleKeyIndUsed) != 0) {
        for (StyleKey key : {kStyleKeyIndA, kStyleKeyIndB}) {
          const std::uint32_t n = Style_GetValue(file, set, 0, 0, key);
          const std::uint32_t mapped = Renumbered(n);
          if (mapped != n) Style_SetValue(file, set, 0, 0, key, mapped, 0);
        }
      }
      if (Style_GetValue(file, set, 0, 0, kStyleKeyListA) != 0) BoxPos_RemapList(file, set);
      for (StyleKey key : {kStyleKeyGroup61, kStyleKeyGroup}) {
        const std::uint32_t group = Style_GetValue(file, set, 0, 0, key);
        if (group >= kStyleFirstStoredGroup) Group_RemapMembers(file, group);
      }
    }
  }
}

void Book_UpgradeTreeItems(FamilyFile* file) {
  if (file == nullptr || DB_IsReadOnly(file)) return;
  struct Upgrade {
    StyleKey from;
    StyleKey to[3];
  };
  static constexpr Upgrade kUpgrades[] = {
      {0x10000, {0x77000, 0x77800, 0x78000}},
      {0x5000, {0x6F000, 0x70800, 0x72000}},
      {0xB000, {0x6F800, 0x71000, 0x72800}},
      {0x10800, {0x70000, 0x71800, 0x73000}},
  };
  for (std::uint32_t book : Book_All(file)) {
    const ChainListImage items = ChainList_Load(file, Book_GetOutline(file, book));
    for (std::uint16_t slot : items.order) {
      const std::uint16_t type = items.Word(slot);
      const StyleSet set = items.Value(slot);
      if ((type != kBookItemStdAncTree && type != kBookItemStdDesTree) || set == 0) continue;
      for (const Upgrade& u : kUpgrades) {
        const std::uint32_t value = Style_GetValue(file, set, 0, 0, u.from);
        if (value == 0) continue;
        for (StyleKey to : u.to) Style_SetValue(file, set, 0, 0, to, value, 0);
      }
    }
  }
}
