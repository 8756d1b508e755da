// Start-up of the books: fills the entries of the store's, the data layer's and the shell's
// tables that name the books, and empties them again.
#pragma once

struct FamilyFile;
struct ShellCommandHooks;

// The store's and the data layer's entries.
void Books_Start();
void Books_Stop();
// The shell's entries, which the program's table takes.
void Books_FillShellHooks(ShellCommandHooks& commands);

// The tree-key upgrade the store runs at every open (its table calls it Book_CheckTreeItems).
void Book_CheckTreeItems(FamilyFile* file);
// File-level data of a whole-file copy, after the individuals: the books brought in, with
// prefs_styles the preference record and the style sets, and below version 32 the stored box
// positions checked.
void Books_CopyFileData(FamilyFile* source, FamilyFile* target, int target_exists, int prefs_styles,
                        int version);
