#include "app/scrapbook/obj_module.h"

#include "app/scrapbook/obj_storage.h"

void Obj_Initialize() { ObjStg_InitCache(); }
void Obj_Uninitialize() { ObjStg_FreeCache(); }
