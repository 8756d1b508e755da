// The match store of the report stream object: one entry per individual with matches, sorted by
// individual, and per entry its run of words in the packed word buffer: M match words, then one
// record-id word for each leading match of a volume with record ids.
//
// Invariants (kept by every change here, checked on loading):
//   (1) entries ascend strictly by individual, each individual below the file's limit;
//   (2) within an entry, matches ascend by volume code and, in volumes with record ids, by
//       record id; matches of volumes with record ids come first, and their ids follow the
//       matches in the same order (record-id word k is the id of match k);
//   (3) in a volume with flag bit 1 no two matches of an entry share a record id;
//   (4) ClusterListCount is the sum of the word counts, RecordIdCount that of the record counts;
//   (5) an entry holds at most 65,534 words; volume codes are 1 to the table's count.
// Word indices are global: word n is at byte 4n of the word buffer.
#pragma once

#include <cstdint>

#include "app/kithseek/ks_file.h"

std::uint32_t KsFile_IndCount(const KsFile* self);
KsIndEntry* KsFile_Entry(const KsFile* self, std::uint32_t e);
// Entry of an individual, or -1 (with *insert_at, when given, where it would go).
std::int32_t KsFile_FindInd(KsFile* self, std::uint32_t individual, std::uint32_t* insert_at);
std::uint32_t KsFile_AddInd(KsFile* self, std::uint32_t individual);
std::uint32_t KsFile_EntryOfWord(KsFile* self, std::uint32_t n);
std::uint32_t KsFile_EntryFirstMatch(const KsFile* self, std::uint32_t e);
std::uint32_t KsFile_EntryMatchCount(const KsFile* self, std::uint32_t e);
std::uint32_t* KsFile_MatchWord(const KsFile* self, std::uint32_t n);
// The record id of match k (from 0) of entry e. REQUIRES: k below the entry's record count.
std::uint32_t* KsFile_EntryRecordAt(const KsFile* self, std::uint32_t e, std::uint32_t k);
std::uint32_t KsFile_NextMatch(KsFile* self, std::uint32_t n);
std::uint32_t KsFile_FindMatch(KsFile* self, std::uint32_t individual, std::uint32_t volume,
                               std::uint32_t record_id);

// Match word fields.
std::uint32_t KsFile_MatchVolume(const KsFile* self, std::uint32_t n);
std::uint32_t KsFile_MatchScore(const KsFile* self, std::uint32_t n);
bool KsFile_MatchIsNew(const KsFile* self, std::uint32_t n);
bool KsFile_MatchChecked(const KsFile* self, std::uint32_t n);
void KsFile_SetMatchChecked(KsFile* self, std::uint32_t n, bool on);
bool KsFile_MatchMarked(const KsFile* self, std::uint32_t n);
void KsFile_SetMatchMarked(KsFile* self, std::uint32_t n, bool on);
std::uint32_t KsFile_MatchClan(const KsFile* self, std::uint32_t n);
bool KsFile_MatchLinked(const KsFile* self, std::uint32_t n);
void KsFile_SetMatchLinked(KsFile* self, std::uint32_t n, bool on);
// Record id of match n, 0 when its volume has none.
std::uint32_t KsFile_MatchRecord(KsFile* self, std::uint32_t n);
std::uint32_t KsFile_MatchIndividual(KsFile* self, std::uint32_t n);
std::uint32_t KsFile_MatchDetailRows(KsFile* self, std::uint32_t n);

// Changes.
std::uint32_t KsFile_LocateMatch(KsFile* self, std::uint32_t e, std::uint32_t volume,
                                 std::uint32_t record_id, int insert, int no_record_id);
// A hit of the search. REQUIRES: details in memory (a new report, or KsFile_LoadAllDetails).
std::uint32_t KsFile_AddMatch(KsFile* self, std::uint32_t individual, std::uint32_t volume,
                              std::uint8_t date_code, std::uint8_t place_code,
                              std::uint32_t record_id, const char* first_name,
                              const char* last_name);
void KsFile_DeleteMatch(KsFile* self, std::uint32_t e, std::uint32_t n);
void KsFile_RemoveDetail(KsFile* self, std::uint32_t e, std::uint32_t n, std::uint32_t k);
std::uint32_t KsFile_RemoveInd(KsFile* self, std::uint32_t individual);
void KsFile_RenumberVolumes(KsFile* self);
void KsFile_MapIndividuals(KsFile* self, FamilyFile* target, int map_arg);
// Per match word: the ordinal of its individual in name-index order and, narrow, the record id
// in the high half. True for the narrow form.
bool KsFile_FillMatchTable(KsFile* self, HugeBuf* table);

// Records the entries' record counts from their leading matches of volumes with record ids,
// and whether the words keep the invariants (2) and (5). Used on loading.
bool KsFile_CheckWords(KsFile* self);
