// Spill pages, commit, undo and redo.
//
// Changes stay in the page pool until they are committed. When the pool must reuse the frame
// of a changed page before that, the page spills into the scratch stream SPILLLIST.DB (its slot
// recorded in SPILLINDEX.B) and is found there again by the next read. A commit copies spilled
// pages home, writes the remaining changed pages and the context, and commits the storage.
// Between two commits the file can be switched once back to its committed state (undo) and
// forward again (redo) without writing anything.
//
// The storage under the file commits atomically: everything a commit writes becomes the file's
// new state at the storage's commit, all at once, and a failure or a crash before that leaves
// the file on disk at its last commit. A commit that fails after it started writing returns
// the open file to that last commit too (the step in progress is lost, never half-kept).
//
// Transaction modes (DB_GetMode) and what moves between them:
//   0 clean -> 1 changed        a page of a transactional kind is marked dirty
//   1 or 3  -> 2 undone         Txn_Undo
//   2       -> 3 redone         Txn_Redo
//   3       -> 1                a page of a transactional kind is marked dirty
//   2       -> 0 -> 1           a page of a transactional kind is marked dirty: the undone step
//                               is discarded first, as Undo_Begin would have done
//   3       -> 4 maintenance    a pre-commit writer rewrites its data (and restores 3)
//   1-4     -> 0                DB_Commit completes (in 2 it discards the undone step)
//   1 or 3  -> 0                Txn_RollBack
#pragma once

#include <cstdint>

struct FamilyFile;

// Commits the file. Nothing for a read-only file or while commits are held; returns at once
// when the file is clean and the pre-commit writers left it clean.
void DB_Commit(FamilyFile* file);
// When the file has spilled pages, commits with the progress box kept hidden; else nothing.
void DB_CommitGuarded(FamilyFile* file);
// Holds commits (all changes meanwhile become one step) or releases them.
void DB_SetNoUndo(FamilyFile* file, int on);
int DB_GetNoUndo(FamilyFile* file);  // -1 when held, else 0
bool DB_SpillIsEmpty(FamilyFile* file);
std::uint32_t DB_SpillCount(FamilyFile* file);

// In mode 1 or 3 switches to mode 2; otherwise nothing.
void Txn_Undo(FamilyFile* file);
// In mode 2 switches to mode 3; otherwise nothing.
void Txn_Redo(FamilyFile* file);
// Abandons the uncommitted changes: the file is clean and at its last commit afterwards.
void Txn_RollBack(FamilyFile* file);
// In mode 2, ends the undone step for good before a change, as Undo_Begin would (a commit);
// a debug build names the caller that made a change after an undo without Undo_Begin. Called
// by the pool when a page is first marked dirty in mode 2; otherwise nothing.
void Txn_EndUndone(FamilyFile* file);
// The part of a commit in mode 2 that discards the undone step: the hidden changes, the spill
// and the saved context copy go, and the file is clean. Nothing is written.
void Txn_DiscardUndone(FamilyFile* file);

// Used by the pool.
void Cache_SpillPage(int row);
// The spill slot of the page, or -1.
std::int32_t Cache_FindSpill(FamilyFile* file, std::uint32_t offset, std::uint32_t kind);

// Empties the spill's record in memory (count 0); the scratch streams are the caller's.
void Txn_ForgetSpill(FamilyFile* file);
// Drops what the modules keep in memory about the file's stored state (index cursors and
// marked lists, the label cache), after the state changed under them.
void Txn_ForgetCaches(FamilyFile* file);

// Internal steps, exposed for the commit's tests.
void Txn_ApplySpill(FamilyFile* file, int copy, std::uint32_t total);
void Txn_GrowStream(FamilyFile* file, int kind, std::uint64_t size);
void Txn_SwapHeader(FamilyFile* file, int undo);
