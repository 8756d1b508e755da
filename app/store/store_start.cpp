#include "app/store/store_start.h"

#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/paged_table.h"
#include "app/store/scratch_file.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelOptions = 401;

}  // namespace

void Store_Start() {
  static bool started = false;
  // The page pool again after DB_TermModule freed it (a program runs the store once; tests and
  // tools may end it and start it again).
  if (Cache_PoolFrames() == 0) DB_InitModule();
  // Scratch files that runs killed before their close left behind; those of runs going now stay.
  if (Ini_GetBool(Label(kLabelOptions), "RemoveTempFiles", 1)) ScratchFile_RemoveStale();
  if (started) return;
  started = true;
  PagedFile_Init();
}
