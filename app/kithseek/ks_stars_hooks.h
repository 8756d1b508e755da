// Where the star cache, the match list, the report check and the journal meet the family file's
// life: the store's close and open hooks, the data layer's deletion of an individual, the file
// checker's Kithseek step, and the report's deletion (the frame's Delete Kithseek Report).
#pragma once

struct FamilyFile;

// Fills the store's, the data layer's and the checker's hooks of this module; KsStars_Stop
// empties them.
void KsStars_Start();
void KsStars_Stop();
// Deletes the file's report and empties its match list; the stars go with the cache.
void KsReport_Delete(FamilyFile* file);
// Drops what is kept of the file's report before its storage closes.
void KsReport_Drop(FamilyFile* file);
// The journal's part of a copy of records: a new target gets the source's journal.
void TodoList_CopyFileData(FamilyFile* source, FamilyFile* target, int target_exists);
