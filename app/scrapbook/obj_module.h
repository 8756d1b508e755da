// The embedded-object layer's start and end as far as it is built: the object storage cache.
#pragma once

void Obj_Initialize();
void Obj_Uninitialize();
