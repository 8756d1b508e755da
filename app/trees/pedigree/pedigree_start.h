// The pedigree walk's start-up: gives the store what it asks of the walk (the release of the
// visit hash when a family file closes, StoreModuleHooks::PedWalk_FreeHash). gvx's start-up runs
// it once the data layer has started (Data_Start); so do the tests and benchmarks that close
// files holding a hash. Running it again changes nothing.
#pragma once

void Pedigree_Start();
