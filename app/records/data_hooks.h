// The data layer's upward seams: what records and names ask of subsystems above them or not
// built yet. Everything the data layer asks of itself or of the layers below it is a direct
// call; only the entries here stay open. Each entry names the subsystem that fills it at its own
// start-up, and what the data layer does while the entry is empty (its neutral answer), so that
// the data layer works on its own and a test sets just the entry it needs (for a stand-in it
// overrides the entry and restores it afterwards).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wrapper/date_packed.h"

struct CheckContext;
struct FamilyFile;
struct FmtRecord;
struct SearchContext;

struct DataHooks {
  // ---- The exchange files (exchange-format facts in the label lists).
  // Row t of the table of exchange-format facts: its tag id, its name (string 11500 + tag) and
  // its stored form, 0 past the last row. Empty: no exchange-format facts take part in the
  // stored and display forms of labels.
  unsigned (*GedFact_TagId)(int row) = nullptr;
  int (*GedFact_Name)(int row, char* buffer, std::size_t size) = nullptr;
  int (*GedFact_DisplayName)(int row, char* buffer, std::size_t size) = nullptr;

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
};

DataHooks& Data_Hooks();
