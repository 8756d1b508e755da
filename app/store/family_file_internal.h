// The run-time part of a FamilyFile context: the state of the open file that is never written.
// It lives in the context's pinned pool pages after the GENERAL.DB image, so an undo's copy of
// the context pages copies it too; it is therefore trivially copyable, and its pointers own
// nothing an undo or redo could duplicate (see the fields an undo and a redo keep, undo_redo.cpp).
// For the store's own files and the modules that keep per-file state.
#pragma once

#include <cstdint>
#include <type_traits>

#include "app/store/family_file.h"
#include "app/store/general_db.h"

constexpr std::uint32_t kContextPages = 3;
constexpr std::uint32_t kContextBytes = kContextPages * 4096;
constexpr std::uint32_t kRuntimeOffset = 6720;  // first 8-aligned offset after the image

// Flag bits of FamilyFileRuntime::flags.
constexpr std::uint16_t kFlagCommitting = 0x0001;  // a commit writes, or one failed
constexpr std::uint16_t kFlagOpening = 0x0002;     // create or open under way
constexpr std::uint16_t kFlagCommitHeld = 0x0004;  // DB_SetNoUndo
constexpr std::uint16_t kFlagReadOnly = 0x0008;
// The step was undone since the last commit, so the pool may hold a committed copy of a page
// beside its changed one: while this is set, a changed file (mode 1) shows pages as a redone
// one does (the changed or spilled copy wins). Set by an undo, cleared by a completed commit.
constexpr std::uint16_t kFlagUndoneSinceCommit = 0x0010;
// The commit's pre-commit writers are running (they may change pages in any mode).
constexpr std::uint16_t kFlagPreCommit = 0x0020;

constexpr int kMarkPages = 184;

// The state other modules keep per file, named here only by type: the store never looks inside
// it. Each slot says whose it is and which function frees it (all of them run when the file
// closes). Plain pointers keep the struct trivially copyable.
class FactMap;          // app/records/fact_map.h
class FieldNumberMap;   // app/records/fact_map.h
struct GroupState;      // app/records/ind_group.cpp
struct LabelCache;      // app/records/fact_labels.cpp
struct ObjectMapEntry;  // app/store/attachment.cpp
struct PedVisitHash;    // app/trees/pedigree/relatives_internal.h
struct SpillMap;        // app/store/spill.cpp
// Owned by subsystems that are not built yet; nothing defines them so far.
struct KsList;   // the Kithseek list of the file
struct KsCache;  // the Kithseek report's cache
struct KeptStreams;  // streams kept for the undo of the step under way (stream_undo.cpp)

struct FamilyFileRuntime {
  // The storage and its streams: the store's (family_file.cpp), released by CloseFile.
  IStorage* root;
  IStream* streams[kStreamKinds];
  // Copies of the loaded property-set records, one per depth: the property sets'
  // (app/names/style_set.cpp), Huge_Alloc blocks freed by Style_FlushCache.
  unsigned char* style_cache[3];
  // Cursors of the name and birth-date indexes (app/records/index_tree.cpp), whose marked
  // lists are freed by IndexTree_FreeLists.
  std::uint8_t name_cursor[32];
  std::uint8_t birth_cursor[32];
  // Mark bitmap: count of set bits, cursor (rank, word, bit) and the page table.
  std::uint32_t mark_count;
  std::int32_t mark_rank;
  std::uint32_t mark_word;  // 0xFFFFFFFF: the cursor is unset
  std::int16_t mark_bit;
  std::int16_t mark_pages[kMarkPages];
  // The pedigree walk's visit hash (app/trees/pedigree/relatives.cpp), freed by
  // PedWalk_FreeHash.
  PedVisitHash* pedwalk_hash;
  // The object map of a record copy: the attachments' (attachment.cpp), a malloc'd array freed
  // by CopyRec_EndObjects.
  ObjectMapEntry* append_map;
  std::uint32_t append_count;
  std::uint32_t append_offset;
  std::uint64_t file_size;
  std::uint32_t spill_count;
  SpillMap* spill_map;  // the spill's slots by page (spill.cpp), freed by Txn_ForgetSpill
  std::uint32_t mode;
  std::uint16_t flags;
  std::uint16_t drive;
  std::uint32_t block_compressed;  // bit 0: the storage sits on the block-compressed layer
  ILockBytes* lock_bytes;          // the store's (family_file.cpp), released by CloseStorage
  // The individual groups' state (app/records/ind_group.cpp), freed by FreeState.
  GroupState* group_state;
  std::uint32_t deleted_head;
  std::uint32_t block_hint;
  KsList* ks_list;  // Kithseek's, freed by KsList_ClearFileBuffer
  // The work buffers: the store's (family_file.cpp), Huge_Alloc blocks freed by
  // FreeWorkBuffers.
  unsigned char* work[2];
  std::uint32_t work_counters[2][2];
  // The fact numbering's maps (app/records/fact_map.cpp), freed by DeleteMaps.
  FactMap* fact_map;
  FieldNumberMap* field_number_map;
  // The fact labels' cache (app/records/fact_labels.cpp), a Huge_Alloc block freed by
  // FactLabel_CacheFree.
  LabelCache* fact_label_cache;
  KsCache* ks_cache;  // Kithseek's, freed by KsFile_FreeCache
  KeptStreams* kept_streams;  // freed by Stream_DropKept at each commit and at the close
  std::int32_t strings_match;
  // The texts are the store's, copies freed by Runtime_FreeText (the object copy file's path by
  // DeleteTemp in object_store.cpp, the others when the file closes, family_file.cpp).
  char* object_temp_path;
  std::uint8_t object_temp_id[6];
  char* secondary_path;   // set on a secondary scratch file's own context
  std::int32_t secondary_held;  // with it: its locked name reservation's descriptor + 1, or 0
  FamilyFile* secondary;  // the secondary scratch file a read-only file borrows from; the store
                          // opens it and closes it with this file
  char* temp_pattern;
  char* path;             // the path the file was opened or created with
  std::uint16_t last_op;  // the operation of the file's uncommitted step (undo_steps.h)
};

static_assert(std::is_trivially_copyable_v<FamilyFileRuntime>);
static_assert(kRuntimeOffset >= kGeneralDbSize);
static_assert(kRuntimeOffset + sizeof(FamilyFileRuntime) <= kContextBytes,
              "the run-time part fits in the context pages");

inline FamilyFileRuntime* Runtime(FamilyFile* file) {
  return reinterpret_cast<FamilyFileRuntime*>(DB_Image(file) + kRuntimeOffset);
}

// The run-time part's texts (the paths and the temporary pattern) are copies on the C heap, so
// the struct stays trivially copyable. Copy gives null for null and raises the out-of-memory
// error on failure; Free frees the copy and leaves null behind.
char* Runtime_CopyText(const char* text);
void Runtime_FreeText(char** text);

// The work buffers: 65534 bytes, each followed by two u32 counters.
constexpr std::size_t kWorkBufferSize = 65534;

// Creates, opens and releases the streams and the storage (family_file.cpp).
// Opens the kinds of version v (only GENERAL.DB for 0); true when scratch streams left by an
// unclean close were found (the user chose to go on).
bool DB_OpenStreams(FamilyFile* file, int version);
// Re-reads the last committed state after a failed commit: releases the storage without
// committing (its transaction rolls back), opens it again with its streams, and drops every page
// of the file the pool holds. Used by the commit only.
void DB_ReopenAtLastCommit(FamilyFile* file);

// Closes the storage of an open file, committing it first, and keeps the context (its pages stay
// in the pool); DB_ReopenStorage opens the storage and its streams again from the file's path.
// For whole-file copies and exact measures, which need the file closed on disk.
void DB_CloseStorage(FamilyFile* file);
void DB_ReopenStorage(FamilyFile* file);
// Closes and frees the file without committing what it has not committed.
void DB_CloseAbandon(FamilyFile* file);
// What a close does beside the ordinary steps, for the closes that write older formats.
struct DB_CloseVariant {
  bool remove_temp_files = true;  // the files of the temporary pattern
  bool drop_ks_report = true;     // the Kithseek report state, before the commit
  bool reset_paged_file = true;   // the paged record file, at the end
  // Runs once the streams are committed and released, before the root storage commits (not
  // for a read-only file or a close that abandons the file).
  void (*after_streams)(FamilyFile* file) = nullptr;
};
void DB_CloseAs(FamilyFile* file, const DB_CloseVariant& how);

// The repair open's way in: the file opened as DB_Open opens it up to its streams (as writable,
// whatever its version, banner or reserved word say) and taken through the version table, each
// step routine run only when ask_step(the row's version) agrees; *found_out receives the version
// the file had. A failure closes what was made. DB_FinishOpen then gives the file its work
// buffers, its fact maps and its label cache.
FamilyFile* DB_OpenUnchecked(const char* path, int* found_out, bool (*ask_step)(int version));
void DB_FinishOpen(FamilyFile* file);

// The program's file system for family files (the test seam's choice, else the real one).
gvx::storage::FileSystem* DB_FileSystem();

// Runs a storage call, reporting each failure and repeating it while the user chooses Retry.
template <typename Call>
HRESULT DB_StorageRetry(FamilyFile* file, Call&& call) {
  for (;;) {
    const HRESULT hr = call();
    if (SUCCEEDED(hr)) return hr;
    DB_ReportStorageError(file, hr, 1);
  }
}
