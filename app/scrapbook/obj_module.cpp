#include "app/scrapbook/obj_module.h"

#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/obj_storage.h"

void Obj_Initialize() {
  ObjStg_InitCache();
  ObjSite_InitTables();
  Ole_InitClipboardFormats();
}

void Obj_Uninitialize() {
  // The media player's settings are not touched on this system, so there is nothing to give
  // back; every loaded object and playing clip is closed.
  ObjSite_FreeAll();
  ObjStg_FreeCache();
  Ole_FreePasteEntries();
}
