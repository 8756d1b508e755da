/*
 * Fills one entry of the store's hook table with PedWalk_FreeHash.
 */
#include "app/trees/pedigree/pedigree_start.h"

#include "app/store/module_hooks.h"
#include "app/trees/pedigree/relatives.h"

void Pedigree_Start() { Store_Hooks().PedWalk_FreeHash = PedWalk_FreeHash; }
