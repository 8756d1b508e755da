/*
 * Keeps the operation code that names a file's current step and maps the file's transaction mode
 * to the Undo/Redo command and its menu item. Undo_Begin closes the previous step and records the
 * new code, Undo_Toggle switches the step off or on, and Undo_RollBack gives it up. The menu
 * routines read the same mode and code to pick the word, the name and whether the item is enabled.
 */
#include "app/store/undo_steps.h"

#include <cstring>

#include "app/store/family_file_internal.h"
#include "app/store/transaction.h"
#include "platform/win/menu.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::size_t kMenuTextSize = 512;

std::uint16_t g_last_op = 0;  // for calls without a file

// A reference, because UpdateMenu also clears the code through it.
std::uint16_t& LastOp(FamilyFile* file) { return file ? Runtime(file)->last_op : g_last_op; }

// The program-wide code is written even when a file is given, so a later call without a file sees
// the latest code set for any file.
void SetOp(FamilyFile* file, int op) {
  g_last_op = static_cast<std::uint16_t>(op);
  if (file) Runtime(file)->last_op = static_cast<std::uint16_t>(op);
}

bool CleanOrReadOnly(FamilyFile* file) {
  return file == nullptr || DB_GetMode(file) == kModeClean || DB_IsReadOnly(file);
}

void Append(char* text, const char* more) {
  const std::size_t used = std::strlen(text);
  // strncat writes its terminator beyond the count, hence the 1: after 5 characters at most 506
  // more fit, and the terminator takes the last of the 512 bytes.
  std::strncat(text, more, kMenuTextSize - 1 - used);
}

void SetMenuText(HMENU menu, int is_undo, int op, int id, bool cut_at_tab, bool enabled) {
  char text[kMenuTextSize] = {};
  Append(text, String_Load(is_undo ? kStringUndo : kStringRedo));
  if (op != 0) {
    // "&Undo" and the step's name are two words.
    const char* name = String_Load(kStringUndo + static_cast<unsigned>(op));
    if (name != nullptr && name[0] != 0 && name[0] != ' ') Append(text, " ");
    Append(text, name);
  }
  if (cut_at_tab) {
    if (char* tab = std::strchr(text, '\t')) *tab = 0;
  }
  // The item is found by its command in any popup of the menu; only its text and state change.
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = text;
  SetMenuItemInfo(menu, static_cast<UINT>(id), FALSE, &info);
  EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// A step begun with operation 0 has no name, but once it holds changes the Undo command takes
// them back (or puts them again), so the item offers it, as plain Undo or Redo.
bool HoldsStep(FamilyFile* file) {
  if (file == nullptr || DB_IsReadOnly(file)) return false;
  const std::uint32_t mode = DB_GetMode(file);
  return mode == kModeChanged || mode == kModeUndone || mode == kModeRedone;
}

void UpdateMenu(FamilyFile* file, HMENU menu, int id, bool cut_at_tab) {
  // A clean or read-only file has no step to name, so a code left from an earlier one is dropped
  // before it is read below. With no file the result is a grayed, plain Undo.
  if (CleanOrReadOnly(file)) LastOp(file) = 0;
  const int is_undo = file == nullptr || DB_GetMode(file) != kModeUndone;
  const int op = LastOp(file);
  SetMenuText(menu, is_undo, op, id, cut_at_tab, op != 0 || HoldsStep(file));
}

}  // namespace

int Undo_Begin(FamilyFile* file, int op) {
  if (file == nullptr) {
    SetOp(nullptr, op);
    return op;
  }
  if (DB_GetNoUndo(file) != 0) return -1;
  if (DB_GetMode(file) != kModeClean && !DB_IsReadOnly(file)) DB_Commit(file);
  SetOp(file, DB_IsReadOnly(file) ? 0 : op);
  return LastOp(file);
}

int Undo_GetOp(FamilyFile* file) { return LastOp(file); }

void Undo_Toggle(FamilyFile* file) {
  if (CleanOrReadOnly(file)) return;
  // Every mode but undone goes to Txn_Undo, so a redone step can be undone again.
  if (DB_GetMode(file) == kModeUndone) {
    Txn_Redo(file);
  } else {
    Txn_Undo(file);
  }
  const int op = LastOp(file);
  if (op == kUndoOpSwitchOnceA || op == kUndoOpSwitchOnceB) {
    DB_Commit(file);
    SetOp(file, 0);
  }
}

void Undo_RollBack(FamilyFile* file, int level) {
  if (CleanOrReadOnly(file)) return;
  if (ErrorLevel(ErrorGet()) >= level) return;
  const std::uint32_t mode = DB_GetMode(file);
  // Only a step whose changes are in force is rolled back; one already undone is committed as it
  // stands.
  if (mode == kModeChanged || mode == kModeRedone) {
    Txn_RollBack(file);
  } else {
    DB_Commit(file);
  }
  SetOp(file, 0);
}

bool Undo_CanUndo(FamilyFile* file) {
  if (file == nullptr || DB_IsReadOnly(file)) return false;
  // Narrower than HoldsStep: an undone step does not count, since its changes are no longer in
  // force.
  const std::uint32_t mode = DB_GetMode(file);
  return mode == kModeChanged || mode == kModeRedone;
}

void Undo_SetMenuText(FamilyFile*, HMENU menu, int is_undo, int op, int id) {
  SetMenuText(menu, is_undo, op, id, false, op != 0);
}
void Undo_UpdateMenu(FamilyFile* file, HMENU menu, int id) { UpdateMenu(file, menu, id, false); }
void Undo_SetMenuTextShort(FamilyFile*, HMENU menu, int is_undo, int op, int id) {
  SetMenuText(menu, is_undo, op, id, true, op != 0);
}
void Undo_UpdateMenuShort(FamilyFile* file, HMENU menu, int id) {
  UpdateMenu(file, menu, id, true);
}
