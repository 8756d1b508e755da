// Privatizing living individuals: before a family file is shared, everyone who may still be
// living loses their details (the birth date becomes the private marker; places, addresses,
// medical data, notes, pictures, citations and every further fact go) and their marriages become
// private placeholders. Everyone else keeps their data and gets the unknown-date marker as death
// date when none is recorded, so that later tests see them as dead.
//
// The pass works on a copy of the family file (Privacy_MakePrivatizedCopy): a pass that fails
// part-way leaves no copy behind, so a partly privatized file is never presented as private.
#pragma once

#include <cstdint>

#include "wrapper/date_packed.h"

struct FamilyFile;

// Outside strings: the wait-box label and the label of the burial-like fact.
constexpr unsigned kStringPrivatizing = 241;
constexpr unsigned kStringBurialLabel = 18506;
// Relation of a privatized parent link, kind and status of a privatized marriage.
constexpr unsigned kPrivateRelation = 6;
constexpr int kPrivateMrgKind = 7;
constexpr int kPrivateMrgStatus = 8;
// A fact of marriages that privatizing keeps.
constexpr unsigned kKeptMrgFact = 14378;
// Without the lifespan rules: how many years after birth someone may still be living.
constexpr int kDefaultLifespanYears = 110;

PackedDate Privacy_PrivateMarker();
PackedDate Privacy_UnknownMarker();

// True when the individual may still be living at today.
bool Person_MayBeLiving(FamilyFile* file, std::uint32_t individual, PackedDate today);
// The pass over every individual; 1 when done, 0 when privatizing a person failed (the pass
// stops there; what was done stays in the file, which the caller then discards).
int Privacy_PrivatizeAll(FamilyFile* file);
// One person and that person's marriages, inside an error frame: false when an error was raised.
bool Privacy_PrivatizePerson(FamilyFile* file, std::uint32_t individual);
void Privacy_ClearPerson(FamilyFile* file, std::uint32_t individual);
// Parent link i: both relations 6 and the father-side use flag cleared.
void Privacy_ClearParentLink(FamilyFile* file, std::uint32_t individual, std::uint32_t i);
void Privacy_ClearMarriage(FamilyFile* file, std::uint32_t marriage);
// The pieces of the person and the marriage clearing that other privatizing passes share:
// every citation of one citation field (from the last to the first); the note (slot 1) deleted
// and its slot cleared, and the scrapbook entries from slot 10 on taken off the record's list;
// every fact value of the individual but the first value of the name and of the birth; every
// fact value of the marriage whose code `keep` (may be null) does not keep.
void Privacy_DeleteCitations(FamilyFile* file, std::uint32_t record, bool marriage, unsigned code);
void Privacy_RemoveAttachments(FamilyFile* file, std::uint32_t record, bool marriage);
void Privacy_RemoveIndFacts(FamilyFile* file, std::uint32_t individual);
void Privacy_RemoveMrgFacts(FamilyFile* file, std::uint32_t marriage,
                            bool (*keep)(FamilyFile* file, unsigned code));

// Copies the family file at source to target (open_file, when the source is open, has its
// storage closed around the copy, as DB_CopyFileTo does) and privatizes the copy. 1 when done,
// with the copy closed at target; 0 when the copy could not be made or privatizing failed, and
// then no file is left at target.
int Privacy_MakePrivatizedCopy(FamilyFile** open_file, const char* source, const char* target);
