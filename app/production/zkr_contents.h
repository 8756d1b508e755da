// Contents records and the volume lists made from them. Each tree of a collection volume is
// described by one `ContentsRecord` (title, submitter, date, sizes, most common surnames and
// regions, earliest and latest years, its volume and tree number). The content build appends
// one per processed family file to the volume's contents record file; the index stage reads them
// back and writes the contents text (a tab-separated line a tree), the placement list (which
// submission became which volume and tree) and the tree-file list (each tree's packed file).
//
// Stored layout of a ContentsRecord (2,056 bytes, little-endian), encoded field by field:
//   offset  size  field
//        0     2  volume number (set by the index stage)
//        2     2  tree number within the volume, from 1 (set by the index stage)
//        4     4  submission number (i32; -2 without submission data)
//        8    64  tree title, NUL-terminated
//       72    64  submitter's name, NUL-terminated
//      136     8  submission date (PackedDate: low half, then high half)
//      144     4  number of individuals
//      148   532  surname counts (TopValues of text keys, stored ranked and without arrays)
//      680   128  reserved (64 u16), zero
//      808   532  region counts (TopValues of one-byte region codes)
//     1340    64  the distinct region codes 55-254 met, ascending, zero-terminated
//     1404    10  the five earliest first years, ascending, 0xFFFF an empty slot
//     1414     2  the latest year met, not beyond the current year
//     1416     4  individuals and marriages holding data beyond a fresh record
//     1420     4  individuals and marriages with attachments
//     1424     4  attachments beyond the ninth, summed over individuals and marriages
//     1428     4  books of the submitted file beyond the first
//     1432     4  master sources of the submitted file
//     1436     4  the region matcher while the record is built: memory only, written as 0
//     1440   616  zero
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "app/production/zkr_error.h"
#include "app/production/zkr_topvalues.h"
#include "app/production/zkr_volume_file.h"
#include "platform/win/types.h"
#include "wrapper/date_packed.h"

struct LocApprox;

constexpr int kContentsRecordBytes = 2056;
constexpr int kContentsTextSize = 64;  // the title and the submitter's name, NUL included
constexpr int kContentsRegionListSize = 64;
constexpr int kContentsEarlyYears = 5;
constexpr std::uint16_t kContentsNoYear = 0xFFFF;
constexpr std::int32_t kContentsNoSubmission = -2;
constexpr int kContentsLineMax = 1023;  // characters of a contents text line

// Offsets of the stored layout.
constexpr int kContentsAtVolume = 0;
constexpr int kContentsAtTree = 2;
constexpr int kContentsAtSubmission = 4;
constexpr int kContentsAtTitle = 8;
constexpr int kContentsAtSubmitter = 72;
constexpr int kContentsAtDate = 136;
constexpr int kContentsAtIndividuals = 144;
constexpr int kContentsAtSurnames = 148;
constexpr int kContentsAtReserved = 680;
constexpr int kContentsAtRegions = 808;
constexpr int kContentsAtRegionList = 1340;
constexpr int kContentsAtEarlyYears = 1404;
constexpr int kContentsAtLateYear = 1414;
constexpr int kContentsAtMoreAbout = 1416;
constexpr int kContentsAtNotes = 1420;
constexpr int kContentsAtScrapbook = 1424;
constexpr int kContentsAtBooks = 1428;
constexpr int kContentsAtMasterSources = 1432;
constexpr int kContentsAtMatcher = 1436;

// Texts of the production string pack.
constexpr unsigned kZkrTextTreeFile = 9021;       // a tree's file, with volume and tree number
constexpr unsigned kZkrTextContents = 9023;       // contents text and record file, with the volume
constexpr unsigned kZkrTextTreeFileList = 9024;   // tree-file list, with the volume
constexpr unsigned kZkrTextPlacementList = 9025;  // placement list, with the volume
constexpr unsigned kZkrTextContentsReplace = 9797;
constexpr unsigned kZkrTextPlacementReplace = 9798;

struct ContentsRecord {
  std::uint16_t volume = 0;
  std::uint16_t tree = 0;
  std::int32_t submission = 0;
  char title[kContentsTextSize] = {};
  char submitter[kContentsTextSize] = {};
  PackedDate date = 0;
  std::uint32_t individuals = 0;
  TopValues surnames;
  TopValues regions;
  std::uint8_t region_list[kContentsRegionListSize] = {};
  std::uint16_t early_years[kContentsEarlyYears] = {};
  std::uint16_t late_year = 0;
  std::uint32_t more_about = 0;
  std::uint32_t notes = 0;
  std::uint32_t scrapbook = 0;
  std::uint32_t books = 0;
  std::uint32_t master_sources = 0;
  LocApprox* matcher = nullptr;  // while the record is built
};

// The 2,056 stored bytes of the record.
void ContentsRecord_Encode(const ContentsRecord& record, unsigned char* bytes);
// The record from stored bytes: TREE_INFO_CORRUPT when either table is damaged (the record is
// then cleared). Texts end inside their fields whatever the bytes hold.
ZkrError ContentsRecord_Decode(const unsigned char* bytes, ContentsRecord* record);

// The contents record file: the records back to back. Records are added to a buffer and
// appended to the file by a flush.
struct ContentsFile {
  char path[kZkrVolumePathSize] = {};
  int fd = -1;
  std::vector<unsigned char> buffer;  // whole encoded records
  std::uint32_t count = 0;            // when open for reading: records in the file
};

// Paths (kZkrVolumePathSize bytes); an empty path when it does not fit.
void ContentsText_Path(char* path, const char* folder, unsigned long volume);
void ContentsFile_Path(char* path, const char* folder, unsigned long volume);
void PlacementList_Path(char* path, const char* folder, unsigned long volume);
void TreeFileList_Path(char* path, const char* folder, unsigned long volume);

// The contents text, kept open between lines.
ZkrError ContentsText_Create(ZkrVolumeFile* file, const char* path, HWND owner);
ZkrError ContentsText_Write(ZkrVolumeFile* file, ContentsRecord* record);
ZkrError ContentsText_Close(ZkrVolumeFile* file);
// The 18 columns of a tree's line, CR LF at its end, at most 1023 characters. The record's
// tables are ranked when they are not.
void ContentsText_FormatLine(ContentsRecord* record, char* line);
// The 18 columns without their line end, each followed by a tab (the book list wraps them).
void ContentsText_AddColumns(ContentsRecord* record, ZkrVolumeLine* line);

ZkrError ContentsFile_Create(ContentsFile* file, const char* path, HWND owner);
ZkrError ContentsFile_FreeBuffer(ContentsFile* file);
ZkrError ContentsFile_Add(ContentsFile* file, const ContentsRecord& record);
// Appends the buffered records to the file and releases the buffer; written (may be null) gets
// their number, 0 after a failure.
ZkrError ContentsFile_Flush(ContentsFile* file, std::uint32_t* written);
ZkrError ContentsFile_Discard(ContentsFile* file);
// A file whose size is no multiple of 2,056 is refused with TREE_INFO_BAD before any record is
// read. count (may be null) gets the number of records.
ZkrError ContentsFile_OpenRead(ContentsFile* file, const char* path, std::uint32_t* count);
ZkrError ContentsFile_Read(ContentsFile* file, std::uint32_t index, ContentsRecord* record);
ZkrError ContentsFile_Close(ContentsFile* file);

// The placement list and the tree-file list keep only their path; each line opens, appends and
// closes the file.
ZkrError PlacementList_Create(ZkrVolumeFile* file, const char* path, HWND owner);
ZkrError PlacementList_Write(ZkrVolumeFile* file, const ContentsRecord& record);
ZkrError PlacementList_Close(ZkrVolumeFile* file);
// "00001234","12/31/2026","V12","T0007" and CR LF, with the day given.
void PlacementList_FormatLine(const ContentsRecord& record, const std::tm* day, char* line,
                              std::size_t size);
ZkrError TreeFileList_Create(ZkrVolumeFile* file, const char* path, HWND owner);
ZkrError TreeFileList_Write(ZkrVolumeFile* file, const ContentsRecord& record);
ZkrError TreeFileList_Close(ZkrVolumeFile* file);
