// The munge's rebuild of a submitted tree and its export at the older family-file levels.
//
// Rebuild: the tree is copied record by record into a fresh family file at the temporary name of
// its path, which then takes the path's place: deleted records are dropped and no gaps are left.
// With submitter verification the submitter's settings (property set 15) and the submitter
// stream go along. The file is open again afterwards.
//
// Export: the tree is written at format versions 30, 29 and 28 (in that order), and the working
// file is replaced by a small family file holding only the preferences record; it stays closed.
// Levels 29 and 28 show few fact kinds: before level 29 every other fact is moved, with its
// sources, into the record's note, and "See Note Page" stands in the one fact slot these levels
// show. A submitted file older than version 30 keeps its facts; the slot map (property set 48)
// then shows the kinds it uses.
//
// The source file variable changes at every close and reopen: callers always use the variable.
// A failure returns the class (default CD_PROCESSING) and leaves the working file in place; the
// level files written before it stay.
#pragma once

#include <cstdint>
#include <string>

#include "app/production/zkr_error.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_submission.h"

struct FamilyFile;

constexpr int kZkrFactKindsMax = 13;
// The fact kinds the older levels can show, collected from a submitted file.
struct ZkrFactKinds {
  std::uint32_t kinds[kZkrFactKindsMax] = {};
  std::uint16_t count = 0;
};

// The property set of the older levels' fact slots: keys 1-13 the individual slots (key k shows
// kind k + 9), 14 and 15 the marriage slots; 0 shows nothing.
constexpr int kZkrFactSlotSet = 48;
constexpr std::uint32_t kZkrFactSlotKeys = 15;

// The note of a record never holds more than this many characters.
constexpr std::size_t kZkrNoteMax = 64000;
// Values of a kind are moved only while the note has at least this much room left.
constexpr std::size_t kZkrNoteValueRoom = 370;
inline constexpr char kZkrSeeNotePage[] = "See Note Page";

ZkrError ZkrMunge_Rebuild(FamilyFile** file, const char* path, SubmissionRecord* record,
                          ZkrStageLog* log, bool verify_submitter, bool export_mode,
                          bool older_file, const char* level28, const char* level29,
                          const char* level30);

// Moves the facts of one record (individual, or marriage with individual 0) into its note: 1 on
// success (also when there is nothing to move), 0 when the note would pass 64,000 characters,
// and then nothing is stored.
int ZkrMunge_FactsToNotes(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage);
// Appends the sources of one value of a fact kind to the note: 1 when added (or there are none),
// 0 when they do not all fit in the note's room, and then none are added.
int ZkrMunge_CitationsText(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                           std::uint32_t kind, std::uint32_t value_index, std::string* note);

// The pieces, in the order the export runs them.
// The level's target: the given path, or with none the 50FILES folder + the source's name with
// the extension "GVX"; created at the version. An existing target, or one that cannot be made,
// raises CD_50PROCESSING.
FamilyFile* ZkrMunge_CreateLevelFile(const char* path, const char* source_path, int version);
// The kinds of a file whose every fact is used once (at most 13 kinds, and 13 facts a person);
// collection stops at the first individual beyond that. Answers the number of kinds collected.
int ZkrMunge_CollectFactKinds(FamilyFile* file, ZkrFactKinds* kinds);
// Closes and reopens the source, then writes the slot map: with older_file the collected kinds
// and every other kind of facts 2-14 an individual uses (kind k under key k - 9), 87 and 88 in
// the marriage slots; without, kind 10 in slot 1 and 88 in slot 15. The older levels' copy
// takes facts 2-14 through this map only.
void ZkrMunge_SetFactSlots(FamilyFile** file, const char* path, bool older_file,
                           const ZkrFactKinds& kinds);
// Every individual's and marriage's facts into notes; a note that overflows raises NOTE_OVERFLOW
// with the path as the reference.
void ZkrMunge_FactsToNotesAll(FamilyFile* file, const char* path);
// The twelve submitter texts of property set 15.
void ZkrMunge_CopySubmitterSettings(FamilyFile* source, FamilyFile* target);
