// Undoable steps. Every feature that changes family data starts its step with Undo_Begin and
// an operation code; starting a step commits the previous one, so a file holds at most one
// uncommitted step, which the Undo/Redo command switches off and on. The operation code names
// the step in the Edit menu: string 3320 (Undo) or 3321 (Redo) followed by string 3320 + op. A
// step begun with operation 0 has no name; once it holds changes the menu offers it as the plain
// word.
//
// The last operation is kept per file (and, for calls without a file, program-wide): the menu
// of a file shows that file's own step.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

// Operation codes that switch once: after an undo or redo the file is committed at once.
constexpr int kUndoOpSwitchOnceA = 50;
constexpr int kUndoOpSwitchOnceB = 90;
// A step that deletes or changes individuals: the frame's current individual and marriage when
// it began are kept (FrameDoc saved_ind, saved_mrg) and made current again by its undo.
constexpr int kUndoOpChangeIndividuals = 54;
constexpr unsigned kStringUndo = 3320;
constexpr unsigned kStringRedo = 3321;

// Starts a step: -1 (and nothing else) while commits are held; otherwise commits a changed
// writable file and stores op (0 for a read-only file). A null file only stores op.
int Undo_Begin(FamilyFile* file, int op);
int Undo_GetOp(FamilyFile* file);
// The Undo/Redo command: nothing for a clean or read-only file.
void Undo_Toggle(FamilyFile* file);
// Abandons the current step after a failure, unless the pending error's level is at or above
// level.
void Undo_RollBack(FamilyFile* file, int level);
bool Undo_CanUndo(FamilyFile* file);
// Sets the item for the given operation: enabled when op is not 0.
void Undo_SetMenuText(FamilyFile* file, HMENU menu, int is_undo, int op, int id);
// Sets the item from the file's mode and last operation: enabled while a step can be switched.
void Undo_UpdateMenu(FamilyFile* file, HMENU menu, int id);
// The same, with the text cut at its first tab (no accelerator text).
void Undo_SetMenuTextShort(FamilyFile* file, HMENU menu, int is_undo, int op, int id);
void Undo_UpdateMenuShort(FamilyFile* file, HMENU menu, int id);
