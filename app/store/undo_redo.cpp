// One level of undo and redo, kept without writing anything to the file.
//
// Undo hides the step's changes: the pool's dirty pages become invisible (mode 2) and the
// context is read back from GENERAL.DB, which holds it as of the last commit; the context as it
// was goes into three more pinned frames, the saved copy. Redo copies the saved copy back and
// shows the dirty pages again (mode 3). A few stored fields describe things that an undo must not
// take back (object ids handed out, the clipboard slots, the style revert copy and the current
// book item's style set): they keep their latest values in both directions. Of the run-time
// part, only what describes the redone step itself comes back with it (the individuals deleted in
// it and the block allocation hint); the rest is the file's present state and stays.
#include <execinfo.h>

#include <cstdlib>
#include <cstring>

#include "app/store/family_file_internal.h"
#include "app/store/module_hooks.h"
#include "app/store/object_store.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "app/store/paged_table.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/debug_output.h"

namespace {

// The stored fields an undo and a redo leave at their latest values.
constexpr GdField kKeptFields[] = {
    kGdObjectId,
    kGdObjectLimit,
    kGdObjectReused,
    kGdClipNewer,
    kGdClipOlder,
    kGdStyleRevert,
    {kGdStyleSets.offset + 4 * kStyleSetKeptByUndo, 4},
};

struct KeptFields {
  unsigned char bytes[64];

  explicit KeptFields(const unsigned char* g) {
    std::size_t at = 0;
    for (const GdField& f : kKeptFields) {
      std::memcpy(bytes + at, g + f.offset, f.size);
      at += f.size;
    }
  }
  void PutBack(unsigned char* g) const {
    std::size_t at = 0;
    for (const GdField& f : kKeptFields) {
      std::memcpy(g + f.offset, bytes + at, f.size);
      at += f.size;
    }
  }
};

template <typename Hook, typename... Args>
void CallHook(Hook hook, Args... args) {
  if (hook) hook(args...);
}

// What Kithseek keeps of the file in memory (the match list, the match stars) follows the step
// switched off or on: the list is read again as the file now holds it.
void ReloadKithseek(FamilyFile* file) {
  const StoreModuleHooks& hooks = Store_Hooks();
  CallHook(hooks.KsFile_FreeCache, file);
  CallHook(hooks.KsList_ClearFileBuffer, file);
  CallHook(hooks.KsList_Refresh, file);
}

}  // namespace

void Txn_ForgetCaches(FamilyFile* file) {
  const StoreModuleHooks& hooks = Store_Hooks();
  CallHook(hooks.NameIndex_ForgetCursor, file);
  CallHook(hooks.BirthIndex_ForgetCursor, file);
  CallHook(hooks.FactLabel_ClearCache, file);
}

void Txn_SwapHeader(FamilyFile* file, int undo) {
  unsigned char* g = DB_Image(file);
  const int context = Cache_RowOfAddress(file);
  const KeptFields kept(g);
  if (undo) {
    Runtime(file)->mode = kModeChanged;
    const int saved = Cache_AllocRows(int(kContextPages), file, 0, 1, kPageGeneral, 1);
    std::memcpy(Pool_Frame(saved), g, kContextBytes);
    for (int i = 0; i < int(kContextPages); ++i) g_pool.rows[context + i].flags &= ~kRowDirty;
    Cache_ReadContext(context);
  } else {
    int saved = -1;
    for (int r = 0; r < g_pool.size && saved < 0; ++r) {
      const CacheRow& row = g_pool.rows[r];
      if (row.owner == file && row.kind == kPageGeneral && row.offset == 0 && r != context)
        saved = r;
    }
    if (saved < 0) return;  // nothing was undone
    const FamilyFileRuntime present = *Runtime(file);
    std::memcpy(g, Pool_Frame(saved), kContextBytes);
    for (int i = 0; i < int(kContextPages); ++i) Cache_FreeRow(saved + i);
    for (int i = 0; i < int(kContextPages); ++i) g_pool.rows[context + i].flags |= kRowDirty;
    FamilyFileRuntime* rt = Runtime(file);
    const std::uint32_t deleted_head = rt->deleted_head;
    const std::uint32_t block_hint = rt->block_hint;
    *rt = present;
    rt->deleted_head = deleted_head;
    rt->block_hint = block_hint;
  }
  kept.PutBack(g);
  Txn_ForgetCaches(file);
}

void Txn_Undo(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->mode != kModeChanged && rt->mode != kModeRedone) return;
  const StoreModuleHooks& hooks = Store_Hooks();
  CallHook(hooks.Style_FlushCache, file);
  Txn_SwapHeader(file, 1);
  CallHook(hooks.Group_Reload, file);
  ObjStore_RestoreFromTemp(file);
  PagedFile_InvalidateAll();
  rt->mode = kModeUndone;
  rt->flags &= ~kFlagCommitHeld;
  rt->flags |= kFlagUndoneSinceCommit;
  Stream_SwapKept(file);
  ReloadKithseek(file);
  Pool_CheckInvariants();
}

void Txn_Redo(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->mode != kModeUndone) return;
  CallHook(Store_Hooks().Style_FlushCache, file);
  Txn_SwapHeader(file, 0);
  // The notes rewritten in the step get their new texts back (the undo kept them).
  ObjStore_RestoreFromTemp(file);
  PagedFile_InvalidateAll();
  rt->mode = kModeRedone;
  rt->flags &= ~kFlagCommitHeld;
  Stream_SwapKept(file);
  ReloadKithseek(file);
  Pool_CheckInvariants();
}

namespace {

// Names the code that changed the file after an undo without Undo_Begin: the calls on the stack.
// Only builds with assertions report it.
[[maybe_unused]] void ReportChangeWithoutUndoBegin() {
  OutputDebugStringA(
      "store: a change after an undo came without Undo_Begin; the undone step was ended first. "
      "The change came from:\r\n");
  void* frames[24];
  const int n = backtrace(frames, 24);
  char** names = backtrace_symbols(frames, n);
  for (int i = 1; names != nullptr && i < n; ++i) {
    OutputDebugStringA("  ");
    OutputDebugStringA(names[i]);
    OutputDebugStringA("\r\n");
  }
  std::free(names);
}

// Lifts the commit hold for the length of a scope and puts it back.
class HoldLifted {
 public:
  explicit HoldLifted(FamilyFileRuntime* rt)
      : rt_(rt), held_(static_cast<std::uint16_t>(rt->flags & kFlagCommitHeld)) {
    rt_->flags &= ~kFlagCommitHeld;
  }
  ~HoldLifted() { rt_->flags |= held_; }
  HoldLifted(const HoldLifted&) = delete;
  HoldLifted& operator=(const HoldLifted&) = delete;

 private:
  FamilyFileRuntime* rt_;
  std::uint16_t held_;
};

}  // namespace

void Txn_EndUndone(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->mode != kModeUndone) return;
  if ((rt->flags & kFlagPreCommit) != 0) {
    // A pre-commit writer of the very commit that discards the step: the step goes now, and
    // the writer's change lands on the last commit.
    Txn_DiscardUndone(file);
    return;
  }
#ifndef NDEBUG
  ReportChangeWithoutUndoBegin();
#endif
  // Held commits (a data-entry dialog) cannot keep an undone step alive under a new change.
  HoldLifted lifted(rt);
  DB_Commit(file);
  // The changes from here on are no step the Edit menu could name.
  rt->last_op = 0;
}

void Txn_RollBack(FamilyFile* file) {
  for (int r = 0; r < g_pool.size; ++r) {
    const CacheRow& row = g_pool.rows[r];
    if (row.owner == file && row.dirty() && PageKind_IsTransactional(row.kind)) Cache_FreeRow(r);
  }
  Txn_Undo(file);
  DB_Commit(file);
}
