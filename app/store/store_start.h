// The store's start-up: everything the family-file store sets up once per process before a file
// is opened (the accepted class ids, the page pool sized from the settings, the paged-table
// cache). The program calls it through Data_Start (app/records/data_start.h), after the string
// library; the store's own tests and benchmarks call it directly. A second call does nothing
// more, except size the page pool again when DB_TermModule has freed it. Each call removes the
// secondary scratch files that killed runs left in the temporary folder (app/store/scratch_file.h)
// unless [Options] RemoveTempFiles is off.
#pragma once

void Store_Start();
