// The calls the data layer (records and names) makes into subsystems above it that are not
// built yet. This is the layer's one table of seams: everything else in the layer, and
// everything it asks of the store below, is a direct call. Each entry names the subsystem that
// will fill it; until then it is null and the caller does what the entry's comment says
// (absent: ...). The folder README lists the entries with their subsystems, and the debug
// start-up check (Data_Start) reports an entry that is neither filled nor listed as waiting.
//
// Every entry runs on the user-interface thread; it reports failure by raising its numbered
// error. Tests that need a stand-in set one entry through HookOverride (app/store/module_hooks.h),
// which puts the old value back at the end of its scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct FamilyFile;
struct CitationScratch;
struct StyleCheck;
class MasterSourceTree;

struct DataHooks {
  // ---- Source tools (master sources and their image chains).
  // The number of images of an image chain (absent: the 16-bit count at byte 8 of the chain's
  // 10-byte header; 0 for chain 0 or a shorter chain).
  std::uint32_t (*SrcImages_Count)(FamilyFile* file, std::uint32_t chain) = nullptr;
  // Deletes the chain's attachments and frees it, clearing *chain (absent: frees the chain).
  void (*SrcImages_Free)(FamilyFile* file, std::uint32_t* chain) = nullptr;
  // Records new_source as the chain's owner (absent: the 32-bit word at byte 4 of the header).
  void (*SrcImages_Put)(FamilyFile* file, std::uint32_t* chain, std::uint32_t old_source,
                        std::uint32_t new_source) = nullptr;
  // Copies the chain's attachments into the target file (moved within one file, duplicated
  // into another) as a new chain owned by *new_owner (absent: no images are copied; a chain
  // is never shared by two citations).
  void (*SrcImages_Copy)(FamilyFile* file, FamilyFile* target, std::uint32_t* chain,
                         std::uint32_t* new_chain, std::uint32_t* new_owner) = nullptr;
  // The footnote of the citation and master source held in the scratch set, flags as
  // kFootnoteWithText (absent: author, title, publication facts, medium, page and, with the
  // flag, the text, joined by ", ").
  void (*Citation_FormatFootnote)(const CitationScratch& fields, unsigned flags, char16_t* out,
                                  std::size_t capacity) = nullptr;
  // Opens an accessor on the source tree (absent: the list made from the records).
  std::unique_ptr<MasterSourceTree> (*SrcTree_Open)(FamilyFile* file) = nullptr;

  // ---- Books.
  // The books' own check, run at the end of the property-set pass (absent: nothing).
  void (*Book_CheckIntegrity)(StyleCheck* check) = nullptr;
  // The first book item whose settings are set: true with its book and position (absent: none).
  bool (*Book_FindItemSet)(FamilyFile* file, std::uint32_t set, std::uint32_t* book,
                           std::uint32_t* position) = nullptr;
  void (*Book_SetItemSet)(FamilyFile* file, std::uint32_t book, std::uint32_t position,
                          std::uint32_t set) = nullptr;
  // Checks and repairs the stored box positions of the books' box-tree items (absent: nothing).
  void (*Book_CheckBoxPositions)(FamilyFile* file, int all, int flag) = nullptr;

  // ---- Box trees.
  // Re-sorts a chart-position list after its individuals were mapped into another file (absent:
  // the list is left in its order).
  void (*BoxPos_Sort)(unsigned char* list, std::uint32_t length) = nullptr;

  // ---- Fast-fill word lists.
  // Copies the fast-fill word lists of one open file into another (absent: nothing).
  void (*FastField_CopyLists)(FamilyFile* source, FamilyFile* target) = nullptr;
};

// The program's one table.
DataHooks& Data_Hooks();
