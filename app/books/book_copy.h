// Books moving between family files and following renumbered records: an item or a whole book
// copied into another file (or within one), every book of another file brought in, the
// references of all items renumbered after a merge, and the tree items' settings upgraded at
// every open.
//
// References held by an item follow the records into the destination: its individual
// (DB_MapIndividual) and companion marriage (the marriage map), the individuals named in its
// settings (keys 0x52800 and 0x53000 when 0x53800 is set, keys 0x7E800 and 0x7F000, the box
// lists and individual groups), its text (a new note in the destination) and its picture
// references (the attachment map). An individual that does not exist in the destination is
// replaced by the orphan owner: one individual number per copy run, made on first need by
// creating an individual and deleting it at once, so that it names a deleted record. Companions
// and attachments that do not map become none. Nothing ever points at a wrong record.
//
// Version gate: copying into a file of an older version skips the types it cannot hold (39 and
// 40 need version 31, 41 needs 32, 42 needs 35) and writes note items (43, 44) as text items
// below 36.
#pragma once

#include <cstdint>
#include <string>

struct FamilyFile;

constexpr int kCurrentBookVersion = 36;
// Room for an item name or a book title with its terminator.
constexpr std::size_t kBookNameRoom = 129;

// False when a file of this version cannot hold the type.
bool BookItem_FitsVersion(std::uint16_t type, int version);
// The type an item is written as in a file of this version.
std::uint16_t BookItem_TypeForVersion(std::uint16_t type, int version);
// The name itself when taken answers false for it, else the name followed by " (n)" for the
// first n = 2, 3, ... taken refuses, the name cut so that both fit kBookNameRoom.
template <typename Taken>
std::string Book_UniqueName(const std::string& name, Taken taken);

// A copy of the item before before_slot (0xFFFF appends) of dest_book; its slot. 500 when the
// destination outline is full.
std::uint16_t Book_CopyItem(FamilyFile* source, std::uint32_t source_book, std::uint16_t slot,
                            std::uint32_t dest_book, std::uint16_t before_slot, FamilyFile* dest,
                            int version);
// A copy of a book (dest_book 0: a new book titled title); the destination book.
std::uint32_t Book_CopyBook(FamilyFile* source, std::uint32_t source_book, const char* title,
                            FamilyFile* dest, std::uint32_t dest_book, int version);
// Every book of source into dest: the saved views into dest's saved-view book, the other books
// as new books, their titles made unique among dest's books with " (n)".
void Book_MergeFromFile(FamilyFile* source, FamilyFile* dest, int version);
// Rewrites the item's picture reference list (buffer, size bytes) for the destination item.
// Across files every entry follows the maps; with remap set in one file the entries follow the
// renumbering and entries of records that were not renumbered stay as they are.
void BookItem_RemapPictureRefs(FamilyFile* source, std::uint32_t book, std::uint16_t slot,
                               const unsigned char* buffer, std::uint32_t size,
                               std::uint32_t dest_book, std::uint16_t dest_slot, FamilyFile* dest,
                               int remap);
// After a merge renumbered records (the map caches): every item of every book follows. Books the
// checker would report as damaged are left for it.
void Book_RemapAllItems(FamilyFile* file);
// The name the file merge knows it by.
inline void Book_WalkAllItems(FamilyFile* file) { Book_RemapAllItems(file); }
// The older keys of tree items copied into their newer keys (the store runs it when it opens a
// file of a version that kept only the older keys); not in a read-only file.
void Book_UpgradeTreeItems(FamilyFile* file);
// Starts a copy run: no orphan owner yet.
void Book_ResetOrphanOwner();

template <typename Taken>
std::string Book_UniqueName(const std::string& name, Taken taken) {
  const std::string cut_name = name.substr(0, kBookNameRoom - 1);
  if (!taken(cut_name)) return cut_name;
  for (unsigned n = 2;; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    const std::string candidate = name.substr(0, kBookNameRoom - 1 - suffix.size()) + suffix;
    if (!taken(candidate)) return candidate;
  }
}
