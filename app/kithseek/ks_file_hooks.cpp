/*
 * Plugs the report's append of deleted individuals into the store's commit hook, and carries a
 * report across when a file is copied, using local objects released by hand.
 */
#include "app/kithseek/ks_file_hooks.h"

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_volume.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "wrapper/error.h"

void KsReport_Start() { Store_Hooks().KsFile_CompactStream = KsFile_AppendDeleted; }

void KsReport_Stop() { Store_Hooks().KsFile_CompactStream = nullptr; }

void KsReport_Merge(FamilyFile* source, FamilyFile* target, int /*flags*/) {
  if (source == nullptr || target == nullptr || !KsFile_Exists(source)) return;
  KsVolumeTable volumes;
  KsVol_Construct(&volumes);
  KsFile report;
  KsFile_Construct(&report);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    KsFile_Open(&report, source, &volumes, 0, kKsOpenAll);
    // The map of the copy under way: the record-number map of the copied individuals.
    KsFile_MoveTo(&report, target, 1);
  });
  // Run returns an error as a code, so this release is reached on failure too; the report goes
  // before the volume table it was bound to.
  KsFile_Destruct(&report);
  KsVol_Clear(&volumes);
  KsVol_Destruct(&volumes);
  if (code != 0) ErrorLongJmp(code);
}

void KsReport_CopyFileData(FamilyFile* source, FamilyFile* target, int target_exists, int version) {
  // An existing target or another version is skipped silently.
  if (!target_exists && version == kCurrentVersion) KsReport_Merge(source, target, 0);
}
