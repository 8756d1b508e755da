/*
 * Imports a foreign file either into a temporary family file that is then merged into the open
 * one, or straight into the open file. The temporary road runs in order: import, commit, close,
 * merge by path, remove the file. Errors on it are caught, held until the cleanup is done and then
 * raised again.
 */
#include "app/program/frame/append.h"

#include <cstdio>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/merge/file_merge.h"
#include "app/exchange/paf/paf_import.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "platform/win/types.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"

namespace {

// Reads the source into file. holder: the file rolled back when the import fails (null for the
// temporary file, which is thrown away instead); family_path names the family file the user
// sees in the importers' messages and logs.
void import_into(AppendSource kind, HWND owner, FrameDoc* doc, FamilyFile* holder, FamilyFile* file,
                 const char* family_path, const char* path) {
  char database[kMaxPath] = {};
  std::snprintf(database, sizeof database, "%s", path);
  switch (kind) {
    case AppendSource::kGedcom:
      if (holder == nullptr) {
        // Marked as a temporary file: the header's fact labels stay the open file's.
        Ged_ImportRun(nullptr, owner, file, family_path, path, nullptr, 1, nullptr, nullptr,
                      DB_GetPath(file));
      } else {
        Ged_Import(holder, owner, file, family_path, path, 1, nullptr, nullptr);
      }
      return;
    case AppendSource::kPafMulti:
      Paf_ImportMulti(holder, owner, file, database, family_path, 1, nullptr, nullptr);
      return;
    case AppendSource::kPafSingle:
      Paf_ImportSingle(holder, owner, file, database, family_path, 1, nullptr, nullptr);
      return;
    case AppendSource::kDos:
      // doc is passed only for a direct import; null goes with the temporary file, as holder does
      // for the PAF importers.
      DosImport_BuildFile(holder != nullptr ? doc : nullptr, owner, file, 1, path);
      return;
  }
}

}  // namespace

void Frame_AppendImport(HWND owner, FrameDoc* doc, AppendSource kind, const char* path) {
  FamilyFile* target = doc->file;
  const char* family_path = DB_GetPath(target);
  char temp_path[kMaxPath] = {};
  FamilyFile* temp = nullptr;
  if (Ini_GetBool("Options", "ImportUseTempFile", 1)) {
    File_TempFile(temp_path, "TEMP.GVX");
    ErrorFrame make;
    if (make.Run([&] { temp = DB_CreateDefault(temp_path); }) != 0) {
      // Failing to make the temporary file is not fatal: the error is dropped and the direct
      // import below takes over.
      ErrorClear();
      temp = nullptr;
    }
  }
  if (temp == nullptr) {
    if (temp_path[0] != '\0') File_RemoveTempFile(temp_path);
    import_into(kind, owner, doc, target, target, family_path, path);
    return;
  }
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    import_into(kind, owner, doc, nullptr, temp, family_path, path);
    DB_Commit(temp);
    DB_Close(temp);
    // Null marks the file as closed, so the cleanup below does not close it a second time.
    temp = nullptr;
    char folder[kMaxPath] = {};
    char name[kMaxPath] = {};
    File_Split(path, folder, name, 0);
    // The merge gets the path, not the handle, hence the commit and close before it. Its answer of
    // 0 is raised as a cancel.
    if (Merge_ImportedFile(doc, owner, target, temp_path, name) == 0) Error(kErrCancelled, 0);
  });
  // Still set only when the import, commit or close raised. Closing has its own frame so that a
  // second error cannot skip the removal or replace the first code.
  if (temp != nullptr) {
    ErrorFrame closing;
    if (closing.Run([&] { DB_Close(temp); }) != 0) ErrorClear();
  }
  File_RemoveTempFile(temp_path);
  if (code != 0) ErrorLongJmp(code);
}
