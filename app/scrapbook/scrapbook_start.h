// The picture layer's wiring, filled as the program starts (Program_Start): the store's and the
// checker's object entries and the views' picture calls. The caches themselves come up in the
// program's start-up steps (Obj_Initialize, Pic_InitCache), once the settings can be read.
#pragma once

void Scrapbook_Start();
