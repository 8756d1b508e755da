// Start-up of the source tools: gives the layers below what they ask of them. The data layer's
// citations and master sources get the master-source list (SrcTree_Open), the footnote builder
// and the image-chain operations and check, and its indexes the search engine's answer to which
// name of a found individual matched (DataHooks); the store gets the size of the list's node
// store for its commits, the upgrade of files of version 33 and older and the search engine's
// folding map at every open and create (StoreModuleHooks). gvx's entry, famtool and the
// benchmarks call it beside Data_Start, in either order; a second call changes nothing.
#pragma once

void Sources_Start();
// Empties the entries Sources_Start filled (the data layer alone, as its own tests run it).
void Sources_Stop();
