// The shell's entries for the DOS-format import: File > Open builds the file into a new family
// file, File > Append builds it through the temporary file and the merge into the open one.
#include "app/exchange/dosimport/dos_import.h"
#include "app/shell/frame/shell_hooks.h"

void DosImport_InstallShellHooks(ShellHooks& hooks) {
  hooks.exchange.DosImport_Open = [](const char* path) { return DosImport_Open(path) != 0; };
  hooks.exchange.DosImport_Run = DosImport_Run;
  hooks.exchange.DosImport_BuildFile = [](FrameDoc* doc, HWND owner, FamilyFile* file, bool append,
                                          const char* path) {
    DosImport_BuildFile(doc, owner, file, append ? 1 : 0, path);
  };
  hooks.exchange.DosImport_FreeTables = DosImport_FreeTables;
}
