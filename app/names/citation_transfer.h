// Citation lists moving with their records: master sources renumbered, two values' lists
// merged, lists copied into another family file, two facts' lists exchanged, and the
// conversions to and from the five-field form of older files.
//
// Pairs: an array of u32 (old, new) master-source numbers ended by an old number of 0; the
// first pair whose old number matches is used. A citation without a master source never
// matches.
//
// Five-field form: family files of format version 29 and older store a citation without its
// sixth field (images).
#pragma once

#include <cstdint>

#include "app/records/field_codes.h"
#include "app/records/ind_copy.h"

struct FamilyFile;

// MasterSourceMap (ind_copy.h) is the record layer's name for a pairs array.

// The last format version whose citations have five fields.
constexpr int kFiveFieldVersion = 29;

// The new number of a master source through the pairs (0 when none matches or pairs is null).
std::uint32_t Citation_MapSource(const std::uint32_t* pairs, std::uint32_t source);

// Rewrites the master sources of the value's citations through the pairs (work list 0): each
// match adds a use to its new source, gives up one of the old with release_old, and with
// move_images makes the new source the owner of the citation's images.
void Citation_RemapSourcesInd(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                              const std::uint32_t* pairs, std::uint32_t index, bool release_old,
                              bool move_images);
void Citation_RemapSourcesMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                              const std::uint32_t* pairs, std::uint32_t index, bool release_old,
                              bool move_images);

// Adds the from-value's citations to the to-value (same file), skipping each whose footnote
// (with its text) equals one the to-value had at the start; a matched citation without images
// takes the from-citation's. False when an append did not fit.
bool Citation_MergeInd(FamilyFile* file, std::uint32_t from, std::uint32_t to, FIELDCODE code,
                       std::uint32_t from_index, std::uint32_t to_index);
bool Citation_MergeMrg(FamilyFile* file, std::uint32_t from, std::uint32_t to, FIELDCODE code,
                       std::uint32_t from_index, std::uint32_t to_index);

// Replaces the target value's list with a copy of the source value's: master sources through
// the pairs when the files differ, images copied. False when a citation did not fit.
bool Citation_CopyFactInd(FamilyFile* source, std::uint32_t id, FIELDCODE code, std::uint32_t index,
                          FamilyFile* target, std::uint32_t target_id, FIELDCODE target_code,
                          std::uint32_t target_index, const std::uint32_t* pairs);
bool Citation_CopyFactMrg(FamilyFile* source, std::uint32_t mrg, FIELDCODE code,
                          std::uint32_t index, FamilyFile* target, std::uint32_t target_mrg,
                          FIELDCODE target_code, std::uint32_t target_index,
                          const std::uint32_t* pairs);
// CopyFact for every value of the fact, value i to value i.
bool Citation_CopyAllInd(FamilyFile* source, std::uint32_t id, FIELDCODE code, FamilyFile* target,
                         std::uint32_t target_id, FIELDCODE target_code,
                         const std::uint32_t* pairs);
bool Citation_CopyAllMrg(FamilyFile* source, std::uint32_t mrg, FIELDCODE code, FamilyFile* target,
                         std::uint32_t target_mrg, FIELDCODE target_code,
                         const std::uint32_t* pairs);
// A copy of a chain's citations as a new chain of the target file (type fc, owned by owner),
// master sources mapped as above and their uses added; 0 for an empty list.
std::uint32_t Citation_CopyChain(FamilyFile* source, std::uint32_t chain, FamilyFile* target,
                                 std::uint32_t owner, FIELDCODE fc, const std::uint32_t* pairs);

// Exchanges the lists of the first values of two facts; use counts and image owners stay.
void Citation_SwapInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, FamilyFile* other,
                      std::uint32_t other_id, FIELDCODE other_code);
void Citation_SwapMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, FamilyFile* other,
                      std::uint32_t other_mrg, FIELDCODE other_code);

// Widens the value's list (of the individual, or with individual 0 of the marriage) from the
// five-field form; false, writing nothing, when the result would pass 32767 units.
bool Citation_RepairChain(FamilyFile* file, std::uint32_t individual, std::uint32_t mrg,
                          FIELDCODE code, std::uint32_t index);
// Narrows the value's list to the five-field form (the image chains stay where they are). For
// a record copied into a file that will be written as version 29 or older: the copy knows the
// version, the file in memory does not.
void Citation_CompactInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index);
void Citation_CompactMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index);

// Every citation list of one record (an individual, or with individual 0 a marriage), found as
// the upgrade of an older file finds them: each value of each fact the record carries (for a
// built-in fact one value more, since its further values keep their numbers from 1 when its
// first is empty) and, of an individual, the cause of death and the medical notes. Widen brings
// them up from the five-field form (RepairChain), Narrow takes them down to it (Compact), so
// that a file written in a format below 34 reads back through the upgrade as it was.
void Citation_WidenRecordLists(FamilyFile* file, std::uint32_t individual, std::uint32_t mrg);
void Citation_NarrowRecordLists(FamilyFile* file, std::uint32_t individual, std::uint32_t mrg);
// Narrows the lists of every individual that is not deleted and of every marriage: the store's
// last step before it writes a file in a format below 34.
void Citation_NarrowAll(FamilyFile* file);

// After a list was copied as it stands into another file (the record layer's copies into files
// of versions below 34), the record layer calls RemapCopied and then DropEmpty on it.
// RemapCopied maps the master sources through the pairs, adding their uses; a number no pair
// maps becomes 0, since it names nothing in this file, and the image references, which name
// blocks of the other file, are dropped. DropEmpty removes the citations left without master
// source, texts and images.
void Citation_RemapCopiedInd(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                             std::uint32_t index, const std::uint32_t* pairs);
void Citation_RemapCopiedMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                             std::uint32_t index, const std::uint32_t* pairs);
void Citation_DropEmptyInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index);
void Citation_DropEmptyMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                           std::uint32_t index);

// Work-list forms of the conversions, on units (little-endian bytes): the result's length in
// units, or -1 when it would pass max_units.
std::int32_t Citation_WidenUnits(const unsigned char* in, std::uint32_t units, unsigned char* out,
                                 std::uint32_t max_units);
std::int32_t Citation_StripImagesUnits(const unsigned char* in, std::uint32_t units,
                                       unsigned char* out);

// Copying records into another family file (copy_records.h): every master source of the source
// becomes a new source of the target, in their sorted order, with its image chain when the
// target's format version is above 33; the answer maps their numbers, and FreeMap releases it.
MasterSourceMap* MasterSource_CopyAll(FamilyFile* source, FamilyFile* target, int version);
void MasterSource_FreeMap(MasterSourceMap* map);
// The citations of a citation field of a record copied as a new chain owned by the target
// record, master sources through the map; 0 when there are none. Counting first drops the
// citations of sources marked deleted.
std::uint32_t Citation_CopyFieldInd(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                                    std::uint32_t target_id, FIELDCODE code,
                                    const MasterSourceMap* map);
std::uint32_t Citation_CopyFieldMrg(FamilyFile* source, std::uint32_t mrg, FamilyFile* target,
                                    std::uint32_t target_mrg, FIELDCODE code,
                                    const MasterSourceMap* map);
// After a copy that took the citation chains as they were (targets of version 33 and below):
// every citation field's master sources mapped (RemapCopied), then the citations left empty
// dropped (DropEmpty), over the record's fixed citation fields.
void Citation_RemapCopiedRecordInd(FamilyFile* file, std::uint32_t id, const MasterSourceMap* map);
void Citation_RemapCopiedRecordMrg(FamilyFile* file, std::uint32_t mrg, const MasterSourceMap* map);
void Citation_DropEmptyRecordInd(FamilyFile* file, std::uint32_t id);
void Citation_DropEmptyRecordMrg(FamilyFile* file, std::uint32_t mrg);
