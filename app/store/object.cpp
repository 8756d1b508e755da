/*
 * Passes object allocation and release straight on to the wrapper's heap functions.
 */
#include "app/store/object.h"

#include "wrapper/memory.h"

void* Object_New(std::size_t size) { return GVX_Malloc(size); }

void Object_Delete(void* p) { GVX_Free(&p); }
