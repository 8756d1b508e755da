/*
 * Turns album operations into reads and writes on the attachment list of an individual or a
 * marriage. ScrapOwner chooses the record calls by its individual flag and keeps no copy of the
 * list, so the count is read afresh after a change. Placing and appending make the nine leading
 * positions exist and fill empty preferred pictures for an item past the end before they store it.
 * Sorting works on a copy of the list and writes the items back as one run.
 */
#include "app/scrapbook/scrap_items.h"

#include <algorithm>
#include <vector>

#include "app/records/attach_runs.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/records/record_sort.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"

namespace {

// The album's first item follows the note and the preferred pictures.
constexpr std::uint32_t kScrapFirstItem = kAttachFirstScrapbook;

}  // namespace

std::uint32_t ScrapOwner::Count() const {
  if (file == nullptr || record == 0) return 0;
  return individual ? Ind_GetAttachCount(file, record) : Mrg_GetAttachCount(file, record);
}

std::uint32_t ScrapOwner::At(std::uint32_t position) const {
  if (file == nullptr || record == 0 || position == 0) return 0;
  return individual ? Ind_GetAttach(file, record, IND_ATTCHS, position)
                    : Mrg_GetAttach(file, record, MRG_ATTCHS, position);
}

// An attachment of 0 is passed on like any other value, which is how padding entries are written;
// the owner field is left to Own.
void ScrapOwner::Set(std::uint32_t position, std::uint32_t attachment) const {
  if (file == nullptr || record == 0 || position == 0) return;
  if (individual) {
    Ind_SetAttach(file, record, IND_ATTCHS, position, attachment);
  } else {
    Mrg_SetAttach(file, record, MRG_ATTCHS, position, attachment);
  }
}

std::vector<std::uint32_t> ScrapOwner::All() const {
  if (file == nullptr || record == 0) return {};
  return individual ? Ind_GetAttachAll(file, record) : Mrg_GetAttachAll(file, record);
}

void ScrapOwner::SetRun(std::uint32_t first, const std::vector<std::uint32_t>& attachments) const {
  if (file == nullptr || record == 0 || first == 0) return;
  if (individual) {
    Ind_SetAttachRun(file, record, first, attachments);
  } else {
    Mrg_SetAttachRun(file, record, first, attachments);
  }
}

// Writes only the owner field of the chosen kind and leaves the list alone, so callers pair it
// with Set. The record is not tested here: a record of 0 is written as it stands.
void ScrapOwner::Own(std::uint32_t attachment) const {
  if (file == nullptr || attachment == 0) return;
  if (individual) {
    Attch_SetIndOwner(file, attachment, ATTCH_IND_OWNER, record);
  } else {
    Attch_SetMrgOwner(file, attachment, ATTCH_MRG_OWNER, record);
  }
}

std::uint32_t Scrap_ItemCount(const ScrapOwner& owner) {
  const std::uint32_t n = owner.Count();
  // The test keeps the unsigned subtraction from wrapping: 5 entries give 0, 12 give 3.
  return n >= kScrapFirstItem ? n - (kScrapFirstItem - 1) : 0;
}

void Scrap_InsertAt(const ScrapOwner& owner, std::uint32_t attachment, std::uint32_t p) {
  p = std::max(p, kScrapFirstItem);
  const std::uint32_t before = owner.Count();
  // Appended first, so that the list has room; then everything from p on moves up by one.
  owner.Set(std::max(before + 1, kScrapFirstItem), attachment);
  owner.Own(attachment);
  const std::vector<std::uint32_t> list = owner.All();
  const std::uint32_t count = static_cast<std::uint32_t>(list.size());
  // The append has already put the item in place when p is the new last position; a p beyond that
  // leaves the item last, not at p.
  if (p >= count) return;
  // Everything from p on moves up by one, the new item at p, in one write.
  std::vector<std::uint32_t> moved(list.begin() + (p - 1), list.end() - 1);
  moved.insert(moved.begin(), attachment);
  owner.SetRun(p, moved);
}

void Scrap_SetDefaultPicks(const ScrapOwner& owner, std::uint32_t attachment, std::uint32_t p) {
  const auto fill = [&](std::uint32_t position) {
    // A position that already holds a picture keeps it.
    if (owner.At(position) == 0) owner.Set(position, attachment);
  };
  if (p == kScrapFirstItem) {
    for (std::uint32_t position :
         {kScrapPrefTree1, kScrapPrefGroupSheet, kScrapPrefLabels, kScrapPrefHomePage})
      fill(position);
  } else if (p == kScrapFirstItem + 1) {
    fill(kScrapPrefTree2);
  } else if (p == kScrapFirstItem + 2) {
    fill(kScrapPrefTree3);
  }
}

namespace {

// The note and preferred positions exist before the first item is stored.
void pad_to_items(const ScrapOwner& owner, std::uint32_t attachment) {
  while (owner.Count() < kScrapFirstItem - 1) {
    // Each pass writes one zero entry just past the current count, until there are nine.
    owner.Set(owner.Count() + 1, 0);
    owner.Own(attachment);
  }
}

}  // namespace

void Scrap_PlaceAt(const ScrapOwner& owner, std::uint32_t attachment, std::uint32_t p) {
  if (attachment == 0) return;
  p = std::max(p, kScrapFirstItem);
  pad_to_items(owner, attachment);
  // The attachment already stands at p, so it is written in place; an insertion would list it
  // twice.
  if (owner.At(p) == attachment) {
    owner.Set(p, attachment);
    owner.Own(attachment);
    return;
  }
  // Tested before the insertion lengthens the list: with 9 entries and p = 10 the picks are
  // filled, while afterwards the count would be 10 and the test would fail.
  if (owner.Count() < p) Scrap_SetDefaultPicks(owner, attachment, p);
  Scrap_InsertAt(owner, attachment, p);
}

// Here p decides only the default picks; the item itself goes after the last entry, whatever p is.
void Scrap_Append(const ScrapOwner& owner, std::uint32_t attachment, std::uint32_t p) {
  if (attachment == 0) return;
  if (owner.Count() < p) Scrap_SetDefaultPicks(owner, attachment, p);
  pad_to_items(owner, attachment);
  owner.Set(std::max(owner.Count() + 1, kScrapFirstItem), attachment);
  owner.Own(attachment);
}

std::uint32_t Scrap_Find(const ScrapOwner& owner, std::uint32_t attachment) {
  if (attachment == 0) return 0;
  const std::vector<std::uint32_t> list = owner.All();
  // Starting at the first item means that an attachment found only among the preferred pictures
  // gives 0.
  for (std::uint32_t p = kScrapFirstItem; p <= list.size(); ++p) {
    if (list[p - 1] == attachment) return p;
  }
  return 0;
}

namespace {

// The former position travels with its attachment through row_swap, so ties can still be decided
// after rows have moved.
struct SortRow {
  std::uint32_t attachment;
  std::uint32_t former;
};

std::uint32_t row_attachment(void* data, std::uint32_t row) {
  return (*static_cast<std::vector<SortRow>*>(data))[row].attachment;
}

// Equal values keep their album order: the former position decides last.
int row_former(void* data, std::uint32_t a, std::uint32_t b) {
  const auto& rows = *static_cast<std::vector<SortRow>*>(data);
  return rows[a].former < rows[b].former ? -1 : rows[a].former > rows[b].former ? 1 : 0;
}

void row_swap(void* data, std::uint32_t a, std::uint32_t b) {
  auto& rows = *static_cast<std::vector<SortRow>*>(data);
  std::swap(rows[a], rows[b]);
}

}  // namespace

void Scrap_SortItems(const ScrapOwner& owner, std::uint32_t field, bool ascending) {
  const std::vector<std::uint32_t> list = owner.All();
  const std::uint32_t count = static_cast<std::uint32_t>(list.size());
  // Ten entries or fewer hold at most one item, which needs no sorting.
  if (count <= kScrapFirstItem) return;
  std::vector<SortRow> rows;
  rows.reserve(count - kScrapFirstItem + 1);
  // Rows count from 0 and positions from 1: with 12 entries, rows 0 to 2 hold positions 10 to 12.
  for (std::uint32_t p = kScrapFirstItem; p <= count; ++p) rows.push_back({list[p - 1], p});
  SortKey key{};
  key.code = field;
  key.ascending = ascending ? 1 : 0;
  SortSpec spec{};
  spec.data = &rows;
  spec.file = owner.file;
  spec.key_count = 1;
  spec.keys = &key;
  spec.attachment_of = row_attachment;
  spec.final_compare = row_former;
  spec.swap = row_swap;
  Sort_Records(&spec, static_cast<std::uint32_t>(rows.size()));
  std::vector<std::uint32_t> sorted(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) sorted[k] = rows[k].attachment;
  // An order that did not change is not written back. The same attachments stay in the list, so
  // their owner fields need no update.
  if (!std::equal(sorted.begin(), sorted.end(), list.begin() + (kScrapFirstItem - 1)))
    owner.SetRun(kScrapFirstItem, sorted);
}
