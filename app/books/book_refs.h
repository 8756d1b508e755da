// Page references of a book: while the items of a book are laid out off screen, every chart and
// report view that renders one reports which individuals it places on which of its pages. The
// collector (one per program) keeps them per outline position and page; the committed index
// turns them into numbered entries chained in 1,024 buckets by the individual's low ten bits and
// a name-ordered list of the individuals, for the book's index and the published name list. The
// header and footer fields of a book page are written here too.
//
// Arrays grow in steps of 32: asked to hold n elements an array's capacity becomes n rounded down
// to a multiple of 32, plus 32. Memory that cannot be had raises 406 and leaves the array that
// could not grow empty; the committed index is then released whole.
#pragma once

#include <cstdint>
#include <string>

#include "app/views/window/view_state.h"

struct FamilyFile;

constexpr std::uint32_t kBookRefBuckets = 1024;
constexpr std::uint32_t kBookRefStep = 32;

// Header and footer field kinds (the book's keys 0x5F000 and 0x5F800).
constexpr std::uint32_t kBookFieldEmpty = 0;
constexpr std::uint32_t kBookFieldTitle = 1;
constexpr std::uint32_t kBookFieldTitleChapter = 2;
constexpr std::uint32_t kBookFieldChapter = 3;
constexpr std::uint32_t kBookFieldChapterPage = 4;
constexpr std::uint32_t kBookFieldPage = 5;

// The capacity an array asked to hold n elements grows to.
std::uint32_t BookRef_Capacity(std::uint32_t n);

// A new empty collector for the file (any earlier one is discarded).
void BookRef_New(FamilyFile* file);
// Resets and frees everything (program shutdown).
void BookRef_Free();
// Forgets file and book, the collected pages and the committed index.
void BookRef_Reset();
// The same when the collector holds references of this file (the file closes).
void BookRef_ForgetFile(FamilyFile* file);
// Takes the collector for file and book: false when it already belonged to them (kept), else
// reset and taken, true when it had belonged to another book.
bool BookRef_Select(FamilyFile* file, std::uint32_t book);
// Whether the collector holds the references of the file's book: its items were laid out.
bool BookRef_IsFor(FamilyFile* file, std::uint32_t book);
// The view renders a book item off screen and is neither the book index nor the contents.
bool BookRef_IsActive(const ViewState* view);
// Before the view lays out its item: the item's earlier references are cleared.
void BookRef_BeginItem(ViewState* view);
// Records n individuals on a page of the view's item (page 0 counts as 1); the page's new count,
// 0 when the view is not collecting.
std::uint32_t BookRef_Add(ViewState* view, std::uint32_t page, const std::uint32_t* individuals,
                          std::uint32_t n);
void BookRef_NoOp(ViewState* view);
// The references recorded for an item (all pages); with mark, each referenced individual gets
// the IND_TEMP_1 mark. 0 when the collector belongs to another file or book.
std::uint32_t BookRef_ItemRefCount(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                                   bool mark);
// The references of an item at an outline position on one page, in recording order (tests and
// the published name list).
std::uint32_t BookRef_PageRefs(std::uint32_t position, std::uint32_t page,
                               const std::uint32_t** individuals);

// ---- The committed index.
void BookRef_Commit(FamilyFile* file, std::uint32_t book);
// Frees the marked-name list and clears the marks.
void BookRef_End(FamilyFile* file);
std::uint32_t BookRef_Total();
std::uint32_t BookRef_NameCount(FamilyFile* file, std::uint32_t book);
// The individual at a position of the name list, its row's also-known-as flag and its first
// reference entry (0 when none).
std::uint32_t BookRef_FirstOf(FamilyFile* file, std::uint32_t book, std::uint32_t position,
                              std::uint32_t* entry, bool* aka);
// The first entry of an individual (0 when none), and the next one after an entry; with any
// false the next that differs in item or page.
std::uint32_t BookRef_FirstEntry(std::uint32_t individual);
std::uint32_t BookRef_NextOf(FamilyFile* file, std::uint32_t book, std::uint32_t entry, bool any);
std::uint32_t BookRef_EntryIndividual(std::uint32_t entry);
std::uint16_t BookRef_EntryItem(FamilyFile* file, std::uint32_t book, std::uint32_t entry);
std::uint32_t BookRef_EntryPage(FamilyFile* file, std::uint32_t book, std::uint32_t entry);
// The entry's book page and whether it is roman.
std::uint32_t BookRef_PageOf(FamilyFile* file, std::uint32_t book, std::uint32_t entry,
                             bool* roman);

// The text of a header or footer field on a page within an item (kinds above 5 give the title;
// at most 321 characters, name parts at most 128).
std::string BookHeader_FieldText(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                                 std::uint32_t page, std::uint32_t kind);
