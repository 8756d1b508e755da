// Where the report stream meets the family file's life: every commit appends the individuals
// deleted since the last commit to the report's removal tail (the store's pre-commit writer),
// and a copy of a whole file's records moves the report into the new file with its individuals
// renumbered.
#pragma once

struct FamilyFile;

// Fills the store's pre-commit writer of the report; KsReport_Stop empties it.
void KsReport_Start();
void KsReport_Stop();
// Moves source's report into target under an error frame of its own: an error is shown by the
// error layer and passed on, the report objects released first. Nothing without a report.
void KsReport_Merge(FamilyFile* source, FamilyFile* target, int flags);
// The report's part of the file-level data of a copy of records: a new target of the current
// version gets the report.
void KsReport_CopyFileData(FamilyFile* source, FamilyFile* target, int target_exists, int version);
