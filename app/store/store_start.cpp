#include "app/store/store_start.h"

#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/paged_table.h"

void Store_Start() {
  static bool started = false;
  // The page pool again after DB_TermModule freed it (a program runs the store once; tests and
  // tools may end it and start it again).
  if (Cache_PoolFrames() == 0) DB_InitModule();
  if (started) return;
  started = true;
  PagedFile_Init();
}
