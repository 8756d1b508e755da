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

#include "wrapper/date_packed.h"

struct CheckContext;
struct CitationScratch;
struct FamilyFile;
struct FmtRecord;
struct SearchContext;
struct StyleCheck;
class MasterSourceTree;

struct DataHooks {
  // ---- The exchange files (exchange-format facts in the label lists).
  // Row t of the table of exchange-format facts: its tag id, its name (string 11500 + tag) and
  // its stored form, 0 past the last row. Empty: no exchange-format facts take part in the
  // stored and display forms of labels.
  unsigned (*GedFact_TagId)(int row) = nullptr;
  int (*GedFact_Name)(int row, char* buffer, std::size_t size) = nullptr;
  int (*GedFact_DisplayName)(int row, char* buffer, std::size_t size) = nullptr;
  // The exchange-format vocabulary: a tag inside an individual record (its alias or itself, 0
  // when not there) and the tag classes 1, 9 and 14. Empty: the exchange-format facts a new
  // file's labels take all go to the individual list with no flags.
  unsigned (*GedTag_InTree)(unsigned tag) = nullptr;
  int (*GedTag_InClass1)(unsigned tag) = nullptr;
  int (*GedTag_InClass9)(unsigned tag) = nullptr;
  int (*GedTag_InClass14)(unsigned tag) = nullptr;

  // ---- Sources (master-source images, citation text forms).
  // The file checker's check of a master source's image chain; false when it failed (reported
  // through the context). Empty: an image chain passes.
  bool (*SrcImages_Check)(FamilyFile* file, std::uint32_t source, std::uint32_t chain,
                          CheckContext* context) = nullptr;
  // Citation n (from 1) of a fact value as its footnote text in a field-text format. Empty: no
  // text.
  void (*Citation_Text)(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
                        std::uint32_t n, std::uint32_t value_index, std::uint32_t format, char* out,
                        std::size_t size) = nullptr;
  // The citations of a value typed as text in an entry field (fact entry), and the citations of
  // a marriage field written from the compact text of the file fixer. Empty: the text is not
  // taken (fact entry answers 0) and the citations stay as they are.
  void (*Citation_SetFromText)(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
                               std::uint16_t value_index, const char16_t* text) = nullptr;
  void (*Citation_ReplaceMrg)(FamilyFile* file, std::uint32_t marriage, unsigned code,
                              const char16_t* text) = nullptr;

  // ---- Reports (sentence names) and places.
  // The name of `person` as a report sentence writes it, from the prepared format record.
  // Empty: the stored name in the format record's name format.
  void (*Name_Sentence)(FamilyFile* file, std::uint32_t person, std::uint32_t marriage,
                        unsigned code, const FmtRecord* record, std::uint32_t value_index,
                        char* out, std::size_t size) = nullptr;
  // A place written the way the file's place format asks, in place. Empty: unchanged.
  void (*Place_Normalize)(char* text, std::size_t size, std::uint32_t format) = nullptr;

  // ---- The Family Page's lifespan rules.
  // 1 when, by the lifespan rules, the individual may still be living at today. Empty: living
  // unless born more than kDefaultLifespanYears (privacy.h) before today's year, or with no
  // birth year.
  int (*DateEst_MayBeLiving)(FamilyFile* file, std::uint32_t individual,
                             PackedDate today) = nullptr;

  // ---- Kithseek (the relationship cache).
  // A deleted individual leaves the cache's match flags. Empty: nothing to clear.
  void (*KsFile_ClearMatchFlags)(FamilyFile* file, std::uint32_t id) = nullptr;

  // ---- The find dialog's state and the pedigree walk (the shell's find).
  // The search context's current records follow, and it hears of a deleted individual. Empty:
  // nothing is told.
  void (*FindDlg_SetCurrent)(SearchContext* context, std::uint32_t ind,
                             std::uint32_t mrg) = nullptr;
  void (*FindDlg_OnRecordDeleted)(SearchContext* context, std::uint32_t ind) = nullptr;
  // True when the pedigree walk from a reaches b. Empty: a walk over ancestors and descendants.
  bool (*PedWalk_Reaches)(FamilyFile* file, SearchContext* context, std::uint32_t a,
                          std::uint32_t b) = nullptr;
  // Whether the name (IND_NAME) or alias (IND_AKA) of an individual is what the file's current
  // name search found: 1 it is, 0 it is not, -1 no name search runs on the file. The indexes'
  // marked lists leave out the entry of a found individual whose other name was the match.
  // Empty: -1.
  int (*Search_MatchRecord)(FamilyFile* file, std::uint32_t id, unsigned name_field) = nullptr;

  // ---- Copying whole files (books, Kithseek, preferences' label flags).
  // Resets the target's fact-label flags before a copy. Empty: nothing.
  void (*Prefs_ResetFieldFlags)(FamilyFile* target, int target_exists) = nullptr;
  // File-level data after the individuals: the Kithseek report, the books, with prefs_styles the
  // preference record and the style sets, the checks an older version needs. Empty: nothing.
  void (*CopyFileData)(FamilyFile* source, FamilyFile* target, int target_exists, int prefs_styles,
                       int version) = nullptr;

  // ---- Copies into older formats (the moved-fact table).
  // Where the current format keeps a fixed fact of a format of version 29 or below: its field
  // code and value index. Empty: where it stands.
  void (*Fact_MovedFact)(FamilyFile* file, unsigned code, unsigned* moved_code,
                         int* index) = nullptr;

  // ---- Fault injection (the tests' hit counters).
  // 1 when the watch fires. Empty: never.
  int (*HitCount_Hit)(int watch_id) = nullptr;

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
