// Start-up of the citations: what the store asks of them.
#include "app/names/citation.h"
#include "app/names/citation_transfer.h"
#include "app/names/master_source.h"
#include "app/store/module_hooks.h"

void Citation_InitModule() {
  Store_Hooks().MasterSource_PurgeUnused = MasterSource_PurgeUnused;
  Store_Hooks().Citation_NarrowAll = Citation_NarrowAll;
}
