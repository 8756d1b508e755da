// Taking an individual out of the family graph before it is deleted, and deleting a family the
// way a merge does. The record merge ends every merged pair with Merge_DetachIndividual; the
// People menu's merge of two individuals and the Kithseek wizards call the same services.
//
// The file block (FrameDoc) is the frame's record of the open family file; the services keep its
// current individual and marriage pointing at records that exist. It may be null (a merge run
// without a frame): then only the file's own current records are kept right.
//
// Nothing here opens an undo step: the caller's step holds every change.
#pragma once

#include <cstdint>

struct FamilyFile;
struct FrameDoc;

// Disposes of a family that Merge_DetachIndividual left with no member (its last member has been
// unlinked already).
using MergeFamilyCallback = void (*)(FamilyFile* file, std::uint32_t family, void* data);

// Unlinks the individual from all its marriages and parent families; every family left with at
// most one member loses that member too and goes to the callback (null: Merge_DeleteMarriage on
// the file block). Then the individual is deleted, forgotten by the find dialogs' search context
// and as the user, and stops being the current individual of the file and of the file block (the
// first individual in name order takes its place, or none).
void Merge_DetachIndividual(FrameDoc* file_state, FamilyFile* file, std::uint32_t individual,
                            MergeFamilyCallback callback, void* data);

// Deletes the marriage record; when it was the file's current marriage the file has none, and
// when it was the file block's, the block takes the file's.
void Merge_DeleteMarriage(FrameDoc* file_state, FamilyFile* file, std::uint32_t marriage);
// The callback form: data is the file block (FrameDoc*, may be null).
void Merge_DeleteMarriageCb(FamilyFile* file, std::uint32_t marriage, void* file_state);
