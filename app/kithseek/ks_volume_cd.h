// The volume table from a data CD: the index-information queries that say which disc of which
// set is in the drive, the volume entries of the index's full-text field, and the parser that
// turns one volume entry into a volume record (it serves the online volume list too).
//
// A volume entry list is a u16 position, then the 20 NUL-ended texts of items 38, 141, 142, ...,
// 159. Number lists are decimal numbers separated by ':'; the flags item is hexadecimal with its
// least significant digit first. The entry list is outside input: texts it lacks read as empty.
#pragma once

#include <cstdint>

#include "app/archivedb/archive_db.h"
#include "app/kithseek/ks_volume.h"
#include "wrapper/error.h"

// The CD's index head cannot be read (Retry and Cancel); an entry's item cannot be read.
constexpr ErrorCode kErrKsCdHead = 468;
constexpr ErrorCode kErrKsCdItem = 465;
// The index has more volumes than a report's 12-bit volume codes can name.
constexpr ErrorCode kErrKsTooManyVolumes = 471;

// Index information items of a disc.
constexpr int kKsItemCdNumber = 8;
constexpr int kKsItemEdition = 111;
constexpr int kKsItemIndexName = 112;
constexpr int kKsItemDiscCount = 180;
constexpr int kKsItemDiscPosition = 181;
constexpr int kKsItemDiscLetters = 183;
// Items of a volume entry: 38 its number, then 141 to 159.
constexpr int kKsItemVolumeNumber = 38;
constexpr int kKsItemFirstVolumeItem = 141;
constexpr int kKsItemCodes = 159;
constexpr int kKsEntryTexts = 20;

// Fills the record at position (from 1; allocated) from the entry list of length bytes; item 159
// is read only for an edition whose top byte is not 0. The three u16 lists are given at least as
// many values as the record's counts expect (missing values 0), so a reader of the table never
// passes their end.
void KsVol_ParseEntry(KsVolumeTable* table, std::uint32_t position, const std::uint8_t* entry,
                      std::uint32_t length, std::uint32_t edition);
// One item's text of entry e of the full-text field into text (its contents replaced, NUL
// included): 465 when the engine cannot read it.
void KsCd_ReadItem(AdbIndex* index, int field, std::int32_t entry, int item, HugeBuf* text);
// The entry list of volume position p (entry p - 1) into list (its contents replaced).
void KsCd_ReadEntry(AdbIndex* index, int field, std::uint32_t position, HugeBuf* list);
// Fills the empty table from the open CD index (form 0). More than 4,095 volumes raise 471 with
// the table left empty.
void KsVol_LoadFromCd(KsVolumeTable* table, AdbIndex* index);

std::int32_t KsCd_Number(AdbIndex* index);        // item 8, -1 when unreadable
std::int32_t KsCd_DiscPosition(AdbIndex* index);  // item 181, 0 when unreadable
std::uint32_t KsCd_Edition(AdbIndex* index);      // item 111 (6 as 19), 0 when unreadable
int KsCd_IndexKind(AdbIndex* index);              // 0 without an index
int KsCd_FieldOfKind(AdbIndex* index, int kind);  // the first such field, -1 when none
