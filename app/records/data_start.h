// The data layer's start-up: the one place that joins the store, the records and the names the
// way the program runs them. It starts the store (Store_Start), then gives the store its module
// hooks, the checker its passes and the data layer's modules what they ask of each other, in the
// order written in data_start.cpp, and allocates the shared text buffer. With the string library
// loaded it also reads the field names and the relation offsets when the names are not loaded
// yet (gvx's start-up loads both at steps of its own), so it runs after String_Initialize. The
// program registers the keyword tables' callbacks
// (FldValue_RegisterCallbacks) before Locale_Initialize, which loads the tables through them, and
// calls Data_Start once its main window exists; registering them here again changes nothing.
//
// gvx's start-up, the generator, every benchmark and every data-layer test fixture call it. A
// second call does the one-time parts no more and puts the wiring back as the program has it,
// undoing any change a test made to the tables of seams. Debug builds then report each entry of
// those tables that is neither filled nor waiting for a subsystem (Seams_Report).
#pragma once

void Data_Start();

// Debug builds: the data layer's own table of seams (data_hooks.h) against its list of entries
// waiting for a subsystem; the count of entries reported.
int Data_ReportSeams();
