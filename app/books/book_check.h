// The books' checks: the integrity check that the file checker's property-set pass runs at its
// end, the check of the stored box and picture positions of box-tree items, and the lookup of
// the item that uses a property set (so that a replaced set is handed to its item).
//
// Messages (each line "%lu\t%lu\t", the record label "Book n", then the text):
//   20501 "Books not initialized, no Saved View Book"
//   20502 "Book list corrupt"                                 repair: the books reachable kept
//   20503 "Book %lu record is not a book (block %lu)"         repair: the entry dropped
//   20511 "Book %lu with llegal starting page: %lu"          repair: starting page 1
//   20521 "Book Line %lu corrupt"                             repair: the title or author cleared
//   20525 "Corrupt outline in Book: %lu"                      repair: the items reachable kept
//   20541 "Illegal BOOKITEMTYPE Book: %lu, Item: %lu, type: %lu"
//   20541 "Corrupt PICDELTACHAIN in Book: %lu, Item: %lu, type: %lu"  repair: list dropped
//   20541 "Corrupt BOXDELTACHAIN in Book: %lu, Item: %lu, type: %lu"  repair: list dropped
//   20545 "Corrupt picture list in Book: %lu, Item: %lu, count: %lu"  repair: list dropped
//   20551 "Illegal depth Book: %lu, Item: %lu, Depth: %lu"    repair: depth 1
//   20551 "Illegal Book IND: %lu, Item: %lu, IND: %lu"        repair: no individual
// Chain findings of titles and authors come from the chain check at base 20530.
// Repairs are made only when the check asks for them; the rest of a book stays.
#pragma once

#include <cstdint>

struct FamilyFile;
struct StyleCheck;

constexpr std::uint32_t kBookCheckNoBooks = 20501;
constexpr std::uint32_t kBookCheckList = 20502;
constexpr std::uint32_t kBookCheckNotBook = 20503;
constexpr std::uint32_t kBookCheckStartPage = 20511;
constexpr std::uint32_t kBookCheckLine = 20521;
constexpr std::uint32_t kBookCheckOutline = 20525;
constexpr std::uint32_t kBookCheckChainBase = 20530;
constexpr std::uint32_t kBookCheckItem = 20541;
constexpr std::uint32_t kBookCheckPictures = 20545;
constexpr std::uint32_t kBookCheckRef = 20551;

// The number of books.
std::uint32_t Book_CheckIntegrity(StyleCheck* check);
// True when any box-tree item has stored positions. With repair or force, lists that fail
// their check, are shared with an item seen before, or (force) all of them, are cleared.
bool Book_CheckBoxPositions(FamilyFile* file, int repair, int force);
// The first item whose settings are set: its book and position.
bool Book_FindItemSet(FamilyFile* file, std::uint32_t set, std::uint32_t* book,
                      std::uint32_t* position);
void Book_SetItemSet(FamilyFile* file, std::uint32_t book, std::uint32_t position,
                     std::uint32_t set);
