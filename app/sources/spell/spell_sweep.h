// The spelling sweep over a family file: the notes of every individual, then of every marriage,
// checked silently; a record whose notes have a questioned word becomes current, its notes page
// is shown, and the user checks it there in the check dialog.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win/types.h"

struct FamilyFile;

// What the frame does for the sweep: makes the record current (*individual or *marriage has been
// set) and shows the notes page of view kind 14 (individual) or 19 (marriage), answering the
// page's edit control; null when it could not be shown, which ends the sweep as a cancel.
using SpellSweepShow = std::function<HWND(int view_kind)>;

constexpr int kSpellSweepIndividualNotes = 14;
constexpr int kSpellSweepMarriageNotes = 19;

// The sweep: true when every record was passed, false when the user cancelled (the frame stays on
// the notes of the record being checked). *view is the frame's active view window, the dialog's
// owner. *busy is 1 while the sweep runs (the notes page checks no further by itself meanwhile),
// and 0 again when it ends, an error passing through included. The engine's errors pass on.
bool RecPass_AllRecords(HWND frame, HWND* view, FamilyFile* file, std::uint32_t* individual,
                        std::uint32_t* marriage, int* busy, const SpellSweepShow& show);
