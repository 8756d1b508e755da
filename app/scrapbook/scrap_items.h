// The album behind a scrapbook: the owner's attachment list (an individual's IND_ATTCHS or a
// marriage's MRG_ATTCHS) read and changed position by position. Position 1 is the note, 2-7 the
// preferred pictures (family group sheets, labels and cards, trees #1-#3, home page), 10 and on
// the items in album order. The view and its dialogs change the list only through here, so that
// an item's owner field always names the record whose list holds it.
#pragma once

#include <cstdint>
#include <vector>

struct FamilyFile;

struct ScrapOwner {
  FamilyFile* file = nullptr;
  bool individual = true;
  std::uint32_t record = 0;

  std::uint32_t Count() const;
  // 0 beyond the count.
  std::uint32_t At(std::uint32_t position) const;
  // Past the count the list is padded with zero entries first.
  void Set(std::uint32_t position, std::uint32_t attachment) const;
  // The whole list, position 1 first, and a run of positions from first written at once: each
  // At or Set walks the list's blocks from the start, so loops over a long album use these.
  std::vector<std::uint32_t> All() const;
  void SetRun(std::uint32_t first, const std::vector<std::uint32_t>& attachments) const;
  // The attachment's owner field names this record.
  void Own(std::uint32_t attachment) const;
};

// The preferred-picture positions and what the item information dialog's check boxes 201-206
// stand for (position = box - 199).
constexpr std::uint32_t kScrapPrefGroupSheet = 2;
constexpr std::uint32_t kScrapPrefLabels = 3;
constexpr std::uint32_t kScrapPrefTree1 = 4;
constexpr std::uint32_t kScrapPrefTree2 = 5;
constexpr std::uint32_t kScrapPrefTree3 = 6;
constexpr std::uint32_t kScrapPrefHomePage = 7;

// The number of album items (count - 9, 0 for a shorter list).
std::uint32_t Scrap_ItemCount(const ScrapOwner& owner);
// Inserts the attachment at position p, shifting the items from p on up by one; owns it.
void Scrap_InsertAt(const ScrapOwner& owner, std::uint32_t attachment, std::uint32_t p);
// The preferred pictures an item stored at a new position p past the end becomes where they are
// empty: p = 10 trees #1, group sheets, labels and the home page; 11 trees #2; 12 trees #3.
void Scrap_SetDefaultPicks(const ScrapOwner& owner, std::uint32_t attachment, std::uint32_t p);
// Places the attachment at position p as an insertion or drop does: the note and preferred
// positions made to exist, a caption-only item already at p filled in place, else inserted with
// its default picks when it lands past the end.
void Scrap_PlaceAt(const ScrapOwner& owner, std::uint32_t attachment, std::uint32_t p);
// A new caption-only item from the information dialog, appended after the last item.
void Scrap_Append(const ScrapOwner& owner, std::uint32_t attachment, std::uint32_t p);
// The first album position holding the attachment, 0 when none.
std::uint32_t Scrap_Find(const ScrapOwner& owner, std::uint32_t attachment);

// Sorts the items by one field (ATTCH_CAPTION, ATTCH_CATEGORY or ATTCH_DATE_ORIGIN); equal
// values keep their album order. An error while the values are read ends the sort before the
// list is written back.
void Scrap_SortItems(const ScrapOwner& owner, std::uint32_t field, bool ascending);
