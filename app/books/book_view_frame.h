// The books' entries of the shell's table (the current book item of the frame's view, the
// switch and file-command checks, the saved-view and book-item commands) and of the store's
// (the occupation ended whenever a file opens or its settings are reset).
#pragma once

struct ShellHooks;
struct StoreModuleHooks;

void BookView_FillShellHooks(ShellHooks& hooks);
// The store passes a style-set index (0: whatever set is occupied).
void BookView_FillStoreHooks(StoreModuleHooks& store);
