// The file merge from end to end: the individuals, marriages and master sources of a second
// family file are copied into the open one, the records that describe the same people and
// sources are paired, the user decides what to do with them, and each pair chosen is folded
// into one record. Started without a second file the same road looks for duplicates within the
// open file. Every import (through its temporary family file), the File menu's append, the
// Edit menu's paste of individuals and the People menu's duplicate merge end here.
//
// The merge opens no undo step: it writes and commits as it goes, and the way back is the
// whole-file companion copy (companion_copy.h), made first when asked and put back by the merge
// itself on every cancel and every failure. A run that put the copy back answers 0, whatever
// it had done before.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;
struct MatchContext;
struct MergeContext;

// Progress labels.
constexpr int kLabelMergeAppend = 232;
constexpr int kLabelMergeImportStatus = 231;
constexpr int kLabelMergeSources = 16181;

// What the run asks of the user. The gvx defaults are the real dialogs; the benchmarks and the
// tests answer in their place. An empty entry takes its default.
struct FileMergeUi {
  // The decision before anything is merged: 0 cancel, 1 merge, 2 add without merging.
  int (*decide)(MergeContext* context, MatchContext* scoring, int paste_mode) = nullptr;
  // The source pairs of list `list` whose fields differ: 0 cancel, else go on. Decisions are
  // written into the entries' flags (1 merge, 2 keep apart).
  int (*sources)(MergeContext* context, int list) = nullptr;
  // The likely pairs of list 0: chosen pairs get kMatchUserChoseMerge, rejected ones
  // kMatchRejected. 0 cancel, 1 merge the chosen pairs.
  int (*likely)(MergeContext* context, MatchContext* scoring) = nullptr;
  // The side-by-side comparison of newcomer and individual: 1 when merged (flags out), 0 when
  // not.
  int (*compare)(MergeContext* context, std::uint32_t newcomer, std::uint32_t individual,
                 std::uint32_t* flags) = nullptr;
  // The individual of the file a newcomer is forced onto (0: none chosen).
  std::uint32_t (*pick)(HWND dialog, MergeContext* context, std::uint32_t newcomer) = nullptr;
  // The brought-in individuals that were not merged: 0 cancel, 1 go on.
  int (*unmatched)(MergeContext* context) = nullptr;
  // The closing dialog.
  void (*complete)(HWND owner, MergeContext* context, MatchContext* scoring) = nullptr;
  // Whom of the second file to bring in (not asked in a paste): its group 2 holds them after 1;
  // 0 cancels the run.
  int (*include)(MergeContext* context, FamilyFile* second) = nullptr;
};
// Replaces the answers (null: the dialogs again). The table is copied.
void FileMerge_SetUi(const FileMergeUi* ui);
// The answers in force, every empty entry filled with its default.
FileMergeUi FileMerge_Ui();

// Runs the whole merge into file_state's open family file (`file` must be it). second_path: the
// second family file, null for the duplicate search; second_file: the second file already open
// (null: opened here from second_path). quiet: no view refresh at the end. make_copy: make the
// merge companion copy first and put it back on cancel or failure. incoming_name: the name the
// dialogs give the incoming data (null: the second path's file name). paste_mode: bring in every
// individual, compare the pasted root with paste_target first. Answers 1 when records were
// merged or added and kept, 0 when the user cancelled, the companion copy was put back or a
// full disk stopped the run; other errors are passed on after the copy is put back.
int Merge_Files(HWND owner, FrameDoc* file_state, FamilyFile* file, const char* second_path,
                FamilyFile* second_file, const void* collection_tree, int quiet, int make_copy,
                const char* incoming_name, int paste_mode, std::uint32_t paste_target);

// Pairs the sources with equal titles (lists 6-9) and the individuals (lists 0, 1, 3, 4), then
// separates the conflicts.
void Merge_FindMatches(MergeContext* context, MatchContext* scoring, int make_copy, int paste_mode);
// Every pair of lists 0 and 1 with a member that takes part in another pair of them (or of
// list 2) moves to list 2: such individuals are left to the user.
void Merge_SeparateConflicts(MergeContext* context);

// An import's temporary family file merged into doc's family file: quietly, with the companion
// copy made first and the imported file's name as the incoming data's name. 1 merged, 0 not.
int Merge_ImportedFile(FrameDoc* doc, HWND owner, FamilyFile* file, const char* temp_path,
                       const char* incoming_name);

// The merges the program's commands run: the File menu's append of a family file (a chosen
// path), the paste of individuals (the clipboard file, its root attached to attach_to, the
// paste's companion copy made by the caller) and the duplicate search (no path). True when
// merged.
bool Merge_FileInto(HWND frame, FrameDoc* doc, FamilyFile* file, const char* path,
                    std::uint32_t attach_to);

// Start-up: the data-entry services answer the likely-matches requests on the pair lists
// (153 to 158) as the merge's own services do (MfcSvc_SetMatchListCalls).
void Merge_Start();
